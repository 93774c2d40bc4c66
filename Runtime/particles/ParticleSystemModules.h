/*
 * Holds the settings of two modules, the code that persists them, and the calls a simulation step
 * makes on them. Both inherit an enabled flag from one base, and their Transfer templates run the
 * base transfer first, so the flag leads the module's data and reading and writing share one field
 * order. A field persists just when Transfer names it: the random generator is not named, so its
 * state is not stored. Particles stay outside the modules, and callers pass the arrays, the
 * settings and the emission accumulator into the calls.
 */
#pragma once
// The particle modules the system always holds by value: the Initial module
// (start values, gravity, the per-step accumulators) and the Emission module
// (how many particles a step emits).
#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/ParticleArrays.h"
#include "Runtime/particles/ParticleRandom.h"
#include "Runtime/particles/ParticleSystemTypes.h"

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool on) : enabled(on) {}
    virtual ~ParticleSystemModule() = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        // The flag is narrower than the fields a derived module appends, so the stream is padded
        // here. Moving or dropping the padding would shift the fields after it in data read by
        // position.
        transfer.Align();
    }

protected:
    bool enabled;
};

// The next seed of systems whose randomSeed is 0: a process-wide counter.
UInt32 NextParticleSystemSeed();

class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();
    static const char* GetTypeString() { return "InitialModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before the base transfer, so a pass that writes stores true, and a pass that reads
        // keeps true when the data has no value for the flag.
        enabled = true;
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }
    void CheckConsistency();

    void ResetSeed(const ParticleSystemSettings& settings);
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state) const;
    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
               ParticleArrays& particles, const Matrix4x4f& matrix, size_t first, float time);
    // Const, unlike Start and StartProcedural: an update cannot advance the random generator, so
    // stepping live particles does not disturb the sequence that later starts draw from.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt) const;
    void StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleArrays& particles, const ProceduralEmission& record);

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int maxNumParticles = 1000;
    XorShiftRandom random;

private:
    // WriteParticle takes the lifetime as a separate argument beside this bundle, so a caller can
    // store a lifetime other than the drawn one.
    struct StartValues
    {
        ColorRGBA32 color;
        float size;
        Vector3f direction;
        float lifetime;
        float rotation;
    };
    StartValues DrawStartValues(const Matrix4x4f& matrix, float tau, UInt16 g16);
    void WriteParticle(ParticleArrays& particles, size_t i, const StartValues& v, const Vector3f& position,
                       float lifetime);
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 4;
    EmissionModule();
    static const char* GetTypeString() { return "EmissionModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(rate, "rate");
        // These tables have to grow with kMaxBursts: with a larger constant, the added entries
        // would be null names.
        static const char* const kCountNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
        // The counts go out as one run and the times as a second. Four slots are transferred
        // whatever m_BurstCount says, so the layout does not depend on how many bursts are in use.
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstCount[i], kCountNames[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstTime[i], kTimeNames[i]);
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        transfer.Align();
    }
    void CheckConsistency();

    struct Counts
    {
        int total = 0;
        int rate = 0;
    };
    // Particles emitted over the step from t0 to t1 (loop times); updates
    // the accumulator pair (spacing, remainder).
    Counts Emit(float accumulator[2], const Vector3f& emitterVelocity, float t0, float t1, float dt,
                float duration) const;

    int m_Type = 0;
    MinMaxCurve rate;
    UInt16 burstCount[kMaxBursts] = {30, 30, 30, 30};
    float burstTime[kMaxBursts] = {0, 0, 0, 0};
    UInt8 m_BurstCount = 0;

private:
    float RateAt(float tau) const;
};
