// The shared fling and scroll model and the grid scroller on the real
// engine: following the finger (half speed at an edge), flings and their
// refusals, braking and spring back, taps, picks and page snaps.
using System.Collections.Generic;
using NUnit.Framework;

// A screen that records what the scroller reports to it.
class GridReportView : JournaledScreen
{
    public readonly List<string> reports = new List<string>();
    public override void SelectItem(int index, bool tapped) { reports.Add((tapped ? "tap " : "pick ") + index); }
    public override void SetDragging(bool flag) { reports.Add("drag " + flag); }
}

[TestFixture]
public class GridScrollerTests : GameFixture
{
    GridScroller scroller;
    GridReportView view;

    [SetUp]
    public void MakeScroller()
    {
        scroller = new GridScroller();
        view = new GridReportView();
        GameCanvas.currentScreen = view;
        // 4 columns of 50 x 40 cells, 10 rows, in a 200 x 160 window at (0, 0).
        scroller.Setup(0, 0, 50, 40, 200, 400, 200, 160, 40);
    }

    // One canvas frame: the pointer's flags for it, Settle, Update, the
    // one-frame flags cleared.
    void Frame(bool press, bool down, bool release, int x, int y)
    {
        SetPointer(press, down, release, x, y);
        scroller.Settle();
        scroller.Update();
        GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = false;
    }

    void PressFrame(int x, int y) { Frame(true, true, false, x, y); }
    void Move(int x, int y) { Frame(false, true, false, x, y); }
    void Lift(int x, int y) { Frame(false, false, true, x, y); }
    void Idle(int frames)
    {
        for (int i = 0; i < frames; i++)
            Frame(false, false, false, GameCanvas.pointerX, GameCanvas.pointerY);
    }

    [Test]
    public void ContentSmallerThanTheWindowHasNoRange()
    {
        scroller.Setup(10, 20, 50, 40, 100, 80, 200, 160, 4);
        Assert.AreEqual(new[] { 0, 0 }, new[] { scroller.MaxScrollX, scroller.MaxScrollY });
        Assert.AreEqual(new[] { 2, 2 }, new[] { scroller.Columns, scroller.Rows });
        Assert.IsTrue(scroller.Active);
        // A cell of no size is one pixel, not a division by zero.
        scroller.Setup(0, 0, 0, 0, 100, 80, 200, 160, 4);
        Assert.AreEqual(new[] { 100, 80 }, new[] { scroller.Columns, scroller.Rows });
    }

    [Test]
    public void ADragAtAnEdgeMovesAtHalfSpeed()
    {
        PressFrame(100, 100);
        Assert.IsFalse(GameCanvas.pointerPressedNow, "the press is consumed");
        Move(100, 80);
        Assert.AreEqual(10f, GridScroller.ScrollY, "from the top edge: half of 20");
        Move(100, 60);
        Assert.AreEqual(30f, GridScroller.ScrollY, "inside the range: the whole 20");
        Assert.AreEqual(GridScroller.TargetScrollY, GridScroller.ScrollY, "the grid follows without easing");
        // Dragged down past the top: half speed again.
        Move(100, 140);
        Assert.AreEqual(-50f, GridScroller.ScrollY);
        Move(100, 160);
        Assert.AreEqual(-60f, GridScroller.ScrollY);
        // Lifted beyond the edge: no fling, the offset springs back to 0.
        Lift(100, 160);
        Assert.AreEqual(0f, scroller.VelocityY);
        Idle(40);
        Assert.Less(System.Math.Abs(GridScroller.ScrollY), 1f);
    }

