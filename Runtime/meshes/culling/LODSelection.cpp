/*
 * Turns screen heights into distances when a group is added or updated, so that a camera needs one
 * scaled distance and a few comparisons per group. Records sit in a dense array, and SelectLODs
 * walks it to write a level mask and a fade under the same index. Record 0 stands for no group, so
 * real indices start at 1. Indices are not stable: a removal can renumber the last record, and its
 * owner has to be told.
 */
#include "Runtime/meshes/culling/LODSelection.h"

#include <cmath>

#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/meshes/culling/SceneCulling.h"

namespace
{
LodSelection* g_LodSelection = nullptr;
} // namespace

LodSelection::LodSelection()
{
    m_Records.set_memory_label(kMemRenderer);
    m_Records.push_back(LODGroupRecord());
}

int LodSelection::AddGroup(void* group, const LODGroupDescription& desc, const Vector3f& worldReferencePoint,
                           float worldSize)
{
    const int index = (int)m_Records.size();
    m_Records.push_back(LODGroupRecord());
    m_Records[index].group = group;
    UpdateGroup(index, desc, worldReferencePoint, worldSize);
    m_Records[index].forcedLODMask = 0;
    return index;
}

void LodSelection::UpdateGroup(int recordIndex, const LODGroupDescription& desc, const Vector3f& worldReferencePoint,
                               float worldSize)
{
    if (recordIndex <= 0 || recordIndex >= (int)m_Records.size())
        return;
    LODGroupRecord& r = m_Records[recordIndex];
    const int count = desc.lodCount < kMaximumLODLevels ? (desc.lodCount > 0 ? desc.lodCount : 0) : kMaximumLODLevels;
    r.worldReferencePoint = worldReferencePoint;
    r.lodCount = count;
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // A height of 0 would divide by zero: such a level reaches to infinity.
        const float h = desc.screenRelativeHeights[i];
        // A size of 2 and a height of 0.5 give 4, to be compared with a distance already scaled by
        // the camera's factor.
        r.distances[i] = h > 0.0f ? worldSize / h : INFINITY;
        largest = std::fmax(largest, r.distances[i]);
    }
    // Kept squared so that SelectLODs can reject far groups before taking a root.
    r.maxDistanceSqr = count > 0 ? largest * largest : 0.0f;
    const float t = desc.screenRelativeTransitionHeight;
    if (t > 1e-5f && count > 0 && desc.screenRelativeHeights[0] - t > 0.0f)
    {
        const float h0 = desc.screenRelativeHeights[0];
        // With size 2, h0 0.5 and t 0.1 the band is 2 / 0.4 - 2 / 0.5 = 1. This one width, taken
        // from level 0, serves the other levels too.
        r.fadeDistance = worldSize / (h0 - t) - worldSize / h0;
    }
    else
        r.fadeDistance = 0.0f;
}

void LodSelection::SetReferencePoint(int recordIndex, const Vector3f& worldReferencePoint)
{
    if (recordIndex > 0 && recordIndex < (int)m_Records.size())
        m_Records[recordIndex].worldReferencePoint = worldReferencePoint;
}

void* LodSelection::RemoveGroup(int recordIndex)
{
    if (recordIndex <= 0 || recordIndex >= (int)m_Records.size())
        return nullptr;
    const int last = (int)m_Records.size() - 1;
    void* moved = nullptr;
    if (recordIndex != last)
    {
        // With records 0 to 4, removing 2 copies record 4 into slot 2 and returns its group, which
        // still holds index 4.
        m_Records[recordIndex] = m_Records[last];
        moved = m_Records[recordIndex].group;
    }
    m_Records.pop_back();
    return moved;
}

void LodSelection::SetForcedLODMask(int recordIndex, int mask)
{
    if (recordIndex > 0 && recordIndex < (int)m_Records.size())
        m_Records[recordIndex].forcedLODMask = mask;
}

float ComputeLODFactor(const CullingInput& input)
{
    if (input.isOrthographic)
        return 2.0f * input.lodOrthoSize;
    // Dividing degrees by 360 halves the angle as well: 60 degrees yields 2 tan 30, about 1.155.
    return 2.0f * std::tan(input.lodFieldOfView * kPI / 360.0f);
}

void LodSelection::SelectLODs(const CullingInput& input, UInt8* masks, float* fades) const
{
    // A bias of 0 (or below) from quality settings would make every group
    // infinitely far; such a bias counts as 1.
    const float f = ComputeLODFactor(input) / (m_LODBias > 0.0f ? m_LODBias : 1.0f);
    masks[0] = 0;
    fades[0] = 0.0f;
    const int start = m_MaximumLODLevel > 0 ? m_MaximumLODLevel : 0;
    for (size_t i = 1; i < m_Records.size(); ++i)
    {
        const LODGroupRecord& r = m_Records[i];
        masks[i] = 0;
        fades[i] = 0.0f;
        if (r.forcedLODMask != 0)
        {
            // A forced mask bypasses both the distance test and the maximum level setting.
            masks[i] = (UInt8)r.forcedLODMask;
            fades[i] = 1.0f;
            continue;
        }
        float d;
        if (input.isOrthographic)
            d = f;
        else
        {
            const float d2 = f * f * SqrMagnitude(r.worldReferencePoint - input.lodPosition);
            if (d2 > r.maxDistanceSqr)
                continue;
            d = std::sqrt(d2);
        }
        UInt32 bit = 1u << start;
        for (int level = start; level < r.lodCount; ++level, bit <<= 1)
        {
            // Heights come finest first, so the first level whose distance exceeds d wins. The
            // negated test also skips a level when either value is NaN.
            if (!(d < r.distances[level]))
                continue;
            const float rest = r.distances[level] - d;
            if (r.fadeDistance != 0.0f && rest < r.fadeDistance)
            {
                // With a distance of 4, a band of 1 and d at 3.75, level 0 gives mask 3 and fade
                // 0.25. On the group's last level the second bit matches no level, and from level
                // 7 the cast drops it.
                masks[i] = (UInt8)(bit | (bit << 1));
                fades[i] = rest / r.fadeDistance;
            }
            else
            {
                masks[i] = (UInt8)bit;
                fades[i] = 1.0f;
            }
            break;
        }
    }
}

void CreateLodSelection()
{
    if (!g_LodSelection)
        g_LodSelection = KAVRA_NEW(LodSelection, kMemRenderer)();
}

void DestroyLodSelection()
{
    KAVRA_DELETE(g_LodSelection, kMemRenderer);
    // LODGroup::Unregister relies on this null to skip the table once it is gone.
    g_LodSelection = nullptr;
}

LodSelection& GetLODGroupManager()
{
    CreateLodSelection();
    return *g_LodSelection;
}

LodSelection* GetLODGroupManagerPtr()
{
    return g_LodSelection;
}
