// Texture units and texture operations of the OpenGL ES devices. The ES 2.0
// device uploads through its format table; the ES 3.0 device keeps the plain
// uncompressed path below until its own upload exists.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <vector>

namespace
{
// Describes how one engine format is handed to GL: the three enums go to the glTexImage calls
// unchanged, and bytesPerPixel gives the number of source bytes a level takes.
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
    // The internal format repeats the pixel format in these rows, and the type says how the bytes
    // are read. Formats 4 and 5 both go up as GL_RGBA with unsigned bytes and differ in the
    // reorder flag alone. An unknown format returns false and leaves out untouched, so callers
    // must test the result before using it.
    switch (format)
    {
    case 1: out = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, false}; return true;
    case 3: out = {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, false}; return true;
    case 4: out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false}; return true;
    case 5: out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, true}; return true;
    case 7: out = {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false}; return true;
    case 13: out = {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, false}; return true;
    case 14:
        // This row depends on the driver, so the format is refused unless the capabilities list
        // it.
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
    // Any value other than 3 or 4 becomes GL_TEXTURE_2D. A caller that wants other values refused
    // has to test them first, as SetTextureImpl does with 1.
    return dimension == 4 ? GL_TEXTURE_CUBE_MAP : (dimension == 3 ? GL_TEXTURE_3D : GL_TEXTURE_2D);
}

bool IsES2(const GfxDevice& device)
{
    return device.GetRenderer() != kGfxRendererOpenGLES30;
}

// Pixel data of one level in the layout GL wants; points into the source when
// no conversion is needed.
const uint8_t* LevelPixels(const GLFormat& f, const uint8_t* src, size_t bytes, std::vector<uint8_t>& scratch)
{
    // The result may point into scratch and then holds until the next call with the same vector.
    // Callers pass it straight to GL, which has read the pixels by the time the upload call
    // returns.
    if (!f.argbToRgba)
        return src;
    scratch.resize(bytes);
    // Moves alpha from the first byte to the last: 10, 20, 30, 40 becomes 20, 30, 40, 10. An
    // incomplete pixel at the end is not read.
    for (size_t i = 0; i + 3 < bytes; i += 4)
    {
        scratch[i + 0] = src[i + 1];
        scratch[i + 1] = src[i + 2];
        scratch[i + 2] = src[i + 3];
        scratch[i + 3] = src[i + 0];
    }
    return scratch.data();
}

// Counts rows without padding, so 3x2 pixels of 3 bytes take 18. The uploads set
// GL_UNPACK_ALIGNMENT to 1 to match; with GL's default of 4, a 9-byte row would be read as 12
// bytes and the image would shear.
size_t LevelBytes(const GLFormat& f, int width, int height)
{
    return (size_t)std::max(width, 1) * (size_t)std::max(height, 1) * (size_t)f.bytesPerPixel;
}

