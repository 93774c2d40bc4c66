/*
 * Turns the five renderer sets of a pass into lists of visible indices, one list per set. The
 * lists are reserved first; a geometric test then fills them, by planes or through the occlusion
 * kit, and FilterVisibleNodes shortens them in place. The occlusion camera pass leaves its answer
 * in input.occlusionVisibility, and the shadow-caster pass needs that answer together with the
 * camera's lists, so it has to come later. Both occlusion paths drop to CullNodesFrustum when they
 * cannot be used.
 */
#include "Runtime/meshes/culling/SceneCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/Memory.h"
#include "Runtime/meshes/BaseRenderer.h"

void VisibleIndexList::Create(int capacity)
{
    // Frees an earlier allocation, so Create may be called again on the same list; indices must
    // therefore be null or owned by the list on entry.
    Release();
    indices = capacity > 0
                  ? static_cast<int*>(MallocWithLabel(ArrayByteSize((size_t)capacity, sizeof(int)),
                                                      kDefaultMemoryAlignment, kMemTempAlloc, 0, __FILE__, __LINE__))
                  : nullptr;
    size = 0;
    // A zero or negative capacity leaves a null pointer with nothing reserved, which the cullers
    // respect by capping their counts at reservedSize.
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

// Adds the box's reach along the normal to the signed distance of its center, which gives the
// distance of the corner furthest inside. With normal (1,0,0), distance 0 and extent 1, a center
// at x = -2 gives -1 and is outside; a center at x = -1 gives 0 and is not.
bool IsAABBOutsidePlane(const AABB& b, const Plane& p)
{
    const Vector3f& c = b.m_Center;
    const Vector3f& e = b.m_Extent;
    const Vector3f& n = p.normal;
    return n.x * c.x + n.y * c.y + n.z * c.z + p.distance + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y +
               std::fabs(n.z) * e.z <
           0.0f;
}

// Conservative: a box beyond a corner of the volume, yet not wholly behind one single plane, still
// passes. With no planes every box passes.
bool IsAABBInsidePlanes(const AABB& bounds, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (IsAABBOutsidePlane(bounds, planes[i]))
            return false;
    return true;
}

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& input)
{
    const CullingInput& c = input.cullingInput;
    // The range test on the layer has to come first: it keeps the shift below 32 and the read of
    // layerCullDistances inside its array.
    if (node.layer >= (UInt32)kNumLayers || !(c.cullingMask & (1u << node.layer)) || node.renderer == nullptr)
        return false;
    if (node.pendingRemoval)
        return false;
    // A group index past the selection's masks (a group registered after
    // the selection ran) leaves the node out of LOD control for this pass.
    if (node.lodMask != 0 && input.lodSelection && node.lodGroupIndex < (UInt32)input.lodGroupCount &&
        !(node.lodMask & input.lodSelection[node.lodGroupIndex]))
        return false;
    // The mode decides what this value means: a radius around the camera position, or the distance
    // term of a plane.
    const float d = c.layerCullDistances[node.layer];
    switch (c.layerCullMode)
    {
    // Measures to the box center only, so a large box disappears once its center is beyond d even
    // if its near side is closer. A distance of 0 means no limit.
    case kLayerCullSpherical: return d == 0.0f || SqrMagnitude(bounds.m_Center - c.position) <= d * d;
    case kLayerCullPlanar:
    {
        // Borrows only the direction of plane 5; the layer's value goes in directly as the plane's
        // distance term. The box extent counts here, unlike in the spherical mode.
        const Plane far(c.cullingPlanes[5].normal, d);
        return !IsAABBOutsidePlane(bounds, far);
    }
    default: return true;
    }
}

void FilterVisibleNodes(VisibleIndexList& list, const SceneNode* nodes, const AABB* bounds,
                        const CullingParameters& input)
{
    // Compacts in place: kept never passes i, so no index is overwritten before it is read. The
    // indices must already be in range, since nodes and bounds are read unchecked.
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const int index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], input))
            list.indices[kept++] = index;
    }
    list.size = kept;
}

namespace
{
// Planes fixed at compile time (the usual six) let the plane loop unroll.
template<int kFixedPlanes>
int CullBoxes(const AABB* bounds, int count, const Vector3f* n, const Vector3f* a, const float* d, int planeCount,
              int* out)
{
    const int planes = kFixedPlanes > 0 ? kFixedPlanes : planeCount;
    int size = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& ce = bounds[i].m_Center;
        const Vector3f& ex = bounds[i].m_Extent;
        bool inside = true;
        // Outside a plane only when the sum is below 0, as IsAABBOutsidePlane.
        for (int p = 0; p < planes; ++p)
            inside &=
                !(n[p].x * ce.x + n[p].y * ce.y + n[p].z * ce.z + d[p] + a[p].x * ex.x + a[p].y * ex.y + a[p].z * ex.z <
                  0.0f);
        // A rejected index is overwritten by the next one, because size does not advance. If only
        // boxes 0 and 2 of three are inside, slot 1 first receives 1 and then 2, and size ends at
        // 2. Since size never exceeds i, out needs room for count entries and no more.
        out[size] = i;
        size += inside ? 1 : 0;
    }
    return size;
}
} // namespace

