#pragma once
// Counting semaphore with first-in first-out wake order. Waiters draw a
// ticket and pass in ticket order as signals arrive; sleeping is a futex on
// the signal counter, so an uncontended signal or wait makes no system call.
// Signal touches the object only through one atomic exchange (then at most a
// wake call on its address), so the waiter may destroy the semaphore as soon
// as its wait returns.
#include <atomic>
#include <cstdint>

class Semaphore
{
public:
    explicit Semaphore(int initialCount = 0);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal(int count = 1);
    void WaitForSignal();
    // Takes a signal only when one is available now.
    bool TryWait();
    // Signals available now (negative: threads waiting).
    int GetCount() const;

private:
    // Both count in steps of 2. Bit 0 of m_Granted is set while a waiter may
    // sleep on it.
    std::atomic<uint32_t> m_NextTicket; // tickets drawn by waiters
    std::atomic<uint32_t> m_Granted;    // tickets below this have passed
};

// Lock that only touches the semaphore when it is contended: an atomic
// counter decides whether Lock must wait and Unlock must wake. Not recursive.
class SemaphoreLock
{
public:
    SemaphoreLock() : m_Count(0) {}
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;

    void Lock()
    {
        if (m_Count.fetch_add(1, std::memory_order_acquire) > 0)
            m_Semaphore.WaitForSignal();
    }
    void Unlock()
    {
        if (m_Count.fetch_sub(1, std::memory_order_release) > 1)
            m_Semaphore.Signal();
    }
    bool TryLock()
    {
        int expected = 0;
        return m_Count.compare_exchange_strong(expected, 1, std::memory_order_acquire);
    }

private:
    std::atomic<int> m_Count;
    Semaphore m_Semaphore;
};

// Reports "Failed to <verb> a semaphore (errno:<error>)" as an error.
void ReportSemaphoreError(const char* verb, int error);
