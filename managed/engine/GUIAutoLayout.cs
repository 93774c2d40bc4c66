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

        // ---- areas

        public static void BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent.none, GUIStyle.none); }
        public static void BeginArea(Rect screenRect, string text) { BeginArea(screenRect, GUIContent.ScratchText(text), GUIStyle.none); }
        public static void BeginArea(Rect screenRect, Texture image) { BeginArea(screenRect, GUIContent.ScratchIcon(image), GUIStyle.none); }
        public static void BeginArea(Rect screenRect, GUIContent content) { BeginArea(screenRect, content, GUIStyle.none); }
        public static void BeginArea(Rect screenRect, GUIStyle style) { BeginArea(screenRect, GUIContent.none, style); }
        public static void BeginArea(Rect screenRect, string text, GUIStyle style) { BeginArea(screenRect, GUIContent.ScratchText(text), style); }
        public static void BeginArea(Rect screenRect, Texture image, GUIStyle style) { BeginArea(screenRect, GUIContent.ScratchIcon(image), style); }

        // A fixed rectangle of the screen laid out on its own, its contents
        // placed from its corner.
        public static void BeginArea(Rect screenRect, GUIContent content, GUIStyle style)
        {
            GUIUtility.RequireGuiPass();
            LayoutBox box = GUILayoutUtility.OpenArea(style, typeof(LayoutBox));
            if (Event.current.type == EventType.Layout)
            {
                box.resetOrigin = true;
                box.leastWidth = box.mostWidth = screenRect.width;
                box.leastHeight = box.mostHeight = screenRect.height;
                box.frame = Rect.MinMaxRect(screenRect.xMin, screenRect.yMin, box.frame.xMax, box.frame.yMax);
            }
            GUI.BeginGroup(box.frame, content, style);
        }

        public static void EndArea()
        {
            GUIUtility.RequireGuiPass();
            if (Event.current.type == EventType.Used)
                return;
            GUILayoutUtility.CloseBox();
            GUI.EndGroup();
        }

        // ---- scroll regions

        // Added to a style's name for the scroll region's own bar styles.
        const string kVerticalBarSuffix = "VerticalScrollbar";
        const string kHorizontalBarSuffix = "HorizontalScrollbar";

        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, params LayoutHint[] hints)
        {
            return BeginScrollRegion(scrollPosition, false, false, GUI.skin.horizontalScrollbar, GUI.skin.verticalScrollbar, GUI.skin.scrollView, hints);
        }

        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, params LayoutHint[] hints)
        {
            return BeginScrollRegion(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, GUI.skin.horizontalScrollbar,
                                     GUI.skin.verticalScrollbar, GUI.skin.scrollView, hints);
        }

        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, params LayoutHint[] hints)
        {
            return BeginScrollRegion(scrollPosition, false, false, horizontalScrollbar, verticalScrollbar, GUI.skin.scrollView, hints);
        }

        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, GUIStyle style) { return BeginScrollRegion(scrollPosition, style, null); }

        // The bar styles are the skin's styles named after the style, where it has them.
        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, GUIStyle style, params LayoutHint[] hints)
        {
            GUISkin skin = GUI.skin;
            string name = style.name;
            GUIStyle vertical = skin.LookupStyle(name + kVerticalBarSuffix) ?? skin.verticalScrollbar;
            GUIStyle horizontal = skin.LookupStyle(name + kHorizontalBarSuffix) ?? skin.horizontalScrollbar;
            return BeginScrollRegion(scrollPosition, false, false, horizontal, vertical, style, hints);
        }

        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                                GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, params LayoutHint[] hints)
        {
            return BeginScrollRegion(scrollPosition, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar,
                                     GUI.skin.scrollView, hints);
        }

        public static Vector2 BeginScrollRegion(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                                GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background,
                                                params LayoutHint[] hints)
        {
            GUIUtility.RequireGuiPass();
            ScrollLayoutBox box = (ScrollLayoutBox)GUILayoutUtility.OpenBox(background, null, typeof(ScrollLayoutBox));
            if (Event.current.type == EventType.Layout)
            {
                box.resetOrigin = true;
                box.vertical = true;
                box.widthWeight = 1;
                box.heightWeight = 1;
                box.vBarStyle = verticalScrollbar;
                box.hBarStyle = horizontalScrollbar;
                box.showsVBar = alwaysShowVertical;
                box.showsHBar = alwaysShowHorizontal;
                box.ApplyHints(hints);
            }
            return GUI.BeginScrollRegion(box.frame, scrollPosition, new Rect(0f, 0f, box.viewWidth, box.viewHeight),
                                         alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
        }

        public static void EndScrollRegion() { EndScrollRegion(true); }

        public static void EndScrollRegion(bool handleScrollWheel)
        {
            GUILayoutUtility.CloseBox();
            GUI.EndScrollRegion(handleScrollWheel);
        }

        // ---- windows

        public static Rect Window(int id, Rect screenRect, GUI.WindowCallback func, string text, params LayoutHint[] hints) { return Window(id, screenRect, func, GUIContent.ScratchText(text), GUI.skin.window, hints); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowCallback func, Texture image, params LayoutHint[] hints) { return Window(id, screenRect, func, GUIContent.ScratchIcon(image), GUI.skin.window, hints); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowCallback func, GUIContent content, params LayoutHint[] hints) { return Window(id, screenRect, func, content, GUI.skin.window, hints); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowCallback func, string text, GUIStyle style, params LayoutHint[] hints) { return Window(id, screenRect, func, GUIContent.ScratchText(text), style, hints); }
        public static Rect Window(int id, Rect screenRect, GUI.WindowCallback func, Texture image, GUIStyle style, params LayoutHint[] hints) { return Window(id, screenRect, func, GUIContent.ScratchIcon(image), style, hints); }

        // A window whose contents are laid out automatically.
        public static Rect Window(int id, Rect screenRect, GUI.WindowCallback func, GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            GUIUtility.RequireGuiPass();
            WindowBridge bridge = new WindowBridge(func, screenRect, hints, style);
            return GUI.Window(id, screenRect, bridge.DoWindow, content, style);
        }

        internal sealed class WindowBridge
        {
            readonly GUI.WindowCallback func;
            readonly LayoutHint[] hints;
            readonly GUIStyle style;
            readonly Rect screenRect;

            internal WindowBridge(GUI.WindowCallback func, Rect screenRect, LayoutHint[] hints, GUIStyle style)
            {
                this.func = func;
                this.hints = hints;
                this.style = style;
                this.screenRect = screenRect;
            }

            internal void DoWindow(int windowId)
            {
                LayoutBox box = GUILayoutUtility.ActiveBox();
                if (Event.current.type == EventType.Layout)
                {
                    box.resetOrigin = true;
                    box.frame = screenRect;
                    if (hints != null)
                        box.ApplyHints(hints);
                    box.windowRoot = true;
                    box.windowNumber = windowId;
                    box.SetStyle(style);
                }
                else
                    box.RewindCursor();
                if (func != null)
                    func(windowId);
            }
        }

        // ---- controls

        public static void Label(Texture image, params LayoutHint[] hints) { Label(GUIContent.ScratchIcon(image), GUI.skin.label, hints); }
        public static void Label(string text, params LayoutHint[] hints) { Label(GUIContent.ScratchText(text), GUI.skin.label, hints); }
        public static void Label(GUIContent content, params LayoutHint[] hints) { Label(content, GUI.skin.label, hints); }
        public static void Label(Texture image, GUIStyle style, params LayoutHint[] hints) { Label(GUIContent.ScratchIcon(image), style, hints); }
        public static void Label(string text, GUIStyle style, params LayoutHint[] hints) { Label(GUIContent.ScratchText(text), style, hints); }
        public static void Label(GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            GUI.Label(GUILayoutUtility.ReserveContentRect(content, style, hints), content, style);
        }

        public static void Box(Texture image, params LayoutHint[] hints) { Box(GUIContent.ScratchIcon(image), GUI.skin.box, hints); }
        public static void Box(string text, params LayoutHint[] hints) { Box(GUIContent.ScratchText(text), GUI.skin.box, hints); }
        public static void Box(GUIContent content, params LayoutHint[] hints) { Box(content, GUI.skin.box, hints); }
        public static void Box(Texture image, GUIStyle style, params LayoutHint[] hints) { Box(GUIContent.ScratchIcon(image), style, hints); }
        public static void Box(string text, GUIStyle style, params LayoutHint[] hints) { Box(GUIContent.ScratchText(text), style, hints); }
        public static void Box(GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            GUI.Box(GUILayoutUtility.ReserveContentRect(content, style, hints), content, style);
        }

        public static bool Button(Texture image, params LayoutHint[] hints) { return Button(GUIContent.ScratchIcon(image), GUI.skin.button, hints); }
        public static bool Button(string text, params LayoutHint[] hints) { return Button(GUIContent.ScratchText(text), GUI.skin.button, hints); }
        public static bool Button(GUIContent content, params LayoutHint[] hints) { return Button(content, GUI.skin.button, hints); }
        public static bool Button(Texture image, GUIStyle style, params LayoutHint[] hints) { return Button(GUIContent.ScratchIcon(image), style, hints); }
        public static bool Button(string text, GUIStyle style, params LayoutHint[] hints) { return Button(GUIContent.ScratchText(text), style, hints); }
        public static bool Button(GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.Button(GUILayoutUtility.ReserveContentRect(content, style, hints), content, style);
        }

        public static bool HoldButton(Texture image, params LayoutHint[] hints) { return HoldButton(GUIContent.ScratchIcon(image), GUI.skin.button, hints); }
        public static bool HoldButton(string text, params LayoutHint[] hints) { return HoldButton(GUIContent.ScratchText(text), GUI.skin.button, hints); }
        public static bool HoldButton(GUIContent content, params LayoutHint[] hints) { return HoldButton(content, GUI.skin.button, hints); }
        public static bool HoldButton(Texture image, GUIStyle style, params LayoutHint[] hints) { return HoldButton(GUIContent.ScratchIcon(image), style, hints); }
        public static bool HoldButton(string text, GUIStyle style, params LayoutHint[] hints) { return HoldButton(GUIContent.ScratchText(text), style, hints); }
        public static bool HoldButton(GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.HoldButton(GUILayoutUtility.ReserveContentRect(content, style, hints), content, style);
        }

        public static bool Toggle(bool value, Texture image, params LayoutHint[] hints) { return Toggle(value, GUIContent.ScratchIcon(image), GUI.skin.toggle, hints); }
        public static bool Toggle(bool value, string text, params LayoutHint[] hints) { return Toggle(value, GUIContent.ScratchText(text), GUI.skin.toggle, hints); }
        public static bool Toggle(bool value, GUIContent content, params LayoutHint[] hints) { return Toggle(value, content, GUI.skin.toggle, hints); }
        public static bool Toggle(bool value, Texture image, GUIStyle style, params LayoutHint[] hints) { return Toggle(value, GUIContent.ScratchIcon(image), style, hints); }
        public static bool Toggle(bool value, string text, GUIStyle style, params LayoutHint[] hints) { return Toggle(value, GUIContent.ScratchText(text), style, hints); }
        public static bool Toggle(bool value, GUIContent content, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.Toggle(GUILayoutUtility.ReserveContentRect(content, style, hints), value, content, style);
        }

        // ---- text entry

        public static string TextField(string text, params LayoutHint[] hints) { return EditText(text, -1, false, GUI.skin.textField, hints); }
        public static string TextField(string text, int maxLength, params LayoutHint[] hints) { return EditText(text, maxLength, false, GUI.skin.textField, hints); }
        public static string TextField(string text, GUIStyle style, params LayoutHint[] hints) { return EditText(text, -1, false, style, hints); }
        // With a length and a style the field takes several lines.
        public static string TextField(string text, int maxLength, GUIStyle style, params LayoutHint[] hints) { return EditText(text, maxLength, true, style, hints); }
        public static string TextArea(string text, params LayoutHint[] hints) { return EditText(text, -1, true, GUI.skin.textArea, hints); }
        public static string TextArea(string text, int maxLength, params LayoutHint[] hints) { return EditText(text, maxLength, true, GUI.skin.textArea, hints); }
        public static string TextArea(string text, GUIStyle style, params LayoutHint[] hints) { return EditText(text, -1, true, style, hints); }
        public static string TextArea(string text, int maxLength, GUIStyle style, params LayoutHint[] hints) { return EditText(text, maxLength, true, style, hints); }

        // Sized with the input method's composition while it has the focus;
        // the composition is never part of the edited text.
        static string EditText(string text, int maxLength, bool multiline, GUIStyle style, LayoutHint[] hints)
        {
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            GUIContent content = GUIContent.ScratchText(text);
            if (GUIUtility.keyboardControl == id)
                content.text = text + Input.compositionString;
            Rect position = GUILayoutUtility.ReserveContentRect(content, style, hints);
            if (GUIUtility.keyboardControl == id)
                content.text = text;
            GUI.DoTextField(position, id, content, multiline, maxLength, style, null, '\0');
            return content.text;
        }

        public static string PasswordField(string password, char maskChar, params LayoutHint[] hints) { return PasswordField(password, maskChar, -1, GUI.skin.textField, hints); }
        public static string PasswordField(string password, char maskChar, int maxLength, params LayoutHint[] hints) { return PasswordField(password, maskChar, maxLength, GUI.skin.textField, hints); }
        public static string PasswordField(string password, char maskChar, GUIStyle style, params LayoutHint[] hints) { return PasswordField(password, maskChar, -1, style, hints); }

        // Always sized with the skin's text field, whatever style draws it.
        public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style, params LayoutHint[] hints)
        {
            GUIContent shown = GUIContent.ScratchText(GUI.MaskedText(password, maskChar));
            Rect position = GUILayoutUtility.ReserveContentRect(shown, GUI.skin.textField, hints);
            return GUI.PasswordField(position, password, maskChar, maxLength, style);
        }

        public static int Toolbar(int selected, string[] texts, params LayoutHint[] hints) { return Toolbar(selected, GUIContent.FromTexts(texts), GUI.skin.button, hints); }
        public static int Toolbar(int selected, Texture[] images, params LayoutHint[] hints) { return Toolbar(selected, GUIContent.FromIcons(images), GUI.skin.button, hints); }
        public static int Toolbar(int selected, GUIContent[] contents, params LayoutHint[] hints) { return Toolbar(selected, contents, GUI.skin.button, hints); }
        public static int Toolbar(int selected, string[] texts, GUIStyle style, params LayoutHint[] hints) { return Toolbar(selected, GUIContent.FromTexts(texts), style, hints); }
        public static int Toolbar(int selected, Texture[] images, GUIStyle style, params LayoutHint[] hints) { return Toolbar(selected, GUIContent.FromIcons(images), style, hints); }

        // Sized for its widest cell in every place, the cells' margins between.
        public static int Toolbar(int selected, GUIContent[] contents, GUIStyle style, params LayoutHint[] hints)
        {
            GUIStyle first, middle, last;
            GUI.FindCellStyles(ref style, out first, out middle, out last, GUI.kFirstCellSuffix, GUI.kMiddleCellSuffix, GUI.kLastCellSuffix);
            int n = contents.Length;
            float width = 0f, height = 0f;
            int marginSum = 0;
            for (int i = 0; i < n; ++i)
            {
                GUIStyle cell = CellStyle(i, n, style, first, middle, last);
                Vector2 size = cell.CalcSize(contents[i]);
                width = Math.Max(width, size.x);
                height = Math.Max(height, size.y);
                if (i == 0)
                    marginSum += cell.margin.left;
                if (i < n - 1)
                    marginSum += Math.Max(cell.margin.right, CellStyle(i + 1, n, style, first, middle, last).margin.left);
                else
                    marginSum += cell.margin.right;
            }
            float total = (float)((double)width * n + marginSum);
            Rect r = GUILayoutUtility.ReserveSizedRect(total, total, height, height, style, hints);
            return GUI.Toolbar(r, selected, contents, style);
        }

        static GUIStyle CellStyle(int i, int n, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (n == 1)
                return style;
            return i == 0 ? first : i == n - 1 ? last : middle;
        }

        public static int ButtonGrid(int selected, string[] texts, int columns, params LayoutHint[] hints) { return ButtonGrid(selected, GUIContent.FromTexts(texts), columns, GUI.skin.button, hints); }
        public static int ButtonGrid(int selected, Texture[] images, int columns, params LayoutHint[] hints) { return ButtonGrid(selected, GUIContent.FromIcons(images), columns, GUI.skin.button, hints); }
        public static int ButtonGrid(int selected, GUIContent[] contents, int columns, params LayoutHint[] hints) { return ButtonGrid(selected, contents, columns, GUI.skin.button, hints); }
        public static int ButtonGrid(int selected, string[] texts, int columns, GUIStyle style, params LayoutHint[] hints) { return ButtonGrid(selected, GUIContent.FromTexts(texts), columns, style, hints); }
        public static int ButtonGrid(int selected, Texture[] images, int columns, GUIStyle style, params LayoutHint[] hints) { return ButtonGrid(selected, GUIContent.FromIcons(images), columns, style, hints); }
        public static int ButtonGrid(int selected, GUIContent[] contents, int columns, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.ButtonGrid(GridItem.ReserveGridRect(contents, columns, style, hints), selected, contents, columns, style);
        }

        // Texts that size the tracks of sliders and scrollbars.
        const string kHorizontalSizing = "mmmmmmmmmmm";
        const string kVerticalSliderSizing = "mmmmm";
        const string kVerticalScrollbarSizing = "mmmmmmmmmm";

        static Rect TrackRect(string sizing, GUIStyle style, LayoutHint[] hints)
        {
            return GUILayoutUtility.ReserveContentRect(GUIContent.ScratchText(sizing), style, hints);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, params LayoutHint[] hints)
        {
            return HorizontalSlider(value, leftValue, rightValue, GUI.skin.horizontalSlider, GUI.skin.horizontalSliderThumb, hints);
        }

        public static float HorizontalSlider(float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb, params LayoutHint[] hints)
        {
            return GUI.HorizontalSlider(TrackRect(kHorizontalSizing, slider, hints), value, leftValue, rightValue, slider, thumb);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, params LayoutHint[] hints)
        {
            return VerticalSlider(value, topValue, bottomValue, GUI.skin.verticalSlider, GUI.skin.verticalSliderThumb, hints);
        }

        public static float VerticalSlider(float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb, params LayoutHint[] hints)
        {
            return GUI.VerticalSlider(TrackRect(kVerticalSliderSizing, slider, hints), value, topValue, bottomValue, slider, thumb);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, params LayoutHint[] hints)
        {
            return HorizontalScrollbar(value, size, leftValue, rightValue, GUI.skin.horizontalScrollbar, hints);
        }

        public static float HorizontalScrollbar(float value, float size, float leftValue, float rightValue, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.HorizontalScrollbar(TrackRect(kHorizontalSizing, style, hints), value, size, leftValue, rightValue, style);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue, params LayoutHint[] hints)
        {
            return VerticalScrollbar(value, size, topValue, bottomValue, GUI.skin.verticalScrollbar, hints);
        }

        public static float VerticalScrollbar(float value, float size, float topValue, float bottomValue, GUIStyle style, params LayoutHint[] hints)
        {
            return GUI.VerticalScrollbar(TrackRect(kVerticalScrollbarSizing, style, hints), value, size, topValue, bottomValue, style);
        }
    }
}
