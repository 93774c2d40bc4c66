// Halos, flare fades and the legacy screen GUI without a device.
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/Flare.h"
#include "Runtime/camera/GUIElements.h"
#include "Runtime/camera/Halo.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/ModuleInterfaces.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class LegacyGUITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 640, 480));
    }
    void TearDown() override
    {
        DestroyTestObjects(m_Objects);
        GetDelayedCallManager().ClearAll();
        SetGUITextHooks(GetGUITextStandInHooks());
        ResetGUITextDefaultFont();
    }
    Kavra::GameObject* NewObject(const char* name, const char* component, const char* second = nullptr)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, "Transform", component, second, nullptr);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    template<class T>
    T* NewElement(const Vector3f& position, float z = 0)
    {
        Kavra::GameObject* go = NewObject("element", T::GetClassStringStatic());
        go->GetTransform().SetPosition(Vector3f(position.x, position.y, 0));
        go->GetTransform().SetLocalPosition(Vector3f(position.x, position.y, z));
        return go->QueryComponent<T>();
    }
    std::vector<int> m_Objects;
};

TEST_F(LegacyGUITest, HaloHandlesFadeAndCulling)
{
    HaloManager* manager = NewObjectFromCode<HaloManager>(kMemBaseObject);
    EXPECT_EQ(manager->AddHalo(), 1);
    EXPECT_EQ(manager->AddHalo(), 2);
    EXPECT_EQ(manager->AddHalo(), 3);
    manager->DeleteHalo(3);
    EXPECT_EQ(manager->AddHalo(), 3);
    manager->DeleteHalo(2);
    EXPECT_EQ(manager->AddHalo(), 4);
    DestroySingleObject(manager);

    // The camera looks along -z in view space; size 5.
    struct Case
    {
        float distance;
        UInt32 layers;
        bool drawn;
        ColorRGBA32 color;
    };
    const ColorRGBA32 c(200, 100, 50, 255);
    const Case cases[] = {
        {7, 1, true, ColorRGBA32(80, 40, 20, 102)}, // f = 102: bytes times 103 / 256
        {10, 1, true, c},
        {12, 1, true, c},
        {4, 1, false, c},
        {-3, 1, false, c},
        {12, 1u << 8, false, c}, // a layer the camera does not render
        {12, 0, false, c},       // layer 32 or above
    };
    for (const Case& k : cases)
    {
        std::vector<HaloEntry> halos(1);
        halos[0].position = Vector3f(1, 2, -k.distance);
        halos[0].color = c;
        halos[0].size = 5;
        halos[0].layers = k.layers;
        HaloVertex v[HaloManager::kVerticesPerHalo];
        const int n = BuildHaloVertices(halos, Matrix4x4f::identity, ~(1u << 8), v, HaloManager::kMaxHalos);
        ASSERT_EQ(n, k.drawn ? 1 : 0) << k.distance;
        if (!k.drawn)
            continue;
        EXPECT_EQ(v[0].color, k.color) << k.distance;
        // Doubled centres at both ends, raised a third of the size.
        EXPECT_FLOAT_EQ(v[0].z, -k.distance + 0.333f * 5);
        EXPECT_FLOAT_EQ(v[20].z, v[0].z);
        EXPECT_FLOAT_EQ(v[4].x, 1 - 5.0f); // BL
        EXPECT_FLOAT_EQ(v[4].y, 2 - 5.0f);
        EXPECT_EQ(v[4].u, 0);
        EXPECT_EQ(v[4].v, 0);
    }
}

TEST_F(LegacyGUITest, FlaresFadeInAndOutByVisibility)
{
    Kavra::GameObject* go = NewObject("cam", "Camera");
    Camera* camera = go->QueryComponent<Camera>();
    FlareManager manager;
    manager.AddCamera(camera);
    const int visible = manager.AddFlare();
    const int ignored = manager.AddFlare();
    const Vector3f ahead = camera->GetPosition() + go->GetTransform().TransformDirection(Vector3f(0, 0, 10));
    manager.UpdateFlare(visible, nullptr, ahead, false, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 6);
    // Its own layer among the ignored ones: never stepped.
    manager.UpdateFlare(ignored, nullptr, ahead, false, 1, ColorRGBAf(1, 1, 1, 1), 3, 2, 6);

    manager.UpdateFades(*camera, 1.0f / 60);
    EXPECT_NEAR((*manager.GetFades(camera))[size_t(visible)], 0.05f, 1e-6f);
    for (int i = 1; i < 20; ++i)
        manager.UpdateFades(*camera, 1.0f / 60);
    EXPECT_FLOAT_EQ((*manager.GetFades(camera))[size_t(visible)], 1.0f);
    EXPECT_EQ((*manager.GetFades(camera))[size_t(ignored)], 0.0f);

    // Beyond the far plane counts as off screen: out at half the speed.
    const Vector3f far = camera->GetPosition() + go->GetTransform().TransformDirection(Vector3f(0, 0, 1e6f));
    manager.UpdateFlare(visible, nullptr, far, false, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 6);
    manager.UpdateFades(*camera, 1.0f / 60);
    EXPECT_NEAR((*manager.GetFades(camera))[size_t(visible)], 0.975f, 1e-6f);

    // A reused slot starts again from 0; a camera added again too.
    manager.DeleteFlare(visible);
    EXPECT_EQ(manager.AddFlare(), visible);
    EXPECT_EQ((*manager.GetFades(camera))[size_t(visible)], 0.0f);
    manager.RemoveCamera(camera);
    EXPECT_EQ(manager.GetFades(camera), nullptr);
}

