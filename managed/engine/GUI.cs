using System;
using System.Runtime.CompilerServices;

[assembly: InternalsVisibleTo("managed_gui_tests")]
[assembly: InternalsVisibleTo("GuiFrameFixture")]
[assembly: InternalsVisibleTo("managed_gui_controls_tests")]
[assembly: InternalsVisibleTo("managed_gui_layout_tests")]

namespace KavraEngine
{
    public enum FocusType
    {
        Native = 0,
        Keyboard = 1,
        Passive = 2,
    }

    // The native immediate-mode GUI as scripts reach it: the state's colours
    // and flags, the native controls and the windows.
    public partial class GUI
    {
        public delegate void WindowCallback(int id);

        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_color(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_backgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_backgroundColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_get_contentColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_set_contentColor(ref Color value);
        public static extern bool changed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_GetTooltip();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_SetTooltip(string value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_GetMouseTooltip();
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_DoLabel(ref Rect position, GUIContent content, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InitializeGUIClipTexture();
        public static extern Material blendMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Material blitMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_DoButton(ref Rect position, GUIContent content, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetNextControlName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string GetNameOfFocusedControl();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void FocusControl(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern bool INTERNAL_CALL_DoToggle(ref Rect position, int id, bool value, GUIContent content, IntPtr style);
        internal static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void InternalRepaintEditorWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect INTERNAL_CALL_DoModalWindow(int id, ref Rect clientRect, WindowCallback func, GUIContent content, GUIStyle style, GUISkin skin);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect INTERNAL_CALL_DoWindow(int id, ref Rect clientRect, WindowCallback func, GUIContent title, GUIStyle style, GUISkin skin, bool forceRectOnLayout);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_DragWindow(ref Rect position);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToFront(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToBack(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusWindow(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnfocusWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_BeginWindows();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_EndWindows();
    }

    public partial class GUILayoutUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect Internal_GetWindowRect(int windowID);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_MoveWindow(int windowID, ref Rect r);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect GetWindowsBounds();
    }

    public partial class GUIUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetControlID(int hint, FocusType focus);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int INTERNAL_CALL_Internal_GetNextControlID2(int hint, FocusType focusType, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int GetPermanentControlID();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetHotControl();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_SetHotControl(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void UpdateUndoName();
        public static extern int keyboardControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetDidGUIWindowsEatLastEvent(bool value);
        internal static extern string systemCopyBuffer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern GUISkin Internal_GetDefaultSkin(int skinMode);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Object Internal_GetBuiltinSkin(int skin);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_ExitGUI();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetGUIDepth();
        internal static extern bool mouseUsed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        internal static extern bool hasModalWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal static extern bool textFieldInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public sealed partial class GUIClip
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Push(ref Rect screenRect, ref Vector2 scrollOffset, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Pop();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Rect GetTopRect();
        internal static extern bool enabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Unclip_Vector2(ref Vector2 pos);
        internal static extern Rect topmostRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Unclip_Rect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Clip_Vector2(ref Vector2 absolutePos);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_Internal_Clip_Rect(ref Rect absoluteRect);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Reapply();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern Matrix4x4 GetMatrix();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void INTERNAL_CALL_SetMatrix(ref Matrix4x4 m);
        internal static extern Rect visibleRect { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void Internal_GetAbsoluteMousePosition(out Vector2 output);
    }

    // What a control shows: a text, an image and a tooltip.
    [Serializable]
    public partial class GUIContent
    {
        [SerializeField] string caption = "";
        [SerializeField] Texture icon;
        [SerializeField] string hoverHint = "";

        public GUIContent() {}
        public GUIContent(string text) { caption = text; }
        public GUIContent(Texture image) { icon = image; }
        public GUIContent(string text, Texture image, string tooltip) { caption = text; icon = image; hoverHint = tooltip; }

        public string text { get { return caption; } set { caption = value; } }
        public Texture image { get { return icon; } set { icon = value; } }
        public string tooltip { get { return hoverHint; } set { hoverHint = value; } }
    }

    // A skin's text-editing settings.
    [Serializable]
    public sealed class GUISettings
    {
        [SerializeField] bool doubleClickWord = true;
        [SerializeField] bool tripleClickLine = true;
        [SerializeField] Color cursorTint = new Color(1, 1, 1, 1);
        // Negative (or NaN): the platform's period.
        [SerializeField] float cursorFlashPeriod = -1;
        [SerializeField] Color selectionTint = new Color(0.5f, 0.5f, 1, 1);

        public bool doubleClickSelectsWord { get { return doubleClickWord; } set { doubleClickWord = value; } }
        public bool tripleClickSelectsLine { get { return tripleClickLine; } set { tripleClickLine = value; } }
        public Color cursorColor { get { return cursorTint; } set { cursorTint = value; } }
        public Color selectionColor { get { return selectionTint; } set { selectionTint = value; } }
        public float cursorFlashSpeed
        {
            get { return cursorFlashPeriod >= 0 ? cursorFlashPeriod : Internal_GetCursorFlashSpeed(); }
            set { cursorFlashPeriod = value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern float Internal_GetCursorFlashSpeed();
    }
}
