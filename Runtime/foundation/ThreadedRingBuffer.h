#pragma once
// A byte queue between one writer and one reader: the main thread's command
// stream to the render thread, display-list recordings and their playback.
//
// Modes:
//   kModeThreaded  ring shared by two threads; each side sleeps on its own
//                  semaphore when it must wait.
//   kModeReadOnly  reads over caller memory (playback of a recording).
//   kModeGrowable  single-thread buffer that grows as it is written.
//   kModeExternal  ring over a caller block whose first 40 bytes hold the two
//                  position records; no semaphores, a waiting side polls.
//
// Positions are published with release stores and read with acquire loads,
// so the bytes before a published position are complete when the other side
// sees it. A lap counter tells a full ring from an empty one.
#include <atomic>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Semaphore.h"
#include "Runtime/foundation/Types.h"

// One side's position record (20 bytes; two of them head an external block).
struct RingBufferRecord
{
    SInt32 position;         // next byte this side reserves
    SInt32 end;              // how far it may go in this lap without asking the other side
    SInt32 wrapCount;        // laps completed
    SInt32 releasedPosition; // published position
    SInt32 releasedWrap;     // published lap
};
static_assert(sizeof(RingBufferRecord) == 20, "the external block header is two 20-byte records");

class ThreadedRingBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
        kModeExternal = 3
    };
    static constexpr int kDefaultGrowStep = 8192;
    static constexpr int kBlockHeaderSize = 2 * static_cast<int>(sizeof(RingBufferRecord));
    static constexpr int kDefaultChunkSize = 4096;
    static constexpr SInt32 kChunkMarker = 1234;

    // Empty and read-only, without a buffer.
    ThreadedRingBuffer();
    ~ThreadedRingBuffer();
    ThreadedRingBuffer(const ThreadedRingBuffer&) = delete;
    ThreadedRingBuffer& operator=(const ThreadedRingBuffer&) = delete;

    // kModeThreaded allocates the data 16-byte aligned; kModeGrowable with
    // capacity 0 allocates on the first write; kModeExternal allocates its
    // own block (header included).
    void Create(Mode mode, int capacity, MemoryLabel label = kMemGfxThread);
    // kModeExternal over the caller's block; capacity = blockSize - 40.
    void CreateOverBlock(void* block, int blockSize);
    // Frees owned data and returns to the empty read-only state.
    void Destroy();
    // kModeReadOnly over caller memory, readable up to size.
    void InitReadOnly(const void* data, int size);
    // Both records cleared; the writer may use the whole capacity again.
    void Clear();

    // Writer side.
    // Makes room for [offset, end): grows a growable buffer, wraps a ring to
    // offset 0 when end passes the capacity and waits for the reader to free
    // the space. The bytes are then claimed. False (and logged) when the
    // request can never fit.
    bool Reserve(int& offset, int& end);
    // Claims size bytes at the next multiple of alignment; null when it cannot.
    void* GetWriteDataPointer(int size, int alignment);
    template<class T>
    void WriteValueType(const T& value, int alignment = 4)
    {
        if (void* p = GetWriteDataPointer(static_cast<int>(sizeof(T)), alignment))
            __builtin_memcpy(p, &value, sizeof(T));
    }
    // Publishes everything written so far and wakes a waiting reader.
    void CommitWrite();
    // Total size word, then chunks of at most chunkSize bytes padded to 4, each
    // followed by the marker word and a commit; a final commit. A blob larger
    // than the ring passes because each chunk is committed on its own.
    void WriteChunked(const void* data, int size, int alignment = 4, int chunkSize = kDefaultChunkSize);

    // Reader side.
    // Reserves size bytes at the next multiple of alignment, waiting for the
    // writer when they are not committed yet. Returns their offset, or -1
    // (logged) when they can never arrive.
    int ReserveRead(int size, int alignment = 4);
    void* GetReadDataPointer(int size, int alignment);
    // A value-initialised T when the read fails.
    template<class T>
    T ReadValueType(int alignment = 4)
    {
        T value{};
        if (const void* p = GetReadDataPointer(static_cast<int>(sizeof(T)), alignment))
            __builtin_memcpy(&value, p, sizeof(T));
        return value;
    }
    // Gives the bytes read so far back to the writer.
    void ReleaseRead();
    // Reads a blob written by WriteChunked into destination (none: skip it),
    // copying at most destinationSize bytes. Returns the blob's total size.
    int ReadChunked(void* destination, int destinationSize, int alignment = 4, int chunkSize = kDefaultChunkSize);
    // True when committed bytes are waiting beyond the read position (no wait).
    bool HasDataToRead();

    Mode GetMode() const { return m_Mode; }
    char* GetData() const { return m_Data; }
    int GetCapacity() const { return m_Capacity; }
    // The write offset of a growable buffer, else the capacity.
    int GetUsedSize() const { return m_Mode == kModeGrowable ? m_WriteRecord->position : m_Capacity; }
    int GetReadPosition() const { return m_ReadRecord->position; }
    int GetWritePosition() const { return m_WriteRecord->position; }
    void SetGrowStep(int step) { m_GrowStep = step > 0 ? step : kDefaultGrowStep; }

    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    void ResetWriterWaitTime() { m_WriterWaitTime = 0.0; }
    void ResetReaderWaitTime() { m_ReaderWaitTime = 0.0; }
    // True while that side sleeps for the other (threaded mode).
    bool IsReaderWaiting() const { return m_ReaderWaiting.load(std::memory_order_seq_cst) != 0; }
    bool IsWriterWaiting() const { return m_WriterWaiting.load(std::memory_order_seq_cst) != 0; }

private:
    bool IsRing() const { return m_Mode == kModeThreaded || m_Mode == kModeExternal; }
    void ResetRecords();
    bool Grow(int end);
    void RefreshWritableEnd();
    void RefreshReadableEnd();
    // Sleeps (or polls, in the external mode) until the side's end reaches end.
    void WaitUntilAvailable(bool writer, int end);
    static void WakeIfWaiting(std::atomic<int>& waiting, Semaphore& semaphore);
    static void Publish(RingBufferRecord* record);
    int EffectiveChunkSize(int chunkSize) const;

    Mode m_Mode;
    char* m_Data;
    int m_Capacity;
    int m_GrowStep;
    RingBufferRecord* m_ReadRecord;
    RingBufferRecord* m_WriteRecord;
    RingBufferRecord m_Records[2];
    Semaphore m_WriterSemaphore; // the writer sleeps here for space
    Semaphore m_ReaderSemaphore; // the reader sleeps here for data
    std::atomic<int> m_WriterWaiting;
    std::atomic<int> m_ReaderWaiting;
    double m_ReaderWaitTime;
    double m_WriterWaitTime;
    void* m_OwnedBlock;
    MemoryLabel m_Label;
};
