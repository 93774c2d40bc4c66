/*
 * Reads, writes, scales and copies texture pixels held in plain memory. ImageRef is a view of
 * pixels owned elsewhere, while Image owns its buffer and replaces it when size or format demand
 * it; whole-image work goes through a Bitmap built from the view. Single pixels pass through two
 * format switches, one for loading and one for storing, and the functions around them check
 * format, bounds and wrapping first. DXT pixels are read by decoding the 4 x 4 blocks that cover
 * them and cannot be written. Refused formats are reported with ErrorString and give white or
 * false.
 */
#include "Runtime/graphics/ImageReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/graphics/TextureDecompression.h"

namespace
{
const char* kUnsupportedReadMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const char* kUnsupportedWriteMessage = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// Clamps each channel to 0 to 1 and rounds to the nearest step, so red 0.5 becomes int(15.5 + 0.5)
// = 16. Red lands in the top five bits.
inline uint16_t PackRGB565(const ColorRGBAf& c)
{
    auto channel = [](float v, float scale) {
        v = std::min(std::max(v, 0.0f), 1.0f);
        // A NaN passes through the min and max above because its comparisons are false. Without
        // this test its conversion to an integer would be undefined.
        if (!(v == v))
            v = 0.0f;
        return uint32_t(v * scale + 0.5f);
    };
    return uint16_t((channel(c.r, 31.0f) << 11) | (channel(c.g, 63.0f) << 5) | channel(c.b, 31.0f));
}

// Repeats the top bits of each channel in the freed low bits, so that 31 and 63 both reach 255 and
// 0 stays 0. The format has no alpha, hence 255.
inline ColorRGBA32 Unpack565(uint16_t w)
{
    const uint32_t r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
    return ColorRGBA32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
}

// Writes one pixel of a writable format; false for any other format.
bool StorePixelColor(uint8_t* p, TextureFormat format, const ColorRGBAf& c)
{
    switch (format)
    {
    // Only alpha is kept here; the RGB24 and RGB565 cases in turn drop alpha.
    case kTexFormatAlpha8: p[0] = NormalizedToByte(c.a); return true;
    case kTexFormatRGB24:
        p[0] = NormalizedToByte(c.r);
        p[1] = NormalizedToByte(c.g);
        p[2] = NormalizedToByte(c.b);
        return true;
    case kTexFormatRGBA32:
        p[0] = NormalizedToByte(c.r);
        p[1] = NormalizedToByte(c.g);
        p[2] = NormalizedToByte(c.b);
        p[3] = NormalizedToByte(c.a);
        return true;
    case kTexFormatARGB32:
        p[0] = NormalizedToByte(c.a);
        p[1] = NormalizedToByte(c.r);
        p[2] = NormalizedToByte(c.g);
        p[3] = NormalizedToByte(c.b);
        return true;
    case kTexFormatRGB565:
    {
        const uint16_t w = PackRGB565(c);
        // Stores the word in the machine's byte order; on a little-endian machine that is the
        // low-byte-first order LoadPixelColor reads.
        std::memcpy(p, &w, 2);
        return true;
    }
    default: return false;
    }
}

// Uncompressed pixel as bytes r, g, b, a; false for formats it cannot read.
bool LoadPixelColor(const uint8_t* p, TextureFormat format, bool allow4444, bool allow565, ColorRGBA32& out)
{
    // The two flags let each caller narrow the set of 16-bit formats: GetImagePixel allows both
    // kinds, GetImagePixels only 565, and the bilinear read neither. When the result is false, out
    // has not been touched.
    switch (format)
    {
    // An alpha-only pixel reads as white with that alpha, not as black.
    case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return true;
    case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return true;
    case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return true;
    case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return true;
    case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return true;
    case kTexFormatRGB565:
        if (!allow565)
            return false;
        out = Unpack565(uint16_t(p[0] | (p[1] << 8)));
        return true;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
    {
        if (!allow4444)
            return false;
        const uint16_t w = uint16_t(p[0] | (p[1] << 8));
        const uint8_t high = uint8_t(w >> 8), low = uint8_t(w & 0xFF);
        const uint8_t hh = uint8_t((high >> 4) * 16), hl = uint8_t((high & 0xF) * 17);
        const uint8_t lh = uint8_t((low >> 4) * 16), ll = uint8_t((low & 0xF) * 17);
        // The top nibble of the word is alpha in ARGB4444 and red in RGBA4444; the remaining
        // channels follow in the order of the format's name.
        if (format == kTexFormatARGB4444)
            out = ColorRGBA32(hl, lh, ll, hh);
        else
            out = ColorRGBA32(hh, hl, lh, ll);
        return true;
    }
    default: return false;
    }
}

// Releases a scratch buffer that came from the temp allocator.
struct ScratchBuffer
{
    // Requests of up to 1984 bytes use this array and avoid the allocator. A decoded DXT block
    // takes 64 bytes, so 31 blocks fit. The contents start uninitialised in both cases.
    alignas(16) uint8_t stack[1984];
    uint8_t* data = nullptr;
    bool heap = false;
    explicit ScratchBuffer(size_t bytes)
    {
        if (bytes <= sizeof(stack))
            data = stack;
        else
        {
            data = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16));
            heap = true;
        }
    }
    ~ScratchBuffer()
    {
        if (heap)
            KAVRA_FREE(kMemTempAlloc, data);
    }
    // A copy would point into the other object's stack array or free the same heap block twice.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
};

