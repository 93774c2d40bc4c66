/*
 * Merges a list of mesh instances into one target mesh with 16-bit triangle indices. CombineMeshes
 * checks the target and the sources before it changes anything, then CombineMeshVertices clears
 * and refills the target's vertices and skin, and CombineMeshIndices rebuilds its submeshes. Both
 * halves walk the same list in order, skip what IsValidCombineInstance rejects and add up
 * whole-mesh vertex counts, which is what keeps their running offsets in step. The index half has
 * to run second, because the vertex half clears the target.
 */
#include "Runtime/meshes/MeshCombiner.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/meshes/Mesh.h"

namespace
{
// With 65535 vertices the highest index is 65534, so a rebased index still fits in a UInt16.
const UInt32 kMaxCombinedVertices = 65535;

// The matrix for normals and tangents, with a flag that tells the caller whether its results must
// be normalised again.
struct NormalTransform
{
    Matrix3x3f matrix;
    bool nonUniform = false;
};

// Picks the cheapest matrix that suits the scale, judged by the lengths of the three axes. Unit
// axes use the 3x3 part as it is; equal axes divide it by their length, so a scale of 2 gives axes
// of length 2 that are halved back to 1. Other scales take the inverse transpose, whose results
// vary in length and set nonUniform.
NormalTransform MakeNormalTransform(const Matrix4x4f& m)
{
    const float sx = Magnitude(m.GetAxisX()), sy = Magnitude(m.GetAxisY()), sz = Magnitude(m.GetAxisZ());
    const float mn = std::min(sx, std::min(sy, sz)), mx = std::max(sx, std::max(sy, sz));
    const float eps = 1e-5f;
    NormalTransform out;
    if (mn >= 1.0f - eps && mx <= 1.0f + eps)
        out.matrix = Matrix3x3f(m);
    else if (mn != 0.0f && mx / mn < 1.0f + eps)
    {
        out.matrix = Matrix3x3f(m);
        for (int i = 0; i < 9; ++i)
            out.matrix[i] /= mn;
    }
    else
    {
        out.matrix = Matrix3x3f(m);
        out.matrix.InvertTranspose();
        out.nonUniform = true;
    }
    return out;
}

// The comparison is exact: only (1, 1, 0, 0), the default of CombineInstance, counts as identity.
bool IsIdentityTiling(const Vector4f& st)
{
    return st.x == 1.0f && st.y == 1.0f && st.z == 0.0f && st.w == 0.0f;
}
} // namespace

bool IsValidCombineInstance(const CombineInstance& instance)
{
    // The null test comes first because the others dereference the mesh, and the sign test comes
    // before the cast, which would turn -1 into a huge size_t.
    return instance.mesh != nullptr && instance.mesh->HasVertexData() && instance.subMeshIndex >= 0 &&
           size_t(instance.subMeshIndex) < instance.mesh->GetSubMeshCount();
}

// The checking loop finishes before the first write, so a bad source late in the list still leaves
// the target as it was. A null mesh or a bad submesh index only gives a warning, and the instance
// is skipped later by both halves.
bool CombineMeshes(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.GetIsReadable())
    {
        ErrorString(FormatString("Cannot combine into mesh that does not allow access: %s", target.GetName()));
        return false;
    }
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const CombineInstance& instance = instances[i];
        if (!instance.mesh)
        {
            WarningString(FormatString("Combine mesh instance %zu is null.", i));
            continue;
        }
        if (instance.subMeshIndex < 0 || size_t(instance.subMeshIndex) >= instance.mesh->GetSubMeshCount())
            WarningString(FormatString("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex,
                                       instance.mesh->GetName()));
        if (!instance.mesh->GetIsReadable())
        {
            ErrorString(FormatString("Cannot combine mesh that does not allow access: %s", instance.mesh->GetName()));
            return false;
        }
        // The target is cleared before the sources are read, so a source that is also the target
        // would lose its vertices.
        if (instance.mesh == &target)
        {
            ErrorString(FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                                     target.GetName()));
            return false;
        }
    }
    // Held as a separate string because the target is cleared and renamed while the name is still
    // needed.
    const EngineString name(target.GetName());
    if (!CombineMeshVertices(instances, name, target, useMatrices))
        return false;
    CombineMeshIndices(instances, target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.UpdateVertexFormat();
    return true;
}

