/*
 * Works out how many particles a step emits and gives new ones their start values.
 * EmissionModule::Emit turns elapsed time or distance into a whole count and carries the fraction
 * to the next call through the caller's accumulator. InitialModule then fills the particles: Start
 * writes slots that already exist, while StartProcedural replays an emission record and appends
 * those still alive. Both share one random stream, so the order in which particles are drawn
 * decides their values.
 */
#include "Runtime/particles/ParticleSystemModules.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Runtime/player/ModuleInterfaces.h"

UInt32 NextParticleSystemSeed()
{
    // The atomic increment gives concurrent callers different seeds until the counter wraps; the
    // first one returned is 4920.
    static std::atomic<UInt32> counter{4919};
    return ++counter;
}

void ParticleSystemSettings::CheckConsistency()
{
    // NaN would pass through std::clamp, so it is replaced first. The lower limit also keeps later
    // divisions by the length valid.
    lengthInSec = std::clamp(std::isnan(lengthInSec) ? 0.1f : lengthInSec, 0.1f, 100000.0f);
    // Argument order matters: with 0.0f first, std::max returns 0 for NaN as well as for negative
    // values.
    startDelay = std::max(0.0f, startDelay);
    speed = std::max(0.0f, speed);
}

// Initial module.

InitialModule::InitialModule() : ParticleSystemModule(true)
{
    startColor.maxColor = startColor.minColor = ColorRGBA32(255, 255, 255, 255);
}

void InitialModule::CheckConsistency()
{
    const float lifetime = startLifetime.GetScalar();
    startLifetime.SetScalar(std::isnan(lifetime) ? 0.05f : std::clamp(lifetime, 0.05f, 100000.0f));
    startSize.SetScalar(std::max(0.0f, startSize.GetScalar()));
    if (maxNumParticles < 1)
        maxNumParticles = 0;
}

void InitialModule::ResetSeed(const ParticleSystemSettings& settings)
{
    random.SetSeed(settings.randomSeed != 0 ? settings.randomSeed : NextParticleSystemSeed());
}

// Gives gravity in the space the particles are simulated in, local when they move with the
// transform. Without physics, or with a matrix that has no inverse, the result is zero.
Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings,
                                   const ParticleSystemRuntimeState& state) const
{
    IPhysics* physics = GetIPhysics();
    if (!physics)
        return Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f g = physics->GetGravity() * gravityModifier;
    if (settings.moveWithTransform)
    {
        Matrix4x4f inverse;
        if (!InvertMatrix4x4Affine(state.localToWorld, inverse))
            return Vector3f(0.0f, 0.0f, 0.0f);
        g = inverse.MultiplyVector3(g);
    }
    return g;
}

namespace
{
UInt16 GradientTimeOf(float tau)
{
    // Handled before the conversion, since a float beyond the UInt16 range has no defined result.
    // Within range the value is rounded: 0.5 gives 32768.
    if (tau > 1.0f)
        return 65535;
    return UInt16(std::max(tau, 0.0f) * 65535.0f + 0.5f);
}
} // namespace

InitialModule::StartValues InitialModule::DrawStartValues(const Matrix4x4f& matrix, float tau, UInt16 g16)
{
    // A single draw drives size, lifetime, rotation and colour, so these vary together. The colour
    // factor is the top 8 of the low 23 bits, 0 to 255: 0x400000 gives 128.
    const UInt32 d = random.Draw();
    const float r = XorShiftRandom::ToUnit(d);
    const int f8 = int((d & 0x7FFFFFu) >> 15);
    StartValues v;
    switch (startColor.minMaxState)
    {
    case 1: v.color = EvaluateParticleGradient(startColor.maxGradient, g16); break;
    case 2: v.color = BlendColor8(startColor.minColor, startColor.maxColor, f8); break;
    case 3: v.color = EvaluateRandomGradient(startColor, g16, f8); break;
    default: v.color = startColor.maxColor; break;
    }
    v.size = std::max(0.0f, startSize.Evaluate(tau, r));
    v.direction = matrix.GetAxisZ();
    v.lifetime = std::max(0.0f, startLifetime.Evaluate(tau, r));
    v.rotation = startRotation.Evaluate(tau, r);
    return v;
}

// The lifetime parameter is what is left to live, while v.lifetime is kept as the full span, so a
// particle created part-way through its life still has the right age. Optional channels are
// written only if the arrays carry them.
void InitialModule::WriteParticle(ParticleArrays& p, size_t i, const StartValues& v, const Vector3f& position,
                                  float lifetime)
{
    p.position[i] = position;
    p.velocity[i] = v.direction;
    p.moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    p.lifetime[i] = lifetime;
    p.startLifetime[i] = v.lifetime;
    p.size[i] = v.size;
    p.rotation[i] = v.rotation;
    if (p.hasRotationSpeed)
        p.rotationSpeed[i] = 0.0f;
    p.color[i] = v.color;
    p.randomSeed[i] = random.Draw();
    if (p.hasAxis)
        p.axis[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int a = 0; a < p.accumulatorCount; ++a)
        p.subEmitterAccumulators[a][i] = 0.0f;
}

