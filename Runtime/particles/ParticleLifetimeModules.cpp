/*
 * Evaluates the curves and gradients of the particle modules over a range of the shared particle
 * arrays. Colour and size code scales the caller's arrays and sheet code fills them, while step
 * code adds to rotationSpeed, velocity or moduleVelocity. Forces and wind build up in velocity;
 * the velocity module's share stays apart in moduleVelocity, and both the speed-driven modules and
 * the velocity limit work on the sum, so they depend on what has been added before them. Rotation,
 * velocity and force also have a closed form that works from a particle's age alone, using the
 * same seed offsets as the stepped form.
 */
#include "Runtime/particles/ParticleLifetimeModules.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "Runtime/foundation/math/Intersection.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/WindZone.h"
#include "Runtime/player/TimeManager.h"

// Adding 0.5 before the truncation rounds to the nearest step: 0.5 becomes 32767.5 + 0.5 = 32768.
// NaN fails both comparisons and ends as 0, so the cast to UInt16 stays in range.
UInt16 ParticleGradientTime(float u)
{
    if (u > 1.0f)
        return 65535;
    return UInt16((u > 0.0f ? u : 0.0f) * 65535.0f + 0.5f);
}

// The range (2, 6) gives scale 0.25 and offset -0.5, so a speed of 4 maps to 0.5. It divides by
// the width of the range, which is why the by-speed modules push the two ends apart in
// CheckConsistency first.
Vector2f RangeToScaleOffset(const Vector2f& range)
{
    const float scale = 1.0f / (range.y - range.x);
    return Vector2f(scale, -range.x * scale);
}

namespace
{
float NormalizedAge(const ParticleArrays& p, size_t i)
{
    return NormalizedParticleAge(p.startLifetime[i], p.lifetime[i]);
}

// Both parts count, so a particle moved only by the velocity module still has a speed here.
float TotalSpeed(const ParticleArrays& p, size_t i)
{
    return Magnitude(p.velocity[i] + p.moduleVelocity[i]);
}

// Speed mapped by (scale, offset), clamped to 0..1 (NaN gives 0).
float SpeedParameter(const ParticleArrays& p, size_t i, const Vector2f& so)
{
    const float t = TotalSpeed(p, i) * so.x + so.y;
    return t > 0.0f ? std::min(t, 1.0f) : 0.0f;
}

// Takes the top 8 of the 23 low bits of one draw, giving 0..255. A fresh generator per call makes
// the factor depend on the seed alone, so a particle keeps its blend from frame to frame.
int BlendFactor8(UInt32 seed)
{
    XorShiftRandom random(seed);
    return int((random.Draw() & 0x7FFFFFu) >> 15);
}

// State 1 follows one gradient, 2 blends two fixed colours and 3 blends two gradients; other
// values give the constant maxColor. States 1 and 3 change with g16, while in 2 and 3 the blend is
// fixed by the seed.
ColorRGBA32 ModuleColor(const MinMaxGradient& g, UInt16 g16, UInt32 seed)
{
    switch (g.minMaxState)
    {
    case 1: return EvaluateParticleGradient(g.maxGradient, g16);
    case 2: return BlendColor8(g.minColor, g.maxColor, BlendFactor8(seed));
    case 3: return EvaluateRandomGradient(g, g16, BlendFactor8(seed));
    default: return g.maxColor;
    }
}

// The + 1 lets a shift replace the division by 255 and keeps white neutral: m = 255 gives (256 *
// c) >> 8 = c, m = 0 gives 0, and m = 127 with c = 200 gives 25600 >> 8 = 100.
ColorRGBA32 MultiplyColor(ColorRGBA32 c, ColorRGBA32 m)
{
    return ColorRGBA32(UInt8(((m.r + 1) * c.r) >> 8), UInt8(((m.g + 1) * c.g) >> 8), UInt8(((m.b + 1) * c.b) >> 8),
                       UInt8(((m.a + 1) * c.a) >> 8));
}

// NaN also gives 0, since the comparison is written so that it fails.
float NonNegative(float v)
{
    return v > 0.0f ? v : 0.0f;
}

// Simulation space differs from the module's space: the 3x3 that brings a
// module-space vector into simulation space.
bool ModuleToSimulation(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                        bool inWorldSpace, Matrix4x4f& out)
{
    const bool simulatesInWorld = !settings.moveWithTransform;
    // Both spaces agree, so out is left untouched; callers may read it only when the result is
    // true.
    if (simulatesInWorld == inWorldSpace)
        return false;
    if (simulatesInWorld)
    {
        out = state.localToWorld;
        return true;
    }
    // A world-space module in a system that simulates locally needs the inverse. A transform that
    // can't be inverted, such as one with zero scale, falls back to a default-constructed matrix.
    if (!InvertMatrix4x4Affine(state.localToWorld, out))
        out = Matrix4x4f();
    return true;
}

// The three draws sit in separate declarators because their order matters: x, y, z must take the
// same draws as in ForEachWithAxisRandoms, or the stepped and the closed form would give one
// particle different curves. Function arguments would have no fixed order.
Vector3f EvaluateAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, float t, UInt32 seed)
{
    XorShiftRandom random(seed);
    const float rx = random.U(), ry = random.U(), rz = random.U();
    return Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
}

