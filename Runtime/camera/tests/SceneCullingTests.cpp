// Camera scene culling without a device: the visible set against a
// brute-force box/plane test, the renderer sets, one-frame renderers, and
// the render-object lists built from the cull.
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraRegistry.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/IntermediateRenderer.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace
{
// Stands in for a mesh renderer without drawing: its box, layer, inverse scale and materials are
// plain fields that a test sets before culling.
class TestRenderer : public BaseRenderer
{
public:
    TestRenderer(const AABB& bounds, int layer) : BaseRenderer(kRendererMesh), m_Bounds(bounds), m_Layer(layer) {}
    void Render(int, const ChannelBindings&) override {}
    void UpdateTransformInfo() override
    {
        // The local box sits at the origin with the same extents and the matrix only translates to
        // the centre, so the local box moved by the matrix is the world box again.
        TransformInfo& info = GetTransformInfoForWriting();
        info.worldAABB = m_Bounds;
        info.localAABB = AABB(Vector3f::zero, m_Bounds.m_Extent);
        info.worldMatrix.SetTranslate(m_Bounds.m_Center);
        info.invScale = m_InvScale;
    }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    // There is no range check: the index must lie in 0 to GetMaterialCount() - 1, and a renderer
    // left without materials has no valid index.
    PPtr<Kavra::Material> GetMaterial(int i) const override { return m_Materials[(size_t)i]; }

    AABB m_Bounds;
    int m_Layer;
    float m_InvScale = 1.0f;
    std::vector<PPtr<Kavra::Material>> m_Materials;
};

class SceneCullingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        if (!GetSceneNodeRegistryPtr())
            CreateSceneNodeRegistry();
        GetCameraRegistry().SetScreenViewportRect(Rectf(0, 0, 200, 100));
    }
    void TearDown() override
    {
        // Intermediate renderers go first because clearing them needs the registry. The registry
        // then goes before the fixture's members do, so it is gone by the time m_Renderers frees
        // the stubs it pointed at.
        GetSceneNodeRegistry().ClearIntermediateRenderers();
        DestroySceneNodeRegistry();
        DestroyTestObjects(m_Objects);
        GetDelayedCallManager().ClearAll();
    }
    Camera* NewCamera(const Vector3f& position)
    {
        // The trailing nullptr ends the variable-length list of component names.
        Kavra::GameObject* go = CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Camera", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        return go->QueryComponent<Camera>();
    }
    TestRenderer* AddRenderer(const AABB& bounds, int layer)
    {
        // The registry is handed the raw pointer, so each stub lives in its own allocation:
        // growing the vector moves the unique_ptrs but leaves the renderers where they are.
        m_Renderers.push_back(std::make_unique<TestRenderer>(bounds, layer));
        TestRenderer* r = m_Renderers.back().get();
        GetSceneNodeRegistry().AppendNode(r, (UInt32)layer, bounds);
        return r;
    }
    Kavra::Material* NewMaterial(int queue)
    {
        Kavra::Material* m = Kavra::Material::CreateObject();
        m_Objects.push_back(m->GetInstanceID());
        m->SetCustomRenderQueue(queue);
        return m;
    }
    std::vector<int> m_Objects;
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
};

TEST_F(SceneCullingTest, RandomBoxesMatchBruteForcePlaneTest)
{
    Camera* camera = NewCamera(Vector3f(3, -2, 10));
    camera->SetFar(80.0f);
    // Clears bit 5 alone, so the camera renders every layer but 5. The loop below puts each tenth
    // box there: 100 of the 1000 are hidden by the mask, whatever their position.
    camera->SetCullingMask(~(1u << 5));
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-70.0f, 70.0f), ext(0.05f, 6.0f);
    for (int i = 0; i < 1000; ++i)
        AddRenderer(AABB(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng))),
                    i % 10 == 0 ? 5 : 0);

    CullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isCulled);

    Plane planes[6];
    float base = 0.0f;
    // Takes the planes from the camera's own matrix and far distance, then tests each box singly.
    // This gives a reference that does not pass through the registry or the cull.
    camera->CalculateFrustumPlanes(planes, camera->GetWorldToClipMatrix(), camera->GetFar(), base, false);
    std::set<const BaseRenderer*> expected, actual;
    for (const auto& r : m_Renderers)
        if (r->m_Layer != 5 && IntersectAABBPlaneBounds(r->m_Bounds, planes, 6))
            expected.insert(r.get());
    for (const VisibleNode& node : results.nodes)
    {
        actual.insert(node.renderer);
        // The node carries the renderer's refreshed transform.
        EXPECT_EQ(node.worldAABB.m_Center, static_cast<TestRenderer*>(node.renderer)->m_Bounds.m_Center);
    }
    // These limits keep the comparison meaningful. Layer 0 holds 900 boxes, so fewer than 900
    // shows that the planes rejected some, and more than 20 shows that the visible set is not
    // trivially small.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_LT(expected.size(), 900u);
    EXPECT_EQ(actual, expected);
    // The set drops duplicates, so only this count would show a renderer that was listed twice.
    EXPECT_EQ(results.nodes.size(), expected.size());
}

