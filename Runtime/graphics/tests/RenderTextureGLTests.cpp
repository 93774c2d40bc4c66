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
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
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
    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    ASSERT_TRUE(RenderTexture::SetActive(rt));
    ASSERT_TRUE(rt->IsCreated());
    const float green[4] = {0, 1, 0, 1};
    device.Clear(kClearColor | kClearDepth, green, 1.0f, 0);
    // Depth held in a texture where the device can sample it: the attachment
    // must leave the framebuffer complete, or clears and draws go nowhere.
    EXPECT_EQ(rt->IsDepthAsTexture(), gGraphicsCaps.hasStencilInDepthTexture);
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

INSTANTIATE_TEST_SUITE_P(Devices, RenderTextureGL, ::testing::Values(2, 3),
                         [](const auto& info) { return info.param == 2 ? "ES2" : "ES3"; });
} // namespace
