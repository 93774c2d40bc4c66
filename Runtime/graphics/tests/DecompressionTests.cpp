#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/graphics/TextureDecompression.h"

namespace
{
void StoreBigEndian(uint64_t v, uint8_t* out)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        out[i] = uint8_t(v);
}

uint64_t Bit(int n)
{
    return uint64_t(1) << n;
}

// Index of pixel (x, y) into the colour block's index fields.
uint64_t PixelIndexBits(int x, int y, int index)
{
    const int i = x * 4 + y;
    return ((index & 2) ? Bit(16 + i) : 0) | ((index & 1) ? Bit(i) : 0);
}

struct ModeCase
{
    const char* name;
    uint64_t block;
    // Expected RGB of pixels (0,0), (1,0), (2,1), (3,3).
    uint8_t expected[4][3];
};

TEST(ETC2, TAndHAndPlanarModes)
{
    const ModeCase cases[] = {
        // T mode (red sum below 0): base1 green, base2 grey 136, distance 3;
        // pixel (1,0) takes paint colour 3 (136 - 3).
        {"T",
         Bit(58) | (uint64_t(0xF) << 52) | (uint64_t(8) << 44) | (uint64_t(8) << 40) | (uint64_t(8) << 36) | Bit(33) |
             PixelIndexBits(1, 0, 3),
         {{0, 255, 0}, {133, 133, 133}, {0, 255, 0}, {0, 255, 0}}},
        // H mode (green sum below 0): base1 black, base2 red, distance 3;
        // (0,0) index 2 = base2 + 3, (2,1) index 3 = base2 - 3, others base1 + 3.
        {"H",
         Bit(50) | (uint64_t(0xF) << 43) | Bit(33) | PixelIndexBits(0, 0, 2) | PixelIndexBits(2, 1, 3),
         {{255, 3, 3}, {3, 3, 3}, {252, 0, 0}, {3, 3, 3}}},
        // Planar (blue sum below 0): red from 0 at the origin to 255 at H.
        {"planar",
         Bit(42) | Bit(33) | (uint64_t(0x1F) << 34) | Bit(32),
         {{0, 0, 0}, {64, 0, 0}, {128, 0, 0}, {191, 0, 0}}},
        // Individual mode: base colours 0x11 × n, table 0 (+2 for index 0, +8 for index 1).
        {"individual",
         (uint64_t(0x1) << 60) | (uint64_t(0x2) << 56) | (uint64_t(0x3) << 52) | (uint64_t(0x4) << 48) |
             (uint64_t(0x5) << 44) | (uint64_t(0x6) << 40) | PixelIndexBits(1, 0, 1),
         {{19, 53, 87}, {25, 59, 93}, {36, 70, 104}, {36, 70, 104}}},
    };
    const int px[4][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 3}};
    for (const ModeCase& c : cases)
    {
        uint8_t rgb[16][3];
        DecodeETCColorBlock(c.block, rgb, nullptr, false);
        for (int i = 0; i < 4; ++i)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(rgb[px[i][1] * 4 + px[i][0]][ch], c.expected[i][ch])
                    << c.name << " pixel " << px[i][0] << "," << px[i][1] << " channel " << ch;
    }
}

TEST(ETC2, PunchThroughMakesIndexTwoTransparent)
{
    // Differential block, opaque bit clear: index 2 is transparent black and index 0 has no modifier.
    const uint64_t block = (uint64_t(16) << 59) | (uint64_t(16) << 51) | (uint64_t(16) << 43) |
                           PixelIndexBits(1, 1, 2) | PixelIndexBits(2, 2, 1);
    uint8_t rgb[16][3], alpha[16];
    DecodeETCColorBlock(block, rgb, alpha, true);
    EXPECT_EQ(alpha[1 * 4 + 1], 0);
    EXPECT_EQ(rgb[1 * 4 + 1][0], 0);
    EXPECT_EQ(alpha[0], 255);
    EXPECT_EQ(rgb[0][0], 132);         // 16 expanded to 8 bits, no modifier
    EXPECT_EQ(rgb[2 * 4 + 2][0], 140); // index 1: + 8
}

TEST(ETC2, FormatsAgreeWhereTheyShouldAndClip)
{
    std::mt19937_64 random(7);
    for (int n = 0; n < 200; ++n)
    {
        const uint64_t color = random() | Bit(33); // differential / opaque
        uint8_t rgbBlock[8], rgba8Block[16];
        StoreBigEndian(color, rgbBlock);
        StoreBigEndian(uint64_t(0x7F) << 56, rgba8Block); // base 127, multiplier 0
        std::memcpy(rgba8Block + 8, rgbBlock, 8);
        uint8_t a[64], b[64], c[64];
        DecodeETC2RGB(a, rgbBlock, 4, 4, 4, 4);
        DecodeETC2RGBA1(b, rgbBlock, 4, 4, 4, 4);
        DecodeETC2RGBA8(c, rgba8Block, 4, 4, 4, 4);
        for (int i = 0; i < 16; ++i)
        {
            ASSERT_EQ(0, std::memcmp(a + 4 * i, b + 4 * i, 4)) << std::hex << color;
            ASSERT_EQ(0, std::memcmp(a + 4 * i, c + 4 * i, 3));
            ASSERT_EQ(a[4 * i + 3], 255);
            ASSERT_EQ(c[4 * i + 3], 127);
        }
    }

    // A 6x6 level reads 2x2 blocks and writes only the 36 pixels inside.
    std::vector<uint8_t> source(4 * 8);
    for (auto& v : source)
        v = uint8_t(random());
    const auto destination = std::make_unique<uint8_t[]>(6 * 6 * 4);
    std::memset(destination.get(), 0xEE, 6 * 6 * 4);
    ASSERT_TRUE(DecompressPVRTCAndETC2(kTexFormatETC2_RGB, 6, 6, source.data(), 6, 6, destination.get()));
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(destination[i * 4 + 3], 255);
}

