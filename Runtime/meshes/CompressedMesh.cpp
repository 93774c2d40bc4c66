/*
 * Shrinks vertex channels, indices, skin weights and rotation curves into bit-packed arrays and
 * rebuilds them, with some loss for floats, weights and rotations. The packed vectors do the
 * storing: floats become codes over one shared range, integers take the width of their largest
 * value, and quaternions take 32 bits each. Reading and writing run strictly in sequence, so each
 * unpacker must repeat the item order and bit widths of its packer. Mesh compression first turns
 * the channels into plain floats; decompression checks the counts and indices before it touches
 * the mesh, then writes each channel in the mesh's own format. The checks matter because the bit
 * reader does no bounds checking of its own.
 */
#include "Runtime/meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/Half.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/meshes/Mesh.h"

namespace
{
// Least significant bit first, continuing in the next byte.
class BitWriter
{
public:
    // The buffer is borrowed, must be zero-filled and must already hold all the bits to be
    // written; nothing here grows or clears it.
    explicit BitWriter(UInt8* data) : m_Data(data) {}
    void Write(UInt32 value, int bits)
    {
        // Each pass fills what is left of the current byte. A 10-bit value starting at bit 6 puts
        // its low 2 bits in the first byte and the other 8 in the next.
        while (bits > 0)
        {
            const int shift = (int)(m_Bit & 7);
            const int n = std::min(8 - shift, bits);
            // Bits are ORed in, so neighbouring values can share a byte. Bits of the value above
            // the requested width are dropped by the mask.
            m_Data[m_Bit >> 3] |= (UInt8)((value & ((1u << n) - 1)) << shift);
            value = n < 32 ? value >> n : 0;
            bits -= n;
            m_Bit += (size_t)n;
        }
    }

private:
    UInt8* m_Data;
    size_t m_Bit = 0;
};

// Mirror of BitWriter. It starts at any bit offset, which lets a caller begin in the middle of a
// packed array, and it trusts the caller not to read past the end of the data.
class BitReader
{
public:
    BitReader(const UInt8* data, size_t firstBit) : m_Data(data), m_Bit(firstBit) {}
    UInt32 Read(int bits)
    {
        UInt32 value = 0;
        int done = 0;
        while (done < bits)
        {
            const int shift = (int)(m_Bit & 7);
            const int n = std::min(8 - shift, bits - done);
            // The chunk read from this byte goes above the bits already gathered, because the
            // writer put the low bits down first.
            value |= (UInt32)((m_Data[m_Bit >> 3] >> shift) & ((1u << n) - 1)) << done;
            done += n;
            m_Bit += (size_t)n;
        }
        return value;
    }

private:
    const UInt8* m_Data;
    size_t m_Bit;
};

// Rounds up to whole bytes: 3 items of 10 bits are 30 bits and take 4 bytes. The 64-bit product
// keeps a large 32-bit item count from wrapping, which the consistency checks rely on.
size_t BytesFor(UInt64 items, UInt64 bits)
{
    return (size_t)((items * bits + 7) / 8);
}

// The largest value an n-bit code takes, as a float.
float MaxCode(int bits)
{
    return (float)((bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1));
}

// Smallest width that holds the value: 0 needs 0 bits, 5 needs 3. The limit of 32 also stops the
// loop before a shift by the full width of the type, which is undefined.
int BitsForLargest(UInt32 largest)
{
    int bits = 0;
    while (bits < 32 && (largest >> bits) != 0)
        ++bits;
    return bits;
}

// Bits per component for levels 1, 2 and 3; a higher level never uses more bits than a lower one.
const int kVertexBits[3] = {20, 16, 10};
const int kUVBits[3] = {16, 10, 8};
const int kNormalBits[3] = {8, 8, 6};

// A level outside 1 to 3 gives 0. PackFloats without widening then keeps just the minimum of the
// range and stores no bits per item.
int LevelBits(const int table[3], int level)
{
    return level >= 1 && level <= 3 ? table[level - 1] : 0;
}

// Writes n float components into channel c of vertex v in the channel's own
// format (a mesh whose stream is compressed keeps halves or bytes).
void StoreComponents(const VertexData& vd, int channel, UInt32 vertex, const float* values, int n)
{
    // A channel the mesh does not have gives a null iterator and is skipped.
    StrideIterator<UInt8> it = vd.MakeChannelIterator<UInt8>(channel);
    if (it.IsNull())
        return;
    const ChannelInfo& info = vd.GetChannel(channel);
    UInt8* p = &it[vertex];
    // Writes no more components than the channel has, so a narrower channel drops the last values
    // instead of running into its neighbour.
    const int count = std::min<int>(n, info.dimension);
    for (int k = 0; k < count; ++k)
    {
        switch (info.format)
        {
        // Copies go through memcpy because a component's address inside the vertex need not be
        // aligned for its type.
        case kVertexChannelFormatFloat: std::memcpy(p + 4 * k, &values[k], 4); break;
        case kVertexChannelFormatFloat16:
        {
            const UInt16 h = FloatToHalf(values[k]);
            std::memcpy(p + 2 * k, &h, 2);
            break;
        }
        case kVertexChannelFormatByte:
            // Maps -1..1 to 0..255. Before the conversion to an integer, -1 gives 0.5, 0 gives 128
            // and 1 gives 255.5; values outside the range are clamped first.
            p[k] = (UInt8)SaturatingFloatToUInt32(Clamp((values[k] + 1.0f) * 0.5f, 0.0f, 1.0f) * 255.0f + 0.5f);
            break;
        default: break;
        }
    }
}

// The mesh's channels as default floats, whatever its stream layout.
void CopyAsFloats(const Mesh& mesh, VertexData& out)
{
    // The copy has the same vertices and channels but the default layout, so Compress can read
    // directions and UVs as floats even when the mesh stores them as halves or bytes.
    const VertexData& vd = mesh.GetVertexData();
    out.Resize(vd.GetVertexCount(), vd.GetChannelMask(), kVertexStreamsDefault, kVertexChannelsDefault);
    CopyChannels(vd.GetVertexCount(), vd.GetChannelMask(), vd, out);
}
} // namespace

