// PVRTC 2 and 4 bits a pixel, following the published reference decoding:
// two low-resolution colour images upscaled bilinearly between the four
// blocks around each pixel (wrapping), mixed by per-pixel modulation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/foundation/Memory.h"
#include "Runtime/graphics/TextureDecompression.h"

namespace
{
// Block colours hold r, g and b in 0..31 and a in 0..15; after Interpolate the same type holds
// 0..255.
struct PVRTCColor
{
    int r, g, b, a;
};

// One 8-byte block: the first four bytes are the modulation bits, the last four both colours and
// the mode flag.
struct PVRTCWord
{
    uint32_t modulation;
    uint32_t color;
};

// Colour A sits in the low half (bit 0 is the modulation mode flag).
PVRTCColor ColorA(uint32_t c)
{
    PVRTCColor o;
    // Bit 15 marks an opaque colour with 5, 5 and 4 bits. Blue is widened to 5 bits by repeating
    // its top bit at the bottom, so 0x1E becomes 31.
    if (c & 0x8000)
    {
        o.r = int((c & 0x7C00) >> 10);
        o.g = int((c & 0x3E0) >> 5);
        o.b = int((c & 0x1E) | ((c & 0x1E) >> 4));
        o.a = 0xF;
    }
    else
    {
        // Translucent colours have 4, 4 and 3 bits, widened to 5 the same way: red 0x800 gives 16
        // | 1 = 17 and 0xF00 gives 31. The 3 alpha bits are only doubled, so alpha reaches 14 at
        // most and 15 is left to opaque colours.
        o.r = int(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11));
        o.g = int(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7));
        o.b = int(((c & 0xE) << 1) | ((c & 0xE) >> 2));
        o.a = int((c & 0x7000) >> 11);
    }
    return o;
}

// The same layout 16 bits higher, with bit 31 as the opaque flag. No mode flag takes a bit here,
// so blue has one bit more than in colour A.
PVRTCColor ColorB(uint32_t c)
{
    PVRTCColor o;
    if (c & 0x80000000u)
    {
        o.r = int((c & 0x7C000000) >> 26);
        o.g = int((c & 0x3E00000) >> 21);
        o.b = int((c & 0x1F0000) >> 16);
        o.a = 0xF;
    }
    else
    {
        o.r = int(((c & 0xF000000) >> 23) | ((c & 0xF000000) >> 27));
        o.g = int(((c & 0xF00000) >> 19) | ((c & 0xF00000) >> 23));
        o.b = int(((c & 0xF0000) >> 15) | ((c & 0xF0000) >> 19));
        o.a = int((c & 0x70000000) >> 27);
    }
    return o;
}

// Bilinear upscale of the four block colours over one word-sized quad, to
// 8 bits a channel.
void Interpolate(const PVRTCColor& p, const PVRTCColor& q, const PVRTCColor& r, const PVRTCColor& s, int wordWidth,
                 PVRTCColor* out)
{
    const int wordHeight = 4;
    for (int y = 0; y < wordHeight; ++y)
        for (int x = 0; x < wordWidth; ++x)
        {
            // The weights add up to wordWidth * 4, so the sums are 16 times the colour for 4-pixel
            // words and 32 times for 8-pixel words. At x = 0, y = 0 only p counts.
            auto mix = [&](int vp, int vq, int vr, int vs) {
                const int top = vp * (wordWidth - x) + vq * x;
                const int bottom = vr * (wordWidth - x) + vs * x;
                return top * (wordHeight - y) + bottom * y;
            };
            const int rr = mix(p.r, q.r, r.r, s.r), gg = mix(p.g, q.g, r.g, s.g), bb = mix(p.b, q.b, r.b, s.b),
                      aa = mix(p.a, q.a, r.a, s.a);
            PVRTCColor& o = out[y * wordWidth + x];
            // Removes the weight and widens to 8 bits in one step. A full 31 gives 31 * 32 = 992,
            // then 7 + 248 = 255; a full alpha of 15 gives 480, then 15 + 240 = 255. The other
            // branch reaches the same limits from sums half as large.
            if (wordWidth == 8)
            {
                o.r = (rr >> 7) + (rr >> 2);
                o.g = (gg >> 7) + (gg >> 2);
                o.b = (bb >> 7) + (bb >> 2);
                o.a = (aa >> 5) + (aa >> 1);
            }
            else
            {
                o.r = (rr >> 6) + (rr >> 1);
                o.g = (gg >> 6) + (gg >> 1);
                o.b = (bb >> 6) + (bb >> 1);
                o.a = (aa >> 4) + aa;
            }
        }
}

