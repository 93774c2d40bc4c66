// The render-loop entry and the forward and vertex-lit loops drawing a lit
// quad on llvmpipe through both OpenGL ES devices, one-frame renderers and
// the temporary-buffer bound of a render.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GrabPass.h"
#include "Runtime/camera/IntermediateRenderer.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/tests/CameraGLFixture.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/TextureEnvironment.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"
#include "Runtime/player/QualitySettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace camera_gl_test;

namespace
{

// Turned half round the y axis: looking (or shining) down -z, at the quad's face.
Quaternionf FacingQuad()
{
    // The half turn also mirrors x: world +x ends up on the left of the screen, which matters when
    // a test moves the quad sideways.
    return AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f);
}

// One program: the light colour times the lambert term of the
// object-space normal (the quad is drawn unrotated).
std::string LitProgram(const char* lightMode, const char* colorExpr)
{
    // Both dialects share this vertex body because only their declarations differ. colorExpr is
    // pasted in as shader source, so it may use no names beyond those declared in both vertex
    // programs below.
    const std::string body =
        std::string("gl_Position = glstate_matrix_mvp * _glesVertex;\n    xlv_COLOR = ") + colorExpr + ";\n";
    // The light mode becomes the pass tag by which a render loop picks the pass. The fragment half
    // forces alpha to 1, so colorExpr decides nothing but the rgb channels.
    return std::string("Pass {\n Tags { \"LightMode\" = \"") + lightMode +
           "\" }\n"
           "Program \"vp\" {\n"
           "SubProgram \"gles \" {\n"
           "\"!!GLES\n"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
           "uniform lowp vec4 _LightColor0;\nuniform lowp vec4 _Color;\nvarying lowp vec4 xlv_COLOR;\n"
           "void main() {\n    " +
           body +
           "}\n#endif\n#ifdef FRAGMENT\nvarying lowp vec4 xlv_COLOR;\n"
           "void main() { gl_FragColor = vec4(xlv_COLOR.rgb, 1.0); }\n#endif\n\"\n}\n"
           "SubProgram \"gles3 \" {\n"
           "\"!!GLES3#version 300 es\n"
           "#ifdef VERTEX\n"
           "in vec4 _glesVertex;\nin vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
           "uniform lowp vec4 _LightColor0;\nuniform lowp vec4 _Color;\nout lowp vec4 xlv_COLOR;\n"
           "void main() {\n    " +
           body +
           "}\n#endif\n#ifdef FRAGMENT\nout lowp vec4 _glesFragData;\nin lowp vec4 xlv_COLOR;\n"
           "void main() { _glesFragData = vec4(xlv_COLOR.rgb, 1.0); }\n#endif\n\"\n}\n}\n}\n";
}

// The clamp at zero turns a quad lit from behind black instead of negative. A light straight onto
// the face gives a dot product of 1 and so the full light colour.
std::string ForwardLitShader()
{
    return "Shader \"Test/ForwardLit\" {\n Properties { _Color (\"Color\", Color) = (0, 1, 0, 1) }\n SubShader {\n" +
           LitProgram("ForwardBase", "_LightColor0 * max(0.0, dot(normalize(_glesNormal), _WorldSpaceLightPos0.xyz))") +
           " }\n}\n";
}

// A base pass lit by the main light (red channel) and an additive pass that
// adds each per-pixel light's colour.
std::string ForwardAddShader()
{
    // The additive term is the bare light colour, with no normal or distance in it, so a point
    // light's pass shows at full strength wherever the light stands.
    std::string add = LitProgram("ForwardAdd", "_LightColor0");
    // The first "Program" in the text opens the program block, after the tags, so the states land
    // between the two. Blend One One adds to the base pass instead of replacing it.
    add.insert(add.find("Program"), " Blend One One\n ZWrite Off\n");
    return "Shader \"Test/ForwardAdd\" {\n Properties { _Color (\"Color\", Color) = (0, 1, 0, 1) }\n SubShader {\n" +
           LitProgram("ForwardBase", "_LightColor0 * max(0.0, dot(normalize(_glesNormal), _WorldSpaceLightPos0.xyz))") +
           add + " }\n}\n";
}

