// The dynamic font texture without a device: the pixel-copy path.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/player/FrameCounters.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
// Caches text in a dynamic font and checks the glyph records and texture bytes that result, from
// the first packed glyph to rebuilding, growing and clearing. The fixture gives each test a new
// font of size 16, Cache adds glyphs to its texture and RecordOf fetches the record of one. A
// record's uv is a fraction of the texture, so tests multiply it by 256 to get texels. The frame
// counter is not part of the font, so the test that changes it sets it back to 0.
std::u16string Letters()
{
    std::u16string s;
    for (char c = 'A'; c <= 'Z'; ++c)
        s.push_back(char16_t(c));
    for (char c = 'a'; c <= 'z'; ++c)
        s.push_back(char16_t(c));
    return s;
}

// The length is passed along, so the text needs no terminator. Size 0 stands for the font's own
// size, and the result is false when the glyphs cannot be made to fit.
bool Cache(Font& font, const std::u16string& text, int size, int style = 0)
{
    return font.CacheFontForText(reinterpret_cast<const UInt16*>(text.data()), int(text.size()), size, style);
}

// Records hold size 0 for the font's own size, so with a font of size 16 both 0 and 16 find the
// same record. The style is not compared: the first match wins. A character without a record gives
// a default one.
CharacterInfo RecordOf(Font& font, int character, int size = 0)
{
    for (const CharacterInfo& info : font.GetCharacterRects())
        if (info.index == character && info.size == (size == font.GetFontSize() ? 0 : size))
            return info;
    return CharacterInfo();
}

class DynamicFontTexture : public ::testing::Test
{
protected:
    void SetUp() override { font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16); }
    void TearDown() override { DestroyTestFont(font); }
    // Looked up on each call instead of being kept, so a test sees whatever texture the font has
    // at that moment.
    Texture2D& Texture() { return *static_cast<Texture2D*>(font->GetTexture().Dereference()); }
    Font* font = nullptr;
};
} // namespace

TEST_F(DynamicFontTexture, StartsWithFourCellsAndPacksAtTheCorner)
{
    EXPECT_EQ(font->GetTextureWidth(), 256);
    EXPECT_EQ(font->GetTextureHeight(), 256);
    // Cells of 128 in a texture of 256 x 256 make two by two, the four cells to start with.
    EXPECT_EQ(font->GetCellSize(), 128);
    EXPECT_EQ(Texture().GetDataWidth(), 256);
    EXPECT_EQ(Texture().GetTextureFormat(), kTexFormatAlpha8);
    ASSERT_TRUE(Cache(*font, u"H", 0));
    const CharacterInfo h = RecordOf(*font, 'H');
    // The uv box has its origin at the glyph's bottom edge and a negative height. A box 12 texels
    // tall in the corner has y = 12/256 and height = -12/256, which add up to 0.
    EXPECT_EQ(h.uv.x, 0.0f);
    EXPECT_EQ(h.uv.y + h.uv.height, 0.0f) << "the top of the box is row 0";
    EXPECT_GT(h.uv.y, 0.0f);
    EXPECT_FALSE(h.flipped);
}

TEST_F(DynamicFontTexture, WideGlyphsAreStoredRotated)
{
    GlyphBitmap dash;
    // Rendered directly first, to learn the glyph's size before the texture code turns it.
    ASSERT_TRUE(RenderGlyphBitmap(*font, 0x2014, 16, 0, dash));
    ASSERT_GT(dash.width, dash.height);
    const int width = dash.width, height = dash.height;
    ASSERT_TRUE(Cache(*font, u"\x2014", 0));
    const CharacterInfo info = RecordOf(*font, 0x2014);
    EXPECT_TRUE(info.flipped);
    // The stored box is as wide as the glyph is tall; the quad keeps the glyph's shape.
    EXPECT_EQ(int(info.uv.width * 256 + 0.5f), height);
    // The height is negative, hence the minus sign. Adding 0.5 makes the cast round to the nearest
    // texel, so a small float error cannot lose one.
    EXPECT_EQ(int(-info.uv.height * 256 + 0.5f), width);
    EXPECT_EQ(info.vert.width, float(width));
    EXPECT_EQ(info.vert.height, -float(height));
}

TEST_F(DynamicFontTexture, PaddingSurroundsThePixels)
{
    font->SetCharacterPadding(2);
    ASSERT_TRUE(font->ResetCachedTexture());
    GlyphBitmap glyph;
    ASSERT_TRUE(RenderGlyphBitmap(*font, 'H', 16, 0, glyph));
    const int w = glyph.width, h = glyph.height;
    std::vector<UInt8> pixels(size_t(w) * h);
    // Rows lie pitch bytes apart, which need not equal the width. The bitmap gives only a pointer,
    // so the pixels are copied before Cache renders the glyph again.
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[size_t(y) * w], glyph.pixels + y * glyph.pitch, size_t(w));
    const Rectf placement = glyph.vert;

    ASSERT_TRUE(Cache(*font, u"H", 0));
    const CharacterInfo info = RecordOf(*font, 'H');
    EXPECT_EQ(info.uv.x, 0.0f);
    EXPECT_EQ(int(info.uv.width * 256 + 0.5f), w + 4);
    EXPECT_EQ(int(info.uv.y * 256 + 0.5f), h + 4);
    // The quad grows by the padding on all four sides, so the ink stays where it was. With
    // placement.x = 1 the quad starts at -1, and the ink begins 2 further in, at 1 again. Its y
    // moves up by 2 because the height runs downwards.
    EXPECT_EQ(info.vert, Rectf(placement.x - 2, placement.y + 2, w + 4.0f, -(h + 4.0f)));
    const UInt8* image = Texture().GetRawImageData();
    for (int y = 0; y < h + 4; ++y)
        for (int x = 0; x < w + 4; ++x)
        {
            // The glyph starts at texel (2, 2), and the border around it must be 0. The image is
            // 256 bytes wide, so that is the step from row to row.
            const bool inside = x >= 2 && y >= 2 && x < w + 2 && y < h + 2;
            const UInt8 expected = inside ? pixels[size_t(y - 2) * w + size_t(x - 2)] : 0;
            ASSERT_EQ(image[size_t(y) * 256 + size_t(x)], expected) << x << "," << y;
        }
}

