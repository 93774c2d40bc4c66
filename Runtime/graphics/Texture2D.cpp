/*
 * Holds a 2D texture's pixels in one CPU buffer, edits and reads them there, and sends them to the
 * device. InitTexture or loading fills the buffer, pixel writes change the CPU copy alone, and
 * Apply, ApplyChanges or FinishLoad lead to UploadTexture. That step may build a rescaled and a
 * padded version when the device cannot take the size as it is, and it drops the CPU copy of a
 * non-readable texture. Textures read on the loading thread pass through a mutex-guarded queue
 * that UploadQueuedTextures empties. Hooks and class registration at the end connect this code to
 * the device and the object system.
 */
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/ProceduralMaterial.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/SparseTexture.h"
#include "Runtime/graphics/Texture3D.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Mutex.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"
#include "Runtime/graphics/ImageReference.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/graphics/TextureDecompression.h"
#include "Runtime/graphics/TextureDeviceCalls.h"
#include "Runtime/shaders/SavedPropertySheet.h"

namespace
{
const char* kUnsupportedWriteMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, while 96 & 95 is
// 64. Zero and negative sizes give false.
bool IsPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Gives the smallest power of two not below v, so 100 becomes 128, 128 stays and 0 becomes 1. The
// 1 << 30 limit keeps the shift from overflowing int; larger values get 1 << 30.
int NextPow2(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// Counts the shifts until v is empty: 100 gives 6 and 1 gives 0. Zero or less gives -1, which
// ExtractImage can still subtract.
int FloorLog2(int v)
{
    int r = -1;
    while (v > 0)
    {
        v >>= 1;
        ++r;
    }
    return r;
}

// For v of zero or more and a positive multiple: 10 with multiple 4 gives 12, and 12 stays 12.
int RoundUp(int v, int multiple)
{
    return ((v + multiple - 1) / multiple) * multiple;
}

// The upload queue of textures read on the loading thread.
struct UploadQueue
{
    // Guards the list below, which the loading thread, the uploading code and the destructor all
    // change. The pointers are not owned.
    Mutex mutex;
    std::vector<Texture2D*> textures;
};

UploadQueue& GetUploadQueue()
{
    // A function-local static is built on first use, and the language makes that first use safe
    // across threads.
    static UploadQueue queue;
    return queue;
}

// A temporary image set for an upload: all images, each with its levels.
struct UploadImage
{
    uint8_t* data = nullptr;
    int size = 0;      // bytes of all images
    int imageSize = 0; // bytes of one image
    int width = 0;
    int height = 0;
    TextureFormat format = 0;
    // True when data was allocated here; false when it borrows m_TexData. There is no destructor
    // and copies share the pointer, so just one copy may stay the owner and Free must be called by
    // hand.
    bool owned = false;

    void Allocate(int w, int h, TextureFormat f, bool mips, int images)
    {
        width = w;
        height = h;
        format = f;
        imageSize = mips ? ComputeFullMipChainSize(w, h, f) : ComputeImageSize(w, h, f);
        // The images lie one after another, each with its whole level chain, and Level relies on
        // that layout. The 16 spare bytes allocated below are not counted in size.
        size = imageSize * images;
        // Zeroed so that a level that cannot be produced is defined.
        data = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemTexture, size_t(size) + 16, 32));
        std::memset(data, 0, size_t(size) + 16);
        owned = true;
    }
    // A borrowed buffer is only forgotten here, not freed, so this can be called on either kind
    // and more than once.
    void Free()
    {
        if (owned)
            KAVRA_FREE(kMemTexture, data);
        data = nullptr;
        owned = false;
    }
    uint8_t* Level(int image, int level) const
    {
        return data + size_t(image) * imageSize + size_t(ComputeMipChainSize(width, height, format, level));
    }
};
} // namespace

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // A second device id beside m_TexID. It is created up front but gets its own device texture
    // only when UploadTexture finds that the source and device sizes differ.
    m_UnscaledTexID = TextureCreateID();
}

// Leaves the upload queue first, under the lock, so a later UploadQueuedTextures finds no pointer
// to a dead object. The erase removes every entry for this texture, since ThreadAwake adds one on
// each call.
Texture2D::~Texture2D()
{
    {
        UploadQueue& q = GetUploadQueue();
        q.mutex.Lock();
        q.textures.erase(std::remove(q.textures.begin(), q.textures.end(), this), q.textures.end());
        q.mutex.Unlock();
    }
    FreePixelData();
    Texture2D::CleanupBeforeDestroy();
}

// Device textures go before the id is freed, because deleting them needs the id. The uploaded
// flags and the zeroed id make a second call harmless for this class's part, which matters because
// the destructor calls it as well.
void Texture2D::CleanupBeforeDestroy()
{
    ReleaseDeviceTextures();
    if (m_UnscaledTexID != 0)
    {
        EraseTextureID(m_UnscaledTexID);
        TextureFreeID(m_UnscaledTexID);
        m_UnscaledTexID = 0;
    }
    Texture::CleanupBeforeDestroy();
}

void Texture2D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings.Reset();
}

