/*
 * Builds a small compute shader in memory and checks how it stores constants, tracks which
 * constant buffers are dirty and dispatches. The fixture makes a fresh shader for each test, with
 * two constant buffers that share a parameter name and one kernel that uses only the first buffer.
 * Values written by name land in one packed block and set dirty bits, which a dispatch clears for
 * the buffers its kernel binds. A recording device stands in for the GPU and counts what reaches
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/graphics/ComputeShader.h"
#include "Runtime/objects/Object.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

namespace
{
class ComputeDevice : public RecordingGfxDevice
{
public:
    void SetComputeBufferData(ComputeBufferID, const void*, size_t size) override { lastSize = size; }
    void DispatchComputeProgram(intptr_t, int, int, int) override { ++dispatches; }
    size_t lastSize = 0;
    int dispatches = 0;
};

ComputeShaderParam Param(const char* name, int offset)
{
    ComputeShaderParam p;
    p.name = FastPropertyName(name);
    p.offset = offset;
    return p;
}

struct ComputeShaderTest : ::testing::Test
{
    void SetUp() override
    {
        // SetUp runs before each test, but the static initializer runs once per process, so the
        // class is registered a single time.
        static const bool registered = [] {
            EnsureComputeShaderTransferRegistered();
            RegisterObjectClass<ComputeShader>();
            InitAllClassRecords();
            return true;
        }();
        (void)registered;
        shader = NewObjectFromCode<ComputeShader>();
        ComputeShaderCB a, b;
        a.name = FastPropertyName("CBA");
        a.byteSize = 16;
        // _Wide starts at byte 8 of 16, so only 8 bytes are left for it. _Shared appears again in
        // the second buffer at another offset.
        a.params = {Param("_Shared", 0), Param("_Wide", 8)};
        b.name = FastPropertyName("CBB");
        b.byteSize = 32;
        b.params = {Param("_Shared", 4)};
        shader->GetConstantBuffers() = {a, b};
        ComputeShaderKernel k;
        k.name = FastPropertyName("CSMain");
        ComputeShaderResource cb;
        cb.name = FastPropertyName("CBA");
        // CBB is left out of the kernel on purpose: its bind point must come out as -1, and a
        // dispatch must leave it dirty.
        k.cbs = {cb};
        ComputeShaderResource out;
        out.name = FastPropertyName("Result");
        out.bindPoint = 3;
        k.outBuffers = {out};
        shader->GetKernels() = {k};
        // Buffers and kernels are filled in before this call; afterwards the tests expect the
        // constant data and bindings to be ready.
        shader->FinishLoad(kFinishLoadCreated);
    }
    void TearDown() override { DestroySingleObject(shader); }
    ComputeShader* shader = nullptr;
};

TEST_F(ComputeShaderTest, ConstantBufferLayoutAndValues)
{
    // The buffers are packed back to back: 16 + 32 = 48 bytes, the second starting at 16.
    EXPECT_EQ(shader->GetConstantData().size(), 48u);
    EXPECT_EQ(shader->GetConstantBufferOffset(1), 16);
    EXPECT_EQ(shader->FindKernel(FastPropertyName("CSMain")), 0);
    EXPECT_EQ(shader->FindKernel(FastPropertyName("Missing")), -1);
    EXPECT_EQ(shader->GetBinding(0)->cbBindPoints[1], -1);

    // 16 bytes at offset 8 of a 16-byte buffer: nothing written.
    const float v[4] = {1, 2, 3, 4};
    shader->SetValue(FastPropertyName("_Wide"), 16, v);
    EXPECT_EQ(shader->GetDirtyMask(), 0u);
    // A name in two buffers is written into both.
    shader->SetValue(FastPropertyName("_Shared"), 4, v);
    // One bit per buffer: bit 0 for CBA and bit 1 for CBB give 3.
    EXPECT_EQ(shader->GetDirtyMask(), 3u);
    float got;
    std::memcpy(&got, shader->GetConstantData().data() + 16 + 4, 4);
    EXPECT_EQ(got, 1.0f);

    shader->SetTexture(0, FastPropertyName("Result"), 77);
    // The bind point and a flag share one value: SetTexture adds the flag to 3, and SetBuffer on
    // the same name takes it away again.
    EXPECT_EQ(shader->GetBinding(0)->outBindPoints[0], 3u | ComputeShader::kOutputHoldsTexture);
    shader->SetBuffer(0, FastPropertyName("Result"), 5);
    EXPECT_EQ(shader->GetBinding(0)->outBindPoints[0], 3u);
    shader->SetBuffer(9, FastPropertyName("Result"), 5); // unknown kernel: ignored
}

TEST_F(ComputeShaderTest, DispatchNeedsTheCapability)
{
    ComputeDevice device;
    GfxDevice* previous = CurrentGfxDevice();
    SetGfxDevice(&device);
    const GfxDeviceCaps saved = gGraphicsCaps;
    const float v = 1;
    shader->SetValue(FastPropertyName("_Shared"), 4, &v);
    {
        gGraphicsCaps.hasComputeShader = false;
        LogCapture log;
        shader->Dispatch(0, 1, 1, 1);
        EXPECT_TRUE(log.Contains("Platform does not support compute shaders"));
        EXPECT_EQ(device.dispatches, 0);
    }
    gGraphicsCaps.hasComputeShader = true;
    shader->Dispatch(0, 1, 1, 1);
    EXPECT_EQ(device.dispatches, 1);
    // SetValue marked both buffers (3); the dispatch cleared bit 0, which leaves 2.
    EXPECT_EQ(shader->GetDirtyMask(), 2u); // the kernel binds only buffer 0

    ComputeBuffer buffer(4, 4, 0);
    uint8_t bytes[10] = {};
    buffer.SetData(bytes, 10);
    // 10 bytes are cut down to 8, the largest multiple of 4 that fits.
    EXPECT_EQ(device.lastSize, 8u);
    EXPECT_EQ(ComputeBuffer(4, 0, 0).ClampedByteCount(10), 0u);
    gGraphicsCaps = saved;
    // The device lives on this stack frame, so the previous one must be current again before the
    // test returns.
    SetGfxDevice(previous);
}
} // namespace
