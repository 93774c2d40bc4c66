// Pass selection and batching decisions of the forward and vertex-lit loops,
// and the strip index routines of the batch collector.
#include "Runtime/camera/ForwardRenderLoop.h"
#include "Runtime/camera/RenderLoop.h"
#include "Runtime/camera/VertexRenderLoop.h"
#include "Runtime/meshes/lighting/ForwardLights.h"
#include "Runtime/shaders/RuntimeShader.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace Lumaform;

// The two leading arguments stay 0 for the whole table, so only the light mode and the flags
// decide a row. The two checks after the loop then vary the leading pair alone.
TEST(ForwardPassSelection, UsablePassesByLightMode)
{
    struct Case
    {
        int type;
        // vertexLit swaps the accepted set: ForwardBase passes without it and is refused with it,
        // while Vertex goes the other way. lightmapped then chooses between Vertex and VertexLM.
        bool lightmapped, vertexLit, addLights;
        bool expected;
    };
    const Case cases[] = {
        {kLightModeAlways, false, false, false, true},
        {kLightModeForwardBase, true, false, false, true},
        // Pixel light count 0 leaves no additional light: no additive pass.
        {kLightModeForwardAdd, false, false, false, false},
        {kLightModeForwardAdd, false, false, true, true},
        {kLightModeVertex, false, false, true, false},
        {kLightModePrePassBase, false, false, true, false},
        {kLightModeShadowCaster, false, false, true, false},
        // A vertex-lit subshader inside the forward loop.
        {kLightModeVertex, false, true, false, true},
        {kLightModeVertex, true, true, false, false},
        {kLightModeVertexLM, true, true, false, true},
        {kLightModeVertexLMRGBM, true, true, false, false},
        {kLightModeForwardBase, false, true, false, false},
    };
    // The fifth argument is held at false, which is why the VertexLMRGBM row expects a refusal
    // even for a lightmapped, vertex-lit object.
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassUsable(0, 0, c.type, c.lightmapped, false, c.vertexLit, c.addLights), c.expected)
            << "type " << c.type << " lightmapped " << c.lightmapped << " vertexLit " << c.vertexLit;
    // A pass that requires soft vegetation draws only when the quality level enables it.
    EXPECT_FALSE(IsForwardPassUsable(0, 1, kLightModeForwardBase, false, false, false, false));
    EXPECT_TRUE(IsForwardPassUsable(1, 1, kLightModeForwardBase, false, false, false, false));
}

TEST(VertexPassSelection, LightmappedObjectsDrawLightmapPassesOnly)
{
    // The last two arguments are the lightmapped flag and the choice between the two lightmap
    // passes: false takes VertexLM, true takes VertexLMRGBM. An Always pass is accepted for a
    // lightmapped object too.
    EXPECT_TRUE(IsVertexPassUsable(0, 0, kLightModeVertex, false, false));
    EXPECT_FALSE(IsVertexPassUsable(0, 0, kLightModeVertex, true, false));
    EXPECT_TRUE(IsVertexPassUsable(0, 0, kLightModeVertexLM, true, false));
    EXPECT_FALSE(IsVertexPassUsable(0, 0, kLightModeVertexLM, true, true));
    EXPECT_TRUE(IsVertexPassUsable(0, 0, kLightModeVertexLMRGBM, true, true));
    EXPECT_TRUE(IsVertexPassUsable(0, 0, kLightModeAlways, true, false));
    EXPECT_FALSE(IsVertexPassUsable(0, 0, kLightModeForwardBase, false, false));
    // The light mode alone would be accepted here; the leading pair 1 and 3 is what refuses the
    // pass.
    EXPECT_FALSE(IsVertexPassUsable(1, 3, kLightModeAlways, false, false));
}

// Both states start equal and then differ in one field at a time, with each field put back before
// the next is changed, so a refusal points to a single cause.
TEST(ForwardPassBatching, LodFadeWithinASixteenthBatches)
{
    // Two objects' light blocks with nothing in them compare equal.
    std::vector<uint8_t> blocks(2 * sizeof(ForwardLightsBlock), 0);
    ForwardPassState a;
    a.rendererType = 1;
    a.passType = kLightModeForwardBase;
    a.passIndex = 0;
    a.subShaderIndex = 0;
    a.invScale = 1.0f;
    a.lightmapST = Vector4f(1, 1, 0, 0);
    // The states hold raw pointers into blocks, so the vector must outlive them and must not be
    // resized. The two pointers differ on purpose: batching has to depend on the contents of the
    // light blocks, not on their addresses.
    a.lights = reinterpret_cast<const ForwardLightsBlock*>(blocks.data());
    ForwardPassState b = a;
    b.lights = reinterpret_cast<const ForwardLightsBlock*>(blocks.data() + sizeof(ForwardLightsBlock));

    a.lodFade = 0.5f;
    // The difference of 0.05 is below 1/16 = 0.0625 and batches; the 0.1 tried next is above it
    // and does not.
    b.lodFade = 0.55f;
    EXPECT_TRUE(b.CanBatchWith(a));
    b.lodFade = 0.6f;
    EXPECT_FALSE(b.CanBatchWith(a));

    b.lodFade = 0.5f;
    b.customPropertiesHash = 7; // different property block values
    EXPECT_FALSE(b.CanBatchWith(a));
    b.customPropertiesHash = 0;
    b.invScale = 0.5f;
    EXPECT_FALSE(b.CanBatchWith(a));
    b.invScale = 1.0f;
    // One side without lights must be refused without reading through the null pointer.
    b.lights = nullptr;
    EXPECT_FALSE(b.CanBatchWith(a));
}

TEST(BatchIndices, StripsAreStitchedWithDegenerateTriangles)
{
    uint16_t out[32] = {};
    const uint16_t first[4] = {0, 1, 2, 3};
    int n = AppendStripIndices(out, 0, first, 4, true);
    EXPECT_EQ(n, 4); // nothing written before: no stitch, even count
    const uint16_t second[3] = {10, 11, 12};
    // With 4 indices already written, the stitch repeats the last one, 3, and the new strip's
    // first one, 10. The strip 10, 11, 12 follows, and its odd length is padded by repeating 12.
    // That adds 6 indices, and the even total of 10 lets a following strip start on an even
    // position, which keeps its winding.
    const int added = AppendStripIndices(out, n, second, 3, true);
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 3, 10, 10, 11, 12, 12};
    ASSERT_EQ(n + added, (int)expected.size());
    EXPECT_EQ(std::vector<uint16_t>(out, out + n + added), expected);

    // Triangle lists are copied as they are.
    EXPECT_EQ(AppendStripIndices(out, 4, second, 3, false), 3);
    EXPECT_EQ(out[4], 10);

    uint16_t offsetOut[8] = {};
    // Each index is rebased by subtracting 10 and adding 100, so 10 becomes 100 and 12 becomes
    // 102.
    EXPECT_EQ(AppendStripIndicesWithOffset(offsetOut, second, 3, 100, 10, false), 3);
    EXPECT_EQ(offsetOut[0], 100);
    EXPECT_EQ(offsetOut[2], 102);
}
} // namespace