int FloorToInt(float v)
{
    return v >= 0.0f ? int(v) : int(v - 0.99999994f);
}
} // namespace

// ---------------------------------------------------------------------------
ImageRef::ImageRef(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // The pointer is taken only for data with a positive size and a supported format. Size, row
    // bytes and format are recorded regardless, so the format of a view without pixels can still
    // be asked for.
    if (data != nullptr && width > 0 && height > 0 && IsImageRefFormat(format))
        m_Image = static_cast<uint8_t*>(data);
}

// Passes the view's own pixel pointer on, so work on the Bitmap reaches the same memory. The
// callers in this file test IsValidImage first.
Bitmap ImageRef::ToBitmap() const
{
    return Bitmap(m_Width, m_Height, m_RowBytes, GetPixelFormat(m_Format), m_Image);
}

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Image = AllocateBuffer(width, height, format, m_RowBytes);
}

Image::~Image()
{
    FreeBuffer();
}

// rowBytes is set even when the result is null, which happens for an unsupported format or an
// empty size. The pixels are left uninitialised. The 16 bytes added at the end are not part of the
// image, and SetDimensions does not count them.
uint8_t* Image::AllocateBuffer(int width, int height, TextureFormat format, int& rowBytes)
{
    rowBytes = width * GetBytesPerPixel(format);
    if (!IsImageRefFormat(format) || width <= 0 || height <= 0)
        return nullptr;
    const size_t bytes = size_t(height) * size_t(rowBytes) + 16;
    return static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemNewDelete, bytes, 16));
}

void Image::FreeBuffer()
{
    KAVRA_FREE(kMemNewDelete, m_Image);
    m_Image = nullptr;
}

// Changes the shape without converting pixels: a kept buffer still holds its old bytes, a new one
// is uninitialised. With exact the byte counts must match to keep the buffer; otherwise a large
// enough one is kept.
void Image::SetDimensions(int width, int height, TextureFormat format, bool exact)
{
    // Must be computed before the members change. The capacity is derived from the current shape
    // and stored nowhere, so after shrinking from 64 x 64 to 32 x 32 in one format, going back to
    // 64 x 64 allocates again.
    const size_t oldBytes = m_Image ? size_t(m_Height) * size_t(m_RowBytes) : 0;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = width * GetBytesPerPixel(format);
    const size_t newBytes = size_t(std::max(height, 0)) * size_t(std::max(m_RowBytes, 0));
    if (m_Image && IsImageRefFormat(format) && (exact ? oldBytes == newBytes : oldBytes >= newBytes))
        return;
    FreeBuffer();
    m_Image = AllocateBuffer(width, height, format, m_RowBytes);
}

// Builds the new pixels in a fresh buffer and then swaps it in. If the new format or size is
// unsupported, the buffer is null, nothing is blitted and the image ends up without pixels.
void Image::ReformatImage(const ImageRef& source, int width, int height, TextureFormat format, int blitMode)
{
    int rowBytes = 0;
    uint8_t* buffer = AllocateBuffer(width, height, format, rowBytes);
    BlitImage(ImageRef(width, height, rowBytes, format, buffer), source, blitMode);
    // The old buffer may be freed only after the blit, because source can be this very image, as
    // in the overload below.
    FreeBuffer();
    m_Image = buffer;
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
}

