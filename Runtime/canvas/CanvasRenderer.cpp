/*
 * Carries one UI element's vertices, colour, materials and placement into the records its canvas
 * batches from. Setters store a value, set dirty bits and register with the canvas manager;
 * SyncToCanvas later writes just the marked fields. An element has a primary slot and a mask-pop
 * slot, linked to a canvas's element list by AttachToCanvas. Changes of parent or sibling order
 * mark the list itself dirty, while moves and group changes mark record fields. Records point
 * straight at the vertex array, so it may not be freed or replaced without repointing them.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/canvas/CanvasRenderer.h"

#include <cstring>

#include "Runtime/canvas/Canvas.h"
#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/CanvasManager.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasRenderer)

namespace
{
void OnRendererTransformChanged(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    static_cast<UI::CanvasRenderer*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnRendererGroupChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<UI::CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}

// The canvases above this one changed: find the canvas again.
void OnRendererHierarchyChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<UI::CanvasRenderer*>(receiver)->OnTransformChanged(kParentingChanged);
}

Kavra::Material* LiveMaterial(int instanceID)
{
    // Materials are held by instance ID and resolved at each use, so an ID with no object behind
    // it, or one naming another type, gives null instead of a stale pointer.
    if (instanceID == 0)
        return nullptr;
    Object* o = DereferenceInstanceID(instanceID);
    return o != nullptr && o->IsDerivedFrom(Kavra::Material::GetClassIDStatic()) ? static_cast<Kavra::Material*>(o)
                                                                                 : nullptr;
}

CanvasElementRecord* RecordOf(const CanvasElementSlot& slot)
{
    // The index is checked against the current records because a linked slot need not have a valid
    // record. The result points into the array, so do not keep it across a change of the list.
    if (!slot.IsLinked() || slot.recordIndex < 0 || slot.recordIndex >= int(slot.list->records.size()))
        return nullptr;
    return &slot.list->records[size_t(slot.recordIndex)];
}
} // namespace

namespace UI
{
CanvasRenderer::CanvasRenderer(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // The lists hold pointers to these slots and the records point at the vertices, so the slots
    // are unlinked before the vertices are freed.
    for (CanvasElementSlot* slot : {&m_PrimarySlot, &m_MaskPopSlot})
        if (slot->IsLinked())
            slot->list->RemoveSlot(*slot);
    ReleaseMaskMaterials();
    FreeVertices();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->ForgetRenderer(*this);
}

void CanvasRenderer::RegisterClass()
{
    RegisterObjectClass<CanvasRenderer>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnRendererTransformChanged, kMessageIntParameter);
    RegisterMessageHandler(kClassID, kCanvasGroupChanged, &OnRendererGroupChanged);
    RegisterMessageHandler(kClassID, kCanvasHierarchyChanged, &OnRendererHierarchyChanged);
}

Canvas* CanvasRenderer::GetCanvas() const
{
    // The canvas is also kept as an ID, so a canvas that can no longer be found reads as null.
    Object* o = m_CanvasID != 0 ? FindObjectByInstanceID(m_CanvasID) : nullptr;
    return o != nullptr && o->GetClassID() == Canvas::kClassID ? static_cast<Canvas*>(o) : nullptr;
}

Canvas* CanvasRenderer::FindCanvas() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    return go ? static_cast<Canvas*>(FindComponentInParentsExactClass(*go, Canvas::kClassID)) : nullptr;
}

void CanvasRenderer::MarkCanvasChainListDirty(Canvas* canvas)
{
    // Marks upwards until a canvas that already has records has been marked too. With an empty
    // canvas inside one with 5 records inside a root, the first two are marked and the root is
    // not.
    for (Canvas* c = canvas; c != nullptr; c = c->GetParentCanvas())
    {
        c->GetElementList().listDirty = true;
        if (!c->GetElementList().records.empty())
            break;
    }
}

void CanvasRenderer::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    // An element that is inactive, already linked or being loaded from file does not look for its
    // canvas here.
    if (!IsActive() || m_PrimarySlot.IsLinked() || (mode & kFinishLoadFromFile) != 0)
        return;
    Canvas* canvas = FindCanvas();
    m_CanvasID = canvas ? canvas->GetInstanceID() : 0;
    // No slot is linked here; the dirty list is what asks for that, and AttachToCanvas does it.
    MarkCanvasChainListDirty(canvas);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_PrimarySlot.IsLinked())
        m_PrimarySlot.list->listDirty = true;
}

void CanvasRenderer::MarkDirty(int bits)
{
    // Bits pile up until SyncToCanvas writes them, even with no manager or canvas to register
    // with. They are stored in 16 bits, so a flag above that would be lost.
    m_DirtyBits |= UInt16(bits);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddDirtyRenderer(GetCanvas(), *this);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    MarkDirty(kDirtyColor);
}

void CanvasRenderer::FreeVertices()
{
    if (m_Vertices != nullptr)
        FreeWithLabel(m_Vertices, GetMemoryLabel());
    m_Vertices = nullptr;
    m_VertexCount = 0;
    // Runs after the pointer and count are reset, so linked records get null and 0 rather than the
    // freed array.
    RepointRecords();
}

// The records point into the vertex array: a new or freed array is written
// into them at once, since a sync may wait (an inactive object) while the
// canvas rebuilds its batches from the records.
void CanvasRenderer::RepointRecords()
{
    for (const CanvasElementSlot* slot : {&m_PrimarySlot, &m_MaskPopSlot})
        if (CanvasElementRecord* record = RecordOf(*slot))
        {
            record->vertices = m_Vertices;
            record->vertexCount = m_VertexCount;
            slot->list->batchesDirty = true;
        }
}

void CanvasRenderer::SetVertices(const UIVertex* vertices, int count)
{
    // A negative count, or a positive count without data, is treated as an empty mesh.
    if (count < 0 || (count > 0 && vertices == nullptr))
        count = 0;
    // Going from 4 vertices to 4 reuses the array, so the records' pointers stay right and only
    // the contents change. Going from 4 to 6 allocates anew and repoints the records.
    if (count != m_VertexCount)
    {
        FreeVertices();
        if (count > 0)
            m_Vertices = static_cast<UIVertex*>(
                MallocWithLabel(size_t(count) * sizeof(UIVertex), 16, GetMemoryLabel(), 0, __FILE__, __LINE__));
        m_VertexCount = count;
        RepointRecords();
    }
    if (count > 0)
        std::memcpy(static_cast<void*>(m_Vertices), vertices, size_t(count) * sizeof(UIVertex));
    // Bounds and canvas rectangle are derived from the positions, so they are marked together with
    // the vertices.
    MarkDirty(kDirtyVertices | kDirtyBounds | kDirtyRect);
}

void CanvasRenderer::SetMaterial(Kavra::Material* material, Object* texture)
{
    const int materialID = material ? material->GetInstanceID() : 0;
    const int textureID = texture ? texture->GetInstanceID() : 0;
    const bool materialChanged = materialID != m_MaterialID;
    if (!materialChanged && textureID == m_TextureID)
        return;
    m_MaterialID = materialID;
    m_TextureID = textureID;
    // The mask copies are made from the material alone, so a new texture leaves them as they are.
    // For a new material the old copies go first, because UpdateMaskMaterials overwrites their
    // IDs.
    if (materialChanged)
    {
        ReleaseMaskMaterials();
        if (m_IsMask)
            UpdateMaskMaterials();
    }
    MarkDirty(kDirtyMaterial);
}

Kavra::Material* CanvasRenderer::GetMaterial() const
{
    return LiveMaterial(m_MaterialID);
}

void CanvasRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    m_IsMask = isMask;
    if (isMask)
        UpdateMaskMaterials();
    else
        ReleaseMaskMaterials();
    // Marks a linked list dirty through the sibling-order path. That path may return before
    // marking any field, so the material is marked separately below.
    OnTransformChanged(kSiblingOrderChanged);
    MarkDirty(kDirtyMaterial);
}

void CanvasRenderer::Clear()
{
    FreeVertices();
    m_Color = ColorRGBAf(1, 1, 1, 1);
    // The mask flag survives a clear, so the next SetMaterial on a mask builds its stencil copies
    // again.
    if (m_MaterialID != 0)
    {
        ReleaseMaskMaterials();
        m_MaterialID = 0;
        if (m_IsMask)
            UpdateMaskMaterials();
    }
    m_TextureID = 0;
    MarkDirty(0x26d);
}

// Builds two hidden copies of the material, one for drawing the mask and one for undoing it. The
// old IDs are overwritten without destroying their materials, so callers release them first.
// Without a live material nothing is built.
void CanvasRenderer::UpdateMaskMaterials()
{
    Kavra::Material* m = LiveMaterial(m_MaterialID);
    if (m == nullptr)
        return;
    const FastPropertyName stencil("_Stencil"), stencilOp("_StencilOp"), readMask("_StencilReadMask"),
        writeMask("_StencilWriteMask"), colorMask("_ColorMask");
    const bool hasStencil = m->HasProperty(stencil);
    const int s = hasStencil ? int(m->GetFloat(stencil)) : 0;
    // Stencil bits above 7 cannot be written; keep the shift defined.
    const int bit = (s >= 0 && s < 8) ? (1 << s) : 0;

    Kavra::Material* mask = Kavra::Material::CreateCopy(*m, kHideAndDontSave);
    if (mask->HasProperty(stencilOp))
        mask->SetFloat(stencilOp, 2.0f);
    if (hasStencil && mask->HasProperty(readMask))
        mask->SetFloat(readMask, float(s));
    if (hasStencil && mask->HasProperty(writeMask))
        mask->SetFloat(writeMask, float(bit));
    if (hasStencil)
        mask->SetFloat(stencil, float(s | bit));
    m_MaskMaterialID = mask->GetInstanceID();

    Kavra::Material* unmask = Kavra::Material::CreateCopy(*m, kHideAndDontSave);
    unmask->SetFloat(stencilOp, 1.0f);
    unmask->SetFloat(colorMask, 0.0f);
    if (hasStencil && unmask->HasProperty(readMask))
        unmask->SetFloat(readMask, float(s | bit));
    if (hasStencil && unmask->HasProperty(writeMask))
        unmask->SetFloat(writeMask, float(bit));
    if (hasStencil)
        unmask->SetFloat(stencil, float(s | bit));
    m_UnmaskMaterialID = unmask->GetInstanceID();
}

void CanvasRenderer::ReleaseMaskMaterials()
{
    for (int* id : {&m_MaskMaterialID, &m_UnmaskMaterialID})
    {
        // A copy that is already gone resolves to null, and its ID is still zeroed.
        if (Kavra::Material* m = LiveMaterial(*id))
            DestroyObjectImmediate(m, true);
        *id = 0;
    }
}

void CanvasRenderer::SyncToCanvas()
{
    CanvasElementRecord* primary = RecordOf(m_PrimarySlot);
    CanvasElementRecord* maskPop = RecordOf(m_MaskPopSlot);
    // Without a record the bits are kept, so nothing is lost before the element is attached.
    if ((primary == nullptr && maskPop == nullptr) || m_DirtyBits == 0)
        return;
    Kavra::GameObject* go = GetGameObjectPtr();
    // An inactive object is synced only if one of the kDirtyWhileInactive bits is set; then all
    // its pending fields are written, not just those.
    if ((go == nullptr || !go->IsActive()) && (m_DirtyBits & kDirtyWhileInactive) == 0)
        return;
    CanvasElementRecord* records[2] = {primary, maskPop};
    const int bits = m_DirtyBits;
    Canvas* canvas = GetCanvas();
    for (int r = 0; r < 2; ++r)
    {
        CanvasElementRecord* record = records[r];
        if (record == nullptr)
            continue;
        const bool isPop = r == 1;
        CanvasElementList& list = *(isPop ? m_MaskPopSlot : m_PrimarySlot).list;
        // A mask-pop record takes the record index of its primary element, which ties it to its
        // mask, or -1 when the primary is not linked.
        if (bits & kDirtyOrder)
            record->order =
                isPop ? (m_PrimarySlot.IsLinked() ? m_PrimarySlot.recordIndex : -1) : m_PrimarySlot.recordIndex;
        if (bits & kDirtyMatrix)
        {
            Matrix4x4f world;
            if (go != nullptr && go->GetTransformPtr() != nullptr)
                go->GetTransform().GetCachedLocalToWorldMatrix(world);
            else
                world.SetIdentity();
            // Combines the element's local-to-world matrix with the list's worldToCanvas, so the
            // record's matrix takes vertices straight to canvas space. It must be written before
            // the rectangle below, which reads it.
            MultiplyMatrices3x4(&list.worldToCanvas, &world, &record->matrix);
        }
        if (bits & kDirtyVertices)
        {
            record->vertices = m_Vertices;
            record->vertexCount = m_VertexCount;
        }
        if (bits & kDirtyBounds)
        {
            // With no vertices the minimum stays at +infinity and the maximum at -infinity; the
            // rectangle step recognises an empty element by this inverted box.
            Vector3f min(INFINITY, INFINITY, INFINITY), max(-INFINITY, -INFINITY, -INFINITY);
            for (int i = 0; i < m_VertexCount; ++i)
            {
                min = Min(min, m_Vertices[i].position);
                max = Max(max, m_Vertices[i].position);
            }
            record->boundsMin = min;
            record->boundsMax = max;
        }
        if (bits & kDirtyRect)
        {
            // An element without vertices covers nothing.
            if (!(record->boundsMin.x <= record->boundsMax.x))
                record->canvasRect = Rectf();
            else
            {
                // Bounds from (0, 0) to (100, 20) give centre (50, 10) and extent (50, 10). A
                // matrix that only shifts x by 200 moves the centre to (250, 10), and the
                // rectangle becomes x 200, y 0, width 100, height 20. A rotated element gets the
                // upright box around it.
                const AABB local((record->boundsMin + record->boundsMax) * 0.5f,
                                 (record->boundsMax - record->boundsMin) * 0.5f);
                AABB box;
                TransformAABBSlow(local, record->matrix, box);
                const Vector3f& c = box.GetCenter();
                const Vector3f& e = box.GetExtent();
                record->canvasRect = Rectf(c.x - e.x, c.y - e.y, 2 * e.x, 2 * e.y);
            }
        }
        if (bits & kDirtyKind)
            record->kind = isPop ? kCanvasElementMaskPop : (m_IsMask ? kCanvasElementMask : kCanvasElementNormal);
        if (bits & kDirtyColor)
            record->color = m_Color;
        if (bits & kDirtyAlpha)
        {
            const Transform* own = go ? go->GetTransformPtr() : nullptr;
            const Transform* stop = nullptr;
            if (canvas != nullptr && canvas->GetGameObjectPtr() != nullptr)
                stop = canvas->GetGameObject().GetTransformPtr();
            // The walk stops below the canvas's own transform, so groups on the canvas or above it
            // are not in this value. Without a canvas it runs to the root.
            record->inheritedAlpha = ComputeGroupAlpha(own, stop, 1.0f);
        }
        if (bits & kDirtyMaterial)
        {
            // Reads the kind from the record, so the kind step above has to come first when both
            // are marked.
            record->materialID = record->kind == kCanvasElementMaskPop ? m_UnmaskMaterialID
                                 : record->kind == kCanvasElementMask  ? m_MaskMaterialID
                                                                       : m_MaterialID;
            record->textureID = m_TextureID;
        }
        list.batchesDirty = true;
    }
    m_DirtyBits = 0;
}

Canvas* CanvasRenderer::AttachToCanvas(Canvas& canvas, int selector)
{
    Canvas* found = FindCanvas();
    m_CanvasID = found ? found->GetInstanceID() : 0;
    // Links only when the nearest canvas is the one asking. The caller can tell from the returned
    // canvas that the element belongs elsewhere.
    if (found == &canvas)
    {
        CanvasElementSlot& slot = (selector & kAttachMaskPop) ? m_MaskPopSlot : m_PrimarySlot;
        // Never linked twice: a list keeps a pointer to the slot.
        if (slot.IsLinked())
            slot.list->RemoveSlot(slot);
        canvas.GetElementList().AddSlot(slot);
        // The newly linked record needs all of this element's data, whatever was pending before.
        MarkDirty(kDirtyAllRecordFields);
    }
    return found;
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    if (mask & kParentingChanged)
    {
        CanvasManager* manager = GetCanvasManagerPtr();
        // Must run before m_CanvasID changes, because GetCanvas resolves that ID to the canvas
        // whose set holds this renderer.
        if (manager)
            manager->RemoveDirtyRenderer(GetCanvas(), *this);
        Canvas* canvas = FindCanvas();
        m_CanvasID = canvas ? canvas->GetInstanceID() : 0;
        if (canvas != nullptr)
        {
            canvas->GetElementList().listDirty = true;
            // After a move between canvases the old list still has the element's slot, so it is
            // marked as well as the new one.
            if (m_PrimarySlot.IsLinked() && m_PrimarySlot.list != &canvas->GetElementList())
                m_PrimarySlot.list->listDirty = true;
            MarkCanvasChainListDirty(canvas->GetParentCanvas());
        }
        else if (m_PrimarySlot.IsLinked())
            m_PrimarySlot.list->listDirty = true;
    }
    if ((mask & kSiblingOrderChanged) && m_PrimarySlot.IsLinked())
        m_PrimarySlot.list->listDirty = true;
    if (mask & (kPositionChanged | kRotationChanged | kScaleChanged))
    {
        Canvas* canvas = GetCanvas();
        // On a pixel-perfect canvas outside world space, a move, turn or scale is also announced
        // as a change of dimensions.
        if (canvas != nullptr && canvas->GetRenderMode() != kWorldSpace && canvas->GetPixelPerfect())
            SendMessage(kRectTransformDimensionsChange);
    }
    // With the list already dirty, marking fields is left out; AttachToCanvas marks them all when
    // the slot is linked again.
    if (m_PrimarySlot.IsLinked() && m_PrimarySlot.list->listDirty)
        return;
    // Vertices and bounds are in the element's local space, so a transform change does not touch
    // them; only the values derived from matrix, order and parents are marked.
    MarkDirty(kDirtyOrder | kDirtyAlpha | kDirtyKind | kDirtyMatrix | kDirtyRect);
}

void CanvasRenderer::OnCanvasGroupChanged()
{
    // The product is worked out at the next sync, so several group changes before it cost one walk
    // up the parents for each record.
    MarkDirty(kDirtyAlpha);
}
} // namespace UI
