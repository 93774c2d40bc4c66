using System;
using KavraEngine;
using NUnit.Framework;

// Float and byte colours: conversions that truncate, the approximate ==
// against the exact Equals, and the constants' bit patterns.
[TestFixture]
public class ColorTests
{
    static int Bits(float f) { return BitConverter.SingleToInt32Bits(f); }

    static void AreSame(Color expected, Color actual)
    {
        Assert.IsTrue(expected.Equals(actual), "expected " + expected.ToString("R") + ", got " + actual.ToString("R"));
    }

    [Test]
    public void ToBytesTruncatesAfterClamping()
    {
        Color32 c = new Color(1f, 0.5f, 0f, 2f);
        Assert.AreEqual(new Color32(255, 127, 0, 255), c);
        AreSame(new Color(1f, 0.49803922f, 0f, 1f), c);
        Assert.AreEqual(new Color32(254, 0, 0, 0), (Color32)new Color(0.999f, -3f, float.NaN, float.NegativeInfinity));
        Color back = new Color32(128, 255, 0, 1);
        Assert.AreEqual(0.5019608f, back.r);
        Assert.AreEqual(1f, back.g);
    }

    [TestCase(0.5f, 127)]
    [TestCase(2f, 255)]
    [TestCase(-1f, 0)]
    [TestCase(float.NaN, 0)]
    public void ByteLerpFromBlackToWhite(float t, int expected)
    {
        byte e = (byte)expected;
        Assert.AreEqual(new Color32(e, e, e, e),
                        Color32.Lerp(new Color32(0, 0, 0, 0), new Color32(255, 255, 255, 255), t));
    }

    [Test]
    public void ByteLerpDownwards()
    {
        Assert.AreEqual(150, Color32.Lerp(new Color32(200, 0, 0, 0), new Color32(100, 0, 0, 0), 0.5f).r);
    }

    [Test]
    public void GrayscaleOfWhiteIsExactlyOne()
    {
        // The three widened constants sum to 1.0000000075: one rounding gives 1.
        Assert.AreEqual(1f, Color.white.grayscale);
        Assert.AreEqual(0f, Color.black.grayscale);
    }

    [Test]
    public void Constants()
    {
        Assert.AreEqual(0x3F6BEBEC, Bits(Color.yellow.g));
        Assert.AreEqual(0x3C808081, Bits(Color.yellow.b));
        AreSame(new Color(0.5f, 0.5f, 0.5f, 1f), Color.grey);
        AreSame(Color.grey, Color.gray);
        AreSame(new Color(0f, 0f, 0f, 0f), Color.clear);
        AreSame(new Color(1f, 0f, 1f, 1f), Color.magenta);
        Assert.AreEqual(1f, new Color(0.1f, 0.2f, 0.3f).a);
    }

    [Test]
    public void Arithmetic()
    {
        Color white = Color.white;
        AreSame(new Color(0.5f, 0.5f, 0.5f, 1f), white.MultipliedRGB(0.5f));
        AreSame(new Color(0.5f, 0.5f, 0.5f, 0.5f), white * 0.5f);
        AreSame(new Color(1f, 1f, 1f, 0.25f), white.MultipliedAlpha(0.25f));
        AreSame(new Color(0.5f, 0f, 1f, 1f), white.MultipliedRGB(new Color(0.5f, 0f, 1f, 0f)));
        AreSame(new Color(2f, 2f, 2f, 2f), white + white);
        AreSame(new Color(0.5f, 0.5f, 0.5f, 0.5f), white / 2f);
        AreSame(new Color(0.25f, 0f, 0f, 1f), new Color(0.5f, 0f, 0f, 1f) * new Color(0.5f, 1f, 1f, 1f));
        AreSame(white, Color.Lerp(white, Color.clear, -1f));
        AreSame(Color.clear, Color.Lerp(white, Color.clear, 3f));
    }

    [Test]
    public void EqualityOperatorIsApproximate()
    {
        Color a = new Color(1f, 1f, 1f, 1f), b = new Color(1f, 1f, 1f, 1.000001f);
        Assert.IsTrue(a == b);
        Assert.IsFalse(a != b);
        Assert.IsFalse(a.Equals(b));
        Color nan = new Color(float.NaN, 0f, 0f, 0f), nan2 = nan;
        Assert.IsFalse(nan == nan2);
        Assert.IsFalse(nan != nan2);
        Assert.IsTrue(nan.Equals(new Color(float.NaN, 0f, 0f, 0f)));
        Assert.IsFalse(a.Equals(new Vector4(1f, 1f, 1f, 1f)));
    }

    [Test]
    public void IndexerAndHash()
    {
        Color c = new Color(0f, 0f, 0f, 0f);
        c[3] = 1f;
        Assert.AreEqual(1f, c.a);
        Assert.Throws<IndexOutOfRangeException>(() => { float f = c[4]; });
        Assert.Throws<IndexOutOfRangeException>(() => { c[-1] = 1f; });
        Assert.AreEqual(new Vector4(0f, 0f, 0f, 1f).GetHashCode(), c.GetHashCode());
        Assert.AreEqual(0x1FC00000, c.GetHashCode());
    }

    [Test]
    public void TextForms()
    {
        Assert.AreEqual("RGBA(1.000, 0.500, 0.000, 1.000)", new Color(1f, 0.5f, 0f, 1f).ToString());
        Assert.AreEqual("RGBA(1, 0.5, 0, 1)", new Color(1f, 0.5f, 0f, 1f).ToString("G"));
        Assert.AreEqual("RGBA(255, 127, 0, 1)", new Color32(255, 127, 0, 1).ToString());
        Assert.AreEqual("RGBA(FF, 7F, 00, 01)", new Color32(255, 127, 0, 1).ToString("X2"));
    }

    [Test]
    public void ColourSpacesTouchOnlyRGB()
    {
        Color c = new Color(0.5f, 0.04045f, 2f, 0.5f);
        Color linear = c.linear;
        Assert.AreEqual(Mathf.GammaToLinearSpace(0.5f), linear.r);
        Assert.AreEqual(0.04045f / 12.92f, linear.g);
        Assert.AreEqual(0.5f, linear.a);
        Assert.AreEqual(0.5f, linear.gamma.r, 1e-4);
        Assert.AreEqual(0.5f, linear.gamma.a);
    }
}
