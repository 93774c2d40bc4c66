/*
 * Checks the list of format changes that the rich text parser makes from markup. Text is widened
 * to 16-bit units, parsed, and compared change by change with tables of expected values. An
 * opening tag and its closing tag each give one change, and a change tells where the tag starts in
 * the raw text and how many characters to skip. Further tests cover the limits on sizes and input
 * that is cut short or malformed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/text/RichText.h"

namespace
{
// The defaults are what a change reads as when its tag sets nothing: white, size 0, material 0 and
// the unit rectangle. A table row therefore names fields only as far as its tag changes them.
struct Expected
{
    int flags, start, count;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;
    int material = 0;
    Rectf rect = Rectf(0, 0, 1, 1);
};

std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out.push_back(char16_t(UInt8(*c)));
    return out;
}

TextFormatChanges Parse(const std::u16string& text, float scale = 1)
{
    TextFormatChanges changes;
    ParseRichText(reinterpret_cast<const UInt16*>(text.data()), int(text.size()), changes, scale);
    return changes;
}

void ExpectChanges(const char* text, float scale, const std::vector<Expected>& expected)
{
    const TextFormatChanges changes = Parse(U(text), scale);
    // This has to stop the function on a mismatch, because the loop indexes the changes by the
    // expected count.
    ASSERT_EQ(changes.size(), expected.size()) << text;
    for (size_t k = 0; k < expected.size(); ++k)
    {
        const TextFormatChange& c = changes[k];
        const Expected& e = expected[k];
        EXPECT_EQ(c.flags, e.flags) << text << " #" << k;
        EXPECT_EQ(c.startPosition, e.start) << text << " #" << k;
        EXPECT_EQ(c.skipCharacters, e.count) << text << " #" << k;
        EXPECT_EQ(c.color.GetUInt32(), e.color.GetUInt32()) << text << " #" << k;
        EXPECT_EQ(c.size, e.size) << text << " #" << k;
        EXPECT_EQ(c.material, e.material) << text << " #" << k;
        EXPECT_EQ(c.imageRect, e.rect) << text << " #" << k;
    }
}

const ColorRGBA32 kRed(255, 0, 0, 255);
} // namespace

TEST(RichText, Markup)
{
    struct Case
    {
        const char* text;
        float scale;
        std::vector<Expected> changes;
    };
    const Rectf quad(0.5f, 0, 0.5f, 0.5f);
    // Flags read from the rows: 1 for b, 4 for color, 8 for size, 16 for material, 32 for quad,
    // plus 32768 on the closing change. Positions count tag characters, so in "<b>bold</b>" the
    // closing tag is at 3 + 4 = 7. A short colour doubles each digit: #abc is AA BB CC, or 170,
    // 187, 204. A quad has no closing tag and yields its closing change at once, with the same
    // values and nothing to skip.
    const Case cases[] = {
        {"<b>bold</b>", 1, {{1, 0, 3}, {32769, 7, 4}}},
        // Names and colour names ignore case.
        {"<COLOR=ReD>x</color>", 1, {{4, 0, 11, kRed}, {4 + 32768, 12, 8}}},
        {"<color='#FF000080'>x</color>", 1, {{4, 0, 19, ColorRGBA32(255, 0, 0, 128)}, {32772, 20, 8}}},
        {"<color=#abc>x</color>", 1, {{4, 0, 12, ColorRGBA32(170, 187, 204, 255)}, {32772, 13, 8}}},
        {"<color=#f80>x</color>", 1, {{4, 0, 12, ColorRGBA32(255, 136, 0, 255)}, {32772, 13, 8}}},
        // Mismatched tags: the text is laid out plain.
        {"<b><i>x</b></i>", 1, {}},
        {"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>",
         1,
         {{32 + 8 + 16, 0, 56, ColorRGBA32(255, 255, 255, 255), 20, 1, quad},
          {32 + 8 + 16 + 32768, 0, 0, ColorRGBA32(255, 255, 255, 255), 20, 1, quad}}},
        {"</quad>", 1, {}},
        {"<size=20>x</size>", 1.5f, {{8, 0, 9, ColorRGBA32(255, 255, 255, 255), 30}, {32776, 10, 7}}},
        {"abc<", 1, {}},
        // Unknown tags and names that only start like a tag are text.
        {"<bold>x<u>y</u>", 1, {}},
        // A "b" written with "=" ends at the "=".
        {"<b=1>x</b>", 1, {{1, 0, 3}, {32769, 6, 4}}},
        {"<x>y</x>", 1, {}},
        {"<color=nonsense>x</color>", 1, {{4, 0, 16}, {32772, 17, 8}}},
        {"<color=#12345>x</color>", 1, {{4, 0, 14}, {32772, 15, 8}}},
        {"<material=3>x</material>", 1, {{16, 0, 12, ColorRGBA32(255, 255, 255, 255), 0, 3}, {32784, 13, 11}}},
        {"<quad>", 1, {{32, 0, 6}, {32 + 32768, 0, 0}}},
    };
    for (const Case& c : cases)
        ExpectChanges(c.text, c.scale, c.changes);
}

TEST(RichText, SizesAndNumbersAreBounded)
{
    struct Case
    {
        std::string value;
        float scale;
        int size;
    };
    // The size is value times scale, held between the two limits: 12 at scale 2 gives 24, and 1 at
    // 0.1 rises to the minimum. A value of 0 or one that is no number stays 0 and is not raised,
    // while -5 is.
    const Case cases[] = {
        {"99999", 1, kMaxRichTextSize},
        {"2147483647", 1e9f, kMaxRichTextSize},
        {"-5", 1, kMinRichTextSize},
        {"1", 0.1f, kMinRichTextSize},
        {"abc", 1, 0},
        {"0", 3, 0},
        {"12", 2, 24},
        {std::string(10000, '9'), 1, kMaxRichTextSize},
        {"\"40\"", 1, 40},
    };
    for (const Case& c : cases)
    {
        const std::string text = "<size=" + c.value + ">x</size>";
        const TextFormatChanges changes = Parse(U(text.c_str()), c.scale);
        ASSERT_EQ(changes.size(), 2u) << c.value.substr(0, 20);
        EXPECT_EQ(changes[0].size, c.size) << c.value.substr(0, 20);
        // The opening tag is the whole text less "x</size>", which has 8 characters.
        EXPECT_EQ(changes[0].skipCharacters, int(text.size()) - 8);
    }
    // A quad's size is not scaled, and bounded too.
    const TextFormatChanges quad = Parse(U("<quad size=900000000000 width=1e39 height=nan>"), 2);
    ASSERT_EQ(quad.size(), 2u);
    EXPECT_EQ(quad[0].size, kMaxRichTextSize);
}

TEST(RichText, HostileTextNeverReadsPastItsEnd)
{
    // Cut anywhere, unterminated, lone surrogates, high units whose low byte
    // spells a tag, and deep nesting.
    std::u16string deep;
    for (int k = 0; k < 5000; ++k)
        deep += U("<b>");
    for (int k = 0; k < 5000; ++k)
        deep += U("</b>");
    // Every one of the 5000 opening and 5000 closing tags gives a change, so nesting depth has no
    // limit within this range.
    EXPECT_EQ(Parse(deep).size(), 10000u);
    // The literal with 0xD800 is split in two because a hex escape takes in every hex digit after
    // it, and the "b" of the tag is one. The other escapes are followed by ">" or "<", which end
    // them.
    const std::u16string texts[] = {
        U("<color="),
        U("<size=12"),
        U("<quad x=1 y"),
        U("</"),
        U("<"),
        U("<color=#"),
        std::u16string(u"<\xD800"
                       u"b>x</b>"),
        std::u16string(u"<\x0162>x</b>"), // 0x162: low byte 'b'
        std::u16string(u"\xDFFF<i>\xD800</i>"),
    };
    for (const std::u16string& text : texts)
        for (size_t cut = 0; cut <= text.size(); ++cut)
        {
            // The copy ends at the cut, so a tag completed only by later characters cannot be
            // seen. Cut 0 covers the empty text.
            TextFormatChanges changes = Parse(text.substr(0, cut));
            for (const TextFormatChange& c : changes)
                EXPECT_LE(c.startPosition, int(cut));
        }
    // A high unit whose low byte is 'b' reads as "b", as the low 8 bits rule says.
    EXPECT_EQ(Parse(std::u16string(u"<\x0162>x</b>")).size(), 2u);
}
