using System;

namespace KavraEngine
{
    public partial class GUI
    {
        // What a scroll region keeps for its control id between events: where
        // it is, what of its content shows, and how far it is scrolled.
        public class ScrollRegionState
        {
            public Rect Position;
            public Rect VisibleRect;
            public Rect ContentRect;
            public Vector2 ScrollOffset;
            // The offset was moved from outside the region's own handling;
            // the next begin takes it as the scroll position.
            public bool Dirty;

            // The change of offset that brings the rect (content coordinates)
            // into view, never past the content's ends.
            public Vector2 OffsetToReveal(Rect rect)
            {
                Rect view = VisibleRect;
                view.x = (float)((double)view.x + ScrollOffset.x);
                view.y = (float)((double)view.y + ScrollOffset.y);
                // Too large to fit: its centred part of the visible size.
                if (rect.width > VisibleRect.width)
                {
                    rect.x = (float)(rect.x + ((double)rect.width - VisibleRect.width) * 0.5);
                    rect.width = VisibleRect.width;
                }
                if (rect.height > VisibleRect.height)
                {
                    rect.y = (float)(rect.y + ((double)rect.height - VisibleRect.height) * 0.5);
                    rect.height = VisibleRect.height;
                }
                Vector2 delta = Vector2.zero;
                if (rect.xMax > view.xMax)
                    delta.x = (float)((double)delta.x + rect.xMax - view.xMax);
                if (rect.x < view.x)
                    delta.x = (float)((double)delta.x - ((double)view.x - rect.x));
                if (rect.yMax > view.yMax)
                    delta.y = (float)((double)delta.y + rect.yMax - view.yMax);
                if (rect.y < view.y)
                    delta.y = (float)((double)delta.y - ((double)view.y - rect.y));

                Rect content = ContentRect;
                content.width = Mathf.Max(content.width, VisibleRect.width);
                content.height = Mathf.Max(content.height, VisibleRect.height);
                delta.x = Mathf.Clamp(delta.x, (float)((double)content.x - ScrollOffset.x),
                                      (float)((double)content.x + content.width - VisibleRect.width - ScrollOffset.x));
                delta.y = Mathf.Clamp(delta.y, (float)((double)content.y - ScrollOffset.y),
                                      (float)((double)content.y + content.height - VisibleRect.height - ScrollOffset.y));
                return delta;
            }

            // Moves the offset toward showing the rect by at most maxStep
            // pixels (0 only answers); false when it already shows.
            public bool StepToward(Rect rect, float maxStep)
            {
                Vector2 delta = OffsetToReveal(rect);
                if (delta.sqrMagnitude < 0.0001f)
                    return false;
                if (maxStep == 0f)
                    return true;
                if (delta.magnitude > maxStep)
                    delta = delta.normalized * maxStep;
                ScrollOffset += delta;
                Dirty = true;
                return true;
            }

            public void RevealRect(Rect rect) { StepToward(rect, float.PositiveInfinity); }
        }
    }
}
