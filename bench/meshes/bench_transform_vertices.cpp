// Dynamic batching bakes vertices into world space: the vertex transform over
// 100k vertices of a mesh's usual single stream, against copying the same
// bytes with memcpy (the bandwidth floor). Bytes per second are reported for
// both.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/foundation/math/VertexTransform.h"
#include "Runtime/meshes/VertexData.h"

namespace
{
const UInt32 kVertices = 100000;

// The iterators in source point into data's own buffer, so data must keep its size for as long as
// source is in use.
struct Fixture
{
    VertexData data;
    std::vector<UInt8> out;
    VertexTransformSource source;
    Matrix4x4f matrix;

    explicit Fixture(UInt32 channels)
    {
        data.Resize(kVertices, channels, kVertexStreamsDefault, kVertexChannelsDefault);
        // Zeroes every channel, so the benchmarks read defined values in whatever the mask adds.
        std::memset(data.GetDataPtr(), 0, data.GetDataSize());
        // A float iterator on the position channel touches just the first float of each vertex,
        // its x. Vertex 5 ends up at (5, 0, 0).
        StrideIterator<float> f = data.MakeChannelIterator<float>(kVertexChannelPosition);
        for (UInt32 i = 0; i < kVertices; ++i)
            f[i] = (float)i;
        source.positions = data.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
        source.normals = data.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        source.colors = data.MakeChannelIterator<UInt32>(kVertexChannelColor);
        source.uv0 = data.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
        source.uv1 = data.MakeChannelIterator<Vector2f>(kVertexChannelUV1);
        source.tangents = data.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
        // The vertex size is worked out from the iterators, so this has to follow the assignments
        // above.
        out.resize(GetTransformedVertexSize(source) * kVertices);
        // The quaternion is close to unit length (its squares add up to about 0.999), so the
        // matrix has rotation, uniform scale and translation all at once.
        matrix.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(2, 2, 2));
    }
};

// Channel sets: position + normal + uv0 (the lit mesh), everything.
const UInt32 kChannelSets[] = {kVertexChannelMaskPosition | kVertexChannelMaskNormal | kVertexChannelMaskUV0,
                               kVertexChannelMaskAll};

void BM_TransformVertices(benchmark::State& state)
{
    // The benchmark argument is an index into kChannelSets: 0 for the lit mesh, 1 for all
    // channels.
    Fixture f(kChannelSets[state.range(0)]);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TransformVertices(f.source, kVertices, f.matrix, f.out.data(), false));
        // Makes the compiler treat the output as read, so the writes to it cannot be dropped.
        benchmark::ClobberMemory();
    }
    // Counts output bytes. The three benchmarks use the same figure, which makes their rates
    // directly comparable.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.out.size());
}
BENCHMARK(BM_TransformVertices)->Arg(0)->Arg(1);

void BM_TransformVerticesPortable(benchmark::State& state)
{
    Fixture f(kChannelSets[state.range(0)]);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TransformVerticesPortable(f.source, kVertices, f.matrix, f.out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.out.size());
}
BENCHMARK(BM_TransformVerticesPortable)->Arg(0)->Arg(1);

void BM_MemcpySameBytes(benchmark::State& state)
{
    Fixture f(kChannelSets[state.range(0)]);
    for (auto _ : state)
    {
        // The length is the size of the transformed output, not of the source data, to match the
        // byte count of the other two.
        std::memcpy(f.out.data(), f.data.GetDataPtr(), f.out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.out.size());
}
BENCHMARK(BM_MemcpySameBytes)->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
