// Meshes drawn through their vertex buffers on both devices, the LOD fade
// set-up and custom properties applied to a real shader.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/meshes/lighting/Projector.h"
#include "Runtime/shaders/Shader.h"

#include <cmath>
#include <string>
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Side of the viewport and of each capture, in pixels. Clip space -1..1 maps to 0..32, so x = 0 is
// column 16, and columns 8 and 24 are the middles of the left and right halves.
const int kSize = 32;

// The least a concrete renderer needs: it has no materials and draws nothing, which leaves the
// property handling inherited from BaseRenderer as the part a test can exercise.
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

// Gives each test a live device inside an open frame, with a cleared 32 x 32 view. The parameter
// selects the GL ES version of the context. Set-up goes context, device, then the materials
// fixture, and TearDown undoes it from the other end, since materials and meshes need the device
// while they exist.
class MeshDrawGL : public materials_test::MaterialsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        EnsureMeshTestClasses();
        ASSERT_TRUE(MakeGLTestContext(GetParam()));
        {
            // The scope ends right after start-up, so the capture does not swallow messages logged
            // later by the test itself.
            LogCapture quiet;
            ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        }
        MaterialsFixture::SetUp();
        GfxDevice& device = GetGfxDevice();
        // The frame stays open for the whole test body and is closed in TearDown, so tests draw
        // and capture without opening one themselves.
        device.BeginFrame();
        device.SetViewport(0, 0, kSize, kSize);
        const float clear[4] = {0, 0, 0, 1};
        device.Clear(kClearColor | kClearDepth, clear, 1.0f, 0);
        // With all three matrices at identity, vertex positions are clip-space coordinates, which
        // lets tests work out by hand which pixels a mesh covers.
        device.SetProjectionMatrix(Matrix4x4f::identity);
        device.SetViewMatrix(Matrix4x4f::identity);
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    }
    void TearDown() override
    {
        // Must come before DestroyGfxDevice. Left to the fixture's destructor, the meshes would
        // release their vertex buffers after the device is gone.
        m_Objects.reset();
        GetGfxDevice().EndFrame();
        MaterialsFixture::TearDown();
        DestroyGfxDevice();
    }
    std::vector<uint8_t> Capture()
    {
        // Four bytes per pixel with no row padding. Row 0 is the bottom of the view, so small y
        // values sample the lower half.
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    // An unlit red pass, set.
    const ChannelBindings* RedPass()
    {
        // Cull Off and ZTest Always make the result independent of winding and of depth left by
        // earlier draws, so a test mesh may list its triangles in either direction.
        Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
            "Shader \"Test/Red\" { SubShader { Pass { Cull Off ZTest Always Color (1, 0, 0, 1) } } }", 0));
        // SetPass makes the pass current as well as returning its bindings, so this has to run
        // before the draw that uses them. Callers check the result for null.
        return material->SetPass(0);
    }
    // Two submeshes: the left half and the right half of the view.
    Mesh* Halves()
    {
        Mesh* mesh = m_Objects->NewMesh();
        // Each half holds one right triangle, not a full rectangle. At columns 8 and 24 the
        // slanted edge crosses mid-height, so samples at row 8 (clip y about -0.5) fall inside the
        // triangles.
        const Vector3f v[6] = {Vector3f(-1, -1, 0), Vector3f(0, -1, 0), Vector3f(-1, 1, 0),
                               Vector3f(0, -1, 0),  Vector3f(1, -1, 0), Vector3f(1, 1, 0)};
        mesh->SetVertices(v, 6);
        // The count comes first so that submesh 1 exists when its indices are set.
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
    // Red is the first of the four bytes. Pixel (24, 8) starts at (8 * 32 + 24) * 4 = 1120.
    return pixels[(y * kSize + x) * 4];
}
} // namespace

