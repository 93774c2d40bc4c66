// The hub and the board game on the real engine: the table-game and hub
// requests' bytes, one row per board and hub message with the calls it makes
// (each also cut short at every byte, which must change nothing), and the
// hub catalogue's synchronisation over stored records and its table record.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

[TestFixture]
public class HubTests : GameFixture
{
    const int Local = 77;

    [SetUp]
    public void Prepare()
    {
        GameCanvas.popup = new PopupView();
        GameCanvas.cancelCommand = new Command(TextTables.cancelCaption, -1);
        GameSetup.player = new PlayerCharacter { id = Local };
        GameCanvas.world = new WorldController();
        WorldController.CurrentMapId = 10;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.Players = new ListWrapper();
        MapScreen.AltAmountMode = false;
        HubScreen.ResetHub();
        CatalogueManagerB.ResetStatics();
        HubHandler.GetInstance().resultTaken = 0;
        GemDuelScreen.ResetStatics();
        DeleteHubRecords();
    }

    [TearDown]
    public void Forget()
    {
        DeleteHubRecords();
    }

    static void DeleteHubRecords()
    {
        foreach (string name in new[] { CatalogueManagerB.versionsRecord, CatalogueManagerB.imageListRecord,
                                        CatalogueManagerB.imageFramesRecord, CatalogueManagerB.tablesRecord })
            PlayerPrefs.DeleteKey(name);
        for (int i = 0; i < 8; i++)
            PlayerPrefs.DeleteKey(CatalogueManagerB.ImageRecord(i));
    }

    static Wire P() { return Wire.P(); }

    // ---- requests ----

    public class Vector
    {
        public string name;
        public Action send;
        public string[] sent;
        public override string ToString() { return name; }
    }

    static Vector V(string name, Action send, params string[] sent)
    {
        return new Vector { name = name, send = send, sent = sent };
    }

    static IEnumerable<Vector> Vectors()
    {
        var slots = new[] { new GroupSlot(1, 5), new GroupSlot(1, 6), new GroupSlot(0, 7), new GroupSlot(2, 8) }
                        .Concat(Enumerable.Range(0, 6).Select(i => new GroupSlot())).ToArray();
        yield return V("groups", () => FeatureServiceB.RequestGroups(slots), "65:02050506FF08FF");
        yield return V("groups end inside a group", () => FeatureServiceB.RequestGroups(
                           new[] { new GroupSlot(3, 1), new GroupSlot(4, 2) }), "65:020501FF02");
        yield return V("pick row", () => FeatureServiceB.RequestPickRow(new sbyte[] { 4, -1, 7 }, 9), "68:02050904");
        yield return V("pick row of five", () => FeatureServiceB.RequestPickRow(new sbyte[] { 1, 2, 3, 4, 5, 6 }, 0),
                       "68:0205000102030405");
        yield return V("picks", () => FeatureServiceB.RequestPicks(new sbyte[] { 1, -1, 3 }), "67:02050103");
        yield return V("move", () => FeatureServiceB.RequestMove(1, 2, new sbyte[] { 7, 8 }), "21:0102020708");
        yield return V("join", () => FeatureServiceB.RequestJoinTable(1, 2, "ab"), "8:010200026162");
        yield return V("leave", () => FeatureServiceB.RequestLeaveTable(3), "7:03");
        yield return V("ready", () => FeatureServiceB.RequestReady(true), "16:020501");
        yield return V("cells", () => FeatureServiceB.RequestCells(new[] { 1, 0x102 }, 9), "64:0205010209");
        yield return V("four", () => FeatureServiceB.RequestFour(1, 2, 3, 4), "65:020501020304");
        yield return V("untabled", () => { FeatureServiceB.RequestTableCommand28(); FeatureServiceB.RequestMinus18();
                                           FeatureServiceB.RequestCommand49(); }, "28:", "-18:", "49:");
        yield return V("90 kind 0", () => FeatureServiceC.Request90(0, 1), "90:00");
        yield return V("90 kind 1", () => FeatureServiceC.Request90(1, 1), "90:0101");
        yield return V("offer actions", () => { new OfferChoiceActionA(1).Run(); new OfferChoiceActionB(0).Run(); },
                       "80:0101", "81:0100");
        yield return V("65", () => FeatureServiceC.Request65(7, 2, 300), "65:0000000702012C");
        yield return V("low 8 bits", () => FeatureServiceC.Request84(0x105), "84:05");
        yield return V("62", () => FeatureServiceC.Request62(-2, 1, 2), "62:FFFE0102");
        yield return V("sync", () => { FeatureServiceC.RequestHubCatalogue(); FeatureServiceC.RequestHub();
                                       FeatureServiceC.Request61(Local); FeatureServiceC.Request82(17); },
                       "51:", "60:", "61:0000004D", "82:0011");
    }

