// The world map's places, drag and tap; the payment screen's entries and
// amounts; the touch entry screen's turn to landscape; the stat icons.
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using NUnit.Framework;

class PurchaseRecorder : PluginEntries
{
    public readonly List<string> calls = new List<string>();
    public void SMSsend(string number, string text, int mode) {}
    public int Unpause() { return 0; }
    public int CheckRotation() { return 0; }
    public void Back() {}
    public void Send() {}
    public void PurchaseItem(string product, string user, string game) { calls.Add("_purchaseItem(" + product + ", " + user + ", " + game + ")"); }
    public int GetProvider() { return 0; }
    public string GetAgent() { return ""; }
}

[TestFixture]
public class WorldMapViewTests : GameFixture
{
    [SetUp]
    public void MakeGame()
    {
        MakeCanvas(320, 240);
        GameSetup.player = new PlayerCharacter { Id = 5 };
        GameSetup.player.name = "Ann Lee";
    }

    static IEnumerable<object> Items(ListWrapper list)
    {
        return Enumerable.Range(0, list.Size()).Select(i => list.ElementAt(i));
    }

    static sbyte[] Layout(params int[] placeCells)
    {
        var layout = new sbyte[WorldMapView.LocalColumns * WorldMapView.LocalRows];
        foreach (int cell in placeCells)
            layout[cell] = WorldMapView.PlaceMark;
        return layout;
    }

    static WorldMapView LocalMap(sbyte[] layout, Command command)
    {
        WorldMapView view = WorldMapView.GetInstance();
        ListWrapper places = WorldMapView.PlacesFromLayout(layout, WorldMapView.LocalColumns, MapScreen.WorldPlaceNames);
        Assert.IsTrue(view.Init(null, layout, places, WorldMapView.LocalColumns, 16, command));
        view.Open();
        return view;
    }

    [Test]
    public void ALayoutsPlacesAreItsMarkedCellsInReadingOrder()
    {
        ListWrapper places = WorldMapView.PlacesFromLayout(Layout(3, 50 * 2 + 7, 50 * 25 + 49), 50, new[] { "a", "b" });
        Assert.AreEqual(new[] { "a 3,0 819", "b 7,2 820", " 49,25 821" },
                        Items(places).Cast<WorldMapPlace>().Select(p => p.name + " " + p.column + "," + p.row + " " + p.imageId));
        WorldMapView view = LocalMap(Layout(3), null);
        Assert.AreEqual(new[] { 26, 800 - 320, 416 - 240 }, new[] { (int)view.rows, (int)WorldMapView.maxScrollX, (int)WorldMapView.maxScrollY });
    }

    [TestCase(0, 8)]
    [TestCase(-1, 8)]
    [TestCase(4, -1)]
    public void ALayoutWithoutColumnsIsRefusedAndTheViewKeepsItsMap(int columns, int cell)
    {
        WorldMapView view = LocalMap(Layout(3), null);
        Assert.IsFalse(view.Init(null, new sbyte[4], new ListWrapper(), columns, cell, null));
        Assert.AreEqual(WorldMapView.LocalColumns, (int)view.columns);
        Assert.AreEqual(1, view.places.Size());
    }

    [Test]
    public void DragsFollowTheFingerAndStopAtTheEdges()
    {
        WorldMapView view = LocalMap(Layout(50 * 13 + 25), null);
        WorldMapView.scrollX = WorldMapView.targetX = WorldMapView.scrollY = WorldMapView.targetY = 100;
        // Right of the top bar's buttons, which take their own presses.
        SetPointer(true, true, false, 200, 10);
        view.Update();
        SetPointer(false, true, false, 230, 30);
        view.Update();
        Assert.AreEqual(new[] { 70f, 80f }, new[] { WorldMapView.scrollX, WorldMapView.scrollY });
        // Far past the top-left and the bottom-right corners.
        SetPointer(false, true, false, 310, 200);
        view.Update();
        Assert.AreEqual(new[] { 0f, 0f }, new[] { WorldMapView.scrollX, WorldMapView.scrollY });
        Assert.IsTrue(view.selectionHidden, "a drag of 20 both ways hides the selection");
        SetPointer(false, false, true, 310, 200);
        view.Update();
        WorldMapView.scrollX = WorldMapView.targetX = WorldMapView.scrollY = WorldMapView.targetY = 300;
        SetPointer(true, true, false, 310, 170);
        view.Update();
        SetPointer(false, true, false, 0, 0);
        view.Update();
        Assert.AreEqual(new[] { 480f, 176f }, new[] { WorldMapView.scrollX, WorldMapView.scrollY });
        // A release in the frame of the last sample measures no speed.
        view.sampleFrame = view.frameCount + 1;
        SetPointer(false, false, true, 0, 0);
        view.Update();
        Assert.AreEqual(new[] { 0, 0 }, new[] { view.velocityX, view.velocityY });
    }

