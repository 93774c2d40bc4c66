#pragma once
// The on-screen keyboard stand-in. Text comes from the window's text input
// (windowed runs) or from event scripts. Secure text is never logged or
// recorded anywhere.
#include <string>

struct KeyboardRequest
{
    int type = 0; // 0-7
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    const char* text = nullptr; // may be null
    const char* placeholder = nullptr;
};

void KeyboardShow(const KeyboardRequest& request);
void KeyboardHide();
bool KeyboardIsActive();
bool KeyboardIsDone();
bool KeyboardWasCanceled();
std::string KeyboardGetText();
void KeyboardSetText(const char* utf8);
void KeyboardSetInputHidden(bool hidden);
// How the keyboard was last shown: Return makes new lines; typing is hidden.
bool KeyboardIsMultiline();
bool KeyboardIsSecure();
// The keyboard type it was last shown with (0 when none is shown).
int KeyboardType();
bool KeyboardIsInputHidden();
// The keyboard's strip at the bottom of the screen in pixels; zeros when no
// keyboard is shown. View height in points, surface size in pixels.
void KeyboardGetArea(float viewHeight, int surfaceWidth, int surfaceHeight, bool portrait, float& x, float& y,
                     float& width, float& height);

// Input while the keyboard is active (no effect otherwise).
void KeyboardTypeText(const char* utf8);
void KeyboardBackspace();
// Return: a newline in multi-line input, else the input is done.
void KeyboardReturn();
void KeyboardDone();
void KeyboardCancel();

// Called with true when text input should start and false when it ends (the
// window turns its text input on and off).
typedef void (*KeyboardTextInputHook)(bool active);
void SetKeyboardTextInputHook(KeyboardTextInputHook hook);
