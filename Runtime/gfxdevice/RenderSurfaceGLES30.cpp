/*
 * Turns texture and renderbuffer surfaces into OpenGL ES 3.0 framebuffers, and copies pixels out
 * of them. A surface picks its sized format from the tables and attaches itself to the bound
 * framebuffer. The cache builds a framebuffer the first time a set of surfaces is requested and
 * returns the same record afterwards. Keys hold raw surface pointers, so a surface must be dropped
 * from the cache before it is destroyed. The read-back functions borrow temporary framebuffers
 * from that cache, resolve multisampled colour with blits, and then rebind the render target or
 * the back buffer.
 */
#include "Runtime/gfxdevice/RenderSurfaceGLES30.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"

namespace
{
// Limits a face index to the six cube faces, so that adding it to GL_TEXTURE_CUBE_MAP_POSITIVE_X
// or indexing m_Faces stays in range. The default cubeFace of -1 becomes 0, and 7 becomes 5.
int ClampFace(int face)
{
    return std::clamp(face, 0, 5);
}

// The AttachAsDepth methods use this to decide on a second attachment: a packed depth-stencil
// image has to be attached to the depth point and to the stencil point.
bool HasStencil(GLenum internal)
{
    return internal == GL_DEPTH24_STENCIL8 || internal == GL_DEPTH32F_STENCIL8;
}

// GL_FRAMEBUFFER_BINDING reports the draw binding. A different framebuffer bound for reading is
// not seen here.
GLint CurrentFramebuffer()
{
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return fb;
}
} // namespace

RenderSurfaceGLES30::RenderSurfaceGLES30(int kind_, TextureID texture, int width_, int height_, int samples_)
    : kind(kind_)
{
    // These fields are inherited from the base class, so they are assigned here and cannot go in
    // the initializer list.
    textureID = texture;
    width = width_;
    height = height_;
    samples = samples_;
}

// --- Format tables ---

GLenum GetColorInternalFormatGLES30(int format)
{
    // Indexed directly by the render texture format number. Entries 1 and 3 are 0, meaning there
    // is no colour format for them, so a caller has to be ready for 0.
    static const GLenum kTable[20] = {
        GL_RGBA8,          0,        GL_RGBA16F, 0,        GL_RGB565, GL_RGBA4, GL_RGB5_A1, GL_RGBA8, GL_RGB10_A2,
        GL_R11F_G11F_B10F, GL_RGBA8, GL_RGBA32F, GL_RG32F, GL_RG16F,  GL_R32F,  GL_R16F,    GL_R8,    GL_RGBA32I,
        GL_RG32I,          GL_R32I,
    };
    // Out-of-range numbers fall back to GL_RGBA8, unlike the 0 entries inside the table: 20 gives
    // GL_RGBA8 while 3 gives 0.
    if (format < 0 || format > 19)
        return GL_RGBA8;
    return kTable[format];
}

GLenum GetDepthOnlyInternalFormatGLES30(int depthFormat)
{
    // Values other than 1 and 2 give 0, which is no format at all.
    switch (depthFormat)
    {
    case 1: return GL_DEPTH_COMPONENT16;
    case 2: return GL_DEPTH_COMPONENT24;
    default: return 0;
    }
}

// The depth precision is not taken from the argument: 0 selects stencil alone, and any other value
// selects 24-bit depth with 8-bit stencil. So 1 means 16 bits in the depth-only table but 24 bits
// here.
GLenum GetDepthStencilInternalFormatGLES30(int depthFormat)
{
    return depthFormat == 0 ? GL_STENCIL_INDEX8 : GL_DEPTH24_STENCIL8;
}

