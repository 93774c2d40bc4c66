// The native controls and the windows through the GUI manager: a press and
// release make a click only when both land inside, space clicks only the
// keyboard control, toggles flip, labels draw only on Repaint; windows that
// are not declared go at the next Layout, a second modal window is refused,
// dragging follows the mouse under a rotated GUI matrix, and a moved window
// keeps its place once.
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/tests/GUITestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"

namespace
{
using namespace gui_test;

// Feeds made-up input to native controls and windows and checks what they return and what they do
// to the event. A test hands a lambda to Add, and Send or SendRepaint then runs it through the
// manager, more than once per send where a Layout pass comes first. Results therefore travel
// through captured locals or fixture members that the last call leaves behind. The button tests
// share one rect, ID and click count; the window tests query the manager between events, which
// needs the windows loaded into the GUI state and saved back around the query.
class GUIControlsTest : public GUIManagerFixture
{
protected:
    // A button at (10, 10, 50, 20); counts its clicks and remembers its ID.
    void AddButton(bool enabled = true)
    {
        // The lambda runs later, during Send, so it keeps its own copy of the enabled argument,
        // which is gone by then; clicks and ID go to the fixture through this.
        Add("button", [this, enabled](GUIState& s, FakeBehaviour&) {
            s.m_OnGUIState.enabled = enabled;
            m_ButtonID = s.GetControlID(kButtonHint, kFocusNative, m_ButtonRect);
            if (ButtonControl(s, m_ButtonRect, GUIContent(), m_Style, m_ButtonID))
                ++m_Clicks;
        });
    }

