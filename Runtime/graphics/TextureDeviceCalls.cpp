#include "Runtime/graphics/TextureDeviceCalls.h"

#include <atomic>

#include "Runtime/graphics/ImageReference.h"

namespace
{
// Identifiers handed out while no device exists; far above the device's
// sequence so that the two never meet.
std::atomic<uint32_t> g_DevicelessTextureID{0x80000000u};

template<class D>
TextureID CreateID(D* device)
{
    if constexpr (requires { D::CreateTextureID(); })
        return D::CreateTextureID();
    else if (device)
        return device->CreateTextureID();
    return g_DevicelessTextureID.fetch_add(1) + 1;
}

template<class D>
void SetParams(D* d, TextureID t, int dim, int filter, int wrap, int aniso, bool mips, int cs)
{
    if constexpr (requires { d->SetTextureParams(t, dim, filter, wrap, aniso, mips, cs); })
        if (d)
            d->SetTextureParams(t, dim, filter, wrap, aniso, mips, cs);
}

template<class D>
void Upload(D* d, TextureID t, int dim, const uint8_t* data, int size, int w, int h, TextureFormat f, int mips,
            uint32_t flags, int skip, int usage, int cs)
{
    if constexpr (requires { d->UploadTexture2D(t, dim, data, size, w, h, f, mips, flags, skip, usage, cs); })
        if (d)
            d->UploadTexture2D(t, dim, data, size, w, h, f, mips, flags, skip, usage, cs);
}

template<class D>
bool Readback(D* d, ImageRef& image, int x, int y, int w, int h, int dx, int dy)
{
    if constexpr (requires { d->ReadbackImage(image, x, y, w, h, dx, dy); })
    {
        if (d)
            return d->ReadbackImage(image, x, y, w, h, dx, dy);
    }
    return false;
}
}

TextureID TextureCreateID()
{
    return CreateID(CurrentGfxDevice());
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
    SetParams(CurrentGfxDevice(), texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMap, colorSpace);
}

void TextureUpload2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                     TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                     int colorSpace)
{
    Upload(CurrentGfxDevice(), texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
           skipMipLevels, usageMode, colorSpace);
}

void TextureRegisterNative(TextureID texture, intptr_t nativeTexture)
{
    if (GfxDevice* d = CurrentGfxDevice())
        d->RegisterExternalTexture(texture, nativeTexture);
}

bool TextureReadbackImage(ImageRef& image, int x, int y, int width, int height, int destinationX, int destinationY)
{
    return Readback(CurrentGfxDevice(), image, x, y, width, height, destinationX, destinationY);
}

bool TextureDeviceInsideFrame()
{
    GfxDevice* d = CurrentGfxDevice();
    return d != nullptr && d->IsInsideFrame();
}
