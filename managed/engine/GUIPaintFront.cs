namespace KavraEngine
{
    // The small paint front-end that 2D drawing code uses inside a GUI pass:
    // clip groups without content, stretched textures and styled labels.
    public partial class GUI
    {
        // Later GUI coordinates are relative to the rectangle's corner and
        // drawing is cut at its edges, until the matching PopGroup.
        public static void PushGroup(Rect position)
        {
            GUIUtility.RequireGuiPass();
            Vector2 none = Vector2.zero;
            GUIClip.INTERNAL_CALL_Push(ref position, ref none, ref none, false);
        }

        public static void PopGroup()
        {
            GUIUtility.RequireGuiPass();
            GUIClip.Pop();
        }

        // The texture stretched into the rectangle, alpha blended and tinted
        // by the GUI colour; only the Repaint event draws.
        public static void PaintTexture(Rect position, Texture image)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            if (image == null)
            {
                Debug.LogWarning("GUI.PaintTexture: the texture is null; nothing is drawn.");
                return;
            }
            DrawTextureRegion(position, image, new Rect(0f, 0f, 1f, 1f), true);
        }

        public static void PaintLabel(Rect position, string text, GUIStyle style)
        {
            DoLabel(position, GUIContent.ScratchText(text), NativeStyle(style));
        }
    }
}
