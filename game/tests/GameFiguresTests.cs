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
            world.RemoveObject(this);
            if (alsoRemove != null)
                world.RemoveObject(alsoRemove);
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
            world.AddObject(figure);

        Assert.DoesNotThrow(() => world.Update());
        Assert.AreEqual(1, a.ticks);
        Assert.AreEqual(1, leaving.ticks);
        Assert.AreEqual(1, b.ticks);
        Assert.AreEqual(0, c.ticks, "removed before its turn");
        CollectionAssert.AreEqual(new object[] { a, b }, world.ObjectList.ToArray());
        world.Update();
        Assert.AreEqual(2, b.ticks);
    }

    [Test]
    public void TheWorldOrdersFiguresByTheirFeet()
    {
        var world = new WorldController();
        var low = new CountingFigure { Y = 90 };
        var high = new CountingFigure { Y = 10 };
        world.AddObject(low);
        world.AddObject(high);
        world.Update();
        CollectionAssert.AreEqual(new object[] { high, low }, world.ObjectList.ToArray());
    }

    [Test]
    public void StepsFollowTheWalkableCells()
    {
        // A 3x1 map: floor, wall, floor.
        GameCanvas.world = new WorldController { MapWidth = 3, MapHeight = 1,
                                                 TileCodes = new[] { (sbyte)'P', (sbyte)'#', (sbyte)'P' } };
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
    // backslash seat was loaded as floor.
    static WorldController SeatRoom()
    {
        string[] rows = { "PPPPP", "POQ\\C", "PPPPP", "PPPPP", "PPPPP" };
        string codes = string.Concat(rows);
        var world = new WorldController { MapWidth = 5, MapHeight = 5,
                                          TileCodes = codes.Select(c => (sbyte)c).ToArray() };
        world.LoadedTiles = codes.Replace('\\', 'P').Select(c => (sbyte)c).ToArray();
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
        Assert.AreEqual(taken, (char)GameCanvas.world.TileCodeAt(p.X, size + 1));
        p.ReleaseSeat();
        Assert.AreEqual(released, (char)GameCanvas.world.TileCodeAt(p.X, size + 1));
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
        p.SetPosition(5, 2);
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
}
