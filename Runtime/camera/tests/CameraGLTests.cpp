// Cameras clearing a real frame on llvmpipe through both OpenGL ES devices.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Renders cameras into a 64x64 screen area on a real device and checks the pixels read back, the
// state left on the device and the order of the render walk. The fixture brings up a device for
// the test's parameter and opens a frame before the body, then destroys the test's cameras and
// closes both. A new camera joins the registry by itself, so a test makes its cameras, renders
// through the registry and looks at the result. The last tests install a global render loop hook,
// which they take out again before they end.
const int kSize = 64;

class CameraFrame : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        GetGfxDevice().BeginFrame();
        // Normalized viewport rects are scaled by this rect: Rectf(0.5, 0, 0.5, 1) covers the
        // pixel columns 32 to 63.
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, kSize, kSize));
    }
    void TearDown() override
    {
        // Ids are kept instead of pointers, so an object that is already gone is found as null and
        // skipped. This runs while the device and its frame still exist.
        for (int id : m_Objects)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
        GetDelayedCallManager().ClearAll();
        GetGfxDevice().EndFrame();
        DestroyGfxDevice();
    }
    Camera* NewCamera(float depth, const Rectf& rect, const ColorRGBAf& color)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetDepth(depth);
        camera->SetNormalizedViewportRect(rect);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(color);
        return camera;
    }
    std::vector<uint8_t> Capture()
    {
        // Four bytes a pixel, red first and rows from the bottom.
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    std::vector<int> m_Objects;
};

TEST_P(CameraFrame, LowerDepthClearsFirstAndViewportRectLimitsTheClear)
{
    // The green camera is made first but has the higher depth. If creation order decided, the
    // full-screen red clear would come last and cover the right half.
    NewCamera(0, Rectf(0.5f, 0, 0.5f, 1), ColorRGBAf(0, 1, 0, 1));
    NewCamera(-1, Rectf(0, 0, 1, 1), ColorRGBAf(1, 0, 0, 1));
    GetCameraRegistry().RenderOffscreenCameras();
    GetCameraRegistry().RenderCameras();

    const std::vector<uint8_t> pixels = Capture();
    // Ten rows are sampled (0, 7, up to 63), but each column in them is checked, so the edge must
    // lie exactly between x = 31 and x = 32.
    for (int y = 0; y < kSize; y += 7)
        for (int x = 0; x < kSize; ++x)
        {
            const uint8_t* p = &pixels[(size_t)(y * kSize + x) * 4];
            const bool left = x < kSize / 2;
            ASSERT_EQ(p[0], left ? 255 : 0) << x << "," << y;
            ASSERT_EQ(p[1], left ? 0 : 255) << x << "," << y;
            ASSERT_EQ(p[2], 0);
        }
    // The scissor is off again and the viewport is the last camera's.
    EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
    // Filled as x, y, width, height. The green camera rendered last, so both its x and its width
    // are 32.
    int viewport[4];
    GetGfxDevice().GetViewport(viewport);
    EXPECT_EQ(viewport[0], kSize / 2);
    EXPECT_EQ(viewport[2], kSize / 2);
}

TEST_P(CameraFrame, DepthOnlyAndNothingKeepColour)
{
    NewCamera(-1, Rectf(0, 0, 1, 1), ColorRGBAf(0, 0, 1, 1));
    Camera* top = NewCamera(0, Rectf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1));
    top->SetClearFlags(kCameraClearDepthOnly);
    Camera* none = NewCamera(1, Rectf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1));
    none->SetClearFlags(kCameraClearNothing);
    GetCameraRegistry().RenderCameras();
    const std::vector<uint8_t> pixels = Capture();
    // Both upper cameras have a white background, so a colour clear by either would raise red from
    // 0 to 255.
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);
}

TEST_P(CameraFrame, SetupRenderPublishesCameraValues)
{
    Camera* camera = NewCamera(0, Rectf(0, 0, 1, 1), ColorRGBAf(0, 0, 0, 1));
    camera->GetTransform().SetPosition(Vector3f(1, 2, 3));
    Camera::SetupCurrent(camera);
    GfxDevice& device = GetGfxDevice();
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), camera);
    EXPECT_EQ(device.GetProjectionMatrix(), camera->GetProjectionMatrix());
    const float* pos = device.GetBuiltinParamValues().GetVector(GetBuiltinVectorParamIndex("_WorldSpaceCameraPos"));
    EXPECT_EQ(pos[2], 3.0f);
    const float* screen = device.GetBuiltinParamValues().GetVector(GetBuiltinVectorParamIndex("_ScreenParams"));
    EXPECT_EQ(screen[0], (float)kSize);
    // The third component is 1 + 1/width, here 1 + 1/64 = 1.015625.
    EXPECT_FLOAT_EQ(screen[2], 1.0f + 1.0f / kSize);
    const float* delta = device.GetBuiltinParamValues().GetVector(GetBuiltinVectorParamIndex("kavra_DeltaTime"));
    EXPECT_FLOAT_EQ(delta[0], 0.005f); // no time manager: the lower limit
    // The second component is the reciprocal of the first: 1 / 0.005 = 200.
    EXPECT_FLOAT_EQ(delta[1], 200.0f);

    // Passing null ends the setup: there is no current camera afterwards and no render texture is
    // active.
    Camera::SetupCurrent(nullptr);
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), nullptr);
    EXPECT_EQ(device.GetActiveRenderTexture(), nullptr);
}

