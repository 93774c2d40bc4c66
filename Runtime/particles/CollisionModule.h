#pragma once
// The collision module (particles bounce on up to six planes or on the
// physics world) and the sub-emitter module (other systems emitting at a
// particle's birth, collisions and death).
#include <cfloat>

#include "Runtime/camera/Camera.h"
#include "Runtime/objects/ObjectRef.h"
#include "Runtime/particles/ParticleSystemModules.h"
#include "Runtime/particles/PlaneCollisionCache.h"

class ParticleSystem;
class Transform;

// "OnParticleCollision" to the particles' game object (naming the other)
// and then to the other game object (naming the particles' one), both given
// by instance ID; a side that is gone, or goes in the first handler, ends it.
void SendParticleCollisionMessagePair(int particlesObjectID, int otherObjectID);
// The game object of the component with that instance ID, or null.
Kavra::GameObject* GameObjectOfComponentID(int componentInstanceID);

enum ParticleSubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3,
};

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxPlanes = 6;
    CollisionModule();
    static const char* GetTypeString() { return "CollisionModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(type, "type");
        static const char* const kPlaneNames[kMaxPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        for (int i = 0; i < kMaxPlanes; ++i)
            transfer.Transfer(planes[i], kPlaneNames[i]);
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }
    void CheckConsistency();
    bool CollidesWithWorld() const { return type != 0; }

    // Main thread, before the job: the planes of the resolvable slots in the
    // system's simulation space (a temporary block in the state).
    void Prepare(const ParticleSystemSettings& settings, ParticleSystemRuntimeState& state);
    // Main thread, after the job: frees the planes.
    static void Finish(ParticleSystemRuntimeState& state);
    // The collision pass of one step over the particles from first.
    void Update(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt);

    // Counters of the last update (for tests and profiling).
    struct Stats
    {
        int rays = 0;
        int cached = 0;
        int planeHits = 0;
    };
    const Stats& GetLastStats() const { return m_Stats; }
    const PlaneCollisionCache& GetCache() const { return m_Cache; }

    int type = 0;
    PPtr<Transform> planes[kMaxPlanes];
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    CameraBitField collidesWith;
    int quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;

private:
    struct Hit;
    void DetectPlanes(const ParticleSystemRuntimeState& state, const ParticleArrays& particles, size_t first,
                      Hit* hits);
    void DetectWorld(const ParticleSystemSettings& settings, const ParticleSystemRuntimeState& state,
                     const ParticleArrays& particles, size_t first, size_t windowStart, float dt, Hit* hits);
    void Respond(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt, Hit* hits);

    PlaneCollisionCache m_Cache;
    Stats m_Stats;
};

class SubModule : public ParticleSystemModule
{
public:
    static constexpr int kPerKind = 2;
    SubModule();
    static const char* GetTypeString() { return "SubModule"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        static const char* const kNames[kSubEmitterKindCount * kPerKind] = {
            "subEmitterBirth",      "subEmitterBirth1", "subEmitterCollision",
            "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
        for (int i = 0; i < kSubEmitterKindCount * kPerKind; ++i)
            transfer.Transfer(emitters[i], kNames[i]);
    }

    // Null for an empty reference or a system that is gone.
    static ParticleSystem* ResolveSubEmitter(const PPtr<ParticleSystem>& reference);
    // The resolvable systems in the order birth, birth1, collision,
    // collision1, death, death1.
    int GetSubEmitters(ParticleSystem* out[kSubEmitterKindCount * kPerKind]) const;
    // The resolvable systems of one kind, first slot first.
    int GetSubEmitters(int kind, ParticleSystem* out[kPerKind]) const;
    int CountSubEmitters(int kind) const;

    // Birth sub-emitters of the particles [first, end) over the step.
    void UpdateBirth(ParticleSystem& system, ParticleArrays& particles, size_t first, size_t end, float dt) const;

    PPtr<ParticleSystem> emitters[kSubEmitterKindCount * kPerKind];
};

// What a parent needs of one sub-emitter system during an update: a copy
// of its emission, its start lifetime and delay, its duration (the largest
// float when it loops) and the system's instance ID.
struct SubEmitterEmission
{
    EmissionModule emission;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float duration = FLT_MAX;
    int systemInstanceID = 0;
};
