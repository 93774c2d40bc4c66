#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Thread.h"

namespace
{
int Square(void* data)
{
    const int v = *static_cast<int*>(data);
    return v * v;
}

int CountUp(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
    return 0;
}

// A job that opens its own group, fans out and waits: depth levels deep.
struct NestedWork
{
    JobScheduler* scheduler;
    int depth;
    std::atomic<int>* leaves;
};

int Nested(void* data)
{
    NestedWork* work = static_cast<NestedWork*>(data);
    if (work->depth == 0)
    {
        work->leaves->fetch_add(1);
        return 1;
    }
    NestedWork children[3];
    int results[3] = {};
    const JobGroupID group = work->scheduler->BeginGroup(3);
    for (int i = 0; i < 3; ++i)
    {
        children[i] = {work->scheduler, work->depth - 1, work->leaves};
        work->scheduler->SubmitJob(group, Nested, &children[i], &results[i]);
    }
    work->scheduler->WaitForGroup(group);
    return results[0] + results[1] + results[2];
}
} // namespace

class JobSchedulerWorkers : public ::testing::TestWithParam<int>
{
};

TEST_P(JobSchedulerWorkers, RunsEveryJobAndFillsResultSlots)
{
    JobScheduler scheduler(GetParam());
    EXPECT_EQ(scheduler.GetWorkerCount(), GetParam());
    constexpr int kJobs = 500;
    std::vector<int> inputs(kJobs), results(kJobs, -1);
    // More groups than the scheduler has, so freed groups must be reused.
    for (int round = 0; round < JobScheduler::kMaxGroups + 16; ++round)
    {
        const JobGroupID group = scheduler.BeginGroup(round % 2 ? kJobs : 0);
        ASSERT_NE(group, kInvalidJobGroupID);
        for (int i = 0; i < kJobs / 10; ++i)
        {
            const int index = (round * (kJobs / 10) + i) % kJobs;
            inputs[index] = index + round;
            scheduler.SubmitJob(group, Square, &inputs[index], &results[index]);
        }
        scheduler.WaitForGroup(group);
        for (int i = 0; i < kJobs / 10; ++i)
        {
            const int index = (round * (kJobs / 10) + i) % kJobs;
            ASSERT_EQ(results[index], (index + round) * (index + round));
        }
    }
}

TEST_P(JobSchedulerWorkers, NestedWaitsDoNotDeadlock)
{
    JobScheduler scheduler(GetParam());
    std::atomic<int> leaves{0};
    NestedWork root = {&scheduler, 4, &leaves};
    int total = 0;
    const JobGroupID group = scheduler.BeginGroup(1);
    scheduler.SubmitJob(group, Nested, &root, &total);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(total, 81);
    EXPECT_EQ(leaves.load(), 81);
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobSchedulerWorkers, ::testing::Values(0, 1, 3));

TEST(JobScheduler, WithoutWorkersJobsRunAtOnceOnTheCaller)
{
    JobScheduler scheduler(0);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0);
    int input = 9, result = 0;
    const JobGroupID group = scheduler.BeginGroup(0);
    scheduler.SubmitJob(group, Square, &input, &result);
    EXPECT_EQ(result, 81); // before any wait
    scheduler.SubmitJob(group, Square, &input, nullptr);
    scheduler.WaitForGroup(group);
}

