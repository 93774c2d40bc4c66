/*
 * Moves a read or write cursor over a cacher's equal-sized blocks, holding one block locked at a
 * time; the position is the block number times the block size plus the cursor's offset. On the
 * reading side InitRead sets the window, small reads come from the locked block, and whatever
 * crosses its end goes through CheckBounds and SetPosition, which swaps the lock. A failed check
 * sticks until the next window is set. On the writing side InitWrite comes first and
 * CompleteWriting last, since the final cursor position becomes the size.
 */
#include "Runtime/persistence/BlockCachedReader.h"

#include <algorithm>

#include "Runtime/persistence/PersistenceLog.h"

BlockCachedReader::~BlockCachedReader()
{
    if (m_Block != -1)
        UnlockBlock();
}

void BlockCachedReader::LockBlock(int block)
{
    m_Cacher->LockCacheBlock(block, &m_Begin, &m_End);
    m_Block = block;
    // The unclipped end is kept because the next object may use this block under another window.
    // With 4096-byte blocks and a window ending at 5000, block 1 gets m_End at m_Begin + 904.
    m_BlockEnd = m_End;
    ClipBlockToWindow();
}

void BlockCachedReader::UnlockBlock()
{
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
}

void BlockCachedReader::InitReadInNewBlock(CacheReaderBase& cacher, size_t position, size_t size)
{
    // A block kept from the last object of the same cacher stays locked, and
    // the cacher's sizes with it (a cacher's length is fixed while it is read).
    const bool kept = m_Block != -1 && m_Cacher == &cacher;
    if (m_Block != -1 && !kept)
        UnlockBlock();
    if (!kept)
    {
        m_Cacher = &cacher;
        m_CacheSize = cacher.GetCacheSize();
        m_FileSize = cacher.GetFileSize();
    }
    // The window must be set before the block is locked or clipped, since ClipBlockToWindow reads
    // its end. This also clears the failed flag and the active resource image, so an image has to
    // be chosen afterwards.
    SetWindow(position, size > SIZE_MAX - position ? SIZE_MAX : position + size);
    const size_t keptStart = static_cast<size_t>(m_Block) * m_CacheSize;
    // A position before the kept block wraps to a huge difference and fails the test: with block 2
    // of 4096 bytes kept (start 8192), 9000 gives 808 and stays, while 8000 wraps and BlockOf
    // picks block 1.
    const int block = kept && position - keptStart < m_CacheSize ? m_Block : BlockOf(position);
    if (block == m_Block)
    {
        ClipBlockToWindow();
    }
    else
    {
        if (m_Block != -1)
            UnlockBlock();
        LockBlock(block);
    }
    m_Current = m_Begin;
    // The window's start lies in the file: the position is set directly.
    if (KAVRA_LIKELY(position <= m_FileSize && m_Begin != nullptr))
        m_Current = m_Begin + (position - static_cast<size_t>(block) * m_CacheSize);
    else
        SetPosition(position);
}

bool BlockCachedReader::CheckBounds(size_t position, size_t length)
{
    if (m_Failed)
        return false;
    // Capping the sum keeps a huge length from wrapping to a small end that would pass the test.
    const size_t end = length > SIZE_MAX - position ? SIZE_MAX : position + length;
    const size_t fileSize = m_FileSize;
    if (KAVRA_LIKELY(end <= fileSize && end <= m_WindowEnd && position >= m_WindowStart))
        return true;
    const EngineString path = m_Cacher->GetPathName();
    if (end > fileSize)
        ReportReadOutOfBounds(path, end, ">", fileSize);
    if (end > m_WindowEnd)
        ReportReadOutOfBounds(path, end, ">", m_WindowEnd);
    if (position < m_WindowStart)
        ReportReadOutOfBounds(path, end, "<", m_WindowStart);
    m_Failed = true;
    // Every later read takes the checked path and reads zeros.
    m_End = m_Begin;
    return false;
}

void BlockCachedReader::SetPosition(size_t position)
{
    CheckBounds(position, 0);
    if (m_Failed)
        return;
    const int block = BlockOf(position);
    if (block != m_Block)
    {
        // Releasing the old block first lets a cacher limited to one block evict it to make room
        // for the new one.
        if (m_Block != -1)
            UnlockBlock();
        LockBlock(block);
    }
    m_Current = m_Begin + (position - static_cast<size_t>(block) * m_CacheSize);
}

