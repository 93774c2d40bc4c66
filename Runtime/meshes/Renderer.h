#pragma once
// The component base of every renderer on a game object: materials and
// their subsets, lightmap and shadow settings, sorting, the renderer's own
// property block copy, and membership in the scene node registry.
#include <vector>

#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SceneNodeRegistry.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectRef.h"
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

    static void RegisterClass();
    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void Deactivate(int operation) override;
    void MessageMaskChanged() override;

    // BaseRenderer.
    void UpdateTransformInfo() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    int GetLayer() const override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    PPtr<Kavra::Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override;
    void SetSceneHandleInternal(int handle) override { m_SceneHandle = handle; }
    virtual void UpdateLocalAABB(AABB& out) { (void)out; }

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    void SetHasContent(bool hasContent);
    bool ShouldBeInScene() const;
    SceneHandle GetSceneHandle() const { return m_SceneHandle; }

    void SetMaterialCount(int count);
    void SetMaterial(Kavra::Material* material, int index);
    void SetSubsetIndex(int materialIndex, int subset);
    void ClearSubsetIndices();
    void ResizeSubsetIndices();
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }

    Transform& GetRenderTransform() const;
    void SetLightmapIndexChecked(int index) { SetLightmapIndex(index); }
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool v) { m_UseLightProbes = v; }
    Vector3f GetLightProbeInterpolationPosition(const Vector3f& fallback) const;

    // Property blocks: the renderer keeps its own copy.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void ClearPropertyBlock();
    MaterialPropertyBlock& GetPropertyBlockForWriting();

    UInt32 GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(UInt32 id);
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order);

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
    virtual void UpdateSceneHandle();

protected:
    void RemoveFromScene();
    void RefreshSceneNode();
    void SetPendingSceneUpdate(bool pending);
    void UpdateSortingKey();

    SceneHandle m_SceneHandle = kInvalidSceneHandle;
    bool m_PendingSceneUpdate = false;
    std::vector<PPtr<Kavra::Material>> m_Materials;
    std::vector<UInt32> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    MaterialPropertyBlock* m_PropertyBlockCopy = nullptr;
    bool m_Enabled = true;
    bool m_HasContent = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    UInt32 m_SortingLayerID = 0;
    SInt16 m_SortingOrder = 0;
    SInt16 m_SortingLayerIndex = 0;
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
    int GetStaticBatchIndex() const override;
    UInt32 GetMeshID() const override;

    void SetSharedMesh(Mesh* mesh);
    Mesh* GetSharedMesh() const;
    // The mesh to draw (a private scaled copy under non-uniform scale).
    Mesh* GetMeshForRendering();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    void UpdateCachedMesh();

    // Mesh messages.
    void DidModifyMeshBounds();
    void DidModifyMesh();
    void DidDeleteMesh();
    void ScaleChanged() { m_ScaledMeshDirty = true; }

private:
    void FreeScaledMesh();

    MeshUserNode m_MeshUserNode{this};
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    Mesh* m_ScaledMesh = nullptr;
    Matrix4x4f m_ScaledMeshMatrix;
    bool m_ScaledMeshDirty = true;
    bool m_MeshWasModified = false;
};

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
    void SetSharedMesh(Mesh* mesh);
    // Pushes the mesh into the game object's MeshRenderer when it differs.
    void AssignMeshToRenderer();

private:
    PPtr<Mesh> m_Mesh;
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001);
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
