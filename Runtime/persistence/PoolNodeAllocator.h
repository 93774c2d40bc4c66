#pragma once
// An STL allocator whose single-node requests come from a FixedBlockPool, for
// the node-based containers of the persistent manager. Larger requests (and
// nodes bigger than the pool's blocks) go to the heap with the pool's label.
#include <cstddef>

#include "Runtime/foundation/Memory.h"

template<class T>
class PoolNodeAllocator
{
public:
    typedef T value_type;

    explicit PoolNodeAllocator(FixedBlockPool* pool, MemoryLabel label = kMemPoolAlloc) noexcept
        : m_Pool(pool), m_Label(label)
    {
    }
    template<class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other) noexcept : m_Pool(other.m_Pool), m_Label(other.m_Label)
    {
    }

    T* allocate(size_t n)
    {
        if (FromPool(n))
            return static_cast<T*>(m_Pool->Allocate(sizeof(T)));
        return static_cast<T*>(MallocWithLabel(ArrayByteSize(n, sizeof(T)), kMemoryAlignmentOf<T>, m_Label));
    }
    void deallocate(T* p, size_t n)
    {
        if (FromPool(n))
            m_Pool->Deallocate(p);
        else
            FreeWithLabel(p, m_Label);
    }

    template<class U>
    bool operator==(const PoolNodeAllocator<U>& other) const noexcept
    {
        return m_Pool == other.m_Pool;
    }

    FixedBlockPool* m_Pool;
    MemoryLabel m_Label;

private:
    bool FromPool(size_t n) const
    {
        return m_Pool != nullptr && n == 1 && sizeof(T) <= m_Pool->GetBlockSize() &&
               alignof(T) <= kDefaultMemoryAlignment;
    }
};
