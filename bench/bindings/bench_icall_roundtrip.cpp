// One internal-call round trip (empty, an ASCII string, a non-ASCII string,
// a structure by reference) against a [DllImport("__Internal")] of the same
// C function and against a plain managed call. Each benchmark times the three
// loops side by side and reports nanoseconds per call and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/bindings/InternalCall.h"
#include "Runtime/foundation/LogReport.h"
#include "bench/RunBenchmarks.h"

// Read through a pointer by kavra_bench_vector, so the managed structure passed by reference needs
// the same layout of three consecutive floats.
struct BenchVector
{
    float x, y, z;
};

// The C functions both paths reach; exported for DllImport("__Internal").
extern "C" __attribute__((visibility("default"), noinline)) int kavra_bench_empty()
{
    return 1;
}

// The C name and default visibility let the runtime find the function by name, and noinline keeps
// it a real call from the wrappers below too. A null text counts as length 0.
extern "C" __attribute__((visibility("default"), noinline)) int kavra_bench_text(const char* text)
{
    return text ? int(std::strlen(text)) : 0;
}

// Reads through v without a test, so callers must pass a valid structure.
extern "C" __attribute__((visibility("default"), noinline)) float kavra_bench_vector(const BenchVector* v)
{
    return v->x + v->y + v->z;
}

namespace
{
// The converted string is a temporary that lives until the end of the full expression, so its
// c_str() stays valid during the call. The conversion is part of the measured round trip.
int IcallBench_AsciiText(MonoString* text)
{
    return kavra_bench_text(ScriptingStringToCpp(text).c_str());
}

int IcallBench_NonAsciiText(MonoString* text)
{
    return kavra_bench_text(ScriptingStringToCpp(text).c_str());
}

// The empty and structure calls bind straight to the C functions. The text calls need a wrapper,
// because an internal call receives a MonoString and not a char pointer.
const InternalCallEntry kCalls[] = {
    InternalCall<&kavra_bench_empty>("IcallBench::Empty"),
    InternalCall<&IcallBench_AsciiText>("IcallBench::AsciiText"),
    InternalCall<&IcallBench_NonAsciiText>("IcallBench::NonAsciiText"),
    InternalCall<&kavra_bench_vector>("IcallBench::VectorByRef"),
};
KAVRA_INTERNAL_CALL_TABLE(IcallBench, kCalls);

MonoClass* g_Bench = nullptr;
// Many calls share one mono_runtime_invoke, so the cost of entering managed code is spread over
// 4,000 of them.
const int kCallsPerLoop = 4000;

bool SetUpRuntime()
{
    const std::string managed = KAVRA_ICALL_BENCH_DATA;
    LogCapture quiet;
    if (!InitializeMono({managed}, managed))
        return false;
    // A partial registration counts as failure, since one loop would then call an unbound method.
    if (RegisterInternalCallTable(kIcallBenchInternalCalls) != int(kIcallBenchInternalCalls.count))
        return false;
    // Each step runs only if the one before it succeeded, so a missing assembly, image or class
    // all end as a null g_Bench.
    MonoAssembly* assembly = mono_domain_assembly_open(mono_domain_get(), (managed + "/IcallBench.dll").c_str());
    MonoImage* image = assembly ? mono_assembly_get_image(assembly) : nullptr;
    g_Bench = image ? mono_class_from_name(image, "", "IcallBench") : nullptr;
    return g_Bench != nullptr;
}

// Nanoseconds per call of one loop method (JIT-compiled on first use).
double TimeLoop(MonoMethod* method)
{
    int count = kCallsPerLoop;
    // Mono takes a value-type argument as a pointer to the value, hence the address of count.
    void* arguments[] = {&count};
    MonoObject* exception = nullptr;
    const auto start = std::chrono::steady_clock::now();
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(result);
    return std::chrono::duration<double, std::nano>(end - start).count() / kCallsPerLoop;
}

// Looks up the three loop methods by name with one parameter, warms each up, then times them in
// turn within every iteration so that drift in machine speed touches all three alike.
void RoundTrip(benchmark::State& state, const char* icall, const char* dllImport, const char* managed)
{
    MonoMethod* loops[3] = {mono_class_get_method_from_name(g_Bench, icall, 1),
                            mono_class_get_method_from_name(g_Bench, dllImport, 1),
                            mono_class_get_method_from_name(g_Bench, managed, 1)};
    for (MonoMethod* loop : loops)
    {
        if (loop == nullptr)
        {
            state.SkipWithError("a loop method of IcallBench is missing");
            return;
        }
        TimeLoop(loop); // compile and warm up
    }
    double total[3] = {0, 0, 0};
    for (auto _ : state)
    {
        double times[3];
        for (int i = 0; i < 3; ++i)
        {
            times[i] = TimeLoop(loops[i]);
            total[i] += times[i];
        }
        // Only the internal-call loop counts as the benchmark's time. times[0] is per call, so 10
        // ns becomes 10 * 4000 * 1e-9 = 0.00004 s for the loop.
        state.SetIterationTime(times[0] * kCallsPerLoop * 1e-9);
    }
    const double n = double(state.iterations());
    state.counters["icall_ns"] = total[0] / n;
    state.counters["dllimport_ns"] = total[1] / n;
    state.counters["managed_ns"] = total[2] / n;
    // Both totals cover the same number of iterations, so the count cancels out.
    state.counters["icall/dllimport"] = total[0] / total[1];
    state.counters["icall/managed"] = total[0] / total[2];
    state.SetItemsProcessed(int64_t(n) * kCallsPerLoop);
}

void BM_RoundTripEmpty(benchmark::State& state)
{
    RoundTrip(state, "IcallEmpty", "DllImportEmpty", "ManagedEmptyLoop");
}
void BM_RoundTripAsciiString(benchmark::State& state)
{
    RoundTrip(state, "IcallAscii", "DllImportAscii", "ManagedAscii");
}
void BM_RoundTripNonAsciiString(benchmark::State& state)
{
    RoundTrip(state, "IcallNonAscii", "DllImportNonAscii", "ManagedNonAscii");
}
void BM_RoundTripStructByRef(benchmark::State& state)
{
    RoundTrip(state, "IcallVector", "DllImportVector", "ManagedVectorLoop");
}
// Manual time is required here, because RoundTrip reports its own time through SetIterationTime.
BENCHMARK(BM_RoundTripEmpty)->UseManualTime();
BENCHMARK(BM_RoundTripAsciiString)->UseManualTime();
BENCHMARK(BM_RoundTripNonAsciiString)->UseManualTime();
BENCHMARK(BM_RoundTripStructByRef)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpRuntime())
    {
        std::fprintf(stderr, "bench_icall_roundtrip: the runtime or the bench assembly did not start\n");
        return 1;
    }
    // The result is held back so that CleanupMono runs whether or not the arguments were accepted.
    const bool ran = RunBenchmarks(argc, argv);
    CleanupMono();
    return ran ? 0 : 1;
}
