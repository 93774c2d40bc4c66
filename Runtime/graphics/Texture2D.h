#pragma once
// The two-dimensional texture: the CPU copy of one or more images of equal
// size (each with an optional mip chain), its upload (padded or scaled when
// the device cannot take its size), pixel access for scripts, encoding and
// serialization. Textures read on the loading thread are queued and
// uploaded later from the main thread.
#include <cstdint>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/graphics/TextureFormat.h"

class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D, Texture, kClassTexture2D)
    DECLARE_OBJECT_SERIALIZE(Texture2D)
public:
    // InitTexture flags.
    enum
    {
        kMipmapMask = 1,
        kKeepPixelData = 4,
        kOSDrawingCompatible = 8,
    };
    // Largest width or height a texture may have.
    static constexpr int kMaxTextureSize = 10000;
    // Usage mode whose image is always uploaded padded.
    static constexpr int kUsageAlwaysPadded = 6;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    // Object overrides.
    void CleanupBeforeDestroy() override;
    void FinishLoad(int mode) override;
    void ThreadAwake() override;
    void ResetToDefaults() override;
    size_t RuntimeMemorySize() const override { return sizeof(Texture2D); }

    // Texture overrides.
    int GetDimension() const override { return m_TextureDimension; }
    bool ExtractImage(ImageRef* image, int imageIndex = 0) const override
    {
        return ExtractImage(image, true, imageIndex);
    }
    bool ExtractImage(ImageRef* image, bool scale, int imageIndex) const;
    uint32_t GetTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool CanUploadNonPowerOfTwo() const override;
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void ApplySettings() override;
    void UnloadFromDevice(bool forceUnloadAll) override;
    void ReloadToDevice() override;

    virtual void UploadTexture(bool forceFullUpload);
    virtual bool InitTexture(int width, int height, TextureFormat format, uint32_t flags = kMipmapMask,
                             int imageCount = 1, intptr_t nativeTexture = 0);
    virtual void Apply();
    virtual void UpdateImageData();
    virtual void RebuildMipmaps();

    // The image reference of one level; false without pixel data or for
    // compressed formats.
    bool GetImageRef(int imageIndex, int mipLevel, ImageRef* out) const;
    bool GetImageRef(ImageRef* out) const { return GetImageRef(0, 0, out); }

    // Script pixel access.
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                   int mipLevel = 0, int image = 0);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* output,
                   int image = 0) const;
    bool GetPixels32(int mipLevel, ColorRGBA32* output) const;
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int colorCount);
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                    bool flip, bool rebuildMipMap);
    bool EncodeToPNG(DynamicArray<uint8_t>& output) const;
    bool EncodeToJPG(DynamicArray<uint8_t>& output, int quality) const;
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    bool Compress(bool highQuality);
    void ApplyChanges(bool updateMipMaps, bool makeNoLongerReadable);
    bool CheckHasPixelData() const;
    // Mip count from the data size (the script's mipmapCount).
    int GetMipmapCount() const;

    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    uint8_t* GetRawImageData(int image = 0)
    {
        return m_TexData ? m_TexData + size_t(image) * m_CompleteImageSize : nullptr;
    }
    const uint8_t* GetRawImageData(int image = 0) const
    {
        return m_TexData ? m_TexData + size_t(image) * m_CompleteImageSize : nullptr;
    }
    bool HasPixelData() const { return m_TexData != nullptr; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUnreloadable() const { return m_IsUnreloadable; }
    void SetIsUnreloadable(bool value) { m_IsUnreloadable = value; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool IsPaddedCopyUploaded() const { return m_UnscaledTextureUploaded; }
    TextureID GetPaddedTextureID() const { return m_UnscaledTexID; }
    bool IsPowerOfTwo() const { return m_PowerOfTwo; }
    uint32_t GetCreationFlags() const { return m_InitFlags; }

    // The device size of one dimension.
    static int ComputeDeviceTextureSize(int size, bool mipMap, TextureFormat format);

protected:
    void SetTextureData(int width, int height, TextureFormat format, int imageSize, uint8_t* data, uint32_t flags,
                        int imageCount);
    void ReleaseDeviceTextures();
    void FreePixelData();
    void UpdatePowerOfTwo();
    void UpdateDeviceSize();
    uint8_t* AllocatePixelData(size_t bytes);
    MemoryLabel PixelDataLabel() const;
    // Start of a level's bytes, or null when image or level are out of range.
    const uint8_t* LevelData(int image, int mipLevel) const;
    // The number of levels the pixel data holds.
    int DataMipCount() const;
    // Image 0 level 0 for the encoders; reports why there is none.
    bool GetEncodableImage(ImageRef* out) const;
    // Whether the data block matches the declared size, format and levels.
    bool ValidateLoadedData() const;

    uint8_t* m_TexData = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_TextureFormat = kTexFormatARGB32;
    int m_CompleteImageSize = 0;
    TextureID m_UnscaledTexID = 0;
    int m_ImageCount = 0;
    int m_TextureDimension = 0;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    uint32_t m_InitFlags = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_UnscaledTextureUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;
    // Bytes actually held at m_TexData.
    size_t m_TexDataBytes = 0;
};

// Whether scripts may read the screen back (ReadPixels): set at start;
// cleared for good once a downloaded texture without cross-domain
// permission was loaded.
bool IsScreenReadPermitted();
void RevokeScreenReadPermission();
// Test support: the flag set again.
void ResetScreenReadPermissionForTests();

// Runs the constructor in memory the caller allocated (16-byte aligned).
Texture2D* ConstructTexture2D(void* memory, MemoryLabel label);
// Uploads the textures queued by ThreadAwake (main thread).
void UploadQueuedTextures();
// Registers the class callbacks of Texture and Texture2D (once; the
// player calls it with the other areas' registrations).
void RegisterTextureClasses();
// Gives the device's upload path our format sizes, conversions and decoders
// (RegisterTextureClasses does it too).
void InstallTextureImageHooks();
// Keeps the transfer functions of the texture classes linked in.
void EnsureTextureTransferRegistered();

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMask);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMask);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", kNotEditableMask);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", kHideInEditorMask);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMask);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", kNotEditableMask);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    unsigned imageBytes = 0;
    if (!transfer.IsReading() && m_TexData != nullptr && m_CompleteImageSize > 0 && m_ImageCount > 0)
        imageBytes = unsigned(m_CompleteImageSize) * unsigned(m_ImageCount);
    transfer.TransferTypeless(&imageBytes, "image data", kHideInEditorMask);
    if (transfer.IsReading())
    {
        FreePixelData();
        ReleaseDeviceTextures();
        uint8_t* data = imageBytes ? AllocatePixelData(imageBytes) : nullptr;
        transfer.TransferTypelessData(imageBytes, data);
        m_TexData = data;
        m_TexDataBytes = data ? imageBytes : 0;
        m_InitFlags = m_MipMap ? kMipmapMask : 0;
        if (!ValidateLoadedData())
        {
            FreePixelData();
            m_Width = m_Height = 0;
            m_CompleteImageSize = 0;
            m_ImageCount = 0;
        }
        UpdateDeviceSize();
        UpdatePowerOfTwo();
    }
    else
        transfer.TransferTypelessData(imageBytes, m_TexData);
}
