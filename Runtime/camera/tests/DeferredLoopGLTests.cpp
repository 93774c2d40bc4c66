// The deferred lighting loop drawing a plane lit by a point light on
// llvmpipe: normals and stencil in the base pass, the light's volume in the
// light buffer, the light buffer in the final pass.
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/ImageFilters.h"
#include "Runtime/camera/PrePassRenderLoop.h"
#include "Runtime/camera/tests/CameraGLFixture.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"
#include "tests/support/PNGFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace camera_gl_test;

namespace
{

std::string Pass(const char* lightMode, const char* varyings, const char* vertex, const char* fragmentDecl,
                 const char* fragment)
{
    auto program = [&](bool es3) {
        std::string v = std::string(es3 ? "in vec4 _glesVertex;\nin vec3 _glesNormal;\n"
                                        : "attribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\n") +
                        "uniform highp mat4 glstate_matrix_mvp;\n" + (es3 ? "out " : "varying ") + varyings +
                        "void main() {\n    gl_Position = glstate_matrix_mvp * _glesVertex;\n    " + vertex + "\n}\n";
        std::string f = std::string(es3 ? "out lowp vec4 _glesFragData;\nin " : "varying ") + varyings + fragmentDecl +
                        "void main() {\n    " + fragment + "\n}\n";
        if (es3)
            for (const char* from : {"gl_FragColor", "texture2D("})
                for (size_t at; (at = f.find(from)) != std::string::npos;)
                    f.replace(at, std::string(from).size(), from[0] == 'g' ? "_glesFragData" : "texture(");
        return std::string(es3 ? "SubProgram \"gles3 \" {\n\"!!GLES3#version 300 es\n"
                               : "SubProgram \"gles \" {\n\"!!GLES\n") +
               "#ifdef VERTEX\n" + v + "#endif\n#ifdef FRAGMENT\n" + f + "#endif\n\"\n}\n";
    };
    return std::string("Pass {\n Tags { \"LightMode\" = \"") + lightMode + "\" }\nProgram \"vp\" {\n" + program(false) +
           program(true) + "}\n}\n";
}

// Base pass: world normals (the plane is unrotated). Final pass: the light
// buffer's exp2-encoded light, decoded, in the red channel.
std::string DeferredShader()
{
    return "Shader \"Test/Deferred\" {\n SubShader {\n" +
           Pass("PrePassBase", "highp vec3 xlv_N;\n", "xlv_N = _glesNormal;", "",
                "gl_FragColor = vec4(normalize(xlv_N) * 0.5 + 0.5, 1.0);") +
           Pass("PrePassFinal", "highp vec4 xlv_P;\n", "xlv_P = gl_Position;", "uniform sampler2D _LightBuffer;\n",
                "highp vec3 light = -log2(texture2D(_LightBuffer, xlv_P.xy / xlv_P.w * 0.5 + 0.5).rgb);\n"
                "    gl_FragColor = vec4(min(light.r, 1.0), 0.0, 0.0, 1.0);") +
           " }\n}\n";
}

class DeferredLoopGL : public SceneGL
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneGL::SetUp());
        for (const char* name : {"Internal-BlitCopy.shader", "Internal-PrePassLighting.shader"})
            ASSERT_TRUE(MakeShader(ReadBuiltinShader(name))->IsSupported()) << name;
        if (!GetSceneNodeRegistryPtr())
            CreateSceneNodeRegistry();
        // The OpenGL ES devices report no deferred path; the loop itself runs on them.
        InstallCameraCallbacks();
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.renderLoopFlag = true;
        GetGfxDevice().BeginFrame();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, kSize, kSize));
    }
    void TearDown() override
    {
        DestroyOwned();
        ImageFilters::CleanupClass();
        CleanupPrePassResources();
        DestroyTemporaryRenderTexturePool();
        GetDelayedCallManager().ClearAll();
        GetGfxDevice().EndFrame();
        gGraphicsCaps = m_SavedCaps;
        SceneGL::TearDown();
    }
    // A 10 x 10 plane at z = 0 facing +z, as a scene mesh renderer.
    void NewPlane(Kavra::Material* material)
    {
        Mesh* mesh = NewSquareMesh(5.0f);
        Kavra::GameObject* go =
            CreateGameObjectWithHideFlags("plane", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        Renderer::ProcessPendingSceneUpdates();
    }
    Camera* NewCamera()
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        // Looking down -z at the plane from z = 8, a 90 degree view: the
        // screen spans x, y in -8..8 on the plane.
        go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 8));
        go->QueryComponent<Transform>()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f));
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetFov(90.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        camera->SetRenderingPath(kRenderPathPrePass);
        return camera;
    }
    Light* NewPointLight(const Vector3f& position, float range)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("light", true, 0, "Transform", "Light", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        Light* light = go->QueryComponent<Light>();
        light->SetType(kLightPoint);
        light->SetRange(range);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(4.0f);
        return light;
    }
    std::vector<uint8_t> RenderFrame()
    {
        GetCameraRegistry().RenderCameras();
        RenderTexture::SetActive(nullptr);
        return Capture();
    }
    GfxDeviceCaps m_SavedCaps;
};

