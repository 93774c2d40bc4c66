// Shadow maps drawn on llvmpipe through the ES 3.0 device: a spot light's
// depth map against a golden image, a point light's faces, and a
// projector's pass over a renderer whose one material slot ignores
// projectors.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/Projector.h"
#include "Runtime/camera/ScreenShadowBlur.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/ShadowMapRendering.h"
#include "Runtime/camera/tests/CameraGLFixture.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/RenderTexture.h"
#include "Runtime/graphics/TemporaryRenderTexturePool.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/QualitySettings.h"
#include "tests/support/PNGFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace camera_gl_test;

namespace
{
Quaternionf AboutX(float degrees)
{
    return AxisAngleToQuaternion(Vector3f(1, 0, 0), degrees * 3.14159265f / 180.0f);
}

// The depth of each texel as grey: 32 comparisons of the shadow sampler
// against evenly spaced references count how deep the stored value lies.
const char* const kDepthViewShader = R"(Shader "Test/ShadowDepthView" {
 SubShader { Pass { ZTest Always Cull Off ZWrite Off
  Program "vp" { SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 xlv_UV;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; xlv_UV = _glesMultiTexCoord0.xy; }
#endif
#ifdef FRAGMENT
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec2 xlv_UV;
out lowp vec4 _glesFragData;
void main() {
    highp float d = 0.0;
    for (int k = 0; k < 32; ++k)
        d += texture(_ShadowMapTexture, vec3(xlv_UV, (float(k) + 0.5) / 32.0));
    _glesFragData = vec4(vec3(d / 32.0), 1.0);
}
#endif
"
 } } } }
})";

// Casts shadows (its caster pass writes depth only) and draws white.
const char* const kCasterShader = R"(Shader "Test/Caster" {
 SubShader {
  Pass { Color (1, 1, 1, 1) }
  Pass { Tags { "LightMode" = "ShadowCaster" }
   Program "vp" { SubProgram "gles3 " {
"!!GLES3#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
out lowp vec4 _glesFragData;
void main() { _glesFragData = vec4(0.0); }
#endif
"
   } } }
 }
})";

