/*
 * Turns the opaque pixels of an image into simplified closed outlines and, on request, into
 * triangles. MakeShape builds two equal masks, and TraceNextPath walks one region at a time in the
 * working mask and flips it away, so that holes, and islands inside them, surface as later paths;
 * the untouched reference mask tells the two apart. Each outline is fitted, bounded and stored as
 * a source before any is simplified, because the automatic tolerance needs the totals of them all.
 * Outer outlines run counter-clockwise and holes clockwise, and the normals, turns and collapse
 * costs rely on that. Decompose and GetPath read the finished, whole-number paths.
 */
#include "Runtime/graphics/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>
#include <unordered_map>

#include "Runtime/graphics/PolygonTessellator.h"

namespace
{
// Neighbour steps 0..7, turning counter-clockwise from west (y upwards).
const int kStepX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// (k + 1) mod 8 when p = q + step k; -1 when p = q or they are not neighbours.
int GetDirectionCode(int px, int py, int qx, int qy)
{
    // Code 1 means the step from p to q went east (p lies west of q, k = 0) and code 5 that it
    // went west. As the start of a scan around q, the code names the neighbour just after p,
    // counter-clockwise.
    const int dx = px - qx, dy = py - qy;
    for (int k = 0; k < 8; ++k)
        if (kStepX[k] == dx && kStepY[k] == dy)
            return (k + 1) % 8;
    return -1;
}

float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

float DistanceToSegment(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A segment of zero length falls back to t = 0, the distance to its single point, instead of
    // dividing by zero.
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return Length(ax + t * dx - px, ay + t * dy - py);
}

// Whether a and b are within ulps units in the last place of each other.
bool AlmostEqualUlps(float a, float b, int ulps)
{
    if (a == b)
        return true;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Bit patterns of opposite sign are not comparable as integers; +0 and -0 have already been
    // accepted by the equality test above.
    if ((ia < 0) != (ib < 0))
        return false;
    return std::abs(int64_t(ia) - int64_t(ib)) <= ulps;
}

// Halves go towards positive infinity, so 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
float RoundHalfUp(float v)
{
    return std::floor(v + 0.5f);
}

// Tolerance from the total outline area S when none is given.
float ComputeAutoTolerance(const std::vector<OutlinePath>& paths, float area)
{
    // An outer outline counts its vertices less two, and a hole counts two whatever its size.
    float n = 0;
    for (const OutlinePath& p : paths)
        n += p.GetSign() == '+' ? float(p.GetVertices().size()) - 2.0f : 2.0f;
    if (n <= 0)
        return 0;
    // The more area there is per counted vertex, the lower the tolerance and the more vertices
    // survive. One outer outline of 12 vertices and area 10000 has n = 10 and gets about 1 - 0.407
    // = 0.593.
    return std::clamp(1.0f - 0.00040690103f * area / n, 0.0f, 1.0f);
}
} // namespace

