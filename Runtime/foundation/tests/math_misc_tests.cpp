/*
 * Checks the smaller value types and helpers: half floats, vertex channel defaults, quad index
 * expansion, colours, rectangles, boxes, powers of two and gamma conversion. Most tests run a
 * table of inputs with literal expected results, concentrating on limits such as overflow, zero
 * and out-of-range arguments. The colour and box tests also pass objects through a
 * RecordingTransfer, which records the fields it visits and, in reading mode, can supply a value
 * for a named one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/foundation/math/AABB.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Half.h"
#include "Runtime/foundation/math/Rect.h"
#include "Runtime/foundation/math/VertexChannels.h"
#include "Runtime/foundation/tests/math_transfer_fake.h"

TEST(MathHalf, FloatToHalfTable)
{
    struct Case
    {
        float f;
        UInt16 half;
    };
    // Values too large for a half become infinity with the sign kept, and values too small become
    // zero. 1.00048828125 is 1 + 2^-11, half of the last mantissa step, and the extra bit is
    // dropped.
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {1e6f, 0x7C00},
        {-1e6f, 0xFC00},
        {6.103515625e-5f, 0x0400}, // smallest normal
        {5.9604645e-8f, 0x0001},   // smallest denormal
        {3.0517578e-5f, 0x0200},   // a denormal
        {1e-9f, 0x0000},           // below the denormals
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {1.00048828125f, 0x3C00}, // truncates
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.f)) << c.f;

    UInt16 nan = FloatToHalf(std::numeric_limits<float>::quiet_NaN());
    // A NaN needs all exponent bits set and a non-zero mantissa; with a zero mantissa it would
    // turn into infinity. The exact mantissa is left open.
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x3FF);

    // Every finite half survives a round trip.
    for (UInt32 h = 0; h < 0x10000; ++h)
    {
        // Skips infinities and NaNs, which have all exponent bits set. The counter is 32 bits wide
        // because a 16-bit one would wrap before reaching 0x10000 and never end the loop.
        if ((h & 0x7C00) == 0x7C00)
            continue;
        ASSERT_EQ(h, FloatToHalf(HalfToFloat((UInt16)h))) << h;
    }

    const float in[3] = {1, 2, 3};
    UInt16 out[3];
    FloatsToHalfs(3, in, out);
    EXPECT_EQ(0x4200, out[2]);
    // Repeated calls must return the same table object, not a new one.
    EXPECT_EQ(&BuildHalfTables(), &BuildHalfTables());
}

TEST(MathVertexChannels, DefaultsTable)
{
    struct Case
    {
        int channel, size, format, dimension;
    };
    // In each row the size is four bytes per dimension; colour is a single four-byte unit.
    const Case cases[] = {
        {kVertexChannelPosition, 12, 0, 3}, {kVertexChannelNormal, 12, 0, 3}, {kVertexChannelColor, 4, 2, 1},
        {kVertexChannelUV0, 8, 0, 2},       {kVertexChannelUV1, 8, 0, 2},     {kVertexChannelTangent, 16, 0, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.size, GetVertexChannelDefaultSize(c.channel));
        EXPECT_EQ(c.format, GetVertexChannelDefaultFormat(c.channel));
        EXPECT_EQ(c.dimension, GetVertexChannelDefaultDimension(c.channel));
    }
    // Channels just outside the table, on either side, give size 0.
    EXPECT_EQ(0, GetVertexChannelDefaultSize(6));
    EXPECT_EQ(0, GetVertexChannelDefaultSize(-1));
    EXPECT_EQ(1, kVertexChannelMaskPosition);
    EXPECT_EQ(2, kVertexChannelMaskNormal);
    EXPECT_EQ(8, kVertexChannelMaskUV0);
    EXPECT_EQ(16, kVertexChannelMaskUV1);
    EXPECT_EQ(12 + 4 + 8, GetVertexChannelsDefaultStride(kVertexChannelMaskPosition | kVertexChannelMaskColor |
                                                         kVertexChannelMaskUV0));
}

TEST(MathVertexChannels, QuadsToTrianglesStopsAtTheDestinationSize)
{
    const UInt16 quads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case
    {
        size_t dstBytes, quadCount, written;
    };
    // A quad becomes six 16-bit indices, or 12 bytes, and only whole quads are written: 35 bytes
    // hold two, 11 hold none. With 100 bytes the quad count is the limit.
    const Case cases[] = {{36, 3, 3}, {100, 2, 2}, {35, 3, 2}, {11, 3, 0}, {24, 0, 0}};
    for (const Case& c : cases)
    {
        UInt16 dst[20];
        std::fill(dst, dst + 20, 0xFFFF);
        EXPECT_EQ(c.written, QuadsToTriangles(dst, c.dstBytes, quads, c.quadCount));
        for (size_t q = 0; q < c.written; ++q)
        {
            // Quad 4, 5, 6, 7 becomes the triangles 4, 5, 6 and 4, 6, 7, which share the first
            // corner and keep the winding.
            const UInt16* s = quads + q * 4;
            const UInt16 expected[6] = {s[0], s[1], s[2], s[0], s[2], s[3]};
            EXPECT_EQ(0, std::memcmp(expected, dst + q * 6, sizeof(expected)));
        }
        // At most three quads are written, so the index is at most 18 and stays inside the 20
        // entries.
        EXPECT_EQ(0xFFFF, dst[c.written * 6]) << "nothing past the written quads";
    }
}

TEST(MathColor, ConversionsAndPacking)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    // Red is the lowest byte of the packed value and alpha the highest, which on a little-endian
    // machine puts red first in memory.
    EXPECT_EQ(0x44332211u, c.GetUInt32());
    EXPECT_EQ(c, ColorRGBA32(0x44332211u));
    UInt8 bytes[4];
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(0x11, bytes[0]);
    EXPECT_EQ(0x44, bytes[3]);

    // Components are clamped to 0..1 before scaling, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(ColorRGBA32(0, 128, 255, 255), ColorRGBAf(-1.0f, 0.5f, 2.0f, 1.0f).ToColorRGBA32());
    ColorRGBAf back(ColorRGBA32(255, 0, 51, 255));
    EXPECT_TRUE(CompareApproximately(ColorRGBAf(1, 0, 0.2f, 1), back));

    RecordingTransfer t;
    t.Transfer(c, "m_Color");
    // One record is for the colour itself and one for its packed child, rgba.
    ASSERT_EQ(2u, t.fields.size());
    EXPECT_EQ("ColorRGBA", t.fields[0].type);
    EXPECT_EQ("m_Color.rgba", t.fields[1].path);
    EXPECT_EQ(2, t.version);

    RecordingTransfer reader;
    reader.reading = true;
    reader.overrideName = "rgba";
    // The low byte, 4, becomes red and the high byte, 1, becomes alpha.
    reader.overrideValue = 0x01020304;
    c.Transfer(reader);
    EXPECT_EQ(ColorRGBA32(4, 3, 2, 1), c);
}

TEST(MathShapes, RectAndAABB)
{
    Rectf r(1, 2, 3, 4);
    EXPECT_EQ(4.0f, r.GetXMax());
    EXPECT_EQ(6.0f, r.GetYMax());
    // The minimum edges belong to the rectangle. Below, x = 4 lies on the maximum edge and is
    // outside, although y = 3 is in range.
    EXPECT_TRUE(r.Contains(1, 2));
    EXPECT_FALSE(r.Contains(4, 3));

    // Built from centre and extent, so the box runs from (0, -1, -2) to (2, 3, 4). Unlike the
    // rectangle, it includes its maximum faces.
    AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(0, -1, -2), box.GetMin());
    EXPECT_TRUE(box.Contains(Vector3f(2, 3, 4))); // on the faces
    EXPECT_FALSE(box.Contains(Vector3f(2.01f, 1, 1)));
    EXPECT_EQ(0.0f, box.SqrDistance(Vector3f(1, 1, 1)));
    // The point is 2 beyond the box in x, 1 beyond in y and within it in z.
    EXPECT_FLOAT_EQ(4.0f + 1.0f, box.SqrDistance(Vector3f(4, 4, 1)));
    box.Encapsulate(Vector3f(5, 1, 1));
    EXPECT_EQ(Vector3f(5, 3, 4), box.GetMax());
    EXPECT_EQ(Vector3f(0, -1, -2), box.GetMin());

    RecordingTransfer t;
    t.Transfer(box, "bounds");
    ASSERT_NE(nullptr, t.Find("bounds.m_Extent.z"));
    EXPECT_EQ(0u, t.Find("bounds")->flags);
    EXPECT_EQ(0x200000u, t.Find("bounds.m_Center")->flags);
}

TEST(MathUtils, PowersOfTwoAndColourSpace)
{
    struct Case
    {
        uint32_t v, next, closest;
        bool isPower;
    };
    // Zero counts as a power of two. Ties go up: 6 is as far from 4 as from 8 and gives 8. For
    // 0x80000001 the next power does not fit in 32 bits, and both results are 0.
    const Case cases[] = {
        {0, 0, 0, true},     {1, 1, 1, true},     {5, 8, 4, false},         {6, 8, 8, false},
        {12, 16, 16, false}, {17, 32, 16, false}, {1024, 1024, 1024, true}, {0x80000001u, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.next, NextPowerOfTwo(c.v)) << c.v;
        EXPECT_EQ(c.closest, ClosestPowerOfTwo(c.v)) << c.v;
        EXPECT_EQ(c.isPower, IsPowerOfTwo(c.v)) << c.v;
    }

    // 0.04045 still belongs to the linear segment, as do negative inputs. Above 1 the curve is a
    // bare power without the usual offset, so 2 gives 2^2.4.
    EXPECT_FLOAT_EQ(0.04045f / 12.92f, GammaToLinearSpace(0.04045f));
    EXPECT_FLOAT_EQ(std::pow(2.0f, 2.4f), GammaToLinearSpace(2.0f));
    EXPECT_FLOAT_EQ(1.0f, GammaToLinearSpace(1.0f));
    EXPECT_FLOAT_EQ(-0.1f / 12.92f, GammaToLinearSpace(-0.1f));
    EXPECT_EQ(0.0f, LinearToGammaSpace(-1.0f));
    EXPECT_FLOAT_EQ(std::pow(2.0f, 0.41666f), LinearToGammaSpace(2.0f));
    for (float c = 0.0f; c <= 1.0f; c += 0.05f)
        EXPECT_NEAR(c, LinearToGammaSpace(GammaToLinearSpace(c)), 1e-4f) << c;
}
