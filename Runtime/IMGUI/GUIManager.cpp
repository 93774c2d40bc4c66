/*
 * Sends each queued input event, and one Repaint, to the receivers of OnGUI. SendEvent loads the
 * event and the keyboard state into the shared GUIState, serves receivers without layout, runs a
 * Layout pass over the others to learn their depths, and then delivers the real event in depth
 * order with the windows in between. Scripts run inside these loops and may destroy receivers, so
 * liveness is tested again before calls. The keyboard state and the mouse-used flag live in the
 * manager between events and are saved back at the end.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/UserAuthorization.h"
#include "Runtime/camera/GUITexture.h"
#include "Runtime/objects/Object.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/TimeManager.h"

namespace
{
LabelledPtr<GUIManager, kMemManager> g_Manager;

// ---- Script components as OnGUI receivers ----

bool BehaviourDoGUI(void* target, int layoutMode, int skinMode)
{
    return static_cast<MonoBehaviour*>(target)->DoGUI(layoutMode, skinMode);
}

bool BehaviourUsesLayout(void* target)
{
    return static_cast<MonoBehaviour*>(target)->GetUseGUILayout();
}

ObjectGUIState* BehaviourGUIState(void* target)
{
    return static_cast<ObjectGUIState*>(static_cast<MonoBehaviour*>(target)->GetGUIState());
}

bool BehaviourAlive(const GUIBehaviour& self)
{
    Object* object = FindObjectByInstanceID(self.instanceID);
    // The ID lookup comes first, because the stored pointer may belong to a destroyed object and
    // must not be followed until the two match. A behaviour that has left the GUI list also counts
    // as gone.
    return object == self.target && static_cast<MonoBehaviour*>(object)->GetGUINode().IsInList();
}

GUIBehaviour MakeScriptEntry(MonoBehaviour& behaviour)
{
    GUIBehaviour entry;
    entry.target = &behaviour;
    entry.instanceID = behaviour.GetInstanceID();
    entry.doGUI = &BehaviourDoGUI;
    entry.useGUILayout = &BehaviourUsesLayout;
    entry.getObjectGUIState = &BehaviourGUIState;
    entry.isAlive = &BehaviourAlive;
    return entry;
}

// The dialog is alive while its request is pending, on or off the list.
bool DialogAlive(const GUIBehaviour& self)
{
    return FindObjectByInstanceID(self.instanceID) == self.target;
}

void CollectScriptBehaviours(DynamicArray<GUIBehaviour>& out)
{
    // A separate array of the members; list entries that are not script components are skipped.
    const DynamicArray<Behaviour*> members = GetGUIBehaviourList().GetMembers();
    out.reserve(members.size());
    for (Behaviour* member : members)
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(member))
            out.push_back(MakeScriptEntry(*behaviour));
}

bool IsAlive(const GUIBehaviour& b)
{
    return !b.isAlive || b.isAlive(b);
}

// ---- The hooks script components reach the GUI through ----

int CurrentEventType()
{
    GUIState* state = GetGUIStatePtr();
    return state ? state->GetCurrentEvent().type : int(kEventIgnore);
}

void ScriptBeginScope(MonoBehaviour&, void* list)
{
    // Components without a state of their own share this one, so the scope always has a list to
    // bind.
    static ObjectGUIState s_Scratch;
    BeginGUIObjectScope(list ? *static_cast<ObjectGUIState*>(list) : s_Scratch);
}

void* CreateObjectGUIState()
{
    // Ownership passes to the caller as a raw pointer, to be given back through
    // DeleteObjectGUIState, which frees it under the same label.
    return MakeLabelled<ObjectGUIState, kMemManager>().release();
}

void DeleteObjectGUIState(void* list)
{
    ObjectGUIState* state = static_cast<ObjectGUIState*>(list);
    // A behaviour destroyed inside its own OnGUI: later control IDs of that
    // call become permanent ones instead of reading freed memory.
    if (GUIState* gui = GetGUIStatePtr(); gui && gui->m_ObjectGUIState == state)
        gui->m_ObjectGUIState = nullptr;
    DeleteWithLabel(state, kMemManager);
}

void InstallScriptGUIHooks()
{
    // Starts from the installed hooks, so those not set here keep their values.
    ScriptComponentHooks hooks = GetScriptComponentHooks();
    hooks.currentEventType = &CurrentEventType;
    hooks.beginGUIObjectScope = &ScriptBeginScope;
    hooks.endGUIObjectScope = &EndGUIObjectScope;
    hooks.createGUIState = &CreateObjectGUIState;
    hooks.deleteGUIState = &DeleteObjectGUIState;
    SetScriptComponentHooks(hooks);
}
} // namespace

void BeginGUIObjectScope(ObjectGUIState& list)
{
    GUIState& state = GetGUIState();
    // The clip scope opens before the GUI state's and closes after it.
    state.m_ClipState.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(list);
}

void EndGUIObjectScope(bool throughException)
{
    GUIState& state = GetGUIState();
    if (throughException)
    {
        // Clips left open by the exception are dropped first, without the message about unbalanced
        // pushes.
        state.m_ClipState.EndThroughException();
        state.EndOnGUI();
        return;
    }
    state.EndOnGUI();
    state.m_ClipState.EndOnGUI(state.GetCurrentEvent());
}

GUIManager::GUIManager() : m_Collector(&CollectScriptBehaviours)
{
}

void GUIManager::SetBehaviourCollector(GUIBehaviourCollector collector)
{
    m_Collector = collector ? collector : &CollectScriptBehaviours;
}

bool GUIManager::Call(const GUIBehaviour& behaviour, int layoutMode)
{
    // Tested right before the call, since an earlier receiver may have destroyed this one. A dead
    // receiver counts as not having used the event.
    return IsAlive(behaviour) && behaviour.doGUI(behaviour.target, layoutMode, 0);
}

void GUIManager::UpdateLastInputTime(int type)
{
    if (type != kEventMouseDown && type != kEventMouseUp && type != kEventKeyDown)
        return;
    if (TimeManager* time = GetTimeManagerPtr())
        m_LastInputEventTime = float(time->GetRealtimeSinceStartup());
}

void GUIManager::ProcessInputEvents()
{
    GUIEventQueue& queue = GetGUIEventQueue();
    // Repaint later borrows this event's mouse position and modifiers. Mouse moves count here
    // although they are not sent below, and an empty queue keeps the previous event.
    if (queue.GetCount() > 0)
        m_LastInputEvent = queue.GetEvent(queue.GetCount() - 1);
    DynamicArray<int> used(kMemManager);
    // The count is re-read: scripts may pop events during the pass.
    for (int i = 0; i < queue.GetCount(); ++i)
    {
        // A copy, because scripts can change the queue while the event is being handled. Only this
        // copy turns to Used, so the index is noted for removal.
        EventRecord event = queue.GetEvent(i);
        if (event.type == kEventMouseMove)
            continue;
        UpdateLastInputTime(event.type);
        SendEvent(event, 1);
        if (event.type == kEventUsed)
            used.push_back(i);
    }
    // Unused events stay for scripts until the end of the frame.
    for (size_t n = used.size(); n-- > 0;)
        queue.RemoveEvent(used[n]);
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    EventRecord event = m_LastInputEvent;
    event.type = kEventRepaint;
    // The pass's runs of like quads are drawn as one; the last run goes out
    // when the pass ends.
    GUIQuadBatchScope batch;
    SendEvent(event, 0);
}

void GUIManager::SendEvent(EventRecord& caller, int order)
{
    GUIState& s = GetGUIState();
    s.SetEvent(caller);
    m_KeyboardState.LoadIntoGUIState(s);
    // Controls mark this event as used; only its type is copied back to the caller at the end.
    EventRecord& event = s.GetCurrentEvent();

    // While a user-authorisation request is pending its dialog is the only
    // receiver.
    m_Collected.clear();
    if (MonoBehaviour* dialog = GetUserAuthorizationDialog())
    {
        GUIBehaviour entry = MakeScriptEntry(*dialog);
        // The usual test would reject a dialog that is not on the GUI list.
        entry.isAlive = &DialogAlive;
        m_Collected.push_back(entry);
    }
    else
        m_Collector(m_Collected);
    if (m_Collected.empty())
    {
        // With no receivers the keyboard state must still be saved and its event ended, as on the
        // normal path.
        m_MouseUsed = 0;
        m_KeyboardState.SaveFromGUIState(s);
        m_KeyboardState.EndEvent();
        caller.type = event.type;
        return;
    }

    // Kept because the Layout pass overwrites the type.
    const int savedType = event.type;
    int tab = 0;
    // Shift alone sets the direction, whichever of the two characters arrived.
    if (savedType == kEventKeyDown && (event.character == 9 || event.character == 25))
        tab = event.IsShift() ? -1 : 1;

    // Behaviours without layout get the event directly, first.
    m_LayoutList.clear();
    // Once a receiver uses the event, later ones without layout are not called, but the loop goes
    // on to collect those with layout.
    bool used = false;
    for (const GUIBehaviour& b : m_Collected)
    {
        if (!IsAlive(b))
            continue;
        if (!b.useGUILayout || b.useGUILayout(b.target))
            m_LayoutList.push_back(b);
        else if (!used)
            used = b.doGUI(b.target, 0, 0);
    }

    const bool hasModal = HasModalWindow(s);
    const bool noModal = !hasModal;
    m_DepthList.clear();
    if (!m_LayoutList.empty())
    {
        event.type = kEventLayout;
        BeginWindows(s, true, noModal);
        for (const GUIBehaviour& b : m_LayoutList)
        {
            if (!IsAlive(b))
                continue;
            b.doGUI(b.target, 1, 0);
            // The depth is whatever the call just made left in the GUI state, so it can be read
            // only afterwards, and sorting has to wait for the whole pass.
            m_DepthList.push_back(DepthEntry{s.m_OnGUIState.depth, b});
        }
        // The behaviours' own scopes are closed by now, so the windows' layout needs a screen clip
        // of its own.
        s.m_ClipState.BeginOnGUI(event);
        EndWindows(s, noModal);
        s.m_ClipState.EndOnGUI(event);
        // Stable insertion sort: equal depths keep registration order.
        for (size_t i = 1; i < m_DepthList.size(); ++i)
            for (size_t j = i; j > 0 && m_DepthList[j - 1].depth > m_DepthList[j].depth; --j)
                std::swap(m_DepthList[j - 1], m_DepthList[j]);
        // A receiver without layout that used the event keeps it used, so
        // the caller sees Used and the queue drops it.
        event.type = used ? int(kEventUsed) : savedType;
    }

    const size_t count = m_DepthList.size();
    if (order == 1)
    {
        s.m_MouseUsed = m_MouseUsed;
        if (count != 0 && !used)
        {
            // Windows get input after the behaviours below depth 1.
            bool windowsDone = false;
            for (size_t i = 0; i < count; ++i)
            {
                const DepthEntry& node = m_DepthList[i];
                // Lower depths come first. With depths 0, 0, 1, 2 the windows' turn falls on the
                // third entry; with only 0, 0 it falls on the last. A modal window moves it to the
                // first entry. If an earlier behaviour uses the event, the loop ends before the
                // windows' turn.
                const bool windowsTurn = !windowsDone && (hasModal || i + 1 == count || node.depth >= 1);
                if (windowsTurn)
                    BeginWindows(s, true, noModal);
                used = Call(node.behaviour, 1);
                if (windowsTurn)
                {
                    EndWindows(s, noModal);
                    windowsDone = true;
                }
                if (used)
                    break;
            }
        }
        // Clicking on empty space removes keyboard focus.
        if (savedType == kEventMouseDown && !used)
            s.m_KeyboardControl = 0;
        // Once set, the flag lasts over later input events until a Repaint, or an event without
        // receivers, clears it.
        if (savedType == kEventMouseDown || savedType == kEventMouseUp)
            s.m_MouseUsed = (s.m_MouseUsed || used) ? 1 : 0;
    }
    else
    {
        s.m_MouseUsed = 0;
        m_MouseUsed = 0;
        BeginWindows(s, true, noModal);
        // Back to front; windows over the behaviours at depth 1 and above.
        bool windowsDrawn = false;
        // Higher depths are drawn first and end up underneath. With depths 0, 0, 1, 2 the entries
        // 2 and 1 are drawn, then the windows, then both zeros on top. If no depth is below 1, the
        // windows follow the last entry.
        for (size_t i = count; i-- > 0;)
        {
            Call(m_DepthList[i].behaviour, 1);
            if (!windowsDrawn && (i == 0 || m_DepthList[i - 1].depth < 1))
            {
                s.m_ClipState.BeginOnGUI(event);
                EndWindows(s, noModal);
                s.m_ClipState.EndOnGUI(event);
                windowsDrawn = true;
            }
        }
        // Drawn last, so a modal window covers all behaviours and other windows.
        if (hasModal)
        {
            s.m_ClipState.BeginOnGUI(event);
            RepaintModalWindow(s);
            s.m_ClipState.EndOnGUI(event);
        }
    }

    if (tab != 0 && !used && count != 0)
    {
        DynamicArray<ObjectGUIState*> lists(kMemManager);
        // With a focused window, Tab stays among that window's controls; otherwise it goes through
        // the live behaviours in depth order.
        if (GUIWindow* focused = GetFocusedWindow(s))
            lists.push_back(&focused->objectGUIState);
        else
            for (const DepthEntry& node : m_DepthList)
                if (IsAlive(node.behaviour))
                    if (ObjectGUIState* list = node.behaviour.getObjectGUIState(node.behaviour.target))
                        lists.push_back(list);
        s.CycleKeyboardFocus(lists, tab == 1);
    }

    // Saving must come after the focus change above, or the next event would load the old focus.
    m_KeyboardState.SaveFromGUIState(s);
    m_KeyboardState.EndEvent();
    m_MouseUsed = s.m_MouseUsed != 0 ? 1 : 0;
    caller.type = event.type;
}

void CreateGUIManager()
{
    // The queue and GUI state exist before the manager and the hooks that reach them; release goes
    // the other way round.
    CreateGUIEventQueue();
    CreateGUIState();
    if (!g_Manager)
        g_Manager = MakeLabelled<GUIManager, kMemManager>();
    InstallScriptGUIHooks();
}

void ReleaseGUIManager()
{
    g_Manager.reset();
    ReleaseGUIState();
    ReleaseGUIEventQueue();
}

GUIManager& GetGUIManager()
{
    if (!g_Manager)
        CreateGUIManager();
    return *g_Manager;
}

GUIManager* GetGUIManagerPtr()
{
    return g_Manager.get();
}
