#pragma once
// The one table of everything camera culling looks at: one scene node per
// renderer that should be drawn, parallel bounds and visibility arrays, the
// dirty-bounds list, removals queued while scripts run, the global list of
// one-frame renderers, and the binding to the level's occlusion data (the
// first nodes stand for the data's static objects, in its order; a gate-state
// buffer carries the portals' open states to the query).
#include <functional>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"
#include "Runtime/foundation/math/AABB.h"

class BaseRenderer;
class OcclusionPortal;
struct OcclusionData;
struct OcclusionQuery;
struct VisibleIndexList;

// A renderer's place in the scene; -1 for none.
typedef int SceneHandle;
enum
{
    kInvalidSceneHandle = -1
};

struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null for a static placeholder
    UInt32 layer = 0;
    SInt32 staticObjectIndex = -1;
    UInt32 lodGroupIndex = 0;       // 0: no LOD group
    UInt32 lodMask = 0;             // 0: drawn at every LOD level
    bool needsCullCallback = false; // the game object wants "OnWillRenderObject"
    bool boundsDirty = false;       // queued in the dirty list
    bool pendingRemoval = false;    // removed while callbacks ran: never visible
};

// Visibility byte of a node.
enum SceneNodeVisibility
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

// One-frame renderers queued for drawing: scene records and their world
// bounds, index-parallel. Cleared renderers are deleted through their
// virtual destructor.
class IntermediateRenderers
{
public:
    IntermediateRenderers() = default;
    ~IntermediateRenderers() { Clear(0); }
    IntermediateRenderers(const IntermediateRenderers&) = delete;
    IntermediateRenderers& operator=(const IntermediateRenderers&) = delete;

    void AddRenderer(BaseRenderer* renderer, int layer);
    // Deletes the renderers from index first on.
    void Clear(size_t first);
    const SceneNode* GetSceneNodes() const { return m_SceneNodes.data(); }
    SceneNode* GetSceneNodes() { return m_SceneNodes.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    size_t GetRendererCount() const { return m_SceneNodes.size(); }

private:
    DynamicArray<SceneNode> m_SceneNodes;
    DynamicArray<AABB> m_Bounds;
};

// How the registry finds the level's objects named by occlusion data: the
// scene handle of the renderer of an object-list entry (-1 when the entry
// names no loaded renderer), and the portal of a portal-list entry.
struct OcclusionDataObjects
{
    int objectCount = 0;
    std::function<int(int entry)> rendererHandle;
    int portalCount = 0;
    std::function<OcclusionPortal*(int entry)> portal;
};

class SceneNodeRegistry
{
public:
    SceneNodeRegistry();
    ~SceneNodeRegistry();
    SceneNodeRegistry(const SceneNodeRegistry&) = delete;
    SceneNodeRegistry& operator=(const SceneNodeRegistry&) = delete;

    // -1 while the removal lock is held.
    SceneHandle AddRenderer(BaseRenderer* renderer);
    int AppendNode(BaseRenderer* renderer, UInt32 layer, const AABB& bounds);
    // The node's renderer before the call; null and an error for a bad index.
    // Under the removal lock the node is only queued (and its renderer
    // forgotten, since the renderer is going away now).
    BaseRenderer* RemoveNode(SceneHandle index);
    // Queues the node's bounds for the next ApplyDirtyBounds (once).
    void MarkNodeDirty(SceneHandle index);
    void ApplyDirtyBounds();
    void ApplyPendingRemovals();
    // Renderers removed while the lock was held (their nodes wait for
    // removal); a camera's visible list must not reach them any more.
    bool WasRemovedDuringCallbacks(const BaseRenderer* renderer) const;
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }
    // While held, removals are queued and additions refused; counted.
    void SetRemovalLock(bool lock);
    bool IsRemovalLocked() const { return m_RemovalLock > 0; }
    // After a camera or shadow cull: flags the visible nodes of the static
    // (0) and dynamic (1) lists and sends the became-visible notifications.
    void MarkVisible(const int* staticIndices, size_t staticCount, const int* dynamicIndices, size_t dynamicCount);
    // MarkVisible with lists 0 and 1 of a camera's five visible index lists.
    void MarkVisible(const VisibleIndexList* lists);
    // Once per frame before the cameras: became-invisible notifications and
    // the shift of this frame's flags into last frame's.
    void BeginFrameVisibility();
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }

    // Occlusion data: forgetting it drops the placeholders; invalidating it
    // also makes the next camera rebuild the node order.
    void ClearOcclusionData();
    void InvalidateOcclusionData();
    void RebuildIfNeeded();
    bool NeedsRebuild() const { return m_NeedsRebuild; }
    // Orders the nodes after the level's occlusion data and binds its query.
    void Rebuild();
    // The same with the data and its object lists given (null data: none).
    void Rebuild(const OcclusionData* data, const OcclusionDataObjects& objects);
    void SetPortalOpen(int gate, bool open);

    size_t GetNodeCount() const { return m_Nodes.size(); }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    const SceneNode* GetNodes() const { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    const UInt8* GetVisibility() const { return m_Visibility.data(); }
    SceneNode& GetNode(SceneHandle i) { return m_Nodes[i]; }
    AABB& GetNodeBounds(SceneHandle i) { return m_Bounds[i]; }
    size_t GetStaticNodeCount() const { return m_StaticCount; }
    size_t GetDynamicNodeCount() const { return m_Nodes.size() - m_StaticCount; }
    SceneNode* GetDynamicNodes() { return m_Nodes.data() + m_StaticCount; }
    AABB* GetDynamicBounds() { return m_Bounds.data() + m_StaticCount; }
    const OcclusionData* GetOcclusionData() const { return m_OcclusionData; }
    OcclusionQuery* GetOcclusionQuery() const { return m_OcclusionQuery; }
    const UInt8* GetGateStates() const { return m_GateStates.size() ? m_GateStates.data() : nullptr; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

private:
    void TellRendererItsHandle(SceneHandle index);
    void SwapNodes(size_t a, size_t b);

    IntermediateRenderers m_IntermediateRenderers;
    DynamicArray<int> m_PendingRemovals;
    DynamicArray<const BaseRenderer*> m_RemovedRenderers;
    DynamicArray<SceneNode> m_Nodes;
    DynamicArray<AABB> m_Bounds;
    DynamicArray<UInt8> m_Visibility;
    DynamicArray<int> m_DirtyNodes;
    OcclusionQuery* m_OcclusionQuery = nullptr;
    DynamicArray<UInt8> m_GateStates;
    const OcclusionData* m_OcclusionData = nullptr;
    size_t m_StaticCount = 0;
    int m_RemovalLock = 0;
    bool m_NeedsRebuild = false;
};

void CreateSceneNodeRegistry();
void DestroySceneNodeRegistry();
// Null before CreateSceneNodeRegistry.
SceneNodeRegistry* GetSceneNodeRegistryPtr();
SceneNodeRegistry& GetSceneNodeRegistry();
