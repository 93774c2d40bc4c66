// Runs of GUI quads drawn as one draw inside a GUIQuadBatchScope, on both
// devices: the frame is byte-identical to one draw per quad over an
// interleaving of quads that can and cannot join (textures, tints,
// overlapping blends, nine-slices, matrices, clip placement, material
// values), and the device's statistics count one draw per run.
#include "Runtime/camera/tests/GUIDrawingGLFixture.h"
#include "Runtime/shaders/FastPropertyName.h"

#include <cstring>
#include <functional>
#include <optional>

namespace
{
using namespace camera_gl_test;

Shader* g_BatchGUIShader = nullptr;

// A stand-in for a held draw: counts its sends and notes the viewport the
// device had when it went out.
int g_HeldSends = 0;
int g_ViewportAtSend[4] = {};
void SendHeldDraw()
{
    ++g_HeldSends;
    GetGfxDevice().GetViewport(g_ViewportAtSend);
}

class GUIQuadBatchGL : public GUIDrawingGL
{
protected:
    void SetUp() override
    {
        GUIDrawingGL::SetUp();
        if (HasFatalFailure())
            return;
        g_BatchGUIShader = MakeShader(ReadBuiltinShader("Internal-GUITexture.shader"), false);
        SetGUITextureShaderFinder([] { return g_BatchGUIShader; });
        m_Pattern = MakeTexture(4, 4, kTexFormatRGBA32, [](int x, int y, uint8_t* p) {
            p[0] = (uint8_t)(40 * x);
            p[1] = (uint8_t)(30 * y);
            p[2] = 100;
            p[3] = 255;
        });
        // Half transparent, so that the order of overlapping quads shows.
        m_Glass = MakeTexture(4, 4, kTexFormatRGBA32, [](int, int, uint8_t* p) {
            p[0] = 250;
            p[1] = 200;
            p[2] = 10;
            p[3] = 128;
        });
        m_White = MakeTexture(4, 4, kTexFormatRGBA32, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 255; });
        // The clip texture's left texel is inside, its right outside.
        m_Clip = MakeTexture(2, 1, kTexFormatRGBA32, [](int x, int, uint8_t* p) {
            p[0] = p[1] = p[2] = 255;
            p[3] = x == 0 ? 255 : 0;
        });
        Shader* clipShader = MakeShader(ReadBuiltinShader("Internal-GUITextureClip.shader"), false);
        ASSERT_TRUE(clipShader->IsSupported());
        m_Clipped = MakeMaterial(clipShader);
    }
    // The clip matrix puts x = edge at the clip texture's middle.
    static void SetClipEdge(float edge)
    {
        Matrix4x4f m;
        m.Get(0, 0) = 0.5f / edge;
        m.Get(1, 1) = 0;
        m.Get(1, 3) = 0.5f;
        SetBuiltinMatrixByName(GetGfxDevice(), "_GUIClipTextureMatrix", m);
    }
    void ClearFrame()
    {
        const float blue[4] = {0, 0, 1, 1};
        GetGfxDevice().Clear(kClearColor, blue, 1.0f, 0);
    }
    int DrawCalls() { return GetGfxDevice().GetFrameStats().GetDrawStats().calls; }

    Texture2D* m_Pattern = nullptr;
    Texture2D* m_Glass = nullptr;
    Texture2D* m_White = nullptr;
    Texture2D* m_Clip = nullptr;
    Kavra::Material* m_Clipped = nullptr;
};