    [Test]
    public void FlingsNeedDistanceRecentSamplesAndRoomInside()
    {
        // (move in pixels per frame, start inside, flings)
        var cases = new[] {
            new { step = 30, inside = true, flings = true },
            new { step = 10, inside = true, flings = false },   // 40 pixels or less since the sample
            new { step = 30, inside = false, flings = false },  // the target lies at the top edge
        };
        foreach (var c in cases)
        {
            scroller.Setup(0, 0, 50, 40, 200, 4000, 200, 160, 400);
            if (c.inside)
                GridScroller.ScrollY = GridScroller.TargetScrollY = 1000f;
            // Moving up by step each frame from y 150; a drag from the top
            // edge keeps the target at or below 0 only when not inside.
            int y = 150;
            PressFrame(100, y);
            for (int i = 0; i < 4; i++)
            {
                y -= c.inside ? c.step : -c.step;
                Move(100, y);
            }
            Lift(100, y - (c.inside ? c.step : -c.step));
            Assert.AreEqual(c.flings, scroller.VelocityY != 0f, "step " + c.step + ", inside " + c.inside);
            if (c.flings)
            {
                float before = GridScroller.ScrollY;
                Idle(1);
                Assert.Greater(GridScroller.ScrollY, before, "the fling carries on in the drag's direction");
            }
        }
        // A sample 20 frames old flings nothing, 19 frames old does; no sample, nothing.
        var axis = new FlingScroller();
        axis.SetRange(1000, 100);
        axis.Jump(500f);
        axis.TakeSample(100f, 0);
        Assert.IsFalse(axis.Release(0f, 20, GridScroller.FlingFrames));
        Assert.IsFalse(axis.Release(0f, 19, GridScroller.FlingFrames), "the sample is used up");
        axis.TakeSample(100f, 0);
        Assert.IsTrue(axis.Release(0f, 19, GridScroller.FlingFrames));
        Assert.AreEqual(100f / 19f * 10f, axis.Velocity, 0.001f);
    }

    [Test]
    public void AnOverscrolledFlingBrakesStopsAndSpringsBack()
    {
        var axis = new FlingScroller();
        axis.SetRange(400, 160);
        axis.Jump(-20f);
        axis.Velocity = -900f;
        axis.Settle();
        // Limited to 500, then a fifth off, then a twentieth after the move.
        Assert.AreEqual(-20f - 400f / 15f, axis.Offset, 0.001f);
        Assert.AreEqual(-400f + 20f, axis.Velocity, 0.001f);
        int frames = 0;
        while (axis.Velocity != 0f && frames < 100)
        {
            axis.Settle();
            frames++;
        }
        Assert.Less(frames, 10, "stops once |speed| / 10 is 10 or less");
        axis.Settle();
        Assert.AreEqual(0f, axis.Target, "the spring back aims at the edge");
        // The easing covers a quarter of the whole-pixel gap a frame.
        float gap = -axis.Offset;
        axis.Ease();
        Assert.AreEqual(gap - (int)gap / 4, -axis.Offset, 1f);
        for (int i = 0; i < 60; i++)
            axis.Ease();
        Assert.Less(System.Math.Abs(axis.Offset), 1f);
    }

    [Test]
    public void TheEasingCarriesSixteenths()
    {
        var axis = new FlingScroller();
        axis.SetRange(1000, 100);
        axis.Target = 10f;
        // 10 x 4 = 40 sixteenths: 2 pixels, 8 carried; then 8 x 4 + 8 = 40 again.
        axis.Ease();
        Assert.AreEqual(new[] { 2f, 8f }, new[] { axis.Offset, (float)axis.Accum });
        axis.Ease();
        Assert.AreEqual(new[] { 4f, 8f }, new[] { axis.Offset, (float)axis.Accum });
    }