int GetCompressedVertexBits(int level)
{
    return LevelBits(kVertexBits, level);
}

int GetCompressedUVBits(int level)
{
    return LevelBits(kUVBits, level);
}

int GetCompressedNormalBits(int level)
{
    return LevelBits(kNormalBits, level);
}

// ---------------------------------------------------------------------------
// Packed vectors.

void PackedFloatVector::PackFloats(const float* source, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool widen)
{
    // The first pass finds the range of all items and the second writes each item as a fraction of
    // it, so one outlier coarsens the step for the whole array. Items lie itemsPerChunk at a time,
    // with chunkStride bytes from one chunk to the next, which allows packing straight from
    // interleaved vertices.
    const size_t items = (size_t)std::max(itemsPerChunk, 0) * (size_t)std::max(chunkCount, 0);
    float mn = kInfinity, mx = -kInfinity;
    auto item = [&](int chunk, int i) {
        float f;
        std::memcpy(&f, reinterpret_cast<const UInt8*>(source) + (size_t)chunk * chunkStride + 4 * (size_t)i, 4);
        return f;
    };
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // A NaN item leaves both limits as they are, because comparisons with it are false;
            // the second pass then stores it as code 0.
            mn = std::min(mn, item(c, i));
            mx = std::max(mx, item(c, i));
        }
    // With no items, or nothing but NaN, the limits are still the inverted infinities; a zero
    // range at 0 replaces them.
    if (items == 0 || mn > mx)
        mn = mx = 0.0f;
    m_Range = mx - mn;
    m_Start = mn;
    if (widen)
    {
        // A tiny or empty range would widen to nothing: keep a usable width.
        const float grow = std::ceil(std::log2(m_Range));
        // Adds one bit for each doubling of the range, so the step stays about the same size: a
        // range of 4 adds 2 bits, a range of 0.25 removes 2. A range of 0 makes the logarithm
        // minus infinity and ends at 1 bit; an infinite range ends at 32.
        if (std::isfinite(grow))
            bitSize = Clamp(bitSize + (int)Clamp(grow, -64.0f, 64.0f), 1, 32);
        else
            bitSize = grow > 0.0f ? 32 : 1;
    }
    m_NumItems = (UInt32)items;
    m_BitSize = (UInt8)Clamp(bitSize, 0, 32);
    m_Data.clear();
    // Zero-filled because BitWriter only sets bits.
    m_Data.resize(BytesFor(m_NumItems, m_BitSize), 0);
    if (m_BitSize == 0)
        return;
    BitWriter writer(m_Data.data());
    // This is infinite for a zero range; the test in the loop below keeps it from being used then,
    // and equal items all get code 0.
    const float scale = 1.0f / m_Range;
    const float maxCode = MaxCode(m_BitSize);
    for (int c = 0; c < chunkCount; ++c)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            float t = m_Range > 0.0f ? (item(c, i) - m_Start) * scale : 0.0f;
            // Written so that NaN fails the comparison and becomes 0.
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            writer.Write(SaturatingFloatToUInt32(t * maxCode), m_BitSize);
        }
}

