// The OpenGL ES 2.0 device on llvmpipe: state caching, vertex buffers, dynamic
// geometry, texture upload, render targets, per-draw set-up and immediate mode.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/TextureUploadGLES.h"
#include "Runtime/gfxdevice/VBOGLES2.h"
#include "Runtime/gfxdevice/tests/DrawingTestSupport.h"
#include "Runtime/gfxdevice/tests/GLCallCounter.h"
#include "tests/support/GLTestContext.h"
#include "Runtime/gfxdevice/tests/QuadMeshFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Filled by CaptureConsole, which is installed as a plain function and so has no object to write
// to. Text accumulates until a test clears it.
std::string g_Console;
void CaptureConsole(int level, std::string_view text)
{
    if (level == kConsoleOutputLevel)
        g_Console.append(text);
}

// Gives each test its own ES 2.0 device with a frame already open and a 64 x 64 viewport. The GL
// call counts are zeroed last, so that a test sees only the calls it causes itself.
class DeviceGLES2 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The context has to exist first, because the device is initialised from it.
        ASSERT_TRUE(MakeGLTestContext(2));
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
        device = static_cast<GfxDeviceGLES*>(&GetGfxDevice());
        device->BeginFrame();
        device->SetViewport(0, 0, 64, 64);
        ResetGLCallCounts();
    }
    void TearDown() override
    {
        device->EndFrame();
        DestroyGfxDevice();
        // The hooks are set through a free function and not on the device, so a decoder installed
        // by one test would otherwise reach the next.
        SetTextureImageHooks(TextureImageHooks());
    }
    GfxDeviceGLES* device = nullptr;
};

VertexBufferData QuadVertices(int quads, std::vector<uint8_t>& storage)
{
    static const uint8_t kColor[4] = {255, 255, 255, 255};
    // The leading :: is needed: this two-parameter function hides the global one from an
    // unqualified call. The vertices are written to storage, 16 bytes each, so the caller keeps it
    // alive while the result is in use.
    return ::QuadVertices(quads, storage, kColor);
}
} // namespace

