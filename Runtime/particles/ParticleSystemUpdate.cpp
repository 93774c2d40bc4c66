/*
 * Runs the frame update of the active particle systems, partly on the calling thread and partly in
 * jobs. UpdateAllParticleSystems prepares the listed systems, shares out the ray budget and
 * submits one job per system; WaitForParticleJobs joins the jobs and finishes the systems;
 * FinishParticleSystems then sends collision messages and retires systems that have run dry. For
 * one system the order is PrepareUpdate, Update, FinishUpdate, which SimulateInternal runs back to
 * back without jobs. Update cuts time into sub-steps and either moves particles step by step or
 * records emissions and rebuilds the particles from them in closed form. Sub-emissions made inside
 * a job wait in the state's deferred queue, because a job must not write to another system.
 */
#include "Runtime/particles/ParticleSystemUpdate.h"

#include <algorithm>
#include <cmath>

#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/foundation/math/Rotation.h"
#include "Runtime/objects/MessageHandler.h"

namespace
{
DynamicArray<ParticleSystem*>& ActiveList()
{
    // Built on first use, so a caller running during static initialisation still finds a
    // constructed list.
    static DynamicArray<ParticleSystem*> list = [] {
        DynamicArray<ParticleSystem*> made(kMemParticles);
        made.reserve(32);
        return made;
    }();
    return list;
}

// Set once a frame's systems are prepared and cleared by WaitForParticleJobs. While it is set, a
// job may still be writing to a listed system.
bool gParticleJobsPending = false;
// Holds a valid ID just while UpdateAllParticleSystems has ray casting jobs in flight; that
// function joins the group before it returns.
JobGroupID gRaycastGroup = kInvalidJobGroupID;
JobGroupID gOtherGroup = kInvalidJobGroupID;

// Shorter frames are skipped whole, and PrepareUpdate uses the same limit before it divides by the
// delta.
constexpr float kMinFrameDelta = 1e-4f;
// Longest sub-step of a variable-step update. A scaled delta of 0.1 needs ceil(0.1 / 0.03) = 4
// steps of 0.025.
constexpr float kMaxSubStep = 0.03f;

float FixedTimeStep()
{
    // Falls back to 0.02 when there is no time manager or its step is not positive, so callers may
    // divide by the result and loop on it.
    const TimeManager* time = GetTimeManagerPtr();
    const float h = time ? time->GetFixedDeltaTime() : 0.0f;
    return h > 0.0f ? h : 0.02f;
}

int RunParticleSystemJob(void* userData)
{
    // Delta and ray budget must be stored in the system before submission, since the job receives
    // nothing but the pointer.
    ParticleSystem& system = *static_cast<ParticleSystem*>(userData);
    system.Update(system.GetJobDeltaTime(), false, false, system.GetState().rayBudget);
    return 0;
}
} // namespace

DynamicArray<ParticleSystem*>& GetActiveParticleSystems()
{
    // Handed out by reference: adding or removing a system changes what the caller is walking, and
    // removal also reorders it.
    return ActiveList();
}

