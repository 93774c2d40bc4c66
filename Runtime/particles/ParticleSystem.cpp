/*
 * Controls the life of a particle system: starting, pausing, stopping, seeking, culling, and
 * adding or reading particles by hand. The flags playing, stopped and stopEmitting together hold
 * the play state, and m_ActiveIndex is negative while the system is off the active list. Calls
 * such as Play, Clear, Emit and the setters first wait for particle jobs, as a job may be using
 * the same arrays and settings. A system whose state can be computed directly for a given time may
 * drop its particles while unseen and be brought back by Simulate; edits that break this set
 * proceduralInvalid.
 */
#include "Runtime/persistence/TransferBackEnds.h"

#include "Runtime/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleSystemUpdate.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/player/TimeManager.h"

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Kavra::Component(label, mode)
{
}

ParticleSystem::~ParticleSystem()
{
    // A job may still hold this system.
    WaitForParticleJobs();
    // The active list refers to systems by address, so an entry left behind would point to a
    // destroyed object.
    if (m_ActiveIndex >= 0)
        RemoveFromActiveParticleSystems(*this);
}

namespace
{
// Messages arrive when a mesh changes, so that the shape module's cached mesh data does not go out
// of date.
void OnShapeMeshChanged(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().BuildMeshCache();
}

void OnShapeMeshDeleted(Object* receiver, const MessageIdentifier&, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().MeshDeleted();
}
} // namespace

void ParticleSystem::RegisterClass()
{
    RegisterObjectClass<ParticleSystem>();
    RegisterMessageHandler(kClassID, kDidModifyMesh, &OnShapeMeshChanged);
    RegisterMessageHandler(kClassID, kDidDeleteMesh, &OnShapeMeshDeleted);
}

// Seeds and shape are set up on every load, but playback starts only on an active game object and
// not in the default mode.
void ParticleSystem::FinishLoad(int mode)
{
    Super::FinishLoad(mode);
    m_Initial.ResetSeed(m_Settings);
    m_Shape.Awake(*this, m_Settings);
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || mode == kFinishLoadDefault || !go->IsActive())
        return;
    // Must come before Play, which may run a whole prewarm at once and needs the current matrices.
    CacheTransform();
    m_LastPosition = m_State.localToWorld.GetPosition();
    m_State.maxSize = 0.0f;
    m_State.proceduralInvalid = false;
    if (m_Settings.playOnAwake && mode != kFinishLoadAnimated)
        Play(true);
    // Also covers a system that did not play on awake but still holds particles or is marked as
    // playing. If Play has already listed it, the index test prevents a second entry.
    if ((m_Particles.GetCount() > 0 || m_State.playing) && m_ActiveIndex < 0)
        AddToActiveParticleSystems(*this);
}

void ParticleSystem::Deactivate(int operation)
{
    Super::Deactivate(operation);
    WaitForParticleJobs();
    // Both flags are set before Clear, since Clear turns playing off and leaves the active list
    // only when stopEmitting is set.
    m_State.stopped = true;
    m_State.stopEmitting = true;
    Clear(false);
    if (m_ActiveIndex >= 0)
        RemoveFromActiveParticleSystems(*this);
}

void ParticleSystem::ResetRandomSeeds()
{
    m_Initial.ResetSeed(m_Settings);
    m_Shape.ResetSeed(m_Settings);
}

// Makes sure the game object has a renderer to go with the system, giving a new one a single empty
// material slot. An existing renderer is left untouched.
void ParticleSystem::ResetForContext()
{
    Super::ResetForContext();
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || go->QueryComponent<ParticleSystemRenderer>())
        return;
    EngineString error;
    Component* added = AddComponent(*go, ParticleSystemRenderer::kClassID, &error);
    if (!added)
    {
        ErrorString(error);
        return;
    }
    ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(added);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Kavra::Material>(), 0);
}

// Only a system that can be computed for any time may be culled, because its particles are thrown
// away here. The playing flag stays on, which tells RendererBecameVisible that it has to catch up.
void ParticleSystem::RendererBecameInvisible(bool registered)
{
    if (!registered || m_State.culled || !CanUseProcedural())
        return;
    m_State.culled = true;
    m_Particles.Resize(0);
    m_Staging.Resize(0);
    const TimeManager* time = GetTimeManagerPtr();
    m_State.cullTime = time ? time->GetCurTime() : 0.0;
    if (m_ActiveIndex >= 0)
        RemoveFromActiveParticleSystems(*this);
}

