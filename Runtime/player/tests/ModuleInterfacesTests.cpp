/*
 * Covers the global slots for optional engine modules, the bounding box helpers for ray segments,
 * and the render events sent to native plugins. Slots, plugin list and services are process-wide,
 * so the tests undo what they change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/ModuleInterfaces.h"

namespace
{

class FakeAudio : public IAudio
{
public:
    void SetPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override { ++updates; }
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    int updates = 0;
};

// The fakes live on the stack, so a slot that freed its old or current occupant would crash here.
// Slots borrow their pointers, and whoever sets one must clear it before the object dies.
TEST(ModuleInterfaces, SlotsStoreAndReplaceWithoutFreeing)
{
    EXPECT_EQ(GetIAudio(), nullptr);
    FakeAudio first, second;
    SetIAudio(&first);
    SetIAudio(&second);
    EXPECT_EQ(GetIAudio(), &second);
    GetIAudio()->Update();
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(first.updates, 0);
    SetIAudio(nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetIRaycast(), nullptr);
    EXPECT_EQ(GetITerrainManager(), nullptr);
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
}

TEST(ModuleInterfaces, SegmentBoundsAndOverlaps)
{
    RaycastSegment s;
    s.start = Vector3f(1, 2, 3);
    s.end = Vector3f(-1, 5, 0);
    // Each axis takes the smaller and larger of the two ends, so x runs from -1 to 1 although the
    // segment starts at 1.
    const SegmentBounds b = ComputeSegmentListBounds({s});
    EXPECT_EQ(b.minimum.x, -1);
    EXPECT_EQ(b.minimum.y, 2);
    EXPECT_EQ(b.minimum.z, 0);
    EXPECT_EQ(b.maximum.x, 1);
    EXPECT_EQ(b.maximum.y, 5);
    EXPECT_EQ(b.maximum.z, 3);

    // With no segments the box is inverted, from plus infinity to minus infinity, so it contains
    // no point.
    const SegmentBounds empty = ComputeSegmentListBounds({});
    EXPECT_TRUE(std::isinf(empty.minimum.x) && empty.minimum.x > 0);
    EXPECT_TRUE(std::isinf(empty.maximum.z) && empty.maximum.z < 0);

    SegmentBounds boxes[2];
    boxes[0].minimum = Vector3f(10, 10, 10);
    boxes[0].maximum = Vector3f(11, 11, 11);
    boxes[1].minimum = Vector3f(0.5f, 4.5f, 2.5f);
    boxes[1].maximum = Vector3f(3, 6, 4);
    // The last argument limits how many boxes are looked at: the first lies far off, and the
    // second is reached just with a count of 2. The segment itself misses that one (at y = 4.5 its
    // x is about -0.67), so it is the segment's bounding box that is tested.
    EXPECT_FALSE(SegmentBoxOverlapsAny(s, boxes, 0));
    EXPECT_FALSE(SegmentBoxOverlapsAny(s, boxes, 1));
    EXPECT_TRUE(SegmentBoxOverlapsAny(s, boxes, 2));
}

int g_Events = 0;
int g_Order = 0;
int g_Before = 0;

TEST(ModuleInterfaces, PluginRenderEventsNeedADevice)
{
    const PlayerManagerServices saved = GetPlayerManagerServices();
    NativePluginEntry withCallback;
    withCallback.renderEvent = [](int id) {
        g_Events += id;
        // Keeps the number of preparations made so far; 1 means the preparation had already run
        // when the callback was entered.
        g_Order = g_Before;
    };
    RegisterNativePlugin(NativePluginEntry()); // no callback: skipped
    RegisterNativePlugin(withCallback);

    InvokePluginRenderEvents(5); // no device
    EXPECT_EQ(g_Events, 0);

    PlayerManagerServices services;
    services.isGfxDeviceCreated = [] { return true; };
    services.beforePluginEvent = [] { ++g_Before; };
    SetPlayerManagerServices(services);
    InvokePluginRenderEvents(5);
    EXPECT_EQ(g_Events, 5);
    EXPECT_EQ(g_Before, 1);
    EXPECT_EQ(g_Order, 1); // prepared before the callback
    // Removes the callback, so later tests don't trigger it.
    ClearNativePlugins();
    SetPlayerManagerServices(saved);
}

} // namespace