// Modulation of a 2x2 quad of words: values[y][x] over 16 x 8 (2 bpp) or
// 8 x 8 (4 bpp) pixels, and each pixel's mode.
struct Modulation
{
    // At 4 bpp these are final weights; at 2 bpp they are codes 0..3 that ModulationAt translates.
    // Pixels that 2 bpp words leave to interpolation keep stale values, which ModulationAt does
    // not read.
    int value[8][16];
    int mode[8][16];
};

// Writes one word into its quarter of the quad, given by the offsets. bits is a local copy, so it
// can be patched and shifted freely.
void UnpackModulation(const PVRTCWord& word, int offsetX, int offsetY, Modulation& m, bool twoBit)
{
    int wordMode = int(word.color & 1);
    uint32_t bits = word.modulation;
    if (twoBit)
    {
        if (wordMode)
        {
            // Bit 0 asks for interpolation in one direction and bit 20 then picks it: 3 is
            // vertical, 2 horizontal. Bit 20 is also the low bit of the code of pixel (4, 2), so
            // it is replaced by a copy of bit 21, leaving that pixel 0 or 3.
            if (bits & 1)
            {
                wordMode = (bits & (1u << 20)) ? 3 : 2;
                if (bits & (1u << 21))
                    bits |= 1u << 20;
                else
                    bits &= ~(1u << 20);
            }
            // Bit 0 served as a flag as well, so the first pixel's code is rebuilt from bit 1
            // alone and is 0 or 3.
            if (bits & 2)
                bits |= 1;
            else
                bits &= ~1u;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    m.mode[y + offsetY][x + offsetX] = wordMode;
                    // Only the pixels where x + y is even store a code: 16 codes of 2 bits fill
                    // the 32-bit word. The mode is stored for the others too, as it tells
                    // ModulationAt how to fill them.
                    if (((x ^ y) & 1) == 0)
                    {
                        m.value[y + offsetY][x + offsetX] = int(bits & 3);
                        bits >>= 2;
                    }
                }
        }
        else
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    m.mode[y + offsetY][x + offsetX] = 0;
                    // One bit a pixel selects code 0 or 3, which kRep turns into weight 0 or 8,
                    // pure colour A or pure colour B.
                    m.value[y + offsetY][x + offsetX] = (bits & 1) ? 3 : 0;
                    bits >>= 1;
                }
        }
        return;
    }
    // Weights of colour B in eighths.
    static const int kStandard[4] = {0, 3, 5, 8};
    static const int kPunchThrough[4] = {0, 4, 14, 8}; // 14: 4 with alpha punched out
    const int* table = wordMode ? kPunchThrough : kStandard;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            m.mode[y + offsetY][x + offsetX] = wordMode;
            m.value[y + offsetY][x + offsetX] = table[bits & 3];
            bits >>= 2;
        }
}

// Returns the weight of colour B, 0..8, or 14 for punch-through. The 2 bpp modes read direct
// neighbours, so x and y must lie inside the quad by at least one pixel; the caller's range of
// 4..11 by 2..5 does.
int ModulationAt(const Modulation& m, int x, int y, bool twoBit)
{
    if (!twoBit)
        return m.value[y][x];
    static const int kRep[4] = {0, 3, 5, 8};
    const int mode = m.mode[y][x];
    if (mode == 0 || ((x ^ y) & 1) == 0)
        return kRep[m.value[y][x]];
    // The average of the four stored neighbours, rounded to nearest: 8, 8, 5 and 0 give (21 + 2) /
    // 4 = 5.
    if (mode == 1)
        return (kRep[m.value[y - 1][x]] + kRep[m.value[y + 1][x]] + kRep[m.value[y][x - 1]] + kRep[m.value[y][x + 1]] +
                2) /
               4;
    if (mode == 2)
        return (kRep[m.value[y][x - 1]] + kRep[m.value[y][x + 1]] + 1) / 2;
    return (kRep[m.value[y - 1][x]] + kRep[m.value[y + 1][x]] + 1) / 2;
}

// Morton order of the block coordinates; the longer side's extra high bits
// are appended.
uint32_t TwiddleBlock(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y)
{
    // For a grid of 8 x 4 and the block (5, 2), the loop interleaves the low two bits of x and y,
    // giving 9. The rest of x, 5 >> 2 = 1, lands above them at bit 4, so the index is 25.
    const uint32_t minimum = std::min(blocksX, blocksY);
    uint32_t twiddled = 0, bit = 1, shift = 0;
    for (uint32_t dst = 1; bit < minimum; bit <<= 1, dst <<= 2, ++shift)
    {
        if (x & bit)
            twiddled |= dst;
        if (y & bit)
            twiddled |= dst << 1;
    }
    const uint32_t rest = (blocksX < blocksY ? y : x) >> shift;
    return twiddled | (rest << (2 * shift));
}

