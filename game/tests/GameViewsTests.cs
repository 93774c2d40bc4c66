// The views' soft keys and commands on the real engine: a key runs only when
// the pointer went down on it and comes up over it, through a scripted
// display profile; the order action, listener, id; map points.
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// A display profile whose soft key under the pointer and arming are scripted.
class ScriptedScene : JournaledScene
{
    public int keyUnderPointer = -1;
    public int armOnTrack = -1;

    public override int HitSoftKey(Command left, Command middle, Command right)
    {
        base.HitSoftKey(left, middle, right);
        return keyUnderPointer;
    }

    public override void TrackSoftKeyPress(Command left, Command middle, Command right)
    {
        base.TrackSoftKeyPress(left, middle, right);
        if (armOnTrack >= 0)
            ViewRoot.SoftKeyPressed[armOnTrack] = ViewRoot.Armed;
    }
}

class RecordingView : ViewRoot
{
    public readonly List<string> received = new List<string>();
    public override void OnCommandId(sbyte id) { received.Add("id " + id); }
    public override void OnListenerCommand(sbyte id, sbyte subId) { received.Add("listener " + id + "/" + subId); }
}

// A screen (the canvas's current screen is a ViewBase) that records its ids.
class RecordingScreen : JournaledScreen
{
    public readonly List<string> received = new List<string>();
    public override void OnCommandId(sbyte id) { received.Add("id " + id); }
}

class CountingAction : ActionCallback
{
    public int runs;
    public void Run() { runs++; }
}

[TestFixture]
public class GameViewsTests : GameFixture
{
    ScriptedScene scene;
    RecordingView view;
    RecordingScreen screen;
    CountingAction left, middle, right;

    [SetUp]
    public void MakeView()
    {
        scene = new ScriptedScene();
        GameCanvas.scene = scene;
        view = new RecordingView();
        left = new CountingAction();
        middle = new CountingAction();
        right = new CountingAction();
        view.leftCommand = new Command("L", left);
        view.middleCommand = new Command("M", middle);
        view.rightCommand = new Command("R", right);
        screen = new RecordingScreen();
        GameCanvas.currentScreen = screen;
        GameCanvas.popup = new PopupView();
        GameCanvas.activeDialog = null;
        GameCanvas.overlayView = null;
        ViewRoot.ClearSoftKeys();
        SoundBank.Init();
    }

    [TearDown]
    public void ClearScene()
    {
        GameCanvas.scene = null;
        GameCanvas.currentScreen = null;
        ViewRoot.ClearSoftKeys();
    }

    void Release(int key)
    {
        scene.keyUnderPointer = key;
        GameCanvas.pointerReleasedNow = true;
        view.Update();
    }

    [Test]
    public void AKeyRunsOnlyWhenArmedAndNonNull()
    {
        // Pressed outside, released on the right key: it was never armed.
        Release(ViewRoot.RightKey);
        Assert.AreEqual(0, right.runs);
        Assert.IsTrue(GameCanvas.pointerReleasedNow, "nothing ran, so nothing consumed the release");

        // Armed by the profile on the press, released over it: it runs once,
        // with the click, and the tap is consumed.
        scene.armOnTrack = ViewRoot.RightKey;
        now = 10000;
        Release(ViewRoot.RightKey);
        Assert.AreEqual(1, right.runs);
        Assert.IsFalse(GameCanvas.pointerReleasedNow || GameCanvas.pointerPressedNow);
        Assert.IsTrue(SoundBank.table[ViewRoot.ClickSound].started, "the click plays");
        CollectionAssert.AreEqual(new sbyte[3], ViewRoot.SoftKeyPressed, "every release clears the armed keys");

        // A null key is neither run nor in the way.
        view.middleCommand = null;
        scene.armOnTrack = ViewRoot.MiddleKey;
        Release(ViewRoot.MiddleKey);
        Assert.AreEqual(0, middle.runs);
        CollectionAssert.AreEqual(new sbyte[3], ViewRoot.SoftKeyPressed);

        // Released off every key: nothing runs, the armed states clear.
        scene.armOnTrack = ViewRoot.LeftKey;
        Release(-1);
        Assert.AreEqual(0, left.runs);
        CollectionAssert.AreEqual(new sbyte[3], ViewRoot.SoftKeyPressed);
    }

