// Reading back the world's path after a search: the linear walk over the
// parent indexes the search keeps against the quadratic scan for each
// parent's place in the queue, on open square maps of growing side (the
// queue holds the whole map). Both give the same path; the counters give
// both rates and the scan/walk time ratio.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/RunBenchmarks.h"
#include "bench/managed/ManagedBenchRuntime.h"

namespace
{
MonoClass* g_Bench = nullptr;
const int kRounds = 20;

void PathReconstruction(benchmark::State& state)
{
    MonoMethod* prepare = mono_class_get_method_from_name(g_Bench, "Prepare", 1);
    MonoMethod* byIndex = mono_class_get_method_from_name(g_Bench, "ByIndexLoop", 1);
    MonoMethod* byScan = mono_class_get_method_from_name(g_Bench, "ByScanLoop", 1);
    if (prepare == nullptr || byIndex == nullptr || byScan == nullptr)
    {
        state.SkipWithError("a method of PathBench is missing");
        return;
    }
    int queued = 0;
    TimeManagedLoop(prepare, int(state.range(0)), queued);
    int indexResult = 0, scanResult = 0;
    TimeManagedLoop(byIndex, 1, indexResult); // compile and warm up
    TimeManagedLoop(byScan, 1, scanResult);
    if (indexResult != scanResult || indexResult == 0)
    {
        state.SkipWithError("the two reconstructions disagree");
        return;
    }
    double indexTotal = 0.0, scanTotal = 0.0;
    for (auto _ : state)
    {
        const double indexTime = TimeManagedLoop(byIndex, kRounds, indexResult);
        indexTotal += indexTime;
        scanTotal += TimeManagedLoop(byScan, kRounds, scanResult);
        state.SetIterationTime(indexTime);
    }
    const double paths = double(state.iterations()) * kRounds;
    state.counters["queue"] = queued;
    state.counters["path_tiles"] = indexResult / kRounds;
    state.counters["walk_kpaths/s"] = paths / indexTotal * 1e-3;
    state.counters["scan_kpaths/s"] = paths / scanTotal * 1e-3;
    state.counters["scan/walk"] = scanTotal / indexTotal;
}
BENCHMARK(PathReconstruction)->Arg(16)->Arg(64)->Arg(128)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    g_Bench = StartBenchRuntime(KAVRA_PATH_BENCH_DATA, "PathBench.dll", "PathBench");
    if (g_Bench == nullptr)
    {
        std::fprintf(stderr, "bench_managed_path: the runtime or the bench assembly did not start\n");
        return 1;
    }
    const bool ran = RunBenchmarks(argc, argv);
    CleanupMono();
    return ran ? 0 : 1;
}
