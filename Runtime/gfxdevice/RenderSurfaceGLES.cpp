/*
 * Creates and destroys the GL storage behind colour and depth surfaces, and binds, clears,
 * resolves and reads back render targets on OpenGL ES 2.0. SetRenderTargets and FrameStart only
 * record the wanted set-up in m_Current and drop m_Bound; the GL binding waits for
 * BindCurrentTarget, which finds or builds the framebuffer, applies the stored viewport and
 * scissor and carries out pending clears. m_LastBound keeps the set-up bound before, so that
 * discards and mipmap generation reach the target being left. The framebuffer cache is keyed by
 * surface addresses, so surfaces have to be freed through DestroySurface, which drops their
 * entries first.
 */
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

bool RenderTargetSetup::operator==(const RenderTargetSetup& o) const
{
    // Only the pointer array is compared as bytes. The struct as a whole may end in padding, whose
    // bytes are unspecified, so the other fields are compared one by one.
    return std::memcmp(color, o.color, sizeof(color)) == 0 && depth == o.depth && colorCount == o.colorCount &&
           mipLevel == o.mipLevel && cubeFace == o.cubeFace;
}

bool RenderTargetSetup::operator<(const RenderTargetSetup& o) const
{
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise. The order covers the same fields as operator==, so two set-ups share a map
    // entry exactly when they are equal.
    for (int i = 0; i < 4; ++i)
        if (color[i] != o.color[i])
            return std::less<const void*>()(color[i], o.color[i]);
    if (depth != o.depth)
        return std::less<const void*>()(depth, o.depth);
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    return cubeFace < o.cubeFace;
}

bool RenderTargetSetup::Uses(const RenderSurfaceGLES20* s) const
{
    // A null s would match any set-up with an empty slot, so callers have to pass a real surface;
    // DestroySurface rejects null before it asks.
    if (depth == s)
        return true;
    for (const RenderSurfaceGLES20* c : color)
        if (c == s)
            return true;
    return false;
}

bool IsDepthRTFormat(int rtFormat)
{
    // For these two formats CreateColorSurface returns a surface without allocating storage, and
    // BuildFramebuffer attaches the renderbuffer even when there is a texture.
    return rtFormat == 1 || rtFormat == 3;
}

bool GetRenderTextureGLFormat(int rtFormat, bool srgb, GLenum& format, GLenum& type)
{
    // One enum serves as internal and external format, because ES 2.0 requires the two to match in
    // glTexImage2D. The srgb flag changes format 0 and no other. On false the outputs stay
    // untouched, so the RGBA and unsigned-byte defaults that CreateColorSurface sets beforehand
    // remain in force.
    switch (rtFormat)
    {
    case 0:
        format = srgb ? GL_SRGB_ALPHA_EXT : GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        return true;
    case 2:
        format = GL_RGBA;
        // Taken from the caps because the OES half-float extension and core ES 3.0 use different
        // enum values for the same type.
        type = (GLenum)gGraphicsCaps.halfFloatType;
        return true;
    case 4:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case 5:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        return true;
    case 6:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        return true;
    case 11:
        format = GL_RGBA;
        type = GL_FLOAT;
        return true;
    case 12:
        format = GL_RG_EXT;
        type = GL_FLOAT;
        return true;
    case 13:
        format = GL_RG_EXT;
        type = (GLenum)gGraphicsCaps.halfFloatType;
        return true;
    case 14:
        format = GL_RED_EXT;
        type = GL_FLOAT;
        return true;
    case 15:
        format = GL_RED_EXT;
        type = (GLenum)gGraphicsCaps.halfFloatType;
        return true;
    case 16:
        format = GL_RED_EXT;
        type = GL_UNSIGNED_BYTE;
        return true;
    default: return false;
    }
}