    [TestCaseSource("Vectors")]
    public void RequestBytes(Vector vector)
    {
        vector.send();
        CollectionAssert.AreEqual(vector.sent, Wire.Sent());
    }

    [Test]
    public void SelectionsAndCountsAreClearedOnceSent()
    {
        bool[][] board = Enumerable.Range(0, 8).Select(i => new bool[8]).ToArray();
        board[2][1] = board[0][3] = true;
        FeatureServiceB.RequestBoardCells(board);
        var counts = new[] { 2, 3 };
        FeatureServiceB.RequestMoveCounts(counts);
        CollectionAssert.AreEqual(new[] { "64:02050311", "21:02050203" }, Wire.Sent());
        Assert.IsFalse(board.SelectMany(row => row).Any(cell => cell));
        CollectionAssert.AreEqual(new[] { 0, 0 }, counts);
    }

    [Test]
    public void WaitingPopupsAroundHubRequests()
    {
        FeatureServiceC.RequestCatalogueImage(3);
        CollectionAssert.AreEqual(new[] { "54:0003" }, Wire.Sent());
        Assert.IsTrue(GameCanvas.popup.waiting, "up while the reply is on its way");
        CollectionAssert.Contains(CallJournal.Entries(), "PopupView.ShowNone(\"Loading the hub\")");

        // A request that cannot be built still ends the waiting state.
        HubScreen.currentCommands = new ListWrapper();
        TestLog.Begin();
        FeatureServiceC.Request71(null, 1);
        Assert.IsFalse(GameCanvas.popup.waiting);
        Assert.IsNull(GameCanvas.activeDialog);
        Assert.IsNull(HubScreen.currentCommands);
        CollectionAssert.AreEqual(new[] { "54:0003" }, Wire.Sent(), "nothing more is sent");
    }

    // ---- board and hub messages ----

    static MessageRow Board(string name, int command, Wire payload, params string[] journal)
    {
        return new MessageRow { name = name, handler = BoardGameHandler.GetInstance(), command = command,
                         payload = P().B(2).B(5).Raw(payload.bytes).Array(), journal = journal };
    }

    static MessageRow Hub(string name, int command, Wire payload, params string[] journal)
    {
        return new MessageRow { name = name, handler = HubHandler.GetInstance(), command = command,
                         payload = payload.Array(), journal = journal };
    }

    static PlayerCharacter Seat(int id, int amount)
    {
        var p = new PlayerCharacter { id = id, name = "p" + id, boardAmount = amount, x = id, y = 1 };
        p.SetBoardValue(1, 100);
        p.SetBoardValue(2, 200);
        ExtendedViewBase.Players.AddElement(p);
        return p;
    }

    static PlayerCharacter Seated(int index) { return (PlayerCharacter)ExtendedViewBase.Players.ElementAt(index); }

    static void SeatTwo()
    {
        Seat(40, 10);
        Seat(41, 20);
    }