// Uploads mips to a target (a 2D texture or one cube face); returns the bytes
// consumed, or 0 when the data ran out.
size_t UploadMipChain(GLenum target, const GLFormat& f, const uint8_t* data, size_t available, int width, int height,
                      int mipCount, int skipMipLevels, std::vector<uint8_t>& scratch)
{
    // offset walks the source while level counts what GL has received, so skipped mips are stepped
    // over and GL's levels still start at 0. An 8x2 RGBA texture with 4 mips holds 64 + 16 + 8 + 4
    // bytes; with 1 mip skipped, the 4x1 image at offset 64 becomes level 0.
    size_t offset = 0;
    int level = 0;
    for (int mip = 0; mip < std::max(mipCount, 1); ++mip)
    {
        // A side that has reached 1 stays there while the other goes on halving: 8x2, 4x1, 2x1,
        // 1x1.
        const int w = std::max(width >> mip, 1);
        const int h = std::max(height >> mip, 1);
        const size_t bytes = LevelBytes(f, w, h);
        // GL cannot tell how much memory lies behind the pointer, so the size is tested before
        // each upload. Levels sent before the data ran out stay in the texture.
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

// The unit's flag counts only while no program is active and the unit lies below the current
// count; otherwise the answer is false whatever the unit stores.
bool GfxDeviceGLES::IsUnitTexGenEnabled(int unit) const
{
    if (unit < 0 || unit >= m_TextureUnitCount || m_ActiveProgram)
        return false;
    return m_Textures[unit].posForTexGen != 0;
}

bool GfxDeviceGLES::IsUnitTexGenCube(int unit) const
{
    if (unit < 0 || unit >= m_TextureUnitCount || m_ActiveProgram)
        return false;
    return m_Textures[unit].nrmForTexGen != 0;
}

// Skips the GL call when the unit is active already. That works as long as m_ActiveTextureUnit
// mirrors GL, so code that calls glActiveTexture directly has to update it too.
void GfxDeviceGLES::ActivateTextureUnit(int unit)
{
    if (unit != m_ActiveTextureUnit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        m_ActiveTextureUnit = unit;
    }
}

// Binds a texture to a unit and records its GL name in m_Textures, so that repeating a binding
// costs no glBindTexture. A texture of 0 gives the name 0, which unbinds.
void GfxDeviceGLES::SetTextureImpl(int, int unit, int, TextureID texture, int dimension, float)
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnitsGLES)
        return;
    const GLuint name = texture ? (GLuint)GetNativeTexturePointer(texture) : 0;
    TextureUnitStateGLES& u = m_Textures[unit];
    if (!IsES2(*this))
    {
        // A texture without a GL name leaves the unit as it was. SetTextureParamsImpl therefore
        // creates the name before it binds.
        if (dimension == 1 || (!name && texture))
            return;
        // Active even when the binding is cached: uploads and parameter
        // changes after this call act on the active unit's texture.
        ActivateTextureUnit(unit);
        // An entry is believed only below m_TextureUnitCount; a unit at or above the count is
        // bound again even when its stored name matches.
        if (unit < m_TextureUnitCount && u.texID == (int)name)
            return;
        glBindTexture(TargetOfDimension(dimension), name);
    }
    else
    {
        // No 3D textures here; a unit is only marked as holding what was bound.
        if (dimension == 1 || dimension == 3)
            return;
        ActivateTextureUnit(unit);
        if (unit < m_TextureUnitCount && u.texID == (int)name)
            return;
        glBindTexture(TargetOfDimension(dimension), name);
    }
    // The count grows to take in this unit, for example from 1 to 4 when unit 3 is bound.
    // SetTextureCombinersThreadableImpl sets it afresh.
    if (m_TextureUnitCount < unit + 1)
        m_TextureUnitCount = unit + 1;
    u.texID = (int)name;
    u.texDim = dimension;
    if (u.texGen == -1)
        u.texGen = 0;
    // Each unit owns one bit, unit 2 the value 4. The masks repeat the units' flags, so code that
    // changes posForTexGen or nrmForTexGen must refresh them as well.
    const uint32_t bit = 1u << unit;
    m_TexGenPositionMask = u.posForTexGen ? (m_TexGenPositionMask | bit) : (m_TexGenPositionMask & ~bit);
    m_TexGenNormalMask = u.nrmForTexGen ? (m_TexGenNormalMask | bit) : (m_TexGenNormalMask & ~bit);
}

void GfxDeviceGLES::SetTextureTransformImpl(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxSupportedTextureUnitsGLES)
        return;
    TextureUnitStateGLES& u = m_Textures[unit];
    u.SetTexGen(texGen);
    if (identity || !matrix)
        u.textureMatrix.SetIdentity();
    else
        u.textureMatrix = Matrix4x4f(matrix);
    u.identityMatrix = identity ? 1 : 0;
    // Read column by column, elements 3, 7, 11 and 15 produce the transformed w. With 0, 0, 0, 1
    // it passes through unchanged and no divide is needed; anything else, such as m[15] = 2, marks
    // a 2D unit as projected.
    const float* m = u.textureMatrix.GetPtr();
    u.isProjected =
        (dimension == 2 && !identity && (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f)) ? 1 : 0;
    const uint32_t bit = 1u << unit;
    m_TexGenPositionMask = u.posForTexGen ? (m_TexGenPositionMask | bit) : (m_TexGenPositionMask & ~bit);
    m_TexGenNormalMask = u.nrmForTexGen ? (m_TexGenNormalMask | bit) : (m_TexGenNormalMask & ~bit);
}

