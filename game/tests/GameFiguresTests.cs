// The figures on the real engine: the hop, levels from experience, the
// outfit's layer order, the blinking expressions, speech bubbles, floating
// texts, part placement and a world pass that survives figures leaving.
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;

[TestFixture]
public class GameFiguresTests : GameFixture
{
    [SetUp]
    public void ResetFigures()
    {
        OutfitLayers.Clear();
        CatalogueManagerA.ResetStatics();
        FigureWorld.Reset();
        MapEffects.Reset();
        HubScreen.ResetHub();
        CatalogueManagerB.ResetStatics();
        HubWanderer.SelectedPen = HubPet.SelectedPen = -1;
        HubWanderer.CallPoint = HubPet.CallPoint = null;
        ServerConnection.sender.Clear();
        SpeechBubble.FlatViewMode = false;
    }

    [Test]
    public void AHopRisesTwentyEightPixelsAndLandsAtTheFourteenthTick()
    {
        var p = new PlayerCharacter();
        p.StartHop();
        Assert.AreEqual(Actor.StateHopping, p.State);
        var offsets = new List<int>();
        for (int tick = 1; tick <= 14; tick++)
        {
            p.Update();
            offsets.Add(p.JumpOffset);
        }
        CollectionAssert.AreEqual(new[] { -7, -13, -18, -22, -25, -27, -28, -28, -27, -25, -22, -18, -13, 0 }, offsets);
        Assert.AreEqual(Actor.StateIdle, p.State);
        Assert.AreEqual(0, p.JumpVelocity);

        // Seated or holding figures do not hop.
        p.State = Actor.StateSeated;
        p.StartHop();
        Assert.AreEqual(0, p.JumpVelocity);
    }

    [TestCase(0, 1, 0)]
    [TestCase(99, 1, 99)]
    [TestCase(100, 2, 0)]
    [TestCase(250, 2, 75)]
    [TestCase(299, 2, 99)]
    [TestCase(300, 3, 0)]
    [TestCase(-5, 1, 0)]
    public void LevelFromExperience(int experience, int level, int progress)
    {
        var p = new PlayerCharacter();
        p.SetLevelFromExperience(experience);
        Assert.AreEqual(level, p.Level);
        Assert.AreEqual(progress, p.LevelProgress);
        Assert.AreEqual(experience, p.Experience);
    }

    [Test]
    public void AHugeExperienceDoesNotOverflowTheProgress()
    {
        var p = new PlayerCharacter();
        p.SetLevelFromExperience(int.MaxValue);
        Assert.That(p.LevelProgress, Is.InRange(0, 99));
        Assert.Greater(p.Level, 1);
    }

    [Test]
    public void OutfitLayersAreDrawnInAscendingOrder()
    {
        var drawn = new List<int>();
        foreach (var pair in new[] { new[] { 1, 40 }, new[] { 2, 10 }, new[] { 3, 30 } })
        {
            int layer = pair[1];
            OutfitLayers.RegisterPainter((short)pair[0], (sbyte)layer, (g, part, x, y, facing) => drawn.Add(layer));
        }
        var p = new PlayerCharacter();
        foreach (short id in new short[] { 1, 2, 3 })
            p.items.AddElement(new ItemEntry(id));
        p.Expression = PlayerCharacter.NeutralExpression;
        p.BlinkTimer = 10;
        p.SortInnerList();
        Assert.IsFalse(p.NeedsSort);
        p.Paint(new Graphics2D());
        CollectionAssert.AreEqual(new[] { 10, 30, 40 }, drawn);

        // An entry still loading asks for another sort; an unknown item stays put.
        OutfitLayers.Register(4, 20, -1, null);
        p.items.AddElement(new ItemEntry(4));
        p.items.AddElement(new ItemEntry(99));
        p.SortInnerList();
        Assert.IsTrue(p.NeedsSort);
        CollectionAssert.AreEqual(new short[] { 2, 4, 3, 1, 99 },
                                  Enumerable.Range(0, 5).Select(i => ((ItemEntry)p.items.ElementAt(i)).id));
    }

    [Test]
    public void ExpressionNineBlinks()
    {
        var p = new PlayerCharacter();
        p.Expression = 9;
        var shown = new List<int>();
        for (int tick = 1; tick <= 50; tick++)
        {
            p.Update();
            shown.Add(p.Expression);
        }
        for (int tick = 1; tick <= 50; tick++)
        {
            bool visible = tick <= 45 && tick % 10 <= 5;
            Assert.AreEqual(visible ? 9 : 4, shown[tick - 1], "tick " + tick);
        }
        Assert.AreEqual(0, p.ExpressionBlinkTick);
    }

    [Test]
    public void BubblesShowOneAtATimeAndExpireAfterFiveWholeSeconds()
    {
        now = 100900;
        var actor = new Actor();
        actor.SetPosition(50, 200);
        actor.Say(100, "hello", 1);
        actor.Say(150, "second", 0);
        Assert.AreEqual("hello", actor.CurrentBubble.Lines[0]);
        Assert.AreEqual(1, actor.BubbleQueue.Size());
        Assert.AreEqual(155, actor.CurrentBubble.AnchorY);
        Assert.AreEqual(2 * SpeechBubble.Corner, actor.CurrentBubble.Height, "one line is two corners high");

        now = 104999;
        actor.Update();
        Assert.AreEqual("hello", actor.CurrentBubble.Lines[0]);
        now = 105000;
        actor.X = 70;
        actor.Update();
        Assert.AreEqual("second", actor.CurrentBubble.Lines[0]);
        Assert.AreEqual(70, actor.CurrentBubble.AnchorX);
        Assert.AreEqual(0, actor.BubbleQueue.Size());
    }

    [Test]
    public void AFloatingTextWithDelayFiveLeavesAfterFortyOneMovingTicks()
    {
        FloatingText entry = FloatingText.Timed("+5", 10, 100, 1, 0, 5);
        GameCanvas.overlayEntries.Add(entry);
        for (int i = 0; i < 5; i++)
            entry.Step();
        Assert.AreEqual(100, entry.y, "still waiting");
        for (int i = 0; i < 40; i++)
            entry.Step();
        Assert.IsTrue(GameCanvas.overlayEntries.Contains(entry));
        entry.Step();
        Assert.IsFalse(GameCanvas.overlayEntries.Contains(entry));
    }

