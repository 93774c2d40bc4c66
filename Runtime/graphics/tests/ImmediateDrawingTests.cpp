// Procedural draws and fixed-function state from property references on a
// device that records what it is given.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/graphics/ImmediateDrawing.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

namespace
{
// Stands at the end of the calls under test and keeps the last values that reached the device in
// public fields. References must be resolved to plain numbers by then, so comparing these fields
// with the sheet's values shows whether resolving worked.
class ReferenceDevice : public RecordingGfxDevice
{
public:
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        ++draws;
        lastTopology = topology;
        lastVertices = vertexCount;
        lastInstances = instanceCount;
    }
    void DrawNullGeometryIndirect(int topology, ComputeBufferID buffer, uint32_t offset) override
    {
        ++indirectDraws;
        lastTopology = topology;
        lastBuffer = buffer;
        lastOffset = offset;
    }
    void SetBlendStateImpl(const DeviceBlendState* s, float ref) override
    {
        // The base class still gets the call, so this override only adds the alpha reference to
        // what it does.
        RecordingGfxDevice::SetBlendStateImpl(s, ref);
        alphaRef = ref;
    }
    void SetMaterialImpl(const float a[4], const float d[4], const float s[4], const float e[4], float shine) override
    {
        // 16 bytes are four floats. The array parameters are really pointers, so sizeof on them
        // would give the wrong size.
        std::memcpy(ambient, a, 16);
        std::memcpy(diffuse, d, 16);
        std::memcpy(specular, s, 16);
        std::memcpy(emissive, e, 16);
        shininess = shine;
    }
    // The four record hooks share one counter, so a test can check how many calls were recorded
    // but not which ones.
    void RecordSetBlendState() override { ++recorded; }
    void RecordSetMaterial() override { ++recorded; }
    void RecordSetColor() override { ++recorded; }
    void RecordEnableFog() override { ++recorded; }
    // Sets the inherited flag that makes the reference functions call the record hooks instead of
    // resolving values.
    void SetRecording(bool on) { m_IsRecording = on; }

    // Counters start at 0. The topology, alpha reference and shininess start at -1, a value no
    // test here passes, so an untouched field can be told from a written one.
    int draws = 0, indirectDraws = 0, lastTopology = -1, lastVertices = 0, lastInstances = 0, recorded = 0;
    ComputeBufferID lastBuffer = 0;
    uint32_t lastOffset = 0;
    float alphaRef = -1, shininess = -1;
    float ambient[4] = {}, diffuse[4] = {}, specular[4] = {}, emissive[4] = {};
};

// Puts a ReferenceDevice in place of the current device and gives each test a fresh sheet. The
// device and the capabilities are globals, so both are saved first and put back afterwards;
// otherwise a test that switches instancing off would affect the ones that run later.
class ImmediateDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = gGraphicsCaps;
        m_Previous = CurrentGfxDevice();
        SetGfxDevice(&device);
        // Initialised once and left running by TearDown, so later tests skip this.
        if (!IsLumaformInitialized())
            InitializeLumaform();
        sheet = new Lumaform::RuntimePropertySheet();
        // The sheet values differ from the literals the tests pass, so a result shows which source
        // it came from.
        sheet->SetFloat(FastPropertyName("_Cutoff"), 0.25f);
        sheet->SetVector(FastPropertyName("_Color"), Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
        sheet->SetFloat(FastPropertyName("_Shine"), 0.7f);
    }
    void TearDown() override
    {
        sheet->Release();
        // The device is a member of the fixture and is destroyed after TearDown. The global
        // pointer has to leave it before then.
        SetGfxDevice(m_Previous);
        gGraphicsCaps = m_SavedCaps;
    }
    // Gives the index that a FloatReference or a VectorReference's prop holds to name a sheet
    // property. An index of -1 means that the literal is used.
    static int Id(const char* name) { return FastPropertyName(name).index; }
    ReferenceDevice device;
    Lumaform::RuntimePropertySheet* sheet = nullptr;
    GfxDeviceCaps m_SavedCaps;
    GfxDevice* m_Previous = nullptr;
};

TEST_F(ImmediateDrawing, ProceduralDrawNeedsInstancingForInstances)
{
    gGraphicsCaps.hasInstancing = false;
    // A copy, not a reference: the later differences need the counts as they stood before the
    // first draw.
    const GfxDeviceStats::DrawStats before = device.GetFrameStats().GetDrawStats();
    // A single instance is allowed without the instancing capability.
    DrawProcedural(0, 6, 1);
    EXPECT_EQ(device.draws, 1);
    EXPECT_EQ(device.lastVertices, 6);
    const GfxDeviceStats::DrawStats& after = device.GetFrameStats().GetDrawStats();
    EXPECT_EQ(after.calls - before.calls, 1);
    EXPECT_EQ(after.vertices - before.vertices, 6);
    EXPECT_EQ(after.triangles - before.triangles, 6);
    {
        LogCapture log;
        // Two instances are refused with a message, and the draw count below stays at 1.
        DrawProcedural(0, 6, 2);
        EXPECT_TRUE(log.Contains("Can't do instanced Graphics.DrawProcedural"));
    }
    EXPECT_EQ(device.draws, 1);

    gGraphicsCaps.hasInstancing = true;
    DrawProcedural(3, 4, 5);
    EXPECT_EQ(device.draws, 2);
    EXPECT_EQ(device.lastInstances, 5);
    // Vertices are counted once for each instance: 4 * 5 = 20 on top of the first 6. The refused
    // draw adds nothing.
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().vertices - before.vertices, 6 + 20);
}

