#pragma once
// What one camera cull produces and its render reads: the visible renderers
// as nodes with their transforms, the lights that reach the view and each
// object, the culling input it was made from and the replacement shader.
// One CullResults serves one render of one camera.
#include <string>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/meshes/culling/SceneCulling.h"

class Camera;
class Shader;

// A renderer that survived culling, with its transform as the loops use it.
struct VisibleNode : public TransformInfo
{
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;

    void SetTransformInfo(const TransformInfo& info) { static_cast<TransformInfo&>(*this) = info; }
};

struct ShaderReplaceData
{
    Shader* replacementShader = nullptr;
    int replacementTagID = 0;
    bool replacementTagSet = false;
};

// Cull flags of a CullingRequest.
enum CullFlags
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
};

struct CullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTagID = 0;
    bool replacementTagSet = false;
    int cullFlags = 0;
    int occlusionOptionA = 0;
    int occlusionOptionB = 0;
};

class CullResults
{
public:
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    VisibleIndexList visibleIndices[kRendererSetCount];
    // Never set: there is no occlusion data on this platform.
    void* occlusionVisibility = nullptr;
    DynamicArray<VisibleNode> nodes;
    ActiveLights activeLights;
    // Per-object forward light lists: node i's lights are
    // forwardLightIndices[forwardLightOffsets[i] .. forwardLightOffsets[i + 1]).
    DynamicArray<int> forwardLightIndices;
    DynamicArray<int> forwardLightOffsets;
    DynamicArray<int> shadowedLights;
    CullingParameters sceneCullingInput;
    DynamicArray<UInt8> lodMasks;
    DynamicArray<float> lodFades;
    DynamicArray<SceneNode> terrainNodes;
    DynamicArray<AABB> terrainBounds;
    // Owned; made when lights are culled.
    CameraShadowSetup* shadowCullData = nullptr;
    ShaderReplaceData shaderReplaceData;

    // Set when a cull reached its end; unculled results render nothing.
    bool isCulled = false;
    int renderingPath = 1;
    // The replacement shader's instance ID (0 for none) and tag, as the
    // camera render reads them.
    int replacementShaderID = 0;
    std::string replacementTag;

    // The lights of object i of the visible nodes; empty when none were built.
    const int* GetForwardLightIndices(size_t nodeIndex, int& count) const;
};

// The culling steps after the camera has built its input.
void CullScene(CullingParameters& input, CullResults& results);
void CullLightsForVisibleNodes(const CullingParameters& input, CullResults& results);
// Sends "OnWillRenderObject" with the scene registry locked against changes.
void SendWillRenderObject(const std::vector<BaseRenderer*>& renderers);
// Brings each node's transform up to date from its renderer.
void RefreshVisibleNodes(DynamicArray<VisibleNode>& nodes);