    [TestCase(0, 6, -10)]
    [TestCase(2, -26, -10)]
    public void APartLandsAtItsScaledOffsetMirroredWhenFacingLeft(int facing, int dx, int dy)
    {
        int left, top;
        OutfitLayers.PartPosition(100, 100, 3, -5, 2, 20, (sbyte)facing, out left, out top);
        Assert.AreEqual(100 + dx, left);
        Assert.AreEqual(100 + dy, top);
    }

    // A figure that leaves the world during its own tick, and one that makes
    // another leave: every other figure still gets its tick, once.
    class LeavingFigure : Actor
    {
        public WorldController world;
        public Actor alsoRemove;
        public int ticks;
        public override void Update()
        {
            ticks++;
            WorldController.RemoveObject(this);
            if (alsoRemove != null)
                WorldController.RemoveObject(alsoRemove);
        }
    }

    class CountingFigure : Actor
    {
        public int ticks;
        public override void Update() { ticks++; }
    }

    [Test]
    public void TheWorldPassSurvivesFiguresLeaving()
    {
        var world = new WorldController();
        var a = new CountingFigure { Y = 10 };
        var leaving = new LeavingFigure { world = world, Y = 20 };
        var b = new CountingFigure { Y = 30 };
        var c = new CountingFigure { Y = 40 };
        leaving.alsoRemove = c;
        foreach (var figure in new Actor[] { a, leaving, b, c })
            WorldController.AddObject(figure);

        Assert.DoesNotThrow(() => world.Update());
        Assert.AreEqual(1, a.ticks);
        Assert.AreEqual(1, leaving.ticks);
        Assert.AreEqual(1, b.ticks);
        Assert.AreEqual(0, c.ticks, "removed before its turn");
        CollectionAssert.AreEqual(new object[] { a, b }, WorldController.ObjectList.ToArray());
        world.Update();
        Assert.AreEqual(2, b.ticks);
    }

    [Test]
    public void TheWorldOrdersFiguresByTheirFeet()
    {
        var world = new WorldController();
        var low = new CountingFigure { Y = 90 };
        var high = new CountingFigure { Y = 10 };
        WorldController.AddObject(low);
        WorldController.AddObject(high);
        world.Update();
        CollectionAssert.AreEqual(new object[] { high, low }, WorldController.ObjectList.ToArray());
    }

    [Test]
    public void StepsFollowTheWalkableCells()
    {
        // A 3x1 map: floor, wall, floor.
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = 3;
        WorldController.MapHeight = 1;
        WorldController.TileCodes = new[] { (sbyte)'P', (sbyte)'#', (sbyte)'P' };
        var actor = new Actor();
        actor.SetPosition(5, 5);
        actor.StepY = 9;
        Assert.IsFalse(actor.TryStep(5, 0));
        Assert.AreEqual(4, actor.StepX);
        Assert.AreEqual(9, actor.StepY, "a zero component leaves its step");
        Assert.AreEqual(Actor.StateWalking, actor.State);
        Assert.IsTrue(actor.TryStep(WorldController.TileSize, 0));
        Assert.AreEqual(0, actor.StepX);
        Assert.IsTrue(actor.TryStep(-10, 0), "outside the map");
        actor.State = Actor.StateSeated;
        Assert.IsTrue(actor.TryStep(5, 0));
        Assert.AreEqual(Actor.StateSeated, actor.State);
    }

    // A 5x5 room: a row of seats 'O', 'Q', backslash and 'C' on floor; the
    // backslash seat's ground is floor.
    static WorldController SeatRoom()
    {
        string[] rows = { "PPPPP", "POQ\\C", "PPPPP", "PPPPP", "PPPPP" };
        string codes = string.Concat(rows);
        var world = new WorldController();
        WorldController.MapWidth = WorldController.MapHeight = 5;
        WorldController.TileCodes = codes.Select(c => (sbyte)c).ToArray();
        WorldController.GroundTiles = codes.Replace('\\', 'P').Select(c => (short)c).ToArray();
        return world;
    }

    [TestCase(1, 'O', 2, -6, 47, 'Z', 'O')]
    [TestCase(2, 'Q', 2, -6, 47, 'Q', 'Q')]
    [TestCase(3, '\\', 2, -10, 47, 'Z', '\\')]
    [TestCase(4, 'C', 4, -10, 30, 'C', 'C')]
    public void SeatsTakenAndReleased(int column, char code, int state, int offset, int feet, char taken,
                                      char released)
    {
        GameCanvas.world = SeatRoom();
        int size = WorldController.TileSize;
        var p = new PlayerCharacter();
        p.SetPosition(column * size + 3, 30);
        Assert.IsTrue(p.TrySitAt(column * size + 5, size + 5));
        Assert.AreEqual(state, p.State);
        Assert.AreEqual(offset, p.SeatOffset);
        Assert.AreEqual(column * size + size / 2, p.X);
        Assert.AreEqual(feet, p.Y);
        Assert.AreEqual("RoomScreen.ReportState(" + state + ")", CallJournal.Entries().Last());

        p.OccupySeat();
        Assert.AreEqual(taken, (char)WorldController.TileCodeAtPixel(p.X, size + 1));
        p.ReleaseSeat();
        Assert.AreEqual(released, (char)WorldController.TileCodeAtPixel(p.X, size + 1));
        Assert.AreEqual(state == 2 ? 0 : -10, p.SeatOffset);
        Assert.AreEqual(state == 2 ? Actor.StateIdle : Actor.StateSeatedC, p.State);
    }

    [Test]
    public void NoSeatOnFloorOrOutsideTheMap()
    {
        GameCanvas.world = SeatRoom();
        var p = new PlayerCharacter();
        Assert.IsFalse(p.TrySitAt(5, 5));
        Assert.IsFalse(p.TrySitAt(-5, 5));
        Assert.IsFalse(p.TrySitAt(500, 5));
        Assert.AreEqual(Actor.StateIdle, p.State);
        p.State = Actor.StateSeated;
        p.SetPosition(5, -10);
        p.ReleaseSeat();
        Assert.AreEqual(Actor.StateSeated, p.State, "its seat cell is outside the map");
    }

