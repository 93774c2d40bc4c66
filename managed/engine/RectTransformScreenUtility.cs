using System;

namespace KavraEngine
{
    // Screen points against canvas elements, hierarchy bounds and layout
    // flips. A null camera means an overlay canvas, whose elements live in
    // screen coordinates.
    public sealed partial class RectTransformUtility
    {
        static Vector3[] cornerScratch = new Vector3[4];

        RectTransformUtility() {}

        // From the camera, or straight into an overlay canvas from 100 units
        // in front of it.
        public static Ray RayFromScreenPoint(Camera cam, Vector2 screenPos)
        {
            if (cam != null)
                return cam.ScreenPointToRay(new Vector3(screenPos.x, screenPos.y, 0));
            Vector3 origin = new Vector3(screenPos.x, screenPos.y, 0);
            origin.z -= 100f;
            return new Ray(origin, Vector3.forward);
        }

        public static bool ScreenPointOnElementPlane(RectTransform rect, Vector2 screenPoint, Camera cam,
                                                     out Vector3 worldPoint)
        {
            worldPoint = Vector3.zero;
            Ray ray = RayFromScreenPoint(cam, screenPoint);
            Plane plane = new Plane(rect.rotation * Vector3.back, rect.position);
            float distance;
            if (!plane.Raycast(ray, out distance))
                return false;
            worldPoint = ray.GetPoint(distance);
            return true;
        }

        public static bool ScreenPointInElementSpace(RectTransform rect, Vector2 screenPoint, Camera cam,
                                                     out Vector2 localPoint)
        {
            localPoint = Vector2.zero;
            Vector3 worldPoint;
            if (!ScreenPointOnElementPlane(rect, screenPoint, cam, out worldPoint))
                return false;
            Vector3 local = rect.InverseTransformPoint(worldPoint);
            localPoint = new Vector2(local.x, local.y);
            return true;
        }

        public static Vector2 ProjectToScreen(Camera cam, Vector3 worldPoint)
        {
            if (cam == null)
                return new Vector2(worldPoint.x, worldPoint.y);
            Vector3 screen = cam.WorldToScreenPoint(worldPoint);
            return new Vector2(screen.x, screen.y);
        }

        public static Bounds HierarchyBoundsIn(Transform trans) { return HierarchyBoundsIn(trans, trans); }

        // The bounds of every active element at and below `child`, in the
        // space of `root`.
        public static Bounds HierarchyBoundsIn(Transform root, Transform child)
        {
            RectTransform[] elements = child.GetComponentsInChildren<RectTransform>(false);
            if (elements.Length == 0)
                return new Bounds(Vector3.zero, Vector3.zero);
            Vector3 min = new Vector3(float.MaxValue, float.MaxValue, float.MaxValue);
            Vector3 max = new Vector3(float.MinValue, float.MinValue, float.MinValue);
            Matrix4x4 m = root.worldToLocalMatrix;
            for (int i = 0; i < elements.Length; i++)
            {
                elements[i].FillWorldCorners(cornerScratch);
                for (int j = 0; j < 4; j++)
                {
                    Vector3 v = m.MultiplyPoint3x4(cornerScratch[j]);
                    min = Vector3.Min(v, min);
                    max = Vector3.Max(v, max);
                }
            }
            Bounds bounds = new Bounds(min, Vector3.zero);
            bounds.Encapsulate(max);
            return bounds;
        }

        // Mirrors the layout on one axis; with keepPositioning only the
        // pivot turns.
        public static void MirrorLayoutOnAxis(RectTransform rect, int axis, bool keepPositioning, bool recursive)
        {
            if (rect == null)
                return;
            if (recursive)
                FlipChildren(rect, axis, false);
            Vector2 pivot = rect.pivot;
            pivot[axis] = 1f - pivot[axis];
            rect.pivot = pivot;
            if (keepPositioning)
                return;
            Vector2 anchoredPosition = rect.anchoredPosition;
            anchoredPosition[axis] = -anchoredPosition[axis];
            rect.anchoredPosition = anchoredPosition;
            Vector2 anchorMin = rect.anchorMin;
            Vector2 anchorMax = rect.anchorMax;
            float t = anchorMin[axis];
            anchorMin[axis] = 1f - anchorMax[axis];
            anchorMax[axis] = 1f - t;
            rect.anchorMin = anchorMin;
            rect.anchorMax = anchorMax;
        }

        // Exchanges the layout's x and y.
        public static void SwapLayoutAxes(RectTransform rect, bool keepPositioning, bool recursive)
        {
            if (rect == null)
                return;
            if (recursive)
                FlipChildren(rect, 0, true);
            rect.pivot = Transposed(rect.pivot);
            rect.sizeDelta = Transposed(rect.sizeDelta);
            if (keepPositioning)
                return;
            rect.anchoredPosition = Transposed(rect.anchoredPosition);
            rect.anchorMin = Transposed(rect.anchorMin);
            rect.anchorMax = Transposed(rect.anchorMax);
        }

        static Vector2 Transposed(Vector2 v) { return new Vector2(v.y, v.x); }

        // The children's whole layouts flip with their parent's; the child
        // count is read again at each step.
        static void FlipChildren(RectTransform rect, int axis, bool swapAxes)
        {
            for (int i = 0; i < rect.childCount; i++)
            {
                RectTransform child = rect.GetChild(i) as RectTransform;
                if (child == null)
                    continue;
                if (swapAxes)
                    SwapLayoutAxes(child, false, true);
                else
                    MirrorLayoutOnAxis(child, axis, false, true);
            }
        }
    }
}
