using System;
using System.Collections.Generic;
using System.Runtime.Serialization;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Records what every OnGUI call sees; uses MouseDown.
public class GuiProbe : MonoBehaviour
{
    public static List<string> seen = new List<string>();
    public string label = "p";
    public bool destroyInLayout;
    public bool throwInRepaint;

    void OnGUI()
    {
        Event e = Event.current;
        seen.Add(label + ":" + e.type + "@" + e.mousePosition.x + "," + e.mousePosition.y);
        if (destroyInLayout && e.type == EventType.Layout)
            Object.DestroyImmediate(this);
        if (throwInRepaint && e.type == EventType.Repaint)
            throw new InvalidOperationException("probe failure");
        if (e.type == EventType.MouseDown)
            e.Use();
    }
}

// Counts the queued events Update still sees after the GUI's input pass.
public class QueueWatcher : MonoBehaviour
{
    public static int countInUpdate = -1;
    void Update() { countInUpdate = Event.GetEventCount(); }
}

[TestFixture]
public class EventTests
{
    List<Object> m_Made = new List<Object>();

    [SetUp]
    public void Begin()
    {
        GuiProbe.seen.Clear();
        TestGUI.ClearEvents();
    }

    [TearDown]
    public void End()
    {
        foreach (Object o in m_Made)
            if (o)
                Object.DestroyImmediate(o);
        m_Made.Clear();
        TestGUI.ClearEvents();
    }

    T Add<T>() where T : MonoBehaviour
    {
        T script = (T)TestObjects.AddScript(typeof(T));
        m_Made.Add(script.gameObject);
        return script;
    }

    [Test]
    public void RecordFieldsReadBackAndUseMarksUsed()
    {
        Event e = new Event();
        Assert.AreEqual(EventType.Ignore, e.rawType);
        Assert.AreEqual("", e.commandName);
        e.type = EventType.KeyDown;
        e.character = '\u00e9';
        e.keyCode = (KeyCode)0x1234;
        e.modifiers = EventModifiers.Shift;
        e.button = 2;
        e.clickCount = 3;
        e.pressure = 0.5f;
        e.mousePosition = new Vector2 { x = 3, y = 4 };
        e.delta = new Vector2 { x = -1, y = 2 };
        e.commandName = "Copy";
        Event copy = new Event(e);
        e.commandName = null;
        Assert.AreEqual("", e.commandName);
        Assert.AreEqual("Copy", copy.commandName);
        Assert.AreEqual('\u00e9', copy.character);
        Assert.AreEqual((KeyCode)0x1234, copy.keyCode);
        Assert.IsTrue(copy.shift);
        Assert.AreEqual(2, copy.button);
        Assert.AreEqual(3, copy.clickCount);
        Assert.AreEqual(0.5f, copy.pressure);
        Assert.AreEqual(4.0f, copy.mousePosition.y);
        Assert.AreEqual(-1.0f, copy.delta.x);
        copy.Use();
        Assert.AreEqual(EventType.Used, copy.rawType);
        Assert.AreEqual(EventType.KeyDown, e.rawType);
    }

    [Test]
    public void WrapperWithoutRecordRaisesGetRef()
    {
        Event empty = (Event)FormatterServices.GetUninitializedObject(typeof(Event));
        var raised = Assert.Throws<NullReferenceException>(() => { int b = empty.button; });
        Assert.AreEqual("GetRef", raised.Message);
        Assert.Throws<NullReferenceException>(() => empty.Use());
        Assert.Throws<ArgumentException>(() => new Event(null));
        Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => Event.PopEvent(null)).Message);
    }

    [Test]
    public void QueueDropsIgnoreAndPopsOldestFirst()
    {
        TestGUI.QueueEvent((int)EventType.MouseDown, 1, 2, 0, "first");
        TestGUI.QueueEvent((int)EventType.Ignore, 0, 0, 0, null);
        TestGUI.QueueEvent((int)EventType.MouseUp, 5, 6, 1, null);
        Assert.AreEqual(2, Event.GetEventCount());
        Event e = new Event();
        Assert.IsTrue(Event.PopEvent(e));
        Assert.AreEqual(EventType.MouseDown, e.rawType);
        Assert.AreEqual("first", e.commandName);
        Assert.IsTrue(Event.PopEvent(e));
        Assert.AreEqual(EventType.MouseUp, e.rawType);
        Assert.AreEqual(1, e.button);
        Assert.IsFalse(Event.PopEvent(e));
        Assert.AreEqual(EventType.MouseUp, e.rawType, "an empty queue leaves the target alone");
    }

    [Test]
    public void AFrameSendsQueuedInputThenRepaintToOnGUI()
    {
        Add<GuiProbe>();
        Add<QueueWatcher>();
        TestGUI.QueueEvent((int)EventType.MouseMove, 1, 1, 0, null);
        TestGUI.QueueEvent((int)EventType.MouseDown, 10, 20, 0, null);
        TestGUI.QueueEvent((int)EventType.MouseUp, 30, 40, 0, null);
        TestHost.RunFrames(1);
        Assert.AreEqual(new[] {
            "p:Layout@10,20", "p:MouseDown@10,20", "p:Layout@30,40", "p:MouseUp@30,40",
            "p:Layout@30,40", "p:Repaint@30,40" }, GuiProbe.seen.ToArray());
        Assert.AreEqual(2, QueueWatcher.countInUpdate, "the used MouseDown left the queue; the move and the up stay");
        Assert.AreEqual(0, Event.GetEventCount(), "the frame ends with an empty queue");
    }

    [Test]
    public void BehavioursThatLeaveOrThrowInOnGUIBreakNothing()
    {
        GuiProbe quitter = Add<GuiProbe>();
        quitter.label = "q";
        quitter.destroyInLayout = true;
        GuiProbe thrower = Add<GuiProbe>();
        thrower.label = "t";
        thrower.throwInRepaint = true;
        GuiProbe last = Add<GuiProbe>();
        last.label = "l";
        TestLog.Begin();
        TestHost.RunFrames(2);
        TestLog.End();
        // Repaint keeps the last input position of earlier frames: types only.
        List<string> calls = GuiProbe.seen.ConvertAll(c => c.Substring(0, c.IndexOf('@')));
        Assert.AreEqual(new[] {
            "q:Layout", "t:Layout", "l:Layout", "l:Repaint", "t:Repaint",
            "t:Layout", "l:Layout", "l:Repaint", "t:Repaint" }, calls.ToArray());
        string[] messages = TestLog.Messages();
        int failures = 0;
        foreach (string m in messages)
        {
            StringAssert.DoesNotContain("GUIClip", m);
            if (m.Contains("probe failure"))
                ++failures;
        }
        Assert.AreEqual(2, failures, "each frame's exception is reported once");
    }
}