TEST_P(DeferredLoopGL, PointLightLightsThePlaneOnlyInsideItsSphere)
{
    NewCamera();
    Shader* shader = MakeShader(DeferredShader());
    ASSERT_TRUE(shader->IsSupported());
    NewPlane(MakeMaterial(shader));
    // 1 above the plane with range 3: the lit disc on the plane has radius
    // sqrt(8) ~ 2.83 world units, 11.3 pixels.
    NewPointLight(Vector3f(0, 0, 1), 3.0f);
    const std::vector<uint8_t> pixels = RenderFrame();
    auto red = [&](int x, int y) { return (int)pixels[(size_t)(y * kSize + x) * 4]; };
    auto blue = [&](int x, int y) { return (int)pixels[(size_t)(y * kSize + x) * 4 + 2]; };
    const int c = kSize / 2;
    EXPECT_GT(red(c, c), 100);
    EXPECT_GT(red(c + 6, c), 10);
    // Outside the sphere's disc the plane (20 pixels each way) is drawn but unlit.
    for (int offset : {14, 18})
    {
        EXPECT_EQ(red(c + offset, c), 0) << offset;
        EXPECT_EQ(red(c, c - offset), 0) << offset;
        EXPECT_EQ(blue(c + offset, c), 0) << offset;
    }
    // Beyond the plane: the background.
    EXPECT_EQ(blue(c + 28, c), 255);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);

    // The light read depth from a depth-only texture of its own (drawn on
    // ES 2.0, copied on ES 3.0), not from the target's depth buffer that
    // stayed bound for the stencil test.
    const Lumaform::TextureEnvironment* env =
        Lumaform::GetGlobalProperties()->GetTexEnv(FastPropertyName("_CameraDepthTexture"));
    ASSERT_NE(env, nullptr);
    RenderTexture* source = nullptr;
    DynamicArray<Object*> textures;
    FindObjectsOfClass(kClassRenderTexture, &textures);
    for (Object* o : textures)
        if (static_cast<RenderTexture*>(o)->GetTextureID() == env->m_TextureID)
            source = static_cast<RenderTexture*>(o);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetColorFormat(), kRTColorFormatDepth);
    EXPECT_EQ(source->GetDepthFormat(), kRTDepth24);
}

TEST_P(DeferredLoopGL, ObjectsWithoutADeferredSubShaderGoToTheForwardLoop)
{
    NewCamera();
    const std::string forwardOnly = "Shader \"Test/ForwardOnly\" {\n SubShader {\n" +
                                    Pass("ForwardBase", "highp vec3 xlv_N;\n", "xlv_N = _glesNormal;", "",
                                         "gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);") +
                                    " }\n}\n";
    Shader* shader = MakeShader(forwardOnly);
    ASSERT_TRUE(shader->IsSupported());
    NewPlane(MakeMaterial(shader));
    NewPointLight(Vector3f(0, 0, 1), 3.0f);
    const std::vector<uint8_t> pixels = RenderFrame();
    const uint8_t* centre = &pixels[(size_t)(kSize / 2 * kSize + kSize / 2) * 4];
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
}

TEST_P(DeferredLoopGL, ForwardCameraWithDepthModeThreePublishesBothTextures)
{
    for (const char* name : {"Camera-DepthTexture.shader", "Camera-DepthNormalTexture.shader"})
        ASSERT_TRUE(MakeShader(ReadBuiltinShader(name))->IsSupported()) << name;
    Camera* camera = NewCamera();
    camera->SetRenderingPath(kRenderPathForward);
    camera->SetDepthTextureMode(3);
    Shader* shader = MakeShader(DeferredShader());
    NewPlane(MakeMaterial(shader));
    Lumaform::RuntimePropertySheet* globals = Lumaform::GetGlobalProperties();
    const int created = GetTemporaryRenderTexturePool().GetCreatedCount();
    RenderFrame();
    EXPECT_NE(globals->GetTexEnv(FastPropertyName("_CameraDepthTexture")), nullptr);
    EXPECT_NE(globals->GetTexEnv(FastPropertyName("_CameraDepthNormalsTexture")), nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetCreatedCount(), created + 2);
    // Returned once the camera has rendered.
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeferredLoopGL, ::testing::Values(2, 3), DeviceName);

