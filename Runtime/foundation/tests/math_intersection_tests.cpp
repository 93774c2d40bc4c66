// Geometry helpers: boundary behaviour of boxes, planes, rays and clipping.
#include "Runtime/foundation/math/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Built from centre and extent, so it reaches from -1 to 1 on each axis and its sides are 2 long.
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(GeometryBoxes, PointOnFaceIsInsideWithZeroDistance)
{
    // The point has x = 1, exactly on a face. It is its own closest point, so the results are
    // compared exactly.
    const Vector3f onFace(1, 0.5f, -0.25f);
    Vector3f closest;
    float sqr = -1;
    CalculateClosestPoint(onFace, kUnitBox, closest, sqr);
    EXPECT_EQ(closest, onFace);
    EXPECT_EQ(sqr, 0.0f);
    EXPECT_EQ(CalculateSqrDistance(onFace, kUnitBox), 0.0f);
    EXPECT_TRUE(kUnitBox.IsInside(onFace));

    // Each coordinate is clamped to the box on its own: (3, -2, 0) becomes (1, -1, 0), and the
    // squared distance is 2 * 2 + 1 * 1 = 5.
    CalculateClosestPoint(Vector3f(3, -2, 0), kUnitBox, closest, sqr);
    EXPECT_EQ(closest, Vector3f(1, -1, 0));
    EXPECT_EQ(sqr, 5.0f);
}

TEST(GeometryBoxes, TouchingBoxesAndSpheres)
{
    // This box starts at x = 1, where the unit box ends. The plain test wants a real overlap and
    // rejects shared faces; the inclusive one accepts them.
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnitBox, touching));
    EXPECT_TRUE(IntersectAABBAABB(kUnitBox, AABB(Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1))));
    // Squared distance equal to radius squared: no intersection.
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.01f)));
}

TEST(GeometryBoxes, MergeTreatsEitherInfiniteCornerAsEmpty)
{
    // A default-constructed box is the empty one, and merging it with another box must return the
    // other unchanged.
    const MinMaxAABB empty;
    const MinMaxAABB b(Vector3f(-1, 2, 3), Vector3f(4, 5, 6));
    MinMaxAABB out;
    MergeMinMaxAABB(empty, b, out);
    EXPECT_EQ(out.m_Min, b.m_Min);
    EXPECT_EQ(out.m_Max, b.m_Max);
    MergeMinMaxAABB(empty, empty, out);
    EXPECT_TRUE(out.IsEmpty());
    const float inf = std::numeric_limits<float>::infinity();
    // Just the minimum is infinite here. A plain per-component merge would let the leftover
    // maximum of 9 into the result, so the empty box has to be skipped as a whole.
    const MinMaxAABB halfEmpty(Vector3f(inf, inf, inf), Vector3f(9, 9, 9));
    EXPECT_TRUE(halfEmpty.IsEmpty());
    MergeMinMaxAABB(halfEmpty, b, out);
    EXPECT_EQ(out.m_Max, b.m_Max);
}

TEST(GeometryBoxes, TransformFormsAgree)
{
    Matrix4x4f m;
    // The quaternion's length is only close to 1, which does no harm since both forms receive the
    // same matrix. The uneven scale and the off-centre box make swapped axes visible.
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.2f, 0.3f, 0.1f, 0.927f), Vector3f(2, 1, 0.5f));
    const AABB box(Vector3f(0.5f, -1, 2), Vector3f(1, 2, 3));
    AABB fast, slow;
    TransformAABB(box, m, fast);
    TransformAABBSlow(box, m, slow);
    ExpectNear(fast.m_Center, slow.m_Center);
    ExpectNear(fast.m_Extent, slow.m_Extent);

    // Rotation form followed by its inverse gives a box that holds the original.
    const Quaternionf q(0, 0.7071068f, 0, 0.7071068f);
    AABB rotated, back;
    // The rotation is 90 degrees about y, taking the centre (0.5, -1, 2) to (2, -1, -0.5) before
    // the offset of 5, and swapping the x and z extents. A quarter turn keeps the box tight, so
    // the inverse returns the original; at other angles the box would grow.
    TransformAABB(box, Vector3f(5, 0, 0), q, rotated);
    ExpectNear(rotated.m_Center, Vector3f(5 + 2, -1, -0.5f));
    ExpectNear(rotated.m_Extent, Vector3f(3, 2, 1));
    InverseTransformAABB(rotated, Vector3f(5, 0, 0), q, back);
    ExpectNear(back.m_Center, box.m_Center);
    ExpectNear(back.m_Extent, box.m_Extent);
}

