// The mesh's file form, its compressed form and the packed vectors under it,
// and what a reader refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/meshes/CompressedMesh.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/tests/MeshesTestSupport.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"

namespace
{
// Works on anything with a Transfer method, so a Mesh, a bare Matrix4x4f and the hand-made
// StoredVertexData all go through the same writer. The flags go straight to the writer;
// CompressedRoundTrip uses them to get the raw form of a compressed mesh.
template<class T>
DynamicArray<UInt8> Write(T& object, UInt32 flags = 0)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cacher);
    object.Transfer(writer);
    // Finishes the write before the array is returned, since callers measure, search and compare
    // the bytes at once.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The reader is given the range from 0 to the end of the array. The result tells whether the
// reader failed, not whether the object kept everything: tests of damaged data ignore it and look
// at the object and the log instead. The parameter is not const, so callers keep a non-const copy
// of what they read.
template<class T>
bool Read(T& object, DynamicArray<UInt8>& bytes)
{
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    object.Transfer(reader);
    // The failure flag is picked up before End() closes the reader, and End() runs whether or not
    // the read succeeded.
    const bool ok = !reader.HasFailed();
    reader.GetCachedReader().End();
    return ok;
}

// Expected bytes, written field by field.
struct Bytes
{
    std::vector<UInt8> b;
    // Appends the value in the machine's own byte order. The header in CorruptVertexDataIsRefused
    // is spelled low byte first, so together these tests expect a little-endian machine.
    void U32(UInt32 v)
    {
        const UInt8* p = reinterpret_cast<const UInt8*>(&v);
        b.insert(b.end(), p, p + 4);
    }
    // Copies the bit pattern rather than converting the number, so 1.0f goes in as its four float
    // bytes.
    void F(float f)
    {
        UInt32 v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void U8(UInt8 v) { b.push_back(v); }
    // Aligns to 4 counted from the start of the buffer, not from the last field. After the length
    // 3 and "tri" there are 7 bytes, so one zero is added; an aligned buffer gets none.
    void Pad()
    {
        while (b.size() % 4)
            b.push_back(0);
    }
};

// A vertex data record as a file may hold it.
struct StoredVertexData
{
    // The defaults describe two vertices with channel bits 0, 2 and 3 set. Tests fill in the
    // arrays below to match.
    UInt32 m_CurrentChannels = 0x0D, m_VertexCount = 2;
    DynamicArray<SerializedChannelInfo> m_Channels;
    DynamicArray<SerializedStreamInfo> m_Streams;
    DynamicArray<UInt8> m_Data;
    static const char* GetTypeString() { return "VertexData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The binary form holds values without names, so this order is the format: it has to
        // follow the order VertexData reads, or every later field would be taken from the wrong
        // bytes.
        TRANSFER(m_CurrentChannels);
        TRANSFER(m_VertexCount);
        TRANSFER(m_Channels);
        TRANSFER(m_Streams);
        TRANSFER(m_Data);
    }
};

// Tests that create engine objects use this fixture, because the classes must be set up before the
// first NewMesh. The plain TEST cases work on packed vectors and curves alone and do without it.
class MeshFileTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureMeshTestClasses(); }

    // The smallest mesh worth writing: positions, one submesh, three 16-bit indices. Its box runs
    // from 0 to 1 in x and y and is flat in z, which gives the 0.5 and 0 bounds in the golden
    // bytes.
    Mesh* Triangle(TestObjects& objects)
    {
        Mesh* mesh = objects.NewMesh();
        mesh->SetName("tri");
        const Vector3f v[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(v, 3);
        mesh->SetSubMeshCount(1);
        const UInt16 tri[3] = {0, 1, 2};
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a Mesh*.
        EXPECT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
        return mesh;
    }

    // A mesh with every channel, bone weights and a second submesh.
    Mesh* Rich(TestObjects& objects)
    {
        Mesh* mesh = objects.NewMesh();
        const int n = 8;
        std::vector<Vector3f> p, normals;
        std::vector<Vector4f> tangents;
        std::vector<Vector2f> uv, uv2;
        std::vector<ColorRGBA32> colors;
        std::vector<BoneInfluence> skin(n);
        for (int i = 0; i < n; ++i)
        {
            p.push_back(Vector3f(i * 0.5f, (float)(i % 3), -2.0f + i));
            // The z part changes sign from one vertex to the next, so a packed normal that lost
            // its sign would fail the dot product check in CompressedRoundTrip.
            normals.push_back(Normalize(Vector3f(0.3f * i - 1, 1, i % 2 ? 0.5f : -0.5f)));
            // Here w alternates between -1 and 1, so both tangent signs have to survive packing.
            tangents.push_back(Vector4f(1, 0, i % 2 ? 0.0f : -0.1f, i % 2 ? 1.0f : -1.0f));
            uv.push_back(Vector2f(i / 8.0f, 1 - i / 8.0f));
            uv2.push_back(Vector2f(2.0f, i * 0.25f));
            colors.push_back(ColorRGBA32((UInt8)(i * 30), 7, 200, 255));
            // Even vertices split their weight evenly between bone i % 3 and bone 2; odd ones give
            // it all to bone i % 3 and leave a zero weight on bone 2. Vertex 3 thus hangs on bone
            // 0 alone, and vertex 4 on bones 1 and 2.
            skin[i].weight[0] = i % 2 ? 1.0f : 0.5f;
            skin[i].weight[1] = i % 2 ? 0.0f : 0.5f;
            skin[i].boneIndex[0] = i % 3;
            skin[i].boneIndex[1] = 2;
        }
        mesh->SetVertices(p.data(), n);
        mesh->SetNormals(normals.data(), n);
        mesh->SetTangents(tangents.data(), n);
        mesh->SetUv(0, uv.data(), n);
        mesh->SetUv(1, uv2.data(), n);
        mesh->SetColors32(colors.data(), n);
        mesh->SetBoneWeights(skin.data(), n);
        mesh->SetSubMeshCount(2);
        // Nine indices in all, using vertices 0 to 4 and 5 to 7. With eight vertices, 7 is the
        // last valid index and 8 the first bad one, which the damage cases below rely on.
        const UInt16 a[6] = {0, 1, 2, 2, 3, 4}, b[3] = {5, 6, 7};
        EXPECT_TRUE(mesh->SetIndices(a, 6, 0, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
        EXPECT_TRUE(mesh->SetIndices(b, 3, 1, kPrimitiveTopologyTriangles, kIndicesAre16Bit));
        return mesh;
    }
};
} // namespace

// A three-vertex, position-only mesh with one triangle, byte for byte.
TEST_F(MeshFileTest, GoldenBytesOfATriangle)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    Bytes e;
    e.U32(3);
    e.U8('t'), e.U8('r'), e.U8('i'), e.Pad();
    e.U32(1); // one 44-byte submesh
    // Five 32-bit fields and the six floats after them make up the 44 bytes.
    for (UInt32 v : {0u, 3u, 0u, 0u, 3u})
        e.U32(v);
    // Centre (0.5, 0.5, 0) and half size (0.5, 0.5, 0) of the triangle's box. The same six floats
    // come again near the end as the bounds of the whole mesh.
    for (float f : {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f})
        e.F(f);
    for (int i = 0; i < 4; ++i)
        e.U32(0); // blend-shape vertices, shapes, channels, full weights
    e.U32(0);     // bind poses
    e.U32(0);     // bone name hashes
    e.U32(0);     // root bone hash
    // Five one-byte flags share one padding, so they take 8 bytes together rather than 4 each.
    for (UInt8 flag : {0, 0, 1, 0, 0})
        e.U8(flag);
    e.Pad();
    // The count is in bytes, not indices: three 16-bit indices make 6, and two bytes of padding
    // follow.
    e.U32(6);
    for (UInt8 byte : {0, 0, 1, 0, 2, 0})
        e.U8(byte);
    e.Pad();
    e.U32(0); // bone weights
    e.U32(1); // vertex data: m_CurrentChannels, m_VertexCount
    e.U32(3);
    // Six channel records of four bytes each. The last byte of the first is its component count, 3
    // for a position; channels the mesh lacks are all zero but still take their place.
    e.U32(6);
    e.U8(0), e.U8(0), e.U8(0), e.U8(3);
    for (int c = 1; c < 6; ++c)
        e.U32(0);
    // Four stream records of 12 bytes each. The 12 in the first is its stride, three floats for
    // each vertex; the other three are unused and zero.
    e.U32(4);
    e.U32(1), e.U32(0), e.U8(12), e.U8(0), e.U8(0), e.U8(0);
    for (int s = 1; s < 4; ++s)
        e.U32(0), e.U32(0), e.U32(0);
    // Three vertices at 12 bytes each.
    e.U32(36);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        e.F(f);
    // An uncompressed mesh still carries its packed vectors, each with a count of zero. The single
    // bit-size byte is padded, so an empty float vector takes 20 bytes and an empty integer vector
    // 12.
    for (int v = 0; v < 5; ++v)
        e.U32(0), e.F(0), e.F(0), e.U32(0), e.U8(0), e.Pad(); // empty float vectors
    for (int v = 0; v < 6; ++v)
        e.U32(0), e.U32(0), e.U8(0), e.Pad(); // empty integer vectors
    for (float f : {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f})
        e.F(f);
    e.U32(0); // usage flags

    const DynamicArray<UInt8> bytes = Write(*mesh);
    // Checking the size first keeps the loop inside both arrays; going byte by byte then names the
    // first offset that differs.
    ASSERT_EQ(bytes.size(), e.b.size());
    for (size_t i = 0; i < e.b.size(); ++i)
        ASSERT_EQ(bytes[i], e.b[i]) << "byte " << i;
}

