// The OpenGL ES 3.0 device where it differs from the 2.0 one: immediate mode
// from 412-byte records and pooled buffers, texture units, and devices that
// follow one another in one process.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/tests/DrawingTestSupport.h"
#include "Runtime/gfxdevice/tests/GLCallCounter.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Texture times vertex colour, as the smoke frame uses it.
const uint32_t kModulate = (1u << 16) | (1u << 8) | (1u << 24);

GfxDeviceGLES* MakeDevice(int api)
{
    if (!MakeGLTestContext(api))
        return nullptr;
    LogCapture quiet;
    if (!InitializeGfxDevice(GetGLTestContext()))
        return nullptr;
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(&GetGfxDevice());
    BeginPlainFrame(*device);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kClearColor, black, 1.0f, 0);
    return device;
}

void EndDevice(GfxDevice* device)
{
    device->EndFrame();
    DestroyGfxDevice();
}

// A quad from (x0, y0) to (x1, y1) in clip space, texture coordinates 0..1.
void ImmediateQuad(GfxDevice& device, float x0, float y0, float x1, float y1)
{
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : corners)
    {
        device.ImmediateTexCoordAll(c[0] == x0 ? 0.0f : 1.0f, c[1] == y0 ? 0.0f : 1.0f, 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
}

std::vector<uint8_t> Pixel(GfxDevice& device, int x, int y)
{
    std::vector<uint8_t> px(4);
    EXPECT_TRUE(device.CaptureScreenshot(x, y, 1, 1, px.data()));
    return px;
}

void UntexturedStages(GfxDevice& device)
{
    TextureCombiners none;
    device.SetTextureCombinersThreadable(none, nullptr, nullptr);
}

class DeviceGLES3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = static_cast<GfxDeviceGLES30*>(MakeDevice(3));
        ASSERT_NE(device, nullptr) << "no OpenGL ES 3.0 context";
        ResetGLCallCounts();
    }
    void TearDown() override { EndDevice(device); }
    GfxDeviceGLES30* device = nullptr;
};
} // namespace

TEST_F(DeviceGLES3, ImmediateQuadsReadTheSharedIndexBufferFromMemoryOrAPooledBuffer)
{
    EXPECT_EQ(412, device->GetImmediateVertexStride());
    UntexturedStages(*device);
    BufferManagerGLES30& pool = BufferManagerGLES30::Get();

    // One quad is 1648 bytes: drawn from the record list itself.
    device->GetFrameStats().ResetFrame();
    device->ImmediateBegin(2);
    device->ImmediateColor(1, 0, 0, 1);
    ImmediateQuad(*device, -1, -1, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(6, GetLastGLDraw().count);
    EXPECT_EQ(0u, device->GetImmediateVertexCount());
    ASSERT_NE(device->GetImmediateQuadIndexBuffer(), nullptr);
    EXPECT_EQ(6144, device->GetImmediateQuadIndexBuffer()->GetSize());
    EXPECT_EQ(0u, pool.GetPendingCount() + pool.GetPooledCount(kDataBufferDynamicVertex));
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0, 255}), Pixel(*device, 16, 16));

    // Two quads (3296 bytes) go through a pooled buffer, handed back afterwards.
    device->GetFrameStats().ResetFrame();
    ResetGLCallCounts();
    device->ImmediateBegin(2);
    device->ImmediateColor(0, 1, 0, 1);
    ImmediateQuad(*device, 0, 0, 1, 1);
    ImmediateQuad(*device, -1, 0, -0.5f, 1);
    device->ImmediateEnd();
    EXPECT_EQ(12, GetLastGLDraw().count);
    EXPECT_EQ(4, device->GetFrameStats().GetDrawStats().triangles);
    EXPECT_EQ(8, device->GetFrameStats().GetDrawStats().vertices);
    EXPECT_EQ(1u, pool.GetPendingCount() + pool.GetPooledCount(kDataBufferDynamicVertex));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    EXPECT_EQ(std::vector<uint8_t>({0, 255, 0, 255}), Pixel(*device, 48, 48));
    EXPECT_EQ(std::vector<uint8_t>({0, 255, 0, 255}), Pixel(*device, 4, 48));
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 255}), Pixel(*device, 20, 48));
    EXPECT_EQ(std::vector<uint8_t>({255, 0, 0, 255}), Pixel(*device, 16, 16));

    // Invalidation gives the index data back and empties the list.
    device->ImmediateBegin(2);
    device->ImmediateVertex(0, 0, 0);
    device->InvalidateState();
    EXPECT_EQ(nullptr, device->GetImmediateQuadIndexBuffer());
    EXPECT_EQ(0u, device->GetImmediateVertexCount());
}

