/*
 * Puts render passes into drawing order for the forward and vertex loops, and tells whether two
 * lit passes can use the same state. The order exists in two forms: comparators built from small
 * three-way compares, and key lists that SortKeyed packs into one 64-bit integer per pass.
 * SortKeyed measures each key's range, packs, sorts and writes the passes back in place, asking
 * the comparator only when the keys did not all fit. Both forms must therefore describe the same
 * order, and a change to one has to be made in the other. Passes name their object by roIndex, so
 * the object array must match the pass list.
 */
#include "Runtime/camera/RenderObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/camera/CullResults.h"
#include "Runtime/meshes/BaseRenderer.h"

namespace
{
// Each key returns -1, 0 or 1; the first non-zero key decides.
template<class T>
int Ascending(T a, T b)
{
    // Only operator< is used, so values where neither is less count as equal; -0.0f and 0.0f
    // therefore tie, which FloatKey has to reproduce.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A pass with the flag sorts ahead of one without it; two passes that agree on the flag tie and
// leave the decision to the next key.
int FirstPassFirst(uint32_t a, uint32_t b, uint32_t flag)
{
    const bool fa = (a & flag) != 0, fb = (b & flag) != 0;
    return fa == fb ? 0 : (fa ? -1 : 1);
}

// Sorting layer, sorting order and queue lead every loop's order.
int CompareLayeringAndQueue(const RenderObjectData& a, const RenderObjectData& b)
{
    if (int c = Ascending(a.GetSortingLayer(), b.GetSortingLayer()))
        return c;
    if (int c = Ascending(a.GetSortingOrder(), b.GetSortingOrder()))
        return c;
    return Ascending(a.queueIndex, b.queueIndex);
}

// Material index only separates objects that are not statically batched.
int CompareMaterialIndexUnbatched(const RenderObjectData& a, const RenderObjectData& b)
{
    // Valid only after the static batch indices have compared equal. Alone it would not be a
    // consistent order: unbatched objects with material indices 1 and 2 would both tie with a
    // batched one, yet differ from each other.
    if (a.staticBatchIndex != 0 || b.staticBatchIndex != 0)
        return 0;
    return Ascending(a.materialIndex, b.materialIndex);
}

// The keys that keep passes sharing state together; the loops differ in the
// first-pass flag, the static batch order and whether the shader is a key.
int CompareForwardState(const RenderPassData& pa, const RenderPassData& pb, const RenderObjectData& a,
                        const RenderObjectData& b)
{
    int c;
    // The operands of the static batch compare are swapped, so higher indices come first: batch 3
    // precedes batch 1, and both precede unbatched objects with index 0.
    if ((c = FirstPassFirst(pa.data, pb.data, kForwardFirstPassFlag)) ||
        (c = Ascending(a.lightmapIndex, b.lightmapIndex)) || (c = Ascending(b.staticBatchIndex, a.staticBatchIndex)) ||
        (c = CompareMaterialIndexUnbatched(a, b)) || (c = Ascending(a.shaderID, b.shaderID)) ||
        (c = Ascending(a.materialID, b.materialID)))
        return c;
    return Ascending(GetPassIndex(pa.data), GetPassIndex(pb.data));
}

// Here static batch indices ascend, so index 0 comes before 1 and 3, and passes that differ in
// shader are separated only through their material.
int CompareVertexState(const RenderPassData& pa, const RenderPassData& pb, const RenderObjectData& a,
                       const RenderObjectData& b)
{
    int c;
    if ((c = FirstPassFirst(pa.data, pb.data, kVertexFirstPassFlag)) ||
        (c = Ascending(a.lightmapIndex, b.lightmapIndex)) || (c = Ascending(a.staticBatchIndex, b.staticBatchIndex)) ||
        (c = CompareMaterialIndexUnbatched(a, b)) || (c = Ascending(a.materialID, b.materialID)))
        return c;
    return Ascending(GetPassIndex(pa.data), GetPassIndex(pb.data));
}

// Passed as a template argument, so each sorter gets its own instance with the state compare fixed
// at compile time.
typedef int (*StateCompare)(const RenderPassData&, const RenderPassData&, const RenderObjectData&,
                            const RenderObjectData&);

// Opaque: state first, then front to back.
template<StateCompare CompareState>
bool OpaqueLess(const RenderObjectData* objects, const RenderPassData& pa, const RenderPassData& pb)
{
    const RenderObjectData& a = objects[pa.roIndex];
    const RenderObjectData& b = objects[pb.roIndex];
    int c;
    // The swapped operands put the larger sortDistance first, so 5 is drawn before 2. The
    // transparent order compares the same field unswapped and draws 2 before 5.
    if ((c = CompareLayeringAndQueue(a, b)) || (c = CompareState(pa, pb, a, b)) ||
        (c = Ascending(b.sortDistance, a.sortDistance)) ||
        (c = Ascending(b.distanceSortingOrder, a.distanceSortingOrder)))
        return c < 0;
    // The object index settles full ties, so the result does not depend on how std::sort, which is
    // not stable, moves equal elements.
    return pa.roIndex < pb.roIndex;
}

// Transparent: distance first, state only among equals.
template<StateCompare CompareState>
bool TransparentLess(const RenderObjectData* objects, const RenderPassData& pa, const RenderPassData& pb)
{
    const RenderObjectData& a = objects[pa.roIndex];
    const RenderObjectData& b = objects[pb.roIndex];
    int c;
    if ((c = CompareLayeringAndQueue(a, b)) || (c = Ascending(a.sortDistance, b.sortDistance)) ||
        (c = Ascending(a.distanceSortingOrder, b.distanceSortingOrder)) || (c = CompareState(pa, pb, a, b)))
        return c < 0;
    return pa.roIndex < pb.roIndex;
}
} // namespace

// Needs a visible node and a renderer behind it, as both are dereferenced unchecked. Scale, fade
// and subshader index come from the caller; the rest is read from the object, its node, its
// renderer and the pass.
void LitPassState::SetFromObject(const RenderObjectData& ro, const RenderPassData& pass, float objectInvScale,
                                 float objectLodFade, int objectSubShaderIndex)
{
    const VisibleNode& node = *ro.visibleNode;
    const BaseRenderer& renderer = *node.renderer;
    rendererType = renderer.GetRendererType();
    transformType = node.transformType;
    invScale = objectInvScale;
    lodFade = objectLodFade;
    material = ro.material;
    shader = ro.shader;
    subShaderIndex = objectSubShaderIndex;
    passIndex = GetPassIndex(pass.data);
    lightmapIndex = ro.lightmapIndex;
    // Statically batched vertices carry their lightmap coordinates already.
    lightmapST = ro.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapST();
    customPropertiesHash = renderer.GetCustomPropertiesHash();
}

// Fades may differ by up to 1/16: 0.50 and 0.55 share state, 0.50 and 0.60 do not. Because of this
// tolerance sharing does not chain: 0.55 matches both, though they do not match each other, so it
// matters which state a pass is compared with. Custom properties are compared by hash.
bool LitPassState::SharesStateWith(const LitPassState& o) const
{
    return rendererType == o.rendererType && transformType == o.transformType && material == o.material &&
           shader == o.shader && subShaderIndex == o.subShaderIndex && passIndex == o.passIndex &&
           std::fabs(invScale - o.invScale) <= 1e-6f && std::fabs(lodFade - o.lodFade) <= 0.0625f &&
           lightmapIndex == o.lightmapIndex && lightmapST == o.lightmapST &&
           customPropertiesHash == o.customPropertiesHash;
}

bool ForwardPassSorterOpaque::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return OpaqueLess<CompareForwardState>(objects, pa, pb);
}

