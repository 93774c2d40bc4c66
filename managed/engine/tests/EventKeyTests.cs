using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Key descriptions, event equality and hashing, the modifier accessors and
// the release of native records that finalizers let go of.
[TestFixture]
public class EventKeyTests
{
    [SetUp]
    public void PinCulture() { TestHost.PinInvariantCulture(); }

    [TearDown]
    public void EndLog() { TestLog.End(); }

    [TestCase("#a", EventModifiers.Shift, '\0', KeyCode.A)]
    [TestCase("a", EventModifiers.None, 'a', KeyCode.A)]
    [TestCase("A", EventModifiers.None, 'a', KeyCode.A)]
    [TestCase("^%x", EventModifiers.Control | EventModifiers.Command, '\0', KeyCode.X)]
    [TestCase("[enter]", EventModifiers.None, '\n', KeyCode.KeypadEnter)]
    [TestCase("[7]", EventModifiers.None, '7', KeyCode.Keypad7)]
    [TestCase("&[=]", EventModifiers.Alt, '=', KeyCode.KeypadEquals)]
    [TestCase("up", EventModifiers.FunctionKey, '\0', KeyCode.UpArrow)]
    [TestCase("left", EventModifiers.FunctionKey, '\0', KeyCode.LeftArrow)]
    [TestCase("pgup", EventModifiers.FunctionKey, '\0', KeyCode.PageUp)]
    [TestCase("#f15", EventModifiers.Shift | EventModifiers.FunctionKey, '\0', KeyCode.F15)]
    [TestCase("tab", EventModifiers.None, '\0', KeyCode.Tab)]
    [TestCase("return", EventModifiers.None, '\n', KeyCode.Return)]
    [TestCase("space", EventModifiers.None, ' ', KeyCode.Space)]
    [TestCase("Escape", EventModifiers.None, '\0', KeyCode.Escape)]
    [TestCase("pageDOWN", EventModifiers.None, '\0', KeyCode.PageDown)]
    [TestCase("", EventModifiers.None, '\0', KeyCode.None)]
    [TestCase(null, EventModifiers.None, '\0', KeyCode.None)]
    public void KeyDescriptions(string description, EventModifiers modifiers, char character, KeyCode key)
    {
        Event e = Event.FromKeyDescription(description);
        Assert.AreEqual(EventType.KeyDown, e.rawType);
        Assert.AreEqual(modifiers, e.modifiers);
        Assert.AreEqual(character, e.character);
        Assert.AreEqual(key, e.keyCode);
    }

    // Prefixes alone, or a prefix after the key, leave an unknown name.
    [TestCase("&^%#", "", (EventModifiers)15)]
    [TestCase("a#", "a#", EventModifiers.None)]
    [TestCase("nokey", "nokey", EventModifiers.None)]
    public void UnknownKeyNamesAreLogged(string description, string name, EventModifiers modifiers)
    {
        TestLog.Begin();
        Event e = Event.FromKeyDescription(description);
        TestLog.End();
        Assert.AreEqual(KeyCode.None, e.keyCode);
        Assert.AreEqual(modifiers, e.modifiers);
        Assert.AreEqual(EventType.KeyDown, e.rawType);
        Assert.AreEqual(1, TestLog.Messages().Length);
        StringAssert.Contains("'" + name + "'", TestLog.Messages()[0]);
    }

    [Test]
    public void EqualityAndHash()
    {
        Event returnShift = Event.FromKeyDescription("#return");
        Assert.AreEqual((13 * 37) | 1, returnShift.Hash());
        Assert.AreEqual(481, returnShift.GetHashCode());
        Assert.AreEqual(returnShift, Event.FromKeyDescription("#return"));
        Assert.AreNotEqual(returnShift, Event.FromKeyDescription("return"));
        Assert.AreNotEqual(returnShift, null);

        Event repaint = new Event(), other = new Event();
        repaint.type = other.type = EventType.Repaint;
        Assert.IsTrue(repaint.Equals(repaint));
        Assert.IsFalse(repaint.Equals(other), "events that are neither keys nor pointers never match");
        Assert.AreEqual(37, repaint.Hash());

        // A drag: outside a clip the GUI hides presses and releases.
        Event down = new Event(), again = new Event();
        down.type = again.type = EventType.MouseDrag;
        down.mousePosition = again.mousePosition = new Vector2(3f, 4f);
        Assert.IsTrue(down.Equals(again));
        Assert.AreEqual(down.Hash(), again.Hash());
        again.mousePosition = new Vector2(3f, 5f);
        Assert.IsFalse(down.Equals(again));
        StringAssert.Contains("KeyCode:Return", returnShift.Describe());
    }

    [Test]
    public void ModifierAccessorsTouchTheirOwnBit()
    {
        Event e = new Event();
        e.modifiers = (EventModifiers)127;
        e.altHeld = false;
        Assert.AreEqual((EventModifiers)(127 & ~4), e.modifiers);
        e.modifiers = EventModifiers.None;
        e.capsLockOn = true;
        e.keypadKey = true;
        Assert.AreEqual(EventModifiers.CapsLock | EventModifiers.Numeric, e.modifiers);
        Assert.IsFalse(e.functionKeyFlag);
        e.type = EventType.KeyUp;
        Assert.IsTrue(e.IsKeyEvent);
        Assert.IsFalse(e.IsPointerEvent);
    }

    [Test]
    public void UseKeepsTheKeyAndCopyingNothingRaises()
    {
        Event e = Event.FromKeyDescription("x");
        e.Use();
        Assert.AreEqual(EventType.Used, e.rawType);
        Assert.AreEqual(KeyCode.X, e.keyCode);
        Assert.AreEqual('x', e.character);
        Assert.Throws<ArgumentException>(() => new Event(null));
    }

    [Test]
    public void CurrentFallsBackToTheMasterEvent()
    {
        Event saved = Event.current;
        try
        {
            Event mine = new Event();
            Event.current = mine;
            Assert.AreSame(mine, Event.current);
            Event.current = null;
            Assert.IsNotNull(Event.current);
            Assert.AreNotSame(mine, Event.current);
        }
        finally
        {
            Event.current = saved;
        }
    }

    // Finalizers run off the main thread: the records they let go of wait
    // for the next frame, and then every one is freed.
    [Test]
    public void FinalizedRecordsAreFreedOnTheMainThread()
    {
        Settle();
        int before = TestObjects.LiveManagedRecords();
        MakeGarbage();
        GC.Collect();
        GC.WaitForPendingFinalizers();
        Assert.Greater(TestObjects.QueuedManagedRecordReleases(), 0, "finalizers queue, they do not free");
        TestHost.RunFrames(1);
        Assert.AreEqual(0, TestObjects.QueuedManagedRecordReleases());
        Assert.AreEqual(before, TestObjects.LiveManagedRecords());
    }

    static void MakeGarbage()
    {
        for (int i = 0; i < 10000; i++)
        {
            new Event();
            new GUIStyle();
            new RectOffset();
            new AnimationCurve();
            new GUIContent("text " + i);
            if (i % 10 == 0)
                new TextGenerator();
        }
    }

    static void Settle()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
        TestHost.RunFrames(1);
    }
}