void AddToActiveParticleSystems(ParticleSystem& system)
{
    // The stored index doubles as the membership flag, with -1 for a system outside the list, so
    // adding twice does nothing.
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
    // The slot must really hold this system; a stale index would otherwise evict another one.
    if (index < 0 || size_t(index) >= list.size() || list[index] != &system)
        return;
    // The last entry fills the hole, which keeps removal constant-time but changes the order. If
    // the system is itself the last entry, its index is first rewritten and then set to -1 below,
    // so that reset has to come last.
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

// Shares rays in two passes: an equal share capped by particle count, then the leftovers in list
// order. With a budget of 100 and sharers of 10, 50 and 80 particles the share is 33, the first
// pass gives 10, 33 and 33, and the remaining 24 go 17 to the second and 7 to the third, ending at
// 10, 50 and 40.
void SplitParticleRaycastBudget(ParticleRaycastShare* shares, int count, int totalBudget)
{
    int sharers = 0;
    for (int i = 0; i < count; ++i)
    {
        shares[i].budget = 0;
        if (!shares[i].eligible)
            continue;
        // Quality 0 gets a ray per particle and takes nothing from the shared budget.
        if (shares[i].quality <= 0)
            shares[i].budget = shares[i].particleCount;
        else
            ++sharers;
    }
    if (sharers == 0)
        return;
    int total = std::max(0, totalBudget);
    // With more sharers than rays the share is 0, and the second pass hands the few rays to the
    // earliest sharers.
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

void AssignParticleRaycastBudgets(const DynamicArray<ParticleSystem*>& list)
{
    const size_t n = list.size();
    TempAlloc<ParticleRaycastShare> shares(n);
    for (size_t i = 0; i < n; ++i)
    {
        ParticleSystem& system = *list[i];
        ParticleSystemRuntimeState& state = system.GetState();
        const CollisionModule& collision = system.GetCollisionModule();
        // A change of quality restarts the skip cycle. At quality 2 the countdown runs 4, 3, 2, 1,
        // 0 and the system is eligible at 0, so it casts rays in one frame out of five, the first
        // being the fifth after the change.
        if (collision.quality != state.lastCollisionQuality)
        {
            state.lastCollisionQuality = collision.quality;
            state.raySkipInterval = state.raySkipCountdown = collision.quality == 2 ? 4 : 0;
        }
        Kavra::GameObject* go = system.GetGameObjectPtr();
        ParticleRaycastShare& share = shares[i];
        share = ParticleRaycastShare();
        share.eligible = go && go->IsActive() && collision.GetEnabled() && collision.CollidesWithWorld() &&
                         state.raySkipCountdown == 0;
        share.quality = collision.quality;
        share.particleCount = system.GetParticleCount();
    }
    // Without quality settings the shared budget is 0, which leaves rays to the quality 0 systems
    // alone.
    const QualitySettings* quality = GetQualitySettingsOrNull();
    SplitParticleRaycastBudget(shares.data(), int(n), quality ? quality->GetCurrentLevel().particleRaycastBudget : 0);
    for (size_t i = 0; i < n; ++i)
    {
        ParticleSystemRuntimeState& state = list[i]->GetState();
        state.rayBudget = shares[i].budget;
        // Counted down every frame: a skipping system that was the only
        // sharer would otherwise never become eligible again.
        state.raySkipCountdown = state.raySkipCountdown == 0 ? state.raySkipInterval : state.raySkipCountdown - 1;
    }
}

void UpdateAllParticleSystems(float dt)
{
    // The negated test also turns away a NaN delta.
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
            // Removal moves the last system into slot i, so i stays put and that system is looked
            // at next.
            RemoveFromActiveParticleSystems(*system);
            continue;
        }
        // Must be set before PrepareUpdate, which allocates the deferred queue just for systems
        // about to run in a job. All systems are prepared before the first job starts, because
        // preparing a parent writes to the state of its sub-emitters.
        system->GetState().updatingInJobs = true;
        system->PrepareUpdate(dt, false);
        ++i;
    }
    if (list.empty())
        return;
    gParticleJobsPending = true;

    // Budgets come before the count below, as a positive budget decides which group a job joins.
    // The same test is used when submitting, so the jobs sent to a group match the size it was
    // opened with.
    AssignParticleRaycastBudgets(list);
    int raycasting = 0;
    for (ParticleSystem* system : list)
        raycasting += system->GetState().rayBudget > 0 ? 1 : 0;

    JobScheduler& scheduler = GetJobScheduler();
    gRaycastGroup = raycasting > 0 ? scheduler.BeginGroup(raycasting) : kInvalidJobGroupID;
    gOtherGroup = scheduler.BeginGroup(int(list.size()) - raycasting);
    for (ParticleSystem* system : list)
    {
        system->SetJobDeltaTime(dt);
        const bool raycasts = system->GetState().rayBudget > 0;
        scheduler.SubmitJob(raycasts ? gRaycastGroup : gOtherGroup, &RunParticleSystemJob, system);
    }
    // Ray casting jobs are joined before returning, so no ray is cast while the caller goes on.
    // The other group keeps running until WaitForParticleJobs.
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
    // Both groups are joined before the first FinishUpdate, because flushing one system's queue
    // adds particles to other systems, which must no longer be inside a job.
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
    // The flag picks out the systems prepared for a job; one added to the list after submission
    // has it clear and nothing to finish.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetState().updatingInJobs)
            list[i]->FinishUpdate();
}

void SendParticleCollisionMessages(ParticleSystem& system)
{
    Kavra::GameObject* go = system.GetGameObjectPtr();
    if (!go)
        return;
    ParticleCollisionEventBuffer& buffer = system.GetParticles().collisionEvents;
    // The swap comes first: the runs read below come from the buffer that it makes the previous
    // one.
    buffer.SwapEventBuffers();
    // Instance IDs of the hit components, one per run (the handlers may
    // change the buffers, so the runs are read first).
    DynamicArray<int> components(kMemParticles);
    buffer.GetPreviousComponentRuns(components);
    // From here on the loop works with IDs and locals, so a handler may destroy the system or its
    // object. A hit component that no longer exists is skipped by the lookup.
    const int selfID = go->GetInstanceID();
    for (int componentID : components)
        if (Kavra::GameObject* other = GameObjectOfComponentID(componentID))
            SendParticleCollisionMessagePair(selfID, other->GetInstanceID());
}

