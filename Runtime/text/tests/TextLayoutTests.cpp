#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/text/TextLayout.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
TextLayoutSettings Settings(float width = 0, float height = FLT_MAX)
{
    TextLayoutSettings s;
    s.extents = Vector2f(width, height);
    return s;
}

class TextLayout : public ::testing::Test
{
protected:
    void SetUp() override { font = NewBlockTestFont(); }
    void TearDown() override { DestroyTestFont(font); }

    // Lays the text out; the state stays for the checks.
    TextGenerationState& Lay(const char* text, const TextLayoutSettings& settings)
    {
        state.reset(new TextGenerationState(UTF16String(text), *font, settings, vertices));
        prepared = state->Prepare();
        laidOut = prepared ? state->Layout() : false;
        return *state;
    }
    float CursorX(int i) const { return state->GetCursorPositions()[size_t(i)].x; }
    float CursorY(int i) const { return state->GetCursorPositions()[size_t(i)].y; }
    // The x of a character's first vertex.
    float QuadX(int i) const { return vertices[size_t(4 * i)].position.x; }

    Font* font = nullptr;
    DynamicArray<UIVertex> vertices;
    std::unique_ptr<TextGenerationState> state;
    bool prepared = false, laidOut = false;
};
} // namespace

TEST_F(TextLayout, EmptyTextIsOneLineAtTheOrigin)
{
    TextGenerationState& s = Lay("", Settings());
    EXPECT_TRUE(prepared);
    EXPECT_TRUE(laidOut);
    ASSERT_EQ(s.GetVertexCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(vertices[size_t(k)].position, Vector3f(0, 0, 0));
    EXPECT_TRUE(s.GetIndices(0).empty());
    EXPECT_EQ(s.GetLineStarts().size(), 1u);
    EXPECT_EQ(s.GetTotalHeight(), 20.0f);
    EXPECT_EQ(s.GetTextRect(), Rectf(0, 0, 0, 20));
}

TEST_F(TextLayout, GlyphQuadsAndTheirTriangles)
{
    TextGenerationState& s = Lay("AB", Settings());
    ASSERT_EQ(s.GetVertexCount(), 12);
    // 'B' at x 10: quad from (11, 0) to (19, 12), y down.
    EXPECT_EQ(vertices[4].position, Vector3f(11, 0, 0));
    EXPECT_EQ(vertices[6].position, Vector3f(19, 12, 0));
    EXPECT_EQ(vertices[7].uv0, Vector2f(66.0f / 128, 0.5f));
    const UInt16 expected[] = {5, 6, 4, 6, 7, 4};
    ASSERT_EQ(s.GetIndices(0).size(), 12u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.GetIndices(0)[size_t(6 + k)], expected[k]);
    EXPECT_EQ(s.GetTextRect(), Rectf(0, 0, 20, 20));
    EXPECT_EQ(CursorX(2), 20.0f);
}

TEST_F(TextLayout, TabStops)
{
    struct Case
    {
        float width;
        float secondX, secondY;
    };
    // Tab width 4 x 5 = 20: after 'a' (10) the stop is 20; a limit under 20
    // turns the tab into a line break.
    const Case cases[] = {{0, 20, 0}, {100, 20, 0}, {15, 0, 20}};
    for (const Case& c : cases)
    {
        Lay("a\tb", Settings(c.width));
        EXPECT_EQ(CursorX(2), c.secondX) << c.width;
        EXPECT_EQ(CursorY(2), c.secondY) << c.width;
    }
    // From 20 exactly the next stop is 40.
    Lay("ab\tc", Settings());
    EXPECT_EQ(CursorX(3), 40.0f);
}

TEST_F(TextLayout, LongWordsBreakBeforeTheCharacterThatPasses)
{
    TextGenerationState& s = Lay("abcdefgh", Settings(35));
    EXPECT_TRUE(laidOut);
    ASSERT_EQ(s.GetLineStarts().size(), 3u);
    EXPECT_EQ(s.GetLineStarts()[1], 3);
    EXPECT_EQ(s.GetLineStarts()[2], 6);
    EXPECT_EQ(CursorX(3), 0.0f);
    EXPECT_EQ(CursorY(3), 20.0f);
    EXPECT_EQ(QuadX(7), 11.0f);
    EXPECT_EQ(s.GetTotalHeight(), 60.0f);
}

TEST_F(TextLayout, TrailingSpacesDoNotCountForAlignment)
{
    TextLayoutSettings settings = Settings(45);
    for (int alignment : {kTextAlignRight, kTextAlignCenter})
    {
        settings.alignment = alignment;
        Lay("ab  cd", settings);
        // "ab" ends at 20; the two spaces after it do not move it.
        const float shift = alignment == kTextAlignRight ? -20.0f : -10.0f;
        EXPECT_EQ(QuadX(0), 1 + shift) << alignment;
        EXPECT_EQ(QuadX(1), 11 + shift) << alignment;
        // "cd" starts the next line.
        EXPECT_EQ(CursorY(4), 20.0f);
    }
}

TEST_F(TextLayout, HeightLimit)
{
    struct Case
    {
        const char* text;
        bool outOfBounds;
        bool fits;
        int lines, vertices;
    };
    const Case cases[] = {
        // The second break leaves no room for a third line of 20 under 45.
        {"a\nb\nc", false, false, 2, 16},
        {"a\nb\nc", true, false, 3, 24},
        // The break after the last character never fails the text.
        {"a\nb", false, true, 2, 16},
        // A wrap past the limit stops at the character.
        {"abcdefgh", false, false, 2, 24},
    };
    for (const Case& c : cases)
    {
        TextLayoutSettings settings = Settings(35, 45);
        settings.generateOutOfBounds = c.outOfBounds;
        TextGenerationState& s = Lay(c.text, settings);
        EXPECT_TRUE(prepared);
        EXPECT_EQ(laidOut, c.fits) << c.text << " " << c.outOfBounds;
        EXPECT_EQ(int(s.GetLineStarts().size()), c.lines) << c.text << " " << c.outOfBounds;
        EXPECT_EQ(s.GetVertexCount(), c.vertices) << c.text << " " << c.outOfBounds;
    }
    // Not even one line fits: Prepare says so.
    Lay("a", Settings(0, 19));
    EXPECT_FALSE(prepared);
}

TEST_F(TextLayout, MaterialsFromMarkup)
{
    TextLayoutSettings settings = Settings();
    settings.richText = true;
    {
        LogCapture log;
        TextGenerationState& s = Lay("<material=9>x</material>", settings);
        EXPECT_EQ(log.CountContaining("Only 8 materials are allowed per TextMesh."), 1u);
        EXPECT_EQ(s.GetMaterialCount(), 1);
        EXPECT_EQ(s.GetIndices(0).size(), 6u);
    }
    TextGenerationState& s = Lay("a<material=3>x</material><material=1>y</material>", settings);
    EXPECT_EQ(s.GetMaterialCount(), 4);
    EXPECT_EQ(s.GetIndices(0).size(), 6u);
    EXPECT_EQ(s.GetIndices(3).size(), 6u);
    EXPECT_EQ(s.GetIndices(1).size(), 6u);
    // Tag characters draw nothing and do not advance.
    EXPECT_EQ(CursorX(13), 10.0f);
    // Colour tags colour their glyphs.
    Lay("<color=red>x</color>y", settings);
    EXPECT_EQ(vertices[4 * 11].color.GetUInt32(), ColorRGBA32(255, 0, 0, 255).GetUInt32());
    EXPECT_EQ(vertices[4 * 20].color.GetUInt32(), ColorRGBA32(255, 255, 255, 255).GetUInt32());
}

TEST_F(TextLayout, PixelCorrectRoundsGlyphsButNotSpaces)
{
    DestroyTestFont(font);
    font = NewBlockTestFont(10.4f, 5.3f);
    font->GetKerningValues()[KerningPair('a', 'b')] = -2.6f;
    TextLayoutSettings settings = Settings();
    settings.pixelCorrect = true;
    TextGenerationState& s = Lay("ab a", settings);
    EXPECT_EQ(s.GetAdvances()[0], 10.0f);
    EXPECT_FLOAT_EQ(s.GetAdvances()[2], 5.3f);
    // The kerning of "ab" is rounded.
    EXPECT_EQ(CursorX(1), 10.0f);
    EXPECT_EQ(QuadX(1), 10 - 3 + 1);
    EXPECT_FLOAT_EQ(CursorX(3), 7 + 10 + 5.3f);
    settings.pixelCorrect = false;
    Lay("ab", settings);
    EXPECT_FLOAT_EQ(QuadX(1), 10.4f - 2.6f + 1);
}

TEST_F(TextLayout, LongTextIsCutForSixteenBitIndices)
{
    const std::string text(20000, 'x');
    TextGenerationState& s = Lay(text.c_str(), Settings());
    EXPECT_TRUE(laidOut);
    EXPECT_EQ(s.GetCharacterCount(), kMaxLayoutCharacters);
    EXPECT_EQ(s.GetVertexCount(), 4 * kMaxLayoutCharacters + 4);
    EXPECT_LT(s.GetVertexCount(), 65536);
}

TEST(TextLayoutDynamic, AWrappedLineSitsOnItsOwnBaseline)
{
    // The first line holds large glyphs, the wrapped word small ones. The
    // first line's descent comes from its own height, so its glyphs stay
    // inside it.
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    DynamicArray<UIVertex> vertices;
    TextLayoutSettings settings;
    settings.richText = true;
    settings.pixelCorrect = true;
    settings.extents = Vector2f(60, FLT_MAX);
    TextGenerationState s(UTF16String("<size=32>AA</size> bbb"), *font, settings, vertices);
    ASSERT_TRUE(s.Prepare());
    ASSERT_TRUE(s.Layout());
    ASSERT_EQ(s.GetLineStarts().size(), 2u);
    const float firstLine = s.GetLineHeights()[0];
    EXPECT_GT(firstLine, font->GetLineSpacing(16) * 1.5f);
    for (int i : {9, 10})
    {
        float top = FLT_MAX, bottom = -FLT_MAX;
        for (int k = 0; k < 4; ++k)
        {
            top = std::min(top, vertices[size_t(4 * i + k)].position.y);
            bottom = std::max(bottom, vertices[size_t(4 * i + k)].position.y);
        }
        EXPECT_GE(top, 0.0f) << i;
        EXPECT_LE(bottom, firstLine) << i;
    }
    // The wrapped word starts the second line.
    EXPECT_EQ(s.GetCursorPositions()[19].x, 0.0f);
    EXPECT_EQ(s.GetCursorPositions()[19].y, firstLine);
    DestroyTestFont(font);
}
