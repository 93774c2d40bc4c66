#include "Runtime/foundation/JobScheduler.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"

namespace
{
constexpr int kGroupIndexBits = 8;
constexpr int kGroupIndexMask = (1 << kGroupIndexBits) - 1;
constexpr int kMaxGeneration = (1 << (31 - kGroupIndexBits)) - 1;
static_assert(JobScheduler::kMaxGroups <= (1 << kGroupIndexBits), "group index must fit the id");
static_assert(JobScheduler::kMaxGroups % 64 == 0, "pending mask is whole words");

// Spins before sleeping: jobs tend to come in bursts, and a futex round trip
// costs more than a short spin.
constexpr int kWorkerSpins = 2000;
constexpr int kMaxWorkerPause = 256;
// Submits into one group between two wakes of a sleeping worker.
constexpr int kSubmitsPerWake = 16;
constexpr int kWaiterSpins = 2000;

JobScheduler* s_JobScheduler = nullptr;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    sched_yield();
#endif
}

inline uint64_t ClaimWord(uint32_t useCount, uint32_t index)
{
    return static_cast<uint64_t>(useCount) << 32 | index;
}
} // namespace

int JobScheduler::GetDefaultWorkerCount()
{
    // The cores this process may run on, which a container can limit.
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    return static_cast<int>(std::clamp<long>(cores - 1, 0, kMaxWorkers));
}

JobScheduler::JobScheduler(int workerCount)
    : m_SleepingWorkers(0), m_WakePending(false), m_Quit(false), m_AsymmetricFence(false), m_FreeGroupCount(kMaxGroups),
      m_GroupWaiters(0),
      m_WorkerCount(workerCount < 0 ? GetDefaultWorkerCount() : std::min(workerCount, static_cast<int>(kMaxWorkers))),
      m_Workers(nullptr)
{
    m_Groups = static_cast<Group*>(MallocWithLabel(
        sizeof(Group) * kMaxGroups, alignof(Group) > kDefaultMemoryAlignment ? alignof(Group) : kDefaultMemoryAlignment,
        kMemManager, 0, __FILE__, __LINE__));
    for (int i = 0; i < kMaxGroups; ++i)
    {
        Group* group = new (&m_Groups[i]) Group();
        for (Lane& lane : group->lanes)
        {
            for (auto& chunk : lane.chunks)
                chunk.store(nullptr, std::memory_order_relaxed);
            lane.claim.store(0, std::memory_order_relaxed);
            lane.reserved.store(0, std::memory_order_relaxed);
        }
        group->finished.store(0, std::memory_order_relaxed);
        group->waiters.store(0, std::memory_order_relaxed);
        group->generation.store(1, std::memory_order_relaxed);
        group->inUse.store(false, std::memory_order_relaxed);
        group->useCount = 0;
        group->owner = ThreadID();
        // Lowest index on top, so ids read naturally in a debugger.
        m_FreeGroups[i] = kMaxGroups - 1 - i;
    }
    for (auto& word : m_PendingMask)
        word.store(0, std::memory_order_relaxed);

    if (m_WorkerCount > 0)
    {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        m_AsymmetricFence = commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
                            syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
        m_Workers = static_cast<Thread*>(
            MallocWithLabel(sizeof(Thread) * m_WorkerCount,
                            alignof(Thread) > kDefaultMemoryAlignment ? alignof(Thread) : kDefaultMemoryAlignment,
                            kMemManager, 0, __FILE__, __LINE__));
        for (int i = 0; i < m_WorkerCount; ++i)
        {
            Thread* worker = new (&m_Workers[i]) Thread();
            worker->SetName("KavraWorker");
            worker->Start(WorkerMain, this);
        }
    }
}

JobScheduler::Slot* JobScheduler::AllocateChunk()
{
    Slot* chunk =
        static_cast<Slot*>(MallocWithLabel(sizeof(Slot) * kJobsPerChunk, 64, kMemManager, 0, __FILE__, __LINE__));
    // Use count 0 is never a group's: the slots start out not ready.
    for (int i = 0; i < kJobsPerChunk; ++i)
        new (&chunk[i]) Slot{{nullptr, nullptr, nullptr}, {0}};
    return chunk;
}