TEST_F(MeshFileTest, VertexLayoutsFromFiles)
{
    // Streams all empty (data from before streams were stored), or three of
    // them: the default float layout from m_CurrentChannels.
    for (size_t streamCount : {4u, 3u})
    {
        StoredVertexData stored;
        stored.m_Channels.resize(6);
        stored.m_Streams.resize(streamCount);
        // Two vertices of 24 bytes. Any other size would not fit the layout expected from the mask
        // 0x0D.
        stored.m_Data.resize(48, 0x11);
        DynamicArray<UInt8> bytes = Write(stored);
        VertexData read;
        ASSERT_TRUE(Read(read, bytes)) << streamCount;
        EXPECT_EQ(read.GetChannelMask(), 0x0Du);
        EXPECT_EQ(read.GetStream(0).stride, 24) << streamCount;
        // Ahead of the first uv set come 12 bytes of position and one 4-byte channel, hence 16.
        // The uv's two floats bring the stride to 24.
        EXPECT_EQ(read.GetChannel(kVertexChannelUV0).offset, 16);
        EXPECT_EQ(read.GetDataSize(), 48u);
    }

    // The matrix is stored row by row: translation x is the fourth float.
    Matrix4x4f m = Matrix4x4f::identity;
    // Row 0, column 3. Stored by rows this is float 3, at byte 12; stored by columns it would be
    // float 12, at byte 48, and the check below would read 0.
    m.Get(0, 3) = 5;
    DynamicArray<UInt8> bytes = Write(m);
    float fourth;
    std::memcpy(&fourth, bytes.data() + 12, 4);
    EXPECT_EQ(fourth, 5.0f);
}

