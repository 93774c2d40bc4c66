/*
 * Collides particles with a few placed planes or with the physics world, and feeds birth
 * sub-emitters. Update works in two phases: DetectPlanes or DetectWorld writes one Hit per
 * particle, then Respond turns those records into new positions, velocities, lifetimes, events and
 * kills. In plane mode, Prepare must have stored the plane list in the runtime state beforehand,
 * and Finish releases it. In world mode with caching, the ray budget and next ray index in that
 * same state move a window over the particles from update to update; particles outside the window
 * read planes found by earlier rays.
 */
#include "Runtime/particles/CollisionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/Memory.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/player/ModuleInterfaces.h"

namespace
{
// Respond compares with this value for equality, so a detector has to leave it untouched on a
// miss.
constexpr float kNoCollision = FLT_MAX;
// World contacts are lifted off the surface by this much along the normal, so that a bounced
// particle does not start its next step exactly on the plane.
constexpr float kContactOffset = 1e-5f;
} // namespace

namespace
{
Kavra::GameObject* GameObjectByInstanceID(int id)
{
    Object* object = FindObjectByInstanceID(id);
    // The ID may belong to an object of another class, so the type is checked before the cast; an
    // unknown ID and a wrong class both give null.
    return object && object->IsDerivedFrom(Kavra::GameObject::GetClassIDStatic())
               ? static_cast<Kavra::GameObject*>(object)
               : nullptr;
}
} // namespace

Kavra::GameObject* GameObjectOfComponentID(int componentInstanceID)
{
    Object* object = FindObjectByInstanceID(componentInstanceID);
    if (!object || !object->IsDerivedFrom(Kavra::Component::GetClassIDStatic()))
        return nullptr;
    return static_cast<Kavra::Component*>(object)->GetGameObjectPtr();
}

void SendParticleCollisionMessagePair(int particlesObjectID, int otherObjectID)
{
    Kavra::GameObject* self = GameObjectByInstanceID(particlesObjectID);
    Kavra::GameObject* other = GameObjectByInstanceID(otherObjectID);
    if (!self || !other)
        return;
    MessageData toSelf = MessageData::Pointer(other, kClassGameObject);
    self->SendMessageAny(kParticleCollision, toSelf);
    // The handler that just ran may have destroyed either object, so the earlier pointers are not
    // reused.
    self = GameObjectByInstanceID(particlesObjectID);
    other = GameObjectByInstanceID(otherObjectID);
    if (!self || !other)
        return;
    MessageData toOther = MessageData::Pointer(self, kClassGameObject);
    other->SendMessageAny(kParticleCollision, toOther);
}

// What a detector found for one particle, indexed like the particle arrays. The surface is the
// plane Dot(normal, x) + distance = 0 in the simulation space of the particles.
struct CollisionModule::Hit
{
    Vector3f normal;
    float distance; // kNoCollision: none
    // True when the ray covered just this step, so Respond need not test again whether the step
    // crosses the plane.
    bool exact;
    int colliderInstanceID;
    int componentInstanceID;
};

CollisionModule::CollisionModule() : ParticleSystemModule(false)
{
}

// Respond relies on these ranges: dampen and energy loss are fractions, while bounce may go up to
// 2, which doubles the speed along the normal.
void CollisionModule::CheckConsistency()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    energyLossOnCollision = std::clamp(energyLossOnCollision, 0.0f, 1.0f);
    bounce = std::clamp(bounce, 0.0f, 2.0f);
    particleRadius = std::max(particleRadius, 0.01f);
    // NaN from a corrupt file would otherwise pass every comparison.
    if (std::isnan(dampen))
        dampen = 0.0f;
    if (std::isnan(energyLossOnCollision))
        energyLossOnCollision = 0.0f;
    if (std::isnan(bounce))
        bounce = 1.0f;
    if (std::isnan(particleRadius))
        particleRadius = 0.01f;
}