void ParticleSystem::RendererBecameVisible()
{
    if (!m_State.culled)
        return;
    m_State.culled = false;
    // A system that was stopped or paused while hidden, or can no longer be computed directly, is
    // not caught up.
    if (m_State.stopEmitting || !m_State.playing || !CanUseProcedural())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    const double now = time ? time->GetCurTime() : m_State.cullTime;
    // Seeks to the total run time, with finished loops included. With a 5 second length, 2 loops
    // done, time 1 and 4 seconds hidden, that is 4 + 1 + 10 = 15.
    Simulate(float(now - m_State.cullTime) + m_State.time + float(m_State.loopCount) * m_Settings.lengthInSec, true);
    // Simulate ends in the paused state, so this resumes from the time just reached and does not
    // reset it.
    Play(true);
}

void ParticleSystem::CacheTransform()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || !go->GetTransformPtr())
        return;
    Transform& transform = go->GetTransform();
    // The matrix and its inverse leave out scale, which is kept separately in emitterScale. The
    // three belong together and must be refreshed together.
    m_State.localToWorld = transform.GetLocalToWorldMatrixNoScale();
    InvertMatrix4x4Affine(m_State.localToWorld, m_State.worldToLocal);
    m_State.emitterScale = transform.GetLossyScale();
}

void ParticleSystem::Play(bool autoPrewarm)
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    WaitForParticleJobs();
    // A system driven by a parent is only marked as playing and listed; its clock, delay and
    // accumulators are not reset, and a repeated call does nothing.
    if (m_State.drivenBySubEmitter)
    {
        if (m_State.playing)
            return;
        m_State.playing = true;
        m_State.stopped = true;
        if (m_ActiveIndex < 0)
            AddToActiveParticleSystems(*this);
        return;
    }
    m_State.stopEmitting = false;
    m_State.playing = true;
    // Separates a fresh start from a resume: Pause clears stopped, so a paused system skips this
    // block and keeps its time and accumulators.
    if (m_State.stopped)
    {
        // autoPrewarm also ends the recursion: Simulate calls Play(false), which cannot enter this
        // branch again.
        if (m_Settings.prewarm && autoPrewarm && m_Settings.looping)
        {
            // Starts as if it had run: the simulation sets time and accumulators.
            Simulate(0.0f, true);
            // Simulate leaves playing off and takes the system off the active list, so the flags
            // are restored here and the check at the end of Play lists it again.
            m_State.playing = true;
            m_State.stopEmitting = false;
        }
        else
        {
            if (!m_Settings.prewarm)
                m_State.delayLeft = m_Settings.startDelay;
            m_State.time = 0.0f;
            m_State.loopCount = 0;
            m_State.pendingTime = 0.0f;
            m_State.emitAccumulator[0] = m_State.emitAccumulator[1] = 0.0f;
        }
        // A new run contains no particles from earlier manual edits, so direct computation is
        // allowed again.
        m_State.proceduralInvalid = false;
    }
    if (m_ActiveIndex < 0)
        AddToActiveParticleSystems(*this);
}

// Ends emission only. Living particles stay and playing remains on; a following Clear removes them
// and turns playing off.
void ParticleSystem::Stop()
{
    WaitForParticleJobs();
    m_State.stopped = true;
    m_State.stopEmitting = true;
}

void ParticleSystem::Pause()
{
    WaitForParticleJobs();
    m_State.playing = false;
    // Clearing stopped is what makes the next Play continue instead of starting over.
    m_State.stopped = false;
    if (m_ActiveIndex >= 0)
        RemoveFromActiveParticleSystems(*this);
}

void ParticleSystem::Clear(bool updateNow)
{
    WaitForParticleJobs();
    m_Particles.Resize(0);
    m_Staging.Resize(0);
    m_State.proceduralEmissions.clear();
    // Without emission nothing can follow the removed particles, so the system leaves the active
    // list. If it is still emitting it stays listed and fills up again.
    if (m_State.stopEmitting)
    {
        m_State.playing = false;
        if (m_ActiveIndex >= 0)
            RemoveFromActiveParticleSystems(*this);
    }
    if (updateNow)
    {
        UpdateBounds();
        FinishUpdate();
    }
}

