/*
 * Keeps particle attributes in parallel arrays and collision events in two buffers that trade
 * places. Most whole-particle operations go through ForEachArray, which visits the arrays in use,
 * so optional attributes cost nothing until they are enabled. Events are added to the current
 * buffer, sorted by component, then swapped, after which the readers see them as the previous
 * frame's events. Sorting has to come before the swap, since it works on the current buffer and
 * the readers expect one component's events to lie together.
 */
#include "Runtime/particles/ParticleArrays.h"

#include <algorithm>
#include <cstring>

#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Object.h"
#include "Runtime/particles/CollisionModule.h"

void ParticleCollisionEventBuffer::AddEvent(const ParticleCollisionEvent& event)
{
    m_Events[m_Current].push_back(event);
}

// The buffer just filled becomes the previous one, and the older one is emptied for new events.
// With m_Current at 0, new events go to buffer 1 afterwards and buffer 0 is the one read.
void ParticleCollisionEventBuffer::SwapEventBuffers()
{
    m_Current = 1 - m_Current;
    m_Events[m_Current].clear();
}

// Grouping by component is what gives the readers their runs. std::sort is not stable, so events
// of one component may lose the order in which they were added.
void ParticleCollisionEventBuffer::SortCurrentEvents()
{
    DynamicArray<ParticleCollisionEvent>& events = m_Events[m_Current];
    std::sort(events.begin(), events.end(), [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b) {
        return a.componentInstanceID < b.componentInstanceID;
    });
}

namespace
{
// Gives 0 when the ID no longer leads to a game object, for example after a component was
// destroyed between the collision and the read.
int GameObjectIDOfComponent(int componentInstanceID)
{
    Kavra::GameObject* go = GameObjectOfComponentID(componentInstanceID);
    return go ? go->GetInstanceID() : 0;
}
} // namespace

int ParticleCollisionEventBuffer::GetEventsForObject(int gameObjectInstanceID, ParticleCollisionEventRecord* out,
                                                     int max) const
{
    const DynamicArray<ParticleCollisionEvent>& events = m_Events[1 - m_Current];
    size_t i = 0;
    // Matching is by game object while the sort is by component, so each event's component has to
    // be resolved here.
    while (i < events.size() && GameObjectIDOfComponent(events[i].componentInstanceID) != gameObjectInstanceID)
        ++i;
    int written = 0;
    // Stops at the first event of another object or when out is full. With max at 0 nothing is
    // written, and events beyond max are left out without notice.
    for (; i < events.size() && written < max; ++i)
    {
        if (GameObjectIDOfComponent(events[i].componentInstanceID) != gameObjectInstanceID)
            break;
        const ParticleCollisionEvent& e = events[i];
        out[written++] = ParticleCollisionEventRecord{e.intersection, e.normal, e.velocity, e.colliderInstanceID};
    }
    return written;
}

// Compares with the last ID written only, so a component appears once if the events were sorted
// before the swap, and possibly several times if not.
void ParticleCollisionEventBuffer::GetPreviousComponentRuns(DynamicArray<int>& out) const
{
    out.clear();
    for (const ParticleCollisionEvent& e : m_Events[1 - m_Current])
        if (out.empty() || out.back() != e.componentInstanceID)
            out.push_back(e.componentInstanceID);
}

void ParticleCollisionEventBuffer::Free()
{
    // Assigning a fresh array under the same memory label drops the old storage as well as the
    // events, in both buffers.
    for (DynamicArray<ParticleCollisionEvent>& events : m_Events)
        events = DynamicArray<ParticleCollisionEvent>(events.get_memory_label());
}

ParticleArrays::ParticleArrays() = default;