TEST(GeometryPlanes, BoxPlaneBoundaryAndMasks)
{
    // Box touching the plane x >= 1 from behind: distance 0 + extent 1 - 1 = 0.
    const Plane p(Vector3f(1, 0, 0), -1);
    EXPECT_TRUE(IntersectAABBPlaneBounds(kUnitBox, &p, 1));
    // Moving the plane by 0.01 gives 0 + 1 - 1.01 = -0.01, so the whole box is now behind it.
    const Plane far(Vector3f(1, 0, 0), -1.01f);
    EXPECT_FALSE(IntersectAABBPlaneBounds(kUnitBox, &far, 1));
    // With no planes to test, by count or by mask, nothing can reject the box.
    EXPECT_TRUE(IntersectAABBPlaneBounds(kUnitBox, &far, 0));
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(kUnitBox, &far, 0));
    // Bit i of the mask selects plane i. Mask 1 tests the first plane, which the box passes with 0
    // + 1 + 5 = 6, and mask 2 tests the second, which rejects it.
    const Plane two[2] = {Plane(Vector3f(0, 1, 0), 5), far};
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(kUnitBox, two, 1));
    EXPECT_FALSE(IntersectAABBPlaneBoundsMasked(kUnitBox, two, 2));
    EXPECT_FALSE(TestPlanesAABB(two, 2, kUnitBox));
    EXPECT_TRUE(TestPlanesAABB(two, 1, kUnitBox));
}

TEST(GeometryPlanes, DistanceOutsidePlanes)
{
    const Plane planes[3] = {Plane(Vector3f(1, 0, 0), 0), Plane(Vector3f(0, 1, 0), -5), Plane(Vector3f(0, 0, 1), -100)};
    EXPECT_EQ(CalculateDistanceOutsidePlanes(Vector3f(1, 0, 0), planes, 1), 0.0f);
    // The point is in front of the first plane, 5 behind the second and 100 behind the third; the
    // result is 5, as a positive number, and not the largest distance. A point in front of all
    // three, as in the next check, gives 0.
    EXPECT_EQ(CalculateDistanceOutsidePlanes(Vector3f(1, 0, 0), planes, 3), 5.0f);
    EXPECT_EQ(CalculateDistanceOutsidePlanes(Vector3f(1, 10, 200), planes, 3), 0.0f);
    EXPECT_EQ(CalculateDistanceOutsidePlanes(Vector3f(-7, 0, 0), planes, 0), 0.0f);
}

TEST(GeometryFrustum, CornersAndDegenerateW)
{
    Matrix4x4f proj;
    // At 90 degrees with aspect 1 the half width equals the depth, so the corners lie at 1 on the
    // near plane and at 10 on the far plane. The view looks along negative z.
    proj.SetPerspective(90, 1, 1, 10);
    Matrix4x4f clipToWorld = proj;
    ASSERT_TRUE(clipToWorld.Invert_Full());
    Vector3f c[8];
    CalculateFrustumCorners(clipToWorld, c);
    // Corners 0 to 3 are on the near plane and 4 to 7 on the far plane, with corner i + 4 on the
    // same edge as corner i.
    ExpectNear(c[0], Vector3f(-1, -1, -1));
    ExpectNear(c[2], Vector3f(1, 1, -1));
    ExpectNear(c[6], Vector3f(10, 10, -10), 1e-3f);

    // This matrix turns each corner into one with w = 0, where the perspective division has no
    // result; the corners must come out as zero.
    Matrix4x4f zeroW;
    zeroW.SetZero();
    zeroW[0] = 1;
    CalculateFrustumCorners(zeroW, c);
    for (const Vector3f& v : c)
        EXPECT_EQ(v, Vector3f::zero);

    Vector3f sub[8];
    // The corners are computed again because the check above overwrote them with zeros.
    CalculateFrustumCorners(clipToWorld, c);
    // The two fractions run along each edge from near to far, so 0.5 puts the new near corners
    // halfway and 1 keeps the far ones.
    CalculateSubFrustumCorners(c, 0.5f, 1.0f, sub);
    ExpectNear(sub[0], (c[0] + c[4]) * 0.5f);
    ExpectNear(sub[4], c[4]);

    Vector3f center;
    float radius;
    CalculateFrustumBoundingSphere(c, center, radius);
    // The sample takes corners from both the near and the far plane, with a small tolerance for
    // rounding.
    for (int i : {0, 3, 5, 7})
        EXPECT_LE(Magnitude(c[i] - center), radius + 1e-3f);
}

