/*
 * Creates a texture on the device and uploads its tiles one at a time. Create checks the request,
 * then records the size, format, mip count and the tile size the device reports. ValidateTile
 * tests tile requests against those values and works out the tile's extent. UpdateTile turns
 * colours into the texture's format and passes them to UpdateTileRaw, which does the upload.
 * m_IsCreated decides whether tiles are accepted and whether there is a device texture to delete.
 */
#include "Runtime/graphics/SparseTexture.h"

#include <algorithm>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/TextureDeviceCalls.h"
#include "Runtime/shaders/SavedPropertySheet.h"

SparseTexture::SparseTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
}

SparseTexture::~SparseTexture()
{
    DeleteDeviceTexture();
}

// Called from cleanup, unload and the destructor; clearing m_IsCreated makes a repeated call skip
// the delete.
void SparseTexture::DeleteDeviceTexture()
{
    if (m_IsCreated)
        TextureDeleteFromDevice(m_TexID);
    m_IsCreated = false;
}

void SparseTexture::CleanupBeforeDestroy()
{
    DeleteDeviceTexture();
    Texture::CleanupBeforeDestroy();
}

// Tiles are refused after this until Create runs again, because ReloadToDevice is empty and no
// texels are kept.
void SparseTexture::UnloadFromDevice(bool)
{
    DeleteDeviceTexture();
}

bool SparseTexture::Create(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    // The format indexes supportsTextureFormat below, so it must be known valid before that
    // lookup.
    if (!IsValidTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (!gGraphicsCaps.hasSparseTextures)
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || width > 16384 || height < 1 || height > 16384)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    if (!gGraphicsCaps.supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    const int full = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = full;
    // With a full chain of 11 levels, a request for 0 gives 1 and a request for 20 gives 11.
    mipCount = std::clamp(mipCount, 1, full);
    m_ColorSpace = linear ? 0 : 1;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_MipCount = mipCount;
    m_IsCreated = true;
    int tileWidth = 1, tileHeight = 1;
    if (IsGfxDevice())
        GetGfxDevice().CreateSparseTexture(m_TexID, width, height, format, mipCount,
                                           GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0, tileWidth,
                                           tileHeight);
    RecordTextureID(m_TexID, this);
    ApplySettings();
    // A device reporting no tile size would make every index invalid.
    m_TileWidth = std::max(tileWidth, 1);
    m_TileHeight = std::max(tileHeight, 1);
    return true;
}

bool SparseTexture::ValidateTile(int tileX, int tileY, int mipLevel, int& width, int& height) const
{
    if (!gGraphicsCaps.hasSparseTextures)
        return false;
    if (!m_IsCreated)
    {
        ErrorStringWithID("Uploading sparse texture tile before the texture is initialized!", GetInstanceID());
        return false;
    }
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringWithID("Invalid mip level for sparse texture tile upload", GetInstanceID());
        return false;
    }
    // Rounds up so that a partly filled last tile counts: 1000 texels with 256-wide tiles allow
    // indices 0 to 3.
    if (tileX < 0 || tileX >= (m_Width + m_TileWidth - 1) / m_TileWidth)
    {
        ErrorStringWithID("Invalid tile X index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    if (tileY < 0 || tileY >= (m_Height + m_TileHeight - 1) / m_TileHeight)
    {
        ErrorStringWithID("Invalid tile Y index for sparse texture tile upload", GetInstanceID());
        return false;
    }
    // Small levels can be narrower than a tile: 1000 texels at level 2 leave 250, below a 256-wide
    // tile. Both results are at least 1, so UpdateTileRaw can divide by the height.
    width = std::min(std::max(m_Width >> mipLevel, 1), m_TileWidth);
    height = std::min(std::max(m_Height >> mipLevel, 1), m_TileHeight);
    return true;
}

void SparseTexture::UpdateTileRaw(int tileX, int tileY, int mipLevel, const uint8_t* data, int byteCount)
{
    int w, h;
    if (!ValidateTile(tileX, tileY, mipLevel, w, h))
        return;
    const int required = ComputeImageSize(w, h, TextureFormat(m_Format));
    // Null data, as UnloadTile passes, skips this check and reaches the device with a byte count
    // of 0.
    if (data && byteCount < required)
    {
        ErrorStringWithID("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    // The last argument is the bytes per row: a 128 by 128 RGBA32 tile needs 65536 bytes, which
    // makes 512.
    if (IsGfxDevice())
        GetGfxDevice().UploadSparseTextureTile(m_TexID, tileX, tileY, mipLevel, data, data ? byteCount : 0,
                                               required / h);
}

void SparseTexture::UpdateTile(int tileX, int tileY, int mipLevel, const ColorRGBA32* colors, int colorCount)
{
    int w, h;
    if (!ValidateTile(tileX, tileY, mipLevel, w, h))
        return;
    const TextureFormat format = TextureFormat(m_Format);
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringWithID("Can't upload color data into a compressed sparse texture", GetInstanceID());
        return;
    }
    if (colors == nullptr)
    {
        UpdateTileRaw(tileX, tileY, mipLevel, nullptr, 0);
        return;
    }
    if (colorCount < w * h)
    {
        ErrorStringWithID("Not enough data passed for sparse texture tile upload", GetInstanceID());
        return;
    }
    // The colours already have the texture's layout, four bytes each, so they go on without a
    // copy.
    if (format == kTexFormatRGBA32)
    {
        UpdateTileRaw(tileX, tileY, mipLevel, reinterpret_cast<const uint8_t*>(colors), colorCount * 4);
        return;
    }
    const int rowBytes = ComputeRowBytes(w, format);
    std::vector<uint8_t> converted(size_t(rowBytes) * size_t(h));
    ImageRef source(w, h, w * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    ImageRef destination(w, h, rowBytes, format, converted.data());
    BlitImage(destination, source, 0);
    UpdateTileRaw(tileX, tileY, mipLevel, converted.data(), int(converted.size()));
}

void RegisterSparseTextureClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // The function's body is empty; calling it makes this code depend on the file that
    // instantiates the transfer functions, so the linker brings that file in.
    EnsureSparseTextureTransferRegistered();
    RegisterClassCallbacks(
        kClassSparseTexture, [] { RegisterObjectClass<SparseTexture>(); }, nullptr, nullptr, nullptr);
}
