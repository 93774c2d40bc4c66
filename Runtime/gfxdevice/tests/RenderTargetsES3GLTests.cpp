/*
 * Checks the OpenGL ES 3.0 device's render targets, resolves, screenshots, readbacks, grabs and
 * discards through pixels read back, surface flags, change counts and GL errors. Solid clears
 * stand in for drawing, so a wrong source or offset shows up as a wrong colour. The fixture makes
 * a context and a device before each of its tests and destroys the device afterwards. Tests that
 * create surfaces through the device return to the back buffer before destroying them. The last
 * test uses neither fixture nor device and checks key ordering and format lookups alone.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES30.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class RenderTargetsES3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(3)) << "no OpenGL ES 3.0 context";
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        // The cast holds only if an ES 3.0 device was made; the renderer check that follows ends
        // SetUp before a test can use the pointer otherwise.
        device = static_cast<GfxDeviceGLES30*>(&GetGfxDevice());
        ASSERT_EQ(kGfxRendererOpenGLES30, device->GetRenderer());
    }
    void TearDown() override { DestroyGfxDevice(); }

    void ClearTo(float r, float g, float b, float a)
    {
        const float color[4] = {r, g, b, a};
        device->Clear(kClearColor | kClearDepth, color, 1.0f, 0);
    }
    void BackBuffer()
    {
        // SetRenderTargets takes a pointer to colour handles, so the returned handle needs a
        // variable of its own.
        RenderSurfaceHandle color = device->GetBackBufferColorSurface();
        device->SetRenderTargets(1, &color, device->GetBackBufferDepthSurface(), 0, -1);
    }
    std::vector<uint8_t> Capture(int x, int y, int w, int h, bool* ok = nullptr)
    {
        // Rows are packed RGBA, so pixel (x, y) of the result starts at (y * w + x) * 4. The
        // buffer starts as zeros, so a capture that writes nothing cannot pass for a bright
        // colour.
        std::vector<uint8_t> px((size_t)w * h * 4, 0);
        const bool result = device->CaptureScreenshot(x, y, w, h, px.data());
        if (ok)
            *ok = result;
        return px;
    }

    GfxDeviceGLES30* device = nullptr;
};

// A multisampled framebuffer standing in for the shell's back buffer.
struct MultisampledTarget
{
    GLuint fb = 0, color = 0;
    // Leaves its framebuffer bound, which the raw GL clears of the test using it rely on. It has a
    // colour attachment only.
    MultisampledTarget(int w, int h)
    {
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, w, h);
        glGenFramebuffers(1, &fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    }
    ~MultisampledTarget()
    {
        // Deleting a bound framebuffer makes GL fall back to binding 0, so the test binds the
        // context's own back buffer before this runs.
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &color);
    }
};
} // namespace

TEST_F(RenderTargetsES3, MultisampledSurfaceResolvesIntoATextureByBlit)
{
    ASSERT_GE(gGraphicsCaps.maxSamples, 4);
    const int kSize = 32;
    RenderSurfaceHandle msaa = device->CreateRenderColorSurface(device->CreateTextureID(), kSize, kSize, 4, 0, 2, 0, 0);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, kSize, kSize, 4, 2, 2, 0);
    const TextureID resolvedTex = device->CreateTextureID();
    RenderSurfaceHandle resolved = device->CreateRenderColorSurface(resolvedTex, kSize, kSize, 1, 0, 2, 0, 0);
    // The 4-sample surface is a renderbuffer although it was given a texture id, since OpenGL ES
    // 3.0 has no multisampled textures. The single-sample surface is a real texture and can
    // receive the resolve.
    ASSERT_EQ(kSurfaceRenderBuffer, static_cast<RenderSurfaceGLES30*>(msaa)->kind);
    EXPECT_EQ(4, msaa->samples);
    ASSERT_EQ(kSurfaceTexture2D, static_cast<RenderSurfaceGLES30*>(resolved)->kind);

    const int changesBefore = device->GetFrameStats().GetDrawStats().renderTargetChanges;
    device->SetRenderTargets(1, &msaa, depth, 0, -1);
    EXPECT_EQ(msaa, device->GetActiveRenderColorSurface(0));
    ClearTo(1, 0, 0, 1);
    // The multisampled current target is resolved for the screenshot.
    bool ok = false;
    std::vector<uint8_t> px = Capture(3, 4, 2, 2, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(255, px[0]);
    EXPECT_EQ(0, px[1]);

    device->ResolveColorSurface(msaa, resolved);
    device->SetRenderTargets(1, &resolved, nullptr, 0, -1);
    px = Capture(0, 0, kSize, kSize);
    EXPECT_EQ(255, px[0]);
    // Index 32 * 32 - 1 = 1023 is the corner opposite the first pixel, so checking both shows that
    // the blit covered the whole surface.
    EXPECT_EQ(255, px[(kSize * kSize - 1) * 4]);
    EXPECT_EQ(0, px[(kSize * kSize - 1) * 4 + 2]);
    // Just the two SetRenderTargets calls count. The resolves for the screenshot and in
    // ResolveColorSurface leave the counter alone.
    EXPECT_EQ(changesBefore + 2, device->GetFrameStats().GetDrawStats().renderTargetChanges);

    // Back to the back buffer; asking again counts no change.
    BackBuffer();
    BackBuffer();
    EXPECT_EQ(changesBefore + 3, device->GetFrameStats().GetDrawStats().renderTargetChanges);
    EXPECT_EQ(nullptr, device->GetActiveRenderColorSurface(0));

    // Cached framebuffers that use a surface have to go when it is destroyed, or the cache would
    // keep entries for a deleted attachment. Destroying also sets the caller's handle to null.
    const size_t cached = device->GetFramebufferCache().GetFramebufferCount();
    device->DestroyRenderSurface(msaa);
    EXPECT_EQ(nullptr, msaa);
    EXPECT_LT(device->GetFramebufferCache().GetFramebufferCount(), cached);
    device->DestroyRenderSurface(depth);
    device->DestroyRenderSurface(resolved);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(RenderTargetsES3, ScreenshotOfMultisampledBackBufferResolvesOnlyTheNeededCorner)
{
    MultisampledTarget target(200, 150);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor limits the green clear to pixel (10, 20), the origin of the rectangle captured
    // below, so an offset wrong by one pixel would miss the mark.
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 20, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    FramebufferCacheGLES30 cache;
    DummyRenderSurfaceGLES30 color(200, 150), depth(200, 150);
    cache.InstallBackBuffer(&color, &depth, target.fb, true);
    RenderTargetStateGLES30 state;
    state.cache = &cache;
    std::vector<uint8_t> px(100 * 50 * 4, 0);
    // glReadPixels cannot read a multisampled framebuffer, so the capture resolves first. The
    // rectangle ends at 10 + 100 = 110 and 20 + 50 = 70, so the resolve can stop there although
    // the back buffer is 200 x 150.
    ASSERT_TRUE(CaptureScreenshotGLES30(state, 10, 20, 100, 50, px.data()));
    EXPECT_EQ(255, px[1]); // the marked pixel is the first one read
    EXPECT_EQ(255, px[4 + 2]);
    EXPECT_EQ(0, px[4 + 1]);
    // The resolve went into one cached 110 x 70 renderbuffer.
    ASSERT_EQ(1u, cache.GetRenderbufferCount());
    const size_t framebuffers = cache.GetFramebufferCount();
    // Asking for this size again adds nothing, which proves the size used by the capture: a
    // different one would have made a second renderbuffer.
    cache.GetRenderbufferFramebuffer(GL_RGBA8, 0, 110, 70);
    EXPECT_EQ(1u, cache.GetRenderbufferCount());
    EXPECT_EQ(framebuffers, cache.GetFramebufferCount());
    // The back buffer is bound again afterwards.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLint)target.fb, bound);
    // Locals are destroyed in reverse order, so color and depth go before cache. Clearing here
    // empties it while they still exist.
    cache.Clear();
    glBindFramebuffer(GL_FRAMEBUFFER, GetGLTestContext().GetBackBufferFramebuffer());
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(RenderTargetsES3, ReadbackIntoRGB24ImageAtAnOffset)
{
    BackBuffer();
    ClearTo(0.2f, 0.4f, 0.6f, 1.0f);
    // Rows are 16 * 3 + 2 = 50 bytes, with 2 bytes of padding, and the image starts filled with 7,
    // so a wrong stride or a stray write becomes visible.
    const int kW = 16, kH = 12, kRow = kW * 3 + 2;
    std::vector<uint8_t> image((size_t)kRow * kH, 7);
    ASSERT_TRUE(device->ReadbackImage(image.data(), kW, kH, kRow, 3, 0, 0, 4, 3, 5, 5));
    // Destination pixel (5, 5) starts at byte 5 * 50 + 15 = 265. The clear values times 255 are
    // 51, 102 and 153, with 1 allowed for rounding.
    const uint8_t* p = &image[(size_t)5 * kRow + 5 * 3];
    EXPECT_NEAR(51, p[0], 1);
    EXPECT_NEAR(102, p[1], 1);
    EXPECT_NEAR(153, p[2], 1);
    EXPECT_NEAR(153, image[(size_t)7 * kRow + 8 * 3 + 2], 1); // last pixel of the rectangle
    EXPECT_EQ(7, image[(size_t)4 * kRow + 5 * 3]);            // row below untouched
    EXPECT_EQ(7, image[(size_t)5 * kRow + 9 * 3]);            // column right of it untouched
    EXPECT_EQ(7, image[(size_t)8 * kRow + 5 * 3]);            // row above untouched

    // RGBA32 rows of exactly the width are read straight in at the row offset.
    std::vector<uint8_t> rgba(4 * 4 * 6, 0);
    // Four pixels of 4 bytes fill the 16-byte row exactly. The two rows read go to rows 3 and 4,
    // so row 2 stays 0.
    ASSERT_TRUE(device->ReadbackImage(rgba.data(), 4, 6, 16, 4, 0, 0, 4, 2, 0, 3));
    EXPECT_EQ(0, rgba[2 * 16]);
    EXPECT_NEAR(51, rgba[3 * 16], 1);
    // A rectangle that does not fit the image is refused.
    EXPECT_FALSE(device->ReadbackImage(rgba.data(), 4, 6, 16, 4, 0, 0, 4, 2, 1, 5));
}

TEST_F(RenderTargetsES3, DepthOnlyTargetRefusesScreenshotsAndClearsNoColour)
{
    RenderSurfaceHandle depth =
        device->CreateRenderDepthSurface(device->CreateTextureID(), 16, 16, 1, 2, 2, kSurfaceCreateShadowmap);
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ((GLenum)GL_DEPTH_COMPONENT24, static_cast<RenderSurfaceGLES30*>(depth)->internalFormat);
    // A count of 0 binds depth alone. The clear below still asks for colour and must raise no GL
    // error.
    device->SetRenderTargets(0, nullptr, depth, 0, -1);
    ClearTo(1, 1, 1, 1);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    LogCapture log;
    // Starts as true, so the check fails unless Capture stores the refusal.
    bool ok = true;
    Capture(0, 0, 4, 4, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("Active FBO is not compatible with screenshots"));
    // Nothing to grab from either.
    RenderSurfaceHandle dest = device->CreateRenderColorSurface(device->CreateTextureID(), 4, 4, 1, 0, 2, 0, 0);
    device->GrabIntoRenderTexture(dest, nullptr, 0, 0, 4, 4);
    EXPECT_TRUE(log.Contains("no colour surface to grab from"));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    BackBuffer();
    device->DestroyRenderSurface(dest);
    device->DestroyRenderSurface(depth);
}

TEST_F(RenderTargetsES3, GrabsCopyFromBackBufferAndBlitFromRecords)
{
    BackBuffer();
    ClearTo(0, 1, 0, 1);
    const TextureID tex = device->CreateTextureID();
    RenderSurfaceHandle dest = device->CreateRenderColorSurface(tex, 8, 8, 1, 0, 2, 0, 0);
    device->GrabIntoRenderTexture(dest, nullptr, 0, 0, 8, 8);

    RenderSurfaceHandle source = device->CreateRenderColorSurface(device->CreateTextureID(), 32, 32, 1, 0, 2, 0, 0);
    device->SetRenderTargets(1, &source, nullptr, 0, -1);
    // The source is painted red after the grab, so green in dest shows that the pixels came from
    // the back buffer.
    ClearTo(1, 0, 0, 1);
    device->SetRenderTargets(1, &dest, nullptr, 0, -1);
    std::vector<uint8_t> px = Capture(0, 0, 8, 8);
    EXPECT_EQ(0, px[0]);
    EXPECT_EQ(255, px[1]);

    // A grab at (8, 8) from a record goes through the temporary renderbuffer.
    device->SetRenderTargets(1, &source, nullptr, 0, -1);
    device->GrabIntoRenderTexture(dest, nullptr, 8, 8, 8, 8);
    device->SetRenderTargets(1, &dest, nullptr, 0, -1);
    px = Capture(0, 0, 8, 8);
    EXPECT_EQ(255, px[0]);
    EXPECT_EQ(0, px[1]);

    RenderSurfaceHandle msaa = device->CreateRenderColorSurface(0, 8, 8, 4, 0, 2, 0, 0);
    LogCapture log;
    device->GrabIntoRenderTexture(msaa, nullptr, 0, 0, 8, 8);
    EXPECT_TRUE(log.Contains("Grabbing to MSAA RenderSurfaces is not supported"));
    BackBuffer();
    // DestroyRenderSurface sets the handle it is given to null, so the loop goes over addresses to
    // reach the variables themselves and not copies.
    for (RenderSurfaceHandle* s : {&dest, &source, &msaa})
        device->DestroyRenderSurface(*s);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(RenderTargetsES3, DiscardedSurfacesAreInvalidatedOnTheirNextBind)
{
    RenderSurfaceHandle a = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 0, 2, 0, 0);
    RenderSurfaceHandle d = device->CreateRenderDepthSurface(0, 8, 8, 1, 2, 2, 0);
    // GL invalidates attachments of the bound framebuffer, so discarding a surface that is not the
    // current target can only be noted in invalidateFlags. The next SetRenderTargets carries it
    // out and clears the flag.
    device->DiscardContents(a);
    device->DiscardContents(d);
    EXPECT_EQ(1u, static_cast<RenderSurfaceGLES30*>(a)->invalidateFlags);
    device->SetRenderTargets(1, &a, d, 0, -1);
    EXPECT_EQ(0u, static_cast<RenderSurfaceGLES30*>(a)->invalidateFlags);
    EXPECT_EQ(0u, static_cast<RenderSurfaceGLES30*>(d)->invalidateFlags);
    // Discarding the current target invalidates at once and marks nothing.
    device->DiscardContents(d);
    EXPECT_EQ(0u, static_cast<RenderSurfaceGLES30*>(d)->invalidateFlags);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    BackBuffer();
    device->DestroyRenderSurface(a);
    device->DestroyRenderSurface(d);
}

TEST(FramebufferKeyES3, ColoursCompareOnlyUpToTheCount)
{
    DummyRenderSurfaceGLES30 s1(1, 1), s2(1, 1), s3(1, 1);
    FramebufferKeyGLES30 a, b;
    a.colorCount = b.colorCount = 1;
    a.color[0] = b.color[0] = &s1;
    // With a count of 1, slot 1 is a leftover. Keys that differ only there must compare as equal,
    // or the same attachments could get two framebuffers. Raising the count of b to 2 then sorts a
    // first.
    a.color[1] = &s2;
    b.color[1] = &s3;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    b.colorCount = 2;
    EXPECT_TRUE(a < b);
    EXPECT_EQ((GLenum)GL_RGBA8, GetColorInternalFormatGLES30(25));
    EXPECT_EQ((GLenum)0, GetColorInternalFormatGLES30(1));
    EXPECT_EQ((GLenum)GL_STENCIL_INDEX8, GetDepthStencilInternalFormatGLES30(0));
    EXPECT_EQ((GLenum)GL_RGB565, GetBackBufferInternalFormatGLES30(5, 6, 5, 0));
    // The ES 3.0 headers have no constant for this ES 2.0 status, so it is written as an offset.
    // The value one lower has no name and gets the fallback text.
    EXPECT_STREQ("INCOMPLETE_DIMENSIONS", GetFramebufferStatusName(GL_FRAMEBUFFER_COMPLETE + 4));
    EXPECT_STREQ("unknown error", GetFramebufferStatusName(GL_FRAMEBUFFER_COMPLETE + 3));
}
