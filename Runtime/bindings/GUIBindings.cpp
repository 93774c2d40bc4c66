// KavraEngine.GUI, GUIUtility, GUIClip, GUILayoutUtility and GUISettings:
// static calls on the one GUI state.
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/bindings/BindingHelpers.h"
#include "Runtime/bindings/GUIBindingHelpers.h"
#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/shaders/Material.h"

namespace
{
// Shorthand for the one GUI state that controls, windows and control IDs work on. It returns a
// reference, so an assignment such as the one to m_KeyboardControl below changes the shared state
// itself and not a copy.
GUIState& State()
{
    return GetGUIState();
}

// The per-call part inside the same GUI state. Colours, the changed and enabled flags, depth,
// tooltips and the pending control name are read and written here.
OnGUIState& Call()
{
    return GetGUIState().m_OnGUIState;
}

// The clip state is a member of the GUI state too, so windows and controls that receive State()
// see whatever clips scripts have set up through these calls.
GUIClipState& Clip()
{
    return GetGUIState().m_ClipState;
}

// The clip calls that change the clip state (Push, Pop, Reapply, SetMatrix) take this event as
// their first argument. The ones that read or convert do without it.
EventRecord& Event()
{
    return GetGUIState().GetCurrentEvent();
}

// Converts in two steps, managed string to C++ string and then to UTF-16. The intermediate string
// is a temporary that lives until the end of the return expression, so its view stays valid while
// the UTF-16 string is built.
UTF16String ManagedToUTF16(MonoString* text)
{
    return UTF16String(BindingStringToCpp(text).view());
}

// ---- GUI: the per-call state

template<ColorRGBAf OnGUIState::*Field>
void GUI_GetColor(ColorRGBAf* value)
{
    *value = Call().*Field;
}

// The field is a template argument, so one body serves color, backgroundColor and contentColor,
// and each instantiation is a separate function whose address the call table can hold. Colours
// cross the border by pointer, in both directions.
template<ColorRGBAf OnGUIState::*Field>
void GUI_SetColor(const ColorRGBAf* value)
{
    Call().*Field = *value;
}

// The flags are ints while MonoBoolean is a single byte. Comparing with 0 first keeps the answer
// right for every int: a stored 256 would be cut to 0 by a plain conversion.
template<int OnGUIState::*Field>
MonoBoolean GUI_GetFlag()
{
    return Call().*Field != 0;
}

// Stores exactly 1 or 0, whichever non-zero byte the managed side passes for true.
template<int OnGUIState::*Field>
void GUI_SetFlag(MonoBoolean value)
{
    Call().*Field = value ? 1 : 0;
}

int GUI_get_depth()
{
    return Call().depth;
}

// Taken as given, with no range check; negative depths are stored too.
void GUI_set_depth(int depth)
{
    Call().depth = depth;
}

// The mouse tooltip if set, else the keyboard one; null when empty.
MonoString* GUI_Internal_GetTooltip()
{
    const OnGUIState& call = Call();
    // The has flags decide, not the texts. With both flags set, the mouse tooltip is returned and
    // the keyboard one stays hidden.
    if (call.hasMouseTooltip)
        return call.mouseTooltip.ToManaged();
    return call.hasKeyTooltip ? call.keyTooltip.ToManaged() : nullptr;
}

// Fills both tooltips, so that Internal_GetTooltip and Internal_GetMouseTooltip agree afterwards.
// Setting just the keyboard one would let an older mouse tooltip win in the getter.
void GUI_Internal_SetTooltip(MonoString* value)
{
    const UTF16String tooltip = ManagedToUTF16(value);
    Call().SetMouseTooltip(tooltip);
    Call().SetKeyTooltip(tooltip);
}

// Leaves the keyboard tooltip out: when just that one is set, this returns null while
// Internal_GetTooltip returns its text.
MonoString* GUI_Internal_GetMouseTooltip()
{
    return Call().hasMouseTooltip ? Call().mouseTooltip.ToManaged() : nullptr;
}

// ---- GUI: controls

void GUI_INTERNAL_CALL_DoLabel(const Rectf* position, MonoObject* content, void* style)
{
    // Resolved on a line of its own so that a null style raises before the content is converted.
    // As arguments of one call, the two could be evaluated in either order, and the shared
    // temporary content might already be overwritten.
    const GUIStyle& native = StyleFromPointerOrRaise(style);
    // The converted content is a shared temporary. It holds this label until the next conversion,
    // so nothing may keep a reference to it beyond the call.
    DoLabel(State(), *position, ManagedGUIContentToTemp(content), native);
}

// Unlike the toggle below, the button gets no control ID from the managed side. Style check and
// content conversion follow the same order as for the label.
MonoBoolean GUI_INTERNAL_CALL_DoButton(const Rectf* position, MonoObject* content, void* style)
{
    const GUIStyle& native = StyleFromPointerOrRaise(style);
    return DoButton(State(), *position, ManagedGUIContentToTemp(content), native);
}

MonoBoolean GUI_INTERNAL_CALL_DoToggle(const Rectf* position, int id, MonoBoolean value, MonoObject* content,
                                       void* style)
{
    const GUIStyle& native = StyleFromPointerOrRaise(style);
    // The native function takes the ID last, whereas the managed call passes it second. The value
    // is reduced to a bool before it goes in, and the returned state goes back to the script,
    // which has to store it itself.
    return DoToggle(State(), *position, value != 0, ManagedGUIContentToTemp(content), native, id);
}

void GUI_InitializeGUIClipTexture()
{
    InitializeGUIClipTexture();
}

// The material belongs to the native GUI resources; the script gets the managed wrapper for it,
// not a copy.
MonoObject* GUI_get_blendMaterial()
{
    return GetManagedWrapper(GetGUIBlendMaterial());
}

MonoObject* GUI_get_blitMaterial()
{
    return GetManagedWrapper(GetGUIBlitMaterial());
}

// The pending name goes into the per-call state, while the two calls below, which ask for or move
// the focus by name, go through the whole GUI state.
void GUI_SetNextControlName(MonoString* name)
{
    Call().SetNextControlName(BindingStringToCpp(name).view());
}

MonoString* GUI_GetNameOfFocusedControl()
{
    // The returned name is a temporary that lives until NewManagedString has finished reading its
    // view.
    return NewManagedString(State().GetNameOfFocusedControl().view());
}

void GUI_FocusControl(MonoString* name)
{
    State().FocusControl(BindingStringToCpp(name).view());
}

// A fixed answer: the table has no setter for it, so scripts always see true.
MonoBoolean GUI_get_usePageScrollbars()
{
    return 1;
}

// Stands behind three managed calls that have no work to do here: InternalRepaintEditorWindow,
// UpdateUndoName and Internal_ExitGUI. They still need an entry, because Mono fails a call to an
// internal method that it can't resolve.
void NothingInThePlayer()
{
}

// ---- GUI: windows

GUIContent WindowTitle(MonoObject* content)
{
    // A title gets a content of its own, returned by value, instead of the shared temporary the
    // controls use. A control drawn while the window call is still running converts into that
    // temporary and would otherwise replace the title.
    GUIContent title;
    ManagedGUIContentToNative(content, title);
    return title;
}

Rectf GUI_INTERNAL_CALL_DoModalWindow(int id, const Rectf* rect, MonoObject* function, MonoObject* content,
                                      MonoObject* style, MonoObject* skin)
{
    // The last two arguments are forceRect and the modal flag, as a comparison with the plain
    // window below shows. A modal window has no forceRect choice for the script; it is fixed to
    // true.
    return DoWindow(State(), id, *rect, function, WindowTitle(content), style, skin, true, true);
}

// Function, style and skin are handed on as managed objects. Here the style is therefore not a
// native pointer, and StyleFromPointerOrRaise has no part in it.
Rectf GUI_INTERNAL_CALL_DoWindow(int id, const Rectf* rect, MonoObject* function, MonoObject* title, MonoObject* style,
                                 MonoObject* skin, MonoBoolean forceRect)
{
    return DoWindow(State(), id, *rect, function, WindowTitle(title), style, skin, forceRect != 0, false);
}

void GUI_INTERNAL_CALL_DragWindow(const Rectf* rect)
{
    DragWindow(State(), *rect);
}

void GUI_BringWindowToFront(int id)
{
    BringWindowToFront(State(), id);
}

void GUI_BringWindowToBack(int id)
{
    BringWindowToBack(State(), id);
}

void GUI_FocusWindow(int id)
{
    FocusWindow(State(), id);
}

void GUI_UnfocusWindow()
{
    // The ID -1 stands for no window, so taking the focus away is the same call as giving it.
    FocusWindow(State(), -1);
}

void GUI_Internal_BeginWindows()
{
    // The two flags are fixed here and scripts can't choose them. The matching end call below
    // works on the same GUI state.
    BeginWindows(State(), false, true);
}

void GUI_Internal_EndWindows()
{
    EndWindows(State(), true);
}

// The window rect calls are registered under GUILayoutUtility although they use the same window
// functions and the same IDs as the GUI group above.
Rectf GUILayoutUtility_Internal_GetWindowRect(int id)
{
    return GetWindowRect(State(), id);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf* rect)
{
    MoveWindow(State(), id, *rect);
}

Rectf GUILayoutUtility_GetWindowsBounds()
{
    return GetWindowsBounds(State());
}

// ---- GUIUtility

int GUIUtility_GetControlID(int hint, int focusType)
{
    // This form passes no rectangle. The next one calls the overload of the same function that
    // takes one, so both draw their IDs from the same GUI state.
    return State().GetControlID(hint, focusType);
}

int GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focusType, const Rectf* rect)
{
    return State().GetControlID(hint, focusType, *rect);
}

