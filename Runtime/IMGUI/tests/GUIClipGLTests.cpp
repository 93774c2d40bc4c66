// The clip stack's Repaint set-up on both OpenGL ES devices: the GUI's
// pixel space through the device's projection.
#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/player/ScreenManager.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

namespace
{
class GUIClipGL : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        CreateScreenManager();
        GetScreenManager().SetScreenSize(960, 640);
    }
    void TearDown() override
    {
        DestroyScreenManager();
        DestroyGfxDevice();
    }
    // The device's clip-space position of a GUI point, divided by w.
    static Vector2f NDC(Vector2f point)
    {
        GfxDevice& device = GetGfxDevice();
        const Matrix4x4f m = device.GetProjectionMatrix() * device.GetViewMatrix();
        const Vector4f p = m.MultiplyVector4(Vector4f(point.x, point.y, 0, 1));
        return Vector2f(p.x / p.w, p.y / p.w);
    }
};

TEST_P(GUIClipGL, RepaintMapsGUIPixelsOntoTheScreen)
{
    EventRecord event;
    event.type = kEventRepaint;
    GUIClipState clip;
    clip.BeginOnGUI(event);
    Vector2f ndc = NDC(Vector2f(10, 20));
    EXPECT_NEAR(ndc.x, -1.0f + 20.0f / 960.0f, 1e-5f);
    EXPECT_NEAR(ndc.y, 1.0f - 40.0f / 640.0f, 1e-5f);
    int viewport[4];
    GetGfxDevice().GetViewport(viewport);
    EXPECT_EQ(viewport[2], 960);
    EXPECT_EQ(viewport[3], 640);

    // A pushed clip keeps GUI points where they were on screen: local (0, 0)
    // is the clip's corner at (100, 50).
    clip.Push(event, Rectf(100, 50, 200, 100), Vector2f(0, 0), Vector2f(0, 0), false);
    ndc = NDC(Vector2f(0, 0));
    EXPECT_NEAR(ndc.x, -1.0f + 200.0f / 960.0f, 1e-4f);
    EXPECT_NEAR(ndc.y, 1.0f - 100.0f / 640.0f, 1e-4f);

    // A GUI matrix scaling by 2 scales the clip's corner too: GUI (10, 20)
    // is screen (2 * (100 + 10), 2 * (50 + 20)).
    Matrix4x4f scale = Matrix4x4f::identity;
    scale.Get(0, 0) = scale.Get(1, 1) = 2.0f;
    clip.SetMatrix(event, scale);
    ndc = NDC(Vector2f(10, 20));
    EXPECT_NEAR(ndc.x, -1.0f + 2.0f * 220.0f / 960.0f, 1e-4f);
    EXPECT_NEAR(ndc.y, 1.0f - 2.0f * 140.0f / 640.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUIClipGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 2 ? "GLES2" : "GLES3"; });
} // namespace
