using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// The text editor's searches, edits, selection and keys. Geometry runs on a
// monospaced font, so positions are whole character cells.
[TestFixture]
public class TextEditorTests
{
    const int kEditorId = 4711;
    static Font s_Mono;
    GUIStyle m_Style;
    float m_Cell;
    float m_Line;

    [SetUp]
    public void Begin()
    {
        TestHost.PinInvariantCulture();
        if (s_Mono == null)
            s_Mono = (Font)Resources.Load("fonts/mono", typeof(Font));
        Assert.IsNotNull(s_Mono, "the test data carries a monospaced font");
        m_Style = new GUIStyle();
        m_Style.font = s_Mono;
        GUIContent probe = new GUIContent("mmmm");
        Rect wide = new Rect(0, 0, 1000, 1000);
        m_Cell = m_Style.GetCursorPixelPosition(wide, probe, 1).x - m_Style.GetCursorPixelPosition(wide, probe, 0).x;
        m_Line = m_Style.lineHeight;
        Assert.Greater(m_Cell, 0f);
        Assert.AreEqual(2 * m_Cell, m_Style.GetCursorPixelPosition(wide, new GUIContent("il"), 2).x -
                                    m_Style.GetCursorPixelPosition(wide, new GUIContent("il"), 0).x, 0.01f, "the font is monospaced");
        GUIUtility.systemCopyBuffer = "";
    }

    [TearDown]
    public void End() { TestLog.End(); }

    // Not the keyboard control, so focus bookkeeping leaves the indices alone.
    static TextEditor Editor(string text, int cursor, int anchor)
    {
        TextEditor editor = new TextEditor();
        editor.content.text = text;
        editor.controlID = kEditorId;
        editor.cursorIndex = cursor;
        editor.anchorIndex = anchor;
        return editor;
    }

    TextEditor MonoEditor(string text, int cursor, float width = 400f)
    {
        TextEditor editor = Editor(text, cursor, cursor);
        editor.style = m_Style;
        editor.multiline = true;
        editor.position = new Rect(0, 0, width, 200);
        return editor;
    }

    static void AssertSelection(TextEditor editor, string text, int cursor, int anchor)
    {
        Assert.AreEqual(new object[] { text, cursor, anchor }, new object[] { editor.content.text, editor.cursorIndex, editor.anchorIndex });
    }

    // ---- boundary searches

    [TestCase("ab cd", 0, 2)]
    [TestCase("ab cd", 2, 5)]
    [TestCase("ab, cd", 2, 6)]
    [TestCase("it's x", 0, 4)]
    [TestCase("ab", 2, 2)]
    [TestCase("", 0, 0)]
    public void FindNextSeparator(string text, int from, int expected)
    {
        Assert.AreEqual(expected, Editor(text, 0, 0).FindNextSeparator(from));
    }

    [TestCase("ab cd", 5, 3)]
    [TestCase("ab cd", 3, 0)]
    [TestCase("ab, cd", 4, 0)]
    [TestCase("it's", 4, 0)]
    [TestCase(" ab", 1, 1)]
    [TestCase("ab", 0, 0)]
    public void FindPrevSeparator(string text, int from, int expected)
    {
        Assert.AreEqual(expected, Editor(text, 0, 0).FindPrevSeparator(from));
    }

    [TestCase("ab  cd", 0, 4)]    // the word and the spaces after it
    [TestCase("ab  cd", 2, 4)]
    [TestCase("ab..cd", 0, 2)]    // a symbol run is a word of its own
    [TestCase("ab\t  cd", 2, 3)]  // right after a tab
    [TestCase("ab\ncd", 2, 3)]
    [TestCase("ab \ncd", 0, 3)]   // spaces stop at a line feed
    [TestCase("ab\tcd", 0, 2)]
    [TestCase("ab", 2, 2)]
    [TestCase("ab", 7, 7)]
    public void FindStartOfNextWord(string text, int from, int expected)
    {
        Assert.AreEqual(expected, Editor(text, 0, 0).FindStartOfNextWord(from));
    }

