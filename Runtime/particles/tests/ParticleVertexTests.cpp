// The quads of each render mode, texture-sheet frames, sorting, chunking and
// batch grouping of the particle renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/particles/ParticleVertexGeneration.h"

namespace
{
// Holds one particle together with the render buffers that go with it. The buffers keep raw
// pointers into the vectors beside them, so a vector that is reassigned or resized needs its
// pointer set again.
struct OneParticle
{
    ParticleArrays particles;
    std::vector<ColorRGBA32> colors;
    std::vector<float> sizes, frames;
    ParticleRenderBuffers buffers;

    OneParticle(const Vector3f& position, float size, float rotation, const Vector3f& velocity = Vector3f(0, 0, 0))
    {
        // Value-initialised, so the fields not set below do not reach AddParticle with garbage.
        ParticleScriptRecord r{};
        r.position = position;
        r.velocity = velocity;
        r.size = size;
        r.rotation = rotation;
        r.lifetime = r.startLifetime = 1.0f;
        r.color = ColorRGBA32(10, 20, 30, 40);
        particles.AddParticle(r);
        colors = {r.color};
        // The size goes in twice, in the record and in the render buffer, and the two must agree.
        sizes = {size};
        buffers.colors = colors.data();
        buffers.sizes = sizes.data();
        buffers.count = 1;
    }
    // Runs the two steps in their required order: constants from the view and settings, then the
    // quad from those constants. One particle gives four vertices. Callers that omit V rely on the
    // default matrix acting as the identity, since they expect the centre back unmoved.
    std::vector<ParticleQuadVertex> Quad(const ParticleDrawSettings& settings, const Matrix4x4f& V = Matrix4x4f())
    {
        ParticleVertexConstants constants;
        ComputeParticleVertexConstants(V, Matrix4x4f(), settings, constants);
        std::vector<ParticleQuadVertex> out(4);
        GenerateParticleQuads(particles, buffers, constants, 0, 1, out.data());
        return out;
    }
};

// Settings under which the size limit does not bite: the wide near plane keeps it far above the
// size of 2 that the callers use, so corner positions depend on the render mode alone.
ParticleDrawSettings Unlimited(int mode)
{
    ParticleDrawSettings s;
    s.renderMode = mode;
    s.orthographic = true;
    s.nearPlaneWidth = 1000.0f;
    s.maxParticleSize = 1.0f;
    return s;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// Get takes row, then column. Only the upper 3x3 is written; the other entries keep what the
// constructor gave them, so the view has no translation of its own.
Matrix4x4f ViewWithRows(const Vector3f& r0, const Vector3f& r1, const Vector3f& r2)
{
    Matrix4x4f m;
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = r0[c];
        m.Get(1, c) = r1[c];
        m.Get(2, c) = r2[c];
    }
    return m;
}
} // namespace

TEST(ParticleQuads, BillboardCornersAtZeroAndNinetyDegrees)
{
    struct Case
    {
        float rotation;
        Vector3f corners[4];
    };
    // Size 2 puts the corners 1 unit from the centre on each axis. They run top left, top right,
    // bottom right, bottom left. At 90 degrees corner k moves to where corner k + 1 was, a
    // clockwise turn on screen.
    const Case cases[] = {
        {0.0f, {{-1, 1, -10}, {1, 1, -10}, {1, -1, -10}, {-1, -1, -10}}},
        {1.5707964f, {{1, 1, -10}, {1, -1, -10}, {-1, -1, -10}, {-1, 1, -10}}},
    };
    // The coordinates stay with the corner index and not with the screen position, which is what
    // makes the image turn along with the quad.
    const Vector2f uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases)
    {
        OneParticle p(Vector3f(0, 0, -10), 2.0f, c.rotation);
        const std::vector<ParticleQuadVertex> quad = p.Quad(Unlimited(kParticleRenderBillboard));
        for (int k = 0; k < 4; ++k)
        {
            ExpectNear(c.corners[k], quad[k].position, "corner");
            EXPECT_EQ(uv[k].x, quad[k].uv.x);
            EXPECT_EQ(uv[k].y, quad[k].uv.y);
            EXPECT_EQ(30, quad[k].color.b);
            // Normal direction 1: every corner faces the camera.
            ExpectNear(Vector3f(0, 0, 1), quad[k].normal, "normal");
        }
    }
}

