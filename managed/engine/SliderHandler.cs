using System;

namespace KavraEngine
{
    // The drag of one slider or scrollbar thumb, kept between events under
    // the control's id.
    public class SliderState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // Runs one slider or scrollbar thumb for the current event: dragging,
    // jumping to the pointer, and page steps that repeat while the pointer
    // is held in the trough. Made afresh for every call.
    internal struct SliderHandler
    {
        readonly Rect position;
        readonly float currentValue;
        readonly float size;
        readonly float start;
        readonly float end;
        readonly GUIStyle slider;
        readonly GUIStyle thumb;
        readonly bool horizontal;
        readonly int id;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horizontal, int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horizontal = horizontal;
            this.id = id;
        }

        public float Handle()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (CurrentEvent().GetTypeForControl(id))
            {
                case EventType.MouseDown: return OnMouseDown();
                case EventType.MouseDrag: return OnMouseDrag();
                case EventType.MouseUp: return OnMouseUp();
                case EventType.Repaint: return OnRepaint();
                default: return currentValue;
            }
        }

        float OnMouseDown()
        {
            Event e = CurrentEvent();
            if (!position.Contains(e.mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.PageScrollSide = 0;
            GUIUtility.hotControl = id;
            e.Use();
            if (ThumbSelectionRect().Contains(e.mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                State().isDragging = false;
                GUI.nextScrollStepTime = ClockSource.now.AddMilliseconds(250);
                GUI.PageScrollSide = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float v = ValueForCurrentMousePosition();
            StartDraggingWithValue(v);
            return Clamp(v);
        }

        float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderState state = State();
            if (!state.isDragging)
                return currentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            float moved = (float)((MousePosition() - (double)state.dragStartPos) / ValuesPerPixel());
            return Clamp((float)(state.dragStartValue + (double)moved));
        }

        float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                CurrentEvent().Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        float OnRepaint()
        {
            slider.Draw(position, GUIContent.none, id);
            Rect thumbRect = ThumbRect();
            thumb.Draw(thumbRect, GUIContent.none, id);
            Vector2 mouse = CurrentEvent().mousePosition;
            if (GUIUtility.hotControl != id || !position.Contains(mouse) || IsEmptySlider())
                return currentValue;
            if (thumbRect.Contains(mouse))
            {
                // The repeat has brought the thumb under the pointer.
                if (GUI.PageScrollSide != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUI.InternalRepaintEditorWindow();
            DateTime now = ClockSource.now;
            if (now < GUI.nextScrollStepTime || CurrentScrollTroughSide() != GUI.PageScrollSide)
                return currentValue;
            GUI.nextScrollStepTime = now.AddMilliseconds(30);
            if (SupportsPageMovements())
            {
                State().isDragging = false;
                GUI.changed = true;
                return PageMovementValue();
            }
            return ClampedCurrentValue();
        }

        static Event CurrentEvent() { return Event.current; }

        SliderState State() { return (SliderState)ControlStateStore.GetStateObject(typeof(SliderState), id); }

        void StartDraggingWithValue(float value)
        {
            SliderState state = State();
            state.dragStartPos = MousePosition();
            state.dragStartValue = value;
            state.isDragging = true;
        }

        bool IsEmptySlider() { return start == end; }

        bool SupportsPageMovements() { return size != 0f && GUI.usePageScrollbars; }

        float ThumbSize()
        {
            if (horizontal)
                return thumb.fixedWidth != 0f ? thumb.fixedWidth : thumb.padding.horizontal;
            return thumb.fixedHeight != 0f ? thumb.fixedHeight : thumb.padding.vertical;
        }

        // Pixels per unit of value along the track.
        float ValuesPerPixel()
        {
            RectOffset padding = slider.padding;
            double length = horizontal ? (double)position.width - padding.horizontal - ThumbSize()
                                       : (double)position.height - padding.vertical - ThumbSize();
            return (float)(length / ((double)end - start));
        }

        float MinValue() { return Mathf.Min(start, end); }
        float MaxValue() { return (float)((double)Mathf.Max(start, end) - size); }
        float Clamp(float value) { return Mathf.Clamp(value, MinValue(), MaxValue()); }
        float ClampedCurrentValue() { return Clamp(currentValue); }

        float MousePosition()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            return horizontal ? (float)((double)mouse.x - position.x) : (float)((double)mouse.y - position.y);
        }

        internal Rect ThumbRect()
        {
            RectOffset padding = slider.padding;
            double p = ValuesPerPixel(), c = ClampedCurrentValue(), t = ThumbSize();
            double offset = start < end ? c - start : c + size - start;
            double extent = start < end ? size * p + t : size * -p + t;
            if (horizontal)
            {
                if (start < end)
                    return new Rect((float)(offset * p + position.x + padding.left), (float)((double)position.y + padding.top),
                                    (float)extent, (float)((double)position.height - padding.vertical));
                return new Rect((float)(offset * p + position.x + padding.left), position.y, (float)extent, position.height);
            }
            return new Rect((float)((double)position.x + padding.left), (float)(offset * p + position.y + padding.top),
                            (float)((double)position.width - padding.horizontal), (float)extent);
        }

        // A thin thumb is still easy to grab.
        Rect ThumbSelectionRect()
        {
            Rect r = ThumbRect();
            const float kMinSize = 12f;
            if (r.width < kMinSize)
            {
                r.x = (float)(r.x - (kMinSize - (double)r.width) * 0.5);
                r.width = kMinSize;
            }
            if (r.height < kMinSize)
            {
                r.y = (float)(r.y - (kMinSize - (double)r.height) * 0.5);
                r.height = kMinSize;
            }
            return r;
        }

        int CurrentScrollTroughSide()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            Rect r = ThumbRect();
            float along = horizontal ? mouse.x : mouse.y;
            float thumbStart = horizontal ? r.x : r.y;
            return along > thumbStart ? 1 : -1;
        }

        float PageUpMovementBound()
        {
            Rect r = ThumbRect();
            return horizontal ? (float)((double)r.xMax - position.x) : (float)((double)r.yMax - position.y);
        }

        float PageMovementValue()
        {
            int sign = end >= start ? 1 : -1;
            double step = size * (double)sign * 0.9f;
            float value = MousePosition() > PageUpMovementBound() ? (float)(currentValue + step) : (float)(currentValue - step);
            return Clamp(value);
        }

        float ValueForCurrentMousePosition()
        {
            Rect r = ThumbRect();
            double half = (horizontal ? r.width : r.height) * 0.5;
            return (float)((MousePosition() - half) / ValuesPerPixel() + start - size * 0.5);
        }
    }
}
