// Halos, flares and GUI texture elements drawn through their built-in
// shaders on both devices.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/Flare.h"
#include "Runtime/camera/GUIElements.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/Halo.h"
#include "Runtime/camera/tests/CameraGLFixture.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

using namespace camera_gl_test;

namespace
{
// Draws halos, a flare, a GUI texture and GUI text on a real GL device and checks where they land.
// The fixture loads the built-in shaders, opens a frame, clears it to black and sets the matrices
// of a camera it creates; a test then draws something white and compares the centre of the capture
// with a pixel outside the shape. Text is the exception: hooks replace its subsystem and record
// the draw position in globals, which the tests share with lambdas that capture nothing.
Shader* g_GUIShader = nullptr;

class LegacyGUIGL : public MaterialsGL
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MaterialsGL::SetUp());
        MakeShader(ReadBuiltinShader("Internal-Halo.shader"));
        MakeShader(ReadBuiltinShader("Internal-Flare.shader"));
        // Kept in a global because the finder set next has to hand it out on request.
        g_GUIShader = MakeShader(ReadBuiltinShader("Internal-GUITexture.shader"));
        SetGUITextureShaderFinder([] { return g_GUIShader; });
        // Elements at a position of 0.5 are placed by this size, so the expected text origin below
        // holds only while it is 64 x 64.
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, kSize, kSize));

        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetViewport(0, 0, kSize, kSize);
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kClearColor | kClearDepth, clear, 1.0f, 0);

        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_Camera = go->QueryComponent<Camera>();
        m_CameraObject = go->GetInstanceID();
        // No camera renders in these tests, so the matrices are given to the device by hand.
        device.SetProjectionMatrix(m_Camera->GetProjectionMatrix());
        device.SetViewMatrix(m_Camera->GetWorldToCameraMatrix());
    }
    void TearDown() override
    {
        GetGfxDevice().EndFrame();
        if (Object* o = FindObjectByInstanceID(m_CameraObject))
            DestroyObjectImmediate(o, true);
        for (Object* o : m_Owned)
            DestroySingleObject(o);
        // These materials are kept between draws, so they are dropped while the device is still
        // there, and the next test builds its own.
        CleanupHaloMaterial();
        GetFlareManager().CleanupMaterial();
        CleanupGUITextureMaterial();
        SetGUITextureShaderFinder(nullptr);
        MaterialsGL::TearDown();
    }
    // Pixel data is filled first and then uploaded. The texture belongs to m_Owned and is
    // destroyed in TearDown().
    Texture2D* WhiteTexture()
    {
        Texture2D* t = NewTestTexture();
        m_Owned.push_back(t);
        EXPECT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
        std::memset(t->GetRawImageData(), 255, size_t(t->GetCompleteImageSize()));
        t->UploadTexture(true);
        t->ApplySettings();
        return t;
    }
    Camera* m_Camera = nullptr;
    int m_CameraObject = 0;
    std::vector<Object*> m_Owned;
};

TEST_P(LegacyGUIGL, HaloGlowsAroundItsPoint)
{
    HaloManager* manager = NewObjectFromCode<HaloManager>(kMemBaseObject);
    m_Owned.push_back(manager);
    const int handle = manager->AddHalo();
    // A point on the camera's forward axis projects to the middle of the screen, whatever the
    // camera's position and rotation.
    const Vector3f ahead =
        m_Camera->GetPosition() + m_Camera->GetGameObject().GetTransform().TransformDirection(Vector3f(0, 0, 20));
    // A halo is at full strength from twice its size on, here 6, so at distance 20 no fade dims
    // it.
    manager->UpdateHalo(handle, ahead, ColorRGBA32(255, 255, 255, 255), 3, 1);
    // The render settings publish the falloff; a plain white one here.
    Lumaform::GetGlobalProperties()->SetTexture(FastPropertyName("_HaloFalloff"), WhiteTexture());
    manager->RenderHalos(*m_Camera, false);
    std::vector<uint8_t> pixels = Capture();
    EXPECT_GT(Pixel(pixels, kSize / 2, kSize / 2)[0], 100);
    EXPECT_EQ(Pixel(pixels, 1, 1)[0], 0);

    // With a replacement shader nothing is drawn.
    const float clear[4] = {0, 0, 0, 1};
    // Wipes the first halo, so that 0 at the centre can only mean that the second call drew
    // nothing.
    GetGfxDevice().Clear(kClearColor | kClearDepth, clear, 1.0f, 0);
    manager->RenderHalos(*m_Camera, true);
    pixels = Capture();
    EXPECT_EQ(Pixel(pixels, kSize / 2, kSize / 2)[0], 0);
}

