/*
 * Derives the properties of a texture format from its number: pixel size, block shape, and the
 * bytes of an image or a mip chain. ComputeImageSize64 holds the size rule of each format, and the
 * chain functions add it up over levels whose sides halve down to 1. The int versions cast the
 * 64-bit results, so they suit only sizes known to fit in an int. Many tests are ranges over the
 * format numbers and depend on related formats staying next to each other.
 */
#include "Runtime/graphics/TextureFormat.h"

#include <algorithm>

namespace
{
// The position is the format number, so a new uncompressed format needs its pixel size at exactly
// that place.
const int kBytesPerPixel[kTexFormatTotalCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 4, 0, 0,  0, 0, 0, // 10-19
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, // 20-29
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, // 30-39
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, // 40-49
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, // 50-59
};

bool InRange(TextureFormat f, int lo, int hi)
{
    return f >= lo && f <= hi;
}

bool Is4x4BlockFormat(TextureFormat f)
{
    return InRange(f, kTexFormatDXT1, kTexFormatDXT5) || InRange(f, kTexFormatETC_RGB4, kTexFormatATC_RGBA8) ||
           InRange(f, kTexFormatEAC_R, kTexFormatETC2_RGBA8);
}

// Returns 0 for formats outside ASTC, which ComputeImageSize64 uses as its test. The RGB and RGBA
// runs list the block sizes in the same order and share the table: format 57 is 57 - 54 = 3, edge
// 8.
int ASTCBlockEdge(TextureFormat f)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    if (InRange(f, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGB_12x12))
        return kEdges[f - kTexFormatASTC_RGB_4x4];
    if (InRange(f, kTexFormatASTC_RGBA_4x4, kTexFormatASTC_RGBA_12x12))
        return kEdges[f - kTexFormatASTC_RGBA_4x4];
    return 0;
}

// Strips 16, 8 and 4 bits in turn until the rest fits the 16-entry table. For 1024 the 8-bit step
// leaves 4, and 8 + kHighBit[4] = 10. Zero gives -1.
int HighestBit(int value)
{
    static const int kHighBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    unsigned v = static_cast<unsigned>(value);
    int base = 0;
    if (v & 0xFFFF0000u)
    {
        base += 16;
        v >>= 16;
    }
    if (v & 0xFF00u)
    {
        base += 8;
        v >>= 8;
    }
    if (v & 0xF0u)
    {
        base += 4;
        v >>= 4;
    }
    return base + kHighBit[v];
}
} // namespace

int GetBytesPerPixel(TextureFormat format)
{
    // A format is a plain integer, so any value can arrive here; the check keeps the table index
    // in range.
    if (format < 0 || format >= kTexFormatTotalCount)
        return 0;
    return kBytesPerPixel[format];
}

int ComputeRowBytes(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat f)
{
    // The numbers 15 to 29 and 37 belong to no format, which is why there are three ranges.
    return InRange(f, 1, 14) || InRange(f, 30, 36) || InRange(f, 38, 59);
}

bool IsCompressedTextureFormat(TextureFormat f)
{
    return InRange(f, 10, 12) || InRange(f, 30, 36) || InRange(f, 38, 59);
}

bool IsImageRefFormat(TextureFormat f)
{
    return InRange(f, 1, 8) || f == kTexFormatRGBA4444 || f == kTexFormatBGRA32;
}

int GetTextureSizeMultiple(TextureFormat f)
{
    return Is4x4BlockFormat(f) ? 4 : 1;
}

int GetMinimumTextureSize(TextureFormat f)
{
    if (f == kTexFormatPVRTC_RGB2 || f == kTexFormatPVRTC_RGBA2)
        return 16;
    if (f == kTexFormatPVRTC_RGB4 || f == kTexFormatPVRTC_RGBA4)
        return 8;
    return Is4x4BlockFormat(f) ? 4 : 1;
}

