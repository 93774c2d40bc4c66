#pragma once
// Planes found by world collision rays, kept per voxel cell and travel
// direction so that particles outside a frame's ray window reuse them.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Vector3.h"

struct CollisionPlane
{
    Vector3f normal;
    float distance;
};

class PlaneCollisionCache
{
public:
    PlaneCollisionCache();

    // The key of a point and a direction: the cell (floor(x/v),
    // floor(y/(4v)), floor(z/v)) hashed, the direction's dominant face
    // (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z) mixed into the low word.
    static UInt64 Key(float voxelSize, const Vector3f& point, const Vector3f& direction);
    static int Face(const Vector3f& direction);

    bool Find(float voxelSize, const Vector3f& point, const Vector3f& direction, CollisionPlane& plane,
              int& colliderInstanceID, int& componentInstanceID) const;
    void Insert(float voxelSize, const Vector3f& rayStart, const Vector3f& rayDirection, const CollisionPlane& plane,
                int colliderInstanceID, int componentInstanceID);
    size_t GetCount() const { return m_Count; }
    size_t GetBucketCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        UInt64 key; // 0: empty
        CollisionPlane plane;
        int colliderInstanceID;
        int componentInstanceID;
    };
    static_assert(sizeof(Entry) == 32, "cache entries are 32 bytes");
    size_t Slot(UInt64 key) const;
    void Grow();

    DynamicArray<Entry> m_Entries;
    size_t m_Count = 0;
};
