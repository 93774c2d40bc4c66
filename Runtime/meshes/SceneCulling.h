#pragma once
// Frustum culling of the five renderer sets of a camera (static and dynamic
// scene renderers, scene and camera one-frame renderers, terrain) with the
// per-node filter: culling mask, removed nodes, LOD selection and per-layer
// cull distances.
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/SceneNodeRegistry.h"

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

struct SceneCullingInput
{
    CullingInput cullingInput;
    RendererSet renderers[kRendererSetCount];
    const UInt8* lodSelection = nullptr; // per LOD group: mask of visible levels
    int lodGroupCount = 0;
    bool hasOcclusion = false;
    bool occlusionForLights = false;
    bool skipLightmappedShadowCasters = false;
    bool needsPerObjectLights = false;
    bool cullLights = false;
    int renderPath = 1;
    CullResults* cullResults = nullptr;
    const void* occlusionData[2] = {nullptr, nullptr};
    int occlusionQueryOptionA = 0;
    void* occlusionQuery = nullptr;
    int occlusionQueryOptionB = 0;
};

// Every set's list sized to the set's count, size 0.
void CreateVisibleIndexLists(const RendererSet sets[kRendererSetCount], VisibleIndexList lists[kRendererSetCount]);
void ReleaseVisibleIndexLists(VisibleIndexList lists[kRendererSetCount]);

// Bounds are rejected by a plane only when wholly outside it; touching passes.
bool IsAABBOutsidePlane(const AABB& bounds, const Plane& plane);
bool IsAABBInsidePlanes(const AABB& bounds, const Plane* planes, int planeCount);

// Layer in the mask, a renderer, not removed, LOD mask matching the group's
// selection, and the layer cull distance.
bool IsSceneNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingInput& input);
// Keeps, in order, the indices whose node passes IsSceneNodeVisible.
void FilterVisibleNodes(VisibleIndexList& list, const SceneNode* nodes, const AABB* bounds,
                        const SceneCullingInput& input);
// Frustum culling of the five sets into the lists (which must be created).
void CullRendererSets(const SceneCullingInput& input, VisibleIndexList lists[kRendererSetCount]);
// Occlusion data never exists here: clears the flags and frustum-culls.
void CullRendererSetsWithOcclusion(SceneCullingInput& input, VisibleIndexList lists[kRendererSetCount]);