TEST_F(DeviceGLES2, RenderStatesAreSharedAndRepeatedSetsMakeNoGLCall)
{
    GfxBlendState alpha;
    alpha.srcBlend = kBlendSrcAlpha;
    alpha.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* a = device->CreateBlendState(alpha);
    // Equal descriptions give the same object, which lets a repeated state be recognised by its
    // pointer.
    EXPECT_EQ(a, device->CreateBlendState(alpha));
    GfxBlendState opaque;
    const DeviceBlendState* o = device->CreateBlendState(opaque);
    EXPECT_NE(a, o);

    device->SetBlendState(a, 0.0f);
    EXPECT_EQ(1, GLCallCount("glBlendFuncSeparate"));
    ResetGLCallCounts();
    device->SetBlendState(a, 0.0f);
    EXPECT_EQ(0, TotalGLCalls());

    // Opaque factors turn blending off once; a new alpha reference alone
    // touches only the alpha test.
    device->SetBlendState(o, 0.0f);
    EXPECT_EQ(1, GLCallCount("glDisable"));
    ResetGLCallCounts();
    device->SetBlendState(o, 0.5f);
    EXPECT_EQ(0, TotalGLCalls());

    GfxBlendState noWrite;
    noWrite.renderTargetWriteMask = 0;
    device->SetBlendState(device->CreateBlendState(noWrite), 0.0f);
    // Starts as all ones, so a query that wrote nothing could not pass for a cleared mask.
    GLboolean mask[4] = {1, 1, 1, 1};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[0] || mask[1] || mask[2] || mask[3]);

    // A colour clear restores the mask and forgets the blend object, so the
    // next set applies its mask again.
    const float black[4] = {0, 0, 0, 1};
    // glClear obeys the colour mask. With the mask still at 0 from the state above, the clear
    // would leave the colour buffer as it was.
    device->Clear(kClearColor, black, 1, 0);
    EXPECT_EQ(nullptr, device->GetCurrentBlendState());
    EXPECT_EQ(15, device->GetColorMaskCache());

    GfxDepthState d1, d2;
    d1.depthFunc = d2.depthFunc = kFuncLEqual;
    d2.depthWrite = 0;
    device->SetDepthState(device->CreateDepthState(d1));
    ResetGLCallCounts();
    // The two states differ only in depthWrite, so the depth function and the enable flag must not
    // be sent again.
    device->SetDepthState(device->CreateDepthState(d2));
    EXPECT_EQ(1, GLCallCount("glDepthMask"));
    EXPECT_EQ(1, TotalGLCalls());

    GfxStencilState s;
    s.stencilEnable = 1;
    s.stencilFuncFront = kFuncDisabled;
    const DeviceStencilState* so = device->CreateStencilState(s);
    // A disabled compare function inside an enabled stencil state is translated to GL_ALWAYS,
    // since GL has no such function.
    EXPECT_EQ((uint32_t)GL_ALWAYS, so->glFuncFront);
    device->SetStencilState(so, 3);
    ResetGLCallCounts();
    // The reference is passed beside the state object, so comparing the pointer alone would miss
    // this change.
    device->SetStencilState(so, 4); // same object, new reference: re-issued
    EXPECT_EQ(1, GLCallCount("glStencilMask"));

    GfxRasterState biased, flat;
    biased.depthBias = 1;
    device->SetRasterState(device->CreateRasterState(biased));
    ResetGLCallCounts();
    // Leaving a biased state takes both steps: the offset is set once more and the polygon offset
    // fill is switched off.
    device->SetRasterState(device->CreateRasterState(flat));
    EXPECT_EQ(1, GLCallCount("glPolygonOffset"));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(DeviceGLES2, QuadMeshDrawsExpandedIndicesFromItsOwnCopy)
{
    std::vector<uint8_t> storage;
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(QuadVertices(6, storage));
    std::vector<uint16_t> indices(24);
    for (int i = 0; i < 24; ++i)
        indices[i] = (uint16_t)i;
    IndexBufferData ib;
    ib.indices = indices.data();
    ib.count = 24;
    ib.topologyMask = 1u << kPrimitiveQuads;
    vbo->UpdateIndexData(ib);
    // False means that the VBO holds its own copy, which is the condition for releasing the source
    // array below.
    EXPECT_FALSE(vbo->IsUsingSourceIndices());
    // The owner frees its indices once they sit in a GL buffer.
    std::fill(indices.begin(), indices.end(), 0xDEAD);
    // The 0xDEAD values were written before the release so that a draw still reading the old
    // memory would show wrong indices.
    indices.clear();
    indices.shrink_to_fit();

    device->GetFrameStats().ResetFrame();
    vbo->Draw(PositionAndColorBindings(), 0, 24, kPrimitiveQuads, 0, 24);
    // 24 quad indices are 6 quads; each becomes two triangles, giving 6 * 6 = 36 indices and 12
    // triangles. A quad a, b, c, d is written as a, b, c, a, c, d.
    EXPECT_EQ(36, GetLastGLDraw().count);
    EXPECT_EQ(12, device->GetFrameStats().GetDrawStats().triangles);
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(expected, GetLastGLDraw().firstIndices);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    device->DeleteVBO(vbo);
}

TEST_F(DeviceGLES2, SmallDynamicMeshesDrawFromClientMemory)
{
    std::vector<uint8_t> storage;
    VBO* vbo = device->CreateVBO();
    // Set before the upload, because UpdateVertexData is where the choice between client memory
    // and GL buffers is made, anew on each call.
    vbo->SetVertexStreamMode(0, kStreamModeDynamic);
    ResetGLCallCounts();
    vbo->UpdateVertexData(QuadVertices(16, storage)); // 64 vertices x 16 bytes = 1024 bytes
    EXPECT_EQ(0, GLCallCount("glGenBuffers"));
    EXPECT_TRUE(vbo->IsUsingSourceVertices());
    // Vertices in client memory do not read as lost, although no GL buffer exists for them.
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_NE(nullptr, static_cast<GLES2VBO*>(vbo)->GetVertexData());

    // 17 quads are 68 vertices or 1088 bytes, the first whole quad count past the limit; 16 quads
    // hit 1024 exactly and still stay in client memory.
    vbo->UpdateVertexData(QuadVertices(17, storage)); // above 1024 bytes: GL buffers
    EXPECT_FALSE(vbo->IsUsingSourceVertices());
    VertexStreamData mapped;
    ASSERT_TRUE(vbo->MapVertexStream(mapped, 0));
    EXPECT_EQ(16, mapped.stride);
    EXPECT_EQ(68, mapped.vertexCount);
    std::memset(mapped.buffer, 0, 16);
    vbo->UnmapVertexStream(0);
    EXPECT_FALSE(vbo->IsVertexStreamMapped(0));
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    // After a context loss the buffers read as lost so that the owner uploads again.
    device->RecreateResources();
    // RecreateResources plays the part of the context loss. The VBO only reports the loss; it does
    // not refill itself from the earlier data.
    EXPECT_TRUE(vbo->IsVertexBufferLost());
    device->DeleteVBO(vbo);
}

