/*
 * Checks pixel access and whole-image work on small buffers whose bytes are written out by hand.
 * The tests start with ImageRef views and the owning Image, go on to single-pixel, bilinear and
 * rectangle access over raw memory, and end with mip levels, edge padding and DXT block copies.
 * Refused input is judged by what it leaves behind: a null pointer, a false result or opaque
 * white, an unchanged buffer, and often a message held by a LogCapture. The tests share no state,
 * so each can run alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/ImageReference.h"

namespace
{
TEST(ImageRef, DataOnlyForValidReferences)
{
    uint8_t pixels[64];
    // Each of the four refused references breaks one rule: zero width, null data, a
    // block-compressed format, then a 16-bit format that ImageRef does not take.
    EXPECT_EQ(ImageRef(0, 4, 4, kTexFormatAlpha8, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageRef(4, 4, 4, kTexFormatAlpha8, nullptr).GetImageData(), nullptr);
    EXPECT_EQ(ImageRef(4, 4, 4, kTexFormatDXT1, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageRef(4, 4, 16, kTexFormatAlphaLum16, pixels).GetImageData(), nullptr);
    EXPECT_EQ(ImageRef(4, 4, 4, kTexFormatAlpha8, pixels).GetImageData(), pixels);
}

TEST(ImageRef, SubImageClampsTheOrigin)
{
    std::vector<uint8_t> pixels(20 * 4);
    ImageRef image(20, 4, 20, kTexFormatAlpha8, pixels.data());
    // A negative x moves to 0 without shortening the width: 10 columns from -5 become columns 0 to
    // 9, not 0 to 4.
    ImageRef sub = GetSubImage(image, -5, 0, 10, 2);
    EXPECT_EQ(sub.GetWidth(), 10);
    EXPECT_EQ(sub.GetHeight(), 2);
    EXPECT_EQ(sub.GetImageData(), pixels.data());
    // Past the far edge the size is cut instead: 20 - 15 = 5 columns and 4 - 3 = 1 row.
    sub = GetSubImage(image, 15, 3, 10, 10);
    EXPECT_EQ(sub.GetWidth(), 5);
    EXPECT_EQ(sub.GetHeight(), 1);
    EXPECT_EQ(sub.GetImageData(), pixels.data() + 3 * 20 + 15);
    EXPECT_EQ(GetSubImage(ImageRef(), 0, 0, 4, 4).GetWidth(), 0);
}

TEST(Image, OwnsAndReformats)
{
    Image image(4, 2, kTexFormatRGBA32);
    ASSERT_TRUE(image.IsValidImage());
    EXPECT_EQ(image.GetRowBytes(), 16);
    ClearImage(image, ColorRGBA32(1, 2, 3, 4), kClearColorChannels | kClearAlphaChannel);
    // One uniform colour fills the source, so scaling cannot change it and only the byte order
    // can. ARGB32 puts alpha first, hence 4 then 1.
    image.ReformatImage(2, 1, kTexFormatARGB32, kBlitPointScale);
    ASSERT_EQ(image.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(image.GetImageData()[0], 4);
    EXPECT_EQ(image.GetImageData()[1], 1);
    uint8_t* before = image.GetImageData();
    // Going from 2x1 to 1x1 in the same format keeps the buffer, so pointers taken earlier still
    // match.
    image.SetDimensions(1, 1, kTexFormatARGB32, false);
    EXPECT_EQ(image.GetImageData(), before);
    image.SetDimensions(1, 1, kTexFormatDXT5, false);
    EXPECT_FALSE(image.IsValidImage());
}

TEST(ImagePixels, SetPixelWrapsOrClamps)
{
    struct Case
    {
        int x;
        bool clamp;
        // Wrapping must give a column from 0 to 3 for negative x too: -1 becomes 3, and -4, an
        // exact multiple of the width, becomes 0 and not 4.
        int column;
    } cases[] = {{-1, false, 3}, {-1, true, 0}, {9, false, 1}, {9, true, 3}, {-4, false, 0}};
    for (const Case& c : cases)
    {
        uint8_t row[4] = {0, 0, 0, 0};
        SetImagePixel(ImageRef(4, 1, 4, kTexFormatAlpha8, row), c.x, 0, c.clamp, ColorRGBAf(0, 0, 0, 1));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row[i], i == c.column ? 255 : 0) << "x " << c.x << " clamp " << c.clamp;
    }
    uint8_t rgb[3];
    // Channels are clamped to 0..1 before scaling, so 1.2 cannot wrap round to a small byte.
    // Rounding is to nearest: 0.5 * 255 = 127.5 gives 128.
    SetImagePixel(ImageRef(1, 1, 3, kTexFormatRGB24, rgb), 0, 0, true, ColorRGBAf(1.2f, -0.3f, 0.5f, 1));
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 128);
    uint16_t word = 0;
    SetImagePixel(ImageRef(1, 1, 2, kTexFormatRGB565, &word), 0, 0, true, ColorRGBAf(1, 0.5f, 0, 1));
    // Green has six bits: 0.5 * 63 = 31.5 rounds to 32.
    EXPECT_EQ(word, (31 << 11) | (32 << 5));
    LogCapture log;
    uint16_t x4444 = 0;
    // ARGB4444 can be read by GetImagePixel but not written here: the call logs and leaves the
    // word as it was.
    SetImagePixel(ImageRef(1, 1, 2, kTexFormatARGB4444, &x4444), 0, 0, true, ColorRGBAf(1, 1, 1, 1));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    EXPECT_EQ(x4444, 0);
}

TEST(ImagePixels, GetPixelExpandsEachFormat)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> bytes;
        // The 4-bit formats widen unevenly. The high nibble of each byte is only shifted, the low
        // one is repeated: the word 0x1234 gives 0x10, 0x22, 0x30, 0x44, which is 16, 34, 48, 68.
        // A format without alpha reads as 255, and Alpha8 reads as white with its own alpha.
        ColorRGBA32 expected;
    } cases[] = {
        {kTexFormatARGB4444, {0xFF, 0xFF}, ColorRGBA32(255, 240, 255, 240)},
        {kTexFormatRGBA4444, {0x34, 0x12}, ColorRGBA32(16, 34, 48, 68)},
        {kTexFormatRGB565, {0xFF, 0xFF}, ColorRGBA32(255, 255, 255, 255)},
        {kTexFormatAlpha8, {7}, ColorRGBA32(255, 255, 255, 7)},
        {kTexFormatRGB24, {1, 2, 3}, ColorRGBA32(1, 2, 3, 255)},
        {kTexFormatARGB32, {4, 1, 2, 3}, ColorRGBA32(1, 2, 3, 4)},
        {kTexFormatBGRA32, {3, 2, 1, 4}, ColorRGBA32(1, 2, 3, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetImagePixel(c.bytes.data(), 1, 1, c.format, true, 0, 0), c.expected) << c.format;

    LogCapture log;
    uint8_t etc[8] = {};
    EXPECT_EQ(GetImagePixel(etc, 4, 4, kTexFormatETC_RGB4, true, 0, 0), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT"));
}

TEST(ImagePixels, DXTReadsDecodeTheBlock)
{
    // One DXT1 block: colour0 red, colour1 blue, pixel 0 index 1, the rest index 0.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x01, 0x00, 0x00, 0x00};
    // Endpoints are little-endian 565 words, 0xF800 and 0x001F. Indices take two bits a pixel from
    // the lowest bit up, so the 0x01 byte sets pixel 0 alone.
    EXPECT_EQ(GetImagePixel(block, 4, 4, kTexFormatDXT1, true, 0, 0), ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(GetImagePixel(block, 4, 4, kTexFormatDXT1, true, 3, 3), ColorRGBA32(255, 0, 0, 255));
    ColorRGBAf out[4];
    ASSERT_TRUE(GetImagePixels(block, 4, 4, kTexFormatDXT1, 0, 0, 2, 2, out));
    EXPECT_EQ(out[0], ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(out[3], ColorRGBAf(1, 0, 0, 1));
    // A 6x8 level (a mip of a 12x16 texture) has two blocks a row; block 3 is blue.
    uint8_t level[4][8] = {};
    for (auto& b : level)
    {
        b[1] = 0xF8; // colour0 red, colour1 black, all indices 0
    }
    level[3][0] = 0x1F;
    level[3][1] = 0x00;
    // Six pixels need two blocks a row, rounded up. Pixel (5, 4) is in block column 1 of block row
    // 1, so block 1 * 2 + 1 = 3. Rounding 6 / 4 down to one block a row would pick block 2, which
    // is red.
    EXPECT_EQ(GetImagePixel(&level[0][0], 6, 8, kTexFormatDXT1, true, 5, 4), ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(GetImagePixel(&level[0][0], 6, 8, kTexFormatDXT1, true, 1, 4), ColorRGBA32(255, 0, 0, 255));
    ColorRGBAf row[2];
    ASSERT_TRUE(GetImagePixels(&level[0][0], 6, 8, kTexFormatDXT1, 4, 7, 2, 1, row));
    EXPECT_EQ(row[1], ColorRGBAf(0, 0, 1, 1));
    // 0.125 * 4 = 0.5, halfway between blue pixel 0 and red pixel 1, so each channel gets half.
    const ColorRGBAf mid = GetImagePixelBilinear(block, 4, 4, kTexFormatDXT1, true, 0.125f, 0.0f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
}

TEST(ImagePixels, BilinearSamplesWithoutHalfTexelOffset)
{
    const uint8_t rgba[2][2][4] = {{{0, 0, 0, 0}, {100, 0, 0, 0}}, {{0, 200, 0, 0}, {10, 20, 30, 40}}};
    const ColorRGBAf origin = GetImagePixelBilinear(&rgba[0][0][0], 2, 2, kTexFormatRGBA32, false, 0, 0);
    EXPECT_EQ(origin, ColorRGBAf(0, 0, 0, 0));
    // 0.5 * 2 = 1 lands exactly on pixel (1, 1), so its value comes back unblended. With a
    // half-texel offset this point would mix all four pixels.
    const ColorRGBAf centre = GetImagePixelBilinear(&rgba[0][0][0], 2, 2, kTexFormatRGBA32, false, 0.5f, 0.5f);
    EXPECT_EQ(centre, ColorRGBAf(ColorRGBA32(10, 20, 30, 40)));
    LogCapture log;
    // One message for the whole sample, not one for each of the pixels it would blend.
    EXPECT_EQ(GetImagePixelBilinear(&rgba[0][0][0], 2, 2, kTexFormatRGB565, false, 0, 0), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(log.Count(), 1u);
}

TEST(ImagePixels, RectangleReadsAndWritesCheckArguments)
{
    std::vector<uint8_t> data(4 * 4 * 4, 0);
    ColorRGBAf out[16];
    struct Case
    {
        int x, y, w, h;
        // The messages fix the order of the checks. In the third case both x and y are wrong, and
        // the y overflow is reported before the negative x.
        const char* message;
    } cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {-1, 2, 1, 3, "Texture rectangle is out of bounds (2 + 3 > 4)"},
        {3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out));
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
    }

    std::vector<ColorRGBAf> colors(4, ColorRGBAf(1, 0, 0, 1));
    {
        LogCapture log;
        // A 2x2 rectangle needs four colours and the count says three.
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 2, 2, 3, colors.data()));
        EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, kTexFormatDXT1, 0, 0, 2, 2, 4, colors.data()));
        EXPECT_FALSE(SetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 3, 3, 2, 2, 4, colors.data()));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds"));
    }
    // None of the three refused writes may touch a byte, not even the part of the 3, 3 rectangle
    // that lies inside.
    EXPECT_EQ(std::count(data.begin(), data.end(), 0), long(data.size()));
    ASSERT_TRUE(SetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 1, 2, 2, 2, 4, colors.data()));
    ASSERT_TRUE(GetImagePixels(data.data(), 4, 4, kTexFormatRGBA32, 0, 2, 4, 1, out));
    EXPECT_EQ(out[0], ColorRGBAf(0, 0, 0, 0));
    EXPECT_EQ(out[1], ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(out[3], ColorRGBAf(0, 0, 0, 0));
}

TEST(ImageOperations, MipMapsOfAVolumeSkipTheOddSlice)
{
    // 4x4x3 RGBA32 level 0, then 2x2x1 and 1x1x1.
    std::vector<uint8_t> data(4 * 4 * 3 * 4 + 2 * 2 * 4 + 4 + 16, 0);
    for (int slice = 0; slice < 3; ++slice)
        std::memset(data.data() + slice * 64, slice == 0 ? 100 : (slice == 1 ? 50 : 255), 64);
    CreateMipMaps(data.data(), 4, 4, 3, kTexFormatRGBA32);
    const uint8_t* level1 = data.data() + 3 * 64;
    // (100 + 50) / 2 = 75. Three slices halve to one, made from slices 0 and 1; counting the 255
    // slice as well would give 135.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(level1[i], 75) << i;
    EXPECT_EQ(level1[16], 75);
}

TEST(ImageOperations, PaddingAndCompressedCopies)
{
    uint8_t image[4][4] = {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // The valid 2x2 corner is stretched in place: its last column fills to the right and its last
    // row fills downwards, so the far corner gets 4.
    PadImageEdges(ImageRef(4, 4, 4, kTexFormatAlpha8, image), 2, 2);
    const uint8_t expected[4][4] = {{1, 2, 2, 2}, {3, 4, 4, 4}, {3, 4, 4, 4}, {3, 4, 4, 4}};
    EXPECT_EQ(0, std::memcmp(image, expected, 16));

    // A 4x4 DXT1 image into the corner of an 8x8 one, the rest cleared.
    std::vector<uint8_t> source(8, 0xAB), destination(32, 0x11);
    // The source is one 8-byte block and the destination four. The last argument asks for the
    // other three to be cleared, so their 0x11 bytes become 0.
    CopyCompressedImage(kTexFormatDXT1, source.data(), 4, 4, destination.data(), 8, 8, true);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(destination[i], i < 8 ? 0xAB : 0) << i;

    std::vector<uint8_t> dxt5(32, 0);
    // A DXT5 block is 8 alpha bytes followed by a DXT1-style colour block. All-0xFF alpha bytes
    // decode to 255, so the result is opaque. The second block must stay untouched.
    ExpandDXT1BlocksToDXT5(source.data(), 4, 4, dxt5.data(), 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dxt5[i], i < 8 ? 0xFF : 0xAB);
    EXPECT_EQ(dxt5[16], 0);
}
} // namespace
