// The game hall, its room and table lists, the table base, the map camera
// and the text field on the real engine: touches are driven through the
// canvas's pointer statics, requests read back from the connection's queue.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class HallListTests : HallFixture
{
    TableListScreen TablesOf(params TableEntry[] tables)
    {
        TableListScreen screen = TableListScreen.GetInstance();
        screen.Room = 3;
        screen.SetTables(tables.ToList());
        screen.Show();
        return screen;
    }

    [Test]
    public void TheSpringMovesAQuarterOfTheGapPerTickAndCarriesTheRest()
    {
        TableListScreen screen = TablesOf();
        screen.Scroller.Max = 1000;
        screen.Scroller.Target = 100;
        var seen = new List<int>();
        for (int i = 0; i < 3; i++)
        {
            screen.Tick();
            seen.Add(screen.Scroll);
        }
        CollectionAssert.AreEqual(new[] { 25, 43, 58 }, seen);
        for (int i = 0; i < 40; i++)
            screen.Tick();
        Assert.AreEqual(100, screen.Scroll, "it settles exactly");
    }

    [Test]
    public void At480PixelsTheGridHasFourColumnsFrom75()
    {
        TableListScreen screen = TablesOf();
        Assert.AreEqual(4, screen.Columns);
        Assert.AreEqual(75, screen.FirstColumnX);
        Assert.AreEqual(0, TablesOf(Table(1, 0, false, 10)).MaxScroll, "a grid that fits does not scroll");
    }

    // Presses the first tile, holds it for the given ticks, releases.
    void TapFirstTile(TableListScreen screen, int heldTicks)
    {
        int x = screen.FirstColumnX, y = screen.FirstRowY;
        Press(x, y);
        screen.Update();
        EndFrame();
        for (int i = 0; i < heldTicks; i++)
        {
            MoveTo(x, y);
            screen.Update();
        }
        Release();
        screen.Update();
        EndFrame();
    }

    [Test]
    public void AQuickTapJoinsFiveTicksLaterAndALongerStillPressOnRelease()
    {
        TableListScreen screen = TablesOf(Table(7, 1, false, 10), Table(8, 2, false, 20));
        TapFirstTile(screen, 2);
        for (int i = 0; i < 4; i++)
            screen.Tick();
        Assert.AreEqual("nothing", LastSent(), "not before the fifth tick");
        screen.Tick();
        Assert.AreEqual("8[03 07 00 00]", LastSent());
        Assert.AreEqual(0, GameCanvas.busyState);

        ServerConnection.sender.Clear();
        screen.dragging = false;
        TapFirstTile(screen, 8);
        Assert.AreEqual("8[03 07 00 00]", LastSent(), "a still press joins on release");
    }

    [Test]
    public void TheSelectionIsCheckedAgainstTheTables()
    {
        TableListScreen screen = TablesOf();
        screen.JoinSelected();
        screen.selectedIndex = 5;
        TablesOf(Table(1, 0, false, 10)).selectedIndex = 5;
        screen.JoinSelected();
        screen.selectedIndex = -1;
        screen.JoinSelected();
        Assert.AreEqual("nothing", LastSent());
    }

    [Test]
    public void AFlingNeedsDistanceAndTimeAndAReleaseInItsSampleTickFlingsNothing()
    {
        var tables = Enumerable.Range(0, 60).Select(i => Table(i, 0, false, 1)).ToArray();
        TableListScreen screen = TablesOf(tables);
        Assert.Greater(screen.MaxScroll, 0);
        screen.Scroller.Offset = screen.Scroller.Target = 100;
        foreach (var row in new[] { new { back = 2, distance = 200, speed = 1000 }, new { back = 0, distance = 200, speed = 0 },
                                    new { back = 3, distance = 40, speed = 0 }, new { back = 10, distance = 200, speed = 0 } })
        {
            screen.Scroller.Velocity = 0;
            screen.Ticks = 20;
            screen.Touching = true;
            screen.Scroller.TakeSample(300, screen.Ticks + 1 - row.back);
            GameCanvas.pointerX = 10;
            GameCanvas.pointerY = 300 - row.distance;
            Release();
            screen.Update();
            EndFrame();
            Assert.IsFalse(screen.Touching, "the release was taken");
            Assert.AreEqual(row.speed, screen.FlingSpeed, "sampled " + row.back + " ticks back, " + row.distance + " px");
        }
    }

    [Test]
    public void AFlingPastAnEndStopsHalfAListHeightBeyondAndSpringsBack()
    {
        var tables = Enumerable.Range(0, 60).Select(i => Table(i, 0, false, 1)).ToArray();
        TableListScreen screen = TablesOf(tables);
        screen.Scroller.Offset = screen.Scroller.Target = screen.MaxScroll - 10;
        screen.Scroller.Velocity = 20000;
        int most = 0;
        for (int i = 0; i < 200; i++)
        {
            screen.Tick();
            most = Math.Max(most, screen.Scroll);
        }
        Assert.LessOrEqual(most, screen.MaxScroll + screen.ListHeight / 2);
        Assert.Greater(most, screen.MaxScroll);
        Assert.AreEqual(screen.MaxScroll, screen.Scroll, "sprung back");
    }

    static ByteQuad Room(int id, int group) { return new ByteQuad((sbyte)id, 0, (sbyte)group); }

    [Test]
    public void RoomsAreGroupedUnderHeaders()
    {
        RoomListScreen screen = RoomListScreen.GetInstance();
        screen.SetRooms(new List<ByteQuad> { Room(10, 3), Room(11, 1), Room(12, 1), Room(13, 2) });
        var shown = new List<string>();
        for (int i = 0; i < screen.Entries.Size(); i++)
        {
            var e = (ByteQuad)screen.Entries.ElementAt(i);
            shown.Add(e.RoomId == -1 ? "H" + e.Group : "R");
        }
        Assert.AreEqual("H1 R R H2 R H3 R", string.Join(" ", shown.ToArray()));
        Assert.AreEqual(1, screen.Selected);
        screen.OpenSelectedRoom();
        Assert.AreEqual("7[0B]", LastSent());
        ServerConnection.sender.Clear();
        foreach (int header in new[] { 0, 3, -1, 99 })
        {
            screen.Selected = header;
            screen.OpenSelectedRoom();
        }
        Assert.AreEqual("nothing", LastSent(), "a header or an index off the list opens nothing");
        Assert.AreEqual(0, screen.MaxScroll, "a short list does not scroll");
        Assert.AreEqual(TextTables.UnknownTitle, TextTables.TitleAt(TextTables.RoomGroupTitleList(), 9));
        Assert.AreEqual(TextTables.UnknownTitle, TextTables.TitleAt(TextTables.RoomGroupTitleList(), -3));
    }

    [Test]
    public void TypedNumbersAreWholeInvariantAndInRange()
    {
        var numbers = new Dictionary<string, int> {
            { "12", 12 }, { " 7 ", 7 }, { "0", 0 }, { "127", 127 }, { "128", -1 }, { "300", -1 }, { "-1", -1 },
            { "1e2", -1 }, { "1,5", -1 }, { "", -1 }, { "x", -1 },
        };
        foreach (var pair in numbers)
            Assert.AreEqual(pair.Value, TableListScreen.ParseTableNumber(pair.Key), "table \"" + pair.Key + "\"");
        Assert.AreEqual(-1, TableListScreen.ParseTableNumber(null));
        var bets = new Dictionary<string, int> { { "250", 250 }, { "0", 0 }, { "-5", -1 }, { "2.5", -1 }, { "abc", -1 } };
        foreach (var pair in bets)
            Assert.AreEqual(pair.Value, ExtendedViewBase.ParseBet(pair.Key), "bet \"" + pair.Key + "\"");
    }

    [Test]
    public void ALockedTableAsksForThePasswordWhichIsSentButNeverLogged()
    {
        TableListScreen screen = TablesOf(Table(9, 1, true, 10));
        screen.JoinSelected();
        Assert.AreEqual(2, TestHost.KeyboardFlags() & 2, "a secure keyboard");
        Assert.IsInstanceOf<JoinTableAction>(KeyboardInput.receiver);
        KeyboardInput.receiver.OnTextEntered("hunter2");
        Assert.AreEqual("8[03 09 00 07 68 75 6E 74 65 72 32]", LastSent());
        foreach (string line in TestLog.Messages())
            StringAssert.DoesNotContain("hunter2", line);

        ServerConnection.sender.Clear();
        screen.AskTableNumber();
        new TableNumberAction(screen).OnTextEntered("300");
        Assert.AreEqual(0, TestHost.KeyboardFlags() & 2, "300 is refused: no password prompt");
        new TableNumberAction(screen).OnTextEntered("44");
        Assert.AreEqual(2, TestHost.KeyboardFlags() & 2, "the password prompt");
        KeyboardInput.receiver.OnTextEntered("");
        Assert.AreEqual("8[03 2C 00 00]", LastSent());
    }
}