TEST_F(DeviceGLES2, DynamicChunksEnforceTheQuadLimitAndDrawQuadsFromTheSharedTable)
{
    DynamicGLES2VBO& dyn = *static_cast<DynamicGLES2VBO*>(device->GetDynamicVBO());
    void* v = nullptr;
    void* i = nullptr;
    const uint32_t posColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    {
        LogCapture capture;
        // One vertex over the limit is refused. No chunk counts as lent afterwards, so the next
        // GetChunk needs no ReleaseChunk before it.
        EXPECT_FALSE(dyn.GetChunk(posColor, kMaxDynamicQuadVertices + 1, 0, kDrawQuads, &v, &i));
        EXPECT_TRUE(capture.Contains("65520"));
        EXPECT_FALSE(dyn.IsChunkLent());
    }
    ASSERT_TRUE(dyn.GetChunk(posColor, 0, 0, kDrawQuads, &v, &i));
    EXPECT_EQ(8096u, dyn.GetVertexCapacity());
    dyn.ReleaseChunk(0, 0);
    ASSERT_TRUE(dyn.GetChunk(posColor, 500, 0, kDrawQuads, &v, &i));
    EXPECT_EQ(8192u, dyn.GetVertexCapacity());
    std::memset(v, 0, 8 * 16);
    // The counts given on release decide what is drawn, not the 500 requested: 8 vertices are 2
    // quads, so 12 indices and 4 triangles.
    dyn.ReleaseChunk(8, 0);
    device->GetFrameStats().ResetFrame();
    dyn.DrawChunk(PositionAndColorBindings());
    EXPECT_EQ(12, GetLastGLDraw().count);
    EXPECT_EQ(4, device->GetFrameStats().GetDrawStats().triangles);
    EXPECT_NE(0u, dyn.GetQuadIndexBuffer());
    dyn.Recreate();
    // Recreate drops the shared quad index buffer, so its name must not be kept across this call.
    EXPECT_EQ(0u, dyn.GetQuadIndexBuffer());

    // An indexed chunk released without indices draws nothing.
    ASSERT_TRUE(dyn.GetChunk(posColor, 3, 3, kDrawIndexedTriangles, &v, &i));
    // Three vertices were handed over, but the index count of 0 decides that there is nothing to
    // draw.
    dyn.ReleaseChunk(3, 0);
    ResetGLCallCounts();
    dyn.DrawChunk(PositionAndColorBindings());
    EXPECT_EQ(0, GLCallCount("glDrawElements"));
}