// A vertex-lit subshader only: the material colour, so the vertex-lit loop
// is seen drawing it.
std::string VertexLitShader()
{
    // The expression uses no light, so the quad comes out in the property's default green even in
    // a scene without lights.
    return "Shader \"Test/VertexLit\" {\n Properties { _Color (\"Color\", Color) = (0, 1, 0, 1) }\n SubShader {\n" +
           LitProgram("Vertex", "_Color") + " }\n}\n";
}

// Scene fixture for one OpenGL ES device, chosen by the test parameter. SetUp() opens a device
// frame that TearDown() closes, so all renders of a test fall inside it. The helpers record the
// game objects they create in m_Owned, from which DestroyOwned() works.
class ForwardLoopGL : public SceneGL
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp() would leave just that function. The wrapper makes
        // this one return as well, before it touches a device that may not be there.
        ASSERT_NO_FATAL_FAILURE(SceneGL::SetUp());
        if (!GetSceneNodeRegistryPtr())
            CreateSceneNodeRegistry();
        // Paired with EndFrame() in TearDown(). The viewport set next is what the cameras'
        // normalized rectangles are fractions of.
        GetGfxDevice().BeginFrame();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, kSize, kSize));
        // The argument is half the side, so the quad spans -1 to 1 in x and y.
        m_Mesh = NewSquareMesh(1.0f);
    }
    void TearDown() override
    {
        // Draws still queued go before the objects they were made from, and the device frame is
        // closed before the base fixture is taken down.
        GetSceneNodeRegistry().ClearIntermediateRenderers();
        DestroyOwned();
        GetDelayedCallManager().ClearAll();
        GetGfxDevice().EndFrame();
        SceneGL::TearDown();
    }
    // The viewport is in fractions of the screen: Rectf(0.5, 0, 0.5, 1) is the right half. The
    // blue background is what the tests rely on to tell an undrawn pixel (blue 255) from one the
    // quad covers.
    Camera* NewCamera(const Rectf& viewport, int renderingPath)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        // Cameras look along their transform's +z: turned to face the quad.
        go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 4));
        go->QueryComponent<Transform>()->SetRotation(FacingQuad());
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetNormalizedViewportRect(viewport);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        camera->SetRenderingPath(renderingPath);
        return camera;
    }
    // The light shines along its rotation's +z. FacingQuad() therefore lights the face of the
    // quad, and the identity rotation lights it from behind.
    Light* NewDirectionalLight(const ColorRGBAf& color, const Quaternionf& rotation)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("light", true, 0, "Transform", "Light", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetRotation(rotation);
        Light* light = go->QueryComponent<Light>();
        light->SetType(kLightDirectional);
        light->SetColor(color);
        light->SetIntensity(1.0f);
        return light;
    }
    // EXPECT is used because a gtest ASSERT can't return from a function that yields a value.
    // After a failure here the test goes on with the unsupported shader's material.
    Kavra::Material* NewMaterial(const std::string& shaderText)
    {
        Shader* shader = MakeShader(shaderText);
        EXPECT_TRUE(shader->IsSupported());
        return MakeMaterial(shader);
    }
    // With a null camera the draw is meant for all cameras and stays in the scene registry's list,
    // which ClearIntermediateRenderers() empties. With a camera it goes to that camera's own list,
    // which the camera empties after rendering.
    void DrawQuad(Kavra::Material* material, Camera* camera)
    {
        Matrix4x4f identity;
        CreateMeshIntermediateRenderer(identity, m_Mesh, PPtr<Kavra::Material>(material), 0, true, true, 0, camera);
    }
    // Renders the offscreen cameras, then the screen cameras, and reads the screen back last, so
    // the pixels hold the finished frame.
    std::vector<uint8_t> RenderFrame()
    {
        GetCameraRegistry().RenderOffscreenCameras();
        GetCameraRegistry().RenderCameras();
        return Capture();
    }
    // Used by DrawQuad() at the time of the call. A test that destroys the mesh has to reset this
    // pointer.
    Mesh* m_Mesh = nullptr;
};

TEST_P(ForwardLoopGL, DirectionalLightLitsTheQuadInTheForwardLoop)
{
    NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    NewDirectionalLight(ColorRGBAf(1, 0.5f, 0, 1), FacingQuad());
    DrawQuad(NewMaterial(ForwardLitShader()), nullptr);
    const std::vector<uint8_t> pixels = RenderFrame();
    const uint8_t* centre = Pixel(pixels, kSize / 2, kSize / 2);
    EXPECT_GT(centre[0], 200);
    // The light's green is half its red, so a red of 240 calls for a green of 120, give or take 8.
    // Testing the ratio leaves the overall brightness free.
    EXPECT_NEAR(centre[1], centre[0] / 2, 8);
    // The light has no blue, so low blue here also shows that the quad covered the background.
    EXPECT_LT(centre[2], 8);
    const uint8_t* corner = Pixel(pixels, 1, 1);
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[2], 255);
}

