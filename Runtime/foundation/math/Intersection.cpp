/*
 * Computes bounds, clips polygons and answers overlap and ray queries for boxes, planes, spheres
 * and triangles. Box tests work from centre and extent, while clipping and merging work from
 * minimum and maximum corners. Planes keep the side where the signed distance is zero or more, and
 * the culling tests, the polygon clipper and the extracted projection planes share that
 * convention. Frustum functions pass around eight corners in one fixed order, the z = -1 face
 * first, and index into it directly. ClipPolygonCore does the clipping for both the projected
 * bounds and the frustum-to-box clip.
 */
#include "Runtime/foundation/math/Intersection.h"

#include <algorithm>
#include <vector>
#include <cmath>

#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/foundation/math/Vector4.h"

namespace
{

// Projects through m; (0, 0, 0) when |w| <= 1e-7.
Vector3f ProjectPoint(const Matrix4x4f& m, const Vector3f& p)
{
    Vector3f out;
    if (!m.PerspectiveMultiplyPoint3(p, out))
        return Vector3f::zero;
    return out;
}

// Gives the half size of the axis-aligned box around a rotated one. Corners take each extent with
// either sign, so the farthest reach along an axis is the sum of the absolute products.
void AbsMatrixTimesExtent(const Matrix3x3f& r, const Vector3f& e, Vector3f& out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(r.Get(i, 0)) * e.x + std::fabs(r.Get(i, 1)) * e.y + std::fabs(r.Get(i, 2)) * e.z;
}

// The radius is the box's reach along the normal, so dist + radius is the distance of its most
// forward corner. Both terms scale with the normal's length, so the normal need not be unit
// length. A box that just touches the plane is not behind it.
bool IsBehindPlane(const AABB& box, const Plane& p)
{
    const Vector3f& n = p.normal;
    const float dist = Dot(n, box.m_Center) + p.distance;
    const float radius =
        std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
    return dist + radius < 0.0f;
}

double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of a 4x4 given by rows.
double Det4(const double m[4][4])
{
    // Cofactor expansion along row 0: each entry multiplies the 3x3 determinant left after
    // removing its row and column, with signs +, -, +, -.
    double det = 0.0;
    for (int col = 0; col < 4; ++col)
    {
        double minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (c != col)
                    minor[k++] = m[r][c];
        const double sub =
            Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
        det += ((col & 1) ? -1.0 : 1.0) * m[0][col] * sub;
    }
    return det;
}
} // namespace

bool MinMaxAABB::IsEmpty() const
{
    return (m_Min.x == kInfinity && m_Min.y == kInfinity && m_Min.z == kInfinity) ||
           (m_Max.x == -kInfinity && m_Max.y == -kInfinity && m_Max.z == -kInfinity);
}

// The first point added to an empty box becomes both corners, because the initial infinities lose
// every comparison.
void MinMaxAABB::Encapsulate(const Vector3f& p)
{
    m_Min = Min(m_Min, p);
    m_Max = Max(m_Max, p);
}

void MinMaxAABB::GetVertices(Vector3f out[8]) const
{
    out[0].Set(m_Min.x, m_Min.y, m_Min.z);
    out[1].Set(m_Max.x, m_Min.y, m_Min.z);
    out[2].Set(m_Max.x, m_Max.y, m_Min.z);
    out[3].Set(m_Min.x, m_Max.y, m_Min.z);
    out[4].Set(m_Min.x, m_Min.y, m_Max.z);
    out[5].Set(m_Max.x, m_Min.y, m_Max.z);
    out[6].Set(m_Max.x, m_Max.y, m_Max.z);
    out[7].Set(m_Min.x, m_Max.y, m_Max.z);
}

// Clamps the offset from the centre on each axis and sums the squares of what was cut off. With
// extents of 1 and an offset of (3, 0, -2), the cuts are 2 and -1, so the squared distance is 5.
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f d = p - box.m_Center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        if (d[i] < -e)
        {
            const float delta = d[i] + e;
            sum += delta * delta;
            d[i] = -e;
        }
        else if (d[i] > e)
        {
            const float delta = d[i] - e;
            sum += delta * delta;
            d[i] = e;
        }
    }
    // Nothing was cut off, so p is returned as given instead of being rebuilt from centre plus
    // offset, which could round differently.
    if (sum == 0.0f)
    {
        outPoint = p;
        outSqrDistance = 0.0f;
        return;
    }
    outPoint = box.m_Center + d;
    outSqrDistance = sum;
}

