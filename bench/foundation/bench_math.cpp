// Matrix kernels on the paths that run per renderer and per bone every frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rotation.h"

static std::vector<Matrix4x4f> MakeMatrices(size_t n, float seed)
{
    std::vector<Matrix4x4f> m(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Values step by 0.01 from the seed: with seed 0.1 and 256 matrices, f runs from 0.1 to
        // 2.65. The seeds used here are positive, so the y scale 1 + f stays above 1 and the
        // matrices can be inverted.
        float f = seed + (float)i * 0.01f;
        m[i].SetTRS(Vector3f(f, -f, 2 * f), AxisAngleToQuaternion(Normalize(Vector3f(1, f, 0.5f)), f),
                    Vector3f(1, 1 + f, 1));
    }
    return m;
}

static void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = MakeMatrices(256, 0.1f), b = MakeMatrices(256, 0.7f), out(256);
    for (auto _ : state)
    {
        for (size_t i = 0; i < a.size(); ++i)
            MultiplyMatrices4x4_NEON(&a[i], &b[i], &out[i]);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the results as read, so the stores into out must happen in each
        // iteration although the inputs never change.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)a.size());
}
BENCHMARK(BM_MultiplyMatrices4x4);

static void BM_MultiplyMatrixArrayWithBase(benchmark::State& state)
{
    const size_t n = (size_t)state.range(0);
    // Copies the element, since the temporary vector is gone after this statement.
    Matrix4x4f base = MakeMatrices(1, 0.3f)[0];
    std::vector<Matrix4x4f> a = MakeMatrices(n, 0.1f), b = MakeMatrices(n, 0.7f), out(n);
    for (auto _ : state)
    {
        // One call covers all n products, unlike the call per matrix above; items per second makes
        // the two comparable.
        MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)n);
}
BENCHMARK(BM_MultiplyMatrixArrayWithBase)->Arg(32)->Arg(1024);

static void BM_InvertMatrix4x4(benchmark::State& state)
{
    std::vector<Matrix4x4f> a = MakeMatrices(256, 0.2f), out(256);
    // Arg 0 times the affine inverse and 1 the full one, on the same matrices. The flag is fixed
    // for a run, so the branch below costs both alike.
    const bool full = state.range(0) != 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (full)
                InvertMatrix4x4Full(a[i], out[i]);
            else
                InvertMatrix4x4Affine(a[i], out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)a.size());
}
BENCHMARK(BM_InvertMatrix4x4)->ArgName("full")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
