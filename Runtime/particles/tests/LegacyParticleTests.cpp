// The legacy particle family: emission over frames, the particle limit,
// script records, the animator's ageing, colours and autodestruct, the world
// collider (over a ground-plane stand-in for physics), the mesh emitter's
// vertex walks and the renderer's corners and texture-sheet frames.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/DelayedCallManager.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Object.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/EllipsoidParticleEmitter.h"
#include "Runtime/particles/ParticleAnimator.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/particles/ParticleRenderer.h"
#include "Runtime/particles/WorldParticleCollider.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "tests/support/GroundPlaneRaycast.h"

namespace
{
// Game objects with legacy components, destroyed when the test ends.
class LegacyScene
{
public:
    // The classes have to be registered before Add can create components by class ID. Reseeding
    // keeps the random draws of one test from depending on the tests run before it.
    LegacyScene()
    {
        RegisterParticleClasses();
        EnsureMeshClassesRegistered();
        ReseedLegacyParticleRandoms();
    }
    // Unhooks the raycaster first: a test declares its physics object after the scene, so that
    // object is already gone when this runs. Objects are looked up by ID because a test may have
    // destroyed some of them itself, as the autodestruct test does.
    ~LegacyScene()
    {
        SetIRaycast(nullptr);
        for (int id : m_IDs)
            if (Object* o = FindObjectByInstanceID(id))
                DestroyObjectImmediate(o, true);
    }
    Kavra::GameObject& Make(const char* name)
    {
        Kavra::GameObject* go = CreateGameObject(name);
        m_IDs.push_back(go->GetInstanceID());
        return *go;
    }
    template<class T>
    T& Add(Kavra::GameObject& go)
    {
        // The cast is unchecked, so T must be the very class registered under T::kClassID, and
        // adding it to this object must succeed.
        return *static_cast<T*>(AddComponent(go, T::kClassID));
    }
    // For objects not created through Make, such as a mesh, so that they are destroyed with the
    // scene as well.
    void Keep(Object& object) { m_IDs.push_back(object.GetInstanceID()); }

private:
    std::vector<int> m_IDs;
};

LegacyParticle MakeLegacyParticle(const Vector3f& position, const Vector3f& velocity, float size = 1.0f,
                                  float energy = 1.0f)
{
    // Fields not set below, rotation among them, start at zero. Energy equals start energy, so the
    // particle is at the very beginning of its life.
    LegacyParticle p{};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = energy;
    p.color = ColorRGBA32(255, 255, 255, 255);
    return p;
}

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The member initializer reads the old mode before the constructor body changes it. The destructor
// puts it back even when a failed ASSERT leaves the test early.
struct PlayModeScope
{
    bool previous = IsPlayModeActive();
    PlayModeScope() { SetPlayModeActive(true); }
    ~PlayModeScope() { SetPlayModeActive(previous); }
};
} // namespace

TEST(ParticleEmitter, SteadyEmissionCarriesTheFractionBetweenFrames)
{
    LegacyScene scene;
    Kavra::GameObject& go = scene.Make("emitter");
    EllipsoidParticleEmitter& emitter = scene.Add<EllipsoidParticleEmitter>(go);
    EXPECT_TRUE(emitter.IsInUpdateList());
    std::vector<size_t> emitted;
    for (int frame = 0; frame < 5; ++frame)
    {
        const size_t before = emitter.GetParticleArray().size();
        emitter.Update(0.013f);
        emitted.push_back(emitter.GetParticleArray().size() - before);
    }
    // The row fits 50 particles a second: 0.013 s adds 0.65, so the running total goes 0.65, 1.3,
    // 1.95, 2.6, 3.25 and passes a whole number in frames 2, 4 and 5. Dropping the fraction would
    // emit nothing at all.
    EXPECT_EQ((std::vector<size_t>{0, 1, 0, 1, 1}), emitted);
    // A frame below 1e-4 s runs no emitter at all.
    const size_t count = emitter.GetParticleArray().size();
    UpdateAllParticleEmitters(5e-5f);
    EXPECT_EQ(count, emitter.GetParticleArray().size());
    // Without an animator nothing ages or moves.
    EXPECT_EQ(emitter.GetParticleArray()[0].energy, emitter.GetParticleArray()[0].startEnergy + 0.001f);
}

