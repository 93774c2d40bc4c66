#pragma once
// Frustum culling of the five renderer sets of a camera (static and dynamic
// scene renderers, scene and camera one-frame renderers, terrain) with the
// per-node filter: culling mask, removed nodes, LOD selection and per-layer
// cull distances.
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/culling/OcclusionKit.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"

class CullResults;

enum
{
    kMaxCullingPlanes = 10,
    kNumLayers = 32,
    kRendererSetCount = 5,
};

enum RendererSetIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediateRenderers = 2,
    kCameraIntermediateRenderers = 3,
    kTerrainRenderers = 4,
};

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// What the frustum test reads.
struct CullingInput
{
    Vector3f lodPosition = Vector3f::zero;
    float lodFieldOfView = 0.0f;
    float lodOrthoSize = 0.0f;
    int lodPixelHeight = 0;
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    UInt32 cullingMask = 0;
    float layerCullDistances[kNumLayers] = {};
    int layerCullMode = kLayerCullNone;
    bool isOrthographic = false;
    Vector3f lightDir = Vector3f::zero;
    Matrix4x4f worldToClipMatrix;
    Vector3f position = Vector3f::zero;
};

struct RendererSet
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

// Indices into one renderer set, allocated at their final capacity.
struct VisibleIndexList
{
    int* indices = nullptr;
    int size = 0;
    int reservedSize = 0;

    // From temporary memory; Release frees them.
    void Create(int capacity);
    void Release();
};

struct CullingParameters
{
    CullingInput cullingInput;
    RendererSet renderers[kRendererSetCount];
    const UInt8* lodSelection = nullptr; // per LOD group: mask of visible levels
    int lodGroupCount = 0;
    // Cull the camera (and shadow casters) through the occlusion query;
    // cleared when the query cannot answer for this camera.
    bool hasOcclusion = false;
    bool shadowCasterOcclusion = false;
    bool occlusionForLights = false;
    bool skipLightmappedShadowCasters = false;
    bool needsPerObjectLights = false;
    bool cullLights = false;
    int renderPath = 1;
    CullResults* cullResults = nullptr;
    const OcclusionData* occlusionData = nullptr;
    OcclusionQuery* occlusionQuery = nullptr;
    UInt32 occlusionQueryOptions = 0;
    UInt32 occlusionQueryFlags = 0;
    // The camera pass's occlusion answer, kept for the box tests of the
    // same pass and for its shadow casters.
    OcclusionVisibility occlusionVisibility;
    // The camera's visible lists, read by a shadow-caster pass.
    const VisibleIndexList* cameraOutput = nullptr;
};

// Every set's list sized to the set's count, size 0.
void CreateVisibleIndexLists(const RendererSet sets[kRendererSetCount], VisibleIndexList lists[kRendererSetCount]);
void ReleaseVisibleIndexLists(VisibleIndexList lists[kRendererSetCount]);

// Bounds are rejected by a plane only when wholly outside it; touching passes.
bool IsAABBOutsidePlane(const AABB& bounds, const Plane& plane);
bool IsAABBInsidePlanes(const AABB& bounds, const Plane* planes, int planeCount);

// Layer in the mask, a renderer, not removed, LOD mask matching the group's
// selection, and the layer cull distance. A group index past the selection
// (a group made after the selection ran, e.g. from "OnWillRenderObject")
// leaves the node out of LOD control for the pass.
bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& input);
// Keeps, in order, the indices whose node passes IsNodeVisible.
void FilterVisibleNodes(VisibleIndexList& list, const SceneNode* nodes, const AABB* bounds,
                        const CullingParameters& input);
// Frustum culling of the five sets into the lists (which must be created).
void CullNodesFrustum(const CullingParameters& input, VisibleIndexList lists[kRendererSetCount]);
// Through the occlusion query: the visible static objects, then every other
// node whose box the query sees. When the query cannot answer (or there is
// no kit or query), clears both occlusion flags and frustum-culls instead.
void CullNodesOcclusion(CullingParameters& input, VisibleIndexList lists[kRendererSetCount]);
// Shadow casters of a directional light (input.lightDir, towards the light)
// through the occlusion query, from the camera pass's answer and visible
// lists (input.cameraOutput); falls back to the frustum like the above.
void CullShadowCastersOcclusion(CullingParameters& input, VisibleIndexList lists[kRendererSetCount]);
