using System;

namespace KavraEngine
{
    // The shared contents, and the scratch contents the GUI fills for a
    // single call instead of allocating; EndGUI empties them after each pass.
    public partial class GUIContent
    {
        public static readonly GUIContent none = new GUIContent("");

        static readonly GUIContent s_ScratchText = new GUIContent();
        static readonly GUIContent s_ScratchIcon = new GUIContent();
        static readonly GUIContent s_ScratchTextIcon = new GUIContent();

        public GUIContent(string text, Texture image) { caption = text; icon = image; }
        public GUIContent(string text, string tooltip) { caption = text; hoverHint = tooltip; }
        public GUIContent(Texture image, string tooltip) { icon = image; hoverHint = tooltip; }
        public GUIContent(GUIContent src)
        {
            if (src == null)
                throw new NullReferenceException();
            caption = src.caption;
            icon = src.icon;
            hoverHint = src.hoverHint;
        }

        // Seeds control IDs: 0 for no caption.
        internal int contentHash
        {
            get { return string.IsNullOrEmpty(caption) ? 0 : caption.GetHashCode() * 37; }
        }

        internal static GUIContent ScratchText(string text)
        {
            s_ScratchText.caption = text;
            return s_ScratchText;
        }

        internal static GUIContent ScratchIcon(Texture image)
        {
            s_ScratchIcon.icon = image;
            return s_ScratchIcon;
        }

        internal static GUIContent ScratchTextIcon(string text, Texture image)
        {
            s_ScratchTextIcon.caption = text;
            s_ScratchTextIcon.icon = image;
            return s_ScratchTextIcon;
        }

        // No texture or text stays referenced between passes.
        internal static void ReleaseScratch()
        {
            s_ScratchText.caption = null;
            s_ScratchIcon.icon = null;
            s_ScratchTextIcon.caption = null;
            s_ScratchTextIcon.icon = null;
        }

        internal static GUIContent[] FromTexts(string[] texts)
        {
            GUIContent[] contents = new GUIContent[texts.Length];
            for (int i = 0; i < texts.Length; i++)
                contents[i] = new GUIContent(texts[i]);
            return contents;
        }

        internal static GUIContent[] FromIcons(Texture[] images)
        {
            GUIContent[] contents = new GUIContent[images.Length];
            for (int i = 0; i < images.Length; i++)
                contents[i] = new GUIContent(images[i]);
            return contents;
        }
    }
}