    [Test]
    public void ABurstRisesAsAStreamAndSwaysInANarrowingBand()
    {
        GameMath.Generator = new ScriptedRandom(7, 1, 0, 0, 2, 1);
        try
        {
            var burst = new ParticleBurst(50, 80);
            CollectionAssert.AreEqual(new[] { 0, -20, -40 }, burst.rise);
            Assert.AreEqual(7, burst.frame[0]);
            burst.Step();
            Assert.AreEqual(0, burst.frame[0], "a frame of 7 shows row 0 from the first step");
            var widest = new int[3];
            for (int tick = 0; tick < 200; tick++)
            {
                burst.Step();
                for (int i = 0; i < 3; i++)
                {
                    Assert.That(burst.rise[i], Is.InRange(ParticleBurst.Top, 0));
                    // Past its band a particle turns back within one step.
                    int band = 10 - System.Math.Abs(burst.rise[i] / 10);
                    Assert.That(System.Math.Abs(burst.offsetX[i]), Is.LessThanOrEqualTo(band + 4));
                    widest[i] = System.Math.Max(widest[i], System.Math.Abs(burst.offsetX[i]));
                }
            }
            Assert.That(widest, Has.All.GreaterThan(4));
        }
        finally
        {
            GameMath.Generator = new GameRandom();
        }
    }

    // ---- walking, idle hopping, expressions, shouts, interactions, leaving

    static PlayerCharacter Remote(int x, int y)
    {
        var p = new PlayerCharacter();
        p.SetPosition(x, y);
        return p;
    }

    [Test]
    public void WalkingStepsAlongTheHeading()
    {
        // Due east (4, 0), due north (0, -4): the target above is a negative y.
        foreach (int[] row in new[] { new[] { 200, 100, 4, 0 }, new[] { 100, 0, 0, -4 }, new[] { 0, 100, -4, 0 } })
        {
            PlayerCharacter p = Remote(100, 100);
            p.MoveTo(row[0], row[1]);
            p.Update();
            Assert.AreEqual(new[] { 100 + row[2], 100 + row[3] }, new[] { p.X, p.Y }, "to " + row[0] + ", " + row[1]);
            Assert.AreEqual(Actor.StateWalking, p.State);
        }
        PlayerCharacter east = Remote(100, 100);
        east.MoveTo(200, 100);
        east.Update();
        Assert.AreEqual(Actor.FacingRight, east.Facing);
        Assert.AreEqual(0, east.Heading);
    }

    [Test]
    public void FourPixelsAwayCountsAsArrivedAndTakesTheNextWaypoint()
    {
        PlayerCharacter p = Remote(100, 100);
        p.MoveTo(104, 100);
        p.Path.AddElement(new MapPoint(150, 100, 2));
        p.Update();
        Assert.AreEqual(100, p.X, "no step in the tick it arrives");
        Assert.AreEqual(0, p.Path.Size());
        Assert.AreEqual(new[] { 150, 100 }, new[] { p.TargetX, p.TargetY });
        Assert.AreEqual(2, p.FinalFacing);
        for (int i = 0; i < 30; i++)
            p.Update();
        // A remote figure stops within one step, where it arrived.
        Assert.AreEqual(new[] { 148, 100, 148 }, new[] { p.X, p.Y, p.TargetX });
        Assert.AreEqual(Actor.StateIdle, p.State);
        Assert.AreEqual(Actor.FacingLeft, p.Facing, "at rest it takes the waypoint's facing");
    }

    [Test]
    public void ARemoteFigureAskedToSitTakesTheSeatAndQueuesTheMarker()
    {
        GameCanvas.world = SeatRoom();
        int size = WorldController.TileSize;
        // Feet in the row below the 'Q' seat: the cell 15 pixels up is the seat.
        PlayerCharacter p = Remote(2 * size + 5, size + 20);
        ViewRoot.Scale = 2;
        p.RequestState(Actor.StateSeated);
        Assert.AreEqual(Actor.StateSeated, p.State);
        Assert.AreEqual(-12, p.SeatOffset, "a 'Q' seat lifts 6 x the scale in state 2");
        var marker = (MapPoint)p.Path.ElementAt(0);
        Assert.AreEqual(new[] { -1, -1, 2 }, new[] { marker.x, marker.y, marker.z });
        p.RequestState(Actor.StateSeatedC);
        Assert.AreEqual(0, p.SeatOffset, "and not at all in state 4");
        p.State = Actor.StateHopping;
        p.RequestState(Actor.StateSeated);
        Assert.AreEqual(2, p.Path.Size(), "ignored while hopping");
    }

    [Test]
    public void IdleHoppingStopsAboveTheLimit()
    {
        PlayerCharacter p = Remote(50, 50);
        p.IdleLimit = 13;
        p.StartHop();
        var hops = new List<int>();
        for (int tick = 1; tick <= 60; tick++)
        {
            sbyte before = p.State;
            p.Update();
            if (before != Actor.StateHopping && p.State == Actor.StateHopping)
                hops.Add(tick);
        }
        // The first hop lands at tick 14, counted idle from there: counts 6
        // and 12 start the next hops, and above 13 the counting stops.
        CollectionAssert.AreEqual(new[] { 19, 38 }, hops);
        Assert.AreEqual(-1, p.IdleTicks, "stopped counting above the limit");
        Assert.AreEqual(Actor.StateIdle, p.State);
    }

    [Test]
    public void ScheduledExpressionsComeAtTheirTicks()
    {
        PlayerCharacter p = Remote(50, 50);
        p.ExpressionSchedule = new ListWrapper();
        p.ExpressionSchedule.AddElement(new ScheduledExpression { Expression = 20, AtTick = 2 });
        p.ExpressionSchedule.AddElement(new ScheduledExpression { Expression = 30, AtTick = 1 });
        var seen = new List<int>();
        for (int i = 0; i < 5; i++)
        {
            p.Update();
            seen.Add(p.Expression);
        }
        // Ticks count from the last change: 30 at count 1, then 20 at
        // count 2 after it.
        CollectionAssert.AreEqual(new[] { 4, 30, 30, 20, 20 }, seen);
        Assert.AreEqual(0, p.ExpressionSchedule.Size());
    }

