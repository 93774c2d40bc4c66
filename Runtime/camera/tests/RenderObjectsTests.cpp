// Sort orders of the forward and vertex-lit loops and the queue split.
#include "Runtime/camera/RenderObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// The order of these values is also the column order of KeyCase::expectAFirst and of the loops
// array in KeyTable; change all three together.
enum Loop
{
    kForwardOpaque,
    kForwardTransparent,
    kVertexOpaque,
    kVertexTransparent,
};

// Decides which pass packing and which sort function a loop uses, since forward and vertex-lit
// passes are packed by different functions.
bool IsForward(Loop loop)
{
    return loop == kForwardOpaque || loop == kForwardTransparent;
}

// Runs the loop's full comparison on two passes. The sorters need the object array because a pass
// carries only an object index and its packed data. PackedSortMatchesFullComparison uses this as
// its reference order.
bool Before(Loop loop, const RenderObjectData* objects, const RenderPassData& a, const RenderPassData& b)
{
    switch (loop)
    {
    case kForwardOpaque: return ForwardPassSorterOpaque{objects}(a, b);
    case kForwardTransparent: return ForwardPassSorterTransparent{objects}(a, b);
    case kVertexOpaque: return VertexPassSorterOpaque{objects}(a, b);
    default: return VertexPassSorterTransparent{objects}(a, b);
    }
}

// The pass index and the first-pass flag are given separately, so callers must keep them
// consistent where that matters; the randomized test deliberately mixes them freely. The remaining
// packing arguments are constant, so they cannot influence an order.
RenderPassData Pass(Loop loop, int ro, int pass, bool first)
{
    RenderPassData p;
    p.roIndex = ro;
    p.data = IsForward(loop) ? PackForwardPass(pass, 4, first, false) : PackVertexPass(pass, first, false);
    return p;
}

// One case: two objects that differ in one field (b is set up to sort first
// unless expectAFirst), compared by every loop that names the key.
struct KeyCase
{
    const char* name;
    // Changes only the fields under test. The others must start out equal in both objects, or an
    // earlier key could decide the case.
    void (*setup)(RenderObjectData& a, RenderObjectData& b);
    bool expectAFirst[4]; // forward opaque, forward transparent, vertex opaque, vertex transparent
};

const KeyCase kKeyCases[] = {
    {"sorting layer",
     [](RenderObjectData& a, RenderObjectData& b) {
         // The layer is the low 16 bits read as signed, so 0xFFFF sorts before 1 although it is
         // larger as an unsigned number.
         a.globalLayeringData = 0xFFFF; // layer -1
         b.globalLayeringData = 1;
     },
     {true, true, true, true}},
    {"sorting order beats queue",
     [](RenderObjectData& a, RenderObjectData& b) {
         // The sorting order sits in the high 16 bits. Order -1 puts a before b's order 0, even
         // though queue 3000 alone would put it after 1000.
         a.globalLayeringData = 0xFFFFu << 16; // order -1
         a.queueIndex = 3000;
         b.queueIndex = 1000;
     },
     {true, true, true, true}},
    {"queue",
     [](RenderObjectData& a, RenderObjectData& b) {
         a.queueIndex = 2000;
         b.queueIndex = 2001;
     },
     {true, true, true, true}},
    {"sort distance: opaque nearest first, transparent farthest first",
     [](RenderObjectData& a, RenderObjectData& b) {
         // Distances are stored negated: -100 is farther than -1. Opaque loops therefore put the
         // larger value first and transparent loops the smaller one.
         a.sortDistance = -100.0f; // far
         b.sortDistance = -1.0f;   // near
     },
     {false, true, false, true}},
    {"sort distance beats lightmap index in transparent only",
     [](RenderObjectData& a, RenderObjectData& b) {
         a.sortDistance = -100.0f;
         b.sortDistance = -1.0f;
         a.lightmapIndex = 5;
         b.lightmapIndex = 1;
     },
     {false, true, false, true}},
    {"distance-sorting order",
     [](RenderObjectData& a, RenderObjectData& b) {
         // This key flips direction with the loop just as the distance does: 2 comes before 1 when
         // opaque and after it when transparent.
         a.distanceSortingOrder = 2;
         b.distanceSortingOrder = 1;
     },
     {true, false, true, false}},
    {"static batch index: forward descending, vertex ascending",
     [](RenderObjectData& a, RenderObjectData& b) {
         a.staticBatchIndex = 2;
         b.staticBatchIndex = 1;
     },
     {true, true, false, false}},
    {"material index only without static batching",
     [](RenderObjectData& a, RenderObjectData& b) {
         a.materialIndex = 0;
         b.materialIndex = 1;
         // The material IDs favour b, 3 before 9, so a can only come first because the material
         // index is compared earlier.
         a.materialID = 9;
         b.materialID = 3;
     },
     {true, true, true, true}},
    {"statically batched: material index ignored, later keys decide",
     [](RenderObjectData& a, RenderObjectData& b) {
         // Equal nonzero indices tie on the batch key yet still mark both objects as batched. The
         // material index is then skipped and material ID 3 beats 9, the reverse of the previous
         // row.
         a.staticBatchIndex = b.staticBatchIndex = 7;
         a.materialIndex = 0;
         b.materialIndex = 1;
         a.materialID = 9;
         b.materialID = 3;
     },
     {false, false, false, false}},
    {"shader beats material in forward, ignored by vertex",
     [](RenderObjectData& a, RenderObjectData& b) {
         a.shaderID = 1;
         b.shaderID = 2;
         // The IDs pull in opposite directions: forward stops at shader 1 before 2 and picks a,
         // while vertex goes on to material 3 before 9 and picks b.
         a.materialID = 9;
         b.materialID = 3;
     },
     {true, true, false, false}},
    {"material beats distance when opaque",
     [](RenderObjectData& a, RenderObjectData& b) {
         a.materialID = 2;
         b.materialID = 1;
         // In the opaque loops a is nearer but still loses to the smaller material ID. In the
         // transparent loops b wins already by being farther away.
         a.sortDistance = -1.0f;
         b.sortDistance = -100.0f;
     },
     {false, false, false, false}},
};

