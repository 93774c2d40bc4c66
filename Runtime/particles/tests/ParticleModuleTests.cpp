// The optional modules on hand-made particles: velocity limit, force, wind,
// rotation, velocity, colour, size and texture-sheet values, and the load-time
// clamps of their ranges and counts.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/particles/ParticleLifetimeModules.h"

namespace
{
// One particle per velocity, half way through a 2 s life, seeds 1, 2, ...
ParticleArrays MakeParticlesMoving(std::initializer_list<Vector3f> velocities)
{
    // The optional arrays stay out of use, so a test that needs rotation speeds has to enable them
    // on the returned arrays itself.
    ParticleArrays p;
    p.Resize(velocities.size());
    size_t i = 0;
    for (const Vector3f& v : velocities)
    {
        p.position[i] = Vector3f(0, 0, 0);
        p.velocity[i] = v;
        p.moduleVelocity[i] = Vector3f(0, 0, 0);
        // lifetime counts down from startLifetime, so 1 of 2 seconds left is a normalised age of
        // (2 - 1) / 2 = 0.5, the time at which curves over the life are read.
        p.startLifetime[i] = 2.0f;
        p.lifetime[i] = 1.0f;
        p.size[i] = 1.0f;
        p.color[i] = ColorRGBA32(255, 255, 255, 255);
        // Differing seeds make random ranges give differing values per particle; tests that want
        // equal values copy one seed over the other.
        p.randomSeed[i] = UInt32(i + 1);
        ++i;
    }
    return p;
}

void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A straight curve from `from` at time 0 to `to` at time 1.
void SetLine(MinMaxCurve& curve, float from, float to)
{
    // The keys lie one time unit apart, so the slope to - from at both ends makes the cubic
    // between them a straight line: from 1 to -1 it is -2, and time 0.25 gives 0.5.
    KeyframeTpl<float> keys[2] = {{0.0f, from}, {1.0f, to}};
    for (KeyframeTpl<float>& k : keys)
        k.inSlope = k.outSlope = to - from;
    curve.GetMaxCurve().Assign(keys, keys + 2);
    curve.SetState(kMMCCurve);
}

void SetConstants(MinMaxCurve& curve, float lo, float hi)
{
    // Only the value of key 0 is replaced, on curves that must already have a key; lo goes to the
    // minimum curve and hi to the maximum curve.
    curve.GetMinCurve().GetKey(0).value = lo;
    curve.GetMaxCurve().GetKey(0).value = hi;
    curve.SetState(kMMCTwoConstants);
}

// Settings and state of a world-space system whose emitter is turned 90
// degrees about z.
struct TurnedEmitter
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    TurnedEmitter()
    {
        settings.moveWithTransform = false;
        // Turning by +90 degrees takes emitter x to world y and emitter y to world -x, so a vector
        // (0, 2, 0) given in emitter axes becomes (-2, 0, 0) in the world.
        state.localToWorld.SetTR(Vector3f(0, 0, 0), AxisAngleToQuaternion(Vector3f(0, 0, 1), float(M_PI) * 0.5f));
    }
};
} // namespace

TEST(ClampVelocityModule, SoftensTheTotalVelocityAndRewritesOnlyVelocity)
{
    struct Case
    {
        bool separateAxis;
        float dampen;
        // expected is the velocity array alone. In the first case the total (6, 8, 0) of speed 10
        // shrinks to (3, 4, 0), and taking off the module velocity (1, 0, 0) leaves (2, 4, 0). A
        // dampen of 0.5 removes half of the excess 5, giving speed 7.5 and total (4.5, 6, 0).
        Vector3f velocity, moduleVelocity, expected;
    };
    const Case cases[] = {
        {false, 1.0f, {5, 8, 0}, {1, 0, 0}, {2, 4, 0}},          // total (6, 8, 0) limited to 5
        {false, 0.5f, {5, 8, 0}, {1, 0, 0}, {3.5f, 6, 0}},       // speed 10 becomes 7.5
        {false, 1.0f, {0, 0, 0}, {1e-6f, 0, 0}, {-1e-6f, 0, 0}}, // at rest: total becomes 0
        {true, 1.0f, {-3, 2, 0}, {0, 0, 0}, {-1, 2, 0}},         // x limited to 1, sign kept
    };
    for (const Case& c : cases)
    {
        ClampVelocityModule m;
        m.magnitude.SetScalar(5.0f);
        m.x.SetScalar(1.0f);
        // Limits of 100 on y and z are out of reach for these velocities, so x is the one axis
        // that can be cut when the axes are separate.
        m.y.SetScalar(100.0f);
        m.z.SetScalar(100.0f);
        m.separateAxis = c.separateAxis;
        m.dampen = c.dampen;
        ParticleArrays p = MakeParticlesMoving({c.velocity});
        p.moduleVelocity[0] = c.moduleVelocity;
        ParticleSystemSettings settings;
        ParticleSystemRuntimeState state;
        m.Update(settings, state, p, 0, 1);
        ExpectVector(c.expected, p.velocity[0]);
        // The limit is judged on the sum of both velocities, yet the module's share has to come
        // through unchanged.
        ExpectVector(c.moduleVelocity, p.moduleVelocity[0]);
    }
}

