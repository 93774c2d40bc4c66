// GUI texture quads per frame on the OpenGL ES 2.0 device (llvmpipe): every
// quad through DrawGUITexture with the built-in GUI texture material, inside
// a GUI quad batch as in the GUI's repaint pass, against
// a raw GL ES loop drawing the same quads with one program. The ratio of the
// two items-per-second figures is the cost of the engine's path.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/RawGLESProgram.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "tests/support/GLTestContext.h"

namespace
{
const int kScreen = 256;
const int kQuadSize = 16;
// 256 / 16 = 16 quads per row and 16 rows, so 256 quads cover the screen once.
const int kQuads = (kScreen / kQuadSize) * (kScreen / kQuadSize);

Shader* g_Shader = nullptr;
Texture2D* g_Texture = nullptr;

// A file that cannot be opened yields an empty string, not an error.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets up the device, shader and texture on the first call only. The static keeps the outcome, so
// a failure is not tried again and each benchmark then skips itself.
bool EnsureDevice()
{
    static const bool ok = [] {
        LogCapture quiet;
        EnsureCameraTestClasses();
        RegisterTextureClasses();
        InitAllClassRecords();
        // The API and surface size are chosen before Prepare, which readies the context the device
        // is created on.
        SelectGLTestAPI(kRenderingAPIGLES2);
        SetGLTestSurfaceSize(kScreen, kScreen);
        if (!GetGLTestContext().Prepare() || !InitializeGfxDevice(GetGLTestContext()))
            return false;
        InitializeLumaform();
        g_Shader = NewObjectFromCode<Shader>();
        g_Shader->SetScriptRaw(ReadText(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/Internal-GUITexture.shader"));
        // The shader text has to be in place before loading finishes, and only then does
        // IsSupported tell whether it can be used.
        g_Shader->FinishLoad(kFinishLoadCreated);
        if (!g_Shader->IsSupported())
            return false;
        // The lambda captures nothing and reads the global when called.
        SetGUITextureShaderFinder([] { return g_Shader; });
        g_Texture = NewObjectFromCode<Texture2D>(kMemTexture);
        if (!g_Texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 1))
            return false;
        uint8_t* data = g_Texture->GetRawImageData();
        // 16 texels of four bytes each: red climbs in steps of 16 from 0 to 240, the other
        // channels are constant.
        for (int i = 0; i < 16; ++i)
            data[i * 4] = (uint8_t)(i * 16), data[i * 4 + 1] = 100, data[i * 4 + 2] = 200, data[i * 4 + 3] = 255;
        g_Texture->UploadTexture(true);
        g_Texture->ApplySettings();
        return true;
    }();
    return ok;
}

void SetGUIMatrices(GfxDevice& device)
{
    device.SetViewport(0, 0, kScreen, kScreen);
    Matrix4x4f projection;
    // The rectangle starts at y = 256 with height -256, which reverses the y direction. The raw
    // baseline builds its projection from the same values.
    MakePixelOrthoMatrix(Rectf(0, kScreen, kScreen, -kScreen), projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

void BM_DrawGUITextureQuads(benchmark::State& state)
{
    if (!EnsureDevice())
    {
        state.SkipWithError("no OpenGL ES 2.0 device");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // The raw benchmark changes GL state behind the device's back, so remembered state cannot be
    // relied on here.
    device.InvalidateState();
    device.BeginFrame();
    SetGUIMatrices(device);
    for (auto _ : state)
    {
        {
            // As in the GUI's repaint pass, where every DrawGUITexture runs.
            GUIQuadBatchScope pass;
            for (int i = 0; i < kQuads; ++i)
            {
                // Column from the remainder, row from the quotient: quad 17 lands at x = 16, y =
                // 16.
                const float x = (float)(i % (kScreen / kQuadSize) * kQuadSize);
                const float y = (float)(i / (kScreen / kQuadSize) * kQuadSize);
                DrawGUITexture(Rectf(x, y, kQuadSize, kQuadSize), g_Texture, ColorRGBA32(128, 128, 128, 128));
            }
        }
        // The batch scope has closed by now, so whatever it does at its end is inside the timing.
        // glFinish then waits until the drawing is complete, not merely queued.
        glFinish();
    }
    device.EndFrame();
    state.SetItemsProcessed((int64_t)state.iterations() * kQuads);
}
BENCHMARK(BM_DrawGUITextureQuads)->Unit(benchmark::kMicrosecond);

// Baseline: one program (texture x colour x 2, blended), client-memory
// vertices, one draw per quad, as the GUI path draws them.
void BM_RawGLESQuads(benchmark::State& state)
{
    if (!EnsureDevice())
    {
        state.SkipWithError("no OpenGL ES 2.0 device");
        return;
    }
    // The attribute names p, c and t must match those that LinkRawGLESQuadProgram binds to
    // locations 0, 1 and 2. With colour 128 the factor is 128 / 255 * 2, about 1.004, so the
    // texture shows almost unchanged.
    const GLuint program = LinkRawGLESQuadProgram("attribute vec4 p; attribute vec4 c; attribute vec2 t;\n"
                                                  "uniform mat4 mvp; varying lowp vec4 vc; varying highp vec2 vt;\n"
                                                  "void main() { gl_Position = mvp * p; vc = c; vt = t; }\n",
                                                  "uniform sampler2D tex; varying lowp vec4 vc;\n"
                                                  "varying highp vec2 vt;\n"
                                                  "void main() { gl_FragColor = texture2D(tex, vt) * vc * 2.0; }\n");
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f projection;
    MakePixelOrthoMatrix(Rectf(0, kScreen, kScreen, -kScreen), projection);

    glBindFramebuffer(GL_FRAMEBUFFER, GetGLTestContext().GetBackBufferFramebuffer());
    glViewport(0, 0, kScreen, kScreen);
    // glUniform calls act on the current program, so this has to precede them.
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "mvp"), 1, GL_FALSE, projection.GetPtr());
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, (GLuint)device.GetNativeTexturePointer(g_Texture->GetTextureID()));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // With no buffer bound, the vertex and index pointers below are read as client memory
    // addresses. With one bound they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    // Interleaved layout of 12 + 4 + 8 = 24 bytes, and sizeof(Vertex) is the stride for all three
    // attributes.
    struct Vertex
    {
        float x, y, z;
        uint8_t color[4];
        float u, v;
    } quad[4];
    // Two triangles that share the edge between corners 1 and 2.
    const GLushort indices[6] = {0, 2, 1, 1, 2, 3};
    for (auto _ : state)
    {
        for (int i = 0; i < kQuads; ++i)
        {
            const float x = (float)(i % (kScreen / kQuadSize) * kQuadSize);
            const float y = (float)(i / (kScreen / kQuadSize) * kQuadSize);
            // Each row is x, y, u, v. The texture's v runs against y: v is 0 at y + 16 and 1 at y.
            const float corners[4][4] = {
                {x, y + kQuadSize, 0, 0}, {x + kQuadSize, y + kQuadSize, 1, 0}, {x, y, 0, 1}, {x + kQuadSize, y, 1, 1}};
            // The same four vertices can be overwritten for every quad, because glDrawElements
            // consumes client-memory arrays before it returns.
            for (int k = 0; k < 4; ++k)
                quad[k] = {corners[k][0], corners[k][1], 0, {128, 128, 128, 128}, corners[k][2], corners[k][3]};
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), &quad[0].x);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &quad[0].color);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &quad[0].u);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
        }
        glFinish();
    }
    state.SetItemsProcessed((int64_t)state.iterations() * kQuads);
    glDeleteProgram(program);
    // The device did not see the raw calls above, so its idea of the current state is dropped
    // before anyone draws through it again.
    device.InvalidateState();
}
BENCHMARK(BM_RawGLESQuads)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