    static IEnumerable<MessageRow> Rows()
    {
        Wire board = P().Repeat(1, 64);
        yield return Board("20", 20, P().B(3).I(1000).Raw(board.bytes).I(40).S(1).S(2).S(3).S(4).I(41).S(5).S(6).S(7).S(8),
                           "PlayerCharacter.SetStep(4)", "PlayerCharacter.SetStep(4)")
            .With(SeatTwo, () => {
                CollectionAssert.AreEqual(new short[] { 2, 3, 0, 0, 2, 4, 1 }, Seated(0).boardValues);
                Assert.AreEqual(1000, GemDuelScreen.GetInstance().TurnPlayerId);
                Assert.AreEqual(3, ExtendedViewBase.TurnLimit);
                Assert.AreEqual(40, Seated(1).boardAmount);
            });
        yield return Board("20 stops at a player not seated", 20,
                           P().B(3).I(1000).Raw(board.bytes).I(40).S(1).S(2).S(3).S(4).I(99).S(5).S(6).S(7).S(8))
            .With(SeatTwo, () => Assert.AreEqual(10, Seated(0).boardAmount, "nothing is half applied"));
        yield return Board("21", 21, P().I(40).B(3).B(4))
            .With(() => {}, () => Assert.AreEqual(4, GemDuelScreen.GetInstance().CursorCell));
        yield return Board("21 a cell off the board", 21, P().I(40).B(3).B(64))
            .With(() => {}, () => Assert.AreEqual(0, GemDuelScreen.GetInstance().CursorCell));
        yield return Board("24", 24, P().I(40).Raw(board.bytes))
            .With(() => {}, () => Assert.AreEqual(40, GemDuelScreen.GetInstance().TurnPlayerId));
        yield return Board("49", 49, P().I(41))
            .With(() => {}, () => Assert.AreEqual(41, GemDuelScreen.GetInstance().TurnPlayerId));
        yield return Board("51", 51, P().I(40).I(30).I(41).I(-30),
                           "PlayerCharacter.SetShownAmount(30)", "PlayerCharacter.SetShownAmount(-30)")
            .With(SeatTwo, () => {
                Assert.AreEqual(40, GemDuelScreen.GetInstance().WinnerId);
                Assert.IsTrue(GemDuelScreen.GetInstance().DuelOver);
                Assert.AreEqual(new[] { 5, 10 }, new[] { Seated(0).boardAmount, Seated(1).boardAmount });
            });
        yield return Board("64", 64, P().B(2).B(1).B(2).B(3).B(4).B(5).B(5).B(9).B(1).T("hi")
                                        .I(40).B(7).S(5).S(150).S(260).B(0).I(41).B(8).S(1).S(2).S(3).B(1),
                           "PlayerCharacter.SetStep(4)", "PlayerCharacter.SetStep(4)")
            .With(SeatTwo, () => {
                Assert.AreEqual(new[] { 50, 60 }, new int[] { Seated(0).BoardValue(3), Seated(0).BoardValue(4) });
                Assert.IsTrue(GemDuelScreen.GetInstance().HeavyHit);
            });
        yield return Board("64 a kind out of range", 64, P().B(1).B(1).B(2).B(6).B(0).B(0)
                                        .I(40).B(7).S(5).S(150).S(260).B(0).I(41).B(8).S(1).S(2).S(3).B(1))
            .With(SeatTwo, () => Assert.AreEqual(0, Seated(0).BoardValue(3), "nothing is half applied"));
        yield return Board("71", 71, board);
        yield return Board("22 nothing", 22, P().B(1));
        yield return new MessageRow { name = "another table", handler = BoardGameHandler.GetInstance(), command = 49,
                               payload = P().B(2).B(6).I(41).Array(), journal = new string[0] };

        const string Loading = "PopupView.ShowNone(\"Loading the hub\")";
        // Opening the hub of a player not in the room.
        const string NotHere = "PopupView.ShowOne(\"That player is not here.\", \"OK\")";
        yield return Hub("51 starts the synchronisation", 51, P().B(1).S(9).S(3).I(5).I(6),
                         Loading, Loading, Loading, "GameMath.HubRecount()")
            .With(() => {}, () => CollectionAssert.AreEqual(new[] { "54:0000", "55:", "56:" }, Wire.Sent()));
        yield return Hub("60", 60, P().B(2).B(100).S(1).B(101).S(2).B(1).B(3).S(4).I(5000).B(6).B(7).B(0).B(1).S(8).S(9)
                                      .B(4).I(5).B(1).S(300).B(9).B(1).S(10).I(70000).B(1).S(11).I(80000),
                       "PopupView.ShowNone(\"Please wait\")")
            .With(() => CatalogueManagerB.pendingValue = 0, () => {
                Assert.AreEqual(2, HubScreen.PlaceableStock.Size());
                CollectionAssert.Contains(Wire.Sent(), "61:0000004D", "the own hub is asked for");
                Assert.AreEqual(5000, GameSetup.player.Amounts[1]);
                Assert.AreEqual(new object[] { (short)300, (sbyte)9 }, new object[] { GameSetup.player.hubLevel, GameSetup.player.hubRank });
                Assert.AreEqual(70000, ((TextEntry)HubScreen.secondEntries.ElementAt(0)).values[0], "run E replaces run B");
                Assert.IsTrue(PlayerPrefs.HasKey(CatalogueManagerB.versionsRecord));
            });
        yield return Hub("60 while the catalogue waits", 60, P().B(0).B(0).I(1).B(1).B(1).B(0).B(0).B(0).I(0).B(0).S(1).B(1).B(0).B(0),
                         new string[0])
            .With(() => CatalogueManagerB.pendingValue = 2, () => Assert.AreEqual(0, HubScreen.PlaceableStock.Size()));
        yield return Hub("62", 62, P().S(5).B(2).I(1).B(2).I(3).I(4).I(5), "PlayerCharacter.RefreshAmounts(3, 4, 5)")
            .With(() => {}, () => Assert.AreEqual(2, HubStock.Count(TextEntry.FindById(HubScreen.PlaceableStock, 5))));
        yield return Hub("71", 71, P().B(5).I(70000).I(1).B(2).I(3).I(4).I(5), "PlayerCharacter.RefreshAmounts(3, 4, 5)")
            .With(() => {}, () => Assert.AreEqual(70000, HubStock.Count(TextEntry.FindById(HubScreen.PlaceableStock, 5))));
        yield return Hub("65 uses one of two", 65, P().B(0).S(5))
            .With(UsableEntry, () => Assert.AreEqual(1, ((TextEntry)HubScreen.firstEntries.ElementAt(0)).values[0]));
        yield return Hub("70 for another owner", 70, P().I(1).I(2).B(3).T("t").I(4).I(5).I(6));
        yield return Hub("70", 70, P().I(0).I(2).B(3).T("t").I(4).I(5).I(6), "PlayerCharacter.RefreshAmounts(4, 5, 6)",
                         "PopupView.ShowOne(\"t\", \"OK\")");
        yield return Hub("75", 75, P().I(900).I(4).T("paid"), "PopupView.ShowOne(\"paid\", \"OK\")")
            .With(() => GameSetup.player.Kind = 1, () => {
                Assert.AreEqual(900, GameSetup.player.Amounts[0]);
                Assert.AreEqual(4, GameSetup.player.hubValue);
            });
        yield return Hub("78 outside the hub scene reads nothing", 78, P().B(0).B(7).S(3).B(1).B(0).B(1).B(0).B(1));
        yield return Hub("78", 78, P().B(0).B(7).S(-3).B(1).B(0).B(1).B(0).B(1),
                         new string[0])
            .With(() => {
                WorldController.CurrentMapId = 24;
                HubScreen.Plots.AddElement(new CommandList());
                GameCanvas.overlayEntries.Clear();
            }, () => {
                Assert.AreEqual(2, GameCanvas.overlayEntries.Count, "a plot's update floats its two changes");
                var record = (CommandList)HubScreen.Plots.ElementAt(0);
                Assert.AreEqual(-180L, record.elapsedTicks);
                Assert.IsTrue(record.careFlagB);
                Assert.AreEqual(new[] { 7, 3 }, new int[] { record.kindKey, record.tile }, "tending shows draw state 3");
            });
        yield return Hub("79", 79, P().B(0).B(3).I(50).B(40).B(2).B(0).B(1).B(1).B(0),
                         new string[0])
            .With(() => {
                WorldController.CurrentMapId = 53;
                HubScreen.Creatures.AddElement(new AnimatedActor { KindId = 4, CareGauge = 40 });
            }, () => {
                var creature = (AnimatedActor)HubScreen.Creatures.ElementAt(0);
                Assert.AreEqual(new object[] { (sbyte)3, 50, 40, 2, true, true, false },
                                new object[] { creature.KindId, creature.StageSeconds, creature.CareGauge,
                                               creature.ProductsWaiting, creature.NeedsCare, creature.Indicators[0],
                                               creature.Indicators[1] });
            });
        yield return Hub("80 question", 80, P().B(0).T("deal?").I(1).I(2).I(3),
                         "PopupView.ShowThree(\"deal?\", \"Yes\", \"No\", \"Cancel\")",
                         "PlayerCharacter.RefreshAmounts(1, 2, 3)");
        yield return Hub("81 result", 81, P().B(1).B(0).I(0).I(1).I(2).I(3),
                         "PlayerCharacter.RefreshAmounts(1, 2, 3)")
            .With(() => {}, () => {
                CollectionAssert.AreEqual(new[] { "61:0000004D" }, Wire.Sent());
                Assert.AreEqual(1, GameCanvas.busyState);
                Assert.AreEqual(1, HubScreen.offerDone);
            });
        yield return Hub("84 question", 84, P().B(0).T("buy?"), "PopupView.ShowTwo(\"buy?\", \"Yes\", \"Cancel\")");
        yield return Hub("84 result", 84, P().B(1).I(40).S(3))
            .With(() => {
                GameSetup.player.Amounts[1] = 100;
                HubScreen.currentRecord = new CommandList();
            }, () => {
                Assert.AreEqual(60, GameSetup.player.Amounts[1]);
                Assert.AreEqual(180, HubScreen.currentRecord.duration);
            });
        yield return Hub("86 result", 86, P().B(1).I(0).S(6).I(7).I(8), "PlayerCharacter.RefreshAmounts(0, 7, 8)")
            .With(() => HubScreen.currentRecord = new CommandList(),
                  () => Assert.AreEqual(new[] { 6, 1 }, new[] { HubScreen.listPanelValue, HubScreen.currentRecord.firstValue }));
        yield return Hub("90 result", 90, P().B(1).B(0).I(0).B(0).T("done").I(7).I(8),
                         "PopupView.ShowOne(\"done\", \"OK\")", "PlayerCharacter.RefreshAmounts(0, 7, 8)",
                         NotHere)
            .With(() => HubScreen.Plots.AddElement(new CommandList()),
                  () => Assert.AreEqual(1, ((CommandList)HubScreen.Plots.ElementAt(0)).number));
        yield return Hub("94 result", 94, P().B(1).B(2).I(5).I(6).T("won"),
                         "PopupView.ShowOne(\"won\", \"OK\")", NotHere)
            .With(() => GameSetup.player.Amounts[2] = 9, () => {
                Assert.AreEqual(1, HubHandler.GetInstance().resultTaken);
                Assert.AreEqual(4, GameSetup.player.Amounts[2]);
            });
        yield return Hub("94 after a result was taken", 94, P().B(0).T("again?"))
            .With(() => HubHandler.GetInstance().resultTaken = 1, () => {});
        yield return Hub("91 none", 91, P().S(-1))
            .With(() => HubScreen.MachineJob = 5, () => Assert.AreEqual(0, HubScreen.MachineJob));
        yield return Hub("91", 91, P().S(5).S(2))
            .With(() => {}, () => Assert.AreEqual(new[] { 5, 120 }, new[] { HubScreen.MachineJob, HubScreen.MachineSeconds }));
        yield return Hub("92 collects a new entry", 92, P())
            .With(() => {
                HubScreen.MachineJob = 20;
                CatalogueManagerB.ParseTables(Wire.TableRecord().Array());
            }, () => {
                Assert.AreEqual(21, ((TextEntry)HubScreen.secondEntries.ElementAt(0)).id);
                Assert.AreEqual(0, HubScreen.MachineJob);
            });
        yield return Hub("61 another player's empty hub", 61, P().I(-1).B(3).B(4).S(1).S(2).S(3).S(4).S(0).S(5).S(6),
                         NotHere)
            .With(() => {}, () => {
                Assert.AreEqual(new[] { 1, 3, 4, 5, 360 }, new[] { HubScreen.currentRecord.firstValue, HubScreen.currentRecord.secondValue,
                                                                   HubScreen.currentRecord.thirdValue, HubScreen.currentRecord.fourthValue,
                                                                   HubScreen.currentRecord.duration });
                Assert.AreEqual(2, HubScreen.layoutValue);
            })
            .WholeWithout(4);
        // Two commands (the second empty), a figure of a defined kind and one
        // of a kind the catalogue does not know, whose block is still read.
        yield return Hub("61 the local hub", 61,
                         P().I(Local).B(2).B(7).S(2).B(1).B(0).B(0).B(0).B(0).B(-1)
                            .B(2).B(4).I(9).B(3).B(0).B(0).B(0).B(0).B(1).B(6).I(9).B(3).B(0).B(0).B(0).B(0).B(1)
                            .B(3).B(4).S(1).S(2).S(3).S(4).S(0).S(5).S(6).B(8).B(9).S(11).S(2),
                         new string[0])
            .With(() => {
                CatalogueManagerB.ParseTables(Wire.TableRecord().Array());
                GameCanvas.overlayEntries.Clear();
            }, () => {
                Assert.AreEqual(0, GameCanvas.overlayEntries.Count, "plots read with their hub float no changes");
                var creature = (AnimatedActor)HubScreen.Creatures.ElementAt(0);
                Assert.IsInstanceOf<HubWanderer>(creature, "made by its kind's pen class");
                Assert.AreEqual(new object[] { (sbyte)4, 9, true },
                                new object[] { creature.KindId, creature.StageSeconds, creature.Indicators[1] });
                Assert.AreEqual(1, HubScreen.Creatures.Size(), "the unknown kind makes no creature");
                Assert.AreEqual(9, ((CommandList)HubScreen.Plots.ElementAt(1)).number);
            })
            .WholeWithout(4);
    }

