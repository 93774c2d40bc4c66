// Emission counts, the modules' load-time clamps, playback states, prewarm,
// the raycast budget and the job update's determinism across worker counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Object.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/ParticleSystemUpdate.h"
#include "Runtime/particles/WindZone.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/tests/RecordingGfxDevice.h"

namespace
{
// Called at the start of many tests in one process, so both registrations are run again and again
// and have to accept that.
void EnsureParticleClasses()
{
    RegisterParticleClasses();
    EnsureMeshClassesRegistered();
}

// Systems made by a test, destroyed with their game objects when it ends.
class Systems
{
public:
    Systems() { EnsureParticleClasses(); }
    ~Systems()
    {
        // Instance ids are kept rather than pointers because a test may already have destroyed an
        // object, directly or along with its parent. The lookup then finds nothing and the id is
        // skipped.
        for (int id : m_IDs)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
    }
    // The reference stays valid while the game object lives, at the latest until this Systems
    // ends. With playOnAwake false, the caller gets a stopped and empty system.
    ParticleSystem& Make(UInt32 seed = 1, bool playOnAwake = false)
    {
        Kavra::GameObject* go = CreateGameObject("particles");
        m_IDs.push_back(go->GetInstanceID());
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ParticleSystem::kClassID));
        system->GetSettings().randomSeed = seed;
        system->GetSettings().playOnAwake = playOnAwake;
        // The random streams are set up again here because the seed was changed after the
        // component had been created.
        system->ResetRandomSeeds();
        if (!playOnAwake)
        {
            // Added to an active object it played at once; back to a new system's state.
            system->Stop();
            system->Clear();
        }
        return *system;
    }

private:
    std::vector<int> m_IDs;
};

template<class T>
DynamicArray<UInt8> WriteBytes(T& object)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    object.Transfer(writer);
    // The cached writer has to be completed before bytes is returned; until then the array may
    // lack what is still held in the cache.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template<class T>
void ReadBytes(T& object, DynamicArray<UInt8>& bytes)
{
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(0);
    // The whole array is offered to the reader, from 0 to its size. Nothing here calls
    // CheckConsistency, so a test of load-time clamps either calls it or relies on Transfer doing
    // the work.
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.Transfer(reader);
    reader.GetCachedReader().End();
}

void RunFrames(int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
    {
        // Each update is followed by its finish, so no frame's jobs are left running when this
        // returns and tests can read the arrays directly.
        UpdateAllParticleSystems(dt);
        FinishParticleSystems();
    }
}
} // namespace

TEST(EmissionModule, RateOverTimeAccumulatesFractions)
{
    EmissionModule emission;
    emission.rate.SetScalar(10.0f);
    // The fraction left by rate over time is carried in element 1. A step adds 10 x 0.033 = 0.33,
    // so the fourth step reaches 1.32 and gives one particle; after 30 steps 9.9 has become 9
    // particles and a rest of 0.9.
    float accumulator[2] = {0.0f, 0.0f};
    std::vector<int> counts;
    int total = 0;
    float t = 0.0f;
    for (int step = 0; step < 30; ++step)
    {
        const int n = emission.Emit(accumulator, Vector3f(0, 0, 0), t, t + 0.033f, 0.033f, 5.0f).total;
        t += 0.033f;
        if (step < 4)
            counts.push_back(n);
        total += n;
    }
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), counts);
    EXPECT_EQ(9, total);
    EXPECT_NEAR(0.9f, accumulator[1], 1e-3f);
}