// Works in two passes: the first adds up the vertices and the channels found in the sources, the
// second copies. An instance brings in all vertices of its mesh, not just those of its submesh, so
// a mesh listed twice is copied twice.
bool CombineMeshVertices(const CombineInstances& instances, std::string_view name, Mesh& target, bool useMatrices)
{
    UInt32 total = 0, bindPoseTotal = 0;
    bool hasNormals = false, hasTangents = false, hasUV0 = false, hasColors = false, needUV1 = false, hasSkin = false;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        total += mesh.GetVertexCount();
        const UInt32 channels = mesh.GetAvailableChannels();
        hasNormals |= (channels & kVertexChannelMaskNormal) != 0;
        hasTangents |= (channels & kVertexChannelMaskTangent) != 0;
        hasUV0 |= (channels & kVertexChannelMaskUV0) != 0;
        hasColors |= (channels & kVertexChannelMaskColor) != 0;
        // A lightmap tiling other than identity needs a uv1 channel to hold its result, even if no
        // source has one.
        needUV1 |= (channels & kVertexChannelMaskUV1) != 0 || !IsIdentityTiling(instance.lightmapTilingOffset);
        hasSkin |= !mesh.GetBoneWeights().empty() && !mesh.GetBindPoses().empty();
        bindPoseTotal += UInt32(mesh.GetBindPoses().size());
        // Stopping here keeps the sum from growing on through a long list and wrapping round.
        if (total > kMaxCombinedVertices)
            break;
    }
    if (total > kMaxCombinedVertices)
    {
        ErrorString(FormatString("Cannot combine meshes: the combined mesh would have more than %u vertices.",
                                 unsigned(kMaxCombinedVertices)));
        return false;
    }

    // The target gets the union of the source channels; instances that lack one of them are filled
    // with defaults below.
    UInt32 mask = kVertexChannelMaskPosition;
    mask |= hasNormals ? kVertexChannelMaskNormal : 0;
    mask |= hasColors ? kVertexChannelMaskColor : 0;
    mask |= hasUV0 ? kVertexChannelMaskUV0 : 0;
    mask |= needUV1 ? kVertexChannelMaskUV1 : 0;
    mask |= hasTangents ? kVertexChannelMaskTangent : 0;

    // The limit has been checked by now, so nothing after this point returns false.
    target.Clear(true);
    target.SetBoneWeights(nullptr, 0);
    target.ResizeVertices(total, mask, target.GetStreamsLayout(), kVertexChannelsDefault);
    target.SetName(name);

    VertexData& dst = target.GetVertexData();
    const StrideIterator<Vector3f> outPos = dst.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    const StrideIterator<Vector3f> outNrm = dst.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    const StrideIterator<Vector4f> outTan = dst.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
    const StrideIterator<Vector2f> outUV0 = dst.MakeChannelIterator<Vector2f>(kVertexChannelUV0);
    const StrideIterator<Vector2f> outUV1 = dst.MakeChannelIterator<Vector2f>(kVertexChannelUV1);
    const StrideIterator<ColorRGBA32> outCol = dst.MakeChannelIterator<ColorRGBA32>(kVertexChannelColor);

    DynamicArray<BoneInfluence> skin(kMemTempAlloc);
    DynamicArray<Matrix4x4f> bindPoses(kMemTempAlloc);
    DynamicArray<UInt32> boneHashes(kMemTempAlloc);
    if (hasSkin)
    {
        // One influence per combined vertex. Instances whose weight count differs from their
        // vertex count leave their entries as resize made them.
        skin.resize(total);
        bindPoses.reserve(bindPoseTotal);
        boneHashes.reserve(bindPoseTotal);
    }

    // Per-instance channels are read through the mesh's converting readers,
    // so compressed sources combine too.
    DynamicArray<Vector3f> v3(kMemTempAlloc);
    DynamicArray<Vector4f> v4(kMemTempAlloc);
    DynamicArray<Vector2f> v2(kMemTempAlloc);
    DynamicArray<ColorRGBA32> c32(kMemTempAlloc);
    // Index of the current instance's first vertex in the target.
    UInt32 offset = 0;
    bool rootHashSet = false;
    for (const CombineInstance& instance : instances)
    {
        if (!IsValidCombineInstance(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        const UInt32 n = mesh.GetVertexCount();
        const Matrix4x4f& m = instance.transform;
        // Worked out once per instance, and only if there are normals or tangents to turn.
        const NormalTransform normalTransform =
            useMatrices && (hasNormals || hasTangents) ? MakeNormalTransform(m) : NormalTransform();

        mesh.GetVertices(v3);
        for (UInt32 i = 0; i < n && !outPos.IsNull(); ++i)
            outPos[offset + i] = useMatrices ? m.MultiplyPoint3(v3[i]) : v3[i];
        if (hasNormals && !outNrm.IsNull())
        {
            mesh.GetNormals(v3);
            for (UInt32 i = 0; i < n; ++i)
            {
                // A source without normals gets straight up, and that default is not transformed.
                Vector3f nrm = v3.empty() ? Vector3f(0, 1, 0) : v3[i];
                if (!v3.empty() && useMatrices)
                {
                    nrm = normalTransform.matrix.MultiplyVector3(nrm);
                    if (normalTransform.nonUniform)
                        nrm = NormalizeSafe(nrm);
                }
                outNrm[offset + i] = nrm;
            }
        }
        if (hasTangents && !outTan.IsNull())
        {
            mesh.GetTangents(v4);
            for (UInt32 i = 0; i < n; ++i)
            {
                Vector4f t = v4.empty() ? Vector4f(1, 0, 0, 1) : v4[i];
                if (!v4.empty() && useMatrices)
                {
                    Vector3f xyz = normalTransform.matrix.MultiplyVector3(Vector3f(t.x, t.y, t.z));
                    if (normalTransform.nonUniform)
                        xyz = NormalizeSafe(xyz);
                    // Only xyz is a direction; w is carried over unchanged.
                    t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
                }
                outTan[offset + i] = t;
            }
        }
        if (hasUV0 && !outUV0.IsNull())
        {
            mesh.GetUv(0, v2);
            for (UInt32 i = 0; i < n; ++i)
                outUV0[offset + i] = v2.empty() ? Vector2f(0, 0) : v2[i];
        }
        if (needUV1 && !outUV1.IsNull())
        {
            mesh.GetUv(1, v2);
            // Without a uv1 the lightmap coordinates are taken from uv0, and if that is missing
            // too they become zero.
            if (v2.empty())
                mesh.GetUv(0, v2);
            const Vector4f& st = instance.lightmapTilingOffset;
            const bool identity = IsIdentityTiling(st);
            for (UInt32 i = 0; i < n; ++i)
            {
                Vector2f uv = v2.empty() ? Vector2f(0, 0) : v2[i];
                // Scale first, then offset: with (0.5, 0.5, 0.25, 0) the coordinate (1, 1) becomes
                // (0.75, 0.5).
                if (!v2.empty() && !identity)
                    uv = Vector2f(uv.x * st.x + st.z, uv.y * st.y + st.w);
                outUV1[offset + i] = uv;
            }
        }
        if (hasColors && !outCol.IsNull())
        {
            mesh.GetColors32(c32);
            for (UInt32 i = 0; i < n; ++i)
                outCol[offset + i] = c32.empty() ? ColorRGBA32(255, 255, 255, 255) : c32[i];
        }
        if (hasSkin)
        {
            const DynamicArray<BoneInfluence>& sourceSkin = mesh.GetBoneWeights();
            const DynamicArray<Matrix4x4f>& sourcePoses = mesh.GetBindPoses();
            // Taken before this mesh's poses are appended, so it counts the poses of earlier
            // instances. If they brought 20, bone 3 of this mesh becomes bone 23.
            const UInt32 boneOffset = UInt32(bindPoses.size());
            if (sourceSkin.size() == n)
                for (UInt32 i = 0; i < n; ++i)
                {
                    BoneInfluence b = sourceSkin[i];
                    for (int k = 0; k < 4; ++k)
                        b.boneIndex[k] += int(boneOffset);
                    skin[offset + i] = b;
                }
            bindPoses.insert(bindPoses.end(), sourcePoses.begin(), sourcePoses.end());
            const DynamicArray<UInt32>& hashes = mesh.GetBoneNameHashes();
            // One hash is added per pose, 0 where the mesh's hash list does not match its poses,
            // so that both arrays stay parallel.
            for (size_t k = 0; k < sourcePoses.size(); ++k)
                boneHashes.push_back(hashes.size() == sourcePoses.size() ? hashes[k] : 0u);
            // The root bone comes from the first instance that contributes.
            if (!rootHashSet)
            {
                target.SetRootBoneNameHash(mesh.GetRootBoneNameHash());
                rootHashSet = true;
            }
        }
        // Must advance by the same amount as runningOffset in ExtractInstanceIndices, or the
        // triangles would point at another instance's vertices.
        offset += n;
    }
    if (hasSkin)
    {
        target.SetBoneWeights(skin.data(), skin.size());
        target.SetBindPoses(bindPoses.data(), bindPoses.size());
        target.SetBoneNameHashes(boneHashes.data(), boneHashes.size());
    }
    // The channels were written straight through the iterators, so the mesh has to be told which
    // ones changed.
    target.SetChannelsDirty(mask, false);
    return true;
}

// An invalid instance appends nothing and leaves runningOffset alone, just as the vertex half
// gives it no vertices. A valid one advances it even when its own vertexOffset is used as the
// base.
size_t ExtractInstanceIndices(DynamicArray<UInt32>& scratch, const CombineInstance& instance,
                              bool useInstanceVertexOffset, UInt32& runningOffset, DynamicArray<UInt16>& out)
{
    if (!IsValidCombineInstance(instance))
        return 0;
    const Mesh& mesh = *instance.mesh;
    const UInt32 base = useInstanceVertexOffset ? UInt32(instance.vertexOffset) : runningOffset;
    runningOffset += mesh.GetVertexCount();
    mesh.GetSubmeshTriangles(scratch, size_t(instance.subMeshIndex));
    const size_t count = scratch.size();
    const size_t start = out.size();
    // The new slots are left unset because the loop below writes each of them.
    out.resize_uninitialized(start + count);
    // A negative determinant means the transform mirrors, which flips the winding. Reading the
    // list backwards flips it back: 0 1 2 3 4 5 becomes 5 4 3 2 1 0, so the triangles also swap
    // order.
    const bool mirrored = Matrix3x3f(instance.transform).GetDeterminant() < 0.0f;
    for (size_t i = 0; i < count; ++i)
        out[start + i] = UInt16(base + scratch[mirrored ? count - 1 - i : i]);
    return count;
}

void CombineMeshIndices(const CombineInstances& instances, Mesh& target, bool mergeSubMeshes,
                        bool useInstanceVertexOffsets)
{
    // The buffer grows with the triangle lists actually extracted (a strip
    // submesh gives more indices than it holds).
    DynamicArray<UInt32> scratch(kMemTempAlloc);
    DynamicArray<UInt16> indices(kMemTempAlloc);
    UInt32 runningOffset = 0;
    // Merging collects the triangles of the whole list in one buffer and sets them once as submesh
    // 0.
    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1, true);
        for (const CombineInstance& instance : instances)
            ExtractInstanceIndices(scratch, instance, useInstanceVertexOffsets, runningOffset, indices);
        target.SetIndices(indices.empty() ? nullptr : indices.data(), indices.size(), 0, kPrimitiveTopologyTriangles,
                          kIndicesAre16Bit);
        return;
    }
    // Submesh j belongs to instance j, invalid ones included, so later submeshes keep their
    // numbers.
    target.SetSubMeshCount(instances.size(), true);
    for (size_t j = 0; j < instances.size(); ++j)
    {
        // The buffer starts again for each submesh, while runningOffset carries on because the
        // vertices are shared.
        indices.clear();
        if (ExtractInstanceIndices(scratch, instances[j], useInstanceVertexOffsets, runningOffset, indices) != 0)
            target.SetIndices(indices.data(), indices.size(), j, kPrimitiveTopologyTriangles, kIndicesAre16Bit);
    }
}