TEST_P(CameraFrame, MatrixStateRestores)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f proj;
    proj.SetPerspective(45, 1, 1, 10);
    device.SetProjectionMatrix(proj);
    DeviceMatrixState state;
    state.Save(device);
    LoadFullScreenOrthoMatrix(-1, 100, false, device);
    EXPECT_NE(device.GetProjectionMatrix(), proj);
    // Restore takes no device, so it depends on the Save above having run first.
    state.Restore();
    EXPECT_EQ(device.GetProjectionMatrix(), proj);

    // Bottom-left origin and no inverted projection: nothing to flip.
    IntRect r{3, 0, 10, 100};
    FlipScreenRectIfNeeded(device, r);
    EXPECT_EQ(r.y, 0);
}

// A render loop that records the order and disables a camera mid-walk.
std::vector<int> g_Rendered;
// Works once: the loop below sets it back to null after disabling the camera.
Camera* g_ToDisable = nullptr;
void RecordingLoop(Camera& camera, int, CullResults&)
{
    g_Rendered.push_back(camera.GetInstanceID());
    // A camera never disables itself here. If the target rendered first, the pointer would stay
    // set for the next camera.
    if (g_ToDisable && g_ToDisable != &camera)
    {
        g_ToDisable->SetEnabled(false);
        g_ToDisable = nullptr;
    }
}

TEST_P(CameraFrame, CameraDisabledDuringTheWalkLeavesAfterIt)
{
    Camera* a = NewCamera(0, Rectf(0, 0, 1, 1), ColorRGBAf());
    Camera* b = NewCamera(-1, Rectf(0, 0, 1, 1), ColorRGBAf());
    Camera* c = NewCamera(0, Rectf(0, 0, 1, 1), ColorRGBAf());
    g_Rendered.clear();
    // A and C tie at depth 0 and keep their creation order, so A is next in line when B, at depth
    // -1, disables it.
    g_ToDisable = a;
    SetCameraRenderLoopHook(&RecordingLoop);
    GetCameraRegistry().RenderCameras();
    // The registry has dropped A by the time the walk is over, which leaves two.
    EXPECT_EQ(GetCameraRegistry().GetAllCamerasCount(), 3 - 1);
    SetCameraRenderLoopHook(nullptr);
    // B, then A (disabled by B's render, skipped), then C.
    ASSERT_EQ(g_Rendered.size(), 2u);
    EXPECT_EQ(g_Rendered[0], b->GetInstanceID());
    EXPECT_EQ(g_Rendered[1], c->GetInstanceID());
}

TEST_P(CameraFrame, ReentrantRenderIsRefused)
{
    Camera* camera = NewCamera(0, Rectf(0, 0, 1, 1), ColorRGBAf());
    // The hook is a lambda without captures, so it reaches the camera and the counter through
    // statics.
    static Camera* s_Camera;
    static int s_Depth;
    s_Camera = camera;
    // Reset here because the body runs once for each device and statics keep their value between
    // runs.
    s_Depth = 0;
    SetCameraRenderLoopHook([](Camera& cam, int, CullResults& results) {
        // Only the outermost call renders again. Were that inner render let through, the count
        // would end at 2 instead of recursing without end.
        if (++s_Depth == 1)
            s_Camera->Render(results, kRenderFlagSetRenderTarget);
        (void)cam;
    });
    LogCapture log;
    camera->StandaloneRender(0, 0, std::string());
    SetCameraRenderLoopHook(nullptr);
    EXPECT_EQ(s_Depth, 1);
    EXPECT_TRUE(
        log.Contains("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                     "(Camear.CopyFrom) if you wish to do this."));
    // The refused inner call must not leave the camera marked as rendering.
    EXPECT_FALSE(camera->IsRendering());
}

INSTANTIATE_TEST_SUITE_P(Devices, CameraFrame, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 2 ? "GLES2" : "GLES3"; });
} // namespace
