#pragma once
// Camera-facing ribbons for line and trail renderers: n points become 2n
// vertices in camera space, across the line as the camera sees it, with a
// width and colour that change along it. The caller draws them as a
// triangle strip with the camera-to-world matrix as the world matrix.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/foundation/math/Vector3.h"

// The dynamic buffer's vertex for position, colour and one texture coordinate.
struct LineStripVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(LineStripVertex) == 24, "position, colour and uv0");

struct LineStripParameters
{
    // Room for 2n vertices.
    LineStripVertex* vertices = nullptr;
    // Grown by every input point (not by the ribbon's width).
    Vector3f* boundsMin = nullptr;
    Vector3f* boundsMax = nullptr;
    // Five colours along the line, or null for the start and end colours.
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 startColor;
    ColorRGBA32 endColor;
    // Input points to camera space (affine).
    Matrix4x4f viewMatrix;
    float startWidth = 1;
    float endWidth = 1;
};

// Writes 2 * count vertices; fewer than two points write nothing.
void BuildLineStrip(const LineStripParameters& parameters, const Vector3f* points, int count);
