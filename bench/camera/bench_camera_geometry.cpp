// Geometry helpers on the culling path: boxes against a view frustum, box
// transforms and a shadow frustum clipped to scene bounds.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/math/Intersection.h"

namespace
{
// Spreads boxes over x -18 to 18, y -5 to 5 and z 0 to -52. Box 40 lies at (-15, 2, -40). The
// three periods share no factor, so positions repeat only after 37 * 11 * 53 = 21,571 boxes, more
// than the largest run uses.
std::vector<AABB> MakeBoxes(int n)
{
    std::vector<AABB> boxes;
    boxes.reserve((size_t)n);
    for (int i = 0; i < n; ++i)
        boxes.emplace_back(Vector3f((float)(i % 37) - 18.0f, (float)(i % 11) - 5.0f, -(float)(i % 53)),
                           Vector3f(0.5f, 0.5f, 0.5f));
    return boxes;
}

void FrustumPlanes(Plane planes[6])
{
    // No view matrix is applied, so the planes are in camera space, looking down negative z where
    // MakeBoxes puts its boxes.
    Matrix4x4f proj;
    proj.SetPerspective(60, 1.5f, 0.3f, 100);
    ExtractProjectionPlanes(proj, planes);
}

void BM_IntersectAABBFrustum(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes((int)state.range(0));
    Plane planes[6];
    FrustumPlanes(planes);
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& b : boxes)
            visible += IntersectAABBFrustum(b, planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IntersectAABBFrustum)->Arg(1024)->Arg(16384);

void BM_TransformAABB(benchmark::State& state)
{
    const std::vector<AABB> boxes = MakeBoxes(1024);
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(2, 1, 0.5f));
    for (auto _ : state)
        for (const AABB& b : boxes)
        {
            AABB out;
            TransformAABB(b, m, out);
            benchmark::DoNotOptimize(out);
        }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_TransformAABB);

void BM_ClipFrustumAndExtendToBox(benchmark::State& state)
{
    Matrix4x4f proj;
    proj.SetPerspective(60, 1.5f, 0.3f, 40);
    // The corners are computed from the inverse, which leads from clip space back to camera space.
    proj.Invert_Full();
    Vector3f corners[8];
    CalculateFrustumCorners(proj, corners);
    // The box ends at z = -30 while the frustum reaches 40 deep, so the clipping has real work to
    // do.
    const MinMaxAABB scene(Vector3f(-20, -5, -30), Vector3f(20, 5, 0));
    DynamicArray<Vector3f> out;
    for (auto _ : state)
    {
        // Each iteration starts without the points of the one before.
        out.clear();
        ClipFrustumAndExtendToBox(corners, Vector3f(0.3f, -1, 0.2f), scene, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ClipFrustumAndExtendToBox);
} // namespace

BENCHMARK_MAIN();
