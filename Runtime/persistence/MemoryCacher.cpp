/*
 * Serves cache blocks straight from a memory array, so locking returns pointers into the array
 * instead of copies. The writer grows the array block by block, and CompleteWriting cuts it to the
 * final size.
 */
#include "Runtime/persistence/MemoryCacher.h"

#include <algorithm>
#include <cstring>

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    // Bytes past the end read as zero: with 10 bytes stored, reading 4 at position 8 copies 2 and
    // clears 2.
    const size_t available = position < m_Array->size() ? std::min(size, m_Array->size() - position) : 0;
    if (available)
        std::memcpy(destination, m_Array->data() + position, available);
    if (available < size)
        std::memset(static_cast<UInt8*>(destination) + available, 0, size - available);
}

void MemoryCacheReader::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    // Counted even when the block lies outside the array and both pointers come back null.
    ++m_LockCount;
    const size_t start = static_cast<size_t>(block) * kBlockSize;
    if (block < 0 || start >= m_Array->size())
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Array->data() + start;
    *end = *begin + std::min<size_t>(m_Array->size() - start, kBlockSize);
}

void MemoryCacheWriter::LockCacheBlock(int block, UInt8** begin, UInt8** end)
{
    ++m_LockCount;
    const size_t needed = (static_cast<size_t>(block) + 1) * kBlockSize;
    if (m_Array->size() < needed)
    {
        // At least doubling the capacity keeps repeated growth from copying the array for each
        // block.
        if (m_Array->capacity() < needed)
            m_Array->reserve(std::max(needed, m_Array->capacity() * 2));
        m_Array->resize_uninitialized(needed);
    }
    *begin = m_Array->data() + static_cast<size_t>(block) * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    if (m_Array->capacity() < size)
        m_Array->reserve(size);
    m_Array->resize_uninitialized(size);
    if (m_Array->owns_data())
        m_Array->shrink_to_fit();
    return true;
}
