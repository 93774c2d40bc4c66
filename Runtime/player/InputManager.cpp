/*
 * Collects raw player input and answers queries about it by key code or axis name. The platform
 * layer reports key, button and joystick changes between frames, and these land in bit sets and a
 * table of joystick axis values. UpdateAxes then merges the joysticks and evaluates the configured
 * axes against that state, after which the name queries read axis values or the key bits behind
 * them. ClearFrameState must come after the frame's readers, because it drops the presses and
 * releases that are meant to last one frame. Key code 0 stays clear in the bit sets, so an unset
 * axis button reads as not pressed.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/player/InputManager.h"

#include <cmath>
#include <cstdio>

#include "Runtime/player/ManagerServices.h"
#include "Runtime/player/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

namespace
{
// bitset::test throws for a position past its end, and a negative code cast to size_t becomes
// huge, so TestBit checks the range before it casts.
bool ValidKeyCode(int code)
{
    return code >= 0 && code < kKeyCodeCount;
}

bool TestBit(const InputManager::KeySet& set, int code)
{
    return ValidKeyCode(code) && set.test(static_cast<size_t>(code));
}
} // namespace

InputManager::InputManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_JoystickAxes(kJoystickSlotCount * kJoystickAxisCount, 0.0f)
{
    CreateDefaultAxes();
}

InputManager::~InputManager() = default;

void InputManager::CheckConsistency()
{
    ResetInputState();
}

void InputManager::ResetToDefaults()
{
    // CreateDefaultAxes only appends, so without this clear a reset of the 18 default axes would
    // leave 36.
    m_Axes.clear();
    m_CompositionString.clear();
    CreateDefaultAxes();
}

void InputManager::CreateDefaultAxes()
{
    // A name missing from the key table gives 0, which leaves that button unset instead of
    // failing.
    auto key = [](const char* name) { return StringToKeyCode(name); };
    auto keyAxis = [&](const char* name, const char* p, const char* n, const char* ap, const char* an) {
        InputAxis axis(name);
        axis.SetKeyAxis(key(p), key(n), key(ap), key(an));
        m_Axes.push_back(axis);
    };
    auto buttonAxis = [&](const char* name, const char* p, const char* ap) {
        InputAxis axis(name);
        // The alternative may be null, and a std::string must not be built from a null pointer, so
        // null maps to code 0 here.
        axis.SetButtonAxis(key(p), ap ? key(ap) : 0);
        m_Axes.push_back(axis);
    };
    auto mouseAxis = [&](const char* name, int channel) {
        InputAxis axis(name);
        axis.SetMouseAxis(channel);
        m_Axes.push_back(axis);
    };
    auto joystickAxis = [&](const char* name, int index, bool invert) {
        InputAxis axis(name);
        axis.SetJoystickAxis(index);
        axis.invert = invert;
        m_Axes.push_back(axis);
    };

    // Arguments run positive, negative, alternative positive, alternative negative: "right" and
    // "d" push Horizontal up, "left" and "a" push it down.
    keyAxis("Horizontal", "right", "left", "d", "a");
    keyAxis("Vertical", "up", "down", "w", "s");
    buttonAxis("Fire1", "left ctrl", "mouse 0");
    buttonAxis("Fire2", "left alt", "mouse 1");
    buttonAxis("Fire3", "left cmd", "mouse 2");
    buttonAxis("Jump", "space", nullptr);
    mouseAxis("Mouse X", 0);
    mouseAxis("Mouse Y", 1);
    mouseAxis("Mouse ScrollWheel", 2);
    // Names repeat on purpose: the queries combine axes of equal name, so keyboard and joystick
    // both drive "Horizontal" without the caller knowing which is in use.
    joystickAxis("Horizontal", 0, false);
    joystickAxis("Vertical", 1, true);
    buttonAxis("Fire1", "joystick button 0", nullptr);
    buttonAxis("Fire2", "joystick button 1", nullptr);
    buttonAxis("Fire3", "joystick button 2", nullptr);
    buttonAxis("Jump", "joystick button 3", nullptr);
    buttonAxis("Submit", "return", "joystick button 0");
    buttonAxis("Submit", "enter", "space");
    buttonAxis("Cancel", "escape", "joystick button 1");
}

// The value furthest from zero wins, sign kept: a key axis at -1 and a joystick axis at 0.4 give
// -1. On equal magnitudes the earlier axis stays, and an unknown name gives 0.
float InputManager::GetAxis(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    return result;
}

// One pressed button on one matching axis is enough. With the default axes, "Fire1" is true for
// left ctrl, mouse 0 or joystick button 0, which are spread over two axes.
bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.GetName() == name && (GetKey(axis.positiveButton) || GetKey(axis.negativeButton) ||
                                       GetKey(axis.altPositiveButton) || GetKey(axis.altNegativeButton)))
            return true;
    return false;
}

// Negative buttons count too, so pressing "a" is a button-down of the default "Horizontal".
// Joystick and mouse movement axes of the same name are passed over.
bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.type == kAxisKeyOrMouseButton && axis.GetName() == name &&
            (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) || GetKeyDown(axis.altPositiveButton) ||
             GetKeyDown(axis.altNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.type == kAxisKeyOrMouseButton && axis.GetName() == name &&
            (GetKeyUp(axis.positiveButton) || GetKeyUp(axis.negativeButton) || GetKeyUp(axis.altPositiveButton) ||
             GetKeyUp(axis.altNegativeButton)))
            return true;
    return false;
}

bool InputManager::GetKey(int code) const
{
    // A key pressed and released between two frames is no longer in the held set, but its down bit
    // remains until ClearFrameState. Testing both lets such a short tap read as held for one
    // frame.
    return TestBit(m_HeldKeys, code) || TestBit(m_KeysDown, code);
}

bool InputManager::GetKeyDown(int code) const
{
    return TestBit(m_KeysDown, code);
}

bool InputManager::GetKeyUp(int code) const
{
    return TestBit(m_KeysUp, code);
}

void InputManager::SetKeyState(int code, bool down)
{
    // Code 0 stands for every unconfigured axis button; setting it would
    // make all of them read as held.
    if (code <= 0 || code >= kKeyCodeCount)
        return;
    const size_t bit = static_cast<size_t>(code);
    if (down)
    {
        // Only a change from released to held counts as a press, so repeated down reports for a
        // held key do not raise GetKeyDown again.
        if (!m_HeldKeys.test(bit))
            m_KeysDown.set(bit);
        m_HeldKeys.set(bit);
    }
    else
    {
        // A release without an earlier press leaves no up event. The down bit is not touched here,
        // so one frame can show both a press and a release.
        if (m_HeldKeys.test(bit))
            m_KeysUp.set(bit);
        m_HeldKeys.reset(bit);
    }
}

void InputManager::SetJoystickButtonState(int joystick, int button, bool down)
{
    char name[64];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    // An unknown joystick or button number gives a name outside the table, hence code 0, which
    // SetKeyState ignores.
    SetKeyState(StringToKeyCode(name), down);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    SetKeyState(StringToKeyCode(name), down);
}

void InputManager::SetJoystickAxisValue(int slot, int axis, float value)
{
    // Rows are slots and columns are axes: slot 2, axis 3 is element 2 * 20 + 3 = 43. Values out
    // of range are dropped. Anything written to slot 0 lasts only until UpdateAxes recomputes that
    // row.
    if (slot >= 0 && slot < kJoystickSlotCount && axis >= 0 && axis < kJoystickAxisCount)
        m_JoystickAxes[static_cast<size_t>(slot * kJoystickAxisCount + axis)] = value;
}

float InputManager::GetJoystickAxisValue(int slot, int axis) const
{
    if (slot >= 0 && slot < kJoystickSlotCount && axis >= 0 && axis < kJoystickAxisCount)
        return m_JoystickAxes[static_cast<size_t>(slot * kJoystickAxisCount + axis)];
    return 0.0f;
}

void InputManager::UpdateAxes()
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the axes are still evaluated, with a time step of 0.
    UpdateAxes(time ? time->GetDeltaTime() : 0.0f);
}

void InputManager::UpdateAxes(float deltaTime)
{
    // Row 0 (any joystick) takes, per axis, the lowest-numbered joystick
    // among those with the largest magnitude.
    for (int a = 0; a < kJoystickAxisCount; ++a)
    {
        // Starting from 0 also clears last frame's merged value once all joysticks are at rest.
        // With 0.5 on slot 1 and -0.8 on slot 2 the result is -0.8.
        float best = 0.0f;
        for (int slot = 1; slot < kJoystickSlotCount; ++slot)
        {
            const float v = m_JoystickAxes[static_cast<size_t>(slot * kJoystickAxisCount + a)];
            if (std::fabs(v) > std::fabs(best))
                best = v;
        }
        m_JoystickAxes[static_cast<size_t>(a)] = best;
    }
    // Evaluation comes after the merge, so axes that read slot 0 see this frame's values.
    for (InputAxis& axis : m_Axes)
        axis.Evaluate(*this, deltaTime);
}

// Held keys, joystick axes and the mouse position are states rather than events, so they carry
// over to the next frame.
void InputManager::ClearFrameState()
{
    m_KeysDown.reset();
    m_KeysUp.reset();
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
    m_InputString.clear();
}

// Held keys are dropped without an up event. A key that is still physically down counts as a new
// press when it is next reported as down.
void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.ResetValues();
    m_HeldKeys.reset();
    m_KeysDown.reset();
    m_KeysUp.reset();
    for (float& v : m_JoystickAxes)
        v = 0.0f;
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

bool InputManager::GetEatKeyPressOnTextFieldFocus() const
{
    // The modal window hook is asked only when the flag is off, and an empty hook counts as no
    // window.
    if (m_EatKeyPressOnTextFieldFocus)
        return true;
    const PlayerManagerServices& services = GetPlayerManagerServices();
    return services.isModalWindowShown && services.isModalWindowShown();
}

InputManager& GetInputManager()
{
    // The cast is unchecked, so slot 1 must hold an InputManager.
    return *static_cast<InputManager*>(GetManagerByIndex(kInputManager));
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerByIndexOrNull(kInputManager));
}
