/*
 * Adapts a caller's byte array to the block-cache interfaces for reading and writing, so
 * serialization can run against memory instead of a file. Both classes keep only a pointer to the
 * array, which must outlive them.
 */
#pragma once
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/persistence/BlockCachers.h"

// Reads a byte array in place, in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(DynamicArray<UInt8>& array) : m_Array(&array) {}
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    // Nothing is released per block: the block number is ignored and only the count drops.
    void UnlockCacheBlock(int) override { --m_LockCount; }
    UInt32 GetCacheSize() const override { return kBlockSize; }
    EngineString GetPathName() const override { return "MemoryStream"; }
    UInt32 GetFileSize() const override { return static_cast<UInt32>(m_Array->size()); }
    // Points into the array's own storage, so it holds only until the array reallocates.
    const UInt8* GetAddressOfMemory() override { return m_Array->data(); }

    static constexpr UInt32 kBlockSize = 256;

private:
    DynamicArray<UInt8>* m_Array;
    int m_LockCount = 0;
};

// Writes into a byte array that grows as blocks are locked.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(DynamicArray<UInt8>& array) : m_Array(&array) {}
    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int block, UInt8** begin, UInt8** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    UInt32 GetCacheSize() const override { return kBlockSize; }
    EngineString GetPathName() const override { return "MemoryStream"; }
    // Taken from the array on each call, so it follows the array's growth; the cast keeps only the
    // low 32 bits.
    UInt32 GetFileSize() const override { return static_cast<UInt32>(m_Array->size()); }

    static constexpr UInt32 kBlockSize = 256;

private:
    DynamicArray<UInt8>* m_Array;
    int m_LockCount = 0;
};