    [TestCase("ab  cd", 6, 4)]
    [TestCase("ab  cd", 4, 0)]
    [TestCase("ab  cd", 5, 4)]
    [TestCase("ab..cd", 4, 2)]
    [TestCase("ab\ncd", 3, 2)]    // a line feed is a stop of its own
    [TestCase("  ab", 2, 0)]
    [TestCase("ab", 0, 0)]
    public void FindEndOfPreviousWord(string text, int from, int expected)
    {
        Assert.AreEqual(expected, Editor(text, 0, 0).FindEndOfPreviousWord(from));
    }

    [TestCase("ab  cd", 1, 1, 2)]
    [TestCase("ab  cd", 1, -1, 0)]
    [TestCase("ab  cd", 4, -1, 4)]
    [TestCase("ab  cd", 2, 1, 4)]
    [TestCase("ab  cd", 3, -1, 2)]
    [TestCase("ab  cd", 5, 1, 6)]
    [TestCase("ab", -1, 1, -1)]
    [TestCase("ab", 2, -1, 2)]
    public void FindClassRunEnd(string text, int from, int direction, int expected)
    {
        Assert.AreEqual(expected, Editor(text, 0, 0).FindClassRunEnd(from, direction));
    }

    // Lines of "abc\ndefg\nhi" start at 0, 4 and 9.
    [TestCase(1, 0, 3)]
    [TestCase(4, 4, 8)]
    [TestCase(7, 4, 8)]
    [TestCase(11, 9, 11)]
    public void GraphicalLineEnds(int from, int start, int end)
    {
        TextEditor editor = MonoEditor("abc\ndefg\nhi", from);
        Assert.AreEqual(start, editor.GetGraphicalLineStart(from));
        Assert.AreEqual(end, editor.GetGraphicalLineEnd(from));
    }

    [Test]
    public void CharacterClasses()
    {
        Assert.AreEqual(TextEditor.CharClass.LetterLike, TextEditor.ClassifyChar('\''));
        Assert.AreEqual(TextEditor.CharClass.LetterLike, TextEditor.ClassifyChar('\u00e9'));
        Assert.AreEqual(TextEditor.CharClass.LetterLike, TextEditor.ClassifyChar('7'));
        Assert.AreEqual(TextEditor.CharClass.Symbol, TextEditor.ClassifyChar('-'));
        Assert.AreEqual(TextEditor.CharClass.WhiteSpace, TextEditor.ClassifyChar('\n'));
        Assert.AreEqual(TextEditor.CharClass.WhiteSpace, TextEditor.ClassifyChar('\u00a0'));
    }

    // ---- selection

    [Test]
    public void SelectCurrentWordTakesTheRunUnderTheCursor()
    {
        TextEditor editor = Editor("ab  cd", 1, 1);
        editor.SelectCurrentWord();
        Assert.AreEqual(0, editor.anchorIndex);
        Assert.AreEqual(2, editor.cursorIndex);
        Assert.AreEqual("ab", editor.SelectedText);
        Assert.IsTrue(editor.justSelected);

        // At the end the last character's run is taken; the empty text selects nothing.
        editor = Editor("ab  cd", 6, 6);
        editor.SelectCurrentWord();
        AssertSelection(editor, "ab  cd", 6, 4);
        editor = Editor("", 3, 0);
        editor.SelectCurrentWord();
        AssertSelection(editor, "", 3, 3);
        Assert.IsFalse(editor.justSelected);
    }

    // After a word was selected by a double click, a shift-arrow extends
    // from the side it moves to.
    [Test]
    public void SelectLeftAndRightAfterAWordSelection()
    {
        TextEditor editor = Editor("ab cd ef", 4, 4);
        editor.SelectCurrentWord();
        AssertSelection(editor, "ab cd ef", 5, 3);
        editor.SelectLeft();
        AssertSelection(editor, "ab cd ef", 2, 5);
        editor.SelectLeft();
        AssertSelection(editor, "ab cd ef", 1, 5);

        editor = Editor("ab cd ef", 4, 4);
        editor.SelectCurrentWord();
        editor.SelectRight();
        AssertSelection(editor, "ab cd ef", 6, 3);
        editor.cursorIndex = 8;
        editor.SelectRight();
        Assert.AreEqual(8, editor.cursorIndex, "not past the end");
    }