class ShadowMapGL : public SceneGL
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneGL::SetUp());
        if (!GetSceneNodeRegistryPtr())
            CreateSceneNodeRegistry();
        RegisterObjectClass<QualitySettings>();
        InitAllClassRecords();
        m_Quality = static_cast<QualitySettings*>(CreateObjectByClassID(QualitySettings::kClassID));
        m_Quality->ResetToDefaults();
        m_Owned.push_back(m_Quality->GetInstanceID());
        SetManagerAtIndex(kQualitySettings, m_Quality);
        QualitySetting& level = m_Quality->GetLevelsForEditing()[(size_t)m_Quality->GetCurrentIndex()];
        level.shadows = 1;
        level.shadowDistance = 40.0f;
        level.shadowProjection = 0;
        level.pixelLightCount = 2;
        GetGfxDevice().BeginFrame();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, kSize, kSize));
    }
    void TearDown() override
    {
        GetSceneNodeRegistry().ClearIntermediateRenderers();
        SetManagerAtIndex(kQualitySettings, nullptr);
        DestroyOwned();
        GetDelayedCallManager().ClearAll();
        GetGfxDevice().EndFrame();
        SceneGL::TearDown();
    }
    Kavra::GameObject* NewObject(const char* name, const char* component = nullptr)
    {
        Kavra::GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, "Transform", component, nullptr);
        m_Owned.push_back(go->GetInstanceID());
        return go;
    }
    // A camera above and in front of the origin, looking down at it.
    Camera* NewCamera()
    {
        Kavra::GameObject* go = NewObject("camera", "Camera");
        go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 5, -5));
        go->QueryComponent<Transform>()->SetRotation(AboutX(45));
        Camera* camera = go->QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetRenderingPath(kRenderPathForward);
        return camera;
    }
    Light* NewLight(int type, const Vector3f& position, const Quaternionf& rotation)
    {
        Kavra::GameObject* go = NewObject("light", "Light");
        go->QueryComponent<Transform>()->SetPosition(position);
        go->QueryComponent<Transform>()->SetRotation(rotation);
        Light* light = go->QueryComponent<Light>();
        light->SetType(type);
        light->SetRange(10.0f);
        light->SetSpotAngle(60.0f);
        light->SetShadows(kShadowHard);
        light->SetRenderMode(kLightRenderModeImportant);
        return light;
    }
    // A flat square lying in the xz plane, facing up.
    MeshRenderer* NewSquare(const char* name, float halfSize, const Vector3f& position,
                            const std::vector<Kavra::Material*>& materials, Mesh* mesh = nullptr)
    {
        Kavra::GameObject* go =
            CreateGameObjectWithHideFlags(name, true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
        m_Owned.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        go->QueryComponent<Transform>()->SetRotation(AboutX(-90));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh ? mesh : NewSquareMesh(halfSize));
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount((int)materials.size());
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(materials[i], (int)i);
        return renderer;
    }
    Kavra::Material* NewMaterial(const std::string& text)
    {
        Shader* shader = MakeShader(text);
        EXPECT_TRUE(shader->IsSupported()) << text;
        return MakeMaterial(shader);
    }
    // Culls the camera and draws the light's shadow map for the receivers.
    RenderTexture* RenderMap(Camera& camera, Light& light, const MinMaxAABB& receivers, CullResults& results,
                             Matrix4x4f matrices[4])
    {
        Renderer::ProcessPendingSceneUpdates();
        camera.Cull(results);
        if (!results.shadowCullData)
            return nullptr;
        const ActiveLight* active = nullptr;
        for (const ActiveLight& a : results.activeLights.lights)
            if (a.light == &light)
                active = &a;
        if (!active)
            return nullptr;
        LightShadowSetup setup(*results.shadowCullData);
        return RenderLightShadowMap(setup, *active, receivers, matrices);
    }
    // A light above a floor that casts nothing and a block that casts: the
    // light's map for the floor as receiver.
    RenderTexture* RenderBlockOverFloor(int lightType, const Vector3f& lightPosition, const Quaternionf& lightRotation,
                                        float blockHalfSize, const Vector3f& blockPosition, CullResults& results,
                                        Matrix4x4f matrices[4])
    {
        Camera* camera = NewCamera();
        Light* light = NewLight(lightType, lightPosition, lightRotation);
        Kavra::Material* caster = NewMaterial(kCasterShader);
        MeshRenderer* floor = NewSquare("floor", 3.0f, Vector3f(0, 0, 0), {caster});
        floor->SetCastShadows(false);
        NewSquare("block", blockHalfSize, blockPosition, {caster});
        return RenderMap(*camera, *light, MinMaxAABB(floor->GetWorldAABB()), results, matrices);
    }
    std::vector<uint8_t> ViewDepth(RenderTexture& map)
    {
        GfxDevice& device = GetGfxDevice();
        RenderTexture::SetActive(nullptr);
        device.SetViewport(0, 0, kSize, kSize);
        const float black[4] = {0, 0, 0, 1};
        device.Clear(kClearColor | kClearDepth, black, 1.0f, 0);
        map.SetGlobalShaderProperty("_ShadowMapTexture");
        Kavra::Material* view = NewMaterial(kDepthViewShader);
        DeviceMatrixState saved;
        saved.Save(device);
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true, device);
        view->SetPass(0);
        DrawFullScreenQuad(device);
        saved.Restore();
        return Capture();
    }
    QualitySettings* m_Quality = nullptr;
};

// A spot light straight above a small square hovering over a floor: the map
// holds the square's depth (dark, near the light) in the middle and the
// clear value around it; the floor does not cast.
TEST_P(ShadowMapGL, ShadowSmokeSpotDepthMatchesTheGoldenDepth)
{
    CullResults results;
    Matrix4x4f matrices[4];
    RenderTexture* map = RenderBlockOverFloor(kLightSpot, Vector3f(0, 4, 0), AboutX(90), 0.6f, Vector3f(0.5f, 1.5f, 0),
                                              results, matrices);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetColorFormat(), 3) << "the native shadow-map format on ES 3.0";
    EXPECT_EQ(GetGfxDevice().GetFrameStats().GetClientStats().shadowCasters, 1) << "the floor casts no shadow";
    // The block's centre through the shadow matrix lands inside the map.
    const Vector4f at = matrices[0].MultiplyVector4(Vector4f(0.5f, 1.5f, 0, 1));
    EXPECT_GT(at.x / at.w, 0.5f) << "right of the light's axis";
    EXPECT_GT(at.z / at.w, 0.0f);
    EXPECT_LT(at.z / at.w, 1.0f);

    const std::vector<uint8_t> pixels = ViewDepth(*map);
    GetTemporaryRenderTexturePool().Release(map);
    EXPECT_EQ(Pixel(pixels, 1, 1)[0], 255) << "no caster: the clear depth";
    EXPECT_LT(Pixel(pixels, kSize * 5 / 8, kSize / 2)[0], 250) << "the block, nearer the light";

    const std::string written = std::string(KAVRA_CAMERA_GL_WORK_DIR) + "/shadow_smoke-depth.png";
    int differing = 0;
    ASSERT_NO_FATAL_FAILURE(CompareWithGolden(pixels, written, KAVRA_SHADOW_SMOKE_GOLDEN, 1, 8, differing));
    EXPECT_LE(differing, kSize / 4) << "see " << written;
}

