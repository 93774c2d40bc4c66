#include "Runtime/graphics/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/graphics/PolygonTessellator.h"

namespace
{
// Largest simplification distance (tolerance 1), in pixels.
const float kMaxSimplifyDistance = 4.0f;
// The default keeps within one pixel, which the default one-pixel extrusion
// absorbs, so opaque pixels stay covered.
const float kDefaultSimplifyDistance = 1.0f;

// Grows the mask by radius pixels in every direction (a square brush), as
// two running-window passes.
void DilateMask(std::vector<uint8_t>& mask, int w, int h, int radius)
{
    if (radius <= 0)
        return;
    std::vector<uint8_t> tmp(mask.size());
    std::vector<int> prefix(size_t(std::max(w, h)) + 1);
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* row = &mask[size_t(y) * w];
        for (int x = 0; x < w; ++x)
            prefix[x + 1] = prefix[x] + row[x];
        for (int x = 0; x < w; ++x)
        {
            const int lo = std::max(0, x - radius), hi = std::min(w, x + radius + 1);
            tmp[size_t(y) * w + x] = prefix[hi] - prefix[lo] > 0;
        }
    }
    for (int x = 0; x < w; ++x)
    {
        for (int y = 0; y < h; ++y)
            prefix[y + 1] = prefix[y] + tmp[size_t(y) * w + x];
        for (int y = 0; y < h; ++y)
        {
            const int lo = std::max(0, y - radius), hi = std::min(h, y + radius + 1);
            mask[size_t(y) * w + x] = prefix[hi] - prefix[lo] > 0;
        }
    }
}

enum { kRight = 0, kUp = 1, kLeft = 2, kDown = 3 };
const int kDX[4] = {1, 0, -1, 0};
const int kDY[4] = {0, 1, 0, -1};

double SignedArea(const std::vector<Vector2f>& loop)
{
    double area = 0;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++)
        area += double(loop[j].x) * loop[i].y - double(loop[i].x) * loop[j].y;
    return area * 0.5;
}

float SegmentDistance(const Vector2f& p, const Vector2f& a, const Vector2f& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// Douglas-Peucker over loop[first..last] (indices modulo the size).
void SimplifyRange(const std::vector<Vector2f>& loop, size_t first, size_t last, float distance,
                   std::vector<bool>& keep)
{
    const size_t n = loop.size();
    if (last <= first + 1)
        return;
    float best = -1;
    size_t bestIndex = first;
    for (size_t i = first + 1; i < last; ++i)
    {
        const float d = SegmentDistance(loop[i % n], loop[first % n], loop[last % n]);
        if (d > best)
        {
            best = d;
            bestIndex = i;
        }
    }
    if (best > distance)
    {
        keep[bestIndex % n] = true;
        SimplifyRange(loop, first, bestIndex, distance, keep);
        SimplifyRange(loop, bestIndex, last, distance, keep);
    }
}

std::vector<Vector2f> SimplifyLoop(const std::vector<Vector2f>& loop, float distance)
{
    const size_t n = loop.size();
    if (distance <= 0 || n <= 4)
        return loop;
    // Split the loop at the point farthest from the first.
    size_t far = 0;
    float best = -1;
    for (size_t i = 1; i < n; ++i)
    {
        const float dx = loop[i].x - loop[0].x, dy = loop[i].y - loop[0].y;
        if (dx * dx + dy * dy > best)
        {
            best = dx * dx + dy * dy;
            far = i;
        }
    }
    std::vector<bool> keep(n, false);
    keep[0] = keep[far] = true;
    SimplifyRange(loop, 0, far, distance, keep);
    SimplifyRange(loop, far, n, distance, keep);
    std::vector<Vector2f> out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            out.push_back(loop[i]);
    // A loop that would collapse keeps its exact shape.
    if (out.size() < 3 || std::fabs(SignedArea(out)) < 0.5)
        return loop;
    return out;
}
}

float SpriteOutlineGenerator::SimplifyDistance(float tolerance)
{
    if (tolerance < 0)
        return kDefaultSimplifyDistance;
    return std::min(tolerance, 1.0f) * kMaxSimplifyDistance;
}