TEST_F(SceneCullingTest, NearAndFarPlanesFollowTheTransform)
{
    Camera* camera = NewCamera(Vector3f(0, 0, 0));
    camera->SetNear(1.0f);
    camera->SetFar(50.0f);
    Plane planes[6];
    float base = 0.0f;
    camera->CalculateFrustumPlanes(planes, camera->GetWorldToClipMatrix(), 50.0f, base, false);
    // An unrotated camera looks along +z: a point 1 unit ahead is on the
    // near plane, 50 on the far.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, 1)), 0.0f, 1e-5f);
    // The tolerance is ten times that of the near plane, since float rounding grows with the size
    // of the coordinates.
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, 50)), 0.0f, 1e-4f);
    // Fixes the sign: the planes face inwards, so a point one unit short of the far plane has a
    // positive distance.
    EXPECT_GT(planes[5].GetDistanceToPoint(Vector3f(0, 0, 49)), 0.0f);
}

TEST_F(SceneCullingTest, CameraLessDrawIsCulledByEveryCameraUntilReleased)
{
    Camera* a = NewCamera(Vector3f(0, 0, -10));
    Camera* b = NewCamera(Vector3f(0, 0, -20));
    Matrix4x4f matrix;
    // The last argument picks the list: null puts the draw in the scene's list, which every camera
    // culls, while a camera puts it in that camera's own list.
    MeshIntermediateRenderer* everyCamera =
        CreateMeshIntermediateRenderer(matrix, nullptr, PPtr<Kavra::Material>(), 0, true, true, 0, nullptr);
    MeshIntermediateRenderer* onlyA =
        CreateMeshIntermediateRenderer(matrix, nullptr, PPtr<Kavra::Material>(), 3, true, true, 3, a);
    ASSERT_NE(everyCamera, nullptr);
    ASSERT_NE(onlyA, nullptr);
    EXPECT_EQ(onlyA->GetLayer(), 3);
    EXPECT_EQ(onlyA->GetSubsetIndex(0), 3); // no mesh: kept as given

    auto visible = [](Camera* camera) {
        CullResults results;
        camera->Cull(results);
        std::vector<BaseRenderer*> out;
        for (const VisibleNode& n : results.nodes)
            out.push_back(n.renderer);
        return out;
    };
    // Vectors compare in order, so this also requires the scene's draws to come before the
    // camera's own.
    EXPECT_EQ(visible(a), (std::vector<BaseRenderer*>{everyCamera, onlyA}));
    EXPECT_EQ(visible(b), (std::vector<BaseRenderer*>{everyCamera}));

    // After the frame the player releases the scene's list.
    GetSceneNodeRegistry().ClearIntermediateRenderers();
    // Camera b saw only the scene's draw, so nothing is left for it. The clear does not reach the
    // list held by a, which still counts onlyA.
    EXPECT_EQ(visible(b).size(), 0u);
    EXPECT_EQ(a->GetIntermediateRenderers().GetRendererCount(), 1u);
}

TEST_F(SceneCullingTest, MeshDrawKeepsOnlyAValidSubsetAndForgetsADestroyedMesh)
{
    Mesh* mesh = NewObjectFromCode<Mesh>();
    mesh->SetSubMeshCount(2);
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 2));
    // Asks for subset 5 of a mesh that has only 0 and 1, so the renderer falls back to 0. The
    // scale of 2 gives an inverse scale of 1 / 2 = 0.5.
    MeshIntermediateRenderer* r =
        CreateMeshIntermediateRenderer(matrix, mesh, PPtr<Kavra::Material>(), 0, true, true, 5, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetSubsetIndex(0), 0);
    EXPECT_FLOAT_EQ(r->GetTransformInfoNoUpdate().invScale, 0.5f);
    EXPECT_TRUE(r->IsVisibleInScene());
    DestroyObjectImmediate(mesh, true);
    // The renderer outlives its mesh and stays in the scene's list until the clear below, so it
    // must report null and not a stale pointer.
    EXPECT_EQ(r->GetMesh(), nullptr);
    GetSceneNodeRegistry().ClearIntermediateRenderers();
}

