using System;

namespace KavraEngine
{
    // The managed side of a style: its frame around a content size, the
    // cursor's blink, lookup by name in the current skin, and the calls the
    // GUI front end draws and measures with.
    public sealed partial class GUIStyle
    {
        static GUIStyle s_EmptyStyle;
        // Off, no control draws its keyboard-focus look.
        public static bool drawFocusCue = true;
        // Keep the font and the state backgrounds loaded with a skin referenced.
        [NonSerialized] Font fontRef;
        [NonSerialized] Texture2D[] backgroundRefs;

        public static GUIStyle emptyStyle
        {
            get
            {
                if (s_EmptyStyle == null)
                    s_EmptyStyle = new GUIStyle();
                return s_EmptyStyle;
            }
        }

        // The shared empty style: no frame, no text settings.
        public static GUIStyle none { get { return emptyStyle; } }

        // A style of the current skin by name; the skin's red fallback style
        // when no skin is current or it has none of that name.
        public static implicit operator GUIStyle(string name) { return FromName(name); }

        public static GUIStyle FromName(string name)
        {
            GUISkin skin = GUISkin.activeSkin;
            if (skin == null)
            {
                Debug.LogError("Unable to use a named GUIStyle without a current skin. Most likely you need to move your GUIStyle initialization code to OnGUI");
                return GUISkin.fallbackStyle;
            }
            return skin.StyleOrFallback(name);
        }

        public override string ToString() { return Describe(); }
        public string Describe() { return "GUIStyle '" + name + "'"; }

        internal void RefreshObjectRefs()
        {
            fontRef = GetFontInternal();
            backgroundRefs = new Texture2D[8];
            for (int i = 0; i < 8; i++)
                backgroundRefs[i] = State(i).background;
        }

        public float lineHeight { get { return (float)Math.Round(Internal_GetLineHeight(m_Ptr)); } }

        // The size of a frame around content of the size: the fixed size
        // where set, else the content and the padding, rounded up.
        public Vector2 FrameSizeFor(Vector2 contentSize)
        {
            RectOffset pad = padding;
            float width = fixedWidth != 0f ? fixedWidth : (float)Math.Ceiling(contentSize.x + pad.left + pad.right);
            float height = fixedHeight != 0f ? fixedHeight : (float)Math.Ceiling(contentSize.y + pad.top + pad.bottom);
            return new Vector2(width, height);
        }

        public bool HeightFollowsWidth() { return fixedHeight == 0f && wordWrap && imagePosition != ImagePosition.ImageOnly; }

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content, out size);
            return size;
        }

        public float CalcHeight(GUIContent content, float width) { return Internal_CalcHeight(m_Ptr, content, width); }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content, out minWidth, out maxWidth);
        }

        // The cursor shows in the skin's tint for the first half of every
        // flash period, counted from the GUI's flash offset; a period of 0
        // shows it always.
        internal static Color CursorColorAt(double now, double offset, float period, Color tint)
        {
            if (period == 0f)
                return tint;
            double t = ((now - offset) % period) / period;
            // NaN compares false: the cursor stays hidden.
            return t < 0.5 ? tint : new Color(0f, 0f, 0f, 0f);
        }

        static Color CurrentCursorColor()
        {
            GUISettings settings = GUISkin.activeSkin != null ? GUISkin.activeSkin.settings : null;
            if (settings == null)
                return new Color(0f, 0f, 0f, 0f);
            return CursorColorAt(Time.realtimeSinceStartup, Internal_GetCursorFlashOffset(), settings.cursorFlashSpeed, settings.cursorColor);
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.none, isHover, isActive, on, hasKeyboardFocus);
        }
        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.ScratchText(text), isHover, isActive, on, hasKeyboardFocus);
        }
        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.ScratchIcon(image), isHover, isActive, on, hasKeyboardFocus);
        }
        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.isHover = isHover ? 1 : 0;
            arguments.isActive = isActive ? 1 : 0;
            arguments.on = on ? 1 : 0;
            arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref arguments);
        }
        public void Draw(Rect position, GUIContent content, int controlID) { Draw(position, content, controlID, false); }
        // Hover, active and focus follow from the control ID.
        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            if (content == null)
            {
                Debug.LogError("Style.Draw may not be called with GUIContent that is null.");
                return;
            }
            INTERNAL_CALL_Internal_Draw2(m_Ptr, ref position, content, controlID, on);
        }
        public void DrawPrefixLabel(Rect position, GUIContent content, int controlID)
        {
            if (content == null)
            {
                Debug.LogError("Style.DrawPrefixLabel may not be called with GUIContent that is null.");
                return;
            }
            INTERNAL_CALL_Internal_DrawPrefixLabel(m_Ptr, ref position, content, controlID, false);
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        // Draws on every event, with the skin's cursor and selection colours.
        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
                                          int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = CurrentCursorColor();
            GUISkin skin = GUISkin.activeSkin;
            arguments.selectionColor = skin != null ? skin.settings.selectionColor : new Color(0.5f, 0.5f, 1f, 1f);
            Event current = Event.current;
            arguments.isHover = current != null && position.Contains(current.mousePosition) ? 1 : 0;
            arguments.isActive = controlID == GUIUtility.hotControl ? 1 : 0;
            arguments.on = 0;
            arguments.hasKeyboardFocus = drawFocusCue && controlID == GUIUtility.keyboardControl ? 1 : 0;
            arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
            Internal_DrawWithTextSelection(content, ref arguments);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 value;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content, cursorStringIndex, out value);
            return value;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content, ref cursorPixelPosition);
        }

        public int GetNumCharactersThatFitWithinWidth(string text, float width)
        {
            return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width);
        }

        // Only on Repaint.
        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current == null || Event.current.type != EventType.Repaint)
                return;
            Color cursor = CurrentCursorColor();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content, character, ref cursor);
        }
    }
}
