#pragma once
// Immediate-mode windows: floating rectangles with a GUI function of their
// own, declared by scripts every frame and kept here with their depth order,
// focus, function, skin and style. They run inside the GUI manager's
// dispatch at their place in the depth order; a modal window takes every
// event and is drawn last.
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/text/UTF16String.h"

struct GUIWindow;

// A window function written in native code (engine-side windows, tests);
// it runs instead of a managed one.
typedef void (*GUIWindowFunction)(GUIState& state, GUIWindow& window, void* userData);

// A window's title as declared.
struct GUIWindowTitle
{
    UTF16String text;
    UTF16String tooltip;
    int image = 0; // instance ID of a texture, 0 for none
};

struct GUIWindow
{
    int id = 0;
    ObjectGUIState objectGUIState;
    Rectf rect;
    int depth = -1;
    GUIContent title;
    UInt8 used = 0;
    UInt8 moved = 0;
    UInt8 forceRect = 0;
    // Keep the managed function, skin and style alive from the declaration
    // to the end of the event that uses them.
    ScriptingGCHandle function = 0;
    ScriptingGCHandle skin = 0;
    ScriptingGCHandle style = 0;
    GUIWindowFunction nativeFunction = nullptr;
    void* nativeUserData = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    Matrix4x4f matrix;
    UInt8 enabled = 1;

    GUIWindow();
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    void ReleaseHandles();
    bool HasFunction() const { return function != 0 || nativeFunction != nullptr; }
};

typedef LabelledPtr<GUIWindow, kMemManager> GUIWindowPtr;

struct GUIWindowState
{
    // Sorted by depth; index 0 is frontmost.
    DynamicArray<GUIWindowPtr> windows{kMemManager};
    int focusedWindow = -1;
    UInt8 orderChanged = 0;
    GUIWindow* currentWindow = nullptr;
    GUIWindowPtr modalWindow;

    GUIWindow* FindWindow(int id) const;
    GUIWindow* FindListedWindow(int id) const;
    void SortWindows();
    void ReleaseHandles();
};

// The window's rect after the declaration (a moved window keeps its own).
// `function`, `skin` and `style` are managed objects.
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, const GUIContent& title,
               MonoObject* style, MonoObject* skin, bool forceRect, bool modal);
Rectf DoNativeWindow(GUIState& state, int id, const Rectf& rect, GUIWindowFunction function, void* userData,
                     const GUIContent& title, bool forceRect, bool modal);
void DragWindow(GUIState& state, const Rectf& rect);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
void FocusWindow(GUIState& state, int id);
void BeginWindows(GUIState& state, bool clipReset, bool noModal);
void EndWindows(GUIState& state, bool noModal);
void RepaintModalWindow(GUIState& state);
void MoveWindow(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowRect(const GUIState& state, int id);
Rectf GetWindowsBounds(const GUIState& state);
GUIWindow* GetFocusedWindow(const GUIState& state);
bool HasModalWindow(const GUIState& state);
// The ID of the window whose function is running, else -1.
int GetCurrentWindowID(const GUIState& state);
// The script handles (functions, skins, styles) windows hold at the moment.
int GetLiveGUIWindowHandleCount();
