// Building a canvas's batches from 10,000 quads (sort, runs, the vertex
// transform and colour loop, indices) against a bare memcpy of the same
// 60-byte vertices.
#include <cstring>
#include <vector>

#include "Runtime/canvas/CanvasBatchBuilder.h"
#include "Runtime/canvas/CanvasClasses.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/MessageHandler.h"
#include "bench/RunBenchmarks.h"

namespace
{
constexpr int kQuads = 10000;

// A grid of quads, one record each, under a few materials.
struct Scene
{
    // The records point into this vector, so it must not grow after construction, and a copied
    // Scene would still point at the original's vertices.
    std::vector<UIVertex> vertices;
    std::vector<CanvasElementRecord> records;

    Scene()
    {
        vertices.resize(size_t(kQuads) * 4);
        records.resize(kQuads);
        for (int q = 0; q < kQuads; ++q)
        {
            // A hundred quads per row at a spacing of 12, each 10 wide, so neighbours never
            // overlap. Quad 205 sits at (60, 24).
            const float x = float(q % 100) * 12.0f, y = float(q / 100) * 12.0f;
            for (int i = 0; i < 4; ++i)
            {
                UIVertex& v = vertices[size_t(q) * 4 + size_t(i)];
                // Corners go round the quad: (0, 0), (10, 0), (10, 10), (0, 10).
                v.position = Vector3f(x + ((i == 1 || i == 2) ? 10.0f : 0.0f), y + (i >= 2 ? 10.0f : 0.0f), 0.0f);
                v.color = ColorRGBA32(200, 180, 160, 255);
            }
            CanvasElementRecord& r = records[size_t(q)];
            // Materials 2, 3 and 4 take turns, so two quads that follow each other in order never
            // share one.
            r.materialID = 2 + (q % 3);
            r.textureID = 0;
            r.order = q;
            r.matrix.SetIdentity();
            r.canvasRect = Rectf(x, y, 10.0f, 10.0f);
            r.vertices = &vertices[size_t(q) * 4];
            r.vertexCount = 4;
        }
    }
};

void BM_BuildBatches(benchmark::State& state)
{
    Scene scene;
    // Kept across iterations, so later builds run against a map that already holds batches.
    CanvasBatchMap batches;
    for (auto _ : state)
    {
        CanvasBatchBuilder::BuildBatches(scene.records.data(), kQuads, 1.0f, batches);
        benchmark::DoNotOptimize(batches[0].mesh);
    }
    // Releases the batches after the loop, outside the timing.
    ClearCanvasBatches(batches);
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * int64_t(scene.vertices.size() * sizeof(UIVertex)));
}
BENCHMARK(BM_BuildBatches)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheSameVertices(benchmark::State& state)
{
    Scene scene;
    std::vector<UIVertex> out(scene.vertices.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), scene.vertices.data(), scene.vertices.size() * sizeof(UIVertex));
        benchmark::DoNotOptimize(out.data());
        // Treats the output as read, so the copy is not optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.SetBytesProcessed(state.iterations() * int64_t(scene.vertices.size() * sizeof(UIVertex)));
}
BENCHMARK(BM_MemcpyOfTheSameVertices)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // All classes are registered before the records are initialised, and everything is ready
    // before the first benchmark builds a batch.
    RegisterTextureClasses();
    RegisterMeshClasses();
    RegisterCanvasClasses();
    RegisterEngineClasses();
    InitAllClassRecords();
    BuildMessageTable();
    RunClassInitializeCallbacks();
    return RunBenchmarks(argc, argv) ? 0 : 1;
}
