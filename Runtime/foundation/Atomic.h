#pragma once
// Atomic counters and memory barriers for plain integer fields (reference
// counts, ring-buffer positions). Fields stay ordinary ints so records keep
// their layout; the operations go through std::atomic_ref.
#include <atomic>

#include "Runtime/foundation/Types.h"

// Returns the new value.
inline int AtomicIncrement(int* value)
{
    return std::atomic_ref<int>(*value).fetch_add(1, std::memory_order_acq_rel) + 1;
}

// Returns the new value; the caller that sees 0 owns the last reference.
inline int AtomicDecrement(int* value)
{
    return std::atomic_ref<int>(*value).fetch_sub(1, std::memory_order_acq_rel) - 1;
}

// Returns the new value.
inline int AtomicAdd(int* value, int delta)
{
    return std::atomic_ref<int>(*value).fetch_add(delta, std::memory_order_acq_rel) + delta;
}

// Returns the previous value.
inline int AtomicExchange(int* value, int newValue)
{
    return std::atomic_ref<int>(*value).exchange(newValue, std::memory_order_acq_rel);
}

// Stores newValue when *value equals expected; true when it did.
inline bool AtomicCompareExchange(int* value, int newValue, int expected)
{
    return std::atomic_ref<int>(*value).compare_exchange_strong(expected, newValue, std::memory_order_acq_rel,
                                                                std::memory_order_acquire);
}

inline bool AtomicCompareExchangePointer(void** value, void* newValue, void* expected)
{
    return std::atomic_ref<void*>(*value).compare_exchange_strong(expected, newValue, std::memory_order_acq_rel,
                                                                  std::memory_order_acquire);
}

inline int AtomicLoadAcquire(const int* value)
{
    return std::atomic_ref<int>(*const_cast<int*>(value)).load(std::memory_order_acquire);
}

inline void AtomicStoreRelease(int* value, int newValue)
{
    std::atomic_ref<int>(*value).store(newValue, std::memory_order_release);
}

inline int AtomicLoadRelaxed(const int* value)
{
    return std::atomic_ref<int>(*const_cast<int*>(value)).load(std::memory_order_relaxed);
}

inline void AtomicStoreRelaxed(int* value, int newValue)
{
    std::atomic_ref<int>(*value).store(newValue, std::memory_order_relaxed);
}

// Full barrier: no load or store moves across it.
inline void AtomicMemoryBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Loads after it see at least what was published before a matching write barrier.
inline void AtomicReadBarrier()
{
    std::atomic_thread_fence(std::memory_order_acquire);
}

// Stores before it are visible to a reader that passed a matching read barrier.
inline void AtomicWriteBarrier()
{
    std::atomic_thread_fence(std::memory_order_release);
}
