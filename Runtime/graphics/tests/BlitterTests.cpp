/*
 * Checks the blitter's results value by value: layout conversion, point and filtered scaling,
 * clipping, clearing and flipping of rows. The bitmaps lie over storage that the test owns, and
 * the results are read straight from that storage after the call. MakeBitmap and ConvertOne keep
 * the setup short, so most tests show only input values and expected output. Tests that expect a
 * logged message create a LogCapture first and search it afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Blitter.h"

namespace
{
// The bitmap points into storage, so the vector must outlive it and must not be resized while it
// is in use. Rows are packed without padding.
Bitmap MakeBitmap(std::vector<uint8_t>& storage, int w, int h, TextureFormat f)
{
    const int bpp = GetBytesPerPixel(f);
    // The zero fill is relied on: the clipping test expects 0 wherever nothing was written.
    storage.assign(size_t(w) * h * bpp, 0);
    return Bitmap(w, h, w * bpp, GetPixelFormat(f), storage.data());
}

// One pixel of source bytes converted into one destination pixel.
std::vector<uint8_t> ConvertOne(TextureFormat from, std::vector<uint8_t> source, TextureFormat to)
{
    std::vector<uint8_t> d;
    Bitmap db = MakeBitmap(d, 1, 1, to);
    // With a single row, the number of source bytes serves as the row pitch.
    Bitmap sb(1, 1, int(source.size()), GetPixelFormat(from), source.data());
    Blit(db, sb, kBlitCopy);
    return d;
}

struct ConversionCase
{
    TextureFormat from;
    std::vector<uint8_t> source;
    TextureFormat to;
    std::vector<uint8_t> expected;
};

TEST(Blitter, ConversionTable)
{
    const ConversionCase cases[] = {
        // Zero-filled widening, opaque alpha fill.
        {kTexFormatRGB565, {0xFF, 0xFF}, kTexFormatRGBA32, {248, 252, 248, 255}},
        {kTexFormatRGBA32, {10, 20, 30, 40}, kTexFormatARGB32, {40, 10, 20, 30}},
        {kTexFormatARGB32, {40, 10, 20, 30}, kTexFormatRGBA32, {10, 20, 30, 40}},
        // Narrowing drops low bits: red 31, green 32, blue 0.
        {kTexFormatRGBA32, {0xFF, 0x80, 0x07, 0x00}, kTexFormatRGB565, {0x00, 0xFC}},
        {kTexFormatRGB24, {255, 255, 255}, kTexFormatAlpha8, {255}},
        {kTexFormatAlpha8, {0x80}, kTexFormatRGBA32, {0, 0, 0, 128}},
        {kTexFormatRGB24, {1, 2, 3}, kTexFormatBGR24, {3, 2, 1}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, kTexFormatBGRA32, {3, 2, 1, 4}},
        // RGBA4444 word 0x1234 (bytes 34 12): r1 g2 b3 a4 -> zero-filled 8-bit.
        {kTexFormatRGBA4444, {0x34, 0x12}, kTexFormatRGBA32, {0x10, 0x20, 0x30, 0x40}},
        // Standard ARGB4444 -> ARGB8888 (BGRA32) replicates alpha: 0xA -> 0xAA, colours zero-filled.
        {kTexFormatARGB4444, {0x21, 0xA3}, kTexFormatBGRA32, {0x10, 0x20, 0x30, 0xAA}},
        // ARGB4444 -> RGBA32 is a generic path: alpha zero-filled.
        {kTexFormatARGB4444, {0x21, 0xA3}, kTexFormatRGBA32, {0x30, 0x20, 0x10, 0xA0}},
        // ARGB8888 -> ARGB4444 narrows.
        {kTexFormatBGRA32, {0x1F, 0x2F, 0x3F, 0xFF}, kTexFormatARGB4444, {0x21, 0xF3}},
    };
    // The message names both format numbers, since a failure inside the loop would otherwise not
    // tell which case it was.
    for (const ConversionCase& c : cases)
        EXPECT_EQ(ConvertOne(c.from, c.source, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(Blitter, OneBitAlphaWidensByReplication)
{
    PixelFormat argb1555 = GetStandardPixelFormat(kLayoutARGB1555);
    // The first pixel has alpha and full red, 0xFC00; the second has full blue and no alpha.
    uint16_t source[2] = {0x8000 | (31 << 10), 0x001F};
    uint32_t out[2] = {0, 0};
    Blit(Bitmap(2, 1, 8, GetStandardPixelFormat(kLayoutARGB8888), out), Bitmap(2, 1, 4, argb1555, source), kBlitCopy);
    // The alpha bit is repeated to 0xFF, while the five red bits are only shifted: 31 becomes
    // 0xF8, not 0xFF.
    EXPECT_EQ(out[0], 0xFFF80000u);
    EXPECT_EQ(out[1], 0x000000F8u);
    uint16_t out4444[2] = {0, 0};
    Blit(Bitmap(2, 1, 4, GetStandardPixelFormat(kLayoutARGB4444), out4444), Bitmap(2, 1, 4, argb1555, source),
         kBlitCopy);
    // Narrowing five bits to four turns 31 into 15, and the single alpha bit again fills its whole
    // field.
    EXPECT_EQ(out4444[0], 0xFF00);
    EXPECT_EQ(out4444[1], 0x000F);
}

TEST(Blitter, FilteredReductionAveragesTruncated)
{
    std::vector<uint8_t> s, d;
    Bitmap sb = MakeBitmap(s, 4, 4, kTexFormatRGBA32);
    // The factor 37 gives neighbouring pixels different values, so reading a wrong pixel changes
    // the average.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint8_t((i * 37) & 0xFF);
    Bitmap db = MakeBitmap(d, 2, 2, kTexFormatRGBA32);
    Blit(db, sb, kBlitFilterScale);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int sx, int sy) { return int(s[(sy * 4 + sx) * 4 + c]); };
                // Each row pair is averaged and cut off before the two results are averaged. The
                // order matters: 0, 1 over 1, 2 gives 0 and 1, then 0, although the sum 4 divided
                // by 4 would be 1.
                const int top = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y)) / 2;
                const int bottom = (at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 2;
                EXPECT_EQ(int(d[(y * 2 + x) * 4 + c]), (top + bottom) / 2) << x << "," << y << " channel " << c;
            }
}

TEST(Blitter, FilteredEnlargementHitsEndpointsAndHalfway)
{
    // RGB888 (BGR24) uses an 8-bit fast path, RGBA32 the generic 16-bit one.
    for (TextureFormat f : {kTexFormatBGR24, kTexFormatRGBA32})
    {
        std::vector<uint8_t> s, d;
        Bitmap sb = MakeBitmap(s, 2, 1, f);
        const int bpp = GetBytesPerPixel(f);
        // The two pixels differ by 191, so their sum is odd in every channel and the middle pixel
        // also shows the rounding: (10 + 201) / 2 is 105, not 106.
        for (int c = 0; c < bpp; ++c)
        {
            s[c] = uint8_t(10 + c);
            s[bpp + c] = uint8_t(201 + c);
        }
        Bitmap db = MakeBitmap(d, 3, 1, f);
        Blit(db, sb, kBlitFilterScale);
        for (int c = 0; c < bpp; ++c)
        {
            // Three pixels made from two: the outer ones must equal the source exactly, and the
            // middle one lies halfway.
            EXPECT_EQ(d[c], s[c]);
            EXPECT_EQ(int(d[bpp + c]), (s[c] + s[bpp + c]) / 2) << f;
            EXPECT_EQ(d[2 * bpp + c], s[bpp + c]);
        }
    }
}

TEST(Blitter, PointScalingAndModes)
{
    std::vector<uint8_t> s, d;
    Bitmap sb = MakeBitmap(s, 4, 1, kTexFormatAlpha8);
    const uint8_t values[4] = {1, 2, 3, 4};
    std::memcpy(s.data(), values, 4);
    Bitmap db = MakeBitmap(d, 2, 1, kTexFormatAlpha8);
    Blit(db, sb, kBlitPointScale);
    // x step 2.0, start 1.0: source pixels 1 and 3.
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[1], 4);

    // Mode 2 between different layouts samples points.
    std::vector<uint8_t> rgba;
    Bitmap rb = MakeBitmap(rgba, 2, 1, kTexFormatRGBA32);
    Blit(rb, sb, kBlitFilterScale);
    // Alpha8 values land in the fourth byte of an RGBA32 pixel, so bytes 3 and 7 are the alphas of
    // the two pixels. The values 2 and 4 are untouched source pixels; filtering would have mixed
    // neighbours.
    EXPECT_EQ(rgba[3], 2);
    EXPECT_EQ(rgba[7], 4);

    // Mode 0 from 4x4 into 2x8: top-left 2x4 only; rows 4..7 untouched.
    std::vector<uint8_t> big, tall;
    Bitmap bb = MakeBitmap(big, 4, 4, kTexFormatAlpha8);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i + 1);
    Bitmap tb = MakeBitmap(tall, 2, 8, kTexFormatAlpha8);
    // The source holds 1 to 16, so 0xEE can only be a byte that the copy left alone.
    std::memset(tall.data(), 0xEE, tall.size());
    Blit(tb, bb, kBlitCopy);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(tall[y * 2 + x], y < 4 ? uint8_t(y * 4 + x + 1) : 0xEE);
}

TEST(Blitter, BlitAtClipsAgainstTheDestination)
{
    std::vector<uint8_t> s, d;
    Bitmap sb = MakeBitmap(s, 4, 4, kTexFormatAlpha8);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = uint8_t(i + 1);
    Bitmap db = MakeBitmap(d, 4, 4, kTexFormatAlpha8);
    // The source starts one pixel outside the top left corner, so destination (0, 0) receives
    // source (1, 1), which is 6. The last row and column get nothing and stay 0.
    BlitAt(db, -1, -1, sb);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(d[y * 4 + x], (x < 3 && y < 3) ? s[(y + 1) * 4 + x + 1] : 0);
    std::vector<uint8_t> before = d;
    // At x = 4 the source lies wholly beyond the right edge, and the call must change nothing.
    BlitAt(db, 4, 0, sb);
    EXPECT_EQ(d, before);
    BlitRect r;
    // Rectangles that merely share an edge do not intersect.
    EXPECT_FALSE(IntersectRects({0, 0, 4, 4}, {4, 0, 4, 4}, r));
    // The second rectangle covers x 2 to 6 and y -1 to 3. Cut to 0 to 4 in both directions, that
    // leaves width 2 and height 3 starting at (2, 0).
    ASSERT_TRUE(IntersectRects({0, 0, 4, 4}, {2, -1, 4, 4}, r));
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 3);
}

TEST(Blitter, FloatLayoutsCopyButNeverConvert)
{
    LogCapture log;
    float s[8] = {1, 2, 3, 4, 5, 6, 7, 8}, d[8] = {};
    const PixelFormat f = GetPixelFormat(kTexFormatARGBFloat);
    Blit(Bitmap(2, 1, 32, f, d), Bitmap(2, 1, 32, f, s), kBlitCopy);
    EXPECT_EQ(0, std::memcmp(s, d, sizeof(s)));
    // Has to come before the conversion below, which logs a message; up to here the equal layouts
    // must have been copied silently.
    EXPECT_EQ(log.Count(), 0u);
    uint32_t out[2];
    Blit(Bitmap(2, 1, 8, GetPixelFormat(kTexFormatRGBA32), out), Bitmap(2, 1, 32, f, s), kBlitCopy);
    EXPECT_TRUE(log.Contains("Float blitting is not supported in the standalone player"));
}

TEST(Blitter, ClearSelectsChannels)
{
    LogCapture log;
    uint16_t rgb565[2] = {0x1234, 0x1234};
    const Bitmap b565(2, 1, 4, GetPixelFormat(kTexFormatRGB565), rgb565);
    // RGB565 has no alpha bits, so clearing only alpha must leave the pixels unchanged.
    ClearBitmap(b565, 0xFF00FF00u, kClearAlphaChannel);
    EXPECT_EQ(rgb565[0], 0x1234);
    ClearBitmap(b565, 0xFF00FF00u, kClearColorChannels);
    // The clear colour is read as ARGB. Its green of 255 becomes 63 in six bits, and 63 << 5 is
    // 0x07E0.
    EXPECT_EQ(rgb565[0], 0x07E0);
    EXPECT_EQ(rgb565[1], 0x07E0);

    uint8_t alpha[3] = {1, 2, 3};
    const Bitmap a8(3, 1, 3, GetPixelFormat(kTexFormatAlpha8), alpha);
    // The reverse of the case above: Alpha8 has no colour channels, so only the alpha clear
    // writes, using the top byte 0x80.
    ClearBitmap(a8, 0x80123456u, kClearColorChannels);
    EXPECT_EQ(alpha[1], 2);
    ClearBitmap(a8, 0x80123456u, kClearAlphaChannel);
    EXPECT_EQ(alpha[0], 0x80);
    EXPECT_EQ(alpha[2], 0x80);

    uint8_t argb[4] = {9, 9, 9, 9};
    // ARGB32 keeps alpha in byte 0, so the 9 there must survive while bytes 1 to 3 take 0x22, 0x33
    // and 0x44.
    ClearBitmap(Bitmap(1, 1, 4, GetPixelFormat(kTexFormatARGB32), argb), 0x11223344u, kClearColorChannels);
    EXPECT_EQ(argb[0], 9);
    EXPECT_EQ(argb[1], 0x22);
    EXPECT_EQ(argb[3], 0x44);

    float f[4];
    ClearBitmap(Bitmap(1, 1, 16, GetPixelFormat(kTexFormatARGBFloat), f), 0, 3);
    EXPECT_TRUE(log.Contains("Clearing float images not supported in player"));
    // White comes out as 254 and not 255, so code that looks for full brightness must not compare
    // with 255.
    EXPECT_EQ(GreyLuminance(255, 255, 255), 254);
}

TEST(Blitter, FlipSwapsRows)
{
    // With an odd number of rows the middle one has no partner and must stay in place, while the
    // outer two change places.
    uint8_t rows[3][2] = {{1, 2}, {3, 4}, {5, 6}};
    FlipBitmapY(Bitmap(2, 3, 2, GetPixelFormat(kTexFormatAlpha8), rows));
    EXPECT_EQ(rows[0][0], 5);
    EXPECT_EQ(rows[1][1], 4);
    EXPECT_EQ(rows[2][1], 2);
}
} // namespace
