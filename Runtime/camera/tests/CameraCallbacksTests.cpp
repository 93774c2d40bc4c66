// What render textures and meshes drawn "now" take from the current camera,
// and global render texture properties.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test registered classes, installed camera callbacks and a new temporary pool, then
// removes what the test created.
class CameraCallbacks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered before their records are initialised, and the pool is created
        // last.
        EnsureCameraTestClasses();
        RegisterTextureClasses();
        InitAllClassRecords();
        InstallCameraCallbacks();
        CreateTemporaryRenderTexturePool();
    }
    void TearDown() override
    {
        // The pool's textures go first, while the pool still exists to destroy them.
        GetTemporaryRenderTexturePoolOrNull()->DestroyAll();
        DestroyTemporaryRenderTexturePool();
        for (int id : m_Objects)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
        // Keeps a delayed call queued by one test from reaching the next.
        GetDelayedCallManager().ClearAll();
    }
    // Holds instance ids and not pointers, so an object the test has already destroyed is looked
    // up as null and skipped.
    std::vector<int> m_Objects;
};

TEST_F(CameraCallbacks, CameraRelativeSizesFollowTheCurrentCamera)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePoolOrNull();
    GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 800, 600));
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
    m_Objects.push_back(go->GetInstanceID());
    GetCameraRegistry().SetCurrentCamera(go->QueryComponent<Camera>());
    // Zero asks for the camera's full size and -n for 1/n of it: -4 gives 800 / 4 = 200 and 600 /
    // 4 = 150. One non-positive side makes the whole request camera-relative, so 512 with -2
    // yields 800 x 300 and the 512 is ignored.
    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{0, 0, 800, 600}, {-4, -4, 200, 150}, {512, -2, 800, 300}};
    for (const Case& c : cases)
    {
        RenderTexture* rt = pool->Get(c.width, c.height, 0, 0, 0, TemporaryRenderTexturePool::kReadWriteLinear, 1);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->GetWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(rt->GetHeight(), c.expectedHeight) << c.height;
        pool->Release(rt);
    }
    // The registry outlives the test, so the current camera and the viewport are set back for
    // whatever runs next.
    GetCameraRegistry().SetCurrentCamera(nullptr);
    GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 128, 128));
}

TEST_F(CameraCallbacks, MeshesDrawnNowUseTheCurrentCamerasView)
{
    Matrix4x4f view;
    EXPECT_FALSE(GetCurrentCameraViewMatrix(view)) << "no current camera";
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
    m_Objects.push_back(go->GetInstanceID());
    // Moves the camera off the origin, so a view matrix left at identity would fail the
    // comparison.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    Camera* camera = go->QueryComponent<Camera>();
    GetCameraRegistry().SetCurrentCamera(camera);
    ASSERT_TRUE(GetCurrentCameraViewMatrix(view));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(view.GetPtr()[i], camera->GetWorldToCameraMatrix().GetPtr()[i]) << i;
    // Cleared before TearDown destroys the camera, so the registry does not keep pointing at it.
    GetCameraRegistry().SetCurrentCamera(nullptr);
}

TEST_F(CameraCallbacks, GlobalRenderTexturePropertyHasIdentityPlacement)
{
    // Remembers who started the shader runtime, so that the test shuts it down only if it was the
    // one to start it.
    const bool started = IsLumaformInitialized();
    if (!started)
        InitializeLumaform();
    RenderTexture* rt = GetTemporaryRenderTexturePoolOrNull()->Get(8, 8, 0, 0, 0, 1, 1);
    Lumaform::RuntimePropertySheet* global = Lumaform::GetGlobalProperties();
    ASSERT_NE(global, nullptr);
    const FastPropertyName name("_GrabbedScene");
    // Starts from scale 3 and offset 0.5, so the checks below pass only if setting the render
    // texture replaces the old placement.
    global->SetTextureWithPlacement(name, nullptr, 3, 3, 0.5f, 0.5f);
    global->GetTexEnv(name)->SetMatrix(Matrix4x4f::identity);
    rt->SetGlobalShaderProperty("_GrabbedScene");
    const Lumaform::TextureEnvironment* env = global->GetTexEnv(name);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->m_Texture, static_cast<ShaderTexture*>(rt));
    EXPECT_TRUE(env->m_MatrixIsIdentity);
    // Scale 1 in x and y, then offset 0 in x and y.
    const float placement[4] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(env->m_Placement[i], placement[i]);
    // The placement is also held as a shader value, which must follow the texture environment;
    // indices 0 and 2 sample one scale and one offset.
    const Lumaform::RuntimePropertySheet::TextureProperty* entry = global->FindTextureProperty(name);
    ASSERT_TRUE(entry && entry->scaleOffsetValue);
    EXPECT_EQ(entry->scaleOffsetValue[0], 1.0f);
    EXPECT_EQ(entry->scaleOffsetValue[2], 0.0f);
    GetTemporaryRenderTexturePoolOrNull()->Release(rt);
    if (!started)
        CleanupLumaform();
}
} // namespace
