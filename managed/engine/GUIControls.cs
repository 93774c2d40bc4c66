using System;

namespace KavraEngine
{
    // The pressable and draggable controls: hold buttons, toggles, toolbars
    // and button grids, sliders, scrollbars and scroll regions.
    public partial class GUI
    {
        // Names added to a toolbar's style name for its end and middle cells.
        internal const string kFirstCellSuffix = "left";
        internal const string kMiddleCellSuffix = "mid";
        internal const string kLastCellSuffix = "right";
        // Names added to a scrollbar's style name for its parts; they match
        // the skins' own style names.
        const string kThumbSuffix = "thumb";
        const string kLeftButtonSuffix = "leftbutton";
        const string kRightButtonSuffix = "rightbutton";
        const string kUpButtonSuffix = "upbutton";
        const string kDownButtonSuffix = "downbutton";

        // A step of a held scrollbar button: the first at once, the second
        // after this, then one per repeat interval.
        static readonly TimeSpan kFirstRepeatDelay = TimeSpan.FromMilliseconds(250);
        static readonly TimeSpan kRepeatInterval = TimeSpan.FromMilliseconds(30);

        static int ControlId(int hint, FocusKind kind, Rect position)
        {
            return GUIUtility.GetControlID(hint, (FocusType)kind, position);
        }

        // ---- hold buttons

        public static bool HoldButton(Rect position, string text) { return DoHoldButton(position, GUIContent.ScratchText(text), CurrentSkin.button, FocusKind.Standard); }
        public static bool HoldButton(Rect position, Texture image) { return DoHoldButton(position, GUIContent.ScratchIcon(image), CurrentSkin.button, FocusKind.Standard); }
        public static bool HoldButton(Rect position, GUIContent content) { return DoHoldButton(position, content, CurrentSkin.button, FocusKind.Standard); }
        public static bool HoldButton(Rect position, string text, GUIStyle style) { return DoHoldButton(position, GUIContent.ScratchText(text), style, FocusKind.Standard); }
        public static bool HoldButton(Rect position, Texture image, GUIStyle style) { return DoHoldButton(position, GUIContent.ScratchIcon(image), style, FocusKind.Standard); }
        public static bool HoldButton(Rect position, GUIContent content, GUIStyle style) { return DoHoldButton(position, content, style, FocusKind.Standard); }

        // True on every repaint while pressed with the pointer inside, and on
        // a release inside.
        internal static bool DoHoldButton(Rect position, GUIContent content, GUIStyle style, FocusKind focus)
        {
            GUIUtility.RequireGuiPass();
            NativeStyle(style);
            int id = ControlId(HoldButtonHint, focus, position);
            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        e.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return false;
                    GUIUtility.hotControl = 0;
                    e.Use();
                    return position.Contains(e.mousePosition);
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return GUIUtility.hotControl == id && position.Contains(e.mousePosition);
                default:
                    return false;
            }
        }