TEST_F(DeviceGLES3, ImmediateFlushesAtWholePrimitivesAndFillsEveryCoordinateSet)
{
    UntexturedStages(*device);
    ExpectImmediateTrianglesFlushWhole(*device);
    EXPECT_EQ(1u, device->GetImmediateVertexCount());
    device->ImmediateEnd();

    // A strip crossing the limit splits at a multiple of 4.
    device->GetFrameStats().ResetFrame();
    device->ImmediateBegin(1);
    for (int i = 0; i < 2049; ++i)
        device->ImmediateVertex((float)(i & 1) * 0.01f, (float)i * 0.0001f, 0);
    EXPECT_EQ(1, device->GetFrameStats().GetDrawStats().calls);
    EXPECT_EQ(2044 - 2, device->GetFrameStats().GetDrawStats().triangles);
    EXPECT_EQ(5u, device->GetImmediateVertexCount());
    device->ImmediateBegin(0);

    const int sets = std::min(gGraphicsCaps.maxTexCoords, 32);
    ASSERT_GT(sets, 8);
    device->ImmediateTexCoordAll(0.25f, 0.5f, 0.75f);
    const ImmediateVertexGLES30& v = device->GetImmediateCurrentVertex();
    EXPECT_EQ(0.75f, v.texCoords[sets - 1][2]);
    if (sets < 32)
    {
        EXPECT_EQ(0.0f, v.texCoords[sets][0]);
    }
    LogCapture log;
    device->ImmediateTexCoord(8, 9, 9, 9);
    EXPECT_TRUE(log.Contains("Invalid unit for texcoord"));
    EXPECT_EQ(0.25f, v.texCoords[8][0]);

    ResetGLCallCounts();
    device->ImmediateBegin(2);
    device->ImmediateEnd();
    EXPECT_EQ(0, TotalGLCalls());
}