// With three constants the vector is the same for each particle, so VelocityModule::Update can
// build and convert it once.
bool AllScalar(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    return x.GetState() == kMMCScalar && y.GetState() == kMMCScalar && z.GetState() == kMMCScalar;
}

// The three curves prepared for integration once, ahead of the particle loop. Only the force
// module asks for the double integral, which it needs for displacement.
struct IntegratedAxes
{
    IntegratedMinMaxCurve axis[3];
    IntegratedAxes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool doubleIntegral)
    {
        axis[0].Prepare(x, doubleIntegral);
        axis[1].Prepare(y, doubleIntegral);
        axis[2].Prepare(z, doubleIntegral);
    }
};

// Every particle with its age, start lifetime and the three per-axis random
// values of its seed plus offset.
template<class Function>
void ForEachWithAxisRandoms(const ParticleArrays& p, UInt32 offset, Function&& function)
{
    for (size_t i = 0; i < p.GetCount(); ++i)
    {
        XorShiftRandom random(p.randomSeed[i] + offset);
        // A braced list is evaluated left to right, so r holds the draws in x, y, z order as in
        // EvaluateAxes.
        const float r[3] = {random.U(), random.U(), random.U()};
        function(i, NormalizedAge(p, i), p.startLifetime[i], r);
    }
}

// Each pair is the low and high end of one axis. The scale must not be negative, or lo and hi
// would change places.
void AxisRangeBox(const std::array<std::pair<float, float>, 3>& ranges, float scale, Vector3f& lo, Vector3f& hi)
{
    lo = Vector3f(ranges[0].first, ranges[1].first, ranges[2].first) * scale;
    hi = Vector3f(ranges[0].second, ranges[1].second, ranges[2].second) * scale;
}

// A box of displacements given in the module's axes, taken into the
// emitter's: rotation only, since a displacement moves with neither the
// emitter's position nor its scale.
void ModuleBoxToEmitter(bool inWorldSpace, const Matrix4x4f& localToWorld, Vector3f& lo, Vector3f& hi)
{
    if (!inWorldSpace)
        return;
    Matrix4x4f rotation, inverse;
    // Normalising strips the scale from each axis; an axis too short to normalise is replaced by
    // its unit axis.
    rotation.SetAxisX(NormalizeSafe(localToWorld.GetAxisX(), Vector3f(1.0f, 0.0f, 0.0f)));
    rotation.SetAxisY(NormalizeSafe(localToWorld.GetAxisY(), Vector3f(0.0f, 1.0f, 0.0f)));
    rotation.SetAxisZ(NormalizeSafe(localToWorld.GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f)));
    // The inverse takes world axes to the emitter's. If there is none, the box stays as it was
    // given.
    if (!InvertMatrix4x4Affine(rotation, inverse))
        return;
    // The box goes in as centre and half size (-1..3 is centre 1, half size 2) and comes back as
    // an axis-aligned box around the turned one, so it can grow but still holds each displacement.
    AABB out;
    TransformAABBSlow(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f), inverse, out);
    lo = out.GetMin();
    hi = out.GetMax();
}
} // namespace

