#pragma once
// Pure geometry shared by rendering, culling, lights and the scripting API:
// boxes, frusta, light volumes and intersection tests. Nothing here keeps
// state or allocates, except ClipFrustumAndExtendToBox's output array.
#include <cstdint>
#include <limits>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Vector3.h"

// Box as minimum and maximum corners; the empty box has min = +inf, max = -inf.
struct MinMaxAABB
{
    Vector3f m_Min;
    Vector3f m_Max;

    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& mn, const Vector3f& mx) : m_Min(mn), m_Max(mx) {}
    explicit MinMaxAABB(const AABB& b) : m_Min(b.GetMin()), m_Max(b.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    // Empty when either corner still holds its initial infinities.
    bool IsEmpty() const;
    void Encapsulate(const Vector3f& p);
    // Frustum-corner order with min for -1 and max for +1.
    void GetVertices(Vector3f out[8]) const;
    AABB ToAABB() const { return AABB((m_Max + m_Min) * 0.5f, (m_Max - m_Min) * 0.5f); }
};

// Signed distance n.p + d; in front when >= 0. Never normalised here.
struct Plane
{
    Vector3f normal;
    float distance = 0.0f;

    Plane() {}
    Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
static_assert(sizeof(Plane) == 16, "plane arrays are packed four floats each");

struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() {}
    Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}
    Vector3f GetPoint(float t) const { return origin + direction * t; }
};

struct Sphere
{
    Vector3f center;
    float radius = 0.0f;

    Sphere() {}
    Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

// Boxes.
// The closest point of the box and its squared distance (0 and p itself inside).
void CalculateClosestPoint(const Vector3f& p, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
float CalculateSqrDistance(const Vector3f& p, const AABB& box);
void MergeMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
// Affine matrix: absolute 3x3 part times the extents.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The eight corners transformed one by one (no division by w).
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);

// Frusta and light volumes.
// Corners of the clip cube through clipToWorld; a corner with |w| <= 1e-7 is (0, 0, 0).
// The six planes (left, right, bottom, top, near, far) of a clip matrix, normalised.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6]);
void CalculateFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
void CalculateSubFrustumCorners(const Vector3f corners[8], float nearFraction, float farFraction, Vector3f out[8]);
void GetSpotLightPyramidPoints(float range, float cotanHalfAngle, const Matrix4x4f& lightToWorld, Vector3f out[5]);
void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
void CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
// Emits the part of the polygon in front of the plane; crossings are also
// appended to the intersection list at *intersectionCount.
bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, uint8_t& intersectionCount, Vector3f* intersections);
// Bounds (grown, not reset) of the polygons clipped by the plane and
// projected through the matrix; x and y clamped to [-1, 1].
void CalculateProjectedPolygonBounds(const Vector3f* vertices, const uint8_t* counts, int polygonCount,
                                     const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds);
// The frustum clipped to the box, each vertex followed by its exit point
// moved against the direction; appended to out.
void ClipFrustumAndExtendToBox(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                               DynamicArray<Vector3f>& out);

// Intersection tests.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int planeCount);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask);
bool TestPlanesAABB(const Plane* planes, int planeCount, const AABB& box);
float CalculateDistanceOutsidePlanes(const Vector3f& p, const Plane* planes, int planeCount);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outNear, float& outFar);
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outNear);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
float CalculateTriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c);
