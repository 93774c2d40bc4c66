/*
 * Exercises the ES 3.0 vertex paths on a real context: stored meshes, mapped dynamic streams,
 * transform feedback skinning and per-draw dynamic chunks. The fixture opens a frame before each
 * test and closes it afterwards, so test bodies draw straight away. Results are checked from
 * several sides, namely pixels read back from the target, the last GL draw recorded by the call
 * counter, the frame statistics and glGetError. Several tests cast to the ES 3 classes to see
 * which GL buffer or slot was chosen, which the general interface does not tell.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/BufferManagerGLES30.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/VBOGLES30.h"
#include "Runtime/gfxdevice/tests/DrawingTestSupport.h"
#include "Runtime/gfxdevice/tests/GLCallCounter.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/gfxdevice/tests/QuadMeshFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Owns the device for one test and keeps exactly one frame open throughout. The capabilities are
// global, so a test may change them freely only because TearDown puts the saved copy back.
class VertexBuffersES3 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeGLTestContext(3)) << "no OpenGL ES 3.0 context";
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        device = static_cast<GfxDeviceGLES30*>(&GetGfxDevice());
        // Copied after device creation, so that it holds the values found for this context.
        saved = gGraphicsCaps;
        BeginPlainFrame(*device);
    }
    void TearDown() override
    {
        device->EndFrame();
        DestroyGfxDevice();
        gGraphicsCaps = saved;
    }
    // Closes the current frame and opens the next, n times, ending with a frame open as TearDown
    // expects. Tests use it to let buffers from earlier frames become idle.
    void NextFrames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            device->EndFrame();
            device->BeginFrame();
        }
    }
    GfxDeviceGLES30* device = nullptr;
    GfxDeviceCaps saved;
};

VertexBufferData QuadVertices(int quads, std::vector<uint8_t>& storage)
{
    static const uint8_t kColor[4] = {255, 0, 255, 255};
    // The leading :: is needed: without it the name would find this two-argument function, which
    // hides the shared one.
    return ::QuadVertices(quads, storage, kColor);
}
} // namespace

TEST_F(VertexBuffersES3, QuadMeshesDrawAsTrianglesFromPooledBuffers)
{
    std::vector<uint8_t> storage;
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(QuadVertices(2, storage));
    std::vector<uint16_t> indices = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexBufferData ib;
    ib.indices = indices.data();
    ib.count = 8;
    ib.topologyMask = 1u << kPrimitiveQuads;
    vbo->UpdateIndexData(ib);
    EXPECT_TRUE(vbo->IsUsingSourceIndices());
    // Eight vertices of 16 bytes plus eight 16-bit indices, 144 bytes. The stored indices are the
    // source quads, not the triangles they are drawn as.
    EXPECT_EQ(8 * 16 + 8 * 2, vbo->GetRuntimeMemorySize());
    indices.assign(8, 0xDEAD); // the VBO keeps its own copy

    const float black[4] = {0, 0, 0, 1};
    device->Clear(kClearColor | kClearDepth, black, 1.0f, 0);
    // Both counters are cleared after the Clear, so the values below belong to the one draw that
    // follows.
    device->GetFrameStats().ResetFrame();
    ResetGLCallCounts();
    vbo->Draw(PositionAndColorBindings(), 0, 8, kPrimitiveQuads, 0, 8);
    // Each quad of 4 indices becomes two triangles of 3, so 8 indices turn into 12 and the
    // statistics count 4 triangles.
    EXPECT_EQ(12, GetLastGLDraw().count);
    EXPECT_EQ(4, device->GetFrameStats().GetDrawStats().triangles);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    uint8_t px[4] = {};
    // Column 3 lies inside the first magenta quad and column 8 in the gap beside it, where the
    // black clear must show.
    ASSERT_TRUE(device->CaptureScreenshot(3, 32, 1, 1, px));
    EXPECT_EQ(255, px[0]);
    EXPECT_EQ(0, px[1]);
    EXPECT_EQ(255, px[2]);
    ASSERT_TRUE(device->CaptureScreenshot(8, 32, 1, 1, px));
    EXPECT_EQ(0, px[0]); // between the quads

    // Plain triangles draw the stored buffer; custom indices borrow one.
    vbo->Draw(PositionAndColorBindings(), 0, 3, kPrimitiveTriangles, 0, 8);
    EXPECT_EQ(3, GetLastGLDraw().count);
    const uint16_t custom[3] = {4, 5, 6};
    vbo->DrawCustomIndexed(PositionAndColorBindings(), custom, 3, kPrimitiveTriangles, 0, 8, 8);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    LogCapture log;
    // The mesh stores 8 indices, so a request for 40 runs past them and must be reported in the
    // log.
    vbo->Draw(PositionAndColorBindings(), 0, 40, kPrimitiveTriangles, 0, 8);
    EXPECT_TRUE(log.Contains("outside the mesh's index data"));
    device->DeleteVBO(vbo);
}

TEST_F(VertexBuffersES3, BusyStreamsMapIntoTheNextBuffer)
{
    std::vector<uint8_t> storage;
    VBO* vbo = device->CreateVBO();
    // Mapping is refused for static streams, so the mode has to be dynamic before the first map.
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    vbo->UpdateVertexData(QuadVertices(1, storage));
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IndexBufferData ib;
    ib.indices = indices;
    ib.count = 6;
    vbo->UpdateIndexData(ib);
    GLES3VBO& es3 = *static_cast<GLES3VBO*>(vbo);
    // Lets frames pass since the upload, so that the buffer counts as idle and the first map can
    // stay in slot 0.
    NextFrames(3);

    VertexStreamData mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(16, mapped.stride);
    EXPECT_EQ(4, mapped.vertexCount);
    vbo->UnmapVertexStream(0);
    EXPECT_EQ(0, es3.GetStreamSlot(0)); // idle: mapped in place
    const GLuint first = es3.GetStreamBuffer(0);

    // This draw marks the buffer as used in the current frame. Mapping it again would touch memory
    // the GPU may still have to read, so the stream moves on to slot 1 and a different GL buffer.
    vbo->Draw(PositionAndColorBindings(), 0, 6, kPrimitiveTriangles, 0, 4);
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    vbo->UnmapVertexStream(0);
    EXPECT_EQ(1, es3.GetStreamSlot(0)); // drawn this frame: the next buffer
    EXPECT_NE(first, es3.GetStreamBuffer(0));
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

    // After a context loss the VBO restores its buffers from its copies.
    device->RecreateResources();
    EXPECT_EQ(0, es3.GetStreamSlot(0));
    EXPECT_NE(0u, es3.GetStreamBuffer(0));
    EXPECT_NE(0u, es3.GetIndexBuffer());
    vbo->Draw(PositionAndColorBindings(), 0, 6, kPrimitiveTriangles, 0, 4);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    device->DeleteVBO(vbo);
}

TEST_F(VertexBuffersES3, SkinnedVerticesLandInTheDestinationVBO)
{
    ASSERT_TRUE(gGraphicsCaps.hasTransformFeedbackSkinning);
    std::vector<uint8_t> storage;
    VBO* vbo = device->CreateVBO();
    VertexBufferData d = QuadVertices(1, storage);
    // Drops the colour channel, leaving 12-byte positions, the same layout that the skinning below
    // is told to write.
    d.channels[kShaderChannelColor] = ChannelInfo();
    d.streams[0].channelMask = 1u << kShaderChannelVertex;
    d.streams[0].stride = 12;
    vbo->UpdateVertexData(d);

    GPUSkinningInfo* info = device->CreateGPUSkinningInfo();
    ASSERT_NE(nullptr, info);
    info->SetVertexCount(4);
    info->SetChannelMask(1);
    info->SetStride(12);
    info->SetBonesPerVertex(1);
    info->SetDestVBO(static_cast<GLES3VBO*>(vbo));
    const float positions[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const int32_t bones[4] = {0, 0, 0, 0};
    Matrix4x4f translate;
    // In a 4 x 4 matrix, elements 0, 5, 10 and 15 form the diagonal, so this is the identity in
    // row or column order. Element (0, 3) then adds a shift of 5 along x.
    for (int i = 0; i < 16; ++i)
        translate[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    translate.Get(0, 3) = 5.0f;
    // Source vertices and bone poses must both be in place before the skinning runs. Each vertex
    // has one bone index, and all four use bone 0.
    device->UpdateSkinSourceData(info, positions, bones, false);
    device->UpdateSkinBonePoses(info, 1, &translate);
    device->SkinOnGPU(info, true);

    // Asked for after skinning, so that the name is that of the buffer the stream uses now.
    const GLuint out = static_cast<GLES3VBO*>(vbo)->GetStreamBuffer(0);
    glBindBuffer(GL_COPY_READ_BUFFER, out);
    const float* skinned = static_cast<const float*>(glMapBufferRange(GL_COPY_READ_BUFFER, 0, 48, GL_MAP_READ_BIT));
    ASSERT_NE(nullptr, skinned);
    // Float 3 is the x of the second vertex, 1 + 5 = 6. Float 7 is the y of the third, which a
    // shift along x leaves at 1.
    EXPECT_FLOAT_EQ(6.0f, skinned[3]);
    EXPECT_FLOAT_EQ(1.0f, skinned[7]);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    device->DeleteGPUSkinningInfo(info);
    device->DeleteVBO(vbo);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(VertexBuffersES3, DynamicChunksGoToBuffersFromTheirSize)
{
    gGraphicsCaps.streamThroughMappedBuffers = true;
    DynamicGLES3VBO& dyn = *static_cast<DynamicGLES3VBO*>(device->GetDynamicVBO());
    const uint32_t posNormal = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal); // 24 bytes
    void* v = nullptr;
    void* i = nullptr;
    // An empty request succeeds with a null vertex pointer and takes no system memory, yet it is
    // still paired with a release.
    ASSERT_TRUE(dyn.GetChunk(posNormal, 0, 0, kDrawIndexedTriangles, &v, &i));
    EXPECT_EQ(nullptr, v);
    EXPECT_EQ(0u, dyn.GetSystemVertexBytes());
    dyn.ReleaseChunk(0, 0);

    // 10 vertices of 24 bytes are 240 bytes, too few for a GL buffer, so the chunk stays in system
    // memory. The next request, with 2400 bytes of vertices and 1200 of indices, is large enough
    // for both parts to be mapped.
    ASSERT_TRUE(dyn.GetChunk(posNormal, 10, 0, kDrawTriangleStrip, &v, &i));
    EXPECT_FALSE(dyn.IsVertexChunkInBuffer());
    dyn.ReleaseChunk(10, 0);
    ASSERT_TRUE(dyn.GetChunk(posNormal, 100, 600, kDrawIndexedTriangles, &v, &i));
    EXPECT_TRUE(dyn.IsVertexChunkInBuffer());
    EXPECT_TRUE(dyn.IsIndexChunkInBuffer());
    // The chunk has to be filled between GetChunk and ReleaseChunk, since the pointers may lead
    // into a mapped buffer that the release unmaps.
    std::memset(v, 0, 2400);
    std::memset(i, 0, 1200);
    dyn.ReleaseChunk(100, 600);
    ChannelBindings b;
    b.Bind(kShaderChannelVertex, kVertexCompVertex);
    dyn.DrawChunk(b);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

    // An indexed strip of two indices draws no primitive.
    ASSERT_TRUE(dyn.GetChunk(posNormal, 3, 2, kDrawIndexedTriangleStrip, &v, &i));
    std::memset(v, 0, 72);
    static_cast<uint16_t*>(i)[0] = 0;
    static_cast<uint16_t*>(i)[1] = 1;
    dyn.ReleaseChunk(3, 2);
    device->GetFrameStats().ResetFrame();
    dyn.DrawChunk(b);
    EXPECT_EQ(0, device->GetFrameStats().GetDrawStats().triangles);
    // The call is counted even though it adds no triangles.
    EXPECT_EQ(1, device->GetFrameStats().GetDrawStats().calls);
}

TEST_F(VertexBuffersES3, QuadChunksDrawThroughTheSharedQuadTable)
{
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kClearColor | kClearDepth, black, 1.0f, 0);
    DynamicVBO& dyn = *device->GetDynamicVBO();
    const uint32_t posColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    void* v = nullptr;
    // Quad chunks need no indices from the caller, so the index pointer may be null.
    ASSERT_TRUE(dyn.GetChunk(posColor, 4, 0, kDrawQuads, &v, nullptr));
    // Must match the chunk's layout for position and colour: 12 bytes of floats followed by 4
    // colour bytes, 16 in all.
    struct V
    {
        float p[3];
        uint8_t c[4];
    };
    // Spans -1 to 0 on both axes, the lower left quarter of clip space. Pixel (10, 10) falls
    // inside it and (50, 50) outside.
    const V quad[4] = {{{-1, -1, 0}, {0, 255, 0, 255}},
                       {{0, -1, 0}, {0, 255, 0, 255}},
                       {{0, 0, 0}, {0, 255, 0, 255}},
                       {{-1, 0, 0}, {0, 255, 0, 255}}};
    std::memcpy(v, quad, sizeof(quad));
    dyn.ReleaseChunk(4, 0);
    dyn.DrawChunk(PositionAndColorBindings());
    uint8_t px[4] = {};
    ASSERT_TRUE(device->CaptureScreenshot(10, 10, 1, 1, px));
    EXPECT_EQ(255, px[1]);
    ASSERT_TRUE(device->CaptureScreenshot(50, 50, 1, 1, px));
    EXPECT_EQ(0, px[1]);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}