TEST(RenderPassSorting, KeyTable)
{
    const Loop loops[4] = {kForwardOpaque, kForwardTransparent, kVertexOpaque, kVertexTransparent};
    for (const KeyCase& c : kKeyCases)
    {
        RenderObjectData objects[2];
        c.setup(objects[0], objects[1]);
        for (int l = 0; l < 4; ++l)
        {
            // Both passes have index 0 and the first-pass flag set, so only the object fields can
            // decide.
            const RenderPassData a = Pass(loops[l], 0, 0, true), b = Pass(loops[l], 1, 0, true);
            EXPECT_EQ(Before(loops[l], objects, a, b), c.expectAFirst[l]) << c.name << ", loop " << l;
            // Swapping the arguments must flip the answer. This catches a key that is ignored,
            // because a tie broken by object index would always favour a, and a comparison that is
            // true both ways.
            EXPECT_EQ(Before(loops[l], objects, b, a), !c.expectAFirst[l]) << c.name << ", loop " << l;
        }
    }
}

TEST(RenderPassSorting, FirstPassAndPassIndex)
{
    RenderObjectData objects[2];
    // The material IDs put object 0 before object 1 within each group of passes, so the expected
    // opaque order does not rest on the object index fallback alone.
    objects[0].materialID = 1;
    objects[1].materialID = 2;
    // Opaque: every object's first pass is drawn before any second pass.
    for (Loop loop : {kForwardOpaque, kVertexOpaque})
    {
        std::vector<RenderPassData> passes = {Pass(loop, 0, 1, false), Pass(loop, 1, 0, true), Pass(loop, 0, 0, true),
                                              Pass(loop, 1, 1, false)};
        if (IsForward(loop))
            SortForwardPasses(passes.data(), passes.size(), objects, true);
        else
            SortVertexPasses(passes.data(), passes.size(), objects, true);
        // Pairs of object index and pass index. The first-pass flag outranks the material, so
        // object 1's pass 0 precedes object 0's pass 1.
        const int expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(passes[i].roIndex, expected[i][0]) << i;
            EXPECT_EQ(GetPassIndex(passes[i].data), expected[i][1]) << i;
        }
    }
    // Transparent: an object's passes stay together, back to front.
    objects[0].sortDistance = -1.0f;
    // Object 1 is now the farther one. Distance is compared before the pass keys, so both of its
    // passes come before those of object 0.
    objects[1].sortDistance = -50.0f;
    for (Loop loop : {kForwardTransparent, kVertexTransparent})
    {
        std::vector<RenderPassData> passes = {Pass(loop, 0, 1, false), Pass(loop, 1, 0, true), Pass(loop, 0, 0, true),
                                              Pass(loop, 1, 1, false)};
        if (IsForward(loop))
            SortForwardPasses(passes.data(), passes.size(), objects, false);
        else
            SortVertexPasses(passes.data(), passes.size(), objects, false);
        const int expected[4][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(passes[i].roIndex, expected[i][0]) << i;
            EXPECT_EQ(GetPassIndex(passes[i].data), expected[i][1]) << i;
        }
    }
}