void CullNodesFrustum(const CullingParameters& input, VisibleIndexList lists[kRendererSetCount])
{
    const CullingInput& c = input.cullingInput;
    // Bounds the count to the local arrays below, which hold kMaxCullingPlanes entries.
    const int planeCount = std::clamp(c.cullingPlaneCount, 0, (int)kMaxCullingPlanes);
    Vector3f n[kMaxCullingPlanes], a[kMaxCullingPlanes];
    float d[kMaxCullingPlanes];
    for (int p = 0; p < planeCount; ++p)
    {
        n[p] = c.cullingPlanes[p].normal;
        // The absolute normal is the same for every box, so it is worked out once per plane
        // instead of in the inner loop.
        a[p] = Vector3f(std::fabs(n[p].x), std::fabs(n[p].y), std::fabs(n[p].z));
        d[p] = c.cullingPlanes[p].distance;
    }
    for (int s = 0; s < kRendererSetCount; ++s)
    {
        const RendererSet& set = input.renderers[s];
        VisibleIndexList& list = lists[s];
        list.size = 0;
        // Lists are made at the set's size; never write past what was reserved.
        const int count = set.count < list.reservedSize ? set.count : list.reservedSize;
        // Every plane is tested and the index written unconditionally, so the
        // loop streams over the bounds without a branch per box.
        list.size = planeCount == 6 ? CullBoxes<6>(set.bounds, count, n, a, d, 6, list.indices)
                                    : CullBoxes<0>(set.bounds, count, n, a, d, planeCount, list.indices);
        // Runs after the plane test so that nodes are read only for boxes that passed it.
        FilterVisibleNodes(list, set.nodes, set.bounds, input);
    }
}

namespace
{
bool FallBackToFrustum(CullingParameters& input, VisibleIndexList lists[kRendererSetCount])
{
    // These flags live in the caller's parameters, so whoever reads them afterwards sees that this
    // pass was culled by frustum.
    input.hasOcclusion = false;
    input.shadowCasterOcclusion = false;
    input.occlusionForLights = false;
    CullNodesFrustum(input, lists);
    return true;
}

void SetupOcclusionCamera(const CullingParameters& input, OcclusionCamera& camera)
{
    const CullingInput& c = input.cullingInput;
    camera.extraPlaneCount = 0;
    // The first six planes are left out because the kit gets the frustum through the matrix. A
    // cullingPlaneCount of 8 hands over planes 6 and 7 as extra planes 0 and 1.
    for (int i = 6; i < c.cullingPlaneCount && i < kMaxCullingPlanes; ++i)
        if (camera.extraPlaneCount < OcclusionCamera::kMaxExtraPlanes)
            camera.extraPlanes[camera.extraPlaneCount++] = c.cullingPlanes[i];
    camera.worldToClip = c.worldToClipMatrix;
    camera.position = c.position;
}

void BoxMinMax(const AABB& bounds, Vector3f* out)
{
    out[0] = bounds.m_Center - bounds.m_Extent;
    out[1] = bounds.m_Center + bounds.m_Extent;
}
} // namespace

void CullNodesOcclusion(CullingParameters& input, VisibleIndexList lists[kRendererSetCount])
{
    OcclusionKit* kit = GetOcclusionKit();
    if (!kit || !input.occlusionQuery)
    {
        FallBackToFrustum(input, lists);
        return;
    }
    OcclusionCamera camera;
    SetupOcclusionCamera(input, camera);
    OcclusionVisibility& visibility = input.occlusionVisibility;
    // Reset first, so an answer from an earlier pass cannot be taken for this one; the query fills
    // it, and the box tests below depend on it.
    visibility = OcclusionVisibility();
    VisibleIndexList& statics = lists[kStaticRenderers];
    const int capacity = std::min(statics.reservedSize, input.renderers[kStaticRenderers].count);
    int found = 0;
    const int result =
        kit->QueryVisibleStatics(*input.occlusionQuery, camera, input.occlusionQueryOptions,
                                 input.occlusionQueryFlags | 2u, visibility, statics.indices, capacity, found);
    if (result == kOcclusionQueryUnanswerable)
    {
        FallBackToFrustum(input, lists);
        return;
    }
    // The kit's count is trusted no further than the list it wrote into.
    statics.size = std::clamp(found, 0, capacity);
    // FilterVisibleNodes does not check its indices, so those outside the static set are dropped
    // before it runs.
    int kept = 0;
    for (int i = 0; i < statics.size; ++i)
        if (statics.indices[i] >= 0 && statics.indices[i] < input.renderers[kStaticRenderers].count)
            statics.indices[kept++] = statics.indices[i];
    statics.size = kept;
    const RendererSet& staticSet = input.renderers[kStaticRenderers];
    FilterVisibleNodes(statics, staticSet.nodes, staticSet.bounds, input);

    // The remaining sets are not in the baked data, so each box is tested by itself against the
    // answer of the static query.
    for (int s = kDynamicRenderers; s < kRendererSetCount; ++s)
    {
        const RendererSet& set = input.renderers[s];
        VisibleIndexList& list = lists[s];
        list.size = 0;
        const int count = std::min(set.count, list.reservedSize);
        Vector3f box[2];
        for (int i = 0; i < count; ++i)
        {
            BoxMinMax(set.bounds[i], box);
            if (kit->IsBoxVisible(visibility, box[0], box[1]))
                list.indices[list.size++] = i;
        }
        FilterVisibleNodes(list, set.nodes, set.bounds, input);
    }
}