    // Covers x 10 to 60 and y 10 to 30, so the tests' (20, 20) and (25, 25) hit it and (200, 200)
    // misses.
    const Rectf m_ButtonRect = Rectf(10, 10, 50, 20);
    GUIStyle m_Style;
    int m_ButtonID = 0;
    int m_Clicks = 0;
};

TEST_F(GUIControlsTest, PressAndReleaseMustBothLandInside)
{
    struct Step
    {
        int type;
        float x, y;
        int typeAfter; // the event as the manager leaves it
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    };
    // In the last case the press misses and stays unused, so the button never becomes hot and the
    // release at (20, 20) is not its own: the event stays a plain mouse up.
    const Case cases[] = {
        {"inside", {{kEventMouseDown, 20, 20, kEventUsed}, {kEventMouseUp, 25, 25, kEventUsed}}, 1},
        {"drag out, release outside",
         {{kEventMouseDown, 20, 20, kEventUsed},
          {kEventMouseDrag, 200, 200, kEventUsed},
          {kEventMouseUp, 200, 200, kEventUsed}},
         0},
        {"press outside, release inside",
         {{kEventMouseDown, 200, 200, kEventMouseDown}, {kEventMouseUp, 20, 20, kEventMouseUp}},
         0},
    };
    AddButton();
    for (const Case& c : cases)
    {
        m_Clicks = 0;
        for (const Step& step : c.steps)
            EXPECT_EQ(Send(Mouse(step.type, step.x, step.y)), step.typeAfter) << c.name << " " << step.type;
        EXPECT_EQ(m_Clicks, c.clicks) << c.name;
        // Checked after each case because they share one button: a hot control left behind would
        // own the mouse in the next case.
        EXPECT_EQ(GetGUIPermanentState().hotControl, 0) << c.name << ": the release lets go";
    }
}

TEST_F(GUIControlsTest, DisabledButtonsIgnoreTheMouse)
{
    AddButton(false);
    EXPECT_EQ(Send(Mouse(kEventMouseDown, 20, 20)), kEventMouseDown) << "left unused";
    EXPECT_EQ(Send(Mouse(kEventMouseUp, 20, 20)), kEventMouseUp);
    EXPECT_EQ(m_Clicks, 0);
    EXPECT_EQ(GetGUIPermanentState().hotControl, 0);
}

TEST_F(GUIControlsTest, SpaceClicksOnlyTheKeyboardControl)
{
    AddButton();
    SendRepaint(); // learns the button's ID
    struct Case
    {
        bool focused;
        UInt16 character;
        int clicks;
    };
    for (const Case& c : {Case{true, ' ', 1}, Case{false, ' ', 0}, Case{true, 0, 0}, Case{true, 'x', 0}})
    {
        m_Clicks = 0;
        // Focus is written to the manager's keyboard state, from which the GUI state is loaded
        // when the event comes. The ID plus 100 stands for some other control, so the button is
        // not focused.
        GetGUIManager().GetKeyboardState().keyboardControl = c.focused ? m_ButtonID : m_ButtonID + 100;
        const int after = Send(Key(c.character));
        EXPECT_EQ(m_Clicks, c.clicks) << "focused " << c.focused << " character " << c.character;
        // Compares both ways: a click must use the key, and a key that does not click must stay
        // free for others.
        EXPECT_EQ(after == kEventUsed, c.clicks == 1) << "only a click uses the key";
    }
}

TEST_F(GUIControlsTest, ToggleFlipsAndSetsChanged)
{
    bool value = true, changed = false;
    Add("toggle", [&](GUIState& s, FakeBehaviour&) {
        const int id = s.GetControlID(0, kFocusNative, m_ButtonRect);
        // Cleared just before the toggle, so the flag read below can only come from this toggle.
        // The local only ever goes to true, as a later call of the lambda would otherwise wipe out
        // an earlier change.
        s.m_OnGUIState.changed = 0;
        value = DoToggle(s, m_ButtonRect, value, GUIContent(), m_Style, id);
        if (s.m_OnGUIState.changed)
            changed = true;
    });
    Send(Mouse(kEventMouseDown, 20, 20));
    EXPECT_TRUE(value) << "a press alone changes nothing";
    Send(Mouse(kEventMouseUp, 20, 20));
    EXPECT_FALSE(value);
    EXPECT_TRUE(changed);
}

TEST_F(GUIControlsTest, LabelsSetTheirTooltipOnlyOnRepaint)
{
    GUIContent content;
    content.tooltip = UTF16String("tip");
    std::vector<std::pair<int, bool>> seen;
    Add("label", [&](GUIState& s, FakeBehaviour&) {
        DoLabel(s, Rectf(0, 0, 100, 100), content, m_Style);
        // Notes each call, Layout passes included, so the loop below can check that no event but
        // Repaint sets the tooltip.
        seen.emplace_back(s.GetCurrentEvent().type, s.m_OnGUIState.hasMouseTooltip != 0);
    });
    Send(Mouse(kEventMouseMove, 5, 5));
    SendRepaint();
    for (const auto& [type, tooltip] : seen)
        EXPECT_EQ(tooltip, type == kEventRepaint) << "event " << type;
}

// ---- Windows

class GUIWindowTest : public GUIManagerFixture
{
protected:
    // The strip is in the window's own coordinates: its top 20 pixels, up to 100 across. It is
    // static because windows take a plain function and a user pointer.
    static void Drag(GUIState& s, GUIWindow&, void*) { DragWindow(s, Rectf(0, 0, 100, 20)); }
    // Between events the windows live in the manager: queries run with them
    // loaded, as they do inside OnGUI.
    template<class F>
    static auto WithWindows(F&& f)
    {
        GUIState& state = GetGUIState();
        GetGUIManager().GetKeyboardState().LoadIntoGUIState(state);
        // The result is held until the windows are saved back, so f must return a value; a caller
        // with nothing to say returns 0.
        auto result = f(state);
        GetGUIManager().GetKeyboardState().SaveFromGUIState(state);
        return result;
    }
    // An ID without a window gives a zero rect, which the tests read as "not there".
    static Rectf Rect(int id)
    {
        return WithWindows([id](GUIState& s) { return GetWindowRect(s, id); });
    }
    static Rectf Bounds()
    {
        return WithWindows([](GUIState& s) { return GetWindowsBounds(s); });
    }
    static bool HasFocusedWindow()
    {
        // The pointer is turned into a bool while the windows are still loaded, so it is not used
        // after they go back to the manager.
        return WithWindows([](GUIState& s) { return GetFocusedWindow(s) != nullptr; });
    }
};

TEST_F(GUIWindowTest, UndeclaredWindowsGoAtTheNextLayout)
{
    bool declare = true;
    Add("owner", [&](GUIState& s, FakeBehaviour&) {
        if (declare)
            DoNativeWindow(s, 7, Rectf(10, 10, 100, 100), &Drag, nullptr, GUIContent(), false, false);
    });
    SendRepaint();
    Send(Mouse(kEventMouseDown, 50, 50)); // focuses it
    ASSERT_TRUE(HasFocusedWindow());
    EXPECT_EQ(Rect(7), Rectf(10, 10, 100, 100));
    declare = false;
    // The Layout pass of this send finds no declaration of window 7, so the window goes, and the
    // focus it got from the press goes with it.
    SendRepaint();
    EXPECT_EQ(Rect(7), Rectf(0, 0, 0, 0));
    EXPECT_FALSE(HasFocusedWindow());
}

TEST_F(GUIWindowTest, ASecondModalWindowIsRefused)
{
    Rectf second;
    Add("owner", [&](GUIState& s, FakeBehaviour&) {
        DoNativeWindow(s, 1, Rectf(0, 0, 50, 50), &Drag, nullptr, GUIContent(), true, true);
        second = DoNativeWindow(s, 2, Rectf(60, 0, 40, 40), &Drag, nullptr, GUIContent(), true, true);
    });
    LogCapture log;
    SendRepaint();
    // The owner declares both windows in each call, Layout and Repaint alike, so the message may
    // come more than once.
    EXPECT_GE(log.CountContaining("You cannot show two modal windows at once"), 1u);
    EXPECT_EQ(second, Rectf(60, 0, 40, 40)) << "its rect comes back unchanged";
    EXPECT_TRUE(WithWindows([](GUIState& s) { return HasModalWindow(s); }));
    EXPECT_EQ(Rect(2), Rectf(0, 0, 0, 0)) << "nothing declared";
}

TEST_F(GUIWindowTest, DraggingFollowsTheMouseUnderARotatedMatrix)
{
    // Rotated a quarter turn around (200, 200): the window's local x runs down the screen.
    Matrix4x4f toPivot, rotation, back;
    toPivot.SetTranslate(200, 200, 0);
    rotation.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f * 3.14159265f));
    back.SetTranslate(-200, -200, 0);
    // Applied right to left: a point moves by -200, turns, and moves back. So (160, 155) becomes
    // (-40, -45), then (45, -40), then (245, 160) on screen.
    const Matrix4x4f matrix = toPivot * rotation * back;
    // As scripts do, the window is declared with the rect it last returned.
    Rectf rect(150, 150, 100, 100);
    Add("owner", [&](GUIState& s, FakeBehaviour&) {
        s.m_ClipState.SetMatrix(s.GetCurrentEvent(), matrix);
        // Feeding the result back is what makes the drag last; a constant rect would declare the
        // old place again in the next call.
        rect = DoNativeWindow(s, 3, rect, &Drag, nullptr, GUIContent(), false, false);
    });
    SendRepaint();
    // The point is (10, 5) from the window's corner, within the 100 x 20 strip. The matrix turns
    // it into the screen position that a mouse event carries.
    const Vector3f grab = matrix.MultiplyPoint3(Vector3f(160, 155, 0)); // inside the title strip
    EXPECT_EQ(Send(Mouse(kEventMouseDown, grab.x, grab.y)), kEventUsed);
    // A screen move of (30, 10) is (10, -30) in the window's space, so the rect goes from (150,
    // 150) to (160, 120).
    EXPECT_EQ(Send(Mouse(kEventMouseDrag, grab.x + 30, grab.y + 10)), kEventUsed);
    Send(Mouse(kEventMouseUp, grab.x + 30, grab.y + 10));
    // On screen the window's corner moved as the mouse did.
    const Rectf moved = rect;
    EXPECT_EQ(Rect(3), rect);
    const Vector3f before = matrix.MultiplyPoint3(Vector3f(150, 150, 0));
    const Vector3f after = matrix.MultiplyPoint3(Vector3f(moved.x, moved.y, 0));
    EXPECT_NEAR(after.x - before.x, 30, 0.01);
    EXPECT_NEAR(after.y - before.y, 10, 0.01);
    EXPECT_EQ(moved.width, 100);
}