// Formats not listed get 16, uncompressed ones too, so the answer means something only for block
// formats.
int GetCompressedBlockBytes(TextureFormat f)
{
    switch (f)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1: return 8;
    default: return 16;
    }
}

int64_t ComputeImageSize64(int64_t w, int64_t h, TextureFormat f)
{
    if (w < 0 || h < 0)
        return 0;
    switch (f)
    {
    case kTexFormatDXT1:
    // Adding 3 before dividing rounds up to whole blocks: 5x5 pixels make 2 * 2 * 8 = 32 bytes.
    case kTexFormatATC_RGB4: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case kTexFormatPVRTC_RGB2:
    // Small levels are counted at the format's minimum size. A 4x4 level counts as 16x8 at 2 bits
    // a pixel, 256 bits or 32 bytes.
    case kTexFormatPVRTC_RGBA2: return (std::max<int64_t>(w, 16) * 2 * std::max<int64_t>(h, 8) + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return (std::max<int64_t>(w, 8) * 4 * std::max<int64_t>(h, 8) + 7) / 8;
    case kTexFormatETC_RGB4:
    case kTexFormatEAC_R:
    case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1: return (std::max<int64_t>(w, 4) * 4 * std::max<int64_t>(h, 4) + 7) / 8;
    case kTexFormatEAC_RG:
    case kTexFormatEAC_RG_SIGNED:
    case kTexFormatETC2_RGBA8: return std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4);
    case kTexFormatOpaque38:
    case kTexFormatOpaque39:
    case kTexFormatOpaque40: return 0;
    default: break;
    }
    // Every ASTC block takes 16 bytes whatever its edge, so larger edges mean fewer bits a pixel:
    // 20x15 with edge 10 is 2 * 2 * 16 = 64 bytes.
    if (int edge = ASTCBlockEdge(f))
        return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * 16;
    return h * w * GetBytesPerPixel(f);
}

int ComputeImageSize(int width, int height, TextureFormat format)
{
    return static_cast<int>(ComputeImageSize64(width, height, format));
}

int ComputeImageSizeNo24Bit(int width, int height, TextureFormat format)
{
    if (format == kTexFormatRGB24 || format == kTexFormatBGR24)
        format = kTexFormatARGB32;
    return ComputeImageSize(width, height, format);
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int largest = std::max(width, std::max(height, depth));
    if (largest <= 0)
        return 0;
    // The longest side decides the count, down to a level of size 1: 256x64x1 gives 8 + 1 = 9
    // levels.
    return HighestBit(largest) + 1;
}

int64_t ComputeMipChainSize64(int width, int height, TextureFormat format, int levelCount)
{
    if (width <= 0 || height <= 0 || levelCount <= 0)
        return 0;
    int64_t total = 0;
    // The loop stops at 32 because shifting a 32-bit int by 32 or more is undefined. The shorter
    // side stays at 1 once it gets there: 4x2 in RGBA32 with three levels is 32 + 8 + 4 = 44
    // bytes.
    for (int i = 0; i < levelCount && i < 32; ++i)
        total += ComputeImageSize64(std::max(width >> i, 1), std::max(height >> i, 1), format);
    // Levels past 31 are all 1x1.
    if (levelCount > 32)
        total += int64_t(levelCount - 32) * ComputeImageSize64(1, 1, format);
    return total;
}

int ComputeMipChainSize(int width, int height, TextureFormat format, int levelCount)
{
    return static_cast<int>(ComputeMipChainSize64(width, height, format, levelCount));
}

int ComputeFullMipChainSize(int width, int height, TextureFormat format)
{
    return ComputeMipChainSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

bool IsDepthRenderTextureFormat(int rtFormat)
{
    return rtFormat == 1 || rtFormat == 3;
}

bool NeedsFilterCapability(int rtFormat)
{
    return rtFormat == 1 || rtFormat == 2 || rtFormat == 3 || rtFormat == 13 || rtFormat == 15;
}
