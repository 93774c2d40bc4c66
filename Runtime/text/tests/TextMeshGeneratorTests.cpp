/*
 * Exercises the cache that hands out one laid out mesh per combination of text, font and settings.
 * A request either finds an existing entry, which the tests see as the same pointer, or makes a
 * new one. Entries leave the cache when they go unused for too many frames, when the cache is
 * cleared, or when a font texture is rebuilt, and a pointer to an entry must not be used after
 * that. The tests set the frame number themselves, so ages are exact.
 */
#include <gtest/gtest.h>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

class TextMeshCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
        SetTextMeshFrameForTests(100);
    }
    void TearDown() override
    {
        // The entries go first, so none is left in the cache when the font it was made with is
        // destroyed.
        ClearTextMeshGenerators();
        SetTextMeshFrameForTests(-1);
        DestroyTestFont(font);
    }
    // The remaining settings are fixed, so two calls can differ only in text, anchor, alignment,
    // colour, font and size. A null font means the fixture's.
    TextMeshGenerator* Get(const char* text, int anchor = 0, int alignment = 0, ColorRGBA32 color = kWhite,
                           Font* which = nullptr, int size = 0)
    {
        return GetTextMeshGenerator(UTF16String(text), which ? which : font, anchor, alignment, 0, 16, 1, true, true,
                                    color, size, 0);
    }
    Font* font = nullptr;
};
} // namespace

TEST_F(TextMeshCache, IdentityOfEntries)
{
    TextMeshGenerator* a = Get("Hello");
    EXPECT_EQ(Get("Hello"), a);
    EXPECT_NE(Get("Hello", 0, 0, ColorRGBA32(255, 255, 255, 254)), a) << "alpha is part of the key";
    EXPECT_NE(Get("Hellp"), a);
    EXPECT_NE(Get("Hello", 1, 1), a);
    // Four different keys were asked for: "Hello", its variant with alpha 254, "Hellp", and
    // "Hello" with anchor and alignment 1. The repeated "Hello" added nothing.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 4u);

    // Alignment 3 comes from the anchor's column.
    TextMeshGenerator* centred = Get("Mid", 4, kTextAlignmentFromAnchor);
    // Anchors run in rows of three, so anchor 4 is in column 4 % 3 = 1, the same alignment that
    // the next request names outright.
    EXPECT_EQ(centred->GetAlignment(), 1);
    EXPECT_EQ(Get("Mid", 4, 1), centred);

    // Anchor 9 matches any anchor and alignment; a new entry made with it
    // reads back anchor 0.
    EXPECT_EQ(Get("Mid", kTextAnchorAny, 2), centred);
    TextMeshGenerator* fresh = Get("New", kTextAnchorAny, 0);
    EXPECT_EQ(fresh->GetAnchor(), 0);
    EXPECT_EQ(Get("New", 0, 0), fresh);
    // Of several candidates anchor 9 finds the oldest.
    TextMeshGenerator* second = Get("Hello", 2, 2);
    EXPECT_NE(second, a);
    EXPECT_EQ(Get("Hello", kTextAnchorAny, 0), a);
}

TEST_F(TextMeshCache, UnusedEntriesAgeOut)
{
    TextMeshGenerator* kept = Get("kept");
    TextMeshGenerator* old = Get("old");
    EXPECT_EQ(old->GetLastUsedFrame(), 0) << "a new entry is not stamped";
    // This entry is stamped by hand, while "kept" gets its stamp of 101 from being found again. At
    // frame 106 the ages are 106 - 100 = 6 and 106 - 101 = 5.
    old->Touch(100);
    SetTextMeshFrameForTests(101);
    EXPECT_EQ(Get("kept"), kept);
    SetTextMeshFrameForTests(106);
    GarbageCollectTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 1u) << "unused for 6 frames: gone; 5: kept";
    EXPECT_EQ(Get("kept"), kept);
    // The ID is read before the clear because the entry, and with it the way to the mesh, is gone
    // afterwards.
    const int meshID = kept->GetMesh()->GetInstanceID();
    ClearTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
    EXPECT_EQ(FindObjectByInstanceID(meshID), nullptr) << "the entry's mesh goes with it";
}