// Joins the jobs first, since both the collision events and the particle counts read here are
// written by them.
void FinishParticleSystems()
{
    WaitForParticleJobs();
    DynamicArray<ParticleSystem*>& list = ActiveList();
    // Message handlers may destroy systems (which leave the list): walk by
    // instance ID, re-reading the list after every send.
    {
        DynamicArray<int> senders(kMemParticles);
        for (ParticleSystem* system : list)
        {
            Kavra::GameObject* go = system->GetGameObjectPtr();
            if (go && go->IsActive() && system->GetCollisionModule().collisionMessages)
                senders.push_back(system->GetInstanceID());
        }
        // A system destroyed by an earlier handler is no longer found by its ID and is passed
        // over.
        for (int id : senders)
            if (ParticleSystem* system = PPtr<ParticleSystem>(id).FindInMemory())
                SendParticleCollisionMessages(*system);
    }
    for (size_t i = 0; i < list.size();)
    {
        ParticleSystem* system = list[i];
        const ParticleSystemRuntimeState& state = system->GetState();
        // A playing system is retired once it has stopped emitting and its last particle is gone.
        // One that may still emit stays listed even with no particles, as does one that is not
        // playing.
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
    // The staging set collects particles that other systems, or this one, emit while the main
    // arrays may be in use. They are appended here, at points where no loop is walking those
    // arrays.
    const size_t extra = m_Staging.GetCount();
    if (extra == 0)
        return;
    // The old count is read before resizing because it is the offset at which the staged particles
    // land.
    const size_t n = m_Particles.GetCount();
    m_Particles.Resize(n + extra);
    m_Particles.CopyFrom(m_Staging, n, m_Particles.hasAxis, m_Particles.accumulatorCount > 0);
    m_Staging.Resize(0);
}

// Does the work that must not happen in a job: reads the transform, resizes accumulators, and
// gathers sub-emitters, collision planes and wind zones.
void ParticleSystem::PrepareUpdate(float dt, bool fixedSteps)
{
    // Taken before CacheTransform overwrites the matrix, so the difference is the movement since
    // the last caching. Moving from x = 1 to x = 1.5 in 0.1 seconds gives a velocity of 5. Systems
    // that move with their transform use zero, as their particles are already carried along.
    const Vector3f previous = m_State.localToWorld.GetPosition();
    CacheTransform();
    if (m_State.playing && dt > kMinFrameDelta)
        m_State.emitterVelocity = m_Settings.moveWithTransform ? Vector3f(0.0f, 0.0f, 0.0f)
                                                               : (m_State.localToWorld.GetPosition() - previous) / dt;
    // Merged before the sub-emitter lists are built, so the queue estimate counts these particles
    // too.
    MergeStaging();
    if (m_Sub.GetEnabled())
    {
        const int births = m_Sub.CountSubEmitters(kSubEmitterBirth);
        if (births > 0)
        {
            // Both sets get the same number of accumulators, one for each birth sub-emitter, so
            // that a later merge finds matching layouts.
            m_Particles.SetAccumulatorCount(births);
            m_Staging.SetAccumulatorCount(births);
        }
    }
    BuildSubEmitterLists(dt, fixedSteps);
    if (m_Collision.GetEnabled())
        m_Collision.Prepare(m_Settings, m_State);
    if (m_ExternalForces.GetEnabled())
        m_ExternalForces.PrepareWindZones(m_Settings, m_State);
}

void ParticleSystem::BuildSubEmitterLists(float dt, bool fixedSteps)
{
    // Drops the lists and any queue of an earlier update first; the records below are appended, so
    // skipping this would double them.
    ReleaseSubEmitterLists();
    if (!m_Sub.GetEnabled())
        return;
    size_t records = 0;
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        ParticleSystem* systems[SubModule::kPerKind];
        const int n = m_Sub.GetSubEmitters(kind, systems);
        for (int k = 0; k < n; ++k)
        {
            ParticleSystem& child = *systems[k];
            // The record copies what the job needs from the child. The instance ID is the way back
            // to the child, resolved when the emission is delivered.
            SubEmitterEmission record;
            record.emission = child.m_Emission;
            record.startLifetime = child.m_Initial.startLifetime.GetScalar();
            record.startDelay = child.m_Settings.startDelay;
            // A looping child has no end, so FLT_MAX lifts the limit on its duration.
            record.duration = child.m_Settings.looping ? FLT_MAX : child.m_Settings.lengthInSec;
            record.systemInstanceID = child.GetInstanceID();
            m_SubEmissions[kind].push_back(record);
            // A driven child stops emitting on its own account and gets its particles from the
            // parent's records; this is written again whenever the lists are built.
            child.m_State.stopEmitting = true;
            child.m_State.proceduralInvalid = true;
            child.m_State.drivenBySubEmitter = true;
        }
        records += size_t(n);
    }
    // Outside a job SubEmit delivers at once, so no queue is allocated.
    if (!m_State.updatingInJobs || records == 0)
        return;
    // How many particles the update may hold at most, counted on copies of
    // the emission accumulators.
    const float scaled = std::max(0.0f, m_Settings.speed) * dt;
    // Has to follow the same step rule as Update, or the estimate would count a different number
    // of steps than the job runs.
    float step =
        fixedSteps ? FixedTimeStep() : (scaled <= kMaxSubStep ? scaled : scaled / std::ceil(scaled / kMaxSubStep));
    // Used as it stands when the update is too short for even one step.
    size_t estimate = 5 + m_Particles.GetCount();
    if (step >= 1e-5f && m_State.pendingTime + scaled >= step)
    {
        // Capped at a million before the cast, since a huge quotient would not fit an int.
        const int steps = int(std::min(1e6f, std::floor((m_State.pendingTime + scaled) / step)));
        float accumulator[2] = {m_State.emitAccumulator[0], m_State.emitAccumulator[1]};
        size_t running = m_Particles.GetCount();
        float t = m_State.time;
        estimate = 5;
        // Adds up the particles present in each step, as any of them may sub-emit there; deaths
        // are not subtracted. With 10 particles, 2 steps and 5 new ones per step, the estimate
        // goes from 5 to 20 to 40, and the closing addition makes it 60. Two records then ask for
        // 120 entries. The loop ends early at 1024, where the capacity is capped anyway.
        for (int i = 0; i < steps && estimate < kMaxDeferredSubEmissions; ++i)
        {
            const float t1 = m_Settings.looping ? std::fmod(t + step, m_Settings.lengthInSec) : t + step;
            if (m_Emission.GetEnabled() && !m_State.stopEmitting)
                running += size_t(std::max(
                    0,
                    m_Emission.Emit(accumulator, m_State.emitterVelocity, t, t1, step, m_Settings.lengthInSec).total));
            estimate += running;
            t = t1;
        }
        estimate += running;
    }
    const size_t capacity = std::min<size_t>(kMaxDeferredSubEmissions, records * estimate);
    m_State.deferredQueue = static_cast<DeferredSubEmission*>(
        KAVRA_MALLOC_ALIGNED(kMemTempAlloc, capacity * sizeof(DeferredSubEmission), 16));
    m_State.deferredCapacity = int(capacity);
    m_State.deferredCount = 0;
}

