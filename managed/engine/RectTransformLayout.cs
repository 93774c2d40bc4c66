using System;

namespace KavraEngine
{
    // The quantities layout code works with, computed from the five stored
    // values: corner offsets, a 3D anchored position, the corners, and the
    // edits that place an element against a parent edge or resize it.
    public partial class RectTransform
    {
        public enum ParentEdge { Left = 0, Right = 1, Top = 2, Bottom = 3 }
        public enum LayoutAxis { Horizontal = 0, Vertical = 1 }

        public Vector3 anchoredPositionWithDepth
        {
            get
            {
                Vector2 p = anchoredPosition;
                return new Vector3(p.x, p.y, localPosition.z);
            }
            set
            {
                anchoredPosition = new Vector2(value.x, value.y);
                Vector3 local = localPosition;
                local.z = value.z;
                localPosition = local;
            }
        }

        // The lower-left corner's offset from the anchor minimum.
        public Vector2 lowerCornerOffset
        {
            get { return anchoredPosition - Vector2.Scale(sizeDelta, pivot); }
            set
            {
                Vector2 d = value - lowerCornerOffset;
                sizeDelta = sizeDelta - d;
                anchoredPosition = anchoredPosition + Vector2.Scale(d, Vector2.one - pivot);
            }
        }

        // The upper-right corner's offset from the anchor maximum.
        public Vector2 upperCornerOffset
        {
            get { return anchoredPosition + Vector2.Scale(sizeDelta, Vector2.one - pivot); }
            set
            {
                Vector2 d = value - upperCornerOffset;
                sizeDelta = sizeDelta + d;
                anchoredPosition = anchoredPosition + Vector2.Scale(d, pivot);
            }
        }

        // Bottom-left, top-left, top-right, bottom-right in the element's space.
        public void FillLocalCorners(Vector3[] corners)
        {
            if (corners == null || corners.Length < 4)
            {
                Debug.LogError("FillLocalCorners needs an array of at least four corners.");
                return;
            }
            FillCorners(corners);
        }

        public void FillWorldCorners(Vector3[] corners)
        {
            if (corners == null || corners.Length < 4)
            {
                Debug.LogError("FillWorldCorners needs an array of at least four corners.");
                return;
            }
            FillCorners(corners);
            for (int i = 0; i < 4; i++)
                corners[i] = TransformPoint(corners[i]);
        }

        void FillCorners(Vector3[] corners)
        {
            Rect r = rect;
            float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
            corners[0] = new Vector3(x0, y0, 0);
            corners[1] = new Vector3(x0, y1, 0);
            corners[2] = new Vector3(x1, y1, 0);
            corners[3] = new Vector3(x1, y0, 0);
        }

        // Anchors the element to one parent edge, `inset` from it, `size` long
        // across that edge.
        public void PlaceAgainstParentEdge(ParentEdge edge, float inset, float size)
        {
            int axis = edge == ParentEdge.Top || edge == ParentEdge.Bottom ? 1 : 0;
            bool end = edge == ParentEdge.Right || edge == ParentEdge.Top;
            float anchor = end ? 1 : 0;
            Vector2 v = anchorMin;
            v[axis] = anchor;
            anchorMin = v;
            v = anchorMax;
            v[axis] = anchor;
            anchorMax = v;
            Vector2 s = sizeDelta;
            s[axis] = size;
            sizeDelta = s;
            Vector2 p = anchoredPosition;
            p[axis] = end ? -inset - size * (1 - pivot[axis]) : inset + size * pivot[axis];
            anchoredPosition = p;
        }

        // Makes the size along the axis `size` without moving the anchors.
        public void ResizeKeepingAnchors(LayoutAxis axis, float size)
        {
            int i = (int)axis;
            Vector2 s = sizeDelta;
            Vector2 parentSize = GetParentSize();
            s[i] = size - parentSize[i] * (anchorMax[i] - anchorMin[i]);
            sizeDelta = s;
        }

        // The element's rectangle in its parent rectangle's space.
        public Rect RectInParent()
        {
            Rect r = rect;
            Vector2 o = lowerCornerOffset + Vector2.Scale(pivot, new Vector2(r.width, r.height));
            RectTransform parentRect = parent as RectTransform;
            if (parentRect != null)
            {
                Rect p = parentRect.rect;
                o = o + Vector2.Scale(anchorMin, new Vector2(p.width, p.height));
            }
            r.x = r.x + o.x;
            r.y = r.y + o.y;
            return r;
        }

        Vector2 GetParentSize()
        {
            RectTransform parentRect = parent as RectTransform;
            if (parentRect == null)
                return Vector2.zero;
            Rect r = parentRect.rect;
            return new Vector2(r.width, r.height);
        }
    }
}
