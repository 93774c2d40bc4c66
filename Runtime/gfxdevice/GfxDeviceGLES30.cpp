// The parts of the OpenGL ES 3.0 device that differ from the 2.0 one: render
// targets through the framebuffer cache (bound at once, resolved and read back
// with blits), invalidation instead of discards, and transform-feedback
// skinning. The shared render-target layer of the base stays bound to the back
// buffer so its lazy binding never overrides the framebuffer chosen here.
#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/TextureUploadGLES30.h"
#include "Runtime/gfxdevice/TransformFeedbackSkinning.h"
#include "Runtime/gfxdevice/VBOGLES30.h"

GfxDeviceGLES30::GfxDeviceGLES30(GfxRenderingContext& context)
    : GfxDeviceGLES(kGfxRendererOpenGLES30, "Creating OpenGL ES 3.0 graphics device\n", context),
      m_ConstantBuffers(KAVRA_NEW(ConstantBufferCacheGLES30, kMemGfxDevice)())
{
    int w = 0, h = 0;
    m_Context.GetSurfaceSize(w, h);
    m_BackBufferColorDummy = KAVRA_NEW(DummyRenderSurfaceGLES30, kMemGfxDevice)(w, h);
    m_BackBufferColorDummy->colorSurface = 1;
    m_BackBufferColorDummy->backBuffer = 1;
    m_BackBufferDepthDummy = KAVRA_NEW(DummyRenderSurfaceGLES30, kMemGfxDevice)(w, h);
    m_BackBufferDepthDummy->backBuffer = 1;
    // Published as the device's back-buffer handles. SetRenderTargetsImpl compares incoming
    // handles with these two to recognise a request for the back buffer.
    m_BackBufferColor = m_BackBufferColorDummy;
    m_BackBufferDepth = m_BackBufferDepthDummy;
    // The shared layer binds the back buffer once and then stays bound.
    m_RenderTargets->BindCurrentTarget();
}

GfxDeviceGLES30::~GfxDeviceGLES30()
{
    ReleaseTransformFeedbackSkinningPrograms();
    m_ConstantBuffers->Clear();
    KAVRA_DELETE(m_ConstantBuffers, kMemGfxDevice);
    if (m_FramebufferCache)
        KAVRA_DELETE(m_FramebufferCache, kMemGfxDevice);
    if (m_DynamicGLES3VBO)
        KAVRA_DELETE(m_DynamicGLES3VBO, kMemGfxDevice);
    ReleaseImmediateQuadIndices();
    // The pool outlives devices but its buffers belong to this context: a
    // later device (maybe on another context) must not be lent stale names.
    BufferManagerGLES30::Get().DeleteAll();
    KAVRA_DELETE(m_BackBufferColorDummy, kMemGfxDevice);
    KAVRA_DELETE(m_BackBufferDepthDummy, kMemGfxDevice);
}

void GfxDeviceGLES30::CreateConstantBufferImpl(int nameId, int size)
{
    m_ConstantBuffers->Create(nameId, size);
}

FramebufferCacheGLES30& GfxDeviceGLES30::GetFramebufferCache()
{
    // Creation has to come before EnsureBackBuffer, which installs the back buffer through this
    // pointer.
    if (!m_FramebufferCache)
        m_FramebufferCache = KAVRA_NEW(FramebufferCacheGLES30, kMemGfxDevice)(m_Context.GetBackBufferFramebuffer());
    EnsureBackBuffer();
    return *m_FramebufferCache;
}

void GfxDeviceGLES30::EnsureBackBuffer()
{
    // Runs once per context. RecreateResourcesImpl clears the flag so that a new context is
    // queried afresh.
    if (m_BackBufferInstalled)
        return;
    m_BackBufferInstalled = true;
    const GLuint name = m_Context.GetBackBufferFramebuffer();
    GLint previous = 0;
    // The bit-depth queries answer for the bound framebuffer, so the back buffer is bound for
    // them. The earlier binding is saved and put back because callers reach this in the middle of
    // other work.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    m_BackBufferFormat = GetBackBufferInternalFormatGLES30(r, g, b, a);
    // Zero means that the channel sizes matched no known format, and RGBA8 is then assumed so that
    // later code has a usable value.
    if (!m_BackBufferFormat)
        m_BackBufferFormat = GL_RGBA8;
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    // The size is read again because the surface may differ from the one the constructor saw, for
    // instance after the context was recreated.
    int w = 0, h = 0;
    m_Context.GetSurfaceSize(w, h);
    m_BackBufferColorDummy->width = m_BackBufferDepthDummy->width = w;
    m_BackBufferColorDummy->height = m_BackBufferDepthDummy->height = h;
    m_FramebufferCache->InstallBackBuffer(m_BackBufferColorDummy, m_BackBufferDepthDummy, name, false);
}