[TestFixture]
public class GameSelectTests : HallFixture
{
    [SetUp]
    public void ShowHall()
    {
        GameCanvas.busyState = -1;
        GameSelectScreen.GetInstance().Show();
    }

    GameSelectScreen Hall { get { return GameSelectScreen.Existing(); } }

    int EntryX(int i) { return Hall.FirstX + (i % Hall.Columns) * Hall.CellWidth; }

    void Frame()
    {
        Hall.Update();
        Hall.Tick();
        EndFrame();
    }

    [Test]
    public void FourColumnsNeverScrollADragPullsAtHalfSpeedAndSpringsBack()
    {
        Assert.AreEqual(0, GameSelectScreen.MaxScroll);
        Assert.IsTrue(GameSelectScreen.LandscapeMode);
        Press(EntryX(1), Hall.RowY);
        Frame();
        MoveTo(EntryX(1) - 40, Hall.RowY);
        Hall.Update();
        Assert.AreEqual(20, GameSelectScreen.ScrollTarget, "half of a 40-pixel drag");
        Release();
        Hall.Update();
        EndFrame();
        Assert.AreEqual(0, GameSelectScreen.Scroller.Velocity, "no fling");
        var seen = new List<int>();
        for (int i = 0; i < 3; i++)
        {
            Hall.Tick();
            seen.Add(GameSelectScreen.Scroll);
        }
        CollectionAssert.AreEqual(new[] { 15, 11, 8 }, seen, "a quarter of the way back per tick");
    }