float CalculateSqrDistance(const Vector3f& p, const AABB& box)
{
    Vector3f closest;
    float sqr;
    CalculateClosestPoint(p, box, closest, sqr);
    return sqr;
}

void MergeMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    MinMaxAABB result;
    if (!a.IsEmpty())
        result = a;
    // An empty b must be skipped: its corners are infinite, and encapsulating them would stretch
    // the result to infinity. Building into a local also lets out be the same object as a or b.
    if (!b.IsEmpty())
    {
        result.Encapsulate(b.m_Max);
        result.Encapsulate(b.m_Min);
    }
    out = result;
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f& e = box.m_Extent;
    Vector3f extent;
    // The matrix is stored by columns, so m[i], m[4 + i] and m[8 + i] form row i. The translation
    // in m[12..14] moves the centre but must not affect the extent.
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m[i]) * e.x + std::fabs(m[4 + i]) * e.y + std::fabs(m[8 + i]) * e.z;
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(rotation, r);
    Vector3f extent;
    AbsMatrixTimesExtent(r, box.m_Extent, extent);
    out.m_Center = r.MultiplyPoint3(box.m_Center) + position;
    out.m_Extent = extent;
}

// Undoes the rotate-then-translate of TransformAABB by subtracting the position first and then
// rotating by the conjugate, which is the inverse for a unit quaternion. The result encloses the
// rotated box, so a round trip can return a larger box than it started with.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix(Conjugate(rotation), r);
    Vector3f extent;
    AbsMatrixTimesExtent(r, box.m_Extent, extent);
    out.m_Center = r.MultiplyPoint3(box.m_Center - position);
    out.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f corners[8];
    box.GetVertices(corners);
    MinMaxAABB bounds;
    for (const Vector3f& c : corners)
        bounds.Encapsulate(m.MultiplyPoint3(c));
    out = bounds.ToAABB();
}

void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8])
{
    // Corners 0 to 3 lie on the z = -1 face and 4 to 7 repeat the same x and y at z = +1.
    // CalculateSubFrustumCorners and the face indices in ClipFrustumAndExtendToBox depend on this
    // order.
    static const float kCorners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        outCorners[i] = ProjectPoint(clipToWorld, Vector3f(kCorners[i]));
}

// Corners i and i + 4 are the ends of one side edge, so a and b pick two points along it: 0 is the
// first face and 1 the second. The local result lets out be the same array as corners.
void CalculateSubFrustumCorners(const Vector3f corners[8], float a, float b, Vector3f out[8])
{
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        result[i] = corners[i] * (1.0f - a) + corners[i + 4] * a;
        result[i + 4] = corners[i] * (1.0f - b) + corners[i + 4] * b;
    }
    std::copy(result, result + 8, out);
}

void GetSpotLightPyramidPoints(float range, float cotan, const Matrix4x4f& m, Vector3f out[5])
{
    // The cotangent is range over half width, so a cotangent of 1 (a 45 degree half angle) gives a
    // base as far from the axis as it is from the apex.
    const float w = range / cotan;
    out[0] = m.GetPosition();
    out[1] = m.MultiplyPoint3(Vector3f(-w, -w, range));
    out[2] = m.MultiplyPoint3(Vector3f(w, -w, range));
    out[3] = m.MultiplyPoint3(Vector3f(w, w, range));
    out[4] = m.MultiplyPoint3(Vector3f(-w, w, range));
}

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f& c0 = corners[0];
    const Vector3f& c3 = corners[3];
    const Vector3f& c5 = corners[5];
    const Vector3f& c7 = corners[7];

    // Corners 5 and 7 are diagonally opposite on the z = +1 face, so this is the smallest sphere
    // holding both. It is accepted when corners 0 and 3 fall inside too, which happens when that
    // face is wide compared with the depth.
    Vector3f center = (c5 + c7) * 0.5f;
    float sqrRadius = SqrMagnitude(c5 - center);
    if (SqrMagnitude(c0 - center) <= sqrRadius && SqrMagnitude(c3 - center) <= sqrRadius)
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return;
    }
    center = (c0 + c3) * 0.5f;
    sqrRadius = SqrMagnitude(c0 - center);
    if (SqrMagnitude(c5 - center) <= sqrRadius && SqrMagnitude(c7 - center) <= sqrRadius)
    {
        outCenter = center;
        outRadius = std::sqrt(sqrRadius);
        return;
    }
    // Neither two-point sphere was enough, so the sphere is put through the four sample corners.
    const Vector3f points[4] = {c0, c3, c5, c7};
    CalculateCircumsphere(points, outCenter, outRadius);
}

