// ETC1/ETC2 colour blocks and EAC alpha blocks, as the ETC2/EAC definitions of
// OpenGL ES 3.0 give them. Blocks are 64-bit big-endian words; the pixel
// index fields run column by column (index = x * 4 + y).
#include <algorithm>

#include "Runtime/graphics/TextureDecompression.h"

namespace
{
// Rows are chosen by a block's 3-bit table number, columns by the value PixelIndex returns. The
// high index bit picks the sign and the low bit the larger step, so row 0 reads +2, +8, -2, -8 for
// indices 0 to 3. Reordering the columns would break the special cases for index 0 and 2 in
// DecodeETCColorBlock.
const int kETCModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Indexed by the 3-bit distance number that DecodeTMode and DecodeHMode assemble from scattered
// bits.
const int kETCDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// Rows are chosen by a 4-bit table number, columns by the 3-bit pixel index. Entries 0 to 3 lower
// the base alpha and entries 4 to 7 raise it or leave it; DecodeEACAlpha scales them by the
// block's multiplier.
const int kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

inline uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
// Takes count bits whose topmost bit is number high, with bit 63 as the first bit of the block.
// Bits(block, 63, 4) shifts right by 60 and masks with 15. The mask needs count below 32, and high
// must be at least count - 1.
inline uint32_t Bits(uint64_t block, int high, int count)
{
    return uint32_t(block >> (high - count + 1)) & ((1u << count) - 1);
}
// Multiplying by 17 repeats the four bits in both halves of the byte, so 15 becomes 255 and 0
// stays 0. The other Extend helpers fill their low bits from the top bits for the same full range.
inline int Extend4(uint32_t v)
{
    return int(v * 17);
}
inline int Extend5(uint32_t v)
{
    return int((v << 3) | (v >> 2));
}
inline int Extend6(uint32_t v)
{
    return int((v << 2) | (v >> 4));
}
inline int Extend7(uint32_t v)
{
    return int((v << 1) | (v >> 6));
}
// Maps 0 to 3 onto themselves and 4 to 7 onto -4 to -1, the range of a colour delta in
// differential blocks.
inline int SignExtend3(uint32_t v)
{
    return (v & 4) ? int(v) - 8 : int(v);
}

uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The 2-bit index of pixel (x, y): msb at bit 16 + i, lsb at bit i.
inline int PixelIndex(uint64_t block, int x, int y)
{
    // The index field counts down the columns while the output arrays count along the rows. Pixel
    // (1, 2) has i = 6 here but is written to entry 9 of rgb.
    const int i = x * 4 + y;
    return int(((block >> (16 + i)) & 1) << 1 | ((block >> i) & 1));
}

// Shared last step of the T and H modes: each pixel picks one of four ready paint colours. The
// paints may lie outside 0 to 255, since clamping happens here. A null alpha means that the caller
// does not want alpha from the colour block.
void DecodePaintModes(uint64_t block, const int paint[4][3], uint8_t rgb[16][3], uint8_t* alpha, bool transparentIndex2)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(block, x, y);
            uint8_t* out = rgb[y * 4 + x];
            if (transparentIndex2 && index == 2)
            {
                out[0] = out[1] = out[2] = 0;
                if (alpha)
                    alpha[y * 4 + x] = 0;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                out[c] = Clamp255(paint[index][c]);
            if (alpha)
                alpha[y * 4 + x] = 255;
        }
}

// Reached when the red sum overflows. One paint is the first colour alone; the other three are the
// second colour plus, without and minus a distance.
void DecodeTMode(uint64_t block, uint8_t rgb[16][3], uint8_t* alpha, bool transparent)
{
    // The red nibble is split around bit 58, the sign bit of the red delta, which belongs to the
    // overflow pattern that selects this mode.
    const int base1[3] = {Extend4((Bits(block, 60, 2) << 2) | Bits(block, 57, 2)), Extend4(Bits(block, 55, 4)),
                          Extend4(Bits(block, 51, 4))};
    const int base2[3] = {Extend4(Bits(block, 47, 4)), Extend4(Bits(block, 43, 4)), Extend4(Bits(block, 39, 4))};
    // Bit 33 is skipped because it is the differential or opaque flag. Bits 35 and 34 holding 2
    // and bit 32 holding 1 give index 5, a distance of 32.
    const int d = kETCDistances[(Bits(block, 35, 2) << 1) | Bits(block, 32, 1)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = base1[c];
        paint[1][c] = base2[c] + d;
        paint[2][c] = base2[c];
        paint[3][c] = base2[c] - d;
    }
    DecodePaintModes(block, paint, rgb, alpha, transparent);
}