    [Test]
    public void AQuickReleaseFlingsAndTheFlingDecays()
    {
        WorldMapView view = LocalMap(Layout(50 * 13 + 25), null);
        WorldMapView.scrollX = WorldMapView.targetX = 200;
        GameCanvas.frameCounter = 0;
        SetPointer(true, true, false, 100, 100);
        view.Update();
        SetPointer(false, true, false, 90, 100);
        view.Update();
        view.Update();
        SetPointer(false, false, true, 60, 100);
        view.Update();
        Assert.AreEqual((90 - 60) / 1 * 10, view.velocityX);
        float before = WorldMapView.scrollX;
        view.Tick();
        Assert.AreEqual(before + 300 / 20, WorldMapView.scrollX);
        Assert.AreEqual(300 - 300 / 20, view.velocityX);
    }

    [Test]
    public void ATapOnTheFirstPlaceAsksForItsTravel()
    {
        ConnectToSilentServer();
        MapScreen map = MapScreen.GetInstance();
        WorldMapView view = LocalMap(Layout(50 * 13 + 25, 50 * 20 + 40), new Command("Go", MapScreen.PlaceCommandId, map));
        view.selectedPlace = 1;
        WorldMapView.scrollX = WorldMapView.targetX;
        WorldMapView.scrollY = WorldMapView.targetY;
        // The first pin stands on its cell's centre, scrolled to the view.
        int x = view.originX + 25 * 16 + 8 - (int)WorldMapView.scrollX;
        int y = view.originY + 13 * 16 + 8 - (int)WorldMapView.scrollY - 10;
        SetPointer(true, true, false, x, y);
        view.Update();
        Assert.AreEqual(0, view.selectedPlace);
        Assert.IsFalse(view.selectionHidden);
        SetPointer(false, false, true, x + 3, y + 2);
        view.Update();
        CollectionAssert.AreEqual(new[] { "-1:0B" }, Wire.Sent());
        Assert.IsTrue(GameCanvas.popup.waiting);
    }

    [Test]
    public void AServerMapAfterTheLocalOneIsDrawnFromItsTiles()
    {
        WorldMapView view = LocalMap(Layout(50 * 13 + 25), new Command("Go", MapScreen.PlaceCommandId));
        WorldMapView.localMap = true;
        WorldMapView.mapImage = new GameImage { width = 800, height = 416, name = "worldmap" };
        Assert.IsTrue(DrawJournal(view.Paint).Any(e => e.StartsWith("DrawImage(") && e.Contains("worldmap")), "the local map's picture");

        var tiles = new SpriteSheet(new GameImage { width = 32, height = 16, name = "tiles" }, 16, 16);
        Assert.IsTrue(view.Init(tiles, new sbyte[] { 0, 1, 1, 0 }, new ListWrapper(), 2, 16, new Command("Go", (sbyte)3)));
        WorldMapView.localMap = false;
        List<string> journal = DrawJournal(view.Paint);
        Assert.IsFalse(journal.Any(e => e.StartsWith("DrawImage(") && e.Contains("worldmap")), "the picture stays loaded but is not drawn");
        Assert.IsTrue(journal.Any(e => e.Contains("tiles")), "the server map's tiles");
    }

    [Test]
    public void TheAccountOfferLeadsTheMenuUntilItIsCleared()
    {
        WorldMapView view = LocalMap(Layout(3), null);
        view.SetAccountOffer(0, "Keep your account?", null, null);
        view.OnHudButton();
        var window = ListWindow.GetInstance();
        Assert.AreEqual(new[] { WorldMapView.OfferCaption, "Account", "Requests", "Settings", "Log out" },
                        Items(window.entries).Cast<Command>().Select(c => c.caption));
        WorldMapView.pendingAction = null;
        view.OnHudButton();
        Assert.AreEqual("Password", ((Command)window.entries.ElementAt(1)).caption);
    }

