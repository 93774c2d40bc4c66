/*
 * Checks how VertexData lays out channels in streams, keeps values across a resize and converts
 * them when copied between layouts. Each test builds its own buffers through UpdateStreams or
 * Resize, so no state passes from one test to the next. UpdateStreams is used where only offsets,
 * strides and sizes matter; the tests that write vertex values call Resize first and then go
 * through channel iterators. Conversions start from hand-written bit patterns, so the expected
 * floats don't depend on a float-to-half encoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Vector3.h"
#include "Runtime/foundation/math/Vector4.h"
#include "Runtime/meshes/VertexData.h"

TEST(VertexData, StreamLayouts)
{
    // Mask 0x0B sets bits 0, 1 and 3: position, normal and UV0. Packed in that order as 12 + 12 +
    // 8 bytes they give offsets 0, 12 and 24 and a stride of 32, so ten vertices take 320 bytes.
    VertexData a;
    a.UpdateStreams(0x0B, 10, kVertexStreamsDefault, kVertexChannelsDefault);
    EXPECT_EQ(a.GetStream(0).channelMask, 0x0Bu);
    EXPECT_EQ(a.GetChannel(kVertexChannelPosition).offset, 0);
    EXPECT_EQ(a.GetChannel(kVertexChannelNormal).offset, 12);
    EXPECT_EQ(a.GetChannel(kVertexChannelUV0).offset, 24);
    EXPECT_EQ(a.GetStream(0).stride, 32);
    EXPECT_EQ(a.GetVertexSize(), 32u);
    EXPECT_EQ(a.GetDataSize(), 320u);
    EXPECT_EQ(a.GetChannelMask(), 0x0Bu);
    // Streams with no channels must be all zero. OR-ing the three fields checks them in one
    // comparison.
    for (int s = 1; s < kMaxVertexStreamsInMesh; ++s)
        EXPECT_EQ(a.GetStream(s).channelMask | a.GetStream(s).offset | a.GetStream(s).stride, 0u);
    for (int c : {kVertexChannelColor, kVertexChannelUV1, kVertexChannelTangent})
        EXPECT_EQ(a.GetChannel(c).dimension, 0);

    // All six channels, split in two: stream 0 takes position, normal and tangent (12 + 12 + 16 =
    // 40 bytes), stream 1 takes colour, UV0 and UV1 (4 + 8 + 8 = 20). Three vertices fill 120
    // bytes of stream 0, stream 1 starts at 128 and adds 60, hence 188. The vertex size is the sum
    // of both strides and leaves out the padding.
    VertexData b;
    b.UpdateStreams(0x3F, 3, kVertexStreamsSplit, kVertexChannelsDefault);
    EXPECT_EQ(b.GetStream(0).channelMask, 0x23u);
    EXPECT_EQ(b.GetStream(0).stride, 40);
    EXPECT_EQ(b.GetStream(0).offset, 0u);
    EXPECT_EQ(b.GetStream(1).channelMask, 0x1Cu);
    EXPECT_EQ(b.GetStream(1).stride, 20);
    EXPECT_EQ(b.GetStream(1).offset, 128u); // 120 rounded up to 16
    EXPECT_EQ(b.GetDataSize(), 188u);
    EXPECT_EQ(b.GetVertexSize(), 60u);

    // A channel no stream takes is dropped.
    const VertexStreamsLayout onlyPosition = {{kVertexChannelMaskPosition, 0, 0, 0}};
    // Mask 0x03 asks for position and normal, but the layout assigns just the position to a
    // stream.
    VertexData c;
    c.UpdateStreams(0x03, 4, onlyPosition, kVertexChannelsDefault);
    EXPECT_EQ(c.GetChannelMask(), (UInt32)kVertexChannelMaskPosition);
    EXPECT_FALSE(c.HasChannel(kVertexChannelNormal));

    // Conformance compares only the channels present.
    EXPECT_TRUE(a.ConformsToChannelsLayout(kVertexChannelsDefault));
    // The split layout keeps UV0 in stream 1 while a has it in stream 0, so that check fails
    // although a has no colour or tangent. The compressed layout fails on the format of a channel
    // that a does have.
    EXPECT_TRUE(a.ConformsToStreamsLayout(kVertexStreamsDefault));
    EXPECT_FALSE(a.ConformsToStreamsLayout(kVertexStreamsSplit));
    EXPECT_FALSE(a.ConformsToChannelsLayout(kVertexChannelsCompressed));
}

TEST(VertexData, ResizeKeepsValues)
{
    VertexData v;
    v.Resize(100, kVertexChannelMaskPosition, kVertexStreamsDefault, kVertexChannelsDefault);
    // The iterator points into the current block, so it has to be made again after each Resize
    // before it is read.
    StrideIterator<Vector3f> p = v.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    for (int i = 0; i < 100; ++i)
        p[i] = Vector3f((float)i, 1, 2);
    // Shrinking with the same layout moves the block; adding a channel copies.
    v.Resize(50, kVertexChannelMaskPosition, kVertexStreamsDefault, kVertexChannelsDefault);
    // The channel end lies count times stride past the first element, here 600 bytes.
    EXPECT_EQ(v.GetChannelEnd(kVertexChannelPosition) -
                  v.MakeChannelIterator<UInt8>(kVertexChannelPosition).GetPointer(),
              50 * 12);
    v.Resize(50, kVertexChannelMaskPosition | kVertexChannelMaskNormal, kVertexStreamsDefault, kVertexChannelsDefault);
    p = v.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    // The added normal widens the vertex from 12 to 24 bytes, so every position has to move to a
    // new place.
    EXPECT_EQ(p.GetStride(), 24);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(p[i], Vector3f((float)i, 1, 2));
    // Moving to the split layout keeps them too.
    v.Resize(50, kVertexChannelMaskPosition | kVertexChannelMaskColor, kVertexStreamsSplit, kVertexChannelsDefault);
    // The normal is gone and the colour goes to stream 1, which leaves the position alone in
    // stream 0. Its values must survive the change of stride from 24 to 12.
    p = v.MakeChannelIterator<Vector3f>(kVertexChannelPosition);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(p[i], Vector3f((float)i, 1, 2));

    // Deallocate frees the data but keeps the vertex count, so a count above zero does not prove
    // that there is memory. Iterators and channel ends are null from here on.
    v.Deallocate();
    EXPECT_EQ(v.GetVertexCount(), 50u);
    EXPECT_TRUE(v.MakeChannelIterator<Vector3f>(kVertexChannelPosition).IsNull());
    EXPECT_EQ(v.GetChannelEnd(kVertexChannelPosition), nullptr);
}

TEST(VertexData, CopyChannelsConvertsFormats)
{
    VertexChannelsLayout narrow = kVertexChannelsDefault;
    narrow.channels[kVertexChannelNormal] = {kVertexChannelFormatFloat16, 4};
    narrow.channels[kVertexChannelTangent] = {kVertexChannelFormatByte, 4};
    VertexData src;
    src.Resize(1, kVertexChannelMaskNormal | kVertexChannelMaskTangent, kVertexStreamsDefault, narrow);
    // As half floats these are 1, negative zero, positive infinity and the smallest denormal. The
    // three-float destination takes the first three and drops the fourth.
    const UInt16 h[4] = {0x3C00, 0x8000, 0x7C00, 0x0001};
    std::memcpy(src.MakeChannelIterator<UInt8>(kVertexChannelNormal).GetPointer(), h, sizeof(h));
    // Bytes map from 0..255 to -1..1 as value / 255 * 2 - 1: 0 gives -1, 255 gives 1 and 128 gives
    // about 0.004.
    const UInt8 bytes[4] = {0, 255, 128, 7};
    std::memcpy(src.MakeChannelIterator<UInt8>(kVertexChannelTangent).GetPointer(), bytes, 4);

    VertexData dst;
    dst.Resize(1, kVertexChannelMaskNormal | kVertexChannelMaskTangent, kVertexStreamsDefault, kVertexChannelsDefault);
    CopyChannels(1, kVertexChannelMaskNormal | kVertexChannelMaskTangent, src, dst);
    const Vector3f n = *dst.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    EXPECT_EQ(n.x, 1.0f);
    // Negative zero compares equal to zero, so the sign bit needs its own check.
    EXPECT_TRUE(std::signbit(n.y) && n.y == 0.0f);
    EXPECT_TRUE(std::isinf(n.z) && n.z > 0);
    const Vector4f t = *dst.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
    EXPECT_EQ(t.x, -1.0f);
    EXPECT_EQ(t.y, 1.0f);
    EXPECT_FLOAT_EQ(t.z, 128 / 255.0f * 2 - 1);

    // The denormal half and a three-component destination of four halves.
    VertexChannelsLayout threeHalves = kVertexChannelsDefault;
    threeHalves.channels[kVertexChannelUV0] = {kVertexChannelFormatFloat16, 2};
    VertexData tiny;
    tiny.Resize(1, kVertexChannelMaskUV0, kVertexStreamsDefault, threeHalves);
    const UInt16 denormal[2] = {0x0001, 0x3C00};
    std::memcpy(tiny.MakeChannelIterator<UInt8>(kVertexChannelUV0).GetPointer(), denormal, 4);
    VertexData wide;
    wide.Resize(1, kVertexChannelMaskUV0, kVertexStreamsDefault, kVertexChannelsDefault);
    CopyChannels(1, kVertexChannelMaskUV0, tiny, wide);
    // The smallest half denormal is 2 to the power of -24, which a float holds exactly, so an
    // exact comparison works.
    EXPECT_EQ(wide.MakeChannelIterator<float>(kVertexChannelUV0)[0], std::ldexp(1.0f, -24));

    // The capture must exist before the copy to see its message. Narrowing a float to a half is
    // refused: the error is logged and the destination keeps its old bytes.
    LogCapture log;
    CopyChannels(1, kVertexChannelMaskNormal, dst, src); // float into half
    EXPECT_TRUE(log.Contains("Unsupported conversion of vertex formats"));
    EXPECT_EQ(std::memcmp(src.MakeChannelIterator<UInt8>(kVertexChannelNormal).GetPointer(), h, sizeof(h)), 0);
}

TEST(VertexData, SameFormatCopyNeverSpillsIntoTheNextChannel)
{
    // A four-float normal copied into a three-float one beside the colour.
    VertexChannelsLayout wideNormals = kVertexChannelsDefault;
    wideNormals.channels[kVertexChannelNormal] = {kVertexChannelFormatFloat, 4};
    VertexData src;
    src.Resize(2, kVertexChannelMaskNormal, kVertexStreamsDefault, wideNormals);
    StrideIterator<Vector4f> n = src.MakeChannelIterator<Vector4f>(kVertexChannelNormal);
    // 99 marks the fourth component, the one that must not reach the destination.
    n[0] = n[1] = Vector4f(1, 2, 3, 99);
    VertexData dst;
    dst.Resize(2, kVertexChannelMaskNormal | kVertexChannelMaskColor, kVertexStreamsDefault, kVertexChannelsDefault);
    StrideIterator<UInt32> colors = dst.MakeChannelIterator<UInt32>(kVertexChannelColor);
    // The normal fills bytes 0 to 11 and the colour bytes 12 to 15 of each vertex, so a copy sized
    // by the source's 16 bytes would overwrite this pattern. Both vertices are checked because a
    // spill can happen at each of them.
    colors[0] = colors[1] = 0xA5A5A5A5u;
    CopyChannels(2, kVertexChannelMaskNormal, src, dst);
    EXPECT_EQ(dst.MakeChannelIterator<Vector3f>(kVertexChannelNormal)[1], Vector3f(1, 2, 3));
    EXPECT_EQ(colors[0], 0xA5A5A5A5u);
    EXPECT_EQ(colors[1], 0xA5A5A5A5u);
}
