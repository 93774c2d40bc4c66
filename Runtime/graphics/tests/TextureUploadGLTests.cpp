// Texture2D uploads through the OpenGL ES device on Mesa's llvmpipe: the
// device texture holds the pixels (read back through a framebuffer), the
// padded copy exists where the size needs it, and ReadPixels fills a texture
// from the current render target.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/Object.h"
#include "tests/support/GLTestContext.h"

namespace
{
// Brings up a real device for each test and takes it down again, so no device texture outlives its
// test.
class TextureUploadGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test, but the classes may be registered only once per process; the
        // static initialiser takes care of that.
        static bool registered = [] {
            EnsureTextureTransferRegistered();
            RegisterObjectClass<Texture>();
            RegisterObjectClass<Texture2D>();
            InitAllClassRecords();
            return true;
        }();
        (void)registered;
        // API and surface size are chosen before Prepare, which creates the context from them.
        SelectGLTestAPI(3);
        SetGLTestSurfaceSize(64, 64);
        LogCapture quiet; // device creation prints the extension string
        if (!GetGLTestContext().Prepare() || !InitializeGfxDevice(GetGLTestContext()))
            GTEST_SKIP() << "no OpenGL ES 3 device";
    }
    void TearDown() override
    {
        // googletest also runs TearDown after a skipped SetUp, and then the list is empty.
        // Otherwise the textures go first, while the device that holds their copies still exists,
        // and the context goes last.
        for (Texture2D* t : m_Textures)
            DestroySingleObject(t);
        DestroyGfxDevice();
        DestroyGLTestContext();
    }
    Texture2D* Make()
    {
        m_Textures.push_back(NewObjectFromCode<Texture2D>(kMemTexture));
        return m_Textures.back();
    }
    // Level 0 of a device texture as RGBA bytes.
    static std::vector<uint8_t> ReadDeviceTexture(GLuint name, int width, int height)
    {
        // Attaches the texture to a temporary framebuffer and reads that. The earlier binding is
        // remembered, because the device may be drawing to a framebuffer other than 0.
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        // Starts as zeros, which is what the caller gets if the framebuffer is not complete.
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        glDeleteFramebuffers(1, &framebuffer);
        // The calls above went straight to OpenGL, so the device must forget the state it believes
        // is set.
        GetGfxDevice().InvalidateState();
        return pixels;
    }
    std::vector<Texture2D*> m_Textures;
};

TEST_F(TextureUploadGL, PixelsReachTheDeviceTexture)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    std::vector<ColorRGBA32> colors(16);
    // Red steps by 16 from 0 to 240 and green falls from 255 to 240, so each pixel differs and a
    // swapped row or column would show.
    for (int i = 0; i < 16; ++i)
        colors[i] = ColorRGBA32(uint8_t(i * 16), uint8_t(255 - i), uint8_t(i), 255);
    t->SetPixels32(0, colors.data(), 16);
    t->Apply();
    ASSERT_TRUE(t->IsUploaded());
    // On this device the native pointer is the OpenGL texture name, which the framebuffer needs.
    const GLuint name = GLuint(t->GetNativeTexturePtr());
    ASSERT_NE(name, 0u);
    const std::vector<uint8_t> pixels = ReadDeviceTexture(name, 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(pixels[i * 4 + 0], colors[i].r) << i;
        EXPECT_EQ(pixels[i * 4 + 1], colors[i].g) << i;
    }
}

TEST_F(TextureUploadGL, ScaledAndPaddedCopiesOnRestrictedDevices)
{
    const int savedNPOT = gGraphicsCaps.npotTextures;
    // Acts as a restricted device whatever the real one supports. This fixture does not save the
    // caps, so the test puts them back itself.
    gGraphicsCaps.npotTextures = kNPOTRestricted;
    Texture2D* t = Make();
    // Mipmaps make the size rule apply: 6x2 becomes 8x2, with both a padded and a scaled copy.
    ASSERT_TRUE(t->InitTexture(6, 2, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    std::vector<ColorRGBA32> colors(12, ColorRGBA32(10, 20, 30, 255));
    colors[5] = ColorRGBA32(200, 100, 50, 255); // right end of the bottom row
    t->SetPixels32(0, colors.data(), 12);
    t->Apply();
    gGraphicsCaps.npotTextures = savedNPOT;
    ASSERT_TRUE(t->IsPaddedCopyUploaded());
    const GLuint padded = GLuint(GetGfxDevice().GetNativeTexturePointer(t->GetPaddedTextureID()));
    const GLuint scaled = GLuint(GetGfxDevice().GetNativeTexturePointer(t->GetUnscaledTextureID()));
    ASSERT_NE(padded, 0u);
    ASSERT_NE(scaled, 0u);
    // The padded copy repeats the last column: pixel (7, 0) equals (5, 0).
    const std::vector<uint8_t> pixels = ReadDeviceTexture(padded, 8, 2);
    // Columns 6 and 7 lie outside the 6-wide image and both repeat column 5, so red is 200 in one
    // and green 100 in the other.
    EXPECT_EQ(pixels[7 * 4], 200);
    EXPECT_EQ(pixels[6 * 4 + 1], 100);
    EXPECT_EQ(pixels[0], 10);
    // The scaled copy is stretched over the full 8 columns; its left end still comes from the
    // plain colour.
    EXPECT_EQ(ReadDeviceTexture(scaled, 8, 2)[0], 10);
}

TEST_F(TextureUploadGL, ReadPixelsFillsATextureFromTheRenderTarget)
{
    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(8, 8, kTexFormatARGB32, 0, 1));
    GetGfxDevice().BeginFrame();
    const float red[4] = {1, 0, 0, 1};
    // Fills the render target with red, so the position within the source does not matter, only
    // where the pixels land.
    GetGfxDevice().Clear(kClearColor, red, 1.0f, 0);
    // Copies a 4x4 block to (2, 2), which covers columns and rows 2 to 5. It has to happen before
    // EndFrame, while the cleared target is current.
    t->ReadPixels(0, 0, 0, 4, 4, 2, 2, false, false);
    GetGfxDevice().EndFrame();
    // ARGB32 bytes a, r, g, b: pixel (2,2) is red, (0,0) still the fill.
    const uint8_t* p = t->GetRawImageData() + (2 * 8 + 2) * 4;
    // Pixel (2, 2) starts at byte (2 * 8 + 2) * 4 = 72, alpha first.
    EXPECT_EQ(p[0], 255) << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(t->GetRawImageData()[0], 0xCD);
}
} // namespace