void InitialModule::Start(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState&,
                          ParticleArrays& particles, const Matrix4x4f& matrix, size_t first, float time)
{
    const float tau = time / settings.lengthInSec;
    const UInt16 g16 = GradientTimeOf(tau);
    const Vector3f origin = matrix.GetPosition();
    for (size_t i = first; i < particles.GetCount(); ++i)
    {
        const StartValues v = DrawStartValues(matrix, tau, g16);
        WriteParticle(particles, i, v, origin, v.lifetime);
    }
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                           ParticleArrays& particles, size_t first, size_t end, float dt) const
{
    const Vector3f a = GetGravity(settings, state) * dt;
    // Velocity changes below about 0.0001 in length are skipped.
    if (SqrMagnitude(a) >= 9.999999e-9f)
        for (size_t i = first; i < end; ++i)
            particles.velocity[i] += a;
    // Per-step contributions start from zero, so this must run before modules add theirs.
    std::fill(particles.moduleVelocity.begin() + first, particles.moduleVelocity.begin() + end,
              Vector3f(0.0f, 0.0f, 0.0f));
    if (particles.hasRotationSpeed)
        std::fill(particles.rotationSpeed.begin() + first, particles.rotationSpeed.begin() + end, 0.0f);
}

void InitialModule::StartProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                    ParticleArrays& particles, const ProceduralEmission& record)
{
    const float tau = record.time / settings.lengthInSec;
    const UInt16 g16 = GradientTimeOf(tau);
    const Matrix4x4f matrix = settings.moveWithTransform ? Matrix4x4f() : state.localToWorld;
    const Vector3f origin = matrix.GetPosition();
    for (int k = 0; k < record.count; ++k)
    {
        const StartValues v = DrawStartValues(matrix, tau, g16);
        // Rate particles are spread back over the step, while the rest share the record's age.
        // With remainder 0.25 and spacing 0.1, particle 2 is 0.225 older; a lifetime of 1 and age
        // of 0.5 leave it 0.275.
        const float offset = k < record.rateCount ? (float(k) + record.remainder) * record.spacingStep : 0.0f;
        const float remaining = v.lifetime - record.age - offset;
        if (remaining < 0.0f)
            continue;
        const size_t i = particles.GetCount();
        particles.Resize(i + 1);
        WriteParticle(particles, i, v, origin, remaining);
    }
}

// Emission module.

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
}

void EmissionModule::CheckConsistency()
{
    rate.SetScalar(std::max(0.0f, rate.GetScalar()));
    // Only four slots exist; a stored count above that must not index past them.
    m_BurstCount = std::min<UInt8>(m_BurstCount, kMaxBursts);
    for (int i = 0; i < m_BurstCount; ++i)
        burstTime[i] = std::max(0.0f, burstTime[i]);
}

float EmissionModule::RateAt(float tau) const
{
    // The random factor is fixed at 1, so the same time always gives the same rate. The comparison
    // below also turns NaN into 0.
    const float value = rate.Evaluate(tau, 1.0f);
    return value > 0.0f ? value : 0.0f;
}

namespace
{
// Far more than any system holds: keeps the truncation to int defined.
constexpr float kMaxEmissionPerStep = 1.0e7f;

int TakeWholeParticles(float amount, float& remainder)
{
    // For example, 2.5 plus a carried 0.75 emits 3 and carries 0.25.
    float sum = amount + remainder;
    if (!(sum < kMaxEmissionPerStep))
        sum = std::isnan(sum) ? 0.0f : kMaxEmissionPerStep;
    const int n = int(sum);
    remainder = sum - float(n);
    return n;
}
} // namespace

EmissionModule::Counts EmissionModule::Emit(float accumulator[2], const Vector3f& v, float t0, float t1, float dt,
                                            float duration) const
{
    Counts counts;
    // Emission by distance travelled; it returns before the bursts, which count only in the
    // time-based mode.
    if (m_Type != 0)
    {
        const float amount = Magnitude(v) * dt * RateAt(t1 / duration);
        // Spacing between particles as a fraction of the step: an amount of 4 gives 0.25. Tiny
        // amounts use 1 to avoid dividing by almost zero.
        accumulator[0] = amount >= 1e-4f ? 1.0f / amount : 1.0f;
        counts.total = counts.rate = TakeWholeParticles(amount, accumulator[1]);
        return counts;
    }
    const float a = std::max(t0, 0.0f), b = std::max(t1, 0.0f);
    // An end before the start means the loop wrapped. With duration 5, going from 4.9 to 0.1 emits
    // 0.1 s at the new loop's rate plus 0.1 s at the final rate.
    const bool wrapped = b < a;
    const float amount =
        wrapped ? b * RateAt(b / duration) + (duration - a) * RateAt(1.0f) : (b - a) * RateAt(b / duration);
    accumulator[0] = amount >= 1e-4f ? 1.0f / amount : 1.0f;
    counts.total = counts.rate = TakeWholeParticles(amount, accumulator[1]);
    const int bursts = std::min<int>(m_BurstCount, kMaxBursts);
    float upper = b;
    if (wrapped)
    {
        for (int i = 0; i < bursts; ++i)
            if (burstTime[i] >= 0.0f && burstTime[i] < b)
                counts.total += burstCount[i];
        // Slightly past the end, so a burst set exactly at the duration still fires. Otherwise the
        // windows exclude their upper end, and a burst on a step boundary fires once.
        upper = duration + 0.0001f;
    }
    for (int i = 0; i < bursts; ++i)
        if (burstTime[i] >= a && burstTime[i] < upper)
            counts.total += burstCount[i];
    return counts;
}
