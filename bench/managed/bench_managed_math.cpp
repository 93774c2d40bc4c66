// Vector3 and Quaternion operations per second in the managed engine API
// against the same formulas in C++: each formula widened to double and
// rounded to float at each store, as the managed types evaluate them. The
// counters give both rates and the managed/native time ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/RunBenchmarks.h"
#include "bench/managed/ManagedBenchRuntime.h"

namespace
{
struct V3
{
    float x, y, z;
};
struct Q
{
    float x, y, z, w;
};

// The managed operators, formula for formula.
V3 Add(V3 a, V3 b)
{
    // Widening one operand makes the whole expression double; the outer cast then rounds once, at
    // the store. The other operators follow the same pattern, and changing where the rounding
    // happens can change the result bits.
    return {float(double(a.x) + b.x), float(double(a.y) + b.y), float(double(a.z) + b.z)};
}
V3 Sub(V3 a, V3 b)
{
    return {float(double(a.x) - b.x), float(double(a.y) - b.y), float(double(a.z) - b.z)};
}
V3 Mul(V3 a, float d)
{
    return {float(double(a.x) * d), float(double(a.y) * d), float(double(a.z) * d)};
}
V3 Div(V3 a, float d)
{
    return {float(double(a.x) / d), float(double(a.y) / d), float(double(a.z) / d)};
}
float Dot(V3 a, V3 b)
{
    // The three products are summed in double and rounded once, not after each addition.
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}
V3 Cross(V3 l, V3 r)
{
    return {float(double(l.y) * r.z - double(l.z) * r.y), float(double(l.z) * r.x - double(l.x) * r.z),
            float(double(l.x) * r.y - double(l.y) * r.x)};
}
// The squared length is rounded to float by Dot and the root is rounded again before the division.
// A length of 1e-5 or less gives the zero vector, which also avoids dividing by zero. (3, 4, 0)
// has length 5 and becomes (0.6, 0.8, 0).
V3 Normalized(V3 v)
{
    const float length = float(std::sqrt(double(Dot(v, v))));
    return length > 1e-5f ? Div(v, length) : V3{0, 0, 0};
}
// Clamps t to 0-1, so the result does not run past either end. From 2 to 6 with t = 0.25 gives 3.
V3 Lerp(V3 a, V3 b, float t)
{
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return {float(a.x + (double(b.x) - a.x) * t), float(a.y + (double(b.y) - a.y) * t),
            float(a.z + (double(b.z) - a.z) * t)};
}
// The Hamilton product, which is not commutative: rotating by the result applies r first and then
// l.
Q Mul(Q l, Q r)
{
    return {float(double(l.w) * r.x + double(l.x) * r.w + double(l.y) * r.z - double(l.z) * r.y),
            float(double(l.w) * r.y + double(l.y) * r.w + double(l.z) * r.x - double(l.x) * r.z),
            float(double(l.w) * r.z + double(l.z) * r.w + double(l.x) * r.y - double(l.y) * r.x),
            float(double(l.w) * r.w - double(l.x) * r.x - double(l.y) * r.y - double(l.z) * r.z)};
}
// Applies the rotation matrix of q, which is assumed to have unit length. The doubled products are
// stored as floats one by one, and that rounding is part of the result. For a quarter turn about
// z, zz and wz are both about 1, so (1, 0, 0) goes to about (0, 1, 0).
V3 Rotate(Q q, V3 p)
{
    const float x2 = float(double(q.x) * 2.0), y2 = float(double(q.y) * 2.0), z2 = float(double(q.z) * 2.0);
    const float xx = float(double(q.x) * x2), yy = float(double(q.y) * y2), zz = float(double(q.z) * z2);
    const float xy = float(double(q.x) * y2), xz = float(double(q.x) * z2), yz = float(double(q.y) * z2);
    const float wx = float(double(q.w) * x2), wy = float(double(q.w) * y2), wz = float(double(q.w) * z2);
    return {float((1.0 - (double(yy) + zz)) * p.x + (double(xy) - wz) * p.y + (double(xz) + wy) * p.z),
            float((double(xy) + wz) * p.x + (1.0 - (double(xx) + zz)) * p.y + (double(yz) - wx) * p.z),
            float((double(xz) - wy) * p.x + (double(yz) + wx) * p.y + (1.0 - (double(xx) + yy)) * p.z)};
}
float Dot(Q a, Q b)
{
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w);
}

// Each round feeds its result back into a, and the return value depends on both sink and a, so the
// compiler cannot drop the work. Keeping the function out of line leaves it a separate call for
// the timer.
__attribute__((noinline)) float NativeVector3Loop(int rounds)
{
    V3 a{0.3f, -1.2f, 2.5f}, b{1.5f, 0.25f, -0.75f}, c{-0.5f, 2.0f, 0.125f};
    float sink = 0.0f;
    for (int i = 0; i < rounds; ++i)
    {
        const V3 s = Add(a, b);
        const V3 d = Sub(s, c);
        const V3 m = Mul(d, 0.5f);
        const V3 x = Cross(m, b);
        sink += Dot(x, a);
        const V3 n = Normalized(x);
        a = Lerp(a, n, 0.25f);
    }
    return sink + a.x;
}

