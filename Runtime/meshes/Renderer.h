#pragma once
// The component base of every renderer on a game object: materials and
// their subsets, lightmap and shadow settings, light-probe use, sorting, the
// renderer's own property block copy, and membership in the culling scene
// (the scene node registry); MeshFilter and MeshRenderer, which draws a
// mesh one subset per material with static and dynamic batching; Pipeline.
#include <string_view>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/IntrusiveList.h"
#include "Runtime/foundation/StringUtils.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transfer.h"

class Transform;
class MaterialPropertyBlock;
class LODGroup;

class Renderer : public Kavra::Component, public BaseRenderer
{
    DECLARE_ABSTRACT_OBJECT_CLASS(Renderer, Kavra::Component, 25)
    DECLARE_OBJECT_SERIALIZE(Renderer)
public:
    Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    // Class start-up: the class and its message handlers; the two animation
    // bindings; the fallback transform of statically batched renderers whose
    // root is gone. Clean-up undoes the last two.
    static void RegisterClass();
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void ResetForContext() override;
    void Deactivate(int operation) override;
    void MessageMaskChanged() override;

    // BaseRenderer.
    void UpdateTransformInfo() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    // A null reference outside the material slots.
    PPtr<Kavra::Material> GetMaterial(int index) const override;
    int GetSubsetIndex(int materialIndex) const override;
    void SetSceneHandleInternal(int handle) override { m_SceneHandle = handle; }
    // The local bounds; subclasses fill them.
    virtual void UpdateLocalAABB(AABB& out) { (void)out; }
    virtual void SetSubsetIndex(int materialIndex, int subset);
    virtual void UpdateSceneHandle();

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetHasContent() const { return m_HasContent; }
    void SetHasContent(bool hasContent);
    // Enabled, with content, on a game object active in the hierarchy.
    bool ShouldBeInScene() const;
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }

    // Materials: the setter ignores a slot outside the array (false).
    void SetMaterialCount(int count);
    bool SetMaterial(PPtr<Kavra::Material> material, int index);
    const DynamicArray<PPtr<Kavra::Material>>& GetMaterialArray() const { return m_Materials; }
    // The renderer's own copy of the material at index (made on first use).
    Kavra::Material* GetInstantiatedMaterial(int index, bool allowInEditMode = false);
    void ClearSubsetIndices();
    void ResizeSubsetIndices();
    const DynamicArray<UInt32>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    void SetStaticBatchRoot(Transform* root);
    PPtr<Transform> GetStaticBatchRootReference() const { return m_StaticBatchRoot; }

    // The transform drawing uses: the static-batch root (or the fallback
    // transform when it is gone) for a statically batched renderer, else
    // the game object's.
    Transform& GetTransform() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    void SetLightmapST(const Vector4f& st);
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool v) { m_UseLightProbes = v; }
    void SetLightProbeAnchor(Transform* anchor);
    PPtr<Transform> GetLightProbeAnchorReference() const { return m_LightProbeAnchor; }
    Vector3f GetLightProbeInterpolationPosition(const Vector3f& fallback) const;
    int& GetLastLightProbeTetIndex() { return m_LastLightProbeTetIndex; }

    // Property blocks: the renderer keeps its own copy.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void ClearPropertyBlock();
    void GetPropertyBlock(MaterialPropertyBlock& out) const;
    // The copy, made empty when there is none; the caller rehashes after
    // writing (UpdateCustomPropertiesHash).
    MaterialPropertyBlock& GetPropertyBlockForWriting();

    // Sorting.
    UInt32 GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(UInt32 id);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);
    int GetSortingLayerUserID() const;
    void SetSortingLayerUserID(int userID);
    EngineString GetSortingLayerName() const;
    void SetSortingLayerName(std::string_view name);

    // The LOD group that controls this renderer (set by the group).
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    // Rewrites the node's LOD group index and level mask from the group.
    void RefreshSceneNodeLOD();

    // "OnTransformChanged" and layer changes.
    void TransformChanged();
    void UpdateSceneNodeLayer();
    void MarkSceneNodeDirty();

    // Creates the nodes of the renderers that became drawable; once per
    // frame before the cameras render.
    static void ProcessPendingSceneUpdates();