    static void UsableEntry()
    {
        CatalogueManagerB.noteEntries.AddElement(new NoteEntry { firstNumber = 5 });
        HubScreen.firstEntries.AddElement(new TextEntry(5, 2));
    }

    // The observable state a message may change, as one text.
    static string State()
    {
        PlayerCharacter p = GameSetup.player;
        GemDuelScreen s = GemDuelScreen.GetInstance();
        return GameCanvas.busyState + "|" + s.WinnerId + "|" + s.HeavyHit + "|" + s.TurnPlayerId + "|" + string.Join(",", p.Amounts) + "|" +
               p.hubLevel + "|" + HubScreen.MachineJob + "|" + HubScreen.offerDone + "|" + HubHandler.GetInstance().resultTaken +
               "|" + HubScreen.firstEntries.Size() + "|" + HubScreen.secondEntries.Size() + "|" + Wire.Sent().Length + "|" +
               string.Join(",", Enumerable.Range(0, ExtendedViewBase.Players.Size())
                                   .Select(i => (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i)).Select(
                   q => q.boardAmount + "." + string.Join(".", q.boardValues)));
    }

    [Test]
    public void EachMessageMakesItsCalls([ValueSource("Rows")] MessageRow row)
    {
        RunWhole(row);
    }

    // Cut short anywhere, a message changes nothing and calls nothing.
    [Test]
    public void ACutMessageChangesNothing([ValueSource("Rows")] MessageRow row)
    {
        RunCut(row, Prepare, State);
    }

