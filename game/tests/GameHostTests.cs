using System;
using System.Linq;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// The host behaviour on the real engine: start-up, pointer polling, keys,
// pause and resume against the game clock, and the key map.
[TestFixture]
public class GameHostTests : GameFixture
{
    // A primary button scripted for one frame.
    class ScriptedPointer : PointerSource
    {
        public bool down, held, up;
        public Vector3 position;
        public bool WentDown() { return down; }
        public bool IsHeld() { return held; }
        public bool WentUp() { return up; }
        public Vector3 Position() { return position; }
    }

    [Test]
    public void StartUpRunsOnceAndShowsTheFirstScreen()
    {
        AddScript<GameHost>();
        AddScript<GameHost>();
        TestLog.Begin();
        TestHost.RunFrames(2);
        TestLog.End();

        Assert.AreEqual(1, TestLog.Messages().Count(m => m.StartsWith("GameHost: started")));
        Assert.IsNotNull(GameHost.canvas);
        Assert.IsNotNull(GameSetup.instance);
        Assert.IsNotNull(GameHost.graphics);
        Assert.IsFalse(GameHost.graphics.translated || GameHost.graphics.clipSet, "reset after each paint");
        Assert.AreEqual(GameHost.DisplayClassFor(Screen.width, Screen.height), GameHost.displayClass);
        Assert.AreSame(StartImageScreen.GetInstance(), GameCanvas.currentScreen);
        Assert.AreEqual(Screen.width, GameCanvas.canvasWidth);
        string[] journal = CallJournal.Entries();
        Assert.IsNotNull(SoundBank.table, "the sounds are registered");
        Assert.AreEqual("Yes", TextTables.confirmCaption, "the first text set is applied");
        Assert.IsNotNull(GameMath.TanTable, "the angle tables are built");
        Assert.IsNotNull(OptionsDialog.Existing(), "the options are loaded at start-up");
        // The clock stands at 0: the start time grows by one per tick only.
        Assert.Greater(StartImageScreen.shownAt, 0, "the canvas steps the start screen every frame");
    }

    [TestCase(640, 480, 1)]
    [TestCase(641, 480, 2)]
    [TestCase(480, 320, 1)]
    [TestCase(1024, 768, 2)]
    public void DisplayClassSplitsAt640By480(int width, int height, int displayClass)
    {
        Assert.AreEqual(displayClass, GameHost.DisplayClassFor(width, height));
    }

    [Test]
    public void PressAndReleaseInOneFrameGivePressedThenReleasedAtOnePoint()
    {
        GameHost host = AddScript<GameHost>();
        MakeCanvas(480, 320);
        var pointer = new ScriptedPointer { down = true, held = false, up = true, position = new Vector3(30, 50, 0) };
        GameHost.pointer = pointer;
        host.PollPointer();

        int y = Screen.height - 50;
        Assert.IsTrue(GameCanvas.pointerPressedNow, "pressed");
        Assert.IsTrue(GameCanvas.pointerReleasedNow, "released");
        Assert.IsFalse(GameCanvas.pointerDown, "the release came after the press");
        Assert.AreEqual(new[] { 30, y, 30, y }, new[] { GameCanvas.pressX, GameCanvas.pressY, GameCanvas.pointerX,
                                                         GameCanvas.pointerY });

        // Held: only the position follows, nothing is called.
        GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = false;
        pointer.down = pointer.up = false;
        pointer.held = true;
        pointer.position = new Vector3(7, 9, 0);
        host.PollPointer();
        Assert.AreEqual(new[] { 7, Screen.height - 9 }, new[] { GameCanvas.pointerX, GameCanvas.pointerY });
        Assert.IsFalse(GameCanvas.pointerPressedNow || GameCanvas.pointerReleasedNow);
        Assert.AreEqual(30, GameCanvas.pressX);
    }

    [Test]
    public void AnInjectedTouchReachesTheCanvasInCanvasCoordinates()
    {
        AddScript<GameHost>();
        TestHost.RunFrames(1);
        TestHost.Touch(0, 0, 40, 60);
        TestHost.RunFrames(1);
        Assert.IsTrue(GameCanvas.pointerDown);
        Assert.AreEqual(40, GameCanvas.pressX);
        Assert.AreEqual(60, GameCanvas.pressY, "top-left origin");
        TestHost.Touch(0, 1, 44, 66);
        TestHost.RunFrames(1);
        Assert.AreEqual(new[] { 44, 66 }, new[] { GameCanvas.pointerX, GameCanvas.pointerY }, "held");
        TestHost.Touch(0, 3, 44, 66);
        TestHost.RunFrames(2);
        Assert.IsFalse(GameCanvas.pointerDown);
        Assert.AreEqual(new[] { 44, 66 }, new[] { GameCanvas.pointerX, GameCanvas.pointerY });
    }

