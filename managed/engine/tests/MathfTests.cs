using System;
using KavraEngine;
using NUnit.Framework;

// Float helpers: the double-evaluation rule, the int conversions' saturation,
// the signed-zero and NaN rules and the edge values scripts rely on.
[TestFixture]
public class MathfTests
{
    static int Bits(float f) { return BitConverter.SingleToInt32Bits(f); }

    [TestCase(0.5f, 0f)]
    [TestCase(1.5f, 2f)]
    [TestCase(2.5f, 2f)]
    [TestCase(3.5f, 4f)]
    [TestCase(-0.5f, 0f)]
    [TestCase(-2.5f, -2f)]
    [TestCase(-2.6f, -3f)]
    [TestCase(1e20f, 1e20f)]
    public void RoundGoesHalfToEven(float value, float expected)
    {
        Assert.AreEqual(expected, Mathf.Round(value));
    }

    [Test]
    public void RoundKeepsTheSignOfZeroAndPassesNaN()
    {
        Assert.AreEqual(Bits(-0f), Bits(Mathf.Round(-0.4f)));
        Assert.IsNaN(Mathf.Round(float.NaN));
        Assert.AreEqual(float.PositiveInfinity, Mathf.Round(float.PositiveInfinity));
    }

    [TestCase(2.5f, 2, 3, 2)]
    [TestCase(-0.5f, 0, 0, -1)]
    [TestCase(3e9f, int.MaxValue, int.MaxValue, int.MaxValue)]
    [TestCase(-3e9f, int.MinValue, int.MinValue, int.MinValue)]
    [TestCase(float.NaN, 0, 0, 0)]
    [TestCase(float.PositiveInfinity, int.MaxValue, int.MaxValue, int.MaxValue)]
    [TestCase(float.NegativeInfinity, int.MinValue, int.MinValue, int.MinValue)]
    [TestCase(2147483520f, 2147483520, 2147483520, 2147483520)]
    public void IntConversionsSaturate(float value, int round, int ceil, int floor)
    {
        Assert.AreEqual(round, Mathf.RoundToInt(value), "RoundToInt");
        Assert.AreEqual(ceil, Mathf.CeilToInt(value), "CeilToInt");
        Assert.AreEqual(floor, Mathf.FloorToInt(value), "FloorToInt");
    }

    [Test]
    public void CeilIsTheFloorPlusOne()
    {
        // The floor of -0.5 is -1; plus one is +0, not the -0 of an IEEE ceiling.
        Assert.AreEqual(Bits(0f), Bits(Mathf.Ceil(-0.5f)));
        Assert.AreEqual(3f, Mathf.Ceil(2.0001f));
        Assert.AreEqual(-2f, Mathf.Floor(-1.5f));
    }

    [Test]
    public void AbsKeepsNegativeZeroAndNaN()
    {
        Assert.AreEqual(unchecked((int)0x80000000), Bits(Mathf.Abs(-0f)));
        Assert.IsNaN(Mathf.Abs(float.NaN));
        Assert.AreEqual(2.5f, Mathf.Abs(-2.5f));
        Assert.AreEqual(int.MaxValue, Mathf.Abs(-int.MaxValue));
        Assert.Throws<OverflowException>(() => Mathf.Abs(int.MinValue));
    }

    [TestCase(0f, 1f)]
    [TestCase(-0f, 1f)]
    [TestCase(float.NaN, -1f)]
    [TestCase(-1e-30f, -1f)]
    public void Sign(float value, float expected)
    {
        Assert.AreEqual(expected, Mathf.Sign(value));
    }

    [TestCase(5f, 10f, 0f, 10f)]
    [TestCase(20f, 10f, 0f, 0f)]
    [TestCase(0.5f, 0f, 1f, 0.5f)]
    public void ClampTestsMinFirst(float value, float min, float max, float expected)
    {
        Assert.AreEqual(expected, Mathf.Clamp(value, min, max));
        Assert.AreEqual((int)expected, Mathf.Clamp((int)value, (int)min, (int)max));
    }

    [Test]
    public void MinAndMaxTakeTheSecondArgumentOnNaN()
    {
        Assert.AreEqual(1f, Mathf.Min(float.NaN, 1f));
        Assert.IsNaN(Mathf.Min(1f, float.NaN));
        Assert.AreEqual(1f, Mathf.Max(float.NaN, 1f));
        Assert.IsNaN(Mathf.Clamp01(float.NaN));
        Assert.AreEqual(1f, Mathf.Clamp01(7f));
    }

