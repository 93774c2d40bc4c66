// The map world on the real engine: the tile classes and look-ups, path
// search and walking over text grids, the object lists, the night rule and
// tile size of map entry, and custom tile sheets.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class WorldTests : GameFixture
{
    WorldController world;

    [SetUp]
    public void MakeWorld()
    {
        world = new WorldController();
        GameCanvas.world = world;
        GameSetup.player = new PlayerCharacter();
        GameCanvas.popup = new PopupView();
        HubScreen.OwnerId = 0;
    }

    // A grid of text rows: '.' open ground, '#' void, 'D' a door (code 10);
    // 'S' (open ground) is where the player stands, 'G' the goal (its code is
    // the character below it in `goalCode`).
    void Grid(params string[] rows)
    {
        WorldController.MapWidth = (short)rows[0].Length;
        WorldController.MapHeight = (short)rows.Length;
        string all = string.Concat(rows);
        WorldController.TileCodes = all.Select(c => (sbyte)(c == '#' ? 88 : c == 'D' ? 10 : 80)).ToArray();
        WorldController.GroundTiles = new short[all.Length];
        world.AllocatePathGrids();
    }

    [Test]
    public void TileCodeClasses()
    {
        // code, walkable, enterable goal, step-blocking, passable, passable while walking a path
        int[][] table = {
            new[] { -126, 0, 0, 0, 0, 0 }, new[] { -125, 1, 1, 1, 0, 0 }, new[] { -1, 1, 1, 1, 0, 0 },
            new[] { 0, 1, 0, 0, 0, 0 }, new[] { 9, 1, 0, 0, 0, 0 }, new[] { 10, 0, 1, 1, 0, 0 },
            new[] { 19, 0, 1, 1, 0, 0 }, new[] { 20, 0, 0, 0, 0, 0 }, new[] { 51, 1, 0, 0, 1, 1 },
            new[] { 67, 0, 1, 0, 0, 1 }, new[] { 79, 0, 1, 0, 0, 1 }, new[] { 80, 0, 0, 0, 1, 1 },
            new[] { 81, 0, 1, 0, 0, 1 }, new[] { 88, 0, 0, 0, 0, 0 }, new[] { 92, 0, 1, 0, 0, 1 },
            new[] { 112, 1, 0, 0, 0, 0 }, new[] { 113, 0, 0, 0, 0, 0 },
        };
        foreach (int[] row in table)
        {
            int code = row[0];
            Assert.AreEqual(row[1] == 1, WorldController.IsWalkableCode(code), "walkable " + code);
            Assert.AreEqual(row[2] == 1, WorldController.IsEnterableCode(code), "enterable " + code);
            Assert.AreEqual(row[3] == 1, WorldController.IsBlockingStepCode(code), "step-blocking " + code);
            GameSetup.player.InteractionKind = 0;
            Assert.AreEqual(row[4] == 1, WorldController.IsPassableCode(code), "passable " + code);
            GameSetup.player.InteractionKind = -5;
            Assert.AreEqual(row[5] == 1, WorldController.IsPassableCode(code), "passable on a path " + code);
        }
    }

    [Test]
    public void LookUpsOutsideTheMap()
    {
        Grid("..#", "D..");
        int right = WorldController.MapWidth * WorldController.TileSize;
        Assert.AreEqual(-2, WorldController.TileCodeAtPixel(-1, 5));
        Assert.AreEqual(-2, WorldController.TileCodeAtPixel(right, 5), "one pixel right of the map");
        Assert.AreEqual(88, WorldController.TileCodeAtPixel(right - 1, 5));
        Assert.AreEqual(10, WorldController.TileCodeAtPixel(0, 24));
        Assert.AreEqual(-2, WorldController.TileCodeAtPixel(0, 48), "below the map");
        Assert.AreEqual(-1, WorldController.TileAt(right, 0));
        Assert.AreEqual(-3, WorldController.TileAt(0, -24), "a row above the map is a negative index");
        Assert.AreEqual(48, WorldController.TileLeft(5));
        Assert.AreEqual(24, WorldController.TileTop(5));
    }

    // Walks the path found from the player's tile to a tapped point and
    // returns the step targets, the player arriving at each one in turn.
    List<string> Walk(int startX, int startY, int tapX, int tapY)
    {
        PlayerCharacter me = GameSetup.player;
        me.SetPosition(startX, startY);
        world.StartWalkTo(tapX, tapY);
        var trace = new List<string>();
        for (int frame = 0; frame < 50 && me.InteractionKind == -5; frame++)
        {
            world.StepAlongPath();
            if (me.TargetX != me.X || me.TargetY != me.Y)
                trace.Add(me.TargetX + "," + me.TargetY);
            me.SetPosition(me.TargetX, me.TargetY);
        }
        return trace;
    }

    short[] Path() { return world.PathTiles.Take(world.PathLength).ToArray(); }

    [Test]
    public void ADoorGoalIsReachedAndTheStartComesBackIntoTheQueue()
    {
        Grid("S.#",
             "#.D");
        List<string> trace = Walk(12, 12, 60, 36);
        // Goal first: (2,1), (1,1), (1,0) and the start (0,0), which the
        // search met again from (1,0) before it reached the goal.
        CollectionAssert.AreEqual(new short[] { 258, 257, 1, 0 }, Path());
        CollectionAssert.AreEqual(new short[] { 0, 1, 0, 257, 258 }, world.SearchQueue.Take(5).ToArray());
        // The last step onto the door tile is skipped: a door blocks stepping
        // until its tile action runs.
        CollectionAssert.AreEqual(new[] { "36,12", "36,33" }, trace);
        Assert.AreEqual(0, GameSetup.player.InteractionKind);
        Assert.AreEqual(-1, WorldController.DestinationFacing);
    }

    [Test]
    public void AGoalWalledInIsNoPathEvenWhenTheQueueFills()
    {
        // The open tiles and the start met again fill the queue before the
        // goal (a wall) is reached: no path, no step.
        Grid("S.",
             ".#");
        Assert.IsFalse(world.FindPath(0, 0, 1, 1));
        Assert.AreEqual(0, world.PathLength);
        Assert.AreEqual(0, WorldController.PathStep);
        CollectionAssert.IsEmpty(Walk(12, 12, 36, 36));
        Assert.AreEqual(12, GameSetup.player.X);
        Assert.AreEqual(-1, WorldController.DestinationFacing);
    }

    [Test]
    public void ATapOnTheOwnTileMovesWithoutASearch()
    {
        Grid("S.", "..");
        GameSetup.player.SetPosition(12, 12);
        world.StartWalkTo(20, 18);
        Assert.AreEqual(10, GameSetup.player.TargetX);
        Assert.AreEqual(9, GameSetup.player.TargetY);
        Assert.AreEqual(0, world.PathLength);
        Assert.AreEqual(0, WorldController.PathStep);
    }

    [Test]
    public void AWalkEndsOnTheTappedPoint()
    {
        Grid("S...",
             "##..",
             "....");
        List<string> trace = Walk(12, 12, 77, 58);
        CollectionAssert.AreEqual(new short[] { 515, 259, 3, 2, 1, 0 }, Path());
        // Inside the goal's column the walk keeps to the tapped offset; the
        // last step ends on the tapped point.
        CollectionAssert.AreEqual(new[] { "36,12", "60,12", "74,12", "74,36", "77,58" }, trace);
    }

    // Both ways of reading the path back give the same path, and the one
    // used is linear in the queue length.
    [Test]
    public void BothPathReconstructionsAgree()
    {
        Grid("S......", ".#####.", ".#...#.", "...#...");
        Assert.IsTrue(world.FindPath(0, 0, 4, 2));
        int count = world.SearchQueue.Length;
        while (count > 1 && world.SearchQueue[count - 1] == 0)
            count--;
        var scanned = new short[world.SearchQueue.Length];
        int n = PathSearch.ReconstructByScan(world.SearchQueue, world.SearchParents, count, scanned);
        CollectionAssert.AreEqual(Path(), scanned.Take(n).ToArray());
    }

    [Test]
    public void FindingAndRemovingObjects()
    {
        var player = new PlayerCharacter { Id = 7 };
        var other = new Actor { Id = 7, Kind = 3 };
        WorldController.ObjectList.AddElement(other);
        WorldController.AddObject(player);
        Assert.AreSame(player, WorldController.FindPlayerById(7), "kind 3 with the same id is skipped");
        Assert.AreSame(other, WorldController.FindObjectById(7));
        Assert.IsNull(WorldController.FindPlayerById(8));

        WorldController.CurrentTarget = player;
        WorldController.RemoveObject(player);
        Assert.IsNull(WorldController.CurrentTarget);
        WorldController.RemoveObject(player);

        // The special item is a part-drawn catalogue item: it walks beside its owner.
        CatalogueManagerA.templates = new ObjectTemplate[301];
        CatalogueManagerA.templates[300] = new FigureTemplate { id = 300, firstAttribute = -1 };
        var owner = new PlayerCharacter { Id = 9, SpecialItemId = 300 };
        WorldController.AddObject(owner);
        Assert.AreSame(owner, WorldController.FindCompanionByOwnerId(9).Owner);
        CatalogueManagerA.templates = null;
        WorldController.RemoveObjectWithLinked(owner);
        WorldController.RemoveObjectWithLinked(other);
        Assert.AreEqual(0, WorldController.ObjectList.Size());
    }

    [Test]
    public void SortingByFeetSwapsOnlyGreaterY()
    {
        var a = new MapMarker(0, 30);
        var b = new MapMarker(0, 10);
        var c = new MapMarker(0, 30);
        var list = new ListWrapper();
        foreach (var m in new[] { a, c, b })
            list.AddElement(m);
        WorldController.SortObjects(list);
        // b and a exchange places, which puts c ahead of a: equal y keep no order.
        CollectionAssert.AreEqual(new object[] { b, c, a }, list.ToArray());
    }

    [Test]
    public void WeatherRetiresTheRunningEffects()
    {
        WorldController.SetWeather(3);
        var first = (MapEffect)GameCanvas.canvasEffects[0];
        WorldController.SetWeather(-1);
        Assert.IsTrue(first.finished);
        Assert.AreEqual(1, GameCanvas.canvasEffects.Count);
        Assert.AreEqual(-1, WorldController.WeatherKind);
    }

    [Test]
    public void NightFromSixInTheEveningToSixInTheMorning()
    {
        var cases = new[] { new { hour = 17, minute = 59, night = false }, new { hour = 18, minute = 0, night = true },
                            new { hour = 5, minute = 59, night = true }, new { hour = 6, minute = 0, night = false } };
        foreach (var c in cases)
        {
            WorldController.LocalTime = () => new DateTime(2026, 12, 18, c.hour, c.minute, 0);
            world.EnterMap(5);
            Assert.AreEqual(c.night, WorldController.NightMode, c.hour + ":" + c.minute);
            Assert.AreEqual(4, WorldController.CurrentMapId);
        }
    }

    [Test]
    public void TheRaceMapHasSmallTilesAndTheNextMapNot()
    {
        world.EnterMap(WorldController.RaceMapNumber);
        Assert.AreEqual(12, WorldController.TileSize);
        world.EnterMap(3);
        Assert.AreEqual(24, WorldController.TileSize);
    }

    [Test]
    public void AMapFileOfAnUnusableSizeChangesNothing()
    {
        Grid("..", "D.");
        short[] ground = WorldController.GroundTiles;
        sbyte[] codes = WorldController.TileCodes;
        foreach (int bytes in new[] { 256 * 2, 1 })
        {
            world.LoadMapData(new DataInput(new sbyte[bytes]), 3, true);
            Assert.AreEqual(2, WorldController.MapWidth, bytes + " bytes");
            Assert.AreSame(ground, WorldController.GroundTiles);
            Assert.AreSame(codes, WorldController.TileCodes);
            Assert.AreEqual(10, WorldController.TileCodes[2]);
        }
        world.LoadMapData(new DataInput(new sbyte[7]), 3, true);
        Assert.AreEqual(3, WorldController.MapWidth, "three tiles a row");
    }

    // A sheet of four frame rows: graphics 0-3 walkable, 4-7 blocking, then
    // special numbers from 8 on.
    [Test]
    public void ACustomSheetTranslatesItsGraphics()
    {
        ConnectToSilentServer();
        WorldController.MapWidth = 4;
        WorldController.MapHeight = 2;
        // u = 14 twice (column labels), u = 5 twice (a portal), u = 130 (no counter).
        WorldController.GroundTiles = new short[] { 0, 5, 22, 22, 3, 138, 13, 13 };
        MapScreen.currentMap = 40;
        MapScreen.markerGraphics = new short[] { -1, -1, -1, -1, 777 };
        WorldController.CurrentMapId = 2;
        var sheet = new SpriteSheet(new GameImage { width = 96, height = 96 }, 24, 24);
        Assert.AreEqual(4, sheet.rows);
        Assert.IsTrue(world.RebuildCustomMap(sheet, 7));

        CollectionAssert.AreEqual(new sbyte[] { 80, 88, 74, 74, 80, 88, -120, -120 }, WorldController.TileCodes);
        // Drawn: the sheet's graphics, 33 for u = 14, the left neighbour's for the portal.
        CollectionAssert.AreEqual(new short[] { 0, 5, 33, 33, 3, 138, 138, 138 }, WorldController.GroundTiles);
        Assert.IsTrue(WorldController.ColumnLabelsFlag);
        Assert.AreEqual(7, WorldController.SpecialMode);
        Assert.AreEqual(40, WorldController.CurrentMapId);
        MapObject[] markers = WorldController.MarkerList.ToArray().Cast<MapObject>().ToArray();
        Assert.AreEqual(2, markers.OfType<MapLabel>().Count(), "one run label for u = 14, one for the portal");
        MapSpriteMarker sprite = markers.OfType<MapSpriteMarker>().Single();
        Assert.AreEqual(777, sprite.graphic);
        Assert.AreEqual(2 * 24 + 24, sprite.x, "the run's middle");
        Assert.AreEqual(24 + 20, sprite.y);
        // The map is announced: map 40, entry -1, the saved position (0, 0).
        CollectionAssert.AreEqual(new[] { "50:28FF00000000" }, Wire.Sent());
    }

    [Test]
    public void UndecodableSheetBytesKeepTheMap()
    {
        Grid("..", "..");
        GameCanvas.busyState = 0;
        world.UseCustomTileSheet(3, new sbyte[] { 1, 2, 3 });
        Assert.AreEqual(-1, WorldController.SpecialMode);
        Assert.AreEqual(80, WorldController.TileCodes[0]);
        Assert.AreEqual(1, GameCanvas.busyState, "the loading ends");
    }

    // ---- drawing

    // A map object that writes its paint into the journal.
    class Probe : MapObject
    {
        readonly string name;
        public Probe(string name, int y) { this.name = name; this.y = y; }
        public override void Paint(Graphics2D g) { g.Note("Paint", name); }
    }

    static Graphics2D Journal() { return new Graphics2D { journal = new List<string>() }; }

    // Draws into the journal inside the next repaint pass, as the canvas does.
    Graphics2D Painted(Action<Graphics2D> paint)
    {
        Graphics2D g = Journal();
        var probe = AddScript<GamePaintProbe>();
        probe.action = e => {
            if (e.type == KavraEngine.EventType.Repaint)
                paint(g);
        };
        TestHost.RunFrames(1);
        probe.action = null;
        return g;
    }

    [Test]
    public void ObjectsMarkersAndMoversMergeInYOrder()
    {
        WorldController.ObjectList.AddElement(new Probe("object 5", 5));
        WorldController.ObjectList.AddElement(new Probe("object 9", 9));
        WorldController.MarkerList.AddElement(new Probe("marker 5", 5));
        WorldController.MarkerList.AddElement(new Probe("marker 20", 20));
        WorldController.MoverList.AddElement(new Probe("mover 5", 5));
        // Past the sentinels' y: still drawn once, and the merge ends.
        WorldController.MoverList.AddElement(new Probe("mover 12000", 12000));
        Graphics2D g = Painted(gr => world.DrawObjects(gr));
        CollectionAssert.AreEqual(new[] { "Paint(\"mover 5\")", "Paint(\"marker 5\")", "Paint(\"object 5\")",
                                          "Paint(\"object 9\")", "Paint(\"marker 20\")", "Paint(\"mover 12000\")" },
                                  g.journal);
    }

    static GameImage Image(string name, int width, int height)
    {
        return new GameImage { name = name, width = width, height = height };
    }

    [Test]
    public void PictureStripsOverlapByTwoFromOnePixelLeft()
    {
        WorldController.MapHeight = 8;
        GameCanvas.canvasWidth = 640;
        WorldController.DecorImages = new[] { Image("a", 100, 50) };
        Graphics2D g = Painted(gr => world.DrawDecorStrips(gr, 10));
        CollectionAssert.AreEqual(new[] { "DrawImage(\"a\", 10, 142, 0)" }, g.journal, "one strip at x0");
        WorldController.DecorImages = new[] { Image("a", 100, 50), Image("b", 100, 60), Image("c", 100, 50) };
        g = Painted(gr => world.DrawDecorStrips(gr, 10));
        CollectionAssert.AreEqual(new[] { "DrawImage(\"a\", 9, 142, 0)", "DrawImage(\"b\", 107, 132, 0)",
                                          "DrawImage(\"c\", 205, 142, 0)" }, g.journal);
        MapCamera.X = 400;
        g = Painted(gr => world.DrawDecorStrips(gr, 10));
        CollectionAssert.IsEmpty(g.journal, "left of the view");
        Assert.AreEqual(3, world.CulledCount);
    }

    [Test]
    public void BackdropLayersMoveAtTheirOwnSpeeds()
    {
        GameCanvas.canvasWidth = 100;
        GameCanvas.viewHeight = GameCanvas.canvasHeight = 80;
        WorldController.NearLayerImage = Image("near", 200, 40);
        world.FarLayerImage = Image("far", 200, 30);
        world.CloudImages = new[] { Image("cloud0", 100, 10), Image("cloud1", 100, 10) };
        world.CloudPoints = new[] { new MapPoint(0, -5, 0), new MapPoint(0, -9, 1) };
        MapCamera.X = 300;
        Graphics2D g = Painted(gr => world.DrawBackdrop(gr));
        var drawn = g.journal.Where(e => e.StartsWith("DrawImage")).ToList();
        // Far at 300 (less one pixel of overlap), the clouds of kind 1 behind
        // those of kind 0 at 257 and 225, the near layer at 180 (less one).
        CollectionAssert.AreEqual(new[] {
            "DrawImage(\"far\", 299, -30, 0)", "DrawImage(\"far\", 497, -30, 0)",
            "DrawImage(\"cloud1\", 257, -9, 0)", "DrawImage(\"cloud0\", 225, -5, 0)",
            "DrawImage(\"near\", 179, -40, 0)", "DrawImage(\"near\", 377, -40, 0)" }, drawn);

        WorldController.NearLayerImage = null;
        g = Painted(gr => world.DrawBackdrop(gr));
        CollectionAssert.AreEqual(new[] { "SetColor(0x000001)", "FillRect(300, 0, 100, 80)" }, g.journal,
                                  "no near layer: the near-black fill only");
    }

    [Test]
    public void GroundTilesAndTheDestinationMarker()
    {
        Grid("..", "..");
        WorldController.GroundTiles = new short[] { 0, -1, 5, 2 };
        WorldController.GroundSheet = new SpriteSheet(Image("sheet", 48, 96), 24, 24);
        GameCanvas.canvasWidth = 640;
        GameCanvas.viewHeight = 480;
        Graphics2D g = Painted(gr => world.DrawGround(gr));
        // Graphic g at column g / 4 and row g % 4 of the sheet; -1 leaves the tile empty.
        CollectionAssert.AreEqual(new[] { "DrawRegion(\"sheet\", 0, 0, 24, 24, 0, 0, 0, 0)",
                                          "DrawRegion(\"sheet\", 24, 24, 24, 24, 0, 0, 24, 0)",
                                          "DrawRegion(\"sheet\", 0, 48, 24, 24, 0, 24, 24, 0)" }, g.journal);
        WorldController.DestinationSheet = new SpriteSheet(Image("dest", 32, 110), 32, 11);
        WorldController.DestinationFacing = Actor.FacingLeft;
        WorldController.DestinationPoint = new MapPoint(50, 60, 7);
        g = Painted(gr => world.DrawDestinationMarker(gr));
        CollectionAssert.IsEmpty(g.journal, "not while no path step is left");
        WorldController.PathStep = 2;
        g = Painted(world.DrawDestinationMarker);
        CollectionAssert.AreEqual(new[] { "DrawRegion(\"dest\", 0, 33, 32, 11, 2, 50, 60, 3)" }, g.journal);
    }

    // ---- the map screen

    [Test]
    public void ANoticeSlidesInHalvingItsDistance()
    {
        GameCanvas.canvasWidth = 640;
        MapScreen screen = MapScreen.GetInstance();
        screen.AddNotice("one");
        screen.AddNotice("two");
        var xs = new List<int>();
        for (int i = 0; i <= 11; i++)
        {
            xs.Add(screen.NoticeX());
            screen.StepNotices();
        }
        CollectionAssert.AreEqual(new[] { 643, 323, 163, 83, 43, 23, 13, 8, 5, 4, 3, 3 }, xs);
        for (int i = 12; i < 120; i++)
            screen.StepNotices();
        Assert.AreEqual("two", screen.notices.ElementAt(0), "the first for 120 frames");
        Assert.AreEqual(120, screen.noticeTimer, "the second starts afresh");
        for (int i = 0; i < 120; i++)
            screen.StepNotices();
        Assert.AreEqual(0, screen.notices.Size());
        Assert.AreEqual(0, screen.noticeTimer);
    }

    [Test]
    public void TheSoftKeysFollowTheTarget()
    {
        MapScreen screen = MapScreen.GetInstance();
        var npc = new PlayerCharacter { Id = 2000000001, Name = "Marketeer" };
        WorldController.CurrentTarget = npc;
        MapScreen.selectedPlayer = npc;
        screen.RefreshSoftKeys();
        Assert.AreSame(screen.talkCommand, screen.middleCommand);
        Assert.AreSame(WorldController.NextTargetCommand, screen.rightCommand);
        Assert.AreEqual("Marketee..", WorldController.NextTargetCommand.caption, "9 characters cut to 8");
        npc.Id = 2000000000;
        npc.Name = "Eightchr";
        screen.RefreshSoftKeys();
        Assert.IsNull(screen.middleCommand, "exactly 2,000,000,000 is a player");
        Assert.AreEqual("Eightchr", WorldController.NextTargetCommand.caption);
        WorldController.CurrentTarget = null;
        screen.RefreshSoftKeys();
        Assert.IsNull(screen.rightCommand);
        var other = new Command("other", (sbyte)9);
        screen.rightCommand = other;
        screen.RefreshSoftKeys();
        Assert.AreSame(other, screen.rightCommand, "a key another screen set stays");
    }

    // ---- map touch

    // One frame of the canvas's pointer: pressed, held and released flags
    // and the current position, then the world's touch step.
    void Frame(bool pressed, bool held, bool released, int x, int y)
    {
        SetPointer(pressed, held, released, x, y);
        world.HandleMapTap();
    }

    // A wide open map (100 x 8 tiles) on a 640 x 480 canvas, the camera at
    // x 500 of at most 1000, the player at (560, 100).
    void OpenField()
    {
        Grid(Enumerable.Repeat(new string('.', 100), 8).ToArray());
        GameCanvas.canvasWidth = 640;
        GameCanvas.canvasHeight = GameCanvas.viewHeight = 480;
        MapCamera.X = MapCamera.TargetX = 500;
        MapCamera.MaxX = 1000;
        MapCamera.MaxY = 0;
        GameSetup.player.SetPosition(560, 100);
    }

    [Test]
    public void TwoFingersAreIgnored()
    {
        OpenField();
        TestHost.Touch(0, 0, 100, 100);
        TestHost.Touch(1, 0, 200, 100);
        TestHost.RunFrames(1);
        try
        {
            Assert.AreEqual(2, KavraEngine.Input.touchCount);
            Frame(true, true, false, 100, 100);
            Assert.IsFalse(world.Dragging);
            Assert.IsTrue(GameCanvas.pointerPressedNow, "the press is left for others");
        }
        finally
        {
            TestHost.Touch(0, 3, 100, 100);
            TestHost.Touch(1, 3, 200, 100);
            TestHost.RunFrames(1);
        }
    }

    [Test]
    public void APressOutsideTheCanvasDoesNotDrag()
    {
        OpenField();
        Frame(true, true, false, 700, 100);
        Assert.IsFalse(world.Dragging);
        Frame(false, true, false, 600, 100);
        Assert.AreEqual(500, MapCamera.X);
    }

    [Test]
    public void ADragMovesTheCameraAndAQuickReleaseFlings()
    {
        OpenField();
        Frame(true, true, false, 300, 100);
        for (int x = 280; x >= 200; x -= 20)
            Frame(false, true, false, x, 100);
        Assert.AreEqual(600, MapCamera.X, "100 pixels dragged left");
        Frame(false, false, true, 150, 100);
        Assert.IsTrue(MapCamera.Flicking);
        Assert.Greater(MapCamera.FlingX, 0f);
        Assert.AreEqual(0, GameSetup.player.InteractionKind, "a drag is no tap");
    }

    [Test]
    public void AFlingNeedsFewerThanTwentyFramesSinceTheSample()
    {
        foreach (int age in new[] { 19, 20 })
        {
            OpenField();
            MapCamera.FlingX = 0f;
            MapCamera.Flicking = false;
            world.TouchFrame = 100;
            Frame(true, true, false, 300, 100);
            Frame(false, true, false, 200, 100);
            // The last sample taken `age` frames before the release.
            world.SampleX = 200;
            world.SampleFrameX = world.SampleFrameY = world.TouchFrame + 1 - age;
            Frame(false, false, true, 150, 100);
            Assert.AreEqual(age < 20, MapCamera.FlingX > 0f, age + " frames");
        }
    }

    [Test]
    public void ALongHoldReleasedInPlaceIsATap()
    {
        OpenField();
        Frame(true, true, false, 100, 50);
        for (int i = 0; i < 100; i++)
            Frame(false, true, false, 100 + (i % 3) * 7, 50 + 19);
        Frame(false, false, true, 119, 69);
        // The camera followed the finger 19 pixels up while it was held.
        Assert.AreEqual(-19, MapCamera.Y);
        Assert.AreEqual(619, WorldController.DestinationPoint.x, "the tap point on the map");
        Assert.AreEqual(50, WorldController.DestinationPoint.y);
        Assert.AreEqual(-5, GameSetup.player.InteractionKind);
        Assert.Greater(WorldController.PathStep, 0, "the walk started");
    }

    [Test]
    public void MarkersTakeTheTapOnlyWithATappableCode()
    {
        foreach (int code in new[] { 29, 57 })
        {
            OpenField();
            WorldController.MarkerList.RemoveAllElements();
            var marker = new MapMarker(846, 610, 60, 0, 0) { actionCode = code, width = 20, height = 20 };
            WorldController.MarkerList.AddElement(marker);
            Frame(true, true, false, 112, 50);
            Frame(false, false, true, 112, 50);
            if (code == 29)
            {
                Assert.AreEqual(new[] { 610, 56 }, new[] { WorldController.DestinationPoint.x, WorldController.DestinationPoint.y });
                Assert.IsFalse(GameCanvas.pointerReleasedNow, "the marker consumed the release");
            }
            else
                Assert.AreEqual(new[] { 612, 50 }, new[] { WorldController.DestinationPoint.x, WorldController.DestinationPoint.y },
                                "a non-tappable marker walks to the tapped point");
        }
    }

    [Test]
    public void ATapAboveTheMapLandsInTheFirstRow()
    {
        OpenField();
        MapCamera.Y = -100;
        Frame(true, true, false, 100, 40);
        Frame(false, false, true, 100, 40);
        Assert.AreEqual(24 + 12, WorldController.DestinationPoint.y);
        Assert.AreEqual(80, world.TappedCode);
    }

    // ---- targets and actions

    [Test]
    public void TargetsSkipCompanionsAndWhatIsOutOfRange()
    {
        WorldController.CurrentMapId = 3;
        GameSetup.player.SetPosition(100, 100);
        var owner = new PlayerCharacter { Id = 4 };
        var companion = new CompanionActor(owner);
        Assert.AreEqual(MapObject.KindCompanion, companion.kind);
        companion.SetPosition(110, 100);
        var far = new Actor { Id = 5, Kind = 3 };
        far.SetPosition(100 + 72, 100);
        var near = new Actor { Id = 6, Kind = 3 };
        near.SetPosition(100, 100 - 71);
        foreach (Actor a in new Actor[] { GameSetup.player, companion, far, near })
            WorldController.ObjectList.AddElement(a);
        WorldController.RefreshTarget();
        Assert.AreSame(near, WorldController.CurrentTarget, "not the companion, not three tiles away");
        new NextTargetAction().Run();
        Assert.AreSame(near, WorldController.CurrentTarget, "the only one keeps the target");
        near.SetPosition(100, 100 - 72);
        WorldController.RefreshTarget();
        Assert.IsNull(WorldController.CurrentTarget, "exactly three tiles is out of range");

        var placing = new PlayerCharacter { Id = 7, placedFlag = 1 };
        placing.SetPosition(110, 110);
        WorldController.ObjectList.AddElement(placing);
        WorldController.ObjectList.AddElement(new Actor { Id = 8, Kind = 3, X = 105, Y = 105 });
        WorldController.RefreshTarget();
        Assert.IsNull(WorldController.CurrentTarget, "a player being placed stops the search untaken");
    }

    [Test]
    public void TheReturnQuestionsAction()
    {
        WorldController.CurrentMapId = 108;
        WorldController.TravelSavedX = 0x0102;
        WorldController.TravelSavedY = 0x0304;
        new ReturnRequestAction().Run();
        WorldController.CurrentMapId = 20;
        new ReturnRequestAction().Run();
        CollectionAssert.AreEqual(new[] { "50:09FF01020304", "-1:09" }, Wire.Sent());
    }

    [Test]
    public void LinkEntriesOpenOnlyWebAddressesAndTextOnlyValidNumbers()
    {
        TestLog.Begin();
        new LinkEntryAction(new LinkEntry { address = "javascript:alert(1)" }).Run();
        new LinkEntryAction(new LinkEntry { address = "https://example.org/a" }).Run();
        new LinkEntryAction(new LinkEntry { address = "", message = "hi", number = "12;rm" }).Run();
        new LinkEntryAction(new LinkEntry { address = "https://example.org/b", requestId = 77 }).Run();
        string log = string.Join("\n", TestLog.Messages());
        TestLog.End();
        StringAssert.Contains("not an http or https address", log);
        StringAssert.Contains("https://example.org/a", log);
        StringAssert.DoesNotContain("example.org/b", log, "a request id never opens the address");
        StringAssert.Contains("not a phone number", log);
        CollectionAssert.AreEqual(new[] { "-49:4D" }, Wire.Sent());
        new LinkEntryAction(new LinkEntry { message = "hello", number = "+4412" }).Run();
        Assert.Contains("PopupView.ShowTwo(\"hello (+4412)\", \"Yes\", none)", CallJournal.Entries(),
                        "the number and the text are shown before sending");
    }

    // ---- tile actions

    // The requests a tile action sends when the player steps onto a tile
    // with the given code.
    string[] StepOnto(int code)
    {
        Grid("..", "..");
        WorldController.TileCodes[3] = (sbyte)code;
        ServerConnection.sender.Clear();
        Assert.IsTrue(world.ActivateTileAt(30, 30), "code " + code);
        return Wire.Sent();
    }

    [Test]
    public void TileActionsSendTheirRequests()
    {
        GameSetup.player.SetPosition(0x0102, 0x0304);
        GameSetup.player.Facing = Actor.FacingLeft;
        CollectionAssert.AreEqual(new[] { "-95:0000007A" }, StepOnto(-3), "a portal");
        Assert.AreEqual(-3, WorldController.LastTileAction);
        WorldController.TravelSavedX = 7;
        WorldController.TravelSavedY = 8;
        CollectionAssert.AreEqual(new[] { "54:0102030402", "50:05FF00070008" }, StepOnto(5), "travel");
        WorldController.CurrentMapId = 108;
        CollectionAssert.AreEqual(new[] { "-61:00000001" }, StepOnto(89));
        WorldController.CurrentMapId = 13;
        CollectionAssert.AreEqual(new[] { "-61:00000002" }, StepOnto(89));

        // A seat (on the second map screen, state 9): placed on the tile,
        // reported, seated; nothing when seated.
        GameSetup.gameState = 9;
        CollectionAssert.AreEqual(new[] { "54:0026001D02", "57:0E" }, StepOnto(112));
        Assert.AreEqual(new[] { 0x0102, 0x0304 }, new[] { RoomScreen.standX, RoomScreen.standY });
        Assert.AreEqual(WorldController.SeatedState, GameSetup.player.State);
        CollectionAssert.IsEmpty(StepOnto(112), "already seated");

        Grid("..", "..");
        Assert.IsFalse(world.ActivateTileAt(-1, 5), "outside the map");
        Assert.IsFalse(world.ActivateTileAt(5, 5), "open ground has no action");
        CollectionAssert.IsEmpty(Wire.Sent());
    }

    [Test]
    public void ThePositionReportIsSilentInStateEightAndDuringTheSequence()
    {
        GameSetup.gameState = 8;
        MapScreen.SendOwnPosition();
        GameSetup.gameState = 0;
        MapScreen.sequenceActive = true;
        MapScreen.SendOwnPosition();
        CollectionAssert.IsEmpty(Wire.Sent());
        MapScreen.sequenceActive = false;
        MapScreen.SendOwnPosition();
        Assert.AreEqual(1, Wire.Sent().Length);
    }

    [Test]
    public void ACustomMapReplyAsksForItsSheetOrRebuilds()
    {
        var tiles = new sbyte[] { 0, 5, -1, 3 };
        MapScreen.GetInstance().LoadMap(tiles, 40, 6, 2, null, new short[] { 777 }, null, null);
        Assert.AreEqual(new[] { 2, 2 }, new[] { (int)WorldController.MapWidth, (int)WorldController.MapHeight });
        CollectionAssert.AreEqual(new short[] { 0, 5, 255, 3 }, WorldController.GroundTiles);
        Assert.AreEqual(40, MapScreen.currentMap);
        CollectionAssert.AreEqual(new[] { "-94:06" }, Wire.Sent(), "the sheet of code 6 is asked for");

        ServerConnection.sender.Clear();
        WorldController.SpecialMode = 6;
        WorldController.GroundSheet = new SpriteSheet(new GameImage { width = 96, height = 96 }, 24, 24);
        MapScreen.GetInstance().LoadMap(tiles, 40, 6, 2, null, null, null, null);
        CollectionAssert.AreEqual(new sbyte[] { 80, 88, 88, 80 }, WorldController.TileCodes, "rebuilt at once");
        CollectionAssert.AreEqual(new[] { "50:28FF00000000" }, Wire.Sent());

        short[] ground = WorldController.GroundTiles;
        MapScreen.GetInstance().LoadMap(new sbyte[5], 41, 6, 2, null, null, null, null);
        MapScreen.GetInstance().LoadMap(new sbyte[4], 41, 6, 0, null, null, null, null);
        Assert.AreSame(ground, WorldController.GroundTiles, "rows that do not fit change nothing");
        Assert.AreEqual(40, MapScreen.currentMap);
    }

    [Test]
    public void MovesOfOtherPlayers()
    {
        var other = new PlayerCharacter { Id = 9, placedFlag = 1 };
        other.SetPosition(10, 10);
        WorldController.ObjectList.AddElement(other);
        MapScreen screen = MapScreen.GetInstance();
        screen.MoveObject(9, 50, 60, Actor.FacingLeft);
        Assert.AreEqual(new[] { 50, 60, 0 }, new[] { other.X, other.Y, (int)other.placedFlag }, "placed on arrival");
        Assert.AreEqual(1, other.Path.Size(), "and the step queued");
        other.InteractionKind = 12;
        other.State = -3;
        screen.MoveObject(9, 70, 60, Actor.FacingLeft);
        Assert.AreEqual(new[] { 0, 1 }, new[] { (int)other.State, other.Path.Size() }, "busy: no step queued");
        screen.MoveObject(GameSetup.player.Id, 1, 1, 0);
        screen.MoveObject(77, 1, 1, 0);
        Assert.AreEqual(1, other.Path.Size(), "the local player and players not on the map are ignored");
    }

    // The same map again is refreshed in place (the local player listed once,
    // first); maps 14-16 are loaded anew.
    [Test]
    public void MapEntryReloadsOrRefreshes()
    {
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { Id = 1 };
        var actors = new System.Collections.ArrayList {
            new PlayerCharacter { Id = 1 }, new PlayerCharacter { Id = 2 }, new PlayerCharacter { Id = 3, Kind = 5 } };
        MapScreen screen = MapScreen.GetInstance();
        screen.EnterMap(4, 0, 0, 0, actors, null, null);
        Assert.AreEqual(4, WorldController.CurrentMapId);
        WorldController.GroundSheet = new SpriteSheet(new GameImage { width = 24, height = 24 }, 24, 24);
        WorldController.StarList.AddElement(new MapPoint());
        screen.EnterMap(4, 0, 0, 0, actors, null, null);
        CollectionAssert.AreEqual(new[] { 1, 2 },
                                  WorldController.ObjectList.ToArray().Select(o => ((Actor)o).Id).ToArray(),
                                  "self once and first, then the reply's player; other kinds are left out");
        Assert.AreEqual(1, WorldController.StarList.Size(), "a refresh keeps the map");
        WorldController.CurrentMapId = 14;
        screen.EnterMap(14, 0, 0, 0, actors, null, null);
        Assert.AreEqual(0, WorldController.StarList.Size(), "map 14 is loaded anew");
    }

    // The reply's position places the local player (reported one pixel
    // lower); a reply without a position (zone -2) leaves it where it is.
    [TestCase(0, 200, 109)]
    [TestCase(-2, 30, 41)]
    public void MapEntryPlacesTheLocalPlayer(int zone, int x, int y)
    {
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { Id = 1 };
        GameSetup.player.SetPosition(30, 40);
        MapScreen.GetInstance().EnterMap(4, (sbyte)zone, 200, 108, new System.Collections.ArrayList(), null, null);
        Assert.AreEqual(new[] { x, y }, new[] { GameSetup.player.X, GameSetup.player.Y });
    }
}
