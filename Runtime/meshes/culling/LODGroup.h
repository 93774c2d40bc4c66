#pragma once
// Up to eight levels of detail of one object: which renderers each level
// draws and the screen-relative height above which it is used. The group
// keeps one record in the LOD selection table and stamps its renderers'
// scene nodes with the record index and their level bits.
#include <vector>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/objects/Transfer.h"

class Renderer;

struct LODRenderer
{
    PPtr<Renderer> renderer;
    static const char* GetTypeString() { return "LODRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(renderer);
    }
};

struct LOD
{
    float screenRelativeHeight = 0.0f;
    std::vector<LODRenderer> renderers;
    static const char* GetTypeString() { return "LOD"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(screenRelativeHeight);
        TRANSFER(renderers);
    }
};

class LODGroup : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Kavra::Component, 205)
    DECLARE_OBJECT_SERIALIZE(LODGroup)
public:
    LODGroup(MemoryLabel label, ObjectCreationMode mode);
    ~LODGroup() override;

    static void RegisterClass();
    void ResetToDefaults() override;
    void ResetForContext() override;
    void CheckConsistency() override;
    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;
    // "OnTransformChanged" with its change mask.
    void OnTransformChanged(int mask);

    void Register();
    void Unregister();
    void Refresh();

    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const std::vector<LOD>& lods);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& p);
    void SetScreenRelativeTransitionHeight(float h);
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    // Reference point and size from the bounds of the renderers of every
    // level; nothing changes when no level lists a live renderer.
    void RecalculateBounds();
    // Draws only that level (a negative index stops forcing); an index past
    // the levels, or a group not registered, is reported and ignored.
    void ForceLOD(int index);
    int GetRecordIndex() const { return m_RecordIndex; }
    Vector3f GetWorldReferencePoint() const;
    float GetWorldSpaceScale() const;

    // The group's record index and the mask of the levels that list the renderer.
    void GetRendererLODInfo(const Renderer& renderer, UInt32& recordIndex, UInt32& mask) const;
    void RemoveRenderer(Renderer& renderer);
    // The selection table moved this group's record.
    void SetRecordIndex(int index);

private:
    void TieRenderers();
    void UntieRenderers();

    Vector3f m_LocalReferencePoint = Vector3f::zero;
    float m_Size = 1.0f;
    std::vector<LOD> m_LODs;
    int m_RecordIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0f;
    std::vector<Renderer*> m_CachedRenderers;
};

template<class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LocalReferencePoint);
    TRANSFER(m_Size);
    TRANSFER(m_ScreenRelativeTransitionHeight);
    TRANSFER(m_LODs);
    TRANSFER(m_Enabled);
    transfer.Align();
}