// Colour.

void ColorModule::Apply(const ParticleArrays& p, ColorRGBA32* colors, size_t first, size_t end) const
{
    // The index i serves both the particles and colors, so colors must start at particle 0 and not
    // at first. The result is multiplied into what is already there, which lets several colour
    // modules stack.
    for (size_t i = first; i < end; ++i)
        colors[i] = MultiplyColor(colors[i], ModuleColor(gradient, ParticleGradientTime(NormalizedAge(p, i)),
                                                         p.randomSeed[i] + kColorRandomOffset));
}

void ColorBySpeedModule::CheckConsistency()
{
    // Keeps a gap for the division in RangeToScaleOffset by lowering the bottom end: (5, 5)
    // becomes (4.999, 5).
    range.x = std::min(range.x, range.y - 0.001f);
}

void ColorBySpeedModule::Apply(const ParticleArrays& p, ColorRGBA32* colors, size_t first, size_t end) const
{
    const Vector2f so = RangeToScaleOffset(range);
    for (size_t i = first; i < end; ++i)
        colors[i] = MultiplyColor(colors[i], ModuleColor(gradient, ParticleGradientTime(SpeedParameter(p, i, so)),
                                                         p.randomSeed[i] + kColorBySpeedRandomOffset));
}

// Size.

void SizeModule::UpdateSizes(const ParticleArrays& p, float* sizes, size_t first, size_t end) const
{
    // A constant curve needs neither age nor random value. Here as below, negative factors become
    // 0, so a curve can shrink a particle to nothing but not turn it inside out.
    if (curve.GetState() == kMMCScalar)
    {
        const float k = NonNegative(curve.GetScalar());
        for (size_t i = first; i < end; ++i)
            sizes[i] *= k;
        return;
    }
    for (size_t i = first; i < end; ++i)
        sizes[i] *=
            NonNegative(curve.Evaluate(NormalizedAge(p, i), ParticleRandom01(p.randomSeed[i] + kSizeRandomOffset)));
}

void SizeBySpeedModule::CheckConsistency()
{
    range.x = std::min(range.x, range.y - 0.001f);
}

void SizeBySpeedModule::UpdateSizes(const ParticleArrays& p, float* sizes, size_t first, size_t end) const
{
    // A constant curve doesn't depend on speed, so the range is not read at all on this path.
    if (curve.GetState() == kMMCScalar)
    {
        const float k = NonNegative(curve.GetScalar());
        for (size_t i = first; i < end; ++i)
            sizes[i] *= k;
        return;
    }
    const Vector2f so = RangeToScaleOffset(range);
    for (size_t i = first; i < end; ++i)
        sizes[i] *= NonNegative(
            curve.Evaluate(SpeedParameter(p, i, so), ParticleRandom01(p.randomSeed[i] + kSizeBySpeedRandomOffset)));
}

// Texture sheet.

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, 0, 1);
    // The tile counts come first: UpdateFrames divides by their product, and the clamp of rowIndex
    // below needs tilesY - 1 to be at least 0.
    tilesX = tilesX < 2 ? 1 : tilesX;
    tilesY = tilesY < 2 ? 1 : tilesY;
    // NaN and huge values would make the truncation undefined.
    cycles = std::isfinite(cycles) ? std::trunc(std::clamp(cycles, -1.0e6f, 1.0e6f)) : 1.0f;
    // Together with the truncation above this leaves a whole number of at least 1: 2.7 becomes 2,
    // while 0.5 and -3 become 1.
    cycles = cycles < 2.0f ? 1.0f : cycles;
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    const float s = frameOverTime.GetScalar();
    frameOverTime.SetScalar(std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 1.0f));
}