TEST(ParticleEmitter, NeverHoldsMoreThanTheLimit)
{
    LegacyScene scene;
    Kavra::GameObject& go = scene.Make("emitter");
    EllipsoidParticleEmitter& emitter = scene.Add<EllipsoidParticleEmitter>(go);
    // At 20000 a second and one second of life the emitter would want 20000 particles, above the
    // limit of 16250. The array reserves one element more than the limit.
    emitter.minEmission = emitter.maxEmission = 20000.0f;
    emitter.minEnergy = emitter.maxEnergy = 1.0f;
    emitter.Update(1.0f);
    EXPECT_EQ(16251u, emitter.GetParticleArray().capacity());
    EXPECT_EQ(16250u, emitter.GetParticleArray().size());
    // No animator is attached, so nothing has died and the array is still full. Neither this
    // update nor the direct EmitParticle call below may add to it.
    emitter.Update(1.0f);
    EXPECT_EQ(16250u, emitter.GetParticleArray().size());
    emitter.EmitParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 1.0f, ColorRGBA32(0, 0, 0, 0), 0.0f, 0.0f);
    EXPECT_EQ(16250u, emitter.GetParticleArray().size());

    // A one-shot emitter reserves one burst of 16250.
    emitter.ClearParticles();
    emitter.m_OneShot = true;
    emitter.EmitParticles(20000, 0.0f);
    EXPECT_EQ(16250u, emitter.GetParticleArray().size());
}

TEST(ParticleEmitter, ScriptRecordsConvertAndCheckTheirRange)
{
    LegacyScene scene;
    Kavra::GameObject& go = scene.Make("emitter");
    EllipsoidParticleEmitter& emitter = scene.Add<EllipsoidParticleEmitter>(go);
    // Keeps the emitter from adding particles of its own, so the array holds just what
    // SetParticles put there.
    emitter.m_Emit = false;
    LegacyParticleScriptRecord records[3] = {};
    // The middle record has no energy left and is dropped, so the third record ends up at index 1.
    const float energies[3] = {1.0f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        records[i].position = Vector3f(float(i) * 10.0f, 0, 0);
        records[i].energy = energies[i];
        records[i].startEnergy = 1.0f;
        records[i].rotation = 90.0f;
        records[i].color = ColorRGBAf(-0.5f, 0.5f, 1.0f, 2.0f);
    }
    emitter.SetParticles(records, 3);
    const LegacyParticleArray& p = emitter.GetParticleArray();
    ASSERT_EQ(2u, p.size());
    EXPECT_EQ(20.0f, p[1].position.x);
    EXPECT_EQ(2.0f, p[1].startEnergy); // the larger of start energy and energy
    EXPECT_NEAR(1.5707964f, p[0].rotation, 1e-6f);
    // Channels are clamped to 0..1 before scaling: -0.5 gives 0 and 2.0 gives 255, while 0.5 * 255
    // = 127.5 rounds up to 128.
    EXPECT_EQ(ColorRGBA32(0, 128, 255, 255), p[0].color);
    // The bounds take in the dropped particle too.
    EXPECT_EQ(0.0f, emitter.GetInfo().boundsMin.x);
    EXPECT_EQ(20.0f, emitter.GetInfo().boundsMax.x);

    LegacyParticleScriptRecord out[2];
    struct Range
    {
        int first, count;
        bool ok;
    };
    // Two particles are stored, so first + count may reach 2 at most; {1, 2} ends at 3. In the
    // last row the sum does not fit an int. Wrapped, it would be -2 and pass a plain comparison
    // with the size.
    const Range ranges[] = {{0, 2, true}, {1, 1, true}, {-1, 1, false}, {1, 2, false}, {INT_MAX, INT_MAX, false}};
    for (const Range& r : ranges)
        EXPECT_EQ(r.ok, emitter.GetParticles(out, r.first, r.count)) << r.first << "+" << r.count;
    ASSERT_TRUE(emitter.GetParticles(out, 0, 2));
    EXPECT_NEAR(90.0f, out[0].rotation, 1e-4f);
    // Colour passes through eight bits, so the 0.5 that was set comes back as 128 / 255, about
    // 0.502. Rotation returns in degrees.
    EXPECT_NEAR(128.0f / 255.0f, out[0].color.g, 1e-6f);
}

