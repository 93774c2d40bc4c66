// Invocations per second of a managed event with three runtime listeners
// (argument checks, snapshot, one call per listener) against a plain
// multicast delegate of the same listeners; both loops run in the runtime.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/foundation/LogReport.h"
#include "bench/RunBenchmarks.h"

namespace
{
MonoClass* g_Bench = nullptr;
const int kRounds = 100000;

bool SetUpRuntime()
{
    const std::string managed = KAVRA_EVENT_BENCH_DATA;
    LogCapture quiet;
    if (!InitializeMono({managed}, managed))
        return false;
    if (!mono_domain_assembly_open(mono_domain_get(), (managed + "/KavraEngine.dll").c_str()))
        return false;
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), (managed + "/EventBench.dll").c_str());
    MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
    g_Bench = image ? mono_class_from_name(image, "", "EventBench") : nullptr;
    return g_Bench != nullptr;
}

// Seconds for one loop of kRounds invocations, and its result.
double TimeLoop(MonoMethod* loop, int& result)
{
    int rounds = kRounds;
    void* arguments[] = {&rounds};
    MonoObject* exception = nullptr;
    const auto start = std::chrono::steady_clock::now();
    MonoObject* boxed = mono_runtime_invoke(loop, nullptr, arguments, &exception);
    const auto end = std::chrono::steady_clock::now();
    result = boxed && !exception ? *static_cast<int*>(mono_object_unbox(boxed)) : -1;
    return std::chrono::duration<double>(end - start).count();
}

void EventAgainstDelegate(benchmark::State& state)
{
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
        state.SetIterationTime(eventTime);
    }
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
    const bool ran = RunBenchmarks(argc, argv);
    CleanupMono();
    return ran ? 0 : 1;
}
