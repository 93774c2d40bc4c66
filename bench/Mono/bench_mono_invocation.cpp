// A script message call through ScriptingInvocation against a raw
// mono_runtime_invoke of the same method, in the same run; the third
// benchmark reports the ratio of the two.
#include <benchmark/benchmark.h>

#include "bench/Mono/BenchMonoRuntime.h"

#include <chrono>
#include <cstdio>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
struct Fixture
{
    MonoObject* behaviour = nullptr;
    ScriptingGCHandle handle = 0;
    ScriptingMethod update;
    MonoScriptCache* cache = nullptr;
};
Fixture g_Fixture;

bool SetUpRuntime()
{
    if (!StartBenchScriptRuntime(&RegisterBenchScriptingClasses))
        return false;
    MonoClass* klass = GetScriptingClass("Assembly-CSharp.dll", "", "BenchBehaviour");
    if (klass == nullptr)
        return false;
    g_Fixture.cache = AcquireScriptCache(klass, nullptr);
    g_Fixture.update = g_Fixture.cache->GetMethod(kScriptMethodUpdate);
    g_Fixture.behaviour = NewManagedObject(klass);
    g_Fixture.handle = NewGCHandle(g_Fixture.behaviour);
    return g_Fixture.update.method != nullptr;
}

inline void InvocationCall()
{
    ScriptingInvocation invocation(g_Fixture.update);
    invocation.object = g_Fixture.behaviour;
    invocation.logContextInstanceID = 1;
    invocation.AdjustArgumentCount();
    benchmark::DoNotOptimize(invocation.InvokeChecked());
}

inline void RawCall()
{
    MonoObject* exception = nullptr;
    benchmark::DoNotOptimize(mono_runtime_invoke(g_Fixture.update.method, g_Fixture.behaviour, nullptr, &exception));
}

void BM_RawRuntimeInvoke(benchmark::State& state)
{
    for (auto _ : state)
        RawCall();
}
BENCHMARK(BM_RawRuntimeInvoke);

void BM_ScriptingInvocationMessage(benchmark::State& state)
{
    for (auto _ : state)
        InvocationCall();
}
BENCHMARK(BM_ScriptingInvocationMessage);

// Both paths timed in alternating batches; "ratio" is invocation / raw.
void BM_InvocationOverRaw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int kBatch = 1000;
    double raw = 0, invocation = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            RawCall();
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            InvocationCall();
        auto t2 = Clock::now();
        raw += std::chrono::duration<double>(t1 - t0).count();
        invocation += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = raw > 0 ? invocation / raw : 0;
    state.counters["raw_ns"] = raw * 1e9 / (double(state.iterations()) * kBatch);
    state.counters["invocation_ns"] = invocation * 1e9 / (double(state.iterations()) * kBatch);
}
BENCHMARK(BM_InvocationOverRaw);
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpRuntime())
    {
        std::fprintf(stderr, "bench_mono_invocation: could not start the runtime with the test data folder\n");
        return 1;
    }
    if (!RunBenchmarks(argc, argv))
        return 1;
    FreeGCHandle(g_Fixture.handle);
    ReleaseReference(g_Fixture.cache);
    CleanupMono();
    return 0;
}
