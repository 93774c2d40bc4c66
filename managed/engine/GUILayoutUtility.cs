using System;
using System.Collections;
using System.Collections.Generic;

namespace KavraEngine
{
    // Automatic layout: the layout event records a tree of boxes and items,
    // which is measured and placed when that event ends; every later event
    // replays the same calls and reads the placed rectangles back in order.
    public partial class GUILayoutUtility
    {
        // What one owner (a behaviour or a window) recorded in its last layout event.
        internal sealed class LayoutCache
        {
            internal LayoutBox activeBox;
            internal Stack openBoxes;
            internal LayoutBox areaRoot;

            internal LayoutCache()
            {
                activeBox = new LayoutBox();
                openBoxes = new Stack();
                areaRoot = new LayoutBox();
                openBoxes.Push(activeBox);
            }

            internal LayoutCache(LayoutCache other)
            {
                activeBox = other.activeBox;
                openBoxes = other.openBoxes;
                areaRoot = other.areaRoot;
            }
        }

        internal static readonly Dictionary<int, LayoutCache> cachesById = new Dictionary<int, LayoutCache>();
        internal static readonly Dictionary<int, LayoutCache> windowCachesById = new Dictionary<int, LayoutCache>();
        internal static readonly LayoutCache currentCache = new LayoutCache();
        internal static readonly Rect placeholderRect = new Rect(0f, 0f, 1f, 1f);
        static GUIStyle fillerStyle;

        // Where the native window list stands in tests.
        internal static Func<int, Rect> windowRectSource = Internal_GetWindowRect;
        internal static Action<int, Rect> windowMover = Internal_MoveWindow;

        internal static GUIStyle fillerStyleOrNull { get { return fillerStyle; } }

        // ---- choosing the cache of a pass

        internal static LayoutCache SelectCache(int id, bool isWindow)
        {
            Dictionary<int, LayoutCache> store = isWindow ? windowCachesById : cachesById;
            LayoutCache cache;
            if (!store.TryGetValue(id, out cache))
            {
                cache = new LayoutCache();
                store[id] = cache;
            }
            RestoreCache(cache);
            return cache;
        }

        // The three references of the cache into the one every call reads.
        internal static void RestoreCache(LayoutCache cache)
        {
            currentCache.activeBox = cache.activeBox;
            currentCache.openBoxes = cache.openBoxes;
            currentCache.areaRoot = cache.areaRoot;
        }

        internal static void BeginPass(int ownerId) { BeginPass(SelectCache(ownerId, false), null); }

        // The passes start and end from the engine's entries, which may run
        // before any event was made current.
        internal static bool InLayoutEvent()
        {
            Event e = Event.current;
            return e != null && e.type == EventType.Layout;
        }

        internal static void BeginWindowPass(int windowId, GUIStyle style, LayoutHint[] hints)
        {
            LayoutCache cache = SelectCache(windowId, true);
            if (InLayoutEvent())
            {
                LayoutBox root = new LayoutBox();
                root.SetStyle(style ?? GUIStyle.emptyStyle);
                root.windowNumber = windowId;
                // The contents are drawn inside the window's clip, from its corner.
                root.resetOrigin = true;
                if (hints != null)
                    root.ApplyHints(hints);
                BeginPass(cache, root);
            }
            else
                BeginPass(cache, null);
        }

        // A layout event starts a new tree; any other event reads the recorded one.
        static void BeginPass(LayoutCache cache, LayoutBox root)
        {
            if (InLayoutEvent())
            {
                cache.activeBox = currentCache.activeBox = root ?? new LayoutBox();
                currentCache.openBoxes.Clear();
                currentCache.openBoxes.Push(cache.activeBox);
                cache.areaRoot = currentCache.areaRoot = new LayoutBox();
            }
            else
                RestoreCache(cache);
        }

        // ---- the layout passes

        internal static void LayoutScreen() { LayoutScreen(Screen.width, Screen.height); }

        internal static void LayoutScreen(float screenWidth, float screenHeight)
        {
            LayoutBox top = currentCache.activeBox;
            if (top.windowNumber == -1)
            {
                top.MeasureWidth();
                top.PlaceHorizontally(0f, Math.Min(screenWidth, top.mostWidth));
                top.MeasureHeight();
                top.PlaceVertically(0f, Math.Min(screenHeight, top.mostHeight));
            }
            else
                LayoutOneGroup(top);
            LayoutWindows(currentCache.areaRoot);
        }