    [Test]
    public void AQuickTapRunsTheEntryFiveTicksLater()
    {
        Press(EntryX(2), Hall.RowY);
        Frame();
        Release();
        Frame();
        Assert.IsFalse(GameSelectScreen.SelectionHidden, "the highlight shows");
        Assert.AreEqual(2, Hall.Selected);
        for (int i = 0; i < 3; i++)
            Frame();
        Assert.AreEqual("nothing", LastSent());
        Frame();
        Assert.AreEqual("-1[03]", LastSent());
        Assert.AreEqual(2, MapScreen.pendingGameChoice);
        Assert.AreEqual(0, GameCanvas.busyState);
    }

    [Test]
    public void TheFifthEntryOpensTheDialogAndOthersNothing()
    {
        foreach (int selected in new[] { 4, 5, -1 })
        {
            Hall.Selected = selected;
            CallJournal.Clear();
            Hall.RunChoice();
            Assert.AreEqual(selected == 4 ? 1 : 0, CallJournal.Entries().Count(e => e == "SelectionDialog.Open()"));
        }
        Assert.AreEqual("nothing", LastSent());
    }

    [Test]
    public void APressOutsideTheIconsIsLeftAlone()
    {
        Press(5, 5);
        Hall.Update();
        Assert.IsFalse(Hall.Touching);
        Assert.IsTrue(GameCanvas.pointerPressedNow, "the press is not consumed");
    }

    [Test]
    public void TheBannerLeavesOutMissingPiecesAndANarrowTextGetsNoMiddle()
    {
        var g = new Graphics2D { journal = new List<string>() };
        GameCanvas.fontC10 = new FixedFont();
        GameSelectScreen.BannerImages = new GameImage[3];
        GameSelectScreen.PaintBanner(g, "Games", 100, 50);
        Assert.IsFalse(g.journal.Any(l => l.StartsWith("DrawImage")), string.Join("\n", g.journal.ToArray()));
        GameImage middle = new GameImage { width = 40, height = 10 }, cap = new GameImage { width = 6, height = 10 };
        GameSelectScreen.BannerImages = new[] { cap, middle, cap };
        g.journal.Clear();
        GameSelectScreen.PaintBanner(g, "a", 100, 50);
        CollectionAssert.AreEqual(new[] { "DrawImage(\"6x10\", 94, 45, 0)", "DrawImage(\"6x10\", 100, 45, 0)" },
                                  g.journal.Where(l => l.StartsWith("DrawImage")).ToArray(), "the caps touch at cx");
    }
}

