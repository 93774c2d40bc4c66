#include "Runtime/Mono/ManagedRecordRelease.h"

#include <atomic>
#include <utility>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/Thread.h"

namespace
{
struct PendingRelease
{
    ManagedRecordReleaseFn release;
    void* record;
};

Mutex& QueueLock()
{
    static Mutex lock;
    return lock;
}

DynamicArray<PendingRelease>& Queue()
{
    static DynamicArray<PendingRelease> queue(kMemMono);
    return queue;
}

std::atomic<size_t> g_LiveRecords{0};

void Run(const PendingRelease& pending)
{
    pending.release(pending.record);
    g_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}
} // namespace

void ReleaseManagedRecordOnMainThread(ManagedRecordReleaseFn release, void* record)
{
    if (release == nullptr || record == nullptr)
        return;
    if (IsMainThread())
    {
        Run(PendingRelease{release, record});
        return;
    }
    Mutex::AutoLock lock(QueueLock());
    Queue().push_back(PendingRelease{release, record});
}

void ProcessQueuedManagedRecordReleases()
{
    DynamicArray<PendingRelease> pending(kMemMono);
    {
        Mutex::AutoLock lock(QueueLock());
        pending.swap(Queue());
    }
    for (const PendingRelease& entry : pending)
        Run(entry);
}

size_t GetQueuedManagedRecordReleaseCount()
{
    Mutex::AutoLock lock(QueueLock());
    return Queue().size();
}

void NoteManagedRecordMade()
{
    g_LiveRecords.fetch_add(1, std::memory_order_relaxed);
}

size_t GetLiveManagedRecordCount()
{
    return g_LiveRecords.load(std::memory_order_relaxed);
}
