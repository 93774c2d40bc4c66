/*
 * Translates key codes to names and back, and turns keys, mouse movement or a joystick axis into
 * one axis value. The two name tables are built together on first use and stay until cleared. An
 * axis keeps its value between updates: key axes integrate from it, while mouse and joystick axes
 * recompute it from the current input. The Set methods only configure an axis; Update then fetches
 * the managers and Evaluate does the arithmetic.
 */
#include "Runtime/player/InputAxis.h"

#include <cstdio>
#include <map>

#include "Runtime/player/InputManager.h"
#include "Runtime/player/TimeManager.h"

namespace
{
struct KeyNameTables
{
    std::map<int, std::string> codeToName;
    std::map<std::string, int> nameToCode;
};

KeyNameTables& Tables()
{
    static KeyNameTables tables;
    return tables;
}

// Fills codeToName first and derives nameToCode from it, so both directions agree.
void BuildTables(KeyNameTables& t)
{
    auto add = [&t](int code, const std::string& name) { t.codeToName[code] = name; };
    add(8, "backspace");
    add(9, "tab");
    add(12, "clear");
    add(13, "return");
    add(19, "pause");
    add(27, "escape");
    add(32, "space");
    auto addChars = [&add](int first, int last) {
        for (int c = first; c <= last; ++c)
            add(c, std::string(1, static_cast<char>(c)));
    };
    // Code 37, the percent sign, gets no name here, and neither do the uppercase letters 65 to 90.
    addChars(33, 36);
    addChars(38, 64);
    addChars(91, 96);
    addChars(97, 122);
    add(127, "delete");
    for (int i = 0; i <= 95; ++i)
        add(160 + i, "world " + std::to_string(i));
    for (int i = 0; i <= 9; ++i)
        add(256 + i, "[" + std::to_string(i) + "]");
    const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
    for (int i = 0; i < 5; ++i)
        add(266 + i, keypad[i]);
    const char* const navigation[] = {"enter",  "equals", "up",  "down",    "right",    "left",
                                      "insert", "home",   "end", "page up", "page down"};
    for (int i = 0; i < 11; ++i)
        add(271 + i, navigation[i]);
    for (int i = 1; i <= 15; ++i)
        add(281 + i, "f" + std::to_string(i));
    const char* const modifiers[] = {"numlock",    "caps lock",    "scroll lock", "right shift", "left shift",
                                     "right ctrl", "left ctrl",    "right alt",   "left alt",    "right cmd",
                                     "left cmd",   "left super",   "right super", "alt gr",      "compose",
                                     "help",       "print screen", "sys req",     "break",       "menu",
                                     "power",      "euro",         "undo"};
    for (int i = 0; i < 23; ++i)
        add(300 + i, modifiers[i]);
    for (int i = 0; i <= 6; ++i)
        add(kMouseButtonKeyCode + i, "mouse " + std::to_string(i));
    char name[64];
    for (int slot = 0; slot < kJoystickSlotCount; ++slot)
    {
        // Slot 0 names carry no joystick number: button 3 is "joystick button 3" in slot 0 but
        // "joystick 2 button 3" in slot 2. Each slot takes a consecutive block of
        // kJoystickButtonCount codes.
        for (int button = 0; button < kJoystickButtonCount; ++button)
        {
            if (slot == 0)
                std::snprintf(name, sizeof(name), "joystick button %d", button);
            else
                std::snprintf(name, sizeof(name), "joystick %d button %d", slot, button);
            add(kJoystickButtonKeyCode + kJoystickButtonCount * slot + button, name);
        }
    }
    t.nameToCode.clear();
    // Codes are visited in ascending order, so if two shared a name, the higher code would win.
    for (const auto& [code, keyName] : t.codeToName)
        t.nameToCode[keyName] = code;
}

// An empty codeToName means "not built", so a lookup after CleanupKeyNameTables builds the tables
// again.
const KeyNameTables& EnsureTables()
{
    KeyNameTables& t = Tables();
    if (t.codeToName.empty())
        BuildTables(t);
    return t;
}
} // namespace

void InitializeKeyNameTables()
{
    EnsureTables();
}