// Frees the queue together with the lists its entries index into, so it must follow
// FlushDeferredSubEmissions when there is something to deliver.
void ParticleSystem::ReleaseSubEmitterLists()
{
    for (DynamicArray<SubEmitterEmission>& list : m_SubEmissions)
        list.clear();
    FreeTemporaryBlock(m_State.deferredQueue, m_State.deferredCount);
    m_State.deferredCapacity = 0;
}

void ParticleSystem::FlushDeferredSubEmissions()
{
    // The queue is read as it stands: emissions the flush itself causes in
    // this system go straight to the staging set (the flag is clear).
    for (int i = 0; i < m_State.deferredCount; ++i)
    {
        const DeferredSubEmission record = m_State.deferredQueue[i];
        // Kind and index address the lists built by PrepareUpdate; an entry that does not fit them
        // is dropped.
        if (record.kind < 0 || record.kind >= kSubEmitterKindCount)
            continue;
        const DynamicArray<SubEmitterEmission>& list = m_SubEmissions[record.kind];
        if (record.index < 0 || size_t(record.index) >= list.size())
            continue;
        // The target may have gone while the job ran.
        if (ParticleSystem* target = PPtr<ParticleSystem>(list[record.index].systemInstanceID).FindInMemory())
            target->EmitFromRecord(record, false);
    }
    m_State.deferredCount = 0;
}

// Runs after the job has ended. Clearing the flag has to come first: delivering a record can kill
// particles and cause new sub-emissions, which would otherwise be appended to the very queue being
// read.
void ParticleSystem::FinishUpdate()
{
    m_State.updatingInJobs = false;
    FlushDeferredSubEmissions();
    ReleaseSubEmitterLists();
    CollisionModule::Finish(m_State);
    ExternalForcesModule::ReleaseWindZones(m_State);
    // Comes after the flush, which may have staged particles for this system. Without it they
    // would wait until the next PrepareUpdate.
    MergeStaging();
    Kavra::GameObject* go = GetGameObjectPtr();
    ParticleSystemRenderer* renderer = go ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (!renderer)
        return;
    renderer->SetLocalBounds(renderer->CombineBoundsRecursive(*this));
}

// Works out how many particles a sub-emitter produces for particle i between t0 and t0 + dt, then
// queues them or emits them at once. The caller owns the accumulator, which carries the fractional
// part from one call to the next.
void ParticleSystem::SubEmit(float accumulator[2], const SubEmitterEmission& record, int kind, int index,
                             const ParticleArrays& particles, size_t i, float t0, float dt, float duration)
{
    Vector3f position = particles.position[i];
    Vector3f velocity = particles.velocity[i] + particles.moduleVelocity[i];
    // Records travel in world space, because parent and child may simulate in different spaces.
    // EmitFromRecord converts to the child's local space if needed.
    if (m_Settings.moveWithTransform)
    {
        position = m_State.localToWorld.MultiplyPoint3(position);
        velocity = m_State.localToWorld.MultiplyVector3(velocity);
    }
    // The window is cut at the duration. With t0 = 0.99, dt = 0.03 and a duration of 1 it is 0.01
    // long; once t0 reaches the duration nothing is emitted.
    const float t1 = std::min(t0 + dt, duration);
    if (!record.emission.GetEnabled() || !(t1 > t0))
        return;
    const EmissionModule::Counts counts = record.emission.Emit(accumulator, velocity, t0, t1, t1 - t0, duration);
    if (counts.total <= 0)
        return;
    // The delay starts at 0 and grows in Tick with each later sub-step, so the record knows how
    // far its particles lag behind at delivery.
    DeferredSubEmission emission{{accumulator[0], accumulator[1]},
                                 position,
                                 velocity,
                                 kind,
                                 index,
                                 counts.total,
                                 counts.rate,
                                 t1 - t0,
                                 t0,
                                 0.0f};
    if (m_State.updatingInJobs)
    {
        // A full queue drops the emission.
        if (m_State.deferredQueue && m_State.deferredCount < m_State.deferredCapacity)
            m_State.deferredQueue[m_State.deferredCount++] = emission;
        return;
    }
    // Goes to the staging set because the target may be this very system, whose arrays a caller is
    // still walking.
    if (ParticleSystem* target = PPtr<ParticleSystem>(record.systemInstanceID).FindInMemory())
        target->EmitFromRecord(emission, true);
}

