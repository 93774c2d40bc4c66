#pragma once
// Texture formats: one number names the pixel layout of every texture, image
// and upload. Sizes of images and mip chains are computed only here so that a
// texture's data block, a file's image data and an upload agree to the byte.
#include <cstdint>

typedef int32_t TextureFormat;

enum
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatOpaque38 = 38,
    kTexFormatOpaque39 = 39,
    kTexFormatOpaque40 = 40,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatTotalCount = 60,
};

// Bytes of one pixel; 0 for compressed and unused formats.
int GetBytesPerPixel(TextureFormat format);
int ComputeRowBytes(int width, TextureFormat format);
bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// The uncompressed layouts that image references and the blitter handle.
bool IsImageRefFormat(TextureFormat format);
inline bool IsAnyDXTFormat(TextureFormat f)
{
    return f >= kTexFormatDXT1 && f <= kTexFormatDXT5;
}
inline bool IsPVRTCFormat(TextureFormat f)
{
    return f >= kTexFormatPVRTC_RGB2 && f <= kTexFormatPVRTC_RGBA4;
}
inline bool IsETC2Format(TextureFormat f)
{
    return f >= kTexFormatETC2_RGB && f <= kTexFormatETC2_RGBA8;
}

int GetTextureSizeMultiple(TextureFormat format);
int GetMinimumTextureSize(TextureFormat format);
// Bytes of one 4x4 block (8 or 16).
int GetCompressedBlockBytes(TextureFormat format);

int ComputeImageSize(int width, int height, TextureFormat format);
// 24-bit layouts counted as 32-bit pixels.
int ComputeImageSizeNo24Bit(int width, int height, TextureFormat format);
int CalculateMipMapCount3D(int width, int height, int depth);
int ComputeMipChainSize(int width, int height, TextureFormat format, int levelCount);
int ComputeFullMipChainSize(int width, int height, TextureFormat format);

// The same sizes in 64 bits, for callers that must check a size from outside
// input before allocating. Negative sizes give 0.
int64_t ComputeImageSize64(int64_t width, int64_t height, TextureFormat format);
int64_t ComputeMipChainSize64(int width, int height, TextureFormat format, int levelCount);

// Render-texture format predicates.
bool IsDepthRenderTextureFormat(int rtFormat);
bool NeedsFilterCapability(int rtFormat);
