/*
 * Drives the ring buffer from both ends: the writer fills reserved space and publishes it with
 * CommitWrite, the reader consumes it and hands the space back with ReleaseRead. The parameterised
 * tests put the ends on two threads and run over several modes and capacities. Others record into
 * a growable buffer and play it back through InitReadOnly, or look at the stored bytes directly.
 * The stream does not describe its items, so reads have to repeat the writes in type, alignment
 * and order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/ThreadedRingBuffer.h"

namespace
{
// Each byte is mixed in before the multiplication, so swapped bytes change the result as well as
// wrong ones. The product wraps modulo 2^32 by design.
UInt32 Checksum(const UInt8* data, size_t size)
{
    UInt32 sum = 2166136261u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
        sum = (sum ^ data[i]) * 16777619u;
    return sum;
}

// The same size and seed give the same bytes, so a failure can be repeated.
std::vector<UInt8> Pattern(size_t size, UInt32 seed)
{
    std::vector<UInt8> bytes(size);
    std::mt19937 random(seed);
    for (UInt8& b : bytes)
        b = static_cast<UInt8>(random());
    return bytes;
}

struct RingCase
{
    ThreadedRingBuffer::Mode mode;
    int capacity;
};

// The test library finds this through the namespace of RingCase, so it has to stay next to that
// type.
void PrintTo(const RingCase& c, std::ostream* os)
{
    *os << "mode" << c.mode << "_" << c.capacity;
}
} // namespace

class RingBufferTransfer : public ::testing::TestWithParam<RingCase>
{
};

TEST_P(RingBufferTransfer, ChunkedMegabyteArrivesIntact)
{
    ThreadedRingBuffer ring;
    ring.Create(GetParam().mode, GetParam().capacity);
    constexpr int kSize = 1 << 20;
    const std::vector<UInt8> source = Pattern(kSize, 7);

    std::vector<UInt8> received(kSize + 16, 0xEE);
    int receivedSize = 0;
    SInt32 trailer = 0;
    // A second thread is essential: the megabyte is far larger than any ring used here, so the
    // writer has to wait for space to be released.
    std::thread reader([&] {
        receivedSize = ring.ReadChunked(received.data(), kSize + 16);
        // Arrives correctly only if ReadChunked consumed exactly the blob, including its last
        // marker.
        trailer = ring.ReadValueType<SInt32>();
        ring.ReleaseRead();
    });
    ring.WriteChunked(source.data(), kSize);
    ring.WriteValueType<SInt32>(-42);
    ring.CommitWrite();
    // Both results are plain ints written by the reader thread; they may be read only after the
    // join.
    reader.join();

    EXPECT_EQ(receivedSize, kSize);
    EXPECT_EQ(Checksum(received.data(), kSize), Checksum(source.data(), kSize));
    EXPECT_EQ(received[kSize], 0xEE); // nothing written past the blob
    EXPECT_EQ(trailer, -42);
}

// Items of mixed width, unaligned bytes and blocks up to half the ring, with
// commits at random points: both sides must agree on every wrap.
TEST_P(RingBufferTransfer, MixedItemsKeepTheirOrder)
{
    ThreadedRingBuffer ring;
    ring.Create(GetParam().mode, GetParam().capacity);
    // Block sizes are drawn modulo this value, so they stay below half the ring and may be 0.
    const int maxBlock = ring.GetCapacity() / 2;
    constexpr int kItems = 20000;

    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        // Seeded like the writer's generator. Both sides must draw equally often per item: the
        // kind, the size for a block, and the commit decision. One extra draw on either side would
        // throw off the rest of the run.
        std::mt19937 random(99);
        std::vector<UInt8> block;
        for (int i = 0; i < kItems; ++i)
        {
            switch (random() % 4)
            {
            case 0:
                if (ring.ReadValueType<SInt32>() != i)
                    ++mismatches;
                break;
            case 1:
                // The low byte of the index is compared, so item 300 is expected as 44.
                if (ring.ReadValueType<UInt8>(1) != static_cast<UInt8>(i))
                    ++mismatches;
                break;
            case 2:
                // Halves of small integers are exact in a double, so plain comparison is correct.
                if (ring.ReadValueType<double>(8) != i * 0.5)
                    ++mismatches;
                break;
            case 3:
            {
                const int size = static_cast<int>(random() % maxBlock);
                const UInt8* p = static_cast<const UInt8*>(ring.GetReadDataPointer(size, 4));
                for (int b = 0; b < size; ++b)
                    if (p[b] != static_cast<UInt8>(i + b))
                    {
                        ++mismatches;
                        break;
                    }
                break;
            }
            }
            random(); // the writer's commit decision
            // The block pointer obtained above must not be used after this, since the writer may
            // then overwrite the space.
            ring.ReleaseRead();
        }
    });

    std::mt19937 random(99);
    for (int i = 0; i < kItems; ++i)
    {
        switch (random() % 4)
        {
        case 0: ring.WriteValueType<SInt32>(i); break;
        case 1: ring.WriteValueType<UInt8>(static_cast<UInt8>(i), 1); break;
        case 2: ring.WriteValueType<double>(i * 0.5, 8); break;
        case 3:
        {
            const int size = static_cast<int>(random() % maxBlock);
            UInt8* p = static_cast<UInt8*>(ring.GetWriteDataPointer(size, 4));
            for (int b = 0; b < size; ++b)
                p[b] = static_cast<UInt8>(i + b);
            break;
        }
        }
        // Commits after about a third of the items, so the reader often sees several appear at
        // once.
        if (random() % 3 == 0)
            ring.CommitWrite();
    }
    // Publishes whatever the last random decision left uncommitted; without it the reader could
    // wait forever at the join.
    ring.CommitWrite();
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RingBufferTransfer,
                         ::testing::Values(RingCase{ThreadedRingBuffer::kModeThreaded, 64 * 1024},
                                           RingCase{ThreadedRingBuffer::kModeThreaded, 1024},
                                           RingCase{ThreadedRingBuffer::kModeThreaded, 100},
                                           RingCase{ThreadedRingBuffer::kModeExternal, 4096}));

TEST(ThreadedRingBuffer, DefaultAndDestroyedStateIsEmptyReadOnly)
{
    ThreadedRingBuffer ring;
    EXPECT_EQ(ring.GetMode(), ThreadedRingBuffer::kModeReadOnly);
    EXPECT_EQ(ring.GetData(), nullptr);
    ring.Create(ThreadedRingBuffer::kModeThreaded, 1000);
    // The 1000 bytes asked for are rounded down to 992, which is 62 * 16.
    EXPECT_EQ(ring.GetCapacity(), 992);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ring.GetData()) % 16, 0u);
    ring.SetGrowStep(100);
    ring.Destroy();
    EXPECT_EQ(ring.GetMode(), ThreadedRingBuffer::kModeReadOnly);
    EXPECT_EQ(ring.GetData(), nullptr);
    EXPECT_EQ(ring.GetCapacity(), 0);
}

TEST(ThreadedRingBuffer, GrowableBufferGrowsAndPlaysBackReadOnly)
{
    ThreadedRingBuffer recording;
    recording.Create(ThreadedRingBuffer::kModeGrowable, 0);
    EXPECT_EQ(recording.GetData(), nullptr); // nothing until the first write
    recording.WriteValueType<SInt32>(10001);
    EXPECT_EQ(recording.GetCapacity(), ThreadedRingBuffer::kDefaultGrowStep);

    // A shortfall larger than the step grows by the shortfall.
    const std::vector<UInt8> big = Pattern(20000, 3);
    // The 4 bytes already written plus 20000 make the 20004 expected below.
    std::memcpy(recording.GetWriteDataPointer(20000, 4), big.data(), big.size());
    EXPECT_GE(recording.GetCapacity(), 20004);
    recording.WriteValueType<UInt8>(7, 1);
    recording.WriteChunked(big.data(), 5000);
    EXPECT_EQ(recording.GetUsedSize(), recording.GetWritePosition());

    ThreadedRingBuffer playback;
    // The pointer is taken after the last write, because GetData changes as the buffer grows.
    playback.InitReadOnly(recording.GetData(), recording.GetUsedSize());
    EXPECT_EQ(playback.GetUsedSize(), recording.GetUsedSize());
    EXPECT_EQ(playback.ReadValueType<SInt32>(), 10001);
    EXPECT_EQ(std::memcmp(playback.GetReadDataPointer(20000, 4), big.data(), big.size()), 0);
    EXPECT_EQ(playback.ReadValueType<UInt8>(1), 7);
    std::vector<UInt8> chunked(5000);
    EXPECT_EQ(playback.ReadChunked(chunked.data(), 5000), 5000);
    EXPECT_EQ(std::memcmp(chunked.data(), big.data(), 5000), 0);
    EXPECT_FALSE(playback.HasDataToRead());

    // Reading past the end of caller memory is an error, not a wait.
    LogCapture capture;
    // A failed reservation gives -1 and a failed value read gives 0. Each logs once, hence the
    // count of 2.
    EXPECT_EQ(playback.ReserveRead(4), -1);
    EXPECT_EQ(playback.ReadValueType<SInt32>(), 0);
    EXPECT_EQ(capture.CountContaining("past the end"), 2u);
    // Nor can it be written.
    EXPECT_EQ(playback.GetWriteDataPointer(4, 4), nullptr);
    EXPECT_EQ(capture.CountContaining("read-only"), 1u);

    // On a read-only buffer this rewinds to the start and keeps the contents, so the first value
    // can be read again.
    playback.Clear();
    EXPECT_EQ(playback.ReadValueType<SInt32>(), 10001);
}

TEST(ThreadedRingBuffer, ChunkedEdgeCases)
{
    ThreadedRingBuffer stream;
    stream.Create(ThreadedRingBuffer::kModeGrowable, 64);
    const std::vector<UInt8> data = Pattern(9000, 11);
    stream.WriteChunked(nullptr, 0);
    stream.WriteChunked(data.data(), 9000);
    stream.WriteChunked(data.data(), 10);
    stream.WriteValueType<SInt32>(5);

    ThreadedRingBuffer reader;
    reader.InitReadOnly(stream.GetData(), stream.GetUsedSize());
    // A zero total is only the size word.
    EXPECT_EQ(reader.GetReadPosition(), 0);
    EXPECT_EQ(reader.ReadChunked(nullptr, 0), 0);
    EXPECT_EQ(reader.GetReadPosition(), 4);
    // Skipped without a destination; the chunks (4096 + 4096 + 808) with their markers.
    EXPECT_EQ(reader.ReadChunked(nullptr, 0), 9000);
    EXPECT_EQ(reader.GetReadPosition(), 4 + 4 + 9000 + 3 * 4);

    // A short destination gets what fits, and the stream stays in step.
    LogCapture capture;
    UInt8 small[4] = {};
    // Four of the ten bytes are copied and the rest skipped, so the next read lands on the 5.
    EXPECT_EQ(reader.ReadChunked(small, 4), 10);
    EXPECT_EQ(std::memcmp(small, data.data(), 4), 0);
    EXPECT_EQ(capture.CountContaining("was cut"), 1u);
    EXPECT_EQ(reader.ReadValueType<SInt32>(), 5);
}

TEST(ThreadedRingBuffer, CorruptMarkerIsReported)
{
    // A hand-made blob: size 4, payload 77, then 999 where the marker belongs.
    SInt32 words[] = {4, 77, 999, 8};
    ThreadedRingBuffer reader;
    reader.InitReadOnly(words, sizeof(words));
    LogCapture capture;
    SInt32 value = 0;
    // The bad marker is only logged; size and payload are still delivered.
    EXPECT_EQ(reader.ReadChunked(&value, 4), 4);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(capture.CountContaining("marker 999"), 1u);
}

// The reader only checks markers; a writer that put anything else there
// would corrupt every chunked blob.
TEST(ThreadedRingBuffer, WriterEndsEveryChunkWithTheMarker)
{
    ThreadedRingBuffer stream;
    stream.Create(ThreadedRingBuffer::kModeGrowable, 64);
    const std::vector<UInt8> data = Pattern(10, 5);
    // Ten bytes in chunks of 4 split into 4, 4 and 2, the last padded to 4. With the size word
    // that makes 28 bytes, or 7 words.
    stream.WriteChunked(data.data(), 10, 4, 4);

    // Size, then three 4-byte chunks (the last padded), each with its marker.
    ASSERT_EQ(stream.GetUsedSize(), 4 + 3 * (4 + 4));
    SInt32 words[7];
    std::memcpy(words, stream.GetData(), sizeof(words));
    EXPECT_EQ(words[0], 10);
    for (int chunk = 0; chunk < 3; ++chunk)
        EXPECT_EQ(words[2 + 2 * chunk], ThreadedRingBuffer::kChunkMarker) << chunk;
    EXPECT_EQ(ThreadedRingBuffer::kChunkMarker, 1234);

    ThreadedRingBuffer reader;
    reader.InitReadOnly(stream.GetData(), stream.GetUsedSize());
    LogCapture capture;
    std::vector<UInt8> back(10);
    EXPECT_EQ(reader.ReadChunked(back.data(), 10, 4, 4), 10);
    EXPECT_EQ(back, data);
    EXPECT_EQ(capture.CountContaining("marker"), 0u);
}

TEST(ThreadedRingBuffer, ExternalBlockHoldsTheRecords)
{
    alignas(16) UInt8 block[ThreadedRingBuffer::kBlockHeaderSize + 256] = {};
    ThreadedRingBuffer ring;
    ring.CreateOverBlock(block, sizeof(block));
    EXPECT_EQ(ring.GetMode(), ThreadedRingBuffer::kModeExternal);
    EXPECT_EQ(ring.GetCapacity(), 256);
    // The header takes 40 bytes: the read record at 0, the write record at 20, then the data.
    EXPECT_EQ(ring.GetData(), reinterpret_cast<char*>(block) + 40);

    ring.WriteValueType<SInt32>(123);
    ring.WriteValueType<SInt32>(456);
    ring.CommitWrite();
    RingBufferRecord write;
    std::memcpy(&write, block + 20, sizeof(write));
    // Two committed 4-byte values. The reader's record shows 4 further down, since only one of
    // them is read and released.
    EXPECT_EQ(write.releasedPosition, 8);
    EXPECT_EQ(ring.ReadValueType<SInt32>(), 123);
    ring.ReleaseRead();
    RingBufferRecord read;
    std::memcpy(&read, block, sizeof(read));
    EXPECT_EQ(read.releasedPosition, 4);

    LogCapture capture;
    ThreadedRingBuffer tooSmall;
    // Sixteen bytes cannot hold even the header, so the buffer stays in its default mode.
    tooSmall.CreateOverBlock(block, 16);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(tooSmall.GetMode(), ThreadedRingBuffer::kModeReadOnly);
}

TEST(ThreadedRingBuffer, OversizedRequestsFailCleanly)
{
    ThreadedRingBuffer ring;
    ring.Create(ThreadedRingBuffer::kModeThreaded, 256);
    LogCapture capture;
    // More than the whole ring could never become free, so this has to fail at once instead of
    // waiting.
    EXPECT_EQ(ring.GetWriteDataPointer(300, 4), nullptr);
    EXPECT_EQ(ring.GetWriteDataPointer(-1, 4), nullptr);
    EXPECT_EQ(ring.ReserveRead(300), -1);
    EXPECT_EQ(capture.Count(), 3u);
    // The ring still works afterwards.
    ring.WriteValueType<SInt32>(9);
    ring.CommitWrite();
    EXPECT_TRUE(ring.HasDataToRead());
    EXPECT_EQ(ring.ReadValueType<SInt32>(), 9);
    ring.ReleaseRead();
    EXPECT_FALSE(ring.HasDataToRead());
}

TEST(ThreadedRingBuffer, WaitingSidesAccumulateWaitTime)
{
    ThreadedRingBuffer ring;
    // Room for 16 ints, while the loop below writes 64, so the writer is sure to run out of space.
    ring.Create(ThreadedRingBuffer::kModeThreaded, 64);
    // Each side goes on only once the other is asleep, so both waits are
    // certain whatever the scheduling.
    std::thread reader([&] {
        EXPECT_EQ(ring.ReadValueType<SInt32>(), 1);
        ring.ReleaseRead();
        while (!ring.IsWriterWaiting()) // it fills the ring and must wait
            std::this_thread::yield();
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ(ring.ReadValueType<SInt32>(), i);
            ring.ReleaseRead();
        }
    });
    // Writing starts only once the reader sleeps on the empty ring, which guarantees a reader wait
    // above zero.
    while (!ring.IsReaderWaiting())
        std::this_thread::yield();
    ring.WriteValueType<SInt32>(1);
    ring.CommitWrite();
    for (int i = 0; i < 64; ++i)
        ring.WriteValueType<SInt32>(i);
    ring.CommitWrite();
    reader.join();
    EXPECT_GT(ring.GetReaderWaitTime(), 0.0);
    EXPECT_GT(ring.GetWriterWaitTime(), 0.0);
    ring.ResetWriterWaitTime();
    EXPECT_EQ(ring.GetWriterWaitTime(), 0.0);
}
