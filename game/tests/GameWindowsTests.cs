// The popup and the window family on the real engine: popup widths, the
// short-wait rule, the 30-second question and its command ids; the list
// windows' taps, flings and scroll ranges; the picture buttons; the choice
// window's flags and bordered boxes; the command strip.
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using NUnit.Framework;

class TallyAction : ActionCallback
{
    public int runs;
    public void Run() { runs++; }
}

class IdScreen : ViewBase
{
    public readonly List<int> ids = new List<int>();
    public override void Tick() {}
    public override void OnCommandId(sbyte id) { ids.Add(id); }
    public override void OnSecondaryCommandId(sbyte id) { ids.Add(100 + id); }
}

[TestFixture]
public class GameWindowsTests : GameFixture
{
    // ---- pointer and frames, as the canvas drives an open window

    static void Move(int x, int y)
    {
        GameCanvas.pointerX = x;
        GameCanvas.pointerY = y;
    }

    static void Frame(WindowBase w)
    {
        if (GameCanvas.secondaryView == w)
        {
            w.StepA();
            if (GameCanvas.secondaryView == w)
                w.StepB();
        }
        GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = false;
    }

    static ListWrapper Commands(params ActionCallback[] actions)
    {
        var list = new ListWrapper();
        for (int i = 0; i < actions.Length; i++)
            list.AddElement(new Command("line " + i, actions[i]));
        return list;
    }

    // Painted in a repaint pass; the graphics journal and the call journal.
    List<string> Painted(System.Action<Graphics2D> paint)
    {
        var g = new Graphics2D { journal = new List<string>() };
        CallJournal.Clear();
        var probe = AddScript<GamePaintProbe>();
        probe.action = e => {
            if (e.type == EventType.Repaint)
                paint(g);
        };
        KavraTest.TestHost.RunFrames(1);
        probe.action = null;
        return g.journal.Concat(CallJournal.Entries()).ToList();
    }

    // ---- the popup

    [Test]
    public void PopupWidthsAtTwelveHundredPixelsAndScaleTwo()
    {
        MakeCanvas(1200, 800);
        ViewRoot.Scale = 2;
        PopupView popup = GameCanvas.popup;
        var cases = new[] {
            new { show = (System.Action)(() => popup.ShowNone("busy")), width = 500 },
            new { show = (System.Action)(() => popup.ShowOne("note", new Command("OK", -1))), width = 600 },
            new { show = (System.Action)(() => popup.ShowTwo("q", new Command("a", 1), new Command("b", 2))), width = 600 },
            new { show = (System.Action)(() => popup.ShowThree("q", new Command("a", 1), new Command("b", 2),
                                                               new Command("c", 3))), width = 700 },
            new { show = (System.Action)(() => GameCanvas.ShowWaitingDefault()), width = 600 },
        };
        foreach (var c in cases)
        {
            c.show();
            Assert.AreEqual(c.width, popup.width);
            Assert.AreSame(popup, GameCanvas.activeDialog);
            Assert.AreEqual(600 - popup.width / 2, popup.x, "centred");
        }
    }

    [Test]
    public void ButtonsArePlacedForTwoOrOneCommandsButNotForALoneLeftOne()
    {
        MakeCanvas(480, 320);
        ViewBase.panelWidth = 100;
        PopupView popup = GameCanvas.popup;
        Command left = new Command("a", 1), right = new Command("b", 2);
        popup.ShowTwo("q", left, right);
        Assert.AreEqual(popup.x + popup.width / 2 - 50 - 10, left.x);
        Assert.AreEqual(popup.x + popup.width / 2 + 50 + 10, right.x);
        Assert.AreEqual(popup.y + popup.height - ViewRoot.SoftKeyHeight / 2, left.y);
        Command middle = new Command("m", 3);
        popup.ShowOne("n", middle);
        Assert.AreEqual(240, middle.x);
        Command lone = new Command("l", 4);
        popup.ShowTwo("q", lone, null);
        Assert.AreEqual(-1, lone.x, "a single left command keeps its place");
    }

