/*
 * Deforms a mesh's vertices on the CPU. DeformSkinnedMesh looks at what the job carries and copies
 * the source, adds blend shapes, skins with bones, or does both; for both, the shapes go into a
 * temporary buffer that then serves as the skinning source, so the bones move the shape offsets
 * too. Skinning goes through SkinDispatch and SkinByInfluence, which turn the channel set and
 * influence count into template arguments of SkinKernel. Vertices are interleaved bytes with the
 * position at offset 0 and the other channels at the job's offsets.
 */
#include "Runtime/meshes/MeshSkinning.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/Memory.h"
#include "Runtime/meshes/Mesh.h"

namespace
{
const float kShapeWeightEpsilon = 0.0001f;

// Adds one frame's sparse offsets, scaled by s, to the vertices already in out. Calls accumulate,
// which is how two frames are mixed and channels overlap.
void ApplyBlendShape(const SkinJob& job, const BlendShapeData& data, int shapeIndex, float s, UInt8* out)
{
    if (s <= kShapeWeightEpsilon || shapeIndex < 0 || size_t(shapeIndex) >= data.shapes.size())
        return;
    // Weight 120 on a frame with full weight 100 arrives as 1.2 and is applied as 1. A full weight
    // of zero arrives as infinity and also becomes 1.
    s = std::min(s, 1.0f);
    const MeshBlendShape& shape = data.shapes[shapeIndex];
    if (size_t(shape.firstVertex) + shape.vertexCount > data.vertices.size())
        return;
    const bool normals = job.hasNormals && shape.hasNormals;
    // Tangents need normals in both job and shape; a shape with tangents but no normals moves
    // positions alone.
    const bool tangents = normals && job.hasTangents && shape.hasTangents;
    const BlendShapeVertex* v = data.vertices.data() + shape.firstVertex;
    for (UInt32 i = 0; i < shape.vertexCount; ++i)
    {
        if (v[i].index >= UInt32(job.vertexCount))
            continue;
        UInt8* vertex = out + size_t(v[i].index) * job.sourceStride;
        Vector3f* position = reinterpret_cast<Vector3f*>(vertex);
        *position += v[i].vertex * s;
        if (normals)
            *reinterpret_cast<Vector3f*>(vertex + job.normalOffset) += v[i].normal * s;
        if (tangents)
            *reinterpret_cast<Vector3f*>(vertex + job.tangentOffset) += v[i].tangent * s;
    }
}

// M x (p, 1) and the upper 3x3 of M for directions, on column-major floats.
inline void BlendMatrix(const Matrix4x4f* bones, const float* weights, const int* indices, int count, float m[16])
{
    // The first influence overwrites m, so m needs no clearing. Weights are not normalised: 0.5
    // and 0.25 give a matrix at three quarters strength, translation included.
    const float* b0 = bones[indices[0]].GetPtr();
    for (int e = 0; e < 16; ++e)
        m[e] = b0[e] * weights[0];
    for (int k = 1; k < count; ++k)
    {
        const float* bk = bones[indices[k]].GetPtr();
        const float w = weights[k];
        for (int e = 0; e < 16; ++e)
            m[e] += bk[e] * w;
    }
}

inline void SkinPoint(const float* m, const float* p, float* out)
{
    const float x = p[0], y = p[1], z = p[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
    out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
    out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
}

inline void SkinDirection(const float* m, const float* d, float* out)
{
    const float x = d[0], y = d[1], z = d[2];
    out[0] = m[0] * x + m[4] * y + m[8] * z;
    out[1] = m[1] * x + m[5] * y + m[9] * z;
    out[2] = m[2] * x + m[6] * y + m[10] * z;
}

// Channels: 0 positions, 1 with normals, 2 with normals and tangents.
template<int Bones, int Channels>
void SkinKernel(const SkinJob& job)
{
    const UInt8* src = static_cast<const UInt8*>(job.sourceVertices);
    UInt8* dst = static_cast<UInt8*>(job.destVertices);
    const Matrix4x4f* bones = job.boneMatrices;
    const int boneCount = job.boneCount;
    for (int v = 0; v < job.vertexCount; ++v)
    {
        // A hint that does not fault, so it may point past the last vertex. At a stride of 32
        // bytes it looks eight vertices ahead.
        __builtin_prefetch(src + 256);
        float m[16];
        if constexpr (Bones == 1)
        {
            // With one influence the stream is a plain int per vertex and the weight is implied.
            // The unsigned test also catches negatives, and a bad index gives a zero matrix, which
            // puts the vertex at the origin.
            const int index = static_cast<const int*>(job.influences)[v];
            if (unsigned(index) >= unsigned(boneCount))
                std::memset(m, 0, sizeof(m));
            else
                std::memcpy(m, bones[index].GetPtr(), sizeof(m));
        }
        else
        {
            float weights[Bones];
            int indices[Bones];
            if constexpr (Bones == 2)
            {
                const BoneInfluence2& b = static_cast<const BoneInfluence2*>(job.influences)[v];
                for (int k = 0; k < 2; ++k)
                    weights[k] = b.weight[k], indices[k] = b.boneIndex[k];
            }
            else
            {
                const BoneInfluence& b = static_cast<const BoneInfluence*>(job.influences)[v];
                for (int k = 0; k < 4; ++k)
                    weights[k] = b.weight[k], indices[k] = b.boneIndex[k];
            }
            // A bad index reads no bone: the renderer checks the largest one,
            // this keeps a worker from reading past the matrices regardless.
            for (int k = 0; k < Bones; ++k)
                if (unsigned(indices[k]) >= unsigned(boneCount))
                    indices[k] = 0, weights[k] = 0.0f;
            // Index 0 stands in for a bad one, so at least one matrix must exist; SkinDispatch has
            // checked that.
            BlendMatrix(bones, weights, indices, Bones, m);
        }
        SkinPoint(m, reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst));
        if constexpr (Channels >= 1)
            SkinDirection(m, reinterpret_cast<const float*>(src + job.normalOffset),
                          reinterpret_cast<float*>(dst + job.normalOffset));
        if constexpr (Channels >= 2)
        {
            const float* t = reinterpret_cast<const float*>(src + job.tangentOffset);
            float* out = reinterpret_cast<float*>(dst + job.tangentOffset);
            SkinDirection(m, t, out);
            out[3] = t[3];
        }
        src += job.sourceStride;
        dst += job.destStride;
    }
}

// Picks the kernel once per job, so the vertex loop runs with a fixed bone count.
template<int Channels>
bool SkinByInfluence(const SkinJob& job)
{
    switch (job.influenceCount)
    {
    case 1: SkinKernel<1, Channels>(job); return true;
    case 2: SkinKernel<2, Channels>(job); return true;
    case 4: SkinKernel<4, Channels>(job); return true;
    default: return false;
    }
}

bool SkinDispatch(const SkinJob& job)
{
    if (!job.influences || !job.boneMatrices || job.boneCount <= 0)
        return false;
    // Tested first, so a job with tangents but no normals gets positions only.
    if (!job.hasNormals)
        return SkinByInfluence<0>(job);
    if (job.hasTangents)
        return SkinByInfluence<2>(job);
    return SkinByInfluence<1>(job);
}
} // namespace