void CullShadowCastersOcclusion(CullingParameters& input, VisibleIndexList lists[kRendererSetCount])
{
    OcclusionKit* kit = GetOcclusionKit();
    // The kit's caster culling builds on the camera pass, so without that pass's lists and an
    // answered visibility there is nothing to start from.
    if (!kit || !input.occlusionQuery || !input.cameraOutput || !input.occlusionVisibility.answered)
    {
        FallBackToFrustum(input, lists);
        return;
    }
    // Sources 1-4 numbered one after the other by their capacities.
    int first[kRendererSetCount] = {};
    // With counts 10, 3, 0 and 2 in sets 1 to 4, first becomes 0, 10, 13, 13 and total 15. This
    // one numbering serves the boxes, the candidates and the casters that come back.
    int total = 0;
    for (int s = kDynamicRenderers; s < kRendererSetCount; ++s)
    {
        first[s] = total;
        total += input.renderers[s].count;
    }
    DynamicArray<int> candidates(kMemTempAlloc);
    DynamicArray<Vector3f> boxes(kMemTempAlloc);
    DynamicArray<int> dynamicCasters(kMemTempAlloc);
    boxes.resize_uninitialized((size_t)total * 2);
    for (int s = kDynamicRenderers; s < kRendererSetCount; ++s)
    {
        const RendererSet& set = input.renderers[s];
        // Boxes are written for every node, seen or not, because the kit finds a candidate's box
        // by its number; candidates then names just the nodes in the camera's lists.
        for (int i = 0; i < set.count; ++i)
            BoxMinMax(set.bounds[i], &boxes[(size_t)(first[s] + i) * 2]);
        const VisibleIndexList& seen = input.cameraOutput[s];
        for (int k = 0; k < seen.size; ++k)
            if (seen.indices[k] >= 0 && seen.indices[k] < set.count)
                candidates.push_back(first[s] + seen.indices[k]);
    }
    dynamicCasters.resize_uninitialized((size_t)total);
    VisibleIndexList& statics = lists[kStaticRenderers];
    const int staticCapacity = std::min(statics.reservedSize, input.renderers[kStaticRenderers].count);
    int dynamicCount = 0;
    const int staticCount =
        kit->CullShadowCasters(*input.occlusionQuery, input.occlusionVisibility, input.cullingInput.lightDir,
                               boxes.data(), total, candidates.data(), (int)candidates.size(), statics.indices,
                               staticCapacity, dynamicCasters.data(), total, dynamicCount);
    // The size serves as write position while the kit's indices are compacted in place; it never
    // overtakes i, so unread entries survive.
    statics.size = 0;
    for (int i = 0; i < std::clamp(staticCount, 0, staticCapacity); ++i)
        if (statics.indices[i] >= 0 && statics.indices[i] < input.renderers[kStaticRenderers].count)
            statics.indices[statics.size++] = statics.indices[i];
    for (int s = kDynamicRenderers; s < kRendererSetCount; ++s)
        lists[s].size = 0;
    for (int k = 0; k < std::clamp(dynamicCount, 0, total); ++k)
    {
        const int n = dynamicCasters[(size_t)k];
        if (n < 0 || n >= total)
            continue;
        // Searches from the last set down for the one whose range holds n. With first 0, 10, 13,
        // 13, number 12 lands in set 2 as index 2, and number 13 in set 4 as index 0, passing over
        // the empty set 3 that starts at the same number.
        int s = kRendererSetCount - 1;
        while (s > kDynamicRenderers && first[s] > n)
            --s;
        VisibleIndexList& list = lists[s];
        if (list.size < list.reservedSize)
            list.indices[list.size++] = n - first[s];
    }
    // The kit is given no culling mask, LOD selection or layer distances, so its casters still
    // have to pass the node filter.
    for (int s = 0; s < kRendererSetCount; ++s)
        FilterVisibleNodes(lists[s], input.renderers[s].nodes, input.renderers[s].bounds, input);
}