TEST(ParticleAnimator, AutodestructDecisionTable)
{
    LegacyScene scene;
    PlayModeScope playing;
    Kavra::GameObject& go = scene.Make("animated");
    ParticleAnimator& animator = scene.Add<ParticleAnimator>(go);
    struct Case
    {
        bool armed;
        bool seen; // particles were seen since arming (state 2)
        bool emittedEver, emitting;
        bool destroy;
    };
    // Unarmed never destroys. Armed without particles seen needs both a past emission and an
    // emitter that has stopped. Once particles were seen, the last two rows destroy whatever the
    // flags say. Rows that reach state 2 come last, since one animator serves the whole table.
    const Case cases[] = {
        {false, false, true, false, false}, {true, false, false, false, false}, {true, false, true, true, false},
        {true, false, true, false, true},   {true, true, true, true, true},     {true, true, false, false, true},
    };
    for (const Case& c : cases)
    {
        animator.SetAutodestruct(c.armed);
        if (c.seen)
        {
            // Energy 5 easily outlives the 0.01 s step, so the animator finds a live particle and
            // moves on to state 2.
            LegacyParticleArray one(kMemParticles);
            one.push_back(MakeLegacyParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 5.0f));
            LegacyParticleInfo info;
            animator.UpdateParticles(one, info, 0.01f);
            ASSERT_EQ(2, animator.GetAutodestructState());
        }
        // A fresh info, so that nothing UpdateParticles wrote into the one above reaches the
        // decision.
        LegacyParticleInfo info;
        info.emittedEver = c.emittedEver;
        info.emitting = c.emitting;
        EXPECT_EQ(c.destroy, animator.ShouldAutodestruct(info)) << c.armed << c.seen << c.emittedEver << c.emitting;
    }
    // Outside play mode nothing is ever destroyed.
    SetPlayModeActive(false);
    EXPECT_FALSE(animator.ShouldAutodestruct(LegacyParticleInfo()));
}

