#pragma once
// The three controls the script GUI class runs natively because they are
// the most frequent: label, button and toggle. They show the pattern every
// control follows: take a control ID, read the event as the control sees it,
// take and release the hot control on mouse events, draw on Repaint.
#include "Runtime/IMGUI/GUIStyle.h"

void DoLabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
// True when clicked (press and release inside, or space as keyboard control).
bool DoButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
bool ButtonControl(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int id);
// The new value: negated by a click.
bool DoToggle(GUIState& state, const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style, int id);

// The hint of the native button's control IDs.
constexpr int kButtonHint = 2001146706;