// A point on the sphere satisfies s = 2(cx * x + cy * y + cz * z) + k, where s is its squared
// length and k = r^2 - |c|^2. Four points give four linear equations, solved with Cramer's rule.
// The points must not be coplanar, since detA is then zero and each result is divided by it.
void CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    double a[4][4], dx[4][4], dy[4][4], dz[4][4], c[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const double x = points[i].x, y = points[i].y, z = points[i].z;
        const double s = x * x + y * y + z * z;
        const double rowA[4] = {x, y, z, 1}, rowX[4] = {s, y, z, 1}, rowY[4] = {x, s, z, 1}, rowZ[4] = {x, y, s, 1},
                     rowC[4] = {s, x, y, z};
        for (int k = 0; k < 4; ++k)
        {
            a[i][k] = rowA[k];
            dx[i][k] = rowX[k];
            dy[i][k] = rowY[k];
            dz[i][k] = rowZ[k];
            c[i][k] = rowC[k];
        }
    }
    const float detA = (float)Det4(a);
    const float detX = (float)Det4(dx);
    const float detY = (float)Det4(dy);
    const float detZ = (float)Det4(dz);
    const float detC = (float)Det4(c);
    outCenter = Vector3f((float)(detX * 0.5 / detA), (float)(detY * 0.5 / detA), (float)(detZ * 0.5 / detA));
    // k equals -detC / detA: moving s from the last column to the first takes three swaps, which
    // flips the sign.
    outRadius = std::sqrt(SqrMagnitude(outCenter) - detC / detA);
}

// Solves n.(p0 + dir * t) + d = 0 for t. With normal (0, 1, 0), distance -2 and a segment from y =
// 0 to y = 4, t is 2 / 4 = 0.5. The 1e-6 limit applies to the unscaled dot product, so a very
// short segment can count as parallel even when it crosses. outPoint is written only on success.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f dir = p1 - p0;
    const float denom = Dot(plane.normal, dir);
    if (std::fabs(denom) < 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, p0) - plane.distance) / denom;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + dir * t;
    return true;
}

namespace
{
// The clip with int counts; the byte form and the projected bounds share it.
// The output holds at most n + n / 2 + 1 vertices, the crossings at most n.
int ClipPolygonCore(int n, const Vector3f* vertices, const Plane& plane, Vector3f* outVertices, int& intersectionCount,
                    Vector3f* intersections)
{
    if (n <= 2)
        return 0;
    // A vertex exactly on the plane counts as in front and is kept.
    auto behind = [&](int i) { return plane.GetDistanceToPoint(vertices[i]) < 0.0f; };
    int emitted = 0;
    bool curBehind = behind(0);
    // Walks the closed outline, each edge deciding whether its end vertex and a crossing are
    // emitted. A quad with one corner behind gives five vertices: the three kept corners and two
    // crossings. An edge with both ends behind emits nothing.
    for (int i = 0; i < n; ++i)
    {
        const int next = (i + 1) % n;
        const bool nextBehind = behind(next);
        Vector3f crossing;
        if (!curBehind && !nextBehind)
            outVertices[emitted++] = vertices[next];
        else if (!curBehind && nextBehind)
        {
            if (IntersectSegmentPlane(vertices[i], vertices[next], plane, crossing))
            {
                outVertices[emitted++] = crossing;
                intersections[intersectionCount++] = crossing;
            }
        }
        else if (curBehind && !nextBehind)
        {
            if (IntersectSegmentPlane(vertices[i], vertices[next], plane, crossing))
            {
                outVertices[emitted++] = crossing;
                intersections[intersectionCount++] = crossing;
            }
            outVertices[emitted++] = vertices[next];
        }
        // The end of this edge starts the next one, so each vertex is classified once more only
        // when the loop wraps round.
        curBehind = nextBehind;
    }
    return emitted;
}
} // namespace

