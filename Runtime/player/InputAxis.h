#pragma once
// Input axes: named virtual controls evaluated once per frame, and the table
// that converts key names to key codes.
#include <string>

#include "Runtime/objects/Transfer.h"

class InputManager;

enum
{
    kKeyCodeCount = 570,          // codes 0..569; 0 names no key
    kMouseButtonKeyCode = 323,    // mouse button n is 323 + n
    kJoystickButtonKeyCode = 330, // 330 + 20 * slot + button
    kJoystickSlotCount = 12,      // slot 0: any joystick
    kJoystickButtonCount = 20,
    kJoystickAxisCount = 20,
};

enum InputAxisType
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

// Builds the two key-name maps (a second call does nothing); lookups build
// them on first use too.
void InitializeKeyNameTables();
void CleanupKeyNameTables();
// 0 when the name is not in the table (names are case-sensitive).
int StringToKeyCode(const std::string& name);
// "" when the code has no name.
std::string KeyCodeToString(int code);

class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // This frame's evaluation, against the input manager of slot 1 and the
    // script-visible delta time.
    virtual void Update();
    void Evaluate(const InputManager& input, float deltaTime);

    void SetKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void SetButtonAxis(int positive, int altPositive);
    void SetMouseAxis(int channel);
    void SetJoystickAxis(int axisIndex);

    const std::string& GetName() const { return m_Name; }
    float GetValue() const { return value; }
    // rawValue for key axes, value for the other types.
    float GetValueRaw() const { return type == kAxisKeyOrMouseButton ? rawValue : value; }
    void ResetValues() { value = rawValue = 0; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = kAxisKeyOrMouseButton;
    float value = 0;
    float rawValue = 0;
    int axis = 0;
    float gravity = 0;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;
};

// Buttons are key codes in memory and key names in data.
template<class TransferFunction>
void TransferKeyName(TransferFunction& transfer, int& code, const char* name)
{
    // Starting from the current name keeps a button that a reader leaves
    // untouched (a description without the field).
    std::string keyName = KeyCodeToString(code);
    transfer.Transfer(keyName, name, 0x800);
    if (transfer.IsReading())
        code = StringToKeyCode(keyName);
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TRANSFER(m_Name);
    TRANSFER(descriptiveName);
    TRANSFER(descriptiveNegativeName);
    TransferKeyName(transfer, negativeButton, "negativeButton");
    TransferKeyName(transfer, positiveButton, "positiveButton");
    TransferKeyName(transfer, altNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, altPositiveButton, "altPositiveButton");
    TRANSFER(gravity);
    TRANSFER(dead);
    transfer.Transfer(sensitivity, "sensitivity", 0x800);
    TRANSFER(snap);
    TRANSFER(invert);
    transfer.Align();
    transfer.Transfer(type, "type", 0x800);
    TRANSFER(axis);
    TRANSFER(joyNum);
}
