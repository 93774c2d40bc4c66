#pragma once
// The native record behind the script GUIStyle: eight state looks, four
// offsets and the text settings, and the drawing and measuring of content
// (text, image, tooltip) with it. The record is the one script fields
// serialize, with the clip offset, which is not serialized.
#include <cmath>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/text/UTF16String.h"

class Font;
class Texture;
struct GUIStyleText;

typedef ScriptRectOffsetRecord RectOffset;
typedef ScriptGUIStyleStateRecord GUIStyleState;

enum GUIStyleStateIndex
{
    kStyleNormal = 0,
    kStyleHover = 1,
    kStyleActive = 2,
    kStyleFocused = 3,
    kStyleOnNormal = 4,
    kStyleOnHover = 5,
    kStyleOnActive = 6,
    kStyleOnFocused = 7,
    kStyleStateCount = 8,
};

enum GUIStyleOffsetIndex
{
    kStyleBorder = 0,
    kStyleMargin = 1,
    kStylePadding = 2,
    kStyleOverflow = 3,
    kStyleOffsetCount = 4,
};

enum ImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// What a control shows: text, tooltip and an image (a texture's instance
// ID, 0 for none).
struct GUIContent
{
    UTF16String text;
    UTF16String tooltip;
    int image = 0;
};

// Where an image and a text go inside a content rect; zero rects when a part
// is not placed.
struct GUIContentPlacement
{
    Rectf imageRect;
    Rectf textRect;
    Vector2f size;
};

// Scales the image to fit beside, above or instead of the text, and places
// both by the alignment (text anchor 0..8) and the content offset.
GUIContentPlacement PlaceGUIContent(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize, int imagePosition,
                                    int alignment, Vector2f contentOffset);

// The horizontal and vertical fractions of a text anchor; (0, 0) outside 0..8.
Vector2f GetAlignmentFractions(int alignment);

// The style's operations over the record script fields serialize. It adds
// no data: a record made anywhere is a style.
class GUIStyle : public ScriptGUIStyleRecord
{
public:
    static GUIStyle& From(ScriptGUIStyleRecord& record) { return static_cast<GUIStyle&>(record); }
    static GUIStyle* From(void* record) { return static_cast<GUIStyle*>(static_cast<ScriptGUIStyleRecord*>(record)); }

    GUIStyleState& GetState(int index) { return states[index]; }
    RectOffset& GetOffset(int index);
    const RectOffset& GetOffset(int index) const { return const_cast<GUIStyle*>(this)->GetOffset(index); }

    // Drawing does not look at the event type; the Repaint set-up of the
    // clip stack decides where it lands.
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
              bool keyboardFocus) const;
    // Hover, active and focus from the control's ID; sets the mouse-used
    // flag and the tooltips.
    void DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int controlID, bool on) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active,
                               bool on, bool keyboardFocus, bool drawAsComposition, int firstIndex, int lastIndex,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int index,
                    const ColorRGBAf& cursorColor) const;

    const GUIStyleState& GetStyleState(const GUIState& state, bool hover, bool active, bool on,
                                       bool keyboardFocus) const;

    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;
    float GetLineHeight() const;
    int GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const;
    Vector2f GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                    int index) const;
    int GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content, Vector2f point) const;

    // The style's font, else the default font, else the built-in one.
    Font* GetCurrentFont() const;
    // Null goes back to the built-in "Arial.ttf".
    static void SetDefaultFont(Font* font);

private:
    void DrawBackground(GUIState& state, const Rectf& drawRect, const GUIStyleState& look) const;
    void DrawContent(GUIState& state, const Rectf& drawRect, const GUIContent& content,
                     const GUIStyleState& look) const;
    void DrawCompositionUnderline(GUIState& state, const Rectf& drawRect, const GUIContent& content, int first,
                                  int last, const ColorRGBAf& color) const;
    void DrawSelection(GUIState& state, const Rectf& drawRect, const GUIContent& content, int first, int last,
                       const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor, bool endAdjust) const;
    Rectf RemovePadding(const Rectf& r) const;
    // The style's text in the rect: wrapped at the content width when the
    // style wraps (less a scaled image on the left). False without a font,
    // text or, when wrapping, for image-only styles.
    bool LayOutText(const Rectf& rect, const GUIContent& content, ColorRGBA32 color, GUIStyleText& out,
                    Font** fontOut = nullptr) const;
    ColorRGBAf GetMeasuringColor(const GUIState& state) const;
};

// Rounding of pixel-correct GUI layout.
inline float GUINearest(float v)
{
    return std::floor(v + 0.5f);
}

// Whether a texture instance ID resolves to a live texture (loading it).
Texture* ResolveGUITexture(int instanceID);

static_assert(sizeof(GUIStyle) == sizeof(ScriptGUIStyleRecord), "a style is its record");
