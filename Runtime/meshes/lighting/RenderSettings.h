/*
 * Fields here are passive until something publishes them, and the setters differ in what they
 * trigger. Fog setters store the value and call ApplyFog at once, while halo and flare setters
 * walk all lights through UpdateAllLights. Ambient and skybox setters only store, leaving it to
 * the reader to fetch the value. Transfer defines the serialized layout, which leaves out the
 * built-in cookie cache.
 */
#pragma once
// A level's fog, ambient light, skybox material, halo and flare settings and
// the default spot-light cookie; publishes fog and the light textures.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

class GfxDevice;
class Texture2D;
namespace Kavra
{
class Material;
}

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    DECLARE_OBJECT_SERIALIZE(RenderSettings)
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);
    ~RenderSettings() override;

    static void RegisterClass();
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void FinishLoad(int mode) override;

    // Publishes all the fog values together, so any new code that writes a fog field directly must
    // call this afterwards.
    void ApplyFog();
    // Changes only the device passed in; a new ambient colour has no effect there until this is
    // called again.
    void ApplyAmbient(GfxDevice& device) const;
    void ApplyHaloTexture();
    // Finds every light and sets up its halo and flare again, so the cost grows with the number of
    // lights.
    void UpdateAllLights();
    // m_SpotCookie, else the built-in "Soft.psd" (looked up once).
    Texture2D* GetSpotCookie();
    // 1 − exp(−(distance × density)²) with fog on, else 0.
    float CalculateFogFactor(float distance) const;

    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    // Ambient in the active colour space (linear when rendering linear).
    ColorRGBAf GetAmbientLightInActiveColorSpace() const;
    // Stores without publishing, unlike the fog setters.
    void SetAmbientLight(const ColorRGBAf& c) { m_AmbientLight = c; }
    bool GetUseFog() const { return m_Fog; }
    // Switching fog off keeps the mode, distances and density, so switching it on again restores
    // them.
    void SetUseFog(bool fog)
    {
        m_Fog = fog;
        ApplyFog();
    }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode)
    {
        m_FogMode = mode;
        ApplyFog();
    }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& c)
    {
        m_FogColor = c;
        ApplyFog();
    }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float d)
    {
        m_FogDensity = d;
        ApplyFog();
    }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float v)
    {
        m_LinearFogStart = v;
        ApplyFog();
    }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float v)
    {
        m_LinearFogEnd = v;
        ApplyFog();
    }
    float GetHaloStrength() const { return m_HaloStrength; }
    // Each call refreshes all lights, even if the value is unchanged, so avoid calling it
    // repeatedly in a loop; the two flare setters below behave the same.
    void SetHaloStrength(float v)
    {
        m_HaloStrength = v;
        UpdateAllLights();
    }
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float v)
    {
        m_FlareStrength = v;
        UpdateAllLights();
    }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    void SetFlareFadeSpeed(float v)
    {
        m_FlareFadeSpeed = v;
        UpdateAllLights();
    }
    Kavra::Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Kavra::Material* material);
    Texture2D* GetHaloTexture() const;

private:
    ColorRGBAf m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    // Takes effect only while m_Fog is set; ApplyFog publishes 0 otherwise.
    int m_FogMode = 3;
    ColorRGBAf m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    // Null selects the built-in cookie.
    PPtr<Texture2D> m_SpotCookie;
    // Null makes ApplyHaloTexture fall back to the built-in halo texture.
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Kavra::Material> m_SkyboxMaterial;
    PPtr<Texture2D> m_BuiltinSpotCookie;
    // Separate from the pointer, since a null m_BuiltinSpotCookie alone could not tell a failed
    // lookup from one not yet made.
    bool m_BuiltinSpotCookieLookedUp = false;
};

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the data in binary streams, so moving, adding or
    // removing one changes the stored layout.
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    // The bool takes a single byte; aligning here pads the stream before the colour that follows.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    TRANSFER(m_HaloStrength);
    TRANSFER(m_FlareStrength);
    TRANSFER(m_FlareFadeSpeed);
    TRANSFER(m_HaloTexture);
    TRANSFER(m_SpotCookie);
    // The base class data comes last here, after the fields, and has to stay there to match stored
    // data.
    Super::Transfer(transfer);
}

// Manager slot 18; null when the level has none.
RenderSettings* GetRenderSettingsPtr();
// Callers expect it to exist (an empty slot logs an error).
RenderSettings& GetRenderSettings();