TEST_P(GUIQuadBatchGL, BatchedFrameIsTheFrameOfOneDrawPerQuad)
{
    const ColorRGBA32 plain(128, 128, 128, 128);
    const auto drawScene = [&] {
        GfxDevice& device = GetGfxDevice();
        // A run over one texture with changing tints and placements.
        for (int i = 0; i < 6; ++i)
            DrawGUITexture(Rectf(i * 6.0f, i * 5.0f, 12, 12), m_Pattern,
                           ColorRGBA32((uint8_t)(60 + 30 * i), 128, (uint8_t)(200 - 20 * i), 128), nullptr);
        // Matrices moved and set back, as around a GUI group: the next quad
        // still joins the run.
        Matrix4x4f away;
        away.SetTranslate(7, 9, 0);
        device.SetWorldMatrix(away.GetPtr());
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        DrawGUITexture(Rectf(50, 30, 8, 8), m_Pattern, plain, nullptr);
        // Overlapping quads that alternate textures: only their order
        // decides the blended pixels.
        DrawGUITexture(Rectf(20, 20, 20, 20), m_Glass, plain, nullptr);
        DrawGUITexture(Rectf(26, 26, 20, 20), m_Pattern, plain, nullptr);
        DrawGUITexture(Rectf(32, 32, 20, 20), m_Glass, plain, nullptr);
        // A nine-slice and a source region joining a run of the same texture.
        DrawGUITexture(Rectf(40, 2, 22, 16), m_Pattern, 1, 1, 1, 1, plain, nullptr);
        DrawGUITexture(Rectf(44, 20, 10, 10), m_Pattern, Rectf(0.25f, 0.25f, 0.5f, 0.5f), 0, 0, 0, 0, plain, nullptr);
        // A moved world matrix, then back.
        Matrix4x4f moved;
        moved.SetTranslate(3, 40, 0);
        device.SetWorldMatrix(moved.GetPtr());
        DrawGUITexture(Rectf(0, 0, 10, 10), m_Glass, plain, nullptr);
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        DrawGUITexture(Rectf(0, 50, 10, 10), m_Glass, plain, nullptr);
        // Clipped quads: the clip moves between two quads of one material.
        m_Clipped->GetWritableProperties().SetTexture(FastPropertyName("_GUIClipTexture"), m_Clip);
        SetClipEdge(30);
        DrawGUITexture(Rectf(0, 52, 64, 4), m_White, ColorRGBA32(255, 0, 0, 255), m_Clipped);
        SetClipEdge(50);
        DrawGUITexture(Rectf(0, 57, 64, 4), m_White, ColorRGBA32(0, 255, 0, 255), m_Clipped);
        // A material value changed between two quads of one material.
        m_Clipped->GetWritableProperties().SetTexture(FastPropertyName("_GUIClipTexture"), m_White);
        DrawGUITexture(Rectf(0, 61, 64, 3), m_White, ColorRGBA32(255, 255, 0, 255), m_Clipped);
        // A clear in the middle keeps its place.
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        DrawGUITexture(Rectf(56, 40, 8, 8), m_Pattern, plain, nullptr);
        device.SetScissorRect(56, 40, 4, 4);
        device.Clear(kClearColor, grey, 1.0f, 0);
        device.DisableScissor();
        DrawGUITexture(Rectf(58, 42, 6, 6), m_Pattern, plain, nullptr);
    };

    const int before = DrawCalls();
    drawScene();
    const int perQuad = DrawCalls() - before;
    const std::vector<uint8_t> expected = Capture();

    ClearFrame();
    const int batchedBefore = DrawCalls();
    {
        GUIQuadBatchScope pass;
        drawScene();
    }
    const int batched = DrawCalls() - batchedBefore;
    const std::vector<uint8_t> actual = Capture();

    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < actual.size(); i += 4)
        if (std::memcmp(&actual[i], &expected[i], 4) != 0)
            ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(perQuad, 19);
    // Runs: the six tints and the quad after the moved matrices, glass,
    // pattern, glass, the nine-slice with the
    // region, the moved glass, the glass, two clips, the changed material,
    // the pattern before and after the clear.
    EXPECT_EQ(batched, 12);
}

TEST_P(GUIQuadBatchGL, StatisticsCountOneDrawPerRun)
{
    const ColorRGBA32 plain(128, 128, 128, 128);
    struct Case
    {
        const char* name;
        bool scoped;
        int breakAt; // a quad of another texture before this quad; -1 none
        int draws;
    } cases[] = {
        {"one draw per quad outside a scope", false, -1, 40},
        {"a run of one texture", true, -1, 1},
        {"a run broken by another texture", true, 20, 3},
    };
    for (const Case& c : cases)
    {
        const int before = DrawCalls();
        {
            std::optional<GUIQuadBatchScope> pass;
            if (c.scoped)
                pass.emplace();
            for (int i = 0; i < 40; ++i)
            {
                if (i == c.breakAt)
                    DrawGUITexture(Rectf(0, 0, 4, 4), m_Glass, plain, nullptr);
                DrawGUITexture(Rectf((i % 8) * 8.0f, (i / 8) * 8.0f, 8, 8), m_Pattern, plain, nullptr);
            }
            // The run is still held inside the scope.
            if (c.scoped)
                EXPECT_LT(DrawCalls() - before, c.draws) << c.name;
        }
        EXPECT_EQ(DrawCalls() - before, c.draws) << c.name;
    }
    // Nested scopes send the run only when the outermost ends; a read of
    // the frame sends it at once.
    const int before = DrawCalls();
    {
        GUIQuadBatchScope outer;
        {
            GUIQuadBatchScope inner;
            DrawGUITexture(Rectf(0, 0, 8, 8), m_Pattern, plain, nullptr);
        }
        EXPECT_EQ(DrawCalls(), before);
        DrawGUITexture(Rectf(8, 0, 8, 8), m_Pattern, plain, nullptr);
        EXPECT_EQ(Pixel(Capture(), 12, kSize - 4)[2], 100) << "the capture sends the held run";
        EXPECT_EQ(DrawCalls(), before + 1);
    }
    EXPECT_EQ(DrawCalls(), before + 1);
}

