// The list screen on the real engine: tab layouts (grid, page, compact),
// tab changes, selection and activation, the soft-key column, closing with
// the guide's hand-off, the visible entries, and one consumer per pointer
// event in a canvas frame.
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;

// An entry that counts its runs and writes its own detail lines.
class ListEntry : Command
{
    public readonly int index;
    public int runs;
    public ListEntry(int index) : base("entry " + index, (ActionCallback)null) { this.index = index; }
    public override void Hook()
    {
        if (ListScreen.DetailDirty && ListScreen.SelectedIndex == index)
        {
            ListScreen.ClearDetailLines();
            ListScreen.AddDetailLine("line of " + index);
        }
    }
}

class RunCounter : ActionCallback
{
    public int runs;
    public void Run() { runs++; }
}

class PageCommand : Command
{
    public int hooks;
    public PageCommand() : base("page", (sbyte)9) {}
    public override void Hook() { hooks++; }
}

class CoveredScreen : JournaledScreen
{
    public int shown;
    public override void Show()
    {
        shown++;
        GameCanvas.currentScreen = this;
    }
}

[TestFixture]
public class ListScreenTests : GameFixture
{
    ListScreen list;
    CoveredScreen under;
    PageCommand page;

    static ListWrapper Entries(int n)
    {
        var entries = new ListWrapper();
        for (int i = 0; i < n; i++)
            entries.AddElement(new ListEntry(i));
        return entries;
    }

    [SetUp]
    public void OpenList()
    {
        GameCanvas.fontLarge = GameCanvas.font1 = GameCanvas.font3 = new FixedFont();
        GameCanvas.halfWidth = 400;
        GameCanvas.canvasHeight = 600;
        WidgetPanel.ButtonHeight = 30;
        WidgetPanel.ButtonWidth = 80;
        under = new CoveredScreen();
        GameCanvas.currentScreen = under;
        list = ListScreen.GetInstance();
        list.Show();
        page = new PageCommand();
        var pages = new ListWrapper();
        pages.AddElement(null);
        pages.AddElement(page);
        pages.AddElement(null);
        list.Open(new[] { "A", "B", "C" }, new[] { Entries(7), null, Entries(13) }, pages, null);
    }

    [Test]
    public void TabsLayOutGridsPagesAndCompactRows()
    {
        Assert.AreSame(list, GameCanvas.currentScreen);
        Assert.AreSame(under, ListScreen.PreviousView);
        // Seven entries: 7 / 5 rounded up = 2 rows of 6 columns, two visible.
        GridScroller scroller = GameCanvas.worldAgent;
        Assert.AreEqual(new[] { 2, 6, 2 }, new[] { ListScreen.Rows, ListScreen.Columns, ListScreen.VisibleRows });
        Assert.AreEqual(new[] { 90, 270, 90 }, new[] { scroller.ContentHeight, scroller.ViewWidth, scroller.ViewHeight });
        Assert.AreEqual("entry 0", list.middleCommand.caption);

        // The page tab: the page command is the middle key and is hooked each frame.
        list.SwitchTab(1);
        Assert.AreSame(page, list.middleCommand);
        Assert.AreEqual(new[] { 1, 1 }, new[] { ListScreen.Columns, scroller.Count });
        list.Tick();
        list.Tick();
        Assert.AreEqual(2, page.hooks);

        // Compact mode with 20 entries: 20 / 2 + 1 = 11 columns, 2 rows, scrolled sideways.
        list.Open(new[] { "A" }, new[] { Entries(20) }, null, null);
        list.SetCompactMode(true);
        list.Layout();
        Assert.AreEqual(new[] { 11, 2 }, new[] { ListScreen.Columns, ListScreen.Rows });
        Assert.AreEqual(new[] { 11 * 45, 6 * 45 }, new[] { scroller.ContentWidth, scroller.ViewWidth });
        Assert.AreEqual(5 * 45, scroller.MaxScrollX);
        Assert.AreEqual(25, ListScreen.HeaderOffset);
        // One entry: still two rows.
        list.SetCompactMode(false);
        list.Open(new[] { "A" }, new[] { Entries(1) }, null, null);
        Assert.AreEqual(2, ListScreen.Rows);
    }

    [Test]
    public void TabStepsWrapAroundAndClearTheSoftKeys()
    {
        var left = new Command("left", (sbyte)3);
        list.SetTabLeftCommand(left, 2);
        list.SwitchTab(-1);
        Assert.AreEqual(2, ListScreen.CurrentTab, "back from the first tab: the last");
        Assert.AreSame(left, list.leftCommand);
        Assert.IsNull(list.rightCommand);
        list.SwitchTab(1);
        Assert.AreEqual(0, ListScreen.CurrentTab, "past the last: the first");
        Assert.IsNull(list.leftCommand);
    }

