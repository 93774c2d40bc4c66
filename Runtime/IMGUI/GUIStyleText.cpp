#include "Runtime/IMGUI/GUIStyleText.h"

#include "Runtime/text/UTF16String.h"

// Text layout joins here once the layout generator and its cache exist;
// until then there is no text to draw or measure, as without a font.
bool LayOutGUIText(const UTF16String&, Font*, int, float, bool, ColorRGBA32, int, int, GUIStyleText& out)
{
    out = GUIStyleText();
    return false;
}

void DrawGUIText(Font&, const Rectf&, const GUIStyleText&)
{
}

Vector2f GetGUITextCursorPosition(const GUIStyleText&, const Rectf&, int)
{
    return Vector2f(0.0f, 0.0f);
}

int GetGUITextCursorIndex(const GUIStyleText&, const Rectf&, Vector2f)
{
    return 0;
}
