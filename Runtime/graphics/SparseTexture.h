#pragma once
// A large two-dimensional texture whose storage the device commits tile by
// tile. No texel data is kept: every tile goes straight to the device, and
// only devices that report sparse-texture support can create one.
#include <cstdint>

#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/graphics/TextureFormat.h"

enum
{
    kClassSparseTexture = 171
};

class SparseTexture : public Texture
{
    DECLARE_OBJECT_CLASS(SparseTexture, Texture, kClassSparseTexture)
    DECLARE_OBJECT_SERIALIZE(SparseTexture)
public:
    SparseTexture(MemoryLabel label, ObjectCreationMode mode);
    ~SparseTexture() override;

    void CleanupBeforeDestroy() override;
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageRef*, int = 0) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountMipmaps() const override { return m_MipCount; }
    void UnloadFromDevice(bool forceUnloadAll) override;
    void ReloadToDevice() override {}

    // mipCount -1 asks for the full chain.
    bool Create(int width, int height, TextureFormat format, int mipCount, bool linear);
    void UpdateTile(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int colorCount);
    void UpdateTileRaw(int tileX, int tileY, int mipLevel, const uint8_t* data, int byteCount);
    void UnloadTile(int tileX, int tileY, int mipLevel) { UpdateTileRaw(tileX, tileY, mipLevel, nullptr, 0); }

    int GetTileWidth() const { return m_TileWidth; }
    int GetTileHeight() const { return m_TileHeight; }
    bool IsCreated() const { return m_IsCreated; }
    TextureFormat GetTextureFormat() const { return TextureFormat(m_Format); }

private:
    // The tile's extent at the level; false (with its message) for a bad tile.
    bool ValidateTile(int tileX, int tileY, int mipLevel, int& width, int& height) const;
    void DeleteDeviceTexture();

    int m_Width = 0;
    int m_Height = 0;
    int m_MipCount = 1;
    int m_TileWidth = 1;
    int m_TileHeight = 1;
    uint32_t m_Format = kTexFormatARGB32;
    bool m_IsCreated = false;
};

void RegisterSparseTextureClasses();
void EnsureSparseTextureTransferRegistered();

template<class TransferFunction>
void SparseTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}