int RenderTextureFormatFromBits(int r, int g, int b, int a)
{
    // Bit depths have to match exactly. Anything unlisted becomes format 0: 8, 8, 8, 0 gives the
    // same answer as 8, 8, 8, 8.
    if (r == 8 && g == 8 && b == 8 && a == 8)
        return 0;
    if (r == 4 && g == 4 && b == 4 && a == 4)
        return 5;
    if (r == 5 && g == 5 && b == 5 && a == 1)
        return 6;
    if (r == 5 && g == 6 && b == 5 && a == 0)
        return 4;
    return 0;
}

RenderTargetsGLES20::RenderTargetsGLES20(GfxDeviceGLES& device) : m_Device(device)
{
    m_DefaultColor.colorSurface = 1;
    m_DefaultColor.backBuffer = 1;
    m_DefaultDepth.backBuffer = 1;
    int w = 0, h = 0;
    m_Device.GetRenderingContext().GetSurfaceSize(w, h);
    m_DefaultColor.width = m_DefaultDepth.width = w;
    m_DefaultColor.height = m_DefaultDepth.height = h;
    m_DefaultDepth.format = kDepthFormat24;
    m_DefaultSetup.color[0] = &m_DefaultColor;
    m_DefaultSetup.depth = &m_DefaultDepth;
    m_DefaultSetup.colorCount = 1;
    // Both set-ups start as the back buffer while m_Bound is still false, so the first
    // BindCurrentTarget does the real binding.
    m_Current = m_DefaultSetup;
    m_LastBound = m_DefaultSetup;
}

RenderTargetsGLES20::~RenderTargetsGLES20()
{
    // The back buffer's framebuffer belongs to the rendering context, so it is skipped both by key
    // and by name; the others came from glGenFramebuffers in BuildFramebuffer.
    for (auto& entry : m_Framebuffers)
        if (!(entry.first == m_DefaultSetup) &&
            entry.second != m_Device.GetRenderingContext().GetBackBufferFramebuffer())
            glDeleteFramebuffers(1, &entry.second);
}

void RenderTargetsGLES20::EnsureBackBufferFormat()
{
    if (m_BackBufferFormatKnown)
        return;
    // Set before the work, so that a nested call made from inside it would return at once.
    m_BackBufferFormatKnown = true;
    // The shell's surface framebuffer stands for the window's back buffer.
    const GLuint fb = m_Device.GetRenderingContext().GetBackBufferFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    // Seeds the cache, so GetFramebuffer returns the context's framebuffer for the default set-up
    // instead of building one. The key has to match in every field: one colour, mip level 0 and
    // cube face -1.
    m_Framebuffers[m_DefaultSetup] = fb;
    GLint r = 0, g = 0, b = 0, a = 0;
    glGetIntegerv(GL_RED_BITS, &r);
    glGetIntegerv(GL_GREEN_BITS, &g);
    glGetIntegerv(GL_BLUE_BITS, &b);
    glGetIntegerv(GL_ALPHA_BITS, &a);
    m_BackBufferFormat = RenderTextureFormatFromBits(r, g, b, a);
    m_DefaultColor.format = m_BackBufferFormat;
    m_Device.RecordBackBufferDepthFormat();
}

int RenderTargetsGLES20::GetCurrentColorFormat()
{
    // A null colour slot is answered like the back buffer. The back buffer's format is known only
    // after GL has been asked, which is why this getter is not const.
    RenderSurfaceGLES20* c = m_Current.color[0];
    if (c && !c->backBuffer)
        return c->format;
    EnsureBackBufferFormat();
    return m_BackBufferFormat;
}

bool RenderTargetsGLES20::IsActiveTargetColor() const
{
    const RenderSurfaceGLES20* c = m_Current.color[0];
    // A set-up without a colour surface also counts as colour; only an off-screen surface with a
    // depth format gives false.
    return !c || c->backBuffer || !IsDepthRTFormat(c->format);
}

bool RenderTargetsGLES20::IsActiveTargetMultisampled() const
{
    const RenderSurfaceGLES20* c = m_Current.color[0];
    return c && c->samples > 1;
}

int RenderTargetsGLES20::GetCurrentWidth() const
{
    // A depth-only set-up takes its size from the depth surface; with neither surface the size is
    // 0.
    const RenderSurfaceGLES20* c = m_Current.color[0] ? m_Current.color[0] : m_Current.depth;
    return c ? c->width : 0;
}