// Reached when red stays in range and the green sum overflows. Both colours get a plus and a minus
// paint, and the base colours are gathered from the bits around those that force the overflow.
void DecodeHMode(uint64_t block, uint8_t rgb[16][3], uint8_t* alpha, bool transparent)
{
    const uint32_t r1 = Bits(block, 62, 4);
    const uint32_t g1 = (Bits(block, 58, 3) << 1) | Bits(block, 52, 1);
    const uint32_t b1 = (Bits(block, 51, 1) << 3) | Bits(block, 49, 3);
    const uint32_t r2 = Bits(block, 46, 4), g2 = Bits(block, 42, 4), b2 = Bits(block, 38, 4);
    const uint32_t v1 = (r1 << 8) | (g1 << 4) | b1;
    const uint32_t v2 = (r2 << 8) | (g2 << 4) | b2;
    // Only two distance bits are stored; the lowest comes from the order of the two colours,
    // compared as 12-bit numbers before extension. With bit 34 set, bit 32 clear and v1 >= v2 the
    // index is 5. Swapping the colours therefore changes the distance as well as the paints.
    const int index = int((Bits(block, 34, 1) << 2) | (Bits(block, 32, 1) << 1) | (v1 >= v2 ? 1 : 0));
    const int d = kETCDistances[index];
    const int base1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int base2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = base1[c] + d;
        paint[1][c] = base1[c] - d;
        paint[2][c] = base2[c] + d;
        paint[3][c] = base2[c] - d;
    }
    DecodePaintModes(block, paint, rgb, alpha, transparent);
}

// Reached when only the blue sum overflows. The block has no pixel indices, just three colours: o
// at pixel (0, 0), h at x = 4 and v at y = 4, the last two just outside the block. Without indices
// no pixel can be transparent, so alpha is 255 throughout.
void DecodePlanarMode(uint64_t block, uint8_t rgb[16][3], uint8_t* alpha)
{
    const int o[3] = {Extend6(Bits(block, 62, 6)), Extend7((Bits(block, 56, 1) << 6) | Bits(block, 54, 6)),
                      Extend6((Bits(block, 48, 1) << 5) | (Bits(block, 44, 2) << 3) | Bits(block, 41, 3))};
    const int h[3] = {Extend6((Bits(block, 38, 5) << 1) | Bits(block, 32, 1)), Extend7(Bits(block, 31, 7)),
                      Extend6(Bits(block, 24, 6))};
    const int v[3] = {Extend6(Bits(block, 18, 6)), Extend7(Bits(block, 12, 7)), Extend6(Bits(block, 5, 6))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Works in quarters, with + 2 for rounding. For o = 0, h = 255, v = 0 the pixel at x =
            // 3, y = 0 gets (765 + 2) >> 2 = 191. Far corners can leave the byte range, as o = 255
            // with h = v = 0 gives -127 at (3, 3), so the clamp is needed.
            for (int c = 0; c < 3; ++c)
                rgb[y * 4 + x][c] = Clamp255((x * (h[c] - o[c]) + y * (v[c] - o[c]) + 4 * o[c] + 2) >> 2);
            if (alpha)
                alpha[y * 4 + x] = 255;
        }
}

void DecodeEACAlpha(uint64_t block, uint8_t alpha[16])
{
    const int base = int(Bits(block, 63, 8));
    const int multiplier = int(Bits(block, 55, 4));
    const int* table = kEACModifiers[Bits(block, 51, 4)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            // Pixel 0 has its three bits at 47 to 45 and pixel 15 at 2 to 0. With base 128,
            // multiplier 2 and table 0, index 7 gives 128 + 14 * 2 = 156; a multiplier of 0 leaves
            // each pixel at the base.
            const int index = int(block >> (45 - 3 * i)) & 7;
            alpha[y * 4 + x] = Clamp255(base + table[index] * multiplier);
        }
}

// Selects at compile time the block size, the punch-through rule and where alpha comes from.
enum ETCKind
{
    kETCRGB,
    kETCRGBA1,
    kETCRGBA8,
};

template<ETCKind Kind>
void DecodeETC2Image(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight,
                     int destinationWidth, int destinationHeight)
{
    if (!destination || !source || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // Partial blocks at the right and bottom count as whole ones, so the source must hold them in
    // full: a 5 x 5 RGBA8 image takes 2 x 2 blocks, 64 bytes.
    const int blocksX = (sourceWidth + 3) / 4;
    const int blocksY = (sourceHeight + 3) / 4;
    const int blockBytes = Kind == kETCRGBA8 ? 16 : 8;
    uint8_t rgb[16][3];
    uint8_t alpha[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (size_t(by) * blocksX + bx) * blockBytes;
            if constexpr (Kind == kETCRGBA8)
            {
                // The first eight bytes carry alpha, the next eight colour. The colour call gets a
                // null alpha, as it would otherwise overwrite the EAC values with 255.
                DecodeEACAlpha(ReadBigEndian64(block), alpha);
                DecodeETCColorBlock(ReadBigEndian64(block + 8), rgb, nullptr, false);
            }
            else if constexpr (Kind == kETCRGBA1)
                DecodeETCColorBlock(ReadBigEndian64(block), rgb, alpha, true);
            else
                DecodeETCColorBlock(ReadBigEndian64(block), rgb, nullptr, false);
            uint8_t pixels[16][4];
            for (int i = 0; i < 16; ++i)
            {
                pixels[i][0] = rgb[i][0];
                pixels[i][1] = rgb[i][1];
                pixels[i][2] = rgb[i][2];
                // For kETCRGB nothing has filled alpha, so it must not be read.
                pixels[i][3] = Kind == kETCRGB ? 255 : alpha[i];
            }
            StoreDecodedBlock(destination, destinationWidth, destinationHeight, bx, by, pixels);
        }
}
} // namespace

