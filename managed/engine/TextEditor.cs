using System;
using System.Runtime.CompilerServices;

[assembly: InternalsVisibleTo("managed_text_editor_tests")]

namespace KavraEngine
{
    // The editing state of one text control: its text, cursor and selection,
    // scroll offset and focus. The GUI keeps one per text control id; scripts
    // may also make their own and drive them with keys (TextEditorKeys.cs).
    public partial class TextEditor
    {
        public enum DblClickSnapping : byte { WORDS = 0, PARAGRAPHS = 1 }

        // What a character counts as when words are searched for.
        internal enum CharClass { LetterLike = 0, Symbol = 1, WhiteSpace = 3 }

        // The on-screen keyboard opened for this field, or null.
        public TouchScreenKeyboard keyboardOnScreen;
        public GUIContent content;
        public GUIStyle style;
        string m_BackupText;
        public int cursorIndex;
        // The other end of the selection; no selection when it equals the cursor.
        public int anchorIndex;
        public int controlID;
        public Rect position;
        public bool multiline;
        // Copy and cut are refused.
        public bool isPasswordField;
        public bool hasFocus;
        public Vector2 scrollOffset;
        bool m_TextHeightChanged;
        public Vector2 cursorPixelPosition;
        public Vector2 anchorPixelPosition;
        bool m_DragSelectsWholeUnits;
        int m_DoubleClickStart;
        DblClickSnapping m_DoubleClickSnapping;
        bool m_JustSelected;
        // Where a drag would drop the selection; -1 for none.
        int m_AltCursor;
        int m_BackupCursor;
        int m_BackupAnchor;

        public TextEditor()
        {
            content = new GUIContent();
            style = GUIStyle.none;
            scrollOffset = Vector2.zero;
            m_AltCursor = -1;
        }

        string text
        {
            get { return content.text ?? ""; }
            set { content.text = value; }
        }

        internal int altCursorIndex { get { return m_AltCursor; } set { m_AltCursor = value; } }
        internal bool justSelected { get { return m_JustSelected; } }

        internal static CharClass ClassifyChar(char c)
        {
            if (char.IsWhiteSpace(c))
                return CharClass.WhiteSpace;
            if (char.IsLetterOrDigit(c) || c == '\'')
                return CharClass.LetterLike;
            return CharClass.Symbol;
        }

        static bool IsLetterLike(char c) { return ClassifyChar(c) == CharClass.LetterLike; }

        int Clamp(int index) { return Math.Max(0, Math.Min(index, text.Length)); }

        // The cursor and anchor land together and the drop cursor goes.
        void CollapseTo(int index)
        {
            cursorIndex = anchorIndex = index;
            m_AltCursor = -1;
            UpdateScrollOffset();
        }

        void Finish()
        {
            m_AltCursor = -1;
            UpdateScrollOffset();
        }

        // ---- focus and housekeeping

        public void OnFocus()
        {
            if (multiline)
                cursorIndex = anchorIndex = 0;
            else
                SelectAll();
            hasFocus = true;
        }

        public void OnLostFocus()
        {
            hasFocus = false;
            scrollOffset = Vector2.zero;
        }

        // Follows the GUI's keyboard focus and keeps every index in the text.
        public void ClampPos()
        {
            if (hasFocus && controlID != GUIUtility.keyboardControl)
                OnLostFocus();
            if (!hasFocus && controlID == GUIUtility.keyboardControl)
                OnFocus();
            cursorIndex = Clamp(cursorIndex);
            anchorIndex = Clamp(anchorIndex);
            if (m_AltCursor > text.Length)
                m_AltCursor = text.Length;
        }

        public void SaveBackup()
        {
            m_BackupText = text;
            m_BackupCursor = cursorIndex;
            m_BackupAnchor = anchorIndex;
        }

        public void Undo()
        {
            text = m_BackupText;
            cursorIndex = m_BackupCursor;
            anchorIndex = m_BackupAnchor;
            UpdateScrollOffset();
        }

        public void ClearCursorPos() { m_AltCursor = -1; }

        public void RefreshCursorPixelPositions()
        {
            cursorPixelPosition = style.GetCursorPixelPosition(position, content, cursorIndex);
            anchorPixelPosition = style.GetCursorPixelPosition(position, content, anchorIndex);
        }