JobScheduler::~JobScheduler()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit.store(true);
    }
    m_WorkAvailable.notify_all();
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].Join(false);
        m_Workers[i].~Thread();
    }
    FreeWithLabel(m_Workers, kMemManager);

    // Jobs still queued in groups nobody waited for run here, so none is lost.
    Claimed claimed;
    while (TryClaimAny(claimed, true))
        RunClaimed(claimed);
    for (int i = 0; i < kMaxGroups; ++i)
    {
        for (Lane& lane : m_Groups[i].lanes)
            for (auto& chunk : lane.chunks)
                FreeWithLabel(chunk.load(), kMemManager);
        m_Groups[i].~Group();
    }
    FreeWithLabel(m_Groups, kMemManager);
}

void* JobScheduler::WorkerMain(void* self)
{
    SetThreadTempAllocatorSize(kDefaultThreadTempAllocatorSize);
    static_cast<JobScheduler*>(self)->WorkerLoop();
    return nullptr;
}

void JobScheduler::RunJob(const Job& job)
{
    const int value = job.function(job.userData);
    if (job.result != nullptr)
        *job.result = value;
}

const JobScheduler::Slot* JobScheduler::ReadySlot(const Lane& lane, uint32_t index, uint32_t use)
{
    if (index >= static_cast<uint32_t>(kMaxJobsPerGroup))
        return nullptr;
    const Slot* chunk = lane.chunks[index / kJobsPerChunk].load(std::memory_order_acquire);
    if (chunk == nullptr)
        return nullptr;
    const Slot& slot = chunk[index % kJobsPerChunk];
    return slot.use.load(std::memory_order_seq_cst) == use ? &slot : nullptr;
}

bool JobScheduler::HasReadySlot(const Group& group)
{
    for (const Lane& lane : group.lanes)
    {
        const uint64_t claim = lane.claim.load(std::memory_order_seq_cst);
        if (ReadySlot(lane, static_cast<uint32_t>(claim), static_cast<uint32_t>(claim >> 32)) != nullptr)
            return true;
    }
    return false;
}

bool JobScheduler::GroupDone(const Group& group)
{
    int handedOut = 0;
    for (const Lane& lane : group.lanes)
        handedOut += std::min(lane.reserved.load(std::memory_order_seq_cst), kMaxJobsPerGroup);
    return group.finished.load(std::memory_order_seq_cst) >= handedOut;
}

bool JobScheduler::TryClaimLane(Group& group, Lane& lane, Claimed& claimed, int& remaining)
{
    uint64_t claim = lane.claim.load(std::memory_order_seq_cst);
    for (;;)
    {
        const uint32_t use = static_cast<uint32_t>(claim >> 32);
        const uint32_t index = static_cast<uint32_t>(claim);
        // Shared-lane slots fill out of order when several threads submit,
        // and claims never pass one that is not filled yet.
        int ready = 0;
        while (ready < 2 * kMaxClaimBatch && ReadySlot(lane, index + static_cast<uint32_t>(ready), use) != nullptr)
            ++ready;
        if (ready == 0)
            return false;
        const int take = std::clamp(ready / 2, 1, static_cast<int>(kMaxClaimBatch));
        // A successful exchange proves the group was not reused since
        // `claim` was read, so the slots seen ready are this use's and stay
        // put until their jobs finish.
        if (lane.claim.compare_exchange_weak(claim, claim + static_cast<uint64_t>(take), std::memory_order_seq_cst))
        {
            for (int i = 0; i < take; ++i)
            {
                const uint32_t slot = index + static_cast<uint32_t>(i);
                const Slot* chunk = lane.chunks[slot / kJobsPerChunk].load(std::memory_order_acquire);
                claimed.jobs[i] = chunk[slot % kJobsPerChunk].job;
            }
            claimed.count = take;
            claimed.group = &group;
            remaining = ready - take;
            return true;
        }
    }
}