TEST_F(GUIWindowTest, MovedWindowsKeepTheirRectOnce)
{
    std::vector<Rectf> returned;
    Add("owner", [&](GUIState& s, FakeBehaviour&) {
        returned.push_back(DoNativeWindow(s, 4, Rectf(0, 0, 50, 50), &Drag, nullptr, GUIContent(), false, false));
    });
    SendRepaint();
    WithWindows([](GUIState& s) {
        // The save at the end of WithWindows carries the move back to the manager, where the next
        // event picks it up.
        MoveWindow(s, 4, Rectf(30, 40, 50, 50));
        MoveWindow(s, 99, Rectf(1, 1, 1, 1)); // unknown: nothing
        return 0;
    });
    returned.clear();
    SendRepaint(); // Layout, then Repaint
    ASSERT_EQ(returned.size(), 2u);
    // The owner passes (0, 0, 50, 50) each time. The first declaration after the move returns the
    // moved rect; the second is taken at its word, so an owner that wants to stay there must store
    // what it got.
    EXPECT_EQ(returned[0], Rectf(30, 40, 50, 50)) << "the move wins";
    EXPECT_EQ(returned[1], Rectf(0, 0, 50, 50)) << "once";
}

TEST_F(GUIWindowTest, BoundsOfTheWindowsReachTheOrigin)
{
    std::vector<Rectf> rects;
    Add("owner", [&](GUIState& s, FakeBehaviour&) {
        // The list is captured by reference, so a test changes the windows by assigning it before
        // the next repaint; an empty list declares none.
        for (size_t i = 0; i < rects.size(); ++i)
            DoNativeWindow(s, int(i) + 1, rects[i], &Drag, nullptr, GUIContent(), false, false);
    });
    EXPECT_EQ(Bounds(), Rectf(0, 0, 0, 0)) << "no windows";
    rects = {Rectf(100, 100, 50, 50)};
    SendRepaint();
    EXPECT_EQ(Bounds(), Rectf(100, 100, 50, 50));
    rects = {Rectf(-80, -60, 20, 10)};
    SendRepaint();
    // The window ends at (-60, -50), but the bounds run on to (0, 0), hence 80 x 60. The case
    // before shows that the near corner is not pulled to the origin.
    EXPECT_EQ(Bounds(), Rectf(-80, -60, 80, 60));
}
} // namespace
