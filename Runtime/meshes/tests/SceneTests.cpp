#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "platform/occlusion/StandInOcclusionKit.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

namespace
{
// A renderer that counts its visibility notifications and can remove its
// own node from inside them.
class StubRenderer : public BaseRenderer
{
public:
    explicit StubRenderer(int layer = 0, RendererType type = kRendererMesh) : BaseRenderer(type), m_Layer(layer) {}
    void Render(int, const ChannelBindings&) override {}
    // The registry learns a renderer's box through worldAABB, so a test moves a renderer by
    // writing bounds and then marking both the transform and the node dirty.
    void UpdateTransformInfo() override { m_TransformInfo.worldAABB = bounds; }
    void RendererBecameVisible() override
    {
        // The base class runs first so that its own visibility state is current, and the counter
        // goes up before the removal, so a renderer that removes itself is still counted.
        BaseRenderer::RendererBecameVisible();
        ++becameVisible;
        if (removeOnVisible && registry)
            registry->RemoveNode(handle);
    }
    void RendererBecameInvisible() override
    {
        BaseRenderer::RendererBecameInvisible();
        ++becameInvisible;
        // A negative handle means the renderer has no node, so it is skipped. Handles are read
        // inside the loop, not stored beforehand, because a removal can move another node.
        for (StubRenderer* r : removeOnInvisible)
            if (r->handle >= 0)
                registry->RemoveNode(r->handle);
    }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Kavra::Material> GetMaterial(int) const override { return PPtr<Kavra::Material>(); }
    // Removing a node can move the last one into the gap, and the registry reports the new
    // position here. Tests compare this field with the array index to prove that handles follow
    // their nodes.
    void SetSceneHandleInternal(int h) override { handle = h; }

    AABB bounds = AABB(Vector3f::zero, Vector3f::one);
    int handle = -1;
    int becameVisible = 0, becameInvisible = 0;
    bool removeOnVisible = false;
    std::vector<StubRenderer*> removeOnInvisible;
    // Not owned. It has to be set before removeOnInvisible names a registered renderer, since that
    // path uses it unchecked; the removeOnVisible path does nothing while it is null.
    SceneNodeRegistry* registry = nullptr;

private:
    int m_Layer;
};

// Owns the renderers while the registry refers to them by plain pointer. Each sits in its own
// allocation, so a reference returned by Add stays valid when the vector grows. The vector keeps
// creation order, which matches the handles only until the first removal or rebuild.
struct Scene
{
    SceneNodeRegistry registry;
    std::vector<std::unique_ptr<StubRenderer>> renderers;

    // Registers the renderer with its default unit box at the origin. Bounds assigned afterwards
    // do not reach the registry by themselves: a test either writes GetNodeBounds directly or goes
    // through the dirty path.
    StubRenderer& Add(int layer = 0)
    {
        renderers.push_back(std::make_unique<StubRenderer>(layer));
        StubRenderer& r = *renderers.back();
        r.registry = &registry;
        r.handle = registry.AddRenderer(&r);
        return r;
    }
};

// A camera looking down -z from the origin: 90 degree frustum, near 1, far 100.
CullingParameters MakeInput()
{
    CullingParameters input;
    CullingInput& c = input.cullingInput;
    const float s = 0.70710678f;
    // Normals point into the frustum, so a distance of zero or more is inside. For the point (0,
    // 0, -20) the left plane gives 0.707 * 20, about 14.1, the near plane 20 - 1 = 19 and the far
    // plane -20 + 100 = 80, so it is in view.
    c.cullingPlanes[0] = Plane(Vector3f(s, 0, -s), 0);  // left
    c.cullingPlanes[1] = Plane(Vector3f(-s, 0, -s), 0); // right
    c.cullingPlanes[2] = Plane(Vector3f(0, s, -s), 0);  // bottom
    c.cullingPlanes[3] = Plane(Vector3f(0, -s, -s), 0); // top
    c.cullingPlanes[4] = Plane(Vector3f(0, 0, -1), -1); // near
    c.cullingPlanes[5] = Plane(Vector3f(0, 0, 1), 100); // far
    c.cullingPlaneCount = 6;
    // Every layer bit is set, so layers reject nothing unless a test narrows the mask.
    c.cullingMask = 0xFFFFFFFFu;
    return input;
}

// Runs a whole frustum pass with the nodes as the dynamic set and returns the indices that
// survived. The input keeps pointing into the caller's vectors after the call, so they have to
// outlive any further use of it.
std::vector<int> Cull(CullingParameters& input, const std::vector<SceneNode>& nodes, const std::vector<AABB>& bounds)
{
    input.renderers[kDynamicRenderers] = RendererSet{bounds.data(), nodes.data(), (int)nodes.size()};
    VisibleIndexList lists[kRendererSetCount];
    CreateVisibleIndexLists(input.renderers, lists);
    CullNodesFrustum(input, lists);
    // The indices are copied out first because releasing the lists gives up their storage.
    std::vector<int> out(lists[1].indices, lists[1].indices + lists[1].size);
    ReleaseVisibleIndexLists(lists);
    return out;
}
} // namespace