    [Test]
    public void AWaitEndedWithinFourTenthsIsNeverDrawnAndThirtyOneSecondsAskToLogOut()
    {
        MakeCanvas(480, 320);
        GameCanvas.scene = new JournaledScene();
        PopupView popup = GameCanvas.popup;
        now = 1000;
        GameCanvas.ShowWaiting("loading");
        now = 1399;
        Assert.IsFalse(Painted(popup.Paint).Any(e => e.StartsWith("DrawText") || e.Contains("DrawWindow")),
                       "nothing within 0.4 s");
        GameCanvas.EndWaiting();
        Assert.IsNull(GameCanvas.activeDialog);

        now = 1000;
        GameCanvas.ShowWaiting("loading");
        now = 1400;
        List<string> drawn = Painted(popup.Paint);
        Assert.Contains("DrawText(\"loading\", 240, " + DrawnTextY(popup) + ", 2)", drawn);
        Assert.IsTrue(drawn.Any(e => e.StartsWith("JournaledScene.DrawWindow")));
        now = 1000 - 5000;
        Assert.IsFalse(Painted(popup.Paint).Any(e => e.StartsWith("DrawText")), "a clock step back draws nothing");

        now = 1000 + 30 * 1000;
        CallJournal.Clear();
        popup.Update();
        Assert.IsTrue(popup.waiting, "30 whole seconds are not more than 30");
        now = 1000 + 31 * 1000;
        popup.Update();
        Assert.IsFalse(popup.waiting);
        Assert.Contains("PopupView.ShowTwo(\"" + TextTables.logOutQuestion + "\", \"" + TextTables.confirmCaption + "\", \"" +
                        TextTables.cancelCaption + "\")", CallJournal.Entries());
        popup.HandleCommand(popup.leftCommand);
        Assert.AreSame(LoginView.Existing(), GameCanvas.currentScreen, "the confirmed log-out shows the log-in");
    }

    static int DrawnTextY(PopupView p)
    {
        int lh = GameCanvas.fontC10.Height();
        return p.y + 4 + (p.height - 4) / 2 - lh * p.lines.Size() / 2 - 2 - 3;
    }

    [Test]
    public void CommandIdsCloseAskOrGoToTheScreenBelow()
    {
        MakeCanvas(480, 320);
        var screen = new IdScreen();
        screen.Show();
        PopupView popup = GameCanvas.popup;
        popup.ShowOne("x", new Command("OK", -1));
        popup.HandleCommand(popup.middleCommand);
        Assert.IsNull(GameCanvas.activeDialog, "-1 closes");
        popup.ShowOne("x", new Command("Bye", -2));
        popup.HandleCommand(popup.middleCommand);
        Assert.IsTrue(CallJournal.Entries().Any(e => e.StartsWith("PopupView.ShowTwo(\"" + TextTables.logOutQuestion +
                                                                   "\", \"" + MapScreen.LogOutCaption + "\"")),
                      "the log-out question");
        popup.OnCommandId(7);
        CollectionAssert.AreEqual(new[] { 7 }, screen.ids);
    }

    // ---- the list window

    ListWindow Listing(int lines, out TallyAction[] actions)
    {
        MakeCanvas(480, 320);
        actions = Enumerable.Range(0, lines).Select(i => new TallyAction()).ToArray();
        var window = new ListWindow();
        window.ShowList(Commands(actions));
        return window;
    }

    [Test]
    public void AQuickTapRunsItsLineFiveTicksLaterAndATapOutsideCloses()
    {
        TallyAction[] actions;
        ListWindow window = Listing(3, out actions);
        Assert.AreEqual(152, window.x);
        Assert.AreEqual(60, window.y);
        Assert.AreEqual(0, window.scroll.Max, "3 lines fit");
        Press(200, 60 + 10 + 35 + 17);
        Frame(window);
        Frame(window);
        Release();
        Frame(window);
        Assert.AreEqual(1, window.selected);
        int ticks = 0;
        while (actions[1].runs == 0 && ticks < 20)
        {
            Frame(window);
            ticks++;
        }
        Assert.AreEqual(4, ticks, "the release tick and 4 more: 5 ticks");
        Assert.IsNull(GameCanvas.secondaryView);
        Assert.AreEqual(0, actions[0].runs + actions[2].runs);

        window.ShowList(Commands(actions));
        Press(10, 10);
        Frame(window);
        Release();
        Frame(window);
        Assert.IsNull(GameCanvas.secondaryView, "a tap outside closes");
        Assert.AreEqual(1, actions.Sum(a => a.runs));
    }

    [Test]
    public void AFlingPastTheEndStopsAtHalfAWindowAndEasesBack()
    {
        TallyAction[] actions;
        ListWindow window = Listing(10, out actions);
        Assert.AreEqual(10 * 35 - 185, window.scroll.Max);
        window.scroll.Jump(100);
        window.scroll.Velocity = 3000;
        int furthest = 0;
        for (int i = 0; i < 200; i++)
        {
            window.StepB();
            furthest = System.Math.Max(furthest, WindowScroll.Pos(window.scroll));
        }
        Assert.Greater(furthest, window.scroll.Max, "past the end");
        Assert.LessOrEqual(furthest, window.scroll.Max + window.visibleHeight / 2, "never beyond half a window");
        Assert.AreEqual(window.scroll.Max, WindowScroll.Pos(window.scroll), "eased back");
        Assert.AreEqual(0f, window.scroll.Velocity);
    }