// glTexImage2D checks the format and type against a sized internal format even when the data
// pointer is null, so a mismatched pair fails without allocating storage. A new internal format
// used for textures needs its own case.
void GetFormatAndTypeGLES30(GLenum internal, GLenum& format, GLenum& type)
{
    switch (internal)
    {
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8:
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        break;
    case GL_RGB8:
    case GL_SRGB8:
        format = GL_RGB;
        type = GL_UNSIGNED_BYTE;
        break;
    case GL_RGBA4:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    case GL_RGB5_A1:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    case GL_RGB565:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case GL_RGB10_A2:
        format = GL_RGBA;
        type = GL_UNSIGNED_INT_2_10_10_10_REV;
        break;
    case GL_R11F_G11F_B10F:
        format = GL_RGB;
        type = GL_UNSIGNED_INT_10F_11F_11F_REV;
        break;
    case GL_RGBA16F:
        format = GL_RGBA;
        type = GL_HALF_FLOAT;
        break;
    case GL_RG16F:
        format = GL_RG;
        type = GL_HALF_FLOAT;
        break;
    case GL_R16F:
        format = GL_RED;
        type = GL_HALF_FLOAT;
        break;
    case GL_RGBA32F:
        format = GL_RGBA;
        type = GL_FLOAT;
        break;
    case GL_RG32F:
        format = GL_RG;
        type = GL_FLOAT;
        break;
    case GL_R32F:
        format = GL_RED;
        type = GL_FLOAT;
        break;
    case GL_R8:
        format = GL_RED;
        type = GL_UNSIGNED_BYTE;
        break;
    case GL_RG8:
        format = GL_RG;
        type = GL_UNSIGNED_BYTE;
        break;
    case GL_RGBA32I:
        // Integer textures require the _INTEGER formats. Plain GL_RGBA would be rejected with
        // GL_RGBA32I.
        format = GL_RGBA_INTEGER;
        type = GL_INT;
        break;
    case GL_RG32I:
        format = GL_RG_INTEGER;
        type = GL_INT;
        break;
    case GL_R32I:
        format = GL_RED_INTEGER;
        type = GL_INT;
        break;
    case GL_DEPTH_COMPONENT16:
        format = GL_DEPTH_COMPONENT;
        type = GL_UNSIGNED_SHORT;
        break;
    case GL_DEPTH_COMPONENT24:
        format = GL_DEPTH_COMPONENT;
        type = GL_UNSIGNED_INT;
        break;
    case GL_DEPTH_COMPONENT32F:
        format = GL_DEPTH_COMPONENT;
        type = GL_FLOAT;
        break;
    case GL_DEPTH24_STENCIL8:
        format = GL_DEPTH_STENCIL;
        type = GL_UNSIGNED_INT_24_8;
        break;
    case GL_DEPTH32F_STENCIL8:
        format = GL_DEPTH_STENCIL;
        type = GL_FLOAT_32_UNSIGNED_INT_24_8_REV;
        break;
    default:
        // Formats without a case get the GL_RGBA8 pairing, with no error reported.
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        break;
    }
}

// Matches the channel sizes exactly, with no search for the nearest format. 8/8/8/0 gives GL_RGB8,
// while 10/10/10/2 matches nothing and gives 0.
GLenum GetBackBufferInternalFormatGLES30(int r, int g, int b, int a)
{
    if (r == 4 && g == 4 && b == 4 && a == 4)
        return GL_RGBA4;
    if (r == 5 && g == 5 && b == 5 && a == 1)
        return GL_RGB5_A1;
    if (r == 5 && g == 6 && b == 5 && a == 0)
        return GL_RGB565;
    if (r == 8 && g == 8 && b == 8 && a == 0)
        return GL_RGB8;
    if (r == 8 && g == 8 && b == 8 && a == 8)
        return GL_RGBA8;
    return 0;
}

// Returns string literals, so the result needs no freeing. A status without a case, including the
// 0 that glCheckFramebufferStatus returns on an error, becomes "unknown error".
const char* GetFramebufferStatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_COMPLETE: return "COMPLETE";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
    default: return "unknown error";
    }
}

// --- Surfaces ---