// Decodes one colour block to row-major RGB. The ETC2 modes are hidden in differential blocks
// whose colour sum leaves 0 to 31; red is tested first, then green, then blue, and this order
// decides the mode. alpha may be null and is otherwise fully written.
void DecodeETCColorBlock(uint64_t block, uint8_t rgb[16][3], uint8_t* alpha, bool punchThrough)
{
    const bool differential = ((block >> 33) & 1) != 0;
    // With punch-through the bit is the opaque flag and every block is differential.
    const bool transparent = punchThrough && !differential;
    int base1[3], base2[3], table1, table2;
    if (!punchThrough && !differential)
    {
        base1[0] = Extend4(Bits(block, 63, 4));
        base2[0] = Extend4(Bits(block, 59, 4));
        base1[1] = Extend4(Bits(block, 55, 4));
        base2[1] = Extend4(Bits(block, 51, 4));
        base1[2] = Extend4(Bits(block, 47, 4));
        base2[2] = Extend4(Bits(block, 43, 4));
    }
    else
    {
        // The base has 5 bits and the delta runs from -4 to 3, so the sum can leave the range: 31
        // + 1 = 32 in red selects the T mode.
        const int r = int(Bits(block, 63, 5)) + SignExtend3(Bits(block, 58, 3));
        const int g = int(Bits(block, 55, 5)) + SignExtend3(Bits(block, 50, 3));
        const int b = int(Bits(block, 47, 5)) + SignExtend3(Bits(block, 42, 3));
        if (r < 0 || r > 31)
            return DecodeTMode(block, rgb, alpha, transparent);
        if (g < 0 || g > 31)
            return DecodeHMode(block, rgb, alpha, transparent);
        if (b < 0 || b > 31)
            return DecodePlanarMode(block, rgb, alpha);
        base1[0] = Extend5(Bits(block, 63, 5));
        base1[1] = Extend5(Bits(block, 55, 5));
        base1[2] = Extend5(Bits(block, 47, 5));
        // The second colour is extended from the 5-bit sum, not by adding a delta to the extended
        // first colour. Base 16 with delta -1 gives 15, which extends to 123.
        base2[0] = Extend5(uint32_t(r));
        base2[1] = Extend5(uint32_t(g));
        base2[2] = Extend5(uint32_t(b));
    }
    table1 = int(Bits(block, 39, 3));
    table2 = int(Bits(block, 36, 3));
    const bool flip = (block >> 32) & 1;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // A set flip bit splits the block into upper and lower halves, a clear one into left
            // and right halves. Each half has its own base colour and modifier table.
            const bool second = flip ? y >= 2 : x >= 2;
            const int* base = second ? base2 : base1;
            const int index = PixelIndex(block, x, y);
            uint8_t* out = rgb[y * 4 + x];
            if (transparent && index == 2)
            {
                out[0] = out[1] = out[2] = 0;
                if (alpha)
                    alpha[y * 4 + x] = 0;
                continue;
            }
            // In a block with transparency index 2 is the clear pixel, and index 0 gives the
            // unmodified base colour in place of the small positive step. Indices 1 and 3 keep
            // their large steps.
            const int modifier = (transparent && index == 0) ? 0 : kETCModifiers[second ? table2 : table1][index];
            for (int c = 0; c < 3; ++c)
                out[c] = Clamp255(base[c] + modifier);
            if (alpha)
                alpha[y * 4 + x] = 255;
        }
}

// Plain ETC1 data also decodes here, since its individual and in-range differential blocks take
// the ordinary path.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight, int destinationWidth,
                   int destinationHeight)
{
    DecodeETC2Image<kETCRGB>(destination, source, sourceWidth, sourceHeight, destinationWidth, destinationHeight);
}

void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight,
                     int destinationWidth, int destinationHeight)
{
    DecodeETC2Image<kETCRGBA1>(destination, source, sourceWidth, sourceHeight, destinationWidth, destinationHeight);
}

void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int sourceWidth, int sourceHeight,
                     int destinationWidth, int destinationHeight)
{
    DecodeETC2Image<kETCRGBA8>(destination, source, sourceWidth, sourceHeight, destinationWidth, destinationHeight);
}