TEST(SceneNodeRegistry, RemovalMovesTheLastNode)
{
    Scene scene;
    for (int i = 0; i < 4; ++i)
        scene.Add(i);
    scene.renderers[3]->bounds = AABB(Vector3f(7, 7, 7), Vector3f::one);
    // Written straight into the registry so the last node's stored box differs from the others
    // before it is removed.
    scene.registry.GetNodeBounds(3) = scene.renderers[3]->bounds;
    EXPECT_EQ(scene.registry.RemoveNode(3), scene.renderers[3].get()); // last: only shrinks
    EXPECT_EQ(scene.registry.GetNodeCount(), 3u);
    // The gap is filled by the last node instead of shifting the rest: with nodes 0, 1, 2 left,
    // renderer 2 lands in slot 0 and takes its layer along. Its handle has to change from 2 to 0,
    // or a later removal through it would hit the wrong node.
    scene.registry.RemoveNode(0);
    EXPECT_EQ(scene.registry.GetNodeCount(), 2u);
    EXPECT_EQ(scene.registry.GetNodes()[0].renderer, scene.renderers[2].get());
    EXPECT_EQ(scene.registry.GetNodes()[0].layer, 2u);
    EXPECT_EQ(scene.renderers[2]->handle, 0);

    LogCapture log;
    // Two nodes remain, so 5 is past the end and -1 is the value for no handle. Both are refused
    // with a log entry and a null result, leaving the array alone.
    EXPECT_EQ(scene.registry.RemoveNode(5), nullptr);
    EXPECT_EQ(scene.registry.RemoveNode(-1), nullptr);
    EXPECT_EQ(log.CountContaining("Invalid SceneHandle"), 2u);
}

TEST(SceneNodeRegistry, QueuedRemovalsApplyHighestFirst)
{
    Scene scene;
    for (int i = 0; i < 8; ++i)
        scene.Add(i);
    // While the lock is held the array must not change size: adding is refused with -1, and
    // removing only flags the node and queues its index. That keeps indices held by a running pass
    // valid.
    scene.registry.SetRemovalLock(true);
    EXPECT_EQ(scene.registry.AddRenderer(scene.renderers[0].get()), -1);
    scene.registry.RemoveNode(3);
    scene.registry.RemoveNode(7);
    EXPECT_EQ(scene.registry.GetNodeCount(), 8u);
    EXPECT_TRUE(scene.registry.GetNodes()[3].pendingRemoval);
    scene.registry.SetRemovalLock(false);
    // Going from the highest index down keeps the queued positions true. Removing 7 only shortens
    // the array to seven nodes; removing 3 then pulls in the last live node, renderer 6. Starting
    // with 3 would move the node waiting at 7 into slot 3 instead.
    scene.registry.ApplyPendingRemovals();
    ASSERT_EQ(scene.registry.GetNodeCount(), 6u);
    EXPECT_EQ(scene.registry.GetNodes()[3].renderer, scene.renderers[6].get());
    EXPECT_EQ(scene.renderers[6]->handle, 3);
    EXPECT_FALSE(scene.registry.GetNodes()[3].pendingRemoval);
}

TEST(SceneNodeRegistry, ALastNodeWaitingForRemovalStillMoves)
{
    Scene scene;
    for (int i = 0; i < 4; ++i)
        scene.Add(i);
    scene.registry.SetRemovalLock(true);
    scene.registry.RemoveNode(3); // queued; its renderer is forgotten
    scene.registry.SetRemovalLock(false);
    LogCapture log;
    // The array goes from 0, 1, 2, queued to 0, queued, 2. The queue still named index 3, which no
    // longer exists, so the entry has to be rewritten to 1 for the later pass to find it.
    scene.registry.RemoveNode(1); // the queued last node fills the slot...
    EXPECT_TRUE(scene.registry.GetNodes()[1].pendingRemoval);
    scene.registry.ApplyPendingRemovals(); // ...and its queue entry follows it
    EXPECT_EQ(log.CountContaining("Invalid SceneHandle"), 0u);
    ASSERT_EQ(scene.registry.GetNodeCount(), 2u);
    EXPECT_EQ(scene.registry.GetNodes()[0].renderer, scene.renderers[0].get());
    EXPECT_EQ(scene.registry.GetNodes()[1].renderer, scene.renderers[2].get());
    EXPECT_EQ(scene.renderers[2]->handle, 1);
}

TEST(SceneNodeRegistry, RemovalsInsideBecameInvisibleWaitForThePass)
{
    Scene scene;
    std::vector<int> all;
    for (int i = 0; i < 8; ++i)
    {
        scene.Add();
        all.push_back(i);
    }
    // Renderer 3 removes itself and renderer 7 when told it went out of view.
    scene.renderers[3]->removeOnInvisible = {scene.renderers[3].get(), scene.renderers[7].get()};
    // Starts the frame in which all eight are seen. The notice comes two frame starts later,
    // because a renderer is only known to be unseen once a full frame has passed without a mark.
    scene.registry.BeginFrameVisibility();
    scene.registry.MarkVisible(nullptr, 0, all.data(), all.size());
    scene.registry.BeginFrameVisibility(); // seen last frame, not this one
    scene.registry.BeginFrameVisibility(); // notified now
    // No explicit call to ApplyPendingRemovals was needed: the frame start applies what its own
    // callbacks queued.
    ASSERT_EQ(scene.registry.GetNodeCount(), 6u);
    // Renderer 7 was removed by renderer 3's callback before its own turn came, so it must not be
    // called any more. Renderer 3 counted its notice before removing itself, and the others get
    // theirs although nodes are waiting for removal.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(scene.renderers[i]->becameInvisible, i == 7 ? 0 : 1) << i;
    EXPECT_EQ(scene.registry.GetNodes()[3].renderer, scene.renderers[6].get());
    for (size_t i = 0; i < scene.registry.GetNodeCount(); ++i)
        EXPECT_EQ(static_cast<StubRenderer*>(scene.registry.GetNodes()[i].renderer)->handle, (int)i);
}

