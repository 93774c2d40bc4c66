// The camera component and the camera registry without a device: settings,
// matrices, pixel rectangles, conversions and the registry's ordering.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Makes cameras against a 200x100 screen rect and checks their settings, matrices, conversions and
// place in the registry through plain getters. NewCamera builds a game object with a transform and
// a camera, which joins the registry at once, and records its id. TearDown destroys those objects
// and drops pending delayed calls, so the next test starts with an empty registry and can count
// from zero. The serialization test writes one camera into memory and reads the bytes into
// another. The tests at the end call the rectangle, matrix and colour helpers directly and need no
// fixture.
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        // Checked first because the next line already goes through the registry.
        ASSERT_NE(GetCameraRegistryPtr(), nullptr);
        // Gives full-screen cameras an aspect of 2, and the pixel numbers in the tests below
        // depend on it. A test may change the rect, as each one starts by setting it again.
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 200, 100));
    }
    void TearDown() override
    {
        DestroyTestObjects(m_Objects);
        GetDelayedCallManager().ClearAll();
    }
    Camera* NewCamera(const char* name, float depth = 0.0f)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, "Transform", "Camera", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetDepth(depth);
        return camera;
    }
    std::vector<int> m_Objects;
};

TEST_F(CameraTest, NewCameraHasResetDefaultsAndJoinsRegistry)
{
    Camera* camera = NewCamera("cam");
    EXPECT_EQ(camera->GetClearFlags(), 1u);
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f); // follows the 200x100 screen
    EXPECT_EQ(GetCameraRegistry().GetAllCamerasCount(), 1);
    // Disabling is enough to leave the registry; the object itself lives on until TearDown.
    camera->SetEnabled(false);
    EXPECT_EQ(GetCameraRegistry().GetAllCamerasCount(), 0);
}

TEST_F(CameraTest, RegistryOrdersByDepthKeepingInsertionOrderForTies)
{
    Camera* a = NewCamera("A", 0);
    // B is made second but has the lowest depth, so it must move ahead of A, while C stays behind
    // A at the same depth.
    Camera* b = NewCamera("B", -1);
    Camera* c = NewCamera("C", 0);
    std::vector<Camera*> order = GetCameraRegistry().GetAllCameras();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], c);

    // Re-sorted at once, after the cameras of equal depth.
    b->SetDepth(0);
    // The list is fetched again because the earlier one is a copy and still holds the old order.
    order = GetCameraRegistry().GetAllCameras();
    EXPECT_EQ(order[0], a);
    EXPECT_EQ(order[2], b);

    Camera* buffer[3];
    const char* error = nullptr;
    EXPECT_TRUE(GetCameraRegistry().GetAllCameras(buffer, 3, &error));
    // Three cameras do not fit into two slots, so the call fails and hands back a message through
    // error.
    EXPECT_FALSE(GetCameraRegistry().GetAllCameras(buffer, 2, &error));
    EXPECT_STREQ(error, "Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                        "Camera.allCamerasCount to get the needed size.");
}

TEST_F(CameraTest, RemovingCurrentCameraFallsBackToFirstOnScreen)
{
    Camera* a = NewCamera("A", 0);
    Camera* b = NewCamera("B", 1);
    CameraRegistry& registry = GetCameraRegistry();
    // B is made current explicitly, so that disabling it forces the registry to choose another
    // camera.
    registry.SetCurrentCamera(b);
    b->SetEnabled(false);
    EXPECT_EQ(registry.GetCurrentCamera(), a);
    // With A disabled as well no camera is left to fall back to, and the current one becomes null.
    registry.SetCurrentCamera(a);
    a->SetEnabled(false);
    EXPECT_EQ(registry.GetCurrentCamera(), nullptr);
}

TEST_F(CameraTest, TargetDisplayBeyondTheScreenDisablesCamera)
{
    Camera* camera = NewCamera("cam");
    // Disabled first, so that the SetEnabled(true) below really goes through enabling, where the
    // display is checked.
    camera->SetEnabled(false);
    camera->SetTargetDisplay(1);
    camera->SetEnabled(true);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(GetCameraRegistry().GetAllCamerasCount(), 0);
}