void CollisionModule::Prepare(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state)
{
    // Frees the block of an earlier Prepare, which would leak once the new pointer is stored
    // below.
    Finish(state);
    Transform* transforms[kMaxPlanes];
    int count = 0;
    for (const PPtr<Transform>& plane : planes)
        if (Transform* t = plane.IsNull() ? nullptr : plane.Dereference())
            transforms[count++] = t;
    if (count == 0)
        return;
    CollisionPlane* list =
        static_cast<CollisionPlane*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, sizeof(CollisionPlane) * count, 16));
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // The plane faces along the transform's own up axis, so turning the transform tilts the
        // plane.
        Vector3f n = RotateVectorByQuat(transforms[i]->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        Vector3f p = transforms[i]->GetPosition();
        // Particle positions are local in this mode, so normal and point must be brought into the
        // same space before the distance is computed.
        if (settings.moveWithTransform)
        {
            n = state.worldToLocal.MultiplyVector3(n);
            p = state.worldToLocal.MultiplyPoint3(p);
        }
        const float length = Magnitude(n);
        // A degenerate transform gives no plane (and no division by zero).
        if (!(length > 1e-6f) || !std::isfinite(length))
            continue;
        // Dividing both parts by the length makes Dot(normal, x) + distance a real distance. An
        // upright transform at height 2 gives normal (0, 1, 0) and distance -2, so a particle at
        // height 5 measures 3.
        list[kept++] = CollisionPlane{n / length, -Dot(n, p) / length};
    }
    // Stored even if every plane was rejected, because Finish frees the block through this
    // pointer.
    state.collisionPlanes = list;
    state.collisionPlaneCount = kept;
}

void CollisionModule::Finish(ParticleSystemRuntimeState& state)
{
    FreeTemporaryBlock(state.collisionPlanes, state.collisionPlaneCount);
}

// Takes the first touching plane in list order, not the nearest one. The collider ID stays 0,
// which later keeps plane hits from producing collision events.
void CollisionModule::DetectPlanes(const ParticleSystemRuntimeState& state, const ParticleArrays& particles,
                                   size_t first, Hit* hits)
{
    const size_t n = particles.GetCount();
    for (size_t i = first; i < n; ++i)
    {
        Hit& hit = hits[i];
        hit = Hit{{}, kNoCollision, false, 0, 0};
        for (int p = 0; p < state.collisionPlaneCount; ++p)
        {
            const CollisionPlane& plane = state.collisionPlanes[p];
            // The distance is signed, so a particle that already passed behind the plane counts as
            // touching too.
            if (Dot(plane.normal, particles.position[i]) + plane.distance <= particleRadius)
            {
                hit.normal = plane.normal;
                hit.distance = plane.distance;
                ++m_Stats.planeHits;
                break;
            }
        }
    }
}

