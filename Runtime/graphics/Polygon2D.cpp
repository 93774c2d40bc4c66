/*
 * Edits a list of point paths: all replaced at once, one replaced by index, or every point moved.
 * The setters copy the caller's points, and a null pointer or zero count leaves an empty path
 * instead of failing. Sprite outlines are written into the same list first and moved by the offset
 * afterwards.
 */
#include "Runtime/graphics/Polygon2D.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/Sprite.h"

Polygon2D::Polygon2D() : m_Paths(kMemDynamicArray)
{
    Reset();
}

void Polygon2D::Reset()
{
    static const Vector2f kSquare[4] = {Vector2f(-1, -1), Vector2f(-1, 1), Vector2f(1, 1), Vector2f(1, -1)};
    m_Paths.clear();
    m_Paths.push_back(Path(kMemDynamicArray));
    m_Paths[0].assign(kSquare, kSquare + 4);
}

void Polygon2D::SetPoints(const Vector2f* points, size_t count)
{
    // The old paths are destroyed before the copy, so points must not refer to this polygon's own
    // storage. Exactly one path remains, even without input.
    m_Paths.clear();
    m_Paths.push_back(Path(kMemPhysics));
    if (points && count)
        m_Paths[0].assign(points, points + count);
}

void Polygon2D::SetPathCount(size_t count)
{
    // Shrinking drops paths from the end and growing appends empty ones; the paths that stay keep
    // their points.
    while (m_Paths.size() > count)
        m_Paths.pop_back();
    while (m_Paths.size() < count)
        m_Paths.push_back(Path(kMemDynamicArray));
}

void Polygon2D::SetPath(int index, const Vector2f* points, size_t count)
{
    if (index == 0 && m_Paths.empty())
        m_Paths.push_back(Path(kMemDynamicArray));
    if (index < 0 || (size_t)index >= m_Paths.size())
    {
        ErrorString("Failed setting path. Index is out of bounds.");
        return;
    }
    Path& path = m_Paths[(size_t)index];
    path.clear();
    if (points && count)
        path.assign(points, points + count);
}

void Polygon2D::Offset(const Vector2f& offset)
{
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Path& path : m_Paths)
        for (Vector2f& p : path)
        {
            p.x += offset.x;
            p.y += offset.y;
        }
}

void Polygon2D::GenerateFromSprite(const Sprite& sprite, const Vector2f& offset, float detail, uint8_t alphaTolerance,
                                   bool holeDetection)
{
    m_Paths.clear();
    GenerateOutlinePaths(sprite, detail, alphaTolerance, holeDetection, *this);
    Offset(offset);
}

size_t Polygon2D::GetTotalPointCount() const
{
    size_t total = 0;
    for (const Path& path : m_Paths)
        total += path.size();
    return total;
}
