// 10,000 small quads a frame: dynamically batched through the OpenGL ES 2.0
// device (transform into the dynamic buffer, one draw) against a hand-written
// GL ES loop doing the same transform and draw. Both finish the frame on the
// GPU so that the times compare whole frames. Runs on the headless context.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GLESIncludes.h"
#include "tests/support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Each quad adds four vertices, so 10,000 quads address vertices 0 to 39,999, which fits the
// 16-bit indices used below. Above 16,384 quads the hand-written loop's index base would wrap.
const int kQuads = 10000;

// Twelve bytes of position followed by four of colour, 16 in all with no padding. The device gets
// it as raw bytes described only by a channel mask, and the GL loop uses its size as stride, so a
// new field affects both paths.
struct Vertex
{
    float position[3];
    uint8_t color[4];
};

const Vertex kQuad[4] = {
    {{0, 0, 0}, {255, 0, 0, 255}},
    {{0.01f, 0, 0}, {0, 255, 0, 255}},
    {{0.01f, 0.01f, 0}, {0, 0, 255, 255}},
    {{0, 0.01f, 0}, {255, 255, 255, 255}},
};
const uint16_t kQuadIndices[4] = {0, 1, 2, 3};

// Lays the quads out on a 100 x 100 grid in steps of 0.02 from -1. Quad 250 is column 50, row 2,
// at about (0, -0.96); the last one starts at about (0.98, 0.98) and still ends inside the -1 to 1
// clip range.
std::vector<Matrix4x4f> QuadMatrices()
{
    std::vector<Matrix4x4f> m(kQuads);
    for (int i = 0; i < kQuads; ++i)
        m[i].SetTranslate(-1.0f + (float)(i % 100) * 0.02f, -1.0f + (float)(i / 100) * 0.02f, 0.0f);
    return m;
}

// Creates the device on the first call and keeps the outcome, a failure included, so both
// benchmarks share one device and one context. Callers must check for null.
GfxDevice* Device()
{
    static GfxDevice* device = [] {
        SelectGLTestAPI(kRenderingAPIGLES2);
        SetGLTestSurfaceSize(256, 256);
        // Stays in scope until the return expression has been evaluated, so it spans the device
        // initialization.
        LogCapture quiet;
        return InitializeGfxDevice(GetGLTestContext()) ? &GetGfxDevice() : nullptr;
    }();
    return device;
}

void BM_DeviceDynamicBatchedQuads(benchmark::State& state)
{
    GfxDevice* device = Device();
    if (!device)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const std::vector<Matrix4x4f> matrices = QuadMatrices();
    ChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelColor, kVertexCompColor);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    for (auto _ : state)
    {
        device->BeginFrame();
        device->SetViewport(0, 0, 256, 256);
        // The two counts match what the loop submits: four vertices and four indices per quad,
        // since this topology needs no split into triangles here.
        device->BeginDynamicBatching(bindings, channels, kQuads * 4, kQuads * 4, kPrimitiveQuads);
        for (int i = 0; i < kQuads; ++i)
            device->DynamicBatchMesh(matrices[i].GetPtr(), reinterpret_cast<const uint8_t*>(kQuad), 0, 4, kQuadIndices,
                                     0, 4);
        device->EndDynamicBatching(0);
        device->EndFrame();
        // GL calls may return before the GPU has done the work; waiting here puts the drawing
        // itself into the measured time.
        glFinish();
    }
    state.counters["quads"] = kQuads;
}
BENCHMARK(BM_DeviceDynamicBatchedQuads)->Unit(benchmark::kMillisecond);

GLuint CompileProgram()
{
    const char* vs = "attribute vec4 p; attribute vec4 c; varying lowp vec4 v;"
                     "void main(){ v = c; gl_Position = p; }";
    const char* fs = "varying lowp vec4 v; void main(){ gl_FragColor = v; }";
    GLuint program = glCreateProgram();
    for (int stage = 0; stage < 2; ++stage)
    {
        GLuint s = glCreateShader(stage == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* text = stage == 0 ? vs : fs;
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        glAttachShader(program, s);
        // An attached shader is only flagged for deletion, so it lives until the program that
        // holds it goes away.
        glDeleteShader(s);
    }
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. They
    // must agree with the 0 and 1 used by the vertex pointers in the draw loop.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "c");
    glLinkProgram(program);
    return program;
}

void BM_HandWrittenGLESQuads(benchmark::State& state)
{
    // Called for its side effect as well: it brings up the context that the raw GL calls below
    // need.
    if (!Device())
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    const std::vector<Matrix4x4f> matrices = QuadMatrices();
    const GLuint program = CompileProgram();
    // Allocated once outside the timed loop, so an iteration pays for filling the arrays but not
    // for allocating them.
    std::vector<Vertex> vertices(kQuads * 4);
    std::vector<uint16_t> indices(kQuads * 6);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, GetGLTestContext().GetBackBufferFramebuffer());
        glViewport(0, 0, 256, 256);
        for (int q = 0; q < kQuads; ++q)
        {
            const Matrix4x4f& m = matrices[q];
            for (int v = 0; v < 4; ++v)
            {
                const Vector3f p =
                    m.MultiplyPoint3(Vector3f(kQuad[v].position[0], kQuad[v].position[1], kQuad[v].position[2]));
                Vertex& out = vertices[q * 4 + v];
                out.position[0] = p.x;
                out.position[1] = p.y;
                out.position[2] = p.z;
                std::memcpy(out.color, kQuad[v].color, 4);
            }
            const uint16_t b = (uint16_t)(q * 4);
            uint16_t* i = &indices[q * 6];
            // Two triangles sharing the diagonal from corner 0 to corner 2. Quad 1 has base 4 and
            // gives 4, 5, 6 and 4, 6, 7.
            i[0] = b;
            i[1] = b + 1;
            i[2] = b + 2;
            i[3] = b;
            i[4] = b + 2;
            i[5] = b + 3;
        }
        glUseProgram(program);
        // With no buffer bound, the pointers passed below are read as client memory addresses;
        // with one bound they would be taken as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), vertices[0].position);
        // GL_TRUE scales the colour bytes from 0-255 to 0-1, as the shader expects.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), vertices[0].color);
        glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, indices.data());
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glFinish();
    }
    glDeleteProgram(program);
    // The device caches GL state; it must forget what this loop changed.
    Device()->InvalidateState();
    state.counters["quads"] = kQuads;
}
BENCHMARK(BM_HandWrittenGLESQuads)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