bool JobScheduler::TryClaim(Group& group, Claimed& claimed, int& remaining)
{
    return TryClaimLane(group, group.lanes[kOwnerLane], claimed, remaining) ||
           TryClaimLane(group, group.lanes[kSharedLane], claimed, remaining);
}

void JobScheduler::FenceSubmitters() const
{
    if (m_AsymmetricFence)
        syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

bool JobScheduler::TryClaimAny(Claimed& claimed, bool clearExhausted)
{
    uint64_t seen[kMaxGroups / 64];
    for (int word = 0; word < kMaxGroups / 64; ++word)
    {
        uint64_t mask = seen[word] = m_PendingMask[word].load(std::memory_order_seq_cst);
        while (mask != 0)
        {
            const int bit = __builtin_ctzll(mask);
            mask &= mask - 1;
            int remaining = 0;
            if (TryClaim(m_Groups[word * 64 + bit], claimed, remaining))
            {
                if (remaining > 0 && m_SleepingWorkers.load(std::memory_order_seq_cst) > 0)
                    WakeWorker();
                return true;
            }
        }
    }
    if (!clearExhausted)
        return false;

    // Every group seen pending had nothing ready: drop their bits. A
    // submitter that found its bit still set did not set it again, and its
    // slot store may not have reached us yet; after the fence it has, so
    // look once more and put back the bits of groups that have work.
    bool cleared = false;
    for (int word = 0; word < kMaxGroups / 64; ++word)
        if (seen[word] != 0)
        {
            m_PendingMask[word].fetch_and(~seen[word], std::memory_order_seq_cst);
            cleared = true;
        }
    if (!cleared)
        return false;
    FenceSubmitters();
    bool restored = false;
    for (int word = 0; word < kMaxGroups / 64; ++word)
        for (uint64_t mask = seen[word]; mask != 0; mask &= mask - 1)
        {
            const int bit = __builtin_ctzll(mask);
            if (HasReadySlot(m_Groups[word * 64 + bit]))
            {
                m_PendingMask[word].fetch_or(uint64_t(1) << bit, std::memory_order_seq_cst);
                restored = true;
            }
        }
    return restored && TryClaimAny(claimed, false);
}

bool JobScheduler::AnyGroupHasWork() const
{
    for (const auto& word : m_PendingMask)
        if (word.load(std::memory_order_seq_cst) != 0)
            return true;
    return false;
}

void JobScheduler::RunClaimed(const Claimed& claimed)
{
    for (int i = 0; i < claimed.count; ++i)
        RunJob(claimed.jobs[i]);
    Group& group = *claimed.group;
    group.finished.fetch_add(claimed.count, std::memory_order_seq_cst);
    // Waiters first: the reservation counter is the submitter's line.
    if (group.waiters.load(std::memory_order_seq_cst) > 0 && GroupDone(group))
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_GroupFinished.notify_all();
    }
}

void JobScheduler::WakeWorker()
{
    if (m_WakePending.exchange(true, std::memory_order_seq_cst))
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Under the lock every counted sleeper is either waiting or about to
    // take the lock back, and that one clears the flag; with none, clear it here.
    if (m_SleepingWorkers.load(std::memory_order_seq_cst) == 0)
        m_WakePending.store(false, std::memory_order_seq_cst);
    else
        m_WorkAvailable.notify_one();
}

