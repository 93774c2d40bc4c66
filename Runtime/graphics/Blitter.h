#pragma once
// The pixel-format blitter: converts and scales rectangles of pixels between
// packed integer layouts described by bit masks. A blit picks one row
// function and runs it per destination row, with 16.16 fixed-point stepping
// when the sizes differ. Float layouts are described but refused.
#include <cstdint>

#include "Runtime/graphics/TextureFormat.h"

enum PixelFormatFlags : uint32_t
{
    kPixelFormatBitsMask = 0xFFFF,
    kPixelFormatGrey = 1u << 27,
    kPixelFormatMasks = 1u << 28,
    kPixelFormatFloat32 = 1u << 29,
    kPixelFormatFloat16 = 1u << 30,
    kPixelFormatInteger = 1u << 31,
};

// Channel order of the derived per-channel bytes.
enum
{
    kPixelChannelBlue = 0,
    kPixelChannelGreen = 1,
    kPixelChannelRed = 2,
    kPixelChannelAlpha = 3
};

struct PixelFormat
{
    uint32_t flags = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0; // grey layouts: the grey bits
    uint32_t alphaMask = 0;
    uint8_t bitCount[4] = {0, 0, 0, 0}; // blue, green, red, alpha
    uint8_t highBit[4] = {0, 0, 0, 0};

    int GetBitsPerPixel() const { return int(flags & kPixelFormatBitsMask); }
    int GetBytesPerPixel() const { return GetBitsPerPixel() / 8; }
    bool IsInteger() const { return (flags & kPixelFormatInteger) != 0; }
    bool IsGrey() const { return (flags & kPixelFormatGrey) != 0; }
    // Equal flags and masks; the derived bytes are not compared.
    bool operator==(const PixelFormat& o) const
    {
        return flags == o.flags && redMask == o.redMask && greenMask == o.greenMask && blueMask == o.blueMask &&
               alphaMask == o.alphaMask;
    }
    bool operator!=(const PixelFormat& o) const { return !(*this == o); }
};

// flags = bits | extraFlags | kPixelFormatMasks; derives counts and high bits.
void InitPixelFormat(PixelFormat& format, int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha,
                     uint32_t extraFlags);
// The descriptor of an image-reference format; all zero for any other value.
PixelFormat GetPixelFormat(TextureFormat format);

// Standard layouts with fast paths.
enum StandardPixelLayout
{
    kLayoutGrey8 = 0,
    kLayoutRGB332 = 1,
    kLayoutRGB565 = 2,
    kLayoutRGB888 = 3,
    kLayoutARGB1555 = 4,
    kLayoutARGB4444 = 5,
    kLayoutARGB8888 = 6,
    kStandardLayoutCount = 7,
};
const PixelFormat& GetStandardPixelFormat(int layout);
// Index among the standard layouts, or -1.
int FindStandardPixelFormat(const PixelFormat& format);

struct Bitmap
{
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
    uint8_t* data = nullptr;

    Bitmap() = default;
    Bitmap(int w, int h, int p, const PixelFormat& f, void* d)
        : width(w), height(h), pitch(p), format(f), data(static_cast<uint8_t*>(d))
    {
    }
};

enum BlitMode
{
    kBlitCopy = 0,        // no scaling: the overlapping top-left region
    kBlitPointScale = 1,  // point sampling to the destination size
    kBlitFilterScale = 2, // filtered scaling between equal layouts
};

void Blit(const Bitmap& destination, const Bitmap& source, int mode);
// Copies source into destination with its top-left at (x, y), clipped.
void BlitAt(const Bitmap& destination, int x, int y, const Bitmap& source);

struct BlitRect
{
    int x, y, width, height;
};
bool IntersectRects(const BlitRect& a, const BlitRect& b, BlitRect& out);

enum ClearChannels
{
    kClearColorChannels = 1,
    kClearAlphaChannel = 2,
};
// colour is 0xAARRGGBB.
void ClearBitmap(const Bitmap& bitmap, uint32_t color, int channels);
void FlipBitmapY(const Bitmap& bitmap);

// Luminance of an 8-bit colour through the grey weights (white gives 254).
int GreyLuminance(int r, int g, int b);
