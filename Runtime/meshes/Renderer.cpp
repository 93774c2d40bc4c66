#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/Renderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/LODGroup.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SceneCulling.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/persistence/TypeTree.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

IMPLEMENT_OBJECT_SERIALIZE(Renderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
// Renderers waiting for their scene node, in the order they asked.
std::vector<Renderer*>& PendingSceneUpdates()
{
    static std::vector<Renderer*> list;
    return list;
}

void OnRendererTransformChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnRendererLayersChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<Renderer*>(receiver)->UpdateSceneNodeLayer();
}

void OnMeshRendererTransformChanged(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    MeshRenderer* r = static_cast<MeshRenderer*>(receiver);
    if (data.GetInt() & kScaleChanged)
        r->ScaleChanged();
    r->TransformChanged();
}

void OnMeshBoundsChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidModifyMeshBounds();
}

void OnMeshChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidModifyMesh();
}

void OnMeshDeleted(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->DidDeleteMesh();
}

void OnFilterDidAddComponent(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

// World box of a local box under an affine matrix.
AABB TransformBounds(const AABB& local, const Matrix4x4f& m)
{
    const Vector3f c = m.MultiplyPoint3(local.m_Center);
    Vector3f e;
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m.Get(row, 0)) * local.m_Extent.x + std::fabs(m.Get(row, 1)) * local.m_Extent.y +
                 std::fabs(m.Get(row, 2)) * local.m_Extent.z;
    return AABB(c, e);
}
} // namespace

// ---------------------------------------------------------------------------
// Renderer.

Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Kavra::Component(label, mode), BaseRenderer(type)
{
}

Renderer::~Renderer()
{
    if (m_LODGroup)
        m_LODGroup->RemoveRenderer(*this);
    SetPendingSceneUpdate(false);
    if (m_SceneHandle != kInvalidSceneHandle)
        if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
            registry->RemoveNode(m_SceneHandle);
    if (m_PropertyBlockCopy)
        KAVRA_DELETE(m_PropertyBlockCopy, kMemRenderer);
}

void Renderer::RegisterClass()
{
    RegisterObjectClass<Renderer>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnRendererTransformChanged, kMessageIntParameter);
    RegisterMessageHandler(kClassID, kLayersChanged, &OnRendererLayersChanged);
}

void Renderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (!(mode & kFinishLoadFromFile))
        SetHasContent(m_HasContent);
    SetPendingSceneUpdate(IsActive() && ShouldBeInScene());
    m_SortingLayerIndex = (SInt16)GetSortingLayerIndexFromID((int)m_SortingLayerID);
    UpdateSortingKey();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    ResizeSubsetIndices();
}

void Renderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    SetPendingSceneUpdate(false);
}

void Renderer::MessageMaskChanged()
{
    SceneNodeRegistry* registry = GetSceneNodeRegistryPtr();
    if (m_SceneHandle == kInvalidSceneHandle || !registry)
        return;
    Kavra::GameObject* go = GetGameObjectPtr();
    registry->GetNode(m_SceneHandle).needsCullCallback =
        go && (go->GetSupportedMessages() & Kavra::kWantsWillRenderObject) != 0;
}

Transform& Renderer::GetRenderTransform() const
{
    if (!m_SubsetIndices.empty())
        if (Transform* root = m_StaticBatchRoot)
            return *root;
    return GetGameObject().GetTransform();
}

void Renderer::UpdateTransformInfo()
{
    Transform& t = GetRenderTransform();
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
    // The world box always comes from the full matrix: the stored one may
    // already have its scale taken out.
    info.worldAABB = TransformBounds(info.localAABB, full);
    if (info.transformType != 0)
    {
        float uniform = 1.0f;
        ComputeTransformType(full, uniform);
        Matrix4x4f noScale;
        Vector3f scale;
        t.GetWorldMatrixSplitScale(noScale, scale);
        info.worldMatrix = noScale;
        info.invScale = uniform != 0.0f ? 1.0f / uniform : 1.0f;
        if (info.transformType & kNonUniformScaleTransform)
        {
            UpdateLocalAABB(info.localAABB);
            Matrix4x4f scaleMatrix;
            scaleMatrix.SetScale(scale);
            info.localAABB = TransformBounds(info.localAABB, scaleMatrix);
        }
    }
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    InvokeEvent(0);
    if (GetGameObjectPtr())
        SendMessage(kBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    if (GetGameObjectPtr())
        SendMessage(kBecameInvisible);
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    return go ? (int)go->GetLayer() : 0;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    if (!m_SubsetIndices.empty() && materialIndex >= 0 && (size_t)materialIndex < m_SubsetIndices.size())
        return (int)m_SubsetIndices[materialIndex];
    return materialIndex;
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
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
    if (pending == m_PendingSceneUpdate)
        return;
    std::vector<Renderer*>& list = PendingSceneUpdates();
    if (pending)
        list.push_back(this);
    else
        list.erase(std::find(list.begin(), list.end(), this));
    m_PendingSceneUpdate = pending;
}

void Renderer::ProcessPendingSceneUpdates()
{
    std::vector<Renderer*> list;
    list.swap(PendingSceneUpdates());
    for (Renderer* r : list)
        r->m_PendingSceneUpdate = false;
    for (Renderer* r : list)
        r->UpdateSceneHandle();
}

void Renderer::UpdateSceneHandle()
{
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
    node.lodGroupIndex = 0;
    node.lodMask = 0;
    if (m_LODGroup)
        m_LODGroup->GetRendererLODInfo(*this, node.lodGroupIndex, node.lodMask);
}

void Renderer::MarkSceneNodeDirty()
{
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

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || (size_t)count == m_Materials.size())
        return;
    m_Materials.resize((size_t)count);
    ResizeSubsetIndices();
    MarkSceneNodeDirty();
}