        internal static void LayoutFullScreen() { LayoutFullScreen(Screen.width, Screen.height); }

        internal static void LayoutFullScreen(float screenWidth, float screenHeight)
        {
            LayoutBox top = currentCache.activeBox;
            top.MeasureWidth();
            top.PlaceHorizontally(0f, screenWidth);
            top.MeasureHeight();
            top.PlaceVertically(0f, screenHeight);
            LayoutWindows(currentCache.areaRoot);
        }

        // The height the content needs at the width.
        internal static float LayoutToWidth(float width)
        {
            LayoutBox top = currentCache.activeBox;
            if (top == null)
                return 0f;
            if (top.windowNumber != -1)
            {
                LayoutOneGroup(top);
                return 0f;
            }
            top.MeasureWidth();
            top.PlaceHorizontally(0f, width);
            top.MeasureHeight();
            top.PlaceVertically(0f, Math.Min(Screen.height, top.mostHeight));
            float needed = top.leastHeight;
            LayoutWindows(currentCache.areaRoot);
            return needed;
        }

        internal static void LayoutWindows(LayoutBox windows)
        {
            foreach (LayoutItem item in windows.items)
                LayoutOneGroup((LayoutBox)item);
            windows.readIndex = 0;
        }

        static float Clamp(float v, float a, float b) { return v < a ? a : v > b ? b : v; }

        // An area gets its requested size; a window its native rect, within
        // what its content allows, and the native window follows.
        internal static void LayoutOneGroup(LayoutBox box)
        {
            if (!box.windowRoot && box.windowNumber == -1)
            {
                float least = box.leastWidth, most = box.mostWidth;
                box.MeasureWidth();
                box.PlaceHorizontally(box.frame.x, Clamp(box.mostWidth, least, most));
                least = box.leastHeight;
                most = box.mostHeight;
                box.MeasureHeight();
                box.PlaceVertically(box.frame.y, Clamp(box.mostHeight, least, most));
                return;
            }
            Rect window = windowRectSource(box.windowNumber);
            if (box.items.Count == 0)
            {
                // Nothing in it asks for a size: an empty box would measure
                // to its padding alone and shrink the window to that.
                box.frame = window;
                return;
            }
            box.MeasureWidth();
            box.PlaceHorizontally(window.x, Clamp(window.width, box.leastWidth, box.mostWidth));
            box.MeasureHeight();
            box.PlaceVertically(window.y, Clamp(window.height, box.leastHeight, box.mostHeight));
            windowMover(box.windowNumber, box.frame);
        }

        internal static void Internal_MoveWindow(int windowId, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowId, ref r); }

        // ---- boxes

        internal static LayoutBox MakeBoxOfType(Type boxClass)
        {
            if (boxClass == null || !typeof(LayoutBox).IsAssignableFrom(boxClass))
                throw new ArgumentException("The box class must be a layout box class.");
            return (LayoutBox)Activator.CreateInstance(boxClass, true);
        }

        static bool Recording(EventType type) { return type == EventType.Layout || type == EventType.Used; }

        internal static LayoutBox OpenBox(GUIStyle style, LayoutHint[] hints, Type boxClass)
        {
            return OpenBoxIn(currentCache.activeBox, style, hints, boxClass);
        }

        static LayoutBox OpenBoxIn(LayoutBox parent, GUIStyle style, LayoutHint[] hints, Type boxClass)
        {
            LayoutBox box;
            if (Recording(Event.current.type))
            {
                box = MakeBoxOfType(boxClass);
                box.SetStyle(style ?? GUIStyle.emptyStyle);
                if (hints != null)
                    box.ApplyHints(hints);
                parent.AddItem(box);
            }
            else
            {
                box = parent.NextItem() as LayoutBox;
                if (box == null)
                    throw new ArgumentException("The GUI layout expected a group here but found a control when doing " +
                                                Event.current.type + ": the GUI code took a different path than in the layout event.");
                box.RewindCursor();
            }
            currentCache.openBoxes.Push(box);
            currentCache.activeBox = box;
            return box;
        }

        internal static void CloseBox()
        {
            currentCache.openBoxes.Pop();
            currentCache.activeBox = (LayoutBox)currentCache.openBoxes.Peek();
        }

