#pragma once
// The component that turns a tree of canvas UI elements into batches. Every
// canvas renderer below it registers its records with the nearest canvas;
// the canvas keeps them in its element list, has the batch builder merge
// them and is drawn by the canvas manager as a screen overlay, in front of a
// camera or in the world. Canvases nest: a nested canvas is drawn in place
// inside its parent's batches unless it overrides sorting.
#include "Runtime/canvas/CanvasBatchBuilder.h"
#include "Runtime/canvas/RectTransformUtility.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectRef.h"

class Camera;
namespace Kavra
{
class Material;
}

namespace UI
{
class RectTransform;

enum RenderMode
{
    kScreenSpaceOverlay = 0,
    kScreenSpaceCamera = 1,
    kWorldSpace = 2,
};

class Canvas : public Behaviour
{
    DECLARE_OBJECT_CLASS(Canvas, Behaviour, 223)
    DECLARE_OBJECT_SERIALIZE(Canvas)
public:
    Canvas(MemoryLabel label, ObjectCreationMode mode);
    ~Canvas() override;

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();
    void FinishLoad(int mode) override;
    void CheckConsistency() override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;

    // Queries (render mode, camera, scale factor and reference pixels per
    // unit belong to the root of the parent chain).
    Canvas& GetRootCanvas();
    // A camera canvas whose camera does not resolve reads as an overlay.
    int GetRenderMode();
    Camera* GetCamera();
    int GetCameraInstanceID() { return GetRootCanvas().m_Camera.GetInstanceID(); }
    bool GetPixelPerfect();
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    float GetScaleFactor() { return GetRootCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    SInt16 GetSortingOrder() const { return m_SortingOrder; }
    int GetSortingLayerID() const { return int(m_SortingLayerID); }
    EngineString GetSortingLayerName() const;
    int GetSortingLayerIndex() const { return m_SortingLayerIndex; }
    Rectf GetRenderingRect();
    float GetCanvasAlpha();
    AABB GetHierarchyBounds();
    AABB GetLocalBounds() const;
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    const DynamicArray<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetNestingOrder() const { return m_NestingOrder; }
    RectTransform* GetRectTransform() const;
    // Local to world of the root canvas's transform, and its inverse.
    Matrix4x4f GetCanvasToWorldMatrix();
    Matrix4x4f GetWorldToCanvasMatrix();
    // What pixel snapping needs of this canvas.
    PixelSnapCanvas MakePixelSnapCanvas();

    // Setters (see the class comment for which go to the root).
    void SetRenderMode(int mode);
    void SetCamera(int cameraInstanceID);
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetPlaneDistance(float value);
    void SetPixelPerfect(bool value);
    void SetOverridePixelPerfect(bool value);
    void SetSortingOrder(SInt16 value);
    void SetSortingLayerID(int id);
    void SetSortingLayerName(std::string_view name);
    void SetOverrideSorting(bool value);

    // Element list and batches.
    CanvasElementList& GetElementList() { return m_Elements; }
    CanvasBatchMap& GetBatches() { return m_Batches; }
    void RebuildElementList();
    void UpdateParentCanvas();
    void UpdateCanvasRectTransform(bool alignWithCamera);
    void ApplyCameraAlignment();
    void UpdateAbsoluteDepths();
    void OnTransformChanged(int mask);
    void SetBoundsDirtyUpTheChain();

    // Drawing (the canvas manager's passes).
    bool UpdateBatches();
    void RenderOverlay();
    void RenderForCamera(Camera* camera, int& drawIndex);
    Matrix4x4f GetOverlayProjection();

private:
    void AlignWithCamera(int& mask);
    void AssignAbsoluteDepths(int& counter);
    void FillNestedCanvasRecord(Canvas& nested, CanvasElementRecord& record);
    void SortNestedCanvases();
    void SetupOverlayMatrices();
    void QueueSubmeshRenderer(CanvasBatch& batch, const Matrix4x4f& matrix, int submesh, int layer, Camera* camera,
                              int drawIndex);
    void RemoveFromNestedList(Canvas& nested);
    void BroadcastDimensionsChanged();
    void DestroyBatchesAndElements();

    int m_RenderMode = kWorldSpace;
    PPtr<Camera> m_Camera;
    CanvasElementList m_Elements;
    CanvasBatchMap m_Batches;
    Canvas* m_ParentCanvas = nullptr;
    float m_NestingOrder = 0.0f;
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100.0f;
    UInt32 m_SortingLayerID = 0;
    SInt16 m_SortingOrder = 0;
    bool m_OverrideSorting = false;
    Vector3f m_HierarchyMin = Vector3f(INFINITY, INFINITY, INFINITY);
    Vector3f m_HierarchyMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    bool m_BoundsDirty = true;
    SInt16 m_SortingLayerIndex = 0;
    DynamicArray<Canvas*> m_NestedCanvases{kMemDynamicArray};
};

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_RenderMode);
    transfer.Transfer(m_Camera, "m_Camera", kDebugPropertyMask);
    TRANSFER(m_PlaneDistance);
    TRANSFER(m_PixelPerfect);
    TRANSFER(m_ReceivesEvents);
    TRANSFER(m_OverrideSorting);
    TRANSFER(m_OverridePixelPerfect);
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kHideInEditorMask);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditorMask);
}

// The process-wide default materials of canvas images and texts.
Kavra::Material* GetDefaultCanvasMaterial();
Kavra::Material* GetDefaultCanvasTextMaterial();
} // namespace UI
