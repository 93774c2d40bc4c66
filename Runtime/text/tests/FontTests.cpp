/*
 * Checks the lookup tables, the metrics and the stored form of fonts. Static fonts get hand-made
 * records through SetCharacterRects, and widths are then looked up by character after case
 * conversion and the ASCII offset. Dynamic fonts answer by other rules, since their records appear
 * only once text is cached. The storage tests write a font to a byte array, in one case edit the
 * bytes, and read them into a second font. A test that sets the frame counter puts it back to 0,
 * because the counter outlives the font.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/CopySerialized.h"
#include "Runtime/player/FrameCounters.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
// The width goes into both the record's width and its quad. The quad's height is negative because
// it runs downwards from the top, and the uv box keeps its default.
CharacterInfo Record(int index, float width, int size = 0, int style = 0)
{
    CharacterInfo info;
    info.index = index;
    info.width = width;
    info.size = size;
    info.style = style;
    info.vert = Rectf(0, 0, width, -10);
    return info;
}

class FontTables : public ::testing::Test
{
protected:
    void SetUp() override { font = NewStaticTestFont(); }
    void TearDown() override { DestroyTestFont(font); }
    Font* font = nullptr;
};
} // namespace

TEST_F(FontTables, DuplicatesAndEmptyIndices)
{
    // ASCII slots: the last record wins; extra table: the first one stays;
    // an index of -1 becomes the record's position.
    DynamicArray<CharacterInfo> rects;
    rects.push_back(Record(-1, 1));
    rects.push_back(Record('A', 2));
    rects.push_back(Record('A', 3));
    rects.push_back(Record(300, 4));
    rects.push_back(Record(300, 5));
    rects.push_back(Record(-1, 6)); // position 5
    // Handing over the records builds the tables, so the duplicate rules apply here. 'A' occurs
    // with widths 2 and 3 and gives 3, while 300 occurs with 4 and 5 and gives 4.
    font->SetCharacterRects(rects);

    struct Case
    {
        int character;
        float width;
    };
    const Case cases[] = {{0, 1}, {'A', 3}, {300, 4}, {5, 6}, {'B', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(font->GetCharacterWidth(c.character), c.width) << c.character;
    // The position is written into the record itself, not just used for the lookup.
    EXPECT_EQ(font->GetCharacterRects()[0].index, 0);
    EXPECT_TRUE(font->HasCharacterInTexture(300, 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('B', 0, 0));
}

TEST_F(FontTables, ConvertCaseAndOffset)
{
    DynamicArray<CharacterInfo> rects;
    rects.push_back(Record('A' - 32, 7)); // offset 32: 'A' lives at 33
    rects.push_back(Record('b' - 32, 8));
    font->SetCharacterRects(rects);
    font->SetAsciiStartOffset(32);
    struct Case
    {
        int convertCase;
        int character;
        float width;
    };
    // The case is converted first, then the offset is taken off. 'a' (97) in upper case is 65,
    // less 32 is 33, width 7. 'B' (66) in lower case is 98, less 32 is 66, width 8. Without
    // conversion 'B' goes to 34, which is empty; had the offset been ignored, it would have hit
    // the record at 66.
    const Case cases[] = {
        {Font::kConvertCaseUpper, 'a', 7}, {Font::kConvertCaseUpper, 'A', 7}, {Font::kConvertCaseNone, 'a', 0},
        {Font::kConvertCaseLower, 'B', 8}, {Font::kConvertCaseNone, 'B', 0},
    };
    for (const Case& c : cases)
    {
        font->SetConvertCase(c.convertCase);
        EXPECT_EQ(font->GetCharacterWidth(c.character), c.width) << c.convertCase << " " << char(c.character);
    }
}

TEST_F(FontTables, LookupsOfAStaticFont)
{
    DynamicArray<CharacterInfo> rects;
    rects.push_back(Record('A', 10));
    font->SetCharacterRects(rects);
    font->SetKerningFactor(1.5f);
    font->SetFontSize(16);
    font->SetLineSpacing(20);

    // The kerning factor scales the width: 10 * 1.5 = 15.
    EXPECT_EQ(font->GetCharacterWidth('A'), 15.0f);
    {
        LogCapture log;
        // An override on a static font is reported and ignored.
        EXPECT_EQ(font->GetCharacterWidth('A', 20, 1), 15.0f);
        EXPECT_TRUE(log.Contains("Font size and style overrides are only supported for dynamic fonts."));
        log.Clear();
        // The font's own size is no override.
        EXPECT_EQ(font->GetCharacterWidth('A', 16, 0), 15.0f);
        EXPECT_EQ(log.Count(), 0u);
    }
    // The outputs start with values other than the defaults, so the checks prove that a character
    // without a record clears them.
    Rectf vert(1, 1, 1, 1), uv(1, 1, 1, 1);
    bool flipped = true;
    font->GetCharacterRenderInfo('Z', 0, 0, vert, uv, flipped);
    EXPECT_EQ(vert, Rectf());
    EXPECT_EQ(uv, Rectf());
    EXPECT_FALSE(flipped);

    EXPECT_EQ(font->GetLineSpacing(), 20.0f);
    // Line spacing scales with the size: 20 * 32 / 16 = 40. The next call is the inverse: 40 * 16
    // / 20 = 32.
    EXPECT_EQ(font->GetLineSpacing(32), 40.0f);
    EXPECT_EQ(font->GetFontSizeForLineHeight(40), 32.0f);

    // Any value other than 0 will do, since a stamped record would then differ from an untouched
    // one.
    SetDynamicFontFrameCounter(41);
    ASSERT_TRUE(font->HasCharacter('A'));
    EXPECT_FALSE(font->HasCharacter('Q'));
    EXPECT_EQ(font->GetCharacterRects()[0].lastUsedInFrame, 0) << "the table copy is not stamped";
    SetDynamicFontFrameCounter(0);

    LogCapture log;
    DynamicArray<EngineString> names;
    names.push_back(EngineString("Other"));
    font->SetFontNames(names);
    EXPECT_TRUE(log.Contains("Font.names can only be set for dynamic fonts."));
    EXPECT_TRUE(font->GetFontNames().empty());
}

TEST(Font, DynamicFontAnswersEveryPrintableCharacter)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    // The answer depends on the code alone, and 32, the space, is the first one accepted. Whether
    // a glyph is in the texture is a separate question, and nothing has been cached yet.
    EXPECT_FALSE(font->HasCharacter(31));
    EXPECT_TRUE(font->HasCharacter(32));
    EXPECT_TRUE(font->HasCharacter(0xE000, 40, 3)) << "a private-use character no face has";
    EXPECT_FALSE(font->HasCharacterInTexture('A', 0, 0));
    DestroyTestFont(font);
}

TEST(Font, SerializedTablesAreUntrusted)
{
    Font* source = NewStaticTestFont();
    DynamicArray<CharacterInfo> rects;
    // An index of -1 cannot be set up front, because SetCharacterRects would replace it with the
    // position. A number that is easy to find in the bytes is written instead and patched later.
    const SInt32 marker = 77777; // becomes -1 in the file
    rects.push_back(Record(marker, 3));
    rects.push_back(Record('A', 4));
    source->SetCharacterRects(rects);
    source->GetKerningValues()[KerningPair(1000, 1001)] = 2.5f;
    source->GetKerningValues()[KerningPair(2000, 2001)] = -1.5f;

    DynamicArray<UInt8> bytes;
    ASSERT_TRUE(WriteObjectToArray(*source, bytes, 0));
    // Swap the two kerning entries (8 bytes each) so the file lists them out
    // of order, and give the second one the first one's key.
    const UInt16 firstKey[2] = {1000, 1001};
    UInt8* at = nullptr;
    // An entry is two 16-bit codes and a float, 8 bytes in all. The bound of 16 leaves room for
    // the entry found and the one after it, which are swapped below.
    for (size_t i = 0; i + 16 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, firstKey, 4) == 0)
        {
            at = bytes.data() + i;
            break;
        }
    ASSERT_NE(at, nullptr);
    UInt8 entry[8];
    std::memcpy(entry, at, 8);
    std::memcpy(at, at + 8, 8);
    std::memcpy(at + 8, entry, 8);
    UInt8* firstRecord = nullptr;
    // The search starts at 4 because the record count sits in the four bytes before the first
    // record, and it is overwritten further down.
    for (size_t i = 4; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &marker, 4) == 0)
        {
            firstRecord = bytes.data() + i;
            break;
        }
    ASSERT_NE(firstRecord, nullptr);
    const SInt32 empty = -1;
    std::memcpy(firstRecord, &empty, 4);

    Font* read = NewStaticTestFont();
    ASSERT_TRUE(ReadObjectFromArray(*read, bytes, 0));
    read->FinishLoad(kFinishLoadFromFile);
    float amount = 0;
    EXPECT_TRUE(read->GetKerning(1000, 1001, amount));
    EXPECT_EQ(amount, 2.5f);
    EXPECT_TRUE(read->GetKerning(2000, 2001, amount));
    EXPECT_EQ(read->GetKerningValues().begin()->first, KerningPair(1000, 1001)) << "sorted on read";
    EXPECT_EQ(read->GetCharacterWidth(0), 3.0f) << "index -1 took its position";
    EXPECT_EQ(read->GetCharacterWidth('A'), 4.0f);

    // Duplicate pairs: the first one read stays.
    std::memcpy(at + 8, at, 4);
    // Only the four bytes of the key were copied, so the data now lists (2000, 2001) with -1.5 and
    // then again with 2.5. The first one stays. The pair (1000, 1001) from the earlier read is
    // gone too, so reading replaces the table and does not add to it.
    ASSERT_TRUE(ReadObjectFromArray(*read, bytes, 0));
    ASSERT_EQ(read->GetKerningValues().size(), 1u);
    EXPECT_EQ(read->GetKerningValues().begin()->second, -1.5f);

    // A count far beyond the data is refused, not allocated.
    const SInt32 huge = 0x7FFFFFF0;
    std::memcpy(firstRecord - 4, &huge, 4);
    {
        LogCapture quiet;
        // The result is not checked, as it does not matter here whether the read fails. What
        // counts is that the table does not grow beyond the two records.
        ReadObjectFromArray(*read, bytes, 0);
        read->FinishLoad(kFinishLoadFromFile);
    }
    EXPECT_LE(read->GetCharacterRects().size(), 2u);
    DestroyTestFont(read);
    DestroyTestFont(source);
}

TEST(Font, DynamicFontsStoreNoGlyphTable)
{
    Font* font = NewDynamicTestFont("LiberationSans-Regular.ttf", 16);
    const UInt16 text[] = {'H', 'i'};
    ASSERT_TRUE(font->CacheFontForText(text, 2, 0, 0));
    ASSERT_EQ(font->GetCharacterRects().size(), 2u);
    DynamicArray<UInt8> bytes;
    ASSERT_TRUE(WriteObjectToArray(*font, bytes, 0));

    // The target starts out as a static font, so the checks show that the stored data turns it
    // into a dynamic one.
    Font* read = NewStaticTestFont();
    ASSERT_TRUE(ReadObjectFromArray(*read, bytes, 0));
    EXPECT_TRUE(read->IsDynamic());
    EXPECT_TRUE(read->GetCharacterRects().empty());
    EXPECT_EQ(read->GetFontData().size(), font->GetFontData().size());
    EXPECT_EQ(read->GetFontSize(), 16);
    DestroyTestFont(read);
    DestroyTestFont(font);
}

TEST(Font, StoredFontSizeIsTruncatedSafely)
{
    struct Case
    {
        float stored;
        int size;
    };
    // Truncation goes towards zero, so 16.9 gives 16 and -3.5 gives -3. Converting a NaN or a
    // float outside the range of int is undefined in C++, so such values must be caught before the
    // cast, and they give 0.
    const Case cases[] = {{16.9f, 16}, {-3.5f, -3}, {1e20f, 0}, {-1e20f, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TruncateStoredFontSize(c.stored), c.size) << c.stored;
}
