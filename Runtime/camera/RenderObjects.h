#pragma once
// The per-camera draw lists: one record per visible renderer and material,
// split into an opaque and a transparent list by render queue, and the pass
// records the forward and vertex-lit loops sort before drawing.
#include <cstddef>
#include <cstdint>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Vector4.h"

class Shader;
struct VisibleNode;
namespace Kavra
{
class Material;
}

// Queues up to this one are drawn with the opaque part of the frame.
const int kLastOpaqueQueue = 2500;
// The transparent part ends before this queue.
const int kRenderQueueEnd = 5000;

inline bool IsOpaqueRenderQueue(int queue)
{
    return queue <= kLastOpaqueQueue;
}

struct RenderObjectData
{
    Kavra::Material* material = nullptr;
    int16_t queueIndex = 0;
    uint16_t subsetIndex = 0;
    int16_t subShaderIndex = -1;
    uint16_t materialIndex = 0;
    uint16_t lightmapIndex = 0xFF;
    uint16_t distanceSortingOrder = 0;
    int32_t staticBatchIndex = 0;
    float sortDistance = 0.0f;
    float viewDepth = 0.0f;
    VisibleNode* visibleNode = nullptr;
    Shader* shader = nullptr;
    // Sorting layer value in the low 16 bits, sorting order in the high 16.
    uint32_t globalLayeringData = 0;
    // Instance IDs of the material and shader, kept here so sorting does not
    // chase the object pointers.
    int32_t materialID = 0;
    int32_t shaderID = 0;

    int16_t GetSortingLayer() const { return (int16_t)(globalLayeringData & 0xFFFF); }
    int16_t GetSortingOrder() const { return (int16_t)(globalLayeringData >> 16); }
};

// Growable array of render objects (doubling); the storage stays from frame
// to frame, each frame only resets the size.
typedef DynamicArray<RenderObjectData> RenderObjectList;

// One pass of one render object; the packed word's layout is the loop's.
struct RenderPassData
{
    int32_t roIndex = 0;
    uint32_t data = 0;
};

// Forward loop packing: pass index, pass type, first and multi-pass flags.
constexpr int kForwardPassTypeShift = 8;
constexpr uint32_t kForwardFirstPassFlag = 1u << 24;
constexpr uint32_t kForwardMultiPassFlag = 1u << 25;
inline uint32_t PackForwardPass(int pass, int passType, bool first, bool multi)
{
    return (uint32_t)(pass & 0xFF) | ((uint32_t)(passType & 0xFF) << kForwardPassTypeShift) |
           (first ? kForwardFirstPassFlag : 0u) | (multi ? kForwardMultiPassFlag : 0u);
}
inline int GetForwardPassType(uint32_t data)
{
    return (int)((data >> kForwardPassTypeShift) & 0xFF);
}

// Vertex-lit loop packing: pass index, first and multi-pass flags.
constexpr uint32_t kVertexFirstPassFlag = 1u << 16;
constexpr uint32_t kVertexMultiPassFlag = 1u << 17;
inline uint32_t PackVertexPass(int pass, bool first, bool multi)
{
    return (uint32_t)(pass & 0xFF) | (first ? kVertexFirstPassFlag : 0u) | (multi ? kVertexMultiPassFlag : 0u);
}

inline int GetPassIndex(uint32_t data)
{
    return (int)(data & 0xFF);
}

// What a lit pass sets up in the forward and vertex-lit loops; each loop
// keeps the previous pass's to skip repeated set-up and to batch.
struct LitPassState
{
    int rendererType = -1;
    int transformType = 0;
    float invScale = 0.0f;
    float lodFade = 0.0f;
    const Kavra::Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    int lightmapIndex = 0;
    Vector4f lightmapST;
    uint32_t customPropertiesHash = 0;

    // The fields taken from the render object, its renderer and its pass.
    void SetFromObject(const RenderObjectData& ro, const RenderPassData& pass, float objectInvScale,
                       float objectLodFade, int objectSubShaderIndex);
    // Equal state apart from the lights, with LOD fades within a sixteenth.
    bool SharesStateWith(const LitPassState& o) const;
};

// Sort orders of the loops; each compares pass records through the render
// objects they point at.
struct ForwardPassSorterOpaque
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
struct ForwardPassSorterTransparent
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
struct VertexPassSorterOpaque
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};
struct VertexPassSorterTransparent
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};

void SortForwardPasses(RenderPassData* passes, size_t count, const RenderObjectData* objects, bool opaque);
void SortVertexPasses(RenderPassData* passes, size_t count, const RenderObjectData* objects, bool opaque);
