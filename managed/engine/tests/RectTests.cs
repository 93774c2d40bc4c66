using System;
using KavraEngine;
using NUnit.Framework;

// Rectangles: half-open containment, inverted rectangles, edge setters that
// keep the opposite edge, exact equality and the hash's field order.
[TestFixture]
public class RectTests
{
    static void AreSame(Rect expected, Rect actual)
    {
        Assert.IsTrue(expected.Equals(actual), "expected " + expected.ToString("R") + ", got " + actual.ToString("R"));
    }

    [TestCase(0f, 0f, true)]
    [TestCase(10f, 5f, false)]
    [TestCase(5f, 10f, false)]
    [TestCase(9.999f, 9.999f, true)]
    [TestCase(-0.001f, 5f, false)]
    [TestCase(float.NaN, 5f, false)]
    public void ContainsIsHalfOpen(float x, float y, bool expected)
    {
        Rect r = new Rect(0f, 0f, 10f, 10f);
        Assert.AreEqual(expected, r.Contains(new Vector2(x, y)));
        Assert.AreEqual(expected, r.Contains(new Vector3(x, y, 99f)));
        Assert.AreEqual(expected, r.Contains(new Vector3(x, y, 0f), true));
    }

    // Width -10 at x = 0: the edge at x is inside, the one at x + width outside.
    [TestCase(-5f, 5f, false, true)]
    [TestCase(0f, 5f, false, true)]
    [TestCase(-10f, 5f, false, false)]
    [TestCase(5f, 5f, false, false)]
    [TestCase(-5f, 10f, false, false)]
    public void ContainsOfAnInvertedRect(float x, float y, bool plain, bool allowInverse)
    {
        Rect r = new Rect(0f, 0f, -10f, 10f);
        Assert.AreEqual(plain, r.Contains(new Vector2(x, y)), "plain");
        Assert.AreEqual(plain, r.Contains(new Vector3(x, y, 0f), false), "without inversion");
        Assert.AreEqual(allowInverse, r.Contains(new Vector3(x, y, 0f), true), "with inversion");
    }

    [Test]
    public void ContainsOfARectInvertedOnBothAxes()
    {
        Rect r = new Rect(0f, 0f, -10f, -10f);
        Assert.IsTrue(r.Contains(new Vector3(-5f, -5f, 0f), true));
        Assert.IsTrue(r.Contains(new Vector3(0f, 0f, 0f), true));
        Assert.IsFalse(r.Contains(new Vector3(-5f, -10f, 0f), true));
        Assert.IsFalse(new Rect(0f, 0f, float.NaN, 10f).Contains(new Vector3(0f, 5f, 0f), true));
    }

    [Test]
    public void Overlaps()
    {
        Rect a = new Rect(0f, 0f, 10f, 10f);
        Assert.IsFalse(a.Overlaps(new Rect(10f, 0f, 10f, 10f)));
        Assert.IsTrue(a.Overlaps(new Rect(9f, 0f, 10f, 10f)));
        Assert.IsFalse(a.Overlaps(new Rect(0f, 10f, 10f, 10f)));
        Rect inverted = new Rect(0f, 0f, -10f, 10f);
        Rect b = new Rect(-5f, 0f, 10f, 10f);
        Assert.IsFalse(inverted.Overlaps(b));
        Assert.IsFalse(inverted.Overlaps(b, false));
        Assert.IsTrue(inverted.Overlaps(b, true));
        Assert.IsTrue(b.Overlaps(inverted, true));
    }

