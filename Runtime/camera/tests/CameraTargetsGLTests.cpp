// Camera targets on both OpenGL ES devices: cube-map faces rendered with
// their own orientation, target buffers that refuse mixed sources, and the
// two eyes of a forced stereo camera.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/CullResults.h"
#include "Runtime/camera/tests/CameraGLFixture.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/RenderSurfaceGLES.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/graphics/Cubemap.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Renders cameras into cube maps, texture buffers and the two stereo eyes, and checks pixels,
// recorded view matrices and logged refusals. A render loop hook takes the place of scene drawing:
// it turns the camera's view direction into the clear colour, so the colour of a face tells which
// way the camera was turned for it. The hook also counts its calls and stores the views in two
// globals that SetUp resets. ExpectedFaceColor works out the same colour from the face's axis, and
// the cube tests compare the two within 1. Tracked objects are destroyed before the device goes
// down.
const int kFaceSize = 16;

// Both globals grow by one with each hook call, so when all six faces are rendered the index into
// g_Views is the face, and in the stereo test it is the eye.
int g_Renders = 0;
std::vector<Matrix4x4f> g_Views;

// Clears with a colour made of the face's view direction: each face gets
// its own colour when it is oriented as the cube map expects.
void ClearByViewDirection(Camera& camera, int, CullResults&)
{
    // For a camera looking along +x, row 2 is (-1, 0, 0) and the colour becomes (1, 0.5, 0.5).
    const Matrix4x4f& v = camera.GetWorldToCameraMatrix();
    // Row 2 is the back vector; the camera looks along its negation.
    camera.SetBackgroundColor(
        ColorRGBAf((1 - v.Get(2, 0)) * 0.5f, (1 - v.Get(2, 1)) * 0.5f, (1 - v.Get(2, 2)) * 0.5f, 1));
    // Must follow SetBackgroundColor, since the clear uses the colour just set.
    camera.ClearNoSkybox(false);
    ++g_Renders;
    // Stored as a copy, because the camera gets its own view back once the cube map or the stereo
    // pair is done.
    g_Views.push_back(v);
}

// Expected colour of face i: (forward + 1) / 2 with forward the face's axis.
void ExpectedFaceColor(int face, uint8_t out[3])
{
    // The usual cube face order: +x, -x, +y, -y, +z, -z. Face 3 looks along -y, which gives the
    // bytes 128, 0, 128; the added 0.5 rounds 127.5 up to 128.
    const float forward[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 3; ++i)
        out[i] = (uint8_t)((forward[face][i] + 1) * 0.5f * 255.0f + 0.5f);
}

class CameraTargetsGL : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        RegisterTextureClassesForTests();
        EnsureRenderTextureTransferRegistered();
        EnsureCubemapTransferRegistered();
        RegisterObjectClass<RenderTexture>();
        RegisterObjectClass<Cubemap>();
        // EnsureCameraTestClasses builds the class records only on its first call, so they are
        // built again here, after the texture classes above have been registered.
        InitAllClassRecords();
        ASSERT_NO_FATAL_FAILURE(camera_gl_test::StartGLDevice(GetParam()));
        // This changes a global capability. The old value is kept so that TearDown can put it
        // back.
        m_DepthTexture = camera_gl_test::AvoidES2DepthTextures(GetParam());
        GetGfxDevice().BeginFrame();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 64, 64));
        SetCameraRenderLoopHook(&ClearByViewDirection);
        // The globals outlive the fixture, so without this reset a test would count the renders of
        // the one before it.
        g_Renders = 0;
        g_Views.clear();
    }
    void TearDown() override
    {
        // The hook and the forced stereo flag are global too and would otherwise carry over into
        // the next test.
        SetCameraRenderLoopHook(nullptr);
        SetCameraStereoForced(false);
        for (int id : m_Objects)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
        // Lets go of the active target before the pool of temporary textures is destroyed.
        RenderTexture::SetActive(nullptr);
        DestroyTemporaryRenderTexturePool();
        GetDelayedCallManager().ClearAll();
        GetGfxDevice().EndFrame();
        gGraphicsCaps.hasStencilInDepthTexture = m_DepthTexture;
        DestroyGfxDevice();
        // A fresh context per test: the device assumes GL's initial state.
        DestroyGLTestContext();
    }
    Camera* NewCamera()
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        // Rotated and moved: the faces ignore the rotation, not the position.
        go->QueryComponent<Transform>()->SetPosition(Vector3f(3, -2, 7));
        // The quaternion is (sin 22.5°, 0, 0, cos 22.5°), a turn of 45 degrees about x.
        go->QueryComponent<Transform>()->SetRotation(Quaternionf(0.3826834f, 0, 0, 0.9238795f));
        return camera;
    }
    // Hands back its argument, so a creation call can be wrapped in place. Only the id is kept for
    // TearDown.
    template<class T>
    T* Track(T* o)
    {
        m_Objects.push_back(o->GetInstanceID());
        return o;
    }
    std::vector<int> m_Objects;
    bool m_DepthTexture = false;
};