// Turns the curve value times cycles into a sheet position by keeping only the fraction, so the
// animation repeats cycles times as the curve goes from 0 to 1. Like the other draw-time loops, it
// indexes frames by particle.
void UVModule::UpdateFrames(const ParticleArrays& p, float* frames, size_t first, size_t end) const
{
    const float c = cycles;
    // Type 0 runs through the whole sheet. With 2 cycles and a curve value of 0.75, g is 1.5 and
    // the frame position 0.5, halfway through the second pass.
    if (animationType == 0)
    {
        for (size_t i = first; i < end; ++i)
        {
            const float g = c * frameOverTime.Evaluate(NormalizedAge(p, i),
                                                       ParticleRandom01(p.randomSeed[i] + kUVFrameRandomOffset));
            frames[i] = g - std::floor(g);
        }
        return;
    }
    if (animationType != 1)
        return;
    // Type 1 stays within one row. h is the share of the sheet that one row takes, 1 / tilesY: a 4
    // by 4 sheet gives 0.25, and rowIndex 2 then starts at 0.25 * floor(4 * 0.5) = 0.5.
    const float h = float(tilesX) * (1.0f / float(tilesX * tilesY));
    const float fixedStart = h * std::floor(float(tilesY) * (h * float(rowIndex)));
    for (size_t i = first; i < end; ++i)
    {
        const float g =
            c * frameOverTime.Evaluate(NormalizedAge(p, i), ParticleRandom01(p.randomSeed[i] + kUVFrameRandomOffset));
        const float progress = g - std::floor(g);
        if (randomRow)
        {
            // The row has its own seed offset, so it is independent of the frame curve's random
            // value and stays the same for the particle's whole life. With 4 rows a value of 0.6
            // picks row 2.
            const float row = std::floor(float(tilesY) * ParticleRandom01(p.randomSeed[i] + kUVRowRandomOffset));
            const float s = h * row;
            // Blends from the start of the row to its end: start 0.5, h 0.25 and progress 0.5 give
            // 0.625. The fixed row below does the same sum.
            frames[i] = s * (1.0f - progress) + progress * (h + s);
        }
        else
            frames[i] = (h + fixedStart) * progress + fixedStart * (1.0f - progress);
    }
}

// Rotation.

void RotationModule::Update(ParticleArrays& p, size_t first, size_t end) const
{
    // The rotationSpeed array is optional, and without it there is nothing to write to.
    if (!p.hasRotationSpeed)
        return;
    // The curve value is a rate and is added whole, with no dt, so the speeds have to start each
    // step without the previous step's contribution.
    for (size_t i = first; i < end; ++i)
        p.rotationSpeed[i] +=
            curve.Evaluate(NormalizedAge(p, i), ParticleRandom01(p.randomSeed[i] + kRotationRandomOffset));
}

// The integral runs over normalised age, so multiplying by the start lifetime turns it into real
// time. A constant rate of 90 at age 0.5 of a 4 second life gives 45 * 4 = 180, the same as 90 for
// 2 seconds.
void RotationModule::UpdateProcedural(ParticleArrays& p) const
{
    IntegratedMinMaxCurve integral;
    integral.Prepare(curve, false);
    for (size_t i = 0; i < p.GetCount(); ++i)
        p.rotation[i] +=
            p.startLifetime[i] *
            integral.Integral(NormalizedAge(p, i), ParticleRandom01(p.randomSeed[i] + kRotationRandomOffset));
}

void RotationBySpeedModule::CheckConsistency()
{
    // Raises the top end, where the colour and size modules lower the bottom: (5, 5) becomes (5,
    // 5.001).
    range.y = std::max(range.y, range.x + 0.001f);
}

void RotationBySpeedModule::Update(ParticleArrays& p, size_t first, size_t end) const
{
    if (!p.hasRotationSpeed)
        return;
    const Vector2f so = RangeToScaleOffset(range);
    for (size_t i = first; i < end; ++i)
        p.rotationSpeed[i] +=
            curve.Evaluate(SpeedParameter(p, i, so), ParticleRandom01(p.randomSeed[i] + kRotationBySpeedRandomOffset));
}

// Velocity over lifetime.

void VelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                            ParticleArrays& p, size_t first, size_t end) const
{
    Matrix4x4f m;
    const bool convert = ModuleToSimulation(settings, state, inWorldSpace, m);
    // Constant axes need one vector and one conversion for the whole range.
    if (AllScalar(x, y, z))
    {
        Vector3f v(x.GetScalar(), y.GetScalar(), z.GetScalar());
        if (convert)
            v = m.MultiplyVector3(v);
        for (size_t i = first; i < end; ++i)
            p.moduleVelocity[i] += v;
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        Vector3f v = EvaluateAxes(x, y, z, NormalizedAge(p, i), p.randomSeed[i] + kVelocityRandomOffset);
        // Adds to moduleVelocity and leaves velocity alone, so the contribution follows the curve
        // and doesn't build up as a force does. The sum must start afresh each step.
        p.moduleVelocity[i] += convert ? m.MultiplyVector3(v) : v;
    }
}

// Works on the whole array and sets both where the particle has got to and how fast the module
// moves it now. A constant 2 on one axis at age 0.4 of a 5 second life adds 5 * 0.8 = 4 to the
// position and 2 to moduleVelocity.
void VelocityModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                      ParticleArrays& p) const
{
    Matrix4x4f m;
    const bool convert = ModuleToSimulation(settings, state, inWorldSpace, m);
    const IntegratedAxes integrals(x, y, z, false);
    ForEachWithAxisRandoms(p, kVelocityRandomOffset, [&](size_t i, float t, float L, const float* r) {
        Vector3f displacement(L * integrals.axis[0].Integral(t, r[0]), L * integrals.axis[1].Integral(t, r[1]),
                              L * integrals.axis[2].Integral(t, r[2]));
        Vector3f v(x.Evaluate(t, r[0]), y.Evaluate(t, r[1]), z.Evaluate(t, r[2]));
        if (convert)
        {
            // The conversion is linear, so converting the finished integral equals converting each
            // moment's velocity, with the current matrix standing for the whole age.
            displacement = m.MultiplyVector3(displacement);
            v = m.MultiplyVector3(v);
        }
        p.position[i] += displacement;
        p.moduleVelocity[i] += v;
    });
}

void VelocityModule::ExpandBounds(const Matrix4x4f& localToWorld, float maxLifetime, Vector3f& lo, Vector3f& hi) const
{
    // Overwrites lo and hi rather than growing them, so the caller has to combine the result with
    // its own box. Curve integrals are over normalised age, hence the factor maxLifetime.
    AxisRangeBox({x.GetIntegratedRange(), y.GetIntegratedRange(), z.GetIntegratedRange()}, maxLifetime, lo, hi);
    ModuleBoxToEmitter(inWorldSpace, localToWorld, lo, hi);
}

// Force.

void ForceModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleArrays& p, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    const bool convert = ModuleToSimulation(settings, state, inWorldSpace, m);
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(p, i);
        Vector3f f;
        if (randomizePerFrame)
        {
            // Three draws per particle from the module's own generator, so the values depend on
            // how many particles came before and in which order the ranges are stepped.
            const float rx = random.U(), ry = random.U(), rz = random.U();
            f = Vector3f(x.Evaluate(t, rx), y.Evaluate(t, ry), z.Evaluate(t, rz));
        }
        else
            f = EvaluateAxes(x, y, z, t, p.randomSeed[i] + kForceRandomOffset);
        if (convert)
            f = m.MultiplyVector3(f);
        // Changes velocity itself, scaled by dt, so the gain lasts beyond the step.
        p.velocity[i] += f * dt;
    }
}