// Without caching, each particle from first on gets a ray over its own step. With caching, only
// the window gets rays, which look further ahead and store the planes they find; the other
// particles query the cache with the same kind of segment.
void CollisionModule::DetectWorld(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                  const ParticleArrays& particles, size_t first, size_t windowStart, float dt,
                                  Hit* hits)
{
    // The records are reset before the interface is tested, so Respond reads plain misses when
    // there is no physics to ask.
    const size_t n = particles.GetCount();
    for (size_t i = first; i < n; ++i)
        hits[i] = Hit{{}, kNoCollision, false, -1, -1};
    const IRaycast* raycast = GetIRaycast();
    if (!raycast)
        return;
    const bool cached = quality > 0;
    const bool local = settings.moveWithTransform;
    // With 100 particles, first 0, windowStart 40 and a budget of 30, rays go to particles 40 to
    // 69, while 0 to 39 and 70 to 99 use the cache. The uncached mode ignores the budget here.
    const size_t windowEnd = cached ? std::min(n, windowStart + size_t(std::max(0, state.rayBudget))) : n;
    const size_t start = cached ? windowStart : first;
    // For a positive voxelSize this is four voxels, the length of a cached ray.
    const float reach = std::max(voxelSize, 4.0f * voxelSize);

    // The segment of particle i in world space.
    auto segment = [&](size_t i, Vector3f& from, Vector3f& to) {
        const Vector3f step = (particles.velocity[i] + particles.moduleVelocity[i]) * dt;
        // The position is already that of the step's end, so going back by the step gives its
        // start.
        from = particles.position[i] - step;
        if (cached)
        {
            const float length = Magnitude(step);
            // Stretched to the full reach so that the ray finds surfaces ahead of time. A
            // motionless particle gets a segment of no length, which avoids dividing by zero.
            to = length > 0.0f ? from + step * (reach / length) : from;
        }
        else
            to = particles.position[i];
        if (local)
        {
            from = state.localToWorld.MultiplyPoint3(from);
            to = state.localToWorld.MultiplyPoint3(to);
        }
    };

    DynamicArray<RaycastQuery> queries(kMemParticles);
    queries.reserve(windowEnd > start ? windowEnd - start : 0);
    for (size_t i = start; i < windowEnd; ++i)
    {
        hits[i].exact = !cached;
        RaycastQuery q;
        q.particleIndex = int(i);
        segment(i, q.from, q.to);
        queries.push_back(q);
    }
    m_Stats.rays = int(queries.size());
    if (!queries.empty())
    {
        DynamicArray<RaycastQueryHit> found(kMemParticles);
        raycast->Intersect(queries, found, int(collidesWith.m_Bits), cached);
        for (const RaycastQueryHit& h : found)
        {
            // The index comes from the physics side and is used to address queries, so anything
            // out of range is dropped.
            if (h.queryIndex < 0 || size_t(h.queryIndex) >= queries.size())
                continue;
            const RaycastQuery& q = queries[h.queryIndex];
            Vector3f normal = h.normal, point = h.point;
            if (local)
            {
                normal = state.worldToLocal.MultiplyVector3(normal);
                point = state.worldToLocal.MultiplyPoint3(point);
            }
            Hit& hit = hits[q.particleIndex];
            hit.normal = normal;
            // Computed from the converted normal and point, since a plane distance measured in
            // world space would not fit local particles.
            hit.distance = -Dot(normal, point);
            hit.colliderInstanceID = h.colliderInstanceID;
            hit.componentInstanceID = h.rigidbodyInstanceID;
            if (cached)
                m_Cache.Insert(voxelSize, q.from, q.to - q.from, CollisionPlane{hit.normal, hit.distance},
                               h.colliderInstanceID, h.rigidbodyInstanceID);
        }
    }
    if (!cached)
        return;
    auto lookUp = [&](size_t i) {
        Vector3f from, to;
        segment(i, from, to);
        CollisionPlane plane;
        Hit& hit = hits[i];
        // If nothing is found, the distance still says no collision. The counter below counts
        // lookups rather than finds, which is enough to make Update call Respond.
        if (m_Cache.Find(voxelSize, from, to - from, plane, hit.colliderInstanceID, hit.componentInstanceID))
        {
            hit.normal = plane.normal;
            hit.distance = plane.distance;
        }
        ++m_Stats.cached;
    };
    for (size_t i = first; i < start; ++i)
        lookUp(i);
    for (size_t i = windowEnd; i < n; ++i)
        lookUp(i);
}