// Layouts and data a reader must refuse: the mesh is left without vertices.
TEST_F(MeshFileTest, CorruptVertexDataIsRefused)
{
    TestObjects objects;
    Mesh* mesh = Triangle(objects);
    const DynamicArray<UInt8> good = Write(*mesh);
    // m_CurrentChannels 1, m_VertexCount 3, six channel records.
    const UInt8 header[12] = {1, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0};
    // Finds the vertex data record by its first 12 bytes, so the test need not know how long the
    // fields before it are. When nothing matches, the loop stops with at + 12 past the end, and
    // the ASSERT below catches that.
    size_t at = 0;
    while (at + 12 <= good.size() && std::memcmp(good.data() + at, header, 12) != 0)
        ++at;
    ASSERT_LE(at + 12, good.size());
    struct Corruption
    {
        // Counted from the start of the vertex data record: 4 is m_VertexCount, 12 the first
        // channel record. The data size lies at 88, after the 12-byte header, 24 bytes of
        // channels, the stream count and 48 bytes of streams.
        size_t offset;
        UInt32 value;
        // How many low bytes of value are written: 1 for a field of a channel record, 4 for a
        // count. Writing four bytes over a one-byte field would damage its neighbours as well.
        int width;
        const char* message;
    } corruptions[] = {
        {4, 300, 4, "shorter than its layout"},               // more vertices than bytes
        {4, 65536, 4, "more than 65535 vertices"},            // past 16-bit indices
        {4, 0x10000001u, 4, "more than 65535 vertices"},      // a size that wraps
        {12 + 2, 4, 1, "unknown channel format"},             // position format 4
        {12 + 3, 5, 1, "more than four components"},          // position of five floats
        {12 + 3, 63, 1, "more than four components"},         // a stride past a byte
        {12 + 24 + 4 + 48, 20, 4, "shorter than its layout"}, // m_DataSize shorter
    };
    for (const Corruption& c : corruptions)
    {
        DynamicArray<UInt8> corrupt = good;
        std::memcpy(corrupt.data() + at + c.offset, &c.value, c.width);
        // A new capture for each case, so a message left by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        Mesh* read = objects.NewMesh();
        // The result is left unused: what counts is the state of the mesh and the message in the
        // log.
        Read(*read, corrupt);
        EXPECT_EQ(read->GetVertexCount(), 0u) << c.message;
        EXPECT_FALSE(read->HasVertexData()) << c.message;
        // Submeshes have to go along with the vertices, as their indices would otherwise point at
        // nothing.
        EXPECT_EQ(read->GetSubMeshCount(), 0u) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
}

// Records that point past what the file holds are dropped with an error.
TEST_F(MeshFileTest, ReadDropsRecordsOutsideTheData)
{
    TestObjects objects;
    Mesh* source = Rich(objects);
    BlendShapeData shapes;
    // The blend shapes sit right at their limits: vertex 7 is the last of eight, the one shape
    // spans both stored vertices, and the one channel spans the one shape. Each case below can
    // then break a single limit by one step, such as index 8 or a vertex count of 3.
    shapes.vertices.resize(2);
    shapes.vertices[1].index = 7;
    MeshBlendShape shape;
    shape.vertexCount = 2;
    shapes.shapes.push_back(shape);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    source->SetBlendShapeData(shapes);

    struct Case
    {
        const char* message;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*damage)(Mesh&);
        // Triangles, skin and blend shapes are judged separately. Each case damages one of the
        // three and expects the other two to come through.
        bool keepsTriangles, keepsSkin, keepsShapes;
    } cases[] = {
        {"submeshes or indices outside its data", [](Mesh& m) { m.GetSubMeshFast(1).indexCount = 40; }, false, true,
         true},
        {"submeshes or indices outside its data", [](Mesh& m) { m.GetSubMeshIndices16(1)[2] = 8; }, false, true, true},
        {"submeshes or indices outside its data", [](Mesh& m) { m.GetSubMeshFast(0).topology = 9; }, false, true, true},
        {"bone weights", [](Mesh& m) { const_cast<BoneInfluence&>(m.GetBoneWeights()[3]).boneIndex[1] = -5; }, true,
         false, true},
        {"blend shapes", [](Mesh& m) { const_cast<BlendShapeVertex&>(m.GetBlendShapeData().vertices[1]).index = 8; },
         true, true, false},
        {"blend shapes", [](Mesh& m) { const_cast<MeshBlendShape&>(m.GetBlendShapeData().shapes[0]).vertexCount = 3; },
         true, true, false},
        {"blend shapes",
         [](Mesh& m) { const_cast<MeshBlendShapeChannel&>(m.GetBlendShapeData().channels[0]).frameIndex = -1; }, true,
         true, false},
        {"blend shapes",
         [](Mesh& m) { const_cast<MeshBlendShapeChannel&>(m.GetBlendShapeData().channels[0]).frameCount = 2; }, true,
         true, false},
    };
    for (const Case& c : cases)
    {
        // The damage is done to a copy made by writing and reading the source, so the source stays
        // good for the next case. The damaged copy is then written out, which gives a file with a
        // bad record but a sound layout around it.
        Mesh* damaged = objects.NewMesh();
        DynamicArray<UInt8> copy = Write(*source);
        Read(*damaged, copy);
        c.damage(*damaged);
        DynamicArray<UInt8> bytes = Write(*damaged);
        // Starts after the first read and both writes, so it holds messages from reading the
        // damaged bytes alone.
        LogCapture log;
        Mesh* read = objects.NewMesh();
        Read(*read, bytes);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(read->GetSubMeshCount() == 2, c.keepsTriangles) << c.message;
        EXPECT_EQ(!read->GetBoneWeights().empty(), c.keepsSkin) << c.message;
        EXPECT_EQ(read->HasBlendShapes(), c.keepsShapes) << c.message;
        EXPECT_EQ(read->GetVertexCount(), 8u) << c.message;
    }
}