TEST_F(DeviceGLES2, UploadTableConvertsFallsBackAndDropsLevels)
{
    // ARGB32 is converted to RGBA32.
    const TextureID argb = device->CreateTextureID();
    const uint8_t pixel[4] = {200, 10, 20, 30};
    device->UploadTexture2D(argb, 2, pixel, 4, 1, 1, 5, 1, 0, 0, 0, 0);
    ASSERT_EQ(1u, GetGLTexUploads().size());
    EXPECT_EQ(GL_RGBA, GetGLTexUploads()[0].internalFormat);
    EXPECT_EQ((uint32_t)GL_RGBA, GetGLTexUploads()[0].format);

    // BGRA32 goes native (Mesa lists GL_EXT_texture_format_BGRA8888) with
    // internal format RGBA.
    ASSERT_TRUE(gGraphicsCaps.supportsTextureFormat[14]);
    // The reset empties the list of recorded uploads as well, so entry 0 below belongs to this
    // upload.
    ResetGLCallCounts();
    device->UploadTexture2D(device->CreateTextureID(), 2, pixel, 4, 1, 1, 14, 1, 0, 0, 0, 0);
    ASSERT_EQ(1u, GetGLTexUploads().size());
    EXPECT_EQ(GL_RGBA, GetGLTexUploads()[0].internalFormat);
    EXPECT_EQ((uint32_t)GL_BGRA_EXT, GetGLTexUploads()[0].format);
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    // PVRTC is decompressed (by the texture layer's decoder) with its warning.
    TextureImageHooks hooks;
    // Stands in for the decoder: it has to fill w * h * 4 bytes and return true.
    hooks.decompressImage = [](int, int, int, int, const void*, int w, int h, void* dst) {
        std::memset(dst, 0x7F, (size_t)w * h * 4);
        return true;
    };
    SetTextureImageHooks(hooks);
    g_Console.clear();
    SetLogOutputHook(CaptureConsole);
    ResetGLCallCounts();
    // 8 x 8 pixels at 4 bits each are 32 bytes. Their content does not matter, as the hook never
    // reads it.
    const uint8_t pvrtc[32] = {};
    device->UploadTexture2D(device->CreateTextureID(), 2, pvrtc, sizeof(pvrtc), 8, 8, 33, 1, 0, 0, 0, 0);
    // Removed right after the upload so that g_Console holds the text of this one call.
    SetLogOutputHook(nullptr);
    EXPECT_NE(std::string::npos,
              g_Console.find("WARNING: PVRTC texture format is not supported, decompressing texture\n"));
    ASSERT_EQ(1u, GetGLTexUploads().size());
    EXPECT_FALSE(GetGLTexUploads()[0].compressed);
    EXPECT_EQ(8, GetGLTexUploads()[0].width);

    // With a 1024 limit the 2048 level is dropped and the next one is level 0.
    const int savedMax = gGraphicsCaps.maxTextureSize;
    // The caps are global, so the old limit is put back straight after the upload, before an
    // ASSERT could leave the test early.
    gGraphicsCaps.maxTextureSize = 1024;
    std::vector<uint8_t> big;
    size_t total = 0;
    // Adds up the whole chain from 2048 to 1, which is 12 levels and 22369620 bytes. One level is
    // dropped, so 11 uploads remain and 1024 becomes level 0.
    for (int s = 2048; s >= 1; s /= 2)
        total += (size_t)s * s * 4;
    big.assign(total, 0x40);
    ResetGLCallCounts();
    device->UploadTexture2D(device->CreateTextureID(), 2, big.data(), (int)big.size(), 2048, 2048, 4, 12, 0, 0, 0, 0);
    gGraphicsCaps.maxTextureSize = savedMax;
    ASSERT_EQ(11u, GetGLTexUploads().size());
    EXPECT_EQ(0, GetGLTexUploads()[0].level);
    EXPECT_EQ(1024, GetGLTexUploads()[0].width);

    LogCapture capture;
    device->UploadTexture2D(device->CreateTextureID(), 4, pixel, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    EXPECT_TRUE(capture.Contains("Incorrect texture dimension! (dimension = 4)"));
    // Small compressed levels do not shrink with their pixel count: 4 x 4 in format 32 and 2 x 2
    // in format 30 both take 32 bytes.
    EXPECT_EQ(32, CompressedLevelSizeGLES2(32, 4, 4));
    EXPECT_EQ(32, CompressedLevelSizeGLES2(30, 2, 2));
}

TEST_F(DeviceGLES2, RenderTexturesReadBackAndSwitchToTheBackBufferWhenDestroyed)
{
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    const TextureID id = device->CreateTextureID();
    RenderSurfaceHandle color = device->CreateRenderColorSurface(id, 64, 64, 1, 0, 2, 0, 0);
    ASSERT_NE(nullptr, color);
    RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 64, 64, 1, 2, kDepthFormat24, 0);
    device->SetRenderTargets(1, &color, depth, 0, -1);
    const int changes = device->GetFrameStats().GetDrawStats().renderTargetChanges;
    device->SetRenderTargets(1, &color, depth, 0, -1); // same set-up: nothing
    EXPECT_EQ(changes, device->GetFrameStats().GetDrawStats().renderTargetChanges);

    // An alpha of 0.5 is 127.5 out of 255, hence the tolerance of 1 on that byte alone.
    const float red[4] = {1, 0, 0, 0.5f};
    device->Clear(kClearColor | kClearDepth, red, 1, 0);
    std::vector<uint8_t> image(64 * 64 * 4, 0);
    ASSERT_TRUE(device->ReadbackImage(image.data(), 64, 64, 64 * 4, 5, 0, 0, 64, 64, 0, 0));
    // ARGB32: alpha first.
    EXPECT_NEAR(128, image[0], 1);
    EXPECT_EQ(255, image[1]);
    EXPECT_EQ(0, image[2]);
    EXPECT_EQ(0, image[3]);
    // Format 10 cannot be read back; the call reports this by returning false.
    EXPECT_FALSE(device->ReadbackImage(image.data(), 64, 64, 64 * 4, 10, 0, 0, 64, 64, 0, 0));

    LogCapture capture;
    // The surface is still the active target here. The device has to leave it for the back buffer,
    // and it also sets the caller's handle to null.
    device->DestroyRenderSurface(color);
    EXPECT_TRUE(
        capture.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    EXPECT_EQ(nullptr, color);
    EXPECT_EQ(device->GetBackBufferColorSurface(), device->GetActiveRenderColorSurface(0));
    EXPECT_EQ(1u, device->GetRenderTargets().GetFramebufferCount()); // only the back buffer's remains
    device->DestroyRenderSurface(depth);
}

TEST_F(DeviceGLES2, PerDrawSetUpSharesGeneratedShadersAndWritesFog)
{
    GfxFogParams fog;
    fog.mode = kFogExp;
    fog.density = 0.5f;
    device->EnableFog(fog);
    FixedFunctionCachesGLES& caches = device->GetFixedFunctionCaches();
    // Emptied first, so the sizes below count only what these draws generate. The second identical
    // draw must find the program of the first.
    caches.Clear();
    device->PrepareDrawState();
    device->PrepareDrawState();
    EXPECT_EQ(1u, caches.programs.size());
    // Points into the device's live values, so the later checks through fp see what the newest
    // PrepareDrawState wrote.
    const float* fp = device->GetBuiltinParamValues().vectors[kShaderVecFFFogParams];
    // For exponential fog the first value is density / sqrt(ln 2) and the second density / ln 2:
    // 0.5 / 0.832555 = 0.60056 and 0.5 / 0.693147 = 0.72135.
    EXPECT_NEAR(0.6005612f, fp[0], 1e-6);
    EXPECT_NEAR(0.7213475f, fp[1], 1e-6);
    EXPECT_EQ(0.0f, fp[2]);
    EXPECT_EQ(0.0f, fp[3]);

    // Only the alpha test changes: one more fragment shader and program.
    GfxBlendState cutout;
    cutout.alphaTest = kFuncLess;
    device->SetBlendState(device->CreateBlendState(cutout), 0.5f);
    device->PrepareDrawState();
    EXPECT_EQ(2u, caches.programs.size());
    EXPECT_EQ(1u, caches.vertexShaders.size());
    EXPECT_EQ(2u, caches.fragmentShaders.size());

    GfxFogParams linear;
    linear.mode = kFogLinear;
    // An empty range would make 1 / (end - start) a division by zero; both linear terms are
    // expected to be 0 instead.
    linear.start = linear.end = 10;
    device->EnableFog(linear);
    device->PrepareDrawState();
    EXPECT_EQ(0.0f, fp[2]);
    EXPECT_EQ(0.0f, fp[3]);

    // Queued property values are dropped by the next draw, in fixed-function
    // mode as well.
    const MaterialPropertyEntry entry = {7, 1, 4, 0};
    const float value[4] = {1, 2, 3, 4};
    device->SetMaterialProperties(&entry, 1, value, 4);
    device->PrepareDrawState();
    EXPECT_TRUE(device->GetPendingMaterialProperties().empty());

    // The argument is the first light to switch off, and so also the number that stay on. Lights 2
    // and 3 get a black colour and a default position with z = 1.
    device->DisableLights(2);
    EXPECT_EQ(2, device->GetFFState().lightCount);
    const float* color3 = device->GetBuiltinParamValues().vectors[kShaderVecLightColor0 + 3];
    const float* position2 = device->GetBuiltinParamValues().vectors[kShaderVecLightPosition0 + 2];
    EXPECT_EQ(0.0f, color3[0]);
    EXPECT_EQ(1.0f, position2[2]);
    // Counts above the four supported lights are clamped to 4.
    device->DisableLights(6);
    EXPECT_EQ(4, device->GetFFState().lightCount);

    device->RecreateResources();
    EXPECT_TRUE(caches.programs.empty());
}

TEST_F(DeviceGLES2, TextureUnitsSkipRepeatedBinds)
{
    const TextureID id = device->CreateTextureID();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    device->UploadTexture2D(id, 2, pixel, 4, 1, 1, 4, 1, 0, 0, 0, 0);
    device->SetTexture(kShaderFragment, 1, 1, id, 2, 0);
    ResetGLCallCounts();
    device->SetTexture(kShaderFragment, 1, 1, id, 2, 0);
    EXPECT_EQ(0, GLCallCount("glBindTexture"));
    // This moves the active unit to 0, so returning to unit 1 switches again: two glActiveTexture
    // calls in all, although unit 1 still holds the same texture.
    device->SetTexture(kShaderFragment, 0, 0, 0, 2, 0);
    device->SetTexture(kShaderFragment, 1, 1, id, 2, 0);
    EXPECT_EQ(2, GLCallCount("glActiveTexture"));

    // Entry 11 is 1 where the identity has 0. In OpenGL's column order this makes w depend on z,
    // so unit 2 counts as projected; with 4 as the second argument the same matrix does not.
    const float projected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    device->SetTextureTransform(2, 2, 0, false, projected);
    EXPECT_TRUE(device->GetTextureUnit(2).isProjected);
    device->SetTextureTransform(3, 4, 0, false, projected);
    EXPECT_FALSE(device->GetTextureUnit(3).isProjected);
    device->SetTextureTransform(1, 2, 4, true, nullptr);
    // The cube query and the enabled query are separate: mode 4 sets the first and leaves the
    // second false.
    EXPECT_TRUE(device->IsUnitTexGenCube(1));
    EXPECT_FALSE(device->IsUnitTexGenEnabled(1));

    device->DeleteTexture(id);
    // The unit must forget the deleted texture, or a later bind could be skipped as a repeat.
    EXPECT_EQ(-1, device->GetTextureUnit(1).texID);
}

TEST_F(DeviceGLES2, ImmediateModeFlushesAtWholePrimitivesAndDrawsShapes)
{
    ExpectImmediateTrianglesFlushWhole(*device);
    // The helper leaves its primitive open, so these vertices continue it and ImmediateEnd issues
    // the second draw.
    for (int i = 0; i < 3; ++i)
        device->ImmediateVertex(0, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(2, device->GetFrameStats().GetDrawStats().calls);
    EXPECT_EQ(683, device->GetFrameStats().GetDrawStats().triangles);

    ResetGLCallCounts();
    device->ImmediateBegin(2);
    device->ImmediateEnd();
    EXPECT_EQ(0, TotalGLCalls());

    device->GetFrameStats().ResetFrame();
    device->ImmediateShape(0, 0, 0, 1, kImmediateShapeCube);
    EXPECT_EQ(1, device->GetFrameStats().GetDrawStats().calls);
    EXPECT_EQ(12, device->GetFrameStats().GetDrawStats().triangles);
    // 24 vertices are four for each of six faces; corners are not shared between faces. The sphere
    // then adds 108, as the counts run on until ResetFrame.
    EXPECT_EQ(24, device->GetFrameStats().GetDrawStats().vertices);
    device->ImmediateShape(0, 0, 0, 1, kImmediateShapeSphere);
    EXPECT_EQ(108 + 24, device->GetFrameStats().GetDrawStats().vertices);

    device->ImmediateColor(1.5f, -0.2f, 0.5f, 1.0f);
    const uint8_t* packed = device->GetImmediateCurrentVertex().color;
    EXPECT_EQ(255, packed[0]);
    EXPECT_EQ(0, packed[1]);
    // Components are clamped to 0..1 and then truncated, not rounded: 0.5 * 255 = 127.5 becomes
    // 127.
    EXPECT_EQ(127, packed[2]);
    EXPECT_EQ(255, packed[3]);

    LogCapture capture;
    device->ImmediateShape(0, 0, 0, 1, 2);
    device->ImmediateTexCoord(8, 0, 0, 0);
    EXPECT_TRUE(capture.Contains("Unknown ImmediateShape"));
    EXPECT_TRUE(capture.Contains("Invalid unit for texcoord"));
    // Neither bad argument reaches GL: the count is still the cube and the sphere.
    EXPECT_EQ(2, device->GetFrameStats().GetDrawStats().calls);
}

TEST_F(DeviceGLES2, DynamicQuadBatchWritesTrianglesAndCountsThem)
{
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    device->GetFrameStats().ResetFrame();
    device->BeginDynamicBatching(PositionAndColorBindings(), channels, 4, 4, kPrimitiveQuads);
    std::vector<uint8_t> storage;
    // Called only to fill storage; the batch reads the raw vertices from there.
    QuadVertices(1, storage);
    const uint16_t quad[4] = {0, 1, 2, 3};
    Matrix4x4f identity;
    device->DynamicBatchMesh(identity.GetPtr(), storage.data(), 0, 4, quad, 0, 4);
    device->EndDynamicBatching(0);
    const GfxDeviceStats::DrawStats& s = device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(1, s.batches);
    EXPECT_EQ(2, s.batchedTriangles);
    EXPECT_EQ(6, GetLastGLDraw().count);
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(expected, GetLastGLDraw().firstIndices);

    // Static strips: an odd strip is padded, the next one joined by two
    // repeated indices.
    VBO* vbo = device->CreateVBO();
    vbo->UpdateVertexData(QuadVertices(2, storage));
    const uint16_t strips[7] = {0, 1, 2, 3, 4, 5, 6};
    device->BeginStaticBatching(PositionAndColorBindings(), kPrimitiveTriangleStrip);
    device->StaticBatchMesh(0, 3, strips, 0, 3);
    // The 6 is an offset in bytes, so with 16-bit indices this strip starts at strips[3].
    device->StaticBatchMesh(3, 4, strips, 6, 4);
    device->EndStaticBatching(*vbo, identity.GetPtr(), 0);
    // The strip 0, 1, 2 is padded to 0, 1, 2, 2, then 2 and 3 join it to 3, 4, 5, 6. The second
    // strip thus starts at the even position 6 and keeps its winding; without the padding it would
    // start at 5 and be flipped.
    const std::vector<uint16_t> joined = {0, 1, 2, 2, 2, 3, 3, 4, 5, 6};
    EXPECT_EQ(joined, GetLastGLDraw().firstIndices);
    // The statistics were not reset in between, so this includes the dynamic batch from above.
    EXPECT_EQ(2, device->GetFrameStats().GetDrawStats().batches);
    device->DeleteVBO(vbo);
}

// Drivers that corrupt re-specified textures get one finish per frame before
// a re-upload; the flag belongs to the device, so a device made after another
// finishes again.
TEST_F(DeviceGLES2, ReuploadFinishesOncePerFrameAndPerDevice)
{
    const bool saved = gGraphicsCaps.useAdrenoGLES2Path;
    gGraphicsCaps.useAdrenoGLES2Path = true;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    auto upload = [&](TextureID id) { device->UploadTexture2D(id, 2, pixel, 4, 1, 1, 4, 1, 0, 0, 0, 0); };
    const TextureID a = device->CreateTextureID(), b = device->CreateTextureID();
    upload(a);
    upload(b);
    EXPECT_EQ(0, GLCallCount("glFinish")); // first uploads: nothing to wait for
    upload(a);
    upload(b);
    EXPECT_EQ(1, GLCallCount("glFinish"));
    device->DeleteTexture(a);
    device->DeleteTexture(b);

    // A device that replaces this one mid-frame starts with its own flag.
    DestroyGfxDevice();
    {
        LogCapture quiet;
        ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    }
    // Set again because initialising a device may fill in the global caps anew.
    gGraphicsCaps.useAdrenoGLES2Path = true;
    // The old pointer died with the first device, and TearDown uses this member too.
    device = static_cast<GfxDeviceGLES*>(&GetGfxDevice());
    device->BeginFrame();
    ResetGLCallCounts();
    const TextureID c = device->CreateTextureID();
    upload(c);
    upload(c);
    EXPECT_EQ(1, GLCallCount("glFinish"));
    device->EndFrame(); // a new frame finishes again
    device->BeginFrame();
    upload(c);
    EXPECT_EQ(2, GLCallCount("glFinish"));
    device->DeleteTexture(c);
    gGraphicsCaps.useAdrenoGLES2Path = saved;
}