bool ForwardPassSorterTransparent::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return TransparentLess<CompareForwardState>(objects, pa, pb);
}

bool VertexPassSorterOpaque::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return OpaqueLess<CompareVertexState>(objects, pa, pb);
}

bool VertexPassSorterTransparent::operator()(const RenderPassData& pa, const RenderPassData& pb) const
{
    return TransparentLess<CompareVertexState>(objects, pa, pb);
}

namespace
{
// Sorting goes through one local 64-bit key per pass record: the loop's keys
// in order, each shifted to start at its smallest value in this list and
// given just the bits its range needs. When the keys do not all fit, the
// last one packed keeps its top bits and equal packed keys fall back to the
// full order, so the result is exactly the full order's.
enum SortKey
{
    // Enumerator values carry no priority; the position in the arrays below does. The Asc and Desc
    // variants read the same field in opposite directions.
    kKeyLayer,
    kKeyOrder,
    kKeyQueue,
    kKeyNotFirst,
    kKeyLightmap,
    kKeyStaticBatchAsc,
    kKeyStaticBatchDesc,
    kKeyMaterialIndexUnbatched,
    kKeyShader,
    kKeyMaterial,
    kKeyPass,
    kKeyDistanceAsc,
    kKeyDistanceDesc,
    kKeyDsoAsc,
    kKeyDsoDesc,
    kKeyObject,
};

// Must list the same keys in the same order as OpaqueLess with CompareForwardState. A mismatch
// would make the result depend on whether the keys happened to fit into 64 bits.
const SortKey kForwardOpaqueKeys[] = {kKeyLayer,
                                      kKeyOrder,
                                      kKeyQueue,
                                      kKeyNotFirst,
                                      kKeyLightmap,
                                      kKeyStaticBatchDesc,
                                      kKeyMaterialIndexUnbatched,
                                      kKeyShader,
                                      kKeyMaterial,
                                      kKeyPass,
                                      kKeyDistanceDesc,
                                      kKeyDsoDesc,
                                      kKeyObject};
// Mirrors TransparentLess: both distance keys move ahead of the state keys and ascend.
const SortKey kForwardTransparentKeys[] = {kKeyLayer,       kKeyOrder,           kKeyQueue,
                                           kKeyDistanceAsc, kKeyDsoAsc,          kKeyNotFirst,
                                           kKeyLightmap,    kKeyStaticBatchDesc, kKeyMaterialIndexUnbatched,
                                           kKeyShader,      kKeyMaterial,        kKeyPass,
                                           kKeyObject};
// Mirrors OpaqueLess with CompareVertexState, hence the ascending static batch key and no shader
// key.
const SortKey kVertexOpaqueKeys[] = {kKeyLayer,
                                     kKeyOrder,
                                     kKeyQueue,
                                     kKeyNotFirst,
                                     kKeyLightmap,
                                     kKeyStaticBatchAsc,
                                     kKeyMaterialIndexUnbatched,
                                     kKeyMaterial,
                                     kKeyPass,
                                     kKeyDistanceDesc,
                                     kKeyDsoDesc,
                                     kKeyObject};
const SortKey kVertexTransparentKeys[] = {kKeyLayer,       kKeyOrder,          kKeyQueue,
                                          kKeyDistanceAsc, kKeyDsoAsc,         kKeyNotFirst,
                                          kKeyLightmap,    kKeyStaticBatchAsc, kKeyMaterialIndexUnbatched,
                                          kKeyMaterial,    kKeyPass,           kKeyObject};

// Order-preserving unsigned image of a float (-0 and +0 equal).
uint32_t FloatKey(float f)
{
    // Replaces -0 by +0; their bit patterns differ, and without this the packed order would
    // separate values the comparators treat as equal.
    if (f == 0.0f)
        f = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    // Negative floats grow in bit pattern as they get smaller, so all their bits are inverted; the
    // others only get the top bit set, which places them above. For example -2 gives 0x3FFFFFFF,
    // -1 gives 0x407FFFFF, 0 gives 0x80000000 and 1 gives 0xBF800000.
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

uint32_t SignedKey(int32_t v)
{
    // Flipping the sign bit moves negative values below the others: -1 becomes 0x7FFFFFFF and 0
    // becomes 0x80000000.
    return (uint32_t)v ^ 0x80000000u;
}

// Each key as an unsigned value whose ascending order is the wanted order.
uint64_t ExtractKey(SortKey key, const RenderObjectData& o, const RenderPassData& p, uint32_t firstFlag)
{
    switch (key)
    {
    // The bias maps -32768..32767 onto 0..65535, so -1 becomes 32767 and sorts just below 0 at
    // 32768.
    case kKeyLayer: return (uint16_t)(o.GetSortingLayer() + 32768);
    case kKeyOrder: return (uint16_t)(o.GetSortingOrder() + 32768);
    case kKeyQueue: return (uint16_t)(o.queueIndex + 32768);
    case kKeyNotFirst: return (p.data & firstFlag) ? 0u : 1u;
    case kKeyLightmap: return o.lightmapIndex;
    case kKeyStaticBatchAsc: return SignedKey(o.staticBatchIndex);
    case kKeyStaticBatchDesc: return ~SignedKey(o.staticBatchIndex);
    // Only objects that are not statically batched are told apart by it;
    // equal static batch indices have been compared already.
    case kKeyMaterialIndexUnbatched: return o.staticBatchIndex == 0 ? o.materialIndex : 0u;
    case kKeyShader: return SignedKey(o.shaderID);
    case kKeyMaterial: return SignedKey(o.materialID);
    case kKeyPass: return (uint64_t)GetPassIndex(p.data);
    case kKeyDistanceAsc: return FloatKey(o.sortDistance);
    case kKeyDistanceDesc: return ~FloatKey(o.sortDistance);
    case kKeyDsoAsc: return o.distanceSortingOrder;
    // Inverting reverses the order, and the cast drops the high bits that integer promotion adds:
    // 5 becomes 65530 and 6 becomes 65529.
    case kKeyDsoDesc: return (uint16_t)~o.distanceSortingOrder;
    case kKeyObject: return (uint32_t)p.roIndex;
    }
    return 0;
}

// Number of bits needed to hold values from 0 to range: 0 needs none, 5 needs 3. A key that is
// equal in the whole list thus takes no room.
int BitsFor(uint64_t range)
{
    int bits = 0;
    while (range >> bits)
        ++bits;
    return bits;
}

// The pass travels with its key, so sorting moves both together and the caller's array is written
// only at the end.
struct KeyedPass
{
    uint64_t key;
    RenderPassData pass;
};

// Sorter must express the same order as keys and test the same first-pass flag as firstFlag.
template<class Sorter, size_t N>
void SortKeyed(RenderPassData* passes, size_t count, const RenderObjectData* objects, const SortKey (&keys)[N],
               uint32_t firstFlag)
{
    // Nothing to order; neither array is read in this case.
    if (count < 2)
        return;
    uint64_t minimum[N], maximum[N];
    for (size_t k = 0; k < N; ++k)
    {
        minimum[k] = ~0ull;
        maximum[k] = 0;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectData& o = objects[passes[i].roIndex];
        for (size_t k = 0; k < N; ++k)
        {
            const uint64_t v = ExtractKey(keys[k], o, passes[i], firstFlag);
            minimum[k] = std::min(minimum[k], v);
            maximum[k] = std::max(maximum[k], v);
        }
    }
    // Which keys go into the 64 bits, and how far the last one is cut.
    int bits[N];
    size_t used = 0;
    int lastShift = 0;
    bool complete = true;
    for (int room = 64; used < N; ++used)
    {
        bits[used] = BitsFor(maximum[used] - minimum[used]);
        // A constant key is still accepted when the 64 bits are full, since it cannot change the
        // order. Only a key that varies ends the packing and makes the full compare necessary.
        if (room == 0 && bits[used] != 0)
        {
            complete = false;
            break;
        }
        if (bits[used] > room)
        {
            // With 14 bits left and a key of 20, the shift is 6 and the top 14 bits are kept.
            // Packing has to stop here, because a later key must not decide before the dropped
            // bits have.
            lastShift = bits[used] - room;
            bits[used] = room;
            ++used;
            complete = false;
            break;
        }
        room -= bits[used];
    }

    std::vector<KeyedPass> keyed(count);
    for (size_t i = 0; i < count; ++i)
    {
        const RenderObjectData& o = objects[passes[i].roIndex];
        uint64_t key = 0;
        for (size_t k = 0; k < used; ++k)
        {
            // Subtracting the minimum keeps the order and makes the value fit the measured bits:
            // layers 32768 to 32770 become 0 to 2 and take two bits.
            uint64_t v = ExtractKey(keys[k], o, passes[i], firstFlag) - minimum[k];
            if (!complete && k + 1 == used)
                v >>= lastShift;
            // Earlier keys end up in the higher bits and so decide first. The 64-bit case is
            // separate because shifting a 64-bit value by its full width is undefined.
            key = bits[k] == 0 ? key : (bits[k] == 64 ? v : (key << bits[k]) | v);
        }
        keyed[i].key = key;
        keyed[i].pass = passes[i];
    }
    // With every key packed whole, equal integers mean equal passes in the full order too, so
    // comparing the integers is enough.
    if (complete)
        std::sort(keyed.begin(), keyed.end(), [](const KeyedPass& a, const KeyedPass& b) { return a.key < b.key; });
    else
    {
        const Sorter full{objects};
        std::sort(keyed.begin(), keyed.end(), [&full](const KeyedPass& a, const KeyedPass& b) {
            // Cutting low bits can make different values equal but never reverses them, so unequal
            // packed keys are already right and only ties need the full order.
            return a.key != b.key ? a.key < b.key : full(a.pass, b.pass);
        });
    }
    for (size_t i = 0; i < count; ++i)
        passes[i] = keyed[i].pass;
}
} // namespace

// Sorts in place. The opaque flag selects the key list and the comparator together, and applies to
// the whole list, so opaque and transparent passes need separate calls.
void SortForwardPasses(RenderPassData* passes, size_t count, const RenderObjectData* objects, bool opaque)
{
    if (opaque)
        SortKeyed<ForwardPassSorterOpaque>(passes, count, objects, kForwardOpaqueKeys, kForwardFirstPassFlag);
    else
        SortKeyed<ForwardPassSorterTransparent>(passes, count, objects, kForwardTransparentKeys, kForwardFirstPassFlag);
}

// Works like SortForwardPasses, but tests the vertex first-pass flag, which has to agree with the
// one in CompareVertexState.
void SortVertexPasses(RenderPassData* passes, size_t count, const RenderObjectData* objects, bool opaque)
{
    if (opaque)
        SortKeyed<VertexPassSorterOpaque>(passes, count, objects, kVertexOpaqueKeys, kVertexFirstPassFlag);
    else
        SortKeyed<VertexPassSorterTransparent>(passes, count, objects, kVertexTransparentKeys, kVertexFirstPassFlag);
}
