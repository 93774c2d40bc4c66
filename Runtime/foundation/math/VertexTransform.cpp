/*
 * Bakes vertices through a matrix into a tightly packed output. TransformVertices checks whether
 * the source channels form one interleaved run; if so it hands them to
 * TransformVerticesInterleaved, which picks a loop compiled for that channel mix, and otherwise it
 * uses TransformVerticesPortable. Both paths take their direction matrix from DirectionMatrix and
 * add their products in the same order. A change to the arithmetic or the channel order of one
 * path must be made in the other as well.
 */
#include "Runtime/foundation/math/VertexTransform.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Both loops must round alike: no fused multiply-adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace
{
// The directions' 3x3: the matrix's upper 3x3 times 1 / |first column|.
void DirectionMatrix(const Matrix4x4f& m, float n[9])
{
    // Only the first column is measured, so a uniform scale cancels out: with scale 2 the length
    // is 2, the factor 0.5, and the rotation remains. With uneven scale the other columns keep
    // their ratio to the first. A column of nearly no length leaves the matrix unscaled.
    const float x = m.Get(0, 0), y = m.Get(1, 0), z = m.Get(2, 0);
    const float length = std::sqrt(x * x + y * y + z * z);
    const float scale = length > 1e-6f ? 1.0f / length : 1.0f;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            n[row + col * 3] = m.Get(row, col) * scale;
}

inline void Load3(const UInt8* p, float v[3])
{
    // Copying bytes puts no alignment demand on the source address.
    std::memcpy(v, p, 12);
}

// The brackets fix the order ((x + y) + z) + translation. Float addition is not associative, so
// another grouping could differ from the SSE2 loop in the last bit.
inline void Point(const Matrix4x4f& m, const float v[3], float out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = ((m.Get(row, 0) * v[0] + m.Get(row, 1) * v[1]) + m.Get(row, 2) * v[2]) + m.Get(row, 3);
}

// Adds in the same order as Combine; there is no translation, since directions do not move.
inline void Direction(const float n[9], const float v[3], float out[3])
{
    for (int row = 0; row < 3; ++row)
        out[row] = (n[row] * v[0] + n[row + 3] * v[1]) + n[row + 6] * v[2];
}

#if defined(__SSE2__)
struct SimdMatrix
{
    __m128 c0, c1, c2, c3; // columns of the point matrix
    __m128 n0, n1, n2;     // columns of the direction matrix
};

SimdMatrix MakeSimdMatrix(const Matrix4x4f& m)
{
    SimdMatrix s;
    // Relies on the matrix being stored column by column: p + 4 starts the second column and p +
    // 12 the translation. The loads are the unaligned kind.
    const float* p = m.GetPtr();
    s.c0 = _mm_loadu_ps(p);
    s.c1 = _mm_loadu_ps(p + 4);
    s.c2 = _mm_loadu_ps(p + 8);
    s.c3 = _mm_loadu_ps(p + 12);
    float n[9];
    DirectionMatrix(m, n);
    // The fourth lane is padding; Store3 drops it.
    s.n0 = _mm_setr_ps(n[0], n[1], n[2], 0.0f);
    s.n1 = _mm_setr_ps(n[3], n[4], n[5], 0.0f);
    s.n2 = _mm_setr_ps(n[6], n[7], n[8], 0.0f);
    return s;
}

// Writes exactly 12 bytes: two lanes at once, then the third after moving it down to lane 0. A
// full 16-byte store would run 4 bytes into whatever follows, and past the buffer after a final
// position or normal.
inline void Store3(UInt8* out, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(out), v);
    _mm_store_ss(reinterpret_cast<float*>(out + 8), _mm_movehl_ps(v, v));
}

inline __m128 Combine(__m128 a, __m128 b, __m128 c, const float v[3])
{
    __m128 r = _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(v[0])), _mm_mul_ps(b, _mm_set1_ps(v[1])));
    return _mm_add_ps(r, _mm_mul_ps(c, _mm_set1_ps(v[2])));
}