// A camera clearing with a skybox: its Skybox component's material fills the
// background (drawn by the loop after the opaque objects); without one the
// background colour stands.
TEST_P(ForwardLoopGL, SkyboxFillsTheBackgroundOfASkyboxCamera)
{
    // The first render has no Skybox component yet, so it covers the fallback: skybox clear flags
    // without a material still clear to the background colour.
    Camera* camera = NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    camera->SetClearFlags(kCameraClearSkybox);
    std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_EQ(Pixel(pixels, 1, 1)[2], 255) << "no skybox material: the background colour";

    // Cull Off draws the sky geometry whichever way its faces wind, and ZWrite Off leaves the
    // depth of the scene alone. Yellow differs from the blue background in all three channels.
    Kavra::Material* sky =
        NewMaterial("Shader \"Test/Sky\" { SubShader { Pass { ZWrite Off Cull Off Color (1, 1, 0, 1) } } }");
    // The cast is unchecked: the number must be one for which AddComponent() yields a Skybox. The
    // assertion after it catches a null result and nothing else.
    Skybox* skybox = static_cast<Skybox*>(AddComponent(*camera->GetGameObjectPtr(), 45));
    ASSERT_NE(skybox, nullptr);
    skybox->SetCustomSkybox(sky);
    EXPECT_EQ(camera->GetSkyboxMaterial(), sky);
    pixels = RenderFrame();
    // Two opposite corners, so a sky that filled just part of the screen would fail.
    for (int corner : {1, kSize - 2})
    {
        const uint8_t* p = Pixel(pixels, corner, corner);
        EXPECT_GT(p[0], 250) << corner;
        EXPECT_GT(p[1], 250) << corner;
        EXPECT_LT(p[2], 5) << corner;
    }
    // Disabling the component is enough for the camera to stop reporting its material; it need not
    // be removed.
    skybox->SetEnabled(false);
    EXPECT_EQ(camera->GetSkyboxMaterial(), nullptr);
}

// A script's ClearWithSkybox: the camera's skybox over whatever the target
// holds; nothing without a camera or a skybox material.
TEST_P(ForwardLoopGL, ClearWithSkyboxDrawsTheCamerasSkybox)
{
    Camera* camera = NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    GfxDevice& device = GetGfxDevice();
    // No camera renders in this test, so nothing else would set the viewport for the clear and the
    // sky.
    device.SetViewport(0, 0, kSize, kSize);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    device.Clear(kClearColor | kClearDepth, grey, 1.0f, 0);
    // Both calls must leave the grey: the first lacks a camera, the second has one without a
    // skybox material. Grey 0.5 is 127.5 of 255 and is stored as 128, while the sky would have
    // written 255.
    ClearWithSkybox(true, nullptr);
    ClearWithSkybox(true, camera);
    EXPECT_EQ(Pixel(Capture(), 3, 3)[0], 128) << "no camera, or no skybox material: nothing drawn";

    Skybox* skybox = static_cast<Skybox*>(AddComponent(*camera->GetGameObjectPtr(), 45));
    ASSERT_NE(skybox, nullptr);
    skybox->SetCustomSkybox(
        NewMaterial("Shader \"Test/Sky\" { SubShader { Pass { ZWrite Off Cull Off Color (1, 1, 0, 1) } } }"));
    // The depth cleared first: the sky shows even where depth was near.
    device.Clear(kClearColor | kClearDepth, grey, 0.0f, 0);
    ClearWithSkybox(true, camera);
    const std::vector<uint8_t> pixels = Capture();
    for (int at : {3, kSize / 2, kSize - 4})
    {
        const uint8_t* p = Pixel(pixels, at, at);
        EXPECT_GT(p[0], 250) << at;
        EXPECT_GT(p[1], 250) << at;
        EXPECT_LT(p[2], 5) << at;
    }
}

