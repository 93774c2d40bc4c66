// Culling 100k scene nodes held by the scene node registry, by the frustum
// and through the occlusion path (our stand-in kit, every box asked), with
// the per-frame visibility bookkeeping, against the memory bandwidth of one
// read pass over the same bounds: the floor any culling pass stands on.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "bench/CullingBenchView.h"
#include "platform/occlusion/StandInOcclusionKit.h"

namespace
{
const int kNodes = 100000;

class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelBindings&) override {}
    void UpdateTransformInfo() override { m_TransformInfo.worldAABB = bounds; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Kavra::Material> GetMaterial(int) const override { return PPtr<Kavra::Material>(); }
    AABB bounds;
};

struct RegistryScene
{
    SceneNodeRegistry registry;
    std::vector<BenchRenderer> renderers = std::vector<BenchRenderer>(kNodes);
    CullingParameters input;
    VisibleIndexList lists[kRendererSetCount];

    RegistryScene()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-200.0f, 200.0f), ext(0.1f, 3.0f);
        for (BenchRenderer& r : renderers)
        {
            r.bounds = AABB(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng)));
            r.SetTransformDirty();
            registry.AddRenderer(&r);
        }
        SetCullingBenchView(input);
        input.renderers[kStaticRenderers] = {registry.GetBounds(), registry.GetNodes(), 0};
        input.renderers[kDynamicRenderers] = {registry.GetDynamicBounds(), registry.GetDynamicNodes(),
                                              (int)registry.GetDynamicNodeCount()};
        CreateVisibleIndexLists(input.renderers, lists);
    }
    ~RegistryScene() { ReleaseVisibleIndexLists(lists); }
};

void BM_CullRegistryFrustum100k(benchmark::State& state)
{
    RegistryScene scene;
    for (auto _ : state)
    {
        CullNodesFrustum(scene.input, scene.lists);
        benchmark::DoNotOptimize(scene.lists[kDynamicRenderers].size);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.SetBytesProcessed(state.iterations() * kNodes * (int64_t)sizeof(AABB));
}
BENCHMARK(BM_CullRegistryFrustum100k);

// A frame as the player runs it for one camera: the frame's visibility
// shift, frustum culling, then marking the visible nodes.
void BM_CullRegistryFrame100k(benchmark::State& state)
{
    RegistryScene scene;
    for (auto _ : state)
    {
        scene.registry.BeginFrameVisibility();
        CullNodesFrustum(scene.input, scene.lists);
        scene.registry.MarkVisible(scene.lists);
        benchmark::DoNotOptimize(scene.registry.GetVisibility());
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_CullRegistryFrame100k);

// The occlusion path through the stand-in kit: one visibility call per box.
void BM_CullRegistryOcclusion100k(benchmark::State& state)
{
    RegistryScene scene;
    SetOcclusionKit(&GetStandInOcclusionKit());
    DynamicArray<UInt8> bytes;
    StandInOcclusionKit::Encode(1, DynamicArray<int>(), DynamicArray<int>(), bytes);
    OcclusionData* data = GetStandInOcclusionKit().LoadData(bytes.data(), bytes.size(), nullptr);
    scene.registry.Rebuild(data, OcclusionDataObjects());
    scene.input.occlusionQuery = scene.registry.GetOcclusionQuery();
    for (auto _ : state)
    {
        scene.input.hasOcclusion = true;
        CullNodesOcclusion(scene.input, scene.lists);
        benchmark::DoNotOptimize(scene.lists[kDynamicRenderers].size);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    scene.registry.ClearOcclusionData();
    GetStandInOcclusionKit().FreeData(data);
    SetOcclusionKit(nullptr);
}
BENCHMARK(BM_CullRegistryOcclusion100k);

// Baseline: one read pass over the same bounds (every float summed), the
// memory bandwidth a culling pass cannot beat.
void BM_ReadBoundsOnce100k(benchmark::State& state)
{
    RegistryScene scene;
    const AABB* bounds = scene.registry.GetBounds();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kNodes; ++i)
            sum += bounds[i].m_Center.x + bounds[i].m_Center.y + bounds[i].m_Center.z + bounds[i].m_Extent.x +
                   bounds[i].m_Extent.y + bounds[i].m_Extent.z;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.SetBytesProcessed(state.iterations() * kNodes * (int64_t)sizeof(AABB));
}
BENCHMARK(BM_ReadBoundsOnce100k);
} // namespace

BENCHMARK_MAIN();
