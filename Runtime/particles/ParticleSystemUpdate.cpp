#include "Runtime/particles/ParticleSystemUpdate.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/TimeManager.h"

namespace
{
DynamicArray<ParticleSystem*>& ActiveList()
{
    static DynamicArray<ParticleSystem*> list = [] {
        DynamicArray<ParticleSystem*> made(kMemParticles);
        made.reserve(32);
        return made;
    }();
    return list;
}

bool gParticleJobsPending = false;
JobGroupID gRaycastGroup = kInvalidJobGroupID;
JobGroupID gOtherGroup = kInvalidJobGroupID;

constexpr float kMinFrameDelta = 1e-4f;
constexpr float kMaxSubStep = 0.03f;

float FixedTimeStep()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float h = time ? time->GetFixedDeltaTime() : 0.0f;
    return h > 0.0f ? h : 0.02f;
}

int RunParticleSystemJob(void* userData)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.Update(system.GetJobDeltaTime(), false, false, system.GetState().rayBudget);
    return 0;
}
} // namespace

DynamicArray<ParticleSystem*>& GetActiveParticleSystems()
{
    return ActiveList();
}

void AddToActiveParticleSystems(ParticleSystem& system)
{
    if (system.GetActiveListIndex() >= 0)
        return;
    DynamicArray<ParticleSystem*>& list = ActiveList();
    system.SetActiveListIndex(int(list.size()));
    list.push_back(&system);
}

void RemoveFromActiveParticleSystems(ParticleSystem& system)
{
    const int index = system.GetActiveListIndex();
    DynamicArray<ParticleSystem*>& list = ActiveList();
    if (index < 0 || size_t(index) >= list.size() || list[index] != &system)
        return;
    ParticleSystem* last = list.back();
    list[index] = last;
    last->SetActiveListIndex(index);
    list.pop_back();
    system.SetActiveListIndex(-1);
}

bool AreParticleJobsPending()
{
    return gParticleJobsPending;
}

void SplitParticleRaycastBudget(ParticleRaycastShare* shares, int count, int totalBudget)
{
    int sharers = 0;
    for (int i = 0; i < count; ++i)
    {
        shares[i].budget = 0;
        if (!shares[i].eligible)
            continue;
        if (shares[i].quality <= 0)
            shares[i].budget = shares[i].particleCount;
        else
            ++sharers;
    }
    if (sharers == 0)
        return;
    int total = std::max(0, totalBudget);
    const int share = std::max(0, total / sharers);
    for (int i = 0; i < count; ++i)
        if (shares[i].eligible && shares[i].quality >= 1)
        {
            shares[i].budget = std::min(share, shares[i].particleCount);
            total = std::max(0, total - shares[i].budget);
        }
    for (int i = 0; i < count; ++i)
        if (shares[i].eligible && shares[i].quality >= 1)
        {
            const int extra = std::max(0, std::min(shares[i].particleCount - shares[i].budget, total));
            total -= extra;
            shares[i].budget += extra;
        }
}

void UpdateAllParticleSystems(float dt)
{
    if (!(dt >= kMinFrameDelta))
        return;
    // A frame never starts jobs over systems whose last jobs are unfinished.
    WaitForParticleJobs();
    DynamicArray<ParticleSystem*>& list = ActiveList();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        Kavra::GameObject* go = system->GetGameObjectPtr();
        if (!go || !go->IsActive())
        {
            RemoveFromActiveParticleSystems(*system);
            continue;
        }
        system->GetState().updatingInJobs = true;
        system->PrepareUpdate(dt, false);
        ++i;
    }
    if (list.empty())
        return;
    gParticleJobsPending = true;

    // No system collides with the world yet: every budget is 0.
    int raycasting = 0;
    for (ParticleSystem* system : list)
    {
        system->GetState().rayBudget = 0;
        raycasting += system->GetState().rayBudget > 0 ? 1 : 0;
    }

    JobScheduler& scheduler = GetJobScheduler();
    gRaycastGroup = raycasting > 0 ? scheduler.BeginGroup(raycasting) : kInvalidJobGroupID;
    gOtherGroup = scheduler.BeginGroup(int(list.size()) - raycasting);
    for (ParticleSystem* system : list)
    {
        system->SetJobDeltaTime(dt);
        const bool raycasts = system->GetState().rayBudget > 0;
        scheduler.SubmitJob(raycasts ? gRaycastGroup : gOtherGroup, &RunParticleSystemJob, system);
    }
    if (gRaycastGroup != kInvalidJobGroupID)
    {
        scheduler.WaitForGroup(gRaycastGroup);
        gRaycastGroup = kInvalidJobGroupID;
    }
}

