/*
 * Models an on-screen keyboard as one shared state behind a mutex. KeyboardShow opens it with the
 * request's text, the typing functions edit that text while it is active, and Finish or
 * KeyboardHide ends the input. The text and result flags stay readable afterwards, until the next
 * show. The hook hears only of changes between active and inactive.
 */
#include "platform/linux/Keyboard.h"

#include <mutex>

namespace
{
const float kPortraitHeightPoints = 216.0f;
const float kLandscapeHeightPoints = 162.0f;

struct KeyboardState
{
    bool exists = false;
    bool active = false;
    bool done = false;
    bool canceled = false;
    bool inputHidden = false;
    bool multiline = false;
    bool secure = false;
    int type = 0;
    std::string text;
};

// Recursive because the hook runs with the lock held and may call these functions again on the
// same thread.
std::recursive_mutex g_Mutex;
KeyboardState g_State;
KeyboardTextInputHook g_Hook = nullptr;

// Call with the lock held. A cancel counts as done too, with canceled set to tell them apart. Once
// inactive, a second Done or Cancel neither changes the result nor calls the hook.
void Finish(bool canceled)
{
    if (!g_State.active)
        return;
    g_State.active = false;
    g_State.done = true;
    g_State.canceled = canceled;
    if (g_Hook)
        g_Hook(false);
}
} // namespace

void KeyboardShow(const KeyboardRequest& request)
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    // Showing again while active replaces text and settings, but text input is already on, so the
    // hook is not called.
    const bool wasActive = g_State.active;
    g_State.exists = true;
    g_State.active = true;
    g_State.done = false;
    g_State.canceled = false;
    g_State.multiline = request.multiline;
    g_State.secure = request.secure;
    g_State.type = request.type;
    g_State.text = request.text ? request.text : "";
    if (g_Hook && !wasActive)
        g_Hook(true);
}

// Ends input without a result: done and canceled stay false, unlike after Finish.
void KeyboardHide()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    if (!g_State.exists || !g_State.active)
        return;
    g_State.active = false;
    if (g_Hook)
        g_Hook(false);
}

bool KeyboardIsActive()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.exists && g_State.active;
}

bool KeyboardIsDone()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.exists && g_State.done;
}

bool KeyboardIsMultiline()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.exists && g_State.multiline;
}

bool KeyboardIsSecure()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.exists && g_State.secure;
}

int KeyboardType()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.exists ? g_State.type : 0;
}

bool KeyboardWasCanceled()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.exists && g_State.canceled;
}

std::string KeyboardGetText()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.text;
}

void KeyboardSetText(const char* utf8)
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    // Works after input has ended too, but not before the first show.
    if (g_State.exists)
        g_State.text = utf8 ? utf8 : "";
}

void KeyboardSetInputHidden(bool hidden)
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    g_State.inputHidden = hidden;
}

bool KeyboardIsInputHidden()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    return g_State.inputHidden;
}

void KeyboardGetArea(float viewHeight, int surfaceWidth, int surfaceHeight, bool portrait, float& x, float& y,
                     float& width, float& height)
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    x = y = width = height = 0;
    if (!g_State.exists || !g_State.active || viewHeight <= 0)
        return;
    // Pixels per point. A 480 point view on a 640x960 surface in portrait gives scale 2, so the
    // strip is 640 wide and 432 high at y 528.
    const float scale = float(surfaceHeight) / viewHeight;
    const float strip = portrait ? kPortraitHeightPoints : kLandscapeHeightPoints;
    width = float(surfaceWidth);
    height = strip * scale;
    y = (viewHeight - strip) * scale;
    // A view shorter than the strip would put its top off the screen. For 100 points on 200
    // pixels, y is -232 and height 432; clipping gives y 0 and height 200.
    if (y < 0)
    {
        height += y;
        y = 0;
    }
}

void KeyboardTypeText(const char* utf8)
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    if (g_State.active && utf8)
        g_State.text += utf8;
}

void KeyboardBackspace()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    if (!g_State.active || g_State.text.empty())
        return;
    // Remove one whole UTF-8 character.
    size_t end = g_State.text.size() - 1;
    // Continuation bytes have the form 10xxxxxx, so this steps back to the lead byte: for C3 A9
    // both bytes go. The end > 0 test stops the index from wrapping below zero.
    while (end > 0 && (static_cast<unsigned char>(g_State.text[end]) & 0xC0) == 0x80)
        --end;
    g_State.text.erase(end);
}

void KeyboardReturn()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    if (!g_State.active)
        return;
    if (g_State.multiline)
        g_State.text += '\n';
    else
        Finish(false);
}

void KeyboardDone()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    Finish(false);
}

void KeyboardCancel()
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    Finish(true);
}

void SetKeyboardTextInputHook(KeyboardTextInputHook hook)
{
    std::lock_guard<std::recursive_mutex> lock(g_Mutex);
    g_Hook = hook;
}
