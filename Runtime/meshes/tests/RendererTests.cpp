#include <gtest/gtest.h>

#include "Runtime/meshes/LODGroup.h"
#include "Runtime/meshes/LODSelection.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SceneNodeRegistry.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"

namespace
{
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureMeshTestClasses(); }

    Mesh* Cube(TestObjects& objects)
    {
        Mesh* mesh = objects.NewMesh();
        const Vector3f v[3] = {Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(1, -1, 1)};
        mesh->SetVertices(v, 3);
        mesh->SetSubMeshCount(1);
        const UInt32 tri[3] = {0, 1, 2};
        mesh->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, 0);
        return mesh;
    }
};
} // namespace

TEST_F(RendererTest, MeshFilterFeedsRendererAndSceneMembershipFollowsEnabling)
{
    TestObjects objects;
    Mesh* mesh = Cube(objects);
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshFilter", nullptr));
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    // A renderer added later gets the filter's mesh.
    MeshRenderer* renderer = AddComponent<MeshRenderer>(*go);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);

    // The node appears with the next pending-list pass, not at once.
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    Renderer::ProcessPendingSceneUpdates();
    const int handle = renderer->GetSceneHandle();
    ASSERT_GE(handle, 0);
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    EXPECT_EQ(registry.GetNodes()[handle].renderer, static_cast<BaseRenderer*>(renderer));

    go->GetTransform().SetPosition(Vector3f(10, 0, 0));
    go->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    registry.UpdateDirtyBounds();
    const AABB& world = registry.GetBounds()[handle];
    EXPECT_NEAR(world.m_Center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(world.m_Extent.x, 2.0f, 1e-4f);
    EXPECT_NEAR(renderer->GetTransformInfo().invScale, 0.5f, 1e-5f);

    // Disabling removes the node at once.
    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    renderer->SetEnabled(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_GE(renderer->GetSceneHandle(), 0);

    // Destroying the mesh leaves the renderer without one.
    DestroyObjectImmediate(mesh, true);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetMeshForRendering(), nullptr);
}

TEST_F(RendererTest, NonUniformScaleDrawsAScaledCopy)
{
    TestObjects objects;
    Mesh* mesh = Cube(objects);
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr));
    go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    EXPECT_EQ(renderer->GetMeshForRendering(), mesh);
    go->GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    Mesh* scaled = renderer->GetMeshForRendering();
    ASSERT_NE(scaled, mesh);
    ASSERT_NE(scaled, nullptr);
    EXPECT_NEAR(scaled->GetBounds().GetMax().y, 1.0f, 1e-5f); // bounds copied as they are
    DynamicArray<Vector3f> p;
    scaled->GetVertices(p);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[1].y, 3.0f, 1e-5f);
    go->GetTransform().SetPosition(Vector3f(4, 0, 0));
    EXPECT_EQ(renderer->GetMeshForRendering(), scaled);
    go->GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(renderer->GetMeshForRendering(), mesh);
}

TEST_F(RendererTest, SubsetsSortingAndMaterialCount)
{
    TestObjects objects;
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshRenderer", nullptr));
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(3);
    renderer->SetSubsetIndex(5, 9);
    EXPECT_TRUE(renderer->IsPartOfStaticBatch());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(renderer->GetSubsetIndex(i), i);
    renderer->SetMaterialCount(4);
    EXPECT_EQ(renderer->GetSubsetIndex(3), 3);
    renderer->SetSortingOrder(-1);
    EXPECT_EQ(renderer->GetGlobalLayeringData() >> 16, 0xFFFFu);
}

