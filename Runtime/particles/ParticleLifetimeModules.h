/*
 * Declares the modules that shape a particle over its life, each holding its serialized settings
 * beside the code that applies them to a range of the particle arrays. Draw-time modules change
 * arrays the caller passes in; step modules write into the particle arrays themselves. Where a
 * module has a CheckConsistency, it repairs the settings that the other methods rely on, so it
 * belongs after loading or editing and before use. The closed forms take no range and handle all
 * particles at once.
 */
#pragma once
// The optional particle modules: colour, size and sheet frame at draw time;
// rotation, velocity, force, wind and velocity limit in every step. Each
// derives its per-particle random values from the particle's seed plus its
// own offset, so a particle keeps them for its whole life.
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/particles/ParticleSystemModules.h"

struct ParticleRenderBuffers;

// Gradient time of a value in 0..1 (below 0 or NaN is 0, above 1 is 65535).
UInt16 ParticleGradientTime(float u);
// (scale, offset) mapping range.x to 0 and range.y to 1.
Vector2f RangeToScaleOffset(const Vector2f& range);

// Tints particles by age. Apply multiplies into the colours it is given, so they must already hold
// the start colour.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
    }
    void Apply(const ParticleArrays& particles, ColorRGBA32* colors, size_t first, size_t end) const;

    MinMaxGradient gradient;
};

// Tints particles by their current speed, which range maps to gradient time 0..1; speeds outside
// it take the colour at the nearer end.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
    // Must run before Apply whenever range changes, since Apply divides by its width.
    void CheckConsistency();
    void Apply(const ParticleArrays& particles, ColorRGBA32* colors, size_t first, size_t end) const;

    MinMaxGradient gradient;
    Vector2f range{0.0f, 1.0f};
};

// Scales size by a curve over age. The sizes are multiplied in place, so they have to be filled
// afresh for each draw or the factors would pile up.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
    }
    void UpdateSizes(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const;

    MinMaxCurve curve;
};

// Scales size by a curve over speed, in place like SizeModule; the two can follow each other in
// either order.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }
    void CheckConsistency();
    void UpdateSizes(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const;

    MinMaxCurve curve;
    Vector2f range{0.0f, 1.0f};
};

// Picks the place on a texture sheet that each particle shows. UpdateFrames overwrites frames, so
// earlier contents don't matter, except that an animationType other than 0 or 1 leaves them as
// they are.
class UVModule : public ParticleSystemModule
{
public:
    UVModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        // The bool takes one byte, so the stream is padded before whatever comes next.
        transfer.Align();
    }
    void CheckConsistency();
    void GetNumTiles(int& x, int& y) const
    {
        x = tilesX;
        y = tilesY;
    }
    // Sheet positions (0..1, row by row) of particles [first, end).
    void UpdateFrames(const ParticleArrays& particles, float* frames, size_t first, size_t end) const;

    MinMaxCurve frameOverTime;
    int tilesX = 1;
    int tilesY = 1;
    // 0 plays the whole sheet, 1 plays a single row.
    int animationType = 0;
    // Counts rows from 0 and is read only for animationType 1 with randomRow off.
    int rowIndex = 0;
    // CheckConsistency leaves a whole number of at least 1 here, stored as a float because it
    // multiplies the curve value.
    float cycles = 1.0f;
    bool randomRow = true;
};

// Adds a rotation rate given by a curve over age. Update feeds rotationSpeed and needs that array
// to be present; UpdateProcedural writes the finished angle to rotation instead.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
    }
    void Update(ParticleArrays& particles, size_t first, size_t end) const;
    // Closed form: adds the rotation integrated over each particle's age.
    void UpdateProcedural(ParticleArrays& particles) const;

    MinMaxCurve curve;
};

// Adds a rotation rate given by a curve over speed. It has only the stepped form, because its
// input is the current speed and not the age.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }
    void CheckConsistency();
    void Update(ParticleArrays& particles, size_t first, size_t end) const;

    MinMaxCurve curve;
    Vector2f range{0.0f, 1.0f};
};

// Adds a velocity that follows three curves over age. It goes to moduleVelocity, apart from the
// particle's own velocity, so it vanishes again when the curves return to 0.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& particles, size_t first, size_t end) const;
    // Closed form: displacement and current added velocity at each age.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                          ParticleArrays& particles) const;
    // The displacement the module can add over a lifetime of at most
    // maxLifetime, in the emitter's axes.
    void ExpandBounds(const Matrix4x4f& localToWorld, float maxLifetime, Vector3f& boxMin, Vector3f& boxMax) const;

    // One curve per axis, each with its own random value per particle.
    MinMaxCurve x, y, z;
    // When set, the curves are in world axes and are converted if the system simulates in the
    // emitter's space; when clear, the reverse holds.
    bool inWorldSpace = false;
};

