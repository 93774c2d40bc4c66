// The GUI state and the GUI manager over C++ receivers: control IDs, focus
// and Tab, event filtering, dispatch order by depth with windows, layout
// and non-layout receivers, and the input queue.
#include <string>

#include "Runtime/IMGUI/tests/GUITestSupport.h"
#include "Runtime/foundation/LogReport.h"

namespace
{
using namespace gui_test;

// Checks how the GUI manager hands events to receivers and what the GUI state remembers between
// them. Receivers are lambdas that append a letter and the event's type number to a string, so the
// order of calls can be read off: 8 is Layout, 0 a press, 1 a release, 7 Repaint. Receivers that
// use layout get a Layout pass before the event itself, and one that sets the type to used ends
// the dispatch of that event. Keyboard focus lives in the manager's keyboard state between events,
// so tests set it there before a send and read it there after.
class GUIManagerTest : public GUIManagerFixture
{
};

TEST_F(GUIManagerTest, ControlIDsStayStableAcrossEventsWhenAControlIsSkipped)
{
    bool skipSecond = false;
    std::vector<int> ids;
    Add("buttons", [&](GUIState& s, FakeBehaviour&) {
        // Emptied at the start of each call, so after a send the list holds the IDs of the last
        // pass alone.
        ids.clear();
        ids.push_back(s.GetControlID(5, kFocusNative));
        if (!skipSecond)
            ids.push_back(s.GetControlID(5, kFocusNative));
        ids.push_back(s.GetControlID(7, kFocusNative));
        ids.push_back(s.GetControlID(5, kFocusNative));
    });
    SendRepaint(); // Layout, then Repaint
    const std::vector<int> first = ids;
    ASSERT_EQ(first.size(), 4u);
    EXPECT_NE(first[0], first[1]) << "same hint, two controls";
    SendRepaint();
    EXPECT_EQ(ids, first);
    skipSecond = true;
    Send(Mouse(kEventMouseUp, 1, 1));
    // The controls now ask with hints 5, 7, 5. Matching 7 moves past the skipped entry, so the
    // last 5 finds its own old ID, first[3], and not first[1], which belongs to the skipped
    // control.
    EXPECT_EQ(ids, (std::vector<int>{first[0], first[2], first[3]}));

    // Outside any call: a new permanent ID each time.
    GUIState& s = GetGUIState();
    const int a = s.GetControlID(5, kFocusNative);
    EXPECT_EQ(s.GetControlID(5, kFocusNative), a + 1);
}

TEST_F(GUIManagerTest, UsedEventGivesControlIDMinusOne)
{
    // Starts at 0, so that -1 can only have come from the call.
    int id = 0;
    Add("used", [&](GUIState& s, FakeBehaviour&) {
        s.GetCurrentEvent().type = kEventUsed;
        id = s.GetControlID(1, kFocusKeyboard);
    });
    Send(Mouse(kEventMouseDown, 0, 0));
    EXPECT_EQ(id, -1);
}

TEST_F(GUIManagerTest, EventTypesAsGUIAndControlsSeeThem)
{
    GUIState& s = GetGUIState();
    EventRecord inside;
    inside.mousePosition = Vector2f(5, 5);
    EventRecord outside;
    outside.mousePosition = Vector2f(50, 5);
    struct Case
    {
        bool enabled;
        bool mouseInClip;
        int hot; // hot control
        int id;  // the asking control (0: the GUI in general)
        int type;
        int seen;
    };
    // Disabling drops input but lets Repaint, Layout and Used through, even for the hot control.
    // Keys go by the keyboard control, set to 4 below: control 4 gets the key although 9 is hot
    // and the mouse is outside the clip, while 8 does not.
    const Case cases[] = {
        {false, true, 0, 0, kEventMouseDown, kEventIgnore},
        {false, true, 0, 0, kEventRepaint, kEventRepaint},
        {false, true, 0, 0, kEventLayout, kEventLayout},
        {false, true, 0, 0, kEventUsed, kEventUsed},
        {false, true, 0, 0, kEventKeyDown, kEventIgnore},
        {true, false, 0, 0, kEventMouseDown, kEventIgnore},
        {true, false, 0, 0, kEventMouseUp, kEventIgnore},
        {true, false, 0, 0, kEventMouseDrag, kEventMouseDrag},
        {true, false, 0, 0, kEventPointerA, kEventIgnore},
        {true, true, 0, 0, kEventMouseDown, kEventMouseDown},
        // A hot control keeps the mouse outside its clip; others lose it.
        {true, false, 9, 9, kEventMouseDrag, kEventMouseDrag},
        {true, false, 9, 8, kEventMouseDrag, kEventIgnore},
        {true, false, 9, 8, kEventMouseUp, kEventIgnore},
        {true, true, 9, 8, kEventMouseUp, kEventMouseUp},
        {false, true, 9, 9, kEventMouseUp, kEventIgnore},
        {true, false, 9, 4, kEventKeyDown, kEventKeyDown},
        {true, false, 9, 8, kEventKeyDown, kEventIgnore},
        {true, false, 9, 8, kEventRepaint, kEventRepaint},
    };
    ObjectGUIState list;
    for (const Case& c : cases)
    {
        // A copy for each case, since the state works on the record through a pointer and a change
        // must not reach the next case.
        EventRecord event = c.mouseInClip ? inside : outside;
        s.SetCurrentEvent(&event);
        s.m_ClipState.BeginOnGUI(event);
        // The clip is 10 x 10 at the origin, so the mouse at x 5 is in it and at x 50 is not.
        s.m_ClipState.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        s.BeginOnGUI(list);
        s.m_OnGUIState.enabled = c.enabled;
        s.SetHotControl(c.hot);
        s.m_KeyboardControl = 4;
        const int seen = c.id == 0 ? GetEventTypeForGUI(s, c.type) : GetEventTypeForControl(s, c.type, c.id);
        EXPECT_EQ(seen, c.seen) << "enabled " << c.enabled << " in clip " << c.mouseInClip << " hot " << c.hot << " id "
                                << c.id << " type " << c.type;
        s.EndOnGUI();
        // The record dies with this turn of the loop, so the state must not keep pointing at it.
        s.SetCurrentEvent(nullptr);
    }
    // The last rows leave 9 hot; the release here gives the mouse back.
    s.SetHotControl(0);
}

TEST_F(GUIManagerTest, NamedControlsTakeFocusByName)
{
    int named = 0;
    Add("names", [&](GUIState& s, FakeBehaviour&) {
        s.m_OnGUIState.SetNextControlName("passive");
        s.GetControlID(1, kFocusPassive); // does not take the pending name
        named = s.GetControlID(1, kFocusKeyboard);
        // Focus is asked for by name only after the control above has taken the name in this same
        // call. The Layout pass before the key leaves focus alone.
        if (s.GetCurrentEvent().type == kEventKeyDown)
            s.FocusControl("passive");
    });
    Send(Key('x'));
    EXPECT_EQ(GetGUIManager().GetKeyboardState().keyboardControl, named);
    GUIState& s = GetGUIState();
    // Between events the focus is in the manager, so the state must be loaded before it can be
    // asked, and saved at the end for the cleared focus to last.
    GetGUIManager().GetKeyboardState().LoadIntoGUIState(s);
    EXPECT_EQ(s.GetNameOfFocusedControl(), "passive");
    // A name no control has clears the focus instead of leaving it on the old control.
    s.FocusControl("nobody");
    EXPECT_EQ(s.m_KeyboardControl, 0);
    EXPECT_EQ(s.GetNameOfFocusedControl(), "");
    GetGUIManager().GetKeyboardState().SaveFromGUIState(s);
}

TEST_F(GUIManagerTest, NothingToCallLeavesMouseUnused)
{
    // Set beforehand, so the false below shows that the dispatch resets the flag even with no
    // receiver to call.
    GetGUIState().m_MouseUsed = 1;
    EXPECT_EQ(Send(Mouse(kEventMouseDown, 1, 1)), kEventMouseDown);
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, FirstUserOfAnInputEventStopsTheDispatch)
{
    std::string calls;
    Add("a", [&](GUIState& s, FakeBehaviour&) {
        calls += "a" + std::to_string(s.GetCurrentEvent().type) + " ";
        if (s.GetCurrentEvent().type == kEventMouseDown)
            s.GetCurrentEvent().type = kEventUsed;
    });
    Add("b", [&](GUIState& s, FakeBehaviour&) { calls += "b" + std::to_string(s.GetCurrentEvent().type) + " "; });
    EXPECT_EQ(Send(Mouse(kEventMouseDown, 1, 1)), kEventUsed);
    // Both get Layout, then a takes the press as used, so b never sees the press.
    EXPECT_EQ(calls, "a8 b8 a0 ");
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    calls.clear();
    SendRepaint();
    EXPECT_EQ(calls, "a8 b8 b7 a7 ") << "Repaint runs back to front";
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIManagerTest, WithoutLayoutRunsFirstAndCanTakeTheEvent)
{
    std::string calls;
    auto record = [&](const char* name, bool use) {
        // The name and the use flag are copied because this inner lambda outlives the call to
        // record; the string is shared so that both receivers write to one trace.
        return [&calls, name, use](GUIState& s, FakeBehaviour&) {
            calls += std::string(name) + std::to_string(s.GetCurrentEvent().type) + " ";
            if (use && s.GetCurrentEvent().type == kEventMouseDown)
                s.GetCurrentEvent().type = kEventUsed;
        };
    };
    Add("layout", record("L", false));
    FakeBehaviour& direct = Add("direct", record("N", true));
    // Set through the reference Add returned, before the first event is sent, so this receiver
    // never gets a Layout pass.
    direct.useLayout = false;
    EXPECT_EQ(Send(Mouse(kEventMouseDown, 1, 1)), kEventUsed);
    EXPECT_EQ(calls, "N0 L8 ") << "the layout receiver gets Layout, not the used event";
    calls.clear();
    SendRepaint();
    // The receiver without layout finishes its Repaint before the other one gets even its Layout.
    EXPECT_EQ(calls, "N7 L8 L7 ");
}

// Depth 0 gets input before the windows and is drawn over them; depth 1
// after them and under them.
TEST_F(GUIManagerTest, WindowsSitBetweenDepthZeroAndTheRest)
{
    std::string calls;
    // Captures nothing, so that it converts to a plain function pointer; the trace string comes in
    // through the user pointer instead.
    auto windowFunction = [](GUIState& s, GUIWindow&, void* user) {
        *static_cast<std::string*>(user) += "W" + std::to_string(s.GetCurrentEvent().type) + " ";
    };
    Add("back", [&](GUIState& s, FakeBehaviour&) {
        calls += "B" + std::to_string(s.GetCurrentEvent().type) + " ";
        DoNativeWindow(s, 1, Rectf(0, 0, 100, 100), windowFunction, &calls, GUIContent(), false, false);
    });
    Add("front", [&](GUIState& s, FakeBehaviour&) {
        // The depth is set from inside the call, Layout included, so the manager has it before it
        // orders the passes that follow.
        s.m_OnGUIState.depth = 0;
        calls += "F" + std::to_string(s.GetCurrentEvent().type) + " ";
    });
    SendRepaint(); // declares the window
    calls.clear();
    Send(Mouse(kEventMouseUp, 50, 50));
    // Layout: both receivers, then the window's own layout pass.
    EXPECT_EQ(calls, "B8 F8 W8 F1 W1 B1 ");
    calls.clear();
    SendRepaint();
    EXPECT_EQ(calls, "B8 F8 W8 B7 W7 F7 ");
}

TEST_F(GUIManagerTest, ClickOnNothingClearsKeyboardFocus)
{
    // A receiver without a function does nothing, but it gives the manager something to call, so
    // the event goes through a real dispatch.
    Add("idle", nullptr);
    GetGUIManager().GetKeyboardState().keyboardControl = 42;
    Send(Mouse(kEventMouseUp, 1, 1));
    EXPECT_EQ(GetGUIManager().GetKeyboardState().keyboardControl, 42);
    Send(Mouse(kEventMouseDown, 1, 1));
    EXPECT_EQ(GetGUIManager().GetKeyboardState().keyboardControl, 0);
}

TEST_F(GUIManagerTest, TabAndShiftTabCycleKeyboardFocus)
{
    int a = 0, b = 0, c = 0, d = 0;
    Add("abc", [&](GUIState& s, FakeBehaviour&) {
        a = s.GetControlID(1, kFocusKeyboard);
        s.GetControlID(1, kFocusNative); // never focused
        b = s.GetControlID(1, kFocusKeyboard);
        c = s.GetControlID(1, kFocusKeyboard);
    });
    SendRepaint();
    // A reference to the manager's own field: writing it sets the focus for the next key, and
    // reading it after Send shows where the focus went.
    int& focus = GetGUIManager().GetKeyboardState().keyboardControl;
    struct Case
    {
        int* from;
        int modifiers;
        int* to;
    };
    // Pointers, so that the IDs are read when each case runs. Focus wraps at both ends, skips the
    // native control between a and b, and starts at a when nothing has it.
    const Case cases[] = {
        {&b, 0, &c}, {&b, kEventModifierShift, &a}, {&c, 0, &a}, {&a, kEventModifierShift, &c}, {nullptr, 0, &a}};
    for (const Case& k : cases)
    {
        focus = k.from ? *k.from : 0;
        Send(Key(9, k.modifiers));
        EXPECT_EQ(focus, *k.to);
    }
    focus = b;
    Send(Key(25)); // back tab
    // Without the shift modifier this character moves forward like Tab, from b to c; the cases
    // above go back through the modifier.
    EXPECT_EQ(focus, c);

    // With a second receiver, Tab from the last control moves on to it.
    Add("d", [&](GUIState& s, FakeBehaviour&) { d = s.GetControlID(1, kFocusKeyboard); });
    // Gives the new control its ID before Tab has to find it.
    SendRepaint();
    focus = c;
    Send(Key(9));
    EXPECT_EQ(focus, d);
    Send(Key(9));
    // The cycle spans both receivers: after d, the last control of the second, it starts again at
    // the first one's a.
    EXPECT_EQ(focus, a);
}

TEST_F(GUIManagerTest, KeyboardControlSetOutsideGUICodeLastsUntilTheNextEvent)
{
    Add("idle", nullptr);
    GetGUIManager().GetKeyboardState().keyboardControl = 3;
    GetGUIState().m_KeyboardControl = 99;
    Send(Key('a'));
    // The manager's 3 replaces the 99 when the event loads the keyboard state, so the manager's
    // value is the one that counts between events.
    EXPECT_EQ(GetGUIState().m_KeyboardControl, 3);
}

TEST_F(GUIManagerTest, ReceiversThatLeaveDuringTheirCallBreakNothing)
{
    std::string calls;
    // Filled in below, after the lambda that uses it is made; the lambda holds it by reference and
    // runs only once an event is sent. The receiver must keep its address while the third is
    // added.
    FakeBehaviour* second = nullptr;
    Add("quitter", [&](GUIState& s, FakeBehaviour& self) {
        calls += "q" + std::to_string(s.GetCurrentEvent().type) + " ";
        if (s.GetCurrentEvent().type == kEventLayout)
        {
            self.listed = false;
            second->listed = false;
        }
    });
    second = &Add("second",
                  [&](GUIState& s, FakeBehaviour&) { calls += "s" + std::to_string(s.GetCurrentEvent().type) + " "; });
    Add("third", [&](GUIState& s, FakeBehaviour&) { calls += "t" + std::to_string(s.GetCurrentEvent().type) + " "; });
    SendRepaint();
    // The second is dropped before its turn and gets not even the Layout; the quitter gets no
    // Repaint after leaving in its Layout; the third gets both passes.
    EXPECT_EQ(calls, "q8 t8 t7 ");
    // Each call that began must also have ended, even for the receiver that left in the middle of
    // it.
    EXPECT_EQ(GetGUIState().m_OnGUIDepth, 0);
    calls.clear();
    SendRepaint();
    EXPECT_EQ(calls, "t8 t7 ");
}

TEST_F(GUIManagerTest, InputPassSkipsMovesAndLeavesUnusedEventsQueued)
{
    std::string seen;
    Add("clicker", [&](GUIState& s, FakeBehaviour&) {
        EventRecord& e = s.GetCurrentEvent();
        if (e.type == kEventLayout)
            return;
        seen += std::to_string(e.type) + " ";
        if (e.type == kEventMouseDown)
            e.type = kEventUsed;
    });
    GUIEventQueue& queue = GetGUIEventQueue();
    queue.QueueEvent(Mouse(kEventMouseMove, 1, 1));
    queue.QueueEvent(Mouse(kEventMouseDown, 2, 2));
    queue.QueueEvent(Mouse(kEventMouseUp, 70, 80));
    GetGUIManager().ProcessInputEvents();
    EXPECT_EQ(seen, "0 1 ");
    // The move is passed over and stays, the press is used and goes, the release is seen but not
    // used and stays: two of three are left, in their old order.
    ASSERT_EQ(queue.GetCount(), 2);
    EXPECT_EQ(queue.GetEvent(0).type, kEventMouseMove);
    EXPECT_EQ(queue.GetEvent(1).type, kEventMouseUp);

    // Repaint takes the last queued event's position; an empty queue keeps it.
    Vector2f painted;
    Add("painter", [&](GUIState& s, FakeBehaviour&) {
        if (s.GetCurrentEvent().type == kEventRepaint)
            painted = s.GetCurrentEvent().mousePosition;
    });
    // The first turn paints with the release still queued, at (70, 80). The queue is then emptied
    // and an input pass run over nothing, so the second turn shows the kept position.
    for (int frame = 0; frame < 2; ++frame)
    {
        GetGUIManager().Repaint();
        EXPECT_EQ(painted, Vector2f(70, 80)) << frame;
        queue.Clear();
        GetGUIManager().ProcessInputEvents();
    }
}
} // namespace