namespace
{
struct Gate
{
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

int HoldWorker(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->entered.store(true);
    while (!gate->open.load())
        std::this_thread::yield();
    return 0;
}

struct ThreadRecord
{
    ThreadID ranOn;
};

int RecordThread(void* data)
{
    static_cast<ThreadRecord*>(data)->ranOn = CurrentThreadID();
    return 0;
}
} // namespace

TEST(JobScheduler, WaiterRunsJobsNoWorkerStarted)
{
    JobScheduler scheduler(1);
    Gate gate;
    const JobGroupID busy = scheduler.BeginGroup(1);
    scheduler.SubmitJob(busy, HoldWorker, &gate);
    while (!gate.entered.load())
        std::this_thread::yield();

    // The only worker is held, so the waiter must run these itself.
    ThreadRecord records[8];
    const JobGroupID group = scheduler.BeginGroup(8);
    for (ThreadRecord& record : records)
        scheduler.SubmitJob(group, RecordThread, &record);
    scheduler.WaitForGroup(group);
    for (const ThreadRecord& record : records)
        EXPECT_TRUE(EqualThreadID(record.ranOn, CurrentThreadID()));

    gate.open.store(true);
    scheduler.WaitForGroup(busy);
}

TEST(JobScheduler, InvalidGroupIDsAreReported)
{
    LogCapture capture;
    JobScheduler scheduler(2);
    scheduler.WaitForGroup(kInvalidJobGroupID);
    scheduler.WaitForGroup(0x7fffff00);

    const JobGroupID group = scheduler.BeginGroup(1);
    scheduler.WaitForGroup(group);
    scheduler.WaitForGroup(group); // already freed
    EXPECT_EQ(capture.CountContaining("Invalid job group ID"), 3u);

    // A job for a bad group is not lost: it runs on the caller.
    int input = 4, result = 0;
    scheduler.SubmitJob(group, Square, &input, &result);
    EXPECT_EQ(result, 16);
    EXPECT_EQ(capture.CountContaining("Invalid job group ID"), 4u);
}

TEST(JobScheduler, BeginGroupWaitsForAFreeGroup)
{
    JobScheduler scheduler(0);
    std::vector<JobGroupID> groups;
    for (int i = 0; i < JobScheduler::kMaxGroups; ++i)
        groups.push_back(scheduler.BeginGroup(0));

    std::atomic<bool> began{false};
    JobGroupID late = kInvalidJobGroupID;
    std::thread other([&] {
        late = scheduler.BeginGroup(0);
        began.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(began.load());
    scheduler.WaitForGroup(groups[5]);
    other.join();
    EXPECT_TRUE(began.load());
    EXPECT_NE(late, groups[5]); // the slot is reused under a new id

    scheduler.WaitForGroup(late);
    for (int i = 0; i < JobScheduler::kMaxGroups; ++i)
        if (i != 5)
            scheduler.WaitForGroup(groups[i]);
}

TEST(JobScheduler, DestroyRunsQueuedJobs)
{
    std::atomic<int> count{0};
    {
        JobScheduler scheduler(2);
        const JobGroupID group = scheduler.BeginGroup(100);
        for (int i = 0; i < 100; ++i)
            scheduler.SubmitJob(group, CountUp, &count);
    }
    EXPECT_EQ(count.load(), 100);
}

TEST(JobScheduler, GlobalSchedulerLifecycle)
{
    // Before creation the global scheduler runs jobs inline.
    EXPECT_EQ(GetJobScheduler().GetWorkerCount(), 0);
    CreateJobScheduler(2);
    EXPECT_EQ(GetJobScheduler().GetWorkerCount(), 2);
    std::atomic<int> count{0};
    const JobGroupID group = GetJobScheduler().BeginGroup(10);
    for (int i = 0; i < 10; ++i)
        GetJobScheduler().SubmitJob(group, CountUp, &count);
    GetJobScheduler().WaitForGroup(group);
    EXPECT_EQ(count.load(), 10);
    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler().GetWorkerCount(), 0);

    const int expected = JobScheduler::GetDefaultWorkerCount();
    EXPECT_GE(expected, 0);
    EXPECT_LE(expected, JobScheduler::kMaxWorkers);
}

namespace
{
// Each job adds its input to the group's total and records the value it saw,
// so a lost, doubled or torn job shows in the sums.
struct Tally
{
    std::atomic<long long> sum{0};
    std::atomic<int> jobs{0};
};

struct TallyJob
{
    Tally* tally;
    int value;
};

int AddToTally(void* data)
{
    TallyJob* job = static_cast<TallyJob*>(data);
    job->tally->sum.fetch_add(job->value);
    job->tally->jobs.fetch_add(1);
    return job->value + 1;
}
} // namespace

// Several threads fill the same group while its owner does, and several
// threads run their own groups at once; every job runs once and every result
// slot is written before the wait returns.
TEST_P(JobSchedulerWorkers, SubmittersOnSeveralThreadsShareAndOwnGroups)
{
    JobScheduler scheduler(GetParam());
    constexpr int kThreads = 4;
    constexpr int kJobsPerThread = 600;

    Tally shared;
    std::vector<TallyJob> sharedJobs((kThreads + 1) * kJobsPerThread);
    std::vector<int> sharedResults(sharedJobs.size(), -1);
    for (size_t i = 0; i < sharedJobs.size(); ++i)
        sharedJobs[i] = {&shared, static_cast<int>(i)};
    const JobGroupID group = scheduler.BeginGroup(static_cast<int>(sharedJobs.size()));

    std::vector<std::thread> threads;
    std::atomic<int> ownGroupFailures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Half of this thread's jobs go into the shared group...
            for (int i = 0; i < kJobsPerThread; ++i)
            {
                const size_t index = static_cast<size_t>((t + 1) * kJobsPerThread + i);
                scheduler.SubmitJob(group, AddToTally, &sharedJobs[index], &sharedResults[index]);
            }
            // ...and the rest into groups of its own, waited for here.
            for (int round = 0; round < 20; ++round)
            {
                Tally own;
                TallyJob jobs[50];
                int results[50];
                const JobGroupID mine = scheduler.BeginGroup(50);
                for (int i = 0; i < 50; ++i)
                {
                    jobs[i] = {&own, i};
                    results[i] = -1;
                    scheduler.SubmitJob(mine, AddToTally, &jobs[i], &results[i]);
                }
                scheduler.WaitForGroup(mine);
                bool ok = own.jobs.load() == 50 && own.sum.load() == 50 * 49 / 2;
                for (int i = 0; i < 50; ++i)
                    ok = ok && results[i] == i + 1;
                if (!ok)
                    ownGroupFailures.fetch_add(1);
            }
        });
    for (int i = 0; i < kJobsPerThread; ++i)
        scheduler.SubmitJob(group, AddToTally, &sharedJobs[static_cast<size_t>(i)],
                            &sharedResults[static_cast<size_t>(i)]);
    for (std::thread& thread : threads)
        thread.join();
    scheduler.WaitForGroup(group);