TEST(ParticleAnimator, OneShotBurstDiesAndTakesItsGameObjectAlong)
{
    LegacyScene scene;
    PlayModeScope playing;
    Kavra::GameObject& go = scene.Make("burst");
    const int id = go.GetInstanceID();
    EllipsoidParticleEmitter& emitter = scene.Add<EllipsoidParticleEmitter>(go);
    ParticleAnimator& animator = scene.Add<ParticleAnimator>(go);
    emitter.m_OneShot = true;
    emitter.minEmission = emitter.maxEmission = 5.0f;
    emitter.minEnergy = emitter.maxEnergy = 0.1f;
    animator.SetAutodestruct(true);
    // One call emits the burst and also runs the animator beside the emitter, which is why the
    // state is already 2 afterwards.
    emitter.Update(0.02f);
    EXPECT_EQ(5u, emitter.GetParticleArray().size());
    EXPECT_EQ(2, animator.GetAutodestructState());
    // Energy 0.1 lasts about five steps of 0.02, so ten rounds leave room for the destruction to
    // follow. The lookup must come before the body: once the object is gone, emitter is a dangling
    // reference.
    for (int i = 0; i < 10 && FindObjectByInstanceID(id); ++i)
    {
        emitter.Update(0.02f);
        // No second burst once the first was seen and died.
        EXPECT_LE(emitter.GetParticleArray().size(), 5u);
        // The destruction is queued, not done inside emitter.Update, so the size check above may
        // still read the emitter. Without running the queue the object would never go away.
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    EXPECT_EQ(nullptr, FindObjectByInstanceID(id));
}

TEST(ParticleAnimator, AgesColoursGrowsAndDamps)
{
    LegacyScene scene;
    Kavra::GameObject& go = scene.Make("animated");
    ParticleAnimator& animator = scene.Add<ParticleAnimator>(go);
    const ColorRGBA32 keys[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(40, 40, 40, 40), ColorRGBA32(100, 150, 200, 250),
                                 ColorRGBA32(60, 60, 60, 60), ColorRGBA32(255, 255, 255, 255)};
    for (int i = 0; i < 5; ++i)
        animator.m_ColorAnimation[i] = keys[i];
    animator.m_SizeGrow = 1.0f;
    animator.m_Damping = 0.5f;
    LegacyParticleArray particles(kMemParticles);
    LegacyParticle half = MakeLegacyParticle(Vector3f(0, 0, 0), Vector3f(4, 0, 0), 1.0f, 2.0f);
    // The step leaves 1.0 of 2.0, half the life. Spread over the four gaps between five keys, that
    // is 0.5 * 4 = 2.
    half.energy = 1.0f + 0.5f; // half its life left after the step below
    particles.push_back(half);
    particles.push_back(MakeLegacyParticle(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 0.5f)); // dies at exactly 0
    LegacyParticleInfo info;
    info.emittedSizeBound = 2.0f;
    info.energyBound = 3.0f;
    // Growth and damping are per-second factors raised to the step: size is (1 + 1)^0.5 and
    // velocity 4 * 0.5^0.5, about 2.83. The size bound instead grows over the longest life, 2 * (1
    // + 1)^3 = 16.
    animator.UpdateParticles(particles, info, 0.5f);
    ASSERT_EQ(1u, particles.size());
    EXPECT_EQ(keys[2], particles[0].color); // t = 2 lands on the middle key exactly
    EXPECT_NEAR(std::sqrt(2.0f), particles[0].size, 1e-5f);
    ExpectVectorNear(Vector3f(4 * std::sqrt(0.5f), 0, 0), particles[0].velocity);
    EXPECT_NEAR(16.0f, info.animatedSizeBound, 1e-4f);
    // One particle is left, so the bounds shrink to its position after the move.
    ExpectVectorNear(particles[0].position, info.boundsMin);

    // Damping from a file is clamped to 0..1; a script's value is kept.
    animator.m_Damping = 1.5f;
    // Declared outside the block because the cacher writes into it and has to be finished and gone
    // first.
    DynamicArray<UInt8> bytes(kMemFile);
    {
        MemoryCacheWriter cacher(bytes);
        BinaryObjectWriter writer(0);
        writer.GetCachedWriter().InitWrite(cacher);
        // The clamp acts on the member itself, even though this transfer writes: 1.5 is 1
        // afterwards.
        animator.Transfer(writer);
        writer.GetCachedWriter().CompleteWriting();
    }
    EXPECT_EQ(1.0f, animator.m_Damping);
    animator.m_StopSimulation = true;
    // A copy, not a reference, since the next update works on the same element.
    const LegacyParticle frozen = particles[0];
    animator.UpdateParticles(particles, info, 0.5f);
    EXPECT_EQ(frozen.energy, particles[0].energy);
}

TEST(WorldParticleCollider, BouncesOffTheGroundAndKillsSpentParticles)
{
    LegacyScene scene;
    Kavra::GameObject& ground = scene.Make("ground");
    // The plane lies at y = 0 and reports the ground's transform as what was hit. Being a local,
    // it must be unhooked before anything can cast a ray after this test.
    GroundPlaneRaycast physics(0.0f, ground.GetTransform().GetInstanceID());
    Kavra::GameObject& go = scene.Make("sparks");
    WorldParticleCollider& collider = scene.Add<WorldParticleCollider>(go);
    LegacyParticleInfo info;
    info.worldSpace = true;
    struct Case
    {
        float bounce, energyLoss, minKill;
        int layers;
        Vector3f velocity;
        bool alive;
    };
    // Bounce 0 also stops the sideways motion, so the speed is exactly 0. That survives a kill
    // speed of 0 but not one of 0.1. An energy loss of 5 uses up the particle's energy of 1.
    // Layers -1 becomes a mask with every bit set.
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, -1, Vector3f(2, 3, 0), true},  {0.0f, 0.0f, 0.0f, -1, Vector3f(0, 0, 0), true},
        {0.0f, 0.0f, 0.1f, -1, Vector3f(0, 0, 0), false}, {1.0f, 5.0f, 0.0f, -1, Vector3f(2, 3, 0), false},
        {1.0f, 0.0f, 0.0f, 0, Vector3f(2, -3, 0), true}, // collides with nothing
    };
    for (const Case& c : cases)
    {
        collider.m_BounceFactor = c.bounce;
        collider.m_CollisionEnergyLoss = c.energyLoss;
        collider.m_MinKillVelocity = c.minKill;
        collider.m_CollidesWith.m_Bits = UInt32(c.layers);
        // The start of the move follows from velocity and step: y = -0.1 + 3 * 0.1 = 0.2, so the
        // path crosses the plane at 0.
        LegacyParticleArray particles(kMemParticles);
        // Size 2, moved this frame from y 0.2 through the ground.
        particles.push_back(MakeLegacyParticle(Vector3f(0.2f, -0.1f, 0), Vector3f(2, -3, 0), 2.0f, 1.0f));
        // No physics registered: nothing happens.
        SetIRaycast(nullptr);
        // This pass has to leave the particle untouched, because the pass with physics below uses
        // the same one.
        collider.UpdateParticles(particles, info, 0.1f);
        ExpectVectorNear(Vector3f(2, -3, 0), particles[0].velocity);
        SetIRaycast(&physics);
        collider.UpdateParticles(particles, info, 0.1f);
        // An ASSERT, because the checks below index element 0 and must not run on an empty array.
        ASSERT_EQ(c.alive ? 1u : 0u, particles.size()) << c.bounce << " " << c.energyLoss;
        if (!c.alive)
            continue;
        ExpectVectorNear(c.velocity, particles[0].velocity);
        if (c.layers != 0)
            EXPECT_NEAR(1.02f, particles[0].position.y, 1e-5f); // just over half the size off the ground
    }
}