// Unlike DrawQuad(), this goes through a game object with a mesh renderer, so the quad reaches the
// screen by way of scene culling.
TEST_P(ForwardLoopGL, SceneMeshRendererIsCulledAndDrawn)
{
    NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    NewDirectionalLight(ColorRGBAf(1, 1, 1, 1), FacingQuad());
    Kavra::GameObject* go =
        CreateGameObjectWithHideFlags("quad", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_Owned.push_back(go->GetInstanceID());
    go->QueryComponent<MeshFilter>()->SetSharedMesh(m_Mesh);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(NewMaterial(ForwardLitShader()), 0);
    // Off to the left: only the left half of the screen shows it.
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1.2f, 0, 0));
    // Must follow the changes to mesh, material and position: it brings the scene up to date with
    // them before the cameras cull it.
    Renderer::ProcessPendingSceneUpdates();
    const std::vector<uint8_t> pixels = RenderFrame();
    // Moved by 1.2, the quad spans x from 0.2 to 2.2, all of it left of the screen's centre
    // because the camera's half turn mirrors x. The second pixel, right of the centre, must keep
    // the background.
    EXPECT_GT(Pixel(pixels, kSize / 2 - 12, kSize / 2)[0], 200);
    EXPECT_EQ(Pixel(pixels, kSize / 2 + 20, kSize / 2)[2], 255);
}

// The direction towards the light is (0, 0, -1) and the normal is (0, 0, 1), so the dot product is
// -1 and the clamp makes it 0. The quad is still drawn, in black.
TEST_P(ForwardLoopGL, LightFromBehindLeavesTheQuadDark)
{
    NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    NewDirectionalLight(ColorRGBAf(1, 1, 1, 1), Quaternionf::identity());
    DrawQuad(NewMaterial(ForwardLitShader()), nullptr);
    const std::vector<uint8_t> pixels = RenderFrame();
    const uint8_t* centre = Pixel(pixels, kSize / 2, kSize / 2);
    EXPECT_LT(centre[0], 8);
    EXPECT_LT(centre[2], 8); // drawn (black), not the blue background
}

TEST_P(ForwardLoopGL, PixelLightCountDecidesTheAdditivePass)
{
    // The class has to be registered and its record initialized before CreateObjectByClassID() can
    // make the settings object.
    RegisterObjectClass<QualitySettings>();
    InitAllClassRecords();
    QualitySettings* quality = static_cast<QualitySettings*>(CreateObjectByClassID(QualitySettings::kClassID));
    quality->ResetToDefaults();
    m_Owned.push_back(quality->GetInstanceID());
    SetManagerAtIndex(kQualitySettings, quality);
    // A reference into the settings themselves, so the changes to pixelLightCount below take
    // effect at the next render without being stored again.
    QualitySetting& level = quality->GetLevelsForEditing()[(size_t)quality->GetCurrentIndex()];

    NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    // The main light is pure red and the point light pure green, so the red channel measures the
    // base pass and the green channel the additive pass.
    NewDirectionalLight(ColorRGBAf(1, 0, 0, 1), FacingQuad());
    Kavra::GameObject* go = CreateGameObjectWithHideFlags("point", true, 0, "Transform", "Light", nullptr);
    m_Owned.push_back(go->GetInstanceID());
    go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 1));
    Light* point = go->QueryComponent<Light>();
    point->SetType(kLightPoint);
    point->SetColor(ColorRGBAf(0, 1, 0, 1));
    point->SetRange(20.0f);
    Kavra::Material* material = NewMaterial(ForwardAddShader());

    // With the automatic render mode the count decides whether the point light is drawn per pixel.
    // At 0 it gets no additive pass, and this base pass shader doesn't show it either.
    level.pixelLightCount = 0;
    point->SetRenderMode(kLightRenderModeAuto);
    DrawQuad(material, nullptr);
    std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_GT(Pixel(pixels, kSize / 2, kSize / 2)[0], 200);
    EXPECT_LT(Pixel(pixels, kSize / 2, kSize / 2)[1], 8) << "no additive pass without a per-pixel light";

    // Drops the first quad, so that the second render draws one quad and not two.
    GetSceneNodeRegistry().ClearIntermediateRenderers();
    // At 1 the point light gets its additive pass, while the main light's red stays in the base
    // pass.
    level.pixelLightCount = 1;
    DrawQuad(material, nullptr);
    pixels = RenderFrame();
    EXPECT_GT(Pixel(pixels, kSize / 2, kSize / 2)[0], 200);
    EXPECT_GT(Pixel(pixels, kSize / 2, kSize / 2)[1], 100) << "the point light's additive pass";
    // Clears the manager slot before TearDown() destroys the settings object, which the slot would
    // otherwise still point to.
    SetManagerAtIndex(kQualitySettings, nullptr);
}