void ParticleSystem::EmitCollisionSubEmitters(const ParticleArrays& particles, size_t i)
{
    const DynamicArray<SubEmitterEmission>& list = m_SubEmissions[kSubEmitterCollision];
    for (size_t j = 0; j < list.size(); ++j)
    {
        // A fresh accumulator and a tiny window starting at 0 make each collision an event of its
        // own, with no fraction carried over to the next.
        float accumulator[2] = {0.0f, 0.0f};
        SubEmit(accumulator, list[j], kSubEmitterCollision, int(j), particles, i, 0.0f, 0.0001f, 1.0f);
    }
}

void ParticleSystem::EmitFromRecord(const DeferredSubEmission& record, bool toStaging)
{
    if (record.count < 1)
        return;
    Vector3f velocity = record.velocity;
    const float speed = Magnitude(velocity);
    // A nearly still particle gives a zero direction instead of a division by almost nothing; if
    // no rotation can be built from it, the matrix keeps its default rotation.
    const Vector3f d = speed > 1e-5f ? velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // Tilts the up vector away from the direction: d = (0, 0, 1) uses up (0, 1, 0), while d = (0,
    // 1, 0) uses (0, 0, 1).
    const float c = std::fabs(d.z);
    Matrix3x3f rotation;
    Matrix4x4f matrix;
    if (LookRotationMatrix(d, Vector3f(0.0f, c, 1.0f - c), rotation))
        matrix.FromMatrix3x3(rotation);
    matrix.SetPosition(record.position);
    // The emitting system's matrices may be stale when it is not updating:
    // this system's own are refreshed first.
    CacheTransform();
    if (m_Settings.moveWithTransform)
    {
        matrix = m_State.worldToLocal * matrix;
        velocity = m_State.worldToLocal.MultiplyVector3(velocity);
    }
    // The parent's time is wrapped into this system's own loop, so 7.5 with a length of 5 becomes
    // 2.5. The length test avoids fmod by zero, which gives NaN.
    const float t = m_Settings.looping && m_Settings.lengthInSec > 0.0f ? std::fmod(record.time, m_Settings.lengthInSec)
                                                                        : record.time;
    ParticleArrays& target = toStaging ? m_Staging : m_Particles;
    // Both this flag and the first new index must be read before StartParticles changes the
    // counts.
    const bool wasEmpty = m_Particles.GetCount() == 0 && m_Staging.GetCount() == 0;
    const size_t first = target.GetCount();
    StartParticles(target, record.accumulator, velocity, matrix, t, record.step, record.rateCount, record.count, 0);
    if (wasEmpty)
        WakeForEmission();
    // Brings the new particles up to date with the sub-steps that ran while they were queued. A
    // delay of 0.075 with a step of 0.02 gives three updates, and the last 0.015 is dropped.
    // Starting at the first new index keeps older particles from ageing twice.
    const float h = FixedTimeStep();
    if (h > kMinFrameDelta)
        for (float delay = record.delay; delay >= h && first < target.GetCount(); delay -= h)
            UpdateParticles(target, first, h);
}

float ParticleSystem::GetLongestLifetimeChain(float ownLifetime) const
{
    // Depth-first over the sub-emitter graph; a system already on the path
    // ends that chain (A -> B -> A would otherwise never end).
    struct Walker
    {
        const ParticleSystem* path[16];
        int depth = 0;
        float Longest(const ParticleSystem& system, float lifetime)
        {
            // Lifetimes add up along a chain, since a child can be born when its parent dies. With
            // an own lifetime of 5, a child of 2 with its own child of 3, and another child of 4,
            // the chains are 10 and 9 and the result is 10. At a depth of 16 the sum so far is
            // returned.
            float best = lifetime;
            if (!system.m_Sub.GetEnabled() || depth >= 16)
                return best;
            path[depth++] = &system;
            ParticleSystem* children[SubModule::kPerKind * kSubEmitterKindCount];
            const int n = system.m_Sub.GetSubEmitters(children);
            for (int i = 0; i < n; ++i)
            {
                const ParticleSystem* child = children[i];
                if (std::find(path, path + depth, child) != path + depth)
                    continue;
                best = std::max(best, Longest(*child, lifetime + child->m_Initial.startLifetime.GetRange().second));
            }
            // Leaving the path lets the same system be counted again through another branch; only
            // repeats within one chain are cut.
            --depth;
            return best;
        }
    } walker;
    return walker.Longest(*this, ownLifetime);
}