TEST_F(CameraTest, PixelRectClampsAndAspect)
{
    Camera* camera = NewCamera("cam");
    // In pixels the rect runs from x = -100 to 100 on the 200 wide screen, and clamping leaves 0
    // to 100.
    camera->SetNormalizedViewportRect(Rectf(-0.5f, 0, 1, 1));
    EXPECT_EQ(camera->GetScreenViewportRect(true), Rectf(0, 0, 100, 100));
    // A rect without height would mean dividing by zero. The aspect falls back to 1 and the camera
    // counts as not fit to render.
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 0));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);
    EXPECT_FALSE(camera->IsValidToRender());

    // The way back from pixels: 100 / 200 gives x and width 0.5, and 100x100 pixels give an aspect
    // of 1.
    camera->SetScreenViewportRect(Rectf(100, 0, 100, 100));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.5f, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.0f);
    camera->SetAspect(3);
    // Half of the wider screen is 200x100 pixels, which would give an aspect of 2 if the camera
    // still followed it.
    GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 400, 100));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 3.0f); // explicit aspect is kept
}

TEST_F(CameraTest, CheckConsistencyRepairsClipPlanes)
{
    Camera* camera = NewCamera("cam");
    // A perspective near plane is raised to at least 0.01. The far plane then has to lie 0.01
    // beyond it, so 0.005 becomes 0.02.
    camera->SetNear(0);
    camera->SetFar(0.005f);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 0.02f);

    camera->SetOrthographic(true);
    // An orthographic camera may have a negative near plane, so -1 stays. Only the far plane is
    // repaired, to -1 + 0.01 = -0.99.
    camera->SetNear(-1);
    camera->SetFar(-5);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetNear(), -1.0f);
    EXPECT_FLOAT_EQ(camera->GetFar(), -0.99f);
}

TEST_F(CameraTest, ExplicitProjectionSurvivesSettingChanges)
{
    Camera* camera = NewCamera("cam");
    Matrix4x4f explicitProj;
    explicitProj.SetOrtho(-1, 1, -1, 1, 0.5f, 50);
    camera->SetProjectionMatrix(explicitProj);
    camera->SetFov(20);
    EXPECT_EQ(camera->GetProjectionMatrix(), explicitProj);
    // The camera's own clip planes were not touched, so 0.5 and 50 can only come from the explicit
    // matrix.
    EXPECT_NEAR(camera->GetProjectionNear(), 0.5f, 1e-5f);
    EXPECT_NEAR(camera->GetProjectionFar(), 50.0f, 1e-3f);
    camera->ResetProjectionMatrix();
    EXPECT_NE(camera->GetProjectionMatrix(), explicitProj);
    // The field of view of 20 set earlier was stored and takes effect now: half of it is 10
    // degrees, and 1 / tan(10°) is about 5.67.
    EXPECT_FLOAT_EQ(camera->GetProjectionMatrix().Get(1, 1), 1.0f / std::tan(10.0f * 3.14159265f / 180.0f));

    // An off-centre projection does not replace the culling matrix.
    Matrix4x4f near1, near2;
    camera->SetProjectionMatrix(explicitProj);
    camera->CalculateProjectionWithNear(1.0f, near1);
    Matrix4x4f oblique = explicitProj;
    // Matrices are stored by column, so element 2 is row 2 of column 0: the depth row gains an x
    // term and the near plane tilts.
    oblique[2] = 0.25f;
    camera->SetProjectionMatrix(oblique);
    camera->CalculateProjectionWithNear(1.0f, near2);
    // The tilt does not show in the recomputed projection, which matches the one from the plain
    // matrix.
    EXPECT_EQ(near1, near2);
}