// outCount is overwritten, while intersectionCount is appended to, so a caller can gather the
// crossings of several polygons by zeroing it once beforehand. Returns false when nothing is left
// in front.
bool ClipPolygonByPlane(uint8_t n, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& intersectionCount, Vector3f* intersections)
{
    // Byte counts: the caller's buffers hold 256 entries; anything the count
    // cannot describe is dropped rather than written past them.
    Vector3f clipped[256 + 128 + 1];
    Vector3f crossings[256];
    int crossingCount = 0;
    int emitted = ClipPolygonCore(n, vertices, plane, clipped, crossingCount, crossings);
    emitted = std::min(emitted, 255);
    std::copy(clipped, clipped + emitted, outVertices);
    for (int i = 0; i < crossingCount && intersectionCount < 255; ++i)
        intersections[intersectionCount++] = crossings[i];
    outCount = (uint8_t)emitted;
    return emitted != 0;
}

void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                     const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    // Sized for the input rather than fixed capacities, so any number of
    // polygons and vertices is clipped whole.
    int total = 0, largest = 0;
    for (int p = 0; p < polygonCount; ++p)
    {
        total += counts[p];
        largest = std::max(largest, (int)counts[p]);
    }
    // A polygon of n >= 3 vertices can yield n + n / 2 + 1, which is at most 2n (5 of 6 for a
    // triangle), and smaller ones yield none. Twice the total is therefore enough, and the extra
    // entry keeps the vector from being empty.
    std::vector<Vector3f> clipped((size_t)total * 2 + 1);
    std::vector<Vector3f> crossings((size_t)largest + 1);
    int written = 0;
    const Vector3f* src = vertices;
    for (int p = 0; p < polygonCount; ++p)
    {
        // Restarting at zero for each polygon is what lets the crossings buffer be sized for the
        // largest polygon instead of the sum.
        int crossingCount = 0; // not used here
        written += ClipPolygonCore(counts[p], src, plane, clipped.data() + written, crossingCount, crossings.data());
        src += counts[p];
    }
    // Projection comes after clipping, so input vertices behind the plane never reach the division
    // by w.
    for (int i = 0; i < written; ++i)
    {
        const Vector3f q = ProjectPoint(m, clipped[(size_t)i]);
        bounds.Encapsulate(q);
    }
    // z is left unclamped. Bounds that lie wholly past one side come out inverted: x from 2 to 3
    // ends with minimum 2 and maximum 1. Bounds that are still empty keep their infinities and
    // stay empty.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

