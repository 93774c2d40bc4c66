/*
 * Builds short-lived renderers that each stand for one mesh draw, and queues them. A create
 * function takes a block from the class's pool, Initialize fills in transform, bounds and material
 * once, and QueueRenderer puts the result on the camera's list or the scene's. From then on the
 * list holds the renderer, and the caller only borrows the pointer. A renderer also joins its
 * mesh's user list, so it learns when the mesh goes away before the draw.
 */
#include "Runtime/camera/IntermediateRenderer.h"

#include <new>
#include <vector>

#include "Runtime/camera/Camera.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/culling/SceneNodeRegistry.h"

namespace
{
const size_t kPoolBubbleSize = 16 * 1024;

// Made on first use and kept for the process: renderers may still be
// deleted late in shutdown.
FixedBlockPool& MeshRendererPool()
{
    static FixedBlockPool* pool =
        new FixedBlockPool("MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer), kPoolBubbleSize, kMemRenderer);
    return *pool;
}

FixedBlockPool& SortedMeshRendererPool()
{
    static FixedBlockPool* pool =
        new FixedBlockPool("MeshIntermediateRendererWithDistanceSortingOrder",
                           sizeof(MeshIntermediateRendererWithDistanceSortingOrder), kPoolBubbleSize, kMemRenderer);
    return *pool;
}

// False (and the renderer deleted) when there is no list to queue it on.
bool QueueRenderer(IntermediateRenderer* renderer, int layer, Camera* camera)
{
    if (camera)
        camera->GetIntermediateRenderers().AddRenderer(renderer, layer);
    else if (SceneNodeRegistry* registry = GetSceneNodeRegistryPtr())
        registry->GetIntermediateRenderers().AddRenderer(renderer, layer);
    else
    {
        delete renderer; // nothing would ever draw or free it
        return false;
    }
    return true;
}
} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    // Leaves the mesh's user list first, so a mesh deleted later does not call back into freed
    // memory.
    UnlinkMeshUser();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Kavra::Material> material,
                                      int layer, bool castShadows, bool receiveShadows)
{
    m_Material = material;
    // A layer outside 0 to 31 becomes 0: both 32 and -1 end up on layer 0. This keeps the shift in
    // GetLayerMask valid.
    m_Layer = layer <= 31 && layer >= 0 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    // UpdateTransformInfo does nothing for these renderers, so everything culling and drawing read
    // from the transform has to be complete here. A uniform scale of 2 gives an invScale of 0.5.
    TransformInfo& info = GetTransformInfoForWriting();
    info.worldMatrix = matrix;
    float scale = 1.0f;
    info.transformType = ComputeTransformType(matrix, scale, 1e-5f);
    info.invScale = 1.0f / scale;
    info.localAABB = localBounds;
    TransformAABB(localBounds, matrix, info.worldAABB);
    RendererBecameVisible();
    ClearTransformDirtyFlags();
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    m_Properties = block;
    // The pointer refers to this object's own copy, so the caller's block may change or go away
    // afterwards. The hash comes last because batching compares it to tell whether two renderers
    // carry the same values.
    SetCustomPropertiesPointer(&m_Properties);
    UpdateCustomPropertiesHash();
}

MeshIntermediateRenderer::~MeshIntermediateRenderer() = default;

void* MeshIntermediateRenderer::operator new(size_t size)
{
    return MeshRendererPool().Allocate(size);
}

// The destructor is virtual, so deleting through an IntermediateRenderer pointer, as QueueRenderer
// does, still reaches the operator of the real class and its pool.
void MeshIntermediateRenderer::operator delete(void* p, size_t)
{
    MeshRendererPool().Deallocate(p);
}

// Without its own pair this class would inherit the base operators and take blocks from a pool
// sized for the base class.
void* MeshIntermediateRendererWithDistanceSortingOrder::operator new(size_t size)
{
    return SortedMeshRendererPool().Allocate(size);
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* p, size_t)
{
    SortedMeshRendererPool().Deallocate(p);
}

void MeshIntermediateRenderer::Initialize(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                          PPtr<Kavra::Material> material, int layer, bool castShadows,
                                          bool receiveShadows, int subsetIndex)
{
    m_Mesh = mesh;
    if (mesh)
    {
        // Membership in this list brings the OnMeshObjectDeleted call that clears m_Mesh.
        mesh->GetObjectUsers().PushBack(*this);
        // An index the mesh does not have falls back to 0: with three submeshes, 3 becomes 0.
        m_SubsetIndex = subsetIndex >= 0 && subsetIndex < (int)mesh->GetSubMeshCount() ? subsetIndex : 0;
    }
    else
        m_SubsetIndex = subsetIndex;
    IntermediateRenderer::Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::Render(int, const ChannelBindings& channels)
{
    // The mesh may have been deleted between queueing and drawing; such a renderer draws nothing.
    if (!m_Mesh)
        return;
    if (const MaterialPropertyBlock* block = GetCustomProperties(); block && block->GetEntryCount() != 0)
        ApplyPropertyBlockToDevice(GetGfxDevice(), *block);
    DrawMeshSubMesh(channels, *m_Mesh, m_SubsetIndex);
}

MeshIntermediateRenderer* CreateMeshIntermediateRenderer(const Matrix4x4f& matrix, Mesh* mesh,
                                                         PPtr<Kavra::Material> material, int layer, bool castShadows,
                                                         bool receiveShadows, int subsetIndex, Camera* camera)
{
    const AABB bounds = mesh ? mesh->GetBounds() : AABB::zero;
    MeshIntermediateRenderer* renderer = new MeshIntermediateRenderer();
    renderer->Initialize(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subsetIndex);
    // Null tells the caller that the renderer has already been deleted.
    return QueueRenderer(renderer, layer, camera) ? renderer : nullptr;
}

MeshIntermediateRenderer* CreateMeshIntermediateRendererWithSortingOrder(const Matrix4x4f& matrix, Mesh* mesh,
                                                                         int sortingOrder, const AABB& localBounds,
                                                                         PPtr<Kavra::Material> material, int layer,
                                                                         bool castShadows, bool receiveShadows,
                                                                         int subsetIndex, Camera* camera)
{
    // The bounds come from the caller here, not from the mesh, so they may cover more than the
    // mesh's own box.
    MeshIntermediateRenderer* renderer = new MeshIntermediateRendererWithDistanceSortingOrder(sortingOrder);
    renderer->Initialize(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subsetIndex);
    return QueueRenderer(renderer, layer, camera) ? renderer : nullptr;
}
