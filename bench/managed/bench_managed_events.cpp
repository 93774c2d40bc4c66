// Invocations per second of a managed event with three runtime listeners
// (argument checks, snapshot, one call per listener) against a plain
// multicast delegate of the same listeners; both loops run in the runtime.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/RunBenchmarks.h"
#include "bench/managed/ManagedBenchRuntime.h"

namespace
{
// Set by main before any benchmark runs; the benchmark body uses it without a null check.
MonoClass* g_Bench = nullptr;
const int kRounds = 100000;

bool SetUpRuntime()
{
    g_Bench = StartBenchRuntime(KAVRA_EVENT_BENCH_DATA, "EventBench.dll", "EventBench");
    return g_Bench != nullptr;
}

double TimeLoop(MonoMethod* loop, int& result)
{
    return TimeManagedLoop(loop, kRounds, result);
}

void EventAgainstDelegate(benchmark::State& state)
{
    // The 1 is the parameter count: each loop method takes the number of rounds. A missing method
    // yields null, which is reported below.
    MonoMethod* event = mono_class_get_method_from_name(g_Bench, "EventLoop", 1);
    MonoMethod* plain = mono_class_get_method_from_name(g_Bench, "DelegateLoop", 1);
    if (event == nullptr || plain == nullptr)
    {
        state.SkipWithError("a loop method of EventBench is missing");
        return;
    }
    int eventResult = 0, plainResult = 0;
    TimeLoop(event, eventResult); // compile and warm up
    TimeLoop(plain, plainResult);
    // Equal results are the check that both loops did the same work; otherwise comparing their
    // times would mean nothing.
    if (eventResult != plainResult)
    {
        state.SkipWithError("the event and the delegate loops disagree");
        return;
    }
    double eventTotal = 0.0, plainTotal = 0.0;
    for (auto _ : state)
    {
        const double eventTime = TimeLoop(event, eventResult);
        eventTotal += eventTime;
        plainTotal += TimeLoop(plain, plainResult);
        // Only the event loop counts as iteration time. The delegate loop runs in the same
        // iteration under like conditions but shows up in the counters alone.
        state.SetIterationTime(eventTime);
    }
    // One round counts as one invocation, whatever the number of listeners, so an iteration adds
    // 100,000.
    const double invocations = double(state.iterations()) * kRounds;
    state.counters["event_Minvocations/s"] = invocations / eventTotal * 1e-6;
    state.counters["delegate_Minvocations/s"] = invocations / plainTotal * 1e-6;
    state.counters["event/delegate"] = eventTotal / plainTotal;
    state.SetItemsProcessed(int64_t(invocations));
}
BENCHMARK(EventAgainstDelegate)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpRuntime())
    {
        std::fprintf(stderr, "bench_managed_events: the runtime or the bench assembly did not start\n");
        return 1;
    }
    // The result is held back so that the runtime is shut down on failure too, before the exit
    // code is returned.
    const bool ran = RunBenchmarks(argc, argv);
    CleanupMono();
    return ran ? 0 : 1;
}