TEST(ETC2, EACAlphaModifiers)
{
    // Base 100, multiplier 2, table 0 (-3 -6 -9 -15 2 5 8 14): pixel i gets index i % 8.
    uint64_t alpha = (uint64_t(100) << 56) | (uint64_t(2) << 52);
    for (int i = 0; i < 16; ++i)
        alpha |= uint64_t(i % 8) << (45 - 3 * i);
    uint8_t block[16] = {};
    StoreBigEndian(alpha, block);
    StoreBigEndian(Bit(33), block + 8);
    uint8_t out[64];
    DecodeETC2RGBA8(out, block, 4, 4, 4, 4);
    const int table[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    for (int i = 0; i < 16; ++i)
    {
        const int x = i / 4, y = i % 4;
        EXPECT_EQ(out[(y * 4 + x) * 4 + 3], 100 + 2 * table[i % 8]) << i;
    }
}

TEST(PVRTC, TwoBitEightByEightReadsFourBlocks)
{
    EXPECT_EQ(GetDecompressSourceSize(kTexFormatPVRTC_RGB2, 8, 8), 32u);
    EXPECT_EQ(GetDecompressSourceSize(kTexFormatPVRTC_RGBA4, 8, 8), 32u);
    EXPECT_EQ(GetDecompressSourceSize(kTexFormatETC2_RGBA8, 6, 6), 64u);
    // Exactly 32 bytes on the heap: a read past them is caught by the address checker.
    const auto source = std::make_unique<uint8_t[]>(32);
    for (int block = 0; block < 4; ++block)
    {
        uint8_t* b = source.get() + block * 8;
        std::memset(b, 0x55, 4);            // modulation
        const uint32_t color = 0xFFFFFFFEu; // both colours opaque white
        std::memcpy(b + 4, &color, 4);
    }
    uint8_t out[8 * 8 * 4];
    ASSERT_TRUE(DecompressPVRTCAndETC2(kTexFormatPVRTC_RGBA2, 8, 8, source.get(), 8, 8, out));
    for (int i = 0; i < 64 * 4; ++i)
        ASSERT_EQ(out[i], 255) << i;
}

TEST(PVRTC, PunchThroughModulationClearsAlpha)
{
    // 4 bpp, 8x8 (2x2 blocks), mode bit set and every modulation value 2.
    uint8_t source[32];
    for (int block = 0; block < 4; ++block)
    {
        std::memset(source + block * 8, 0xAA, 4);
        const uint32_t color = 0xFFFFFFFFu; // opaque white, mode bit set
        std::memcpy(source + block * 8 + 4, &color, 4);
    }
    uint8_t out[8 * 8 * 4];
    ASSERT_TRUE(DecompressPVRTCAndETC2(kTexFormatPVRTC_RGBA4, 8, 8, source, 8, 8, out));
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(out[i * 4 + 3], 0);
        EXPECT_EQ(out[i * 4], 255);
    }
}

TEST(Decompression, UnsupportedFormatsLeaveTheDestination)
{
    uint8_t source[8] = {};
    uint8_t out[64];
    std::memset(out, 0x5A, sizeof(out));
    EXPECT_FALSE(DecompressPVRTCAndETC2(kTexFormatETC_RGB4, 4, 4, source, 4, 4, out));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatATC_RGB4, 4, 4, 0, source, 4, 4, out));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatASTC_RGB_4x4, 4, 4, 0, source, 4, 4, out));
    for (uint8_t v : out)
        EXPECT_EQ(v, 0x5A);
    // The dispatcher also takes ETC1 (as ETC2 RGB) and DXT.
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 4, 4, 0, source, 4, 4, out));
    EXPECT_EQ(out[3], 255);
}

TEST(DXT, AlphaBlocks)
{
    // DXT5: alpha endpoints 255 and 0 (eight-value mode); pixel 0 index 0, pixel 1 index 1,
    // pixel 2 index 2 (6/7 × 255 + 1/7 × 0).
    uint8_t block[16] = {255, 0, 0x08 | (2 << 6), 0, 0, 0, 0, 0};
    const uint16_t white = 0xFFFF;
    std::memcpy(block + 8, &white, 2);
    std::memcpy(block + 10, &white, 2);
    uint8_t out[64];
    DecodeDXTImage(kTexFormatDXT5, out, block, 4, 4, 4, 4);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[11], 218);
    EXPECT_EQ(out[0], 255);
    // DXT3: explicit 4-bit alpha, ×17.
    uint8_t dxt3[16] = {0x2F};
    std::memcpy(dxt3 + 8, &white, 2);
    DecodeDXTImage(kTexFormatDXT3, out, dxt3, 4, 4, 4, 4);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 34);
}
} // namespace
