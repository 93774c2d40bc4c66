#pragma once
// Texture upload of the OpenGL ES 2.0 device: per texture format whether GL
// takes the data as it is, with which format and type, and otherwise which
// format it is converted or decompressed to.
#include <cstddef>
#include <cstdint>

#include "Runtime/gfxdevice/GLESIncludes.h"

class GfxDevice;
typedef uint32_t TextureID;

// Image work the texture layer (above this library) provides at start-up.
// Any of them may be null: sizes then come from this library's own table,
// conversions of the byte-order formats are done here, and levels that cannot
// be decoded upload blank with an error.
struct TextureImageHooks
{
    // Bytes of one level of a format.
    int (*computeImageSize)(int width, int height, int format) = nullptr;
    // Converts a width × height image between two uncompressed formats (tightly
    // packed rows); false when it cannot.
    bool (*convertImage)(const uint8_t* source, int sourceFormat, uint8_t* destination, int destinationFormat,
                         int width, int height) = nullptr;
    // Decodes one compressed level into RGBA32 rows destinationWidth × 4 bytes
    // apart; false without writing when the format has no decoder.
    bool (*decompressImage)(int format, int width, int height, int mipLevel, const void* source, int destinationWidth,
                            int destinationHeight, void* destination) = nullptr;
};
void SetTextureImageHooks(const TextureImageHooks& hooks);
const TextureImageHooks& GetTextureImageHooks();

// One row of the upload table.
struct TextureUploadFormatGLES2
{
    GLenum linearFormat;
    GLenum srgbFormat;
    GLenum type;
    int fallback;
};
const TextureUploadFormatGLES2& GetTextureUploadFormatGLES2(int format);

struct TextureUploadChoice
{
    int uploadFormat;
    bool compressedUpload;
    bool decompress;
};
// Chooses how a format goes to GL, printing the decompression warning once per
// call when a compressed format is not supported.
TextureUploadChoice ChooseTextureUploadFormatGLES2(int format);
bool IsBlockCompressedFormatGLES2(int format);
// Bytes handed to glCompressedTexImage2D for a level.
int CompressedLevelSizeGLES2(int format, int width, int height);
// Bytes of one level of any format (the hook's answer when it is installed).
int TextureLevelSizeGLES(int width, int height, int format);

// GL format and type of an uncompressed format as uploaded; false for none.
bool GetTextureUploadGLFormat(int format, GLenum& glFormat, GLenum& glType);
// Converts between two uncompressed formats through the hook, else the
// byte-order conversions this library knows; false when neither can.
bool ConvertTextureImageGLES(const uint8_t* source, int sourceFormat, uint8_t* destination, int destinationFormat,
                             int width, int height);
// Writes RGBA32 pixels (tight rows) into rows of an image of format Alpha8,
// RGB24, RGBA32, ARGB32 or RGB565.
void BlitRGBA32Rows(const uint8_t* rgba, int width, int height, uint8_t* destination, int rowBytes, int format);
// The GL name of a texture, generated and entered in the texture map when the
// map has none.
GLuint GetOrCreateGLTextureName(GfxDevice& device, TextureID texture);

// The three uploads of the OpenGL ES 2.0 device.
void UploadTexture2DGLES2(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int width,
                          int height, int format, int mipCount, int skipMipLevels, int colorSpace);
void UploadTextureSubData2DGLES2(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                 int x, int y, int width, int height, int format, int colorSpace);
void UploadTextureCubeGLES2(GfxDevice& device, TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                            int size, int format, int mipCount, int colorSpace);
