// The main dispatcher on the real engine: one row per command with its
// payload, the calls it makes and where it leaves the reader; every row is
// also run cut short at every byte and with its counts raised to the largest
// value their field holds, and must then change nothing.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class DispatcherTests : GameFixture
{
    // A big-endian payload; count fields are remembered so a test can raise them.
    public class Payload
    {
        public readonly List<byte> bytes = new List<byte>();
        public readonly List<KeyValuePair<int, int>> counts = new List<KeyValuePair<int, int>>();

        public Payload B(int v) { bytes.Add((byte)v); return this; }
        public Payload S(int v) { B(v >> 8); return B(v); }
        public Payload I(int v) { S(v >> 16); return S(v); }
        public Payload T(string text)
        {
            byte[] utf8 = System.Text.Encoding.UTF8.GetBytes(text);
            S(utf8.Length);
            bytes.AddRange(utf8);
            return this;
        }
        public Payload Raw(params int[] values)
        {
            foreach (int v in values)
                B(v);
            return this;
        }
        public Payload CB(int v) { counts.Add(new KeyValuePair<int, int>(bytes.Count, 1)); return B(v); }
        public Payload CS(int v) { counts.Add(new KeyValuePair<int, int>(bytes.Count, 2)); return S(v); }
        public Payload CI(int v) { counts.Add(new KeyValuePair<int, int>(bytes.Count, 4)); return I(v); }
        public int Length { get { return bytes.Count; } }
    }

    public class Row
    {
        public sbyte command;
        public string name;
        public Payload payload;
        public int position = -1;
        public string[] journal;
        public Action setup;
        public Action check;
        public FeatureHandler handler = Recorder.Instance;
        // Lengths at which a cut payload is still a whole message (the
        // fields read only when more bytes remain).
        public Func<int, bool> wholeAt = length => false;

        public override string ToString() { return name; }
    }

    public class Recorder : FeatureHandler
    {
        public static readonly Recorder Instance = new Recorder();
        public void Handle(Message message) { CallJournal.Record("Test.Handle", message.command); }
    }

    static Row R(int command, Payload payload, params string[] journal)
    {
        return new Row { command = (sbyte)command, name = command.ToString(), payload = payload, journal = journal };
    }

    static Payload P() { return new Payload(); }

    static PlayerCharacter Known(int id)
    {
        var p = new PlayerCharacter();
        p.id = id;
        WorldController.ObjectList.AddElement(p);
        return p;
    }

    static Payload MapObjectsPayload(Payload p)
    {
        // One player (id 9, "p", no items, at 1,2, mode 0), facing 1, damage 0,
        // first value 5, no props, an empty point list.
        return p.CB(1).I(9).T("p").CB(0).S(1).S(2).B(0).B(1).B(0).S(5).CB(0).CB(0);
    }

    static IEnumerable<Row> Rows()
    {
        yield return R(-107, P().B(0).T("Top").CS(1).S(1).S(2).S(3).T("a").T("b").T("c"),
                       "RoomScreen.OnOfferList(0, \"Top\", 1)");
        var r = R(-107, P().B(1).T("T").CS(1).S(1).T("a").T("b").S(2).S(3).I(9).T("c"),
                  "RoomScreen.OnOfferList(1, \"T\", 1)");
        r.name = "-107 kind 1";
        yield return r;
        // Every kind but 0 carries prices.
        r = R(-107, P().B(5).T("T").CS(1).S(1).T("a").T("b").S(2).S(3).I(9).T("c"), "RoomScreen.OnOfferList(5, \"T\", 1)");
        r.name = "-107 kind 5";
        yield return r;
        yield return R(-105, P().CB(2).S(7).T("x").S(8).T("y"), "CommandMenuWindow.Open(2, 0, 30, 30)", "Test.Handle(-105)");
        PlayerCharacter found = null;
        r = R(-103, P().I(5).B(0).S(42), "Test.Handle(-103)");
        r.setup = () => found = Known(5);
        r.check = () => Assert.AreEqual(42, found.displayValueA);
        yield return r;
        r = R(-102, P().I(5).I(77), "Test.Handle(-102)");
        r.setup = () => found = Known(5);
        r.check = () => Assert.AreEqual(77, found.Amounts[3]);
        yield return r;
        r = R(-101, P().B(1).S(3).T("n").S(4).B(2), "Test.Handle(-101)");
        r.setup = () => {
            GameCanvas.world.selectedObject = true;
            MapScreen.selectedPlayer = Known(6);
        };
        r.check = () => {
            Assert.AreSame(ActionMenuView.GetInstance(), GameCanvas.currentScreen, "the chosen player's actions");
            Assert.AreEqual(8, ActionMenuView.GetInstance().items.Size());
            Assert.AreEqual(1, MapScreen.secondNotices.Size());
            Assert.AreEqual(2, ((NoticeEntry)MapScreen.secondNotices.ElementAt(0)).tag);
        };
        yield return r;
        r = R(-101, P().B(0).S(3), "Test.Handle(-101)");
        r.name = "-101 remove";
        r.setup = () => MapScreen.secondNotices.AddElement(new NoticeEntry(3, "n", 0));
        r.check = () => Assert.AreEqual(0, MapScreen.secondNotices.Size());
        yield return r;
        r = R(-99,
              P().B(4).CB(1).I(9).T("p").CB(1).S(11).S(1).S(2).B(0).B(10).S(5).CB(1).T("t").S(1)
                  .CB(1).B(1).S(2).B(3).S(4).S(5).CB(1).B(1).B(2).CB(1).B(1).B(1).B(2).B(3),
              "Test.Handle(-99)");
        r.check = () => {
            Assert.AreEqual(MapScreen.IndexedMapCodes[4] - 1, WorldController.CurrentMapId, "the map of index 4");
            Assert.IsNotNull(WorldController.FindPlayerById(9), "its player placed");
        };
        yield return r;
        r = R(-99, P().B(7).CB(0).S(0), "Test.Handle(-99)");
        r.name = "-99 unknown index";
        r.setup = () => WorldController.CurrentMapId = 3;
        r.check = () => Assert.AreEqual(3, WorldController.CurrentMapId, "an index outside the table changes nothing");
        yield return r;
        r = R(-98, P().S(17).CS(3).Raw(1, 2, 3));
        r.name = "-98 refused bytes";
        r.check = () => Assert.IsNull(CatalogueManagerA.imagesMain.Get("17"));
        yield return r;
        r = R(-97, P().S(12).I(1).S(2).S(-2).T("x").B(1).S(3));
        r.check = () => Assert.AreEqual("x", ((SimpleTemplate)CatalogueManagerA.remoteTemplates.Get("12")).name);
        r.wholeAt = length => true;
        yield return r;
        r = R(-96, P(), "MapScreen.RecenterOnPlayer()");
        r.check = () => Assert.AreSame(WorldMapView.GetInstance(), GameCanvas.currentScreen);
        yield return r;
        // Bytes that are no image keep the map as it was.
        r = R(-94, P().B(3).Raw(1, 2));
        r.check = () => Assert.AreEqual(-1, WorldController.SpecialMode);
        r.wholeAt = length => length >= 1;
        yield return r;
        // Two tiles in rows of three are no map: nothing changes, nothing is asked.
        r = R(-93, P().B(1).B(2).S(0).B(3).CS(2).Raw(9, 9).CB(1).S(5).CS(2).Raw(1, 2).S(1).CB(0).CB(0),
              "GameMath.CreateImage([2])");
        r.check = () => {
            Assert.AreEqual(-1, MapScreen.currentMap);
            Assert.IsNull(WorldController.GroundTiles);
            CollectionAssert.IsEmpty(Wire.Sent());
        };
        yield return r;
        r = R(-92, P().B(1).CI(2).Raw(1, 2).CI(2).B(4).Raw(5, 6).CB(1).B(0).S(3).T("s").B(1).B(2),
              "GameMath.CreateImage([2])");
        // The place keeps its cells: the view applies the cell size once.
        r.check = () => {
            Assert.AreEqual(-1, WorldController.CurrentMapId);
            WorldMapView view = WorldMapView.GetInstance();
            Assert.AreSame(view, GameCanvas.currentScreen);
            var place = (WorldMapPlace)view.places.ElementAt(0);
            Assert.AreEqual(new object[] { "s", 1, 2, (sbyte)0, (short)3 },
                            new object[] { place.name, place.column, place.row, place.code, place.imageId });
            Assert.AreEqual(new object[] { 4, 16, false }, new object[] { (int)view.columns, (int)view.cellSize, WorldMapView.localMap });
        };
        yield return r;
        yield return R(-90, P().B(0).T("q"), "PopupView.ShowTwo(\"q\", \"Yes\", none)");
        yield return R(-89, P().B(1).T("m"), "RoomScreen.OnItemListMove(True, \"m\")");
        yield return R(-88, P(), "RoomScreen.OnKeyboardPrompt()");
        yield return R(-87, P().CS(1).S(1).B(2).T("a").I(50).B(1).CS(0), "RoomScreen.OnItemLists(1, 0, 50, 1)");
        yield return R(-85, P().I(5).CB(1).B(1).S(2).S(3), "MapScreen.SetObjectEffects(5, [1])");
        r = R(-84, P().B(0).B(2).Raw(9, 9));
        r.name = "-84 id 2";
        r.position = 2;
        r.wholeAt = length => length >= 2;
        yield return r;
        r = R(-84, P().B(0).B(7).B(0).B(3).S(10).B(2).CB(1).S(1).S(2).I(99),
              "MapScreen.AddEffectUse(7, 0, 2, 99, 0, 0)");
        r.name = "-84 use";
        r.check = () => AssertSent("-84:07");
        yield return r;
        r = R(-84, P().B(0).B(7).B(4).B(1).S(3).B(2));
        r.name = "-84 map effect";
        r.check = () => {
            Assert.AreEqual(7, ((MapEffect)GameCanvas.canvasEffects.Single()).effectId);
            AssertSent("-84:07");
        };
        yield return r;
        r = R(-84, P().B(1).B(7).CS(2).Raw(1, 2).CB(1).Raw(1, 2, 3, 4, 5).CB(1).CB(1).Raw(1, 2, 1).CB(2).Raw(0, 0),
              "GameMath.CreateImage([2])");
        r.name = "-84 definition";
        r.check = () => Assert.IsNotNull(CatalogueManagerA.FindEffect(7));
        yield return r;
        // A clip whose frame names a piece it lacks, or whose sequence steps
        // past its frames, is refused whole.
        r = R(-84, P().B(1).B(7).CS(2).Raw(1, 2).CB(1).Raw(1, 2, 3, 4, 5).CB(1).CB(1).Raw(1, 2, 3).CB(2).Raw(0, 0));
        r.name = "-84 definition naming a missing piece";
        r.check = () => Assert.IsNull(CatalogueManagerA.FindEffect(7));
        yield return r;
        r = R(-84, P().B(1).B(7).CS(2).Raw(1, 2).CB(1).Raw(1, 2, 3, 4, 5).CB(1).CB(1).Raw(1, 2, 1).CB(2).Raw(0, 1));
        r.name = "-84 definition stepping past its frames";
        r.check = () => Assert.IsNull(CatalogueManagerA.FindEffect(7));
        yield return r;
        // The entries open as the action menu's fan: the id is the icon, the value goes back.
        r = R(-83, P().CB(1).S(1).T("e").S(2));
        r.check = () => {
            var item = (IconListItem)ActionMenuView.GetInstance().items.ElementAt(0);
            Assert.AreEqual(new[] { 1, 2 }, new[] { item.iconId, ((EntryTargetAction)item.action).value });
            Assert.AreEqual("e", item.caption);
        };
        yield return r;
        yield return R(-82, P().I(5).S(3), "MapScreen.SetObjectValue(5, 3)");
        r = R(-81, P().T("a-b-c").Raw(1, 2));
        r.check = () => Assert.IsNotNull(PlayerListView.listCache.Get("a-b-c"));
        r.wholeAt = length => length >= 7;
        yield return r;
        r = R(-81, P().T("k").Raw(1));
        r.name = "-81 load";
        r.check = () => Assert.IsNull(PlayerListView.listCache.Get("k"), "one hyphen or none: not kept");
        r.wholeAt = length => length >= 3;
        yield return r;
        r = R(-80, P().S(17).CS(3).Raw(1, 2, 3));
        r.name = "-80 refused bytes";
        r.check = () => Assert.IsNull(CatalogueManagerA.images.Get("17"));
        yield return r;
        // A closed shop only builds the preview figure.
        r = R(-78, P().B(1).I(4).B(2).T("t").CS(1).S(5).T("x").T("y"));
        r.check = () => {
            Assert.IsNotNull(MapScreen.previewCharacter);
            Assert.AreNotSame(ListScreen.Existing(), GameCanvas.currentScreen);
        };
        yield return r;
        yield return R(-77, P().I(4).B(1).T("q").CB(2).T("a").T("b"), "PopupView.ShowTwo(\"q\", \"a\", \"b\")");
        r = R(-77, P().I(4).B(1).T("q").CB(4).T("a").T("b").T("c").T("d"));
        r.name = "-77 four answers";
        r.check = () => Assert.AreEqual("", GameCanvas.popup.text, "four answers show nothing");
        yield return r;
        yield return R(-74, P().S(3).B(2).B(1), "RoomScreen.OnItemAdded(3, 48, 24)");
        yield return R(-70, P().I(5).B(30), "MapScreen.SetObjectCondition(5, 70)");
        // Another player's spin: the wheel looks the player up on the map
        // (none here), and shows nothing.
        yield return R(-64, P().I(5).S(2).CB(3).B(1).S(4).B(-1).B(2).I(100).B(9));
        r = R(-63, P().B(2));
        r.check = () => Assert.AreEqual(2, WorldController.WeatherKind);
        yield return r;
        r = R(-62, P().T("pw"), "Test.Handle(-62)");
        r.check = () => Assert.AreEqual("pw", LoginView.GetInstance().passwordField.GetText());
        yield return r;
        r = R(-60, P().I(1).B(2).T("x").B(1).S(0).Raw(1, 2), "GameMath.CreateImage([2])");
        r.check = () => {
            Assert.AreSame(GameCanvas.sideView, GameCanvas.activeDialog);
            Assert.AreEqual("x", GameCanvas.sideView.lines[0]);
            Assert.IsInstanceOf<InputPanelAction>(GameCanvas.sideView.middleCommand.action);
        };
        r.setup = () => GameCanvas.sideView = new TextPromptDialog();
        r.wholeAt = length => length == 9 || length >= 11;
        yield return r;
        r = R(-59, P().I(1).B(0).CB(2).T("a").T("b").S(1).S(2).T("x").T("y").B(1).B(0),
              "ChoiceWindow.Open(2, 1, \"x\", \"y\")");
        r.wholeAt = length => length == 12 || length == 16;
        yield return r;
        r = R(-58, P().CB(1).S(3).CS(2).Raw(1, 2).T("a").T("b").B(1), "GameMath.CreateImage([2])");
        r.check = () => {
            var notice = (RichMessageOverlay)GameCanvas.fullScreenView;
            Assert.AreEqual(new object[] { "a", "b", (sbyte)1, 1 },
                            new object[] { notice.title, notice.text, notice.code, notice.imageTable.table.Count });
        };
        r.wholeAt = length => length == 13;
        yield return r;
        yield return R(-54, P().T("q").T("+123").T("b"), "PopupView.ShowTwo(\"q (+123)\", \"Yes\", none)",
                       "Test.Handle(-54)");
        yield return R(-53, P().B(1).T("t"), "PopupView.ShowOne(\"t\", \"OK\")");
        r = R(-52, P().T("s1").I(0));
        r.check = () => Assert.AreEqual("s1", LoginView.GetInstance().deviceTag);
        yield return r;
        r = R(-51, P().B(1).Raw(1, 2));
        r.wholeAt = length => length >= 1;
        yield return r;
        yield return R(-50, P().T("x").B(1));
        r = R(-49, P().B(1).T("t").CS(2).S(1).S(2));
        r.check = () => {
            Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen, "the shop's list");
            var row = (EntryListItem)ListScreen.Existing().TabEntries[0].ElementAt(1);
            Assert.AreEqual(new[] { 2, -1 }, new[] { (int)row.entryId, row.value });
        };
        yield return r;
        r = R(-48, P().I(5).S(6));
        r.setup = () => found = Known(5);
        r.check = () => Assert.AreEqual(6, ((ItemEntry)found.items.ElementAt(0)).id, "the item is put on");
        yield return r;
        r = R(-47, P().CS(1).S(1).B(2).T("a"));
        r.check = () => Assert.AreEqual(1, ((ItemEntry)GameSetup.sharedItems[0]).id, "the list is the player's");
        yield return r;
        r = R(-42, P().CB(1).S(1).T("a").T("b").T("c").T("d").T("e").CB(1).B(1).B(2).B(3).B(7));
        r.check = () => Assert.AreEqual(7, ((PlaceEntry)CatalogueManagerA.places.ElementAt(0)).level);
        yield return r;
        r = R(-38, P().S(3).I(10).I(1).I(2).I(3), "PlayerCharacter.RefreshAmounts(1, 2, 3)",
              "MapScreen.OnItemBought(3, 10)");
        r.check = () => Assert.AreEqual(new[] { 1, 2, 3 }, new[] { GameSetup.player.Amounts[0], GameSetup.player.Amounts[2],
                                                               GameSetup.player.ThirdAmount });
        yield return r;
        r = R(-36, P().I(5).S(6));
        r.setup = () => {
            found = Known(5);
            found.items.AddElement(new ItemEntry(6));
        };
        r.check = () => Assert.AreEqual(0, found.items.Size(), "the item is put away");
        yield return r;
        r = R(-35, P().B(1));
        r.check = () => Assert.AreSame(WorldMapView.Existing(), GameCanvas.currentScreen);
        yield return r;
        r = R(-33, P().I(5).B(5).I(1).I(2).I(3), "PlayerCharacter.SetShownAmount(5)",
              "PlayerCharacter.RefreshAmounts(1, 2, 3)");
        // The shown amount's own entry, then one per changed amount.
        r.check = () => Assert.AreEqual(4, GameCanvas.overlayEntries.Count);
        yield return r;
        r = R(-30, P().T("n").T("pw"), "PopupView.ShowOne(\"Connecting...\", \"Close\")");
        r.check = () => Assert.IsNull(MessageDispatcher.GetInstance().featureHandler);
        yield return r;
        r = R(-25, P().B(0).T("offer"), "Test.Handle(-25)");
        r.check = () => Assert.IsInstanceOf<AccountOfferConfirmAction>(WorldMapView.pendingAction);
        yield return r;
        r = R(-24, P().S(3).I(4).B(1).T("t").I(1).I(2).I(3), "PopupView.ShowOne(\"t\", \"OK\")");
        r.check = () => CollectionAssert.AreEqual(new[] { 1, 2, 3 }, new[] { GameSetup.player.Amounts[0],
                                                                            GameSetup.player.Amounts[2],
                                                                            GameSetup.player.ThirdAmount });
        yield return r;
        r = R(-23, P().T("a").T("b").T("c").T("d"));
        r.check = () => Assert.AreSame(PaymentScreen.Existing(), GameCanvas.currentScreen);
        r.wholeAt = length => length == 0;
        yield return r;
        r = R(-22, P().I(5).B(3).B(4).Raw(1, 2, 3, 4, 5).I(9).T("p").CB(1).S(2).T("s1").S(1).B(2).B(3).T("s2").S(4)
                       .T("s3").S(8),
              new string[0]);
        r.setup = () => {
            found = Known(5);
            MapScreen.cardRequestPending = true;
        };
        r.check = () => {
            Assert.AreEqual(3, found.level);
            Assert.AreEqual(8, GameSetup.player.level);
            Assert.IsFalse(MapScreen.cardRequestPending);
            var card = (PlayerCardItem)ListScreen.Existing().TabPages.ElementAt(0);
            Assert.AreSame(found, card.player);
            Assert.AreEqual(new[] { 9, 1, 2, 3 }, new[] { card.companion.Id, card.companionIcon, card.companionValueA,
                                                          card.companionValueB });
            Assert.AreEqual("s1", card.companionName);
        };
        r.wholeAt = length => length == 39;
        yield return r;
        r = R(-22, P().I(6).Raw(1, 2));
        r.name = "-22 unknown";
        r.position = 4;
        r.wholeAt = length => length >= 4;
        yield return r;
        r = R(-21, P().I(4).T("n").T("m"));
        r.check = () => {
            ChatThread thread = ChatLogView.GetInstance().entries.ToArray().Cast<ChatThread>().FirstOrDefault(t => t.PeerId == 4);
            Assert.IsNotNull(thread, "a line from the player in the chat log");
            Assert.IsInstanceOf<PlayerRequestPromptAction>(thread.Action);
        };
        yield return r;
        yield return R(-19, P().I(4).T("n").B(1).T("m"), "MapScreen.ShowPlayerReply(4, \"n\", True, \"m\")");
        r = R(-12, P().T("n").T("pw").Raw(9), "Test.Handle(-12)");
        r.check = () => Assert.AreEqual("n", LoginView.GetInstance().serverName);
        r.position = 7;
        r.wholeAt = length => length >= 7;
        yield return r;
        r = R(-10, P().T("t").B(1), "PopupView.ShowOne(\"t\", \"OK\")");
        r.wholeAt = length => length == 3;
        yield return r;
        yield return R(-9, P().T("t"), "PopupView.ShowOne(\"t\", \"OK\")");
        r = R(-8, P().T("t"));
        r.check = () => Assert.AreEqual("t", GameCanvas.tickerEntries.Single().text);
        yield return r;
        yield return R(-7, P().T("q").T("l"), "PopupView.ShowTwo(\"q\", \"Open\", \"Later\")");
        r = R(-6, P().I(1).T("a").T("b"));
        r.check = () => Assert.AreEqual("b", ((ChatThread)ChatLogView.GetInstance().entries.ElementAt(0)).Preview);
        yield return r;
        r = R(-1, P().B(3), "RoomHandler.Install()", "MapScreen.RequestTableGame()");
        r.check = () => Assert.AreEqual(3, GameSetup.gameState);
        yield return r;
        r = R(-2, P().Raw(1), "Test.Handle(-2)");
        r.position = 0;
        r.wholeAt = length => true;
        yield return r;
        yield return R(34, P().I(1).T("n").I(5).S(0).I(250).I(1).I(2).I(3).I(4),
                       "PopupView.ShowOne(\"Name: n\nScore: 5 (2/75)\nWins: 1\nLosses: 2\nDraws: 3\nFriends: 4\", \"OK\")");
        r = R(34, P().I(-1).Raw(1));
        r.name = "34 none";
        r.position = 4;
        r.wholeAt = length => length >= 4;
        yield return r;
        r = R(50, MapObjectsPayload(P().B(3).B(0).S(10).S(20)).S(0));
        r.handler = WorldHandler.GetInstance();
        r.check = () => {
            Assert.AreEqual(3, MapScreen.currentMap);
            Assert.AreEqual(3, WorldController.CurrentMapId);
            Assert.IsNotNull(WorldController.FindPlayerById(9), "the listed player stands on the map");
            Assert.AreSame(MapScreen.GetInstance(), GameCanvas.currentScreen);
        };
        yield return r;
        r = R(50, P().B(21).B(-2).S(0), "PopupView.ShowNone(\"Please wait\")");
        r.name = "50 market";
        r.handler = HubHandler.GetInstance();
        r.check = () => {
            Assert.AreSame(MarketHandler.GetInstance(), MessageDispatcher.GetInstance().featureHandler);
            Assert.AreEqual(0, GameCanvas.busyState);
            // The player's position (one pixel down) goes first.
            AssertSent("54:0000000102", "-67:00");
        };
        yield return r;
        r = R(50, P().B(1).B(-1).T("full"), "PopupView.ShowOne(\"full\", \"OK\")");
        r.name = "50 refused";
        r.handler = MarketHandler.GetInstance();
        yield return r;
        r = R(50, P().B(1).B(0), "Test.Handle(50)");
        r.name = "50 other feature";
        r.position = 0;
        r.wholeAt = length => true;
        yield return r;
        // A character of the map (type 1, owner 4 not on the map, value 2, tag 3 at (5, 6)), then its state.
        r = R(89, P().B(0).B(1).S(2).I(3).I(4).S(5).S(6));
        r.check = () => {
            FixedCharacter character = MapScreen.FindFixedCharacter(3);
            Assert.IsNotNull(character);
            Assert.AreEqual(new[] { 1, 2, 4, 5, 6, FixedCharacter.Unowned },
                            new[] { character.type, character.value, character.ownerId, character.X, character.Y,
                                    character.placement });
        };
        yield return r;
        r = R(89, P().B(1).I(7).I(8));
        r.name = "89 update";
        r.setup = () => MapScreen.GetInstance().AddFixedCharacter(1, FixedCharacter.NoOwner, 0, 7, 0, 0);
        r.check = () => Assert.AreEqual(8, MapScreen.FindFixedCharacter(7).State);
        yield return r;
        // A pending travel: its values kept, the return request and the travel request sent.
        r = R(122, P().B(0).B(3).B(4).S(5).S(6), "PopupView.ShowNone(\"Please wait\")",
              "PopupView.ShowNone(\"Please wait\")");
        r.check = () => {
            Assert.AreEqual(new[] { 5, 6 }, new[] { WorldController.PendingTravelA, WorldController.PendingTravelB });
            CollectionAssert.AreEqual(new[] { "-1:09", "50:030400000000" }, Wire.Sent());
        };
        yield return r;
        r = R(-5, P().T("hi"), "PopupView.ShowOne(\"hi\", \"OK\")", "PopupView.ShowOne(\"hi\", \"OK\")");
        r.handler = null;
        yield return r;
        r = R(-4,
              P().I(7).CB(1).S(100).B(1).B(2).B(3).I(500).Raw(1, 2, 3, 4, 5).I(20).B(1).B(4).T("sword").S(9)
                  .CB(1).T("n1").S(2).CB(1).S(3).T("n2").S(4).B(1).B(5).B(1).S(12).S(13).B(1).I(77)
                  .CB(1).S(1).T("x").S(2).I(3).B(4).I(21).I(22).B(0).T("Ann"));
        r.handler = null;
        r.check = () => {
            Assert.IsInstanceOf<CatalogueHandler>(MessageDispatcher.GetInstance().featureHandler);
            AssertSent("-11:", "-70:00000007");
            Assert.AreEqual("Confirm", TextTables.confirmCaption, "the server's style applies the second text set");
            PlayerCharacter player = GameSetup.player;
            Assert.AreEqual(7, player.id);
            Assert.AreEqual("Ann", player.name);
            Assert.AreEqual("sword", ((ItemEntry)player.items.ElementAt(0)).name);
            Assert.AreEqual(new[] { 500, 0, 21, 77 }, player.Amounts);
            Assert.AreEqual(22, player.ThirdAmount);
            Assert.AreEqual(12, player.level);
            Assert.AreEqual(1, GameCanvas.layoutMode);
            Assert.AreEqual(5, ((NoticeEntry)MapScreen.secondNotices.ElementAt(0)).tag);
            Assert.AreEqual(1, MapScreen.extraEntries.Size());
        };
        yield return r;
        r = R(-4, P().I(7), "Test.Handle(-4)");
        r.name = "-4 under a feature";
        r.position = 0;
        r.wholeAt = length => true;
        yield return r;
    }

    static PlayerCharacter firstPlayer;

    // The messages the row's handling queued for the server, as command:hex.
    static void AssertSent(params string[] expected)
    {
        CollectionAssert.AreEqual(expected, ServerConnection.sender.Snapshot().Select(
            m => m.command + ":" + string.Concat((m.GetPayload() ?? new sbyte[0]).Select(b => ((byte)b).ToString("X2")))));
    }

    void Prepare(Row row)
    {
        ServerConnection.sender.Clear();
        CallJournal.Clear();
        MessageDispatcher.ResetStatics();
        MapScreen.ResetStatics();
        CatalogueManagerA.ResetStatics();
        RichMessageOverlay.Clear();
        PlayerListView.ResetStatics();
        WorldController.ResetStatics();
        ChatLogView.ResetStatics();
        LoginView.ResetStatics();
        GameCanvas.world = new WorldController();
        GameCanvas.popup = new PopupView();
        GameCanvas.font2 = new FixedFont();
        GameCanvas.sideView = null;
        GameCanvas.currentScreen = null;
        GameCanvas.secondaryView = null;
        GameCanvas.activeDialog = null;
        GameSetup.player = firstPlayer = new PlayerCharacter();
        GameSetup.gameState = 0;
        LoginView.GetInstance().nameField.SetText("ann");
        MessageDispatcher.GetInstance().featureHandler = row.handler;
        if (row.setup != null)
            row.setup();
        CallJournal.Clear();
    }

    Message Run(Row row, byte[] bytes)
    {
        Prepare(row);
        var message = new Message(row.command, SystemUtil.ToSignedBytes(bytes));
        MessageDispatcher.GetInstance().OnMessage(message);
        return message;
    }

    // The calls a row's whole message makes that a dropped one must not.
    static string[] Effects(Row row)
    {
        return row.journal.Select(CallName)
            .Where(n => !n.EndsWith(".Handle"))
            .Distinct()
            .ToArray();
    }

    static string CallName(string entry)
    {
        return entry.Substring(0, entry.IndexOf('('));
    }

    void AssertDropped(Row row, string what)
    {
        string[] effects = Effects(row);
        string[] journal = CallJournal.Entries();
        string[] applied = journal.Where(e => effects.Contains(CallName(e))).ToArray();
        CollectionAssert.IsEmpty(applied, what + " changed the game:\n" + string.Join("\n", journal));
        Assert.AreSame(firstPlayer, GameSetup.player, what);
        string[] dropped = TestLog.Messages().Where(m => m.Contains("dropped command")).ToArray();
        Assert.AreEqual(1, dropped.Length, what + ":\n" + string.Join("\n", TestLog.Messages()));
    }

    [TestCaseSource("Rows")]
    public void WholeMessage(Row row)
    {
        TestLog.Begin();
        Message message = Run(row, row.payload.bytes.ToArray());
        CollectionAssert.AreEqual(row.journal, CallJournal.Entries(), string.Join("\n", CallJournal.Entries()));
        Assert.AreEqual(row.position < 0 ? row.payload.Length : row.position, message.reader.position);
        Assert.IsFalse(TestLog.Messages().Any(m => m.Contains("dropped command")),
                       string.Join("\n", TestLog.Messages()));
        AssertNoFault(row.name);
        if (row.check != null)
            row.check();
    }

    [TestCaseSource("Rows")]
    public void CutAtEveryByte(Row row)
    {
        for (int length = 0; length < row.payload.Length; length++)
        {
            if (row.wholeAt(length))
                continue;
            TestLog.Begin();
            Run(row, row.payload.bytes.Take(length).ToArray());
            AssertDropped(row, "cut at " + length);
            AssertNoFault(row.name + " cut at " + length);
            TestLog.End();
        }
    }

    [TestCaseSource("Rows")]
    public void CountsAtTheirLargest(Row row)
    {
        foreach (KeyValuePair<int, int> count in row.payload.counts)
        {
            byte[] bytes = row.payload.bytes.ToArray();
            int width = count.Value;
            // 0x7F, 0x7FFF, 0x00007FFF: the largest positive byte, short and
            // a short's largest in an int.
            for (int i = 0; i < width; i++)
                bytes[count.Key + i] = 0;
            if (width == 1)
                bytes[count.Key] = 0x7F;
            else
            {
                bytes[count.Key + width - 2] = 0x7F;
                bytes[count.Key + width - 1] = 0xFF;
            }
            TestLog.Begin();
            Run(row, bytes);
            AssertDropped(row, "count at " + count.Key + " raised");
            AssertNoFault(row.name + " with the count at " + count.Key + " raised");
            TestLog.End();
        }
    }

    // The row's message with a few of its bytes replaced, from a fixed seed:
    // dropped or applied, it never faults.
    [TestCaseSource("Rows")]
    public void MutatedBytesNeverFault(Row row)
    {
        var random = new Random(row.command * 7919 + row.payload.Length);
        byte[] extremes = { 0x00, 0x01, 0x7F, 0x80, 0xFF };
        for (int k = 0; k < 20 && row.payload.Length > 0; k++)
        {
            byte[] bytes = row.payload.bytes.ToArray();
            for (int f = 1 + random.Next(3); f > 0; f--)
                bytes[random.Next(bytes.Length)] =
                    random.Next(2) == 0 ? extremes[random.Next(extremes.Length)] : (byte)random.Next(256);
            TestLog.Begin();
            Assert.DoesNotThrow(() => Run(row, bytes));
            AssertNoFault(row.name + " as " + BitConverter.ToString(bytes));
            TestLog.End();
        }
    }

    static Row Find(string name)
    {
        return Rows().First(r => r.name == name);
    }

    // A menu waits while another dialog is open; over the popup it shows.
    // A server image that decodes replaces the cached one; refused bytes are
    // logged and leave it in place.
    [TestCase(-98)]
    [TestCase(-80)]
    public void ServerImagesAreCheckedBeforeTheyReplaceTheCachedOne(int command)
    {
        var texture = new KavraEngine.Texture2D(2, 3);
        made.Add(texture);
        byte[] png = texture.EncodeToPNG();
        Row row = R(command, P().S(17).S(png.Length).Raw(png.Select(b => (int)b).ToArray()));
        Run(row, row.payload.bytes.ToArray());
        KeyedTable table = command == -98 ? CatalogueManagerA.imagesMain : CatalogueManagerA.images;
        var held = (CachedImage)table.Get("17");
        Assert.IsNotNull(held);
        Assert.AreEqual(3, held.image.height);

        Row bad = R(command, P().S(17).CS(4).Raw(0x89, 0x50, 0x4E, 0x47));
        TestLog.Begin();
        Run(bad, bad.payload.bytes.ToArray());
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("image 17 is not a valid PNG or JPEG")),
                      string.Join("\n", TestLog.Messages()));
        Assert.AreSame(held, table.Get("17"));
    }

    [Test]
    public void AChoiceMenuYieldsToAnOpenDialog()
    {
        Row row = Find("-59");
        row.setup = () => GameCanvas.activeDialog = new RichMessageOverlay();
        Run(row, row.payload.bytes.ToArray());
        Assert.IsEmpty(CallJournal.Entries());

        row.setup = () => GameCanvas.activeDialog = GameCanvas.popup;
        Run(row, row.payload.bytes.ToArray());
        CollectionAssert.AreEqual(row.journal, CallJournal.Entries());
        Assert.AreSame(ChoiceWindow.GetInstance(), GameCanvas.secondaryView, "a captioned choice shows the choice window");
    }

    // A bad stat position fails the step before anything of it is set, and
    // the message still reaches the installed handler.
    [Test]
    public void AFailingStepChangesNothingAndPassesOn()
    {
        Row row = Find("-22");
        PlayerCharacter found = null;
        int[] positions = PlayerCharacter.StatPositions;
        row.setup = () => {
            found = Known(5);
            MapScreen.cardRequestPending = true;
            PlayerCharacter.StatPositions = new[] { 0, 1, 2, 3, 9 };
        };
        TestLog.Begin();
        try
        {
            Run(row, row.payload.bytes.ToArray());
        }
        finally
        {
            PlayerCharacter.StatPositions = positions;
        }
        CollectionAssert.AreEqual(new[] { "Test.Handle(-22)" },
                                  CallJournal.Entries());
        Assert.AreEqual(0, found.level);
        Assert.IsNull(found.stats);
        Assert.IsTrue(MapScreen.cardRequestPending);
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("PlaceStats")), string.Join("\n", TestLog.Messages()));
    }
}
