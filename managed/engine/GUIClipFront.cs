namespace KavraEngine
{
    // The native clip stack with values passed by reference: points and
    // rectangles between the innermost clip and the screen, and the GUI matrix.
    public sealed partial class GUIClip
    {
        internal static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
        {
            INTERNAL_CALL_Push(ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
        }

        // The point forms apply the GUI matrix; the rectangle forms only shift.
        public static Vector2 Unclip(Vector2 pos) { INTERNAL_CALL_Unclip_Vector2(ref pos); return pos; }
        public static Rect Unclip(Rect rect) { INTERNAL_CALL_Unclip_Rect(ref rect); return rect; }
        public static Vector2 Clip(Vector2 absolutePos) { INTERNAL_CALL_Clip_Vector2(ref absolutePos); return absolutePos; }
        public static Rect Clip(Rect absoluteRect) { INTERNAL_CALL_Internal_Clip_Rect(ref absoluteRect); return absoluteRect; }

        internal static void SetMatrix(Matrix4x4 m) { INTERNAL_CALL_SetMatrix(ref m); }

        internal static Vector2 AbsoluteMousePosition()
        {
            Vector2 output = new Vector2(0f, 0f);
            Internal_GetAbsoluteMousePosition(out output);
            return output;
        }
    }
}