void ComputeRenderValues(ParticleSystem& system, const ParticleArrays& particles, ParticleRenderBuffers& buffers,
                         size_t first, size_t end)
{
    // Starts from the stored colour and size and lets the modules change the render copies, so
    // their effect does not pile up from frame to frame. The range is [first, end), and the
    // speed-based modules work on the result of the earlier ones.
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
        // The frame array is made by the first call that needs it. Entries before first belong to
        // earlier calls that had no UV module and are zeroed: with first = 40 and end = 60,
        // entries 0 to 39 become 0 and 40 to 59 are computed.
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
    // With the flag clear, PrepareUpdate allocates no queue and sub-emissions reach their targets
    // directly.
    m_State.updatingInJobs = false;
    PrepareUpdate(t, fixedSteps);
    Update(t, fixedSteps, procedural, rayBudget);
    FinishUpdate();
}

void ParticleSystem::Update(float dt, bool fixedSteps, bool procedural, int rayBudget)
{
    m_State.rayBudget = rayBudget;
    // A negative speed counts as zero; time does not run backwards.
    const float scaled = std::max(0.0f, m_Settings.speed) * dt;
    float step;
    if (fixedSteps)
        step = FixedTimeStep();
    else if (scaled <= kMaxSubStep)
        step = scaled;
    else
        step = scaled / std::ceil(scaled / kMaxSubStep);
    // A speed of zero ends here in a variable-step update, before FixedSteps would divide by the
    // step. The bounds stay as they were.
    if (!(step >= 1e-5f))
        return;
    if (m_State.playing)
    {
        m_State.pendingTime += scaled;
        // Emission type 1 is worked out once for the whole update, and FixedSteps leaves it alone;
        // other types emit in each sub-step.
        if (m_Emission.m_Type == 1 && !m_State.stopEmitting)
        {
            float t1 = m_State.pendingTime + m_State.time;
            // Time 4.9 plus 0.2 pending in a loop of 5 gives t1 = 0.1, which is smaller than the
            // start time passed along with it.
            t1 = m_Settings.looping ? std::fmod(t1, m_Settings.lengthInSec) : std::min(t1, m_Settings.lengthInSec);
            if (m_Emission.GetEnabled())
            {
                const EmissionModule::Counts counts = m_Emission.Emit(m_State.emitAccumulator, m_State.emitterVelocity,
                                                                      m_State.time, t1, scaled, m_Settings.lengthInSec);
                // Particles that move with the transform are stored in local space and start from
                // a default matrix; others are placed in the world right away.
                const Matrix4x4f matrix = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
                StartParticles(m_Particles, m_State.emitAccumulator, m_State.emitterVelocity, matrix, t1, scaled,
                               counts.rate, counts.total, 0);
            }
        }
        FixedSteps(step, procedural);
        // In procedural mode the steps have just aged and added records; the particles themselves
        // are made here.
        if (procedural)
            RebuildProcedural();
    }
    UpdateBounds();
}

void ParticleSystem::Tick(float step)
{
    m_State.time += step;
    // Runs at the start of a sub-step, so a record queued during a step is not aged by that same
    // step.
    for (int i = 0; i < m_State.deferredCount; ++i)
        m_State.deferredQueue[i].delay += step;
    // With a length of 5, 4.99 + 0.03 wraps to 0.02. One subtraction is enough as long as a step
    // is not longer than the loop.
    if (m_Settings.looping && m_State.time > m_Settings.lengthInSec)
    {
        m_State.time -= m_Settings.lengthInSec;
        m_State.loopCount += 1;
    }
    // Clamped to the length, where FixedSteps recognises the end of the run.
    if (!m_Settings.looping)
        m_State.time = std::min(m_State.time, m_Settings.lengthInSec);
}