TEST_P(MeshDrawGL, DrawsSubMeshesThroughTheSharedBuffer)
{
    const ChannelBindings* bindings = RedPass();
    ASSERT_NE(bindings, nullptr);
    Mesh* mesh = Halves();
    // A submesh index past the end draws the last submesh (the right half).
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 9);
    std::vector<uint8_t> pixels = Capture();
    EXPECT_EQ(RedAt(pixels, kSize / 4, kSize / 2), 0);
    EXPECT_GT(RedAt(pixels, kSize * 3 / 4, kSize / 4), 200);

    // Without this clear, the right half left by the first draw would satisfy the second check on
    // its own.
    const float clear[4] = {0, 0, 0, 1};
    GetGfxDevice().Clear(kClearColor, clear, 1.0f, 0);
    const Matrix4x4f view = GetGfxDevice().GetViewMatrix();
    // A submesh of -1 draws all submeshes, so both halves turn red. The view matrix read
    // beforehand must be the same afterwards.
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
    const ChannelBindings* bindings = RedPass();
    ASSERT_NE(bindings, nullptr);
    Mesh* mesh = Halves();
    // Has to be set before FinishLoad, which is where the buffer is built and the system copy can
    // be given up.
    mesh->SetIsReadable(false);
    mesh->FinishLoad(kFinishLoadCreated);
    VBO* vbo = mesh->GetVBONoUpdate();
    ASSERT_NE(vbo, nullptr);
    // A copy stays exactly when the buffer reports that it still reads from it. The two devices
    // may differ here, so the test compares against the buffer instead of fixing one answer; the
    // check below then demands that at least one of the copies is gone.
    EXPECT_EQ(mesh->HasVertexData(), vbo->IsUsingSourceVertices());
    EXPECT_EQ(mesh->HasIndexData(), vbo->IsUsingSourceIndices());
    EXPECT_FALSE(mesh->HasVertexData() && mesh->HasIndexData());
    EXPECT_EQ(mesh->GetVertexCount(), 6u);
    // Asking for the shared buffer must return the existing one: with a system copy gone there is
    // no longer full data to rebuild it from.
    EXPECT_EQ(mesh->GetSharedVBO(kVertexChannelMaskAll), vbo);
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 1);
    std::vector<uint8_t> pixels = Capture();
    EXPECT_EQ(RedAt(pixels, kSize / 4, kSize / 2), 0);
    EXPECT_GT(RedAt(pixels, kSize * 3 / 4, kSize / 4), 200);
}

TEST_P(MeshDrawGL, MeshWithoutIndicesHasNoBufferUntilItGetsSome)
{
    const ChannelBindings* bindings = RedPass();
    ASSERT_NE(bindings, nullptr);
    Mesh* mesh = m_Objects->NewMesh();
    const Vector3f v[3] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(-1, 1, 0)};
    mesh->SetVertices(v, 3);
    // The submesh exists but holds no indices, which is the state that must not produce a buffer.
    mesh->SetSubMeshCount(1);
    mesh->FinishLoad(kFinishLoadCreated);
    EXPECT_EQ(mesh->GetVBONoUpdate(), nullptr);
    EXPECT_EQ(mesh->GetSharedVBO(kVertexChannelMaskPosition), nullptr);
    // Drawing with no buffer must be harmless and leave the cleared black pixel.
    DrawMeshNowMatrix(*bindings, *mesh, Matrix4x4f::identity, 0);
    EXPECT_EQ(RedAt(Capture(), kSize / 4, kSize / 4), 0);
    // The triangle covers the lower left half of the view, so pixel (8, 8), near clip (-0.5,
    // -0.5), lies well inside it.
    const UInt16 tri[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
    // Setting indices does not build the buffer by itself. The GetSharedVBO call on the next line
    // creates it on demand, so the order of these two checks matters.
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
    // The two fade values reach shaders through the third and fourth components of the built-in
    // instance scale.
    const float* scale = device.GetBuiltinParamValues().instanceScale;
    EXPECT_EQ(scale[2], 1.0f);
    EXPECT_EQ(scale[3], 0.5f);
    // Keyword state is global and still on from the first call, so this call has to switch it off
    // actively, not merely leave it alone.
    SetLODFade(device, 0.999f, 1.0f);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(keyword));
}