void GfxDeviceGLES::SetTextureCombinersThreadableImpl(const TextureCombiners& combiners,
                                                      const TextureBindingRecord* textures, const float* colors)
{
    // Stages beyond the driver's image units, or beyond 8, are dropped: 10 stages on a device with
    // 16 units set up 8.
    const int limit = std::min(gGraphicsCaps.maxTextureImageUnits, 8);
    const int count = std::clamp(combiners.stageCount, 0, limit);
    m_TextureUnitCount = count;
    for (int j = 0; j < count; ++j)
    {
        if (textures)
            ApplyTextureBinding(j, j, textures[j]);
        TextureUnitStateGLES& u = m_Textures[j];
        // Without colors the units keep their earlier ones. The array holds four floats per stage,
        // so stage 2 starts at colors[8].
        if (colors)
            std::memcpy(u.color, colors + j * 4, sizeof(u.color));
        u.combColor = (int)combiners.stages[j].colorCombiner;
        u.combAlpha = (int)combiners.stages[j].alphaCombiner;
    }
    // Units past the last stage must not keep a texgen bit from an earlier setup that used more
    // stages.
    for (int j = count; j < kMaxSupportedTextureUnitsGLES; ++j)
    {
        m_TexGenPositionMask &= ~(1u << j);
        m_TexGenNormalMask &= ~(1u << j);
    }
    // The combiners take the place of a program. With m_ActiveProgram cleared, the texgen queries
    // above report the units' flags again.
    m_ActiveProgram = nullptr;
    m_ActiveProgramParams = nullptr;
    m_ActiveProgramValues.clear();
    // Unit 0 is left active. The uploads below bind on whichever unit is active and then forget
    // the cached name of unit 0, so that is the unit they expect.
    ActivateTextureUnit(0);
}

void GfxDeviceGLES::DeleteTextureImpl(TextureID texture)
{
    // The name is looked up first because the last step registers 0 for this texture. A texture
    // without a name has nothing to delete.
    GLuint name = (GLuint)GetNativeTexturePointer(texture);
    if (!name)
        return;
    UnregisterAllocation(reinterpret_cast<const void*>((uintptr_t)texture), __FILE__, __LINE__);
    glDeleteTextures(1, &name);
    // GL may hand a deleted name out again. A unit still remembering it would make SetTextureImpl
    // take the new texture for bound and skip the bind.
    const int units = std::min(gGraphicsCaps.maxTextureImageUnits, (int)kMaxSupportedTextureUnitsGLES);
    for (int i = 0; i < units; ++i)
        if (m_Textures[i].texID == (int)name)
            m_Textures[i].Invalidate();
    if (!IsES2(*this) && gGraphicsCaps.isMaliEmulator)
    {
        GLuint unused = 0;
        glGenTextures(1, &unused);
    }
    RegisterExternalTexture(texture, 0);
}

void GfxDeviceGLES::SetTextureParamsImpl(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                         bool hasMipMaps, int)
{
    // The order matters: glTexParameter acts on the texture bound to the active unit, so the name
    // must exist and SetTexture must have bound it before the calls below.
    GetOrCreateGLTextureName(*this, texture);
    SetTexture(kShaderFragment, 0, 0, texture, dimension, -1.0f);
    const GLenum target = TargetOfDimension(dimension);
    // The requested level is capped by the driver's limit, so 16 on a device that allows 8 gives
    // 8. A reported limit below 1 counts as 1.
    if (gGraphicsCaps.hasAnisoFilter)
        glTexParameterf(target, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY_EXT */,
                        (float)std::min(anisoLevel, std::max(gGraphicsCaps.maxAnisotropy, 1)));
    const GLint wrap = wrapMode == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (dimension == 3 && gGraphicsCaps.has3DTexture)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    if (filterMode == 2 && !hasMipMaps)
        filterMode = 1;
    const GLint mag = filterMode == 0 ? GL_NEAREST : GL_LINEAR;
    static const GLint kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // Without mip maps the minifying filter must not be a mipmap one: GL would treat the texture
    // as incomplete and sample black. With them, modes 0, 1 and 2 pick nearest, bilinear and
    // trilinear.
    const GLint min = hasMipMaps ? kMipFilters[std::clamp(filterMode, 0, 2)] : mag;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    if (IsES2(*this))
        GetRealGfxDevice().SetTexture(kShaderFragment, 0, 0, 0, 2, -1.0f);
}

void GfxDeviceGLES::UploadTexture2DImpl(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                        int height, int format, int mipCount, uint32_t, int skipMipLevels, int,
                                        int colorSpace)
{
    if (IsES2(*this))
    {
        if (dimension != 2)
        {
            char text[80];
            std::snprintf(text, sizeof(text), "Incorrect texture dimension! (dimension = %d)", dimension);
            ErrorString(text);
            return;
        }
        FinishBeforeReupload(texture);
        UploadTexture2DGLES2(*this, texture, data, dataSize, width, height, format, mipCount, skipMipLevels,
                             colorSpace);
        return;
    }
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f))
    {
        ReportUnsupportedFormat(format);
        return;
    }
    if (!data || dataSize <= 0 || width <= 0 || height <= 0)
        return;
    // Leaves at least one level to upload: with 4 mips, a skip of 9 becomes 3 and the smallest mip
    // is sent.
    skipMipLevels = std::clamp(skipMipLevels, 0, std::max(mipCount - 1, 0));
    const GLuint name = GetOrCreateGLTextureName(*this, texture);
    glBindTexture(TargetOfDimension(dimension == 4 ? 2 : dimension), name);
    // The bind above went past the cache. No GL name matches -1, so the next SetTextureImpl on
    // unit 0 binds again instead of trusting a stale entry.
    m_Textures[0].texID = -1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> scratch;
    const size_t used =
        UploadMipChain(GL_TEXTURE_2D, f, data, (size_t)dataSize, width, height, mipCount, skipMipLevels, scratch);
    if (used)
    {
        // The old record goes first, so uploading a texture again replaces its size instead of
        // adding a second record. After a failed upload the earlier record stays.
        UnregisterAllocation(reinterpret_cast<const void*>((uintptr_t)texture), __FILE__, __LINE__);
        RegisterAllocation(reinterpret_cast<const void*>((uintptr_t)texture), used, nullptr, __FILE__, __LINE__);
    }
}