    [Test]
    public void AShoutOfOneTextComesBackAboutASecondAfterItsBubble()
    {
        now = 10000;
        PlayerCharacter p = Remote(50, 100);
        p.ShoutTexts = new[] { "Bread!" };
        p.Update();
        Assert.AreEqual("Bread!", p.CurrentBubble.Lines[0], "the first shout comes at once");
        Assert.AreEqual(new[] { 50, 55 }, new[] { p.CurrentBubble.AnchorX, p.CurrentBubble.AnchorY });
        now = 15000;
        p.Update();
        Assert.IsNull(p.CurrentBubble, "expired after five seconds");
        now = 16000;
        p.Update();
        Assert.IsNull(p.CurrentBubble, "one second is not yet more than one");
        now = 17000;
        p.Update();
        Assert.IsNotNull(p.CurrentBubble);
        Assert.AreEqual(0, p.ShoutIndex);
    }

    [Test]
    public void APairedActionSeatsBothAfterTwentyTicks()
    {
        var world = new WorldController();
        GameCanvas.world = world;
        PlayerCharacter a = Remote(100, 100), b = Remote(60, 100);
        a.Id = 1;
        b.Id = 2;
        WorldController.AddObject(a);
        WorldController.AddObject(b);
        foreach (PlayerCharacter p in new[] { a, b })
        {
            p.InteractionKind = -2;
            p.InteractionFromId = 1;
            p.InteractionToId = 2;
        }
        a.Partner = b;
        a.Update();
        Assert.AreEqual(19, a.InteractionCountdown, "set to 20 on arrival, counted in the same tick");
        Assert.AreEqual(new[] { Actor.FacingLeft, Actor.FacingRight }, new[] { a.Facing, b.Facing }, "they face each other");
        for (int i = 0; i < 19; i++)
            a.Update();
        Assert.AreEqual(new[] { Actor.StateSeatedC, Actor.StateSeatedC }, new[] { a.State, b.State });
        Assert.AreEqual(new[] { 20, 20 }, new[] { (int)a.Expression, (int)b.Expression });
        Assert.AreEqual(new[] { 0, 0 }, new[] { (int)a.InteractionKind, (int)b.InteractionKind });
        Assert.IsNull(a.Partner);
    }

    [Test]
    public void AnInteractionWithAPlayerGoneEndsQuietly()
    {
        var world = new WorldController();
        GameCanvas.world = world;
        PlayerCharacter second = Remote(60, 100);
        second.Id = 2;
        second.InteractionKind = 12;
        second.InteractionFromId = 1;
        second.InteractionToId = 2;
        WorldController.AddObject(second);
        Assert.DoesNotThrow(() => second.Update());
        Assert.AreEqual(0, second.InteractionKind);
        Assert.AreEqual(-1, second.InteractionFromId);
    }

    [Test]
    public void ALeavingFigureLeavesWhenItArrives()
    {
        var world = new WorldController();
        GameCanvas.world = world;
        PlayerCharacter p = Remote(100, 100);
        p.Id = 7;
        WorldController.AddObject(p);
        FigureWorld.FocusedPlayer = p;
        world.Selected = p;
        p.MoveTo(110, 100);
        p.Leaving = true;
        p.Update();
        Assert.Contains(p, WorldController.ObjectList.ToArray(), "still walking");
        for (int i = 0; i < 5; i++)
            world.Update();
        CollectionAssert.DoesNotContain(WorldController.ObjectList, p);
        Assert.IsNull(FigureWorld.FocusedPlayer);
        Assert.IsNull(world.Selected);
        FigureWorld.Reset();
    }

    [Test]
    public void AServerFacingOutsideTheRangeCountsAsLeft()
    {
        var p = new PlayerCharacter();
        foreach (int value in new[] { 3, -1, 100 })
        {
            p.facing = (sbyte)value;
            Assert.AreEqual(Actor.FacingLeft, p.Facing, value.ToString());
        }
        p.facing = Actor.FacingRight;
        Assert.AreEqual(new[] { Actor.FacingRight, Actor.FacingRight }, new[] { p.Facing, p.FinalFacing });
    }

    [Test]
    public void OutfitChangesByLayer()
    {
        OutfitLayers.RegisterPainter(10, 10, (g, part, x, y, facing) => {});
        OutfitLayers.RegisterPainter(11, 10, (g, part, x, y, facing) => {});
        OutfitLayers.RegisterPainter(12, 10, (g, part, x, y, facing) => {});
        OutfitLayers.SetKindMarker(12, -2);
        OutfitLayers.RegisterPainter(30, -1, (g, part, x, y, facing) => {});
        OutfitLayers.RegisterPainter(31, -1, (g, part, x, y, facing) => {});
        var p = new PlayerCharacter();
        p.items = null;
        p.Equip(new ItemEntry { id = 10 });
        p.Equip(new ItemEntry { id = 11 });
        p.Equip(new ItemEntry { id = 12 });
        p.Equip(new ItemEntry { id = 99 });
        Assert.AreEqual(new short[] { 11 }, Ids(p), "one item per layer; refused and unknown items change nothing");
        p.PutOnItem(10, 10);
        p.AddToInnerList(new ItemEntry { id = 30 });
        p.AddToInnerList(new ItemEntry { id = 99 });
        p.AddToInnerList(new ItemEntry { id = 31 });
        p.TakeOutSpecialItem();
        Assert.AreEqual(new short[] { 10, 99 }, Ids(p));
        Assert.AreEqual(31, p.SpecialItemId, "the last special item");
    }

    static short[] Ids(PlayerCharacter p)
    {
        var ids = new List<short>();
        for (int i = 0; i < p.items.Size(); i++)
            ids.Add(((ItemEntry)p.items.ElementAt(i)).id);
        return ids.ToArray();
    }

