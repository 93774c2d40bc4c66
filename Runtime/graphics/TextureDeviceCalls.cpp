/*
 * Passes texture operations on to the device that CurrentGfxDevice returns, asking for it again in
 * each call so that no device pointer is kept here. Calls without a result do nothing when there
 * is no device, and the two that return bool give false. Reading back is the one operation with
 * steps of its own: it captures into a temporary image and then blits that into the caller's.
 */
#include "Runtime/graphics/TextureDeviceCalls.h"

#include <atomic>

#include "Runtime/graphics/ImageReference.h"

namespace
{
// Identifiers handed out while no device exists; far above the device's
// sequence so that the two never meet.
std::atomic<uint32_t> g_DevicelessTextureID{0x80000000u};
} // namespace

TextureID TextureCreateID()
{
    if (GfxDevice* d = CurrentGfxDevice())
        return d->CreateTextureID();
    // fetch_add returns the old value, so the first identifier is 0x80000001. The atomic step
    // keeps identifiers distinct when several threads ask at once.
    return g_DevicelessTextureID.fetch_add(1) + 1;
}

void TextureFreeID(TextureID texture)
{
    if (GfxDevice* d = CurrentGfxDevice())
        d->FreeTextureID(texture);
}

void TextureDeleteFromDevice(TextureID texture)
{
    if (GfxDevice* d = CurrentGfxDevice())
        d->DeleteTexture(texture);
}

void TextureSetParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, bool hasMipMap,
                      int colorSpace)
{
    if (GfxDevice* d = CurrentGfxDevice())
        d->SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMap, colorSpace);
}

void TextureUpload2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                     TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                     int colorSpace)
{
    if (GfxDevice* d = CurrentGfxDevice())
        d->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                           skipMipLevels, usageMode, colorSpace);
}

void TextureRegisterNative(TextureID texture, intptr_t nativeTexture)
{
    if (GfxDevice* d = CurrentGfxDevice())
        d->RegisterExternalTexture(texture, nativeTexture);
}

// x and y place the rectangle in the render target, destinationX and destinationY place it in the
// image.
bool TextureReadbackImage(ImageRef& image, int x, int y, int width, int height, int destinationX, int destinationY)
{
    GfxDevice* d = CurrentGfxDevice();
    if (d == nullptr || width <= 0 || height <= 0)
        return false;
    // The device reads RGBA32, bottom row first like our images; the blitter
    // converts into the destination rectangle.
    Image pixels(width, height, kTexFormatRGBA32);
    // The caller's image is written only after the capture succeeded, so a false result leaves it
    // as it was.
    if (!pixels.IsValidImage() || !d->CaptureScreenshot(x, y, width, height, pixels.GetImageData()))
        return false;
    BlitImageAt(image, destinationX, destinationY, pixels);
    return true;
}

bool TextureDeviceInsideFrame()
{
    GfxDevice* d = CurrentGfxDevice();
    return d != nullptr && d->IsInsideFrame();
}
