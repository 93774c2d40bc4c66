/*
 * Uploads 2D, cube and volume textures to OpenGL ES 3.0, driven by a table that maps a format
 * number to its GL enums and to the way its data must travel. A 2D or cube upload validates the
 * format, picks a path, binds the texture and hands each mip chain to UploadLevels, which passes
 * levels through, converts them or decodes them. Both end by setting the maximum mip level and
 * replacing the texture's registered memory size. Volume and partial uploads read the table row
 * themselves and so print none of the path warnings.
 */
#include "Runtime/gfxdevice/TextureUploadGLES30.h"

#include <algorithm>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"

namespace
{
// Builds the row of one format number. Compressed rows leave format and type 0 because
// glCompressedTexImage2D takes neither. Convert rows carry nothing but the target format, whose
// own row then supplies the GL enums, so a target must be a native row, as 4 and 3 are for 5 and
// 8.
TextureUploadRowGLES30 MakeRow(int f)
{
    const uint32_t C = kUploadCompressed;
    switch (f)
    {
    case 1: return {kUploadNative, GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    case 2: return {kUploadNative, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 3: return {kUploadNative, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 0};
    case 4: return {kUploadNative, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 0};
    case 5: return {kUploadConvert, 0, 0, 0, 0, 4};
    case 6: return {kUploadNative, GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT, 0};
    case 7: return {kUploadNative, GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0};
    case 8: return {kUploadConvert, 0, 0, 0, 0, 3};
    case 9: return {kUploadNative, GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0};
    case 10: return {C, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_S3TC_DXT1_NV, 0, 0, 0};
    case 11: return {C, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_NV, 0, 0, 0};
    case 12: return {C, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_NV, 0, 0, 0};
    case 13: return {kUploadNative, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0};
    case 30: return {C, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 0, 0};
    case 31: return {C, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 0, 0};
    case 32: return {C, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 0, 0};
    case 33: return {C, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 0, 0};
    // ETC2 decoders also read ETC1 blocks, so this format shares the ETC2 RGB enum with format 45.
    case 34: return {C, GL_COMPRESSED_RGB8_ETC2, 0, 0, 0, 0};
    case 35: return {C, GL_ATC_RGB_AMD, 0, 0, 0, 0};
    case 36: return {C, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, 0, 0};
    case 37: return {kUploadNative, GL_BGRA_EXT, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 0};
    case 41: return {C, GL_COMPRESSED_R11_EAC, 0, 0, 0, 0};
    case 42: return {C, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, 0, 0};
    case 43: return {C, GL_COMPRESSED_RG11_EAC, 0, 0, 0, 0};
    case 44: return {C, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, 0, 0};
    case 45: return {C, GL_COMPRESSED_RGB8_ETC2, 0, 0, 0, 0};
    case 46: return {C, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, 0, 0};
    case 47: return {C, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, 0, 0};
    default: break;
    }
    if (f >= 48 && f <= 59)
    {
        // Formats 48 to 53 and 54 to 59 use the same block sizes in the same order: 55 gives (55 -
        // 48) % 6 = 1, the 5x5 entry. kBlock in TextureLevelSizeGLES30 repeats this order, so the
        // two arrays must change together.
        static const GLenum kASTC[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                                        GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                                        GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
        return {C, kASTC[(f - 48) % 6], 0, 0, 0, 0};
    }
    return {kUploadNone, 0, 0, 0, 0, 0};
}

struct Table
{
    TextureUploadRowGLES30 rows[kTexFormatCount];
    Table()
    {
        for (int f = 0; f < kTexFormatCount; ++f)
            rows[f] = MakeRow(f);
    }
};

const TextureUploadRowGLES30 kNoRow = {kUploadNone, 0, 0, 0, 0, 0};

// A srgbInternal of 0 falls back to the linear format, so an sRGB request for format 7 still gives
// GL_RGB565.
GLenum InternalOf(const TextureUploadRowGLES30& row, bool srgb)
{
    return srgb && row.srgbInternal ? row.srgbInternal : row.linearInternal;
}

const void* TextureKey(TextureID texture)
{
    return reinterpret_cast<const void*>((uintptr_t)texture);
}

// Rounds up to whole 4-pixel blocks, with one block as the minimum: 0 and 1 give 4, 4 stays 4, 5
// gives 8.
int RoundUp4(int v)
{
    return (std::max(v, 1) + 3) & ~3;
}

void ReportShortData()
{
    ErrorString("Texture data is smaller than its size and mip count need");
}

// Uploads a chain of levels to one target by the chosen path; returns the
// bytes given to GL, or -1 when the data ran out.
int64_t UploadLevels(GLenum target, int path, int format, bool srgb, int width, int height, int levels,
                     const uint8_t* data, size_t available)
{
    const TextureUploadRowGLES30& row = GetTextureUploadRowGLES30(format);
    int64_t bytes = 0;
    size_t offset = 0;
    std::vector<uint8_t> buffer;
    // One buffer serves the whole chain: it is sized for the first level, and later levels are
    // never larger. A 10x6 texture to be decoded gets 12 * 8 * 4 = 384 bytes.
    if (path == kPathDecompress)
        buffer.assign((size_t)RoundUp4(width) * RoundUp4(height) * 4, 0);
    else if (path == kPathConvert)
        buffer.resize((size_t)std::max(TextureLevelSizeGLES30(width, height, row.convertTo), 0) + 16);
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        const size_t size = (size_t)std::max(TextureLevelSizeGLES30(w, h, format), 0);
        // Tested before the pointer is used, so no level is taken from beyond the data. Levels
        // uploaded before the shortage stay in the texture, though the caller gets -1.
        if (!data || offset + size > available)
        {
            ReportShortData();
            return -1;
        }
        const uint8_t* src = data + offset;
        switch (path)
        {
        case kPathNativeCompressed:
            glCompressedTexImage2D(target, level, InternalOf(row, srgb), w, h, 0, (GLsizei)size, src);
            bytes += (int64_t)size;
            break;
        case kPathDecompress:
        {
            // The decode target is rounded up to whole blocks, so a 6x6 level is laid out as 8x8
            // pixels. GL must then step 8 pixels per row while taking 6; without the row length
            // below, the image would shear.
            const int rw = RoundUp4(w), rh = RoundUp4(h);
            const TextureImageHooks& hooks = GetTextureImageHooks();
            if (!hooks.decompressImage || !hooks.decompressImage(format, w, h, level, src, rw, rh, buffer.data()))
                ErrorString(FormatString("Decompressing level %d failed!", level));
            // The decoded rows are rw pixels apart.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, rw);
            glTexImage2D(target, level, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         buffer.data());
            // Row length is lasting GL state; left at rw it would skew later uploads, which assume
            // tight rows.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            bytes += (int64_t)rw * rh * 4;
            break;
        }
        case kPathConvert:
        {
            const TextureUploadRowGLES30& to = GetTextureUploadRowGLES30(row.convertTo);
            // The buffer may still hold the previous level, so after a failed conversion it is
            // cleared and zeros are uploaded.
            if (!ConvertTextureImageGLES(src, format, buffer.data(), row.convertTo, w, h))
                std::fill(buffer.begin(), buffer.end(), 0);
            glTexImage2D(target, level, (GLint)InternalOf(to, srgb), w, h, 0, to.format, to.type, buffer.data());
            bytes += TextureLevelSizeGLES30(w, h, row.convertTo);
            break;
        }
        default:
            glTexImage2D(target, level, (GLint)InternalOf(row, srgb), w, h, 0, row.format, row.type, src);
            bytes += (int64_t)size;
            break;
        }
        offset += size;
    }
    return bytes;
}

// Rejects 0, numbers outside the table and numbers without a row, such as 14. Uploads call it
// first, because ChooseTexturePathGLES30 would answer kPathUncompressed for a kUploadNone row.
bool ValidFormat(int format)
{
    if (format <= 0 || format >= kTexFormatCount || GetTextureUploadRowGLES30(format).kind == kUploadNone)
    {
        ErrorString(FormatString("Texture format %d cannot be uploaded by this device", format));
        return false;
    }
    return true;
}
} // namespace

const TextureUploadRowGLES30& GetTextureUploadRowGLES30(int format)
{
    static const Table table;
    if (format < 0 || format >= kTexFormatCount)
        return kNoRow;
    return table.rows[format];
}

const char* GetCompressedFamilyName(int format)
{
    if (format >= 30 && format <= 33)
        return "PVRTC";
    if (format >= 10 && format <= 12)
        return "DXT";
    if (format == 34)
        return "ETC1";
    if (format == 35 || format == 36)
        return "ATC";
    if (format >= 45 && format <= 47)
        return "ETC2";
    if (format >= 41 && format <= 44)
        return "EAC";
    return "UNKNOWN";
}

// An installed hook decides alone. Otherwise block formats round each side up to whole blocks of 8
// or 16 bytes: 10x6 in format 45 is 3 * 2 * 8 = 48 bytes. Formats not handled here go to the
// OpenGL ES 2.0 function.
int TextureLevelSizeGLES30(int width, int height, int format)
{
    const TextureImageHooks& hooks = GetTextureImageHooks();
    if (hooks.computeImageSize)
        return hooks.computeImageSize(width, height, format);
    const int blocks4 = ((width + 3) / 4) * ((height + 3) / 4);
    if ((format >= 41 && format <= 42) || format == 45 || format == 46)
        return blocks4 * 8;
    if ((format >= 43 && format <= 44) || format == 47)
        return blocks4 * 16;
    if (format >= 48 && format <= 59)
    {
        static const int kBlock[6] = {4, 5, 6, 8, 10, 12};
        const int b = kBlock[(format - 48) % 6];
        return ((width + b - 1) / b) * ((height + b - 1) / b) * 16;
    }
    if (format == 37)
        return std::max(width, 0) * std::max(height, 0) * 4;
    return TextureLevelSizeGLES(width, height, format);
}

int ChooseTexturePathGLES30(int format)
{
    const TextureUploadRowGLES30& row = GetTextureUploadRowGLES30(format);
    if (row.kind == kUploadCompressed)
    {
        if (gGraphicsCaps.supportsTextureFormat[format])
            return kPathNativeCompressed;
        ConsolePrintf("WARNING: %s compressed texture format not supported, decompressing!\n",
                      GetCompressedFamilyName(format));
        return kPathDecompress;
    }
    if (row.kind == kUploadConvert)
    {
        ConsolePrintf("WARNING: no native support for texture format %d, converting to %d!\n", format, row.convertTo);
        return kPathConvert;
    }
    return kPathUncompressed;
}

// Levels dropped by skipMipLevels are stepped over in the data, and the first one kept becomes GL
// level 0. With 16x16, five levels and a skip of 1, the upload starts at 8x8, passes four levels
// and sets the maximum level to 3.
void UploadTexture2DGLES30(GfxDevice& device, TextureID texture, int dimension, const uint8_t* data, int dataSize,
                           int width, int height, int format, int mipCount, int skipMipLevels, int colorSpace)
{
    if (!ValidFormat(format) || width <= 0 || height <= 0 || mipCount < 1)
        return;
    const int path = ChooseTexturePathGLES30(format);
    GetOrCreateGLTextureName(device, texture);
    // Levels go to the 2D target whatever dimension the caller names.
    (void)dimension;
    device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
    // Source rows are tightly packed. At GL's default alignment of 4, a three-pixel RGB row of 9
    // bytes would be read as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A skip past the last level would leave no level and a negative maximum level.
    const int skip = std::clamp(skipMipLevels, 0, mipCount - 1);
    size_t offset = 0;
    for (int level = 0; level < skip; ++level)
        offset += (size_t)std::max(
            TextureLevelSizeGLES30(std::max(width >> level, 1), std::max(height >> level, 1), format), 0);
    const size_t available = (size_t)std::max(dataSize, 0);
    // Both values are unsigned; without this test, available - offset could wrap to a huge size.
    if (offset > available)
    {
        ReportShortData();
        return;
    }
    const int levels = mipCount - skip;
    const int64_t bytes =
        UploadLevels(GL_TEXTURE_2D, path, format, colorSpace == 1 || colorSpace == 2, std::max(width >> skip, 1),
                     std::max(height >> skip, 1), levels, data ? data + offset : nullptr, available - offset);
    // GL judges mipmap completeness only up to this level, so a chain that stops before 1x1 can
    // still be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // The old entry goes first, so a repeated upload replaces the registered size. When
    // UploadLevels returned -1, the size registered is 0.
    UnregisterAllocation(TextureKey(texture), __FILE__, __LINE__);
    RegisterAllocation(TextureKey(texture), (size_t)std::max<int64_t>(bytes, 0), nullptr, __FILE__, __LINE__);
}

// The six faces lie faceDataSize bytes apart, each with its own mip chain, in the order of GL's
// consecutive face enums starting at positive X.
void UploadTextureCubeGLES30(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                             int size, int format, int mipCount, int colorSpace)
{
    if (!ValidFormat(format) || size <= 0 || mipCount < 1)
        return;
    if (!data || faceDataSize <= 0 || (int64_t)faceDataSize * 6 > dataSize)
    {
        ErrorString("Cube map data is smaller than six faces");
        return;
    }
    const int path = ChooseTexturePathGLES30(format);
    GetOrCreateGLTextureName(device, texture);
    device.SetTexture(kShaderFragment, 0, 0, texture, 4, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int64_t total = 0;
    for (int face = 0; face < 6; ++face)
    {
        const int64_t bytes =
            UploadLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, path, format, colorSpace == 1 || colorSpace == 2, size,
                         size, mipCount, data + (size_t)face * faceDataSize, (size_t)faceDataSize);
        // The first face that runs short ends the upload, and total then covers the complete faces
        // only.
        if (bytes < 0)
            break;
        total += bytes;
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    UnregisterAllocation(TextureKey(texture), __FILE__, __LINE__);
    RegisterAllocation(TextureKey(texture), (size_t)total, nullptr, __FILE__, __LINE__);
}

// Replaces a rectangle of a level that already has storage, so the registered size is left alone.
// The format must lead to the same conversion or decoding as in the full upload, or the data will
// not match what the texture stores.
void UploadTextureSubData2DGLES30(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                  int x, int y, int width, int height, int format)
{
    if (!ValidFormat(format) || !data || width <= 0 || height <= 0)
        return;
    if ((size_t)std::max(TextureLevelSizeGLES30(width, height, format), 0) > (size_t)std::max(dataSize, 0))
    {
        ReportShortData();
        return;
    }
    const TextureUploadRowGLES30& row = GetTextureUploadRowGLES30(format);
    device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (row.kind == kUploadCompressed)
    {
        if (gGraphicsCaps.supportsTextureFormat[format])
        {
            glCompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.linearInternal,
                                      TextureLevelSizeGLES30(width, height, format), data);
            return;
        }
        // Uses the block rounding and row length of UploadLevels. The buffer starts zeroed, so
        // zeros are uploaded when nothing could be decoded.
        const int rw = RoundUp4(width), rh = RoundUp4(height);
        std::vector<uint8_t> buffer((size_t)rw * rh * 4, 0);
        const TextureImageHooks& hooks = GetTextureImageHooks();
        if (!hooks.decompressImage ||
            !hooks.decompressImage(format, width, height, mipLevel, data, rw, rh, buffer.data()))
            ErrorString("Decompressing texture data failed!");
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rw);
        glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    if (row.kind == kUploadConvert)
    {
        const TextureUploadRowGLES30& to = GetTextureUploadRowGLES30(row.convertTo);
        std::vector<uint8_t> buffer((size_t)std::max(TextureLevelSizeGLES30(width, height, row.convertTo), 0) + 16, 0);
        ConvertTextureImageGLES(data, format, buffer.data(), row.convertTo, width, height);
        glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, to.format, to.type, buffer.data());
        return;
    }
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, data);
}

