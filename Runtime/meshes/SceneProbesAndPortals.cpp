/*
 * Stores baked light probes as parallel arrays, 27 coefficients per position, and answers lookups
 * with the values of the nearest probe.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/meshes/SceneProbesAndPortals.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_OBJECT_SERIALIZE(LightProbes)

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

LightProbes::~LightProbes() = default;

void LightProbes::RegisterClass()
{
    RegisterObjectClass<LightProbes>();
}

void LightProbes::SetCoefficients(const float* coefficients, int count)
{
    // A wrong count leaves the old values in place; 4 probes need exactly 108 floats.
    if (count != GetProbeCount() * kCoefficientsPerProbe || (count > 0 && coefficients == nullptr))
        return;
    m_BakedCoefficients.assign(coefficients, coefficients + count);
}

void LightProbes::SetPositions(const std::vector<Vector3f>& positions)
{
    m_BakedPositions = positions;
    // New positions zero the coefficients, so positions must be set before coefficients.
    m_BakedCoefficients.assign(positions.size() * kCoefficientsPerProbe, 0.0f);
    m_CellCount = 0;
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, Renderer*, float* out, int& hint) const
{
    std::fill(out, out + kCoefficientsPerProbe, 0.0f);
    // The two arrays may differ in length, so probes without a full set of coefficients are left
    // out.
    const int count = std::min(GetProbeCount(), int(m_BakedCoefficients.size()) / kCoefficientsPerProbe);
    int nearest = -1;
    float nearestDistance = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = SqrMagnitude(m_BakedPositions[size_t(i)] - position);
        if (nearest < 0 || d < nearestDistance)
        {
            nearest = i;
            nearestDistance = d;
        }
    }
    // -1 when there is no probe to take.
    hint = nearest;
    if (nearest >= 0)
        std::memcpy(out, &m_BakedCoefficients[size_t(nearest) * kCoefficientsPerProbe],
                    kCoefficientsPerProbe * sizeof(float));
}
