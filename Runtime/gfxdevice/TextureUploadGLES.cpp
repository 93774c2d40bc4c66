/*
 * Chooses a GL format for an engine texture format, converts or decompresses pixels the driver
 * cannot take, and uploads them. A static table gives the GL enums or a fallback format;
 * ChooseTextureUploadFormatGLES2 weighs it against the driver's caps, and UploadLevel carries out
 * that choice for one mip level. The 2D and cube uploads walk the mip chain through the source
 * bytes, share one scratch buffer between levels and record the total size. Installed hooks are
 * tried before the built-in code for sizes and conversions. The GL calls act on the texture bound
 * through the device just before.
 */
#include "Runtime/gfxdevice/TextureUploadGLES.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
TextureImageHooks g_Hooks;

enum : GLenum
{
    kGLSRGB = 0x8C40,
    kGLSRGBAlpha = 0x8C42,
    kGLBGRA = 0x80E1,
    kGLHalfFloatOES = 0x8D61,
    kGLDXT1 = 0x83F0,
    kGLDXT1sRGB = 0x8C4C,
    kGLDXT3 = 0x83F2,
    kGLDXT3sRGB = 0x8C4E,
    kGLDXT5 = 0x83F3,
    kGLDXT5sRGB = 0x8C4F,
    kGLPVRTC_RGB4 = 0x8C00,
    kGLPVRTC_RGB2 = 0x8C01,
    kGLPVRTC_RGBA4 = 0x8C02,
    kGLPVRTC_RGBA2 = 0x8C03,
    kGLETC1 = 0x8D64,
    kGLATC_RGB = 0x8C92,
    kGLATC_RGBA = 0x87EE,
};

// Formats without a row have no GL enum and fall back to format 4.
const TextureUploadFormatGLES2 kNone = {0, 0, 0, 4};

// The columns are the linear format, the sRGB format, the pixel type and the fallback. A GL format
// of 0 means no direct upload, and the last column then names the format to convert to, as 8 goes
// to 3. A fallback of 0 is read as 4 by ChooseTextureUploadFormatGLES2.
TextureUploadFormatGLES2 MakeRow(int format)
{
    switch (format)
    {
    case 1: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case 2: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 3: return {GL_RGB, kGLSRGB, GL_UNSIGNED_BYTE, 0};
    case 4: return {GL_RGBA, kGLSRGBAlpha, GL_UNSIGNED_BYTE, 0};
    case 5: return {0, 0, 0, 4};
    case 6: return {GL_RGBA, kGLSRGBAlpha, kGLHalfFloatOES, 4};
    case 7: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case 8: return {0, 0, 0, 3};
    case 9: return {0, 0, 0, 1};
    case 10: return {kGLDXT1, kGLDXT1sRGB, 0, 0};
    case 11: return {kGLDXT3, kGLDXT3sRGB, 0, 0};
    case 12: return {kGLDXT5, kGLDXT5sRGB, 0, 0};
    case 13: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 14: return {kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 0};
    // Rows 30 to 36 have no sRGB format, so UploadLevel reports them as not supported when they
    // are uploaded directly in an sRGB colour space.
    case 30: return {kGLPVRTC_RGB2, 0, 0, 0};
    case 31: return {kGLPVRTC_RGBA2, 0, 0, 0};
    case 32: return {kGLPVRTC_RGB4, 0, 0, 0};
    case 33: return {kGLPVRTC_RGBA4, 0, 0, 0};
    case 34: return {kGLETC1, 0, 0, 0};
    case 35: return {kGLATC_RGB, 0, 0, 0};
    case 36: return {kGLATC_RGBA, 0, 0, 0};
    default: return kNone;
    }
}

struct UploadTable
{
    TextureUploadFormatGLES2 rows[kTexFormatCount];
    UploadTable()
    {
        for (int f = 0; f < kTexFormatCount; ++f)
            rows[f] = MakeRow(f);
    }
};

