#pragma once
// The text of GUI styles: one laid-out run per text, font, wrap width,
// colour and settings, found again in the text layout cache in later
// frames, and its drawing and cursor queries.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"

class Font;
class UTF16String;

struct GUIStyleText
{
    void* generator = nullptr;
    Vector2f size{0.0f, 0.0f};
};

// False (and no generator) without a font or text. A wrap width of 0 or
// less does not wrap.
bool LayOutGUIText(const UTF16String& text, Font* font, int alignment, float wrapWidth, bool richText,
                   ColorRGBA32 color, int fontSize, int fontStyle, GUIStyleText& out);
// Draws the run with the GUI text material into the text rect.
void DrawGUIText(Font& font, const Rectf& textRect, const GUIStyleText& text);
// Cursor position of a character index, and the index nearest a point, in
// the rect the text was laid out for.
Vector2f GetGUITextCursorPosition(const GUIStyleText& text, const Rectf& rect, int index);
int GetGUITextCursorIndex(const GUIStyleText& text, const Rectf& rect, Vector2f point);