TEST_F(CameraTest, ConversionsRoundTrip)
{
    Camera* camera = NewCamera("cam");
    camera->GetTransform().SetPosition(Vector3f(1, 2, 3));
    // Perspective: a screen point at distance 10 lies 10 in front along its ray.
    const Vector3f centre = camera->ScreenToWorldPoint(Vector3f(100, 50, 10));
    // Pixel (100, 50) is the middle of the screen, and the unrotated camera at (1, 2, 3) looks
    // along +z, so the point is (1, 2, 3 + 10).
    EXPECT_NEAR(centre.x, 1, 1e-3f);
    EXPECT_NEAR(centre.y, 2, 1e-3f);
    EXPECT_NEAR(centre.z, 13, 1e-3f);
    bool ok = false;
    const Vector3f back = camera->WorldToScreenPoint(Vector3f(2, 2.5f, 10), &ok);
    EXPECT_TRUE(ok);
    // The z of a screen point is its distance in front of the camera, here 10 - 3 = 7, which is
    // what lets the conversion be undone.
    const Vector3f again = camera->ScreenToWorldPoint(back);
    EXPECT_NEAR(again.x, 2, 1e-3f);
    EXPECT_NEAR(again.y, 2.5f, 1e-3f);
    EXPECT_NEAR(again.z, 10, 1e-3f);
    // A point in the camera's plane cannot be projected.
    const Vector3f flat = camera->WorldToScreenPoint(Vector3f(5, 2, 3), &ok);
    // The point has the same z as the camera, so its distance is 0. The call reports failure and
    // returns the zero vector.
    EXPECT_FALSE(ok);
    EXPECT_EQ(flat, Vector3f::zero);

    camera->SetOrthographic(true);
    const Vector3f ortho = camera->ScreenToWorldPoint(Vector3f(100, 50, 10));
    EXPECT_NEAR(ortho.z, 13, 1e-3f);
    const Ray ray = camera->ViewportPointToRay(Vector3f(0.5f, 0.5f, 0));
    // Orthographic rays all run along the view direction, wherever they start.
    EXPECT_NEAR(ray.direction.z, 1, 1e-5f);
    const Vector3f viewport = camera->WorldToViewportPoint(Vector3f(1, 2, 20));
    EXPECT_NEAR(viewport.x, 0.5f, 1e-5f);
    // The depth is in world units and not scaled to 0..1: 20 - 3 = 17.
    EXPECT_NEAR(viewport.z, 17, 1e-4f);
}

TEST_F(CameraTest, LayerCullDistancesNeedExactly32)
{
    Camera* camera = NewCamera("cam");
    // One value more than allowed. The first differs from the default 0, so a partial copy would
    // be noticed.
    float values[33] = {};
    values[0] = 7;
    LogCapture log;
    EXPECT_FALSE(camera->SetLayerCullDistances(values, 33));
    EXPECT_TRUE(log.Contains(" Array needs to contain exactly 32 floats for layerCullDistances."));
    // A wrong count is refused as a whole, and the old distances stay.
    EXPECT_EQ(camera->GetLayerCullDistances()[0], 0.0f);
    EXPECT_TRUE(camera->SetLayerCullDistances(values, 32));
    EXPECT_EQ(camera->GetLayerCullDistances()[0], 7.0f);
}

TEST_F(CameraTest, HDRWarningsAtLoadOnly)
{
    Camera* camera = NewCamera("cam");
    camera->SetHDR(true);
    // The capture starts after SetHDR, so the warning found below must come from FinishLoad.
    LogCapture log;
    camera->FinishLoad(kFinishLoadFromFile);
    // No device here: the HDR format cannot be supported; no antialiasing, so no MSAA warning.
    EXPECT_TRUE(log.Contains("HDR RenderTexture format is not supported on this platform. This camera will render "
                             "without HDR buffers."));
    EXPECT_FALSE(log.Contains("MultisampleAntiAliasing"));
    // The setting is on, but the answer also depends on what the platform supports.
    EXPECT_FALSE(camera->CalculateUsingHDR());
}

TEST_F(CameraTest, CopyFromKeepsHDR)
{
    Camera* a = NewCamera("A");
    Camera* b = NewCamera("B");
    a->SetHDR(true);
    a->SetFov(33);
    a->GetTransform().SetPosition(Vector3f(4, 5, 6));
    b->CopyFrom(*a);
    // HDR is on in A and off in B, so false here shows that the copy leaves it out, while the
    // field of view and the transform's position are taken over.
    EXPECT_FALSE(b->GetHDR());
    EXPECT_FLOAT_EQ(b->GetFov(), 33.0f);
    EXPECT_EQ(b->GetTransform().GetPosition(), Vector3f(4, 5, 6));
}