void ApplyBlendShapes(const SkinJob& job, void* out)
{
    std::memcpy(out, job.sourceVertices, size_t(job.vertexCount) * job.sourceStride);
    if (!job.shapeData || !job.shapeWeights)
        return;
    const BlendShapeData& data = *job.shapeData;
    UInt8* bytes = static_cast<UInt8*>(out);
    const int channels = std::min(job.activeShapeCount, int(data.channels.size()));
    for (int i = 0; i < channels; ++i)
    {
        const float w = job.shapeWeights[i];
        // Written as a negated test so that a NaN weight is skipped too.
        if (!(w > kShapeWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[i];
        const int first = channel.frameIndex, count = channel.frameCount;
        if (count <= 0 || first < 0 || size_t(first) + size_t(count) > data.fullWeights.size())
            continue;
        const float* f = data.fullWeights.data();
        // Below the first frame the shape fades in from the plain mesh: weight 25 with a first
        // full weight of 50 gives 0.5.
        if (count == 1 || w < f[first])
        {
            ApplyBlendShape(job, data, first, w / f[first], bytes);
            continue;
        }
        const int last = first + count - 1;
        // Finds the frame just below w. With full weights 50 and 100, w = 75 stops at the first
        // frame and w = 120 runs on to the last.
        int lower = first;
        while (lower + 1 <= last && f[lower + 1] < w)
            ++lower;
        if (lower == last)
        {
            // Beyond the last frame's full weight: that frame alone, scaled
            // and clamped (there is no frame above to blend towards).
            ApplyBlendShape(job, data, last, w / f[last], bytes);
            continue;
        }
        // For w = 75 between 50 and 100, t is 0.5 and each frame adds half its offsets. At w =
        // 100, t is 1 and the lower frame is skipped as weightless.
        const float t = (w - f[lower]) / (f[lower + 1] - f[lower]);
        ApplyBlendShape(job, data, lower, 1.0f - t, bytes);
        ApplyBlendShape(job, data, lower + 1, t, bytes);
    }
}

void SkinVertices(const SkinJob& job)
{
    SkinDispatch(job);
}

bool SkinVerticesVectorised(const SkinJob& job)
{
    if (job.hasTangents && !job.hasNormals)
        return false;
    // The specialised kernels are the same templates; the compiler
    // vectorises the fixed-size blends. Prefetch the matrices first.
    const UInt8* bones = reinterpret_cast<const UInt8*>(job.boneMatrices);
    // 64 bytes per matrix, capped at 4096, so bones past the 64th are not fetched early. Ten bones
    // give 640 bytes in 20 steps.
    const size_t boneBytes = std::min<size_t>(size_t(job.boneCount > 0 ? job.boneCount : 0) * 64, 4096);
    for (size_t i = 0; bones && i < boneBytes; i += 32)
        __builtin_prefetch(bones + i);
    SkinDispatch(job);
    return true;
}

void DeformSkinnedMesh(SkinJob& job)
{
    if (job.vertexCount <= 0 || !job.sourceVertices || !job.destVertices)
        return;
    // Sized by the source stride, so the paths that copy straight into the destination need the
    // two layouts to match.
    const size_t bytes = size_t(job.vertexCount) * job.sourceStride;
    const bool bones = job.boneCount > 0 && job.influences && job.boneMatrices;
    const bool shapes = job.activeShapeCount > 0 && job.shapeData && job.shapeWeights;
    if (!bones && !shapes)
    {
        std::memcpy(job.destVertices, job.sourceVertices, bytes);
        return;
    }
    if (shapes)
    {
        void* blended = KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16);
        ApplyBlendShapes(job, blended);
        if (bones)
        {
            // Works on a copy of the job, so the caller's sourceVertices is not left pointing at
            // the temporary buffer freed below.
            SkinJob skin = job;
            skin.sourceVertices = blended;
            if (!SkinVerticesVectorised(skin))
                SkinVertices(skin);
        }
        else
            std::memcpy(job.destVertices, blended, bytes);
        KAVRA_FREE(kMemTempAlloc, blended);
        return;
    }
    if (!SkinVerticesVectorised(job))
        SkinVertices(job);
}
