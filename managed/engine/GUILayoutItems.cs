using System;
using System.Collections.Generic;
using System.Text;

namespace KavraEngine
{
    public enum LayoutHintKind
    {
        ExactWidth = 0,
        ExactHeight = 1,
        LeastWidth = 2,
        MostWidth = 3,
        LeastHeight = 4,
        MostHeight = 5,
        GrowWidth = 6,
        GrowHeight = 7,
        ItemGap = 13,
    }

    // One size option of an automatically laid-out control: a float for the
    // sizes, an int for the weights and the gap.
    public sealed class LayoutHint
    {
        internal readonly LayoutHintKind kind;
        internal readonly object value;

        internal LayoutHint(LayoutHintKind kind, object value)
        {
            this.kind = kind;
            this.value = value;
        }
    }

    // A reserved rectangle of the layout tree: its limits, its share of spare
    // room and, once placed, its frame.
    internal class LayoutItem
    {
        internal static readonly Rect placeholderFrame = new Rect(0f, 0f, 1f, 1f);
        internal static int dumpIndent;

        internal GUIStyle itemStyle;
        internal float leastWidth;
        internal float mostWidth;
        internal float leastHeight;
        internal float mostHeight;
        internal Rect frame;
        internal int widthWeight;
        internal int heightWeight;

        internal LayoutItem(float leastWidth, float mostWidth, float leastHeight, float mostHeight, GUIStyle style)
        {
            frame = new Rect(0f, 0f, 0f, 0f);
            this.leastWidth = leastWidth;
            this.mostWidth = mostWidth;
            this.leastHeight = leastHeight;
            this.mostHeight = mostHeight;
            SetStyle(style ?? GUIStyle.emptyStyle);
        }

        internal LayoutItem(float leastWidth, float mostWidth, float leastHeight, float mostHeight, GUIStyle style, LayoutHint[] hints)
            : this(leastWidth, mostWidth, leastHeight, mostHeight, style)
        {
            ApplyHints(hints);
        }

        internal GUIStyle GetStyle() { return itemStyle; }

        internal void SetStyle(GUIStyle style)
        {
            itemStyle = style;
            AdoptStyle(style);
        }

        internal bool IsFiller { get { return ReferenceEquals(itemStyle, GUILayoutUtility.fillerStyleOrNull); } }

        internal virtual void ApplyHints(LayoutHint[] hints)
        {
            if (hints == null)
                return;
            foreach (LayoutHint hint in hints)
            {
                switch (hint.kind)
                {
                    case LayoutHintKind.ExactWidth:
                        leastWidth = mostWidth = (float)hint.value;
                        widthWeight = 0;
                        break;
                    case LayoutHintKind.ExactHeight:
                        leastHeight = mostHeight = (float)hint.value;
                        heightWeight = 0;
                        break;
                    case LayoutHintKind.LeastWidth:
                        leastWidth = (float)hint.value;
                        if (mostWidth < leastWidth)
                            mostWidth = leastWidth;
                        break;
                    case LayoutHintKind.MostWidth:
                        mostWidth = (float)hint.value;
                        if (mostWidth < leastWidth)
                            leastWidth = mostWidth;
                        widthWeight = 0;
                        break;
                    case LayoutHintKind.LeastHeight:
                        leastHeight = (float)hint.value;
                        if (mostHeight < leastHeight)
                            mostHeight = leastHeight;
                        break;
                    case LayoutHintKind.MostHeight:
                        mostHeight = (float)hint.value;
                        if (mostHeight < leastHeight)
                            leastHeight = mostHeight;
                        heightWeight = 0;
                        break;
                    case LayoutHintKind.GrowWidth:
                        widthWeight = (int)hint.value;
                        break;
                    case LayoutHintKind.GrowHeight:
                        heightWeight = (int)hint.value;
                        break;
                }
            }
            if (mostWidth != 0f && mostWidth < leastWidth)
                mostWidth = leastWidth;
            if (mostHeight != 0f && mostHeight < leastHeight)
                mostHeight = leastHeight;
        }

