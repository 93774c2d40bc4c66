#include "Runtime/foundation/Semaphore.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "Runtime/foundation/LogReport.h"

namespace
{
long Futex(std::atomic<uint32_t>* word, int op, uint32_t value)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "futex word must be plain 32 bits");
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, nullptr, nullptr, 0);
}

// True once ticket t may pass (modular, so the counters can wrap).
inline bool TicketPassed(uint32_t granted, uint32_t ticket)
{
    return static_cast<int32_t>(granted - ticket) > 0;
}
} // namespace

void ReportSemaphoreError(const char* verb, int error)
{
    char message[128];
    std::snprintf(message, sizeof(message), "Failed to %s a semaphore (errno:%d)\n", verb, error);
    ErrorString(message);
}

Semaphore::Semaphore(int initialCount)
    : m_NextTicket(0), m_Granted(static_cast<uint32_t>(initialCount > 0 ? initialCount : 0) * 2u)
{
}

Semaphore::~Semaphore()
{
    if (GetCount() < 0)
        ReportSemaphoreError("close", EBUSY);
}

void Semaphore::Signal(int count)
{
    if (count <= 0)
        return;
    // Add the signals and take the sleeper bit in one step; after this the
    // object is not read again, since a waiter may already be destroying it.
    uint32_t granted = m_Granted.load(std::memory_order_relaxed);
    while (!m_Granted.compare_exchange_weak(granted, (granted + 2u * static_cast<uint32_t>(count)) & ~1u,
                                            std::memory_order_seq_cst, std::memory_order_relaxed))
    {
    }
    if ((granted & 1u) == 0)
        return;
    // Wake every sleeper: the one whose ticket passed goes on, the others
    // set the bit again and sleep, which keeps the order first-in first-out.
    if (Futex(&m_Granted, FUTEX_WAKE_PRIVATE, INT_MAX) < 0)
        ReportSemaphoreError("post to", errno);
}

void Semaphore::WaitForSignal()
{
    const uint32_t ticket = m_NextTicket.fetch_add(2u, std::memory_order_relaxed);
    uint32_t granted = m_Granted.load(std::memory_order_acquire);
    for (;;)
    {
        if (TicketPassed(granted & ~1u, ticket))
            return;
        if ((granted & 1u) == 0 && !m_Granted.compare_exchange_weak(granted, granted | 1u, std::memory_order_acquire,
                                                                    std::memory_order_acquire))
            continue; // the counter moved; look again
        if (Futex(&m_Granted, FUTEX_WAIT_PRIVATE, granted | 1u) < 0)
        {
            const int error = errno;
            // EAGAIN: the counter moved before we slept; EINTR: a signal handler ran.
            if (error != EAGAIN && error != EINTR)
            {
                ReportSemaphoreError("wait on", error);
                return;
            }
        }
        granted = m_Granted.load(std::memory_order_acquire);
    }
}

bool Semaphore::TryWait()
{
    uint32_t ticket = m_NextTicket.load(std::memory_order_relaxed);
    for (;;)
    {
        if (!TicketPassed(m_Granted.load(std::memory_order_acquire) & ~1u, ticket))
            return false;
        if (m_NextTicket.compare_exchange_weak(ticket, ticket + 2u, std::memory_order_acquire,
                                               std::memory_order_relaxed))
            return true;
    }
}

int Semaphore::GetCount() const
{
    return static_cast<int32_t>((m_Granted.load() & ~1u) - m_NextTicket.load()) / 2;
}