int RenderTargetsGLES20::GetCurrentHeight() const
{
    const RenderSurfaceGLES20* c = m_Current.color[0] ? m_Current.color[0] : m_Current.depth;
    return c ? c->height : 0;
}

RenderSurfaceGLES20* RenderTargetsGLES20::CreateColorSurface(TextureID texture, GLuint renderBuffer, int width,
                                                             int height, int dimension, uint32_t flags, int format,
                                                             int samples)
{
    if (!gGraphicsCaps.hasRenderToTexture || format < 0 || format >= kRTFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return nullptr;
    RenderSurfaceGLES20* s = KAVRA_NEW(RenderSurfaceGLES20, kMemGfxDevice)();
    s->colorSurface = 1;
    s->textureID = texture;
    s->width = width;
    s->height = height;
    // Clamped to between 1 and the device limit: a request for 8 with a limit of 4 gives 4, a
    // request for 0 gives 1, and a reported limit of 0 still gives 1.
    s->samples = std::max(1, std::min(samples, std::max(gGraphicsCaps.maxSamples, 1)));
    s->flags = flags;
    s->format = format;
    s->dimension = dimension;
    s->renderBuffer = renderBuffer;
    GLuint name = 0;
    // When the caller supplies a renderbuffer, name stays 0 and no texture storage is allocated
    // below.
    if (texture && !renderBuffer)
        name = GetOrCreateGLTextureName(m_Device, texture);
    if (IsDepthRTFormat(format))
        return s;
    GLenum glFormat = GL_RGBA, glType = GL_UNSIGNED_BYTE;
    GetRenderTextureGLFormat(format, (flags & kSurfaceCreateSRGB) != 0, glFormat, glType);
    if (dimension == 4 && name)
    {
        // The glTexImage2D calls act on the bound texture, so it has to be bound first. All six
        // faces get the same size and format, as a cube map needs to be complete, and
        // glGenerateMipmap then fills in the smaller levels.
        m_Device.SetTexture(kShaderFragment, 0, 0, texture, 4, -1.0f);
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, (GLint)glFormat, width, height, 0, glFormat, glType,
                         nullptr);
        if (flags & kSurfaceCreateMipmap)
            glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
        return s;
    }
    if (!texture)
    {
        // With neither texture nor renderbuffer the surface gets a renderbuffer of its own, which
        // can be drawn to and resolved but not sampled.
        if (!s->renderBuffer)
        {
            glGenRenderbuffers(1, &s->renderBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, s->renderBuffer);
            // Renderbuffers come in two layouts only: 565 for format 4 and RGBA8 for every other
            // format that gets here.
            const GLenum internal = format == 4 ? GL_RGB565 : GL_RGBA8_OES;
            if (s->samples > 1 && gGraphicsCaps.hasMultiSample && gGLES->renderbufferStorageMultisample)
                gGLES->renderbufferStorageMultisample(GL_RENDERBUFFER, s->samples, internal, width, height);
            else
                glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
        }
        return s;
    }
    if (name)
    {
        m_Device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
        // GL's default minification filter needs mipmaps, and ES 2.0 also wants clamped wrapping
        // for sizes that are not powers of two. Without these settings a texture with only level 0
        // would be incomplete when sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, (GLint)glFormat, width, height, 0, glFormat, glType, nullptr);
        if (flags & kSurfaceCreateMipmap)
            glGenerateMipmap(GL_TEXTURE_2D);
    }
    return s;
}