// Allocation and release both ask here, so a buffer is freed under the same label it was allocated
// with.
MemoryLabel Texture2D::PixelDataLabel() const
{
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// Returns null when memory runs out instead of treating it as fatal, so callers must check the
// result as InitTexture does. The buffer is aligned to 32 bytes.
uint8_t* Texture2D::AllocatePixelData(size_t bytes)
{
    return static_cast<uint8_t*>(
        MallocWithLabel(bytes, 32, PixelDataLabel(), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
}

void Texture2D::FreePixelData()
{
    if (m_TexData)
        FreeWithLabel(m_TexData, PixelDataLabel());
    m_TexData = nullptr;
    // The byte count must follow the pointer: ValidateLoadedData and the decoders use it as the
    // limit for reads.
    m_TexDataBytes = 0;
}

// Each device texture is deleted only if its flag says it was uploaded. The ids themselves
// survive, so a later UploadTexture can fill them again.
void Texture2D::ReleaseDeviceTextures()
{
    if (m_TextureUploaded)
    {
        TextureDeleteFromDevice(m_TexID);
        m_TextureUploaded = false;
    }
    if (m_UnscaledTextureUploaded)
    {
        TextureDeleteFromDevice(GetTextureID());
        m_UnscaledTextureUploaded = false;
    }
}

// Rounds up to the format's block multiple first, then to a power of two where the device needs
// it. Without non-power-of-two support, 100 becomes 128; with a multiple of 4 and full support, 10
// becomes 12. Mipmapped textures need full support, others get by with restricted support.
int Texture2D::ComputeDeviceTextureSize(int size, bool mipMap, TextureFormat format)
{
    size = RoundUp(size, GetTextureSizeMultiple(format));
    const int npot = gGraphicsCaps.npotTextures;
    // Compressed formats on devices with this flag need full support even without mipmaps.
    // CanUploadNonPowerOfTwo applies the same rule, and the two must agree.
    if (gGraphicsCaps.compressedTextureFlag && IsCompressedTextureFormat(format) && npot < kNPOTFull)
        size = NextPow2(size);
    const bool allowed = mipMap ? npot == kNPOTFull : npot >= kNPOTRestricted;
    return allowed ? size : NextPow2(size);
}

bool Texture2D::CanUploadNonPowerOfTwo() const
{
    const int npot = gGraphicsCaps.npotTextures;
    if (npot == kNPOTNone)
        return false;
    if (npot == kNPOTRestricted && gGraphicsCaps.compressedTextureFlag && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return m_MipMap ? npot == kNPOTFull : true;
}

void Texture2D::UpdatePowerOfTwo()
{
    m_PowerOfTwo = IsPow2(m_Width) && IsPow2(m_Height);
    // Restricted support does not allow repeat wrapping on such sizes, so the stored setting
    // itself changes to clamp. GetPixel and SetPixel then clamp too, as they read the same
    // setting.
    if (!m_PowerOfTwo && !m_MipMap && gGraphicsCaps.npotTextures == kNPOTRestricted)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

// Needs size, format and mipmap flag to be set already. A device width of 128 gives a texel size
// of 0.0078125; a zero size gives 1 instead of a division by zero.
void Texture2D::UpdateDeviceSize()
{
    m_GLWidth = ComputeDeviceTextureSize(m_Width, m_MipMap, m_TextureFormat);
    m_GLHeight = ComputeDeviceTextureSize(m_Height, m_MipMap, m_TextureFormat);
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
}

// Counts levels of the device size, which can be one more than the data holds: 100x100 has 7
// levels, but raised to 128x128 it has 8. Use DataMipCount before touching m_TexData.
int Texture2D::CountMipmaps() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
}

int Texture2D::GetMipmapCount() const
{
    return m_MipMap ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Levels stored in m_TexData, counted from the source size and at least 1 even for an empty
// texture.
int Texture2D::DataMipCount() const
{
    return m_MipMap ? std::max(CalculateMipMapCount3D(m_Width, m_Height, 1), 1) : 1;
}

// Checks loaded fields against the real buffer before the pixels are used. Without a buffer, the
// fields must also describe no data, which is the state UploadTexture leaves after dropping the
// copy.
bool Texture2D::ValidateLoadedData() const
{
    if (m_TexData == nullptr)
        return m_CompleteImageSize == 0 || m_ImageCount == 0;
    const bool sane = m_Width >= 0 && m_Width <= kMaxTextureSize && m_Height >= 0 && m_Height <= kMaxTextureSize &&
                      IsValidTextureFormat(m_TextureFormat) && m_ImageCount >= 0 && m_CompleteImageSize >= 0;
    if (sane)
    {
        // Worked out in 64 bits so that a large size cannot wrap around and pass as small. The
        // stored image size may exceed what is needed, but all images together must fit in the
        // buffer.
        const int64_t needed = m_MipMap ? ComputeMipChainSize64(m_Width, m_Height, m_TextureFormat, DataMipCount())
                                        : ComputeImageSize64(m_Width, m_Height, m_TextureFormat);
        if (m_CompleteImageSize >= needed && int64_t(m_CompleteImageSize) * m_ImageCount <= int64_t(m_TexDataBytes))
            return true;
    }
    ErrorStringWithID("Texture data does not match its size and format; the pixel data is dropped", GetInstanceID());
    return false;
}

// Sets the texture up with new, unset pixels, or around an existing device texture when
// nativeTexture is not 0. Every check and the allocation come before SetTextureData, so a failure
// leaves the old size, format and pixels in place.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, uint32_t flags, int imageCount,
                            intptr_t nativeTexture)
{
    // The unsigned casts catch negative sizes in the same test, since -1 turns into 4294967295.
    // Zero is accepted and describes an empty texture.
    if (unsigned(width) > unsigned(kMaxTextureSize) || unsigned(height) > unsigned(kMaxTextureSize))
    {
        ErrorStringWithID("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringWithID("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    if (imageCount < 0)
        return false;
    const int64_t imageSize =
        (flags & kMipmapMask) ? ComputeMipChainSize64(width, height, format, CalculateMipMapCount3D(width, height, 1))
                              : ComputeImageSize64(width, height, format);
    const int64_t total = imageSize * imageCount;
    const int64_t withSpare = total + GetBytesPerPixel(format);
    // Later code keeps these sizes in int, such as the image size times the image count in
    // UploadTexture, so anything above INT32_MAX is refused here.
    if (imageSize > INT32_MAX || total > INT32_MAX || withSpare > INT32_MAX)
        return false;

    uint8_t* data = nullptr;
    if (nativeTexture != 0)
        TextureRegisterNative(m_TexID, nativeTexture);
    else
    {
        data = AllocatePixelData(size_t(withSpare));
        if (data == nullptr)
        {
            ErrorStringWithID("Not enough memory to create the texture", GetInstanceID());
            return false;
        }
        // New pixels hold this fill pattern, not black or transparent, until someone writes them.
        std::memset(data, 0xCD, size_t(withSpare));
    }
    SetTextureData(width, height, format, int(imageSize), data, flags, imageCount);
    // Set after SetTextureData, because releasing the old buffer there resets the count to 0. It
    // includes the spare pixel at the end.
    m_TexDataBytes = data ? size_t(withSpare) : 0;
    return true;
}

// Takes ownership of data, which must come from AllocatePixelData because FreePixelData will
// release it. Passing the current buffer again keeps it. The caller sets m_TexDataBytes
// afterwards.
void Texture2D::SetTextureData(int width, int height, TextureFormat format, int imageSize, uint8_t* data,
                               uint32_t flags, int imageCount)
{
    // The old buffer always goes: the new data replaces it.
    if (m_TexData != data)
        FreePixelData();
    // With kKeepPixelData in the flags the device textures stay; without it they are deleted, and
    // the next upload starts afresh.
    if (!(flags & kKeepPixelData))
        ReleaseDeviceTextures();
    m_TextureDimension = kTexDim2D;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_TexData = data;
    m_Width = width;
    m_Height = height;
    m_MipMap = (flags & kMipmapMask) != 0;
    m_InitFlags = flags;
    m_ImageCount = imageCount;
    // Both calls read the fields assigned above, so they have to come last.
    UpdatePowerOfTwo();
    UpdateDeviceSize();
}

// Images lie m_CompleteImageSize apart and each holds its levels from largest to smallest. In an
// 8x8 RGBA32 image, level 2 starts 256 + 64 = 320 bytes in. Any index out of range gives null, so
// callers can test the result instead of the indices.
const uint8_t* Texture2D::LevelData(int image, int mipLevel) const
{
    if (m_TexData == nullptr || image < 0 || image >= m_ImageCount || mipLevel < 0 || mipLevel >= DataMipCount())
        return nullptr;
    return m_TexData + size_t(image) * m_CompleteImageSize +
           size_t(ComputeMipChainSize(m_Width, m_Height, m_TextureFormat, mipLevel));
}

// Gives a view into m_TexData, not a copy: writes through it change the texture, and it dies with
// the buffer. Compressed formats fail because they have no plain pixel rows.
bool Texture2D::GetImageRef(int imageIndex, int mipLevel, ImageRef* out) const
{
    const uint8_t* level = LevelData(imageIndex, mipLevel);
    if (level == nullptr || IsCompressedTextureFormat(m_TextureFormat))
        return false;
    const int w = std::max(m_Width >> mipLevel, 1), h = std::max(m_Height >> mipLevel, 1);
    *out = ImageRef(w, h, ComputeRowBytes(w, m_TextureFormat), m_TextureFormat, const_cast<uint8_t*>(level));
    return out->IsValidImage();
}

// Fills the caller's image from the nearest level that is large enough, then either scales it or
// copies and pads it. Compressed data is decoded to RGBA32 first. A false result can still mean
// the target was written.
bool Texture2D::ExtractImage(ImageRef* image, bool scale, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorString("Texture is not accessible.");
        return false;
    }
    // The axis that shrinks most decides the level. From 256x256 to 64x64 it is 8 - 6 = 2, so
    // level 2 matches exactly; a larger target gives a negative difference and level 0.
    const int s = std::max(
        {0, FloorLog2(m_Width) - FloorLog2(image->GetWidth()), FloorLog2(m_Height) - FloorLog2(image->GetHeight())});
    // Never past the levels the data holds.
    const int level = std::min({m_MipMap ? CountMipmaps() - 1 : 0, s, DataMipCount() - 1});
    const int lw = std::max(m_Width >> level, 1), lh = std::max(m_Height >> level, 1);
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        ImageRef source;
        if (!GetImageRef(imageIndex, level, &source))
            return false;
        if (scale)
            BlitImage(*image, source, kBlitFilterScale);
        else
        {
            BlitImage(*image, source, kBlitCopy);
            PadImageEdges(*image, lw, lh);
        }
        return true;
    }
    const uint8_t* levelData = LevelData(imageIndex, level);
    // The decoder writes whole 4x4 blocks, so a 6x6 level is decoded into 8x8 and only its 6x6
    // corner is used below.
    const int dw = std::max(RoundUp(lw, 4), 4), dh = std::max(RoundUp(lh, 4), 4);
    Image decoded(dw, dh, kTexFormatRGBA32);
    std::memset(decoded.GetImageData(), 0, size_t(dw) * dh * 4);
    // The order matters: the null test guards the pointer subtraction, and the size test keeps the
    // decoder from reading past the buffer.
    const bool ok =
        levelData != nullptr &&
        GetDecompressSourceSize(m_TextureFormat, lw, lh) <= m_TexDataBytes - size_t(levelData - m_TexData) &&
        DecompressNativeTextureFormat(m_TextureFormat, lw, lh, level, levelData, dw, dh, decoded.GetImageData());
    // A level that cannot be decoded still gives defined (transparent black) pixels.
    const ImageRef sub = GetSubImage(decoded, 0, 0, lw, lh);
    if (scale)
        BlitImage(*image, sub, kBlitFilterScale);
    else
    {
        BlitImage(*image, sub, kBlitCopy);
        PadImageEdges(*image, lw, lh);
    }
    return ok;
}

// Sends up to two device textures. main goes to m_TexID at a size the device accepts, with the
// picture stretched to fill it; padded goes to the id from GetTextureID, with the picture unscaled
// in a corner. If the source size fits the device, both simply borrow m_TexData.
void Texture2D::UploadTexture(bool forceFullUpload)
{
    if (m_TexData == nullptr)
    {
        ErrorStringWithID("No Texture memory available to upload", GetInstanceID());
        return;
    }
    // An empty texture stops here, ahead of the divisions by width and height.
    if (m_Width == 0 || m_Height == 0)
        return;
    if (m_TextureDimension == kTexDim1D || m_TextureDimension == kTexDimNone)
        m_TextureDimension = kTexDim2D;

    UploadImage main, padded;
    const int multiple = GetTextureSizeMultiple(m_TextureFormat);
    const bool asIs = m_Width % multiple == 0 && m_Height % multiple == 0 && (m_PowerOfTwo || CanUploadNonPowerOfTwo());
    const int levels = CountMipmaps();
    if (asIs)
    {
        main.data = padded.data = m_TexData;
        main.size = padded.size = m_CompleteImageSize * m_ImageCount;
        main.imageSize = padded.imageSize = m_CompleteImageSize;
        main.width = padded.width = m_Width;
        main.height = padded.height = m_Height;
        main.format = padded.format = m_TextureFormat;
        m_TexelSizeX = 1.0f / float(m_Width);
        m_TexelSizeY = 1.0f / float(m_Height);
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        if (m_UsageMode != kUsageAlwaysPadded)
        {
            // Stretching needs real pixels, so a compressed source is decoded and its main image
            // becomes RGBA32. The padded image keeps the compressed format, since its blocks are
            // copied whole.
            const TextureFormat mainFormat = compressed ? kTexFormatRGBA32 : m_TextureFormat;
            main.Allocate(ComputeDeviceTextureSize(m_Width, m_MipMap, mainFormat),
                          ComputeDeviceTextureSize(m_Height, m_MipMap, mainFormat), mainFormat, m_MipMap, m_ImageCount);
        }
        padded.Allocate(ComputeDeviceTextureSize(m_Width, m_MipMap, m_TextureFormat),
                        ComputeDeviceTextureSize(m_Height, m_MipMap, m_TextureFormat), m_TextureFormat, m_MipMap,
                        m_ImageCount);
        // main can have another format and so another device size than padded. Each gets its own
        // level count, so the loop does not write past the end of either chain.
        const int mainLevels = main.data ? (m_MipMap ? CalculateMipMapCount3D(main.width, main.height, 1) : 1) : 0;
        const int paddedLevels = m_MipMap ? CalculateMipMapCount3D(padded.width, padded.height, 1) : 1;
        for (int image = 0; image < m_ImageCount; ++image)
            for (int level = 0; level < levels; ++level)
            {
                if (level < mainLevels)
                {
                    const int w = std::max(main.width >> level, 1), h = std::max(main.height >> level, 1);
                    ImageRef target(w, h, ComputeRowBytes(w, main.format), main.format, main.Level(image, level));
                    // ExtractImage picks the source level itself. For 100x100 raised to 128x128,
                    // the 64x64 level is scaled down from source level 0.
                    ExtractImage(&target, true, image);
                }
                if (level >= paddedLevels)
                    continue;
                // The device chain can be longer than the stored one, and the last stored level
                // then serves again: with 7 stored levels, device level 7 is made from level 6.
                const int sourceLevel = std::min(level, DataMipCount() - 1);
                const uint8_t* source = LevelData(image, sourceLevel);
                const int sw = std::max(m_Width >> sourceLevel, 1), sh = std::max(m_Height >> sourceLevel, 1);
                const int pw = std::max(padded.width >> level, 1), ph = std::max(padded.height >> level, 1);
                if (compressed)
                {
                    // Only 4x4 block formats can be copied block by block; others stay cleared.
                    if (GetTextureSizeMultiple(m_TextureFormat) != 4 || !source)
                        continue;
                    CopyCompressedImage(m_TextureFormat, source, std::min(sw, pw), std::min(sh, ph),
                                        padded.Level(image, level), pw, ph, true);
                }
                else
                {
                    ImageRef target(pw, ph, ComputeRowBytes(pw, m_TextureFormat), m_TextureFormat,
                                    padded.Level(image, level));
                    ImageRef sourceRef;
                    if (GetImageRef(image, sourceLevel, &sourceRef))
                    {
                        BlitImage(target, sourceRef, kBlitCopy);
                        PadImageEdges(target, std::min(sw, pw), std::min(sh, ph));
                    }
                }
            }
        if (m_UsageMode == kUsageAlwaysPadded)
        {
            // The padded image becomes the main one, along with its ownership. Resetting padded
            // straight after is what stops the two Free calls below from freeing the same buffer
            // twice.
            main = padded;
            padded = UploadImage();
            padded.data = m_TexData;
            padded.size = m_CompleteImageSize * m_ImageCount;
            padded.width = m_Width;
            padded.height = m_Height;
            padded.format = m_TextureFormat;
        }
    }

    if (m_UsageMode == kUsageAlwaysPadded)
    {
        // In this mode there is one device texture, so the device and texel sizes must describe
        // the padded image actually sent.
        m_GLWidth = main.width;
        m_GLHeight = main.height;
        m_TexelSizeX = 1.0f / float(main.width);
        m_TexelSizeY = 1.0f / float(main.height);
    }
    // The global limit skips the largest levels, but at least one must remain: a limit of 3 on a
    // texture with one level skips none.
    const int skipped = std::min(GetMasterTextureLimit(), levels - 1);
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
    // Updating in place needs a texture already on the device, so the first upload, or a forced
    // one, asks for new storage.
    uint32_t flags = (forceFullUpload || !m_TextureUploaded) ? kUploadTextureDontUseSubImage : 0;
    if (m_InitFlags & kOSDrawingCompatible)
        flags |= kUploadTextureOSDrawingCompatible;
    TextureUpload2D(m_TexID, GetDimension(), main.data, main.size, main.width, main.height, main.format, levels, flags,
                    skipped, m_UsageMode, colorSpace);
    RecordTextureID(m_TexID, this);
    ApplySettingsTo(m_TexID);
    m_TextureUploaded = true;

    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_UsageMode != kUsageAlwaysPadded)
    {
        // The second texture has its own upload state, so the flags are worked out again. This
        // must happen before m_UnscaledTextureUploaded is set, or the first upload would look like
        // an update.
        flags = (forceFullUpload || !m_UnscaledTextureUploaded) ? kUploadTextureDontUseSubImage : 0;
        if (m_InitFlags & kOSDrawingCompatible)
            flags |= kUploadTextureOSDrawingCompatible;
        m_UnscaledTextureUploaded = true;
        TextureUpload2D(GetTextureID(), GetDimension(), padded.data, padded.size, padded.width, padded.height,
                        padded.format, levels, flags, skipped, m_UsageMode, colorSpace);
        RecordTextureID(GetTextureID(), this);
        ApplySettingsTo(GetTextureID());
    }
    main.Free();
    padded.Free();
    // The device now has the pixels, so a non-readable texture gives up its CPU copy. This comes
    // after both uploads because they may read m_TexData directly. Pixel access from here on fails
    // in CheckHasPixelData.
    if (!m_IsReadable)
    {
        FreePixelData();
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ApplySettings()
{
    ApplySettingsTo(m_TexID);
    if (m_UnscaledTextureUploaded)
        ApplySettingsTo(GetTextureID());
    // Sent once after both device textures have their settings, as ApplySettingsTo tells nobody
    // itself.
    NotifyMipBiasChanged();
}

void Texture2D::Apply()
{
    RebuildMipmaps();
    UploadTexture(false);
}

void Texture2D::UpdateImageData()
{
    UploadTexture(false);
}

// Rewrites the smaller levels of every image from level 0 in the CPU copy, so pixels set by hand
// in those levels are lost. The device sees the result only after an upload.
void Texture2D::RebuildMipmaps()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorStringWithID("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    for (int i = 0; i < m_ImageCount; ++i)
        CreateMipMaps(m_TexData + size_t(i) * m_CompleteImageSize, m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::FinishLoad(int mode)
{
    if ((mode == kFinishLoadDefault || mode == kFinishLoadCreated) && m_TexData == nullptr)
        return;
    // In the threaded case the queue may have uploaded this texture already, and it is not sent
    // again.
    if ((mode & kFinishLoadThreaded) && m_TextureUploaded)
        return;
    if (m_TexData == nullptr)
        return;
    UploadTexture(false);
}

void Texture2D::UnloadFromDevice(bool forceUnloadAll)
{
    // An unreloadable texture keeps its device copy unless forced, because ReloadToDevice will not
    // bring it back.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    ReleaseDeviceTextures();
}

void Texture2D::ReloadToDevice()
{
    if (m_IsUnreloadable)
        return;
    // Forces a full upload, since the device storage may just have been released by
    // UnloadFromDevice.
    if (m_TexData != nullptr)
        UploadTexture(true);
    // Without a CPU copy the image comes from the object's file again:
    // reading it back uploads it (FinishLoad) and drops the copy again.
    else if (IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(this);
}

void Texture2D::ApplyChanges(bool updateMipMaps, bool makeNoLongerReadable)
{
    // Must precede the upload: UploadTexture checks m_IsReadable at its end to decide whether to
    // drop the CPU copy. Changed pixels are then on the device alone, so the texture is also
    // marked unreloadable.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Compressed textures go up with the levels they have, because RebuildMipmaps would only
    // report an error for them.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipMaps)
        Apply();
    else
        UpdateImageData();
}

// Reports an error when there are no pixels, worded by whether the texture counts as readable, so
// callers can return without a message of their own.
bool Texture2D::CheckHasPixelData() const
{
    if (m_TexData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringWithID(FormatString("Texture '%s' has no data", GetName()).c_str(), GetInstanceID());
    else
        ErrorStringWithID(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       GetName())
                              .c_str(),
                          GetInstanceID());
    return false;
}

// Changes level 0 of the CPU copy only; Apply is needed to rebuild the smaller levels and show the
// change. The wrap mode decides how x and y outside the image are treated.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(
            FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str());
        return;
    }
    ImageRef ref;
    if (!GetImageRef(image, 0, &ref))
    {
        ErrorString(IsCompressedTextureFormat(m_TextureFormat) ? kUnsupportedWriteMessage
                                                               : "Unable to retrieve image reference");
        return;
    }
    SetImagePixel(ref, x, y, m_TextureSettings.m_WrapMode == kTexWrapClamp, color);
}

// Every failure returns opaque white after an error, so a caller cannot tell it from a white
// pixel.
ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    const ColorRGBAf white(1, 1, 1, 1);
    if (!CheckHasPixelData())
        return white;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(
            FormatString("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str());
        return white;
    }
    return ColorRGBAf(GetImagePixel(LevelData(image, 0), m_Width, m_Height, m_TextureFormat,
                                    m_TextureSettings.m_WrapMode == kTexWrapClamp, x, y));
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBAf white(1, 1, 1, 1);
    if (!CheckHasPixelData())
        return white;
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(
            FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_ImageCount - 1)
                .c_str());
        return white;
    }
    return GetImagePixelBilinear(LevelData(image, 0), m_Width, m_Height, m_TextureFormat,
                                 m_TextureSettings.m_WrapMode == kTexWrapClamp, u, v);
}

void Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors,
                          int mipLevel, int image)
{
    // An empty block is not an error, even on a texture without pixels, so this test comes before
    // the others.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckHasPixelData())
        return;
    // The level must exist both on the device and in the stored data, since the two counts can
    // differ.
    if (mipLevel < 0 || mipLevel >= std::min(CountMipmaps(), DataMipCount()))
    {
        ErrorString("Invalid mip level");
        return;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(
            FormatString("SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str());
        return;
    }
    SetImagePixels(const_cast<uint8_t*>(LevelData(image, mipLevel)), std::max(m_Width >> mipLevel, 1),
                   std::max(m_Height >> mipLevel, 1), m_TextureFormat, x, y, blockWidth, blockHeight, colorCount,
                   colors);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mipLevel, ColorRGBAf* output,
                          int image) const
{
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!CheckHasPixelData())
        return false;
    if (mipLevel < 0 || mipLevel >= std::min(CountMipmaps(), DataMipCount()))
    {
        ErrorString("Invalid mip level");
        return false;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(
            FormatString("GetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str());
        return false;
    }
    return GetImagePixels(LevelData(image, mipLevel), std::max(m_Width >> mipLevel, 1),
                          std::max(m_Height >> mipLevel, 1), m_TextureFormat, x, y, blockWidth, blockHeight, output);
}

// Reads one whole level of image 0, so output must have room for level width times height colors.
// Bad levels and missing pixels return false without an error message.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* output) const
{
    const uint8_t* level = LevelData(0, mipLevel);
    if (level == nullptr || output == nullptr)
        return false;
    const int lw = std::max(m_Width >> mipLevel, 1), lh = std::max(m_Height >> mipLevel, 1);
    ImageRef destination(lw, lh, lw * 4, kTexFormatRGBA32, output);
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        ImageRef source;
        if (!GetImageRef(0, mipLevel, &source))
            return false;
        BlitImage(destination, source, kBlitCopy);
        return true;
    }
    const int minimum = GetMinimumTextureSize(m_TextureFormat);
    // Some formats decode to no less than a minimum size, so small levels are decoded into a
    // larger temporary image. Only the level's own part is copied out, which keeps output from
    // being overrun.
    const int dw = std::max(RoundUp(lw, 4), minimum), dh = std::max(RoundUp(lh, 4), minimum);
    Image decoded(dw, dh, kTexFormatRGBA32);
    std::memset(decoded.GetImageData(), 0, size_t(dw) * dh * 4);
    const size_t available = m_TexDataBytes - size_t(level - m_TexData);
    const bool ok =
        GetDecompressSourceSize(m_TextureFormat, lw, lh) <= available &&
        DecompressNativeTextureFormat(m_TextureFormat, lw, lh, mipLevel, level, dw, dh, decoded.GetImageData());
    BlitImage(destination, GetSubImage(decoded, 0, 0, lw, lh), kBlitCopy);
    return ok;
}

// Replaces a whole level or nothing: colorCount must equal width times height exactly, 16 for a
// 4x4 level. The 64-bit product avoids overflow, and GetImageRef runs first so that the sizes
// compared are valid.
void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int colorCount)
{
    ImageRef level;
    if (!GetImageRef(0, mipLevel, &level) || colors == nullptr ||
        int64_t(colorCount) != int64_t(level.GetWidth()) * level.GetHeight())
        return;
    BlitImage(level,
              ImageRef(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, kTexFormatRGBA32,
                       const_cast<ColorRGBA32*>(colors)),
              kBlitCopy);
}

// Copies a rectangle from the active render target, or from the back buffer if none is active,
// into level 0 of the CPU copy. An upload is still needed before the device texture changes.
void Texture2D::ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX,
                           int destinationY, bool flip, bool rebuildMipMap)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorString("Trying to read pixels out of bounds");
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorString("Negative read pixels rectangle width|height");
        return;
    }
    const bool fromBackBuffer = RenderTexture::GetActive() == nullptr;
    if (fromBackBuffer && !TextureDeviceInsideFrame())
        ErrorString("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    if (image < 0 || image >= m_ImageCount)
    {
        ErrorString(
            FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, m_ImageCount - 1)
                .c_str());
        return;
    }
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatARGB32 &&
        m_TextureFormat != kTexFormatAlpha8)
    {
        ErrorString("Unsupported image format - the texture needs to be ARGB32 or RGB24");
        return;
    }
    ImageRef ref;
    if (!GetImageRef(image, 0, &ref))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    // Source positions on the back buffer count from the screen viewport.
    int viewport[4];
    if (fromBackBuffer && GetBackBufferViewport(viewport))
    {
        sourceX += viewport[0];
        sourceY += viewport[1];
    }
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    // Cuts the rectangle at the texture's edge: 64 pixels wanted at destination 100 in a 128 wide
    // texture leave 28. Nothing left is not an error.
    width = std::min(width, m_Width - destinationX);
    height = std::min(height, m_Height - destinationY);
    if (width <= 0 || height <= 0)
        return;
    TextureReadbackImage(ref, sourceX, sourceY, width, height, destinationX, destinationY);
    // Turns over just the rectangle that was read, so the pixels around it stay as they were.
    if (flip)
        FlipImageY(GetSubImage(ref, destinationX, destinationY, width, height));
    if (rebuildMipMap && m_MipMap)
        RebuildMipmaps();
}