TEST(MeshParticleEmitter, WalksVerticesAndSkipsUnusableMeshes)
{
    LegacyScene scene;
    Mesh* mesh = NewObjectFromCode<Mesh>();
    // Handed to the scene at once, so that the mesh is destroyed even if an ASSERT further down
    // returns early.
    scene.Keep(*mesh);
    mesh->FinishLoad(kFinishLoadCreated);
    const Vector3f square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(square, 4);
    mesh->SetSubMeshCount(1);
    const UInt32 triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, 0));
    Kavra::GameObject& go = scene.Make("mesh emitter");
    // The offset shows that vertices go through the transform. It is taken off again when the x
    // values are collected.
    go.GetTransform().SetPosition(Vector3f(5, 0, 0));
    MeshParticleEmitter& emitter = scene.Add<MeshParticleEmitter>(go);
    // The emitter follows the mesh filter beside it.
    scene.Add<MeshFilter>(go).SetSharedMesh(mesh);
    ASSERT_EQ(PPtr<Mesh>(mesh), emitter.GetMesh());
    emitter.m_Systematic = true;
    emitter.m_Emit = false;
    std::vector<float> xs;
    for (int frame = 0; frame < 2; ++frame)
    {
        const size_t before = emitter.GetParticleArray().size();
        // The walk's position outlives the call: the second call goes on at vertex 3 and then
        // wraps to 0 instead of starting over.
        emitter.EmitParticles(3, 0.0f);
        for (size_t i = before; i < emitter.GetParticleArray().size(); ++i)
            xs.push_back(emitter.GetParticleArray()[i].position.x - 5.0f);
    }
    // Vertices 0, 1, 2, then 3, 0, 1.
    const float expected[6] = {0, 1, 1, 0, 0, 1};
    ASSERT_EQ(6u, xs.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(expected[i], xs[i], 1e-5f) << i;

    // A strip whose first triangle is degenerate never places a particle
    // on it; a submesh of two indices has no triangle at all.
    const UInt32 strip[5] = {0, 0, 1, 2, 3};
    // The strip holds the triangles (0, 0, 1), (0, 1, 2) and (1, 2, 3). The first has no area, and
    // a particle placed on it would lie on the bottom edge, y = 0 with x above 0. With 200
    // particles, a pick that included it would almost surely show.
    ASSERT_TRUE(mesh->SetIndices(strip, 5, 0, kPrimitiveTopologyTriangleStrip, 0));
    emitter.ClearParticles();
    emitter.m_Systematic = false;
    emitter.m_InterpolateTriangles = true;
    emitter.EmitParticles(200, 0.0f);
    for (const LegacyParticle& p : emitter.GetParticleArray())
        EXPECT_FALSE(p.position.y < 1e-4f && p.position.x - 5.0f > 1e-4f) << "on the degenerate edge 0-1";
    const UInt32 two[2] = {0, 1};
    ASSERT_TRUE(mesh->SetIndices(two, 2, 0, kPrimitiveTopologyTriangleStrip, 0));
    emitter.ClearParticles();
    // With no triangle to choose, the particles are still emitted, at the local origin, which the
    // transform puts at (5, 0, 0).
    emitter.EmitParticles(10, 0.0f);
    for (const LegacyParticle& p : emitter.GetParticleArray())
        ExpectVectorNear(Vector3f(5, 0, 0), p.position);
}

