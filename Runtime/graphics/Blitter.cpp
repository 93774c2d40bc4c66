/*
 * Converts, scales, copies, clears and flips rectangles of pixels whose channels are given as bit
 * masks. Blit boils a request down to a small set of type bits, SetupConverter turns the two
 * formats into shift-and-mask maps and one row function, and Blit then fills in a RowJob for each
 * destination row and calls that function. When formats match and no scaling is asked for, the
 * rows are copied directly and no converter is built. The grey weights and the standard layouts
 * are shared read-only tables, built on first use.
 */
#include "Runtime/graphics/Blitter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/foundation/LogReport.h"

namespace
{
// A zero mask is tested first because the clz builtin is undefined for zero. The result 0 is also
// what mask 1 gives, so callers that care must check for an empty mask themselves.
int HighBitOf(uint32_t mask)
{
    return mask ? 31 - __builtin_clz(mask) : 0;
}
int LowBitOf(uint32_t mask)
{
    return mask ? __builtin_ctz(mask) : 0;
}

struct GreyWeights
{
    uint8_t w[256][4];
};

const GreyWeights& GetGreyWeights()
{
    static const GreyWeights table = [] {
        GreyWeights t{};
        for (int i = 0; i < 256; ++i)
        {
            // Each product is truncated on its own, so a luminance is a sum of three floors. White
            // gives 29 + 149 + 76 = 254, and no sum can pass a byte. Columns run blue, green, red.
            t.w[i][0] = uint8_t(int(i * 0.114));
            t.w[i][1] = uint8_t(int(i * 0.587));
            t.w[i][2] = uint8_t(int(i * 0.299));
            t.w[i][3] = 0;
        }
        return t;
    }();
    return table;
}

// One channel moved from a source mask to a destination mask.
struct ChannelMap
{
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t mask = 0;
    // At most one of the two shifts is non-zero. A default map has mask 0 and so yields 0, which
    // is how a missing channel drops out of the result without a branch.
    uint32_t Apply(uint32_t p) const { return ((p << left) >> right) & mask; }
};

// Lines up the highest bits of the two masks, so a narrow channel lands in the top of a wide one
// with zeros below. From 0xF800 to 0xFF, d is 7 - 15 = -8, giving a right shift of 8 and mask
// 0xF8; full red becomes 248, not 255. Going to a narrower channel, the mask cuts off the low bits
// that do not fit.
ChannelMap MakeChannel(uint32_t sourceMask, uint32_t destinationMask)
{
    ChannelMap c;
    if (sourceMask == 0 || destinationMask == 0)
        return c;
    const int d = HighBitOf(destinationMask) - HighBitOf(sourceMask);
    uint64_t shifted;
    if (d >= 1)
    {
        c.left = uint32_t(d);
        shifted = uint64_t(sourceMask) << d;
    }
    else
    {
        c.right = uint32_t(-d);
        shifted = uint64_t(sourceMask) >> -d;
    }
    c.mask = destinationMask & uint32_t(shifted);
    return c;
}

// A channel kept in place by a plain shift (the filter's raw channel path).
ChannelMap MakeRawChannel(uint32_t mask, bool toValue)
{
    // For mask 0x07E0 the low bit is 5: towards the value this shifts right by 5 and masks with
    // 0x3F, and back it shifts left by 5 and masks with 0x07E0. Unlike MakeChannel it keeps the
    // channel's own range, so the round trip is exact.
    ChannelMap c;
    const uint32_t low = uint32_t(LowBitOf(mask));
    if (toValue)
    {
        c.right = low;
        c.mask = mask >> low;
    }
    else
    {
        c.left = low;
        c.mask = mask;
    }
    return c;
}

// Pixels may sit at any byte address, so the two- and four-byte cases go through memcpy rather
// than a cast pointer. The three-byte case puts the first byte in the lowest bits, and must not
// read a fourth byte, which could lie past the end of the row.
template<int B>
inline uint32_t LoadPixel(const uint8_t* p)
{
    if constexpr (B == 1)
        return p[0];
    else if constexpr (B == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (B == 3)
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    else
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template<int B>
inline void StorePixel(uint8_t* p, uint32_t v)
{
    if constexpr (B == 1)
        p[0] = uint8_t(v);
    else if constexpr (B == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if constexpr (B == 3)
    {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
    else
        std::memcpy(p, &v, 4);
}

// Picks the size at run time for FilterRow and ClearBitmap, which are not templated on it. Any
// size other than 1 to 3 is handled as 4, so callers must have ruled out other sizes.
inline uint32_t LoadAny(const uint8_t* p, int bytes)
{
    switch (bytes)
    {
    case 1: return LoadPixel<1>(p);
    case 2: return LoadPixel<2>(p);
    case 3: return LoadPixel<3>(p);
    default: return LoadPixel<4>(p);
    }
}

inline void StoreAny(uint8_t* p, int bytes, uint32_t v)
{
    switch (bytes)
    {
    case 1: StorePixel<1>(p, v); break;
    case 2: StorePixel<2>(p, v); break;
    case 3: StorePixel<3>(p, v); break;
    default: StorePixel<4>(p, v); break;
    }
}

// The input of one row function call. Horizontal positions are 16.16 fixed point; nextSource,
// yFraction and sourceWidth matter only to FilterRow.
struct RowJob
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* nextSource;
    int count;
    uint32_t xStart;
    uint32_t xStep;
    uint32_t yFraction;
    int sourceWidth;
};

struct PixelConverter;
typedef void (*RowFunction)(const PixelConverter& c, const RowJob& job);

enum ConvertKind
{
    kConvertColor = 0,
    kConvertGrey = 1,
    kConvertReplicateAlpha = 2,
    kConvertColorNoAlpha = 3, // no alpha channel to move (the fill still applies)
};

struct PixelConverter
{
    PixelFormat destination;
    PixelFormat source;
    ChannelMap channel[4]; // red, green, blue, alpha
    ChannelMap toEight[3]; // grey destination: source red, green, blue to 8 bits
    ChannelMap greyOut;    // grey destination: luminance into the grey mask
    // Holds the whole destination alpha mask when the source has no alpha, which makes converted
    // pixels opaque; otherwise 0.
    uint32_t alphaFill = 0;
    // Alpha widening by bit replication (three standard pairs).
    uint32_t sourceAlphaMask = 0;
    uint32_t sourceAlphaLow = 0;
    uint32_t destinationAlphaLow = 0;
    uint32_t alphaExpand[256] = {};
    // Filtering: per channel a map to the working value and back.
    ChannelMap filterTo[4];
    ChannelMap filterFrom[4];
    // Only channels with a non-zero mask take a slot, packed from index 0, so alpha is not
    // necessarily at index 3 and filterAlphaIndex records where it went.
    int filterChannels = 0;
    int filterBits = 8;
    bool filterAlphaNearest = false;
    int filterAlphaIndex = -1;
    int bytesPerPixel = 0;
    int type = 0;
    RowFunction row = nullptr;
};

// The per-pixel state of a conversion, copied out of the converter so that
// stores through byte pointers do not force it to be reloaded every pixel.
struct ConvertState
{
    ChannelMap channel[4];
    ChannelMap toEight[3];
    ChannelMap greyOut;
    uint32_t alphaFill;
    uint32_t sourceAlphaMask;
    uint32_t sourceAlphaLow;
    uint32_t destinationAlphaLow;
    // Points into the converter's table instead of copying 256 entries for each row, so the
    // converter has to outlive the row call.
    const uint32_t* alphaExpand;
};

template<int Kind>
inline uint32_t ConvertPixel(const ConvertState& c, uint32_t p)
{
    uint32_t out = c.alphaFill;
    if constexpr (Kind == kConvertGrey)
    {
        const GreyWeights& w = GetGreyWeights();
        const uint32_t r = c.toEight[0].Apply(p), g = c.toEight[1].Apply(p), b = c.toEight[2].Apply(p);
        // The toEight maps are built against 0xFF, so each index stays below 256. A grey source
        // feeds the same value into all three, so 255 comes out as 254 here too.
        const uint32_t lum = uint32_t(w.w[b][0]) + w.w[g][1] + w.w[r][2];
        out |= c.greyOut.Apply(lum) | c.channel[3].Apply(p);
    }
    else
    {
        out |= c.channel[0].Apply(p) | c.channel[1].Apply(p) | c.channel[2].Apply(p);
        // The replicated alpha comes from the table in place of channel[3]; combining both would
        // be redundant, since the table already holds the widened value.
        if constexpr (Kind == kConvertReplicateAlpha)
            out |= c.alphaExpand[(p & c.sourceAlphaMask) >> c.sourceAlphaLow] << c.destinationAlphaLow;
        else if constexpr (Kind == kConvertColor)
            out |= c.channel[3].Apply(p);
    }
    return out;
}

// Byte sizes, kind and scaling are template arguments, so the loop has no per-pixel branching on
// them. The unscaled form ignores xStart and xStep and walks the source one pixel at a time.
template<int SB, int DB, int Kind, bool Scaled>
void ConvertRow(const PixelConverter& converter, const RowJob& job)
{
    ConvertState c;
    for (int i = 0; i < 4; ++i)
        c.channel[i] = converter.channel[i];
    for (int i = 0; i < 3; ++i)
        c.toEight[i] = converter.toEight[i];
    c.greyOut = converter.greyOut;
    c.alphaFill = converter.alphaFill;
    c.sourceAlphaMask = converter.sourceAlphaMask;
    c.sourceAlphaLow = converter.sourceAlphaLow;
    c.destinationAlphaLow = converter.destinationAlphaLow;
    c.alphaExpand = converter.alphaExpand;
    uint8_t* d = job.destination;
    const uint8_t* s = job.source;
    const int count = job.count;
    uint32_t x = job.xStart;
    const uint32_t step = job.xStep;
    for (int i = 0; i < count; ++i)
    {
        const uint8_t* sp;
        if constexpr (Scaled)
        {
            sp = s + size_t(x >> 16) * SB;
            x += step;
        }
        else
            sp = s + size_t(i) * SB;
        StorePixel<DB>(d + size_t(i) * DB, ConvertPixel<Kind>(c, LoadPixel<SB>(sp)));
    }
}

// Used when the formats are equal, so whole pixels move as bytes and only their size matters, not
// the masks.
template<int B>
void PointCopyRow(const PixelConverter&, const RowJob& job)
{
    uint32_t x = job.xStart;
    for (int i = 0; i < job.count; ++i, x += job.xStep)
        std::memcpy(job.destination + size_t(i) * B, job.source + size_t(x >> 16) * B, B);
}

// Bilinear filter: blends horizontally in the row and in the next one, then vertically between the
// two results, one channel at a time. Fractions are cut to k bits so that the two weights sum to
// exactly 1 << k. With k = 8, fx = 64 and values 100 and 200, the result is (100 * 192 + 200 * 64)
// >> 8 = 125.
void FilterRow(const PixelConverter& c, const RowJob& job)
{
    const int bpp = c.bytesPerPixel;
    const int k = c.filterBits;
    const uint32_t one = 1u << k;
    const uint32_t fy = job.yFraction >> (16 - k);
    const int last = job.sourceWidth - 1;
    uint32_t x = job.xStart;
    for (int i = 0; i < job.count; ++i, x += job.xStep)
    {
        // Both columns are clamped to the last pixel, so at the right edge the pixel blends with
        // itself instead of reading beyond the row.
        const int x0 = std::min(int(x >> 16), last);
        const int x1 = std::min(x0 + 1, last);
        const uint32_t fx = (x & 0xFFFF) >> (16 - k);
        const uint32_t a0 = LoadAny(job.source + size_t(x0) * bpp, bpp);
        const uint32_t a1 = LoadAny(job.source + size_t(x1) * bpp, bpp);
        const uint32_t b0 = LoadAny(job.nextSource + size_t(x0) * bpp, bpp);
        const uint32_t b1 = LoadAny(job.nextSource + size_t(x1) * bpp, bpp);
        uint32_t out = 0;
        for (int ch = 0; ch < c.filterChannels; ++ch)
        {
            const ChannelMap& to = c.filterTo[ch];
            if (c.filterAlphaNearest && ch == c.filterAlphaIndex)
            {
                // Takes the alpha bit of the upper left pixel in place. A one-bit value blended
                // with 0 would be floored to 0 unless its weight were full, which would eat away
                // at opaque edges.
                out |= a0 & c.filterFrom[ch].mask;
                continue;
            }
            const uint32_t h0 = (to.Apply(a0) * (one - fx) + to.Apply(a1) * fx) >> k;
            const uint32_t h1 = (to.Apply(b0) * (one - fx) + to.Apply(b1) * fx) >> k;
            const uint32_t v = (h0 * (one - fy) + h1 * fy) >> k;
            out |= c.filterFrom[ch].Apply(v);
        }
        StoreAny(job.destination + size_t(i) * bpp, bpp, out);
    }
}

// The three Pick functions turn run-time sizes and kind into template arguments one at a time,
// which instantiates each combination of source size, destination size, kind and scaling.
template<int SB, int DB, bool Scaled>
RowFunction PickConvertKind(int kind)
{
    switch (kind)
    {
    case kConvertGrey: return &ConvertRow<SB, DB, kConvertGrey, Scaled>;
    case kConvertReplicateAlpha: return &ConvertRow<SB, DB, kConvertReplicateAlpha, Scaled>;
    case kConvertColorNoAlpha: return &ConvertRow<SB, DB, kConvertColorNoAlpha, Scaled>;
    default: return &ConvertRow<SB, DB, kConvertColor, Scaled>;
    }
}

template<int SB, bool Scaled>
RowFunction PickConvertDestination(int db, int kind)
{
    switch (db)
    {
    case 1: return PickConvertKind<SB, 1, Scaled>(kind);
    case 2: return PickConvertKind<SB, 2, Scaled>(kind);
    case 3: return PickConvertKind<SB, 3, Scaled>(kind);
    default: return PickConvertKind<SB, 4, Scaled>(kind);
    }
}

template<bool Scaled>
RowFunction PickConvert(int sb, int db, int kind)
{
    switch (sb)
    {
    case 1: return PickConvertDestination<1, Scaled>(db, kind);
    case 2: return PickConvertDestination<2, Scaled>(db, kind);
    case 3: return PickConvertDestination<3, Scaled>(db, kind);
    default: return PickConvertDestination<4, Scaled>(db, kind);
    }
}

// Repeats the value from the top bit downwards until toBits are filled, so full alpha stays full.
// For 0xA from 4 to 8 bits: 0xA0, then 0x0A, giving 0xAA; a 1 going to 4 bits becomes 0xF. A last
// partial copy is shifted right. fromBits must be above 0 or the loop would not advance, and
// toBits must be below 32.
uint32_t ReplicateBits(uint32_t value, int fromBits, int toBits)
{
    uint32_t out = 0;
    int filled = 0;
    while (filled < toBits)
    {
        const int shift = toBits - filled - fromBits;
        out |= shift >= 0 ? value << shift : value >> -shift;
        filled += fromBits;
    }
    return out & ((1u << toBits) - 1);
}

void SetupFilter(PixelConverter& c, const PixelFormat& f)
{
    const int layout = FindStandardPixelFormat(f);
    // These layouts are filtered on their raw channel values with few fraction bits. The rest,
    // RGB332 among them, are first lined up to eight bits and use 16 fraction bits; 255 * 65536
    // still fits in 32 bits.
    const bool fast = layout == kLayoutGrey8 || layout == kLayoutRGB565 || layout == kLayoutRGB888 ||
                      layout == kLayoutARGB1555 || layout == kLayoutARGB4444 || layout == kLayoutARGB8888;
    const uint32_t masks[4] = {f.redMask, f.greenMask, f.blueMask, f.alphaMask};
    c.filterChannels = 0;
    for (int ch = 0; ch < 4; ++ch)
    {
        if (masks[ch] == 0)
            continue;
        const int index = c.filterChannels++;
        if (fast)
        {
            c.filterTo[index] = MakeRawChannel(masks[ch], true);
            c.filterFrom[index] = MakeRawChannel(masks[ch], false);
        }
        else
        {
            c.filterTo[index] = MakeChannel(masks[ch], 0xFF);
            c.filterFrom[index] = MakeChannel(0xFF, masks[ch]);
        }
        if (ch == 3)
            c.filterAlphaIndex = index;
    }
    if (!fast)
        c.filterBits = 16;
    else if (layout == kLayoutRGB565 || layout == kLayoutARGB1555)
        c.filterBits = 5;
    else if (layout == kLayoutARGB4444)
        c.filterBits = 4;
    else
        c.filterBits = 8;
    c.filterAlphaNearest = layout == kLayoutARGB1555;
    c.bytesPerPixel = f.GetBytesPerPixel();
    c.row = &FilterRow;
}

bool SetupConverter(PixelConverter& c, const PixelFormat& d, const PixelFormat& s, int type)
{
    // Row functions handle pixels of one to four bytes. This also turns away an all-zero
    // descriptor, whose size is 0.
    if (d.GetBitsPerPixel() > 32 || s.GetBitsPerPixel() > 32 || d.GetBytesPerPixel() < 1 || s.GetBytesPerPixel() < 1)
        return false;
    c.destination = d;
    c.source = s;
    c.type = type;
    const int sb = s.GetBytesPerPixel();
    const int db = d.GetBytesPerPixel();
    // The type bits are 1 for scaling, 2 for conversion and 4 for filtering. Types 1 and 5 keep
    // the format and return early, so the code below sees only types with conversion.
    if (type == 1)
    {
        switch (sb)
        {
        case 1: c.row = &PointCopyRow<1>; break;
        case 2: c.row = &PointCopyRow<2>; break;
        case 3: c.row = &PointCopyRow<3>; break;
        default: c.row = &PointCopyRow<4>; break;
        }
        return true;
    }
    if (type == 5)
    {
        SetupFilter(c, s);
        return true;
    }

    // Grey sources offer their grey bits as red, green and blue.
    const uint32_t sr = s.IsGrey() ? s.blueMask : s.redMask;
    const uint32_t sg = s.IsGrey() ? s.blueMask : s.greenMask;
    const uint32_t sbm = s.IsGrey() ? s.blueMask : s.blueMask;
    c.channel[3] = MakeChannel(s.alphaMask, d.alphaMask);
    // The fill depends on the source alone; if the destination has no alpha either, its mask is 0
    // and nothing is filled.
    c.alphaFill = s.alphaMask == 0 ? d.alphaMask : 0;
    int kind = kConvertColor;
    if (d.IsGrey())
    {
        kind = kConvertGrey;
        c.toEight[0] = MakeChannel(sr, 0xFF);
        c.toEight[1] = MakeChannel(sg, 0xFF);
        c.toEight[2] = MakeChannel(sbm, 0xFF);
        c.greyOut = MakeChannel(0xFF, d.blueMask);
    }
    else
    {
        c.channel[0] = MakeChannel(sr, d.redMask);
        c.channel[1] = MakeChannel(sg, d.greenMask);
        c.channel[2] = MakeChannel(sbm, d.blueMask);
        const int si = FindStandardPixelFormat(s);
        const int di = FindStandardPixelFormat(d);
        // In these pairs, lining up the top bits would turn a set alpha bit into 0x80 rather than
        // 0xFF, and 4-bit alpha 0xF into 0xF0. Both sides have alpha here, so this does not clash
        // with the no-alpha choice below.
        const bool replicate = (si == kLayoutARGB1555 && (di == kLayoutARGB4444 || di == kLayoutARGB8888)) ||
                               (si == kLayoutARGB4444 && di == kLayoutARGB8888);
        if (c.channel[3].mask == 0)
            kind = kConvertColorNoAlpha;
        if (replicate)
        {
            kind = kConvertReplicateAlpha;
            c.sourceAlphaMask = s.alphaMask;
            c.sourceAlphaLow = uint32_t(LowBitOf(s.alphaMask));
            c.destinationAlphaLow = uint32_t(LowBitOf(d.alphaMask));
            // Reads the derived counts, which format equality does not compare. A format that
            // matches a standard layout must therefore have been set up through InitPixelFormat.
            const int fromBits = s.bitCount[kPixelChannelAlpha];
            const int toBits = d.bitCount[kPixelChannelAlpha];
            for (uint32_t v = 0; v < (1u << fromBits) && v < 256; ++v)
                c.alphaExpand[v] = ReplicateBits(v, fromBits, toBits);
        }
    }
    c.row = (type & 1) ? PickConvert<true>(sb, db, kind) : PickConvert<false>(sb, db, kind);
    return true;
}

struct StandardLayouts
{
    PixelFormat layouts[kStandardLayoutCount];
    PixelFormat argb8888Clear;
};

const StandardLayouts& GetStandardLayouts()
{
    static const StandardLayouts table = [] {
        StandardLayouts t;
        const uint32_t integer = kPixelFormatInteger;
        InitPixelFormat(t.layouts[kLayoutGrey8], 8, 0, 0, 0xFF, 0, integer | kPixelFormatGrey);
        // Equality compares flags as well as masks, so a grey format matches this entry only if it
        // too lacks the mask flag.
        t.layouts[kLayoutGrey8].flags &= ~uint32_t(kPixelFormatMasks);
        InitPixelFormat(t.layouts[kLayoutRGB332], 8, 0xE0, 0x1C, 0x03, 0, integer);
        InitPixelFormat(t.layouts[kLayoutRGB565], 16, 0xF800, 0x07E0, 0x001F, 0, integer);
        InitPixelFormat(t.layouts[kLayoutRGB888], 24, 0xFF0000, 0xFF00, 0xFF, 0, integer);
        InitPixelFormat(t.layouts[kLayoutARGB1555], 16, 0x7C00, 0x03E0, 0x001F, 0x8000, integer);
        InitPixelFormat(t.layouts[kLayoutARGB4444], 16, 0x0F00, 0x00F0, 0x000F, 0xF000, integer);
        InitPixelFormat(t.layouts[kLayoutARGB8888], 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, integer);
        t.argb8888Clear = t.layouts[kLayoutARGB8888];
        return t;
    }();
    return table;
}

// Copies the overlapping top-left area, with each bitmap stepping by its own pitch. Bytes beyond
// the copied width, including row padding, are left alone. memmove lets a row overlap its own
// source.
void CopyRows(const Bitmap& d, const Bitmap& s)
{
    const int rows = std::min(d.height, s.height);
    const size_t bytes = size_t(std::min(d.width, s.width)) * size_t(s.format.GetBytesPerPixel());
    for (int y = 0; y < rows; ++y)
        std::memmove(d.data + size_t(y) * d.pitch, s.data + size_t(y) * s.pitch, bytes);
}
} // namespace

void InitPixelFormat(PixelFormat& f, int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                     uint32_t extraFlags)
{
    f.flags = uint32_t(bits) | extraFlags | kPixelFormatMasks;
    f.redMask = red;
    f.greenMask = green;
    f.blueMask = blue;
    f.alphaMask = alpha;
    const uint32_t masks[4] = {blue, green, red, alpha};
    for (int i = 0; i < 4; ++i)
    {
        // Counts the span from lowest to highest bit: 0x07E0 gives 10 - 5 + 1 = 6. An absent
        // channel has count 0 and high bit 0, so only the count tells it from a channel in bit 0.
        f.bitCount[i] = masks[i] ? uint8_t(HighBitOf(masks[i]) - LowBitOf(masks[i]) + 1) : 0;
        f.highBit[i] = uint8_t(HighBitOf(masks[i]));
    }
}

PixelFormat GetPixelFormat(TextureFormat format)
{
    PixelFormat f;
    const uint32_t integer = kPixelFormatInteger;
    switch (format)
    {
    case kTexFormatAlpha8:
        InitPixelFormat(f, 8, 0, 0, 0, 0xFF, integer | kPixelFormatGrey);
        // Replaces the flags with integer, grey and 8 bits, without the mask flag. The grey mask
        // stays 0 and only alpha is set, which keeps this format distinct from kLayoutGrey8.
        f.flags = 0x88000008u;
        break;
    case kTexFormatARGB4444: InitPixelFormat(f, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, integer); break;
    // Masks apply to the pixel as loaded, with the first byte in memory lowest, so red in 0xFF
    // means red comes first. That is why kTexFormatBGR24, not this one, equals kLayoutRGB888.
    case kTexFormatRGB24: InitPixelFormat(f, 24, 0xFF, 0xFF00, 0xFF0000, 0, integer); break;
    case kTexFormatRGBA32: InitPixelFormat(f, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, integer); break;
    case kTexFormatARGB32: InitPixelFormat(f, 32, 0xFF00, 0xFF0000, 0xFF000000, 0xFF, integer); break;
    case kTexFormatARGBFloat: InitPixelFormat(f, 128, 2, 4, 8, 1, kPixelFormatFloat32); break;
    case kTexFormatRGB565: InitPixelFormat(f, 16, 0xF800, 0x07E0, 0x001F, 0, integer); break;
    case kTexFormatBGR24: InitPixelFormat(f, 24, 0xFF0000, 0xFF00, 0xFF, 0, integer); break;
    case kTexFormatRGBA4444: InitPixelFormat(f, 16, 0xF000, 0x0F00, 0x00F0, 0x000F, integer); break;
    case kTexFormatBGRA32: InitPixelFormat(f, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, integer); break;
    default: break;
    }
    return f;
}

const PixelFormat& GetStandardPixelFormat(int layout)
{
    // There is no range check: the index must be from 0 to kStandardLayoutCount - 1, so a -1 from
    // FindStandardPixelFormat has to be caught first.
    return GetStandardLayouts().layouts[layout];
}

int FindStandardPixelFormat(const PixelFormat& format)
{
    const StandardLayouts& t = GetStandardLayouts();
    for (int i = 0; i < kStandardLayoutCount; ++i)
        if (t.layouts[i] == format)
            return i;
    return -1;
}

int GreyLuminance(int r, int g, int b)
{
    const GreyWeights& w = GetGreyWeights();
    // Inputs wrap to their low eight bits rather than clamp. Pure red (255, 0, 0) gives 76.
    return w.w[b & 0xFF][0] + w.w[g & 0xFF][1] + w.w[r & 0xFF][2];
}

void Blit(const Bitmap& d, const Bitmap& s, int mode)
{
    GetGreyWeights();
    if (d.width <= 0 || d.height <= 0 || d.data == nullptr || s.width <= 0 || s.height <= 0 || s.data == nullptr)
        return;
    int type = 0;
    if (d.format != s.format)
        type |= 2;
    // With kBlitCopy a size difference sets no bit, so only the overlapping region is handled.
    if (d.width != s.width || d.height != s.height)
    {
        if (mode == kBlitPointScale)
            type |= 1;
        else if (mode == kBlitFilterScale)
            type |= 1 | 4;
    }
    // Tested before the integer check, so float bitmaps of equal format can still be copied; only
    // scaling or converting them is refused.
    if (type == 0)
    {
        CopyRows(d, s);
        return;
    }
    if (!d.format.IsInteger() || !s.format.IsInteger())
    {
        ErrorString("Float blitting is not supported in the standalone player");
        return;
    }
    // Filtering works only within one format. If the formats differ the filter bit is dropped, and
    // a filtered request becomes point sampling with conversion.
    if (type & 2)
        type &= ~4;

    PixelConverter c;
    if (!SetupConverter(c, d.format, s.format, type))
        return;

    RowJob job{};
    job.sourceWidth = s.width;
    if (!(type & 1))
    {
        const int rows = std::min(d.height, s.height);
        job.count = std::min(d.width, s.width);
        job.xStart = 0;
        job.xStep = 1u << 16;
        for (int y = 0; y < rows; ++y)
        {
            job.destination = d.data + size_t(y) * d.pitch;
            job.source = s.data + size_t(y) * s.pitch;
            job.nextSource = job.source;
            c.row(c, job);
        }
        return;
    }

    int64_t xStep, xStart, yStep, yStart;
    if (type == 5)
    {
        // Shrinking samples at the centre of each destination pixel's footprint: 4 to 2 gives step
        // 0x20000 and start 0x8000, so positions 0.5 and 2.5 blend pixels 0 with 1 and 2 with 3.
        // Otherwise the end pixels coincide: 2 to 5 gives step 0x4000, running from 0 to 1. The
        // max avoids dividing by zero for a size of 1.
        auto axis = [](int64_t sSize, int64_t dSize, int64_t& step, int64_t& start) {
            if (dSize < sSize)
            {
                step = (sSize << 16) / dSize;
                start = step / 2 - 0x8000;
            }
            else
            {
                step = ((sSize - 1) << 16) / std::max<int64_t>(dSize - 1, 1);
                start = 0;
            }
        };
        axis(s.width, d.width, xStep, xStart);
        axis(s.height, d.height, yStep, yStart);
    }
    else
    {
        // Point sampling starts half a step in. From 2 to 4 the positions are 0.25, 0.75, 1.25 and
        // 1.75, picking pixels 0, 0, 1, 1. The step is rounded down, so the last position stays
        // inside the source.
        xStep = (int64_t(s.width) << 16) / d.width;
        xStart = xStep / 2;
        yStep = (int64_t(s.height) << 16) / d.height;
        yStart = yStep / 2;
    }
    job.count = d.width;
    job.xStart = uint32_t(xStart);
    job.xStep = uint32_t(xStep);
    for (int r = 0; r < d.height; ++r)
    {
        const uint64_t y = uint64_t(yStart) + uint64_t(r) * uint64_t(yStep);
        const int row = std::min(int(y >> 16), s.height - 1);
        // On the last source row the next row is the row itself, so FilterRow does not read below
        // the bitmap.
        const int next = std::min(row + 1, s.height - 1);
        job.source = s.data + size_t(row) * s.pitch;
        job.nextSource = s.data + size_t(next) * s.pitch;
        job.yFraction = uint32_t(y & 0xFFFF);
        job.destination = d.data + size_t(r) * d.pitch;
        c.row(c, job);
    }
}

bool IntersectRects(const BlitRect& a, const BlitRect& b, BlitRect& out)
{
    // Works with inclusive last coordinates, so rectangles that merely touch, or are empty, fail
    // the test and leave out unchanged. Spans 0 to 9 and 8 to 12 give x 8, width 2.
    const int x0 = std::max(a.x, b.x);
    const int y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width - 1, b.x + b.width - 1);
    const int y1 = std::min(a.y + a.height - 1, b.y + b.height - 1);
    if (x1 < x0 || y1 < y0)
        return false;
    out = BlitRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
}

void BlitAt(const Bitmap& d, int x, int y, const Bitmap& s)
{
    if (d.data == nullptr || s.data == nullptr)
        return;
    BlitRect r;
    if (!IntersectRects(BlitRect{0, 0, d.width, d.height}, BlitRect{x, y, s.width, s.height}, r))
        return;
    const int sbpp = std::max(s.format.GetBytesPerPixel(), 1);
    const int dbpp = std::max(d.format.GetBytesPerPixel(), 1);
    // Both views share the original memory and pitch and have equal size, so Blit does not scale.
    // The source offset skips the clipped part: at x = -3, r.x is 0 and the first three source
    // pixels are passed over.
    Bitmap sv(r.width, r.height, s.pitch, s.format, s.data + size_t(r.y - y) * s.pitch + size_t(r.x - x) * sbpp);
    Bitmap dv(r.width, r.height, d.pitch, d.format, d.data + size_t(r.y) * d.pitch + size_t(r.x) * dbpp);
    Blit(dv, sv, kBlitCopy);
}

void ClearBitmap(const Bitmap& b, uint32_t color, int channels)
{
    GetGreyWeights();
    if (!b.format.IsInteger())
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (b.data == nullptr || b.width <= 0 || b.height <= 0)
        return;
    const PixelFormat& f = b.format;
    const PixelFormat& argb = GetStandardLayouts().argb8888Clear;
    uint32_t value = 0;
    uint32_t writeMask = 0;
    if (f.IsGrey())
    {
        const int lum = GreyLuminance(int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF));
        value =
            MakeChannel(0xFF, f.blueMask).Apply(uint32_t(lum)) | MakeChannel(argb.alphaMask, f.alphaMask).Apply(color);
        if (channels & kClearColorChannels)
            writeMask |= f.blueMask;
    }
    else
    {
        value =
            MakeChannel(argb.redMask, f.redMask).Apply(color) | MakeChannel(argb.greenMask, f.greenMask).Apply(color) |
            MakeChannel(argb.blueMask, f.blueMask).Apply(color) | MakeChannel(argb.alphaMask, f.alphaMask).Apply(color);
        if (channels & kClearColorChannels)
            writeMask |= f.redMask | f.greenMask | f.blueMask;
    }
    if (channels & kClearAlphaChannel)
        writeMask |= f.alphaMask;
    const int bpp = f.GetBytesPerPixel();
    if (bpp < 1 || bpp > 4 || writeMask == 0)
        return;
    // Limiting the value to the written bits lets the loop merge it with a plain OR while the
    // other channels keep their old bits. Clearing only alpha of an ARGB8888 bitmap with
    // 0x80FFFFFF writes 0x80000000 under mask 0xFF000000.
    value &= writeMask;
    for (int y = 0; y < b.height; ++y)
    {
        uint8_t* row = b.data + size_t(y) * b.pitch;
        for (int x = 0; x < b.width; ++x)
        {
            uint8_t* p = row + size_t(x) * bpp;
            StoreAny(p, bpp, value | (LoadAny(p, bpp) & ~writeMask));
        }
    }
}

void FlipBitmapY(const Bitmap& b)
{
    if (b.data == nullptr || b.height <= 1 || b.width <= 0)
        return;
    // Rows are swapped as raw bytes, so float formats are accepted here, unlike in ClearBitmap.
    if (!(b.format.flags & (kPixelFormatInteger | kPixelFormatFloat32 | kPixelFormatFloat16)))
        return;
    const size_t bytes = size_t(b.width) * size_t(b.format.GetBytesPerPixel());
    uint8_t* top = b.data;
    uint8_t* bottom = b.data + size_t(b.height - 1) * b.pitch;
    uint8_t temp[1024];
    // The two pointers close in from both ends; with an odd height they meet on the middle row,
    // which stays put.
    while (top < bottom)
    {
        // Swaps through a fixed buffer, so row length is unlimited without allocating: 3000 bytes
        // go as 1024, 1024 and 952.
        for (size_t done = 0; done < bytes; done += sizeof(temp))
        {
            const size_t n = std::min(sizeof(temp), bytes - done);
            std::memcpy(temp, top + done, n);
            std::memcpy(top + done, bottom + done, n);
            std::memcpy(bottom + done, temp, n);
        }
        top += b.pitch;
        bottom -= b.pitch;
    }
}