void WaitForParticleJobs()
{
    if (!gParticleJobsPending)
        return;
    JobScheduler& scheduler = GetJobScheduler();
    if (gRaycastGroup != kInvalidJobGroupID)
        scheduler.WaitForGroup(gRaycastGroup);
    if (gOtherGroup != kInvalidJobGroupID)
        scheduler.WaitForGroup(gOtherGroup);
    gRaycastGroup = gOtherGroup = kInvalidJobGroupID;
    gParticleJobsPending = false;
    // Every system whose job ran is finished, whatever this frame's delta:
    // an unfinished one would keep its temporary blocks and queued emissions.
    DynamicArray<ParticleSystem*>& list = ActiveList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetState().updatingInJobs)
            list[i]->FinishUpdate();
}

void FinishParticleSystems()
{
    WaitForParticleJobs();
    DynamicArray<ParticleSystem*>& list = ActiveList();
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        const ParticleSystemRuntimeState& state = system->GetState();
        if (system->GetParticleCount() == 0 && state.playing && state.stopEmitting)
        {
            system->GetState().playing = false;
            RemoveFromActiveParticleSystems(*system);
            continue;
        }
        ++i;
    }
}

// Per-system steps.

void ParticleSystem::MergeStaging()
{
    const size_t extra = m_Staging.GetCount();
    if (extra == 0)
        return;
    const size_t n = m_Particles.GetCount();
    m_Particles.Resize(n + extra);
    m_Particles.CopyFrom(m_Staging, n, m_Particles.hasAxis, m_Particles.accumulatorCount > 0);
    m_Staging.Resize(0);
}

void ParticleSystem::PrepareUpdate(float dt, bool)
{
    const Vector3f previous = m_State.localToWorld.GetPosition();
    CacheTransform();
    if (m_State.playing && dt > kMinFrameDelta)
        m_State.emitterVelocity = m_Settings.moveWithTransform ? Vector3f(0.0f, 0.0f, 0.0f)
                                                               : (m_State.localToWorld.GetPosition() - previous) / dt;
    MergeStaging();
    if (m_ExternalForces.GetEnabled())
        m_ExternalForces.PrepareWindZones(m_Settings, m_State);
    // No sub-emitters yet, so the deferred queue stays empty and unallocated.
}

void ParticleSystem::FinishUpdate()
{
    // Queued sub-emissions have no target until sub-emitters exist; the queue
    // goes back to the allocator of the thread that made it (this one).
    if (m_State.deferredQueue)
        KAVRA_FREE(kMemTempAlloc, m_State.deferredQueue);
    m_State.deferredQueue = nullptr;
    m_State.deferredCount = 0;
    m_State.deferredCapacity = 0;
    m_State.updatingInJobs = false;
    ExternalForcesModule::ReleaseWindZones(m_State);
    MergeStaging();
    Kavra::GameObject* go = GetGameObjectPtr();
    ParticleSystemRenderer* renderer = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (!renderer)
        return;
    renderer->SetLocalBounds(renderer->CombineBoundsRecursive(*this));
}

void ComputeRenderValues(ParticleSystem& system, const ParticleArrays& particles, ParticleRenderBuffers& buffers,
                         size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        buffers.colors[i] = particles.color[i];
        buffers.sizes[i] = particles.size[i];
    }
    if (system.GetColorModule().GetEnabled())
        system.GetColorModule().Apply(particles, buffers.colors, first, end);
    if (system.GetColorBySpeedModule().GetEnabled())
        system.GetColorBySpeedModule().Apply(particles, buffers.colors, first, end);
    if (system.GetSizeModule().GetEnabled())
        system.GetSizeModule().UpdateSizes(particles, buffers.sizes, first, end);
    if (system.GetSizeBySpeedModule().GetEnabled())
        system.GetSizeBySpeedModule().UpdateSizes(particles, buffers.sizes, first, end);
    if (system.GetUVModule().GetEnabled())
    {
        if (!buffers.uvFrames)
        {
            const size_t capacity = std::max(buffers.count, end);
            buffers.uvFrames = static_cast<float*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(float), 16));
            std::fill(buffers.uvFrames, buffers.uvFrames + first, 0.0f);
        }
        system.GetUVModule().UpdateFrames(particles, buffers.uvFrames, first, end);
    }
    else if (buffers.uvFrames)
        std::fill(buffers.uvFrames + first, buffers.uvFrames + end, 0.0f);
}

void ParticleSystem::SimulateInternal(float t, bool fixedSteps, bool procedural, int rayBudget)
{
    m_State.updatingInJobs = false;
    PrepareUpdate(t, fixedSteps);
    Update(t, fixedSteps, procedural, rayBudget);
    FinishUpdate();
}