const UploadTable& Table()
{
    // Built on the first call; the language makes this initialisation thread-safe.
    static const UploadTable table;
    return table;
}

// Bytes per pixel of the uncompressed formats (0 for the others).
int BytesPerPixel(int format)
{
    switch (format)
    {
    case 1: return 1;
    case 2:
    case 7:
    case 9:
    case 13: return 2;
    case 3:
    case 8: return 3;
    case 4:
    case 5:
    case 14: return 4;
    case 6: return 16;
    default: return 0;
    }
}

bool IsPVRTC(int format)
{
    return format >= 30 && format <= 33;
}

void ReportFormatNotSupported(int format)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Format not supported: %u!", (unsigned)format);
    ErrorString(text);
}

// Conversions this library does itself when the texture layer installed none.
bool ConvertBuiltin(const uint8_t* src, int srcFormat, uint8_t* dst, int dstFormat, int width, int height)
{
    // Widened before multiplying, so a large image does not overflow int.
    const size_t pixels = (size_t)width * (size_t)height;
    if (srcFormat == 5 && dstFormat == 4)
    {
        for (size_t i = 0; i < pixels; ++i, src += 4, dst += 4)
        {
            // Moves the leading alpha to the end: bytes 255, 10, 20, 30 become 10, 20, 30, 255.
            dst[0] = src[1];
            dst[1] = src[2];
            dst[2] = src[3];
            dst[3] = src[0];
        }
        return true;
    }
    if (srcFormat == 8 && dstFormat == 3)
    {
        for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        return true;
    }
    return false;
}

// One level into the upload format; blank with an error when nothing can
// convert it (never uninitialised memory).
void ConvertLevel(const uint8_t* src, int srcFormat, uint8_t* dst, int dstFormat, int width, int height)
{
    // A hook that returns false is no failure yet: the built-in conversions get their turn next.
    if (g_Hooks.convertImage && g_Hooks.convertImage(src, srcFormat, dst, dstFormat, width, height))
        return;
    if (ConvertBuiltin(src, srcFormat, dst, dstFormat, width, height))
        return;
    // Blanking the level lets the upload carry on with a defined image instead of stopping.
    std::memset(dst, 0, (size_t)TextureLevelSizeGLES(width, height, dstFormat));
    char text[96];
    std::snprintf(text, sizeof(text), "Texture format %d cannot be converted for upload", srcFormat);
    ErrorString(text);
}

void DecompressLevel(int format, const uint8_t* src, int width, int height, int level, uint8_t* dst, int dstWidth,
                     int dstHeight)
{
    // The destination holds dstWidth by dstHeight RGBA32 pixels, which can be more than the level
    // itself has.
    if (g_Hooks.decompressImage && g_Hooks.decompressImage(format, width, height, level, src, dstWidth, dstHeight, dst))
        return;
    std::memset(dst, 0, (size_t)dstWidth * (size_t)dstHeight * 4);
    char text[96];
    std::snprintf(text, sizeof(text), "Texture format %d cannot be decompressed; uploading a blank image", format);
    ErrorString(text);
}

// One block reused over the levels of an upload. It grows but never shrinks, and old contents are
// not kept on growth. A pointer from Get holds until a larger request or the end of the buffer's
// life. Since mip levels shrink, the first one uploaded usually sets the size.
class ScratchBuffer
{
public:
    ~ScratchBuffer()
    {
        if (m_Data)
            FreeWithLabel(m_Data, kMemTexture);
    }
    uint8_t* Get(size_t bytes)
    {
        if (bytes > m_Size)
        {
            if (m_Data)
                FreeWithLabel(m_Data, kMemTexture);
            m_Data = (uint8_t*)MallocWithLabel(bytes, 16, kMemTexture, 0, __FILE__, __LINE__);
            m_Size = bytes;
        }
        return m_Data;
    }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
};

const void* TextureKey(TextureID texture)
{
    // The id is turned into a pointer just to serve as a key for the allocation records; it is not
    // an address.
    return reinterpret_cast<const void*>((uintptr_t)texture);
}

