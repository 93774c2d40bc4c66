// A script message call through ScriptingInvocation against a raw
// mono_runtime_invoke of the same method, in the same run; the third
// benchmark reports the ratio of the two.
#include <benchmark/benchmark.h>

#include "bench/Mono/BenchMonoRuntime.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
// What the timed calls share, looked up once by SetUpRuntime so that no lookup is timed.
struct Fixture
{
    MonoObject* behaviour = nullptr;
    // Keeps the behaviour alive: a plain pointer in native static data does not hold a managed
    // object for the garbage collector.
    ScriptingGCHandle handle = 0;
    ScriptingMethod update;
    MonoScriptCache* cache = nullptr;
    // A running coroutine's enumerator and its step, prepared as coroutines do.
    MonoObject* steps = nullptr;
    // Holds the enumerator in the same way, since it is stepped for as long as the benchmarks run.
    ScriptingGCHandle stepsHandle = 0;
    ScriptingMethod moveNext;
};
Fixture g_Fixture;

// Loads the script assemblies and fills g_Fixture. Returns false when the runtime, the class,
// Steps, its enumerator, Update or MoveNext is not there, and main then runs no benchmark.
bool SetUpRuntime()
{
    if (!StartBenchScriptRuntime(&RegisterBenchScriptingClasses))
        return false;
    MonoClass* klass = GetScriptingClass("Assembly-CSharp.dll", "", "BenchBehaviour");
    if (klass == nullptr)
        return false;
    // The reference taken here is given back at the end of main.
    g_Fixture.cache = AcquireScriptCache(klass, nullptr);
    g_Fixture.update = g_Fixture.cache->GetMethod(kScriptMethodUpdate);
    g_Fixture.behaviour = NewManagedObject(klass);
    g_Fixture.handle = NewGCHandle(g_Fixture.behaviour);

    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    ScriptingMethod steps = FindMethodInClass(klass, "Steps");
    if (common == nullptr || !steps)
        return false;
    MonoObject* exception = nullptr;
    // For a C# iterator method this call only creates the enumerator; its body runs when MoveNext
    // is called.
    g_Fixture.steps = mono_runtime_invoke(steps.method, g_Fixture.behaviour, nullptr, &exception);
    if (g_Fixture.steps == nullptr || exception != nullptr)
        return false;
    g_Fixture.stepsHandle = NewGCHandle(g_Fixture.steps);
    // mono_runtime_invoke runs exactly the method it is given, without virtual dispatch, so the
    // interface's MoveNext is first resolved to the one the enumerator's class implements.
    g_Fixture.moveNext =
        MakeScriptingMethod(mono_object_get_virtual_method(g_Fixture.steps, common->iEnumeratorMoveNext.method));
    // Prepared before timing starts, so the benchmarks do not pay for it. Whether it produced a
    // direct call shows up in the "direct" counter.
    PrepareDirectBoolCall(g_Fixture.moveNext);
    return g_Fixture.update.method != nullptr && g_Fixture.moveNext.method != nullptr;
}

// Builds the invocation anew each time, so its set-up is part of the measured cost, as it is for a
// message sent once.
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
    // Update is called without arguments, hence the null parameter array. DoNotOptimize keeps the
    // compiler from discarding the result.
    benchmark::DoNotOptimize(mono_runtime_invoke(g_Fixture.update.method, g_Fixture.behaviour, nullptr, &exception));
}

inline void CoroutineStep()
{
    ScriptingInvocationNoArgs moveNext(g_Fixture.moveNext);
    moveNext.object = g_Fixture.steps;
    moveNext.logContextInstanceID = 1;
    MonoObject* exception = nullptr;
    // Gets the step's answer as a plain bool, the counterpart of the unboxing in RawStep.
    benchmark::DoNotOptimize(moveNext.InvokeBool(&exception));
}

inline void RawStep()
{
    MonoObject* exception = nullptr;
    MonoObject* more = mono_runtime_invoke(g_Fixture.moveNext.method, g_Fixture.steps, nullptr, &exception);
    // A raw invoke returns MoveNext's bool boxed. Reading the byte inside makes this side deliver
    // the same answer as CoroutineStep.
    benchmark::DoNotOptimize(*static_cast<unsigned char*>(mono_object_unbox(more)));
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

// The raw call and the engine's call timed in alternating batches; "ratio"
// is engine / raw, with each one's time a call in `<name>_ns`.
template<void (*Raw)(), void (*Engine)()>
void AlternatingRatio(benchmark::State& state, const char* name)
{
    using Clock = std::chrono::steady_clock;
    // A batch of 1000 calls makes the cost of reading the clock negligible. Because the two sides
    // alternate within each iteration, changes in machine speed affect both about equally.
    const int kBatch = 1000;
    double raw = 0, engine = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            Raw();
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            Engine();
        auto t2 = Clock::now();
        raw += std::chrono::duration<double>(t1 - t0).count();
        engine += std::chrono::duration<double>(t2 - t1).count();
    }
    // Seconds become nanoseconds per call: with 10 iterations, 0.002 s raw and 0.003 s engine give
    // 200 ns, 300 ns and a ratio of 1.5. The test avoids dividing by zero.
    state.counters["ratio"] = raw > 0 ? engine / raw : 0;
    state.counters["raw_ns"] = raw * 1e9 / (double(state.iterations()) * kBatch);
    state.counters[std::string(name) + "_ns"] = engine * 1e9 / (double(state.iterations()) * kBatch);
}

void BM_InvocationOverRaw(benchmark::State& state)
{
    AlternatingRatio<RawCall, InvocationCall>(state, "invocation");
}
BENCHMARK(BM_InvocationOverRaw);

// A coroutine step (MoveNext as the coroutine runner calls it) against a raw
// invoke of the same MoveNext.
void BM_CoroutineStepOverRaw(benchmark::State& state)
{
    AlternatingRatio<RawStep, CoroutineStep>(state, "step");
    // Tells whether the ratio was measured with a prepared direct call (1) or without one (0).
    state.counters["direct"] = g_Fixture.moveNext.directCall != nullptr ? 1 : 0;
}
BENCHMARK(BM_CoroutineStepOverRaw);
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
    // The handles and the cache belong to the running runtime, so they are released before
    // CleanupMono ends it.
    FreeGCHandle(g_Fixture.stepsHandle);
    FreeGCHandle(g_Fixture.handle);
    ReleaseReference(g_Fixture.cache);
    CleanupMono();
    return 0;
}