TEST(ParticleQuads, PerspectiveSizeLimit)
{
    ParticleDrawSettings s;
    s.nearPlaneWidth = 10.0f;
    s.nearClip = 1.0f;
    s.maxParticleSize = 0.1f;
    OneParticle p(Vector3f(0, 0, -10), 20.0f, 0.0f);
    const std::vector<ParticleQuadVertex> quad = p.Quad(s);
    // The limit is 0.1 of a near plane 10 wide, which is 1 unit at distance 1. At depth 10 that
    // grows to 10 units, so the requested size of 20 is cut to 10.
    EXPECT_NEAR(10.0f, quad[1].position.x - quad[0].position.x, 1e-4f);
}

TEST(ParticleQuads, StretchedAlongTheVelocity)
{
    ParticleDrawSettings s = Unlimited(kParticleRenderStretch);
    s.lengthScale = 2.0f;
    OneParticle p(Vector3f(3, 2, -10), 2.0f, 0.0f, Vector3f(1, 0, 0.5f));
    const std::vector<ParticleQuadVertex> quad = p.Quad(s);
    // The side offset (0.0866, -0.9962, 0) has length 1, half the size. It matches velocity cross
    // position, (-1, 11.5, 2), with z dropped, normalised and reversed, so it depends on where the
    // particle stands as well as on its velocity.
    ExpectNear(Vector3f(3.0866f, 1.0038f, -10.0f), quad[0].position, "head + side", 2e-4f);
    // Tail: centre minus v * (lengthScale * size / |v|).
    const float k = 2.0f * 2.0f / std::sqrt(1.25f);
    // Dividing by |v| cancels the speed: the quad is 2 * 2 = 4 long however fast the particle
    // moves. Here k is about 3.578, and the tail also moves in depth because the velocity has a z
    // part.
    ExpectNear(Vector3f(3.0866f - k, 1.0038f, -10.0f - 0.5f * k), quad[1].position, "tail + side", 2e-4f);

    // At rest the quad lies on the x axis through the centre.
    OneParticle still(Vector3f(0, 0, -5), 2.0f, 0.0f);
    // A zero velocity has no direction to normalise, so this covers the case where the division by
    // |v| cannot be used.
    const std::vector<ParticleQuadVertex> line = still.Quad(s);
    ExpectNear(Vector3f(1, 0, -5), line[0].position, "rest");
    ExpectNear(Vector3f(-1, 0, -5), line[2].position, "rest");
}

TEST(ParticleQuads, HorizontalAndPitchedVerticalBillboards)
{
    OneParticle flat(Vector3f(0, 0, -10), 2.0f, 0.0f);
    const std::vector<ParticleQuadVertex> h = flat.Quad(Unlimited(kParticleRenderHorizontalBillboard));
    // Each corner is 1 unit from the centre along the diagonal, so an edge is 1.4142 long and not
    // 2 as for the plain billboard. The y offset is 0 because the quad lies flat.
    const Vector3f offsets[4] = {
        {-0.7071f, 0, 0.7071f}, {0.7071f, 0, 0.7071f}, {0.7071f, 0, -0.7071f}, {-0.7071f, 0, -0.7071f}};
    for (int k = 0; k < 4; ++k)
        ExpectNear(Vector3f(0, 0, -10) + offsets[k], h[k].position, "horizontal");

    // Turned and pitched by 45 degrees: the right direction leaves the view's x axis.
    const Matrix4x4f V =
        ViewWithRows(Vector3f(0.7071f, 0, -0.7071f), Vector3f(0.5f, 0.7071f, 0.5f), Vector3f(-0.5f, 0.7071f, -0.5f));
    ParticleVertexConstants constants;
    ComputeParticleVertexConstants(V, Matrix4x4f(), Unlimited(kParticleRenderVerticalBillboard), constants);
    // axis1 holds the right direction negated, hence the minus sign. R is of unit length and
    // perpendicular to U.
    ExpectNear(Vector3f(0.9856f, -0.1196f, 0.1196f), -constants.axis1, "R", 2e-4f);
    // U is the world's y axis seen in view space, that is, the second column of V.
    ExpectNear(Vector3f(0.0f, 0.7071f, 0.7071f), constants.axis2, "U", 2e-4f);
}

