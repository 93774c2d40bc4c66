using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// The controls driven by scripted input: each step queues its events and
// runs one frame (Layout and the event for each, then Layout and Repaint),
// with the controls' clock held where the test puts it.
[TestFixture]
public class GUIControlsTests : SceneFixture
{
    static readonly DateTime kStart = new DateTime(2026, 1, 1, 12, 0, 0);

    [SetUp]
    public void Begin()
    {
        TestGUI.ClearEvents();
        GUIUtility.hotControl = 0;
        GUI.ScrollButtonOwnerId = 0;
        ClockSource.Hold(kStart);
    }

    [TearDown]
    public void End()
    {
        TestGUI.ClearEvents();
        GUIUtility.hotControl = 0;
        ClockSource.Release();
    }

    GuiProbe OnGUI(Action<Event> action) { return GuiProbe.Add(made, action); }

    static void Press(float x, float y) { TestGUI.QueueEvent((int)EventType.MouseDown, x, y, 0, null); }
    static void Release(float x, float y) { TestGUI.QueueEvent((int)EventType.MouseUp, x, y, 0, null); }
    static void Drag(float x, float y) { TestGUI.QueueMoveEvent((int)EventType.MouseDrag, x, y, 0, 0); }
    static void Frame() { TestHost.RunFrames(1); }

    static GUIStyle Style(float fixedWidth, float fixedHeight, int margin)
    {
        GUIStyle style = new GUIStyle();
        style.fixedWidth = fixedWidth;
        style.fixedHeight = fixedHeight;
        style.margin = new RectOffset(margin, margin, margin, margin);
        return style;
    }

    static float[] Span(Rect r) { return new float[] { r.x, r.width }; }

    // ---- the state store and the clock

    class DerivedState : SliderState
    {
    }

    [Test]
    public void StateObjectsAreReplacedByOtherTypesAndFoundByBaseTypes()
    {
        const int id = 424242;
        object slider = ControlStateStore.GetStateObject(typeof(SliderState), id);
        Assert.AreSame(slider, ControlStateStore.GetStateObject(typeof(SliderState), id));
        object region = ControlStateStore.GetStateObject(typeof(GUI.ScrollRegionState), id);
        Assert.IsNull(ControlStateStore.QueryStateObject(typeof(SliderState), id), "replaced");
        Assert.AreNotSame(slider, ControlStateStore.GetStateObject(typeof(SliderState), id), "a fresh one");

        object derived = ControlStateStore.GetStateObject(typeof(DerivedState), id);
        Assert.AreSame(derived, ControlStateStore.QueryStateObject(typeof(SliderState), id), "found as its base type");
        Assert.AreNotSame(derived, ControlStateStore.GetStateObject(typeof(SliderState), id), "but asked for exactly, replaced");
        Assert.IsNotNull(region);

        Assert.IsNull(ControlStateStore.QueryStateObject(typeof(SliderState), 424243), "an id with nothing kept");
        Assert.Throws<ArgumentNullException>(() => ControlStateStore.GetStateObject(null, id));
    }

    [Test]
    public void TheClockCanBeHeldAndAdvanced()
    {
        Assert.AreEqual(kStart, ClockSource.now);
        ClockSource.Advance(TimeSpan.FromMilliseconds(250));
        Assert.AreEqual(kStart.AddMilliseconds(250), ClockSource.now);
        ClockSource.Release();
        Assert.That((ClockSource.now - DateTime.Now).Duration(), Is.LessThan(TimeSpan.FromMinutes(1)));
    }

    // ---- button grids

    [TestCase(0, new float[] { 0, 100, 100, 100, 200, 100 })]
    [TestCase(4, new float[] { 0, 97, 101, 98, 203, 97 })]
    public void ToolbarCellsShareTheWidthOnWholePixels(int margin, float[] expected)
    {
        GUIStyle style = Style(0, 0, margin);
        int spacing = GUI.TotalGridSpacing(3, style, style, style, style);
        Assert.AreEqual(2 * margin, spacing);
        float width = (300f - spacing) / 3f;
        Rect[] cells = GUI.GridCellRects(new Rect(0, 0, 300, 30), 3, 3, width, 30, style, style, style, style, false);
        List<float> spans = new List<float>();
        foreach (Rect cell in cells)
            spans.AddRange(Span(cell));
        Assert.AreEqual(expected, spans.ToArray());
    }