TEST(PackedBitVector, FloatsIntsAndQuaternions)
{
    PackedFloatVector floats;
    const float three[3] = {0.0f, 0.5f, 1.0f};
    // Three floats, 4 bytes apart, at 2 bits each: six bits in all, so a single byte of data.
    floats.PackFloats(three, 1, 4, 3, 2, false);
    EXPECT_EQ(floats.m_Start, 0.0f);
    EXPECT_EQ(floats.m_Range, 1.0f);
    ASSERT_EQ(floats.m_Data.size(), 1u);
    // The first item takes the lowest bits: 0 | 1 << 2 | 3 << 4 is 0x34. Scaling 0.5 by the
    // highest code, 3, gives 1.5, which is cut to 1.
    EXPECT_EQ(floats.m_Data[0], 0x34); // codes 0, 1 (1.5 truncated), 3
    float back[3];
    floats.UnpackFloats(back, 1, 4, 0, -1);
    // Code 1 out of 3 over a range of 1 comes back as a third, not as the 0.5 that went in.
    // Truncation can lose nearly a whole step.
    EXPECT_EQ(back[1], 1.0f / 3.0f);

    // A constant array: range 0, every code 0, the constant back. Widening a
    // zero range keeps one bit.
    const float constant[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    // Four floats given as two items of two components. Packing has to cope with a range of 0
    // here, where scaling by the range would divide by zero.
    floats.PackFloats(constant, 2, 8, 2, 8, true);
    EXPECT_EQ(floats.m_Range, 0.0f);
    EXPECT_EQ(floats.m_BitSize, 1);
    // Starts at item 1 and takes 3, so items 1 to 3 land in back[0] to back[2].
    floats.UnpackFloats(back, 1, 4, 1, 3);
    EXPECT_EQ(back[0], 2.5f);
    EXPECT_EQ(back[2], 2.5f);
    // Widening by ceil(log2(range)): a range of 16 adds 4 bits.
    const float wide[2] = {-8.0f, 8.0f};
    floats.PackFloats(wide, 1, 4, 2, 8, true);
    EXPECT_EQ(floats.m_BitSize, 12);

    PackedIntVector ints;
    const UInt32 zeros[2] = {0, 0};
    // The width follows the largest value. When that is 0 no bits are needed, and the vector keeps
    // its count but no data.
    ints.PackInts(zeros, 2);
    EXPECT_EQ(ints.m_BitSize, 0);
    EXPECT_TRUE(ints.m_Data.empty());
    // Filled with 9 so that a zero afterwards proves UnpackInts wrote it, even with no data to
    // read from.
    UInt32 out[3] = {9, 9, 9};
    ints.UnpackInts(out);
    EXPECT_EQ(out[1], 0u);
    const UInt32 mixed[3] = {5, 0xFFFFFFFFu, 1};
    // Full width is an edge case: a mask built by shifting a 32-bit one by 32 places would be
    // undefined in C++.
    ints.PackInts(mixed, 3);
    EXPECT_EQ(ints.m_BitSize, 32);
    ints.UnpackInts(out);
    EXPECT_EQ(out[1], 0xFFFFFFFFu);
    EXPECT_EQ(out[2], 1u);

    // (0, 0, 0, 1): code 3, then x as 255 in 9 bits, y and z as 511 in 10.
    PackedQuatVector quats;
    // Each quaternion fits 32 bits by leaving out its largest component: 3 bits of code, then 9,
    // 10 and 10 for the others. A zero lies mid-range, so it becomes 255.5 of 511 or 511.5 of
    // 1023, cut to 255 and 511.
    const Quaternionf q[2] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, -0.8f, 0.6f, 0)};
    quats.PackQuats(q, 2);
    UInt32 word;
    std::memcpy(&word, quats.m_Data.data(), 4);
    EXPECT_EQ(word & 7, 3u);
    EXPECT_EQ((word >> 3) & 511, 255u);
    EXPECT_EQ((word >> 12) & 1023, 511u);
    EXPECT_EQ((word >> 22) & 1023, 511u);
    std::memcpy(&word, quats.m_Data.data() + 4, 4);
    // The low two bits of the code name the component left out and the third holds its sign. Here
    // y, at -0.8, is the largest.
    EXPECT_EQ(word & 7, 1u | 4u); // y, negative
    Quaternionf unpacked[2];
    quats.UnpackQuats(unpacked);
    // The missing component is rebuilt from unit length, so it is compared with a tolerance like
    // the stored ones.
    EXPECT_NEAR(unpacked[0].w, 1.0f, 1e-4f);
    EXPECT_NEAR(unpacked[1].y, -0.8f, 5e-3f);
    EXPECT_NEAR(unpacked[1].z, 0.6f, 5e-3f);

    // Components that add up past 1 rebuild a largest of 0, not NaN.
    PackedQuatVector big;
    big.m_NumItems = 1;
    big.m_Data.resize(4, 0xFF);
    // Clears the low three bits, so x is the positive component left out, while the other 29 bits
    // keep the three stored components at their maximum.
    big.m_Data[0] = 0xF8; // code 0
    big.UnpackQuats(unpacked);
    EXPECT_EQ(unpacked[0].x, 0.0f);
}