        public void UpdateScrollOffsetIfNeeded()
        {
            if (!m_TextHeightChanged)
                return;
            UpdateScrollOffset();
            m_TextHeightChanged = false;
        }

        public void SetDragSelectsWholeUnits(bool wholeUnits)
        {
            m_DragSelectsWholeUnits = wholeUnits;
            m_DoubleClickStart = cursorIndex;
        }

        public void SetDoubleClickSnap(DblClickSnapping snapping) { m_DoubleClickSnapping = snapping; }

        // ---- selection queries

        public bool hasSelection { get { return cursorIndex != anchorIndex; } }

        public string SelectedText
        {
            get
            {
                int a = Clamp(cursorIndex), b = Clamp(anchorIndex);
                if (a == b)
                    return "";
                return text.Substring(Math.Min(a, b), Math.Abs(a - b));
            }
        }

        public bool CanPaste() { return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer); }

        // ---- editing; each answers whether the text changed

        public bool DeleteSelection()
        {
            cursorIndex = Clamp(cursorIndex);
            anchorIndex = Clamp(anchorIndex);
            if (cursorIndex == anchorIndex)
                return false;
            int start = Math.Min(cursorIndex, anchorIndex);
            text = text.Remove(start, Math.Abs(cursorIndex - anchorIndex));
            cursorIndex = anchorIndex = start;
            m_AltCursor = -1;
            return true;
        }

        // A null replacement is refused before anything is deleted.
        public void ReplaceSelection(string replace)
        {
            if (replace == null)
                throw new ArgumentNullException("replace");
            DeleteSelection();
            text = text.Insert(cursorIndex, replace);
            cursorIndex = anchorIndex = cursorIndex + replace.Length;
            m_AltCursor = -1;
            UpdateScrollOffset();
            m_TextHeightChanged = true;
        }

        public void Insert(char c) { ReplaceSelection(c.ToString()); }