// The channel mix is a template argument, so no channel test is left inside the loop and the
// copied block has a constant size. p, copied and tangents are separate cursors into the same
// stream and advance by the same stride.
template<bool kNormals, bool kTangents, int kWords>
void InterleavedLoop(const UInt8* p, const UInt8* end, const UInt8* copied, const SimdMatrix& m, UInt8* out, int stride,
                     const UInt8* tangents)
{
    // end must lie a whole number of strides after p, or one more, partial vertex would be
    // processed.
    for (; p < end; p += stride)
    {
        float v[3];
        Load3(p, v);
        Store3(out, _mm_add_ps(Combine(m.c0, m.c1, m.c2, v), m.c3));
        out += 12;
        if constexpr (kNormals)
        {
            Load3(p + 12, v);
            Store3(out, Combine(m.n0, m.n1, m.n2, v));
            out += 12;
        }
        if constexpr (kWords > 0)
        {
            std::memcpy(out, copied, kWords * 4);
            copied += stride;
            out += kWords * 4;
        }
        if constexpr (kTangents)
        {
            Load3(tangents, v);
            Store3(out, Combine(m.n0, m.n1, m.n2, v));
            // w is copied as bytes and so keeps its exact bits.
            std::memcpy(out + 12, tangents + 12, 4);
            tangents += stride;
            out += 16;
        }
    }
}
typedef void (*InterleavedFn)(const UInt8*, const UInt8*, const UInt8*, const SimdMatrix&, UInt8*, int, const UInt8*);

// Indexed by the number of copied words, 0 to 5; the caller must check that range first.
template<bool kNormals, bool kTangents>
constexpr InterleavedFn kLoops[6] = {
    &InterleavedLoop<kNormals, kTangents, 0>, &InterleavedLoop<kNormals, kTangents, 1>,
    &InterleavedLoop<kNormals, kTangents, 2>, &InterleavedLoop<kNormals, kTangents, 3>,
    &InterleavedLoop<kNormals, kTangents, 4>, &InterleavedLoop<kNormals, kTangents, 5>,
};
#endif
} // namespace

size_t GetTransformedVertexSize(const VertexTransformSource& s)
{
    // Must match what the loops write: position, normal and uv0 take 12 + 12 + 8 = 32 bytes.
    return (s.positions.IsNull() ? 0 : 12) + (s.normals.IsNull() ? 0 : 12) + (s.colors.IsNull() ? 0 : 4) +
           (s.uv0.IsNull() ? 0 : 8) + (s.uv1.IsNull() ? 0 : 8) + (s.tangents.IsNull() ? 0 : 16);
}

UInt8* TransformVerticesPortable(const VertexTransformSource& s, size_t count, const Matrix4x4f& m, UInt8* out)
{
    float n[9];
    DirectionMatrix(m, n);
    const UInt8* pos = s.positions.GetPointer();
    const UInt8* nrm = s.normals.GetPointer();
    const UInt8* col = s.colors.GetPointer();
    const UInt8* uv0 = s.uv0.GetPointer();
    const UInt8* uv1 = s.uv1.GetPointer();
    const UInt8* tan = s.tangents.GetPointer();
    // A null pointer means the channel is absent and takes no room in the output. Each channel
    // advances by its own stride, so the channels may come from separate streams.
    for (size_t i = 0; i < count; ++i)
    {
        float v[3], r[3];
        if (pos)
        {
            Load3(pos, v);
            Point(m, v, r);
            std::memcpy(out, r, 12);
            out += 12;
            pos += s.positions.GetStride();
        }
        if (nrm)
        {
            Load3(nrm, v);
            Direction(n, v, r);
            std::memcpy(out, r, 12);
            out += 12;
            nrm += s.normals.GetStride();
        }
        if (col)
        {
            std::memcpy(out, col, 4);
            out += 4;
            col += s.colors.GetStride();
        }
        if (uv0)
        {
            std::memcpy(out, uv0, 8);
            out += 8;
            uv0 += s.uv0.GetStride();
        }
        if (uv1)
        {
            std::memcpy(out, uv1, 8);
            out += 8;
            uv1 += s.uv1.GetStride();
        }
        if (tan)
        {
            Load3(tan, v);
            Direction(n, v, r);
            std::memcpy(out, r, 12);
            std::memcpy(out + 12, tan + 12, 4);
            out += 16;
            tan += s.tangents.GetStride();
        }
    }
    return out;
}

