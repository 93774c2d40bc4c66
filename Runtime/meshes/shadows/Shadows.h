#pragma once
// Shadow keywords, platform support and the shadow fade constants; the maps
// themselves are drawn by the cameras (ShadowMapRendering).
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/shaders/FastPropertyName.h"

class GfxDevice;
class RenderTexture;
struct ActiveLight;
struct CameraShadowSetup;
struct MinMaxAABB;

// Shader level 20 or more and the device's shadow capabilities.
bool CheckPlatformSupportsShadows();
// Quality shadows 2 or more, a shadow distance above 0 and a device that
// allows soft shadows.
bool AreSoftShadowsEnabled();

// What the shadow fade needs of the camera.
struct ShadowFadeCamera
{
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    Vector3f position = Vector3f::zero;
    Vector3f viewDir = Vector3f(0, 0, -1);
};

// The quality level asks for the stable (sphere) shadow projection.
bool UsesStableShadowProjection();
// "_LightShadowData" and "kavra_ShadowFadeCenterAndType": the fade band is
// the last fifth of the shadow distance (limited by the far clip) before
// the sphere's edge (stable projection) or the shadow distance. Returns
// whether the stable sphere is used.
bool CalculateShadowFade(const ShadowFadeCamera& camera, float shadowDistance, float shadowStrength, bool stable,
                         Vector4f& outLightShadowData, Vector4f& outFadeCenterAndType);

// Start-up: the seven shadow keywords in their fixed order and the name of
// "_ShadowProjectionParams".
void RegisterShadowKeywords();
FastPropertyName GetShadowProjectionParamsName();

// "SHADOWS_OFF" on, every other shadow keyword off.
void ClearShadowKeywords();
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed);
