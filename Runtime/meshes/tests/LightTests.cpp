/*
 * Tests the light code from a light's own settings to the culling of shadow casters, with light
 * selection, shader constants, probes, cookies, fog and the camera's shadow setup in between. The
 * tests build small scenes, hand them to one stage and compare the result with numbers that can be
 * worked out by hand. Much of what they touch is global, such as the light registry, the shader
 * keywords, the managers, the graphics device and the occlusion kit, so a test that replaces one
 * of these puts back the former value or a neutral one. The cameras stand at the origin and look
 * down -z.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/gfxdevice/BuiltinShaderParams.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/meshes/lighting/ForwardLights.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/LightCulling.h"
#include "Runtime/meshes/lighting/LightProbes.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "Runtime/meshes/shadows/CameraShadowSetup.h"
#include "Runtime/meshes/shadows/Shadows.h"
#include "Runtime/meshes/shadows/ShadowCasterCulling.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/TextureEnvironment.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"
#include "platform/occlusion/StandInOcclusionKit.h"

namespace
{
// Keeps the objects a test creates in m_Objects and empties the global light registry before and
// after each test, so that counts, such as the single light expected in SettersClampAndValidity,
// do not include lights of another test.
class LightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureMeshTestClasses();
        GetLightRegistry().Clear();
    }
    void TearDown() override { GetLightRegistry().Clear(); }

    Light* NewLight(int type, float intensity, const Vector3f& position = Vector3f::zero)
    {
        Kavra::GameObject* go =
            m_Objects.Keep(CreateGameObjectWithHideFlags("light", true, 0, "Transform", "Light", nullptr));
        // The placement comes first and TransformChanged is called by hand at the end, so that the
        // light is told of its position once its type and intensity are final.
        go->GetTransform().SetPosition(position);
        Light* light = go->QueryComponent<Light>();
        light->SetType(type);
        light->SetIntensity(intensity);
        light->TransformChanged();
        return light;
    }

    // A camera at the origin looking down -z: 90 degrees, near 1, far 100.
    void MakeView(CullingParameters& input, CameraShadowSetup& data)
    {
        // This is cos 45 degrees, half of the 90 degree view. The normals point into the view, in
        // the order left, right, bottom, top, near, far: for the point (0, 0, -10) the left plane
        // gives 0.707 x 10 = 7.07, the near plane 9 and the far plane 90, all positive.
        const float s = 0.70710678f;
        CullingInput& c = input.cullingInput;
        c.cullingPlanes[0] = Plane(Vector3f(s, 0, -s), 0);
        c.cullingPlanes[1] = Plane(Vector3f(-s, 0, -s), 0);
        c.cullingPlanes[2] = Plane(Vector3f(0, s, -s), 0);
        c.cullingPlanes[3] = Plane(Vector3f(0, -s, -s), 0);
        c.cullingPlanes[4] = Plane(Vector3f(0, 0, -1), -1);
        c.cullingPlanes[5] = Plane(Vector3f(0, 0, 1), 100);
        c.cullingPlaneCount = 6;
        c.cullingMask = 0xFFFFFFFFu;
        // Has to describe the same view as the six planes above, or the culling planes and the
        // shadow setup would disagree.
        Matrix4x4f proj;
        proj.SetPerspective(90, 1, 1, 100);
        SetupShadowCullData(Vector3f::zero, Vector3f(0, 0, -1), 1, 100, 0xFFFFFFFFu, proj, &input, data);
    }

    TestObjects m_Objects;
};

ActiveLight Record(Light* light)
{
    // Fills a record by hand for tests that do not go through CullLights. Mask and render mode are
    // copies, so a later change on the light does not reach the record by itself.
    ActiveLight a;
    a.light = light;
    a.type = light->GetType();
    a.renderMode = light->GetRenderMode();
    a.cullingMask = light->GetCullingMask();
    a.visible = 1;
    return a;
}
} // namespace

TEST_F(LightTest, SettersClampAndValidity)
{
    // Intensity is held between 0 and 8 and the spot angle between 1 and 179, so values past both
    // ends are tried: 9 comes back as 8, -1 as 0, and 200 degrees as 179.
    Light* light = NewLight(kLightSpot, 9);
    EXPECT_EQ(light->GetIntensity(), 8.0f);
    light->SetIntensity(-1);
    EXPECT_EQ(light->GetIntensity(), 0.0f);
    light->SetSpotAngle(0);
    EXPECT_EQ(light->GetSpotAngle(), 1.0f);
    light->SetSpotAngle(200);
    EXPECT_EQ(light->GetSpotAngle(), 179.0f);
    light->SetRange(0.0005f);
    EXPECT_FALSE(light->IsValidToRender());
    // The range of 0.0005 that made the spot light invalid is accepted once the same light is a
    // point light, so the check depends on the type.
    light->SetType(kLightPoint);
    EXPECT_TRUE(light->IsValidToRender());
    EXPECT_EQ(light->GetKeywordIndex(), kLightKeywordPoint);
    EXPECT_FLOAT_EQ(AttenuationCurve(0.0f), 1.0f);
    EXPECT_EQ(AttenuationCurve(1.5f), 0.0f);
    EXPECT_EQ(GetLightRegistry().GetLightCount(), 1u);
    std::vector<Light*> found;
    GetLightRegistry().GetLights(kLightPoint, 40, found);
    EXPECT_TRUE(found.empty());
    GetLightRegistry().GetLights(kLightPoint, 3, found);
    EXPECT_EQ(found.size(), 1u);
    // Disabling is enough to leave the registry; the light object itself still exists in
    // m_Objects.
    light->SetEnabled(false);
    EXPECT_EQ(GetLightRegistry().GetLightCount(), 0u);
}

TEST_F(LightTest, CullLightsOrdersAndFadesLights)
{
    Light* dirA = NewLight(kLightDirectional, 1);
    Light* dirB = NewLight(kLightDirectional, 1);
    // Intensity 8 against 1 would put this light first if brightness alone decided the order. Its
    // render mode is expected to place it behind the other two.
    Light* dirUnimportant = NewLight(kLightDirectional, 8);
    dirUnimportant->SetRenderMode(kLightRenderModeNotImportant);
    NewLight(kLightPoint, 0.005f, Vector3f(0, 0, -10));             // too dim
    Light* dim = NewLight(kLightPoint, 0.01f, Vector3f(0, 0, -10)); // just bright enough
    // 1.5 ranges outside the left plane only: offscreen with fade 0.5.
    const float s = 0.70710678f;
    // The signed distance to the left plane is 0.707 x (50 - (50 + 3 / s)) = -3, or 1.5 times the
    // range of 2, and the expected fade of 0.5 fits 2 - 1.5. The next light lies at -4, two full
    // ranges out, where nothing of the fade is left and the light is dropped.
    Light* near = NewLight(kLightPoint, 1, Vector3f(-(50 + 3 / s), 0, -50));
    near->SetRange(2);
    Light* far = NewLight(kLightPoint, 1, Vector3f(-(50 + 4 / s), 0, -50));
    far->SetRange(2);

    CullingParameters input;
    CameraShadowSetup data;
    MakeView(input, data);
    ActiveLights active;
    CullLights(input, data, active);
    // Three directional lights, the one of intensity 0.01 and the near offscreen one. The light of
    // 0.005 and the one two ranges out are missing. The records come in groups: directional
    // lights, then the visible point light, then the offscreen one.
    ASSERT_EQ(active.lights.size(), 5u);
    EXPECT_TRUE(active.hasMainLight);
    EXPECT_EQ(active.lights[0].light, dirA);
    EXPECT_EQ(active.lights[1].light, dirB);
    EXPECT_EQ(active.lights[2].light, dirUnimportant);
    EXPECT_EQ(active.numDirLights, 3);
    EXPECT_EQ(active.numPointLights, 1);
    EXPECT_EQ(active.lights[3].light, dim);
    EXPECT_TRUE(active.lights[3].visible);
    EXPECT_GT(active.lights[3].screenRect.width, 0.0f);
    EXPECT_EQ(active.numOffScreenPointLights, 1);
    EXPECT_EQ(active.lights[4].light, near);
    EXPECT_TRUE(active.lights[4].offscreen);
    EXPECT_NEAR(active.lights[4].fade, 0.5f, 1e-3f);

    // Per object: the layer must be in the light's mask, the box in its reach.
    dim->SetCullingMask(~(1u << 5));
    // The records hold their own copy of the mask, so the change just made on the light has to be
    // carried over before the selection runs.
    for (ActiveLight& a : active.lights)
        a.cullingMask = a.light->GetCullingMask();
    DynamicArray<int> indices;
    const AABB box(Vector3f(0, 0, -10), Vector3f(0.5f, 0.5f, 0.5f));
    Matrix4x4f m;
    m.SetTranslate(box.m_Center);
    const AABB local(Vector3f::zero, box.m_Extent);
    // The offscreen light is out of reach in both calls: it stands at x of about -54 with a range
    // of 2, while the box is at x = 0. That leaves the directional lights, and the dim one as well
    // when the layer is 4 instead of 5.
    CullLightsForObject(active, box, local, m, 1.0f, kRendererMesh, 1u << 5, false, false, indices);
    EXPECT_EQ(indices.size(), 3u); // the three directional lights
    indices.clear();
    CullLightsForObject(active, box, local, m, 1.0f, kRendererMesh, 1u << 4, false, false, indices);
    EXPECT_EQ(indices.size(), 4u);
}

TEST_F(LightTest, ForwardSelectionFadesThePixelLightLimit)
{
    ActiveLights active;
    const float intensities[4] = {4.5f, 3.5f, 2.5f, 0.5f}; // scores 9, 7, 5, 1 in white × 2
    for (float intensity : intensities)
    {
        Light* light = NewLight(kLightPoint, intensity);
        light->SetColor(ColorRGBAf(2, 2, 2, 1));
        active.lights.push_back(Record(light));
    }
    // These are positions in active.lights, not sorted by brightness, so the expected order 0, 1
    // has to come from the scores.
    const int indices[4] = {3, 1, 0, 2};
    ForwardLightsObject object;
    DynamicArray<UInt8> buffer;
    SelectForwardLights(buffer, indices, 4, active, object, false, false, false, 2, false, ColorRGBAf(1, 1, 1, 1));
    // The block lies in the buffer's own bytes, so this reference is good only until the buffer is
    // cleared or refilled.
    const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data());
    EXPECT_EQ(buffer.size(), block.GetByteSize());
    ASSERT_EQ(block.addLightCount, 2);
    ASSERT_EQ(block.vertexLightCount, 3);
    EXPECT_EQ(block.GetLights()[0], &active.lights[0]);
    EXPECT_EQ(block.GetLights()[1], &active.lights[1]);
    // The expected blend follows from the scores 9, 7 and 5: (7 - 5) / (9 - 5 + 0.001) = 2 /
    // 4.001. Light 1 shares its contribution between two roles and so appears twice, as the last
    // pixel light and as the first vertex light.
    EXPECT_NEAR(block.lastAddLightBlend, 2.0f / 4.001f, 1e-5f);
    EXPECT_EQ(block.GetVertexLights()[0], &active.lights[1]);
    EXPECT_EQ(block.GetVertexLights()[1], &active.lights[2]);
    EXPECT_EQ(block.GetVertexLights()[2], &active.lights[3]);
    // White ambient gives 2 x sqrt(pi) = 3.5449077 in the first term. Multiplied by the 0.2820948
    // that the shader constants test expects, it comes back to 1.
    EXPECT_FLOAT_EQ(block.sh[0], 3.5449077f);
    EXPECT_EQ(block.mainLight, nullptr);

    // An important light is per pixel even with a pixel light count of 0,
    // and a vertex light when the subshader has no additive pass.
    active.lights[0].renderMode = kLightRenderModeImportant;
    buffer.clear();
    // Only one index is passed, and indices[0] is 3, so the important light 0 is not among the
    // candidates and no pixel light results.
    SelectForwardLights(buffer, indices, 1, active, object, false, false, false, 0, false, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(reinterpret_cast<const ForwardLightsBlock*>(buffer.data())->addLightCount, 0);
    const int first[1] = {0};
    buffer.clear();
    SelectForwardLights(buffer, first, 1, active, object, false, false, false, 0, false, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(reinterpret_cast<const ForwardLightsBlock*>(buffer.data())->addLightCount, 1);
    buffer.clear();
    SelectForwardLights(buffer, first, 1, active, object, false, false, false, 0, true, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(reinterpret_cast<const ForwardLightsBlock*>(buffer.data())->vertexLightCount, 1);

    // Lightmapped objects keep only pixel lights; a fifth vertex candidate goes to SH.
    active.lights[0].renderMode = kLightRenderModeAuto;
    // This makes six lights. Growing the vector may move its records, and blocks built earlier
    // hold pointers into it, so each check from here on reads a freshly built block.
    for (int i = 0; i < 2; ++i)
        active.lights.push_back(Record(NewLight(kLightPoint, 0.1f)));
    const int six[6] = {0, 1, 2, 3, 4, 5};
    buffer.clear();
    SelectForwardLights(buffer, six, 6, active, object, true, false, false, 0, false, ColorRGBAf(0, 0, 0, 1));
    EXPECT_EQ(reinterpret_cast<const ForwardLightsBlock*>(buffer.data())->vertexLightCount, 0);
    buffer.clear();
    SelectForwardLights(buffer, six, 6, active, object, false, false, false, 0, false, ColorRGBAf(0, 0, 0, 1));
    const ForwardLightsBlock& many = *reinterpret_cast<const ForwardLightsBlock*>(buffer.data());
    EXPECT_EQ(many.vertexLightCount, 4);
    // The ambient colour is black here, so a first SH term above 0 has to come from the lights
    // that found no vertex slot.
    EXPECT_GT(many.sh[0], 0.0f);
}

TEST_F(LightTest, ShaderConstantsShadowsAndLightMatrix)
{
    BuiltinShaderParamValues params;
    // The first three floats are 1, one constant term per colour channel, and the rest are 0. Each
    // channel's vector is then expected to hold 1 / (2 x sqrt(pi)) = 0.2820948 in w and 0 in x.
    // The loop relies on the three vectors of a group having consecutive indices.
    float sh[kSHCoefficientFloats] = {1, 1, 1};
    SetSHConstants(sh, params);
    const int shAr = GetBuiltinVectorParamIndex("kavra_SHAr");
    const int shBr = GetBuiltinVectorParamIndex("kavra_SHBr");
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_FLOAT_EQ(params.GetVector(shAr + c)[3], 0.2820948f);
        EXPECT_EQ(params.GetVector(shAr + c)[0], 0.0f);
        EXPECT_EQ(params.GetVector(shBr + c)[2], 0.0f);
    }

    Vector4f fade, center;
    ShadowFadeCamera camera;
    camera.farClip = 100;
    camera.position = Vector3f(1, 2, 3);
    // The distance of 50 is below the far clip of 100, so y = 100 / 50. The fade covers the last
    // fifth, from 40 to 50, which gives z = 1 / 10 and w = -40 / 10. A strength of 0.25 leaves x
    // at 0.75.
    EXPECT_FALSE(CalculateShadowFade(camera, 50, 0.25f, false, fade, center));
    EXPECT_FLOAT_EQ(fade.x, 0.75f);
    EXPECT_FLOAT_EQ(fade.y, 2.0f);
    EXPECT_FLOAT_EQ(fade.z, 0.1f);
    EXPECT_FLOAT_EQ(fade.w, -4.0f);
    EXPECT_EQ(center, Vector4f(1, 2, 3, 0));
    // Stable projection, 90 degrees: the sphere moves 0.2 d forward and shrinks to 0.8 d.
    camera.fieldOfView = 90;
    EXPECT_TRUE(CalculateShadowFade(camera, 50, 1, true, fade, center));
    EXPECT_FLOAT_EQ(center.z, 3.0f - 10.0f);
    EXPECT_FLOAT_EQ(fade.w, -(40.0f - 10.0f) / 10.0f);
    // A shadow distance of 0 leaves no radius and takes the branch without divisions: y is
    // infinite and w is a constant 1.
    CalculateShadowFade(camera, 0, 1, false, fade, center);
    EXPECT_TRUE(std::isinf(fade.y));
    EXPECT_EQ(fade.w, 1.0f);

    ClearShadowKeywords();
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex("SHADOWS_OFF")));
    // A soft shadow type with softAllowed false must leave the soft keyword off. A point light
    // outside screen space selects the cube keyword.
    SetShadowKeywords(kLightPoint, kShadowSoft, false, false);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex("SHADOWS_OFF")));
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex("SHADOWS_CUBE")));
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(GetShaderKeywordIndex("SHADOWS_SOFT")));
    ClearShadowKeywords();

    Light* spot = NewLight(kLightSpot, 1);
    spot->SetSpotAngle(90);
    spot->SetRange(1);
    Matrix4x4f m;
    ComputeLightMatrix(*spot, m);
    // A cone of 90 degrees is 2 x tan(45) = 2 wide at depth 1, which is the factor expected on z
    // in the row that yields w. The 0 beside it makes w vanish at the light itself.
    EXPECT_NEAR(m.Get(3, 2), 2.0f, 1e-5f);
    EXPECT_NEAR(m.Get(3, 3), 0.0f, 1e-6f);
    SetLightKeyword(*spot);
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(kLightKeywordSpot));
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(kLightKeywordPoint));
    g_ShaderKeywords.Disable(kLightKeywordSpot);

    Light* directional = NewLight(kLightDirectional, 1);
    Matrix4x4f kept;
    // The 7 is a marker: a directional light is expected to leave the passed matrix untouched, so
    // the value must still be there after the call.
    kept.SetScale(7, 7, 7);
    ComputeLightMatrix(*directional, kept);
    EXPECT_EQ(kept.Get(0, 0), 7.0f);
}

TEST_F(LightTest, RenderSettingsClampsAndFog)
{
    RenderSettings* settings = m_Objects.Keep(NewObjectFromCode<RenderSettings>());
    EXPECT_FLOAT_EQ(settings->GetAmbientLight().r, 0.2f);
    settings->SetFogDensity(1.5f);
    settings->CheckConsistency();
    EXPECT_EQ(settings->GetFogDensity(), 1.0f);
    // Fog is still off at this point, so the factor is 0 even with a density of 1 at distance 10.
    EXPECT_EQ(settings->CalculateFogFactor(10), 0.0f);
    settings->SetUseFog(true);
    settings->SetFogDensity(0.1f);
    // Density 0.1 times distance 10 is 1, so the expected factor is 1 - exp(-1), about 0.632.
    EXPECT_NEAR(settings->CalculateFogFactor(10), 1.0f - std::exp(-1.0f), 1e-6f);
}

// The light's texture reaches "_LightTexture0" by the name's current id, also
// after a restart of the shader runtime has given the names new ids.
TEST_F(LightTest, LightTextureFollowsPropertyNamesAcrossShaderRuntimeRestarts)
{
    static const bool textures = [] {
        RegisterTextureClasses();
        InitAllClassRecords();
        return true;
    }();
    (void)textures;
    Texture2D* cookie = m_Objects.Keep(NewObjectFromCode<Texture2D>(kMemTexture));
    Light* light = NewLight(kLightSpot, 1);
    light->SetCookie(cookie);
    ASSERT_EQ(light->GetAttenuationTexture(), cookie);
    RecordingGfxDevice device;
    // The loop restarts the shader runtime, so the test remembers whether it was running and
    // leaves it in that state.
    const bool started = IsLumaformInitialized();
    // The first round interns the light texture's name first, the second puts another name before
    // it, so the name can get a different id in each round. Code that held on to the id from the
    // first round would then set the texture under the wrong name in the second.
    for (const char* internedFirst : {"_LightTexture0", "_InternedBeforeTheLightTexture"})
    {
        if (IsLumaformInitialized())
            CleanupLumaform();
        InitializeLumaform();
        const FastPropertyName first(internedFirst);
        SetLightPropsToShader(device, *light, 1.0f);
        const Lumaform::TextureEnvironment* env =
            Lumaform::GetGlobalProperties()->GetTexEnv(FastPropertyName("_LightTexture0"));
        ASSERT_NE(env, nullptr) << internedFirst;
        EXPECT_EQ(env->m_Texture, static_cast<ShaderTexture*>(cookie)) << internedFirst;
    }
    CleanupLumaform();
    if (started)
        InitializeLumaform();
}

namespace
{
// Probes 0-3 at the corners of the unit tetrahedron (probe 3 at the origin,
// so the inner cell's matrix is the identity), each with sh[0] = its number
// plus 1; an outer cell below the hull face z = 0 solved along rays (0, 0, -1).
LightProbes* MakeProbes(TestObjects& objects, std::vector<LightProbeTetrahedron> cells, int hullRays = 4)
{
    // The number of hull rays is a parameter so that a test can pass fewer than the four probes
    // need. The other data is the same for each caller, which keeps the expected sums comparable.
    LightProbes* probes = objects.Keep(NewObjectFromCode<LightProbes>());
    std::vector<Vector3f> positions = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
    std::vector<LightProbeCoefficients> sh(4);
    for (int i = 0; i < 4; ++i)
        sh[(size_t)i].sh[0] = float(i + 1);
    probes->SetData(positions, sh, cells, std::vector<Vector3f>((size_t)hullRays, Vector3f(0, 0, -1)));
    return probes;
}

LightProbeTetrahedron InnerCell()
{
    // With an identity matrix the first three weights are the point's x, y and z, and the fourth
    // is what remains to 1: (0.25, 0.25, 0.25) gives each probe 0.25. A neighbour of -1 means that
    // no cell lies beyond that face.
    LightProbeTetrahedron t;
    t.indices[0] = 0, t.indices[1] = 1, t.indices[2] = 2, t.indices[3] = 3;
    t.neighbors[0] = t.neighbors[1] = t.neighbors[2] = t.neighbors[3] = -1;
    for (int r = 0; r < 3; ++r)
        t.matrix.m[r][r] = 1.0f;
    return t;
}

// Hull face (3, 0, 1) in the plane z = 0, outward towards -z; a quadratic
// cell with a = 0, b = 1, c = z, so t = -z.
LightProbeTetrahedron OuterCell()
{
    // The -2 in the fourth index marks a cell outside the hull, which blends three probes only.
    // Its fourth neighbour leads back to cell 0, so a list that uses both cells has to put the
    // inner one first.
    LightProbeTetrahedron t;
    t.indices[0] = 3, t.indices[1] = 0, t.indices[2] = 1, t.indices[3] = -2;
    t.neighbors[0] = t.neighbors[1] = t.neighbors[2] = -1;
    t.neighbors[3] = 0;
    t.matrix.m[1][3] = 1.0f;
    t.matrix.m[2][2] = 1.0f;
    return t;
}
} // namespace

TEST_F(LightTest, LightProbesWalkTheCellsAndBlendTheirProbes)
{
    LightProbeTetrahedron inner = InnerCell();
    inner.neighbors[2] = 1; // across the face z = 0 (opposite probe 2) lies the outer cell
    LightProbes* probes = MakeProbes(m_Objects, {inner, OuterCell()});
    ASSERT_EQ(probes->GetCellCount(), 2);
    float sh[27], w[4], t;

    struct Case
    {
        const char* name;
        Vector3f position;
        int start;
        int cell;
        float sh0;
        float w[4];
    };
    // The outer point (0.2, 0.3, -3) goes back along its ray to (0.2, 0.3, 0) on the face. There
    // probe 0 weighs 0.2, probe 1 weighs 0.3 and probe 3, at the origin, the remaining 0.5. With
    // first terms of 1, 2 and 4 the sum is 0.2 + 0.6 + 2 = 2.8. The inner point gets the mean of 1
    // to 4, which is 2.5.
    const Case cases[] = {
        {"inside", Vector3f(0.25f, 0.25f, 0.25f), -1, 0, 2.5f, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"start 1000 starts from cell 0", Vector3f(0.25f, 0.25f, 0.25f), 1000, 0, 2.5f, {0.25f, 0.25f, 0.25f, 0.25f}},
        // Outside the hull below the face: weights of probes 3, 0 and 1.
        {"outer cell", Vector3f(0.2f, 0.3f, -3.0f), -1, 1, 0.5f * 4 + 0.2f * 1 + 0.3f * 2, {0.5f, 0.2f, 0.3f, 0.0f}},
        {"outer cell, started there",
         Vector3f(0.2f, 0.3f, -3.0f),
         1,
         1,
         0.5f * 4 + 0.2f * 1 + 0.3f * 2,
         {0.5f, 0.2f, 0.3f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // Goes in as the cell to start from and comes back as the cell found, so each case needs
        // its own copy.
        int cell = c.start;
        probes->GetInterpolatedLightProbe(c.position, nullptr, sh, cell, w, &t);
        EXPECT_EQ(cell, c.cell) << c.name;
        EXPECT_NEAR(sh[0], c.sh0, 1e-4f) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(w[i], c.w[i], 1e-4f) << c.name << " weight " << i;
    }
    int cell = -1;
    probes->GetInterpolatedLightProbe(Vector3f(0.2f, 0.3f, -3.0f), nullptr, sh, cell, w, &t);
    // t tells how far along the ray (0, 0, -1) the point lies from the face z = 0, so z = -3 gives
    // 3.
    EXPECT_NEAR(t, 3.0f, 1e-5f);

    // Past a face with no neighbour: not found, all zeros.
    cell = -1;
    // At (2, 2, 2) the fourth weight is 1 - 6 = -5. That leads across the face opposite probe 3,
    // where the inner cell has no neighbour.
    probes->GetInterpolatedLightProbe(Vector3f(2, 2, 2), nullptr, sh, cell);
    EXPECT_EQ(cell, -1);
    EXPECT_EQ(sh[0], 0.0f);
}

TEST_F(LightTest, LightProbesRefuseCellsOutsideTheirArrays)
{
    float sh[27], w[4];
    // Starts at a value that is neither -1 nor a cell of these probes, so the check below shows
    // that the call wrote it.
    int cell = 5;
    // Probes but no cells: zeros, cell -1, weights 0.
    LightProbes* empty = MakeProbes(m_Objects, {});
    empty->GetInterpolatedLightProbe(Vector3f::zero, nullptr, sh, cell, w);
    EXPECT_EQ(cell, -1);
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 0.0f);

    LightProbeTetrahedron pastTheProbes = InnerCell();
    pastTheProbes.indices[1] = 7;
    LightProbeTetrahedron negative = InnerCell();
    negative.indices[0] = -3;
    struct Case
    {
        const char* name;
        std::vector<LightProbeTetrahedron> cells;
        int hullRays;
    };
    // Four probes allow the indices 0 to 3, so 7 and -3 are out of range. In the third case the
    // indices are fine, but there are three hull rays for four probes. A refusal covers the whole
    // set: the third case loses its good inner cell as well, and the cell count is 0.
    const Case cases[] = {
        {"probe index past the probes", {pastTheProbes}, 4},
        {"negative probe index", {negative}, 4},
        {"outer cell without a hull ray per probe", {InnerCell(), OuterCell()}, 3},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        LightProbes* probes = MakeProbes(m_Objects, c.cells, c.hullRays);
        EXPECT_EQ(log.CountContaining("the probes are not used"), 1u) << c.name;
        EXPECT_EQ(probes->GetCellCount(), 0) << c.name;
        // Cell 0 would be a plausible start had the data been accepted, so the -1 below has to
        // come from the refusal.
        cell = 0;
        probes->GetInterpolatedLightProbe(Vector3f(0.2f, 0.3f, -3.0f), nullptr, sh, cell);
        EXPECT_EQ(cell, -1) << c.name;
    }

    LogCapture log;
    LightProbes* probes = MakeProbes(m_Objects, {InnerCell()});
    // One probe takes 27 floats, so 26 of them make 26 / 27 = 0 whole sets, the 0 in the message.
    // The old coefficients must survive the refused call.
    const float values[26] = {};
    probes->SetCoefficients(values, 26);
    EXPECT_EQ(log.CountContaining("Number of coefficient sets (0) has to be equal to current light probe count (4)."),
              1u);
    EXPECT_EQ(probes->GetCoefficients()[0].sh[0], 1.0f);
}

TEST_F(LightTest, CookiesOfTheWrongKindAndLinearColour)
{
    static const bool textures = [] {
        RegisterTextureClasses();
        InitAllClassRecords();
        return true;
    }();
    (void)textures;
    Texture2D* flat = m_Objects.Keep(NewObjectFromCode<Texture2D>(kMemTexture));
    ASSERT_TRUE(flat->InitTexture(64, 64, kTexFormatARGB32, 0));
    Texture2D* wide = m_Objects.Keep(NewObjectFromCode<Texture2D>(kMemTexture));
    ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatARGB32, 0));

    // A point light takes cube cookies only: the 2D one goes, "POINT" stays.
    Light* point = NewLight(kLightPoint, 1);
    point->SetCookie(flat);
    EXPECT_EQ(point->GetCookie(), nullptr);
    EXPECT_EQ(point->GetKeywordIndex(), kLightKeywordPoint);
    EXPECT_EQ(point->GetAttenuationKind(), kLightAttenPoint);

    // A spot cookie must be square: reported, dropped, the default cookie used.
    Light* spot = NewLight(kLightSpot, 1);
    LogCapture log;
    spot->SetCookie(wide);
    EXPECT_EQ(log.CountContaining("Spotlight cookies must be square (width and height must be equal)"), 1u);
    EXPECT_EQ(spot->GetCookie(), nullptr);
    EXPECT_EQ(spot->GetKeywordIndex(), kLightKeywordSpot);
    // The earlier refusal leaves no lasting mark: the same light accepts a square cookie
    // afterwards.
    spot->SetCookie(flat);
    EXPECT_EQ(spot->GetCookie(), flat);

    // In linear colour space the colour is linearised before the intensity.
    SetActiveColorSpaceQuery([] { return (int)kLinearColorSpace; });
    // Each channel takes a different part of the curve: 0.5 goes through the usual sRGB formula to
    // 0.2140, 2.0 lies above 1 and is expected as a plain power of 2.4, and 0.01 falls in the
    // linear foot and is divided by 12.92. Alpha stays as given, and an intensity of 1 changes
    // nothing.
    point->SetColor(ColorRGBAf(0.5f, 2.0f, 0.01f, 0.5f));
    EXPECT_NEAR(point->GetFinalColor().r, 0.2140f, 1e-4f);
    EXPECT_NEAR(point->GetFinalColor().g, std::pow(2.0f, 2.4f), 1e-4f);
    EXPECT_NEAR(point->GetFinalColor().b, 0.01f / 12.92f, 1e-6f);
    EXPECT_EQ(point->GetFinalColor().a, 0.5f);
    // The query is global, so it is removed before the last check, where 0.5 comes back without
    // conversion.
    SetActiveColorSpaceQuery(nullptr);
    point->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(point->GetFinalColor().r, 0.5f);
}

TEST_F(LightTest, FogReachesTheDeviceOnlyWhenOnWithAMode)
{
    RecordingGfxDevice device;
    GfxDevice* previous = CurrentGfxDevice();
    SetGfxDevice(&device);
    RenderSettings* settings = m_Objects.Keep(NewObjectFromCode<RenderSettings>());
    // These values differ from the 10000, 20000 and 0 expected while fog is off, so the table
    // below can tell which set reached the device.
    settings->SetLinearFogStart(5);
    settings->SetLinearFogEnd(50);
    settings->SetFogDensity(0.3f);
    const BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    auto fog = [&](const char* name) { return params.GetVector(GetBuiltinVectorParamIndex(name))[0]; };
    struct Case
    {
        bool on;
        int mode;
        float start, end, density;
    };
    // Fog counts as on only with both the switch set and a mode other than 0. In the other two
    // cases the device gets a distant start and end and a density of 0.
    const Case cases[] = {{false, 3, 10000, 20000, 0}, {true, 0, 10000, 20000, 0}, {true, 1, 5, 50, 0.3f}};
    for (const Case& c : cases)
    {
        settings->SetFogMode(c.mode);
        settings->SetUseFog(c.on);
        EXPECT_EQ(fog("kavra_FogStart"), c.start) << c.on << c.mode;
        EXPECT_EQ(fog("kavra_FogEnd"), c.end) << c.on << c.mode;
        EXPECT_FLOAT_EQ(fog("kavra_FogDensity"), c.density) << c.on << c.mode;
    }
    SetGfxDevice(previous);
}

namespace
{
// A camera at the origin looking down -z (identity camera-to-world).
ShadowSetupCamera PerspectiveCamera(float fieldOfView, float nearClip, float farClip)
{
    ShadowSetupCamera camera;
    camera.fieldOfView = fieldOfView;
    camera.nearClip = camera.projectionNear = nearClip;
    camera.farClip = camera.projectionFar = farClip;
    Matrix4x4f projection;
    projection.SetPerspective(fieldOfView, 1.0f, nearClip, farClip);
    camera.worldToClip = projection * camera.worldToCamera;
    // Distinct from the camera's own, to see which one the culling takes.
    camera.standardProjection.SetPerspective(fieldOfView * 0.5f, 1.0f, nearClip, farClip);
    return camera;
}

// The quality level's shadow distance and projection, for one test.
struct QualityScope
{
    // Puts a new quality manager in the global slot and sets every level alike, so the outcome
    // does not depend on which level is current.
    QualityScope(float shadowDistance, int projection)
    {
        previous = GetManagerByIndexOrNull(kQualitySettings);
        settings = NewObjectFromCode<QualitySettings>();
        for (QualitySetting& level : settings->GetLevelsForEditing())
        {
            level.shadowDistance = shadowDistance;
            level.shadowProjection = projection;
        }
        SetManagerAtIndex(kQualitySettings, settings);
    }
    ~QualityScope()
    {
        // The former manager goes back in first, so the global slot does not point at the settings
        // while they are destroyed.
        SetManagerAtIndex(kQualitySettings, previous);
        DestroyObjectImmediate(settings, true);
    }
    Object* previous;
    QualitySettings* settings;
};
} // namespace

TEST_F(LightTest, CameraShadowSetupLimitsFitsAndTestsItsProjection)
{
    {
        // Fitted projection: the far clip of 30 limits a shadow distance of 50.
        QualityScope quality(50, 0);
        // The shadow distance becomes min(50, 30) = 30, which equals the far clip, hence the ratio
        // of 1 below.
        const ShadowSetupCamera camera = PerspectiveCamera(60, 0.5f, 30);
        CameraShadowSetup setup;
        PrepareCameraShadowSetup(camera, camera.position, nullptr, 0, false, nullptr, setup);
        EXPECT_EQ(setup.shadowDistance, 30.0f);
        EXPECT_FLOAT_EQ(setup.shadowDistanceRatio, 1.0f);
        EXPECT_EQ(setup.viewDir, Vector3f(0, 0, -1));
        EXPECT_FALSE(setup.useStableSphere);
        EXPECT_FLOAT_EQ(setup.stableSphereRadiusSqr, 1e30f);
        // A perspective camera keeps its own matrix for culling.
        EXPECT_EQ(setup.cullingWorldToClip, camera.worldToClip);
        // Near plane at the near clip, far plane at the shadow distance.
        EXPECT_FLOAT_EQ(setup.shadowPlanes[4].GetDistanceToPoint(Vector3f(0, 0, -0.5f)), 0.0f);
        EXPECT_FLOAT_EQ(setup.shadowPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -30)), 0.0f);
        EXPECT_FLOAT_EQ(setup.viewPlanes[5].GetDistanceToPoint(Vector3f(0, 0, -30)), 0.0f);
        // A box straddling the shadow distance is in range, one beyond it is not.
        EXPECT_TRUE(IsInShadowRange(setup, AABB(Vector3f(0, 0, -30), Vector3f::one)));
        // With a half size of 1 this box spans z from -33 to -31 and lies wholly past the far
        // plane at -30, while the box before it reaches in to -29.
        EXPECT_FALSE(IsInShadowRange(setup, AABB(Vector3f(0, 0, -32), Vector3f::one)));
        Vector4f fade, center;
        EXPECT_FALSE(ComputeShadowFadeParams(camera, 1, fade, center));
        EXPECT_EQ(center.w, 0.0f);

        // An orthographic camera fails the consistency test: culling gets
        // the projection rebuilt from its clip distances.
        ShadowSetupCamera ortho = camera;
        Matrix4x4f projection;
        projection.SetOrtho(-5, 5, -5, 5, 0.5f, 30);
        ortho.worldToClip = projection * ortho.worldToCamera;
        PrepareCameraShadowSetup(ortho, ortho.position, nullptr, 0, false, nullptr, setup);
        EXPECT_EQ(setup.cullingWorldToClip, ortho.standardProjection * ortho.worldToCamera);
    }
    {
        // Stable projection at 90 degrees: offset factor 0.2, the sphere 0.2 d
        // in front of the camera with radius 0.8 d; at 200 degrees, factor 0.
        QualityScope quality(50, 1);
        EXPECT_FLOAT_EQ(StableSphereOffsetFactor(90), 0.2f);
        EXPECT_EQ(StableSphereOffsetFactor(200), 0.0f);
        const ShadowSetupCamera camera = PerspectiveCamera(90, 0.5f, 100);
        CameraShadowSetup setup;
        PrepareCameraShadowSetup(camera, camera.position, nullptr, 0, false, nullptr, setup);
        EXPECT_TRUE(setup.useStableSphere);
        EXPECT_NEAR(setup.stableSphereCenter.z, -10.0f, 1e-4f);
        EXPECT_FLOAT_EQ(setup.stableSphereRadius, 40.0f);
        // The sphere spans z from -50 to 30. The box at -49 reaches in to -48 and counts. The box
        // at 40 starts at 39, behind the camera, which is 49 from the centre against a radius of
        // 40.
        EXPECT_TRUE(IsInShadowRange(setup, AABB(Vector3f(0, 0, -49), Vector3f::one)));
        EXPECT_FALSE(IsInShadowRange(setup, AABB(Vector3f(0, 0, 40), Vector3f::one)));
    }
}

namespace
{
// Sees only boxes right of x = 0.
class RightSideOcclusionKit : public StandInOcclusionKit
{
public:
    // Decides by the box's lowest x. With a range of 2, the light at x = -5 has a box starting at
    // -7 and is hidden, while the one at x = 5 starts at 3 and is seen.
    bool IsBoxVisible(const OcclusionVisibility&, const Vector3f& minimum, const Vector3f&) const override
    {
        return minimum.x > 0.0f;
    }
};
} // namespace

TEST_F(LightTest, OcclusionDropsLocalLightsTheCameraCannotSee)
{
    Light* left = NewLight(kLightPoint, 1, Vector3f(-5, 0, -20));
    Light* right = NewLight(kLightPoint, 1, Vector3f(5, 0, -20));
    left->SetRange(2);
    right->SetRange(2);
    CullingParameters input;
    CameraShadowSetup data;
    MakeView(input, data);
    ActiveLights active;
    CullLights(input, data, active);
    EXPECT_EQ(active.numPointLights, 2);

    RightSideOcclusionKit kit;
    SetOcclusionKit(&kit);
    // Both flags are needed: one lets the lights use the occlusion query, the other says that the
    // query has an answer. The last part of the test clears only the second.
    input.occlusionForLights = true;
    input.occlusionVisibility.answered = true;
    CullLights(input, data, active);
    ASSERT_EQ(active.numPointLights, 1);
    EXPECT_EQ(active.lights[0].light, right);
    // A camera pass whose query was not answered keeps them all.
    input.occlusionVisibility.answered = false;
    CullLights(input, data, active);
    EXPECT_EQ(active.numPointLights, 2);
    // The kit is a local object and the slot is global, so the slot is emptied before the kit goes
    // out of scope.
    SetOcclusionKit(nullptr);
}

// A renderer that asks for probes gets the probes' lighting added to its
// SH terms and remembers the cell; one that does not, and one-frame
// renderers, get the ambient term alone.
TEST_F(LightTest, ForwardSelectionAddsTheProbesAtTheObject)
{
    LightProbes* probes = MakeProbes(m_Objects, {InnerCell()});
    LightmapSettings* lightmaps = m_Objects.Keep(NewObjectFromCode<LightmapSettings>());
    Object* previous = GetManagerByIndexOrNull(kLightmapSettings);
    // GetLightProbes is expected to find the probes through this manager slot, so the test
    // installs its own settings here and puts the former ones back further down.
    SetManagerAtIndex(kLightmapSettings, lightmaps);
    lightmaps->SetLightProbes(probes);
    ASSERT_EQ(GetLightProbes(), probes);

    Kavra::GameObject* go =
        m_Objects.Keep(CreateGameObjectWithHideFlags("probed", true, 0, "Transform", "MeshRenderer", nullptr));
    Renderer* renderer = go->QueryComponent<Renderer>();
    ForwardLightsObject object;
    object.worldCenter = Vector3f(0.25f, 0.25f, 0.25f);
    object.renderer = renderer;
    ActiveLights none;
    DynamicArray<UInt8> buffer;
    // There are no lights and the ambient colour is black, so whatever the first SH term holds
    // comes from the probes. At (0.25, 0.25, 0.25) that is the mean of 1, 2, 3 and 4.
    auto sh0 = [&] {
        buffer.clear();
        SelectForwardLights(buffer, nullptr, 0, none, object, false, false, false, 0, false, ColorRGBAf(0, 0, 0, 1));
        return reinterpret_cast<const ForwardLightsBlock*>(buffer.data())->sh[0];
    };
    EXPECT_EQ(sh0(), 0.0f);
    renderer->SetUseLightProbes(true);
    EXPECT_NEAR(sh0(), 2.5f, 1e-4f);
    EXPECT_EQ(renderer->GetLastLightProbeTetIndex(), 0);
    SetManagerAtIndex(kLightmapSettings, previous);
    // The renderer still asks for probes, but the settings that held them are gone from the slot,
    // so nothing is added.
    EXPECT_EQ(sh0(), 0.0f);
}

namespace
{
// The least a renderer has to provide to be culled as a caster. The directional and point cases of
// CullLightShadowCasters use the bounds given beside the nodes, so its own transform can stay
// unset; a spot light would read that transform.
class CasterStubRenderer : public BaseRenderer
{
public:
    CasterStubRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Kavra::Material> GetMaterial(int) const override { return PPtr<Kavra::Material>(); }
};
} // namespace

TEST_F(LightTest, ShadowCastersComeFromTowardsTheLightAndPassTheCasterFilter)
{
    QualityScope quality(20, 0);
    const ShadowSetupCamera camera = PerspectiveCamera(60, 0.5f, 30);
    // Boxes: in view, in view but not casting, above the view (towards a
    // light shining down), below it, and lightmapped in view.
    CasterStubRenderer renderers[5];
    renderers[1].SetCastShadows(false);
    // Index 0 is a lightmap like any other; only kNoLightmapIndex stands for a renderer without
    // one.
    renderers[4].SetLightmapIndex(0);
    SceneNode nodes[5];
    const AABB bounds[5] = {AABB(Vector3f(0, 0, -10), Vector3f::one), AABB(Vector3f(0, 0, -10), Vector3f::one),
                            AABB(Vector3f(0, 60, -10), Vector3f::one), AABB(Vector3f(0, -60, -10), Vector3f::one),
                            AABB(Vector3f(1, 0, -8), Vector3f::one)};
    for (int i = 0; i < 5; ++i)
        nodes[i].renderer = &renderers[i];
    CullingParameters input;
    input.cullingInput.cullingMask = 0xFFFFFFFFu;
    input.renderers[kDynamicRenderers] = RendererSet{bounds, nodes, 5};
    CameraShadowSetup setup;
    PrepareCameraShadowSetup(camera, camera.position, nullptr, 0, false, &input, setup);

    Light* sun = NewLight(kLightDirectional, 1);
    // A quarter turn about x carries the forward direction (0, 0, 1) to (0, -1, 0). The assertion
    // below checks the sign before anything else, because the expected lists depend on it.
    sun->GetGameObject().GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI / 2)); // down
    sun->TransformChanged();
    ASSERT_LT(sun->GetGameObject().GetTransform().TransformDirection(Vector3f(0, 0, 1)).y, -0.99f);
    VisibleIndexList lists[kRendererSetCount];
    CreateVisibleIndexLists(input.renderers, lists);
    ASSERT_TRUE(CullLightShadowCasters(*sun, setup, true, lists));
    std::vector<int> kept(lists[kDynamicRenderers].indices,
                          lists[kDynamicRenderers].indices + lists[kDynamicRenderers].size);
    // Box 3 falls to the bottom plane: with a normal of about (0, 0.87, -0.5) its centre gives -60
    // x 0.87 + 5, about -47. The light enters through the top plane, which is therefore dropped,
    // and box 2 stays. Boxes 1 and 4 pass the planes and are refused by the filter.
    EXPECT_EQ(kept, (std::vector<int>{0, 2}));
    ReleaseVisibleIndexLists(lists);

    // Lightmapped casters count when they are not excluded; a layer outside
    // the light's mask never casts.
    CreateVisibleIndexLists(input.renderers, lists);
    // Clears bit 0, the layer these nodes have by default, so the filter refuses each of them.
    sun->SetCullingMask(~1u);
    ASSERT_TRUE(CullLightShadowCasters(*sun, setup, false, lists));
    EXPECT_EQ(0, lists[kDynamicRenderers].size);
    ReleaseVisibleIndexLists(lists);
    CreateVisibleIndexLists(input.renderers, lists);
    sun->SetCullingMask(~0u);
    ASSERT_TRUE(CullLightShadowCasters(*sun, setup, false, lists));
    kept.assign(lists[kDynamicRenderers].indices, lists[kDynamicRenderers].indices + lists[kDynamicRenderers].size);
    EXPECT_EQ(kept, (std::vector<int>{0, 2, 4}));
    ReleaseVisibleIndexLists(lists);

    // A point light keeps only casters its range reaches.
    Light* lamp = NewLight(kLightPoint, 1, Vector3f(0, 0, -12));
    // Box 0 ends at z = -11, 1 away from the lamp and well within 4, while boxes 2 and 3 are
    // almost 60 away. Box 4 is close enough but lightmapped, and this call excludes such casters.
    lamp->SetRange(4);
    CreateVisibleIndexLists(input.renderers, lists);
    ASSERT_TRUE(CullLightShadowCasters(*lamp, setup, true, lists));
    kept.assign(lists[kDynamicRenderers].indices, lists[kDynamicRenderers].indices + lists[kDynamicRenderers].size);
    EXPECT_EQ(kept, (std::vector<int>{0}));
    ReleaseVisibleIndexLists(lists);

    // Without the camera's culling parameters there is nothing to cull.
    setup.sceneCullingInput = nullptr;
    // The function returns before it touches a list, which matters here because the lists have
    // already been released.
    EXPECT_FALSE(CullLightShadowCasters(*sun, setup, true, lists));
}
