/*
 * Unpacks a web stream on a worker thread while it is still being downloaded. FeedData packs
 * incoming bytes into a bounded queue of fixed-size blocks; RunWorker takes them off, parses the
 * header from the first one and pushes the payload into a FileStream held in memory or in the disk
 * cache. UpdateLevels compares the bytes processed so far with the level ends in the header and so
 * decides how many levels count as loaded. m_PendingMutex guards the queue, while the registry
 * mutex guards the list of streams, the reference counts and the replacement of m_FileStream. No
 * thread may join a worker while holding the registry mutex, because the worker takes it too.
 */
#include "Runtime/persistence/KavraWebStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"

namespace
{

// Upper bound for each wait. The quit, error and completion flags are set without holding
// m_PendingMutex, so a notification can arrive just before a wait begins; the flag is then noticed
// after 50 ms at the latest.
constexpr auto kWorkerPoll = std::chrono::milliseconds(50);
// Up to this many released blocks are kept for reuse; further ones go back to the allocator.
constexpr size_t kPooledBlocks = 4;

// The registry: a circular list with a sentinel, one recursive mutex that
// also guards reference counts and file-stream replacement.
struct WebStreamRegistry
{
    Mutex mutex;
    int count = 0;
};

WebStreamRegistry& Registry()
{
    // Allocated once and not deleted, so streams destroyed late in the program's exit still find a
    // valid mutex.
    static WebStreamRegistry* registry = new WebStreamRegistry();
    return *registry;
}

struct WebStreamBlockPool
{
    std::vector<UInt8*> freeBlocks;
    std::mutex mutex;
};

WebStreamBlockPool& BlockPool()
{
    static WebStreamBlockPool* pool = new WebStreamBlockPool();
    return *pool;
}

void ReleaseBlockPool()
{
    WebStreamBlockPool& pool = BlockPool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (UInt8* block : pool.freeBlocks)
        FreeWithLabel(block, kMemFile);
    pool.freeBlocks.clear();
}

} // namespace

struct WebStreamRegistryAccess
{
    // The sentinel's links; streams are linked between them.
    static KavraWebStream*& Head()
    {
        // Null for an empty list. Otherwise it points at the first real stream, whose m_Prev is
        // the last one.
        static KavraWebStream* head = nullptr;
        return head;
    }
    static void Link(KavraWebStream* stream)
    {
        Mutex::AutoLock lock(Registry().mutex);
        KavraWebStream*& head = Head();
        if (head == nullptr)
        {
            stream->m_Prev = stream->m_Next = stream;
            head = stream;
        }
        else
        {
            // Inserts before the head, which in a circular list is the end. Linking C to A, B sets
            // C's neighbours to A and B, then B's next and A's previous to C. The old tail must be
            // updated through head->m_Prev before that link is overwritten.
            stream->m_Next = head;
            stream->m_Prev = head->m_Prev;
            head->m_Prev->m_Next = stream;
            head->m_Prev = stream;
        }
        ++Registry().count;
    }
    static void Unlink(KavraWebStream* stream)
    {
        Mutex::AutoLock lock(Registry().mutex);
        // A null link marks a stream that is not in the list. That makes repeated calls harmless:
        // UpdateLevels, Cleanup and the destructor may each unlink the same stream.
        if (stream->m_Next == nullptr)
            return;
        KavraWebStream*& head = Head();
        if (stream->m_Next == stream)
        {
            head = nullptr;
        }
        else
        {
            stream->m_Prev->m_Next = stream->m_Next;
            stream->m_Next->m_Prev = stream->m_Prev;
            if (head == stream)
                head = stream->m_Next;
        }
        stream->m_Prev = stream->m_Next = nullptr;
        --Registry().count;
    }
    static void UpdateAll()
    {
        // Held for the whole pass. A stream's destructor needs this mutex before it can end, so
        // the collected pointers stay valid, and UpdateLevels can lock again because the mutex is
        // recursive.
        Mutex::AutoLock lock(Registry().mutex);
        // UpdateLevels may unlink the stream it updates: collect first.
        std::vector<KavraWebStream*> streams;
        if (KavraWebStream* head = Head())
        {
            KavraWebStream* s = head;
            do
            {
                streams.push_back(s);
                s = s->m_Next;
            } while (s != head);
        }
        for (KavraWebStream* s : streams)
            s->UpdateLevels();
    }
    // Shutdown: stop every worker and empty the list.
    static void Cleanup()
    {
        // Workers take the registry mutex: join them outside it.
        std::vector<KavraWebStream*> streams;
        {
            Mutex::AutoLock lock(Registry().mutex);
            while (KavraWebStream* head = Head())
            {
                streams.push_back(head);
                // Moves the head on, so the loop ends with an empty list. The streams are not
                // deleted here; their owners still release them.
                Unlink(head);
            }
        }
        for (KavraWebStream* stream : streams)
        {
            stream->m_Quit = true;
            stream->m_PendingChanged.notify_all();
            stream->m_Worker.Join(true);
        }
    }
};