void Renderer::SetMaterial(Kavra::Material* material, int index)
{
    if (index >= 0 && (size_t)index < m_Materials.size())
        m_Materials[index] = PPtr<Kavra::Material>(material);
}

void Renderer::SetSubsetIndex(int materialIndex, int subset)
{
    if (m_SubsetIndices.empty())
        for (size_t i = 0; i < m_Materials.size(); ++i)
            m_SubsetIndices.push_back((UInt32)i);
    if (materialIndex >= 0 && (size_t)materialIndex < m_SubsetIndices.size())
        m_SubsetIndices[materialIndex] = (UInt32)subset;
    MarkSceneNodeDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    MarkSceneNodeDirty();
}

void Renderer::ResizeSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = (UInt32)i;
    MarkSceneNodeDirty();
}

Vector3f Renderer::GetLightProbeInterpolationPosition(const Vector3f& fallback) const
{
    if (Transform* anchor = m_LightProbeAnchor)
        return anchor->GetPosition();
    return fallback;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    if (m_PropertyBlockCopy)
        *m_PropertyBlockCopy = block;
    else
        m_PropertyBlockCopy = KAVRA_NEW(MaterialPropertyBlock, kMemRenderer)(block);
    m_CustomProperties = m_PropertyBlockCopy;
    UpdateCustomPropertiesHash();
}

void Renderer::ClearPropertyBlock()
{
    KAVRA_DELETE(m_PropertyBlockCopy, kMemRenderer);
    m_PropertyBlockCopy = nullptr;
    m_CustomProperties = nullptr;
    UpdateCustomPropertiesHash();
}

MaterialPropertyBlock& Renderer::GetPropertyBlockForWriting()
{
    if (!m_PropertyBlockCopy)
    {
        m_PropertyBlockCopy = KAVRA_NEW(MaterialPropertyBlock, kMemRenderer)();
        m_CustomProperties = m_PropertyBlockCopy;
    }
    return *m_PropertyBlockCopy;
}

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
    m_SortingOrder = (SInt16)order;
    UpdateSortingKey();
}

void Renderer::UpdateSortingKey()
{
    m_GlobalLayeringData = MakeGlobalLayeringData(m_SortingLayerIndex, m_SortingOrder);
}

// ---------------------------------------------------------------------------
// MeshRenderer.

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode)
{
}

MeshRenderer::~MeshRenderer()
{
    FreeScaledMesh();
}

void MeshRenderer::RegisterClass()
{
    RegisterObjectClass<MeshRenderer>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnMeshRendererTransformChanged, kMessageIntParameter);
    RegisterMessageHandler(kClassID, kDidModifyBounds, &OnMeshBoundsChanged);
    RegisterMessageHandler(kClassID, kDidDeleteMesh, &OnMeshDeleted);
    RegisterMessageHandler(kClassID, kDidModifyMesh, &OnMeshChanged);
}

void MeshRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    FreeScaledMesh();
}

void MeshRenderer::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    UpdateCachedMesh();
}

Mesh* MeshRenderer::GetSharedMesh() const
{
    return m_Mesh;
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* m = m_Mesh;
    if (m == m_CachedMesh)
        return;
    if (m_CachedMesh)
        ClearSubsetIndices();
    m_MeshUserNode.Unlink();
    m_ScaledMeshDirty = m_MeshWasModified = true;
    m_CachedMesh = m;
    m_TransformDirty = true;
    MarkSceneNodeDirty();
    if (m)
        m->AddMeshUser(m_MeshUserNode);
}

void MeshRenderer::DidModifyMeshBounds()
{
    m_TransformDirty = true;
    MarkSceneNodeDirty();
}