    // Each row: text, cursor, anchor, operation, cursor and anchor after.
    [TestCase("ab cd ef", 8, 4, TextEditor.TextEditOp.SelectWordLeft, 6, 4)]
    [TestCase("ab cd ef", 6, 4, TextEditor.TextEditOp.SelectWordLeft, 4, 4)]   // stops at the anchor
    [TestCase("ab cd ef", 1, 4, TextEditor.TextEditOp.SelectWordRight, 2, 4)]
    [TestCase("ab cd ef", 2, 4, TextEditor.TextEditOp.SelectWordRight, 4, 4)]   // stops at the anchor
    [TestCase("ab cd ef", 4, 4, TextEditor.TextEditOp.SelectToStartOfNextWord, 6, 4)]
    [TestCase("ab cd ef", 4, 4, TextEditor.TextEditOp.SelectToEndOfPreviousWord, 3, 4)]
    [TestCase("a\nbc\nd", 6, 6, TextEditor.TextEditOp.SelectParagraphBackward, 5, 6)]
    [TestCase("a\nbc\nd", 6, 3, TextEditor.TextEditOp.SelectParagraphBackward, 5, 3)]
    [TestCase("a\nbc\nd", 5, 3, TextEditor.TextEditOp.SelectParagraphBackward, 3, 3)]  // stops at the anchor
    [TestCase("a\nbc\nd", 1, 4, TextEditor.TextEditOp.SelectParagraphBackward, 0, 0)]  // below 2: both to 0
    [TestCase("a\nbc\nd", 0, 0, TextEditor.TextEditOp.SelectParagraphForward, 1, 0)]
    [TestCase("a\nbc\nd", 1, 0, TextEditor.TextEditOp.SelectParagraphForward, 4, 0)]
    [TestCase("a\nbc\nd", 0, 3, TextEditor.TextEditOp.SelectParagraphForward, 1, 3)]
    [TestCase("a\nbc\nd", 2, 3, TextEditor.TextEditOp.SelectParagraphForward, 3, 3)]  // stops at the anchor
    [TestCase("abc", 1, 2, TextEditor.TextEditOp.SelectTextStart, 0, 2)]
    [TestCase("abc", 1, 2, TextEditor.TextEditOp.SelectTextEnd, 3, 2)]
    [TestCase("abc", 1, 2, TextEditor.TextEditOp.SelectAll, 0, 3)]
    [TestCase("abc", 1, 2, TextEditor.TextEditOp.SelectNone, 1, 1)]
    [TestCase("abc", 1, 2, TextEditor.TextEditOp.MoveLeft, 1, 1)]
    [TestCase("abc", 2, 1, TextEditor.TextEditOp.MoveRight, 2, 2)]
    [TestCase("abc", 0, 0, TextEditor.TextEditOp.MoveLeft, 0, 0)]
    [TestCase("abc", 3, 3, TextEditor.TextEditOp.MoveRight, 3, 3)]
    [TestCase("ab\ncd\nef", 4, 4, TextEditor.TextEditOp.MoveLineStart, 3, 3)]
    [TestCase("ab\ncd\nef", 4, 4, TextEditor.TextEditOp.MoveLineEnd, 5, 5)]
    [TestCase("ab\ncd\nef", 4, 7, TextEditor.TextEditOp.MoveLineEnd, 8, 8)]
    [TestCase("ab\ncd\nef", 4, 4, TextEditor.TextEditOp.MoveParagraphForward, 5, 5)]
    [TestCase("ab\ncd\nef", 6, 6, TextEditor.TextEditOp.MoveParagraphForward, 8, 8)]
    [TestCase("ab\ncd\nef", 7, 7, TextEditor.TextEditOp.MoveParagraphBackward, 6, 6)]
    [TestCase("ab\ncd\nef", 6, 6, TextEditor.TextEditOp.MoveParagraphBackward, 3, 3)]
    [TestCase("ab\ncd\nef", 1, 1, TextEditor.TextEditOp.MoveParagraphBackward, 0, 0)]
    [TestCase("ab cd", 4, 4, TextEditor.TextEditOp.MoveWordLeft, 3, 3)]
    [TestCase("ab cd", 1, 1, TextEditor.TextEditOp.MoveWordRight, 2, 2)]
    [TestCase("ab cd", 1, 1, TextEditor.TextEditOp.MoveToStartOfNextWord, 3, 3)]
    [TestCase("ab cd", 1, 3, TextEditor.TextEditOp.MoveToStartOfNextWord, 3, 3)]  // a selection collapses right
    [TestCase("ab cd", 4, 4, TextEditor.TextEditOp.MoveToEndOfPreviousWord, 3, 3)]
    [TestCase("ab cd", 1, 3, TextEditor.TextEditOp.MoveToEndOfPreviousWord, 1, 1)]
    [TestCase("ab", 1, 1, TextEditor.TextEditOp.MoveTextEnd, 2, 2)]
    [TestCase("ab", 1, 1, TextEditor.TextEditOp.MoveTextStart, 0, 0)]
    public void MovesAndSelections(string text, int cursor, int anchor, TextEditor.TextEditOp op, int cursorAfter, int anchorAfter)
    {
        TextEditor editor = Editor(text, cursor, anchor);
        Assert.IsFalse(editor.PerformOperation(op));
        AssertSelection(editor, text, cursorAfter, anchorAfter);
    }