RenderTexture2DGLES30::RenderTexture2DGLES30(GfxDevice& device, TextureID texture, GLenum internal, int w, int h,
                                             bool wrapOnly)
    : RenderSurfaceGLES30(kSurfaceTexture2D, texture, w, h, 1), m_Device(device)
{
    internalFormat = internal;
    m_Name = GetOrCreateGLTextureName(device, texture);
    // glTexImage2D works on the currently bound texture, so the texture has to be bound through
    // the device before storage is specified.
    device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
    if (!wrapOnly)
    {
        GLenum format, type;
        GetFormatAndTypeGLES30(internal, format, type);
        glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internal, w, h, 0, format, type, nullptr);
    }
}

// The texture is deleted through the device, not with a direct GL call. This applies to wrapOnly
// surfaces as well, and a textureID of 0 skips it.
RenderTexture2DGLES30::~RenderTexture2DGLES30()
{
    if (textureID)
        m_Device.DeleteTexture(textureID);
}

void RenderTexture2DGLES30::AttachAsColor(int index, int)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, m_Name, 0);
}

void RenderTexture2DGLES30::AttachAsDepth(int)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_Name, 0);
    if (HasStencil(internalFormat))
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, m_Name, 0);
}

RenderTextureCubeGLES30::RenderTextureCubeGLES30(GfxDevice& device, TextureID texture, GLenum internal, int size)
    : RenderSurfaceGLES30(kSurfaceTextureCube, texture, size, size, 1)
{
    internalFormat = internal;
    m_Name = GetOrCreateGLTextureName(device, texture);
    device.SetTexture(kShaderFragment, 0, 0, texture, 4, -1.0f);
    GLenum format, type;
    GetFormatAndTypeGLES30(internal, format, type);
    // The six face targets have consecutive enum values starting at POSITIVE_X. Each face needs
    // storage of the same size and format for the cube to be complete.
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, (GLint)internal, size, size, 0, format, type, nullptr);
}

void RenderTextureCubeGLES30::AttachAsColor(int index, int face)
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index,
                           GL_TEXTURE_CUBE_MAP_POSITIVE_X + ClampFace(face), m_Name, 0);
}

void RenderTextureCubeGLES30::AttachAsDepth(int face)
{
    const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + ClampFace(face);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, m_Name, 0);
    if (HasStencil(internalFormat))
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target, m_Name, 0);
}

// Either adopts an existing name, leaving its storage alone, or creates a renderbuffer and
// allocates it. Sample counts below 2 take the single-sampled path.
RenderBufferGLES30::RenderBufferGLES30(TextureID texture, GLenum internal, int w, int h, int samples_, GLuint existing)
    : RenderSurfaceGLES30(kSurfaceRenderBuffer, texture, w, h, samples_)
{
    internalFormat = internal;
    if (existing)
    {
        m_Name = existing;
        return;
    }
    glGenRenderbuffers(1, &m_Name);
    glBindRenderbuffer(GL_RENDERBUFFER, m_Name);
    if (samples_ < 2)
        glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
    else
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, internal, w, h);
    // Leaves no renderbuffer bound, whatever was bound before the constructor ran.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

// Deletes adopted names as well as generated ones. Calling ForgetGLName first sets the name to 0
// and prevents the delete.
RenderBufferGLES30::~RenderBufferGLES30()
{
    if (m_Name)
        glDeleteRenderbuffers(1, &m_Name);
}

void RenderBufferGLES30::AttachAsColor(int index, int)
{
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_RENDERBUFFER, m_Name);
}

void RenderBufferGLES30::AttachAsDepth(int)
{
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_Name);
    if (HasStencil(internalFormat))
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_Name);
}

RenderBufferCubeGLES30::RenderBufferCubeGLES30(TextureID texture, GLenum internal, int size, int samples_)
    : RenderSurfaceGLES30(kSurfaceRenderBufferCube, texture, size, size, samples_)
{
    internalFormat = internal;
    // OpenGL ES has no cube renderbuffer, so six separate ones stand for the faces. This object
    // owns them, and attaching picks one by its clamped face index.
    for (RenderBufferGLES30*& face : m_Faces)
        face = new RenderBufferGLES30(texture, internal, size, size, samples_);
}

RenderBufferCubeGLES30::~RenderBufferCubeGLES30()
{
    for (RenderBufferGLES30* face : m_Faces)
        delete face;
}

