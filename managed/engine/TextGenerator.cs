using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KavraEngine
{
    public enum VerticalWrapMode { Truncate = 0, Overflow = 1 }
    public enum HorizontalWrapMode { Wrap = 0, Overflow = 1 }

    // What a TextGenerator lays out and how.
    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public FontStyle fontStyle;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public TextAnchor textAnchor;
        public HorizontalWrapMode horizontalOverflow;
        public VerticalWrapMode verticalOverflow;
        public bool updateBounds;
        public bool generateOutOfBounds;
        public Vector2 generationExtents;
        public Vector2 pivot;
    }

    // Lays text out in a box for scripts: vertices (y up), per-character
    // cursor positions and widths, per-line starts and heights.
    public sealed class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;

        public TextGenerator() { Init(); }
        ~TextGenerator() { Dispose_cpp(); }

        // Frees the native data; the generator cannot be used afterwards.
        public void Dispose()
        {
            Dispose_cpp();
            GC.SuppressFinalize(this);
        }

        public bool Populate(string str, TextGenerationSettings settings)
        {
            Color color = settings.color;
            Vector2 extents = settings.generationExtents;
            Vector2 pivot = settings.pivot;
            return INTERNAL_CALL_Populate_Internal_cpp(this, str, settings.font, ref color, settings.fontSize,
                settings.lineSpacing, (int)settings.fontStyle, settings.richText, settings.resizeTextForBestFit,
                settings.resizeTextMinSize, settings.resizeTextMaxSize, (int)settings.verticalOverflow,
                (int)settings.horizontalOverflow, settings.updateBounds, (int)settings.textAnchor, ref extents,
                ref pivot, settings.generateOutOfBounds);
        }

        public extern Rect rectExtents { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int vertexCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int characterCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int lineCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int fontSizeUsedForBestFit { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public void GetVertices(List<UIVertex> vertices) { GetVerticesInternal(vertices); }
        public void GetCharacters(List<UICharInfo> characters) { GetCharactersInternal(characters); }
        public void GetLines(List<UILineInfo> lines) { GetLinesInternal(lines); }
        public IList<UIVertex> verts { get { return GetVerticesArray(); } }
        public IList<UICharInfo> characters { get { return GetCharactersArray(); } }
        public IList<UILineInfo> lines { get { return GetLinesArray(); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Dispose_cpp();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool INTERNAL_CALL_Populate_Internal_cpp(TextGenerator self, string str, Font font,
            ref Color color, int fontSize, float lineSpacing, int style, bool richText, bool resizeTextForBestFit,
            int resizeTextMinSize, int resizeTextMaxSize, int verticalOverFlow, int horizontalOverflow,
            bool updateBounds, int anchor, ref Vector2 extents, ref Vector2 pivot, bool generateOutOfBounds);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetVerticesInternal(object vertices);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern UIVertex[] GetVerticesArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetCharactersInternal(object characters);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern UICharInfo[] GetCharactersArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetLinesInternal(object lines);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern UILineInfo[] GetLinesArray();
    }
}
