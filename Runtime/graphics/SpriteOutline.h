#pragma once
// Outlines of the opaque pixels of an RGBA image: alpha thresholding with
// optional growth, contour tracing over the pixel-corner grid, fitting of
// each contour to a polygon, reduction to a vertex budget and
// triangulation. Outer outlines run counter-clockwise, holes clockwise;
// coordinates are in pixels from the image's lower left.
#include <cstdint>
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/graphics/Polygon2D.h"

// One cell per pixel corner; reads outside the grid give "not set" and
// writes there do nothing.
class OutlineMask
{
public:
    // Corners of the pixels whose alpha is above alphaTolerance, after
    // growing the opaque area by extrude pixels (city-block distance).
    void Build(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, unsigned extrude);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool Get(int x, int y) const { return Inside(x, y) && m_Cells[Index(x, y)] != 0; }
    void Set(int x, int y)
    {
        if (Inside(x, y))
            m_Cells[Index(x, y)] = 1;
    }
    void Clear(int x, int y)
    {
        if (Inside(x, y))
            m_Cells[Index(x, y)] = 0;
    }
    void Toggle(int x, int y)
    {
        if (Inside(x, y))
            m_Cells[Index(x, y)] ^= 1;
    }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_Width && y < m_Height; }
    size_t Index(int x, int y) const { return size_t(x) + size_t(y) * size_t(m_Width); }

    int m_Width = 0, m_Height = 0;
    std::vector<uint8_t> m_Cells;
};

struct OutlineVertex
{
    float x = 0, y = 0;
    float nx = 0, ny = 0;
    int32_t turn = 0;
    // Collapse bookkeeping: cost inherited from removed neighbours, own
    // collapse cost (-1: cannot be removed) and offset along the normals.
    float accumulated = 0;
    float cost = 0;
    float offset = 0;
};

class OutlinePath
{
public:
    OutlinePath(std::vector<OutlineVertex> vertices, int width, int height, char sign, float area);

    // Replaces the traced pixel steps by fewer vertices on the same outline
    // and moves them outwards by bias along their normals.
    void Fit(float bias);
    void UpdateBounds();
    // Reduces the outline to a budget of (1 - tolerance) of its fitted
    // vertices: mode 1 collapses the cheapest vertex at a time, other modes
    // subdivide from the two farthest vertices.
    void Simplify(float tolerance, int mode);
    void ClipToBounds();

    void ComputeNormal(int i);
    void ComputeTurn(int i);
    void ReflexCollapseCost(int i);
    void ConvexCollapseCost(int i);
    int FindCheapestVertex() const;
    // False when no vertex could be removed.
    bool CollapseCheapestVertex();

    const std::vector<OutlineVertex>& GetVertices() const { return m_Vertices; }
    std::vector<OutlineVertex>& GetVertices() { return m_Vertices; }
    char GetSign() const { return m_Sign; }
    float GetArea() const { return m_Area; }
    float GetMinX() const { return m_MinX; }
    float GetMinY() const { return m_MinY; }
    float GetMaxX() const { return m_MaxX; }
    float GetMaxY() const { return m_MaxY; }
    // Simplification always restarts from this copy of the fitted outline.
    void KeepAsSource() { m_Source = m_Vertices; }

private:
    OutlineVertex& At(int i);
    const OutlineVertex& At(int i) const;
    int Wrap(int i) const;
    void SimplifyBySubdivision(int target);
    void SimplifyByCollapsing(int target);

    std::vector<OutlineVertex> m_Vertices;
    std::vector<OutlineVertex> m_Source;
    std::vector<int> m_WorkList;
    int m_Width, m_Height;
    char m_Sign;
    float m_Area;
    float m_MinX = 0, m_MinY = 0, m_MaxX = 0, m_MaxY = 0;
};

// Whether the segment a-b crosses an edge of the path that does not share
// an end point with it.
bool SegmentCrossesPath(const OutlinePath& path, const Vector2f& a, const Vector2f& b);
// Drops points that lie within 1e-4 of the segment joining their neighbours.
void RemoveCollinearPoints(std::vector<Vector2f>& points);

class SpriteOutlineGenerator
{
public:
    SpriteOutlineGenerator() = default;
    // MakeShape at construction, as the sprite mesh generation uses it.
    SpriteOutlineGenerator(const ColorRGBA32* pixels, int width, int height, float tolerance, uint8_t alphaTolerance,
                           bool holeDetection, unsigned extrude, float bias, int mode);

    // tolerance: 0 keeps every fitted vertex, 1 the fewest; negative picks
    // one from the outlines' sizes. extrude grows the opaque area; bias
    // moves the fitted outlines outwards; mode 1 simplifies by collapsing.
    void MakeShape(const ColorRGBA32* pixels, int width, int height, float tolerance, uint8_t alphaTolerance,
                   bool holeDetection, unsigned extrude, float bias, int mode);

    size_t GetPathCount() const { return m_Paths.size(); }
    const OutlinePath& GetOutline(size_t index) const { return m_Paths[index]; }
    // Path index without collinear points.
    std::vector<Vector2f> GetPath(size_t index) const;
    // Every path as GetPath gives it.
    const Polygon2D& GetPaths() const { return m_Polygon; }

    // The rectangle all paths' bounds cover; false without paths.
    bool FindBounds(Rectf& bounds) const;
    // As FindBounds, empty when there are no paths.
    Rectf GetBounds() const;
    // Triangles (counter-clockwise) over all paths with the non-zero rule;
    // coinciding corners share a vertex and every coordinate is whole.
    // Without paths both outputs stay as they are; false when the
    // tessellator fails.
    bool Decompose(DynamicArray<Vector2f>& vertices, DynamicArray<uint32_t>& indices) const;
    // As Decompose, but empties the outputs when there are no paths.
    bool Triangulate(DynamicArray<Vector2f>& points, DynamicArray<uint32_t>& indices) const;

private:
    // One contour of the working mask, or false when none is left.
    bool TraceNextPath(std::vector<OutlineVertex>& contour, char& sign, float& area);
    void EraseTracedRegion(const std::vector<OutlineVertex>& contour);

    std::vector<OutlinePath> m_Paths;
    Polygon2D m_Polygon;
    OutlineMask m_Reference, m_Working;
};