    [Test]
    public void NamesAndAmounts()
    {
        var p = new PlayerCharacter();
        p.SetName("Seventy");
        Assert.AreEqual("Seventy", p.ShortName);
        p.SetName("Eighteen");
        Assert.AreEqual("Eighte" + PlayerCharacter.Ellipsis, p.ShortName);
        p.RefreshAmounts(0, 0, 0);
        Assert.AreEqual(0, GameCanvas.overlayEntries.Count, "nothing changed");
        p.RefreshAmounts(5, 0, 2);
        Assert.AreEqual(2, GameCanvas.overlayEntries.Count);
    }

    [Test]
    public void AFigureLeftOfTheVisibleAreaIsNotDrawn()
    {
        var g = new Graphics2D();
        int drawn = 0;
        OutfitLayers.RegisterPainter(10, 10, (gr, part, x, y, facing) => drawn++);
        PlayerCharacter p = Remote(100, 100);
        p.AddToInnerList(new ItemEntry { id = 10 });
        ViewRoot.Scale = 1;
        MapCamera.X = 116;
        GameCanvas.canvasWidth = 480;
        p.Paint(g);
        Assert.AreEqual(0, drawn, "16 pixels left of the view");
        MapCamera.X = 115;
        p.Paint(g);
        Assert.AreEqual(1, drawn);
        MapCamera.X = 0;
    }

    // ---- catalogue entries drawn in parts

    // Record 5 holds the image; region 0 is a 10 x 12 part of it at (2, 3).
    static void CatalogueWithOneRegion()
    {
        CatalogueManagerA.imageTable.Put("5", new ImageEntry(5, 1) {
            image = new GameImage { name = "sheet", width = 64, height = 64 } });
        CatalogueManagerA.imageFrames = new[] { new ImageFrame { id = 0, imageId = 5, x = 2, y = 3, width = 10, height = 12 } };
        var item = new FigureTemplate { id = 100, firstAttribute = 30 };
        item.frameIds[1] = 0;
        item.frameXOffsets[1] = 3;
        item.frameYOffsets[1] = -5;
        var variant = new VariantTemplate { id = 101, kind = 100, ownValue = 5, firstAttribute = 30, attribute = 7 };
        CatalogueManagerA.templates = new ObjectTemplate[102];
        CatalogueManagerA.templates[100] = item;
        CatalogueManagerA.templates[101] = variant;
    }

    [Test]
    public void PartsOfCatalogueItemsDrawTheirRegionsMirroredWhenFacingLeft()
    {
        CatalogueWithOneRegion();
        ViewRoot.Scale = 2;
        List<string> journal = DrawJournal(g => {
            OutfitLayers.Draw(g, 100, 1, 100, 100, Actor.FacingRight);
            OutfitLayers.Draw(g, 100, 1, 100, 100, Actor.FacingLeft);
            OutfitLayers.Draw(g, 101, 1, 100, 100, Actor.FacingLeft);
            OutfitLayers.Draw(g, 100, 15, 100, 100, Actor.FacingLeft);
            OutfitLayers.Draw(g, 1999, 1, 100, 100, Actor.FacingLeft);
        });
        // Source at the display scale; facing left the part moves left by
        // twice its offset and its width: 100 + 6 - (12 + 20).
        CollectionAssert.AreEqual(new[] {
            "DrawRegion(\"sheet\", 4, 6, 20, 24, 0, 106, 90, 0)",
            "DrawRegion(\"sheet\", 4, 6, 20, 24, 2, 74, 90, 0)",
            "DrawRegion(\"sheet\", 4, 6, 20, 24, 2, 74, 90, 0)",
        }, journal, "the variant borrows the base's geometry; a part past the tables and an unknown id draw nothing");
        Assert.AreEqual(30, OutfitLayers.LayerOf(101));
        Assert.IsTrue(OutfitLayers.Loaded(100));
    }

    [Test]
    public void CatalogueIcons()
    {
        CatalogueWithOneRegion();
        ViewRoot.Scale = 1;
        var none = new SimpleTemplate { id = -1, attribute = 0 };
        var plain = new SimpleTemplate { id = 50, attribute = 0 };
        List<string> journal = DrawJournal(g => {
            none.DrawIconAt(g, 10, 10, 3);
            plain.DrawIconAt(g, 10, 10, 3);
            CatalogueManagerA.templates[101].DrawIconAt(g, 20, 20, 3);
        });
        CollectionAssert.AreEqual(new[] {
            "DrawRegion(\"sheet\", 2, 3, 10, 12, 0, 10, 10, 3)",
            "DrawRegion(\"sheet\", 2, 3, 10, 12, 0, 20, 20, 3)",
        }, journal, "no icon for id -1; the variant whose image is not the base's first part shows the base's icon");
        Assert.IsTrue(OutfitLayers.Refuses(50) == false && OutfitLayers.Has(101));
    }

    [Test]
    public void ABlockedStepSlidesAroundTheObstacle()
    {
        // A 4 x 3 map: a wall right of the figure in the middle row, floor
        // above it, wall below.
        string codes = "PPPP" + "PP#P" + "####";
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = 4;
        WorldController.MapHeight = 3;
        WorldController.TileCodes = codes.Select(c => (sbyte)c).ToArray();
        var p = new PlayerCharacter();
        p.SetPosition(30, 36);
        Assert.IsTrue(p.Step(24, 0), "the wall blocks");
        // A player figure probes 7 px ahead: the cells above both ends are floor.
        Assert.AreEqual(new[] { 0, -4, 37 }, new[] { p.StepX, p.StepY, p.TargetX });
        var q = new PlayerCharacter();
        q.SetPosition(30, 36);
        Assert.IsFalse(q.SlideAround(0, 0));
        Assert.AreEqual(new[] { 0, 0, 30, 36 }, new[] { q.StepX, q.StepY, q.TargetX, q.TargetY }, "nothing changes");
        q.State = Actor.StateSeated;
        Assert.IsFalse(q.SlideAround(24, 0), "only idle or walking figures slide");
        // Blocked upward with no floor left or right of the probe: no way.
        var r = new PlayerCharacter();
        r.SetPosition(60, 36);
        Assert.IsFalse(r.SlideAround(0, 24));
    }

    // ---- effects over the map