TEST(GeometryFrustum, Circumsphere)
{
    // All four points are 1 away from the origin, and the last lies off the plane of the first
    // three. Four points in one plane would not fix a single sphere.
    const Vector3f pts[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f center;
    float radius;
    CalculateCircumsphere(pts, center, radius);
    ExpectNear(center, Vector3f::zero);
    EXPECT_NEAR(radius, 1.0f, 1e-5f);
}

TEST(GeometryFrustum, SpotPyramidUsesMatrixAsItIs)
{
    Matrix4x4f m;
    m.SetScale(2, 2, 2);
    m.SetPosition(Vector3f(1, 0, 0));
    Vector3f pts[5];
    GetSpotLightPyramidPoints(4, 2, m, pts);
    EXPECT_EQ(pts[0], Vector3f(1, 0, 0));
    // Before the matrix is applied this corner is (-2, -2, 4). Scaling by 2 and moving by 1 along
    // x gives (-3, -4, 8), so the scale in the matrix reaches the result.
    ExpectNear(pts[1], Vector3f(1 - 4, -4, 8));
    ExpectNear(pts[3], Vector3f(1 + 4, 4, 8));
}

TEST(GeometryClipping, ClipPolygonByPlaneCases)
{
    const Plane p(Vector3f(1, 0, 0), 0);
    const Vector3f square[4] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 1, 0), Vector3f(1, 1, 0)};
    Vector3f out[8], crossings[8];
    // The count starts at 9 so that the check for 0 below proves it was written even when the call
    // fails.
    uint8_t outCount = 9, crossingCount = 0;

    // Fewer than three vertices are not a polygon and are rejected.
    EXPECT_FALSE(ClipPolygonByPlane(2, square, p, outCount, out, crossingCount, crossings));
    EXPECT_EQ(outCount, 0);

    // Wholly in front: same vertices, starting at vertex 1.
    EXPECT_TRUE(ClipPolygonByPlane(4, square, p, outCount, out, crossingCount, crossings));
    // The clipper walks the edges and emits the end point of each, which is why the output begins
    // with vertex 1 and ends with vertex 0.
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(out[0], square[1]);
    EXPECT_EQ(out[3], square[0]);
    EXPECT_EQ(crossingCount, 0);

    // Wholly behind.
    const Plane back(Vector3f(-1, 0, 0), 0.5f);
    EXPECT_FALSE(ClipPolygonByPlane(4, square, back, outCount, out, crossingCount, crossings));
    EXPECT_EQ(outCount, 0);

    // A vertex exactly on the plane is kept; a crossing is collected.
    const Vector3f tri[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(-1, 1, 0)};
    crossingCount = 3; // appended after what the caller already collected
    EXPECT_TRUE(ClipPolygonByPlane(3, tri, p, outCount, out, crossingCount, crossings));
    // The on-plane vertex comes back both as the crossing of the edge into it and as itself.
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(out[0], tri[1]);
    EXPECT_EQ(out[2], tri[0]);
    EXPECT_EQ(out[3], tri[0]);
    EXPECT_EQ(crossingCount, 5);
}