TEST_F(TextMeshCache, TheMeshHoldsTheLayout)
{
    TextMeshGenerator* entry = Get("ab\n<color=red>c</color>");
    Mesh* mesh = entry->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), kHideAndDontSave);
    // The text has 3 + 11 + 1 + 8 = 23 characters, and the end adds one more, each with four
    // vertices. Only a, b and c have triangles, six indices apiece.
    EXPECT_EQ(mesh->GetVertexCount(), 4u * 24);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetTotalIndexCount(), 6u * 3);
    const Rectf rect = entry->GetTextRect();
    EXPECT_GT(rect.width, 0.0f);
    // Each line's height is the font's line spacing rounded to a whole number, and there are two
    // lines.
    EXPECT_EQ(rect.height, 2 * std::floor(font->GetLineSpacing() + 0.5f));
    EXPECT_EQ(mesh->GetBounds().GetMax().y, rect.height);
    DynamicArray<ColorRGBA32> colors;
    mesh->GetColors32(colors);
    // The "c" is character 14, after "ab", the break and the 11 characters of the opening tag.
    EXPECT_EQ(colors[4 * 14].GetUInt32(), ColorRGBA32(255, 0, 0, 255).GetUInt32());
    EXPECT_EQ(entry->GetCursorPositions().size(), 24u);
}

TEST_F(TextMeshCache, TextQueries)
{
    TextMeshGenerator* entry = Get("ab\ncd");
    const Rectf box(10, 20, 100, 50);
    const Vector2f a = entry->GetCursorPosition(box, 0);
    EXPECT_EQ(a, Vector2f(10, 20));
    const Vector2f c = entry->GetCursorPosition(box, 3);
    const Vector2f end = entry->GetCursorPosition(box, 99);
    EXPECT_EQ(end, entry->GetCursorPosition(box, 5)) << "past the end counts as the end";
    EXPECT_EQ(entry->GetCursorPosition(box, -4), a);
    EXPECT_GT(c.y, a.y);

    struct Case
    {
        Vector2f point;
        int index;
    };
    // Character 3 starts the second line, so the difference in y is one line's height. The points
    // use it to aim 2 units into either line.
    const float line = c.y - a.y;
    const Vector2f bPosition = entry->GetCursorPosition(box, 1);
    const Case cases[] = {
        {Vector2f(0, a.y + 2), 0},               // left of the first line's first character
        {Vector2f(500, a.y + 2), 2},             // right of its last character: the index after it
        {Vector2f(bPosition.x + 1, a.y + 2), 1}, // just after b's start
        {Vector2f(0, a.y - 30), 0},              // above the first line
        {Vector2f(0, a.y + line + 2), 3},        // the second line's first character
        {Vector2f(500, a.y + line + 2), 5},      // the end of the text
    };
    for (const Case& k : cases)
        EXPECT_EQ(entry->GetCursorIndexAtPosition(box, k.point), k.index) << k.point.x << "," << k.point.y;

    // The anchors place the origin in the box.
    struct Offset
    {
        int anchor;
        Vector2f origin;
    };
    const float h = entry->GetTextRect().height;
    // The box spans x 10 to 110 and y 20 to 70. Since y runs down and the origin is the top of the
    // text, the bottom anchor takes the text height off 70, and the middle one rounds its y.
    // Anchor 11 is outside the nine places and gives zero, not the box's corner.
    const Offset offsets[] = {{0, Vector2f(10, 20)},
                              {4, Vector2f(60, std::floor((20 + 70 - h) / 2 + 0.5f))},
                              {8, Vector2f(110, 70 - h)},
                              {11, Vector2f(0, 0)}};
    for (const Offset& o : offsets)
        EXPECT_EQ(Get("ab\ncd", o.anchor, 0)->GetTextOffset(box), o.origin) << o.anchor;
}

TEST_F(TextMeshCache, StaticFontsIgnoreOverridesWithOneWarning)
{
    Font* fixed = NewStaticTestFont();
    LogCapture log;
    TextMeshGenerator* entry = Get("x", 0, 0, kWhite, fixed, 20);
    EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
    // The entry is stored with size 0, yet a second request for size 20 still finds it, so the
    // override is dropped for lookups too.
    EXPECT_EQ(entry->GetKey().fontSize, 0);
    EXPECT_EQ(Get("x", 0, 0, kWhite, fixed, 20), entry);
    EXPECT_EQ(log.CountContaining("Font size and style overrides"), 1u) << "only when the entry is made";
    // The font belongs to this test and not to the fixture, so its entry has to be cleared here,
    // before the font goes.
    ClearTextMeshGenerators();
    DestroyTestFont(fixed);
}

TEST_F(TextMeshCache, AFontRebuildDropsEveryEntry)
{
    Get("before");
    ASSERT_EQ(GetTextMeshGeneratorCount(), 1u);
    // Enough large glyphs to overflow and rebuild the texture.
    const UInt16 letters[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
                              'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'};
    ASSERT_TRUE(font->CacheFontForText(letters, 26, 90, 0));
    // A rebuild can move glyphs within the texture, which would leave the texture coordinates in
    // cached meshes pointing at the wrong places.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
}