TEST_P(LegacyGUIGL, FlareDrawsItsImageOnceFadedIn)
{
    Flare* flare = NewObjectFromCode<Flare>(kMemBaseObject);
    m_Owned.push_back(flare);
    flare->FinishLoad(kFinishLoadCreated);
    flare->m_FlareTexture = WhiteTexture();
    flare->m_TextureLayout = 2;
    flare->m_UseFog = false;
    FlareElement element;
    element.m_Size = 20;
    element.m_Color = ColorRGBAf(1, 1, 1, 1);
    flare->m_Elements.assign(1, element);

    FlareManager& manager = GetFlareManager();
    // Fades are stored per camera, so the camera is registered before the flare is added and
    // drawn.
    manager.AddCamera(m_Camera);
    const int handle = manager.AddFlare();
    const Vector3f ahead =
        m_Camera->GetPosition() + m_Camera->GetGameObject().GetTransform().TransformDirection(Vector3f(0, 0, 10));
    manager.UpdateFlare(handle, flare, ahead, false, 1, ColorRGBAf(1, 1, 1, 1), 3, 1, 0);
    // RenderFlares() takes no camera argument; the current one in the registry tells it whose view
    // to draw.
    GetCameraRegistry().SetCurrentCamera(m_Camera);
    manager.RenderFlares();
    const std::vector<uint8_t> pixels = Capture();
    // The flare manager is shared between tests, so the flare and the camera are taken out before
    // TearDown() destroys the objects behind them.
    manager.DeleteFlare(handle);
    manager.RemoveCamera(m_Camera);
    GetCameraRegistry().SetCurrentCamera(nullptr);
    EXPECT_GT(Pixel(pixels, kSize / 2, kSize / 2)[0], 200);
    EXPECT_EQ(Pixel(pixels, 1, 1)[0], 0);
}

TEST_P(LegacyGUIGL, GUITextureElementFillsItsRectangle)
{
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("tex", true, 0, "Transform", "GUITexture", nullptr);
    GUITexture* element = go->QueryComponent<GUITexture>();
    go->GetTransform().SetPosition(Vector3f(0.5f, 0.5f, 0));
    // With no scale the rectangle comes from the pixel inset alone: around the centre at 32 it
    // runs from 24 to 40. The sample at 32 + 12 = 44 therefore lies outside.
    go->GetTransform().SetLocalScale(Vector3f(0, 0, 1));
    element->m_PixelInset = Rectf(-8, -8, 16, 16);
    element->SetTexture(WhiteTexture());
    element->RenderGUIElement(Rectf(0, 0, kSize, kSize));
    const std::vector<uint8_t> pixels = Capture();
    DestroyObjectImmediate(go, true);
    // Colour 0.5 leaves the texture as it is.
    EXPECT_GT(Pixel(pixels, kSize / 2, kSize / 2)[0], 250);
    EXPECT_EQ(Pixel(pixels, kSize / 2 + 12, kSize / 2)[0], 0);
}

// A text subsystem stand-in that records where the block is drawn.
Kavra::Material* g_FontMaterial = nullptr;
// Counts draws, and its address also serves as the mesh entry in the text test.
int g_TextDraws = 0;
Vector3f g_TextOrigin;

TEST_P(LegacyGUIGL, GUITextDrawsItsBlockAtTheAnchorInPixels)
{
    g_FontMaterial = Kavra::Material::CreateFromShader(g_GUIShader, 13);
    m_Owned.push_back(g_FontMaterial);
    g_TextDraws = 0;
    GUITextHooks hooks = GetGUITextStandInHooks();
    hooks.loadDefaultFont = [](GUITextFont& out) {
        out.valid = true;
        out.material = g_FontMaterial;
        return true;
    };
    hooks.getCachedTextMesh = [](const GUITextLayout&, GUITextMesh& out) {
        // An odd width makes the rounding visible: 32 - 50 + 50.5 = 32.5, and 33 is expected.
        out.width = 101;
        out.height = 20;
        out.entry = &g_TextDraws;
        return true;
    };
    hooks.drawCachedTextMesh = [](const GUITextMesh&, const ChannelBindings&) {
        ++g_TextDraws;
        // The block is placed through the view matrix, so transforming the origin gives its
        // position in pixels. With several passes the last draw is kept.
        g_TextOrigin = GetGfxDevice().GetViewMatrix().MultiplyPoint3(Vector3f(0, 0, 0));
    };
    SetGUITextHooks(hooks);
    // The default font is loaded once and then kept, so it is reset after the hooks are set to
    // make the new loader run.
    ResetGUITextDefaultFont();

    Kavra::GameObject* go = CreateGameObjectWithHideFlags("text", true, 0, "Transform", "GUIText", nullptr);
    GUIText* text = go->QueryComponent<GUIText>();
    go->GetTransform().SetPosition(Vector3f(0.5f, 0.5f, 0));
    // Empty text has an empty rectangle, so some text is needed.
    text->m_Text = "Hello";
    text->m_Anchor = 4;
    text->m_Alignment = 1;
    // The element changes the view matrix to place its block and has to put the old one back; the
    // last check compares against this copy.
    const Matrix4x4f viewBefore = GetGfxDevice().GetViewMatrix();
    text->RenderGUIElement(Rectf(0, 0, kSize, kSize));
    DestroyObjectImmediate(go, true);
    SetGUITextHooks(GetGUITextStandInHooks());
    ResetGUITextDefaultFont();

    // The block is drawn once for each pass of the font material.
    EXPECT_EQ(g_TextDraws, g_FontMaterial->GetPassCount());
    // (32, 32) plus the anchor offset (-50, 10) and half the block for centred lines.
    EXPECT_EQ(g_TextOrigin, Vector3f(33, 42, 0));
    EXPECT_EQ(GetGfxDevice().GetViewMatrix(), viewBefore);
}

// The values go to the fixture as GetParam() and choose the GL ES device, so each test runs twice.
INSTANTIATE_TEST_SUITE_P(Devices, LegacyGUIGL, ::testing::Values(2, 3), DeviceName);
} // namespace
