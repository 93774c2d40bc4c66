/*
 * Passes bytes from one writer to one reader, and also serves as a growable or read-only buffer.
 * Each side advances a private position up to a cached end, and looks at the other side's
 * published position when that end is too near. CommitWrite and ReleaseRead do the publishing. An
 * item that would cross the capacity makes both sides skip the tail and restart at offset 0, so
 * reads must repeat the sizes and alignments of the writes. WriteChunked and ReadChunked use this
 * to move blobs larger than the ring.
 */
#include "Runtime/foundation/ThreadedRingBuffer.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Runtime/foundation/LogReport.h"

namespace
{
inline int AlignUp(int value, int alignment)
{
    if (alignment <= 1)
        return value;
    return (value + alignment - 1) / alignment * alignment;
}

inline double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The records hold plain integers and may lie in a caller's block, so atomicity is added per
// access. Sequential consistency keeps a publish from being reordered after the check of the
// waiting flag.
inline SInt32 LoadShared(SInt32& field)
{
    return std::atomic_ref<SInt32>(field).load(std::memory_order_seq_cst);
}

inline void StoreShared(SInt32& field, SInt32 value)
{
    std::atomic_ref<SInt32>(field).store(value, std::memory_order_seq_cst);
}

inline SInt32 NextLap(SInt32 wrap)
{
    return static_cast<SInt32>(static_cast<UInt32>(wrap) + 1u);
}

// Unsigned arithmetic keeps this right when the counter overflows: -2147483648 follows 2147483647,
// and their difference is 1, one lap ahead. A direct comparison would fail there.
inline SInt32 LapDifference(SInt32 a, SInt32 b)
{
    return static_cast<SInt32>(static_cast<UInt32>(a) - static_cast<UInt32>(b));
}

// The external mode has nobody to wake it: poll, then back off.
void PollPause(int& spins)
{
    if (++spins < 64)
        sched_yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void ReportRingError(const char* format, int a, int b)
{
    char message[256];
    std::snprintf(message, sizeof(message), format, a, b);
    ErrorString(message);
}
} // namespace

ThreadedRingBuffer::ThreadedRingBuffer()
    : m_Mode(kModeReadOnly), m_Data(nullptr), m_Capacity(0), m_GrowStep(kDefaultGrowStep), m_ReadRecord(&m_Records[0]),
      m_WriteRecord(&m_Records[1]), m_WriterWaiting(0), m_ReaderWaiting(0), m_ReaderWaitTime(0.0),
      m_WriterWaitTime(0.0), m_OwnedBlock(nullptr), m_Label(kMemGfxThread)
{
    ResetRecords();
}

ThreadedRingBuffer::~ThreadedRingBuffer()
{
    Destroy();
}

// Uses m_Mode, m_Capacity and both record pointers, so callers set these first. A read-only buffer
// starts fully readable with no room to write; the other modes start the opposite way.
void ThreadedRingBuffer::ResetRecords()
{
    std::memset(m_ReadRecord, 0, sizeof(RingBufferRecord));
    std::memset(m_WriteRecord, 0, sizeof(RingBufferRecord));
    m_WriteRecord->end = m_Mode == kModeReadOnly ? 0 : m_Capacity;
    m_ReadRecord->end = m_Mode == kModeReadOnly ? m_Capacity : 0;
}

void ThreadedRingBuffer::Create(Mode mode, int capacity, MemoryLabel label)
{
    Destroy();
    m_Label = label;
    if (capacity < 0)
        capacity = 0;
    // Whole 16-byte units keep every aligned item inside the ring.
    capacity &= ~15;

    switch (mode)
    {
    case kModeExternal:
    {
        m_OwnedBlock = MallocWithLabel(static_cast<size_t>(capacity) + kBlockHeaderSize, kDefaultMemoryAlignment,
                                       m_Label, 0, __FILE__, __LINE__);
        void* block = m_OwnedBlock;
        m_OwnedBlock = nullptr; // CreateOverBlock must not see it as ours yet
        CreateOverBlock(block, capacity + kBlockHeaderSize);
        m_OwnedBlock = block;
        return;
    }
    case kModeThreaded:
    case kModeGrowable:
    case kModeReadOnly:
        m_Mode = mode;
        if (capacity > 0)
        {
            m_OwnedBlock =
                MallocWithLabel(static_cast<size_t>(capacity), kDefaultMemoryAlignment, m_Label, 0, __FILE__, __LINE__);
            m_Data = static_cast<char*>(m_OwnedBlock);
        }
        m_Capacity = capacity;
        ResetRecords();
        return;
    }
    ReportRingError("Unknown ring buffer mode %d (capacity %d)", mode, capacity);
}

// Lays the block out as reader record, writer record, then data at byte 40; a 1003-byte block
// gives (1003 - 40) & ~3 = 960 data bytes. Both records are cleared, so positions already stored
// in the block are lost.
void ThreadedRingBuffer::CreateOverBlock(void* block, int blockSize)
{
    Destroy();
    if (block == nullptr || blockSize < kBlockHeaderSize)
    {
        ReportRingError("A ring buffer block of %d bytes is smaller than its %d-byte header", blockSize,
                        kBlockHeaderSize);
        return;
    }
    m_Mode = kModeExternal;
    m_ReadRecord = static_cast<RingBufferRecord*>(block);
    m_WriteRecord = m_ReadRecord + 1;
    m_Data = static_cast<char*>(block) + kBlockHeaderSize;
    m_Capacity = (blockSize - kBlockHeaderSize) & ~3;
    ResetRecords();
}

void ThreadedRingBuffer::Destroy()
{
    if (m_OwnedBlock != nullptr)
        FreeWithLabel(m_OwnedBlock, m_Label);
    m_OwnedBlock = nullptr;
    m_Mode = kModeReadOnly;
    m_Data = nullptr;
    m_Capacity = 0;
    m_GrowStep = kDefaultGrowStep;
    // The records may have been inside the block just freed, so the pointers return to the
    // built-in pair before ResetRecords writes through them.
    m_ReadRecord = &m_Records[0];
    m_WriteRecord = &m_Records[1];
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    ResetRecords();
}

void ThreadedRingBuffer::InitReadOnly(const void* data, int size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Data = const_cast<char*>(static_cast<const char*>(data));
    m_Capacity = size > 0 ? size : 0;
    ResetRecords();
}

// Rewinds both sides at once without locking, so neither may be reading, writing or waiting
// meanwhile.
void ThreadedRingBuffer::Clear()
{
    ResetRecords();
}

bool ThreadedRingBuffer::Grow(int end)
{
    // Grows by the step or the shortfall, whichever is larger: with capacity 8192, step 8192 and
    // end 20001, the shortfall of 11809 wins and 20001 rounds up to 20016.
    const int newCapacity = AlignUp(m_Capacity + std::max(end - m_Capacity, m_GrowStep), 16);
    if (newCapacity < end)
    {
        ReportRingError("A growable buffer cannot grow to %d bytes (capacity %d)", end, m_Capacity);
        return false;
    }
    // The block may move, so pointers handed out earlier by GetWriteDataPointer or
    // GetReadDataPointer go stale; offsets stay valid.
    m_OwnedBlock = ReallocWithLabel(m_OwnedBlock, static_cast<size_t>(newCapacity), kDefaultMemoryAlignment, m_Label, 0,
                                    __FILE__, __LINE__);
    m_Data = static_cast<char*>(m_OwnedBlock);
    m_Capacity = newCapacity;
    m_WriteRecord->end = newCapacity;
    return true;
}

// A record is published as (0, new lap) before (position, new lap) when the
// lap changes, so the other side, which loads the lap before the position,
// never pairs a stale position with a new lap. Every torn view it can get
// shows less room than there is, never more.
void ThreadedRingBuffer::Publish(RingBufferRecord* record)
{
    if (LoadShared(record->releasedWrap) != record->wrapCount)
    {
        StoreShared(record->releasedPosition, 0);
        StoreShared(record->releasedWrap, record->wrapCount);
    }
    StoreShared(record->releasedPosition, record->position);
}

// With capacity 1024, a writer in lap 3 and a reader that released 256 in lap 2 give an end of
// 256. A writer also at 256 then faces a full ring, while equal positions in the same lap mean an
// empty one.
void ThreadedRingBuffer::RefreshWritableEnd()
{
    const SInt32 readerWrap = LoadShared(m_ReadRecord->releasedWrap);
    const SInt32 readerPosition = LoadShared(m_ReadRecord->releasedPosition);
    const SInt32 laps = LapDifference(m_WriteRecord->wrapCount, readerWrap);
    // Same lap: the reader is behind us and the rest of the lap is free.
    // One lap behind: we may go up to where it released. Two laps behind
    // (we just wrapped and it has not finished the lap before): nothing.
    if (laps == 0)
        m_WriteRecord->end = m_Capacity;
    else if (laps == 1)
        m_WriteRecord->end = readerPosition;
    else
        m_WriteRecord->end = 0;
}

// When the writer is a lap ahead, the end includes any tail it skipped. The reader skips the same
// tail, because ReserveRead wraps by the same test as Reserve.
void ThreadedRingBuffer::RefreshReadableEnd()
{
    const SInt32 writerWrap = LoadShared(m_WriteRecord->releasedWrap);
    const SInt32 writerPosition = LoadShared(m_WriteRecord->releasedPosition);
    const SInt32 laps = LapDifference(writerWrap, m_ReadRecord->wrapCount);
    // The writer may be two laps ahead while it waits for room after a wrap.
    if (laps == 0)
        m_ReadRecord->end = writerPosition;
    else if (laps > 0)
        m_ReadRecord->end = m_Capacity; // the writer finished our lap
    else
        m_ReadRecord->end = 0; // we wrapped first; the writer has not yet
}

void ThreadedRingBuffer::WakeIfWaiting(std::atomic<int>& waiting, Semaphore& semaphore)
{
    // The first load spares the costlier exchange when nobody waits; the exchange lets one party
    // take the flag, so a raised flag yields at most one signal.
    if (waiting.load(std::memory_order_seq_cst) != 0 && waiting.exchange(0, std::memory_order_seq_cst) != 0)
        semaphore.Signal();
}

// The waiting side raises its flag, then looks again; the other side
// publishes, then takes the flag and signals. One of the two always sees the
// other, so no wake is lost.
void ThreadedRingBuffer::WaitUntilAvailable(bool writer, int end)
{
    RingBufferRecord& record = writer ? *m_WriteRecord : *m_ReadRecord;
    std::atomic<int>& waiting = writer ? m_WriterWaiting : m_ReaderWaiting;
    Semaphore& semaphore = writer ? m_WriterSemaphore : m_ReaderSemaphore;
    // This also publishes a wrap just made in Reserve, so a reader at the end of the old lap
    // learns that no more data comes there.
    if (writer)
        CommitWrite(); // the reader may be waiting for what we wrote so far

    const double start = NowSeconds();
    int spins = 0;
    for (;;)
    {
        if (m_Mode == kModeExternal)
        {
            writer ? RefreshWritableEnd() : RefreshReadableEnd();
            if (end <= record.end)
                break;
            PollPause(spins);
            continue;
        }
        waiting.store(1, std::memory_order_seq_cst);
        writer ? RefreshWritableEnd() : RefreshReadableEnd();
        if (end <= record.end)
        {
            // The other side took the flag: its signal is on the way, absorb it.
            if (waiting.exchange(0, std::memory_order_seq_cst) == 0)
                semaphore.WaitForSignal();
            break;
        }
        if (!writer)
            WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
        // A signal means look again: the other side may have published less than end needs, so the
        // loop checks anew.
        semaphore.WaitForSignal();
    }
    (writer ? m_WriterWaitTime : m_ReaderWaitTime) += NowSeconds() - start;
}

bool ThreadedRingBuffer::Reserve(int& offset, int& end)
{
    if (offset < 0 || end < offset)
    {
        ReportRingError("Invalid ring buffer reservation [%d, %d)", offset, end);
        return false;
    }
    RingBufferRecord& record = *m_WriteRecord;
    // The cached end can lag behind the other side but does not overstate the room, so this path
    // reads no shared field.
    if (end <= record.end)
    {
        record.position = end;
        return true;
    }

    switch (m_Mode)
    {
    case kModeReadOnly:
        ReportRingError("Cannot write %d bytes to a read-only buffer of %d bytes", end - offset, m_Capacity);
        return false;
    case kModeGrowable:
        if (!Grow(end))
            return false;
        break;
    case kModeThreaded:
    case kModeExternal:
        if (end > m_Capacity)
        {
            const int size = end - offset;
            if (size > m_Capacity)
            {
                ReportRingError("A reservation of %d bytes cannot fit a ring of %d bytes", size, m_Capacity);
                return false;
            }
            // With capacity 1024, position 1000 and 48 bytes, end would be 1048, so the range
            // becomes [0, 48) and bytes 1000 to 1023 go unused. The new lap stays private until
            // the next publish.
            offset = 0;
            end = size;
            record.position = 0;
            record.wrapCount = NextLap(record.wrapCount);
        }
        // After a wrap the cached end still belongs to the old lap, so it is recomputed before the
        // comparison.
        RefreshWritableEnd();
        if (end > record.end)
            WaitUntilAvailable(true, end);
        break;
    }
    record.position = end;
    return true;
}

void* ThreadedRingBuffer::GetWriteDataPointer(int size, int alignment)
{
    if (size < 0)
    {
        ReportRingError("Invalid ring buffer write of %d bytes (alignment %d)", size, alignment);
        return nullptr;
    }
    // Alignment applies to the offset, not the address: position 10, alignment 8 and 4 bytes claim
    // [16, 20). Reserve may reset offset or reallocate m_Data, so the pointer is formed after it.
    int offset = AlignUp(m_WriteRecord->position, alignment);
    int end = offset + size;
    if (!Reserve(offset, end))
        return nullptr;
    return m_Data + offset;
}

void ThreadedRingBuffer::CommitWrite()
{
    if (m_Mode == kModeReadOnly)
        return;
    // Publishing comes before the flag check; in the opposite order a reader could fall asleep
    // between the two and miss these bytes.
    Publish(m_WriteRecord);
    if (m_Mode == kModeThreaded)
        WakeIfWaiting(m_ReaderWaiting, m_ReaderSemaphore);
}

// Writer and reader must arrive at the same chunk size, so both need the same chunkSize and
// capacity. A 1024-byte ring caps a chunk at 1024 / 2 - 8 = 504, or 512 with size word and marker.
int ThreadedRingBuffer::EffectiveChunkSize(int chunkSize) const
{
    if (chunkSize < 4)
        chunkSize = 4;
    chunkSize &= ~3;
    // In a ring the size word, one chunk and its marker must fit at once.
    if (IsRing())
        chunkSize = std::max(4, std::min(chunkSize, (m_Capacity / 2 - 8) & ~3));
    return chunkSize;
}

void ThreadedRingBuffer::WriteChunked(const void* data, int size, int alignment, int chunkSize)
{
    if (size < 0 || (size > 0 && data == nullptr))
    {
        ReportRingError("Invalid chunked write of %d bytes (alignment %d)", size, alignment);
        size = 0; // keep the stream readable: an empty blob
    }
    WriteValueType<SInt32>(size);
    const int chunk = EffectiveChunkSize(chunkSize);
    const char* bytes = static_cast<const char*>(data);
    for (int done = 0; done < size;)
    {
        const int n = std::min(chunk, size - done);
        // At alignment 4, 10 bytes in chunks of 4 go out as 4, 4 and 2 padded to 4, which makes 4
        // + 3 * 8 = 28 bytes with size word and markers. ReadChunked ignores the padding.
        if (char* p = static_cast<char*>(GetWriteDataPointer(AlignUp(n, 4), alignment)))
            std::memcpy(p, bytes + done, static_cast<size_t>(n));
        WriteValueType<SInt32>(kChunkMarker);
        CommitWrite();
        done += n;
    }
    // Publishes the size word of an empty blob, for which the loop does not run.
    CommitWrite();
}

int ThreadedRingBuffer::ReserveRead(int size, int alignment)
{
    if (size < 0)
    {
        ReportRingError("Invalid ring buffer read of %d bytes (alignment %d)", size, alignment);
        return -1;
    }
    RingBufferRecord& record = *m_ReadRecord;
    int offset = AlignUp(record.position, alignment);
    int end = offset + size;
    if (end > record.end)
    {
        switch (m_Mode)
        {
        case kModeReadOnly:
        case kModeGrowable:
            if (m_Mode == kModeGrowable)
                record.end = m_WriteRecord->position;
            if (end > record.end)
            {
                ReportRingError("Read of %d bytes past the end of a %d-byte buffer", size, record.end);
                return -1;
            }
            break;
        case kModeThreaded:
        case kModeExternal:
            if (end > m_Capacity)
            {
                if (size > m_Capacity)
                {
                    ReportRingError("A read of %d bytes cannot fit a ring of %d bytes", size, m_Capacity);
                    return -1;
                }
                offset = 0;
                end = size;
                record.position = 0;
                record.wrapCount = NextLap(record.wrapCount);
            }
            RefreshReadableEnd();
            if (end > record.end)
                WaitUntilAvailable(false, end);
            break;
        }
    }
    // The bytes stay claimed until ReleaseRead publishes this position, so the writer cannot
    // overwrite them while the caller still uses them.
    record.position = end;
    return offset;
}

void* ThreadedRingBuffer::GetReadDataPointer(int size, int alignment)
{
    const int offset = ReserveRead(size, alignment);
    return offset < 0 ? nullptr : m_Data + offset;
}

void ThreadedRingBuffer::ReleaseRead()
{
    if (!IsRing())
    {
        m_ReadRecord->releasedPosition = m_ReadRecord->position;
        m_ReadRecord->releasedWrap = m_ReadRecord->wrapCount;
        return;
    }
    Publish(m_ReadRecord);
    if (m_Mode == kModeThreaded)
        WakeIfWaiting(m_WriterWaiting, m_WriterSemaphore);
}

int ThreadedRingBuffer::ReadChunked(void* destination, int destinationSize, int alignment, int chunkSize)
{
    const SInt32 total = ReadValueType<SInt32>();
    if (total < 0)
    {
        ReportRingError("Corrupt chunked data: total size %d (read position %d)", total, m_ReadRecord->position);
        ReleaseRead();
        return 0;
    }
    const int chunk = EffectiveChunkSize(chunkSize);
    char* out = static_cast<char*>(destination);
    for (int done = 0; done < total;)
    {
        const int n = std::min(chunk, total - done);
        const char* p = static_cast<const char*>(GetReadDataPointer(AlignUp(n, 4), alignment));
        if (p == nullptr)
            return done;
        // A short destination gets the front of the blob while the rest is still consumed: 10
        // bytes in chunks of 4 into 6 copy 4, then 2, then none, and the result is still 10.
        if (out != nullptr && done < destinationSize)
            std::memcpy(out + done, p, static_cast<size_t>(std::min(n, destinationSize - done)));
        const SInt32 marker = ReadValueType<SInt32>();
        if (marker != kChunkMarker)
            ReportRingError("Corrupt chunked data: marker %d after %d bytes", marker, done + n);
        // Releasing after each chunk frees room for a writer still sending the rest; a blob larger
        // than the ring would otherwise stall both sides.
        ReleaseRead();
        done += n;
    }
    if (total == 0)
        ReleaseRead();
    if (out != nullptr && total > destinationSize)
        ReportRingError("A chunked blob of %d bytes was cut to its %d-byte destination", total, destinationSize);
    return total;
}

bool ThreadedRingBuffer::HasDataToRead()
{
    RingBufferRecord& record = *m_ReadRecord;
    switch (m_Mode)
    {
    case kModeReadOnly: return record.position < record.end;
    case kModeGrowable: return record.position < m_WriteRecord->position;
    case kModeThreaded:
    case kModeExternal:
    {
        const SInt32 writerWrap = LoadShared(m_WriteRecord->releasedWrap);
        const SInt32 writerPosition = LoadShared(m_WriteRecord->releasedPosition);
        const SInt32 laps = LapDifference(writerWrap, record.wrapCount);
        return laps > 0 || (laps == 0 && writerPosition > record.position);
    }
    }
    return false;
}