TEST_F(RendererTest, SkyboxMaterialChoice)
{
    TestObjects objects;
    Kavra::GameObject* go = objects.Keep(CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Skybox", nullptr));
    Skybox* skybox = go->QueryComponent<Skybox>();
    Kavra::Material* material = objects.Keep(NewObjectFromCode<Kavra::Material>());
    // Without a level skybox, an empty or disabled component gives nothing.
    EXPECT_EQ(GetSkyboxMaterialForCamera(go), nullptr);
    skybox->SetCustomSkybox(material);
    EXPECT_EQ(GetSkyboxMaterialForCamera(go), material);
    skybox->SetEnabled(false);
    EXPECT_EQ(GetSkyboxMaterialForCamera(go), nullptr);
}

TEST_F(RendererTest, LODGroupStampsItsRenderersNodes)
{
    TestObjects objects;
    auto newRenderer = [&](const char* name) {
        Kavra::GameObject* go =
            objects.Keep(CreateGameObjectWithHideFlags(name, true, 0, "Transform", "MeshRenderer", nullptr));
        return go->QueryComponent<MeshRenderer>();
    };
    MeshRenderer* both = newRenderer("both");
    MeshRenderer* coarse = newRenderer("coarse");
    Renderer::ProcessPendingSceneUpdates();
    SceneNodeRegistry& registry = GetSceneNodeRegistry();

    Kavra::GameObject* first =
        objects.Keep(CreateGameObjectWithHideFlags("groupA", true, 0, "Transform", "LODGroup", nullptr));
    Kavra::GameObject* second =
        objects.Keep(CreateGameObjectWithHideFlags("groupB", true, 0, "Transform", "LODGroup", nullptr));
    LODGroup* a = first->QueryComponent<LODGroup>();
    LODGroup* b = second->QueryComponent<LODGroup>();
    EXPECT_EQ(a->GetLODs().size(), 3u); // a new group has three empty levels

    std::vector<LOD> lods(2);
    lods[0].screenRelativeHeight = 0.5f;
    lods[1].screenRelativeHeight = 0.2f;
    lods[0].renderers.push_back(LODRenderer{PPtr<Renderer>(both)});
    lods[1].renderers.push_back(LODRenderer{PPtr<Renderer>(both)});
    lods[1].renderers.push_back(LODRenderer{PPtr<Renderer>(coarse)});
    b->SetLODs(lods);
    const SceneNode& node = registry.GetNodes()[both->GetSceneHandle()];
    EXPECT_EQ(node.lodMask, 3u);
    EXPECT_EQ(node.lodGroupIndex, (UInt32)b->GetRecordIndex());
    EXPECT_EQ(registry.GetNodes()[coarse->GetSceneHandle()].lodMask, 2u);

    // A second group listing the same renderer leaves it with the first.
    LogCapture log;
    std::vector<LOD> stealing(1);
    stealing[0].screenRelativeHeight = 0.5f;
    stealing[0].renderers.push_back(LODRenderer{PPtr<Renderer>(both)});
    a->SetLODs(stealing);
    EXPECT_TRUE(log.Contains("is registered with more than one LODGroup"));
    EXPECT_EQ(both->GetLODGroup(), b);

    // Disabling a group whose record is not the last moves the last record
    // (group b's) into its slot and renumbers b's nodes.
    if (b->GetRecordIndex() < a->GetRecordIndex())
    {
        b->SetEnabled(false);
        b->SetEnabled(true);
    }
    const int aRecord = a->GetRecordIndex();
    ASSERT_LT(aRecord, b->GetRecordIndex());
    a->SetEnabled(false);
    EXPECT_EQ(b->GetRecordIndex(), aRecord);
    EXPECT_EQ(registry.GetNodes()[both->GetSceneHandle()].lodGroupIndex, (UInt32)aRecord);

    // A disabled group hides its renderers through record 0.
    b->SetEnabled(false);
    EXPECT_EQ(registry.GetNodes()[both->GetSceneHandle()].lodGroupIndex, 0u);
    EXPECT_EQ(registry.GetNodes()[both->GetSceneHandle()].lodMask, 3u);
    b->SetEnabled(true);
    EXPECT_GT(registry.GetNodes()[both->GetSceneHandle()].lodGroupIndex, 0u);
}
