/*
 * Runs the portable loop, the dispatcher and the interleaved loop over the same generated vertices
 * and compares their output bytes. Stream builds the input and hands out strided iterators into
 * its own buffer, so it has to outlive the source made from it. Two smaller tests check
 * hand-computed values for a single vertex and the float-to-integer conversions at their limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/foundation/math/VertexTransform.h"

namespace
{
// Byte sizes in mask bit order: position, normal, colour, uv0, uv1, tangent.
const int kSizes[6] = {12, 12, 4, 8, 8, 16};

// An interleaved single stream holding the channels of mask in channel
// order, filled with awkward floats (denormals, NaN payloads, huge values).
struct Stream
{
    std::vector<UInt8> bytes;
    int stride = 0;
    int offsets[6] = {};

    Stream(UInt32 mask, size_t count, std::mt19937& random)
    {
        // Absent channels take no room: mask 7 gives offsets 0, 12 and 24 and a stride of 28,
        // while mask 5 puts the colour at 12.
        for (int c = 0; c < 6; ++c)
            if (mask & (1u << c))
            {
                offsets[c] = stride;
                stride += kSizes[c];
            }
        // With 16 spare bytes, a 16-byte load starting anywhere in the last vertex stays inside
        // the buffer.
        bytes.resize(stride * count + 16);
        std::uniform_real_distribution<float> value(-100.0f, 100.0f);
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        {
            float f = value(random);
            if (i % 52 == 8)
                f = 1e-40f; // denormal
            // Near the largest float, so a product with a matrix entry such as 2.25 overflows to
            // infinity. Where both conditions hold, this value replaces the denormal.
            if (i % 76 == 12)
                f = 3e38f;
            std::memcpy(&bytes[i], &f, 4);
        }
    }
    VertexTransformSource Source(UInt32 mask)
    {
        VertexTransformSource s;
        UInt8* base = bytes.data();
        // A null pointer marks a channel as absent.
        auto at = [&](int c) { return (mask & (1u << c)) ? static_cast<void*>(base + offsets[c]) : nullptr; };
        s.positions = StrideIterator<Vector3f>(at(0), stride);
        s.normals = StrideIterator<Vector3f>(at(1), stride);
        s.colors = StrideIterator<UInt32>(at(2), stride);
        s.uv0 = StrideIterator<Vector2f>(at(3), stride);
        s.uv1 = StrideIterator<Vector2f>(at(4), stride);
        s.tangents = StrideIterator<Vector4f>(at(5), stride);
        return s;
    }
};

Matrix4x4f AwkwardMatrix()
{
    Matrix4x4f m;
    const float values[16] = {0.3f, -1.7f, 2.25f, 0, 1e-3f, 0.9f,   -0.4f,  0,
                              3.1f, 0.05f, 1.3f,  0, 10.5f, -7.25f, 0.125f, 1};
    std::memcpy(m.GetPtr(), values, sizeof(values));
    return m;
}
} // namespace

// Every channel combination with positions: the dispatcher's result (the
// vectorised loop wherever it applies) equals the portable loop bit for bit.
TEST(VertexTransform, EveryChannelCombinationMatchesThePortableLoopBitwise)
{
    std::mt19937 random(7);
    const size_t count = 37;
    const Matrix4x4f m = AwkwardMatrix();
    // Stepping by two keeps bit 0 set, so positions are present in all 32 masks.
    for (UInt32 mask = 1; mask < 64; mask += 2)
    {
        Stream stream(mask, count, random);
        const VertexTransformSource source = stream.Source(mask);
        const size_t size = GetTransformedVertexSize(source);
        // Equal fill and 64 spare bytes, compared in full, also expose a stray write past the last
        // vertex that only one loop makes.
        std::vector<UInt8> portable(size * count + 64, 0xCD), dispatched(size * count + 64, 0xCD);
        UInt8* portableEnd = TransformVerticesPortable(source, count, m, portable.data());
        UInt8* dispatchedEnd = TransformVertices(source, count, m, dispatched.data(), false);
        ASSERT_EQ(portableEnd - portable.data(), (ptrdiff_t)(size * count)) << mask;
        ASSERT_EQ(dispatchedEnd - dispatched.data(), (ptrdiff_t)(size * count)) << mask;
        EXPECT_EQ(0, std::memcmp(portable.data(), dispatched.data(), portable.size())) << "mask " << mask;

        // The vectorised loop itself, wherever it applies.
        const bool normals = mask & 2, tangents = mask & 32, color = mask & 4, uv0 = mask & 8, uv1 = mask & 16;
        // Tangents without normals (mask 33) and colour with only uv1 (mask 21) are compared
        // through the dispatcher alone.
        if ((tangents && !normals) || (color && uv1 && !uv0))
            continue;
        // Counted in 4-byte units: a colour and two UV sets make 1 + 2 + 2 = 5 words, or 20 bytes
        // per vertex.
        const int words = (color ? 1 : 0) + (uv0 ? 2 : 0) + (uv1 ? 2 : 0);
        // Stream packs the copied channels next to each other, so a pointer to the first one
        // covers them all. With no words the index goes unused and null is passed.
        const int firstCopied = color ? 2 : uv0 ? 3 : 4;
        std::vector<UInt8> vectorised(portable.size(), 0xCD);
        ASSERT_TRUE(TransformVerticesInterleaved(stream.bytes.data(), stream.bytes.data() + count * stream.stride,
                                                 words ? stream.bytes.data() + stream.offsets[firstCopied] : nullptr, m,
                                                 vectorised.data(), stream.stride, normals, words,
                                                 tangents ? stream.bytes.data() + stream.offsets[5] : nullptr));
        EXPECT_EQ(0, std::memcmp(portable.data(), vectorised.data(), portable.size())) << "mask " << mask;
    }
}

TEST(VertexTransform, DirectionsAreScaledByTheFirstColumnAndDataCopied)
{
    // A uniform scale of 2 with a rotation: normals keep their length.
    Matrix4x4f m;
    m.SetScale(2, 2, 2);
    // Translation in x: the position (1, 2, 3) becomes (2 + 5, 4, 6).
    m.Get(0, 3) = 5;
    struct Vertex
    {
        Vector3f position, normal;
        UInt32 color;
        Vector4f tangent;
    } v = {Vector3f(1, 2, 3), Vector3f(0, 0.6f, 0.8f), 0x11223344u, Vector4f(1, 0, 0, -1)};
    VertexTransformSource s;
    s.positions = StrideIterator<Vector3f>(&v.position, sizeof(Vertex));
    s.normals = StrideIterator<Vector3f>(&v.normal, sizeof(Vertex));
    s.colors = StrideIterator<UInt32>(&v.color, sizeof(Vertex));
    s.tangents = StrideIterator<Vector4f>(&v.tangent, sizeof(Vertex));
    float out[12];
    // Position 3, normal 3, colour 1 and tangent 4 make 11 floats, packed without gaps.
    ASSERT_EQ(TransformVertices(s, 1, m, reinterpret_cast<UInt8*>(out), false), reinterpret_cast<UInt8*>(out + 11));
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], 6.0f);
    EXPECT_FLOAT_EQ(std::sqrt(out[3] * out[3] + out[4] * out[4] + out[5] * out[5]), 1.0f);
    UInt32 color;
    std::memcpy(&color, &out[6], 4);
    EXPECT_EQ(color, 0x11223344u);
    EXPECT_EQ(out[7], 1.0f);
    EXPECT_EQ(out[10], -1.0f);

    // A matrix whose first column is (almost) zero leaves directions unscaled.
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.Get(0, 0) = 0;
    TransformVerticesPortable(s, 1, flat, reinterpret_cast<UInt8*>(out));
    // A zero-length column offers nothing to divide by, so the normal's y comes through as exactly
    // 0.6.
    EXPECT_EQ(out[4], 0.6f);
}

TEST(MathUtils, SaturatingConversionsFollowTheArmRules)
{
    // Fractions are cut towards zero, out-of-range values clamp to the nearest limit and NaN gives
    // 0. So -2.9 becomes 0 unsigned but -2 signed, and 5e9, above 4294967295, clamps in both.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float f;
        UInt32 u;
        int32_t i;
    } cases[] = {
        {0.0f, 0, 0},
        {2.9f, 2, 2},
        {-2.9f, 0, -2},
        {nan, 0, 0},
        {inf, 0xFFFFFFFFu, 0x7FFFFFFF},
        {-inf, 0, (int32_t)0x80000000u},
        {5e9f, 0xFFFFFFFFu, 0x7FFFFFFF},
        {-5e9f, 0, (int32_t)0x80000000u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SaturatingFloatToUInt32(c.f), c.u) << c.f;
        EXPECT_EQ(SaturatingFloatToInt32(c.f), c.i) << c.f;
    }
}