// Starts from the six frustum faces and cuts them by one box plane after another, reading from one
// buffer and writing to the other. The surviving vertices are then pushed back along the direction
// to where they leave the box. If a plane removes everything, out is left as it was.
void ClipFrustumAndExtendToBox(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                               DynamicArray<Vector3f>& out)
{
    static const int kQuads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4},
                                     {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // The normals point into the box, so the front side that clipping keeps is the inside.
    const Plane planes[6] = {
        Plane(Vector3f(0, 1, 0), -box.m_Min.y), Plane(Vector3f(0, -1, 0), box.m_Max.y),
        Plane(Vector3f(1, 0, 0), -box.m_Min.x), Plane(Vector3f(-1, 0, 0), box.m_Max.x),
        Plane(Vector3f(0, 0, 1), -box.m_Min.z), Plane(Vector3f(0, 0, -1), box.m_Max.z),
    };

    // Polygons as byte counts plus packed vertices, in two alternating stack
    // buffers; a frustum stays far below these capacities.
    const int kMaxVerts = 256, kMaxPolys = 128;
    Vector3f verts[2][kMaxVerts];
    uint8_t counts[2][kMaxPolys];
    int polyCount[2] = {0, 0};
    int vertCount[2] = {0, 0};
    for (const auto& quad : kQuads)
    {
        counts[0][polyCount[0]++] = 4;
        for (int k : quad)
            verts[0][vertCount[0]++] = corners[k];
    }

    int cur = 0;
    for (int p = 0; p < 6; ++p)
    {
        const int dst = 1 - cur;
        polyCount[dst] = 0;
        vertCount[dst] = 0;
        Vector3f crossings[256];
        // Reset per plane, not per face: the cuts of all faces by one plane are gathered together.
        uint8_t crossingCount = 0;
        int offset = 0;
        for (int i = 0; i < polyCount[cur]; ++i)
        {
            const uint8_t n = counts[cur][i];
            uint8_t outCount = 0;
            // A clip emits at most two vertices per edge; stop before the buffers fill.
            if (crossingCount + n > 255 || vertCount[dst] + 2 * n >= kMaxVerts || polyCount[dst] + 2 > kMaxPolys)
                break;
            if (ClipPolygonByPlane(n, verts[cur] + offset, planes[p], outCount, verts[dst] + vertCount[dst],
                                   crossingCount, crossings))
            {
                counts[dst][polyCount[dst]++] = outCount;
                vertCount[dst] += outCount;
            }
            offset += n;
        }
        // Cutting leaves the solid open at the plane, so the crossings are added as another
        // polygon for the remaining planes to clip. After the last plane that is unnecessary, as
        // the same points are already in the clipped faces.
        if (crossingCount != 0 && p < 5 && vertCount[dst] + crossingCount <= kMaxVerts)
        {
            counts[dst][polyCount[dst]++] = crossingCount;
            std::copy(crossings, crossings + crossingCount, verts[dst] + vertCount[dst]);
            vertCount[dst] += crossingCount;
        }
        cur = dst;
        if (polyCount[cur] == 0)
            return;
    }

    out.reserve(out.size() + (size_t)vertCount[cur] * 2);
    for (int i = 0; i < vertCount[cur]; ++i)
    {
        const Vector3f& v = verts[cur][i];
        out.push_back(v);
        // Slab test for the ray v - direction * t, with tMax shrinking to the exit from the box.
        // For direction (0, -1, 0), a box from y = 0 to 10 and v at y = 4, the y axis gives -4 and
        // 6, so the exit point is at y = 10.
        float tMin = 0.0f, tMax = 1e30f;
        bool rejected = false;
        for (int axis = 2; axis >= 0 && !rejected; --axis)
        {
            const float d = direction[axis];
            if (d < -1e-10f || d > 1e-10f)
            {
                // Divided by -d because the ray runs against the direction.
                const float t1 = (box.m_Min[axis] - v[axis]) / -d;
                const float t2 = (box.m_Max[axis] - v[axis]) / -d;
                const float lo = std::min(t1, t2), hi = std::max(t1, t2);
                if (lo > tMax || hi < tMin)
                    rejected = true;
                else
                {
                    tMin = std::max(tMin, lo);
                    tMax = std::min(tMax, hi);
                }
            }
            else if (v[axis] < box.m_Min[axis] || v[axis] > box.m_Max[axis])
                rejected = true;
        }
        // Clipped vertices often lie on the box surface, where rounding can put them slightly
        // outside and reject the ray. The vertex itself has already been added, so just the
        // extended point is left out.
        if (!rejected)
            out.push_back(v - direction * tMax);
    }
}

// Boxes that merely touch do not overlap: with centres 2 apart and extents of 1 the test is 2 < 2.
// The negated comparison also makes a NaN count as no overlap.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Differs from IntersectAABBAABB in accepting touching boxes, while a NaN still gives false.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(b.m_Center[i] - a.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Comparing squares avoids a square root. The comparison is strict, so a sphere of radius 0 does
// not intersect even when its centre is inside the box.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistance(sphere.center, box) < sphere.radius * sphere.radius;
}

