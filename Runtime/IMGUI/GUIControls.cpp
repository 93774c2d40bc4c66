/*
 * Handles one event for a label, button or toggle. Button and toggle share Press, which makes the
 * control hot on mouse down, keeps it hot through drags and decides on mouse up whether it was a
 * click. The hot control in GUIState is what links these separate calls, so a control must come
 * back with the same ID for each event.
 */
#include "Runtime/IMGUI/GUIControls.h"

namespace
{
bool MouseInRect(const GUIState& state, const Rectf& r)
{
    const Vector2f& p = state.GetCurrentEvent().mousePosition;
    // The right and bottom edges are outside, so of two controls that touch, only one gets the
    // press.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

void Use(GUIState& state)
{
    state.GetCurrentEvent().type = kEventUsed;
}

// The button's state machine; the drawing of the caller's look on Repaint.
bool Press(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int id, bool on)
{
    EventRecord& event = state.GetCurrentEvent();
    bool clicked = false;
    switch (GetEventTypeForControl(state, event.type, id))
    {
    case kEventMouseDown:
        if (MouseInRect(state, rect))
        {
            state.SetHotControl(id);
            Use(state);
        }
        break;
    case kEventMouseUp:
        if (state.GetHotControl() == id)
        {
            // The release is used up wherever it happens, but counts as a click only inside the
            // rect.
            state.SetHotControl(0);
            Use(state);
            clicked = MouseInRect(state, rect);
        }
        break;
    case kEventMouseDrag:
        if (state.GetHotControl() == id)
            Use(state);
        break;
    case kEventKeyDown:
        if (event.character == ' ' && state.m_KeyboardControl == id)
        {
            Use(state);
            clicked = true;
        }
        break;
    case kEventRepaint: style.DrawWithControlID(state, rect, content, id, on); break;
    default: break;
    }
    if (clicked)
        state.m_OnGUIState.changed = 1;
    return clicked;
}
} // namespace

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // Other events neither draw nor set the tooltip.
    if (state.GetCurrentEvent().type != kEventRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    if (content.tooltip.IsEmpty() || !MouseInRect(state, rect))
        return;
    // The mouse can be over a part of the label that the clip cuts off, which must not show a
    // tooltip.
    const Rectf& visible = state.m_ClipState.GetVisibleRect();
    if (MouseInRect(state, visible))
        state.m_OnGUIState.SetMouseTooltip(content.tooltip);
}

bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int id = state.GetControlID(kButtonHint, kFocusNative, rect);
    return ButtonControl(state, rect, content, style, id);
}

bool ButtonControl(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int id)
{
    return Press(state, rect, content, style, id, false);
}

bool DoToggle(GUIState& state, const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style, int id)
{
    // The old value is what Repaint draws; a click shows once the caller passes the new value back
    // in.
    return Press(state, rect, content, style, id, value) ? !value : value;
}
