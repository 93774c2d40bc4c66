#pragma once
#include <cstring>
#include <deque>
#include <type_traits>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"

// Where an offset pointer was written, for ReduceCopy.
struct BlobReduceCopyData
{
    UInt32 slot = 0;
    UInt32 target = 0;
    UInt32 arraySize = 0;
};

// Lays out a graph of plain structures linked by offset pointers (distance
// from the pointer slot to its target) in one relocatable byte array, each
// pointed-to block after its parent, depth first.
class BlobWriter
{
public:
    BlobWriter(DynamicArray<UInt8>& output, UInt32 flags, SInt32 targetPlatform);

    bool IsNativeTarget() const { return m_TargetPlatform == -2; }
    bool HasWidePointers() const { return m_WidePointers; }
    bool IsSwapping() const { return m_Swap; }
    // Set by TransferOffsetPointer: the pointed-to block must be pushed.
    bool ShouldPush() const { return m_Push; }
    void SetDeduplication(bool on) { m_Deduplicate = on; }
    UInt32 GetFlags() const { return m_Flags; }
    UInt32 GetUserData() const { return m_UserData; }

    // Starts a block of `size` bytes at the next multiple of `alignment`.
    void Push(size_t size, const void* source, size_t alignment);
    void Pop();
    size_t GetBlockDepth() const { return m_Blocks.size(); }
    // Rounds the current block's cursor so the absolute position is a
    // multiple of `alignment`.
    void AlignCursor(size_t alignment);

    // Writes one value at the cursor of the current block, aligned to its size.
    template<class T>
    void TransferBasicData(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        AlignCursor(sizeof(T) < 4 ? sizeof(T) : 4);
        UInt8 bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_Swap)
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        WriteBytes(bytes, sizeof(T));
    }

    // Writes an offset pointer to the block that will start at the next
    // multiple of `alignment`; 0 for a null pointer.
    void TransferOffsetPointer(bool nonNull, BlobReduceCopyData* reduce, size_t alignment);
    void WritePointerValue(size_t position, UInt32 low, UInt32 high);
    // With deduplication on: points the slot at an earlier identical block
    // and drops the one just written.
    void ReduceCopy(const BlobReduceCopyData& reduce, size_t alignment);
    void Align() {}

private:
    struct BlobBlock
    {
        UInt32 offset;
        UInt32 cursor;
        const void* source;
        UInt32 size;
    };
    void WriteBytes(const void* bytes, size_t n);
    size_t PointerSlotSize() const { return m_WidePointers ? 8 : (IsNativeTarget() ? 8 : 4); }

    UInt32 m_Flags;
    UInt32 m_UserData = 0;
    DynamicArray<UInt8>* m_Output;
    SInt32 m_TargetPlatform;
    bool m_Push = true;
    bool m_Deduplicate = false;
    bool m_WidePointers;
    bool m_Swap;
    std::deque<BlobBlock> m_Blocks;
};

// Copies a finished blob into a 16-byte aligned block of the label.
void* CopyBlobToAllocation(const DynamicArray<UInt8>& blob, MemoryLabel label, size_t& outSize);