    [Test]
    public void ExpandingToGraphicalLineEnds()
    {
        TextEditor editor = MonoEditor("abc\ndefg\nhi", 6);
        editor.anchorIndex = 10;
        editor.ExpandSelectGraphicalLineStart();
        AssertSelection(editor, "abc\ndefg\nhi", 4, 10);
        editor.cursorIndex = 10;
        editor.anchorIndex = 6;
        editor.ExpandSelectGraphicalLineStart();
        AssertSelection(editor, "abc\ndefg\nhi", 4, 10);
        editor.ExpandSelectGraphicalLineEnd();
        AssertSelection(editor, "abc\ndefg\nhi", 11, 4);
        editor.cursorIndex = 5;
        editor.anchorIndex = 1;
        editor.SelectGraphicalLineEnd();
        AssertSelection(editor, "abc\ndefg\nhi", 8, 1);
        editor.SelectGraphicalLineStart();
        AssertSelection(editor, "abc\ndefg\nhi", 4, 1);
    }

    [Test]
    public void SelectCurrentParagraph()
    {
        TextEditor editor = Editor("ab\ncd\nef", 4, 4);
        editor.SelectCurrentParagraph();
        AssertSelection(editor, "ab\ncd\nef", 6, 3);
        editor = Editor("ab\ncd", 1, 0);
        editor.SelectCurrentParagraph();
        AssertSelection(editor, "ab\ncd", 3, 0);
    }

    // ---- editing

