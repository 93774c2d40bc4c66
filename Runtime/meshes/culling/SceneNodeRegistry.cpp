/*
 * Keeps the scene's renderers as nodes in parallel arrays of nodes, bounds and visibility, where a
 * handle is simply an index. Rebuild moves the nodes named by the occlusion data to the front, so
 * that node i is the kit's static object i; all others follow as dynamic nodes. Removing a dynamic
 * node moves the last one into its slot and tells that renderer its new handle. While
 * notifications run, a lock queues removals instead, and ApplyPendingRemovals carries them out
 * later. The one-frame renderers, the global registry and the installed kit are handled here too.
 */
#include "Runtime/meshes/culling/SceneNodeRegistry.h"

#include <algorithm>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/culling/OcclusionKit.h"
#include "Runtime/meshes/culling/OcclusionPortal.h"
#include "Runtime/meshes/culling/SceneCulling.h"
#include "Runtime/meshes/culling/SceneSettings.h"

namespace
{
SceneNodeRegistry* g_SceneNodeRegistry = nullptr;
}

// ---------------------------------------------------------------------------
// One-frame renderers.

void IntermediateRenderers::AddRenderer(BaseRenderer* renderer, int layer)
{
    // The list takes ownership of the renderer, which Clear deletes. Its bounds are read once,
    // here, so they must be final by now.
    SceneNode node;
    node.renderer = renderer;
    node.layer = (UInt32)layer;
    m_SceneNodes.push_back(node);
    m_Bounds.push_back(renderer->GetWorldAABB());
}

void IntermediateRenderers::Clear(size_t first)
{
    if (first >= m_SceneNodes.size())
        return;
    // Detach the tail first: a destructor may queue or clear again.
    DynamicArray<SceneNode> doomed;
    doomed.assign(m_SceneNodes.begin() + first, m_SceneNodes.end());
    m_SceneNodes.resize_uninitialized(first);
    m_Bounds.resize_uninitialized(first);
    // Clear(2) on five renderers deletes the last three and leaves the first two in place.
    for (SceneNode& node : doomed)
        delete node.renderer;
}

// ---------------------------------------------------------------------------
// Registry.

SceneNodeRegistry::SceneNodeRegistry()
{
    m_Nodes.set_memory_label(kMemRenderer);
    m_Bounds.set_memory_label(kMemRenderer);
    m_Visibility.set_memory_label(kMemRenderer);
    m_DirtyNodes.set_memory_label(kMemRenderer);
    m_PendingRemovals.set_memory_label(kMemRenderer);
    m_RemovedRenderers.set_memory_label(kMemRenderer);
    m_GateStates.set_memory_label(kMemRenderer);
}

SceneNodeRegistry::~SceneNodeRegistry()
{
    ClearIntermediateRenderers();
    ClearOcclusionData();
}

SceneHandle SceneNodeRegistry::AddRenderer(BaseRenderer* renderer)
{
    // Refused while locked, since the arrays must not grow under a running notification loop; the
    // caller has to cope with an invalid handle.
    if (m_RemovalLock > 0)
        return kInvalidSceneHandle;
    return AppendNode(renderer, (UInt32)renderer->GetLayer(), renderer->GetWorldAABB());
}

// Grows the three arrays together, which keeps one index valid for all of them. Rebuild also uses
// it, with a null renderer, for placeholders.
int SceneNodeRegistry::AppendNode(BaseRenderer* renderer, UInt32 layer, const AABB& bounds)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return (int)m_Nodes.size() - 1;
}

void SceneNodeRegistry::TellRendererItsHandle(SceneHandle index)
{
    if (BaseRenderer* r = m_Nodes[index].renderer)
        r->SetSceneHandleInternal(index);
}