TEST(ParticleQuads, TextureSheetFrameAndTheNextOne)
{
    ParticleDrawSettings s = Unlimited(kParticleRenderBillboard);
    s.tilesX = 4;
    s.tilesY = 2;
    s.animate = true;
    struct Case
    {
        float frame;
        float u0, vBottom, nextU0, nextVBottom, blend;
    };
    // There are 4 * 2 = 8 tiles, counted from the top row. 0.3 * 8 = 2.4 gives tile 2, then tile 3
    // with blend 0.4. 0.99 * 8 = 7.92 gives tile 7; the next one is past the end, so u returns to
    // 0 while v runs on to -0.5, which a repeating texture samples like 0.5, the row of tile 0.
    const Case cases[] = {{0.3f, 0.5f, 0.5f, 0.75f, 0.5f, 0.4f}, {0.99f, 0.75f, 0.0f, 0.0f, -0.5f, 0.92f}};
    for (const Case& c : cases)
    {
        OneParticle p(Vector3f(0, 0, -10), 2.0f, 0.0f);
        p.frames = {c.frame};
        // Taken after the assignment above, which may allocate new storage.
        p.buffers.uvFrames = p.frames.data();
        const std::vector<ParticleQuadVertex> quad = p.Quad(s);
        EXPECT_NEAR(c.u0, quad[3].uv.x, 1e-5f) << c.frame; // corner 3: (u0, vBottom)
        EXPECT_NEAR(c.vBottom, quad[3].uv.y, 1e-5f) << c.frame;
        // Corner 1 is diagonally opposite corner 3, so it is one tile width (1/4) and one tile
        // height (1/2) away.
        EXPECT_NEAR(c.u0 + 0.25f, quad[1].uv.x, 1e-5f) << c.frame;
        EXPECT_NEAR(c.vBottom + 0.5f, quad[1].uv.y, 1e-5f) << c.frame;
        // The tangent carries the second frame: its corner in x and y, the blend weight in z.
        EXPECT_NEAR(c.nextU0, quad[3].tangent.x, 1e-5f) << c.frame;
        EXPECT_NEAR(c.nextVBottom, quad[3].tangent.y, 1e-5f) << c.frame;
        EXPECT_NEAR(c.blend, quad[3].tangent.z, 1e-4f) << c.frame;
    }
}

TEST(ParticleRendering, DistanceSortDrawsTheFarthestFirst)
{
    ParticleArrays particles;
    for (float z : {-1.0f, -5.0f, -3.0f})
    {
        ParticleScriptRecord r{};
        r.position = Vector3f(0, 0, z);
        // Tying size to depth lets the checks below tell whether the other arrays moved along with
        // the positions.
        r.size = -z;
        particles.AddParticle(r);
    }
    std::vector<float> sizes = {1, 5, 3};
    std::vector<ColorRGBA32> colors(3);
    ParticleRenderBuffers buffers;
    buffers.sizes = sizes.data();
    buffers.colors = colors.data();
    // The render buffers are passed in so that they get the same reordering as the particles;
    // otherwise sizes and colours would end up on the wrong particles.
    SortParticles(Matrix4x4f(), particles, kParticleSortDistance, &buffers);
    EXPECT_EQ(-5.0f, particles.position[0].z);
    EXPECT_EQ(-3.0f, particles.position[1].z);
    EXPECT_EQ(-1.0f, particles.position[2].z);
    EXPECT_EQ(5.0f, sizes[0]);
    EXPECT_EQ(1.0f, particles.size[2]);
    // A huge depth saturates instead of overflowing the key.
    particles.position[0].z = -1e30f;
    // The particle is already first, so it must stay there; a key that wrapped round would put it
    // behind the nearer two. With no buffers given, only the particle arrays are sorted.
    SortParticles(Matrix4x4f(), particles, kParticleSortDistance, nullptr);
    EXPECT_EQ(-1e30f, particles.position[0].z);
}

