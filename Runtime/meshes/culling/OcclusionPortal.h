#pragma once
// The two components that go with baked occlusion data: an area (a box of
// the level, baking input, only stored) and a portal (one gate of the data,
// such as a door: closed, it blocks visibility through the gate).
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transfer.h"

class OcclusionArea : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Kavra::Component, 192)
    DECLARE_OBJECT_SERIALIZE(OcclusionArea)
public:
    OcclusionArea(MemoryLabel label, ObjectCreationMode mode);
    ~OcclusionArea() override;
    static void RegisterClass();
    void ResetToDefaults() override;

    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetSize() { return m_Size; }
    bool GetIsViewVolume() const { return m_IsViewVolume; }

private:
    Vector3f m_Size = Vector3f::zero;
    Vector3f m_Center = Vector3f::zero;
    bool m_IsViewVolume = false;
};

template<class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(m_Size);
    TRANSFER(m_Center);
    TRANSFER(m_IsViewVolume);
    transfer.Align();
}

class OcclusionPortal : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal, Kavra::Component, 41)
    DECLARE_OBJECT_SERIALIZE(OcclusionPortal)
public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode);
    ~OcclusionPortal() override;
    static void RegisterClass();
    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;

    bool GetOpen() const { return m_Open; }
    // Hands the gate's new state to the bound occlusion data, if it names
    // this portal.
    void SetOpen(bool open);
    // Open, or without an active game object (nothing there to block).
    bool IsGateOpen() const;
    // The gate index in the bound occlusion data, -1 when unbound.
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }
    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetSize() const { return m_Size; }

private:
    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f::one;
    int m_PortalIndex = -1;
    bool m_Open = true;
};

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Open);
    transfer.Align();
    TRANSFER(m_Center);
    TRANSFER(m_Size);
}
