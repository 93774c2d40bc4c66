#pragma once
// The component through which one piece of canvas UI (an image, a text, a
// mask) hands its vertices, colour, material and texture to its canvas. It
// keeps dirty bits and writes its state into its element records when the
// canvas manager syncs it; the canvas draws the records.
#include "Runtime/canvas/CanvasBatchBuilder.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/objects/GameObject.h"

namespace Kavra
{
class Material;
}

namespace UI
{
class Canvas;

class CanvasRenderer : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(CanvasRenderer, Kavra::Component, 222)
    DECLARE_OBJECT_SERIALIZE(CanvasRenderer)
public:
    // What a sync writes into the records, in the order it writes.
    enum DirtyBits
    {
        kDirtyRect = 0x1,
        kDirtyMatrix = 0x2,
        kDirtyBounds = 0x4,
        kDirtyMaterial = 0x8,
        kDirtyKind = 0x10,
        kDirtyVertices = 0x20,
        kDirtyColor = 0x40,
        kDirtyAlpha = 0x80,
        kDirtyOrder = 0x100,
        kDirtyWhileInactive = 0x200, // lets the sync run while the object is inactive
        kDirtyAllRecordFields = 0x1ff,
    };
    // Selectors of AttachToCanvas.
    enum AttachSelector
    {
        kAttachPlain = 0,
        kAttachMask = 1,
        kAttachMaskPop = 2,
    };

    CanvasRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void RegisterClass();
    void FinishLoad(int mode) override;
    void CheckConsistency() override;

    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    // count x 60-byte vertices are copied; count must not be negative.
    void SetVertices(const UIVertex* vertices, int count);
    int GetVertexCount() const { return m_VertexCount; }
    // Either may be null (ID 0).
    void SetMaterial(Kavra::Material* material, Object* texture);
    Kavra::Material* GetMaterial() const;
    int GetMaterialID() const { return m_MaterialID; }
    int GetTextureID() const { return m_TextureID; }
    int GetMaskMaterialID() const { return m_MaskMaterialID; }
    int GetUnmaskMaterialID() const { return m_UnmaskMaterialID; }
    void SetIsMask(bool isMask);
    bool GetIsMask() const { return m_IsMask; }
    void Clear();
    // -1 while not linked.
    int GetRelativeDepth() const { return m_PrimarySlot.IsLinked() ? m_PrimarySlot.recordIndex : -1; }
    int GetAbsoluteDepth() const { return m_PrimarySlot.IsLinked() ? m_PrimarySlot.absoluteDepth : -1; }
    int GetDirtyBits() const { return m_DirtyBits; }
    // Held by instance ID: a destroyed canvas is never reached through it.
    Canvas* GetCanvas() const;

    // Writes the dirty fields into the linked records.
    void SyncToCanvas();
    // Finds the renderer's canvas; when it is this one, links the chosen
    // slot into its list. Returns the renderer's canvas.
    Canvas* AttachToCanvas(Canvas& canvas, int selector);
    // Handlers of "OnTransformChanged" and "OnCanvasGroupChanged".
    void OnTransformChanged(int mask);
    void OnCanvasGroupChanged();

private:
    void MarkDirty(int bits);
    void UpdateMaskMaterials();
    void ReleaseMaskMaterials();
    void FreeVertices();
    void RepointRecords();
    Canvas* FindCanvas() const;
    // Sets listDirty on the canvas and on its ancestors up to the first
    // whose list holds records.
    static void MarkCanvasChainListDirty(Canvas* canvas);

    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    UIVertex* m_Vertices = nullptr; // owned, aligned to 16
    int m_VertexCount = 0;
    int m_MaterialID = 0;
    int m_MaskMaterialID = 0;
    int m_UnmaskMaterialID = 0;
    int m_TextureID = 0;
    UInt16 m_DirtyBits = 0;
    bool m_IsMask = false;
    int m_CanvasID = 0;
    CanvasElementSlot m_PrimarySlot;
    CanvasElementSlot m_MaskPopSlot;
};

template<class TransferFunction>
void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
} // namespace UI
