// The fishing line's chain over a seeded run against a kept golden dump, and
// the fishing view's bite and key challenge.
using System;
using System.Linq;
using System.Text;
using NUnit.Framework;

[TestFixture]
public class FishingTests : GameFixture
{
    PlayerCharacter me;

    [SetUp]
    public void MakeAngler()
    {
        WorldController.ClearWorldLists();
        MapScreen.fishingLines = new ListWrapper();
        FishingView.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameCanvas.canvasWidth = 640;
        me = new PlayerCharacter { Id = 5 };
        me.SetPosition(100, 120);
        me.Facing = Actor.FacingRight;
        me.State = FishingView.FishingPose;
        GameSetup.player = me;
        WorldController.AddObject(me);
        GameMath.BuildTables();
        GameMath.Generator = new ScriptedRandom(3, 1, 2, 0, 5);
        ServerConnection.sender.Clear();
    }

    [TearDown]
    public void RestoreChance() { GameMath.Generator = new GameRandom(); }

    static string Chain(FishingLine line)
    {
        return string.Join(" ", line.points.Select(p => p.x + "," + p.y).ToArray());
    }

    [Test]
    public void ASeededChainAgainstTheGolden()
    {
        var line = new FishingLine();
        Assert.That(line.segmentCount, Is.InRange(7, 10));
        line.Attach(me);
        var dump = new StringBuilder();
        for (int frame = 1; frame <= 80; frame++)
        {
            GameCanvas.frameCounter = frame;
            line.Update();
            if (frame % 10 == 0)
                dump.Append(frame).Append(": throws ").Append(line.throwCount).Append(" settled ").Append(line.settled)
                    .Append(" | ").Append(Chain(line)).Append('\n');
        }
        Assert.AreEqual(1, line.throwCount, "thrown once, after the cast animation");
        Assert.AreEqual(1, line.settled);
        MapPoint end = line.points[line.segmentCount - 1];
        Assert.GreaterOrEqual(end.y, me.Y + 5, "the free end came down on the water");
        Assert.Greater(end.x, me.X, "and lies out in front of the angler");
        AssertGoldenText("KAVRA_FISHING_GOLDEN", dump.ToString());
    }

    // Every chain the line can be made with comes to rest on the water at
    // both display scales: one too short for its rod's height would fly on
    // for ever and no bite would ever be taken.
    [Test]
    public void EveryChainSettlesAtBothScales()
    {
        var unsettled = new StringBuilder();
        try
        {
            foreach (int scale in new[] { 1, 2 })
                for (int extra = 0; extra < 4; extra++)
                {
                    ViewRoot.Scale = scale;
                    GameMath.Generator = new ScriptedRandom(extra, 1, 2, 0, 5);
                    var line = new FishingLine();
                    line.Attach(me);
                    for (int frame = 1; frame <= 400 && line.settled == 0; frame++)
                    {
                        GameCanvas.frameCounter = frame;
                        line.Update();
                    }
                    if (line.settled == 0)
                        unsettled.Append(" scale ").Append(scale).Append(" with ").Append(line.segmentCount).Append(" points;");
                }
        }
        finally
        {
            ViewRoot.Scale = 1;
        }
        Assert.AreEqual("", unsettled.ToString());
    }

    [Test]
    public void NothingMovesBeforeTheThrowOrWithoutAnOwner()
    {
        var line = new FishingLine();
        line.Update();
        Assert.AreEqual(0, line.frameCounter, "no owner, no step");
        line.Attach(me);
        string before = Chain(line);
        for (int frame = 1; frame <= 8; frame++)
        {
            GameCanvas.frameCounter = frame;
            line.Update();
        }
        Assert.AreEqual(0, line.throwCount);
        Assert.AreEqual(before, Chain(line));
    }

    FishingLine SettledLine()
    {
        var view = FishingView.GetInstance();
        view.OnActorCast(5);
        FishingLine line = view.line;
        for (int frame = 1; frame <= 120 && line.settled == 0; frame++)
        {
            GameCanvas.frameCounter = frame;
            line.Update();
        }
        return line;
    }

