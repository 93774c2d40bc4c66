using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    // Raised anywhere inside OnGUI, it abandons the rest of that behaviour's
    // GUI pass without an error report.
    public sealed class GuiPassAbort : Exception
    {
    }

    // The GUI pass bookkeeping: the entry points the engine calls around
    // every OnGUI, control IDs and focus, state objects, skins, and the
    // conversions between GUI and screen space.
    public partial class GUIUtility
    {
        internal static int skinMode;
        internal static int passOwnerId;
        internal static Vector2 screenPointOffset;

        static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            GUIUtility.skinMode = skinMode;
            passOwnerId = instanceID;
            // A skin a script chose lasts for its own pass only.
            GUI.SelectSkin(null);
            GUI.changed = false;
            if (useGUILayout != 0)
                GUILayoutUtility.BeginPass(instanceID);
        }

        // Layout type 1 lays the tree out within the screen, 2 over the whole
        // screen, 0 not at all.
        static void EndGUI(int layoutType)
        {
            try
            {
                if (GUILayoutUtility.InLayoutEvent())
                {
                    if (layoutType == 1)
                        GUILayoutUtility.LayoutScreen();
                    else if (layoutType == 2)
                        GUILayoutUtility.LayoutFullScreen();
                }
                GUIContent.ReleaseScratch();
            }
            finally
            {
                Internal_ExitGUI();
            }
        }

        // True when the error (or its inner error) abandoned the pass on purpose.
        static bool EndGUIFromException(Exception exception)
        {
            if (exception == null)
                return false;
            if (!(exception is GuiPassAbort) && !(exception.InnerException is GuiPassAbort))
                return false;
            Internal_ExitGUI();
            return true;
        }

        public static int GetControlID(FocusType focus) { return GetControlID(0, focus); }
        public static int GetControlID(GUIContent contents, FocusType focus) { return GetControlID(contents.contentHash, focus); }
        public static int GetControlID(FocusType focus, Rect position) { return GetControlID(0, focus, position); }
        public static int GetControlID(int hint, FocusType focus, Rect position)
        {
            return INTERNAL_CALL_Internal_GetNextControlID2(hint, focus, ref position);
        }
        public static int GetControlID(GUIContent contents, FocusType focus, Rect position)
        {
            return GetControlID(contents.contentHash, focus, position);
        }

        public static int hotControl { get { return Internal_GetHotControl(); } set { Internal_SetHotControl(value); } }

        // The state objects live in the control state store.
        public static object StateObjectFor(Type type, int controlId) { return ControlStateStore.GetStateObject(type, controlId); }
        public static object FindStateObject(Type type, int controlId) { return ControlStateStore.QueryStateObject(type, controlId); }

        public static GUISkin DefaultSkin() { return Internal_GetDefaultSkin(skinMode); }

        // Null when the built-in object at the index is not a skin.
        public static GUISkin BuiltinSkinAt(int index) { return Internal_GetBuiltinSkin(index) as GUISkin; }

        public static void RequireGuiPass()
        {
            if (Internal_GetGUIDepth() <= 0)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        public static void AbortGuiPass() { throw new GuiPassAbort(); }

        public static Vector2 GuiPointToScreen(Vector2 point)
        {
            return GUIClip.Unclip(point) + screenPointOffset;
        }

        public static Vector2 ScreenPointToGui(Vector2 point)
        {
            return GUIClip.Clip(point) - screenPointOffset;
        }

        public static Rect GuiRectToScreen(Rect rect)
        {
            Vector2 corner = GuiPointToScreen(new Vector2(rect.x, rect.y));
            return new Rect(corner.x, corner.y, rect.width, rect.height);
        }

        public static Rect ScreenRectToGui(Rect rect)
        {
            Vector2 corner = ScreenPointToGui(new Vector2(rect.x, rect.y));
            return new Rect(corner.x, corner.y, rect.width, rect.height);
        }

        // Turns the GUI matrix by degrees about a pivot given in unscaled
        // (identity-matrix) GUI coordinates.
        public static void RotateGuiAbout(float angle, Vector2 pivot)
        {
            Matrix4x4 current = GUIClip.GetMatrix();
            SetMatrix(Matrix4x4.identity);
            Vector2 p = GUIClip.Unclip(pivot);
            Matrix4x4 rotate = Matrix4x4.TRS(new Vector3(p.x, p.y, 0f), Quaternion.Euler(0f, 0f, angle), Vector3.one);
            Matrix4x4 back = Matrix4x4.TRS(new Vector3(-p.x, -p.y, 0f), Quaternion.identity, Vector3.one);
            SetMatrix(rotate * back * current);
        }

        // Scales the GUI matrix about a pivot given in the current GUI coordinates.
        public static void ScaleGuiAbout(Vector2 scale, Vector2 pivot)
        {
            Matrix4x4 current = GUIClip.GetMatrix();
            Vector2 p = GUIClip.Unclip(pivot);
            Matrix4x4 grow = Matrix4x4.TRS(new Vector3(p.x, p.y, 0f), Quaternion.identity, new Vector3(scale.x, scale.y, 1f));
            Matrix4x4 back = Matrix4x4.TRS(new Vector3(-p.x, -p.y, 0f), Quaternion.identity, Vector3.one);
            SetMatrix(grow * back * current);
        }

        static void SetMatrix(Matrix4x4 m) { GUIClip.SetMatrix(m); }
    }
}
