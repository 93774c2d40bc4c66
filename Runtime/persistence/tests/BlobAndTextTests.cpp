/*
 * Checks the exact bytes BlobWriter lays out, the UTF-8 to UTF-16 conversion and the fixed
 * platform answers. The blob tests drive the writer by hand with Push, Transfer and Pop calls,
 * then compare the output's size and pointer slots with values worked out from the layout. The
 * conversion tests cover malformed, truncated and oversized input.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/persistence/BlobWriter.h"
#include "Runtime/persistence/PlatformInfo.h"
#include "Runtime/persistence/UTF8.h"

TEST(BlobWriter, NullPointerPushesNothing)
{
    DynamicArray<UInt8> out;
    BlobWriter writer(out, 0, -2);
    EXPECT_TRUE(writer.ShouldPush());
    writer.Push(12, nullptr, 16);
    writer.TransferBasicData(UInt32(5));
    writer.TransferOffsetPointer(false, nullptr, 4);
    // A null pointer must tell the caller to skip the child, so no child block is pushed.
    EXPECT_FALSE(writer.ShouldPush());
    writer.Pop();
    // Four bytes of value and an 8-byte pointer slot, which stays zero for null.
    ASSERT_EQ(out.size(), 12u);
    UInt32 slot[2];
    std::memcpy(slot, out.data() + 4, 8);
    EXPECT_EQ(slot[0], 0u);
    EXPECT_EQ(slot[1], 0u);
}

TEST(BlobWriter, ChildBlockStartsAlignedAfterZeroPadding)
{
    DynamicArray<UInt8> out;
    BlobWriter writer(out, 0, 9); // 4-byte pointers
    writer.Push(22, nullptr, 4);
    writer.AlignCursor(4);
    for (int i = 0; i < 4; ++i)
        writer.TransferBasicData(UInt32(0xFFFFFFFF));
    BlobReduceCopyData reduce;
    writer.TransferOffsetPointer(true, &reduce, 4); // slot 16
    ASSERT_TRUE(writer.ShouldPush());
    writer.Push(6, nullptr, 4);
    writer.Pop();
    writer.Pop();
    // The root takes 22 bytes, the child's 4-byte alignment moves its start to 24, and its 6 bytes
    // end at 30.
    ASSERT_EQ(out.size(), 30u);
    UInt32 distance;
    std::memcpy(&distance, out.data() + 16, 4);
    // A stored pointer is the distance from its own slot to the target, here 8, and not an offset
    // from the blob's start.
    EXPECT_EQ(distance, 24u - 16u);
    EXPECT_EQ(out[22], 0);
    EXPECT_EQ(out[23], 0);
    EXPECT_EQ(reduce.slot, 16u);
    EXPECT_EQ(reduce.target, 24u);
    // The blob's length before the child and its padding were added.
    EXPECT_EQ(reduce.arraySize, 22u);
}

TEST(BlobWriter, WideSwappedPointerIsHighWordFirstBigEndian)
{
    DynamicArray<UInt8> out;
    BlobWriter writer(out, 0x200, 19);
    writer.Push(16, nullptr, 16);
    writer.WritePointerValue(0, 0x10, 0);
    // The low word 0x10 comes last: both the word order and the bytes inside each word are
    // swapped.
    const UInt8 expected[8] = {0, 0, 0, 0, 0, 0, 0, 0x10};
    EXPECT_EQ(std::memcmp(out.data(), expected, 8), 0);
}

TEST(BlobWriter, DeduplicationPointsBothAtTheFirstCopy)
{
    DynamicArray<UInt8> out;
    BlobWriter writer(out, 0, -2);
    writer.SetDeduplication(true);
    writer.Push(16, nullptr, 16);
    BlobReduceCopyData first, second;
    writer.TransferOffsetPointer(true, &first, 4); // slot 0
    writer.Push(4, nullptr, 4);
    writer.TransferBasicData(UInt32(0xABCD));
    // Called after the child's content is written and before its Pop, when the bytes can be
    // compared with earlier blocks.
    writer.ReduceCopy(first, 4);
    writer.Pop();
    writer.TransferOffsetPointer(true, &second, 4); // slot 8
    writer.Push(4, nullptr, 4);
    writer.TransferBasicData(UInt32(0xABCD));
    writer.ReduceCopy(second, 4);
    writer.Pop();
    writer.Pop();
    // Root 16 plus one child of 4; the second, equal child has been taken out again.
    EXPECT_EQ(out.size(), 20u);
    UInt32 d0, d1;
    std::memcpy(&d0, out.data() + 0, 4);
    std::memcpy(&d1, out.data() + 8, 4);
    // The distances differ, 16 and 8, because each counts from its own slot; both lead to offset
    // 16.
    EXPECT_EQ(0 + d0, 16u);
    EXPECT_EQ(8 + d1, 16u);
}

TEST(BlobWriter, WritesPastTheBlockAreRefused)
{
    DynamicArray<UInt8> out;
    BlobWriter writer(out, 0, -2);
    writer.Push(4, nullptr, 4);
    writer.Push(4, nullptr, 4);
    writer.TransferBasicData(UInt32(1));
    writer.TransferBasicData(UInt32(2)); // does not fit: the next bytes stay untouched
    writer.Pop();
    writer.Pop();
    // The root's 4 bytes and the child's 4. The second value would have started at the child's
    // end.
    EXPECT_EQ(out.size(), 8u);
}

TEST(UTF8, ConversionCases)
{
    struct Case
    {
        DynamicArray<UInt8> in;
        bool ok;
        DynamicArray<UInt16> out;
    };
    const Case cases[] = {
        {{'a', 'b'}, true, {'a', 'b'}},
        {{0xF0, 0x9F, 0x98, 0x80}, true, {0xD83D, 0xDE00}},
        {{0xED, 0xA0, 0x80}, false, {}},  // encoded surrogate
        {{0xC0, 0x80}, false, {}},        // overlong NUL
        {{'x', 0xE2, 0x82}, true, {'x'}}, // ends inside a sequence
        {{0xC3, 0xA9}, true, {0xE9}},
        {{0xF4, 0x90, 0x80, 0x80}, false, {}}, // above U+10FFFF
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false, {}},
    };
    for (const Case& c : cases)
    {
        DynamicArray<UInt16> target(c.in.size() + 1);
        // Starts at a value no case expects, so the size check below also proves that a failed
        // conversion sets the count to 0.
        size_t units = 99;
        const bool ok = UTF8ToUTF16(reinterpret_cast<const char*>(c.in.data()), c.in.size(), target.data(), &units);
        EXPECT_EQ(ok, c.ok);
        ASSERT_EQ(units, c.out.size());
        for (size_t i = 0; i < units; ++i)
            EXPECT_EQ(target[i], c.out[i]);
    }
}

TEST(UTF8, TargetExhaustedStopsAtTheLeadByte)
{
    const UInt8 in[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
    // Room for two units: 'a' takes one and the 4-byte character needs a surrogate pair, so it
    // doesn't fit. Both pointers must stop in front of it, with no half pair written.
    UInt16 out[2];
    const UInt8* s = in;
    UInt16* t = out;
    EXPECT_EQ(ConvertUTF8ToUTF16(&s, in + sizeof(in), &t, out + 2, false), kTargetExhausted);
    EXPECT_EQ(s, in + 1);
    EXPECT_EQ(t, out + 1);

    DynamicArray<UInt16> array;
    EXPECT_TRUE(UTF8ToUTF16Array("h\xC3\xA9", array));
    EXPECT_EQ(array.size(), 2u);
}

TEST(PlatformInfo, FixedAnswers)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_FALSE(IsWebPlayerPlatform(GetRuntimePlatform()));
    EXPECT_TRUE(IsWebPlayerPlatform(3));
    EXPECT_TRUE(SystemInfo::SupportsAccelerometer());
    EXPECT_TRUE(SystemInfo::SupportsLocationService());
    EXPECT_EQ(SystemInfo::GetDeviceType(), 1);
}