// Takes its random values from the seed and doesn't look at randomizePerFrame, so it corresponds
// to the stepped form with that flag off.
void ForceModule::UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleArrays& p) const
{
    Matrix4x4f m;
    const bool convert = ModuleToSimulation(settings, state, inWorldSpace, m);
    const IntegratedAxes integrals(x, y, z, true);
    ForEachWithAxisRandoms(p, kForceRandomOffset, [&](size_t i, float t, float L, const float* r) {
        Vector3f dv, dp;
        for (int a = 0; a < 3; ++a)
        {
            // One integral over normalised age needs one factor L, two need L squared. A constant
            // force of 2 over a full 3 second life gives dv = 3 * 2 = 6 and dp = 9 * 1 = 9, which
            // is half of 2 * 3 * 3.
            dv[a] = L * integrals.axis[a].Integral(t, r[a]);
            dp[a] = L * L * integrals.axis[a].DoubleIntegral(t, r[a]);
        }
        if (convert)
        {
            dv = m.MultiplyVector3(dv);
            dp = m.MultiplyVector3(dp);
        }
        p.position[i] += dp;
        p.velocity[i] += dv;
    });
}

void ForceModule::ExpandBounds(const Matrix4x4f& localToWorld, float maxLifetime, Vector3f& lo, Vector3f& hi) const
{
    // Displacement under a force comes from a double integral, so the lifetime enters squared.
    AxisRangeBox({x.GetDoubleIntegratedRange(), y.GetDoubleIntegratedRange(), z.GetDoubleIntegratedRange()},
                 maxLifetime * maxLifetime, lo, hi);
    ModuleBoxToEmitter(inWorldSpace, localToWorld, lo, hi);
}

// External forces (wind zones).

void ExternalForcesModule::PrepareWindZones(const ParticleSystemSettings&, ParticleSystemRuntimeState& state) const
{
    // Frees the block of an earlier call before the pointer is overwritten below.
    ReleaseWindZones(state);
    const DynamicArray<WindZone*>& zones = GetActiveWindZones();
    if (zones.empty())
        return;
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the pulse stands still at time 0.
    const float now = time ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    // Sized for all active zones; those without a transform are skipped, so the final count can be
    // smaller than the block.
    state.windZones =
        static_cast<WindZoneForce*>(KAVRA_MALLOC_ALIGNED(kMemTempAlloc, zones.size() * sizeof(WindZoneForce), 16));
    int count = 0;
    for (WindZone* zone : zones)
    {
        Transform* transform = zone->GetGameObjectPtr() ? zone->GetGameObject().GetTransformPtr() : nullptr;
        if (!transform)
            continue;
        // At frequency 1 the fastest cosine takes 2 seconds for a full turn.
        const float theta = now * 3.1415927f * zone->m_WindPulseFrequency;
        // All that Update needs is copied here, so it never touches the zone or its transform.
        WindZoneForce& f = state.windZones[count++];
        f.position = transform->GetPosition();
        f.direction = transform->GetLocalToWorldMatrix().GetAxisZ();
        f.mode = zone->m_Mode == 0 ? 0 : 1;
        f.radius = zone->m_Radius;
        // Three cosines of different speed are averaged so that the gusts don't repeat quickly.
        // The strength swings around m_WindMain: a main of 2 and a magnitude of 0.5 give about 3
        // at time 0, when all three are 1.
        f.strength = zone->m_WindMain *
                     (1.0f + zone->m_WindPulseMagnitude *
                                 (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f);
    }
    state.windZoneCount = count;
}

void ExternalForcesModule::ReleaseWindZones(ParticleSystemRuntimeState& state)
{
    // Update reads the zones whenever the count is not 0, so pointer and count have to change
    // together.
    FreeTemporaryBlock(state.windZones, state.windZoneCount);
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleArrays& p, size_t first, size_t end, float dt) const
{
    if (state.windZoneCount == 0)
        return;
    Matrix4x4f w;
    // w brings world-space zones into simulation space. A system that simulates in world space
    // keeps the default matrix.
    if (settings.moveWithTransform && !InvertMatrix4x4Affine(state.localToWorld, w))
        w = Matrix4x4f();
    const AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    for (int k = 0; k < state.windZoneCount; ++k)
    {
        const WindZoneForce& zone = state.windZones[k];
        const float s = zone.strength * multiplier;
        if (zone.mode == 0)
        {
            const Vector3f d = w.MultiplyVector3(zone.direction) * (s * dt);
            for (size_t i = first; i < end; ++i)
                p.velocity[i] += d;
        }
        else if (zone.mode == 1)
        {
            // A zone without reach pushes nothing (and must not divide by it).
            const float r = zone.radius;
            if (!(r > 0.0f))
                continue;
            const Vector3f c = w.MultiplyPoint3(zone.position);
            // Skips the whole zone when its sphere misses the particle bounds. The bounds are
            // compared with a centre in simulation space, so they must be in that space and up to
            // date.
            if (!IntersectAABBSphere(box, Sphere(c, r)))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                const Vector3f e = c - p.position[i];
                const float dist = Magnitude(e);
                // A particle at the centre has no direction, and 1 / dist would blow up. The
                // negated test also skips a NaN distance.
                if (!(dist > std::bit_cast<float>(0x3727C5ACu)))
                    continue;
                // The force fades with the square of the distance: full near the centre, 0.75 at
                // half the radius, and 0 at the radius. Capping f at 1 keeps particles further out
                // at 0 instead of reversing their force.
                const float f = std::min(dist / r, 1.0f);
                p.velocity[i] += e * ((1.0f / dist) * s * (1.0f - f * f) * dt);
            }
        }
    }
}