void BlockCachedReader::Read(void* destination, size_t n)
{
    UInt8* out = static_cast<UInt8*>(destination);
    size_t position = GetPosition();
    // The whole request is zeroed and the cursor stays put, even if part was readable: 8 bytes at
    // 196 in a window ending at 200 all come back as zero.
    if (!CheckBounds(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    while (n > 0)
    {
        // The cursor may sit at or past the locked block's end, so each round seeks again. With
        // 4096-byte blocks, 8 bytes at 4092 arrive as 4 from block 0 and 4 from block 1.
        SetPosition(position);
        const size_t available = m_End > m_Current ? static_cast<size_t>(m_End - m_Current) : 0;
        if (available == 0)
        {
            // Only possible when the cacher hands out fewer bytes than its
            // length promised; never copy from outside the block.
            std::memset(out, 0, n);
            m_Failed = true;
            return;
        }
        const size_t take = std::min(available, n);
        std::memcpy(out, m_Current, take);
        m_Current += take;
        out += take;
        n -= take;
        position += take;
    }
}

void BlockCachedReader::ReadBlocksAcross(void* destination, size_t n)
{
    UInt8* out = static_cast<UInt8*>(destination);
    const size_t position = GetPosition();
    if (!CheckBounds(position, n))
    {
        std::memset(out, 0, n);
        return;
    }
    size_t done = 0;
    // Finish the current block first.
    if (position % m_CacheSize != 0)
    {
        // With 4096-byte blocks, 10000 bytes at 5000 split into 3192 up to the boundary at 8192,
        // one whole block read directly, and 2712 through Read.
        const size_t head = std::min(m_CacheSize - position % m_CacheSize, n);
        Read(out, head);
        done = head;
    }
    // Whole blocks straight into the destination.
    const size_t p = position + done;
    const size_t fileSize = m_FileSize;
    const size_t limit = std::min(fileSize, position + n);
    const size_t wholeBlocks = limit > p ? (limit - p) / m_CacheSize : 0;
    if (wholeBlocks >= 1)
    {
        const size_t bytes = wholeBlocks * m_CacheSize;
        m_Cacher->DirectRead(out + done, p, bytes);
        // This may push the cursor beyond the locked block; it then serves only to compute the
        // position, from which the next read seeks.
        m_Current += bytes;
        done += bytes;
    }
    while (done < n)
    {
        const size_t piece = std::min(m_CacheSize, n - done);
        Read(out + done, piece);
        done += piece;
    }
}

const UInt8* BlockCachedReader::FetchResourceImageData(size_t offset, size_t size)
{
    if (m_ActiveResourceImage == nullptr || m_ActiveResourceImage->data == nullptr)
    {
        ReportPersistenceError("Resource image for '" + m_Cacher->GetPathName() + "' couldn't be loaded!");
        return nullptr;
    }
    const UInt64 end = static_cast<UInt64>(offset) + static_cast<UInt64>(size);
    if (end > m_ActiveResourceImage->size || end < offset)
    {
        ReportPersistenceError("Resource image for '" + m_Cacher->GetPathName() + "' is out of bounds!");
        return nullptr;
    }
    return m_ActiveResourceImage->data + offset;
}

void BlockCachedReader::GetResourceImageReference(UInt32 first, UInt32 second, ResourceImageReference& out) const
{
    out.offset = static_cast<SInt32>(second);
    out.size = static_cast<SInt32>(first);
    out.path = m_ActiveResourceImage ? m_ActiveResourceImage->path : EngineString();
}

// Writer ---------------------------------------------------------------

void BlockCachedWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_Block = 0;
    cacher.LockCacheBlock(0, &m_Begin, &m_End);
    m_Current = m_Begin;
}

void BlockCachedWriter::SetPosition(size_t position)
{
    const size_t cacheSize = m_Cacher->GetCacheSize();
    const int block = static_cast<int>(position / cacheSize);
    if (block != m_Block)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Cacher->LockCacheBlock(block, &m_Begin, &m_End);
    }
    m_Current = m_Begin + (position - static_cast<size_t>(block) * cacheSize);
}

void BlockCachedWriter::Write(const void* source, size_t n)
{
    const UInt8* in = static_cast<const UInt8*>(source);
    size_t position = GetPosition();
    while (n > 0)
    {
        const size_t available = m_End > m_Current ? static_cast<size_t>(m_End - m_Current) : 0;
        const size_t take = std::min(available, n);
        std::memcpy(m_Current, in, take);
        in += take;
        n -= take;
        position += take;
        // Also moves to the next block when the write ends on a boundary.
        SetPosition(position);
    }
}

void BlockCachedWriter::WriteBlocks(const void* source, size_t n)
{
    // Strictly more room than n is required, so a write that exactly fills the block goes through
    // Write, which locks the next one.
    if (KAVRA_LIKELY(m_Current<m_End&& static_cast<size_t>(m_End - m_Current)> n))
    {
        std::memcpy(m_Current, source, n);
        m_Current += n;
        return;
    }
    Write(source, n);
}

void BlockCachedWriter::Align()
{
    while (GetPosition() & 3)
        WriteByte(0);
}

bool BlockCachedWriter::CompleteWriting()
{
    // GetPosition depends on m_Block, so the size is taken before that is reset. Data past the
    // cursor is not counted: after seeking back, return to the end before finishing.
    const size_t size = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    return m_Cacher->CompleteWriting(size);
}
