#pragma once
// The quad mesh the vertex-buffer tests of both GL ES devices draw: quads side
// by side, 0.2 wide from x = -1 every 0.3, position (12 bytes) and colour
// (4 bytes).
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/gfxdevice/ChannelBindings.h"
#include "Runtime/gfxdevice/VBO.h"

inline ChannelBindings PositionAndColorBindings()
{
    ChannelBindings b;
    b.Bind(kShaderChannelVertex, kVertexCompVertex);
    b.Bind(kShaderChannelColor, kVertexCompColor);
    return b;
}

inline VertexBufferData QuadVertices(int quads, std::vector<uint8_t>& storage, const uint8_t (&color)[4])
{
    VertexBufferData d;
    const int n = quads * 4;
    storage.assign((size_t)n * 16, 0);
    for (int i = 0; i < n; ++i)
    {
        const float p[3] = {-1.0f + (float)(i / 4) * 0.3f + ((i % 4 == 1 || i % 4 == 2) ? 0.2f : 0.0f),
                            (i % 4 >= 2) ? 0.5f : -0.5f, 0.0f};
        std::memcpy(&storage[(size_t)i * 16], p, 12);
        std::memcpy(&storage[(size_t)i * 16 + 12], color, 4);
    }
    d.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    d.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    d.streams[0].channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    d.streams[0].stride = 16;
    d.buffer = storage.data();
    d.bufferSize = (int)storage.size();
    d.vertexCount = n;
    return d;
}