// The order of the calls fixes the layout that AttachExternalBlock gives a block. A new attribute
// has to be added here and also in SetRecordAt, CopyFrom, GetToScriptRecords and CheckInvariants,
// which list the arrays by hand.
template<class F>
void ParticleArrays::ForEachArray(F&& f)
{
    f(position);
    f(velocity);
    f(moduleVelocity);
    f(rotation);
    if (hasRotationSpeed)
        f(rotationSpeed);
    f(size);
    f(color);
    f(randomSeed);
    f(lifetime);
    f(startLifetime);
    if (hasAxis)
        f(axis);
    for (int i = 0; i < accumulatorCount; ++i)
        f(subEmitterAccumulators[i]);
}

void ParticleArrays::Resize(size_t n)
{
    ForEachArray([n](auto& array) { array.resize_uninitialized(n); });
}

// The old count is the new particle's index, so it is read before Resize. The record's module
// velocity and accumulators are replaced with zeros, so a new particle starts without either.
void ParticleArrays::AddParticle(const ParticleScriptRecord& r)
{
    const size_t i = GetCount();
    Resize(i + 1);
    SetRecordAt(i, r);
    moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    for (int a = 0; a < accumulatorCount; ++a)
        subEmitterAccumulators[a][i] = 0.0f;
}

void ParticleArrays::SetRecordAt(size_t i, const ParticleScriptRecord& r)
{
    position[i] = r.position;
    velocity[i] = r.velocity;
    moduleVelocity[i] = r.moduleVelocity;
    rotation[i] = r.rotation;
    // An optional array that is not in use is not resized with the others, so writing to it at
    // index i could run past its end.
    if (hasRotationSpeed)
        rotationSpeed[i] = r.rotationSpeed;
    size[i] = r.size;
    color[i] = r.color;
    randomSeed[i] = r.randomSeed;
    lifetime[i] = r.lifetime;
    startLifetime[i] = r.startLifetime;
    if (hasAxis)
        axis[i] = r.axis;
    for (int a = 0; a < accumulatorCount; ++a)
        subEmitterAccumulators[a][i] = r.subEmitterAccumulators[a];
}

void ParticleArrays::CopyParticle(size_t dst, size_t src)
{
    ForEachArray([dst, src](auto& array) { array[dst] = array[src]; });
}

void ParticleArrays::SwapParticles(size_t i, size_t j)
{
    ForEachArray([i, j](auto& array) { std::swap(array[i], array[j]); });
}

