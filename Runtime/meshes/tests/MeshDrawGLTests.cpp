// Meshes drawn through their vertex buffers on both devices, the LOD fade
// set-up and custom properties applied to a real shader.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const int kSize = 32;

class Stub : public BaseRenderer
{
public:
    Stub() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelBindings&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Kavra::Material> GetMaterial(int) const override { return PPtr<Kavra::Material>(); }
};

class MeshDrawGL : public materials_test::MaterialsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        EnsureMeshTestClasses();
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        {
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        }
        MaterialsFixture::SetUp();
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        device.SetViewport(0, 0, kSize, kSize);
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kClearColor | kClearDepth, clear, 1.0f, 0);
        device.SetProjectionMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    }
    void TearDown() override
    {
        m_Objects.reset();
        GetGfxDevice().EndFrame();
        MaterialsFixture::TearDown();
        DestroyGfxDevice();
    }
    std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    // Two submeshes: the left half and the right half of the view.
    Mesh* Halves()
    {
        Mesh* mesh = m_Objects->NewMesh();
        const Vector3f v[6] = {Vector3f(-1, -1, 0), Vector3f(0, -1, 0), Vector3f(-1, 1, 0),
                               Vector3f(0, -1, 0),  Vector3f(1, -1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(v, 6);
        mesh->SetSubMeshCount(2);
        const UInt32 left[3] = {0, 1, 2}, right[3] = {3, 4, 5};
        mesh->SetIndices(left, 3, 0, kPrimitiveTopologyTriangles, 0);
        mesh->SetIndices(right, 3, 1, kPrimitiveTopologyTriangles, 0);
        return mesh;
    }
    std::unique_ptr<TestObjects> m_Objects = std::make_unique<TestObjects>();
};

uint8_t RedAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    return pixels[(y * kSize + x) * 4];
}
} // namespace

TEST_P(MeshDrawGL, DrawsSubMeshesThroughTheSharedBuffer)
{
    Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always Color (1, 0, 0, 1) } } }", 0));
    const ChannelBindings* bindings = material->SetPass(0);
    ASSERT_NE(bindings, nullptr);
    Mesh* mesh = Halves();
    // A submesh index past the end draws the last submesh (the right half).
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 9);
    std::vector<uint8_t> pixels = Capture();
    EXPECT_EQ(RedAt(pixels, kSize / 4, kSize / 2), 0);
    EXPECT_GT(RedAt(pixels, kSize * 3 / 4, kSize / 4), 200);

    const float clear[4] = {0, 0, 0, 1};
    GetGfxDevice().Clear(kClearColor, clear, 1.0f, 0);
    const Matrix4x4f view = GetGfxDevice().GetViewMatrix();
    DrawMeshNowTR(*bindings, *mesh, Vector3f::zero, Quaternionf::identity(), -1);
    pixels = Capture();
    EXPECT_GT(RedAt(pixels, kSize / 4, kSize / 4), 200);
    EXPECT_GT(RedAt(pixels, kSize * 3 / 4, kSize / 4), 200);
    EXPECT_EQ(GetGfxDevice().GetViewMatrix(), view);
}

// A mesh that is not readable gives its system copy up once the device
// holds its own, keeps its counts, and still draws.
TEST_P(MeshDrawGL, NonReadableMeshDropsItsCopyAndStillDraws)
{
    Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always Color (1, 0, 0, 1) } } }", 0));
    const ChannelBindings* bindings = material->SetPass(0);
    ASSERT_NE(bindings, nullptr);
    Mesh* mesh = Halves();
    mesh->SetIsReadable(false);
    mesh->FinishLoad(kFinishLoadCreated);
    VBO* vbo = mesh->GetVBONoUpdate();
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(mesh->HasVertexData(), vbo->IsUsingSourceVertices());
    EXPECT_EQ(mesh->HasIndexData(), vbo->IsUsingSourceIndices());
    EXPECT_FALSE(mesh->HasVertexData() && mesh->HasIndexData());
    EXPECT_EQ(mesh->GetVertexCount(), 6u);
    EXPECT_EQ(mesh->GetSharedVBO(kVertexChannelMaskAll), vbo);
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 1);
    std::vector<uint8_t> pixels = Capture();
    EXPECT_EQ(RedAt(pixels, kSize / 4, kSize / 2), 0);
    EXPECT_GT(RedAt(pixels, kSize * 3 / 4, kSize / 4), 200);
}

