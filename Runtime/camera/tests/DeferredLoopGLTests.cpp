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
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/TextureEnvironment.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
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
} // namespace