namespace
{
void CleanupWebStreams()
{
    // Workers hand their blocks back to the pool, so they must have ended before it is emptied.
    WebStreamRegistryAccess::Cleanup();
    ReleaseBlockPool();
}
RegisterRuntimeInitializeAndCleanup s_WebStreamCleanup(nullptr, CleanupWebStreams);
} // namespace

void UpdateAllWebStreams()
{
    WebStreamRegistryAccess::UpdateAll();
}

int GetRegisteredWebStreamCount()
{
    Mutex::AutoLock lock(Registry().mutex);
    // Counts linked streams, not living ones: a stream leaves the list once its last level is
    // loaded.
    return Registry().count;
}

KavraWebStream::KavraWebStream(std::string_view cacheName, int cacheVersion, UInt32 expectedCRC)
    : m_CacheName(cacheName), m_CacheVersion(cacheVersion), m_ExpectedCRC(expectedCRC)
{
    m_Worker.SetName("KavraWebStream");
    WebStreamRegistryAccess::Link(this);
    // Started last, because the worker may run at once and uses the other members.
    m_Worker.Start(DecompressionThread, this, 0, -1);
}

KavraWebStream::~KavraWebStream()
{
    m_Quit = true;
    m_PendingChanged.notify_all();
    // After the join nothing else processes blocks, so the file stream and the queue can be taken
    // apart.
    m_Worker.Join(true);
    {
        // The stream is still linked, so UpdateAll may reach it from another thread. It then finds
        // no file stream and returns.
        Mutex::AutoLock lock(Registry().mutex);
        m_FileStream.reset();
    }
    std::deque<std::pair<UInt32, UInt8*>> pending;
    {
        std::lock_guard<std::mutex> lock(m_PendingMutex);
        pending.swap(m_PendingBlocks);
    }
    // The queue was swapped out first so that blocks are released without m_PendingMutex held.
    for (auto& node : pending)
        ReleaseStreamBlock(node.second);
    WebStreamRegistryAccess::Unlink(this);
}

void KavraWebStream::Retain()
{
    Mutex::AutoLock lock(Registry().mutex);
    ++m_RefCount;
}

void KavraWebStream::Release()
{
    bool destroy = false;
    {
        Mutex::AutoLock lock(Registry().mutex);
        if (m_RefCount <= 1)
            destroy = true;
        else
            --m_RefCount;
    }
    // Must happen outside the lock: the destructor joins the worker, which may itself be waiting
    // for the registry mutex.
    if (destroy)
        delete this;
}

EngineString KavraWebStream::GetErrorMessage()
{
    Mutex::AutoLock lock(m_MessageMutex);
    return m_ErrorMessage;
}

EngineString KavraWebStream::GetCacheName()
{
    Mutex::AutoLock lock(Registry().mutex);
    return m_CacheName;
}

void KavraWebStream::Fail(std::string_view message)
{
    {
        Mutex::AutoLock lock(m_MessageMutex);
        // Stored before m_Error is set, so whoever sees the flag also finds the message.
        m_ErrorMessage = message;
    }
    m_Error = true;
    m_PendingChanged.notify_all();
}