RenderSurfaceGLES20* RenderTargetsGLES20::CreateDepthSurface(TextureID texture, GLuint renderBuffer, int width,
                                                             int height, uint32_t flags, int depthFormat, int samples)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return nullptr;
    // colorSurface stays 0 here; DiscardContents and ResolveColorSurface tell depth surfaces from
    // colour ones by it.
    RenderSurfaceGLES20* s = KAVRA_NEW(RenderSurfaceGLES20, kMemGfxDevice)();
    s->textureID = texture;
    s->width = width;
    s->height = height;
    s->samples = std::max(1, std::min(samples, std::max(gGraphicsCaps.maxSamples, 1)));
    s->flags = flags;
    s->format = depthFormat;
    s->renderBuffer = renderBuffer;
    GLenum internal, format, type;
    // Prefers packed 24-bit depth with 8-bit stencil, then plain 24-bit depth, then 16-bit.
    // packedDepthStencil records the first case, so that BuildFramebuffer also attaches the
    // storage as stencil.
    if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasStencil)
    {
        internal = GL_DEPTH24_STENCIL8_OES;
        format = GL_DEPTH_STENCIL_OES;
        type = GL_UNSIGNED_INT_24_8_OES;
        s->packedDepthStencil = 1;
    }
    else
    {
        format = GL_DEPTH_COMPONENT;
        if (depthFormat == kDepthFormat24 && gGraphicsCaps.hasDepth24)
        {
            internal = GL_DEPTH_COMPONENT24_OES;
            type = GL_UNSIGNED_INT;
        }
        else
        {
            // kDepthFormatNone ends up here too, but gets storage only if a texture was passed in;
            // the renderbuffer branch below leaves it out.
            internal = gGraphicsCaps.hasDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
            type = GL_UNSIGNED_SHORT;
        }
    }
    // The texture may have no GL name yet; one made later would be attached
    // without storage and leave the framebuffer incomplete.
    const GLuint name = texture ? GetOrCreateGLTextureName(m_Device, texture) : 0;
    if (name)
    {
        m_Device.SetTexture(kShaderFragment, 0, 0, texture, 2, -1.0f);
        // Depth textures take the unsized format on ES 2.0.
        glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, width, height, 0, format, type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Turns on hardware depth comparison: a lookup returns the result of comparing the
        // reference value with the stored depth, passing when it is less or equal, instead of the
        // depth itself.
        if (flags & kSurfaceCreateShadowmap)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL);
        }
        m_Device.SetTexture(kShaderFragment, 0, 0, 0, 2, -1.0f);
    }
    else if (depthFormat != kDepthFormatNone && !s->renderBuffer)
    {
        glGenRenderbuffers(1, &s->renderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, s->renderBuffer);
        if (s->samples > 1 && gGraphicsCaps.hasMultiSample && gGLES->renderbufferStorageMultisample)
            gGLES->renderbufferStorageMultisample(GL_RENDERBUFFER, s->samples, internal, width, height);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    }
    return s;
}

GLuint RenderTargetsGLES20::GetFramebuffer(const RenderTargetSetup& setup)
{
    // A miss leaves the newly built framebuffer bound, while a hit binds nothing. Callers
    // therefore bind the result themselves, and save the old binding beforehand if they need it
    // back.
    auto it = m_Framebuffers.find(setup);
    if (it != m_Framebuffers.end())
        return it->second;
    const GLuint fb = BuildFramebuffer(setup);
    m_Framebuffers[setup] = fb;
    return fb;
}