// There is no light in this scene: the exact green of 255 is the material colour, unscaled by
// lighting.
TEST_P(ForwardLoopGL, VertexLitPathDrawsVertexPasses)
{
    NewCamera(Rectf(0, 0, 1, 1), kRenderPathVertex);
    DrawQuad(NewMaterial(VertexLitShader()), nullptr);
    const std::vector<uint8_t> pixels = RenderFrame();
    const uint8_t* centre = Pixel(pixels, kSize / 2, kSize / 2);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 0);
}

TEST_P(ForwardLoopGL, CameraLessDrawIsDrawnByEachCameraOnceAndGoneNextFrame)
{
    Camera* left = NewCamera(Rectf(0, 0, 0.5f, 1), kRenderPathForward);
    NewCamera(Rectf(0.5f, 0, 0.5f, 1), kRenderPathForward);
    left->SetDepth(-1);
    Kavra::Material* material = NewMaterial(VertexLitShader());
    DrawQuad(material, nullptr);
    std::vector<uint8_t> pixels = RenderFrame();
    // A quarter and three quarters of the width are the centres of the two half-screen viewports,
    // where each camera sees the middle of the quad.
    EXPECT_EQ(Pixel(pixels, kSize / 4, kSize / 2)[1], 255);
    EXPECT_EQ(Pixel(pixels, 3 * kSize / 4, kSize / 2)[1], 255);

    // The player releases the frame's draws after presenting.
    GetSceneNodeRegistry().ClearIntermediateRenderers();
    pixels = RenderFrame();
    EXPECT_EQ(Pixel(pixels, kSize / 4, kSize / 2)[2], 255);
    EXPECT_EQ(Pixel(pixels, 3 * kSize / 4, kSize / 2)[2], 255);

    // A draw for one camera is drawn by that camera only, then released.
    DrawQuad(material, left);
    pixels = RenderFrame();
    EXPECT_EQ(Pixel(pixels, kSize / 4, kSize / 2)[1], 255);
    EXPECT_EQ(Pixel(pixels, 3 * kSize / 4, kSize / 2)[2], 255);
    // The camera's own list is emptied by rendering, without a call to
    // ClearIntermediateRenderers().
    EXPECT_EQ(left->GetIntermediateRenderers().GetRendererCount(), 0u);
}

TEST_P(ForwardLoopGL, DestroyedMeshDrawsNothing)
{
    NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    DrawQuad(NewMaterial(VertexLitShader()), nullptr);
    // The mesh goes after the draw was queued and before it is rendered, so the queued renderer
    // has to cope with a mesh that no longer exists. The background must show through.
    DestroyObjectImmediate(m_Mesh, true);
    m_Mesh = nullptr;
    const std::vector<uint8_t> pixels = RenderFrame();
    EXPECT_EQ(Pixel(pixels, kSize / 2, kSize / 2)[2], 255);
}

TEST_P(ForwardLoopGL, MoreThanEightTemporaryBuffersAreReportedAndAllReleased)
{
    Camera* camera = NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    if (!GetTemporaryRenderTexturePoolOrNull())
        CreateTemporaryRenderTexturePool();
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderLoop& loop = camera->GetRenderLoop();
    // Counts are compared with this starting value, so textures already taken from the pool don't
    // disturb the test.
    const size_t takenBefore = pool.GetTakenCount();
    LogCapture capture;
    // Nine is one more than the eight named in the message. The bound is reported, not enforced:
    // the ninth buffer is still added, the message appears once, and the cleanup returns all nine.
    for (int i = 0; i < 9; ++i)
    {
        RenderTexture* rt = pool.Get(16, 16, 0, 0, 0, 0, 1);
        ASSERT_NE(rt, nullptr);
        loop.AddTempBuffer(rt);
    }
    EXPECT_EQ(loop.GetTempBufferCount(), 9);
    EXPECT_EQ(capture.CountContaining("More than 8 temporary render textures"), 1u);
    loop.CleanupAfterRendering();
    EXPECT_EQ(loop.GetTempBufferCount(), 0);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore);
}