int GUIUtility_GetPermanentControlID()
{
    return State().GetPermanentControlID();
}

int GUIUtility_Internal_GetHotControl()
{
    // The hot control lives in the permanent state, not in the GUI state that holds the keyboard
    // control below. Getter and setter must keep using the same one of the two, or a control that
    // grabs the mouse would not find its own ID again.
    return GetGUIPermanentState().hotControl;
}

void GUIUtility_Internal_SetHotControl(int id)
{
    GetGUIPermanentState().hotControl = id;
}

int GUIUtility_get_keyboardControl()
{
    return State().m_KeyboardControl;
}

void GUIUtility_set_keyboardControl(int id)
{
    // Written directly, with no check that a control with this ID exists.
    State().m_KeyboardControl = id;
}

void GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean value)
{
    // Without a GUI manager the value is dropped silently, as there is nobody to remember it.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(value != 0);
}

MonoString* GUIUtility_get_systemCopyBuffer()
{
    return NewManagedString(GetCopyBuffer().view());
}

// Text passes through a C++ string in both directions, so scripts and the clipboard share no
// string object.
void GUIUtility_set_systemCopyBuffer(MonoString* value)
{
    SetCopyBuffer(BindingStringToCpp(value).view());
}

// A skin's managed object: the script instance of its scriptable object.
MonoObject* SkinObject(Object* skin)
{
    // The cast gives null both for a null skin and for an object that is not a MonoBehaviour.
    // Either way the plain wrapper below answers instead.
    if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(skin))
        return behaviour->GetInstance();
    return GetManagedWrapper(skin);
}

