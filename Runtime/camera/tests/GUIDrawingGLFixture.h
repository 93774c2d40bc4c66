#pragma once
// The GUI drawing tests' set-up on both OpenGL ES devices:
// a 64x64 frame cleared to blue, the GUI's pixel space (y downwards from the
// top edge), small textures and frame read-back.
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/tests/CameraGLFixture.h"

#include <vector>

namespace camera_gl_test
{
class GUIDrawingGL : public MaterialsGL
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MaterialsGL::SetUp());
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
        MaterialsGL::TearDown();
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
    std::vector<Texture2D*> m_Textures;
};
} // namespace camera_gl_test