TEST(SceneNodeRegistry, VisibilityNotificationsOncePerFrame)
{
    Scene scene;
    StubRenderer& a = scene.Add();
    StubRenderer& b = scene.Add();
    const int both[2] = {0, 1};
    // Frame N: two cameras see both renderers.
    scene.registry.BeginFrameVisibility();
    scene.registry.MarkVisible(nullptr, 0, both, 2);
    // The second camera's mark in the same frame must not notify again, so the count stays at 1.
    scene.registry.MarkVisible(nullptr, 0, both, 2);
    EXPECT_EQ(a.becameVisible, 1);
    EXPECT_TRUE(a.IsVisibleInScene());
    // Frame N+1: only a is seen.
    scene.registry.BeginFrameVisibility();
    // The count of 1 passes only index 0, which leaves b unmarked. It hears nothing yet, since
    // another camera could still see it before the frame ends.
    scene.registry.MarkVisible(nullptr, 0, both, 1);
    EXPECT_EQ(a.becameVisible, 1);
    EXPECT_EQ(b.becameInvisible, 0);
    // Frame N+2: b hears it went away.
    scene.registry.BeginFrameVisibility();
    EXPECT_EQ(b.becameInvisible, 1);
    EXPECT_EQ(a.becameInvisible, 0);
}

TEST(SceneNodeRegistry, RemovalInsideBecameVisibleIsDeferred)
{
    Scene scene;
    scene.Add();
    StubRenderer& r = scene.Add();
    r.removeOnVisible = true;
    // The removal is requested from inside MarkVisible, while it is still walking the index list.
    // Both slots therefore stay in place and the second is only flagged.
    scene.registry.BeginFrameVisibility();
    const int both[2] = {0, 1};
    scene.registry.MarkVisible(nullptr, 0, both, 2);
    EXPECT_EQ(scene.registry.GetNodeCount(), 2u);
    EXPECT_TRUE(scene.registry.GetNodes()[1].pendingRemoval);
    CullingParameters input = MakeInput();
    // The box lies well inside the frustum, so the rejection comes from the node's state and not
    // from its position.
    EXPECT_FALSE(IsNodeVisible(scene.registry.GetNodes()[1], AABB(Vector3f(0, 0, -5), Vector3f::one), input));
    // The renderer may be freed right after: its waiting slot no longer
    // points at it, and visible lists can tell it went.
    EXPECT_EQ(scene.registry.GetNodes()[1].renderer, nullptr);
    EXPECT_TRUE(scene.registry.WasRemovedDuringCallbacks(&r));
    EXPECT_FALSE(scene.registry.WasRemovedDuringCallbacks(scene.renderers[0].get()));
    // Marking the emptied slot dirty checks that the bounds update copes with a node that has no
    // renderer to ask.
    scene.registry.MarkNodeDirty(1);
    scene.registry.ApplyDirtyBounds();
    scene.registry.ApplyPendingRemovals();
    EXPECT_EQ(scene.registry.GetNodeCount(), 1u);
    // The record of removed renderers lasts only until the pending removals are applied. After
    // that no waiting slot is left, and a new renderer could reuse the same address.
    EXPECT_FALSE(scene.registry.WasRemovedDuringCallbacks(&r));
}

TEST(SceneNodeRegistry, DirtyBoundsAndIntermediateRenderers)
{
    Scene scene;
    StubRenderer& r = scene.Add();
    r.bounds = AABB(Vector3f(3, 0, 0), Vector3f::one);
    r.SetTransformDirty();
    scene.registry.MarkNodeDirty(r.handle);
    // A second mark before the update is harmless; one ApplyDirtyBounds call refreshes the box and
    // clears the flag.
    scene.registry.MarkNodeDirty(r.handle);
    scene.registry.ApplyDirtyBounds();
    EXPECT_EQ(scene.registry.GetBounds()[0].m_Center, Vector3f(3, 0, 0));
    EXPECT_FALSE(scene.registry.GetNodes()[0].boundsDirty);

    IntermediateRenderers& list = scene.registry.GetIntermediateRenderers();
    list.AddRenderer(new StubRenderer(), 40);
    list.AddRenderer(new StubRenderer(), 2);
    // The layer comes from the argument to AddRenderer, not from the renderer, whose own GetLayer
    // returns 0. An intermediate node belongs to no static object, hence the -1.
    EXPECT_EQ(list.GetSceneNodes()[0].layer, 40u);
    EXPECT_EQ(list.GetSceneNodes()[0].staticObjectIndex, -1);
    list.Clear(1);
    EXPECT_EQ(list.GetRendererCount(), 1u);
    scene.registry.ClearIntermediateRenderers();
    EXPECT_EQ(list.GetRendererCount(), 0u);
}

