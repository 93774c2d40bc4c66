// Collisions with planes and with the world (through a ground-plane stand-in
// for physics), the plane cache, and sub-emitters at birth, collision and
// death, in jobs and in script simulation.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/JobScheduler.h"
#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/MessageHandler.h"
#include "Runtime/objects/Object.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemUpdate.h"
#include "Runtime/player/QualitySettings.h"
#include "tests/support/GroundPlaneRaycast.h"

namespace
{
// Game objects made by a test, destroyed when it ends.
class CollisionScene
{
public:
    // Class registration has to come before MakeObject and MakeSystem, which create objects of
    // those classes.
    CollisionScene()
    {
        RegisterParticleClasses();
        EnsureMeshClassesRegistered();
    }
    ~CollisionScene()
    {
        SetIRaycast(nullptr);
        for (int id : m_IDs)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
    }
    Kavra::GameObject& MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Kavra::GameObject* go = CreateGameObject(name);
        m_IDs.push_back(go->GetInstanceID());
        go->GetTransform().SetPosition(position);
        return *go;
    }
    // Gives a stopped, empty system with a fixed seed. The seed is set after the component exists,
    // so ResetRandomSeeds has to follow for the modules to use it.
    ParticleSystem& MakeSystem(UInt32 seed = 1)
    {
        Kavra::GameObject& go = MakeObject("particles");
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(go, ParticleSystem::kClassID));
        system->GetSettings().randomSeed = seed;
        system->GetSettings().playOnAwake = false;
        system->ResetRandomSeeds();
        system->Stop();
        system->Clear();
        return *system;
    }

private:
    std::vector<int> m_IDs;
};

// Appends one particle directly to the arrays, bypassing emission. With lifetime 0.9 out of 1, an
// energy loss of 1 ends it and a loss of 0 does not. Seeds start at 1 and differ between
// particles.
void PutParticle(ParticleArrays& p, const Vector3f& position, const Vector3f& velocity, float lifetime = 0.9f)
{
    const size_t i = p.GetCount();
    p.Resize(i + 1);
    p.position[i] = position;
    p.velocity[i] = velocity;
    p.moduleVelocity[i] = Vector3f(0, 0, 0);
    p.startLifetime[i] = 1.0f;
    p.lifetime[i] = lifetime;
    p.size[i] = 1.0f;
    p.rotation[i] = 0.0f;
    p.color[i] = ColorRGBA32(255, 255, 255, 255);
    p.randomSeed[i] = UInt32(i + 1);
}

void ExpectCollisionNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The update may leave jobs pending, so each frame is finished before the next begins and results
// can be read as soon as this returns.
void RunParticleFrames(int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
    {
        UpdateAllParticleSystems(dt);
        FinishParticleSystems();
    }
}

// A system colliding with the plane y = 0 (a game object's up axis).
ParticleSystem& MakePlaneCollider(CollisionScene& scene)
{
    ParticleSystem& ps = scene.MakeSystem();
    Kavra::GameObject& floor = scene.MakeObject("floor");
    CollisionModule& c = ps.GetCollisionModule();
    c.SetEnabled(true);
    // Type 0 collides with the listed planes, while the world tests below use 1. Taking slot 3
    // leaves the earlier slots empty, so gathering the planes has to pass over gaps.
    c.type = 0;
    c.planes[3] = PPtr<Transform>(&floor.GetTransform());
    return ps;
}
// Every quality level with this particle raycast budget, for one test.
struct RaycastBudgetScope
{
    // Replaces the global quality settings for the lifetime of the object. The budget goes into
    // every level, so it does not matter which one is current.
    explicit RaycastBudgetScope(int budget)
    {
        previous = GetManagerByIndexOrNull(kQualitySettings);
        settings = NewObjectFromCode<QualitySettings>();
        for (QualitySetting& level : settings->GetLevelsForEditing())
            level.particleRaycastBudget = budget;
        SetManagerAtIndex(kQualitySettings, settings);
    }
    ~RaycastBudgetScope()
    {
        // The old manager goes back before the temporary one is destroyed, so the global slot
        // never names a dead object.
        SetManagerAtIndex(kQualitySettings, previous);
        DestroyObjectImmediate(settings, true);
    }
    Object* previous;
    QualitySettings* settings;
};
} // namespace