void RenderBufferCubeGLES30::AttachAsColor(int index, int face)
{
    m_Faces[ClampFace(face)]->AttachAsColor(index, face);
}

void RenderBufferCubeGLES30::AttachAsDepth(int face)
{
    m_Faces[ClampFace(face)]->AttachAsDepth(face);
}

// --- Framebuffer cache ---

bool FramebufferKeyGLES30::operator<(const FramebufferKeyGLES30& o) const
{
    // Orders keys by colour count, depth, face and then the used colour slots. Slots at or beyond
    // colorCount are ignored, so leftovers there do not create a different key. Surfaces compare
    // by address, not by content: two surfaces of equal size and format still get separate
    // framebuffers.
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    if (depth != o.depth)
        return (uintptr_t)depth < (uintptr_t)o.depth;
    if (cubeFace != o.cubeFace)
        return cubeFace < o.cubeFace;
    for (int i = 0; i < colorCount && i < 4; ++i)
        if (color[i] != o.color[i])
            return (uintptr_t)color[i] < (uintptr_t)o.color[i];
    return false;
}

// Null is never held, even though unused slots are null. Otherwise forgetting a null surface would
// match keys that have no depth.
bool FramebufferKeyGLES30::Holds(const RenderSurfaceGLES30* s) const
{
    if (!s)
        return false;
    if (depth == s)
        return true;
    for (int i = 0; i < colorCount && i < 4; ++i)
        if (color[i] == s)
            return true;
    return false;
}

FramebufferCacheGLES30::~FramebufferCacheGLES30()
{
    Clear();
}

// A hit returns the record without touching GL, and existingName matters only on a miss. The cache
// keeps ownership of the returned record, which stays valid until ForgetSurface or Clear removes
// it.
FramebufferGLES30* FramebufferCacheGLES30::GetFramebuffer(const FramebufferKeyGLES30& key, int existingName)
{
    auto it = m_Framebuffers.find(key);
    if (it != m_Framebuffers.end())
        return it->second;

    FramebufferGLES30* fb = new FramebufferGLES30;
    fb->key = key;
    // Zero counts as an existing name because it is the default framebuffer, hence the test for >=
    // 0. A wrapped framebuffer gets no attachments and no completeness check.
    if (existingName >= 0)
        fb->name = (GLuint)existingName;
    else
    {
        // Building needs the new framebuffer bound, so the old binding is saved here and put back
        // below. The restore uses GL_FRAMEBUFFER, which sets both the read and draw targets.
        // Callers that want different read and draw framebuffers should therefore bind them after
        // the lookup.
        const GLint previous = CurrentFramebuffer();
        glGenFramebuffers(1, &fb->name);
        glBindFramebuffer(GL_FRAMEBUFFER, fb->name);
        for (int i = 0; i < key.colorCount && i < 4; ++i)
            if (key.color[i] && key.color[i]->kind != kSurfaceDummy)
                key.color[i]->AttachAsColor(i, key.cubeFace);
        if (key.depth)
            key.depth->AttachAsDepth(key.cubeFace);
        // An incomplete framebuffer is reported but still cached and returned. Later lookups hit
        // the cache, so the message is not repeated for that key.
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            ErrorString(FormatString("Framebuffer is not complete: %s", GetFramebufferStatusName(status)));
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    }
    m_Framebuffers[key] = fb;
    return fb;
}

// Keeps one single-sampled renderbuffer per format and size. The reference into the map lets a
// first request fill the new null entry in place. Entries stay until Clear, so each distinct size
// requested holds its memory until then.
RenderBufferGLES30* FramebufferCacheGLES30::GetCachedRenderbuffer(GLenum internal, int width, int height)
{
    RenderBufferGLES30*& rb = m_Renderbuffers[std::make_tuple(internal, width, height)];
    if (!rb)
        rb = new RenderBufferGLES30(0, internal, width, height, 1);
    return rb;
}