        internal static LayoutBox OpenArea(GUIStyle style, Type boxClass) { return OpenAreaBox(style, boxClass); }

        internal static LayoutBox OpenAreaBox(GUIStyle style, Type boxClass)
        {
            return OpenBoxIn(currentCache.areaRoot, style, null, boxClass);
        }

        internal static LayoutBox ActiveBox() { return currentCache.activeBox; }

        // ---- reservations

        internal static Rect ReserveContentRect(GUIContent content, GUIStyle style) { return ReserveContentRect(content, style, null); }

        internal static Rect ReserveContentRect(GUIContent content, GUIStyle style, LayoutHint[] hints)
        {
            GUIUtility.RequireGuiPass();
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.HeightFollowsWidth())
                        currentCache.activeBox.AddItem(new WrappingItem(style, content, hints));
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        currentCache.activeBox.AddItem(new LayoutItem(size.x, size.x, size.y, size.y, style, hints));
                    }
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return currentCache.activeBox.NextItem().frame;
            }
        }

        public static Rect ReserveRect(float width, float height) { return ReserveSizedRect(width, width, height, height, GUIStyle.emptyStyle, null); }
        public static Rect ReserveRect(float width, float height, GUIStyle style) { return ReserveSizedRect(width, width, height, height, style, null); }
        public static Rect ReserveRect(float width, float height, params LayoutHint[] hints) { return ReserveSizedRect(width, width, height, height, GUIStyle.emptyStyle, hints); }
        public static Rect ReserveRect(float width, float height, GUIStyle style, params LayoutHint[] hints) { return ReserveSizedRect(width, width, height, height, style, hints); }
        public static Rect ReserveRect(float leastWidth, float mostWidth, float leastHeight, float mostHeight) { return ReserveSizedRect(leastWidth, mostWidth, leastHeight, mostHeight, GUIStyle.emptyStyle, null); }
        public static Rect ReserveRect(float leastWidth, float mostWidth, float leastHeight, float mostHeight, GUIStyle style) { return ReserveSizedRect(leastWidth, mostWidth, leastHeight, mostHeight, style, null); }
        public static Rect ReserveRect(float leastWidth, float mostWidth, float leastHeight, float mostHeight, params LayoutHint[] hints) { return ReserveSizedRect(leastWidth, mostWidth, leastHeight, mostHeight, GUIStyle.emptyStyle, hints); }
        public static Rect ReserveRect(float leastWidth, float mostWidth, float leastHeight, float mostHeight, GUIStyle style, params LayoutHint[] hints) { return ReserveSizedRect(leastWidth, mostWidth, leastHeight, mostHeight, style, hints); }

        internal static Rect ReserveSizedRect(float leastWidth, float mostWidth, float leastHeight, float mostHeight, GUIStyle style, LayoutHint[] hints)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    currentCache.activeBox.AddItem(new LayoutItem(leastWidth, mostWidth, leastHeight, mostHeight, style, hints));
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return currentCache.activeBox.NextItem().frame;
            }
        }

        public static Rect ReserveAspectRect(float ratio) { return ReserveAspectRectCore(ratio, GUIStyle.emptyStyle, null); }
        public static Rect ReserveAspectRect(float ratio, GUIStyle style) { return ReserveAspectRectCore(ratio, style, null); }
        public static Rect ReserveAspectRect(float ratio, params LayoutHint[] hints) { return ReserveAspectRectCore(ratio, GUIStyle.emptyStyle, hints); }
        public static Rect ReserveAspectRect(float ratio, GUIStyle style, params LayoutHint[] hints) { return ReserveAspectRectCore(ratio, style, hints); }

        internal static Rect ReserveAspectRectCore(float ratio, GUIStyle style, LayoutHint[] hints)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    currentCache.activeBox.AddItem(new AspectItem(ratio, hints));
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return currentCache.activeBox.NextItem().frame;
            }
        }

        public static Rect LastReservedRect()
        {
            if (Recording(Event.current.type))
                return placeholderRect;
            return currentCache.activeBox.LastFrame();
        }

        // Marks the spaces of the front end; never stretches across.
        internal static GUIStyle FillerStyle()
        {
            if (fillerStyle == null)
                fillerStyle = new GUIStyle();
            fillerStyle.stretchWidth = false;
            return fillerStyle;
        }
    }
}