void Image::ReformatImage(int width, int height, TextureFormat format, int blitMode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatImage(*this, width, height, format, blitMode);
}

// Returns a view into the source's own pixels with the same row size, so it must not outlive them
// and writes through it change the source. The rectangle is cut at the right and bottom edges: in
// a source 10 wide, x = 8 with width 5 leaves min(13, 10) - 8 = 2 columns. A start beyond the edge
// gives an empty view.
ImageRef GetSubImage(const ImageRef& source, int x, int y, int width, int height)
{
    if (!source.IsValidImage())
        return ImageRef(0, 0, 0, source.GetFormat(), nullptr);
    const int sx = x < 0 ? 0 : std::min(x, source.GetWidth());
    const int sy = y < 0 ? 0 : std::min(y, source.GetHeight());
    const int w = std::max(0, std::min(sx + width, source.GetWidth()) - sx);
    const int h = std::max(0, std::min(sy + height, source.GetHeight()) - sy);
    uint8_t* data = source.GetImageData() + size_t(sx) * GetBytesPerPixel(source.GetFormat()) +
                    size_t(sy) * size_t(source.GetRowBytes());
    return ImageRef(w, h, source.GetRowBytes(), source.GetFormat(), data);
}

// An invalid image on either side makes this a silent no-op; ReformatImage relies on that when its
// allocation yields no buffer.
void BlitImage(const ImageRef& destination, const ImageRef& source, int mode)
{
    if (!destination.IsValidImage() || !source.IsValidImage())
        return;
    Blit(destination.ToBitmap(), source.ToBitmap(), mode);
}

void BlitImageAt(const ImageRef& destination, int x, int y, const ImageRef& source)
{
    if (!destination.IsValidImage() || !source.IsValidImage())
        return;
    BlitAt(destination.ToBitmap(), x, y, source.ToBitmap());
}

void FlipImageY(const ImageRef& image)
{
    if (image.IsValidImage())
        FlipBitmapY(image.ToBitmap());
}

void ClearImage(const ImageRef& image, const ColorRGBA32& c, int channels)
{
    if (!image.IsValidImage())
        return;
    // Packs the colour with alpha in the top byte, then red, green and blue, whatever the image's
    // own byte order is.
    const uint32_t argb = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    ClearBitmap(image.ToBitmap(), argb, channels);
}

// Fills in levels 1 and up from level 0, each made from the one before it. The levels lie back to
// back without padding, so data must already have room for the whole chain.
void CreateMipMaps(uint8_t* data, int width, int height, int depth, TextureFormat format)
{
    if (data == nullptr || !IsImageRefFormat(format))
        return;
    const int levels = CalculateMipMapCount3D(width, height, depth);
    const size_t p = size_t(GetBytesPerPixel(format));
    int w = width, h = height, d = depth;
    uint8_t* level = data;
    uint8_t* scratch = nullptr;
    for (int i = 1; i < levels; ++i)
    {
        // Halving rounds down but stops at 1, so an 8 x 2 image goes on to 4 x 1, 2 x 1 and 1 x 1.
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        uint8_t* next = level + p * size_t(w) * size_t(h) * size_t(d);
        // Once only one slice is left, the volume is treated as a flat image.
        if (d < 2)
        {
            BlitImage(ImageRef(nw, nh, int(nw * p), format, next), ImageRef(w, h, int(w * p), format, level),
                      kBlitFilterScale);
        }
        else
        {
            // Each target slice is the average of two source slices, 2j and 2j + 1, both scaled
            // down first. With an odd depth the last slice has no partner and is not used: depth 5
            // gives two slices, made from slices 0 to 3.
            const size_t sliceBytes = p * size_t(nw) * size_t(nh);
            const size_t sourceSlice = p * size_t(w) * size_t(h);
            // Allocated once, at the first level that needs it. Later levels have slices no larger
            // than that one, so the same buffer serves them all.
            if (scratch == nullptr)
                scratch = static_cast<uint8_t*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sliceBytes + p, 16));
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* target = next + sliceBytes * j;
                BlitImage(ImageRef(nw, nh, int(nw * p), format, target),
                          ImageRef(w, h, int(w * p), format, level + sourceSlice * (2 * j)), kBlitFilterScale);
                BlitImage(ImageRef(nw, nh, int(nw * p), format, scratch),
                          ImageRef(w, h, int(w * p), format, level + sourceSlice * (2 * j + 1)), kBlitFilterScale);
                // The sum is formed as an int, so it cannot overflow a byte, and the shift rounds
                // down: 255 and 254 give 254.
                for (size_t b = 0; b < sliceBytes; ++b)
                    target[b] = uint8_t((target[b] + scratch[b]) >> 1);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    KAVRA_FREE(kMemTempAlloc, scratch);
}