// The argument is unnamed and ignored: whatever number the script passes, it gets the same default
// skin.
MonoObject* GUIUtility_Internal_GetDefaultSkin(int)
{
    return SkinObject(GetDefaultSkin());
}

MonoObject* GUIUtility_Internal_GetBuiltinSkin(int index)
{
    // The index is not checked here; GetBuiltinSkin receives it as the script gave it.
    return SkinObject(GetBuiltinSkin(index));
}

// Read-only for scripts: the table registers no setter.
int GUIUtility_Internal_GetGUIDepth()
{
    return State().m_OnGUIDepth;
}

MonoBoolean GUIUtility_get_mouseUsed()
{
    // Kept as an int in the GUI state, hence the comparison here and the 1 or 0 in the setter.
    return State().m_MouseUsed != 0;
}

void GUIUtility_set_mouseUsed(MonoBoolean value)
{
    State().m_MouseUsed = value ? 1 : 0;
}

MonoBoolean GUIUtility_get_hasModalWindow()
{
    return HasModalWindow(State());
}

MonoBoolean GUIUtility_get_textFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    // Without an input manager the answer is false. The setter below drops its value in that case,
    // so setting true and reading back then gives false.
    return input && input->GetTextFieldInput();
}

void GUIUtility_set_textFieldInput(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

// ---- GUIClip

void GUIClip_INTERNAL_CALL_Push(const Rectf* rect, const Vector2f* scroll, const Vector2f* renderOffset,
                                MonoBoolean resetOffset)
{
    // Everything but the flag arrives by pointer and is passed on by value or reference. Push and
    // Pop change the same clip state and must be paired, or later controls are drawn with the
    // wrong clip.
    Clip().Push(Event(), *rect, *scroll, *renderOffset, resetOffset != 0);
}

void GUIClip_Pop()
{
    Clip().Pop(Event());
}

// Not the same query as get_topmostRect further down: this one calls GetTopRect, the other
// GetTopmostRect. The names are easy to swap in the table, and both have the same signature, so
// the compiler would not notice.
Rectf GUIClip_GetTopRect()
{
    return Clip().GetTopRect();
}

MonoBoolean GUIClip_get_enabled()
{
    return Clip().GetEnabled();
}

void GUIClip_INTERNAL_CALL_Unclip_Vector2(Vector2f* point)
{
    *point = Clip().Unclip(*point);
}

Rectf GUIClip_get_topmostRect()
{
    return Clip().GetTopmostRect();
}

// Converts in place. The pointer is both input and output: the old rectangle is read by the call
// before the assignment replaces it. The other Clip and Unclip bindings work the same way.
void GUIClip_INTERNAL_CALL_Unclip_Rect(Rectf* rect)
{
    *rect = Clip().Unclip(*rect);
}

void GUIClip_INTERNAL_CALL_Clip_Vector2(Vector2f* point)
{
    *point = Clip().Clip(*point);
}

void GUIClip_INTERNAL_CALL_Internal_Clip_Rect(Rectf* rect)
{
    *rect = Clip().Clip(*rect);
}

void GUIClip_Reapply()
{
    Clip().Reapply(Event());
}

Matrix4x4f GUIClip_GetMatrix()
{
    return Clip().GetMatrix();
}

// Goes through SetMatrix with the current event rather than storing a matrix, as changing the
// matrix is an operation on the clip state and the event together. The getter needs no event.
void GUIClip_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix)
{
    Clip().SetMatrix(Event(), *matrix);
}

