// Min-max curves, their compact and polynomial forms, gradients and the
// particle random value.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "Runtime/particles/MinMaxCurve.h"
#include "Runtime/particles/ParticleRandom.h"

namespace
{
AnimationCurve MakeCurve(std::initializer_list<KeyframeTpl<float>> keys)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    return curve;
}

// Slopes default to zero, so a key given only time and value is flat on both sides.
KeyframeTpl<float> Key(float t, float v, float in = 0.0f, float out = 0.0f)
{
    KeyframeTpl<float> k(t, v);
    k.inSlope = in;
    k.outSlope = out;
    return k;
}
} // namespace

TEST(MinMaxCurve, DefaultIsOneAndModeThreeBlendsScaledConstants)
{
    MinMaxCurve curve;
    EXPECT_EQ(1.0f, curve.Evaluate(0.3f, 0.7f));
    EXPECT_EQ(std::make_pair(1.0f, 1.0f), curve.GetRange());

    // Both curves are flat, so time drops out and the second argument alone picks the blend: 2 * 1
    // = 2 at 0 and 2 * 3 = 6 at 1.
    curve.GetMinCurve() = MakeCurve({Key(0, 1), Key(1, 1)});
    curve.GetMaxCurve() = MakeCurve({Key(0, 3), Key(1, 3)});
    curve.SetScalar(2.0f);
    curve.SetState(kMMCTwoConstants);
    EXPECT_FLOAT_EQ(2.0f, curve.Evaluate(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(6.0f, curve.Evaluate(0.5f, 1.0f));
    // A stored mode outside 0..3 is read as the nearest one.
    curve.SetState(9);
    EXPECT_EQ(kMMCTwoConstants, curve.GetState());
    curve.SetState(-4);
    EXPECT_EQ(kMMCScalar, curve.GetState());
}

TEST(MinMaxCurve, CompactFormOnlyForShortCurvesSpanningZeroToOne)
{
    struct Case
    {
        // The key arrays behind these lists live as long as cases only because the braces
        // initialize the aggregate directly. A Case copied out of a function would keep a dangling
        // list.
        std::initializer_list<KeyframeTpl<float>> keys;
        bool compact;
    };
    // The rows fail for ending at 0.9 and for having four keys. The lone key at 0.5 passes
    // although it spans nothing, because one key is a constant.
    const Case cases[] = {
        {{Key(0, 1), Key(0.5f, 2), Key(1, 0)}, true},
        {{Key(0, 1), Key(0.9f, 2)}, false},
        {{Key(0, 1), Key(0.3f, 2), Key(0.6f, 2), Key(1, 0)}, false},
        {{Key(0.5f, 4)}, true},
    };
    for (const Case& c : cases)
    {
        MinMaxCurve curve;
        curve.GetMaxCurve() = MakeCurve(c.keys);
        curve.SetState(kMMCCurve);
        EXPECT_EQ(c.compact, curve.UsesCompactCurves());
        // Either way the value is the curve's.
        for (float t : {0.0f, 0.25f, 0.7f, 1.0f})
            EXPECT_NEAR(curve.GetMaxCurve().EvaluateWithoutCache(t), curve.Evaluate(t, 0.5f), 1e-5f);
    }
}

TEST(MinMaxCurve, CompactCurvesMatchTheAnimationCurveOnRandomCurves)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f), mid(0.05f, 0.95f);
    for (int n = 0; n < 200; ++n)
    {
        // Odd rounds use one segment, even rounds two that meet at a key with unrelated in and out
        // slopes. Keeping that key within 0.05..0.95 stops a segment from shrinking towards zero
        // length, where the cubic's coefficients would blow up.
        AnimationCurve curve =
            (n % 2) ? MakeCurve({Key(0, value(rng), 0, value(rng)), Key(1, value(rng), value(rng), 0)})
                    : MakeCurve({Key(0, value(rng), 0, value(rng)), Key(mid(rng), value(rng), value(rng), value(rng)),
                                 Key(1, value(rng), value(rng), 0)});
        CompactPolynomialCurve compact;
        ASSERT_TRUE(compact.BuildFrom(curve, 1.0f));
        for (int i = 0; i <= 50; ++i)
        {
            const float t = i / 50.0f;
            ASSERT_NEAR(curve.EvaluateWithoutCache(t), compact.Evaluate(t), 1e-5f) << n << " at " << t;
        }
    }
}