// Uploads one level to a target; false when the format has no GL format.
bool UploadLevel(GLenum target, int glLevel, const TextureUploadChoice& choice, int sourceFormat, const uint8_t* src,
                 int width, int height, int level, int colorSpace, bool swapDXT, ScratchBuffer& scratch)
{
    // Colour spaces 1 and 2 pick the sRGB column of the table, other values the linear one.
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const uint8_t* data = src;
    int w = width, h = height;
    if (choice.decompress)
    {
        // Block formats store whole 4x4 blocks, so a 2x1 level still decodes to 4x4 pixels, 64
        // bytes.
        w = std::max(width, 4);
        h = std::max(height, 4);
        uint8_t* buffer = scratch.Get((size_t)w * h * 4);
        DecompressLevel(sourceFormat, src, width, height, level, buffer, w, h);
        // Reverses the four bytes of a pixel, 1, 2, 3, 4 to 4, 3, 2, 1. The 2D upload asks for
        // this and the cube upload does not.
        if (swapDXT && (sourceFormat == 11 || sourceFormat == 12))
        {
            ConsolePrintf("swapping DXT channels\n");
            for (size_t i = 0; i < (size_t)width * height; ++i)
                std::reverse(buffer + i * 4, buffer + i * 4 + 4);
        }
        if (choice.uploadFormat != 4)
        {
            // Decoders give RGBA32; an upload format other than that is converted once more.
            uint8_t* converted = (uint8_t*)MallocWithLabel((size_t)TextureLevelSizeGLES(w, h, choice.uploadFormat) + 16,
                                                           16, kMemTempAlloc, 0, __FILE__, __LINE__);
            ConvertLevel(buffer, 4, converted, choice.uploadFormat, w, h);
            std::memcpy(buffer, converted, (size_t)TextureLevelSizeGLES(w, h, choice.uploadFormat));
            FreeWithLabel(converted, kMemTempAlloc);
        }
        data = buffer;
    }
    else if (choice.uploadFormat != sourceFormat)
    {
        uint8_t* buffer = scratch.Get((size_t)TextureLevelSizeGLES(width, height, choice.uploadFormat) + 16);
        ConvertLevel(src, sourceFormat, buffer, choice.uploadFormat, width, height);
        data = buffer;
    }
    // Looked up by the upload format, since the data may no longer be in the source format.
    const TextureUploadFormatGLES2& row = GetTextureUploadFormatGLES2(choice.uploadFormat);
    const GLenum format = srgb ? row.srgbFormat : row.linearFormat;
    if ((GLint)format <= 0)
    {
        ReportFormatNotSupported((unsigned)choice.uploadFormat);
        return false;
    }
    if (choice.compressedUpload)
        glCompressedTexImage2D(target, glLevel, format, w, h, 0, CompressedLevelSizeGLES2(choice.uploadFormat, w, h),
                               data);
    else
    {
        // Format 14 is stored as GL_RGBA with just the client data in BGRA order. The others pass
        // one enum twice, because OpenGL ES 2 wants the internal format and the format to match.
        const GLint internal = choice.uploadFormat == 14 ? GL_RGBA : (GLint)format;
        glTexImage2D(target, glLevel, internal, w, h, 0, format, row.type, data);
    }
    return true;
}
} // namespace

bool ConvertTextureImageGLES(const uint8_t* source, int sourceFormat, uint8_t* destination, int destinationFormat,
                             int width, int height)
{
    if (g_Hooks.convertImage &&
        g_Hooks.convertImage(source, sourceFormat, destination, destinationFormat, width, height))
        return true;
    // Unlike ConvertLevel, a conversion nobody can do is neither blanked nor reported here; the
    // caller has to act on false.
    return ConvertBuiltin(source, sourceFormat, destination, destinationFormat, width, height);
}

void SetTextureImageHooks(const TextureImageHooks& hooks)
{
    // Replaces the whole set, so a null member switches that hook off and brings back the built-in
    // behaviour.
    g_Hooks = hooks;
}