void MeshRenderer::DidModifyMesh()
{
    m_ScaledMeshDirty = m_MeshWasModified = true;
    m_TransformDirty = true;
    MarkSceneNodeDirty();
}

void MeshRenderer::DidDeleteMesh()
{
    m_CachedMesh = nullptr;
    FreeScaledMesh();
    MarkSceneNodeDirty();
}

void MeshRenderer::FreeScaledMesh()
{
    if (m_ScaledMesh)
    {
        DestroyObjectImmediate(m_ScaledMesh, true);
        m_ScaledMesh = nullptr;
    }
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    if (!m_CachedMesh)
        return nullptr;
    if (!m_ScaledMeshDirty || IsPartOfStaticBatch())
        return m_ScaledMesh ? m_ScaledMesh : m_CachedMesh;
    m_ScaledMeshDirty = false;
    Transform& t = GetRenderTransform();
    Matrix4x4f full;
    const int type = t.GetCachedLocalToWorldMatrix(full);
    Matrix4x4f noScale;
    Vector3f scale;
    t.GetWorldMatrixSplitScale(noScale, scale);
    if (!(type & kNonUniformScaleTransform) || !m_CachedMesh->HasVertexData())
    {
        FreeScaledMesh();
        m_MeshWasModified = false;
        return m_CachedMesh;
    }
    Matrix4x4f scaleMatrix;
    scaleMatrix.SetScale(scale);
    if (m_ScaledMesh && !m_MeshWasModified && CompareApproximately(m_ScaledMeshMatrix, scaleMatrix, 1e-5f))
        return m_ScaledMesh;
    if (!m_ScaledMesh)
    {
        m_ScaledMesh = NewObjectFromCode<Mesh>();
        m_ScaledMesh->FinishLoad(kFinishLoadCreated);
        m_ScaledMesh->SetHideFlags(13);
    }
    m_MeshWasModified = false;
    m_ScaledMeshMatrix = scaleMatrix;
    m_ScaledMesh->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return m_ScaledMesh;
}

void MeshRenderer::UpdateLocalAABB(AABB& out)
{
    if (!m_CachedMesh)
    {
        out = AABB::zero;
        return;
    }
    if (!IsPartOfStaticBatch())
    {
        out = m_CachedMesh->GetBounds();
        return;
    }
    const size_t subCount = m_CachedMesh->GetSubMeshCount();
    bool any = false;
    Vector3f mn, mx;
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        const int subset = GetSubsetIndex(i);
        if (subset < 0 || (size_t)subset >= subCount)
            continue;
        const AABB& b = m_CachedMesh->GetSubMeshFast(subset).localAABB;
        mn = any ? Min(mn, b.GetMin()) : b.GetMin();
        mx = any ? Max(mx, b.GetMax()) : b.GetMax();
        any = true;
    }
    out = AABB::zero;
    if (any)
        out.FromMinMax(mn, mx);
}

int MeshRenderer::GetStaticBatchIndex() const
{
    return IsPartOfStaticBatch() && m_CachedMesh ? m_CachedMesh->GetInstanceID() : 0;
}

UInt32 MeshRenderer::GetMeshID() const
{
    return m_CachedMesh ? (UInt32)m_CachedMesh->GetInternalMeshID() : 0;
}

void MeshRenderer::Render(int subsetIndex, const ChannelBindings& channels)
{
    Mesh* mesh = GetMeshForRendering();
    if (!mesh)
        return;
    if (m_CustomProperties)
        ApplyPropertyBlockToDevice(GetGfxDevice(), *m_CustomProperties);
    DrawMeshSubMesh(channels, *mesh, subsetIndex);
}

// ---------------------------------------------------------------------------
// MeshFilter.

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

MeshFilter::~MeshFilter() = default;

void MeshFilter::RegisterClass()
{
    RegisterObjectClass<MeshFilter>();
    RegisterMessageHandler(kClassID, kDidAddComponent, &OnFilterDidAddComponent);
    RegisterFieldNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
}

void MeshFilter::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    AssignMeshToRenderer();
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return m_Mesh;
}

void MeshFilter::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    if (Kavra::GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* r = static_cast<MeshRenderer*>(go->FindComponentExactClass(MeshRenderer::kClassID)))
            r->SetSharedMesh(mesh);
}

void MeshFilter::AssignMeshToRenderer()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    if (MeshRenderer* r = static_cast<MeshRenderer*>(go->FindComponentExactClass(MeshRenderer::kClassID)))
        if (r->GetSharedMesh() != GetSharedMesh() || r->GetCachedMesh() != GetSharedMesh())
            r->SetSharedMesh(m_Mesh);
}