Rectf GUIClip_get_visibleRect()
{
    return Clip().GetVisibleRect();
}

// The pointer is output alone here, in contrast to the in-place conversions above; what it held
// before is not read.
void GUIClip_Internal_GetAbsoluteMousePosition(Vector2f* value)
{
    *value = Clip().GetAbsoluteMousePosition();
}

float GUISettings_Internal_GetCursorFlashSpeed()
{
    // A constant, not a stored setting, so every script reads the same speed.
    return 2.0f;
}

// Each entry ties a function, given as a template argument, to the full managed name in the form
// Class::Method. The names must match the managed declarations letter for letter, since the
// compiler can't check a string; a misspelt one leaves that managed call without a target.
const InternalCallEntry kGUICalls[] = {
    InternalCall<&GUI_GetColor<&OnGUIState::color>>("KavraEngine.GUI::INTERNAL_get_color"),
    InternalCall<&GUI_SetColor<&OnGUIState::color>>("KavraEngine.GUI::INTERNAL_set_color"),
    InternalCall<&GUI_GetColor<&OnGUIState::backgroundColor>>("KavraEngine.GUI::INTERNAL_get_backgroundColor"),
    InternalCall<&GUI_SetColor<&OnGUIState::backgroundColor>>("KavraEngine.GUI::INTERNAL_set_backgroundColor"),
    InternalCall<&GUI_GetColor<&OnGUIState::contentColor>>("KavraEngine.GUI::INTERNAL_get_contentColor"),
    InternalCall<&GUI_SetColor<&OnGUIState::contentColor>>("KavraEngine.GUI::INTERNAL_set_contentColor"),
    InternalCall<&GUI_GetFlag<&OnGUIState::changed>>("KavraEngine.GUI::get_changed"),
    InternalCall<&GUI_SetFlag<&OnGUIState::changed>>("KavraEngine.GUI::set_changed"),
    InternalCall<&GUI_GetFlag<&OnGUIState::enabled>>("KavraEngine.GUI::get_enabled"),
    InternalCall<&GUI_SetFlag<&OnGUIState::enabled>>("KavraEngine.GUI::set_enabled"),
    InternalCall<&GUI_Internal_GetTooltip>("KavraEngine.GUI::Internal_GetTooltip"),
    InternalCall<&GUI_Internal_SetTooltip>("KavraEngine.GUI::Internal_SetTooltip"),
    InternalCall<&GUI_Internal_GetMouseTooltip>("KavraEngine.GUI::Internal_GetMouseTooltip"),
    InternalCall<&GUI_get_depth>("KavraEngine.GUI::get_depth"),
    InternalCall<&GUI_set_depth>("KavraEngine.GUI::set_depth"),
    InternalCall<&GUI_INTERNAL_CALL_DoLabel>("KavraEngine.GUI::INTERNAL_CALL_DoLabel"),
    InternalCall<&GUI_InitializeGUIClipTexture>("KavraEngine.GUI::InitializeGUIClipTexture"),
    InternalCall<&GUI_get_blendMaterial>("KavraEngine.GUI::get_blendMaterial"),
    InternalCall<&GUI_get_blitMaterial>("KavraEngine.GUI::get_blitMaterial"),
    InternalCall<&GUI_INTERNAL_CALL_DoButton>("KavraEngine.GUI::INTERNAL_CALL_DoButton"),
    InternalCall<&GUI_SetNextControlName>("KavraEngine.GUI::SetNextControlName"),
    InternalCall<&GUI_GetNameOfFocusedControl>("KavraEngine.GUI::GetNameOfFocusedControl"),
    InternalCall<&GUI_FocusControl>("KavraEngine.GUI::FocusControl"),
    InternalCall<&GUI_INTERNAL_CALL_DoToggle>("KavraEngine.GUI::INTERNAL_CALL_DoToggle"),
    InternalCall<&GUI_get_usePageScrollbars>("KavraEngine.GUI::get_usePageScrollbars"),
    InternalCall<&NothingInThePlayer>("KavraEngine.GUI::InternalRepaintEditorWindow"),
    InternalCall<&GUI_INTERNAL_CALL_DoModalWindow>("KavraEngine.GUI::INTERNAL_CALL_DoModalWindow"),
    InternalCall<&GUI_INTERNAL_CALL_DoWindow>("KavraEngine.GUI::INTERNAL_CALL_DoWindow"),
    InternalCall<&GUI_INTERNAL_CALL_DragWindow>("KavraEngine.GUI::INTERNAL_CALL_DragWindow"),
    InternalCall<&GUI_BringWindowToFront>("KavraEngine.GUI::BringWindowToFront"),
    InternalCall<&GUI_BringWindowToBack>("KavraEngine.GUI::BringWindowToBack"),
    InternalCall<&GUI_FocusWindow>("KavraEngine.GUI::FocusWindow"),
    InternalCall<&GUI_UnfocusWindow>("KavraEngine.GUI::UnfocusWindow"),
    InternalCall<&GUI_Internal_BeginWindows>("KavraEngine.GUI::Internal_BeginWindows"),
    InternalCall<&GUI_Internal_EndWindows>("KavraEngine.GUI::Internal_EndWindows"),
};