// Fills the area outside the valid top-left rectangle by repeating its last column to the right
// and its last row downwards. Valid sizes above the image size are cut to it, and sizes below 1
// leave the image alone, as there would be no edge pixel to repeat.
void PadImageEdges(const ImageRef& image, int validWidth, int validHeight)
{
    if (!image.IsValidImage() || validWidth < 1 || validHeight < 1)
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    const size_t p = size_t(GetBytesPerPixel(image.GetFormat()));
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + p * size_t(validWidth - 1);
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + p * size_t(x), edge, p);
    }
    const uint8_t* lastRow = image.GetRowPtr(validHeight - 1);
    for (int y = validHeight; y < height; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        std::memcpy(row, lastRow, p * size_t(validWidth));
        // The corner area right of and below the valid part takes the last valid pixel of the last
        // valid row.
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + p * size_t(x), lastRow + p * size_t(validWidth - 1), p);
    }
}

// Copies whole 4 x 4 blocks without decoding them, so it fits only formats with blocks of that
// size. Only the blocks both images share are copied. With clearRest the other destination blocks
// are zeroed, otherwise they keep their bytes. Sizes round up to blocks, so 10 pixels count as 3.
// memcpy requires that the two buffers do not overlap.
void CopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                         uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest)
{
    const size_t blockBytes = size_t(GetCompressedBlockBytes(format));
    const size_t sourceRow = blockBytes * size_t((sourceWidth + 3) / 4);
    const size_t destinationRow = blockBytes * size_t((destinationWidth + 3) / 4);
    const int rows = (sourceHeight + 3) / 4;
    const int destinationRows = (destinationHeight + 3) / 4;
    const size_t copy = std::min(sourceRow, destinationRow);
    for (int r = 0; r < rows && r < destinationRows; ++r)
    {
        uint8_t* d = destination + destinationRow * r;
        std::memcpy(d, source + sourceRow * r, copy);
        if (clearRest && destinationRow > copy)
            std::memset(d + copy, 0, destinationRow - copy);
    }
    if (clearRest && destinationRows > rows)
        std::memset(destination + destinationRow * rows, 0, destinationRow * size_t(destinationRows - rows));
}

// Puts an opaque alpha half in front of each 8-byte colour block, which is copied bit for bit. The
// destination needs 16 bytes per block, and destinationWidth sets its row stride, so it must cover
// at least as many blocks as width.
void ExpandDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    const size_t destinationRow = 16 * size_t((destinationWidth + 3) / 4);
    const size_t sourceRow = 8 * size_t(blocksX);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            uint8_t* d = destination + destinationRow * by + 16 * size_t(bx);
            // With all bits set, both DXT5 alpha endpoints are 255 and each index is 7. Equal
            // endpoints select the mode in which index 7 means 255, so the block is fully opaque.
            std::memset(d, 0xFF, 8);
            std::memcpy(d + 8, source + sourceRow * by + 8 * size_t(bx), 8);
        }
}

// Brings a coordinate into 0 to size - 1, either by stopping at the edge or by repeating. A size
// of zero or less gives 0, which also avoids a division by zero.
int WrapOrClampCoordinate(int c, int size, bool clamp)
{
    if (clamp)
        return size <= 0 ? 0 : std::min(std::max(c, 0), size - 1);
    if (size <= 0)
        return 0;
    // C++ division truncates towards zero, and a negative remainder would be an invalid
    // coordinate, so c is first lifted to zero or above. For size 4, c = -1 becomes 3; c = -5 gets
    // 2 * 4 added and also becomes 3; c = -4 becomes 4, which the remainder turns into 0.
    if (c < 0)
        c += (1 - c / size) * size;
    return c % size;
}