void JobScheduler::WorkerLoop()
{
    Claimed claimed;
    for (;;)
    {
        // Bits of drained groups stay set while we spin, so submitters into
        // them need not touch the shared mask; they are cleared before sleeping.
        // Each miss waits longer before the next look, up to a cap: idle
        // workers reading the submit counters steal their line from the submitter.
        bool found = false;
        int pause = 1;
        for (int spin = 0; spin < kWorkerSpins; spin += pause, pause = std::min(pause * 2, kMaxWorkerPause))
        {
            if (TryClaimAny(claimed, false))
            {
                found = true;
                break;
            }
            for (int i = 0; i < pause; ++i)
                CpuRelax();
        }
        if (found || TryClaimAny(claimed, true))
        {
            RunClaimed(claimed);
            continue;
        }

        std::unique_lock<std::mutex> lock(m_Mutex);
        m_SleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
        // Queued jobs still run when quitting, so no submitted work is lost.
        while (!AnyGroupHasWork() && !m_Quit.load())
        {
            m_WorkAvailable.wait(lock);
            // Whatever woke us, the next wake may go out.
            m_WakePending.store(false, std::memory_order_seq_cst);
        }
        m_SleepingWorkers.fetch_sub(1, std::memory_order_seq_cst);
        if (m_Quit.load() && !AnyGroupHasWork())
            return;
    }
}

JobScheduler::Group* JobScheduler::LookupGroup(JobGroupID id)
{
    if (id >= 0)
    {
        const int index = id & kGroupIndexMask;
        if (index < kMaxGroups && m_Groups[index].inUse.load(std::memory_order_acquire) &&
            m_Groups[index].generation.load(std::memory_order_relaxed) == (id >> kGroupIndexBits))
            return &m_Groups[index];
    }
    ErrorString("Invalid job group ID");
    return nullptr;
}

JobGroupID JobScheduler::BeginGroup(int maxJobs)
{
    int index;
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        while (m_FreeGroupCount == 0)
        {
            ++m_GroupWaiters;
            m_GroupFreed.wait(lock);
            --m_GroupWaiters;
        }
        index = m_FreeGroups[--m_FreeGroupCount];
    }
    Group& group = m_Groups[index];
    ++group.useCount;
    group.owner = CurrentThreadID();
    group.finished.store(0, std::memory_order_relaxed);
    for (Lane& lane : group.lanes)
    {
        lane.reserved.store(0, std::memory_order_relaxed);
        // Last: a worker's exchange on a stale claim word now fails.
        lane.claim.store(ClaimWord(group.useCount, 0), std::memory_order_seq_cst);
    }
    group.inUse.store(true, std::memory_order_release);

    // Allocate the chunks the caller expects now rather than while submitting.
    if (m_WorkerCount > 0)
    {
        const int chunks = std::min(std::max(maxJobs, 0) / kJobsPerChunk + 1, static_cast<int>(kMaxChunksPerGroup));
        for (int c = 0; c < chunks; ++c)
            if (group.lanes[kOwnerLane].chunks[c].load(std::memory_order_relaxed) == nullptr)
                group.lanes[kOwnerLane].chunks[c].store(AllocateChunk(), std::memory_order_release);
    }
    return group.generation.load(std::memory_order_relaxed) << kGroupIndexBits | index;
}