// Uploads a volume level by level, halving depth along with width and height: 8x8x4 is followed by
// 4x4x2. A compressed format gets an error and no storage, and its texture is registered with 0
// bytes. A mipCount below 1 counts as one level.
void UploadTexture3DGLES30(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int width,
                           int height, int depth, int format, int mipCount)
{
    if (!ValidFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;
    GetOrCreateGLTextureName(device, texture);
    device.SetTexture(kShaderFragment, 0, 0, texture, 3, -1.0f);
    const TextureUploadRowGLES30& row = GetTextureUploadRowGLES30(format);
    int64_t bytes = 0;
    if (row.kind == kUploadCompressed)
        ErrorString("Compressed 3D textures are not supported!");
    else
    {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const bool convert = row.kind == kUploadConvert;
        const TextureUploadRowGLES30& up = convert ? GetTextureUploadRowGLES30(row.convertTo) : row;
        size_t offset = 0;
        std::vector<uint8_t> buffer;
        for (int level = 0; level < std::max(mipCount, 1); ++level)
        {
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1),
                      d = std::max(depth >> level, 1);
            const size_t slice = (size_t)std::max(TextureLevelSizeGLES30(w, h, format), 0);
            if (!data || offset + slice * d > (size_t)std::max(dataSize, 0))
            {
                ReportShortData();
                break;
            }
            const uint8_t* src = data + offset;
            if (convert)
            {
                // The converter works on 2D images, so slices are converted one at a time: sources
                // lie slice bytes apart, results outSlice bytes apart.
                const size_t outSlice = (size_t)std::max(TextureLevelSizeGLES30(w, h, row.convertTo), 0);
                buffer.assign(outSlice * d, 0);
                for (int z = 0; z < d; ++z)
                    ConvertTextureImageGLES(src + slice * z, format, buffer.data() + outSlice * z, row.convertTo, w, h);
                src = buffer.data();
                bytes += (int64_t)(outSlice * d);
            }
            else
                bytes += (int64_t)(slice * d);
            glTexImage3D(GL_TEXTURE_3D, level, (GLint)up.linearInternal, w, h, d, 0, up.format, up.type, src);
            offset += slice * d;
        }
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, std::max(mipCount, 1) - 1);
    }
    UnregisterAllocation(TextureKey(texture), __FILE__, __LINE__);
    RegisterAllocation(TextureKey(texture), (size_t)bytes, nullptr, __FILE__, __LINE__);
}