void GfxDeviceGLES::UploadTextureSubData2DImpl(TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                               int x, int y, int width, int height, int format, int colorSpace)
{
    if (IsES2(*this))
    {
        FinishBeforeReupload(texture);
        UploadTextureSubData2DGLES2(*this, texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace);
        return;
    }
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f))
    {
        ReportUnsupportedFormat(format);
        return;
    }
    // Unlike the full upload, this does not create a name: the texture must have one already, or
    // the call does nothing.
    const GLuint name = (GLuint)GetNativeTexturePointer(texture);
    if (!name || !data || width <= 0 || height <= 0 || (size_t)dataSize < LevelBytes(f, width, height))
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    m_Textures[0].texID = -1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> scratch;
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, f.format, f.type,
                    LevelPixels(f, data, LevelBytes(f, width, height), scratch));
}

void GfxDeviceGLES::UploadTextureCubeImpl(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                          int size, int format, int mipCount, uint32_t, int colorSpace)
{
    if (IsES2(*this))
    {
        FinishBeforeReupload(texture);
        UploadTextureCubeGLES2(*this, texture, data, dataSize, faceDataSize, size, format, mipCount, colorSpace);
        return;
    }
    GLFormat f;
    if (!GetUncompressedGLFormat(format, f))
    {
        ReportUnsupportedFormat(format);
        return;
    }
    // The product is taken in 64 bits because six faces can overflow an int: 400,000,000 * 6 is
    // 2,400,000,000.
    if (!data || size <= 0 || faceDataSize <= 0 || (int64_t)faceDataSize * 6 > dataSize)
    {
        ErrorString("Cube map data is smaller than six faces");
        return;
    }
    const GLuint name = GetOrCreateGLTextureName(*this, texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    m_Textures[0].texID = -1;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> scratch;
    // GL numbers the face targets consecutively from positive X, so face 2 is positive Y. Each
    // face is given its own faceDataSize as the limit, which keeps a mip chain that is too long
    // from reading into the next face.
    for (int face = 0; face < 6; ++face)
        UploadMipChain(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, f, data + (size_t)face * faceDataSize,
                       (size_t)faceDataSize, size, size, mipCount, 0, scratch);
}

void GfxDeviceGLES::UploadTexture3DImpl(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                        int depth, int format, int mipCount, uint32_t)
{
    if (!gGraphicsCaps.has3DTexture || IsES2(*this))
    {
        ErrorString("3D textures are not supported by OpenGLES!");
        return;
    }
    GLFormat f;
    // Formats that need reordering are refused because the data goes to GL directly here, without
    // LevelPixels.
    if (!GetUncompressedGLFormat(format, f) || f.argbToRgba)
    {
        ReportUnsupportedFormat(format);
        return;
    }
    if (!data || width <= 0 || height <= 0 || depth <= 0)
        return;
    const GLuint name = GetOrCreateGLTextureName(*this, texture);
    glBindTexture(GL_TEXTURE_3D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    size_t offset = 0;
    for (int mip = 0; mip < std::max(mipCount, 1); ++mip)
    {
        // Depth halves along with the other two sides: 8x8x4, then 4x4x2, then 2x2x1. A level is d
        // slices of LevelBytes, so 4x4x2 in RGBA takes 128 bytes.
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

bool GfxDeviceGLES::CaptureScreenshotImpl(int x, int y, int width, int height, uint8_t* rgba32)
{
    // The caller's buffer must hold width * height * 4 bytes; its size cannot be checked here.
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    m_RenderTargets->BindCurrentTarget();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    // glGetError also reports an error left by an earlier GL call, so false does not prove that
    // the read itself failed.
    return glGetError() == GL_NO_ERROR;
}
