// Texture operations of the OpenGL ES devices: uncompressed formats with their
// mip chains. Compressed formats and format fallbacks come with the texture
// upload of the devices proper.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
struct GLFormat
{
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    int bytesPerPixel;
    bool argbToRgba; // stored as A,R,G,B bytes: reorder for GL
};

// Engine texture formats the devices can upload as they are.
bool GetUncompressedGLFormat(int format, GLFormat& out)
{
    switch (format)
    {
    case 1: out = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false}; return true;
    case 3: out = {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, false}; return true;
    case 4: out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false}; return true;
    case 5: out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, true}; return true;
    case 7: out = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false}; return true;
    case 13: out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, false}; return true;
    case 14:
        if (!gGraphicsCaps.supportsTextureFormat[14])
            return false;
        out = {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4, false};
        return true;
    default: return false;
    }
}

void ReportUnsupportedFormat(int format)
{
    char text[96];
    std::snprintf(text, sizeof(text), "Texture format %d cannot be uploaded by this device yet", format);
    LogReport(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

GLenum TargetOfDimension(int dimension)
{
    return dimension == 4 ? GL_TEXTURE_CUBE_MAP : (dimension == 3 ? GL_TEXTURE_3D : GL_TEXTURE_2D);
}

// A texture's GL name, created and recorded in the texture map on first use.
GLuint GetOrCreateGLTexture(GfxDevice& device, TextureID texture)
{
    GLuint name = (GLuint)device.GetNativeTexturePointer(texture);
    if (name == 0)
    {
        glGenTextures(1, &name);
        device.RegisterExternalTexture(texture, (intptr_t)name);
    }
    return name;
}

// Pixel data of one level in the layout GL wants; points into the source when
// no conversion is needed.
const uint8_t* LevelPixels(const GLFormat& f, const uint8_t* src, size_t bytes, std::vector<uint8_t>& scratch)
{
    if (!f.argbToRgba)
        return src;
    scratch.resize(bytes);
    for (size_t i = 0; i + 3 < bytes; i += 4)
    {
        scratch[i + 0] = src[i + 1];
        scratch[i + 1] = src[i + 2];
        scratch[i + 2] = src[i + 3];
        scratch[i + 3] = src[i + 0];
    }
    return scratch.data();
}

size_t LevelBytes(const GLFormat& f, int width, int height)
{
    return (size_t)std::max(width, 1) * (size_t)std::max(height, 1) * (size_t)f.bytesPerPixel;
}

// Uploads mips to a target (a 2D texture or one cube face); returns the bytes
// consumed, or 0 when the data ran out.
size_t UploadMipChain(GLenum target, const GLFormat& f, const uint8_t* data, size_t available, int width, int height,
                      int mipCount, int skipMipLevels, std::vector<uint8_t>& scratch)
{
    size_t offset = 0;
    int level = 0;
    for (int mip = 0; mip < std::max(mipCount, 1); ++mip)
    {
        const int w = std::max(width >> mip, 1);
        const int h = std::max(height >> mip, 1);
        const size_t bytes = LevelBytes(f, w, h);
        if (offset + bytes > available)
        {
            ErrorString("Texture data is smaller than its size and mip count need");
            return 0;
        }
        if (mip >= skipMipLevels)
        {
            glTexImage2D(target, level, (GLint)f.internalFormat, w, h, 0, f.format, f.type,
                         LevelPixels(f, data + offset, bytes, scratch));
            ++level;
        }
        offset += bytes;
    }
    return offset;
}
} // namespace

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GLuint name = (GLuint)GetNativeTexturePointer(texture);
    if (name)
    {
        glDeleteTextures(1, &name);
        UnregisterAllocation(reinterpret_cast<const void*>((uintptr_t)texture), __FILE__, __LINE__);
    }
    RegisterExternalTexture(texture, 0);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                     bool hasMipMaps, int)
{
    const GLuint name = (GLuint)GetNativeTexturePointer(texture);
    if (!name)
        return;
    const GLenum target = TargetOfDimension(dimension);
    glBindTexture(target, name);
    const GLint wrap = wrapMode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (dimension == 3 && gGraphicsCaps.has3DTexture)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    GLint minFilter = filterMode == 0 ? GL_NEAREST : GL_LINEAR;
    if (hasMipMaps)
        minFilter = filterMode == 0 ? GL_NEAREST_MIPMAP_NEAREST
                                    : (filterMode == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filterMode == 0 ? GL_NEAREST : GL_LINEAR);
    if (gGraphicsCaps.hasAnisoFilter)
        glTexParameterf(target, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */,
                        (float)std::clamp(anisoLevel, 1, std::max(gGraphicsCaps.maxAnisotropy, 1)));
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                    int height, int format, int mipCount, uint32_t, int skipMipLevels, int, int)
{
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f))
    {
        ReportUnsupportedFormat(format);
        return;
    }
    if (!data || dataSize <= 0 || width <= 0 || height <= 0)
        return;
    skipMipLevels = std::clamp(skipMipLevels, 0, std::max(mipCount - 1, 0));
    const GLuint name = GetOrCreateGLTexture(*this, texture);
    glBindTexture(TargetOfDimension(dimension == 4 ? 2 : dimension), name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> scratch;
    const size_t used = UploadMipChain(GL_TEXTURE_2D, f, data, (size_t)dataSize, width, height, mipCount,
                                       skipMipLevels, scratch);
    if (used)
    {
        UnregisterAllocation(reinterpret_cast<const void*>((uintptr_t)texture), __FILE__, __LINE__);
        RegisterAllocation(reinterpret_cast<const void*>((uintptr_t)texture), used, nullptr, __FILE__, __LINE__);
    }
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format, int)
{
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f))
    {
        ReportUnsupportedFormat(format);
        return;
    }
    const GLuint name = (GLuint)GetNativeTexturePointer(texture);
    if (!name || !data || width <= 0 || height <= 0 || (size_t)dataSize < LevelBytes(f, width, height))
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> scratch;
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, f.format, f.type,
                    LevelPixels(f, data, LevelBytes(f, width, height), scratch));
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                      int format, int mipCount, uint32_t, int)
{
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f))
    {
        ReportUnsupportedFormat(format);
        return;
    }
    if (!data || size <= 0 || faceDataSize <= 0 || (int64_t)faceDataSize * 6 > dataSize)
    {
        ErrorString("Cube map data is smaller than six faces");
        return;
    }
    const GLuint name = GetOrCreateGLTexture(*this, texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> scratch;
    for (int face = 0; face < 6; ++face)
        UploadMipChain(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, f, data + (size_t)face * faceDataSize,
                       (size_t)faceDataSize, size, size, mipCount, 0, scratch);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t)
{
    if (!gGraphicsCaps.has3DTexture || GetRenderer() != kGfxRendererOpenGLES30)
    {
        ErrorString("3D textures are not supported by OpenGLES!");
        return;
    }
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f) || f.argbToRgba)
    {
        ReportUnsupportedFormat(format);
        return;
    }
    if (!data || width <= 0 || height <= 0 || depth <= 0)
        return;
    const GLuint name = GetOrCreateGLTexture(*this, texture);
    glBindTexture(GL_TEXTURE_3D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    size_t offset = 0;
    for (int mip = 0; mip < std::max(mipCount, 1); ++mip)
    {
        const int w = std::max(width >> mip, 1), h = std::max(height >> mip, 1), d = std::max(depth >> mip, 1);
        const size_t bytes = LevelBytes(f, w, h) * (size_t)d;
        if (offset + bytes > (size_t)dataSize)
        {
            ErrorString("Texture data is smaller than its size and mip count need");
            return;
        }
        glTexImage3D(GL_TEXTURE_3D, mip, (GLint)f.internalFormat, w, h, d, 0, f.format, f.type, data + offset);
        offset += bytes;
    }
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return glGetError() == GL_NO_ERROR;
}