TEST_P(CameraTargetsGL, RenderToCubemapTextureGivesEachFaceItsOrientation)
{
    Camera* camera = NewCamera();
    // Set to a deferred path so that the check after the render can show it was put back.
    camera->SetRenderingPath(kRenderPathPrePass);
    Cubemap* cube = Track(NewObjectFromCode<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(kFaceSize, kFaceSize, kTexFormatARGB32, 0, 6));
    cube->FinishLoad(kFinishLoadCreated);
    const Matrix4x4f viewBefore = camera->GetWorldToCameraMatrix();

    // Bits 0 to 5 of the mask stand for the six faces, so 0x3F asks for them all.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 0x3F));
    EXPECT_EQ(g_Renders, 6);
    for (int face = 0; face < 6; ++face)
    {
        uint8_t expected[3];
        ExpectedFaceColor(face, expected);
        const uint8_t* data = cube->GetRawImageData(face);
        ASSERT_NE(data, nullptr);
        // The first and the last texel are enough, as the hook fills a whole face with one colour.
        for (int texel : {0, kFaceSize * kFaceSize - 1})
        {
            // ARGB32: alpha first.
            const uint8_t* p = data + texel * 4;
            EXPECT_NEAR(p[1], expected[0], 1) << "face " << face;
            EXPECT_NEAR(p[2], expected[1], 1) << "face " << face;
            EXPECT_NEAR(p[3], expected[2], 1) << "face " << face;
        }
        // The face's view is translated by the camera's position.
        const Vector3f origin = g_Views[face].MultiplyPoint3(Vector3f(3, -2, 7));
        // The camera's own position must land on the origin of the face's view, whichever way the
        // face is turned.
        EXPECT_NEAR(origin.x, 0, 1e-4f);
        EXPECT_NEAR(origin.z, 0, 1e-4f);
    }
    // The camera is left as it was: deferred, its own view and no target.
    EXPECT_EQ(camera->GetRenderingPath(), kRenderPathPrePass);
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(camera->GetWorldToCameraMatrix(), viewBefore);
    EXPECT_EQ(camera->GetFov(), 60.0f);
    // No temporary render texture may still be held once the call is over.
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
}

