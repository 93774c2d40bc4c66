/*
 * Checks sprites from creation to destruction: quad and tight meshes, UV derivation, outlines,
 * serialization, and user notification. A shared fixture builds textures whose alpha follows a
 * predicate, hands out sprites and destroys both kinds of object after each test. A typical test
 * calls Initialize, which fills the mesh positions, and then FinishLoad, which derives the UVs
 * once the texture resolves; until then the sprite reports its UVs as dirty. Two helpers measure
 * area and coverage through the vertex UVs, so they need that second step. Outline and mesh
 * generators are also called directly, with inputs small enough to check the results by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/SpriteOutline.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/persistence/tests/TestFiles.h"

namespace
{
// Holds every object the tests create through its helpers, so that a test which stops early at a
// failed ASSERT still gets its cleanup. A test that destroys one of these objects itself must set
// the matching slot to null, or TearDown would destroy it a second time.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTextureClassesForTests();
        RegisterSpriteClasses();
        InitAllClassRecords();
    }
    void TearDown() override
    {
        // Sprites are destroyed before the textures they refer to. Null slots are normal here:
        // they come from refused script creations and from tests that destroyed the object
        // themselves.
        for (Sprite* s : m_Sprites)
            if (s != nullptr)
                DestroySingleObject(s);
        for (Texture2D* t : m_Textures)
            if (t != nullptr)
                DestroyTestTexture(t);
    }
    // An RGBA texture whose alpha is 255 where opaque(x, y) holds.
    Texture2D* MakeTexture(int w, int h, const std::function<bool(int, int)>& opaque = {})
    {
        // The texture is recorded before it is initialized, so it is cleaned up even when a later
        // step fails.
        Texture2D* t = NewTestTexture();
        m_Textures.push_back(t);
        EXPECT_TRUE(t->InitTexture(w, h, kTexFormatRGBA32, 0, 1));
        // The cast makes the multiplication run in size_t instead of int; the index below does the
        // same. Pixels are stored row by row, with x running fastest.
        std::vector<ColorRGBA32> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = ColorRGBA32(200, 100, 50, (!opaque || opaque(x, y)) ? 255 : 0);
        // An empty predicate makes every pixel opaque, since the test for an empty function comes
        // before the call. The colour channels are the same everywhere, so only alpha can shape an
        // outline.
        t->SetPixels32(0, pixels.data(), int(pixels.size()));
        return t;
    }
    Sprite* MakeSprite()
    {
        // The new sprite has no texture, rectangle or mesh until the test calls Initialize or
        // reads data into it. The vector owns it; the returned pointer is for use within the test.
        m_Sprites.push_back(NewObjectFromCode<Sprite>(kMemBaseObject));
        return m_Sprites.back();
    }
    std::vector<Sprite*> m_Sprites;
    std::vector<Texture2D*> m_Textures;
};

// Sums the triangles' areas in texture pixels, through the vertex UVs.
double MeshPixelArea(const SpriteRenderData& rd, int texW, int texH)
{
    // Each triangle adds half the absolute cross product of two of its edges, so the winding does
    // not matter, but overlapping triangles count twice. The sum is in UV space and is scaled to
    // pixels at the end: a quad over UVs 0 to 0.5 has area 0.25, which in a 64x64 texture gives
    // 1024 pixels, or 32x32.
    double area = 0;
    // Writing the bound as i + 2 < size keeps an empty index array from wrapping around, as size()
    // - 2 would.
    for (size_t i = 0; i + 2 < rd.indices.size(); i += 3)
    {
        const Vector2f& a = rd.vertices[rd.indices[i]].uv;
        const Vector2f& b = rd.vertices[rd.indices[i + 1]].uv;
        const Vector2f& c = rd.vertices[rd.indices[i + 2]].uv;
        area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    return area * texW * texH;
}

// Tells whether a point, in texture pixels, lies in a triangle of the mesh. For each triangle it
// works out on which side of the three edges the point falls; the point is inside when the three
// signs agree. Both sign patterns are accepted, so either winding works, and a zero counts as
// inside, so a point on a shared edge is not lost between two triangles.
bool MeshCoversPixel(const SpriteRenderData& rd, int texW, int texH, float px, float py)
{
    for (size_t i = 0; i + 2 < rd.indices.size(); i += 3)
    {
        Vector2f v[3];
        for (int k = 0; k < 3; ++k)
        {
            const Vector2f& uv = rd.vertices[rd.indices[i + k]].uv;
            // UVs are scaled to pixels first, so that the point and the corners use the same
            // units.
            v[k] = Vector2f(uv.x * texW, uv.y * texH);
        }
        float s[3];
        for (int k = 0; k < 3; ++k)
        {
            const Vector2f& a = v[k];
            const Vector2f& b = v[(k + 1) % 3];
            s[k] = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
        }
        if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0))
            return true;
    }
    return false;
}

// Runs the same rectangle with three pivots: the UVs must stay the same while the positions shift.
// The expected corners come from x 10 to 10 + 40 and y 20 to 20 + 50, each divided by 256. Vertex
// 0 is the top left, vertex 2 the bottom left and vertex 3 the bottom right, with v growing
// upwards.
TEST_F(SpriteTest, QuadUVsStartAtTheRectTopLeftWhateverThePivot)
{
    Texture2D* texture = MakeTexture(256, 256);
    const Rectf rect(10, 20, 40, 50);
    for (Vector2f pivot : {Vector2f(0.5f, 0.5f), Vector2f(0, 0), Vector2f(1, 0.25f)})
    {
        Sprite* sprite = MakeSprite();
        sprite->Initialize(texture, rect, pivot, 100, 0, kSpriteMeshTypeFullRect, Vector4f());
        // Initialize only sets up positions and the transform; the UVs count as dirty until
        // FinishLoad has worked them out from the texture size.
        EXPECT_TRUE(sprite->AreUVsDirty());
        sprite->FinishLoad(4);
        EXPECT_FALSE(sprite->AreUVsDirty());
        const SpriteRenderData& rd = sprite->GetRenderData();
        // These are ASSERTs because the lines below index the vertices directly.
        ASSERT_EQ(rd.vertices.size(), 4u);
        ASSERT_EQ(rd.indices.size(), 6u);
        EXPECT_NEAR(rd.vertices[0].uv.x, 10 / 256.0f, 1e-6f);
        EXPECT_NEAR(rd.vertices[0].uv.y, 70 / 256.0f, 1e-6f);
        EXPECT_NEAR(rd.vertices[3].uv.x, 50 / 256.0f, 1e-6f);
        EXPECT_NEAR(rd.vertices[3].uv.y, 20 / 256.0f, 1e-6f);
        EXPECT_EQ(rd.textureRect, rect);
        EXPECT_EQ(rd.settingsRaw, UInt32(kSpriteSettingUVsFromTransform));
        // The pivot sits at the local origin.
        EXPECT_NEAR(rd.vertices[2].pos.x, -pivot.x * 0.4f, 1e-6f);
        // The rectangle is 40x50 pixels at 100 pixels per unit, so 0.4 by 0.5 units. With pivot
        // (1, 0.25) the bottom left corner lands at (-0.4, -0.125).
        EXPECT_NEAR(rd.vertices[2].pos.y, -pivot.y * 0.5f, 1e-6f);
    }
}

// Runs script creation against a 64x32 texture. Two rectangles miss by a single pixel: 8 + 57 = 65
// is past the width and 1 + 32 = 33 is past the height. The NaN rows matter because every ordered
// comparison with NaN is false, so a check that only asks whether an edge is too large would let
// them through. The negative sizes have a far edge inside the texture, 32 - 16 = 16 for one, so
// checking the edges alone would not refuse them.
TEST_F(SpriteTest, ScriptCreationChecksTheRectangleAndFinishesTheSprite)
{
    Texture2D* texture = MakeTexture(64, 32);
    EngineString error;
    struct Case
    {
        Rectf rect;
        float ppu;
        const char* error;
    };
    const Case cases[] = {
        {Rectf(0, 0, 64, 32), 100, nullptr},
        {Rectf(8, 4, 57, 10), 100,
         "Could not create sprite (8.000000, 4.000000, 57.000000, 10.000000) from a 64x32 texture."},
        {Rectf(0, 1, 16, 32), 100, "from a 64x32 texture."},
        {Rectf(0, 0, NAN, 16), 100, "from a 64x32 texture."},
        {Rectf(NAN, 0, 16, 16), 100, "from a 64x32 texture."},
        // Negative corners or sizes would read outside the texture.
        {Rectf(-8, 0, 16, 16), 100, "(-8.000000, 0.000000, 16.000000, 16.000000) from a 64x32 texture."},
        {Rectf(0, -1, 16, 16), 100, "from a 64x32 texture."},
        {Rectf(32, 0, -16, 16), 100, "from a 64x32 texture."},
        {Rectf(0, 16, 16, -4), 100, "from a 64x32 texture."},
        {Rectf(0, 0, 16, 16), 0, "pixelsToUnits must be greater than 0."},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // search below.
        error.clear();
        Sprite* sprite = CreateSpriteFromScript(*texture, c.rect, Vector2f(0.5f, 0.5f), c.ppu, 0, kSpriteMeshTypeTight,
                                                Vector4f(1, 2, 3, 4), &error);
        // Refused cases store a null here, which TearDown skips.
        m_Sprites.push_back(sprite);
        if (!c.error)
        {
            ASSERT_NE(sprite, nullptr) << error.view();
            // Unlike a bare Initialize, script creation returns a sprite whose UVs are already
            // derived, so the vertex UVs can be read below without a FinishLoad call.
            EXPECT_FALSE(sprite->AreUVsDirty());
            EXPECT_EQ(sprite->GetBorder(), Vector4f(1, 2, 3, 4));
            // The tight mesh of the opaque texture reaches its top edge.
            float top = 0;
            for (const SpriteVertex& v : sprite->GetRenderData().vertices)
                top = std::max(top, v.uv.y);
            EXPECT_NEAR(top, 1.0f, 1e-6f);
            continue;
        }
        EXPECT_EQ(sprite, nullptr);
        // The expected text is searched for as a part of the message, so a case can give just the
        // ending when the formatted rectangle is not what it checks.
        EXPECT_NE(error.view().find(c.error), std::string_view::npos) << error.view();
    }
}

// A null result means the property may be read. Packing mode and rotation need the packed flag.
// The texture rectangle and its offset are valid for an unpacked sprite and for a rectangle-packed
// one, but not for a sprite packed without the rectangle flag.
TEST_F(SpriteTest, PackingDecidesWhichScriptPropertiesAreValid)
{
    SpriteRenderData rd;
    struct Case
    {
        UInt32 settings;
        bool packingValid, rectValid;
    };
    const Case cases[] = {
        {0, false, true},
        {kSpriteSettingPacked, true, false},
        {kSpriteSettingPacked | kSpriteSettingRectanglePacking, true, true},
    };
    for (const Case& c : cases)
    {
        rd.settingsRaw = c.settings;
        EXPECT_EQ(GetSpritePropertyError(rd, kSpritePropertyPackingMode) == nullptr, c.packingValid);
        EXPECT_EQ(GetSpritePropertyError(rd, kSpritePropertyPackingRotation) == nullptr, c.packingValid);
        EXPECT_EQ(GetSpritePropertyError(rd, kSpritePropertyTextureRect) == nullptr, c.rectValid);
        EXPECT_EQ(GetSpritePropertyError(rd, kSpritePropertyTextureRectOffset) == nullptr, c.rectValid);
    }
    rd.settingsRaw = 0;
    EXPECT_STREQ(GetSpritePropertyError(rd, kSpritePropertyPackingRotation), "Sprite is not packed.");
    rd.settingsRaw = kSpriteSettingPacked;
    EXPECT_STREQ(GetSpritePropertyError(rd, kSpritePropertyTextureRectOffset),
                 "Sprite is not rectangle-packed. TextureRectOffset is invalid.");
}

// A 200x100 pixel sprite at 100 pixels per unit measures 2 by 1 units, so its half extents are 1
// and 0.5; the depth extent is expected to be 0.1 although the sprite is flat. FinishLoad is not
// called in this test, so the outer and inner UVs must be available without it.
TEST_F(SpriteTest, BoundsPaddingAndOuterInnerUVs)
{
    Sprite* sprite = MakeSprite();
    Texture2D* texture = MakeTexture(256, 256);
    sprite->Initialize(texture, Rectf(0, 0, 200, 100), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                       Vector4f(10, 20, 30, 40));
    AABB bounds = sprite->GetBounds();
    EXPECT_EQ(bounds.GetCenter(), Vector3f(0, 0, 0));
    EXPECT_NEAR(bounds.GetExtent().x, 1.0f, 1e-6f);
    EXPECT_NEAR(bounds.GetExtent().y, 0.5f, 1e-6f);
    EXPECT_NEAR(bounds.GetExtent().z, 0.1f, 1e-6f);
    // The argument moves the centre of the box, here from (0, 0) to (2, 3).
    bounds = sprite->GetBounds(Vector2f(2, 3));
    EXPECT_NEAR(bounds.GetCenter().x, 2.0f, 1e-6f);
    EXPECT_NEAR(bounds.GetCenter().y, 3.0f, 1e-6f);

    EXPECT_EQ(sprite->GetPadding(), Vector4f(0, 0, 0, 0));
    const Vector4f outer = sprite->GetOuterUV();
    EXPECT_NEAR(outer.z, 200 / 256.0f, 1e-6f);
    EXPECT_NEAR(outer.w, 100 / 256.0f, 1e-6f);
    // The border is ordered left, bottom, right, top. The first two values are measured from the
    // lower left corner and the last two from the upper right, so (10, 20, 30, 40) in a 200x100
    // rectangle gives 10, 20, 200 - 30 = 170 and 100 - 40 = 60, each over 256.
    const Vector4f inner = sprite->GetInnerUV();
    EXPECT_NEAR(inner.x, 10 / 256.0f, 1e-6f);
    EXPECT_NEAR(inner.y, 20 / 256.0f, 1e-6f);
    EXPECT_NEAR(inner.z, 170 / 256.0f, 1e-6f);
    EXPECT_NEAR(inner.w, 60 / 256.0f, 1e-6f);

    // A pivot at the lower left moves the box up and right.
    Sprite* corner = MakeSprite();
    corner->Initialize(texture, Rectf(0, 0, 200, 100), Vector2f(0, 0), 100, 0, kSpriteMeshTypeFullRect, Vector4f());
    EXPECT_NEAR(corner->GetBounds().GetCenter().x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner->GetBounds().GetCenter().y, 0.5f, 1e-6f);

    // A sprite that was never initialized has no texture to divide by, and reports the full 0 to 1
    // range for both UV rectangles.
    Sprite* empty = MakeSprite();
    EXPECT_EQ(empty->GetOuterUV(), Vector4f(0, 0, 1, 1));
    EXPECT_EQ(empty->GetInnerUV(), Vector4f(0, 0, 1, 1));
    // Bits 0x1, 0x4 and 0x8 are set even for an argument of 0. Of the other bits, 0xFF adds just
    // 0x2 and 0x20, so 0x10, 0x40 and 0x80 are dropped.
    EXPECT_EQ(GetSpriteVertexChannels(0), 0x1u | 0x4u | 0x8u);
    EXPECT_EQ(GetSpriteVertexChannels(0xFF), 0x1u | 0x2u | 0x4u | 0x8u | 0x20u);
}

// A request for a tight mesh can end in the plain quad. The fallback shows in two ways that must
// agree: four vertices, and the tight flag clear in the settings. The first case has readable
// pixels, so the width of 31 is what causes it; the second is wide enough but has no pixels left
// to trace.
TEST_F(SpriteTest, TightMeshFallsBackToTheQuad)
{
    Texture2D* texture = MakeTexture(64, 64, [](int x, int y) { return x > 10 && y > 10; });
    // Too narrow.
    Sprite* narrow = MakeSprite();
    narrow->Initialize(texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f());
    EXPECT_EQ(narrow->GetRenderData().vertices.size(), 4u);
    EXPECT_FALSE(narrow->GetRenderData().settingsRaw & kSpriteSettingTightMesh);

    // No pixel data in memory.
    Texture2D* gone = MakeTexture(64, 64);
    gone->ApplyChanges(false, true);
    // Checks the premise of the case: the ApplyChanges call above must really have dropped the
    // pixel data, or the rest would prove nothing.
    ASSERT_FALSE(gone->HasPixelData());
    Sprite* unreadable = MakeSprite();
    unreadable->Initialize(gone, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f());
    EXPECT_EQ(unreadable->GetRenderData().vertices.size(), 4u);
    EXPECT_FALSE(unreadable->GetRenderData().settingsRaw & kSpriteSettingTightMesh);

    // Outline paths of an unreadable texture: one message per call, paths untouched.
    LogCapture log;
    // A new polygon already holds one path. Because the failed calls leave it alone, the count at
    // the end is 1 and not 0.
    Polygon2D paths;
    GenerateOutlinePaths(*unreadable, -1, 0, true, paths);
    GenerateOutlinePaths(*unreadable, -1, 0, true, paths);
    EXPECT_EQ(log.CountContaining("Sprite outline generation failed - could not read texture pixel data. Did you "
                                  "forget to make the texture readable?"),
              2u);
    EXPECT_EQ(paths.GetPathCount(), 1u); // the default square
}

// A sprite can finish loading while its texture cannot be resolved. In that case FinishLoad leaves
// the dirty state set, so that a later call can try again.
TEST_F(SpriteTest, MissingTextureLeavesUVsDirtyUntilItResolves)
{
    Texture2D* texture = MakeTexture(256, 256);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f());
    const int id = texture->GetInstanceID();
    DestroyTestTexture(texture);
    // Cleared before the next MakeTexture adds a slot, while back() still refers to the destroyed
    // texture.
    m_Textures.back() = nullptr;
    sprite->FinishLoad(0);
    EXPECT_TRUE(sprite->AreUVsDirty());

    Texture2D* other = MakeTexture(128, 128);
    // The new texture must not have taken over the old ID, or the sprite could resolve it without
    // the assignment below.
    EXPECT_NE(other->GetInstanceID(), id);
    sprite->GetRenderData().texture = PPtr<Texture2D>(other);
    sprite->FinishLoad(0);
    EXPECT_FALSE(sprite->AreUVsDirty());
    // The top edge at pixel 64 is divided by the new height of 128. With the first texture it
    // would have been 64 / 256 = 0.25, so the value shows that the UVs come from the current
    // texture.
    EXPECT_NEAR(sprite->GetRenderData().vertices[0].uv.y, 0.5f, 1e-6f);

    // Device sizes changed: every sprite rederives.
    MarkAllSpritesUVDirty();
    EXPECT_TRUE(sprite->AreUVsDirty());
}

// Writes a sprite, reads it into an empty one and compares the two. UVs are not stored: the copy
// starts with zero UVs and the dirty state, and FinishLoad must rebuild the same values from the
// stored positions, the uvTransform and the texture.
TEST_F(SpriteTest, TransferRoundTripStoresPositionsButNoUVs)
{
    Texture2D* texture = MakeTexture(256, 256);
    Sprite* source = MakeSprite();
    source->SetName("hero");
    source->Initialize(texture, Rectf(16, 32, 48, 64), Vector2f(0.25f, 0.75f), 32, 3, kSpriteMeshTypeFullRect,
                       Vector4f(1, 2, 3, 4));
    source->FinishLoad(4);

    auto write = [](Sprite* sprite) {
        DynamicArray<UInt8> bytes;
        MemoryCacheWriter cacher(bytes);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        sprite->BinaryWriteTransfer(writer);
        // Completes the cached writes before the bytes are handed back, so that the size compared
        // below covers the whole object.
        writer.GetCachedWriter().CompleteWriting();
        return bytes;
    };
    auto read = [](Sprite* sprite, DynamicArray<UInt8>& data) {
        MemoryCacheReader cacher(data);
        BinaryObjectReader reader(0);
        reader.GetCachedReader().InitRead(cacher, 0, data.size());
        sprite->BinaryReadTransfer(reader);
        reader.GetCachedReader().End();
    };
    DynamicArray<UInt8> bytes = write(source);
    // Name (4 + 4 bytes), rect 16, offset 8, border 16, ppu 4, extrude 4,
    // texture 8, 4 vertices (4 + 48), 6 indices (4 + 12), rect 16,
    // offset 8, settings 4, uvTransform 16.
    EXPECT_EQ(bytes.size(), 8u + 16 + 8 + 16 + 4 + 4 + 8 + 52 + 16 + 16 + 8 + 4 + 16);

    Sprite* copy = MakeSprite();
    read(copy, bytes);
    EXPECT_STREQ(copy->GetName(), "hero");
    EXPECT_EQ(copy->GetRect(), source->GetRect());
    EXPECT_EQ(copy->GetOffset(), source->GetOffset());
    EXPECT_EQ(copy->GetBorder(), source->GetBorder());
    EXPECT_EQ(copy->GetPixelsToUnits(), 32.0f);
    EXPECT_EQ(copy->GetExtrude(), 3u);
    const SpriteRenderData& a = source->GetRenderData();
    const SpriteRenderData& b = copy->GetRenderData();
    EXPECT_EQ(b.texture.GetInstanceID(), texture->GetInstanceID());
    ASSERT_EQ(b.vertices.size(), 4u);
    EXPECT_EQ(b.indices.size(), 6u);
    EXPECT_EQ(b.settingsRaw, a.settingsRaw);
    EXPECT_EQ(b.uvTransform, a.uvTransform);
    EXPECT_EQ(b.textureRect, a.textureRect);
    EXPECT_TRUE(copy->AreUVsDirty());
    // The zero UV proves that the comparison after FinishLoad is not simply seeing values carried
    // in the stream.
    EXPECT_EQ(b.vertices[0].uv, Vector2f(0, 0));
    copy->FinishLoad(0);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(b.vertices[i].pos, a.vertices[i].pos);
        EXPECT_EQ(b.vertices[i].uv, a.vertices[i].uv);
    }

    // Indices that point past the vertices are refused on load.
    source->GetRenderData().indices[4] = 9;
    DynamicArray<UInt8> corrupt = write(source);
    Sprite* broken = MakeSprite();
    LogCapture log;
    read(broken, corrupt);
    EXPECT_TRUE(log.Contains("Sprite mesh data is corrupt"));
    EXPECT_TRUE(broken->GetRenderData().vertices.empty());
    EXPECT_TRUE(broken->GetRenderData().indices.empty());
}

// With a resource image active, the stream holds a count and an offset for
// each mesh array; the image holds raw 20-byte vertices and 16-bit indices.
TEST_F(SpriteTest, MeshArraysComeFromTheActiveResourceImage)
{
    Texture2D* texture = MakeTexture(256, 256);
    Sprite* source = MakeSprite();
    source->Initialize(texture, Rectf(16, 32, 48, 64), Vector2f(0.5f, 0.5f), 32, 0, kSpriteMeshTypeFullRect,
                       Vector4f());
    // The sprite is first written in the ordinary way, with its arrays inline. The bytes before
    // and after the arrays are then reused around a new header, so just the array part differs
    // between the two forms.
    DynamicArray<UInt8> stored;
    {
        MemoryCacheWriter cacher(stored);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        source->BinaryWriteTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    // Name "" (4), rect 16, offset 8, border 16, ppu 4, extrude 4: the render
    // data start at 52 with the texture (8), then the vertices (4 + 48) and
    // the indices (4 + 12).
    const size_t renderData = 52, arrays = 60, arraysEnd = arrays + 52 + 16;
    const SpriteRenderData& a = source->GetRenderData();
    // The filler makes the first valid offset 8 instead of 0, so an offset that is ignored would
    // read the wrong bytes. Four vertices of 20 bytes then fill 8 to 88, and six 16-bit indices
    // fill 88 to 100, which is where the offsets of the good case come from.
    std::vector<UInt8> image(8, 0xEE); // the data start at offset 8
    for (const SpriteVertex& v : a.vertices)
    {
        // Unlike the stream, the image holds the UV next to each position, so the step from one
        // vertex to the next is 20 bytes and not 12.
        const SpriteVertex raw{v.pos, Vector2f(7, 7)};
        const UInt8* p = reinterpret_cast<const UInt8*>(&raw);
        image.insert(image.end(), p, p + sizeof(raw));
    }
    const UInt8* ip = reinterpret_cast<const UInt8*>(a.indices.data());
    image.insert(image.end(), ip, ip + 12);
    TempFolder folder;
    ResourceImage resource(folder.Write("sprite.resS", image), false);
    ResourceImageSet set;
    // The set stores a plain pointer, so the resource must stay alive for as long as a reader uses
    // the set.
    set.images[kResourceImageStreamed] = &resource;

    struct Case
    {
        UInt32 vertexOffset, indexOffset;
        bool ok;
    };
    // The image is 100 bytes long. In the second case the vertices can be read but the indices at
    // 1000 lie past the end; in the third it is the vertices at 999 that do.
    for (const Case& c : {Case{8, 88, true}, Case{8, 1000, false}, Case{999, 88, false}})
    {
        DynamicArray<UInt8> bytes;
        auto append = [&](const void* p, size_t n) {
            // The old size is taken before the resize, and data() is called after it, because
            // growing the array may move its storage.
            const size_t at = bytes.size();
            bytes.resize_uninitialized(at + n);
            std::memcpy(bytes.data() + at, p, n);
        };
        append(stored.data() + renderData, arrays - renderData);
        // The inline arrays, 68 bytes, are replaced by 16: a count and an image offset for the
        // vertices, then the same for the indices.
        const UInt32 header[4] = {4, c.vertexOffset, 6, c.indexOffset};
        append(header, sizeof(header));
        append(stored.data() + arraysEnd, stored.size() - arraysEnd);

        MemoryCacheReader cacher(bytes);
        BinaryObjectReader reader(0);
        BlockCachedReader& cache = reader.GetCachedReader();
        cache.InitRead(cacher, 0, bytes.size());
        cache.SetResourceImages(set);
        // The stream here starts at the render data, not at the sprite's name, so the render data
        // is transferred by itself below.
        cache.SetActiveResourceImage(kResourceImageStreamed);
        SpriteRenderData b;
        LogCapture log;
        reader.Transfer(b, "m_RD");
        // The transfer must leave no image active, or arrays read later would also be looked up in
        // it. Consuming exactly all the bytes shows that the fields after the arrays stay aligned,
        // and this is required of the failing cases too.
        EXPECT_EQ(cache.GetActiveResourceImage(), nullptr);
        EXPECT_EQ(cache.End(), bytes.size());
        EXPECT_EQ(b.textureRect, a.textureRect);
        EXPECT_EQ(b.uvTransform, a.uvTransform);
        if (!c.ok)
        {
            EXPECT_GE(log.Count(), 1u);
            // Checking that either array is empty covers both failures without fixing which array
            // is cleared; in either case no mesh can be drawn from the result.
            EXPECT_TRUE(b.vertices.empty() || b.indices.empty());
            continue;
        }
        ASSERT_EQ(b.vertices.size(), 4u);
        ASSERT_EQ(b.indices.size(), 6u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(b.vertices[i].pos, a.vertices[i].pos);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(b.indices[i], a.indices[i]);
    }
}

// Pins the layout that the type tree reports for a sprite: field paths, type names and versions.
// Renaming or retyping a serialized field, or changing its version, shows up here.
TEST_F(SpriteTest, TypeTreeShape)
{
    Sprite* sprite = MakeSprite();
    TypeTree tree;
    GenerateTypeTree(*sprite, tree);
    EXPECT_EQ(tree.m_Type, "Sprite");
    struct Expect
    {
        const char* path;
        const char* type;
    };
    const Expect expected[] = {
        {"m_Rect", "Rectf"},
        {"m_Offset", "Vector2f"},
        {"m_Border", "Vector4f"},
        {"m_PixelsToUnits", "float"},
        {"m_Extrude", "unsigned int"},
        {"m_RD", "SpriteRenderData"},
        {"m_RD.texture", "PPtr<Texture2D>"},
        {"m_RD.vertices", "vector"},
        {"m_RD.vertices.Array.data", "SpriteVertex"},
        {"m_RD.vertices.Array.data.pos", "Vector3f"},
        {"m_RD.indices.Array.data", "UInt16"},
        {"m_RD.textureRect", "Rectf"},
        {"m_RD.textureRectOffset", "Vector2f"},
        {"m_RD.settingsRaw", "unsigned int"},
        {"m_RD.uvTransform", "Vector4f"},
    };
    for (const Expect& e : expected)
    {
        const TypeTree* node = FindTypeTreeNodeByPath(tree, e.path);
        // An ASSERT leaves the test when a path is missing, which is why the lookups after the
        // loop can use their results directly: their paths are all in the table.
        ASSERT_NE(node, nullptr) << e.path;
        EXPECT_EQ(node->m_Type, e.type) << e.path;
    }
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Rect")->m_Version, 2);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_RD.vertices.Array.data")->m_Version, 2);
    // The vertex node has a single child, the position. This agrees with the 12 bytes per vertex
    // in the round trip test.
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_RD.vertices.Array.data")->m_Children.size(), 1u);
    EXPECT_TRUE(FindTypeTreeNodeByPath(tree, "m_Offset")->m_MetaFlag & 0x200000);
}

// Destroying a sprite must notify the users still attached to it and clear their link to it. The
// removed user adds no event, so two events are expected from three users.
TEST_F(SpriteTest, SpriteUsersAreToldWhenTheSpriteGoes)
{
    struct Recorder : SpriteUser
    {
        std::vector<int>* events;
        void OnSpriteEvent(Sprite*, int kind) override { events->push_back(kind); }
    };
    std::vector<int> events;
    Recorder a, b, c;
    // All recorders write to one list, and the pointer has no initial value, so it is set before
    // any of them is attached. The list holds event kinds without the sender, so the test checks
    // how many arrive and not in which order.
    a.events = b.events = c.events = &events;
    Sprite* sprite = MakeSprite();
    sprite->AddUser(a);
    sprite->AddUser(b);
    sprite->AddUser(c);
    sprite->RemoveUser(b);
    DestroySingleObject(sprite);
    // The sprite is gone already, so its slot is cleared to keep TearDown from destroying it
    // again.
    m_Sprites.back() = nullptr;
    EXPECT_EQ(events, std::vector<int>({SpriteUser::kSpriteGoingAway, SpriteUser::kSpriteGoingAway}));
    EXPECT_EQ(a.GetUsedSprite(), nullptr);
    EXPECT_EQ(c.GetUsedSprite(), nullptr);
}

// Detail turns into tolerance as one minus the detail: 0.25 gives 0.75, and 3 gives 0 instead of a
// negative number. An input of -1 comes through unchanged, so it can still be told apart as a
// special value. The extrusion is kept between 1 and 32, so 0 becomes 1 and 50 becomes 32.
TEST_F(SpriteTest, GeneratorSettingsMapping)
{
    EXPECT_FLOAT_EQ(SpriteDetailToTolerance(0.25f), 0.75f);
    EXPECT_FLOAT_EQ(SpriteDetailToTolerance(3), 0);
    EXPECT_FLOAT_EQ(SpriteDetailToTolerance(-1), -1);
    EXPECT_EQ(SpriteGeneratorExtrude(0), 1u);
    EXPECT_EQ(SpriteGeneratorExtrude(5), 5u);
    EXPECT_EQ(SpriteGeneratorExtrude(50), 32u);
}

// A 20x20 opaque square with an 8x8 hole, inside a 64x64 texture.
bool RingPixel(int x, int y)
{
    // The ranges are half open: x covers 20 to 39 and y covers 22 to 41. The different starts in x
    // and y let a test notice swapped axes. The ring has 400 - 64 = 336 opaque pixels.
    const bool outer = x >= 20 && x < 40 && y >= 22 && y < 42;
    const bool hole = x >= 26 && x < 34 && y >= 28 && y < 36;
    return outer && !hole;
}

// Checks a tight mesh from both sides: it must cover each opaque pixel, yet stay close to the
// shape. The lower area bound is 400 although just 336 pixels are opaque, because the hole is
// expected to be filled in. The upper bound of 24x24 leaves two pixels on each side for the
// growth.
TEST_F(SpriteTest, TightMeshCoversTheOpaquePixels)
{
    Texture2D* texture = MakeTexture(64, 64, RingPixel);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeTight, Vector4f());
    // Needed before the measurements, since both helpers read the UVs and not the positions.
    sprite->FinishLoad(4);
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_TRUE(rd.settingsRaw & kSpriteSettingTightMesh);
    ASSERT_FALSE(rd.indices.empty());
    EXPECT_EQ(rd.indices.size() % 3, 0u);
    // Grown by the one-pixel extrusion and the outline bias; the automatic
    // detail drops holes smaller than a quarter of the sprite.
    EXPECT_GE(MeshPixelArea(rd, 64, 64), 20 * 20);
    EXPECT_LE(MeshPixelArea(rd, 64, 64), 24 * 24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            if (RingPixel(x, y))
            {
                // Half a pixel is added to test the centre of the pixel and not its corner. An
                // ASSERT stops at the first uncovered pixel instead of reporting hundreds.
                ASSERT_TRUE(MeshCoversPixel(rd, 64, 64, x + 0.5f, y + 0.5f)) << x << "," << y;
            }
        }
    EXPECT_TRUE(MeshCoversPixel(rd, 64, 64, 30, 32)); // the small hole is dropped
    EXPECT_FALSE(MeshCoversPixel(rd, 64, 64, 5, 5));
    // The covered rectangle is the grown square, pushed out by the bias.
    EXPECT_NEAR(rd.textureRect.x, 18.5f, 0.5f);
    EXPECT_NEAR(rd.textureRect.y, 20.5f, 0.5f);
    EXPECT_NEAR(rd.textureRect.width, 23, 1);
    EXPECT_NEAR(rd.textureRect.height, 23, 1);
    // The offset equals the position of the rectangle here because the sprite's own rectangle
    // starts at (0, 0).
    EXPECT_EQ(rd.textureRectOffset, Vector2f(rd.textureRect.x, rd.textureRect.y));
}

// The sprites use the full rectangle mesh on purpose: the outline is traced from the texture's
// pixels, so the ring still gives an outer path and a hole. Path 0 is the outer one. The same
// polygon is passed in twice, and the second result of one path shows that old paths are replaced,
// not added to.
TEST_F(SpriteTest, OutlinePathsHolesAndSimplification)
{
    Texture2D* texture = MakeTexture(64, 64, RingPixel);
    Sprite* sprite = MakeSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 64, 0, kSpriteMeshTypeFullRect, Vector4f());
    Polygon2D paths;
    GenerateOutlinePaths(*sprite, 1, 0, true, paths, 0);
    ASSERT_EQ(paths.GetPathCount(), 2u);
    EXPECT_LE(paths.GetPath(0).size(), 8u);
    EXPECT_GE(paths.GetPath(1).size(), 3u);
    // Local units: pixel 18 or 19 (grown square, biased outwards) of a
    // centred 64-pixel sprite at 64 per unit.
    float minX = 1e9f;
    for (const Vector2f& p : paths.GetPath(0))
        minX = std::min(minX, p.x);
    EXPECT_GE(minX, (18 - 32) / 64.0f - 1e-6f);
    // Pixel 18 maps to (18 - 32) / 64 = -0.21875 and pixel 19 to -0.203125, so the left edge must
    // fall between these two.
    EXPECT_LE(minX, (19 - 32) / 64.0f + 1e-6f);

    GenerateOutlinePaths(*sprite, 1, 0, false, paths, 0);
    EXPECT_EQ(paths.GetPathCount(), 1u);

    // A circle: stronger simplification never adds points.
    Texture2D* disk = MakeTexture(64, 64, [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) < 400; });
    Sprite* round = MakeSprite();
    round->Initialize(disk, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f());
    // The largest possible value lets the first round pass its comparison. The loop then goes from
    // full detail to none, and each round may have at most as many points as the one before. At
    // least three must remain, since fewer would not enclose an area.
    size_t previous = SIZE_MAX;
    for (float detail : {1.0f, 0.75f, 0.25f, 0.0f})
    {
        GenerateOutlinePaths(*round, detail, 0, true, paths);
        ASSERT_EQ(paths.GetPathCount(), 1u);
        EXPECT_LE(paths.GetPath(0).size(), previous);
        EXPECT_GE(paths.GetPath(0).size(), 3u);
        previous = paths.GetPath(0).size();
    }
    EXPECT_LT(previous, 20u);
}

// A collider's outline made from a sprite: the outline paths moved by the
// offset, and no paths (not the default square) when the outline fails.
TEST_F(SpriteTest, PolygonFromSpriteIsItsOutlineMovedByTheOffset)
{
    Sprite* sprite = MakeSprite();
    sprite->Initialize(MakeTexture(64, 64, RingPixel), Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 64, 0,
                       kSpriteMeshTypeFullRect, Vector4f());
    Polygon2D outline;
    // This outline is the reference for the loop below; the polygon must be made with the same
    // detail and hole settings to be comparable point by point.
    GenerateOutlinePaths(*sprite, 1, 0, true, outline);
    ASSERT_EQ(outline.GetPathCount(), 2u);
    for (const Vector2f& offset : {Vector2f(0, 0), Vector2f(2, 3)})
    {
        Polygon2D polygon;
        polygon.GenerateFromSprite(*sprite, offset, 1, 0, true);
        ASSERT_EQ(polygon.GetPathCount(), outline.GetPathCount());
        for (size_t i = 0; i < outline.GetPathCount(); ++i)
        {
            // The path sizes are asserted first, because the inner loop indexes both paths with
            // the same counter.
            ASSERT_EQ(polygon.GetPath(i).size(), outline.GetPath(i).size());
            for (size_t j = 0; j < outline.GetPath(i).size(); ++j)
                EXPECT_EQ(polygon.GetPath(i)[j], outline.GetPath(i)[j] + offset) << i << "," << j;
        }
    }

    Texture2D* gone = MakeTexture(64, 64);
    gone->ApplyChanges(false, true);
    Sprite* unreadable = MakeSprite();
    unreadable->Initialize(gone, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect,
                           Vector4f());
    LogCapture log;
    Polygon2D polygon;
    polygon.GenerateFromSprite(*unreadable, Vector2f(2, 3), 1, 0, true);
    EXPECT_EQ(polygon.GetPathCount(), 0u);
    EXPECT_TRUE(log.Contains("could not read texture pixel data"));
}

// Calls the mesh generator directly with inputs that leave it little or nothing to work with, and
// checks which outputs it changes in each case.
TEST_F(SpriteTest, GenerateSpriteMeshEdgeCases)
{
    // Fully transparent: previous arrays kept, the whole region reported.
    Texture2D* clear = MakeTexture(64, 64, [](int, int) { return false; });
    DynamicArray<SpriteVertex> vertices(3, SpriteVertex{});
    DynamicArray<UInt16> indices(3, UInt16(0));
    Rectf covered;
    Vector4f uvTransform;
    Polygon2D paths;
    GenerateSpriteMesh(PPtr<Texture2D>(clear), 100, Rectf(8, 8, 40, 40), Vector2f(0, 0), -1, 0, true, 0, 1, &paths,
                       &vertices, &indices, &covered, &uvTransform);
    EXPECT_EQ(paths.GetPathCount(), 0u);
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(indices.size(), 3u);
    // The covered rectangle is relative to the requested region and not to the texture: the region
    // starts at (8, 8), but the result starts at (0, 0).
    EXPECT_EQ(covered, Rectf(0, 0, 40, 40));

    // A rectangle past the right and top edges is cut there; the
    // conversion still centres on the full rectangle.
    Texture2D* solid = MakeTexture(64, 64);
    GenerateSpriteMesh(PPtr<Texture2D>(solid), 10, Rectf(48, 40, 32, 32), Vector2f(0, 0), 1, 0, true, 0, 1, &paths,
                       &vertices, &indices, &covered, &uvTransform);
    // The 64x64 texture leaves 64 - 48 = 16 columns and 64 - 40 = 24 rows of the requested 32x32.
    EXPECT_EQ(covered, Rectf(0, 0, 16, 24));
    // Pixels per unit and a centre, for x and then for y. The expected centres, 56 and 52, are the
    // midpoints of what remains after the cut: 48 to 64 and 40 to 64. A position times 10 plus
    // this centre gives the texture pixel.
    EXPECT_EQ(uvTransform, Vector4f(10, 48 + 8, 10, 40 + 12));
    ASSERT_EQ(paths.GetPathCount(), 1u);
    float maxX = -1e9f, maxY = -1e9f;
    for (const Vector2f& p : paths.GetPath(0))
    {
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(maxX, 0.8f, 1e-6f); // pixel 16 of the region, 8 right of its centre
    EXPECT_NEAR(maxY, 1.2f, 1e-6f);
    // Measured on the positions, so the result is in local units: 16 by 24 pixels at 10 per unit
    // gives 1.6 by 2.4. Together with the highest corner, this shows that the mesh fills the whole
    // cut region.
    double area = 0;
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector3f& a = vertices[indices[i]].pos;
        const Vector3f& b = vertices[indices[i + 1]].pos;
        const Vector3f& c = vertices[indices[i + 2]].pos;
        area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
    }
    EXPECT_NEAR(area, 1.6 * 2.4, 1e-4);

    // No texture: nothing is written.
    covered = Rectf(1, 2, 3, 4);
    GenerateSpriteMesh(PPtr<Texture2D>(), 10, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1, 0, true, 0, 1, nullptr, nullptr,
                       nullptr, &covered, nullptr);
    EXPECT_EQ(covered, Rectf(1, 2, 3, 4));
}

// Gives the outline generator a bare pixel array with no texture involved. Blocks repeat every 4
// pixels in a 16x16 image, so there are 4 in each direction, 16 outlines in all, and 16 * 4 = 64
// opaque pixels.
TEST_F(SpriteTest, ManyIslandsTriangulate)
{
    // 2x2 opaque blocks two pixels apart: each one its own outline.
    const int w = 16, h = 16;
    std::vector<ColorRGBA32> pixels(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * w + x].a = (x % 4 < 2 && y % 4 < 2) ? 255 : 0;
    SpriteOutlineGenerator generator(pixels.data(), w, h, 0, 0, true, 0, 0.0f, 1);
    EXPECT_EQ(generator.GetPathCount(), 16u);
    DynamicArray<Vector2f> points;
    DynamicArray<uint32_t> indices;
    ASSERT_TRUE(generator.Triangulate(points, indices));
    double area = 0;
    for (size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector2f& a = points[indices[i]];
        const Vector2f& b = points[indices[i + 1]];
        const Vector2f& c = points[indices[i + 2]];
        const double signedArea = (double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
        // No absolute value is taken here, unlike in the other area sums. Each triangle must have
        // a positive signed area, so a collapsed triangle or one with reversed winding fails the
        // test.
        EXPECT_GT(signedArea, 0);
        area += signedArea;
    }
    // The total equals the opaque area exactly, so with these arguments the outlines are not grown
    // beyond the blocks.
    EXPECT_NEAR(area, 16 * 4, 1e-3);
}
} // namespace