GLuint RenderTargetsGLES20::BuildFramebuffer(const RenderTargetSetup& setup)
{
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    // Entry i may only be GL_NONE or colour attachment i, so an empty slot keeps GL_NONE in its
    // place and later slots do not move up.
    GLenum drawBuffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceGLES20* c = setup.color[i];
        if (!c)
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        const GLuint texture = c->textureID ? (GLuint)m_Device.GetNativeTexturePointer(c->textureID) : 0;
        drawBuffers[i] = attachment;
        // Without a GL texture name, or with a depth format, the renderbuffer is attached instead.
        // If that is 0 as well, the slot has nothing to draw to and its draw buffer goes back to
        // GL_NONE.
        if (!texture || IsDepthRTFormat(c->format))
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, c->renderBuffer);
            if (!c->renderBuffer)
                drawBuffers[i] = GL_NONE;
        }
        else if (c->dimension == 4)
        {
            // The default face of -1 becomes 0, so a cube map bound without a chosen face is drawn
            // to its first one.
            const int face = std::clamp(setup.cubeFace, 0, 5);
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture,
                                   setup.mipLevel);
        }
        else if (c->samples > 1 && gGraphicsCaps.hasMultisampledRenderToTexture &&
                 gGLES->framebufferTexture2DMultisample)
            gGLES->framebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0, c->samples);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, setup.mipLevel);
    }
    if (gGraphicsCaps.hasDrawBuffers && gGLES->drawBuffers && setup.colorCount > 0)
        gGLES->drawBuffers(setup.colorCount, drawBuffers);
    if (RenderSurfaceGLES20* d = setup.depth)
    {
        const GLuint texture = d->textureID ? (GLuint)m_Device.GetNativeTexturePointer(d->textureID) : 0;
        if (texture)
        {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // A packed texture is attached a second time as stencil, since ES 2.0 has no combined
            // attachment point. Texture 0 leaves the stencil attachment empty.
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                   d->packedDepthStencil && gGraphicsCaps.hasRenderTargetStencil ? texture : 0, 0);
        }
        else
        {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, d->renderBuffer);
            if (d->packedDepthStencil)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, d->renderBuffer);
        }
    }
    return fb;
}

void RenderTargetsGLES20::DiscardPending(const RenderTargetSetup& setup)
{
    RenderSurfaceGLES20* c = setup.color[0];
    RenderSurfaceGLES20* d = setup.depth;
    const bool colorPending = c && c->shouldDiscard;
    const bool depthPending = d && d->shouldDiscard;
    if (!colorPending && !depthPending)
        return;
    // The flags are dropped even when the discard entry point is missing; a discard is only a
    // hint, and a flag left set would carry over to a later use of the surface.
    if (c)
        c->shouldDiscard = 0;
    if (d)
        d->shouldDiscard = 0;
    if (!gGLES->discardFramebuffer)
        return;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // For framebuffer 0 the discard extension names the buffers themselves (colour, depth,
    // stencil); for a framebuffer object it wants attachment points.
    const bool defaultFramebuffer = c && c->backBuffer && bound == 0;
    GLenum attachments[3];
    int n = 0;
    if (colorPending)
        attachments[n++] = defaultFramebuffer ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0;
    if (depthPending)
    {
        attachments[n++] = defaultFramebuffer ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
        attachments[n++] = defaultFramebuffer ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT;
    }
    gGLES->discardFramebuffer(GL_FRAMEBUFFER, n, attachments);
}

void RenderTargetsGLES20::ClearPending(const RenderTargetSetup& setup)
{
    RenderSurfaceGLES20* c = setup.color[0];
    RenderSurfaceGLES20* d = setup.depth;
    uint32_t flags = 0;
    // Each flag is reset as it is read, so a surface is cleared once, on its first bind after
    // being marked. Depth and stencil are cleared together, to 1 and 0.
    if (c && c->shouldClear)
    {
        c->shouldClear = 0;
        flags |= kClearColor;
    }
    if (d && d->shouldClear)
    {
        d->shouldClear = 0;
        flags |= kClearDepth | kClearStencil;
    }
    if (flags)
    {
        static const float kBlack[4] = {0, 0, 0, 1};
        m_Device.Clear(flags, kBlack, 1.0f, 0);
    }
}

bool RenderTargetsGLES20::SetRenderTargets(int count, RenderSurfaceGLES20** colors, RenderSurfaceGLES20* depth,
                                           int mipLevel, int face)
{
    RenderTargetSetup setup;
    for (int i = 0; i < count && i < 4; ++i)
        setup.color[i] = colors[i];
    setup.depth = depth;
    setup.colorCount = count;
    setup.mipLevel = mipLevel;
    setup.cubeFace = face;
    // False tells the caller that nothing changed. The set-up may still be unbound at this point;
    // BindCurrentTarget takes care of that in either case.
    if (setup == m_Current)
        return false;
    m_Device.GetFrameStats().GetDrawStats().renderTargetChanges++;
    EnsureBackBufferFormat();
    // A discard acts on the framebuffer GL has bound, so it has to be issued before
    // BindCurrentTarget moves on to the new target.
    DiscardPending(m_LastBound);
    m_Current = setup;
    m_Bound = false;
    return true;
}