    // A clip of the given number of steps over one 4 x 5 piece.
    static EffectDefinition Clip(short id, int steps)
    {
        var clip = new EffectDefinition {
            id = id, image = new GameImage { name = "clip", width = 32, height = 32 },
            frames = new[] { new ImageFrame { id = 1, x = 2, y = 3, width = 4, height = 5 } },
            tracks = new[] { new EffectTrack { frameNumbers = new sbyte[] { 1 }, dx = new short[] { 1 },
                                               dy = new short[] { -2 } } },
            sequence = new sbyte[steps],
        };
        CatalogueManagerA.effects.AddElement(clip);
        return clip;
    }

    [Test]
    public void EmittersSpawnEveryIntervalAndLeaveWhenSpent()
    {
        var waiting = new EffectUse { id = 7, startFrame = 5, duration = -1, style = 1, x = 10, y = 20 };
        MapEffects.Emitters.Add(waiting);
        MapEffects.Update();
        Assert.AreEqual(0, waiting.currentFrame, "without its clip the emitter waits");
        Clip(7, 8);
        var spawns = new List<int>();
        for (int update = 1; update <= 11; update++)
        {
            int before = waiting.Spawned;
            waiting.Update();
            if (waiting.Spawned > before)
                spawns.Add(update);
        }
        CollectionAssert.AreEqual(new[] { 6, 11 }, spawns);
        Assert.AreEqual(new[] { 10, 20 }, new[] { ((Actor)WorldController.MarkerList.ElementAt(0)).X, ((Actor)WorldController.MarkerList.ElementAt(0)).Y });

        var once = new EffectUse { id = 7, startFrame = 0, duration = 1, style = 2, shape = 2, x = 5, y = 6 };
        MapEffects.Emitters.Add(once);
        MapEffects.Update();
        CollectionAssert.DoesNotContain(MapEffects.Emitters, once, "spent in the tick it spawned");
        Assert.AreEqual(new[] { 5, 6 }, new[] { MapEffects.EffectListA[0].X, MapEffects.EffectListA[0].Y },
                        "an empty path gives offset 0");

        GameCanvas.world = new WorldController();
        var following = new EffectUse { id = 7, startFrame = 0, duration = -1, style = 0, target = 99 };
        MapEffects.Emitters.Add(following);
        Assert.DoesNotThrow(() => MapEffects.Update());
        CollectionAssert.DoesNotContain(MapEffects.Emitters, following, "its figure is gone");
    }

    [Test]
    public void ASpriteLeavesAfterOnePassOfItsClip()
    {
        Clip(7, 8);
        var sprite = new EffectSprite { AnimationId = 7, Layer = 1 };
        MapEffects.Add(sprite, 1);
        int updates = 0;
        while (WorldController.MarkerList.ToArray().Contains(sprite) && updates < 20)
        {
            sprite.Update();
            updates++;
        }
        Assert.AreEqual(8, updates);
        var orphan = new EffectSprite { AnimationId = 8, Layer = 1 };
        MapEffects.Add(orphan, 1);
        orphan.Update();
        CollectionAssert.DoesNotContain(WorldController.MarkerList.ToArray(), orphan, "a clip not known: it removes itself");
    }

    [Test]
    public void ClipFramesDrawTheirPiecesAtTheDisplayScale()
    {
        EffectDefinition clip = Clip(7, 2);
        ViewRoot.Scale = 2;
        EffectDefinition empty = Clip(8, 0);
        List<string> journal = DrawJournal(g => {
            clip.DrawFrame(g, 10, 20, 1);
            clip.DrawFrame(g, 10, 20, 2);
            empty.DrawFrame(g, 10, 20, 0);
        });
        CollectionAssert.AreEqual(new[] { "DrawRegion(\"clip\", 4, 6, 8, 10, 0, 22, 36, 0)" }, journal,
                                  "a step past the clip and a clip of no steps draw nothing");
    }

    [Test]
    public void AFlyingItemDropsInAndRests()
    {
        var item = new FlyingItem(1, 5, 0);
        item.Place(1234, 40, 50);
        var lifts = new List<int>();
        int restedAt = 0;
        for (int update = 1; update <= 20 && restedAt == 0; update++)
        {
            item.Update();
            lifts.Add(item.Lift);
            if (item.Phase == FlyingItem.Resting)
                restedAt = update;
        }
        CollectionAssert.AreEqual(new[] { 100, 99, 97, 94, 90 }, lifts.Take(5).ToArray());
        Assert.Less(lifts[14], 0, "below the ground in its 15th update");
        Assert.AreEqual(16, restedAt);
        Assert.AreEqual(0, item.Lift);
    }

    [Test]
    public void AFlyingItemVanishesAtTheFigureItFliesTo()
    {
        var world = new WorldController();
        GameCanvas.world = world;
        PlayerCharacter target = Remote(100, 0);
        target.Id = 3;
        WorldController.AddObject(target);
        var item = new FlyingItem(1, 5, 0);
        item.SetPosition(0, 0);
        WorldController.AddObject(item);
        item.FlyToActor(3);
        int updates = 0;
        while (WorldController.ObjectList.ToArray().Contains(item) && updates < 30)
        {
            item.Update();
            updates++;
        }
        CollectionAssert.DoesNotContain(WorldController.ObjectList, item);
        Assert.AreEqual(100, item.X);
        var lost = new FlyingItem(1, 5, 0);
        lost.FlyToActor(77);
        Assert.AreEqual(FlyingItem.Rising, lost.Phase, "no such figure: it rises away");
    }

    [Test]
    public void WeatherCountsAndDrift()
    {
        GameCanvas.canvasWidth = 480;
        GameCanvas.viewHeight = 320;
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = WorldController.MapHeight = 20;
        ViewRoot.Scale = 1;
        Assert.AreEqual(203, new MapEffect(0, 0, 1).particles.Size());
        Assert.AreEqual(10, new MapEffect(2, 1, 2).particles.Size());
        Assert.AreEqual(0, new MapEffect(2, 1, -84).particles.Size(), "a negative count from the server");
        Assert.AreEqual(MapEffect.MaxParticles, new MapEffect(2, 1, short.MaxValue).particles.Size());
        ViewRoot.Scale = 2;
        Assert.AreEqual(20, new MapEffect(2, 1, 2).particles.Size());
        ViewRoot.Scale = 1;

        MapEffect.Wind = 5;
        MapEffect.WindTimer = 0;
        MapEffect.WindDirection = -1;
        GameCanvas.frameCounter = 0;
        var small = new MapEffect(3, 0, 1);
        var p = Enumerable.Range(0, small.particles.Size()).Select(i => (StepMover)small.particles.ElementAt(i))
                          .First(m => m.paramA == 0);
        int x = p.x, y = p.y;
        small.Step();
        Assert.AreEqual(-3, p.x - x, "layer 0 drifts 2 - 5 tenths");
        Assert.AreEqual(12, p.y - y);
    }

