/*
 * Joins the triangles of an index list into a single strip and expands strips back into triangles.
 * Init records three edges per face, and chained sorts bring equal edges side by side so that the
 * two faces on a shared edge can be linked. Compute then walks those links, with one tag byte per
 * face marking what a strip already holds, and glues the strips together at the end. It needs a
 * successful Init first, and its result points into the stripper's own arrays, so the result must
 * be copied out before the stripper is destroyed or computes again.
 */
#include "Runtime/meshes/TriangleStripper.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Radix sort.

RadixSorter& RadixSorter::Sort(const UInt32* keys, UInt32 count, bool isSigned)
{
    if (count > m_Capacity)
    {
        m_Ranks.resize_uninitialized(count);
        m_Scratch.resize_uninitialized(count);
        m_Capacity = count;
        // Growing drops the earlier order and starts from the identity, so the sorts of one chain
        // have to use the same count to build on each other.
        for (UInt32 i = 0; i < count; ++i)
            m_Ranks[i] = i;
    }
    if (count == 0)
        return *this;

    // The byte counts do not depend on the order of the keys, so one walk fills the tables for all
    // four passes.
    UInt32 histogram[4][256];
    std::memset(histogram, 0, sizeof(histogram));
    bool sorted = true;
    UInt32* ranks = m_Ranks.data();
    UInt32 previous = keys[ranks[0]];
    for (UInt32 i = 0; i < count; ++i)
    {
        const UInt32 key = keys[ranks[i]];
        // The keys are compared in the order of the current ranks; if they already ascend, those
        // ranks are the answer and the passes are skipped.
        if (sorted && i > 0)
            sorted = isSigned ? SInt32(previous) <= SInt32(key) : previous <= key;
        previous = key;
        histogram[0][key & 0xFF]++;
        histogram[1][(key >> 8) & 0xFF]++;
        histogram[2][(key >> 16) & 0xFF]++;
        histogram[3][key >> 24]++;
    }
    if (sorted)
        return *this;

    UInt32 offsets[256];
    for (int pass = 0; pass < 4; ++pass)
    {
        const UInt32* counts = histogram[pass];
        const int shift = pass * 8;
        // When the bucket of one key holds all the keys, this byte is equal everywhere and the
        // pass would change nothing. Small keys skip their upper bytes this way.
        if (counts[(keys[0] >> shift) & 0xFF] == count)
            continue;
        // Only the top byte carries the sign. Its buckets 128 to 255 hold the negative keys and
        // are laid out before 0 to 127, so -1 (top byte 255) lands ahead of 0.
        if (pass == 3 && isSigned)
        {
            // Negative keys (top bit set) first, in ascending order.
            offsets[128] = 0;
            for (int b = 129; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
            offsets[0] = offsets[255] + counts[255];
            for (int b = 1; b < 128; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }
        else
        {
            offsets[0] = 0;
            for (int b = 1; b < 256; ++b)
                offsets[b] = offsets[b - 1] + counts[b - 1];
        }
        UInt32* current = m_Ranks.data();
        UInt32* next = m_Scratch.data();
        for (UInt32 i = 0; i < count; ++i)
        {
            const UInt32 index = current[i];
            // Walking in the current order and filling each bucket upwards keeps equal bytes in
            // their earlier order. Later passes and chained sorts depend on this stability.
            next[offsets[(keys[index] >> shift) & 0xFF]++] = index;
        }
        // The fresh order has to be in m_Ranks before the next pass reads it, and GetRanks reads
        // it there too.
        m_Ranks.swap(m_Scratch);
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Adjacency.

UInt8 FindEdge(const AdjacentTriangle& f, UInt32 a, UInt32 b)
{
    auto is = [&](UInt32 x, UInt32 y) { return (x == a && y == b) || (x == b && y == a); };
    if (is(f.v[0], f.v[1]))
        return 0;
    if (is(f.v[0], f.v[2]))
        return 1;
    if (is(f.v[1], f.v[2]))
        return 2;
    return TriangleAdjacency::kNoEdge;
}

// The winding runs V0, V1, V2 and back to V0, so edge 1 is matched as V2 then V0. The returned
// numbers agree with FindEdge, which ignores direction.
UInt8 FindDirectedEdge(const AdjacentTriangle& f, UInt32 a, UInt32 b, bool reversed)
{
    if (reversed)
        std::swap(a, b);
    if (f.v[0] == a && f.v[1] == b)
        return 0;
    if (f.v[2] == a && f.v[0] == b)
        return 1;
    if (f.v[1] == a && f.v[2] == b)
        return 2;
    return TriangleAdjacency::kNoEdge;
}

UInt32 OppositeVertex(const AdjacentTriangle& f, UInt32 a, UInt32 b)
{
    switch (FindEdge(f, a, b))
    {
    case 0: return f.v[2];
    case 1: return f.v[1];
    case 2: return f.v[0];
    default: return 0xFFFFFFFFu;
    }
}

bool TriangleAdjacency::Init(UInt32 faceCount, const UInt16* indices16, const UInt32* indices32)
{
    m_Faces.clear();
    m_Edges.clear();
    // Face numbers share a link word with an edge number.
    if (faceCount >= (1u << 30) || (faceCount != 0 && !indices16 && !indices32))
        return false;
    m_Faces.reserve(faceCount);
    m_Edges.reserve(size_t(faceCount) * 3);
    for (UInt32 i = 0; i < faceCount; ++i)
    {
        if (indices16)
            AddTriangle(indices16[i * 3], indices16[i * 3 + 1], indices16[i * 3 + 2]);
        else
            AddTriangle(indices32[i * 3], indices32[i * 3 + 1], indices32[i * 3 + 2]);
    }
    const bool ok = CreateDatabase();
    // A failed build leaves no faces behind, so no half-linked table can be walked.
    if (!ok)
        m_Faces.clear();
    return ok;
}

void TriangleAdjacency::AddTriangle(UInt32 a, UInt32 b, UInt32 c)
{
    const UInt32 face = UInt32(m_Faces.size());
    m_Faces.push_back(AdjacentTriangle{{a, b, c}, {kNoLink, kNoLink, kNoLink}});
    // The smaller vertex goes first, so two faces that run along an edge in opposite directions
    // still record the same pair. The direction is tested later, in TrackStrip.
    m_Edges.push_back(Edge{std::min(a, b), std::max(a, b), face});
    m_Edges.push_back(Edge{std::min(a, c), std::max(a, c), face});
    m_Edges.push_back(Edge{std::min(b, c), std::max(b, c), face});
}

bool TriangleAdjacency::LinkFaces(UInt32 f, UInt32 g, UInt32 a, UInt32 b)
{
    const UInt8 e = FindEdge(m_Faces[f], a, b);
    const UInt8 h = FindEdge(m_Faces[g], a, b);
    if (e == kNoEdge || h == kNoEdge)
        return false;
    // Each face stores the other's number and edge. If edge 0 of face 5 meets edge 2 of face 7,
    // face 5 gets 7 | (2 << 30) = 0x80000007 and face 7 gets 5. Edge numbers stop at 2, so a link
    // never equals kNoLink, whose top two bits are both set.
    m_Faces[f].link[e] = g | (UInt32(h) << 30);
    m_Faces[g].link[h] = f | (UInt32(e) << 30);
    return true;
}

bool TriangleAdjacency::CreateDatabase()
{
    const UInt32 n = UInt32(m_Edges.size());
    bool ok = true;
    if (n != 0)
    {
        DynamicArray<UInt32> faceKeys(kMemTempAlloc), ref0Keys(kMemTempAlloc), ref1Keys(kMemTempAlloc);
        faceKeys.resize_uninitialized(n);
        ref0Keys.resize_uninitialized(n);
        ref1Keys.resize_uninitialized(n);
        for (UInt32 i = 0; i < n; ++i)
        {
            faceKeys[i] = m_Edges[i].face;
            ref0Keys[i] = m_Edges[i].ref0;
            ref1Keys[i] = m_Edges[i].ref1;
        }
        RadixSorter sorter;
        // The last key ranks highest: the edges end up ordered by ref1, then ref0, then face,
        // which puts all records of one edge next to each other.
        const UInt32* ranks = sorter.Sort(faceKeys.data(), n, true)
                                  .Sort(ref0Keys.data(), n, true)
                                  .Sort(ref1Keys.data(), n, true)
                                  .GetRanks();

        UInt32 lastRef0 = m_Edges[ranks[0]].ref0, lastRef1 = m_Edges[ranks[0]].ref1;
        // Holds the faces of the edge group being read. A group is linked only once a different
        // edge follows it; one with a single face is a boundary and keeps kNoLink.
        UInt32 listed[2] = {m_Edges[ranks[0]].face, 0};
        int listedCount = 1;
        for (UInt32 i = 1; i < n && ok; ++i)
        {
            const Edge& e = m_Edges[ranks[i]];
            if (e.ref0 == lastRef0 && e.ref1 == lastRef1)
            {
                if (listedCount == 2)
                    ok = false; // three faces on one edge
                else
                    listed[listedCount++] = e.face;
            }
            else
            {
                if (listedCount == 2)
                    ok = LinkFaces(listed[0], listed[1], lastRef0, lastRef1);
                lastRef0 = e.ref0;
                lastRef1 = e.ref1;
                listed[0] = e.face;
                listedCount = 1;
            }
        }
        // No different edge follows the last group, so it is linked here.
        if (ok && listedCount == 2)
            ok = LinkFaces(listed[0], listed[1], lastRef0, lastRef1);
    }
    // The edge records serve only the build; strips are grown from the links in the faces.
    m_Edges.ClearAndFree();
    return ok;
}

// ---------------------------------------------------------------------------
// Stripper.

bool TriangleStripper::Init(UInt32 faceCount, const UInt16* indices16, const UInt32* indices32)
{
    m_HasAdjacency = m_Adjacency.Init(faceCount, indices16, indices32);
    return m_HasAdjacency;
}

bool TriangleStripper::Compute(StripResult& result)
{
    if (!m_HasAdjacency)
        return false;
    const UInt32 faceCount = m_Adjacency.GetFaceCount();
    m_StripLengths.clear();
    m_StripIndices.clear();
    m_StripLengths.reserve(1024);
    m_StripIndices.reserve(1024);
    m_Tags.assign(faceCount, 0);
    // A strip of n faces takes n + 2 indices, and the winding fix in ComputeBestStrip may add one
    // more, so the spare entries must stay.
    m_TryStrip.resize_uninitialized(size_t(faceCount) + 6);
    m_TryFaces.resize_uninitialized(size_t(faceCount) + 2);

    DynamicArray<UInt32> connectivity(kMemTempAlloc);
    connectivity.resize_uninitialized(faceCount);
    for (UInt32 i = 0; i < faceCount; ++i)
    {
        const AdjacentTriangle& f = m_Adjacency.GetFace(i);
        // Counts the neighbours, 0 to 3. Isolated and border faces come first in the order,
        // because they are the easiest to leave stranded if strips start elsewhere.
        connectivity[i] = UInt32(f.link[0] != TriangleAdjacency::kNoLink) +
                          UInt32(f.link[1] != TriangleAdjacency::kNoLink) +
                          UInt32(f.link[2] != TriangleAdjacency::kNoLink);
    }
    RadixSorter sorter;
    const UInt32* order = sorter.Sort(connectivity.data(), faceCount, true).GetRanks();

    UInt32 stripCount = 0, done = 0, position = 0;
    while (done < faceCount)
    {
        // Tags of finished strips are never cleared, so position only moves forward. While done is
        // below faceCount an untagged face remains ahead, which ends this loop inside the array.
        while (m_Tags[order[position]])
            ++position;
        done += ComputeBestStrip(order[position]);
        ++stripCount;
    }
    result.stripCount = stripCount;
    result.stripLengths = m_StripLengths.data();
    result.stripIndices = m_StripIndices.data();
    ConnectAllStrips(result);
    return true;
}

// Grows a strip from one face across neighbouring faces and returns its index count, which is the
// faces taken plus two. With parity false, oldest to middle follows the winding of the start face;
// with parity true it runs against it. The start face is not checked for a tag, which lets
// ComputeBestStrip pass it again for the second direction.
UInt32 TriangleStripper::TrackStrip(UInt32 face, UInt32 oldest, UInt32 middle, UInt32* strip, UInt32* faces,
                                    UInt8* tags, bool parity) const
{
    UInt32 length = 2;
    strip[0] = oldest;
    strip[1] = middle;
    UInt32 faceIndex = 0;
    for (;;)
    {
        const AdjacentTriangle& f = m_Adjacency.GetFace(face);
        const UInt32 newest = OppositeVertex(f, oldest, middle);
        strip[length++] = newest;
        faces[faceIndex++] = face;
        tags[face] = 1;
        // The strip leaves through the edge of its two latest vertices, since the next triangle of
        // a strip reuses exactly those.
        const UInt8 edge = FindEdge(f, middle, newest);
        if (edge == TriangleAdjacency::kNoEdge || f.link[edge] == TriangleAdjacency::kNoLink)
            break;
        // The low 30 bits are the neighbour's face number; the edge number above them is dropped.
        const UInt32 next = f.link[edge] & 0x3FFFFFFFu;
        // The neighbour must run along the shared edge the way this strip position needs, or it
        // would come out flipped. From face (0,1,2) entered by 0, 1, the neighbour (2,1,3) holds 2
        // then 1 and is accepted, giving 0 1 2 3.
        if (FindDirectedEdge(m_Adjacency.GetFace(next), middle, newest, !parity) == TriangleAdjacency::kNoEdge ||
            tags[next])
            break;
        oldest = middle;
        middle = newest;
        parity = !parity;
        face = next;
    }
    return length;
}

// Builds the longest of three tries through an untagged face, appends it to the strip arrays and
// returns the number of faces it covers. Compute adds that number to done, so it is taken before
// any index is duplicated for the winding.
UInt32 TriangleStripper::ComputeBestStrip(UInt32 face)
{
    const UInt32 faceCount = m_Adjacency.GetFaceCount();
    const AdjacentTriangle& f = m_Adjacency.GetFace(face);
    // All three pairs follow the face's winding, which is what parity false in the first
    // TrackStrip call requires.
    const UInt32 starts[3][2] = {{f.v[0], f.v[1]}, {f.v[2], f.v[0]}, {f.v[1], f.v[2]}};
    UInt32* strip = m_TryStrip.data();
    UInt32* faces = m_TryFaces.data();
    UInt8* tags = m_Tags.data();

    // Each try tags the faces it takes and untags them afterwards, so every
    // try starts from the done faces alone; the winner is traced again.
    auto trace = [&](int j, UInt32& l1) {
        l1 = TrackStrip(face, starts[j][0], starts[j][1], strip, faces, tags, false);
        // Turning the first run round puts the start face at its end, so the second run can go on
        // from there in the other direction.
        std::reverse(strip, strip + l1);
        std::reverse(faces, faces + (l1 - 2));
        // The second run rewrites the last three indices and the last face with the same values,
        // hence the 3 taken off the sum. Parity is true because the turned start edge now runs
        // against the winding.
        const UInt32 l2 =
            TrackStrip(face, strip[l1 - 3], strip[l1 - 2], strip + (l1 - 3), faces + (l1 - 3), tags, true);
        return l1 + l2 - 3;
    };
    UInt32 lengths[3], firstLengths[3];
    for (int j = 0; j < 3; ++j)
    {
        lengths[j] = trace(j, firstLengths[j]);
        for (UInt32 k = 0; k + 2 < lengths[j]; ++k)
            tags[faces[k]] = 0;
    }
    int best = 0;
    for (int j = 1; j < 3; ++j)
        if (lengths[j] > lengths[best])
            best = j;
    UInt32 l1 = 0;
    UInt32 length = trace(best, l1);
    (void)faceCount;

    const UInt32 triangles = length - 2;
    // The start face lies at position l1 - 3 and reads backwards. An odd position undoes that when
    // the strip is expanded; an odd l1 gives an even position, so the whole strip would come out
    // flipped.
    if (l1 & 1)
    {
        // Swapping the middle indices keeps the same triangles and flips them: 2 1 0 becomes 2 0
        // 1, and a b c d becomes a c b d.
        if (length == 3 || length == 4)
            std::swap(strip[1], strip[2]);
        else
        {
            std::reverse(strip, strip + length);
            // Reversing flips the winding only for an odd length. As l1 is odd here, this test is
            // true exactly when length is even, and the strip must then shift by one position.
            if ((length - l1) & 1)
            {
                // Duplicate the first index so the winding stays.
                std::memmove(strip + 1, strip, length * sizeof(UInt32));
                ++length;
            }
        }
    }
    m_StripIndices.insert(m_StripIndices.end(), strip, strip + length);
    m_StripLengths.push_back(length);
    return triangles;
}

void TriangleStripper::ConnectAllStrips(StripResult& result)
{
    m_SingleStrip.clear();
    m_SingleStrip.reserve(m_StripIndices.size() + size_t(result.stripCount) * 3);
    UInt32 total = 0;
    const UInt32* indices = m_StripIndices.data();
    for (UInt32 i = 0; i < result.stripCount; ++i)
    {
        UInt32 length = m_StripLengths[i];
        const UInt32* strip = indices;
        indices += length;
        // Repeating the last index and the next first index makes triangles with equal corners,
        // which expansion drops.
        if (i > 0)
        {
            m_SingleStrip.push_back(m_SingleStrip.back());
            m_SingleStrip.push_back(strip[0]);
            total += 2;
            // A strip keeps its winding only if it starts at an even position. Strips 0 1 2 and 3
            // 4 5 give 0 1 2 2 3, an odd 5, so another 3 is added: 0 1 2 2 3 3 3 4 5.
            if (total & 1)
            {
                // A strip that already begins with a doubled index can give one up instead of
                // growing the result.
                if (strip[1] == strip[0])
                {
                    ++strip;
                    --length;
                }
                else
                {
                    m_SingleStrip.push_back(strip[0]);
                    ++total;
                }
            }
        }
        m_SingleStrip.insert(m_SingleStrip.end(), strip, strip + length);
        total += length;
    }
    m_SingleLength = total;
    result.stripCount = 1;
    result.stripLengths = &m_SingleLength;
    result.stripIndices = m_SingleStrip.data();
}

// ---------------------------------------------------------------------------
// Helpers.

bool Stripify(const UInt32* indices, size_t count, DynamicArray<UInt32>& out)
{
    out.clear();
    if (count == 0 || !indices)
        return false;
    TriangleStripper stripper;
    StripResult result;
    if (!stripper.Init(UInt32(count / 3), nullptr, indices) || !stripper.Compute(result) || result.stripCount != 1)
        return false;
    // The result points into the local stripper, so it is copied before that is destroyed.
    out.assign(result.stripIndices, result.stripIndices + result.stripLengths[0]);
    return true;
}

namespace
{
template<class Index>
void StripToTrianglesImpl(const Index* strip, size_t count, DynamicArray<UInt32>* out, size_t* triangles)
{
    for (size_t i = 0; i + 2 < count; ++i)
    {
        UInt32 a = strip[i], b = strip[i + 1];
        const UInt32 c = strip[i + 2];
        // Skipped windows still advance i, so the parity test below stays tied to the position in
        // the strip and not to the number of triangles kept.
        if (a == b || b == c || a == c)
            continue;
        // The strip 0 1 2 3 gives (0,1,2) and, from position 1, (2,1,3), so both wind the same
        // way.
        if (i & 1)
            std::swap(a, b);
        ++*triangles;
        if (out)
        {
            out->push_back(a);
            out->push_back(b);
            out->push_back(c);
        }
    }
}
} // namespace

size_t CountStripTriangles(const UInt16* strip, size_t count)
{
    size_t triangles = 0;
    StripToTrianglesImpl(strip, count, nullptr, &triangles);
    return triangles;
}

// Appends to out and leaves what it already holds, unlike Stripify, which clears its output first.
void StripToTriangles(const UInt16* strip, size_t count, DynamicArray<UInt32>& out)
{
    size_t triangles = 0;
    StripToTrianglesImpl(strip, count, &out, &triangles);
}

void StripToTriangles(const UInt32* strip, size_t count, DynamicArray<UInt32>& out)
{
    size_t triangles = 0;
    StripToTrianglesImpl(strip, count, &out, &triangles);
}
