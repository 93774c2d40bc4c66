#pragma once
// Baked light probes in the form scripts reach them: their stored values.
// Interpolation between probes takes the nearest probe.
#include <vector>

#include "Runtime/foundation/math/Vector3.h"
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
