#pragma once
// Worker threads that run small jobs in groups. A caller reserves a group,
// submits jobs into it and waits for it; while waiting it runs the group's
// jobs that no worker has started, so a wait never depends on a free worker
// and nested waits cannot deadlock, even without any worker.
//
// Jobs are claimed without a lock: each group keeps its jobs in fixed chunks
// and a claim counter tagged with the group's use count, so a worker holding
// a stale view of a reused group can never claim from it. Each slot carries
// the use count it was filled under, so a filled slot is visible on its own.
// The thread that began a group fills its own lane of slots with plain
// stores (no locked instruction per job); other threads share a second lane.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/Thread.h"

typedef int JobGroupID;
constexpr JobGroupID kInvalidJobGroupID = -1;

// The return value goes to the job's result slot when it has one.
typedef int (*JobFunction)(void* userData);

class JobScheduler
{
public:
    // Groups that can be open at once; BeginGroup waits for one when all are taken.
    static constexpr int kMaxGroups = 128;
    static constexpr int kMaxWorkers = 128;
    static constexpr int kJobsPerChunk = 512;
    static constexpr int kMaxChunksPerGroup = 64;

    // workerCount < 0 picks min(cores - 1, 128); 0 runs every job on the
    // thread that submits it.
    explicit JobScheduler(int workerCount = -1);
    // Runs what is still queued, then stops the workers.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Reserves a group for about maxJobs jobs (a hint; 0 is allowed).
    JobGroupID BeginGroup(int maxJobs);
    // Queues the job and wakes a worker; without workers it runs at once on
    // the caller. An invalid group is reported and the job runs on the caller.
    void SubmitJob(JobGroupID group, JobFunction function, void* userData, int* result = nullptr);
    // Runs the group's jobs that have not started, waits for the others and
    // frees the group.
    void WaitForGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount; }
    static int GetDefaultWorkerCount();

private:
    static constexpr int kMaxJobsPerGroup = kJobsPerChunk * kMaxChunksPerGroup;

    struct Job
    {
        JobFunction function;
        void* userData;
        int* result;
    };
    // Two slots to a cache line. `use` is written last: the slot is ready
    // to claim once it equals the group's current use count.
    struct alignas(32) Slot
    {
        Job job;
        std::atomic<uint32_t> use;
    };
    // The claim word (workers), the reservation counter (submitters) and
    // the finish counter (workers and the waiter) sit on lines of their own,
    // so neither side takes a line the other is about to write.
    struct alignas(64) Lane
    {
        std::atomic<Slot*> chunks[kMaxChunksPerGroup];
        alignas(64) std::atomic<uint64_t> claim; // use count << 32 | next job to claim
        alignas(64) std::atomic<int> reserved;   // slots handed out (may pass the capacity)
    };
    static constexpr int kOwnerLane = 0;  // the thread that began the group
    static constexpr int kSharedLane = 1; // every other thread, through a locked add
    struct Group
    {
        std::atomic<int> generation; // part of the group id
        std::atomic<bool> inUse;
        uint32_t useCount;
        ThreadID owner;
        Lane lanes[2];
        alignas(64) std::atomic<int> finished;
        std::atomic<int> waiters;
    };

    static void* WorkerMain(void* self);
    void WorkerLoop();
    Group* LookupGroup(JobGroupID id);
    // Jobs claimed in one go; a worker takes a few at a time when many wait,
    // which keeps the claim counter from bouncing between cores per job.
    static constexpr int kMaxClaimBatch = 8;
    struct Claimed
    {
        Job jobs[kMaxClaimBatch];
        int count = 0;
        Group* group = nullptr;
    };

    // Claims the next ready jobs of the group; false when none is ready.
    // `remaining` tells how many more were seen ready.
    bool TryClaim(Group& group, Claimed& claimed, int& remaining);
    static bool TryClaimLane(Group& group, Lane& lane, Claimed& claimed, int& remaining);
    // The slot at index when it was filled under `use`, else null.
    static const Slot* ReadySlot(const Lane& lane, uint32_t index, uint32_t use);
    static bool HasReadySlot(const Group& group);
    // Makes every submitter's earlier slot stores visible to this thread
    // (the slow side of the pending-bit handshake; see SubmitJob).
    void FenceSubmitters() const;
    // Every job handed a slot has finished.
    static bool GroupDone(const Group& group);
    static Slot* AllocateChunk();
    bool TryClaimAny(Claimed& claimed, bool clearExhausted);
    void RunClaimed(const Claimed& claimed);
    void WakeWorker();
    bool AnyGroupHasWork() const;
    static void RunJob(const Job& job);

    Group* m_Groups;
    std::atomic<uint64_t> m_PendingMask[kMaxGroups / 64]; // groups that may have unclaimed jobs
    std::atomic<int> m_SleepingWorkers;
    // Set while a wake is on its way to a sleeping worker; cleared by the
    // worker that leaves its sleep. Further wakes wait for it: the woken
    // worker wakes the next one when it finds more work than it takes.
    std::atomic<bool> m_WakePending;
    std::atomic<bool> m_Quit;
    // membarrier works here: submitters publish a slot with a plain store and
    // workers that drop a pending bit fence them all. Without it, each
    // publishing store is sequentially consistent.
    bool m_AsymmetricFence;

    std::mutex m_Mutex; // free list and sleeping
    std::condition_variable m_WorkAvailable;
    std::condition_variable m_GroupFinished;
    std::condition_variable m_GroupFreed;
    int m_FreeGroups[kMaxGroups];
    int m_FreeGroupCount;
    int m_GroupWaiters;

    int m_WorkerCount;
    Thread* m_Workers;
};

// The process-wide scheduler. Before CreateJobScheduler (and after
// DestroyJobScheduler) GetJobScheduler answers a scheduler without workers.
void CreateJobScheduler(int workerCount = -1);
void DestroyJobScheduler();
JobScheduler& GetJobScheduler();
