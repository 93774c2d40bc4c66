using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Runs one action in each OnGUI event.
public class FieldProbe : MonoBehaviour
{
    public Action<Event> action;
    void OnGUI()
    {
        if (action != null)
            action(Event.current);
    }
}

// Text and password fields on the touch screen, driven by queued taps and
// the scripted on-screen keyboard: each step queues its events and runs one
// frame (Layout and the event for each, then Layout and Repaint).
[TestFixture]
public class TextFieldTests : SceneFixture
{
    static readonly Rect kFieldA = new Rect(10, 10, 200, 30);
    static readonly Rect kFieldB = new Rect(10, 60, 200, 30);

    [SetUp]
    public void Begin()
    {
        TestGUI.ClearEvents();
        GUIUtility.hotControl = 0;
    }

    [TearDown]
    public void End()
    {
        TestGUI.ClearEvents();
        GUIUtility.hotControl = 0;
        // Only the field tapped last can still hold the keyboard.
        TextEditor last = EditorOf(GUI.TouchTextFieldId);
        if (last != null && last.keyboardOnScreen != null)
        {
            last.keyboardOnScreen.active = false;
            last.keyboardOnScreen = null;
        }
    }

    // Checks made inside OnGUI are collected: a failure there is only logged.
    readonly List<string> m_Faults = new List<string>();

    void Expect(bool condition, string what)
    {
        if (!condition)
            m_Faults.Add(what);
    }

    void AssertNoFaults() { CollectionAssert.IsEmpty(m_Faults); }

    void OnGUI(Action<Event> action)
    {
        FieldProbe probe = (FieldProbe)TestObjects.AddScript(typeof(FieldProbe));
        probe.action = action;
        made.Add(probe.gameObject);
    }

    static void Tap(Rect r)
    {
        TestGUI.QueueEvent((int)EventType.MouseDown, r.x + 5, r.y + 5, 0, null);
        TestGUI.QueueEvent((int)EventType.MouseUp, r.x + 5, r.y + 5, 0, null);
    }

    static void Frame() { TestHost.RunFrames(1); }

    static TextEditor EditorOf(int id) { return (TextEditor)ControlStateStore.QueryStateObject(typeof(TextEditor), id); }

    // What the field returned and whether GUI.changed was set, per event type.
    class Seen
    {
        public readonly Dictionary<EventType, string> text = new Dictionary<EventType, string>();
        public bool changedInRepaint;
        public void Clear() { text.Clear(); changedInRepaint = false; }
    }

    [Test]
    public void TheKeyboardEditsTheFieldAfterATap()
    {
        string text = "abc";
        Seen seen = new Seen();
        OnGUI(e =>
        {
            EventType type = e.type;
            GUI.changed = false;
            string given = text;
            text = GUI.TextField(kFieldA, text, 5);
            if (type != EventType.Repaint)
                Expect(ReferenceEquals(given, text), "outside repaints the field returns the text it was given, in " + type);
            seen.text[type] = text;
            if (type == EventType.Repaint)
                seen.changedInRepaint = GUI.changed;
        });

        // Keys typed into the GUI do nothing, and nothing opens a keyboard.
        TestGUI.QueueEvent((int)EventType.KeyDown, 20, 20, 0, null);
        Frame();
        Assert.AreEqual("abc", text);
        Assert.IsFalse(TouchScreenKeyboard.visible);

        Tap(kFieldA);
        Frame();
        int id = GUI.TouchTextFieldId;
        Assert.AreEqual(id, GUIUtility.keyboardControl);
        TextEditor editor = EditorOf(id);
        Assert.IsNotNull(editor.keyboardOnScreen);
        Assert.AreEqual("abc", editor.keyboardOnScreen.text);
        Assert.AreEqual(0, TestHost.KeyboardFlags(), "one line, not secure");

        // Repaints follow the keyboard, cut to the maximum length.
        seen.Clear();
        TestHost.TypeOnKeyboard("defgh");
        Frame();
        Assert.AreEqual("abcde", seen.text[EventType.Repaint]);
        Assert.IsFalse(seen.changedInRepaint);
        Assert.AreEqual("abcde", text);
        Assert.AreEqual(kFieldA, editor.position);
        Assert.AreEqual(id, editor.controlID);
        Assert.IsFalse(editor.multiline);

        // Done marks the GUI changed in the one repaint that sees it.
        TestHost.FinishKeyboard("");
        seen.Clear();
        Frame();
        Assert.IsTrue(seen.changedInRepaint);
        Assert.IsNull(editor.keyboardOnScreen);
        Assert.AreEqual("abcde", editor.content.text, "the editor gets the text the field was given");
        seen.Clear();
        Frame();
        Assert.IsFalse(seen.changedInRepaint);
        Assert.AreEqual("abcde", text);
        AssertNoFaults();
    }