// Rejects a box only when it is wholly behind a single plane. A box outside the volume near an
// edge or corner may be behind no one plane and still pass, so true means possibly visible. With
// no planes the result is true.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
        if (IsBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

// Bit i of the mask enables plane i, and the loop ends once bit passes the highest one set. A mask
// of 0x5 tests planes 0 and 2 and stops at bit 8; a mask of 0 tests nothing and returns true. Bit
// 31 is not examined.
bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (uint32_t i = 0, bit = 1; i < 31 && bit <= mask; ++i, bit <<= 1)
        if ((mask & bit) != 0 && IsBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box)
{
    // The low planeCount bits are set, so 3 planes give 0x7. Shifting a 32-bit value by 32 or more
    // is undefined, hence the cap, and planes past the first 31 are not tested.
    uint32_t mask;
    if (planeCount == 6)
        mask = 0x3F;
    else if (planeCount < 1)
        mask = 0;
    else
        mask = planeCount >= 31 ? 0x7FFFFFFFu : ((1u << planeCount) - 1u);
    return IntersectAABBPlaneBoundsMasked(box, planes, mask);
}

// Returns the smallest distance among the planes that p is behind: signed distances of -1 and -3
// give 1. Zero means p is behind none of them. The value is a true length only for unit normals.
float CalculateDistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int planeCount)
{
    float nearest = -kInfinity;
    bool any = false;
    for (int i = 0; i < planeCount; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        if (d < 0.0f)
        {
            any = true;
            nearest = std::max(nearest, d);
        }
    }
    return any ? -nearest : 0.0f;
}

// Intersects the ray's intervals between each pair of box faces. From x = 0 along +x, a box
// centred at 5 with extent 1 gives near 4 and far 6. Distances are in multiples of the direction's
// length, and the outputs are written only on a hit.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outNear, float& outFar)
{
    float tNear = -kInfinity, tFar = kInfinity;
    for (int i = 0; i < 3; ++i)
    {
        // A zero component gives an infinite inverse. With the origin strictly between the two
        // faces, t1 and t2 become opposite infinities and the axis puts no limit on the ray.
        const float inv = 1.0f / ray.direction[i];
        const float rel = box.m_Center[i] - ray.origin[i];
        const float t1 = inv * (rel - box.m_Extent[i]);
        const float t2 = inv * (rel + box.m_Extent[i]);
        const float tMaxAxis = std::max(t1, t2), tMinAxis = std::min(t1, t2);
        // Comparisons with NaN are false: a NaN leaves the bounds unchanged.
        if (tMaxAxis < tFar)
            tFar = tMaxAxis;
        if (tMinAxis > tNear)
            tNear = tMinAxis;
        if (tNear > tFar || tFar < 0.0f)
            return false;
    }
    // tNear is negative when the ray starts inside the box, since only boxes entirely behind the
    // origin are rejected.
    outNear = tNear;
    outFar = tFar;
    return true;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outNear)
{
    float tFar;
    return IntersectRayAABB(ray, box, outNear, tFar);
}

// Möller-Trumbore test: solves for the distance and the weights u and v of b and c without
// computing the triangle's plane first. Both windings are hit, because det is compared by absolute
// value. outT is written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a, e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // A det near zero means the ray is parallel to the triangle or the triangle has almost no
    // area; dividing by it would give meaningless weights.
    if (std::fabs(det) < 1e-6f)
        return false;
    const float inv = 1.0f / det;
    const Vector3f t = ray.origin - a;
    const float u = inv * Dot(t, p);
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(t, e1);
    const float v = inv * Dot(ray.direction, q);
    // The weight of a is 1 - u - v, so u + v above 1 puts the point beyond the edge from b to c.
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float dist = inv * Dot(e2, q);
    if (dist < 0.0f)
        return false;
    outT = dist;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

// A parallel ray leaves outT unchanged, but a plane at or behind the origin returns false with
// outT already set to the zero or negative distance.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float denom = Dot(plane.normal, ray.direction);
    if (std::fabs(denom) < 1e-6f)
        return false;
    outT = (-Dot(plane.normal, ray.origin) - plane.distance) / denom;
    return outT > 0.0f;
}

float CalculateTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// A point is inside the clip volume when -w <= x <= w, and likewise for y and z. Each inequality
// is a plane: x >= -w becomes (row 3 + row 0).p >= 0, so the front sides face inwards as the
// culling tests expect.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    Vector4f row[4];
    for (int i = 0; i < 4; ++i)
        row[i] = Vector4f(m[i], m[4 + i], m[8 + i], m[12 + i]);
    const Vector4f p[6] = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
                           row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    for (int i = 0; i < 6; ++i)
    {
        const Vector3f n(p[i].x, p[i].y, p[i].z);
        const float len = Magnitude(n);
        // The distance is divided by the same length as the normal. Scaling just one of them would
        // move the plane.
        planes[i] = Plane(n / len, p[i].w / len);
    }
}
