/*
 * Keeps the stored settings of a light apart from the values worked out from them. Transfer visits
 * the settings only, so the matrix, position, final colour, spot terms, handles and list link are
 * absent from saved data and have to be rebuilt for a loaded light. The culling code reads both
 * groups through the getters. Each light carries its own registry link, and LightRegistry::ForEach
 * follows those links from a root node. Halo and flare work goes out through function pointers
 * that may be null, so a caller has to test one before calling it.
 */
#pragma once
// The light component, its derived per-frame values (world-to-light matrix,
// final colour, attenuation texture and keyword, spot terms, the device's
// fixed-function record) and the registry of enabled lights.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

class Texture;

// Transfer stores the type as a plain number, so renumbering these would change the meaning of
// saved lights. They are not keyword indices either: point is 2 here but 3 in LightKeyword.
enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// Culling heeds the chosen mode once the light is flagged as actually lightmapped; until then it
// counts as realtime. After that a baked-only light is skipped, and an auto spot or point light
// stays visible only while it has shadows. Area lights count as baked-only in either case.
enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};

enum LightShadows
{
    kShadowNone = 0,
    kShadowHard = 1,
    kShadowSoft = 2,
};

enum LightAttenuationKind
{
    kLightAttenSpot = 0,
    kLightAttenPoint = 1,
    kLightAttenDirectionalCookie = 2,
    kLightAttenDirectional = 3,
};

// Keyword indices of the light types; they are the first five shader keywords.
enum LightKeyword
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordCount = 5,
};

struct ShadowSettings
{
    int m_Type = kShadowNone;
    int m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightBitField
{
    // All 32 bits are set, so a new light reaches every layer. Culling keeps a light where its
    // mask and the other side's layer mask share a bit, so a mask of 0 switches it off.
    UInt32 m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

class Light;

// The registry link of a light: a node of a circular list with a sentinel.
struct LightListNode
{
    LightListNode* prev = nullptr;
    LightListNode* next = nullptr;
    Light* light = nullptr;
    // prev alone tells membership, so unlinking a node has to set it back to null; a stale pointer
    // would make the light look registered.
    bool IsInList() const { return prev != nullptr; }
};

class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, 108)
    DECLARE_OBJECT_SERIALIZE(Light)
public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    static void RegisterClass();
    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    // "OnTransformChanged".
    void TransformChanged();

    void Precalc();

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size);
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    Object* GetFlare() const;
    // A new flare renews the registration of an active, enabled light.
    void SetFlare(Object* flare);
    int GetShadows() const { return m_Shadows.m_Type; }
    // This setter and the other inline ones store a value and refresh no derived state. Culling
    // reads these settings from the light itself, so a change shows at the next cull.
    void SetShadows(int type) { m_Shadows.m_Type = type; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    ShadowSettings& GetShadowSettingsForWriting() { return m_Shadows; }
    float GetShadowStrength() const { return m_Shadows.m_Strength; }
    int GetShadowResolution() const;
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    int GetLightmappingForBake() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool v);
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool v);

    bool IsValidToRender() const;
    // Culling inverts this matrix and lays the spot's range along local z, so distances come out
    // in world units only while the matrix holds no scale.
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocalMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The transform's (0, 0, 1) in world space.
    Vector3f GetWorldForward() const;
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    int GetAttenuationKind() const { return m_AttenuationKind; }
    // Cookie or attenuation ramp; null for a directional light without cookie.
    Texture* GetAttenuationTexture() const;
    bool HasCookie() const { return GetCookie() != nullptr; }

    void ComputeVertexLight(GfxVertexLight& out);
    void ApplyToDevice(GfxDevice& device, int slot, float multiplier);
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    void SetupHalo();
    void SetupFlare();

    LightListNode& GetListNode() { return m_ListNode; }