// Accelerates particles by three curves over age. The effect builds up in velocity, so unlike
// VelocityModule it outlasts the force itself.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
    // Draws from the module's own generator under randomizePerFrame; one
    // system is stepped by one job at a time, so that stays deterministic.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt);
    // Closed form: the velocity and displacement gained up to each age.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                          ParticleArrays& particles) const;
    // Sets the box to the displacement the force alone can cause within maxLifetime, in the
    // emitter's axes; what boxMin and boxMax held before is lost.
    void ExpandBounds(const Matrix4x4f& localToWorld, float maxLifetime, Vector3f& boxMin, Vector3f& boxMax) const;

    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
    // Draws new random values in each step instead of keeping the particle's own. It matters only
    // for curves that use a random value, and only in Update.
    bool randomizePerFrame = false;
    // Not serialized. Each draw advances it, which is why Update is not const.
    XorShiftRandom random;
};

// One wind zone as the external-forces module sees it this frame.
struct WindZoneForce
{
    // Position and direction are in world space; Update converts them for systems that simulate
    // locally.
    Vector3f position;
    Vector3f direction;
    int mode; // 0 directional, 1 spherical
    // Read only for spherical zones; 0 or less means no effect.
    float radius;
    // Includes the pulse at the time of caching but not the module's multiplier.
    float strength;
};

// Blows particles about with the scene's wind zones. PrepareWindZones has to come first in each
// frame, as Update sees only the cached copies and does nothing when there are none;
// ReleaseWindZones frees them once the job has finished with them.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
    // Main thread: caches the active wind zones for this frame's job.
    void PrepareWindZones(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state) const;
    // Reads the particle bounds in state to skip distant spherical zones, so stale bounds could
    // leave particles without wind.
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& particles, size_t first, size_t end, float dt) const;
    // Static, because the cached zones belong to the system's state and not to the module.
    static void ReleaseWindZones(ParticleSystemRuntimeState& state);

    // Scales the strength of all zones alike; 0 switches the wind off and a negative value
    // reverses it.
    float multiplier = 1.0f;
};

// Slows particles whose total velocity exceeds a limit, either by overall speed or axis by axis.
// It corrects velocity so that its sum with moduleVelocity obeys the limit, so whatever is added
// to either after Update escapes it.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        // Two one-byte bools precede the float dampen, so the padding has to stay between them, or
        // the data would be read from the wrong place.
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    void CheckConsistency();
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleArrays& particles, size_t first, size_t end) const;

    // With separateAxis the limits are x, y and z; without it only magnitude is read.
    MinMaxCurve x, y, z, magnitude;
    bool separateAxis = false;
    // Matters only with separateAxis, since the overall speed is measured without regard to axes.
    bool inWorldSpace = false;
    // Share of the excess speed removed per step: 0 leaves the speed alone, 1 cuts it to the limit
    // at once.
    float dampen = 1.0f;
};

// Seed offsets of the modules' per-particle random values.
constexpr UInt32 kColorRandomOffset = 0x591BC05Cu;
// Each offset is different, so that one seed gives each module an unrelated value and, say, large
// particles aren't always the bright ones. The sum may wrap around, which is well defined for
// unsigned values.
constexpr UInt32 kColorBySpeedRandomOffset = 0x40EB95E4u;
constexpr UInt32 kSizeRandomOffset = 0x8D2C8431u;
constexpr UInt32 kSizeBySpeedRandomOffset = 0xF3857F6Fu;
constexpr UInt32 kUVFrameRandomOffset = 0x13740583u;
constexpr UInt32 kUVRowRandomOffset = 0xAF502044u;
constexpr UInt32 kRotationRandomOffset = 0x6AED452Eu;
constexpr UInt32 kRotationBySpeedRandomOffset = 0xDEC4AEA1u;
// Used by both the stepped and the closed form, as are the rotation and force offsets; they must
// stay shared, or a particle would follow different curves in the two.
constexpr UInt32 kVelocityRandomOffset = 0xE0FBD834u;
constexpr UInt32 kForceRandomOffset = 0x12460F3Bu;
constexpr UInt32 kClampVelocityRandomOffset = 0x13371337u;
