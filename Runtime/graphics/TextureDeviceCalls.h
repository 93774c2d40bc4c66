#pragma once
// The device calls of the texture classes, in one place. Each goes to the
// current graphics device when one exists; without a device (tools, tests)
// uploads are skipped and identifiers come from a sequence of their own.
#include <cstdint>

#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/TextureFormat.h"

// Upload flags of UploadTexture2D.
enum TextureUploadFlags
{
    kUploadTextureDefault = 0,
    kUploadTextureDontUseSubImage = 1, // (re)create the storage
    kUploadTextureOSDrawingCompatible = 2,
};

TextureID TextureCreateID();
void TextureFreeID(TextureID texture);
void TextureDeleteFromDevice(TextureID texture);
void TextureSetParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, bool hasMipMap,
                      int colorSpace);
void TextureUpload2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                     TextureFormat format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                     int colorSpace);
// Records a native texture given by a script for the identifier.
void TextureRegisterNative(TextureID texture, intptr_t nativeTexture);
// Reads the active render target into the image's pixels; false when the
// device cannot.
class ImageRef;
bool TextureReadbackImage(ImageRef& image, int x, int y, int width, int height, int destinationX, int destinationY);
bool TextureDeviceInsideFrame();
