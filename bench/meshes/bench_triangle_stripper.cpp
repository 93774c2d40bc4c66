// Turning a triangle list into one strip: our stripper on a 128 x 128 cell
// grid (32768 triangles, the usual terrain patch shape) against
// meshoptimizer's stripifier on the same list (restart index 0, so both join
// strips with degenerate triangles). Triangles per second are reported.
#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <vector>

#include "Runtime/meshes/TriangleStripper.h"

namespace
{
const unsigned kCells = 128;

std::vector<unsigned> Grid()
{
    std::vector<unsigned> indices;
    for (unsigned y = 0; y < kCells; ++y)
        for (unsigned x = 0; x < kCells; ++x)
        {
            const unsigned a = y * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, c, c, b, d});
        }
    return indices;
}

void BM_Stripify(benchmark::State& state)
{
    const std::vector<unsigned> indices = Grid();
    DynamicArray<UInt32> strip;
    for (auto _ : state)
    {
        Stripify(indices.data(), indices.size(), strip);
        benchmark::DoNotOptimize(strip.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(indices.size() / 3));
    state.counters["strip_length"] = double(strip.size());
}
BENCHMARK(BM_Stripify)->Unit(benchmark::kMicrosecond);

void BM_MeshoptStripify(benchmark::State& state)
{
    const std::vector<unsigned> indices = Grid();
    const size_t vertexCount = size_t(kCells + 1) * (kCells + 1);
    std::vector<unsigned> strip(meshopt_stripifyBound(indices.size()));
    size_t length = 0;
    for (auto _ : state)
    {
        length = meshopt_stripify(strip.data(), indices.data(), indices.size(), vertexCount, 0);
        benchmark::DoNotOptimize(strip.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(indices.size() / 3));
    state.counters["strip_length"] = double(length);
}
BENCHMARK(BM_MeshoptStripify)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