        internal virtual void AdoptStyle(GUIStyle style)
        {
            widthWeight = style.fixedWidth == 0f && style.stretchWidth ? 1 : 0;
            heightWeight = style.fixedHeight == 0f && style.stretchHeight ? 1 : 0;
            itemStyle = style;
        }

        internal virtual void PlaceVertically(float y, float height)
        {
            frame.y = y;
            frame.height = height;
        }

        internal virtual void PlaceHorizontally(float x, float width)
        {
            frame.x = x;
            frame.width = width;
        }

        internal virtual void MeasureHeight() {}
        internal virtual void MeasureWidth() {}

        internal virtual RectOffset OuterMargin() { return itemStyle.margin; }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            text.Append(' ', dumpIndent);
            text.AppendFormat("{0}-{1} ({2}-{3}, {4}-{5})", itemStyle != null ? itemStyle.name : ">>>", GetType().Name,
                              frame.x, frame.x + frame.width, frame.y, frame.y + frame.height);
            text.AppendFormat("   -   W: {0}-{1}{2}, H: {3}-{4}{5}", leastWidth, mostWidth, widthWeight != 0 ? "+" : "",
                              leastHeight, mostHeight, heightWeight != 0 ? "+" : "");
            return text.ToString();
        }

        protected static float Clamp(float v, float a, float b) { return v < a ? a : v > b ? b : v; }
        protected static float Lerp(float a, float b, float t) { return (float)(a + ((double)b - a) * Clamp(t, 0f, 1f)); }
    }

    // An opened box: its items stacked along one axis.
    internal class LayoutBox : LayoutItem
    {
        internal List<LayoutItem> items;
        internal RectOffset ownMargin;
        internal bool vertical;
        internal bool resetOrigin;
        internal float itemGap;
        internal bool windowRoot;
        internal int windowNumber;
        internal int readIndex;
        internal int growCountX;
        internal int growCountY;
        internal bool heightHinted;
        internal bool widthHinted;
        internal float childLeastWidth;
        internal float childMostWidth;
        internal float childLeastHeight;
        internal float childMostHeight;

        public LayoutBox() : this(GUIStyle.emptyStyle, null) {}

        internal LayoutBox(GUIStyle style, LayoutHint[] hints) : base(0f, 0f, 0f, 0f, style)
        {
            if (hints != null)
                ApplyHints(hints);
            RectOffset m = (style ?? GUIStyle.emptyStyle).margin;
            ownMargin.left = m.left;
            ownMargin.right = m.right;
            ownMargin.top = m.top;
            ownMargin.bottom = m.bottom;
        }

        // The box's own fields come before the item constructor adopts the style.
        void EnsureFields()
        {
            if (items != null)
                return;
            items = new List<LayoutItem>();
            ownMargin = new RectOffset();
            vertical = true;
            windowNumber = -1;
            growCountX = growCountY = 100;
            childLeastWidth = childMostWidth = childLeastHeight = childMostHeight = 100f;
        }

        internal bool IsStyled { get { return !ReferenceEquals(itemStyle, GUIStyle.emptyStyle); } }

        internal override void AdoptStyle(GUIStyle style)
        {
            EnsureFields();
            base.AdoptStyle(style);
            RectOffset m = style.margin;
            ownMargin.left = m.left;
            ownMargin.right = m.right;
            ownMargin.top = m.top;
            ownMargin.bottom = m.bottom;
        }

        internal override void ApplyHints(LayoutHint[] hints)
        {
            if (hints == null)
                return;
            base.ApplyHints(hints);
            foreach (LayoutHint hint in hints)
            {
                switch (hint.kind)
                {
                    case LayoutHintKind.ExactWidth:
                    case LayoutHintKind.LeastWidth:
                    case LayoutHintKind.MostWidth:
                        widthHinted = true;
                        break;
                    case LayoutHintKind.ExactHeight:
                    case LayoutHintKind.LeastHeight:
                    case LayoutHintKind.MostHeight:
                        heightHinted = true;
                        break;
                    case LayoutHintKind.ItemGap:
                        itemGap = (int)hint.value;
                        break;
                }
            }
        }

        internal override RectOffset OuterMargin() { return ownMargin; }

        internal void RewindCursor() { readIndex = 0; }
        internal void AddItem(LayoutItem item) { items.Add(item); }

        internal LayoutItem NextItem()
        {
            CheckReadable();
            return items[readIndex++];
        }

        internal Rect PeekNextFrame()
        {
            CheckReadable();
            return items[readIndex].frame;
        }

        void CheckReadable()
        {
            if (readIndex >= items.Count)
                throw new ArgumentException("Getting control " + readIndex + "'s position in a group with only " + items.Count +
                                            " controls when doing " + CurrentEventTypeName() +
                                            ": the GUI code took a different path than in the layout event.");
        }

        internal Rect LastFrame()
        {
            if (readIndex == 0)
            {
                Debug.LogError("You cannot call the last reserved rect before any control has been laid out.");
                return placeholderFrame;
            }
            if (readIndex > items.Count)
            {
                Debug.LogError("Getting the rect of control " + readIndex + " in a group with only " + items.Count +
                               " controls when doing " + CurrentEventTypeName() + ".");
                return placeholderFrame;
            }
            return items[readIndex - 1].frame;
        }

        static string CurrentEventTypeName()
        {
            Event e = Event.current;
            return e != null ? e.rawType.ToString() : "no event";
        }

        // ---- measuring

        internal override void MeasureWidth() { Measure(true); }
        internal override void MeasureHeight() { Measure(false); }

        static float Least(LayoutItem item, bool horizontal) { return horizontal ? item.leastWidth : item.leastHeight; }
        static float Most(LayoutItem item, bool horizontal) { return horizontal ? item.mostWidth : item.mostHeight; }
        static int Weight(LayoutItem item, bool horizontal) { return horizontal ? item.widthWeight : item.heightWeight; }
        static int Start(RectOffset offset, bool horizontal) { return horizontal ? offset.left : offset.top; }
        static int End(RectOffset offset, bool horizontal) { return horizontal ? offset.right : offset.bottom; }

        // One axis, bottom-up: the items first, then the box's own limits and
        // weight. Along the stacking axis sizes add up and neighbouring
        // margins collapse; across it the largest item counts.
        void Measure(bool horizontal)
        {
            RectOffset padding = itemStyle.padding;
            if (items.Count == 0)
            {
                if (horizontal)
                    leastWidth = mostWidth = padding.horizontal;
                else
                    leastHeight = mostHeight = padding.vertical;
                return;
            }
            float childLeast = 0f, childMost = 0f;
            int growCount = 0, m0 = 0, m1 = 0;
            bool first = true;
            if (vertical != horizontal)
            {
                int last = 0;
                foreach (LayoutItem item in items)
                {
                    MeasureItem(item, horizontal);
                    RectOffset m = item.OuterMargin();
                    if (!item.IsFiller)
                    {
                        int g = first ? 0 : Math.Max(last, Start(m, horizontal));
                        first = false;
                        childLeast = (float)((double)childLeast + Least(item, horizontal) + itemGap + g);
                        childMost = (float)((double)childMost + Most(item, horizontal) + itemGap + g);
                        last = End(m, horizontal);
                    }
                    else
                    {
                        childLeast += Least(item, horizontal);
                        childMost += Most(item, horizontal);
                    }
                    growCount += Weight(item, horizontal);
                }
                childLeast -= itemGap;
                childMost -= itemGap;
                m0 = Start(items[0].OuterMargin(), horizontal);
                m1 = last;
            }
            else
            {
                foreach (LayoutItem item in items)
                {
                    MeasureItem(item, horizontal);
                    RectOffset m = item.OuterMargin();
                    if (!item.IsFiller)
                    {
                        m0 = first ? Start(m, horizontal) : Math.Min(m0, Start(m, horizontal));
                        m1 = first ? End(m, horizontal) : Math.Min(m1, End(m, horizontal));
                        first = false;
                        // Widths count the items' side margins; heights of a row do not.
                        int sides = horizontal ? Start(m, true) + End(m, true) : 0;
                        childLeast = Math.Max(childLeast, (float)((double)Least(item, horizontal) + sides));
                        childMost = Math.Max(childMost, (float)((double)Most(item, horizontal) + sides));
                    }
                    growCount += Weight(item, horizontal);
                }
                if (horizontal)
                {
                    childLeast -= m0 + m1;
                    childMost -= m0 + m1;
                }
            }
            float p0, p1;
            if (IsStyled || (horizontal ? heightHinted : widthHinted))
            {
                p0 = Math.Max(Start(padding, horizontal), m0);
                p1 = Math.Max(End(padding, horizontal), m1);
            }
            else
            {
                // An unstyled box hands its children's outer margins up as its own.
                if (horizontal)
                {
                    ownMargin.left = m0;
                    ownMargin.right = m1;
                }
                else
                {
                    ownMargin.top = m0;
                    ownMargin.bottom = m1;
                }
                p0 = p1 = 0f;
            }
            float least = Math.Max(Least(this, horizontal), childLeast + p0 + p1);
            float most = Most(this, horizontal);
            int weight = Weight(this, horizontal);
            if (most == 0f)
            {
                weight += growCount + ((horizontal ? itemStyle.stretchWidth : itemStyle.stretchHeight) ? 1 : 0);
                most = childMost + p0 + p1;
            }
            else
                weight = 0;
            most = Math.Max(most, least);
            float fixedSize = horizontal ? itemStyle.fixedWidth : itemStyle.fixedHeight;
            if (fixedSize != 0f)
            {
                least = most = fixedSize;
                weight = 0;
            }
            if (horizontal)
            {
                childLeastWidth = childLeast;
                childMostWidth = childMost;
                growCountX = growCount;
                leastWidth = least;
                mostWidth = most;
                widthWeight = weight;
            }
            else
            {
                childLeastHeight = childLeast;
                childMostHeight = childMost;
                growCountY = growCount;
                leastHeight = least;
                mostHeight = most;
                heightWeight = weight;
            }
        }

        static void MeasureItem(LayoutItem item, bool horizontal)
        {
            if (horizontal)
                item.MeasureWidth();
            else
                item.MeasureHeight();
        }

        // ---- placing

        internal override void PlaceHorizontally(float x, float width)
        {
            base.PlaceHorizontally(x, width);
            if (resetOrigin)
                x = 0f;
            if (vertical)
                PlaceAcross(x, width, true);
            else
                PlaceAlong(x, width, true);
        }

        internal override void PlaceVertically(float y, float height)
        {
            base.PlaceVertically(y, height);
            if (items.Count == 0)
                return;
            if (resetOrigin)
                y = 0f;
            if (vertical)
                PlaceAlong(y, height, false);
            else
                PlaceAcross(y, height, false);
        }

        // Stacked: each item its share between its limits, plus the spare room
        // by weight; neighbouring margins collapse to the larger.
        void PlaceAlong(float start, float span, bool horizontal)
        {
            if (IsStyled)
            {
                RectOffset padding = itemStyle.padding;
                int p0 = horizontal ? padding.left : padding.top, p1 = horizontal ? padding.right : padding.bottom;
                if (items.Count > 0)
                {
                    RectOffset firstMargin = items[0].OuterMargin(), lastMargin = items[items.Count - 1].OuterMargin();
                    p0 = Math.Max(p0, horizontal ? firstMargin.left : firstMargin.top);
                    p1 = Math.Max(p1, horizontal ? lastMargin.right : lastMargin.bottom);
                }
                start += p0;
                span -= p0 + p1;
            }
            float least = horizontal ? childLeastWidth : childLeastHeight;
            float most = horizontal ? childMostWidth : childMostHeight;
            int growCount = horizontal ? growCountX : growCountY;
            float avail = (float)((double)span - (double)itemGap * (items.Count - 1));
            float t = 0f;
            if (least != most)
                t = Clamp((float)(((double)avail - least) / ((double)most - least)), 0f, 1f);
            float extra = 0f;
            if (avail > most && growCount > 0)
                extra = (float)(((double)avail - most) / growCount);
            int last = 0;
            bool first = true;
            double position = start;
            foreach (LayoutItem item in items)
            {
                float size = horizontal ? (float)(Lerp(item.leastWidth, item.mostWidth, t) + (double)extra * item.widthWeight)
                                        : (float)(Lerp(item.leastHeight, item.mostHeight, t) + (double)extra * item.heightWeight);
                if (!item.IsFiller)
                {
                    RectOffset m = item.OuterMargin();
                    int s = first ? 0 : (horizontal ? m.left : m.top);
                    first = false;
                    position += Math.Max(last, s);
                    last = horizontal ? m.right : m.bottom;
                }
                if (horizontal)
                    item.PlaceHorizontally(Mathf.Round((float)position), Mathf.Round(size));
                else
                    item.PlaceVertically(Mathf.Round((float)position), Mathf.Round(size));
                position = (float)(position + size + itemGap);
            }
        }

        void PlaceAcross(float start, float span, bool horizontal)
        {
            RectOffset padding = itemStyle.padding;
            RectOffset own = OuterMargin();
            foreach (LayoutItem item in items)
            {
                RectOffset m = item.OuterMargin();
                int m0 = horizontal ? m.left : m.top, m1 = horizontal ? m.right : m.bottom;
                float i0, iSpan;
                if (IsStyled)
                {
                    int s = Math.Max(m0, horizontal ? padding.left : padding.top);
                    i0 = (float)((double)start + s);
                    iSpan = (float)((double)span - Math.Max(m1, horizontal ? padding.right : padding.bottom) - s);
                }
                else
                {
                    double o0 = horizontal ? own.left : own.top, o1 = horizontal ? own.right : own.bottom;
                    double x0 = start - o0, w0 = span + o0 + o1;
                    i0 = (float)(x0 + m0);
                    iSpan = (float)(w0 - m0 - m1);
                }
                if (horizontal)
                    item.PlaceHorizontally(i0, item.widthWeight != 0 ? iSpan : Clamp(iSpan, item.leastWidth, item.mostWidth));
                else
                    item.PlaceVertically(i0, item.heightWeight != 0 ? iSpan : Clamp(iSpan, item.leastHeight, item.mostHeight));
            }
        }

        public override string ToString()
        {
            StringBuilder text = new StringBuilder();
            text.Append(base.ToString());
            text.Append(" Min H: ").Append(childLeastHeight).Append(" {\n");
            dumpIndent += 4;
            foreach (LayoutItem item in items)
                text.Append(item).Append('\n');
            dumpIndent -= 4;
            text.Append(' ', dumpIndent).Append('}');
            return text.ToString();
        }
    }

    // The box of a scroll view: measured free, it asks its parent for little
    // and lays its content out at full size when the view is smaller.
    internal sealed class ScrollLayoutBox : LayoutBox
    {
        const float kMaxAskedSize = 32f;

        internal GUIStyle hBarStyle;
        internal GUIStyle vBarStyle;
        internal float fullLeastWidth;
        internal float fullMostWidth;
        internal float fullLeastHeight;
        internal float fullMostHeight;
        internal float viewWidth;
        internal float viewHeight;
        internal bool scrollsX = true;
        internal bool scrollsY = true;
        internal bool showsHBar;
        internal bool showsVBar;

        public ScrollLayoutBox() {}

        static float BarWidth(GUIStyle bar) { return bar != null ? (float)((double)bar.fixedWidth + bar.margin.left) : 0f; }
        static float BarHeight(GUIStyle bar) { return bar != null ? (float)((double)bar.fixedHeight + bar.margin.top) : 0f; }

        internal override void MeasureWidth()
        {
            float askedLeast = leastWidth, askedMost = mostWidth;
            if (scrollsX)
                leastWidth = mostWidth = 0f;
            base.MeasureWidth();
            fullLeastWidth = leastWidth;
            fullMostWidth = mostWidth;
            if (scrollsX)
                AskLittle(ref leastWidth, ref mostWidth, ref widthWeight, askedLeast, askedMost);
        }

        // Its parent is asked for at most 32 of minimum size, unless hints
        // gave the limits.
        static void AskLittle(ref float least, ref float most, ref int weight, float askedLeast, float askedMost)
        {
            if (least > kMaxAskedSize)
                least = kMaxAskedSize;
            if (askedLeast != 0f)
                least = askedLeast;
            if (askedMost != 0f)
            {
                most = askedMost;
                weight = 0;
            }
        }

        internal override void PlaceHorizontally(float x, float width)
        {
            float cw = showsVBar ? width - BarWidth(vBarStyle) : width;
            if (scrollsX && cw < fullLeastWidth)
            {
                showsHBar = true;
                leastWidth = fullLeastWidth;
                mostWidth = fullMostWidth;
                base.PlaceHorizontally(x, fullLeastWidth);
                frame.width = width;
                viewWidth = fullLeastWidth;
            }
            else
            {
                showsHBar = false;
                if (scrollsX)
                {
                    leastWidth = fullLeastWidth;
                    mostWidth = fullMostWidth;
                }
                base.PlaceHorizontally(x, cw);
                frame.width = width;
                viewWidth = cw;
            }
        }

        internal override void MeasureHeight()
        {
            float askedLeast = leastHeight, askedMost = mostHeight;
            if (scrollsY)
                leastHeight = mostHeight = 0f;
            base.MeasureHeight();
            fullLeastHeight = leastHeight;
            fullMostHeight = mostHeight;
            if (showsHBar)
            {
                float s = BarHeight(hBarStyle);
                leastHeight += s;
                mostHeight += s;
            }
            if (scrollsY)
                AskLittle(ref leastHeight, ref mostHeight, ref heightWeight, askedLeast, askedMost);
        }

        internal override void PlaceVertically(float y, float height)
        {
            float ah = showsHBar ? height - BarHeight(hBarStyle) : height;
            if (scrollsY && ah < fullLeastHeight)
            {
                if (!showsHBar && !showsVBar)
                {
                    // The vertical bar now takes room: lay the width out again.
                    viewWidth = Math.Max(frame.width - BarWidth(vBarStyle), fullLeastWidth);
                    float width = frame.width;
                    PlaceHorizontally(frame.x, viewWidth);
                    MeasureHeight();
                    frame.width = width;
                }
                float keptLeast = leastHeight, keptMost = mostHeight;
                leastHeight = fullLeastHeight;
                mostHeight = fullMostHeight;
                base.PlaceVertically(y, fullLeastHeight);
                leastHeight = keptLeast;
                mostHeight = keptMost;
                frame.height = height;
                viewHeight = fullLeastHeight;
            }
            else
            {
                if (scrollsY)
                {
                    leastHeight = fullLeastHeight;
                    mostHeight = fullMostHeight;
                }
                base.PlaceVertically(y, ah);
                frame.height = height;
                viewHeight = ah;
            }
        }
    }

    // A content whose height depends on its width (wrapped text).
    internal sealed class WrappingItem : LayoutItem
    {
        internal GUIContent content;
        internal float pinnedLeastHeight;
        internal float pinnedMostHeight;

        internal WrappingItem(GUIStyle style, GUIContent content, LayoutHint[] hints) : base(0f, 0f, 0f, 0f, style)
        {
            this.content = new GUIContent(content);
            base.ApplyHints(hints);
            pinnedLeastHeight = leastHeight;
            pinnedMostHeight = mostHeight;
        }

        internal override void MeasureWidth()
        {
            if (leastWidth != 0f && mostWidth != 0f)
                return;
            float least, most;
            itemStyle.CalcMinMaxWidth(content, out least, out most);
            if (leastWidth == 0f)
                leastWidth = least;
            if (mostWidth == 0f)
                mostWidth = most;
        }

        internal override void MeasureHeight()
        {
            if (pinnedLeastHeight != 0f && pinnedMostHeight != 0f)
                return;
            float h = itemStyle.CalcHeight(content, frame.width);
            leastHeight = pinnedLeastHeight != 0f ? pinnedLeastHeight : h;
            mostHeight = pinnedMostHeight != 0f ? pinnedMostHeight : h;
        }
    }

    // An item whose height follows its placed width by a ratio (width / height).
    internal sealed class AspectItem : LayoutItem
    {
        internal float ratio;

        internal AspectItem(float ratio, LayoutHint[] hints) : base(0f, 0f, 0f, 0f, GUIStyle.emptyStyle)
        {
            this.ratio = ratio;
            ApplyHints(hints);
        }

        // A ratio of 0 or less (or NaN) has no height rather than an infinite one.
        internal override void MeasureHeight()
        {
            leastHeight = mostHeight = ratio > 0f ? (float)((double)frame.width / ratio) : 0f;
        }
    }

    // A grid of equal buttons, sized once when it is recorded.
    internal sealed class GridItem : LayoutItem
    {
        internal int cellCount;
        internal int columns;
        internal float cellLeastWidth = -1f;
        internal float cellMostWidth = -1f;
        internal float cellLeastHeight = -1f;
        internal float cellMostHeight = -1f;

        internal int RowCount { get { return columns == 0 ? 0 : cellCount / columns + (cellCount % columns != 0 ? 1 : 0); } }
        internal int hGap;
        internal int vGap;

        // A grid's rectangle: recorded in the layout event, read back after.
        internal static Rect ReserveGridRect(GUIContent[] contents, int columns, GUIStyle style, LayoutHint[] hints)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    GUILayoutUtility.ActiveBox().AddItem(new GridItem(contents, columns, style, hints));
                    return new Rect(0f, 0f, 0f, 0f);
                case EventType.Used:
                    return placeholderFrame;
                default:
                    return GUILayoutUtility.ActiveBox().NextItem().frame;
            }
        }

        internal GridItem(GUIContent[] contents, int columns, GUIStyle style, LayoutHint[] hints)
            : base(0f, 0f, 0f, 0f, GUIStyle.emptyStyle)
        {
            cellCount = contents.Length;
            this.columns = columns;
            AdoptStyle(style);
            ApplyHints(hints);
            if (columns == 0 || cellCount == 0)
                return;
            hGap = Math.Max(style.margin.left, style.margin.right) * (columns - 1);
            vGap = Math.Max(style.margin.top, style.margin.bottom) * (RowCount - 1);
            if (style.fixedWidth != 0f)
                cellLeastWidth = cellMostWidth = style.fixedWidth;
            if (style.fixedHeight != 0f)
                cellLeastHeight = cellMostHeight = style.fixedHeight;
            if (cellLeastWidth == -1f)
            {
                if (leastWidth != 0f)
                    cellLeastWidth = (float)(((double)leastWidth - hGap) / columns);
                if (mostWidth != 0f)
                    cellMostWidth = (float)(((double)mostWidth - hGap) / columns);
            }
            if (cellLeastHeight == -1f)
            {
                if (leastHeight != 0f)
                    cellLeastHeight = (float)(((double)leastHeight - vGap) / RowCount);
                if (mostHeight != 0f)
                    cellMostHeight = (float)(((double)mostHeight - vGap) / RowCount);
            }
            if (cellLeastWidth == -1f || cellMostWidth == -1f || cellLeastHeight == -1f || cellMostHeight == -1f)
            {
                float w = 0f, h = 0f;
                foreach (GUIContent content in contents)
                {
                    Vector2 size = style.CalcSize(content);
                    w = Math.Max(w, size.x);
                    h = Math.Max(h, size.y);
                }
                if (cellLeastWidth == -1f)
                    cellLeastWidth = cellMostWidth != -1f ? Math.Min(w, cellMostWidth) : w;
                if (cellMostWidth == -1f)
                    cellMostWidth = cellLeastWidth != -1f ? Math.Max(w, cellLeastWidth) : w;
                if (cellLeastHeight == -1f)
                    cellLeastHeight = cellMostHeight != -1f ? Math.Min(h, cellMostHeight) : h;
                if (cellMostHeight == -1f)
                {
                    if (cellLeastHeight != -1f)
                        mostHeight = Math.Max(mostHeight, cellLeastHeight);
                    cellMostHeight = mostHeight;
                }
            }
            leastWidth = (float)((double)cellLeastWidth * columns + hGap);
            mostWidth = (float)((double)cellMostWidth * columns + hGap);
            leastHeight = (float)((double)cellLeastHeight * RowCount + vGap);
            mostHeight = (float)((double)cellMostHeight * RowCount + vGap);
        }
    }
}
