// Overhead of running empty jobs through the job scheduler, against fanning
// the same jobs out over freshly started std::threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/foundation/JobScheduler.h"

namespace
{
int EmptyJob(void* data)
{
    benchmark::DoNotOptimize(data);
    return 0;
}

JobScheduler& SharedScheduler()
{
    static JobScheduler scheduler(-1);
    return scheduler;
}

void RunGroup(benchmark::State& state, JobScheduler& scheduler)
{
    const int jobs = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(jobs);
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, EmptyJob, nullptr);
        scheduler.WaitForGroup(group);
    }
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["workers"] = scheduler.GetWorkerCount();
}

void BM_JobSchedulerEmptyJobs(benchmark::State& state)
{
    RunGroup(state, SharedScheduler());
}

void BM_JobSchedulerInlineEmptyJobs(benchmark::State& state)
{
    JobScheduler scheduler(0);
    RunGroup(state, scheduler);
}

// The same jobs split over as many new threads as the scheduler has workers
// (the caller takes a share too), joined at the end.
void BM_StdThreadFanOutEmptyJobs(benchmark::State& state)
{
    const int jobs = static_cast<int>(state.range(0));
    const int threadCount = std::min(JobScheduler::GetDefaultWorkerCount(), jobs);
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (auto _ : state)
    {
        const int share = jobs / (threadCount + 1);
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([share] {
                for (int i = 0; i < share; ++i)
                    EmptyJob(nullptr);
            });
        for (int i = share * threadCount; i < jobs; ++i)
            EmptyJob(nullptr);
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["threads"] = threadCount;
}
} // namespace

BENCHMARK(BM_JobSchedulerEmptyJobs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_JobSchedulerInlineEmptyJobs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_StdThreadFanOutEmptyJobs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

BENCHMARK_MAIN();