    [Test]
    public void GridSpacingTakesTheLargerOfNeighbouringMargins()
    {
        GUIStyle first = Style(0, 0, 2), middle = Style(0, 0, 5), last = Style(0, 0, 7);
        Assert.AreEqual(0, GUI.TotalGridSpacing(1, middle, first, middle, last));
        Assert.AreEqual(7, GUI.TotalGridSpacing(2, middle, first, middle, last));
        Assert.AreEqual(5 + 7 + 5 * 2, GUI.TotalGridSpacing(5, middle, first, middle, last));

        // Five cells in two columns: three rows, the last one at the left.
        GUIStyle style = Style(0, 0, 0);
        Rect[] cells = GUI.GridCellRects(new Rect(0, 0, 100, 90), 5, 2, 50, 30, style, style, style, style, false);
        Assert.AreEqual(new float[] { 0, 60 }, new float[] { cells[4].x, cells[4].y });
        Assert.AreEqual(new float[] { 50, 30 }, new float[] { cells[3].x, cells[3].y });
    }

    [Test]
    public void GridCellAtFindsTheNearestCellAndKeepsTheEarliestOfEquals()
    {
        Rect[] cells = { new Rect(0, 0, 10, 10), new Rect(20, 0, 10, 10) };
        Assert.AreEqual(1, GUI.GridCellAt(cells, new Vector2(25, 5), false));
        Assert.AreEqual(-1, GUI.GridCellAt(cells, new Vector2(15, 5), false));
        Assert.AreEqual(0, GUI.GridCellAt(cells, new Vector2(15, 5), true), "a tie keeps the first");
        Assert.AreEqual(1, GUI.GridCellAt(cells, new Vector2(100, 50), true));
        Assert.AreEqual(-1, GUI.GridCellAt(new Rect[0], new Vector2(1, 1), true));
    }

    [Test]
    public void AGridPressReleasedOutsideEveryCellSelectsTheNearest()
    {
        int selected = 0;
        bool changed = false;
        string[] texts = { "a", "b", "c" };
        OnGUI(e => {
            selected = GUI.Toolbar(new Rect(10, 10, 300, 30), selected, texts);
            changed |= GUI.changed;
        });
        Press(20, 20);
        Release(500, 200);
        Frame();
        Assert.AreEqual(2, selected);
        Assert.IsTrue(changed);
        Assert.AreEqual(0, GUIUtility.hotControl);

        // A press that starts outside the grid never takes it.
        Press(500, 200);
        Release(20, 20);
        Frame();
        Assert.AreEqual(2, selected);

        // Releasing over the selected cell still counts as a change.
        changed = false;
        Press(300, 20);
        Release(300, 20);
        Frame();
        Assert.AreEqual(2, selected);
        Assert.IsTrue(changed);
    }

    [Test]
    public void EmptyOrColumnlessGridsTakeNoIdAndWarn()
    {
        var after = new Dictionary<bool, int>();
        GUIContent[] one = { new GUIContent("x") };
        bool grids = false;
        OnGUI(e => {
            if (e.type != EventType.Repaint)
                return;
            if (grids)
            {
                Assert.AreEqual(3, GUI.ButtonGrid(new Rect(0, 0, 10, 10), 3, one, 0));
                Assert.AreEqual(3, GUI.ButtonGrid(new Rect(0, 0, 10, 10), 3, new GUIContent[0], 1));
            }
            after[grids] = GUIUtility.GetControlID(0, FocusType.Passive);
        });
        Frame();
        grids = true;
        TestLog.Begin();
        Frame();
        TestLog.End();
        StringAssert.Contains("column", string.Join("\n", TestLog.Messages()));
        Assert.AreEqual(after[false], after[true], "the later control keeps its id");
    }

    // ---- hold buttons and toggles

