/*
 * Keeps a renderer's node in the scene registry in step with its enabled flag, content, game
 * object and transform, and holds its materials, subset map, property block and sorting key.
 * Becoming drawable puts the renderer on a pending list, and ProcessPendingSceneUpdates later adds
 * the node and fills it in; removal happens at once. m_SceneHandle tells whether a node exists.
 * Transform and bounds changes set dirty flags and mark the node, while UpdateTransformInfo works
 * out the matrices and boxes. InitializeClass and CleanupClass frame the use of the shared
 * animation bindings.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/Renderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/culling/LODGroup.h"
#include "Runtime/meshes/RendererAnimationBinding.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

IMPLEMENT_OBJECT_SERIALIZE(Renderer)
IMPLEMENT_OBJECT_SERIALIZE(Pipeline)

namespace
{
// Renderers waiting for their scene node, in the order they asked.
IntrusiveList<Renderer>& PendingSceneUpdates()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static IntrusiveList<Renderer> list;
    return list;
}

// The transform a statically batched renderer draws with when its root is
// gone: a hidden game object's identity transform.
int g_FallbackTransformID = 0;

// Keeps an instance ID instead of a pointer: if the hidden object has been destroyed, the lookup
// finds nothing and a new one is made.
Transform& FallbackTransform()
{
    if (Object* o = g_FallbackTransformID ? FindObjectByInstanceID(g_FallbackTransformID) : nullptr)
        return *static_cast<Transform*>(o);
    Kavra::GameObject* go =
        CreateGameObjectWithHideFlags("Renderer Fallback Transform", true, kHideAndDontSave, "Transform", nullptr);
    g_FallbackTransformID = go->GetTransform().GetInstanceID();
    return go->GetTransform();
}

void OnRendererTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnRendererLayersChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Renderer*>(receiver)->UpdateSceneNodeLayer();
}

// Centre through the matrix, extents through its absolute value.
AABB TransformAABB(const AABB& local, const Matrix4x4f& m)
{
    // Absolute values give the largest reach along each axis; signed ones could cancel out.
    // Half-extents of 1 turned 45 degrees about Z become about 1.41, 1.41 and 1.
    const Vector3f c = m.MultiplyPoint3(local.m_Center);
    Vector3f e;
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m.Get(row, 0)) * local.m_Extent.x + std::fabs(m.Get(row, 1)) * local.m_Extent.y +
                 std::fabs(m.Get(row, 2)) * local.m_Extent.z;
    return AABB(c, e);
}

LabelledPtr<RendererAnimationBinding, kMemAnimation> g_RendererBinding;
LabelledPtr<RendererMaterialAnimationBinding, kMemAnimation> g_MaterialBinding;
} // namespace

// ---------------------------------------------------------------------------
// Class life cycle.

Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Kavra::Component(label, mode), BaseRenderer(type)
{
    m_Materials.set_memory_label(label);
    m_SubsetIndices.set_memory_label(label);
}

Renderer::~Renderer()
{
    // Points into the copy released next, so it is cleared first.
    m_CustomProperties = nullptr;
    m_PropertyBlockCopy.reset();
    // The group would otherwise go on listing a destroyed renderer.
    if (m_LODGroup)
        m_LODGroup->RemoveRenderer(*this);
    // The list node lives inside this object, so it must leave the pending list before the memory
    // goes.
    m_SceneUpdateNode.Unlink();
    // Deactivation normally took the node away already.
    if (m_SceneHandle != kInvalidSceneHandle)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->RemoveNode(m_SceneHandle);
}

void Renderer::RegisterClass()
{
    RegisterObjectClass<Renderer>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnRendererTransformChanged, kMessageIntParameter);
    RegisterMessageHandler(kClassID, kLayersChanged, &OnRendererLayersChanged);
}

void Renderer::InitializeClass()
{
    if (g_RendererBinding)
        return;
    // These pointers own the bindings and the registry gets plain pointers, which is why
    // CleanupClass unregisters both before it frees them. The check above makes a second call do
    // nothing.
    g_RendererBinding = MakeLabelled<RendererAnimationBinding, kMemAnimation>();
    g_MaterialBinding = MakeLabelled<RendererMaterialAnimationBinding, kMemAnimation>();
    GetAnimationBindingRegistry().Register(kClassID, RendererAnimationBinding::kBindingType, g_RendererBinding.get());
    GetAnimationBindingRegistry().Register(kClassID, RendererMaterialAnimationBinding::kBindingType,
                                           g_MaterialBinding.get());
}

void Renderer::PostInitializeClass()
{
    FallbackTransform();
}

void Renderer::CleanupClass()
{
    g_FallbackTransformID = 0;
    GetAnimationBindingRegistry().Register(kClassID, RendererAnimationBinding::kBindingType, nullptr);
    GetAnimationBindingRegistry().Register(kClassID, RendererMaterialAnimationBinding::kBindingType, nullptr);
    g_RendererBinding.reset();
    g_MaterialBinding.reset();
}

void Renderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (!(mode & kFinishLoadFromFile))
        SetHasContent(m_HasContent);
    // Queues even a renderer that already has a node; UpdateSceneHandle then refreshes it.
    SetPendingSceneUpdate(IsActive() && ShouldBeInScene());
    // The index and the key are derived from the layer ID, so they are worked out anew after a
    // load.
    m_SortingLayerIndex = (SInt16)GetSortingLayerIndexFromID((int)m_SortingLayerID);
    UpdateSortingKey();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ResizeSubsetIndices();
}

void Renderer::ResetForContext()
{
    Super::ResetForContext();
    SetMaterialCount(1);
}

void Renderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    // Comes after the removal, whose invisible message can run handlers, so a request queued by
    // one of them is dropped too.
    SetPendingSceneUpdate(false);
}

void Renderer::MessageMaskChanged()
{
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    if (m_SceneHandle == kInvalidSceneHandle || !registry)
        return;
    Kavra::GameObject* go = GetGameObjectPtr();
    // A copy of one bit of the message mask, kept in the node, so it must be refreshed when the
    // mask changes.
    registry->GetNode(m_SceneHandle).needsCullCallback =
        go && (go->GetSupportedMessages() & Kavra::kWantsWillRenderObject) != 0;
}

// ---------------------------------------------------------------------------
// Transform information.

Transform& Renderer::GetTransform() const
{
    // A subset map marks a statically batched renderer, which draws with the batch root's
    // transform instead of its own. A root that was not set or is gone resolves to null and leads
    // to the fallback.
    if (!m_SubsetIndices.empty())
    {
        if (Transform* root = m_StaticBatchRoot)
            return *root;
        return FallbackTransform();
    }
    return GetGameObject().GetTransform();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetTransform().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    return GetTransform().GetWorldToLocalMatrix();
}

void Renderer::UpdateTransformInfo()
{
    Transform& t = GetTransform();
    TransformInfo& info = m_TransformInfo;
    Matrix4x4f full;
    const int type = t.GetCachedLocalToWorldMatrix(full);
    if (m_TransformDirty)
    {
        info.invScale = 1.0f;
        info.transformType = type;
        info.worldMatrix = full;
    }
    if (m_BoundsDirty)
        UpdateLocalAABB(info.localAABB);
    info.worldAABB = TransformAABB(info.localAABB, full);
    if (info.transformType != 0)
    {
        // Uniform scale stays in the matrix (the shaders renormalise with the
        // inverse scale); non-uniform scale is baked into a scaled copy of
        // the geometry and into the local bounds.
        float uniformScale = 1.0f;
        ComputeTransformType(full, uniformScale, 1e-5f);
        // A uniform scale of 2 gives 0.5; zero gives 1 to avoid a division by zero.
        info.invScale = uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
        if (info.transformType & kNonUniformScaleTransform)
        {
            Matrix4x4f noScale;
            Vector3f scale;
            t.GetWorldMatrixSplitScale(noScale, scale);
            info.worldMatrix = noScale;
            info.invScale = 1.0f;
            // Fetches the box afresh so that scaling starts from the geometry's own bounds. With
            // scale (2, 1, 1), half-extents of 0.5 become (1, 0.5, 0.5).
            UpdateLocalAABB(info.localAABB);
            Matrix4x4f scaleMatrix;
            scaleMatrix.SetScale(scale);
            info.localAABB = TransformAABB(info.localAABB, scaleMatrix);
        }
    }
}

// ---------------------------------------------------------------------------
// Visibility and scene membership.

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    // Event 0 reports becoming visible and event 1 becoming invisible.
    InvokeEvent(0);
    if (GetGameObjectPtr())
        SendMessage(kBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    // The message goes last: a script may destroy this renderer from it.
    InvokeEvent(1);
    if (GetGameObjectPtr())
        SendMessage(kBecameInvisible);
}

int Renderer::GetLayer() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    return go ? (int)go->GetLayer() : 0;
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passes the content flag back unchanged; the call is made for its check of scene membership.
    SetHasContent(m_HasContent);
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_HasContent && GetGameObjectPtr() && IsActive();
}

void Renderer::SetHasContent(bool hasContent)
{
    m_HasContent = hasContent;
    const bool should = ShouldBeInScene();
    // Compares what should be with whether a node exists. A renderer disabled while still queued
    // returns here and stays queued; UpdateSceneHandle asks again and adds no node.
    if (should == (m_SceneHandle != kInvalidSceneHandle))
        return;
    if (should)
        SetPendingSceneUpdate(true);
    else
    {
        RemoveFromScene();
        SetPendingSceneUpdate(false);
        InvokeEvent(1);
    }
}

void Renderer::SetPendingSceneUpdate(bool pending)
{
    if (pending && !m_SceneUpdateNode.IsLinked())
        PendingSceneUpdates().PushBack(m_SceneUpdateNode);
    else if (!pending)
        m_SceneUpdateNode.Unlink();
}

void Renderer::ProcessPendingSceneUpdates()
{
    // The renderers pending now; those that put themselves back (trails,
    // skinned renderers that follow their bones) wait for the next pass.
    IntrusiveList<Renderer>& list = PendingSceneUpdates();
    IntrusiveList<Renderer> now;
    while (IntrusiveListNode<Renderer>* node = list.First())
        now.PushBack(*node);
    // First is read anew each turn, since an update may run handlers that destroy other renderers,
    // which unlink themselves.
    while (IntrusiveListNode<Renderer>* node = now.First())
    {
        // Unlinked before the update, so that the update can queue the renderer again.
        node->Unlink();
        node->GetOwner()->UpdateSceneHandle();
    }
}

void Renderer::UpdateSceneHandle()
{
    // Things may have changed since the request was made, so membership is asked again.
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    // No registry once the scene tables are gone (shut-down).
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    if (!registry)
        return;
    if (m_SceneHandle == kInvalidSceneHandle)
        m_SceneHandle = registry->AddRenderer(this);
    RefreshSceneNode();
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == kInvalidSceneHandle)
        return;
    // Both are saved and the handle cleared before anyone is told, so a handler that comes back
    // here finds no handle and returns. The call at the end goes last because it may run scripts.
    const bool wasVisible = m_IsVisibleInScene;
    const SceneHandle handle = m_SceneHandle;
    m_SceneHandle = kInvalidSceneHandle;
    if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->RemoveNode(handle);
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    SceneNodeRegistry* registryPtr = GetSceneNodeRegistryPtr();
    if (m_SceneHandle == kInvalidSceneHandle || !registryPtr)
        return;
    SceneNodeRegistry& registry = *registryPtr;
    registry.GetNodeBounds(m_SceneHandle) = GetWorldAABB();
    SceneNode& node = registry.GetNode(m_SceneHandle);
    node.boundsDirty = false;
    Kavra::GameObject* go = GetGameObjectPtr();
    node.needsCullCallback = go && (go->GetSupportedMessages() & Kavra::kWantsWillRenderObject) != 0;
    node.layer = (UInt32)GetLayer();
    RefreshSceneNodeLOD();
}

void Renderer::RefreshSceneNodeLOD()
{
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    if (m_SceneHandle == kInvalidSceneHandle || !registry)
        return;
    SceneNode& node = registry->GetNode(m_SceneHandle);
    // Reset first, so a renderer that has left its group does not keep the old index and mask.
    node.lodGroupIndex = 0;
    node.lodMask = 0;
    if (m_LODGroup)
        m_LODGroup->GetRendererLODInfo(*this, node.lodGroupIndex, node.lodMask);
}

void Renderer::MarkSceneNodeDirty()
{
    // Set even without a node, so the local box is recomputed once it is needed.
    m_BoundsDirty = true;
    if (m_SceneHandle != kInvalidSceneHandle)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->MarkNodeDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    m_TransformDirty = true;
    MarkSceneNodeDirty();
}

void Renderer::UpdateSceneNodeLayer()
{
    if (m_SceneHandle != kInvalidSceneHandle)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->GetNode(m_SceneHandle).layer = (UInt32)GetLayer();
}

// ---------------------------------------------------------------------------
// Materials and subsets.

PPtr<Kavra::Material> Renderer::GetMaterial(int index) const
{
    // One unsigned compare keeps negative indices out too.
    if ((unsigned)index >= (unsigned)m_Materials.size())
        return PPtr<Kavra::Material>();
    return m_Materials[(size_t)index];
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || (size_t)count == m_Materials.size())
        return;
    m_Materials.resize((size_t)count);
    ResizeSubsetIndices();
    MarkSceneNodeDirty();
}

bool Renderer::SetMaterial(PPtr<Kavra::Material> material, int index)
{
    // Does not grow the list; SetMaterialCount has to make the slot first.
    if ((unsigned)index >= (unsigned)m_Materials.size())
        return false;
    m_Materials[(size_t)index] = material;
    return true;
}

Kavra::Material* Renderer::GetInstantiatedMaterial(int index, bool allowInEditMode)
{
    Kavra::Material* material = GetMaterial(index);
    Kavra::Material* instance = Kavra::Material::GetInstantiatedMaterial(material, this, allowInEditMode);
    // A new instance replaces what was in its slot, so a later call starts from the instance. With
    // 2 slots and index 3 the list grows to 4; max keeps it from shrinking. A negative index
    // returns the instance without storing it.
    if (instance && instance != material && index >= 0)
    {
        SetMaterialCount(std::max(GetMaterialCount(), index + 1));
        m_Materials[(size_t)index] = PPtr<Kavra::Material>(instance);
    }
    return instance;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    if (!m_SubsetIndices.empty() && (unsigned)materialIndex < (unsigned)m_SubsetIndices.size())
        return (int)m_SubsetIndices[(size_t)materialIndex];
    return materialIndex;
}

void Renderer::SetSubsetIndex(int materialIndex, int subset)
{
    // The first call writes out the identity map, so other materials keep their subsets: with
    // three materials, setting 1 to 7 gives 0, 7, 2. Once the map has entries, GetTransform
    // switches to the batch root.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.reserve(m_Materials.size());
        for (size_t i = 0; i < m_Materials.size(); ++i)
            m_SubsetIndices.push_back((UInt32)i);
    }
    if ((unsigned)materialIndex < (unsigned)m_SubsetIndices.size())
        m_SubsetIndices[(size_t)materialIndex] = (UInt32)subset;
    MarkSceneNodeDirty();
}

void Renderer::ClearSubsetIndices()
{
    // An empty map also returns GetTransform to the game object's own transform.
    m_SubsetIndices.ClearAndFree();
    MarkSceneNodeDirty();
}

void Renderer::ResizeSubsetIndices()
{
    // An empty map stays empty, as filling it would mark the renderer as batched. Growing a map
    // from 2 to 4 adds entries 2 and 3.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = (UInt32)i;
    MarkSceneNodeDirty();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = PPtr<Transform>(root);
    // The drawing transform may now be another one, so the cached matrix and bounds are stale.
    TransformChanged();
}

// ---------------------------------------------------------------------------
// Lightmaps, light probes, property blocks.

void Renderer::SetLightmapST(const Vector4f& st)
{
    if (st.x != m_LightmapTilingOffset.x || st.y != m_LightmapTilingOffset.y || st.z != m_LightmapTilingOffset.z ||
        st.w != m_LightmapTilingOffset.w)
        m_LightmapTilingOffset = st;
}

void Renderer::SetLightProbeAnchor(Transform* anchor)
{
    m_LightProbeAnchor = PPtr<Transform>(anchor);
}

Vector3f Renderer::GetLightProbeInterpolationPosition(const Vector3f& fallback) const
{
    if (Transform* anchor = m_LightProbeAnchor)
        return anchor->GetPosition();
    return fallback;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // Cleared before the old copy is replaced, so it does not point at a freed block. The hash is
    // updated last, when the new block is in place.
    m_CustomProperties = nullptr;
    m_PropertyBlockCopy = MakeLabelled<MaterialPropertyBlock, kMemRenderer>(block);
    m_CustomProperties = m_PropertyBlockCopy.get();
    UpdateCustomPropertiesHash();
}

void Renderer::ClearPropertyBlock()
{
    m_CustomProperties = nullptr;
    m_PropertyBlockCopy.reset();
    UpdateCustomPropertiesHash();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& out) const
{
    if (m_PropertyBlockCopy)
        out = *m_PropertyBlockCopy;
    else
        out.Clear();
}

MaterialPropertyBlock& Renderer::GetPropertyBlockForWriting()
{
    // Allocates a block on first use. The caller writes after this returns, so the hash is not
    // brought up to date here as it is in SetPropertyBlock.
    if (!m_PropertyBlockCopy)
    {
        m_PropertyBlockCopy = MakeLabelled<MaterialPropertyBlock, kMemRenderer>();
        m_CustomProperties = m_PropertyBlockCopy.get();
    }
    return *m_PropertyBlockCopy;
}

// ---------------------------------------------------------------------------
// Sorting.

void Renderer::SetSortingLayerID(UInt32 id)
{
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    m_SortingLayerIndex = (SInt16)GetSortingLayerIndexFromID((int)id);
    UpdateSortingKey();
}

void Renderer::SetSortingOrder(int order)
{
    // Compared after narrowing to 16 bits, as that is what is stored: 40000 becomes -25536.
    if ((SInt16)order == m_SortingOrder)
        return;
    m_SortingOrder = (SInt16)order;
    UpdateSortingKey();
}

int Renderer::GetSortingLayerUserID() const
{
    return m_SortingLayerIndex == 0 ? 0 : GetSortingLayerUserIDFromIndex(m_SortingLayerIndex);
}

void Renderer::SetSortingLayerUserID(int userID)
{
    SetSortingLayerID((UInt32)GetSortingLayerUniqueIDFromUserID(userID));
}

EngineString Renderer::GetSortingLayerName() const
{
    return m_SortingLayerIndex == 0 ? EngineString() : GetSortingLayerNameFromIndex(m_SortingLayerIndex);
}

void Renderer::SetSortingLayerName(std::string_view name)
{
    const int index = GetSortingLayerIndexFromName(name);
    // The name leads to an index, the index to a user ID and that to the unique ID, which is the
    // form SetSortingLayerID takes.
    SetSortingLayerID((UInt32)GetSortingLayerUniqueIDFromUserID(GetSortingLayerUserIDFromIndex(index)));
}

void Renderer::UpdateSortingKey()
{
    // Must run after a change to the layer index or the order, since the key is a stored
    // combination of both.
    m_SortingKey = MakeSortingKey(m_SortingLayerIndex, m_SortingOrder);
}

// ---------------------------------------------------------------------------

void Pipeline::RegisterClass()
{
    RegisterObjectClass<Pipeline>();
}