TEST_F(ImmediateDrawing, IndirectDrawChecksCapabilitiesAndBuffer)
{
    ComputeBuffer buffer(4, 4, 0);
    // lastBuffer starts at 0, so a zero handle would let the later comparison pass without a draw.
    ASSERT_NE(buffer.GetBufferHandle(), 0u);
    struct Case
    {
        // The first three cases each take away one requirement and keep the others, so each error
        // has a single cause. The last case has them all.
        bool instancing, compute, useBuffer;
        const char* error;
    } cases[] = {
        {false, true, true, "Can't do indirect Graphics.DrawProcedural"},
        {true, false, true, "Can't do indirect Graphics.DrawProcedural"},
        {true, true, false, "Graphics.DrawProcedural with invalid buffer"},
        {true, true, true, nullptr},
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.hasInstancing = c.instancing;
        gGraphicsCaps.hasComputeShader = c.compute;
        // The device lives through the whole loop, so each case compares with the counts at its
        // own start.
        const int drawsBefore = device.indirectDraws;
        const int callsBefore = device.GetFrameStats().GetDrawStats().calls;
        LogCapture log;
        DrawProceduralIndirect(1, c.useBuffer ? &buffer : nullptr, 16);
        if (c.error)
        {
            EXPECT_TRUE(log.Contains(c.error)) << c.error;
            EXPECT_EQ(device.indirectDraws, drawsBefore);
        }
        else
        {
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_EQ(device.indirectDraws, drawsBefore + 1);
            EXPECT_EQ(device.lastBuffer, buffer.GetBufferHandle());
            EXPECT_EQ(device.lastOffset, 16u);
            // An indirect draw counts as one call. Its vertex count lies in the buffer and is not
            // checked here.
            EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, callsBefore + 1);
        }
    }
}

TEST_F(ImmediateDrawing, ReferencesResolveAgainstTheSheet)
{
    SetBlendStateWithReferences(nullptr, FloatReference(0.5f, -1), sheet);
    EXPECT_FLOAT_EQ(device.alphaRef, 0.5f);
    // The named property wins over the literal: 0.25 from the sheet, not 0.5.
    SetBlendStateWithReferences(nullptr, FloatReference(0.5f, Id("_Cutoff")), sheet);
    EXPECT_FLOAT_EQ(device.alphaRef, 0.25f);

    // A whole-vector name wins over the components.
    VectorReference whole(9, 9, 9, 9);
    // The 9s are only a fallback. If one reached the device, the vector name was not looked up.
    whole.prop = Id("_Color");
    SetColorWithReference(whole, sheet);
    EXPECT_FLOAT_EQ(device.color[0], 0.1f);
    EXPECT_FLOAT_EQ(device.color[3], 0.4f);
    // Components resolve one by one.
    VectorReference mixed(1, 2, 3, 4);
    // Only y is named, so x, z and w keep their literals and the result is 1, 0.25, 3, 4.
    mixed.y = FloatReference(0, Id("_Cutoff"));
    SetColorWithReference(mixed, sheet);
    const float expected[4] = {1, 0.25f, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(device.color[i], expected[i]);

    // Each colour takes a different route, all literal, whole vector or mixed, and the checks read
    // a different component of each, so swapped arguments would show.
    SetMaterialWithReferences(VectorReference(1, 1, 1, 1), whole, mixed, VectorReference(0, 0, 0, 1),
                              FloatReference(0, Id("_Shine")), sheet);
    EXPECT_FLOAT_EQ(device.ambient[0], 1);
    EXPECT_FLOAT_EQ(device.diffuse[2], 0.3f);
    EXPECT_FLOAT_EQ(device.specular[1], 0.25f);
    EXPECT_FLOAT_EQ(device.emissive[3], 1);
    EXPECT_FLOAT_EQ(device.shininess, 0.7f);

    // Start and density are literals while end comes from _Shine, so exchanged fog distances would
    // fail the checks.
    EnableFogWithReferences(kFogLinear, FloatReference(2, -1), FloatReference(0, Id("_Shine")),
                            FloatReference(0.01f, -1), whole, sheet);
    const GfxFogParams& fog = device.GetFogParams();
    EXPECT_EQ(fog.mode, kFogLinear);
    EXPECT_FLOAT_EQ(fog.start, 2);
    EXPECT_FLOAT_EQ(fog.end, 0.7f);
    EXPECT_FLOAT_EQ(fog.density, 0.01f);
    EXPECT_FLOAT_EQ(fog.color[1], 0.2f);
}

TEST_F(ImmediateDrawing, RecordingHandsReferencesToTheRecorder)
{
    device.SetRecording(true);
    // A marker: if the colour were set directly while recording, the -1 would be overwritten.
    device.color[0] = -1;
    SetBlendStateWithReferences(nullptr, FloatReference(0.5f, -1), sheet);
    SetColorWithReference(VectorReference(1, 1, 1, 1), sheet);
    SetMaterialWithReferences(VectorReference(), VectorReference(), VectorReference(), VectorReference(),
                              FloatReference(), sheet);
    EnableFogWithReferences(kFogExp, FloatReference(), FloatReference(), FloatReference(), VectorReference(), sheet);
    // One record for each of the four calls. The -1 values below show that the alpha reference and
    // colour did not also go straight to the device.
    EXPECT_EQ(device.recorded, 4);
    EXPECT_FLOAT_EQ(device.alphaRef, -1);
    EXPECT_FLOAT_EQ(device.color[0], -1);
    device.SetRecording(false);
}
} // namespace
