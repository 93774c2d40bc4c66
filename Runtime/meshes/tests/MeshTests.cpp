/*
 * Drives Mesh through its calls: filling and resizing vertex and index data, reading it back,
 * serializing, drawing and handing out copies. Many tests start from the one-triangle mesh of the
 * fixture and change it step by step, so later checks in a test depend on the state left by
 * earlier ones. Refusals are checked twice, by the text a LogCapture picked up and by the state
 * the mesh kept. WriteMesh and ReadMesh run the same Transfer over a byte array, which lets a test
 * alter the bytes between the two. Draws are checked through a vertex buffer that stores their
 * arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/foundation/math/Half.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
class MeshTest : public ::testing::Test
{
protected:
    // Runs before each test body, and so ahead of the first NewMesh in it.
    void SetUp() override { EnsureMeshTestClasses(); }

    // Builds a triangle in the xy plane that uses vertices 0, 1 and 2. Extra vertices come after
    // the corners and no index refers to them: Triangle(objects, 1) has 4 vertices but still 3
    // indices.
    Mesh* Triangle(TestObjects& objects, UInt32 extraVertices = 0)
    {
        Mesh* mesh = objects.NewMesh();
        std::vector<Vector3f> v = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        for (UInt32 i = 0; i < extraVertices; ++i)
            v.push_back(Vector3f(2, 2, (float)i));
        // Vertices and submesh count have to come before the indices, because SetIndices refuses
        // an index past the vertices and a submesh index past the count.
        mesh->SetVertices(v.data(), v.size());
        mesh->SetSubMeshCount(1);
        const UInt32 tri[3] = {0, 1, 2};
        // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns a
        // pointer. EXPECT_TRUE records the failure and the mesh is still returned.
        EXPECT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, 0));
        return mesh;
    }
};

// A vertex buffer that records its draws.
class RecordingVBO : public VBO
{
public:
    struct Call
    {
        size_t firstByte;
        int indexCount, topology, firstVertex, vertexCount;
    };
    std::vector<Call> calls;

    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawImpl(const ChannelBindings&, size_t firstIndexByte, int indexCount, int topology, int firstVertex,
                  int vertexCount) override
    {
        // The braces fill Call by position, so this list and the order of the fields in Call have
        // to change together.
        calls.push_back({firstIndexByte, indexCount, topology, firstVertex, vertexCount});
    }
    void DrawCustomIndexedImpl(const ChannelBindings&, const uint16_t*, int, int, int, int, int) override {}
    // Returns false and leaves the stream data untouched, so a caller gets no memory to write to.
    bool MapVertexStream(VertexStreamData&, int) override { return false; }
    void UnmapVertexStream(int) override {}
    bool IsVertexBufferLost() const override { return false; }
    int GetRuntimeMemorySize() const override { return 0; }
};

// The writer puts its output through the cacher into bytes, and the writing is completed before
// the array is returned. The mesh is not const because the same Transfer also serves reading,
// where it changes the mesh.
DynamicArray<UInt8> WriteMesh(Mesh& mesh)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    mesh.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Counterpart of WriteMesh, reading from offset 0 to the end of the array. It returns nothing: a
// mesh that was refused shows in its vertex and submesh counts and in the log.
void ReadMesh(Mesh& mesh, DynamicArray<UInt8>& bytes)
{
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    mesh.Transfer(reader);
    reader.GetCachedReader().End();
}
} // namespace

TEST_F(MeshTest, VertexLimitsAndShrinking)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects, 1);
    LogCapture log;
    // One vertex more than the largest accepted count. The refused call leaves the 4 vertices in
    // place, and 65535 taken from the same array then passes.
    std::vector<Vector3f> big(65536);
    mesh->SetVertices(big.data(), big.size());
    EXPECT_TRUE(log.Contains("Mesh.vertices is too large."));
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    mesh->SetVertices(big.data(), 65535);
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);

    // The triangle still uses index 2, so two vertices would leave it pointing past the end. The
    // call is refused and the old count stays.
    mesh->SetVertices(big.data(), 2);
    EXPECT_TRUE(log.Contains("Mesh.vertices is too small."));
    EXPECT_EQ(mesh->GetVertexCount(), 65535u);
    // With the submesh gone no index needs a vertex any more, so the same shrink to 2 goes
    // through.
    mesh->SetSubMeshCount(0);
    mesh->SetVertices(big.data(), 2);
    EXPECT_EQ(mesh->GetVertexCount(), 2u);
}

TEST_F(MeshTest, GrowingFillsChannelDefaultsAndSettersCheckCounts)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    const ColorRGBA32 red[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
    mesh->SetColors32(red, 3);
    const Vector2f uv[3] = {Vector2f(1, 1), Vector2f(1, 1), Vector2f(1, 1)};
    mesh->SetUv(0, uv, 3);
    mesh->SetUv(1, uv, 3);
    // Growing from 3 to 5 keeps the colours and uvs of vertices 0 to 2 and has to fill in vertices
    // 3 and 4.
    std::vector<Vector3f> five(5, Vector3f(0, 0, 0));
    mesh->SetVertices(five.data(), 5);
    DynamicArray<ColorRGBA32> colors;
    mesh->GetColors32(colors);
    ASSERT_EQ(colors.size(), 5u);
    EXPECT_EQ(colors[0].r, 255);
    // Red has green 0, so 255 here shows that the new vertex got the white default and not a copy
    // of its neighbour. New uvs get zero instead.
    EXPECT_EQ(colors[4].g, 255);
    DynamicArray<Vector2f> uvs, uv2s;
    mesh->GetUv(0, uvs);
    mesh->GetUv(1, uv2s);
    ASSERT_EQ(uv2s.size(), 5u);
    EXPECT_EQ(uvs[0].x, 1.0f);
    EXPECT_EQ(uvs[4].x, 0.0f);
    EXPECT_EQ(uv2s[4].x, 0.0f);

    LogCapture log;
    // Three normals for five vertices: the setter wants one for each vertex, so it logs and does
    // not add the channel.
    const Vector3f normals[3] = {};
    mesh->SetNormals(normals, 3);
    EXPECT_TRUE(log.Contains("Mesh.normals is out of bounds."));
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
    mesh->SetNormals(five.data(), 5);
    EXPECT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));
    // A count of zero is no mismatch: it removes the channel.
    mesh->SetNormals(nullptr, 0);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelNormal));

    // Narrowing to bytes clamps and rounds: -1 gives 0, 0.5 * 255 = 127.5 gives 128, 2 gives 255,
    // and NaN gives 0.
    const ColorRGBAf floats[5] = {ColorRGBAf(-1, 0.5f, 2, NAN)};
    mesh->SetColors(floats, 5);
    mesh->GetColors32(colors);
    EXPECT_EQ(colors[0].r, 0);
    EXPECT_EQ(colors[0].g, 128);
    EXPECT_EQ(colors[0].b, 255);
    EXPECT_EQ(colors[0].a, 0);

    // A compressed stream ignores vertex edits.
    mesh->SetStreamCompression(1);
    // Three vertices would be enough for the indices 0, 1 and 2, so the count of 5 is kept because
    // of the compression and not by the check for too few vertices.
    mesh->SetVertices(five.data(), 3);
    EXPECT_EQ(mesh->GetVertexCount(), 5u);
}

TEST_F(MeshTest, TopologiesAndIndexRanges)
{
    TestObjects objects;
    Mesh* mesh = objects.NewMesh();
    std::vector<Vector3f> v(5, Vector3f(0, 0, 0));
    mesh->SetVertices(v.data(), v.size());
    mesh->SetSubMeshCount(2);
    LogCapture log;
    // Four indices are no multiple of 3 and fail as triangles, but the same array makes one quad.
    const UInt32 quad[4] = {0, 1, 2, 3};
    EXPECT_FALSE(mesh->SetIndices(quad, 4, 0, kPrimitiveTopologyTriangles, 0));
    EXPECT_TRUE(log.Contains("must be a multiple of 3"));
    EXPECT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveTopologyQuads, 0));
    const UInt32 strip[6] = {0, 1, 2, 3, 2, 4};
    EXPECT_TRUE(mesh->SetIndices(strip, 6, 1, kPrimitiveTopologyTriangleStrip, 0));
    // Index data is packed in submesh order with 2 bytes an index, so the 4 indices of the quad
    // put submesh 1 at byte 4 * 2 = 8.
    EXPECT_EQ(mesh->GetSubMeshFast(1).firstByte, 8u);

    DynamicArray<UInt32> tris;
    mesh->GetSubmeshTriangles(tris, 0);
    // A quad a, b, c, d is split into a, b, c and a, c, d.
    EXPECT_EQ(tris, (DynamicArray<UInt32>{0, 1, 2, 0, 2, 3}));
    mesh->GetSubmeshTriangles(tris, 1);
    // The strip 0, 1, 2, 3, 2, 4 has the windows (0, 1, 2), (1, 2, 3), (2, 3, 2) and (3, 2, 4).
    // The third repeats an index and is dropped. The second and fourth have their first two
    // indices swapped to keep the winding, which gives (2, 1, 3) and (2, 3, 4).
    EXPECT_EQ(tris, (DynamicArray<UInt32>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    mesh->GetTriangles(tris);
    // 6 indices from the quad and 9 from the strip make 5 triangles, so GetTriangle accepts 0 to 4
    // and counts across submeshes.
    EXPECT_EQ(tris.size(), 15u);
    UInt32 t[3];
    EXPECT_TRUE(mesh->GetTriangle(4, t));
    EXPECT_FALSE(mesh->GetTriangle(5, t));

    // Growing submesh 0 moves submesh 1's range.
    const UInt32 six[6] = {0, 1, 2, 2, 3, 4};
    // Six indices now take 12 bytes instead of 8. The strip has to move with its contents intact,
    // so it still gives three triangles.
    EXPECT_TRUE(mesh->SetIndices(six, 6, 0, kPrimitiveTopologyTriangles, 0));
    EXPECT_EQ(mesh->GetSubMeshFast(1).firstByte, 12u);
    mesh->GetSubmeshTriangles(tris, 1);
    EXPECT_EQ(tris.size(), 9u);

    // Index 9 lies past the five vertices.
    const UInt32 bad[3] = {0, 1, 9};
    EXPECT_FALSE(mesh->SetIndices(bad, 3, 0, kPrimitiveTopologyTriangles, 0));
    EXPECT_TRUE(log.Contains("referencing out of bounds vertices"));
    EXPECT_FALSE(mesh->SetIndices(six, 3, 7, kPrimitiveTopologyTriangles, 0));
    EXPECT_TRUE(log.Contains("Submesh index is out of bounds."));
    // A null array with a count of 3 is an error.
    EXPECT_FALSE(mesh->SetIndices(nullptr, 3, 0, kPrimitiveTopologyTriangles, 0));
    EXPECT_TRUE(log.Contains("failed setting triangles. triangles is NULL"));
}

TEST_F(MeshTest, BoundsClearAndCopyTransformed)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    EXPECT_EQ(mesh->GetBounds().GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(mesh->GetBounds().GetMax(), Vector3f(1, 1, 0));
    // The triangle is moved by 5 on each axis but the bounds do not follow. Code that moves
    // vertices without changing their number has to call RecalculateBounds itself.
    const Vector3f same[3] = {Vector3f(5, 5, 5), Vector3f(6, 5, 5), Vector3f(5, 6, 5)};
    mesh->SetVertices(same, 3);
    EXPECT_EQ(mesh->GetBounds().GetMax(), Vector3f(1, 1, 0)); // same count: bounds kept
    mesh->RecalculateNormals();
    DynamicArray<Vector3f> normals;
    mesh->GetNormals(normals);
    ASSERT_EQ(normals.size(), 3u);
    // The edges from vertex 0 are (1, 0, 0) and (0, 1, 0), and their cross product is (0, 0, 1).
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));

    Mesh* copy = objects.NewMesh();
    Matrix4x4f scale;
    scale.SetScale(3, 3, 3);
    copy->CopyTransformed(*mesh, scale);
    copy->GetNormals(normals);
    // A scale of 3 changes the length of a transformed normal, so a length of 1 shows that it was
    // normalized again.
    EXPECT_NEAR(Magnitude(normals[1]), 1.0f, 1e-5f);
    // The bounds are taken over without the scale of 3, so a caller that needs them to fit the new
    // positions has to recalculate them.
    EXPECT_EQ(copy->GetBounds(), mesh->GetBounds());

    // With true the vertices go but the channel layout stays, and one submesh is left. With false
    // the layout goes too.
    mesh->Clear(true);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_NE(mesh->GetAvailableChannels(), 0u);
    mesh->Clear(false);
    EXPECT_EQ(mesh->GetAvailableChannels(), 0u);
}

TEST_F(MeshTest, DrawSubMeshClampsAndSkipsEmptyMeshes)
{
    TestObjects objects;
    Mesh* mesh = objects.NewMesh();
    std::vector<Vector3f> v(4, Vector3f(0, 0, 0));
    mesh->SetVertices(v.data(), v.size());
    mesh->SetSubMeshCount(3);
    // Starting at 1 makes firstVertex tell something: it is the lowest index used, and vertexCount
    // spans 1 to 3.
    const UInt32 tri[3] = {1, 2, 3};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 2, kPrimitiveTopologyTriangles, 0));
    RecordingVBO vbo;
    ChannelBindings bindings;
    // Both 5 and -1 end at the last submesh, 2. It is the only one with indices, so a draw of
    // submesh 0 or 1 could not record an index count of 3.
    for (int index : {5, -1, 2})
        DrawMeshSubsetWithVBO(vbo, *mesh, bindings, index);
    ASSERT_EQ(vbo.calls.size(), 3u);
    for (const RecordingVBO::Call& c : vbo.calls)
    {
        // Submeshes 0 and 1 are empty and take no index bytes, so submesh 2 starts at byte 0.
        EXPECT_EQ(c.firstByte, 0u);
        EXPECT_EQ(c.indexCount, 3);
        EXPECT_EQ(c.firstVertex, 1);
        EXPECT_EQ(c.vertexCount, 3);
    }
    // Without submeshes there is nothing to clamp to. The draw is skipped and the record stays at
    // 3 calls.
    mesh->SetSubMeshCount(0);
    DrawMeshSubsetWithVBO(vbo, *mesh, bindings, 0);
    EXPECT_EQ(vbo.calls.size(), 3u);
}

TEST_F(MeshTest, ObjectUsersHearChangesAndDeletion)
{
    // Counts the two kinds of notification apart, so a test sees which one came and how often.
    struct User : MeshObjectUser
    {
        int changed = 0, deleted = 0;
        void OnMeshObjectChanged() override { ++changed; }
        void OnMeshObjectDeleted() override { ++deleted; }
    };
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    User a, b;
    mesh->GetObjectUsers().PushBack(a);
    mesh->GetObjectUsers().PushBack(b);
    mesh->SetBounds(AABB(Vector3f::zero, Vector3f::one));
    EXPECT_EQ(a.changed, 1);
    // A message value that matches neither callback changes no counter: the sum is still the 1
    // from SetBounds.
    mesh->NotifyObjectUsers(7);
    EXPECT_EQ(a.changed + a.deleted, 1);
    // Both users have to hear of the deletion, and a is unlinked afterwards, so it is no longer
    // tied to the destroyed mesh.
    DestroyObjectImmediate(mesh, true);
    EXPECT_EQ(a.deleted, 1);
    EXPECT_EQ(b.deleted, 1);
    EXPECT_FALSE(a.IsLinkedMeshUser());
}

TEST_F(MeshTest, SerializationRoundTripAndCorruptData)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    mesh->SetName("tri");
    // Written while the mesh is still intact. These bytes are used again below, after the mesh
    // itself has been damaged.
    DynamicArray<UInt8> bytes = WriteMesh(*mesh);

    Mesh* copy = objects.NewMesh();
    ReadMesh(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "tri");
    EXPECT_EQ(copy->GetVertexCount(), 3u);
    EXPECT_EQ(copy->GetSubMeshCount(), 1u);
    EXPECT_EQ(copy->GetBounds(), mesh->GetBounds());
    DynamicArray<Vector3f> p;
    copy->GetVertices(p);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], Vector3f(1, 0, 0));

    // An index past the vertices and a vertex block shorter than its layout
    // are both dropped with an error instead of being drawn.
    UInt16* idx = mesh->GetSubMeshIndices16(0);
    // Writing into the index buffer directly bypasses the range check of SetIndices. The mesh
    // keeps index 40 with only 3 vertices from here on, so the later cases start from bytes and
    // copy instead.
    idx[2] = 40;
    DynamicArray<UInt8> badIndices = WriteMesh(*mesh);
    LogCapture log;
    Mesh* bad = objects.NewMesh();
    ReadMesh(*bad, badIndices);
    EXPECT_EQ(bad->GetSubMeshCount(), 0u);
    EXPECT_TRUE(log.Contains("has submeshes or indices outside its data"));

    // The stored vertex count says 300 while 36 bytes of vertices follow.
    const UInt8 header[12] = {1, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0};
    size_t at = 0;
    // The bound keeps memcmp inside the array. Without a match the loop ends with at + 12 past the
    // size, and the assertion below stops the test before anything is overwritten.
    while (at + 12 <= bytes.size() && std::memcmp(bytes.data() + at, header, 12) != 0)
        ++at;
    ASSERT_LE(at + 12, bytes.size());
    const UInt32 claimed = 300;
    // Only the count changes. 300 positions of 12 bytes would need 3600 bytes. memcpy is used
    // because the offset need not be aligned.
    std::memcpy(bytes.data() + at + 4, &claimed, 4);
    Mesh* shortMesh = objects.NewMesh();
    ReadMesh(*shortMesh, bytes);
    EXPECT_EQ(shortMesh->GetVertexCount(), 0u);
    // The submeshes go together with the vertices, as their indices would have nothing left to
    // refer to.
    EXPECT_EQ(shortMesh->GetSubMeshCount(), 0u);
    EXPECT_TRUE(log.Contains("shorter than its layout"));

    // A count whose size wraps 32 bits, or a position of 63 components whose
    // stride wraps 8 bits, is refused before any reader trusts the layout.
    struct Corruption
    {
        // Counted from the start of the pattern found above. width is the number of low bytes of
        // value that are written, so 63 changes a single byte.
        size_t offset;
        UInt32 value;
        int width;
    } corruptions[] = {
        {4, 0x10000001u, 4},
        {12 + 3, 63, 1},
    };
    for (const Corruption& c : corruptions)
    {
        // Each round starts from the intact copy, so one corruption does not carry over into the
        // next. Reusing at relies on copy writing the same bytes ahead of the pattern as the
        // original mesh did.
        DynamicArray<UInt8> corrupt = WriteMesh(*copy);
        std::memcpy(corrupt.data() + at + c.offset, &c.value, c.width);
        // Without this, the message of the first round would satisfy the check in the second.
        log.Clear();
        Mesh* wrapped = objects.NewMesh();
        ReadMesh(*wrapped, corrupt);
        EXPECT_EQ(wrapped->GetVertexCount(), 0u) << c.offset;
        EXPECT_EQ(wrapped->GetSubMeshCount(), 0u) << c.offset;
        EXPECT_TRUE(log.Contains("vertex layout is invalid")) << c.offset;
    }
}

TEST_F(MeshTest, SubMeshRangesMoveAndPrimitiveCountsNeverUnderflow)
{
    TestObjects objects;
    Mesh* mesh = objects.NewMesh();
    std::vector<Vector3f> v(6, Vector3f(0, 0, 0));
    mesh->SetVertices(v.data(), v.size());
    mesh->SetSubMeshCount(2);
    // Eight entries, because the table below reads up to seven of them. Each value stays below the
    // vertex count of 6.
    const UInt16 three[3] = {0, 1, 2}, six[8] = {0, 1, 2, 3, 4, 5, 0, 1};
    // The flag says that the array holds UInt16. Calls that pass 0 hand over UInt32 arrays.
    ASSERT_TRUE(mesh->SetIndices(three, 3, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
    ASSERT_TRUE(mesh->SetIndices(three, 3, 1, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
    EXPECT_EQ(mesh->GetSubMeshFast(1).firstByte, 6u);
    ASSERT_TRUE(mesh->SetIndices(six, 6, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
    EXPECT_EQ(mesh->GetSubMeshFast(1).firstByte, 12u);
    // The last index of submesh 1 is still 2 after its data moved from byte 6 to byte 12.
    EXPECT_EQ(mesh->GetSubMeshIndices16(1)[2], 2);
    EXPECT_EQ(mesh->GetSubMeshFast(0).vertexCount, 6u);
    // Shrinking moves it back; the second submesh's indices stay its own.
    ASSERT_TRUE(mesh->SetIndices(three + 1, 2, 0, kPrimitiveTopologyLines, kIndicesAre16Bit));
    // Two indices of 2 bytes each are left in submesh 0.
    EXPECT_EQ(mesh->GetSubMeshFast(1).firstByte, 4u);
    EXPECT_EQ(mesh->GetSubMeshIndices16(1)[0], 0);
    // The line uses vertices 1 and 2, so the range starts at 1 and no longer at 0.
    EXPECT_EQ(mesh->GetSubMeshFast(0).firstVertex, 1u);

    // Expected counts: a strip has n - 2 primitives and a line strip n - 1, both held at 0 for
    // short input, so one strip index gives 0. Lists round down, 5 line indices giving 2. A quad
    // counts as two, so 7 indices hold one whole quad and give 2.
    struct Case
    {
        int topology;
        UInt32 indexCount;
        size_t primitives;
    } cases[] = {
        {kPrimitiveTopologyTriangles, 3, 1},     {kPrimitiveTopologyTriangleStrip, 1, 0},
        {kPrimitiveTopologyTriangleStrip, 5, 3}, {kPrimitiveTopologyQuads, 7, 2},
        {kPrimitiveTopologyLines, 5, 2},         {kPrimitiveTopologyLineStrip, 0, 0},
        {kPrimitiveTopologyLineStrip, 4, 3},     {kPrimitiveTopologyPoints, 4, 4},
    };
    for (const Case& c : cases)
    {
        // Going through zero submeshes drops the indices of the previous case, so the count comes
        // from this case alone.
        mesh->SetSubMeshCount(0);
        mesh->SetSubMeshCount(1);
        ASSERT_TRUE(mesh->SetIndices(six, c.indexCount, 0, c.topology, kIndicesAre16Bit)) << c.topology;
        EXPECT_EQ(mesh->GetPrimitiveCount(), c.primitives) << c.topology << " " << c.indexCount;
    }
    // Lines and points have no triangles.
    LogCapture log;
    // The table ended with points, so submesh 0 now holds four of them.
    DynamicArray<UInt32> tris;
    mesh->GetSubmeshTriangles(tris, 0);
    EXPECT_TRUE(tris.empty());
    EXPECT_TRUE(log.Contains("Failed getting triangles. Submesh topology is lines or points."));
    // GetIndices returns the stored indices whatever the topology, where GetSubmeshTriangles
    // refuses.
    mesh->GetIndices(tris, 0);
    EXPECT_EQ(tris.size(), 4u);
    mesh->GetIndices(tris, 3);
    EXPECT_TRUE(log.Contains("Failed getting indices. Submesh index is out of bounds."));
}

TEST_F(MeshTest, VerticesGrownFromNothingOrFromADroppedCopyGetDefaults)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    const ColorRGBA32 red[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
    mesh->SetColors32(red, 3);
    mesh->SetSubMeshCount(0);
    mesh->Clear(true);
    // The colour channel is still in the layout although no vertex is left.
    ASSERT_NE(mesh->GetAvailableChannels() & kVertexChannelMaskColor, 0u);
    const Vector3f two[2] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    // Growing from 0 to 2 finds no old colours to keep, so both vertices turn white. Green 255
    // rules out leftover red.
    mesh->SetVertices(two, 2);
    DynamicArray<ColorRGBA32> colors;
    mesh->GetColors32(colors);
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[1].g, 255);

    // The system copy dropped after upload: editing starts again from defaults.
    mesh->GetVertexData().Deallocate();
    // The count is the same as before, yet the storage has to be made again. Blue 255 shows the
    // colour default.
    mesh->SetVertices(two, 2);
    mesh->GetColors32(colors);
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0].b, 255);
    mesh->GetVertexData().Deallocate();
    const Vector3f up[2] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    // Setting one channel brings back the storage of the others too, and the lost positions read
    // as zero.
    mesh->SetNormals(up, 2);
    DynamicArray<Vector3f> positions;
    mesh->GetVertices(positions);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[1], Vector3f(0, 0, 0));
    // Unlike the setters, the recalculations do not bring dropped data back: the mesh stays
    // without vertex data.
    mesh->GetVertexData().Deallocate();
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    EXPECT_FALSE(mesh->HasVertexData());
}

TEST_F(MeshTest, BoneWeightsSplitTheStreamsAndFeedTheSkinCaches)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsDefault));
    BoneInfluence w[3];
    // Vertex 0 is an ordinary case. Vertex 1 has its weight in slot 2, so its first two sum to 0.
    // The first two of vertex 2 sum to -1 + 0.5 = -0.5.
    const float weights[3][4] = {{0.5f, 0.25f, 0.25f, 0}, {0, 0, 1, 0}, {-1, 0.5f, 0, 0}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 4; ++k)
        {
            w[v].weight[k] = weights[v][k];
            // Slot k refers to bone k, so a column of the table above is also a bone.
            w[v].boneIndex[k] = k;
        }
    LogCapture log;
    // Two influences for three vertices are refused.
    EXPECT_FALSE(mesh->SetBoneWeights(w, 2));
    EXPECT_TRUE(log.Contains("Mesh.boneWeights is out of bounds."));
    ASSERT_TRUE(mesh->SetBoneWeights(w, 3));
    EXPECT_EQ(mesh->GetVertexData().GetStream(1).channelMask, 0u); // positions only: stream 0 of the split
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsSplit));
    const ColorRGBA32 white[3] = {};
    // The split puts colours in stream 1, which had no channel while the mesh held positions only.
    mesh->SetColors32(white, 3);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelColor).stream, 1);

    // Cutting down to two bones keeps 0.5 and 0.25 and divides them by their sum of 0.75, which
    // gives 2/3 and 1/3.
    const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh->GetSkinInfluence(2));
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two[0].weight[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 1.0f / 3.0f);
    // Sums of zero or below give the first bone everything, never NaN.
    for (int v = 1; v < 3; ++v)
    {
        EXPECT_EQ(two[v].weight[0], 1.0f) << v;
        EXPECT_EQ(two[v].weight[1], 0.0f) << v;
    }
    // For one bone the cache is an array of plain bone indices. Vertex 2 gives bone 0, though its
    // larger weight is in slot 1.
    EXPECT_EQ(static_cast<const int*>(mesh->GetSkinInfluence(1))[2], 0);
    // There is no cache for three bones, so the result is null.
    EXPECT_EQ(mesh->GetSkinInfluence(3), nullptr);
    // Bone 3 counts although its weight is 0 in each vertex: the maximum looks at indices and not
    // at weights.
    EXPECT_EQ(mesh->GetMaxBoneIndex(), 3);

    // Bone 1 moves vertices 0 and 2; vertex 2's negative weight keeps it out
    // of bone 0; no vertex uses bone 3.
    Matrix4x4f poses[4];
    poses[1].SetTranslate(Vector3f(10, 0, 0));
    mesh->SetBindPoses(poses, 4);
    const DynamicArray<MinMaxAABB>& bones = mesh->GetCachedBonesBounds();
    ASSERT_EQ(bones.size(), 4u);
    // Vertices 0 and 2 are (0, 0, 0) and (0, 1, 0). The pose of bone 1 adds 10 to x, which gives
    // the box from (10, 0, 0) to (10, 1, 0).
    EXPECT_EQ(bones[1].m_Min, Vector3f(10, 0, 0));
    EXPECT_EQ(bones[1].m_Max, Vector3f(10, 1, 0));
    // Only vertex 0 has a positive weight on bone 0, so its box is a single point at the origin.
    EXPECT_EQ(bones[0].m_Max, Vector3f(0, 0, 0));
    EXPECT_TRUE(bones[3].IsEmpty());

    // Null with a count of 0 removes the skin: the streams go back to the default layout and the
    // cached influences are gone.
    ASSERT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsDefault));
    EXPECT_EQ(mesh->GetSkinInfluence(4), nullptr);
}

TEST_F(MeshTest, BlendShapesWidenTheBounds)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    BlendShapeData shapes;
    BlendShapeVertex moved;
    // Vertex 1 lies at (1, 0, 0) and the shape moves it by (4, 0, 0), so it reaches x = 5.
    moved.index = 1;
    moved.vertex = Vector3f(4, 0, 0);
    shapes.vertices.push_back(moved);
    MeshBlendShape shape;
    shape.vertexCount = 1;
    shapes.shapes.push_back(shape);
    MeshBlendShapeChannel channel;
    channel.name = "grow";
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100);
    mesh->SetBlendShapeData(shapes);
    EXPECT_TRUE(mesh->GetVertexData().ConformsToStreamsLayout(kVertexStreamsSplit));
    mesh->RecalculateBounds();
    EXPECT_EQ(mesh->GetBounds().GetMax(), Vector3f(5, 1, 0));
    // The submesh box covers only the unmoved vertices. The widening goes into the bounds of the
    // mesh.
    EXPECT_EQ(mesh->GetSubMeshFast(0).localAABB.GetMax(), Vector3f(1, 1, 0));
}

TEST_F(MeshTest, PrivateCopiesForAnOwner)
{
    TestObjects objects;
    Mesh* shared = Triangle(objects);
    shared->SetName("Rock");
    Kavra::GameObject* owner = objects.Keep(CreateGameObjectWithHideFlags("Filter", true, 0, "Transform", nullptr));
    Mesh* copy = objects.Keep(Mesh::InstantiateMeshForOwner(shared, *owner));
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Rock Instance");
    EXPECT_EQ(copy->GetVertexCount(), 3u);
    // The copy stores the ID of its owner. A second call with the same owner therefore returns
    // this mesh instead of copying it again.
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner->GetInstanceID());
    EXPECT_EQ(Mesh::InstantiateMeshForOwner(copy, *owner), copy);

    // A shared mesh whose vertices are gone is claimed, not copied.
    shared->GetVertexData().Deallocate();
    EXPECT_EQ(Mesh::InstantiateMeshForOwner(shared, *owner), shared);
    // A claimed mesh takes the name of its owner, while a copy adds Instance to the name of its
    // source.
    EXPECT_STREQ(shared->GetName(), "Filter");
    // Without a mesh the owner gets a new empty one.
    Mesh* fresh = objects.Keep(Mesh::InstantiateMeshForOwner(nullptr, *owner));
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_NE(fresh->GetInternalMeshID(), 0);
}

TEST_F(MeshTest, InternalIDsAreReused)
{
    TestObjects objects;
    Mesh* a = objects.NewMesh();
    // Read before the mesh is destroyed, as it cannot be asked afterwards.
    const int id = a->GetInternalMeshID();
    EXPECT_GT(id, 0);
    DestroyObjectImmediate(a, true);
    // The ID that was given back goes to the next mesh created.
    EXPECT_EQ(objects.NewMesh()->GetInternalMeshID(), id);
}

// Compressed streams use half floats only where the device reads them.
TEST_F(MeshTest, StreamCompressionFallsBackToFloatsWithoutHalfFloatAttributes)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    const Vector3f up[3] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    mesh->SetNormals(up, 3);
    // The caps are global, so the old value has to be put back for later tests. Until then only
    // EXPECT checks are used, since a failing ASSERT would return early and leave the changed
    // value.
    const bool saved = gGraphicsCaps.hasVertexHalfFloat;
    LogCapture quiet; // floats do not narrow into halves: that path is not taken by files
    struct Case
    {
        bool halfFloats;
        UInt8 compression;
        int normalFormat;
    } cases[] = {
        {true, 1, kVertexChannelFormatFloat16},
        {true, 2, kVertexChannelFormatByte},
        {false, 1, kVertexChannelFormatFloat},
        {false, 2, kVertexChannelFormatFloat},
    };
    for (const Case& c : cases)
    {
        // Set before UpdateVertexFormat, which picks the formats by it: without half floats both
        // compression levels keep normals as floats.
        gGraphicsCaps.hasVertexHalfFloat = c.halfFloats;
        mesh->SetStreamCompression(c.compression);
        mesh->UpdateVertexFormat();
        EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelNormal).format, c.normalFormat) << c.halfFloats;
        // Positions stay floats in all four cases.
        EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelPosition).format, kVertexChannelFormatFloat);
    }
    gGraphicsCaps.hasVertexHalfFloat = saved;

    // A stream of halves read where the device has none widens to floats.
    Mesh* halves = objects.NewMesh();
    // Asks for compressed channels directly, so the normals are stored as halves from the start.
    halves->ResizeVertices(1, kVertexChannelMaskPosition | kVertexChannelMaskNormal, kVertexStreamsDefault,
                           kVertexChannelsCompressed);
    *halves->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelPosition) = Vector3f(1, 2, 3);
    // 0x3C00 is 1.0 as an IEEE half, so this is the normal (0, 1, 0) with a fourth half that fills
    // it up to 8 bytes.
    const UInt16 up16[4] = {0, 0x3C00, 0, 0};
    // The iterator only supplies the address of the normal. The halves are copied in as raw bytes,
    // without conversion.
    std::memcpy(halves->GetVertexData().MakeChannelIterator<UInt8>(kVertexChannelNormal).GetPointer(), up16, 8);
    halves->SetStreamCompression(1);
    gGraphicsCaps.hasVertexHalfFloat = false;
    halves->UpdateVertexFormat();
    gGraphicsCaps.hasVertexHalfFloat = saved;
    DynamicArray<Vector3f> normals;
    halves->GetNormals(normals);
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_EQ(normals[0], Vector3f(0, 1, 0));
}
