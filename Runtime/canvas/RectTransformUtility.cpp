/*
 * Tests whether a screen point hits a rectangle, and rounds points and rectangles of an element to
 * whole canvas pixels. The hit test transforms the four corners to world space, then either casts
 * a camera ray at two triangles or works flat in x and y. Snapping builds a PixelSnapper for one
 * element and canvas, which projects into canvas space, rounds there and projects back, so the
 * results are in the element's own space.
 */
#include "Runtime/canvas/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/canvas/RectTransform.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Matrix4x4.h"

float PointToSegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = b - a;
    const float len2 = SqrMagnitude(d);
    // Both ends coincide, and the division below would be by zero.
    if (len2 == 0.0f)
        return Magnitude(p - a);
    // Position of p's projection along the segment, 0 at a and 1 at b. For a = 0, b = 10 and p =
    // 15 on one axis, t is 1.5, so the distance is taken to b and is 5.
    const float t = Dot(p - a, d) / len2;
    if (t < 0.0f)
        return Magnitude(p - a);
    if (t > 1.0f)
        return Magnitude(p - b);
    return Magnitude(p - (a + d * t));
}

float PointInQuadDistance(const Vector3f corners[4], float x, float y)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& ci = corners[i];
        const Vector3f& cj = corners[j];
        // Counts edges crossed to the right of the point; an odd count means inside. The strict
        // comparison on both ends counts a shared corner once, and it skips horizontal edges
        // before the division by cj.y - ci.y.
        if ((y < cj.y) != (y < ci.y) && x < ci.x + (y - ci.y) * (cj.x - ci.x) / (cj.y - ci.y))
            inside = !inside;
    }
    if (inside)
        return 0.0f;
    const Vector3f p(x, y, 0.0f);
    float best = INFINITY;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f a(corners[i].x, corners[i].y, 0.0f);
        const Vector3f b(corners[(i + 1) % 4].x, corners[(i + 1) % 4].y, 0.0f);
        best = std::min(best, PointToSegmentDistance(p, a, b));
    }
    return best;
}

bool RectangleContainsScreenPoint(const Vector2f& screenPoint, UI::RectTransform* rectTransform, Camera* camera)
{
    if (rectTransform == nullptr)
        return true;
    const Rectf r = rectTransform->GetRect();
    // The corners go round the rectangle in order. Both tests rely on it: the triangles 0-1-2 and
    // 0-2-3 share a diagonal, and the flat test takes neighbours as edges.
    const Vector3f corners[4] = {
        rectTransform->TransformPoint(Vector3f(r.x, r.y, 0.0f)),
        rectTransform->TransformPoint(Vector3f(r.x, r.y + r.height, 0.0f)),
        rectTransform->TransformPoint(Vector3f(r.x + r.width, r.y + r.height, 0.0f)),
        rectTransform->TransformPoint(Vector3f(r.x + r.width, r.y, 0.0f)),
    };
    if (camera != nullptr)
    {
        const Ray ray = camera->ScreenPointToRay(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2]) ||
               IntersectRayTriangle(ray, corners[0], corners[2], corners[3]);
    }
    return PointInQuadDistance(corners, screenPoint.x, screenPoint.y) == 0.0f;
}

namespace
{
// Element space to canvas space, its inverse and the hierarchy's rounding
// offset, for one element under one canvas.
struct PixelSnapper
{
    Matrix4x4f toCanvas;
    Matrix4x4f fromCanvas;
    Rectf canvasRect;
    Vector3f offset;
    float scale = 1.0f;

    PixelSnapper(Transform& element, const UI::PixelSnapCanvas& canvas)
    {
        scale = canvas.scaleFactor;
        UI::RectTransform& canvasTransform = *canvas.canvasTransform;
        toCanvas = canvasTransform.GetWorldToLocalMatrix() * element.GetLocalToWorldMatrix();
        InvertMatrix4x4Full(toCanvas, fromCanvas);
        canvasRect = canvasTransform.GetRect();
        offset = Vector3f(0.0f, 0.0f, 0.0f);
        // Sums how far each ancestor below the canvas would move if its own position were rounded
        // to a pixel. With scale 2 and local x 10.3, 20.6 rounds to 21, adding 0.4 pixels, or 0.2
        // after the division by scale. Adding 0.4999 makes an exact half round down.
        for (Transform* t = element.GetParent(); t != nullptr && t != &canvasTransform; t = t->GetParent())
        {
            const Vector3f& local = t->GetLocalPosition();
            const float gx = scale * local.x, gy = scale * local.y;
            offset.x += std::floor(gx + 0.4999f) - gx;
            offset.y += std::floor(gy + 0.4999f) - gy;
        }
        offset.x /= scale;
        offset.y /= scale;
    }

    static Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
    {
        const Vector4f v = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
        // A w near zero has no usable perspective divide; the origin is returned instead.
        if (std::fabs(v.w) > 1e-7f)
            return Vector3f(v.x / v.w, v.y / v.w, v.z / v.w);
        return Vector3f(0.0f, 0.0f, 0.0f);
    }

    Vector3f Snap(const Vector2f& q) const
    {
        const Vector3f c = Project(toCanvas, Vector3f(q.x + offset.x, q.y + offset.y, offset.z));
        // Rounds in pixels counted from the canvas rectangle's corner. With scale 2, corner -50.5
        // and c.x 10.1: floor(20.2 + 50.5 + 0.5) = 71, then (71 - 50.5) / 2 = 10.25.
        const float x = (std::floor(scale * c.x - canvasRect.x + 0.5f) + canvasRect.x) / scale;
        const float y = (std::floor(scale * c.y - canvasRect.y + 0.5f) + canvasRect.y) / scale;
        return Project(fromCanvas, Vector3f(x, y, c.z));
    }
};

bool Snaps(const UI::PixelSnapCanvas& canvas)
{
    // Has to pass before a PixelSnapper is built, which divides by the scale factor and
    // dereferences the canvas transform.
    return canvas.snaps && canvas.scaleFactor != 0.0f && canvas.canvasTransform != nullptr;
}
} // namespace

Vector2f PixelAdjustPoint(const Vector2f& point, Transform& element, const UI::PixelSnapCanvas& canvas)
{
    if (!Snaps(canvas))
        return point;
    const Vector3f snapped = PixelSnapper(element, canvas).Snap(point);
    return Vector2f(snapped.x, snapped.y);
}

Rectf PixelAdjustRect(UI::RectTransform* rectTransform, const UI::PixelSnapCanvas& canvas)
{
    if (rectTransform == nullptr)
        return Rectf();
    const Rectf r = rectTransform->GetRect();
    if (!Snaps(canvas))
        return r;
    const PixelSnapper snapper(*rectTransform, canvas);
    // Snaps the middle of each side and takes one coordinate from each. Width and height come from
    // the snapped sides, so opposite sides are rounded independently and the size may change.
    const Vector3f left = snapper.Snap(Vector2f(r.x, r.y + r.height * 0.5f));
    const Vector3f bottom = snapper.Snap(Vector2f(r.x + r.width * 0.5f, r.y));
    const Vector3f right = snapper.Snap(Vector2f(r.x + r.width, r.y + r.height * 0.5f));
    const Vector3f top = snapper.Snap(Vector2f(r.x + r.width * 0.5f, r.y + r.height));
    return Rectf(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}