    [Test]
    public void FlingsStartOnlyFromAFreshFarMovementAndNeverFromTheReleaseFrame()
    {
        var f = new FlingScroller { Max = 300 };
        f.Jump(100);
        // (last movement y, its frame, release y, release frame) -> velocity
        var table = new[] {
            new[] { 200, 5, 100, 6, 1000 },
            new[] { 200, 5, 100, 5, 0 },     // the release frame itself
            new[] { 200, -1, 100, 6, 0 },    // no sample
            new[] { 200, 5, 100, 15, 0 },    // ten frames old
            new[] { 140, 5, 100, 6, 0 },     // 40 pixels: not more than 40
            new[] { 100, 5, 200, 8, -330 },  // truncated before the 10
        };
        foreach (int[] row in table)
        {
            f.Velocity = 0f;
            WindowScroll.StartFling(f, row[0], row[1], row[2], row[3]);
            Assert.AreEqual(row[4], (int)f.Velocity, string.Join(",", row.Select(v => v.ToString()).ToArray()));
        }
        f.Jump(0);
        f.Velocity = 0f;
        WindowScroll.StartFling(f, 200, 5, 100, 6);
        Assert.AreEqual(0, (int)f.Velocity, "not from an end");
    }

    // ---- the option list

    [Test]
    public void FiveOptionsScrollFifteenAndSlowFlingsCreepOrStand()
    {
        MakeCanvas(480, 320);
        var window = new OptionListWindow();
        window.Open(Commands(new TallyAction(), new TallyAction(), new TallyAction(), new TallyAction(),
                             new TallyAction()), 20, 30);
        Assert.AreEqual(15, OptionListWindow.scroll.Max);
        FlingScroller f = OptionListWindow.scroll;
        // velocity -> positions after three ticks from 5
        foreach (var row in new[] { new[] { 19, 8 }, new[] { 15, 8 }, new[] { 14, 5 }, new[] { -15, 2 } })
        {
            f.Jump(5);
            f.Velocity = row[0];
            for (int i = 0; i < 3; i++)
                WindowScroll.OptionStep(f);
            Assert.AreEqual(row[1], WindowScroll.Pos(f), "velocity " + row[0]);
            Assert.AreEqual(row[0], (int)f.Velocity, "no decay below 20 in range");
        }
        f.Jump(14);
        f.Velocity = 19;
        for (int i = 0; i < 40; i++)
            WindowScroll.OptionStep(f);
        Assert.AreEqual(0f, f.Velocity, "braked past the end");
        Assert.AreEqual(15, WindowScroll.Pos(f));
    }

    [Test]
    public void AnOptionTapRunsLaterAndATapOutsideEmptiesAndCloses()
    {
        MakeCanvas(480, 320);
        var window = new OptionListWindow();
        var run = new TallyAction();
        ListWrapper list = Commands(new TallyAction(), run);
        window.Open(list, 20, 30);
        Press(60, 30 + 35 + 10);
        Frame(window);
        Release();
        Frame(window);
        for (int i = 0; i < 4; i++)
            Frame(window);
        Assert.AreEqual(1, run.runs);
        Assert.IsNull(GameCanvas.secondaryView);
        Assert.AreEqual(0, list.Size(), "emptied");

        list = Commands(new TallyAction());
        window.Open(list, 20, 30);
        Press(60, 30 + 130);
        Frame(window);
        Release();
        Frame(window);
        for (int i = 0; i < 6; i++)
            Frame(window);
        Assert.AreSame(window, GameCanvas.secondaryView, "below the last option: nothing runs, still open");
        Press(400, 300);
        Frame(window);
        Release();
        Frame(window);
        Assert.IsNull(GameCanvas.secondaryView);
        Assert.AreEqual(0, list.Size());
    }

    // ---- the picture buttons

    [Test]
    public void APictureButtonRunsOnReleaseBelowTheTickerAndAnEmptyListStaysClosed()
    {
        MakeCanvas(480, 320);
        var window = new ImageListWindow();
        window.Open(new ListWrapper());
        Assert.IsNull(GameCanvas.secondaryView, "empty");
        window.frameImage = new GameImage { width = 64, height = 131 };
        window.width = 64;
        window.height = 120;
        window.x = 0;
        window.y = 28;
        var second = new TallyAction();
        window.Open(Commands(new TallyAction(), second, new TallyAction()));
        Assert.AreEqual(40, window.rowHeight);
        GameCanvas.tickerHeight = 20;
        Press(30, 28 + 20 + 40 + 5);
        Frame(window);
        Release();
        Frame(window);
        Assert.AreEqual(1, second.runs, "on the release frame");
        Assert.IsNull(GameCanvas.secondaryView);

        var again = ImageListWindow.GetInstance();
        Assert.AreNotSame(window, again, "a new window each time");
        again.frameImage = new GameImage { width = 64, height = 131 };
        again.width = 64;
        again.height = 120;
        again.y = 28;
        again.Open(Commands(new TallyAction()));
        Press(30, 50);
        Frame(again);
        Move(200, 200);
        Frame(again);
        Release();
        Frame(again);
        Assert.AreSame(again, GameCanvas.secondaryView, "a drag away runs nothing and stays");
    }