    [Test]
    public void FinishedRainEndsOnceEveryDropHasFallen()
    {
        GameCanvas.canvasWidth = 48;
        GameCanvas.viewHeight = 40;
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = WorldController.MapHeight = 2;
        var rain = new MapEffect(0, 0, 1);
        rain.Start();
        rain.MarkFinished();
        for (int i = 0; i < 200 && GameCanvas.canvasEffects.Contains(rain); i++)
            rain.Step();
        CollectionAssert.DoesNotContain(GameCanvas.canvasEffects, rain);
        Assert.AreEqual(0, rain.particles.Size());
    }

    // ---- creatures, companions and still things on the map

    static FigureDef Kind(sbyte id, sbyte penClass)
    {
        var kind = new FigureDef { id = id, firstText = "kind" + id, firstByte = 4, secondByte = penClass, amount = 2 };
        CatalogueManagerB.figureDefs.AddElement(kind);
        return kind;
    }

    [Test]
    public void AWalkStraightUpUsesHeadingNinety()
    {
        WorldController.MapWidth = WorldController.MapHeight = 10;
        WorldController.TileCodes = Enumerable.Repeat((sbyte)'P', 100).ToArray();
        Kind(50, 2);
        var c = new AnimatedActor(100, 100, 1, 50);
        c.Destination = new MapPoint(100, 60);
        c.AimAtTarget();
        c.State = Actor.StateWalking;
        Assert.AreEqual(90, c.Heading);
        for (int i = 0; i < 3; i++)
            c.WalkStep();
        Assert.AreEqual(new[] { 100, 98 }, new[] { c.X, c.Y }, "only y moves, from the walk's start");
    }

    [Test]
    public void AWandererWaitsByItsKind()
    {
        foreach (sbyte kind in new sbyte[] { 50, 52 })
        {
            Kind(kind, 2);
            var w = new HubWanderer(1, kind);
            w.StopWalking();
            Assert.AreEqual(kind == 50 ? 100 : 200, w.WaitTicks, "kind " + kind);
        }
    }

    [TestCase(19, 14, true)]
    [TestCase(20, 14, false)]
    [TestCase(19, 15, false)]
    public void ACalledWandererArrivesWithinTheCallBox(int dx, int dy, bool arrived)
    {
        Kind(50, 2);
        HubWanderer.CallPoint = new MapPoint(200, 200);
        HubWanderer.SelectedPen = 7;
        HubScreen.SupplyStock.AddElement(new TextEntry(7, 1));
        var w = new HubWanderer(3, 50) { Called = true, NeedsCare = true };
        w.SetPosition(200 - dx, 200 - dy);
        w.StopWalking();
        Assert.AreEqual(!arrived, w.Called);
        Assert.AreEqual(arrived ? -1 : 7, HubWanderer.SelectedPen);
    }

    [Test]
    public void OnlyOneCreatureUsesTheSupply()
    {
        Kind(50, 2);
        HubWanderer.CallPoint = new MapPoint(200, 200);
        HubWanderer.SelectedPen = 7;
        HubScreen.SupplyStock.AddElement(new TextEntry(7, 1));
        HubScreen.OwnerId = 44;
        foreach (int id in new[] { 1, 2 })
        {
            var w = new HubWanderer(id, 50) { Called = true, NeedsCare = true };
            w.SetPosition(200, 200);
            w.StopWalking();
        }
        Assert.AreEqual(1, ServerConnection.sender.Snapshot().Count(m => m.command == 65),
                        "the first use lets go of the supply");
        Assert.IsFalse(HubScreen.RequestUseSupply(8, 1), "not in stock: nothing sent");
    }

    [TestCase(2, true)]
    [TestCase(3, false)]
    public void FoodIsEatenWithinTwoPixels(int gap, bool eaten)
    {
        Kind(50, 1);
        var f = new FollowerActor(100, 100, 5, 50) { NeedsCare = true, Called = true, OwnerId = 5 };
        HubScreen.FoodItems[0].AddElement(new StepMover { x = 100 + gap, y = 100 - gap, tag = 9 });
        f.StopWalking();
        Assert.AreEqual(eaten ? 0 : 1, HubScreen.FoodItems[0].Size());
        Assert.AreEqual(!eaten, f.NeedsCare);
        Assert.AreEqual(100, f.WaitTicks, "no leader: it idles 100 ticks");
    }

    [Test]
    public void AWanderingFollowerWalksAtMostOneHundredAndFifty()
    {
        Kind(50, 1);
        var f = new FollowerActor(0, 0, 5, 50) { OwnerId = 5, Destination = new MapPoint(400, 0) };
        f.AimAtTarget();
        Assert.AreEqual(150, f.WalkLength);
    }

    [Test]
    public void TheCompanionTrailsItsOwner()
    {
        WorldController.MapWidth = 20;
        WorldController.MapHeight = 5;
        WorldController.TileCodes = Enumerable.Repeat((sbyte)'P', 100).ToArray();
        var item = new FigureTemplate { id = 100, firstAttribute = -1 };
        CatalogueManagerA.templates = new ObjectTemplate[101];
        CatalogueManagerA.templates[100] = item;
        var owner = new PlayerCharacter { Id = 1 };
        owner.SetPosition(100, 60);
        owner.AddToInnerList(new ItemEntry { id = 100 });
        WorldController.AddObject(owner);
        var companion = WorldController.ObjectList.ToArray().OfType<CompanionActor>().Single();
        Assert.AreEqual(100, owner.SpecialItemId);
        Assert.AreEqual(0, owner.items.Size(), "the special item leaves the outfit");
        companion.LastOwnerX = 100;
        companion.LastOwnerY = 60;
        companion.RecordOwnerTrail();
        Assert.AreEqual(0, companion.Trail.Size(), "an owner standing still adds nothing");
        owner.X = 141;
        owner.Facing = Actor.FacingRight;
        companion.RecordOwnerTrail();
        Assert.AreEqual(1, companion.Trail.Size());
        var point = (MapPoint)companion.Trail.ElementAt(0);
        Assert.That(point.x, Is.InRange(141 - 29, 141 - 10), "behind an owner facing right");

        var lone = new PlayerCharacter { Id = 2 };
        lone.SpecialItemId = 1999;
        Assert.IsNull(CompanionActor.For(lone), "a special item missing from the catalogue: no companion");
        WorldController.AddObject(lone);
        Assert.Contains(lone, WorldController.ObjectList.ToArray(), "the player is still added");
    }