    GameHost ConnectedHostOnAScreen(bool connected)
    {
        GameHost host = AddScript<GameHost>();
        MakeCanvas(480, 320);
        GameCanvas.currentScreen = MapScreenView();
        if (connected)
            ConnectToSilentServer();
        Assert.AreEqual(connected, ServerConnection.connected);
        return host;
    }

    static ViewBase MapScreenView() { return PlayerListViewStandIn.Instance; }

    // pause at, resume at -> session reset, toast shown
    [TestCase(1000L, 61000L, false)]
    [TestCase(1000L, 62000L, true)]
    [TestCase(1000L, 500L, false)]
    // Past the 32-bit millisecond wrap (24.8 days up): still a long pause.
    [TestCase(int.MaxValue - 1000L, int.MaxValue + 61000L, true)]
    public void ResumeKeepsTheSessionUpTo60Seconds(long pausedAt, long resumedAt, bool reset)
    {
        GameHost host = ConnectedHostOnAScreen(true);
        now = pausedAt;
        host.OnApplicationPause(true);
        Assert.AreEqual(pausedAt, host.pauseTime);
        now = resumedAt;
        host.OnApplicationPause(false);

        string[] journal = CallJournal.Entries();
        Assert.AreEqual(reset, journal.Contains("MapScreen.ResetSession()"), string.Join("\n", journal));
        Assert.AreEqual(reset, LoginView.Existing() != null && GameCanvas.currentScreen == LoginView.Existing());
        Assert.AreEqual(reset ? 100 : -1, GameCanvas.toastCountdown);
        if (reset)
            Assert.AreEqual(new[] { 100f, 100f }, new[] { MapCamera.X, MapCamera.TargetX });
    }

    [Test]
    public void ResumingDisconnectedResetsWithoutToastAndBeforeAScreenDoesNothing()
    {
        GameHost host = ConnectedHostOnAScreen(false);
        host.OnApplicationPause(true);
        host.OnApplicationPause(false);
        CollectionAssert.IsSubsetOf(new[] { "MapScreen.ResetSession()" }, CallJournal.Entries());
        Assert.AreSame(LoginView.Existing(), GameCanvas.currentScreen, "back at the login");
        Assert.AreEqual(-1, GameCanvas.toastCountdown);

        CallJournal.Clear();
        GameCanvas.currentScreen = null;
        host.OnApplicationPause(true);
        host.OnApplicationPause(false);
        CollectionAssert.IsEmpty(CallJournal.Entries());
        Assert.AreEqual(0, host.pauseTime);
    }

    // start, now (milliseconds) -> abandoned
    [TestCase(1000L, 21999L, false)]
    [TestCase(1000L, 22000L, true)]
    [TestCase(30000L, 1000L, false)]
    // Started just before the 32-bit millisecond wrap, checked after it.
    [TestCase(int.MaxValue - 10L, int.MaxValue + 20989L, false)]
    [TestCase(int.MaxValue - 10L, int.MaxValue + 20990L, true)]
    public void AConnectAttemptIsAbandonedAfter20Seconds(long start, long now, bool abandoned)
    {
        Assert.AreEqual(abandoned, GameCanvas.ConnectTimedOut(now, start));
    }

    [Test]
    public void TheRealClockIsMonotonicAndStartsSmall()
    {
        GameClock.SetSource(null);
        long first = GameCanvas.CurrentTimeMillis();
        long second = GameCanvas.CurrentTimeMillis();
        Assert.GreaterOrEqual(second, first);
        Assert.GreaterOrEqual(first, 0);
    }

