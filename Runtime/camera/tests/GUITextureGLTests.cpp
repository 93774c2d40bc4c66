// DrawGUITexture through the built-in GUI shaders on both devices: the plain
// GUI texture, the clipping variants (a clip texture cuts the quad where its
// alpha falls to 0) and text from an Alpha8 glyph texture; also the shader
// warm-up over the loaded shaders.
#include "Runtime/camera/ShaderWarmup.h"
#include "Runtime/camera/tests/GUIDrawingGLFixture.h"

namespace
{
using namespace camera_gl_test;

Shader* g_GUIShader = nullptr;

class GUITextureGL : public GUIDrawingGL
{
protected:
    void SetUp() override
    {
        GUIDrawingGL::SetUp();
        if (HasFatalFailure())
            return;
        g_GUIShader = MakeShader(ReadBuiltinShader("Internal-GUITexture.shader"), false);
        SetGUITextureShaderFinder([] { return g_GUIShader; });
    }
    // A 4x4 texture whose texel (x, y) is (40x, 30y, 100, 255).
    Texture2D* MakePatternTexture()
    {
        return MakeTexture(4, 4, kTexFormatRGBA32, [](int x, int y, uint8_t* p) {
            p[0] = (uint8_t)(40 * x);
            p[1] = (uint8_t)(30 * y);
            p[2] = 100;
            p[3] = 255;
        });
    }
    Texture2D* MakeWhiteTexture()
    {
        return MakeTexture(4, 4, kTexFormatRGBA32, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = p[3] = 255; });
    }
    Kavra::Material* MakeBuiltinMaterial(const char* file)
    {
        Shader* shader = MakeShader(ReadBuiltinShader(file), false);
        EXPECT_TRUE(shader->IsSupported()) << file;
        return MakeMaterial(shader);
    }
    // The clip texture's left texel is inside (alpha 255), its right outside;
    // the clip matrix (a device built-in) puts the rectangle's right edge at
    // u = 0.5.
    void SetClip(Kavra::Material& material, const Rectf& clip)
    {
        Texture2D* texture = MakeTexture(2, 1, kTexFormatRGBA32, [](int x, int, uint8_t* p) {
            p[0] = p[1] = p[2] = 255;
            p[3] = x == 0 ? 255 : 0;
        });
        material.GetWritableProperties().SetTexture(FastPropertyName("_GUIClipTexture"), texture);
        Matrix4x4f m;
        m.Get(0, 0) = 0.5f / clip.width;
        m.Get(0, 3) = -clip.x * 0.5f / clip.width;
        m.Get(1, 1) = 0;
        m.Get(1, 3) = 0.5f;
        SetBuiltinMatrixByName(GetGfxDevice(), "_GUIClipTextureMatrix", m);
    }
};

TEST_P(GUITextureGL, Colour128ReproducesTheTexture)
{
    Texture2D* texture = MakePatternTexture();
    // Eight screen pixels per texel; the rectangle's top edge is the screen's.
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, ColorRGBA32(128, 128, 128, 128));
    const std::vector<uint8_t> pixels = Capture();
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx)
        {
            // Texture row 0 is the bottom of the drawn rectangle.
            const uint8_t* p = Pixel(pixels, tx * 8 + 4, kSize - 32 + ty * 8 + 4);
            EXPECT_EQ(p[0], 40 * tx) << tx << "," << ty;
            EXPECT_EQ(p[1], 30 * ty) << tx << "," << ty;
            EXPECT_EQ(p[2], 100);
        }
    // Outside the rectangle nothing was drawn.
    EXPECT_EQ(Pixel(pixels, 40, 10)[2], 255);
}

TEST_P(GUITextureGL, NullTextureIsReported)
{
    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 8, 8), nullptr, ColorRGBA32(128, 128, 128, 128));
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
}

TEST_P(GUITextureGL, BordersSendTheNineSlice)
{
    Texture2D* texture = MakePatternTexture();
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    ASSERT_NE(vbo, nullptr);
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, 1, 1, 1, 1, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(vbo->GetLastVertexCount(), 16);
    EXPECT_EQ(vbo->GetLastIndexCount(), 54);
    DrawGUITexture(Rectf(0, 0, 32, 32), texture, ColorRGBA32(128, 128, 128, 128));
    EXPECT_EQ(vbo->GetLastVertexCount(), 4);
    EXPECT_EQ(vbo->GetLastIndexCount(), 6);
}

TEST_P(GUITextureGL, ClipRectCutsAtItsEdge)
{
    Kavra::Material* material = MakeBuiltinMaterial("Internal-GUITextureClip.shader");
    SetClip(*material, Rectf(0, 0, 32, 64));
    // Vertex colour 255: the clip shader does not double.
    DrawGUITexture(Rectf(0, 0, 64, 64), MakeWhiteTexture(), ColorRGBA32(255, 0, 0, 255), material);
    const std::vector<uint8_t> pixels = Capture();
    for (int y : {4, 60})
    {
        EXPECT_EQ(Pixel(pixels, 4, y)[0], 255) << y;
        EXPECT_EQ(Pixel(pixels, 31, y)[0], 255) << "last column inside, row " << y;
        EXPECT_EQ(Pixel(pixels, 32, y)[0], 0) << "first column outside, row " << y;
        EXPECT_EQ(Pixel(pixels, 32, y)[2], 255) << y;
    }
}

