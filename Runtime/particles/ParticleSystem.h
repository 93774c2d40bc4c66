#pragma once
// The modular particle system component: playback settings, runtime state,
// the live and staging particle sets and the modules. Script-facing
// operations wait for the frame's particle jobs first; the frame update
// itself is in ParticleSystemUpdate.h.
#include "Runtime/foundation/Memory.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/particles/CollisionModule.h"
#include "Runtime/particles/ParticleArrays.h"
#include "Runtime/particles/ParticleLifetimeModules.h"
#include "Runtime/particles/ParticleSystemModules.h"
#include "Runtime/particles/ParticleSystemTypes.h"
#include "Runtime/particles/ShapeModule.h"

class ParticleSystem : public Kavra::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Kavra::Component, 198)
    DECLARE_OBJECT_SERIALIZE(ParticleSystem)
public:
    ParticleSystem(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleSystem() override;
    static void RegisterClass();

    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;
    void ResetForContext() override;
    // The Initial and Shape modules start their random streams again from
    // the seed setting (a fresh seed when it is 0).
    void ResetRandomSeeds();
    // Both particle sets carry axes (mesh particles turn about them).
    void EnableAxes()
    {
        if (!m_Particles.hasAxis)
            m_Particles.EnableAxis();
        if (!m_Staging.hasAxis)
            m_Staging.EnableAxis();
    }

    // The renderer left every camera (registered: it is in the culling
    // scene) or came back into view.
    void RendererBecameInvisible(bool registered);
    void RendererBecameVisible();
    // Texture-sheet tiles (1 x 1 without a texture-sheet module).
    void GetNumTiles(int& x, int& y) const
    {
        x = 1;
        y = 1;
        if (m_UV.GetEnabled())
            m_UV.GetNumTiles(x, y);
    }

    // Playback.
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    void Clear(bool updateNow = true);
    bool IsAlive() const;
    bool IsPlaying() const { return m_State.playing; }
    bool IsStopped() const { return !m_State.playing && m_State.stopped; }
    bool IsPaused() const { return !m_State.playing && !m_State.stopped; }
    // Runs t seconds now; restart first restarts from time 0 (and skips
    // what would be long dead). Leaves the system paused.
    void Simulate(float t, bool restart);
    void Emit(int count);
    void Emit(const ParticleScriptRecord& particle);
    void SetParticles(const ParticleScriptRecord* records, int arrayLength, int size);
    int GetParticles(ParticleScriptRecord* records, int arrayLength);

    // Script properties.
    float GetStartDelay() const { return m_Settings.startDelay; }
    void SetStartDelay(float v);
    bool GetLoop() const { return m_Settings.looping; }
    void SetLoop(bool v);
    bool GetPlayOnAwake() const { return m_Settings.playOnAwake; }
    void SetPlayOnAwake(bool v);
    float GetTime() const { return m_State.time; }
    void SetTime(float t);
    float GetDuration() const { return m_Settings.lengthInSec; }
    float GetPlaybackSpeed() const { return m_Settings.speed; }
    void SetPlaybackSpeed(float v);
    int GetParticleCount() const { return int(m_Particles.GetCount()); }
    bool GetEnableEmission() const { return m_Emission.GetEnabled(); }
    void SetEnableEmission(bool v);
    float GetEmissionRate() const { return m_Emission.rate.GetScalar(); }
    void SetEmissionRate(float v);
    float GetStartSpeed() const { return m_Initial.startSpeed.GetScalar(); }
    void SetStartSpeed(float v);
    float GetStartSize() const { return m_Initial.startSize.GetScalar(); }
    void SetStartSize(float v);
    float GetStartRotation() const { return m_Initial.startRotation.GetScalar(); }
    void SetStartRotation(float v);
    float GetStartLifetime() const { return m_Initial.startLifetime.GetScalar(); }
    void SetStartLifetime(float v);
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& c);
    float GetGravityModifier() const { return m_Initial.gravityModifier; }
    void SetGravityModifier(float v);
    int GetMaxParticles() const { return m_Initial.maxNumParticles; }
    void SetMaxParticles(int v);
    int GetSimulationSpace() const { return m_Settings.moveWithTransform ? 0 : 1; }
    void SetSimulationSpace(int space);
    UInt32 GetRandomSeed() const { return m_Settings.randomSeed; }
    void SetRandomSeed(UInt32 seed);

    // What the update, the renderer and tests read.
    ParticleArrays& GetParticles() { return m_Particles; }
    const ParticleArrays& GetParticles() const { return m_Particles; }
    ParticleArrays& GetStagingParticles() { return m_Staging; }
    ParticleSystemSettings& GetSettings() { return m_Settings; }
    const ParticleSystemSettings& GetSettings() const { return m_Settings; }
    ParticleSystemRuntimeState& GetState() { return m_State; }
    const ParticleSystemRuntimeState& GetState() const { return m_State; }
    InitialModule& GetInitialModule() { return m_Initial; }
    EmissionModule& GetEmissionModule() { return m_Emission; }
    ShapeModule& GetShapeModule() { return m_Shape; }
    SizeModule& GetSizeModule() { return m_Size; }
    RotationModule& GetRotationModule() { return m_Rotation; }
    ColorModule& GetColorModule() { return m_Color; }
    UVModule& GetUVModule() { return m_UV; }
    VelocityModule& GetVelocityModule() { return m_Velocity; }
    ForceModule& GetForceModule() { return m_Force; }
    ExternalForcesModule& GetExternalForcesModule() { return m_ExternalForces; }
    ClampVelocityModule& GetClampVelocityModule() { return m_ClampVelocity; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return m_SizeBySpeed; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return m_RotationBySpeed; }
    ColorBySpeedModule& GetColorBySpeedModule() { return m_ColorBySpeed; }
    CollisionModule& GetCollisionModule() { return m_Collision; }
    const CollisionModule& GetCollisionModule() const { return m_Collision; }
    SubModule& GetSubModule() { return m_Sub; }
    const SubModule& GetSubModule() const { return m_Sub; }
    // This update's sub-emitter records of one kind (empty outside updates).
    const DynamicArray<SubEmitterEmission>& GetSubEmissions(int kind) const { return m_SubEmissions[kind]; }

    // Sub-emission of particle i of particles (this system's) through the
    // record of that kind and index, over the child times [t0, t0 + dt]
    // capped at duration: queued while the job runs, else emitted at once
    // into the child's staging set. The accumulator pair is updated.
    void SubEmit(float accumulator[2], const SubEmitterEmission& record, int kind, int index,
                 const ParticleArrays& particles, size_t i, float t0, float dt, float duration);
    void EmitCollisionSubEmitters(const ParticleArrays& particles, size_t i);
    // Emits a sub-emission of another system into this one.
    void EmitFromRecord(const DeferredSubEmission& record, bool toStaging);
    // Removes particle i (the last one takes its place), running the death
    // sub-emitters first.
    void KillParticle(ParticleArrays& particles, size_t i);
    // The longest lifetime through the sub-emitter chains (cycles cut).
    float GetLongestLifetimeChain(float ownLifetime) const;
    // Rotation modules add per-step rates: both particle sets carry them.
    void EnableRotationSpeeds();
    int GetActiveListIndex() const { return m_ActiveIndex; }
    void SetActiveListIndex(int index) { m_ActiveIndex = index; }
    float GetJobDeltaTime() const { return m_JobDeltaTime; }
    void SetJobDeltaTime(float dt) { m_JobDeltaTime = dt; }
    bool CanUseProcedural() const;
    void ComputeSupportsProcedural();

    // Frame update steps (ParticleSystemUpdate.cpp).
    void PrepareUpdate(float dt, bool fixedSteps);
    void Update(float dt, bool fixedSteps, bool procedural, int rayBudget);
    void FinishUpdate();
    void UpdateBounds();
    void SimulateInternal(float t, bool fixedSteps, bool procedural, int rayBudget);
    // (ok, time to simulate) for a restart at time t; sets the loop time
    // and the emission accumulator.
    bool CalculateSimulationStart(float t, float& simulateTime);