TEST(ClampVelocityModule, PerAxisLimitsFollowTheEmitterAxesAndLoadClamped)
{
    TurnedEmitter e;
    ClampVelocityModule m;
    m.separateAxis = true;
    m.x.SetScalar(1.0f);
    m.y.SetScalar(100.0f);
    m.z.SetScalar(100.0f);
    ParticleArrays p = MakeParticlesMoving({{5, 5, 0}});
    m.Update(e.settings, e.state, p, 0, 1);
    // Local x is world y: only the world y component is limited.
    ExpectVector(Vector3f(5, 1, 0), p.velocity[0]);

    // dampen is held to 0 .. 1 and the speed limit to 0 or more; both ends of the dampen range are
    // tried, -0.5 here and 2 below.
    m.dampen = -0.5f;
    m.magnitude.SetScalar(-3.0f);
    m.CheckConsistency();
    EXPECT_EQ(0.0f, m.dampen);
    EXPECT_EQ(0.0f, m.magnitude.GetScalar());
    m.dampen = 2.0f;
    m.CheckConsistency();
    EXPECT_EQ(1.0f, m.dampen);
}

TEST(ForceModule, AddsForceTimesStepInTheSimulationSpace)
{
    ForceModule m;
    m.x.SetScalar(0.0f);
    m.y.SetScalar(-9.81f);
    m.z.SetScalar(0.0f);
    // Two particles with the range 0 to 2, checked on the second, show that the update reaches the
    // last index before the end.
    ParticleArrays p = MakeParticlesMoving({{0, 0, 0}, {0, 0, 0}});
    ParticleSystemSettings local;
    ParticleSystemRuntimeState state;
    m.Update(local, state, p, 0, 2, 0.1f);
    ExpectVector(Vector3f(0, -0.981f, 0), p.velocity[1]);

    TurnedEmitter e;
    p = MakeParticlesMoving({{0, 0, 0}});
    m.Update(e.settings, e.state, p, 0, 1, 0.1f);
    // The force (0, -9.81, 0) is in emitter axes; the turn makes it (9.81, 0, 0) in the world,
    // times the step of 0.1.
    ExpectVector(Vector3f(0.981f, 0, 0), p.velocity[0]);
}

TEST(ForceModule, RandomForcesStayPerParticleUnlessRandomizedPerFrame)
{
    ForceModule m;
    SetConstants(m.x, -1.0f, 1.0f);
    SetConstants(m.y, -1.0f, 1.0f);
    SetConstants(m.z, -1.0f, 1.0f);
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    // Returns the velocity gained by particle 0 in each step. A call starts from new particles
    // with the same seeds, and with a step of 1 second the gain equals the force itself.
    auto gains = [&](int steps) {
        ParticleArrays p = MakeParticlesMoving({{0, 0, 0}, {0, 0, 0}});
        std::vector<Vector3f> out;
        for (int s = 0; s < steps; ++s)
        {
            const Vector3f before = p.velocity[0];
            m.Update(settings, state, p, 0, 2, 1.0f);
            out.push_back(p.velocity[0] - before);
            if (s == 0)
            {
                // Checked on the first step alone, where both velocities started at zero and their
                // difference is therefore the difference of the two forces.
                EXPECT_GT(Magnitude(p.velocity[0] - p.velocity[1]), 1e-4f);
            }
        }
        return out;
    };
    const std::vector<Vector3f> kept = gains(2);
    // Zero tolerance is possible because the second step doubles the velocity, which is exact in
    // floating point, so subtracting the first gain gives back the same bits.
    ExpectVector(kept[0], kept[1], 0.0f);
    m.randomizePerFrame = true;
    const std::vector<Vector3f> fresh = gains(2);
    EXPECT_GT(Magnitude(fresh[0] - fresh[1]), 1e-4f);
}

