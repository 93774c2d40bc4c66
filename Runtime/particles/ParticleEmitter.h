#pragma once
// The legacy particle emitter: a flat array of particles on one game object
// that its emitter fills every frame; the animator, the world collider and
// the renderer beside it age, bounce and draw them. Every emitter sits in
// one global list that the player loop updates once per frame.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Matrix3x3.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/particles/ParticleRandom.h"

struct LegacyParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // seconds left; dead at 0 or less
    float startEnergy;
    ColorRGBA32 color;
};

// The record scripts read and write: 60 bytes, degrees and float colours.
struct LegacyParticleScriptRecord
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(LegacyParticleScriptRecord) == 60, "scripts read legacy particles as 60 bytes");

// No emitter ever holds more particles (4 vertices each fit one 16-bit draw).
constexpr int kMaxLegacyParticles = 16250;

typedef DynamicArray<LegacyParticle> LegacyParticleArray;

struct LegacyParticleInfo
{
    Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Vector3f boundsMax{0.0f, 0.0f, 0.0f};
    float emittedSizeBound = 0.0f;
    float animatedSizeBound = 0.0f;
    float energyBound = 0.0f;
    bool worldSpace = false;
    bool emittedEver = false;
    bool emitting = false;

    LegacyParticleInfo() { SetBoundsEmpty(); }
    void SetBoundsEmpty();
    void GrowBounds(const Vector3f& p)
    {
        boundsMin = Min(boundsMin, p);
        boundsMax = Max(boundsMax, p);
    }
};

// The xorshift-128 generator of one legacy particle class, re-seeded after
// every level load so that each level starts with the same sequences.
class LegacyParticleRandom
{
public:
    explicit LegacyParticleRandom(UInt32 seed) : m_Seed(seed), m_Random(seed) {}
    void Reseed() { m_Random.SetSeed(m_Seed); }
    UInt32 Next() { return m_Random.Draw(); }
    float NextFloat() { return m_Random.U(); }
    UInt32 NextBelow(UInt32 n) { return n == 0 ? 0u : Next() % n; }

private:
    UInt32 m_Seed;
    XorShiftRandom m_Random;
};

// Float colour to bytes: 255 above 1, else rounded with negatives at 0.
ColorRGBA32 LegacyParticleColor(const ColorRGBAf& c);

class ParticleEmitter : public Kavra::Component
{
    DECLARE_ABSTRACT_OBJECT_CLASS(ParticleEmitter, Kavra::Component, 88)
    DECLARE_OBJECT_SERIALIZE(ParticleEmitter)
public:
    ParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~ParticleEmitter() override;
    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

    void FinishLoad(int mode) override;
    void Deactivate(int operation) override;

    // One frame of this emitter: emission, then the animator, the collider
    // and the renderer beside it.
    void Update(float dt);
    void EmitForFrame(float dt);
    // Appends count zeroed particles (up to the limit) and lets the concrete
    // emitter set them up; inverseDelta scales the emitter's own motion.
    void EmitParticles(UInt32 count, float inverseDelta);
    void EmitParticle(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                      const ColorRGBA32& color, float rotationDegrees, float angularVelocityDegrees);
    void ResetEmitterPosition();
    void ClearParticles();
    // Script records: out-of-range reads are refused with an error.
    bool GetParticles(LegacyParticleScriptRecord* out, int first, int count) const;
    void SetParticles(const LegacyParticleScriptRecord* records, int count);