    EXPECT_EQ(ownGroupFailures.load(), 0);
    const long long n = static_cast<long long>(sharedJobs.size());
    EXPECT_EQ(shared.jobs.load(), n);
    EXPECT_EQ(shared.sum.load(), n * (n - 1) / 2);
    for (size_t i = 0; i < sharedResults.size(); ++i)
        ASSERT_EQ(sharedResults[i], static_cast<int>(i) + 1) << i;
}

namespace
{
// One stage of a pipeline: each job reads two cells the previous stage wrote
// (plain memory: the wait must order them) and writes its own.
struct StageJob
{
    const std::vector<int>* previous;
    std::vector<int>* next;
    int index;
};

int RunStage(void* data)
{
    StageJob* job = static_cast<StageJob*>(data);
    const std::vector<int>& in = *job->previous;
    const size_t i = static_cast<size_t>(job->index);
    (*job->next)[i] = in[i] + in[(i + 1) % in.size()];
    return 0;
}
} // namespace

// Stages that depend on each other's output, driven from several threads at
// once: each stage starts only after the wait for the one before, so every
// job must see what the previous stage wrote.
TEST_P(JobSchedulerWorkers, DependentStagesSeeEarlierResults)
{
    JobScheduler scheduler(GetParam());
    constexpr int kCells = 64;
    constexpr int kStages = 12;
    auto runPipeline = [&](int seed) {
        std::vector<int> a(kCells), b(kCells), expectedA(kCells), expectedB(kCells);
        for (int i = 0; i < kCells; ++i)
            a[static_cast<size_t>(i)] = expectedA[static_cast<size_t>(i)] = (seed * 31 + i) % 7;
        std::vector<StageJob> jobs(kCells);
        for (int stage = 0; stage < kStages; ++stage)
        {
            std::vector<int>& in = stage % 2 ? b : a;
            std::vector<int>& out = stage % 2 ? a : b;
            const JobGroupID group = scheduler.BeginGroup(kCells);
            for (int i = 0; i < kCells; ++i)
            {
                jobs[static_cast<size_t>(i)] = {&in, &out, i};
                scheduler.SubmitJob(group, RunStage, &jobs[static_cast<size_t>(i)]);
            }
            scheduler.WaitForGroup(group);

            std::vector<int>& ein = stage % 2 ? expectedB : expectedA;
            std::vector<int>& eout = stage % 2 ? expectedA : expectedB;
            for (size_t i = 0; i < static_cast<size_t>(kCells); ++i)
                eout[i] = ein[i] + ein[(i + 1) % ein.size()];
        }
        return (kStages % 2 ? b : a) == (kStages % 2 ? expectedB : expectedA);
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
                if (!runPipeline(t * 10 + round))
                    wrong.fetch_add(1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A job submitted while the workers sleep (or are just giving up their spin
// and dropping the pending marks) is started by a worker without anyone
// waiting for its group.
TEST(JobScheduler, LoneJobStartsWithoutAWait)
{
    JobScheduler scheduler(2);
    for (int round = 0; round < 40; ++round)
    {
        // Idle gaps of different lengths land the submit before, during and
        // after the workers' move from spinning to sleeping.
        std::this_thread::sleep_for(std::chrono::microseconds((round % 8) * 150));
        Gate gate;
        gate.open.store(true);
        const JobGroupID group = scheduler.BeginGroup(1);
        scheduler.SubmitJob(group, HoldWorker, &gate);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gate.entered.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(gate.entered.load()) << "round " << round;
        scheduler.WaitForGroup(group);
    }
}

// More jobs than a group holds: the excess runs on the submitter, and the
// wait still covers every queued job.
TEST(JobScheduler, JobsPastAGroupsCapacityRunOnTheSubmitter)
{
    JobScheduler scheduler(3);
    constexpr int kCapacity = JobScheduler::kJobsPerChunk * JobScheduler::kMaxChunksPerGroup;
    std::atomic<int> count{0};
    const JobGroupID group = scheduler.BeginGroup(kCapacity + 100);
    for (int i = 0; i < kCapacity + 100; ++i)
        scheduler.SubmitJob(group, CountUp, &count);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(count.load(), kCapacity + 100);
}

namespace
{
int SlowCountUp(void* data)
{
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
    return 0;
}
} // namespace

// Destroying the scheduler while workers are mid-job and groups filled from
// several threads were never waited for loses no job.
TEST(JobScheduler, DestroyWhileBusyRunsEveryJob)
{
    std::atomic<int> count{0};
    constexpr int kThreads = 3;
    constexpr int kJobs = 200;
    {
        JobScheduler scheduler(3);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                const JobGroupID group = scheduler.BeginGroup(kJobs);
                for (int i = 0; i < kJobs; ++i)
                    scheduler.SubmitJob(group, i % 10 == 0 ? SlowCountUp : CountUp, &count);
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(count.load(), kThreads * kJobs);
}
