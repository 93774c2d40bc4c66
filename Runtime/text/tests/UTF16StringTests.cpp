/*
 * Checks how UTF16String decodes UTF-8, rejects malformed input and handles its buffer when
 * copied, moved or empty.
 */
#include <gtest/gtest.h>

#include "Runtime/text/UTF16String.h"

TEST(UTF16String, ConvertsUTF8)
{
    struct Case
    {
        const char* utf8;
        int length;
        bool owns;
    };
    // In these cases malformed input gives length 0 but still owns a buffer, while the empty
    // string owns none.
    const Case cases[] = {
        {"", 0, false},
        {"abc", 3, true},
        {"\xC3\xA9", 1, true},         // one two-byte character
        {"\xF0\x9F\x98\x80", 2, true}, // outside the basic plane: a surrogate pair
        {"a\xC3", 0, true},            // cut sequence
        {"\xED\xA0\x80", 0, true},     // an encoded surrogate is illegal
        {"\xC0\xAF", 0, true},         // overlong
    };
    for (const Case& c : cases)
    {
        UTF16String s(c.utf8);
        EXPECT_EQ(s.GetLength(), c.length) << c.utf8;
        EXPECT_EQ(s.OwnsBuffer(), c.owns) << c.utf8;
    }
    UTF16String pair("\xF0\x9F\x98\x80");
    // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);
}

TEST(UTF16String, CopiesOwnBuffersAndMovesThem)
{
    UTF16String a("hello");
    UTF16String b(a);
    EXPECT_TRUE(b == a);
    // Different addresses show that the copy has a buffer of its own.
    EXPECT_NE(b.GetText(), a.GetText());
    UTF16String& same = b;
    b = same; // self-assignment keeps the text
    EXPECT_TRUE(b == a);
    UTF16String c(std::move(b));
    EXPECT_TRUE(c == a);
    // The moved-from string is read on purpose: it must be left empty.
    EXPECT_TRUE(b.IsEmpty());
    c = UTF16String();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_FALSE(c.OwnsBuffer());
    UTF16String empty(nullptr, 0);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.OwnsBuffer());
}
