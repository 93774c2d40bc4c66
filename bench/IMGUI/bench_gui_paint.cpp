// The game's paint path per frame on llvmpipe (OpenGL ES 3.0, headless): a
// behaviour repaints 300 labels and 100 textures through the managed GUI in
// one clip group, the whole player frame (events, layout and repaint passes,
// camera clear) per iteration. The baseline draws the same quads (8 glyphs a
// label, one quad a texture) from one vertex buffer in one draw call with a
// raw GL ES loop. Both report milliseconds per frame.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/RawGLESProgram.h"
#include "Classes/EngineBinding.h"
#include "Classes/KavraAppController.h"
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/InitCleanup.h"
#include "Runtime/gfxdevice/GfxDevice.h"

namespace
{
const int kWidth = 1136, kHeight = 640;
const int kLabels = 300, kGlyphsPerLabel = 8, kTextures = 100;
// 300 * 8 + 100 = 2500 quads. At four vertices each that is 10000, which fits the 16-bit indices.
const int kQuads = kLabels * kGlyphsPerLabel + kTextures;

// Starts the player on the first call and returns the same controller afterwards, so both
// benchmarks share one player. A failed start is remembered as nullptr and not tried again. The
// first frame is run here, which keeps the scripts' Start out of the timings.
KavraAppController* StartPlayer()
{
    static KavraAppController* controller = [] {
        RuntimeInitialize();
        ShellConfig config;
        config.headless = true;
        config.virtualClock = true;
        config.data = KAVRA_GUI_PAINT_BENCH_DATA;
        config.bundle = GetPathDirectory(KAVRA_GUI_PAINT_BENCH_DATA).c_str();
        config.appHome = std::string(KAVRA_GUI_PAINT_BENCH_DATA) + "-home";
        EngineEntry engine = MakePlayerEngineEntry();
        SetEngineEntry(engine);
        auto* made = new KavraAppController(std::move(config), engine);
        if (!made->DidFinishLaunching() || !made->StartKavra())
            return static_cast<KavraAppController*>(nullptr);
        // Start runs in the first frame.
        made->RunPlayerLoop();
        return made;
    }();
    return controller;
}

void BM_GuiPaintFrame(benchmark::State& state)
{
    KavraAppController* controller = StartPlayer();
    if (!controller)
    {
        state.SkipWithError("the player did not start on the bench data");
        return;
    }
    for (auto _ : state)
    {
        controller->RunPlayerLoop();
        // Waits until the frame is fully rendered; otherwise the time would cover little more than
        // handing over the commands.
        glFinish();
    }
    // Counts quads as items, so the two benchmarks' rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kQuads);
}
// Uses wall time because llvmpipe rasterises on worker threads, whose work the main thread's CPU
// time would miss.
BENCHMARK(BM_GuiPaintFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uploaded to GL as it lies in memory: position at offset 0, colour at 8, texture coordinates at
// 12, 20 bytes in all. The attribute pointers in the draw loop follow this layout.
struct Vertex
{
    float x, y;
    uint8_t color[4];
    float u, v;
};

// Quads laid out as the behaviour lays out its labels and textures.
void BuildQuads(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices)
{
    auto quad = [&](float x, float y, float w, float h) {
        const uint16_t base = uint16_t(vertices.size());
        // The corners run top left, top right, bottom left, bottom right, with y growing downwards
        // and v running the other way, 1 at the top and 0 at the bottom.
        const float corners[4][4] = {{x, y, 0, 1}, {x + w, y, 1, 1}, {x, y + h, 0, 0}, {x + w, y + h, 1, 0}};
        // An alpha of 230 keeps the quads slightly transparent, so blending has an effect.
        for (const auto& c : corners)
            vertices.push_back({c[0], c[1], {255, 255, 255, 230}, c[2], c[3]});
        // Two triangles share the diagonal between corners 1 and 2. The second quad has base 4 and
        // so gets 4, 6, 5 and 5, 6, 7.
        const uint16_t order[6] = {0, 2, 1, 1, 2, 3};
        for (uint16_t o : order)
            indices.push_back(uint16_t(base + o));
    };
    // Twenty to a row, with each further row 50 pixels higher: number 99 is in column 19 of row 4,
    // at x = 1055 and y = 370. They come first in the index list, so labels that overlap them are
    // blended on top.
    for (int i = 0; i < kTextures; ++i)
        quad(10.0f + float(i % 20) * 55, 570.0f - float(i / 20) * 50, 48, 48);
    // Ten labels to a row and 30 rows: label 299 starts at x = 1000 and y = 592, and its last
    // glyph at x = 1056.
    for (int i = 0; i < kLabels; ++i)
        for (int g = 0; g < kGlyphsPerLabel; ++g)
            quad(10.0f + float(i % 10) * 110 + float(g) * 8, 12.0f + float(i / 10) * 20, 7, 14);
}

void BM_RawGLESOneBuffer(benchmark::State& state)
{
    // The raw calls below create no GL context of their own; they use the one the player's start
    // leaves current.
    if (!StartPlayer())
    {
        state.SkipWithError("the player did not start on the bench data");
        return;
    }
    const GLuint program =
        LinkRawGLESQuadProgram("attribute vec2 p; attribute vec4 c; attribute vec2 t;\n"
                               "uniform vec2 scale; varying lowp vec4 vc; varying highp vec2 vt;\n"
                               "void main() { gl_Position = vec4(p * scale + vec2(-1.0, 1.0), 0.0, 1.0);"
                               " vc = c; vt = t; }\n",
                               "uniform sampler2D tex; varying lowp vec4 vc;\n"
                               "varying highp vec2 vt;\n"
                               "void main() { gl_FragColor = texture2D(tex, vt) * vc; }\n");

    GLuint target = 0, framebuffer = 0, texture = 0, buffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The baseline draws into a texture of its own and not into the player's target.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    std::vector<uint8_t> texels(64 * 64 * 4, 200);
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter expects mipmaps. This texture has one level, so without this it
    // would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    BuildQuads(vertices, indices);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // With no element buffer bound, glDrawElements takes its last argument as a pointer to the
    // indices in memory and not as an offset.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, kWidth, kHeight);
    glUseProgram(program);
    // Together with the shader's offset of (-1, 1) this maps pixels to clip space with y down: (0,
    // 0) becomes (-1, 1) and (1136, 640) becomes (1, -1).
    glUniform2f(glGetUniformLocation(program, "scale"), 2.0f / kWidth, -2.0f / kHeight);
    glUniform1i(glGetUniformLocation(program, "tex"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The player's frames may have left these tests on, and they could drop quads from the
    // baseline.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    for (auto _ : state)
    {
        glClearColor(0.12f, 0.14f, 0.18f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The vertices are rebuilt each frame by the GUI too: upload them.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
        // Normalised, so the bytes arrive in the shader as 0 to 1: 255 as 1.0 and 230 as about
        // 0.9.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        // Waits for the rendering as the player's benchmark does, so both times cover the same
        // kind of work.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    for (GLuint a = 0; a < 3; ++a)
        glDisableVertexAttribArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
    // The calls above changed GL state without going through the graphics device, so what it
    // remembers of that state must be dropped before the player draws again.
    GetGfxDevice().InvalidateState();
}
BENCHMARK(BM_RawGLESOneBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
