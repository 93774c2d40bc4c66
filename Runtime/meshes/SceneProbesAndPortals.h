#pragma once
// Baked light probes and the two occlusion components, in the form scripts
// reach them: their stored values. Interpolation between probes takes the
// nearest probe, and portals are not yet tied to occlusion culling data (no
// level carries any); both grow with the scene lighting and culling code.
#include <vector>

#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/Transfer.h"

class Renderer;

class LightProbes : public NamedObject
{
    DECLARE_OBJECT_CLASS(LightProbes, NamedObject, 197)
    DECLARE_OBJECT_SERIALIZE(LightProbes)
public:
    // Nine spherical-harmonics terms for each of three colour channels.
    static constexpr int kCoefficientsPerProbe = 27;

    LightProbes(MemoryLabel label, ObjectCreationMode mode);
    ~LightProbes() override;
    static void RegisterClass();

    int GetProbeCount() const { return int(m_BakedPositions.size()); }
    int GetCellCount() const { return m_CellCount; }
    const std::vector<Vector3f>& GetPositions() const { return m_BakedPositions; }
    const std::vector<float>& GetCoefficients() const { return m_BakedCoefficients; }
    // probeCount * 27 values.
    void SetCoefficients(const float* coefficients, int count);
    void SetPositions(const std::vector<Vector3f>& positions);
    // The 27 coefficients at the position (zeros without probes); the hint
    // is the cell to start from and is updated.
    void GetInterpolatedLightProbe(const Vector3f& position, Renderer* renderer, float* out, int& hint) const;

private:
    std::vector<Vector3f> m_BakedPositions;
    std::vector<float> m_BakedCoefficients;
    int m_CellCount = 0;
};

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BakedPositions, "bakedPositions", 1);
    transfer.Transfer(m_BakedCoefficients, "bakedCoefficients");
}

// A box of the level marked for occlusion baking; stored only.
class OcclusionArea : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(OcclusionArea, Kavra::Component, 192)
    DECLARE_OBJECT_SERIALIZE(OcclusionArea)
public:
    OcclusionArea(MemoryLabel label, ObjectCreationMode mode);
    ~OcclusionArea() override;
    static void RegisterClass();

    Vector3f& GetCenter() { return m_Center; }
    Vector3f& GetSize() { return m_Size; }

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

// A gate of the occlusion data, such as a door; closed it blocks visibility.
class OcclusionPortal : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(OcclusionPortal, Kavra::Component, 41)
    DECLARE_OBJECT_SERIALIZE(OcclusionPortal)
public:
    OcclusionPortal(MemoryLabel label, ObjectCreationMode mode);
    ~OcclusionPortal() override;
    static void RegisterClass();

    bool GetOpen() const { return m_Open; }
    // Passed on to the culling data when the portal is one of its gates.
    void SetOpen(bool open);
    // The gate index in the bound occlusion data, -1 when unbound.
    int GetPortalIndex() const { return m_PortalIndex; }
    void SetPortalIndex(int index) { m_PortalIndex = index; }

private:
    bool m_Open = true;
    Vector3f m_Center = Vector3f::zero;
    Vector3f m_Size = Vector3f::one;
    int m_PortalIndex = -1;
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
