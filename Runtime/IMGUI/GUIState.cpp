/*
 * Matches the controls of each GUI call with lasting IDs and keeps the focus, names and event
 * rules around them. BeginOnGUI binds a behaviour's list; until EndOnGUI, control requests walk
 * its records and, on key presses, gather the Tab neighbours that CycleKeyboardFocus reads.
 * GUIKeyboardState holds the focus, windows and names between events and moves them into the state
 * and back.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
LabelledPtr<GUIState, kMemManager> g_State;
} // namespace

// GUIState only points at this object, so after a release and a new CreateGUIState the IDs go on
// counting and the hot control is kept.
GUIPermanentState& GetGUIPermanentState()
{
    // Created with the first GUI state, never freed: IDs are never reused.
    static GUIPermanentState* state = new (KAVRA_MALLOC(kMemManager, sizeof(GUIPermanentState))) GUIPermanentState();
    return *state;
}

// ---- Per-call state -------------------------------------------------------------------

void OnGUIState::SetNextControlName(std::string_view name)
{
    hasNextControlName = true;
    nextControlName = name;
}

void OnGUIState::SetMouseTooltip(const UTF16String& tooltip)
{
    hasMouseTooltip = true;
    mouseTooltip = tooltip;
}

void OnGUIState::SetKeyTooltip(const UTF16String& tooltip)
{
    hasKeyTooltip = true;
    keyTooltip = tooltip;
}

void OnGUIState::EndCall()
{
    // A name that no control took must not pass to the first control of the next call.
    hasNextControlName = false;
    nextControlName.clear();
    hasMouseTooltip = hasKeyTooltip = false;
    mouseTooltip.Clear();
    keyTooltip.Clear();
}

// ---- Control IDs ----------------------------------------------------------------------

void ObjectGUIState::BeginOnGUI()
{
    // The records stay and only the cursor goes back, so the same requests in the same order get
    // the same IDs in the next event.
    cursor = 0;
    tabState = kTabSearching;
    firstFocusable = lastFocusable = previousFocusable = nextFocusable = -1;
    hasKeyboardControl = 0;
}

// Looks for the hint from the cursor on, never behind it. With hints 10, 20, 30 recorded as IDs 5,
// 6, 7, requests for 10 and 30 give 5 and 7; a request for 20 after that finds nothing and appends
// a record with a new ID. A miss puts the cursor at the end, so later requests in the same event
// append too.
int ObjectGUIState::GetIDForHint(GUIState& state, int hint, bool focusable)
{
    // A control skipped in this event leaves its record for the next one.
    for (size_t i = size_t(cursor); i < records.size(); ++i)
    {
        if (records[i].hint != hint)
            continue;
        cursor = int(i) + 1;
        if (records[i].id != 0)
            return records[i].id;
        break;
    }
    GUIControlRecord record = {};
    record.hint = hint;
    record.id = state.GetPermanentControlID();
    record.focusable = focusable ? 1 : 0;
    record.rect = Rectf(-1, -1, -1, -1);
    records.push_back(record);
    cursor = int(records.size());
    return record.id;
}

int ObjectGUIState::GetControlID(GUIState& state, int hint, int focusType)
{
    const EventRecord& event = state.GetCurrentEvent();
    if (event.type == kEventUsed)
        return -1;
    const bool focusable = IsKeyboardFocusable(focusType);
    const int id = GetIDForHint(state, hint, focusable);
    // Gathers the Tab neighbours in request order. With focusable IDs 5, 6, 7, 8 and the focus on
    // 6, first and previous become 5, next 7 and last 8. When no ID has the focus, previous ends
    // as the last ID, so it counts only together with hasKeyboardControl.
    if (event.type == kEventKeyDown && state.IsEnabled() && focusable)
    {
        if (tabState == kTabFoundKeyboardControl)
        {
            nextFocusable = id;
            tabState = kTabFoundNext;
        }
        else if (tabState == kTabSearching)
        {
            if (firstFocusable == -1)
                firstFocusable = id;
            if (id == state.m_KeyboardControl)
            {
                tabState = kTabFoundKeyboardControl;
                hasKeyboardControl = 1;
            }
            else
                previousFocusable = id;
        }
        lastFocusable = id;
    }
    return id;
}

int ObjectGUIState::GetControlIDWithRect(GUIState& state, int hint, int focusType, const Rectf& rect)
{
    const int id = GetControlID(state, hint, focusType);
    const int type = state.GetCurrentEvent().type;
    // The record just matched sits at cursor - 1. In a Used event GetControlID returns -1 without
    // moving the cursor, so the rect would land on an earlier control's record.
    if (type != kEventLayout && type != kEventUsed && IsKeyboardFocusable(focusType) && cursor > 0 &&
        size_t(cursor) <= records.size())
        records[size_t(cursor) - 1].rect = rect;
    return id;
}

// ---- The state ------------------------------------------------------------------------

GUIState::GUIState() : m_PermanentState(&GetGUIPermanentState()), m_CurrentEvent(&m_OwnEvent)
{
    m_OnGUIState.depth = 0;
    m_OnGUIState.keyboardFocusShown = 1;
}

GUIState::~GUIState() = default;

void GUIState::SetEvent(const EventRecord& event)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    // The managed call may point the current event at another record, so it has to run before the
    // copy.
    if (common && common->makeMasterEventCurrent)
    {
        ScriptingInvocation invocation(common->makeMasterEventCurrent);
        invocation.Invoke();
    }
    *m_CurrentEvent = event;
}

// The record is not owned. ForgetEvent must be called before it is freed, or GetCurrentEvent would
// refer to freed memory.
void GUIState::SetCurrentEvent(EventRecord* event)
{
    m_CurrentEvent = event ? event : &m_OwnEvent;
}

void GUIState::ForgetEvent(const EventRecord* event)
{
    if (event == m_CurrentEvent)
        m_CurrentEvent = &m_OwnEvent;
}

// Leaves keyboardFocusShown as it is, since GUIKeyboardState carries it from event to event. The
// list is held by pointer and must live until EndOnGUI.
void GUIState::BeginOnGUI(ObjectGUIState& list)
{
    m_OnGUIState.color = m_OnGUIState.backgroundColor = m_OnGUIState.contentColor = ColorRGBAf(1, 1, 1, 1);
    m_OnGUIState.enabled = 1;
    m_OnGUIState.changed = 0;
    m_OnGUIState.depth = 1;
    m_ObjectGUIState = &list;
    list.BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_OnGUIState.EndCall();
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

int GUIState::GetControlIDCommon(int hint, int focusType, const Rectf* rect)
{
    if (m_ObjectGUIState == nullptr)
        return GetPermanentControlID();
    const int id = rect ? m_ObjectGUIState->GetControlIDWithRect(*this, hint, focusType, *rect)
                        : m_ObjectGUIState->GetControlID(*this, hint, focusType);
    // A passive control leaves the pending name for the next control that is not passive. A name
    // used twice keeps the later control. The window ID is stored with it so that FocusControl can
    // focus the window as well.
    if (focusType == kFocusPassive)
        return id;
    if (m_OnGUIState.hasNextControlName)
    {
        if (!m_NamedControls)
            m_NamedControls = MakeLabelled<NamedControlMap, kMemManager>();
        (*m_NamedControls)[m_OnGUIState.nextControlName] = NamedControl{id, GetCurrentWindowID(*this)};
        m_OnGUIState.hasNextControlName = false;
        m_OnGUIState.nextControlName.clear();
    }
    return id;
}

int GUIState::GetControlID(int hint, int focusType)
{
    return GetControlIDCommon(hint, focusType, nullptr);
}

int GUIState::GetControlID(int hint, int focusType, const Rectf& rect)
{
    return GetControlIDCommon(hint, focusType, &rect);
}

EngineString GUIState::GetNameOfFocusedControl() const
{
    if (m_NamedControls)
        for (const auto& entry : *m_NamedControls)
            if (entry.second.controlID == m_KeyboardControl)
                return entry.first;
    return EngineString();
}

// An unknown name clears the focus: the keyboard control becomes 0 and the window -1.
void GUIState::FocusControl(std::string_view name)
{
    if (m_NamedControls)
    {
        auto found = m_NamedControls->find(EngineString(name));
        if (found != m_NamedControls->end())
        {
            m_KeyboardControl = found->second.controlID;
            FocusWindow(*this, found->second.windowID);
            return;
        }
    }
    m_KeyboardControl = 0;
    FocusWindow(*this, -1);
}

void GUIState::CycleKeyboardFocus(const DynamicArray<ObjectGUIState*>& lists, bool forward)
{
    m_KeyboardControl = FindNextKeyboardControl(lists, forward);
}

int FindNextKeyboardControl(const DynamicArray<ObjectGUIState*>& lists, bool forward)
{
    const int count = int(lists.size());
    if (count == 0)
        return 0;
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (lists[size_t(i)]->hasKeyboardControl)
        {
            current = i;
            break;
        }
    if (forward)
    {
        if (current >= 0 && lists[size_t(current)]->nextFocusable != -1)
            return lists[size_t(current)]->nextFocusable;
        // Starts after the focused list and comes back to it last: with 3 lists and the focus in
        // list 2 the order is 0, 1, 2. A single list thus wraps to its own first control.
        const int start = current >= 0 ? (current + 1) % count : 0;
        for (int n = 0; n < count; ++n)
        {
            const int first = lists[size_t((start + n) % count)]->firstFocusable;
            if (first != -1)
                return first;
        }
        return 0;
    }
    if (current >= 0 && lists[size_t(current)]->previousFocusable != -1)
        return lists[size_t(current)]->previousFocusable;
    // Adding count keeps the remainder from going negative: from list 0 of 3 the start is (0 - 1 +
    // 3) % 3 = 2, followed by 1 and 0.
    const int start = current >= 0 ? (current - 1 + count) % count : count - 1;
    for (int n = 0; n < count; ++n)
    {
        const int last = lists[size_t((start - n + count) % count)]->lastFocusable;
        if (last != -1)
            return last;
    }
    return 0;
}

// ---- Event types as GUI code sees them ------------------------------------------------

int GetEventTypeForGUI(const GUIState& state, int type)
{
    if (!state.IsEnabled())
        return (type == kEventRepaint || type == kEventLayout || type == kEventUsed) ? type : int(kEventIgnore);
    if (state.m_ClipState.GetEnabled())
        return type;
    switch (type)
    {
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventPointerA:
    case kEventPointerB: return kEventIgnore;
    default: return type;
    }
}

// The range tests need the event type values to stay in order. With control 7 hot and the clip not
// enabled, a drag reaches 7 and reads as Ignore for 8, while a key press also reaches the control
// with keyboard focus. Types outside both ranges pass unchanged, even in a disabled GUI.
int GetEventTypeForControl(const GUIState& state, int type, int id)
{
    const int hot = state.GetHotControl();
    if (hot == 0)
        return GetEventTypeForGUI(state, type);
    if (type >= kEventKeyDown && type <= kEventScrollWheel)
    {
        if (!state.IsEnabled())
            return kEventIgnore;
        if (state.m_ClipState.GetEnabled() || id == hot)
            return type;
        return id == state.m_KeyboardControl ? type : int(kEventIgnore);
    }
    if (type >= kEventMouseDown && type <= kEventMouseDrag)
    {
        if (!state.IsEnabled())
            return kEventIgnore;
        if (state.m_ClipState.GetEnabled())
            return type;
        return id == hot ? type : int(kEventIgnore);
    }
    return type;
}

// ---- Keyboard state between events ----------------------------------------------------

void GUIKeyboardState::LoadIntoGUIState(GUIState& state)
{
    state.m_KeyboardControl = keyboardControl;
    state.m_OnGUIState.keyboardFocusShown = keyboardFocusShown;
    // Windows and names are moved, not copied, so each load needs a save after it. A second load
    // without one would move null over the state's windows and destroy them.
    state.m_Windows = std::move(windows);
    state.m_NamedControls = std::move(namedControls);
}

void GUIKeyboardState::SaveFromGUIState(GUIState& state)
{
    keyboardControl = state.m_KeyboardControl;
    keyboardFocusShown = state.m_OnGUIState.keyboardFocusShown;
    windows = std::move(state.m_Windows);
    namedControls = std::move(state.m_NamedControls);
}

void GUIKeyboardState::EndEvent()
{
    // The windows are back here only after SaveFromGUIState; while the GUI state has them this
    // pointer is null and nothing is released.
    if (windows)
        windows->ReleaseHandles();
}

// ---- The one state --------------------------------------------------------------------

void CreateGUIState()
{
    if (!g_State)
        g_State = MakeLabelled<GUIState, kMemManager>();
}

void ReleaseGUIState()
{
    g_State.reset();
}

GUIState& GetGUIState()
{
    CreateGUIState();
    return *g_State;
}

// Null before creation and after release; unlike GetGUIState, it does not create the state.
GUIState* GetGUIStatePtr()
{
    return g_State.get();
}
