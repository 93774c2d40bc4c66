#pragma once
// All input state of the player (manager slot 1): the configured axes, the
// key-state bit sets, mouse and scroll movement, joystick axes, typed text
// and the quit request.
#include <bitset>
#include <string>
#include <vector>

#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/InputAxis.h"

class InputManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager, 13)
    DECLARE_OBJECT_SERIALIZE(InputManager)
public:
    typedef std::bitset<kKeyCodeCount> KeySet;

    InputManager(MemoryLabel label, ObjectCreationMode mode);
    ~InputManager() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Appends the 18 default axes.
    void CreateDefaultAxes();
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    // Queries by axis name: every axis of that name takes part.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    // Queries by key code; codes outside 0..569 read as not pressed.
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool GetMouseButton(int button) const { return GetKey(kMouseButtonKeyCode + button); }
    bool IsAnyKeyHeld() const { return (m_HeldKeys | m_KeysDown).any(); }
    bool IsAnyKeyDown() const { return m_KeysDown.any(); }

    // From the platform layer, between frames. Code 0 (no key) and codes
    // outside the table are ignored.
    void SetKeyState(int code, bool down);
    // A game-controller button: reported under its own joystick's name and
    // under the any-joystick name, both converted by name.
    void SetJoystickButtonState(int joystick, int button, bool down);
    void SetJoystickAxisValue(int slot, int axis, float value);
    float GetJoystickAxisValue(int slot, int axis) const;

    // Per frame: axes early in the frame, frame state at its end.
    void UpdateAxes();
    void UpdateAxes(float deltaTime);
    void ClearFrameState();
    void ResetInputState();

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& p) { m_MousePosition = p; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& d) { m_MouseDelta = d; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& d) { m_ScrollDelta = d; }

    const std::string& GetInputString() const { return m_InputString; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& p) { m_CompositionCursorPos = p; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool on) { m_TextFieldInput = on; }
    // Also true while the GUI shows a modal window.
    bool GetEatKeyPressOnTextFieldFocus() const;
    void SetEatKeyPressOnTextFieldFocus(bool on) { m_EatKeyPressOnTextFieldFocus = on; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    bool ShouldQuit() const { return m_QuitRequested; }
    void QuitApplication() { m_QuitRequested = true; }
    void CancelQuitApplication() { m_QuitRequested = false; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool on) { m_SimulateMouseWithTouches = on; }

private:
    std::vector<InputAxis> m_Axes;
    KeySet m_HeldKeys;
    KeySet m_KeysDown;
    KeySet m_KeysUp;
    Vector2f m_MouseDelta;
    Vector2f m_ScrollDelta;
    Vector2f m_MousePosition;
    std::vector<float> m_JoystickAxes; // 12 rows of 20
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput = false;
    bool m_EatKeyPressOnTextFieldFocus = true;
    int m_IMECompositionMode = 0;
    bool m_IMEIsSelected = false;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

// Manager slot 1.
InputManager& GetInputManager();
InputManager* GetInputManagerPtr();
