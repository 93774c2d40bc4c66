using System;

namespace KavraEngine
{
    // The basic controls on the built-in game skin, for scripts that draw
    // before the layout front end: a label, a box and a button.
    public partial class GUI
    {
        static GUISkin s_BuiltinSkin;

        static GUISkin BuiltinSkin
        {
            get
            {
                if (s_BuiltinSkin == null)
                    s_BuiltinSkin = GUIUtility.Internal_GetDefaultSkin(0);
                return s_BuiltinSkin;
            }
        }

        static IntPtr StyleOf(GUIStyle style)
        {
            if (style == null)
                throw new ArgumentNullException("style");
            return style.m_Ptr;
        }

        static GUIStyle SkinStyle(Func<GUISkin, GUIStyle> pick)
        {
            GUISkin skin = BuiltinSkin;
            if (skin == null)
                throw new InvalidOperationException("The built-in GUI skin is missing from the data folder.");
            return pick(skin);
        }

        public static void Label(Rect position, string text)
        {
            Label(position, new GUIContent(text), SkinStyle(s => s.label));
        }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            INTERNAL_CALL_DoLabel(ref position, content, StyleOf(style));
        }

        public static void Box(Rect position, string text)
        {
            Box(position, new GUIContent(text), SkinStyle(s => s.box));
        }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            // A box takes a control ID in every event, so the IDs after it
            // stay the same from Layout to Repaint.
            GUIUtility.GetControlID(BoxHint, FocusType.Passive);
            if (Event.current.type != EventType.Repaint)
                return;
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = StyleOf(style);
            arguments.position = position;
            GUIStyle.Internal_Draw(content, ref arguments);
            GC.KeepAlive(style);
        }

        public static bool Button(Rect position, string text)
        {
            return Button(position, new GUIContent(text), SkinStyle(s => s.button));
        }

        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return INTERNAL_CALL_DoButton(ref position, content, StyleOf(style));
        }

        const int BoxHint = 10001;
    }
}