TEST(ParticleRendering, ChunksAndBatchGroups)
{
    // 5333 particles still fit one chunk, one more opens a second, and none need no chunk.
    EXPECT_EQ(1, CountParticleQuadChunks(5333));
    EXPECT_EQ(2, CountParticleQuadChunks(5334));
    EXPECT_EQ(0, CountParticleQuadChunks(0));

    ParticleBatchGroup groups[8];
    const int three[3] = {2000, 2000, 2000};
    // Two systems make 4000; a third would bring 6000, over the 5333 of one chunk, so it starts a
    // new group. The first field is an index into the array of counts.
    ASSERT_EQ(2, PlanParticleBatchGroups(three, 3, groups));
    EXPECT_EQ(0, groups[0].first);
    EXPECT_EQ(2, groups[0].count);
    EXPECT_EQ(4000, groups[0].particles);
    EXPECT_EQ(2, groups[1].first);
    EXPECT_EQ(2000, groups[1].particles);

    // A system too large for a shared chunk is drawn alone.
    const int big[3] = {100, 6000, 0};
    // The 100 before the large system are closed off as their own group, and the empty system at
    // the end neither opens a group nor adds to the count of the last one.
    ASSERT_EQ(2, PlanParticleBatchGroups(big, 3, groups));
    EXPECT_EQ(100, groups[0].particles);
    EXPECT_EQ(1, groups[1].first);
    EXPECT_EQ(1, groups[1].count);
    EXPECT_EQ(6000, groups[1].particles);
}

TEST(ParticleMeshes, VerticesFollowTheParticleAndTintByTheMeshColour)
{
    const Vector3f positions[1] = {{1, 0, 0}};
    const Vector3f normals[1] = {{1, 0, 0}};
    const ColorRGBA32 colors[1] = {ColorRGBA32(255, 128, 0, 255)};
    ParticleMeshSource mesh;
    mesh.vertexCount = 1;
    mesh.positions = StrideIterator<Vector3f>(positions, sizeof(Vector3f));
    mesh.normals = StrideIterator<Vector3f>(normals, sizeof(Vector3f));
    mesh.colors = StrideIterator<ColorRGBA32>(colors, sizeof(ColorRGBA32));
    mesh.hasNormals = mesh.hasColors = true;

    // A zero axis turns about (0, 1, 0): 90 degrees takes +x to -z.
    ParticleArrays particles;
    // Comes before AddParticle, and axis[0] is overwritten only once the particle exists.
    particles.EnableAxis();
    ParticleScriptRecord r{};
    r.position = Vector3f(5, 0, 0);
    r.rotation = 1.5707964f;
    particles.AddParticle(r);
    particles.axis[0] = Vector3f(0, 0, 0);
    // Asking for 0x20 brings in 0x02 as well, while bit 0x01 is dropped.
    EXPECT_EQ(0x22u, MeshParticleNormalTangentMask(0x20));
    EXPECT_EQ(0x02u, MeshParticleNormalTangentMask(0x03));
    const UInt32 mask = MeshParticleNormalTangentMask(0x02);
    // Stops the test on a mismatch, because out below has room for exactly 36 bytes.
    ASSERT_EQ(36u, MeshParticleVertexSize(mask));
    UInt8 out[36];
    const UInt8* end =
        WriteMeshParticle(mesh, MeshParticleMatrix(particles, 0), 2.0f, ColorRGBA32(100, 100, 100, 100), mask, out);
    // The writer returns the position just past its last byte, so this checks that it agrees with
    // the size computed from the mask.
    ASSERT_EQ(out + 36, end);
    Vector3f position, normal;
    ColorRGBA32 color;
    // Copied out because a byte array promises no alignment for these types. The layout is
    // position at 0, normal at 12 and colour at 24.
    std::memcpy(&position, out, 12);
    std::memcpy(&normal, out + 12, 12);
    std::memcpy(&color, out + 24, 4);
    ExpectNear(Vector3f(5, 0, -2), position, "scaled by size and turned");
    ExpectNear(Vector3f(0, 0, -1), normal, "turned, not scaled");
    // Each channel is the product of both colours over 255: 100 * 128 / 255 is about 50.2, stored
    // as 50, and a mesh channel of 0 gives 0.
    EXPECT_EQ(100, color.r);
    EXPECT_EQ(50, color.g);
    EXPECT_EQ(0, color.b);
    EXPECT_EQ(100, color.a);
    EXPECT_EQ(0, ChooseParticleMesh(12345, 1));
}
