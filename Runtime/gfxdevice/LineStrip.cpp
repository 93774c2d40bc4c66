/*
 * Turns a list of points into a triangle-strip ribbon in view space, two vertices per point,
 * widened across the line as seen from the view origin. Width and colour run from start to end by
 * point index, not by distance. The vertex array needs room for twice the point count, and the
 * optional bounds grow around the untransformed points, so the caller must initialise them.
 */
#include "Runtime/gfxdevice/LineStrip.h"

#include <algorithm>
#include <cmath>

namespace
{
// The 8-bit fixed-point blend over five gradient keys.
ColorRGBA32 GradientColor(const ColorRGBA32* keys, float t)
{
    // Four segments of 65536 steps each: t = 0.5 gives 131071, so k = 1 and f = 255. Since f stops
    // at 255 of 256, t = 1 takes a channel going from 0 to 255 only to 254.
    const UInt32 q = UInt32(std::clamp(t, 0.0f, 1.0f) * 262143.0f);
    const UInt32 k = std::min(q / 65536u, 3u);
    const int f = int((q / 256u) % 256u);
    const ColorRGBA32 a = keys[k], b = keys[k + 1];
    auto blend = [f](UInt8 from, UInt8 to) { return UInt8(int(from) + ((int(to) - int(from)) * f) / 256); };
    return ColorRGBA32(blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), blend(a.a, b.a));
}

UInt8 LerpChannel(UInt8 from, UInt8 to, float t)
{
    const float value = std::clamp(float(from) / 255.0f * (1 - t) + float(to) / 255.0f * t, 0.0f, 1.0f);
    return UInt8(value * 255.0f + 0.5f);
}
} // namespace

void BuildLineStrip(const LineStripParameters& p, const Vector3f* points, int count)
{
    // Two points are the minimum: t divides by count - 1, and the first pass needs a following
    // point to set the direction.
    if (count < 2 || points == nullptr || p.vertices == nullptr)
        return;
    LineStripVertex* out = p.vertices;
    Vector3f next = p.viewMatrix.MultiplyPoint3(points[0]);
    Vector3f direction;
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / float(count - 1);
        const Vector3f v = next;
        // The last point has no successor and reuses the direction of the segment before it.
        if (i + 1 < count)
        {
            next = p.viewMatrix.MultiplyPoint3(points[i + 1]);
            direction = v - next;
        }
        // The x and y of v x D: across the line as seen from the origin.
        float cx = v.y * direction.z - v.z * direction.y;
        float cy = v.z * direction.x - v.x * direction.z;
        const float lengthSquared = cx * cx + cy * cy;
        // Zero when the segment has no length or runs straight through the view origin; both
        // vertices then fall on the point itself.
        if (lengthSquared != 0)
        {
            const float length = std::sqrt(lengthSquared);
            cx /= length;
            cy /= length;
        }
        const float half = ((1 - t) * p.startWidth + t * p.endWidth) * 0.5f;
        const float sx = half * cx, sy = half * cy;

        ColorRGBA32 color;
        if (p.gradient != nullptr)
            color = GradientColor(p.gradient, t);
        else
            color =
                ColorRGBA32(LerpChannel(p.startColor.r, p.endColor.r, t), LerpChannel(p.startColor.g, p.endColor.g, t),
                            LerpChannel(p.startColor.b, p.endColor.b, t), LerpChannel(p.startColor.a, p.endColor.a, t));

        out[0] = LineStripVertex{Vector3f(v.x - sx, v.y - sy, v.z), color, Vector2f(t, 1)};
        out[1] = LineStripVertex{Vector3f(v.x + sx, v.y + sy, v.z), color, Vector2f(t, 0)};
        out += 2;

        if (p.boundsMin != nullptr && p.boundsMax != nullptr)
        {
            const Vector3f& point = points[i];
            *p.boundsMin = Vector3f(std::min(p.boundsMin->x, point.x), std::min(p.boundsMin->y, point.y),
                                    std::min(p.boundsMin->z, point.z));
            *p.boundsMax = Vector3f(std::max(p.boundsMax->x, point.x), std::max(p.boundsMax->y, point.y),
                                    std::max(p.boundsMax->z, point.z));
        }
    }
}
