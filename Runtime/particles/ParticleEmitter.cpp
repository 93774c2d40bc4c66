/*
 * Runs the legacy emitters: it decides how many particles to emit each frame, gives them their
 * starting values and passes them to the components beside the emitter. UpdateAllParticleEmitters
 * walks a shared list, and each Update emits, then lets the animator, the collider and the
 * renderer take their turn in that order. Emission goes from EmitForFrame through EmitParticles to
 * SetupParticles, with the previous and current emitter positions supplying the motion. Emitters
 * join and leave the list as they are activated and deactivated, and the list tolerates changes
 * while it is being walked.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleAnimator.h"
#include "Runtime/particles/ParticleRenderer.h"
#include "Runtime/particles/WorldParticleCollider.h"
#include "Runtime/player/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

namespace
{
constexpr float kLegacyTwoPi = 6.28318530717958647692f;
// Caps both the energy bound in Update and the energy of new particles, so a huge maxEnergy stays
// finite and the two agree.
constexpr float kMaxLegacyEnergy = 1e20f;

// The emitters in the order they joined. A member leaving while the list is
// walked leaves a hole that the walk's end closes, so the walk survives
// handlers that remove any member, itself or others.
struct EmitterList
{
    DynamicArray<ParticleEmitter*> items{kMemParticles};
    int walking = 0;
    bool holes = false;

    // Moves the members forward in place and keeps their order, so A, hole, C becomes A, C. It
    // must not run during a walk, because the members would shift under the walk's index and some
    // would be skipped.
    void Compact()
    {
        size_t kept = 0;
        for (ParticleEmitter* e : items)
            if (e)
                items[kept++] = e;
        items.resize_uninitialized(kept);
        holes = false;
    }
};

EmitterList& Emitters()
{
    static EmitterList list;
    return list;
}
} // namespace

void LegacyParticleInfo::SetBoundsEmpty()
{
    // An inverted box, so that the first point taken in by minimum and maximum sets both corners.
    boundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
    boundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
}

// Each kind of legacy component draws from its own generator with its own seed, so draws made by
// one do not shift the sequence of another.
LegacyParticleRandom& GetParticleEmitterRandom()
{
    static LegacyParticleRandom random(5);
    return random;
}
LegacyParticleRandom& GetEllipsoidEmitterRandom()
{
    static LegacyParticleRandom random(3);
    return random;
}
LegacyParticleRandom& GetMeshEmitterRandom()
{
    static LegacyParticleRandom random(4);
    return random;
}
LegacyParticleRandom& GetParticleAnimatorRandom()
{
    static LegacyParticleRandom random(2);
    return random;
}

// Called when a level has loaded, through the callback InitializeClass registers. A generator
// added above has to be listed here too, or its sequence runs on from one level into the next.
void ReseedLegacyParticleRandoms()
{
    GetParticleEmitterRandom().Reseed();
    GetEllipsoidEmitterRandom().Reseed();
    GetMeshEmitterRandom().Reseed();
    GetParticleAnimatorRandom().Reseed();
}

ColorRGBA32 LegacyParticleColor(const ColorRGBAf& c)
{
    // Rounds to the nearest step and clamps at both ends: 0.5 gives 127.5 + 0.5, so 128, while -1
    // gives 0 and 2 gives 255.
    auto channel = [](float v) -> UInt8 {
        if (v > 1.0f)
            return 255;
        return UInt8(unsigned(std::max(v, 0.0f) * 255.0f + 0.5f));
    };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

ParticleEmitter::ParticleEmitter(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

ParticleEmitter::~ParticleEmitter()
{
    // Without this the list would keep a pointer to a destroyed emitter and the next walk would
    // call into it.
    SetInUpdateList(false);
}

void ParticleEmitter::RegisterClass()
{
    RegisterObjectClass<ParticleEmitter>();
}

void ParticleEmitter::InitializeClass()
{
    GetGlobalCallbackLists().didLoadLevel.Register(&ReseedLegacyParticleRandoms);
}

void ParticleEmitter::CleanupClass()
{
    GetGlobalCallbackLists().didLoadLevel.Unregister(&ReseedLegacyParticleRandoms);
}

bool ParticleEmitter::IsActiveInHierarchy() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    return go && go->IsActive();
}

// Safe to call repeatedly, as nothing happens when the membership already matches. m_ListIndex
// serves only as a flag, 0 for a member and -1 otherwise; it is not a position in the list.
void ParticleEmitter::SetInUpdateList(bool on)
{
    if (on == (m_ListIndex >= 0))
        return;
    EmitterList& list = Emitters();
    if (on)
    {
        if (list.holes && list.walking == 0)
            list.Compact();
        list.items.push_back(this);
        m_ListIndex = 0;
        return;
    }
    m_ListIndex = -1;
    auto it = std::find(list.items.begin(), list.items.end(), this);
    if (it == list.items.end())
        return;
    *it = nullptr;
    list.holes = true;
    // During a walk the hole stays until UpdateAllParticleEmitters ends; otherwise it is closed at
    // once.
    if (list.walking == 0)
        list.Compact();
}

size_t GetParticleEmitterCount()
{
    size_t n = 0;
    for (ParticleEmitter* e : Emitters().items)
        n += e ? 1 : 0;
    return n;
}

void UpdateAllParticleEmitters(float dt)
{
    // Written as a negated comparison so that a NaN delta is turned away along with zero, negative
    // and tiny ones.
    if (!(dt >= 0.0001f))
        return;
    EmitterList& list = Emitters();
    ++list.walking;
    // The size is read again after every update: handlers may add emitters
    // (updated in this walk) or remove any (their slots become holes).
    for (size_t i = 0; i < list.items.size(); ++i)
        if (ParticleEmitter* emitter = list.items[i])
            emitter->Update(dt);
    // Walks may nest, so only the outermost one may move members.
    if (--list.walking == 0 && list.holes)
        list.Compact();
}

void ParticleEmitter::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    if (IsActiveInHierarchy())
        ResetEmitterPosition();
    // A one-shot emitter bursts only while it has no particles, so any that were loaded are
    // dropped to let the burst happen again.
    if (m_OneShot)
        ClearParticles();
    SetInUpdateList(IsActiveInHierarchy());
}

void ParticleEmitter::Deactivate(int operation)
{
    Super::Deactivate(operation);
    m_Info.emittedEver = false;
    SetInUpdateList(false);
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    // Membership depends on being active, not on emitting, because particles already alive still
    // need updates after emission stops.
    SetInUpdateList(IsActiveInHierarchy());
    // Forgets how far the emitter moved while it was off. Otherwise the first particles would be
    // spread along that path and inherit its speed.
    if (emit)
        ResetEmitterPosition();
}

void ParticleEmitter::ResetEmitterPosition()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    m_CurrentEmitterPosition = useWorldSpace && go ? go->GetTransform().GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_PreviousEmitterPosition = m_CurrentEmitterPosition;
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.resize_uninitialized(0);
    SetInUpdateList(IsActiveInHierarchy());
}

// Only ever grows the storage. The capacity matters beyond speed, since EmitForFrame treats it as
// the limit on live particles.
void ParticleEmitter::Reserve(size_t count)
{
    if (m_Particles.capacity() < count)
        m_Particles.reserve(count);
}

float ParticleEmitter::FrameDelta()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}

void ParticleEmitter::Update(float dt)
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive() || !m_Enabled)
        return;
    // The bounds start over from the settings each frame, before the steps that receive m_Info.
    m_Info.emittedSizeBound = m_Info.animatedSizeBound = maxSize;
    m_Info.energyBound = maxEnergy < 0.0f ? 0.0f : std::min(maxEnergy, kMaxLegacyEnergy);
    m_Info.worldSpace = useWorldSpace;
    if (m_Emit)
        m_Info.emittedEver = true;
    m_Info.emitting = m_Emit;

    // Handlers run below may destroy this emitter's game object: the
    // components are looked up again after each step.
    const int selfID = GetInstanceID();
    // Captures the ID by value, so it can be called after this emitter is gone. The checks below
    // must call it before they touch any member.
    auto alive = [selfID]() { return FindObjectByInstanceID(selfID) != nullptr; };
    ParticleAnimator* animator = go->QueryComponent<ParticleAnimator>();
    // A one-shot emitter whose particles are gone does not burst again if the animator is ready to
    // destroy the object.
    if (m_Emit && !(animator && m_OneShot && m_Particles.empty() && animator->ShouldAutodestruct(m_Info)))
        EmitForFrame(dt);
    if (animator)
    {
        animator->UpdateParticles(m_Particles, m_Info, dt);
        if (!alive() || !GetGameObjectPtr())
            return;
    }
    if (WorldParticleCollider* collider = GetGameObjectPtr()->QueryComponent<WorldParticleCollider>())
    {
        collider->UpdateParticles(m_Particles, m_Info, dt);
        if (!alive() || !GetGameObjectPtr())
            return;
    }
    if (ParticleRenderer* renderer = GetGameObjectPtr()->QueryComponent<ParticleRenderer>())
        renderer->ParticlesChanged();
}

// A one-shot emitter emits one burst when empty; a continuous one emits by rate and time. Space is
// reserved first, and the number emitted is then cut to the space left.
void ParticleEmitter::EmitForFrame(float dt)
{
    // A continuous emitter can have about rate times lifetime particles alive at once, while a
    // one-shot emitter needs room for a single burst.
    const float n = m_OneShot ? maxEmission : maxEmission * maxEnergy;
    const float limited = std::min(n, float(kMaxLegacyParticles));
    // NaN settings reserve nothing instead of converting out of range.
    const float rounded = limited + (m_OneShot ? 0.5f : 0.99999994f);
    const int reserve = rounded > 0.0f ? int(rounded) : 0;
    Reserve(size_t(reserve));
    const float r = GetParticleEmitterRandom().NextFloat();
    float rate = std::min(minEmission * r + maxEmission * (1.0f - r), float(reserve));
    int count;
    if (m_OneShot)
        count = m_Particles.empty() && rate + 0.5f > 0.0f ? int(rate + 0.5f) : 0;
    else
    {
        // The fraction is carried over so that low rates still emit. At 50 per second and a delta
        // of 0.03, the first frame has 1.5, emits 1 and keeps 0.5; the next has 2.0 and emits 2.
        const float a = rate * dt + m_EmissionRemainder;
        count = a > 0.0f ? int(std::min(a, 1e9f)) : 0;
        m_EmissionRemainder = a - float(count);
        // An infinite or NaN remainder would otherwise spoil the count in every later frame.
        if (!std::isfinite(m_EmissionRemainder))
            m_EmissionRemainder = 0.0f;
    }
    // Comes after the remainder is taken, so particles that find no room are dropped rather than
    // owed to the next frame.
    count = std::min(count, int(m_Particles.capacity()) - int(m_Particles.size()));
    if (useWorldSpace)
    {
        // The old position must be saved before the new one is read, as the pair describes the
        // path covered since the last emission.
        m_PreviousEmitterPosition = m_CurrentEmitterPosition;
        m_CurrentEmitterPosition = GetGameObjectPtr()->GetTransform().GetPosition();
    }
    else
        m_PreviousEmitterPosition = m_CurrentEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // A delta too small to divide by sensibly gives a factor of 1 instead of a huge emitter speed.
    if (count >= 1)
        EmitParticles(UInt32(count), dt > 0.00001f ? 1.0f / dt : 1.0f);
}

void ParticleEmitter::ComputeEmitterMotion(float inverseDelta, Vector3f& velocity, Matrix3x3f& rotation)
{
    Transform& transform = GetGameObjectPtr()->GetTransform();
    if (useWorldSpace)
    {
        m_CurrentEmitterPosition = transform.GetPosition();
        QuaternionToMatrix(transform.GetRotation(), rotation);
        // The last term is the emitter's own speed, scaled. A move of 0.5 with an inverse delta of
        // 50 and a scale of 0.2 adds 5 units per second.
        velocity = rotation.MultiplyVector3(localVelocity) + worldVelocity +
                   (m_CurrentEmitterPosition - m_PreviousEmitterPosition) * (inverseDelta * emitterVelocityScale);
    }
    else
    {
        rotation.SetIdentity();
        // These particles stay in the emitter's space, so the world velocity is turned into that
        // space and the emitter's movement adds nothing.
        velocity = localVelocity + transform.InverseTransformDirection(worldVelocity);
    }
}

void ParticleEmitter::EmitParticles(UInt32 count, float inverseDelta)
{
    if (count == 0 || !GetGameObjectPtr())
        return;
    if (m_FirstFrame)
    {
        // The first emission has no earlier position to compare with, so both are set to the
        // present one and the motion is zero.
        ResetEmitterPosition();
        m_FirstFrame = false;
    }
    const size_t old = m_Particles.size();
    const size_t newSize = std::min<size_t>(size_t(kMaxLegacyParticles), old + size_t(count));
    if (newSize <= old)
        return;
    m_Particles.resize_initialized(newSize, LegacyParticle{});
    Vector3f velocity;
    Matrix3x3f rotation;
    ComputeEmitterMotion(inverseDelta, velocity, rotation);
    // Passing the old count marks where the new particles begin, after those already alive.
    SetupParticles(m_Particles, velocity, rotation, old);
}

void ParticleEmitter::EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                                   const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees)
{
    // At the limit the particle is dropped without an error.
    if (m_Particles.size() >= size_t(kMaxLegacyParticles))
        return;
    LegacyParticle p;
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = energy;
    p.color = color;
    // Callers give degrees and the particle stores radians, so 90 becomes about 1.571.
    p.rotation = rotationDegrees / 360.0f * kLegacyTwoPi;
    p.angularVelocity = angularVelocityDegrees / 360.0f * kLegacyTwoPi;
    m_Particles.push_back(p);
    // Grown here by hand, because this path does not go through SetupParticles.
    m_Info.GrowBounds(position);
    SetInUpdateList(IsActiveInHierarchy());
}

bool ParticleEmitter::GetParticles(LegacyParticleScriptRecord* out, int first, int count) const
{
    // In 64 bits: first + count may not fit an int.
    if (first < 0 || count < 0 || (long long)first + (long long)count > (long long)m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return false;
    }
    constexpr float kToDegrees = 0.5f / 3.14159265358979f * 360.0f;
    for (int k = 0; k < count; ++k)
    {
        const LegacyParticle& p = m_Particles[size_t(first + k)];
        LegacyParticleScriptRecord& r = out[k];
        r.position = p.position;
        r.velocity = p.velocity;
        r.size = p.size;
        r.rotation = p.rotation * kToDegrees;
        r.angularVelocity = p.angularVelocity * kToDegrees;
        r.energy = p.energy;
        r.startEnergy = p.startEnergy;
        r.color = ColorRGBAf(p.color.r / 255.0f, p.color.g / 255.0f, p.color.b / 255.0f, p.color.a / 255.0f);
    }
    return true;
}

// Replaces all particles and closes the gaps left by dead records as it goes.
void ParticleEmitter::SetParticles(const LegacyParticleScriptRecord* records, int count)
{
    if (count >= kMaxLegacyParticles + 1)
    {
        ErrorString(FormatString("You are assigning more than %d particles", kMaxLegacyParticles));
        count = kMaxLegacyParticles;
    }
    count = std::max(count, 0);
    m_Info.SetBoundsEmpty();
    m_Particles.resize_initialized(size_t(count), LegacyParticle{});
    size_t k = 0;
    for (int i = 0; i < count; ++i)
    {
        const LegacyParticleScriptRecord& r = records[i];
        // k moves on only past a record with energy left, so the next record overwrites a dead
        // one. Energies 2, 0 and 1 leave two particles, in their original order.
        LegacyParticle& p = m_Particles[k];
        p.position = r.position;
        p.velocity = r.velocity;
        p.size = r.size;
        p.rotation = r.rotation / 360.0f * kLegacyTwoPi;
        p.angularVelocity = r.angularVelocity / 360.0f * kLegacyTwoPi;
        p.energy = r.energy;
        // Keeps the starting energy at or above the remaining energy, so the particle cannot
        // appear younger than newborn.
        p.startEnergy = std::max(r.startEnergy, r.energy);
        p.color = LegacyParticleColor(r.color);
        m_Info.GrowBounds(r.position);
        if (r.energy > 0.0f)
            ++k;
    }
    m_Particles.resize_uninitialized(k);
}

void ParticleEmitter::InitParticleEnergy(LegacyParticleRandom& random, LegacyParticle& p, float frameDelta) const
{
    const float r = random.NextFloat();
    float e = minEnergy * r + maxEnergy * (1.0f - r);
    e = e < 0.0f ? 0.0f : std::min(e, kMaxLegacyEnergy);
    // The energy starts a frame's delta and a little more above startEnergy, so even a particle
    // with no lifetime outlasts that delta: with e at 0 and a delta of 0.02 it starts at 0.021.
    p.energy = e + frameDelta + 0.001f;
    p.startEnergy = e;
}

// Spreads the particles of one frame as if they had been emitted throughout it. One draw moves a
// particle along its velocity by part of the frame, the other picks a point on the emitter's path,
// so a fast emitter leaves a trail rather than clumps.
void ParticleEmitter::InitPositionBase(LegacyParticleRandom& random, LegacyParticle& p, const Vector3f& emitterVelocity,
                                       float frameDelta) const
{
    const float r1 = random.NextFloat();
    const float r2 = random.NextFloat();
    p.position = m_PreviousEmitterPosition + emitterVelocity * ((1.0f - r1) * frameDelta) +
                 (m_CurrentEmitterPosition - m_PreviousEmitterPosition) * r2;
}

// Picks a point evenly inside a unit sphere, stretches it by rndVelocity on each axis and turns it
// by the emitter's rotation.
void ParticleEmitter::AddRandomVelocity(LegacyParticleRandom& random, LegacyParticle& p,
                                        const Matrix3x3f& rotation) const
{
    const float z = 1.0f - 2.0f * random.NextFloat();
    const float a = (1.0f - random.NextFloat()) * kLegacyTwoPi;
    // The cube root keeps the density even; a plain random radius would crowd the points around
    // the centre.
    const float rho = std::pow(random.NextFloat(), 1.0f / 3.0f);
    // Clamped at zero so that rounding near the poles cannot put a negative number into the square
    // root.
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const Vector3f offset(rndVelocity.x * ring * std::cos(a), rndVelocity.y * ring * std::sin(a), rndVelocity.z * z);
    p.velocity += rotation.MultiplyVector3(offset * rho);
}

void ParticleEmitter::InitRotationAndSize(LegacyParticleRandom& random, LegacyParticle& p) const
{
    // No number is drawn when random rotation is off, so the setting also shifts the later draws
    // for angular velocity and size.
    p.rotation = rndRotation ? (1.0f - random.NextFloat()) * kLegacyTwoPi : 0.0f;
    // The random part lies between minus and plus rndAngularVelocity: a base of 90 with a spread
    // of 30 gives 60 to 120 degrees per second, stored in radians.
    p.angularVelocity =
        (angularVelocity + rndAngularVelocity * (1.0f - 2.0f * random.NextFloat())) / 360.0f * kLegacyTwoPi;
    p.color = ColorRGBA32(255, 255, 255, 255);
    const float r = random.NextFloat();
    p.size = minSize * r + maxSize * (1.0f - r);
}
