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