const TextureImageHooks& GetTextureImageHooks()
{
    return g_Hooks;
}

const TextureUploadFormatGLES2& GetTextureUploadFormatGLES2(int format)
{
    // Callers may pass any number: one out of range gets the empty row instead of reading past the
    // table.
    if (format < 0 || format >= kTexFormatCount)
        return kNone;
    return Table().rows[format];
}

bool IsBlockCompressedFormatGLES2(int format)
{
    // Formats 38 to 59 count as compressed but have no row in the table, so they are decompressed
    // to format 4. CompressedLevelSizeGLES2 answers 0 for them, which leaves their real size to
    // the computeImageSize hook.
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

TextureUploadChoice ChooseTextureUploadFormatGLES2(int format)
{
    TextureUploadChoice c{format, IsBlockCompressedFormatGLES2(format), false};
    const TextureUploadFormatGLES2& row = GetTextureUploadFormatGLES2(format);
    // Direct upload needs both a GL format and the driver's support; the range test guards the
    // caps array.
    if ((GLint)row.linearFormat > 0 && format >= 0 && format < kTexFormatCount &&
        gGraphicsCaps.supportsTextureFormat[format])
        return c;
    // Format 8 goes to 3 by its row, while an unsupported 7 has no fallback and goes to 4. An
    // unsupported 34 also ends at 4, but through decompression rather than conversion.
    c.uploadFormat = row.fallback > 0 ? row.fallback : 4;
    if (c.compressedUpload)
    {
        c.compressedUpload = false;
        c.decompress = true;
        if (IsPVRTC(format))
            ConsolePrintf("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format >= 10 && format <= 12)
            ConsolePrintf("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == 34)
            ConsolePrintf("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == 35 || format == 36)
            ConsolePrintf("WARNING: ATC texture format is not supported, decompressing texture\n");
    }
    return c;
}

int CompressedLevelSizeGLES2(int format, int width, int height)
{
    // Sizes round up to whole blocks: 10x10 pixels take 3 by 3 blocks, so 72 bytes at 8 per block
    // and 144 at 16.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case 10:
    case 34:
    case 35: return blocks * 8;
    case 11:
    case 12:
    case 36: return blocks * 16;
    case 30:
    // PVRTC has a minimum size: 8x8 at 2 bits per pixel counts as 16x8, 256 bits or 32 bytes. At 4
    // bits the minimum is 8x8, again 32 bytes.
    case 31: return (std::max(width, 16) * 2 * std::max(height, 8) + 7) / 8;
    case 32:
    case 33: return (std::max(width, 8) * 4 * std::max(height, 8) + 7) / 8;
    default: return 0;
    }
}

int TextureLevelSizeGLES(int width, int height, int format)
{
    // The hook overrides both calculations below, so level offsets follow the layout of whoever
    // installed it.
    if (g_Hooks.computeImageSize)
        return g_Hooks.computeImageSize(width, height, format);
    if (IsBlockCompressedFormatGLES2(format))
        return CompressedLevelSizeGLES2(format, width, height);
    return std::max(width, 0) * std::max(height, 0) * BytesPerPixel(format);
}

bool GetTextureUploadGLFormat(int format, GLenum& glFormat, GLenum& glType)
{
    const TextureUploadFormatGLES2& row = GetTextureUploadFormatGLES2(format);
    // The outputs are written just on success. Compressed formats are refused because they have no
    // pixel type.
    if ((GLint)row.linearFormat <= 0 || IsBlockCompressedFormatGLES2(format))
        return false;
    glFormat = row.linearFormat;
    glType = row.type;
    return true;
}

void BlitRGBA32Rows(const uint8_t* rgba, int width, int height, uint8_t* destination, int rowBytes, int format)
{
    for (int y = 0; y < height; ++y)
    {
        // Source rows are tightly packed, while rowBytes lets destination rows carry padding.
        const uint8_t* s = rgba + (size_t)y * width * 4;
        uint8_t* d = destination + (size_t)y * rowBytes;
        for (int x = 0; x < width; ++x, s += 4)
        {
            switch (format)
            {
            case 1: *d++ = s[3]; break;
            case 3:
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d += 3;
                break;
            case 4:
                std::memcpy(d, s, 4);
                d += 4;
                break;
            case 5:
                d[0] = s[3];
                d[1] = s[0];
                d[2] = s[1];
                d[3] = s[2];
                d += 4;
                break;
            case 7:
            {
                // Keeps the top 5, 6 and 5 bits: 255, 128, 64 becomes 31, 32, 8, packed as 0xFC08.
                // The copy by memcpy avoids a 16-bit store to an odd address.
                const uint16_t v = (uint16_t)(((s[0] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[2] >> 3));
                std::memcpy(d, &v, 2);
                d += 2;
                break;
            }
            // A format not listed ends the whole call at the first pixel and leaves the
            // destination as it was.
            default: return;
            }
        }
    }
}

GLuint GetOrCreateGLTextureName(GfxDevice& device, TextureID texture)
{
    GLuint name = (GLuint)device.GetNativeTexturePointer(texture);
    if (name == 0)
    {
        glGenTextures(1, &name);
        // Registering the new name lets the device find it by the texture id, which the SetTexture
        // calls after this depend on.
        device.RegisterExternalTexture(texture, (intptr_t)name);
    }
    return name;
}

void UploadTexture2DGLES2(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int width,
                          int height, int format, int mipCount, int skipMipLevels, int colorSpace)
{
    if (width <= 0 || height <= 0 || format <= 0 || format >= kTexFormatCount)
    {
        ErrorString("Texture upload with an empty size or an unknown format");
        return;
    }
    const TextureUploadChoice choice = ChooseTextureUploadFormatGLES2(format);
    // Dropping the old record first makes a repeated upload replace the recorded size instead of
    // adding to it.
    UnregisterAllocation(TextureKey(texture), __FILE__, __LINE__);
    GetOrCreateGLTextureName(device, texture);
    // The GL calls below act on the bound texture, so the name must exist and be bound before
    // them.
    device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
    // Rows are packed without padding. With GL's default alignment of 4, a row of three RGB
    // pixels, 9 bytes, would be read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (gGraphicsCaps.hasMipMaxLevel)
        glTexParameteri(GL_TEXTURE_2D, 0x813D /* GL_TEXTURE_MAX_LEVEL_APPLE */, std::max(mipCount - 1, 0));
    if (mipCount < 1)
    {
        RegisterAllocation(TextureKey(texture), 0, nullptr, __FILE__, __LINE__);
        return;
    }
    // At least the smallest level stays: with 3 levels, a request to skip 5 becomes 2.
    const int skip = std::clamp(skipMipLevels, 0, mipCount - 1);
    int dropped = 0;
    ScratchBuffer scratch;
    size_t offset = 0;
    int w = width, h = height;
    for (int level = 0; level < mipCount; ++level)
    {
        // Measured in the source format, because the offset walks the source data even when
        // another format is uploaded.
        const size_t levelSize = (size_t)std::max(TextureLevelSizeGLES(w, h, format), 0);
        const bool skipped = level < skip;
        const bool tooLarge = !skipped && (w > gGraphicsCaps.maxTextureSize || h > gGraphicsCaps.maxTextureSize);
        if (!skipped && !tooLarge)
        {
            // Checked just for levels that are really read; skipped ones move the offset without
            // touching the data.
            if (!data || offset + levelSize > (size_t)std::max(dataSize, 0))
            {
                ErrorString("Texture data is smaller than its size and mip count need");
                return;
            }
            // GL levels must start at 0, so skipped and dropped ones are subtracted. With a limit
            // of 2048 and no skipping, a 4096 texture drops level 0 and its level 1 becomes GL
            // level 0.
            if (!UploadLevel(GL_TEXTURE_2D, level - skip - dropped, choice, format, data + offset, w, h, level,
                             colorSpace, true, scratch))
                return;
        }
        else if (tooLarge)
            ++dropped;
        offset += levelSize;
        // Halves with rounding down but not below 1: 5x2 goes to 2x1, then 1x1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    // The recorded size is the source bytes of the whole chain, skipped and dropped levels
    // included.
    RegisterAllocation(TextureKey(texture), offset, nullptr, __FILE__, __LINE__);
}

void UploadTextureSubData2DGLES2(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                 int x, int y, int width, int height, int format, int colorSpace)
{
    const TextureUploadChoice choice = ChooseTextureUploadFormatGLES2(format);
    // No GL name is created here: a partial update needs storage that an earlier full upload has
    // set up.
    if (device.GetNativeTexturePointer(texture) == 0 || !data || width <= 0 || height <= 0)
        return;
    if (IsBlockCompressedFormatGLES2(format))
        return; // sub-rectangles of compressed formats are not updated on this device
    if ((size_t)TextureLevelSizeGLES(width, height, format) > (size_t)std::max(dataSize, 0))
    {
        ErrorString("Texture data is smaller than its size and mip count need");
        return;
    }
    device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
    // GL changes the texture on the active unit, so unit 0, where the texture was just set, is
    // made active.
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ScratchBuffer scratch;
    const uint8_t* pixels = data;
    // Just the rectangle is converted, to the same format a full upload would choose, so it
    // matches the stored image.
    if (choice.uploadFormat != format)
    {
        uint8_t* buffer = scratch.Get((size_t)TextureLevelSizeGLES(width, height, choice.uploadFormat) + 16);
        ConvertLevel(data, format, buffer, choice.uploadFormat, width, height);
        pixels = buffer;
    }
    const TextureUploadFormatGLES2& row = GetTextureUploadFormatGLES2(choice.uploadFormat);
    const GLenum glFormat = (colorSpace == 1 || colorSpace == 2) ? row.srgbFormat : row.linearFormat;
    if ((GLint)glFormat <= 0)
    {
        ReportFormatNotSupported((unsigned)choice.uploadFormat);
        return;
    }
    // The level goes to GL unchanged, so it counts from the level that GL holds as 0.
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat, row.type, pixels);
}

void UploadTextureCubeGLES2(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                            int size, int format, int mipCount, int colorSpace)
{
    const TextureUploadChoice choice = ChooseTextureUploadFormatGLES2(format);
    // The product is taken in 64 bits: six faces of 400,000,000 bytes would overflow an int.
    if (!data || size <= 0 || faceDataSize <= 0 || (int64_t)faceDataSize * 6 > dataSize)
    {
        ErrorString("Cube map data is smaller than six faces");
        return;
    }
    UnregisterAllocation(TextureKey(texture), __FILE__, __LINE__);
    GetOrCreateGLTextureName(device, texture);
    device.SetTexture(kShaderFragment, 0, 0, texture, 4, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    ScratchBuffer scratch;
    size_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie one after another, each with its full mip chain, in the order of GL's
        // consecutive face targets from positive X.
        const uint8_t* src = data + (size_t)face * faceDataSize;
        size_t offset = 0;
        int s = size;
        for (int level = 0; level < mipCount; ++level)
        {
            const size_t levelSize = (size_t)std::max(TextureLevelSizeGLES(s, s, format), 0);
            // Checked against the face rather than the whole data, so a long mip chain cannot run
            // into the next face.
            if (offset + levelSize > (size_t)faceDataSize)
            {
                ErrorString("Cube map data is smaller than six faces");
                return;
            }
            // Levels map one to one to GL levels, since cube maps neither skip levels nor drop
            // large ones.
            if (!UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, choice, format, src + offset, s, s, level,
                             colorSpace, false, scratch))
                return;
            offset += levelSize;
            total += levelSize;
            s = std::max(s / 2, 1);
        }
    }
    RegisterAllocation(TextureKey(texture), total, nullptr, __FILE__, __LINE__);
}