void ParticleSystem::Update(float dt, bool fixedSteps, bool procedural, int rayBudget)
{
    m_State.rayBudget = rayBudget;
    const float scaled = std::max(0.0f, m_Settings.speed) * dt;
    float step;
    if (fixedSteps)
        step = FixedTimeStep();
    else if (scaled <= kMaxSubStep)
        step = scaled;
    else
        step = scaled / std::ceil(scaled / kMaxSubStep);
    if (!(step >= 1e-5f))
        return;
    if (m_State.playing)
    {
        m_State.pendingTime += scaled;
        if (m_Emission.m_Type == 1 && !m_State.stopEmitting)
        {
            float t1 = m_State.pendingTime + m_State.time;
            t1 = m_Settings.looping ? std::fmod(t1, m_Settings.lengthInSec) : std::min(t1, m_Settings.lengthInSec);
            if (m_Emission.GetEnabled())
            {
                const EmissionModule::Counts counts = m_Emission.Emit(m_State.emitAccumulator, m_State.emitterVelocity,
                                                                      m_State.time, t1, scaled, m_Settings.lengthInSec);
                const Matrix4x4f matrix = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
                StartParticles(m_Particles, m_State.emitAccumulator, m_State.emitterVelocity, matrix, t1, scaled,
                               counts.rate, counts.total, 0);
            }
        }
        FixedSteps(step, procedural);
        if (procedural)
            RebuildProcedural();
    }
    UpdateBounds();
}

void ParticleSystem::Tick(float step)
{
    m_State.time += step;
    for (int i = 0; i < m_State.deferredCount; ++i)
        m_State.deferredQueue[i].delay += step;
    if (m_Settings.looping && m_State.time > m_Settings.lengthInSec)
    {
        m_State.time -= m_Settings.lengthInSec;
        m_State.loopCount += 1;
    }
    if (!m_Settings.looping)
        m_State.time = std::min(m_State.time, m_Settings.lengthInSec);
}

void ParticleSystem::FixedSteps(float step, bool procedural)
{
    if (m_State.delayLeft > 0.0f)
    {
        const float d = m_State.delayLeft - m_State.pendingTime;
        m_State.delayLeft = std::max(0.0f, d);
        m_State.pendingTime = d > 0.0f ? 0.0f : -d;
    }
    const Matrix4x4f matrix = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    int remaining = int(std::floor(m_State.pendingTime / step));
    while (m_State.pendingTime >= step)
    {
        remaining = std::max(0, remaining - 1);
        const float t0 = m_State.time;
        Tick(step);
        const float t1 = m_State.time;
        if (!m_Settings.looping && t1 >= m_Settings.lengthInSec)
        {
            m_State.stopped = true;
            m_State.stopEmitting = true;
        }
        if (procedural)
        {
            for (ProceduralEmission& record : m_State.proceduralEmissions)
                record.age += step;
        }
        else
            UpdateParticles(m_Particles, 0, step);

        if (m_Emission.m_Type != 1 && !m_State.stopEmitting)
        {
            EmissionModule::Counts counts;
            if (m_Emission.GetEnabled())
                counts = m_Emission.Emit(m_State.emitAccumulator, m_State.emitterVelocity, t0, t1, step,
                                         m_Settings.lengthInSec);
            if (procedural)
            {
                int recorded = 0;
                for (const ProceduralEmission& record : m_State.proceduralEmissions)
                    recorded += record.count;
                const int count = std::min(counts.total, std::max(0, m_Initial.maxNumParticles) - recorded);
                if (count > 0)
                    m_State.proceduralEmissions.push_back(ProceduralEmission{t1, 0.0f, m_State.emitAccumulator[1],
                                                                             m_State.emitAccumulator[0] * step, count,
                                                                             std::min(counts.rate, count)});
            }
            else
                StartParticles(m_Particles, m_State.emitAccumulator, m_State.emitterVelocity, matrix, t1, step,
                               counts.rate, counts.total, remaining);
        }
        m_State.pendingTime -= step;
        MergeStaging();
    }
}

