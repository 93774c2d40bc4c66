#pragma once
// Triangulation of closed 2D paths through the GLU tessellator (non-zero
// winding, so counter-clockwise outlines fill and clockwise ones inside them
// cut holes; self-intersections get new points).
#include <cstdint>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/graphics/Polygon2D.h"

class PolygonTessellator
{
public:
    // Fills points (the input points first, then any intersection points)
    // and counter-clockwise triangles; false when the tessellator fails.
    static bool Triangulate(const Polygon2D& paths, DynamicArray<Vector2f>& points, DynamicArray<uint32_t>& indices);
};