TEST(GeometryClipping, ProjectedBoundsClampToScreen)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-10, 10, -10, 10, 0.1f, 100);
    // The distance to this plane is -z - 0.1, so points with z below -0.1 are in front; the quads
    // at z = -5 are not clipped.
    const Plane nearPlane(Vector3f(0, 0, -1), -0.1f);
    const Vector3f quad[4] = {Vector3f(-1, -1, -5), Vector3f(1, -1, -5), Vector3f(1, 1, -5), Vector3f(-1, 1, -5)};
    const uint8_t counts[1] = {4};
    MinMaxAABB bounds;
    CalculateProjectedPolygonBounds(quad, counts, 1, nearPlane, ortho, bounds);
    // The projection maps 10 units to 1, so an edge at 1 lands at 0.1.
    EXPECT_NEAR(bounds.m_Min.x, -0.1f, 1e-5f);
    EXPECT_NEAR(bounds.m_Max.y, 0.1f, 1e-5f);

    const Vector3f wide[4] = {Vector3f(-50, -1, -5), Vector3f(50, -1, -5), Vector3f(50, 1, -5), Vector3f(-50, 1, -5)};
    MinMaxAABB clamped;
    CalculateProjectedPolygonBounds(wide, counts, 1, nearPlane, ortho, clamped);
    // The edges at 50 would project to 5, but the bounds are limited to the range -1 to 1, and the
    // limit is hit exactly.
    EXPECT_EQ(clamped.m_Min.x, -1.0f);
    EXPECT_EQ(clamped.m_Max.x, 1.0f);
}

TEST(GeometryClipping, ProjectedBoundsBeyondTheOldFixedCapacities)
{
    // 100 quads (400 vertices) and one 255-vertex fan: far past 64 polygons
    // and 128 clipped vertices. Every polygon must count, the last included.
    Matrix4x4f ortho;
    ortho.SetOrtho(-100, 100, -100, 100, 0.1f, 100);
    const Plane nearPlane(Vector3f(0, 0, -1), -0.1f);
    std::vector<Vector3f> vertices;
    std::vector<uint8_t> counts;
    for (int q = 0; q < 100; ++q)
    {
        const float x = (float)q * 0.5f;
        const Vector3f quad[4] = {Vector3f(x, 0, -5), Vector3f(x + 0.25f, 0, -5), Vector3f(x + 0.25f, 1, -5),
                                  Vector3f(x, 1, -5)};
        vertices.insert(vertices.end(), quad, quad + 4);
        counts.push_back(4);
    }
    // A polygon crossing the near plane on alternate vertices clips to more
    // vertices than it has.
    for (int i = 0; i < 255; ++i)
    {
        // The fan is a circle of radius 1 around (-90, -90). Even vertices are in front of the
        // near plane and odd ones behind it.
        const float a = (float)i / 255.0f * 6.2831853f;
        vertices.push_back(Vector3f(-90.0f + std::cos(a), -90.0f + std::sin(a), (i & 1) ? 1.0f : -5.0f));
    }
    counts.push_back(255);
    MinMaxAABB bounds;
    CalculateProjectedPolygonBounds(vertices.data(), counts.data(), (int)counts.size(), nearPlane, ortho, bounds);
    // The last quad starts at 99 * 0.5 = 49.5 and ends at 49.75, which the projection divides by
    // 100.
    EXPECT_NEAR(bounds.m_Max.x, 49.75f / 100.0f, 1e-4f);
    // The quads have no negative x or y, so minimums this low can come just from the fan, the last
    // polygon.
    EXPECT_LT(bounds.m_Min.x, -0.88f);
    EXPECT_LT(bounds.m_Min.y, -0.88f);

    // The byte form never reports more than a byte can hold.
    std::vector<Vector3f> out(400), crossings(256);
    uint8_t outCount = 0, crossingCount = 0;
    // The 100 quads take up the first 400 vertices, so the fan starts there. Clipping it keeps 128
    // vertices and adds 254 crossings, 382 in all, and the reported count stops at 255.
    EXPECT_TRUE(ClipPolygonByPlane(255, vertices.data() + 400, nearPlane, outCount, out.data(), crossingCount,
                                   crossings.data()));
    EXPECT_EQ(outCount, 255);
}

