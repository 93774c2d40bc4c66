/*
 * Tests the helpers around meshes: turning triangle lists into strips and back, radix sorting,
 * Perlin noise, combining meshes and working out the bounds of game objects. Strips may return
 * triangles in another order and from another first vertex, so the round trip compares them in a
 * sorted common form. The combine tests build unit quads, pair each with a matrix and read back
 * the target's vertices, channels and indices. The bounds test inherits the quad from that fixture
 * and runs one table of game objects through both bounds functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/foundation/math/PerlinNoise.h"
#include "Runtime/foundation/math/Quaternion.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/meshes/GameObjectBounds.h"
#include "Runtime/meshes/MeshCombiner.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/meshes/TriangleStripper.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/objects/Transform.h"

namespace
{
// Returns the strip whether or not Stripify succeeded. A test that cares about failure has to pass
// ok.
std::vector<UInt32> StripOf(const std::vector<UInt32>& triangles, bool* ok = nullptr)
{
    DynamicArray<UInt32> strip;
    const bool result = Stripify(triangles.data(), triangles.size(), strip);
    if (ok)
        *ok = result;
    return std::vector<UInt32>(strip.begin(), strip.end());
}

// A triangle with its smallest index first: the same triangle and winding
// compare equal.
std::array<UInt32, 3> Canonical(UInt32 a, UInt32 b, UInt32 c)
{
    // The indices are only rotated and never swapped, so the winding is kept: (2, 0, 1) becomes
    // (0, 1, 2), but (2, 1, 0) becomes (0, 2, 1) and does not match it.
    if (b < a && b < c)
        return {b, c, a};
    if (c < a && c < b)
        return {c, a, b};
    return {a, b, c};
}

// Sorting makes the order of the triangles irrelevant. Duplicates stay in, so a triangle drawn
// twice is still noticed.
std::vector<std::array<UInt32, 3>> TriangleSet(const UInt32* indices, size_t count)
{
    std::vector<std::array<UInt32, 3>> out;
    // Written as i + 2 < count because count - 2 would wrap for an empty list.
    for (size_t i = 0; i + 2 < count; i += 3)
        out.push_back(Canonical(indices[i], indices[i + 1], indices[i + 2]));
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(TriangleStripperTest, KnownStrips)
{
    struct Case
    {
        std::vector<UInt32> triangles;
        std::vector<UInt32> strip;
    };
    // In the third case the triangles share no vertex, so 1 and 5 are repeated to join them. The
    // windows in between contain an equal pair and draw nothing. (5, 3, 4) then starts at position
    // 6, an even one, so its winding is not flipped.
    const Case cases[] = {
        {{0, 1, 2}, {2, 0, 1}},
        {{0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {{0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(StripOf(c.triangles, &ok), c.strip);
        EXPECT_TRUE(ok);
    }
}

TEST(TriangleStripperTest, ThreeFacesOnOneEdgeFail)
{
    // Starts as true, so the false checked below has to come from the call.
    bool ok = true;
    // The edge between 0 and 1 belongs to all three triangles. The failed call also leaves the
    // strip empty.
    EXPECT_TRUE(StripOf({0, 1, 2, 1, 0, 3, 0, 1, 4}, &ok).empty());
    EXPECT_FALSE(ok);
    TriangleStripper stripper;
    StripResult result;
    EXPECT_FALSE(stripper.Compute(result)); // no Init
}

TEST(TriangleStripperTest, RandomGridsRoundTripWithWinding)
{
    // The fixed seed makes a failing grid repeatable. The generator's output is set by the
    // standard, and taking remainders avoids the distributions, whose results differ between
    // libraries.
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round)
    {
        const UInt32 w = 1 + random() % 12, h = 1 + random() % 12;
        std::vector<UInt32> triangles;
        for (UInt32 y = 0; y < h; ++y)
            for (UInt32 x = 0; x < w; ++x)
            {
                // Some cells left out, some split the other way.
                if (random() % 7 == 0)
                    continue;
                // A row has w + 1 vertices. a and b lie on row y, with c and d above them on the
                // next row.
                const UInt32 a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
                // Both ways of splitting the cell wind the same way, and an edge is shared by two
                // triangles at most, so Stripify has to succeed for each grid.
                if (random() % 2)
                    triangles.insert(triangles.end(), {a, b, c, c, b, d});
                else
                    triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
        // A small grid can lose all of its cells, which leaves nothing to strip.
        if (triangles.empty())
            continue;
        bool ok = false;
        const std::vector<UInt32> strip = StripOf(triangles, &ok);
        ASSERT_TRUE(ok);
        DynamicArray<UInt32> back;
        StripToTriangles(strip.data(), strip.size(), back);
        EXPECT_EQ(TriangleSet(back.data(), back.size()), TriangleSet(triangles.data(), triangles.size()))
            << "grid " << w << "x" << h;
        std::vector<UInt16> strip16(strip.begin(), strip.end());
        // The windows that only join pieces must not be counted, so the total equals the triangles
        // put in. The largest index, 13 * 13 - 1 = 168, fits into 16 bits.
        EXPECT_EQ(CountStripTriangles(strip16.data(), strip16.size()), triangles.size() / 3);
    }
}

TEST(RadixSorterTest, SignedKeysAndComposedSorts)
{
    // Ranks are positions in the input listed by rising key. Read as signed numbers, -100 at 3
    // comes first, then -3 at 1, 0 at 2, the two fives at 0 and 5, and 7 at 4.
    const UInt32 keys[] = {5, UInt32(-3), 0, UInt32(-100), 7, 5};
    RadixSorter sorter;
    const UInt32* ranks = sorter.Sort(keys, 6, true).GetRanks();
    EXPECT_EQ(std::vector<UInt32>(ranks, ranks + 6), (std::vector<UInt32>{3, 1, 2, 0, 5, 4}));
    // Secondary key first, primary last; ties keep the earlier order.
    const UInt32 secondary[] = {2, 1, 2, 1};
    // The first sort gives 1, 3, 0, 2. The second takes the primary 3s in that order, 3 before 2,
    // and then the 9s, 1 before 0. A sort that did not keep ties in order would lose the secondary
    // key.
    const UInt32 primary[] = {9, 9, 3, 3};
    RadixSorter multi;
    ranks = multi.Sort(secondary, 4, false).Sort(primary, 4, false).GetRanks();
    EXPECT_EQ(std::vector<UInt32>(ranks, ranks + 4), (std::vector<UInt32>{3, 2, 1, 0}));
}

TEST(PerlinNoiseTest, LatticePointsMirrorPeriodAndNaN)
{
    // At whole coordinates the noise is exactly 0, also past 256.
    for (float x : {0.0f, 1.0f, 7.0f, 255.0f, 256.0f, 1000.0f})
        for (float y : {0.0f, 3.0f, 99.0f})
            EXPECT_EQ(PerlinNoise2D(x, y), 0.0f) << x << "," << y;
    // A reference value off the lattice. Changing the sign of either coordinate has to give the
    // same number again.
    const float v = PerlinNoise2D(3.3f, 1.7f);
    EXPECT_NE(v, 0.0f);
    EXPECT_EQ(PerlinNoise2D(-3.3f, 1.7f), v);
    EXPECT_EQ(PerlinNoise2D(3.3f, -1.7f), v);
    // Reduced modulo 256 first: far coordinates keep their fraction.
    EXPECT_NEAR(PerlinNoise2D(256.0f * 4096.0f + 0.5f, 0.25f), PerlinNoise2D(0.5f, 0.25f), 1e-6f);
    // NaN and infinity count as coordinate 0, so they cannot spread into the result.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PerlinNoise2D(nan, 0.25f), PerlinNoise2D(0.0f, 0.25f));
    EXPECT_EQ(PerlinNoise2D(std::numeric_limits<float>::infinity(), 0.5f), PerlinNoise2D(0.0f, 0.5f));
}

namespace
{
class MeshCombineTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureMeshTestClasses(); }

    // A unit quad in the xy plane facing +z, two triangles.
    Mesh* Quad(TestObjects& objects, bool withColors = false)
    {
        Mesh* mesh = objects.NewMesh();
        const Vector3f v[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const Vector3f n[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
        mesh->SetVertices(v, 4);
        mesh->SetNormals(n, 4);
        mesh->SetUv(0, uv, 4);
        if (withColors)
        {
            const ColorRGBA32 c[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255),
                                      ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
            mesh->SetColors32(c, 4);
        }
        mesh->SetSubMeshCount(1);
        // The two triangles share the edge between 1 and 2, and both run counter-clockwise seen
        // from +z, in agreement with the normals.
        const UInt32 tri[6] = {0, 1, 2, 2, 1, 3};
        mesh->SetIndices(tri, 6, 0, kPrimitiveTopologyTriangles, 0);
        return mesh;
    }

    // Fills in only the mesh and the matrix. The other fields of the instance keep their defaults,
    // and a test that needs them sets them afterwards.
    static CombineInstance Instance(Mesh* mesh, const Matrix4x4f& m)
    {
        CombineInstance i;
        i.mesh = mesh;
        i.transform = m;
        return i;
    }
};
} // namespace

TEST_F(MeshCombineTest, MirroredInstanceReversesAndScaledNormalsStayUnit)
{
    TestObjects objects;
    Mesh* quad = Quad(objects);
    Mesh* target = objects.NewMesh();
    Matrix4x4f scale2, mirror;
    scale2.SetScale(Vector3f(2, 2, 2));
    // One negative factor turns the triangles inside out, so their index order has to be reversed
    // to face the same way as before.
    mirror.SetScale(Vector3f(-1, 1, 1));
    CombineInstances instances;
    instances.push_back(Instance(quad, scale2));
    instances.push_back(Instance(quad, mirror));
    // The third argument is false, so each instance gets a submesh of its own.
    ASSERT_TRUE(CombineMeshes(instances, *target, false, true));

    ASSERT_EQ(target->GetVertexCount(), 8u);
    DynamicArray<Vector3f> positions, normals;
    target->GetVertices(positions);
    target->GetNormals(normals);
    // Vertices follow the order of the instances: 0 to 3 are the scaled quad and 4 to 7 the
    // mirrored one. Vertex 3 is (1, 1, 0) times 2, and vertex 5 is (1, 0, 0) mirrored.
    EXPECT_EQ(positions[3], Vector3f(2, 2, 0));
    EXPECT_EQ(positions[5], Vector3f(-1, 0, 0));
    for (const Vector3f& n : normals)
        EXPECT_NEAR(Magnitude(n), 1.0f, 1e-6f);
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));

    ASSERT_EQ(target->GetSubMeshCount(), 2u);
    DynamicArray<UInt32> first, second;
    target->GetSubmeshTriangles(first, 0);
    target->GetSubmeshTriangles(second, 1);
    EXPECT_EQ(std::vector<UInt32>(first.begin(), first.end()), (std::vector<UInt32>{0, 1, 2, 2, 1, 3}));
    // Moved up by the 4 vertices ahead of it, the quad's list is 4, 5, 6, 6, 5, 7. Read backwards
    // it becomes 7, 5, 6, 6, 5, 4.
    EXPECT_EQ(std::vector<UInt32>(second.begin(), second.end()), (std::vector<UInt32>{7, 5, 6, 6, 5, 4}));
    EXPECT_NEAR(target->GetBounds().GetMin().x, -1.0f, 1e-6f);
    EXPECT_NEAR(target->GetBounds().GetMax().x, 2.0f, 1e-6f);
}

TEST_F(MeshCombineTest, MergedChannelsNullInstancesAndStrips)
{
    TestObjects objects;
    Mesh* plain = Quad(objects);
    Mesh* coloured = Quad(objects, true);
    // A strip submesh extracts more indices than it stores.
    Mesh* strip = Quad(objects);
    const UInt32 stripIndices[4] = {0, 1, 2, 3};
    strip->SetIndices(stripIndices, 4, 0, kPrimitiveTopologyTriangleStrip, 0);
    Mesh* target = objects.NewMesh();
    CombineInstances instances;
    instances.push_back(Instance(plain, Matrix4x4f::identity));
    // An instance without a mesh is reported by its index and skipped, and the combine still
    // succeeds.
    instances.push_back(Instance(nullptr, Matrix4x4f::identity));
    instances.push_back(Instance(coloured, Matrix4x4f::identity));
    instances.push_back(Instance(strip, Matrix4x4f::identity));
    {
        LogCapture log;
        ASSERT_TRUE(CombineMeshes(instances, *target, true, true));
        EXPECT_TRUE(log.Contains("Combine mesh instance 1 is null."));
    }
    ASSERT_EQ(target->GetVertexCount(), 12u);
    DynamicArray<ColorRGBA32> colors;
    target->GetColors32(colors);
    ASSERT_EQ(colors.size(), 12u);
    // The plain quad has no colours, but one input does, so the target gets the channel and the
    // plain vertices are filled with white.
    EXPECT_EQ(colors[0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(colors[4], ColorRGBA32(255, 0, 0, 255));
    ASSERT_EQ(target->GetSubMeshCount(), 1u);
    DynamicArray<UInt32> all;
    target->GetSubmeshTriangles(all, 0);
    // The strip stores 4 indices but gives two triangles, so it too adds 6. Space reckoned from
    // the stored count would be too small.
    EXPECT_EQ(all.size(), 6u + 6u + 6u);
    // The strip's index 0 moves up by the 8 vertices of the two quads ahead of it.
    EXPECT_EQ(all[12], 8u);
    // No input has this channel, so the target does not get it either.
    EXPECT_EQ(target->GetAvailableChannels() & kVertexChannelMaskUV1, 0u);

    // Without merging, the null instance's submesh stays empty.
    ASSERT_TRUE(CombineMeshes(instances, *target, false, true));
    // One submesh for each instance, the null one included, so submesh numbers still match
    // instance numbers.
    ASSERT_EQ(target->GetSubMeshCount(), 4u);
    EXPECT_EQ(target->GetSubMeshFast(1).indexCount, 0u);
    EXPECT_EQ(target->GetSubMeshFast(3).indexCount, 6u);
}

TEST_F(MeshCombineTest, RefusalsLeaveTheTargetUnchanged)
{
    TestObjects objects;
    Mesh* quad = Quad(objects);
    // The target starts with contents of its own, so a refusal that had already begun to write
    // would show in the counts.
    Mesh* target = Quad(objects);
    CombineInstances instances;
    instances.push_back(Instance(quad, Matrix4x4f::identity));

    // More than 65535 vertices: 16384 quads.
    CombineInstances many;
    // 16384 * 4 = 65536, one more than the limit.
    for (int i = 0; i < 16384; ++i)
        many.push_back(Instance(quad, Matrix4x4f::identity));
    CombineInstances self;
    self.push_back(Instance(target, Matrix4x4f::identity));

    {
        LogCapture log;
        // Each block undoes its change and has its own log, so the next refusal has a single cause
        // and cannot pass on an earlier message.
        target->SetIsReadable(false);
        EXPECT_FALSE(CombineMeshes(instances, *target, true, true));
        EXPECT_TRUE(log.Contains("Cannot combine into mesh that does not allow access"));
        target->SetIsReadable(true);
    }
    {
        LogCapture log;
        quad->SetIsReadable(false);
        EXPECT_FALSE(CombineMeshes(instances, *target, true, true));
        EXPECT_TRUE(log.Contains("Cannot combine mesh that does not allow access"));
        quad->SetIsReadable(true);
    }
    {
        LogCapture log;
        EXPECT_FALSE(CombineMeshes(self, *target, true, true));
        EXPECT_TRUE(log.Contains("also in the CombineInstances input"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(CombineMeshes(many, *target, true, true));
        EXPECT_TRUE(log.Contains("more than 65535 vertices"));
    }
    EXPECT_EQ(target->GetVertexCount(), 4u);
    EXPECT_EQ(target->GetTotalIndexCount(), 6u);

    // Exactly 65535 vertices is allowed: 16383 quads and three more vertices.
    many.resize(16383);
    EXPECT_TRUE(CombineMeshes(many, *target, true, true));
    // 16383 * 4 = 65532, the most vertices that whole quads can reach under the limit.
    EXPECT_EQ(target->GetVertexCount(), 65532u);
}

TEST_F(MeshCombineTest, LightmapScaleOffsetAddsUV1AndSkinIsRebased)
{
    TestObjects objects;
    Mesh* a = Quad(objects);
    Mesh* b = Quad(objects);
    BoneInfluence skin[4];
    // The whole weight goes to bone 1, so a shifted bone index is easy to tell from an unshifted
    // one.
    for (BoneInfluence& s : skin)
    {
        s.weight[0] = 1;
        s.boneIndex[0] = 1;
    }
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    for (Mesh* m : {a, b})
    {
        m->SetBoneWeights(skin, 4);
        m->SetBindPoses(poses, 2);
    }
    a->SetRootBoneNameHash(11);
    b->SetRootBoneNameHash(22);
    Mesh* target = objects.NewMesh();
    CombineInstances instances;
    instances.push_back(Instance(a, Matrix4x4f::identity));
    instances.push_back(Instance(b, Matrix4x4f::identity));
    // The first two numbers scale and the last two offset. The corner (1, 1) becomes (0.5 + 0.25,
    // 0.5 + 0.5) = (0.75, 1).
    instances[1].lightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.25f, 0.5f);
    ASSERT_TRUE(CombineMeshVertices(instances, "combined", *target, true));
    EXPECT_STREQ(target->GetName(), "combined");
    DynamicArray<Vector2f> uv1;
    target->GetUv(1, uv1);
    ASSERT_EQ(uv1.size(), 8u);
    // The first instance leaves the setting alone, so its corner stays at (1, 1). The quads have
    // no UV1, so these values come from UV0.
    EXPECT_EQ(uv1[3], Vector2f(1, 1));
    EXPECT_EQ(uv1[7], Vector2f(0.75f, 1.0f));
    ASSERT_EQ(target->GetBoneWeights().size(), 8u);
    EXPECT_EQ(target->GetBoneWeights()[0].boneIndex[0], 1);
    // The first mesh brings two bind poses, so bone 1 of the second becomes 1 + 2 = 3, and the
    // target holds all four poses.
    EXPECT_EQ(target->GetBoneWeights()[4].boneIndex[0], 3);
    EXPECT_EQ(target->GetBindPoses().size(), 4u);
    // The two hashes differ, and that of the first instance is kept.
    EXPECT_EQ(target->GetRootBoneNameHash(), 11u);
}

namespace
{
// Adds nothing to the base. It gives the bounds test a suite name of its own while keeping the
// quad and the setup.
class BoundsTest : public MeshCombineTest
{
};
} // namespace

TEST_F(BoundsTest, WorldAndLocalBoundsCases)
{
    EnsureSpriteTestClasses();
    TestObjects objects;
    Mesh* quad = Quad(objects); // bounds centre (0.5, 0.5, 0), extent (0.5, 0.5, 0)
    Texture2D* texture = objects.Keep(NewObjectFromCode<Texture2D>(kMemTexture));
    ASSERT_TRUE(texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1));
    // 32 pixels at 16 pixels a unit make a sprite 2 units wide. With the pivot in the middle, its
    // world centre is the position of the object.
    Sprite* sprite = objects.Keep(CreateSpriteFromScript(*texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 16.0f, 0,
                                                         kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0)));
    ASSERT_NE(sprite, nullptr);

    // The component names are a list ended by nullptr, so a null c1 or c2 ends it early, and
    // make(nullptr, nullptr) gives an object with only a Transform.
    auto make = [&](const char* c1, const char* c2) {
        Kavra::GameObject* go =
            objects.Keep(CreateGameObjectWithHideFlags("obj", true, 0, "Transform", c1, c2, nullptr));
        // Away from the origin, so that world and local bounds cannot be mistaken for each other.
        go->GetTransform().SetPosition(Vector3f(10, 0, 0));
        if (MeshFilter* f = go->QueryComponent<MeshFilter>())
            f->SetSharedMesh(quad);
        if (SpriteRenderer* s = go->QueryComponent<SpriteRenderer>())
            s->SetSprite(sprite);
        return go;
    };
    struct Case
    {
        const char* name;
        Kavra::GameObject* go;
        bool world, local;
        Vector3f worldCenter;
    };
    Kavra::GameObject* enabled = make("MeshFilter", "MeshRenderer");
    Kavra::GameObject* disabled = make("MeshFilter", "MeshRenderer");
    disabled->QueryComponent<MeshRenderer>()->SetEnabled(false);
    Kavra::GameObject* inactive = make("MeshFilter", "MeshRenderer");
    inactive->SetActive(false);
    // Even a disabled sprite renderer gives world bounds, but there is no mesh from which to take
    // local ones.
    Kavra::GameObject* spriteOnly = make("SpriteRenderer", nullptr);
    spriteOnly->QueryComponent<SpriteRenderer>()->SetEnabled(false);
    Kavra::GameObject* nothing = make(nullptr, nullptr);
    const Case cases[] = {
        {"enabled renderer", enabled, true, true, Vector3f(10.5f, 0.5f, 0)},
        {"disabled renderer, filter answers", disabled, true, true, Vector3f(10.5f, 0.5f, 0)},
        {"inactive object, filter answers", inactive, true, true, Vector3f(10.5f, 0.5f, 0)},
        {"sprite only", spriteOnly, true, false, Vector3f(10, 0, 0)},
        {"nothing", nothing, false, false, Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // Both functions report through their return value whether a box was found. The centre is
        // compared in each case, so a failed call has to leave a box around the origin.
        AABB world, local;
        EXPECT_EQ(CalculateWorldAABB(*c.go, world), c.world) << c.name;
        EXPECT_EQ(CalculateLocalAABB(*c.go, local), c.local) << c.name;
        EXPECT_NEAR(Magnitude(world.m_Center - c.worldCenter), 0.0f, 1e-5f) << c.name;
        if (c.local)
            EXPECT_NEAR(Magnitude(local.m_Center - Vector3f(0.5f, 0.5f, 0)), 0.0f, 1e-5f) << c.name;
        else
            EXPECT_EQ(local, AABB::zero) << c.name;
    }
}