    // Each row: text, cursor, anchor, operation, whether it changed, text and cursor after.
    [TestCase("abc", 0, 0, TextEditor.TextEditOp.Backspace, false, "abc", 0)]
    [TestCase("abc", 2, 2, TextEditor.TextEditOp.Backspace, true, "ac", 1)]
    [TestCase("abc", 3, 1, TextEditor.TextEditOp.Backspace, true, "a", 1)]
    [TestCase("abc", 3, 3, TextEditor.TextEditOp.Delete, false, "abc", 3)]
    [TestCase("abc", 1, 1, TextEditor.TextEditOp.Delete, true, "ac", 1)]
    [TestCase("abc", 0, 2, TextEditor.TextEditOp.Delete, true, "c", 0)]
    [TestCase("ab  cd", 6, 6, TextEditor.TextEditOp.DeleteWordBack, true, "ab  ", 4)]
    [TestCase("ab  cd", 4, 4, TextEditor.TextEditOp.DeleteWordBack, true, "cd", 0)]
    [TestCase("ab", 0, 0, TextEditor.TextEditOp.DeleteWordBack, false, "ab", 0)]
    [TestCase("ab  cd", 0, 0, TextEditor.TextEditOp.DeleteWordForward, true, "cd", 0)]
    [TestCase("ab", 2, 2, TextEditor.TextEditOp.DeleteWordForward, false, "ab", 2)]
    [TestCase("ab\ncd ef", 7, 7, TextEditor.TextEditOp.DeleteLineBack, true, "ab\nf", 3)]
    [TestCase("ab\ncd", 3, 3, TextEditor.TextEditOp.DeleteLineBack, false, "ab\ncd", 3)]
    [TestCase("ab\ncd", 2, 2, TextEditor.TextEditOp.DeleteLineBack, true, "\ncd", 0)]
    [TestCase("abcd", 1, 3, TextEditor.TextEditOp.DeleteLineBack, true, "ad", 1)]
    public void Deletions(string text, int cursor, int anchor, TextEditor.TextEditOp op, bool changed, string textAfter, int cursorAfter)
    {
        TextEditor editor = Editor(text, cursor, anchor);
        Assert.AreEqual(changed, editor.PerformOperation(op));
        AssertSelection(editor, textAfter, cursorAfter, cursorAfter);
    }

    [Test]
    public void ReplacingTheSelection()
    {
        TextEditor editor = Editor("hello world", 6, 11);
        editor.altCursorIndex = 2;
        editor.ReplaceSelection("there");
        AssertSelection(editor, "hello there", 11, 11);
        Assert.AreEqual(-1, editor.altCursorIndex);
        editor.Insert('!');
        AssertSelection(editor, "hello there!", 12, 12);
        // Out-of-range indices are clamped before deleting.
        editor = Editor("abc", 9, 1);
        Assert.IsTrue(editor.DeleteSelection());
        AssertSelection(editor, "a", 1, 1);
        // A null replacement is refused and deletes nothing.
        editor = Editor("abc", 0, 3);
        Assert.Throws<ArgumentNullException>(() => editor.ReplaceSelection(null));
        AssertSelection(editor, "abc", 0, 3);
    }

    [Test]
    public void ClipboardAndPasswordFields()
    {
        TextEditor editor = Editor("secret", 0, 6);
        editor.isPasswordField = true;
        GUIUtility.systemCopyBuffer = "before";
        editor.Copy();
        Assert.IsFalse(editor.Cut());
        Assert.AreEqual("before", GUIUtility.systemCopyBuffer);
        AssertSelection(editor, "secret", 0, 6);

        editor.isPasswordField = false;
        Assert.IsTrue(editor.Cut());
        Assert.AreEqual("secret", GUIUtility.systemCopyBuffer);
        AssertSelection(editor, "", 0, 0);
        Assert.IsTrue(editor.CanPaste());
        Assert.IsTrue(editor.Paste());
        Assert.IsTrue(editor.Paste());
        AssertSelection(editor, "secretsecret", 12, 12);

        // Copy without a selection keeps the clipboard.
        editor.Copy();
        Assert.AreEqual("secret", GUIUtility.systemCopyBuffer);
        GUIUtility.systemCopyBuffer = "";
        Assert.IsFalse(editor.CanPaste());
        Assert.IsFalse(editor.PerformOperation(TextEditor.TextEditOp.Paste));
        Assert.AreEqual("secretsecret", editor.content.text);
    }

    [Test]
    public void BackupAndUndo()
    {
        TextEditor editor = Editor("abc", 1, 2);
        editor.SaveBackup();
        editor.ReplaceSelection("xyz");
        editor.Undo();
        AssertSelection(editor, "abc", 1, 2);
    }

    // A drag drops the selection at the drop cursor.
    [TestCase("abcdef", 4, 6, 1, "aefbcd", 1)]
    [TestCase("abcdef", 0, 2, 5, "cdeabf", 5)]
    public void MovingTheSelectionToTheDropCursor(string text, int cursor, int anchor, int drop, string after, int at)
    {
        TextEditor editor = Editor(text, cursor, anchor);
        editor.altCursorIndex = drop;
        editor.MoveSelectionToAltCursor();
        AssertSelection(editor, after, at, at);
        Assert.AreEqual(-1, editor.altCursorIndex);
        editor.MoveSelectionToAltCursor();
        Assert.AreEqual(after, editor.content.text, "nothing without a drop cursor");
    }

