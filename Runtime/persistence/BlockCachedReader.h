#pragma once
// The cursors over a block source: BlockCachedReader and its writing twin,
// BlockCachedWriter.
#include <cstring>

#include "Runtime/persistence/BlockCachers.h"

// Walks one cacher with a current pointer into the locked block. Reads must
// stay inside the window [start, end) (one object's bytes); anything outside
// reports the file as corrupted, sets the failed flag and reads as zeros.
class BlockCachedReader
{
public:
    BlockCachedReader() = default;
    ~BlockCachedReader();
    BlockCachedReader(const BlockCachedReader&) = delete;
    BlockCachedReader& operator=(const BlockCachedReader&) = delete;

    void InitRead(CacheReaderBase& cacher, size_t position, size_t size)
    {
        // The next object of a file mostly starts in the block kept from the
        // last one: only the window changes.
        const size_t offset = position - static_cast<size_t>(m_Block) * m_CacheSize;
        if (KAVRA_LIKELY(m_Cacher == &cacher && m_Block != -1 && offset < m_CacheSize && position <= m_FileSize &&
                         m_Begin != nullptr && size <= SIZE_MAX - position))
        {
            SetWindow(position, position + size);
            ClipBlockToWindow();
            m_Current = m_Begin + offset;
            return;
        }
        InitReadInNewBlock(cacher, position, size);
    }
    // Unlocks the block (unless kept) and returns the absolute position.
    size_t End()
    {
        const size_t position = GetPosition();
        if (!IsInWindow(position))
            CheckBounds(position, 0);
        if (m_Block != -1 && !m_KeepBlock)
            UnlockBlock();
        return position;
    }
    // A reader reused for one object after another keeps its block locked
    // between them, so the next object in the same block needs no new lock.
    // The cacher must then hand out the same bytes for a block while it is
    // locked (the file and memory cachers do) and outlive the lock.
    void SetKeepBlock(bool keep) { m_KeepBlock = keep; }
    // Unlocks a kept block.
    void ReleaseBlock()
    {
        if (m_Block != -1)
            UnlockBlock();
    }

    void SetResourceImages(const ResourceImageSet& set) { m_ResourceImages = set; }
    void SetActiveResourceImage(int kind)
    {
        m_ActiveResourceImage = kind >= 0 && kind < kResourceImageCount ? m_ResourceImages.images[kind] : nullptr;
    }
    void ClearActiveResourceImage() { m_ActiveResourceImage = nullptr; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }

    void SetPosition(size_t position);
    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_Begin) + static_cast<size_t>(m_Block) * m_CacheSize;
    }
    size_t GetWindowEnd() const { return m_WindowEnd; }
    // Bytes between the current position and the window end (0 past it).
    size_t BytesLeftInWindow() const
    {
        const size_t p = GetPosition();
        return p < m_WindowEnd ? m_WindowEnd - p : 0;
    }
    bool HasFailed() const { return m_Failed; }
    // Reports a read of `length` bytes at the current position that cannot be
    // satisfied (the corruption message) and fails the reader.
    void FailRead(size_t length)
    {
        CheckBounds(GetPosition(), length);
        m_Failed = true;
        m_End = m_Begin;
    }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    // n bytes, n at most one block.
    void Read(void* destination, size_t n);
    // The next `n` bytes when they lie in the locked block and the window
    // (null otherwise; nothing is read). The caller moves past them with Skip.
    const UInt8* PeekInBlock(size_t n) const
    {
        return m_Current <= m_End && static_cast<size_t>(m_End - m_Current) >= n ? m_Current : nullptr;
    }
    // Any number of bytes; whole blocks bypass the block cache.
    void ReadBlocks(void* destination, size_t n)
    {
        if (KAVRA_LIKELY(m_Current <= m_End && static_cast<size_t>(m_End - m_Current) >= n))
        {
            std::memcpy(destination, m_Current, n);
            m_Current += n;
            return;
        }
        ReadBlocksAcross(destination, n);
    }

    template<class T>
    inline void ReadValue(T& data)
    {
        // A difference, not a sum: an empty window holds null pointers.
        if (KAVRA_LIKELY(m_Current <= m_End && static_cast<size_t>(m_End - m_Current) >= sizeof(T)))
        {
            // Through a local: a typed store into the object, which the
            // compiler knows cannot move this cursor, so the cursor stays in
            // a register from one field to the next.
            T value;
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
            data = value;
        }
        else
        {
            Read(&data, sizeof(T));
        }
    }
    inline void ReadByte(UInt8& data) { ReadValue(data); }

    void Skip(size_t n)
    {
        m_Current += n;
        if (KAVRA_UNLIKELY(m_Current > m_End))
            SetPosition(GetPosition());
    }
    // Rounds the position up to a multiple of 4 (relative to the cacher's
    // start); a later read tests the bounds.
    void Align()
    {
        const size_t offset = static_cast<size_t>(m_Current - m_Begin);
        m_Current = m_Begin + ((offset + 3) & ~static_cast<size_t>(3));
    }

    // Address of [offset, offset + size) inside the active resource image, or
    // null (with an error) when there is no image or the range leaves it.
    const UInt8* FetchResourceImageData(size_t offset, size_t size);
    void GetResourceImageReference(UInt32 first, UInt32 second, ResourceImageReference& out) const;