void CollisionModule::Update(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt)
{
    m_Stats = Stats();
    const size_t n = particles.GetCount();
    if (first >= n)
        return;
    ParticleSystemRuntimeState& state = system.GetState();
    particles.SetUsesCollisionEvents(collisionMessages);
    // The stored index may lie beyond the end after particles died or the last window ran out; the
    // window then restarts at first.
    const size_t windowStart =
        state.nextRayIndex >= 0 && size_t(state.nextRayIndex) < n && size_t(state.nextRayIndex) >= first
            ? size_t(state.nextRayIndex)
            : first;
    // Sized for all particles so that a record has the index of its particle; entries before first
    // are not filled.
    TempAlloc<Hit> hits(n);
    if (CollidesWithWorld())
        DetectWorld(system.GetSettings(), state, particles, first, windowStart, dt, hits.data());
    else
        DetectPlanes(state, particles, first, hits.data());
    // Must use the budget before it is reduced below. The sum is formed in 64 bits because two
    // large ints could overflow: 80 plus a budget of 50 gives 130, which with 100 particles sends
    // the next update back to first.
    const long long next = (long long)state.rayBudget + (long long)windowStart;
    state.nextRayIndex = int(std::min<long long>(next, INT32_MAX));
    // Uncached passes can cast more rays than the budget holds, so it stops at 0 instead of going
    // negative.
    state.rayBudget = m_Stats.rays > state.rayBudget ? 0 : state.rayBudget - m_Stats.rays;
    if (m_Stats.rays > 0 || m_Stats.cached > 0 || m_Stats.planeHits > 0)
    {
        Respond(system, particles, first, dt, hits.data());
        if (particles.usesCollisionEvents)
            particles.collisionEvents.SortCurrentEvents();
    }
}

// Index i advances only when its particle survives, as a kill puts another particle into the same
// slot.
void CollisionModule::Respond(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt, Hit* hits)
{
    const ParticleSystemSettings& settings = system.GetSettings();
    const ParticleSystemRuntimeState& state = system.GetState();
    const bool world = CollidesWithWorld();
    // Compared with a squared speed, which saves a square root for each particle.
    const float minKill2 = minKillSpeed * minKillSpeed;
    const float keepNormal = 1.0f - bounce;
    const float keep = 1.0f - dampen;
    size_t count = particles.GetCount();
    for (size_t i = first; i < count;)
    {
        const Hit hit = hits[i];
        if (hit.distance == kNoCollision)
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.normal;
        const Vector3f v = particles.velocity[i] + particles.moduleVelocity[i];
        const Vector3f step = v * dt;
        const Vector3f P = particles.position[i];
        Vector3f contact;
        if (world)
        {
            const float into = Dot(n, step);
            // A cached plane may have been found by another particle or lie beyond this step, so
            // the particle must be moving against the normal and, below, cross the plane within
            // the step.
            if (!hit.exact && !(into < 0.0f))
            {
                ++i;
                continue;
            }
            // Fraction of the step at which the plane is crossed. Starting 1 above the plane with
            // a step of -4 along the normal gives -(1) / -4 = 0.25.
            const float t = into != 0.0f ? -(Dot(n, P - step) + hit.distance) / into : 0.0f;
            if (!hit.exact && !(t >= 0.0f && t <= 1.0f))
            {
                ++i;
                continue;
            }
            contact = (P - step) + step * t + n * kContactOffset;
        }
        else
        {
            const float s = Dot(n, P) + hit.distance;
            const float along = Dot(n, v);
            if (s > particleRadius || along == 0.0f)
            {
                ++i;
                continue;
            }
            // Moves along the velocity to where the distance equals the radius. With radius 0.5,
            // distance 0.25 and a normal speed of -1, the factor is -0.25, a quarter of a second
            // back.
            contact = P + v * ((particleRadius - s) / along);
        }

        // Bounce: position and velocity reflected, damped and scaled in
        // their normal part.
        Vector3f r = P - contact;
        // The part of the path beyond the contact is mirrored, so the particle ends where it would
        // be had it bounced during the step.
        r = (r - n * (2.0f * Dot(r, n))) * keep;
        particles.position[i] = contact + r - n * (keepNormal * Dot(r, n));
        // Velocity (3, -4, 0) on normal (0, 1, 0) with dampen 0.5 and bounce 0.5 becomes (1.5, 2,
        // 0) here, and the next line halves the normal part to give (1.5, 1, 0).
        Vector3f w = (v - n * (2.0f * Dot(v, n))) * keep;
        w = w - n * (keepNormal * Dot(w, n));
        // The bounce was computed on the total velocity, so the module part is taken out again to
        // keep their sum equal to w.
        particles.velocity[i] = w - particles.moduleVelocity[i];
        system.EmitCollisionSubEmitters(particles, i);
        // The loss is a share of the start lifetime, not of what remains: 0.2 of a 5 second life
        // costs 1 second per collision.
        particles.lifetime[i] -= energyLossOnCollision * particles.startLifetime[i];
        if (particles.usesCollisionEvents && hit.colliderInstanceID != 0)
        {
            // The event carries v, the velocity before the bounce.
            ParticleCollisionEvent event{contact, n, v, hit.colliderInstanceID, hit.componentInstanceID};
            if (settings.moveWithTransform)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(event.intersection);
                event.normal = state.localToWorld.MultiplyVector3(event.normal);
                event.velocity = state.localToWorld.MultiplyVector3(event.velocity);
            }
            particles.collisionEvents.AddEvent(event);
        }

        const Vector3f after = particles.velocity[i] + particles.moduleVelocity[i];
        // With minKillSpeed 0 the speed test cannot succeed, so a particle at rest survives.
        if (particles.lifetime[i] < 0.0f || SqrMagnitude(after) < minKill2)
        {
            // The last particle is taken to fill the freed slot, so its record is copied along and
            // the slot is processed again. Without the copy it would bounce off the dead
            // particle's plane.
            system.KillParticle(particles, i);
            count = particles.GetCount();
            if (i < count)
                hits[i] = hits[count];
            continue;
        }
        ++i;
    }
}

