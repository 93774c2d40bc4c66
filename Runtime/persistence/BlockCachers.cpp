/*
 * Supplies bytes as equal-sized blocks that a caller locks, reads through the returned [begin,
 * end) pointers and unlocks. Memory blocks are handed out in place, while file blocks are loaded
 * into buffers with a lock count and stay resident until the least recently used unlocked one is
 * evicted. The file's DirectRead and ReadThroughBlocks skip those buffers and go through ReadAt,
 * which zero-fills whatever it could not fetch. A resource image uses the same ReadAt to load a
 * companion file whole.
 */
#include "Runtime/persistence/BlockCachers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/persistence/PersistenceLog.h"

const UInt8* CacheReaderBase::GetAddressOfMemory()
{
    ReportPersistenceError("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

UInt8* CacheWriterBase::GetAddressOfMemory()
{
    ReportPersistenceError("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void CacheReaderBase::ReadThroughBlocks(void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    UInt8* out = static_cast<UInt8*>(destination);
    const size_t blockSize = GetCacheSize();
    const size_t end = position + size;
    // The last byte, not the end, picks the last block; with size 0 at position 0 that would wrap,
    // hence the early return. With 4096-byte blocks, 200 bytes at 4000 take 96 from block 0 and
    // 104 from block 1.
    for (size_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        UInt8* begin = nullptr;
        UInt8* blockEnd = nullptr;
        LockCacheBlock(static_cast<int>(block), &begin, &blockEnd);
        const size_t blockStart = block * blockSize;
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(end, blockStart + blockSize);
        const size_t valid = begin ? static_cast<size_t>(blockEnd - begin) : 0;
        // Bytes the block does not hold (past the source's end) read as zero.
        for (size_t p = from; p < to;)
        {
            const size_t inBlock = p - blockStart;
            if (inBlock < valid)
            {
                const size_t take = std::min(to, blockStart + valid) - p;
                std::memcpy(out + (p - position), begin + inBlock, take);
                p += take;
            }
            else
            {
                std::memset(out + (p - position), 0, to - p);
                p = to;
            }
        }
        UnlockCacheBlock(static_cast<int>(block));
    }
}

// Memory blocks --------------------------------------------------------

MemoryCacherReadBlocks::MemoryCacherReadBlocks(UInt8** blocks, UInt32 length, UInt32 blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    const size_t start = static_cast<size_t>(block) * m_BlockSize;
    // A block outside the data yields a null pair. The last block may be short: for a length of
    // 10000 and 4096-byte blocks, block 2 ends after 1808 bytes.
    if (block < 0 || start >= m_Length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<size_t>(m_BlockSize, m_Length - start);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    ReadThroughBlocks(destination, position, size);
}

// File -----------------------------------------------------------------

FileCacherRead::FileCacherRead(std::string_view path, UInt32 blockSize, UInt32 maxBlocks)
    : m_BlockSize(blockSize), m_MaxBlocks(maxBlocks), m_FileSize(0), m_Path(MakeAbsolutePath(path).str())
{
    m_LastBlock = m_Blocks.end();
    m_Fd = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_Fd < 0)
    {
        ReportPersistenceError("Could not open file " + m_Path + " for read");
        return;
    }
    struct stat st;
    // The length is fixed here for the cacher's life: anything but a regular file keeps 0, and a
    // larger file is capped at the highest 32-bit value.
    if (fstat(m_Fd, &st) == 0 && S_ISREG(st.st_mode))
        m_FileSize = st.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<UInt32>(st.st_size);
}

FileCacherRead::~FileCacherRead()
{
    // Buffers are freed whatever their lock count, so readers must have released their blocks by
    // now.
    for (auto& entry : m_Blocks)
        FreeWithLabel(entry.second.data, kMemFile);
    m_Blocks.clear();
    m_LastBlock = m_Blocks.end();
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool FileCacherRead::ReadAt(size_t position, void* destination, size_t size)
{
    UInt8* out = static_cast<UInt8*>(destination);
    size_t done = 0;
    if (m_Fd >= 0)
    {
        while (done < size)
        {
            // pread may return fewer bytes than asked, so the loop continues after what has
            // arrived; an interrupting signal only means another try, and 0 means the end of the
            // file.
            const ssize_t r = ::pread(m_Fd, out + done, size - done, static_cast<off_t>(position + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            done += static_cast<size_t>(r);
        }
    }
    // Never hand uninitialised bytes to an object.
    if (done < size)
        std::memset(out + done, 0, size - done);
    return done == size;
}

void FileCacherRead::DirectRead(void* destination, size_t position, size_t size)
{
    // Testing the position first keeps the subtraction from wrapping. If the report returns,
    // asking a 1000-byte file for 200 bytes at 900 gives 100 real bytes and 100 zeros.
    if (position > m_FileSize || m_FileSize - position < size)
    {
        LogReport("m_FileSize - position < size", 0, "", 0, kLogModeFatal, 0, 0);
        const size_t available = position < m_FileSize ? m_FileSize - position : 0;
        ReadAt(position, destination, available);
        std::memset(static_cast<UInt8*>(destination) + available, 0, size - available);
        return;
    }
    ReadAt(position, destination, size);
}

void FileCacherRead::ReadThroughBlocks(void* destination, size_t position, size_t size)
{
    // Bytes past the length the file had when it was opened read as zero.
    const size_t available = position < m_FileSize ? std::min<size_t>(size, m_FileSize - position) : 0;
    if (available > 0 && !ReadAt(position, destination, available) && m_Fd >= 0)
        ReportPersistenceError("Could not read from file " + m_Path + " (it is shorter than when it was opened).");
    if (available < size)
        std::memset(static_cast<UInt8*>(destination) + available, 0, size - available);
}

// Scans for the unlocked block with the smallest use stamp; false means there was no unlocked
// block to free.
bool FileCacherRead::EvictBlock()
{
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.lockCount != 0)
            continue;
        if (victim == m_Blocks.end() || it->second.lastUsed < victim->second.lastUsed)
            victim = it;
    }
    if (victim == m_Blocks.end())
        return false;
    FreeWithLabel(victim->second.data, kMemFile);
    // Erasing would leave m_LastBlock dangling, so it is reset first.
    if (victim == m_LastBlock)
        m_LastBlock = m_Blocks.end();
    m_Blocks.erase(victim);
    return true;
}

void FileCacherRead::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    // Objects are read one after another from the same block.
    auto it = m_LastBlock != m_Blocks.end() && m_LastBlock->first == block ? m_LastBlock : m_Blocks.find(block);
    const size_t blockStart = static_cast<size_t>(block) * m_BlockSize;
    // Past the file's end this is 0: the block still gets a buffer, but begin equals end, unlike
    // the null pair from MemoryCacherReadBlocks.
    const size_t valid = blockStart < m_FileSize ? std::min<size_t>(m_BlockSize, m_FileSize - blockStart) : 0;
    if (it == m_Blocks.end())
    {
        // The limit is soft: if the resident blocks are all locked, nothing is evicted and the new
        // one is added anyway; UnlockCacheBlock brings the number down later.
        if (m_Blocks.size() >= m_MaxBlocks)
            EvictBlock();
        CachedFileBlock entry;
        entry.data = static_cast<UInt8*>(MallocWithLabel(m_BlockSize, 16, kMemFile, 0, __FILE__, __LINE__));
        entry.block = block;
        entry.lockCount = 0;
        entry.lastUsed = 0;
        if (valid > 0 && !ReadAt(blockStart, entry.data, valid) && m_Fd >= 0)
            ReportPersistenceError("Could not read from file " + m_Path + " (it is shorter than when it was opened).");
        it = m_Blocks.emplace(block, entry).first;
    }
    m_LastBlock = it;
    ++m_UseClock;
    it->second.lastUsed = m_UseClock;
    ++it->second.lockCount;
    *begin = it->second.data;
    *end = it->second.data + valid;
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    auto it = m_LastBlock != m_Blocks.end() && m_LastBlock->first == block ? m_LastBlock : m_Blocks.find(block);
    if (it == m_Blocks.end())
        return;
    // Unlocks must pair with locks, as only a count of exactly 0 allows eviction. With m_MaxBlocks
    // 1 and blocks 0 and 1 locked, unlocking 0 finds 2 > 1 and frees it.
    if (--it->second.lockCount == 0 && m_Blocks.size() > m_MaxBlocks)
        EvictBlock();
}

// Resource images ------------------------------------------------------

ResourceImage::ResourceImage(std::string_view imagePath, bool streamed) : path(imagePath)
{
    // A streamed image keeps null data and size 0, so only its path is usable and
    // FetchResourceImageData returns null for it.
    if (streamed)
        return;
    FileCacherRead file(imagePath, 4096, 1);
    size = file.GetFileSize();
    // An empty or unopened file still asks for one byte so that data is not null, which
    // FetchResourceImageData takes as not loaded.
    data = static_cast<UInt8*>(MallocWithLabel(size ? size : 1, 16, kMemResource, 0, __FILE__, __LINE__));
    if (!file.ReadAt(0, data, size))
        ReportPersistenceError("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    FreeWithLabel(data, kMemResource);
}

// Time -----------------------------------------------------------------

UInt64 GetMonotonicTicks()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Only the difference between two readings is meaningful; 2 s and 5 ns become 2000000005.
    return static_cast<UInt64>(ts.tv_sec) * 1000000000ull + static_cast<UInt64>(ts.tv_nsec);
}

UInt64 TicksToNanoseconds(UInt64 ticks)
{
    // The monotonic clock counts nanoseconds: time base 1/1.
    const UInt64 numerator = 1;
    const UInt64 denominator = 1;
    return ticks * numerator / denominator;
}
