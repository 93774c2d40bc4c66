// CPU skinning of 50k vertices (position, normal, tangent) with 1, 2 and 4
// bones per vertex through the engine's kernels, against a plain loop that
// blends the matrices and transforms each vertex with no specialisation.
// Vertices per second are reported.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshSkinning.h"

namespace
{
const int kVertices = 50000;
const int kBones = 32;

// Ten floats, interleaved. The job takes its strides and offsets from this struct, so a change of
// layout carries over to the kernels by itself.
struct Vertex
{
    float position[3], normal[3], tangent[4];
};

// Source vertices plus one influence array for each supported bone count. A job made here holds
// raw pointers into these vectors, so the fixture must outlive it and the vectors must not be
// resized meanwhile.
struct Fixture
{
    std::vector<Vertex> source, dest;
    std::vector<Matrix4x4f> bones;
    std::vector<int> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;

    Fixture() : source(kVertices), dest(kVertices), bones(kBones), one(kVertices), two(kVertices), four(kVertices)
    {
        for (int i = 0; i < kVertices; ++i)
        {
            source[i] = Vertex{{float(i), 1, 2}, {0, 1, 0}, {1, 0, 0, 1}};
            one[i] = i % kBones;
            // Bone indices wrap at kBones: vertex 31 uses bones 31 and 0. The weights of a vertex
            // add up to 1 in every array.
            two[i].boneIndex[0] = i % kBones, two[i].boneIndex[1] = (i + 1) % kBones;
            two[i].weight[0] = 0.75f, two[i].weight[1] = 0.25f;
            for (int k = 0; k < 4; ++k)
                four[i].boneIndex[k] = (i + k) % kBones, four[i].weight[k] = 0.25f;
        }
        // Bone b moves by b along x, which makes results easy to check. Vertex 1 with two
        // influences moves by 0.75 * 1 + 0.25 * 2 = 1.25, from x = 1 to x = 2.25.
        for (int b = 0; b < kBones; ++b)
            bones[b].SetTranslate(Vector3f(float(b), 0, 0));
    }

    SkinJob Job(int influenceCount)
    {
        SkinJob job;
        // Clear comes first, since it would wipe the fields set below.
        job.Clear();
        job.influenceCount = influenceCount;
        // The pointer is untyped, so influenceCount alone tells how the array is laid out and the
        // two must agree. A count other than 1 or 2 selects the four-bone array.
        job.influences = influenceCount == 1   ? static_cast<const void*>(one.data())
                         : influenceCount == 2 ? static_cast<const void*>(two.data())
                                               : static_cast<const void*>(four.data());
        job.boneCount = kBones;
        job.boneMatrices = bones.data();
        job.sourceVertices = source.data();
        job.destVertices = dest.data();
        job.sourceStride = job.destStride = sizeof(Vertex);
        job.normalOffset = offsetof(Vertex, normal);
        job.tangentOffset = offsetof(Vertex, tangent);
        job.hasNormals = job.hasTangents = true;
        job.vertexCount = kVertices;
        return job;
    }
};

// The baseline: four influences read generically for every count.
void PlainSkin(Fixture& f, int influenceCount)
{
    for (int v = 0; v < kVertices; ++v)
    {
        // Starts at zero because the weighted bone matrices are summed into it.
        float m[16] = {};
        for (int k = 0; k < influenceCount; ++k)
        {
            int bone;
            float w;
            // The one-bone array stores an index without a weight, so the weight is taken as 1.
            if (influenceCount == 1)
                bone = f.one[v], w = 1.0f;
            else if (influenceCount == 2)
                bone = f.two[v].boneIndex[k], w = f.two[v].weight[k];
            else
                bone = f.four[v].boneIndex[k], w = f.four[v].weight[k];
            const float* b = f.bones[bone].GetPtr();
            // All 16 elements are blended, though the transform below reads only 12 of them;
            // elements 3, 7, 11 and 15 go unused.
            for (int e = 0; e < 16; ++e)
                m[e] += b[e] * w;
        }
        const Vertex& in = f.source[v];
        Vertex& out = f.dest[v];
        for (int r = 0; r < 3; ++r)
        {
            out.position[r] = m[r] * in.position[0] + m[4 + r] * in.position[1] + m[8 + r] * in.position[2] + m[12 + r];
            // Directions leave out the translation in m[12 + r], and they are not normalised again
            // after blending.
            out.normal[r] = m[r] * in.normal[0] + m[4 + r] * in.normal[1] + m[8 + r] * in.normal[2];
            out.tangent[r] = m[r] * in.tangent[0] + m[4 + r] * in.tangent[1] + m[8 + r] * in.tangent[2];
        }
        // The fourth tangent component is a sign, not a direction, so it is copied unchanged.
        out.tangent[3] = in.tangent[3];
    }
}

void BM_DeformSkinnedMesh(benchmark::State& state)
{
    Fixture f;
    SkinJob job = f.Job(int(state.range(0)));
    for (auto _ : state)
    {
        // Reads source and writes dest, so the input is the same in each iteration and positions
        // do not drift.
        DeformSkinnedMesh(job);
        benchmark::DoNotOptimize(f.dest.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_DeformSkinnedMesh)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_PlainLoop(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        PlainSkin(f, int(state.range(0)));
        benchmark::DoNotOptimize(f.dest.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}
BENCHMARK(BM_PlainLoop)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