[TestFixture]
public class TableBaseTests : HallFixture
{
    class TestTable : ExtendedViewBase
    {
    }

    TestTable table;

    [SetUp]
    public void MakeTable()
    {
        table = new TestTable();
        ExtendedViewBase.SeatCount = 4;
        table.Show();
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
    }

    // Seats in order; an id of -1 is an empty seat.
    static void Seat(params int[] ids)
    {
        ExtendedViewBase.Players = new ListWrapper();
        foreach (int id in ids)
        {
            var p = new PlayerCharacter { id = id };
            p.SetName(id == -1 ? "" : "p" + id);
            ExtendedViewBase.Players.AddElement(p);
        }
    }

    [Test]
    public void SeatSidesPutTheOwnSeatAtTheBottom()
    {
        var rows = new[] {
            new { ids = new[] { 10, Own, 12, 13 }, own = 1, count = 4, sides = new[] { 1, 2, 3, 0 } },
            new { ids = new[] { Own, -1, 12, -1 }, own = 0, count = 4, sides = new[] { 2, 0, 0, 0 } },
            new { ids = new[] { 10, -1, Own, -1 }, own = 2, count = 4, sides = new[] { 0, 0, 2, 0 } },
            new { ids = new[] { 10, 11, Own, 13, 14 }, own = 2, count = 5, sides = new[] { 0, 1, 2, 3, 4 } },
        };
        foreach (var row in rows)
        {
            Seat(row.ids);
            ExtendedViewBase.SeatCount = row.count;
            ExtendedViewBase.OwnSeat = (sbyte)row.own;
            ExtendedViewBase.ComputeSeatSides();
            CollectionAssert.AreEqual(row.sides, ExtendedViewBase.SeatSide, string.Join(",", row.ids.Select(i => i.ToString()).ToArray()));
        }
    }

    [Test]
    public void EnteringFindsTheOwnSeatAndMarksTheHostReady()
    {
        var players = new List<PlayerCharacter> { new PlayerCharacter { id = 40 }, GameSetup.player };
        table.EnterTable(2, 5, 40, 100, players);
        Assert.AreEqual(1, ExtendedViewBase.OwnSeat);
        Assert.AreEqual(1, ExtendedViewBase.FindPlayer(40).ReadyFlag);
        Assert.AreEqual(-1, GameCanvas.busyState);
        Assert.IsTrue(ExtendedViewBase.IsCurrentTable(2, 5));
        Assert.IsFalse(ExtendedViewBase.IsCurrentTable(2, 6));
        Assert.IsNull(ExtendedViewBase.FindPlayer(-1), "an empty seat is nobody");
    }

    [Test]
    public void ReadyHidesTheKeyFor100TicksAndSendsTheVector()
    {
        Seat(40, Own);
        ExtendedViewBase.OwnSeat = 1;
        ExtendedViewBase.HostId = 40;
        table.OnReady();
        Assert.AreEqual("16[02 05 01]", LastSent());
        table.SetPlayerReady(Own, true);
        for (int tick = 0; tick < 100; tick++)
        {
            table.UpdateSoftKeys();
            Assert.IsNull(table.middleCommand, "hidden at tick " + tick);
            table.Tick();
        }
        table.UpdateSoftKeys();
        Assert.AreSame(ExtendedViewBase.ReadyCommand, table.middleCommand);
        Assert.AreEqual(TextTables.Role(TextTables.CancelReadyCaption), table.middleCommand.caption);
        table.OnReady();
        Assert.AreEqual("16[02 05 00]", LastSent());
        Assert.AreEqual(0, ExtendedViewBase.ReadyCooldown, "becoming not ready starts no wait");
    }

    static bool Blinks(ExtendedViewBase table)
    {
        for (int frame = 0; frame < 10; frame++)
        {
            GameCanvas.frameCounter = frame;
            table.UpdateSoftKeys();
            if (ExtendedViewBase.StartCommand.caption == "")
                return true;
        }
        return false;
    }

