#pragma once
// Render surfaces of the OpenGL ES 3.0 device (textures, renderbuffers and
// their cube variants, and dummies standing for the back buffer or for no
// surface), and the device's cache of framebuffers built from them. Also the
// read-back operations that copy pixels out of the current target with
// framebuffer blits.
#include <cstdint>
#include <map>
#include <tuple>

#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"

class GfxDevice;

enum RenderSurfaceKindGLES30
{
    kSurfaceTexture2D = 0,
    kSurfaceTextureCube = 1,
    kSurfaceRenderBuffer = 2,
    kSurfaceRenderBufferCube = 3,
    kSurfaceDummy = 4,
};

class RenderSurfaceGLES30 : public RenderSurfaceBase
{
public:
    RenderSurfaceGLES30(int kind, TextureID texture, int width, int height, int samples);
    virtual ~RenderSurfaceGLES30() = default;
    virtual void AttachAsColor(int index, int face) = 0;
    virtual void AttachAsDepth(int face) = 0;

    int kind;
    GLenum internalFormat = 0;
    uint32_t invalidateFlags = 0; // bit 0: contents discarded, invalidate on next bind
};

class RenderTexture2DGLES30 : public RenderSurfaceGLES30
{
public:
    // wrapOnly: the texture exists (the shell's back buffer); give it no storage.
    RenderTexture2DGLES30(GfxDevice& device, TextureID texture, GLenum internal, int width, int height, bool wrapOnly);
    ~RenderTexture2DGLES30() override;
    void AttachAsColor(int index, int face) override;
    void AttachAsDepth(int face) override;
    GLuint GetGLName() const { return m_Name; }

private:
    GfxDevice& m_Device;
    GLuint m_Name = 0;
};

class RenderTextureCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderTextureCubeGLES30(GfxDevice& device, TextureID texture, GLenum internal, int size);
    void AttachAsColor(int index, int face) override;
    void AttachAsDepth(int face) override;

private:
    GLuint m_Name = 0;
};

class RenderBufferGLES30 : public RenderSurfaceGLES30
{
public:
    // existing != 0 wraps that renderbuffer without giving it storage.
    RenderBufferGLES30(TextureID texture, GLenum internal, int width, int height, int samples, GLuint existing = 0);
    ~RenderBufferGLES30() override;
    void AttachAsColor(int index, int face) override;
    void AttachAsDepth(int face) override;
    GLuint GetGLName() const { return m_Name; }
    void ForgetGLName() { m_Name = 0; }

private:
    GLuint m_Name = 0;
};

class RenderBufferCubeGLES30 : public RenderSurfaceGLES30
{
public:
    RenderBufferCubeGLES30(TextureID texture, GLenum internal, int size, int samples);
    ~RenderBufferCubeGLES30() override;
    void AttachAsColor(int index, int face) override;
    void AttachAsDepth(int face) override;

private:
    RenderBufferGLES30* m_Faces[6];
};

class DummyRenderSurfaceGLES30 : public RenderSurfaceGLES30
{
public:
    DummyRenderSurfaceGLES30(int width, int height) : RenderSurfaceGLES30(kSurfaceDummy, 0, width, height, 1) {}
    void AttachAsColor(int, int) override {}
    void AttachAsDepth(int) override {}
};

// Format tables.
GLenum GetColorInternalFormatGLES30(int renderTextureFormat);
GLenum GetDepthOnlyInternalFormatGLES30(int depthFormat);
GLenum GetDepthStencilInternalFormatGLES30(int depthFormat);
// The pixel format and type the sized internal format is paired with.
void GetFormatAndTypeGLES30(GLenum internal, GLenum& format, GLenum& type);
GLenum GetBackBufferInternalFormatGLES30(int redBits, int greenBits, int blueBits, int alphaBits);
// Name of a framebuffer completeness status for the error message.
const char* GetFramebufferStatusName(GLenum status);

struct FramebufferKeyGLES30
{
    int colorCount = 0;
    RenderSurfaceGLES30* color[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceGLES30* depth = nullptr;
    int cubeFace = -1;

    bool operator<(const FramebufferKeyGLES30& o) const;
    bool Holds(const RenderSurfaceGLES30* s) const;
};

struct FramebufferGLES30
{
    GLuint name = 0;
    FramebufferKeyGLES30 key;
};

class FramebufferCacheGLES30
{
public:
    // The framebuffer that stands for the back buffer until one is installed.
    explicit FramebufferCacheGLES30(GLuint defaultFramebuffer = 0) : m_DefaultFramebuffer(defaultFramebuffer) {}
    ~FramebufferCacheGLES30();
    FramebufferCacheGLES30(const FramebufferCacheGLES30&) = delete;
    FramebufferCacheGLES30& operator=(const FramebufferCacheGLES30&) = delete;

    // existingName >= 0 only wraps that framebuffer (the shell's back buffer).
    FramebufferGLES30* GetFramebuffer(const FramebufferKeyGLES30& key, int existingName = -1);
    FramebufferGLES30* GetRenderbufferFramebuffer(GLenum colorInternal, GLenum depthInternal, int width, int height);
    void BindFramebuffer(FramebufferGLES30* framebuffer);
    void BindBackBuffer();
    void ForgetSurface(const RenderSurfaceGLES30* surface);
    void Clear();
    void ForgetAllNames();

    // Back buffer: the surfaces standing for it and the framebuffer built from them.
    void InstallBackBuffer(RenderSurfaceGLES30* color, RenderSurfaceGLES30* depth, GLuint framebufferName, bool bind);
    FramebufferGLES30* GetBackBuffer() const { return m_BackBuffer; }
    GLuint GetBackBufferName() const { return m_BackBuffer ? m_BackBuffer->name : m_DefaultFramebuffer; }
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    size_t GetRenderbufferCount() const { return m_Renderbuffers.size(); }

private:
    RenderBufferGLES30* GetCachedRenderbuffer(GLenum internal, int width, int height);

    std::map<FramebufferKeyGLES30, FramebufferGLES30*> m_Framebuffers;
    std::map<std::tuple<GLenum, int, int>, RenderBufferGLES30*> m_Renderbuffers;
    FramebufferGLES30* m_BackBuffer = nullptr;
    GLuint m_DefaultFramebuffer = 0;
    bool m_BackBufferWrapped = false;
};

// The OpenGL ES 3.0 device's render-target state as the read-back operations
// see it: the cache, the current framebuffer record (null while the back
// buffer is the target) and the back buffer's internal colour format.
struct RenderTargetStateGLES30
{
    FramebufferCacheGLES30* cache = nullptr;
    FramebufferGLES30* current = nullptr;
    GLenum backBufferFormat = GL_RGBA8;
};

bool CaptureScreenshotGLES30(RenderTargetStateGLES30& state, int x, int y, int width, int height, uint8_t* rgba32);
bool ReadbackImageGLES30(RenderTargetStateGLES30& state, uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes,
                         int format, int left, int bottom, int width, int height, int destX, int destY);
void GrabIntoRenderTextureGLES30(GfxDevice& device, RenderTargetStateGLES30& state, RenderSurfaceGLES30* color, int x,
                                 int y, int width, int height);
// Blits colour from source's single-colour framebuffer to destination's.
void ResolveColorSurfaceGLES30(RenderTargetStateGLES30& state, RenderSurfaceGLES30* source,
                               RenderSurfaceGLES30* destination);
