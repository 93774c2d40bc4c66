#pragma once
// The particle store of a particle system: one array per attribute, all of
// the particle count's length, plus the double-buffered collision events.
#include <cstddef>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Vector3.h"

// The per-particle record exchanged with scripts: 84 bytes, no padding.
struct ParticleScriptRecord
{
    Vector3f position;
    Vector3f velocity;
    Vector3f moduleVelocity;
    Vector3f axis;
    float rotation;
    float rotationSpeed;
    float size;
    ColorRGBA32 color;
    UInt32 randomSeed;
    float lifetime;
    float startLifetime;
    float subEmitterAccumulators[2];
};
static_assert(sizeof(ParticleScriptRecord) == 84, "scripts read the particle record as 84 bytes");
static_assert(offsetof(ParticleScriptRecord, color) == 60 &&
                  offsetof(ParticleScriptRecord, subEmitterAccumulators) == 76,
              "particle record fields sit where scripts read them");

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int colliderInstanceID;
    int componentInstanceID;
};

// What scripts receive of an event: 40 bytes.
struct ParticleCollisionEventRecord
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int colliderInstanceID;
};
static_assert(sizeof(ParticleCollisionEventRecord) == 40, "scripts read collision events as 40 bytes");

// Where a particle is in its life, 0 at birth to 1 at death; a particle
// born with no lifetime counts as just born.
inline float NormalizedParticleAge(float startLifetime, float lifetime)
{
    return startLifetime > 0.0f ? (startLifetime - lifetime) / startLifetime : 0.0f;
}

class ParticleCollisionEventBuffer
{
public:
    void AddEvent(const ParticleCollisionEvent& event);
    void SwapEventBuffers();
    size_t GetPreviousEventCount() const { return m_Events[1 - m_Current].size(); }
    void SortCurrentEvents();
    // Previous frame's events of the first run whose component resolves to
    // a game object with that instance ID; how many were written.
    int GetEventsForObject(int gameObjectInstanceID, ParticleCollisionEventRecord* out, int max) const;
    // The component instance ID of each run of the previous frame's events.
    void GetPreviousComponentRuns(DynamicArray<int>& out) const;
    void Free();

private:
    DynamicArray<ParticleCollisionEvent> m_Events[2];
    int m_Current = 0;
};

class ParticleArrays
{
public:
    static constexpr int kMaxAccumulators = 2;
    static constexpr size_t kScriptRecordSize = sizeof(ParticleScriptRecord);

    ParticleArrays();

    size_t GetCount() const { return position.size(); }
    // Every array in use to n; growth reserves exactly n, new elements are
    // not initialised.
    void Resize(size_t n);
    void AddParticle(const ParticleScriptRecord& record);
    void CopyParticle(size_t dst, size_t src);
    void SwapParticles(size_t i, size_t j);
    void EnableAxis();
    void EnableRotationSpeed();
    void SetUsesCollisionEvents(bool uses);
    void SetAccumulatorCount(int n);
    // All particles of source into this record from start (already resized).
    void CopyFrom(const ParticleArrays& source, size_t start, bool copyAxis, bool copyAccumulators);
    void SetFromScriptRecords(const ParticleScriptRecord* records, size_t n);
    void GetToScriptRecords(ParticleScriptRecord* records, size_t n) const;
    // Every array in use becomes a view of one slice of block (n particles);
    // the block stays the caller's.
    void AttachExternalBlock(void* block, size_t n);
    static size_t GetExternalBlockSize(size_t n, bool hasAxis, bool hasRotationSpeed, int accumulatorCount);
    // Whether every array in use has the particle count's length.
    bool CheckInvariants() const;

    DynamicArray<Vector3f> position;
    DynamicArray<Vector3f> velocity;
    DynamicArray<Vector3f> moduleVelocity;
    DynamicArray<Vector3f> axis;
    DynamicArray<float> rotation;
    DynamicArray<float> rotationSpeed;
    DynamicArray<float> size;
    DynamicArray<ColorRGBA32> color;
    DynamicArray<UInt32> randomSeed;
    DynamicArray<float> lifetime;
    DynamicArray<float> startLifetime;
    DynamicArray<float> subEmitterAccumulators[kMaxAccumulators];
    ParticleCollisionEventBuffer collisionEvents;
    bool hasAxis = false;
    bool hasRotationSpeed = false;
    bool usesCollisionEvents = false;
    int accumulatorCount = 0;

private:
    template<class F>
    void ForEachArray(F&& f);
    // Every attribute in use of particle i from the record.
    void SetRecordAt(size_t i, const ParticleScriptRecord& record);
};