// Returns an empty block, or null after an error, on quit or when memory runs out. A full queue
// makes the caller wait here, which slows the download to the speed of the worker.
UInt8* KavraWebStream::AcquireStreamBlock()
{
    // Reserves a slot first and gives it back if that passed the limit, so several threads cannot
    // overshoot together. Every block handed out keeps one slot until ReleaseStreamBlock.
    while (m_PendingBlockCount.fetch_add(1) + 1 > kWebStreamMaxPendingBlocks)
    {
        m_PendingBlockCount.fetch_sub(1);
        if (m_Error || m_Quit)
            return nullptr;
        std::unique_lock<std::mutex> lock(m_PendingMutex);
        m_PendingChanged.wait_for(lock, kWorkerPoll);
    }
    {
        WebStreamBlockPool& pool = BlockPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (!pool.freeBlocks.empty())
        {
            UInt8* block = pool.freeBlocks.back();
            pool.freeBlocks.pop_back();
            return block;
        }
    }
    UInt8* block = static_cast<UInt8*>(MallocWithLabel(kWebStreamFeedBlockSize, 16, kMemFile,
                                                       kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    // No block came of the reserved slot, so it is returned.
    if (block == nullptr)
        m_PendingBlockCount.fetch_sub(1);
    return block;
}

void KavraWebStream::ReleaseStreamBlock(UInt8* block)
{
    m_PendingBlockCount.fetch_sub(1);
    {
        WebStreamBlockPool& pool = BlockPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.freeBlocks.size() < kPooledBlocks)
        {
            pool.freeBlocks.push_back(block);
            // Null marks the block as owned by the pool. A surplus block is freed below, outside
            // the pool's lock.
            block = nullptr;
        }
    }
    if (block != nullptr)
        FreeWithLabel(block, kMemFile);
    m_PendingChanged.notify_all();
}

// Tops up the last queued block before taking a new one. If it has room for 100 bytes and 250
// arrive, the first round copies 100 and the second puts 150 into a new block. Calls must not
// overlap, or the bytes would be queued out of order.
void KavraWebStream::FeedData(const UInt8* bytes, size_t length, bool last)
{
    while (length > 0)
    {
        UInt8* block = nullptr;
        UInt32 fill = 0;
        {
            std::unique_lock<std::mutex> lock(m_PendingMutex);
            if (!m_PendingBlocks.empty() && m_PendingBlocks.back().first < kWebStreamFeedBlockSize)
            {
                fill = m_PendingBlocks.back().first;
                block = m_PendingBlocks.back().second;
                // Taken off the queue while it is filled, so the worker cannot process it during
                // the unlocked copy.
                m_PendingBlocks.pop_back();
            }
        }
        if (block == nullptr)
        {
            block = AcquireStreamBlock();
            if (block == nullptr)
                break;
        }
        const UInt32 copy = static_cast<UInt32>(std::min<size_t>(kWebStreamFeedBlockSize - fill, length));
        std::memcpy(block + fill, bytes, copy);
        bytes += copy;
        length -= copy;
        {
            std::lock_guard<std::mutex> lock(m_PendingMutex);
            m_PendingBlocks.emplace_back(fill + copy, block);
        }
        m_PendingChanged.notify_all();
    }
    if (last)
    {
        // Set only after the last bytes are queued, since RunWorker takes an empty queue with this
        // flag as the end of the stream.
        m_DownloadComplete = true;
        m_PendingChanged.notify_all();
    }
}

void* KavraWebStream::DecompressionThread(void* self)
{
    static_cast<KavraWebStream*>(self)->RunWorker();
    return nullptr;
}

void KavraWebStream::RunWorker()
{
    while (!m_Quit)
    {
        // Read before the queue is examined. The other way round, a final block queued between the
        // two checks would be missed and the stream closed without it.
        const bool complete = m_DownloadComplete;
        std::unique_lock<std::mutex> lock(m_PendingMutex);
        if (m_PendingBlocks.empty())
        {
            if (complete)
            {
                lock.unlock();
                if (CheckLength())
                    Finish();
                return;
            }
        }
        else if (m_PendingBlocks.front().first == kWebStreamFeedBlockSize || complete)
        {
            // While the download runs only full blocks are taken, as FeedData may still add to a
            // partial one. After its end the remaining partial block is taken as well.
            const auto node = m_PendingBlocks.front();
            m_PendingBlocks.pop_front();
            lock.unlock();
            // Runs without the queue lock, so FeedData can go on queueing during decompression.
            const bool ok = ProcessBlock(node.second, node.first);
            ReleaseStreamBlock(node.second);
            if (!ok)
                return;
            continue;
        }
        m_PendingChanged.wait_for(lock, kWorkerPoll);
    }
    // Reached only when m_Quit ends the loop; the other exits have already completed or cancelled
    // the file stream where there was one.
    Mutex::AutoLock lock(Registry().mutex);
    if (m_FileStream)
        m_FileStream->Cancel();
}

bool KavraWebStream::ParseHeader(const UInt8*& block, UInt32& length)
{
    KavraWebStreamHeader header;
    // A result of "needs more data" fails too. The first block is either full or the entire
    // download, so the header has to fit into one feed block.
    if (ParseKavraWebStreamHeader(block, block + length, header) != kWebStreamHeaderComplete)
    {
        Fail("Invalid Kavra Web File (Can't parse header).");
        m_Quit = true;
        return false;
    }
    m_Header = std::move(header);
    // Both arguments are references: the caller goes on with the payload that follows the header.
    block += m_Header.headerSize;
    length -= m_Header.headerSize;
    m_HeaderParsed = true;
    return true;
}

void KavraWebStream::CreateFileStream()
{
    Mutex::AutoLock lock(Registry().mutex);
    if (!m_Header.complete)
        return;
    FileStreamPtr stream;
    if (!m_CacheName.empty())
        stream = CreateDiskCacheFileStream(m_Header.compressed, m_CacheName, m_CacheVersion);
    if (!stream)
    {
        if (m_Header.compressed)
            stream = MakeLabelled<CompressedFileStreamMemory, kMemFile>();
        else
            stream = MakeLabelled<UncompressedFileStream, kMemFile>();
    }
    if (!m_Header.compressed)
    {
        UInt32 total = 0;
        // An error set here or by SetTotalSize is picked up by ProcessBlock through HasError. The
        // cast requires that an uncompressed cache stream also derives from
        // UncompressedFileStream. Compressed streams get their total while processing.
        if (!GetUncompressedPayloadSize(m_Header, total))
            stream->SetError("Invalid Kavra Web File (Can't parse header).");
        else
            static_cast<UncompressedFileStream*>(stream.get())->SetTotalSize(total);
    }
    stream->SetExpectedCRC(m_ExpectedCRC);
    // Published last and under the mutex, so UpdateLevels sees either no stream or one that is
    // fully set up.
    m_FileStream = std::move(stream);
}

bool KavraWebStream::ProcessBlock(const UInt8* block, UInt32 length)
{
    if (!m_HeaderParsed && !ParseHeader(block, length))
        return false;
    bool created = false;
    if (!m_FileStream)
    {
        CreateFileStream();
        created = true;
    }
    m_FileStream->Process(block, length);
    if (!m_FileStream->HasError())
    {
        // Counts payload bytes as downloaded, without the header; GetProgressForLevel compares it
        // with the compressed level ends.
        m_BytesReceived += length;
        return true;
    }
    // A cache that cannot take the first block: go on without caching.
    if (created && !m_CacheName.empty())
    {
        // The retry works only for the block that created the stream, as it still holds the
        // payload from its start. Later on the earlier blocks have been released and could not be
        // replayed.
        m_FileStream->Cancel();
        {
            Mutex::AutoLock lock(Registry().mutex);
            m_FileStream.reset();
            // With the name gone, CreateFileStream picks a memory stream, and a second failure is
            // final.
            m_CacheName.clear();
        }
        CreateFileStream();
        m_FileStream->Process(block, length);
        if (!m_FileStream->HasError())
        {
            m_BytesReceived += length;
            return true;
        }
    }
    Fail(m_FileStream->GetError());
    m_FileStream->Cancel();
    return false;
}

bool KavraWebStream::CheckLength()
{
    if (m_Error)
        return false;
    // The download is over, so a difference means that it was cut short. Without a file stream no
    // block ever arrived, and the header message is used.
    if (m_FileStream && m_FileStream->GetProcessedSize() == m_FileStream->GetTotalSize())
        return true;
    Fail(m_HeaderParsed ? "Bad file length." : "Invalid Kavra Web File (Can't parse header).");
    m_Finished = true;
    if (m_FileStream)
        m_FileStream->Cancel();
    return false;
}

void KavraWebStream::Finish()
{
    m_FileStream->Complete();
    // Fail runs before m_Finished is set, so a thread that sees the stream finished also sees its
    // error.
    if (m_FileStream->HasError())
        Fail(m_FileStream->GetError());
    m_Finished = true;
}

void KavraWebStream::UpdateLevels()
{
    Mutex::AutoLock lock(Registry().mutex);
    if (m_Error || !m_FileStream)
        return;
    const int levelCount = static_cast<int>(m_Header.levels.size());
    const int loaded = m_LevelsLoaded;
    if (loaded == levelCount)
        return;
    const UInt32 processed = m_FileStream->GetProcessedSize();
    int n = loaded;
    // Level ends of 100, 250 and 400 with 300 bytes processed give n = 2: the third level is still
    // incomplete.
    while (n < levelCount && m_Header.levels[n].uncompressedEnd <= processed)
        ++n;
    if (n == loaded)
        return;
    const int kind = m_FileStream->GetKind();
    if (kind == kCompressedFileStreamMemory || kind == kUncompressedFileStream)
    {
        // The directory may not be readable yet. The level count is then left alone, and the next
        // update tries again.
        if (!m_FileStream->ReadDirectoryFromFirstBlock(true))
            return;
    }
    else if (!m_Finished)
    {
        // Disk cache streams offer their levels only after the whole stream is finished.
        return;
    }
    m_LevelsLoaded = n;
    m_EnoughLevels = n >= static_cast<int>(m_Header.requiredLevelCount);
    // Nothing is left to update, so the stream drops out of later UpdateAll passes.
    if (n == levelCount)
        WebStreamRegistryAccess::Unlink(this);
}

void KavraWebStream::WaitForCompletion()
{
    // The worker ends by itself only after the last data was fed or after a failure, so the thread
    // that feeds the stream must not wait here before that.
    m_Worker.Join(false);
    UpdateLevels();
}

bool KavraWebStream::IsDone()
{
    // A failed stream also counts as done; callers have to look at the error separately.
    if (m_Error)
        return true;
    // With an expected CRC, loaded levels are not enough: the answer waits until Complete has run
    // and could report an error.
    if (m_ExpectedCRC != 0 && !m_Finished)
        return false;
    return m_EnoughLevels;
}

float KavraWebStream::GetProgressForLevel(int level)
{
    const int levelCount = m_HeaderParsed ? static_cast<int>(m_Header.levels.size()) : 0;
    if (level < 0 || level >= levelCount)
    {
        ErrorString("GetProgressForLevel level index is out of range");
        return 0.0f;
    }
    if (level < m_LevelsLoaded)
        return 1.0f;
    const UInt32 end = m_Header.levels[level].compressedEnd;
    // Also avoids a division by zero.
    if (end == 0)
        return 0.0f;
    // 500 bytes received for a level ending at 2000 give 0.25. The count runs on past the level's
    // end, hence the clamp.
    const float progress = float(m_BytesReceived.load()) / float(end);
    return std::clamp(progress, 0.0f, 1.0f);
}

float KavraWebStream::GetProgress()
{
    // 0 until the header is known, and 1 if it requires no levels.
    if (!m_HeaderParsed || m_Header.requiredLevelCount == 0)
        return m_HeaderParsed ? 1.0f : 0.0f;
    // Level ends are cumulative, so the last required level stands for all of them: with three
    // required, index 2 is asked.
    return GetProgressForLevel(static_cast<int>(m_Header.requiredLevelCount) - 1);
}
