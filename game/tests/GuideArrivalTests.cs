// The guide overlay and the arrival sequence on the real engine: paging and
// stepping sequences, pointers, the hub camera steps, the held direction
// keys, counters that survive a new overlay, skipping; the vehicle's stop,
// the departure's one leave request and its waiting popup.
using System.Linq;
using NUnit.Framework;

[TestFixture]
public class GuideArrivalTests : GameFixture
{
    WorldController world;

    [SetUp]
    public void MakeWorld()
    {
        GameCanvas.font3 = new FixedFont();
        GameCanvas.canvasWidth = 800;
        GameCanvas.canvasHeight = 600;
        ScreenScale.designWidth = 800;
        ViewRoot.FontHeightA = 12;
        ViewRoot.Margin = 10;
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = 1 };
        // A map of 100 x 100 tiles, so the camera has room to aim anywhere.
        world = new WorldController();
        WorldController.MapWidth = 100;
        WorldController.MapHeight = 100;
        GameCanvas.world = world;
        MapCamera.ResetStatics();
        MapCamera.MaxX = MapCamera.MaxY = 2400;
    }

    static int Pointers(WorldController world)
    {
        return WorldController.ObjectList.OfType<GuidePointer>().Count();
    }

    [Test]
    public void TheServerBannerStandsBelowTheGuidesBox()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.font2 = new FixedFont();
        GameCanvas.toastText = "S1";
        var view = new PlayerListViewStandIn();
        GameCanvas.currentScreen = view;
        System.Func<string> banner = () => DrawJournal(canvas.PaintToast).Single(e => e.Contains("\"S1\""));
        Assert.AreEqual("DrawText(\"S1\", 240, 24, 2)", banner(), "no guide: at the top");
        var guide = new GuideOverlay();
        GameCanvas.overlayView = guide;
        GuideOverlay.ScreenGuideStep = 0;
        WorldMapView.GetInstance();
        guide.StepScreenGuide();
        GameCanvas.currentScreen = WorldMapView.Existing();
        Assert.Greater(guide.BoxBottom, 0);
        Assert.AreEqual("DrawText(\"S1\", 240, " + (guide.BoxBottom + 5 + 15 - 6) + ", 2)", banner(), "below the box");
        GameCanvas.currentScreen = view;
        Assert.AreEqual("DrawText(\"S1\", 240, 24, 2)", banner(), "a guide over another screen");
    }

    [Test]
    public void TheLastPageOfMapKind13StepsAtOnce()
    {
        WorldController.CurrentMapId = GuideOverlay.MapKindArrival;
        var guide = new GuideOverlay();
        GameCanvas.overlayView = guide;
        guide.StepScene13();
        Assert.AreEqual(1, GuideOverlay.Scene13Step);
        Assert.AreEqual(2, guide.Pages.Length);
        guide.Next();
        Assert.AreEqual(1, guide.Page);
        guide.Next();
        Assert.AreEqual(new[] { 2, 0 }, new[] { GuideOverlay.Scene13Step, guide.Page }, "stepped on at once");
        Assert.IsTrue(GuideOverlay.Active);
        Assert.AreEqual(1, Pointers(world), "step 1 points at its first target");

        // With the final pointer waiting, the box goes inactive instead.
        GuideOverlay.Waiting = true;
        guide.Next();
        guide.Next();
        Assert.AreEqual(2, GuideOverlay.Scene13Step);
        Assert.IsFalse(GuideOverlay.Active);
    }

    [Test]
    public void PointersLeaveTheMapTwoInARowIncluded()
    {
        var guide = new GuideOverlay();
        var figure = new PlayerCharacter { id = 9 };
        WorldController.AddObject(new GuidePointer(1, 2, 20));
        WorldController.AddObject(new GuidePointer(3, 4, 20));
        WorldController.AddObject(figure);
        WorldController.AddObject(new GuidePointer(5, 6, 20));
        GuideOverlay.RemovePointers();
        Assert.AreEqual(0, Pointers(world));
        CollectionAssert.Contains(WorldController.ObjectList, figure);

        // The final pointer: waiting, one pointer, the camera sent there and held.
        guide.PointAt(170, 150);
        Assert.IsTrue(GuideOverlay.Waiting);
        Assert.AreEqual(1, Pointers(world));
        Assert.IsTrue(MapCamera.FreeScroll);
        // The point is at the view's centre.
        Assert.AreEqual(new[] { 170f - GameCanvas.halfWidth, 150f - GameCanvas.viewHeight / 2 },
                        new[] { MapCamera.TargetX, MapCamera.TargetY });
    }

    [Test]
    public void AOneLineBoxIsNeverLowerThanTwoLines()
    {
        var guide = new GuideOverlay();
        guide.SetPages(new[] { "one line" });
        Assert.AreEqual(2 * 12 + 2 * 10, guide.BoxHeight);
        guide.SetPages(new[] { "a\nb\nc" });
        Assert.AreEqual(3 * 12 + 2 * 10, guide.BoxHeight);
        Assert.AreEqual(new[] { 5, 0 }, new[] { guide.BoxY, guide.Page });
    }

    [Test]
    public void TheHubSequenceMovesTheCameraWithoutAPointerAtSteps3And6()
    {
        WorldController.CurrentMapId = GuideOverlay.MapKindHub;
        var guide = new GuideOverlay();
        // (step, pointer added)
        bool[] pointer = { true, true, true, false, true, true, false };
        for (int k = 0; k < pointer.Length; k++)
        {
            int before = Pointers(world);
            CallJournal.Clear();
            MapCamera.IdleTime = 1;
            guide.StepScene24();
            Assert.AreEqual(pointer[k] ? 1 : 0, Pointers(world) - before, "step " + k);
            Assert.AreEqual(0, MapCamera.IdleTime, "the camera is sent, step " + k);
            Assert.IsNull(HubScreen.GetInstance().leftCommand);
        }
        Assert.AreEqual(7, GuideOverlay.Scene24Step);
    }

    [Test]
    public void DirectionKeysAreHeldBackOnlyWhileTheBoxIsInFront()
    {
        var screen = new PlayerListViewStandIn();
        GameCanvas.currentScreen = screen;
        var guide = new GuideOverlay();
        GameCanvas.overlayView = guide;
        guide.StepScene57(screen);
        GameCanvas.keyPressed[2] = GameCanvas.keyPressed[8] = true;
        guide.Update();
        Assert.IsFalse(GameCanvas.keyPressed[2] || GameCanvas.keyPressed[8]);
        GuideOverlay.Active = false;
        GameCanvas.keyPressed[4] = true;
        guide.Update();
        Assert.IsTrue(GameCanvas.keyPressed[4], "inactive: the keys reach the guided screen");
    }

    [Test]
    public void StepCountersSurviveANewOverlayAndSkippingEndsTheGuide()
    {
        var screen = new PlayerListViewStandIn();
        new GuideOverlay().StepScene57(screen);
        new GuideOverlay().StepScene57(screen);
        GuideOverlay.Waiting = true;
        var fresh = new GuideOverlay();
        Assert.AreEqual(2, GuideOverlay.Scene57Step, "a new overlay keeps the sequence's place");
        Assert.IsFalse(GuideOverlay.Waiting);

        GameCanvas.overlayMode = true;
        GameCanvas.overlayView = fresh;
        MapCamera.FreeScroll = true;
        new GuideSkipConfirm().Run();
        Assert.IsFalse(GameCanvas.overlayMode || MapCamera.FreeScroll);
        Assert.IsNull(GameCanvas.overlayView);
        Assert.Contains("RoomScreen.ResetCommands()", CallJournal.Entries());
    }

    // ---- the arrival sequence

    [Test]
    public void TheVehicleStopsAtTheAnchorPlus6After34Ticks()
    {
        ArrivalSequence.Anchor = new MapPoint(1000, 0);
        var arrival = new ArrivalSequence();
        arrival.Start(ArrivalSequence.Arriving);
        Assert.IsTrue(ArrivalSequence.Active);
        Assert.IsTrue(GameSetup.player.Hidden);
        Assert.AreEqual(-1, GameSetup.player.State);
        int ticks = 0;
        while (arrival.Speed > 0 && ticks < 100)
        {
            arrival.Update();
            ticks++;
        }
        Assert.AreEqual(new[] { 34, 1006 }, new[] { ticks, arrival.X });
        Assert.IsFalse(GameSetup.player.Hidden);
        Assert.AreEqual(0, GameSetup.player.State);
        Assert.IsNull(GameCanvas.overlayView, "no guide, no guide step");

        // A second start while it runs changes nothing.
        arrival.Start(ArrivalSequence.Departing);
        Assert.AreEqual(ArrivalSequence.Arriving, ArrivalSequence.Mode);
    }

    [Test]
    public void ADepartureSendsOneLeaveRequestAndEndsWaiting()
    {
        ArrivalSequence.Anchor = new MapPoint(100, 0);
        GameSetup.player.SetActionState(-1);
        var arrival = new ArrivalSequence();
        arrival.Start(ArrivalSequence.Departing);
        Assert.IsFalse(ArrivalSequence.Active, "a player who cannot act does not start it");
        GameSetup.player.SetActionState(0);
        arrival.Start(ArrivalSequence.Departing);
        for (int i = 0; i < 200 && ArrivalSequence.Active; i++)
            arrival.Update();
        Assert.IsFalse(ArrivalSequence.Active);
        CollectionAssert.AreEqual(new[] { "-1:08" }, Sent());
        Assert.IsTrue(GameSetup.player.Hidden);
        Assert.AreSame(GameCanvas.popup, GameCanvas.activeDialog, "the waiting popup");
    }

    // A map of 6 x 4 tiles whose row 2 holds a two-tile exit (graphic 139)
    // at columns 2 and 3, entered for the first time with a backdrop.
    void EnterMapWithExit(int currentMap = -1)
    {
        var bytes = new sbyte[24];
        for (int i = 0; i < bytes.Length; i++)
            bytes[i] = 1;
        bytes[2 * 6 + 2] = bytes[2 * 6 + 3] = unchecked((sbyte)139);
        WorldController.MapHeight = 4;
        WorldController.CurrentMapId = currentMap;
        WorldController.NearLayerImage = new GameImage { width = 240, height = 50 };
        GameSetup.player.State = Actor.StateIdle;
        world.LoadMapData(new DataInput(bytes), 1, true);
    }

    static string[] Sent()
    {
        return ServerConnection.sender.Snapshot().Select(m => m.command + ":" +
            string.Join("", m.GetPayload().Select(b => ((byte)b).ToString("X2")).ToArray())).ToArray();
    }

    // The world starts the scene from the map's exit and runs it in its own
    // update; the exit's tile action starts the departure.
    [Test]
    public void TheWorldRunsTheSceneFromTheMapsExit()
    {
        EnterMapWithExit();
        PlayerCharacter me = GameSetup.player;
        Assert.IsTrue(ArrivalSequence.Active, "the first entry meets the exit");
        Assert.AreEqual(new[] { 60, 36 }, new[] { ArrivalSequence.Anchor.x, ArrivalSequence.Anchor.y },
                        "the first exit tile, half a tile above its row");
        Assert.AreEqual(new[] { 72, 12 }, new[] { me.X, me.Y }, "placed at the exit, then lifted by a tile");
        Assert.IsTrue(me.Hidden);

        // The others see the player at the exit while the scene runs.
        MapScreen.SendOwnPosition();
        string[] report = Sent();
        Assert.AreEqual(1, report.Length);
        StringAssert.StartsWith("54:003C0024", report[0]);
        ServerConnection.sender.Clear();

        int ticks = 0;
        while (ArrivalSequence.Direction == 1 && ticks < 100)
        {
            world.Update();
            ticks++;
        }
        Assert.AreEqual(new[] { 34, 66 }, new[] { ticks, WorldController.Arrival.X }, "stopped at the anchor + 6");
        Assert.IsFalse(me.Hidden);
        for (int i = 0; i < 300 && ArrivalSequence.Active; i++)
            world.Update();
        Assert.IsFalse(ArrivalSequence.Active, "driven off the screen");
        Assert.IsNull(GameCanvas.activeDialog, "an arrival ends without the waiting popup");

        // A later entry (the map id is known now) does not start it again.
        EnterMapWithExit(0);
        Assert.IsFalse(ArrivalSequence.Active);

        // Stepping onto the exit takes the player away.
        Assert.IsTrue(world.ActivateTileAt(2 * 24 + 5, 2 * 24 + 5));
        Assert.IsTrue(ArrivalSequence.Active);
        Assert.AreEqual(ArrivalSequence.Departing, ArrivalSequence.Mode);
        for (int i = 0; i < 300 && ArrivalSequence.Active; i++)
            world.Update();
        Assert.IsFalse(ArrivalSequence.Active);
        CollectionAssert.AreEqual(new[] { "-1:08" }, Sent().Where(t => !t.StartsWith("54:")).ToArray());
        Assert.AreSame(GameCanvas.popup, GameCanvas.activeDialog, "the waiting popup");
    }
}