    [Test]
    public void AnEntryIsRemovedWhenItsLastIsUsed()
    {
        UsableEntry();
        for (int i = 0; i < 2; i++)
            HubHandler.GetInstance().Handle(new Message((sbyte)65, P().B(0).S(5).Array()));
        Assert.AreEqual(0, HubScreen.firstEntries.Size());
        // Without its note the entry is left alone.
        HubScreen.firstEntries.AddElement(new TextEntry(6, 1));
        HubHandler.GetInstance().Handle(new Message((sbyte)65, P().B(0).S(6).Array()));
        Assert.AreEqual(1, HubScreen.firstEntries.Size());
    }

    [Test]
    public void ServerImagesAreCachedByTheirIdTextWhenTheyDecode()
    {
        var texture = new Texture2D(2, 3);
        made.Add(texture);
        byte[] png = texture.EncodeToPNG();
        HubHandler.GetInstance().Handle(new Message((sbyte)82, P().S(17).S(png.Length).Raw(png).Array()));
        var held = (CachedImage)CatalogueManagerB.imageCache.Get("17");
        Assert.AreEqual(3, held.image.height);
        TestLog.Begin();
        HubHandler.GetInstance().Handle(new Message((sbyte)82, P().S(18).S(3).B(1).B(2).B(3).Array()));
        Assert.IsNull(CatalogueManagerB.imageCache.Get("18"));
        Assert.AreSame(held, CatalogueManagerB.GetImage(17));
        CollectionAssert.IsEmpty(Wire.Sent(), "a cached image is not asked for");
        Assert.AreEqual(-1, CatalogueManagerB.GetImage(19).lastUse);
        CollectionAssert.AreEqual(new[] { "82:0013" }, Wire.Sent());
    }