    [Test]
    public void StartingAtASpotTakesThePoseInWhichTheCastAttachesTheLine()
    {
        me.State = Actor.StateIdle;
        me.TargetX = me.X + 40;
        var view = FishingView.GetInstance();
        Assert.IsTrue(view.StartFishing(me.X, me.Y));
        Assert.AreEqual(FishingView.FishingPose, me.State);
        Assert.AreEqual(me.X, me.TargetX, "the walk ends at the spot");
        view.OnStartReply(true, null);
        view.OnActorCast(5);
        Assert.AreSame(me, view.line.owner, "the local player's line is attached");
        view.LeaveFishing();
        Assert.AreEqual(Actor.StateIdle, me.State);
    }

    class PadProbe : MapSceneB
    {
        public float padTranslateX = float.NaN, padTranslateY = float.NaN;

        public override void DrawDirectionPad(Graphics2D g, int x, int y)
        {
            padTranslateX = g.translateX;
            padTranslateY = g.translateY;
        }
    }

    // The key prompt is drawn on the scrolled map; the pad is hit-tested at
    // its screen place and must be drawn there, not moved with the map.
    [Test]
    public void DuringTheKeysThePadIsDrawnWhereItIsTapped()
    {
        SceneContract scene = GameCanvas.scene;
        var probe = new PadProbe();
        try
        {
            GameCanvas.scene = probe;
            SettledLine();
            var view = FishingView.GetInstance();
            view.OnBite(5, 9, 500, new[] { new sbyte[0] });
            view.keyImages[0] = new GameImage { width = 16, height = 16 };
            MapCamera.X = 30;
            MapCamera.Y = 12;
            DrawJournal(g => {
                GameCanvas.scene = probe;
                view.Paint(g);
            });
            Assert.AreEqual(new[] { 0f, 0f }, new[] { probe.padTranslateX, probe.padTranslateY });
        }
        finally
        {
            GameCanvas.scene = scene;
            MapCamera.X = MapCamera.Y = 0;
        }
    }

    [Test]
    public void ABiteOnAnUnsettledLineIsIgnored()
    {
        var view = FishingView.GetInstance();
        view.OnActorCast(5);
        view.OnBite(5, 9, 500, new sbyte[0][]);
        Assert.IsFalse(view.line.reeling);
        Assert.IsNull(view.keyImages);
    }

    [Test]
    public void UnansweredKeysTimeOutAndAreSentOnce()
    {
        FishingLine line = SettledLine();
        Assert.AreEqual(1, line.settled);
        var view = FishingView.GetInstance();
        now = 1000;
        view.OnBite(5, 9, 500, new[] { new sbyte[0], new sbyte[0], new sbyte[0] });
        Assert.IsTrue(line.reeling);
        ServerConnection.sender.Clear();
        for (int step = 0; step < 40; step++)
        {
            now += 100;
            view.Tick();
        }
        CollectionAssert.AreEqual(new[] { "84:0103000000" }, Wire.Sent());
        Assert.IsTrue(line.landed);
        Assert.AreEqual(3, view.keyCount);
    }

    [Test]
    public void ACatchRecordShowsAListedPlayerOrNothing()
    {
        var listed = new PlayerCharacter { Id = 9 };
        PlayerListView.entries = new ListWrapper();
        PlayerListView.entries.AddElement(listed);
        FishingView.GetInstance().ShowCatchRecord(9, 3, 12, 480, -1);
        Assert.IsInstanceOf<ListScreen>(GameCanvas.currentScreen, "a player of the list, not on the map");
        var record = (CatchRecordEntry)ListScreen.GetInstance().TabPages.ElementAt(0);
        Assert.AreSame(listed, record.actor);
        Assert.AreEqual(new[] { 3, 12, 480, -1 }, new[] { record.count, record.total, record.score, record.itemId });
        GameCanvas.currentScreen = null;
        FishingView.GetInstance().ShowCatchRecord(10, 1, 1, 1, -1);
        Assert.IsNull(GameCanvas.currentScreen, "nobody has that id");
    }
}