TEST(ParticleRenderer, CornerTableOfTheQuadLayouts)
{
    struct Case
    {
        int mode;
        float rotationDegrees;
        Vector3f velocity;
        Vector3f corners[4]; // offsets from the particle at (0, 0, -10)
    };
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    // Size 2 gives a half size of 1, and the stretched rows are size 2 * length scale 2 = 4 long.
    // Without velocity, forward keeps its height and loses its length, while backward collapses to
    // a point. In the rotated row the corners lie at distance 1 from the centre, since c30 and s30
    // square to a sum of 1; unrotated corners lie at sqrt(2).
    const Case cases[] = {
        {kLegacyBillboard, 0, {0, 0, 0}, {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}},
        {kLegacyStretchForward, 0, {1, 0, 0}, {{0, 1, 0}, {4, 1, 0}, {4, -1, 0}, {0, -1, 0}}},
        {kLegacyStretchBackward, 0, {1, 0, 0}, {{0, -1, 0}, {-4, -1, 0}, {-4, 1, 0}, {0, 1, 0}}},
        {kLegacyStretchForward, 0, {0, 0, 0}, {{0, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, -1, 0}}},
        {kLegacyStretchBackward, 0, {0, 0, 0}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {kLegacyHorizontalBillboard, 0, {0, 0, 0}, {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}}},
        {kLegacyHorizontalBillboard, 30, {0, 0, 0}, {{c30, 0, s30}, {-s30, 0, c30}, {-c30, 0, -s30}, {s30, 0, -c30}}},
    };
    for (const Case& c : cases)
    {
        LegacyQuadSettings settings;
        settings.mode = c.mode;
        settings.lengthScale = 2.0f;
        // The horizontal quad lies in the xz plane, so its up axis is z. The other modes keep the
        // default axes.
        if (c.mode == kLegacyHorizontalBillboard)
        {
            settings.right = Vector3f(1, 0, 0);
            settings.up = Vector3f(0, 0, 1);
        }
        LegacyParticle p = MakeLegacyParticle(Vector3f(0, 0, -10), c.velocity, 2.0f);
        p.rotation = c.rotationDegrees / 180.0f * 3.14159265f;
        LegacyParticleVertex v[4];
        GenerateLegacyParticleQuads(&p, 1, settings, v);
        for (int k = 0; k < 4; ++k)
        {
            ExpectVectorNear(Vector3f(0, 0, -10) + c.corners[k], v[k].position);
            ExpectVectorNear(Vector3f(0, 0, 1), v[k].normal);
        }
    }
}