// Shared first step of both encoders: gives a view of image 0, level 0 without copying. The view
// is valid only while the pixel buffer lives.
bool Texture2D::GetEncodableImage(ImageRef* out) const
{
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        ErrorString(kUnsupportedWriteMessage);
        return false;
    }
    if (!GetImageRef(0, 0, out))
    {
        ErrorString("Unable to retrieve image reference");
        return false;
    }
    return true;
}

bool Texture2D::EncodeToPNG(DynamicArray<uint8_t>& output) const
{
    ImageRef ref;
    if (!GetEncodableImage(&ref))
        return false;
    if (!ConvertImageToPNGBuffer(ref, output))
    {
        ErrorString("Failed to encode to PNG");
        return false;
    }
    return true;
}

namespace
{
// One flag for the whole program, atomic so that threads can read it without a lock. Revoking is
// one-way apart from the test reset.
std::atomic<bool> g_ScreenReadPermitted{true};
}

bool IsScreenReadPermitted()
{
    return g_ScreenReadPermitted.load();
}

void RevokeScreenReadPermission()
{
    g_ScreenReadPermitted = false;
}

void ResetScreenReadPermissionForTests()
{
    g_ScreenReadPermitted = true;
}

bool Texture2D::EncodeToJPG(DynamicArray<uint8_t>& output, int quality) const
{
    ImageRef ref;
    if (!GetEncodableImage(&ref))
        return false;
    if (!ConvertImageToJPGBuffer(ref, output, quality))
    {
        ErrorString("Failed to encode to JPG");
        return false;
    }
    return true;
}