    [Test]
    public void FocusFollowsTheKeyboardControl()
    {
        TextEditor editor = Editor("abc", 1, 1);
        editor.scrollOffset = new Vector2(3, 4);
        editor.hasFocus = true;
        editor.ClampPos();
        Assert.IsFalse(editor.hasFocus);
        Assert.AreEqual(Vector2.zero, editor.scrollOffset);

        int kept = GUIUtility.keyboardControl;
        try
        {
            GUIUtility.keyboardControl = kEditorId;
            editor.cursorIndex = 7;
            editor.altCursorIndex = 9;
            editor.ClampPos();
            Assert.IsTrue(editor.hasFocus);
            AssertSelection(editor, "abc", 0, 3);  // single-line: focus selects all
            Assert.AreEqual(-1, editor.altCursorIndex);
            editor.multiline = true;
            editor.OnFocus();
            AssertSelection(editor, "abc", 0, 0);
        }
        finally
        {
            GUIUtility.keyboardControl = kept;
        }
    }

    // ---- geometry

    [Test]
    public void LinesUpAndDown()
    {
        TextEditor editor = MonoEditor("abc\ndefg\nhi", 5);
        editor.MoveDown();
        Assert.AreEqual(10, editor.cursorIndex);
        editor.altCursorIndex = 2;
        editor.MoveDown();
        AssertSelection(editor, "abc\ndefg\nhi", 11, 11);
        Assert.AreEqual(-1, editor.altCursorIndex, "moving down to the end clears the drop cursor");
        editor.MoveUp();
        Assert.AreEqual(6, editor.cursorIndex);
        editor.MoveUp();
        Assert.AreEqual(2, editor.cursorIndex);
        editor.altCursorIndex = 1;
        editor.MoveUp();
        AssertSelection(editor, "abc\ndefg\nhi", 0, 0);
        Assert.AreEqual(-1, editor.altCursorIndex);

        editor.cursorIndex = editor.anchorIndex = 1;
        editor.SelectDown();
        editor.SelectDown();
        AssertSelection(editor, "abc\ndefg\nhi", 10, 1);
        editor.SelectUp();
        AssertSelection(editor, "abc\ndefg\nhi", 5, 1);
    }

    [Test]
    public void TheMouseSetsTheCursor()
    {
        TextEditor editor = MonoEditor("abc\ndefg\nhi", 0);
        Vector2 onF = new Vector2(3.2f * m_Cell, m_Line * 1.5f);
        editor.MoveCursorToPosition(onF);
        AssertSelection(editor, "abc\ndefg\nhi", 7, 7);
        editor.anchorIndex = 5;
        Assert.IsTrue(editor.IsOverSelection(new Vector2(2.4f * m_Cell, m_Line * 1.5f)));
        Assert.IsFalse(editor.IsOverSelection(onF));
        editor.MoveAltCursorToPosition(new Vector2(0.9f * m_Cell, m_Line * 0.5f));
        Assert.AreEqual(1, editor.altCursorIndex);
        editor.SelectToPosition(new Vector2(1.1f * m_Cell, m_Line * 2.5f));
        AssertSelection(editor, "abc\ndefg\nhi", 10, 5);
    }