    [Test]
    public void TheStartCaptionBlinksOnlyWithEverySeatTakenAndReady()
    {
        Seat(Own, 11, -1, 13);
        ExtendedViewBase.HostId = Own;
        ((PlayerCharacter)ExtendedViewBase.Players.ElementAt(1)).ReadyFlag = 1;
        ((PlayerCharacter)ExtendedViewBase.Players.ElementAt(3)).ReadyFlag = 1;
        Assert.IsFalse(Blinks(table), "an empty seat");
        table.SetSeatPlayer(2, new PlayerCharacter { id = 12 });
        Assert.IsFalse(Blinks(table), "a player not ready");
        table.SetPlayerReady(12, true);
        Assert.IsTrue(Blinks(table));
        Assert.AreSame(ExtendedViewBase.StartCommand, table.middleCommand);
    }

    [Test]
    public void ANewBetClearsEveryMarkAndTheBetVectorIsSent()
    {
        Seat(Own, 11, 12);
        ExtendedViewBase.OnTableReady(Own);
        table.SetPlayerReady(11, true);
        ExtendedViewBase.SetBet(500);
        Assert.AreEqual(500, ExtendedViewBase.Bet);
        Assert.IsTrue(Enumerable.Range(0, 3).All(i => ((PlayerCharacter)ExtendedViewBase.Players.ElementAt(i)).ReadyFlag == 0));
        new BetEnteredAction().OnTextEntered("250");
        Assert.AreEqual("19[02 05 00 00 00 FA]", LastSent());
        ServerConnection.sender.Clear();
        new BetEnteredAction().OnTextEntered("-3");
        new BetEnteredAction().OnTextEntered("lots");
        Assert.AreEqual("nothing", LastSent());
    }

    [Test]
    public void ABlankChatSendsNothingAndATextShowsABubble()
    {
        Seat(Own, 11);
        table.OnChatText("   ");
        Assert.AreEqual("nothing", LastSent());
        Assert.IsNull(GameSetup.player.CurrentBubble);
        table.OnChatText("hi all");
        Assert.AreEqual("9[02 05 00 06 68 69 20 61 6C 6C]", LastSent());
        Assert.AreEqual("hi all", ExtendedViewBase.FindPlayer(Own).CurrentBubble.Lines[0]);
    }

    // The "SeatLabel(left, top, w, h)" rects a paint noted.
    static int[][] SeatLabels(List<string> journal) { return Rects(journal, "SeatLabel("); }

    static int[][] Rects(List<string> journal, string call)
    {
        return journal.Where(l => l.StartsWith(call))
            .Select(l => l.Substring(call.Length, l.Length - call.Length - 1).Split(',').Select(v => int.Parse(v.Trim())).ToArray())
            .ToArray();
    }

    [Test]
    public void EverySeatLabelStaysOnTheScreenAtBothSizes()
    {
        foreach (var size in new[] { new { w = 480, h = 320, scale = 1 }, new { w = 1136, h = 640, scale = 2 } })
        {
            MakeCanvas(size.w, size.h);
            Assert.AreEqual(size.scale, ViewRoot.Scale, size.w + " wide");
            table = new TestTable();
            Seat(40, 41, Own, 43);
            for (int i = 0; i < 4; i++)
                ((PlayerCharacter)ExtendedViewBase.Players.ElementAt(i)).SetName("a rather long player name " + i);
            ExtendedViewBase.OwnSeat = 2;
            ExtendedViewBase.ComputeSeatSides();
            int bottom = TouchBarView.BarTop();
            Action<string, int, Action<Graphics2D>> check = (what, count, paint) =>
            {
                int[][] rects = SeatLabels(DrawJournal(paint));
                Assert.AreEqual(count, rects.Length, what + ": labels drawn");
                foreach (int[] r in rects)
                    Assert.IsTrue(r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= size.w && r[1] + r[3] <= bottom,
                                  what + ": " + string.Join(",", r.Select(v => v.ToString()).ToArray()) + " outside " +
                                      size.w + "x" + bottom);
            };
            // The names of the seated players, waiting and in a game.
            foreach (bool running in new[] { false, true })
            {
                ExtendedViewBase.GameRunning = running;
                table.LayoutTable();
                table.RefreshSeats();
                if (running)
                    check(size.w + " names in a game", 4, g => table.PaintPlayersInGame(g));
                else
                    check(size.w + " names waiting", 4, g => table.PaintSeatedPlayers(g));
            }
            ExtendedViewBase.GameRunning = false;
            // A balance next to every seat side, in each alignment, above,
            // at and below the seat point as the games place them.
            string balance = "1,000,000 gold";
            for (int side = 0; side < 4; side++)
                foreach (int alignment in new[] { 0, 1, 2 })
                    foreach (int dy in new[] { -60 * size.scale, 5, 40 * size.scale })
                    {
                        MapPoint at = ExtendedViewBase.SeatPoints[side];
                        check(size.w + " side " + side + " alignment " + alignment + " dy " + dy, 1,
                              g => ExtendedViewBase.DrawSeatLabel(g, GameCanvas.fontC10, balance, at.x, at.y + dy, alignment));
                    }
            // A label already on the screen keeps its anchor.
            int cx = size.w / 2, cy = size.h / 3;
            int[] kept = SeatLabels(DrawJournal(g => ExtendedViewBase.DrawSeatLabel(g, GameCanvas.fontC10, balance, cx, cy, 2)))[0];
            Assert.AreEqual(new[] { cx - GameCanvas.fontC10.StringWidth(balance) / 2, cy }, new[] { kept[0], kept[1] });
        }
    }