private:
    void ReadBlocksAcross(void* destination, size_t n);
    void InitReadInNewBlock(CacheReaderBase& cacher, size_t position, size_t size);
    void SetWindow(size_t start, size_t end)
    {
        m_WindowStart = start;
        m_WindowEnd = end;
        m_Failed = false;
        m_ActiveResourceImage = nullptr;
    }
    bool IsInWindow(size_t position) const
    {
        return position <= m_FileSize && position <= m_WindowEnd && position >= m_WindowStart;
    }
    // Reports each violated bound once; false when the reader has failed.
    bool CheckBounds(size_t position, size_t length);
    // The block holding a position: a 32-bit division where both fit (every
    // read of an object starts with one; a 64-bit one costs several times more).
    int BlockOf(size_t position) const
    {
        if (KAVRA_LIKELY((position >> 32) == 0 && (m_CacheSize >> 32) == 0))
            return static_cast<int>(static_cast<UInt32>(position) / static_cast<UInt32>(m_CacheSize));
        return static_cast<int>(position / m_CacheSize);
    }
    void LockBlock(int block);
    void UnlockBlock();
    // Ends the fast paths at the window's end inside the locked block.
    void ClipBlockToWindow()
    {
        m_End = m_BlockEnd;
        if (m_Begin == nullptr)
        {
            m_End = nullptr;
            return;
        }
        // Keep the fast paths inside the window: reads past its end go through
        // the checked slow path in every block, not only the first.
        const size_t blockStart = static_cast<size_t>(m_Block) * m_CacheSize;
        const size_t valid = static_cast<size_t>(m_BlockEnd - m_Begin);
        const size_t allowed = m_WindowEnd > blockStart ? m_WindowEnd - blockStart : 0;
        if (allowed < valid)
            m_End = m_Begin + allowed;
    }

    UInt8* m_Current = nullptr;
    UInt8* m_Begin = nullptr;
    UInt8* m_End = nullptr;
    // End of the locked block's valid bytes, before the window clips m_End.
    UInt8* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int m_Block = -1;
    bool m_KeepBlock = false;
    size_t m_CacheSize = 0;
    // The cacher's length when the window was set (a source's length does not
    // change under one object's read).
    size_t m_FileSize = 0;
    size_t m_WindowStart = 0;
    size_t m_WindowEnd = 0;
    bool m_Failed = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageSet m_ResourceImages;
};

class BlockCachedWriter
{
public:
    BlockCachedWriter() = default;
    BlockCachedWriter(const BlockCachedWriter&) = delete;
    BlockCachedWriter& operator=(const BlockCachedWriter&) = delete;

    void InitWrite(CacheWriterBase& cacher);
    // Unlocks the block and fixes the final size.
    bool CompleteWriting();

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Current - m_Begin) + static_cast<size_t>(m_Block) * m_Cacher->GetCacheSize();
    }
    void SetPosition(size_t position);

    void Write(const void* source, size_t n);
    void WriteBlocks(const void* source, size_t n);

    template<class T>
    inline void WriteValue(const T& data)
    {
        if (KAVRA_LIKELY(m_Current<m_End&& static_cast<size_t>(m_End - m_Current)> sizeof(T)))
        {
            std::memcpy(m_Current, &data, sizeof(T));
            m_Current += sizeof(T);
        }
        else
        {
            Write(&data, sizeof(T));
        }
    }
    inline void WriteByte(UInt8 data) { WriteValue(data); }
    // Zero bytes up to the next multiple of 4.
    void Align();

    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    UInt8* m_Current = nullptr;
    UInt8* m_Begin = nullptr;
    UInt8* m_End = nullptr;
    int m_Block = -1;
    CacheWriterBase* m_Cacher = nullptr;
};