SubModule::SubModule() : ParticleSystemModule(false)
{
}

ParticleSystem* SubModule::ResolveSubEmitter(const PPtr<ParticleSystem>& reference)
{
    return reference.IsNull() ? nullptr : reference.Dereference();
}

// Empty slots are skipped and the results packed, so a position in out does not tell the slot or
// kind.
int SubModule::GetSubEmitters(ParticleSystem* out[kSubEmitterKindCount * kPerKind]) const
{
    int n = 0;
    for (const PPtr<ParticleSystem>& reference : emitters)
        if (ParticleSystem* system = ResolveSubEmitter(reference))
            out[n++] = system;
    return n;
}

int SubModule::GetSubEmitters(int kind, ParticleSystem* out[kPerKind]) const
{
    if (kind < 0 || kind >= kSubEmitterKindCount)
        return 0;
    int n = 0;
    for (int slot = 0; slot < kPerKind; ++slot)
        if (ParticleSystem* system = ResolveSubEmitter(emitters[kind * kPerKind + slot]))
            out[n++] = system;
    return n;
}

int SubModule::CountSubEmitters(int kind) const
{
    ParticleSystem* found[kPerKind];
    return GetSubEmitters(kind, found);
}

// Each birth record owns one row of accumulators, with an entry per particle that carries the
// emission remainder from step to step.
void SubModule::UpdateBirth(ParticleSystem& system, ParticleArrays& particles, size_t first, size_t end, float dt) const
{
    const DynamicArray<SubEmitterEmission>& births = system.GetSubEmissions(kSubEmitterBirth);
    for (size_t r = 0; r < births.size() && int(r) < particles.accumulatorCount; ++r)
    {
        const SubEmitterEmission& record = births[r];
        for (size_t j = first; j < end && j < particles.GetCount(); ++j)
        {
            // Age at the start of the step: a start lifetime of 5 with 4.5 left and dt 0.1 gives
            // 0.4. A start delay of 0.3 then leaves t at 0.1.
            const float age = std::max(0.0f, particles.startLifetime[j] - particles.lifetime[j] - dt);
            const float t = age - record.startDelay;
            if (t < 0.0f || !(t < record.duration))
                continue;
            // Only the second entry persists between steps; the first starts at zero on each call.
            float accumulator[2] = {0.0f, particles.subEmitterAccumulators[r][j]};
            system.SubEmit(accumulator, record, kSubEmitterBirth, int(r), particles, j, t, dt, record.duration);
            particles.subEmitterAccumulators[r][j] = accumulator[1];
        }
    }
}