void JobScheduler::SubmitJob(JobGroupID id, JobFunction function, void* userData, int* result)
{
    if (function == nullptr)
        return;
    const Job job = {function, userData, result};
    Group* group = LookupGroup(id);
    if (group == nullptr || m_WorkerCount == 0)
    {
        // Without workers (or a group) the job runs here, now.
        RunJob(job);
        return;
    }

    // Only the group's owner writes its lane's count, so a plain
    // read and write reserve the slot. Past the capacity the count keeps
    // growing (GroupDone caps it), so it never steps back under a waiter.
    const bool owner = EqualThreadID(group->owner, CurrentThreadID());
    Lane& lane = group->lanes[owner ? kOwnerLane : kSharedLane];
    int slot;
    if (owner)
    {
        slot = lane.reserved.load(std::memory_order_relaxed);
        lane.reserved.store(slot + 1, std::memory_order_relaxed);
    }
    else
        slot = lane.reserved.fetch_add(1, std::memory_order_relaxed);
    if (slot >= kMaxJobsPerGroup)
    {
        RunJob(job);
        return;
    }
    const int chunkIndex = slot / kJobsPerChunk;
    Slot* chunk = lane.chunks[chunkIndex].load(std::memory_order_acquire);
    if (chunk == nullptr)
    {
        Slot* fresh = AllocateChunk();
        if (lane.chunks[chunkIndex].compare_exchange_strong(chunk, fresh, std::memory_order_acq_rel))
            chunk = fresh;
        else
            FreeWithLabel(fresh, kMemManager); // another submitter won; use its chunk
    }
    Slot& filled = chunk[slot % kJobsPerChunk];
    filled.job = job;
    // The pending-bit check below reads after this store. A worker that
    // clears the bit meanwhile fences every submitter (FenceSubmitters)
    // before it looks at the slots again, so a plain store is enough there.
    if (m_AsymmetricFence)
    {
        filled.use.store(group->useCount, std::memory_order_release);
        // The language lets a release store sink below the load that follows;
        // only the compiler must keep them in order, the fence does the rest.
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    else
        filled.use.store(group->useCount, std::memory_order_seq_cst);

    const int index = static_cast<int>(group - m_Groups);
    const uint64_t bit = uint64_t(1) << (index % 64);
    if ((m_PendingMask[index / 64].load(std::memory_order_seq_cst) & bit) == 0)
        m_PendingMask[index / 64].fetch_or(bit, std::memory_order_seq_cst);
    // A job that finds the jobs before it all claimed wakes a sleeping
    // worker. In a burst, where earlier jobs still wait, the worker that
    // takes them wakes the next (TryClaimAny), so only every few submits
    // wake one more: the system call per job was the cost of a burst.
    if (m_SleepingWorkers.load(std::memory_order_seq_cst) > 0 && !m_WakePending.load(std::memory_order_relaxed))
    {
        const uint32_t claimed = static_cast<uint32_t>(lane.claim.load(std::memory_order_seq_cst));
        if (claimed >= static_cast<uint32_t>(slot) || (slot % kSubmitsPerWake) == 0)
            WakeWorker();
    }
}

void JobScheduler::WaitForGroup(JobGroupID id)
{
    Group* group = LookupGroup(id);
    if (group == nullptr)
        return;

    Claimed claimed;
    int remaining = 0;
    while (TryClaim(*group, claimed, remaining))
        RunClaimed(claimed);

    auto done = [group] { return GroupDone(*group); };
    // Another thread may still be filling a slot of this group: keep taking
    // what turns ready while spinning.
    for (int spin = 0; spin < kWaiterSpins && !done(); ++spin)
    {
        if (TryClaim(*group, claimed, remaining))
            RunClaimed(claimed);
        else
            CpuRelax();
    }
    if (!done())
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        group->waiters.fetch_add(1, std::memory_order_seq_cst);
        m_GroupFinished.wait(lock, done);
        group->waiters.fetch_sub(1, std::memory_order_seq_cst);
    }

    std::lock_guard<std::mutex> lock(m_Mutex);
    // A second waiter on the same group may have freed it already.
    if (!group->inUse.load() || group->generation.load() != (id >> kGroupIndexBits))
        return;
    group->inUse.store(false, std::memory_order_release);
    const int generation = group->generation.load();
    group->generation.store(generation == kMaxGeneration ? 1 : generation + 1);
    m_FreeGroups[m_FreeGroupCount++] = static_cast<int>(group - m_Groups);
    if (m_GroupWaiters > 0)
        m_GroupFreed.notify_one();
}

void CreateJobScheduler(int workerCount)
{
    if (s_JobScheduler != nullptr)
        return;
    s_JobScheduler = KAVRA_NEW(JobScheduler, kMemManager)(workerCount);
}

void DestroyJobScheduler()
{
    KAVRA_DELETE(s_JobScheduler, kMemManager);
    s_JobScheduler = nullptr;
}

JobScheduler& GetJobScheduler()
{
    if (s_JobScheduler != nullptr)
        return *s_JobScheduler;
    static JobScheduler inlineScheduler(0);
    return inlineScheduler;
}