void SetImagePixel(const ImageRef& image, int x, int y, bool clamp, const ColorRGBAf& color)
{
    // The format is tested before the image, so an unsupported format is reported even when there
    // are no pixels; a supported but invalid image is ignored silently.
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatRGB565)
    {
        ErrorString(kUnsupportedWriteMessage);
        return;
    }
    if (!image.IsValidImage())
        return;
    x = WrapOrClampCoordinate(x, image.GetWidth(), clamp);
    y = WrapOrClampCoordinate(y, image.GetHeight(), clamp);
    StorePixelColor(image.GetRowPtr(y) + size_t(x) * GetBytesPerPixel(format), format, color);
}

// Missing data or an empty size gives white without an error, an unreadable format white with one.
// Rows are taken as tightly packed, with no padding between them.
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x, int y)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    x = WrapOrClampCoordinate(x, width, clamp);
    y = WrapOrClampCoordinate(y, height, clamp);
    if (IsAnyDXTFormat(format))
    {
        const size_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
        // Finds the one block that holds the pixel, counting partial blocks at the right edge.
        // With width 10 there are 3 blocks per row, so pixel (9, 5) lies in block 1 * 3 + 2 = 5,
        // at column 1 and row 1 inside it.
        const size_t index = size_t(y / 4) * size_t((width + 3) / 4) + size_t(x / 4);
        uint8_t block[16 * 4];
        if (!DecompressNativeTextureFormat(format, 4, 4, 0, data + index * blockBytes, 4, 4, block))
            return white;
        const uint8_t* p = block + ((y & 3) * 4 + (x & 3)) * 4;
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    }
    ColorRGBA32 out;
    if (!IsCompressedTextureFormat(format) &&
        LoadPixelColor(data + (size_t(y) * width + x) * size_t(GetBytesPerPixel(format)), format, true, true, out))
        return out;
    ErrorString(kUnsupportedReadMessage);
    return white;
}

// Blends the 2 x 2 texels around the scaled position. No half-texel offset is applied: for width
// 4, u = 0.5 gives x = 2 and hits texel 2 exactly. The 16-bit formats are refused here, although
// GetImagePixel reads them.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, float u,
                                 float v)
{
    const ColorRGBAf white(1, 1, 1, 1);
    const bool dxt = IsAnyDXTFormat(format);
    const bool readable = format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
                          format == kTexFormatARGB32 || format == kTexFormatBGRA32;
    if (!dxt && !readable)
    {
        ErrorString(kUnsupportedReadMessage);
        return white;
    }
    if (data == nullptr || width <= 0 || height <= 0)
        return white;
    const float x = u * float(width), y = v * float(height);
    const int x0 = FloorToInt(x), y0 = FloorToInt(y);
    const float fx = x - float(x0), fy = y - float(y0);
    ColorRGBAf c[4];
    // When all four texels lie inside the image no wrapping is needed, and one rectangle read
    // decodes the blocks together. At the edges each texel is wrapped or clamped by itself, since
    // its neighbour may be on the opposite side.
    if (dxt && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        if (!GetImagePixels(data, width, height, format, x0, y0, 2, 2, c))
            return white;
    }
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            // Bit 0 of i steps in x and bit 1 in y, the same order in which GetImagePixels fills
            // c.
            const int tx = x0 + (i & 1), ty = y0 + (i >> 1);
            if (dxt)
                c[i] = ColorRGBAf(GetImagePixel(data, width, height, format, clamp, tx, ty));
            else
            {
                const int wx = WrapOrClampCoordinate(tx, width, clamp), wy = WrapOrClampCoordinate(ty, height, clamp);
                ColorRGBA32 b;
                // The result can be ignored, because the readable test above admits only formats
                // that load with both flags off.
                LoadPixelColor(data + (size_t(wy) * width + wx) * size_t(GetBytesPerPixel(format)), format, false,
                               false, b);
                c[i] = ColorRGBAf(b);
            }
        }
    }
    // Blends along x in both rows, then between the rows along y. With fx = 0.25 the left texel
    // counts 0.75 and the right one 0.25.
    return (c[0] * (1.0f - fx) + c[1] * fx) * (1.0f - fy) + (c[2] * (1.0f - fx) + c[3] * fx) * fy;
}