// Every change the held draw could see sends it first, through the device
// interface's entries; matrices and a viewport or scissor set to what they
// already are do not (the GUI sets them around every group).
TEST_P(GUIQuadBatchGL, DeviceEntriesSendAHeldDrawFirst)
{
    GfxDevice& device = GetGfxDevice();
    device.DisableScissor();
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    GfxBlendState blendDescription;
    blendDescription.srcBlend = kBlendSrcAlpha;
    blendDescription.dstBlend = kBlendOneMinusSrcAlpha;
    const DeviceBlendState* blend = device.CreateBlendState(blendDescription);
    std::vector<uint8_t> pixels(4 * kSize * kSize);
    const uint8_t texel[4] = {1, 2, 3, 4};
    const TextureID uploaded = device.CreateTextureID();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int sends;
    } cases[] = {
        {"the same viewport", [&] { device.SetViewport(0, 0, kSize, kSize); }, 0},
        {"another viewport", [&] { device.SetViewport(0, 0, kSize / 2, kSize / 2); }, 1},
        {"the viewport back", [&] { device.SetViewport(0, 0, kSize, kSize); }, 1},
        {"a world matrix", [&] { device.SetWorldMatrix(Matrix4x4f::identity.GetPtr()); }, 0},
        {"a built-in matrix", [&] { device.SetBuiltinMatrixParam(kShaderMatView, Matrix4x4f::identity); }, 0},
        {"an off scissor turned off", [&] { device.DisableScissor(); }, 0},
        {"a scissor rectangle", [&] { device.SetScissorRect(0, 0, 8, 8); }, 1},
        {"the same scissor rectangle", [&] { device.SetScissorRect(0, 0, 8, 8); }, 0},
        {"the scissor turned off", [&] { device.DisableScissor(); }, 1},
        {"a colour", [&] { device.SetColor(grey); }, 1},
        {"a blend state", [&] { device.SetBlendState(blend, 0); }, 1},
        {"a texture", [&] { device.SetTexture(kShaderFragment, 0, 0, m_Glass->GetTextureID(), 2, 0); }, 1},
        {"a texture upload",
         [&] { device.UploadTexture2D(uploaded, 2, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0); }, 1},
        {"writable built-in values", [&] { device.GetBuiltinParamValues(); }, 1},
        {"the per-draw set-up", [&] { device.PrepareDrawState(); }, 1},
        {"a chunk of the dynamic buffer",
         [&] {
             void* vertices = nullptr;
             void* indices = nullptr;
             if (device.GetDynamicVBO()->GetChunk(1u << kShaderChannelVertex, 4, 6, kDrawIndexedTriangles, &vertices,
                                                  &indices))
                 device.GetDynamicVBO()->ReleaseChunk(0, 0);
         },
         1},
        {"a clear", [&] { device.Clear(kClearColor, grey, 1.0f, 0); }, 1},
        {"a frame read", [&] { device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()); }, 1},
    };
    for (const Case& c : cases)
    {
        int viewport[4];
        device.GetViewport(viewport);
        g_HeldSends = 0;
        SetPendingDraw(&SendHeldDraw);
        c.call();
        EXPECT_EQ(g_HeldSends, c.sends) << c.name;
        if (g_HeldSends == 1)
            EXPECT_EQ(std::memcmp(g_ViewportAtSend, viewport, sizeof(viewport)), 0)
                << c.name << ": sent after the device changed";
        SetPendingDraw(nullptr);
    }
    device.DeleteTexture(uploaded);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUIQuadBatchGL, ::testing::Values(2, 3), DeviceName);
} // namespace
