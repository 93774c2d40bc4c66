#pragma once
// A component that blows wind along its forward axis everywhere
// (directional) or outward from its position within a radius (spherical).
// Enabled zones on active objects sit in one global list, in the order they
// became active; readers copy what they need on the main thread.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/objects/Behaviour.h"

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone, Behaviour, 182)
    DECLARE_OBJECT_SERIALIZE(WindZone)
public:
    WindZone(MemoryLabel label, ObjectCreationMode mode);
    ~WindZone() override;
    void ResetToDefaults() override;
    void AddToUpdateList() override;
    void RemoveFromUpdateList() override;
    static void RegisterClass();
    // (direction x strength, turbulence) on a box at time s, scaled by the
    // pulse and, for a spherical zone, by its falloff.
    Vector4f ComputeWindForce(const AABB& box, float s) const;

    int m_Mode = 0; // 0 directional, any other value spherical
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;

private:
    bool m_Listed = false;
};

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

// The enabled wind zones of active objects (main thread only).
const DynamicArray<WindZone*>& GetActiveWindZones();
// The summed wind of the zones on a box, at the time since the last time reset.
Vector4f ComputeWindAtBounds(const DynamicArray<WindZone*>& zones, const AABB& box);