// A paused system counts as alive even with no particles, because stopped is false then.
bool ParticleSystem::IsAlive() const
{
    return m_State.playing || !m_State.stopped || m_Particles.GetCount() > 0;
}

// Without restart, advances the present state by t. With restart, rebuilds the state at time t
// from the beginning. Either way the system ends up paused, off the active list and ready for Play
// to continue.
void ParticleSystem::Simulate(float t, bool restart)
{
    WaitForParticleJobs();
    if (!restart)
    {
        m_State.playing = true;
        SimulateInternal(t, true, false, 0);
    }
    else
    {
        ResetRandomSeeds();
        // The order matters: stopEmitting lets Clear shut the system down fully, and stopped makes
        // Play reset time, loop count and accumulators.
        m_State.stopped = true;
        m_State.stopEmitting = true;
        Clear(true);
        Play(false);
        float start = t;
        if (m_State.delayLeft > 0.0f)
        {
            // The start delay uses up part of t. With 2 seconds of delay, t = 5 leaves 3 to
            // simulate and no delay; t = 1 leaves 0 to simulate and 1 second of delay. start has
            // to be computed before delayLeft is reduced.
            start = std::max(0.0f, t - m_State.delayLeft);
            m_State.delayLeft = std::max(0.0f, m_State.delayLeft - t);
        }
        float simulateTime = 0.0f;
        // When there is no valid start for this time, the system is emptied instead of simulated.
        if (!CalculateSimulationStart(start, simulateTime))
        {
            m_State.stopped = true;
            m_State.stopEmitting = true;
            Clear(true);
        }
        else
            SimulateInternal(simulateTime, true, CanUseProcedural(), 0);
    }
    m_State.playing = false;
    m_State.stopped = false;
    if (m_ActiveIndex >= 0)
        RemoveFromActiveParticleSystems(*this);
}

// Lists the system so that particles added by hand are processed even if Play was never called. An
// inactive game object is left as it is.
void ParticleSystem::WakeForEmission()
{
    Kavra::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActive())
        return;
    m_State.playing = true;
    m_State.stopEmitting = true;
    if (m_ActiveIndex < 0)
        AddToActiveParticleSystems(*this);
}

void ParticleSystem::Emit(int count)
{
    WaitForParticleJobs();
    if (count <= 0)
        return;
    WakeForEmission();
    // Emission must use the transform as it is now, but the cached matrices belong to the running
    // simulation, so they are saved here and put back after StartParticles.
    const Matrix4x4f savedLocalToWorld = m_State.localToWorld, savedWorldToLocal = m_State.worldToLocal;
    const Vector3f savedScale = m_State.emitterScale;
    CacheTransform();
    const float accumulator[2] = {1.0f, 0.0f};
    // Particles that move with the transform are stored in local space and need no matrix; the
    // others are placed in the world at birth.
    const Matrix4x4f matrix = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    StartParticles(m_Particles, accumulator, Vector3f(0.0f, 0.0f, 0.0f), matrix, m_State.time, 0.0f, 0, count, 0);
    m_State.localToWorld = savedLocalToWorld;
    m_State.worldToLocal = savedWorldToLocal;
    m_State.emitterScale = savedScale;
    // WakeForEmission has turned playing on unless the game object is inactive, so this serves the
    // inactive case.
    if (!m_State.playing)
        UpdateBounds();
}

void ParticleSystem::Emit(const ParticleScriptRecord& particle)
{
    WaitForParticleJobs();
    // A particle added by hand cannot be derived from the settings and a time, so the system has
    // to be stepped until its next fresh start.
    m_State.proceduralInvalid = true;
    ParticleScriptRecord record = particle;
    // Remaining life may not exceed the full life: 5 seconds left of 3 becomes 3.
    record.lifetime = std::min(record.lifetime, record.startLifetime);
    m_State.maxSize = std::max(m_State.maxSize, record.size);
    if (!(record.lifetime > 0.0f))
        return;
    WakeForEmission();
    // A negative limit is raised to 0 before the cast, as it would otherwise turn into a huge
    // unsigned number.
    if (m_Particles.GetCount() >= size_t(std::max(0, m_Initial.maxNumParticles)))
        return;
    m_Particles.AddParticle(record);
    if (!m_State.playing)
        UpdateBounds();
}