// A point light's caster: the distance to the light over its range, packed
// into four 8-bit channels of the cube map.
const char* const kCubeCasterProgram = R"(SubProgram "gles3 " {
Keywords { "SHADOWS_CUBE" }
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _Object2World;
out highp vec3 xlv_W;
void main() {
    gl_Position = glstate_matrix_mvp * _glesVertex;
    xlv_W = (_Object2World * _glesVertex).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _LightPositionRange;
in highp vec3 xlv_W;
out lowp vec4 _glesFragData;
void main() {
    highp float d = min(length(xlv_W - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
    highp vec4 enc = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);
    _glesFragData = enc - enc.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
}
#endif
"
}
)";

// Deferred lights with shadows: a block hovering over a floor, both drawn
// by a shader whose final pass shows the decoded light as grey and whose
// caster pass writes depth.
std::string ShadowedDeferredShader()
{
    // The caster pass gets the cube-map variant too; it culls back faces, as
    // casters do by default.
    std::string caster = Pass("ShadowCaster", "highp vec3 xlv_N;\nuniform highp vec4 kavra_LightShadowBias;\n",
                              "xlv_N = _glesNormal;\n    gl_Position.z += kavra_LightShadowBias.x * gl_Position.w;", "",
                              "gl_FragColor = vec4(0.0);");
    const std::string head = "Pass {\n Tags { \"LightMode\" = \"ShadowCaster\" }\nProgram \"vp\" {\n";
    caster.replace(0, head.size(),
                   "Pass {\n Tags { \"LightMode\" = \"ShadowCaster\" }\nProgram \"vp\" {\n" +
                       std::string(kCubeCasterProgram));
    return "Shader \"Test/DeferredShadowed\" {\n SubShader {\n" +
           Pass("PrePassBase", "highp vec3 xlv_N;\nuniform highp mat4 _Object2World;\n",
                "xlv_N = (_Object2World * vec4(_glesNormal, 0.0)).xyz;", "",
                "gl_FragColor = vec4(normalize(xlv_N) * 0.5 + 0.5, 1.0);") +
           Pass("PrePassFinal", "highp vec4 xlv_P;\n", "xlv_P = gl_Position;", "uniform sampler2D _LightBuffer;\n",
                "highp vec3 light = -log2(texture2D(_LightBuffer, xlv_P.xy / xlv_P.w * 0.5 + 0.5).rgb);\n"
                "    gl_FragColor = vec4(vec3(min(light.r, 1.0)), 1.0);") +
           caster + " }\n}\n";
}

Quaternionf TiltAboutX(float degrees)
{
    return AxisAngleToQuaternion(Vector3f(1, 0, 0), degrees * 3.14159265f / 180.0f);
}

class DeferredShadowsGL : public DeferredLoopGL
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DeferredLoopGL::SetUp());
        for (const char* name : {"Internal-PrePassCollectShadows.shader", "Shadow-ScreenBlur.shader",
                                 "Shadow-ScreenBlurRotated.shader", "Camera-DepthTexture.shader"})
            ASSERT_TRUE(MakeShader(ReadBuiltinShader(name))->IsSupported()) << name;
        RegisterObjectClass<QualitySettings>();
        InitAllClassRecords();
        m_Quality = static_cast<QualitySettings*>(CreateObjectByClassID(QualitySettings::kClassID));
        m_Quality->ResetToDefaults();
        SetManagerAtIndex(kQualitySettings, m_Quality);
        QualitySetting& level = Level();
        level.shadows = 2;
        level.shadowDistance = 40.0f;
        level.shadowProjection = 0;
        level.pixelLightCount = 2;
    }
    // The scene's objects go between renders; the quality settings stay.
    void TearDown() override
    {
        SetManagerAtIndex(kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        DeferredLoopGL::TearDown();
    }
    QualitySetting& Level() { return m_Quality->GetLevelsForEditing()[(size_t)m_Quality->GetCurrentIndex()]; }
    void NewSquare(const char* name, float halfSize, const Vector3f& position, Kavra::Material* material)
    {
        Kavra::GameObject* go =
            CreateGameObjectWithHideFlags(name, true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        go->QueryComponent<Transform>()->SetRotation(TiltAboutX(-90));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(NewSquareMesh(halfSize));
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }
    // The camera above and in front of the floor, looking down at it; the
    // light shines down and towards the camera, so the block's shadow lies
    // on the floor in front of it.
    std::vector<uint8_t> RenderScene(int lightType, int shadowType)
    {
        Camera* camera = NewCamera();
        Transform* t = camera->QueryComponent<Transform>();
        t->SetPosition(Vector3f(0, 5, -5));
        t->SetRotation(TiltAboutX(45));
        camera->SetFov(60.0f);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        Kavra::Material* material = MakeMaterial(MakeShader(ShadowedDeferredShader()));
        NewSquare("floor", 3.0f, Vector3f(0, 0, 0), material);
        NewSquare("block", 0.6f, Vector3f(0, 1.5f, 0), material);
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("light", true, 0, "Transform", "Light", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, 1.5f));
        go->QueryComponent<Transform>()->SetRotation(TiltAboutX(lightType == kLightDirectional ? 110 : 100));
        Light* light = go->QueryComponent<Light>();
        light->SetType(lightType);
        light->SetRange(20.0f);
        light->SetSpotAngle(90.0f);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(lightType == kLightDirectional ? 0.5f : 4.0f);
        light->SetShadows(shadowType);
        light->SetRenderMode(kLightRenderModeImportant);
        Renderer::ProcessPendingSceneUpdates();
        return RenderFrame();
    }
    QualitySettings* m_Quality = nullptr;
};

