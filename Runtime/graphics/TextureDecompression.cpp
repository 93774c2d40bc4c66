/*
 * Turns block-compressed texture data into RGBA32 pixels. DecompressNativeTextureFormat rejects
 * null pointers and non-positive sizes, sends DXT formats to DecodeDXTImage and hands the rest to
 * DecompressPVRTCAndETC2, which picks the PVRTC or ETC2 decoder. The DXT path unpacks one block at
 * a time into a 16-pixel buffer on the stack, and StoreDecodedBlock copies from it what lies
 * inside the destination. Nothing is kept between calls.
 */
#include "Runtime/graphics/TextureDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{
inline uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

// The top bits are repeated in the freed low bits so that the range ends stay exact: 31 becomes
// 248 | 7 = 255, where a plain shift would stop at 248, and 0 stays 0.
void Expand565(uint16_t c, uint8_t* out)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    out[0] = uint8_t((r << 3) | (r >> 2));
    out[1] = uint8_t((g << 2) | (g >> 4));
    out[2] = uint8_t((b << 3) | (b >> 2));
    out[3] = 255;
}

// Colour part of a DXT block; DXT3/5 always use the four-colour mode.
void DecodeDXTColors(const uint8_t* block, bool allowTransparent, uint8_t out[16][4])
{
    const uint16_t c0 = Read16(block), c1 = Read16(block + 2);
    uint8_t palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    // The order of the two endpoint words selects the mode. With allowTransparent, c0 <= c1 (equal
    // words included) gives three colours, and index 3 becomes transparent black.
    if (c0 > c1 || !allowTransparent)
    {
        for (int c = 0; c < 3; ++c)
        {
            palette[2][c] = uint8_t((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = uint8_t((palette[0][c] + 2 * palette[1][c]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int c = 0; c < 3; ++c)
            palette[2][c] = uint8_t((palette[0][c] + palette[1][c]) / 2);
        palette[2][3] = 255;
        palette[3][0] = palette[3][1] = palette[3][2] = palette[3][3] = 0;
    }
    // Two bits a pixel, pixel 0 in the lowest bits: pixel 5 uses bits 10 and 11, which come from
    // block[5].
    const uint32_t indices =
        uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) | (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out[i], palette[(indices >> (2 * i)) & 3], 4);
}

// Writes only the alpha byte of each pixel, so it has to run after DecodeDXTColors, which sets all
// four bytes and would overwrite it.
void DecodeDXT5Alpha(const uint8_t* block, uint8_t out[16][4])
{
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    // a0 > a1 gives six steps between the endpoints: 255 and 0 make palette[2] = 6 * 255 / 7 =
    // 218. Otherwise there are four steps, and the last two entries are fixed at 0 and 255.
    if (a0 > a1)
        for (int i = 2; i < 8; ++i)
            palette[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
    else
    {
        for (int i = 2; i < 6; ++i)
            palette[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 3-bit indices cross byte borders (pixel 5 takes bits 15 to 17), so the six bytes are
    // joined into one word before any index is read.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i][3] = uint8_t(palette[(bits >> (3 * i)) & 7]);
}
} // namespace

void StoreDecodedBlock(uint8_t* destination, int destinationWidth, int destinationHeight, int blockX, int blockY,
                       const uint8_t pixels[16][4])
{
    for (int y = 0; y < 4; ++y)
    {
        const int py = blockY * 4 + y;
        // Later rows lie further out still, so stopping here loses nothing. The same holds for
        // columns: in an image 6 pixels wide, block 1 stores columns 4 and 5 and stops at 6.
        if (py >= destinationHeight)
            break;
        for (int x = 0; x < 4; ++x)
        {
            const int px = blockX * 4 + x;
            if (px >= destinationWidth)
                break;
            std::memcpy(destination + (size_t(py) * destinationWidth + px) * 4, pixels[y * 4 + x], 4);
        }
    }
}

size_t GetDecompressSourceSize(TextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Partial blocks count as whole ones: 5x5 pixels take 2x2 blocks, which is 32 bytes for DXT1.
    const size_t blocks4x4 = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    // PVRTC has at least two blocks in each direction, so a 4x4 level at 4 bits a pixel still
    // needs 2 * 2 * 8 = 32 bytes. Blocks of the 2-bit formats are 8 pixels wide, hence width / 8.
    case kTexFormatPVRTC_RGBA2: return size_t(std::max(2, width / 8)) * size_t(std::max(2, height / 4)) * 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return size_t(std::max(2, width / 4)) * size_t(std::max(2, height / 4)) * 8;
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
    case kTexFormatETC2_RGBA1: return blocks4x4 * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatETC2_RGBA8: return blocks4x4 * 16;
    default: return 0;
    }
}

void DecodeDXTImage(TextureFormat format, uint8_t* destination, const uint8_t* source, int sourceWidth,
                    int sourceHeight, int destinationWidth, int destinationHeight)
{
    if (!destination || !source || sourceWidth <= 0 || sourceHeight <= 0 || !IsAnyDXTFormat(format))
        return;
    const int blocksX = (sourceWidth + 3) / 4;
    const int blocksY = (sourceHeight + 3) / 4;
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    uint8_t pixels[16][4];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (size_t(by) * blocksX + bx) * blockBytes;
            if (format == kTexFormatDXT1)
                DecodeDXTColors(block, true, pixels);
            else
            {
                // In a 16-byte block the alpha data fills the first 8 bytes and the colours the
                // last 8. Colours go first because they set alpha to 255, which the code below
                // replaces.
                DecodeDXTColors(block + 8, false, pixels);
                // DXT3 stores four alpha bits a pixel, low half of each byte first. Multiplying by
                // 17 spreads 0..15 over 0..255, so 8 becomes 136.
                if (format == kTexFormatDXT3)
                    for (int i = 0; i < 16; ++i)
                        pixels[i][3] = uint8_t(((block[i / 2] >> ((i & 1) * 4)) & 0xF) * 17);
                else
                    DecodeDXT5Alpha(block, pixels);
            }
            StoreDecodedBlock(destination, destinationWidth, destinationHeight, bx, by, pixels);
        }
}

// The result only tells whether the format has a decoder here; the decoders return nothing, so
// damaged data is not reported. Pointers and sizes are passed on as given.
bool DecompressPVRTCAndETC2(TextureFormat format, int width, int height, const void* source, int pitchPixels,
                            int destinationHeight, void* destination)
{
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        DecodePVRTCImage(format, src, width, height, dst, pitchPixels, destinationHeight);
        return true;
    case kTexFormatETC2_RGB: DecodeETC2RGB(dst, src, width, height, pitchPixels, destinationHeight); return true;
    case kTexFormatETC2_RGBA1: DecodeETC2RGBA1(dst, src, width, height, pitchPixels, destinationHeight); return true;
    case kTexFormatETC2_RGBA8: DecodeETC2RGBA8(dst, src, width, height, pitchPixels, destinationHeight); return true;
    default: return false;
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, int /*mipLevel*/, const void* source,
                                   int destinationWidth, int destinationHeight, void* destination)
{
    if (!source || !destination || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return false;
    if (IsAnyDXTFormat(format))
    {
        DecodeDXTImage(format, static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), width, height,
                       destinationWidth, destinationHeight);
        return true;
    }
    // The switch in DecompressPVRTCAndETC2 has no case for ETC_RGB4, so without this change of
    // format such textures would be refused.
    if (format == kTexFormatETC_RGB4)
        format = kTexFormatETC2_RGB;
    return DecompressPVRTCAndETC2(format, width, height, source, destinationWidth, destinationHeight, destination);
}