TEST_F(SceneCullingTest, QueuesSplitIntoTwoOpaqueAndOneTransparent)
{
    Camera* camera = NewCamera(Vector3f(0, 0, -10));
    TestRenderer* r = AddRenderer(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0);
    // 2500 is the last opaque queue and 2501 the first transparent one, so the three slots of one
    // renderer end up in both lists.
    for (int queue : {2000, 2500, 2501})
        r->m_Materials.push_back(PPtr<Kavra::Material>(NewMaterial(queue)));
    TestRenderer* zeroScale = AddRenderer(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), 0);
    // Infinity is the inverse of a zero scale. The renderer still passes the cull, which finds two
    // nodes, but adds no object: otherwise its queue 2000 material would make three opaque ones.
    zeroScale->m_InvScale = std::numeric_limits<float>::infinity();
    zeroScale->m_Materials.push_back(PPtr<Kavra::Material>(NewMaterial(2000)));

    CullResults results;
    camera->Cull(results);
    ASSERT_EQ(results.nodes.size(), 2u);
    RenderLoop& loop = camera->GetRenderLoop();
    loop.PrepareFrame(false, false);
    BuildRenderObjectLists(loop, results);
    ASSERT_EQ(loop.opaqueObjects.size(), 2u);
    ASSERT_EQ(loop.transparentObjects.size(), 1u);
    EXPECT_EQ(loop.opaqueObjects[0].queueIndex, 2000);
    EXPECT_EQ(loop.opaqueObjects[1].queueIndex, 2500);
    EXPECT_EQ(loop.transparentObjects[0].queueIndex, 2501);
    EXPECT_EQ(loop.transparentObjects[0].materialIndex, 2);
    // Perspective: minus the squared distance to the bounds centre.
    EXPECT_FLOAT_EQ(loop.opaqueObjects[0].sortDistance, -100.0f);
    // The camera is at z = -10 and the box centre at z = 0, so the depth is 10 and the sort
    // distance above is -(10 * 10) = -100.
    EXPECT_FLOAT_EQ(loop.opaqueObjects[0].viewDepth, 10.0f);

    // Transparency sort mode 2 sorts by camera-space depth.
    camera->SetTransparencySortMode(2);
    // The frame is prepared again after the mode change, before the lists are rebuilt from the
    // same cull results. The first opaque object then sorts by -10 in place of -100.
    loop.PrepareFrame(false, false);
    BuildRenderObjectLists(loop, results);
    EXPECT_FLOAT_EQ(loop.opaqueObjects[0].sortDistance, -10.0f);
}

TEST_F(SceneCullingTest, RecursiveCullIsRefused)
{
    Camera* camera = NewCamera(Vector3f(0, 0, 0));
    // Culls the same camera again from the visibility callback, which runs while the outer cull is
    // still under way.
    struct Reentrant : TestRenderer
    {
        using TestRenderer::TestRenderer;
        void RendererBecameVisible() override
        {
            TestRenderer::RendererBecameVisible();
            CullResults inner;
            camera->Cull(inner);
            innerCulled = inner.isCulled;
        }
        Camera* camera = nullptr;
        // Starts true so that the final false proves two things: the callback did run, and the
        // inner cull left its results unculled.
        bool innerCulled = true;
    };
    // AddRenderer builds only the plain stub, so this one is stored and registered by hand. Its
    // camera must be set before the cull, as the callback dereferences it.
    m_Renderers.push_back(std::make_unique<Reentrant>(AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), 0));
    Reentrant* r = static_cast<Reentrant*>(m_Renderers.back().get());
    r->camera = camera;
    GetSceneNodeRegistry().AppendNode(r, 0, r->m_Bounds);
    LogCapture capture;
    CullResults results;
    camera->Cull(results);
    // Refusing the inner call must not spoil the outer one, which still completes.
    EXPECT_TRUE(results.isCulled);
    EXPECT_FALSE(r->innerCulled);
    EXPECT_TRUE(capture.Contains("Recursive culling with the same camera is not possible."));
}

} // namespace
