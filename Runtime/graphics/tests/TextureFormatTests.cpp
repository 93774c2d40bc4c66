/*
 * Pins the arithmetic of the texture format helpers: image and row sizes, format classes, block
 * and minimum sizes, and mip chains. The expected values are worked out by hand from each format's
 * rule, and no device or texture object is needed.
 */
#include <gtest/gtest.h>

#include "Runtime/graphics/TextureFormat.h"

namespace
{
// One image size and the byte count it must give.
struct SizeCase
{
    int width, height;
    TextureFormat format;
    int expected;
};

TEST(TextureFormat, ImageSizesFollowEachFormatsRule)
{
    // Block formats round up to whole blocks: DXT1 at 5x5 is 2 * 2 blocks of 8 bytes, 32. PVRTC
    // raises small sides to its minimum, so 1x1 at 2 bits counts as 16x8, 32 bytes. ETC_RGB4
    // rounds only to whole bytes: 25 pixels of 4 bits are 100 bits, 13 bytes.
    const SizeCase cases[] = {
        {1, 1, kTexFormatDXT1, 8},           {1, 1, kTexFormatDXT5, 16},
        {5, 5, kTexFormatDXT1, 32},          {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatPVRTC_RGBA4, 32},   {17, 9, kTexFormatPVRTC_RGB2, 39},
        {5, 5, kTexFormatETC_RGB4, 13},      {8, 8, kTexFormatETC2_RGBA8, 64},
        {6, 6, kTexFormatASTC_RGBA_5x5, 64}, {12, 12, kTexFormatASTC_RGB_12x12, 16},
        {3, 2, kTexFormatRGB24, 18},         {2, 2, kTexFormatARGBFloat, 64},
        {4, 4, kTexFormatATC_RGBA8, 16},     {4, 4, kTexFormatEAC_RG, 16},
        {8, 8, kTexFormatEAC_R, 32},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(ComputeImageSize(c.width, c.height, c.format), c.expected)
            << c.width << "x" << c.height << " format " << c.format;
    // Size 0 does not by itself mean an invalid format: 38 to 40 count as valid in the next test.
    for (TextureFormat f : {15, 20, 29, 37, 38, 39, 40})
        EXPECT_EQ(ComputeImageSize(64, 64, f), 0) << f;
    // The 24-bit format is counted at 4 bytes a pixel here: 2 * 2 * 4 = 16.
    EXPECT_EQ(ComputeImageSizeNo24Bit(2, 2, kTexFormatBGR24), 16);
}

TEST(TextureFormat, ClassesAndPerFormatFacts)
{
    EXPECT_EQ(GetBytesPerPixel(kTexFormatBGRA32), 4);
    EXPECT_EQ(GetBytesPerPixel(kTexFormatDXT5), 0);
    EXPECT_EQ(GetBytesPerPixel(kTexFormatAlphaLum16), 2);
    EXPECT_EQ(ComputeRowBytes(10, kTexFormatRGB565), 20);
    EXPECT_EQ(ComputeRowBytes(10, kTexFormatETC2_RGB), 0);
    // Runs over the whole range, gaps included, so a number such as 15 or 37 must be refused by
    // all three checks.
    for (int f = 0; f < kTexFormatTotalCount; ++f)
    {
        const bool valid = (f >= 1 && f <= 14) || (f >= 30 && f <= 36) || f >= 38;
        const bool compressed = (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || f >= 38;
        EXPECT_EQ(IsValidTextureFormat(f), valid) << f;
        EXPECT_EQ(IsCompressedTextureFormat(f), compressed) << f;
        EXPECT_EQ(IsImageRefFormat(f), (f >= 1 && f <= 8) || f == 13 || f == 14) << f;
    }
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatPVRTC_RGBA2), 16);
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatPVRTC_RGB4), 8);
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatETC2_RGBA1), 4);
    EXPECT_EQ(GetMinimumTextureSize(kTexFormatASTC_RGB_4x4), 1);
    EXPECT_EQ(GetTextureSizeMultiple(kTexFormatEAC_RG_SIGNED), 4);
    EXPECT_EQ(GetTextureSizeMultiple(kTexFormatPVRTC_RGB2), 1);
    EXPECT_EQ(GetCompressedBlockBytes(kTexFormatETC2_RGBA1), 8);
    EXPECT_EQ(GetCompressedBlockBytes(kTexFormatETC2_RGBA8), 16);
    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    EXPECT_FALSE(IsDepthRenderTextureFormat(2));
    EXPECT_TRUE(NeedsFilterCapability(15));
    EXPECT_FALSE(NeedsFilterCapability(4));
}

TEST(TextureFormat, MipCountsAndChains)
{
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(256, 1, 1), 9);
    // The longest side decides, rounded down to a power of two: 300 counts as 256, which gives 9
    // levels.
    EXPECT_EQ(CalculateMipMapCount3D(300, 200, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 70000), 17);
    EXPECT_EQ(ComputeMipChainSize(256, 256, kTexFormatRGBA32, 9), 349524);
    EXPECT_EQ(ComputeMipChainSize(0, 64, kTexFormatRGBA32, 7), 0);
    // A side stops at 1 while the other goes on halving: 8x2, 4x1, 2x1, 1x1 give 64 + 16 + 8 + 4 =
    // 92.
    EXPECT_EQ(ComputeMipChainSize(8, 2, kTexFormatRGBA32, 4), 92);
    // Levels 4x4, 2x2 and 1x1 each still take a full 8-byte block.
    EXPECT_EQ(ComputeFullMipChainSize(4, 4, kTexFormatDXT1), 24);
    // Sizes beyond 32 bits are visible in the 64-bit form.
    EXPECT_GT(ComputeImageSize64(40000, 40000, kTexFormatARGBFloat), int64_t(INT32_MAX));
}
} // namespace