void ParticleSystem::FixedSteps(float step, bool procedural)
{
    if (m_State.delayLeft > 0.0f)
    {
        // The start delay eats pending time first. A delay of 0.05 and 0.02 pending leave 0.03 and
        // 0; with 0.04 pending next time, the delay ends and 0.01 is left to simulate.
        const float d = m_State.delayLeft - m_State.pendingTime;
        m_State.delayLeft = std::max(0.0f, d);
        m_State.pendingTime = d > 0.0f ? 0.0f : -d;
    }
    const Matrix4x4f matrix = m_Settings.moveWithTransform ? Matrix4x4f() : m_State.localToWorld;
    // Steps still to come after the current one, used to place new particles. Pending 0.07 with a
    // step of 0.02 gives 3, so the passes see 2, 1 and 0. The clamp covers rounding that lets the
    // loop run once more than the division says.
    int remaining = int(std::floor(m_State.pendingTime / step));
    while (m_State.pendingTime >= step)
    {
        remaining = std::max(0, remaining - 1);
        const float t0 = m_State.time;
        Tick(step);
        const float t1 = m_State.time;
        // Checked before the emission below, so the step that reaches the end emits nothing;
        // particles already alive go on ageing.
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

        // Emits after the existing particles have moved, because StartParticles already advances
        // new ones by their share of this step.
        if (m_Emission.m_Type != 1 && !m_State.stopEmitting)
        {
            EmissionModule::Counts counts;
            if (m_Emission.GetEnabled())
                counts = m_Emission.Emit(m_State.emitAccumulator, m_State.emitterVelocity, t0, t1, step,
                                         m_Settings.lengthInSec);
            if (procedural)
            {
                // Recorded counts stand in for live particles under the limit. With a maximum of
                // 100, 90 recorded and 30 wanted, 10 are recorded; at or over the limit no record
                // is made.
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
        // Particles that this system emitted into its own staging set join here and take part in
        // the next step.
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
    // Caps the new size at the particle limit: with a limit of 100, 95 alive and 10 wanted, five
    // are added at 95 to 99. If the limit has dropped below the current count the arrays shrink to
    // it and nothing new is started.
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
        // The random value comes from the particle's own seed, and RebuildProcedural uses the same
        // formula, so a rebuilt particle gets the same speed again.
        const float r = ParticleRandom01(particles.randomSeed[i] + kStartSpeedRandomOffset);
        const float speed = m_Initial.startSpeed.Evaluate(tau, r);
        particles.velocity[i] = particles.velocity[i] * speed + emitterVelocity * m_Initial.inheritVelocity;
    }

    // Spreads rate-based particles over the step instead of starting them all at once. With
    // spacing 0.25, remainder 0.5 and a rate count of 4, the fractions of the step already lived
    // are 0.125, 0.375, 0.625 and 0.875. Those beyond the rate count get 0 and begin at the end of
    // the step.
    const float spacing = accumulator[0], remainder = accumulator[1];
    for (size_t i = first; i < particles.GetCount();)
    {
        const size_t k = i - first;
        const float f = int(k) < rateCount ? std::clamp((float(k) + remainder) * spacing, 0.0f, 1.0f) : 0.0f;
        const float dt = f * step;
        UpdateModules(particles, i, i + 1, dt);
        // The matrix holds the emitter's place at the end of the update, so the start is moved
        // back along its path. With velocity 5, step 0.02, two steps remaining and f = 0.125 the
        // shift is 5 * 2.125 * 0.02 = 0.2125.
        particles.position[i] -= emitterVelocity * ((f + float(remainingSteps)) * step);
        particles.lifetime[i] -= dt;
        // A lifetime shorter than the partial step ends the particle at once. KillParticle refills
        // slot i from the end, so i is not advanced.
        if (particles.lifetime[i] < 0.0f)
        {
            KillParticle(particles, i);
            continue;
        }
        particles.position[i] += (particles.velocity[i] + particles.moduleVelocity[i]) * dt;
        if (particles.hasRotationSpeed)
            particles.rotation[i] += dt * particles.rotationSpeed[i];
        if (m_Sub.GetEnabled())
            m_Sub.UpdateBirth(*this, particles, i, i + 1, dt);
        ++i;
    }
}

// The order counts: ClampVelocity follows the velocity and force modules so that it works on their
// result, and RotationBySpeed comes last to use the clamped velocity. The range is [first, end),
// which lets StartParticles run it for a single particle with its own delta.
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

// Removes particle i by moving the last one into its slot, so a caller's loop must look at i again
// and not advance. Needs i below the count, so the set cannot be empty.
void ParticleSystem::KillParticle(ParticleArrays& particles, size_t i)
{
    // Death sub-emitters fire first, while slot i still holds the dying particle's position and
    // velocity.
    const DynamicArray<SubEmitterEmission>& deaths = m_SubEmissions[kSubEmitterDeath];
    for (size_t j = 0; j < deaths.size(); ++j)
    {
        float accumulator[2] = {0.0f, 0.0f};
        SubEmit(accumulator, deaths[j], kSubEmitterDeath, int(j), particles, i, 0.0f, 0.0001f, 1.0f);
    }
    const size_t last = particles.GetCount() - 1;
    if (i != last)
        particles.CopyParticle(i, last);
    particles.Resize(last);
}

// Advances the particles from first to the end by one step: modules, deaths, movement, rotation,
// birth sub-emitters, collision. Sub-emitters and collision come after the movement, so they work
// with the new positions of the survivors.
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
    // Count and pointers are taken after the loop above, which shrinks the arrays; from here to
    // the end of the movement the size is fixed.
    const size_t n = particles.GetCount();
    Vector3f* position = particles.position.data();
    const Vector3f* velocity = particles.velocity.data();
    const Vector3f* moduleVelocity = particles.moduleVelocity.data();
    for (size_t i = first; i < n; ++i)
        position[i] += (velocity[i] + moduleVelocity[i]) * dt;
    if (particles.hasRotationSpeed)
        for (size_t i = first; i < n; ++i)
            particles.rotation[i] += dt * particles.rotationSpeed[i];
    if (m_Sub.GetEnabled())
        m_Sub.UpdateBirth(*this, particles, first, particles.GetCount(), dt);
    if (m_Collision.GetEnabled())
        m_Collision.Update(*this, particles, first, dt);
}

// Throws away the particles and rebuilds them from the emission records, so the cost depends on
// the particles alive and not on the time simulated.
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
        // A record that yields no particles is dropped by moving the last record into its place,
        // so r stays where it is.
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
            // Rate-based particles were born at different moments of the step, as in
            // StartParticles. A spacing of 0.25 and a step of 0.02 give a spacing step of 0.005,
            // so with remainder 0.5 the first two are 0.0025 and 0.0075 older than the record.
            const float age = int(k) < record.rateCount
                                  ? record.age + (float(k) + record.remainder) * record.spacingStep
                                  : record.age;
            // Position needs the start velocity, so it is computed before gravity is added to the
            // velocity. On one axis, with velocity 3, gravity -10 and age 2, the particle moves 6
            // - 20 = -14 and ends with velocity -17.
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
    // No particles leaves a zero-size box at the origin, without the size margin added below.
    if (n == 0)
    {
        s.boundsMin = s.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    // Here the box is derived from the settings and covers whole lifetimes, not just this frame's
    // positions. The other branch measures the particles themselves.
    if (CanUseProcedural())
    {
        const float L = m_Initial.startLifetime.GetRange().second;
        const std::pair<float, float> speeds = m_Initial.startSpeed.GetRange();
        s.boundsMin = s.boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
        // Both ends of the speed range count, as a speed may be negative. A lifetime of 2 with
        // speeds from -1 to 3 spans z from -2 to 6, with the origin included from the start.
        for (float speed : {speeds.first, speeds.second})
        {
            const Vector3f p(0.0f, 0.0f, L * speed);
            s.boundsMin = Min(s.boundsMin, p);
            s.boundsMax = Max(s.boundsMax, p);
        }
        if (m_Shape.GetEnabled())
            m_Shape.ExpandBounds(s.boundsMin, s.boundsMax, s.emitterScale, L * speeds.first, L * speeds.second);
        // The fall over a full lifetime widens just the side it points to: gravity -10 on y and a
        // lifetime of 2 lower the minimum by 20 and leave the maximum, since a new particle has
        // not fallen yet.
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
    // Positions are centres, so the box grows by a size margin on all sides. A largest start size
    // of 2 gives 1.42 unless maxSize is greater.
    const float m = std::max(s.maxSize, 0.71f * m_Initial.startSize.GetRange().second);
    s.boundsMin -= Vector3f(m, m, m);
    s.boundsMax += Vector3f(m, m, m);
}

bool ParticleSystem::CalculateSimulationStart(float t, float& simulateTime)
{
    const float h = FixedTimeStep();
    float L = m_Initial.startLifetime.GetRange().second;
    const float D = m_Settings.lengthInSec;
    // A one-shot system is over once its duration and the longest lifetime have passed, so there
    // is nothing to simulate at t.
    if (!m_Settings.looping && L + D < t)
        return false;
    // Particles of sub-emitters can outlive their parents, so the look-back must cover the longest
    // chain of lifetimes.
    if (m_Sub.GetEnabled())
        L = GetLongestLifetimeChain(L);
    // The part of t that does not fill a whole step goes into the simulated time. With t = 10.01,
    // a step of 0.02 and a lifetime of 3, the start is 7 and the time to simulate 3.01, about the
    // span in which particles still alive at t were born.
    const float phase = std::fmod(t, h);
    float start = t - L - phase;
    simulateTime = L + phase;
    float direction = 1.0f, span = 0.0f;
    // Without prewarm there is no time before 0: t = 1 with a lifetime of 3 starts at 0 and
    // simulates 1.
    if (!m_Settings.prewarm)
        simulateTime = std::min(simulateTime, t);
    if (!m_Settings.prewarm && start < 0.0f)
        start = 0.0f;
    else
    {
        direction = start < 0.0f ? -1.0f : 1.0f;
        span = std::fabs(start);
        // A negative start is moved into the loop by whole durations: -3 with a duration of 5
        // becomes 2.
        if (start < 0.0f)
            start += D * std::ceil(-start / D);
    }
    m_State.time = std::fmod(start, D);
    // At large values a float no longer changes when a small step is added: 1000000 + 0.02 stays
    // 1000000. The replay loop below would then never end.
    if (start + h <= start || (start + span) + h <= start + span)
    {
        ErrorStringWithID("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely "
                          "a too large value.",
                          GetInstanceID());
        return false;
    }
    float accumulator[2] = {0.0f, 0.0f};
    bool replayed = false;
    // Replays just the emission, making no particles, to learn the fraction left in the
    // accumulator. The margin of 1e-4 keeps rounding from adding a step at the end.
    for (float s = start; s + 1e-4f < start + span; s += h)
    {
        replayed = true;
        if (m_Emission.GetEnabled())
            m_Emission.Emit(accumulator, Vector3f(0.0f, 0.0f, 0.0f), std::fmod(s, D), std::fmod(s + h, D), h, D);
    }
    const float remainder = replayed ? accumulator[1] - std::floor(accumulator[1]) : 0.0f;
    // Stores the fraction, mirrored when the start lay before 0: 0.3 becomes 0.3001 going forward
    // and 0.7001 going back. Without a replay the fraction counts as 0.
    m_State.emitAccumulator[1] = (direction > 0.0f ? remainder : 1.0f - remainder) + 1e-4f;
    return true;
}
