/*
 * Declares the volume texture with its size helper and registration, and defines how it is
 * serialized. The dimensions, format, mip flag and data block describe one another: InitTexture
 * and a reading Transfer set them together, and the other methods rely on their agreement. Writing
 * stores the block after the fields; reading checks its length against them before taking it over.
 */
#pragma once
// A three-dimensional texture of uncompressed texels with an optional mip
// chain. The texel data stays on the CPU side for its whole life; it reaches
// the device only where the device has volume textures.
#include <cstdint>

#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/graphics/TextureFormat.h"

enum
{
    kClassTexture3D = 117
};

class Texture3D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture3D, Texture, kClassTexture3D)
    DECLARE_OBJECT_SERIALIZE(Texture3D)
public:
    Texture3D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture3D() override;

    void CleanupBeforeDestroy() override;
    void FinishLoad(int mode) override;
    void ResetToDefaults() override;
    size_t RuntimeMemorySize() const override { return m_DataSize; }

    int GetDimension() const override { return 3; }
    bool ExtractImage(ImageRef* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipMap; }
    int CountMipmaps() const override;
    void UnloadFromDevice(bool forceUnloadAll) override;
    // Works after UnloadFromDevice because that call keeps m_Data.
    void ReloadToDevice() override { UploadTexture(true); }

    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap);
    void Apply(bool updateMipmaps);
    bool UploadTexture(bool forceFullUpload);
    void SetPixels(int colorCount, const ColorRGBAf* colors, int mipLevel);
    bool GetPixels(ColorRGBAf* output, int mipLevel) const;

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return TextureFormat(m_Format); }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetData() { return m_Data; }
    bool IsUploaded() const { return m_Uploaded; }
    // Start of a level and its sizes.
    uint8_t* LevelData(int level, int& width, int& height, int& depth) const;

private:
    uint8_t* Allocate(uint32_t bytes);
    void FreeData();
    void ReleaseDeviceTexture();

    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    // Kept as a plain 32-bit value and cast to TextureFormat where needed; InitTexture and loading
    // accept nothing above 9.
    uint32_t m_Format = kTexFormatARGB32;
    // Owned by this object and released by FreeData; null until InitTexture or a load succeeds.
    uint8_t* m_Data = nullptr;
    // Byte count of the block without the spare texel that Allocate adds.
    uint32_t m_DataSize = 0;
    bool m_MipMap = false;
    // Not serialized. Guards the device release, so a texture that was not uploaded is not deleted
    // there.
    bool m_Uploaded = false;
};

// Bytes of all levels (just level 0 without a mip chain).
uint64_t ComputeTexture3DDataSize(int width, int height, int depth, TextureFormat format, bool mipMap);

void RegisterTexture3DClasses();
void EnsureTexture3DTransferRegistered();

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", kNotEditableMask);
    transfer.Transfer(m_Height, "m_Height", kNotEditableMask);
    transfer.Transfer(m_Depth, "m_Depth", kNotEditableMask);
    transfer.Transfer(m_Format, "m_Format", kNotEditableMask);
    transfer.Transfer(m_MipMap, "m_MipMap", kNotEditableMask);
    transfer.Align();
    transfer.Transfer(m_DataSize, "m_DataSize", kNotEditableMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    // When writing, this is the length of the block, 0 without data; when reading, the transfer
    // replaces it with the stored length.
    uint32_t bytes = m_Data ? m_DataSize : 0;
    transfer.TransferTypeless(&bytes, "image data", kHideInEditorMask);
    if (transfer.IsReading())
    {
        // The old texels and device texture go first, since the fields above already describe the
        // loaded texture.
        FreeData();
        ReleaseDeviceTexture();
        // Sizes that do not describe the block read are refused whole.
        const bool valid =
            m_Width > 0 && m_Height > 0 && m_Depth > 0 && m_Width <= 1024 && m_Height <= 1024 && m_Depth <= 1024 &&
            IsValidTextureFormat(TextureFormat(m_Format)) && m_Format <= 9 && bytes == m_DataSize &&
            bytes >= ComputeTexture3DDataSize(m_Width, m_Height, m_Depth, TextureFormat(m_Format), m_MipMap);
        // The block is read even when the check fails, then freed below. A 2x2x2 texture at 4
        // bytes a texel without a mip chain needs at least 32 bytes to pass.
        uint8_t* data = bytes ? Allocate(bytes) : nullptr;
        transfer.TransferTypelessData(bytes, data);
        if (!valid || data == nullptr)
        {
            if (data)
                FreeWithLabel(data, kMemTexture);
            // A refused load leaves an empty texture: zero sizes and, after FreeData, a null
            // m_Data.
            m_Width = m_Height = m_Depth = 0;
            m_DataSize = 0;
            return;
        }
        m_Data = data;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
    else
        transfer.TransferTypelessData(bytes, m_Data);
}
