// Where the shape module starts particles and how it widens the bounds.
#include <gtest/gtest.h>

#include "Runtime/meshes/fuzz/MeshFuzzEntry.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Object.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/particles/ShapeModule.h"

namespace
{
// A batch of n particles as the initial module leaves it: at the origin,
// flying along +z.
ParticleArrays Batch(int n)
{
    ParticleArrays p;
    for (int i = 0; i < n; ++i)
    {
        ParticleScriptRecord r{};
        r.velocity = Vector3f(0, 0, 1);
        r.lifetime = r.startLifetime = 1.0f;
        p.AddParticle(r);
    }
    return p;
}
} // namespace

TEST(ShapeModule, KindsPlaceAndAimTheirParticles)
{
    // One table drives the test: each case gets a fresh module and 50 particles, and check decides
    // by shape type what a valid position and velocity are.
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    struct Case
    {
        const char* name;
        int type;
        float angle;
        bool check(const Vector3f& p, const Vector3f& v) const
        {
            // The box expects exact values because its extents are zero. The cone expects points
            // on its base disc, z = 0 and within radius 1, with no sideways velocity at angle 0.
            // The round shapes allow a small margin for rounding.
            switch (type)
            {
            case ShapeModule::kBox: return p == Vector3f(0, 0, 0) && v == Vector3f(0, 0, 1);
            case ShapeModule::kCone:
                return p.z == 0.0f && Magnitude(Vector3f(p.x, p.y, 0)) <= 1.0001f && std::fabs(v.x) < 1e-6f &&
                       std::fabs(v.y) < 1e-6f && v.z > 0.999f;
            case ShapeModule::kHemisphere: return p.z >= 0.0f && Magnitude(p) <= 1.0001f;
            case ShapeModule::kSphereShell: return std::fabs(Magnitude(p) - 1.0f) < 1e-4f;
            default: return true;
            }
        }
    };
    const Case cases[] = {
        {"empty box: origin, +z", ShapeModule::kBox, 25.0f},
        {"cone of angle 0: straight along +z", ShapeModule::kCone, 0.0f},
        {"hemisphere: upper half ball", ShapeModule::kHemisphere, 25.0f},
        {"sphere shell: on the sphere", ShapeModule::kSphereShell, 25.0f},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        shape.type = c.type;
        shape.angle = c.angle;
        // Zero extents collapse the box to a single point, which is what lets its case compare
        // with the origin.
        shape.boxX = shape.boxY = shape.boxZ = 0.0f;
        ParticleArrays p = Batch(50);
        shape.Start(settings, state, p, Matrix4x4f(), 0);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(c.check(p.position[i], p.velocity[i])) << c.name << " particle " << i;
    }
}

TEST(ShapeModule, SameSeedSamePlacementsAndLoadClamps)
{
    ParticleSystemSettings settings;
    settings.randomSeed = 77;
    ParticleSystemRuntimeState state;
    ShapeModule a, b;
    a.type = b.type = ShapeModule::kSphere;
    // Both modules draw from their own random state, so each is seeded from the same settings
    // before Start; equal positions then show that the seed alone decides the placement.
    a.ResetSeed(settings);
    b.ResetSeed(settings);
    ParticleArrays pa = Batch(20), pb = Batch(20);
    a.Start(settings, state, pa, Matrix4x4f(), 0);
    b.Start(settings, state, pb, Matrix4x4f(), 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pa.position[i], pb.position[i]);

    ShapeModule loaded;
    // Each field is set outside its range so that the clamp shows: radius -1 rises to 0.01, type
    // 12 drops to 9, angle -5 rises to 0 and placement mode 7 drops to 2.
    loaded.radius = -1.0f;
    loaded.type = 12;
    loaded.angle = -5.0f;
    loaded.placementMode = 7;
    loaded.CheckConsistency();
    EXPECT_FLOAT_EQ(0.01f, loaded.radius);
    EXPECT_EQ(9, loaded.type);
    EXPECT_EQ(0.0f, loaded.angle);
    EXPECT_EQ(2, loaded.placementMode);
}