// A transparent full-screen pass that shows what its grab copied, with the
// channels turned (red to green, blue to red) so the copy is told apart
// from what lies behind; "grab" is the grab pass, "name" the texture read.
std::string GrabShader(const char* grab, const char* name)
{
    // Writes the same program in either dialect: attribute, varying, texture2D and gl_FragColor
    // for ES 2.0, and in, out, texture and a declared output for ES 3.0.
    auto program = [&](bool es3) {
        const std::string in = es3 ? "in " : "varying ";
        // The clip position divided by w runs from -1 to 1, and times 0.5 plus 0.5 makes it a
        // texture coordinate: -1 gives 0, 0 gives 0.5, 1 gives 1. Each pixel thus reads the copy
        // at its own place on the screen.
        return std::string(es3 ? "SubProgram \"gles3 \" {\n\"!!GLES3#version 300 es\n"
                               : "SubProgram \"gles \" {\n\"!!GLES\n") +
               "#ifdef VERTEX\n" + (es3 ? "in" : "attribute") +
               " vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n" + (es3 ? "out " : "varying ") +
               "highp vec4 xlv_P;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_P = gl_Position; "
               "}\n#endif\n#ifdef FRAGMENT\n" +
               (es3 ? "out lowp vec4 _glesFragData;\n" : "") + "uniform sampler2D " + name + ";\n" + in +
               "highp vec4 xlv_P;\nvoid main() {\n    lowp vec4 c = " + (es3 ? "texture(" : "texture2D(") + name +
               ", xlv_P.xy / xlv_P.w * 0.5 + 0.5);\n    " + (es3 ? "_glesFragData" : "gl_FragColor") +
               " = vec4(c.b, c.r, c.g, 1.0);\n}\n#endif\n\"\n}\n";
    };
    // The grab stands ahead of the drawing pass, which makes it pass 0 of the subshader. The
    // Transparent queue puts both after the opaque quad, and ZTest Always lets the full-screen
    // pass cover that quad although they share a plane.
    return std::string("Shader \"Test/Grab\" {\n SubShader {\n Tags { \"Queue\" = \"Transparent\" }\n ") + grab +
           "\n Pass {\n ZWrite Off ZTest Always\n Program \"vp\" {\n" + program(false) + program(true) +
           "}\n }\n }\n}\n";
}

// The red quad in the middle of the blue background, then a full-screen
// grab pass turning the colours: the quad shows green, the rest red.
TEST_P(ForwardLoopGL, GrabPassShowsWhatWasDrawnBeforeIt)
{
    NewCamera(Rectf(0, 0, 1, 1), kRenderPathForward);
    Mesh* screen = NewSquareMesh(3.0f);
    // A grab without a name publishes its copy as _GrabTexture, one with a name under that name,
    // so the shader must sample the matching texture.
    const std::pair<const char*, const char*> grabs[] = {{"GrabPass { }", "_GrabTexture"},
                                                         {"GrabPass { \"_Behind\" }", "_Behind"}};
    for (const auto& [grab, name] : grabs)
    {
        SCOPED_TRACE(grab);
        DrawQuad(NewMaterial("Shader \"Test/Red\" { SubShader { Pass { Color (1, 0, 0, 1) } } }"), nullptr);
        Matrix4x4f identity;
        CreateMeshIntermediateRenderer(identity, screen, PPtr<Kavra::Material>(NewMaterial(GrabShader(grab, name))), 0,
                                       true, true, 0, nullptr);
        const std::vector<uint8_t> pixels = RenderFrame();
        const uint8_t* centre = Pixel(pixels, kSize / 2, kSize / 2);
        // Red (1, 0, 0) becomes (0, 1, 0) at the centre and blue (0, 0, 1) becomes (1, 0, 0) in
        // the corner. Without the copy's contents neither colour would come out.
        EXPECT_LT(centre[0], 5);
        EXPECT_GT(centre[1], 250);
        EXPECT_LT(centre[2], 5);
        const uint8_t* corner = Pixel(pixels, 2, 2);
        EXPECT_GT(corner[0], 250);
        EXPECT_LT(corner[1], 5);
        EXPECT_LT(corner[2], 5);
        // Given back to the pool once the camera has rendered.
        EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
    }
}