TEST(ExternalForcesModule, WindZonesPushByDirectionAndFalloff)
{
    struct Case
    {
        int mode;
        float radius;
        Vector3f particle;
        Vector3f expected;
    };
    // Strength 2 with multiplier 0.5 gives s = 1; dt 0.1.
    const Case cases[] = {
        {0, 20.0f, {3, 0, 0}, {0, 0, 0.1f}},    // directional along z
        {1, 10.0f, {5, 0, 0}, {-0.075f, 0, 0}}, // half the radius: 0.75 s dt to the centre
        {1, 10.0f, {10, 0, 0}, {0, 0, 0}},      // at the radius
        {1, 10.0f, {0, 0, 0}, {0, 0, 0}},       // at the centre
        {1, 0.0f, {0, 0, 0}, {0, 0, 0}},        // a zone without reach
        {1, 0.0f, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Strength falls with the square of the distance: at 5 of radius 10 it is 1 - 0.25 = 0.75,
        // and times s = 1 and dt = 0.1 this gives 0.075 towards the centre. At distance 0 there is
        // no direction, and at radius 0 no ratio, so those cases must give 0.
        WindZoneForce zone{Vector3f(0, 0, 0), Vector3f(0, 0, 1), c.mode, c.radius, 2.0f};
        ParticleSystemSettings settings;
        settings.moveWithTransform = false;
        ParticleSystemRuntimeState state;
        // The state points straight at the local zone instead of going through PrepareWindZones,
        // so there is no matching release, and zone has to outlive the update.
        state.windZones = &zone;
        state.windZoneCount = 1;
        state.boundsMin = Vector3f(-20, -20, -20);
        state.boundsMax = Vector3f(20, 20, 20);
        ExternalForcesModule m;
        m.multiplier = 0.5f;
        ParticleArrays p = MakeParticlesMoving({{0, 0, 0}});
        p.position[0] = c.particle;
        m.Update(settings, state, p, 0, 1, 0.1f);
        ExpectVector(c.expected, p.velocity[0]);
        EXPECT_TRUE(std::isfinite(p.velocity[0].x));
    }
    // A spherical zone far from the bounds changes nothing.
    WindZoneForce far{Vector3f(500, 0, 0), Vector3f(0, 0, 1), 1, 10.0f, 2.0f};
    ParticleSystemSettings settings;
    settings.moveWithTransform = false;
    ParticleSystemRuntimeState state;
    state.windZones = &far;
    state.windZoneCount = 1;
    // The nearest point of this box is 499 from the zone's centre, far beyond the radius of 10.
    // The test on the system's bounds therefore drops the zone before the particle's own distance
    // of 5 counts.
    state.boundsMin = Vector3f(-1, -1, -1);
    state.boundsMax = Vector3f(1, 1, 1);
    ExternalForcesModule m;
    ParticleArrays p = MakeParticlesMoving({{0, 0, 0}});
    p.position[0] = Vector3f(495, 0, 0); // inside the sphere but the system's bounds are not
    m.Update(settings, state, p, 0, 1, 0.1f);
    ExpectVector(Vector3f(0, 0, 0), p.velocity[0]);
}

TEST(RotationModules, AddRatesOnlyWhenTheArraysCarryThem)
{
    RotationModule rotation;
    rotation.curve.SetScalar(2.0f);
    RotationBySpeedModule bySpeed;
    SetLine(bySpeed.curve, 0.0f, 10.0f);
    bySpeed.range = Vector2f(0.0f, 10.0f);
    ParticleArrays p = MakeParticlesMoving({{5, 0, 0}, {20, 0, 0}});
    rotation.Update(p, 0, 2);
    bySpeed.Update(p, 0, 2);
    // Both updates above ran without a rotation speed array and must neither create one nor write
    // to it.
    EXPECT_TRUE(p.rotationSpeed.empty());
    p.EnableRotationSpeed();
    rotation.Update(p, 0, 2);
    bySpeed.Update(p, 0, 2);
    EXPECT_NEAR(2.0f + 5.0f, p.rotationSpeed[0], 1e-4f);  // speed 5: curve time 0.5
    EXPECT_NEAR(2.0f + 10.0f, p.rotationSpeed[1], 1e-4f); // speed 20: time 1

    for (auto [x, y, ey] : {std::tuple{3.0f, 3.0f, 3.001f}, std::tuple{3.0f, 1.0f, 3.001f}})
    {
        bySpeed.range = Vector2f(x, y);
        // The upper end is raised to at least 0.001 above the lower, so the range keeps a width to
        // divide by. The by-speed modules for colour and size lower their x instead.
        bySpeed.CheckConsistency();
        EXPECT_FLOAT_EQ(ey, bySpeed.range.y);
    }
}

TEST(VelocityModule, AddsToModuleVelocityTurnedWithTheEmitter)
{
    VelocityModule m;
    m.x.SetScalar(0.0f);
    m.y.SetScalar(2.0f);
    m.z.SetScalar(0.0f);
    ParticleArrays p = MakeParticlesMoving({{1, 0, 0}});
    ParticleSystemSettings local;
    ParticleSystemRuntimeState state;
    m.Update(local, state, p, 0, 1);
    ExpectVector(Vector3f(0, 2, 0), p.moduleVelocity[0]);
    ExpectVector(Vector3f(1, 0, 0), p.velocity[0]);

    TurnedEmitter e;
    p = MakeParticlesMoving({{0, 0, 0}});
    m.Update(e.settings, e.state, p, 0, 1);
    ExpectVector(Vector3f(-2, 0, 0), p.moduleVelocity[0]);
    // With this flag the vector is taken as given in world axes, so the emitter's turn is left
    // out.
    m.inWorldSpace = true;
    // The module adds to moduleVelocity, so reusing the old particles would mix in the (-2, 0, 0)
    // from the update before.
    p = MakeParticlesMoving({{0, 0, 0}});
    m.Update(e.settings, e.state, p, 0, 1);
    ExpectVector(Vector3f(0, 2, 0), p.moduleVelocity[0]);
}

TEST(ColorModules, MultiplyTheBufferByAgeAndBySpeed)
{
    EXPECT_EQ(32768,
              ParticleGradientTime(RangeToScaleOffset(Vector2f(2, 4)).x * 3.0f + RangeToScaleOffset(Vector2f(2, 4)).y));
    // Times outside 0 .. 1 stop at the ends of the 16-bit range, and NaN goes to the start,
    // because converting such floats to an integer directly would be undefined.
    EXPECT_EQ(0, ParticleGradientTime(-1.0f));
    EXPECT_EQ(0, ParticleGradientTime(NAN));
    EXPECT_EQ(65535, ParticleGradientTime(4.0f));

    ColorModule color;
    color.gradient.maxColor = ColorRGBA32(128, 128, 128, 255);
    ParticleArrays p = MakeParticlesMoving({{3, 0, 0}});
    ColorRGBA32 buffer[1] = {ColorRGBA32(255, 100, 0, 200)};
    color.Apply(p, buffer, 0, 1);
    EXPECT_EQ(128, buffer[0].r);
    // A channel is multiplied as ((m + 1) * c) >> 8, so a factor of 255 leaves c as it was: alpha
    // stays 200, while green is 12900 >> 8 = 50.
    EXPECT_EQ((129 * 100) >> 8, buffer[0].g);
    EXPECT_EQ(0, buffer[0].b);
    EXPECT_EQ(200, buffer[0].a);

    // By speed over a black-to-white gradient: speed 3 in (2, 4) is half way.
    ColorBySpeedModule bySpeed;
    GradientColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    GradientAlphaKey alpha[2] = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    bySpeed.gradient.maxGradient.SetKeys(keys, 2, alpha, 2);
    bySpeed.gradient.minMaxState = 1;
    bySpeed.range = Vector2f(2, 4);
    ColorRGBA32 speedBuffer[1] = {ColorRGBA32(255, 255, 255, 255)};
    bySpeed.Apply(p, speedBuffer, 0, 1);
    EXPECT_NEAR(128, speedBuffer[0].r, 1);
    EXPECT_EQ(255, speedBuffer[0].a);

    bySpeed.range = Vector2f(5, 5);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(4.999f, bySpeed.range.x);

    // Two colours: one blend per seed, the two modules independent.
    color.gradient.minColor = ColorRGBA32(0, 0, 0, 255);
    color.gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    color.gradient.minMaxState = 2;
    ParticleArrays twins = MakeParticlesMoving({{0, 0, 0}, {0, 0, 0}});
    twins.randomSeed[1] = twins.randomSeed[0];
    // The twins differ in age, 0.5 against 0.95, but share a seed; equal results show that the
    // blend between the two colours depends on the seed and not on the age.
    twins.lifetime[1] = 0.1f;
    ColorRGBA32 pair[2] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255)};
    color.Apply(twins, pair, 0, 2);
    EXPECT_EQ(pair[0].r, pair[1].r);
}

