/*
 * Builds, edits and uploads volume textures whose texels sit in one CPU block, level after level.
 * InitTexture makes the block, SetPixels writes into a level found by LevelData, and Apply
 * rebuilds the smaller levels if asked and hands the block to UploadTexture. Releasing the device
 * texture leaves the CPU block alone, so it can be uploaded again. Pixel access and upload need
 * the block, so InitTexture or a successful load has to come first.
 */
#include "Runtime/graphics/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/graphics/TextureDeviceCalls.h"

// Each level halves every dimension but never goes below 1, and the sum is 64-bit so large sizes
// do not wrap. Three levels of a 4x4x4 texture at 4 bytes a texel take (64 + 8 + 1) * 4 = 292
// bytes.
uint64_t ComputeTexture3DDataSize(int width, int height, int depth, TextureFormat format, bool mipMap)
{
    const int levels = mipMap ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t bpp = uint64_t(std::max(GetBytesPerPixel(format), 0));
    uint64_t total = 0;
    for (int m = 0; m < levels; ++m)
        total += bpp * uint64_t(std::max(width >> m, 1)) * uint64_t(std::max(height >> m, 1)) *
                 uint64_t(std::max(depth >> m, 1));
    return total;
}

Texture3D::Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
}

// CleanupBeforeDestroy may already have released the device texture; the cleared m_Uploaded then
// makes the second release do nothing.
Texture3D::~Texture3D()
{
    FreeData();
    ReleaseDeviceTexture();
}

void Texture3D::CleanupBeforeDestroy()
{
    ReleaseDeviceTexture();
    Texture::CleanupBeforeDestroy();
}

void Texture3D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings.Reset();
}