TEST_F(CameraTest, SerializedFieldsRoundTripInOrder)
{
    Camera* source = NewCamera("A");
    source->SetClearFlags(3);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(Rectf(0.25f, 0, 0.5f, 1));
    source->SetOrthographic(true);
    source->SetOrthographicSize(7);
    source->SetCullingMask(0x55);
    source->SetHDR(true);
    source->SetStereoConvergence(3);

    DynamicArray<UInt8> bytes;
    {
        MemoryCacheWriter cacher(bytes);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        source->TransferCameraFields(writer); // the component part would re-own the game object
        // Ends the write before the bytes are read and their size is taken below.
        writer.GetCachedWriter().CompleteWriting();
    }
    Camera* copy = NewCamera("B");
    {
        LogCapture quiet;
        MemoryCacheReader cacher(bytes);
        BinaryObjectReader reader(0);
        reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
        // Reading uses the same transfer function as writing, so the order of the fields cannot
        // differ between the two.
        copy->TransferCameraFields(reader);
        reader.GetCachedReader().End();
    }
    EXPECT_EQ(copy->GetClearFlags(), 3u);
    EXPECT_FLOAT_EQ(copy->GetBackgroundColor().b, 0.3f);
    EXPECT_EQ(copy->GetNormalizedViewportRect(), Rectf(0.25f, 0, 0.5f, 1));
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_FLOAT_EQ(copy->GetOrthographicSize(), 7.0f);
    EXPECT_EQ(copy->GetCullingMask(), 0x55u);
    EXPECT_TRUE(copy->GetHDR());
    EXPECT_FLOAT_EQ(copy->GetStereoConvergence(), 3.0f);

    TypeTree tree;
    GenerateTypeTree(*source, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // Only the last 17 children are compared, because those of the base component come before
    // them. The names are spelled as they are stored, spaces included, so a renamed or moved field
    // fails here.
    const std::vector<std::string> tail = {
        "m_ClearFlags",        "m_BackGroundColor", "m_NormalizedViewPortRect", "near clip plane", "far clip plane",
        "field of view",       "orthographic",      "orthographic size",        "m_Depth",         "m_CullingMask",
        "m_RenderingPath",     "m_TargetTexture",   "m_TargetDisplay",          "m_HDR",           "m_OcclusionCulling",
        "m_StereoConvergence", "m_StereoSeparation"};
    // Stops the test if there are too few names; the iterator computed next would otherwise point
    // before the start.
    ASSERT_GE(names.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - (long)tail.size(), names.end()), tail);
    EXPECT_EQ(tree.m_Type, "Camera");
}

TEST(GraphicsHelper, RoundRectToInt)
{
    struct Case
    {
        Rectf in;
        IntRect out;
    };
    // Both edges are rounded and the size is their difference. In the first case x runs from -0.6
    // to 0.6, which becomes -1 to 1 and so a width of 2, though 1.2 alone would round to 1. A half
    // goes up: 10.5 becomes 11.
    const Case cases[] = {
        {Rectf(-0.6f, 0.4f, 1.2f, 1.2f), {-1, 0, 2, 2}},
        {Rectf(-5, 0, 2, 1), {-5, 0, 5, 1}}, // right edge below 0 counts from 0
        {Rectf(10.5f, 2.49f, 3, 3), {11, 2, 3, 3}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(RoundRectToInt(c.in) == c.out) << c.in.x << "," << c.in.y;
}

TEST(GraphicsHelper, PixelOrthoPlanes)
{
    Matrix4x4f m;
    MakePixelOrthoMatrix(Rectf(0, 0, 10, 10), m);
    // Ten pixels map onto the clip range -1 to 1, so the scale is 2 / 10 and the offset -1.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(m.Get(0, 3), -1.0f);
    // The depth range is near -1 and far 100, and -(far + near) / (far - near) gives -99 / 101.
    EXPECT_FLOAT_EQ(m.Get(2, 3), -99.0f / 101.0f);
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    // Near plane at z = 1 and far plane at z = -100 in view space.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(5, 5, 1)), 0.0f, 1e-4f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(5, 5, -100)), 0.0f, 1e-3f);
    // The planes face inward: a point between near and far has a positive distance.
    EXPECT_GT(planes[4].GetDistanceToPoint(Vector3f(5, 5, 0)), 0.0f);
    // Plane 0 is the left edge, at x = 0.
    EXPECT_NEAR(planes[0].GetDistanceToPoint(Vector3f(0, 5, 0)), 0.0f, 1e-5f);
}

TEST(CameraColors, LinearClearColor)
{
    const ColorRGBAf c(1, 0.5f, 0, 1);
    const ColorRGBAf linear = GetLinearClearColor(c, true);
    EXPECT_FLOAT_EQ(linear.r, 1.0f);
    // The sRGB curve applied to 0.5: ((0.5 + 0.055) / 1.055) to the power 2.4. The end points 0
    // and 1 map to themselves.
    EXPECT_NEAR(linear.g, 0.2140411f, 1e-6f);
    EXPECT_EQ(linear.b, 0.0f);
    EXPECT_EQ(linear.a, 1.0f);
    // Without linear rendering the colour passes through unchanged.
    EXPECT_EQ(GetLinearClearColor(c, false).g, 0.5f);
}
} // namespace
