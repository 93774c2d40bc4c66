#pragma once
// A pointer that steps by a fixed number of bytes: one vertex channel inside
// an interleaved stream. A null pointer stands for an absent channel.
#include <cstddef>

#include "Runtime/foundation/Types.h"

template<class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* p, int stride) : m_Pointer(static_cast<UInt8*>(p)), m_Stride(stride) {}
    StrideIterator(const void* p, int stride) : m_Pointer(static_cast<UInt8*>(const_cast<void*>(p))), m_Stride(stride)
    {
    }

    T& operator*() const { return *reinterpret_cast<T*>(m_Pointer); }
    T* operator->() const { return reinterpret_cast<T*>(m_Pointer); }
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Pointer + i * m_Stride); }
    StrideIterator& operator++()
    {
        m_Pointer += m_Stride;
        return *this;
    }
    StrideIterator operator+(size_t n) const { return StrideIterator(m_Pointer + n * m_Stride, m_Stride); }
    bool operator==(const StrideIterator& o) const { return m_Pointer == o.m_Pointer; }
    bool operator!=(const StrideIterator& o) const { return m_Pointer != o.m_Pointer; }

    bool IsNull() const { return m_Pointer == nullptr; }
    UInt8* GetPointer() const { return m_Pointer; }
    int GetStride() const { return m_Stride; }

    // The same bytes seen as another element type.
    template<class U>
    StrideIterator<U> As() const
    {
        return StrideIterator<U>(static_cast<void*>(m_Pointer), m_Stride);
    }

private:
    UInt8* m_Pointer = nullptr;
    int m_Stride = 0;
};