// Old pixels are not carried over: InitTexture makes a new buffer with a single image, holding
// only its fill pattern. If it fails, the texture keeps its previous contents.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    if (!m_IsReadable)
    {
        ErrorString("Texture is not readable.");
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringWithID("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, mipMap ? kMipmapMask : 0, 1, 0);
}

bool Texture2D::Compress(bool)
{
    if (!m_IsReadable)
    {
        ErrorString(FormatString("Texture '%s' is not readable, Compress will not work. You can make the texture "
                                 "readable in the Texture Import Settings.",
                                 GetName())
                        .c_str());
        return false;
    }
    return true;
}

// Puts the texture in the upload queue; the upload itself happens in UploadQueuedTextures. The
// short sleep comes after the unlock, so it does not hold up others waiting for the mutex.
void Texture2D::ThreadAwake()
{
    UploadQueue& q = GetUploadQueue();
    q.mutex.Lock();
    q.textures.push_back(this);
    q.mutex.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Takes the whole queue in one swap and uploads it. The amount of pixel data decides whether the
// lock is held during the uploads.
void UploadQueuedTextures()
{
    UploadQueue& q = GetUploadQueue();
    q.mutex.Lock();
    std::vector<Texture2D*> batch;
    batch.swap(q.textures);
    size_t bytes = 0;
    for (Texture2D* t : batch)
        bytes += size_t(std::max(t->GetCompleteImageSize(), 0)) * size_t(std::max(t->GetImageCount(), 0));
    bool locked = true;
    // The limit is 512 KiB. One 256x256 RGBA32 image is 256 KiB, so the lock is released at once;
    // a 1024x1024 one is 4 MiB, so it stays held and ThreadAwake waits until the uploads finish.
    if (bytes <= 0x80000)
    {
        q.mutex.Unlock();
        locked = false;
    }
    // Textures without pixels are passed over, as UploadTexture would report an error for them.
    for (Texture2D* t : batch)
        if (t->HasPixelData())
            t->UploadTexture(false);
    if (locked)
        q.mutex.Unlock();
}

// Builds the object in memory supplied by the caller, which must be large enough and aligned for
// Texture2D.
Texture2D* ConstructTexture2D(void* memory, MemoryLabel label)
{
    return new (memory) Texture2D(label, kCreateObjectDefault);
}

namespace
{
// The device's upload path converts and decodes through these: the format
// tables and decoders live here, above the device.
int DeviceComputeImageSize(int width, int height, int format)
{
    return ComputeImageSize(width, height, TextureFormat(format));
}

// Converts between plain pixel formats at the same size. Compressed formats are refused because a
// blit works on pixel rows. The source loses its const only to fit ImageRef; it is the blit's
// input.
bool DeviceConvertImage(const uint8_t* source, int sourceFormat, uint8_t* destination, int destinationFormat, int width,
                        int height)
{
    const TextureFormat from = TextureFormat(sourceFormat);
    const TextureFormat to = TextureFormat(destinationFormat);
    if (IsCompressedTextureFormat(from) || IsCompressedTextureFormat(to))
        return false;
    const ImageRef src(width, height, ComputeRowBytes(width, from), from, const_cast<uint8_t*>(source));
    const ImageRef dst(width, height, ComputeRowBytes(width, to), to, destination);
    BlitImage(dst, src, kBlitCopy);
    return true;
}

bool DeviceDecompressImage(int format, int width, int height, int mipLevel, const void* source, int destinationWidth,
                           int destinationHeight, void* destination)
{
    return DecompressNativeTextureFormat(TextureFormat(format), width, height, mipLevel, source, destinationWidth,
                                         destinationHeight, destination);
}
} // namespace

// Must run before the device needs to convert or decode an image during an upload.
// RegisterTextureClasses calls it.
void InstallTextureImageHooks()
{
    TextureImageHooks hooks;
    hooks.computeImageSize = &DeviceComputeImageSize;
    hooks.convertImage = &DeviceConvertImage;
    hooks.decompressImage = &DeviceDecompressImage;
    SetTextureImageHooks(hooks);
}

namespace
{
// Materials keep textures by instance ID; the shader runtime resolves them
// here (loading from disk when needed).
ShaderTexture* ResolveShaderTexture(int instanceID)
{
    // The cast gives null both for a missing object and for one that is not a texture. Otherwise
    // it yields the ShaderTexture part of the object, which is a second base of Texture.
    return dynamic_cast<Texture*>(DereferenceInstanceID(instanceID));
}
} // namespace

void RegisterTextureClasses()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a repeated or nested call returns at once and nothing is
    // registered twice.
    registered = true;
    SetShaderTextureResolver(&ResolveShaderTexture);
    InstallTextureImageHooks();
    EnsureTextureTransferRegistered();
    RegisterClassCallbacks(
        kClassTexture, [] { RegisterObjectClass<Texture>(); }, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(
        kClassTexture2D, [] { RegisterObjectClass<Texture2D>(); }, nullptr, nullptr, nullptr);
    RegisterRenderTextureClasses();
    RegisterCubemapClasses();
    RegisterTexture3DClasses();
    RegisterComputeShaderClasses();
    RegisterSparseTextureClasses();
    RegisterProceduralClasses();
}