    [Test]
    public void AShortTapIsReportedFiveFramesLaterALongerOneAtOnce()
    {
        PressFrame(60, 50);
        Move(61, 51);
        Lift(61, 51);
        CollectionAssert.AreEqual(new[] { "pick 5", "pick 5", "drag False" }, view.reports);
        view.reports.Clear();
        Idle(4);
        CollectionAssert.IsEmpty(view.reports, "four frames later: nothing yet");
        Idle(1);
        CollectionAssert.AreEqual(new[] { "tap 5" }, view.reports);

        // Held 6 frames: the tap goes at once, and the view is told it drags.
        view.reports.Clear();
        PressFrame(160, 90);
        for (int i = 0; i < 5; i++)
            Move(160, 90);
        Lift(160, 90);
        Assert.AreEqual("tap 11", view.reports[view.reports.Count - 2]);
        Assert.AreEqual("drag True", view.reports[view.reports.Count - 1]);
        Assert.Contains("drag False", view.reports, "a steady press of 4..7 frames is no drag");

        // Moved 10 pixels: a drag, no tap.
        view.reports.Clear();
        PressFrame(100, 100);
        Move(100, 90);
        Lift(100, 90);
        Assert.Contains("drag True", view.reports);
        Assert.IsFalse(view.reports.Exists(r => r.StartsWith("tap")));
    }

    [Test]
    public void PicksStayInTheGridAndWaitForNoPopup()
    {
        PressFrame(199, 159);
        CollectionAssert.AreEqual(new[] { "pick 15" }, view.reports);
        Move(199, 1000);
        Assert.AreEqual(39, scroller.Selected, "limited to the last cell");
        Move(0, -1000);
        Assert.AreEqual(0, scroller.Selected, "limited to the first cell");
        Lift(0, -1000);
        // Under a popup the scroller neither consumes the press nor reports.
        view.reports.Clear();
        GameCanvas.activeDialog = new PopupView();
        GameCanvas.pointerPressedNow = GameCanvas.pointerDown = true;
        GameCanvas.pointerX = GameCanvas.pointerY = 10;
        scroller.Update();
        Assert.IsTrue(GameCanvas.pointerPressedNow);
        CollectionAssert.IsEmpty(view.reports);
    }

    [Test]
    public void APageSnapNeedsMoreThanAThirdOfTheWidth()
    {
        // (swipe from x 250 to, target): a third is 100 pixels; 15 pixels is no swipe (the drag's half stays).
        var cases = new[] { new { to = 149, target = 300f }, new { to = 160, target = 0f }, new { to = 235, target = 7f } };
        foreach (var c in cases)
        {
            // 3 pages of 300 pixels.
            scroller.Setup(0, 0, 100, 40, 900, 40, 300, 40, 9);
            scroller.PageSnap = true;
            PressFrame(250, 20);
            Move(c.to, 20);
            Lift(c.to, 20);
            Idle(40);
            Assert.AreEqual(c.target, GridScroller.TargetScrollX, "to " + c.to);
            Assert.AreEqual(0f, scroller.VelocityX);
        }
        // From page 1, a short swipe to the right returns to page 1.
        scroller.Setup(0, 0, 100, 40, 900, 40, 300, 40, 9);
        scroller.PageSnap = true;
        GridScroller.ScrollX = GridScroller.TargetScrollX = 300f;
        PressFrame(50, 20);
        Move(130, 20);
        Lift(130, 20);
        Idle(40);
        Assert.AreEqual(300f, GridScroller.TargetScrollX);
    }

    [Test]
    public void ScrollToSelectedCentresTheCellButNotWhileTheFingerIsDown()
    {
        scroller.SelectAndScroll(21);
        // Row 5: 200 - 80 + 20 = 140, eased from 0; column 1 stays at 0 (no range).
        Assert.AreEqual(140f, GridScroller.TargetScrollY);
        Assert.AreEqual(0f, GridScroller.ScrollY);
        scroller.SelectAndScroll(39);
        Assert.AreEqual(240f, GridScroller.TargetScrollY, "limited to the range");
        GameCanvas.pointerDown = true;
        scroller.SelectAndScroll(0);
        Assert.AreEqual(240f, GridScroller.TargetScrollY);
        GameCanvas.pointerDown = false;
        scroller.SelectAndScroll(0);
        Assert.AreEqual(new[] { 0f, 0f }, new[] { GridScroller.TargetScrollY, GridScroller.ScrollY }, "row 0 at once");
    }
}