TEST(SceneCulling, FrustumMatchesBruteForceOnRandomBoxes)
{
    // A fixed seed gives the same boxes on each run with a given standard library, so a mismatch
    // can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-120, 120), ext(0.1f, 8);
    std::vector<AABB> bounds;
    std::vector<SceneNode> nodes(1000);
    StubRenderer renderer;
    for (SceneNode& n : nodes)
    {
        // One renderer can serve all the nodes, because the frustum pass needs it to be non-null:
        // a node without a renderer is never visible.
        n.renderer = &renderer;
        bounds.push_back(AABB(Vector3f(pos(rng), pos(rng), pos(rng)), Vector3f(ext(rng), ext(rng), ext(rng))));
    }
    CullingParameters input = MakeInput();
    const std::vector<int> visible = Cull(input, nodes, bounds);
    std::vector<int> expected;
    for (int i = 0; i < 1000; ++i)
    {
        bool inside = true;
        Vector3f corners[8];
        // A box is rejected only when all eight corners lie behind the same plane. This is the
        // conservative rule: a box near a frustum edge can be outside and still pass, so the
        // reference must use this rule too and not an exact intersection.
        for (int p = 0; p < 6 && inside; ++p)
        {
            bounds[i].GetVertices(corners);
            bool anyIn = false;
            for (const Vector3f& c : corners)
                anyIn |= input.cullingInput.cullingPlanes[p].GetDistanceToPoint(c) >= 0.0f;
            inside = anyIn;
        }
        if (inside)
            expected.push_back(i);
    }
    // The reference is built in ascending order, so equality also requires the culler to keep
    // index order. The size check below guards against a pass where almost nothing was visible.
    EXPECT_EQ(visible, expected);
    EXPECT_GT(visible.size(), 10u);
}

TEST(SceneCulling, NodeFilterCases)
{
    StubRenderer renderer;
    CullingParameters input = MakeInput();
    const AABB box(Vector3f(0, 0, -20), Vector3f::one);
    SceneNode node;
    node.renderer = &renderer;
    node.layer = 5;

    struct Case
    {
        const char* name;
        UInt32 mask;
        int mode;
        float distance;
        UInt32 lodMask;
        UInt8 selection;
        bool visible;
    };
    const Case cases[] = {
        {"in mask", 0xFFFFFFFFu, kLayerCullNone, 0, 0, 0, true},
        {"layer outside the mask", ~(1u << 5), kLayerCullNone, 0, 0, 0, false},
        {"spherical 0 keeps", 0xFFFFFFFFu, kLayerCullSpherical, 0, 0, 0, true},
        {"spherical 19.5 drops 20 away", 0xFFFFFFFFu, kLayerCullSpherical, 19.5f, 0, 0, false},
        {"spherical 20 keeps", 0xFFFFFFFFu, kLayerCullSpherical, 20, 0, 0, true},
        {"spherical 10 drops 10.5 away, whatever the size", 0xFFFFFFFFu, kLayerCullSpherical, 10, 0, 0, false},
        {"planar beyond the box", 0xFFFFFFFFu, kLayerCullPlanar, 30, 0, 0, true},
        {"planar before the box", 0xFFFFFFFFu, kLayerCullPlanar, 10, 0, 0, false},
        {"planar touching passes", 0xFFFFFFFFu, kLayerCullPlanar, 19, 0, 0, true},
        {"LOD 1 with level 0 selected", 0xFFFFFFFFu, kLayerCullNone, 0, 2, 1, false},
        {"LOD 1 while cross-fading", 0xFFFFFFFFu, kLayerCullNone, 0, 2, 3, true},
    };
    for (const Case& c : cases)
    {
        input.cullingInput.cullingMask = c.mask;
        input.cullingInput.layerCullMode = c.mode;
        input.cullingInput.layerCullDistances[5] = c.distance;
        input.cullingInput.position = Vector3f::zero;
        // Applies to both rows with distance 10. In the spherical row the nearest face is 9.5 away
        // but the centre 10.5, so it is dropped by its centre. In the planar row the face is also
        // within 10 of this position, yet the box is dropped, so the planar limit is not measured
        // from here.
        if (c.distance == 10)
            input.cullingInput.position = Vector3f(0, 0, -9.5f); // centre 10.5 away
        // Entry 0 stands for nodes without a group. A controlled node is drawn when its mask
        // shares a bit with its group's selection: mask 2 against 1 gives 0 and hides it, while
        // against 3, where levels 0 and 1 are both active, it gives 2 and shows it.
        const UInt8 selection[2] = {0, c.selection};
        input.lodSelection = selection;
        input.lodGroupCount = 2;
        node.lodGroupIndex = c.lodMask ? 1 : 0;
        node.lodMask = c.lodMask;
        EXPECT_EQ(IsNodeVisible(node, box, input), c.visible) << c.name;
    }
    // A group registered after the selection ran (from "OnWillRenderObject")
    // has no mask yet: the node is not LOD-controlled for this pass.
    input.cullingInput.layerCullMode = kLayerCullNone;
    // With lodGroupCount at 2 the valid entries are 0 and 1, so index 2 must be caught before the
    // selection array is read.
    node.lodGroupIndex = 2;
    node.lodMask = 1;
    EXPECT_TRUE(IsNodeVisible(node, box, input));
    node.renderer = nullptr;
    EXPECT_FALSE(IsNodeVisible(node, box, input));
}