    // ---- the hub catalogue ----

    static byte[] Png(int width)
    {
        var texture = new Texture2D(width, 2);
        byte[] png = texture.EncodeToPNG();
        Object.DestroyImmediate(texture);
        return png;
    }

    static void Image(int index, int version, byte[] png)
    {
        HubHandler.GetInstance().Handle(new Message((sbyte)54, P().S(index).S(version).S(png.Length).Raw(png).Array()));
    }

    static void Frames(Wire table)
    {
        HubHandler.GetInstance().Handle(new Message((sbyte)55, table.Array()));
    }

    static void Tables()
    {
        HubHandler.GetInstance().Handle(new Message((sbyte)56, Wire.TableRecord().Array()));
    }

    static void Synchronise(params int[] versions)
    {
        var ids = new short[versions.Length];
        CatalogueManagerB.Synchronise((sbyte)versions.Length, ids, versions.Select(v => (short)v).ToArray(), 5, 6);
    }

    static void ServerCloses()
    {
        ServerConnection.sender.Clear();
        CatalogueManagerB.ResetStatics();
    }

    [Test]
    public void FirstStartAsksForEverythingThenTheHub()
    {
        Synchronise(3, 4);
        CollectionAssert.AreEqual(new[] { "54:0000", "54:0001", "55:", "56:" }, Wire.Sent());
        Assert.AreEqual(4, CatalogueManagerB.pendingValue);
        Image(0, 3, Png(4));
        Assert.IsTrue(CatalogueManagerB.LoadImageList(), "the list is written after each image");
        Image(1, 4, Png(5));
        Frames(P().S(1).S(2).S(0).B(0xF6).B(3).B(4).B(5));
        Tables();
        CollectionAssert.AreEqual(new[] { "54:0000", "54:0001", "55:", "56:", "60:" }, Wire.Sent());
        Assert.AreEqual(-10, CatalogueManagerB.imageFrames[2].x, "signed, unlike the first catalogue");
        Assert.AreEqual(5, CatalogueManagerB.images[1].width);
        CatalogueManagerB.SaveVersions();

        // The next log-in with the same versions asks for the hub at once.
        ServerCloses();
        Synchronise(3, 4);
        CollectionAssert.AreEqual(new[] { "60:" }, Wire.Sent());
        Assert.AreEqual(4, CatalogueManagerB.images[0].width);
        Assert.AreEqual(2, CatalogueManagerB.keyedItems.Length, "the stored tables are read");

        // Two more images: exactly those are asked for.
        ServerCloses();
        Synchronise(3, 4, 1, 1);
        CollectionAssert.AreEqual(new[] { "54:0002", "54:0003" }, Wire.Sent());
        Image(2, 1, Png(2));
        Image(3, 1, Png(2));
        Assert.IsTrue(CatalogueManagerB.LoadImageList());
        CollectionAssert.AreEqual(new short[] { 3, 4, 1, 1 }, CatalogueManagerB.imageVersions);
        CollectionAssert.AreEqual(new[] { "54:0002", "54:0003", "60:" }, Wire.Sent());
    }