// Hides whatever lies beyond a wall at z = 5 on the layers it is cast with.
class WallRaycast : public IRaycast
{
public:
    void BatchIntersect(const std::vector<RaycastSegment>&, std::vector<std::vector<int>>&, int) const override {}
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                 RaycastHit& hit) const override
    {
        lastMask = layerMask;
        lastDistance = distance;
        if ((layerMask & wallLayers) == 0 || direction.z <= 0.0f || origin.z + direction.z * distance < 5.0f)
            return false;
        hit.distance = (5.0f - origin.z) / direction.z;
        return true;
    }
    int wallLayers = 1;
    mutable int lastMask = 0;
    mutable float lastDistance = 0;
};

TEST_F(LegacyGUITest, FlaresBehindAColliderFadeOut)
{
    Kavra::GameObject* go = NewObject("cam", "Camera");
    go->GetTransform().SetPosition(Vector3f(0, 0, 0));
    go->GetTransform().SetRotation(Quaternionf::identity());
    Camera* camera = go->QueryComponent<Camera>();
    WallRaycast wall;
    SetIRaycast(&wall);
    FlareManager manager;
    manager.AddCamera(camera);
    const int point = manager.AddFlare();
    const int sun = manager.AddFlare();
    // Layer 0 hides (ignore layers 2); the sun shines along -z, so its ray
    // goes to +z through the wall.
    manager.UpdateFlare(point, nullptr, Vector3f(0, 0, 10), false, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 2);
    manager.UpdateFlare(sun, nullptr, Vector3f(0, 0, -1), true, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 2);
    manager.UpdateFades(*camera, 1.0f / 60);
    EXPECT_EQ((*manager.GetFades(camera))[size_t(sun)], 0.0f);
    EXPECT_EQ(wall.lastMask, ~2);
    EXPECT_EQ(wall.lastDistance, 10000.0f);
    EXPECT_EQ((*manager.GetFades(camera))[size_t(point)], 0.0f);

    // In front of the wall: seen, and the ray stops at the light.
    manager.UpdateFlare(point, nullptr, Vector3f(0, 0, 4), false, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 2);
    manager.UpdateFlare(sun, nullptr, Vector3f(0, 0, -1), true, 1, ColorRGBAf(1, 1, 1, 1), 3, 2, 1);
    manager.UpdateFades(*camera, 1.0f / 60);
    EXPECT_NEAR((*manager.GetFades(camera))[size_t(point)], 0.05f, 1e-6f);
    // The wall's layer ignored: the sun shows through it.
    EXPECT_NEAR((*manager.GetFades(camera))[size_t(sun)], 0.05f, 1e-6f);

    // Hidden again: out at half the speed.
    manager.UpdateFlare(point, nullptr, Vector3f(0, 0, 10), false, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 2);
    manager.UpdateFades(*camera, 1.0f / 60);
    EXPECT_NEAR((*manager.GetFades(camera))[size_t(point)], 0.025f, 1e-6f);
    SetIRaycast(nullptr);
}

TEST_F(LegacyGUITest, FlareImageRectangles)
{
    Flare* flare = NewObjectFromCode<Flare>(kMemBaseObject);
    flare->FinishLoad(kFinishLoadCreated);
    float u0, u1, a, b;
    flare->m_TextureLayout = 3; // 2 x 2 grid; no texture: no half-texel inset
    flare->GetImageRect(3, u0, u1, a, b);
    EXPECT_EQ(u0, 0.5f);
    EXPECT_EQ(u1, 1.0f);
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(b, 1.0f);
    flare->m_TextureLayout = 0;
    flare->GetImageRect(0, u0, u1, a, b);
    EXPECT_EQ(b, 0.5f);
    DestroySingleObject(flare);
}