TEST(ParticleRenderer, SheetFramesFollowTheRemainingEnergy)
{
    LegacyScene scene;
    Kavra::GameObject& go = scene.Make("sheet");
    ParticleRenderer& renderer = scene.Add<ParticleRenderer>(go);
    renderer.SetXTile(0);
    EXPECT_EQ(1, renderer.GetXTile());
    EXPECT_TRUE(renderer.GetUVFrames().empty()); // 1 x 1: no animation
    renderer.SetXTile(2);
    renderer.SetYTile(2);
    ASSERT_EQ(4u, renderer.GetUVFrames().size());
    const Rectf& first = renderer.GetUVFrames()[0];
    EXPECT_EQ(0.0f, first.x);
    // v grows upwards, so the top row of a 2 x 2 sheet starts at 0.5 and frames count from the
    // top.
    EXPECT_EQ(0.5f, first.y); // the top-left tile
    struct Case
    {
        float cycles, left;
        int frame;
    };
    // The frame is the spent life times cycles, wrapped to one cycle, times 4 tiles: 0.3 * 4 = 1.2
    // gives 1, and 0.3 * 2.5 * 4 = 3 gives 3. A fully spent life wraps to frame 0. Energy -0.5
    // counts as 0 left; unclamped, it would land on frame 2.
    const Case cases[] = {{1, 1, 0}, {1, 0.7f, 1}, {1, 0.26f, 2}, {1, 0, 0}, {2.5f, 0.7f, 3}, {1, -0.5f, 0}};
    for (const Case& c : cases)
    {
        LegacyQuadSettings settings;
        // A raw pointer into the renderer's own array, valid only until the tile counts change, so
        // it is fetched anew for each case.
        settings.frames = renderer.GetUVFrames().data();
        settings.frameCount = renderer.GetUVFrames().size();
        settings.cycles = c.cycles;
        LegacyParticle p = MakeLegacyParticle(Vector3f(0, 0, -10), Vector3f(0, 0, 0), 1.0f, 1.0f);
        p.energy = c.left;
        LegacyParticleVertex v[4];
        GenerateLegacyParticleQuads(&p, 1, settings, v);
        const Rectf& r = renderer.GetUVFrames()[c.frame];
        // Corner 3 is the bottom left one, as in the billboard row of the corner table, so its uv
        // is the origin of the frame's rectangle.
        EXPECT_EQ(r.x, v[3].uv.x) << c.cycles << " " << c.left;
        EXPECT_EQ(r.y, v[3].uv.y) << c.cycles << " " << c.left;
    }
    // Tile counts whose product does not fit give no frames (and no
    // overflowed allocation).
    renderer.SetXTile(INT_MAX);
    renderer.SetYTile(INT_MAX);
    EXPECT_TRUE(renderer.GetUVFrames().empty());
}

TEST(ParticleRenderer, SortedBillboardsKeepTheirOrderWithinOneDepth)
{
    LegacyParticleArray particles(kMemParticles);
    const float depths[4] = {-1, -5, -3, -5};
    for (int i = 0; i < 4; ++i)
    {
        LegacyParticle p = MakeLegacyParticle(Vector3f(0, 0, depths[i]), Vector3f(0, 0, 0));
        p.size = float(i); // identifies the particle
        particles.push_back(p);
    }
    SortLegacyParticlesByDepth(particles, Matrix4x4f());
    // The most negative z comes first, so particles are drawn from far to near. Particles 1 and 3
    // share depth -5 and must stay in that order; an unstable sort could swap them from frame to
    // frame and make them flicker.
    const float order[4] = {1, 3, 2, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(order[i], particles[i].size);
}