    // ---- the choice window

    [Test]
    public void AChoiceThatWaitsKeepsTheWindowUnderTheWaitingPopup()
    {
        MakeCanvas(480, 320);
        var window = new ChoiceWindow();
        var stay = new TallyAction();
        var leave = new TallyAction();
        window.Open(Commands(stay, leave), 5, "Ann", "Pick one", new[] { true, false });
        Assert.AreEqual(0, window.scroll.Max);
        window.selected = 0;
        window.RunSelected();
        Assert.AreEqual(1, stay.runs);
        Assert.AreSame(window, GameCanvas.secondaryView);
        Assert.IsTrue(GameCanvas.popup.waiting);
        window.selected = 1;
        window.RunSelected();
        Assert.IsNull(GameCanvas.secondaryView);
        window.selected = 9;
        window.RunSelected();
        Assert.AreEqual(2, stay.runs + leave.runs, "no choice named: nothing");

        // A tap inside the window but outside the list neither closes nor selects.
        window.Open(Commands(stay), 5, "Ann", "x", new bool[0]);
        Press(window.x + 5, window.y + 5);
        Frame(window);
        Release();
        Frame(window);
        Assert.AreSame(window, GameCanvas.secondaryView);
        Press(2, 2);
        Frame(window);
        Release();
        Frame(window);
        Assert.IsNull(GameCanvas.secondaryView, "a tap outside closes");
    }

    [Test]
    public void ABorderedBoxClosesItsEdgesWithTheExtraTile()
    {
        var sheet = new SpriteSheet(new GameImage { width = 20, height = 160, name = "box" }, 20, 20);
        List<string> drawn = Painted(g => ChoiceWindow.DrawBorderedBox(g, 0, 0, 50, 60, sheet, 0x102030));
        List<string> regions = drawn.Where(e => e.StartsWith("DrawRegion")).ToList();
        // corners 4; top and bottom: none from the loop (10 / 20 = 0), 2 extra; sides: 1 each + 2 extra.
        Assert.AreEqual(4 + 2 + 2 + 2, regions.Count);
        Assert.Contains("DrawRegion(\"box\", 0, 20, 20, 20, 0, 10, 0, 0)", regions, "top closed at right - 2 tiles");
        Assert.Contains("FillRect(20, 20, 10, 20)", drawn);
        Assert.DoesNotThrow(() => Painted(g => ChoiceWindow.DrawBorderedBox(g, 0, 0, 50, 60, new SpriteSheet(), -1)));
    }

    // ---- the command strip

    [Test]
    public void TheCommandStripOpensOnlyWithEntriesFitsTheCanvasAndRunsAQuickTapLater()
    {
        MakeCanvas(480, 320);
        var screen = new IdScreen();
        screen.Show();
        var window = new CommandMenuWindow();
        window.Open(new ListWrapper(), 100, 50, 40);
        Assert.IsNull(GameCanvas.secondaryView);
        var list = new ListWrapper();
        for (int i = 0; i < 12; i++)
            list.AddElement(new Command("c" + i, (sbyte)i));
        window.Open(list, 240, 50, 40);
        Assert.AreEqual(480, window.stripWidth, "limited to the canvas");
        Assert.Greater(window.scroll.Max, 0, "and scrolls");
        Assert.AreEqual(0, window.stripX);
        int y = window.stripY + 10;
        Press(ViewRoot.Margin + 1 + 2 * 50 + 10, y);
        Frame(window);
        Release();
        Frame(window);
        for (int i = 0; i < 3; i++)
            Frame(window);
        CollectionAssert.IsEmpty(screen.ids);
        Frame(window);
        CollectionAssert.AreEqual(new[] { 102 }, screen.ids, "button 2, 5 ticks later, through the screen");
        Assert.IsNull(GameCanvas.secondaryView);

        window.Open(list, 240, 50, 40);
        Press(240, 5);
        Frame(window);
        Release();
        Frame(window);
        Assert.IsNull(GameCanvas.secondaryView, "a tap outside closes");
        Assert.AreEqual(1, screen.ids.Count);
    }
}
