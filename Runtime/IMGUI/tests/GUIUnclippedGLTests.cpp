// Quads wholly inside the GUI clip skip the clip texture: the blend
// material's twin must draw exactly the pixels the clip shader draws, and
// only quads whose every covered pixel centre reads an inner clip texel may
// take it.
#include "Runtime/IMGUI/tests/GUIShaderLookup.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/camera/tests/GUIDrawingGLFixture.h"

namespace
{
using namespace camera_gl_test;

using gui_test::FindGUIShader;

class GUIUnclippedGL : public GUIDrawingGL
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function only. The macro makes
        // this one stop as well, before it builds shaders on a fixture that failed to start.
        ASSERT_NO_FATAL_FAILURE(GUIDrawingGL::SetUp());
        m_Shaders.emplace_back("Internal-GUITextureClip.shader",
                               MakeShader(ReadBuiltinShader("Internal-GUITextureClip.shader"), false));
        // The lookup reaches the shaders through this global, so it is set before the reset that
        // installs FindGUIShader. It points at a member, which is why TearDown clears it.
        gui_test::g_GUIShaders = &m_Shaders;
        ResetGUIResourcesForTests(&FindGUIShader);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the GUI resources are reset while the shader list is still in
        // place, and the base fixture goes last.
        ResetGUIResourcesForTests();
        gui_test::g_GUIShaders = nullptr;
        GUIDrawingGL::TearDown();
    }
    void Clear()
    {
        // Full blue marks untouched background; the pixel checks below look for 255 in the blue
        // channel.
        const float blue[4] = {0, 0, 1, 1};
        GetGfxDevice().Clear(kClearColor, blue, 1.0f, 0);
    }
    std::vector<std::pair<std::string, Shader*>> m_Shaders;
};

TEST_P(GUIUnclippedGL, OnlyQuadsWhoseCentresReadInnerTexelsQualify)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f rotated = Matrix4x4f::identity;
    // A single off-diagonal term makes this a shear, which is enough to stop the quad being
    // axis-aligned.
    rotated.Get(0, 1) = 0.1f;
    Matrix4x4f doubled = Matrix4x4f::identity;
    doubled.Get(0, 0) = doubled.Get(1, 1) = 2.0f;
    struct Case
    {
        const char* what;
        Rectf visible;
        Rectf quad;
        const Matrix4x4f* world;
        bool inside;
    };
    // Rectangles are x, y, width, height, so a 48 wide clip at 8 ends at 56. The quad over the
    // right edge ends at 40 + 17 = 57 and fails by one pixel. In the half-pixel case the edge is 8
    // + 40.5 = 48.5, the very centre of column 48. Doubling takes the scaled quads to (5 + 20) * 2
    // = 50, inside, and (5 + 24) * 2 = 58, outside.
    const Case cases[] = {
        {"well inside", Rectf(8, 8, 48, 48), Rectf(16, 16, 16, 16), nullptr, true},
        {"the clip itself", Rectf(8, 8, 48, 48), Rectf(8, 8, 48, 48), nullptr, true},
        {"mirrored inside", Rectf(8, 8, 48, 48), Rectf(40, 16, -16, 16), nullptr, true},
        {"over the right edge", Rectf(8, 8, 48, 48), Rectf(40, 16, 17, 16), nullptr, false},
        {"over the top edge", Rectf(8, 8, 48, 48), Rectf(16, 7, 16, 16), nullptr, false},
        {"outside", Rectf(8, 8, 20, 20), Rectf(40, 40, 8, 8), nullptr, false},
        // A pixel centre on the clip's half-pixel edge reads the border texel.
        {"centre on a half-pixel edge", Rectf(8, 8, 40.5f, 48), Rectf(8, 8, 40.5f, 16), nullptr, false},
        {"nothing visible", Rectf(0, 0, 0, 0), Rectf(8, 8, 8, 8), nullptr, false},
        {"rotated", Rectf(8, 8, 48, 48), Rectf(16, 16, 8, 8), &rotated, false},
        // The world matrix scales the quad into the clip's view-space rect.
        {"scaled inside", Rectf(8, 8, 48, 48), Rectf(5, 5, 20, 20), &doubled, true},
        {"scaled out", Rectf(8, 8, 48, 48), Rectf(5, 5, 24, 20), &doubled, false},
    };
    for (const Case& c : cases)
    {
        device.SetWorldMatrix((c.world ? *c.world : Matrix4x4f::identity).GetPtr());
        SetGUIClipTextureMatrix(c.visible);
        // The corners are passed unsorted: the mirrored quad gives 40 as its first x and 24 as its
        // second.
        EXPECT_EQ(
            GUIQuadInsideClipTexture(device, c.quad.x, c.quad.y, c.quad.x + c.quad.width, c.quad.y + c.quad.height),
            c.inside)
            << c.what;
    }
    // The last case leaves the doubling matrix on the device.
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