// These functions take IDs and rectangles of the windows that the GUI group creates.
const InternalCallEntry kGUILayoutUtilityCalls[] = {
    InternalCall<&GUILayoutUtility_Internal_GetWindowRect>("KavraEngine.GUILayoutUtility::Internal_GetWindowRect"),
    InternalCall<&GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow>(
        "KavraEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow"),
    InternalCall<&GUILayoutUtility_GetWindowsBounds>("KavraEngine.GUILayoutUtility::GetWindowsBounds"),
};

// Two of these entries point to the empty function, UpdateUndoName and Internal_ExitGUI. One
// function may stand behind several names, since each entry carries its own string.
const InternalCallEntry kGUIUtilityCalls[] = {
    InternalCall<&GUIUtility_GetControlID>("KavraEngine.GUIUtility::GetControlID"),
    InternalCall<&GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2>(
        "KavraEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2"),
    InternalCall<&GUIUtility_GetPermanentControlID>("KavraEngine.GUIUtility::GetPermanentControlID"),
    InternalCall<&GUIUtility_Internal_GetHotControl>("KavraEngine.GUIUtility::Internal_GetHotControl"),
    InternalCall<&GUIUtility_Internal_SetHotControl>("KavraEngine.GUIUtility::Internal_SetHotControl"),
    InternalCall<&NothingInThePlayer>("KavraEngine.GUIUtility::UpdateUndoName"),
    InternalCall<&GUIUtility_get_keyboardControl>("KavraEngine.GUIUtility::get_keyboardControl"),
    InternalCall<&GUIUtility_set_keyboardControl>("KavraEngine.GUIUtility::set_keyboardControl"),
    InternalCall<&GUIUtility_SetDidGUIWindowsEatLastEvent>("KavraEngine.GUIUtility::SetDidGUIWindowsEatLastEvent"),
    InternalCall<&GUIUtility_get_systemCopyBuffer>("KavraEngine.GUIUtility::get_systemCopyBuffer"),
    InternalCall<&GUIUtility_set_systemCopyBuffer>("KavraEngine.GUIUtility::set_systemCopyBuffer"),
    InternalCall<&GUIUtility_Internal_GetDefaultSkin>("KavraEngine.GUIUtility::Internal_GetDefaultSkin"),
    InternalCall<&GUIUtility_Internal_GetBuiltinSkin>("KavraEngine.GUIUtility::Internal_GetBuiltinSkin"),
    InternalCall<&NothingInThePlayer>("KavraEngine.GUIUtility::Internal_ExitGUI"),
    InternalCall<&GUIUtility_Internal_GetGUIDepth>("KavraEngine.GUIUtility::Internal_GetGUIDepth"),
    InternalCall<&GUIUtility_get_mouseUsed>("KavraEngine.GUIUtility::get_mouseUsed"),
    InternalCall<&GUIUtility_set_mouseUsed>("KavraEngine.GUIUtility::set_mouseUsed"),
    InternalCall<&GUIUtility_get_hasModalWindow>("KavraEngine.GUIUtility::get_hasModalWindow"),
    InternalCall<&GUIUtility_get_textFieldInput>("KavraEngine.GUIUtility::get_textFieldInput"),
    InternalCall<&GUIUtility_set_textFieldInput>("KavraEngine.GUIUtility::set_textFieldInput"),
};

