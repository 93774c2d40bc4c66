/*
 * Turns trees of UI canvases into batches and draws them, either straight to the screen or as
 * renderers queued for a camera. An active canvas sits in the manager's list when it is a root or
 * overrides sorting, and otherwise in its parent's m_NestedCanvases; the hierarchy, sorting and
 * life cycle code moves it between the two. Changes set listDirty or batchesDirty, and
 * UpdateBatches, which both drawing paths call first, does the work later. A nested canvas has a
 * placeholder in its parent's list, and drawing steps into the child at the submesh flagged for
 * it.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/canvas/Canvas.h"

#include <algorithm>
#include <cmath>

#include "Runtime/camera/Camera.h"
#include "Runtime/camera/IntermediateRenderer.h"
#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/CanvasManager.h"
#include "Runtime/canvas/CanvasRenderer.h"
#include "Runtime/canvas/RectTransform.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/meshes/BaseRenderer.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/ScreenManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::Canvas)

namespace
{
void OnCanvasTransformChanged(Object* receiver, const MessageIdentifier&, MessageData& data)
{
    static_cast<UI::Canvas*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnCanvasHierarchyChangedMessage(Object* receiver, const MessageIdentifier&, MessageData&)
{
    auto* canvas = static_cast<UI::Canvas*>(receiver);
    // UpdateParentCanvas files the canvas under a parent or the manager, which must not happen to
    // a canvas that is not in use.
    if (canvas->IsAddedToManager())
        canvas->UpdateParentCanvas();
}

Transform* TransformOf(const Kavra::Component& c)
{
    Kavra::GameObject* go = c.GetGameObjectPtr();
    return go ? go->GetTransformPtr() : nullptr;
}

void BroadcastFrom(Kavra::Component& c, const MessageIdentifier& message)
{
    if (Transform* t = TransformOf(c))
        t->BroadcastMessage(message);
}

// By name through the script mapper, else from the built-in resources.
Kavra::Material* MakeDefaultMaterial(const char* shaderName, const char* resourceName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = GetBuiltinResource<Shader>(resourceName);
    Kavra::Material* material = Kavra::Material::CreateFromShader(shader, kHideAndDontSave);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

// Remembers an instance ID rather than a pointer, so a material destroyed in the meantime is
// noticed: the lookup then fails and a new one is made. A failed creation stores 0, so the next
// call tries again.
Kavra::Material* KeepDefaultMaterial(int& instanceID, const char* shaderName, const char* resourceName,
                                     const char* materialName)
{
    Object* o = instanceID != 0 ? FindObjectByInstanceID(instanceID) : nullptr;
    if (o != nullptr && o->IsDerivedFrom(Kavra::Material::GetClassIDStatic()))
        return static_cast<Kavra::Material*>(o);
    Kavra::Material* material = MakeDefaultMaterial(shaderName, resourceName, materialName);
    instanceID = material ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

namespace UI
{
Kavra::Material* GetDefaultCanvasMaterial()
{
    static int id = 0;
    return KeepDefaultMaterial(id, "UI/Default", "UI/UI-Default.shader", "Default UI Material");
}

Kavra::Material* GetDefaultCanvasTextMaterial()
{
    static int id = 0;
    return KeepDefaultMaterial(id, "UI/Default Font", "UI/UI-DefaultFont.shader", "Default Text Material");
}

Canvas::Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Canvas::~Canvas()
{
    // Nothing keeps this canvas's address once it is gone.
    if (CanvasManager* manager = GetCanvasManagerPtr())
    {
        // An index below the list's size means the canvas is listed, and only then is it removed.
        // ForgetCanvas runs in both cases.
        if (manager->GetCanvasIndex(*this) < int(manager->GetCanvases().size()))
            manager->RemoveCanvas(*this);
        manager->ForgetCanvas(*this);
    }
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveFromNestedList(*this);
    // Children can outlive this canvas, so their pointers back to it are cleared. The check spares
    // a child that already points to another parent.
    for (Canvas* nested : m_NestedCanvases)
        if (nested->m_ParentCanvas == this)
            nested->m_ParentCanvas = nullptr;
    DestroyBatchesAndElements();
}

void Canvas::RegisterClass()
{
    RegisterObjectClass<Canvas>();
    RegisterMessageHandler(kClassID, kTransformChanged, &OnCanvasTransformChanged, kMessageIntParameter);
    RegisterMessageHandler(kClassID, kCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage);
}

void Canvas::InitializeClass()
{
    CreateCanvasManager();
    SetBeforeStandaloneRenderCallback(&CanvasPrepareForStandaloneRender);
}

void Canvas::CleanupClass()
{
    // The reverse of InitializeClass: the callback goes first, so it cannot be called once the
    // manager is destroyed.
    SetBeforeStandaloneRenderCallback(nullptr);
    DestroyCanvasManager();
}

void Canvas::DestroyBatchesAndElements()
{
    ClearCanvasBatches(m_Batches);
    m_Elements.Free();
}

// ---------------------------------------------------------------------------
// Queries

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

// Gives the effective mode, which can differ from the stored one: a camera-space root whose camera
// is unset or destroyed counts as overlay. The answer can therefore change without a setter being
// called.
int Canvas::GetRenderMode()
{
    Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kScreenSpaceCamera && root.m_Camera.Dereference() == nullptr)
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

Camera* Canvas::GetCamera()
{
    return GetRootCanvas().m_Camera.Dereference();
}

bool Canvas::GetPixelPerfect()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return c->m_PixelPerfect;
}

EngineString Canvas::GetSortingLayerName() const
{
    return GetSortingLayerNameFromID(int(m_SortingLayerID));
}

Rectf Canvas::GetRenderingRect()
{
    if (GetRenderMode() == kScreenSpaceCamera)
        if (Camera* camera = GetCamera())
            return camera->GetScreenViewportRect(true);
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? Rectf(0, 0, float(screen->GetWidth()), float(screen->GetHeight())) : Rectf();
}

// Recurses up to the root, which starts from 1; a canvas below passes on its parent's finished
// alpha and the parent's transform. When the result is not above 0, UpdateBatches builds from no
// records.
float Canvas::GetCanvasAlpha()
{
    Transform* own = TransformOf(*this);
    if (m_ParentCanvas == nullptr)
        return ComputeGroupAlpha(own, nullptr, 1.0f);
    return ComputeGroupAlpha(own, TransformOf(*m_ParentCanvas), m_ParentCanvas->GetCanvasAlpha());
}

RectTransform* Canvas::GetRectTransform() const
{
    return AsRectTransform(TransformOf(*this));
}

// Uses the root's transform for nested canvases too, so one matrix serves the geometry of the
// whole tree.
Matrix4x4f Canvas::GetCanvasToWorldMatrix()
{
    Transform* t = TransformOf(GetRootCanvas());
    return t ? t->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetWorldToCanvasMatrix()
{
    Transform* t = TransformOf(GetRootCanvas());
    return t ? t->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

PixelSnapCanvas Canvas::MakePixelSnapCanvas()
{
    PixelSnapCanvas snap;
    snap.scaleFactor = GetScaleFactor();
    snap.canvasTransform = GetRectTransform();
    snap.snaps = GetRenderMode() != kWorldSpace && snap.scaleFactor != 0.0f && snap.canvasTransform != nullptr;
    return snap;
}

AABB Canvas::GetLocalBounds() const
{
    // The box starts inside out, so the first batch replaces both corners.
    Vector3f min(INFINITY, INFINITY, INFINITY), max(-INFINITY, -INFINITY, -INFINITY);
    for (const auto& [number, batch] : m_Batches)
    {
        const AABB b = GetCanvasBatchBounds(batch);
        min = Min(min, b.GetCenter() - b.GetExtent());
        max = Max(max, b.GetCenter() + b.GetExtent());
    }
    // Negated so that NaN is caught as well as the untouched infinities of a canvas without
    // batches; both give a zero box at the origin.
    if (!(min.x <= max.x))
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

// Cached until m_BoundsDirty is set. The box takes in those of the nested canvases, whose own
// caches are refreshed on the way by the recursion.
AABB Canvas::GetHierarchyBounds()
{
    if (m_BoundsDirty)
    {
        const AABB local = GetLocalBounds();
        m_HierarchyMin = local.GetCenter() - local.GetExtent();
        m_HierarchyMax = local.GetCenter() + local.GetExtent();
        for (Canvas* nested : m_NestedCanvases)
        {
            const AABB b = nested->GetHierarchyBounds();
            m_HierarchyMin = Min(m_HierarchyMin, b.GetCenter() - b.GetExtent());
            m_HierarchyMax = Max(m_HierarchyMax, b.GetCenter() + b.GetExtent());
        }
        m_BoundsDirty = false;
    }
    return AABB((m_HierarchyMin + m_HierarchyMax) * 0.5f, (m_HierarchyMax - m_HierarchyMin) * 0.5f);
}

// An ancestor's cached box includes this canvas, so the ancestors must be marked too. Siblings and
// children keep their caches.
void Canvas::SetBoundsDirtyUpTheChain()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

// ---------------------------------------------------------------------------
// Setters

void Canvas::BroadcastDimensionsChanged()
{
    BroadcastFrom(*this, kRectTransformDimensionsChange);
}

void Canvas::SetRenderMode(int mode)
{
    Canvas& root = GetRootCanvas();
    // Compares with the stored mode, not with GetRenderMode, which reports overlay for a
    // camera-space root without a camera.
    if (mode == root.m_RenderMode)
        return;
    root.m_RenderMode = mode;
    root.UpdateCanvasRectTransform(true);
}

void Canvas::SetCamera(int cameraInstanceID)
{
    GetRootCanvas().m_Camera.SetInstanceID(cameraInstanceID);
}

void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    // std::max returns its first argument when the comparison is false, so NaN passes through and
    // needs the test below. Zero and negative values become 0.0001, which keeps the divisions by
    // the scale in UpdateCanvasRectTransform finite.
    value = std::max(value, 0.0001f);
    if (std::isnan(value) || value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // The rectangle is resized before the message goes out, so receivers read the new size.
    root.UpdateCanvasRectTransform(true);
    root.BroadcastDimensionsChanged();
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    value = std::max(value, 0.0001f);
    if (std::isnan(value) || value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    root.BroadcastDimensionsChanged();
}

void Canvas::SetPlaneDistance(float value)
{
    // The canvas does not move yet: the new distance is used when UpdateCanvasRectTransform or
    // AlignWithCamera next runs.
    m_PlaneDistance = value;
    if (m_ParentCanvas == nullptr)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
        m_Elements.batchesDirty = true;
        m_Elements.listDirty = true;
    }
}

void Canvas::SetPixelPerfect(bool value)
{
    if (value == m_PixelPerfect)
        return;
    m_PixelPerfect = value;
    BroadcastDimensionsChanged();
}

void Canvas::SetOverridePixelPerfect(bool value)
{
    m_OverridePixelPerfect = value;
}

void Canvas::SetSortingOrder(SInt16 value)
{
    m_SortingOrder = value;
    // Only overlay canvases depend on the manager's order here. For a camera the order travels in
    // the sorting key that QueueSubmeshRenderer makes.
    if (GetRenderMode() == kScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
}

void Canvas::SetSortingLayerID(int id)
{
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    // An unknown layer falls back to 0 instead of failing. The layer's index is kept beside its ID
    // because SortNestedCanvases compares indices.
    if (!IsValidSortingLayerID(id))
        id = 0;
    if (UInt32(id) == m_SortingLayerID)
        return;
    m_SortingLayerID = UInt32(id);
    m_SortingLayerIndex = SInt16(GetSortingLayerIndexFromID(id));
}

void Canvas::SetSortingLayerName(std::string_view name)
{
    SetSortingLayerID(GetSortingLayerIDFromName(name));
}

// Moves the canvas between its parent's nested list and the manager's list. m_ParentCanvas stays
// set either way, so the root's mode, camera and matrix still apply. The parent's list is marked
// dirty because a placeholder has to go or come back. A root is in the manager's list already, so
// the call leaves it alone.
void Canvas::SetOverrideSorting(bool value)
{
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (value)
    {
        m_ParentCanvas->RemoveFromNestedList(*this);
        m_ParentCanvas->m_Elements.listDirty = true;
        if (manager)
            manager->AddCanvas(*this);
    }
    else
    {
        m_ParentCanvas->m_NestedCanvases.push_back(this);
        m_ParentCanvas->m_Elements.listDirty = true;
        if (manager)
            manager->RemoveCanvas(*this);
    }
}

void Canvas::RemoveFromNestedList(Canvas& nested)
{
    // Not finding the canvas is a normal case: the destructor also calls this for one that
    // overrides sorting and so is not in the list.
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &nested);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
}

// ---------------------------------------------------------------------------
// Hierarchy

void Canvas::UpdateParentCanvas()
{
    Canvas* newParent = nullptr;
    Transform* own = TransformOf(*this);
    // The search starts at the parent so that the canvas cannot find itself. A canvas that is
    // found but not in use is passed over and the search goes on above it: with an active root, a
    // disabled canvas and this one in a line, the root becomes the parent.
    for (Transform* t = own ? own->GetParent() : nullptr; t != nullptr;)
    {
        Kavra::GameObject* go = t->GetGameObjectPtr();
        auto* found = go ? static_cast<Canvas*>(FindComponentInParentsExactClass(*go, kClassID)) : nullptr;
        if (found == nullptr)
            break;
        if (found->IsAddedToManager())
        {
            newParent = found;
            break;
        }
        Transform* foundTransform = TransformOf(*found);
        t = foundTransform ? foundTransform->GetParent() : nullptr;
    }
    if (newParent == m_ParentCanvas)
        return;
    // One chain loses this canvas's box and the other gains it, so both caches are dropped. The
    // old chain has to be marked while m_ParentCanvas still leads to it.
    if (m_ParentCanvas != nullptr)
        SetBoundsDirtyUpTheChain();
    if (newParent != nullptr)
        newParent->SetBoundsDirtyUpTheChain();

    CanvasManager* manager = GetCanvasManagerPtr();
    // Leaves the current list, chosen by the old parent, and then joins the new one, chosen by the
    // new parent. A root that gains a parent moves from the manager to that parent's list; an
    // overriding canvas goes out of the manager's list and in again. m_ParentCanvas must change
    // last, or the canvas would be looked for in the wrong list.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager)
            manager->RemoveCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveFromNestedList(*this);
        m_ParentCanvas->m_Elements.listDirty = true;
    }
    if (newParent == nullptr || m_OverrideSorting)
    {
        if (manager)
            manager->AddCanvas(*this);
    }
    else
    {
        newParent->m_NestedCanvases.push_back(this);
        newParent->m_Elements.listDirty = true;
    }
    m_ParentCanvas = newParent;
}

void Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    RectTransform* rt = GetRectTransform();
    // Only a root in one of the screen modes gets its rectangle from the screen or camera. A
    // world-space root keeps its own, and nested canvases are just walked through.
    if (m_RenderMode < kWorldSpace && m_ParentCanvas == nullptr && rt != nullptr)
    {
        rt->SetAnchorMin(Vector2f(0, 0));
        rt->SetAnchorMax(Vector2f(0, 0));
        rt->SetPivot(Vector2f(0.5f, 0.5f));
        const int mode = GetRenderMode();
        float w = 0, h = 0, s = m_ScaleFactor;
        if (mode == kScreenSpaceCamera)
        {
            Camera* camera = GetCamera();
            const Rectf r = camera->GetScreenViewportRect(true);
            w = r.width;
            h = r.height;
            float unitsPerPixel = 1.0f;
            // A viewport without height keeps one unit per pixel rather than dividing by zero.
            if (h != 0.0f && !std::isnan(h))
            {
                // The height of the camera's view at the canvas, in world units. Orthographic size
                // 5 on 1000 pixels gives 10 / 1000 = 0.01 units per pixel. With a field of view of
                // 60 degrees and distance 100 it is 2 * 100 * tan(30 degrees) = 115.5, so about
                // 0.115. Dividing by 360 rather than 180 turns the full angle into half of it in
                // radians.
                const double extent = camera->GetOrthographic()
                                          ? 2.0 * camera->GetOrthographicSize()
                                          : 2.0 * m_PlaneDistance * std::tan(double(camera->GetFov()) * M_PI / 360.0);
                unitsPerPixel = float(extent / h);
            }
            s = unitsPerPixel * m_ScaleFactor;
        }
        else if (ScreenManager* screen = GetScreenManagerPtr())
        {
            w = float(screen->GetWidth());
            h = float(screen->GetHeight());
        }
        // The size is in canvas units, before scaling: an overlay of 1920x1080 with scale factor 2
        // becomes 960x540, and the local scale of 2 set below brings it back to the full screen.
        const Vector2f size(w / m_ScaleFactor, h / m_ScaleFactor);
        if (size != rt->GetSizeDelta())
            rt->SetSizeDelta(size);
        int mask = 0;
        if (rt->GetLocalScale() != Vector3f(s, s, s))
        {
            // Scale and rotation are set silently and their bits gathered in mask, so one message
            // at the end reports them together.
            rt->SetLocalScaleWithoutNotification(Vector3f(s, s, s));
            rt->RecalculateScaleKind();
            mask = kScaleChanged;
        }
        if (mode == kScreenSpaceCamera)
        {
            if (alignWithCamera)
                AlignWithCamera(mask);
        }
        else
        {
            // With the anchors at the lower left and the pivot in the middle, half the screen size
            // centres the canvas: (960, 540) for 1920x1080.
            rt->SetAnchoredPosition(Vector2f(w / 2, h / 2));
            const Quaternionf rotation = rt->GetRotation();
            if (!(rotation.x == 0 && rotation.y == 0 && rotation.z == 0 && rotation.w == 1))
            {
                rt->SetRotationWithoutNotification(Quaternionf::identity());
                mask |= kRotationChanged;
            }
        }
        if (mask != 0)
            rt->SendTransformChanged(mask);
    }
    // Nested canvases have a parent, so the block above does nothing for them and the call only
    // passes on to their own children.
    for (Canvas* nested : m_NestedCanvases)
        nested->UpdateCanvasRectTransform(true);
}

// Moves the canvas silently and adds the change bits to mask; the caller must send the message.
void Canvas::AlignWithCamera(int& mask)
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kScreenSpaceCamera)
        return;
    Camera* camera = GetCamera();
    Transform* cameraTransform = camera ? TransformOf(*camera) : nullptr;
    RectTransform* rt = GetRectTransform();
    // If the camera hung below the canvas, moving the canvas would move the camera too, and each
    // alignment would push both further away.
    if (cameraTransform == nullptr || rt == nullptr || cameraTransform->IsChildOf(*rt))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    // The point m_PlaneDistance along the camera's forward axis: an unrotated camera at the origin
    // with distance 100 puts the canvas at (0, 0, 100).
    const Vector3f p =
        cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, 1)) * m_PlaneDistance;
    if (rt->GetPosition() != p)
    {
        rt->SetPositionWithoutNotification(p);
        mask |= kPositionChanged;
    }
    const Quaternionf own = rt->GetRotation();
    // Compared exactly, so a camera that has not moved adds no bits and ApplyCameraAlignment sends
    // no message.
    if (!(own.x == rotation.x && own.y == rotation.y && own.z == rotation.z && own.w == rotation.w))
    {
        rt->SetRotationWithoutNotification(rotation);
        mask |= kRotationChanged;
    }
}

void Canvas::ApplyCameraAlignment()
{
    int mask = 0;
    AlignWithCamera(mask);
    if (mask != 0)
        if (RectTransform* rt = GetRectTransform())
            rt->SendTransformChanged(mask);
}

// Fills the record that stands for a nested canvas in its parent's list. It has no vertices, only
// the child's rectangle and matrix, and the flag that later marks the place where the child is
// drawn.
void Canvas::FillNestedCanvasRecord(Canvas& nested, CanvasElementRecord& record)
{
    Matrix4x4f world = Matrix4x4f::identity;
    if (Transform* t = TransformOf(nested))
        t->GetCachedLocalToWorldMatrix(world);
    // From the child's local space through world space into canvas space, using the child's own
    // cached worldToCanvas.
    MultiplyMatrices3x4(&nested.m_Elements.worldToCanvas, &world, &record.matrix);
    Rectf r;
    if (RectTransform* rt = nested.GetRectTransform())
        r = rt->GetRect();
    record.boundsMin = Vector3f(r.x, r.y, 0);
    record.boundsMax = Vector3f(r.x + r.width, r.y + r.height, 0);
    AABB box;
    // The box stays aligned to the axes, so for a rotated child canvasRect covers more than the
    // child itself.
    TransformAABBSlow(AABB((record.boundsMin + record.boundsMax) * 0.5f, (record.boundsMax - record.boundsMin) * 0.5f),
                      record.matrix, box);
    const Vector3f min = box.GetCenter() - box.GetExtent();
    record.canvasRect = Rectf(min.x, min.y, 2 * box.GetExtent().x, 2 * box.GetExtent().y);
    record.vertexCount = 0;
    record.nestedCanvas = 1;
}

// Lists again what this canvas draws, by attaching the renderers below it in hierarchy order. The
// mask stack relies on that order: a mask has to come before the renderers inside it. Renderers
// that belong to a nested canvas are not listed here but lead to a placeholder for that canvas.
void Canvas::RebuildElementList()
{
    if (!m_Elements.listDirty)
        return;
    DynamicArray<Kavra::Component*> renderers(kMemTempAlloc);
    if (Kavra::GameObject* go = GetGameObjectPtr())
        GetComponentsInChildrenExactClass(*go, CanvasRenderer::kClassID, renderers);
    m_Elements.Clear();
    // -1 means no placeholder yet. The loop below uses it to append at most one for a child, and
    // SortNestedCanvases to put children without one last.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestingOrder = -1.0f;
    int placeholders = 0;
    DynamicArray<CanvasRenderer*> masks(kMemTempAlloc);
    auto popMask = [&] {
        CanvasRenderer* top = masks.back();
        masks.pop_back();
        // A mask is attached a second time to close it, after the renderers inside it.
        top->AttachToCanvas(*this, CanvasRenderer::kAttachMaskPop);
    };
    for (Kavra::Component* component : renderers)
    {
        auto* r = static_cast<CanvasRenderer*>(component);
        Transform* rt = TransformOf(*r);
        // Closes the masks whose subtree has been left. With mask A, its child B and then A's
        // sibling C, B leaves A open, while C closes A before being attached itself. A renderer on
        // the mask's own transform does not count as inside.
        while (!masks.empty())
        {
            Transform* top = TransformOf(*masks.back());
            if (rt != nullptr && top != nullptr && rt != top && rt->IsChildOf(*top))
                break;
            popMask();
        }
        Canvas* found;
        if (r->GetIsMask())
        {
            masks.push_back(r);
            found = r->AttachToCanvas(*this, CanvasRenderer::kAttachMask);
        }
        else
            found = r->AttachToCanvas(*this, CanvasRenderer::kAttachPlain);
        if (found == nullptr || found == this)
            continue;
        // The renderer belongs to a canvas below: its nested canvas of ours
        // gets a placeholder at this point (once).
        Canvas* nested = found;
        // Climbs to the direct child of this canvas. If B is nested in A and A in this one, a
        // renderer of B gives A a placeholder here; the one for B is made when A rebuilds its own
        // list.
        while (nested != nullptr && nested->m_ParentCanvas != this)
            nested = nested->m_ParentCanvas;
        // A canvas that overrides sorting is in the manager's list, not in ours, so it gets no
        // place among our records.
        if (nested == nullptr || nested->m_OverrideSorting || nested->m_NestingOrder != -1.0f)
            continue;
        FillNestedCanvasRecord(*nested, m_Elements.AppendPlaceholder());
        nested->m_NestingOrder = float(placeholders++);
    }
    while (!masks.empty())
        popMask();
    // Sorting must come first, because numbering the depths takes the nested canvases in their
    // list order.
    SortNestedCanvases();
    UpdateAbsoluteDepths();
    m_Elements.batchesDirty = true;
    m_Elements.listDirty = false;
}

// Orders children by layer, except in overlay mode, then by sorting order, then by placeholder.
// Drawing takes them from the front, one at each flagged submesh, so this order decides which
// child appears at which placeholder. If X has order 1 and the first placeholder, and Y has order
// 0 and the second, Y is drawn at the first.
void Canvas::SortNestedCanvases()
{
    std::sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), [](Canvas* a, Canvas* b) {
        if (a->GetRenderMode() != kScreenSpaceOverlay && a->m_SortingLayerIndex != b->m_SortingLayerIndex)
            return a->m_SortingLayerIndex < b->m_SortingLayerIndex;
        if (a->m_SortingOrder != b->m_SortingOrder)
            return a->m_SortingOrder < b->m_SortingOrder;
        // Canvases without a placeholder (-1) go last.
        const float ka = a->m_NestingOrder < 0 ? INFINITY : a->m_NestingOrder;
        const float kb = b->m_NestingOrder < 0 ? INFINITY : b->m_NestingOrder;
        return ka < kb;
    });
}

// A new element shifts the numbers of those after it, also in other canvases, so numbering starts
// over from the top. The climb ends at a canvas that overrides sorting, whose subtree counts from
// 0 by itself.
void Canvas::UpdateAbsoluteDepths()
{
    Canvas* root = this;
    while (root->m_ParentCanvas != nullptr && !root->m_OverrideSorting)
        root = root->m_ParentCanvas;
    int counter = 0;
    root->AssignAbsoluteDepths(counter);
}

void Canvas::AssignAbsoluteDepths(int& counter)
{
    size_t nested = 0;
    size_t slot = 0;
    const int recordCount = int(m_Elements.records.size());
    // Walks the records in order. One that the next live slot points to takes the next number;
    // another hands the counter to the next nested canvas, if one is left. For element,
    // placeholder, element, with two elements in the child, the numbers are 0, then 1 and 2 in the
    // child, then 3. This single pass needs the slots in rising record order.
    for (int record = 0; record < recordCount; ++record)
    {
        while (slot < m_Elements.slots.size() && m_Elements.slots[slot] == nullptr)
            ++slot;
        const bool isSlotRecord = slot < m_Elements.slots.size() && m_Elements.slots[slot]->recordIndex == record;
        if (isSlotRecord)
        {
            m_Elements.slots[slot]->absoluteDepth = counter++;
            ++slot;
        }
        else if (nested < m_NestedCanvases.size())
            m_NestedCanvases[nested++]->AssignAbsoluteDepths(counter);
    }
    // Children without a placeholder are numbered after everything else, which matches their place
    // at the end of the sorted list.
    while (nested < m_NestedCanvases.size())
        m_NestedCanvases[nested++]->AssignAbsoluteDepths(counter);
}

void Canvas::OnTransformChanged(int mask)
{
    if (!IsAddedToManager())
        return;
    // The parent is settled first, since the matrix below comes from the root and reparenting can
    // change the root.
    if (mask & kParentingChanged)
        UpdateParentCanvas();
    if ((mask & kSiblingOrderChanged) && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_Elements.listDirty = true;
    m_Elements.worldToCanvas = GetWorldToCanvasMatrix();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_Elements.batchesDirty = true;
}

// ---------------------------------------------------------------------------
// Life cycle

void Canvas::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    m_Elements.batchesDirty = true;
    m_Elements.listDirty = true;
    if (IsAddedToManager() && mode == 0)
    {
        UpdateCanvasRectTransform(true);
        BroadcastDimensionsChanged();
    }
    // The index is derived from the layer ID, so it is looked up again when loading or creation
    // may have brought in a new ID.
    if (mode & (kFinishLoadFromFile | kFinishLoadCreated | kFinishLoadActivation))
        m_SortingLayerIndex = SInt16(GetSortingLayerIndexFromID(int(m_SortingLayerID)));
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr && manager != nullptr)
    {
        DynamicArray<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
        // The override flag may have changed without SetOverrideSorting, so membership in the
        // parent's list is compared with it and the canvas is moved where the two disagree.
        const bool listed = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveFromNestedList(*this);
            m_ParentCanvas->m_Elements.listDirty = true;
            manager->AddCanvas(*this);
        }
        else if (!listed && !m_OverrideSorting)
        {
            siblings.push_back(this);
            m_ParentCanvas->m_Elements.listDirty = true;
            manager->RemoveCanvas(*this);
        }
    }
    if (manager != nullptr && GetRenderMode() == kScreenSpaceOverlay)
        manager->SortCanvases();
}

void Canvas::AddToUpdateList()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddCanvas(*this);
    // The canvas has just joined the manager's list as if it were a root. The message makes the
    // canvases here and below look for their parents, and UpdateParentCanvas moves this one if it
    // finds any. The matrix is read afterwards because it depends on the root found.
    BroadcastFrom(*this, kCanvasHierarchyChanged);
    m_Elements.worldToCanvas = GetWorldToCanvasMatrix();
    m_Elements.batchesDirty = true;
    m_Elements.listDirty = true;
    if (m_ParentCanvas != nullptr)
    {
        m_ParentCanvas->m_Elements.batchesDirty = true;
        m_ParentCanvas->m_Elements.listDirty = true;
    }
}

void Canvas::RemoveFromUpdateList()
{
    // The same rule as in UpdateParentCanvas says which list holds the canvas, so it must be
    // applied before m_ParentCanvas is cleared.
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveCanvas(*this);
    }
    else
    {
        m_ParentCanvas->RemoveFromNestedList(*this);
        m_ParentCanvas->m_Elements.listDirty = true;
    }
    BroadcastFrom(*this, kCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    DestroyBatchesAndElements();
}

// ---------------------------------------------------------------------------
// Drawing

bool Canvas::UpdateBatches()
{
    // The order matters: rebuilding the list can replace the records and mark the batches dirty,
    // the manager then syncs changed renderers, and only after that does the builder read the
    // records.
    const float alpha = GetCanvasAlpha();
    RebuildElementList();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SyncDirtyRenderers(this);
    if (m_Elements.batchesDirty)
    {
        // A fully transparent canvas is built from zero records and so ends up without submeshes.
        CanvasBatchBuilder::BuildBatches(m_Elements.records.data(), alpha > 0.0f ? int(m_Elements.records.size()) : 0,
                                         alpha, m_Batches);
        m_Elements.batchesDirty = false;
        SetBoundsDirtyUpTheChain();
    }
    int submeshes = 0;
    for (const auto& [number, batch] : m_Batches)
        submeshes += batch.GetSubMeshCount();
    // False says only that this canvas has no submeshes of its own; nested ones may still draw, so
    // the callers visit them in that case too.
    return submeshes > 0;
}

Matrix4x4f Canvas::GetOverlayProjection()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const float w = screen ? float(screen->GetWidth()) : 1.0f, h = screen ? float(screen->GetHeight()) : 1.0f;
    Matrix4x4f ortho;
    // One unit is one pixel, with (0, 0) at the lower left. The canvas-to-world matrix is folded
    // into the projection, which lets SetupOverlayMatrices leave view and world as identity.
    ortho.SetOrtho(0, w, 0, h, -1000.0f, 1000.0f);
    return ortho * GetCanvasToWorldMatrix();
}

void Canvas::SetupOverlayMatrices()
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(GetOverlayProjection());
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
}

namespace
{
void DrawBatchSubmesh(CanvasBatch& batch, int submesh)
{
    // Looked up by ID at drawing time, so a material destroyed since the batch was built is
    // skipped.
    Object* o = DereferenceInstanceID(batch.materialIDs[size_t(submesh)]);
    if (o == nullptr || !o->IsDerivedFrom(Kavra::Material::GetClassIDStatic()) || batch.mesh == nullptr)
        return;
    auto* material = static_cast<Kavra::Material*>(o);
    const MaterialPropertyBlock* block = batch.propertyBlocks[size_t(submesh)].get();
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const ChannelBindings* channels = material->SetPass(pass);
        if (channels == nullptr)
            continue;
        // Must come after SetPass and before the draw, so that the block's values replace those
        // the pass has just set.
        if (block != nullptr)
            ApplyPropertyBlockToDevice(GetGfxDevice(), *block);
        DrawMeshSubMesh(*channels, *batch.mesh, submesh);
    }
}
} // namespace

void Canvas::RenderOverlay()
{
    const bool any = UpdateBatches();
    if (!any && m_NestedCanvases.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(GetActiveColorSpace() == 1);
    if (!any)
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->RenderOverlay();
    }
    else
    {
        size_t cursor = 0;
        for (auto& [number, batch] : m_Batches)
            for (int k = 0; k < batch.GetSubMeshCount(); ++k)
            {
                // Flagged submeshes and nested canvases are matched by position: the second flag
                // draws the second canvas of the sorted list. A flag with no canvas left draws
                // nothing.
                if (batch.nestedCanvasFlags[size_t(k)] && cursor < m_NestedCanvases.size())
                    m_NestedCanvases[cursor++]->RenderOverlay();
                else if (!batch.nestedCanvasFlags[size_t(k)])
                {
                    SetupOverlayMatrices();
                    DrawBatchSubmesh(batch, k);
                }
            }
    }
    device.SetSRGBWrite(false);
}

void Canvas::RenderForCamera(Camera* camera, int& drawIndex)
{
    const bool any = UpdateBatches();
    if (!any && m_NestedCanvases.empty())
        return;
    if (!any)
    {
        for (Canvas* nested : m_NestedCanvases)
            nested->RenderForCamera(camera, drawIndex);
        return;
    }
    Kavra::GameObject* go = GetGameObjectPtr();
    const int layer = go ? int(go->GetLayer()) : 0;
    const Matrix4x4f matrix = GetCanvasToWorldMatrix();
    size_t cursor = 0;
    for (auto& [number, batch] : m_Batches)
        for (int k = 0; k < batch.GetSubMeshCount(); ++k)
        {
            if (batch.nestedCanvasFlags[size_t(k)] && cursor < m_NestedCanvases.size())
                m_NestedCanvases[cursor++]->RenderForCamera(camera, drawIndex);
            else if (!batch.nestedCanvasFlags[size_t(k)])
            {
                // The index is shared by reference through the whole tree, so it keeps counting
                // across nested canvases in drawing order. It stays within 16 bits and wraps from
                // 65535 to 0.
                drawIndex = (drawIndex + 1) & 0xffff;
                QueueSubmeshRenderer(batch, matrix, k, layer, camera, drawIndex);
            }
        }
}

void Canvas::QueueSubmeshRenderer(CanvasBatch& batch, const Matrix4x4f& matrix, int submesh, int layer, Camera* camera,
                                  int drawIndex)
{
    if (batch.mesh == nullptr)
        return;
    // The whole tree shares the root's box, so a test on the bounds gives the same answer for its
    // submeshes.
    const AABB bounds = GetRootCanvas().GetHierarchyBounds();
    MeshIntermediateRenderer* renderer = CreateMeshIntermediateRendererWithSortingOrder(
        matrix, batch.mesh, drawIndex, bounds, PPtr<Kavra::Material>(batch.materialIDs[size_t(submesh)]), layer, false,
        false, submesh, camera);
    if (renderer == nullptr)
        return;
    if (const MaterialPropertyBlock* block = batch.propertyBlocks[size_t(submesh)].get())
        renderer->SetPropertyBlock(*block);
    // The key comes from the nearest canvas, this one included, that overrides sorting, or else
    // from the root. The sorting order of a nested canvas without the override only ranks it among
    // its siblings.
    Canvas* sorting = this;
    while (!sorting->m_OverrideSorting && sorting->m_ParentCanvas != nullptr)
        sorting = sorting->m_ParentCanvas;
    renderer->SetSortingKey(BaseRenderer::MakeSortingKey(GetSortingLayerIndexFromID(int(sorting->m_SortingLayerID)),
                                                         sorting->m_SortingOrder));
}
} // namespace UI
