/*
 * Pins the results of the text helpers: the engine's string type, formatting, comparison, number,
 * hex and version parsing, splitting and UTF-8 validation. Most tests walk a table of inputs and
 * expected results and print the input on failure, so a new case is usually one more row. Two
 * tests touch process-wide state: the string test compares allocation counts before and after its
 * scope, and the copy buffer test leaves the buffer empty.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unordered_set>

#include "Runtime/foundation/StringUtils.h"

TEST(EngineString, CountsUnderStringLabelAndMixesWithStdString)
{
    MemoryManager& mm = MemoryManager::Instance();
    // Counts are compared with this baseline because other strings may already be alive under the
    // same label.
    const size_t before = mm.GetAllocationCount(kMemString);
    {
        // The text must outgrow the small-string buffer; a short one would stay inside the object
        // and leave the count unchanged.
        EngineString s("a text long enough to leave the small-string buffer");
        EXPECT_EQ(mm.GetAllocationCount(kMemString), before + 1);

        std::string plain = s; // implicit both ways
        EngineString back = plain;
        EXPECT_TRUE(back == plain);
        EXPECT_TRUE(plain == back);
        EXPECT_TRUE(back == s);
        EXPECT_TRUE(s == "a text long enough to leave the small-string buffer");
        EXPECT_FALSE(s != back);
        EngineString joined = s + "!";
        EXPECT_EQ(joined.size(), s.size() + 1);
        // Equal text in separate buffers must hash and compare alike, so the set keeps one of the
        // two.
        std::unordered_set<EngineString> set{s, back};
        EXPECT_EQ(set.size(), 1u);
        EXPECT_TRUE(EngineString("a") < EngineString("b"));
    }
    // The inner scope has destroyed each EngineString by now, so a higher count would mean that a
    // block wasn't returned.
    EXPECT_EQ(mm.GetAllocationCount(kMemString), before);
}

TEST(FormatString, PrintfConversions)
{
    EXPECT_EQ(FormatString("%s=%d", "count", -3), "count=-3");
    EXPECT_EQ(FormatString("%08x|%u|%i", 0xBEEFu, 7u, 42), "0000beef|7|42");
    // 99.25 is exact in binary, so this is a true tie, and rounding half to even gives 99.2 rather
    // than 99.3.
    EXPECT_EQ(FormatString("%.1f%%", 99.25), "99.2%");
    // 2000 characters plus two brackets must come back whole, not cut at a fixed buffer size.
    const std::string longText(2000, 'z');
    EXPECT_EQ(FormatString("[%s]", longText.c_str()).size(), 2002u);
    EXPECT_EQ(FormatString(nullptr), "");
}

TEST(CompareIgnoreCase, SignedDifferenceOfFirstFoldedMismatch)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Hello", "hELLO", 0}, {"abc", "abd", -1}, {"abd", "ABC", 1}, {"", "", 0}, {"abc", "ab", 1},
        {"ab", "abc", -1},     {"[", "a", -1},     {"Z", "[", 1}, // folded to 'z' (122) before comparing with '[' (91)
    };
    // The row "[" against "a" fixes the folding direction: in lower case 91 is below 97, whereas
    // folding to upper case would compare 91 with 65 and turn the sign round. A text that ends
    // first counts as smaller.
    for (const Case& c : cases)
    {
        const int r = CompareIgnoreCase(c.a, c.b);
        // Reduces the difference to -1, 0 or 1, so the table needs no magnitudes; the check after
        // the loop pins one exact difference.
        const int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(CompareIgnoreCase("abc", "abd"), 'c' - 'd');
}

TEST(StringToInt, AtolRulesClampedToInt32)
{
    // Leading blanks and one sign are accepted, and parsing stops at the first other character, so
    // "12.9" gives 12 and text without digits gives 0. The runs of nines overflow 64 bits too, so
    // a wider accumulator alone would not be enough to clamp them.
    struct Case
    {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -17xyz", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"12.9", 12},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToInt(c.text), c.value) << "'" << c.text << "'";
    // Stops at the end of a view that is not terminated.
    const char digits[] = "123456";
    EXPECT_EQ(StringToInt(std::string_view(digits, 3)), 123);
}

TEST(StringHelpers, IntToStringStartsWithToLower)
{
    // This value doesn't fit in 32 bits, so it checks that the full 64-bit range is printed.
    EXPECT_EQ(IntToString(-9876543210LL), "-9876543210");
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_TRUE(StartsWith("mainData", "main"));
    EXPECT_FALSE(StartsWith("ma", "main"));
    EXPECT_TRUE(StartsWith("x", ""));
    EXPECT_TRUE(EndsWith("level1.assets", ".assets"));
    EXPECT_EQ(ToLower("MiXeD 123 \xC4"), "mixed 123 \xC4"); // non-ASCII bytes untouched
    EXPECT_EQ(TrimWhitespace("  a b \n"), "a b");
}

TEST(SimpleStringToFloat, DecimalWithoutExponent)
{
    // The count is the number of characters consumed, including sign and point: "+2.5x" uses 4 and
    // leaves the x. An exponent isn't read, so "1e5" stops after the 1 and yields 1.0.
    struct Case
    {
        const char* text;
        float value;
        int count;
    } cases[] = {
        {"5", 5.0f, 1},    {"-5", -5.0f, 2},   {"5.", 5.0f, 2},  {"5.25", 5.25f, 4}, {".5", 0.5f, 2},
        {"-.5", -0.5f, 3}, {"+2.5x", 2.5f, 4}, {"1e5", 1.0f, 1}, {"", 0.0f, 0},      {"0.1", 0.1f, 3},
    };
    for (const Case& c : cases)
    {
        // Starting at -1 exposes a count that was never written, even for the empty text, where 0
        // is expected.
        int count = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &count), c.value) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("3.75"), 3.75f);
}

TEST(HexStringToBytes, TwoDigitsPerByteStoppingAtTheEnd)
{
    unsigned char out[6];
    // The 0xEE fill marks untouched bytes, so a write past the reported count shows up in the
    // checks.
    memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(HexStringToBytes("00ff7Fa0", 4, out), 4u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x7F);
    EXPECT_EQ(out[3], 0xA0);
    EXPECT_EQ(out[4], 0xEE);

    // Asked for more bytes than the text holds: stops at the terminator.
    memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(HexStringToBytes("1234", 6, out), 2u);
    EXPECT_EQ(out[1], 0x34);
    EXPECT_EQ(out[2], 0xEE);

    // An odd digit count keeps the last high nibble; bad digits read as 0.
    memset(out, 0xEE, sizeof(out));
    // "abc" becomes 0xAB and then 0xC0: the lone c fills the high nibble and the low one stays 0.
    EXPECT_EQ(HexStringToBytes("abc", 6, out), 2u);
    EXPECT_EQ(out[1], 0xC0);
    // "zz" reads as 0x00, and "1g" as 0x10 because only the g counts as 0.
    EXPECT_EQ(HexStringToBytes("zz1g", 2, out), 2u);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0x10);

    // Uses the two bytes that the previous conversion left in the buffer.
    EXPECT_EQ(BytesToHexString(out, 2), "0010");
}

TEST(VersionStringToNumber, LaterVersionsCompareGreater)
{
    // Each entry is compared with its neighbour, which orders the whole list. For equal numbers a
    // and b come before the plain version, and p after it. "10.0.0" last shows that parts compare
    // as numbers; as text it would sort before "9.1.7q4".
    const char* ordered[] = {"1.6.0",   "1.6.1",   "1.7.0a1", "1.7.0b3", "1.7.0",
                             "1.7.0p2", "7.3.0q2", "7.3.1",   "9.1.7q4", "10.0.0"};
    for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i)
        EXPECT_LT(VersionStringToNumber(ordered[i - 1]), VersionStringToNumber(ordered[i]))
            << ordered[i - 1] << " < " << ordered[i];
    EXPECT_EQ(VersionStringToNumber("1.7.0"), VersionStringToNumber("1.7.0f0"));
    EXPECT_EQ(VersionStringToNumber("3"), VersionStringToNumber("3.0.0"));
    // A high version must not spill into the sign bit, or it would compare below older ones.
    EXPECT_GT(VersionStringToNumber("9.1.7q4"), 0);
    EXPECT_EQ(VersionStringToNumber(""), VersionStringToNumber("0.0.0"));
}

TEST(CopyBuffer, OneProcessWideText)
{
    SetCopyBuffer("copied");
    EXPECT_EQ(GetCopyBuffer(), "copied");
    SetCopyBuffer("");
    EXPECT_TRUE(GetCopyBuffer().empty());
}

TEST(SplitString, KeepsEmptyPieces)
{
    std::string joined;
    // Three separators give four pieces, including the empty one after the last comma.
    SplitString("a,,b,", ',', [&](std::string_view piece) {
        joined += "[";
        joined += piece;
        joined += "]";
    });
    EXPECT_EQ(joined, "[a][][b][]");
}

TEST(IsValidUtf8Text, StrictDecoding)
{
    // Some invalid rows have well-formed lead and continuation bits but a forbidden value. C0 AF
    // decodes to 0x2F, which fits in one byte, and F4 90 80 80 decodes to 0x110000, one past the
    // last code point.
    struct Case
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xc3\xa9", true},
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
        {"\xc3", false},                 // truncated at the end
        {"\xe2\x82", false},             // truncated three-byte form
        {"\xc0\xaf", false},             // overlong '/'
        {"\xe0\x80\xaf", false},         // overlong three-byte form
        {"\xed\xa0\x80", false},         // surrogate U+D800
        {"\xf4\x90\x80\x80", false},     // above U+10FFFF
        {"\x80", false},                 // stray continuation byte
        {"\xc3\x28", false},             // lead byte without continuation
        {"\xf8\x88\x80\x80\x80", false}, // five-byte form
    };
    // PrintToString escapes the raw bytes, which keeps the failure message readable for invalid
    // input.
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8Text(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_TRUE(IsValidUtf8Text({}));
}