TEST_P(CameraTargetsGL, RenderToCubemapMaskSelectsFaces)
{
    Camera* camera = NewCamera();
    Cubemap* cube = Track(NewObjectFromCode<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(kFaceSize, kFaceSize, kTexFormatARGB32, 0, 6));
    cube->FinishLoad(kFinishLoadCreated);
    // Zeroed so that a face the mask leaves out can be recognised afterwards.
    for (int face = 0; face < 6; ++face)
        std::memset(cube->GetRawImageData(face), 0, kFaceSize * kFaceSize * 4);
    // An empty mask counts as success, although nothing is rendered.
    EXPECT_TRUE(camera->RenderToCubemap(cube, 0));
    EXPECT_EQ(g_Renders, 0);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 1 << 3));
    EXPECT_EQ(g_Renders, 1);
    uint8_t expected[3];
    ExpectedFaceColor(3, expected);
    EXPECT_NEAR(cube->GetRawImageData(3)[2], expected[1], 1);
    // Face 2 looks along +y and would have a green of 255 if it had been drawn. Green is byte 2
    // because alpha comes first.
    EXPECT_EQ(cube->GetRawImageData(2)[2], 0);

    LogCapture log;
    // RenderToCubemap takes a Cubemap or a RenderTexture, so a bare nullptr has to be cast to pick
    // one.
    EXPECT_FALSE(camera->RenderToCubemap(static_cast<Cubemap*>(nullptr), 0x3F));
    EXPECT_TRUE(log.Contains("Cubemap is null"));
    Cubemap* alpha = Track(NewObjectFromCode<Cubemap>());
    ASSERT_TRUE(alpha->InitTexture(kFaceSize, kFaceSize, kTexFormatAlpha8, 0, 6));
    EXPECT_FALSE(camera->RenderToCubemap(alpha, 0x3F));
    EXPECT_TRUE(log.Contains("Unsupported cubemap format - needs to be ARGB32 or RGB24"));
}

TEST_P(CameraTargetsGL, RenderToCubeRenderTextureDrawsIntoEachFace)
{
    if (!gGraphicsCaps.hasRenderToCubemap)
        GTEST_SKIP() << "no cube-map render targets";
    Camera* camera = NewCamera();
    RenderTexture* cube = Track(NewObjectFromCode<RenderTexture>());
    cube->SetWidth(kFaceSize);
    cube->SetHeight(kFaceSize);
    cube->SetDimension(kRTDimensionCube);
    cube->FinishLoad(kFinishLoadCreated);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 0x3F));
    // The faces are drawn in rising order and the camera keeps the number of the last one.
    EXPECT_EQ(camera->GetCurrentCubeFace(), 5);
    for (int face = 0; face < 6; ++face)
    {
        // The capture reads from the active target, so each face is made active before its pixels
        // are fetched.
        RenderTexture::SetActive(cube, 0, face);
        std::vector<uint8_t> pixels(kFaceSize * kFaceSize * 4);
        ASSERT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kFaceSize, kFaceSize, pixels.data()));
        uint8_t expected[3];
        ExpectedFaceColor(face, expected);
        // Captured pixels start with red, unlike the ARGB32 data of the cube maps above, which
        // starts with alpha.
        EXPECT_NEAR(pixels[0], expected[0], 1) << "face " << face;
        EXPECT_NEAR(pixels[1], expected[1], 1) << "face " << face;
        EXPECT_NEAR(pixels[2], expected[2], 1) << "face " << face;
    }

    // Its dimension is left at the default, which is not a cube, so the call is refused.
    RenderTexture* flat = Track(NewObjectFromCode<RenderTexture>());
    flat->FinishLoad(kFinishLoadCreated);
    LogCapture log;
    EXPECT_FALSE(camera->RenderToCubemap(flat, 0x3F));
    EXPECT_TRUE(log.Contains("Render texture must be a cubemap"));
}

