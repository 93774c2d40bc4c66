/*
 * Holds a light's settings and the values derived from them: final colour, spot terms, attenuation
 * texture, shader keyword, halo, flare and the device's vertex light. Setters store a value and
 * then run Precalc, which rebuilds the shader-side state and pushes the result to the halo and
 * flare hooks. The vertex light is instead only marked stale and rebuilt when it is next applied
 * to a device. World position and matrix are cached separately, so they must be refreshed before
 * anything that reads them. Lights in use are linked into one global registry, a circular list
 * whose nodes belong to the lights.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/lighting/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/SavedPropertySheet.h"

IMPLEMENT_OBJECT_SERIALIZE(Light)

namespace
{
// Created on first use by GetLightRegistry. Removal code tests this pointer directly, so that
// taking a light down never creates a registry just to leave it.
LightRegistry* g_LightRegistry = nullptr;

void OnLightTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Light*>(receiver)->TransformChanged();
}

// Rounds to the nearest byte and saturates outside 0 to 1: 0.5 gives 127.5 + 0.5 = 128.
UInt8 HaloChannel(float v)
{
    if (v > 1.0f)
        return 255;
    // Written so that NaN from damaged data also gives 0.
    if (!(v > 0.0f))
        return 0;
    return (UInt8)(v * 255.0f + 0.5f);
}
} // namespace

// Scales the falloff so that the light is down to 1/26 at its range: for range 10 the factor is
// 0.25, and at distance 10 the attenuation is 1 / (1 + 100 * 0.25).
float QuadraticAttenuationForRange(float range)
{
    return 25.0f / (range * range);
}

float LightAttenuation(const Light& light, float squaredDistance)
{
    return 1.0f / (1.0f + squaredDistance * QuadraticAttenuationForRange(light.GetRange()));
}

// Takes squared distance divided by squared range, so 0.64 is 80% of the range. From there a
// linear factor pulls the curve down to exactly 0 at x = 1, where the plain formula would still
// leave 1/26. At x = 0.82 the factor is 0.5.
float AttenuationCurve(float x)
{
    if (x > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64f)
        return a;
    return a * (1.0f - (x - 0.64f) / 0.36f);
}

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_ListNode.light = this;
    m_CachedVertexLight.position[3] = 1.0f;
    m_CachedVertexLight.spotDirection[3] = 1.0f;
    m_CachedVertexLight.color[3] = 1.0f;
    m_CachedVertexLight.range = 0.0f;
    m_CachedVertexLight.quadAtten = 0.0f;
    m_CachedVertexLight.spotAngle = 0.0f;
    m_CachedVertexLight.type = kLightDirectional;
}

Light::~Light()
{
    // The list points into this object, so the node has to be unlinked before the memory goes
    // away.
    if (m_ListNode.IsInList() && g_LightRegistry)
        g_LightRegistry->RemoveLight(*this);
    LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    // The two handles mark "none" differently: 0 for the halo, -1 for the flare.
    if (m_HaloHandle != 0 && hooks.deleteHalo)
        hooks.deleteHalo(m_HaloHandle);
    if (m_FlareHandle != -1 && hooks.deleteFlare)
        hooks.deleteFlare(m_FlareHandle);
}

void Light::RegisterClass()
{
    RegisterObjectClass<Light>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnLightTransformChanged, kMessageIntParameter);
}

void Light::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_DrawHalo = false;
    m_RenderMode = kLightRenderModeAuto;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = kLightmappingAuto;
    // Cotangent and inverse cosine of 15 degrees, half the default spot angle of 30. They must
    // agree with what Precalc computes from m_SpotAngle.
    m_CotanHalfSpotAngle = 3.7320507f;
    m_InvCosHalfSpotAngle = 1.0352762f;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    if (Texture* cookie = GetCookie())
    {
        const bool isCube = cookie->ClassIDOf() == Cubemap::kClassID;
        // Point lights take only cubemaps and the other types take only textures that are not
        // cubemaps; a mismatch drops the cookie silently.
        if (m_Type == kLightPoint ? !isCube : isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringWithID("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    // Keeps the half angle between 0.5 and 89.5 degrees, so neither the sine nor the cosine that
    // Precalc divides by reaches zero.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

bool Light::IsEnabledAndActive() const
{
    return GetEnabled() && GetGameObjectPtr() && GetGameObject().IsActive();
}

void Light::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // Loads from a file skip this block; AddToUpdateList fills the same transform cache when the
    // light is listed.
    if (!(mode & kFinishLoadFromFile) && IsEnabledAndActive())
    {
        UpdateTransformCache();
        SetupHalo();
        SetupFlare();
    }
    m_VertexLightValid = false;
    Precalc();
}

// Without a game object or transform the previous cached values stay in place.
void Light::UpdateTransformCache()
{
    if (!GetGameObjectPtr() || !GetGameObject().GetTransformPtr())
        return;
    Transform& t = GetGameObject().GetTransform();
    m_WorldToLocalMatrix = t.GetWorldToLocalMatrixNoScale();
    m_WorldPosition = t.GetPosition();
}

void Light::AddToUpdateList()
{
    // Comes first because the halo and flare are placed at the cached world position.
    UpdateTransformCache();
    GetLightRegistry().AddLight(*this);
    SetupHalo();
    SetupFlare();
}

void Light::RemoveFromUpdateList()
{
    if (m_ListNode.IsInList() && g_LightRegistry)
        g_LightRegistry->RemoveLight(*this);
    LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    if (m_HaloHandle != 0)
    {
        if (hooks.deleteHalo)
            hooks.deleteHalo(m_HaloHandle);
        // Reset even when no delete hook is set, so a later SetupHalo asks for a new handle
        // instead of updating the old one.
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (hooks.deleteFlare)
            hooks.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// A listed light refreshes at once, and Precalc passes the new position on to the halo and flare.
// An unlisted one only drops its vertex light, since AddToUpdateList refreshes the transform cache
// on entry.
void Light::TransformChanged()
{
    if (m_ListNode.IsInList())
    {
        UpdateTransformCache();
        Precalc();
    }
    m_VertexLightValid = false;
}

Vector3f Light::GetWorldForward() const
{
    if (GetGameObjectPtr() && GetGameObject().GetTransformPtr())
        return GetGameObject().GetTransform().TransformDirection(Vector3f::zAxis);
    return Vector3f::zAxis;
}

Texture* Light::GetCookie() const
{
    return m_Cookie;
}

Texture* Light::GetAttenuationTexture() const
{
    return m_AttenuationTextureID ? PPtr<Texture>(m_AttenuationTextureID).Dereference() : nullptr;
}

// Has to run after any change to type, colour, intensity, range, spot angle or cookie. Halo and
// flare come last because the flare is given the m_FinalColor computed here.
void Light::Precalc()
{
    Texture* cookie = GetCookie();
    switch (m_Type)
    {
    case kLightPoint:
        // The attenuation kind is the same with or without a cookie; only the texture and the
        // keyword tell the two cases apart.
        m_AttenuationKind = kLightAttenPoint;
        if (cookie)
        {
            m_AttenuationTextureID = cookie->GetInstanceID();
            m_KeywordIndex = kLightKeywordPointCookie;
        }
        else
        {
            Texture2D* ramp = ::GetAttenuationTexture();
            m_AttenuationTextureID = ramp ? ramp->GetInstanceID() : 0;
            m_KeywordIndex = kLightKeywordPoint;
        }
        break;
    case kLightDirectional:
        m_AttenuationTextureID = cookie ? cookie->GetInstanceID() : 0;
        m_AttenuationKind = cookie ? kLightAttenDirectionalCookie : kLightAttenDirectional;
        m_KeywordIndex = cookie ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
        break;
    case kLightSpot:
    {
        // A spot light without its own cookie falls back to the one in the render settings, and
        // keeps the same keyword either way.
        Texture* t = cookie;
        if (!t)
            if (RenderSettings* settings = GetRenderSettingsPtr())
                t = settings->GetSpotCookie();
        m_AttenuationTextureID = t ? t->GetInstanceID() : 0;
        m_AttenuationKind = kLightAttenSpot;
        m_KeywordIndex = kLightKeywordSpot;
        break;
    }
    // Other types keep the texture, kind and keyword they had before.
    default: break;
    }
    ColorRGBAf c = m_Color;
    // Converted before the intensity is applied, because the curve is not linear and scaling first
    // would give another result. Alpha is not converted.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    m_FinalColor = c * m_Intensity;
    // Half the spot angle in radians: 30 degrees gives 15 / 360 * 2 * pi, about 0.262.
    const float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * kPI;
    m_CotanHalfSpotAngle = std::cos(h) / std::sin(h);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(h);
    SetupHalo();
    SetupFlare();
}

void Light::SetType(int type)
{
    m_Type = type;
    m_VertexLightValid = false;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_VertexLightValid = false;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    // Limits intensity to 0 to 8, so a request for 10 is stored as 8.
    m_Intensity = std::clamp(intensity, 0.0f, 8.0f);
    m_VertexLightValid = false;
    Precalc();
}

void Light::SetRange(float range)
{
    m_Range = std::max(range, 0.0f);
    m_VertexLightValid = false;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    // Brings the angle into 1 to 179 before Precalc uses it.
    CheckConsistency();
    m_VertexLightValid = false;
    Precalc();
}

void Light::SetCookieSize(float size)
{
    m_CookieSize = size;
    CheckConsistency();
    m_VertexLightValid = false;
    Precalc();
}

void Light::SetCookie(Texture* cookie)
{
    const int id = cookie ? cookie->GetInstanceID() : 0;
    if (id == m_Cookie.GetInstanceID())
        return;
    m_Cookie = PPtr<Texture>(id);
    // May drop the cookie just assigned, so it runs before Precalc picks the texture and keyword.
    // The vertex light stays valid because ComputeVertexLight reads nothing of the cookie.
    CheckConsistency();
    Precalc();
}

Object* Light::GetFlare() const
{
    return m_Flare;
}

void Light::SetFlare(Object* flare)
{
    const int id = flare ? flare->GetInstanceID() : 0;
    if (id == m_Flare.GetInstanceID())
        return;
    m_Flare = PPtr<Object>(id);
    if (IsEnabledAndActive())
        SetupFlare();
}

void Light::SetActuallyLightmapped(bool v)
{
    // Only a real change makes the cached vertex light stale.
    if (v != m_ActuallyLightmapped)
        m_VertexLightValid = false;
    m_ActuallyLightmapped = v;
}

void Light::SetDrawHalo(bool v)
{
    m_DrawHalo = v;
    SetupHalo();
}

// A resolution of -1 defers to the current quality level, or to 0 when there are no quality
// settings.
int Light::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    QualitySettings* q = GetQualitySettingsOrNull();
    return q ? q->GetCurrentLevel().shadowResolution : 0;
}

bool Light::IsValidToRender() const
{
    switch (m_Type)
    {
    case kLightSpot: return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    case kLightPoint: return m_Range >= 1e-8f;
    default: return true;
    }
}

// Safe to call repeatedly: creates the halo on first need, updates it afterwards, and deletes it
// once the light is inactive, the halo is switched off or a needed hook is unset.
void Light::SetupHalo()
{
    LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    if (!m_DrawHalo || !IsEnabledAndActive() || !hooks.addHalo || !hooks.updateHalo)
    {
        if (m_HaloHandle != 0 && hooks.deleteHalo)
            hooks.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
        return;
    }
    if (m_HaloHandle == 0)
        m_HaloHandle = hooks.addHalo();
    // No handle was given out; the next call tries again.
    if (m_HaloHandle == 0)
        return;
    RenderSettings* settings = GetRenderSettingsPtr();
    const float haloStrength = settings ? settings->GetHaloStrength() : 0.5f;
    // Uses the raw colour, not m_FinalColor. White at strength 0.5 and intensity 1 gives a weight
    // of 0.5, so each channel becomes 128.
    const float w = m_Color.a * haloStrength * m_Intensity;
    const ColorRGBA32 color(HaloChannel(m_Color.r * w), HaloChannel(m_Color.g * w), HaloChannel(m_Color.b * w),
                            HaloChannel(m_Color.a * w));
    const unsigned layer = GetGameObject().GetLayer();
    // Shifting a 32-bit value by 32 or more is undefined, so a layer outside the mask gives an
    // empty mask.
    hooks.updateHalo(m_HaloHandle, m_WorldPosition, color, haloStrength * m_Range, layer < 32 ? 1u << layer : 0u);
}

void Light::SetupFlare()
{
    LightHaloFlareHooks& hooks = GetLightHaloFlareHooks();
    Object* flare = m_Flare;
    // Same life cycle as the halo, with -1 as the empty handle.
    if (!flare || !IsEnabledAndActive() || !hooks.addFlare || !hooks.updateFlare)
    {
        if (m_FlareHandle != -1 && hooks.deleteFlare)
            hooks.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
        return;
    }
    if (m_FlareHandle == -1)
        m_FlareHandle = hooks.addFlare();
    if (m_FlareHandle == -1)
        return;
    RenderSettings* settings = GetRenderSettingsPtr();
    const bool directional = m_Type == kLightDirectional;
    const unsigned layer = GetGameObject().GetLayer();
    // A directional light has no meaningful position, so its forward direction goes in that
    // argument and the flag after it tells the hook which one it got.
    hooks.updateFlare(m_FlareHandle, flare, directional ? GetWorldForward() : m_WorldPosition, directional,
                      settings ? settings->GetFlareStrength() : 1.0f, m_FinalColor,
                      settings ? settings->GetFlareFadeSpeed() : 3.0f, layer < 32 ? 1u << layer : 0u, 6u);
}

// Fills the device's form of the light. The fourth position component tells the kinds apart: 1 for
// a point in space, 0 for a direction. A spot angle of -1 marks a light without a cone. An
// unsupported type logs an error and leaves the output untouched.
void Light::ComputeVertexLight(GfxVertexLight& out)
{
    if (m_Type > kLightArea || m_Type < 0)
    {
        ErrorStringWithID("Unsupported light type", GetInstanceID());
        return;
    }
    out.type = m_Type;
    const Vector3f forward = GetWorldForward();
    switch (m_Type)
    {
    case kLightSpot:
        out.position[0] = m_WorldPosition.x;
        out.position[1] = m_WorldPosition.y;
        out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = forward.x;
        out.spotDirection[1] = forward.y;
        out.spotDirection[2] = forward.z;
        out.spotDirection[3] = 0.0f;
        out.spotAngle = m_SpotAngle;
        out.quadAtten = QuadraticAttenuationForRange(m_Range);
        break;
    case kLightDirectional:
        out.position[0] = forward.x;
        out.position[1] = forward.y;
        out.position[2] = forward.z;
        out.position[3] = 0.0f;
        out.spotDirection[0] = 1.0f;
        out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadAtten = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kLightPoint:
        out.position[0] = m_WorldPosition.x;
        out.position[1] = m_WorldPosition.y;
        out.position[2] = m_WorldPosition.z;
        out.position[3] = 1.0f;
        out.spotDirection[0] = 1.0f;
        out.spotDirection[1] = out.spotDirection[2] = out.spotDirection[3] = 0.0f;
        out.quadAtten = QuadraticAttenuationForRange(m_Range);
        out.spotAngle = -1.0f;
        break;
    default: break;
    }
    out.color[0] = m_FinalColor.r;
    out.color[1] = m_FinalColor.g;
    out.color[2] = m_FinalColor.b;
    out.color[3] = m_FinalColor.a;
    out.range = m_Range;
}

void Light::ApplyToDevice(GfxDevice& device, int slot, float multiplier)
{
    if (!m_VertexLightValid)
    {
        ComputeVertexLight(m_CachedVertexLight);
        m_VertexLightValid = true;
    }
    // Works on a copy so that the multiplier never reaches the cache: a fade of 0.5 on one call
    // does not carry over to the next. Alpha is left unscaled.
    GfxVertexLight light = m_CachedVertexLight;
    light.color[0] = m_FinalColor.r * multiplier;
    light.color[1] = m_FinalColor.g * multiplier;
    light.color[2] = m_FinalColor.b * multiplier;
    device.SetLight(slot, light);
}

// ---------------------------------------------------------------------------
// Registry.

LightRegistry::LightRegistry()
{
    // The root is a sentinel linked to itself when the list is empty, so adding and removing need
    // no special case for the ends.
    m_Root.prev = m_Root.next = &m_Root;
}

LightRegistry::~LightRegistry()
{
    Clear();
}

void LightRegistry::AddLight(Light& light)
{
    LightListNode& n = light.GetListNode();
    // Adding a light that is already listed moves it to the end instead of linking it twice.
    if (n.IsInList())
        RemoveLight(light);
    n.prev = m_Root.prev;
    n.next = &m_Root;
    m_Root.prev->next = &n;
    m_Root.prev = &n;
}

void LightRegistry::RemoveLight(Light& light)
{
    LightListNode& n = light.GetListNode();
    if (!n.IsInList())
        return;
    n.prev->next = n.next;
    n.next->prev = n.prev;
    // Null links mark the node as unlisted, which makes a second removal do nothing.
    n.prev = n.next = nullptr;
}

// Nulls the links of each node as it goes, so lights that outlive the registry no longer count as
// listed and do not touch it when destroyed.
void LightRegistry::Clear()
{
    while (m_Root.next != &m_Root)
    {
        LightListNode* n = m_Root.next;
        m_Root.next = n->next;
        n->prev = n->next = nullptr;
    }
    m_Root.prev = &m_Root;
}

size_t LightRegistry::GetLightCount() const
{
    size_t n = 0;
    ForEach([&](Light&) { ++n; });
    return n;
}

void LightRegistry::GetLights(int type, int layer, std::vector<Light*>& out) const
{
    out.clear();
    // Keeps the shift below within 32 bits; an invalid layer returns an empty result, as the
    // output is already cleared.
    if (layer < 0 || layer >= 32)
        return;
    ForEach([&](Light& l) {
        if (l.GetType() == type && (l.GetCullingMask() & (1u << layer)))
            out.push_back(&l);
    });
}

void CreateLightRegistry()
{
    if (!g_LightRegistry)
        g_LightRegistry = KAVRA_NEW(LightRegistry, kMemRenderer)();
}

void DestroyLightRegistry()
{
    KAVRA_DELETE(g_LightRegistry, kMemRenderer);
    // Lets the light destructor see that the registry is gone, and lets a later GetLightRegistry
    // build a new one.
    g_LightRegistry = nullptr;
}

LightRegistry& GetLightRegistry()
{
    CreateLightRegistry();
    return *g_LightRegistry;
}

// One shared table for all lights. Callers test each hook before use, so the halo and flare side
// may be left unset.
LightHaloFlareHooks& GetLightHaloFlareHooks()
{
    static LightHaloFlareHooks hooks;
    return hooks;
}

void SetupVertexLights(GfxDevice& device, const Light* const* lights, int count)
{
    ColorRGBAf ambient(0, 0, 0, 1);
    if (RenderSettings* settings = GetRenderSettingsPtr())
        ambient = settings->GetAmbientLightInActiveColorSpace();
    const float a[4] = {ambient.r * 0.5f, ambient.g * 0.5f, ambient.b * 0.5f, ambient.a};
    device.SetAmbient(a);
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (lights[i])
            const_cast<Light*>(lights[i])->ApplyToDevice(device, n++, 1.0f);
    device.DisableLights(n);
}