RenderTargetStateGLES30 GfxDeviceGLES30::MakeTargetState()
{
    RenderTargetStateGLES30 state;
    // This has to come before the format is read. The call runs EnsureBackBuffer, which fills in
    // m_BackBufferFormat; in the other order, a first use would copy 0.
    state.cache = &GetFramebufferCache();
    // A snapshot: null here means the back buffer, and a later target change does not reach a
    // state that was already built.
    state.current = m_CurrentFramebuffer;
    state.backBufferFormat = m_BackBufferFormat;
    return state;
}

void GfxDeviceGLES30::MakeBackBufferCurrent()
{
    // Binds in GL and clears the record together. Clearing the record alone would make the next
    // request for the back buffer look redundant and leave the old framebuffer bound.
    GetFramebufferCache().BindBackBuffer();
    m_CurrentFramebuffer = nullptr;
}

void GfxDeviceGLES30::InvalidateStateImpl()
{
    GfxDeviceGLES::InvalidateStateImpl();
    ReleaseImmediateQuadIndices();
    // Outside GL code may have bound anything: the back buffer becomes current
    // in GL as well as in the record, so later target changes stay in step.
    if (m_FramebufferCache)
        MakeBackBufferCurrent();
    // Clears the record also when no cache exists and the step above was skipped. A caller that
    // wants its render target back has to set it again.
    m_CurrentFramebuffer = nullptr;
}