TEST_P(CameraTargetsGL, TargetBuffersRefuseMixedSourcesAndSizes)
{
    Camera* camera = NewCamera();
    RenderTexture* rt = Track(NewObjectFromCode<RenderTexture>());
    rt->SetWidth(32);
    rt->SetHeight(32);
    rt->FinishLoad(kFinishLoadCreated);
    ASSERT_TRUE(rt->Create());
    RenderTexture* small = Track(NewObjectFromCode<RenderTexture>());
    small->SetWidth(8);
    small->SetHeight(8);
    small->FinishLoad(kFinishLoadCreated);
    ASSERT_TRUE(small->Create());

    // A buffer is named by its texture's instance id and one of its surfaces. Id 0 with a null
    // surface means the screen.
    const CameraRenderBuffer rtColor{rt->GetInstanceID(), rt->GetColorSurfaceHandle()};
    const CameraRenderBuffer rtDepth{rt->GetInstanceID(), rt->GetDepthSurfaceHandle()};
    const CameraRenderBuffer screenDepth{0, nullptr};
    LogCapture log;
    EXPECT_FALSE(camera->SetTargetBuffers(1, &rtColor, screenDepth));
    EXPECT_TRUE(log.Contains("You're trying to mix color and depth buffers from RenderTexture and from screen."));
    const CameraRenderBuffer mixed[2] = {rtColor, {0, nullptr}};
    EXPECT_FALSE(camera->SetTargetBuffers(2, mixed, rtDepth));
    EXPECT_TRUE(log.Contains("You're trying to mix color buffers from RenderTexture and from screen."));
    // Both colour buffers come from textures this time, but one is 32x32 and the other 8x8.
    const CameraRenderBuffer sizes[2] = {rtColor, {small->GetInstanceID(), small->GetColorSurfaceHandle()}};
    EXPECT_FALSE(camera->SetTargetBuffers(2, sizes, rtDepth));
    EXPECT_TRUE(log.Contains("Camera.SetTargetBuffers can only accept RenderBuffers with same size."));
    // The array has only two entries, so this call relies on the count being refused before the
    // entries are read.
    EXPECT_FALSE(camera->SetTargetBuffers(5, sizes, rtDepth));
    EXPECT_TRUE(log.Contains("Invalid color buffer count for SetTargetBuffers"));
    // After four refusals the camera still targets the back buffer: a refused call changes
    // nothing.
    EXPECT_EQ(camera->GetTargetColorBuffer(0), GetGfxDevice().GetBackBufferColorSurface());

    // Accepted: the camera renders into the texture's buffers.
    ASSERT_TRUE(camera->SetTargetBuffers(1, &rtColor, rtDepth));
    EXPECT_EQ(camera->GetTargetColorBuffer(0), rt->GetColorSurfaceHandle());
    camera->SetBackgroundColor(ColorRGBAf(0, 1, 0, 1));
    // With the hook in place the clear colour would come from the view direction. Without it the
    // camera clears with the green set above.
    SetCameraRenderLoopHook(nullptr);
    GetCameraRegistry().RenderCameras();
    RenderTexture::SetActive(rt);
    std::vector<uint8_t> pixels(32 * 32 * 4);
    ASSERT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, 32, 32, pixels.data()));
    EXPECT_EQ(pixels[1], 255);
    // Green of the last pixel, at byte 1023 * 4 + 1 = 4093. Together with the first pixel it shows
    // that the clear reached opposite corners.
    EXPECT_EQ(pixels[(32 * 32 - 1) * 4 + 1], 255);
}

TEST_P(CameraTargetsGL, ForcedStereoRendersBothEyesShiftedApart)
{
    Camera* camera = NewCamera();
    EXPECT_FALSE(camera->IsStereoEnabled());
    SetCameraStereoForced(true);
    EXPECT_TRUE(camera->IsStereoEnabled());
    // Taken before rendering, both to compute the expected eye offsets and to check that the
    // camera is put back.
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera->GetProjectionMatrix();
    camera->RenderStereo(0);
    ASSERT_EQ(g_Renders, 2);
    const float s = camera->GetStereoSeparation();
    // Element 12 is the x translation of the view matrix. The two eyes move by half the separation
    // in opposite directions, so they end up s apart.
    EXPECT_NEAR(g_Views[0][12], view[12] - s / 2, 1e-5f);
    EXPECT_NEAR(g_Views[1][12], view[12] + s / 2, 1e-5f);
    // Put back as it was, still following its transform.
    EXPECT_EQ(camera->GetWorldToCameraMatrix(), view);
    EXPECT_EQ(camera->GetProjectionMatrix(), projection);
    EXPECT_TRUE(camera->IsImplicitProjectionMatrix());

    // A camera with a target texture is not stereo, even while stereo is forced.
    RenderTexture* rt = Track(NewObjectFromCode<RenderTexture>());
    rt->FinishLoad(kFinishLoadCreated);
    camera->SetTargetTexture(rt);
    EXPECT_FALSE(camera->IsStereoEnabled());
}

INSTANTIATE_TEST_SUITE_P(Devices, CameraTargetsGL, ::testing::Values(2, 3), camera_gl_test::DeviceName);
} // namespace
