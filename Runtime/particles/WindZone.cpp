#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/WindZone.h"

#include <algorithm>

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

namespace
{
DynamicArray<WindZone*>& WindZoneList()
{
    static DynamicArray<WindZone*> list(kMemParticles);
    return list;
}
} // namespace

const DynamicArray<WindZone*>& GetActiveWindZones()
{
    return WindZoneList();
}

WindZone::WindZone(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

WindZone::~WindZone()
{
    RemoveFromUpdateList();
}

void WindZone::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Mode = 0;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToUpdateList()
{
    if (m_Listed)
        return;
    WindZoneList().push_back(this);
    m_Listed = true;
}

void WindZone::RemoveFromUpdateList()
{
    if (!m_Listed)
        return;
    DynamicArray<WindZone*>& list = WindZoneList();
    list.erase(std::find(list.begin(), list.end(), this));
    m_Listed = false;
}

void WindZone::RegisterClass()
{
    RegisterObjectClass<WindZone>();
}
