using System;

namespace KavraEngine
{
    // The automatic-layout front: controls that ask the layout for their
    // rectangle, the size hints they take, spaces, rows and columns.
    public static class GUIAutoLayout
    {
        // The weight a stretching space takes against ordinary controls' 1.
        const int kStretchSpaceWeight = 10000;

        public static LayoutHint FixedWidth(float width) { return new LayoutHint(LayoutHintKind.ExactWidth, width); }
        public static LayoutHint FixedHeight(float height) { return new LayoutHint(LayoutHintKind.ExactHeight, height); }
        public static LayoutHint MinWidth(float width) { return new LayoutHint(LayoutHintKind.LeastWidth, width); }
        public static LayoutHint MaxWidth(float width) { return new LayoutHint(LayoutHintKind.MostWidth, width); }
        public static LayoutHint MinHeight(float height) { return new LayoutHint(LayoutHintKind.LeastHeight, height); }
        public static LayoutHint MaxHeight(float height) { return new LayoutHint(LayoutHintKind.MostHeight, height); }
        public static LayoutHint StretchWidth(bool expand) { return new LayoutHint(LayoutHintKind.GrowWidth, expand ? 1 : 0); }
        public static LayoutHint StretchHeight(bool expand) { return new LayoutHint(LayoutHintKind.GrowHeight, expand ? 1 : 0); }

        static bool InColumn { get { return GUILayoutUtility.ActiveBox().vertical; } }

        public static void Space(float pixels)
        {
            GUIUtility.RequireGuiPass();
            if (InColumn)
                GUILayoutUtility.ReserveSizedRect(0f, 0f, pixels, pixels, GUILayoutUtility.FillerStyle(), new[] { FixedHeight(pixels) });
            else
                GUILayoutUtility.ReserveSizedRect(pixels, pixels, 0f, 0f, GUILayoutUtility.FillerStyle(), new[] { FixedWidth(pixels) });
        }

        public static void StretchSpace()
        {
            GUIUtility.RequireGuiPass();
            LayoutHint hint = new LayoutHint(InColumn ? LayoutHintKind.GrowHeight : LayoutHintKind.GrowWidth, kStretchSpaceWeight);
            GUILayoutUtility.ReserveSizedRect(0f, 0f, 0f, 0f, GUILayoutUtility.FillerStyle(), new[] { hint });
        }

        // ---- rows and columns

        public static void BeginRow(params LayoutHint[] hints) { BeginRow(GUIContent.none, GUIStyle.none, hints); }
        public static void BeginRow(GUIStyle style, params LayoutHint[] hints) { BeginRow(GUIContent.none, style, hints); }
        public static void BeginRow(string text, GUIStyle style, params LayoutHint[] hints) { BeginRow(GUIContent.ScratchText(text), style, hints); }
        public static void BeginRow(Texture image, GUIStyle style, params LayoutHint[] hints) { BeginRow(GUIContent.ScratchIcon(image), style, hints); }
        public static void BeginRow(GUIContent content, GUIStyle style, params LayoutHint[] hints) { BeginBox(content, style, hints, false); }
        public static void EndRow() { GUILayoutUtility.CloseBox(); }

        public static void BeginColumn(params LayoutHint[] hints) { BeginColumn(GUIContent.none, GUIStyle.none, hints); }
        public static void BeginColumn(GUIStyle style, params LayoutHint[] hints) { BeginColumn(GUIContent.none, style, hints); }
        public static void BeginColumn(string text, GUIStyle style, params LayoutHint[] hints) { BeginColumn(GUIContent.ScratchText(text), style, hints); }
        public static void BeginColumn(Texture image, GUIStyle style, params LayoutHint[] hints) { BeginColumn(GUIContent.ScratchIcon(image), style, hints); }
        public static void BeginColumn(GUIContent content, GUIStyle style, params LayoutHint[] hints) { BeginBox(content, style, hints, true); }
        public static void EndColumn() { GUILayoutUtility.CloseBox(); }

        static void BeginBox(GUIContent content, GUIStyle style, LayoutHint[] hints, bool vertical)
        {
            LayoutBox box = GUILayoutUtility.OpenBox(style, hints, typeof(LayoutBox));
            box.vertical = vertical;
            if (!ReferenceEquals(style, GUIStyle.none) || !ReferenceEquals(content, GUIContent.none))
                GUI.Box(box.frame, content, style);
        }

        // ---- controls

        public static void Label(string text, params LayoutHint[] hints) { Label(GUIContent.ScratchText(text), GUI.skin.label, hints); }
        public static void Label(GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            GUI.Label(GUILayoutUtility.ReserveContentRect(content, style, hints), content, style);
        }

        public static bool Button(string text, params LayoutHint[] hints) { return Button(GUIContent.ScratchText(text), GUI.skin.button, hints); }
        public static bool Button(GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.Button(GUILayoutUtility.ReserveContentRect(content, style, hints), content, style);
        }
    }
}
