// The buffered vertex copy and the VBO list, without GL.
#include "Runtime/gfxdevice/VBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Makes BufferedVBO instantiable without GL. Only the vertex upload does work, passing the data to
// the base class copy; the index and draw overrides are empty, so these tests see nothing but the
// buffering logic.
class TestBufferedVBO : public BufferedVBO
{
public:
    void UpdateVertexData(const VertexBufferData& data) override { BufferAllVertexData(data); }
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawImpl(const ChannelBindings&, size_t, int, int, int, int) override {}
    void DrawCustomIndexedImpl(const ChannelBindings&, const uint16_t*, int, int, int, int, int) override {}
    bool IsVertexBufferLost() const override { return false; }
};

// Describes three vertices in two separate streams: positions take 3 * 12 = 36 bytes from offset
// 0, texture coordinates 3 * 8 = 24 bytes from offset 36, 60 in total. The result points into
// storage, which must stay alive and unresized while the description is in use. Each byte holds
// its own index, so a misplaced copy shows up in a comparison.
VertexBufferData TwoStreams(std::vector<uint8_t>& storage)
{
    VertexBufferData d;
    d.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    d.channels[kShaderChannelTexCoord0] = {1, 0, kChannelFormatFloat, 2};
    d.streams[0] = {1u << kShaderChannelVertex, 0, 0, 12, 0};
    d.streams[1] = {1u << kShaderChannelTexCoord0, 36, 0, 8, 0};
    storage.resize(60);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = (uint8_t)i;
    d.buffer = storage.data();
    d.bufferSize = (int)storage.size();
    d.vertexCount = 3;
    return d;
}
} // namespace

TEST(BufferedVBO, StreamsArePackedAt16ByteBoundaries)
{
    std::vector<uint8_t> storage;
    TestBufferedVBO vbo;
    vbo.UpdateVertexData(TwoStreams(storage));
    EXPECT_EQ(0u, vbo.GetBufferedStream(0).offset);
    // The 36 bytes of stream 0 are rounded up to 48, the next multiple of 16. Stream 1 then ends
    // at 48 + 24 = 72, which rounds up to a used size of 80.
    EXPECT_EQ(48u, vbo.GetBufferedStream(1).offset);
    EXPECT_EQ(80, vbo.GetUsedSize());
    // The allocation is 16 bytes larger than the used size.
    EXPECT_EQ(96, vbo.GetAllocatedSize());
    EXPECT_EQ(0, std::memcmp(vbo.GetVertexData() + 48, storage.data() + 36, 24));

    const uint8_t* before = vbo.GetVertexData();
    vbo.UpdateVertexData(TwoStreams(storage)); // same layout: the block is reused
    EXPECT_EQ(before, vbo.GetVertexData());

    uint8_t* pointers[kShaderChannelCount];
    int strides[kShaderChannelCount];
    vbo.GetChannelDataAndStrides(pointers, strides);
    // A channel's pointer is the start of the block plus its stream's offset plus its offset in
    // the stream, here 48 + 0. Channels absent from the data get a null pointer, which callers
    // must check for.
    EXPECT_EQ(vbo.GetVertexData() + 48, pointers[kShaderChannelTexCoord0]);
    EXPECT_EQ(nullptr, pointers[kShaderChannelNormal]);
    EXPECT_EQ(8, strides[kShaderChannelTexCoord0]);

    // Static streams cannot be mapped even though a copy exists.
    VertexStreamData out;
    EXPECT_FALSE(vbo.MapVertexStream(out, 0));
    // Changing the mode is enough to allow mapping; the vertices need not be uploaded again,
    // because the copy already exists.
    vbo.SetVertexStreamMode(0, kStreamModeDynamic);
    EXPECT_TRUE(vbo.MapVertexStream(out, 0));
    EXPECT_TRUE(vbo.IsVertexStreamMapped(0));
    vbo.UnmapVertexStream(0);
    EXPECT_FALSE(vbo.IsVertexStreamMapped(0));
}

TEST(BufferedVBO, AccessibleCopyKeepsOnlyWritableStreams)
{
    std::vector<uint8_t> storage;
    TestBufferedVBO vbo;
    vbo.BufferAccessibleVertexData(TwoStreams(storage));
    // Both streams still have the default static mode, so neither is kept and their channel masks
    // are cleared.
    EXPECT_EQ(0u, vbo.GetBufferedStream(0).channelMask);
    EXPECT_EQ(0u, vbo.GetBufferedStream(1).channelMask);
    // Even with no stream stored the block has the 16 extra bytes, so the vertex pointer is not
    // null until the source vertices are unloaded.
    EXPECT_EQ(16, vbo.GetAllocatedSize());
    vbo.UnloadSourceVertices();
    EXPECT_EQ(nullptr, vbo.GetVertexData());
    EXPECT_EQ(0, vbo.GetRuntimeMemorySize());
}

TEST(VBOList, StreamModesAndUnlinking)
{
    TestBufferedVBO a;
    {
        VBOList list; // outlives b, which unlinks itself from it
        TestBufferedVBO b;
        list.PushBack(a.m_ListNode);
        list.PushBack(b.m_ListNode);
        // The list links nodes embedded in the VBOs, and VBOFromListNode leads from a node back to
        // its owner.
        EXPECT_EQ(&a, VBOFromListNode(list.Begin()));
        a.m_ListNode.RemoveFromList();
        EXPECT_EQ(&b, VBOFromListNode(list.Begin()));
    }                              // b unlinks itself on destruction
    a.m_ListNode.RemoveFromList(); // not linked: nothing happens

    // A stream with the mode but no channels does not count.
    a.SetVertexStreamMode(2, kStreamModeDynamic);
    EXPECT_FALSE(a.HasStreamWithMode(kStreamModeDynamic));
    EXPECT_EQ(12, ComputeDefaultStride((1u << kShaderChannelVertex)));
    // The six lowest channels together add up to 60 bytes per vertex.
    EXPECT_EQ(60, ComputeDefaultStride(0x3F));
    // Expected counts for 12 indices: 12 / 3 triangles, 12 - 2 in a strip, 12 / 2 lines, 12 - 1 in
    // a line strip. Quads count as two triangles each, so 12 / 4 * 2 gives 6.
    const int expected[6][2] = {{kPrimitiveTriangles, 4}, {kPrimitiveTriangleStrip, 10}, {kPrimitiveQuads, 6},
                                {kPrimitiveLines, 6},     {kPrimitiveLineStrip, 11},     {kPrimitivePoints, 12}};
    for (const auto& e : expected)
        EXPECT_EQ(e[1], PrimitiveCountForTopology(e[0], 12)) << e[0];
}