TEST(ShapeModule, ConeBoundsCoverTheTravel)
{
    ShapeModule shape; // cone, radius 1, 25 degrees
    Vector3f lo, hi;
    shape.ExpandBounds(lo, hi, Vector3f(1, 1, 1), 2.0f, 10.0f);
    // The far end is the last argument, 10, while the sides must reach past the base radius of 1
    // because the cone opens by 25 degrees.
    EXPECT_FLOAT_EQ(10.0f, hi.z);
    EXPECT_LT(lo.x, -1.0f);
    EXPECT_GT(hi.x, 1.0f);
    EXPECT_EQ(0.0f, lo.z);
}

TEST(ShapeModule, MeshShapePlacesOnTheSurfaceAndRefusesUnusableMeshes)
{
    RegisterParticleClasses();
    EnsureMeshClassesRegistered();
    Mesh* mesh = NewObjectFromCode<Mesh>();
    mesh->FinishLoad(kFinishLoadCreated);
    // A unit square in the plane z = 0, cut into two triangles along the diagonal 0-2. A point on
    // its surface has x and y between 0 and 1 and z equal to 0.
    const Vector3f square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(square, 4);
    mesh->SetSubMeshCount(1);
    const UInt32 triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, 0));

    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    for (int placement : {0, 1, 2})
    {
        ShapeModule shape;
        shape.type = ShapeModule::kMesh;
        shape.placementMode = placement;
        shape.m_Mesh = PPtr<Mesh>(mesh->GetInstanceID());
        shape.Awake(*mesh, settings);
        ASSERT_TRUE(shape.HasUsableMesh());
        ParticleArrays p = Batch(40);
        // A colour with four distinct channels, so that an overwrite by the shape would show up
        // below.
        for (size_t i = 0; i < 40; ++i)
            p.color[i] = ColorRGBA32(10, 20, 30, 40);
        shape.Start(settings, state, p, Matrix4x4f(), 0);
        for (size_t i = 0; i < 40; ++i)
        {
            const Vector3f& at = p.position[i];
            ASSERT_TRUE(at.x >= -1e-5f && at.x <= 1.00001f && at.y >= -1e-5f && at.y <= 1.00001f && at.z == 0.0f)
                << placement;
            // No normals: no direction; no colours: the particle's colour stays.
            EXPECT_EQ(Vector3f(0, 0, 0), p.velocity[i]);
            EXPECT_EQ(20, p.color[i].g);
        }
    }

    ShapeModule shape;
    shape.type = ShapeModule::kMesh;
    shape.m_Mesh = PPtr<Mesh>(mesh->GetInstanceID());
    shape.Awake(*mesh, settings);
    // The strip 0, 1, 3, 2 yields the triangles 0-1-3 and 1-3-2, which cover the same square.
    const UInt32 strip[4] = {0, 1, 3, 2};
    ASSERT_TRUE(mesh->SetIndices(strip, 4, 0, kPrimitiveTopologyTriangleStrip, 0));
    // The module samples from a cache, so it is rebuilt after the index change before its state is
    // checked.
    shape.BuildMeshCache();
    EXPECT_TRUE(shape.HasUsableMesh()) << "strips are sampled as triangle lists";
    const UInt32 line[2] = {0, 1};
    ASSERT_TRUE(mesh->SetIndices(line, 2, 0, kPrimitiveTopologyLines, 0));
    shape.BuildMeshCache();
    EXPECT_FALSE(shape.HasUsableMesh()) << "lines give nothing to place on";
    ParticleArrays untouched = Batch(3);
    shape.Start(settings, state, untouched, Matrix4x4f(), 0);
    // With a usable mesh the velocity became zero above; here it keeps the value from Batch, which
    // shows that Start left it alone.
    EXPECT_EQ(Vector3f(0, 0, 1), untouched.velocity[0]);

    ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kPrimitiveTopologyTriangles, 0));
    // The line indices left the cache unusable, so it is restored first; otherwise the check after
    // MeshDeleted would pass without proving anything.
    shape.Awake(*mesh, settings);
    ASSERT_TRUE(shape.HasUsableMesh());
    // The mesh object still exists at this point: the notice alone must make the module give up
    // its cache.
    shape.MeshDeleted();
    EXPECT_FALSE(shape.HasUsableMesh());
    DestroyObjectImmediate(mesh, true);
}