void RenderTargetsGLES20::BindCurrentTarget()
{
    if (m_Bound)
        return;
    EnsureBackBufferFormat();
    // Read before m_LastBound is overwritten, since the mipmap step at the end needs the surface
    // being left.
    RenderSurfaceGLES20* previousColor = m_LastBound.color[0];
    m_LastBound = m_Current;
    // Set before ClearPending, so that a bind requested from within the clear returns at once
    // instead of starting over.
    m_Bound = true;
    glBindFramebuffer(GL_FRAMEBUFFER, GetFramebuffer(m_Current));
    // SetViewport and SetScissor only store their rectangles while no target is bound, so both are
    // sent to GL here.
    glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
    glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
    ClearPending(m_Current);
    // The chain is rebuilt once drawing has moved to another colour surface, because only then is
    // level 0 finished. Both flags are needed: a surface with kSurfaceCreateMipmap alone keeps the
    // levels it has.
    if (previousColor && previousColor != m_Current.color[0] &&
        (previousColor->flags & (kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips)) ==
            (kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips) &&
        previousColor->textureID)
    {
        const int dim = previousColor->dimension == 4 ? 4 : 2;
        m_Device.SetTexture(kShaderFragment, 0, 0, previousColor->textureID, dim, -1.0f);
        glGenerateMipmap(dim == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
    }
}

void RenderTargetsGLES20::SetViewport(const int rect[4])
{
    std::memcpy(m_Viewport, rect, sizeof(m_Viewport));
    if (m_Bound)
        glViewport(rect[0], rect[1], rect[2], rect[3]);
}

void RenderTargetsGLES20::SetScissor(const int rect[4])
{
    std::memcpy(m_Scissor, rect, sizeof(m_Scissor));
    if (m_Bound)
        glScissor(rect[0], rect[1], rect[2], rect[3]);
}

void RenderTargetsGLES20::DiscardContents(RenderSurfaceGLES20* surface)
{
    // Only a surface of the current set-up is marked for discard, since the GL call can reach
    // nothing but the bound framebuffer. Of the colour surfaces, only the one in slot 0 counts.
    const bool current = surface->colorSurface ? surface == m_Current.color[0] : surface == m_Current.depth;
    if (current && gGraphicsCaps.hasDiscardFramebuffer)
        surface->shouldDiscard = 1;
    // This assigns rather than adds: when the caps do not ask for clearing, a clear still pending
    // on the surface is cancelled.
    surface->shouldClear = gGraphicsCaps.clearTargetsBeforeUse ? 1 : 0;
}

void RenderTargetsGLES20::FrameStart(bool clear)
{
    // The clear itself happens in the next BindCurrentTarget. m_LastBound is left alone, so a
    // mipmapped target from the end of the previous frame still gets its chain rebuilt there.
    m_DefaultColor.shouldClear = clear ? 1 : 0;
    m_DefaultDepth.shouldClear = clear ? 1 : 0;
    m_Current = m_DefaultSetup;
    m_Bound = false;
}

void RenderTargetsGLES20::FrameEnd()
{
    // Runs only while the default depth buffer is part of the bound set-up, because the discard
    // applies to whatever is bound. Colour is not listed, so the image stays available for
    // presenting.
    if (m_LastBound.depth == &m_DefaultDepth && m_Bound && gGLES->discardFramebuffer &&
        gGraphicsCaps.hasDiscardFramebuffer)
    {
        const GLenum attachments[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        gGLES->discardFramebuffer(GL_FRAMEBUFFER, 2, attachments);
    }
}

void RenderTargetsGLES20::ForgetFramebuffers()
{
    // The names died with the context, and deleting them could hit new objects given the same
    // numbers. Clearing m_BackBufferFormatKnown makes EnsureBackBufferFormat put the default entry
    // back before the next bind.
    m_Framebuffers.clear();
    m_BackBufferFormatKnown = false;
    m_Bound = false;
}

void RenderTargetsGLES20::DestroySurface(RenderSurfaceGLES20* surface)
{
    // The back-buffer surfaces are members of this class, not heap objects, and must never reach
    // the delete below.
    if (!surface || surface->backBuffer)
        return;
    if (surface->textureID)
        m_Device.DeleteTexture(surface->textureID);
    GLint previous = 0;
    // Every cached framebuffer that uses the surface has to go. The key is an address, so a later
    // surface allocated at the same place would otherwise match an old entry and draw into deleted
    // storage.
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (!it->first.Uses(surface))
        {
            ++it;
            continue;
        }
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, it->second);
        for (int i = 0; i < it->first.colorCount; ++i)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        // Puts back the binding found above, unless that is the framebuffer about to be deleted;
        // then 0 is bound.
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous == it->second ? 0 : (GLuint)previous);
        glDeleteFramebuffers(1, &it->second);
        it = m_Framebuffers.erase(it);
    }
    // m_LastBound is reset along with m_Current, so that BindCurrentTarget does not look at the
    // dying surface when it checks for mipmaps to rebuild.
    if (m_Current.Uses(surface))
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        m_Current = m_DefaultSetup;
        m_LastBound = m_DefaultSetup;
        m_Bound = false;
        BindCurrentTarget();
    }
    else if (m_LastBound.Uses(surface))
    {
        // The wanted target is unaffected here; only the record of the old one would dangle.
        // Rebinding m_Current makes GL and m_LastBound agree again.
        m_LastBound = m_DefaultSetup;
        m_Bound = false;
        BindCurrentTarget();
    }
    // The surface owns its renderbuffer, including one passed in at creation, just as it owns the
    // texture deleted above.
    if (surface->renderBuffer)
        glDeleteRenderbuffers(1, &surface->renderBuffer);
    KAVRA_DELETE(surface, kMemGfxDevice);
}