TEST_F(MeshFileTest, BoneWeightsPackToThirtyOneParts)
{
    TestObjects objects;
    Mesh* mesh = objects.NewMesh();
    const Vector3f v[3] = {};
    mesh->SetVertices(v, 3);
    BoneInfluence skin[3];
    const float weights[3][4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
        {
            skin[i].weight[k] = weights[i][k];
            // Tens give the vertex and units the slot, so an index that ends up in the wrong place
            // can be recognised.
            skin[i].boneIndex[k] = 10 * i + k;
        }
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    CompressedMesh compressed;
    compressed.Compress(*mesh, 1);
    // One weight for the first vertex, two for the second, three for the third. A vertex stops
    // once its parts reach 31, and a fourth weight is not stored because it is whatever remains.
    ASSERT_EQ(compressed.m_Weights.m_NumItems, 6u);
    UInt32 packed[6], bones[7];
    compressed.m_Weights.UnpackInts(packed);
    // 0.5 of 31 is 15.5, kept as 15 and 16 so that the pair adds up to 31. 0.25 of 31 is 7.75, cut
    // to 7 three times, which leaves 31 - 21 = 10 for the fourth.
    const UInt32 expectedWeights[6] = {31, 15, 16, 7, 7, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(packed[i], expectedWeights[i]) << i;
    ASSERT_EQ(compressed.m_BoneIndices.m_NumItems, 7u);
    compressed.m_BoneIndices.UnpackInts(bones);
    // Bones follow the weights that are used: one, two, then four. The third vertex has one more
    // bone than stored weights, since its implied fourth weight still needs an index.
    const UInt32 expectedBones[7] = {0, 10, 11, 20, 21, 22, 23};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bones[i], expectedBones[i]) << i;

    Mesh* back = objects.NewMesh();
    back->ResizeVertices(3, kVertexChannelMaskPosition);
    ASSERT_TRUE(compressed.Decompress(*back));
    const DynamicArray<BoneInfluence>& read = back->GetBoneWeights();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].weight[0], 1.0f);
    EXPECT_EQ(read[0].weight[1], 0.0f);
    // The weights come back as whole parts of 31, so 0.5 returns as about 0.516 here, and the last
    // 0.25 below as about 0.323.
    EXPECT_FLOAT_EQ(read[1].weight[1], 16.0f / 31.0f);
    EXPECT_FLOAT_EQ(read[2].weight[3], 10.0f / 31.0f);
    EXPECT_EQ(read[2].boneIndex[3], 23);
}

