#pragma once
// The block sources and sinks that the cached reader and writer walk: files
// behind a block cache, memory, and the resource images beside a file.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/Types.h"

// A source of bytes presented as equal-sized blocks that are locked while
// a reader walks them.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies `size` bytes at `position`; bytes past the source's end read as zero.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // Makes block `block` resident; [begin, end) are its valid bytes.
    virtual void LockCacheBlock(int block, UInt8** begin, UInt8** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual UInt32 GetCacheSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    virtual UInt32 GetFileSize() const = 0;
    virtual const UInt8* GetAddressOfMemory();

    // Copies [position, position + size) block by block through the lock
    // interface; bytes past the source's end read as zero.
    virtual void ReadThroughBlocks(void* destination, size_t position, size_t size);
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    virtual bool CompleteWriting(size_t size) = 0;
    virtual bool IsMemoryWriter() const { return false; }
    virtual void LockCacheBlock(int block, UInt8** begin, UInt8** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual UInt32 GetCacheSize() const = 0;
    virtual EngineString GetPathName() const = 0;
    virtual UInt32 GetFileSize() const = 0;
    virtual UInt8* GetAddressOfMemory();
};

// Data already in memory as an array of equal blocks (not owned).
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(UInt8** blocks, UInt32 length, UInt32 blockSize);
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int) override {}
    UInt32 GetCacheSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return "none"; }
    UInt32 GetFileSize() const override { return m_Length; }
    const UInt8* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    UInt8** m_Blocks;
    UInt32 m_Length;
    UInt32 m_BlockSize;
};

// A file behind a least-recently-used cache of blocks.
class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(std::string_view path, UInt32 blockSize, UInt32 maxBlocks);
    ~FileCacherRead() override;
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int block) override;
    UInt32 GetCacheSize() const override { return m_BlockSize; }
    EngineString GetPathName() const override { return m_Path; }
    UInt32 GetFileSize() const override { return m_FileSize; }
    // Straight from the file, past the block cache: large runs (the metadata)
    // would otherwise cycle every block through it.
    void ReadThroughBlocks(void* destination, size_t position, size_t size) override;

    bool IsOpen() const { return m_Fd >= 0; }
    size_t GetResidentBlockCount() const { return m_Blocks.size(); }
    // Reads at `position`; false when fewer bytes came (the rest zeroed).
    bool ReadAt(size_t position, void* destination, size_t size);

private:
    struct CachedFileBlock
    {
        UInt8* data;
        int block;
        int lockCount;
        UInt32 lastUsed;
    };
    bool EvictBlock();

    std::map<int, CachedFileBlock> m_Blocks;
    std::map<int, CachedFileBlock>::iterator m_LastBlock;
    UInt32 m_BlockSize;
    UInt32 m_MaxBlocks;
    UInt32 m_FileSize;
    UInt32 m_UseClock = 0;
    EngineString m_Path;
    int m_Fd = -1;
};

// A bulk-data companion file of a serialized file, read whole into memory
// (or, for the streamed kind, only named).
struct ResourceImage
{
    ResourceImage(std::string_view path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    UInt8* data = nullptr;
    UInt32 size = 0;
    EngineString path;
};

enum ResourceImageKind
{
    kResourceImageGPU = 0,
    kResourceImageNormal = 1,
    kResourceImageStreamed = 2,
    kResourceImageCount = 3
};

struct ResourceImageSet
{
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

struct ResourceImageReference
{
    SInt32 offset = 0;
    SInt32 size = 0;
    EngineString path;
};

// Converts a difference of the monotonic clock's ticks to nanoseconds.
UInt64 TicksToNanoseconds(UInt64 ticks);
UInt64 GetMonotonicTicks();
