// The render loops' hot paths against their plain baselines: frustum culling
// of scene boxes against a memcpy of the same bounds, and sorting pass
// records against std::sort of packed 64-bit keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/RenderObjects.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "bench/CullingBenchView.h"

namespace
{
const int kSortEntries = 50000;
const int kCullBoxes = 100000;

// The culling input holds raw pointers into bounds and nodes, so neither vector may be resized
// once the constructor has run.
struct CullScene
{
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes;
    CullingParameters input;
    VisibleIndexList lists[kRendererSetCount];

    CullScene()
    {
        // A fixed seed gives the culling run and its memcpy baseline the same boxes.
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> pos(-200.0f, 200.0f), ext(0.1f, 3.0f);
        bounds.reserve(kCullBoxes);
        // Sized in full before the loop, which stores addresses of elements that a later growth
        // would move.
        nodes.resize(kCullBoxes);
        for (int i = 0; i < kCullBoxes; ++i)
        {
            bounds.emplace_back(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng)));
            // Any non-null renderer: the filter only tests it against null.
            nodes[(size_t)i].renderer = reinterpret_cast<BaseRenderer*>(&nodes[(size_t)i]);
        }
        SetCullingBenchView(input);
        input.renderers[kDynamicRenderers] = {bounds.data(), nodes.data(), kCullBoxes};
        // Comes after the renderer set is filled in, because the lists are created from those
        // sets. The destructor releases them.
        CreateVisibleIndexLists(input.renderers, lists);
    }
    ~CullScene() { ReleaseVisibleIndexLists(lists); }
};

void BM_FrustumCull100kBoxes(benchmark::State& state)
{
    CullScene scene;
    for (auto _ : state)
    {
        CullNodesFrustum(scene.input, scene.lists);
        benchmark::DoNotOptimize(scene.lists[kDynamicRenderers].size);
    }
    state.SetItemsProcessed(state.iterations() * kCullBoxes);
}
BENCHMARK(BM_FrustumCull100kBoxes);

// Baseline: one pass over the same bounds that only copies them.
void BM_MemcpyBoundsOf100kBoxes(benchmark::State& state)
{
    CullScene scene;
    std::vector<AABB> copy(scene.bounds.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), scene.bounds.data(), scene.bounds.size() * sizeof(AABB));
        benchmark::DoNotOptimize(copy.data());
        // Makes the copied bytes count as observed, so the compiler cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCullBoxes);
}
BENCHMARK(BM_MemcpyBoundsOf100kBoxes);

void MakeRenderObjects(std::vector<RenderObjectData>& objects, std::vector<RenderPassData>& passes)
{
    std::mt19937 rng(7);
    objects.resize(kSortEntries);
    passes.resize(kSortEntries);
    for (int i = 0; i < kSortEntries; ++i)
    {
        RenderObjectData& o = objects[(size_t)i];
        // About one object in four goes to queue 2450, the others to 2000.
        o.queueIndex = (int16_t)(rng() % 4 == 0 ? 2450 : 2000);
        // About a third get a lightmap from 0 to 3 and the rest 255. No value exceeds 8 bits,
        // which the packed key below relies on.
        o.lightmapIndex = (uint16_t)(rng() % 3 == 0 ? rng() % 4 : 255);
        o.materialID = (int32_t)(rng() % 64);
        o.shaderID = (int32_t)(rng() % 16);
        o.sortDistance = -(float)(rng() % 10000);
        // Links the pass record to its object, so the sort can move the small records while the
        // objects stay in place.
        passes[(size_t)i].roIndex = i;
        passes[(size_t)i].data = PackForwardPass(0, 4, true, false);
    }
}

void BM_SortForwardOpaquePasses(benchmark::State& state)
{
    std::vector<RenderObjectData> objects;
    std::vector<RenderPassData> source;
    MakeRenderObjects(objects, source);
    std::vector<RenderPassData> passes;
    for (auto _ : state)
    {
        // Restores the unsorted order, as otherwise every iteration after the first would sort
        // sorted data. The copy is timed here and in the baseline.
        passes = source;
        SortForwardPasses(passes.data(), passes.size(), objects.data(), true);
        benchmark::DoNotOptimize(passes.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortEntries);
}
BENCHMARK(BM_SortForwardOpaquePasses);

// Baseline: the same order reduced to one packed key per entry.
void BM_SortPacked64BitKeys(benchmark::State& state)
{
    std::vector<RenderObjectData> objects;
    std::vector<RenderPassData> passes;
    MakeRenderObjects(objects, passes);
    std::vector<uint64_t> source(kSortEntries);
    for (int i = 0; i < kSortEntries; ++i)
    {
        const RenderObjectData& o = objects[(size_t)i];
        // From the top: queue, lightmap, shader, material, then the index in the low 24 bits,
        // where 49,999 fits easily. Queue 2000, lightmap 255, shader 3, material 10 and index 7
        // give 0x07D0FF030A000007. The index makes every key unique. Sort distance is not in the
        // key. Larger material, shader or lightmap values would spill into the field above.
        source[(size_t)i] = ((uint64_t)(uint16_t)o.queueIndex << 48) | ((uint64_t)o.lightmapIndex << 40) |
                            ((uint64_t)o.shaderID << 32) | ((uint64_t)o.materialID << 24) | (uint64_t)i;
    }
    std::vector<uint64_t> keys;
    for (auto _ : state)
    {
        keys = source;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortEntries);
}
BENCHMARK(BM_SortPacked64BitKeys);
} // namespace

BENCHMARK_MAIN();