// Written compressed, the raw slots stay empty; read back, the mesh holds
// the decompressed data.
TEST_F(MeshFileTest, CompressedRoundTrip)
{
    TestObjects objects;
    Mesh* mesh = Rich(objects);
    mesh->SetMeshCompression(1);
    // The cloning flag gives the uncompressed form even though compression is set on the mesh,
    // which makes it the size to beat.
    const DynamicArray<UInt8> raw = Write(*mesh, kIsCloningObject);
    DynamicArray<UInt8> bytes = Write(*mesh);
    EXPECT_LT(bytes.size(), raw.size());

    // Name (empty), two submeshes, four empty blend-shape arrays, bind
    // poses, hashes, root hash, flags: then the three empty slots.
    size_t at = 4 + 4 + 2 * 44 + 16 + 4 + 4 + 4 + 8;
    UInt32 word;
    auto next = [&]() {
        std::memcpy(&word, bytes.data() + at, 4);
        at += 4;
        return word;
    };
    EXPECT_EQ(next(), 0u); // index bytes
    EXPECT_EQ(next(), 0u); // bone weights
    EXPECT_EQ(next(), 0u); // m_CurrentChannels
    EXPECT_EQ(next(), 0u); // m_VertexCount
    // Steps over the channel count, six channel records, the stream count and four stream records,
    // which are written even for an empty slot.
    at += 4 + 24 + 4 + 48;
    EXPECT_EQ(next(), 0u); // m_DataSize

    Mesh* read = objects.NewMesh();
    ASSERT_TRUE(Read(*read, bytes));
    EXPECT_EQ(read->GetMeshCompression(), 1);
    ASSERT_EQ(read->GetVertexCount(), 8u);
    // Indices and colours are packed as integers and must come back exactly, while positions,
    // normals and uvs lose precision and are given a tolerance.
    EXPECT_EQ(read->GetIndexBuffer(), mesh->GetIndexBuffer());
    ASSERT_EQ(read->GetSubMeshCount(), 2u);
    DynamicArray<Vector3f> a, b;
    mesh->GetVertices(a);
    read->GetVertices(b);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(Magnitude(a[i] - b[i]), 0.0f, 1e-4f) << i;
    mesh->GetNormals(a);
    read->GetNormals(b);
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(Dot(a[i], b[i]), 0.99f) << i;
    DynamicArray<ColorRGBA32> ca, cb;
    mesh->GetColors32(ca);
    read->GetColors32(cb);
    EXPECT_EQ(ca, cb);
    DynamicArray<Vector2f> ua, ub;
    mesh->GetUv(1, ua);
    read->GetUv(1, ub);
    ASSERT_EQ(ub.size(), 8u);
    EXPECT_NEAR(ub[5].y, ua[5].y, 1e-3f);
    DynamicArray<Vector4f> ta, tb;
    mesh->GetTangents(ta);
    read->GetTangents(tb);
    // Exact, because w is 1 or -1 here and needs nothing beyond its sign.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ta[i].w, tb[i].w) << i;
    ASSERT_EQ(read->GetBoneWeights().size(), 8u);
    EXPECT_EQ(read->GetBoneWeights()[3].boneIndex[0], 0);
    // Vertex 4 has two weights of 0.5, which pack to 15 and 16 parts.
    EXPECT_FLOAT_EQ(read->GetBoneWeights()[4].weight[1], 16.0f / 31.0f);
    // Equal without a tolerance: the bounds are stored as floats of their own, not worked out
    // again from the rounded positions.
    EXPECT_EQ(read->GetBounds(), mesh->GetBounds());

    // Only a second uv set: reported, coordinates dropped, the rest kept.
    Mesh* onlyUV2 = Rich(objects);
    onlyUV2->SetUv(0, nullptr, 0);
    LogCapture log;
    CompressedMesh compressed;
    compressed.Compress(*onlyUV2, 2);
    EXPECT_TRUE(log.Contains("only have a UV1 channel but no UV0 channel"));
    EXPECT_EQ(compressed.m_UV.m_NumItems, 0u);
    EXPECT_EQ(compressed.m_Vertices.m_BitSize, 16);
    // Two components for each of the eight normals. The third is rebuilt, with its sign kept in
    // m_NormalSigns.
    EXPECT_EQ(compressed.m_Normals.m_NumItems, 16u);
}