    // The host's and the ready marks stand at a point above the figure,
    // which is where most names are drawn: each stands beside its name, on
    // the screen, whichever seat and layout.
    [Test]
    public void ASeatMarkNeverCoversAName()
    {
        foreach (var size in new[] { new { w = 480, h = 320, scale = 1 }, new { w = 1136, h = 640, scale = 2 } })
        {
            MakeCanvas(size.w, size.h);
            table = new TestTable();
            Seat(40, 41, Own, 43);
            foreach (PlayerCharacter p in Enumerable.Range(0, 4).Select(i => (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i)))
            {
                p.SetName("player name " + p.id);
                p.ReadyFlag = 1;
            }
            ExtendedViewBase.HostId = 40;
            ExtendedViewBase.OwnSeat = 2;
            ExtendedViewBase.GameRunning = false;
            ExtendedViewBase.MarkImages = new[] { new GameImage { width = 16 * size.scale, height = 16 * size.scale },
                                                  new GameImage { width = 16 * size.scale, height = 16 * size.scale } };
            ExtendedViewBase.ComputeSeatSides();
            int bottom = TouchBarView.BarTop();
            var layouts = new[] {
                new { what = "waiting", landscape = false, paint = (Action<Graphics2D>)(g => table.PaintSeatedPlayers(g)) },
                new { what = "waiting in landscape", landscape = true, paint = (Action<Graphics2D>)(g => table.PaintSeatedPlayers(g)) },
                new { what = "between games", landscape = true, paint = (Action<Graphics2D>)(g => table.PaintPlayersInGame(g)) },
            };
            foreach (var layout in layouts)
            {
                GameSelectScreen.LandscapeMode = layout.landscape;
                table.LayoutTable();
                table.RefreshSeats();
                List<string> journal = DrawJournal(layout.paint);
                int[][] names = SeatLabels(journal);
                int[][] marks = Rects(journal, "SeatMark(");
                string what = size.w + " " + layout.what;
                Assert.AreEqual(4, marks.Length, what + ": marks drawn");
                foreach (int[] m in marks)
                {
                    string at = what + ": mark " + string.Join(",", m.Select(v => v.ToString()).ToArray());
                    Assert.IsTrue(m[0] >= 0 && m[1] >= 0 && m[0] + m[2] <= size.w && m[1] + m[3] <= bottom, at + " off the screen");
                    foreach (int[] n in names)
                        Assert.IsFalse(m[0] < n[0] + n[2] && n[0] < m[0] + m[2] && m[1] < n[1] + n[3] && n[1] < m[1] + m[3],
                                       at + " over the name at " + n[0] + "," + n[1]);
                }
            }
            GameSelectScreen.LandscapeMode = false;
        }
    }