TEST_P(MeshDrawGL, CustomPropertiesReachOnlyPropertiesTheShaderReads)
{
    Kavra::Material* material = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Tint\" { Properties { _Tint (\"Tint\", Color) = (1, 1, 1, 1) _Unused (\"U\", Float) = 0 }"
        " SubShader { Pass { Color [_Tint] } } }",
        0));
    // Declared before the renderer, which receives its address, so the block outlives it.
    MaterialPropertyBlock block;
    block.AddColor(FastPropertyName("_Tint").index, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    block.AddFloat(FastPropertyName("_Unread").index, 3.0f);
    Stub renderer;
    renderer.SetCustomPropertiesPointer(&block);
    renderer.ApplyCustomProperties(*material, material->GetShader(), 0);
    // The value is read back from the material: applying the block overwrites the material's own
    // white tint, so green goes from 1 to 0.5.
    EXPECT_FLOAT_EQ(material->GetColor(FastPropertyName("_Tint")).g, 0.5f);
    // The shader has no such property, so the 3 from the block must not turn up in the material,
    // and the lookup falls back to 0.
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
    // The + 1 picks the green byte of the centre pixel.
    EXPECT_GT(pixels[((kSize / 2) * kSize + kSize / 2) * 4 + 1], 200);
    EXPECT_EQ(device.GetProjectionMatrix(), projection);
    EXPECT_EQ(device.GetWorldMatrix(), Matrix4x4f::identity);
    // A null material must be accepted; the check is simply that the call returns.
    RenderSkybox(nullptr, camera);
}

namespace
{
// The view of a camera at the origin looking along direction.
Matrix4x4f LookAlong(const Vector3f& direction)
{
    // A GL camera looks down its own negative z axis, so the third row of the view is the reverse
    // of the direction.
    const Vector3f back = -direction;
    // For a vertical direction, y would be parallel to it and the cross product zero, so z serves
    // as up. Looking along +z, up is (0, 1, 0), back is (0, 0, -1) and the right axis comes out as
    // (-1, 0, 0).
    const Vector3f up = std::fabs(direction.y) > 0.5f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
    Matrix4x4f view;
    view.SetBasisRows(Cross(up, back), up, back);
    return view;
}
} // namespace

TEST_P(MeshDrawGL, SkyboxSixPassesDrawOneFacePerPassAndOnePassTheWholeCube)
{
    const char* colors[6] = {"1, 0, 0", "0, 1, 0", "0, 0, 1", "1, 1, 0", "0, 1, 1", "1, 0, 1"};
    std::string six = "Shader \"Test/SixSky\" { SubShader {";
    for (const char* color : colors)
        six += std::string(" Pass { Cull Off ZWrite Off Color (") + color + ", 1) }";
    six += " } }";
    Kavra::Material* sixPass = Track(Kavra::Material::CreateWithShaderText(six, 0));
    // Checked first because the face-by-face expectations below rest on all six passes having
    // survived parsing.
    ASSERT_EQ(6, sixPass->GetPassCount());
    Kavra::Material* onePass = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/OneSky\" { SubShader { Pass { Cull Off ZWrite Off Color (1, 1, 1, 1) } } }", 0));

    // Face order of the table: +z, -z, +x, -x, +y, -y.
    const Vector3f faces[6] = {Vector3f(0, 0, 1),  Vector3f(0, 0, -1), Vector3f(1, 0, 0),
                               Vector3f(-1, 0, 0), Vector3f(0, 1, 0),  Vector3f(0, -1, 0)};
    // Same colours and order as the pass strings above, in bytes: entry i is both the colour of
    // pass i and the face seen along faces[i].
    const uint8_t expected[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    GfxDevice& device = GetGfxDevice();
    SkyboxCamera camera;
    camera.farClip = 50;
    // Seen from its centre, a cube face spans 90 degrees, so a 60 degree view stays within one
    // face.
    camera.fieldOfView = 60;
    const float black[4] = {0, 0, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        for (Kavra::Material* material : {sixPass, onePass})
        {
            // Clearing before each draw keeps the previous face or material from standing in for a
            // draw that produced nothing.
            device.Clear(kClearColor | kClearDepth, black, 1.0f, 0);
            device.SetViewMatrix(LookAlong(faces[face]));
            RenderSkybox(material, camera);
            const std::vector<uint8_t> pixels = Capture();
            const uint8_t* centre = &pixels[((kSize / 2) * kSize + kSize / 2) * 4];
            for (int c = 0; c < 3; ++c)
            {
                // The one-pass sky is white on all faces, so it expects 255 in each channel
                // whichever way the camera looks.
                const int want = material == sixPass ? expected[face][c] : 255;
                EXPECT_NEAR(want, centre[c], 2)
                    << "face " << face << " channel " << c << (material == sixPass ? " six passes" : " one pass");
            }
        }
    }
    device.SetViewMatrix(Matrix4x4f::identity);
}