        // ---- toggles

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.ScratchText(text), CurrentSkin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.ScratchIcon(image), CurrentSkin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, CurrentSkin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.ScratchText(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.ScratchIcon(image), style); }

        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            int id = ControlId(ToggleHint, FocusKind.Standard, position);
            return DoToggle(position, id, value, content, NativeStyle(style));
        }

        // The caller's own id: it stays the same however the layout changes.
        public static bool Toggle(Rect position, int id, bool value, GUIContent content, GUIStyle style)
        {
            return DoToggle(position, id, value, content, NativeStyle(style));
        }

        internal static bool DoToggle(Rect position, int id, bool value, GUIContent content, IntPtr style)
        {
            return INTERNAL_CALL_DoToggle(ref position, id, value, content, style);
        }

        // ---- toolbars and button grids

        public static int Toolbar(Rect position, int selected, string[] texts) { return Toolbar(position, selected, GUIContent.FromTexts(texts), CurrentSkin.button); }
        public static int Toolbar(Rect position, int selected, Texture[] images) { return Toolbar(position, selected, GUIContent.FromIcons(images), CurrentSkin.button); }
        public static int Toolbar(Rect position, int selected, GUIContent[] contents) { return Toolbar(position, selected, contents, CurrentSkin.button); }
        public static int Toolbar(Rect position, int selected, string[] texts, GUIStyle style) { return Toolbar(position, selected, GUIContent.FromTexts(texts), style); }
        public static int Toolbar(Rect position, int selected, Texture[] images, GUIStyle style) { return Toolbar(position, selected, GUIContent.FromIcons(images), style); }

        public static int Toolbar(Rect position, int selected, GUIContent[] contents, GUIStyle style)
        {
            GUIStyle first, middle, last;
            FindCellStyles(ref style, out first, out middle, out last, kFirstCellSuffix, kMiddleCellSuffix, kLastCellSuffix);
            return DoButtonGrid(position, selected, contents, contents.Length, style, first, middle, last);
        }

        public static int ButtonGrid(Rect position, int selected, string[] texts, int columns) { return ButtonGrid(position, selected, GUIContent.FromTexts(texts), columns, CurrentSkin.button); }
        public static int ButtonGrid(Rect position, int selected, Texture[] images, int columns) { return ButtonGrid(position, selected, GUIContent.FromIcons(images), columns, CurrentSkin.button); }
        public static int ButtonGrid(Rect position, int selected, GUIContent[] contents, int columns) { return ButtonGrid(position, selected, contents, columns, CurrentSkin.button); }
        public static int ButtonGrid(Rect position, int selected, string[] texts, int columns, GUIStyle style) { return ButtonGrid(position, selected, GUIContent.FromTexts(texts), columns, style); }
        public static int ButtonGrid(Rect position, int selected, Texture[] images, int columns, GUIStyle style) { return ButtonGrid(position, selected, GUIContent.FromIcons(images), columns, style); }

        public static int ButtonGrid(Rect position, int selected, GUIContent[] contents, int columns, GUIStyle style)
        {
            if (style == null)
                style = CurrentSkin.button;
            return DoButtonGrid(position, selected, contents, columns, style, style, style, style);
        }

        // The first, middle and last cell styles of a strip: the skin's styles
        // named after the base style with the suffixes, where it has them.
        internal static void FindCellStyles(ref GUIStyle style, out GUIStyle first, out GUIStyle middle, out GUIStyle last,
                                            string firstSuffix, string middleSuffix, string lastSuffix)
        {
            if (style == null)
                style = skin.button;
            string name = style.name;
            middle = skin.LookupStyle(name + middleSuffix) ?? style;
            first = skin.LookupStyle(name + firstSuffix) ?? middle;
            last = skin.LookupStyle(name + lastSuffix) ?? middle;
        }

        // The gaps of one full row; neighbouring margins overlap.
        internal static int TotalGridSpacing(int columns, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            if (columns < 2)
                return 0;
            if (columns == 2)
                return Mathf.Max(first.margin.right, last.margin.left);
            int inner = Mathf.Max(middle.margin.left, middle.margin.right);
            return Mathf.Max(first.margin.right, middle.margin.left) + Mathf.Max(middle.margin.right, last.margin.left) +
                   inner * (columns - 3);
        }

        internal static int DoButtonGrid(Rect position, int selected, GUIContent[] contents, int columns, GUIStyle style,
                                         GUIStyle first, GUIStyle middle, GUIStyle last)
        {
            GUIUtility.RequireGuiPass();
            int count = contents.Length;
            if (count == 0)
                return selected;
            if (columns <= 0)
            {
                Debug.LogWarning("A button grid needs at least one column; nothing is drawn.");
                return selected;
            }
            int id = ControlId(ButtonGridHint, FocusKind.Standard, position);
            int rows = count / columns;
            if (count % columns != 0)
                ++rows;
            float horizontalSpacing = TotalGridSpacing(columns, style, first, middle, last);
            float verticalSpacing = Mathf.Max(style.margin.top, style.margin.bottom) * (rows - 1);
            float cellWidth = (float)(((double)position.width - horizontalSpacing) / columns);
            float cellHeight = (float)(((double)position.height - verticalSpacing) / rows);
            if (style.fixedWidth != 0f)
                cellWidth = style.fixedWidth;
            if (style.fixedHeight != 0f)
                cellHeight = style.fixedHeight;

            Event e = Event.current;
            switch (e.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(e.mousePosition))
                    {
                        Rect[] cells = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle, last, false);
                        if (GridCellAt(cells, e.mousePosition, true) != -1)
                        {
                            GUIUtility.hotControl = id;
                            e.Use();
                        }
                    }
                    return selected;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl == id)
                        e.Use();
                    return selected;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return selected;
                    GUIUtility.hotControl = 0;
                    e.Use();
                    Rect[] released = GridCellRects(position, count, columns, cellWidth, cellHeight, style, first, middle, last, false);
                    int chosen = GridCellAt(released, e.mousePosition, true);
                    changed = true;
                    return chosen;
                case EventType.Repaint:
                    PaintButtonGrid(position, selected, contents, columns, cellWidth, cellHeight, style, first, middle, last, id);
                    return selected;
                default:
                    return selected;
            }
        }

        static void PaintButtonGrid(Rect position, int selected, GUIContent[] contents, int columns, float cellWidth,
                                    float cellHeight, GUIStyle style, GUIStyle first, GUIStyle middle, GUIStyle last, int id)
        {
            int count = contents.Length;
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
            try
            {
                Rect local = new Rect(0f, 0f, position.width, position.height);
                Rect[] cells = GridCellRects(local, count, columns, cellWidth, cellHeight, style, first, middle, last, false);
                Event e = Event.current;
                bool isHot = GUIUtility.hotControl == id;
                int hover = GridCellAt(cells, e.mousePosition, isHot);
                GUIUtility.mouseUsed = GUIUtility.mouseUsed | local.Contains(e.mousePosition);
                bool hoverAllowed = (enabled || isHot) && (isHot || GUIUtility.hotControl == 0);
                GUIStyle selectedStyle = null;
                for (int i = 0; i < count; ++i)
                {
                    GUIStyle cellStyle = i == 0 ? first : middle;
                    if (i == count - 1)
                        cellStyle = last;
                    if (count == 1)
                        cellStyle = style;
                    if (i == selected)
                    {
                        selectedStyle = cellStyle;
                        continue;
                    }
                    cellStyle.Draw(cells[i], contents[i], i == hover && hoverAllowed, isHot && enabled, false, false);
                }
                // The selected cell last, over its neighbours' margins.
                if (selected >= 0 && selected < count)
                    selectedStyle.Draw(cells[selected], contents[selected], selected == hover && hoverAllowed, isHot, true, false);
                if (hover >= 0)
                    tooltip = contents[hover].tooltip;
            }
            finally
            {
                GUIClip.Pop();
            }
        }

        // Cells row by row; x is rounded so neighbours meet on whole pixels.
        internal static Rect[] GridCellRects(Rect position, int count, int columns, float cellWidth, float cellHeight, GUIStyle style,
                                             GUIStyle first, GUIStyle middle, GUIStyle last, bool addBorders)
        {
            Rect[] cells = new Rect[count];
            float x = position.x, y = position.y;
            int column = 0;
            GUIStyle current = count > 1 ? first : style;
            int rowGap = Mathf.Max(style.margin.top, style.margin.bottom);
            for (int i = 0; i < count; ++i)
            {
                Rect cell = new Rect(x, y, cellWidth, cellHeight);
                if (addBorders)
                    cell = current.margin.Add(cell);
                cell.width = (float)((double)Mathf.Round(cell.xMax) - Mathf.Round(cell.x));
                cell.x = Mathf.Round(cell.x);
                cells[i] = cell;
                GUIStyle next = i == count - 2 ? last : middle;
                x = (float)((double)x + cellWidth + Mathf.Max(current.margin.right, next.margin.left));
                current = next;
                if (++column >= columns)
                {
                    column = 0;
                    x = position.x;
                    y = (float)((double)y + cellHeight + rowGap);
                }
            }
            return cells;
        }

        // The cell under the point; else the nearest (the earliest of equals)
        // when asked, or -1.
        internal static int GridCellAt(Rect[] cells, Vector2 point, bool findNearest)
        {
            for (int i = 0; i < cells.Length; ++i)
                if (cells[i].Contains(point))
                    return i;
            if (!findNearest)
                return -1;
            float best = 10000000f;
            int nearest = -1;
            for (int i = 0; i < cells.Length; ++i)
            {
                Rect r = cells[i];
                Vector2 clamped = new Vector2(Mathf.Clamp(point.x, r.xMin, r.xMax), Mathf.Clamp(point.y, r.yMin, r.yMax));
                float distance = (point - clamped).sqrMagnitude;
                if (distance < best)
                {
                    best = distance;
                    nearest = i;
                }
            }
            return nearest;
        }

        // ---- sliders

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider, GUIStyle thumb)
        {
            int id = ControlId(SliderHint, FocusKind.Standard, position);
            return DoSlider(position, value, 0f, leftValue, rightValue, slider, thumb, true, id);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider, GUIStyle thumb)
        {
            int id = ControlId(SliderHint, FocusKind.Standard, position);
            return DoSlider(position, value, 0f, topValue, bottomValue, slider, thumb, false, id);
        }

        internal static float DoSlider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                       GUIStyle thumb, bool horizontal, int id)
        {
            GUIUtility.RequireGuiPass();
            return new SliderHandler(position, value, size, start, end, slider, thumb, horizontal, id).Handle();
        }

        // ---- scrollbars

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            GUISkin s = skin;
            return DoScrollbar(position, value, size, leftValue, rightValue, s.horizontalScrollbar, s.horizontalScrollbarThumb,
                               s.horizontalScrollbarLeftButton, s.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
        {
            return DoNamedScrollbar(position, value, size, leftValue, rightValue, style, kLeftButtonSuffix, kRightButtonSuffix, true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            GUISkin s = skin;
            return DoScrollbar(position, value, size, topValue, bottomValue, s.verticalScrollbar, s.verticalScrollbarThumb,
                               s.verticalScrollbarUpButton, s.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
        {
            return DoNamedScrollbar(position, value, size, topValue, bottomValue, style, kUpButtonSuffix, kDownButtonSuffix, false);
        }

        // The thumb and end buttons are the skin's styles named after the bar's.
        static float DoNamedScrollbar(Rect position, float value, float size, float startValue, float endValue, GUIStyle style,
                                      string minSuffix, string maxSuffix, bool horizontal)
        {
            GUISkin s = skin;
            string name = style.name;
            return DoScrollbar(position, value, size, startValue, endValue, style, s.StyleOrFallback(name + kThumbSuffix),
                               s.StyleOrFallback(name + minSuffix), s.StyleOrFallback(name + maxSuffix), horizontal);
        }

        // A slider with a sized thumb between two stepping end buttons.
        internal static float DoScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle slider,
                                          GUIStyle thumb, GUIStyle minButton, GUIStyle maxButton, bool horizontal)
        {
            GUIUtility.RequireGuiPass();
            int id = ControlId(SliderHint, FocusKind.Passive, position);
            Rect track, minRect, maxRect;
            if (horizontal)
            {
                float l = minButton.fixedWidth, r = maxButton.fixedWidth;
                track = new Rect((float)((double)position.x + l), position.y, (float)((double)position.width - l - r), position.height);
                minRect = new Rect(position.x, position.y, l, position.height);
                maxRect = new Rect((float)((double)position.xMax - r), position.y, r, position.height);
            }
            else
            {
                float u = minButton.fixedHeight, d = maxButton.fixedHeight;
                track = new Rect(position.x, (float)((double)position.y + u), position.width, (float)((double)position.height - u - d));
                minRect = new Rect(position.x, position.y, position.width, u);
                maxRect = new Rect(position.x, (float)((double)position.yMax - d), position.width, d);
            }
            value = DoSlider(track, value, size, leftValue, rightValue, slider, thumb, horizontal, id);

            Event e = Event.current;
            bool wasMouseUp = e.type == EventType.MouseUp;
            float direction = leftValue < rightValue ? 1f : -1f;
            if (ScrollbarEndButton(id, minRect, minButton))
                value = (float)(value - (double)ScrollStepSize * direction);
            if (ScrollbarEndButton(id, maxRect, maxButton))
                value = (float)(value + (double)ScrollStepSize * direction);
            if (wasMouseUp && e.type == EventType.Used)
                ScrollButtonOwnerId = 0;
            if (leftValue < rightValue)
                return Mathf.Clamp(value, leftValue, (float)((double)rightValue - size));
            return Mathf.Clamp(value, rightValue, (float)((double)leftValue - size));
        }

        // True when a held end button steps in this event: the first repaint
        // of a press, then after the first delay, then once per interval.
        internal static bool ScrollbarEndButton(int scrollbarId, Rect position, GUIStyle style)
        {
            if (!DoHoldButton(position, GUIContent.none, style, FocusKind.Passive))
                return false;
            bool first = ScrollButtonOwnerId != scrollbarId;
            ScrollButtonOwnerId = scrollbarId;
            DateTime now = ClockSource.now;
            bool step = false;
            if (first)
            {
                step = true;
                nextScrollStepTime = now + kFirstRepeatDelay;
            }
            else if (now >= nextScrollStepTime)
            {
                step = true;
                nextScrollStepTime = now + kRepeatInterval;
            }
            if (Event.current.type == EventType.Repaint)
                InternalRepaintEditorWindow();
            return step;
        }

        // ---- scroll regions

        public static Vector2 BeginScrollRegion(Rect position, Vector2 scrollPosition, Rect contentRect)
        {
            return BeginScrollRegion(position, scrollPosition, contentRect, false, false, skin.horizontalScrollbar,
                                     skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollRegion(Rect position, Vector2 scrollPosition, Rect contentRect, bool alwaysShowHorizontal,
                                                bool alwaysShowVertical)
        {
            return BeginScrollRegion(position, scrollPosition, contentRect, alwaysShowHorizontal, alwaysShowVertical,
                                     skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
        }

        public static Vector2 BeginScrollRegion(Rect position, Vector2 scrollPosition, Rect contentRect, GUIStyle horizontalScrollbar,
                                                GUIStyle verticalScrollbar)
        {
            return BeginScrollRegion(position, scrollPosition, contentRect, false, false, horizontalScrollbar, verticalScrollbar,
                                     skin.scrollView);
        }

        public static Vector2 BeginScrollRegion(Rect position, Vector2 scrollPosition, Rect contentRect, bool alwaysShowHorizontal,
                                                bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollRegion(position, scrollPosition, contentRect, alwaysShowHorizontal, alwaysShowVertical,
                                     horizontalScrollbar, verticalScrollbar, null);
        }

        // Until the matching EndScrollRegion, controls are placed in the
        // content's coordinates, scrolled and cut at the visible part.
        public static Vector2 BeginScrollRegion(Rect position, Vector2 scrollPosition, Rect contentRect, bool alwaysShowHorizontal,
                                                bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                                GUIStyle background)
        {
            GUIUtility.RequireGuiPass();
            int id = GUIUtility.GetControlID(ScrollRegionHint, FocusType.Passive);
            ScrollRegionState state = (ScrollRegionState)ControlStateStore.GetStateObject(typeof(ScrollRegionState), id);
            if (state.Dirty)
            {
                scrollPosition = state.ScrollOffset;
                state.Dirty = false;
            }
            state.Position = position;
            state.ScrollOffset = scrollPosition;
            state.ContentRect = contentRect;
            state.VisibleRect = new Rect(contentRect.x, contentRect.y, position.width, position.height);
            ScrollRegionStack.Push(state);

            Rect clip = position;
            Event e = Event.current;
            switch (e.type)
            {
                case EventType.Layout:
                    // The ids of both scrollbars, taken in the other events.
                    ReserveScrollbarIds();
                    ReserveScrollbarIds();
                    break;
                case EventType.Used:
                    break;
                default:
                    bool needHorizontal = alwaysShowHorizontal, needVertical = alwaysShowVertical;
                    if (needHorizontal || contentRect.width > clip.width)
                    {
                        NarrowForHorizontalBar(state, position, horizontalScrollbar, ref clip);
                        needHorizontal = true;
                    }
                    if (needVertical || contentRect.height > clip.height)
                    {
                        state.VisibleRect.width = (float)((double)position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left);
                        clip.width = (float)((double)clip.width - ((double)verticalScrollbar.fixedWidth + verticalScrollbar.margin.left));
                        needVertical = true;
                        if (!needHorizontal && contentRect.width > clip.width)
                        {
                            NarrowForHorizontalBar(state, position, horizontalScrollbar, ref clip);
                            needHorizontal = true;
                        }
                    }
                    if (e.type == EventType.Repaint && background != null && !ReferenceEquals(background, GUIStyle.none))
                        background.Draw(position, position.Contains(e.mousePosition), false, needHorizontal && needVertical, false);

                    if (needHorizontal && !ReferenceEquals(horizontalScrollbar, GUIStyle.none))
                    {
                        float barHeight = horizontalScrollbar.fixedHeight;
                        Rect bar = new Rect(position.x, (float)((double)position.yMax - barHeight), clip.width, barHeight);
                        scrollPosition.x = HorizontalScrollbar(bar, scrollPosition.x, clip.width, 0f, contentRect.width, horizontalScrollbar);
                    }
                    else
                    {
                        ReserveScrollbarIds();
                        scrollPosition.x = !ReferenceEquals(horizontalScrollbar, GUIStyle.none) ? 0f
                            : Mathf.Clamp(scrollPosition.x, 0f, Mathf.Max((float)((double)contentRect.width - position.width), 0f));
                    }
                    if (needVertical && !ReferenceEquals(verticalScrollbar, GUIStyle.none))
                    {
                        Rect bar = new Rect((float)((double)clip.xMax + verticalScrollbar.margin.left), clip.y,
                                            verticalScrollbar.fixedWidth, clip.height);
                        scrollPosition.y = VerticalScrollbar(bar, scrollPosition.y, clip.height, 0f, contentRect.height, verticalScrollbar);
                    }
                    else
                    {
                        ReserveScrollbarIds();
                        scrollPosition.y = !ReferenceEquals(verticalScrollbar, GUIStyle.none) ? 0f
                            : Mathf.Clamp(scrollPosition.y, 0f, Mathf.Max((float)((double)contentRect.height - position.height), 0f));
                    }
                    break;
            }
            Vector2 offset = new Vector2(Mathf.Round((float)(-(double)scrollPosition.x - contentRect.x)),
                                         Mathf.Round((float)(-(double)scrollPosition.y - contentRect.y)));
            GUIClip.Push(clip, offset, Vector2.zero, false);
            return scrollPosition;
        }

        // The bar's margin is added to the visible height, as the skins expect.
        static void NarrowForHorizontalBar(ScrollRegionState state, Rect position, GUIStyle bar, ref Rect clip)
        {
            state.VisibleRect.height = (float)((double)position.height - bar.fixedHeight + bar.margin.top);
            clip.height = (float)((double)clip.height - ((double)bar.fixedHeight + bar.margin.top));
        }

        // A scrollbar's three ids (its slider and two end buttons), taken
        // where the bar is not shown so later controls keep their ids.
        static void ReserveScrollbarIds()
        {
            GUIUtility.GetControlID(SliderHint, FocusType.Passive);
            GUIUtility.GetControlID(HoldButtonHint, FocusType.Passive);
            GUIUtility.GetControlID(HoldButtonHint, FocusType.Passive);
        }

        public static void EndScrollRegion() { EndScrollRegion(true); }

        public static void EndScrollRegion(bool handleScrollWheel)
        {
            ScrollRegionState state = (ScrollRegionState)ScrollRegionStack.Peek();
            GUIUtility.RequireGuiPass();
            GUIClip.Pop();
            ScrollRegionStack.Pop();
            Event e = Event.current;
            if (handleScrollWheel && e.type == EventType.ScrollWheel && state.Position.Contains(e.mousePosition))
            {
                state.ScrollOffset.x = Mathf.Clamp((float)(state.ScrollOffset.x + (double)e.delta.x * 20f), 0f,
                                                   (float)((double)state.ContentRect.width - state.VisibleRect.width));
                state.ScrollOffset.y = Mathf.Clamp((float)(state.ScrollOffset.y + (double)e.delta.y * 20f), 0f,
                                                   (float)((double)state.ContentRect.height - state.VisibleRect.height));
                state.Dirty = true;
                e.Use();
            }
        }

        public static ScrollRegionState TopScrollRegion()
        {
            return ScrollRegionStack.Count == 0 ? null : (ScrollRegionState)ScrollRegionStack.Peek();
        }

        public static void RevealInScrollRegion(Rect position)
        {
            ScrollRegionState top = TopScrollRegion();
            if (top != null)
                top.RevealRect(position);
        }

        public static bool StepScrollRegionToward(Rect position, float maxDelta)
        {
            ScrollRegionState top = TopScrollRegion();
            return top != null && top.StepToward(position, maxDelta);
        }
    }
}
