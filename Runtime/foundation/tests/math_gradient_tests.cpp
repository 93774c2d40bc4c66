/*
 * Checks a gradient that keeps up to eight colour and eight alpha keys on a 16-bit time axis from
 * 0 to 65535. Colour and alpha keys share the slots of m_Keys, rgb for one and a for the other,
 * but have separate times and counts, so many checks make sure that changing one side leaves the
 * other alone. Setters convert floats to bytes and 16-bit times, reading raises low key counts to
 * two, and evaluation works in integers. The prebuilt evaluation table is compared with direct
 * evaluation at each possible time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/foundation/math/Gradient.h"
#include "Runtime/foundation/tests/math_transfer_fake.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Both key types put the value first and the time second, so {0.5f, 0.75f} is alpha 0.5 at time
// 0.75. Passing one key is allowed, and the count then stays at one.
Gradient MakeGradient(const std::vector<GradientColorKey>& colors, const std::vector<GradientAlphaKey>& alphas)
{
    Gradient g;
    g.SetKeys(colors.data(), (int)colors.size(), alphas.data(), (int)alphas.size());
    return g;
}
} // namespace

TEST(MathGradient, DefaultIsWhiteAndOpaqueWithTwoKeysEach)
{
    Gradient g;
    EXPECT_EQ(2, g.GetColorKeyCount());
    EXPECT_EQ(2, g.GetAlphaKeyCount());
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(0, g.m_AlphaTimes[0]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);
    // Times below 0 and above 1 are clamped by the conversion to the 16-bit axis.
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f})
        EXPECT_EQ(kWhite, g.EvaluateColor32(NormalizedToGradientTime(t)));
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), g.Evaluate(0.5f));

    Gradient copy = MakeGradient({{ColorRGBAf(1, 0, 0), 0.25f}}, {{0.5f, 0.75f}});
    Gradient assigned;
    assigned = copy;
    EXPECT_EQ(copy, assigned);
    EXPECT_NE(Gradient(), assigned);
}

TEST(MathGradient, ReaderRuleRaisesKeyCountsToTwo)
{
    struct Case
    {
        int colorCount, alphaCount;
        int expectedColor, expectedAlpha;
        bool colorFixed, alphaFixed;
    };
    const Case cases[] = {
        {0, 0, 2, 2, true, true},   {1, 3, 2, 3, true, false},    {4, 1, 4, 2, false, true},
        {2, 2, 2, 2, false, false}, {200, 9, 8, 8, false, false}, // corrupt counts are cut to the slots there are
    };
    for (const Case& c : cases)
    {
        Gradient g;
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            // Each slot gets its own values, so a copy from slot 0 to slot 1 shows up: red goes
            // from 11 to 10, alpha from 41 to 40. The largest time, 16000, still fits in 16 bits.
            g.m_Keys[i] = ColorRGBA32((UInt8)(10 + i), (UInt8)(20 + i), (UInt8)(30 + i), (UInt8)(40 + i));
            g.m_ColorTimes[i] = (UInt16)(1000 * (i + 1));
            g.m_AlphaTimes[i] = (UInt16)(2000 * (i + 1));
        }
        // The counts are written directly because the setters could not produce a count such as
        // 200.
        g.m_NumColorKeys = (UInt8)c.colorCount;
        g.m_NumAlphaKeys = (UInt8)c.alphaCount;
        g.ValidateKeyCounts();
        EXPECT_EQ(c.expectedColor, g.GetColorKeyCount());
        EXPECT_EQ(c.expectedAlpha, g.GetAlphaKeyCount());
        // A count of 0 or 1 is raised by copying slot 0 into slot 1 and spreading the two times
        // over the whole axis. Colour and alpha are repaired independently: with counts 1 and 3
        // the rgb of slot 1 changes and its alpha stays 41.
        if (c.colorFixed)
        {
            // Alpha is set to 0 on both sides so that just the rgb part is compared.
            EXPECT_EQ(ColorRGBA32(10, 20, 30, 0), ColorRGBA32(g.m_Keys[1].r, g.m_Keys[1].g, g.m_Keys[1].b, 0));
            EXPECT_EQ(0, g.m_ColorTimes[0]);
            EXPECT_EQ(65535, g.m_ColorTimes[1]);
        }
        else
            EXPECT_EQ(1000, g.m_ColorTimes[0]);
        if (c.alphaFixed)
        {
            EXPECT_EQ(40, g.m_Keys[1].a);
            EXPECT_EQ(0, g.m_AlphaTimes[0]);
            EXPECT_EQ(65535, g.m_AlphaTimes[1]);
        }
        else
            EXPECT_EQ(41, g.m_Keys[1].a);
    }
}

TEST(MathGradient, TransferLayoutAndReadingAppliesTheRule)
{
    Gradient g;
    RecordingTransfer writer;
    g.Transfer(writer);
    ASSERT_EQ(8u * 2 + 8 + 8 + 2, writer.fields.size()); // each key is a node plus its "rgba"
    EXPECT_EQ("key0", writer.fields[0].path);
    EXPECT_EQ("ColorRGBA", writer.fields[0].type);
    EXPECT_EQ("key0.rgba", writer.fields[1].path);
    EXPECT_EQ("unsigned int", writer.fields[1].type);
    // Eight keys at two fields each fill 0 to 15, so colour times start at 16, alpha times at 24
    // and the two counts sit at 32 and 33.
    EXPECT_EQ("ctime0", writer.fields[16].path);
    EXPECT_EQ("UInt16", writer.fields[16].type);
    EXPECT_EQ("atime7", writer.fields[31].path);
    EXPECT_EQ("m_NumColorKeys", writer.fields[32].path);
    EXPECT_EQ("UInt8", writer.fields[33].type);
    EXPECT_EQ(1, writer.aligns);
    EXPECT_STREQ("GradientNEW", Gradient::GetTypeString());

    RecordingTransfer reader;
    reader.reading = true;
    reader.overrideName = "m_NumAlphaKeys";
    reader.overrideValue = 1;
    // With the alpha count read as 1, this value must be copied into slot 1.
    g.m_Keys[0].a = 99;
    g.Transfer(reader);
    EXPECT_EQ(2, g.GetAlphaKeyCount());
    EXPECT_EQ(99, g.m_Keys[1].a);
}

TEST(MathGradient, SettersClampAndRound)
{
    struct ColorCase
    {
        GradientColorKey key;
        ColorRGBA32 rgb;
        UInt16 time;
    };
    // Values are clamped, scaled and rounded to nearest: 0.5 * 255 = 127.5 gives 128, and 0.00001
    // * 65535 = 0.66 gives time 1. The keys are stored in the order given, not sorted by time. The
    // alpha of the expected colours is not compared.
    const ColorCase colors[] = {
        {{ColorRGBAf(0.5f, 1.5f, -0.2f), 0.5f}, ColorRGBA32(128, 255, 0, 0), 32768},
        {{ColorRGBAf(0.001f, 0.998f, 0.2f), -3.0f}, ColorRGBA32(0, 254, 51, 0), 0},
        {{ColorRGBAf(1, 1, 1), 7.0f}, ColorRGBA32(255, 255, 255, 0), 65535},
        {{ColorRGBAf(0.2f, 0.6f, 0.4f), 0.00001f}, ColorRGBA32(51, 153, 102, 0), 1},
    };
    Gradient g;
    std::vector<GradientColorKey> keys;
    for (const ColorCase& c : colors)
        keys.push_back(c.key);
    g.SetColorKeys(keys.data(), (int)keys.size());
    ASSERT_EQ(4, g.GetColorKeyCount());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(colors[i].rgb.r, g.m_Keys[i].r) << i;
        EXPECT_EQ(colors[i].rgb.g, g.m_Keys[i].g) << i;
        EXPECT_EQ(colors[i].rgb.b, g.m_Keys[i].b) << i;
        EXPECT_EQ(colors[i].time, g.m_ColorTimes[i]) << i;
        EXPECT_EQ(255, g.m_Keys[i].a) << "alpha keys untouched";
    }

    // Alpha and time are both clamped, and 0.25 * 65535 = 16383.75 rounds to 16384.
    GradientAlphaKey alphas[] = {{-1.0f, 0.25f}, {0.5f, 2.0f}, {2.0f, 1.0f}};
    g.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(0, g.m_Keys[0].a);
    EXPECT_EQ(128, g.m_Keys[1].a);
    EXPECT_EQ(255, g.m_Keys[2].a);
    EXPECT_EQ(16384, g.m_AlphaTimes[0]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);
    EXPECT_EQ(128, g.m_Keys[0].r) << "colour keys untouched";

    // Never more than the eight slots.
    std::vector<GradientColorKey> many(12, GradientColorKey{ColorRGBAf(0, 0, 0), 0});
    g.SetColorKeys(many.data(), 12);
    EXPECT_EQ(8, g.GetColorKeyCount());
}

TEST(MathGradient, EvaluateOnTheSixteenBitAxis)
{
    Gradient bw = MakeGradient({{ColorRGBAf(0, 0, 0), 0}, {ColorRGBAf(1, 1, 1), 1}}, {{1, 0}, {1, 1}});
    // T = 32768, f = 32768, w = 128: 255 * 128 >> 8 = 127.
    EXPECT_EQ(ColorRGBA32(127, 127, 127, 255), bw.EvaluateColor32(NormalizedToGradientTime(0.5f)));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), bw.EvaluateColor32(NormalizedToGradientTime(-3)));
    EXPECT_EQ(kWhite, bw.EvaluateColor32(NormalizedToGradientTime(7)));

    // Alpha keys replace the alpha that the colour step interpolated.
    Gradient fade =
        MakeGradient({{ColorRGBAf(1, 0, 0), 0.25f}, {ColorRGBAf(0, 0, 1), 0.75f}}, {{0, 0}, {1, 0.5f}, {0.2f, 1}});
    // Before the first colour key and after the last one the end colour holds, while alpha comes
    // from its own keys: 0 at the start, 0.2 * 255 = 51 at the end.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 0), fade.EvaluateColor32(0));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 51), fade.EvaluateColor32(65535));
    // The time matches the middle alpha key exactly, so alpha is 255. Red and blue are each
    // truncated to 127, so they do not add up to 255.
    ColorRGBA32 mid = fade.EvaluateColor32(32768);
    EXPECT_EQ(255, mid.a);
    EXPECT_EQ(127, mid.r);
    EXPECT_EQ(127, mid.b);

    // Fewer than two colour keys leave white, whatever the single key.
    Gradient single = MakeGradient({{ColorRGBAf(0, 1, 0), 0.5f}}, {{0.0f, 0}, {0.0f, 1}});
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 0), single.EvaluateColor32(1000));
}

TEST(MathGradient, EvaluationTableMatchesDirectEvaluation)
{
    // Besides the default and a plain ramp, one gradient has colour and alpha keys at different
    // times, and one has two keys at the same time, a segment of zero length.
    const Gradient gradients[] = {
        Gradient(),
        MakeGradient({{ColorRGBAf(0, 0, 0), 0}, {ColorRGBAf(1, 1, 1), 1}}, {{1, 0}, {1, 1}}),
        MakeGradient({{ColorRGBAf(1, 0, 0), 0.1f}, {ColorRGBAf(0, 1, 0), 0.4f}, {ColorRGBAf(0, 0, 1), 0.9f}},
                     {{0.2f, 0.0f}, {1.0f, 0.3f}, {0.0f, 0.4f}, {0.6f, 0.95f}}),
        MakeGradient({{ColorRGBAf(0.3f, 0.6f, 0.9f), 0.5f}, {ColorRGBAf(0.9f, 0.1f, 0.5f), 0.5f}},
                     {{0.5f, 0.5f}, {1.0f, 0.5f}}),
    };
    for (const Gradient& g : gradients)
    {
        GradientEvaluationTable table;
        g.BuildEvaluationTable(table);
        ASSERT_GE(table.keyCount, 2u);
        for (UInt32 j = 1; j < table.keyCount; ++j)
            EXPECT_LE(table.times[j - 1], table.times[j]);
        // The counter is an int because a 16-bit one would wrap from 65535 to 0 and the loop would
        // not end.
        for (int t = 0; t <= 65535; ++t)
        {
            ColorRGBA32 direct = g.EvaluateColor32((UInt16)t);
            ColorRGBA32 fromTable = EvaluateGradientTable(table, (UInt16)t);
            // The table interpolates bytes that were already rounded once.
            for (int c = 0; c < 4; ++c)
                ASSERT_LE(std::abs(direct[c] - fromTable[c]), 2) << "time " << t << " channel " << c;
        }
    }
    // A zeroed table has no keys and must give white rather than read an entry.
    GradientEvaluationTable empty = {};
    EXPECT_EQ(kWhite, EvaluateGradientTable(empty, 100));
}