void ParticleSystem::StartParticles(ParticleArrays& particles, const float accumulator[2],
                                    const Vector3f& emitterVelocity, const Matrix4x4f& matrix, float t, float step,
                                    int rateCount, int totalCount, int remainingSteps)
{
    if (totalCount <= 0)
        return;
    const size_t old = particles.GetCount();
    const size_t limit = size_t(std::max(0, m_Initial.maxNumParticles));
    const size_t newSize = std::min(limit, old + size_t(totalCount));
    particles.Resize(newSize);
    const size_t first = std::min(newSize, old);
    m_Initial.Start(m_Settings, m_State, particles, matrix, first, t);
    if (m_Shape.GetEnabled())
        m_Shape.Start(m_Settings, m_State, particles, matrix, first);

    const float tau = t / m_Settings.lengthInSec;
    for (size_t i = first; i < particles.GetCount(); ++i)
    {
        const float r = ParticleRandom01(particles.randomSeed[i] + kStartSpeedRandomOffset);
        const float speed = m_Initial.startSpeed.Evaluate(tau, r);
        particles.velocity[i] = particles.velocity[i] * speed + emitterVelocity * m_Initial.inheritVelocity;
    }

    const float spacing = accumulator[0], remainder = accumulator[1];
    for (size_t i = first; i < particles.GetCount();)
    {
        const size_t k = i - first;
        const float f = int(k) < rateCount ? std::clamp((float(k) + remainder) * spacing, 0.0f, 1.0f) : 0.0f;
        const float dt = f * step;
        UpdateModules(particles, i, i + 1, dt);
        particles.position[i] -= emitterVelocity * ((f + float(remainingSteps)) * step);
        particles.lifetime[i] -= dt;
        if (particles.lifetime[i] < 0.0f)
        {
            KillParticle(particles, i);
            continue;
        }
        particles.position[i] += (particles.velocity[i] + particles.moduleVelocity[i]) * dt;
        if (particles.hasRotationSpeed)
            particles.rotation[i] += dt * particles.rotationSpeed[i];
        ++i;
    }
}

void ParticleSystem::UpdateModules(ParticleArrays& particles, size_t first, size_t end, float dt)
{
    m_Initial.Update(m_Settings, m_State, particles, first, end, dt);
    if (m_Rotation.GetEnabled())
        m_Rotation.Update(particles, first, end);
    if (m_Velocity.GetEnabled())
        m_Velocity.Update(m_Settings, m_State, particles, first, end);
    if (m_Force.GetEnabled())
        m_Force.Update(m_Settings, m_State, particles, first, end, dt);
    if (m_ExternalForces.GetEnabled())
        m_ExternalForces.Update(m_Settings, m_State, particles, first, end, dt);
    if (m_ClampVelocity.GetEnabled())
        m_ClampVelocity.Update(m_Settings, m_State, particles, first, end);
    if (m_RotationBySpeed.GetEnabled())
        m_RotationBySpeed.Update(particles, first, end);
}

void ParticleSystem::KillParticle(ParticleArrays& particles, size_t i)
{
    const size_t last = particles.GetCount() - 1;
    if (i != last)
        particles.CopyParticle(i, last);
    particles.Resize(last);
}

void ParticleSystem::UpdateParticles(ParticleArrays& particles, size_t first, float dt)
{
    UpdateModules(particles, first, particles.GetCount(), dt);
    for (size_t i = first; i < particles.GetCount();)
    {
        particles.lifetime[i] -= dt;
        if (particles.lifetime[i] < 0.0f)
            KillParticle(particles, i);
        else
            ++i;
    }
    const size_t n = particles.GetCount();
    Vector3f* position = particles.position.data();
    const Vector3f* velocity = particles.velocity.data();
    const Vector3f* moduleVelocity = particles.moduleVelocity.data();
    for (size_t i = first; i < n; ++i)
        position[i] += (velocity[i] + moduleVelocity[i]) * dt;
    if (particles.hasRotationSpeed)
        for (size_t i = first; i < n; ++i)
            particles.rotation[i] += dt * particles.rotationSpeed[i];
}

void ParticleSystem::RebuildProcedural()
{
    m_Particles.Resize(0);
    const Vector3f gravity = m_Initial.GetGravity(m_Settings, m_State);
    DynamicArray<ProceduralEmission>& records = m_State.proceduralEmissions;
    for (size_t r = 0; r < records.size();)
    {
        const ProceduralEmission record = records[r];
        const size_t before = m_Particles.GetCount();
        m_Initial.StartProcedural(m_Settings, m_State, m_Particles, record);
        if (m_Shape.GetEnabled())
            m_Shape.Start(m_Settings, m_State, m_Particles,
                          m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld, before);
        const size_t created = m_Particles.GetCount() - before;
        if (created == 0)
        {
            records[r] = records.back();
            records.pop_back();
            continue;
        }
        const float tau = record.time / m_Settings.lengthInSec;
        for (size_t k = 0; k < created; ++k)
        {
            const size_t i = before + k;
            const float rr = ParticleRandom01(m_Particles.randomSeed[i] + kStartSpeedRandomOffset);
            m_Particles.velocity[i] *= m_Initial.startSpeed.Evaluate(tau, rr);
            const float age = int(k) < record.rateCount
                                  ? record.age + (float(k) + record.remainder) * record.spacingStep
                                  : record.age;
            m_Particles.position[i] += m_Particles.velocity[i] * age + gravity * (0.5f * age * age);
            m_Particles.velocity[i] += gravity * age;
        }
        ++r;
    }
    if (m_Rotation.GetEnabled())
        m_Rotation.UpdateProcedural(m_Particles);
    if (m_Velocity.GetEnabled())
        m_Velocity.UpdateProcedural(m_Settings, m_State, m_Particles);
    if (m_Force.GetEnabled())
        m_Force.UpdateProcedural(m_Settings, m_State, m_Particles);
}