    void SetEmit(bool emit);
    bool GetEmit() const { return m_Emit; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool GetEnabled() const { return m_Enabled; }
    bool IsInUpdateList() const { return m_ListIndex >= 0; }

    LegacyParticleArray& GetParticleArray() { return m_Particles; }
    const LegacyParticleArray& GetParticleArray() const { return m_Particles; }
    LegacyParticleInfo& GetInfo() { return m_Info; }
    const LegacyParticleInfo& GetInfo() const { return m_Info; }
    float GetEmissionRemainder() const { return m_EmissionRemainder; }

    // Settings (serialized).
    bool m_Enabled = true;
    bool m_Emit = true;
    float minSize = 0.1f;
    float maxSize = 0.1f;
    float minEnergy = 3.0f;
    float maxEnergy = 3.0f;
    float minEmission = 50.0f;
    float maxEmission = 50.0f;
    Vector3f worldVelocity{0.0f, 0.0f, 0.0f};
    Vector3f localVelocity{0.0f, 0.0f, 0.0f};
    Vector3f rndVelocity{0.0f, 0.0f, 0.0f};
    float emitterVelocityScale = 0.05f;
    Vector3f tangentVelocity{0.0f, 0.0f, 0.0f};
    float angularVelocity = 0.0f;
    float rndAngularVelocity = 0.0f;
    bool rndRotation = false;
    bool useWorldSpace = true;
    bool m_OneShot = false;

protected:
    // Gives the particles from first on their start values (and grows the
    // bounds by each).
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& emitterVelocity,
                                const Matrix3x3f& rotation, size_t first) = 0;
    void InitParticleEnergy(LegacyParticleRandom& random, LegacyParticle& p, float frameDelta) const;
    // The common tail of every new particle: position base, random velocity
    // inside the ellipsoid, rotation, angular velocity, colour and size.
    void InitPositionBase(LegacyParticleRandom& random, LegacyParticle& p, const Vector3f& emitterVelocity,
                          float frameDelta) const;
    void AddRandomVelocity(LegacyParticleRandom& random, LegacyParticle& p, const Matrix3x3f& rotation) const;
    void InitRotationAndSize(LegacyParticleRandom& random, LegacyParticle& p) const;
    static float FrameDelta();

    Vector3f m_CurrentEmitterPosition{0.0f, 0.0f, 0.0f};
    Vector3f m_PreviousEmitterPosition{0.0f, 0.0f, 0.0f};
    LegacyParticleArray m_Particles{kMemParticles};
    LegacyParticleInfo m_Info;

private:
    void ComputeEmitterMotion(float inverseDelta, Vector3f& velocity, Matrix3x3f& rotation);
    void SetInUpdateList(bool on);
    bool IsActiveInHierarchy() const;
    void Reserve(size_t count);

    float m_EmissionRemainder = 0.0f;
    bool m_FirstFrame = true;
    int m_ListIndex = -1;
    friend void UpdateAllParticleEmitters(float dt);
};

template<class TransferFunction>
void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    transfer.Transfer(m_Emit, "m_Emit", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(minSize, "minSize", kDebugPropertyMask);
    transfer.Transfer(maxSize, "maxSize", kDebugPropertyMask);
    transfer.Transfer(minEnergy, "minEnergy", kDebugPropertyMask);
    transfer.Transfer(maxEnergy, "maxEnergy", kDebugPropertyMask);
    transfer.Transfer(minEmission, "minEmission", kDebugPropertyMask);
    transfer.Transfer(maxEmission, "maxEmission", kDebugPropertyMask);
    transfer.Transfer(worldVelocity, "worldVelocity", kDebugPropertyMask);
    transfer.Transfer(localVelocity, "localVelocity", kDebugPropertyMask);
    transfer.Transfer(rndVelocity, "rndVelocity", kDebugPropertyMask);
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity", kDebugPropertyMask);
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity", kDebugPropertyMask);
    transfer.Transfer(rndRotation, "rndRotation", kDebugPropertyMask);
    transfer.Transfer(useWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

// The frame's update of every listed emitter (below 1e-4 s nothing runs).
void UpdateAllParticleEmitters(float dt);
size_t GetParticleEmitterCount();
// The generators of the legacy classes start their sequences again.
void ReseedLegacyParticleRandoms();
LegacyParticleRandom& GetParticleEmitterRandom();
LegacyParticleRandom& GetEllipsoidEmitterRandom();
LegacyParticleRandom& GetMeshEmitterRandom();
LegacyParticleRandom& GetParticleAnimatorRandom();
