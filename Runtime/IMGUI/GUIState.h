#pragma once
// What the immediate-mode GUI keeps between OnGUI calls: control IDs matched
// by order per behaviour, the hot control, keyboard focus and Tab order,
// named controls, the colours and flags scripts set through GUI, tooltips,
// the clip stack, the windows and the current event.
#include <map>
#include <string_view>

#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/text/UTF16String.h"

class GUIState;
struct GUIWindowState;

// Focus types as scripts pass them: 0 native, 1 keyboard, 2 passive.
// Keyboard focus lands on types 1 and above 2.
enum FocusType
{
    kFocusNative = 0,
    kFocusKeyboard = 1,
    kFocusPassive = 2,
};

inline bool IsKeyboardFocusable(int focusType)
{
    return focusType == kFocusKeyboard || focusType > kFocusPassive;
}

struct GUIControlRecord
{
    int hint;
    int id;
    UInt8 focusable;
    UInt8 padding[3];
    Rectf rect; // (-1, -1, -1, -1) until recorded
};
static_assert(sizeof(GUIControlRecord) == 28, "hint, id, flag and rect");

// The control IDs of one behaviour or window, matched in request order, and
// its Tab bookkeeping for the current event.
class ObjectGUIState
{
public:
    enum TabState
    {
        kTabSearching = 1,
        kTabFoundKeyboardControl = 2,
        kTabFoundNext = 3,
    };

    ObjectGUIState() : records(kMemDynamicArray) {}
    void BeginOnGUI();
    int GetControlID(GUIState& state, int hint, int focusType);
    int GetControlIDWithRect(GUIState& state, int hint, int focusType, const Rectf& rect);

    int tabState = kTabSearching;
    int firstFocusable = -1;
    int lastFocusable = -1;
    int previousFocusable = -1;
    int nextFocusable = -1;
    UInt8 hasKeyboardControl = 0;
    DynamicArray<GUIControlRecord> records;
    int cursor = 0;

private:
    int GetIDForHint(GUIState& state, int hint, bool focusable);
};

// Reset for every GUI call.
struct OnGUIState
{
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    int enabled = 1;
    int changed = 0;
    int depth = 0;
    int keyboardFocusShown = 1;

    bool hasNextControlName = false;
    EngineString nextControlName;
    bool hasMouseTooltip = false;
    UTF16String mouseTooltip;
    bool hasKeyTooltip = false;
    UTF16String keyTooltip;

    void SetNextControlName(std::string_view name);
    void SetMouseTooltip(const UTF16String& tooltip);
    void SetKeyTooltip(const UTF16String& tooltip);
    // Drops the pending name and both tooltips.
    void EndCall();
};

// One per process, never freed.
struct GUIPermanentState
{
    int nextPermanentID = 1;
    int hotControl = 0;
    UInt8 hoverAllowed = 1;
};
GUIPermanentState& GetGUIPermanentState();

struct NamedControl
{
    int controlID;
    int windowID;
};
typedef std::map<EngineString, NamedControl, std::less<EngineString>,
                 StlAllocator<std::pair<const EngineString, NamedControl>, kMemManager>>
    NamedControlMap;

void DestroyGUIWindowState(GUIWindowState* windows);
struct GUIWindowStateDelete
{
    void operator()(GUIWindowState* windows) const { DestroyGUIWindowState(windows); }
};
typedef std::unique_ptr<GUIWindowState, GUIWindowStateDelete> GUIWindowStatePtr;
typedef LabelledPtr<NamedControlMap, kMemManager> NamedControlMapPtr;

// The GUI manager's copy of the keyboard state between events.
struct GUIKeyboardState
{
    int keyboardControl = 0;
    int keyboardFocusShown = 1;
    GUIWindowStatePtr windows;
    NamedControlMapPtr namedControls;

    void LoadIntoGUIState(GUIState& state);
    void SaveFromGUIState(GUIState& state);
    // Releases the windows' script handles after every event.
    void EndEvent();
};

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // Makes the managed master event current, then copies the event into
    // the record the current event points at.
    void SetEvent(const EventRecord& event);
    // Points the current event at another record; null means our own.
    void SetCurrentEvent(EventRecord* event);
    // A record about to be freed stops being the current event.
    void ForgetEvent(const EventRecord* event);
    EventRecord& GetCurrentEvent() { return *m_CurrentEvent; }
    const EventRecord& GetCurrentEvent() const { return *m_CurrentEvent; }

    void BeginOnGUI(ObjectGUIState& list);
    void EndOnGUI();

    // Without a bound list a new permanent ID each time.
    int GetControlID(int hint, int focusType);
    int GetControlID(int hint, int focusType, const Rectf& rect);
    int GetPermanentControlID() { return m_PermanentState->nextPermanentID++; }

    EngineString GetNameOfFocusedControl() const;
    void FocusControl(std::string_view name);
    void CycleKeyboardFocus(const DynamicArray<ObjectGUIState*>& lists, bool forward);

    int GetHotControl() const { return m_PermanentState->hotControl; }
    void SetHotControl(int id) { m_PermanentState->hotControl = id; }
    bool IsEnabled() const { return m_OnGUIState.enabled != 0; }

    int m_KeyboardControl = 0;
    NamedControlMapPtr m_NamedControls;
    GUIWindowStatePtr m_Windows;
    OnGUIState m_OnGUIState;
    ObjectGUIState* m_ObjectGUIState = nullptr;
    GUIClipState m_ClipState;
    int m_MouseUsed = 0;
    GUIPermanentState* m_PermanentState;
    int m_OnGUIDepth = 0;

private:
    int GetControlIDCommon(int hint, int focusType, const Rectf* rect);

    EventRecord* m_CurrentEvent;
    EventRecord m_OwnEvent;
};

void CreateGUIState();
void ReleaseGUIState();
GUIState& GetGUIState();
GUIState* GetGUIStatePtr();

// How the current event type looks to GUI code, and to one control: a
// disabled GUI sees only Repaint, Layout and Used; the mouse outside the
// clip hides presses; a hot control keeps the mouse to itself.
int GetEventTypeForGUI(const GUIState& state, int type);
int GetEventTypeForControl(const GUIState& state, int type, int controlID);

// The next control to take keyboard focus on Tab (forward) or Shift-Tab,
// over the lists in order; 0 when there is none.
int FindNextKeyboardControl(const DynamicArray<ObjectGUIState*>& lists, bool forward);
