/*
 * Tests the block-wise readers and writers against memory and temporary files. Most reader tests
 * run over CountingCacher, whose known bytes and call counter show which data came back and by
 * which route. Writer tests go through a memory cacher and check size, padding and content. The
 * file tests cover eviction, short files and missing files, and the rest covers resource images
 * and the clock. LogCapture collects the error messages so that tests can count and match them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <numeric>
#include <string>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/BlockCachedReader.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/tests/TestFiles.h"

namespace
{

// Bytes 0..n-1 in memory blocks, counting direct reads and locks.
class CountingCacher : public CacheReaderBase
{
public:
    CountingCacher(size_t length, UInt32 blockSize) : m_Data(length), m_BlockSize(blockSize)
    {
        // The bytes follow i * 7 + 3 modulo 256. As 7 is odd, no value repeats within 256
        // neighbouring bytes, so a read from a slightly wrong offset shows.
        for (size_t i = 0; i < length; ++i)
            m_Data[i] = static_cast<UInt8>(i * 7 + 3);
    }
    void DirectRead(void* destination, size_t position, size_t size) override
    {
        ++directReads;
        ReadThroughBlocks(destination, position, size);
    }
    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override
    {
        ++locks;
        // The last block may be short: 100 bytes in blocks of 32 make block 3 cover 96 to 100. A
        // block that starts at or past the end gives two null pointers.
        const size_t start = static_cast<size_t>(block) * m_BlockSize;
        if (start >= m_Data.size())
        {
            *begin = *end = nullptr;
            return;
        }
        *begin = m_Data.data() + start;
        *end = *begin + std::min<size_t>(m_BlockSize, m_Data.size() - start);
    }
    // Nothing to release, as the blocks point straight into m_Data.
    void UnlockCacheBlock(int) override {}
    UInt32 GetCacheSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return "counting"; }
    UInt32 GetFileSize() const override { return static_cast<UInt32>(m_Data.size()); }

    std::vector<UInt8> m_Data;
    UInt32 m_BlockSize;
    int directReads = 0;
    int locks = 0;
};

} // namespace

TEST(BlockCachedReader, ReadsToTheWindowEndAndFailsOneBytePastEachBound)
{
    struct Case
    {
        size_t fileSize, windowStart, windowSize, readAt, readSize;
        // How many bounds the read breaks, window end and file end counted separately.
        int messages;
        const char* text;
    };
    const Case cases[] = {
        {100, 10, 50, 56, 4, 0, nullptr},                               // ends exactly at the window end
        {100, 10, 50, 60, 0, 0, nullptr},                               // zero bytes at the window end
        {100, 0, 100, 100, 0, 0, nullptr},                              // zero bytes at the file end
        {100, 10, 50, 57, 4, 1, "[Position out of bounds! 61 > 60]"},   // one byte past the window
        {100, 0, 200, 97, 4, 1, "[Position out of bounds! 101 > 100]"}, // past the file, inside the window
        {80, 50, 30, 78, 4, 2, "[Position out of bounds! 82 > 80]"},    // past both: one message per bound
    };
    for (const Case& c : cases)
    {
        CountingCacher cacher(c.fileSize, 32);
        LogCapture log;
        BlockCachedReader reader;
        reader.InitRead(cacher, c.windowStart, c.windowSize);
        reader.SetPosition(c.readAt);
        // Filled with a value other than zero, so zeros after a failed read must come from the
        // reader.
        UInt8 out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        reader.Read(out, c.readSize);
        EXPECT_EQ(log.CountContaining("is corrupted! Remove it and launch kavra again!"),
                  static_cast<size_t>(c.messages))
            << c.readAt;
        if (c.messages == 0)
        {
            EXPECT_FALSE(reader.HasFailed());
            // A read of zero bytes at the very end is legal, but leaves nothing to compare.
            if (c.readSize == 0)
                continue;
            EXPECT_EQ(out[0], cacher.m_Data[c.readAt]);
            EXPECT_EQ(out[3], cacher.m_Data[c.readAt + 3]);
        }
        else
        {
            EXPECT_TRUE(reader.HasFailed());
            EXPECT_TRUE(log.Contains(c.text));
            EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0) << "failed reads yield zeros";
        }
        reader.End();
    }
}

TEST(BlockCachedReader, ReadBeforeTheWindowStartReportsLessThan)
{
    CountingCacher cacher(100, 32);
    LogCapture log;
    BlockCachedReader reader;
    reader.InitRead(cacher, 40, 20);
    // The window is [40, 60), so moving to 30 already fails, before anything is read.
    reader.SetPosition(30);
    EXPECT_TRUE(log.Contains("[Position out of bounds! 30 < 40]"));
    EXPECT_TRUE(reader.HasFailed());
    int v = 5;
    // Once failed, a read gives 0 and logs nothing more, which is why the count below stays at 1.
    reader.ReadValue(v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(log.Count(), 1u) << "the failed flag stops further reports";
}

TEST(BlockCachedReader, FastPathStopsAtTheWindowEndInLaterBlocks)
{
    // Window [0, 40) over 32-byte blocks: the second block holds bytes past
    // the window that a fast-path read must not return.
    CountingCacher cacher(100, 32);
    LogCapture log;
    BlockCachedReader reader;
    reader.InitRead(cacher, 0, 40);
    // The first int takes bytes 36 to 40 and ends exactly at the window's end. The second would
    // take 40 to 44, which the locked block 32 to 64 does hold, so only the window check can
    // refuse it.
    reader.SetPosition(36);
    int a = 0, b = 0;
    reader.ReadValue(a);
    EXPECT_FALSE(reader.HasFailed());
    reader.ReadValue(b);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(b, 0);
}

TEST(BlockCachedReader, ReadBlocksCrossesBlocksAndUsesOneDirectReadForWholeBlocks)
{
    CountingCacher cacher(256, 32);
    BlockCachedReader reader;
    reader.InitRead(cacher, 0, 256);
    // Position 64 is a block boundary and 64 bytes are two whole blocks, so one direct read can
    // fetch both.
    reader.SetPosition(64);
    std::vector<UInt8> out(64);
    reader.ReadBlocks(out.data(), 64);
    EXPECT_EQ(cacher.directReads, 1);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), cacher.m_Data.begin() + 64));
    EXPECT_EQ(reader.GetPosition(), 128u);

    // Unaligned start and tail: head, whole blocks, remainder.
    reader.SetPosition(5);
    // From 5, the 100 bytes split into a head of 27 up to 32, two whole blocks up to 96 and a tail
    // of 9 up to 105.
    std::vector<UInt8> odd(100);
    reader.ReadBlocks(odd.data(), odd.size());
    EXPECT_TRUE(std::equal(odd.begin(), odd.end(), cacher.m_Data.begin() + 5));
    int next = 0;
    reader.ReadValue(next);
    // The int starts at byte 105, which is its lowest byte on a little-endian machine. This proves
    // the position is right after the mixed read.
    EXPECT_EQ(static_cast<UInt8>(next), cacher.m_Data[105]);
    // 105 plus the 4 bytes of the int.
    EXPECT_EQ(reader.End(), 109u);
    EXPECT_FALSE(reader.HasFailed());
}

TEST(BlockCachedReader, AlignAndSkip)
{
    CountingCacher cacher(64, 32);
    BlockCachedReader reader;
    reader.InitRead(cacher, 0, 64);
    UInt8 b;
    reader.ReadByte(b);
    reader.Align();
    // One byte read leaves the position at 1, and aligning moves it to 4. The second call starts
    // on a multiple of 4 and must not move.
    EXPECT_EQ(reader.GetPosition(), 4u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 4u);
    // Goes from 4 to 34, over the block boundary at 32, so the next read needs the second block.
    reader.Skip(30);
    EXPECT_EQ(reader.GetPosition(), 34u);
    reader.ReadByte(b);
    EXPECT_EQ(b, cacher.m_Data[34]);
}

TEST(MemoryCacheReader, EmptyArrayReadsNothing)
{
    DynamicArray<UInt8> empty;
    MemoryCacheReader cacher(empty);
    BlockCachedReader reader;
    reader.InitRead(cacher, 0, 0);
    EXPECT_EQ(reader.End(), 0u);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(cacher.GetPathName(), "MemoryStream");
}

TEST(MemoryCacheWriter, GrowsInBlocksAndCompletesToTheWrittenSize)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BlockCachedWriter writer;
    writer.InitWrite(cacher);
    const UInt8 ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    writer.WriteBlocks(ten, 10);
    // Until writing completes, the array holds a whole block of 256 bytes and not just the 10
    // written.
    EXPECT_EQ(bytes.size(), 256u);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(bytes.size(), 10u);
    // The spare capacity is given back as well, not just the size.
    EXPECT_EQ(bytes.capacity(), 10u);
    EXPECT_EQ(bytes[9], 10);
}

TEST(BlockCachedWriter, AlignPadsWithZerosOnlyWhenNeeded)
{
    // Five bytes get three zeros up to 8; eight bytes are aligned already and get none.
    for (int written : {5, 8})
    {
        DynamicArray<UInt8> bytes;
        MemoryCacheWriter cacher(bytes);
        BlockCachedWriter writer;
        writer.InitWrite(cacher);
        for (int i = 0; i < written; ++i)
            writer.WriteByte(0xFF);
        writer.Align();
        writer.CompleteWriting();
        EXPECT_EQ(bytes.size(), written == 5 ? 8u : 8u);
        for (size_t i = static_cast<size_t>(written); i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], 0);
    }
}

TEST(BlockCachedWriter, WritesAcrossBlockBoundariesReadBackEqual)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BlockCachedWriter writer;
    writer.InitWrite(cacher);
    std::vector<UInt8> source(1000);
    std::iota(source.begin(), source.end(), 0);
    writer.WriteBlocks(source.data(), 3);
    // 3 + 253 fills the first 256-byte block completely, so the next write must begin in a new
    // one; 744 more bytes make 1000.
    writer.WriteBlocks(source.data() + 3, 253); // ends exactly on the boundary
    writer.WriteBlocks(source.data() + 256, 744);
    writer.CompleteWriting();
    ASSERT_EQ(bytes.size(), 1000u);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), bytes.begin()));

    MemoryCacheReader readCacher(bytes);
    BlockCachedReader reader;
    reader.InitRead(readCacher, 0, bytes.size());
    std::vector<UInt8> back(1000);
    reader.ReadBlocks(back.data(), back.size());
    EXPECT_EQ(back, source);
    EXPECT_EQ(reader.End(), 1000u);
}

TEST(FileCacherRead, EvictsLeastRecentlyUsedUnlockedBlocksAndGrowsWhenAllAreLocked)
{
    TempFolder folder;
    std::vector<UInt8> data(64);
    std::iota(data.begin(), data.end(), 0);
    const std::string path = folder.Write("blocks.bin", data);

    // Blocks of 16 bytes with a limit of one block to keep.
    FileCacherRead cacher(path, 16, 1);
    UInt8 *b0, *e0, *b1, *e1;
    cacher.LockCacheBlock(0, &b0, &e0);
    cacher.LockCacheBlock(1, &b1, &e1);
    // Both blocks are locked, so neither may be dropped and the cache goes over its limit.
    // Unlocking one lets it shrink back to 1.
    EXPECT_EQ(cacher.GetResidentBlockCount(), 2u);
    EXPECT_EQ(b1[0], 16);
    cacher.UnlockCacheBlock(1);
    EXPECT_EQ(cacher.GetResidentBlockCount(), 1u);
    cacher.UnlockCacheBlock(0);

    // The last block is short: its end is the file's end.
    UInt8 *b3, *e3;
    cacher.LockCacheBlock(3, &b3, &e3);
    // Of the 64 bytes, block 3 covers 48 to 64.
    EXPECT_EQ(e3 - b3, 16);
    cacher.UnlockCacheBlock(3);
}

TEST(FileCacherRead, DirectReadPastTheEndReportsAndZeroFills)
{
    TempFolder folder;
    const std::string path = folder.Write("short.bin", std::vector<UInt8>(10, 0x55));
    FileCacherRead cacher(path, 16, 2);
    LogCapture log;
    std::vector<UInt8> out(16, 0xEE);
    // From position 4 the 10-byte file has 6 bytes left, so the other 10 of the 16 asked for must
    // come back as zeros.
    cacher.DirectRead(out.data(), 4, 16);
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], 0x55);
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(out[i], 0) << "no uninitialised bytes past the end";
}

TEST(FileCacherRead, FileShorterThanWhenOpenedReadsZeros)
{
    TempFolder folder;
    const std::string path = folder.Write("shrinks.bin", std::vector<UInt8>(100, 0x77));
    FileCacherRead cacher(path, 64, 2);
    // Cut after opening, so the cacher still works with the size of 100 it found then. Block 0
    // keeps its full 64 bytes: 10 from the file, the rest zero, with a message.
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    LogCapture log;
    UInt8 *begin, *end;
    cacher.LockCacheBlock(0, &begin, &end);
    ASSERT_EQ(end - begin, 64);
    EXPECT_EQ(begin[9], 0x77);
    for (int i = 10; i < 64; ++i)
        ASSERT_EQ(begin[i], 0) << i;
    EXPECT_TRUE(log.Contains("is shorter than when it was opened"));
    cacher.UnlockCacheBlock(0);
}

TEST(FileCacherRead, MissingFileReports)
{
    LogCapture log;
    FileCacherRead cacher("/nonexistent/kavra/file", 16, 2);
    EXPECT_TRUE(log.Contains("Could not open file /nonexistent/kavra/file for read"));
    // A file that couldn't be opened acts as an empty one.
    EXPECT_EQ(cacher.GetFileSize(), 0u);
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
}

TEST(ResourceImages, FetchChecksTheRangeAgainstTheImage)
{
    TempFolder folder;
    std::vector<UInt8> image(100);
    std::iota(image.begin(), image.end(), 0);
    ResourceImage resource(folder.Write("data.resS", image), false);
    ASSERT_EQ(resource.size, 100u);

    CountingCacher cacher(16, 16);
    BlockCachedReader reader;
    reader.InitRead(cacher, 0, 16);
    LogCapture log;
    // No image has been set yet, so the fetch fails and the message names the cacher's path.
    EXPECT_EQ(reader.FetchResourceImageData(0, 4), nullptr);
    EXPECT_TRUE(log.Contains("Resource image for 'counting' couldn't be loaded!"));

    ResourceImageSet set;
    set.images[kResourceImageNormal] = &resource;
    reader.SetResourceImages(set);
    reader.SetActiveResourceImage(kResourceImageNormal);
    // 90 + 10 is exactly the image's size, the last range that fits.
    const UInt8* p = reader.FetchResourceImageData(90, 10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 90);
    log.Clear();
    EXPECT_EQ(reader.FetchResourceImageData(91, 10), nullptr);
    // SIZE_MAX - 1 + 4 wraps round to 2, which a plain check of the sum would take as inside the
    // image.
    EXPECT_EQ(reader.FetchResourceImageData(SIZE_MAX - 1, 4), nullptr) << "no wrap-around";
    // One message for each of the two refused fetches since the log was cleared.
    EXPECT_EQ(log.Count(), 2u);
}

TEST(Timing, TicksToNanosecondsUsesTheMonotonicClock)
{
    // Ticks are nanoseconds already, so the conversion returns its input.
    EXPECT_EQ(TicksToNanoseconds(12345), 12345u);
    const UInt64 a = GetMonotonicTicks();
    const UInt64 b = GetMonotonicTicks();
    // Equal values are allowed, as two calls in a row may fall on the same tick.
    EXPECT_LE(a, b);
}