// Velocity limit.

void ClampVelocityModule::CheckConsistency()
{
    // NaN becomes 0, which turns the limit off, since Soften then returns the speed unchanged.
    dampen = std::isnan(dampen) ? 0.0f : std::clamp(dampen, 0.0f, 1.0f);
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
        c->SetScalar(NonNegative(c->GetScalar()));
}

namespace
{
// Removes the dampen share of the excess over the limit: speed 10, limit 4 and dampen 0.5 give 7,
// dampen 1 gives 4. It acts once per call and knows no step length.
float Soften(float s, float limit, float dampen)
{
    return s > limit ? (1.0f - dampen) * s + dampen * limit : s;
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                                 ParticleArrays& p, size_t first, size_t end) const
{
    if (!separateAxis)
    {
        for (size_t i = first; i < end; ++i)
        {
            const Vector3f v = p.velocity[i] + p.moduleVelocity[i];
            const float speed = Magnitude(v);
            // A particle that hardly moves has no usable direction, and dividing by its speed
            // could give infinities; the zero vector makes its total velocity 0.
            const Vector3f dir = speed > std::bit_cast<float>(0x3727C5ACu) ? v / speed : Vector3f(0.0f, 0.0f, 0.0f);
            const float limit =
                magnitude.Evaluate(NormalizedAge(p, i), ParticleRandom01(p.randomSeed[i] + kClampVelocityRandomOffset));
            // The limit holds for the sum, but only velocity is stored, so the module share is
            // taken off again. With 6 + 4 along one axis, limit 4 and dampen 1, the total becomes
            // 4 and velocity 0.
            p.velocity[i] = dir * Soften(speed, limit, dampen) - p.moduleVelocity[i];
        }
        return;
    }
    // The axis limits apply in the module's space: into brings the velocity there and back returns
    // it to simulation space.
    Matrix4x4f back;
    const bool convert = ModuleToSimulation(settings, state, inWorldSpace, back);
    Matrix4x4f into;
    if (convert && !InvertMatrix4x4Affine(back, into))
        into = Matrix4x4f();
    for (size_t i = first; i < end; ++i)
    {
        Vector3f w = p.velocity[i] + p.moduleVelocity[i];
        if (convert)
            w = into.MultiplyVector3(w);
        const Vector3f limit = EvaluateAxes(x, y, z, NormalizedAge(p, i), p.randomSeed[i] + kClampVelocityRandomOffset);
        for (int a = 0; a < 3; ++a)
        {
            // The limit works on the size of each component and puts the sign back after, so -10
            // with limit 4 and dampen 1 becomes -4.
            const float sign = w[a] < 0.0f ? -1.0f : 1.0f;
            w[a] = sign * Soften(std::fabs(w[a]), limit[a], dampen);
        }
        if (convert)
            w = back.MultiplyVector3(w);
        p.velocity[i] = w - p.moduleVelocity[i];
    }
}