    [Test]
    public void AHoldButtonHeldThenDraggedOutReportsNothingAndLetsGo()
    {
        var repaints = new List<bool>();
        bool released = false;
        GUIStyle style = new GUIStyle();
        OnGUI(e => {
            EventType type = e.type;
            bool held = GUI.HoldButton(new Rect(10, 10, 50, 20), "hold", style);
            if (type == EventType.Repaint)
                repaints.Add(held);
            else if (type == EventType.MouseUp)
                released = held;
        });
        Press(20, 20);
        Frame();
        Frame();
        Drag(200, 200);
        Frame();
        Release(200, 200);
        Frame();
        Assert.AreEqual(new bool[] { true, true, false, false }, repaints.ToArray());
        Assert.IsFalse(released);
        Assert.AreEqual(0, GUIUtility.hotControl);

        repaints.Clear();
        Press(200, 200);
        Frame();
        Assert.AreEqual(new bool[] { false }, repaints.ToArray(), "a press outside never holds it");
    }

    [Test]
    public void AToggleClickFlipsItsValueAndTheExplicitIdFormTakesNoId()
    {
        bool value = false, withExplicit = false;
        var after = new Dictionary<bool, int>();
        GUIContent content = new GUIContent("t");
        OnGUI(e => {
            value = GUI.Toggle(new Rect(10, 10, 80, 20), value, "toggle");
            if (withExplicit)
                GUI.Toggle(new Rect(10, 40, 80, 20), 77, false, content, GUI.skin.toggle);
            after[withExplicit] = GUIUtility.GetControlID(0, FocusType.Passive);
        });
        Press(20, 20);
        Release(20, 20);
        Frame();
        Assert.IsTrue(value);
        withExplicit = true;
        Frame();
        Assert.AreEqual(after[false], after[true]);
    }

    // ---- scrollbars and sliders

    [TestCase(100f, 0f, -50f, 0f)]
    [TestCase(100f, 0f, 50f, 50f)]
    [TestCase(100f, 0f, 200f, 90f)]
    [TestCase(0f, 100f, 95f, 90f)]
    [TestCase(0f, 5f, 3f, -5f)]
    [TestCase(0f, 5f, -1f, 0f)]
    public void ScrollbarsClampTheirValue(float left, float right, float value, float expected)
    {
        float result = float.NaN;
        OnGUI(e => {
            if (e.type == EventType.Repaint)
                result = GUI.HorizontalScrollbar(new Rect(0, 0, 200, 20), value, 10, left, right);
        });
        Frame();
        Assert.AreEqual(expected, result);
    }

    // A horizontal scrollbar with 20-pixel end buttons, from 100 down to 0.
    static float ReversedScrollbar(float value)
    {
        GUIStyle button = Style(20, 0, 0);
        return GUI.DoScrollbar(new Rect(0, 0, 200, 20), value, 10, 100, 0, new GUIStyle(), new GUIStyle(), button, button, true);
    }

    [Test]
    public void HeldEndButtonsStepOnceThenAfter250MsThenEvery30Ms()
    {
        float value = 10;
        var steps = new List<int>();
        OnGUI(e => {
            float before = value;
            value = ReversedScrollbar(value);
            if (value != before)
                steps.Add((int)(ClockSource.now - kStart).TotalMilliseconds);
        });
        Press(5, 10);
        Frame();
        // One frame every 10 ms for 400 ms.
        for (int i = 0; i < 40; ++i)
        {
            ClockSource.Advance(TimeSpan.FromMilliseconds(10));
            Frame();
        }
        Assert.AreEqual(new int[] { 0, 250, 280, 310, 340, 370, 400 }, steps.ToArray());
        Assert.AreEqual(10 + 7 * 10, value, "the first button raises a reversed bar");
        Release(5, 10);
        Frame();
        Assert.AreEqual(0, GUI.ScrollButtonOwnerId);
        Assert.AreEqual(0, GUIUtility.hotControl);
    }

    // A 110-pixel track with a 10-pixel thumb: one pixel per unit.
    static float Slider(float value, float start, float end)
    {
        GUIStyle thumb = Style(10, 0, 0);
        int id = GUIUtility.GetControlID(GUI.SliderHint, FocusType.Native);
        return GUI.DoSlider(new Rect(0, 0, 110, 20), value, 0, start, end, new GUIStyle(), thumb, true, id);
    }