void GfxDeviceGLES30::ClearImpl(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (m_CurrentFramebuffer)
    {
        bool hasColor = false;
        for (int i = 0; i < m_CurrentFramebuffer->key.colorCount && i < 4; ++i)
            if (m_CurrentFramebuffer->key.color[i] && m_CurrentFramebuffer->key.color[i]->kind != kSurfaceDummy)
                hasColor = true;
        // With depth only, as in a shadow pass, a request for colour and depth is cut down to
        // depth. The back buffer skips this test and is cleared as asked.
        if (!hasColor)
            clearFlags &= ~(uint32_t)kClearColor;
    }
    GfxDeviceGLES::ClearImpl(clearFlags, color, depth, stencil);
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderColorSurfaceImpl(TextureID texture, int width, int height, int samples,
                                                                  int, int dimension, int format, uint32_t flags)
{
    RenderSurfaceGLES30* surface = nullptr;
    // With this bit set the surface only carries a size, and neither the format nor the texture is
    // looked at.
    if (flags & 0x40)
        surface = KAVRA_NEW(DummyRenderSurfaceGLES30, kMemGfxDevice)(width, height);
    else
    {
        // The sRGB flag takes precedence over the format argument, which is then ignored.
        const GLenum internal = (flags & kSurfaceCreateSRGB) ? GL_SRGB8_ALPHA8 : GetColorInternalFormatGLES30(format);
        // A sample count of 0 or 1 means no multisampling, and the texture itself can be the
        // attachment. Without a texture, or from two samples up, a renderbuffer is used instead.
        if (texture && samples < 2)
        {
            if (dimension == 4)
                surface = KAVRA_NEW(RenderTextureCubeGLES30, kMemGfxDevice)(*this, texture, internal, width);
            else if (dimension == 2)
                surface =
                    KAVRA_NEW(RenderTexture2DGLES30, kMemGfxDevice)(*this, texture, internal, width, height, false);
        }
        else
        {
            // With a limit of 4, a request for 8 samples becomes 4 and a request for 0 becomes 1.
            // The inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds
            // in order.
            const int clamped = std::clamp(samples, 1, std::max(gGraphicsCaps.maxSamples, 1));
            if (dimension == 4)
                surface = KAVRA_NEW(RenderBufferCubeGLES30, kMemGfxDevice)(texture, internal, width, clamped);
            else if (dimension == 2)
                surface = KAVRA_NEW(RenderBufferGLES30, kMemGfxDevice)(texture, internal, width, height, clamped);
        }
    }
    // A dimension other than 2 or 4 has created nothing, and the caller receives a null handle.
    if (surface)
    {
        surface->colorSurface = 1;
        surface->flags = flags;
    }
    return surface;
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderDepthSurfaceImpl(TextureID texture, int width, int height, int samples,
                                                                  int dimension, int depthFormat, uint32_t flags)
{
    RenderSurfaceGLES30* surface = nullptr;
    const bool shadow = (flags & kSurfaceCreateShadowmap) != 0;
    // A depth format of 0 means no depth at all. It still yields a surface object, so the target
    // has a depth handle with a size.
    if (depthFormat == 0 || (flags & 0x40))
        surface = KAVRA_NEW(DummyRenderSurfaceGLES30, kMemGfxDevice)(width, height);
    else
    {
        // Shadow maps take a depth-only format; other depth targets get one with stencil as well.
        const GLenum internal =
            shadow ? GetDepthOnlyInternalFormatGLES30(depthFormat) : GetDepthStencilInternalFormatGLES30(depthFormat);
        if (!texture || samples >= 2)
        {
            const int clamped = std::clamp(samples, 1, std::max(gGraphicsCaps.maxSamples, 1));
            if (dimension == 4)
                surface = KAVRA_NEW(RenderBufferCubeGLES30, kMemGfxDevice)(texture, internal, width, clamped);
            else if (dimension == 2)
                surface = KAVRA_NEW(RenderBufferGLES30, kMemGfxDevice)(texture, internal, width, height, clamped);
        }
        else if (dimension == 4)
            surface = KAVRA_NEW(RenderTextureCubeGLES30, kMemGfxDevice)(*this, texture, internal, width);
        else if (dimension == 2)
            surface = KAVRA_NEW(RenderTexture2DGLES30, kMemGfxDevice)(*this, texture, internal, width, height, false);
        // Only a texture can be sampled with comparison, so renderbuffers are left out. The calls
        // below act on whatever texture is bound to the target, so they depend on the surface
        // constructor having left this one bound.
        if (surface && shadow && texture && samples < 2)
        {
            const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            // Sampling now returns the result of reference <= stored depth: a reference of 0.4
            // against a stored 0.5 passes, 0.6 fails.
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (surface)
        surface->flags = flags;
    return surface;
}

void GfxDeviceGLES30::DestroyRenderSurfaceImpl(RenderSurfaceHandle& handle)
{
    if (!handle)
        return;
    RenderSurfaceGLES30* surface = static_cast<RenderSurfaceGLES30*>(handle);
    // The back-buffer stand-ins live as long as the device.
    if (surface == m_BackBufferColorDummy || surface == m_BackBufferDepthDummy)
    {
        // The caller's handle is cleared as for any other surface, but the object stays.
        handle = nullptr;
        return;
    }
    // Has to happen before the cache forgets the surface, or m_CurrentFramebuffer could be left
    // pointing at an entry that is gone.
    if (m_CurrentFramebuffer && m_CurrentFramebuffer->key.Holds(surface))
        MakeBackBufferCurrent();
    // Cache keys hold raw surface pointers. If the surface were deleted first, a new one allocated
    // at the same address could match an old key.
    GetFramebufferCache().ForgetSurface(surface);
    KAVRA_DELETE(surface, kMemGfxDevice);
    handle = nullptr;
}

void GfxDeviceGLES30::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int,
                                           int face)
{
    // Four is the number of colour slots used in a framebuffer key; further surfaces are ignored.
    count = std::clamp(count, 0, 4);
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    bool changed = false;
    if (count >= 1 && colors[0] == m_BackBufferColor && depth == m_BackBufferDepth)
    {
        if (m_CurrentFramebuffer)
        {
            MakeBackBufferCurrent();
            changed = true;
        }
    }
    else
    {
        // The key names the attachments and the cube face. The mip level argument is unused and
        // plays no part in it.
        FramebufferKeyGLES30 key;
        key.colorCount = count;
        for (int i = 0; i < count; ++i)
            key.color[i] = static_cast<RenderSurfaceGLES30*>(colors[i]);
        key.depth = static_cast<RenderSurfaceGLES30*>(depth);
        key.cubeFace = face;
        FramebufferGLES30* fb = cache.GetFramebuffer(key);
        // Comparing cache entries by pointer is enough to skip a repeated bind and keep the change
        // count honest.
        if (fb != m_CurrentFramebuffer)
        {
            cache.BindFramebuffer(fb);
            m_CurrentFramebuffer = fb;
            changed = true;
        }
    }
    if (changed)
    {
        m_Stats.GetDrawStats().renderTargetChanges++;
        // Forgets the applied blend state, so the next request is not skipped as unchanged after
        // the switch to another target.
        m_CurrBlendState = nullptr;
    }
}

void GfxDeviceGLES30::ResolveColorSurfaceImpl(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    RenderTargetStateGLES30 state = MakeTargetState();
    ResolveColorSurfaceGLES30(state, static_cast<RenderSurfaceGLES30*>(source),
                              static_cast<RenderSurfaceGLES30*>(destination));
}

void GfxDeviceGLES30::ResolveDepthIntoTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // Without a destination there is nothing to copy into, and the current binding stays
    // untouched.
    if (!depth)
        return;
    FramebufferCacheGLES30& cache = GetFramebufferCache();
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.color[0] = static_cast<RenderSurfaceGLES30*>(color);
    key.depth = static_cast<RenderSurfaceGLES30*>(depth);
    FramebufferGLES30* fb = cache.GetFramebuffer(key);
    glBindFramebuffer(GL_FRAMEBUFFER, fb->name);
    // The read buffer is part of the bound framebuffer's own state, so fb is bound first. It
    // serves only as a depth destination here, and no colour is read from it.
    glReadBuffer(GL_NONE);
    // The source is whatever is being rendered to. A null record means the back buffer, whose name
    // comes from the cache.
    const GLuint current = m_CurrentFramebuffer ? m_CurrentFramebuffer->name : cache.GetBackBuffer()->name;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, current);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb->name);
    // Both rectangles take the destination's size, so nothing is scaled. GL accepts only
    // GL_NEAREST when depth is blitted.
    glBlitFramebuffer(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height, GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
    // Puts both the read and the draw binding back, so that GL agrees with m_CurrentFramebuffer
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, current);
}