TEST_P(GUIUnclippedGL, TwinDrawsTheClipShadersPixels)
{
    Kavra::Material* blend = GetGUIBlendMaterial();
    ASSERT_NE(blend, nullptr);
    ASSERT_NE(GetGUIUnclippedTwin(blend), nullptr);
    EXPECT_EQ(GetGUIUnclippedTwin(nullptr), nullptr);
    // Alpha runs from 120 to 240, so no texel is opaque and a difference in blending would show in
    // the capture.
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, [](int x, int y, uint8_t* p) {
        p[0] = (uint8_t)(60 * x), p[1] = (uint8_t)(50 * y), p[2] = 90, p[3] = (uint8_t)(120 + 40 * x);
    });
    // Inside, exactly the clip, across its edge, and a sliced quad inside.
    const Rectf visible(6, 6, 44.5f, 50);
    // The clip ends at 6 + 44.5 = 50.5, the centre of column 50. The quad equal to the clip is
    // therefore the half-pixel case that the test above expects to be refused, not a candidate for
    // the twin.
    auto draw = [&] {
        Clear();
        SetGUIClipTextureMatrix(visible);
        DrawGUITexture(Rectf(10, 10, 20, 12), texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(255, 200, 100, 230),
                       blend);
        DrawGUITexture(visible, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(90, 255, 255, 120), blend);
        DrawGUITexture(Rectf(30, 40, 30, 20), texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(255, 255, 255, 255),
                       blend);
        DrawGUITexture(Rectf(12, 28, 24, 16), texture, Rectf(0, 0, 1, 1), 2, 2, 2, 2, ColorRGBA32(200, 255, 40, 200),
                       blend);
        return Capture();
    };
    const std::vector<uint8_t> withTwin = draw();
    // Without a finder the same scene is drawn through the clip shader alone, which gives the
    // reference image. The pass with the twin comes first because the test does not put the finder
    // back.
    SetGUIUnclippedTwinFinder(nullptr);
    const std::vector<uint8_t> clipOnly = draw();
    EXPECT_EQ(withTwin, clipOnly);
    // The quad across the edge stays cut: column 50 lies outside the clip.
    EXPECT_EQ(Pixel(withTwin, 52, kSize - 45)[2], 255);
    // The third quad covers columns 30 to 60. Column 45 is inside the clip and must be painted,
    // whereas 52 is past 50.5 and keeps the background.
    EXPECT_NE(Pixel(withTwin, 45, kSize - 45)[2], 255);
}

// The twin replaces one particular shader, so a blend material that now holds another must get
// null, or its quads would be drawn with the wrong one.
TEST_P(GUIUnclippedGL, NoTwinOnceTheBlendShaderChanges)
{
    Kavra::Material* blend = GetGUIBlendMaterial();
    ASSERT_NE(blend, nullptr);
    blend->SetShader(MakeShader(ReadBuiltinShader("Internal-GUITextureBlit.shader"), false));
    EXPECT_EQ(GetGUIUnclippedTwin(blend), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Devices, GUIUnclippedGL, ::testing::Values(2, 3), DeviceName);
} // namespace