    [Test]
    public void MinAndMaxOfArrays()
    {
        Assert.AreEqual(0f, Mathf.Min(new float[0]));
        Assert.AreEqual(0, Mathf.Max(new int[0]));
        Assert.AreEqual(1f, Mathf.Min(3f, float.NaN, 1f));
        Assert.IsNaN(Mathf.Min(float.NaN, 1f, 2f));
        Assert.AreEqual(9, Mathf.Max(3, 9, -1));
        Assert.AreEqual(-1, Mathf.Min(3, 9, -1));
    }

    [TestCase(1f, 1.0000005f, true)]
    [TestCase(1f, 1.000002f, false)]
    [TestCase(0f, 1e-38f, true)]
    [TestCase(0f, 1e-37f, false)]
    [TestCase(-1e-38f, 1e-38f, true)]
    [TestCase(1e30f, 1.0000005e30f, true)]
    public void Approximately(float a, float b, bool expected)
    {
        Assert.AreEqual(expected, Mathf.Approximately(a, b));
        Assert.AreEqual(expected, Mathf.Approximately(b, a));
    }

    [Test]
    public void ApproximatelyFloorIsEightTimesTheSmallestNormal()
    {
        // 2^-123: just below it is close, at it is not.
        float floor = BitConverter.Int32BitsToSingle(0x02000000);
        Assert.IsTrue(Mathf.Approximately(0f, BitConverter.Int32BitsToSingle(0x01FFFFFF)));
        Assert.IsFalse(Mathf.Approximately(0f, floor));
    }

    [TestCase(-1f, 360f, 359f)]
    [TestCase(725f, 360f, 5f)]
    [TestCase(3f, 2f, 1f)]
    public void Repeat(float t, float length, float expected)
    {
        Assert.AreEqual(expected, Mathf.Repeat(t, length));
    }

    [Test]
    public void AnglesWrap()
    {
        Assert.AreEqual(-20f, Mathf.DeltaAngle(10f, 350f));
        Assert.AreEqual(180f, Mathf.DeltaAngle(0f, 180f));
        Assert.AreEqual(-180f + 1f, Mathf.DeltaAngle(0f, 181f));
        Assert.AreEqual(1f, Mathf.PingPong(3f, 2f));
        Assert.AreEqual(5f, Mathf.LerpAngle(10f, 350f, 0.25f));
        Assert.AreEqual(5f, Mathf.MoveTowardsAngle(10f, 350f, 5f));
        Assert.IsNaN(Mathf.Repeat(1f, 0f));
    }

    [TestCase(5f, 5f, 7f, 0f)]
    [TestCase(10f, 0f, 2.5f, 0.75f)]
    [TestCase(0f, 10f, -1f, 0f)]
    [TestCase(0f, 10f, 11f, 1f)]
    [TestCase(0f, 10f, 2.5f, 0.25f)]
    [TestCase(10f, 0f, -1f, 1f)]
    [TestCase(float.NaN, 1f, 0.5f, 0f)]
    public void InverseLerp(float from, float to, float value, float expected)
    {
        Assert.AreEqual(expected, Mathf.InverseLerp(from, to, value));
    }

    [Test]
    public void InterpolationClampsT()
    {
        Assert.AreEqual(10f, Mathf.Lerp(0f, 10f, 2f));
        Assert.AreEqual(0f, Mathf.Lerp(0f, 10f, -1f));
        Assert.AreEqual(5f, Mathf.SmoothStep(0f, 10f, 0.5f));
        Assert.AreEqual(10f, Mathf.SmoothStep(0f, 10f, 3f));
    }

    [Test]
    public void MoveTowardsStopsOnTargetAndBacksAwayOnNegativeDelta()
    {
        Assert.AreEqual(10f, Mathf.MoveTowards(0f, 10f, 20f));
        Assert.AreEqual(-1f, Mathf.MoveTowards(0f, 10f, -1f));
        Assert.AreEqual(3f, Mathf.MoveTowards(0f, 10f, 3f));
    }

    [Test]
    public void Gamma()
    {
        Assert.AreEqual(-0.25f, Mathf.Gamma(-0.5f, 1f, 2f));
        Assert.AreEqual(3f, Mathf.Gamma(3f, 1f, 2f));
    }

    [Test]
    public void SmoothDampTreatsZeroSmoothTimeAsTheMinimum()
    {
        float v1 = 1f, v2 = 1f;
        float a = Mathf.SmoothDamp(0f, 10f, ref v1, 0f, 100f, 0.02f);
        float b = Mathf.SmoothDamp(0f, 10f, ref v2, 0.0001f, 100f, 0.02f);
        Assert.AreEqual(Bits(b), Bits(a));
        Assert.AreEqual(Bits(v2), Bits(v1));
    }

