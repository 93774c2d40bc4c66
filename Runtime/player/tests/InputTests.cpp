/*
 * Checks input from key names up to named axis values. The tests write raw key, mouse and joystick
 * state into an InputManager, advance the axes with a delta time through Evaluate or UpdateAxes,
 * and read the results back by name. ClearFrameState ends a frame: it drops downs, ups and mouse
 * deltas but keeps held keys and axis values. Most tests pass the delta time themselves; the last
 * one takes it from a TimeManager.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/player/InputManager.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/player/tests/PlayerTestSupport.h"

namespace
{

// A misspelt name gives 0, the code of an unconfigured button, which the manager ignores without
// an error.
int Key(const char* name)
{
    return StringToKeyCode(name);
}

TEST(KeyNames, TableCodesAndNames)
{
    RegisterPlayerTestClasses();
    // Each row is checked in both directions, and many sit at the ends of a range. Joystick codes
    // come in blocks of 20: 330 to 349 for any joystick, then one block per joystick from 350.
    // "joystick 11 button 19" is 350 + 10 * 20 + 19 = 569, the last code.
    struct Case
    {
        const char* name;
        int code;
    } cases[] = {
        {"backspace", 8},
        {"space", 32},
        {"!", 33},
        {"$", 36},
        {"&", 38},
        {"\"", 34},
        {"@", 64},
        {"\\", 92},
        {"`", 96},
        {"a", 97},
        {"z", 122},
        {"delete", 127},
        {"world 0", 160},
        {"world 95", 255},
        {"[0]", 256},
        {"[+]", 270},
        {"enter", 271},
        {"down", 274},
        {"page down", 281},
        {"f1", 282},
        {"f15", 296},
        {"numlock", 300},
        {"left ctrl", 306},
        {"undo", 322},
        {"mouse 0", 323},
        {"mouse 6", 329},
        {"joystick button 0", 330},
        {"joystick button 19", 349},
        {"joystick 1 button 0", 350},
        {"joystick 11 button 19", 569},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StringToKeyCode(c.name), c.code) << c.name;
        EXPECT_EQ(KeyCodeToString(c.code), c.name) << c.code;
    }
    // Case-sensitive; unknown names are 0; unnamed codes give "".
    for (const char* unknown : {"Space", "", "joystick 12 button 0", "joystick 01 button 1", "A"})
        EXPECT_EQ(StringToKeyCode(unknown), 0) << unknown;
    // 65 and 90 are the capitals A and Z; letter keys are named at their lower-case codes, 97 to
    // 122. 570 is one past the last joystick code.
    for (int unnamed : {0, 7, 37, 65, 90, 128, 159, 297, 299, 570, -1})
        EXPECT_EQ(KeyCodeToString(unnamed), "") << unnamed;
}

class InputAxisTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlayerTestClasses(); }
    // Builds a digital axis with right as positive and left as negative; the zeros leave the
    // alternate buttons unconfigured.
    InputAxis KeyAxis(float sensitivity, float gravity, bool snap)
    {
        InputAxis axis("Test");
        axis.SetKeyAxis(Key("right"), Key("left"), 0, 0);
        axis.sensitivity = sensitivity;
        axis.gravity = gravity;
        axis.snap = snap;
        return axis;
    }
    // Runs n frames of dt, clearing the frame state after each.
    void Frames(InputAxis& axis, int n, float dt)
    {
        for (int i = 0; i < n; ++i)
        {
            // Evaluated before the clear, because a key pressed and released within one frame
            // counts as held only until ClearFrameState.
            axis.Evaluate(*input, dt);
            input->ClearFrameState();
        }
    }
    ScopedManager<InputManager> input{kInputManager};
};

TEST_F(InputAxisTest, KeyAxisIntegratesWithSensitivityAndGravity)
{
    InputAxis axis = KeyAxis(3, 3, false);
    input->SetKeyState(Key("right"), true);
    // Each frame adds 3 * 1/30 = 0.1, so ten frames reach 1. Gravity 3 takes the same ten frames
    // to come back, and ends on exactly 0.
    Frames(axis, 10, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(axis.GetValue(), 1.0f);
    EXPECT_EQ(axis.GetValueRaw(), 1.0f);
    input->SetKeyState(Key("right"), false);
    Frames(axis, 10, 1.0f / 30.0f);
    EXPECT_EQ(axis.GetValue(), 0.0f);
    EXPECT_EQ(axis.GetValueRaw(), 0.0f);

    // A delta time of 0 (time scale 0) moves nothing.
    input->SetKeyState(Key("right"), true);
    Frames(axis, 5, 0.0f);
    EXPECT_EQ(axis.GetValue(), 0.0f);

    // Both directions held: the value stays, the raw value is 0.
    Frames(axis, 3, 0.1f);
    // About 0.9 after three frames of 0.3. That is short of the limit, so a drift in either
    // direction would show.
    const float held = axis.GetValue();
    input->SetKeyState(Key("left"), true);
    Frames(axis, 3, 0.1f);
    EXPECT_EQ(axis.GetValue(), held);
    EXPECT_EQ(axis.GetValueRaw(), 0.0f);
}

TEST_F(InputAxisTest, SnapAndReturnFromTheOtherSide)
{
    InputAxis snapping = KeyAxis(3, 3, true);
    snapping.value = -0.5f;
    input->SetKeyState(Key("right"), true);
    snapping.Evaluate(*input, 0.1f);
    // The frame that snaps stops at 0 and adds nothing. The next one adds 3 * 0.1 = 0.3.
    EXPECT_EQ(snapping.GetValue(), 0.0f);
    snapping.Evaluate(*input, 0.1f);
    EXPECT_FLOAT_EQ(snapping.GetValue(), 0.3f);

    InputAxis sliding = KeyAxis(2, 1, false);
    sliding.value = -0.5f;
    sliding.Evaluate(*input, 0.1f);
    // Without snap, an axis coming from the other side moves by sensitivity and gravity together:
    // -0.5 + 0.1 * 3 = -0.2. The right key is still held from the first half.
    EXPECT_FLOAT_EQ(sliding.GetValue(), -0.5f + 0.1f * (2 + 1));
}

TEST_F(InputAxisTest, InvertedAxisReportsNegatedValues)
{
    InputAxis axis = KeyAxis(1000, 1000, false);
    axis.invert = true;
    input->SetKeyState(Key("right"), true);
    Frames(axis, 3, 0.02f);
    // A step of 1000 * 0.02 = 20 is clamped to 1 before the sign is turned.
    EXPECT_EQ(axis.GetValue(), -1.0f);
    EXPECT_EQ(axis.GetValueRaw(), -1.0f);
}

TEST_F(InputAxisTest, JoystickDeadZoneAndScale)
{
    InputAxis axis("Stick");
    axis.SetJoystickAxis(0);
    axis.joyNum = 2;
    struct Case
    {
        // The dead zone of 0.19 is cut off and the rest stretched to the full range: (0.595 -
        // 0.19) / (1 - 0.19) = 0.5. Results beyond 1 are clamped, and the sign is kept.
        float raw, expected;
    } cases[] = {{0.1f, 0.0f}, {0.19f, 0.0f}, {0.595f, 0.5f}, {-0.595f, -0.5f}, {1.5f, 1.0f}, {-3.0f, -1.0f}};
    for (const Case& c : cases)
    {
        input->SetJoystickAxisValue(2, 0, c.raw);
        axis.Evaluate(*input, 0.02f);
        EXPECT_NEAR(axis.GetValue(), c.expected, 1e-6f) << c.raw;
        // For a joystick the raw value has the dead zone applied too; it is not the number that
        // was written.
        EXPECT_EQ(axis.GetValueRaw(), axis.GetValue());
    }
    // Outside the table reads as 0.
    axis.joyNum = 12;
    axis.Evaluate(*input, 0.02f);
    EXPECT_EQ(axis.GetValue(), 0.0f);
}

TEST_F(InputAxisTest, MouseChannels)
{
    input->SetMouseDelta(Vector2f(3, 4));
    input->SetScrollDelta(Vector2f(5, 6));
    // Channels 0 and 1 are mouse x and y, 2 is vertical and 3 horizontal scroll. An unknown
    // channel such as 7 falls back to vertical scroll.
    struct Case
    {
        int channel;
        float expected;
    } cases[] = {{0, 3}, {1, 4}, {2, 6}, {3, 5}, {7, 6}};
    for (const Case& c : cases)
    {
        InputAxis axis("Mouse");
        axis.SetMouseAxis(c.channel);
        axis.Evaluate(*input, 0.02f);
        EXPECT_EQ(axis.rawValue, c.expected) << c.channel;
        // Mouse movement is already a per-frame amount, so it is scaled by 0.1 and not by the
        // delta time: 3 gives 0.3.
        EXPECT_FLOAT_EQ(axis.GetValue(), c.expected * 0.1f) << c.channel;
    }
}

TEST_F(InputAxisTest, DefaultAxes)
{
    const std::vector<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    // Names repeat because one name can have several entries, which the queries combine. Order
    // matters as well, since the earlier entry wins a tie.
    const char* names[18] = {
        "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
        "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit",  "Submit",  "Cancel"};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(axes[i].GetName(), names[i]) << i;
    EXPECT_EQ(axes[0].positiveButton, Key("right"));
    EXPECT_EQ(axes[0].altNegativeButton, Key("a"));
    EXPECT_TRUE(axes[0].snap);
    EXPECT_EQ(axes[0].dead, 0.001f);
    EXPECT_EQ(axes[2].altPositiveButton, Key("mouse 0"));
    EXPECT_EQ(axes[2].gravity, 1000.0f);
    EXPECT_EQ(axes[5].positiveButton, 32);
    EXPECT_EQ(axes[8].type, kAxisMouseMovement);
    EXPECT_EQ(axes[8].dead, 0.0f);
    EXPECT_EQ(axes[10].type, kAxisJoystick);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(axes[10].dead, 0.19f);
    EXPECT_EQ(axes[16].altPositiveButton, Key("space"));
    EXPECT_EQ(axes[17].altPositiveButton, Key("joystick button 1"));

    // "Vertical" on the joystick is inverted: -1 on axis 1 reports +1.
    input->SetJoystickAxisValue(4, 1, -1.0f);
    // UpdateAxes gathers all joysticks into row 0 first, which is how a value set on joystick 4
    // reaches the default axis.
    input->UpdateAxes(0.02f);
    EXPECT_EQ(input->GetAxis("Vertical"), 1.0f);
}

TEST_F(InputAxisTest, KeyStatesWithinAndAcrossFrames)
{
    const int space = Key("space");
    input->SetKeyState(space, true);
    input->SetKeyState(space, false);
    // A tap shorter than a frame still reads as held, down and up until the clear, so a script
    // polling once per frame does not miss it.
    EXPECT_TRUE(input->GetKey(space));
    EXPECT_TRUE(input->GetKeyDown(space));
    EXPECT_TRUE(input->GetKeyUp(space));
    EXPECT_TRUE(input->IsAnyKeyHeld());
    input->ClearFrameState();
    EXPECT_FALSE(input->GetKey(space));
    EXPECT_FALSE(input->GetKeyDown(space));
    EXPECT_FALSE(input->GetKeyUp(space));

    // Repeated downs add no new down; an up without a down adds nothing.
    input->SetKeyState(space, true);
    input->ClearFrameState();
    input->SetKeyState(space, true);
    EXPECT_FALSE(input->GetKeyDown(space));
    input->SetKeyState(Key("a"), false);
    EXPECT_FALSE(input->GetKeyUp(Key("a")));

    // Codes outside the table and code 0 (unconfigured buttons) are ignored.
    input->ClearFrameState();
    for (int bad : {0, -1, 570, 100000})
        input->SetKeyState(bad, true);
    EXPECT_FALSE(input->GetKey(0));
    EXPECT_FALSE(input->GetKey(570));
    // Unconfigured buttons have code 0. If that key could be set, every axis with an empty button
    // slot would read as pressed.
    EXPECT_FALSE(input->GetButton("Fire1"));
    input->UpdateAxes(0.1f);
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputAxisTest, QueriesByAxisName)
{
    input->SetKeyState(Key("joystick button 0"), true);
    // One pressed entry is enough: the default set has two called "Fire1", and this button belongs
    // to just one of them.
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    EXPECT_FALSE(input->GetButton("NoSuchAxis"));
    EXPECT_EQ(input->GetAxis("NoSuchAxis"), 0.0f);

    // Keyboard value versus joystick value: the larger magnitude wins, the
    // earlier axis on a tie.
    input->SetKeyState(Key("right"), true);
    input->SetJoystickAxisValue(1, 0, -1.0f);
    input->UpdateAxes(0.1f); // keyboard 0.3
    EXPECT_EQ(input->GetAxis("Horizontal"), -1.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 1.0f); // raw: tie, keyboard first
    input->SetJoystickAxisValue(1, 0, 0.0f);
    input->UpdateAxes(0.1f);
    // The keyboard value kept growing while the joystick was winning: 0.3 from the first update
    // plus 0.3 now.
    EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), 0.6f);

    // Button-down queries skip mouse and joystick axes; GetButton does not.
    std::vector<InputAxis>& axes = input->GetAxes();
    axes[6].positiveButton = Key("b"); // "Mouse X"
    input->ClearFrameState();
    input->SetKeyState(Key("b"), true);
    EXPECT_TRUE(input->GetButton("Mouse X"));
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
    input->SetKeyState(Key("b"), false);
    EXPECT_FALSE(input->GetButtonUp("Mouse X"));
}

TEST_F(InputAxisTest, ControllerButtonsCountForTheirJoystickAndForAny)
{
    // One call sets two keys: joystick 2's own code, 350 + 20 + 3 = 373, and the any-joystick code
    // 330 + 3 = 333, which "Jump" listens to.
    input->SetJoystickButtonState(2, 3, true);
    EXPECT_TRUE(input->GetKey(StringToKeyCode("joystick 2 button 3")));
    EXPECT_TRUE(input->GetButton("Jump")); // "joystick button 3"
    input->SetJoystickButtonState(2, 3, false);
    EXPECT_TRUE(input->GetButtonUp("Jump"));
    input->ClearFrameState();
    EXPECT_FALSE(input->GetKey(StringToKeyCode("joystick button 3")));
    // Names outside the table convert to no key and change nothing.
    input->ClearFrameState();
    input->SetJoystickButtonState(12, 25, true);
    EXPECT_FALSE(input->IsAnyKeyHeld());
}

TEST_F(InputAxisTest, AnyJoystickRowPrefersTheLowestOfTheLargest)
{
    input->SetJoystickAxisValue(3, 0, -0.8f);
    input->SetJoystickAxisValue(5, 0, 0.8f);
    input->SetJoystickAxisValue(7, 2, 0.3f);
    input->SetJoystickAxisValue(0, 4, 0.9f); // row 0 is rebuilt each frame
    input->UpdateAxes(0.02f);
    // Joysticks 3 and 5 tie in magnitude, so the lower number wins and its sign comes with it.
    EXPECT_EQ(input->GetJoystickAxisValue(0, 0), -0.8f);
    EXPECT_EQ(input->GetJoystickAxisValue(0, 2), 0.3f);
    // The 0.9 written straight into row 0 is lost, as no joystick reports anything on axis 4.
    EXPECT_EQ(input->GetJoystickAxisValue(0, 4), 0.0f);
    // Outside the table: ignored on write, 0 on read.
    input->SetJoystickAxisValue(12, 0, 1.0f);
    input->SetJoystickAxisValue(0, 20, 1.0f);
    input->SetJoystickAxisValue(-1, 0, 1.0f);
    EXPECT_EQ(input->GetJoystickAxisValue(12, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickAxisValue(0, -1), 0.0f);
}

TEST_F(InputAxisTest, FrameClearAndInputReset)
{
    input->SetKeyState(Key("right"), true);
    input->SetMouseDelta(Vector2f(1, 2));
    input->SetScrollDelta(Vector2f(3, 4));
    input->SetMousePosition(Vector2f(10, 20));
    input->SetJoystickAxisValue(1, 0, 0.5f);
    input->UpdateAxes(0.1f);
    input->ClearFrameState();
    EXPECT_EQ(input->GetMouseDelta().x, 0.0f);
    EXPECT_EQ(input->GetScrollDelta().y, 0.0f);
    EXPECT_TRUE(input->GetInputString().empty());
    EXPECT_TRUE(input->GetKey(Key("right")));
    // The axis value must survive the clear, because the next frame's integration starts from it.
    EXPECT_NE(input->GetAxis("Horizontal"), 0.0f);

    // A text field that starts taking input resets all input state.
    input->ResetInputState();
    EXPECT_FALSE(input->IsAnyKeyHeld());
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetJoystickAxisValue(1, 0), 0.0f);
    // The pointer position is the exception: it outlives both the frame clear and the reset.
    EXPECT_EQ(input->GetMousePosition().x, 10.0f);
}

TEST_F(InputAxisTest, ResetToDefaultsRestoresTheEighteen)
{
    // Leaves a list that is both cut short and extended, so the reset has to replace it whole;
    // appending or filling up would miss 18.
    input->GetAxes().resize(2);
    input->GetAxes().push_back(InputAxis("Custom"));
    input->ResetToDefaults();
    EXPECT_EQ(input->GetAxes().size(), 18u);
    EXPECT_EQ(input->GetAxes()[17].GetName(), "Cancel");
}

TEST_F(InputAxisTest, FlagsAndQuitRequest)
{
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    input->SetEatKeyPressOnTextFieldFocus(false);
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_FALSE(input->ShouldQuit());
    // Only raises a request, which can still be withdrawn by CancelQuitApplication.
    input->QuitApplication();
    EXPECT_TRUE(input->ShouldQuit());
    input->CancelQuitApplication();
    EXPECT_FALSE(input->ShouldQuit());
    EXPECT_TRUE(input->GetSimulateMouseWithTouches());
}

} // namespace

namespace
{

// Stays at 0 for the whole test, so the 0.02 s below comes from the TimeManager and not from
// elapsed time.
double g_Clock = 0;

TEST(InputManagerFrame, AxesUseTheScriptDeltaTime)
{
    SetRealtimeClock([] { return g_Clock; });
    {
        // The inner block destroys both managers before the clock is removed.
        ScopedManager<TimeManager> time(kTimeManager, false);
        ScopedManager<InputManager> input(kInputManager);
        time->ResetTime();
        time->Update();
        time->Update(); // synchronised frame: 0.02 s
        input->SetKeyState(StringToKeyCode("right"), true);
        input->UpdateAxes();
        EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), 0.02f * 3.0f);
        input->GetAxes()[0].Update(); // the axis alone reads the same slots
        // A second step of 0.02 * 3 on this one axis brings 0.06 to 0.12, and the lookup by name
        // sees it without another UpdateAxes.
        EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), 0.04f * 3.0f);
    }
    SetRealtimeClock(nullptr);
}

} // namespace