    [Test]
    public void TheSpecialFigureHops()
    {
        Kind(60, 4);
        var s = new HubSpecialFigure(1, 60, 1);
        s.hopTicks = 8;
        var lifts = new List<int>();
        for (int i = 0; i < 9; i++)
        {
            s.Paused = true;
            s.PausedSince = (int)GameCanvas.CurrentTimeSeconds();
            s.Update();
            lifts.Add(s.LiftY);
        }
        CollectionAssert.AreEqual(new[] { -6, -7, -8, -9, -8, -7, -6, -5, 0 }, lifts);
        Assert.AreEqual(7, s.Kind);
    }

    [Test]
    public void APetCountdownOfOneSendsOneRequest()
    {
        now = 10000;
        var pet = new PetSite { Countdown = 1, LastTick = 5000 };
        pet.Update();
        pet.Update();
        now = 12000;
        pet.Update();
        Assert.AreEqual(1, ServerConnection.sender.Snapshot().Count(m => m.command == 83));
        Assert.AreEqual(0, pet.Countdown);
        Assert.AreEqual(0, pet.Height, "the picture has not arrived");
    }

    [Test]
    public void ADecorationIsCulledByItsRegionsWidth()
    {
        CatalogueManagerA.imageTable.Put("5", new ImageEntry(5, 1) {
            image = new GameImage { name = "decor", width = 64, height = 64 } });
        CatalogueManagerA.imageFrames = new[] { new ImageFrame { imageId = 5, width = 50, height = 10 },
                                                new ImageFrame { imageId = 5, width = 60, height = 10 } };
        var kind = new MapArea { id = 3, firstNumber = 0, xOffset = 10, yOffset = 0 };
        CatalogueManagerA.objectDefs.AddElement(kind);
        ViewRoot.Scale = 1;
        MapCamera.X = 100;
        MapCamera.Y = 0;
        GameCanvas.canvasWidth = 480;
        GameCanvas.viewHeight = 320;
        var d = new MapDecoration { x = 30, y = 50, KindId = 3 };
        List<string> narrow = DrawJournal(g => d.Paint(g));
        CollectionAssert.IsEmpty(narrow, "90 < 100");
        Assert.AreEqual(50, d.DrawWidth);
        kind.firstNumber = 1;
        d.DrawWidth = 0;
        List<string> wide = DrawJournal(g => d.Paint(g));
        Assert.AreEqual(1, wide.Count);
        Assert.AreEqual(new[] { 40, 50 }, new[] { d.AnchorX, d.AnchorY });
        var lost = new MapDecoration { x = 7, y = 8, KindId = 99 };
        Assert.AreEqual(new[] { 7, 8 }, new[] { lost.AnchorX, lost.AnchorY }, "no kind: anchored at its place");
        MapCamera.X = 0;
    }

    [Test]
    public void MarqueeAndSmoothSteps()
    {
        var text = new MarqueeText("x", 100);
        var offsets = new List<int>();
        for (int i = 0; i < 31; i++)
        {
            text.Step(70);
            offsets.Add(text.Offset);
        }
        CollectionAssert.AreEqual(Enumerable.Range(1, 30).Concat(new[] { -20 }), offsets);
        var p = new SmoothPoint(0, 0) { TargetX = 10 };
        var xs = new List<int>();
        for (int i = 0; i < 12; i++)
        {
            p.Step();
            xs.Add(p.X);
        }
        CollectionAssert.AreEqual(new[] { 2, 4, 6, 7, 7, 8, 9, 9, 9, 9, 10, 10 }, xs);
    }

    [Test]
    public void AFlyingItemIsDrawnAtTheDisplayScale()
    {
        CatalogueWithOneRegion();
        CatalogueManagerA.templates[50] = new SimpleTemplate { id = 50, attribute = 0 };
        ViewRoot.Scale = 2;
        var item = new FlyingItem(0, 50, 0);
        item.SetPosition(40, 50);
        item.Lift = 10;
        List<string> journal = DrawJournal(g => item.Paint(g));
        // The item 10 map pixels up from (40, 50): (80, 80) on screen, its
        // bottom centre there.
        Assert.Contains("DrawRegion(\"sheet\", 4, 6, 20, 24, 0, 80, 80, 33)", journal, string.Join("\n", journal));
        ViewRoot.Scale = 1;
    }

    [Test]
    public void ReplacingTheSpecialItemReplacesTheCompanion()
    {
        CatalogueManagerA.templates = new ObjectTemplate[202];
        CatalogueManagerA.templates[200] = new FigureTemplate { id = 200, firstAttribute = -1 };
        CatalogueManagerA.templates[201] = new FigureTemplate { id = 201, firstAttribute = -1 };
        var owner = new PlayerCharacter { Id = 4, SpecialItemId = 200 };
        WorldController.AddObject(owner);
        CompanionActor first = WorldController.FindCompanionByOwnerId(4);
        Assert.IsNotNull(first);
        owner.ReplaceSpecialItem(201);
        CompanionActor second = WorldController.FindCompanionByOwnerId(4);
        Assert.AreNotSame(first, second);
        Assert.AreEqual(1, WorldController.ObjectList.ToArray().OfType<CompanionActor>().Count());
        owner.ReplaceSpecialItem(300);
        Assert.IsNull(WorldController.FindCompanionByOwnerId(4), "an item the catalogue lacks: no companion");
    }
}