    [Test]
    public void SmoothDampLandsOnTheTargetWhenItWouldPassIt()
    {
        float velocity = 100f;
        Assert.AreEqual(1f, Mathf.SmoothDamp(0f, 1f, ref velocity, 1f, float.PositiveInfinity, 0.1f));
        Assert.AreEqual(0f, velocity);
        velocity = -100f;
        Assert.AreEqual(-1f, Mathf.SmoothDamp(0f, -1f, ref velocity, 1f, float.PositiveInfinity, 0.1f));
        Assert.AreEqual(0f, velocity);
    }

    [Test]
    public void SmoothDampFollowsAndLimitsTheSpeed()
    {
        float velocity = 0f;
        float output = Mathf.SmoothDamp(0f, 10f, ref velocity, 1f, 1f, 0.1f);
        Assert.That(output, Is.GreaterThan(0f).And.LessThan(0.1f));
        Assert.That(velocity, Is.GreaterThan(0f));
        float angleVelocity = 0f;
        // 350 degrees is 20 below 10: the angle moves down.
        Assert.That(Mathf.SmoothDampAngle(10f, 350f, ref angleVelocity, 1f, 1000f, 0.1f), Is.LessThan(10f));
    }

    [Test]
    public void TheFrameStepOverloadsUseTheClock()
    {
        float v1 = 0f, v2 = 0f;
        float dt = Time.deltaTime;
        Assert.AreEqual(Bits(Mathf.SmoothDamp(0f, 5f, ref v1, 0.3f, Mathf.Infinity, dt)),
                        Bits(Mathf.SmoothDamp(0f, 5f, ref v2, 0.3f)));
    }

    [TestCase(0, 0, 0, true)]
    [TestCase(1, 1, 1, true)]
    [TestCase(3, 4, 4, false)]
    [TestCase(5, 8, 4, false)]
    [TestCase(6, 8, 8, false)]
    [TestCase(8, 8, 8, true)]
    [TestCase(12, 16, 16, false)]
    [TestCase(17, 32, 16, false)]
    [TestCase(-1, 0, 0, false)]
    public void PowersOfTwo(int value, int next, int closest, bool isPower)
    {
        Assert.AreEqual(next, Mathf.NextPowerOfTwo(value), "next");
        Assert.AreEqual(closest, Mathf.ClosestPowerOfTwo(value), "closest");
        Assert.AreEqual(isPower, Mathf.IsPowerOfTwo(value), "is");
    }

    [Test]
    public void ColourSpaceConversions()
    {
        Assert.AreEqual(0.04045f / 12.92f, Mathf.GammaToLinearSpace(0.04045f));
        Assert.AreEqual(Math.Pow(2.0, 2.4), Mathf.GammaToLinearSpace(2f), 1e-6);
        Assert.AreEqual(0f, Mathf.LinearToGammaSpace(-1f));
        Assert.AreEqual(1f, Mathf.LinearToGammaSpace(1f), 1e-3);
        Assert.AreEqual(0.5f, Mathf.LinearToGammaSpace(Mathf.GammaToLinearSpace(0.5f)), 1e-4);
    }

    [TestCase(0.3f, 0.7f)]
    [TestCase(12.25f, 3.5f)]
    [TestCase(300.1f, 0.01f)]
    [TestCase(0f, 0f)]
    public void PerlinNoiseIsSymmetric(float x, float y)
    {
        float n = Mathf.PerlinNoise(x, y);
        Assert.AreEqual(Bits(n), Bits(Mathf.PerlinNoise(-x, -y)));
        Assert.AreEqual(Bits(n), Bits(Mathf.PerlinNoise(-x, y)));
        Assert.That(n, Is.InRange(-0.1f, 1.1f));
    }

    [Test]
    public void PerlinNoiseVariesOffTheLattice()
    {
        // On lattice points the gradient noise is 0.
        Assert.AreEqual(0.69f / 1.483f, Mathf.PerlinNoise(3f, 7f));
        Assert.AreNotEqual(Mathf.PerlinNoise(0.3f, 0.7f), Mathf.PerlinNoise(0.7f, 0.3f));
        Assert.AreEqual(0.69f / 1.483f, Mathf.PerlinNoise(float.NaN, 1f));
    }

    [Test]
    public void TrigonometryRoundsTheDoubleResult()
    {
        Assert.AreEqual((float)Math.Acos(0.5), Mathf.Acos(0.5f));
        Assert.AreEqual((float)Math.Atan2(1.0, -1.0), Mathf.Atan2(1f, -1f));
        Assert.AreEqual(3f, Mathf.Log(8f, 2f));
        Assert.AreEqual(2f, Mathf.Log10(100f));
    }
}