struct ShadowPixels
{
    int lit = 0;      // bright floor
    int shadowed = 0; // dark floor inside the shadow
    int between = 0;  // neither: the blurred edge
};

ShadowPixels CountShadowPixels(const std::vector<uint8_t>& pixels)
{
    ShadowPixels counts;
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        const uint8_t* p = &pixels[i];
        if (p[2] == 255 && p[0] == 0)
            continue; // background
        if (p[0] > 150)
            ++counts.lit;
        else if (p[0] < 40)
            ++counts.shadowed;
        else
            ++counts.between;
    }
    return counts;
}

TEST_P(DeferredShadowsGL, MainDirectionalLightShadowsTheFloorAndSoftShadowsAreBlurred)
{
    const std::vector<uint8_t> hard = RenderScene(kLightDirectional, kShadowHard);
    const ShadowPixels h = CountShadowPixels(hard);
    EXPECT_GT(h.lit, 500);
    EXPECT_GT(h.shadowed, 40) << "the block's shadow on the floor";
    // The shadow falls towards the camera: below the block on screen.
    int lowest = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (Pixel(hard, x, y)[0] < 40 && Pixel(hard, x, y)[2] != 255)
                lowest = kSize - 1 - y > lowest ? kSize - 1 - y : lowest;
    EXPECT_GT(lowest, kSize / 2);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
    DestroyOwned();

    // Soft shadows: the screen-space shadows are blurred, so the edge turns
    // into a band of greys.
    const ShadowPixels soft = CountShadowPixels(RenderScene(kLightDirectional, kShadowSoft));
    EXPECT_GT(soft.between, h.between + 20);
    EXPECT_GT(soft.shadowed + soft.between, 40);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u);
    DestroyOwned();

    // A quality level with hard shadows only draws the soft light hard.
    Level().shadows = 1;
    const ShadowPixels capped = CountShadowPixels(RenderScene(kLightDirectional, kShadowSoft));
    EXPECT_GT(capped.shadowed, 40);
    EXPECT_LT(capped.between, soft.between / 4) << "not blurred";
    DestroyOwned();

    // Shadows off in the quality level: the floor under the block stays lit.
    Level().shadows = 0;
    EXPECT_EQ(CountShadowPixels(RenderScene(kLightDirectional, kShadowHard)).shadowed, 0);
}

TEST_P(DeferredShadowsGL, SpotAndPointLightsShadowTheFloor)
{
    for (int type : {kLightSpot, kLightPoint})
    {
        const ShadowPixels without = CountShadowPixels(RenderScene(type, kShadowNone));
        DestroyOwned();
        const ShadowPixels with = CountShadowPixels(RenderScene(type, kShadowHard));
        DestroyOwned();
        EXPECT_GT(with.lit, 300) << type;
        EXPECT_GT(with.shadowed, without.shadowed + 40) << type;
        EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), 0u) << type;
    }
}

// The soft directional shadow as a picture. After an intended change, look
// at deferred_shadows-*.png in the build's camera folder and copy it over
// tests/data/deferred_shadows-golden.png.
TEST_P(DeferredShadowsGL, SoftShadowFrameMatchesTheGoldenFrame)
{
    const std::vector<uint8_t> pixels = RenderScene(kLightDirectional, kShadowSoft);
    const std::string written =
        std::string(KAVRA_CAMERA_GL_WORK_DIR) + "/deferred_shadows-GLES" + std::to_string(GetParam()) + ".png";
    int differing = 0;
    ASSERT_NO_FATAL_FAILURE(CompareWithGolden(pixels, written, KAVRA_DEFERRED_SHADOWS_GOLDEN, 3, 24, differing));
    EXPECT_LE(differing, kSize * kSize / 50) << "see " << written;
}

INSTANTIATE_TEST_SUITE_P(Devices, DeferredShadowsGL, ::testing::Values(3), DeviceName);
} // namespace