TEST_P(GUITextureGL, BlitDiscardsOutsideTheClip)
{
    Kavra::Material* material = MakeBuiltinMaterial("Internal-GUITextureBlit.shader");
    SetClip(*material, Rectf(0, 0, 32, 64));
    // No blending: a half-transparent texel replaces the background.
    Texture2D* texture =
        MakeTexture(4, 4, kTexFormatRGBA32, [](int, int, uint8_t* p) { p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 128; });
    DrawGUITexture(Rectf(0, 0, 64, 64), texture, ColorRGBA32(255, 255, 255, 255), material);
    const std::vector<uint8_t> pixels = Capture();
    EXPECT_EQ(Pixel(pixels, 8, 8)[0], 255);
    EXPECT_EQ(Pixel(pixels, 8, 8)[2], 0);
    EXPECT_EQ(Pixel(pixels, 40, 8)[0], 0);
    EXPECT_EQ(Pixel(pixels, 40, 8)[2], 255);
}

TEST_P(GUITextureGL, Alpha8LabelTakesTheVertexColour)
{
    Kavra::Material* material = MakeBuiltinMaterial("Internal-GUITextureClipText.shader");
    material->GetWritableProperties().SetTexture(FastPropertyName("_GUIClipTexture"), MakeWhiteTexture());
    // Glyph coverage: the left half of the glyph is ink, the right half empty.
    Texture2D* glyph = MakeTexture(4, 4, kTexFormatAlpha8, [](int x, int, uint8_t* p) { p[0] = x < 2 ? 255 : 0; });
    DrawGUITexture(Rectf(0, 0, 32, 32), glyph, ColorRGBA32(200, 40, 90, 255), material);
    const std::vector<uint8_t> pixels = Capture();
    const uint8_t* ink = Pixel(pixels, 4, kSize - 16);
    EXPECT_NEAR(ink[0], 200, 1);
    EXPECT_NEAR(ink[1], 40, 1);
    EXPECT_NEAR(ink[2], 90, 1);
    const uint8_t* empty = Pixel(pixels, 28, kSize - 16);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[2], 255);
}

// Screen textures and GUI fills share one frame in the order they are drawn:
// whichever comes second covers the other where they overlap.
TEST_P(GUITextureGL, ScreenTexturesAndFillsKeepTheirDrawOrder)
{
    Kavra::Material* fill = MakeBuiltinMaterial("Internal-GUITextureClip.shader");
    fill->GetWritableProperties().SetTexture(FastPropertyName("_GUIClipTexture"), MakeWhiteTexture());
    Matrix4x4f everywhere;
    everywhere.SetIdentity();
    everywhere.Get(0, 0) = everywhere.Get(1, 1) = 0;
    everywhere.Get(0, 3) = everywhere.Get(1, 3) = 0.5f;
    SetBuiltinMatrixByName(GetGfxDevice(), "_GUIClipTextureMatrix", everywhere);
    Texture2D* white = MakeWhiteTexture();
    auto drawTexture = [&] { DrawGUITexture(Rectf(8, 8, 32, 32), white, ColorRGBA32(128, 0, 0, 128)); };
    auto drawFill = [&] { DrawGUITexture(Rectf(24, 24, 32, 32), white, ColorRGBA32(0, 255, 0, 255), fill); };
    const float blue[4] = {0, 0, 1, 1};
    for (const bool textureFirst : {true, false})
    {
        GetGfxDevice().Clear(kClearColor | kClearDepth, blue, 1.0f, 0);
        if (textureFirst)
            drawTexture(), drawFill();
        else
            drawFill(), drawTexture();
        const std::vector<uint8_t> pixels = Capture();
        // The overlap is GUI (24..40, 24..40); read-back rows count from the bottom.
        const uint8_t* overlap = Pixel(pixels, 32, kSize - 32);
        EXPECT_EQ(overlap[0], textureFirst ? 0 : 255) << "texture first: " << textureFirst;
        EXPECT_EQ(overlap[1], textureFirst ? 255 : 0) << "texture first: " << textureFirst;
        EXPECT_EQ(Pixel(pixels, 12, kSize - 12)[0], 255) << "texture alone, texture first: " << textureFirst;
        EXPECT_EQ(Pixel(pixels, 52, kSize - 52)[1], 255) << "fill alone, texture first: " << textureFirst;
    }
}

TEST_P(GUITextureGL, WarmupDrawsEachLoadedShaderOnce)
{
    MakeShader(ReadBuiltinShader("Internal-GUITextureClip.shader"), false);
    DynamicArray<int> ids;
    FindObjectIDsOfClass(Shader::GetClassIDStatic(), &ids);
    const int drawsBefore = GetGfxDevice().GetFrameStats().GetDrawStats().calls;
    const Matrix4x4f projection = GetGfxDevice().GetProjectionMatrix();
    WarmupAllShaders();
    const ShaderWarmupCounts counts = GetLastShaderWarmupCounts();
    EXPECT_EQ(counts.shaders, (int)ids.size());
    // One fixed-function pass or one program variant per shader here.
    EXPECT_EQ(counts.combinations, (int)ids.size());
    EXPECT_EQ(GetGfxDevice().GetFrameStats().GetDrawStats().calls - drawsBefore, counts.combinations);
    EXPECT_EQ(GetGfxDevice().GetProjectionMatrix(), projection);
    // A degenerate triangle leaves the frame as it was.
    EXPECT_EQ(Pixel(Capture(), 32, 32)[2], 255);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUITextureGL, ::testing::Values(2, 3), DeviceName);
} // namespace