SpriteOutlineGenerator::SpriteOutlineGenerator(const ColorRGBA32* pixels, int width, int height, float tolerance,
                                               uint8_t alphaTolerance, bool holeDetection, unsigned extrude,
                                               float scale, int flags)
    : m_Scale(scale)
{
    (void)flags;
    m_Paths.SetPathCount(0);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const int w = width, h = height;
    std::vector<uint8_t> mask(size_t(w) * h);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = pixels[i].a > alphaTolerance;
    DilateMask(mask, w, h, int(std::min(extrude, 4096u)));

    auto solid = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[size_t(y) * w + x]; };
    // Directed boundary edges along pixel sides with the opaque side on the
    // left, kept as a direction bit set per pixel corner.
    const int cw = w + 1;
    std::vector<uint8_t> out(size_t(cw) * (h + 1), 0);
    auto corner = [&](int x, int y) -> uint8_t& { return out[size_t(y) * cw + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (!mask[size_t(y) * w + x])
                continue;
            if (!solid(x, y - 1))
                corner(x, y) |= 1 << kRight;
            if (!solid(x + 1, y))
                corner(x + 1, y) |= 1 << kUp;
            if (!solid(x, y + 1))
                corner(x + 1, y + 1) |= 1 << kLeft;
            if (!solid(x - 1, y))
                corner(x, y + 1) |= 1 << kDown;
        }

    const float distance = SimplifyDistance(tolerance);
    std::vector<Vector2f> loop;
    for (int sy = 0; sy <= h; ++sy)
        for (int sx = 0; sx <= w; ++sx)
            while (corner(sx, sy) != 0)
            {
                loop.clear();
                int x = sx, y = sy;
                int dir = 0;
                while (!(corner(x, y) & (1 << dir)))
                    ++dir;
                const int firstDir = dir;
                int previous = -1;
                do
                {
                    // At a corner shared by two diagonal pixels turn left
                    // first, so diagonal neighbours get separate outlines.
                    const uint8_t bits = corner(x, y);
                    if (previous >= 0)
                    {
                        const int options[3] = {(previous + 1) & 3, previous, (previous + 3) & 3};
                        dir = -1;
                        for (int o : options)
                            if (bits & (1 << o))
                            {
                                dir = o;
                                break;
                            }
                        if (dir < 0)
                            break;   // cannot happen for a closed boundary
                    }
                    if (dir != previous)
                        loop.push_back(Vector2f(float(x), float(y)));
                    corner(x, y) &= uint8_t(~(1 << dir));
                    x += kDX[dir];
                    y += kDY[dir];
                    previous = dir;
                } while (x != sx || y != sy);
                // The start point is collinear when the loop arrives going
                // the way it left.
                if (previous == firstDir && !loop.empty())
                    loop.erase(loop.begin());
                if (loop.size() < 3)
                    continue;
                const double area = SignedArea(loop);
                if (area < 0 && !holeDetection)
                    continue;
                std::vector<Vector2f> simplified = SimplifyLoop(loop, distance);
                const size_t index = m_Paths.GetPathCount();
                m_Paths.SetPathCount(index + 1);
                Polygon2D::Path& path = m_Paths.GetPath(index);
                path.reserve(simplified.size());
                for (const Vector2f& p : simplified)
                    path.push_back(Vector2f(p.x * m_Scale, p.y * m_Scale));
            }
}

Rectf SpriteOutlineGenerator::GetBounds() const
{
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t p = 0; p < m_Paths.GetPathCount(); ++p)
        for (const Vector2f& v : m_Paths.GetPath(p))
        {
            if (!any)
            {
                x0 = x1 = v.x;
                y0 = y1 = v.y;
                any = true;
            }
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
    Rectf r;
    r.SetMinMax(x0, y0, x1, y1);
    return r;
}

bool SpriteOutlineGenerator::Triangulate(DynamicArray<Vector2f>& points, DynamicArray<uint32_t>& indices) const
{
    points.clear();
    indices.clear();
    if (m_Paths.GetPathCount() == 0)
        return true;
    return PolygonTessellator::Triangulate(m_Paths, points, indices);
}
