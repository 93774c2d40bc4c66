/*
 * Runs the text generator on a real font and checks the results it leaves in the caller's data
 * object. The tests cover the search for the best font size, the move from layout space to
 * positions around a pivot with y up, and the reported extents. The last test covers calls that
 * lay nothing out or fail. The fixture makes the font before each test and destroys it afterwards.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
class TextGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override { font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16); }
    void TearDown() override { DestroyTestFont(font); }

    // The height of one line of "Hg" at a size, from an unlimited box.
    float LineHeight(int size)
    {
        TextGeneratorData data;
        TextGeneratorSettings s;
        s.fontSize = size;
        // With overflow both ways and updated bounds, the extents report the text's own size
        // instead of the box, which is what makes the result a line height.
        s.verticalOverflow = s.horizontalOverflow = kTextOverflow;
        s.updateBounds = true;
        // An ASSERT cannot be used here, since it returns without a value and this function
        // returns a float.
        EXPECT_TRUE(PopulateTextGenerator(data, UTF16String("Hg"), font, s));
        return data.extents.y;
    }

    Font* font = nullptr;
};
} // namespace

TEST_F(TextGeneratorTest, BestFitFindsTheLargestSizeThatFits)
{
    const float at25 = LineHeight(25), at26 = LineHeight(26);
    // The first case puts the box halfway between these two heights, which separates 25 from 26
    // only if they differ.
    ASSERT_LT(at25, at26);
    struct Case
    {
        float boxHeight;
        int fontSize;
        int expected;
        const char* what;
    };
    // The range is 10 to 40. When no size fits, the start size is used after clamping: 30 stays
    // 30, and 50 becomes 40.
    const Case cases[] = {
        {(at25 + at26) / 2, 16, 25, "25 fits, 26 does not"},
        {1, 30, 30, "nothing fits: the start size"},
        {1, 50, 40, "nothing fits: the start size clamped into the range"},
        {10000, 16, 40, "everything fits: the maximum"},
    };
    for (const Case& c : cases)
    {
        TextGeneratorData data;
        TextGeneratorSettings s;
        s.fontSize = c.fontSize;
        s.bestFit = true;
        s.bestFitMinSize = 10;
        s.bestFitMaxSize = 40;
        s.horizontalOverflow = kTextOverflow;
        s.extents = Vector2f(100, c.boxHeight);
        ASSERT_TRUE(PopulateTextGenerator(data, UTF16String("Hg"), font, s));
        EXPECT_EQ(data.fontSizeUsed, c.expected) << c.what;
    }
}

TEST_F(TextGeneratorTest, ResultsAreAnchoredAndFlippedToYUp)
{
    TextGeneratorData data;
    TextGeneratorSettings s;
    s.anchor = 4;
    s.pivot = Vector2f(0.5f, 0.5f);
    s.extents = Vector2f(200, 100);
    ASSERT_TRUE(PopulateTextGenerator(data, UTF16String("ab\ncd"), font, s));
    EXPECT_TRUE(data.valid);
    EXPECT_EQ(data.vertexCount, int(data.vertices.size()));
    EXPECT_EQ(data.characters.size(), 6u) << "one more than the text: the end";
    ASSERT_EQ(data.lines.size(), 2u);
    // The line break is character 2 of "ab\ncd" and belongs to the first line, so the second line
    // starts at 3.
    EXPECT_EQ(data.lines[1].startIndex, 3);
    // Middle centre with a centred pivot: the block is centred on the origin.
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
    for (const UICharInfo& c : data.characters)
    {
        minX = std::min(minX, c.cursorPosition.x);
        maxX = std::max(maxX, c.cursorPosition.x);
        minY = std::min(minY, c.cursorPosition.y);
        maxY = std::max(maxY, c.cursorPosition.y);
    }
    // The sum is twice the middle of the cursor positions, so 20 allows the block to be 10 units
    // off centre.
    EXPECT_NEAR(minX + maxX, 0, 20);
    EXPECT_GT(data.characters[0].cursorPosition.y, data.characters[3].cursorPosition.y) << "y up";
    EXPECT_EQ(data.extents, Vector2f(200, 100));

    // Overflowing with update bounds reports the text's own width; without, the box's.
    s.horizontalOverflow = kTextOverflow;
    s.updateBounds = true;
    ASSERT_TRUE(PopulateTextGenerator(data, UTF16String("ab\ncd"), font, s));
    EXPECT_LT(data.extents.x, 50.0f);
    s.updateBounds = false;
    ASSERT_TRUE(PopulateTextGenerator(data, UTF16String("ab\ncd"), font, s));
    EXPECT_EQ(data.extents.x, 200.0f);
}

TEST_F(TextGeneratorTest, ABoxLowerThanALineAndANullFont)
{
    TextGeneratorData data;
    TextGeneratorSettings s;
    s.anchor = 7;
    s.pivot = Vector2f(0, 1);
    s.extents = Vector2f(200, 2);
    ASSERT_TRUE(PopulateTextGenerator(data, UTF16String("abc"), font, s));
    // Nothing was laid out: the character records exist and read as zero.
    ASSERT_EQ(data.characters.size(), 4u);
    for (const UICharInfo& c : data.characters)
    {
        EXPECT_EQ(c.cursorPosition, Vector2f(0, 0));
        EXPECT_EQ(c.width, 0.0f);
    }

    // A null font leaves the old results but marks them not valid.
    EXPECT_FALSE(PopulateTextGenerator(data, UTF16String("abc"), nullptr, s));
    EXPECT_FALSE(data.valid);
    EXPECT_EQ(data.characters.size(), 4u);
}
