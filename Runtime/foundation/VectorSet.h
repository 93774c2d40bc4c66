/*
 * Keeps unique elements in one contiguous vector ordered by the comparator, so lookups are binary
 * searches and iteration runs in sorted order. Insertion and both lookups share the same
 * lower_bound step, and erasing by value goes through find. Inserting or erasing shifts the later
 * elements, which invalidates iterators to them.
 */
#pragma once
// A set kept as a sorted vector: binary-search lookups, compact storage.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "Runtime/foundation/Memory.h"

template<class T, class Compare = std::less<T>>
class vector_set
{
public:
    typedef std::vector<T, StlAllocator<T, kMemSTL>> container_type;
    // Mutable, but a write through it must not change an element's place in the order, since
    // nothing sorts m_Data again.
    typedef typename container_type::iterator iterator;
    typedef typename container_type::const_iterator const_iterator;
    typedef T value_type;

    // (position, inserted): false when an equal element was already there.
    std::pair<iterator, bool> insert(const T& value)
    {
        iterator it = std::lower_bound(m_Data.begin(), m_Data.end(), value, m_Compare);
        // Equality comes from the comparator alone: neither element orders before the other. In
        // {2, 5, 9}, inserting 5 stops at 5 and is refused; inserting 6 stops at 9 and goes in
        // before it.
        if (it != m_Data.end() && !m_Compare(value, *it))
            return std::make_pair(it, false);
        return std::make_pair(m_Data.insert(it, value), true);
    }
    iterator find(const T& value)
    {
        iterator it = std::lower_bound(m_Data.begin(), m_Data.end(), value, m_Compare);
        return (it != m_Data.end() && !m_Compare(value, *it)) ? it : m_Data.end();
    }
    const_iterator find(const T& value) const
    {
        const_iterator it = std::lower_bound(m_Data.begin(), m_Data.end(), value, m_Compare);
        return (it != m_Data.end() && !m_Compare(value, *it)) ? it : m_Data.end();
    }
    size_t count(const T& value) const { return find(value) != end() ? 1 : 0; }
    bool contains(const T& value) const { return find(value) != end(); }
    size_t erase(const T& value)
    {
        iterator it = find(value);
        if (it == m_Data.end())
            return 0;
        m_Data.erase(it);
        return 1;
    }
    // Returns the position after the removed element, so a loop can erase and carry on from there.
    iterator erase(const_iterator it) { return m_Data.erase(it); }

    iterator begin() { return m_Data.begin(); }
    iterator end() { return m_Data.end(); }
    const_iterator begin() const { return m_Data.begin(); }
    const_iterator end() const { return m_Data.end(); }
    size_t size() const { return m_Data.size(); }
    bool empty() const { return m_Data.empty(); }
    void clear() { m_Data.clear(); }
    void reserve(size_t n) { m_Data.reserve(n); }
    const T& operator[](size_t i) const { return m_Data[i]; }

private:
    container_type m_Data;
    Compare m_Compare;
};
