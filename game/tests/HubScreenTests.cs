// The hub screen on the game data folder's own hub map and images: plot
// indexes and placement, the map widened for pens, pen spots, the action
// cycle and its requests, the plot painter's draw journal, the background
// strip and the step's counters.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class HubScreenTests : GameFixture
{
    const int Owner = 77;
    WorldController world;
    HubScreen hub;
    Graphics2D g;

    [SetUp]
    public void MakeHub()
    {
        world = new WorldController();
        GameCanvas.world = world;
        GameCanvas.popup = new PopupView();
        GameCanvas.canvasWidth = 640;
        GameCanvas.canvasHeight = 480;
        GameSetup.player = new PlayerCharacter { Id = Owner };
        WorldController.LocalTime = () => new DateTime(2026, 12, 18, 12, 0, 0);
        WorldController.CurrentMapId = HubScreen.HubMapKind;
        HubScreen.ResetHub();
        CatalogueManagerB.ResetStatics();
        hub = HubScreen.GetInstance();
        HubScreen.OwnerId = Owner;
        HubScreen.LoadImages();
        ServerConnection.sender.Clear();
        g = new Graphics2D { journal = new List<string>() };
        GameCanvas.font2 = new FixedFont();
    }

    // A blank 20 x 8 map with blocks at cells (3, 1) and (7, 1).
    void BlankMap()
    {
        WorldController.MapWidth = 20;
        WorldController.MapHeight = 8;
        WorldController.TileCodes = new sbyte[160];
        WorldController.GroundTiles = Enumerable.Repeat((short)1, 160).ToArray();
        WorldController.MarkerList.RemoveAllElements();
        hub.blockOrigins = new[] { new MapPoint(3, 1), new MapPoint(7, 1), null, null };
    }

    void AddPlots(int n)
    {
        for (int i = 0; i < n; i++)
            HubScreen.Plots.AddElement(new CommandList { number = 1 });
    }

    void Paint(Action<Graphics2D> paint) { g.journal = DrawJournal(paint); }

    [TestCase(3, 1, 0)]
    [TestCase(3, 4, 3)]
    [TestCase(4, 1, 4)]
    [TestCase(5, 4, 11)]
    [TestCase(7, 1, 12)]
    [TestCase(7, 2, 13)]
    [TestCase(2, 1, -1)]
    [TestCase(6, 1, -1)]
    public void PlotIndexesRunDownColumnsOfFour(int x, int y, int index)
    {
        BlankMap();
        Assert.AreEqual(index, hub.PlotIndexAt(x, y));
    }

    [Test]
    public void TwelvePlotsFillTheFirstBlockAndTheMarkerOpensTheNext()
    {
        BlankMap();
        AddPlots(12);
        hub.PlacePlotsOnMap();
        var fifth = (CommandList)HubScreen.Plots.ElementAt(5);
        Assert.AreEqual(new[] { 4, 2, 4 * 24 + 12, 2 * 24 + 18 }, new[] { fifth.cellX, fifth.cellY, fifth.x, fifth.y });
        Assert.AreEqual(51, WorldController.TileCodes[2 * 20 + 4]);
        MapMarker marker = WorldController.MarkerList.ToArray().OfType<MapMarker>().Single(m => m.graphic == -3);
        Assert.AreEqual(new[] { 7 * 24 + 20, 24 + 20 }, new[] { marker.x, marker.y });
        Assert.AreEqual(12, hub.PlotIndexAt(marker.x / 24, marker.y / 24), "the marker's cell is the next plot's");
        Assert.AreEqual(51, WorldController.TileCodes[20 + 7]);
        Assert.AreEqual(4, WorldController.GroundTiles[20 + 7], "an empty block's origin");
        Assert.AreEqual(13, WorldController.MarkerList.Size());
    }

    [Test]
    public void PlacementStopsAtACellThatShowsTheEmptyCode()
    {
        BlankMap();
        AddPlots(3);
        WorldController.GroundTiles[20 + 4] = 0;
        hub.PlacePlotsOnMap();
        Assert.AreEqual(1, WorldController.GroundTiles[20 + 7], "the second block is not touched");
        Assert.AreEqual(4, WorldController.MarkerList.Size());
    }

    [Test]
    public void WideningKeepsTheMapForNoPensAndInsertsColumnsForSome()
    {
        world.EnterMap(HubScreen.HubMapNumber);
        HubScreen.PenAnchor2 = new MapPoint(10 * 24, 48);
        HubScreen.PenAnchor1 = new MapPoint(14 * 24, 48);
        short[] before = (short[])WorldController.GroundTiles.Clone();
        int width = WorldController.MapWidth;
        GameSetup.player.X = 100;
        hub.WidenMap(0, 0);
        Assert.AreEqual(width, WorldController.MapWidth);
        CollectionAssert.AreEqual(before, WorldController.GroundTiles);
        Assert.AreEqual(100, GameSetup.player.X);
        Assert.AreEqual(new MapPoint(3, 1).x, hub.blockOrigins[0].x, "the loader's block origins are taken");

        hub.WidenMap(2, 1);
        Assert.AreEqual(width + 3, WorldController.MapWidth);
        Assert.AreEqual(148, GameSetup.player.X, "the player moves right by two pen columns");
        Assert.AreEqual(new[] { 5, 4 }, new[] { HubScreen.PenColumns1, HubScreen.PenColumns2 });
        // Row 0 is all wall; the first cells of row 1 keep their codes.
        int w = WorldController.MapWidth;
        Assert.AreEqual(before.Length + 3 * WorldController.MapHeight, WorldController.GroundTiles.Length);
        Assert.AreEqual(before[width + 11], WorldController.GroundTiles[w + 12], "one column after column 10");
        Assert.AreEqual(before[width + 17], WorldController.GroundTiles[w + 20], "two more after column 16");
        Assert.AreEqual(1, WorldController.MarkerList.ToArray().OfType<MapMarker>().Count(m => m.graphic == 849));

        GameSetup.player.X = 100;
        hub.WidenMap(-1, 2);
        Assert.AreEqual(width + 3, WorldController.MapWidth, "a bad count leaves the map as it is");
        Assert.AreEqual(100, GameSetup.player.X);
    }

    static FigureDef Kind(int id, int pen, int image)
    {
        return new FigureDef { id = (sbyte)id, secondByte = (sbyte)pen, thirdNumber = (short)image, amount = 30 };
    }

    [Test]
    public void OnePenSpotPerKindOfTheClass()
    {
        BlankMap();
        foreach (FigureDef kind in new[] { Kind(50, 1, 5), Kind(51, 1, 6), Kind(52, 2, 7), Kind(53, 1, -1) })
            CatalogueManagerB.figureDefs.AddElement(kind);
        int id = 0;
        foreach (int kind in new[] { 50, 50, 51, 52, 53, 51 })
            HubScreen.Creatures.AddElement(new AnimatedActor { Id = id++, KindId = (sbyte)kind });
        var spots = new ListWrapper();
        hub.BuildPens(1, new MapPoint(100, 50), 87, -8, spots);
        Assert.AreEqual(new[] { "100,50,50", "124,50,51" },
                        spots.ToArray().Cast<MapPoint>().Select(p => p.x + "," + p.y + "," + p.z).ToArray());
        Assert.AreEqual(87, WorldController.TileCodes[WorldController.TileAt(124, 50)]);
        Assert.AreEqual(2, WorldController.MarkerList.ToArray().OfType<MapMarker>().Count(m => m.graphic == -8));
    }

    [Test]
    public void CreatureStagesFollowTheirKindsStageTime()
    {
        CatalogueManagerB.figureDefs.AddElement(Kind(50, 1, 5));
        CatalogueManagerB.figureDefs.AddElement(Kind(52, 3, 5));
        int[][] cases = { new[] { 50, 599, 0 }, new[] { 50, 600, 1 }, new[] { 50, 5000, 2 }, new[] { 50, -1, 0 },
                          new[] { 52, 5000, 0 } };
        foreach (int[] c in cases)
            HubScreen.Creatures.AddElement(new AnimatedActor { KindId = (sbyte)c[0], StageSeconds = c[1], Stage = 9 });
        HubScreen.PrepareCreatures();
        CollectionAssert.AreEqual(cases.Select(c => c[2]).ToArray(),
                                  HubScreen.Creatures.ToArray().Cast<AnimatedActor>().Select(f => f.Stage).ToArray());
    }

    // A growing crop on plot 2 of the first block, the player beside it.
    CommandList GrowingPlot()
    {
        BlankMap();
        AddPlots(4);
        hub.PlacePlotsOnMap();
        var plot = (CommandList)HubScreen.Plots.ElementAt(2);
        plot.kindKey = 7;
        plot.drawFlag = true;
        HubScreen.TapTile = new MapPoint(plot.cellX, plot.cellY);
        GameSetup.player.X = 2 * 24 + 12;
        GameSetup.player.Y = plot.cellY * 24 + 12;
        GameSetup.player.State = Actor.StateIdle;
        ServerConnection.sender.Clear();
        return plot;
    }

    [TestCase(1, "65:0000004D020064", 4)]
    [TestCase(0, "64:0000004D02FF", 1)]
    public void AnActionLasts21StepsThenAppliesItsResult(int mode, string request, int drawState)
    {
        CommandList plot = GrowingPlot();
        hub.BeginAction((sbyte)mode, -1);
        for (int i = 0; i < 20; i++)
            hub.Tick();
        Assert.AreEqual(mode, HubScreen.ActionMode, "still working after 20 steps");
        CollectionAssert.IsEmpty(Wire.Sent());
        Assert.AreEqual(1, WorldController.MarkerList.ToArray().OfType<MapMarker>().Count(m => m.graphic == -2), "the tool");
        hub.Tick();
        Assert.AreEqual(-1, HubScreen.ActionMode);
        CollectionAssert.AreEqual(new[] { request }, Wire.Sent());
        Assert.AreEqual(hub.tileCodesKind1[drawState], plot.tile);
        Assert.AreEqual(plot.tile, WorldController.GroundTiles[plot.cellY * 20 + plot.cellX]);
        Assert.AreEqual(0, WorldController.MarkerList.ToArray().OfType<MapMarker>().Count(m => m.graphic == -2));
        Assert.AreEqual(mode == 0 ? -1 : 7, plot.kindKey);
    }

    [Test]
    public void ActionsQueuedDuringAnActionRunOneAfterAnother()
    {
        GrowingPlot();
        hub.QueueAction(new HubBeginActionOne());
        Assert.AreEqual(1, HubScreen.ActionMode);
        hub.QueueAction(new HubEndActionAction(hub));
        Assert.AreEqual(1, hub.pendingActions.Size());
        for (int i = 0; i < 21; i++)
            hub.Tick();
        Assert.AreEqual(0, HubScreen.ActionMode, "the queued clear starts when the tend ends");
        Assert.AreEqual(0, hub.pendingActions.Size());
    }

    [Test]
    public void AnActionOnNoPlotEndsAtOnceWithoutARequest()
    {
        BlankMap();
        HubScreen.TapTile = new MapPoint(15, 5);
        hub.BeginAction(1, -1);
        hub.Tick();
        Assert.AreEqual(-1, HubScreen.ActionMode);
        CollectionAssert.IsEmpty(Wire.Sent());
    }

    [TestCase(10, 0, 100, false, false, 1, 0)]
    [TestCase(10, 601, 0, false, false, 2, 0)]
    [TestCase(10, 300, 0, true, true, 2, 2)]
    public void ThePlotPainterDrawsWhatThePlotsStateAllows(int growMinutes, int elapsed, int mark, bool careA, bool careB,
                                                          int images, int careIcons)
    {
        BlankMap();
        AddPlots(1);
        hub.PlacePlotsOnMap();
        GameImage crop = HubScreen.LoadImage("hubcrop");
        for (int frame = 1; frame <= 8; frame++)
            CatalogueManagerB.imageCache.Put(frame.ToString(), new CachedImage(crop));
        var item = new KeyedItem { key = 7, firstNumber = (short)growMinutes, secondNumber = -1 };
        for (int i = 0; i < 8; i++)
            item.values[i] = (short)(i + 1);
        CatalogueManagerB.keyedItems = new[] { item };
        var plot = (CommandList)HubScreen.Plots.ElementAt(0);
        plot.kindKey = 7;
        plot.elapsed = (short)elapsed;
        plot.elapsedTicks = elapsed * 60L;
        plot.mark = (sbyte)mark;
        plot.careFlagA = careA;
        plot.careFlagB = careB;
        plot.growthPercent = 50;
        hub.RefreshPlot(0);
        HubScreen.TapTile = new MapPoint(plot.cellX, plot.cellY);
        Paint(plot.Paint);
        string[] journal = g.journal.ToArray();
        string all = string.Join("\n", journal);
        Assert.AreEqual(images, journal.Count(e => e.StartsWith("DrawImage(\"images1/hubcrop\"")), all);
        Assert.AreEqual(careIcons, journal.Count(e => e.StartsWith("DrawRegion(\"images1/hubcaresheet\"")), all);
        Assert.AreEqual(mark == 100 ? 0 : 2, journal.Count(e => e == "SetColor(0x26582A)"), "two bars unless spoiled");
        if (elapsed >= growMinutes * 60 && mark != 100)
        {
            Assert.Contains("DrawText(\"Ready\", 77, " + (-16 - ViewRoot.FontHeightD) + ", 0)", journal);
            Assert.Contains("FillRect(69, -7, 30, 3)", journal, "a full second bar once ready");
        }
        if (careA && careB)
        {
            Assert.Contains("DrawImage(\"images1/hubcare1\", 89, 40, 3)", journal);
            Assert.Contains("DrawImage(\"images1/hubcare0\", 77, 42, 3)", journal);
            Assert.Contains("DrawRegion(\"images1/hubcaresheet\", 0, 9, 13, 9, 0, 83, 2, 0)", journal,
                            "B's icon right of A's");
            Assert.Contains("DrawRegion(\"images1/hubcaresheet\", 0, 0, 13, 9, 0, 70, 2, 0)", journal);
        }
    }

    [Test]
    public void TheSecondBarCountsAZeroGrowthTimeAsGrown()
    {
        var plot = new CommandList { elapsed = 0 };
        Assert.AreEqual(30, plot.CareBarWidth(0));
        plot.elapsed = 1;
        Assert.AreEqual(1, plot.CareBarWidth(10));
        plot.elapsed = 600;
        Assert.AreEqual(29, plot.CareBarWidth(10), "full only past the growth time");
    }

    [Test]
    public void EachExtraPenColumnRepeatsItsStripPiece()
    {
        WorldController.MapHeight = 8;
        HubScreen.PenCount1 = 2;
        GameCanvas.canvasWidth = 2000;
        Paint(gr => HubScreen.PaintStrip(gr, 1));
        string[] pieces = g.journal.Where(e => e.StartsWith("DrawImage(\"images1/hubstrip")).ToArray();
        Assert.AreEqual(new[] { "0:-1", "1:57", "1:95", "1:133", "2:171", "3:229", "4:287", "5:325" },
                        pieces.Select(e => e.Split('"')[1].Last() + ":" + e.Split(',')[1].Trim()).ToArray(),
                        string.Join("\n", pieces));
    }

    [Test]
    public void TheStepCountsItsFramesAndTheMachineOneSecondAtATime()
    {
        BlankMap();
        var eights = new List<int>();
        for (int i = 0; i < 10; i++)
        {
            hub.Tick();
            eights.Add(hub.frameCounter8);
        }
        CollectionAssert.AreEqual(new[] { 1, 2, 3, 4, 5, 6, 7, 8, 1, 2 }, eights);
        HubScreen.MachineSeconds = 10;
        now = 100000;
        hub.Tick();
        hub.Tick();
        Assert.AreEqual(9, HubScreen.MachineSeconds, "one second however long the pause");
        now += 1000;
        hub.Tick();
        Assert.AreEqual(8, HubScreen.MachineSeconds);
    }

    [Test]
    public void TheMachinesTimeLeavesOutZeroHoursAndMinutes()
    {
        Assert.AreEqual(new[] { "Ready", "5", "1:5", "1:0:5", "2:3:0" },
                        new[] { 0, 5, 65, 3605, 7380 }.Select(HubDecoration.MachineText).ToArray());
    }

    // ---- listener commands, contents and updates ----

    [TestCase(7, "84:01")]
    [TestCase(9, "90:0101")]
    [TestCase(10, "90:0102")]
    [TestCase(13, "94:0101")]
    [TestCase(15, "94:00")]
    [TestCase(17, "95:")]
    [TestCase(4, null)]
    [TestCase(30, null)]
    public void ListenerIdsSendTheirRequests(int id, string sent)
    {
        hub.OnListenerCommand((sbyte)id, -1);
        CollectionAssert.AreEqual(sent == null ? new string[0] : new[] { sent }, Wire.Sent());
    }

    [TestCase(-1, 119, 0)]
    [TestCase(-1, 120, 1)]
    [TestCase(-1, 600, 5)]
    [TestCase(-1, 5000, 5)]
    [TestCase(5, 900, 5)]
    [TestCase(5, 901, 6)]
    [TestCase(-1, -1, 6)]
    public void PlotStagesFollowTheGrowthTime(int spoilMinutes, int elapsed, int stage)
    {
        var crop = new KeyedItem { key = 7, firstNumber = 10, secondNumber = (short)spoilMinutes };
        Assert.AreEqual(stage, HubScreen.StageOf(new CommandList { kindKey = 7, elapsed = (short)elapsed }, crop));
    }

    [Test]
    public void AGrowthTimeOfZeroCountsAsReady()
    {
        var crop = new KeyedItem { key = 7, firstNumber = 0, secondNumber = -1 };
        Assert.AreEqual(5, HubScreen.StageOf(new CommandList { kindKey = 7, elapsed = 0 }, crop));
    }

    [Test]
    public void TheFirstVisitChargesNothing()
    {
        BlankMap();
        GameSetup.player.Amounts[1] = 500;
        HubScreen.Visiting = true;
        hub.needsLayout = false;
        hub.Open(12, new ListWrapper(), new ListWrapper(), 0, 0, 0, 0);
        Assert.AreEqual(500, GameSetup.player.Amounts[1]);
        Assert.AreSame(hub.visitRightCommand, hub.rightCommand);
        Assert.AreEqual(HubScreen.VisitMapKind, WorldController.CurrentMapId);
    }

    // The hub's contact list offers a visit; the visited contact is not on
    // the hub's map, and its hub opens under its name with the waiting over.
    [Test]
    public void AContactIsVisitedFromTheHub()
    {
        BlankMap();
        PlayerListView.InvalidateContacts();
        hub.OnListenerCommand(16, -1);
        CollectionAssert.AreEqual(new[] { "-18:" }, Wire.Sent(), "the contact list is asked for");
        PlayerListView list = PlayerListView.GetInstance();
        Assert.AreEqual(1, list.extraCommand.id, "its rows offer the visit");
        var contact = new ListedPlayer { id = 12 };
        contact.SetName("Bo");
        PlayerListView.contacts = new ListWrapper();
        PlayerListView.contacts.AddElement(contact);
        list.focus = 0;
        list.extraCommand.Execute();
        Assert.IsNotNull(GameCanvas.activeDialog, "the visit waits for the hub");
        hub.Open(12, new ListWrapper(), new ListWrapper(), 0, 0, 0, 0);
        Assert.AreEqual("Bo", hub.ownerName);
        Assert.AreEqual(12, HubScreen.OwnerId);
        Assert.IsNull(GameCanvas.activeDialog, "the waiting ends with the hub shown");
        PlayerListView.InvalidateContacts();
    }

    // Two class-1 creatures with products waiting at one spot.
    ListWrapper CreaturesAtASpot(int penClass)
    {
        CatalogueManagerB.figureDefs.AddElement(Kind(50, penClass, 5));
        for (int i = 0; i < 2; i++)
            HubScreen.Creatures.AddElement(new AnimatedActor { Id = i + 1, KindId = 50, ProductsWaiting = 3, CareGauge = 100 });
        var spots = new ListWrapper();
        spots.AddElement(new MapPoint(100, 50, 50));
        return spots;
    }

    [Test]
    public void ACollectHeldBackDuringAVisitGoesOutOnceWhenTheVisitEnds()
    {
        ListWrapper spots = CreaturesAtASpot(1);
        HubScreen.OwnerId = 12;
        HubScreen.Visiting = HubScreen.VisitActionsAllowed = true;
        HubPet.DeferCount = 1;
        try
        {
            hub.CollectAtSpot(1, 0, spots);
            CollectionAssert.IsEmpty(Wire.Sent(), "held back while the pet is about");
            Assert.AreEqual(2, hub.deferredCollects.Size());
            hub.LeaveVisit();
            hub.LeaveVisit();
            string[] sent = Wire.Sent();
            CollectionAssert.AreEqual(new[] { "74:0000000C01", "74:0000000C02" }, sent.Where(m => m.StartsWith("74:")).ToArray());
            Assert.IsNull(hub.deferredCollects);
            Assert.IsFalse(HubScreen.Visiting);
        }
        finally
        {
            HubPet.DeferCount = 0;
            HubPet.Visiting = false;
        }
    }

    [Test]
    public void CollectingAtASpotOfTheOtherPenClassSendsNothing()
    {
        ListWrapper spots = CreaturesAtASpot(2);
        hub.CollectAtSpot(1, 0, spots);
        CollectionAssert.IsEmpty(Wire.Sent());
        Assert.AreEqual(0, ((AnimatedActor)HubScreen.Creatures.ElementAt(0)).ProductsWaiting);
        hub.CollectAtSpot(1, 5, spots);
    }

    [Test]
    public void UsingASupplyIsTrueOnceSent()
    {
        Assert.IsFalse(HubScreen.RequestUseSupply(7, 3));
        HubScreen.SupplyStock.AddElement(new TextEntry(7, 1));
        Assert.IsTrue(HubScreen.RequestUseSupply(7, 3));
        CollectionAssert.AreEqual(new[] { "65:0000004D030007" }, Wire.Sent());
    }

    [Test]
    public void StockAndCreatureUpdates()
    {
        HubScreen.ProduceStock = new ListWrapper();
        HubScreen.ProduceStock.AddElement(new TextEntry(60, 1));
        HubScreen.GoodsStock.AddElement(new TextEntry(60, 1));
        hub.OnStockSold(10, 900, 60);
        Assert.AreEqual(new[] { 0, 1, 900 }, new[] { HubScreen.ProduceStock.Size(), HubScreen.GoodsStock.Size(), GameSetup.player.Amounts[0] });

        hub.OnCreatureRemoved(0, 99, 1234);
        Assert.AreEqual(1234, GameSetup.player.Amounts[1], "stored for a creature not on the hub");

        CreaturesAtASpot(1);
        hub.OnCreatureProduce(1, 0);
        Assert.AreEqual(0, HubScreen.ProduceStock.Size(), "nothing for an amount of 0");
        hub.OnCreatureProduce(1, 4);
        hub.OnCreatureProduce(2, 1);
        Assert.AreEqual(5, HubStock.Count(HubScreen.FindProduce(50)));
    }

    [Test]
    public void TheCareTourWithHealthyCreaturesShowsItsMessage()
    {
        CreaturesAtASpot(1);
        GameCanvas.popup = new PopupView();
        CallJournal.Clear();
        hub.OnSecondaryCommandId(10);
        Assert.AreEqual(2, hub.careCursor);
        Assert.Contains("PopupView.ShowOne(\"" + HubTexts.NoCareNeeded + "\", \"OK\")", CallJournal.Entries().ToArray());
        ((AnimatedActor)HubScreen.Creatures.ElementAt(1)).Indicators[0] = true;
        hub.careCursor = 0;
        hub.OnSecondaryCommandId(10);
        Assert.AreEqual(1, hub.careCursor, "the tour stops at the creature that needs care");
        Assert.AreSame(HubScreen.CommandId29, hub.leftCommand);
    }

    [Test]
    public void ThePetMenuOffersItsFindsOnlyWhenThereAreSome()
    {
        HubScreen.Pet = new PetSite();
        hub.OpenPetMenu();
        Assert.AreEqual(new[] { 13, 14 }, CommandMenuWindow.GetInstance().entries.ToArray().Cast<Command>().Select(c => (int)c.id).ToArray());
        HubScreen.Pet.PendingFinds = 2;
        hub.OpenPetMenu();
        Assert.AreEqual(new[] { 12, 13, 14 }, CommandMenuWindow.GetInstance().entries.ToArray().Cast<Command>().Select(c => (int)c.id).ToArray());
        HubScreen.OwnerId = 12;
        CommandMenuWindow.GetInstance().entries.RemoveAllElements();
        hub.OpenPetMenu();
        Assert.AreEqual(0, CommandMenuWindow.GetInstance().entries.Size(), "not on another player's hub");
    }

    [Test]
    public void TheShopOffersEnabledSuppliesWithAPrice()
    {
        foreach (NoteEntry note in new[] { new NoteEntry { firstNumber = 111, flag = true, firstAmount = 5 },
                                           new NoteEntry { firstNumber = 112, flag = true },
                                           new NoteEntry { firstNumber = 113, flag = false, secondAmount = 5 },
                                           new NoteEntry { firstNumber = 114, flag = true, secondAmount = 9 } })
            CatalogueManagerB.noteEntries.AddElement(note);
        Assert.AreEqual(new[] { 111, 114 }, hub.BuildSupplyShopEntries().ToArray().Cast<ShopItemEntry>()
                                               .Select(c => (int)c.item.firstNumber).ToArray());
    }

    [Test]
    public void SellingAsksFirstThenSendsTheId()
    {
        hub.ConfirmSellStock(60);
        new Request63Action(60).Run();
        CollectionAssert.AreEqual(new[] { "63:003C" }, Wire.Sent());
    }

    // ---- buying by quantity ----

    static void RecordPriced(int first, int second)
    {
        var crop = new KeyedItem { key = 0x0107 };
        crop.pair[0] = (short)first;
        crop.pair[1] = (short)second;
        CatalogueManagerB.keyedItems = new[] { crop };
    }

    [TestCase("0", 10, 0, 0)]
    [TestCase("3", 10, 0, 1)]
    [TestCase("3", 10, 4, 2)]
    [TestCase("abc", 10, 0, -1)]
    [TestCase("300", 10, 0, -1)]
    [TestCase("-2", 10, 0, -1)]
    public void AQuantityOffersTheTotalsThatArePositive(string typed, int first, int second, int payments)
    {
        RecordPriced(first, second);
        GameCanvas.popup = new PopupView();
        CallJournal.Clear();
        new QuantityEnteredCallback(0x0107).OnTextEntered(typed);
        string[] shown = CallJournal.Entries().Where(e => e.StartsWith("PopupView.Show")).ToArray();
        if (payments < 0)
        {
            CollectionAssert.IsEmpty(shown, "refused");
            return;
        }
        Assert.AreEqual(1, shown.Length);
        Assert.AreEqual(payments + 1, shown[0].Split(',').Length - 1, shown[0]);
        if (payments == 1)
        {
            GameCanvas.popup.leftCommand.Execute();
            CollectionAssert.AreEqual(new[] { "62:01070301" }, Wire.Sent());
        }
        CollectionAssert.AreEqual(payments == 1 ? new[] { "62:01070301" } : new string[0], Wire.Sent());
    }

    [Test]
    public void ATotalBeyond32BitsIsRefused()
    {
        int total;
        Assert.IsTrue(HubQuantity.Total(127, 32767, out total));
        Assert.AreEqual(127 * 32767, total);
        Assert.IsFalse(HubQuantity.Total(127, int.MaxValue / 100, out total));
        NoteEntry rich = new NoteEntry { firstNumber = 120, firstAmount = int.MaxValue / 100 };
        CatalogueManagerB.noteEntries.AddElement(rich);
        GameCanvas.popup = new PopupView();
        CallJournal.Clear();
        new EntryQuantityEnteredCallback(4, 120).OnTextEntered("127");
        CollectionAssert.IsEmpty(CallJournal.Entries().Where(e => e.StartsWith("PopupView.Show")).ToArray());
    }

    static string[] Details()
    {
        return ListScreen.DetailLines.ToArray().Cast<MarqueeText>().Select(t => t.Text).ToArray();
    }

    // The row's lines once it is the selected one of its tab.
    static string[] DetailsOf(Command row, int selected)
    {
        ListScreen.ClearDetailLines();
        ListScreen.DetailDirty = true;
        ListScreen.SelectedIndex = selected;
        row.Hook();
        return Details();
    }

    [Test]
    public void OnlyTheSelectedRowWritesItsDetailLines()
    {
        HubScreen.ProduceStock = new ListWrapper();
        HubScreen.ProduceStock.AddElement(new TextEntry(6, 3) { firstText = "Corn" });
        HubScreen.GoodsStock.AddElement(new TextEntry(130, 7) { firstText = "Gold" });
        ListWrapper rows = hub.BuildStockEntries();
        ListScreen.ClearDetailLines();
        ListScreen.AddDetailLine("kept");
        ListScreen.DetailDirty = true;
        ListScreen.SelectedIndex = 1;
        ((Command)rows.ElementAt(0)).Hook();
        CollectionAssert.AreEqual(new[] { "kept" }, Details(), "the first row is not selected");
        ((Command)rows.ElementAt(1)).Hook();
        Assert.AreEqual("Gold", Details()[0], "the material follows the owned items in the tab");
    }

    [Test]
    public void EachRowDescribesWhatItStandsFor()
    {
        string coins = TextTables.unitWordA;
        GameSetup.player.Amounts[0] = 1500;
        string money = "You have: 1,500" + coins;
        var crop = new KeyedItem { name = "Corn", key = 6, firstNumber = 30, thirdNumber = 12, itemByte = 3 };
        crop.pair[0] = 40;
        CatalogueManagerB.keyedItems = new[] { crop };
        var cow = new FigureDef { id = 52, firstText = "Cow", secondText = "Gives milk.", amount = 90 };
        cow.values[0] = 500;
        cow.values[1] = 2;
        CatalogueManagerB.figureDefs.AddElement(cow);
        var ore = new NoteEntry { text = "Ore", firstNumber = 130, firstAmount = 100000, secondAmount = 3 };
        var seed = new NoteEntry { text = "Seed", firstNumber = 120, firstByte = 1 };
        CatalogueManagerB.noteEntries.AddElement(ore);
        CatalogueManagerB.noteEntries.AddElement(seed);
        for (int i = 0; i < 3; i++)
        {
            var chicken = new FigureDef { id = (sbyte)(60 + i) };
            chicken.secondByte = 1;
            CatalogueManagerB.figureDefs.AddElement(chicken);
            HubScreen.Creatures.AddElement(new AnimatedActor { KindId = (sbyte)(60 + i) });
        }
        var milk = new TextEntry(52, 4) { firstText = "Milk" };
        milk.values[1] = 25;
        var heap = new TextEntry(130, 100000);

        Assert.AreEqual(new[] { "Corn (30 min)", "Price: 40" + coins, "Yield: 3", "Sells for: 12" },
                        DetailsOf(new ShopRecordEntry("", crop, 0), 0));
        Assert.AreEqual(new[] { "Cow (90 min)", "Price: 500" + coins + " + 2" + TextTables.unitWordB, "Gives milk." },
                        DetailsOf(new ShopOfferEntry("", hub, cow, 0, 1), 1), "after the one crop");
        Assert.AreEqual(new[] { "Cow", "Owned: 4", "Worth: 100" + coins, money },
                        DetailsOf(new OwnedItemEntry("", hub, milk, 0), 0), "a product goes by its kind's name");
        Assert.AreEqual(new[] { "Ore", "Worth: 300,000" + coins + " (special)", "Worth: 10,000,000,000" + coins,
                                "Owned: 100000", money },
                        DetailsOf(new OwnedMaterialEntry("", hub, ore, heap, 0, 0), 0),
                        "both prices, the second first, worked out beyond 32 bits");
        Assert.AreEqual(new[] { "Seed", "Owned: -1" },
                        DetailsOf(new UsableItemEntry("", new TextEntry(120, 2), 0, 0), 0),
                        "three pen-1 creatures take their share of two");
    }

    [Test]
    public void ACraftReportsTheFirstMissingIngredientOnly()
    {
        var crop = new KeyedItem { name = "Corn", key = 6 };
        CatalogueManagerB.keyedItems = new[] { crop };
        CatalogueManagerB.noteEntries.AddElement(new NoteEntry { text = "Ore", firstNumber = 130 });
        var recipe = new SeriesEntry { id = 9, firstSeries = new short[] { 6, 130 }, secondSeries = new short[] { 2, 1 } };
        HubScreen.ProduceStock = new ListWrapper();
        var corn = new TextEntry(6, 1);
        HubScreen.ProduceStock.AddElement(corn);
        CallJournal.Clear();
        new CraftRecipeAction(recipe).Run();
        StringAssert.Contains("You are missing: Corn", string.Join("|", CallJournal.Entries()));
        StringAssert.DoesNotContain("Ore", string.Join("|", CallJournal.Entries()));
        CollectionAssert.IsEmpty(Wire.Sent());
        corn.values[0] = 2;
        HubScreen.GoodsStock.AddElement(new TextEntry(130, 1));
        new CraftRecipeAction(recipe).Run();
        CollectionAssert.AreEqual(new[] { "91:0009" }, Wire.Sent());
    }

    [TestCase(1, 0)]
    [TestCase(3, 2)]
    public void TheSelectedRecipeShowsItsIngredientsWithSeparators(int n, int separators)
    {
        GameCanvas.font1 = new FixedFont();
        GameCanvas.statusFont = new FixedFont();
        var recipe = new SeriesEntry { id = 9, firstSeries = new short[n], secondSeries = new short[n] };
        ListScreen.CellSize = 45;
        ListScreen.SelectedIndex = 0;
        List<string> drawn = DrawJournal(gr => new RecipeEntry(recipe, 0).DrawIcon(gr, 0, 0));
        Assert.AreEqual(separators, drawn.Count(e => e.Contains("\"+\"")), string.Join("\n", drawn));
        ListScreen.SelectedIndex = 1;
        drawn = DrawJournal(gr => new RecipeEntry(recipe, 0).DrawIcon(gr, 0, 0));
        Assert.AreEqual(0, drawn.Count(e => e.Contains("\"+\"")), "another row is selected");
    }

    // Supplies held: (id, kind, sub-kind, count).
    static void Hold(params int[][] supplies)
    {
        foreach (int[] v in supplies)
        {
            CatalogueManagerB.noteEntries.AddElement(new NoteEntry { firstNumber = (short)v[0], firstByte = (sbyte)v[1],
                                                                     secondByte = (sbyte)v[2] });
            HubScreen.SupplyStock.AddElement(new TextEntry((short)v[0], v[3]));
        }
    }

    [Test]
    public void EachCareNeedUsesTheSupplyThatServesIt()
    {
        CatalogueManagerB.figureDefs.AddElement(Kind(50, 1, 5));
        var creature = new AnimatedActor { Id = 3, KindId = 50, NeedsCare = true, CareGauge = 100 };
        HubScreen.Creatures.AddElement(creature);
        Hold(new[] { 121, 0, 0, 1 }, new[] { 120, 0, 0, 2 }, new[] { 130, 1, 5, 2 }, new[] { 131, 1, 5, 0 },
             new[] { 132, 4, 5, 1 }, new[] { 133, 1, 5, 1 }, new[] { 140, 0, 6, 1 });
        Func<ActionCallback, string[]> sent = action => {
            ServerConnection.sender.Clear();
            action.Run();
            return Wire.Sent();
        };
        CollectionAssert.AreEqual(new[] { "65:0000004D030078" }, sent(HubTargetSupply.ForNeed(0, creature)), "supply 120");
        CollectionAssert.AreEqual(new[] { "65:0000004D030079" }, sent(HubTargetSupply.ForNeed(1, creature)), "supply 121");
        CollectionAssert.AreEqual(new[] { "65:0000004D030082", "65:0000004D030085" },
                                  sent(HubTargetSupply.ForNeed(2, creature)),
                                  "every food of its pen class with some left");
        Assert.IsFalse(creature.NeedsCare);
        CollectionAssert.AreEqual(new[] { "65:0000004D03008C" }, sent(HubTargetSupply.ForNeed(3, creature)), "the tonic");

        HubScreen.SupplyStock.RemoveAllElements();
        GameCanvas.popup = new PopupView();
        CallJournal.Clear();
        for (int need = 0; need < 4; need++)
            CollectionAssert.IsEmpty(sent(HubTargetSupply.ForNeed(need, creature)));
        Assert.AreEqual(4, CallJournal.Entries().Count(e => e.Contains(HubTexts.NoSupply)), "each says nothing serves");
    }
}