TEST_P(MeshDrawGL, ProjectorQueueAndIgnoredShaders)
{
    Kavra::Material* opaque = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Opaque\" { SubShader { Pass { Color (1, 1, 1, 1) } } }", 0));
    Kavra::Material* transparent = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Glass\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { Color (1, 1, 1, 1) } } }", 0));
    Kavra::Material* ignoring = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/NoProj\" { SubShader { Tags { \"IgnoreProjector\" = \"True\" } Pass { Color (1, 1, 1, 1) } } }",
        0));
    Kavra::Material* notIgnoring = Track(Kavra::Material::CreateWithShaderText(
        "Shader \"Test/Proj\" { SubShader { Tags { \"IgnoreProjector\" = \"False\" } Pass { Color (1, 1, 1, 1) } } }",
        0));
    // A shader without a Queue tag gives 2501, as does a null material, while the Transparent
    // queue keeps its 3000.
    EXPECT_EQ(2501, ProjectorRenderQueue(opaque));
    EXPECT_EQ(3000, ProjectorRenderQueue(transparent));
    EXPECT_EQ(2501, ProjectorRenderQueue(nullptr));
    EXPECT_TRUE(ShaderIgnoresProjector(ignoring->GetShader()));
    // The value of the tag counts, not its presence: "False" behaves like a shader with no tag,
    // and a null shader also counts as not ignoring.
    EXPECT_FALSE(ShaderIgnoresProjector(notIgnoring->GetShader()));
    EXPECT_FALSE(ShaderIgnoresProjector(opaque->GetShader()));
    EXPECT_FALSE(ShaderIgnoresProjector(nullptr));
}

namespace
{
// A cube of 24 vertices (four per face), half size 0.5.
Mesh* NewCube(TestObjects& objects)
{
    Mesh* mesh = objects.NewMesh();
    std::vector<Vector3f> v;
    std::vector<UInt16> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f})
        {
            const UInt16 base = (UInt16)v.size();
            for (int corner = 0; corner < 4; ++corner)
            {
                // The face is fixed at side on one axis, while the two bits of corner choose the
                // signs on the other two. For axis 0, side -0.5 and corner 3 this gives (-0.5,
                // 0.5, 0.5).
                Vector3f p;
                p[axis] = side;
                p[(axis + 1) % 3] = corner & 1 ? 0.5f : -0.5f;
                p[(axis + 2) % 3] = corner & 2 ? 0.5f : -0.5f;
                v.push_back(p);
            }
            // Two triangles per face, 36 indices in all. Both sides of an axis use the same
            // winding, so the cube relies on a pass with Cull Off to show every face.
            for (UInt16 i : {0, 1, 3, 0, 3, 2})
                indices.push_back((UInt16)(base + i));
        }
    mesh->SetVertices(v.data(), v.size());
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit);
    return mesh;
}

MeshRenderer* NewRenderer(TestObjects& objects, Mesh* mesh)
{
    // Each call makes a separate GameObject, kept by objects until TearDown, so batches join
    // distinct renderers that may share one mesh.
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("r", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr));
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    return go->QueryComponent<MeshRenderer>();
}

BatchInstance Item(MeshRenderer* renderer, float x, float y, int type = 0, int subset = 0)
{
    BatchInstance item;
    // The scale shrinks NewCube's half size of 0.5 to 0.2. A cube placed at 0.5 covers 0.3 to 0.7,
    // which leaves a gap around the middle of the view.
    item.xform.SetTRS(Vector3f(x, y, 0), Quaternionf::identity(), Vector3f(0.4f, 0.4f, 0.4f));
    item.renderer = renderer;
    item.subsetIndex = subset;
    item.xformType = type;
    return item;
}
} // namespace

