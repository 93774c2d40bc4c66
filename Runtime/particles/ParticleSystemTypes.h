#pragma once
// Settings and runtime state of a particle system and the records its frame
// update passes around.
#include <cfloat>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Matrix4x4.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/objects/Transfer.h"

class ParticleSystem;
struct WindZoneForce;
struct CollisionPlane;

struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    UInt32 randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;

    void CheckConsistency();
};

// An emission recorded by a closed-form simulation.
struct ProceduralEmission
{
    float time;
    float age;
    float remainder;
    float spacingStep;
    int count;
    int rateCount;
};

// A sub-emission queued while the system's job runs, emitted on the main thread.
struct DeferredSubEmission
{
    float accumulator[2];
    Vector3f position;
    Vector3f velocity;
    int kind; // 0 birth, 1 collision, 2 death
    int index;
    int count;
    int rateCount;
    float step;
    float time;
    float delay;
};

struct ParticleSystemRuntimeState
{
    float pendingTime = 0.0f;
    float delayLeft = 0.0f;
    bool playing = false;
    bool stopped = true;
    bool stopEmitting = false;
    int rayBudget = 0;
    bool drivenBySubEmitter = false;
    bool updatingInJobs = false;
    bool supportsProcedural = true;
    bool proceduralInvalid = false;
    bool culled = false;
    double cullTime = 0.0;
    int loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
    Vector3f emitterScale{1.0f, 1.0f, 1.0f};
    Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Vector3f boundsMax{0.0f, 0.0f, 0.0f};
    float maxSize = 0.0f;
    float time = 0.0f;
    // The deferred queue of one job update: a temporary block owned by the
    // thread that allocated it (the main thread, in the prepare pass).
    DeferredSubEmission* deferredQueue = nullptr;
    int deferredCount = 0;
    int deferredCapacity = 0;
    // The frame's wind zones (temporary block, main thread allocates and frees).
    WindZoneForce* windZones = nullptr;
    int windZoneCount = 0;
    // The collision planes of one update (temporary block, main thread
    // allocates and frees) and the ray window kept between updates.
    CollisionPlane* collisionPlanes = nullptr;
    int collisionPlaneCount = 0;
    int nextRayIndex = 0;
    // Ray-budget bookkeeping: the quality last seen, and the frames skipped
    // between ray frames at quality 2.
    int lastCollisionQuality = 0;
    int raySkipInterval = 0;
    int raySkipCountdown = 0;
    DynamicArray<ProceduralEmission> proceduralEmissions{kMemParticles};
    float emitAccumulator[2] = {0.0f, 0.0f};
};

constexpr int kMaxDeferredSubEmissions = 1024;

// Frees a temporary block of the frame update (made on the main thread with
// label TempAlloc) and forgets it.
template<class T>
void FreeTemporaryBlock(T*& block, int& count)
{
    if (block)
        KAVRA_FREE(kMemTempAlloc, block);
    block = nullptr;
    count = 0;
}
