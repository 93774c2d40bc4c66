/*
 * Checks texture uploads and screenshots against a real GL context, once for OpenGL ES 2 and once
 * for ES 3. The fixture makes the context first and the graphics device on top of it, and destroys
 * the device after each test. Uploads go in through the device, but the results are read back with
 * plain GL calls on the native texture name, so an error in the device's own bookkeeping cannot
 * hide a wrong texel.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Reads level 0 of a 2D texture through a framebuffer.
std::vector<uint8_t> ReadTexture(GLuint texture, int width, int height)
{
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Rebinds the context's own back buffer before the temporary framebuffer goes; deleting a
    // bound framebuffer would leave binding 0 current instead.
    glBindFramebuffer(GL_FRAMEBUFFER, GetGLTestContext().GetBackBufferFramebuffer());
    glDeleteFramebuffers(1, &fb);
    return pixels;
}

class TexturesGL : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    }
    void TearDown() override { DestroyGfxDevice(); }
};
} // namespace

TEST_P(TexturesGL, UncompressedUploadsReachTheGLTexture)
{
    GfxDevice& device = GetGfxDevice();
    const TextureID id = device.CreateTextureID();
    // A 2 x 2 ARGB32 level and its 1 x 1 mip: stored A, R, G, B.
    const uint8_t argb[] = {255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 128, 1, 2, 3, 255, 9, 9, 9};
    device.UploadTexture2D(id, 2, argb, sizeof(argb), 2, 2, 5, 2, 1, 0, 0, 0);
    const GLuint name = (GLuint)device.GetNativeTexturePointer(id);
    ASSERT_NE(0u, name);
    device.SetTextureParams(id, 2, 0, 1, 1, true, 0);
    const std::vector<uint8_t> px = ReadTexture(name, 2, 2);
    // The first texel went in as A, R, G, B = 255, 10, 20, 30 and must come back as R, G, B, A =
    // 10, 20, 30, 255. Byte 15 is the alpha of the fourth texel, stored as 128.
    EXPECT_EQ(10, px[0]);
    EXPECT_EQ(30, px[2]);
    EXPECT_EQ(255, px[3]);
    EXPECT_EQ(128, px[15]);

    const uint8_t patch[] = {200, 201, 202, 203};
    device.UploadTextureSubData2D(id, patch, sizeof(patch), 0, 1, 1, 1, 1, 4, 0);
    // Texel (1, 1) of a 2 x 2 RGBA image starts at byte (1 * 2 + 1) * 4 = 12.
    EXPECT_EQ(200, ReadTexture(name, 2, 2)[12]);

    LogCapture capture;
    // A 2 x 2 level with four bytes per texel needs 16 bytes, and only 4 are announced.
    device.UploadTexture2D(id, 2, argb, 4, 2, 2, 5, 1, 1, 0, 0, 0); // too little data
    EXPECT_TRUE(capture.Contains("smaller than its size"));
    device.UploadTexture2D(id, 2, argb, sizeof(argb), 4, 4, 10, 1, 1, 0, 0, 0);
    // Both devices upload DXT1 natively or decompress it.
    EXPECT_FALSE(capture.Contains("Texture format 10"));
    const uint8_t voxels[8] = {};
    device.UploadTexture3D(device.CreateTextureID(), voxels, 8, 2, 2, 2, 1, 1, 0);
    // The capture has been open since the short upload, so the count covers everything logged from
    // there on: one message on ES 2, none on ES 3.
    EXPECT_EQ(GetParam() == 2 ? 1u : 0u, capture.CountContaining("3D textures are not supported by OpenGLES!"));

    device.DeleteTexture(id);
    // The native name was saved earlier because the device forgets it here; GL itself must also
    // have dropped the texture.
    EXPECT_EQ(0, device.GetNativeTextureID(id));
    EXPECT_FALSE(glIsTexture(name));
}

TEST_P(TexturesGL, ScreenshotsReadTheCurrentTarget)
{
    GfxDevice& device = GetGfxDevice();
    const float green[4] = {0, 1, 0, 1};
    device.BeginFrame();
    device.Clear(kClearColor, green, 1, 0);
    uint8_t px[4 * 4] = {};
    // Taken before EndFrame, while the cleared target is still current. The 2 x 2 RGBA result
    // fills the 16-byte array exactly.
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, 2, 2, px));
    EXPECT_EQ(0, px[0]);
    EXPECT_EQ(255, px[1]);
    EXPECT_FALSE(device.CaptureScreenshot(0, 0, 0, 2, px));
    device.EndFrame();
}

INSTANTIATE_TEST_SUITE_P(API, TexturesGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
