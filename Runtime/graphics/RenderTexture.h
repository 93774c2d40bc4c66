#pragma once
// A texture the device renders into: plain settings, device surfaces made
// lazily on first use, the process-wide list of render textures and the
// active render target (a render texture or the back buffer).
#include <cstdint>
#include <list>

#include "Runtime/graphics/Texture.h"
#include "Runtime/shaders/FastPropertyName.h"

enum
{
    kClassRenderTexture = 84
};
enum
{
    kRTDimension2D = 2,
    kRTDimension3D = 3,
    kRTDimensionCube = 4
};
enum
{
    kRTColorFormatARGB32 = 0,
    kRTColorFormatDepth = 1,
    kRTFormatDefault = 7,
    kRTFormatDefaultHDR = 9,
    kRTFormatValueCount = 21
};
// Depth buffer formats.
enum
{
    kRTDepthNone = 0,
    kRTDepth16 = 1,
    kRTDepth24 = 2
};

class RenderTexture : public Texture
{
    DECLARE_OBJECT_CLASS(RenderTexture, Texture, kClassRenderTexture)
    DECLARE_OBJECT_SERIALIZE(RenderTexture)
public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    // Object overrides.
    void FinishLoad(int mode) override;
    size_t RuntimeMemorySize() const override;

    // Texture overrides.
    int GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageRef*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override { return 1; }
    void ApplySettings() override;
    void UnloadFromDevice(bool) override {}
    void ReloadToDevice() override {}

    static bool IsEnabled();
    static void SetEnabled(bool enabled);

    bool Create();
    void Release();
    bool IsCreated() const { return m_ColorHandle != nullptr || m_DepthHandle != nullptr; }
    void DiscardContents();
    void DiscardContents(bool color, bool depth);
    static void DiscardBackBufferContents(bool color, bool depth);
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurface();
    void GrabPixels(int x, int y, int width, int height);

    // Flags: 1 keeps the viewport, 2 resolves the previous target, bits 2-3
    // go to the device.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, uint32_t flags = 0);
    static bool SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, uint32_t flags = 0);
    static RenderTexture* GetActive();
    static void SetSRGBWriteForTarget(RenderTexture* texture);
    static bool SupportsStencil(RenderTexture* texture);
    // Bytes the device's render textures hold now.
    static int64_t GetTotalRenderTextureMemory();

    void UpdateTexelSize();
    // Publishes this texture to every shader under the name, with identity
    // texture matrix and placement.
    void SetGlobalShaderProperty(const char* name);
    // The property's environment in the global sheet, or null.
    Lumaform::TextureEnvironment* SetGlobalShaderProperty(const FastPropertyName& name);

    // Setters refuse changes while created (except as noted by each).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetDepthFormat(int format);
    void SetColorFormat(int format);
    void SetDimension(int dimension);
    void SetVolumeDepth(int depth);
    void SetAntiAliasing(int antiAliasing);
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGB(bool srgb);
    void SetRandomWrite(bool randomWrite);
    void SetDisposableContents(bool disposable) { m_DisposableContents = disposable; }
    void SetPoolDepthFlag(bool flag) { m_PoolDepthFlag = flag; }
    void SetFlipProjection(bool flip) { m_FlipProjection = flip; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetRandomWrite() const { return m_RandomWrite; }
    bool GetDisposableContents() const { return m_DisposableContents; }
    bool GetPoolDepthFlag() const { return m_PoolDepthFlag; }
    bool GetFlipProjection() const { return m_FlipProjection; }
    bool IsDepthAsTexture() const { return m_DepthAsTexture; }
    TextureID GetDepthTextureID() const { return m_SecondaryTexID; }
    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorHandle; }
    RenderSurfaceHandle GetResolveSurfaceHandle() const { return m_ResolveHandle; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthHandle; }
    // For scripts: creates the texture first when it has no surface.
    RenderSurfaceHandle GetColorSurface();
    RenderSurfaceHandle GetDepthSurface();

private:
    void ReleaseSurfaces();
    bool IsDepthOnly() const;
    void Unlink();

    int m_Width = 256;
    int m_Height = 256;
    int m_AntiAliasing = 1;
    int m_VolumeDepth = 1;
    int m_ColorFormat = 0;
    int m_DepthFormat = 2;
    int m_Dimension = kRTDimension2D;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_RandomWrite = false;
    bool m_DisposableContents = false;
    bool m_PoolDepthFlag = false;
    bool m_FlipProjection = true;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceHandle m_ColorHandle = nullptr;
    RenderSurfaceHandle m_ResolveHandle = nullptr;
    RenderSurfaceHandle m_DepthHandle = nullptr;
    int m_RegisteredSizeForStats = 0;
    bool m_DepthAsTexture = false;
    bool m_Linked = false;
    std::list<RenderTexture*>::iterator m_ListNode;
};

// Bytes per pixel of a colour format (0 for invalid values) and of a depth
// format.
int GetRenderTextureColorBytes(int format);
int GetRenderTextureDepthBytes(int depthFormat);

// What the back buffer's viewport becomes when it is made the target; the
// camera layer fills it (without it the viewport is left alone).
typedef bool (*BackBufferViewportHook)(int rect[4]);
void SetBackBufferViewportHook(BackBufferViewportHook hook);
// The back buffer's viewport (x, y, width, height) from that hook; false
// without one.
bool GetBackBufferViewport(int rect[4]);

// Registers RenderTexture with the class registry (once).
void RegisterRenderTextureClasses();
void EnsureRenderTextureTransferRegistered();

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