// Every particle gets the up axis, even when axes were already enabled, so a second call discards
// the axes set so far.
void ParticleArrays::EnableAxis()
{
    hasAxis = true;
    axis.resize_uninitialized(GetCount());
    std::fill(axis.begin(), axis.end(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleArrays::EnableRotationSpeed()
{
    hasRotationSpeed = true;
    rotationSpeed.resize_uninitialized(GetCount());
    std::fill(rotationSpeed.begin(), rotationSpeed.end(), 0.0f);
}

// Turning events off discards those still waiting in both buffers. Setting the same value again
// changes nothing.
void ParticleArrays::SetUsesCollisionEvents(bool uses)
{
    if (uses == usesCollisionEvents)
        return;
    usesCollisionEvents = uses;
    if (!uses)
        collisionEvents.Free();
}

void ParticleArrays::SetAccumulatorCount(int n)
{
    n = std::clamp(n, 0, kMaxAccumulators);
    // Only accumulators that come into use are sized and zeroed; those already in use keep their
    // values. Lowering the count leaves the old arrays in place, but raising it again refills
    // them, so stale values do not return.
    for (int i = accumulatorCount; i < n; ++i)
    {
        subEmitterAccumulators[i].resize_uninitialized(GetCount());
        std::fill(subEmitterAccumulators[i].begin(), subEmitterAccumulators[i].end(), 0.0f);
    }
    accumulatorCount = n;
}

// This record must already hold at least start + n particles, as nothing is resized here. An
// optional attribute that it uses but the source lacks is not written, so after a Resize that
// slice is still uninitialised.
void ParticleArrays::CopyFrom(const ParticleArrays& source, size_t start, bool copyAxis, bool copyAccumulators)
{
    const size_t n = source.GetCount();
    auto copy = [n, start](auto& dst, const auto& src) {
        // An empty array may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n)
            std::memcpy(dst.data() + start, src.data(), n * sizeof(src[0]));
    };
    copy(position, source.position);
    copy(velocity, source.velocity);
    copy(moduleVelocity, source.moduleVelocity);
    copy(rotation, source.rotation);
    copy(size, source.size);
    copy(color, source.color);
    copy(randomSeed, source.randomSeed);
    copy(lifetime, source.lifetime);
    copy(startLifetime, source.startLifetime);
    if (hasRotationSpeed && source.hasRotationSpeed)
        copy(rotationSpeed, source.rotationSpeed);
    if (copyAxis && hasAxis && source.hasAxis)
        copy(axis, source.axis);
    if (copyAccumulators)
        for (int i = 0; i < std::min(accumulatorCount, source.accumulatorCount); ++i)
            copy(subEmitterAccumulators[i], source.subEmitterAccumulators[i]);
}

// Overwrites existing particles without changing the count: records beyond it are ignored, and
// particles beyond n keep their values.
void ParticleArrays::SetFromScriptRecords(const ParticleScriptRecord* records, size_t n)
{
    for (size_t i = 0; i < n && i < GetCount(); ++i)
        SetRecordAt(i, records[i]);
}

// Fields of attributes not in use are left as the caller had them, so the caller has to initialise
// records it wants fully defined.
void ParticleArrays::GetToScriptRecords(ParticleScriptRecord* records, size_t n) const
{
    for (size_t i = 0; i < n && i < GetCount(); ++i)
    {
        ParticleScriptRecord& r = records[i];
        r.position = position[i];
        r.velocity = velocity[i];
        r.moduleVelocity = moduleVelocity[i];
        r.rotation = rotation[i];
        if (hasRotationSpeed)
            r.rotationSpeed = rotationSpeed[i];
        r.size = size[i];
        r.color = color[i];
        r.randomSeed = randomSeed[i];
        r.lifetime = lifetime[i];
        r.startLifetime = startLifetime[i];
        if (hasAxis)
            r.axis = axis[i];
        for (int a = 0; a < accumulatorCount; ++a)
            r.subEmitterAccumulators[a] = subEmitterAccumulators[a][i];
    }
}

size_t ParticleArrays::GetExternalBlockSize(size_t n, bool withAxis, bool withRotationSpeed, int accumulators)
{
    size_t floats = 3 * 3 + 1 + 1 + 1 + 1 + 1 + 1 + 1; // vectors, rotation, size, colour, seed, lifetimes
    if (withRotationSpeed)
        floats += 1;
    if (withAxis)
        floats += 3;
    floats += size_t(std::clamp(accumulators, 0, kMaxAccumulators));
    return floats * 4 * n;
}

// Lays the arrays end to end in ForEachArray's order. For 10 particles, position starts at byte 0,
// velocity at 120, moduleVelocity at 240 and rotation at 360. The optional flags and the
// accumulator count must be set beforehand, since they decide which arrays get a slice, and the
// block must outlive the views.
void ParticleArrays::AttachExternalBlock(void* block, size_t n)
{
    char* cursor = static_cast<char*>(block);
    auto attach = [&cursor, n](auto& array) {
        using T = std::remove_reference_t<decltype(array[0])>;
        array.assign_external(reinterpret_cast<T*>(cursor), n);
        cursor += n * sizeof(T);
    };
    ForEachArray(attach);
}

// The length of position is the particle count itself, so the other arrays are measured against
// it.
bool ParticleArrays::CheckInvariants() const
{
    const size_t n = GetCount();
    bool ok = velocity.size() == n && moduleVelocity.size() == n && rotation.size() == n && size.size() == n &&
              color.size() == n && randomSeed.size() == n && lifetime.size() == n && startLifetime.size() == n;
    if (hasAxis)
        ok = ok && axis.size() == n;
    if (hasRotationSpeed)
        ok = ok && rotationSpeed.size() == n;
    for (int i = 0; i < accumulatorCount; ++i)
        ok = ok && subEmitterAccumulators[i].size() == n;
    return ok;
}
