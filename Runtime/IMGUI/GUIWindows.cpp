/*
 * Keeps floating GUI windows between frames and runs their functions. A declaration goes through
 * DeclareWindow, which stores the GUI values of the moment; the function runs later in
 * DoWindowGUI, called from BeginWindows, EndWindows or RepaintModalWindow. BeginWindows hands an
 * input event to one target window, while EndWindows lays windows out or draws the list from back
 * to front, and RepaintModalWindow then draws the modal window. The used flag ties a Layout event
 * together: BeginWindows clears it, a declaration sets it, and EndWindows destroys windows still
 * without it. The records hang on the GUIState, with script handles counted in one global.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptFieldRecords.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
const char* const kWindowsSource = "Runtime/IMGUI/GUIWindows";

// Where a drag started, in absolute coordinates.
Vector2f g_DragOffset{0.0f, 0.0f};
// The size at mouse down. DragWindow writes it back with each move, so a drag changes the position
// and keeps the size it started with.
Vector2f g_DragSize{0.0f, 0.0f};

// The left and top edges are inside, the right and bottom edges are not: a rect at 0 with width 10
// holds x = 0 but not x = 10. Rects that touch never both claim a point, and a rect of zero width
// or height holds none.
bool InRect(const Rectf& r, Vector2f p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Script handles the windows hold now (main thread only).
int g_LiveHandles = 0;

// A null object gives handle 0, which isn't counted. A counted handle is freed by
// GUIWindow::ReleaseHandles, which lowers the count again, so the two must stay paired.
ScriptingGCHandle TakeHandle(MonoObject* object)
{
    if (object == nullptr)
        return 0;
    ++g_LiveHandles;
    return NewGCHandle(object, false);
}

MonoObject* HandleTarget(ScriptingGCHandle handle)
{
    return handle ? GetGCHandleTarget(handle) : nullptr;
}

// The colours, enabled flag and matrix a windows pass restores.
struct SavedGUIValues
{
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int enabled;

    explicit SavedGUIValues(const GUIState& state)
        : matrix(state.m_ClipState.GetMatrix()), color(state.m_OnGUIState.color),
          backgroundColor(state.m_OnGUIState.backgroundColor), contentColor(state.m_OnGUIState.contentColor),
          enabled(state.m_OnGUIState.enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        // Goes through SetMatrix with the event, not a plain assignment, because the event's local
        // mouse position depends on the matrix and has to be worked out again.
        state.m_ClipState.SetMatrix(state.GetCurrentEvent(), matrix);
        state.m_OnGUIState.color = color;
        state.m_OnGUIState.backgroundColor = backgroundColor;
        state.m_OnGUIState.contentColor = contentColor;
        state.m_OnGUIState.enabled = enabled;
    }
};

// Returns the first hit, which is the frontmost window only while the list is sorted by depth.
// Each window is tested in its own matrix, so the search leaves the last tested matrix, and the
// mouse position that goes with it, in the state. Callers save the GUI values first and restore
// them afterwards.
GUIWindow* FindWindowUnderMouse(GUIState& state)
{
    GUIWindowState& ws = *state.m_Windows;
    EventRecord& event = state.GetCurrentEvent();
    if (ws.modalWindow && InRect(ws.modalWindow->rect, event.mousePosition))
        return ws.modalWindow.get();
    for (const GUIWindowPtr& window : ws.windows)
    {
        state.m_ClipState.SetMatrix(event, window->matrix);
        if (InRect(window->rect, event.mousePosition))
            return window.get();
    }
    return nullptr;
}

bool IsFocused(const GUIState& state, const GUIWindow& window)
{
    return state.m_Windows && state.m_Windows->focusedWindow == window.id;
}

// One window's function for the current event.
void DoWindowGUI(GUIState& state, GUIWindow& window)
{
    EventRecord& event = state.GetCurrentEvent();
    GUIWindowState& ws = *state.m_Windows;
    state.m_OnGUIState.color = window.color;
    state.m_OnGUIState.backgroundColor = window.backgroundColor;
    state.m_OnGUIState.contentColor = window.contentColor;
    state.m_OnGUIState.enabled = window.enabled;
    state.m_ClipState.SetMatrix(event, window.matrix);
    ws.currentWindow = &window;

    // Tested after SetMatrix and before the clip push: the mouse position and the window's rect
    // are then in the same space.
    const bool inside = InRect(window.rect, event.mousePosition);
    if (event.type == kEventRepaint && inside)
        state.m_MouseUsed = 1;
    const bool focused = IsFocused(state, window);
    // The flag has three values in turn: while the style is drawn it is on only if it was on
    // before and this window has the focus, while the function runs it follows the window's focus
    // alone, and at the end the caller's value returns.
    const int savedFocusShown = state.m_OnGUIState.keyboardFocusShown;
    state.m_OnGUIState.keyboardFocusShown = savedFocusShown && focused;

    MonoObject* style = HandleTarget(window.style);
    if (style && event.type == kEventRepaint)
        if (void* record = GetManagedRecordPointer(style))
            GUIStyle::From(record)->Draw(state, window.rect, window.title, inside, false, focused, false);

    // Taken before the window's own clip is pushed, so that PopTo at the end removes that clip
    // too. From the push on, the function works in coordinates local to the window; the style
    // above was drawn in the outer ones.
    const int clipDepth = state.m_ClipState.GetCount();
    state.m_ClipState.Push(event, window.rect, Vector2f(0, 0), Vector2f(0, 0), false);
    ObjectGUIState* savedList = state.m_ObjectGUIState;
    state.BeginOnGUI(window.objectGUIState);
    state.m_OnGUIState.keyboardFocusShown = focused ? 1 : 0;

    // A native function wins over a managed one. With neither a native function nor the delegate
    // caller, the window still gets its background, clip and control list, but no contents.
    const CommonScriptingClasses* common = GetCommonScriptingClassesOrNull();
    if (window.nativeFunction)
        window.nativeFunction(state, window, window.nativeUserData);
    else if (common && common->callWindowDelegate)
    {
        ScriptingInvocation call(common->callWindowDelegate);
        call.arguments.AddObject(HandleTarget(window.function));
        call.arguments.AddInt(window.id);
        call.arguments.AddObject(HandleTarget(window.skin));
        call.arguments.AddInt(window.forceRect);
        call.arguments.AddFloat(window.rect.width);
        call.arguments.AddFloat(window.rect.height);
        call.arguments.AddObject(style);
        // The invocation must not log by itself: EndGUIFromException first decides whether the
        // exception is just a request to end the GUI call, and the rest are logged below.
        call.logException = false;
        MonoObject* exception = nullptr;
        call.Invoke(&exception);
        if (exception && !EndGUIFromException(exception))
            LogScriptingException(exception, 0);
    }

    state.EndOnGUI();
    state.m_ObjectGUIState = savedList;
    // Clips the function left pushed (an exception) go with the window's.
    state.m_ClipState.PopTo(event, clipDepth);
    // Tested again because the function that just ran may have changed the state. The pointer is
    // cleared so that DragWindow and GetCurrentWindowID find no window outside a window function.
    if (state.m_Windows)
        state.m_Windows->currentWindow = nullptr;
    state.m_OnGUIState.keyboardFocusShown = savedFocusShown;
}

// Compacts the list in place and keeps its order. With used flags 1, 0, 1 the third window moves
// into slot 1, which destroys the unused one there, and the emptied last slot is popped. A removal
// leaves a gap in the depths, so the order is marked for sorting and renumbering.
void DestroyUnusedWindows(GUIWindowState& ws)
{
    size_t kept = 0;
    for (size_t i = 0; i < ws.windows.size(); ++i)
    {
        if (ws.windows[i]->used)
        {
            if (kept != i)
                ws.windows[kept] = std::move(ws.windows[i]);
            ++kept;
        }
        else
            ws.orderChanged = 1;
    }
    while (ws.windows.size() > kept)
        ws.windows.pop_back();
}
} // namespace

// ---- Window records --------------------------------------------------------------------

GUIWindow::GUIWindow() : matrix(Matrix4x4f::identity)
{
}

GUIWindow::~GUIWindow()
{
    // Covers each way a window goes away, such as an unused one dropped on Layout or the whole
    // state being destroyed, so handles don't outlive their window.
    ReleaseHandles();
}

// Can be called repeatedly: a freed handle is set to 0 and skipped the next time. The native
// function is left alone, so a native window still passes HasFunction afterwards.
void GUIWindow::ReleaseHandles()
{
    for (ScriptingGCHandle* handle : {&function, &skin, &style})
    {
        if (*handle)
        {
            FreeGCHandle(*handle);
            --g_LiveHandles;
        }
        *handle = 0;
    }
}

GUIWindow* GUIWindowState::FindListedWindow(int id) const
{
    for (const GUIWindowPtr& window : windows)
        if (window->id == id)
            return window.get();
    return nullptr;
}

// The list comes before the modal slot, so a listed window wins if both hold the same ID.
GUIWindow* GUIWindowState::FindWindow(int id) const
{
    if (GUIWindow* listed = FindListedWindow(id))
        return listed;
    return modalWindow && modalWindow->id == id ? modalWindow.get() : nullptr;
}

// Renumbers the depths to 0, 1, 2 after sorting, which lets -1 mean "in front of the rest" for the
// next change. Depths 0, 1, -1 sort to -1, 0, 1 and become 0, 1, 2. The sort is stable, so two new
// windows, both at -1, keep the order they were declared in.
void GUIWindowState::SortWindows()
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const GUIWindowPtr& a, const GUIWindowPtr& b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = int(i);
    orderChanged = 0;
}

void GUIWindowState::ReleaseHandles()
{
    for (const GUIWindowPtr& window : windows)
        window->ReleaseHandles();
    if (modalWindow)
        modalWindow->ReleaseHandles();
}

void DestroyGUIWindowState(GUIWindowState* windows)
{
    // The label has to match the one DeclareWindow allocates the state with.
    DeleteWithLabel(windows, kMemManager);
}

// ---- Declaring ------------------------------------------------------------------------

namespace
{
// Finds or makes the window and takes the declaration's GUI values; null
// when a second modal window is refused.
GUIWindow* DeclareWindow(GUIState& state, int id, const Rectf& rect, const GUIContent& title, bool forceRect,
                         bool modal)
{
    // Created on the first declaration, so a GUI without windows has no state and the functions
    // below have to expect null.
    if (!state.m_Windows)
        state.m_Windows = GUIWindowStatePtr(new (NewWithLabel(
            sizeof(GUIWindowState), kMemManager, true, alignof(GUIWindowState), __FILE__, __LINE__)) GUIWindowState());
    GUIWindowState& ws = *state.m_Windows;
    GUIWindow* listed = ws.FindListedWindow(id);
    GUIWindow* window = listed ? listed : (ws.modalWindow && ws.modalWindow->id == id ? ws.modalWindow.get() : nullptr);
    if (!modal)
    {
        if (!window)
        {
            // A new window starts at depth -1 and so sorts in front of the existing ones, although
            // it is added at the end of the list.
            GUIWindowPtr created = MakeLabelled<GUIWindow, kMemManager>();
            created->id = id;
            window = created.get();
            ws.windows.push_back(std::move(created));
            ws.orderChanged = 1;
        }
    }
    else if (window != ws.modalWindow.get() || !window)
    {
        // The modal slot belongs to another ID and this ID has no window yet, so nothing is
        // created and the caller gets its own rect back.
        if (ws.modalWindow && !window)
        {
            LogReport("You cannot show two modal windows at once", 0, kWindowsSource, 145, kLogModeError, 0, 0);
            return nullptr;
        }
        if (!window)
        {
            ws.modalWindow = MakeLabelled<GUIWindow, kMemManager>();
            ws.modalWindow->id = id;
            window = ws.modalWindow.get();
        }
        else if (!ws.modalWindow)
        {
            // Moves out of the list into the modal slot.
            for (size_t i = 0; i < ws.windows.size(); ++i)
                if (ws.windows[i].get() == window)
                {
                    // The move leaves a null pointer in the list, which the erase must remove
                    // before other code walks it. The window object itself stays where it is, so
                    // the pointer held in window remains valid.
                    ws.modalWindow = std::move(ws.windows[i]);
                    ws.windows.erase(ws.windows.begin() + i);
                    break;
                }
            ws.orderChanged = 1;
        }
        else
            LogReport("Attempting to show modal windows at once; the newer windows will not be modal", 0,
                      kWindowsSource, 183, kLogModeError, 0, 0);
    }

    // A move by DragWindow or MoveWindow outlasts exactly one declaration. If a window was dragged
    // to (50, 50) and the script still declares (10, 10), this call keeps and returns (50, 50);
    // the next declaration's rect counts again, so a script has to store the returned one.
    if (window->moved)
        window->moved = 0;
    else
        window->rect = rect;
    window->title = title;
    // Windows are declared again on later events, so the handles of the previous declaration are
    // freed before DoWindow takes new ones. Clearing the native function as well lets an ID switch
    // between native and managed.
    window->ReleaseHandles();
    window->nativeFunction = nullptr;
    window->nativeUserData = nullptr;
    window->used = 1;
    // The function runs later, when the state may hold other values, so the ones in force at the
    // declaration are copied here and DoWindowGUI puts them back.
    window->enabled = state.m_OnGUIState.enabled ? 1 : 0;
    window->color = state.m_OnGUIState.color;
    window->backgroundColor = state.m_OnGUIState.backgroundColor;
    window->contentColor = state.m_OnGUIState.contentColor;
    window->matrix = state.m_ClipState.GetMatrix();
    window->forceRect = forceRect ? 1 : 0;
    return window;
}
} // namespace

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, const GUIContent& title,
               MonoObject* style, MonoObject* skin, bool forceRect, bool modal)
{
    GUIWindow* window = DeclareWindow(state, id, rect, title, forceRect, modal);
    if (!window)
        return rect;
    window->style = TakeHandle(style);
    window->function = TakeHandle(function);
    window->skin = TakeHandle(skin);
    return window->rect;
}

Rectf DoNativeWindow(GUIState& state, int id, const Rectf& rect, GUIWindowFunction function, void* userData,
                     const GUIContent& title, bool forceRect, bool modal)
{
    GUIWindow* window = DeclareWindow(state, id, rect, title, forceRect, modal);
    if (!window)
        return rect;
    window->nativeFunction = function;
    window->nativeUserData = userData;
    return window->rect;
}

// ---- The windows pass -----------------------------------------------------------------

void BeginWindows(GUIState& state, bool clipReset, bool noModal)
{
    if (!state.m_Windows)
        return;
    // Saved before the optional clip reset and restored before the matching EndOnGUI, since both
    // the mouse tests and the window function change these values.
    const SavedGUIValues saved(state);
    EventRecord& event = state.GetCurrentEvent();
    if (clipReset)
        state.m_ClipState.BeginOnGUI(event);
    GUIWindowState& ws = *state.m_Windows;
    if (ws.orderChanged)
        ws.SortWindows();
    GUIWindow* modal = !noModal ? ws.modalWindow.get() : nullptr;

    GUIWindow* target = nullptr;
    switch (event.type)
    {
    case kEventMouseDown:
        // A press outside the windows drops the focus, because it is cleared before the search.
        ws.focusedWindow = -1;
        target = modal ? modal : FindWindowUnderMouse(state);
        if (target)
        {
            // Depth -1 puts the pressed window ahead of 0, 1, 2 and the sort makes it 0. Sorting
            // moves the owning pointers, not the windows, so target stays valid.
            target->depth = -1;
            ws.focusedWindow = target->id;
            ws.SortWindows();
        }
        break;
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseDrag:
        // While a control holds the mouse, the focused window gets these events even if the
        // pointer has left it; a fast drag would otherwise lose its window.
        if (modal)
            target = modal;
        else if (state.GetHotControl() != 0)
            target = GetFocusedWindow(state);
        else
            target = FindWindowUnderMouse(state);
        break;
    case kEventScrollWheel:
    case kEventPointerA:
    case kEventPointerB:
    case kEventPointerC: target = modal ? modal : FindWindowUnderMouse(state); break;
    case kEventRepaint:
        // Controls outside the windows may show hover only if neither a window nor a modal window
        // covers the mouse.
        GetGUIPermanentState().hoverAllowed = modal ? 0 : (FindWindowUnderMouse(state) == nullptr ? 1 : 0);
        break;
    case kEventLayout:
        // Declarations that follow set the flag again, and EndWindows destroys the windows that
        // were not declared.
        for (const GUIWindowPtr& window : ws.windows)
            window->used = 0;
        if (modal)
            modal->used = 0;
        break;
    default: target = modal ? modal : GetFocusedWindow(state); break;
    }

    if (target && target->HasFunction())
    {
        DoWindowGUI(state, *target);
        if (modal)
        {
            // Read after the window function, which may already have used the event. The modal
            // window then hides presses and scrolling from the rest of the GUI; releases, moves
            // and drags still pass on while a control is hot, so that its holder can see them.
            const int type = event.type;
            if (type == kEventMouseDown || type == kEventScrollWheel)
                event.type = kEventIgnore;
            else if ((type == kEventMouseUp || type == kEventMouseMove || type == kEventMouseDrag) &&
                     state.GetHotControl() == 0)
                event.type = kEventIgnore;
        }
    }
    // Repaint restores too: the window matrices the mouse test set would
    // otherwise leave the event's mouse position in a window's space.
    saved.Restore(state);
    if (clipReset)
        state.m_ClipState.EndOnGUI(event);
}

void EndWindows(GUIState& state, bool noModal)
{
    if (!state.m_Windows)
        return;
    const SavedGUIValues saved(state);
    EventRecord& event = state.GetCurrentEvent();
    GUIWindowState& ws = *state.m_Windows;
    if (event.type == kEventRepaint)
    {
        GUIWindow* under = ws.modalWindow ? ws.modalWindow.get() : FindWindowUnderMouse(state);
        const bool noModalWindow = !ws.modalWindow;
        // The list can change under a window's function: walk a copy.
        DynamicArray<int> ids(kMemManager);
        for (const GUIWindowPtr& window : ws.windows)
            ids.push_back(window->id);
        // Runs from the last index to 0, so that the frontmost window is drawn over the others.
        // Each ID is looked up again, since an earlier function may have removed its window.
        for (size_t i = ids.size(); i-- > 0;)
        {
            if (!state.m_Windows)
                break;
            GUIWindow* window = state.m_Windows->FindListedWindow(ids[i]);
            if (!window)
                continue;
            // Only the window under the mouse may show hover, and none in the list may while a
            // modal window exists.
            GetGUIPermanentState().hoverAllowed = (window == under && noModalWindow) ? 1 : 0;
            DoWindowGUI(state, *window);
        }
        GetGUIPermanentState().hoverAllowed = (noModal || !state.m_Windows || !state.m_Windows->modalWindow) ? 1 : 0;
    }
    else if (event.type == kEventLayout)
    {
        // Unused windows go first, so that the focus check, the sort and the layout calls below
        // see just the windows declared in this event.
        DestroyUnusedWindows(ws);
        if (!ws.FindListedWindow(ws.focusedWindow))
            ws.focusedWindow = -1;
        if (!noModal && ws.modalWindow && !ws.modalWindow->used)
            ws.modalWindow.reset();
        if (ws.orderChanged)
            ws.SortWindows();
        if (!noModal && ws.modalWindow)
            DoWindowGUI(state, *ws.modalWindow);
        DynamicArray<int> ids(kMemManager);
        for (const GUIWindowPtr& window : ws.windows)
            ids.push_back(window->id);
        for (int id : ids)
            if (GUIWindow* window = state.m_Windows ? state.m_Windows->FindListedWindow(id) : nullptr)
                DoWindowGUI(state, *window);
    }
    saved.Restore(state);
    // After Layout the handles stay, because BeginWindows needs the functions for the next event.
    // With a modal window they also stay, as RepaintModalWindow still has to run it and releases
    // them itself.
    if (state.m_Windows && event.type != kEventLayout && !(state.m_Windows->modalWindow && !noModal))
        state.m_Windows->ReleaseHandles();
}

// Must come after EndWindows in the same event: it releases the handles of the listed windows too,
// and those could no longer run their managed functions.
void RepaintModalWindow(GUIState& state)
{
    if (!state.m_Windows)
        return;
    EventRecord& event = state.GetCurrentEvent();
    if (event.type == kEventRepaint)
    {
        GetGUIPermanentState().hoverAllowed = 1;
        if (!state.m_Windows->modalWindow)
        {
            state.m_Windows->ReleaseHandles();
            return;
        }
        DoWindowGUI(state, *state.m_Windows->modalWindow);
    }
    if (state.m_Windows && event.type != kEventLayout)
        state.m_Windows->ReleaseHandles();
}

// ---- Moving and focus -----------------------------------------------------------------

void DragWindow(GUIState& state, const Rectf& rect)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->currentWindow : nullptr;
    if (!window)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    // Taken before the event type is looked at, because control IDs follow the order of calls and
    // the same ID has to come back on press, drag and release.
    const int id = state.GetControlID(0, kFocusPassive);
    EventRecord& event = state.GetCurrentEvent();
    const Vector2f absolute = state.m_ClipState.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(state, event.type, id))
    {
    case kEventMouseDown:
        if (InRect(rect, event.mousePosition))
        {
            state.SetHotControl(id);
            event.type = kEventUsed;
            // The offset is kept in absolute coordinates, as the window's local space moves along
            // with it. With a matrix scaling by 2, a window at (100, 50) has its corner at (200,
            // 100); a press at (210, 110) stores (10, 10).
            const Vector3f origin = window->matrix.MultiplyPoint3(Vector3f(window->rect.x, window->rect.y, 0));
            g_DragOffset = absolute - Vector2f(origin.x, origin.y);
            g_DragSize = Vector2f(window->rect.width, window->rect.height);
        }
        break;
    case kEventMouseDrag:
        if (state.GetHotControl() == id)
        {
            Matrix4x4f inverse;
            if (!InvertMatrix4x4Full(window->matrix, inverse))
                inverse = Matrix4x4f::identity;
            // Continuing that example, the mouse at (250, 130) gives an absolute corner of (240,
            // 120), and the inverse matrix turns it into the window position (120, 60). A matrix
            // without an inverse is treated as identity.
            const Vector2f target = absolute - g_DragOffset;
            const Vector3f position = inverse.MultiplyPoint3(Vector3f(target.x, target.y, 0));
            window->rect = Rectf(position.x, position.y, g_DragSize.x, g_DragSize.y);
            window->moved = 1;
            event.type = kEventUsed;
        }
        break;
    case kEventMouseUp:
        if (state.GetHotControl() == id)
        {
            state.SetHotControl(0);
            event.type = kEventUsed;
        }
        break;
    default: break;
    }
}

// Setting the moved flag makes the next declaration keep this rect. An equal rect changes nothing,
// so the script's own rect still counts then.
void MoveWindow(GUIState& state, int id, const Rectf& rect)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->FindWindow(id) : nullptr;
    if (window && window->rect != rect)
    {
        window->rect = rect;
        window->moved = 1;
    }
}

Rectf GetWindowRect(const GUIState& state, int id)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->FindWindow(id) : nullptr;
    return window ? window->rect : Rectf();
}

Rectf GetWindowsBounds(const GUIState& state)
{
    if (!state.m_Windows)
        return Rectf();
    float x = FLT_MAX, y = FLT_MAX, width = -FLT_MAX, height = -FLT_MAX;
    // The old right and bottom edges are worked out before x and y change, since width and height
    // are relative to them.
    auto grow = [&](const GUIWindow& w) {
        const float right = std::max(x + width, w.rect.x + w.rect.width);
        const float bottom = std::max(y + height, w.rect.y + w.rect.height);
        x = std::min(x, w.rect.x);
        y = std::min(y, w.rect.y);
        width = right - x;
        height = bottom - y;
    };
    for (const GUIWindowPtr& window : state.m_Windows->windows)
        grow(*window);
    if (state.m_Windows->modalWindow)
        grow(*state.m_Windows->modalWindow);
    return Rectf(x, y, width, height);
}

// Acts on listed windows only. Counting from the smallest depth makes repeated calls before a sort
// stack up: the first window gets -1, the second -2 and so ends in front. The list itself is
// reordered later, by BeginWindows or by EndWindows on Layout.
void BringWindowToFront(GUIState& state, int id)
{
    GUIWindowState* ws = state.m_Windows.get();
    GUIWindow* window = ws ? ws->FindListedWindow(id) : nullptr;
    if (!window)
        return;
    int smallest = 0;
    for (const GUIWindowPtr& w : ws->windows)
        smallest = std::min(smallest, w->depth);
    window->depth = smallest - 1;
    ws->orderChanged = 1;
}

// The mirror of BringWindowToFront: with depths 0, 1, 2 the front window gets 3, and the next sort
// renumbers it to 2, behind the others.
void BringWindowToBack(GUIState& state, int id)
{
    GUIWindowState* ws = state.m_Windows.get();
    GUIWindow* window = ws ? ws->FindListedWindow(id) : nullptr;
    if (!window)
        return;
    int largest = 0;
    for (const GUIWindowPtr& w : ws->windows)
        largest = std::max(largest, w->depth);
    window->depth = largest + 1;
    ws->orderChanged = 1;
}

// While a modal window exists, other IDs are refused. The ID isn't checked against the windows;
// one that no window has falls back to -1 in EndWindows on the next Layout.
void FocusWindow(GUIState& state, int id)
{
    GUIWindowState* ws = state.m_Windows.get();
    if (!ws)
        return;
    if (ws->modalWindow && ws->modalWindow->id != id)
        return;
    ws->focusedWindow = id;
}

GUIWindow* GetFocusedWindow(const GUIState& state)
{
    return state.m_Windows ? state.m_Windows->FindWindow(state.m_Windows->focusedWindow) : nullptr;
}

bool HasModalWindow(const GUIState& state)
{
    return state.m_Windows && state.m_Windows->modalWindow;
}

int GetCurrentWindowID(const GUIState& state)
{
    return state.m_Windows && state.m_Windows->currentWindow ? state.m_Windows->currentWindow->id : -1;
}

int GetLiveGUIWindowHandleCount()
{
    return g_LiveHandles;
}