// Packed data that would read past its bytes or the vertices is refused.
TEST_F(MeshFileTest, DecompressRefusesInconsistentVectors)
{
    TestObjects objects;
    Mesh* mesh = Rich(objects);
    CompressedMesh good;
    good.Compress(*mesh, 1);
    struct Case
    {
        const char* what;
        void (*damage)(CompressedMesh&);
    } cases[] = {
        {"bytes", [](CompressedMesh& c) { c.m_Vertices.m_Data.resize(c.m_Vertices.m_Data.size() - 1); }},
        {"bytes", [](CompressedMesh& c) { c.m_Triangles.m_NumItems += 8; }},
        {"bits", [](CompressedMesh& c) { c.m_Colors.m_BitSize = 33; }},
        {"uv count", [](CompressedMesh& c) { c.m_UV.m_NumItems = 6; }},
        {"sign count", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems = 2; }},
        {"tangent signs", [](CompressedMesh& c) { c.m_TangentSigns.m_NumItems = 8; }},
        {"vertex count", [](CompressedMesh& c) { c.m_Vertices.m_NumItems = 23; }},
        {"index",
         [](CompressedMesh& c) {
             // Index 8 is the first one past the eight vertices. The temporary vector lives until
             // the end of the statement, so its data stays valid during the call.
             c.m_Triangles.PackInts(std::vector<UInt32>{0, 1, 8}.data(), 3);
         }},
        {"too many vertices",
         [](CompressedMesh& c) {
             // One vertex more than 65535. The data is grown along with the count, at 20 bits an
             // item, so the case is about the number of vertices and not about missing bytes.
             c.m_Vertices.m_NumItems = 3 * 65536;
             c.m_Vertices.m_Data.resize((size_t)c.m_Vertices.m_NumItems * 20 / 8 + 1);
         }},
    };
    for (const Case& c : cases)
    {
        // Every case starts again from the good data, so the refusal comes from its own damage.
        CompressedMesh damaged = good;
        c.damage(damaged);
        Mesh* read = objects.NewMesh();
        LogCapture log;
        EXPECT_FALSE(damaged.Decompress(*read)) << c.what;
        EXPECT_TRUE(log.Contains("it was left without vertices")) << c.what;
        EXPECT_FALSE(read->HasVertexData()) << c.what;
        EXPECT_EQ(read->GetTotalIndexCount(), 0u) << c.what;
    }
    // Bone indices that run out drop the weights only.
    CompressedMesh fewBones = good;
    // The weights call for 12 bone indices, two for each even vertex and one for each odd one, but
    // just 2 are left. Decompress still succeeds, since the geometry does not depend on them.
    fewBones.m_BoneIndices.PackInts(std::vector<UInt32>{1, 2}.data(), 2);
    Mesh* read = objects.NewMesh();
    LogCapture log;
    EXPECT_TRUE(fewBones.Decompress(*read));
    EXPECT_TRUE(read->GetBoneWeights().empty());
    EXPECT_EQ(read->GetVertexCount(), 8u);
}