private:
    void WakeForEmission();
    void MergeStaging();
    void CacheTransform();
    void StartParticles(ParticleArrays& particles, const float accumulator[2], const Vector3f& emitterVelocity,
                        const Matrix4x4f& matrix, float t, float step, int rateCount, int totalCount,
                        int remainingSteps);
    void UpdateParticles(ParticleArrays& particles, size_t first, float dt);
    void UpdateModules(ParticleArrays& particles, size_t first, size_t end, float dt);
    void FixedSteps(float step, bool procedural);
    void RebuildProcedural();
    void Tick(float step);
    void BuildSubEmitterLists(float dt, bool fixedSteps);
    void FlushDeferredSubEmissions();
    void ReleaseSubEmitterLists();

    ParticleArrays m_Particles;
    ParticleArrays m_Staging;
    ParticleSystemSettings m_Settings;
    ParticleSystemRuntimeState m_State;
    InitialModule m_Initial;
    ShapeModule m_Shape;
    EmissionModule m_Emission;
    SizeModule m_Size;
    RotationModule m_Rotation;
    ColorModule m_Color;
    UVModule m_UV;
    VelocityModule m_Velocity;
    ForceModule m_Force;
    ExternalForcesModule m_ExternalForces;
    ClampVelocityModule m_ClampVelocity;
    SizeBySpeedModule m_SizeBySpeed;
    RotationBySpeedModule m_RotationBySpeed;
    ColorBySpeedModule m_ColorBySpeed;
    CollisionModule m_Collision;
    SubModule m_Sub;
    DynamicArray<SubEmitterEmission> m_SubEmissions[kSubEmitterKindCount] = {
        DynamicArray<SubEmitterEmission>(kMemParticles), DynamicArray<SubEmitterEmission>(kMemParticles),
        DynamicArray<SubEmitterEmission>(kMemParticles)};
    float m_JobDeltaTime = 1.0f;
    int m_ActiveIndex = -1;
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
};

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.lengthInSec, "lengthInSec");
    transfer.Transfer(m_Settings.startDelay, "startDelay");
    transfer.Transfer(m_Settings.speed, "speed");
    transfer.Transfer(m_Settings.randomSeed, "randomSeed");
    transfer.Transfer(m_Settings.looping, "looping");
    transfer.Transfer(m_Settings.prewarm, "prewarm");
    transfer.Transfer(m_Settings.playOnAwake, "playOnAwake");
    transfer.Transfer(m_Settings.moveWithTransform, "moveWithTransform");
    m_Settings.CheckConsistency();
    transfer.Transfer(m_Initial, "InitialModule");
    m_Initial.CheckConsistency();
    transfer.Transfer(m_Shape, "ShapeModule");
    m_Shape.CheckConsistency();
    transfer.Transfer(m_Emission, "EmissionModule");
    m_Emission.CheckConsistency();
    transfer.Transfer(m_Size, "SizeModule");
    transfer.Transfer(m_Rotation, "RotationModule");
    transfer.Transfer(m_Color, "ColorModule");
    transfer.Transfer(m_UV, "UVModule");
    m_UV.CheckConsistency();
    transfer.Transfer(m_Velocity, "VelocityModule");
    transfer.Transfer(m_Force, "ForceModule");
    transfer.Transfer(m_ExternalForces, "ExternalForcesModule");
    transfer.Transfer(m_ClampVelocity, "ClampVelocityModule");
    m_ClampVelocity.CheckConsistency();
    transfer.Transfer(m_SizeBySpeed, "SizeBySpeedModule");
    m_SizeBySpeed.CheckConsistency();
    transfer.Transfer(m_RotationBySpeed, "RotationBySpeedModule");
    m_RotationBySpeed.CheckConsistency();
    transfer.Transfer(m_ColorBySpeed, "ColorBySpeedModule");
    m_ColorBySpeed.CheckConsistency();
    transfer.Transfer(m_Collision, "CollisionModule");
    m_Collision.CheckConsistency();
    transfer.Transfer(m_Sub, "SubModule");
    if (transfer.IsReading())
    {
        EnableRotationSpeeds();
        ComputeSupportsProcedural();
        m_State.proceduralInvalid = true;
    }
}

// The frame's particle jobs are done (script operations call it first).
void WaitForParticleJobs();
