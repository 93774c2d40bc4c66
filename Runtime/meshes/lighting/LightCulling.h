#pragma once
// Per-camera light culling: which lights matter for a view, with bounds,
// screen rectangles and shadow flags, the main directional light first; and
// per object, which of them may reach it.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/meshes/shadows/CameraShadowSetup.h"

class Light;
class Camera;
struct CullingParameters;

struct ActiveLight
{
    Light* light = nullptr;
    UInt8 hasShadows = 0;     // in shadow range; directional records start with 1
    UInt8 visible = 0;        // lights on-screen pixels; 0 for offscreen records
    int lightmappingMode = 0; // effective mode: 2 area, m_Lightmapping when baked, else 0
    UInt32 cullingMask = 0;
    UInt8 crossesNear = 0;
    UInt8 crossesFar = 0;
    AABB bounds = AABB::zero; // directional: extents +infinity
    Rectf screenRect;         // viewport units; directional (0, 0, 1, 1)
    UInt8 hasCookie = 0;
    int renderMode = 0;
    int type = 0;
    UInt8 offscreen = 0;
    float fade = 1.0f;
    // Set by the camera's shadowed-light list when the light casts shadows
    // this frame, else null.
    int* shadowedLight = nullptr;
};

struct ActiveLights
{
    DynamicArray<ActiveLight> lights;
    bool hasMainLight = false;
    int numDirLights = 0;
    int numSpotLights = 0;
    int numPointLights = 0;
    int numOffScreenSpotLights = 0;
    int numOffScreenPointLights = 0;

    void Clear();
};

// Fills the camera-independent part: shadow distance = min(quality shadow
// distance, far clip).
void SetupShadowCullData(const Vector3f& eyePos, const Vector3f& viewDir, float nearClip, float farClip,
                         UInt32 cullingMask, const Matrix4x4f& worldToClip, const CullingParameters* input,
                         CameraShadowSetup& out);
// The bounds reach the shadow-receiving volume: the stable sphere when it
// is used, else the space before the plane at the shadow distance.
bool IsInShadowRange(const CameraShadowSetup& data, const AABB& bounds);

// Frustum planes come from the scene culling input.
void CullLights(const CullingParameters& input, const CameraShadowSetup& cameraData, ActiveLights& out);

// Appends the indices of the active lights that may reach the object.
void CullLightsForObject(const ActiveLights& lights, const AABB& worldBounds, const AABB& localBounds,
                         const Matrix4x4f& localToWorld, float invScale, int rendererType, UInt32 layerMask,
                         bool bakedLighting, bool dualLightmaps, DynamicArray<int>& outIndices);

// Viewport-relative rectangle of a spot or point light; false when nothing
// is on screen.
bool ComputeLightScreenRect(const CameraShadowSetup& view, const Light& light, const Matrix4x4f& lightToWorld, Rectf& out);