private:
    void UpdateTransformCache();
    bool IsEnabledAndActive() const;

    int m_Type = kLightPoint;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    ShadowSettings m_Shadows;
    PPtr<Texture> m_Cookie;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<Object> m_Flare;
    int m_RenderMode = kLightRenderModeAuto;
    LightBitField m_CullingMask;
    int m_Lightmapping = kLightmappingAuto;

    Matrix4x4f m_WorldToLocalMatrix;
    Vector3f m_WorldPosition = Vector3f::zero;
    ColorRGBAf m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    // Both spot terms match the default angle of 30 degrees: cot 15° is about 3.732 and 1 / cos
    // 15° about 1.035. A change of m_SpotAngle has to bring them along, or culling would use the
    // old cone.
    float m_CotanHalfSpotAngle = 3.7320507f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int m_AttenuationTextureID = 0;
    int m_AttenuationKind = kLightAttenDirectional;
    int m_KeywordIndex = kLightKeywordDirectional;
    // 0 stands for no halo and -1 for no flare, the same values the add hooks return for none, so
    // 0 is a usable flare handle.
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    GfxVertexLight m_CachedVertexLight;
    bool m_VertexLightValid = false;
    // The link lies inside the light, so a light can sit in one list at a time and must be
    // unlinked before its memory goes, or its neighbours would point at freed memory.
    LightListNode m_ListNode;
};

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Type);
    TRANSFER(m_Resolution);
    TRANSFER(m_Strength);
    TRANSFER(m_Bias);
    TRANSFER(m_Softness);
    TRANSFER(m_SoftnessFade);
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the calls below is the order in which fields are visited. Moving, adding or
    // dropping one changes the stored layout and has to be weighed against the version number.
    transfer.SetVersion(3);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    TRANSFER(m_Intensity);
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    TRANSFER(m_CookieSize);
    TRANSFER(m_Shadows);
    TRANSFER(m_Cookie);
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", kNotAnimatableMask);
    // The two bools before this call can leave the position unaligned; the padding goes here so
    // that m_Flare starts on a boundary.
    transfer.Align();
    TRANSFER(m_Flare);
    TRANSFER(m_RenderMode);
    TRANSFER(m_CullingMask);
    TRANSFER(m_Lightmapping);
}

// 25 / range².
float QuadraticAttenuationForRange(float range);
// 1 / (1 + squaredDistance × 25 / range²).
float LightAttenuation(const Light& light, float squaredDistance);
// The attenuation ramp for a squared normalised distance.
float AttenuationCurve(float x);

// Every enabled light in an active game object, in the order they joined.
class LightRegistry
{
public:
    LightRegistry();
    ~LightRegistry();
    // The nodes of registered lights point at the address of m_Root, so a copied registry would
    // hold a root that its lights do not link back to.
    LightRegistry(const LightRegistry&) = delete;
    LightRegistry& operator=(const LightRegistry&) = delete;

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    void Clear();
    size_t GetLightCount() const;
    // In list order; layer 32 or more matches nothing.
    void GetLights(int type, int layer, std::vector<Light*>& out) const;
    template<class Fn>
    void ForEach(Fn&& fn) const
    {
        // n->next is read after fn returns, so fn must not unlink the light it is given. The loop
        // ends on meeting m_Root, which means an empty list needs m_Root.next to point to m_Root
        // itself, not null.
        for (LightListNode* n = m_Root.next; n != &m_Root; n = n->next)
            fn(*n->light);
    }

private:
    LightListNode m_Root;
};

void CreateLightRegistry();
void DestroyLightRegistry();
// Created on first use when start-up did not create it.
LightRegistry& GetLightRegistry();

// Halos and flares live with the cameras; they reach the lights through
// these hooks. A null hook means no halos (or flares).
struct LightHaloFlareHooks
{
    int (*addHalo)() = nullptr; // 0: none
    void (*updateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                       UInt32 layerMask) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;
    // -1: none
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, Object* flare, const Vector3f& positionOrDirection, bool infinite, float brightness,
                        const ColorRGBAf& color, float fadeSpeed, UInt32 layerMask, UInt32 ignoredLayers) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
};
LightHaloFlareHooks& GetLightHaloFlareHooks();

// The device's fixed-function lights for VERTEX passes: ambient × (0.5,
// 0.5, 0.5, 1), then each light in order, then the rest disabled.
void SetupVertexLights(GfxDevice& device, const Light* const* lights, int count);
