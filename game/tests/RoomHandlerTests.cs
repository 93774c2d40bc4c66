// The room feature's handlers on the real engine: one row per message with
// the calls it makes; every row also runs cut short at every byte and must
// then change nothing. The dice table game's start step and the leave-table
// action by their journal rows and request.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class RoomHandlerTests : GameFixture
{
    const int Local = 77;

    [SetUp]
    public void Prepare()
    {
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter();
        GameSetup.player.id = Local;
        GameSelectScreen.LandscapeMode = true;
        GameCanvas.variant = 1;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.Players = new ListWrapper();
        ExtendedViewBase.SeatCount = 5;
        ExtendedViewBase.seatListFlag = false;
        SheddingTableScreen.GetInstance().FirstGame = false;
        MapScreen.AltAmountMode = false;
        TableListScreen.CurrentGameKind = TableListScreen.GameKind2;
        GameMath.BuildTables();
        DiceTableScreen.ResetStatics();
        RoomHandler.sceneView = DiceTableScreen.GetInstance();
        RoomHandler.GetInstance().gameHandler = null;
    }

    static Message M(int command, params int[] bytes)
    {
        return new Message((sbyte)command, bytes.Select(b => (sbyte)b).ToArray());
    }

    static int[] I(int v) { return new[] { v >> 24, v >> 16, v >> 8, v }; }
    static int[] Join(params int[][] parts) { return parts.SelectMany(p => p).ToArray(); }
    static int[] T(string text)
    {
        byte[] utf8 = System.Text.Encoding.UTF8.GetBytes(text);
        return Join(new[] { utf8.Length >> 8, utf8.Length }, utf8.Select(b => (int)b).ToArray());
    }

    // The observable state a message may change, as one text.
    static string State()
    {
        DiceTableScreen s = DiceTableScreen.GetInstance();
        return GameCanvas.busyState + "|" + s.TurnLength + "|" + s.InputLocked + "|" + s.ActingSeat + "|" +
               s.MovedToCell + "|" + s.Dice.Size() + "|" + s.FlyingItems.Size() + "|" + (s.Payouts == null) + "|" +
               string.Join(",", s.SeatStakes.Select(b => string.Join(".", b))) + "|" +
               (RoomHandler.GetInstance().gameHandler == null) + "|" + TableListScreen.GetInstance().Room + "|" +
               SheddingTableScreen.GetInstance().FirstGame + "|" + GameSetup.player.GetShownAmount() + "|" + GameSetup.player.name + "|" +
               string.Join(",", Seated().Select(p => p.id + ":" + p.GetShownAmount() + ":" + p.ReadyFlag)) + "|" +
               ExtendedViewBase.Bet + "|" + ExtendedViewBase.HostId + "|" + RoomListScreen.GetInstance().Entries.Size() +
               "|" + TableListScreen.GetInstance().Tables.Count;
    }

    static IEnumerable<PlayerCharacter> Seated()
    {
        for (int i = 0; i < ExtendedViewBase.Players.Size(); i++)
            yield return (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i);
    }

    // A seated player of that id, ready or not.
    static PlayerCharacter Sit(int id, bool ready)
    {
        var p = new PlayerCharacter { id = id };
        p.ReadyFlag = (sbyte)(ready ? 1 : 0);
        ExtendedViewBase.Players.AddElement(p);
        return p;
    }

    public class Row
    {
        public string name;
        public FeatureHandler handler;
        public int command;
        public int[] payload;
        public string[] journal;
        public Action setup = () => {};
        public Action check = () => {};
        public override string ToString() { return name; }
    }

    static Row Room(string name, int command, int[] payload, params string[] journal)
    {
        return new Row { name = name, handler = RoomHandler.GetInstance(), command = command, payload = payload,
                         journal = journal };
    }

    static Row Dice(string name, int command, int[] payload, params string[] journal)
    {
        return new Row { name = name, handler = TableGameHandler.GetInstance(), command = command,
                         payload = Join(new[] { 2, 5 }, payload), journal = journal };
    }

    static IEnumerable<Row> Rows()
    {
        yield return Room("6 two rooms", 6, new[] { 1, 2, 3, 4, 5, 6, 7, 8 })
            .With(() => {}, () => {
                Assert.AreSame(RoomListScreen.Existing(), GameCanvas.currentScreen);
                Assert.AreEqual(4, RoomListScreen.GetInstance().Entries.Size(), "a header before each group");
            });
        yield return Room("6 first time in scene mode", 6, new[] { 1, 2, 3, 4 })
            .With(() => GameSelectScreen.LandscapeMode = false, () => {
                Assert.IsTrue(GameSelectScreen.LandscapeMode);
                Assert.IsNotNull(GameSelectScreen.GameIcons, "the hall's art is loaded");
            });
        yield return Room("6 no rooms", 6, new int[0])
            .With(() => {}, () => Assert.AreEqual(0, RoomListScreen.GetInstance().Entries.Size()));
        yield return Room("7 one table", 7, Join(new[] { 9, 3, 0x2B, 3 }, I(1500)))
            .With(() => {}, () => {
                Assert.AreEqual(9, TableListScreen.GetInstance().Room);
                Assert.AreEqual(1, TableListScreen.GetInstance().Tables.Count);
                Assert.AreSame(TableListScreen.Existing(), GameCanvas.currentScreen);
            });
        yield return Room("16 ready", 16, Join(I(40), new[] { 1 }))
            .With(() => Sit(40, false), () => Assert.AreEqual(1, ExtendedViewBase.FindPlayer(40).ReadyFlag));
        yield return Room("19 sets the bet of the current table", 19, Join(new[] { 2, 5 }, I(40)))
            .With(() => Sit(41, true), () => {
                Assert.AreEqual(40, ExtendedViewBase.Bet);
                Assert.AreEqual(0, ExtendedViewBase.FindPlayer(41).ReadyFlag, "a new bet clears the marks");
            });
        yield return Room("19 another table", 19, Join(new[] { 2, 6 }, I(40)));
        yield return Room("9 text", 9, Join(new[] { 2, 5 }, I(40), T("hi")))
            .With(() => Sit(40, false), () => Assert.AreEqual("hi", ExtendedViewBase.FindPlayer(40).CurrentBubble.Lines[0]));
        yield return Room("11 another player", 11, Join(new[] { 2, 5 }, I(40)))
            .With(() => Sit(40, false), () => Assert.IsNull(ExtendedViewBase.FindPlayer(40)));
        yield return Room("11 the local player", 11, Join(new[] { 2, 5 }, I(Local)),
                          "PopupView.ShowOne(\"You have left the table.\", \"OK\")");
        yield return Room("14 frees a seat", 14, Join(I(40), I(41)))
            .With(() => { Sit(40, true); Sit(41, false); }, () => {
                Assert.IsTrue(SheddingTableScreen.GetInstance().FirstGame);
                Assert.IsNull(ExtendedViewBase.FindPlayer(40));
                Assert.AreEqual(41, ExtendedViewBase.HostId);
                Assert.AreEqual(1, ExtendedViewBase.FindPlayer(41).ReadyFlag, "the new host is ready");
            });
        yield return Room("14 at a two-seat table", 14, Join(I(40), I(41)),
                          "PopupView.ShowOne(\"This table has closed.\", \"OK\")")
            .With(() => ExtendedViewBase.SeatCount = 2, () => Assert.IsFalse(SheddingTableScreen.GetInstance().FirstGame));
        yield return Room("14 while the seats are rebuilt", 14, Join(I(40), I(41)))
            .With(() => ExtendedViewBase.seatListFlag = true, () => {});
        yield return Room("52 the local player wins", 52, Join(new[] { 2, 5 }, I(Local), I(30), T("yes")),
                          "PlayerCharacter.SetShownAmount(130)", "PlayerCharacter.SetShownAmount(130)")
            .With(() => Sit(Local, false).Amounts[0] = 100,
                  () => {
                      Assert.AreEqual(130, GameSetup.player.GetShownAmount());
                      Assert.AreEqual("yes", ExtendedViewBase.FindPlayer(Local).CurrentBubble.Lines[0]);
                      Assert.AreEqual(1, GameCanvas.overlayEntries.Count, "the change floats over the seat");
                  });
        yield return Room("52 no amount", 52, Join(new[] { 2, 5 }, I(40), I(0), T("")))
            .With(() => Sit(40, false), () => Assert.AreEqual(0, GameCanvas.overlayEntries.Count));
        yield return Room("8 enters with an empty seat and the local player", 8,
                          Join(new[] { 2, 5 }, I(41), I(10), I(-1), I(Local), T("me"), I(250), new[] { 1, 0, 9 }, I(100),
                               new[] { 1, 0, 3 }),
                          "PlayerCharacter.SetShownAmount(250)", "PlayerCharacter.SetShownAmount(250)")
            .With(() => {}, () => {
                Assert.AreSame(DiceTableScreen.GetInstance(), GameCanvas.currentScreen);
                Assert.AreEqual(2, ExtendedViewBase.Players.Size());
                Assert.AreEqual(1, ExtendedViewBase.OwnSeat);
                Assert.AreEqual(41, ExtendedViewBase.HostId);
                Assert.AreEqual(10, ExtendedViewBase.Bet);
                Assert.AreEqual("me", GameSetup.player.name);
                Assert.AreEqual(0, GameSetup.player.items.Size(), "the local player's shorts are not added");
                Assert.AreEqual(1, GameCanvas.busyState);
                Assert.IsTrue(SheddingTableScreen.GetInstance().FirstGame);
            });
        yield return Room("12 takes a seat", 12, Join(new[] { 3 }, I(40), T("al"), I(5), new[] { 2, 0, 7, 0, 8 }, I(0),
                                                       new[] { 0, 1 }),
                          "PlayerCharacter.SetShownAmount(5)")
            .With(() => {}, () => {
                Assert.IsTrue(SheddingTableScreen.GetInstance().FirstGame);
                Assert.AreEqual(40, ((PlayerCharacter)ExtendedViewBase.Players.ElementAt(3)).id);
            });
        yield return Room("61 dice game", 61, new[] { 22 })
            .With(() => {}, () => {
                AssertSent("6:");
                Assert.AreSame(TableGameHandler.GetInstance(), RoomHandler.GetInstance().gameHandler);
                Assert.AreSame(DiceTableScreen.GetInstance(), RoomHandler.sceneView);
                Assert.AreEqual(5, ExtendedViewBase.SeatCount);
                Assert.AreEqual(TableListScreen.GameKind2, TableListScreen.CurrentGameKind);
                Assert.AreEqual(TextTables.HallGameNames()[3], RoomListScreen.GameTitle);
                Assert.AreEqual(6, ServerConnection.sender.Snapshot().Last().command, "request 6 follows");
            });
        yield return Room("61 dice game, plain titles", 61, new[] { 22 })
            .With(() => GameSelectScreen.LandscapeMode = false,
                  () => Assert.AreEqual(TextTables.GameNames()[1], RoomListScreen.GameTitle));
        yield return Room("61 board game", 61, new[] { 21 })
            .With(() => {}, () => {
                AssertSent("6:");
                Assert.AreSame(BoardGameHandler.GetInstance(), RoomHandler.GetInstance().gameHandler);
                Assert.AreEqual(2, ExtendedViewBase.SeatCount);
                Assert.AreEqual(TableListScreen.GameKind0, TableListScreen.CurrentGameKind);
                Assert.AreEqual(TextTables.HallGameNames()[2], RoomListScreen.GameTitle);
            });
        yield return Room("61 board game, plain titles", 61, new[] { 21 })
            .With(() => GameSelectScreen.LandscapeMode = false,
                  () => Assert.AreEqual(TextTables.GameNames()[0], RoomListScreen.GameTitle));
        yield return Room("61 card game", 61, new[] { 7 })
            .With(() => {}, () => {
                AssertSent("6:");
                Assert.AreSame(CardGameHandler.GetInstance(), RoomHandler.GetInstance().gameHandler);
                Assert.AreSame(MeldTableScreen.GetInstance(), RoomHandler.sceneView);
                Assert.AreEqual(new object[] { 4, TableListScreen.GameKind1, "Meld" },
                                new object[] { ExtendedViewBase.SeatCount, TableListScreen.CurrentGameKind,
                                               RoomListScreen.GameTitle });
            });
        yield return Room("61 thirteen cards", 61, new[] { 3 })
            .With(() => {}, () => {
                Assert.AreSame(ThirteenCardHandler.GetInstance(), RoomHandler.GetInstance().gameHandler);
                Assert.AreSame(SheddingTableScreen.GetInstance(), RoomHandler.sceneView);
                Assert.AreEqual("Thirteen", RoomListScreen.GameTitle);
            });
        yield return Room("61 unknown game", 61, new[] { 5 });
        yield return Room("forwarded to the game", 20, new[] { 2, 5, 4 })
            .With(() => RoomHandler.GetInstance().gameHandler = TableGameHandler.GetInstance(),
                  () => Assert.AreEqual(4, DiceTableScreen.GetInstance().TurnLength));
        yield return Room("not forwarded without a game", 20, new[] { 2, 5, 4 });

        yield return Dice("20 starts the betting", 20, new[] { 3 })
            .With(() => {}, () => Assert.AreEqual(new object[] { 3, true }, new object[] { ExtendedViewBase.TurnLimit,
                                                                                         ExtendedViewBase.GameRunning }));
        yield return Dice("21 opens the betting", 21, new[] { -1 })
            .With(() => DiceTableScreen.GetInstance().InputLocked = true,
                  () => Assert.IsFalse(DiceTableScreen.GetInstance().InputLocked));
        yield return Dice("21 seat stakes", 21, new[] { 4, 1, 2, 3, 4, 5, 6 })
            .With(() => {}, () => {
                CollectionAssert.AreEqual(new sbyte[] { 1, 2, 3, 4, 5, 6 }, DiceTableScreen.GetInstance().SeatStakes[4]);
                Assert.IsTrue(DiceTableScreen.GetInstance().SeatSubmitted[4]);
            });
        yield return Dice("21 seat out of range", 21, new[] { 5, 1, 2, 3, 4, 5, 6 });
        yield return Dice("37", 37, new[] { 1, 2, 3 })
            .With(() => {}, () => {
                Assert.AreSame(ExtendedViewBase.WaitingCommand, DiceTableScreen.GetInstance().middleCommand);
                AssertSent("21:0205000600000000");
            });
        yield return Dice("37 a face out of range", 37, new[] { 1, 6, 3 });
        yield return Dice("51 two seated", 51, Join(I(1), I(2)), "PlayerCharacter.SetShownAmount(1)",
                          "PlayerCharacter.SetShownAmount(2)")
            .With(() => { Sit(1, false); Sit(2, false); },
                  () => CollectionAssert.AreEqual(new[] { 1, 2 }, DiceTableScreen.GetInstance().Payouts));
        yield return Dice("60", 60, Join(new[] { 0, 1 }, I(300)))
            .With(() => { Sit(1, false); Sit(2, false); },
                  () => Assert.AreEqual(1, DiceTableScreen.GetInstance().FlyingItems.Size()));
        yield return Dice("60 a seat out of range", 60, Join(new[] { 0, 5 }, I(300)));
        yield return Dice("62 two seats", 62, new[] { 7, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2 })
            .With(() => { Sit(1, false); Sit(2, false); }, () => {
                      Assert.AreEqual(7, DiceTableScreen.GetInstance().TurnLength);
                      CollectionAssert.AreEqual(new sbyte[] { 2, 2, 2, 2, 2, 2 }, DiceTableScreen.GetInstance().SeatStakes[1]);
                      Assert.IsTrue(ExtendedViewBase.GameOver);
                  });
        yield return Dice("62 more seated than seats", 62, new[] { 7 }.Concat(Enumerable.Repeat(1, 36)).ToArray())
            .With(() => { for (int i = 0; i < 6; i++) Sit(i, false); },
                  () => {});
        yield return Dice("65 moves a stake", 65, new[] { 1, 0, 3, 9 })
            .With(() => {}, () => {
                Assert.AreEqual(9, DiceTableScreen.GetInstance().SeatStakes[1][3]);
                Assert.IsTrue(DiceTableScreen.GetInstance().MovePending);
            });
        yield return Dice("65 same place", 65, new[] { 1, 3, 3, 9 });
        yield return Dice("65 no value", 65, new[] { 1, 0, 3, 0 });
        yield return Dice("65 index out of range", 65, new[] { 1, 0, 6, 9 });
        yield return Dice("65 seat out of range", 65, new[] { -2, 0, 3, 9 });
        yield return Dice("100", 100, new[] { 2 })
            .With(() => {}, () => Assert.IsTrue(DiceTableScreen.GetInstance().ShowBanner));
        yield return Dice("100 a seat out of range", 100, new[] { 7 });
        yield return Dice("49 ignored", 49, new[] { 1, 2, 3 });
        yield return new Row { name = "another table", handler = TableGameHandler.GetInstance(), command = 20,
                               payload = new[] { 2, 4, 3 }, journal = new string[0] };
    }

    public static void AssertSent(params string[] messages)
    {
        CollectionAssert.AreEqual(messages, ServerConnection.sender.Snapshot().Select(
            m => m.command + ":" + string.Concat((m.GetPayload() ?? new sbyte[0]).Select(b => ((byte)b).ToString("X2")))));
    }

    static List<string> Interesting()
    {
        return CallJournal.Entries()
            .Where(e => !e.StartsWith("PopupView.SetWaiting") && !e.Contains(".Close(") && !e.StartsWith("GameFont"))
            .ToList();
    }

    [Test]
    public void EachMessageMakesItsCalls([ValueSource("Rows")] Row row)
    {
        row.setup();
        CallJournal.Clear();
        row.handler.Handle(M(row.command, row.payload));
        CollectionAssert.AreEqual(row.journal, Interesting(), string.Join("\n", CallJournal.Entries()));
        row.check();
    }

    // Cut short anywhere, a message changes nothing and calls nothing.
    [Test]
    public void ACutMessageChangesNothing([ValueSource("Rows")] Row row)
    {
        for (int length = 0; length < row.payload.Length; length++)
        {
            // Lists of whole records end at every record: those cuts are whole messages.
            if (row.command == 6 && row.handler is RoomHandler && length % 4 == 0)
                continue;
            if (row.command == 7 && row.handler is RoomHandler && length >= 1 && (length - 1) % 7 == 0)
                continue;
            // After the header, and after the empty seat's lone id.
            if (row.command == 8 && row.handler is RoomHandler && (length == 10 || length == 14))
                continue;
            Prepare();
            row.setup();
            string before = State();
            CallJournal.Clear();
            row.handler.Handle(M(row.command, row.payload.Take(length).ToArray()));
            Assert.IsEmpty(Interesting(), row.name + " cut at " + length);
            Assert.AreEqual(before, State(), row.name + " cut at " + length);
        }
    }

    [Test]
    public void TableRecordsFollowTheirWireFields()
    {
        TableEntry t = RoomHandler.ReadTable(new PayloadReader(M(7, 4, 0xA3, 3, 0, 0, 0x05, 0xDC).reader));
        Assert.AreEqual(4, t.table);
        Assert.AreEqual(3, t.low);
        Assert.AreEqual(10, t.high);
        Assert.IsTrue(t.flag1);
        Assert.IsTrue(t.flag2);
        Assert.AreEqual(1500, t.amount);
        Assert.AreEqual(GameCanvas.FormatNumber(1500), t.amountText);
    }

    [Test]
    public void LeavingTheTableWaitsAndAsksToLeave()
    {
        new KickedFromTableAction().Run();
        AssertSent("7:02");
        Assert.IsTrue(GameCanvas.popup.waiting);
    }
}

static class RowExtensions
{
    public static RoomHandlerTests.Row With(this RoomHandlerTests.Row row, Action setup, Action check)
    {
        row.setup = setup;
        row.check = check;
        return row;
    }
}
