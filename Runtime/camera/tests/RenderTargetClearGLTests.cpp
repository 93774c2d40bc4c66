// Clearing part of the target with the built-in clear shader's quad, on both
// OpenGL ES devices: the colour, depth and pass selection by mask.
#include "Runtime/camera/RenderTargetClear.h"
#include "Runtime/camera/tests/GUIDrawingGLFixture.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"

namespace
{
using namespace camera_gl_test;

const float kBlue[4] = {0, 0, 1, 1};
const float kRed[4] = {1, 0, 0, 1};

class ClearWithQuadGL : public GUIDrawingGL
{
protected:
    void SetUp() override
    {
        GUIDrawingGL::SetUp();
        if (HasFatalFailure())
            return;
        materials_test::BuiltinTexts()["Internal-Clear.shader"] = ReadBuiltinShader("Internal-Clear.shader");
        ASSERT_NE(GetClearShader(), nullptr);
        ASSERT_TRUE(GetClearShader()->IsSupported());
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.clearRenderTargetFlag = false;
    }
    void TearDown() override
    {
        gGraphicsCaps = m_SavedCaps;
        if (Shader* clear = GetClearShader())
            DestroySingleObject(clear);
        materials_test::BuiltinTexts().erase("Internal-Clear.shader");
        GUIDrawingGL::TearDown();
    }
    GfxDeviceCaps m_SavedCaps;
};

TEST_P(ClearWithQuadGL, PartialViewportGetsTheQuad)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    MakePixelOrthoMatrix(Rectf(0, 0, 10, 10), projection);
    device.SetProjectionMatrix(projection);
    device.SetViewport(0, 0, kSize / 2, kSize / 2);
    ClearRenderTarget(kClearColor, kRed, 1.0f, 0);
    // The caller's matrices come back.
    EXPECT_EQ(device.GetProjectionMatrix(), projection);

    const std::vector<uint8_t> pixels = Capture();
    const uint8_t* inside = Pixel(pixels, 16, 16);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[2], 0);
    const uint8_t* outside = Pixel(pixels, 48, 48);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[2], 255);
}

TEST_P(ClearWithQuadGL, MaskSelectsThePass)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, kSize / 2, kSize);
    // Bit 8 is no buffer: pass 0 writes nothing.
    ClearRenderTarget(8, kRed, 1.0f, 0);
    EXPECT_EQ(Pixel(Capture(), 8, 8)[0], 0);
    // 8 | 1: only the low three bits choose the pass.
    ClearRenderTarget(9, kRed, 1.0f, 0);
    EXPECT_EQ(Pixel(Capture(), 8, 8)[0], 255);
}

TEST_P(ClearWithQuadGL, DepthClearsToTheFarPlane)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(kClearDepth, kBlue, 0.0f, 0);
    device.SetViewport(0, 0, kSize / 2, kSize);
    ClearWithQuad(kClearDepth, kRed);
    EXPECT_EQ(Pixel(Capture(), 8, 8)[0], 0) << "depth only: no colour written";

    // A quad halfway in depth passes the depth test only where depth became 1.
    device.SetViewport(0, 0, kSize, kSize);
    Shader* probe = MakeShader("Shader \"Test/DepthProbe\" { SubShader { Pass { Lighting Off ZTest LEqual ZWrite Off "
                               "Cull Off BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } } }",
                               false);
    ASSERT_TRUE(probe->IsSupported());
    probe->ApplyPass(0, 0, 0, nullptr);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    device.ImmediateBegin(2);
    device.ImmediateColor(0, 1, 0, 1);
    device.ImmediateVertex(0, 0, -50);
    device.ImmediateVertex(0, 1, -50);
    device.ImmediateVertex(1, 1, -50);
    device.ImmediateVertex(1, 0, -50);
    device.ImmediateEnd();
    const std::vector<uint8_t> pixels = Capture();
    EXPECT_EQ(Pixel(pixels, 8, 32)[1], 255) << "left half: depth cleared";
    EXPECT_EQ(Pixel(pixels, 48, 32)[1], 0) << "right half: depth kept at 0";
}

TEST_P(ClearWithQuadGL, WholeTargetUsesTheDeviceClear)
{
    // Without the clear shader no quad can be drawn: a whole-target clear
    // must not depend on it, a partial one does nothing, silently.
    if (Shader* clear = GetClearShader())
        DestroySingleObject(clear);
    materials_test::BuiltinTexts().erase("Internal-Clear.shader");
    GfxDevice& device = GetGfxDevice();
    int viewport[4];
    device.GetViewport(viewport);
    ASSERT_EQ(device.GetCurrentTargetWidth(), viewport[2]);
    ClearRenderTarget(kClearColor, kRed, 1.0f, 0);
    EXPECT_EQ(Pixel(Capture(), 48, 48)[0], 255);
    device.SetViewport(0, 0, kSize / 2, kSize / 2);
    LogCapture log;
    ClearRenderTarget(kClearColor, kBlue, 1.0f, 0);
    EXPECT_EQ(Pixel(Capture(), 8, 8)[2], 0);
    EXPECT_EQ(log.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, ClearWithQuadGL, ::testing::Values(2, 3), DeviceName);
} // namespace