void RenderTargetsGLES20::ResolveInto(RenderSurfaceGLES20* destination)
{
    if (!gGraphicsCaps.hasAppleMultisample || !gGLES->resolveMultisampleFramebuffer)
        return;
    if (m_LastBound.depth && m_LastBound.depth->shouldDiscard)
        DiscardPending(m_LastBound);
    // Saved before GetFramebuffer, which binds the new framebuffer when it has to build one. The
    // resolve reads from the framebuffer that was bound on entry, so the multisampled source has
    // to be bound by then.
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    RenderTargetSetup target;
    target.color[0] = destination;
    target.colorCount = 1;
    const GLuint fb = GetFramebuffer(target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, (GLuint)current);
    gGLES->resolveMultisampleFramebuffer();
    if (m_LastBound.color[0])
        m_LastBound.color[0]->shouldDiscard = 0;
}

void RenderTargetsGLES20::ResolveColorSurface(RenderSurfaceGLES20* source, RenderSurfaceGLES20* destination)
{
    if (!source || !destination || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLuint texture =
        destination->textureID ? (GLuint)m_Device.GetNativeTexturePointer(destination->textureID) : 0;
    // The source has to be a renderbuffer and the destination a texture with a GL name; other
    // pairs are refused with a warning.
    if (!source->renderBuffer || !texture)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    ResolveInto(destination);
}

RenderSurfaceGLES20* RenderTargetsGLES20::ResolveToTemporary()
{
    // Null means that there is nothing to resolve or no temporary could be made, and the caller
    // reads the bound framebuffer directly.
    RenderSurfaceGLES20* c = m_Current.color[0];
    if (!c || c->samples <= 1 || !gGraphicsCaps.hasAppleMultisample)
        return nullptr;
    RenderSurfaceGLES20* temp = CreateColorSurface(m_Device.CreateTextureID(), 0, c->width, c->height, 2, 0,
                                                   c->backBuffer ? m_BackBufferFormat : c->format, 1);
    if (!temp)
        return nullptr;
    ResolveInto(temp);
    RenderTargetSetup setup;
    setup.color[0] = temp;
    setup.colorCount = 1;
    // The temporary's framebuffer stays bound so that the caller can read from it. The caller then
    // restores its own binding and passes the surface to DestroySurface.
    glBindFramebuffer(GL_FRAMEBUFFER, GetFramebuffer(setup));
    return temp;
}

bool RenderTargetsGLES20::ReadbackImage(uint8_t* pixels, int imageWidth, int imageHeight, int rowBytes, int format,
                                        int left, int bottom, int width, int height, int destX, int destY)
{
    int bpp = 0;
    switch (format)
    {
    case 1: bpp = 1; break; // Alpha8
    case 3: bpp = 3; break; // RGB24
    case 4: bpp = 4; break; // RGBA32
    case 5: bpp = 4; break; // ARGB32
    case 7: bpp = 2; break; // RGB565
    default: return false;
    }
    // The rectangle has to fit inside the image and each row has to hold a full line of pixels;
    // otherwise nothing is written.
    if (!pixels || width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > imageWidth ||
        destY + height > imageHeight || rowBytes < imageWidth * bpp)
        return false;
    // The wanted target may not be bound yet, and reading before this would take pixels from the
    // old one. The binding is then saved, because ResolveToTemporary changes it.
    BindCurrentTarget();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    RenderSurfaceGLES20* temp = ResolveToTemporary();
    // With GL's default alignment of 4, a 5-pixel RGB24 row of 15 bytes would be padded to 16 and
    // every later row would shift.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // For RGB24 with 300-byte rows, destX 10 and destY 2 give an offset of 2 * 300 + 10 * 3 = 630
    // bytes.
    uint8_t* dest = pixels + (size_t)destY * rowBytes + (size_t)destX * bpp;
    GLenum glFormat = 0, glType = 0;
    const bool hasGLFormat = GetTextureUploadGLFormat(format, glFormat, glType);
    // ES 2.0 promises RGBA bytes plus one more pair chosen by the driver. That pair depends on the
    // bound framebuffer, so it is queried after the resolve.
    GLint readFormat = 0, readType = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
    // ES 2.0 has no pack row length, so glReadPixels can only write rows back to back. Reading
    // straight into the image therefore needs full-width rows without gaps, which also means destX
    // is 0.
    if (hasGLFormat && (GLint)glFormat == readFormat && (GLint)glType == readType && width == imageWidth &&
        rowBytes == imageWidth * bpp)
        glReadPixels(left, bottom, width, height, glFormat, glType, dest);
    else
    {
        // Otherwise the pixels are read as RGBA into a tight buffer and converted row by row into
        // the image's format and stride.
        std::vector<uint8_t> rgba((size_t)width * height * 4);
        glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        BlitRGBA32Rows(rgba.data(), width, height, dest, rowBytes, format);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    if (temp)
        DestroySurface(temp);
    return true;
}

void RenderTargetsGLES20::GrabIntoRenderTexture(RenderSurfaceGLES20* color, int x, int y, int width, int height)
{
    if (!color || color->backBuffer)
        return;
    BindCurrentTarget();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    RenderSurfaceGLES20* current = m_Current.color[0];
    RenderSurfaceGLES20* temp = nullptr;
    if (current && current->samples > 1 && gGraphicsCaps.hasAppleMultisample)
    {
        // ResolveInto takes no rectangle, so only a grab of the whole target can resolve straight
        // into the texture; a smaller one is resolved to a temporary and copied from there.
        if (x == 0 && y == 0 && width == current->width && height == current->height)
        {
            ResolveInto(color);
            glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
            return;
        }
        temp = ResolveToTemporary();
    }
    m_Device.SetTexture(kShaderFragment, 0, 0, color->textureID, 2, -1.0f);
    // Copies from the bound framebuffer, or the temporary's after a resolve, to the origin of
    // level 0. The texture needs storage of at least width by height already.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
    if (temp)
        DestroySurface(temp);
}