    // A seat's bubble stands over its figure, at both sizes; above the top
    // seat or beside a side seat it is painted moved onto the screen.
    [Test]
    public void ASeatsBubbleStaysOnTheScreen()
    {
        foreach (var size in new[] { new { w = 480, h = 320, scale = 1 }, new { w = 1136, h = 640, scale = 2 } })
            foreach (bool running in new[] { false, true })
            {
                MakeCanvas(size.w, size.h);
                table = new TestTable();
                Seat(40, 41, Own, 43);
                ExtendedViewBase.OwnSeat = 2;
                ExtendedViewBase.GameRunning = running;
                ExtendedViewBase.ComputeSeatSides();
                table.LayoutTable();
                table.RefreshSeats();
                foreach (int id in new[] { 40, 41, Own, 43 })
                {
                    PlayerCharacter p = ExtendedViewBase.FindPlayer(id);
                    ExtendedViewBase.ShowPlayerText(id, "Pass, and a longer word after it");
                    SpeechBubble b = p.CurrentBubble;
                    // The figure's own step anchors it over its head again.
                    b.SetAnchor(p.X, p.Y - Actor.BubbleRise);
                    DrawJournal(g => ExtendedViewBase.PaintPlayerBubbles(g));
                    int f = running ? 1 : size.scale, figureX = System.Math.Min(size.w - 1, f * p.X);
                    int left = b.AnchorX * f - b.Width / 2, top = b.AnchorY * f - b.Height;
                    string what = size.w + (running ? " in a game" : " waiting") + ": seat " + id + "'s bubble at " + left + "," + top;
                    Assert.IsTrue(left >= 0 && top >= 0 && left + b.Width <= size.w && top + b.Height <= GameCanvas.viewHeight, what);
                    Assert.IsTrue(left <= figureX && figureX <= left + b.Width, what + ", not over its figure at " + figureX);
                }
            }
        ExtendedViewBase.GameRunning = false;
    }

    [Test]
    public void APlayerWhoIsNotHostGetsTheShortMenu()
    {
        Seat(40, Own);
        ExtendedViewBase.HostId = 40;
        CallJournal.Clear();
        table.OpenMenu();
        ListWrapper shown = ((ImageListWindow)GameCanvas.secondaryView).entries;
        string[] captions = Enumerable.Range(0, shown.Size()).Select(i => ((Command)shown.ElementAt(i)).caption).ToArray();
        CollectionAssert.AreEqual(new[] { TextTables.Role(TextTables.MenuView), TextTables.Role(TextTables.MenuInfo),
                                          TextTables.Role(TextTables.MenuAux), TextTables.Role(TextTables.MenuLeave) },
                                  captions);
    }
}

[TestFixture]
public class MapCameraTests : HallFixture
{
    [SetUp]
    public void MakeWorld()
    {
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = 100;
        WorldController.MapHeight = 100;
        MapCamera.ResetStatics();
        MapCamera.TilePixels = 24;
        MapCamera.MaxX = MapCamera.MaxY = 2000;
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
    }

    [Test]
    public void ATarget160PixelsAwayIsApproachedAnEighthAtATime()
    {
        MapCamera.TargetX = 160;
        MapCamera.Update();
        Assert.AreEqual(20, MapCamera.X);
        var steps = new List<float> { MapCamera.X };
        for (int i = 0; i < 80; i++)
        {
            MapCamera.Update();
            steps.Add(MapCamera.X);
        }
        Assert.AreEqual(160, MapCamera.X, "the carry lets it arrive");
        Assert.IsTrue(steps.Zip(steps.Skip(1), (a, b) => b >= a).All(x => x));
    }

    [Test]
    public void AFlickBouncesOffTheLeftEdgeAtASixthOfItsSpeed()
    {
        MapCamera.X = MapCamera.TargetX = 10;
        MapCamera.FlingX = -600;
        MapCamera.Update();
        Assert.AreEqual(0, MapCamera.X);
        Assert.AreEqual(100, MapCamera.FlingX);
    }

    [Test]
    public void ShortMapsAreCentredOnTheFourMapsAndNarrowOnesAlways()
    {
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = 10;
        WorldController.MapHeight = 5;
        MapCamera.Target = new Actor { X = 100, Y = 60 };
        int bottom = GameCanvas.viewHeight, width = GameCanvas.canvasWidth;
        foreach (int map in new[] { 58, 59, 60, 109, 12 })
        {
            MapCamera.CenterOnTarget(map);
            MapCamera.ClampToMap();
            int mapHeight = 5 * MapCamera.TilePixels, mapWidth = 10 * MapCamera.TilePixels;
            if (map != 12)
                Assert.AreEqual(-((bottom - mapHeight) / 2), MapCamera.Y, "map " + map);
            else
                Assert.AreEqual(mapHeight - bottom, MapCamera.Y, "map 12 is bottom-aligned");
            Assert.AreEqual(-((width - mapWidth) / 2), MapCamera.X, "a narrow map, map " + map);
        }
    }
}