TEST(GeometryClipping, FrustumExtendedToBox)
{
    const MinMaxAABB box(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
    Vector3f corners[8];
    MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)).GetVertices(corners);

    DynamicArray<Vector3f> out;
    ClipFrustumAndExtendToBox(corners, Vector3f(0, -1, 0), box, out);
    // Six faces with four vertices each make 24 points, and each is stored as a pair: the point
    // itself, then the point moved to the box boundary. That is also why the loop below steps by
    // two.
    ASSERT_EQ(out.size(), 48u);
    for (size_t i = 0; i < out.size(); i += 2)
    {
        EXPECT_EQ(out[i + 1].x, out[i].x);
        EXPECT_NEAR(out[i + 1].y, 10.0f, 1e-4f); // towards the light, against the direction
    }

    Vector3f outside[8];
    MinMaxAABB(Vector3f(20, 20, 20), Vector3f(21, 21, 21)).GetVertices(outside);
    DynamicArray<Vector3f> none;
    // These corners lie wholly beyond the box, so clipping leaves no points to extend.
    ClipFrustumAndExtendToBox(outside, Vector3f(0, -1, 0), box, none);
    EXPECT_TRUE(none.empty());
}

TEST(GeometryRays, RayAgainstBox)
{
    float tNear, tFar;
    // From inside the box the entry lies behind the origin, at -1, and the exit ahead, at 1. This
    // still counts as a hit, so callers must expect a negative tNear.
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), kUnitBox, tNear, tFar));
    EXPECT_LT(tNear, 0.0f);
    EXPECT_GT(tFar, 0.0f);
    // Here the box is entirely behind the origin, with both distances negative, and that is a
    // miss.
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(5, 0, 0), Vector3f(1, 0, 0)), kUnitBox, tNear, tFar));
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, 0.5f, 0), Vector3f(1, 0, 0)), kUnitBox, tNear));
    EXPECT_FLOAT_EQ(tNear, 4.0f);
}

TEST(GeometryRays, RayAgainstTriangleEdgesAndParallel)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        Vector3f origin, direction;
        bool hit;
    };
    // The triangle lies in the plane z = 0 with u along x and v along y. Edges count as hits, as
    // do both faces; the point (0.8, 0.8) misses because u + v is 1.6.
    const Case cases[] = {
        {Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1), true},
        {Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1), true},      // u = 0 edge
        {Vector3f(0.5f, 0, 1), Vector3f(0, 0, -1), true},      // v = 0 edge
        {Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1), true},   // u + v = 1
        {Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, -1), true}, // t = 0
        {Vector3f(0.25f, 0.25f, -1), Vector3f(0, 0, 1), true}, // back face
        {Vector3f(0.25f, 0.25f, 1), Vector3f(1, 0, 0), false}, // parallel
        {Vector3f(0.8f, 0.8f, 1), Vector3f(0, 0, -1), false},
        {Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1), false}, // behind the origin
    };
    for (const Case& k : cases)
    {
        float t = -1;
        EXPECT_EQ(IntersectRayTriangle(Ray(k.origin, k.direction), a, b, c, t), k.hit)
            << k.origin.x << "," << k.origin.y << "," << k.origin.z;
        if (k.hit)
        {
            // The directions of the hits are one unit along z, so the distance equals the height
            // of the origin above or below the triangle.
            EXPECT_NEAR(t, std::fabs(k.origin.z), 1e-6f);
        }
    }
}

TEST(GeometryRays, PlanesAndSegments)
{
    const Plane p(Vector3f(0, 1, 0), 0);
    float t = -1;
    // A ray starting on the plane is not a hit, since the distance must be greater than 0, but t
    // is still written.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(3, 0, 0), Vector3f(0, 1, 0)), p, t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, -2, 0), Vector3f(0, 1, 0)), p, t));
    EXPECT_EQ(t, 2.0f);
    // A parallel ray leaves t as it was, so the value 7 must survive the call.
    t = 7;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, -2, 0), Vector3f(1, 0, 0)), p, t));
    EXPECT_EQ(t, 7.0f);

    Vector3f hit;
    // Unlike the ray test, a segment that merely touches the plane with either end is a hit, and
    // the touching end is returned.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 1, 0), p, hit));
    EXPECT_EQ(hit, Vector3f(0, 0, 0));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, -1, 0), Vector3f(0, 0, 0), p, hit));
    EXPECT_EQ(hit, Vector3f(0, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(0, 2, 0), p, hit));
    EXPECT_FLOAT_EQ(CalculateTriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), 3.0f);
}
} // namespace