// firstItem counts single floats, not chunks, and a chunkCount of -1 means as many whole chunks as
// the vector holds. The caller must stay within m_NumItems and have checked IsConsistent when the
// data was not packed here; chunkStride is the destination's step in bytes.
void PackedFloatVector::UnpackFloats(float* destination, int itemsPerChunk, int chunkStride, int firstItem,
                                     int chunkCount) const
{
    if (itemsPerChunk <= 0)
        return;
    if (chunkCount == -1)
        chunkCount = (int)(m_NumItems / (UInt32)itemsPerChunk);
    UInt8* out = reinterpret_cast<UInt8*>(destination);
    BitReader reader(m_Data.data(), (size_t)firstItem * m_BitSize);
    // Inverse of the packing step. For a range of 10 at 10 bits this is 102.3, so neighbouring
    // codes lie about 0.0098 apart. A zero range makes it infinite, and code 0 divided by it still
    // gives m_Start.
    const float scale = (1.0f / m_Range) * MaxCode(m_BitSize);
    for (int c = 0; c < chunkCount; ++c, out += chunkStride)
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            float value = m_Start;
            // At width 0 no bits exist and the scale is meaningless, so each item is simply the
            // start value.
            if (m_BitSize != 0)
            {
                const UInt32 q = reader.Read(m_BitSize);
                value = (float)q / scale + m_Start;
            }
            std::memcpy(out + 4 * (size_t)i, &value, 4);
        }
}

// Must hold before unpacking. For example, 3 items of 20 bits need 60 bits, so at least 8 bytes;
// extra bytes are accepted.
bool PackedFloatVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= BytesFor(m_NumItems, m_BitSize);
}

// The width follows the largest value, so a single big entry widens them all. If every value is 0
// the width is 0 and no bytes are stored, yet the item count is kept and unpacking gives that many
// zeros.
void PackedIntVector::PackInts(const UInt32* values, size_t count)
{
    UInt32 largest = 0;
    for (size_t i = 0; i < count; ++i)
        largest = std::max(largest, values[i]);
    m_NumItems = (UInt32)count;
    m_BitSize = (UInt8)BitsForLargest(largest);
    m_Data.clear();
    m_Data.resize(BytesFor(m_NumItems, m_BitSize), 0);
    BitWriter writer(m_Data.data());
    for (size_t i = 0; i < count && m_BitSize; ++i)
        writer.Write(values[i], m_BitSize);
}