// Reads a rectangle row by row into output, which must have room for blockWidth * blockHeight
// colours. Unlike the single-pixel read it does not wrap: a rectangle that leaves the image is
// refused.
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* output)
{
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The sums are made in 64 bits, so a huge x or blockWidth cannot overflow and slip past the
    // test.
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        // The last failing test names the message.
        EngineString message;
        if (x < 0)
            message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
        if (int64_t(x) + blockWidth > width)
            message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
        if (int64_t(y) + blockHeight > height)
            message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
        ErrorString(message.c_str());
        return false;
    }
    if (data == nullptr)
        return false;
    if (IsAnyDXTFormat(format))
    {
        // Widens the rectangle to whole blocks, with the end block exclusive. For x = 3 and
        // blockWidth = 2, bx0 is 0 and bx1 is 2, so 8 columns are decoded to deliver 2.
        const int bx0 = x / 4, by0 = y / 4;
        const int bx1 = (x + blockWidth + 3) / 4, by1 = (y + blockHeight + 3) / 4;
        const int wideW = (bx1 - bx0) * 4, wideH = (by1 - by0) * 4;
        const size_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
        const size_t blocksPerRow = size_t((width + 3) / 4);
        ScratchBuffer scratch(size_t(wideW) * size_t(wideH) * 4);
        for (int by = by0; by < by1; ++by)
        {
            const uint8_t* row = data + (size_t(by) * blocksPerRow + size_t(bx0)) * blockBytes;
            // One block row is decoded per call because only the blocks within a row are
            // contiguous; the next wanted row starts a full image width of blocks later. Each call
            // fills four pixel rows of four bytes per pixel, hence the step of 16 * wideW.
            DecodeDXTImage(format, scratch.data + size_t(by - by0) * 16 * size_t(wideW), row, wideW, 4, wideW, 4);
        }
        for (int j = 0; j < blockHeight; ++j)
            for (int i = 0; i < blockWidth; ++i)
            {
                // The scratch image starts at the block corner, so the offset of the rectangle
                // within its first block is added back.
                const uint8_t* p = scratch.data + (size_t(y - by0 * 4 + j) * wideW + size_t(x - bx0 * 4 + i)) * 4;
                output[size_t(j) * blockWidth + i] = ColorRGBAf(ColorRGBA32(p[0], p[1], p[2], p[3]));
            }
        return true;
    }
    const bool readable = format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 ||
                          format == kTexFormatARGB32 || format == kTexFormatRGB565 || format == kTexFormatBGRA32;
    if (!readable)
    {
        ErrorString(kUnsupportedReadMessage);
        return false;
    }
    const size_t bpp = size_t(GetBytesPerPixel(format));
    for (int j = 0; j < blockHeight; ++j)
    {
        const uint8_t* row = data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int i = 0; i < blockWidth; ++i)
        {
            ColorRGBA32 c;
            LoadPixelColor(row + size_t(i) * bpp, format, false, true, c);
            output[size_t(j) * blockWidth + i] = ColorRGBAf(c);
        }
    }
    return true;
}

// Writes a rectangle of colours. All checks come before the first write, so a refused call leaves
// the pixels unchanged, and their order decides which error is reported. Null pointers are tested
// last and give false without a message.
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int arrayLength, const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWriteMessage);
        return false;
    }
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is formed in 64 bits so that large sizes cannot wrap to a small number. A longer
    // array is accepted and its surplus ignored.
    if (int64_t(blockWidth) * blockHeight > arrayLength)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + blockWidth > width || int64_t(y) + blockHeight > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    // Must match the formats StorePixelColor can write, because the loop below does not look at
    // its result.
    if (format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
        format != kTexFormatARGB32 && format != kTexFormatRGB565)
    {
        ErrorString(kUnsupportedWriteMessage);
        return false;
    }
    if (data == nullptr || colors == nullptr)
        return false;
    const size_t bpp = size_t(GetBytesPerPixel(format));
    for (int j = 0; j < blockHeight; ++j)
    {
        uint8_t* row = data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int i = 0; i < blockWidth; ++i)
            StorePixelColor(row + size_t(i) * bpp, format, colors[size_t(j) * blockWidth + i]);
    }
    return true;
}
