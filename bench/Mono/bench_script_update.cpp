// One update pass over 1,000 script components (BenchBehaviour, an Update
// that counts) through the behaviour manager, against 1,000 raw
// mono_runtime_invoke calls of the same method; the ratio is the engine's
// per-component overhead.
#include <benchmark/benchmark.h>

#include "bench/Mono/BenchMonoRuntime.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameObjectUtility.h"

namespace
{
const int kComponents = 1000;
// The managed halves of the components the manager updates, so both passes run Update on the same
// objects.
std::vector<MonoObject*> g_Instances;
ScriptingMethod g_Update;

void RegisterBenchEngineClasses()
{
    RegisterEngineClasses();
    RegisterScriptingClasses();
    // Runs after both register calls so that the classes they add are included.
    InitAllClassRecords();
    RunClassInitializeCallbacks();
    BuildMessageTable();
}

bool SetUpRuntime()
{
    if (!StartBenchScriptRuntime(&RegisterBenchEngineClasses))
        return false;
    MonoClass* klass = GetScriptingClass("Assembly-CSharp.dll", "", "BenchBehaviour");
    MonoScript* script = klass ? CreateMonoScriptForClass(klass) : nullptr;
    if (script == nullptr)
        return false;
    for (int i = 0; i < kComponents; ++i)
    {
        Kavra::GameObject* go = CreateGameObject("bench");
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponentWithClassID(*go, kClassMonoBehaviour, script));
        if (behaviour == nullptr || !behaviour->HasInstance())
            return false;
        g_Instances.push_back(behaviour->GetInstance());
        // All components share one class, so each turn stores the same method and the last value
        // serves for all instances.
        g_Update = behaviour->GetMethod(kScriptMethodUpdate);
    }
    // Start runs before the first update; leave it out of the timings.
    GetBehaviourManager().Update();
    // Without a resolved Update, RawPass would have no method to invoke, so set-up fails here.
    return g_Update.method != nullptr;
}

void RawPass()
{
    for (MonoObject* instance : g_Instances)
    {
        // With this slot passed, Mono stores a managed exception in it and returns, instead of
        // raising it out of the call. The null before it means Update takes no arguments.
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(g_Update.method, instance, nullptr, &exception));
    }
}

void BM_UpdatePass(benchmark::State& state)
{
    for (auto _ : state)
        GetBehaviourManager().Update();
    // Counts components, not passes: 500 iterations report 500,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * kComponents);
}
BENCHMARK(BM_UpdatePass);

// Both timed in alternating passes; "ratio" is manager pass / raw calls.
void BM_UpdatePassOverRaw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double raw = 0, pass = 0;
    for (auto _ : state)
    {
        // The middle time stamp ends the raw pass and starts the manager pass, so nothing between
        // the two goes unmeasured.
        auto t0 = Clock::now();
        RawPass();
        auto t1 = Clock::now();
        GetBehaviourManager().Update();
        auto t2 = Clock::now();
        raw += std::chrono::duration<double>(t1 - t0).count();
        pass += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = raw > 0 ? pass / raw : 0;
    // The whole cost of one component, the script's own Update included: 0.1 s over 1,000
    // iterations is 0.1 * 1e9 / 1e6 = 100 ns.
    state.counters["per_component_ns"] = pass * 1e9 / (double(state.iterations()) * kComponents);
}
BENCHMARK(BM_UpdatePassOverRaw);
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpRuntime())
    {
        std::fprintf(stderr, "bench_script_update: could not set up the script components\n");
        return 1;
    }
    if (!RunBenchmarks(argc, argv))
        return 1;
    CleanupMono();
    return 0;
}