    [Test]
    public void ANewPlayersFirstVisitStartsTheGuideThatPicksThePlace()
    {
        // Not connected, or not a first entry: no guide.
        GameCanvas.firstEntry = true;
        WorldMapView view = LocalMap(Layout(3, 5, 7), null);
        Assert.IsNull(GameCanvas.overlayView, "no guide without a connection");
        ConnectToSilentServer();
        GameCanvas.firstEntry = false;
        view.Open();
        Assert.IsNull(GameCanvas.overlayView, "no guide after the first entry");

        GameCanvas.firstEntry = true;
        view.selectedPlace = 0;
        view.Open();
        var guide = GameCanvas.overlayView as GuideOverlay;
        Assert.IsNotNull(guide);
        Assert.AreSame(view, GuideOverlay.GuidedView);
        Assert.IsTrue(GuideOverlay.Active);
        Assert.AreEqual(GuideOverlay.ScreenGuideValues[0], view.selectedPlace);
        Assert.AreEqual(1, GuideOverlay.ScreenGuideStep);
        // While the guide blocks, the menu stays shut.
        ListWindow.GetInstance().entries = null;
        view.OnHudButton();
        Assert.IsNull(ListWindow.GetInstance().entries);

        // Each later visit in the guide moves it on; past its last message it
        // closes.
        for (int k = 1; k < GuideTexts.ScreenGuide.Length; k++)
            view.Open();
        Assert.AreEqual(GuideOverlay.ScreenGuideValues[4], view.selectedPlace);
        view.Open();
        Assert.IsNull(GameCanvas.overlayView);
    }

    // ---- payment

    static ArrayList Entries()
    {
        return new ArrayList {
            new InfoEntry("Web", "https://pay.example/top?player=" + PaymentScreen.NamePlaceholder + PaymentScreen.LinkMarker, "", "c1"),
            new InfoEntry("Card", "x" + PaymentScreen.FormMarker + "card-7", "", "c2"),
            new InfoEntry("Text", PaymentScreen.RequestMarker + "sms-3", "", "c3"),
            new InfoEntry("Unmarked", "nothing", "", "c4"),
        };
    }

    PaymentScreen OpenPayment(ArrayList list)
    {
        PaymentScreen screen = PaymentScreen.GetInstance();
        screen.LoadEntries(list);
        screen.Open(MapScreen.GetInstance());
        return screen;
    }

    // The list takes the login panel's width: the captions read whole.
    [Test]
    public void ThePaymentListIsAsWideAsTheLoginPanel()
    {
        foreach (bool loginLaidOut in new[] { true, false })
        {
            LoginView.ResetStatics();
            if (loginLaidOut)
                LoginView.GetInstance().SetHeight(GameCanvas.viewHeight);
            int expected = loginLaidOut ? LoginView.Existing().panelWidth : GameCanvas.canvasWidth - 20;
            PaymentScreen screen = OpenPayment(Entries());
            screen.Relayout();
            Assert.AreEqual(expected, screen.listWidth, loginLaidOut ? "laid out" : "no login yet");
            Assert.AreEqual(expected, WidgetPanel.GetInstance().width);
            Assert.Greater(expected, 2 * ViewBase.panelWidth);
        }
    }

    [Test]
    public void EachPaymentEntryRunsItsKind()
    {
        ConnectToSilentServer();
        PaymentScreen screen = OpenPayment(Entries());
        Assert.AreEqual(3, screen.entries.Size(), "the unmarked entry is dropped");

        // The first tap selects, the second runs: the link asks first.
        screen.SelectItem(0, true);
        var link = (OpenLinkAction)GameCanvas.popup.leftCommand.action;
        Assert.AreEqual("https://pay.example/top?player=Ann%20Lee" + PaymentScreen.LinkMarker, link.link);

        screen.selectedIndex = 1;
        screen.Activate();
        FormOverlay form = FormOverlay.GetInstance();
        Assert.AreSame(form, GameCanvas.fullScreenView);
        form.middleCommand.action.Run();
        CollectionAssert.IsEmpty(Wire.Sent(), "empty fields send nothing");
        form.fields[0].SetText("1234");
        form.fields[1].SetText("pw");
        form.middleCommand.action.Run();
        form.action.Run();
        Assert.IsNull(GameCanvas.fullScreenView);

        screen.selectedIndex = 2;
        screen.Activate();
        CollectionAssert.AreEqual(new[] { "-56:0006636172642D37" + "000431323334" + "00027077", "-76:0005736D732D33" },
                                  Wire.Sent());
    }