    [Test]
    public void TappingAnotherFieldTakesTheKeyboardOver()
    {
        string a = "first", b = "second";
        OnGUI(e =>
        {
            a = GUI.TextField(kFieldA, a);
            b = GUI.TextArea(kFieldB, b);
        });
        Tap(kFieldA);
        Frame();
        int idA = GUI.TouchTextFieldId;
        Assert.IsNotNull(EditorOf(idA).keyboardOnScreen);

        Tap(kFieldB);
        Frame();
        int idB = GUI.TouchTextFieldId;
        Assert.AreNotEqual(idA, idB);
        Assert.IsNull(EditorOf(idA).keyboardOnScreen, "A's link is cleared");
        Assert.IsNotNull(EditorOf(idB).keyboardOnScreen);
        Assert.AreEqual(1, TestHost.KeyboardFlags(), "a text area's keyboard makes new lines");

        TestHost.TypeOnKeyboard("!");
        Frame();
        Assert.AreEqual("first", a);
        Assert.AreEqual("second!", b);
    }

    [Test]
    public void PasswordFields()
    {
        string password = "hunter2";
        string returned = null;
        bool changedAfter = false;
        bool changedBefore = false;
        Dictionary<EventType, string> masked = new Dictionary<EventType, string>();
        OnGUI(e =>
        {
            EventType type = e.type;
            masked[type] = GUI.MaskedText(password, '*');
            GUI.changed = changedBefore;
            returned = GUI.PasswordField(kFieldA, password, '*');
            if (type == EventType.Repaint)
                changedAfter = GUI.changed;
            if (type != EventType.Repaint || !changedAfter || changedBefore)
                Expect(ReferenceEquals(password, returned), "the very password object, in " + type);
        });

        Tap(kFieldA);
        Frame();
        Assert.AreEqual("*******", masked[EventType.MouseDown]);
        Assert.AreEqual("*******", masked[EventType.Repaint]);
        Assert.AreSame(password, masked[EventType.Layout]);
        Assert.AreSame(password, masked[EventType.MouseUp]);
        TextEditor editor = EditorOf(GUI.TouchTextFieldId);
        Assert.AreEqual("hunter2", editor.keyboardOnScreen.text, "the keyboard has the real password");
        Assert.AreEqual(2, TestHost.KeyboardFlags(), "in secure mode");

        // Typing alone returns the password given; a changed flag set before stays.
        TestHost.TypeOnKeyboard("!");
        changedBefore = true;
        Frame();
        Assert.IsTrue(changedAfter);
        changedBefore = false;
        Frame();
        Assert.IsFalse(changedAfter);
        Assert.AreSame(password, returned);

        TestHost.FinishKeyboard("?");
        Frame();
        Assert.IsTrue(changedAfter);
        Assert.AreEqual("hunter2!?", returned, "what was typed, in the repaint that sees done");
        AssertNoFaults();
    }

    [TestCase("abcdef", 0, "")]
    [TestCase("abcdef", 3, "abc")]
    [TestCase("abcdef", -1, "abcdef")]
    [TestCase("abcdef", 6, "abcdef")]
    public void MaximumLengths(string text, int maxLength, string expected)
    {
        string field = null, area = null, password = null;
        OnGUI(e =>
        {
            GUIStyle style = GUI.skin.textField;
            field = GUI.TextField(kFieldA, text, maxLength);
            area = GUI.TextArea(kFieldB, text, maxLength, style);
            password = GUI.PasswordField(new Rect(10, 110, 200, 30), text, '*', maxLength, style);
        });
        Frame();
        Assert.AreEqual(expected, field);
        Assert.AreEqual(expected, area);
        Assert.AreSame(text, password, "a password comes back as given until the keyboard finishes");
    }

    // With both a maximum length and a style, a text field still edits one
    // line and a text area several.
    [Test]
    public void TheFullFormsKeepTheirLineMode()
    {
        OnGUI(e =>
        {
            GUI.TextField(kFieldA, "one", 10, GUI.skin.textField);
            GUI.TextArea(kFieldB, "two", 10, GUI.skin.textArea);
        });
        Tap(kFieldA);
        Frame();
        Assert.AreEqual(0, TestHost.KeyboardFlags());
        Assert.IsFalse(EditorOf(GUI.TouchTextFieldId).multiline);
        Tap(kFieldB);
        Frame();
        Assert.AreEqual(1, TestHost.KeyboardFlags());
        Assert.IsTrue(EditorOf(GUI.TouchTextFieldId).multiline);
    }

    [Test]
    public void ContentFieldsEditTheContentsText()
    {
        GUIContent content = new GUIContent("label text", "tip");
        string returned = null;
        OnGUI(e => { returned = GUI.ContentTextField(kFieldA, content, 5, GUIStyle.none); });
        Frame();
        Assert.AreEqual("label", returned);
        Assert.AreEqual("label text", content.text, "the caller's content is left as it was");
    }

    [Test]
    public void OutsideOnGUI()
    {
        GUIStyle style = new GUIStyle();
        Assert.Throws<ArgumentException>(() => GUI.TextField(kFieldA, "abc"), "the default style is read through GUI.skin");
        Assert.Throws<ArgumentException>(() => GUI.PasswordField(kFieldA, "abc", '*', style));
        GUIContent content = new GUIContent("abcdef");
        Assert.Throws<ArgumentException>(() => GUI.DoTextField(kFieldA, 1, content, false, 2, style, null, '\0'));
        Assert.AreEqual("ab", content.text, "the length cut comes first");
        Assert.Throws<NullReferenceException>(() => GUI.TextField(kFieldA, null, style));
    }
}