    [Test]
    public void EdgeSettersKeepTheOppositeEdge()
    {
        Rect r = new Rect(0f, 0f, 10f, 10f);
        r.xMin = 2f;
        AreSame(new Rect(2f, 0f, 8f, 10f), r);
        r.xMax = 4f;
        AreSame(new Rect(2f, 0f, 2f, 10f), r);
        r.yMin = -5f;
        AreSame(new Rect(2f, -5f, 2f, 15f), r);
        r.yMax = 0f;
        AreSame(new Rect(2f, -5f, 2f, 5f), r);
        r.min = new Vector2(0f, 0f);
        AreSame(new Rect(0f, 0f, 4f, 0f), r);
        r.max = new Vector2(3f, 3f);
        AreSame(new Rect(0f, 0f, 3f, 3f), r);

        Rect c = new Rect(0f, 0f, 10f, 10f);
        c.center = new Vector2(0f, 0f);
        AreSame(new Rect(-5f, -5f, 10f, 10f), c);
        Assert.IsTrue(new Vector2(0f, 0f).Equals(c.center));
        c.position = new Vector2(1f, 2f);
        c.size = new Vector2(3f, 4f);
        AreSame(new Rect(1f, 2f, 3f, 4f), c);
        Assert.AreEqual(4f, c.right);
        Assert.AreEqual(6f, c.bottom);
        Assert.AreEqual(1f, c.left);
        Assert.AreEqual(2f, c.top);
    }

    [Test]
    public void XMinSetterRoundsOnce()
    {
        // (width + x) - v in double: 2^24 + 1 - 2^24 keeps the 1.
        Rect r = new Rect(16777216f, 0f, 1f, 1f);
        r.xMin = 16777216f;
        Assert.AreEqual(1f, r.width);
    }

    [Test]
    public void Construction()
    {
        AreSame(new Rect(1f, 2f, 3f, 6f), Rect.MinMaxRect(1f, 2f, 4f, 8f));
        Rect source = new Rect(1f, 2f, 3f, 4f);
        AreSame(source, new Rect(source));
        source.Set(5f, 6f, 7f, 8f);
        AreSame(new Rect(5f, 6f, 7f, 8f), source);
    }

    [Test]
    public void NormalisedMappingsClamp()
    {
        Rect r = new Rect(0f, 0f, 10f, 20f);
        Assert.IsTrue(new Vector2(0.5f, 1f).Equals(Rect.PointToNormalized(r, new Vector2(5f, 30f))));
        Assert.IsTrue(new Vector2(10f, 0f).Equals(Rect.NormalizedToPoint(r, new Vector2(2f, -1f))));
        Assert.IsTrue(new Vector2(0f, 0f).Equals(Rect.PointToNormalized(new Rect(3f, 3f, 0f, 0f), new Vector2(5f, 5f))));
    }

    [Test]
    public void EqualityIsExact()
    {
        Rect a = new Rect(0f, 0f, float.NaN, 1f);
        Rect b = new Rect(0f, 0f, float.NaN, 1f);
        Assert.IsFalse(a == b);
        Assert.IsTrue(a != b);
        Assert.IsTrue(a.Equals(b));
        Assert.IsTrue(new Rect(0f, 0f, 1f, 1f) == new Rect(-0f, 0f, 1f, 1f));
        Assert.IsFalse(new Rect(0f, 0f, 1f, 1f) == new Rect(0f, 0f, 1f, 1.000001f));
        Assert.IsFalse(a.Equals(new Vector4(0f, 0f, float.NaN, 1f)));
    }

    [TestCase(1f, 0f, 0f, 0f, 0x3F800000)]
    [TestCase(0f, 0f, 1f, 0f, unchecked((int)0xFE000000))]
    [TestCase(0f, 1f, 0f, 0f, 0x0FE00000)]
    [TestCase(0f, 0f, 0f, 1f, 0x1FC00000)]
    public void HashTakesXWidthYHeight(float x, float y, float width, float height, int expected)
    {
        Assert.AreEqual(expected, new Rect(x, y, width, height).GetHashCode());
    }

    [Test]
    public void TextForms()
    {
        Assert.AreEqual("(x:1.00, y:2.00, width:3.00, height:4.50)", new Rect(1f, 2f, 3f, 4.5f).ToString());
        Assert.AreEqual("(x:1, y:2, width:3, height:4.5)", new Rect(1f, 2f, 3f, 4.5f).ToString("G"));
    }
}
