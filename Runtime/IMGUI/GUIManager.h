#pragma once
// The native entry of the immediate-mode GUI. Twice a frame the player loop
// hands it work: the frame's queued input events after the fixed steps, and
// one Repaint at the end of the frame. Each event runs a layout pass, orders
// the OnGUI behaviours by GUI depth with the windows at their place, and is
// dispatched front to back (input, until used) or back to front (Repaint).
#include "Runtime/IMGUI/EventRecord.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/foundation/DynamicArray.h"

// One receiver of OnGUI calls as the manager sees it.
struct GUIBehaviour
{
    void* target = nullptr;
    int instanceID = 0;
    // One GUI call in the current event (layoutMode 1 inside the layout
    // scheme); true when the event is Used afterwards.
    bool (*doGUI)(void* target, int layoutMode, int skinMode) = nullptr;
    bool (*useGUILayout)(void* target) = nullptr;
    ObjectGUIState* (*getObjectGUIState)(void* target) = nullptr;
    // Still alive and on the OnGUI list; checked before every call, since
    // any call may destroy or unregister any behaviour.
    bool (*isAlive)(const GUIBehaviour& self) = nullptr;
};

// Fills the OnGUI behaviours in registration order. The default one lists
// the script components whose class has OnGUI.
typedef void (*GUIBehaviourCollector)(DynamicArray<GUIBehaviour>& out);

class GUIManager
{
public:
    GUIManager();

    void ProcessInputEvents();
    void Repaint();
    // order 1: input, front to back, until used; order 0: Repaint, back to
    // front, to all. On return the event's type is the type the dispatch
    // left (Used when used).
    void SendEvent(EventRecord& event, int order);

    float GetLastInputEventTime() const { return m_LastInputEventTime; }
    bool GetMouseUsed() const { return m_MouseUsed != 0; }
    void SetDidGUIWindowsEatLastEvent(bool ate) { m_WindowsAteLastEvent = ate ? 1 : 0; }
    const EventRecord& GetLastInputEvent() const { return m_LastInputEvent; }
    GUIKeyboardState& GetKeyboardState() { return m_KeyboardState; }

    void SetBehaviourCollector(GUIBehaviourCollector collector);

private:
    struct DepthEntry
    {
        int depth;
        GUIBehaviour behaviour;
    };
    void UpdateLastInputTime(int type);
    static bool Call(const GUIBehaviour& behaviour, int layoutMode);

    GUIBehaviourCollector m_Collector;
    UInt8 m_MouseUsed = 0;
    UInt8 m_WindowsAteLastEvent = 0;
    DynamicArray<GUIBehaviour> m_Collected{kMemManager};
    DynamicArray<GUIBehaviour> m_LayoutList{kMemManager};
    DynamicArray<DepthEntry> m_DepthList{kMemManager};
    float m_LastInputEventTime = 0.0f;
    EventRecord m_LastInputEvent;
    GUIKeyboardState m_KeyboardState;
};

// Also creates and releases the GUI state and the event queue, and connects
// script components' OnGUI scope.
void CreateGUIManager();
void ReleaseGUIManager();
GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();

// The scope of one behaviour's or test receiver's OnGUI call: the clip
// stack and the GUI state around it.
void BeginGUIObjectScope(ObjectGUIState& list);
void EndGUIObjectScope(bool throughException);