    [TestCase(0f, 100f, 0f, 5f, 55f, 50f)]
    [TestCase(0f, 100f, 0f, 85f, 85f, 80f)]
    [TestCase(100f, 0f, 100f, 85f, 85f, 20f)]
    [TestCase(0f, 100f, 50f, 55f, 200f, 100f)]
    public void SlidersFollowTheDragFromWhereThePressLanded(float start, float end, float value, float pressX, float dragX,
                                                         float expected)
    {
        OnGUI(e => { value = Slider(value, start, end); });
        Press(pressX, 10);
        Frame();
        Drag(dragX, 10);
        Release(dragX, 10);
        Frame();
        Assert.AreEqual(expected, value);
        Assert.AreEqual(0, GUIUtility.hotControl);
    }

    [Test]
    public void TroughPressesPageTowardThePointer()
    {
        float value = 0;
        var values = new List<float>();
        OnGUI(e => {
            float before = value;
            GUIStyle thumb = Style(0, 10, 0);
            int id = GUIUtility.GetControlID(GUI.SliderHint, FocusType.Passive);
            value = GUI.DoSlider(new Rect(0, 0, 20, 110), value, 10, 0, 100, new GUIStyle(), thumb, false, id);
            if (value != before)
                values.Add(value);
        });
        Press(10, 100);
        Frame();
        for (int i = 0; i < 20; ++i)
        {
            ClockSource.Advance(TimeSpan.FromMilliseconds(30));
            Frame();
        }
        // At once, then after 250 ms every 30 ms, until the thumb is under the pointer.
        Assert.AreEqual(new float[] { 9, 18, 27, 36, 45, 54, 63, 72, 81 }, values.ToArray());
        Assert.AreEqual(0, GUIUtility.hotControl, "the repeat stops at the pointer");
    }

    [Test]
    public void ControlsThatCheckRefuseOutsideAPass()
    {
        Action[] calls = {
            () => GUI.DoHoldButton(new Rect(0, 0, 1, 1), GUIContent.none, new GUIStyle(), FocusKind.Standard),
            () => GUI.DoSlider(new Rect(0, 0, 1, 1), 0, 0, 0, 1, new GUIStyle(), new GUIStyle(), true, 1),
            () => GUI.HorizontalScrollbar(new Rect(0, 0, 1, 1), 0, 0, 0, 1),
            () => GUI.BeginScrollRegion(new Rect(0, 0, 1, 1), Vector2.zero, new Rect(0, 0, 1, 1)),
        };
        foreach (Action call in calls)
            Assert.Throws<ArgumentException>(() => call());
        Assert.Throws<InvalidOperationException>(() => GUI.EndScrollRegion(), "no region is open");
    }

    // ---- scroll regions

    [Test]
    public void ARegionTooSmallForItsContentShowsBothBarsAndScrollsByTheWheel()
    {
        GUIStyle horizontal = Style(0, 15, 0), vertical = Style(15, 0, 0);
        horizontal.name = "horizontalscrollbar";
        vertical.name = "verticalscrollbar";
        Vector2 scroll = Vector2.zero;
        var begun = new List<float>();
        Rect visible = new Rect(), clip = new Rect();
        OnGUI(e => {
            EventType type = e.type;
            scroll = GUI.BeginScrollRegion(new Rect(10, 10, 100, 100), scroll, new Rect(0, 0, 200, 300), horizontal, vertical);
            if (type == EventType.Repaint)
            {
                begun.Add(scroll.y);
                visible = GUI.TopScrollRegion().VisibleRect;
                clip = GUIClip.GetTopRect();
            }
            GUI.EndScrollRegion();
        });
        Frame();
        Assert.AreEqual(new float[] { 85, 85 }, new float[] { visible.width, visible.height });
        Assert.AreEqual(new float[] { 85, 85 }, new float[] { clip.width, clip.height });

        TestGUI.QueueMoveEvent((int)EventType.ScrollWheel, 50, 50, 0, 3);
        Frame();
        Assert.AreEqual(new float[] { 0, 60 }, begun.ToArray(), "the wheel's change shows at the next begin");
        Assert.AreEqual(60, scroll.y);

        // Far past the end: clamped to content less visible height.
        TestGUI.QueueMoveEvent((int)EventType.ScrollWheel, 50, 50, 0, 30);
        Frame();
        Assert.AreEqual(300 - 85, scroll.y);
        TestGUI.QueueMoveEvent((int)EventType.ScrollWheel, 500, 500, 0, -3);
        Frame();
        Assert.AreEqual(300 - 85, scroll.y, "a wheel outside the region leaves it");
    }

