// DrawGUITexture through the built-in GUI texture shader on both devices.
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/tests/GLTestContext.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"
#include "platform/linux/RenderingContext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
const int kSize = 64;
Shader* g_GUIShader = nullptr;

std::string ReadBuiltinShader(const char* name)
{
    std::ifstream in(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GUITextureGL : public materials_test::MaterialsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        RegisterTextureClassesForTests();
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        SetSelectedRenderingAPI(GetParam());
        {
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice());
        }
        MaterialsFixture::SetUp();
        g_GUIShader = Track(NewObjectFromCode<Shader>());
        g_GUIShader->SetScriptRaw(ReadBuiltinShader("Internal-GUITexture.shader"));
        g_GUIShader->FinishLoad(kFinishLoadCreated);
        SetGUITextureShaderFinder([] { return g_GUIShader; });

        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetViewport(0, 0, kSize, kSize);
        const float clear[4] = {0, 0, 0.5f, 1};
        device.Clear(kClearColor | kClearDepth, clear, 1.0f, 0);
        // The GUI's pixel space: y downwards from the top edge.
        Matrix4x4f proj;
        MakePixelOrthoMatrix(Rectf(0, kSize, kSize, -kSize), proj);
        device.SetProjectionMatrix(proj);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    }
    void TearDown() override
    {
        GetGfxDevice().EndFrame();
        CleanupGUITextureMaterial();
        SetGUITextureShaderFinder(nullptr);
        for (Texture2D* t : m_Textures)
            DestroyTestTexture(t);
        m_Textures.clear();
        MaterialsFixture::TearDown();
        DestroyGfxDevice();
    }
    // A 4x4 texture whose texel (x, y) is (40x, 30y, 100, 255).
    Texture2D* MakeTexture()
    {
        Texture2D* t = NewTestTexture();
        m_Textures.push_back(t);
        // With mipmaps: a texture without them samples black on the ES 3.0 device here.
        EXPECT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
        uint8_t* data = t->GetRawImageData();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                uint8_t* p = data + (y * 4 + x) * 4;
                p[0] = (uint8_t)(40 * x);
                p[1] = (uint8_t)(30 * y);
                p[2] = 100;
                p[3] = 255;
            }
        t->SetFilterMode(kTexFilterNearest);
        t->UploadTexture(true);
        t->ApplySettings();
        return t;
    }
    std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    std::vector<Texture2D*> m_Textures;
};

TEST_P(GUITextureGL, Colour128ReproducesTheTexture)
{
    Texture2D* texture = MakeTexture();
    // Eight screen pixels per texel; the rectangle's top edge is the screen's.
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, ColorRGBA32(128, 128, 128, 128));
    const std::vector<uint8_t> pixels = Capture();
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            // Texture row 0 is the bottom of the drawn rectangle.
            const int sx = tx * 8 + 4, sy = kSize - 32 + ty * 8 + 4;
            const uint8_t* p = &pixels[(size_t)(sy * kSize + sx) * 4];
            EXPECT_EQ(p[0], 40 * tx) << tx << "," << ty;
            EXPECT_EQ(p[1], 30 * ty) << tx << "," << ty;
            EXPECT_EQ(p[2], 100);
        }
    // Outside the rectangle nothing was drawn.
    EXPECT_NEAR(pixels[(size_t)(10 * kSize + 40) * 4 + 2], 128, 1);
}

TEST_P(GUITextureGL, NullTextureIsReported)
{
    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 8, 8), nullptr, ColorRGBA32(128, 128, 128, 128));
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
}

TEST_P(GUITextureGL, BordersSendTheNineSlice)
{
    Texture2D* texture = MakeTexture();
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, 1, 1, 1, 1, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(vbo->GetLastVertexCount(), 16);
    EXPECT_EQ(vbo->GetLastIndexCount(), 54);
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(vbo->GetLastVertexCount(), 4);
    EXPECT_EQ(vbo->GetLastIndexCount(), 6);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUITextureGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 2 ? "GLES2" : "GLES3"; });
} // namespace