    [Test]
    public void ATouchOnTheSelectedCellRunsItAnotherOnlySelects()
    {
        var counter = new RunCounter();
        var entries = Entries(7);
        ((Command)entries.ElementAt(2)).action = counter;
        list.Open(new[] { "A" }, new[] { entries }, null, null);
        list.SelectItem(2, true);
        Assert.AreEqual(0, counter.runs, "the first touch selects");
        Assert.AreEqual(2, ListScreen.SelectedIndex);
        Assert.AreEqual("entry 2", list.middleCommand.caption);
        list.SelectItem(2, true);
        Assert.AreEqual(1, counter.runs, "a touch on the selected cell runs it");
        // The middle key's id runs the selected entry's action.
        list.OnCommandId(ListScreen.ActivateId);
        Assert.AreEqual(2, counter.runs);
        list.OnCommandId(2);
        Assert.AreEqual(2, counter.runs);

        // The selected entry writes the detail lines while they are dirty.
        list.Tick();
        Assert.AreEqual(1, ListScreen.DetailLines.Size());
        Assert.AreEqual("line of 2", ((MarqueeText)ListScreen.DetailLines.ElementAt(0)).Text);
        Assert.IsFalse(ListScreen.DetailDirty);
        ListScreen.AddDetailLine(null);
        Assert.AreEqual(1, ListScreen.DetailLines.Size(), "a null line adds nothing");

        // A tab with its own left and right keys keeps them while the selection moves.
        var left = new Command("left", (sbyte)3);
        var right = new Command("right", (sbyte)4);
        list.SetTabLeftCommand(left, 0);
        list.SetTabRightCommand(right, 0);
        list.SelectItem(5, false);
        list.SelectItem(6, false);
        Assert.AreSame(left, list.leftCommand);
        Assert.AreSame(right, list.rightCommand);
        Assert.AreEqual("entry 6", list.middleCommand.caption);
    }

    [Test]
    public void TheSoftKeyColumnDropsEmptyCaptionsAndSpacesTwoWider()
    {
        var left = new Command("", (sbyte)3);
        var right = new Command("right", (sbyte)4);
        list.SetTabLeftCommand(left, 0);
        list.SetTabRightCommand(right, 0);
        list.SelectItem(1, false);
        Assert.IsNull(list.leftCommand, "an empty caption is dropped");
        // Two keys: step = 30 - 5 + 10 = 35, the middle one above the right one.
        Assert.AreEqual(35, right.y - list.middleCommand.y);
        Assert.AreEqual(list.middleCommand.x, right.x);
        Assert.AreEqual(ListScreen.PanelX + ListScreen.PanelWidth - 40 - 10, right.x);
    }

    [Test]
    public void ClosingReturnsToTheCoveredScreenAndHandsTheGuideOn()
    {
        GameCanvas.worldAgent.Active = true;
        list.OnPanelClosed();
        Assert.AreEqual(1, under.shown);
        Assert.IsFalse(GameCanvas.worldAgent.Active);
        Assert.IsNull(list.middleCommand);
        Assert.IsNull(GameCanvas.overlayView, "no guide, no hand-off");

        // (map, step before, new guide, step after: 2 becomes 3, and the step then runs)
        var cases = new[] { new { map = 57, step = 0, guide = true, after = 0 },
                            new { map = 25, step = 0, guide = false, after = 0 },
                            new { map = 25, step = 2, guide = true, after = 4 } };
        foreach (var c in cases)
        {
            GameCanvas.overlayMode = true;
            GameCanvas.overlayView = null;
            GameCanvas.world = new WorldController();
            WorldController.CurrentMapId = c.map;
            GuideOverlay.Scene25Step = c.step;
            list.Show();
            list.Close();
            Assert.AreEqual(c.guide, GameCanvas.overlayView is GuideOverlay, "map " + c.map + " step " + c.step);
            Assert.AreEqual(c.after, GuideOverlay.Scene25Step);
        }
        GuideOverlay.Scene25Step = 0;
    }

    [Test]
    public void OnlyTheRowsThatCanBeSeenArePainted()
    {
        // 13 entries, ScrollY 1.5 rows: first 6, end 6 + 3 x 6 cut to 13.
        list.SwitchTab(1);
        list.SwitchTab(1);
        GridScroller.ScrollY = 1.5f * ListScreen.CellSize;
        int first, end;
        ListScreen.VisibleEntries(13, out first, out end);
        Assert.AreEqual(new[] { 6, 13 }, new[] { first, end });
        GridScroller.ScrollY = -30f;
        ListScreen.VisibleEntries(13, out first, out end);
        Assert.AreEqual(new[] { 0, 13 }, new[] { first, end });
    }

    [Test]
    public void EachPointerEventHasOneConsumerInACanvasFrame()
    {
        GameCanvas canvas = MakeCanvas(800, 600);
        // The screens lay out at the large canvas's scale, made after it as in the game.
        ListScreen.ResetStatics();
        WidgetPanel.ResetStatics();
        GameCanvas.currentScreen = under;
        list = ListScreen.GetInstance();
        list.Show();
        list.Open(new[] { "A", "B" }, new[] { Entries(20), Entries(3) }, null, null);
        WidgetPanel panel = WidgetPanel.GetInstance();
        GridScroller scroller = GameCanvas.worldAgent;

        // A press on the second tab: the panel takes it, the grid does not follow.
        int tabX = panel.x + WidgetPanel.FirstTabOffset + WidgetPanel.TabPitch + WidgetPanel.TabPitch / 2;
        canvas.PointerPressed(tabX, panel.y + 10);
        canvas.Update();
        Assert.IsTrue(panel.tracking);
        Assert.IsFalse(scroller.Tracking);
        canvas.PointerReleased(tabX, panel.y + 10);
        canvas.Update();
        Assert.AreEqual(1, ListScreen.CurrentTab);

        // A press in the grid: the scroller takes it, the panel does not.
        canvas.PointerPressed(scroller.OriginX + 10, scroller.OriginY + 10);
        canvas.Update();
        Assert.IsTrue(scroller.Tracking);
        Assert.IsFalse(panel.tracking);
        canvas.PointerReleased(scroller.OriginX + 10, scroller.OriginY + 10);
        canvas.Update();
        Assert.IsFalse(scroller.Tracking);
    }
}