// The grab registry driven directly: a named grab copies once per camera
// render, the unnamed one every time, sized like the active target and
// projected onto the screen by its texture matrix.
TEST_P(ForwardLoopGL, GrabTexturesFollowTheirNamesTargetsAndCamera)
{
    Camera* camera = NewCamera(Rectf(0, 0, 0.5f, 1), kRenderPathForward);
    Shader* named = MakeShader(GrabShader("GrabPass { \"_Named\" }", "_Named"));
    Shader* unnamed = MakeShader(GrabShader("GrabPass { }", "_GrabTexture"));
    ASSERT_TRUE(named->IsSupported());
    ASSERT_TRUE(unnamed->IsSupported());
    // Applies pass 0 of the first subshader, the grab itself, without drawing anything or running
    // a camera's render.
    auto grab = [](Shader* shader) {
        shader->GetRuntimeShader()->m_SubShaders[0]->m_Passes[0]->ApplyPass(0, nullptr, shader);
    };
    // Null if the name was not published, and also if what is published is not a render texture.
    auto published = [](const char* name) -> RenderTexture* {
        const Lumaform::TextureEnvironment* env = Lumaform::GetGlobalProperties()->GetTexEnv(FastPropertyName(name));
        return env ? dynamic_cast<RenderTexture*>(env->m_Texture) : nullptr;
    };
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();

    // Without a current camera nothing is taken or published.
    GetCameraRegistry().SetCurrentCamera(nullptr);
    grab(named);
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(published("_Named"), nullptr);

    GetCameraRegistry().SetCurrentCamera(camera);
    grab(named);
    RenderTexture* first = published("_Named");
    ASSERT_NE(first, nullptr);
    // The camera's pixel rectangle: the left half of the screen.
    EXPECT_EQ(first->GetWidth(), kSize / 2);
    EXPECT_EQ(first->GetHeight(), kSize);
    // A second grab under the same name within one camera render reuses the first copy: same
    // texture, and still one taken from the pool.
    grab(named);
    EXPECT_EQ(published("_Named"), first);
    EXPECT_EQ(pool.GetTakenCount(), 1u);

    // Each unnamed grab copies anew and gives back the copy before it. One named and one unnamed
    // texture remain, so the count is 2 and not 3.
    grab(unnamed);
    grab(unnamed);
    EXPECT_EQ(pool.GetTakenCount(), 2u) << "the first unnamed copy went back to the pool";
    const Lumaform::TextureEnvironment* env =
        Lumaform::GetGlobalProperties()->GetTexEnv(FastPropertyName("_GrabTexture"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->m_TexGen, 3);
    // Bias times projection, with the vertical scale +0.5 of OpenGL ES.
    const Matrix4x4f& p = camera->GetProjectionMatrix();
    // Each expected row is half the sum of the projection's own row and its w row. After the
    // division by w, x becomes 0.5 * x / w + 0.5, which takes -1 to 1 onto 0 to 1.
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_NEAR(env->m_Matrix.Get(0, column), 0.5f * (p.Get(0, column) + p.Get(3, column)), 1e-5f);
        EXPECT_NEAR(env->m_Matrix.Get(1, column), 0.5f * (p.Get(1, column) + p.Get(3, column)), 1e-5f);
    }

    // With a render texture active the copy has its size.
    RenderTexture* target = NewObjectFromCode<RenderTexture>();
    m_Owned.push_back(target->GetInstanceID());
    target->SetWidth(32);
    target->SetHeight(16);
    // The active target now sets the size: 32 by 16 instead of the camera's half of the screen.
    RenderTexture::SetActive(target, 0, -1);
    grab(unnamed);
    RenderTexture::SetActive(nullptr, 0, -1);
    ASSERT_NE(published("_GrabTexture"), nullptr);
    EXPECT_EQ(published("_GrabTexture")->GetWidth(), 32);
    EXPECT_EQ(published("_GrabTexture")->GetHeight(), 16);

    // Gives back the named and the unnamed copy together, which ends the span in which a named
    // grab is reused.
    ReleaseGrabTextures();
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    // The registry must not keep pointing to the camera that TearDown() destroys.
    GetCameraRegistry().SetCurrentCamera(nullptr);
}

// Runs each test once per device, with parameter 2 for OpenGL ES 2.0 and 3 for 3.0, so both
// dialects of the shader texts get used.
INSTANTIATE_TEST_SUITE_P(Devices, ForwardLoopGL, ::testing::Values(2, 3), DeviceName);
} // namespace