    [Test]
    public void AStoredListLargerThanTheServersIsDownloadedAgain()
    {
        Synchronise(3, 4, 5);
        foreach (int i in new[] { 0, 1, 2 })
            Image(i, 3 + i, Png(2));
        Frames(P().S(0));
        Tables();
        CatalogueManagerB.SaveVersions();
        ServerCloses();
        TestLog.Begin();
        Synchronise(3, 4);
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("holds 3 hub images and the server lists 2")));
        CollectionAssert.AreEqual(new[] { "54:0000", "54:0001", "55:", "56:" }, Wire.Sent());
        Assert.AreEqual(2, CatalogueManagerB.imageCount);
    }

    [Test]
    public void BadImagesAndUnreadableRecordsAreAskedForAgain()
    {
        Synchronise(3, 4);
        TestLog.Begin();
        HubHandler.GetInstance().Handle(new Message((sbyte)54, P().S(0).S(3).S(3).B(1).B(2).B(3).Array()));
        Assert.IsFalse(PlayerPrefs.HasKey(CatalogueManagerB.ImageRecord(0)), "a refused image is not stored");
        HubHandler.GetInstance().Handle(new Message((sbyte)54, P().S(9).S(3).S(0).Array()));
        Assert.AreEqual(3, CatalogueManagerB.pendingValue, "an index not asked for counts nothing");
        Image(1, 4, Png(2));
        Frames(P().S(1).S(2));
        Tables();
        CatalogueManagerB.SaveVersions();
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("not a valid PNG")));

        // The image and the frame table come again; the tables are current.
        ServerCloses();
        Synchronise(3, 4);
        CollectionAssert.AreEqual(new[] { "54:0000", "55:" }, Wire.Sent());
    }

    [Test]
    public void TheTableRecordFillsEverySection()
    {
        sbyte[] record = Wire.TableRecord().Array();
        CatalogueManagerB.ParseTables(record);
        KeyedItem[] items = CatalogueManagerB.keyedItems;
        Assert.AreEqual(2, items.Length);
        Assert.AreEqual(new object[] { "lamp", (short)12, (short)99, (short)14, (short)8, (sbyte)2 },
                        new object[] { items[0].lowerName, items[0].pair[0], items[0].pair[1], items[0].fourthNumber,
                                       items[0].values[7], items[0].bytes[1] });
        Assert.AreEqual(new object[] { true, (short)300, (short)3, (short)5, (sbyte)6, (short)-8, null },
                        new object[] { items[1].secondGroup, items[1].key, items[1].pair[1], items[1].fourthNumber,
                                       items[1].itemByte, items[1].values[7], items[1].bytes });
        Assert.AreSame(CatalogueManagerB.FindByKey(300), CatalogueManagerB.LookupByKey(300));
        Assert.AreEqual(new[] { 30, 31 }, CatalogueManagerB.FindTextEntry(3).values);
        FigureDef figure = CatalogueManagerB.FindById(4);
        Assert.AreEqual(new object[] { "a cat", 1000, 2, 3, (short)7, (sbyte)2, (sbyte)12, (sbyte)35, (short)12 },
                        new object[] { figure.secondText, figure.values[0], figure.values[1], figure.amount, figure.numbers[2],
                                       figure.firstByte, figure.grid[1][0], figure.grid[2][11], figure.fourthNumber });
        Assert.AreEqual(2, CatalogueManagerB.noteEntries.Size(), "the seventh section's groups make no entry");
        var first = (NoteEntry)CatalogueManagerB.noteEntries.ElementAt(0);
        var second = (NoteEntry)CatalogueManagerB.noteEntries.ElementAt(1);
        Assert.AreEqual(new object[] { true, "hay", 8, false, "gold", 200000 },
                        new object[] { first.flag, first.text, first.secondAmount, second.flag, second.text, second.secondAmount });
        SeriesEntry series = CatalogueManagerB.FindInListById(20);
        CollectionAssert.AreEqual(new short[] { 2, 4 }, series.secondSeries);

        // A record cut short publishes nothing.
        TestLog.Begin();
        CatalogueManagerB.ResetStatics();
        Assert.Throws<IndexOutOfRangeException>(() => CatalogueManagerB.ParseTables(record.Take(record.Length - 3).ToArray()));
        Assert.AreEqual(0, CatalogueManagerB.keyedItems.Length);
        Assert.AreEqual(0, CatalogueManagerB.noteEntries.Size());
    }

    [TestCase(1, typeof(HubVisitor))]
    [TestCase(2, typeof(HubWanderer))]
    [TestCase(3, typeof(HubPet))]
    [TestCase(4, typeof(HubSpecialFigure))]
    [TestCase(0, null)]
    [TestCase(5, null)]
    public void ACreatureIsMadeByItsKindsPenClass(int penClass, Type made)
    {
        CatalogueManagerB.ResetStatics();
        var kind = new FigureDef { id = 50, firstByte = 3 };
        kind.secondByte = (sbyte)penClass;
        CatalogueManagerB.figureDefs.AddElement(kind);
        AnimatedActor creature = HubHandler.MakeCreature(7, 50);
        Assert.AreEqual(made, creature == null ? null : creature.GetType());
        if (creature != null)
            Assert.AreEqual(new[] { 7, 50 }, new int[] { creature.Id, creature.KindId });
        Assert.IsNull(HubHandler.MakeCreature(7, 51), "a kind the catalogue does not hold");
    }
}
