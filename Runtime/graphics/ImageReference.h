#pragma once
// Pixel data on the CPU side: the image reference (a format, a size, a row
// pitch and a pointer it does not own), the owning Image, and the operations
// on them: converting and scaling copies, sub-rectangles, flips, clears, mip
// chains, edge padding, compressed-block copies and colour reads and writes.
#include <cstdint>

#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/Blitter.h"
#include "Runtime/graphics/TextureFormat.h"

class ImageRef
{
public:
    ImageRef() = default;
    // Data stays null unless the pointer is set, the size positive and the
    // format an image-reference format.
    ImageRef(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + size_t(y) * size_t(m_RowBytes); }
    bool IsValidImage() const { return m_Image != nullptr; }
    // The blitter's view of the reference.
    Bitmap ToBitmap() const;

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

// An image reference that owns its buffer (label NewDelete, 16 bytes of slack).
class Image : public ImageRef
{
public:
    Image() = default;
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void SetDimensions(int width, int height, TextureFormat format, bool exact);
    void ReformatImage(const ImageRef& source, int width, int height, TextureFormat format, int blitMode);
    void ReformatImage(int width, int height, TextureFormat format, int blitMode);

private:
    static uint8_t* AllocateBuffer(int width, int height, TextureFormat format, int& rowBytes);
    void FreeBuffer();
};

ImageRef GetSubImage(const ImageRef& source, int x, int y, int width, int height);

void BlitImage(const ImageRef& destination, const ImageRef& source, int mode);
void BlitImageAt(const ImageRef& destination, int x, int y, const ImageRef& source);
void FlipImageY(const ImageRef& image);
void ClearImage(const ImageRef& image, const ColorRGBA32& color, int channels);

void CreateMipMaps(uint8_t* data, int width, int height, int depth, TextureFormat format);
void PadImageEdges(const ImageRef& image, int validWidth, int validHeight);
void CopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                         uint8_t* destination, int destinationWidth, int destinationHeight, bool clearRest);
void ExpandDXT1BlocksToDXT5(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth);

// Colour reads and writes. x counts pixels, y rows; clamp clamps, otherwise
// coordinates wrap. The raw-data forms take tightly packed rows.
void SetImagePixel(const ImageRef& image, int x, int y, bool clamp, const ColorRGBAf& color);
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, int x, int y);
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clamp, float u,
                                 float v);
bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, ColorRGBAf* output);
bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                    int blockHeight, int arrayLength, const ColorRGBAf* colors);

// Coordinate rule of the single-pixel operations.
int WrapOrClampCoordinate(int c, int size, bool clamp);
