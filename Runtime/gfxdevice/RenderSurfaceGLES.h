/*
 * Declares the surfaces, the set-up that groups them and the class that turns set-ups into GL
 * framebuffers. A caller creates surfaces, names them in SetRenderTargets, and calls
 * BindCurrentTarget before drawing; until then GL still has the old target. RenderTargetSetup
 * doubles as the cache key, so its comparisons have to cover every field.
 */
#pragma once
// Render surfaces of the OpenGL ES 2.0 device (the back buffer and the colour
// and depth surfaces of render textures), the current render-target set-up,
// its lazy binding, and the cache of framebuffer objects built per set-up.
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/gfxdevice/GLESIncludes.h"

typedef uint32_t TextureID;
class GfxDeviceGLES;

enum SurfaceCreateFlags
{
    // Allocates a full mipmap chain for colour textures. The chain is rebuilt after rendering only
    // if kSurfaceCreateAutoGenMips is set as well.
    kSurfaceCreateMipmap = 1 << 1,
    kSurfaceCreateSRGB = 1 << 2,
    kSurfaceCreateShadowmap = 1 << 3,
    kSurfaceCreateAutoGenMips = 1 << 7,
};

// Depth formats of depth surfaces.
enum DepthBufferFormat
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    // Becomes packed depth and stencil where stencil is supported, and drops to 16 bits where
    // 24-bit depth is missing too.
    kDepthFormat24 = 2,
};

// State shared by colour and depth surfaces. The last two flags are requests carried out later,
// when a set-up using the surface is left or bound.
class RenderSurfaceBase
{
public:
    TextureID textureID = 0;
    int width = 0;
    int height = 0;
    int samples = 1;
    uint32_t flags = 0;
    uint8_t colorSurface = 0;
    uint8_t backBuffer = 0;
    // Contents are no longer needed; DiscardPending tells GL and resets it.
    uint8_t shouldDiscard = 0;
    // Clear on the next bind; ClearPending resets it.
    uint8_t shouldClear = 0;
};

class RenderSurfaceGLES20 : public RenderSurfaceBase
{
public:
    // GL renderbuffer holding the pixels when there is no texture, or 0; DestroySurface deletes
    // it.
    GLuint renderBuffer = 0;
    int format = 0;    // render-texture format, or depth format for depth surfaces
    int dimension = 2; // colour surfaces; 4 for cube maps
    uint8_t packedDepthStencil = 0;
};

struct RenderTargetSetup
{
    // Surfaces are referenced, not owned. Empty slots may lie between used ones.
    RenderSurfaceGLES20* color[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceGLES20* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    // -1 when no face is chosen; building a cube-map framebuffer then uses face 0.
    int32_t cubeFace = -1;

    bool operator==(const RenderTargetSetup& o) const;
    bool operator<(const RenderTargetSetup& o) const;
    bool Uses(const RenderSurfaceGLES20* s) const;
};

// GL format and type of a render-texture format; false when it has none.
bool GetRenderTextureGLFormat(int rtFormat, bool srgb, GLenum& format, GLenum& type);
bool IsDepthRTFormat(int rtFormat);
// Back-buffer render-texture format from its channel bit depths.
int RenderTextureFormatFromBits(int r, int g, int b, int a);

class RenderTargetsGLES20
{
public:
    explicit RenderTargetsGLES20(GfxDeviceGLES& device);
    ~RenderTargetsGLES20();

    // Returns null if the format or render-to-texture is unsupported. The surface takes over the
    // texture and renderbuffer passed in, and DestroySurface deletes both.
    RenderSurfaceGLES20* CreateColorSurface(TextureID texture, GLuint renderBuffer, int width, int height,
                                            int dimension, uint32_t flags, int format, int samples);
    RenderSurfaceGLES20* CreateDepthSurface(TextureID texture, GLuint renderBuffer, int width, int height,
                                            uint32_t flags, int depthFormat, int samples);
    void DestroySurface(RenderSurfaceGLES20* surface);
    bool SetRenderTargets(int count, RenderSurfaceGLES20** colors, RenderSurfaceGLES20* depth, int mipLevel, int face);
    void ResolveColorSurface(RenderSurfaceGLES20* source, RenderSurfaceGLES20* destination);
    void DiscardContents(RenderSurfaceGLES20* surface);
    RenderSurfaceGLES20* GetActiveColor() const { return m_Current.color[0]; }
    RenderSurfaceGLES20* GetActiveDepth() const { return m_Current.depth; }
    void BindCurrentTarget();
    bool IsBound() const { return m_Bound; }
    bool ReadbackImage(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format, int left, int bottom,
                       int width, int height, int destX, int destY);
    void GrabIntoRenderTexture(RenderSurfaceGLES20* color, int x, int y, int width, int height);
    void FrameStart(bool clear);
    void FrameEnd();
    int GetCurrentColorFormat();
    bool IsActiveTargetColor() const;
    bool IsActiveTargetMultisampled() const;
    void EnsureBackBufferFormat();
    // Holds 0 until EnsureBackBufferFormat has queried GL.
    int GetBackBufferFormat() const { return m_BackBufferFormat; }
    void SetViewport(const int rect[4]);
    void SetScissor(const int rect[4]);
    // After a context loss: forget the framebuffers without deleting them.
    void ForgetFramebuffers();
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    RenderSurfaceGLES20* GetDefaultColor() { return &m_DefaultColor; }
    RenderSurfaceGLES20* GetDefaultDepth() { return &m_DefaultDepth; }
    int GetCurrentWidth() const;
    int GetCurrentHeight() const;

private:
    GLuint GetFramebuffer(const RenderTargetSetup& setup);
    GLuint BuildFramebuffer(const RenderTargetSetup& setup);
    void DiscardPending(const RenderTargetSetup& setup);
    void ClearPending(const RenderTargetSetup& setup);
    void ResolveInto(RenderSurfaceGLES20* destination);
    RenderSurfaceGLES20* ResolveToTemporary();

    GfxDeviceGLES& m_Device;
    RenderSurfaceGLES20 m_DefaultColor;
    RenderSurfaceGLES20 m_DefaultDepth;
    RenderTargetSetup m_DefaultSetup;
    // The set-up asked for last, which GL may not have yet.
    RenderTargetSetup m_Current;
    // The set-up GL was last given; differs from m_Current between SetRenderTargets and the next
    // bind.
    RenderTargetSetup m_LastBound;
    // True while GL has m_Current bound, so that viewport and scissor changes go straight through.
    bool m_Bound = false;
    std::map<RenderTargetSetup, GLuint> m_Framebuffers;
    int m_BackBufferFormat = 0;
    bool m_BackBufferFormatKnown = false;
    int m_Viewport[4] = {0, 0, 0, 0};
    int m_Scissor[4] = {0, 0, 0, 0};
};