    // A double click at the start index and a drag select whole words or
    // whole paragraphs.
    [TestCase(TextEditor.DblClickSnapping.WORDS, 5, 1.2f, 0.5f, 0, 8)]        // back onto "abc"
    [TestCase(TextEditor.DblClickSnapping.WORDS, 5, 0.5f, 2.5f, 11, 4)]       // forward onto "hi"
    [TestCase(TextEditor.DblClickSnapping.PARAGRAPHS, 10, 1.2f, 0.5f, 0, 8)]  // back: to the line feed before the start
    [TestCase(TextEditor.DblClickSnapping.PARAGRAPHS, 1, 1.2f, 1.5f, 9, 0)]   // forward: past the line's feed
    [TestCase(TextEditor.DblClickSnapping.PARAGRAPHS, 2, 0.2f, 0.5f, 0, 0)]   // no feed before the start: clamped to 0
    public void DraggingWholeUnits(TextEditor.DblClickSnapping snap, int start, float column, float row, int cursor, int anchor)
    {
        TextEditor editor = MonoEditor("abc\ndefg\nhi", start);
        editor.SetDoubleClickSnap(snap);
        editor.SetDragSelectsWholeUnits(true);
        editor.SelectToPosition(new Vector2(column * m_Cell, row * m_Line));
        AssertSelection(editor, "abc\ndefg\nhi", cursor, anchor);
    }