// The renderbuffers come from the cache, so equal arguments produce the same pointers, the same
// key and thus the same framebuffer. A format of 0 leaves out that attachment.
FramebufferGLES30* FramebufferCacheGLES30::GetRenderbufferFramebuffer(GLenum colorInternal, GLenum depthInternal,
                                                                      int width, int height)
{
    FramebufferKeyGLES30 key;
    key.colorCount = colorInternal ? 1 : 0;
    if (colorInternal)
        key.color[0] = GetCachedRenderbuffer(colorInternal, width, height);
    if (depthInternal)
        key.depth = GetCachedRenderbuffer(depthInternal, width, height);
    return GetFramebuffer(key);
}

// Binds the framebuffer for reading and drawing, selects its draw buffers and discards contents
// flagged as no longer needed. The flags are cleared as they are collected, so a discard happens
// on one bind and later rendering is kept.
void FramebufferCacheGLES30::BindFramebuffer(FramebufferGLES30* fb)
{
    const bool isDefault = fb->name == 0;
    GLenum drawBuffers[4];
    // Six entries cover the worst case: four colours plus depth and stencil.
    GLenum invalidate[6];
    int drawCount = 0, invalidateCount = 0;
    const FramebufferKeyGLES30& key = fb->key;
    for (int k = 0; k < key.colorCount && k < 4; ++k)
    {
        RenderSurfaceGLES30* c = key.color[k];
        if (!c)
            continue;
        drawBuffers[drawCount++] = GL_COLOR_ATTACHMENT0 + k;
        if (c->invalidateFlags & 1)
        {
            // The default framebuffer names its buffers GL_COLOR, GL_DEPTH and GL_STENCIL when
            // invalidating. Attachment names are valid only for framebuffer objects.
            invalidate[invalidateCount++] = isDefault ? GL_COLOR : GL_COLOR_ATTACHMENT0 + k;
            c->invalidateFlags &= ~1u;
        }
    }
    if (key.depth && key.depth->kind != kSurfaceDummy && (key.depth->invalidateFlags & 1))
    {
        // Depth and stencil are discarded together under the depth surface's single flag, so
        // stencil contents cannot be kept separately.
        invalidate[invalidateCount++] = isDefault ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        invalidate[invalidateCount++] = isDefault ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        key.depth->invalidateFlags &= ~1u;
    }
    // The bind comes first because glDrawBuffers and glInvalidateFramebuffer act on whichever
    // framebuffer is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, fb->name);
    if (isDefault)
    {
        // The default framebuffer takes GL_BACK only.
        const GLenum back = drawCount ? GL_BACK : GL_NONE;
        glDrawBuffers(1, &back);
    }
    else
    {
        // With no colour surface, as in a depth-only pass, a single GL_NONE entry turns colour
        // output off.
        if (drawCount == 0)
            drawBuffers[drawCount++] = GL_NONE;
        glDrawBuffers(drawCount, drawBuffers);
    }
    if (invalidateCount)
        glInvalidateFramebuffer(GL_FRAMEBUFFER, invalidateCount, invalidate);
}

// An installed back buffer can be a real framebuffer object, which draws to attachment 0. Name 0
// is the default framebuffer and accepts GL_BACK. Invalidate flags are not looked at on this path.
void FramebufferCacheGLES30::BindBackBuffer()
{
    const GLuint name = GetBackBufferName();
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    const GLenum buffer = name ? GL_COLOR_ATTACHMENT0 : GL_BACK;
    glDrawBuffers(1, &buffer);
}

// Call this before destroying a surface. Keys compare addresses, so a new surface allocated at the
// same address could otherwise match a framebuffer built for the old one. Records containing the
// surface are deleted, so no pointer to them may be used afterwards.
void FramebufferCacheGLES30::ForgetSurface(const RenderSurfaceGLES30* surface)
{
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (it->first.Holds(surface))
        {
            FramebufferGLES30* fb = it->second;
            // The back buffer's record is dropped without deleting its GL name. GetBackBufferName
            // then falls back to the default framebuffer passed to the constructor.
            if (fb == m_BackBuffer)
                m_BackBuffer = nullptr;
            else if (fb->name)
                glDeleteFramebuffers(1, &fb->name);
            delete fb;
            it = m_Framebuffers.erase(it);
        }
        else
            ++it;
    }
}