namespace
{
// Script records need the axis and both emit accumulators. Callers apply this to m_Particles and
// m_Staging alike, so the two keep the same set of arrays.
void SwitchScriptArraysOn(ParticleArrays& particles)
{
    if (!particles.hasAxis)
        particles.EnableAxis();
    particles.SetAccumulatorCount(2);
}
} // namespace

void ParticleSystem::SetParticles(const ParticleScriptRecord* records, int arrayLength, int size)
{
    WaitForParticleJobs();
    // A negative size means the whole array; otherwise the smaller value counts, so size 10 with 4
    // records takes 4.
    const int n = std::max(0, size < 0 ? arrayLength : std::min(arrayLength, size));
    m_State.proceduralInvalid = true;
    SwitchScriptArraysOn(m_Particles);
    SwitchScriptArraysOn(m_Staging);
    m_Particles.Resize(size_t(n));
    m_Particles.SetFromScriptRecords(records, size_t(n));
    for (int i = 0; i < n; ++i)
    {
        m_Particles.lifetime[i] = std::min(m_Particles.lifetime[i], m_Particles.startLifetime[i]);
        m_State.maxSize = std::max(m_State.maxSize, m_Particles.size[i]);
    }
    // The index stays put after a kill, since another particle may now occupy that slot, and the
    // count is read again on each pass. Only negative lifetimes are removed; exactly 0 is kept.
    for (size_t i = 0; i < m_Particles.GetCount();)
    {
        if (m_Particles.lifetime[i] < 0.0f)
            KillParticle(m_Particles, i);
        else
            ++i;
    }
    if (!m_State.playing)
        UpdateBounds();
}

// Copies as many particles as fit and returns that number. Though a read, it may enlarge the
// particle arrays, so it too has to wait for jobs.
int ParticleSystem::GetParticles(ParticleScriptRecord* records, int arrayLength)
{
    WaitForParticleJobs();
    SwitchScriptArraysOn(m_Particles);
    SwitchScriptArraysOn(m_Staging);
    const int n = std::max(0, std::min(arrayLength, GetParticleCount()));
    m_Particles.GetToScriptRecords(records, size_t(n));
    return n;
}

