/*
 * Builds a relocatable block of bytes in which pointers are stored as distances from their own
 * slot. Push reserves a zeroed block at the end of the output, writes fill the top block of the
 * stack at its cursor, and Pop returns to the enclosing one. TransferOffsetPointer fills a slot
 * before its target exists, so the matching Push must follow with the same alignment and no growth
 * of the output in between. ReduceCopy can then fold a finished target into equal earlier bytes.
 */
#include "Runtime/persistence/BlobWriter.h"

#include <utility>

#include "Runtime/persistence/PersistenceLog.h"

namespace
{

size_t AlignUp(size_t v, size_t a)
{
    // The mask works only for powers of two: 13 aligned to 8 is 20 with the low three bits
    // cleared, 16. An alignment of 0 leaves the value alone.
    return a ? (v + a - 1) & ~(a - 1) : v;
}

UInt32 Swap32(UInt32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

bool TargetHasWidePointers(SInt32 target)
{
    return target == 19 || target == 22 || target == 24 || target == 25;
}

} // namespace

BlobWriter::BlobWriter(DynamicArray<UInt8>& output, UInt32 flags, SInt32 targetPlatform)
    : m_Flags(flags), m_Output(&output), m_TargetPlatform(targetPlatform),
      m_WidePointers(TargetHasWidePointers(targetPlatform)), m_Swap((flags & 0x200) != 0)
{
}

void BlobWriter::Push(size_t size, const void* source, size_t alignment)
{
    const size_t start = AlignUp(m_Output->size(), alignment);
    // The block is kept as an offset because growing the output may move its memory.
    m_Blocks.push_back(BlobBlock{static_cast<UInt32>(start), 0, source, static_cast<UInt32>(size)});
    m_Output->resize_initialized(start + size, 0);
    m_Push = false;
}

void BlobWriter::Pop()
{
    if (!m_Blocks.empty())
        m_Blocks.pop_back();
}

void BlobWriter::AlignCursor(size_t alignment)
{
    if (m_Blocks.empty())
        return;
    BlobBlock& block = m_Blocks.back();
    // Aligns the position in the whole output, not within the block: offset 4 with cursor 5 and
    // alignment 4 goes from 9 to 12, so the cursor becomes 8.
    block.cursor = static_cast<UInt32>(AlignUp(block.offset + block.cursor, alignment) - block.offset);
}

void BlobWriter::WriteBytes(const void* bytes, size_t n)
{
    if (m_Blocks.empty())
    {
        ReportPersistenceError("BlobWriter: a value was written without a block.");
        return;
    }
    BlobBlock& block = m_Blocks.back();
    if (static_cast<size_t>(block.cursor) + n > block.size)
    {
        // A structure describing more bytes than its size would overwrite
        // the next block.
        ReportPersistenceError("BlobWriter: a value does not fit in its block.");
        return;
    }
    std::memcpy(m_Output->data() + block.offset + block.cursor, bytes, n);
    block.cursor += static_cast<UInt32>(n);
}

void BlobWriter::WritePointerValue(size_t position, UInt32 low, UInt32 high)
{
    if (position + (m_WidePointers ? 8 : 4) > m_Output->size())
    {
        ReportPersistenceError("BlobWriter: a pointer slot lies outside the blob.");
        return;
    }
    UInt8* p = m_Output->data() + position;
    if (m_WidePointers)
    {
        UInt32 words[2] = {low, high};
        if (m_Swap)
        {
            // Reversing an 8-byte value swaps the bytes in each half and also the order of the
            // halves.
            words[0] = Swap32(high);
            words[1] = Swap32(low);
        }
        std::memcpy(p, words, 8);
    }
    else
    {
        const UInt32 v = m_Swap ? Swap32(low) : low;
        std::memcpy(p, &v, 4);
    }
}

void BlobWriter::TransferOffsetPointer(bool nonNull, BlobReduceCopyData* reduce, size_t alignment)
{
    m_Push = nonNull;
    if (m_Blocks.empty())
    {
        ReportPersistenceError("BlobWriter: an offset pointer was written without a block.");
        return;
    }
    BlobBlock& block = m_Blocks.back();
    const size_t slotSize = PointerSlotSize();
    if (static_cast<size_t>(block.cursor) + slotSize > block.size)
    {
        ReportPersistenceError("BlobWriter: a value does not fit in its block.");
        m_Push = false;
        return;
    }
    // Predicts where Push will start the target: with 20 bytes of output and alignment 16 it is
    // 32, so a slot at 8 stores 24.
    const size_t target = AlignUp(m_Output->size(), alignment);
    const size_t slot = static_cast<size_t>(block.offset) + block.cursor;
    const UInt32 distance = nonNull ? static_cast<UInt32>(target - slot) : 0;
    WritePointerValue(slot, distance, 0);
    if (reduce)
    {
        if (nonNull)
            *reduce = BlobReduceCopyData{static_cast<UInt32>(slot), static_cast<UInt32>(target),
                                         static_cast<UInt32>(m_Output->size())};
        else
            *reduce = BlobReduceCopyData{0xFFFFF, 0xFFFFF, 0xFFFFF};
    }
    block.cursor += static_cast<UInt32>(slotSize);
}

void BlobWriter::ReduceCopy(const BlobReduceCopyData& reduce, size_t alignment)
{
    // A null pointer's record holds 0xFFFFF as its target, so there is nothing to fold.
    if (!m_Deduplicate || reduce.target == 0xFFFFF || reduce.target == 0 || alignment == 0)
        return;
    const size_t size = m_Output->size();
    if (reduce.target > size)
        return;
    const size_t length = size - reduce.target;
    const UInt8* bytes = m_Output->data();
    // The target's bytes run to the end of the output, so the comparison covers everything
    // appended since, nested blocks included. Starting below the target keeps each comparison
    // inside the output.
    for (size_t candidate = 0; candidate < reduce.target; candidate += alignment)
    {
        if (std::memcmp(bytes + candidate, bytes + reduce.target, length) == 0)
        {
            WritePointerValue(reduce.slot, static_cast<UInt32>(candidate - reduce.slot), 0);
            // Cuts back to the size before the target was pushed, which also removes its alignment
            // padding; in the example above that is 20.
            m_Output->resize_initialized(reduce.arraySize);
            return;
        }
    }
}

void* CopyBlobToAllocation(const DynamicArray<UInt8>& blob, MemoryLabel label, size_t& outSize)
{
    outSize = blob.size();
    // An empty blob still asks for one byte, while outSize stays 0.
    void* p = MallocWithLabel(outSize ? outSize : 1, 16, label, 0, __FILE__, __LINE__);
    if (outSize)
        std::memcpy(p, blob.data(), outSize);
    return p;
}