[TestFixture]
public class TextFieldTests : HallFixture
{
    TextField field;

    [SetUp]
    public void MakeField()
    {
        field = new TextField(0, PlayerListViewStandIn.Instance, null) { Left = 10, Top = 10, Width = 200, Height = 30 };
    }

    void Type(string text)
    {
        foreach (char c in text)
            field.HandleKey(c);
    }

    [Test]
    public void KeysTypeDeleteAndMoveTheCaret()
    {
        field.SetMaxLength(4);
        Type("abcdef");
        Assert.AreEqual("abcd", field.Text, "nothing past the longest text");
        Assert.AreEqual(0, field.HandleKey(14));
        Assert.AreEqual(0, field.HandleKey(14));
        Assert.AreEqual(1, field.HandleKey(-8));
        Assert.AreEqual("acd", field.Text, "backspace in the middle removes one");
        Assert.AreEqual(1, field.Caret);
        Assert.AreEqual(0, field.HandleKey(14));
        Assert.AreEqual(1, field.HandleKey(14), "the caret at the start");
        field.Caret = field.Text.Length;
        Assert.AreEqual(1, field.HandleKey(15), "the caret at the end");
        Assert.AreEqual(1, field.HandleKey(3), "an unused key");
        field.SetInputType(2);
        field.SetText("");
        Type("a-b!1");
        Assert.AreEqual("ab1", field.Text, "a password field takes letters and digits");
        Assert.AreEqual("***", field.MaskedText);
    }

    TouchScreenKeyboard OpenKeyboard()
    {
        GameHost.keyboardPlatform = Application.platform;
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        field.SetFocus(true);
        Assert.IsNotNull(KeyboardInput.keyboard);
        KeyboardInput.keyboard.active = true;
        return KeyboardInput.keyboard;
    }

    [Test]
    public void TheKeyboardsTextIsCheckedWholeBeforeTheFieldTakesIt()
    {
        TouchScreenKeyboard keyboard = OpenKeyboard();
        field.AlphanumericOnly = true;
        field.SetMaxLength(6);
        foreach (var row in new[] { new { typed = "ab", kept = "ab" }, new { typed = "ab!", kept = "ab" },
                                    new { typed = "a!bc", kept = "ab" }, new { typed = "abcd", kept = "abcd" },
                                    new { typed = "abcdefg", kept = "abcd" }, new { typed = "ab", kept = "ab" } })
        {
            keyboard.text = row.typed;
            field.SyncWithKeyboard();
            Assert.AreEqual(row.kept, field.Text, "typed " + row.typed);
            Assert.AreEqual(row.kept, keyboard.text, "the keyboard shows the field's text, typed " + row.typed);
        }
    }

    [Test]
    public void TheClearButtonEmptiesTheFieldAndTheKeyboard()
    {
        TouchScreenKeyboard keyboard = OpenKeyboard();
        field.SetText("abc");
        KeyboardInput.keyboard = null;
        int x = field.Left + field.Width - 10, y = field.Top + 10;
        Press(x, y);
        field.SyncWithKeyboard();
        Assert.IsTrue(field.ClearPressed);
        EndFrame();
        KeyboardInput.keyboard = keyboard;
        keyboard.text = "abc";
        Release();
        field.SyncWithKeyboard();
        Assert.AreEqual("", field.Text);
        Assert.AreEqual("", keyboard.text);
        Assert.AreSame(keyboard, KeyboardInput.keyboard, "no new keyboard is opened");
    }

    [Test]
    public void TheFocusLogOfAPasswordFieldShowsOnlyMasks()
    {
        field.SetInputType(TextField.TypePassword);
        field.SetText("hunter2");
        field.SetFocus(true);
        Assert.IsTrue(field.HasFocus());
        string[] lines = TestLog.Messages();
        Assert.IsTrue(lines.Any(l => l.Contains("*******")), string.Join("\n", lines));
        Assert.IsFalse(lines.Any(l => l.Contains("hunter2")));
        new TextField(0, null, null).SetFocus(true);
        Assert.IsFalse(field.HasFocus(), "one field has the focus");
    }
}
