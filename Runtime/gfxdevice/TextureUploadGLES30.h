#pragma once
// Texture upload of the OpenGL ES 3.0 device: sized internal formats, sRGB
// variants, the ETC2, EAC and ASTC families, conversion of the two byte-order
// formats, decompression of unsupported block formats, and volume textures.
#include <cstdint>

#include "Runtime/gfxdevice/GLESIncludes.h"

class GfxDevice;
typedef uint32_t TextureID;

enum TextureUploadKindGLES30
{
    kUploadNone = 0,
    kUploadNative = 1,
    kUploadConvert = 2,
    kUploadCompressed = 3,
};

struct TextureUploadRowGLES30
{
    uint32_t kind;
    GLenum linearInternal;
    GLenum srgbInternal; // 0: the linear one
    GLenum format;
    GLenum type;
    int convertTo;
};
const TextureUploadRowGLES30& GetTextureUploadRowGLES30(int format);
// The family named in the decompression warning.
const char* GetCompressedFamilyName(int format);
// Bytes of one level (the texture layer's answer when its hook is installed).
int TextureLevelSizeGLES30(int width, int height, int format);

enum TexturePathGLES30
{
    kPathUncompressed = 0,
    kPathNativeCompressed = 1,
    kPathDecompress = 2,
    kPathConvert = 3,
};
// Chooses the path, printing the console warning of the decompression and
// conversion paths.
int ChooseTexturePathGLES30(int format);

void UploadTexture2DGLES30(GfxDevice& device, TextureID texture, int dimension, const uint8_t* data, int dataSize,
                           int width, int height, int format, int mipCount, int skipMipLevels, int colorSpace);
void UploadTextureSubData2DGLES30(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                  int x, int y, int width, int height, int format);
void UploadTextureCubeGLES30(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                             int size, int format, int mipCount, int colorSpace);
void UploadTexture3DGLES30(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int width,
                           int height, int depth, int format, int mipCount);
