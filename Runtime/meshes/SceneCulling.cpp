/*
 * Builds, for each renderer set, the list of node indices a camera can see. CullRendererSets first
 * tests every box against the culling planes, then FilterVisibleNodes drops nodes by layer, LOD
 * and layer distance. The lists must be created from the same sets beforehand and released
 * afterwards.
 */
#include "Runtime/meshes/SceneCulling.h"

#include <cmath>

#include "Runtime/foundation/Memory.h"
#include "Runtime/meshes/BaseRenderer.h"

// Releases first, so a list can be created again without leaking. A capacity of zero or less
// leaves no buffer and a reserved size of 0, which makes culling skip the set.
void VisibleIndexList::Create(int capacity)
{
    Release();
    indices = capacity > 0
                  ? static_cast<int*>(MallocWithLabel(ArrayByteSize((size_t)capacity, sizeof(int)),
                                                      kDefaultMemoryAlignment, kMemTempAlloc, 0, __FILE__, __LINE__))
                  : nullptr;
    size = 0;
    reservedSize = capacity > 0 ? capacity : 0;
}

void VisibleIndexList::Release()
{
    if (indices)
        FreeWithLabel(indices, kMemTempAlloc);
    indices = nullptr;
    size = reservedSize = 0;
}

void CreateVisibleIndexLists(const RendererSet sets[kRendererSetCount], VisibleIndexList lists[kRendererSetCount])
{
    for (int i = 0; i < kRendererSetCount; ++i)
        lists[i].Create(sets[i].count);
}

void ReleaseVisibleIndexLists(VisibleIndexList lists[kRendererSetCount])
{
    for (int i = 0; i < kRendererSetCount; ++i)
        lists[i].Release();
}

// Adds the box's reach along the normal to the signed distance of its centre; below zero, the
// whole box is behind the plane. With normal (1,0,0), distance 0 and centre x -3, extent 2 gives
// -1 (outside), extent 3 gives 0 (kept).
bool IsAABBOutsidePlane(const AABB& b, const Plane& p)
{
    const Vector3f& c = b.m_Center;
    const Vector3f& e = b.m_Extent;
    const Vector3f& n = p.normal;
    return n.x * c.x + n.y * c.y + n.z * c.z + p.distance + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y +
               std::fabs(n.z) * e.z <
           0.0f;
}

// Conservative: a box near a frustum corner can pass although it lies outside, because no single
// plane excludes it.
bool IsAABBInsidePlanes(const AABB& bounds, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (IsAABBOutsidePlane(bounds, planes[i]))
            return false;
    return true;
}

bool IsSceneNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingInput& input)
{
    const CullingInput& c = input.cullingInput;
    // The layer range is checked first because the layer is both a shift count here and an index
    // into the distances below.
    if (node.layer >= (UInt32)kNumLayers || !(c.cullingMask & (1u << node.layer)) || node.renderer == nullptr)
        return false;
    if (node.pendingRemoval)
        return false;
    // A zero mask means the node is not subject to LOD selection.
    if (node.lodMask != 0)
    {
        // A group index the selection does not cover selects nothing.
        if (!input.lodSelection || node.lodGroupIndex >= (UInt32)input.lodGroupCount ||
            !(node.lodMask & input.lodSelection[node.lodGroupIndex]))
            return false;
    }
    const float d = c.layerCullDistances[node.layer];
    switch (c.layerCullMode)
    {
    // Measured to the box centre, ignoring its extent; 0 means no limit.
    case kLayerCullSpherical: return d == 0.0f || SqrMagnitude(bounds.m_Center - c.position) <= d * d;
    case kLayerCullPlanar:
    {
        // Here the layer's value is the plane constant, so 0 does not mean unlimited. Plane 5 must
        // be filled in for this mode.
        const Plane far(c.cullingPlanes[5].normal, d);
        return !IsAABBOutsidePlane(bounds, far);
    }
    default: return true;
    }
}

void FilterVisibleNodes(VisibleIndexList& list, const SceneNode* nodes, const AABB* bounds,
                        const SceneCullingInput& input)
{
    // Compacts in place, keeping the order: kept never passes i, so no unread index is
    // overwritten. {2, 5, 7} with 5 rejected becomes {2, 7}.
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (IsSceneNodeVisible(nodes[index], bounds[index], input))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

void CullRendererSets(const SceneCullingInput& input, VisibleIndexList lists[kRendererSetCount])
{
    const CullingInput& c = input.cullingInput;
    const int planeCount = c.cullingPlaneCount < kMaxCullingPlanes ? c.cullingPlaneCount : kMaxCullingPlanes;
    for (int s = 0; s < kRendererSetCount; ++s)
    {
        const RendererSet& set = input.renderers[s];
        VisibleIndexList& list = lists[s];
        list.size = 0;
        // Lists are made at the set's size; never write past what was reserved.
        const int count = set.count < list.reservedSize ? set.count : list.reservedSize;
        for (int i = 0; i < count; ++i)
            if (IsAABBInsidePlanes(set.bounds[i], c.cullingPlanes, planeCount))
                list.indices[list.size++] = i;
        FilterVisibleNodes(list, set.nodes, set.bounds, input);
    }
}

void CullRendererSetsWithOcclusion(SceneCullingInput& input, VisibleIndexList lists[kRendererSetCount])
{
    input.hasOcclusion = false;
    input.occlusionForLights = false;
    CullRendererSets(input, lists);
}
