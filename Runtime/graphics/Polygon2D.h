#pragma once
// A set of closed 2D paths, each a list of points: the outline the 2D polygon
// collider keeps ("m_Paths").
#include <cstddef>
#include <cstdint>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Vector2.h"

class Sprite;

class Polygon2D
{
public:
    typedef DynamicArray<Vector2f> Path;

    // Starts with the default outline: the square from (-1, -1) to (1, 1).
    Polygon2D();
    void Reset();
    void SetPoints(const Vector2f* points, size_t count);
    void SetPathCount(size_t count);
    // Index 0 of an empty set creates the path; other indices must exist.
    void SetPath(int index, const Vector2f* points, size_t count);
    // Adds the offset to every point of every path.
    void Offset(const Vector2f& offset);
    // Replaces the paths with the sprite's outline (GenerateOutlinePaths'
    // settings), moved by the offset; no paths when the outline fails.
    void GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                            bool holeDetection);

    size_t GetPathCount() const { return m_Paths.size(); }
    const Path& GetPath(size_t index) const { return m_Paths[index]; }
    Path& GetPath(size_t index) { return m_Paths[index]; }
    size_t GetTotalPointCount() const;

private:
    DynamicArray<Path> m_Paths;
};