// Drives the module by hand through Prepare, Update and Finish, without emission or jobs, so the
// only changes come from the collision response.
TEST(CollisionModule, PlaneBounceReflectsSlidesOrDoublesTheNormalPart)
{
    struct Case
    {
        float bounce, dampen, energyLoss;
        Vector3f velocity; // after the collision
        size_t survivors;
    };
    // The incoming velocity is (1, -2, 0). Bounce multiplies the reversed normal part, so 2 turns
    // -2 into 4, and dampen then scales the whole vector: 0.5 turns (1, 2, 0) into (0.5, 1, 0).
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, Vector3f(1, 2, 0), 1},    // perfect reflection
        {0.0f, 0.0f, 0.0f, Vector3f(1, 0, 0), 1},    // slides
        {2.0f, 0.0f, 0.0f, Vector3f(1, 4, 0), 1},    // normal part doubled
        {1.0f, 0.5f, 0.0f, Vector3f(0.5f, 1, 0), 1}, // half the speed lost
        {1.0f, 0.0f, 1.0f, Vector3f(1, 2, 0), 0},    // the whole life lost
    };
    for (const Case& test : cases)
    {
        CollisionScene scene;
        ParticleSystem& ps = MakePlaneCollider(scene);
        CollisionModule& c = ps.GetCollisionModule();
        c.bounce = test.bounce;
        c.dampen = test.dampen;
        c.energyLossOnCollision = test.energyLoss;
        // Prepare collects the planes into the state that Update works from, so it must run after
        // the settings above are made.
        c.Prepare(ps.GetSettings(), ps.GetState());
        ASSERT_EQ(1, ps.GetState().collisionPlaneCount);
        ParticleArrays& p = ps.GetParticles();
        // Only 0.005 above the plane while covering 0.02 downward per step, so this particle has
        // to collide.
        PutParticle(p, Vector3f(0, 0.005f, 0), Vector3f(1, -2, 0));
        // Resting on the plane and moving along it: left alone.
        PutParticle(p, Vector3f(5, 0, 0), Vector3f(1, 0, 0));
        c.Update(ps, p, 0, 0.01f);
        CollisionModule::Finish(ps.GetState());
        ASSERT_EQ(test.survivors + 1, p.GetCount()) << "bounce " << test.bounce;
        // The resting particle is the last one (or took the dead one's slot).
        ExpectCollisionNear(Vector3f(5, 0, 0), p.position[test.survivors]);
        ExpectCollisionNear(Vector3f(1, 0, 0), p.velocity[test.survivors]);
        if (test.survivors == 1)
        {
            ExpectCollisionNear(test.velocity, p.velocity[0]);
            EXPECT_GE(p.position[0].y, 0.0f);
        }
    }
}

