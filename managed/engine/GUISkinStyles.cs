using System;
using System.Collections.Generic;

namespace KavraEngine
{
    // A skin's styles by name: the twenty built-in slots under fixed keys,
    // then the custom styles under their own names (a later one, or one named
    // like a built-in key, shadows what came before), case-insensitive.
    public partial class GUISkin
    {
        static GUISkin s_ActiveSkin;
        static GUIStyle s_FallbackStyle;

        Dictionary<string, GUIStyle> styleMap;

        public delegate void SkinChangedDelegate();
        // Run each time a skin becomes current.
        internal static SkinChangedDelegate skinChangedHandler;

        internal static GUISkin activeSkin { get { return s_ActiveSkin; } }

        // Drawn for unknown style names: red text.
        internal static GUIStyle fallbackStyle
        {
            get
            {
                if (s_FallbackStyle == null)
                    s_FallbackStyle = new GUIStyle();
                return s_FallbackStyle;
            }
        }

        // Loaded or made: the style map, and the styles' fonts and textures
        // held from the managed side.
        void OnEnable()
        {
            Refresh();
            foreach (GUIStyle style in styleMap.Values)
                style.RefreshObjectRefs();
        }

        internal void Refresh()
        {
            if (m_CustomStyles == null)
                Debug.Log("The custom styles array of the skin is null.");
            BuildStyleMap();
        }

        void BuildStyleMap()
        {
            if (boxStyle == null) boxStyle = new GUIStyle();
            if (buttonStyle == null) buttonStyle = new GUIStyle();
            if (toggleStyle == null) toggleStyle = new GUIStyle();
            if (labelStyle == null) labelStyle = new GUIStyle();
            if (textFieldStyle == null) textFieldStyle = new GUIStyle();
            if (textAreaStyle == null) textAreaStyle = new GUIStyle();
            if (windowStyle == null) windowStyle = new GUIStyle();
            if (hSliderTrack == null) hSliderTrack = new GUIStyle();
            if (hSliderThumb == null) hSliderThumb = new GUIStyle();
            if (vSliderTrack == null) vSliderTrack = new GUIStyle();
            if (vSliderThumb == null) vSliderThumb = new GUIStyle();
            if (hScrollbarTrack == null) hScrollbarTrack = new GUIStyle();
            if (hScrollbarThumb == null) hScrollbarThumb = new GUIStyle();
            if (hScrollbarLeftArrow == null) hScrollbarLeftArrow = new GUIStyle();
            if (hScrollbarRightArrow == null) hScrollbarRightArrow = new GUIStyle();
            if (vScrollbarTrack == null) vScrollbarTrack = new GUIStyle();
            if (vScrollbarThumb == null) vScrollbarThumb = new GUIStyle();
            if (vScrollbarUpArrow == null) vScrollbarUpArrow = new GUIStyle();
            if (vScrollbarDownArrow == null) vScrollbarDownArrow = new GUIStyle();
            if (scrollViewStyle == null) scrollViewStyle = new GUIStyle();

            styleMap = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            Enter("box", boxStyle);
            Enter("button", buttonStyle);
            Enter("toggle", toggleStyle);
            Enter("label", labelStyle);
            Enter("window", windowStyle);
            Enter("textfield", textFieldStyle);
            Enter("textarea", textAreaStyle);
            Enter("horizontalslider", hSliderTrack);
            Enter("horizontalsliderthumb", hSliderThumb);
            Enter("verticalslider", vSliderTrack);
            Enter("verticalsliderthumb", vSliderThumb);
            Enter("horizontalscrollbar", hScrollbarTrack);
            Enter("horizontalscrollbarthumb", hScrollbarThumb);
            Enter("horizontalscrollbarleftbutton", hScrollbarLeftArrow);
            Enter("horizontalscrollbarrightbutton", hScrollbarRightArrow);
            Enter("verticalscrollbar", vScrollbarTrack);
            Enter("verticalscrollbarthumb", vScrollbarThumb);
            Enter("verticalscrollbarupbutton", vScrollbarUpArrow);
            Enter("verticalscrollbardownbutton", vScrollbarDownArrow);
            Enter("scrollview", scrollViewStyle);
            if (m_CustomStyles != null)
                foreach (GUIStyle custom in m_CustomStyles)
                    if (custom != null)
                        styleMap[custom.name] = custom;
            fallbackStyle.stretchHeight = true;
            fallbackStyle.normal.textColor = new Color(1f, 0f, 0f, 1f);
        }

        void Enter(string key, GUIStyle style)
        {
            styleMap[key] = style;
            style.name = key;
        }

        // The style of the name, or the red fallback style with a warning.
        public GUIStyle StyleOrFallback(string styleName)
        {
            GUIStyle style = LookupStyle(styleName);
            if (style != null)
                return style;
            EventType type = Event.current != null ? Event.current.type : EventType.Ignore;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " + type);
            return fallbackStyle;
        }

        // Null when the skin has no style of the name, or is destroyed.
        public GUIStyle LookupStyle(string styleName)
        {
            if (this == null)
            {
                Debug.LogError("GUISkin is NULL");
                return null;
            }
            if (styleMap == null)
                BuildStyleMap();
            GUIStyle style;
            return styleName != null && styleMap.TryGetValue(styleName, out style) ? style : null;
        }

        // Makes this the current skin; its font becomes the styles' default.
        internal void Activate()
        {
            s_ActiveSkin = this;
            GUIStyle.SetDefaultFont(skinFont);
            if (skinChangedHandler != null)
                skinChangedHandler();
        }

        public IEnumerator<GUIStyle> EnumerateStyles()
        {
            if (styleMap == null)
                BuildStyleMap();
            return styleMap.Values.GetEnumerator();
        }
    }
}