// Text laid out as one 101 x 20 block.
bool FixedBlock(const GUITextLayout&, GUITextMesh& out)
{
    out.width = 101;
    out.height = 20;
    return true;
}

TEST_F(LegacyGUITest, GUITextRectangleFollowsTheAnchor)
{
    GUITextHooks hooks = GetGUITextStandInHooks();
    hooks.getCachedTextMesh = &FixedBlock;
    SetGUITextHooks(hooks);
    GUIText* text = NewElement<GUIText>(Vector3f(0.5f, 0.5f, 0));
    text->m_Anchor = 4;
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 10, 10)), Rectf(0, 0, 0, 0)); // empty text
    text->m_Text = "Hello";
    {
        // The stand-in's default font has no material: said once, on loading.
        LogCapture log;
        text->GetScreenRect(Rectf());
        text->GetScreenRect(Rectf());
        EXPECT_EQ(log.CountContaining("Couldn't load default font material!"), 1u);
    }
    // The camera rectangle is not used: the screen's size is.
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 10, 10)), Rectf(270, 230, 101, 20));
    text->m_PixelOffset = Vector2f(3, -4);
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf(273, 226, 101, 20));
    text->m_Anchor = 0; // upper left: the block hangs below the point
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf(323, 216, 101, 20));

    // Without a default font nothing is measured, and that is said each time.
    ResetGUITextDefaultFont();
    hooks.loadDefaultFont = nullptr;
    SetGUITextHooks(hooks);
    LogCapture log;
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf(0, 0, 0, 0));
    EXPECT_EQ(text->GetScreenRect(Rectf()), Rectf(0, 0, 0, 0));
    EXPECT_EQ(log.CountContaining("Couldn't load default font!"), 2u);
}

TEST_F(LegacyGUITest, GUITextureRectangleFromTransformAndInset)
{
    GUITexture* texture = NewElement<GUITexture>(Vector3f(0.5f, 0.5f, 0));
    Transform& t = texture->GetGameObject().GetTransform();
    t.SetLocalScale(Vector3f(0, 0, 1));
    texture->m_PixelInset = Rectf(-32, -32, 64, 64);
    EXPECT_EQ(texture->GetScreenRect(Rectf(0, 0, 640, 480)), Rectf(288, 208, 64, 64));
    t.SetLocalScale(Vector3f(1, 1, 1));
    texture->m_PixelInset = Rectf(0, 0, 0, 0);
    EXPECT_EQ(texture->GetScreenRect(Rectf(0, 0, 640, 480)), Rectf(0, 0, 640, 480));
}

TEST_F(LegacyGUITest, GUILayerHitTestsRegisteredElements)
{
    Kavra::GameObject* cameraObject = NewObject("cam", "Camera", "GUILayer");
    GUILayer* layer = cameraObject->QueryComponent<GUILayer>();
    Camera* camera = cameraObject->QueryComponent<Camera>();
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));

    auto square = [&](float z, int layerIndex) {
        GUITexture* e = NewElement<GUITexture>(Vector3f(0.5f, 0.5f, 0), z);
        e->GetGameObject().GetTransform().SetLocalScale(Vector3f(0, 0, 1));
        e->GetGameObject().SetLayer(unsigned(layerIndex));
        e->m_PixelInset = Rectf(-32, -32, 64, 64);
        return e;
    };
    GUITexture* low = square(1, 0);
    // Not applied before a layer renders.
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), nullptr);
    // An ID that resolves to nothing is skipped, not drawn.
    GetGUIElementRegistryPtr()->QueueChange(true, 0x7FFFFFF0);
    layer->Render();
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), low);
    // Left and bottom edges hit, right and top edges miss.
    EXPECT_EQ(layer->HitTest(Vector2f(288, 208)), low);
    EXPECT_EQ(layer->HitTest(Vector2f(352, 240)), nullptr);
    EXPECT_EQ(layer->HitTest(Vector2f(320, 272)), nullptr);
    EXPECT_EQ(layer->HitTest(Vector2f(-5, 240)), nullptr);

    GUITexture* high = square(2, 0);
    GUITexture* ignored = square(5, 2); // layer 2 never takes hits
    layer->Render();
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), high);
    (void)ignored;
    // Equal depth: the smaller instance ID wins.
    GUITexture* twin = square(2, 0);
    layer->Render();
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), high->GetInstanceID() < twin->GetInstanceID() ? high : twin);
    // Disabled: still hit until the next render.
    high->SetEnabled(false);
    twin->SetEnabled(false);
    EXPECT_NE(layer->HitTest(Vector2f(320, 240)), low);
    layer->Render();
    EXPECT_EQ(layer->HitTest(Vector2f(320, 240)), low);
}
} // namespace
