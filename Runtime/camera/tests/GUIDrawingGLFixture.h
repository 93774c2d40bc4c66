#pragma once
// Shared set-up of the camera programs' pixel tests on both OpenGL ES devices:
// a 64x64 frame cleared to blue, the GUI's pixel space (y downwards from the
// top edge), the built-in shader texts, small textures and frame read-back.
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
#include <string>
#include <vector>

namespace camera_gl_test
{
const int kSize = 64;

inline std::string ReadBuiltinShader(const char* name)
{
    std::ifstream in(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string DeviceName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 2 ? "GLES2" : "GLES3";
}

class GUIDrawingGL : public materials_test::MaterialsFixture, public ::testing::WithParamInterface<int>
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
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetViewport(0, 0, kSize, kSize);
        const float blue[4] = {0, 0, 1, 1};
        device.Clear(kClearColor | kClearDepth | kClearStencil, blue, 1.0f, 0);
        Matrix4x4f projection;
        MakePixelOrthoMatrix(Rectf(0, kSize, kSize, -kSize), projection);
        device.SetProjectionMatrix(projection);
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
    // A point-filtered, clamped texture whose texels come from fill(x, y, bytes).
    template<class Fill>
    Texture2D* MakeTexture(int width, int height, int format, Fill fill)
    {
        Texture2D* t = NewTestTexture();
        m_Textures.push_back(t);
        // With mipmaps: a texture without them samples black on the ES 3.0 device here.
        EXPECT_TRUE(t->InitTexture(width, height, format, Texture2D::kMipmapMask, 1));
        const int bpp = format == kTexFormatAlpha8 ? 1 : 4;
        uint8_t* data = t->GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                fill(x, y, data + (y * width + x) * bpp);
        t->SetFilterMode(kTexFilterNearest);
        t->SetWrapMode(kTexWrapClamp);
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
    // (x, y) from the bottom-left corner.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[(size_t)(y * kSize + x) * 4];
    }
    std::vector<Texture2D*> m_Textures;
};
} // namespace camera_gl_test
