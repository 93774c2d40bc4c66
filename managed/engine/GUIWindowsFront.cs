using System;

namespace KavraEngine
{
    // Windows: a rectangle with a title whose contents a script callback
    // draws. The native core keeps the list, order, focus and drags, and runs
    // each callback through CallWindowDelegate with the window's own layout
    // state and skin.
    public partial class GUI
    {
        static readonly Rect kWholeWindow = new Rect(0f, 0f, 10000f, 10000f);

        public static Rect Window(int id, Rect clientRect, WindowCallback func, string text) { return Window(id, clientRect, func, GUIContent.ScratchText(text), skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowCallback func, Texture image) { return Window(id, clientRect, func, GUIContent.ScratchIcon(image), skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowCallback func, GUIContent content) { return Window(id, clientRect, func, content, skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowCallback func, string text, GUIStyle style) { return Window(id, clientRect, func, GUIContent.ScratchText(text), style); }
        public static Rect Window(int id, Rect clientRect, WindowCallback func, Texture image, GUIStyle style) { return Window(id, clientRect, func, GUIContent.ScratchIcon(image), style); }
        public static Rect Window(int id, Rect clientRect, WindowCallback func, GUIContent title, GUIStyle style)
        {
            return DoWindow(id, clientRect, func, title, style, skin, true);
        }

        public static Rect ModalWindow(int id, Rect clientRect, WindowCallback func, string text) { return ModalWindow(id, clientRect, func, GUIContent.ScratchText(text), skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowCallback func, Texture image) { return ModalWindow(id, clientRect, func, GUIContent.ScratchIcon(image), skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowCallback func, GUIContent content) { return ModalWindow(id, clientRect, func, content, skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowCallback func, string text, GUIStyle style) { return ModalWindow(id, clientRect, func, GUIContent.ScratchText(text), style); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowCallback func, Texture image, GUIStyle style) { return ModalWindow(id, clientRect, func, GUIContent.ScratchIcon(image), style); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowCallback func, GUIContent content, GUIStyle style)
        {
            return DoModalWindow(id, clientRect, func, content, style, skin);
        }

        internal static Rect DoWindow(int id, Rect clientRect, WindowCallback func, GUIContent title, GUIStyle style, GUISkin skin,
                                      bool forceRectOnLayout)
        {
            return INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, skin, forceRectOnLayout);
        }

        internal static Rect DoModalWindow(int id, Rect clientRect, WindowCallback func, GUIContent content, GUIStyle style, GUISkin skin)
        {
            return INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, skin);
        }

        // Makes the part of the current window a handle that drags it.
        public static void DragWindow(Rect position) { INTERNAL_CALL_DragWindow(ref position); }
        public static void DragWindow() { DragWindow(kWholeWindow); }

        // The engine runs a window's contents through here.
        static void CallWindowDelegate(Delegate func, int id, object skin, int forceRect, float width, float height, object style)
        {
            RunWindowCallback(func as WindowCallback, id, skin as GUISkin, forceRect, width, height, style as GUIStyle);
        }

        // The window's own layout state and skin for the callback; the skin
        // before it comes back after it.
        internal static void RunWindowCallback(WindowCallback func, int id, GUISkin windowSkin, int forceRect, float width, float height,
                                               GUIStyle style)
        {
            GUILayoutUtility.SelectCache(id, true);
            GUISkin saved = skin;
            bool layout = GUILayoutUtility.InLayoutEvent();
            if (layout)
            {
                LayoutHint[] hints = forceRect != 0 ? new[] { GUIAutoLayout.FixedWidth(width), GUIAutoLayout.FixedHeight(height) } : null;
                GUILayoutUtility.BeginWindowPass(id, style, hints);
            }
            skin = windowSkin;
            if (func != null)
                func(id);
            if (layout)
                GUILayoutUtility.LayoutScreen();
            skin = saved;
        }

        // The native window handling resets the clip and matrix; neither the
        // layout state nor the matrix of the pass around it may change.
        public static void BeginWindows(int skinMode, int editorWindowInstanceID)
        {
            GUILayoutUtility.LayoutCache saved = new GUILayoutUtility.LayoutCache(GUILayoutUtility.currentCache);
            Matrix4x4 matrixBefore = matrix;
            Internal_BeginWindows();
            matrix = matrixBefore;
            GUILayoutUtility.RestoreCache(saved);
        }

        public static void EndWindows()
        {
            GUILayoutUtility.LayoutCache saved = new GUILayoutUtility.LayoutCache(GUILayoutUtility.currentCache);
            Internal_EndWindows();
            GUILayoutUtility.RestoreCache(saved);
        }
    }
}
