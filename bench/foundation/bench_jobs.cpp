// Overhead of running empty and small jobs through the job scheduler,
// against fanning the same jobs out over freshly started std::threads and,
// where oneTBB is installed, against its task groups on the same number of
// threads (the peer of the throughput goal: at least half of TBB's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/foundation/JobScheduler.h"

#ifdef KAVRA_BENCH_TBB
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#endif

namespace
{
int EmptyJob(void* data)
{
    benchmark::DoNotOptimize(data);
    return 0;
}

// A small job: a short dependent chain of arithmetic on its own slot.
int SmallJob(void* data)
{
    float* slot = static_cast<float*>(data);
    float v = *slot;
    for (int i = 0; i < 64; ++i)
        v = v * 1.0001f + 0.5f;
    *slot = v;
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

void BM_JobSchedulerSmallJobs(benchmark::State& state)
{
    JobScheduler& scheduler = SharedScheduler();
    const int jobs = static_cast<int>(state.range(0));
    std::vector<float> slots((size_t)jobs, 1.0f);
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(jobs);
        for (int i = 0; i < jobs; ++i)
            scheduler.SubmitJob(group, SmallJob, &slots[(size_t)i]);
        scheduler.WaitForGroup(group);
    }
    benchmark::DoNotOptimize(slots.data());
    state.SetItemsProcessed(state.iterations() * jobs);
}

#ifdef KAVRA_BENCH_TBB
// TBB on an arena of the scheduler's workers plus the calling thread.
tbb::task_arena& SharedArena()
{
    static tbb::task_arena arena(JobScheduler::GetDefaultWorkerCount() + 1);
    return arena;
}

template<class Job>
void RunTbbGroup(benchmark::State& state, Job job)
{
    const int jobs = static_cast<int>(state.range(0));
    std::vector<float> slots((size_t)jobs, 1.0f);
    tbb::task_arena& arena = SharedArena();
    for (auto _ : state)
    {
        arena.execute([&] {
            tbb::task_group group;
            for (int i = 0; i < jobs; ++i)
            {
                float* slot = &slots[(size_t)i];
                group.run([slot, &job] { job(slot); });
            }
            group.wait();
        });
    }
    benchmark::DoNotOptimize(slots.data());
    state.SetItemsProcessed(state.iterations() * jobs);
    state.counters["workers"] = arena.max_concurrency() - 1;
}

void BM_TbbEmptyJobs(benchmark::State& state)
{
    RunTbbGroup(state, [](float* slot) { EmptyJob(slot); });
}

void BM_TbbSmallJobs(benchmark::State& state)
{
    RunTbbGroup(state, [](float* slot) { SmallJob(slot); });
}
#endif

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
BENCHMARK(BM_JobSchedulerSmallJobs)->Arg(256)->Arg(4096)->UseRealTime();
#ifdef KAVRA_BENCH_TBB
BENCHMARK(BM_TbbEmptyJobs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_TbbSmallJobs)->Arg(256)->Arg(4096)->UseRealTime();
#endif
BENCHMARK(BM_JobSchedulerInlineEmptyJobs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();
BENCHMARK(BM_StdThreadFanOutEmptyJobs)->Arg(1)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

BENCHMARK_MAIN();