    [TestCase(200f, 300f)]
    [TestCase(50f, 50f)]
    public void EveryEventTakesTheSameIdsAroundARegion(float contentWidth, float contentHeight)
    {
        var after = new Dictionary<EventType, int>();
        Vector2 layoutScroll = Vector2.zero;
        OnGUI(e => {
            EventType type = e.type;
            Vector2 scroll = GUI.BeginScrollRegion(new Rect(10, 10, 100, 100), new Vector2(-40, 500),
                                                   new Rect(0, 0, contentWidth, contentHeight));
            if (type == EventType.Layout)
                layoutScroll = scroll;
            GUI.EndScrollRegion();
            after[type] = GUIUtility.GetControlID(0, FocusType.Passive);
        });
        Press(300, 300);
        Frame();
        Assert.AreEqual(new float[] { -40, 500 }, new float[] { layoutScroll.x, layoutScroll.y }, "layout passes it through");
        Assert.AreEqual(after[EventType.Layout], after[EventType.Repaint]);
        Assert.AreEqual(after[EventType.Layout], after[EventType.MouseDown]);
    }

    [Test]
    public void ANoneBarStyleHidesTheBarAndClampsTheOffset()
    {
        Vector2 scroll = new Vector2(500, 500);
        OnGUI(e => {
            if (e.type != EventType.Repaint)
                return;
            scroll = GUI.BeginScrollRegion(new Rect(0, 0, 100, 100), new Vector2(500, 500), new Rect(0, 0, 300, 50),
                                           GUIStyle.none, GUI.skin.verticalScrollbar);
            GUI.EndScrollRegion();
        });
        Frame();
        Assert.AreEqual(new float[] { 200, 0 }, new float[] { scroll.x, scroll.y });
    }

    static GUI.ScrollRegionState Region(float scrollX, float scrollY)
    {
        GUI.ScrollRegionState state = new GUI.ScrollRegionState();
        state.VisibleRect = new Rect(0, 0, 100, 100);
        state.ContentRect = new Rect(0, 0, 400, 400);
        state.ScrollOffset = new Vector2(scrollX, scrollY);
        return state;
    }

    [TestCase(10f, 10f, 20f, 20f, 0f, 0f)]       // already in view
    [TestCase(150f, 0f, 20f, 20f, 70f, 0f)]      // right of the view
    [TestCase(0f, -50f, 10f, 300f, 0f, 50f)]     // taller than the view: its centre part
    [TestCase(390f, 390f, 50f, 50f, 300f, 300f)] // never past the content's end
    public void RevealOffsets(float x, float y, float width, float height, float dx, float dy)
    {
        Vector2 delta = Region(0, 0).OffsetToReveal(new Rect(x, y, width, height));
        Assert.AreEqual(new float[] { dx, dy }, new float[] { delta.x, delta.y });
    }

    [Test]
    public void StepsTowardARectAreCappedAndMarkTheRegion()
    {
        GUI.ScrollRegionState state = Region(0, 0);
        Assert.IsFalse(state.StepToward(new Rect(10, 10, 5, 5), 10));
        Assert.IsFalse(state.Dirty);
        Assert.IsTrue(state.StepToward(new Rect(0, 140, 5, 10), 0), "answers only");
        Assert.AreEqual(Vector2.zero, state.ScrollOffset);
        Assert.IsTrue(state.StepToward(new Rect(0, 140, 5, 10), 10));
        Assert.AreEqual(new Vector2(0, 10), state.ScrollOffset);
        Assert.IsTrue(state.Dirty);
        state.RevealRect(new Rect(0, 140, 5, 10));
        Assert.AreEqual(new Vector2(0, 50), state.ScrollOffset);
    }
}
