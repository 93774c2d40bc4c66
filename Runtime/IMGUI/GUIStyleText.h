#pragma once
// The text of GUI styles: one entry of the text-mesh cache per text, font,
// wrap width, colour and settings (found again in later frames), and its
// drawing and cursor queries in a GUI rect.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"

class Font;
class TextMeshGenerator;
class UTF16String;

// Valid until the next drawing call: a cache collection may free the entry.
struct GUIStyleText
{
    TextMeshGenerator* generator = nullptr;
    Vector2f size{0.0f, 0.0f};
};

// False (and no generator) without a font or text. A wrap width of 0 or
// less does not wrap. The alignment is the text anchor 0..8.
bool LayOutGUIText(const UTF16String& text, Font* font, int alignment, float wrapWidth, bool richText,
                   ColorRGBA32 color, int fontSize, int fontStyle, GUIStyleText& out);
// Draws the entry with the GUI text material into the text rect.
void DrawGUIText(Font& font, const Rectf& textRect, const GUIStyleText& text);
// Cursor position of a character index, and the index nearest a point, in
// the rect the text was laid out for.
Vector2f GetGUITextCursorPosition(const GUIStyleText& text, const Rectf& rect, int index);
int GetGUITextCursorIndex(const GUIStyleText& text, const Rectf& rect, Vector2f point);