// Consecutive small meshes of one pass become one draw; a mesh past the
// dynamic-batching limit and statically batched items of other transform
// types do not join.
TEST_P(MeshDrawGL, MeshRenderersBatch)
{
    const ChannelBindings* bindings = RedPass();
    ASSERT_NE(bindings, nullptr);
    GfxDevice& device = GetGfxDevice();
    Mesh* cube = NewCube(*m_Objects);
    std::vector<BatchInstance> items;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    for (const auto& c : corners)
        items.push_back(Item(NewRenderer(*m_Objects, cube), c[0], c[1]));
    // The statistics accumulate, so they are reset before each draw whose counts are checked.
    device.ResetFrameStats();
    MeshRenderer::RenderMultiple(items.data(), items.size(), *bindings);
    // Four renderers collapse into one device call, while batchedCalls still counts the four that
    // went in.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, 1);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().batchedCalls, 4);
    std::vector<uint8_t> pixels = Capture();
    for (const auto& c : corners)
        EXPECT_GT(RedAt(pixels, (int)((c[0] + 1) * kSize / 2), (int)((c[1] + 1) * kSize / 2)), 200);
    // The pixel lies in the gap between the cubes, so red here would mean the batch had ignored
    // the separate transforms.
    EXPECT_EQ(RedAt(pixels, kSize / 2, kSize / 2), 0);

    // 301 vertices: drawn on its own after the batch of the two cubes.
    Mesh* big = m_Objects->NewMesh();
    // Vertices 0, 1 and 300 form the triangle; the rest sit at the origin just to raise the count.
    std::vector<Vector3f> v(301, Vector3f(0, 0, 0));
    v[300] = Vector3f(0, 1, 0);
    v[1] = Vector3f(1, 0, 0);
    big->SetVertices(v.data(), v.size());
    big->SetSubMeshCount(1);
    const UInt16 tri[3] = {0, 1, 300};
    big->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit);
    std::vector<BatchInstance> mixed = {items[0], items[1], Item(NewRenderer(*m_Objects, big), 0, 0)};
    device.ResetFrameStats();
    MeshRenderer::RenderMultiple(mixed.data(), mixed.size(), *bindings);
    // One call for the batch of two cubes and one for the big mesh, of which only the first counts
    // as a batch.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, 2);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().batches, 1);

    // Four statically batched renderers of one combined mesh: a change of
    // transform type starts a second run.
    Mesh* combined = m_Objects->NewMesh();
    // The quads are already at their final places in the combined mesh, four vertices for each
    // corner, so the items below set no transform.
    std::vector<Vector3f> quads;
    for (const auto& c : corners)
        for (int k = 0; k < 4; ++k)
            quads.push_back(Vector3f(c[0] + (k & 1 ? 0.2f : -0.2f), c[1] + (k & 2 ? 0.2f : -0.2f), 0));
    combined->SetVertices(quads.data(), quads.size());
    combined->SetSubMeshCount(4);
    for (int q = 0; q < 4; ++q)
    {
        const UInt16 b = (UInt16)(4 * q);
        // Quad q owns vertices 4q to 4q + 3. For q = 2 the indices are 8, 9, 11 and 8, 11, 10.
        const UInt16 two[6] = {b, (UInt16)(b + 1), (UInt16)(b + 3), b, (UInt16)(b + 3), (UInt16)(b + 2)};
        combined->SetIndices(two, 6, q, kPrimitiveTopologyTriangles, kIndicesAre16Bit);
    }
    std::vector<BatchInstance> statics;
    for (int q = 0; q < 4; ++q)
    {
        MeshRenderer* r = NewRenderer(*m_Objects, combined);
        // Creates material slot 0, which the subset index on the next line is stored for.
        r->SetMaterialCount(1);
        r->SetSubsetIndex(0, q);
        // A zero ID would mean the renderer is not statically batched, and the counts below would
        // then prove nothing about static runs.
        ASSERT_NE(r->GetStaticBatchID(), 0);
        BatchInstance item;
        item.renderer = r;
        item.subsetIndex = r->GetSubsetIndex(0);
        // The types run 0, 0, uniform, uniform, so the single change falls between quads 1 and 2.
        item.xformType = q < 2 ? 0 : kUniformScaleTransform;
        statics.push_back(item);
    }
    const float clear[4] = {0, 0, 0, 1};
    // The earlier cubes lit the same four sample points and would hide a missing quad.
    device.Clear(kClearColor, clear, 1.0f, 0);
    device.ResetFrameStats();
    MeshRenderer::RenderMultiple(statics.data(), statics.size(), *bindings);
    // Quads 0 and 1 make one call and quads 2 and 3 the other. Each joins two items, so both count
    // as batches.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, 2);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().batches, 2);
    pixels = Capture();
    for (const auto& c : corners)
        EXPECT_GT(RedAt(pixels, (int)((c[0] + 1) * kSize / 2), (int)((c[1] + 1) * kSize / 2)), 200);
}

// Runs every test once per device version. The value reaches MakeGLTestContext through GetParam,
// and the name function gives the suffixes ES2 and ES3, which must stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(Devices, MeshDrawGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
