/*
 * Checks that a TextMesh keeps its mesh in step with its text, colour, anchor, size and font. Each
 * test gets a new block font from the fixture and builds its game objects through NewTextMesh,
 * which records them so that TearDown can destroy them before the font. Most checks count
 * vertices: the meshes hold four for each character and four more, so "ab" gives 12 and "abc" 16.
 * Emptying a mesh by hand and counting again shows whether a later call rebuilt it.
 */
#include <gtest/gtest.h>

#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/text/TextMesh.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
class TextMeshComponent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitTextTests();
        font = NewBlockTestFont();
        // Ten font pixels make one world unit, which the expected sizes below rely on.
        font->SetPixelScale(0.1f);
    }
    void TearDown() override
    {
        // The text meshes point at the font, so they are destroyed before it.
        for (Kavra::GameObject* go : objects)
            DestroyObjectImmediate(go, true);
        ClearTextMeshGenerators();
        DestroyTestFont(font);
    }
    TextMesh* NewTextMesh(bool active, bool withRenderer)
    {
        // The class names end at the first nullptr, so without a renderer the list stops after
        // "TextMesh".
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("text", active, 0, "Transform", "TextMesh",
                                                              withRenderer ? "MeshRenderer" : nullptr, nullptr);
        objects.push_back(go);
        TextMesh* text = go->QueryComponent<TextMesh>();
        text->SetFont(PPtr<Font>(font));
        return text;
    }
    static float Height(const Mesh& mesh)
    {
        DynamicArray<Vector3f> positions;
        mesh.GetVertices(positions);
        // The extremes start outside any real position. A mesh without vertices therefore gives
        // -2e9, which no height check here would accept.
        float top = -1e9f, bottom = 1e9f;
        for (const Vector3f& p : positions)
        {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
        return top - bottom;
    }

    Font* font = nullptr;
    std::vector<Kavra::GameObject*> objects;
};
} // namespace

TEST_F(TextMeshComponent, OnlyChangesRebuild)
{
    TextMesh* text = NewTextMesh(false, false);
    text->SetText("ab");
    Mesh* mesh = text->GetMeshIfExists();
    ASSERT_NE(mesh, nullptr) << "rebuilt even on an inactive game object";
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
    // With the mesh emptied by hand, the count stays at 0 until something rebuilds it. The pointer
    // is kept because rebuilds refill the same Mesh.
    mesh->Clear(false);
    text->SetText("ab");
    text->SetColor(ColorRGBA32(255, 255, 255, 255));
    text->SetAnchor(0);
    EXPECT_EQ(mesh->GetVertexCount(), 0u) << "the same values rebuild nothing";
    // One step of alpha is enough to count as a change.
    text->SetColor(ColorRGBA32(255, 255, 255, 254));
    EXPECT_EQ(mesh->GetVertexCount(), 12u);
    mesh->Clear(false);
    text->SetText("abc");
    EXPECT_EQ(mesh->GetVertexCount(), 16u);
}

TEST_F(TextMeshComponent, GlyphsAreScaledIntoWorldUnitsWithYUp)
{
    // A 10-pixel glyph at pixel scale 0.1 and character size 1 is 1 unit.
    DynamicArray<CharacterInfo> rects = font->GetCharacterRects();
    // The block font's quads are 12 tall, which would give 1.2 units, so 'A' gets one 10 tall. The
    // negative height runs down from the line's top.
    for (CharacterInfo& info : rects)
        if (info.index == 'A')
            info.vert = Rectf(1, 0, 8, -10);
    font->SetCharacterRects(rects);
    TextMesh* text = NewTextMesh(true, true);
    text->SetText("A");
    Mesh& mesh = *text->GetMeshIfExists();
    EXPECT_FLOAT_EQ(Height(mesh), 1.0f);
    DynamicArray<Vector3f> positions;
    mesh.GetVertices(positions);
    // The glyph's top row (vertices 0 and 1) is above its bottom row.
    EXPECT_GT(positions[0].y, positions[3].y);
    // The quad is 8 pixels wide: 8 * 0.1 = 0.8, without the pixel to the left of it.
    EXPECT_FLOAT_EQ(positions[1].x - positions[0].x, 0.8f);
    text->SetCharacterSize(2);
    EXPECT_FLOAT_EQ(Height(mesh), 2.0f);
    text->SetOffsetZ(3);
    mesh.GetVertices(positions);
    EXPECT_FLOAT_EQ(positions[0].z, 3.0f);
    // The bounds have to move with the vertices, and flat text has its centre at their depth.
    EXPECT_FLOAT_EQ(mesh.GetBounds().GetCenter().z, 3.0f);

    // The anchor places the block: lower right puts the text's corner at the origin.
    text->SetCharacterSize(1);
    text->SetAnchor(kTextAnchorLowerRight);
    mesh.GetVertices(positions);
    float maxX = -1e9f, minY = 1e9f;
    for (const Vector3f& p : positions)
    {
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
    }
    // The quad ends 9 pixels into a 10-pixel advance, so its right edge may stop short of the
    // origin; hence a limit and not an equality.
    EXPECT_LE(maxX, 0.0f);
    EXPECT_GE(minY, -0.01f);
}

TEST_F(TextMeshComponent, AMeshRendererAddedLaterShowsTheText)
{
    TextMesh* text = NewTextMesh(true, false);
    text->SetText("later");
    Kavra::GameObject& go = text->GetGameObject();
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(go, MeshRenderer::GetClassIDStatic()));
    ASSERT_NE(renderer, nullptr);
    // The renderer has to share the very mesh the text fills, or later text changes would not
    // show.
    EXPECT_EQ(renderer->GetSharedMesh(), text->GetMeshIfExists());
}

TEST_F(TextMeshComponent, AFontRebuildRebuildsEveryTextMesh)
{
    // The block font is replaced through the member, so TearDown destroys the dynamic one instead.
    DestroyTestFont(font);
    font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    TextMesh* active = NewTextMesh(true, true);
    TextMesh* inactive = NewTextMesh(false, false);
    active->SetText("abc");
    inactive->SetText("xyz");
    inactive->GetMeshIfExists()->Clear(false);
    active->GetMeshIfExists()->Clear(false);
    // Caching 26 capitals at size 90 is what forces the font to rebuild its texture. Both meshes
    // were emptied before, so 16 vertices afterwards prove that each was refilled.
    const UInt16 letters[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                              'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};
    ASSERT_TRUE(font->CacheFontForText(letters, 26, 90, 0));
    EXPECT_EQ(active->GetMeshIfExists()->GetVertexCount(), 16u);
    EXPECT_EQ(inactive->GetMeshIfExists()->GetVertexCount(), 16u);
    // The letter 'x' occurs only in the inactive object's text, so that text had to ask for its
    // glyphs again as well.
    EXPECT_TRUE(font->HasCharacterInTexture('x', 0, 0)) << "the rebuilt meshes' glyphs are back";
}

TEST_F(TextMeshComponent, WithoutAnyFontTheMeshIsEmpty)
{
    TextMesh* text = NewTextMesh(true, true);
    text->SetText("none");
    text->SetFont(PPtr<Font>());
    // Without the built-in default there is nothing to fall back on for the null font. The next
    // text must differ from "none", because setting an equal text rebuilds nothing.
    ResetBuiltinDefaultFont();
    text->SetText("still none");
    EXPECT_EQ(text->GetMeshIfExists()->GetVertexCount(), 0u);
}