void PackedIntVector::PackInts16(const UInt16* values, size_t count)
{
    DynamicArray<UInt32> wide(count, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
        wide[i] = values[i];
    PackInts(wide.data(), count);
}

// The destination must have room for m_NumItems values; no size is passed in to check against.
void PackedIntVector::UnpackInts(UInt32* destination) const
{
    BitReader reader(m_Data.data(), 0);
    for (UInt32 i = 0; i < m_NumItems; ++i)
        destination[i] = m_BitSize ? reader.Read(m_BitSize) : 0u;
}

// Keeps the low 16 bits of each value. For triangles nothing is lost, since Check has refused
// indices at or above a vertex count of at most 65535.
void PackedIntVector::UnpackInts16(UInt16* destination) const
{
    BitReader reader(m_Data.data(), 0);
    for (UInt32 i = 0; i < m_NumItems; ++i)
        destination[i] = (UInt16)(m_BitSize ? reader.Read(m_BitSize) : 0u);
}

bool PackedIntVector::IsConsistent() const
{
    return m_BitSize <= 32 && m_Data.size() >= BytesFor(m_NumItems, m_BitSize);
}

// Drops the component with the largest magnitude and stores the other three. Each quaternion takes
// 32 bits: 2 for the index of the dropped component, 1 for its sign, then 9 + 10 + 10. The input
// must be of unit length, because the dropped component is later rebuilt from that.
void PackedQuatVector::PackQuats(const Quaternionf* source, size_t count)
{
    m_NumItems = (UInt32)count;
    m_Data.clear();
    m_Data.resize(BytesFor(count, 32), 0);
    BitWriter writer(m_Data.data());
    for (size_t q = 0; q < count; ++q)
    {
        const float c[4] = {source[q].x, source[q].y, source[q].z, source[q].w};
        int largest = 0;
        // The strict comparison keeps the lower index on a tie.
        for (int i = 1; i < 4; ++i)
            if (std::fabs(c[i]) > std::fabs(c[largest]))
                largest = i;
        // Keeping the sign bit means q comes back as q and not as -q. They are the same rotation,
        // but they blend differently with neighbouring keys.
        writer.Write((UInt32)largest | (c[largest] < 0.0f ? 4u : 0u), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            // The component after the dropped one, wrapping round, is the one that gets 9 bits so
            // that the total is 32. If w (3) is dropped that is x; if y (1) is dropped it is z.
            // The unpacker must use the same rule.
            const int bits = i == (largest + 1) % 4 ? 9 : 10;
            float t = (c[i] + 1.0f) * 0.5f;
            t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
            writer.Write(SaturatingFloatToUInt32(t * MaxCode(bits)), bits);
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* destination) const
{
    BitReader reader(m_Data.data(), 0);
    for (UInt32 q = 0; q < m_NumItems; ++q)
    {
        const UInt32 code = reader.Read(3);
        const int largest = (int)(code & 3);
        float c[4] = {};
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == largest)
                continue;
            const int bits = i == (largest + 1) % 4 ? 9 : 10;
            // Undoes the mapping to 0..1: at 9 bits, code 0 gives -1 and code 511 gives 1.
            c[i] = (float)reader.Read(bits) / (MaxCode(bits) * 0.5f) - 1.0f;
            sum += c[i] * c[i];
        }
        // Quantised components may add up past 1.
        c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
        if (code & 4)
            c[largest] = -c[largest];
        destination[q] = Quaternionf(c[0], c[1], c[2], c[3]);
    }
}

bool PackedQuatVector::IsConsistent() const
{
    return m_Data.size() >= BytesFor(m_NumItems, 32);
}

// ---------------------------------------------------------------------------
// Compressed meshes.

void CompressedMesh::Compress(const Mesh& mesh, int level)
{
    *this = CompressedMesh();
    const UInt32 v = mesh.GetVertexCount();
    VertexData floats;
    // A mesh without vertex data leaves this empty, so the channel tests below find nothing to
    // pack.
    if (mesh.HasVertexData())
        CopyAsFloats(mesh, floats);
    const VertexData& vd = floats;
    auto channel = [&](int c) { return vd.MakeChannelIterator<float>(c); };

    // Positions are packed without widening: the bit count is fixed by the level, so precision
    // depends on the mesh's size. At 10 bits, a mesh whose coordinates span 10 units has steps of
    // about 0.01. The three axes share one range.
    if (!channel(kVertexChannelPosition).IsNull())
        m_Vertices.PackFloats(&channel(kVertexChannelPosition)[0], 3, channel(kVertexChannelPosition).GetStride(),
                              (int)v, GetCompressedVertexBits(level), false);
    const DynamicArray<UInt8>& indices = mesh.GetIndexBuffer();
    // The index buffer is kept as bytes holding 16-bit indices, hence the halved count.
    m_Triangles.PackInts16(reinterpret_cast<const UInt16*>(indices.data()), indices.size() / 2);

    const bool uv0 = !channel(kVertexChannelUV0).IsNull(), uv1 = !channel(kVertexChannelUV1).IsNull();
    if (uv0 && uv1)
    {
        // Both UV sets go into one vector with a common range, all of UV0 first and then all of
        // UV1. With 100 vertices UV1 starts at float 200. Decompress recognises the second set
        // only by the count of 4 floats per vertex.
        DynamicArray<float> both(4 * (size_t)v, 0.0f, kMemTempAlloc);
        for (UInt32 i = 0; i < v; ++i)
            for (int k = 0; k < 2; ++k)
            {
                both[2 * i + k] = channel(kVertexChannelUV0).As<Vector2f>()[i][k];
                both[2 * (v + i) + k] = channel(kVertexChannelUV1).As<Vector2f>()[i][k];
            }
        m_UV.PackFloats(both.data(), 2, 8, 2 * (int)v, GetCompressedUVBits(level), true);
    }
    else if (uv0)
        m_UV.PackFloats(&channel(kVertexChannelUV0)[0], 2, channel(kVertexChannelUV0).GetStride(), (int)v,
                        GetCompressedUVBits(level), true);
    else if (uv1)
        ErrorString("Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. UVs "
                    "will be dropped.");

    if (!channel(kVertexChannelNormal).IsNull())
    {
        // Only x and y are stored, plus one bit for the side z is on; Decompress rebuilds z from
        // unit length. A z of exactly 0 counts as the negative side.
        const StrideIterator<Vector3f> n = channel(kVertexChannelNormal).As<Vector3f>();
        DynamicArray<float> xy(2 * (size_t)v, kMemTempAlloc);
        DynamicArray<UInt32> signs(v, kMemTempAlloc);
        for (UInt32 i = 0; i < v; ++i)
        {
            xy[2 * i] = n[i].x;
            xy[2 * i + 1] = n[i].y;
            signs[i] = n[i].z > 0.0f ? 1u : 0u;
        }
        m_Normals.PackFloats(xy.data(), 2, 8, (int)v, GetCompressedNormalBits(level), false);
        m_NormalSigns.PackInts(signs.data(), v);
    }
    if (!channel(kVertexChannelTangent).IsNull())
    {
        const StrideIterator<Vector4f> t = channel(kVertexChannelTangent).As<Vector4f>();
        DynamicArray<float> xy(2 * (size_t)v, kMemTempAlloc);
        // Two sign bits per vertex, interleaved: first the side of z, then the sign of w.
        DynamicArray<UInt32> signs(2 * (size_t)v, kMemTempAlloc);
        for (UInt32 i = 0; i < v; ++i)
        {
            xy[2 * i] = t[i].x;
            xy[2 * i + 1] = t[i].y;
            signs[2 * i] = t[i].z > 0.0f ? 1u : 0u;
            signs[2 * i + 1] = t[i].w > 0.0f ? 1u : 0u;
        }
        m_Tangents.PackFloats(xy.data(), 2, 8, (int)v, GetCompressedNormalBits(level), false);
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }
    if (!channel(kVertexChannelColor).IsNull())
    {
        // A colour is packed as one 32-bit word, so it comes back exactly.
        const StrideIterator<UInt32> c = channel(kVertexChannelColor).As<UInt32>();
        DynamicArray<UInt32> words(v, kMemTempAlloc);
        for (UInt32 i = 0; i < v; ++i)
            words[i] = c[i];
        m_Colors.PackInts(words.data(), v);
    }

    const DynamicArray<BoneInfluence>& skin = mesh.GetBoneWeights();
    if (!skin.empty())
    {
        // Weights and bones form two streams without per-vertex counts. A vertex ends when its
        // weights, in units of 1/31, reach 31 or when it has four bones, so the sums written here
        // are what keeps the decoder in step.
        DynamicArray<UInt32> weights(kMemTempAlloc), bones(kMemTempAlloc);
        for (const BoneInfluence& in : skin)
        {
            // Index of the last influence with a non-zero weight. It stays 0 when all weights are
            // 0, and the remainder step below then gives the first bone the full weight.
            int n = 0;
            for (int k = 1; k < 4; ++k)
                if (in.weight[k] != 0.0f)
                    n = k;
            UInt32 sum = 0;
            // Stops early once the sum reaches 31, since nothing is left to share out: a first
            // weight of 1 stores the single code 31 and one bone.
            for (int j = 0; j < 3 && j <= n && sum <= 30; ++j)
            {
                const UInt32 q = SaturatingFloatToUInt32(in.weight[j] * 31.0f);
                weights.push_back(q);
                bones.push_back((UInt32)in.boneIndex[j]);
                sum += q;
            }
            if (n < 3)
            {
                // The remainder goes to the last stored weight.
                if (sum < 31)
                    weights.back() += 31 - sum;
            }
            else if (sum < 31)
                bones.push_back((UInt32)in.boneIndex[3]); // its weight is implied
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

// Tests everything Decompress relies on for sizes and offsets, without changing the mesh. On
// success v is the vertex count; on failure problem points to a literal that explains why.
bool CompressedMesh::Check(const Mesh& mesh, UInt32& v, const char*& problem) const
{
    (void)mesh;
    // This comes first because the index scan at the end reads packed bits.
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    const PackedIntVector* ints[] = {&m_Weights,     &m_NormalSigns, &m_TangentSigns,
                                     &m_BoneIndices, &m_Triangles,   &m_Colors};
    for (const PackedFloatVector* f : floats)
        if (!f->IsConsistent())
        {
            problem = "a packed vector holds fewer bytes than its items need or more than 32 bits per item";
            return false;
        }
    for (const PackedIntVector* i : ints)
        if (!i->IsConsistent())
        {
            problem = "a packed vector holds fewer bytes than its items need or more than 32 bits per item";
            return false;
        }
    v = m_Vertices.m_NumItems / 3;
    if (m_Vertices.m_NumItems % 3 != 0 || v > 65535)
    {
        problem = "its vertex count is not one 16-bit indices can reach";
        return false;
    }
    // Optional channels are either empty or match the vertices exactly, and normals and tangents
    // must bring their sign bits. Decompress sizes its sign arrays from v, while UnpackInts writes
    // as many values as the vector claims.
    const bool counts =
        (m_UV.m_NumItems == 0 || m_UV.m_NumItems == 2 * v || m_UV.m_NumItems == 4 * v) &&
        (m_Normals.m_NumItems == 0 || (m_Normals.m_NumItems == 2 * v && m_NormalSigns.m_NumItems == v)) &&
        (m_Tangents.m_NumItems == 0 || (m_Tangents.m_NumItems == 2 * v && m_TangentSigns.m_NumItems == 2 * v)) &&
        (m_Colors.m_NumItems == 0 || m_Colors.m_NumItems == v) && m_BindPoses.m_NumItems % 16 == 0;
    if (!counts)
    {
        problem = "a channel's count does not match the vertices";
        return false;
    }
    // A vertex stores at most three weights and four bone indices. Vectors of
    // zero bits claim items without bytes: those are held to a sane count.
    const UInt32 kMaxUnbackedItems = 1u << 20;
    if (m_Weights.m_NumItems > 3 * v || m_BoneIndices.m_NumItems > 4 * v ||
        (m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems > kMaxUnbackedItems) ||
        (m_BindPoses.m_BitSize == 0 && m_BindPoses.m_NumItems > kMaxUnbackedItems))
    {
        problem = "a packed vector claims more items than it can hold";
        return false;
    }
    // Decodes every index once just to compare it with the vertex count. With no vertices, any
    // index at all fails.
    BitReader reader(m_Triangles.m_Data.data(), 0);
    for (UInt32 i = 0; i < m_Triangles.m_NumItems; ++i)
        if ((m_Triangles.m_BitSize ? reader.Read(m_Triangles.m_BitSize) : 0u) >= v)
        {
            problem = "an index lies past the vertices";
            return false;
        }
    return true;
}

bool CompressedMesh::Decompress(Mesh& mesh) const
{
    UInt32 v = 0;
    const char* problem = nullptr;
    // Nothing in the mesh has changed yet at this point. A failure empties vertices, indices and
    // skin together, so no indices remain that refer to vertices which are gone.
    if (!Check(mesh, v, problem))
    {
        EngineString message = "Compressed mesh '";
        message += mesh.GetName();
        message += "' is invalid (";
        message += problem;
        message += "); it was left without vertices.";
        ErrorString(message);
        VertexData empty;
        mesh.m_VertexData.Swap(empty);
        mesh.m_IndexBuffer.clear();
        mesh.m_Skin.clear();
        return false;
    }

    // The buffer is sized in bytes, two per index.
    mesh.m_IndexBuffer.resize_uninitialized((size_t)m_Triangles.m_NumItems * 2);
    m_Triangles.UnpackInts16(reinterpret_cast<UInt16*>(mesh.m_IndexBuffer.data()));

    // The channels to create follow from which vectors hold items.
    UInt32 channels = 0;
    if (m_Vertices.m_NumItems)
        channels |= kVertexChannelMaskPosition;
    if (m_Normals.m_NumItems)
        channels |= kVertexChannelMaskNormal;
    if (m_Colors.m_NumItems)
        channels |= kVertexChannelMaskColor;
    if (m_UV.m_NumItems)
        channels |= kVertexChannelMaskUV0;
    // Without the test of v, an empty mesh would match 0 == 0 and gain a UV1 channel.
    if (v != 0 && m_UV.m_NumItems == 4 * v)
        channels |= kVertexChannelMaskUV1;
    if (m_Tangents.m_NumItems)
        channels |= kVertexChannelMaskTangent;
    // A fresh block: nothing of an older layout is kept.
    {
        VertexData empty;
        mesh.m_VertexData.Swap(empty);
    }
    // Uses the mesh's own stream and channel layouts, so the channels may end up as halves or
    // bytes; StoreComponents does that conversion.
    mesh.ResizeVertices(v, channels, mesh.GetStreamsLayout(), mesh.GetChannelsLayout());
    const VertexData& vd = mesh.m_VertexData;

    DynamicArray<float> values(kMemTempAlloc);
    // Unpacks into a tight float array first and then stores vertex by vertex. The values array is
    // shared with the normals and tangents below, so each use resizes it.
    auto unpack = [&](const PackedFloatVector& packed, int perVertex, int firstItem, int channel) {
        values.resize_uninitialized((size_t)perVertex * v);
        packed.UnpackFloats(values.data(), perVertex, perVertex * 4, firstItem, (int)v);
        for (UInt32 i = 0; i < v; ++i)
            StoreComponents(vd, channel, i, &values[(size_t)perVertex * i], perVertex);
    };
    if (channels & kVertexChannelMaskPosition)
        unpack(m_Vertices, 3, 0, kVertexChannelPosition);
    if (channels & kVertexChannelMaskUV0)
        unpack(m_UV, 2, 0, kVertexChannelUV0);
    // Skips the 2 * v floats of UV0 that lie in front.
    if (channels & kVertexChannelMaskUV1)
        unpack(m_UV, 2, 2 * (int)v, kVertexChannelUV1);

    if (m_BindPoses.m_NumItems)
    {
        // Sixteen floats per matrix, which Check has made sure divides evenly; the -1 lets
        // UnpackFloats work out the number of matrices.
        DynamicArray<Matrix4x4f> poses(m_BindPoses.m_NumItems / 16, kMemTempAlloc);
        m_BindPoses.UnpackFloats(poses[0].GetPtr(), 16, 64, 0, -1);
        mesh.SetBindPoses(poses.data(), poses.size());
    }

    DynamicArray<UInt32> signs(kMemTempAlloc);
    // Rebuilds a unit vector: x = 0.6 and y = 0 give z = 0.8 with the stored sign. Rounding can
    // push x and y past unit length: 0.8 and 0.7 leave s = -0.13, so z becomes 0 and the pair is
    // scaled down to about 0.753 and 0.659.
    auto direction = [&](float x, float y, bool positiveZ, float out[3]) {
        const float s = 1.0f - x * x - y * y;
        float z = 0.0f;
        if (s >= 0.0f)
            z = std::sqrt(s);
        else
        {
            const float length = std::sqrt(x * x + y * y);
            x /= length;
            y /= length;
        }
        out[0] = x;
        out[1] = y;
        out[2] = positiveZ ? z : -z;
    };
    if (channels & kVertexChannelMaskNormal)
    {
        values.resize_uninitialized(2 * (size_t)v);
        m_Normals.UnpackFloats(values.data(), 2, 8, 0, (int)v);
        signs.resize_uninitialized(v);
        m_NormalSigns.UnpackInts(signs.data());
        for (UInt32 i = 0; i < v; ++i)
        {
            float n[3];
            direction(values[2 * i], values[2 * i + 1], signs[i] != 0, n);
            StoreComponents(vd, kVertexChannelNormal, i, n, 3);
        }
    }
    if (channels & kVertexChannelMaskTangent)
    {
        values.resize_uninitialized(2 * (size_t)v);
        m_Tangents.UnpackFloats(values.data(), 2, 8, 0, (int)v);
        signs.resize_uninitialized(2 * (size_t)v);
        m_TangentSigns.UnpackInts(signs.data());
        for (UInt32 i = 0; i < v; ++i)
        {
            float t[4];
            direction(values[2 * i], values[2 * i + 1], signs[2 * i] != 0, t);
            // The fourth component comes back as exactly 1 or -1, whatever its size was.
            t[3] = signs[2 * i + 1] == 1 ? 1.0f : -1.0f;
            StoreComponents(vd, kVertexChannelTangent, i, t, 4);
        }
    }
    if (channels & kVertexChannelMaskColor)
    {
        signs.resize_uninitialized(v);
        m_Colors.UnpackInts(signs.data());
        StrideIterator<UInt32> colors = vd.MakeChannelIterator<UInt32>(kVertexChannelColor);
        for (UInt32 i = 0; i < v && !colors.IsNull(); ++i)
            colors[i] = signs[i];
    }

    // Any old skin goes, even when no weights are packed.
    mesh.m_Skin.clear();
    if (m_Weights.m_NumItems)
    {
        DynamicArray<UInt32> weights(m_Weights.m_NumItems, kMemTempAlloc);
        DynamicArray<UInt32> bones(m_BoneIndices.m_NumItems, kMemTempAlloc);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        mesh.m_Skin.resize(v);
        // Reading position in the bone stream. It runs apart from the weight index because a
        // fourth influence has a bone but no stored weight.
        size_t bone = 0;
        UInt32 vertex = 0, slot = 0, sum = 0;
        bool ok = true;
        for (size_t w = 0; w < weights.size() && ok; ++w)
        {
            if (vertex >= v || bone >= bones.size())
            {
                ok = false;
                break;
            }
            // The slot is at most 2 here: a third weight either completes the sum or brings in the
            // implied fourth, and both end the vertex.
            BoneInfluence& in = mesh.m_Skin[vertex];
            in.weight[slot] = weights[w] / 31.0f;
            in.boneIndex[slot] = (int)bones[bone++];
            sum += weights[w];
            ++slot;
            // Three weights short of 31 mean a fourth influence takes the rest. Codes 10, 10 and 5
            // add up to 25, so the fourth weight is 6/31 and one more bone is read.
            if (sum < 31 && slot == 3)
            {
                if (bone >= bones.size())
                {
                    ok = false;
                    break;
                }
                in.weight[3] = (31 - sum) / 31.0f;
                in.boneIndex[3] = (int)bones[bone++];
                slot = 4;
            }
            if (sum >= 31 || slot == 4)
            {
                // The rest of the vertex's slots stay 0.
                ++vertex;
                slot = 0;
                sum = 0;
            }
        }
        // Only the skin is dropped here; the other channels stay and the call still returns true.
        if (!ok)
        {
            ErrorString("Compressed mesh '" + EngineString(mesh.GetName()) +
                        "' has bone weights past its vertices or bones; they were dropped.");
            mesh.m_Skin.clear();
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Compressed rotation curves.

void CompressedAnimationCurve::CompressQuatCurve(const AnimationCurveTpl<Quaternionf>& curve, std::string_view path)
{
    const int keys = curve.GetKeyCount();
    // Stays 0 unless a key has a negative time, so the differences below are never negative when
    // converted to unsigned.
    float base = 0.0f;
    for (int i = 0; i < keys; ++i)
        base = std::min(base, curve.GetKey(i).time);
    DynamicArray<UInt32> deltas(kMemTempAlloc);
    UInt32 previous = 0;
    for (int i = 0; i < keys; ++i)
    {
        // Times are kept in hundredths and stored as steps from the previous key, which need fewer
        // bits. Keys at 0, 0.5, 1 and 1.5 store 0, 50, 50, 50 and take 6 bits each, where 150
        // itself would take 8.
        const UInt32 d = SaturatingFloatToUInt32((curve.GetKey(i).time - base) * 100.0f);
        deltas.push_back(d - previous);
        previous = d;
    }
    m_Times.PackInts(deltas.data(), deltas.size());

    DynamicArray<Quaternionf> rotations(kMemTempAlloc);
    DynamicArray<float> slopes(kMemTempAlloc);
    // Out slopes are stored only if some component differs from its in slope. The array is then
    // all in slopes followed by all out slopes, 8 floats per key instead of 4, and the decoder
    // tells the two cases apart by that count.
    bool sameSlopes = true;
    for (int i = 0; i < keys; ++i)
    {
        const KeyframeTpl<Quaternionf>& k = curve.GetKey(i);
        rotations.push_back(k.value);
        for (int c = 0; c < 4; ++c)
        {
            slopes.push_back(k.inSlope[c]);
            sameSlopes = sameSlopes && k.inSlope[c] == k.outSlope[c];
        }
    }
    for (int i = 0; i < keys && !sameSlopes; ++i)
        for (int c = 0; c < 4; ++c)
            slopes.push_back(curve.GetKey(i).outSlope[c]);
    m_Values.PackQuats(rotations.data(), rotations.size());
    // All slopes share one range at 6 bits, so a single steep key coarsens the rest.
    m_Slopes.PackFloats(slopes.data(), 1, 4, (int)slopes.size(), 6, false);
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    m_Path = EngineString(path);
}

// Clears the curve's keys before anything else, so a failure leaves it empty; path and the wrap
// modes are set only on success.
bool CompressedAnimationCurve::DecompressQuatCurve(AnimationCurveTpl<Quaternionf>& curve, EngineString& path) const
{
    const UInt32 keys = m_Times.m_NumItems;
    const bool ok = m_Times.IsConsistent() && m_Values.IsConsistent() && m_Slopes.IsConsistent() &&
                    m_Values.m_NumItems == keys && (m_Slopes.m_NumItems == 4 * keys || m_Slopes.m_NumItems == 8 * keys);
    curve.GetKeys().clear();
    if (!ok)
    {
        ErrorString("Compressed rotation curve '" + EngineString(m_Path) +
                    "' does not hold the keys it counts; it was left empty.");
        return false;
    }
    DynamicArray<UInt32> deltas(keys, kMemTempAlloc);
    m_Times.UnpackInts(deltas.data());
    DynamicArray<Quaternionf> rotations(keys, kMemTempAlloc);
    m_Values.UnpackQuats(rotations.data());
    DynamicArray<float> slopes(m_Slopes.m_NumItems, kMemTempAlloc);
    m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
    const bool separateOut = m_Slopes.m_NumItems == 8 * keys;
    UInt32 time = 0;
    for (UInt32 i = 0; i < keys; ++i)
    {
        // Sums the steps as integers and converts afterwards, so float rounding does not build up
        // along the curve.
        time += deltas[i];
        KeyframeTpl<Quaternionf> k;
        k.time = (float)time * 0.01f;
        k.value = rotations[i];
        for (int c = 0; c < 4; ++c)
        {
            k.inSlope[c] = slopes[4 * i + c];
            // With 10 keys, key 2 has its in slope at 8..11 and its out slope at 48..51.
            k.outSlope[c] = separateOut ? slopes[4 * (keys + i) + c] : k.inSlope[c];
        }
        curve.GetKeys().push_back(k);
    }
    curve.SetPreInfinity(AnimationCurveTpl<Quaternionf>::WrapModeFromInternal(m_PreInfinity));
    curve.SetPostInfinity(AnimationCurveTpl<Quaternionf>::WrapModeFromInternal(m_PostInfinity));
    path = m_Path;
    return true;
}
