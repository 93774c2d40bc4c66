/*
 * Holds a level's fog, ambient, halo and flare values and pushes them to where rendering reads
 * them: built-in shader vectors, global textures and the lights. Loading ends in FinishLoad, which
 * publishes the textures and the fog; later fog changes go through ApplyFog again. The fog mode
 * also lives in a file-wide variable that ApplyFog writes and a registered hook reads, so it
 * describes whichever settings object applied its fog last.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PassState.h"
#include "Runtime/shaders/RuntimePropertySheet.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

namespace
{
// What passes with a "scene" fog mode use.
int g_SceneFogMode = 0;

int SceneFogMode()
{
    return g_SceneFogMode;
}

void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    GfxDevice* device = CurrentGfxDevice();
    const int index = GetBuiltinVectorParamIndex(name);
    // Without a device, or with a negative index for the name, the value is dropped silently, so
    // fog must be applied again once a device exists.
    if (device && index >= 0)
        device->GetBuiltinParamValues().SetVector(index, x, y, z, w);
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    Lumaform::RuntimePropertySheet* sheet = Lumaform::GetGlobalProperties();
    // A null texture leaves the earlier binding in place instead of clearing it.
    if (sheet && texture)
        sheet->SetTexture(FastPropertyName(name), texture);
}

ColorRGBAf ToActiveColorSpace(const ColorRGBAf& c)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return c;
    // Alpha is not a colour channel and passes through unconverted.
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}
} // namespace

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

RenderSettings::~RenderSettings()
{
    // Only the object in the manager slot may reset the mode; destroying any other instance must
    // not switch off the fog of the current level.
    if (GetManagerByIndexOrNull(kRenderSettings) == this)
        g_SceneFogMode = 0;
}

void RenderSettings::RegisterClass()
{
    RegisterObjectClass<RenderSettings>();
    // Data stored under the older field name m_Ambient is read into m_AmbientLight.
    RegisterFieldNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    SetSceneFogModeHook(&SceneFogMode);
}

void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    // These values repeat the member initialisers in the header, so change both together. The
    // textures, cookie and skybox material are left as they are.
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

void RenderSettings::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = CurrentGfxDevice())
        device->DisableLights(0);
    // Only loads without the from-file flag refresh the existing lights here.
    if (!(mode & kFinishLoadFromFile))
        UpdateAllLights();
}

void RenderSettings::ApplyFog()
{
    // Mode 0 stands for no fog, so a stored mode of 0 takes the same branch as fog switched off.
    g_SceneFogMode = m_Fog ? m_FogMode : 0;
    if (g_SceneFogMode != 0)
    {
        SetBuiltinVector("kavra_FogStart", m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart);
        SetBuiltinVector("kavra_FogEnd", m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd);
        SetBuiltinVector("kavra_FogDensity", m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity);
    }
    else
    {
        // Neutral values for shaders that compute fog anyway: at distance 500 the usual linear
        // formula gives (20000 - 500) / 10000 = 1.95, which clamps to fully clear, and density 0
        // gives exp(0) = 1.
        SetBuiltinVector("kavra_FogStart", 10000, 10000, 10000, 10000);
        SetBuiltinVector("kavra_FogEnd", 20000, 20000, 20000, 20000);
        SetBuiltinVector("kavra_FogDensity", 0, 0, 0, 0);
    }
    const ColorRGBAf c = ToActiveColorSpace(m_FogColor);
    SetBuiltinVector("kavra_FogColor", c.r, c.g, c.b, c.a);
}

ColorRGBAf RenderSettings::GetAmbientLightInActiveColorSpace() const
{
    return ToActiveColorSpace(m_AmbientLight);
}

void RenderSettings::ApplyAmbient(GfxDevice& device) const
{
    // The device receives half the ambient, halved after the colour space conversion: the default
    // 0.2 arrives as 0.1 in gamma space.
    const ColorRGBAf c = GetAmbientLightInActiveColorSpace() * 0.5f;
    const float a[4] = {c.r, c.g, c.b, c.a};
    device.SetAmbient(a);
}

void RenderSettings::ApplyHaloTexture()
{
    Texture2D* t = GetHaloTexture();
    // The leading :: is needed because the member of the same name hides the free function;
    // without it the fallback would ask for the same null texture again.
    SetGlobalTexture("_HaloFalloff", t ? t : ::GetHaloTexture());
}

void RenderSettings::UpdateAllLights()
{
    DynamicArray<Light*> lights;
    FindObjectsOfType(lights);
    for (Light* light : lights)
    {
        light->SetupHalo();
        light->SetupFlare();
    }
}

Texture2D* RenderSettings::GetSpotCookie()
{
    // Tested on every call, so a cookie assigned later still wins over a built-in one already
    // looked up.
    if (Texture2D* cookie = m_SpotCookie)
        return cookie;
    // Looked up once, found or not: a missing resource is not asked for again.
    if (!m_BuiltinSpotCookieLookedUp)
    {
        m_BuiltinSpotCookieLookedUp = true;
        m_BuiltinSpotCookie = PPtr<Texture2D>(GetBuiltinResource<Texture2D>("Soft.psd"));
    }
    return m_BuiltinSpotCookie;
}

float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // The squared exponential curve is used whatever m_FogMode says. With density 0.01 at distance
    // 100, x is 1 and the factor is 1 - exp(-1), about 0.63.
    const float x = distance * m_FogDensity;
    return 1.0f - std::exp(-(x * x));
}

Kavra::Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

void RenderSettings::SetSkyboxMaterial(Kavra::Material* material)
{
    m_SkyboxMaterial = PPtr<Kavra::Material>(material);
}

Texture2D* RenderSettings::GetHaloTexture() const
{
    return m_HaloTexture;
}

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerByIndexOrNull(kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    // Dereferenced without a test; code that may run without the manager should use
    // GetRenderSettingsPtr instead.
    return *static_cast<RenderSettings*>(GetManagerByIndex(kRenderSettings));
}