TEST_F(DeviceGLES3, TextureUnitsBindOnlyKnownTexturesAndKeepUnitZeroAfterParameters)
{
    // A texture the device never created leaves the units and GL alone.
    const TextureID unknown = device->CreateTextureID();
    ResetGLCallCounts();
    device->SetTexture(kShaderFragment, 2, 2, unknown, 2, 0);
    EXPECT_EQ(0, GLCallCount("glBindTexture") + GLCallCount("glActiveTexture"));
    EXPECT_EQ(-1, device->GetTextureUnit(2).texID);

    const TextureID id = device->CreateTextureID();
    const uint8_t pixel[4] = {10, 20, 30, 255};
    device->UploadTexture2D(id, 2, pixel, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    const GLuint name = (GLuint)device->GetNativeTexturePointer(id);
    ASSERT_NE(0u, name);

    // Trilinear without mip maps is bilinear; unit 0 keeps the texture.
    device->SetTextureParams(id, 2, 2, 1, 1, false, 0);
    GLint bound = 0, minFilter = 0, magFilter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ((GLint)name, bound);
    EXPECT_EQ(GL_LINEAR, minFilter);
    EXPECT_EQ(GL_LINEAR, magFilter);

    ResetGLCallCounts();
    device->SetTexture(kShaderFragment, 1, 1, id, 2, 0);
    device->SetTexture(kShaderFragment, 1, 1, id, 2, 0);
    device->SetTexture(kShaderFragment, 3, 3, id, 2, 0);
    EXPECT_EQ(2, GLCallCount("glBindTexture"));

    // Deleting resets both units that held it; the next bind reaches GL.
    device->DeleteTexture(id);
    EXPECT_EQ(-1, device->GetTextureUnit(1).texID);
    EXPECT_EQ(-1, device->GetTextureUnit(3).texID);
    const TextureID other = device->CreateTextureID();
    device->UploadTexture2D(other, 2, pixel, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    ResetGLCallCounts();
    device->SetTexture(kShaderFragment, 3, 3, other, 2, 0);
    EXPECT_EQ(1, GLCallCount("glBindTexture"));

    // Volume textures bind to their own target.
    const TextureID volume = device->CreateTextureID();
    const uint8_t voxels[8 * 4] = {};
    device->UploadTexture3D(volume, voxels, sizeof(voxels), 2, 2, 2, 4, 1, 0);
    device->SetTexture(kShaderFragment, 4, 4, volume, 3, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ((GLint)device->GetNativeTexturePointer(volume), bound);

    // Fewer stages clear the generation bits of the units they leave.
    device->SetTextureTransform(2, 2, 2, true, nullptr);
    device->SetTextureTransform(3, 2, 2, true, nullptr);
    TextureCombinersStage stages[4];
    for (TextureCombinersStage& s : stages)
        s.colorCombiner = s.alphaCombiner = kModulate;
    TextureCombiners* four = device->CreateTextureCombiners(4, stages);
    TextureCombiners* two = device->CreateTextureCombiners(2, stages);
    ASSERT_TRUE(four && two);
    device->SetTextureCombinersThreadable(*four, nullptr, nullptr);
    EXPECT_TRUE(device->HasAnyTexGen());
    device->SetTextureCombinersThreadable(*two, nullptr, nullptr);
    EXPECT_FALSE(device->HasAnyTexGen());
    device->DeleteTextureCombiners(four);
    device->DeleteTextureCombiners(two);
    device->DeleteTexture(other);
    device->DeleteTexture(volume);
}

// Each device starts from its own caches: programs, pooled buffers and texture
// names of an earlier device (and context) must not leak into the next one.
TEST(DevicesInOneProcess, TexturedImmediateQuadDrawsOnEveryDeviceInTurn)
{
    for (int api : {3, 2, 3, 3})
    {
        SCOPED_TRACE(api);
        GfxDeviceGLES* device = MakeDevice(api);
        ASSERT_NE(device, nullptr);
        if (api == 3)
        {
            // Earlier devices left nothing in the pool.
            BufferManagerGLES30& pool = BufferManagerGLES30::Get();
            EXPECT_EQ(0u, pool.GetPendingCount() + pool.GetPooledCount(kDataBufferDynamicVertex) +
                              pool.GetPooledCount(kDataBufferStaticIndex));
        }
        // A texture without mip maps: complete only once its filters are set.
        const TextureID id = device->CreateTextureID();
        const uint8_t texels[2 * 2 * 4] = {200, 0, 0, 255, 0, 200, 0, 255, 0, 0, 200, 255, 200, 200, 0, 255};
        device->UploadTexture2D(id, 2, texels, sizeof(texels), 2, 2, 4, 1, 0, 0, 0, 0);
        device->SetTextureParams(id, 2, 0, 1, 1, false, 0);

        TextureCombinersStage modulate;
        modulate.colorCombiner = modulate.alphaCombiner = kModulate;
        TextureCombiners* stages = device->CreateTextureCombiners(1, &modulate);
        ASSERT_NE(stages, nullptr);
        TextureBindingRecord record{};
        record.textureID = id;
        record.flags = 2 | 0x100; // 2D, identity matrix
        std::memcpy(record.matrix, Matrix4x4f().GetPtr(), sizeof(record.matrix));
        const float white[4] = {1, 1, 1, 1};
        device->SetTextureCombinersThreadable(*stages, &record, white);
        // Two quads: the ES 3.0 device uploads them into a pooled buffer.
        device->ImmediateBegin(2);
        device->ImmediateColor(1, 1, 1, 1);
        ImmediateQuad(*device, -1, -1, 1, 1);
        ImmediateQuad(*device, -1, -1, 1, 1);
        device->ImmediateEnd();
        EXPECT_EQ(std::vector<uint8_t>({200, 0, 0, 255}), Pixel(*device, 8, 8));
        EXPECT_EQ(std::vector<uint8_t>({200, 200, 0, 255}), Pixel(*device, 56, 56));
        device->DeleteTextureCombiners(stages);
        device->DeleteTexture(id);
        EndDevice(device);
    }
}

// A quad primitive left unfinished draws only its whole quads: indices past
// the collected vertices would read outside them.
TEST(DevicesInOneProcess, UnfinishedQuadsDrawOnlyWholeQuads)
{
    for (int api : {2, 3})
    {
        SCOPED_TRACE(api);
        GfxDeviceGLES* device = MakeDevice(api);
        ASSERT_NE(device, nullptr);
        UntexturedStages(*device);
        ResetGLCallCounts();
        device->ImmediateBegin(2);
        for (int i = 0; i < 6; ++i)
            device->ImmediateVertex((float)(i & 1), (float)(i >> 1 & 1), 0);
        device->ImmediateEnd();
        EXPECT_EQ(6, GetLastGLDraw().count);
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        EndDevice(device);
    }
}