// Six faces for a point light; a caster below it lies inside the side
// planes of the downward face only.
TEST_P(ShadowMapGL, PointLightDrawsACasterIntoTheFacesThatSeeIt)
{
    CullResults results;
    Matrix4x4f matrices[4];
    RenderTexture* map = RenderBlockOverFloor(kLightPoint, Vector3f(0, 3, 0), Quaternionf::identity(), 0.3f,
                                              Vector3f(0, 1.5f, 0), results, matrices);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetDimension(), kRTDimensionCube);
    EXPECT_EQ(GetGfxDevice().GetFrameStats().GetClientStats().shadowCasters, 1);
    GetTemporaryRenderTexturePool().Release(map);
}

// No caster in reach, or no receivers: no map, nothing left taken.
TEST_P(ShadowMapGL, NoCastersOrNoReceiversGiveNoMap)
{
    Camera* camera = NewCamera();
    Light* spot = NewLight(kLightSpot, Vector3f(0, 4, 0), AboutX(90));
    Kavra::Material* caster = NewMaterial(kCasterShader);
    MeshRenderer* floor = NewSquare("floor", 3.0f, Vector3f(0, 0, 0), {caster});
    floor->SetCastShadows(false);
    const size_t taken = GetTemporaryRenderTexturePool().GetTakenCount();
    CullResults results;
    Matrix4x4f matrices[4];
    EXPECT_EQ(RenderMap(*camera, *spot, MinMaxAABB(floor->GetWorldAABB()), results, matrices), nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), taken);

    NewSquare("block", 0.6f, Vector3f(0, 1.5f, 0), {caster});
    CullResults again;
    MinMaxAABB empty;
    EXPECT_EQ(RenderMap(*camera, *spot, empty, again, matrices), nullptr);
    EXPECT_EQ(GetTemporaryRenderTexturePool().GetTakenCount(), taken);
}

// A projector straight above a square of two halves: the left half's
// material ignores projectors, so only the right half gets the projected
// colour.
TEST_P(ShadowMapGL, ProjectorSkipsSlotsThatIgnoreProjectors)
{
    Camera* camera = NewCamera();
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    Kavra::Material* plain =
        NewMaterial("Shader \"Test/Plain\" { SubShader { Pass { Cull Off Color (0.2, 0.2, 0.2, 1) } } }");
    Kavra::Material* ignoring = NewMaterial("Shader \"Test/Ignoring\" { SubShader { Tags { \"IgnoreProjector\" = "
                                            "\"True\" } Pass { Cull Off Color (0.2, 0.2, 0.2, 1) } } }");
    // Two triangles pairs: x < 0 is submesh 0, x > 0 submesh 1.
    Mesh* mesh = NewObjectFromCode<Mesh>();
    m_Owned.push_back(mesh->GetInstanceID());
    const Vector3f positions[6] = {Vector3f(-2, -2, 0), Vector3f(0, -2, 0), Vector3f(0, 2, 0),
                                   Vector3f(-2, 2, 0),  Vector3f(2, -2, 0), Vector3f(2, 2, 0)};
    const Vector3f normals[6] = {Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1),
                                 Vector3f(0, 0, -1), Vector3f(0, 0, -1), Vector3f(0, 0, -1)};
    const UInt16 left[6] = {0, 1, 2, 0, 2, 3}, right[6] = {1, 4, 5, 1, 5, 2};
    mesh->SetVertices(positions, 6);
    mesh->SetNormals(normals, 6);
    mesh->SetSubMeshCount(2);
    mesh->SetIndices(left, 6, 0, kPrimitiveTriangles, kIndicesAre16Bit);
    mesh->SetIndices(right, 6, 1, kPrimitiveTriangles, kIndicesAre16Bit);
    mesh->RecalculateBounds();
    NewSquare("halves", 2.0f, Vector3f(0, 0, 0), {ignoring, plain}, mesh);

    Kavra::GameObject* go = NewObject("projector");
    go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 4, 0));
    go->QueryComponent<Transform>()->SetRotation(AboutX(90));
    Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::kClassID));
    ASSERT_NE(projector, nullptr);
    projector->GetFrustumSettings().fieldOfView = 90.0f;
    projector->SetMaterial(NewMaterial("Shader \"Test/Projected\" { SubShader { Tags { \"Queue\" = \"Transparent\" } "
                                       "Pass { Cull Off ZWrite Off ZTest LEqual Blend One One Offset -1, -1 "
                                       "Color (0, 0.6, 0, 1) } } }"));
    // The material is known now: list the projector again at its queue.
    projector->SetEnabled(false);
    projector->SetEnabled(true);

    Renderer::ProcessPendingSceneUpdates();
    GetCameraRegistry().RenderCameras();
    const std::vector<uint8_t> pixels = Capture();
    // The camera looks down at the square from the front: its left half is
    // on the left of the frame.
    const uint8_t* l = Pixel(pixels, kSize / 2 - 8, kSize / 2);
    const uint8_t* r = Pixel(pixels, kSize / 2 + 8, kSize / 2);
    EXPECT_NEAR(l[1], 51, 6) << "the ignoring slot is drawn once only";
    EXPECT_GT(r[1], 150) << "the ordinary slot gets the projector's colour";
    EXPECT_NEAR(r[0], 51, 6);

    // A projector on a layer the camera does not render draws nothing.
    go->SetLayer(5);
    camera->SetCullingMask(~(1u << 5));
    GetCameraRegistry().RenderCameras();
    EXPECT_NEAR(Pixel(Capture(), kSize / 2 + 8, kSize / 2)[1], 51, 6);
}

