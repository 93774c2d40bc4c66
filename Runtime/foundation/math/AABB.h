/*
 * Stores an axis-aligned box as centre and half extents and derives the corners on demand. Growing
 * by a point or a box goes through the corners and back by way of FromMinMax, while containment
 * tests use the stored form directly. The sign of the extents is not checked: a negative one gives
 * a box that holds no point.
 */
#pragma once
#include "Runtime/foundation/math/Vector3.h"

// Axis-aligned box as centre and half extents.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    AABB() {}
    AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    // Binary form equals the memory layout, so arrays may move as one block.
    static constexpr bool kAllowTransferOptimization = true;
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& c, const Vector3f& e)
    {
        m_Center = c;
        m_Extent = e;
    }
    void FromMinMax(const Vector3f& mn, const Vector3f& mx)
    {
        // Corners 2 and 6 on an axis give centre 4 and extent 2; swapped corners give extent -2.
        m_Center = (mn + mx) * 0.5f;
        m_Extent = (mx - mn) * 0.5f;
    }

    // The current box always counts, so one that starts as zero also keeps the origin inside.
    void Encapsulate(const Vector3f& p) { FromMinMax(Min(GetMin(), p), Max(GetMax(), p)); }
    void Encapsulate(const AABB& b) { FromMinMax(Min(GetMin(), b.GetMin()), Max(GetMax(), b.GetMax())); }
    // Added to the half extents, so a box of width 4 expanded by 1 becomes 6 wide.
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }

    // Closed box: points on a face are inside.
    bool IsInside(const Vector3f& p) const
    {
        // The distance from the centre tests both opposite faces with one comparison per axis.
        Vector3f d = Abs(p - m_Center);
        return d.x <= m_Extent.x && d.y <= m_Extent.y && d.z <= m_Extent.z;
    }
    bool Contains(const Vector3f& p) const { return IsInside(p); }
    Vector3f CalculateClosestPoint(const Vector3f& p) const { return Min(Max(p, GetMin()), GetMax()); }
    // 0 inside.
    float SqrDistance(const Vector3f& p) const { return SqrMagnitude(p - CalculateClosestPoint(p)); }
    // The eight corners, x varying fastest.
    void GetVertices(Vector3f out[8]) const
    {
        // Bits 0, 1 and 2 of i choose the sign for x, y and z: i = 5 gives +x, -y, +z.
        for (int i = 0; i < 8; ++i)
            out[i] = Vector3f(m_Center.x + ((i & 1) ? m_Extent.x : -m_Extent.x),
                              m_Center.y + ((i & 2) ? m_Extent.y : -m_Extent.y),
                              m_Center.z + ((i & 4) ? m_Extent.z : -m_Extent.z));
    }

    bool operator==(const AABB& b) const { return m_Center == b.m_Center && m_Extent == b.m_Extent; }
    bool operator!=(const AABB& b) const { return !(*this == b); }

    static const AABB zero;
};

static_assert(sizeof(AABB) == 24, "serialized as its memory");

// Defined outside the class because AABB is incomplete inside its own body.
inline const AABB AABB::zero(Vector3f::zero, Vector3f::zero);