TEST(PolynomialCurve, InnerKeysGiveConstantEndsAndIntegralsMatchNumericIntegration)
{
    // The three segments are a constant 1 up to 0.25, the cubic between the keys and a constant 3
    // after 0.75. The last one ends at 1.01, so that t = 1 still falls inside it.
    const AnimationCurve curve = MakeCurve({Key(0.25f, 1.0f, 0, 2.0f), Key(0.75f, 3.0f, -1.0f, 0)});
    EXPECT_EQ(3, PolynomialCurve::SegmentCount(curve));
    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildFrom(curve, 2.0f));
    EXPECT_EQ(3, poly.segmentCount);
    EXPECT_FLOAT_EQ(0.25f, poly.endTime[0]);
    EXPECT_FLOAT_EQ(0.75f, poly.endTime[1]);
    EXPECT_FLOAT_EQ(1.01f, poly.endTime[2]);

    // Numeric integral and double integral of the scaled curve.
    PolynomialCurve once = poly, twice = poly;
    // Both calls rewrite the curve in place, so each works on its own copy and is read back only
    // with the matching evaluator.
    once.Integrate();
    twice.DoubleIntegrate();
    double integral = 0.0, doubleIntegral = 0.0, lo = 0.0, hi = 0.0;
    const int steps = 20000;
    for (int i = 0; i < steps; ++i)
    {
        const float t = (i + 0.5f) / steps;
        const double v = 2.0 * curve.EvaluateWithoutCache(t);
        // Must run before integral is advanced: over one step h the double integral grows by the
        // old integral * h plus v * h * h / 2.
        doubleIntegral += integral / steps + v / (2.0 * steps * steps);
        integral += v / steps;
        // The integral is 0 at t = 0, so the range starts from 0 and always contains it.
        lo = std::min(lo, integral);
        hi = std::max(hi, integral);
        if ((i + 1) % 2000 == 0)
        {
            // The sums now reach the end of step i, not its midpoint, so the comparison is made at
            // (i + 1) / steps.
            const float at = (i + 1.0f) / steps;
            ASSERT_NEAR(integral, once.EvaluateIntegral(at), 1e-3) << at;
            ASSERT_NEAR(doubleIntegral, twice.EvaluateDoubleIntegral(at), 1e-3) << at;
        }
    }
    const std::pair<float, float> range = once.GetIntegratedRange();
    EXPECT_NEAR(lo, range.first, 1e-3);
    EXPECT_NEAR(hi, range.second, 1e-3);
    // Past the last end time the result is a plain 1, not a continued integral, which is already
    // about 4.125 at t = 1.
    EXPECT_EQ(1.0f, once.EvaluateIntegral(1.5f));

    // The compact form integrates the same way.
    MinMaxCurve minMax;
    // The curve falls from 3 to -1 in its second half, so the integral peaks before t = 1 and the
    // maximum cannot be read off the end point.
    minMax.GetMaxCurve() = MakeCurve({Key(0, 1.0f, 0, 2.0f), Key(0.5f, 3.0f), Key(1, -1.0f)});
    minMax.SetScalar(2.0f);
    minMax.SetState(kMMCCurve);
    ASSERT_TRUE(minMax.UsesCompactCurves());
    PolynomialCurve same;
    same.BuildFrom(minMax.GetMaxCurve(), 2.0f);
    same.Integrate();
    const std::pair<float, float> compactRange = minMax.GetIntegratedRange();
    const std::pair<float, float> polyRange = same.GetIntegratedRange();
    EXPECT_NEAR(polyRange.first, compactRange.first, 1e-4f);
    EXPECT_NEAR(polyRange.second, compactRange.second, 1e-4f);
}

TEST(ParticleRandom, GeneratorStateAndUnitRange)
{
    // A zero seed must not give an all-zero state, which a xorshift generator never leaves. The
    // expected words fit next = previous * 0x6C078965 + 1 in 32 bits.
    XorShiftRandom zero(0);
    EXPECT_EQ(0u, zero.x);
    EXPECT_EQ(1u, zero.y);
    EXPECT_EQ(0x6C078966u, zero.z);
    EXPECT_EQ(0x714ACB3Fu, zero.w);
    // With the low 23 bits all set the result is exactly 1, so the range is closed at the top and
    // the loop below has to allow 1.
    EXPECT_EQ(1.0f, XorShiftRandom::ToUnit(0x7FFFFFu));
    for (UInt32 seed = 0; seed < 100000; seed += 7)
    {
        const float r = ParticleRandom01(seed);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }
}

TEST(ParticleGradient, KeysBlendWithEightBitWeights)
{
    Gradient g;
    g.m_Keys[0] = ColorRGBA32(0, 0, 0, 255);
    g.m_Keys[1] = ColorRGBA32(255, 255, 255, 0);
    g.m_ColorTimes[0] = g.m_AlphaTimes[0] = 0;
    g.m_ColorTimes[1] = g.m_AlphaTimes[1] = 65535;
    g.m_NumColorKeys = g.m_NumAlphaKeys = 2;
    EXPECT_EQ(0, EvaluateParticleGradient(g, 0).r);
    // 32768 of 65535 is just over half. Colour rises while alpha falls, hence 127 and 128, with a
    // tolerance of 1 for the rounding of the weight.
    const ColorRGBA32 mid = EvaluateParticleGradient(g, 32768);
    EXPECT_NEAR(127, mid.r, 1);
    EXPECT_NEAR(128, mid.a, 1);
    // 255 * 128 / 256 = 127.5, and the expected 127 has the fraction dropped.
    EXPECT_EQ(127, BlendColor8(ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 255, 255, 255), 128).g);
}
