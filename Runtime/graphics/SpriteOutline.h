#pragma once
// Outlines of the opaque pixels of an RGBA image: alpha thresholding,
// optional growth by a few pixels, contour tracing along pixel edges,
// simplification and triangulation. Outer outlines run counter-clockwise,
// holes clockwise; coordinates are in pixels from the image's lower left.
#include <cstdint>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/graphics/Polygon2D.h"

class SpriteOutlineGenerator
{
public:
    // tolerance: 0 keeps every pixel corner that bends the outline, 1
    // simplifies most; negative picks a default. Pixels whose alpha is above
    // alphaTolerance are opaque. extrude grows the opaque area by that many
    // pixels (clipped to the image). scale multiplies the output points.
    SpriteOutlineGenerator(const ColorRGBA32* pixels, int width, int height, float tolerance, uint8_t alphaTolerance,
                           bool holeDetection, unsigned extrude, float scale, int flags);

    const Polygon2D& GetPaths() const { return m_Paths; }
    size_t GetPathCount() const { return m_Paths.GetPathCount(); }
    // Bounds of all paths; empty when there are none.
    Rectf GetBounds() const;
    // Triangles of all paths (counter-clockwise); false on failure.
    bool Triangulate(DynamicArray<Vector2f>& points, DynamicArray<uint32_t>& indices) const;

    // Simplification distance in pixels for a tolerance.
    static float SimplifyDistance(float tolerance);

private:
    Polygon2D m_Paths;
    float m_Scale;
};
