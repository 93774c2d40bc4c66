/*
 * Turns light and quality settings into shader state: which shadow keywords are on, and the
 * constants of the shadow fade. The keyword functions share one table of indices, filled on first
 * use and fixed from then on; RegisterShadowKeywords exists to force that first use.
 * ClearShadowKeywords and SetShadowKeywords each write every keyword in the table, so neither
 * depends on what an earlier call left on.
 */
#include "Runtime/meshes/shadows/Shadows.h"

#include <algorithm>
#include <limits>

#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/ShaderKeywords.h"

namespace
{
struct ShadowKeywords
{
    int off, depth, screen, cube, soft, splitSpheres, native;
};

// Registered in this order, so shadow variants keep their keyword bits.
const ShadowKeywords& Keywords()
{
    // A function static is set once, and braced initialisers are evaluated left to right, so the
    // lookups run in the written order. Reordering the entries would reorder the registration.
    static const ShadowKeywords k = {
        GetShaderKeywordIndex("SHADOWS_OFF"),    GetShaderKeywordIndex("SHADOWS_DEPTH"),
        GetShaderKeywordIndex("SHADOWS_SCREEN"), GetShaderKeywordIndex("SHADOWS_CUBE"),
        GetShaderKeywordIndex("SHADOWS_SOFT"),   GetShaderKeywordIndex("SHADOWS_SPLIT_SPHERES"),
        GetShaderKeywordIndex("SHADOWS_NATIVE"),
    };
    return k;
}

int QualityShadowProjection()
{
    const QualitySettings* q = GetQualitySettingsOrNull();
    return q ? q->GetCurrentLevel().shadowProjection : 1;
}
} // namespace

void RegisterShadowKeywords()
{
    (void)Keywords();
    (void)GetShadowProjectionParamsName();
}

FastPropertyName GetShadowProjectionParamsName()
{
    // Looked up per call: tests that restart the shader runtime renumber names.
    return FastPropertyName("_ShadowProjectionParams");
}

bool CheckPlatformSupportsShadows()
{
    return gGraphicsCaps.shaderLevel >= 20 && gGraphicsCaps.hasShadowsSupport && gGraphicsCaps.hasRenderToTexture;
}

bool AreSoftShadowsEnabled()
{
    const QualitySettings* q = GetQualitySettingsOrNull();
    if (!q)
        return false;
    const QualitySetting& level = q->GetCurrentLevel();
    return !gGraphicsCaps.noSoftShadows && level.shadows >= 2 && level.shadowDistance > 0.0f;
}

bool UsesStableShadowProjection()
{
    return QualityShadowProjection() != 0;
}

bool CalculateShadowFade(const ShadowFadeCamera& camera, float shadowDistance, float shadowStrength, bool stable,
                         Vector4f& outLightShadowData, Vector4f& outFadeCenterAndType)
{
    const float d = std::min(camera.farClip, shadowDistance);
    Vector3f center = camera.position;
    float radius = d;
    if (stable)
    {
        // The sphere moves forward by k times d and shrinks by the same amount, so its front edge
        // stays d from the camera. With k = 0.2 and d = 50 the centre is 10 ahead and the radius
        // 40. This needs a viewDir of unit length.
        const float k = StableSphereOffsetFactor(camera.fieldOfView);
        center = camera.position + camera.viewDir * (k * d);
        radius = (1.0f - k) * d;
    }
    outLightShadowData.x = 1.0f - shadowStrength;
    if (radius > 0.0f)
    {
        // Chosen so that distance * z + w is 0 at c and 1 at the radius. With radius and d both
        // 50, c is 40, z is 0.1 and w is -4.
        const float c = radius - 0.2f * d;
        outLightShadowData.y = camera.farClip / d;
        outLightShadowData.z = 1.0f / (radius - c);
        outLightShadowData.w = -c * outLightShadowData.z;
    }
    else
    {
        // A shadow distance of 0 would make the divisions above divide by zero. Here z = 0 and w =
        // 1 hold the sum at 1 for every distance.
        outLightShadowData.y = std::numeric_limits<float>::infinity();
        outLightShadowData.z = 0.0f;
        outLightShadowData.w = 1.0f;
    }
    outFadeCenterAndType = Vector4f(center.x, center.y, center.z, stable ? 1.0f : 0.0f);
    return stable;
}

void ClearShadowKeywords()
{
    const ShadowKeywords& k = Keywords();
    g_ShaderKeywords.Enable(k.off);
    for (int index : {k.depth, k.screen, k.cube, k.soft, k.splitSpheres, k.native})
        g_ShaderKeywords.Disable(index);
}

void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowKeywords& k = Keywords();
    g_ShaderKeywords.Disable(k.off);
    g_ShaderKeywords.Disable(k.native);
    if (shadowType == kShadowSoft && softAllowed)
        g_ShaderKeywords.Enable(k.soft);
    else
        g_ShaderKeywords.Disable(k.soft);
    if (lightType == kLightDirectional && shadowType != kShadowNone && QualityShadowProjection() == 1)
        g_ShaderKeywords.Enable(k.splitSpheres);
    else
        g_ShaderKeywords.Disable(k.splitSpheres);
    // All three go off before one comes on, so a change from a cube map to a depth map cannot
    // leave two selected.
    g_ShaderKeywords.Disable(k.screen);
    g_ShaderKeywords.Disable(k.cube);
    g_ShaderKeywords.Disable(k.depth);
    if (screenSpace)
    {
        g_ShaderKeywords.Enable(k.screen);
        if (gGraphicsCaps.hasNativeShadowMap && !gGraphicsCaps.hasShadowCollectorPass)
            g_ShaderKeywords.Enable(k.native);
    }
    else if (lightType == kLightPoint)
        g_ShaderKeywords.Enable(k.cube);
    else
    {
        g_ShaderKeywords.Enable(k.depth);
        if (gGraphicsCaps.hasNativeShadowMap)
            g_ShaderKeywords.Enable(k.native);
    }
}
