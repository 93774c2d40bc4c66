/*
 * Makes sure native objects let go of by managed code are freed on the main thread. Both entry
 * points build one entry that runs at once on the main thread and otherwise waits in a locked
 * queue until the frame step drains it. An atomic counter follows the counted records until their
 * release has run.
 */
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
    bool counted;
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
    if (pending.counted)
        g_LiveRecords.fetch_sub(1, std::memory_order_relaxed);
}

void Release(const PendingRelease& pending)
{
    // A null function or record is dropped before the count is touched.
    if (pending.release == nullptr || pending.record == nullptr)
        return;
    if (IsMainThread())
    {
        Run(pending);
        return;
    }
    Mutex::AutoLock lock(QueueLock());
    Queue().push_back(pending);
}
} // namespace

void ReleaseManagedRecordOnMainThread(ManagedRecordReleaseFn release, void* record)
{
    Release(PendingRelease{release, record, true});
}

void ReleaseOnMainThread(ManagedRecordReleaseFn release, void* object)
{
    Release(PendingRelease{release, object, false});
}

void ProcessQueuedManagedRecordReleases()
{
    DynamicArray<PendingRelease> pending(kMemMono);
    {
        // The lock covers only the swap, so other threads can queue further entries while this
        // batch runs.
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
