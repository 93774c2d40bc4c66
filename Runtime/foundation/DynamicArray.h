/*
 * Provides a vector-like array whose storage is allocated and freed under a memory label. Changes
 * of capacity go through Reallocate, which is also where external storage is turned into an owned
 * block; insertions in the middle go through OpenGap. Appending doubles the capacity, while
 * reserve and the resize calls allocate the exact count. Element access is unchecked, and a call
 * that grows the array invalidates pointers and iterators into it. The label travels with the
 * block it was allocated under, because freeing needs the same one.
 */
#pragma once
// The engine's growable array with a memory label. The top bit of the
// capacity marks storage the array does not own (an attached external
// buffer): it is never freed or resized in place, and is copied into an
// owned labelled block on the first growth.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/foundation/Memory.h"

template<class T, size_t Align = kMemoryAlignmentOf<T>>
class DynamicArray
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    // The flag shares a word with the count, so code that needs the number of elements has to go
    // through capacity() and not read m_Capacity directly.
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);

private:
    // Forward iterators can be walked twice, so a range can be counted first and copied
    // afterwards. Plain input iterators cannot, and take a separate path in assign and insert.
    template<class It>
    static constexpr bool IsForwardIterator =
        std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>;

public:
    DynamicArray() noexcept : m_Data(nullptr), m_Label(kMemDynamicArray), m_Size(0), m_Capacity(0) {}
    explicit DynamicArray(MemoryLabel label) noexcept : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    explicit DynamicArray(size_t count, MemoryLabel label = kMemDynamicArray) : DynamicArray(label)
    {
        resize_initialized(count);
    }
    DynamicArray(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : DynamicArray(label)
    {
        resize_initialized(count, value);
    }
    DynamicArray(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray) : DynamicArray(label)
    {
        assign(values.begin(), values.end());
    }
    // Integral types are excluded because a call such as (3, 7) on an array of int would otherwise
    // match this template exactly and be treated as a pair of iterators, not as count and value.
    template<class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    DynamicArray(It first, It last, MemoryLabel label = kMemDynamicArray) : DynamicArray(label)
    {
        assign(first, last);
    }
    // Attaches an external buffer of `count` elements without taking ownership.
    DynamicArray(T* external, size_t count, MemoryLabel label = kMemDynamicArray) noexcept : DynamicArray(label)
    {
        assign_external(external, count);
    }

    // A copy takes the source's label and owns its storage, even when the source is attached to an
    // external buffer.
    DynamicArray(const DynamicArray& other) : DynamicArray(other.m_Label) { assign(other.begin(), other.end()); }
    // The capacity is taken over with its external bit, so an attached buffer stays attached and
    // is still not freed. The source keeps its label and can be used again as an empty array.
    DynamicArray(DynamicArray&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    ~DynamicArray() { ClearAndFree(); }

    DynamicArray& operator=(const DynamicArray& other)
    {
        // The target keeps its own label and, where it is large enough, its storage. The self test
        // matters because assign clears the target before it reads the range.
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other)
        {
            // The old block must be freed before m_Label is replaced, since it was allocated under
            // the old label.
            ClearAndFree();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Element access
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    const_iterator cbegin() const { return m_Data; }
    const_iterator cend() const { return m_Data + m_Size; }
    std::reverse_iterator<iterator> rbegin() { return std::reverse_iterator<iterator>(end()); }
    std::reverse_iterator<iterator> rend() { return std::reverse_iterator<iterator>(begin()); }
    std::reverse_iterator<const_iterator> rbegin() const { return std::reverse_iterator<const_iterator>(end()); }
    std::reverse_iterator<const_iterator> rend() const { return std::reverse_iterator<const_iterator>(begin()); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemoryLabel get_memory_label() const { return m_Label; }
    // Only while empty of owned storage, so frees keep their allocating label.
    void set_memory_label(MemoryLabel label)
    {
        // An owned block has to be freed under the label it was allocated with; with no block, or
        // an external one, there is no such tie.
        if (m_Data == nullptr || !owns_data())
            m_Label = label;
    }

    // Capacity
    void reserve(size_t count)
    {
        if (count > capacity())
            Reallocate(count);
    }
    void Reserve(size_t count) { reserve(count); }
    void shrink_to_fit()
    {
        // External storage is left as it is. An empty array ends up with no block at all, because
        // Reallocate treats a capacity of 0 as a release.
        if (owns_data() && capacity() > m_Size)
            Reallocate(m_Size);
    }

    // Resizing goes to the exact count. New elements of trivial types are left
    // uninitialised by resize_uninitialized.
    void resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "resize_uninitialized needs a trivial element type");
        if (count > capacity())
            Reallocate(count);
        m_Size = count;
    }
    void resize_initialized(size_t count, const T& value = T())
    {
        if (count > capacity())
            Reallocate(count);
        // Slots from m_Size up are raw memory and have to be constructed, not assigned. When the
        // count shrinks, the tail is destroyed and the capacity stays.
        if (count > m_Size)
            std::uninitialized_fill(m_Data + m_Size, m_Data + count, value);
        else
            std::destroy(m_Data + count, m_Data + m_Size);
        m_Size = count;
    }
    void resize(size_t count) { resize_initialized(count); }
    void resize(size_t count, const T& value) { resize_initialized(count, value); }

    // Modifiers
    T& PushBack(const T& value)
    {
        if (m_Size == capacity())
        {
            T copy(value); // value may live in this array
            Grow();
            return *new (m_Data + m_Size++) T(std::move(copy));
        }
        return *new (m_Data + m_Size++) T(value);
    }
    // Appends a default element and returns it.
    T& PushBack()
    {
        if (m_Size == capacity())
            Grow();
        return *new (m_Data + m_Size++) T();
    }
    void push_back(const T& value) { PushBack(value); }
    void push_back(T&& value)
    {
        // The value is moved out before Grow, because it may refer to an element of the block that
        // Grow replaces.
        if (m_Size == capacity())
        {
            T moved(std::move(value));
            Grow();
            new (m_Data + m_Size++) T(std::move(moved));
            return;
        }
        new (m_Data + m_Size++) T(std::move(value));
    }
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        // The arguments may refer to elements of this array, so on growth the new element is built
        // while the old block still exists and then moved into place.
        if (m_Size == capacity())
        {
            T made(std::forward<Args>(args)...);
            Grow();
            return *new (m_Data + m_Size++) T(std::move(made));
        }
        return *new (m_Data + m_Size++) T(std::forward<Args>(args)...);
    }
    // The array must not be empty: m_Size is unsigned and would wrap.
    void pop_back()
    {
        --m_Size;
        std::destroy_at(m_Data + m_Size);
    }

    void clear()
    {
        // Elements of external storage belong to its owner.
        if (owns_data())
            std::destroy(m_Data, m_Data + m_Size);
        // The capacity is kept, so later additions reuse the same storage, attached or owned.
        m_Size = 0;
    }
    // Frees owned storage (external storage is only detached).
    void ClearAndFree()
    {
        clear();
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        // Setting the capacity to 0 also drops the external bit, so the next allocation is an
        // owned one. The label is kept.
        m_Data = nullptr;
        m_Capacity = 0;
    }
    void clear_dealloc() { ClearAndFree(); }

    template<class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    void assign(It first, It last)
    {
        if constexpr (!IsForwardIterator<It>)
        {
            // A single pass: counting first would consume the input.
            clear();
            for (; first != last; ++first)
                emplace_back(*first);
            return;
        }
        const size_t count = static_cast<size_t>(std::distance(first, last));
        // Clearing first means that growth carries no old elements over and that the copy below
        // constructs into raw slots.
        clear();
        if (count > capacity())
            Reallocate(count);
        std::uninitialized_copy(first, last, m_Data);
        m_Size = count;
    }
    template<class Range>
    void assign(const Range& range)
    {
        assign(std::begin(range), std::end(range));
    }
    void assign(size_t count, const T& value)
    {
        // The copy has to be taken before clear(), which would destroy a value stored in this
        // array.
        T copy(value); // value may live in this array
        clear();
        resize_initialized(count, copy);
    }
    template<class It>
    void Assign(It first, It last)
    {
        assign(first, last);
    }

    // Uses the caller's buffer in place until the array has to grow.
    void assign_external(T* first, size_t count)
    {
        ClearAndFree();
        m_Data = first;
        m_Size = count;
        // Size and capacity are both set to count, so the first addition already needs to grow.
        // For example, 4 attached elements plus one push lead to an owned block of 8, and the
        // caller's buffer is left alone.
        m_Capacity = count | kExternalBit;
    }
    void assign_external(T* first, T* last) { assign_external(first, static_cast<size_t>(last - first)); }

    iterator insert(const_iterator pos, const T& value) { return insert(pos, size_t(1), value); }
    iterator insert(const_iterator pos, size_t count, const T& value)
    {
        // The position is kept as an index, because OpenGap may move the array to another block
        // and leave pos dangling.
        const size_t index = static_cast<size_t>(pos - m_Data);
        if (count == 0)
            return m_Data + index;
        // The value may be an element of this array, which OpenGap would move or free.
        T copy(value);
        OpenGap(index, count);
        std::uninitialized_fill(m_Data + index, m_Data + index + count, copy);
        return m_Data + index;
    }
    template<class It, class = std::enable_if_t<!std::is_integral_v<It>>>
    iterator insert(const_iterator pos, It first, It last)
    {
        if constexpr (!IsForwardIterator<It>)
        {
            // A single-pass input can't be counted in advance, so it is read into a temporary and
            // inserted from there as a pointer range.
            DynamicArray read(first, last, m_Label);
            return insert(pos, read.begin(), read.end());
        }
        const size_t index = static_cast<size_t>(pos - m_Data);
        const size_t count = static_cast<size_t>(std::distance(first, last));
        if (count == 0)
            return m_Data + index;
        // Only a pointer to T can point into this array's own storage.
        if constexpr (std::is_pointer_v<It> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<It>>, T>)
        {
            if (first >= m_Data && first < m_Data + m_Size)
            {
                // Opening the gap would shift or free the source elements before they are read.
                // The array is still unchanged here, so pos stays valid for the second call.
                DynamicArray copy(first, last, m_Label);
                return insert(pos, copy.begin(), copy.end());
            }
        }
        OpenGap(index, count);
        std::uninitialized_copy(first, last, m_Data + index);
        return m_Data + index;
    }

    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t index = static_cast<size_t>(first - m_Data);
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return m_Data + index;
        T* dst = m_Data + index;
        // Elements are assigned downwards over the erased ones, and the leftover slots at the end
        // are destroyed. Erasing [1, 3) of five elements moves 3 and 4 to slots 1 and 2, then
        // destroys slots 3 and 4. The result points at the element that followed the range.
        std::move(dst + count, m_Data + m_Size, dst);
        std::destroy(m_Data + m_Size - count, m_Data + m_Size);
        m_Size -= count;
        return dst;
    }
    // Removes one element by moving the last one into its place.
    void erase_swap_back(iterator pos)
    {
        // The last element is simply popped, which avoids moving it onto itself. The order of the
        // remaining elements is not kept.
        if (pos != m_Data + m_Size - 1)
            *pos = std::move(m_Data[m_Size - 1]);
        pop_back();
    }

    void swap(DynamicArray& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        // Labels are exchanged together with the blocks, so that each block is later freed under
        // its own.
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    bool operator==(const DynamicArray& other) const
    {
        // Sizes are compared first, so std::equal can't read past the end of the shorter array.
        return m_Size == other.m_Size && std::equal(begin(), end(), other.begin());
    }
    bool operator!=(const DynamicArray& other) const { return !(*this == other); }

private:
    void Grow()
    {
        const size_t cap = capacity();
        // Gives capacities of 1, 2, 4, 8 and so on, which keeps the average cost of an append
        // constant.
        Reallocate(cap == 0 ? 1 : cap * 2);
    }

    // Moves the tail up by count elements, leaving raw storage at index.
    void OpenGap(size_t index, size_t count)
    {
        const size_t newSize = m_Size + count;
        // Takes the larger of the two needs: with capacity 4 and size 4, inserting 1 element
        // allocates 8, and inserting 10 allocates 14.
        if (newSize > capacity())
            Reallocate(std::max(newSize, capacity() * 2));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // Source and target overlap when the tail is longer than the gap, so memcpy would not
            // do.
            std::memmove(static_cast<void*>(m_Data + index + count), m_Data + index, (m_Size - index) * sizeof(T));
        }
        else
        {
            // Works from the back so that each target slot is raw or has already been vacated.
            // With 3 elements, index 1 and count 1, element 2 goes to slot 3 and then element 1 to
            // slot 2.
            for (size_t i = m_Size; i > index; --i)
            {
                new (m_Data + i - 1 + count) T(std::move(m_Data[i - 1]));
                std::destroy_at(m_Data + i - 1);
            }
        }
        // The size already counts the raw slots of the gap, so the caller must construct them
        // straight away.
        m_Size = newSize;
    }

    // Moves to an owned block of exactly newCapacity elements.
    void Reallocate(size_t newCapacity)
    {
        // A capacity below the size would lose elements, so the request is raised to the size.
        if (newCapacity < m_Size)
            newCapacity = m_Size;
        if (newCapacity == 0)
        {
            ClearAndFree();
            return;
        }
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // An owned block of trivial elements may be resized by the allocator, which carries
            // the bytes over. The first allocation comes through here as well, with m_Data still
            // null.
            if (owns_data())
            {
                m_Data = static_cast<T*>(ReallocWithLabel(m_Data, ArrayByteSize(newCapacity, sizeof(T)), Align, m_Label,
                                                          0, __FILE__, __LINE__));
                m_Capacity = newCapacity;
                return;
            }
        }
        T* fresh = static_cast<T*>(
            MallocWithLabel(ArrayByteSize(newCapacity, sizeof(T)), Align, m_Label, 0, __FILE__, __LINE__));
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            // Trivial elements get here only from external storage. The size test skips the memcpy
            // for an empty array, whose attached pointer may be null.
            if (m_Size)
                std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
        }
        else if (owns_data())
        {
            // Moved-from objects still need their destructors run before the old block is freed.
            std::uninitialized_move(m_Data, m_Data + m_Size, fresh);
            std::destroy(m_Data, m_Data + m_Size);
        }
        else if constexpr (std::is_copy_constructible_v<T>)
        {
            // External storage stays intact for its owner.
            std::uninitialized_copy(m_Data, m_Data + m_Size, fresh);
        }
        else
        {
            // Move-only elements cannot be copied out of external storage.
            std::uninitialized_move(m_Data, m_Data + m_Size, fresh);
        }
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        m_Data = fresh;
        // Stored without the external bit, so the array owns its block from here on.
        m_Capacity = newCapacity;
    }

    T* m_Data;
    // The label m_Data was allocated under when the block is owned, and the one used for the next
    // allocation.
    MemoryLabel m_Label;
    size_t m_Size;
    // Number of elements the storage can hold, with kExternalBit set on top when the storage is
    // attached.
    size_t m_Capacity;
};

// Found by argument-dependent lookup, so an unqualified swap in generic code exchanges the fields
// and does not go through three moves.
template<class T, size_t A>
inline void swap(DynamicArray<T, A>& a, DynamicArray<T, A>& b) noexcept
{
    a.swap(b);
}
