// The reward wheel and the race on the real engine: the needle's range, a
// spin that sends nothing, the coast to a sector boundary, rewards beyond
// three, race runners playing their scripts and the race result window.
using System.Collections;
using System.Linq;
using NUnit.Framework;

[TestFixture]
public class WheelRaceTests : GameFixture
{
    WheelScreen wheel;

    [SetUp]
    public void MakeWheel()
    {
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = 77 };
        wheel = WheelScreen.GetInstance();
        wheel.Open(new PlayerListViewStandIn(), 3);
    }

    [Test]
    public void TheNeedleStaysBetween90And270AndA90SpinSendsNothing()
    {
        ViewRoot.SoftKeyPressed[ViewRoot.MiddleKey] = ViewRoot.Armed;
        for (int i = 0; i < 100; i++)
            wheel.Update();
        Assert.AreEqual(270, wheel.needleAngle);
        ViewRoot.ClearSoftKeys();
        for (int i = 0; i < 100; i++)
            wheel.Update();
        Assert.AreEqual(90, wheel.needleAngle);
        // At 90 the spin only marks the request; nothing goes out, no waiting popup.
        wheel.OnListenerCommand(WheelScreen.SpinId, 0);
        Assert.IsTrue(wheel.spinRequested);
        Assert.AreEqual(0, wheel.launchValue);
        Assert.IsNull(GameCanvas.activeDialog);
    }

    class MapUnderWheel : MapScreen
    {
        public int scenes;
        public override void PaintScene(Graphics2D g) { scenes++; }
    }

    [Test]
    public void TheWheelOverTheMapShowsTheMapBeneathIt()
    {
        var map = new MapUnderWheel();
        wheel.Open(map, 3);
        wheel.Paint(new Graphics2D());
        Assert.AreEqual(1, map.scenes, "the map's world painted under the wheel");
    }

    [Test]
    public void ASlowWheelCoastsToASectorBoundary()
    {
        // Speed 9 from 20 x 7 + 3: it keeps 9 until angle / 20 is a multiple of 30.
        wheel.wheelAngle = 143;
        wheel.spinSpeed = 9;
        int ticks = 0;
        while (wheel.spinSpeed > 0 && ticks < 1000)
        {
            wheel.Tick();
            ticks++;
        }
        Assert.AreEqual(0, wheel.wheelAngle / 20 % 30);
        Assert.Greater(ticks, 1);
        Assert.IsFalse(wheel.resultShown, "not launched: no result");
    }

    static ProfileLine Coins(int amount)
    {
        return new ProfileLine { kind = 2, firstAmount = amount };
    }

    [Test]
    public void AnAnswerKeepsThreeRewardsAndNoneStillCloses()
    {
        wheel.launchValue = 100;
        var lines = new ArrayList { Coins(1), Coins(2), Coins(3), Coins(4), Coins(5) };
        wheel.Show(77, 0, lines);
        Assert.AreEqual(3, wheel.rewards.Size());
        Assert.AreEqual(110, wheel.spinSpeed);
        // No rewards: the close command comes as soon as the wheel stops.
        wheel.OnListenerCommand(WheelScreen.CloseId, 0);
        Assert.AreEqual(6, GameSetup.player.Amounts[0]);
        wheel.Show(77, 0, new ArrayList());
        for (int i = 0; i < 1000 && wheel.middleCommand != wheel.closeCommand; i++)
            wheel.Tick();
        Assert.AreSame(wheel.closeCommand, wheel.middleCommand);
        // Another player's answer for a player not on the map is ignored.
        wheel.Show(5, 0, new ArrayList { Coins(9) });
        Assert.AreEqual(6, GameSetup.player.Amounts[0]);
    }

    [Test]
    public void ARunnerPlaysItsScriptAndTakesTheNextPlace()
    {
        RaceScreen.StartSignal = 0;
        RaceScreen.NextPlace = 1;
        var runner = new RaceRunner { X = 10, Durations = new short[] { 3 }, Speeds = new short[] { 4 } };
        var xs = new int[4];
        for (int i = 0; i < 4; i++)
        {
            runner.Update();
            xs[i] = runner.X;
            if (i < 3)
                Assert.AreEqual(RaceRunner.NotFinished, runner.FinishPlace, "tick " + (i + 1));
        }
        CollectionAssert.AreEqual(new[] { 14, 18, 22, 26 }, xs);
        Assert.AreEqual(new object[] { (sbyte)1, (sbyte)0, (sbyte)2 },
                        new object[] { runner.FinishPlace, runner.State, RaceScreen.NextPlace }, "finished on tick 4");

        // A boost segment shows its effect for 20 ticks and is not restarted while it shows;
        // a stop shows the dust cloud 0, 0, 0, 1, 1, 1, 2, 2, 2.
        var boosted = new RaceRunner { Durations = new short[] { 1, 1, 1, 1 }, Speeds = new short[] { 1, 2, 1, 2 },
                                       DustFrame = 9 };
        boosted.Update();
        Assert.AreEqual(19, boosted.BoostTimer);
        boosted.Update();
        boosted.Update();
        Assert.AreEqual(17, boosted.BoostTimer, "the second boost does not restart it");
        var stopping = new RaceRunner { Durations = new short[] { 1, 5 }, Speeds = new short[] { 3, 0 }, DustFrame = 9 };
        stopping.Update();
        var dust = new int[9];
        for (int i = 0; i < 9; i++)
        {
            dust[i] = stopping.DustFrame / 3;
            stopping.Update();
        }
        CollectionAssert.AreEqual(new[] { 0, 0, 0, 1, 1, 1, 2, 2, 2 }, dust);

        // During the countdown nobody moves, but the animation runs.
        RaceScreen.StartSignal = 3;
        var waiting = new RaceRunner { Durations = new short[] { 3 }, Speeds = new short[] { 4 } };
        waiting.Update();
        Assert.AreEqual(new[] { 0, 1 }, new[] { waiting.X, waiting.Frame });
        RaceScreen.StartSignal = 0;
        // No script at all: the runner stands.
        var idle = new RaceRunner();
        idle.Update();
        Assert.AreEqual(new[] { 0, 0 }, new int[] { idle.X, idle.State });
    }

    [Test]
    public void TheRaceResultEndsTheRaceOnlyOnCommand0()
    {
        var result = new RaceResultOverlay { coinsWon = 30 };
        RaceScreen.Runners = new RaceRunner[6];
        GameCanvas.fullScreenView = result;
        result.OnListenerCommand(1, 0);
        Assert.AreSame(result, GameCanvas.fullScreenView);
        result.OnListenerCommand(RaceResultOverlay.EndId, 0);
        Assert.IsNull(GameCanvas.fullScreenView);
        Assert.IsNull(RaceScreen.Runners);
        Assert.IsNull(RaceScreen.GetInstance().leftCommand);
    }

    static RaceRunner[] SixRunners(short ticks, short speed)
    {
        return Enumerable.Range(0, 6).Select(i => new RaceRunner {
            Id = i + 1, Durations = new short[] { ticks, ticks }, Speeds = new short[] { speed, speed } }).ToArray();
    }

    [Test]
    public void TheRaceScreenCyclesItsCameraAndKeepsItsClocksAtZero()
    {
        long now = 50000;
        GameClock.SetSource(() => now);
        try
        {
            RaceScreen.ResetStatics();
            GameCanvas.world = null;
            RaceScreen race = RaceScreen.GetInstance();
            race.Show();
            // Opened 2 s in: every racer still runs through its first segment.
            race.Open(SixRunners(30, 2), 2, false, false);
            Assert.IsTrue(RaceScreen.Runners.All(r => r.X == 20 + 60 && r.Segment == 1));
            Assert.AreEqual(RaceScreen.Runners[2].Id, RaceScreen.FollowedId, "the camera starts on racer 2");
            var followed = new int[6];
            for (int k = 0; k < 6; k++)
            {
                race.OnListenerCommand(RaceScreen.NextRunnerId, 0);
                followed[k] = RaceScreen.FollowedId;
            }
            CollectionAssert.AreEqual(new[] { 4, 5, 6, 1, 2, 3 }, followed, "six presses come back to racer 2's next");
            // The clocks count once a second and stop at 0.
            RaceScreen.SecondsLeft = 1;
            race.clearClockStamp = now;
            for (int k = 0; k < 4; k++)
            {
                now += 1000;
                race.Tick();
            }
            Assert.AreEqual(new[] { 0, 0 }, new int[] { race.countdown, RaceScreen.SecondsLeft });
            // A resumed race shows the start signal for 48 ticks.
            race.Open(null, 10, true, false);
            Assert.AreEqual(48, RaceScreen.StartSignal);
            Assert.AreSame(race.nextRacerCommand, race.rightCommand);
        }
        finally
        {
            GameClock.SetSource(null);
        }
    }

    // Spectators are dressed from the catalogue table by the bytes every
    // screen reads: body part = Layer, gender = Gender (a variant's is its
    // base's), sold = a category above 0; only the catalogue's own figures.
    [Test]
    public void SpectatorsWearOnlyFiguresOfTheirGenderOnePerPart()
    {
        var table = new ObjectTemplate[2101];
        System.Action<int, int, int, int> figure = (id, part, category, gender) =>
            table[id] = new FigureTemplate { id = (short)id, firstAttribute = (sbyte)part, group = (sbyte)category,
                                             figureAttribute = (sbyte)gender };
        figure(1, 10, 1, 2);
        figure(2, 20, 1, 0);
        figure(3, 30, 2, 2);
        figure(4, 40, 3, 0);
        figure(5, 50, 4, 2);
        figure(6, 10, 1, 1);    // the other gender
        figure(7, 20, 0, 2);    // not sold
        figure(8, 25, 1, 2);    // not a body part
        figure(9, 60, 1, 2);
        figure(10, 0, 1, 2);
        figure(2100, 30, 1, 2); // a remote id
        table[11] = new VariantTemplate { id = 11, kind = 1, firstAttribute = 10, group = 1 };
        table[12] = new SimpleTemplate { id = 12, firstAttribute = 20, group = 1 };
        CatalogueManagerA.templates = table;

        RaceScreen race = RaceScreen.GetInstance();
        race.spectators.RemoveAllElements();
        race.CreateSpectators(2);
        race.CreateSpectators(1);
        Assert.AreEqual(20, race.spectators.Size());
        for (int n = 0; n < 20; n++)
        {
            var model = (PlayerCharacter)race.spectators.ElementAt(n);
            var worn = model.items.Cast<ItemEntry>().Select(e => (int)e.id).OrderBy(id => id).ToArray();
            CollectionAssert.AreEqual(n < 10 ? new[] { 1, 2, 3, 4, 5 } : new[] { 2, 4, 6 }, worn, "model " + n);
            Assert.AreEqual(n < 10 ? 2 : 1, model.Gender);
        }

        // No table yet: models without clothes, no failure.
        CatalogueManagerA.templates = null;
        race.CreateSpectators(1);
        Assert.AreEqual(0, ((PlayerCharacter)race.spectators.ElementAt(20)).items.Size());
    }
}