// Reads m_Format for the size of the spare texel, so the format must be set before the call.
// Returns null when memory runs out.
uint8_t* Texture3D::Allocate(uint32_t bytes)
{
    // One spare texel past the data.
    const size_t total = size_t(bytes) + size_t(std::max(GetBytesPerPixel(TextureFormat(m_Format)), 0));
    return static_cast<uint8_t*>(
        MallocWithLabel(total, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void Texture3D::FreeData()
{
    if (m_Data)
        FreeWithLabel(m_Data, kMemTexture);
    m_Data = nullptr;
}

void Texture3D::ReleaseDeviceTexture()
{
    if (m_Uploaded)
        TextureDeleteFromDevice(m_TexID);
    m_Uploaded = false;
}

int Texture3D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
}

// Skips the bytes of the larger levels. In an 8x8x4 texture at 4 bytes a texel, level 1 starts at
// 8 * 8 * 4 * 4 = 1024 and measures 4x4x2. On null the three sizes stay unset, so callers test the
// pointer first.
uint8_t* Texture3D::LevelData(int level, int& width, int& height, int& depth) const
{
    if (m_Data == nullptr || level < 0 || level >= CountMipmaps())
        return nullptr;
    const uint64_t bpp = uint64_t(std::max(GetBytesPerPixel(TextureFormat(m_Format)), 0));
    uint64_t offset = 0;
    for (int m = 0; m < level; ++m)
        offset += bpp * uint64_t(std::max(m_Width >> m, 1)) * uint64_t(std::max(m_Height >> m, 1)) *
                  uint64_t(std::max(m_Depth >> m, 1));
    width = std::max(m_Width >> level, 1);
    height = std::max(m_Height >> level, 1);
    depth = std::max(m_Depth >> level, 1);
    return m_Data + offset;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipMap)
{
    auto pot = [](int v) { return v > 0 && IsPowerOfTwo(uint32_t(v)); };
    if (!pot(width) || !pot(height) || !pot(depth))
    {
        ErrorStringWithID("Texture3D has non-power of two size", GetInstanceID());
        return false;
    }
    if (format > 9 || !IsValidTextureFormat(format))
    {
        ErrorStringWithID("Invalid texture format for Texture3D", GetInstanceID());
        return false;
    }
    if (uint32_t(width) > 1024 || height > 1024 || depth > 1024)
    {
        ErrorStringWithID("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    // 1024x1024x1024 at 4 bytes a texel needs 4294967296 bytes, which passes the range check above
    // but not this limit. The limit keeps the size within the 32-bit m_DataSize.
    const uint64_t size = ComputeTexture3DDataSize(width, height, depth, format, mipMap);
    if (size > 0xFFFFFFF0u)
    {
        ErrorStringWithID("Texture3D has out of range width / height / depth", GetInstanceID());
        return false;
    }
    // Allocate depends on m_Format, so the new format goes in first and the old one comes back on
    // failure. The old texels are freed only after the allocation succeeds, so a failed call
    // leaves the texture as it was.
    const uint32_t previousFormat = m_Format;
    m_Format = format;
    uint8_t* data = Allocate(uint32_t(size));
    if (data == nullptr)
    {
        m_Format = previousFormat;
        return false;
    }
    std::memset(data, 0xCD, size_t(size) + size_t(GetBytesPerPixel(format)));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_MipMap = mipMap;
    FreeData();
    ReleaseDeviceTexture();
    m_Data = data;
    m_DataSize = uint32_t(size);
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

bool Texture3D::UploadTexture(bool forceFullUpload)
{
    if (!gGraphicsCaps.has3DTexture || m_Data == nullptr)
        return false;
    // The last argument is 1 when a full upload is forced or none has happened since the last
    // release, else 0.
    if (IsGfxDevice())
        GetGfxDevice().UploadTexture3D(m_TexID, m_Data, int(m_DataSize), m_Width, m_Height, m_Depth, int(m_Format),
                                       CountMipmaps(), (forceFullUpload || !m_Uploaded) ? 1u : 0u);
    RecordTextureID(m_TexID, this);
    ApplySettings();
    m_Uploaded = true;
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps && m_MipMap && m_Data)
        CreateMipMaps(m_Data, m_Width, m_Height, m_Depth, TextureFormat(m_Format));
    UploadTexture(false);
}

void Texture3D::FinishLoad(int mode)
{
    if ((mode == kFinishLoadDefault || mode == kFinishLoadCreated) && m_Data == nullptr)
        return;
    UploadTexture(false);
}

void Texture3D::UnloadFromDevice(bool)
{
    ReleaseDeviceTexture();
}

// Only the first depth slice of level 0 is copied; the image index is ignored.
bool Texture3D::ExtractImage(ImageRef* image, int) const
{
    if (m_Data == nullptr || image == nullptr)
        return false;
    const TextureFormat format = TextureFormat(m_Format);
    ImageRef source(m_Width, m_Height, m_Width * GetBytesPerPixel(format), format, m_Data);
    BlitImage(*image, source, 2);
    return true;
}

void Texture3D::SetPixels(int colorCount, const ColorRGBAf* colors, int mipLevel)
{
    if (colorCount == 0 || colors == nullptr)
        return;
    if (m_Data == nullptr)
    {
        ErrorStringWithID("Texture has no data", GetInstanceID());
        return;
    }
    int w, h, d;
    uint8_t* level = LevelData(mipLevel, w, h, d);
    if (level == nullptr)
    {
        ErrorStringWithID("Invalid mip level", GetInstanceID());
        return;
    }
    // Depth slices follow one another in memory, so the level is treated as a flat image of height
    // h * d: 8x8x4 becomes 8x32.
    SetImagePixels(level, w, h * d, TextureFormat(m_Format), 0, 0, w, h * d, colorCount, colors);
}

bool Texture3D::GetPixels(ColorRGBAf* output, int mipLevel) const
{
    // A null output counts as success with nothing written.
    if (output == nullptr)
        return true;
    if (m_Data == nullptr)
    {
        ErrorStringWithID("Texture has no data", GetInstanceID());
        return false;
    }
    int w, h, d;
    const uint8_t* level = LevelData(mipLevel, w, h, d);
    if (level == nullptr)
    {
        ErrorStringWithID("Invalid mip level", GetInstanceID());
        return false;
    }
    return GetImagePixels(level, w, h * d, TextureFormat(m_Format), 0, 0, w, h * d, output);
}

void RegisterTexture3DClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    EnsureTexture3DTransferRegistered();
    RegisterClassCallbacks(
        kClassTexture3D, [] { RegisterObjectClass<Texture3D>(); }, nullptr, nullptr, nullptr);
}
