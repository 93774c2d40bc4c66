#pragma once
// The abstract base of every texture asset: sampler settings and how they
// reach the device, the device texture handle, texel size and UV scale, the
// shader texture slots that use the texture, and the global texture controls
// (master texture limit, anisotropic filtering mode and limits).
#include <cstdint>
#include <map>

#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/shaders/ShaderTexture.h"

class ImageRef;

enum
{
    kClassTexture = 27,
    kClassTexture2D = 28,
    kClassProceduralTexture = 186
};

enum TextureFilterMode
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2
};
enum TextureWrapMode
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1
};

struct GLTextureSettings
{
    int m_FilterMode = kTexFilterBilinear;
    int m_Aniso = 1;
    float m_MipBias = 0.0f;
    int m_WrapMode = kTexWrapRepeat;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
    void Reset() { *this = GLTextureSettings(); }
    // Filter mode into 0..2, wrap mode into 0..1.
    void CheckConsistency();
};

class Texture : public NamedObject, public ShaderTexture
{
    DECLARE_OBJECT_CLASS_IMPL(Texture, NamedObject, kClassTexture, "Texture", true)
public:
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // Texture operations.
    int GetDimension() const override = 0;
    virtual bool ExtractImage(ImageRef* image, int imageIndex = 0) const = 0;
    uint32_t GetTextureID() const override { return m_TexID; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual bool CanUploadNonPowerOfTwo() const { return false; }
    int GetGLWidth() const override { return GetDataWidth(); }
    int GetGLHeight() const override { return GetDataHeight(); }
    virtual bool HasMipMap() const = 0;
    virtual int CountMipmaps() const = 0;
    virtual void ApplySettings();
    virtual void UnloadFromDevice(bool forceUnloadAll) = 0;
    virtual void ReloadToDevice() = 0;

    // Object overrides.
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override { m_TextureSettings.CheckConsistency(); }
    void ResetToDefaults() override;
    bool IsLeafInDependencyScan() const override { return true; }

    // Shader-texture facts.
    float GetTexelSizeX() const override { return m_TexelSizeX; }
    float GetTexelSizeY() const override { return m_TexelSizeY; }
    float GetUVScaleX() const override { return m_UVScaleX; }
    float GetUVScaleY() const override { return m_UVScaleY; }
    float GetMipBias() const override { return m_TextureSettings.m_MipBias; }

    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetMipMapBias(float bias);
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetStoredColorSpace(int colorSpace);
    void SetStoredColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    void SetUVScale(float x, float y);
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    TextureID GetUnscaledTextureID() const { return m_TexID; }

    intptr_t GetNativeTexturePtr() const;
    int GetNativeTextureID() const;

    // Global controls.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetAnisoLimit();
    static void SetAnisoLimit(int mode, bool force = false);
    static void SetGlobalAnisoLimits(int forcedMinimum, int globalMaximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
    static void ReloadAllTextures(bool unload, bool load, bool forceUnloadAll);
    static Texture* FindTextureByID(TextureID texture);
    // Flips the sign of the vertical texel size for targets rendered upside down.
    static void CorrectTexelSizeY(Texture* texture, bool positive);
    // Test support: puts the global controls back to their start values.
    static void ResetGlobalSettingsForTests();

protected:
    // The sampler settings for one device texture (no user notification).
    void ApplySettingsTo(TextureID texture);
    static void RecordTextureID(TextureID id, Texture* texture);
    static void EraseTextureID(TextureID id);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    int m_UsageMode = 0;
    int m_ColorSpace = 0;
    float m_UVScaleX = 1.0f, m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f, m_TexelSizeY = 1.0f;
};

// What texture reloads must tell subsystems above this one.
struct TextureReloadHooks
{
    void (*markAllSpritesUVDirty)() = nullptr;
};
void SetTextureReloadHooks(const TextureReloadHooks& hooks);
