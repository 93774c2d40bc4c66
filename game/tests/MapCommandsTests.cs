// The map screen's commands, menus and requests, the fan and ring of the
// action menu, and the replies about the map's players and characters, on
// the real engine: the requests go out as byte vectors.
using System;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class MapCommandsTests : GameFixture
{
    MapScreen map;

    [SetUp]
    public void MakeMap()
    {
        GameMath.BuildTables();
        MapScreen.ResetStatics();
        ActionMenuView.ResetStatics();
        WorldController.ObjectList.RemoveAllElements();
        GameCanvas.popup = new PopupView();
        GameCanvas.canvasWidth = 480;
        GameCanvas.canvasHeight = GameCanvas.viewHeight = 320;
        GameSetup.player = new PlayerCharacter { Id = 1, Name = "Me" };
        GameSetup.player.SetPosition(200, 150);
        map = MapScreen.GetInstance();
        map.Show();
    }

    [TearDown]
    public void DropSelection()
    {
        MapScreen.selectedPlayer = null;
        WorldController.CurrentTarget = null;
        WorldController.ObjectList.RemoveAllElements();
    }

    static PlayerCharacter OnMap(int id, string name)
    {
        var p = new PlayerCharacter { Id = id, Name = name };
        WorldController.ObjectList.AddElement(p);
        return p;
    }

    static string[] Ids(ListWrapper list)
    {
        return list.ToArray().Select(o => ((Command)o).id + "@" + ((Command)o).position).ToArray();
    }

    // The map menu before the server sent its menus has only the screen's
    // own four; the extra menu is offered and lists only entries of hidden value 0.
    [Test]
    public void TheMapMenuOffersTheExtraMenuOnlyForOfferedEntries()
    {
        CollectionAssert.AreEqual(new[] { "5@2", "6@3", "7@4", "0@5" }, Ids(map.BuildHudMenu()), "null menus are empty");
        CollectionAssert.IsEmpty(MapScreen.OfferedExtraCommands().ToArray());

        MapScreen.menuEntries = new ListWrapper();
        MapScreen.menuEntries.AddElement(new ExtraEntry { text = "Shop" });
        MapScreen.extraEntries = new ListWrapper();
        MapScreen.extraEntries.AddElement(new ExtraEntry { text = "Hidden", id = 3, b = 5 });
        CollectionAssert.AreEqual(new[] { "0@0", "5@2", "6@3", "7@4", "0@5" }, Ids(map.BuildHudMenu()),
                                  "no offered extra entry: no extra menu");
        MapScreen.extraEntries.AddElement(new ExtraEntry { text = "Dance", id = 7, b = 0 });
        ListWrapper menu = map.BuildHudMenu();
        CollectionAssert.AreEqual(new[] { "0@0", "4@1", "5@2", "6@3", "7@4", "0@5" }, Ids(menu));
        Assert.IsInstanceOf<MenuEntryAction>(((Command)menu.ElementAt(0)).action);
        ListWrapper extra = MapScreen.OfferedExtraCommands();
        Assert.AreEqual(new[] { "Dance" }, extra.ToArray().Select(o => ((Command)o).caption).ToArray());
        ((Command)extra.ElementAt(0)).Execute();
        CollectionAssert.AreEqual(new[] { "-83:0007FFFFFFFF" }, Wire.Sent());
        map.OnHudButton();
        var window = GameCanvas.secondaryView as ImageListWindow;
        Assert.IsNotNull(window, "the map menu opens");
        Assert.AreEqual(6, window.entries.Size());
    }

    [Test]
    public void CommandsAndRequestsSendTheirBytes()
    {
        GameSetup.gameState = 9;
        WorldController.CurrentMapId = -1;
        WorldController.TravelSavedX = WorldController.TravelSavedY = 0;
        PlayerCharacter ann = OnMap(0x0A, "Ann");
        Func<Action, string[]> sent = act => {
            ServerConnection.sender.Clear();
            act();
            return Wire.Sent();
        };
        // Nothing about a player while none is chosen.
        CollectionAssert.IsEmpty(sent(() => {
            map.OnCommandId(MapScreen.TalkCommandId);
            map.SendGreeting();
            map.SendAccept();
            map.RequestPlayerInfo();
            map.RequestPlayerCard();
            map.SendInvitation(null);
        }));
        MapScreen.selectedPlayer = ann;
        var rows = new[] {
            Tuple.Create<Action, string[]>(() => map.OnCommandId(MapScreen.TalkCommandId), new[] { "-61:0000000A" }),
            Tuple.Create<Action, string[]>(map.SendGreeting, new[] { "59:0000000A0064" }),
            Tuple.Create<Action, string[]>(map.SendAccept, new[] { "59:0000000A0065" }),
            Tuple.Create<Action, string[]>(map.RequestPlayerInfo, new[] { "-68:000000000A" }),
            Tuple.Create<Action, string[]>(map.RequestPlayerCard, new[] { "-22:0000000A" }),
            Tuple.Create<Action, string[]>(() => map.SendInvitation(ann), new[] { "-21:0000000A" }),
            Tuple.Create<Action, string[]>(() => MapScreen.PerformAction(3), new[] { "57:03" }),
            Tuple.Create<Action, string[]>(() => MapScreen.SetPose(2), new[] { "57:66" }),
            Tuple.Create<Action, string[]>(map.RequestHome, new[] { "50:0AFF00000000" }),
            Tuple.Create<Action, string[]>(() => map.OnListenerCommand(MapScreen.CardCommandId, 0), new[] { "-22:00000001" }),
            Tuple.Create<Action, string[]>(() => map.OnListenerCommand(MapScreen.ItemsCommandId, 0), new[] { "-47:00000001" }),
            Tuple.Create<Action, string[]>(() => map.RequestShop(6), new[] { "54:00C8009602", "-1:08" }),
            // A second shop while one is pending is ignored.
            Tuple.Create<Action, string[]>(() => map.RequestShop(7), new string[0]),
            Tuple.Create<Action, string[]>(() => map.RequestList(1), new[] { "54:00C8009602", "-1:03" }),
            Tuple.Create<Action, string[]>(() => map.RequestReturn(4), new[] { "54:00C8009602", "-1:08" }),
            Tuple.Create<Action, string[]>(map.OpenWorldMap, new[] { "-1:08" }),
            // No map yet: the retry command asks for the map again.
            Tuple.Create<Action, string[]>(() => map.OnCommandId(MapScreen.RetryCommandId), new[] { "-1:08" }),
        };
        foreach (var row in rows)
            CollectionAssert.AreEqual(row.Item2, sent(row.Item1));
        Assert.AreEqual(new[] { -1, -1 }, new[] { (int)MapScreen.pendingShopKind, (int)MapScreen.pendingListKind },
                        "the world map resets the pending shop and list");
        Assert.AreEqual(4, MapScreen.returnValue);
        Assert.IsTrue(MapScreen.cardRequestPending);
        Assert.IsTrue(ActionMenuView.itemScreenPending);
        Assert.AreEqual(new[] { 2, 2, 0 }, new[] { (int)GameSetup.player.Pose, GameSetup.player.ShownPose,
                                                   GameSetup.player.PoseTimer });
        CollectionAssert.AreEqual(new[] { "61:00" }, sent(map.SendListKind), "no pending list kind");

        // The gestures: the first always sets pose 4; a busy player does no quick action.
        CollectionAssert.AreEqual(new[] { "57:68" }, sent(new GestureAction(0, 9).Run));
        CollectionAssert.AreEqual(new[] { "57:6D" }, sent(new GestureAction(3, 9).Run));
        GameSetup.player.State = QuickAction.BusyState;
        CollectionAssert.IsEmpty(sent(new QuickAction(1).Run));
    }

    [Test]
    public void PasswordChecksReportTheLastEmptyFieldThenMismatchAndReuse()
    {
        var rows = new[] {
            Tuple.Create(new[] { "", "new", "" }, 2),
            Tuple.Create(new[] { "", "", "x" }, 1),
            Tuple.Create(new[] { "old", "new", "neu" }, 3),
            Tuple.Create(new[] { "old", "old", "old" }, 4),
            Tuple.Create(new[] { "old", "new", "new" }, -1),
        };
        foreach (var row in rows)
            Assert.AreEqual(row.Item2, MapScreen.PasswordError(row.Item1), string.Join("|", row.Item1));

        map.OpenPasswordDialog();
        TextField[] fields = FormOverlay.GetInstance().fields;
        Assert.AreSame(FormOverlay.GetInstance(), GameCanvas.fullScreenView);
        Assert.IsTrue(fields.All(f => f.IsPassword));
        Assert.IsFalse(MapScreen.ValidatePasswordFields(fields));
        Assert.Contains("PopupView.ShowOne(\"" + MapScreen.PasswordErrors[2] + "\", \"OK\")", CallJournal.Entries());
        fields[0].Text = "ab";
        fields[1].Text = fields[2].Text = "cd";
        FormOverlay.GetInstance().middleCommand.Execute();
        CollectionAssert.AreEqual(new[] { "-62:0002616200026364" }, Wire.Sent());
        Assert.IsNull(GameCanvas.fullScreenView);
    }

    [Test]
    public void FollowUpsAndFixedCharacters()
    {
        OnMap(0x0B, "Bo").SetPosition(40, 50);
        map.OfferFollowUp(1, 0x0B);
        map.OfferFollowUp(0, 0x99);
        CollectionAssert.AreEqual(new[] { "-1:0B" }, Wire.Sent(), "an absent player gets nothing");
        Assert.AreEqual(0x0B, MapScreen.pendingObjectId);

        FixedCharacter atSpot = map.AddFixedCharacter(3, FixedCharacter.NoOwner, 1, 70, 10, 20);
        FixedCharacter beside = map.AddFixedCharacter(3, 0x0B, 1, 71, 11, 21);
        FixedCharacter unowned = map.AddFixedCharacter(3, 0x55, 1, 72, 12, 22);
        Assert.AreEqual(new[] { 10, 20, 40, 50, 12, 22 },
                        new[] { atSpot.X, atSpot.Y, beside.X, beside.Y, unowned.X, unowned.Y });
        Assert.AreEqual(new[] { 11, 21 }, new[] { beside.homeX, beside.homeY }, "home is always the spot");
        Assert.AreEqual(FixedCharacter.Unowned, unowned.placement);
        map.SetFixedCharacterState(71, 6);
        map.SetFixedCharacterState(99, 6);
        Assert.AreEqual(new[] { 0, 6, 0 }, new[] { (int)atSpot.State, beside.State, unowned.State });
    }

    [Test]
    public void OnlyTheArenaHasSeatPoints()
    {
        MapScreen.seatPoints = new ListWrapper();
        MapScreen.seatPoints.AddElement(new MapPoint());
        new WorldController().EnterMap(4);
        Assert.IsNull(MapScreen.seatPoints, "off the arena");
    }

    // The notice line stands above the soft keys (drawn over it) at both
    // scales, and at its place near the bottom when the map shows none.
    [Test]
    public void TheNoticeStandsAboveTheSoftKeys()
    {
        int scale = ViewRoot.Scale, keys = ViewRoot.SoftKeyHeight;
        try
        {
            foreach (int s in new[] { 1, 2 })
            {
                ViewRoot.Scale = s;
                ViewRoot.SoftKeyHeight = 29 * s;
                map.leftCommand = map.rightCommand = null;
                map.middleCommand = new Command("", (sbyte)0);
                Assert.AreEqual(320 - 12 - 5 * s, map.NoticeY(12), "no soft key drawn, scale " + s);
                map.rightCommand = new Command("Bo", (sbyte)0);
                Assert.LessOrEqual(map.NoticeY(12) + 12, 320 - ViewRoot.SoftKeyHeight, "scale " + s);
            }
        }
        finally
        {
            ViewRoot.Scale = scale;
            ViewRoot.SoftKeyHeight = keys;
            map.middleCommand = map.rightCommand = null;
        }
    }

    // ---- the action menu

    // A press held for the given frames, then its release, each a frame of the menu.
    static void Tap(ActionMenuView menu, int x, int y, int heldFrames)
    {
        Press(x, y);
        menu.Update();
        for (int i = 1; i < heldFrames; i++)
        {
            MoveTo(x, y);
            menu.Update();
        }
        Release();
        menu.Update();
    }

    ActionMenuView OpenForAnn()
    {
        MapScreen.selectedPlayer = OnMap(0x0C, "Ann");
        ActionMenuView menu = ActionMenuView.GetInstance();
        menu.OpenTargetMenu();
        for (int i = 0; i < 6; i++)
            menu.Tick();
        return menu;
    }

    [Test]
    public void AShortTapRunsItsButtonFiveTicksLaterALongHoldOnRelease()
    {
        ActionMenuView menu = OpenForAnn();
        Assert.AreSame(menu, GameCanvas.currentScreen);
        Assert.AreSame(map, menu.coveredView);
        Assert.IsTrue(GameSetup.player.State == 0 && ((PlayerCharacter)MapScreen.selectedPlayer).menuHighlight);
        int x, y;
        menu.FanPlace(0, out x, out y);
        Tap(menu, x, y, 3);
        for (int i = 0; i < 4; i++)
            menu.Tick();
        CollectionAssert.IsEmpty(Wire.Sent(), "not before the fifth tick");
        menu.Tick();
        CollectionAssert.AreEqual(new[] { "59:0000000C0064" }, Wire.Sent(), "the greeting");
        Assert.AreSame(map, GameCanvas.currentScreen, "the menu closed");
        Assert.IsFalse(((PlayerCharacter)MapScreen.selectedPlayer).menuHighlight);

        ServerConnection.sender.Clear();
        menu = OpenForAnn();
        menu.FanPlace(4, out x, out y);
        Tap(menu, x, y, 6);
        CollectionAssert.AreEqual(new[] { "59:0000000C0065" }, Wire.Sent(), "a hold runs on release");
    }

    // The player's menu: each caption does what it says ("Card" once
    // invited Ann, "Gift" showed her card).
    [Test]
    public void TheTargetMenusCaptionsAskForWhatTheyName()
    {
        var cases = new[] { new[] { "Card", "-22:0000000C" }, new[] { "Gift", "-49:1A" },
                            new[] { "Greet", "59:0000000C0064" } };
        foreach (string[] c in cases)
        {
            ServerConnection.sender.Clear();
            ActionMenuView menu = OpenForAnn();
            int index = menu.items.ToArray().ToList().FindIndex(o => ((Command)o).caption == c[0]);
            Assert.GreaterOrEqual(index, 0, c[0]);
            int x, y;
            menu.FanPlace(index, out x, out y);
            Tap(menu, x, y, 6);
            CollectionAssert.AreEqual(new[] { c[1] }, Wire.Sent(), c[0]);
            MapScreen.cardRequestPending = false;
        }
    }

    [Test]
    public void APressOutsideClosesAndTheFanStaysOnScreen()
    {
        ActionMenuView menu = OpenForAnn();
        Tap(menu, 5, 5, 2);
        Assert.AreSame(map, GameCanvas.currentScreen);
        CollectionAssert.IsEmpty(Wire.Sent());

        GameSetup.player.SetPosition(3, 150);
        menu = OpenForAnn();
        int m = menu.fanRadiusMax + 25;
        Assert.AreEqual(m, menu.fanX, "pushed right so the whole fan shows");
        int x, y;
        for (int i = 0; i < menu.items.Size(); i++)
        {
            menu.FanPlace(i, out x, out y);
            Assert.Greater(x, 0);
        }

        menu.OnSecondaryCommandId(4);
        menu.OnSecondaryCommandId(15);
        CollectionAssert.IsEmpty(Wire.Sent(), "ids without an action do nothing");
    }

    [Test]
    public void AServiceTargetAsksInsteadOfTheFan()
    {
        MapScreen.selectedPlayer = OnMap(0x0C, "Ann");
        WorldController.CurrentTarget = new PlayerCharacter { Id = ActionMenuView.ServiceTargetId };
        ActionMenuView.GetInstance().OpenTargetMenu();
        Assert.AreSame(map, GameCanvas.currentScreen);
        Assert.Contains("PopupView.ShowTwo(\"" + ActionMenuView.ServiceQuestion + "\", \"" + TextTables.confirmCaption +
                        "\", none)", CallJournal.Entries());
    }

    [Test]
    public void ARingChoiceRunsItsActionAndClearsTheHighlights()
    {
        PlayerCharacter a = OnMap(0x21, "A"), b = OnMap(0x22, "B");
        a.menuHighlight = b.menuHighlight = true;
        var points = new ListWrapper();
        points.AddElement(new MapPoint(100, 100, 0x21));
        points.AddElement(new MapPoint(100, 100, 0x22));
        var commands = new ListWrapper();
        commands.AddElement(new Command("A", new MenuEntryAction(null, 1, false)));
        commands.AddElement(new Command("B", new MenuEntryAction(null, 2, false)));
        WorldController.DestinationPoint = new MapPoint(200, 150);
        ActionMenuView menu = ActionMenuView.GetInstance();
        menu.OpenRing(commands, points);
        for (int i = 0; i < 12; i++)
            menu.Tick();
        var second = (MapPoint)points.ElementAt(1);
        int x, y;
        menu.RingPlace(1, out x, out y);
        Assert.Less(x, 200, "left of the centre");
        Assert.AreEqual(new[] { x, y }, new[] { second.x, second.y }, "at its place on the ring");
        Tap(menu, second.x, second.y, 2);
        CollectionAssert.AreEqual(new[] { "-61:00000002" }, Wire.Sent());
        Assert.AreSame(map, GameCanvas.currentScreen);
        Assert.IsFalse(a.menuHighlight || b.menuHighlight);
    }
}
