/*
 * Connects a game object's mesh to drawing. The filter holds the mesh reference and pushes it to
 * the renderer beside it, which keeps a cached pointer and joins the mesh's user list so that
 * messages about changes and deletion reach it. For drawing, GetMeshForRendering picks the cached
 * mesh or a private copy with a non-uniform scale baked in, and RenderMultiple joins neighbouring
 * items into static or dynamic batches where their state matches. Setters and messages only mark
 * things dirty; the scaled copy is rebuilt at the next request.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

namespace
{
const int kMaxDynamicBatchIndices = 32000;
// Exclusive: a run must stay below this count, so its last vertex index fits in 16 bits.
const UInt32 kMaxDynamicBatchVertices = 65536;
const UInt32 kMaxDynamicBatchMeshVertices = 300;
const UInt32 kMaxDynamicBatchVertexChannels = 900;

void OnMeshRendererTransformChanged(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    MeshRenderer* r = static_cast<MeshRenderer*>(receiver);
    // The scale notice is sent first and only if the message says the scale changed; the general
    // one follows every time.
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

// Null if the object has no MeshRenderer, which the callers test for.
MeshRenderer* FindMeshRenderer(Kavra::GameObject& go)
{
    return static_cast<MeshRenderer*>(go.FindComponentExactClass(MeshRenderer::GetClassIDStatic()));
}

// Compares element by element with a tolerance, so rounding noise in the scale does not force a
// new copy of the mesh.
bool ScaleMatricesMatch(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-5f)
            return false;
    return true;
}

// A render item's drawing state: its renderer, mesh, buffer and submesh.
struct Item
{
    MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    // Stays null when there is no mesh, buffer or submesh; callers take that as nothing to draw.
    const SubMesh* sub = nullptr;
    // The requested channels that the mesh really has. Items are batched together only if this
    // matches.
    UInt32 avail = 0;
};

// Asks the renderer for its mesh, which may rebuild the scaled copy on the way. The buffer is
// requested for the channels in need.
Item Resolve(const BatchInstance& instance, UInt32 need)
{
    Item item;
    item.renderer = static_cast<MeshRenderer*>(instance.renderer);
    item.mesh = item.renderer->GetMeshForRendering();
    item.vbo = item.mesh ? item.mesh->GetSharedVBO(need) : nullptr;
    if (item.vbo && item.mesh->GetSubMeshCount() != 0)
    {
        const size_t count = item.mesh->GetSubMeshCount();
        // Clamped in the same way as in DrawMeshSubsetWithVBO, so batched and single draws pick
        // the same submesh.
        item.sub = &item.mesh->GetSubMeshFast(std::min<size_t>((unsigned)instance.subsetIndex, count - 1));
        item.avail = item.mesh->GetAvailableChannels() & need;
    }
    return item;
}

// The index count a submesh adds to a batch: strips are stitched with
// degenerate indices (one for the first, three for the rest at most).
int BatchIndexCost(const SubMesh& sub, bool first)
{
    const bool strip = sub.topology == kPrimitiveTopologyTriangleStrip;
    // A strip of 10 indices costs 11 as the first item and 13 later on. The clamp keeps the value
    // positive as an int, with room for the extra ones.
    return (int)std::min<UInt32>(sub.indexCount, 0x3FFFFFFF) + (strip ? (first ? 1 : 3) : 0);
}

// The inverse scale of the per-object scale parameters (the LOD fade beside
// it stays).
void SetInverseScaleKeepingFade(GfxDevice& device, float invScale)
{
    // Read before the call and written back after it, so the slot keeps its value whatever
    // SetInverseScale stores there.
    const float fade = device.GetBuiltinParamValues().instanceScale[2];
    device.SetInverseScale(invScale);
    device.GetBuiltinParamValues().instanceScale[2] = fade;
}

// Sets up everything the item needs by itself, because a batch drawn just before may have changed
// the device's state.
void DrawSingle(GfxDevice& device, const BatchInstance& instance, const ChannelBindings& channels,
                const MaterialPropertyBlock* properties, float invScale)
{
    const Item item = Resolve(instance, channels.sourceMask);
    if (!item.sub)
        return;
    if (properties)
        ApplyPropertyBlockToDevice(device, *properties);
    SetInverseScaleKeepingFade(device, invScale);
    device.SetWorldMatrixAndType(instance.xform.GetPtr(), instance.xformType);
    DrawMeshSubsetWithVBO(*item.vbo, *item.mesh, channels, instance.subsetIndex);
}
} // namespace

// Limits both the vertex count and the vertex count times the requested channels. With 3 channels
// 300 vertices give 900 and pass; with 4 channels the most is 225. RenderMultiple passes the count
// of the submesh, not of the whole mesh.
bool CanDynamicBatchMesh(const Mesh& mesh, UInt32 channels, UInt32 vertexCount)
{
    if (mesh.GetStreamCompression() != 0 || !mesh.HasIndexData() || !mesh.HasVertexData() ||
        vertexCount > kMaxDynamicBatchMeshVertices)
        return false;
    return (UInt32)std::popcount(channels) * vertexCount <= kMaxDynamicBatchVertexChannels;
}

// ---------------------------------------------------------------------------
// MeshRenderer.

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode)
{
}

MeshRenderer::~MeshRenderer()
{
    FreeScaledMesh();
    // Takes the renderer off the mesh's user list, which would otherwise still hold a node of a
    // destroyed object.
    m_MeshUserNode.Unlink();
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
    // Follows the base class's load, when m_Mesh has been read but the cached pointer has not been
    // set from it.
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(int operation)
{
    Super::Deactivate(operation);
    FreeScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int materialIndex, int subset)
{
    Renderer::SetSubsetIndex(materialIndex, subset);
    // GetMeshForRendering returns an existing scaled copy even for a renderer in a static batch,
    // so the copy must go when the subset mapping changes.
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

// Brings the cached pointer in line with m_Mesh; if they already agree, nothing is marked dirty.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* m = m_Mesh;
    if (m == m_CachedMesh)
        return;
    // A static-batch mapping belongs to the old mesh.
    if (m_CachedMesh)
        ClearSubsetIndices();
    m_ScaledMeshDirty = m_MeshWasModified = true;
    m_CachedMesh = m;
    m_TransformDirty = true;
    MarkSceneNodeDirty();
    // The node is taken off the old mesh's list before it joins the new one, and stays unlinked if
    // there is no new mesh.
    m_MeshUserNode.Unlink();
    if (m)
        m->AddMeshUser(m_MeshUserNode);
}

void MeshRenderer::DidModifyMeshBounds()
{
    // Only the bounds changed, so the scaled copy is not marked for a rebuild.
    m_TransformDirty = true;
    MarkSceneNodeDirty();
}

void MeshRenderer::DidModifyMesh()
{
    // The modified flag makes GetMeshForRendering rebuild the copy even if the scale is the same
    // as before.
    m_ScaledMeshDirty = m_MeshWasModified = true;
    m_TransformDirty = true;
    MarkSceneNodeDirty();
}

void MeshRenderer::DidDeleteMesh()
{
    // The cached pointer is a plain one and must not outlive the mesh; drawing and bounds code
    // treat null as no mesh.
    m_CachedMesh = nullptr;
}

void MeshRenderer::FreeScaledMesh()
{
    if (!m_ScaledMesh)
        return;
    // The copy is an object created by this renderer, so it is destroyed explicitly before its
    // holder is released.
    if (m_ScaledMesh->mesh)
        DestroySingleObject(m_ScaledMesh->mesh);
    m_ScaledMesh.reset();
    // The next draw decides again whether a copy is needed.
    m_ScaledMeshDirty = true;
}

// Returns null without a mesh, the shared mesh for uniform scale, and otherwise a copy scaled on
// the CPU. The copy is reused until the scale or the source mesh changes.
Mesh* MeshRenderer::GetMeshForRendering()
{
    if (!m_CachedMesh)
        return nullptr;
    // The quick way out: nothing has changed since the last call, or the renderer is in a static
    // batch and no copy is made for it.
    if (!m_ScaledMeshDirty || IsPartOfStaticBatch())
        return m_ScaledMesh ? m_ScaledMesh->mesh : m_CachedMesh;
    m_ScaledMeshDirty = false;
    Transform& t = GetTransform();
    Matrix4x4f full;
    const int type = t.GetCachedLocalToWorldMatrix(full);
    if (!(type & kNonUniformScaleTransform) || !m_CachedMesh->HasVertexData())
    {
        FreeScaledMesh();
        // FreeScaledMesh sets this flag again when it frees a copy, so it is cleared a second time
        // here; otherwise the next call would repeat all this work.
        m_ScaledMeshDirty = false;
        m_MeshWasModified = false;
        return m_CachedMesh;
    }
    Matrix4x4f noScale;
    Vector3f scale;
    // Only the scale goes into the copy, so an object that just moves or turns keeps the one it
    // has.
    t.GetWorldMatrixSplitScale(noScale, scale);
    Matrix4x4f scaleMatrix;
    scaleMatrix.SetScale(scale);
    // Reaching this point with an equal scale and an unmodified source means the existing copy is
    // still right.
    if (m_ScaledMesh && !m_MeshWasModified && ScaleMatricesMatch(m_ScaledMesh->scaleMatrix, scaleMatrix))
        return m_ScaledMesh->mesh;
    if (!m_ScaledMesh)
    {
        m_ScaledMesh = MakeLabelled<ScaledMesh, kMemRenderer>();
        m_ScaledMesh->mesh = NewObjectFromCode<Mesh>();
        m_ScaledMesh->mesh->ResetToDefaults();
        m_ScaledMesh->mesh->FinishLoad(kFinishLoadCreated);
        // The copy is internal to the renderer, so it is hidden and never saved.
        m_ScaledMesh->mesh->SetHideFlags(kHideAndDontSave);
    }
    m_MeshWasModified = false;
    // Remembered for the comparison at the next call.
    m_ScaledMesh->scaleMatrix = scaleMatrix;
    m_ScaledMesh->mesh->CopyTransformed(*m_CachedMesh, scaleMatrix);
    return m_ScaledMesh->mesh;
}

// Gives a zero box without a mesh. Outside a static batch the mesh's own bounds are used; inside
// one they would cover the whole combined mesh, so only the drawn submeshes count.
void MeshRenderer::UpdateLocalAABB(AABB& out)
{
    out = AABB::zero;
    if (!m_CachedMesh)
        return;
    if (!IsPartOfStaticBatch())
    {
        out = m_CachedMesh->GetBounds();
        return;
    }
    const size_t subCount = m_CachedMesh->GetSubMeshCount();
    if (subCount == 0)
        return;
    // The union of the subsets this renderer draws of the combined mesh.
    MinMaxAABB box;
    // Runs at least once, so a renderer without materials still gets the box of its first subset.
    for (int i = 0; i < std::max(GetMaterialCount(), 1); ++i)
    {
        const size_t subset = std::min<size_t>((unsigned)GetSubsetIndex(i), subCount - 1);
        const AABB& b = m_CachedMesh->GetSubMeshFast(subset).localAABB;
        box.Encapsulate(b.GetMin());
        box.Encapsulate(b.GetMax());
    }
    out = box.ToAABB();
}

int MeshRenderer::GetStaticBatchID() const
{
    // Zero means not batched, and RenderMultiple relies on that to choose its path.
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

// Splits the items into runs of neighbours, draws each run as a static batch, a dynamic batch or
// single items, and goes on at the run's end. The order of the items is kept. The property block
// of the first item is used for them all, so the caller has to group items that share one.
void MeshRenderer::RenderMultiple(const BatchInstance* items, size_t count, const ChannelBindings& channels)
{
    if (count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const UInt32 need = channels.sourceMask;
    // Saved now because a dynamic batch sets the value to 1, and later single draws need the
    // original.
    const float invScale = device.GetBuiltinParamValues().instanceScale[3];
    const MaterialPropertyBlock* properties = items[0].renderer->GetCustomProperties();
    if (properties)
        ApplyPropertyBlockToDevice(device, *properties);
    const BuildSettings* settings = GetBuildSettingsOrNull();
    // Without build settings dynamic batching is on.
    const bool dynamicBatching = !settings || settings->enableDynamicBatching;
    auto drawRun = [&](const BatchInstance* begin, const BatchInstance* end) {
        for (const BatchInstance* it = begin; it < end; ++it)
            DrawSingle(device, *it, channels, properties, invScale);
    };

    const BatchInstance* end = items + count;
    for (const BatchInstance* it = items; it < end;)
    {
        const Item first = Resolve(*it, need);
        if (!first.sub)
        {
            ++it;
            continue;
        }
        const int topology = first.sub->topology;
        const int staticBatch = first.renderer->GetStaticBatchID();
        const BatchInstance* runEnd = it + 1;
        if (staticBatch != 0)
        {
            // Items of one combined mesh drawn with one matrix.
            int indices = BatchIndexCost(*first.sub, true);
            for (; runEnd < end; ++runEnd)
            {
                if (runEnd->xformType != it->xformType ||
                    static_cast<MeshRenderer*>(runEnd->renderer)->GetStaticBatchID() != staticBatch)
                    break;
                const Item next = Resolve(*runEnd, need);
                if (!next.sub || next.sub->topology != topology || next.vbo != first.vbo || next.avail != first.avail)
                    break;
                indices += BatchIndexCost(*next.sub, false);
                // The run ends before the item that would pass the limit; the first item is
                // accepted whatever its size.
                if (indices > GfxDevice::GetMaxStaticBatchIndices())
                    break;
            }
            IndexBufferData indexData;
            first.mesh->GetIndexBufferData(indexData);
            // A run of one gains nothing from batching, and batching needs the index data in
            // memory.
            if (runEnd - it == 1 || !indexData.indices)
                drawRun(it, runEnd);
            else
            {
                device.BeginStaticBatching(channels, topology);
                const size_t subCount = first.mesh->GetSubMeshCount();
                for (const BatchInstance* b = it; b < runEnd; ++b)
                {
                    // The submeshes can all be looked up in the first item's mesh, since the items
                    // share one static batch ID and one buffer.
                    const SubMesh& sub =
                        first.mesh->GetSubMeshFast(std::min<size_t>((unsigned)b->subsetIndex, subCount - 1));
                    device.StaticBatchMesh((int)sub.firstVertex, (int)sub.vertexCount, indexData.indices, sub.firstByte,
                                           (int)sub.indexCount);
                }
                device.EndStaticBatching(*first.vbo, it->xform.GetPtr(), it->xformType);
            }
            it = runEnd;
            continue;
        }

        // Small meshes transformed into one buffer.
        const int firstIndices = BatchIndexCost(*first.sub, true);
        // An item that cannot be batched is drawn alone, and the search for a run starts again at
        // the next one.
        if (!dynamicBatching || !CanDynamicBatchMesh(*first.mesh, need, first.sub->vertexCount) ||
            firstIndices >= kMaxDynamicBatchIndices || topology == kPrimitiveTopologyLineStrip)
        {
            drawRun(it, it + 1);
            ++it;
            continue;
        }
        UInt32 vertices = first.sub->vertexCount;
        int indices = firstIndices;
        for (; runEnd < end; ++runEnd)
        {
            // Items of a static batch are left for the branch above, which takes them up when the
            // outer loop reaches them.
            if (runEnd->xformType != it->xformType ||
                static_cast<MeshRenderer*>(runEnd->renderer)->GetStaticBatchID() != 0)
                break;
            const Item next = Resolve(*runEnd, need);
            if (!next.sub || next.sub->topology != topology ||
                !CanDynamicBatchMesh(*next.mesh, need, next.sub->vertexCount) || next.avail != first.avail ||
                vertices + next.sub->vertexCount >= kMaxDynamicBatchVertices ||
                indices + BatchIndexCost(*next.sub, false) > kMaxDynamicBatchIndices)
                break;
            vertices += next.sub->vertexCount;
            indices += BatchIndexCost(*next.sub, false);
        }
        // Empty submeshes can form a run of their own; it is skipped without opening a batch.
        if (vertices == 0 || indices == 0)
        {
            it = runEnd;
            continue;
        }
        if (runEnd - it == 1 ||
            (gGraphicsCaps.noDynamicBatchingWithTangents && (need & kVertexChannelMaskTangent) != 0))
        {
            drawRun(it, runEnd);
            it = runEnd;
            continue;
        }
        // The device is told the totals in advance, so they must cover all that the loop below
        // adds.
        device.BeginDynamicBatching(channels, first.avail, (int)vertices, indices, topology);
        for (const BatchInstance* b = it; b < runEnd; ++b)
        {
            const Item item = Resolve(*b, need);
            if (!item.sub)
                continue;
            VertexBufferData vertexData;
            // The first item's channel set suits each item, because the run accepted only equal
            // sets.
            item.mesh->GetVertexBufferData(vertexData, first.avail);
            IndexBufferData indexData;
            item.mesh->GetIndexBufferData(indexData);
            device.DynamicBatchMesh(b->xform.GetPtr(), vertexData, (int)item.sub->firstVertex,
                                    (int)item.sub->vertexCount, indexData.indices, item.sub->firstByte,
                                    (int)item.sub->indexCount);
        }
        // Each item's matrix was handed over with its vertices, so no single object's inverse
        // scale applies to the batch.
        SetInverseScaleKeepingFade(device, 1.0f);
        // The vertices carry the scale now: normals need normalising.
        int type = (runEnd - 1)->xformType;
        if (type & kUniformScaleTransform)
            type = (type & ~3) | kNonUniformScaleTransform;
        device.EndDynamicBatching(type);
        it = runEnd;
    }
}

// ---------------------------------------------------------------------------
// MeshFilter.

namespace
{
// Optional; both callers test it before use.
MeshFilterMeshChangedFn g_MeshFilterMeshChanged = nullptr;
} // namespace

void SetMeshFilterMeshChangedHook(MeshFilterMeshChangedFn hook)
{
    g_MeshFilterMeshChanged = hook;
}

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

MeshFilter::~MeshFilter() = default;

void MeshFilter::RegisterClass()
{
    RegisterObjectClass<MeshFilter>();
    RegisterMessageHandler(kClassID, kDidAddComponent, &OnFilterDidAddComponent);
    // Data saved with the field name m_LodMesh is read into m_Mesh.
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

// A filter without a game object just stores the mesh. Otherwise the renderer is updated before
// the hook runs, so the hook finds both in agreement.
void MeshFilter::SetSharedMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh);
    if (Kavra::GameObject* go = GetGameObjectPtr())
    {
        if (MeshRenderer* r = FindMeshRenderer(*go))
            r->SetSharedMesh(mesh);
        if (g_MeshFilterMeshChanged)
            g_MeshFilterMeshChanged(*go, m_Mesh);
    }
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh;
    Mesh* instance = Mesh::InstantiateMeshForOwner(shared, *this);
    // A newly made instance replaces the shared mesh in both the filter and the renderer; if the
    // same mesh comes back, nothing is assigned.
    if (instance != shared)
        SetSharedMesh(instance);
    return instance;
}

// Used after loading and when the component is added. The renderer is touched only if its mesh
// differs, but the hook is called either way.
void MeshFilter::AssignMeshToRenderer()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    if (MeshRenderer* r = FindMeshRenderer(*go))
        if (r->GetSharedMesh() != GetSharedMesh())
            r->SetSharedMesh(m_Mesh);
    if (g_MeshFilterMeshChanged)
        g_MeshFilterMeshChanged(*go, m_Mesh);
}
