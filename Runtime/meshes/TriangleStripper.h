#pragma once
// Turns an indexed triangle list into one triangle strip: an edge-adjacency
// table built with radix sorts, strips grown greedily from the least
// connected faces (three starting edges tried, the longest kept, its winding
// fixed), then all strips joined by degenerate triangles. Also the helpers
// that turn strips back into lists.
#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/Types.h"

// A stable, least-significant-byte-first sort of 32-bit keys into ranks.
// Consecutive sorts of tables of equal size start from the previous ranks,
// so they compose into a multi-key sort (the last sort is the primary key).
class RadixSorter
{
public:
    RadixSorter& Sort(const UInt32* keys, UInt32 count, bool isSigned);
    // rank[0] is the index of the smallest key.
    const UInt32* GetRanks() const { return m_Ranks.data(); }

private:
    DynamicArray<UInt32> m_Ranks = DynamicArray<UInt32>(kMemGeometry);
    DynamicArray<UInt32> m_Scratch = DynamicArray<UInt32>(kMemGeometry);
    UInt32 m_Capacity = 0;
};

// Faces with one link per edge (edge 0 = V0V1, 1 = V0V2, 2 = V1V2): the
// neighbour's face number in bits 0-29 and its own edge number in bits
// 30-31; kNoLink on a boundary.
struct AdjacentTriangle
{
    UInt32 v[3];
    UInt32 link[3];
};

class TriangleAdjacency
{
public:
    static constexpr UInt32 kNoLink = 0xFFFFFFFFu;
    static constexpr UInt8 kNoEdge = 255;

    // From 16-bit indices when given, else from the 32-bit ones; false when
    // an edge joins three or more faces.
    bool Init(UInt32 faceCount, const UInt16* indices16, const UInt32* indices32);
    UInt32 GetFaceCount() const { return UInt32(m_Faces.size()); }
    const AdjacentTriangle& GetFace(UInt32 face) const { return m_Faces[face]; }

private:
    struct Edge
    {
        UInt32 ref0, ref1, face;
    };
    void AddTriangle(UInt32 a, UInt32 b, UInt32 c);
    bool CreateDatabase();
    bool LinkFaces(UInt32 f, UInt32 g, UInt32 a, UInt32 b);

    DynamicArray<AdjacentTriangle> m_Faces = DynamicArray<AdjacentTriangle>(kMemGeometry);
    DynamicArray<Edge> m_Edges = DynamicArray<Edge>(kMemGeometry);
};

UInt8 FindEdge(const AdjacentTriangle& face, UInt32 a, UInt32 b);
// a then b in the face's winding (b then a when reversed): 0 for V0V1, 1 for
// V2V0, 2 for V1V2; 255 when none.
UInt8 FindDirectedEdge(const AdjacentTriangle& face, UInt32 a, UInt32 b, bool reversed);
// The vertex not on edge {a, b}; 0xFFFFFFFF when a, b is no edge.
UInt32 OppositeVertex(const AdjacentTriangle& face, UInt32 a, UInt32 b);

struct StripResult
{
    UInt32 stripCount = 0;
    const UInt32* stripLengths = nullptr;
    const UInt32* stripIndices = nullptr;
};

class TriangleStripper
{
public:
    bool Init(UInt32 faceCount, const UInt16* indices16, const UInt32* indices32);
    // Always one strip on success; false without a successful Init.
    bool Compute(StripResult& result);

private:
    UInt32 ComputeBestStrip(UInt32 face);
    UInt32 TrackStrip(UInt32 face, UInt32 oldest, UInt32 middle, UInt32* strip, UInt32* faces, UInt8* tags,
                      bool parity) const;
    void ConnectAllStrips(StripResult& result);

    bool m_HasAdjacency = false;
    TriangleAdjacency m_Adjacency;
    DynamicArray<UInt8> m_Tags = DynamicArray<UInt8>(kMemGeometry);
    // One strip try: its indices and faces.
    DynamicArray<UInt32> m_TryStrip = DynamicArray<UInt32>(kMemGeometry);
    DynamicArray<UInt32> m_TryFaces = DynamicArray<UInt32>(kMemGeometry);
    DynamicArray<UInt32> m_StripLengths = DynamicArray<UInt32>(kMemGeometry);
    DynamicArray<UInt32> m_StripIndices = DynamicArray<UInt32>(kMemGeometry);
    DynamicArray<UInt32> m_SingleStrip = DynamicArray<UInt32>(kMemGeometry);
    UInt32 m_SingleLength = 0;
};

// One strip for a triangle list (count / 3 faces); false, with the output
// empty, when the triangles cannot form one.
bool Stripify(const UInt32* indices, size_t count, DynamicArray<UInt32>& out);
// Windows whose three indices are not all different are dropped; a kept
// triangle at an odd strip position has its first two indices swapped.
size_t CountStripTriangles(const UInt16* strip, size_t count);
void StripToTriangles(const UInt16* strip, size_t count, DynamicArray<UInt32>& out);
void StripToTriangles(const UInt32* strip, size_t count, DynamicArray<UInt32>& out);
