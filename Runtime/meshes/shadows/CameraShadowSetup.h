#pragma once
// What shadow work for one camera render needs, recorded while the camera
// culls: its matrices (with a culling matrix rebuilt for custom or oblique
// projections), the shadow distance, the plane sets that bound the shadowed
// part of the view, the layer cull distances and the stable projection's
// sphere. Light culling reads it too.
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"

class Camera;
class Shader;
struct CullingParameters;

// The camera's values, as the camera code hands them over.
struct ShadowSetupCamera
{
    const Camera* camera = nullptr;
    Vector3f position = Vector3f::zero;
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    // The camera's projection rebuilt from its near and far clip distances.
    Matrix4x4f standardProjection;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    UInt32 cullingMask = 0xFFFFFFFFu;
    const float* layerCullDistances = nullptr; // 32 entries, or null for none
    bool layerCullSpherical = false;
};

struct CameraShadowSetup
{
    const Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullingWorldToClip;
    Matrix4x4f worldToClip; // the camera's own
    Vector3f eyePos = Vector3f::zero;
    Vector3f viewDir = Vector3f(0, 0, -1);
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float cameraPlaneOffset = 0.0f;
    Plane viewPlanes[6];
    Plane shadowPlanes[6];
    Vector3f stableSphereCenter = Vector3f::zero;
    float stableSphereRadius = 0.0f;
    float stableSphereRadiusSqr = 0.0f;
    bool useStableSphere = false;
    float shadowDistance = 0.0f; // the quality level's, limited by the far plane
    float projectionNear = 0.3f; // where screen rectangles are clipped
    float projectionFar = 1000.0f;
    float shadowDistanceRatio = 0.0f;
    const void* cameraLink = nullptr;
    const CullingParameters* sceneCullingInput = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTag = 0;
    bool useReplacementTag = false;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    UInt32 cullingMask = 0xFFFFFFFFu;
};

// x = 1 - field of view / 180: 0 below 0, 0.4 above 1, else 0.4 x.
float StableSphereOffsetFactor(float fieldOfView);
// With the stable projection: the sphere around the view (centre moved
// forward by the offset factor times the shadow distance); false and
// nothing changed with the fitted projection.
bool ComputeStableShadowSphere(const ShadowSetupCamera& camera, Vector3f& center, float& radius);
// The whole record, in the order the shadow code relies on.
void PrepareCameraShadowSetup(const ShadowSetupCamera& camera, const Vector3f& position, Shader* replacementShader,
                              int replacementTag, bool useReplacementTag, const CullingParameters* parameters,
                              CameraShadowSetup& out);
// "_LightShadowData" (L) and the fade centre and type (F); true when the
// stable sphere is in use.
bool ComputeShadowFadeParams(const ShadowSetupCamera& camera, float shadowStrength, Vector4f& outLightShadowData,
                             Vector4f& outFadeCenterAndType);