    [Test]
    public void AGuidedViewIsNotTrackedButAnArmedKeyStillRuns()
    {
        var guide = new GuideOverlay();
        GuideOverlay.Active = true;
        GuideOverlay.GuidedView = screen;
        GameCanvas.overlayView = guide;
        ViewRoot.SoftKeyPressed[ViewRoot.LeftKey] = ViewRoot.Armed;
        CallJournal.Clear();
        Release(ViewRoot.LeftKey);
        string[] journal = CallJournal.Entries();
        Assert.IsFalse(journal.Any(e => e.StartsWith("ScriptedScene.TrackSoftKeyPress") ||
                                        e.StartsWith("ScriptedScene.UpdateTopBar")),
                       string.Join("\n", journal));
        Assert.AreEqual(1, left.runs);

        GuideOverlay.GuidedView = null;
        CallJournal.Clear();
        view.Update();
        Assert.Contains("ScriptedScene.TrackSoftKeyPress()", CallJournal.Entries());
        Assert.Contains("ScriptedScene.UpdateTopBar()", CallJournal.Entries());
    }

    [Test]
    public void RunningNoCommandChangesNothing()
    {
        GameCanvas.pointerReleasedNow = GameCanvas.pointerPressedNow = true;
        ViewRoot.SoftKeyPressed[ViewRoot.MiddleKey] = ViewRoot.Armed;
        view.RunCommand(null);
        Assert.IsTrue(GameCanvas.pointerReleasedNow && GameCanvas.pointerPressedNow);
        Assert.AreEqual(ViewRoot.Armed, ViewRoot.SoftKeyPressed[ViewRoot.MiddleKey]);
        Assert.IsFalse(SoundBank.table[ViewRoot.ClickSound].started, "no click");
    }

    [Test]
    public void AnActionBeatsAListenerWhichBeatsAnId()
    {
        var listener = new RecordingView();
        var popup = new RecordingView();
        var action = new CountingAction();
        var withAll = new Command("a", (sbyte)5, (sbyte)6, listener) { action = action };
        var withListener = new Command("b", (sbyte)5, (sbyte)6, listener);
        var bare = new Command("c", (sbyte)9);

        // Through a view's soft-key handling the bare id goes to the view itself.
        foreach (Command command in new[] { withAll, withListener, bare })
            view.HandleCommand(command);
        Assert.AreEqual(1, action.runs);
        CollectionAssert.AreEqual(new[] { "listener 5/6" }, listener.received);
        CollectionAssert.AreEqual(new[] { "id 9" }, view.received);

        // Outside it, to the popup when one is open, else to the current screen.
        withAll.Execute();
        withListener.Execute();
        bare.Execute();
        GameCanvas.activeDialog = popup;
        bare.Execute();
        Assert.AreEqual(2, action.runs);
        CollectionAssert.AreEqual(new[] { "listener 5/6", "listener 5/6" }, listener.received);
        CollectionAssert.AreEqual(new[] { "id 9" }, view.received);
        CollectionAssert.AreEqual(new[] { "id 9" }, screen.received);
        CollectionAssert.AreEqual(new[] { "id 9" }, popup.received);
        view.HandleCommand(null);
    }

    [Test]
    public void CommandPlacesAndMapPoints()
    {
        var plain = new Command("p", (sbyte)1);
        Assert.AreEqual(new[] { -1, -1 }, new[] { plain.x, plain.y });
        var placed = new Command("q", (sbyte)1, 40, 300);
        Assert.AreEqual(new[] { 40, 300 }, new[] { placed.x, placed.y });
        Assert.AreEqual(-1, new MapPoint().tag);
        Assert.AreEqual(-1, new MapPoint(1, 2, 3).tag);

        var p = new MapPoint(10, 20);
        Assert.IsTrue(p.IsWithin(new MapPoint(13, 17), 3), "inclusive");
        Assert.IsFalse(p.IsWithin(new MapPoint(14, 20), 3));
        Assert.IsTrue(p.IsWithinX(7, 3));
        Assert.IsFalse(p.IsWithinY(24, 3));
    }
}