// Carries q from round to round, so the rounds depend on each other and cannot be reordered or
// skipped. The order of the operations matters, as the result is compared exactly with the managed
// one.
__attribute__((noinline)) float NativeQuaternionLoop(int rounds)
{
    Q q{0.0f, 0.0f, 0.0f, 1.0f}, r{0.0998334f, 0.0499792f, 0.0249948f, 0.9935132f};
    const V3 v{1.0f, 2.0f, 3.0f};
    float sink = 0.0f;
    for (int i = 0; i < rounds; ++i)
    {
        q = Mul(q, r);
        sink += Rotate(q, v).x + Dot(q, r);
    }
    return sink + q.w;
}

MonoClass* g_Bench = nullptr;
const int kRounds = 100000;

bool SetUpRuntime()
{
    g_Bench = StartBenchRuntime(KAVRA_MATH_BENCH_DATA, "MathBench.dll", "MathBench");
    return g_Bench != nullptr;
}

// Seconds for one managed loop of kRounds (JIT-compiled on first use) and
// its result.
double TimeManaged(MonoMethod* loop, float& result)
{
    return TimeManagedLoop(loop, kRounds, result);
}

double TimeNative(float (*loop)(int), float& result)
{
    const auto start = std::chrono::steady_clock::now();
    result = loop(kRounds);
    // Placed before the second clock reading so that the result must have been computed by then.
    benchmark::DoNotOptimize(result);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

// Runs both loops once untimed, requires equal results and then times them in turn within each
// iteration. A native loop passed here must repeat the managed one operation for operation, since
// even a difference in the last bit stops the benchmark.
void ManagedAgainstNative(benchmark::State& state, const char* method, float (*native)(int), int opsPerRound)
{
    MonoMethod* loop = mono_class_get_method_from_name(g_Bench, method, 1);
    if (loop == nullptr)
    {
        state.SkipWithError("a loop method of MathBench is missing");
        return;
    }
    float managedResult = 0.0f, nativeResult = 0.0f;
    TimeManaged(loop, managedResult); // compile and warm up
    TimeNative(native, nativeResult);
    // The same formulas give the same bits.
    if (managedResult != nativeResult)
    {
        // Nine significant digits are enough to tell any two different floats apart, so a mismatch
        // in the last bit is visible in the message.
        std::fprintf(stderr, "%s: managed %.9g, native %.9g\n", method, managedResult, nativeResult);
        state.SkipWithError("the managed and native loops disagree");
        return;
    }
    double managedTotal = 0.0, nativeTotal = 0.0;
    for (auto _ : state)
    {
        const double managedTime = TimeManaged(loop, managedResult);
        managedTotal += managedTime;
        nativeTotal += TimeNative(native, nativeResult);
        state.SetIterationTime(managedTime);
    }
    // With seven operations per round, one iteration counts 100,000 x 7 = 700,000 operations.
    const double ops = double(state.iterations()) * kRounds * opsPerRound;
    state.counters["managed_Mops/s"] = ops / managedTotal * 1e-6;
    state.counters["native_Mops/s"] = ops / nativeTotal * 1e-6;
    // Both totals cover the same number of operations, so the time ratio is also the cost ratio
    // per operation; above 1 the managed code is slower.
    state.counters["managed/native"] = managedTotal / nativeTotal;
    state.SetItemsProcessed(int64_t(ops));
}

void BM_Vector3Ops(benchmark::State& state)
{
    // Seven operations per round: Add, Sub, Mul, Cross, Dot, Normalized and Lerp. The number must
    // follow any change to the loop, or the rates come out wrong.
    ManagedAgainstNative(state, "Vector3Loop", &NativeVector3Loop, 7);
}
void BM_QuaternionOps(benchmark::State& state)
{
    // Three operations per round: the product, the rotation and the dot product.
    ManagedAgainstNative(state, "QuaternionLoop", &NativeQuaternionLoop, 3);
}
// Manual time is needed because each iteration also runs the native loop, which would otherwise be
// counted in the managed figure.
BENCHMARK(BM_Vector3Ops)->UseManualTime();
BENCHMARK(BM_QuaternionOps)->UseManualTime();
} // namespace

int main(int argc, char** argv)
{
    if (!SetUpRuntime())
    {
        std::fprintf(stderr, "bench_managed_math: the runtime or the bench assembly did not start\n");
        return 1;
    }
    const bool ran = RunBenchmarks(argc, argv);
    CleanupMono();
    return ran ? 0 : 1;
}
