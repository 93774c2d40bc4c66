// Render textures and cube maps on the OpenGL ES devices (Mesa's llvmpipe):
// a clear rendered into a render texture is what its texture samples, and a
// cube map reaches a device texture.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/Object.h"
#include "tests/support/GLTestContext.h"

namespace
{
class RenderTextureGL : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        static bool registered = [] {
            RegisterTextureClasses();
            InitAllClassRecords();
            return true;
        }();
        (void)registered;
        SelectGLTestAPI(GetParam());
        SetGLTestSurfaceSize(64, 64);
        LogCapture quiet;
        if (!GetGLTestContext().Prepare() || !InitializeGfxDevice(GetGLTestContext()))
            GTEST_SKIP() << "no OpenGL ES device";
    }
    void TearDown() override
    {
        DestroyTemporaryRenderTexturePool();
        if (IsGfxDevice())
        {
            DestroyGfxDevice();
            DestroyGLTestContext();
        }
    }
    static std::vector<uint8_t> ReadTexture(GLuint name, int width, int height)
    {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        glDeleteFramebuffers(1, &framebuffer);
        GetGfxDevice().InvalidateState();
        return pixels;
    }
};

TEST_P(RenderTextureGL, ClearReachesTheTexture)
{
    ASSERT_TRUE(gGraphicsCaps.hasRenderToTexture);
    RenderTexture* rt = GetTemporaryRenderTexturePool().Get(32, 16, 2, 0, 2, 1, 1);
    ASSERT_NE(rt, nullptr);
    rt->SetDisposableContents(true);
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    ASSERT_TRUE(rt->IsCreated());
    const float green[4] = {0, 1, 0, 1};
    device.Clear(kClearColor | kClearDepth, green, 1.0f, 0);
    // Depth held in a texture where the device can sample it: the attachment
    // must leave the framebuffer complete, or clears and draws go nowhere.
    EXPECT_EQ(rt->IsDepthAsTexture(), gGraphicsCaps.hasStencilInDepthTexture);
    // Disposable contents leave the creation flags alone: no mip chain.
    EXPECT_EQ(rt->GetColorSurfaceHandle()->flags & kSurfaceCreateMipmap, 0u);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    RenderTexture::SetActive(nullptr);
    device.EndFrame();
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    const std::vector<uint8_t> pixels = ReadTexture(GLuint(device.GetNativeTexturePointer(rt->GetTextureID())), 32, 16);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[(16 * 32 - 1) * 4 + 1], 255);
    EXPECT_GT(RenderTexture::GetTotalRenderTextureMemory(), 0);
    GetTemporaryRenderTexturePool().Release(rt);
    GetTemporaryRenderTexturePool().GarbageCollect(0);
    EXPECT_EQ(RenderTexture::GetTotalRenderTextureMemory(), 0);
}

TEST_P(RenderTextureGL, CubemapUploads)
{
    Cubemap* cube = NewObjectFromCode<Cubemap>(kMemTexture);
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    cube->UploadTexture(true);
    EXPECT_TRUE(cube->IsUploaded());
    EXPECT_NE(GetGfxDevice().GetNativeTexturePointer(cube->GetTextureID()), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    DestroySingleObject(cube);
}

// ReadPixels from an active render texture needs no drawing frame; from the
// back buffer it counts the source from the screen viewport's corner.
TEST_P(RenderTextureGL, ReadPixelsReadsTheActiveTargetFromTheScreenViewport)
{
    Texture2D* t = NewObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatARGB32, 0, 1));
    // ARGB32 bytes a, r, g, b of pixel (0, 0).
    auto first = [t](int channel) { return (int)t->GetRawImageData()[channel]; };
    GfxDevice& device = GetGfxDevice();

    RenderTexture* rt = GetTemporaryRenderTexturePool().Get(8, 8, 0, 0, 0, 1, 1);
    ASSERT_NE(rt, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    const float green[4] = {0, 1, 0, 1};
    device.Clear(kClearColor, green, 1.0f, 0);
    {
        LogCapture log;
        t->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
        EXPECT_FALSE(log.Contains("not inside drawing frame"));
    }
    EXPECT_EQ(first(2), 255);
    RenderTexture::SetActive(nullptr);
    GetTemporaryRenderTexturePool().Release(rt);

    // The back buffer: blue, with a red square where the viewport starts.
    device.BeginFrame();
    const float blue[4] = {0, 0, 1, 1}, red[4] = {1, 0, 0, 1};
    device.Clear(kClearColor, blue, 1.0f, 0);
    device.SetScissorRect(16, 8, 8, 8);
    device.Clear(kClearColor, red, 1.0f, 0);
    device.DisableScissor();
    SetBackBufferViewportHook([](int rect[4]) {
        rect[0] = 16;
        rect[1] = 8;
        rect[2] = rect[3] = 32;
        return true;
    });
    t->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(first(1), 255);
    EXPECT_EQ(first(3), 0);
    device.EndFrame();
    {
        // Outside a frame the back buffer is still read (from x 4: blue),
        // with an error.
        LogCapture log;
        t->ReadPixels(0, -12, 0, 4, 4, 0, 0, false, false);
        EXPECT_TRUE(log.Contains("not inside drawing frame"));
    }
    EXPECT_EQ(first(1), 0);
    EXPECT_EQ(first(3), 255);
    SetBackBufferViewportHook(nullptr);
    DestroySingleObject(t);
}

INSTANTIATE_TEST_SUITE_P(Devices, RenderTextureGL, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 2 ? "ES2" : "ES3"; });
} // namespace