void GfxDeviceGLES30::DiscardContentsImpl(RenderSurfaceHandle& handle)
{
    if (!handle)
        return;
    RenderSurfaceGLES30* surface = static_cast<RenderSurfaceGLES30*>(handle);
    // GL can invalidate only attachments of a bound framebuffer, so the surface is first looked
    // for in the current one. The handle stays valid, since only the contents are given up.
    if (m_CurrentFramebuffer)
    {
        // Room for four colour attachments and one combined depth-stencil attachment. A surface in
        // colour slot 1 adds GL_COLOR_ATTACHMENT1.
        GLenum attachments[5];
        int n = 0;
        const FramebufferKeyGLES30& key = m_CurrentFramebuffer->key;
        for (int i = 0; i < key.colorCount && i < 4; ++i)
            if (key.color[i] == surface)
                attachments[n++] = GL_COLOR_ATTACHMENT0 + i;
        if (key.depth == surface)
            attachments[n++] = GL_DEPTH_STENCIL_ATTACHMENT;
        if (n)
        {
            glInvalidateFramebuffer(GL_FRAMEBUFFER, n, attachments);
            return;
        }
    }
    // Not attached right now, so the request is recorded on the surface instead of being sent to
    // GL.
    surface->invalidateFlags |= 1;
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderColorSurface(int index)
{
    // Null covers two cases: an index outside 0 to 3, and the back buffer being current. A caller
    // cannot tell them apart from the result.
    if (!m_CurrentFramebuffer || index < 0 || index >= 4)
        return nullptr;
    return m_CurrentFramebuffer->key.color[index];
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderDepthSurface()
{
    return m_CurrentFramebuffer ? m_CurrentFramebuffer->key.depth : nullptr;
}

bool GfxDeviceGLES30::CaptureScreenshotImpl(int x, int y, int width, int height, uint8_t* rgba32)
{
    RenderTargetStateGLES30 state = MakeTargetState();
    return CaptureScreenshotGLES30(state, x, y, width, height, rgba32);
}

bool GfxDeviceGLES30::ReadbackImageImpl(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format,
                                        int left, int bottom, int width, int height, int destX, int destY)
{
    RenderTargetStateGLES30 state = MakeTargetState();
    return ReadbackImageGLES30(state, pixels, imageWidth, imageHeight, rowBytes, format, left, bottom, width, height,
                               destX, destY);
}

void GfxDeviceGLES30::GrabIntoRenderTextureImpl(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                                int height)
{
    // The depth handle is unused: only colour is grabbed.
    RenderTargetStateGLES30 state = MakeTargetState();
    GrabIntoRenderTextureGLES30(*this, state, static_cast<RenderSurfaceGLES30*>(color), x, y, width, height);
}

int GfxDeviceGLES30::GetCurrentTargetWidth() const
{
    if (m_CurrentFramebuffer)
    {
        const FramebufferKeyGLES30& key = m_CurrentFramebuffer->key;
        // The first colour surface gives the size. A depth-only target has none there and falls
        // back to its depth surface, and with neither the result is 0.
        const RenderSurfaceGLES30* s = key.colorCount > 0 && key.color[0] ? key.color[0] : key.depth;
        return s ? s->width : 0;
    }
    return m_BackBufferColorDummy->width;
}

int GfxDeviceGLES30::GetCurrentTargetHeight() const
{
    if (m_CurrentFramebuffer)
    {
        const FramebufferKeyGLES30& key = m_CurrentFramebuffer->key;
        // The same choice of surface as in GetCurrentTargetWidth. The two have to change together,
        // or width and height could come from different surfaces.
        const RenderSurfaceGLES30* s = key.colorCount > 0 && key.color[0] ? key.color[0] : key.depth;
        return s ? s->height : 0;
    }
    return m_BackBufferColorDummy->height;
}

void GfxDeviceGLES30::BeginFrameImpl()
{
    m_InsideFrame = true;
    // The rest runs only where the caps ask for targets to be cleared before use.
    if (!gGraphicsCaps.clearTargetsBeforeUse)
        return;
    MakeBackBufferCurrent();
    // A scissor rectangle would limit the clear. The test is switched off directly in GL and the
    // shadow is left alone, so it is right again once the test is back on.
    const bool scissor = m_ScissorEnabled == 1;
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, 4096, 4096);
    const float black[4] = {0, 0, 0, 1};
    // Calls the base version directly: the back buffer is current, so the filter for missing
    // colour attachments has nothing to do.
    GfxDeviceGLES::ClearImpl(kClearColor | kClearDepth | kClearStencil, black, 1.0f, 0);
    glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void GfxDeviceGLES30::EndFrameImpl()
{
    // Only back-buffer depth is dropped, since it is not needed after the frame. Colour has to
    // survive for presentation.
    if (!m_CurrentFramebuffer)
    {
        // Called for its side effect: it makes sure the cache exists and the back buffer is
        // installed.
        GetFramebufferCache();
        // GL names the depth of the default framebuffer, name 0, GL_DEPTH, and that of a
        // framebuffer object GL_DEPTH_ATTACHMENT. The wrong one is an invalid enum, so the
        // context's name decides.
        const GLenum attachment = m_Context.GetBackBufferFramebuffer() ? GL_DEPTH_ATTACHMENT : GL_DEPTH;
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &attachment);
    }
    BufferManagerGLES30::Get().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES30::RecreateResourcesImpl()
{
    // Back to the pool first, so the pool forgets its lost name with the rest.
    ReleaseImmediateQuadIndices();
    // Comes before the vertex buffers are rebuilt, so that they cannot be handed a buffer whose
    // name died with the old context.
    BufferManagerGLES30::Get().InvalidateAll();
    for (ListElement* e = m_VBOList.Begin(); e != m_VBOList.End(); e = e->next)
        VBOFromListNode(e)->Recreate();
    if (m_DynamicGLES3VBO)
        m_DynamicGLES3VBO->Recreate();
    GfxDeviceGLES::RecreateResourcesImpl();
    if (m_FramebufferCache)
        m_FramebufferCache->ForgetAllNames();
    // The back buffer has to be queried and installed again in the new context. The flag is
    // cleared before the final invalidation, which may already ask for the cache.
    m_BackBufferInstalled = false;
    m_CurrentFramebuffer = nullptr;
    m_RenderTargets->BindCurrentTarget();
    InvalidateState();
}

// Textures.

void GfxDeviceGLES30::UploadTexture2DImpl(TextureID texture, int dimension, const uint8_t* data, int dataSize,
                                          int width, int height, int format, int mipCount, uint32_t, int skipMipLevels,
                                          int, int colorSpace)
{
    // The upload flags and the usage mode are not used on this path.
    UploadTexture2DGLES30(*this, texture, dimension, data, dataSize, width, height, format, mipCount, skipMipLevels,
                          colorSpace);
}

void GfxDeviceGLES30::UploadTextureSubData2DImpl(TextureID texture, const uint8_t* data, int dataSize, int mipLevel,
                                                 int x, int y, int width, int height, int format, int)
{
    // The colour space is not needed: a partial upload writes into storage whose format was fixed
    // when the texture was created.
    UploadTextureSubData2DGLES30(*this, texture, data, dataSize, mipLevel, x, y, width, height, format);
}

void GfxDeviceGLES30::UploadTextureCubeImpl(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                            int size, int format, int mipCount, uint32_t, int colorSpace)
{
    UploadTextureCubeGLES30(*this, texture, data, dataSize, faceDataSize, size, format, mipCount, colorSpace);
}

void GfxDeviceGLES30::UploadTexture3DImpl(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                          int depth, int format, int mipCount, uint32_t)
{
    UploadTexture3DGLES30(*this, texture, data, dataSize, width, height, depth, format, mipCount);
}

// Geometry.

DynamicVBO* GfxDeviceGLES30::GetDynamicVBO()
{
    // Created on first request, which is why RecreateResourcesImpl checks for null before
    // rebuilding it.
    if (!m_DynamicGLES3VBO)
        m_DynamicGLES3VBO = KAVRA_NEW(DynamicGLES3VBO, kMemGfxDevice)();
    return m_DynamicGLES3VBO;
}

VBO* GfxDeviceGLES30::CreateVBOImpl()
{
    GLES3VBO* vbo = KAVRA_NEW(GLES3VBO, kMemGfxDevice)();
    // Registers the buffer with the device, so that RecreateResourcesImpl can rebuild it after the
    // context was lost.
    m_VBOList.PushBack(vbo->m_ListNode);
    return vbo;
}

// Skinning.

GPUSkinningInfo* GfxDeviceGLES30::CreateGPUSkinningInfo()
{
    // Null tells the caller that skinning on the GPU is not available. The skinning methods below
    // accept a null info and do nothing.
    if (!gGraphicsCaps.hasTransformFeedbackSkinning)
        return nullptr;
    return KAVRA_NEW(TransformFeedbackSkinningInfo, kMemGfxDevice)();
}

void GfxDeviceGLES30::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    if (info)
        KAVRA_DELETE(info, kMemGfxDevice);
}

void GfxDeviceGLES30::SkinOnGPUImpl(GPUSkinningInfo* info, bool lastThisFrame)
{
    if (!info)
        return;
    info->SkinMesh(lastThisFrame);
    // State is restored once, after the last mesh, so no ordinary draw may come between the meshes
    // of a batch. The base version is called because this class's own override would switch to the
    // back buffer and lose the current target, which is bound again below.
    if (lastThisFrame)
    {
        // The pass bound its own program, vertex array and texture unit 0.
        GfxDeviceGLES::InvalidateStateImpl();
        if (m_CurrentFramebuffer)
            GetFramebufferCache().BindFramebuffer(m_CurrentFramebuffer);
    }
}

void GfxDeviceGLES30::SetSkinningDestinationImpl(GPUSkinningInfo* info, VBO* vbo)
{
    // The cast yields null if the buffer is not of the ES 3.0 kind, and null is then passed on as
    // the destination.
    if (info)
        info->SetDestVBO(dynamic_cast<GLES3VBO*>(vbo));
}

void GfxDeviceGLES30::UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                                           bool force)
{
    if (info)
        info->UpdateSourceData(vertices, influences, force);
}

void GfxDeviceGLES30::UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* matrices)
{
    if (info)
        info->UpdateSourceBones(boneCount, matrices);
}
