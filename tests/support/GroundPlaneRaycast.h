/*
 * Answers ray and segment queries with arithmetic on one horizontal plane, so a test needs no
 * physics engine. The segment query turns each segment into a unit direction and a length and
 * hands it to the single-ray query, which does the plane test and fills the hit. Height and IDs
 * are fixed at construction; afterwards just the two counters change, which are mutable and atomic
 * because the query methods are const.
 */
#pragma once
// A physics stand-in for tests: one static collider, the horizontal plane
// y = height facing up, on layer 0. Rays and segments that cross it from
// above hit it.
#include <atomic>
#include <cmath>

#include "Runtime/player/ModuleInterfaces.h"

class GroundPlaneRaycast : public IRaycast
{
public:
    GroundPlaneRaycast(float height, int colliderInstanceID, int rigidbodyInstanceID = 0)
        : m_Height(height), m_Collider(colliderInstanceID),
          m_Rigidbody(rigidbodyInstanceID != 0 ? rigidbodyInstanceID : colliderInstanceID)
    {
    }

    void BatchIntersect(const std::vector<RaycastSegment>&, std::vector<std::vector<int>>& hits, int) const override
    {
        hits.clear();
    }

    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                 RaycastHit& hit) const override
    {
        ++rayCount;
        // Written as a negation so that a NaN direction misses too; a level ray also ends here,
        // before it could divide by zero.
        if ((layerMask & 1) == 0 || !(direction.y < 0.0f) || origin.y < m_Height)
            return false;
        // From y = 5 with direction.y = -0.5 and height 1, t is 4 / 0.5 = 8. That is a distance
        // only if the direction has unit length.
        const float t = (origin.y - m_Height) / -direction.y;
        if (t > distance)
            return false;
        hit.point = origin + direction * t;
        hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
        hit.distance = t;
        hit.colliderInstanceID = m_Collider;
        hit.rigidbodyInstanceID = m_Rigidbody;
        return true;
    }

    int Intersect(const DynamicArray<RaycastQuery>& queries, DynamicArray<RaycastQueryHit>& hits, int layerMask,
                  bool) const override
    {
        int n = 0;
        for (size_t i = 0; i < queries.size(); ++i)
        {
            ++segmentCount;
            const Vector3f d = queries[i].to - queries[i].from;
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            RaycastHit hit;
            // The length test comes first, because a near-zero segment has no direction to divide
            // out.
            if (length > 1e-6f && Raycast(queries[i].from, d / length, length, layerMask, hit))
            {
                RaycastQueryHit h;
                h.queryIndex = int(i);
                h.point = hit.point;
                h.normal = hit.normal;
                h.colliderInstanceID = hit.colliderInstanceID;
                h.rigidbodyInstanceID = hit.rigidbodyInstanceID;
                hits.push_back(h);
                ++n;
            }
        }
        return n;
    }

    mutable std::atomic<int> rayCount{0};
    mutable std::atomic<int> segmentCount{0};

private:
    float m_Height;
    int m_Collider;
    int m_Rigidbody;
};