protected:
    void RemoveFromScene();
    void RefreshSceneNode();
    void SetPendingSceneUpdate(bool pending);
    void UpdateSortingKey();

    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    IntrusiveListNode<Renderer> m_SceneUpdateNode{this};
    DynamicArray<PPtr<Kavra::Material>> m_Materials;
    DynamicArray<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    LabelledPtr<MaterialPropertyBlock, kMemRenderer> m_PropertyBlockCopy;
    bool m_Enabled = true;
    bool m_HasContent = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    int m_LastLightProbeTetIndex = -1;
    UInt32 m_SortingLayerID = 0;
    SInt16 m_SortingOrder = 0;
    SInt16 m_SortingLayerIndex = 0;
};

// A component with only the component's data.
class Pipeline : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(Pipeline, Kavra::Component, 17)
    DECLARE_OBJECT_SERIALIZE(Pipeline)
public:
    Pipeline(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode) {}
    static void RegisterClass();
};

class MeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(MeshRenderer, Renderer, 23)
    DECLARE_OBJECT_SERIALIZE(MeshRenderer)
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    static void RegisterClass();
    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;

    void Render(int subsetIndex, const ChannelBindings& channels) override;
    void UpdateLocalAABB(AABB& out) override;
    void SetSubsetIndex(int materialIndex, int subset) override;
    int GetStaticBatchID() const override;
    UInt32 GetMeshID() const override;

    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;
    // The mesh to draw (a private scaled copy under non-uniform scale); null
    // when there is none.
    Mesh* GetMeshForRendering();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();

    // Two or more consecutive mesh renderers of one material pass: runs of
    // statically batched items share one draw of their combined mesh, small
    // meshes are transformed into one dynamic batch, the rest draw one by one.
    static void RenderMultiple(const BatchInstance* items, size_t count, const ChannelBindings& channels);

    // Mesh messages.
    void DidModifyMeshBounds();
    void DidModifyMesh();
    void DidDeleteMesh();
    void ScaleChanged() { m_ScaledMeshDirty = true; }

private:
    // The private copy of a mesh under non-uniform scale.
    struct ScaledMesh
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh = nullptr;
    };
    void FreeScaledMesh();

    MeshUserNode m_MeshUserNode{this};
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    LabelledPtr<ScaledMesh, kMemRenderer> m_ScaledMesh;
    bool m_ScaledMeshDirty = true;
    bool m_MeshWasModified = false;
};

// Whether a submesh of the mesh may join a dynamic batch for a pass reading
// those channels: uncompressed, with CPU vertices and indices, at most 300
// vertices and at most 900 vertex-channel pairs.
bool CanDynamicBatchMesh(const Mesh& mesh, UInt32 channels, UInt32 vertexCount);

class MeshFilter : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(MeshFilter, Kavra::Component, 33)
    DECLARE_OBJECT_SERIALIZE(MeshFilter)
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode);
    ~MeshFilter() override;

    static void RegisterClass();
    void FinishLoad(int mode) override;

    Mesh* GetSharedMesh() const;
    // Also hands the mesh to the game object's MeshRenderer.
    void SetSharedMesh(Mesh* mesh);
    // The filter's own copy of its mesh, made on first use.
    Mesh* GetInstantiatedMesh();
    // Pushes the mesh into the game object's MeshRenderer when it differs
    // (and to the other users of a filter's mesh, see below).
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};

// Other components that follow the mesh filter of their game object (the
// legacy mesh particle emitter) register here; the filter calls it whenever
// it hands its mesh on.
typedef void (*MeshFilterMeshChangedFn)(Kavra::GameObject& go, PPtr<Mesh> mesh);
void SetMeshFilterMeshChangedHook(MeshFilterMeshChangedFn hook);

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kNotAnimatableMask | kHideInEditorMask);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kNotAnimatableMask | kHideInEditorMask);
    TRANSFER(m_Materials);
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kHideInEditorMask);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    TRANSFER(m_UseLightProbes);
    transfer.Align();
    TRANSFER(m_LightProbeAnchor);
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHideInEditorMask);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditorMask);
    transfer.Align();
    if (transfer.IsReading())
        m_SortingLayerIndex = (SInt16)GetSortingLayerIndexFromID((int)m_SortingLayerID);
}

template<class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}