    [Test]
    public void KeyMapHoldsItsEntriesAndNothingElse()
    {
        Assert.AreEqual(47, KeyMap.Count);
        var expected = new[] {
            new[] { 97, 97 }, new[] { 122, 122 }, new[] { 48, 48 }, new[] { 57, 57 }, new[] { 32, 32 },
            new[] { 46, 46 }, new[] { 64, 64 }, new[] { 273, -1 }, new[] { 274, -2 }, new[] { 276, -3 },
            new[] { 275, -4 }, new[] { 13, -5 }, new[] { 8, -8 }, new[] { 282, -21 }, new[] { 283, -22 },
            // Escape, Tab, Delete, keypad 0, Home, End, F3, capital A: no game key.
            new[] { 27, 0 }, new[] { 9, 0 }, new[] { 127, 0 }, new[] { 256, 0 }, new[] { 278, 0 }, new[] { 279, 0 },
            new[] { 284, 0 }, new[] { 65, 0 },
        };
        foreach (int[] pair in expected)
            Assert.AreEqual(pair[1], KeyMap.Lookup(pair[0]), "engine key " + pair[0]);
        for (int code = 65; code <= 90; code++)
            Assert.AreEqual(0, KeyMap.Lookup(code));
    }

    [Test]
    public void KeysReachOneReceiverAndSetTheirSlotLatches()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = MapScreenView();
        canvas.OnKeyPressed(-39);
        canvas.OnKeyPressed(-6);
        canvas.OnKeyPressed('5');
        Assert.IsTrue(GameCanvas.keyPressed[8] && GameCanvas.keyHeld[8], "-39 is Down");
        Assert.IsTrue(GameCanvas.keyPressed[12], "-6 is the left soft key");
        Assert.AreEqual(2, GameCanvas.keyPressed.Count(b => b), "digits set no latch");
        CollectionAssert.AreEqual(new[] { "PlayerListViewStandIn.KeyPressed(-39)", "PlayerListViewStandIn.KeyPressed(-6)",
                                          "PlayerListViewStandIn.KeyPressed(53)" },
                                  CallJournal.Entries());
        canvas.OnKeyReleased(-39);
        Assert.IsFalse(GameCanvas.keyHeld[8]);
        Assert.IsTrue(GameCanvas.keyReleased[8]);
        Assert.IsTrue(GameCanvas.ConsumeFlag(8));
        Assert.IsFalse(GameCanvas.ConsumeFlag(8));
        Assert.Throws<IndexOutOfRangeException>(() => GameCanvas.ConsumeFlag(14));
    }

    [Test]
    public void ResetStaticsRestoresEveryStaticOfTheCanvasAndHost()
    {
        foreach (Type type in new[] { typeof(GameCanvas), typeof(GameHost) })
        {
            FieldInfo[] fields = type.GetFields(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic)
                                     .Where(f => !f.IsLiteral && !f.IsInitOnly).ToArray();
            object[] initial = fields.Select(f => Snapshot(f.GetValue(null))).ToArray();
            MakeCanvas(800, 600);
            foreach (FieldInfo f in fields)
                Disturb(f);
            GameCanvas.ResetStatics();
            GameHost.ResetStatics();
            for (int i = 0; i < fields.Length; i++)
                Assert.AreEqual(initial[i], Snapshot(fields[i].GetValue(null)), type.Name + "." + fields[i].Name);
        }
    }

    static object Snapshot(object value)
    {
        var list = value as System.Collections.IList;
        if (list != null)
            return string.Join(",", list.Cast<object>().Select(o => o == null ? "none" : o.ToString()).ToArray());
        if (value is PointerSource)
            return value.GetType().Name;
        return value;
    }

    static void Disturb(FieldInfo f)
    {
        Type t = f.FieldType;
        if (t == typeof(int))
            f.SetValue(null, 77);
        else if (t == typeof(bool))
            f.SetValue(null, !(bool)f.GetValue(null));
        else if (t == typeof(float))
            f.SetValue(null, 7.5f);
        else if (t == typeof(sbyte))
            f.SetValue(null, (sbyte)7);
        else if (t == typeof(string))
            f.SetValue(null, "changed");
        else if (t == typeof(bool[]))
            f.SetValue(null, Enumerable.Repeat(true, 14).ToArray());
        else if (t.IsArray)
            f.SetValue(null, Array.CreateInstance(t.GetElementType(), 1));
        else if (typeof(System.Collections.IList).IsAssignableFrom(t))
        {
            var list = (System.Collections.IList)Activator.CreateInstance(t);
            list.Add(null);
            f.SetValue(null, list);
        }
        else if (t == typeof(PointerSource))
            f.SetValue(null, new ScriptedPointer());
    }
}