// The projector's matrices: the axis lands in the middle of texture space,
// the far plane at distance 1 and the near-to-far ramp from 0 to 1.
TEST_P(ShadowMapGL, ProjectorMatricesMapItsFrustum)
{
    Kavra::GameObject* go = NewObject("projector");
    Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::kClassID));
    ASSERT_NE(projector, nullptr);
    projector->GetFrustumSettings().nearClipPlane = 1.0f;
    projector->GetFrustumSettings().farClipPlane = 11.0f;
    const ProjectorRenderData data = projector->ComputeRenderData(Matrix4x4f());
    for (float z : {1.0f, 6.0f, 11.0f})
    {
        const Vector4f uv = data.projectorMatrix.MultiplyVector4(Vector4f(0, 0, z, 1));
        EXPECT_NEAR(uv.x / uv.w, 0.5f, 1e-5f) << z;
        EXPECT_NEAR(uv.y / uv.w, 0.5f, 1e-5f) << z;
        EXPECT_NEAR(data.distanceMatrix.MultiplyVector4(Vector4f(0, 0, z, 1)).x, z / 11.0f, 1e-5f) << z;
        EXPECT_NEAR(data.clipMatrix.MultiplyVector4(Vector4f(0, 0, z, 1)).x, (z - 1.0f) / 10.0f, 1e-5f) << z;
    }
    Plane planes[6];
    ExtractProjectionPlanes(data.frustumMatrix, planes);
    EXPECT_TRUE(IntersectAABBFrustum(AABB(Vector3f(0, 0, 5), Vector3f(0.1f, 0.1f, 0.1f)), planes));
    EXPECT_FALSE(IntersectAABBFrustum(AABB(Vector3f(0, 0, -5), Vector3f(0.1f, 0.1f, 0.1f)), planes)) << "behind it";
}

// Soft shadows: the built-in blur spreads a sharp shadow edge over a few
// texels and gives the source back to the pool.
TEST_P(ShadowMapGL, BuiltinBlurSoftensAShadowEdge)
{
    std::ifstream in(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/Shadow-ScreenBlur.shader");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(MakeShader(text.str())->IsSupported());
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    RenderTexture* source =
        pool.Get(kSize, kSize, kRTDepthNone, kRTColorFormatARGB32, 0, TemporaryRenderTexturePool::kReadWriteLinear, 1);
    ASSERT_NE(source, nullptr);
    // Shadowed (black) on the left half, lit (white) on the right.
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(source);
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    device.Clear(kClearColor, white, 1.0f, 0);
    device.SetScissorRect(0, 0, kSize / 2, kSize);
    device.Clear(kClearColor, black, 1.0f, 0);
    device.DisableScissor();
    const size_t taken = pool.GetTakenCount();

    // The result takes the size of the camera that renders.
    GetCameraRegistry().SetCurrentCamera(NewCamera());
    RenderTexture* blurred = BlurScreenShadows(source, 100.0f, 4.0f, 1.0f);
    GetCameraRegistry().SetCurrentCamera(nullptr);
    ASSERT_NE(blurred, nullptr);
    ASSERT_NE(blurred, source);
    EXPECT_EQ(pool.GetTakenCount(), taken) << "the source went back, the result was taken";
    RenderTexture::SetActive(blurred);
    const std::vector<uint8_t> pixels = Capture();
    EXPECT_LT(Pixel(pixels, 4, kSize / 2)[0], 5) << "deep in the shadow";
    EXPECT_GT(Pixel(pixels, kSize - 5, kSize / 2)[0], 250) << "far into the light";
    const int edge = Pixel(pixels, kSize / 2 - 1, kSize / 2)[0];
    EXPECT_GT(edge, 20) << "light bleeds across the edge";
    EXPECT_LT(edge, 235);
    RenderTexture::SetActive(nullptr);
    pool.Release(blurred);
}

INSTANTIATE_TEST_SUITE_P(Devices, ShadowMapGL, ::testing::Values(3), DeviceName);
} // namespace
