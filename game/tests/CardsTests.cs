// The card rules, the cards' glide, and the remaining handlers on the real
// engine: one row per card, runner, market, world and thirteen-card message
// with the calls it makes (each also cut short, which must change nothing),
// the world requests' bytes and the small actions.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class CardsTests : GameFixture
{
    const int Local = 77;

    [SetUp]
    public void Prepare()
    {
        GameCanvas.popup = new PopupView();
        GameCanvas.cancelCommand = new Command(TextTables.cancelCaption, -1);
        GameSetup.player = new PlayerCharacter { id = Local };
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.CurrentTable = null;
        ExtendedViewBase.playedFlag = ExtendedViewBase.shownFlag = false;
        SheddingTableScreen.ResetStatics();
        GameMath.BuildTables();
        SheddingTableScreen.GetInstance().FirstGame = true;
        RaceScreen race = RaceScreen.GetInstance();
        RaceScreen.Runners = null;
        RaceScreen.Result = null;
        RaceScreen.SecondsLeft = 0;
        race.infoShown = false;
        race.followIndex = 0;
        WorldController.TravelSavedX = WorldController.TravelSavedY = 0;
        GameCanvas.textA = "";
        MessageDispatcher.GetInstance().featureHandler = MarketHandler.GetInstance();
    }

    static Wire P() { return Wire.P(); }
    static sbyte[] Codes(params int[] codes) { return codes.Select(c => (sbyte)c).ToArray(); }

    // ---- hand rules and cards ----

    [TestCase(new[] { 8, 9 }, 2, TestName = "two 5s are a pair")]
    [TestCase(new[] { 0, 4, 8 }, 1, TestName = "3 4 5 is a straight")]
    [TestCase(new[] { 40, 44, 48 }, -1, TestName = "a straight may not end on a 2")]
    [TestCase(new[] { 0, 1, 4, 5, 8, 9 }, 4, TestName = "three pairs in a row")]
    [TestCase(new[] { 0, 1, 4, 5, 8, 9, 12, 13 }, 5, TestName = "four pairs in a row")]
    [TestCase(new[] { 40, 41, 44, 45, 48, 49 }, 4, TestName = "a pair run may end on 2s")]
    [TestCase(new[] { 0, 1, 2, 3 }, 6, TestName = "four of a kind")]
    [TestCase(new[] { 4, 5, 6 }, 3, TestName = "a triple")]
    [TestCase(new[] { 51 }, 0, TestName = "a single")]
    [TestCase(new int[0], -1, TestName = "nothing")]
    [TestCase(new[] { 0, 4 }, -1, TestName = "two ranks are no pair")]
    [TestCase(new[] { 0, 1, 4, 8, 9, 12 }, -1, TestName = "broken pair run")]
    [TestCase(new[] { 0, 4, 12 }, -1, TestName = "a gap in a straight")]
    public void Classify(int[] codes, int kind)
    {
        sbyte result = HandRules.Classify(Codes(codes));
        Assert.AreEqual((sbyte)kind, result);
    }

    [TestCase(new[] { 50 }, 0, new[] { 49 }, 0, true)]
    [TestCase(new[] { 49 }, 0, new[] { 50 }, 0, false)]
    [TestCase(new[] { 0, 1, 2, 3 }, 6, new[] { 48 }, 0, true, TestName = "four of a kind beats a single 2")]
    [TestCase(new[] { 0, 1, 4, 5, 8, 9 }, 4, new[] { 48, 49 }, 2, false, TestName = "three pairs do not beat a pair of 2s")]
    [TestCase(new[] { 0, 1, 4, 5, 8, 9, 12, 13 }, 5, new[] { 48, 49 }, 2, true, TestName = "four pairs beat a pair of 2s")]
    [TestCase(new[] { 4, 8, 12, 16 }, 1, new[] { 0, 4, 8 }, 1, false, TestName = "a longer straight does not beat")]
    [TestCase(new[] { 5, 9, 13 }, 1, new[] { 4, 8, 12 }, 1, true, TestName = "a straight with a higher last card")]
    [TestCase(new[] { 4 }, 0, new int[0], -1, true, TestName = "anything on an empty table")]
    [TestCase(new[] { 4, 8 }, -1, new int[0], -1, false, TestName = "nothing valid on an empty table")]
    [TestCase(new[] { 0, 1, 4, 5, 8, 9, 12, 13 }, 5, new[] { 40, 41, 42, 43 }, 6, true, TestName = "four pairs beat four of a kind")]
    [TestCase(new[] { 44, 45, 46, 47 }, 6, new[] { 40, 41, 42, 43 }, 6, true)]
    [TestCase(new[] { 44 }, 0, new[] { 40 }, 9, false, TestName = "an unknown table kind")]
    public void CanBeat(int[] played, int playedKind, int[] table, int tableKind, bool beats)
    {
        Assert.AreEqual(beats, HandRules.CanBeat(Codes(played), (sbyte)playedKind, Codes(table), (sbyte)tableKind));
    }

    [Test]
    public void CardsFromTheirCodes()
    {
        sbyte[] codes = Codes(47, -1, 0, 51, 3);
        HandRules.SortCodes(codes);
        CollectionAssert.AreEqual(Codes(-1, 0, 3, 47, 51), codes);
        var table = new[] { new PlayingCard(0), new PlayingCard(51), new PlayingCard(47), new PlayingCard(-1, true) };
        Assert.AreEqual(new[] { 0, 0, 0, 12, 3, 1, 11, 3, 1, 0, -1, 0 },
                        table.SelectMany(c => new[] { c.rank, c.suit, c.red }).ToArray());
        Assert.AreEqual(-1, table[3].values[0], "face down");
        var copy = new PlayingCard(5) { x = 9 };
        table[1].flagB = true;
        copy.CopyFrom(table[1]);
        Assert.AreEqual(new object[] { (sbyte)51, true, 9 }, new object[] { copy.code, copy.flagB, copy.x });
    }

    [Test]
    public void ACardGlidesAQuarterOfTheWayAtATime()
    {
        var card = new PlayingCard(1);
        card.SetTarget(100, 0);
        Assert.AreEqual(3, card.Step());
        Assert.AreEqual(25, card.x);
        var steps = new List<int>();
        while (steps.Count < 40)
        {
            int s = card.Step();
            steps.Add(s);
            if (s == -1)
                break;
        }
        CollectionAssert.IsSubsetOf(new[] { 1, 2, 0, -1 }, steps);
        Assert.AreEqual(100, card.x);
        var near = new PlayingCard(1) { x = 98, y = 0 };
        near.SetTarget(100, 0);
        Assert.AreEqual(0, near.Step());
        Assert.AreEqual(-1, near.Step());

        ExtendedViewBase.CardWidth = 20;
        ExtendedViewBase.CardHeight = 30;
        GameCanvas.pointerX = 110;
        GameCanvas.pointerY = 15;
        Assert.IsTrue(near.HitTest(), "edges included");
        GameCanvas.pointerX = 111;
        Assert.IsFalse(near.HitTest());
    }

    // ---- messages ----

    static MessageRow Card(string name, int command, Wire payload, params string[] journal)
    {
        return new MessageRow { name = name, handler = CardGameHandler.GetInstance(), command = command,
                         payload = P().B(2).B(5).Raw(payload.bytes).Array(), journal = journal };
    }

    static MessageRow Thirteen(string name, int command, Wire payload, params string[] journal)
    {
        return new MessageRow { name = name, handler = ThirteenCardHandler.GetInstance(), command = command,
                         payload = P().B(2).B(5).Raw(payload.bytes).Array(), journal = journal };
    }

    static MessageRow On(FeatureHandler handler, string name, int command, Wire payload, params string[] journal)
    {
        return new MessageRow { name = name, handler = handler, command = command, payload = payload.Array(), journal = journal };
    }

    static string RunnersSet()
    {
        return string.Join(" ", (RaceScreen.Runners ?? new RaceRunner[0]).Select(
                                    x => x.Id + ":" + x.ListedValue + ":" + x.ImageId + ":" +
                                         (x.Durations == null ? 0 : x.Durations.Length)));
    }

    static void SixRunners()
    {
        RaceScreen.Runners = Enumerable.Range(1, 6).Select(i => new RaceRunner { Id = i }).ToArray();
    }

    static IEnumerable<MessageRow> Rows()
    {
        yield return Card("another table's", 70, P().I(1)).With(() => ExtendedViewBase.Table = 6, () => {});
        yield return Card("unlisted", 71, P().I(1));

        RunnerHandler runner = RunnerHandler.GetInstance();
        Wire startRunners = P().B(0);
        for (int i = 1; i <= 6; i++)
            startRunners.B(i).B(i + 10).S(i * 2).S(-i);
        yield return On(runner, "1 mode 0", 1, startRunners.S(99))
            .With(() => {}, () => {
                Assert.AreEqual("1:11:2:0 2:12:4:0 3:13:6:0 4:14:8:0 5:15:10:0 6:16:12:0", RunnersSet());
                Assert.AreEqual(99, RaceScreen.GetInstance().countdown);
                Assert.IsTrue(RaceScreen.GetInstance().betting);
            });
        Wire paths = P().B(1).B(0);
        for (int i = 1; i <= 6; i++)
        {
            paths.B(i).S(i).B(i % 3);
            for (int k = 0; k < i % 3; k++)
                paths.S(k).S(-k);
        }
        yield return On(runner, "1 new paths", 1, paths.S(7).S(8))
            .With(() => GameClock.SetSource(() => 5000), () => {
                Assert.AreEqual("1:0:1:1 2:0:2:2 3:0:3:0 4:0:4:1 5:0:5:2 6:0:6:0", RunnersSet());
                Assert.AreEqual(8, RaceScreen.SecondsLeft);
                Assert.AreEqual(5000, RaceScreen.GetInstance().clearClockStamp);
                Assert.IsFalse(RaceScreen.GetInstance().betting);
            });
        Wire update = P().B(1).B(1);
        for (int i = 0; i < 6; i++)
            update.B(1).S(i).S(i);
        yield return On(runner, "1 path update", 1, update.S(3).S(4))
            .With(SixRunners, () => {
                CollectionAssert.AreEqual(new short[] { 5 }, RaceScreen.Runners[5].Durations);
                Assert.AreEqual(new object[] { true, (sbyte)48, (short)4 },
                                new object[] { RaceScreen.GetInstance().resuming, RaceScreen.StartSignal, RaceScreen.SecondsLeft });
            });
        yield return On(runner, "1 path update without the runners", 1, update.S(3).S(4));
        yield return On(runner, "2", 2, P().S(1).T("b").S(3).B(4).B(5).B(6))
            .With(() => {}, () => {
                RaceScreen race = RaceScreen.GetInstance();
                Assert.AreEqual(new object[] { true, (short)1, "b", (short)3, (sbyte)4, (sbyte)5, (sbyte)6 },
                                new object[] { race.infoShown, race.infoIcon, race.infoName, race.infoStat,
                                               race.infoNumber, race.infoGradeA, race.infoGradeB });
            });
        yield return On(runner, "5 stakes a runner", 5, P().B(3).I(40))
            .With(SixRunners, () => {
                Assert.AreEqual(40, RaceScreen.Runners[2].Number);
                Assert.AreEqual(2, RaceScreen.GetInstance().followIndex);
            });
        yield return On(runner, "5 for no runner only ends waiting", 5, P().B(9).I(40))
            .With(SixRunners, () => Assert.IsTrue(RaceScreen.Runners.All(x => x.Number == 0)));
        yield return On(runner, "8 a list", 8, P().B(2).S(1).T("a").S(2).T("b"))
            .With(() => {}, () => CollectionAssert.AreEqual(new[] { "a", "b" }, ((ItemListPopup)GameCanvas.activeDialog).names));
        yield return On(runner, "8 no list", 8, P().B(0));
        // The runner comes first; the byte after the line is not used.
        yield return On(runner, "10 information", 10, P().B(2).T("fox").B(1).I(3).I(4).I(5).I(6))
            .With(() => {}, () => {
                RaceResultOverlay panel = RaceScreen.Result;
                Assert.AreEqual(new object[] { "fox", (sbyte)2, 3, 6 },
                                new object[] { panel.title, panel.runnerId, panel.resultA, panel.coinsWon });
            });

        MarketHandler market = MarketHandler.GetInstance();
        yield return On(market, "-65 scales its markers", -65,
                        P().B(4).I(100).S(2).B(7).B(8).B(1).S(1).S(9).B(2).B(3).B(5).B(0).B(0).B(0).B(0),
                        "RoomScreen.LoadRoom(4, 100, 2, 1, 1, 0)")
            .With(() => {}, () => {
                Assert.AreSame(WorldHandler.GetInstance(), MessageDispatcher.GetInstance().featureHandler);
                var marker = (MapDecoration)RoomScreen.GetInstance().items.ElementAt(0);
                Assert.AreEqual(new[] { 9, 48, 72, 48, 72, 5 },
                                new[] { marker.KindId, marker.x, marker.y, marker.targetX, marker.targetY, marker.state });
            })
            // The map objects must be whole too: no players, no props; the
            // point list is read only when more bytes remain.
            .Whole(1 + 4 + 2 + 2 + 1 + 2 + 5 + 2);
        yield return On(market, "-66 is raw", -66, P().S(9).B(2).B(3), "RoomScreen.OnItemRemoved(9, 2, 3)");
        yield return On(market, "-67 kind 0", -67, P().B(0).S(4).B(5), "RoomScreen.OnRoomState(0, 5, 4, 0)");
        yield return On(market, "-67 seats", -67, P().B(1).S(2).I(7).B(1).I(8).B(2), "RoomScreen.OnRoomState(1, 0, 0, 2)",
                        "PopupView.ShowNone(\"Please wait\")");
        yield return On(market, "-43", -43, P().S(1).T("apple").I(3).I(4), "RoomScreen.OnFloorOffers([1])",
                        "CommandMenuWindow.Open(1, 0, 70, 70)");
        yield return On(market, "-73", -73, P().S(6).I(2).B(1).B(2), "RoomScreen.OnTileSet([2], 6)");

        WorldHandler world = WorldHandler.GetInstance();
        yield return On(world, "51 a player comes", 51, P().I(5).T("amy").B(2).S(10).S(11).S(30).S(40).B(1).B(20).S(7).S(8))
            .With(() => {}, () => {
                PlayerCharacter amy = WorldController.FindPlayerById(5);
                Assert.IsNotNull(amy, "on the map");
                Assert.AreEqual(new[] { 2, 80, 1 }, new[] { amy.items.Size(), amy.condition, (int)amy.placedFlag });
                Assert.AreEqual(new[] { GameSetup.player.X, GameSetup.player.Y }, new[] { amy.X, amy.Y },
                                "where the local player stands until it moves");
            });
        yield return On(world, "59 with a text", 59, P().I(1).I(2).S(-1).T("t"), "PopupView.ShowOne(\"t\", \"OK\")");
        // Encounters of players not on the map change nothing.
        yield return On(world, "59 with a short", 59, P().I(1).I(2).S(3).S(4));
        yield return On(world, "58", 58, P().I(1).I(2).S(0).I(5).B(6).I(7).I(8).I(9));
        yield return On(world, "60", 60, P().B(2).B(4).B(-5), "MapScreen.OnCommand60([2])");
        yield return On(world, "92 is consumed", 92, P().B(1).S(4));
        yield return On(world, "91 for a figure without a line", 91, P().I(1).S(2).S(3).B(2).S(1).B(9).S(0));
        yield return On(world, "86 not ok", 86, P().B(0).T("no"), "PopupView.ShowOne(\"no\", \"OK\")");
        yield return On(world, "-69", -69, P(), "PopupView.ShowOne(\"The market has opened.\", \"OK\")");

        yield return Thirteen("20 deals and asks", 20, P().B(1).Repeat(4, 13).I(3))
            .With(() => {}, () => {
                CollectionAssert.AreEqual(new[] { "53:0205" }, Wire.Sent());
                Assert.AreEqual(13, SheddingTableScreen.GetInstance().Hand.Size());
            });
        yield return Thirteen("20 a card id out of range", 20, P().B(1).Repeat(52, 13).I(3));
        yield return Thirteen("21", 21, P().I(1).B(2).B(8).B(9).I(3))
            .With(() => {}, () => {
                Assert.IsTrue(ExtendedViewBase.playedFlag);
                Assert.AreEqual(2, SheddingTableScreen.GetInstance().TrickCards.Size());
            });
        yield return Thirteen("50 only flags", 50, P())
            .With(() => {}, () => {
                Assert.IsFalse(SheddingTableScreen.GetInstance().FirstGame);
                Assert.IsTrue(ExtendedViewBase.shownFlag);
            });
        yield return Thirteen("50 with cards", 50, P().I(4).B(1).B(7))
            .With(() => {}, () => Assert.AreEqual(1, SheddingTableScreen.GetInstance().RevealedCards.Size())).Whole(2);
        yield return Thirteen("53", 53, P().I(4).Repeat(1, 13))
            .With(() => {}, () => Assert.AreEqual(13, SheddingTableScreen.GetInstance().RevealedCards.Size())).Whole(6);
        yield return Thirteen("53 without its cards", 53, P().I(4).B(1)).Whole(6);
    }

    static string State()
    {
        RaceScreen race = RaceScreen.GetInstance();
        return GameCanvas.busyState + "|" + SheddingTableScreen.GetInstance().FirstGame + "|" + SheddingTableScreen.GetInstance().Hand.Size() + "|" + SheddingTableScreen.GetInstance().RevealedCards.Size() + "|" + ExtendedViewBase.playedFlag +
               ExtendedViewBase.shownFlag + "|" + RaceScreen.SecondsLeft + "|" + race.infoShown + "|" +
               (RaceScreen.Result == null) + "|" + (GameCanvas.activeDialog == null) + "|" +
               string.Join(",", (RaceScreen.Runners ?? new RaceRunner[0]).Select(
                   r => r.Number + ":" + (r.Durations == null ? -1 : r.Durations.Length))) + "|" +
               MessageDispatcher.GetInstance().featureHandler + "|" + Wire.Sent().Length;
    }

    [Test]
    public void EachMessageMakesItsCalls([ValueSource("Rows")] MessageRow row)
    {
        RunWhole(row);
    }

    // Cut short before it is whole, a message changes nothing and calls nothing.
    [Test]
    public void ACutMessageChangesNothing([ValueSource("Rows")] MessageRow row)
    {
        RunCut(row, Prepare, State);
    }

    // ---- requests and actions ----

    [Test]
    public void WorldRequestBytes()
    {
        GameSetup.gameState = 10;
        FeatureServiceD.RequestText("hi");
        GameSetup.gameState = 9;
        FeatureServiceD.RequestText("hi");
        WorldController.TravelSavedX = 300;
        WorldController.TravelSavedY = -2;
        FeatureServiceD.Request50(21, 0);
        Assert.IsTrue(GameCanvas.popup.waiting);
        FeatureServiceD.Request84(true, Codes(3, 12));
        FeatureServiceD.Request89(7);
        FeatureServiceD.Request93(0x101, 0x202);
        FeatureServiceD.RequestMinus78(1, 2, 3);
        new EnterMarketAction().Run();
        new PickIndexAction(2).Run();
        new AmountAction(9).OnTextEntered("12");
        CollectionAssert.AreEqual(new[] { "77:00026869", "55:00026869", "50:1500012CFFFE", "84:0102030C", "89:0000000007",
                                          "93:0102", "-78:000000010200 03".Replace(" ", ""), "50:1500012CFFFE", "-106:02",
                                          "-75:01000231320000 0009".Replace(" ", "") },
                                  Wire.Sent());
        Assert.AreEqual("3,12,", GameCanvas.textA);
    }

    [Test]
    public void ARegionPickKeepsTheSpotAndAsks()
    {
        WorldMapView view = WorldMapView.GetInstance();
        view.places = new ListWrapper();
        view.places.AddElement(new WorldMapPlace("a", 0, 0, 3, 1));
        view.places.AddElement(new WorldMapPlace("b", 0, 0, 6, 2));
        view.selectedPlace = 1;
        new RegionPickAction(4).Run();
        CollectionAssert.AreEqual(new[] { "-93:0406" }, Wire.Sent());
        Assert.AreEqual(new[] { 6, 4 }, new int[] { MapScreen.regionSpotKind, MapScreen.regionChoice });
        Assert.IsTrue(GameCanvas.popup.waiting);
    }

    [TestCase("https://example.org/news", true)]
    [TestCase("http://example.org", true)]
    [TestCase("HTTP://EXAMPLE.ORG/x", true)]
    [TestCase("javascript:alert(1)", false)]
    [TestCase("file:///etc/passwd", false)]
    [TestCase("/etc/passwd", false)]
    [TestCase("example.org", false)]
    [TestCase("ftp://example.org", false)]
    [TestCase("", false)]
    [TestCase(null, false)]
    public void OnlyWebLinksAreOpened(string link, bool opened)
    {
        Assert.AreEqual(opened, OpenLinkAction.IsWebAddress(link));
        if (opened)
            return;
        TestLog.Begin();
        new OpenLinkAction(link).Run();
        string[] lines = TestLog.Messages();
        Assert.IsFalse(lines.Any(l => l.Contains(GameSetup.OpenUrlPrefix)), string.Join("\n", lines));
        Assert.IsTrue(lines.Any(l => l.Contains("is not an http or https address")));
    }
}