// The % operator keeps the sign of v, so the size is added before the second one: -1 in 8 becomes
// 7.
inline int Wrap(int v, int size)
{
    return ((v % size) + size) % size;
}
} // namespace

// Writes 4 bytes a pixel in the order r, g, b, a. The pitch counts pixels, not bytes.
void DecodePVRTCImage(TextureFormat format, const uint8_t* source, int width, int height, uint8_t* destination,
                      int pitchPixels, int destinationHeight)
{
    if (!source || !destination || width <= 0 || height <= 0 || pitchPixels <= 0 || destinationHeight <= 0)
        return;
    const bool twoBit = format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2;
    const int wordWidth = twoBit ? 8 : 4;
    const int wordHeight = 4;
    // The grid has at least 2 x 2 blocks, so a smaller image still needs 32 bytes of source.
    // Pixels beyond the requested size are decoded but not written.
    const int blocksX = std::max(2, width / wordWidth);
    const int blocksY = std::max(2, height / wordHeight);
    const uint32_t blockCount = uint32_t(blocksX) * uint32_t(blocksY);
    auto readWord = [&](int bx, int by) {
        PVRTCWord w{0, 0};
        const uint32_t index = TwiddleBlock(uint32_t(blocksX), uint32_t(blocksY), uint32_t(bx), uint32_t(by));
        // Non-power-of-two grids twiddle past the block count; those read as empty.
        if (index < blockCount)
        {
            const uint8_t* p = source + size_t(index) * 8;
            // Assembled byte by byte, low byte first, so neither the host's byte order nor the
            // alignment of source matters.
            w.modulation = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            w.color = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
        }
        return w;
    };

    const int imageWidth = blocksX * wordWidth;
    const int imageHeight = blocksY * wordHeight;
    PVRTCColor upA[32], upB[32];
    Modulation mod;
    // Each pass covers the word-sized area between the centres of four neighbouring blocks, not
    // one block. Starting at -1 shifts the areas by half a block: at 4 bpp the first covers x =
    // -2..1, which wraps to the right edge. One pass per block thus reaches each pixel of the grid
    // once.
    for (int wy = -1; wy < blocksY - 1; ++wy)
        for (int wx = -1; wx < blocksX - 1; ++wx)
        {
            const int px = Wrap(wx, blocksX), py = Wrap(wy, blocksY);
            const int qx = Wrap(wx + 1, blocksX), ry = Wrap(wy + 1, blocksY);
            const PVRTCWord P = readWord(px, py), Q = readWord(qx, py), R = readWord(px, ry), S = readWord(qx, ry);
            Interpolate(ColorA(P.color), ColorA(Q.color), ColorA(R.color), ColorA(S.color), wordWidth, upA);
            Interpolate(ColorB(P.color), ColorB(Q.color), ColorB(R.color), ColorB(S.color), wordWidth, upB);
            UnpackModulation(P, 0, 0, mod, twoBit);
            UnpackModulation(Q, wordWidth, 0, mod, twoBit);
            UnpackModulation(R, 0, wordHeight, mod, twoBit);
            UnpackModulation(S, wordWidth, wordHeight, mod, twoBit);
            for (int y = 0; y < wordHeight; ++y)
                for (int x = 0; x < wordWidth; ++x)
                {
                    // The half-word offset moves from the quad's corner to the centre of block P,
                    // where the interpolated colours begin.
                    int m = ModulationAt(mod, x + wordWidth / 2, y + wordHeight / 2, twoBit);
                    // Ordinary weights end at 8, so a value above 10 can only be the punch-through
                    // 14. It becomes weight 4, an even mix of both colours, with alpha forced to
                    // 0.
                    const bool punch = m > 10;
                    if (punch)
                        m -= 10;
                    const PVRTCColor& a = upA[y * wordWidth + x];
                    const PVRTCColor& b = upB[y * wordWidth + x];
                    const int outX = Wrap(wx * wordWidth + wordWidth / 2 + x, imageWidth);
                    const int outY = Wrap(wy * wordHeight + wordHeight / 2 + y, imageHeight);
                    if (outX >= width || outX >= pitchPixels || outY >= height || outY >= destinationHeight)
                        continue;
                    uint8_t* o = destination + (size_t(outY) * pitchPixels + outX) * 4;
                    // A mix in eighths, rounded down: with a = 255, b = 0 and m = 3 the result is
                    // 1275 / 8 = 159.
                    o[0] = uint8_t((a.r * (8 - m) + b.r * m) / 8);
                    o[1] = uint8_t((a.g * (8 - m) + b.g * m) / 8);
                    o[2] = uint8_t((a.b * (8 - m) + b.b * m) / 8);
                    o[3] = punch ? 0 : uint8_t((a.a * (8 - m) + b.a * m) / 8);
                }
        }
}
