// The game's Graphics2D frame on llvmpipe (OpenGL ES, headless): a game screen
// (GameGraphics2DBench.cs) repaints a background, 200 tile regions, 100
// coloured rectangles and 50 images through the game's graphics context, the
// whole player frame per iteration. The peer is a raw GL ES loop drawing the
// same quads the way the GUI path draws them: one draw per quad from client
// memory, the texture bound per quad, cleared and finished per frame. The
// ratio of the two items-per-second figures (wall time) is the goal.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/game/GameBenchPlayer.h"
#include "bench/RawGLESProgram.h"
#include "Runtime/gfxdevice/GfxDevice.h"

namespace
{
// As in GameGraphics2DBench.cs.
const int kTiles = 200, kRects = 100, kImages = 50;
const int kQuads = 1 + kTiles + kRects + kImages;
// The screen's images come from the double-scale folder ("images2/"): the
// tile sheet is 192 x 192 texels, the actor 128 x 192, and the game draws
// them one texel per pixel, so each actor covers 128 x 192 pixels.
const int kTileSheet = 192, kActorWidth = 128, kActorHeight = 192;
// Frames run before timing: the start image, the canvas and the bench screen.
const int kWarmUpFrames = 10;
// The alternating measure: untimed pairs first, then a fixed number of timed
// pairs whatever the machine's load.
const int kWarmUpPairs = 3, kTimedPairs = 64;

KavraAppController* StartPlayer()
{
    return StartGameBenchPlayer(KAVRA_GAME_GRAPHICS2D_BENCH_DATA, kWarmUpFrames);
}

void BM_Graphics2DFrame(benchmark::State& state)
{
    KavraAppController* controller = StartPlayer();
    if (!controller)
    {
        state.SkipWithError("the player did not start on the Graphics2D bench data");
        return;
    }
    for (auto _ : state)
    {
        controller->RunPlayerLoop();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_Graphics2DFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

GLuint MakeTexture(int width, int height, uint8_t shade)
{
    std::vector<uint8_t> texels(size_t(width * height * 4), shade);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

struct Quad
{
    float x, y, w, h, u, v, uw, vh;
    int texture;
};

// The screen's quads in draw order; texture 0 is a colour, 1 the tiles, 2 the
// actors (colour changes bind another colour texture).
void BuildQuads(int width, int height, std::vector<Quad>& quads)
{
    quads.push_back({0, 0, float(width), float(height), 0, 0, 1, 1, 0});
    for (int i = 0; i < kTiles; ++i)
        quads.push_back({float(8 + (i % 20) * 34), float(40 + (i / 20) * 34), 32, 32, float(i % 3 * 32) / kTileSheet,
                         float(i / 3 % 3 * 32) / kTileSheet, 32.0f / kTileSheet, 32.0f / kTileSheet, 1});
    for (int i = 0; i < kRects; ++i)
        quads.push_back({float(700 + (i % 10) * 20), float(40 + (i / 10) * 20), 16, 16, 0, 0, 1, 1, 3 + i / 25});
    for (int i = 0; i < kImages; ++i)
        quads.push_back({float(8 + (i % 25) * 44), float(400 + (i / 25) * 100), float(kActorWidth), float(kActorHeight),
                         0, 0, 1, 1, 2});
}

// The raw GL ES loop: its own program, textures and render target of the
// player's viewport size; Frame() clears, draws every quad and finishes.
class RawPeer
{
public:
    bool Init()
    {
        // The player's own viewport is the canvas.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        m_Width = viewport[2] > 0 ? viewport[2] : 1136;
        m_Height = viewport[3] > 0 ? viewport[3] : 640;
        m_Program = LinkRawGLESQuadProgram("attribute vec2 p; attribute vec4 c; attribute vec2 t;\n"
                                           "uniform vec2 scale; varying lowp vec4 vc; varying highp vec2 vt;\n"
                                           "void main() { gl_Position = vec4(p * scale + vec2(-1.0, 1.0), 0.0, "
                                           "1.0); vc = c; vt = t; }\n",
                                           "uniform sampler2D tex; varying lowp vec4 vc;\n"
                                           "varying highp vec2 vt;\n"
                                           "void main() { gl_FragColor = texture2D(tex, vt) * vc * 2.0; }\n");
        glGenTextures(1, &m_Target);
        glBindTexture(GL_TEXTURE_2D, m_Target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_Width, m_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Target, 0);
        // The background colour, tiles, actors and the four rectangle colours.
        const GLuint made[7] = {MakeTexture(1, 1, 60),
                                MakeTexture(kTileSheet, kTileSheet, 200),
                                MakeTexture(kActorWidth, kActorHeight, 150),
                                MakeTexture(1, 1, 220),
                                MakeTexture(1, 1, 90),
                                MakeTexture(1, 1, 120),
                                MakeTexture(1, 1, 240)};
        std::copy(made, made + 7, m_Textures);
        BuildQuads(m_Width, m_Height, m_Quads);
        return glGetError() == GL_NO_ERROR;
    }

    void Frame()
    {
        GLint playerFramebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &playerFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glViewport(0, 0, m_Width, m_Height);
        glUseProgram(m_Program);
        glUniform2f(glGetUniformLocation(m_Program, "scale"), 2.0f / float(m_Width), -2.0f / float(m_Height));
        glUniform1i(glGetUniformLocation(m_Program, "tex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
        struct Vertex
        {
            float x, y;
            uint8_t color[4];
            float u, v;
        } vertices[4];
        const GLushort indices[6] = {0, 2, 1, 1, 2, 3};
        glClearColor(0.12f, 0.14f, 0.18f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        int bound = -1;
        for (const Quad& q : m_Quads)
        {
            if (q.texture != bound)
            {
                glBindTexture(GL_TEXTURE_2D, m_Textures[q.texture]);
                bound = q.texture;
            }
            const float corners[4][4] = {{q.x, q.y, q.u, q.v + q.vh},
                                         {q.x + q.w, q.y, q.u + q.uw, q.v + q.vh},
                                         {q.x, q.y + q.h, q.u, q.v},
                                         {q.x + q.w, q.y + q.h, q.u + q.uw, q.v}};
            for (int k = 0; k < 4; ++k)
                vertices[k] = {corners[k][0], corners[k][1], {128, 128, 128, 128}, corners[k][2], corners[k][3]};
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices[0].x);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &vertices[0].color);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &vertices[0].u);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
        }
        glFinish();
        for (GLuint a = 0; a < 3; ++a)
            glDisableVertexAttribArray(a);
        // The player's frame finds its own state again.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(playerFramebuffer));
        GetGfxDevice().InvalidateState();
    }

    ~RawPeer()
    {
        glDeleteTextures(7, m_Textures);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteTextures(1, &m_Target);
        glDeleteProgram(m_Program);
        GetGfxDevice().InvalidateState();
    }

private:
    int m_Width = 0, m_Height = 0;
    GLuint m_Program = 0, m_Target = 0, m_Framebuffer = 0;
    GLuint m_Textures[7] = {};
    std::vector<Quad> m_Quads;
};

void BM_RawGLESGraphics2DQuads(benchmark::State& state)
{
    if (!StartPlayer())
    {
        state.SkipWithError("the player did not start on the Graphics2D bench data");
        return;
    }
    RawPeer peer;
    if (!peer.Init())
    {
        state.SkipWithError("the raw GL ES peer could not be set up");
        return;
    }
    for (auto _ : state)
        peer.Frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_RawGLESGraphics2DQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two frames alternate, so that both see the same load on a shared
// machine; "ratio" is raw time / Graphics2D time (the Graphics2D frame's
// throughput as a share of the raw loop's).
void BM_Graphics2DFrameOverRaw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    KavraAppController* controller = StartPlayer();
    RawPeer peer;
    if (!controller || !peer.Init())
    {
        state.SkipWithError("the player did not start on the Graphics2D bench data");
        return;
    }
    // The first frames compile llvmpipe's shader variants of both sides;
    // they stay out of the timing, where on a loaded machine they made the
    // library settle on a handful of pairs (see the registration below).
    for (int i = 0; i < kWarmUpPairs; ++i)
    {
        peer.Frame();
        controller->RunPlayerLoop();
        glFinish();
    }
    double raw = 0, engine = 0;
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        peer.Frame();
        const auto t1 = Clock::now();
        controller->RunPlayerLoop();
        glFinish();
        const auto t2 = Clock::now();
        raw += std::chrono::duration<double, std::milli>(t1 - t0).count();
        engine += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double frames = double(state.iterations());
    state.counters["ratio"] = engine > 0 ? raw / engine : 0;
    state.counters["raw_ms"] = raw / frames;
    state.counters["graphics2d_ms"] = engine / frames;
}
// A fixed number of pairs: one pair's ratio ranges from about 0.6 to 1.6 on
// a shared machine, and with a time budget a slow first pair left a loaded
// run with one pair per repetition, whose ratio is that of a single pair.
BENCHMARK(BM_Graphics2DFrameOverRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kTimedPairs);
} // namespace

int main(int argc, char** argv)
{
    return RunGameBenchmarks(argc, argv, KAVRA_GAME_GRAPHICS2D_BENCH_DATA, kWarmUpFrames);
}