void CleanupKeyNameTables()
{
    Tables().codeToName.clear();
    Tables().nameToCode.clear();
}

// The match is exact, case included: "f1" gives 282, while "F1" is unknown and gives 0.
int StringToKeyCode(const std::string& name)
{
    const KeyNameTables& t = EnsureTables();
    auto it = t.nameToCode.find(name);
    return it == t.nameToCode.end() ? 0 : it->second;
}

std::string KeyCodeToString(int code)
{
    const KeyNameTables& t = EnsureTables();
    auto it = t.codeToName.find(code);
    return it == t.codeToName.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------

void InputAxis::Update()
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // Without a time manager the step is 0: key axes stop ramping, but joystick and mouse axes
    // still follow their input.
    TimeManager* time = GetTimeManagerPtr();
    Evaluate(*input, time ? time->GetDeltaTime() : 0.0f);
}

// Between calls value is stored with the inversion applied. rawValue is computed afresh each time,
// so only value has to be turned back first.
void InputAxis::Evaluate(const InputManager& input, float dt)
{
    // Undo last frame's negation so a key axis integrates in its own direction.
    if (invert)
        value = -value;

    if (type == kAxisJoystick)
    {
        rawValue = input.GetJoystickAxisValue(joyNum, axis);
        // Sensitivity applies before the dead zone, and the rest of the range is rescaled so that
        // output starts at 0 at its edge. With dead 0.19, v = 0.595 gives 0.405 / 0.81 = 0.5.
        const float v = rawValue * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (-dead < v && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = -((-v - dead) / (1.0f - dead));
    }
    else if (type == kAxisMouseMovement)
    {
        float d;
        // Channel 2 and any unlisted channel read vertical scroll. The result is a per-frame
        // delta, neither scaled by dt nor clamped to -1..1.
        switch (axis)
        {
        case 0: d = input.GetMouseDelta().x; break;
        case 1: d = input.GetMouseDelta().y; break;
        case 3: d = input.GetScrollDelta().x; break;
        default: d = input.GetScrollDelta().y; break;
        }
        rawValue = d;
        value = d * sensitivity;
    }
    else
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0.0f;
        if (positive && negative)
        {
            // Both held: stay where we are.
        }
        else if (positive)
        {
            // Snap spends this frame on returning to 0; the climb starts with the next one.
            // Without snap, gravity helps while value is still negative: from -0.5 with dt 0.1 and
            // both rates 3, value goes to -0.2, then to 0.1.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += dt * sensitivity;
                if (value < 0.0f)
                    value += dt * gravity;
            }
            if (value > 1.0f)
                value = 1.0f;
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= dt * sensitivity;
                if (value > 0.0f)
                    value -= dt * gravity;
            }
            if (value < -1.0f)
                value = -1.0f;
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            // With no key held, value falls back to 0 and stops there instead of overshooting: 0.2
            // less a step of 0.3 becomes 0. Zero gravity leaves value where it was.
            if (value > 0.0f)
            {
                value -= dt * gravity;
                if (value < 0.0f)
                    value = 0.0f;
            }
            else if (value < 0.0f)
            {
                value += dt * gravity;
                if (value > 0.0f)
                    value = 0.0f;
            }
        }
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// At 3 units per second, a held key takes a third of a second to go from 0 to 1.
void InputAxis::SetKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    type = kAxisKeyOrMouseButton;
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

// The rate of 1000 makes the axis act as a switch: any frame of 1 ms or longer reaches the limit,
// on press and on release.
void InputAxis::SetButtonAxis(int positive, int altPositive)
{
    type = kAxisKeyOrMouseButton;
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = altNegativeButton = 0;
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

void InputAxis::SetMouseAxis(int channel)
{
    type = kAxisMouseMovement;
    axis = channel;
    dead = 0.0f;
    sensitivity = 0.1f;
}

// Leaves joyNum as it was, so the joystick to read is chosen separately. Unlike the other Set
// methods, it also clears invert.
void InputAxis::SetJoystickAxis(int axisIndex)
{
    type = kAxisJoystick;
    axis = axisIndex;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    invert = false;
}