TEST_F(DynamicFontTexture, ControlCharactersAreNeverAdded)
{
    // The literal is split because a hex escape takes every hex digit that follows: joined, \x1F
    // and A would be read as the one character 0x1FA. The call succeeds although it adds only the
    // A.
    ASSERT_TRUE(Cache(*font,
                      u"\n\t\x1F"
                      u"A\r",
                      0));
    EXPECT_EQ(font->GetCharacterRects().size(), 1u);
}

TEST_F(DynamicFontTexture, OverflowRebuildsThenGrows)
{
    // The two small glyphs are cached in different frames, 7 and 8, so that the rebuild during
    // frame 8 has one to drop and one to keep.
    SetDynamicFontFrameCounter(7);
    ASSERT_TRUE(Cache(*font, u"q", 10));
    SetDynamicFontFrameCounter(8);
    ASSERT_TRUE(Cache(*font, u"w", 10));
    // Many large glyphs: the first overflow rebuilds the texture with this
    // frame's glyphs, the second grows it once.
    const std::u16string letters = Letters();
    ASSERT_TRUE(Cache(*font, letters, 60));
    EXPECT_EQ(font->GetTextureWidth(), 256);
    // Growing doubled the height alone, from 256 x 256 to 256 x 512, and the cell size went from
    // 128 to 256.
    EXPECT_EQ(font->GetTextureHeight(), 512);
    EXPECT_EQ(font->GetCellSize(), 256);
    EXPECT_EQ(Texture().GetDataHeight(), 512);
    for (char16_t c : letters)
        EXPECT_TRUE(font->HasCharacterInTexture(c, 60, 0)) << char(c);
    EXPECT_TRUE(font->HasCharacterInTexture('w', 10, 0)) << "used this frame: kept";
    EXPECT_FALSE(font->HasCharacterInTexture('q', 10, 0)) << "used in an earlier frame: dropped";
    SetDynamicFontFrameCounter(0);
}

TEST_F(DynamicFontTexture, GrowthStopsAtTheLargestTexture)
{
    LogCapture log;
    // Fifty-two glyphs a thousand pixels tall cannot share 4096 x 4096.
    EXPECT_FALSE(Cache(*font, Letters(), 1000));
    // The font grows in several steps before it gives up, but the failure is reported just once.
    EXPECT_EQ(log.CountContaining("Failed to generate dynamic font texture"), 1u);
    EXPECT_EQ(font->GetTextureWidth(), Font::kMaxDynamicTextureSize);
    EXPECT_EQ(font->GetTextureHeight(), Font::kMaxDynamicTextureSize);
    // The next reset starts from there and works again.
    EXPECT_TRUE(font->ResetCachedTexture());
    EXPECT_TRUE(Cache(*font, u"ab", 0));
}

TEST_F(DynamicFontTexture, StylesAndSizesAreSeparateGlyphs)
{
    // The records left at the end are a plain and a bold one at the font's size and a plain one at
    // 24. The fourth call asks for 16, which is the same key as 0.
    ASSERT_TRUE(Cache(*font, u"a", 0, 0));
    ASSERT_TRUE(Cache(*font, u"a", 0, 1));
    ASSERT_TRUE(Cache(*font, u"a", 24, 0));
    ASSERT_TRUE(Cache(*font, u"a", 16, 0)) << "16 is the font's size: no new glyph";
    EXPECT_EQ(font->GetCharacterRects().size(), 3u);
    EXPECT_GT(font->GetCharacterWidth('a', 24, 0), font->GetCharacterWidth('a', 0, 0));
    // A static font is left alone.
    Font* fixed = NewStaticTestFont();
    // For a static font the call reports success and adds no records.
    EXPECT_TRUE(Cache(*fixed, u"abc", 0));
    EXPECT_TRUE(fixed->GetCharacterRects().empty());
    DestroyTestFont(fixed);
}

TEST_F(DynamicFontTexture, ChangedNamesClearTheTexture)
{
    ASSERT_TRUE(Cache(*font, u"xyz", 0));
    DynamicArray<EngineString> names = font->GetFontNames();
    // Setting an equal list must not throw away the three cached glyphs. One more name, even at
    // the end, does clear them, since other names can lead to other faces.
    font->SetFontNames(names);
    EXPECT_EQ(font->GetCharacterRects().size(), 3u) << "the same names keep it";
    names.push_back(EngineString("DejaVu Sans"));
    font->SetFontNames(names);
    EXPECT_TRUE(font->GetCharacterRects().empty());
}