// Plane hits show up in the statistics but produce no collision events, even with messages
// switched on.
TEST(CollisionModule, PlaneCollisionsRecordNoEventsAndBadPlanesAreSkipped)
{
    CollisionScene scene;
    ParticleSystem& ps = MakePlaneCollider(scene);
    CollisionModule& c = ps.GetCollisionModule();
    c.collisionMessages = true;
    c.minKillSpeed = 0.0f;
    // An empty slot and a slot naming a destroyed transform are skipped.
    Kavra::GameObject& gone = scene.MakeObject("gone");
    c.planes[0] = PPtr<Transform>(&gone.GetTransform());
    DestroyObjectImmediate(&gone, true);
    c.Prepare(ps.GetSettings(), ps.GetState());
    EXPECT_EQ(1, ps.GetState().collisionPlaneCount);
    ParticleArrays& p = ps.GetParticles();
    PutParticle(p, Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    c.Update(ps, p, 0, 0.01f);
    CollisionModule::Finish(ps.GetState());
    EXPECT_EQ(1, c.GetLastStats().planeHits);
    // Events are written to one buffer and read from the other; without the swap a count of zero
    // would prove nothing.
    p.collisionEvents.SwapEventBuffers();
    EXPECT_EQ(0u, p.collisionEvents.GetPreviousEventCount());
    // Finish must also drop the plane pointer, so that no plane list outlives the update.
    EXPECT_EQ(nullptr, ps.GetState().collisionPlanes);
}

// Each value outside its range moves to the nearest limit, but minKillSpeed has no lower limit and
// keeps -2.
TEST(CollisionModule, LoadClampsTheResponseValues)
{
    CollisionModule c;
    c.dampen = -1.0f;
    c.energyLossOnCollision = 3.0f;
    c.bounce = 5.0f;
    c.particleRadius = 0.0f;
    c.minKillSpeed = -2.0f;
    c.CheckConsistency();
    EXPECT_EQ(0.0f, c.dampen);
    EXPECT_EQ(1.0f, c.energyLossOnCollision);
    EXPECT_EQ(2.0f, c.bounce);
    EXPECT_EQ(0.01f, c.particleRadius);
    EXPECT_EQ(-2.0f, c.minKillSpeed);
}

// Checks how positions and directions become cache keys, then how entries are stored, found and
// replaced, and finally that growth loses nothing.
TEST(PlaneCollisionCache, KeysFollowCellsAndTravelDirection)
{
    struct Case
    {
        Vector3f a, b;
        Vector3f directionA, directionB;
        bool sameKey;
    };
    const Vector3f down(0, -1, 0), up(0, 1, 0), east(1, 0.2f, 0);
    // With a cell size of 0.5 cells are 0.5 wide and 2 tall. So x = 0.1 and 0.4 share cell 0 while
    // 0.6 falls in cell 1, and y = 1.9 is still in cell 0 while 2.1 is in cell 1. At x = -0.1
    // rounding down gives -1, where truncation would give 0 and merge both sides of the origin.
    const Case cases[] = {
        {{0.1f, 0.1f, 0.1f}, {0.4f, 1.9f, 0.4f}, down, down, true},               // one cell: y cells are 4 x taller
        {{0.1f, 0.1f, 0.1f}, {0.6f, 0.1f, 0.1f}, down, down, false},              // next cell along x
        {{0.1f, 0.1f, 0.1f}, {0.1f, 2.1f, 0.1f}, down, down, false},              // next cell along y
        {{-0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, down, down, false},             // floor, not truncation
        {{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, down, up, false},                // opposite faces
        {{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, east, Vector3f(3, -1, 0), true}, // same dominant face +x
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.sameKey, PlaneCollisionCache::Key(0.5f, test.a, test.directionA) ==
                                    PlaneCollisionCache::Key(0.5f, test.b, test.directionB))
            << test.b.x << "," << test.b.y;
    // The largest component picks the axis and its sign the side, numbered +x, -x, +y, -y, +z, -z
    // from 0 to 5.
    const int faces[] = {PlaneCollisionCache::Face(Vector3f(2, 1, 0)), PlaneCollisionCache::Face(Vector3f(-2, 1, 0)),
                         PlaneCollisionCache::Face(Vector3f(0, 2, 1)), PlaneCollisionCache::Face(Vector3f(0, -2, 1)),
                         PlaneCollisionCache::Face(Vector3f(0, 1, 2)), PlaneCollisionCache::Face(Vector3f(0, 1, -2))};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i, faces[i]);

    PlaneCollisionCache cache;
    CollisionPlane plane{Vector3f(0, 1, 0), -2.0f}, found;
    int collider = 0, component = 0;
    cache.Insert(0.5f, Vector3f(0.1f, 0.1f, 0.1f), down, plane, 7, 8);
    // Another point of the same cell finds the entry with its plane and both IDs; the same point
    // travelling up must miss.
    EXPECT_TRUE(cache.Find(0.5f, Vector3f(0.3f, 1.0f, 0.2f), down, found, collider, component));
    EXPECT_EQ(-2.0f, found.distance);
    EXPECT_EQ(7, collider);
    EXPECT_EQ(8, component);
    EXPECT_FALSE(cache.Find(0.5f, Vector3f(0.3f, 1.0f, 0.2f), up, found, collider, component));
    // A cell size of 0 stores and finds nothing.
    cache.Insert(0.0f, Vector3f(0, 0, 0), down, plane, 9, 9);
    EXPECT_FALSE(cache.Find(0.0f, Vector3f(0, 0, 0), down, found, collider, component));
    // Grows past its first buckets and keeps every entry.
    for (int i = 0; i < 200; ++i)
        cache.Insert(0.5f, Vector3f(float(i), 0, 0), down, plane, i + 100, 0);
    // The first of them shares the first entry's cell and replaced it.
    EXPECT_EQ(200u, cache.GetCount());
    // More buckets than entries shows that the table did grow.
    EXPECT_GT(cache.GetBucketCount(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        // One unit along x is two cells, so the 200 entries never share one. The offset of 0.2
        // stays inside the cell: for i = 3, x = 3.2 still falls in cell 6.
        ASSERT_TRUE(cache.Find(0.5f, Vector3f(float(i) + 0.2f, 0.5f, 0.1f), down, found, collider, component));
        EXPECT_EQ(i + 100, collider);
    }
}

// Runs the same update first without physics and then with it, so the bounce can only come from
// the ray.
TEST(CollisionModule, WorldCollisionBouncesOnTheGroundAndRecordsEvents)
{
    CollisionScene scene;
    Kavra::GameObject& ground = scene.MakeObject("ground");
    GroundPlaneRaycast physics(0.0f, ground.GetTransform().GetInstanceID());
    ParticleSystem& ps = scene.MakeSystem();
    CollisionModule& c = ps.GetCollisionModule();
    c.SetEnabled(true);
    c.type = 1;
    c.collisionMessages = true;
    ParticleArrays& p = ps.GetParticles();
    // At -3 per second over 0.1 s the particle was at y = 0.2 one step earlier, so its path
    // crosses the ground at 0.
    PutParticle(p, Vector3f(0, -0.1f, 0), Vector3f(2, -3, 0));
    // No physics registered: nothing collides.
    c.Update(ps, p, 0, 0.1f);
    ExpectCollisionNear(Vector3f(2, -3, 0), p.velocity[0]);

    SetIRaycast(&physics);
    // Update is called directly here, so the test hands out the rays itself; one is enough for one
    // particle.
    ps.GetState().rayBudget = 1;
    c.Update(ps, p, 0, 0.1f);
    ExpectCollisionNear(Vector3f(2, 3, 0), p.velocity[0]);
    EXPECT_GT(p.position[0].y, 0.0f);
    EXPECT_EQ(1, c.GetLastStats().rays);
    p.collisionEvents.SwapEventBuffers();
    ASSERT_EQ(1u, p.collisionEvents.GetPreviousEventCount());
    ParticleCollisionEventRecord event;
    ASSERT_EQ(1, p.collisionEvents.GetEventsForObject(ground.GetInstanceID(), &event, 1));
    ExpectCollisionNear(Vector3f(0, 1, 0), event.normal);
    // The event carries the velocity from before the bounce, not the (2, 3, 0) the particle leaves
    // with.
    ExpectCollisionNear(Vector3f(2, -3, 0), event.velocity);
    EXPECT_NEAR(0.0f, event.intersection.y, 1e-3f);
    // The record keeps the collider component's ID, although it was found through the game object.
    EXPECT_EQ(ground.GetTransform().GetInstanceID(), event.colliderInstanceID);
}

// The ground lies far below, so nothing hits and all ten particles keep their slots. What is
// tested is which of them get a ray and which make do with the cache.
TEST(CollisionModule, AtQualityOneTheRayWindowMovesThroughTheArray)
{
    CollisionScene scene;
    GroundPlaneRaycast physics(-100.0f, 1);
    SetIRaycast(&physics);
    ParticleSystem& ps = scene.MakeSystem();
    CollisionModule& c = ps.GetCollisionModule();
    c.SetEnabled(true);
    c.type = 1;
    c.quality = 1;
    ParticleArrays& p = ps.GetParticles();
    for (int i = 0; i < 10; ++i)
        PutParticle(p, Vector3f(float(i), 5, 0), Vector3f(0, -1, 0));
    struct Expected
    {
        int rays, cached, next;
    };
    // Budget 4 per update: windows 0-3, 4-7, 8-9 (then back to the start).
    const Expected steps[] = {{4, 6, 4}, {4, 6, 8}, {2, 8, 12}, {4, 6, 4}};
    for (const Expected& e : steps)
    {
        // Refilled every time because Update uses the budget up, as the last check confirms.
        ps.GetState().rayBudget = 4;
        c.Update(ps, p, 0, 0.02f);
        EXPECT_EQ(e.rays, c.GetLastStats().rays);
        EXPECT_EQ(e.cached, c.GetLastStats().cached);
        EXPECT_EQ(e.next, ps.GetState().nextRayIndex);
    }
    EXPECT_EQ(0, ps.GetState().rayBudget);
}

// Goes through the full frame update, so the rays must come from the budget in the quality
// settings instead of being set by the test.
TEST(CollisionModule, FrameBudgetGoesToWorldCollidersAndQualityTwoSkipsFrames)
{
    CollisionScene scene;
    GroundPlaneRaycast physics(-100.0f, 1);
    SetIRaycast(&physics);
    RaycastBudgetScope budget(64);
    ParticleSystem& ps = scene.MakeSystem();
    // 500 per second at 0.02 s a frame is about 10 new particles per frame, so there is soon
    // something to cast rays for.
    ps.GetEmissionModule().rate.SetScalar(500.0f);
    ps.GetInitialModule().startSpeed.SetScalar(0.5f);
    CollisionModule& c = ps.GetCollisionModule();
    c.SetEnabled(true);
    c.type = 1;
    c.quality = 2;
    ps.Play();
    std::vector<int> rayFrames;
    for (int frame = 0; frame < 10; ++frame)
    {
        const int before = physics.segmentCount;
        RunParticleFrames(1, 0.02f);
        if (physics.segmentCount > before)
            rayFrames.push_back(frame);
    }
    // Rays every fifth frame, from the first frame the system has particles.
    ASSERT_GE(rayFrames.size(), 2u);
    EXPECT_EQ(5, rayFrames[1] - rayFrames[0]);
}

// Slots are grouped by kind: 0 and 1 for birth, then collision from 2 and death from 4. Results
// are packed, so the emitter in slot 1 comes back as found[0], and kinds out of range count as
// none.
TEST(SubModule, KindsCountOnlyResolvableSystems)
{
    CollisionScene scene;
    ParticleSystem& parent = scene.MakeSystem();
    ParticleSystem& child = scene.MakeSystem();
    SubModule& sub = parent.GetSubModule();
    sub.emitters[1] = PPtr<ParticleSystem>(&child); // only the second birth slot
    sub.emitters[4] = PPtr<ParticleSystem>(&child);
    ParticleSystem* found[SubModule::kPerKind];
    EXPECT_EQ(1, sub.GetSubEmitters(kSubEmitterBirth, found));
    EXPECT_EQ(&child, found[0]);
    EXPECT_EQ(0, sub.CountSubEmitters(kSubEmitterCollision));
    EXPECT_EQ(1, sub.CountSubEmitters(kSubEmitterDeath));
    EXPECT_EQ(0, sub.CountSubEmitters(3));
    EXPECT_EQ(0, sub.CountSubEmitters(-1));
    sub.SetEnabled(true);
    // Preparing the parent sets up one accumulator for its single birth emitter and marks the
    // child as driven by it. FinishUpdate closes the update that this opens.
    parent.PrepareUpdate(0.02f, false);
    EXPECT_EQ(1, parent.GetParticles().accumulatorCount);
    EXPECT_TRUE(child.GetState().drivenBySubEmitter);
    parent.FinishUpdate();
}

namespace
{
// A parent whose particles die after 0.1 s, with a child that bursts 3
// particles at time 0 of each death.
struct DeathPair
{
    ParticleSystem& parent;
    ParticleSystem& child;
    // The child's rate is 0, so all its particles come from bursts and their number is a multiple
    // of 3. Living 5 s, they outlast the short runs here and can be counted at the end, unless a
    // test shortens that life.
    explicit DeathPair(CollisionScene& scene) : parent(scene.MakeSystem(3)), child(scene.MakeSystem(4))
    {
        parent.GetInitialModule().startLifetime.SetScalar(0.1f);
        parent.GetEmissionModule().rate.SetScalar(50.0f);
        parent.GetSubModule().SetEnabled(true);
        parent.GetSubModule().emitters[4] = PPtr<ParticleSystem>(&child);
        parent.ComputeSupportsProcedural();
        child.GetEmissionModule().rate.SetScalar(0.0f);
        child.GetEmissionModule().m_BurstCount = 1;
        child.GetEmissionModule().burstCount[0] = 3;
        child.GetEmissionModule().burstTime[0] = 0.0f;
        child.GetInitialModule().startLifetime.SetScalar(5.0f);
    }
};
} // namespace

// Compares two ways for a death to reach the child: at once while a script simulates, or through a
// queue that is emptied when the frame finishes.
TEST(SubModule, DeathSubEmittersAreQueuedInJobsAndImmediateInSimulate)
{
    CollisionScene scene;
    {
        DeathPair pair(scene);
        // Half a second covers five parent lifetimes, so there are plenty of deaths to react to.
        pair.parent.Simulate(0.5f, true);
        // Emitted during the simulation itself, into the child's staging set.
        const size_t childCount = pair.child.GetParticles().GetCount() + pair.child.GetStagingParticles().GetCount();
        EXPECT_GT(childCount, 0u);
        EXPECT_EQ(0u, childCount % 3);
    }
    // Without workers a job runs when it is submitted, so the queue can be
    // read before the finish step.
    CreateJobScheduler(0);
    {
        DeathPair pair(scene);
        pair.parent.Play();
        int queued = 0;
        for (int frame = 0; frame < 20; ++frame)
        {
            UpdateAllParticleSystems(0.02f);
            ASSERT_TRUE(AreParticleJobsPending());
            // Must be read between update and finish, while the queue still holds this frame's
            // deaths.
            queued += pair.parent.GetState().deferredCount;
            // Nothing may reach the child yet: the parent's job only queues requests, and the
            // emission itself waits for the finish step.
            EXPECT_EQ(0u, pair.child.GetStagingParticles().GetCount());
            FinishParticleSystems();
        }
        EXPECT_GT(queued, 0);
        // Every queued death yields exactly one burst of 3; the run lasts 0.4 s, so no child
        // particle has died by then.
        EXPECT_EQ(size_t(queued) * 3, pair.child.GetParticles().GetCount());
        // The test never plays the child itself, so it must have been started by the queued
        // emission.
        EXPECT_TRUE(pair.child.IsPlaying());
        EXPECT_EQ(nullptr, pair.parent.GetState().deferredQueue);
    }
    DestroyJobScheduler();
}

// Two systems that feed each other must neither grow without limit nor loop forever, and must cope
// with losing one side.
TEST(SubModule, CyclicPairAndBirthEmittersRunAndShutDownCleanly)
{
    CollisionScene scene;
    CreateJobScheduler(3);
    {
        DeathPair pair(scene);
        // B's deaths emit into A again; A's births emit into B.
        pair.child.GetInitialModule().startLifetime.SetScalar(0.05f);
        pair.child.GetSubModule().SetEnabled(true);
        pair.child.GetSubModule().emitters[4] = PPtr<ParticleSystem>(&pair.parent);
        pair.parent.GetSubModule().emitters[0] = PPtr<ParticleSystem>(&pair.child);
        // In a cycle each death can create more particles than it removes, so these caps are what
        // bounds the numbers.
        pair.parent.GetInitialModule().maxNumParticles = 300;
        pair.child.GetInitialModule().maxNumParticles = 300;
        pair.parent.Play();
        RunParticleFrames(60, 0.02f);
        EXPECT_LE(pair.parent.GetParticleCount(), 300);
        EXPECT_LE(pair.child.GetParticleCount(), 300);
        // The lifetime chain of a cycle ends.
        float simulate = 0.0f;
        pair.parent.GetSettings().prewarm = true;
        EXPECT_TRUE(pair.parent.CalculateSimulationStart(1.0f, simulate));
        // Each lifetime counts once, 0.1 for the parent and 0.05 for the child, although the
        // references lead back to the start; the second term is the remainder of 1 s over steps of
        // 0.02 s.
        EXPECT_NEAR(0.15f + std::fmod(1.0f, 0.02f), simulate, 1e-3f);
        // One side goes away while the other still names it.
        DestroyObjectImmediate(pair.child.GetGameObjectPtr(), true);
        RunParticleFrames(10, 0.02f);
    }
    DestroyJobScheduler();
}

// Follows a single hit through a whole frame: the bounce, the spark burst and the event left for
// scripts.
TEST(SubModule, CollisionSubEmittersAndScriptMessagesFollowWorldHits)
{
    CollisionScene scene;
    Kavra::GameObject& ground = scene.MakeObject("ground");
    GroundPlaneRaycast physics(0.0f, ground.GetTransform().GetInstanceID());
    SetIRaycast(&physics);
    ParticleSystem& ps = scene.MakeSystem(9);
    ParticleSystem& sparks = scene.MakeSystem(10);
    ps.GetGameObjectPtr()->GetTransform().SetPosition(Vector3f(0, 1, 0));
    // Shape, start speed, gravity and emission are all neutral, so the one particle emitted by
    // hand is the only one that moves, with exactly the velocity it is given.
    ps.GetShapeModule().SetEnabled(false);
    ps.GetInitialModule().startSpeed.SetScalar(0.0f);
    ps.GetInitialModule().gravityModifier = 0.0f;
    ps.GetEmissionModule().rate.SetScalar(0.0f);
    // Keeps particle positions in world space, so the emitter's height of 1 is not added to the
    // particle's.
    ps.GetSettings().moveWithTransform = false;
    CollisionModule& c = ps.GetCollisionModule();
    c.SetEnabled(true);
    c.type = 1;
    c.collisionMessages = true;
    ps.GetSubModule().SetEnabled(true);
    ps.GetSubModule().emitters[2] = PPtr<ParticleSystem>(&sparks);
    sparks.GetEmissionModule().rate.SetScalar(0.0f);
    sparks.GetEmissionModule().m_BurstCount = 1;
    sparks.GetEmissionModule().burstCount[0] = 2;
    sparks.GetInitialModule().startLifetime.SetScalar(5.0f);
    ps.Play();
    ParticleScriptRecord falling = {};
    // Starts 0.05 above the ground and falls 0.08 in the 0.04 s frame, so it crosses the plane in
    // that frame.
    falling.position = Vector3f(0, 0.05f, 0);
    falling.velocity = Vector3f(0, -2, 0);
    falling.lifetime = falling.startLifetime = 5.0f;
    falling.size = 1.0f;
    ps.Emit(falling);
    CreateJobScheduler(2);
    RunParticleFrames(1, 0.04f);
    DestroyJobScheduler();
    EXPECT_GT(ps.GetParticles().velocity[0].y, 0.0f);
    // One collision times a burst of 2.
    EXPECT_EQ(2, sparks.GetParticleCount());
    // The frame's events stay readable for scripts until the next frame.
    ParticleCollisionEventRecord event;
    EXPECT_EQ(1, ps.GetParticles().collisionEvents.GetEventsForObject(ground.GetInstanceID(), &event, 1));
    RunParticleFrames(1, 0.04f);
    // The particle is now flying upward and hits nothing, so the second frame replaces the old
    // event with an empty set.
    EXPECT_EQ(0, ps.GetParticles().collisionEvents.GetEventsForObject(ground.GetInstanceID(), &event, 1));
}