void ParticleSystem::SetStartDelay(float v)
{
    WaitForParticleJobs();
    m_Settings.startDelay = v;
}
void ParticleSystem::SetLoop(bool v)
{
    WaitForParticleJobs();
    m_Settings.looping = v;
}
void ParticleSystem::SetPlayOnAwake(bool v)
{
    WaitForParticleJobs();
    m_Settings.playOnAwake = v;
}
void ParticleSystem::SetTime(float t)
{
    WaitForParticleJobs();
    m_State.time = t;
}
void ParticleSystem::SetPlaybackSpeed(float v)
{
    WaitForParticleJobs();
    m_Settings.speed = v;
}
void ParticleSystem::SetEnableEmission(bool v)
{
    WaitForParticleJobs();
    m_Emission.SetEnabled(v);
    // Direct computation applies the present settings to particles born earlier as well. Changing
    // such a value during a run would alter particles already in flight, so the setters that touch
    // it force stepping.
    m_State.proceduralInvalid = true;
}
void ParticleSystem::SetEmissionRate(float v)
{
    WaitForParticleJobs();
    m_Emission.rate.SetScalar(v);
    m_State.proceduralInvalid = true;
}
void ParticleSystem::SetStartSpeed(float v)
{
    WaitForParticleJobs();
    m_Initial.startSpeed.SetScalar(v);
    m_State.proceduralInvalid = true;
}
void ParticleSystem::SetStartSize(float v)
{
    WaitForParticleJobs();
    m_Initial.startSize.SetScalar(v);
}
void ParticleSystem::SetStartRotation(float v)
{
    WaitForParticleJobs();
    m_Initial.startRotation.SetScalar(v);
}
void ParticleSystem::SetStartLifetime(float v)
{
    WaitForParticleJobs();
    m_Initial.startLifetime.SetScalar(v);
    m_State.proceduralInvalid = true;
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    WaitForParticleJobs();
    const ColorRGBA32 c = m_Initial.startColor.maxColor;
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& c)
{
    WaitForParticleJobs();
    auto toByte = [](float v) -> UInt8 {
        if (v > 1.0f)
            return 255;
        // Negated so that NaN fails the test and becomes 0. Values in range are rounded: 0.5 gives
        // 127.5 + 0.5 = 128, which GetStartColor returns as about 0.502.
        if (!(v >= 0.0f))
            return 0;
        return UInt8(v * 255.0f + 0.5f);
    };
    m_Initial.startColor.maxColor = ColorRGBA32(toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
}

void ParticleSystem::SetGravityModifier(float v)
{
    WaitForParticleJobs();
    m_Initial.gravityModifier = v;
    m_State.proceduralInvalid = true;
}
void ParticleSystem::SetMaxParticles(int v)
{
    WaitForParticleJobs();
    // Applies to later additions; particles already alive above the new limit are not removed
    // here.
    m_Initial.maxNumParticles = std::max(0, v);
}
void ParticleSystem::SetSimulationSpace(int space)
{
    WaitForParticleJobs();
    // Space 0 is local simulation; any other value means world space.
    m_Settings.moveWithTransform = space == 0;
}
void ParticleSystem::SetRandomSeed(UInt32 seed)
{
    WaitForParticleJobs();
    // Only stored here; the modules pick it up when their seeds are next reset, as in a Simulate
    // with restart.
    m_Settings.randomSeed = seed;
}

void ParticleSystem::ComputeSupportsProcedural()
{
    // A lifetime that varies between two constants or curves lets older particles outlive younger
    // ones, so these modes are ruled out below.
    const SInt16 lifetimeMode = m_Initial.startLifetime.GetState();
    // The closed form covers the start values, shape, gravity and the
    // rotation, velocity and force curves that integrate in closed form; any
    // other per-step module makes the system step.
    const bool closedForm = (!m_Rotation.GetEnabled() || m_Rotation.curve.CanIntegrate()) &&
                            (!m_Velocity.GetEnabled() || (m_Velocity.x.CanIntegrate() && m_Velocity.y.CanIntegrate() &&
                                                          m_Velocity.z.CanIntegrate())) &&
                            (!m_Force.GetEnabled() || (!m_Force.randomizePerFrame && m_Force.x.CanIntegrate() &&
                                                       m_Force.y.CanIntegrate() && m_Force.z.CanIntegrate()));
    const bool stepModules = !closedForm || m_ExternalForces.GetEnabled() || m_ClampVelocity.GetEnabled() ||
                             m_RotationBySpeed.GetEnabled() || m_Collision.GetEnabled() || m_Sub.GetEnabled();
    // World-space particles depend on where the emitter was when each was born, which the current
    // settings do not tell, so local simulation is required.
    m_State.supportsProcedural = m_Settings.moveWithTransform && lifetimeMode != kMMCTwoCurves &&
                                 lifetimeMode != kMMCTwoConstants && m_Emission.m_Type == 0 && !stepModules;
}

// Both arrays get the rotation speed together when either rotation module needs it. Nothing here
// takes it away again if the modules are switched off later.
void ParticleSystem::EnableRotationSpeeds()
{
    if (!m_Rotation.GetEnabled() && !m_RotationBySpeed.GetEnabled())
        return;
    if (!m_Particles.hasRotationSpeed)
        m_Particles.EnableRotationSpeed();
    if (!m_Staging.hasRotationSpeed)
        m_Staging.EnableRotationSpeed();
}

// Combines the stored result of ComputeSupportsProcedural, which follows from the setup, with
// proceduralInvalid, which records edits during the run. The render mode is checked on each call,
// so a switch to stretched particles takes effect at once.
bool ParticleSystem::CanUseProcedural() const
{
    Kavra::GameObject* go = GetGameObjectPtr();
    const ParticleSystemRenderer* renderer = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer && renderer->GetRenderMode() == kParticleRenderStretch)
        return false;
    return m_State.supportsProcedural && !m_State.proceduralInvalid;
}
