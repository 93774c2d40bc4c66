/*
 * Connects an object's detail levels to the shared selection table and to the renderers those
 * levels list. Registering adds a table record, then ties the renderers to the group;
 * unregistering undoes the two in reverse. m_RecordIndex carries the state: -1 is unregistered, 0
 * is disabled with its renderers still tied, and a positive value is the table slot. Changed
 * levels, sizes or heights go through Refresh, which rebuilds the registration, while transform
 * changes update the existing record in place.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/culling/LODGroup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/meshes/culling/LODSelection.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

namespace
{
void OnLODGroupTransformChanged(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(data.GetInt());
}

// The selection table's view of the group's levels.
struct Description
{
    // desc points into this array, so a Description has to outlive the table call that reads it,
    // and a copy would still point at the original's heights.
    float heights[kMaximumLODLevels] = {};
    LODGroupDescription desc;
    Description(const std::vector<LOD>& lods, float transition)
    {
        const int n = (int)std::min<size_t>(lods.size(), kMaximumLODLevels);
        for (int i = 0; i < n; ++i)
            heights[i] = lods[i].screenRelativeHeight;
        desc = LODGroupDescription{heights, n, transition};
    }
};
} // namespace

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

LODGroup::~LODGroup()
{
    Unregister();
}

void LODGroup::RegisterClass()
{
    RegisterObjectClass<LODGroup>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnLODGroupTransformChanged, kMessageIntParameter);
}

void LODGroup::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LocalReferencePoint = Vector3f::zero;
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::ResetForContext()
{
    // Appends to m_LODs, so exactly three levels result when the list is empty, as ResetToDefaults
    // leaves it. The heights descend because selection takes the first level that fits.
    for (float h : {0.6f, 0.3f, 0.1f})
    {
        LOD lod;
        lod.screenRelativeHeight = h;
        m_LODs.push_back(lod);
    }
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    Unregister();
    if (IsActive())
        Register();
    Refresh();
}

void LODGroup::Deactivate(int operation)
{
    Super::Deactivate(operation);
    Unregister();
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    return go && go->GetTransformPtr() ? go->GetTransform().TransformPoint(m_LocalReferencePoint)
                                       : m_LocalReferencePoint;
}

float LODGroup::GetWorldSpaceScale() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || !go->GetTransformPtr())
        return 1.0f;
    const Vector3f s = Abs(go->GetTransform().GetLossyScale());
    return std::max(s.x, std::max(s.y, s.z));
}

void LODGroup::Register()
{
    if (m_Enabled)
    {
        Description d(m_LODs, m_ScreenRelativeTransitionHeight);
        // The index is set before TieRenderers, so a renderer that asks GetRendererLODInfo during
        // its refresh gets the new slot.
        m_RecordIndex =
            GetLODGroupManager().AddGroup(this, d.desc, GetWorldReferencePoint(), GetWorldSpaceScale() * m_Size);
    }
    else
        m_RecordIndex = 0;
    TieRenderers();
}

void LODGroup::Unregister()
{
    if (m_RecordIndex == -1)
        return;
    UntieRenderers();
    // GetLODGroupManager would create a fresh table after the old one was destroyed, hence the
    // pointer form. Removal may move the last record into this slot, and the group owning it must
    // learn its new index or it would go on using a stale one.
    if (m_RecordIndex > 0)
        if (LodSelection* lods = GetLODGroupManagerPtr())
            if (LODGroup* moved = static_cast<LODGroup*>(lods->RemoveGroup(m_RecordIndex)))
                moved->SetRecordIndex(m_RecordIndex);
    m_RecordIndex = -1;
}

// Does nothing while unregistered, so setters on an inactive group just store the value for the
// next Register. Re-adding the record zeroes its forced mask, so a level set by ForceLOD does not
// survive this.
void LODGroup::Refresh()
{
    if (m_RecordIndex == -1)
        return;
    Unregister();
    Register();
}

void LODGroup::SetLODs(const std::vector<LOD>& lods)
{
    m_LODs = lods;
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize(kMaximumLODLevels);
    Refresh();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    Refresh();
}

void LODGroup::SetLocalReferencePoint(const Vector3f& p)
{
    m_LocalReferencePoint = p;
    Refresh();
}

void LODGroup::SetScreenRelativeTransitionHeight(float h)
{
    m_ScreenRelativeTransitionHeight = h;
    Refresh();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    Unregister();
    if (GetGameObjectPtr() && IsActive())
        Register();
}

void LODGroup::RecalculateBounds()
{
    MinMaxAABB bounds;
    bool any = false;
    for (const LOD& lod : m_LODs)
        for (const LODRenderer& entry : lod.renderers)
            if (Renderer* renderer = entry.renderer)
            {
                const AABB& box = renderer->GetWorldAABB();
                bounds.Encapsulate(box.GetMin());
                bounds.Encapsulate(box.GetMax());
                any = true;
            }
    if (!any)
        return;
    const AABB world = bounds.ToAABB();
    Kavra::GameObject* go = GetGameObjectPtr();
    m_LocalReferencePoint =
        go && go->GetTransformPtr() ? go->GetTransform().InverseTransformPoint(world.GetCenter()) : world.GetCenter();
    const Vector3f& extent = world.GetExtent();
    const float worldSize = 2.0f * std::max(extent.x, std::max(extent.y, extent.z));
    const float scale = GetWorldSpaceScale();
    // Divided by the scale because Register multiplies it back in. Half extents of (1, 3, 2) give
    // a world size of 6, and a scale of 2 makes m_Size 3. A scale of 0 keeps the world size
    // undivided.
    m_Size = scale > 0.0f ? worldSize / scale : worldSize;
    Refresh();
}

void LODGroup::ForceLOD(int index)
{
    if (index >= int(m_LODs.size()) || m_RecordIndex <= 0)
    {
        WarningStringWithID("SetLODs: Attempting to force a LOD outside the number available LODs", GetInstanceID());
        return;
    }
    // Index 2 becomes mask 4; a negative index becomes 0, which returns the group to selection by
    // distance.
    GetLODGroupManager().SetForcedLODMask(m_RecordIndex, index < 0 ? 0 : 1 << index);
}

void LODGroup::OnTransformChanged(int mask)
{
    if (m_RecordIndex <= 0)
        return;
    // Level distances depend on the world size, so a scale change recomputes them; other changes
    // need just the new reference point. Both paths keep the forced mask, unlike Refresh.
    if (mask & kScaleChanged)
    {
        Description d(m_LODs, m_ScreenRelativeTransitionHeight);
        GetLODGroupManager().UpdateGroup(m_RecordIndex, d.desc, GetWorldReferencePoint(),
                                         GetWorldSpaceScale() * m_Size);
    }
    else
        GetLODGroupManager().SetReferencePoint(m_RecordIndex, GetWorldReferencePoint());
}

void LODGroup::TieRenderers()
{
    for (size_t level = 0; level < m_LODs.size(); ++level)
    {
        for (const LODRenderer& entry : m_LODs[level].renderers)
        {
            Renderer* r = entry.renderer;
            if (!r)
                continue;
            LODGroup* current = r->GetLODGroup();
            // The group that tied the renderer first keeps it. It stays out of this group's cache,
            // so UntieRenderers here cannot detach it from its owner.
            if (current && current != this)
            {
                std::string message = "Renderer '";
                message += r->GetName();
                message += "' is registered with more than one LODGroup ('";
                message += GetName();
                message += "' and '";
                message += current->GetName();
                message += "').";
                WarningStringWithID(message, r->GetInstanceID());
                continue;
            }
            // A renderer listed at several levels is already tied on its second visit and must not
            // enter the cache twice.
            if (!current)
            {
                r->SetLODGroup(this);
                m_CachedRenderers.push_back(r);
            }
            r->RefreshSceneNodeLOD();
        }
    }
}

void LODGroup::UntieRenderers()
{
    std::vector<Renderer*> renderers;
    // The member list is emptied before the calls, so a call back into RemoveRenderer finds
    // nothing and cannot disturb the loop.
    renderers.swap(m_CachedRenderers);
    for (Renderer* r : renderers)
    {
        r->SetLODGroup(nullptr);
        r->RefreshSceneNodeLOD();
    }
}

void LODGroup::GetRendererLODInfo(const Renderer& renderer, UInt32& recordIndex, UInt32& mask) const
{
    recordIndex = m_RecordIndex > 0 ? (UInt32)m_RecordIndex : 0;
    // A renderer listed at levels 0 and 2 ends with 1 | 4 = 5; one that is not listed keeps 0.
    mask = 0;
    const int id = renderer.GetInstanceID();
    for (size_t level = 0; level < m_LODs.size() && level < kMaximumLODLevels; ++level)
        for (const LODRenderer& entry : m_LODs[level].renderers)
            if (entry.renderer.GetInstanceID() == id)
                mask |= 1u << level;
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    auto it = std::find(m_CachedRenderers.begin(), m_CachedRenderers.end(), &renderer);
    if (it == m_CachedRenderers.end())
        return;
    *it = m_CachedRenderers.back();
    m_CachedRenderers.pop_back();
}

void LODGroup::SetRecordIndex(int index)
{
    m_RecordIndex = index;
    // Scene nodes carry the record index, so they need stamping again after the move.
    for (Renderer* r : m_CachedRenderers)
        r->RefreshSceneNodeLOD();
}
