/*
 * Holds the scene's renderers as parallel arrays of nodes, bounds and visibility bits, with the
 * scene handle as the shared index: static nodes come first, dynamic nodes after them. A frame
 * starts with BeginFrameVisibility, which ages the visibility bits; MarkVisible then sets them
 * from the culled lists and notifies renderers. While the removal lock is held, RemoveNode empties
 * a slot and queues it, and ApplyPendingRemovals frees the slots later. Moved renderers are marked
 * dirty and have their bounds read again in one pass.
 */
#include "Runtime/meshes/SceneNodeRegistry.h"

#include <algorithm>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/SceneCulling.h"

namespace
{
SceneNodeRegistry* g_SceneNodeRegistry = nullptr;
}

// ---------------------------------------------------------------------------
// One-frame renderers.

void IntermediateRenderers::AddRenderer(BaseRenderer* renderer, int layer)
{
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
}

SceneNodeRegistry::~SceneNodeRegistry()
{
    ClearIntermediateRenderers();
}

SceneHandle SceneNodeRegistry::AddRenderer(BaseRenderer* renderer)
{
    // The arrays must not grow during a notification pass, so the caller gets the invalid handle
    // and has to add the renderer again later.
    if (m_RemovalLock > 0)
        return kInvalidSceneHandle;
    return AppendNode(renderer, (UInt32)renderer->GetLayer(), renderer->GetWorldAABB());
}

int SceneNodeRegistry::AppendNode(BaseRenderer* renderer, UInt32 layer, const AABB& bounds)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    // Zero means seen neither now nor last frame, so the first MarkVisible that includes the node
    // notifies it.
    m_Visibility.push_back(0);
    return (int)m_Nodes.size() - 1;
}

void SceneNodeRegistry::TellRendererItsHandle(SceneHandle index)
{
    if (BaseRenderer* r = m_Nodes[index].renderer)
        r->SetSceneHandleInternal(index);
}