TEST(SizeModules, ScaleTheBufferNeverBelowZero)
{
    SizeModule size;
    SetLine(size.curve, 1.0f, -1.0f);
    ParticleArrays p = MakeParticlesMoving({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    p.lifetime[0] = 2.0f; // newborn: t 0
    p.lifetime[1] = 0.0f; // at its end: t 1, curve -1
    p.lifetime[2] = 1.5f; // t 0.25
    float sizes[3] = {2.0f, 2.0f, 2.0f};
    size.UpdateSizes(p, sizes, 0, 3);
    EXPECT_NEAR(2.0f, sizes[0], 1e-5f);
    // At age 1 the curve gives -1, and 2 x -1 would be a negative size, so the result stops at 0.
    EXPECT_EQ(0.0f, sizes[1]);
    EXPECT_NEAR(1.0f, sizes[2], 1e-4f); // 2 x 0.5

    SizeBySpeedModule bySpeed;
    SetLine(bySpeed.curve, 0.0f, 1.0f);
    // Speed maps to curve time as (speed - 2) / 3, held to 0 .. 1: 3.5 gives 0.5, while 1 and 8
    // fall on the two ends. The sizes start at 1, so they end up equal to the curve's value.
    bySpeed.range = Vector2f(2, 5);
    ParticleArrays moving = MakeParticlesMoving({{1, 0, 0}, {3.5f, 0, 0}, {8, 0, 0}});
    float speedSizes[3] = {1.0f, 1.0f, 1.0f};
    bySpeed.UpdateSizes(moving, speedSizes, 0, 3);
    EXPECT_NEAR(0.0f, speedSizes[0], 1e-5f);
    EXPECT_NEAR(0.5f, speedSizes[1], 1e-4f);
    EXPECT_NEAR(1.0f, speedSizes[2], 1e-5f);
    bySpeed.range = Vector2f(5, 5);
    bySpeed.CheckConsistency();
    EXPECT_FLOAT_EQ(4.999f, bySpeed.range.x);
}

TEST(UVModule, SheetPositionsAndLoadClamps)
{
    UVModule uv;
    uv.tilesX = 4;
    SetLine(uv.frameOverTime, 0.0f, 1.0f);
    ParticleArrays p = MakeParticlesMoving({{0, 0, 0}, {0, 0, 0}});
    p.lifetime[1] = 0.0f;
    // Starting from -1 tells a written 0 from an entry that was left alone.
    float frames[2] = {-1.0f, -1.0f};
    uv.UpdateFrames(p, frames, 0, 2);
    EXPECT_NEAR(0.5f, frames[0], 1e-5f);
    // At age 1 the curve reaches 1, which wraps to the start of the sheet: a frame position stays
    // below 1.
    EXPECT_NEAR(0.0f, frames[1], 1e-5f);

    // One row of four: row 2 spans 0.5 .. 0.75.
    uv.tilesX = 1;
    uv.tilesY = 4;
    uv.animationType = 1;
    uv.randomRow = false;
    uv.rowIndex = 2;
    uv.UpdateFrames(p, frames, 0, 2);
    // Row 2 of 4 begins at 0.5 and is 0.25 high; half way through the row adds 0.125. The second
    // particle wraps to the row's start.
    EXPECT_NEAR(0.625f, frames[0], 1e-5f);
    EXPECT_NEAR(0.5f, frames[1], 1e-5f);
    // Random rows: the same seed, the same row.
    uv.randomRow = true;
    p.randomSeed[1] = p.randomSeed[0];
    p.lifetime[1] = p.lifetime[0];
    uv.UpdateFrames(p, frames, 0, 2);
    EXPECT_EQ(frames[0], frames[1]);

    struct Case
    {
        float cycles;
        int rowIndex, tilesX, tilesY;
        float expectedCycles;
        int expectedRow, expectedX;
    };
    // cycles loses its fraction and is at least 1, also for NaN; rowIndex is held to 0 .. tilesY -
    // 1, so 7 with three rows becomes 2; tilesX is at least 1.
    const Case cases[] = {{2.7f, 7, 0, 3, 2.0f, 2, 1}, {0.5f, -2, 5, 1, 1.0f, 0, 5}, {NAN, 0, 1, 1, 1.0f, 0, 1}};
    for (const Case& c : cases)
    {
        UVModule loaded;
        loaded.cycles = c.cycles;
        loaded.rowIndex = c.rowIndex;
        loaded.tilesX = c.tilesX;
        loaded.tilesY = c.tilesY;
        loaded.CheckConsistency();
        EXPECT_EQ(c.expectedCycles, loaded.cycles);
        EXPECT_EQ(c.expectedRow, loaded.rowIndex);
        EXPECT_EQ(c.expectedX, loaded.tilesX);
    }
}