TEST(RenderPassSorting, EqualKeysFallBackToObjectIndex)
{
    std::vector<RenderObjectData> objects(64);
    std::vector<RenderPassData> passes;
    // Passes go in from object 63 down to 0, the exact reverse of the expected result, so a sort
    // that left ties untouched would fail.
    for (int i = 63; i >= 0; --i)
        passes.push_back(Pass(kForwardOpaque, i, 0, true));
    SortForwardPasses(passes.data(), passes.size(), objects.data(), true);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(passes[i].roIndex, i);
}

// The packed-key sort must give exactly the order of the full comparison,
// whether every key fits into 64 bits or not.
TEST(RenderPassSorting, PackedSortMatchesFullComparison)
{
    // A fixed seed gives the same objects on every run, so a failing round can be reproduced.
    std::mt19937 rng(99);
    for (int round = 0; round < 8; ++round)
    {
        const bool wide = round % 2 == 1; // wide ranges overflow the 64 bits
        std::vector<RenderObjectData> objects(500);
        for (RenderObjectData& o : objects)
        {
            // About a third of the objects draw a random layer of 0 or 1 and an order of 0 to 2;
            // the rest stay at 0, so later keys often get to decide.
            o.globalLayeringData = rng() % 3 == 0 ? ((rng() % 3) << 16) | (rng() % 2) : 0;
            o.queueIndex = (int16_t)(2000 + (int)(rng() % 3) * 250);
            o.lightmapIndex = (uint16_t)(rng() % 2 ? 255 : rng() % 4);
            // Most objects get index 0, which leaves the material index in play; the others
            // exercise the path where it is skipped.
            o.staticBatchIndex = rng() % 4 == 0 ? (int32_t)(rng() % 3) : 0;
            o.materialIndex = (uint16_t)(rng() % 3);
            // The narrow range runs from -2 to 2, so packing has to preserve the order of negative
            // IDs as well. The wide range covers all 32-bit values.
            o.shaderID = wide ? (int32_t)rng() : (int32_t)(rng() % 5) - 2;
            o.materialID = wide ? (int32_t)rng() : (int32_t)(rng() % 7);
            // Narrow rounds use whole distances from -49 to zero, which produces many ties among
            // 500 objects. Wide rounds scale them by 1.37, giving fractional values. Zero appears
            // as -0.0f, whose bit pattern differs from 0.0f although the two compare equal.
            o.sortDistance = rng() % 5 == 0 ? -0.0f : -(float)(rng() % 50) * (wide ? 1.37f : 1.0f);
            o.distanceSortingOrder = (uint16_t)(rng() % 3);
        }
        for (Loop loop : {kForwardOpaque, kForwardTransparent, kVertexOpaque, kVertexTransparent})
        {
            std::vector<RenderPassData> passes;
            // Each object gets exactly one pass, so the object index breaks every remaining tie
            // and only one order is correct. Without that, std::sort, which is not stable, could
            // arrange equal passes differently from the code under test.
            for (int i = 0; i < 500; ++i)
                passes.push_back(Pass(loop, i, (int)(rng() % 3), rng() % 2 == 0));
            std::vector<RenderPassData> expected = passes;
            std::sort(expected.begin(), expected.end(), [&](const RenderPassData& a, const RenderPassData& b) {
                return Before(loop, objects.data(), a, b);
            });
            const bool opaque = loop == kForwardOpaque || loop == kVertexOpaque;
            if (IsForward(loop))
                SortForwardPasses(passes.data(), passes.size(), objects.data(), opaque);
            else
                SortVertexPasses(passes.data(), passes.size(), objects.data(), opaque);
            for (size_t i = 0; i < passes.size(); ++i)
            {
                ASSERT_EQ(passes[i].roIndex, expected[i].roIndex)
                    << "round " << round << " loop " << loop << " at " << i;
                // The packed data must travel with its object index; comparing indices alone would
                // miss a sort that separated the two.
                ASSERT_EQ(passes[i].data, expected[i].data);
            }
        }
    }
}

// The boundary is inclusive: 2500 is still opaque and 2501 is the first transparent queue.
TEST(RenderQueues, SplitAtTwentyFiveHundred)
{
    EXPECT_TRUE(IsOpaqueRenderQueue(2000));
    EXPECT_TRUE(IsOpaqueRenderQueue(2500));
    EXPECT_FALSE(IsOpaqueRenderQueue(2501));
    EXPECT_FALSE(IsOpaqueRenderQueue(4999));
}
} // namespace
