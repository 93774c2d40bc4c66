#pragma once
// Geometry of canvas UI that scripts reach through RectTransformUtility:
// whether a screen point hits a rect transform, and the snapping of points
// and rectangles to whole screen pixels of a pixel-perfect canvas.
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// What snapping needs of a canvas: whether it snaps at all (not world space,
// scale factor not 0), the root's scale factor and the canvas's own rect
// transform. MakePixelSnapCanvas (Canvas.h) fills it from a canvas.
struct PixelSnapCanvas
{
    bool snaps = false;
    float scaleFactor = 1.0f;
    RectTransform* canvasTransform = nullptr;
};
} // namespace UI

// In three dimensions.
float PointToSegmentDistance(const Vector3f& p, const Vector3f& a, const Vector3f& b);
// 0 inside the quadrilateral (even-odd test), else the distance to its
// nearest edge.
float PointInQuadDistance(const Vector3f corners[4], float x, float y);
// No rect transform: true. No camera: the overlay test in screen pixels,
// where a point on an edge counts as inside.
bool RectangleContainsScreenPoint(const Vector2f& screenPoint, UI::RectTransform* rect, Camera* camera);
// A point of the element's local space snapped to the canvas's pixels.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform& element, const UI::PixelSnapCanvas& canvas);
// No rect transform: a zero rect.
Rectf PixelAdjustRect(UI::RectTransform* rect, const UI::PixelSnapCanvas& canvas);
