// GUI styles measured against a device that records what it draws: the draw
// rect and its rounding, culling, the state table and its colours, content
// placement, the clip texture, and text measured in a font of fixed advances.
#include <fstream>
#include <sstream>
#include <vector>

#include "Runtime/IMGUI/tests/GUIShaderLookup.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/graphics/BuiltinTextures.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"
#include "Runtime/text/TextMeshGenerator.h"
#include "Runtime/text/tests/TextTestSupport.h"

namespace
{
// Every drawn chunk of GUI vertices.
class RecordingVBO : public DynamicVBO
{
public:
    // Lends out the recorder's own vectors in place of device memory. They are refilled with blank
    // entries for each chunk, so nothing of the last one shows through, and the pointers hold
    // until the next call resizes them.
    bool GetChunkImpl(uint32_t channels, int maxVertices, int maxIndices, int, void** vertices, void** indices) override
    {
        m_LastChunkShaderChannelMask = channels;
        // The stride is that of GUIVertex whatever channels are asked for, so only code that
        // writes GUI vertices can draw through this recorder.
        m_LastChunkStride = sizeof(GUIVertex);
        m_Vertices.assign(size_t(maxVertices), GUIVertex());
        m_Indices.assign(size_t(maxIndices), 0);
        *vertices = m_Vertices.data();
        *indices = m_Indices.data();
        m_LendsChunk = 1;
        return true;
    }
    // Takes the counts really written, which may be below the maximum lent. DrawChunk relies on
    // them, so a chunk must be released before it is drawn.
    void ReleaseChunk(int vertices, int indices) override
    {
        m_LastChunkVertices = vertices;
        m_LastChunkIndices = indices;
        m_LendsChunk = 0;
    }
    void DrawChunk(const ChannelBindings&) override
    {
        // Copies the used front part of the chunk, because the buffer is overwritten by the next
        // one. The view is pushed along with it, so the same index finds a draw and its matrix.
        draws.emplace_back(m_Vertices.begin(), m_Vertices.begin() + m_LastChunkVertices);
        views.push_back(device->GetViewMatrix());
    }
    // The drawn quad's bounds and its first vertex's colour.
    Rectf Bounds(size_t draw) const
    {
        // Starts from limits turned inside out, so the first vertex sets all four. A draw without
        // vertices would give a rect of negative size.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const GUIVertex& v : draws[draw])
        {
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
        return Rectf(x0, y0, x1 - x0, y1 - y0);
    }

    std::vector<std::vector<GUIVertex>> draws;
    // The view matrix each draw was made with (text is placed by it).
    std::vector<Matrix4x4f> views;
    // Not owned; the device that contains this recorder sets it to itself, and DrawChunk needs it
    // set.
    const GfxDevice* device = nullptr;

private:
    std::vector<GUIVertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
};

// Hands out the recorder as its dynamic VBO and keeps the view matrix it is given, so that each
// draw can be stored with the matrix in force at the time. The recorder points back at the device,
// so a copied or moved device would leave that pointer on the old one.
class GUIRecordingDevice : public RecordingGfxDevice
{
public:
    GUIRecordingDevice() { vbo.device = this; }
    DynamicVBO* GetDynamicVBO() override { return &vbo; }
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    RecordingVBO vbo;

private:
    Matrix4x4f m_View = Matrix4x4f::identity;
};

// Returns the whole source as one string. A file that cannot be opened gives an empty string and
// no error here, so a wrong directory shows up only when the shader is made.
std::string ReadBuiltinShader(const char* name)
{
    std::ifstream in(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using gui_test::FindGUIShader;

// Opens an OnGUI call for a Repaint in SetUp and closes it in TearDown, so a test body can draw as
// a receiver would, with the draws landing in the recording device.
class GUIStyleDrawing : public materials_test::MaterialsFixture
{
protected:
    void SetUp() override
    {
        RegisterTextureClassesForTests();
        MaterialsFixture::SetUp();
        // The device is in place before the shaders and the manager are made, and the lookup knows
        // the shaders before the manager exists, so neither has to work without what it may ask
        // for.
        SetGfxDevice(&m_Device);
        for (const char* name :
             {"Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader", "Internal-GUITextureBlit.shader"})
        {
            m_Shaders.emplace_back(name, MakeShader(ReadBuiltinShader(name), false));
        }
        gui_test::g_GUIShaders = &m_Shaders;
        ResetGUIResourcesForTests(&FindGUIShader);
        CreateGUIManager();
        GUIState& state = GetGUIState();
        m_Event.type = kEventRepaint;
        // Far outside the rects the tests draw, so nothing counts as hovered until a test moves
        // the mouse.
        m_Event.mousePosition = Vector2f(-100, -100);
        // The state keeps a pointer to this member, so tests can change m_Event in place while the
        // call is open.
        state.SetCurrentEvent(&m_Event);
        state.m_ClipState.BeginOnGUI(m_Event);
        state.BeginOnGUI(m_List);
    }
    void TearDown() override
    {
        // Undone in reverse: the call ends before its manager goes, and the textures are destroyed
        // while the device is still set.
        GetGUIState().EndOnGUI();
        ReleaseGUIManager();
        ResetGUIResourcesForTests();
        for (Texture2D* t : m_Textures)
            DestroyTestTexture(t);
        SetGfxDevice(nullptr);
        MaterialsFixture::TearDown();
    }
    Texture2D* Texture(int width, int height)
    {
        Texture2D* t = NewTestTexture();
        t->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        // Remembered for TearDown, so a test may keep just the instance ID and drop the pointer.
        m_Textures.push_back(t);
        return t;
    }
    std::vector<std::vector<GUIVertex>>& Draws() { return m_Device.vbo.draws; }

    GUIRecordingDevice m_Device;
    std::vector<std::pair<std::string, Shader*>> m_Shaders;
    std::vector<Texture2D*> m_Textures;
    EventRecord m_Event;
    ObjectGUIState m_List;
};

TEST_F(GUIStyleDrawing, DrawRectIsRoundedAndFixedSizesWin)
{
    GUIStyle style;
    style.states[kStyleNormal].background.instanceID = Texture(8, 8)->GetInstanceID();
    struct Case
    {
        Rectf rect;
        float fixedWidth;
        Rectf drawn;
    };
    // The edges are rounded and the size follows from them. In the second case x goes from 10.4 to
    // 10 and the right edge from 30.4 to 30; y goes from 4.6 to 5 and the bottom from 14.6 to 15,
    // so the size stays 20 x 10.
    const Case cases[] = {
        {Rectf(10.5f, 4, 20, 10), 0, Rectf(11, 4, 20, 10)},    // Nearest(30.5) - 11
        {Rectf(10.4f, 4.6f, 20, 10), 0, Rectf(10, 5, 20, 10)}, //
        {Rectf(0, 0, 30, 10), 100, Rectf(0, 0, 100, 10)},      // fixed width whatever the rect
    };
    for (const Case& c : cases)
    {
        style.fixedWidth = c.fixedWidth;
        // The recorder adds to its list with each draw, so it is emptied for index 0 to mean this
        // case.
        Draws().clear();
        style.Draw(GetGUIState(), c.rect, GUIContent(), false, false, false, false);
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(m_Device.vbo.Bounds(0), c.drawn) << c.rect.x << " fixed " << c.fixedWidth;
    }
}

TEST_F(GUIStyleDrawing, RectsBelowOrAboveTheVisibleRectAreCulled)
{
    GUIState& state = GetGUIState();
    state.m_ClipState.Push(m_Event, Rectf(0, 0, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    GUIStyle style;
    style.states[kStyleNormal].background.instanceID = Texture(8, 8)->GetInstanceID();
    struct Case
    {
        Rectf rect;
        bool drawn;
    };
    // The visible rect ends at y 50. A top at 51 is past it, and -12 plus 10 ends at -2, above it.
    // Only the vertical position culls: the rect at x 500 is still drawn.
    const Case cases[] = {{Rectf(0, 51, 10, 10), false},
                          {Rectf(0, -12, 10, 10), false},
                          {Rectf(0, 50, 10, 10), true},    // touching the bottom edge
                          {Rectf(500, 10, 10, 10), true}}; // far right: the clip texture hides it
    for (const Case& c : cases)
    {
        Draws().clear();
        style.Draw(state, c.rect, GUIContent(), false, false, false, false);
        EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u) << c.rect.x << "," << c.rect.y;
    }
    state.m_ClipState.Pop(m_Event);
}

TEST_F(GUIStyleDrawing, StateTable)
{
    GUIStyle style;
    // A state counts as having a look once it has a background, so the states not given one here,
    // such as focused and on-active, must fall back to others.
    auto give = [&](int state) { style.states[state].background.instanceID = Texture(4, 4)->GetInstanceID(); };
    give(kStyleNormal);
    give(kStyleOnNormal);
    give(kStyleOnHover);
    give(kStyleActive);
    give(kStyleHover);
    GUIState& state = GetGUIState();
    struct Case
    {
        bool enabled, hover, active, on, focus;
        int expected;
    };
    // Disabled rows ignore hover, active and focus but still heed on, which is why the last one
    // gives on-normal and not normal.
    const Case cases[] = {
        {true, true, false, false, false, kStyleHover},
        {true, false, false, false, false, kStyleNormal},
        {true, true, true, false, false, kStyleActive},
        {true, false, true, false, false, kStyleNormal},   // active counts only with hover
        {true, false, false, false, true, kStyleHover},    // no focused look: hover's, mouse or not
        {true, true, false, true, false, kStyleOnHover},   // on-hover without a hover look of its own
        {true, false, false, true, false, kStyleOnNormal}, //
        {true, true, true, true, false, kStyleOnHover},    // no on-active look
        {false, true, true, false, true, kStyleNormal},    // disabled
        {false, true, false, true, false, kStyleOnNormal}, //
    };
    for (const Case& c : cases)
    {
        state.m_OnGUIState.enabled = c.enabled;
        const GUIStyleState& look = style.GetStyleState(state, c.hover, c.active, c.on, c.focus);
        // Addresses are compared, so the entry itself must come back and not one that merely looks
        // the same.
        EXPECT_EQ(&look, &style.states[c.expected]) << "enabled " << c.enabled << " hover " << c.hover << " active "
                                                    << c.active << " on " << c.on << " focus " << c.focus;
    }
    // Without an on-hover look, hover while on draws on normal; off, normal.
    style.states[kStyleOnHover].background.instanceID = 0;
    style.states[kStyleHover].background.instanceID = 0;
    state.m_OnGUIState.enabled = 1;
    EXPECT_EQ(&style.GetStyleState(state, true, false, true, false), &style.states[kStyleOnNormal]);
    EXPECT_EQ(&style.GetStyleState(state, true, false, false, false), &style.states[kStyleNormal]);

    // A disabled GUI draws at half alpha.
    for (int enabled : {1, 0})
    {
        state.m_OnGUIState.enabled = enabled;
        Draws().clear();
        style.Draw(state, Rectf(0, 0, 10, 10), GUIContent(), false, false, false, false);
        ASSERT_EQ(Draws().size(), 1u);
        // Half of 255 is 127.5, stored as 128.
        EXPECT_EQ(Draws()[0][0].color.a, enabled ? 255 : 128);
    }
    state.m_OnGUIState.enabled = 1;
}

TEST_F(GUIStyleDrawing, ImageIsScaledToFitBesideTheText)
{
    // 64 x 64 image left of 50-pixel text in a 100 x 32 content rect.
    const GUIContentPlacement placed =
        PlaceGUIContent(Rectf(0, 0, 100, 32), Vector2f(64, 64), Vector2f(50, 16), kImageLeft, 0, Vector2f(0, 0));
    // The 64-high image is halved to fit 32 rows. The text starts one pixel after it, at 33, and 8
    // down, which centres its 16 rows on the image's 32. The size is 32 + 50 = 82, without that
    // pixel.
    EXPECT_EQ(placed.imageRect, Rectf(0, 0, 32, 32));
    EXPECT_EQ(placed.textRect.x, 33.0f);
    EXPECT_EQ(placed.textRect.y, 8.0f);
    EXPECT_EQ(placed.size, Vector2f(82, 32));

    struct Case
    {
        int imagePosition;
        int alignment;
        Rectf image;
        Rectf text;
    };
    // Centring gives (100 - 16) / 2 = 42 for the image above, (100 - 50) / 2 = 25 for its text and
    // (100 - 32) / 2 = 34 for the image alone. Lower right puts the text at 100 - 50 and 32 - 16.
    const Case cases[] = {
        {kImageAbove, 4, Rectf(42, 0, 16, 16), Rectf(25, 16, 50, 16)}, // the text's 16 rows leave 16 for the image
        {kImageOnly, 4, Rectf(34, 0, 32, 32), Rectf(0, 0, 0, 0)},      // centred
        {kTextOnly, 8, Rectf(0, 0, 0, 0), Rectf(50, 16, 50, 16)},      // lower right
        {kImageLeft, 99, Rectf(0, 0, 32, 32), Rectf(33, 8, 50, 16)}    // unknown alignment: upper left
    };
    for (const Case& c : cases)
    {
        const GUIContentPlacement p = PlaceGUIContent(Rectf(0, 0, 100, 32), Vector2f(64, 64), Vector2f(50, 16),
                                                      c.imagePosition, c.alignment, Vector2f(0, 0));
        EXPECT_EQ(p.imageRect, c.image) << c.imagePosition;
        EXPECT_EQ(p.textRect, c.text) << c.imagePosition;
    }

    // Drawn: the image comes at 32 x 32 in the style's padding.
    GUIStyle style;
    style.padding.left = 4;
    style.padding.top = 2;
    GUIContent content;
    content.image = Texture(64, 64)->GetInstanceID();
    style.Draw(GetGUIState(), Rectf(10, 10, 108, 34), content, false, false, false, false);
    ASSERT_EQ(Draws().size(), 1u);
    // Padding moves the content to (14, 12) and leaves 32 rows of the 34, so the 64 x 64 image is
    // halved. There is no background and no text, hence the single draw.
    EXPECT_EQ(m_Device.vbo.Bounds(0), Rectf(14, 12, 32, 32));
}

TEST_F(GUIStyleDrawing, ClipTextureIsTransparentOnItsBorder)
{
    Texture2D* clip = InitializeGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_EQ(clip, InitializeGUIClipTexture()) << "made once";
    const UInt8* texels = clip->GetRawImageData();
    struct Case
    {
        int x, y, alpha;
    };
    // One byte a texel in rows of 16, so (15, 7) is byte 127. Texels 1 to 14 each way are opaque,
    // and the outermost ring is 0.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 255}, Case{14, 14, 255}, Case{15, 7, 0}, Case{7, 15, 0},
                          Case{15, 15, 0}, Case{8, 0, 0}})
        EXPECT_EQ(texels[c.y * 16 + c.x], c.alpha) << c.x << "," << c.y;
}

TEST_F(GUIStyleDrawing, DrawWithControlIDSetsMouseUseAndTooltips)
{
    GUIState& state = GetGUIState();
    GUIStyle style;
    GUIContent content;
    content.tooltip = UTF16String("tip");
    m_Event.mousePosition = Vector2f(5, 5);
    // Begun again after the mouse was moved, so the clip state works from the new position and not
    // from the far-off one of SetUp.
    state.m_ClipState.BeginOnGUI(m_Event);
    state.m_MouseUsed = 0;
    // The mouse at (5, 5) is over the rect, so the mouse is used and its tooltip set. Control 7
    // does not have the keyboard yet, so there is no key tooltip.
    style.DrawWithControlID(state, Rectf(0, 0, 10, 10), content, 7, false);
    EXPECT_EQ(state.m_MouseUsed, 1);
    EXPECT_TRUE(state.m_OnGUIState.hasMouseTooltip);
    EXPECT_FALSE(state.m_OnGUIState.hasKeyTooltip);
    // Clears the tooltip of the first draw, so the checks below speak of the second alone. There
    // the rect starts at x 20, away from the mouse, and only the keyboard focus counts.
    state.m_OnGUIState.EndCall();
    state.m_KeyboardControl = 7;
    style.DrawWithControlID(state, Rectf(20, 0, 10, 10), content, 7, false);
    EXPECT_FALSE(state.m_OnGUIState.hasMouseTooltip);
    EXPECT_TRUE(state.m_OnGUIState.hasKeyTooltip);
    state.m_KeyboardControl = 0;
}

TEST_F(GUIStyleDrawing, BuiltinSkinSlotsOutsideTheTableAreNull)
{
    LogCapture quiet;
    // An index below zero and ones too high must both give null, not a read beside the table.
    for (int index : {-1, 3, 1000})
        EXPECT_EQ(GetBuiltinSkin(index), nullptr) << index;
}

TEST_F(GUIStyleDrawing, NullContentWarnsEachTimeAndIsEmpty)
{
    LogCapture log;
    GUIContent content;
    // Filled in first, to show that a null content empties the native one and does not leave old
    // values in it.
    content.text = UTF16String("old");
    content.image = 5;
    ManagedGUIContentToNative(nullptr, content);
    ManagedGUIContentToNative(nullptr, content);
    EXPECT_EQ(log.CountContaining("GUIContent is null. Use GUIContent.none."), 2u);
    EXPECT_TRUE(content.text.IsEmpty());
    EXPECT_EQ(content.image, 0);
}

TEST(GUIStyleRecord, NewStyleDefaults)
{
    GUIStyle style;
    EXPECT_TRUE(style.richText);
    EXPECT_FALSE(style.wordWrap);
    EXPECT_TRUE(style.stretchWidth);
    EXPECT_FALSE(style.stretchHeight);
    // Each state starts without a background and with opaque black text, so a new style draws text
    // but no box.
    for (int i = 0; i < kStyleStateCount; ++i)
    {
        EXPECT_EQ(style.states[i].background.instanceID, 0);
        EXPECT_EQ(style.states[i].textColor, ColorRGBAf(0, 0, 0, 1));
    }
    // The offset comes back as the style's own field and not a copy, so a write through it would
    // change the style.
    EXPECT_EQ(&style.GetOffset(kStylePadding), &style.padding);
}
// Text measured with a font whose glyphs are 10 wide, spaces 5, lines 20.
class GUIStyleMeasuring : public GUIStyleDrawing
{
protected:
    void SetUp() override
    {
        // The base goes first, as text needs the device and the manager it sets up.
        GUIStyleDrawing::SetUp();
        InitTextTests();
        SetTextMeshFrameForTests(1);
        m_Font = NewBlockTestFont();
        // The style holds an instance ID and not a pointer, so it can find out that its font is
        // gone and fall back.
        m_Style.font.instanceID = m_Font->GetInstanceID();
    }
    void TearDown() override
    {
        // The cached text goes while its font still exists.
        ClearTextMeshGenerators();
        SetTextMeshFrameForTests(-1);
        // Tests that destroy the font themselves set the pointer to null, so it is not destroyed
        // twice.
        if (m_Font)
            DestroyTestFont(m_Font);
        GUIStyleDrawing::TearDown();
    }
    static GUIContent Text(const char* text)
    {
        GUIContent content;
        content.text = UTF16String(text);
        return content;
    }
    Font* m_Font = nullptr;
    GUIStyle m_Style;
};

TEST_F(GUIStyleMeasuring, MinimumAndMaximumWidths)
{
    m_Style.padding.left = 3;
    m_Style.padding.right = 4;
    const GUIContent twenty = Text("abcdefghijklmnopqrst"); // 200 wide
    struct Case
    {
        bool wordWrap;
        float fixedWidth;
        float min, max;
    };
    // Padding adds 3 + 4 = 7. Wrapped text may shrink to 32 + 7 = 39 but asks for up to 207;
    // unwrapped text needs 207 both ways. A fixed width replaces both values and takes no padding
    // on top.
    for (const Case& c : {Case{true, 0, 32 + 7, 200 + 7}, Case{false, 0, 207, 207}, Case{true, 50, 50, 50}})
    {
        m_Style.wordWrap = c.wordWrap;
        m_Style.fixedWidth = c.fixedWidth;
        // Preset to a width no case expects, so a value left unwritten would fail.
        float min = -1, max = -1;
        m_Style.CalcMinMaxWidth(twenty, min, max);
        EXPECT_EQ(min, c.min) << "wrap " << c.wordWrap << " fixed " << c.fixedWidth;
        EXPECT_EQ(max, c.max) << "wrap " << c.wordWrap << " fixed " << c.fixedWidth;
    }
}

TEST_F(GUIStyleMeasuring, SizesAndHeights)
{
    m_Style.padding.top = 2;
    m_Style.padding.bottom = 2;
    EXPECT_EQ(m_Style.CalcSize(Text("abcde")).x, 50.0f);
    EXPECT_EQ(m_Style.CalcSize(Text("")).y, 20.0f + 4.0f) << "no content: one line of the font";
    EXPECT_EQ(m_Style.GetLineHeight(), 20.0f);
    // Wrapped at the width less the padding: three words of 30 in 70 take two lines.
    m_Style.wordWrap = true;
    const float oneLine = m_Style.CalcHeight(Text("abc def ghi"), 200);
    // The padding of 4 counts once however many lines there are, so it is taken off before
    // doubling and put back. Two words and a space are 65 wide and fit in 70; all three need 100.
    EXPECT_EQ(m_Style.CalcHeight(Text("abc def ghi"), 70), 2 * (oneLine - 4) + 4);
    // A fixed height is returned as it is, with neither the wrapping nor the padding in it.
    m_Style.fixedHeight = 33;
    EXPECT_EQ(m_Style.CalcHeight(Text("abc def ghi"), 70), 33.0f);
}

TEST_F(GUIStyleMeasuring, CharactersThatFitWithinAWidth)
{
    m_Style.padding.left = 5;
    struct Case
    {
        const char* text;
        float width;
        int fit;
    };
    // The left padding comes off first: 40 - 5 = 35 holds three characters of 10, while a fourth
    // would need 40. An unknown width is told by -1, apart from the 0 of an empty text.
    const Case cases[] = {
        {"abcdef", 40, 3},       // 35 available: the fourth character passes it
        {"abc", 1000, 3},        // all of it
        {"", 10, 0},             // nothing to fit
        {"ab\xc3\xa9", 1000, -1} // a character the font has no width for
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Style.GetNumCharactersThatFitWithinWidth(UTF16String(c.text), c.width), c.fit) << c.text;
}

TEST_F(GUIStyleMeasuring, WithoutAFontNothingIsMeasuredOrDrawn)
{
    DestroyTestFont(m_Font);
    m_Font = nullptr;
    // The lookup now finds nothing, so the built-in font is missing as well as the style's own;
    // otherwise the style would fall back to it and still measure.
    ResetGUIResourcesForTests([](const char*, int) -> Object* { return nullptr; });
    LogCapture quiet;
    EXPECT_EQ(m_Style.CalcSize(Text("abc")).x, 0.0f);
    m_Style.Draw(GetGUIState(), Rectf(0, 0, 100, 20), Text("abc"), false, false, false, false);
    EXPECT_TRUE(Draws().empty());
    // Without a font the position is (0, 0), not the corner of the rect.
    EXPECT_EQ(m_Style.GetCursorPixelPosition(GetGUIState(), Rectf(0, 0, 100, 20), Text("abc"), 2), Vector2f(0, 0));
}

TEST_F(GUIStyleMeasuring, CursorPositionsFollowTheText)
{
    m_Style.padding.left = 4;
    m_Style.contentOffset = Vector2f(1, 0);
    const Rectf rect(10, 0, 200, 20);
    const GUIContent content = Text("abcd");
    struct Case
    {
        int index;
        float x;
    };
    // The text starts at 10 + 4 + 1 = 15, from the rect, the padding and the content offset, and
    // each character adds 10. An index past the end, like 99, stops after the fourth character at
    // 55.
    for (const Case& c : {Case{0, 15}, Case{2, 35}, Case{4, 55}, Case{99, 55}})
        EXPECT_EQ(m_Style.GetCursorPixelPosition(GetGUIState(), rect, content, c.index).x, c.x) << c.index;
    // The way back: 37 is 22 into the text, nearest the boundary after two characters. A point
    // beyond the text gives its length, 4.
    EXPECT_EQ(m_Style.GetCursorStringIndex(GetGUIState(), rect, content, Vector2f(37, 5)), 2);
    EXPECT_EQ(m_Style.GetCursorStringIndex(GetGUIState(), rect, content, Vector2f(500, 5)), 4);
}

TEST_F(GUIStyleMeasuring, TextIsDrawnCentredInItsRect)
{
    m_Style.alignment = 4; // middle centre
    m_Style.Draw(GetGUIState(), Rectf(10, 0, 100, 40), Text("abcd"), false, false, false, false);
    ASSERT_EQ(Draws().size(), 1u) << "no background: the text alone";
    // The glyphs sit in the layout's coordinates; the view matrix moves them.
    Rectf glyphs = m_Device.vbo.Bounds(0);
    // Column 3 holds the matrix's translation, which is added to get from the layout's coordinates
    // to the screen.
    glyphs.x += m_Device.vbo.views[0].Get(0, 3);
    glyphs.y += m_Device.vbo.views[0].Get(1, 3);
    // The rect runs from 10 to 110. Four glyphs of 10 should lie from 40 to 80, so the gap of 30
    // on the left must match the one on the right.
    EXPECT_NEAR(glyphs.x - 10, 110 - (glyphs.x + glyphs.width), 1.0f) << "centred across";
    // The 20-pixel line is centred down the 40-pixel rect.
    EXPECT_GE(glyphs.y, 10.0f);
    EXPECT_LE(glyphs.y + glyphs.height, 30.0f);
    EXPECT_EQ(GetGfxDevice().GetViewMatrix().Get(0, 3), 0.0f) << "the view matrix is restored";
}

// A global because the font lookup below is a plain function pointer, made from a lambda that
// cannot capture a local.
Font* g_BuiltinTestFont = nullptr;

TEST_F(GUIStyleMeasuring, FontsFallBackFromTheStyleToTheDefaultToTheBuiltIn)
{
    g_BuiltinTestFont = NewBlockTestFont(12);
    Font* custom = NewBlockTestFont(7);
    ResetGUIResourcesForTests([](const char* name, int) -> Object* {
        return std::string(name) == "Arial.ttf" ? g_BuiltinTestFont : nullptr;
    });
    GUIStyle plain;
    // This style has no font of its own and no default is set, so the lookup by name decides.
    EXPECT_EQ(plain.GetCurrentFont(), g_BuiltinTestFont);
    GUIStyle::SetDefaultFont(custom);
    EXPECT_EQ(plain.GetCurrentFont(), custom);
    // Also takes the custom font out of use as the default before it is destroyed at the end of
    // the test.
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(plain.GetCurrentFont(), g_BuiltinTestFont) << "null goes back to the built-in font";
    EXPECT_EQ(m_Style.GetCurrentFont(), m_Font);
    // The style still carries the ID of the destroyed font, which must no longer resolve to
    // anything.
    DestroyTestFont(m_Font);
    m_Font = nullptr;
    EXPECT_EQ(m_Style.GetCurrentFont(), g_BuiltinTestFont) << "a destroyed font falls back";
    DestroyTestFont(custom);
    DestroyTestFont(g_BuiltinTestFont);
}

TEST_F(GUIStyleMeasuring, CursorAndSelectionAreWhiteRectsOverTheText)
{
    // The cursor and the selection are plain filled rects over a built-in texture, which this test
    // has to set up itself and clean up at its end.
    InitializeBuiltinTextures();
    const Rectf rect(0, 0, 200, 40);
    const GUIContent content = Text("abcd");
    const ColorRGBAf red(1, 0, 0, 1);
    m_Style.DrawCursor(GetGUIState(), rect, content, 2, red);
    m_Style.DrawWithTextSelection(GetGUIState(), rect, content, false, false, false, true, false, 1, 3, red, red);
    ASSERT_EQ(Draws().size(), 3u) << "cursor, selection, text";
    // Two characters of 10 put the cursor at x 20, one pixel wide and as high as the 20-pixel
    // line.
    EXPECT_EQ(m_Device.vbo.Bounds(0), Rectf(20, 0, 1, 20)) << "one pixel before the third character";
    // Characters 1 to 3 span x 10 to 30, and the rect is one pixel wider, 21. It is drawn before
    // the text, which therefore stays readable on top.
    EXPECT_EQ(m_Device.vbo.Bounds(1), Rectf(10, 0, 21, 20)) << "from the second to the fourth character";
    // Composing: a line under the composed characters, the cursor at the end.
    Draws().clear();
    m_Style.DrawWithTextSelection(GetGUIState(), rect, content, false, false, false, true, true, 1, 3, red, red);
    ASSERT_EQ(Draws().size(), 3u) << "underline, cursor, text";
    // The underline is the last row of the 20-pixel line, y 19, and spans exactly the two
    // characters. The cursor stands at x 30, after them.
    EXPECT_EQ(m_Device.vbo.Bounds(0), Rectf(10, 19, 20, 1));
    EXPECT_EQ(m_Device.vbo.Bounds(1), Rectf(30, 0, 1, 20));
    Draws().clear();
    GetGUIState().m_OnGUIState.enabled = 0;
    m_Style.DrawCursor(GetGUIState(), rect, content, 2, red);
    GetGUIState().m_OnGUIState.enabled = 1;
    // The cursor is left out altogether when disabled, unlike a background, which is still drawn
    // at half alpha.
    EXPECT_TRUE(Draws().empty()) << "nothing while the GUI is disabled";
    CleanupBuiltinTextures();
}

} // namespace