bool TransformVerticesInterleaved(const UInt8* positionsBegin, const UInt8* positionsEnd, const UInt8* copied,
                                  const Matrix4x4f& matrix, UInt8* out, int stride, bool normals, int copyWords,
                                  const UInt8* tangents)
{
    // Runs before anything is written, so a caller can still fall back with out unchanged. The
    // range test also keeps copyWords inside the six-entry loop tables.
    if (copyWords < 0 || copyWords > 5 || (tangents && !normals) || (copyWords > 0 && !copied) || stride <= 0)
        return false;
#if defined(__SSE2__)
    const SimdMatrix m = MakeSimdMatrix(matrix);
    const InterleavedFn fn = tangents  ? kLoops<true, true>[copyWords]
                             : normals ? kLoops<true, false>[copyWords]
                                       : kLoops<false, false>[copyWords];
    fn(positionsBegin, positionsEnd, copied, m, out, stride, tangents);
    return true;
#else
    // No vectorised loop here: callers take the portable one.
    (void)positionsEnd, (void)matrix, (void)out;
    return false;
#endif
}

UInt8* TransformVertices(const VertexTransformSource& s, size_t count, const Matrix4x4f& matrix, UInt8* out,
                         bool multiStream)
{
    const bool hasColor = !s.colors.IsNull(), hasUV0 = !s.uv0.IsNull(), hasUV1 = !s.uv1.IsNull();
    const bool hasNormals = !s.normals.IsNull(), hasTangents = !s.tangents.IsNull();
    bool vectorised =
        !multiStream && !s.positions.IsNull() && !(hasColor && hasUV1 && !hasUV0) && (hasNormals || !hasTangents);
    const int stride = s.positions.GetStride();
    // The loops read the channels as one interleaved run: check that they are.
    const UInt8* at = s.positions.GetPointer() + 12;
    // at is where the next present channel must begin. With position at 0, the normal must be at
    // 12, colour at 24 and uv0 at 28, all with the same stride; one mismatch turns the fast path
    // off. Padding after the last channel is allowed, as it only enlarges the stride.
    auto next = [&](const UInt8* p, int st, int bytes) {
        if (p != at || st != stride)
            vectorised = false;
        at += bytes;
    };
    if (vectorised && hasNormals)
        next(s.normals.GetPointer(), s.normals.GetStride(), 12);
    const UInt8* copied = nullptr;
    int words = 0;
    if (vectorised && hasColor)
    {
        // Stays on the first copied channel, because one block covers all that follow. Colour and
        // uv0 make 1 + 2 = 3 words starting at the colour.
        copied = copied ? copied : s.colors.GetPointer();
        next(s.colors.GetPointer(), s.colors.GetStride(), 4);
        words += 1;
    }
    if (vectorised && hasUV0)
    {
        copied = copied ? copied : s.uv0.GetPointer();
        next(s.uv0.GetPointer(), s.uv0.GetStride(), 8);
        words += 2;
    }
    if (vectorised && hasUV1)
    {
        copied = copied ? copied : s.uv1.GetPointer();
        next(s.uv1.GetPointer(), s.uv1.GetStride(), 8);
        words += 2;
    }
    if (vectorised && hasTangents)
        next(s.tangents.GetPointer(), s.tangents.GetStride(), 16);
    if (vectorised && stride > 0)
    {
        const UInt8* begin = s.positions.GetPointer();
        // The end is count strides on, so the loop runs count times. Widening stride first does
        // the product in size_t.
        if (TransformVerticesInterleaved(begin, begin + count * (size_t)stride, copied, matrix, out, stride, hasNormals,
                                         words, hasTangents ? s.tangents.GetPointer() : nullptr))
            return out + count * GetTransformedVertexSize(s);
    }
    // Also reached when the vectorised call refuses; it wrote nothing, so this starts at the same
    // out.
    return TransformVerticesPortable(s, count, matrix, out);
}