TEST(EmissionModule, WrappingStepFiresBurstsAtBothEnds)
{
    EmissionModule emission;
    emission.rate.SetScalar(0.0f);
    emission.m_BurstCount = 4;
    const float times[4] = {0.05f, 4.95f, 5.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
    {
        emission.burstTime[i] = times[i];
        // Counts 1, 2, 4 and 8 make the total tell which bursts fired: 7 means the first three,
        // and the burst at 2 would have added 8.
        emission.burstCount[i] = UInt16(1 << i);
    }
    float accumulator[2] = {0.0f, 0.0f};
    // [0, 0.1) and [4.9, 5.0001): bursts 0, 1 and 2, not the one at 2.
    EXPECT_EQ(1 + 2 + 4, emission.Emit(accumulator, Vector3f(0, 0, 0), 4.9f, 0.1f, 0.2f, 5.0f).total);
    // Rate over distance with the emitter at rest emits nothing, bursts neither.
    emission.m_Type = 1;
    // A rate above zero, so the expected 0 comes from the emitter's zero velocity and not from the
    // rate left over above.
    emission.rate.SetScalar(50.0f);
    EXPECT_EQ(0, emission.Emit(accumulator, Vector3f(0, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f).total);
    // A huge amount stays a defined count.
    const int huge = emission.Emit(accumulator, Vector3f(1e30f, 0, 0), 0.0f, 1.0f, 1.0f, 5.0f).total;
    // 1e30 times the rate is far beyond an int, and converting such a float directly would be
    // undefined; the amount has to be limited first.
    EXPECT_GT(huge, 0);
}

TEST(ParticleModules, LoadTimeClamps)
{
    EmissionModule emission;
    emission.m_BurstCount = 200;
    emission.burstTime[1] = -3.0f;
    emission.rate.SetScalar(-1.0f);
    emission.rate.SetState(1);
    // The bad values go through stored bytes, so they reach loaded the way they would from a file.
    DynamicArray<UInt8> bytes = WriteBytes(emission);
    // minMaxState of the rate curve sits after scalar, two curves; patch it to 7.
    EmissionModule loaded;
    ReadBytes(loaded, bytes);
    loaded.CheckConsistency();
    // Four is the number of bursts a module has room for, as the wrapping test above fills it; a
    // larger stored count would run past the arrays.
    EXPECT_EQ(4, loaded.m_BurstCount);
    EXPECT_EQ(0.0f, loaded.burstTime[1]);
    EXPECT_EQ(0.0f, loaded.rate.GetScalar());

    InitialModule initial;
    initial.maxNumParticles = -5;
    initial.startLifetime.SetScalar(0.0f);
    initial.startSize.SetScalar(-2.0f);
    initial.CheckConsistency();
    EXPECT_EQ(0, initial.maxNumParticles);
    // A start lifetime of 0 is raised to 0.05, which keeps the age of a particle dividable by its
    // lifetime; maximum count and size may be 0.
    EXPECT_FLOAT_EQ(0.05f, initial.startLifetime.GetScalar());
    EXPECT_EQ(0.0f, initial.startSize.GetScalar());

    ParticleSystemSettings settings;
    settings.lengthInSec = 0.0f;
    settings.startDelay = -1.0f;
    settings.CheckConsistency();
    // A loop length of 0 would make wrapping the time meaningless, so it is raised to 0.1, while a
    // delay may be 0.
    EXPECT_FLOAT_EQ(0.1f, settings.lengthInSec);
    EXPECT_EQ(0.0f, settings.startDelay);
}

TEST(ParticleModules, StoredCurveModeOutsideTheRangeIsClamped)
{
    MinMaxCurve curve;
    DynamicArray<UInt8> bytes = WriteBytes(curve);
    // The mode is the SInt16 before the final padding.
    const size_t at = bytes.size() - 4;
    const SInt16 bad = 11;
    std::memcpy(bytes.data() + at, &bad, 2);
    MinMaxCurve loaded;
    ReadBytes(loaded, bytes);
    // No CheckConsistency is called on this path, so the clamp must happen inside Transfer itself.
    EXPECT_EQ(kMMCTwoConstants, loaded.GetState());
}

TEST(ParticleSystem, PlaybackStates)
{
    Systems systems;
    ParticleSystem& ps = systems.Make();
    EXPECT_TRUE(ps.IsStopped());
    EXPECT_FALSE(ps.IsPaused());
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_FALSE(ps.IsAlive());

    // Play, Pause, Play continues.
    ps.Play();
    RunFrames(10, 0.05f);
    const float t = ps.GetTime();
    // Ten frames of 0.05 s. The paused frames further down add nothing, so one more frame after
    // Play gives 0.55 and not 0.7.
    EXPECT_NEAR(0.5f, t, 1e-4f);
    ps.Pause();
    EXPECT_TRUE(ps.IsPaused());
    RunFrames(3, 0.05f);
    ps.Play();
    EXPECT_EQ(t, ps.GetTime());
    RunFrames(1, 0.05f);
    EXPECT_NEAR(0.55f, ps.GetTime(), 1e-4f);

    // Play, Stop, Play restarts from 0 with the delay armed again.
    ps.SetStartDelay(1.0f);
    ps.Stop();
    // Stop ends emission, but the system still counts as playing; the test after this one shows it
    // leaving that state once its last particle has died.
    EXPECT_TRUE(ps.IsPlaying());
    const int before = ps.GetParticleCount();
    RunFrames(2, 0.05f);
    EXPECT_LE(ps.GetParticleCount(), before); // stopped systems emit nothing
    ps.Play();
    // Play after Stop starts again from 0, unlike Play after Pause, which keeps the time.
    EXPECT_EQ(0.0f, ps.GetTime());
    // Half a second of frames is less than the delay of 1 s, so the system's time has not begun to
    // move.
    RunFrames(10, 0.05f);
    EXPECT_EQ(0.0f, ps.GetTime()); // the delay eats the first second

    // Simulate leaves the system paused.
    ps.Simulate(0.2f, false);
    EXPECT_TRUE(ps.IsPaused());
}

TEST(ParticleSystem, StoppedSystemStopsPlayingWhenItsLastParticleDies)
{
    Systems systems;
    ParticleSystem& ps = systems.Make();
    ps.GetSettings().looping = false;
    ps.GetSettings().lengthInSec = 0.5f;
    ps.GetInitialModule().startLifetime.SetScalar(0.2f);
    ps.GetEmissionModule().rate.SetScalar(100.0f);
    ps.Play();
    // 0.6 s in, emission has ended at 0.5 s, but particles born just before that live until about
    // 0.7 s; this is why some are still expected here.
    RunFrames(12, 0.05f);
    EXPECT_TRUE(ps.GetState().stopEmitting);
    EXPECT_GT(ps.GetParticleCount(), 0);
    // These frames lead to 1.1 s, well past the last death, so the system must have left the
    // active list, which index -1 stands for.
    RunFrames(10, 0.05f);
    EXPECT_EQ(0, ps.GetParticleCount());
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_EQ(-1, ps.GetActiveListIndex());
}

TEST(ParticleSystem, PrewarmStartsInsideTheLastLifetimeOfALoop)
{
    Systems systems;
    ParticleSystem& ps = systems.Make();
    ps.GetSettings().lengthInSec = 5.0f;
    ps.GetSettings().prewarm = true;
    ps.GetInitialModule().startLifetime.SetScalar(2.0f);
    ps.GetEmissionModule().rate.SetScalar(10.0f);
    float simulate = 0.0f;
    // The start is one lifetime before the end of the loop: 5 - 2 = 3, with 2 s left to simulate.
    // A particle born any earlier would be dead by the loop's end.
    ASSERT_TRUE(ps.CalculateSimulationStart(0.0f, simulate));
    EXPECT_FLOAT_EQ(3.0f, ps.GetTime());
    EXPECT_FLOAT_EQ(2.0f, simulate);

    // Playing it runs those two seconds at once: particles of up to 2 s age.
    ps.Play();
    EXPECT_TRUE(ps.IsPlaying());
    EXPECT_GT(ps.GetParticleCount(), 10);
    // 10 per second over 2 s gives 20 particles; the one extra allows for a particle on the
    // boundary.
    EXPECT_LE(ps.GetParticleCount(), 21);

    // Not looping: nothing to prewarm.
    ParticleSystem& once = systems.Make();
    once.GetSettings().prewarm = true;
    once.GetSettings().looping = false;
    once.Play();
    EXPECT_EQ(0, once.GetParticleCount());
}

TEST(ParticleSystem, ScriptEmitAndRecords)
{
    Systems systems;
    ParticleSystem& ps = systems.Make();
    ps.GetInitialModule().maxNumParticles = 5;
    ps.Emit(8);
    // Eight were asked for, but the maximum of 5 cuts the number down.
    EXPECT_EQ(5, ps.GetParticleCount());
    EXPECT_TRUE(ps.IsPlaying());
    // Emitting from a stopped system makes it play so that the particles move and age, while its
    // own emission stays off.
    EXPECT_TRUE(ps.GetState().stopEmitting);
    ps.Emit(0);
    ps.Emit(-3);
    EXPECT_EQ(5, ps.GetParticleCount());

    std::vector<ParticleScriptRecord> records(3);
    // The result is the number of records written, here limited by the room for 3 although five
    // particles live.
    EXPECT_EQ(3, ps.GetParticles(records.data(), 3));
    records[1].lifetime = -1.0f;  // dies on the way in
    records[2].lifetime = 100.0f; // limited to its start lifetime
    // The records replace the live particles: three go in, the one with negative lifetime drops
    // out, and two remain of the earlier five.
    ps.SetParticles(records.data(), 3, -1);
    EXPECT_EQ(2, ps.GetParticleCount());
    for (int i = 0; i < 2; ++i)
        EXPECT_LE(ps.GetParticles().lifetime[i], ps.GetParticles().startLifetime[i]);
    EXPECT_TRUE(ps.GetParticles().CheckInvariants());

    ps.SetMaxParticles(-4);
    EXPECT_EQ(0, ps.GetMaxParticles());
    ps.SetStartColor(ColorRGBAf(2.0f, -1.0f, 0.5f, NAN));
    const ColorRGBAf c = ps.GetStartColor();
    EXPECT_EQ(1.0f, c.r);
    EXPECT_EQ(0.0f, c.g);
    // The start colour is kept in 8 bits per channel, so 0.5 x 255 = 127.5 rounds to 128 and reads
    // back slightly above 0.5. Values outside 0 .. 1 stop at the ends, and NaN becomes 0.
    EXPECT_FLOAT_EQ(128 / 255.0f, c.b);
    EXPECT_EQ(0.0f, c.a);
}

TEST(ParticleSystem, RaycastBudgetSplitsWithTheRemainderToTheFirst)
{
    ParticleRaycastShare shares[4];
    // Three systems want 100 rays each out of 200. The whole division gives 66 each with 2 left
    // over, and the first gets these, making 68. The fourth, whose flag is false, gets none and
    // does not count in the division.
    for (int i = 0; i < 3; ++i)
        shares[i] = {true, 1, 100, 0};
    shares[3] = {false, 1, 100, 0};
    SplitParticleRaycastBudget(shares, 4, 200);
    EXPECT_EQ(68, shares[0].budget);
    EXPECT_EQ(66, shares[1].budget);
    EXPECT_EQ(66, shares[2].budget);
    EXPECT_EQ(0, shares[3].budget);
    // Quality 0 takes every particle's ray, outside the shared budget.
    ParticleRaycastShare own = {true, 0, 40, 0};
    SplitParticleRaycastBudget(&own, 1, 10);
    EXPECT_EQ(40, own.budget);
}

TEST(ParticleSystem, FrameWithATinyDeltaRunsNothingAndScriptCallsFinishEveryJob)
{
    Systems systems;
    ParticleSystem& ps = systems.Make();
    ps.Play();
    // The step is too small to simulate, so no job is started and the time stays exactly 0.
    UpdateAllParticleSystems(5e-5f);
    EXPECT_FALSE(AreParticleJobsPending());
    EXPECT_EQ(0.0f, ps.GetTime());

    CreateJobScheduler(3);
    // There is no FinishParticleSystems after this update on purpose: the jobs may still be
    // running when the script call below comes in.
    UpdateAllParticleSystems(0.05f);
    // A script call waits for the jobs and finishes the system at once; the
    // plain getters below read only after it.
    ParticleScriptRecord record = {};
    ps.GetParticles(&record, 1);
    EXPECT_EQ(ps.GetParticleCount(), int(ps.GetParticles().GetCount()));
    // SetTime is a second script call; setting the time to its own value changes nothing else, and
    // afterwards no job or deferred queue may remain.
    ps.SetTime(ps.GetTime());
    EXPECT_FALSE(AreParticleJobsPending());
    EXPECT_FALSE(ps.GetState().updatingInJobs);
    EXPECT_EQ(nullptr, ps.GetState().deferredQueue);
    // The scheduler goes after the checks that nothing is pending, since a running job would still
    // need its workers.
    DestroyJobScheduler();
}

namespace
{
// Writes key 0 of each curve, which has to exist already; the value used then lies between lo and
// hi.
void SetRandomConstants(MinMaxCurve& curve, float lo, float hi)
{
    curve.GetMinCurve().GetKey(0).value = lo;
    curve.GetMaxCurve().GetKey(0).value = hi;
    curve.SetState(kMMCTwoConstants);
}

// Arrays of several systems after N frames of the job update, as bytes.
std::vector<UInt8> SimulateWithWorkers(int workers)
{
    CreateJobScheduler(workers);
    std::vector<UInt8> bytes;
    {
        // The systems live in this inner block so that they are destroyed while the scheduler
        // still exists; it is taken down right after the block.
        Systems systems;
        std::vector<ParticleSystem*> list;
        for (int i = 0; i < 6; ++i)
        {
            // Seeds 100 to 105 are the same in every run, so the number of workers is the one
            // thing that differs between two calls.
            ParticleSystem& ps = systems.Make(100 + i);
            ps.GetEmissionModule().rate.SetScalar(200.0f + 50.0f * i);
            ps.GetEmissionModule().m_BurstCount = 1;
            ps.GetEmissionModule().burstTime[0] = 0.5f;
            ps.GetInitialModule().startLifetime.GetMaxCurve().GetKey(0).value = 0.5f;
            ps.GetInitialModule().startLifetime.GetMinCurve().GetKey(0).value = 1.5f;
            ps.GetInitialModule().startLifetime.SetState(kMMCTwoConstants);
            ps.GetInitialModule().startSpeed.SetScalar(3.0f);
            ps.GetSettings().lengthInSec = 1.0f;
            // Per-step modules, one with its own per-frame random stream.
            ps.GetForceModule().SetEnabled(i % 2 == 0);
            SetRandomConstants(ps.GetForceModule().x, -2.0f, 2.0f);
            ps.GetForceModule().randomizePerFrame = i == 2;
            ps.GetVelocityModule().SetEnabled(i % 3 == 0);
            SetRandomConstants(ps.GetVelocityModule().z, 0.0f, 1.0f);
            ps.GetClampVelocityModule().SetEnabled(i >= 3);
            ps.GetClampVelocityModule().magnitude.SetScalar(2.5f);
            ps.GetClampVelocityModule().dampen = 0.3f;
            ps.GetRotationModule().SetEnabled(i == 1 || i == 4);
            SetRandomConstants(ps.GetRotationModule().curve, 0.0f, 3.0f);
            ps.GetRotationBySpeedModule().SetEnabled(i == 5);
            // The rotation modules add their rate only when the arrays carry rotation speeds, so
            // these are enabled before playing starts.
            ps.EnableRotationSpeeds();
            ps.Play();
            list.push_back(&ps);
        }
        // 40 frames of 1/30 s are about 1.33 s, longer than the loop of 1 s, so the burst at 0.5
        // fires and the time wraps once.
        RunFrames(40, 1.0f / 30.0f);
        for (ParticleSystem* ps : list)
        {
            const ParticleArrays& p = ps->GetParticles();
            // Copies the raw memory of an array, so the later comparison is bit for bit and even a
            // difference in the last digit of a float counts.
            auto append = [&bytes](const auto& array) {
                const UInt8* b = reinterpret_cast<const UInt8*>(array.data());
                bytes.insert(bytes.end(), b, b + array.size() * sizeof(array[0]));
            };
            append(p.position);
            append(p.velocity);
            append(p.size);
            append(p.color);
            append(p.randomSeed);
            append(p.lifetime);
            append(p.startLifetime);
            append(p.rotation);
        }
    }
    DestroyJobScheduler();
    return bytes;
}
} // namespace

TEST(ParticleSystem, FixedSeedGivesTheSameArraysWithAndWithoutWorkers)
{
    EnsureParticleClasses();
    const std::vector<UInt8> alone = SimulateWithWorkers(0);
    const std::vector<UInt8> threaded = SimulateWithWorkers(7);
    // Guards the comparison below, which two empty results would pass as well.
    ASSERT_GT(alone.size(), 1000u);
    EXPECT_TRUE(alone == threaded);
}

TEST(ParticleSystemRenderer, MeshCacheTakesUsableMeshesInSlotOrder)
{
    Systems systems;
    ParticleSystem& ps = systems.Make();
    ParticleSystemRenderer* renderer = ps.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    ASSERT_NE(nullptr, renderer) << "the system brings its renderer";
    auto makeMesh = [](int submeshes) {
        Mesh* mesh = NewObjectFromCode<Mesh>();
        mesh->FinishLoad(kFinishLoadCreated);
        const Vector3f v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->SetVertices(v, 3);
        // The submesh count is set before the indices, because the loop below addresses the
        // submeshes by number.
        mesh->SetSubMeshCount(size_t(submeshes));
        const UInt32 tri[3] = {0, 1, 2};
        for (int s = 0; s < submeshes; ++s)
            mesh->SetIndices(tri, 3, size_t(s), kPrimitiveTopologyTriangles, 0);
        return mesh;
    };
    Mesh* single = makeMesh(1);
    Mesh* twoParts = makeMesh(2);
    // Four slots are given: none, the single mesh, the one with two parts, none. Unusable slots
    // leave no gap in the cache, so the mesh of the second slot is found at index 0 and index 1 is
    // empty.
    renderer->SetMeshReferences(PPtr<Mesh>(), PPtr<Mesh>(single->GetInstanceID()),
                                PPtr<Mesh>(twoParts->GetInstanceID()), PPtr<Mesh>());
    EXPECT_EQ(single, renderer->GetCachedMesh(0));
    EXPECT_EQ(nullptr, renderer->GetCachedMesh(1)) << "a mesh of two submeshes is not cached";
    // The cache hands out plain pointers, so it has to notice the deletion; otherwise index 0
    // would point at freed memory.
    DestroyObjectImmediate(single, true);
    EXPECT_EQ(nullptr, renderer->GetCachedMesh(0)) << "a deleted mesh leaves the cache";
    // Systems destroys game objects only, so a test has to delete the meshes it makes.
    DestroyObjectImmediate(twoParts, true);

    // Loaded values out of range.
    renderer->SetMaxParticleSize(-1.0f);
    renderer->CheckConsistency();
    EXPECT_EQ(0.0f, renderer->GetMaxParticleSize());
}

namespace
{
// Keeps every drawn chunk of particle quads.
class ParticleQuadRecorder : public DynamicVBO
{
public:
    // Lends the caller room for maxVertices in m_Chunk. The pointer holds until the next request,
    // which may reallocate the vector; the index pointer is left alone.
    bool GetChunkImpl(uint32_t, int maxVertices, int, int, void** vertices, void**) override
    {
        m_Chunk.assign(size_t(maxVertices), ParticleQuadVertex());
        *vertices = m_Chunk.data();
        return true;
    }
    // Cuts the chunk to the vertices really written. This has to come before DrawChunk, which
    // would otherwise store the unused rest as quads at the origin.
    void ReleaseChunk(int vertices, int) override { m_Chunk.resize(size_t(vertices)); }
    // Stores a copy, so the same chunk can be lent out again for the next draw.
    void DrawChunk(const ChannelBindings&) override { draws.push_back(m_Chunk); }
    // The centres of the quads of one draw.
    std::vector<Vector3f> Centres(size_t draw) const
    {
        std::vector<Vector3f> out;
        const std::vector<ParticleQuadVertex>& q = draws[draw];
        // Four vertices in a row form one quad, and their mean is its centre whatever the size or
        // rotation; a last incomplete group is left out.
        for (size_t i = 0; i + 3 < q.size(); i += 4)
            out.push_back((q[i].position + q[i + 1].position + q[i + 2].position + q[i + 3].position) * 0.25f);
        return out;
    }
    std::vector<std::vector<ParticleQuadVertex>> draws;

private:
    std::vector<ParticleQuadVertex> m_Chunk;
};

class ParticleQuadDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* GetDynamicVBO() override { return &vbo; }
    // The matrix is stored and handed back unchanged, so code that reads the view gets what was
    // set, or the identity at first.
    void SetViewMatrix(const Matrix4x4f& m) override { m_View = m; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    ParticleQuadRecorder vbo;

private:
    Matrix4x4f m_View = Matrix4x4f::identity;
};

// Particles at rest at the given positions.
void PlaceParticles(ParticleSystem& ps, std::initializer_list<Vector3f> positions)
{
    // Raised before emitting so that the maximum cannot cut the number of particles the test asks
    // for.
    ps.GetInitialModule().maxNumParticles = 100;
    ps.Emit(int(positions.size()));
    ParticleArrays& p = ps.GetParticles();
    // A failed ASSERT leaves this helper alone and not the calling test, but it does prevent the
    // writes past the arrays below.
    ASSERT_EQ(positions.size(), p.GetCount());
    size_t i = 0;
    for (const Vector3f& v : positions)
    {
        p.position[i] = v;
        p.velocity[i] = p.moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
        ++i;
    }
}

bool HasCentre(const std::vector<Vector3f>& centres, const Vector3f& v)
{
    // Looks through the centres in any order, since sorting may have moved the quads.
    for (const Vector3f& c : centres)
        if (Magnitude(c - v) < 1e-4f)
            return true;
    return false;
}
} // namespace

TEST(ParticleSystemRenderer, ChildSystemsWithoutARendererAreDrawnInTheParentsDraw)
{
    Systems systems;
    ParticleQuadDevice device;
    // The device is a local of this test and the global pointer is not its owner, so the pointer
    // is set back to null at the end.
    SetGfxDevice(&device);
    ParticleSystem& parent = systems.Make();
    ParticleSystem& child = systems.Make();
    ParticleSystem& ownRenderer = systems.Make();
    ParticleSystem& underOwnRenderer = systems.Make();
    Transform& parentTransform = parent.GetGameObject().GetTransform();
    parentTransform.SetPosition(Vector3f(10.0f, 0.0f, -20.0f));
    child.GetGameObject().GetTransform().SetParent(&parentTransform, false);
    // With the parent at (10, 0, -20), this puts the child at (10, 5, -20) in the world.
    child.GetGameObject().GetTransform().SetLocalPosition(Vector3f(0.0f, 5.0f, 0.0f));
    ownRenderer.GetGameObject().GetTransform().SetParent(&parentTransform, false);
    // Below a system that draws itself: drawn with that one, not with the root.
    underOwnRenderer.GetGameObject().GetTransform().SetParent(&ownRenderer.GetGameObject().GetTransform(), false);
    for (ParticleSystem* renderless : {&child, &underOwnRenderer})
        DestroyObjectImmediate(renderless->GetGameObject().QueryComponent<ParticleSystemRenderer>(), true);
    // These two systems keep positions in their own local space, so each needs its own transform
    // before they can share one draw.
    parent.GetSettings().moveWithTransform = true;
    child.GetSettings().moveWithTransform = true;
    PlaceParticles(parent, {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    PlaceParticles(child, {{0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 3.0f, 0.0f}});
    PlaceParticles(ownRenderer, {{7.0f, 7.0f, 7.0f}});
    PlaceParticles(underOwnRenderer, {{8.0f, 8.0f, 8.0f}});
    const std::vector<Vector3f> parentBefore(parent.GetParticles().position.begin(),
                                             parent.GetParticles().position.end());

    ParticleSystemRenderer* renderer = parent.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    // Two of the parent and three of the child. The walk stops at the system with its own
    // renderer, so neither its particle nor the one below it is counted.
    ASSERT_EQ(5u, ParticleSystemRenderer::CountParticlesRecursive(parent));
    StackAllocator* temp = GetThreadTempAllocator();
    // Baselines taken just before the draw: whatever it takes from the temporary allocator or the
    // default heap has to be returned by the end. A thread may have no temporary allocator, hence
    // the test for null.
    const size_t tempBefore = temp ? temp->GetUsedBytes() : 0;
    const size_t heapBefore = MemoryManager::Instance().GetAllocationCount(kMemDefault);
    // Sorting is switched on so that the draw has a reason to reorder; the check on the live
    // positions further down would otherwise prove little.
    renderer->SetSortMode(kParticleSortDistance);
    ChannelBindings channels;
    EXPECT_EQ(1, renderer->RenderSystem(parent, channels, nullptr, 5));
    ASSERT_EQ(1u, device.vbo.draws.size());
    // Expected places are local position plus system position: the child's (0, 1, 0) becomes (10,
    // 6, -20), the parent's (1, 0, 0) becomes (11, 0, -20).
    const std::vector<Vector3f> centres = device.vbo.Centres(0);
    ASSERT_EQ(5u, centres.size()) << "one draw holds the root's and the renderer-less child's particles";
    // Both local-space systems are brought into world space by their own transforms.
    for (const Vector3f& world :
         {Vector3f(11, 0, -20), Vector3f(12, 0, -20), Vector3f(10, 6, -20), Vector3f(10, 7, -20), Vector3f(10, 8, -20)})
        EXPECT_TRUE(HasCentre(centres, world)) << world.x << " " << world.y << " " << world.z;
    for (const Vector3f& drawnByItsOwn : {Vector3f(17, 7, -13), Vector3f(7, 7, 7)})
        EXPECT_FALSE(HasCentre(centres, drawnByItsOwn)) << "a child with its own renderer draws itself";
    EXPECT_EQ(parentBefore,
              std::vector<Vector3f>(parent.GetParticles().position.begin(), parent.GetParticles().position.end()))
        << "a combined draw sorts and moves a copy, not the live particles";
    EXPECT_EQ(tempBefore, temp ? temp->GetUsedBytes() : 0) << "the combined block and buffers are freed";
    EXPECT_EQ(heapBefore, MemoryManager::Instance().GetAllocationCount(kMemDefault));

    // The child with its own renderer draws itself and the renderer-less system below it.
    device.vbo.draws.clear();
    ParticleSystemRenderer* own = ownRenderer.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    // One particle of its own and one of the system below it, the two that the parent's draw left
    // out.
    ASSERT_EQ(2u, ParticleSystemRenderer::CountParticlesRecursive(ownRenderer));
    own->RenderSystem(ownRenderer, channels, nullptr, 2);
    ASSERT_EQ(1u, device.vbo.draws.size());
    EXPECT_EQ(2u, device.vbo.Centres(0).size());

    // The root's bounds take in the child's, through the child's own pose.
    parent.GetState().boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    parent.GetState().boundsMax = Vector3f(1.0f, 1.0f, 1.0f);
    child.GetState().boundsMin = Vector3f(-1.0f, -1.0f, -1.0f);
    child.GetState().boundsMax = Vector3f(1.0f, 1.0f, 1.0f);
    // The result is in the root's local space. The child's box of -1 .. 1 moves up by its offset
    // of 5 to y 4 .. 6; joined with the root's 0 .. 1 this gives x from -1 and y from 0 to 6. The
    // root's own place at x = 10 does not enter.
    const AABB bounds = renderer->CombineBoundsRecursive(parent);
    EXPECT_NEAR(-1.0f, bounds.GetMin().x, 1e-4f);
    EXPECT_NEAR(0.0f, bounds.GetMin().y, 1e-4f);
    EXPECT_NEAR(6.0f, bounds.GetMax().y, 1e-4f);

    // Without renderer-less children the live arrays are drawn.
    DestroyObjectImmediate(child.GetGameObjectPtr(), true);
    // With the child destroyed, the parent's own two particles are left; the later cleanup no
    // longer finds the child's id and skips it.
    EXPECT_EQ(2u, ParticleSystemRenderer::CountParticlesRecursive(parent));
    SetGfxDevice(nullptr);
}

TEST(ExternalForcesModule, PreparesTheActiveWindZonesOfTheScene)
{
    EnsureParticleClasses();
    // The list is shared by the whole process, so this also checks that earlier tests have removed
    // their zones.
    ASSERT_TRUE(GetActiveWindZones().empty());
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ExternalForcesModule module;
    module.PrepareWindZones(settings, state);
    EXPECT_EQ(0, state.windZoneCount);
    // Without zones the state gets a null pointer and not an empty block.
    EXPECT_EQ(nullptr, state.windZones);

    Kavra::GameObject* go = CreateGameObject("wind");
    WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::kClassID));
    ASSERT_EQ(1u, GetActiveWindZones().size());
    zone->m_WindMain = 2.0f;
    // Without a pulse the strength does not vary with time, so it can be compared with exactly 2.
    zone->m_WindPulseMagnitude = 0.0f;
    zone->m_Mode = 3;
    module.PrepareWindZones(settings, state);
    ASSERT_EQ(1, state.windZoneCount);
    // A mode of 3 is out of range and is prepared as 1, the spherical one.
    EXPECT_EQ(1, state.windZones[0].mode);
    EXPECT_FLOAT_EQ(2.0f, state.windZones[0].strength);
    EXPECT_FLOAT_EQ(1.0f, state.windZones[0].direction.z);
    // Pairs with PrepareWindZones. The pointer is cleared, so the state does not keep hold of
    // released zones.
    ExternalForcesModule::ReleaseWindZones(state);
    EXPECT_EQ(nullptr, state.windZones);

    zone->SetEnabled(false);
    EXPECT_TRUE(GetActiveWindZones().empty());
    zone->SetEnabled(true);
    // Enabling again must enter the zone once; a second entry would count its wind twice.
    EXPECT_EQ(1u, GetActiveWindZones().size());
    DestroyObjectImmediate(go, true);
    EXPECT_TRUE(GetActiveWindZones().empty());
}

// The same qualifying system simulated for a second stepped (made[0]) and in
// closed form (made[1]); setUp adds the modules under test.
template<class SetUp>
void SimulateSteppedAndClosed(Systems& systems, ParticleSystem* made[2], SetUp&& setUp)
{
    for (int k = 0; k < 2; ++k)
    {
        ParticleSystem& ps = systems.Make(77);
        ps.GetEmissionModule().rate.SetScalar(20.0f);
        ps.GetInitialModule().startSpeed.SetScalar(2.0f);
        ps.GetInitialModule().startLifetime.SetScalar(3.0f);
        ps.GetInitialModule().gravityModifier = 0.5f;
        setUp(ps);
        // Called after setUp because the answer depends on which modules are enabled and how their
        // curves are set.
        ps.ComputeSupportsProcedural();
        EXPECT_TRUE(ps.GetState().supportsProcedural);
        // Both systems start from the same point of their random streams, whatever was drawn
        // during set-up; without this, particle i of one would not match particle i of the other.
        ps.ResetRandomSeeds();
        ps.Play(false);
        // The third argument chooses the closed form, for the second system; the rest of the call
        // is the same for both.
        ps.SimulateInternal(1.0f, true, k == 1, 0);
        made[k] = &ps;
    }
}

TEST(ParticleSystem, ProceduralAndSteppedSimulationsAgreeWithDrawTimeModules)
{
    Systems systems;
    ParticleSystem* made[2];
    SimulateSteppedAndClosed(systems, made, [](ParticleSystem& ps) {
        ps.GetColorModule().SetEnabled(true);
        ps.GetSizeModule().SetEnabled(true);
        ps.GetUVModule().SetEnabled(true);
    });
    const ParticleArrays& stepped = made[0]->GetParticles();
    const ParticleArrays& closed = made[1]->GetParticles();
    // Must hold before the loop, which uses an index of one set of arrays on the other.
    ASSERT_EQ(stepped.GetCount(), closed.GetCount());
    // About 20 particles are emitted in the second and none dies within its life of 3 s, so the
    // loop has something to compare.
    ASSERT_GT(stepped.GetCount(), 10u);
    for (size_t i = 0; i < stepped.GetCount(); ++i)
    {
        EXPECT_NEAR(stepped.lifetime[i], closed.lifetime[i], 1e-3f) << i;
        EXPECT_NEAR(0.0f, Magnitude(stepped.position[i] - closed.position[i]), 1e-2f) << i;
    }
    // A module without a closed form makes the system step.
    made[0]->GetClampVelocityModule().SetEnabled(true);
    made[0]->ComputeSupportsProcedural();
    EXPECT_FALSE(made[0]->GetState().supportsProcedural);
}

TEST(ParticleSystem, ProceduralAndSteppedSimulationsAgreeWithVelocityForceAndRotation)
{
    Systems systems;
    ParticleSystem* made[2];
    // The start lifetime used by SimulateSteppedAndClosed, needed for the bounds below; the two
    // values have to be changed together.
    const float L = 3.0f;
    SimulateSteppedAndClosed(systems, made, [](ParticleSystem& ps) {
        // Velocity: x a curve rising 0 -> 2 over the life, y random constants,
        // z a constant; force: a sloped curve on x, constants on y and z.
        VelocityModule& velocity = ps.GetVelocityModule();
        velocity.SetEnabled(true);
        AnimationCurve::KeyframeType rising[2];
        rising[0].time = 0.0f, rising[0].value = 0.0f, rising[0].outSlope = 2.0f;
        // The slope of 2 at both ends makes this a straight line, 2t over the normalised life,
        // whose integral is 1 and whose double integral is 1/3.
        rising[1].time = 1.0f, rising[1].value = 2.0f, rising[1].inSlope = 2.0f;
        velocity.x.GetMaxCurve().Assign(rising, rising + 2);
        velocity.x.SetState(kMMCCurve);
        // A precondition of the closed form for this curve. Inside the lambda a failure returns
        // from the lambda alone, and the helper then goes on.
        ASSERT_TRUE(velocity.x.UsesCompactCurves());
        // Both keys of the minimum curve are set, so its lower end is -1 over the whole life; the
        // maximum curve keeps its default.
        velocity.y.GetMinCurve().GetKey(0).value = -1.0f;
        velocity.y.GetMinCurve().GetKey(1).value = -1.0f;
        velocity.y.SetState(kMMCTwoConstants);
        velocity.z.SetScalar(0.5f);
        ForceModule& force = ps.GetForceModule();
        force.SetEnabled(true);
        force.x.GetMaxCurve().Assign(rising, rising + 2);
        force.x.SetState(kMMCCurve);
        force.y.SetScalar(-1.0f);
        force.z.SetScalar(0.25f);
        ps.GetRotationModule().SetEnabled(true);
        // A constant rate makes stepping exact, so rotation can be held to 1e-3 where position and
        // velocity need wider tolerances.
        ps.GetRotationModule().curve.SetScalar(2.0f);
        ps.EnableRotationSpeeds();
    });
    const ParticleArrays& stepped = made[0]->GetParticles();
    const ParticleArrays& closed = made[1]->GetParticles();
    ASSERT_EQ(stepped.GetCount(), closed.GetCount());
    ASSERT_GT(stepped.GetCount(), 10u);
    // The stepped path integrates per fixed step h with the rates at the
    // start of the step: over an age a its error is at most about
    // a * h * (|acceleration| + |d moduleVelocity/dt|) / 2, here below
    // 1 * 0.02 * (5 + 2 + 2/3) / 2 < 0.08 for positions and a few
    // hundredths for velocities; rotation at a constant rate is exact.
    const float positionTolerance = 0.08f, velocityTolerance = 0.05f;
    for (size_t i = 0; i < stepped.GetCount(); ++i)
    {
        EXPECT_NEAR(stepped.lifetime[i], closed.lifetime[i], 1e-3f) << i;
        EXPECT_NEAR(0.0f, Magnitude(stepped.position[i] - closed.position[i]), positionTolerance) << i;
        // Compares the sum of both velocities, which is what moves a particle, and not the share
        // held in either array.
        EXPECT_NEAR(
            0.0f,
            Magnitude(stepped.velocity[i] + stepped.moduleVelocity[i] - closed.velocity[i] - closed.moduleVelocity[i]),
            velocityTolerance)
            << i;
        EXPECT_NEAR(stepped.rotation[i], closed.rotation[i], 1e-3f) << i;
    }
    // The closed-form bounds hold every particle, and the modules widen them
    // by their integrated reach: x gains at least the velocity curve's
    // integral (1) times the lifetime and the force's double integral (1/3)
    // times its square; y loses the lower ends (-1 and -1/2) likewise.
    made[1]->UpdateBounds();
    // Copies, not references: the bounds in the state are computed again below without the
    // modules.
    const Vector3f lo = made[1]->GetState().boundsMin, hi = made[1]->GetState().boundsMax;
    for (size_t i = 0; i < closed.GetCount(); ++i)
    {
        EXPECT_GE(closed.position[i].x, lo.x);
        EXPECT_GE(closed.position[i].y, lo.y);
        EXPECT_GE(closed.position[i].z, lo.z);
        EXPECT_LE(closed.position[i].x, hi.x);
        EXPECT_LE(closed.position[i].y, hi.y);
        EXPECT_LE(closed.position[i].z, hi.z);
    }
    ParticleSystem& alone = *made[1];
    // The same system without the two modules, so the difference between the bounds is exactly
    // what the modules add.
    alone.GetVelocityModule().SetEnabled(false);
    alone.GetForceModule().SetEnabled(false);
    alone.UpdateBounds();
    // With a life of 3 s this is 1 x 3 + 9 / 3 = 6 on x; for the lower end of y below it is -3 -
    // 4.5 = -7.5.
    EXPECT_NEAR(1.0f * L + (1.0f / 3.0f) * L * L, hi.x - alone.GetState().boundsMax.x, 1e-3f);
    EXPECT_NEAR(-1.0f * L - 0.5f * L * L, lo.y - alone.GetState().boundsMin.y, 1e-3f);
    // Per-step randomness and curves beyond the closed form make it step.
    made[0]->GetForceModule().randomizePerFrame = true;
    made[0]->ComputeSupportsProcedural();
    EXPECT_FALSE(made[0]->GetState().supportsProcedural);
    // Switched back so that the next check answers for the external forces alone.
    made[0]->GetForceModule().randomizePerFrame = false;
    made[0]->GetExternalForcesModule().SetEnabled(true);
    made[0]->ComputeSupportsProcedural();
    EXPECT_FALSE(made[0]->GetState().supportsProcedural);
}

TEST(WindZone, SphericalFalloffAndAZoneWithoutReach)
{
    EnsureParticleClasses();
    Kavra::GameObject* go = CreateGameObject("wind");
    WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::kClassID));
    zone->m_Mode = 1;
    zone->m_Radius = 10.0f;
    zone->m_WindMain = 2.0f;
    zone->m_WindTurbulence = 1.0f;
    zone->m_WindPulseMagnitude = 0.0f;
    // A box without extent is a single point, here at half the radius, so the falloff is 1 - 0.25
    // = 0.75: 2 x 0.75 = 1.5 for the wind and 1 x 0.75 for the turbulence in w.
    const AABB box(Vector3f(5, 0, 0), Vector3f(0, 0, 0));
    const Vector4f half = zone->ComputeWindForce(box, 0.0f);
    // Positive x points away from the zone's centre, whereas ExternalForcesModule pushes particles
    // towards it.
    EXPECT_NEAR(1.5f, half.x, 1e-5f);
    EXPECT_NEAR(0.75f, half.w, 1e-5f);
    EXPECT_EQ(0.0f, zone->ComputeWindForce(AABB(Vector3f(12, 0, 0), Vector3f(0, 0, 0)), 0.0f).x);
    // With radius 0 and the box at the zone's centre, distance over radius would be 0 / 0, so the
    // zone has to drop out of the sum.
    zone->m_Radius = 0.0f;
    const Vector4f none = ComputeWindAtBounds(GetActiveWindZones(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.w);
    zone->m_Mode = 0;
    zone->m_Radius = 20.0f;
    // A directional zone blows with its full strength of 2 along its z axis; the distance of the
    // box plays no part.
    EXPECT_NEAR(2.0f, ComputeWindAtBounds(GetActiveWindZones(), box).z, 1e-5f);
    DestroyObjectImmediate(go, true);
}