void FramebufferCacheGLES30::Clear()
{
    for (auto& entry : m_Framebuffers)
    {
        // The back buffer's framebuffer belongs to the shell.
        if (entry.second->name && entry.second != m_BackBuffer)
            glDeleteFramebuffers(1, &entry.second->name);
        delete entry.second;
    }
    m_Framebuffers.clear();
    m_BackBuffer = nullptr;
    for (auto& entry : m_Renderbuffers)
        delete entry.second;
    m_Renderbuffers.clear();
}

// Zeroes the GL names first, so that Clear frees the records and objects without issuing GL
// deletes. This suits names that are no longer valid, for example after the context is lost, when
// the same numbers could belong to new objects.
void FramebufferCacheGLES30::ForgetAllNames()
{
    for (auto& entry : m_Framebuffers)
        entry.second->name = 0;
    for (auto& entry : m_Renderbuffers)
        entry.second->ForgetGLName();
    Clear();
}

void FramebufferCacheGLES30::InstallBackBuffer(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth,
                                               GLuint framebufferName, bool bind)
{
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.color[0] = color;
    key.depth = depth;
    // The name is passed as non-negative, so a new record wraps it and attaches nothing. The
    // surfaces serve as the key and describe the target.
    m_BackBuffer = GetFramebuffer(key, (int)framebufferName);
    if (bind)
        BindBackBuffer();
}

// --- Read-back ---

namespace
{
// Lists normalized fixed-point formats, which glReadPixels can return as GL_RGBA with
// GL_UNSIGNED_BYTE. Float and integer colour buffers need other type or format arguments, so they
// are refused.
bool IsScreenshotFormat(GLenum f)
{
    switch (f)
    {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_R8:
    case GL_RG8:
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_RGB565: return true;
    default: return false;
    }
}

// Returns the lowest occupied colour slot, or -1 if there is none. With slots {null, A} the result
// is 1, and callers read from GL_COLOR_ATTACHMENT1.
int FirstColor(const FramebufferGLES30* fb)
{
    for (int i = 0; i < fb->key.colorCount && i < 4; ++i)
        if (fb->key.color[i])
            return i;
    return -1;
}

// The queries describe the bound draw framebuffer, so the back buffer must be bound when this is
// called.
bool BackBufferMultisampled()
{
    GLint sampleBuffers = 0, samples = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    glGetIntegerv(GL_SAMPLES, &samples);
    return sampleBuffers > 0 || samples > 1;
}

void ReadRect(int x, int y, int width, int height, uint8_t* rgba32)
{
    // Rows are packed without padding. With an alignment of 8, a row of 3 pixels would take 16
    // bytes instead of 12 and overrun a buffer of width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
}

// Changes the draw target and leaves the read target alone, so a blit source bound earlier
// survives. The name must be a framebuffer object, because attachment 0 is not a valid draw buffer
// for the default framebuffer.
void BindDraw(GLuint name)
{
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
}

void BindCurrent(RenderTargetStateGLES30& state)
{
    if (state.current)
        state.cache->BindFramebuffer(state.current);
    else
        state.cache->BindBackBuffer();
}
} // namespace