TEST_P(MeshDrawGL, MeshWithoutIndicesHasNoBufferUntilItGetsSome)
{
    Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always Color (1, 0, 0, 1) } } }", 0));
    const ChannelBindings* bindings = material->SetPass(0);
    ASSERT_NE(bindings, nullptr);
    Mesh* mesh = m_Objects->NewMesh();
    const Vector3f v[3] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0)};
    mesh->SetVertices(v, 3);
    mesh->SetSubMeshCount(1);
    mesh->FinishLoad(kFinishLoadCreated);
    EXPECT_EQ(mesh->GetVBONoUpdate(), nullptr);
    EXPECT_EQ(mesh->GetSharedVBO(kVertexChannelMaskPosition), nullptr);
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 0);
    EXPECT_EQ(RedAt(Capture(), kSize / 4, kSize / 4), 0);
    const UInt16 tri[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
    EXPECT_EQ(mesh->GetVBONoUpdate(), nullptr);
    EXPECT_NE(mesh->GetSharedVBO(kVertexChannelMaskPosition), nullptr);
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 0);
    EXPECT_GT(RedAt(Capture(), kSize / 4, kSize / 4), 200);
    // Losing the indices drops the buffer again.
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(mesh->GetSharedVBO(kVertexChannelMaskPosition), nullptr);
}

TEST_P(MeshDrawGL, LODFadeSetsScaleAndKeyword)
{
    GfxDevice& device = GetGfxDevice();
    const int keyword = GetShaderKeywordIndex("ENABLE_LOD_FADE");
    SetLODFade(device, 1.0f, 0.5f);
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(keyword));
    const float* scale = device.GetBuiltinParamValues().instanceScale;
    EXPECT_EQ(scale[2], 1.0f);
    EXPECT_EQ(scale[3], 0.5f);
    SetLODFade(device, 0.999f, 1.0f);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(keyword));
}

TEST_P(MeshDrawGL, CustomPropertiesReachOnlyPropertiesTheShaderReads)
{
    Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Tint\" { Properties { _Tint (\"Tint\", Color) = (1, 1, 1, 1) _Unused (\"U\", Float) = 0 }"
        " SubShader { Pass { Color [_Tint] } } }",
        0));
    MaterialPropertyBlock block;
    block.AddColor(FastPropertyName("_Tint").index, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    block.AddFloat(FastPropertyName("_Unread").index, 3.0f);
    Stub renderer;
    renderer.SetCustomPropertiesPointer(&block);
    renderer.ApplyCustomProperties(*material, material->GetShader(), 0);
    EXPECT_FLOAT_EQ(material->GetColor(FastPropertyName("_Tint")).g, 0.5f);
    EXPECT_EQ(material->GetFloat(FastPropertyName("_Unread")), 0.0f);
}

TEST_P(MeshDrawGL, SkyboxSurroundsTheCameraAndRestoresMatrices)
{
    Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Sky\" { SubShader { Pass { Cull Off ZWrite Off Color (0, 1, 0, 1) } } }", 0));
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    SkyboxCamera camera;
    camera.farClip = 50;
    camera.fieldOfView = 90;
    RenderSkybox(material, camera);
    const std::vector<uint8_t> pixels = Capture();
    EXPECT_GT(pixels[((kSize / 2) * kSize + kSize / 2) * 4 + 1], 200);
    EXPECT_EQ(device.GetProjectionMatrix(), projection);
    EXPECT_EQ(device.GetWorldMatrix(), Matrix4x4f::identity);
    RenderSkybox(nullptr, camera);
}

INSTANTIATE_TEST_SUITE_P(Devices, MeshDrawGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