TEST(SceneCulling, PlaneTestTouchingPasses)
{
    const Plane p(Vector3f(1, 0, 0), 0);
    // The box spans x from -2 to 0, so its farthest point along the normal is at distance 0, which
    // counts as touching. Moving the centre to -1.01 makes that distance -0.01, and the box is
    // outside.
    EXPECT_FALSE(IsAABBOutsidePlane(AABB(Vector3f(-1, 0, 0), Vector3f(1, 1, 1)), p));
    EXPECT_TRUE(IsAABBOutsidePlane(AABB(Vector3f(-1.01f, 0, 0), Vector3f(1, 1, 1)), p));
}

TEST(LodSelection, PerspectiveOrthographicBiasAndFade)
{
    LodSelection lods;
    const float heights[3] = {0.6f, 0.3f, 0.1f};
    LODGroupDescription desc{heights, 3, 0.0f};
    int dummy;
    const int record = lods.AddGroup(&dummy, desc, Vector3f(0, 0, 0), 1.0f);
    // The first group gets record 1, because record 0 is kept for nodes without a group.
    EXPECT_EQ(record, 1);
    CullingInput input;
    input.lodFieldOfView = 60.0f;
    // SelectLODs writes one entry per record, record 0 included, so one group needs two entries.
    UInt8 masks[2];
    float fades[2];
    auto select = [&](float distance) {
        input.lodPosition = Vector3f(0, 0, distance);
        lods.SelectLODs(input, masks, fades);
        return masks[1];
    };
    // Relative height is size / (distance * 2 * tan(fov / 2)), and 2 * tan(30 degrees) is 1.1547.
    // At distance 1 that is 0.866, above 0.6, so level 0 and mask 1. At distance 10 it is 0.087,
    // below the last threshold of 0.1, so no level is chosen and the mask is 0.
    EXPECT_EQ(select(1.0f), 1);
    EXPECT_FLOAT_EQ(fades[1], 1.0f);
    EXPECT_EQ(masks[0], 0);
    EXPECT_EQ(select(10.0f), 0);
    lods.SetMaximumLODLevel(1);
    // Level 0 would fit at this distance, but the maximum detail is capped at level 1, whose bit
    // is 2.
    EXPECT_EQ(select(1.0f), 2);
    lods.SetMaximumLODLevel(0);
    EXPECT_EQ(select(2.0f), 2);
    lods.SetLODBias(2.0f);
    // At distance 2 the height is 0.433, which selects level 1. A bias of 2 doubles it to 0.866
    // and brings level 0 back.
    EXPECT_EQ(select(2.0f), 1);
    lods.SetLODBias(0.0f); // a quality level's 0 counts as 1, never hiding every group
    EXPECT_EQ(select(2.0f), 2);
    lods.SetLODBias(1.0f);
    lods.SetForcedLODMask(record, 4);
    // A forced mask wins over distance: at 1000 the group would otherwise be hidden. Setting it to
    // 0 hands the choice back to the distance test.
    EXPECT_EQ(select(1000.0f), 4);
    lods.SetForcedLODMask(record, 0);

    // Cross-fade band of transition height 0.1 below level 0.
    const float two[2] = {0.6f, 0.3f};
    LODGroupDescription fading{two, 2, 0.1f};
    lods.UpdateGroup(record, fading, Vector3f::zero, 1.0f);
    EXPECT_NEAR(lods.GetRecord(record).fadeDistance, 1.0f / 0.5f - 1.0f / 0.6f, 1e-5f);
    // In distance scaled by 1.1547, level 0 ends at 1 / 0.6 = 1.667 and the band is 2 - 1.667 =
    // 0.333 wide, so it starts at 1.333. The value 1.5 is halfway through: both levels are active,
    // mask 3, with a fade of (1.667 - 1.5) / 0.333 = 0.5.
    input.lodPosition = Vector3f(0, 0, 1.5f / 1.1547005f);
    lods.SelectLODs(input, masks, fades);
    EXPECT_EQ(masks[1], 3);
    EXPECT_NEAR(fades[1], 0.5f, 0.01f);

    input.isOrthographic = true;
    input.lodOrthoSize = 0.5f; // F = 1
    lods.SelectLODs(input, masks, fades);
    EXPECT_EQ(masks[1], 1);

    int other;
    const int second = lods.AddGroup(&other, desc, Vector3f::zero, 1.0f);
    // Groups are also packed by moving the last into the gap. The returned pointer names the owner
    // of the moved group, which now has record 1 and not 2, so that the caller can correct its
    // index. The count of 2 includes record 0.
    EXPECT_EQ(lods.RemoveGroup(record), &other);
    EXPECT_EQ(lods.GetLODGroupCount(), second);
}

