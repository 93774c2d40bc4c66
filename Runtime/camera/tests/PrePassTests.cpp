// The deferred loop's stencil bookkeeping: which layers get stencil bits,
// what each object writes, and the stencil states a light's passes set.
#include "Runtime/camera/PrePassRenderLoop.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class StencilRecordingDevice : public RecordingGfxDevice
{
public:
    struct Step
    {
        GfxStencilState state;
        int reference;
        int drawnPass;
    };
    void SetStencilStateImpl(const DeviceStencilState* s, int ref) override
    {
        RecordingGfxDevice::SetStencilStateImpl(s, ref);
        steps.push_back({s->sourceState, ref, -2});
    }
    std::vector<Step> steps;
};

uint32_t LayerMask(std::initializer_list<int> layers)
{
    uint32_t mask = 0;
    for (int l : layers)
        mask |= 1u << l;
    return mask;
}

std::vector<StencilRecordingDevice::Step> Record(const LightPassPlan& plan)
{
    StencilRecordingDevice device;
    ApplyLightStencilSequence(device, plan, [&](int pass) { device.steps.back().drawnPass = pass; });
    return device.steps;
}

TEST(PrePassStencil, ExcludedLayersGetBitsThreeDownToZero)
{
    LayerStencilBits table;
    BuildLayerStencilBits(table, LayerMask({9, 12, 20, 21, 30}));
    EXPECT_EQ(table.bits[9], 3);
    EXPECT_EQ(table.bits[12], 2);
    EXPECT_EQ(table.bits[20], 1);
    EXPECT_EQ(table.bits[21], 0);
    EXPECT_EQ(table.bits[30], -1);
    EXPECT_EQ(table.bits[0], -1);
    EXPECT_EQ(table.count, 5u);

    BuildLayerStencilBits(table, 0);
    EXPECT_EQ(table.count, 0u);
    for (int b : table.bits)
        EXPECT_EQ(b, -1);
}

TEST(PrePassStencil, BasePassMarks)
{
    struct Case
    {
        bool probeRule, intermediate, usesProbes, lightmapped, inside;
        int expected;
    };
    const Case cases[] = {
        {false, false, false, false, true, 0xC0}, // realtime lit
        {false, false, false, true, true, 0x80},  // lightmapped
        {false, false, false, true, false, 0xA0}, // lightmapped, beyond the shadow distance
        {true, false, true, false, true, 0x80},   // lit by probes
        {true, true, true, false, true, 0xC0},    // intermediate renderers never use probes
        {false, false, true, false, false, 0xE0}, // probes not in use
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBasePassStencilBase(c.probeRule, c.intermediate, c.usesProbes, c.lightmapped, c.inside),
                  c.expected);
}

TEST(PrePassStencil, RealtimeLightExcludingALayerReadsItsBit)
{
    // Layers 9, 12, 20, 21 are excluded by some light; this one excludes 9.
    LayerStencilBits table;
    BuildLayerStencilBits(table, LayerMask({9, 12, 20, 21}));
    const uint32_t culling = ~LayerMask({9});

    // A directional light draws a quad: one pass, read mask 0x88.
    const LightPassPlan directional = PlanLightPasses(kLightDirectional, 0, 0, false, false, culling, table);
    EXPECT_FALSE(directional.volumeStencil);
    std::vector<StencilRecordingDevice::Step> steps = Record(directional);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].state.readMask, 0x88);
    EXPECT_EQ(steps[0].state.writeMask, 0xFF);
    EXPECT_EQ(steps[0].state.stencilFuncFront, kFuncEqual);
    EXPECT_EQ(steps[0].state.stencilFuncBack, kFuncEqual);
    EXPECT_EQ(steps[0].state.stencilPassOpFront, 0);
    EXPECT_EQ(steps[0].reference, 0x80);
    EXPECT_EQ(steps[0].drawnPass, 0);

    // A point light away from both planes first marks its volume.
    const LightPassPlan point = PlanLightPasses(kLightPoint, 0, 0, false, false, culling, table);
    EXPECT_TRUE(point.volumeStencil);
    steps = Record(point);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].drawnPass, -1);
    EXPECT_EQ(steps[0].state.readMask, 0xFF);
    EXPECT_EQ(steps[0].state.writeMask, 0x10);
    EXPECT_EQ(steps[0].state.stencilFuncFront, kFuncNotEqual);
    EXPECT_EQ(steps[0].state.stencilZFailOpFront, 5);
    EXPECT_EQ(steps[0].state.stencilPassOpFront, 0);
    EXPECT_EQ(steps[0].reference, 0xC8);
    // ... then lights inside it, clearing the volume bit as it goes.
    EXPECT_EQ(steps[1].drawnPass, 0);
    EXPECT_EQ(steps[1].state.readMask, 0x98);
    EXPECT_EQ(steps[1].state.writeMask, 0x10);
    EXPECT_EQ(steps[1].state.stencilPassOpFront, 1);
    EXPECT_EQ(steps[1].state.stencilZFailOpBack, 1);
    EXPECT_EQ(steps[1].reference, 0x90);

    // Crossing the near plane: no volume marking.
    EXPECT_FALSE(PlanLightPasses(kLightPoint, 0, 0, true, false, culling, table).volumeStencil);
    // A light that excludes nothing tests always in its volume pass.
    steps = Record(PlanLightPasses(kLightSpot, 0, 0, false, false, 0xFFFFFFFFu, table));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].state.stencilFuncFront, kFuncAlways);
    EXPECT_EQ(steps[0].reference, 0xC0);
    EXPECT_EQ(steps[1].state.readMask, 0x90);
}

TEST(PrePassStencil, BakedLightsSelectRealtimePixels)
{
    LayerStencilBits table;
    BuildLayerStencilBits(table, 0);
    // Auto light, single lightmaps: only the realtime-lit pixels.
    std::vector<StencilRecordingDevice::Step> steps =
        Record(PlanLightPasses(kLightPoint, 1, 0, false, false, 0xFFFFFFFFu, table));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].state.readMask, 0xC0);
    EXPECT_EQ(steps[0].reference, 0xC0);
    // Dual lightmaps: a second pass for lightmapped pixels inside the shadow distance.
    steps = Record(PlanLightPasses(kLightPoint, 1, 1, false, false, 0xFFFFFFFFu, table));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].reference, 0xC0);
    EXPECT_EQ(steps[1].state.readMask, 0xE0);
    EXPECT_EQ(steps[1].reference, 0x80);
}

TEST(PrePassSort, KeysInOrderAndNearestFirst)
{
    RenderObjectData a, b;
    a.sortDistance = -1.0f; // nearer
    b.sortDistance = -5.0f;
    EXPECT_TRUE(PrePassObjectSorter(a, b));
    EXPECT_FALSE(PrePassObjectSorter(b, a));
    EXPECT_FALSE(PrePassObjectSorter(a, a));
    // Higher-priority keys win over distance.
    b.queueIndex = -1;
    EXPECT_TRUE(PrePassObjectSorter(b, a));
    b.queueIndex = 0;
    b.staticBatchIndex = 3; // larger static batch indices first
    EXPECT_TRUE(PrePassObjectSorter(b, a));
    b.staticBatchIndex = 0;
    b.globalLayeringData = 0xFFFF0000u; // sorting order -1
    EXPECT_TRUE(PrePassObjectSorter(b, a));
}
} // namespace