    [Test]
    public void ScrollingKeepsTheCursorVisible()
    {
        // Ten cells wide, forty characters on one line.
        TextEditor editor = MonoEditor(new string('x', 40), 40, 10 * m_Cell);
        editor.multiline = false;
        editor.UpdateScrollOffset();
        Assert.AreEqual(40 * m_Cell - 10 * m_Cell, editor.scrollOffset.x, 0.01f);
        editor.MoveTextStart();
        Assert.AreEqual(0f, editor.scrollOffset.x, 0.01f);
        editor.cursorIndex = editor.anchorIndex = 15;
        editor.UpdateScrollOffset();
        Assert.AreEqual(5 * m_Cell, editor.scrollOffset.x, 0.01f);

        // Short text never scrolls.
        editor.content.text = "xx";
        editor.cursorIndex = 2;
        editor.UpdateScrollOffset();
        Assert.AreEqual(Vector2.zero, editor.scrollOffset);

        // Ten lines in a box of three: the last line rests on the bottom edge.
        editor = MonoEditor("0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 19);
        editor.position = new Rect(0, 0, 100, 3 * m_Line);
        editor.UpdateScrollOffset();
        Assert.AreEqual(7 * m_Line, editor.scrollOffset.y, 0.5f);
        editor.MoveTextStart();
        Assert.AreEqual(0f, editor.scrollOffset.y);
    }

    // ---- keys

    [Test]
    public void PerformOperationWithoutAnImplementationLogsOnce()
    {
        foreach (int op in new int[] { 8, 9, 24, 25, 46, -1 })
        {
            TextEditor editor = Editor("abc", 1, 2);
            TestLog.Begin();
            Assert.IsFalse(editor.PerformOperation((TextEditor.TextEditOp)op));
            TestLog.End();
            Assert.AreEqual(1, TestLog.Messages().Length, "operation " + op);
            StringAssert.Contains(((TextEditor.TextEditOp)op).ToString(), TestLog.Messages()[0]);
            Assert.AreEqual(0x4400, TestLog.Modes()[0], "an ordinary log line");
            AssertSelection(editor, "abc", 1, 2);
        }
        TextEditor all = Editor("abc", 1, 1);
        Assert.IsFalse(all.PerformOperation((TextEditor.TextEditOp)44));
        AssertSelection(all, "abc", 0, 3);
    }

    [Test]
    public void KeysRunTheirOperations()
    {
        TextEditor editor = Editor("ab cd", 5, 5);
        Event key = Event.FromKeyDescription("^backspace");
        Assert.IsTrue(editor.HandleKeyEvent(key));
        AssertSelection(editor, "ab ", 3, 3);

        // Caps lock takes no part in the lookup and stays on the event.
        key = Event.FromKeyDescription("left");
        EventModifiers plain = key.modifiers;
        key.modifiers = plain | EventModifiers.CapsLock;
        Assert.IsTrue(editor.HandleKeyEvent(key));
        Assert.AreEqual(2, editor.cursorIndex);
        Assert.AreEqual(plain | EventModifiers.CapsLock, key.modifiers);

        // A bound key counts though nothing changed; an unbound one does not.
        editor.MoveTextEnd();
        Assert.IsTrue(editor.HandleKeyEvent(Event.FromKeyDescription("delete")));
        Event unbound = Event.FromKeyDescription("&^q");
        unbound.capsLockOn = true;
        EventModifiers before = unbound.modifiers;
        Assert.IsFalse(editor.HandleKeyEvent(unbound));
        Assert.AreEqual(before, unbound.modifiers);
        AssertSelection(editor, "ab ", 3, 3);

        // The other modifiers do count.
        Assert.IsTrue(editor.HandleKeyEvent(Event.FromKeyDescription("#left")));
        AssertSelection(editor, "ab ", 2, 3);
        Assert.IsTrue(editor.HandleKeyEvent(Event.FromKeyDescription("^x")));
        Assert.AreEqual(" ", GUIUtility.systemCopyBuffer);
        Assert.IsTrue(editor.HandleKeyEvent(Event.FromKeyDescription("#insert")));
        AssertSelection(editor, "ab ", 3, 3);
    }

    static List<TextEditor.KeyBinding[]> Lists()
    {
        return new List<TextEditor.KeyBinding[]> { TextEditor.kCommonKeys, TextEditor.kCommandKeyPlatformKeys, TextEditor.kOtherPlatformKeys };
    }

    [Test]
    public void SixtyDistinctKeyDescriptions()
    {
        Assert.AreEqual(new int[] { 11, 37, 26 }, Lists().ConvertAll(l => l.Length).ToArray());
        HashSet<string> descriptions = new HashSet<string>();
        HashSet<Event> events = new HashSet<Event>();
        foreach (TextEditor.KeyBinding[] list in Lists())
            foreach (TextEditor.KeyBinding binding in list)
            {
                descriptions.Add(binding.key);
                events.Add(Event.FromKeyDescription(binding.key));
            }
        Assert.AreEqual(60, descriptions.Count);
        Assert.AreEqual(60, events.Count, "no two descriptions make the same key");

        // No platform binds a key twice.
        foreach (TextEditor.KeyBinding[] family in new[] { TextEditor.kCommandKeyPlatformKeys, TextEditor.kOtherPlatformKeys })
        {
            HashSet<Event> platform = new HashSet<Event>();
            foreach (TextEditor.KeyBinding[] list in new[] { TextEditor.kCommonKeys, family })
                foreach (TextEditor.KeyBinding binding in list)
                    Assert.IsTrue(platform.Add(Event.FromKeyDescription(binding.key)), binding.key);
        }
    }

    // Positions (from 1) in the command-key list and the other list that
    // share a key.
    [TestCase(1, 7)] [TestCase(2, 8)] [TestCase(7, 3)] [TestCase(8, 4)] [TestCase(9, 5)] [TestCase(10, 6)]
    [TestCase(11, 15)] [TestCase(12, 16)] [TestCase(13, 11)] [TestCase(14, 12)] [TestCase(15, 13)] [TestCase(16, 14)]
    [TestCase(33, 20)] [TestCase(37, 19)]
    public void PlatformFamiliesShareKeys(int commandKeyPosition, int otherPosition)
    {
        Assert.AreEqual(TextEditor.kCommandKeyPlatformKeys[commandKeyPosition - 1].key, TextEditor.kOtherPlatformKeys[otherPosition - 1].key);
    }

    [Test]
    public void TheTableIsBuiltOnceForThisPlatform()
    {
        Assert.IsFalse(TextEditor.UsesCommandKeyBindings((int)Application.platform));
        TextEditor.InitKeyActions();
        Dictionary<Event, TextEditor.TextEditOp> table = TextEditor.keyActions;
        Assert.AreEqual(11 + 26, table.Count);
        Assert.AreEqual(TextEditor.TextEditOp.MoveWordLeft, table[Event.FromKeyDescription("^left")]);
        Assert.AreEqual(TextEditor.TextEditOp.Cut, table[Event.FromKeyDescription("#delete")]);
        TextEditor.InitKeyActions();
        Assert.AreSame(table, TextEditor.keyActions);
        Assert.AreEqual(37, table.Count);
    }
}
