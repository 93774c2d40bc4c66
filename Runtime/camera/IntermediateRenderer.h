#pragma once
// Renderers without a game object: one script mesh draw (or canvas batch)
// queued for one camera or for every camera of the frame, culled and drawn
// like any renderer and deleted after use.
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

class Camera;

class IntermediateRenderer : public BaseRenderer, public MeshObjectUser
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Kavra::Material> material, int layer,
                    bool castShadows, bool receiveShadows);

    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Kavra::Material> GetMaterial(int) const override { return m_Material; }
    UInt32 GetLayerMask() const { return m_Layer < 32 ? (1u << m_Layer) : 0u; }

    // Copies a script's property block; its values then apply per draw.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

protected:
    PPtr<Kavra::Material> m_Material;
    MaterialPropertyBlock m_Properties;
    int m_Layer = 0;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    MeshIntermediateRenderer() = default;
    ~MeshIntermediateRenderer() override;

    // Blocks come from their own pool: many are made and deleted every frame.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);

    void Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Kavra::Material> material,
                    int layer, bool castShadows, bool receiveShadows, int subsetIndex);
    void Render(int subsetIndex, const ChannelBindings& channels) override;
    int GetSubsetIndex(int) const override { return m_SubsetIndex; }
    void OnMeshObjectDeleted() override { m_Mesh = nullptr; }

    Mesh* GetMesh() const { return m_Mesh; }

protected:
    Mesh* m_Mesh = nullptr;
    int m_SubsetIndex = 0;
};

class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    explicit MeshIntermediateRendererWithDistanceSortingOrder(int order) : m_SortingOrder(order) {}
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
    int GetDistanceSortingOrder() const override { return m_SortingOrder; }

private:
    int m_SortingOrder;
};

// Queued on the camera's one-frame list when a camera is given, else on the
// scene's list that every camera of the frame draws.
MeshIntermediateRenderer* CreateMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                                         PPtr<Kavra::Material> material, int layer, bool castShadows,
                                                         bool receiveShadows, int subsetIndex, Camera* camera);
MeshIntermediateRenderer* CreateMeshIntermediateRendererWithSortingOrder(const Matrix4x4f& matrix, Mesh* mesh,
                                                                         int sortingOrder, const AABB& localBounds,
                                                                         PPtr<Kavra::Material> material, int layer,
                                                                         bool castShadows, bool receiveShadows,
                                                                         int subsetIndex, Camera* camera);