    [Test]
    public void TheStoreBuysAndAnyOtherEntryAsksByCodeAndCloses()
    {
        ConnectToSilentServer();
        var plugins = new PurchaseRecorder();
        PluginEntries saved = iOSPlugins.entries;
        iOSPlugins.entries = plugins;
        try
        {
            var list = new ArrayList { new InfoEntry("Gold", PaymentScreen.LinkMarker, "", "k") };
            PaymentScreen screen = OpenPayment(list);
            screen.entries = new ListWrapper();
            screen.entries.AddElement(new InfoEntry("Gold", "coins2", PaymentScreen.StoreTag, "k1"));
            screen.entries.AddElement(new InfoEntry("Code", "plain", "other", "k2"));
            screen.ActivateEntry();
            Assert.AreEqual(new[] { "_purchaseItem(" + PaymentScreen.ProductPrefix + "coins2, Ann Lee, " + GameSetup.gameId + ")" },
                            plugins.calls);
            screen.selectedIndex = 1;
            screen.ActivateEntry();
            CollectionAssert.AreEqual(new[] { "-91:00026B32" }, Wire.Sent());
            Assert.AreSame(MapScreen.GetInstance(), GameCanvas.currentScreen);
        }
        finally
        {
            iOSPlugins.entries = saved;
        }
    }

    [Test]
    public void TheAmountMapAsksForAmountsAndRefusesNoneOrLess()
    {
        ConnectToSilentServer();
        WorldController.CurrentMapId = PaymentScreen.AmountMap;
        PaymentScreen screen = OpenPayment(new ArrayList());
        Assert.AreEqual(1, screen.amountMode);
        Assert.IsTrue(GameCanvas.popup.waiting);
        foreach (string typed in new[] { "", "0", "-5", "ten" })
            screen.SendAmount(typed);
        screen.selectedIndex = 0;
        screen.SendAmount("12");
        CollectionAssert.AreEqual(new[] { "75:0000000000", "75:0000000C01" }, Wire.Sent());
    }

    [Test]
    public void AWideAmountChoiceScrollsToItsEndAndBack()
    {
        WorldController.CurrentMapId = PaymentScreen.AmountMap;
        PaymentScreen screen = OpenPayment(new ArrayList());
        GameCanvas.fontLarge = new FixedFont();
        screen.listWidth = PaymentScreen.AmountChoices[0].Length * FixedFont.CharWidth;
        int least = 0;
        for (int i = 0; i < 40; i++)
        {
            screen.Tick();
            least = System.Math.Min(least, screen.marqueeOffset);
        }
        Assert.AreEqual(-30, least);
        Assert.AreEqual(1, screen.marqueeStep);
        screen.listWidth = 2000;
        screen.Tick();
        Assert.AreEqual(0, screen.marqueeOffset);
    }

    // ---- touch entry, stat icons

    [Test]
    public void ThePortraitDeviceTurnsToLandscapeAndTheHomeScreenFollows()
    {
        ScreenOrientation before = Screen.orientation;
        try
        {
            Screen.orientation = ScreenOrientation.Portrait;
            TouchEntryScreen entry = TouchEntryScreen.GetInstance();
            entry.Show();
            entry.tickCount = 0;
            Assert.AreEqual(ScreenOrientation.LandscapeLeft, Screen.orientation);
            Assert.AreEqual(TouchEntryScreen.OrientationFollowing, GameCanvas.orientationRequest);
            Assert.IsTrue(GameSelectScreen.LandscapeMode);
            for (int i = 0; i <= TouchEntryScreen.HandOverTick; i++)
                entry.Tick();
            Assert.AreSame(entry, GameCanvas.currentScreen);
            Assert.IsNotNull(GameSelectScreen.GameIcons, "the touch images load on the second tick");
            entry.Tick();
            Assert.AreSame(GameSelectScreen.GetInstance(), GameCanvas.currentScreen);

            GameCanvas.orientationRequest = 0;
            GameImage backdrop = TouchEntryScreen.backdropImage;
            entry.Show();
            Assert.AreEqual(0, GameCanvas.orientationRequest, "a landscape device is left as it is");
            Assert.AreSame(backdrop, TouchEntryScreen.backdropImage);
        }
        finally
        {
            Screen.orientation = before;
        }
    }

    [Test]
    public void TheStatIconsLoadOnce()
    {
        StatIcons icons = StatIcons.GetInstance();
        Assert.AreEqual(StatIcons.Count, icons.icons.Length);
        Assert.AreSame(icons, StatIcons.GetInstance());
    }
}