// Empties a slot and returns the renderer it held, without deleting it; null for a bad handle or a
// slot already emptied. What happens to the slot depends on the case: queued while locked, kept
// empty in the static range, filled by the last node otherwise.
BaseRenderer* SceneNodeRegistry::RemoveNode(SceneHandle index)
{
    if (index < 0 || (size_t)index >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[index].renderer;
    if (m_RemovalLock > 0)
    {
        if (!m_Nodes[index].pendingRemoval)
        {
            m_PendingRemovals.push_back(index);
            m_Nodes[index].pendingRemoval = true;
            // The renderer is going away now; only its slot waits, and
            // nothing may reach the renderer through it any more.
            m_RemovedRenderers.push_back(renderer);
            m_Nodes[index].renderer = nullptr;
        }
        return renderer;
    }
    // A static slot cannot be filled by another node, because its index is the kit's number for
    // that object. It stays without a renderer until ClearOcclusionData drops it.
    if ((size_t)index < m_StaticCount)
    {
        m_Visibility[index] = 0;
        m_Nodes[index].renderer = nullptr;
        m_Nodes[index].boundsDirty = false;
        return renderer;
    }
    // The last node always fills the slot, whatever it holds: a queued node
    // (no renderer any more) moves with its queue entry.
    const size_t last = m_Nodes.size() - 1;
    // Removing node 1 of five puts node 4 into slot 1, and its renderer is told handle 1.
    if ((size_t)index != last)
    {
        m_Nodes[index] = m_Nodes[last];
        m_Bounds[index] = m_Bounds[last];
        m_Visibility[index] = m_Visibility[last];
        // The dirty queue still names the old index, which no longer leads to this node, so the
        // new one is queued as well.
        if (m_Nodes[index].boundsDirty)
            m_DirtyNodes.push_back(index);
        if (m_Nodes[index].pendingRemoval)
            std::replace(m_PendingRemovals.begin(), m_PendingRemovals.end(), (int)last, (int)index);
        TellRendererItsHandle(index);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return renderer;
}

// Compares addresses only and never dereferences the argument. The answer holds until
// ApplyPendingRemovals clears the list.
bool SceneNodeRegistry::WasRemovedDuringCallbacks(const BaseRenderer* renderer) const
{
    return std::find(m_RemovedRenderers.begin(), m_RemovedRenderers.end(), renderer) != m_RemovedRenderers.end();
}

void SceneNodeRegistry::MarkNodeDirty(SceneHandle index)
{
    if (index < 0 || (size_t)index >= m_Nodes.size() || m_Nodes[index].boundsDirty)
        return;
    // The flag set below stops repeated marks from queueing the node again.
    m_DirtyNodes.push_back(index);
    m_Nodes[index].boundsDirty = true;
}

void SceneNodeRegistry::ApplyDirtyBounds()
{
    for (int index : m_DirtyNodes)
    {
        // Entries can be stale: the node may have moved, or been removed, since it was queued.
        if (index < 0 || (size_t)index >= m_Nodes.size() || !m_Nodes[index].boundsDirty)
            continue;
        if (BaseRenderer* r = m_Nodes[index].renderer)
            m_Bounds[index] = r->GetWorldAABB();
        m_Nodes[index].boundsDirty = false;
    }
    m_DirtyNodes.clear();
}

void SceneNodeRegistry::ApplyPendingRemovals()
{
    if (m_PendingRemovals.size() == 0 || m_RemovalLock > 0)
        return;
    DynamicArray<int> pending(kMemRenderer);
    // Emptied into a local list first, because RemoveNode may itself edit m_PendingRemovals.
    pending.swap(m_PendingRemovals);
    m_RemovedRenderers.clear();
    // Highest first: the node moved into a freed slot is never still queued.
    std::sort(pending.begin(), pending.end());
    // With 3 and 5 queued out of six nodes, 5 is popped first and node 4 then fills slot 3. The
    // other way round, node 5 would move into slot 3 and index 5 would no longer exist.
    for (size_t i = pending.size(); i-- > 0;)
    {
        const int index = pending[i];
        // A static slot survives its removal, and ClearOcclusionData would pass it over if the
        // flag stayed on.
        if (index >= 0 && (size_t)index < m_Nodes.size())
            m_Nodes[index].pendingRemoval = false;
        RemoveNode(index);
    }
}

void SceneNodeRegistry::SetRemovalLock(bool lock)
{
    // A count rather than a flag, so locks can nest; each true needs its matching false. Unlocking
    // does not apply the queue.
    m_RemovalLock += lock ? 1 : -1;
}

void SceneNodeRegistry::MarkVisible(const int* staticIndices, size_t staticCount, const int* dynamicIndices,
                                    size_t dynamicCount)
{
    // Static indices are node indices as they stand. Dynamic ones count from the end of the static
    // range: with 100 static nodes, dynamic index 3 is node 103.
    for (size_t i = 0; i < staticCount; ++i)
        if (staticIndices[i] >= 0 && (size_t)staticIndices[i] < m_StaticCount)
            m_Visibility[staticIndices[i]] |= kVisibleThisFrame;
    for (size_t i = 0; i < dynamicCount; ++i)
        if (dynamicIndices[i] >= 0 && m_StaticCount + dynamicIndices[i] < m_Nodes.size())
            m_Visibility[m_StaticCount + dynamicIndices[i]] |= kVisibleThisFrame;
    // The lock keeps indices stable while notifications run script code.
    SetRemovalLock(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Equality is intended: a node also carrying last frame's bit was visible already, and one
        // carrying the sent bit has been told this frame, perhaps for another camera.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        if (BaseRenderer* r = m_Nodes[i].renderer)
            if (!m_Nodes[i].pendingRemoval)
                r->RendererBecameVisible();
    }
    // Removals queued meanwhile are not applied here, so index lists made earlier still point at
    // the right nodes.
    SetRemovalLock(false);
}

void SceneNodeRegistry::MarkVisible(const VisibleIndexList* lists)
{
    MarkVisible(lists[kStaticRenderers].indices, lists[kStaticRenderers].size, lists[kDynamicRenderers].indices,
                lists[kDynamicRenderers].size);
}

void SceneNodeRegistry::BeginFrameVisibility()
{
    // Notifications may remove nodes: with the lock held, a removal is only
    // queued, so no node is skipped, notified twice or read past the end;
    // the queue is applied once the pass is over.
    SetRemovalLock(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Nothing but last frame's bit means the node was seen the frame before and not marked
        // since.
        if (m_Visibility[i] == kVisibleLastFrame)
            if (BaseRenderer* r = m_Nodes[i].renderer)
                if (!m_Nodes[i].pendingRemoval)
                    r->RendererBecameInvisible();
        // The shift ages this frame's bit and drops the rest, the sent bit included. A node marked
        // once thus holds last frame's bit after one call, and gets its invisible notification and
        // 0 in the next.
        m_Visibility[i] = (UInt8)((m_Visibility[i] & kVisibleThisFrame) << 1);
    }
    SetRemovalLock(false);
    ApplyPendingRemovals();
}

// ---------------------------------------------------------------------------
// Occlusion data.

void SceneNodeRegistry::ClearOcclusionData()
{
    OcclusionKit* kit = GetOcclusionKit();
    // Only the pointer is dropped; the registry does not free the data.
    m_OcclusionData = nullptr;
    // Destroying the query takes a kit, so the one that created it must still be installed. The
    // query goes before the gate buffer it is bound to.
    if (m_OcclusionQuery && kit)
        kit->DestroyQuery(m_OcclusionQuery);
    m_OcclusionQuery = nullptr;
    m_GateStates.clear_dealloc();
    // Has to precede the loop below, or RemoveNode would keep the former static slots instead of
    // filling them.
    m_StaticCount = 0;
    for (SceneNode& node : m_Nodes)
        node.staticObjectIndex = -1;
    // Every node is dynamic now: each removal swaps the last node in, so
    // the same index is looked at again.
    for (size_t i = 0; i < m_Nodes.size();)
    {
        // Picks up placeholders and static slots whose renderer was removed.
        if (m_Nodes[i].renderer == nullptr && !m_Nodes[i].pendingRemoval)
        {
            const size_t before = m_Nodes.size();
            RemoveNode((SceneHandle)i);
            // Under the lock RemoveNode merely queues the node and the size stays the same; moving
            // on then avoids an endless loop.
            if (m_Nodes.size() != before)
                continue;
        }
        ++i;
    }
}

void SceneNodeRegistry::InvalidateOcclusionData()
{
    // Lets go of the data and query at once, while reordering waits for RebuildIfNeeded.
    ClearOcclusionData();
    m_NeedsRebuild = true;
}

void SceneNodeRegistry::RebuildIfNeeded()
{
    // Reordering moves nodes: never while queued removals wait for their
    // indices.
    if (!m_NeedsRebuild || m_RemovalLock > 0)
        return;
    m_NeedsRebuild = false;
    // SwapNodes does not correct queued indices, so the queue must be empty before nodes are
    // reordered.
    ApplyPendingRemovals();
    Rebuild();
}

// Neither the dirty queue nor the removal queue is adjusted, so both must have been worked off
// before a swap.
void SceneNodeRegistry::SwapNodes(size_t a, size_t b)
{
    std::swap(m_Nodes[a], m_Nodes[b]);
    std::swap(m_Bounds[a], m_Bounds[b]);
    std::swap(m_Visibility[a], m_Visibility[b]);
    TellRendererItsHandle((SceneHandle)a);
    TellRendererItsHandle((SceneHandle)b);
}

void SceneNodeRegistry::Rebuild()
{
    SceneSettings* settings = GetSceneSettingsPtr();
    if (!settings || !settings->GetOcclusionData())
    {
        // Still needed without data: it dissolves an earlier static range.
        Rebuild(nullptr, OcclusionDataObjects());
        return;
    }
    OcclusionDataObjects objects;
    objects.objectCount = (int)settings->GetPVSObjects().size();
    // Handles are looked up during the rebuild rather than collected here, because
    // ClearOcclusionData may move nodes first.
    objects.rendererHandle = [settings](int entry) { return settings->GetPVSObjectHandle(entry); };
    objects.portalCount = (int)settings->GetPVSPortals().size();
    objects.portal = [settings](int entry) { return settings->GetPVSPortal(entry); };
    Rebuild(settings->GetOcclusionData(), objects);
}

void SceneNodeRegistry::Rebuild(const OcclusionData* data, const OcclusionDataObjects& objects)
{
    // Done while the queued indices still match their nodes; the swaps below would part them.
    ApplyDirtyBounds();
    ClearOcclusionData();
    OcclusionKit* kit = GetOcclusionKit();
    if (!data || !kit)
        return;

    const int staticCount = std::max(0, kit->GetStaticObjectCount(*data));
    for (int i = 0; i < staticCount; ++i)
    {
        const int entry = kit->GetStaticObjectUserIndex(*data, i);
        int handle = -1;
        if (entry >= 0 && entry < objects.objectCount && objects.rendererHandle)
            handle = objects.rendererHandle(entry);
        // A node already taken by another static object (the data names one
        // renderer twice) gets a placeholder too: each static object needs a
        // node of its own, or the static range would reach past the nodes.
        if (handle < 0 || (size_t)handle >= m_Nodes.size() || m_Nodes[handle].renderer == nullptr ||
            m_Nodes[handle].pendingRemoval || m_Nodes[handle].staticObjectIndex != -1)
            handle = AppendNode(nullptr, 0, AABB(Vector3f::zero, Vector3f::zero));
        // Doubles as the node's target position. If nodes 0, 1 and 2 hold 2, -1 and 0, a single
        // swap of nodes 0 and 2 puts both in place. Targets are distinct, so the walk ends.
        m_Nodes[handle].staticObjectIndex = i;
    }
    // Cycle walk: each swap puts one node at its final place.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        while (m_Nodes[i].staticObjectIndex != -1 && (size_t)m_Nodes[i].staticObjectIndex != i)
            SwapNodes(i, (size_t)m_Nodes[i].staticObjectIndex);
    for (SceneNode& node : m_Nodes)
        node.staticObjectIndex = -1;
    m_StaticCount = (size_t)staticCount;
    m_OcclusionData = data;
    m_OcclusionQuery = kit->CreateQuery(*data);

    const int gateCount = kit->GetGateCount(*data);
    if (!m_OcclusionQuery || gateCount <= 0 || objects.portalCount <= 0)
        return;
    // The query keeps using this buffer, so it must not be resized while the query is bound.
    m_GateStates.resize_initialized(kit->GetGateStateSize(*data), 0);
    kit->SetGateStates(*m_OcclusionQuery, m_GateStates.data());
    for (int g = 0; g < gateCount; ++g)
    {
        // User indices number the objects first and the portals after them: with 40 objects, user
        // index 42 is portal entry 2.
        const int entry = kit->GetGateUserIndex(*data, g) - objects.objectCount;
        if (entry < 0 || entry >= objects.portalCount || !objects.portal)
            continue;
        if (OcclusionPortal* portal = objects.portal(entry))
        {
            // The portal keeps the gate number for later changes through SetPortalOpen; its
            // present state is written right away.
            portal->SetPortalIndex(g);
            kit->SetGateOpen(m_GateStates.data(), g, portal->IsGateOpen());
        }
    }
}

void SceneNodeRegistry::SetPortalOpen(int gate, bool open)
{
    OcclusionKit* kit = GetOcclusionKit();
    // Quietly ignored, since a portal can still hold an index after the data was cleared; the next
    // Rebuild reads its state again.
    if (!m_OcclusionQuery || !kit || !m_OcclusionData)
        return;
    if (gate < 0 || gate >= kit->GetGateCount(*m_OcclusionData) || m_GateStates.size() == 0)
    {
        ErrorString("Invalid portal index");
        return;
    }
    kit->SetGateOpen(m_GateStates.data(), gate, open);
}

void CreateSceneNodeRegistry()
{
    if (!g_SceneNodeRegistry)
        g_SceneNodeRegistry = KAVRA_NEW(SceneNodeRegistry, kMemRenderer)();
}

void DestroySceneNodeRegistry()
{
    KAVRA_DELETE(g_SceneNodeRegistry, kMemRenderer);
    g_SceneNodeRegistry = nullptr;
}

// May return null, unlike GetSceneNodeRegistry, which creates the registry on demand; callers have
// to check.
SceneNodeRegistry* GetSceneNodeRegistryPtr()
{
    return g_SceneNodeRegistry;
}

SceneNodeRegistry& GetSceneNodeRegistry()
{
    CreateSceneNodeRegistry();
    return *g_SceneNodeRegistry;
}

namespace
{
OcclusionKit* g_OcclusionKit = nullptr;
}

OcclusionKit* GetOcclusionKit()
{
    return g_OcclusionKit;
}

void SetOcclusionKit(OcclusionKit* kit)
{
    // Not owned, and bound data is left alone: clear the occlusion data before changing kits,
    // since the query belongs to the kit that made it.
    g_OcclusionKit = kit;
}