        public bool Delete()
        {
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex >= text.Length)
                return false;
            text = text.Remove(cursorIndex, 1);
            return true;
        }

        public bool Backspace()
        {
            if (hasSelection)
                return DeleteSelection();
            if (cursorIndex <= 0)
                return false;
            int at = Math.Min(cursorIndex, text.Length) - 1;
            text = text.Remove(at, 1);
            cursorIndex = anchorIndex = at;
            m_AltCursor = -1;
            return true;
        }

        public bool DeleteWordBack()
        {
            return hasSelection ? DeleteSelection() : DeleteBackTo(FindEndOfPreviousWord(Clamp(cursorIndex)));
        }

        // Removes from start to the cursor and puts both indices there.
        bool DeleteBackTo(int start)
        {
            int cursor = Clamp(cursorIndex);
            if (start >= cursor)
                return false;
            text = text.Remove(start, cursor - start);
            cursorIndex = anchorIndex = start;
            return true;
        }

        public bool DeleteWordForward()
        {
            if (hasSelection)
                return DeleteSelection();
            int cursor = Clamp(cursorIndex);
            if (cursor >= text.Length)
                return false;
            int end = FindStartOfNextWord(cursor);
            if (end <= cursor)
                return false;
            text = text.Remove(cursor, end - cursor);
            return true;
        }

        public bool DeleteLineBack()
        {
            return hasSelection ? DeleteSelection() : DeleteBackTo(LineStart(Clamp(cursorIndex)));
        }

        public bool Cut()
        {
            if (isPasswordField)
                return false;
            Copy();
            return DeleteSelection();
        }

        public void Copy()
        {
            if (!hasSelection || isPasswordField)
                return;
            GUIUtility.systemCopyBuffer = SelectedText;
        }

        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            ReplaceSelection(pasted);
            return true;
        }

        // Drops the selection at the drag's drop cursor.
        public void MoveSelectionToAltCursor()
        {
            if (m_AltCursor == -1)
                return;
            int drop = Clamp(m_AltCursor);
            string moved = SelectedText;
            text = text.Insert(drop, moved);
            if (drop < cursorIndex)
            {
                cursorIndex += moved.Length;
                anchorIndex += moved.Length;
            }
            DeleteSelection();
            cursorIndex = anchorIndex = drop;
            Finish();
        }

        // ---- cursor movement

        int SelectionStart { get { return Math.Min(cursorIndex, anchorIndex); } }
        int SelectionEnd { get { return Math.Max(cursorIndex, anchorIndex); } }

        public void MoveLeft()
        {
            if (hasSelection)
                CollapseTo(SelectionStart);
            else
                CollapseTo(Math.Max(cursorIndex - 1, 0));
        }

        public void MoveRight()
        {
            if (hasSelection)
            {
                CollapseTo(SelectionEnd);
                return;
            }
            cursorIndex = anchorIndex = cursorIndex + 1;
            ClampPos();
            Finish();
        }

        // One line up or down, by pixels: the line above is one pixel over the
        // cursor's top, the one below a line and a margin under it.
        float LineStep { get { return style.lineHeight + 5f; } }

        public void MoveUp()
        {
            cursorIndex = anchorIndex = SelectionStart;
            RefreshCursorPixelPositions();
            cursorPixelPosition.y -= 1f;
            cursorIndex = anchorIndex = style.GetCursorStringIndex(position, content, cursorPixelPosition);
            if (cursorIndex <= 0)
                ClearCursorPos();
            UpdateScrollOffset();
        }

        public void MoveDown()
        {
            cursorIndex = anchorIndex = SelectionEnd;
            RefreshCursorPixelPositions();
            cursorPixelPosition.y += LineStep;
            cursorIndex = anchorIndex = style.GetCursorStringIndex(position, content, cursorPixelPosition);
            if (cursorIndex == text.Length)
                ClearCursorPos();
            UpdateScrollOffset();
        }

        public void MoveLineStart() { CollapseTo(LineStart(Clamp(SelectionStart))); }
        public void MoveLineEnd() { CollapseTo(LineEnd(Clamp(SelectionEnd))); }
        public void MoveGraphicalLineStart() { CollapseTo(GetGraphicalLineStart(SelectionStart)); }
        public void MoveGraphicalLineEnd() { CollapseTo(GetGraphicalLineEnd(SelectionEnd)); }
        public void MoveTextStart() { CollapseTo(0); }
        public void MoveTextEnd() { CollapseTo(text.Length); }
        public void MoveWordLeft() { CollapseTo(FindPrevSeparator(SelectionStart)); }
        public void MoveWordRight() { CollapseTo(FindNextSeparator(SelectionEnd)); }

        public void MoveToStartOfNextWord()
        {
            if (hasSelection)
                MoveRight();
            else
                CollapseTo(FindStartOfNextWord(cursorIndex));
        }

        public void MoveToEndOfPreviousWord()
        {
            if (hasSelection)
                MoveLeft();
            else
                CollapseTo(FindEndOfPreviousWord(cursorIndex));
        }

        public void MoveParagraphForward()
        {
            int p = Clamp(SelectionEnd);
            if (p < text.Length)
                p = NextParagraphEnd(p);
            CollapseTo(p);
        }

        public void MoveParagraphBackward()
        {
            int p = Clamp(SelectionStart);
            CollapseTo(p >= 2 ? LastLineFeedAtOrBefore(p - 2) + 1 : 0);
        }

        // ---- selection: the anchor stays unless said otherwise

        public void SelectLeft()
        {
            if (m_JustSelected && cursorIndex > anchorIndex)
                SwapEnds();
            m_JustSelected = false;
            cursorIndex = Clamp(cursorIndex - 1);
            Finish();
        }

        public void SelectRight()
        {
            if (m_JustSelected && cursorIndex < anchorIndex)
                SwapEnds();
            m_JustSelected = false;
            cursorIndex = Clamp(cursorIndex + 1);
            Finish();
        }

        void SwapEnds()
        {
            int cursor = cursorIndex;
            cursorIndex = anchorIndex;
            anchorIndex = cursor;
        }

        public void SelectUp()
        {
            RefreshCursorPixelPositions();
            cursorPixelPosition.y -= 1f;
            cursorIndex = style.GetCursorStringIndex(position, content, cursorPixelPosition);
            Finish();
        }

        public void SelectDown()
        {
            RefreshCursorPixelPositions();
            cursorPixelPosition.y += LineStep;
            cursorIndex = style.GetCursorStringIndex(position, content, cursorPixelPosition);
            Finish();
        }

        public void SelectTextStart() { cursorIndex = 0; Finish(); }
        public void SelectTextEnd() { cursorIndex = text.Length; Finish(); }
        public void SelectGraphicalLineStart() { cursorIndex = GetGraphicalLineStart(cursorIndex); Finish(); }
        public void SelectGraphicalLineEnd() { cursorIndex = GetGraphicalLineEnd(cursorIndex); Finish(); }

        // Grows the selection to the start of the first line it touches.
        public void ExpandSelectGraphicalLineStart()
        {
            if (cursorIndex < anchorIndex)
                cursorIndex = GetGraphicalLineStart(cursorIndex);
            else
            {
                int cursor = cursorIndex;
                cursorIndex = GetGraphicalLineStart(anchorIndex);
                anchorIndex = cursor;
            }
            Finish();
        }

        public void ExpandSelectGraphicalLineEnd()
        {
            if (cursorIndex > anchorIndex)
                cursorIndex = GetGraphicalLineEnd(cursorIndex);
            else
            {
                int cursor = cursorIndex;
                cursorIndex = GetGraphicalLineEnd(anchorIndex);
                anchorIndex = cursor;
            }
            Finish();
        }

        // A cursor moving towards the anchor from the far side stops there.
        void MoveCursorStoppingAtAnchor(int target)
        {
            if (cursorIndex > anchorIndex && target < anchorIndex)
                target = anchorIndex;
            else if (cursorIndex < anchorIndex && target > anchorIndex)
                target = anchorIndex;
            cursorIndex = target;
            Finish();
        }

        public void SelectWordLeft() { MoveCursorStoppingAtAnchor(FindPrevSeparator(cursorIndex)); }
        public void SelectWordRight() { MoveCursorStoppingAtAnchor(FindNextSeparator(cursorIndex)); }
        public void SelectToStartOfNextWord() { cursorIndex = FindStartOfNextWord(cursorIndex); Finish(); }
        public void SelectToEndOfPreviousWord() { cursorIndex = FindEndOfPreviousWord(cursorIndex); Finish(); }

        public void SelectParagraphForward()
        {
            int p = Clamp(cursorIndex);
            MoveCursorStoppingAtAnchor(p < text.Length ? NextParagraphEnd(p) : p);
        }

        public void SelectParagraphBackward()
        {
            int p = Clamp(cursorIndex);
            if (p < 2)
            {
                cursorIndex = anchorIndex = 0;
                Finish();
                return;
            }
            MoveCursorStoppingAtAnchor(LastLineFeedAtOrBefore(p - 2) + 1);
        }

        public void SelectAll()
        {
            cursorIndex = 0;
            anchorIndex = text.Length;
            m_AltCursor = -1;
        }

        public void SelectNone()
        {
            anchorIndex = cursorIndex;
            m_AltCursor = -1;
        }

        // Selects the run of one character class under the cursor.
        public void SelectCurrentWord()
        {
            anchorIndex = cursorIndex;
            int length = text.Length;
            if (length == 0)
                return;
            cursorIndex = Math.Max(0, Math.Min(cursorIndex, length - 1));
            anchorIndex = Math.Max(0, Math.Min(anchorIndex, length - 1));
            cursorIndex = FindClassRunEnd(cursorIndex, 1);
            anchorIndex = FindClassRunEnd(anchorIndex, -1);
            m_JustSelected = true;
        }

        public void SelectCurrentParagraph()
        {
            int length = text.Length;
            if (cursorIndex < length)
            {
                int feed = text.IndexOf('\n', Clamp(cursorIndex));
                cursorIndex = feed < 0 ? length : feed + 1;
            }
            if (anchorIndex != 0)
                anchorIndex = LastLineFeedAtOrBefore(anchorIndex - 1) + 1;
        }

        // ---- mouse

        int IndexAt(Vector2 point) { return style.GetCursorStringIndex(position, content, point + scrollOffset); }

        static bool ShiftHeld()
        {
            Event current = Event.current;
            return current != null && current.shift;
        }

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            int index = IndexAt(cursorPosition);
            anchorIndex = index;
            if (!ShiftHeld())
                cursorIndex = index;
            ClampPos();
            UpdateScrollOffset();
        }

        public void MoveAltCursorToPosition(Vector2 cursorPosition)
        {
            m_AltCursor = IndexAt(cursorPosition);
            ClampPos();
            UpdateScrollOffset();
        }

        public bool IsOverSelection(Vector2 cursorPosition)
        {
            int index = IndexAt(cursorPosition);
            return index > SelectionStart && index < SelectionEnd;
        }

        // A drag from a double click grows the selection by whole words or
        // paragraphs from where the double click was.
        public void SelectToPosition(Vector2 cursorPosition)
        {
            int p = IndexAt(cursorPosition);
            if (!m_DragSelectsWholeUnits)
            {
                cursorIndex = p;
                return;
            }
            int s = m_DoubleClickStart;
            int length = text.Length;
            if (m_DoubleClickSnapping == DblClickSnapping.WORDS)
            {
                if (p < s)
                {
                    cursorIndex = FindClassRunEnd(p, -1);
                    anchorIndex = FindClassRunEnd(s, 1);
                }
                else
                {
                    p = Math.Max(0, Math.Min(p, length - 1));
                    cursorIndex = FindClassRunEnd(p, 1);
                    anchorIndex = FindClassRunEnd(s - 1, -1);
                }
            }
            else if (p < s)
            {
                cursorIndex = p < 1 ? 0 : LastLineFeedAtOrBefore(p - 2) + 1;
                anchorIndex = LastLineFeedAtOrBefore(s);
            }
            else
            {
                cursorIndex = p < length ? NextParagraphEnd(p) + 1 : length;
                anchorIndex = LastLineFeedAtOrBefore(s - 2) + 1;
            }
            // A run searched from outside the text, or no line feed before the
            // start, would leave an index outside the text.
            cursorIndex = Clamp(cursorIndex);
            anchorIndex = Clamp(anchorIndex);
        }

        // ---- boundary searches

        int LineStart(int p) { return p <= 0 ? 0 : LastLineFeedAtOrBefore(p - 1) + 1; }

        int LineEnd(int p)
        {
            int feed = text.IndexOf('\n', Clamp(p));
            return feed < 0 ? text.Length : feed;
        }

        // The next line feed from one past p, or the text end.
        int NextParagraphEnd(int p)
        {
            string t = text;
            int feed = p + 1 < t.Length ? t.IndexOf('\n', p + 1) : -1;
            return feed < 0 ? t.Length : feed;
        }

        // -1 when there is none.
        int LastLineFeedAtOrBefore(int p)
        {
            string t = text;
            if (p < 0 || t.Length == 0)
                return -1;
            return t.LastIndexOf('\n', Math.Min(p, t.Length - 1));
        }

        public int FindNextSeparator(int startPos)
        {
            string t = text;
            int i = Math.Max(0, startPos);
            while (i < t.Length && !IsLetterLike(t[i]))
                i++;
            while (i < t.Length && IsLetterLike(t[i]))
                i++;
            return i;
        }

        public int FindPrevSeparator(int startPos)
        {
            string t = text;
            int i = Math.Min(startPos, t.Length) - 1;
            while (i > 0 && !IsLetterLike(t[i]))
                i--;
            while (i >= 0 && IsLetterLike(t[i]))
                i--;
            return i + 1;
        }

        public int FindStartOfNextWord(int p)
        {
            string t = text;
            int length = t.Length;
            if (p >= length)
                return p;
            p = Math.Max(0, p);
            char c = t[p];
            CharClass kind = ClassifyChar(c);
            if (kind != CharClass.WhiteSpace)
            {
                p++;
                while (p < length && ClassifyChar(t[p]) == kind)
                    p++;
            }
            else if (c == '\t' || c == '\n')
                return p + 1;
            if (p == length)
                return p;
            if (t[p] == ' ')
            {
                while (p < length && char.IsWhiteSpace(t[p]) && t[p] != '\t' && t[p] != '\n')
                    p++;
            }
            return p;
        }

        public int FindEndOfPreviousWord(int p)
        {
            string t = text;
            p = Math.Min(p, t.Length);
            if (p <= 0)
                return 0;
            p--;
            while (p > 0 && t[p] == ' ')
                p--;
            if (!char.IsWhiteSpace(t[p]))
            {
                CharClass kind = ClassifyChar(t[p]);
                while (p > 0 && ClassifyChar(t[p - 1]) == kind)
                    p--;
            }
            return p;
        }

        // The end of the run of one character class at p: the first index of
        // another class going forward, one after it going backward; 0 or the
        // length when the run reaches the text's edge.
        public int FindClassRunEnd(int p, int direction)
        {
            string t = text;
            if (p < 0 || p >= t.Length)
                return p;
            CharClass kind = ClassifyChar(t[p]);
            int step = direction < 0 ? -1 : 1;
            for (int i = p + step;; i += step)
            {
                if (i < 0)
                    return 0;
                if (i >= t.Length)
                    return t.Length;
                if (ClassifyChar(t[i]) != kind)
                    return step > 0 ? i : i + 1;
            }
        }

        public int GetGraphicalLineStart(int p)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, p);
            point.x = 0f;
            return style.GetCursorStringIndex(position, content, point);
        }

        public int GetGraphicalLineEnd(int p)
        {
            Vector2 point = style.GetCursorPixelPosition(position, content, p);
            point.x += 5000f;
            return style.GetCursorStringIndex(position, content, point);
        }

        // ---- scrolling and drawing

        // Keeps the cursor inside the visible part of the control.
        public void UpdateScrollOffset()
        {
            cursorPixelPosition = style.GetCursorPixelPosition(new Rect(0f, 0f, position.width, position.height), content, cursorIndex);
            RectOffset padding = style.padding;
            Rect r = padding.Remove(position);
            Vector2 contentSize = new Vector2(style.CalcSize(content).x, style.CalcHeight(content, position.width));
            float lineHeight = style.lineHeight;
            Vector2 cursor = cursorPixelPosition;
            if (contentSize.x < position.width)
                scrollOffset.x = 0f;
            else
            {
                if (cursor.x + 1f > scrollOffset.x + r.width)
                    scrollOffset.x = cursor.x - r.width;
                if (cursor.x < scrollOffset.x + padding.left)
                    scrollOffset.x = cursor.x - padding.left;
            }
            if (contentSize.y < r.height)
                scrollOffset.y = 0f;
            else
            {
                if (cursor.y + lineHeight > scrollOffset.y + r.height + padding.top)
                    scrollOffset.y = cursor.y - r.height - padding.top + lineHeight;
                if (cursor.y < scrollOffset.y + padding.top)
                    scrollOffset.y = cursor.y - padding.top;
            }
            if (scrollOffset.y > 0f && contentSize.y - scrollOffset.y < r.height)
                scrollOffset.y = contentSize.y - r.height - padding.top - padding.bottom;
            scrollOffset.y = Math.Max(scrollOffset.y, 0f);
        }

        // Draws the text with its selection, or with the input method's
        // composition in place of the selection.
        public void DrawCursor(string newText)
        {
            string kept = content.text;
            string shown = newText ?? "";
            int cursor = Math.Max(0, Math.Min(cursorIndex, shown.Length));
            int anchor = Math.Max(0, Math.Min(anchorIndex, shown.Length));
            string composition = Input.compositionString ?? "";
            int drawnCursor = cursor;
            if (composition.Length > 0)
            {
                content.text = shown.Substring(0, cursor) + composition + shown.Substring(anchor);
                drawnCursor += composition.Length;
            }
            else
                content.text = shown;
            Vector2 keptOffset = style.contentOffset;
            try
            {
                cursorPixelPosition = style.GetCursorPixelPosition(new Rect(0f, 0f, position.width, position.height), content, drawnCursor);
                UpdateScrollOffset();
                style.contentOffset = keptOffset - scrollOffset;
                style.Internal_clipOffset = scrollOffset;
                Input.compositionCursorPos = cursorPixelPosition + new Vector2(position.x, position.y + style.lineHeight) - scrollOffset;
                if (composition.Length > 0)
                    style.DrawWithTextSelection(position, content, controlID, cursorIndex, cursorIndex + composition.Length, true);
                else
                    style.DrawWithTextSelection(position, content, controlID, cursorIndex, anchorIndex);
                if (m_AltCursor != -1)
                    style.DrawCursor(position, content, controlID, m_AltCursor);
            }
            finally
            {
                style.contentOffset = keptOffset;
                style.Internal_clipOffset = Vector2.zero;
                content.text = kept;
            }
        }
    }
}
