using System;

namespace KavraEngine
{
    // The managed side of a style: its frame around a content size, the
    // cursor's blink, lookup by name in the current skin, and the calls the
    // GUI front end draws and measures with.
    public sealed partial class GUIStyle
    {
        static GUIStyle s_EmptyStyle;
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

        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current == null || Event.current.type != EventType.Repaint)
                return;
            Color cursor = CurrentCursorColor();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content, character, ref cursor);
        }
    }
}
