/*
 * Keeps a global list of active wind zones and works out the wind they exert on a box. Zones enter
 * and leave the list through the update-list calls, and ComputeWindAtBounds adds up the result of
 * each zone it is given at one shared time.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/WindZone.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/player/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

namespace
{
// Built on first use, so it does not depend on the order in which static objects are initialised.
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

// Leaves the list even if nobody removed the zone before, so no dangling pointer stays behind.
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
    // A second entry would count this zone's wind twice.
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
    // The find must succeed, since erasing the end iterator is invalid; m_Listed guarantees it.
    list.erase(std::find(list.begin(), list.end(), this));
    m_Listed = false;
}

void WindZone::RegisterClass()
{
    RegisterObjectClass<WindZone>();
}

Vector4f WindZone::ComputeWindForce(const AABB& box, float s) const
{
    const Vector3f c = box.GetCenter(), e = box.GetExtent();
    // The box centre shifts the phase, so separate places pulse out of step: 10 units along x add
    // 1 radian.
    const float phase = s * 3.1415927f * m_WindPulseFrequency + c.x * 0.1f + c.z * 0.1f;
    // The average of three cosines at different rates, so the pulse stays within about 1 plus or
    // minus the magnitude: 0.5 to 1.5 by default.
    const float pulse =
        1.0f + m_WindPulseMagnitude * (std::cos(phase) + std::cos(phase * 0.375f) + std::cos(phase * 0.05f)) * 0.333f;
    Transform* transform = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    if (!transform)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f position = transform->GetPosition();
    Vector3f n;
    float scale = pulse;
    if (m_Mode != 0)
    {
        // A zone without reach blows nothing (and must not divide by it).
        if (!(m_Radius > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // Fades with the square of the distance: radius 20 and distance 10 leave 0.75.
        const float falloff = 1.0f - CalculateSqrDistance(position, box) / (m_Radius * m_Radius);
        if (!(falloff > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // Aims half an extent above the box centre. If that point is the zone's own position the
        // direction is zero, but turbulence is still returned.
        const Vector3f d = Vector3f(c.x, c.y + 0.5f * e.y, c.z) - position;
        const float length = Magnitude(d);
        n = length > 0.0f ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
        scale *= falloff;
    }
    else
    {
        n = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
        const float length = Magnitude(n);
        n = length > 0.0f ? n / length : n;
    }
    const Vector3f v = n * (m_WindMain * scale);
    return Vector4f(v.x, v.y, v.z, m_WindTurbulence * scale);
}

// Opposing winds cancel in x, y and z, while turbulence simply adds up. Without a time manager the
// pulse is taken at time 0.
Vector4f ComputeWindAtBounds(const DynamicArray<WindZone*>& zones, const AABB& box)
{
    const TimeManager* time = GetTimeManagerPtr();
    const float s = time ? float(time->GetCurTime()) : 0.0f;
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const WindZone* zone : zones)
    {
        const Vector4f w = zone->ComputeWindForce(box, s);
        sum = Vector4f(sum.x + w.x, sum.y + w.y, sum.z + w.z, sum.w + w.w);
    }
    return sum;
}