TEST(CompressedAnimationCurve, RotationKeysRoundTrip)
{
    AnimationCurveTpl<Quaternionf> curve;
    for (int i = 0; i < 3; ++i)
    {
        // The keys lie at -0.5, -0.25 and 0, so moving the start to 0 puts the last one at 0.5.
        KeyframeTpl<Quaternionf> k(-0.5f + 0.25f * i, Quaternionf(0, 0, 0, 1));
        k.inSlope = k.outSlope = Quaternionf(0.1f * i, 0, 0, 0);
        curve.GetKeys().push_back(k);
    }
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(curve, "Hips/Spine");
    // Three keys with four components each.
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 12u); // equal in and out slopes: one set
    AnimationCurveTpl<Quaternionf> back;
    EngineString path;
    ASSERT_TRUE(compressed.DecompressQuatCurve(back, path));
    EXPECT_EQ(path, "Hips/Spine");
    ASSERT_EQ(back.GetKeyCount(), 3);
    // Negative times come back shifted to start at 0.
    EXPECT_FLOAT_EQ(back.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(back.GetKey(2).time, 0.5f);
    EXPECT_NEAR(back.GetKey(2).inSlope.x, 0.2f, 0.01f);
    // Exactly equal, since both slopes come from the one stored set.
    EXPECT_EQ(back.GetKey(2).outSlope.x, back.GetKey(2).inSlope.x);

    // A single differing component is enough for the out slopes to be stored in full, which
    // doubles the count to 24.
    curve.GetKey(1).outSlope.y = 0.5f;
    compressed.CompressQuatCurve(curve, "");
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 24u);
    // Two values can no longer serve three keys. The curve still holds keys from the earlier call,
    // so the check below also shows that a refused read empties it.
    compressed.m_Values.m_NumItems = 2;
    LogCapture log;
    EXPECT_FALSE(compressed.DecompressQuatCurve(back, path));
    EXPECT_EQ(back.GetKeyCount(), 0);
}

// Lights (108) and render settings (104) written, read into fresh objects
// and written again give the same bytes; render settings lead with the fog
// flag and end with the level manager's fields.
TEST_F(MeshFileTest, LightAndRenderSettingsRoundTrip)
{
    TestObjects objects;
    Light* light = objects.Keep(NewObjectFromCode<Light>());
    light->SetType(kLightSpot);
    light->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    light->SetIntensity(2.5f);
    light->SetRange(12);
    light->SetSpotAngle(45);
    light->SetRenderMode(kLightRenderModeImportant);
    light->SetCullingMask(0x0Fu);
    light->GetShadowSettingsForWriting().m_Type = kShadowSoft;
    light->GetShadowSettingsForWriting().m_Bias = 0.2f;
    DynamicArray<UInt8> lightBytes = Write(*light);
    Light* lightCopy = objects.Keep(NewObjectFromCode<Light>());
    ASSERT_TRUE(Read(*lightCopy, lightBytes));
    // Comparing the bytes covers fields that have no check of their own. A field skipped in both
    // directions would still pass, so the getters below check the main ones against the values
    // that were set.
    EXPECT_EQ(Write(*lightCopy), lightBytes);
    EXPECT_EQ(lightCopy->GetType(), kLightSpot);
    EXPECT_EQ(lightCopy->GetIntensity(), 2.5f);
    EXPECT_EQ(lightCopy->GetSpotAngle(), 45.0f);
    EXPECT_EQ(lightCopy->GetCullingMask(), 0x0Fu);
    EXPECT_EQ(lightCopy->GetShadowSettings().m_Bias, 0.2f);

    RenderSettings* settings = objects.Keep(NewObjectFromCode<RenderSettings>());
    settings->SetUseFog(true);
    settings->SetFogMode(2);
    settings->SetFogDensity(0.25f);
    settings->SetAmbientLight(ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
    DynamicArray<UInt8> settingsBytes = Write(*settings);
    // Guards the four bytes indexed just below.
    ASSERT_GT(settingsBytes.size(), 4u);
    EXPECT_EQ(settingsBytes[0], 1); // "m_Fog", then padding to 4
    // The bitwise or is zero exactly when all three padding bytes are.
    EXPECT_EQ(settingsBytes[1] | settingsBytes[2] | settingsBytes[3], 0);
    RenderSettings* settingsCopy = objects.Keep(NewObjectFromCode<RenderSettings>());
    ASSERT_TRUE(Read(*settingsCopy, settingsBytes));
    EXPECT_EQ(Write(*settingsCopy), settingsBytes);
    EXPECT_TRUE(settingsCopy->GetUseFog());
    EXPECT_EQ(settingsCopy->GetFogMode(), 2);
    EXPECT_EQ(settingsCopy->GetFogDensity(), 0.25f);
    EXPECT_EQ(settingsCopy->GetAmbientLight().b, 0.3f);
}