TEST(BaseRenderer, LightmapIndexHashAndLODFade)
{
    StubRenderer r;
    LogCapture log;
    // Indices are kept in a byte range in which 255 means none and reads back as -1. Thus 300 is
    // refused with a message, 255 is accepted silently, 254 counts as an index but does not make
    // the renderer lightmapped for drawing, and 253 is an ordinary lightmap.
    r.SetLightmapIndex(300);
    EXPECT_TRUE(log.Contains("Lightmap index must be less than 256"));
    EXPECT_EQ(r.GetLightmapIndexInt(), -1);
    log.Clear();
    r.SetLightmapIndex(255);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(r.GetLightmapIndexInt(), -1);
    r.SetLightmapIndex(254);
    EXPECT_FALSE(r.IsLightmappedForRendering());
    EXPECT_TRUE(r.HasLightmapIndex());
    r.SetLightmapIndex(253);
    EXPECT_TRUE(r.IsLightmappedForRendering());

    EXPECT_EQ(r.UpdateCustomPropertiesHash(), 0u);
    MaterialPropertyBlock a, b;
    // Both blocks hold the same values in the same order under different property names. The
    // hashes have to match, so the hash covers the contents but not the names.
    a.AddFloat(1, 2.0f);
    a.AddVector(2, Vector4f(1, 2, 3, 4));
    b.AddFloat(7, 2.0f);
    b.AddVector(9, Vector4f(1, 2, 3, 4));
    StubRenderer other;
    r.SetCustomPropertiesPointer(&a);
    other.SetCustomPropertiesPointer(&b);
    EXPECT_NE(r.UpdateCustomPropertiesHash(), 0u);
    EXPECT_EQ(r.GetCustomPropertiesHash(), other.UpdateCustomPropertiesHash());
    // The block changes after it was attached, and the next update sees the new value, so the
    // renderer refers to the block itself. GetCustomPropertiesHash returns the last computed
    // result; only the update recomputes it.
    b.SetFloat(7, 3.0f);
    EXPECT_NE(r.GetCustomPropertiesHash(), other.UpdateCustomPropertiesHash());

    // The second argument fills the upper 16 bits and the first the lower 16: -1 becomes FFFF and
    // 2 becomes 0002.
    EXPECT_EQ(BaseRenderer::MakeSortingKey(2, -1), 0xFFFF0002u);
}

namespace
{
// Installs a kit for one test and removes it after.
struct KitScope
{
    // The kit is kept by pointer and must outlive the scope. Leaving the scope installs no kit at
    // all, not the one that was there before, so scopes do not nest.
    explicit KitScope(OcclusionKit& kit) { SetOcclusionKit(&kit); }
    ~KitScope() { SetOcclusionKit(nullptr); }
};

// Encodes objects numbered 0 to statics - 1 and loads them, so entry i refers to object i. The
// caller has to free the result, after any registry using it has been cleared.
OcclusionData* LoadStandInData(int statics, const DynamicArray<int>& gates = DynamicArray<int>())
{
    DynamicArray<int> objects;
    for (int i = 0; i < statics; ++i)
        objects.push_back(i);
    DynamicArray<UInt8> bytes;
    StandInOcclusionKit::Encode(1, objects, gates, bytes);
    return GetStandInOcclusionKit().LoadData(bytes.data(), bytes.size(), nullptr);
}

// Answers "occluded" for every static object but the chosen ones and for
// every box left of x = 0; or cannot answer at all.
class OccludingKit : public StandInOcclusionKit
{
public:
    int QueryVisibleStatics(OcclusionQuery& query, const OcclusionCamera& camera, UInt32 options, UInt32 flags,
                            OcclusionVisibility& visibility, int* out, int capacity, int& count) override
    {
        lastFlags = flags;
        // The base call runs first so that whatever it sets up in the query and visibility objects
        // is kept. Only the list and its count are then replaced, and visibleStatics has to fit
        // the given capacity.
        StandInOcclusionKit::QueryVisibleStatics(query, camera, options, flags, visibility, out, capacity, count);
        if (unanswerable)
            return kOcclusionQueryUnanswerable;
        count = 0;
        for (int i : visibleStatics)
            out[count++] = i;
        return kOcclusionQueryOK;
    }
    bool IsBoxVisible(const OcclusionVisibility&, const Vector3f& minimum, const Vector3f&) const override
    {
        // Judges the box by its minimum corner, so one that straddles x = 0 counts as occluded
        // too.
        return minimum.x > 0.0f;
    }
    std::vector<int> visibleStatics;
    bool unanswerable = false;
    UInt32 lastFlags = 0;
};
} // namespace