// The mask holds pixel corners, not pixels, so it is one cell larger each way: a 3 x 2 image gives
// 4 x 3 cells. Outline coordinates therefore run from 0 to width and from 0 to height inclusive.
void OutlineMask::Build(const ColorRGBA32* pixels, int width, int height, uint8_t alphaTolerance, unsigned extrude)
{
    m_Width = width + 1;
    m_Height = height + 1;
    m_Cells.assign(size_t(m_Width) * size_t(m_Height), 0);
    std::vector<uint8_t> solid(size_t(width) * size_t(height));
    // The comparison is strict: with a tolerance of 0, an alpha of 1 is already solid.
    for (size_t i = 0; i < solid.size(); ++i)
        solid[i] = pixels[i].a > alphaTolerance;
    if (extrude != 0 && !solid.empty())
    {
        // City-block distance to the nearest solid pixel in two passes;
        // width + height stands for "no solid pixel at all" and never
        // becomes solid, so a clear image stays clear however far it grows.
        const int none = width + height;
        // The first pass carries distances from the row before and from the left, the second from
        // the row after and from the right; both are needed to reach solid pixels in every
        // direction. No real distance exceeds width + height - 2, so none cannot be mistaken for
        // one.
        std::vector<int> d(solid.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t i = size_t(y) * width + x;
                if (solid[i])
                {
                    d[i] = 0;
                    continue;
                }
                int v = none;
                if (y > 0)
                    v = std::min(v, d[i - width] + 1);
                if (x > 0)
                    v = std::min(v, d[i - 1] + 1);
                d[i] = v;
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                const size_t i = size_t(y) * width + x;
                if (y + 1 < height)
                    d[i] = std::min(d[i], d[i + width] + 1);
                if (x + 1 < width)
                    d[i] = std::min(d[i], d[i + 1] + 1);
            }
        // With an extrude of 1 a lone solid pixel grows into a plus of five. Growth stops at the
        // image border because only existing pixels are marked.
        for (size_t i = 0; i < solid.size(); ++i)
            solid[i] = d[i] < none && unsigned(d[i]) <= extrude;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (solid[size_t(y) * width + x])
            {
                // A solid pixel sets its four corners, so neighbouring pixels share cells and a
                // single pixel already forms a 2 x 2 block enclosing an area of 1.
                Set(x, y);
                Set(x + 1, y);
                Set(x, y + 1);
                Set(x + 1, y + 1);
            }
}

OutlinePath::OutlinePath(std::vector<OutlineVertex> vertices, int width, int height, char sign, float area)
    : m_Vertices(std::move(vertices)), m_Width(width), m_Height(height), m_Sign(sign), m_Area(area)
{
}

int OutlinePath::Wrap(int i) const
{
    // The remainder of a negative number is negative in C++, hence the second step: with n = 8,
    // index -2 gives -2 + 8 = 6. The outline must not be empty, since n is the divisor.
    const int n = int(m_Vertices.size());
    return ((i % n) + n) % n;
}

OutlineVertex& OutlinePath::At(int i)
{
    return m_Vertices[size_t(Wrap(i))];
}

const OutlineVertex& OutlinePath::At(int i) const
{
    return m_Vertices[size_t(Wrap(i))];
}

// Each adjoining edge is turned into a unit normal, and the normalised sum of the two becomes the
// vertex normal. It points away from the solid side: for (0,0), (4,0), (4,4) the edge normals are
// (0,-1) and (1,0), giving about (0.71,-0.71) at the middle vertex. Edges shorter than 1e-5
// contribute nothing, and normals that cancel leave zero.
void OutlinePath::ComputeNormal(int i)
{
    if (m_Vertices.size() < 3)
        return;
    const OutlineVertex& p = At(i - 1);
    OutlineVertex& c = At(i);
    const OutlineVertex& n = At(i + 1);
    float ux = 0, uy = 0, wx = 0, wy = 0;
    const float lu = Length(p.x - c.x, p.y - c.y);
    if (lu > 1e-5f)
    {
        ux = -(p.y - c.y) / lu;
        uy = (p.x - c.x) / lu;
    }
    const float lw = Length(c.x - n.x, c.y - n.y);
    if (lw > 1e-5f)
    {
        wx = -(c.y - n.y) / lw;
        wy = (c.x - n.x) / lw;
    }
    const float sx = ux + wx, sy = uy + wy;
    const float ls = Length(sx, sy);
    if (ls > 1e-5f)
    {
        c.nx = sx / ls;
        c.ny = sy / ls;
    }
    else
        c.nx = c.ny = 0;
}

// Turn is -1 where the vertex sticks out of the shape and 1 where it is a notch. On the corner
// (0,0), (4,0), (4,4) the cross product is -16, so the turn is -1.
void OutlinePath::ComputeTurn(int i)
{
    if (m_Vertices.size() < 3)
        return;
    const OutlineVertex& p = At(i - 1);
    OutlineVertex& c = At(i);
    const OutlineVertex& n = At(i + 1);
    const float cr = Cross(n.x - p.x, n.y - p.y, c.x - p.x, c.y - p.y);
    const float dy = p.y - n.y, dx = n.x - p.x;
    bool positive = cr > 0;
    // A vertex in line with its neighbours has no side, so the direction of travel decides:
    // upwards, or level and leftwards, counts as 1 and the rest as -1.
    if (cr == 0)
        positive = dy != 0 ? dy < 0 : dx < 0;
    c.turn = positive ? 1 : -1;
}

// Dropping a notch vertex fills the triangle it forms with its neighbours, and the cost is twice
// that area: (0,0), (2,1), (4,0) costs 4. A cost of -1 marks a vertex that may not be collapsed.
// Nothing moves here, so the offset is zero.
void OutlinePath::ReflexCollapseCost(int i)
{
    const OutlineVertex& p = At(i - 1);
    OutlineVertex& c = At(i);
    const OutlineVertex& n = At(i + 1);
    const float cr = Cross(n.x - p.x, n.y - p.y, c.x - p.x, c.y - p.y);
    c.cost = cr >= 0 ? cr : -1.0f;
    c.offset = 0;
}

// Simply dropping an outward vertex would cut into the shape. Instead both neighbours slide along
// their normals by a common distance t until the line between them passes through the vertex. That
// makes the neighbours' normals an input, so they must be current before this is called.
void OutlinePath::ConvexCollapseCost(int i)
{
    const OutlineVertex& p2 = At(i - 2);
    const OutlineVertex& p = At(i - 1);
    OutlineVertex& c = At(i);
    const OutlineVertex& n = At(i + 1);
    const OutlineVertex& n2 = At(i + 2);
    c.cost = -1;
    c.offset = 0;
    const float d = p.nx * n.nx + p.ny * n.ny;
    // Neighbour normals that are perpendicular, parallel or more than a right angle apart are
    // turned down, and the cost stays at -1.
    if (d < 0 || d == 0 || d == 1 || AlmostEqualUlps(d, 0, 10) || AlmostEqualUlps(d, 1, 10))
        return;
    // These are the coefficients of a*t*t - b*t + c0 = 0, the condition that the moved neighbours
    // and the vertex are collinear; note the minus before b, which is why the roots below use +b.
    // For (-2,0), (0,-1), (2,0) with normals (-0.6,-0.8) and (0.6,-0.8), a = -0.96, b = 2 and c0 =
    // 4, so t = 1.25 and the neighbours land at (-2.75,-1) and (2.75,-1).
    const float a = -Cross(p.nx, p.ny, n.nx, n.ny);
    const float b = Cross(n.nx - p.nx, n.ny - p.ny, c.x - p.x, c.y - p.y) - Cross(n.x - p.x, n.y - p.y, p.nx, p.ny);
    const float c0 = Cross(p.x - n.x, p.y - n.y, c.x - p.x, c.y - p.y);
    float t;
    if (std::fabs(a) < 1e-5f)
    {
        if (std::fabs(b) <= 1e-5f)
            return;
        // With almost no quadratic term the equation is linear and t = c0 / b. The floor of -1
        // keeps a large negative value small; it is still rejected below.
        t = c0 / b > -1.0f ? c0 / b : -1.0f;
    }
    else
    {
        const float disc = b * b - 4 * a * c0;
        if (disc < 0)
            return;
        const float root = std::sqrt(disc);
        const float r1 = (b + root) / (2 * a), r2 = (b - root) / (2 * a);
        // The smaller root is the shorter move when both are positive; otherwise the larger one is
        // the only candidate that can be non-negative.
        t = (r1 > 0 && r2 > 0) ? std::min(r1, r2) : std::max(r1, r2);
    }
    // Written as a negation so that NaN is rejected together with negative distances.
    if (!(t >= 0))
        return;
    const float pX = p.x + t * p.nx, pY = p.y + t * p.ny;
    const float nX = n.x + t * n.nx, nY = n.y + t * n.ny;
    // Sums twice the signed areas of the four triangles between the old outline and the moved one,
    // from the vertex two before to the vertex two after.
    c.cost = Cross(pX - p2.x, pY - p2.y, p.x - p2.x, p.y - p2.y) + Cross(c.x - pX, c.y - pY, p.x - pX, p.y - pY) +
             Cross(nX - c.x, nY - c.y, n.x - c.x, n.y - c.y) + Cross(n2.x - nX, n2.y - nY, n.x - nX, n.y - nY);
    c.offset = t;
}

int OutlinePath::FindCheapestVertex() const
{
    int best = -1;
    float bestValue = 0;
    for (size_t i = 0; i < m_Vertices.size(); ++i)
    {
        const OutlineVertex& v = m_Vertices[i];
        // Skips vertices ruled out with -1 and also a NaN cost.
        if (!(v.cost >= 0))
            continue;
        // The accumulated part holds the costs of neighbours removed earlier, so repeated
        // collapses in one place grow dearer and the loss is spread around the outline.
        const float value = v.cost + v.accumulated;
        if (best < 0 || value < bestValue)
        {
            best = int(i);
            bestValue = value;
        }
    }
    return best;
}

bool OutlinePath::CollapseCheapestVertex()
{
    const int n = int(m_Vertices.size());
    // A convex collapse reads two vertices on either side, which are distinct only from five
    // vertices upwards.
    if (n < 5)
        return false;
    // Every failed attempt rules out one more vertex, so n + 1 attempts are enough to find a
    // usable one or run out.
    for (int attempt = 0; attempt <= n; ++attempt)
    {
        const int i = FindCheapestVertex();
        if (i < 0)
            return false;
        OutlineVertex& c = At(i);
        OutlineVertex& p = At(i - 1);
        OutlineVertex& nx = At(i + 1);
        if (c.turn == -1)
        {
            const float t = c.offset;
            const Vector2f pMoved(p.x + t * p.nx, p.y + t * p.ny);
            const Vector2f nMoved(nx.x + t * nx.nx, nx.y + t * nx.ny);
            const OutlineVertex& p2 = At(i - 2);
            const OutlineVertex& n2 = At(i + 2);
            // The three edges that would replace the old ones are tested before any vertex is
            // moved, so a refusal leaves the positions untouched.
            if (SegmentCrossesPath(*this, Vector2f(p2.x, p2.y), pMoved) || SegmentCrossesPath(*this, pMoved, nMoved) ||
                SegmentCrossesPath(*this, nMoved, Vector2f(n2.x, n2.y)))
            {
                // Stays ruled out until its cost is computed again; the next attempt takes the
                // next cheapest vertex.
                c.cost = -1;
                continue;
            }
            p.x = pMoved.x;
            p.y = pMoved.y;
            nx.x = nMoved.x;
            nx.y = nMoved.y;
            p.accumulated += c.cost;
            nx.accumulated += c.cost;
            // Both neighbours have moved, which changes the normals and costs of the vertices
            // beyond them as well. The indices must be recorded before the erase, which also
            // invalidates the references held above.
            for (int k : {i - 2, i - 1, i + 1, i + 2})
                m_WorkList.push_back(Wrap(k));
        }
        else
        {
            if (SegmentCrossesPath(*this, Vector2f(p.x, p.y), Vector2f(nx.x, nx.y)))
            {
                c.cost = -1;
                continue;
            }
            p.accumulated += c.cost;
            nx.accumulated += c.cost;
            m_WorkList.push_back(i);
            m_WorkList.push_back(Wrap(i + 1));
        }
        m_Vertices.erase(m_Vertices.begin() + i);
        // Entries behind the erased slot move down by one. An entry equal to i stays and then
        // names the vertex that followed the erased one, or the end of the array if it was the
        // last; SimplifyByCollapsing wraps that back to 0.
        for (int& k : m_WorkList)
            if (k > i)
                --k;
        return true;
    }
    return false;
}

bool SegmentCrossesPath(const OutlinePath& path, const Vector2f& a, const Vector2f& b)
{
    const std::vector<OutlineVertex>& v = path.GetVertices();
    const size_t n = v.size();
    auto same = [](const OutlineVertex& e, const Vector2f& p) { return e.x == p.x && e.y == p.y; };
    for (size_t k = 1; k <= n; ++k)
    {
        const OutlineVertex& e1 = v[k - 1];
        const OutlineVertex& e2 = v[k % n];
        // Edges that share an exact end point with the segment touch it by construction and would
        // otherwise count as crossings.
        if (same(e1, a) || same(e1, b) || same(e2, a) || same(e2, b))
            continue;
        const double denominator = double(e2.y - e1.y) * (b.x - a.x) - double(e2.x - e1.x) * (b.y - a.y);
        // Edges nearly parallel to the segment count as not crossing, even if they overlap it;
        // this also keeps the divisions below away from zero.
        if (std::fabs(denominator) < 1e-5)
            continue;
        const double ua = (double(e2.x - e1.x) * (a.y - e1.y) - double(e2.y - e1.y) * (a.x - e1.x)) / denominator;
        const double ub = (double(b.x - a.x) * (a.y - e1.y) - double(b.y - a.y) * (a.x - e1.x)) / denominator;
        // Both parameters must lie within 0 to 1, ends included, so merely touching an edge counts
        // as crossing it.
        if (ua >= 0 && ua <= 1 && ub >= 0 && ub <= 1)
            return true;
    }
    return false;
}

// Replaces the traced staircase of unit steps by straight chords and then shifts each vertex by
// bias along its normal. It expects raw contour points, since the direction codes are taken from
// whole-number coordinates of adjacent cells.
void OutlinePath::Fit(float bias)
{
    const int n = int(m_Vertices.size());
    if (n < 3)
        return;
    // Corners: a run of edges never uses more than two neighbouring directions.
    std::vector<int> breakpoints{0};
    bool seen[8] = {};
    int seenCount = 0;
    int first = -1;
    for (int i = 0; i < n; ++i)
    {
        const OutlineVertex& a = m_Vertices[size_t(i)];
        const OutlineVertex& b = m_Vertices[size_t((i + 1) % n)];
        const int c = GetDirectionCode(int(a.x), int(a.y), int(b.x), int(b.y));
        if (c < 0)
            continue;
        if (!seen[c])
        {
            seen[c] = true;
            ++seenCount;
        }
        // The first direction of a run admits its two neighbours, but only one of them: after 1,
        // either 2 or 0 may follow, while both together make three directions and end the run. The
        // vertex where the offending edge starts becomes the corner, and that edge is not counted
        // in the next run.
        if (first < 0)
            first = c;
        else if ((c != first && c != (first + 1) % 8 && c != (first + 7) % 8) || seenCount >= 3)
        {
            breakpoints.push_back(i);
            std::fill(std::begin(seen), std::end(seen), false);
            seenCount = 0;
            first = -1;
        }
    }

    // Chords between corners, split at the farthest vertex while it lies
    // more than half a step off the chord.
    std::vector<int> kept;
    auto fitSpan = [&](int spanStart, int spanEnd) {
        std::vector<std::pair<int, int>> stack{{spanStart, spanEnd}};
        while (!stack.empty())
        {
            const auto [a, b] = stack.back();
            stack.pop_back();
            if (b == a || b == (a + 1) % n)
            {
                kept.push_back(b);
                continue;
            }
            const OutlineVertex& va = m_Vertices[size_t(a)];
            const OutlineVertex& vb = m_Vertices[size_t(b)];
            float best = -1;
            int split = a;
            for (int k = a;; k = (k + 1) % n)
            {
                const OutlineVertex& vp = m_Vertices[size_t(k)];
                const float d = std::fabs(Cross(vb.x - va.x, vb.y - va.y, vp.x - va.x, vp.y - va.y));
                if (d > best)
                {
                    best = d;
                    split = k;
                }
                if (k == b)
                    break;
            }
            // The cross product is the chord length times the distance, so dividing by the longer
            // axis extent gives the deviation along the other axis. For the chord (0,0) to (8,2),
            // the vertex (4,2) gives 8 against a limit of 4 and forces a split. Both end points
            // give 0, so a split always lies strictly inside and the work ends.
            if (best <= std::max(std::fabs(vb.x - va.x), std::fabs(vb.y - va.y)) * 0.5f)
                kept.push_back(b);
            else
            {
                // The second half is pushed first so that the first half is popped first; kept
                // then comes out in outline order.
                stack.push_back({split, b});
                stack.push_back({a, split});
            }
        }
    };
    for (size_t k = 0; k + 1 < breakpoints.size(); ++k)
        fitSpan(breakpoints[k], breakpoints[k + 1]);
    // Closes the loop from the last corner to vertex 0. Each span adds its end but not its start,
    // so vertex 0 is kept once, as the last entry.
    fitSpan(breakpoints.back(), breakpoints.front());

    std::vector<OutlineVertex> fitted;
    fitted.reserve(kept.size());
    for (int k : kept)
        fitted.push_back(m_Vertices[size_t(k)]);
    m_Vertices = std::move(fitted);
    if (m_Vertices.size() < 3)
        return;
    // All normals are computed before any vertex moves; shifting in the same loop would tilt the
    // normals of the vertices that follow.
    for (int i = 0; i < int(m_Vertices.size()); ++i)
        ComputeNormal(i);
    for (OutlineVertex& v : m_Vertices)
    {
        v.x += bias * v.nx;
        v.y += bias * v.ny;
    }
}

void OutlinePath::UpdateBounds()
{
    if (m_Vertices.empty())
    {
        // An empty outline gets an inverted box, with its minimum at the far corner and its
        // maximum next to zero.
        m_MinX = float(m_Width);
        m_MinY = float(m_Height);
        m_MaxX = m_MaxY = std::numeric_limits<float>::min();
        return;
    }
    float minX = m_Vertices[0].x, minY = m_Vertices[0].y, maxX = minX, maxY = minY;
    for (const OutlineVertex& v : m_Vertices)
    {
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // The bias may have pushed vertices over the image edge, so the box is limited to the image.
    // ClipToBounds later cuts to this same box.
    m_MinX = std::clamp(minX, 0.0f, float(m_Width));
    m_MinY = std::clamp(minY, 0.0f, float(m_Height));
    m_MaxX = std::clamp(maxX, 0.0f, float(m_Width));
    m_MaxY = std::clamp(maxY, 0.0f, float(m_Height));
}

// Starts again from the stored source, so repeated calls do not build on each other. The tolerance
// is the share of vertices to give up: 20 vertices at 0.25 give a target of 15. Outlines of fewer
// than five vertices keep them all.
void OutlinePath::Simplify(float tolerance, int mode)
{
    m_Vertices = m_Source;
    const int n = int(m_Vertices.size());
    const float t = std::clamp(tolerance, 0.0f, 1.0f);
    const int target = int(float(n) * (1.0f - t));
    if (n >= 5)
    {
        if (mode != 1)
            SimplifyBySubdivision(target);
        else
            SimplifyByCollapsing(target);
    }
    // Collapsing moves vertices outwards and can leave the box, whereas subdivision only picks
    // source vertices. Holes are not clipped.
    if (mode == 1 && m_Sign == '+')
        ClipToBounds();
}

// Works from the other end than collapsing: it starts with two far-apart vertices and adds source
// vertices until the target is met. Nothing moves, so the result is a subset of the source in its
// original order.
void OutlinePath::SimplifyBySubdivision(int target)
{
    const std::vector<OutlineVertex>& source = m_Source;
    const int n = int(source.size());
    auto farthest = [&](int from) {
        int best = from;
        float bestDistance = -1;
        for (int k = 0; k < n; ++k)
        {
            const float d =
                Length(source[size_t(k)].x - source[size_t(from)].x, source[size_t(k)].y - source[size_t(from)].y);
            if (d >= bestDistance)
            {
                bestDistance = d;
                best = k;
            }
        }
        return best;
    };
    struct Span
    {
        int first, second, split, count;
        // The queue yields the span with the most source vertices first, not the one with the
        // largest deviation, which spreads the kept vertices along the outline.
        bool operator<(const Span& o) const { return count < o.count; }
    };
    auto findSpanSplit = [&](int first, int second) {
        Span s{first, second, -1, 0};
        if (first == second)
            return s;
        float best = -1;
        const OutlineVertex& a = source[size_t(first)];
        const OutlineVertex& b = source[size_t(second)];
        for (int k = first; k != second; k = (k + 1) % n)
        {
            ++s.count;
            const OutlineVertex& p = source[size_t(k)];
            const float d = DistanceToSegment(p.x, p.y, a.x, a.y, b.x, b.y);
            // Ties go to the later vertex, so a straight span of several edges still splits at a
            // vertex other than its start.
            if (d >= best)
            {
                best = d;
                s.split = k;
            }
        }
        return s;
    };

    std::vector<bool> keep(size_t(n), false);
    const int g = farthest(0);
    const int h = farthest(g);
    keep[size_t(g)] = keep[size_t(h)] = true;
    std::priority_queue<Span> queue;
    for (const Span& s : {findSpanSplit(g, h), findSpanSplit(h, g)})
        if (s.split != -1)
            queue.push(s);
    // The two starting vertices are already kept, so a target of 15 leaves 13 splits, and a target
    // below 4 still allows two. A one-edge span offers its own start again and re-enters the
    // queue, so there it is the budget that ends the loop.
    int budget = std::max(target, 4) - 2;
    while (!queue.empty())
    {
        const Span s = queue.top();
        queue.pop();
        keep[size_t(s.split)] = true;
        if (--budget <= 0)
            break;
        for (const Span& next : {findSpanSplit(s.first, s.split), findSpanSplit(s.split, s.second)})
            if (next.split != -1)
                queue.push(next);
    }
    m_Vertices.clear();
    for (int k = 0; k < n; ++k)
        if (keep[size_t(k)])
            m_Vertices.push_back(source[size_t(k)]);
}

void OutlinePath::SimplifyByCollapsing(int target)
{
    // The count is read before the collapse, so the pass that begins at this floor still removes a
    // vertex: a floor of 5 ends with 4.
    const int floorCount = std::max(target, 5);
    m_WorkList.clear();
    for (int k = 0; k < int(m_Vertices.size()); ++k)
        m_WorkList.push_back(k);
    for (;;)
    {
        const int count = int(m_Vertices.size());
        for (int& k : m_WorkList)
            k = Wrap(k);
        // Normals and turns of the whole list are refreshed before any cost, because a convex cost
        // reads the normals of both neighbours.
        for (int k : m_WorkList)
        {
            ComputeNormal(k);
            ComputeTurn(k);
        }
        for (int k : m_WorkList)
        {
            if (At(k).turn < 1)
                ConvexCollapseCost(k);
            else
                ReflexCollapseCost(k);
        }
        m_WorkList.clear();
        if (!CollapseCheapestVertex() || count <= floorCount)
            break;
    }
    m_WorkList.clear();
}

namespace
{
// Keeps the part of the closed outline on the inside of one side.
template<class InsideFn, class CrossFn>
std::vector<OutlineVertex> ClipToSide(const std::vector<OutlineVertex>& in, InsideFn inside, CrossFn crossing)
{
    std::vector<OutlineVertex> out;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlineVertex& s = in[i];
        const OutlineVertex& e = in[(i + 1) % n];
        // Walks the edges and emits each inside end point, plus the crossing point wherever an
        // edge changes sides. An outline wholly outside comes back empty, and an empty one passes
        // through.
        if (inside(e))
        {
            if (!inside(s))
                out.push_back(crossing(s, e));
            out.push_back(e);
        }
        else if (inside(s))
            out.push_back(crossing(s, e));
    }
    return out;
}

OutlineVertex ClipEdgePoint(const OutlineVertex& a, const OutlineVertex& b, bool verticalSide, float bound)
{
    // Callers pass edges whose ends lie on opposite sides of the bound. For a vertical side the
    // two x values therefore differ; for a horizontal side the edge may be vertical, and its
    // infinite slope is caught below. From (2,2) to (6,4) with the bound x = 4, the slope is 0.5,
    // the intercept 1 and y is 3.
    const float slope = (b.y - a.y) / (b.x - a.x);
    const float intercept = a.y - slope * a.x;
    OutlineVertex v;
    if (verticalSide)
    {
        v.x = bound;
        v.y = intercept + slope * bound;
    }
    else
    {
        v.x = std::isfinite(slope) ? (bound - intercept) / slope : a.x;
        v.y = bound;
    }
    return v;
}
} // namespace

void OutlinePath::ClipToBounds()
{
    if (m_Vertices.empty())
        return;
    const float minX = m_MinX, maxX = m_MaxX, minY = m_MinY, maxY = m_MaxY;
    m_Vertices = ClipToSide(
        m_Vertices, [&](const OutlineVertex& v) { return v.x >= minX; },
        [&](const OutlineVertex& a, const OutlineVertex& b) { return ClipEdgePoint(a, b, true, minX); });
    m_Vertices = ClipToSide(
        m_Vertices, [&](const OutlineVertex& v) { return v.x <= maxX; },
        [&](const OutlineVertex& a, const OutlineVertex& b) { return ClipEdgePoint(a, b, true, maxX); });
    m_Vertices = ClipToSide(
        m_Vertices, [&](const OutlineVertex& v) { return v.y >= minY; },
        [&](const OutlineVertex& a, const OutlineVertex& b) { return ClipEdgePoint(a, b, false, minY); });
    m_Vertices = ClipToSide(
        m_Vertices, [&](const OutlineVertex& v) { return v.y <= maxY; },
        [&](const OutlineVertex& a, const OutlineVertex& b) { return ClipEdgePoint(a, b, false, maxY); });
}

void RemoveCollinearPoints(std::vector<Vector2f>& points)
{
    auto near = [](const Vector2f& p, const Vector2f& a, const Vector2f& b) {
        // The distance is to the segment, not to the endless line, so duplicates go but the tip of
        // a spike stays: (4,0) lies 2 away from the segment (0,0) to (2,0).
        return DistanceToSegment(p.x, p.y, a.x, a.y, b.x, b.y) <= 1e-4f;
    };
    if (points.size() > 2)
    {
        size_t a = 0;
        while (a + 2 < points.size())
        {
            // After an erase the index stays, so the same start point is tested against its new
            // successors.
            if (near(points[a + 1], points[a], points[a + 2]))
                points.erase(points.begin() + long(a + 1));
            else
                ++a;
        }
    }
    // The loop above never removes the first or last point, so the two corners at the seam of the
    // closed outline are tested here.
    if (points.size() >= 3 && near(points.front(), points.back(), points[1]))
        points.erase(points.begin());
    if (points.size() >= 3 && near(points.back(), points[points.size() - 2], points.front()))
        points.pop_back();
}

SpriteOutlineGenerator::SpriteOutlineGenerator(const ColorRGBA32* pixels, int width, int height, float tolerance,
                                               uint8_t alphaTolerance, bool holeDetection, unsigned extrude, float bias,
                                               int mode)
{
    MakeShape(pixels, width, height, tolerance, alphaTolerance, holeDetection, extrude, bias, mode);
}

bool SpriteOutlineGenerator::TraceNextPath(std::vector<OutlineVertex>& contour, char& sign, float& area)
{
    contour.clear();
    const int cw = m_Working.GetWidth(), ch = m_Working.GetHeight();
    int sx = -1, sy = -1;
    // The scan finds the leftmost set cell of the first occupied row, so its west neighbour is
    // clear and the walk can begin as if it had come from there.
    for (int y = 0; y < ch && sx < 0; ++y)
        for (int x = 0; x < cw; ++x)
            if (m_Working.Get(x, y))
            {
                sx = x;
                sy = y;
                break;
            }
    if (sx < 0)
        return false;
    // A set cell that is clear in the reference mask was switched on by an earlier erase, so it
    // belongs to a hole.
    sign = m_Reference.Get(sx, sy) ? '+' : '-';

    // Moore-neighbour walk; a walk never needs more steps than the grid has
    // cell sides, which bounds it on any mask.
    const size_t maxSteps = size_t(cw) * size_t(ch) * 8 + 8;
    int px = sx - 1, py = sy, cx = sx, cy = sy;
    double twiceArea = 0;
    for (size_t step = 0; step < maxSteps; ++step)
    {
        OutlineVertex v;
        v.x = float(cx);
        v.y = float(cy);
        contour.push_back(v);
        const int base = GetDirectionCode(px, py, cx, cy);
        int nx = 0, ny = 0;
        bool found = false;
        // The cell the walk came from is tried last, so a one-cell-wide spur is walked back along
        // its own cells.
        for (int i = 0; i < 8; ++i)
        {
            const int k = (base + i) % 8;
            if (m_Working.Get(cx + kStepX[k], cy + kStepY[k]))
            {
                nx = cx + kStepX[k];
                ny = cy + kStepY[k];
                found = true;
                break;
            }
        }
        // An isolated cell has no neighbour to go to; its contour is one point with an area of 0.
        if (!found)
            break;
        // Shoelace sum over the steps, positive for a counter-clockwise walk. The closing step is
        // added before the loop ends, as the area needs the full circuit.
        twiceArea += double(cx) * ny - double(nx) * cy;
        if (nx == sx && ny == sy)
            break;
        px = cx;
        py = cy;
        cx = nx;
        cy = ny;
    }
    area = float(twiceArea / 2);
    EraseTracedRegion(contour);
    return true;
}

// Flips the cells between a fixed column and the contour, row by row. Cells outside are flipped an
// even number of times and keep their state, while those inside are inverted: solid clears and
// holes become set, ready to be traced next. The contour must be the unreversed one from the walk,
// with adjacent points.
void SpriteOutlineGenerator::EraseTracedRegion(const std::vector<OutlineVertex>& contour)
{
    if (contour.empty())
        return;
    const int x0 = int(contour.front().x);
    int prevY = int(contour.back().y);
    size_t i = 0;
    while (i < contour.size())
    {
        int cx = int(contour[i].x);
        const int cy = int(contour[i].y);
        size_t k = i + 1;
        for (; k < contour.size() && int(contour[k].y) == cy; ++k)
        {
            const int c = GetDirectionCode(cx, cy, int(contour[k].x), int(contour[k].y));
            // Within a level run the crossing column follows the walk only when it goes east after
            // coming from a lower row, or west after coming from a higher one.
            if ((c == 1 && prevY < cy) || (c == 5 && prevY > cy))
                cx = int(contour[k].x);
        }
        const int lo = std::min(x0, cx), hi = std::max(x0, cx);
        for (int x = lo; x < hi; ++x)
            m_Working.Toggle(x, cy);
        // A run that leaves towards the row it came from is a peak or a dip, not a crossing, so
        // the second flip undoes the first.
        if (k < contour.size() && prevY != cy && int(contour[k].y) == prevY)
            for (int x = lo; x < hi; ++x)
                m_Working.Toggle(x, cy);
        prevY = cy;
        i = k;
    }
    // Contour cells are cleared outright at the end, whatever the flips did to them, so the same
    // outline is not found again.
    for (const OutlineVertex& v : contour)
        m_Working.Clear(int(v.x), int(v.y));
}

void SpriteOutlineGenerator::MakeShape(const ColorRGBA32* pixels, int width, int height, float tolerance,
                                       uint8_t alphaTolerance, bool holeDetection, unsigned extrude, float bias,
                                       int mode)
{
    m_Paths.clear();
    m_Polygon.SetPathCount(0);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    m_Reference.Build(pixels, width, height, alphaTolerance, extrude);
    m_Working.Build(pixels, width, height, alphaTolerance, extrude);

    float total = 0;
    std::vector<OutlineVertex> contour;
    char sign = '+';
    float area = 0;
    while (TraceNextPath(contour, sign, area))
    {
        // Areas are measured between pixel corners, so a 2 x 2 pixel block has exactly 4 and is
        // kept. Skipped regions are already erased from the working mask, and the loop moves on.
        if (std::fabs(area) < 4)
            continue;
        // Gives outer outlines a positive and holes a negative orientation, so that vertex
        // normals, and with them a positive bias, point away from the solid area in both cases.
        if ((sign == '+' && area < 0) || (sign == '-' && area > 0))
            std::reverse(contour.begin(), contour.end());
        area = std::fabs(area);
        if (sign == '-' && !holeDetection)
            continue;
        // A negative tolerance asks for the automatic one and has not been replaced yet. In that
        // case a 100 x 100 image drops holes smaller than 2500.
        if (sign == '-' && area < float(width) * float(height) * 0.25f && tolerance < 0)
            continue;
        OutlinePath path(contour, width, height, sign, area);
        path.Fit(bias);
        // The box is taken from the fitted outline, before simplification, because Simplify may
        // clip to it.
        path.UpdateBounds();
        path.KeepAsSource();
        m_Paths.push_back(std::move(path));
        total += sign == '+' ? area : -area;
    }
    if (tolerance < 0)
        tolerance = ComputeAutoTolerance(m_Paths, total);
    for (OutlinePath& path : m_Paths)
    {
        path.Simplify(tolerance, mode);
        for (OutlineVertex& v : path.GetVertices())
        {
            // Rounding can put vertices in line or on top of each other; GetPath removes those
            // from the copy it returns.
            v.x = RoundHalfUp(v.x);
            v.y = RoundHalfUp(v.y);
        }
    }

    m_Polygon.SetPathCount(m_Paths.size());
    for (size_t i = 0; i < m_Paths.size(); ++i)
    {
        const std::vector<Vector2f> points = GetPath(i);
        Polygon2D::Path& target = m_Polygon.GetPath(i);
        target.assign(points.begin(), points.end());
    }
}

std::vector<Vector2f> SpriteOutlineGenerator::GetPath(size_t index) const
{
    std::vector<Vector2f> points;
    const std::vector<OutlineVertex>& vertices = m_Paths[index].GetVertices();
    points.reserve(vertices.size());
    for (const OutlineVertex& v : vertices)
        points.push_back(Vector2f(v.x, v.y));
    RemoveCollinearPoints(points);
    return points;
}

bool SpriteOutlineGenerator::FindBounds(Rectf& bounds) const
{
    if (m_Paths.empty())
        return false;
    float minX = m_Paths[0].GetMinX(), minY = m_Paths[0].GetMinY();
    float maxX = m_Paths[0].GetMaxX(), maxY = m_Paths[0].GetMaxY();
    for (const OutlinePath& p : m_Paths)
    {
        minX = std::min(minX, p.GetMinX());
        minY = std::min(minY, p.GetMinY());
        maxX = std::max(maxX, p.GetMaxX());
        maxY = std::max(maxY, p.GetMaxY());
    }
    // The union covers the boxes recorded before simplification, not the final vertices. With no
    // paths the caller's rectangle is left as it was.
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

Rectf SpriteOutlineGenerator::GetBounds() const
{
    Rectf bounds(0, 0, 0, 0);
    FindBounds(bounds);
    return bounds;
}

bool SpriteOutlineGenerator::Decompose(DynamicArray<Vector2f>& vertices, DynamicArray<uint32_t>& indices) const
{
    // An image without outlines counts as success and leaves the outputs untouched; Triangulate
    // clears them beforehand for that reason.
    if (m_Paths.empty())
        return true;
    vertices.clear();
    indices.clear();
    Polygon2D contours;
    contours.SetPathCount(0);
    for (size_t i = 0; i < m_Paths.size(); ++i)
    {
        const std::vector<Vector2f> points = GetPath(i);
        if (points.empty())
            continue;
        const size_t index = contours.GetPathCount();
        contours.SetPathCount(index + 1);
        contours.GetPath(index).assign(points.begin(), points.end());
    }
    DynamicArray<Vector2f> points;
    DynamicArray<uint32_t> triangles;
    if (!PolygonTessellator::Triangulate(contours, points, triangles))
        return false;

    // Corners within 1e-5 share the first such vertex; a grid of unit
    // cells finds the candidates without a scan of every vertex.
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells;
    // The cast to 32 bits keeps a negative cy, such as -1, from spilling its sign bits into the
    // half that holds cx.
    auto cellKey = [](int64_t cx, int64_t cy) { return (uint64_t(cx) << 32) ^ uint64_t(uint32_t(cy)); };
    indices.reserve(triangles.size());
    for (uint32_t t : triangles)
    {
        const Vector2f& p = points[t];
        const int64_t cx = int64_t(std::floor(p.x)), cy = int64_t(std::floor(p.y));
        uint32_t found = UINT32_MAX;
        // The neighbouring cells are searched too, since two corners at 2.999999 and 3.000001
        // match but fall into cells 2 and 3. The lowest matching index wins, whatever the order of
        // the cells.
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
            {
                auto it = cells.find(cellKey(cx + dx, cy + dy));
                if (it == cells.end())
                    continue;
                for (uint32_t k : it->second)
                    if (k < found && std::fabs(vertices[k].x - p.x) <= 1e-5f && std::fabs(vertices[k].y - p.y) <= 1e-5f)
                        found = k;
            }
        if (found == UINT32_MAX)
        {
            found = uint32_t(vertices.size());
            vertices.push_back(p);
            cells[cellKey(cx, cy)].push_back(found);
        }
        indices.push_back(found);
    }
    // Rounding comes after the merging, so it does not decide which corners are shared; the
    // indices stay valid.
    for (Vector2f& v : vertices)
    {
        v.x = RoundHalfUp(v.x);
        v.y = RoundHalfUp(v.y);
    }
    return true;
}

bool SpriteOutlineGenerator::Triangulate(DynamicArray<Vector2f>& points, DynamicArray<uint32_t>& indices) const
{
    points.clear();
    indices.clear();
    return Decompose(points, indices);
}