// Writes width * height * 4 bytes of RGBA, with the bottom row first as GL returns it.
// Multisampled pixels cannot be read directly, so they are first resolved into a cached
// single-sampled framebuffer.
bool CaptureScreenshotGLES30(RenderTargetStateGLES30& state, int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    if (state.current)
    {
        const int index = FirstColor(state.current);
        RenderSurfaceGLES30* color = index >= 0 ? state.current->key.color[index] : nullptr;
        if (!color || !IsScreenshotFormat(color->internalFormat))
        {
            ErrorString("Active FBO is not compatible with screenshots");
            return false;
        }
        if (color->samples <= 1)
        {
            // No bind happens on this path: state.current must already be the bound read
            // framebuffer.
            glReadBuffer(GL_COLOR_ATTACHMENT0 + index);
            ReadRect(x, y, width, height, rgba32);
            return true;
        }
        FramebufferGLES30* resolved =
            state.cache->GetRenderbufferFramebuffer(color->internalFormat, 0, color->width, color->height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, state.current->name);
        BindDraw(resolved->name);
        glReadBuffer(GL_COLOR_ATTACHMENT0 + index);
        // A multisample resolve requires identical source and destination rectangles, so the
        // region is not shifted to the origin. Reading 64x32 at (16, 8) blits (0, 0)-(80, 40) and
        // then reads at (16, 8) from the resolved copy.
        glBlitFramebuffer(0, 0, x + width, y + height, 0, 0, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved->name);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        ReadRect(x, y, width, height, rgba32);
        state.cache->BindFramebuffer(state.current);
        return true;
    }

    state.cache->BindBackBuffer();
    if (!BackBufferMultisampled())
    {
        ReadRect(x, y, width, height, rgba32);
        return true;
    }
    GLint backBuffer = 0;
    // Saves the actual framebuffer name, since it decides between GL_BACK and attachment 0 as the
    // read buffer both here and after the restore.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &backBuffer);
    FramebufferGLES30* resolved =
        state.cache->GetRenderbufferFramebuffer(state.backBufferFormat, 0, x + width, y + height);
    BindDraw(resolved->name);
    glReadBuffer(backBuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glBlitFramebuffer(0, 0, x + width, y + height, 0, 0, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved->name);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    ReadRect(x, y, width, height, rgba32);
    state.cache->BindBackBuffer();
    glReadBuffer(backBuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    return true;
}

bool ReadbackImageGLES30(RenderTargetStateGLES30& state, uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes,
                         int format, int left, int bottom, int width, int height, int destX, int destY)
{
    // Read-back must stay inside the image: a bad rectangle would write past it.
    if (!pixels || width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > imageWidth ||
        destY + height > imageHeight)
        return false;
    // Tightly packed RGBA rows starting at column 0 match what glReadPixels writes, so the capture
    // goes straight into the image. Other layouts go through a temporary buffer.
    if (format == 4 && destX == 0 && rowBytes == width * 4)
        return CaptureScreenshotGLES30(state, left, bottom, width, height, pixels + (size_t)destY * rowBytes);

    std::vector<uint8_t> temp((size_t)width * height * 4, 0);
    if (!CaptureScreenshotGLES30(state, left, bottom, width, height, temp.data()))
        return false;
    // Bytes per destination pixel, used for the column offset. For format 3 with rowBytes 192,
    // destX 10 and destY 2, writing starts at 2 * 192 + 10 * 3 = 414.
    int bpp = 0;
    switch (format)
    {
    case 1: bpp = 1; break;
    case 3: bpp = 3; break;
    case 4:
    case 5: bpp = 4; break;
    case 7: bpp = 2; break;
    default: ErrorString(FormatString("Reading back into texture format %d is not supported", format)); return false;
    }
    if (rowBytes < imageWidth * bpp)
        return false;
    BlitRGBA32Rows(temp.data(), width, height, pixels + (size_t)destY * rowBytes + (size_t)destX * bpp, rowBytes,
                   format);
    return true;
}

void ResolveColorSurfaceGLES30(RenderTargetStateGLES30& state, RenderSurfaceGLES30* source,
                               RenderSurfaceGLES30* destination)
{
    if (!source || !destination)
        return;
    FramebufferKeyGLES30 srcKey, dstKey;
    srcKey.colorCount = dstKey.colorCount = 1;
    srcKey.color[0] = source;
    dstKey.color[0] = destination;
    // Both lookups precede the binds, because building a framebuffer rebinds the read and draw
    // targets together.
    FramebufferGLES30* src = state.cache->GetFramebuffer(srcKey);
    FramebufferGLES30* dst = state.cache->GetFramebuffer(dstKey);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src->name);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst->name);
    // Both rectangles use the destination size, as a multisampled source requires equal bounds.
    // The source should be at least that large.
    glBlitFramebuffer(0, 0, destination->width, destination->height, 0, 0, destination->width, destination->height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Draw buffers are stored per framebuffer object, so a plain bind is enough to return to the
    // current target.
    if (state.current)
        glBindFramebuffer(GL_FRAMEBUFFER, state.current->name);
    else
        state.cache->BindBackBuffer();
}

void GrabIntoRenderTextureGLES30(GfxDevice& device, RenderTargetStateGLES30& state, RenderSurfaceGLES30* color, int x,
                                 int y, int width, int height)
{
    if (!color)
        return;
    // A blit cannot write into a multisampled draw framebuffer in OpenGL ES 3.0.
    if (color->samples >= 2)
    {
        ErrorString("GrabIntoRenderTexture(): Grabbing to MSAA RenderSurfaces is not supported");
        return;
    }
    int sourceIndex = 0;
    RenderSurfaceGLES30* sourceColor = nullptr;
    if (state.current)
    {
        // FirstColor may return -1. Raising it to 0 keeps the array access valid, and the null
        // check below then rejects an empty slot.
        sourceIndex = std::max(FirstColor(state.current), 0);
        sourceColor = state.current->key.color[sourceIndex];
        if (!sourceColor || !sourceColor->internalFormat)
        {
            ErrorString("GrabIntoRenderTexture(): the active render target has no colour surface to grab from");
            return;
        }
    }
    const bool multisampled = state.current ? (sourceColor && sourceColor->samples > 1) : BackBufferMultisampled();

    // A single-sampled back buffer can be copied straight into a 2D texture, with no destination
    // framebuffer. The texture has to be bound first, because glCopyTexSubImage2D writes to the
    // bound one.
    if (color->kind == kSurfaceTexture2D && !state.current && !multisampled)
    {
        state.cache->BindBackBuffer();
        device.SetTexture(kShaderFragment, 0, 0, color->textureID, 2, INFINITY);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }

    FramebufferKeyGLES30 dstKey;
    dstKey.colorCount = 1;
    dstKey.color[0] = color;
    FramebufferGLES30* dst = state.cache->GetFramebuffer(dstKey);

    GLenum sourceFormat;
    int sourceWidth, sourceHeight;
    GLenum readBuffer;
    GLuint sourceName;
    if (state.current)
    {
        sourceFormat = sourceColor ? sourceColor->internalFormat : 0;
        sourceWidth = sourceColor ? sourceColor->width : 0;
        sourceHeight = sourceColor ? sourceColor->height : 0;
        readBuffer = GL_COLOR_ATTACHMENT0 + sourceIndex;
        sourceName = state.current->name;
    }
    else
    {
        sourceFormat = state.backBufferFormat;
        // The back buffer is described only as far as the grabbed rectangle reaches, which is
        // enough for the temporary copy.
        sourceWidth = x + width;
        sourceHeight = y + height;
        sourceName = state.cache->GetBackBufferName();
        readBuffer = sourceName ? GL_COLOR_ATTACHMENT0 : GL_BACK;
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, sourceName);
    // A multisampled blit needs matching formats and equal rectangles, so a format change or an
    // offset takes two steps. The first copies in the source format without moving anything, and
    // the second converts and shifts. For 64x32 at (16, 8) of the back buffer, (0, 0)-(80, 40) is
    // copied first, then (16, 8)-(80, 40) goes to (0, 0)-(64, 32).
    if (sourceFormat != color->internalFormat || x != 0 || y != 0)
    {
        FramebufferGLES30* temp = state.cache->GetRenderbufferFramebuffer(sourceFormat, 0, sourceWidth, sourceHeight);
        BindDraw(temp->name);
        glReadBuffer(readBuffer);
        glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, sourceWidth, sourceHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, temp->name);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        BindDraw(dst->name);
    }
    else
    {
        // With equal formats and a zero origin, both rectangles of the final blit are the same, so
        // it can resolve multisampled colour directly.
        BindDraw(dst->name);
        glReadBuffer(readBuffer);
    }
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    BindCurrent(state);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}
