#pragma once
// Default layout of the six vertex channels and index helpers shared by the
// renderers.
#include "Runtime/foundation/Types.h"

enum VertexChannelIndex
{
    kVertexChannelPosition = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelUV0 = 3,
    kVertexChannelUV1 = 4,
    kVertexChannelTangent = 5,
    kVertexChannelCount = 6
};

enum VertexChannelMask
{
    kVertexChannelMaskPosition = 1 << kVertexChannelPosition,
    kVertexChannelMaskNormal = 1 << kVertexChannelNormal,
    kVertexChannelMaskColor = 1 << kVertexChannelColor,
    kVertexChannelMaskUV0 = 1 << kVertexChannelUV0,
    kVertexChannelMaskUV1 = 1 << kVertexChannelUV1,
    kVertexChannelMaskTangent = 1 << kVertexChannelTangent,
    kVertexChannelMaskAll = (1 << kVertexChannelCount) - 1
};

enum VertexChannelFormat
{
    kVertexChannelFormatFloat = 0,
    kVertexChannelFormatFloat16 = 1,
    kVertexChannelFormatColor32 = 2,
    kVertexChannelFormatByte = 3
};

// 12, 12, 4, 8, 8, 16 bytes; 0 for a channel outside 0-5.
int GetVertexChannelDefaultSize(int channel);
// Color32 for the colour channel, float for the others.
int GetVertexChannelDefaultFormat(int channel);
// 3, 3, 1, 2, 2, 4 components.
int GetVertexChannelDefaultDimension(int channel);
// Sum of the default sizes of the channels in mask.
int GetVertexChannelsDefaultStride(UInt32 mask);

// Writes each quad (a, b, c, d) as the triangles (a, b, c), (a, c, d), as many
// quads as fit in dstBytes (12 bytes each). Returns the number of quads written.
size_t QuadsToTriangles(UInt16* dst, size_t dstBytes, const UInt16* quads, size_t quadCount);