BaseRenderer* SceneNodeRegistry::RemoveNode(SceneHandle index)
{
    if (index < 0 || (size_t)index >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[index].renderer;
    // Under the lock the slot stays, so other handles remain valid. A second call for the same
    // index returns null, because the first one took the renderer out.
    if (m_RemovalLock > 0)
    {
        if (!m_Nodes[index].pendingRemoval)
        {
            m_PendingRemovals.push_back(index);
            m_Nodes[index].pendingRemoval = true;
            // The renderer is going away now; only its slot waits.
            m_RemovedRenderers.push_back(renderer);
            m_Nodes[index].renderer = nullptr;
        }
        return renderer;
    }
    // Static slots are emptied in place: closing the gap would shift the start of the dynamic
    // range.
    if ((size_t)index < GetStaticNodeCount())
    {
        m_Visibility[index] = 0;
        m_Nodes[index].renderer = nullptr;
        m_Nodes[index].boundsDirty = false;
        return renderer;
    }
    // Dynamic removal fills the gap with the last node. With 10 nodes, removing 6 moves node 9 to
    // slot 6 and tells its renderer the new handle.
    const size_t last = m_Nodes.size() - 1;
    if ((size_t)index != last && m_Nodes[last].renderer != nullptr)
    {
        m_Nodes[index] = m_Nodes[last];
        m_Bounds[index] = m_Bounds[last];
        m_Visibility[index] = m_Visibility[last];
        // The dirty list still names the old slot, which is about to vanish, so the new one is
        // queued too.
        if (m_Nodes[index].boundsDirty)
            m_DirtyNodes.push_back(index);
        TellRendererItsHandle(index);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
    return renderer;
}

bool SceneNodeRegistry::WasRemovedDuringCallbacks(const BaseRenderer* renderer) const
{
    // Compares addresses without reading through them, so it also works for a renderer that has
    // been deleted.
    return std::find(m_RemovedRenderers.begin(), m_RemovedRenderers.end(), renderer) != m_RemovedRenderers.end();
}

void SceneNodeRegistry::MarkNodeDirty(SceneHandle index)
{
    if (index < 0 || (size_t)index >= m_Nodes.size() || m_Nodes[index].boundsDirty)
        return;
    m_DirtyNodes.push_back(index);
    m_Nodes[index].boundsDirty = true;
}

void SceneNodeRegistry::ApplyDirtyBounds()
{
    for (int index : m_DirtyNodes)
    {
        // Removals can leave stale or doubled entries in the list; the range check and the flag
        // skip them.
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
    if (m_PendingRemovals.size() == 0)
        return;
    DynamicArray<int> pending;
    pending.swap(m_PendingRemovals);
    m_RemovedRenderers.clear();
    // Going from the highest index down keeps the remaining queued indices valid, since a removal
    // moves the last node into the gap.
    std::sort(pending.begin(), pending.end());
    for (size_t i = pending.size(); i-- > 0;)
    {
        const int index = pending[i];
        if (index >= 0 && (size_t)index < m_Nodes.size())
            m_Nodes[index].pendingRemoval = false;
        RemoveNode(index);
    }
}

void SceneNodeRegistry::RebuildIfNeeded()
{
    if (!m_NeedsRebuild)
        return;
    m_NeedsRebuild = false;
    // Without occlusion data a rebuild only refreshes the bounds.
    ApplyDirtyBounds();
}

void SceneNodeRegistry::SetRemovalLock(bool lock)
{
    // A count, so locks nest and must be released in pairs. Releasing does not apply queued
    // removals.
    m_RemovalLock += lock ? 1 : -1;
}

void SceneNodeRegistry::MarkVisible(const int* staticIndices, size_t staticCount, const int* dynamicIndices,
                                    size_t dynamicCount)
{
    // Dynamic indices count from the first dynamic node: with 100 static nodes, dynamic index 3 is
    // handle 103.
    const size_t staticNodes = GetStaticNodeCount();
    for (size_t i = 0; i < staticCount; ++i)
        if ((size_t)staticIndices[i] < m_Nodes.size())
            m_Visibility[staticIndices[i]] |= kVisibleThisFrame;
    for (size_t i = 0; i < dynamicCount; ++i)
        if (staticNodes + dynamicIndices[i] < m_Nodes.size())
            m_Visibility[staticNodes + dynamicIndices[i]] |= kVisibleThisFrame;
    SetRemovalLock(true);
    // The lock keeps indices stable while notifications run script code.
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Equality picks nodes seen now, not last frame and not yet notified; kBecameVisibleSent
        // stops a second call in the same frame from notifying again.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        if (BaseRenderer* r = m_Nodes[i].renderer)
            if (!m_Nodes[i].pendingRemoval)
                r->RendererBecameVisible();
    }
    SetRemovalLock(false);
}

void SceneNodeRegistry::MarkVisibleNodes(const VisibleIndexList* lists)
{
    MarkVisible(lists[kStaticRenderers].indices, lists[kStaticRenderers].size, lists[kDynamicRenderers].indices,
                lists[kDynamicRenderers].size);
}

void SceneNodeRegistry::BeginFrameVisibility()
{
    // Notifications may remove nodes: hold the lock so indices stay put and
    // removals are applied once the pass is over.
    SetRemovalLock(true);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // Equality means seen last frame and not marked since. A node marked in frame 1 alone
        // moves to the last-frame bit at the next call and is notified at the one after.
        if (m_Visibility[i] == kVisibleLastFrame)
            if (BaseRenderer* r = m_Nodes[i].renderer)
                if (!m_Nodes[i].pendingRemoval)
                    r->RendererBecameInvisible();
        m_Visibility[i] = (UInt8)((m_Visibility[i] & kVisibleThisFrame) << 1);
    }
    SetRemovalLock(false);
    // An outer lock holder still relies on stable indices, so removals wait.
    if (m_RemovalLock == 0)
        ApplyPendingRemovals();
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

SceneNodeRegistry* GetSceneNodeRegistryPtr()
{
    return g_SceneNodeRegistry;
}

SceneNodeRegistry& GetSceneNodeRegistry()
{
    CreateSceneNodeRegistry();
    return *g_SceneNodeRegistry;
}
