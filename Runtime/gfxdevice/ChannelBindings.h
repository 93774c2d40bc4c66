#pragma once
// Which mesh vertex channel feeds which vertex-shader input for one draw.
#include <cstdint>
#include <cstring>
#include <string>

// Mesh channels (sources).
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTangent = 5,
    kShaderChannelCount = 6,
};

// Shader inputs (targets).
enum VertexComponent
{
    kVertexCompNone = 0,
    kVertexCompVertex = 1,
    kVertexCompColor = 2,
    kVertexCompNormal = 3,
    kVertexCompReserved = 4,
    kVertexCompTexCoord0 = 5, // up to kVertexCompTexCoord7 = 12
    kVertexCompTexCoord7 = 12,
    kVertexCompCount = 29,
};

struct ChannelBindings
{
    uint32_t targetMask;
    uint32_t sourceMask;
    uint8_t slots[kVertexCompCount];
    bool directlyWired;

    ChannelBindings() : targetMask(0), sourceMask(0), directlyWired(true) { std::memset(slots, 0xFF, sizeof(slots)); }

    void Bind(int source, int target);
    void Unbind(int target);
    void UpdateDirectlyWired();

    int GetSourceForTarget(int target) const { return slots[target] == 0xFF ? -1 : slots[target]; }

    bool operator==(const ChannelBindings& o) const
    {
        return targetMask == o.targetMask && sourceMask == o.sourceMask && directlyWired == o.directlyWired &&
               std::memcmp(slots, o.slots, sizeof(slots)) == 0;
    }
    bool operator!=(const ChannelBindings& o) const { return !(*this == o); }
};

// The target a channel feeds when nothing is remapped (-1 for none).
int NaturalTargetOfChannel(int source);
// The mesh channel named by a string ("Vertex", "TexCoord1", ...), -1 for none.
int ChannelFromName(const std::string& name);
// ASCII upper case; other bytes unchanged.
std::string ToUpper(const std::string& s);
