/*
 * Drives renderers and the components around them (mesh filters, LOD groups, skyboxes, sprite
 * renderers, animation bindings, scene settings) through real game objects and checks what reaches
 * the scene node registry. A renderer's node appears only when the pending updates are processed,
 * so tests that need a handle run that pass first and then use the handle as an index into the
 * registry's nodes and bounds. The registry, the message handlers and the occlusion kit are shared
 * by the whole process, while the objects belong to the TestObjects of each test and are destroyed
 * when it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/Hash.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/culling/LODGroup.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/meshes/culling/SceneSettings.h"
#include "platform/occlusion/StandInOcclusionKit.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

namespace
{
// Registers the mesh classes before each test and builds the common objects. It owns none of them:
// the helpers hand everything to the caller's TestObjects, which must outlive the returned
// pointers.
class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureMeshTestClasses(); }

    // A single triangle whose corners reach -1 and 1 on all three axes, so its bounds are those of
    // a cube with extent 1 around the origin. Vertex 1 is (1, 1, 1), which makes a scale easy to
    // read back from it.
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

    // A game object with a filter of the mesh and a renderer.
    MeshRenderer* FilteredRenderer(TestObjects& objects, Mesh* mesh)
    {
        // The component names form a variable argument list that nullptr ends. Filter and renderer
        // both exist before the mesh is set, so here the filter has to pass a change on to a
        // renderer already present.
        Kavra::GameObject* go = objects.Keep(
            CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
        return go->QueryComponent<MeshRenderer>();
    }
};
} // namespace

// Follows one renderer from creation to the loss of its mesh: the mesh arrives from the filter,
// the node comes and goes with the enabled flag, and the registry's bounds follow the transform.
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
    // The handle is the node's index in the registry's arrays, and -1 means no node, so the
    // assertion has to stop the test before the handle is used.
    const int handle = renderer->GetSceneHandle();
    ASSERT_GE(handle, 0);
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    EXPECT_EQ(registry.GetNodes()[handle].renderer, static_cast<BaseRenderer*>(renderer));

    go->GetTransform().SetPosition(Vector3f(10, 0, 0));
    go->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    // Bounds changed by a move are brought up to date in the registry by this pass, so it must run
    // before they are read. The mesh extent 1 at scale 2 gives 2, and the inverse scale is 1 / 2 =
    // 0.5.
    registry.ApplyDirtyBounds();
    const AABB& world = registry.GetBounds()[handle];
    EXPECT_NEAR(world.m_Center.x, 10.0f, 1e-4f);
    EXPECT_NEAR(world.m_Extent.x, 2.0f, 1e-4f);
    EXPECT_NEAR(renderer->GetTransformInfo().invScale, 0.5f, 1e-5f);

    // Disabling removes the node at once.
    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    // Enabling again goes through the pending list like the first time, so the handle is valid
    // only after the next pass.
    renderer->SetEnabled(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_GE(renderer->GetSceneHandle(), 0);

    // Destroying the mesh leaves the renderer without one.
    DestroyObjectImmediate(mesh, true);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer->GetMeshForRendering(), nullptr);
}

// A non-uniform scale is baked into the vertices of a separate mesh, which is kept while the scale
// stays the same and left aside once the scale is uniform again.
TEST_F(RendererTest, NonUniformScaleDrawsAScaledCopy)
{
    TestObjects objects;
    Mesh* mesh = Cube(objects);
    MeshRenderer* renderer = FilteredRenderer(objects, mesh);
    Kavra::GameObject* go = &renderer->GetGameObject();
    EXPECT_EQ(renderer->GetMeshForRendering(), mesh);
    go->GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    Mesh* scaled = renderer->GetMeshForRendering();
    ASSERT_NE(scaled, mesh);
    ASSERT_NE(scaled, nullptr);
    EXPECT_NEAR(scaled->GetBounds().GetMax().y, 1.0f, 1e-5f); // bounds copied as they are
    DynamicArray<Vector3f> p;
    scaled->GetVertices(p);
    ASSERT_EQ(p.size(), 3u);
    // Vertex 1 has y = 1 in the source mesh, and 1 * 3 = 3 in the copy.
    EXPECT_NEAR(p[1].y, 3.0f, 1e-5f);
    // A move alone must not make a new copy, so the same pointer is expected.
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
    // Slot 5 lies beyond the three materials, so the 9 shows up in none of them. The call still
    // leaves a table in which each slot maps to itself, and having a table is enough to count as
    // part of a static batch.
    renderer->SetSubsetIndex(5, 9);
    EXPECT_TRUE(renderer->IsPartOfStaticBatch());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(renderer->GetSubsetIndex(i), i);
    // The added slot 3 gets its own number, as the first three did.
    renderer->SetMaterialCount(4);
    EXPECT_EQ(renderer->GetSubsetIndex(3), 3);
    renderer->SetSortingOrder(-1);
    // The sorting order sits in the upper 16 bits of the key, where -1 becomes 0xFFFF.
    EXPECT_EQ(renderer->GetSortingKey() >> 16, 0xFFFFu);
}

TEST_F(RendererTest, SkyboxMaterialChoice)
{
    TestObjects objects;
    Kavra::GameObject* go = objects.Keep(CreateGameObjectWithHideFlags("cam", true, 0, "Transform", "Skybox", nullptr));
    Skybox* skybox = go->QueryComponent<Skybox>();
    Kavra::Material* material = objects.Keep(NewObjectFromCode<Kavra::Material>());
    // Without a level skybox, an empty or disabled component gives nothing.
    EXPECT_EQ(GetSkyboxMaterialForCamera(go), nullptr);
    // The lookup starts from the game object and needs no camera component on it, just the skybox.
    skybox->SetCustomSkybox(material);
    EXPECT_EQ(GetSkyboxMaterialForCamera(go), material);
    // The material stays assigned, so the enabled flag alone takes it out of the choice.
    skybox->SetEnabled(false);
    EXPECT_EQ(GetSkyboxMaterialForCamera(go), nullptr);
}

// Checks how LOD groups write their record index and level mask into renderer nodes, and that the
// nodes stay right when records move or a group is switched off.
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
    // The nodes must exist before the levels are set, because the checks below find them by scene
    // handle.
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
    // Bit i of the mask stands for level i. This renderer is in levels 0 and 1, giving 1 + 2 = 3,
    // while the coarse one is in level 1 alone, giving 2.
    EXPECT_EQ(node.lodMask, 3u);
    EXPECT_EQ(node.lodGroupIndex, (UInt32)b->GetRecordIndex());
    EXPECT_EQ(registry.GetNodes()[coarse->GetSceneHandle()].lodMask, 2u);

    // A second group listing the same renderer leaves it with the first.
    LogCapture log;
    // Group a asks for a renderer that group b already holds. The expected result is a logged
    // message and an unchanged owner, not a handover.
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
        // Which group has the lower record is not fixed here, so the order is forced. With b at 1
        // and a at 2, disabling b moves a to 1, and enabling b appends it at 2.
        b->SetEnabled(false);
        b->SetEnabled(true);
    }
    // Saved before disabling, since a gives the record up and b is expected to take over exactly
    // this number.
    const int aRecord = a->GetRecordIndex();
    ASSERT_LT(aRecord, b->GetRecordIndex());
    a->SetEnabled(false);
    EXPECT_EQ(b->GetRecordIndex(), aRecord);
    EXPECT_EQ(registry.GetNodes()[both->GetSceneHandle()].lodGroupIndex, (UInt32)aRecord);

    // A disabled group hides its renderers through record 0.
    b->SetEnabled(false);
    EXPECT_EQ(registry.GetNodes()[both->GetSceneHandle()].lodGroupIndex, 0u);
    // The level mask survives while the group is off; only the record index changes, so enabling
    // has just that index to restore.
    EXPECT_EQ(registry.GetNodes()[both->GetSceneHandle()].lodMask, 3u);
    b->SetEnabled(true);
    EXPECT_GT(registry.GetNodes()[both->GetSceneHandle()].lodGroupIndex, 0u);
}

namespace
{
// Visibility messages reaching a component on the renderer's game object.
int g_BecameVisible = 0, g_BecameInvisible = 0;
// The handler is a plain function, so the count lives in a global that the test sets to zero
// before it starts counting.
void CountVisible(Object*, const MessageIdentifier&, MessageData&)
{
    ++g_BecameVisible;
}
void CountInvisible(Object*, const MessageIdentifier&, MessageData&)
{
    ++g_BecameInvisible;
}
// The first argument is the pointer given to AddEvent. It is cast back without a check, so it must
// be a vector of int.
void RecordEvent(void* codes, Object*, int code)
{
    static_cast<std::vector<int>*>(codes)->push_back(code);
}
} // namespace

// Follows one visible phase of a renderer through two channels at once: messages to a component on
// the same game object, and codes to a listener on the renderer itself.
TEST_F(RendererTest, DisablingAVisibleRendererSendsOnBecameInvisible)
{
    RegisterMessageHandler(Pipeline::kClassID, kBecameVisible, &CountVisible);
    RegisterMessageHandler(Pipeline::kClassID, kBecameInvisible, &CountInvisible);
    // The handlers are registered first and the table built afterwards, so that it takes them in
    // before any message is sent.
    BuildMessageTable();
    TestObjects objects;
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("seen", true, 0, "Transform", "MeshRenderer", "Pipeline", nullptr));
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    std::vector<int> events;
    renderer->AddEvent(&RecordEvent, &events);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    Renderer::ProcessPendingSceneUpdates();
    ASSERT_GE(renderer->GetSceneHandle(), 0);

    g_BecameVisible = g_BecameInvisible = 0;
    // Called directly, so that the test needs no camera or culling pass to make the renderer
    // visible.
    renderer->RendererBecameVisible();
    EXPECT_TRUE(renderer->IsVisibleInScene());
    EXPECT_EQ(g_BecameVisible, 1);
    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->GetSceneHandle(), -1);
    EXPECT_FALSE(renderer->IsVisibleInScene());
    EXPECT_EQ(g_BecameInvisible, 1);
    // The listener collects three codes over showing and disabling, while the component gets one
    // message of each kind, so a count of events cannot stand in for a count of messages.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 1}));
    // Not visible: disabling again sends nothing.
    renderer->SetEnabled(true);
    Renderer::ProcessPendingSceneUpdates();
    renderer->SetEnabled(false);
    EXPECT_EQ(g_BecameInvisible, 1);
    // The vector is declared after the TestObjects and dies before it. The listener has to go
    // first, or destroying the renderer could still write to a dead vector.
    renderer->RemoveEvent(&RecordEvent, &events);
}

TEST_F(RendererTest, MaterialSlotsAreRangeChecked)
{
    TestObjects objects;
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshRenderer", nullptr));
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    // The reset state has one material slot, and the count of 3 set next makes 0 to 2 the valid
    // range.
    renderer->ResetForContext();
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    renderer->SetMaterialCount(3);
    Kavra::Material* material = objects.Keep(NewObjectFromCode<Kavra::Material>());
    // Values on both sides of the range: 3 is the first index past the end. A refused write
    // returns false, and a read there gives an empty reference with ID 0 instead of touching the
    // array.
    for (int index : {-5, -1, 3, 1000})
    {
        EXPECT_FALSE(renderer->SetMaterial(PPtr<Kavra::Material>(material), index)) << index;
        EXPECT_EQ(renderer->GetMaterial(index).GetInstanceID(), 0) << index;
    }
    EXPECT_TRUE(renderer->SetMaterial(PPtr<Kavra::Material>(material), 2));
    EXPECT_EQ(renderer->GetMaterial(2).GetInstanceID(), material->GetInstanceID());

    // A subset table of another length follows the material count.
    renderer->SetSubsetIndex(1, 7);
    // Growing from 3 to 5 keeps the 7 in slot 1 and fills the new slots with their own numbers, so
    // slot 4 maps to 4.
    renderer->SetMaterialCount(5);
    EXPECT_EQ(renderer->GetSubsetIndices().size(), 5u);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 7);
    EXPECT_EQ(renderer->GetSubsetIndex(4), 4);
    renderer->ClearSubsetIndices();
    // An empty table is a valid state, and the consistency check must not fill it up to the
    // material count.
    renderer->CheckConsistency();
    EXPECT_TRUE(renderer->GetSubsetIndices().empty());
}

// A uniform scale stays in the world matrix and the shared mesh is drawn. A non-uniform one is
// taken out of the matrix and carried by a scaled mesh and local bounds instead. Static batching
// overrides both.
TEST_F(RendererTest, ScaleStaysInTheMatrixUnlessItIsNonUniform)
{
    TestObjects objects;
    Mesh* mesh = Cube(objects);
    MeshRenderer* renderer = FilteredRenderer(objects, mesh);
    Kavra::GameObject* go = &renderer->GetGameObject();
    go->GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    // A reference comes back, so these values are checked before the scale changes again.
    const TransformInfo& uniform = renderer->GetTransformInfo();
    EXPECT_NEAR(Magnitude(uniform.worldMatrix.GetAxisX()), 2.0f, 1e-5f);
    EXPECT_NEAR(uniform.invScale, 0.5f, 1e-6f);
    EXPECT_EQ(renderer->GetMeshForRendering(), mesh);

    go->GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    const TransformInfo& stretched = renderer->GetTransformInfo();
    // The y axis has length 1 although the scale is 3. The factor is found in the local bounds
    // instead, 1 * 3 = 3, and applying it in the matrix as well would stretch the mesh twice.
    EXPECT_NEAR(Magnitude(stretched.worldMatrix.GetAxisY()), 1.0f, 1e-5f);
    EXPECT_NEAR(stretched.localAABB.GetExtent().y, 3.0f, 1e-5f);
    EXPECT_NEAR(stretched.worldAABB.GetExtent().y, 3.0f, 1e-5f);
    EXPECT_NE(renderer->GetMeshForRendering(), mesh);

    // Statically batched: drawn with the root's transform, or the fallback
    // (identity) once the root is gone; never with a scaled copy.
    Kavra::GameObject* root = objects.Keep(CreateGameObjectWithHideFlags("root", true, 0, "Transform", nullptr));
    root->GetTransform().SetPosition(Vector3f(5, 0, 0));
    renderer->SetStaticBatchRoot(&root->GetTransform());
    // Setting a subset index is what makes the renderer part of a static batch. Its own scale is
    // still (1, 3, 1), yet the shared mesh is drawn.
    renderer->SetSubsetIndex(0, 0);
    EXPECT_EQ(&renderer->GetTransform(), &root->GetTransform());
    EXPECT_NEAR(renderer->GetTransformInfo().worldMatrix.GetPosition().x, 5.0f, 1e-5f);
    EXPECT_EQ(renderer->GetMeshForRendering(), mesh);
    DestroyObjectImmediate(root, true);
    // The stored transform still reflects the destroyed root until the renderer is told of the
    // change.
    renderer->TransformChanged();
    EXPECT_EQ(renderer->GetTransformInfo().worldMatrix.GetPosition(), Vector3f::zero);
}

// Turns property paths into binding words and checks which paths are refused: slot paths need
// object curves and an index in range, and material paths need float curves and a known component
// suffix.
TEST_F(RendererTest, AnimationBindingTexts)
{
    const RendererAnimationBinding slots;
    const RendererMaterialAnimationBinding properties;
    struct Case
    {
        const char* text;
        bool pptr;
        bool ok;
        // Expected attribute, compared only for texts that are accepted; the 0 in refused cases is
        // a filler.
        UInt32 word;
    } slotCases[] = {
        {"m_Materials.Array.data[2]", true, true, 2},
        {"m_Materials.Array.data[2]", false, false, 0},
        {"m_Materials.Array.data[-5]", true, false, 0},
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[]", true, false, 0},
        {"m_Materials.Array.data[2x]", true, false, 0},
        {"m_Materials.Array.data[99999999999]", true, false, 0},
        {"", true, false, 0},
    };
    auto check = [](const IAnimationBinding& b, const Case& c) {
        GenericBinding binding;
        EXPECT_EQ(b.GenerateBinding(c.text, c.pptr, &binding), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(binding.attribute, c.word) << c.text;
        }
    };
    for (const Case& c : slotCases)
        check(slots, c);
    // The name hash keeps its low 28 bits, which leaves the top four free for the component and
    // the kind of access.
    const UInt32 color = ComputePropertyNameHash("_Color") & 0x0FFFFFFF;
    // Bits 28 and 29 hold the component and bits 30 and 31 the kind. For ".a" that is 3 << 28 plus
    // 1 << 30, or 0x70000000 on top of the hash. For ".x" both are 0, and a name without a suffix
    // has kind 2.
    Case propertyCases[] = {
        {"material._Color.a", false, true, color | 3u << 28 | 1u << 30},
        {"material._Color.x", false, true, color},
        {"material._Color", false, true, color | 2u << 30},
        {"material._Color.ab", false, false, 0},
        {"material._Color.q", false, false, 0},
        {"material._Color.a", true, false, 0},
        {"material.", false, false, 0},
        {"materials._Color", false, false, 0},
    };
    for (const Case& c : propertyCases)
        check(properties, c);
    // Both are registered for renderers.
    EXPECT_NE(GetAnimationBindingRegistry().Find(Renderer::kClassID, 21), nullptr);
    EXPECT_NE(GetAnimationBindingRegistry().Find(Renderer::kClassID, 22), nullptr);
}

// An animated colour component is written to the renderer's property block and read back from
// there, and the material slot binding is held to the material count.
TEST_F(RendererTest, AnimatedMaterialValuesGoThroughThePropertyBlock)
{
    TestObjects objects;
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshRenderer", nullptr));
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    renderer->SetMaterialCount(2);
    const RendererMaterialAnimationBinding properties;
    GenericBinding binding;
    const int colorID = FastPropertyName("_TintColor").index;
    ASSERT_TRUE(properties.GenerateBinding("material._TintColor.g", false, &binding));
    BoundCurve bound;
    EXPECT_EQ(properties.BindValue(*renderer, binding, bound), 100002);
    // Binding replaces the name hash in the low 28 bits with the property's index, so later reads
    // and writes need no search by hash.
    EXPECT_EQ((int)(bound.customBinding & 0x0FFFFFFF), colorID);

    // Nothing has the property: 0.
    EXPECT_EQ(properties.GetFloatValue(bound), 0.0f);
    // Reading a missing property leaves no trace: the hash is still 0, and the first write is what
    // fills the block.
    EXPECT_EQ(renderer->GetCustomPropertiesHash(), 0u);
    properties.SetFloatValue(bound, 0.5f);
    ColorRGBAf stored;
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    ASSERT_TRUE(renderer->GetCustomProperties()->GetColor(colorID, stored));
    EXPECT_EQ(properties.GetFloatValue(bound), 0.5f);
    const DynamicArray<float>& values = renderer->GetCustomProperties()->GetValues();
    // The stored hash must match one taken over the raw bytes of the values, so a write that
    // skipped the update would show here.
    EXPECT_EQ(renderer->GetCustomPropertiesHash(),
              MurmurHash2A(values.data(), values.size() * sizeof(float), kMurmurHash2ASeed));

    // The slot binding reads and writes inside the material count only.
    const RendererAnimationBinding slots;
    Kavra::Material* material = objects.Keep(NewObjectFromCode<Kavra::Material>());
    BoundCurve slot;
    // The curve is filled in by hand, without BindValue, so that slot numbers a path could never
    // produce reach the setter.
    slot.targetObject = renderer;
    // With two materials, 1 is the last valid slot and 2 the first invalid one. 0xFFFFFFFB is -5
    // as a signed number and would pass a check that tests just the upper end.
    for (UInt32 index : {1u, 2u, 0xFFFFFFFBu})
    {
        slot.customBinding = index;
        slots.SetPPtrValue(slot, material->GetInstanceID());
        EXPECT_EQ(slots.GetPPtrValue(slot), index == 1 ? material->GetInstanceID() : 0) << index;
    }
}

TEST_F(RendererTest, DynamicBatchingTakesSmallMeshesOnly)
{
    TestObjects objects;
    Mesh* mesh = Cube(objects);
    const UInt32 four =
        kVertexChannelMaskPosition | kVertexChannelMaskNormal | kVertexChannelMaskUV0 | kVertexChannelMaskColor;
    struct Case
    {
        UInt32 channels, vertices;
        // The cases fit two limits: 300 vertices, and 900 vertices times channels. Four channels
        // pass at 4 * 225 = 900 and fail at 4 * 300 = 1200, while position alone fails at 301
        // although its product is small.
        bool ok;
    } cases[] = {
        {kVertexChannelMaskPosition, 301, false},
        {kVertexChannelMaskPosition, 300, true},
        {four, 300, false},
        {four, 225, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDynamicBatchMesh(*mesh, c.channels, c.vertices), c.ok) << c.vertices;
    // Three vertices are far inside the limits, so the refusal can come from nothing but the
    // compression.
    mesh->SetStreamCompression(1);
    EXPECT_FALSE(CanDynamicBatchMesh(*mesh, kVertexChannelMaskPosition, 3));
    // Compression is switched off again first, so that the missing submesh is the sole reason for
    // the next refusal.
    mesh->SetStreamCompression(0);
    mesh->SetSubMeshCount(0);
    EXPECT_FALSE(CanDynamicBatchMesh(*mesh, kVertexChannelMaskPosition, 3));
}

TEST_F(RendererTest, MeshFilterHandsOutOnePrivateMesh)
{
    TestObjects objects;
    Mesh* shared = Cube(objects);
    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr));
    MeshFilter* filter = go->QueryComponent<MeshFilter>();
    filter->SetSharedMesh(shared);
    // The first call makes the copy and puts it in place of the shared mesh, in the filter and in
    // the renderer. The test keeps it, so it is destroyed with the other objects.
    Mesh* own = objects.Keep(filter->GetInstantiatedMesh());
    EXPECT_NE(own, shared);
    EXPECT_EQ(filter->GetInstantiatedMesh(), own);
    EXPECT_EQ(filter->GetSharedMesh(), own);
    EXPECT_EQ(go->QueryComponent<MeshRenderer>()->GetCachedMesh(), own);
}

// A sprite renderer fills its own property block and bounds from the sprite it is given, and does
// so only when the sprite really changes.
TEST_F(RendererTest, SpriteRendererTakesItsSpritesTextureAndBounds)
{
    EnsureSpriteTestClasses();
    TestObjects objects;
    Texture2D* texture = objects.Keep(NewObjectFromCode<Texture2D>(kMemTexture));
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1));
    // The pivot is the centre and 16 pixels make one unit. A null sprite is returned as it is,
    // because Keep reads the object's instance ID.
    auto makeSprite = [&](const Rectf& rect) {
        Sprite* sprite = CreateSpriteFromScript(*texture, rect, Vector2f(0.5f, 0.5f), 16.0f, 0, kSpriteMeshTypeFullRect,
                                                Vector4f(0, 0, 0, 0));
        return sprite ? objects.Keep(sprite) : nullptr;
    };
    Sprite* whole = makeSprite(Rectf(0, 0, 64, 32));
    Sprite* corner = makeSprite(Rectf(0, 0, 16, 16));
    ASSERT_TRUE(whole && corner);

    Kavra::GameObject* go =
        objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", "SpriteRenderer", nullptr));
    SpriteRenderer* renderer = go->QueryComponent<SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetCustomProperties(), nullptr);

    go->GetTransform().SetPosition(Vector3f(5, 0, 0));
    renderer->SetSprite(whole);
    const int mainTex = FastPropertyName("_MainTex").index;
    const int texelSize = FastPropertyName("_MainTex_TexelSize").index;
    ASSERT_NE(renderer->GetCustomProperties(), nullptr);
    EXPECT_EQ(renderer->GetCustomProperties()->GetTextureID(mainTex), texture->GetTextureID());
    const float* size = renderer->GetCustomProperties()->GetVector(texelSize);
    ASSERT_NE(size, nullptr);
    // The vector holds 1 / width, 1 / height, width and height of the texture, not of the sprite's
    // rectangle.
    EXPECT_EQ(Vector4f(size[0], size[1], size[2], size[3]), Vector4f(1.0f / 64, 1.0f / 32, 64, 32));
    // 64x32 pixels at 16 per unit around the centre.
    const AABB& world = renderer->GetWorldAABB();
    EXPECT_NEAR(world.m_Center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(world.m_Extent.x, 2.0f, 1e-5f);
    EXPECT_NEAR(world.m_Extent.y, 1.0f, 1e-5f);

    // The same sprite again refreshes nothing; another one does.
    renderer->GetPropertyBlockForWriting().SetTexture(mainTex, 0, kTexDim2D);
    renderer->SetSprite(whole);
    EXPECT_EQ(renderer->GetCustomProperties()->GetTextureID(mainTex), 0u);
    renderer->SetSprite(corner);
    EXPECT_EQ(renderer->GetCustomProperties()->GetTextureID(mainTex), texture->GetTextureID());
    // 16 pixels at 16 per unit are one unit wide, so the extent is 0.5.
    EXPECT_NEAR(renderer->GetWorldAABB().m_Extent.x, 0.5f, 1e-5f);

    // No sprite: zero bounds, the block as it was.
    renderer->SetSprite(PPtr<Sprite>());
    EXPECT_EQ(renderer->GetWorldAABB().m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(renderer->GetCustomProperties()->GetTextureID(mainTex), texture->GetTextureID());
}

// Takes occlusion data through refusal, loading, replacement and destruction. The rule under test
// is that the registry never keeps a pointer to data the settings have released.
TEST_F(RendererTest, SceneSettingsLoadsChecksAndReleasesItsOcclusionData)
{
    // The kit is installed before any data is set, since the settings need it to load the bytes,
    // and it is removed at the end so that later tests start without one.
    SetOcclusionKit(&GetStandInOcclusionKit());
    TestObjects objects;
    SceneSettings* settings = objects.Keep(NewObjectFromCode<SceneSettings>());
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    DynamicArray<int> statics, gates;
    // One static entry with ID 0, which belongs to no renderer; it becomes the single placeholder
    // node below.
    statics.push_back(0);
    DynamicArray<UInt8> bytes;

    {
        LogCapture log;
        const UInt8 junk[20] = {'K', 'V', 'O', 'C', 1, 0, 0, 0, 200};
        settings->SetPVSData(junk, sizeof(junk));
        EXPECT_EQ(settings->GetOcclusionData(), nullptr);
        EXPECT_EQ(settings->GetPVSData().size(), sizeof(junk)); // kept, to be written back unchanged
        EXPECT_EQ(log.CountContaining("occlusion culling data cannot be used"), 1u);

        // Data encoded with 0 as first argument is refused like the junk, but its bytes are
        // dropped instead of kept. The same lists encoded with 1 load further down.
        StandInOcclusionKit::Encode(0, statics, gates, bytes);
        settings->SetPVSData(bytes.data(), bytes.size());
        EXPECT_EQ(settings->GetOcclusionData(), nullptr);
        EXPECT_EQ(settings->GetPVSData().size(), 0u);
        EXPECT_EQ(log.CountContaining("Loading deprecated Occlusion Culling is not supported. Please rebake the "
                                      "occlusion culling data."),
                  1u);
    }

    StandInOcclusionKit::Encode(1, statics, gates, bytes);
    settings->SetPVSData(bytes.data(), bytes.size());
    const OcclusionData* first = settings->GetOcclusionData();
    ASSERT_NE(first, nullptr);
    // The settings become the current ones before the rebuild, which then binds their data to the
    // registry.
    SetManagerAtIndex(kSceneSettings, settings);
    // Taken before the static node joins, so the last check can prove that the placeholder is gone
    // again.
    const size_t nodesBefore = registry.GetNodeCount();
    registry.RebuildIfNeeded();
    EXPECT_EQ(registry.GetOcclusionData(), first);
    EXPECT_EQ(registry.GetStaticNodeCount(), 1u);
    EXPECT_EQ(registry.GetNodes()[0].renderer, nullptr); // names no renderer: a placeholder

    // New bytes: the registry lets go of the bound data before it is freed.
    settings->SetPVSData(bytes.data(), bytes.size());
    // From here on the pointer in first is stale; the next comparison asks the settings for the
    // new one.
    EXPECT_EQ(registry.GetOcclusionData(), nullptr);
    EXPECT_TRUE(registry.NeedsRebuild());
    registry.RebuildIfNeeded();
    EXPECT_EQ(registry.GetOcclusionData(), settings->GetOcclusionData());

    // The settings are destroyed while the registry still holds their data, so the destruction
    // itself has to unbind both the data and the query. The rebuild afterwards removes the static
    // node.
    DestroyObjectImmediate(settings, true);
    SetManagerAtIndex(kSceneSettings, nullptr);
    EXPECT_EQ(registry.GetOcclusionData(), nullptr);
    EXPECT_EQ(registry.GetOcclusionQuery(), nullptr);
    registry.RebuildIfNeeded();
    EXPECT_EQ(registry.GetNodeCount(), nodesBefore);
    SetOcclusionKit(nullptr);
}