// The Vector2 and Rect forms of Clip and Unclip have separate managed names, because a lookup by
// name alone could not tell overloads apart.
const InternalCallEntry kGUIClipCalls[] = {
    InternalCall<&GUIClip_INTERNAL_CALL_Push>("KavraEngine.GUIClip::INTERNAL_CALL_Push"),
    InternalCall<&GUIClip_Pop>("KavraEngine.GUIClip::Pop"),
    InternalCall<&GUIClip_GetTopRect>("KavraEngine.GUIClip::GetTopRect"),
    InternalCall<&GUIClip_get_enabled>("KavraEngine.GUIClip::get_enabled"),
    InternalCall<&GUIClip_INTERNAL_CALL_Unclip_Vector2>("KavraEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2"),
    InternalCall<&GUIClip_get_topmostRect>("KavraEngine.GUIClip::get_topmostRect"),
    InternalCall<&GUIClip_INTERNAL_CALL_Unclip_Rect>("KavraEngine.GUIClip::INTERNAL_CALL_Unclip_Rect"),
    InternalCall<&GUIClip_INTERNAL_CALL_Clip_Vector2>("KavraEngine.GUIClip::INTERNAL_CALL_Clip_Vector2"),
    InternalCall<&GUIClip_INTERNAL_CALL_Internal_Clip_Rect>("KavraEngine.GUIClip::INTERNAL_CALL_Internal_Clip_Rect"),
    InternalCall<&GUIClip_Reapply>("KavraEngine.GUIClip::Reapply"),
    InternalCall<&GUIClip_GetMatrix>("KavraEngine.GUIClip::GetMatrix"),
    InternalCall<&GUIClip_INTERNAL_CALL_SetMatrix>("KavraEngine.GUIClip::INTERNAL_CALL_SetMatrix"),
    InternalCall<&GUIClip_get_visibleRect>("KavraEngine.GUIClip::get_visibleRect"),
    InternalCall<&GUIClip_Internal_GetAbsoluteMousePosition>("KavraEngine.GUIClip::Internal_GetAbsoluteMousePosition"),
};

const InternalCallEntry kGUISettingsCalls[] = {
    InternalCall<&GUISettings_Internal_GetCursorFlashSpeed>("KavraEngine.GUISettings::Internal_GetCursorFlashSpeed"),
};
} // namespace

// The tables sit in the unnamed namespace and are visible in this file alone, so these
// registrations must stay here with them. A new table needs a line of its own.
KAVRA_INTERNAL_CALL_TABLE(GUI, kGUICalls);
KAVRA_INTERNAL_CALL_TABLE(GUILayoutUtility, kGUILayoutUtilityCalls);
KAVRA_INTERNAL_CALL_TABLE(GUIUtility, kGUIUtilityCalls);
KAVRA_INTERNAL_CALL_TABLE(GUIClip, kGUIClipCalls);
KAVRA_INTERNAL_CALL_TABLE(GUISettings, kGUISettingsCalls);
