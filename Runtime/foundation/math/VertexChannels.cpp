/*
 * Answers size, format and component count for a vertex channel from two tables indexed by channel
 * number, and expands quad indices into triangle indices. The table entries must stay in the order
 * of VertexChannelIndex.
 */
#include "Runtime/foundation/math/VertexChannels.h"

static const int kDefaultSize[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
static const int kDefaultDimension[kVertexChannelCount] = {3, 3, 1, 2, 2, 4};

static bool IsChannel(int channel)
{
    return channel >= 0 && channel < kVertexChannelCount;
}

int GetVertexChannelDefaultSize(int channel)
{
    return IsChannel(channel) ? kDefaultSize[channel] : 0;
}

int GetVertexChannelDefaultFormat(int channel)
{
    return channel == kVertexChannelColor ? kVertexChannelFormatColor32 : kVertexChannelFormatFloat;
}

int GetVertexChannelDefaultDimension(int channel)
{
    return IsChannel(channel) ? kDefaultDimension[channel] : 0;
}

int GetVertexChannelsDefaultStride(UInt32 mask)
{
    int stride = 0;
    // Bits above the last channel are ignored. Position, normal and uv0 (mask 11) give 12 + 12 + 8
    // = 32.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (mask & (1u << c))
            stride += kDefaultSize[c];
    return stride;
}

size_t QuadsToTriangles(UInt16* dst, size_t dstBytes, const UInt16* quads, size_t quadCount)
{
    // Rounds down to whole quads: 30 bytes hold two, and the last 6 stay untouched.
    size_t n = dstBytes / (6 * sizeof(UInt16));
    if (n > quadCount)
        n = quadCount;
    for (size_t i = 0; i < n; ++i, quads += 4, dst += 6)
    {
        // Read the quad first so dst may overlap the source of later quads.
        UInt16 a = quads[0], b = quads[1], c = quads[2], d = quads[3];
        dst[0] = a;
        dst[1] = b;
        dst[2] = c;
        dst[3] = a;
        dst[4] = c;
        dst[5] = d;
    }
    return n;
}
