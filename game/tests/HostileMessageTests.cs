// The map screen's, the room's and the encounters' server messages as a
// hostile server could send them: each message whole, cut short at every
// byte (which must call nothing and change nothing), and with counts,
// indices, ids and texts out of every range they should have. No message
// may throw past its reader's checks (an index, cast, null or division
// fault in the step that applies it) or leave part of itself applied.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class HostileMessageTests : GameFixture
{
    const int Local = 77, Other = 5;

    // The dispatcher as one handler: its own rows first, then the installed
    // feature handler, as a received message goes.
    public class Dispatch : FeatureHandler
    {
        public static readonly Dispatch Instance = new Dispatch();
        public void Handle(Message message) { MessageDispatcher.GetInstance().OnMessage(message); }
    }

    static PlayerCharacter other;

    [SetUp]
    public void Prepare()
    {
        MessageDispatcher.ResetStatics();
        MapScreen.ResetStatics();
        RoomScreen.ResetStatics();
        ListScreen.ResetStatics();
        WorldController.ResetStatics();
        ServerConnection.sender.Clear();
        GameCanvas.world = new WorldController();
        GameCanvas.popup = new PopupView();
        GameCanvas.font2 = new FixedFont();
        GameCanvas.cancelCommand = new Command(TextTables.cancelCaption, -1);
        GameCanvas.currentScreen = null;
        GameCanvas.activeDialog = null;
        GameCanvas.sideView = null;
        GameCanvas.busyState = -1;
        GameSetup.player = new PlayerCharacter { id = Local };
        GameSetup.player.items = new ListWrapper();
        GameSetup.sharedItems = null;
        HubScreen.ResetHub();
        CatalogueManagerB.ResetStatics();
        other = new PlayerCharacter { id = Other };
        other.items = new ListWrapper();
        WorldController.ObjectList.AddElement(GameSetup.player);
        WorldController.ObjectList.AddElement(other);
        MessageDispatcher.GetInstance().featureHandler = WorldHandler.GetInstance();
    }

    static Wire P() { return Wire.P(); }

    static MessageRow On(FeatureHandler handler, string name, int command, Wire payload, params string[] journal)
    {
        return new MessageRow { name = name, handler = handler, command = command, payload = payload.Array(),
                                journal = journal };
    }

    static MessageRow D(string name, int command, Wire payload, params string[] journal)
    {
        return On(Dispatch.Instance, name, command, payload, journal);
    }

    static string Actors()
    {
        var parts = new List<string>();
        for (int i = 0; i < WorldController.ObjectList.Size(); i++)
        {
            var p = WorldController.ObjectList.ElementAt(i) as PlayerCharacter;
            if (p == null)
                continue;
            parts.Add(p.id + "@" + p.X + "," + p.Y + " path " + p.Path.Size() + " items " +
                      (p.items == null ? -1 : p.items.Size()) + " kind " + p.InteractionKind + " special " +
                      p.SpecialItemId + " level " + p.level + " bubble " + (p.CurrentBubble != null));
        }
        return string.Join(";", parts);
    }

    static string State()
    {
        PlayerCharacter me = GameSetup.player;
        RoomScreen room = RoomScreen.GetInstance();
        return (GameCanvas.currentScreen == null ? "-" : GameCanvas.currentScreen.GetType().Name) + "|" +
               GameCanvas.popup.text + "|" + (GameCanvas.activeDialog == null) + "|" + GameCanvas.busyState + "|" +
               string.Join(",", me.Amounts) + "/" + me.ThirdAmount + "|" + Actors() + "|" +
               WorldController.ObjectList.Size() + "|" + (room.items == null ? -1 : room.items.Size()) + "|" +
               room.roomNumber + "|" + (WorldController.GroundTiles == null ? -1 : WorldController.GroundTiles.Length) +
               "|" + (GameSetup.sharedItems == null ? -1 : GameSetup.sharedItems.Count) + "|" +
               (MapScreen.previewCharacter == null) + "|" + MapScreen.sequenceTrace.Count + "|" +
               MessageDispatcher.GetInstance().featureHandler + "|" + Wire.Sent().Length + "|" +
               (KeyboardInput.receiver == null) + "|" + Hub();
    }

    static string Hub()
    {
        var parts = new List<string>();
        for (int i = 0; i < HubScreen.Plots.Size(); i++)
        {
            var plot = (CommandList)HubScreen.Plots.ElementAt(i);
            parts.Add(plot.kindKey + ":" + plot.elapsed + ":" + plot.growthPercent);
        }
        for (int i = 0; i < HubScreen.Creatures.Size(); i++)
        {
            var c = (AnimatedActor)HubScreen.Creatures.ElementAt(i);
            parts.Add(c.KindId + ":" + c.StageSeconds + ":" + c.CareGauge + ":" + c.Stage);
        }
        return string.Join(",", parts) + (HubScreen.currentRecord == null ? "" : "/" + HubScreen.currentRecord.duration);
    }

    static IEnumerable<MessageRow> Rows()
    {
        WorldHandler world = WorldHandler.GetInstance();
        MarketHandler market = MarketHandler.GetInstance();

        // ---- the map's actors
        yield return On(world, "53 a player leaves", 53, P().I(Other), "MapScreen.RemovePlayer(5)");
        yield return On(world, "54 a player moves", 54, P().I(Other).S(30).S(40).B(1))
            .With(() => {}, () => Assert.AreEqual(1, other.Path.Size()));
        yield return On(market, "54 in the market", 54, P().I(Other).S(30).S(40).B(1));
        yield return On(market, "76 in the market", 76, P().I(Other).S(30).S(40).B(1));
        yield return On(world, "55 a player speaks", 55, P().I(Other).T("hello"))
            .With(() => {}, () => Assert.IsNotNull(other.CurrentBubble));
        yield return On(market, "77 in the market", 77, P().I(Other).T("hi"));
        yield return On(world, "57", 57, P().I(Other).B(2), "MapScreen.OnCommand57(5, 2)");
        yield return On(market, "51 in the market", 51, P().I(9).T("amy").B(1).S(10).S(30).S(40).B(1).B(20).S(7).S(8))
            .With(() => {}, () => Assert.IsNotNull(WorldController.FindPlayerById(9)));

        // ---- encounters and the scene
        yield return On(world, "58 an item handed over", 58,
                        P().I(Local).I(Other).S(12).I(5).B(6).I(7).I(8).I(9),
                        "PlayerCharacter.RefreshAmounts(7, 8, 9)")
            .With(() => {}, () => {
                Assert.AreEqual(12, other.EncounterItem);
                Assert.AreEqual(new[] { 7, 8, 9 }, new[] { GameSetup.player.Amounts[0], GameSetup.player.Amounts[2],
                                                           GameSetup.player.ThirdAmount });
            });
        yield return On(world, "59 an approach", 59, P().I(Other).I(Local).S(100).S(4))
            .With(() => {}, () => Assert.AreEqual(-2, other.InteractionKind));
        yield return On(world, "59 a greeting", 59, P().I(Other).I(Local).S(102).S(40))
            .With(() => {}, () => Assert.AreEqual(12, other.InteractionKind));
        yield return On(world, "93 the scene starts", 93, P().I(Local).I(Other))
            .With(() => {}, () => Assert.IsTrue(MapScreen.sequenceActive));
        yield return On(world, "-68 a follow-up asks", -68, P().B(0).I(Other),
                        "PopupView.ShowTwo(\"Go along with ?\", \"Yes\", \"Cancel\")")
            .With(() => {}, () => StringAssert.Contains("?", GameCanvas.popup.text));
        yield return On(world, "-68 a follow-up goes along", -68, P().B(1).I(Other),
                        "PopupView.ShowNone(\"Please wait\")")
            .With(() => {}, () => CollectionAssert.AreEqual(new[] { "-1:0B" }, Wire.Sent()));

        // ---- the room
        yield return On(market, "-46 a floor change to confirm", -46, P().S(0).T("ok?"),
                        "RoomScreen.OnFloorReply(0, \"ok?\")", "PopupView.ShowTwo(\"ok?\", \"Pay\", \"Undo\")");
        yield return On(market, "-75 an amount", -75, P().I(4))
            .With(() => {}, () => Assert.IsInstanceOf<AmountAction>(KeyboardInput.receiver));
        yield return D("-87 the item lists", -87, P().S(1).S(3).B(2).T("cup").I(50).B(1).S(1).S(4).B(1).T("bowl"),
                       "RoomScreen.OnItemLists(1, 1, 50, 1)")
            .With(() => {}, () => Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen));
        yield return D("-89 a refused move", -89, P().B(0).T("no"), "RoomScreen.OnItemListMove(False, \"no\")",
                       "PopupView.ShowOne(\"no\", \"OK\")");
        yield return D("-107 offers with prices", -107,
                       P().B(1).T("Offers").S(2).S(1).T("a").T("b").S(2).S(3).I(9).T("c").S(4).T("d").T("e").S(5)
                           .S(6).I(10).T("f"),
                       "RoomScreen.OnOfferList(1, \"Offers\", 2)")
            .With(() => {}, () => Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen));
        yield return D("-74 an item placed", -74, P().S(3).B(2).B(1), "RoomScreen.OnItemAdded(3, 48, 24)");

        // ---- shops, lists and the card
        yield return D("-47 the shared items", -47, P().S(2).S(1).B(2).T("a").S(2).B(3).T("b"))
            .With(() => {}, () => Assert.AreEqual(2, GameSetup.sharedItems.Count));
        yield return D("-48 an item put on", -48, P().I(Other).S(6))
            .With(() => {}, () => Assert.AreEqual(1, other.items.Size()));
        yield return D("-36 an item put away", -36, P().I(Other).S(6))
            .With(() => other.items.AddElement(new ItemEntry(6)), () => Assert.AreEqual(0, other.items.Size()));
        yield return D("-24 a purchase", -24, P().S(3).I(4).B(1).T("bought").I(1).I(2).I(3),
                       "PopupView.ShowOne(\"bought\", \"OK\")")
            .With(() => {}, () => Assert.AreEqual("bought", GameCanvas.popup.text));
        yield return D("-38 an item bought", -38, P().S(3).I(10).I(1).I(2).I(3), "PlayerCharacter.RefreshAmounts(1, 2, 3)",
                       "MapScreen.OnItemBought(3, 10)");
        yield return D("-49 a shop", -49, P().B(1).T("t").S(2).S(1).S(2))
            .With(() => {}, () => Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen));
        yield return D("-78 a shop with prices", -78, P().B(0).I(4).B(2).T("t").S(1).S(5).T("x"))
            .With(() => {}, () => Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen));
        yield return D("-105 icon choices", -105, P().B(2).S(7).T("x").S(8).T("y"), "CommandMenuWindow.Open(2, 0, 30, 30)");
        yield return D("50 a map entered", 50,
                       P().B(3).B(0).S(10).S(20).B(1).I(9).T("p").B(0).S(1).S(2).B(0).B(1).B(0).S(5).B(0).B(0).S(0))
            .With(() => {}, () => Assert.IsNotNull(WorldController.FindPlayerById(9), "the listed player is there"));
        yield return D("-77 a question", -77, P().I(4).B(1).T("q").B(2).T("a").T("b"),
                       "PopupView.ShowTwo(\"q\", \"a\", \"b\")");
        yield return D("-22 a card", -22,
                       P().I(Other).B(3).B(4).Raw(new byte[] { 1, 2, 3, 4, 5 }).I(-1).S(8))
            .With(() => MapScreen.cardRequestPending = true,
                  () => Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen))
            .WholeWithout(2);
    }

    [Test]
    public void EachMessageMakesItsCalls([ValueSource("Rows")] MessageRow row)
    {
        RunWhole(row);
    }

    [Test]
    public void ACutMessageChangesNothing([ValueSource("Rows")] MessageRow row)
    {
        RunCut(row, Prepare, State);
    }

    // ---- hostile variants

    public class Hostile
    {
        public string name;
        public FeatureHandler handler;
        public int command;
        public Wire payload;
        // Applied in part or not at all: the state must not change.
        public bool keepsState = true;
        public Action setup = () => {};
        public Action check = () => {};
        public override string ToString() { return name; }
    }

    static Hostile H(string name, FeatureHandler handler, int command, Wire payload)
    {
        return new Hostile { name = name, handler = handler, command = command, payload = payload };
    }

    static Hostile Applied(Hostile h, Action check)
    {
        h.keepsState = false;
        h.check = check;
        return h;
    }

    static string Long(int n) { return new string('w', n); }

    static IEnumerable<Hostile> HostileRows()
    {
        WorldHandler world = WorldHandler.GetInstance();
        MarketHandler market = MarketHandler.GetInstance();
        Dispatch d = Dispatch.Instance;

        // Counts beyond what the message holds, and negative ones.
        yield return H("-87 a count beyond the message", d, -87, P().S(0x7FFF).S(3).B(2).T("cup").I(50).B(1).S(0));
        yield return H("-87 a negative count", d, -87, P().S(-1).S(3).B(2).T("cup").I(50).B(1).S(0));
        yield return H("-107 a count beyond the message", d, -107, P().B(1).T("t").S(0x7FFF).S(1).T("a"));
        yield return Applied(H("-107 a negative count lists nothing", d, -107, P().B(1).T("t").S(-5)),
                             () => Assert.IsNull(GameCanvas.currentScreen));
        yield return H("-67 seats beyond the message", market, -67, P().B(1).S(0x7FFF).I(7).B(1));
        yield return H("-43 offers beyond the message", market, -43, P().S(0x7FFF).T("apple").I(3).I(4));
        yield return H("-47 items beyond the message", d, -47, P().S(0x7FFF).S(1).B(2).T("a"));
        // A negative count is no elements: the shared list is empty.
        yield return Applied(H("-47 a negative count", d, -47, P().S(-32768).S(1).B(2).T("a")),
                             () => Assert.AreEqual(0, GameSetup.sharedItems.Count));
        yield return H("-77 answers beyond the message", d, -77, P().I(4).B(1).T("q").B(127).T("a"));
        yield return H("-73 a negative block", market, -73, P().S(6).I(-1).B(1));
        yield return H("-73 a block beyond the message", market, -73, P().S(6).I(int.MaxValue).B(1));
        yield return H("-65 markers beyond the message", market, -65,
                       P().B(4).I(100).S(2).B(7).B(8).B(1).S(0x7FFF).S(9).B(2));
        yield return H("60 values beyond the message", world, 60, P().B(127).B(4));
        yield return H("51 items beyond the message", world, 51, P().I(9).T("amy").B(127).S(10));

        // A room that is no room: zero, negative or ragged widths.
        yield return H("-65 a room no tiles wide", market, -65,
                       P().B(4).I(100).S(2).B(7).B(8).B(0).S(0).B(0).B(0).B(0));
        yield return H("-65 a room of negative width", market, -65,
                       P().B(4).I(100).S(2).B(7).B(8).B(-3).S(0).B(0).B(0).B(0));
        yield return H("-65 a ragged room", market, -65,
                       P().B(4).I(100).S(3).B(7).B(8).B(9).B(2).S(0).B(0).B(0).B(0));
        yield return H("-65 a room without its objects", market, -65, P().B(4).I(100).S(2).B(7).B(8).B(1).S(0));
        yield return H("-65 a room with a cut object list", market, -65,
                       P().B(4).I(100).S(2).B(7).B(8).B(1).S(0).B(1).I(9));

        // Ids and indices out of every range.
        foreach (int id in new[] { -32768, -2, -1, 32767 })
        {
            yield return Applied(H("-87 item id " + id, d, -87, P().S(1).S(id).B(-128).T("x").I(-1).B(-1).S(0)),
                                 () => AssertRowsDraw());
            yield return Applied(H("-107 ids " + id, d, -107,
                                   P().B(1).T("t").S(1).S(id).T("a").T("b").S(id).S(id).I(int.MinValue).T("c")),
                                 () => AssertRowsDraw());
            yield return Applied(H("-107 kind 0 ids " + id, d, -107, P().B(0).T("t").S(1).S(id).S(id).S(id).T("a")
                                                                          .T("b").T("c")),
                                 () => AssertRowsDraw());
            yield return Applied(H("-49 shop ids " + id, d, -49, P().B(1).T("t").S(2).S(id).S(1)), () => AssertRowsDraw());
            yield return Applied(H("-78 shop ids " + id, d, -78, P().B(0).I(4).B(2).T("t").S(1).S(id).T("x")),
                                 () => AssertRowsDraw());
            yield return Applied(H("-78 gift shop ids " + id, d, -78,
                                   P().B(0).I(4).B(MapScreen.TargetShopCategory).T("t").S(1).S(id).T("x")),
                                 () => AssertRowsDraw()).With(() => MapScreen.selectedPlayer = other);
            yield return Applied(H("-24 purchase of " + id, d, -24, P().S(id).I(4).B(1).T("t").I(1).I(2).I(3)), () => {});
            yield return Applied(H("-48 item " + id, d, -48, P().I(Local).S(id)), () => {});
            yield return Applied(H("-74 item " + id, d, -74, P().S(id).B(-1).B(127)), () => {});
            yield return Applied(H("-66 item " + id, market, -66, P().S(id).B(-1).B(127)), () => {});
            yield return Applied(H("58 item " + id, world, 58, P().I(Other).I(Local).S(id).I(5).B(6).I(7).I(8).I(9)),
                                 () => {});
            yield return Applied(H("59 code " + id, world, 59, P().I(Other).I(Local).S(id).S(id)), () => {});
            yield return Applied(H("-22 card values " + id, d, -22,
                                   P().I(Other).B(-128).B(127).Raw(new byte[] { 127, 128, 255, 0, 100 }).I(9).T("pet")
                                       .B(1).S(id).T("c").S(id).B(-128).B(127).T("cap").S(id).T("t").S(id)),
                                 () => AssertRowsDraw()).With(() => MapScreen.cardRequestPending = true);
        }
        // The hub: plots and creatures out of range, times and gauges of any value.
        HubHandler hub = HubHandler.GetInstance();
        Action inHub = () => {
            WorldController.CurrentMapId = 24;
            HubScreen.Plots.AddElement(new CommandList());
            HubScreen.Creatures.AddElement(new AnimatedActor { KindId = 4, CareGauge = 40 });
        };
        foreach (int index in new[] { -128, -1, 1, 127 })
            yield return H("78 plot " + index, hub, 78, P().B(index).B(7).S(3).B(1).B(0).B(1).B(0).B(1)).With(inHub);
        yield return H("61 plots beyond the message", hub, 61, P().I(Local).B(127).B(7).S(2).B(1).B(0).B(0).B(0).B(0));
        yield return H("61 creatures beyond the message", hub, 61, P().I(Local).B(0).B(127).B(4).I(9).B(3));
        yield return Applied(H("79 a creature of any time and gauge", hub, 79,
                               P().B(0).B(4).I(int.MinValue).B(-128).B(-128).B(0).B(1).B(1).B(1)),
                             () => {
                                 var creature = (AnimatedActor)HubScreen.Creatures.ElementAt(0);
                                 HubScreen.PrepareCreatures();
                                 Assert.GreaterOrEqual(creature.Stage, 0);
                             }).With(inHub);
        yield return Applied(H("78 a plot of any time and growth", hub, 78,
                               P().B(0).B(7).S(-32768).B(-128).B(127).B(1).B(1).B(1)),
                             () => {}).With(inHub);

        // Map entries of any map number and entry, players anywhere.
        foreach (int map in new[] { -128, -1, 0, 126, 127 })
            foreach (int entry in new[] { -128, -2, 0, 127 })
                yield return Applied(H("50 map " + map + " entry " + entry, d, 50,
                                       P().B(map).B(entry).S(-32768).S(32767).B(1).I(9).T(Long(300)).B(1).S(-1)
                                           .S(32767).S(-32768).B(-128).B(-128).B(-128).S(-32768).B(1).B(-1).S(-1)
                                           .I(-1).S(-32768).S(32767).B(1).S(-1).S(-1).S(-1).B(-1).S(0)),
                                     () => Assert.AreEqual(map, MapScreen.currentMap, "the map is entered"));
        yield return Applied(H("122 a travel to any map", d, 122, P().B(-1).B(-128).B(127).S(-32768).S(32767)), () => {});
        yield return Applied(H("51 a player far away", world, 51,
                               P().I(9).T(Long(500)).B(2).S(-32768).S(32767).S(-32768).S(32767).B(-128).B(-128)
                                   .S(-1).S(-1)),
                             () => Assert.IsNotNull(WorldController.FindPlayerById(9)));
        yield return Applied(H("-105 icons out of range", d, -105, P().B(3).S(-32768).T("a").S(-1).T("").S(32767)
                                                                       .T(Long(2000))),
                             () => {});
        yield return Applied(H("-68 an unknown answer", world, -68, P().B(-7).I(Other)), () => {});
        yield return Applied(H("93 a scene of strangers", world, 93, P().I(-1).I(int.MinValue)), () => {});
        yield return Applied(H("57 for nobody", world, 57, P().I(int.MinValue).B(-128)), () => {});
        yield return Applied(H("54 a move far away", world, 54, P().I(Other).S(-32768).S(32767).B(-128)), () => {});
        yield return Applied(H("-67 room state of a stranger", market, -67, P().B(1).S(1).I(int.MinValue).B(-128)),
                             () => {});

        // Overlong texts stay data: shown, never interpreted.
        string braces = "{0}{1}{99}%s%n" + Long(4000);
        yield return Applied(H("55 an overlong line", world, 55, P().I(Other).T(braces)),
                             () => Assert.IsNotNull(other.CurrentBubble));
        yield return Applied(H("-46 an overlong refusal", market, -46, P().S(1).T(braces)),
                             () => Assert.AreEqual(braces, GameCanvas.popup.text));
        yield return Applied(H("-77 overlong answers", d, -77, P().I(4).B(1).T(braces).B(3).T(braces).T("").T(braces)),
                             () => {});
        yield return Applied(H("-107 an overlong title", d, -107,
                               P().B(1).T(braces).S(1).S(1).T(braces).T(braces).S(2).S(3).I(9).T(braces)),
                             () => AssertRowsDraw());
        yield return Applied(H("-68 a follow-up from an overlong name", world, -68, P().B(0).I(Other)),
                             () => StringAssert.Contains(braces, GameCanvas.popup.text))
            .With(() => other.SetName(braces));
    }

    // The list screen's rows paint their icons and details without a fault.
    static void AssertRowsDraw()
    {
        ListScreen list = ListScreen.Existing();
        if (list == null || GameCanvas.currentScreen != list)
            return;
        var g = new Graphics2D { journal = new List<string>() };
        foreach (ListWrapper tab in list.TabEntries)
            for (int i = 0; tab != null && i < tab.Size(); i++)
            {
                var command = tab.ElementAt(i) as Command;
                if (command == null)
                    continue;
                command.DrawIcon(g, 10, 10);
                // Each row describes itself while it is the selected one.
                ListScreen.SelectedIndex = i;
                ListScreen.DetailDirty = true;
                command.Hook();
            }
        for (int i = 0; list.TabPages != null && i < list.TabPages.Size(); i++)
        {
            var card = list.TabPages.ElementAt(i) as PlayerCardItem;
            if (card != null)
                Assert.AreEqual(new[] { 0, 40, 40, 40 },
                                new[] { PlayerCardItem.FillWidth(40, -128), PlayerCardItem.FillWidth(40, 127),
                                        PlayerCardItem.FillWidth(40, int.MaxValue), PlayerCardItem.FillWidth(40, 100) },
                                "the bar's fill stays inside the bar");
        }
    }

    // A creature's care gauge comes from the server as any byte: its bar
    // fills none of its frame below 0 and all of it above 100.
    [TestCase(-128, 0)]
    [TestCase(0, 0)]
    [TestCase(50, 10)]
    [TestCase(127, 20)]
    public void ACreaturesCareBarStaysInsideItsFrame(int gauge, int fill)
    {
        var creature = new AnimatedActor { CareGauge = gauge };
        List<string> journal = DrawJournal(g => creature.PaintStatus(g, 0, 100, 100));
        string[] rects = journal.Where(e => e.StartsWith("FillRect")).ToArray();
        CollectionAssert.AreEqual(new[] { "FillRect(89, 82, 22, 4)", "FillRect(90, 83, " + fill + ", 2)" }, rects);
    }

    // Every row's message with a few of its bytes replaced, from a fixed
    // seed: extreme values and random ones in counts, ids and lengths alike.
    // None may fault or throw past its handler.
    [Test]
    public void MutatedMessagesNeverFault()
    {
        var random = new Random(20261218);
        byte[] extremes = { 0x00, 0x01, 0x7F, 0x80, 0xFF };
        foreach (MessageRow row in Rows())
            for (int k = 0; k < 40 && row.payload.Length > 0; k++)
            {
                sbyte[] bytes = (sbyte[])row.payload.Clone();
                for (int f = 1 + random.Next(3); f > 0; f--)
                {
                    int at = random.Next(bytes.Length);
                    bytes[at] = (sbyte)(random.Next(2) == 0 ? extremes[random.Next(extremes.Length)] : random.Next(256));
                }
                Prepare();
                row.setup();
                TestLog.Begin();
                Assert.DoesNotThrow(() => row.handler.Handle(new Message((sbyte)row.command, bytes)));
                AssertNoFault(row.name + " as " + Wire.Hex(bytes));
                TestLog.End();
            }
    }

    // An item's wear is any byte: below 0 it fills the track, never more.
    [Test]
    public void AnItemsConditionBarStaysOnItsTrack()
    {
        CatalogueManagerA.templates = new ObjectTemplate[] { null, new FigureTemplate { id = 1, firstAttribute = 10 } };
        ListScreen.GetInstance();
        ListScreen.SetWear(new GameImage { name = "track", width = 33, height = 4 },
                           new GameImage { name = "middle", width = 4, height = 4 },
                           new SpriteSheet(new GameImage { name = "caps", width = 3, height = 8 }, 3, 4));
        Func<int, string[]> bar = count => {
            var g = new Graphics2D { journal = new List<string>() };
            new InventoryListItem(new ItemEntry(1) { count = (sbyte)count }, 0, 1).DrawIcon(g, 0, 0);
            return g.journal.Where(l => l.Contains("caps") || l.Contains("middle")).ToArray();
        };
        CollectionAssert.AreEqual(bar(0), bar(-128), "worn less than new is new");
        CollectionAssert.IsEmpty(bar(127), "worn beyond out is the track alone");
    }

    [TestCaseSource("HostileRows")]
    public void AHostileMessageIsHandledSafely(Hostile row)
    {
        Prepare();
        row.setup();
        string before = State();
        CallJournal.Clear();
        TestLog.Begin();
        Assert.DoesNotThrow(() => row.handler.Handle(new Message((sbyte)row.command, row.payload.Array())));
        AssertNoFault(row.name);
        if (row.keepsState)
        {
            Assert.AreEqual(before, State(), row.name + " changed the game");
            Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("dropped")),
                          row.name + " was dropped without its line:\n" + string.Join("\n", TestLog.Messages()));
        }
        row.check();
    }
}

public static class HostileRowExtensions
{
    public static HostileMessageTests.Hostile With(this HostileMessageTests.Hostile row, Action setup)
    {
        row.setup = setup;
        return row;
    }
}