void ParticleSystem::UpdateBounds()
{
    ParticleSystemRuntimeState& s = m_State;
    const size_t n = m_Particles.GetCount();
    if (n == 0)
    {
        s.boundsMin = s.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    if (CanUseProcedural())
    {
        const float L = m_Initial.startLifetime.GetRange().second;
        const std::pair<float, float> speeds = m_Initial.startSpeed.GetRange();
        s.boundsMin = s.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        for (float speed : {speeds.first, speeds.second})
        {
            const Vector3f p(0.0f, 0.0f, L * speed);
            s.boundsMin = Min(s.boundsMin, p);
            s.boundsMax = Max(s.boundsMax, p);
        }
        if (m_Shape.GetEnabled())
            m_Shape.ExpandBounds(s.boundsMin, s.boundsMax, s.emitterScale, L * speeds.first, L * speeds.second);
        const Vector3f A = m_Initial.GetGravity(m_Settings, m_State) * (0.5f * L * L);
        s.boundsMax += Max(A, Vector3f(0.0f, 0.0f, 0.0f));
        s.boundsMin += Min(A, Vector3f(0.0f, 0.0f, 0.0f));
        Vector3f lo, hi;
        if (m_Velocity.GetEnabled())
        {
            m_Velocity.ExpandBounds(s.localToWorld, L, lo, hi);
            s.boundsMin += lo;
            s.boundsMax += hi;
        }
        if (m_Force.GetEnabled())
        {
            m_Force.ExpandBounds(s.localToWorld, L, lo, hi);
            s.boundsMin += lo;
            s.boundsMax += hi;
        }
    }
    else
    {
        s.boundsMin = s.boundsMax = m_Particles.position[0];
        for (size_t i = 1; i < n; ++i)
        {
            s.boundsMin = Min(s.boundsMin, m_Particles.position[i]);
            s.boundsMax = Max(s.boundsMax, m_Particles.position[i]);
        }
    }
    const float m = std::max(s.maxSize, 0.71f * m_Initial.startSize.GetRange().second);
    s.boundsMin -= Vector3f(m, m, m);
    s.boundsMax += Vector3f(m, m, m);
}

bool ParticleSystem::CalculateSimulationStart(float t, float& simulateTime)
{
    const float h = FixedTimeStep();
    const float L = m_Initial.startLifetime.GetRange().second;
    const float D = m_Settings.lengthInSec;
    if (!m_Settings.looping && L + D < t)
        return false;
    const float phase = std::fmod(t, h);
    float start = t - L - phase;
    simulateTime = L + phase;
    float direction = 1.0f, span = 0.0f;
    if (!m_Settings.prewarm)
        simulateTime = std::min(simulateTime, t);
    if (!m_Settings.prewarm && start < 0.0f)
        start = 0.0f;
    else
    {
        direction = start < 0.0f ? -1.0f : 1.0f;
        span = std::fabs(start);
        if (start < 0.0f)
            start += D * std::ceil(-start / D);
    }
    m_State.time = std::fmod(start, D);
    if (start + h <= start || (start + span) + h <= start + span)
    {
        ErrorStringWithID("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          GetInstanceID());
        return false;
    }
    float accumulator[2] = {0.0f, 0.0f};
    bool replayed = false;
    for (float s = start; s + 1e-4f < start + span; s += h)
    {
        replayed = true;
        if (m_Emission.GetEnabled())
            m_Emission.Emit(accumulator, Vector3f(0.0f, 0.0f, 0.0f), std::fmod(s, D), std::fmod(s + h, D), h, D);
    }
    const float remainder = replayed ? accumulator[1] - std::floor(accumulator[1]) : 0.0f;
    m_State.emitAccumulator[1] = (direction > 0.0f ? remainder : 1.0f - remainder) + 1e-4f;
    return true;
}