TEST(OcclusionData, StandInKitChecksEveryCountAndIndex)
{
    StandInOcclusionKit& kit = GetStandInOcclusionKit();
    DynamicArray<UInt8> good;
    DynamicArray<int> statics, gates;
    statics.push_back(4);
    statics.push_back(0);
    gates.push_back(2);
    StandInOcclusionKit::Encode(1, statics, gates, good);
    OcclusionData* data = kit.LoadData(good.data(), good.size(), nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(kit.GetStaticObjectCount(*data), 2);
    // User indices come back in the order they were encoded, not sorted: entry 0 is object 4.
    EXPECT_EQ(kit.GetStaticObjectUserIndex(*data, 0), 4);
    EXPECT_EQ(kit.GetGateUserIndex(*data, 0), 2);
    EXPECT_EQ(kit.GetGateStateSize(*data), 1u);
    EXPECT_FALSE(kit.IsDeprecated(*data));
    std::vector<UInt8> written(kit.GetByteSize(*data));
    kit.WriteData(*data, written.data());
    // Writing the loaded data has to reproduce the encoded bytes exactly.
    EXPECT_EQ(written, std::vector<UInt8>(good.begin(), good.end()));
    kit.FreeData(data);

    // Copies the valid data, changes its length and replaces one byte. An offset past the end
    // changes no byte, which is how the truncated case alters the length alone.
    auto patched = [&](size_t at, UInt8 value, size_t size) {
        std::vector<UInt8> b(good.begin(), good.end());
        b.resize(size);
        if (at < b.size())
            b[at] = value;
        return b;
    };
    struct Case
    {
        const char* name;
        std::vector<UInt8> bytes;
    };
    // Each row breaks one thing in otherwise valid data. The huge count sets the top byte, giving
    // 0x7f000002 entries; at four bytes each that no longer fits in 32 bits, so a size check that
    // wraps would let it through.
    const Case bad[] = {
        {"empty", {}},
        {"wrong magic", patched(0, 'X', good.size())},
        {"truncated", patched(99, 0, good.size() - 2)},
        {"static count past the bytes", patched(8, 200, good.size())},
        {"gate count past the bytes", patched(12, 9, good.size())},
        {"huge static count", patched(11, 0x7f, good.size())},
        {"negative object index", patched(19, 0xff, good.size())},
        {"future version", patched(4, 7, good.size())},
    };
    for (const Case& c : bad)
    {
        EngineString error;
        EXPECT_EQ(kit.LoadData(c.bytes.data(), c.bytes.size(), &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    DynamicArray<UInt8> old;
    // Version 0 is still accepted and only reported as deprecated, unlike the unknown version 7
    // above.
    StandInOcclusionKit::Encode(0, statics, gates, old);
    data = kit.LoadData(old.data(), old.size(), nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(kit.IsDeprecated(*data));
    kit.FreeData(data);
}

TEST(SceneNodeRegistry, RebuildOrdersNodesAfterTheOcclusionData)
{
    KitScope kit(GetStandInOcclusionKit());
    Scene scene;
    for (int i = 0; i < 10; ++i)
        scene.Add(i);
    OcclusionData* data = LoadStandInData(5);
    // Static objects 0-4 are the renderers with handles 9, 2, 0, none, 4.
    const int handles[5] = {9, 2, 0, -1, 4};
    OcclusionDataObjects objects;
    objects.objectCount = 5;
    objects.rendererHandle = [&](int entry) { return handles[entry]; };
    // The callback returns handles from before the rebuild. Static nodes must end up in the data's
    // entry order, because occlusion results are entry numbers used directly as node indices. The
    // five entries, one of them an empty placeholder, plus the six remaining renderers make 11
    // nodes.
    scene.registry.Rebuild(data, objects);

    EXPECT_EQ(scene.registry.GetStaticNodeCount(), 5u);
    ASSERT_EQ(scene.registry.GetNodeCount(), 11u);
    const SceneNode* nodes = scene.registry.GetNodes();
    EXPECT_EQ(nodes[0].renderer, scene.renderers[9].get());
    EXPECT_EQ(nodes[1].renderer, scene.renderers[2].get());
    EXPECT_EQ(nodes[2].renderer, scene.renderers[0].get());
    EXPECT_EQ(nodes[3].renderer, nullptr);
    EXPECT_EQ(nodes[4].renderer, scene.renderers[4].get());
    EXPECT_EQ(nodes[0].layer, 9u); // records move whole
    for (const auto& r : scene.renderers)
        EXPECT_EQ(nodes[r->handle].renderer, r.get());
    EXPECT_NE(scene.registry.GetOcclusionQuery(), nullptr);

    // A static node removed becomes a placeholder in place.
    scene.registry.RemoveNode(1);
    EXPECT_EQ(scene.registry.GetNodeCount(), 11u);
    EXPECT_EQ(scene.registry.GetNodes()[1].renderer, nullptr);

    // Forgetting the data drops the placeholders; every handle stays true.
    scene.registry.ClearOcclusionData();
    EXPECT_EQ(scene.registry.GetStaticNodeCount(), 0u);
    // Eleven nodes minus two placeholders, the entry that had no renderer and the one just
    // removed, leaves nine.
    EXPECT_EQ(scene.registry.GetNodeCount(), 9u);
    for (size_t i = 0; i < scene.registry.GetNodeCount(); ++i)
    {
        ASSERT_NE(scene.registry.GetNodes()[i].renderer, nullptr);
        EXPECT_EQ(static_cast<StubRenderer*>(scene.registry.GetNodes()[i].renderer)->handle, (int)i);
    }
    // Freed only after the registry has let go of the data and the query that belongs to it.
    GetStandInOcclusionKit().FreeData(data);
}

TEST(SceneNodeRegistry, DataNamingOneRendererTwiceGetsAPlaceholder)
{
    KitScope kit(GetStandInOcclusionKit());
    Scene scene;
    scene.Add();
    OcclusionData* data = LoadStandInData(3);
    OcclusionDataObjects objects;
    objects.objectCount = 3;
    objects.rendererHandle = [](int entry) { return entry == 2 ? 57 : 0; }; // twice handle 0, once far out
    // The first entry to name a renderer gets it. The repeat and the handle that does not exist
    // become placeholders, so the static count still matches the data's three entries and no
    // renderer appears twice.
    scene.registry.Rebuild(data, objects);
    EXPECT_EQ(scene.registry.GetStaticNodeCount(), 3u);
    ASSERT_EQ(scene.registry.GetNodeCount(), 3u);
    EXPECT_EQ(scene.registry.GetNodes()[0].renderer, scene.renderers[0].get());
    EXPECT_EQ(scene.registry.GetNodes()[1].renderer, nullptr);
    EXPECT_EQ(scene.registry.GetNodes()[2].renderer, nullptr);
    scene.registry.ClearOcclusionData();
    GetStandInOcclusionKit().FreeData(data);
}

TEST(SceneNodeRegistry, PortalIndexOutsideTheDataIsReported)
{
    Scene scene;
    LogCapture log;
    scene.registry.SetPortalOpen(0, true); // nothing bound: silent
    EXPECT_EQ(log.CountContaining("Invalid portal index"), 0u);

    KitScope kit(GetStandInOcclusionKit());
    DynamicArray<int> gates;
    gates.push_back(0);
    OcclusionData* data = LoadStandInData(0, gates);
    OcclusionDataObjects objects;
    objects.portalCount = 1;
    objects.portal = [](int) { return nullptr; };
    scene.registry.Rebuild(data, objects);
    scene.registry.SetPortalOpen(0, true);
    EXPECT_TRUE(StandInOcclusionKit::IsGateOpen(scene.registry.GetGateStates(), 0));
    // The data has one gate, so 0 is the only valid index. These two are reported and change
    // nothing.
    scene.registry.SetPortalOpen(1, true);
    scene.registry.SetPortalOpen(-1, true);
    EXPECT_EQ(log.CountContaining("Invalid portal index"), 2u);
    // The kit scope was created after the scene and so ends before it. Clearing here lets go of
    // the data while the kit is still installed.
    scene.registry.ClearOcclusionData();
    GetStandInOcclusionKit().FreeData(data);
}

TEST(SceneCulling, OcclusionQueryDecidesAndFallsBackToTheFrustum)
{
    OccludingKit occluding;
    KitScope kit(occluding);
    Scene scene;
    // Three static objects in view, then dynamic nodes left and right of x = 0.
    for (int i = 0; i < 5; ++i)
    {
        StubRenderer& r = scene.Add();
        r.bounds = AABB(Vector3f(i < 3 ? 0.0f : (i == 3 ? -3.0f : 3.0f), 0, -20), Vector3f::one);
        scene.registry.GetNodeBounds(r.handle) = r.bounds;
    }
    OcclusionData* data = LoadStandInData(3);
    OcclusionDataObjects objects;
    objects.objectCount = 3;
    objects.rendererHandle = [](int entry) { return entry; };
    scene.registry.Rebuild(data, objects);

    CullingParameters input = MakeInput();
    // These pointers are taken after the rebuild, since it reorders the nodes. Results for the
    // dynamic set count from its own start, so index 1 there is the node with handle 4.
    input.renderers[kStaticRenderers] = {scene.registry.GetBounds(), scene.registry.GetNodes(), 3};
    input.renderers[kDynamicRenderers] = {scene.registry.GetDynamicBounds(), scene.registry.GetDynamicNodes(), 2};
    input.hasOcclusion = input.shadowCasterOcclusion = true;
    input.occlusionData = scene.registry.GetOcclusionData();
    input.occlusionQuery = scene.registry.GetOcclusionQuery();
    VisibleIndexList lists[kRendererSetCount];
    CreateVisibleIndexLists(input.renderers, lists);

    occluding.visibleStatics = {1};
    // The static list is the query's answer, while dynamic nodes are tested one by one with
    // IsBoxVisible. The boxes start at x = -4 and x = 2, so only the second stays.
    CullNodesOcclusion(input, lists);
    EXPECT_EQ(occluding.lastFlags & 2u, 2u);
    ASSERT_EQ(lists[0].size, 1);
    EXPECT_EQ(lists[0].indices[0], 1);
    ASSERT_EQ(lists[1].size, 1);
    EXPECT_EQ(lists[1].indices[0], 1); // the node right of x = 0
    EXPECT_TRUE(input.hasOcclusion);

    // Shadow casters of a directional light come from the camera's answer.
    VisibleIndexList casters[kRendererSetCount];
    CreateVisibleIndexLists(input.renderers, casters);
    // The caster pass reads the camera's lists, so these must not be released until it has run.
    input.cameraOutput = lists;
    CullShadowCastersOcclusion(input, casters);
    EXPECT_EQ(casters[0].size, 3); // the stand-in lets every static object cast
    ASSERT_EQ(casters[1].size, 1);
    EXPECT_EQ(casters[1].indices[0], 1);
    ReleaseVisibleIndexLists(casters);

    // A query that cannot answer: both flags clear and the frustum decides.
    occluding.unanswerable = true;
    // The lists are filled afresh and not appended to: the static size is 3, not 4. All five boxes
    // lie in the frustum, so clearing the flags brings back the ones that occlusion had hidden.
    CullNodesOcclusion(input, lists);
    EXPECT_FALSE(input.hasOcclusion);
    EXPECT_FALSE(input.shadowCasterOcclusion);
    EXPECT_EQ(lists[0].size, 3);
    EXPECT_EQ(lists[1].size, 2);
    ReleaseVisibleIndexLists(lists);
    scene.registry.ClearOcclusionData();
    occluding.FreeData(data);
}
