/*
 * Remembers collision planes in an open-addressed hash table keyed by voxel cell and dominant
 * direction. Find and Insert build the same key and share one probe, so both need the same voxel
 * size to meet. Entries are replaced but never removed.
 */
#include "Runtime/particles/PlaneCollisionCache.h"

#include <climits>
#include <cmath>

#include "Runtime/foundation/Hash.h"

namespace
{
// Must be a power of two, since Slot masks with size - 1; Grow keeps it so by doubling.
constexpr size_t kInitialBuckets = 32;

SInt32 CellCoordinate(float value, float cell)
{
    const float c = std::floor(value / cell);
    // Far-away or non-finite points share the outermost cells instead of
    // converting out of range.
    if (!(c > -2147483520.0f))
        return INT32_MIN;
    if (!(c < 2147483520.0f))
        return INT32_MAX;
    return SInt32(c);
}
} // namespace

PlaneCollisionCache::PlaneCollisionCache() : m_Entries(kMemSTL)
{
    m_Entries.resize_initialized(kInitialBuckets, Entry{0, {}, 0, 0});
}

// Ties favour x, then y, so (1, -1, 0) gives 0, as does a zero vector.
int PlaneCollisionCache::Face(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x >= 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y >= 0.0f ? 2 : 3;
    return d.z >= 0.0f ? 4 : 5;
}

UInt64 PlaneCollisionCache::Key(float voxelSize, const Vector3f& point, const Vector3f& direction)
{
    // Cells are four times as tall as wide: size 0.5 puts (1.2, 3, -0.1) in cell (2, 1, -1).
    const SInt32 cell[3] = {CellCoordinate(point.x, voxelSize), CellCoordinate(point.y, 4.0f * voxelSize),
                            CellCoordinate(point.z, voxelSize)};
    const UInt64 seed = kMurmurHash64ASeed ^ UInt64(UInt32(Face(direction)));
    const UInt64 key = MurmurHash64A(cell, sizeof(cell), seed);
    // Zero marks an empty entry, so no real key may be 0.
    return key == 0 ? 1 : key;
}

// Returns the key's entry or the first empty one, wrapping at the end. The loop relies on Insert
// keeping some entries empty.
size_t PlaneCollisionCache::Slot(UInt64 key) const
{
    const size_t mask = m_Entries.size() - 1;
    size_t i = size_t(key) & mask;
    while (m_Entries[i].key != 0 && m_Entries[i].key != key)
        i = (i + 1) & mask;
    return i;
}

bool PlaneCollisionCache::Find(float voxelSize, const Vector3f& point, const Vector3f& direction, CollisionPlane& plane,
                               int& colliderInstanceID, int& componentInstanceID) const
{
    if (!(voxelSize > 0.0f))
        return false;
    // A miss leaves the outputs untouched.
    const Entry& e = m_Entries[Slot(Key(voxelSize, point, direction))];
    if (e.key == 0)
        return false;
    plane = e.plane;
    colliderInstanceID = e.colliderInstanceID;
    componentInstanceID = e.componentInstanceID;
    return true;
}

void PlaneCollisionCache::Grow()
{
    DynamicArray<Entry> old(kMemSTL);
    old.swap(m_Entries);
    m_Entries.resize_initialized(old.size() * 2, Entry{0, {}, 0, 0});
    // The wider mask changes positions, so each key is placed afresh.
    for (const Entry& e : old)
        if (e.key != 0)
            m_Entries[Slot(e.key)] = e;
}

void PlaneCollisionCache::Insert(float voxelSize, const Vector3f& rayStart, const Vector3f& rayDirection,
                                 const CollisionPlane& plane, int colliderInstanceID, int componentInstanceID)
{
    // A cell size of 0 has no cells.
    if (!(voxelSize > 0.0f))
        return;
    // Keeps the table at most three quarters full: with 32 buckets, the insert after 24 entries
    // doubles it. Growing must come before the reference below is taken.
    if ((m_Count + 1) * 4 > m_Entries.size() * 3)
        Grow();
    const UInt64 key = Key(voxelSize, rayStart, rayDirection);
    Entry& e = m_Entries[Slot(key)];
    if (e.key == 0)
        ++m_Count;
    e = Entry{key, plane, colliderInstanceID, componentInstanceID};
}
