using System;
using KavraEngine;
using NUnit.Framework;

// Vector2, Vector3 and Vector4: double evaluation, the two equalities, the
// hashes, normalisation thresholds, and the engine's vector operations.
[TestFixture]
public class VectorTests
{
    static int Bits(float f) { return BitConverter.SingleToInt32Bits(f); }

    static void AreNear(Vector3 expected, Vector3 actual, double tolerance)
    {
        Assert.AreEqual(expected.x, actual.x, tolerance, "x of " + actual);
        Assert.AreEqual(expected.y, actual.y, tolerance, "y of " + actual);
        Assert.AreEqual(expected.z, actual.z, tolerance, "z of " + actual);
    }

    static void AreSame(Vector3 expected, Vector3 actual)
    {
        Assert.IsTrue(expected.Equals(actual), "expected " + expected.ToString("R") + ", got " + actual.ToString("R"));
    }

    [Test]
    public void FormulasAreEvaluatedInDouble()
    {
        // Single-precision evaluation gives 0 for both.
        Assert.AreEqual(1f, Vector3.Dot(new Vector3(1e8f, 1f, -1e8f), new Vector3(1f, 1f, 1f)));
        Assert.AreEqual(1f, Vector4.Dot(new Vector4(1e8f, 1f, -1e8f, 0f), new Vector4(1f, 1f, 1f, 1f)));
        Assert.AreEqual(1f, Vector2.Dot(new Vector2(4097f, -4096f), new Vector2(4097f, 4098f)));
        // 4097 * 4097 needs 25 bits: a float product loses the last 1.
        Assert.AreEqual(1f, Vector3.Cross(new Vector3(4097f, 4096f, 0f), new Vector3(4098f, 4097f, 0f)).z);
    }

    [TestCase(0f, 0f, 0f, 0)]
    [TestCase(1f, 0f, 0f, 0x3F800000)]
    [TestCase(0f, 1f, 0f, unchecked((int)0xFE000000))]
    [TestCase(0f, 0f, 1f, 0x0FE00000)]
    [TestCase(-0f, 0f, 0f, unchecked((int)0x80000000))]
    public void Vector3Hash(float x, float y, float z, int expected)
    {
        Assert.AreEqual(expected, new Vector3(x, y, z).GetHashCode());
    }

    [Test]
    public void OtherHashes()
    {
        Assert.AreEqual(0x1FC00000, new Vector4(0f, 0f, 0f, 1f).GetHashCode());
        Assert.AreEqual(unchecked((int)0xFE000000), new Vector4(0f, 1f, 0f, 0f).GetHashCode());
        Assert.AreEqual(unchecked((int)0xFE000000), new Vector2(0f, 1f).GetHashCode());
        Assert.AreEqual(0x3F800000, new Vector2(1f, 0f).GetHashCode());
    }

    [Test]
    public void EqualityOperatorIsApproximate()
    {
        Vector3 zero = Vector3.zero;
        // Squared distances 8.1e-11 and 1e-10; the threshold is 0x2EDBE6FE.
        Assert.IsTrue(zero == new Vector3(0f, 0f, 0.000009f));
        Assert.IsFalse(zero == new Vector3(0f, 0f, 0.00001f));
        Assert.IsTrue(zero != new Vector3(0f, 0f, 0.00001f));
        Assert.IsFalse(zero.Equals(new Vector3(0f, 0f, 0.000009f)));
        Assert.IsTrue(Vector4.zero == new Vector4(0f, 0f, 0f, 0.000009f));
        Assert.IsFalse(Vector4.zero == new Vector4(0f, 0f, 0f, 0.00001f));
        Assert.IsTrue(Vector2.zero == new Vector2(0f, 0.000009f));
        Assert.IsFalse(Vector2.zero == new Vector2(0f, 0.00001f));
        // That squared distance is the threshold itself, one step below 1e-10.
        Assert.AreEqual(0x2EDBE6FE, Bits(new Vector3(0f, 0f, 0.00001f).sqrMagnitude));
        Assert.AreEqual(0x2EDBE6FF, Bits(1e-10f));
    }

    [Test]
    public void NaNMakesBothOperatorsFalseButEqualsTrue()
    {
        Vector3 a = new Vector3(float.NaN, 1f, 2f);
        Vector3 b = new Vector3(float.NaN, 1f, 2f);
        Assert.IsFalse(a == b);
        Assert.IsFalse(a != b);
        Assert.IsTrue(a.Equals(b));
        Assert.IsFalse(a.Equals(null));
        Assert.IsFalse(a.Equals(new Vector4(float.NaN, 1f, 2f, 0f)));
        Assert.IsTrue(new Vector4(float.NaN, 0f, 0f, 0f).Equals(new Vector4(float.NaN, 0f, 0f, 0f)));
    }

    [TestCase(1e-5f, 0f)]
    [TestCase(2e-5f, 1f)]
    [TestCase(0f, 0f)]
    [TestCase(-3f, -1f)]
    [TestCase(float.NaN, 0f)]
    public void NormaliseAtTheThreshold(float x, float expected)
    {
        AreSame(new Vector3(expected, 0f, 0f), Vector3.Normalize(new Vector3(x, 0f, 0f)));
        AreSame(new Vector3(expected, 0f, 0f), new Vector3(x, 0f, 0f).normalized);
        Vector3 inPlace = new Vector3(x, 0f, 0f);
        inPlace.Normalize();
        AreSame(new Vector3(expected, 0f, 0f), inPlace);
        Vector2 v2 = new Vector2(x, 0f);
        v2.Normalize();
        Assert.IsTrue(new Vector2(expected, 0f).Equals(v2));
        Assert.IsTrue(new Vector4(expected, 0f, 0f, 0f).Equals(new Vector4(x, 0f, 0f, 0f).normalized));
    }

    [Test]
    public void NormaliseOfAnInfiniteComponentFollowsIEEE()
    {
        Vector3 n = Vector3.Normalize(new Vector3(float.PositiveInfinity, 1f, 0f));
        Assert.IsNaN(n.x);
        Assert.AreEqual(0f, n.y);
        Assert.IsTrue(new Vector4(0f, 0f, 0f, 1f).Equals(Vector4.Normalize(new Vector4(0f, 0f, 0f, 3f))));
    }

    [Test]
    public void MoveTowards()
    {
        AreSame(new Vector3(10f, 0f, 0f), Vector3.MoveTowards(Vector3.zero, new Vector3(10f, 0f, 0f), 20f));
        AreSame(new Vector3(-1f, 0f, 0f), Vector3.MoveTowards(Vector3.zero, new Vector3(10f, 0f, 0f), -1f));
        AreSame(new Vector3(3f, 0f, 0f), Vector3.MoveTowards(Vector3.zero, new Vector3(10f, 0f, 0f), 3f));
        Assert.IsTrue(new Vector4(0f, 0f, 0f, 10f).Equals(
            Vector4.MoveTowards(Vector4.zero, new Vector4(0f, 0f, 0f, 10f), 20f)));
        Assert.IsTrue(new Vector4(0f, 0f, 0f, -1f).Equals(
            Vector4.MoveTowards(Vector4.zero, new Vector4(0f, 0f, 0f, 10f), -1f)));
        Assert.IsTrue(new Vector2(0f, 2f).Equals(Vector2.MoveTowards(Vector2.zero, new Vector2(0f, 2f), 5f)));
    }

    [Test]
    public void ClampMagnitude()
    {
        AreSame(new Vector3(3f, 4f, 0f), Vector3.ClampMagnitude(new Vector3(3f, 4f, 0f), 5f));
        AreSame(new Vector3(0f, 2f, 0f), Vector3.ClampMagnitude(new Vector3(0f, 10f, 0f), 2f));
        AreSame(new Vector3(0f, 10f, 0f), Vector3.ClampMagnitude(new Vector3(0f, 10f, 0f), float.NaN));
        Assert.IsTrue(new Vector2(2f, 0f).Equals(Vector2.ClampMagnitude(new Vector2(10f, 0f), 2f)));
    }

    [TestCase(1f, 0f, 0f, 0f)]
    [TestCase(-1f, 0f, 0f, 180f)]
    [TestCase(0f, 1f, 0f, 90f)]
    [TestCase(0f, 0f, 0f, 90f)]
    public void AngleFromTheXAxis(float x, float y, float z, float expected)
    {
        Assert.AreEqual(expected, Vector3.Angle(new Vector3(1f, 0f, 0f), new Vector3(x, y, z)), 1e-5);
        Assert.AreEqual(expected * Mathf.Deg2Rad, Vector3.AngleRadians(new Vector3(1f, 0f, 0f), new Vector3(x, y, z)),
                        1e-6);
        Assert.AreEqual(expected, Vector2.Angle(new Vector2(1f, 0f), new Vector2(x, y)), 1e-5);
    }

    [Test]
    public void Projections()
    {
        Vector3 v = new Vector3(3f, 4f, 5f);
        AreSame(Vector3.zero, Vector3.Project(v, Vector3.zero));
        AreSame(v, Vector3.ProjectOnPlane(v, Vector3.zero));
        AreSame(new Vector3(0f, 4f, 0f), Vector3.Project(v, new Vector3(0f, 2f, 0f)));
        AreSame(new Vector3(3f, 0f, 5f), Vector3.ProjectOnPlane(v, new Vector3(0f, 2f, 0f)));
        AreSame(new Vector3(3f, 0f, 5f), Vector3.ExcludeComponent(new Vector3(0f, 2f, 0f), v));
        AreSame(new Vector3(1f, 1f, 0f), Vector3.Reflect(new Vector3(1f, -1f, 0f), Vector3.up));
        Vector4 p = Vector4.Project(new Vector4(1f, 2f, 3f, 4f), Vector4.zero);
        Assert.IsNaN(p.x);
        Assert.IsTrue(new Vector4(0f, 2f, 0f, 0f).Equals(Vector4.Project(new Vector4(1f, 2f, 3f, 4f), new Vector4(0f, 5f, 0f, 0f))));
    }

    [Test]
    public void LerpClampsT()
    {
        Vector3 a = new Vector3(1f, 2f, 3f), b = new Vector3(-4f, 5f, 60f);
        AreSame(b, Vector3.Lerp(a, b, 2f));
        AreSame(a, Vector3.Lerp(a, b, -1f));
        AreSame(new Vector3(-1.5f, 3.5f, 31.5f), Vector3.Lerp(a, b, 0.5f));
        Assert.IsTrue(new Vector2(1f, 2f).Equals(Vector2.Lerp(new Vector2(1f, 2f), new Vector2(3f, 4f), -3f)));
        Assert.IsTrue(new Vector4(3f, 4f, 0f, 1f).Equals(
            Vector4.Lerp(new Vector4(1f, 2f, 0f, 0f), new Vector4(3f, 4f, 0f, 1f), 7f)));
    }

    [Test]
    public void SmoothDamp()
    {
        Vector3 v1 = new Vector3(1f, 0f, 0f), v2 = v1;
        Vector3 a = Vector3.SmoothDamp(Vector3.zero, new Vector3(10f, 0f, 0f), ref v1, 0f, 100f, 0.02f);
        Vector3 b = Vector3.SmoothDamp(Vector3.zero, new Vector3(10f, 0f, 0f), ref v2, 0.0001f, 100f, 0.02f);
        AreSame(b, a);
        AreSame(v2, v1);
        // A step that would pass the target lands on it with no velocity.
        Vector3 velocity = new Vector3(100f, 0f, 0f);
        AreSame(new Vector3(1f, 0f, 0f),
                Vector3.SmoothDamp(Vector3.zero, new Vector3(1f, 0f, 0f), ref velocity, 1f, Mathf.Infinity, 0.1f));
        AreSame(Vector3.zero, velocity);
        Vector2 velocity2 = new Vector2(0f, 100f);
        Assert.IsTrue(new Vector2(0f, 1f).Equals(
            Vector2.SmoothDamp(Vector2.zero, new Vector2(0f, 1f), ref velocity2, 1f, Mathf.Infinity, 0.1f)));
        Assert.IsTrue(Vector2.zero.Equals(velocity2));
    }

    [Test]
    public void IndexersRaiseOutsideTheirRange()
    {
        Vector3 v = new Vector3(1f, 2f, 3f);
        Assert.AreEqual(3f, v[2]);
        Assert.Throws<IndexOutOfRangeException>(() => { float f = v[3]; });
        Assert.Throws<IndexOutOfRangeException>(() => { float f = v[-1]; });
        Assert.Throws<IndexOutOfRangeException>(() => { v[3] = 9f; });
        AreSame(new Vector3(1f, 2f, 3f), v);
        v[1] = 7f;
        Assert.AreEqual(7f, v.y);
        Vector2 v2 = new Vector2(1f, 2f);
        Assert.Throws<IndexOutOfRangeException>(() => { float f = v2[2]; });
        Vector4 v4 = new Vector4(1f, 2f, 3f, 4f);
        Assert.AreEqual(4f, v4[3]);
        Assert.Throws<IndexOutOfRangeException>(() => { float f = v4[4]; });
        Assert.Throws<IndexOutOfRangeException>(() => { float f = v4[-1]; });
    }

    [Test]
    public void Conversions()
    {
        Vector2 dropped = new Vector3(1f, 2f, 3f);
        Assert.IsTrue(new Vector2(1f, 2f).Equals(dropped));
        Vector3 widened = new Vector2(1f, 2f);
        AreSame(new Vector3(1f, 2f, 0f), widened);
        Vector4 four = new Vector3(1f, 2f, 3f);
        Assert.IsTrue(new Vector4(1f, 2f, 3f, 0f).Equals(four));
        Vector3 back = four;
        AreSame(new Vector3(1f, 2f, 3f), back);
        Vector4 fromTwo = new Vector2(5f, 6f);
        Assert.IsTrue(new Vector4(5f, 6f, 0f, 0f).Equals(fromTwo));
    }

    [Test]
    public void MinMaxScaleAndMeasures()
    {
        AreSame(new Vector3(1f, float.NaN, 2f), Vector3.Min(new Vector3(1f, 0f, 5f), new Vector3(3f, float.NaN, 2f)));
        AreSame(new Vector3(3f, 4f, 5f), Vector3.Max(new Vector3(1f, 4f, 5f), new Vector3(3f, 0f, 2f)));
        AreSame(new Vector3(2f, 6f, 12f), Vector3.Scale(new Vector3(1f, 2f, 3f), new Vector3(2f, 3f, 4f)));
        Vector3 s = new Vector3(1f, 2f, 3f);
        s.Scale(new Vector3(2f, 3f, 4f));
        AreSame(new Vector3(2f, 6f, 12f), s);
        Assert.AreEqual(5f, new Vector3(3f, 4f, 0f).magnitude);
        Assert.AreEqual(5f, Vector3.Distance(new Vector3(3f, 4f, 0f), Vector3.zero));
        Assert.AreEqual(5f, Vector2.Distance(new Vector2(3f, 4f), Vector2.zero));
        Assert.AreEqual(5f, Vector4.Distance(new Vector4(0f, 3f, 4f, 0f), Vector4.zero));
        AreSame(new Vector3(0f, 0f, 1f), Vector3.Cross(Vector3.right, Vector3.up));
    }

    [Test]
    public void TextForms()
    {
        Assert.AreEqual("(1.0, 2.5, -3.0)", new Vector3(1f, 2.5f, -3f).ToString());
        Assert.AreEqual("(1.00, 2.50, -3.00)", new Vector3(1f, 2.5f, -3f).ToString("F2"));
        Assert.AreEqual("(1.0, 2.0)", new Vector2(1f, 2f).ToString());
        Assert.AreEqual("(1, 2)", new Vector2(1f, 2f).ToString("G"));
        Assert.AreEqual("(1.0, 2.0, 3.0, 4.0)", new Vector4(1f, 2f, 3f, 4f).ToString());
    }

    // The engine's spherical interpolation, rotation towards and
    // orthonormalisation.
    [Test]
    public void EngineVectorOperations()
    {
        const double h = 0.70710678;
        AreNear(new Vector3((float)h, (float)h, 0f), Vector3.Slerp(Vector3.right, Vector3.up, 0.5f), 1e-6);
        AreNear(Vector3.up, Vector3.Slerp(Vector3.right, Vector3.up, 2f), 1e-6);
        AreNear(new Vector3((float)h, (float)h, 0f),
                Vector3.RotateTowards(Vector3.right, Vector3.up, Mathf.PI / 4f, 0f), 1e-6);
        Vector3 normal = new Vector3(2f, 0f, 0f), tangent = new Vector3(1f, 1f, 0f), binormal = new Vector3(1f, 1f, 0f);
        Vector3.OrthoNormalize(ref normal, ref tangent, ref binormal);
        AreNear(Vector3.right, normal, 1e-6);
        AreNear(Vector3.up, tangent, 1e-6);
        // The binormal lies in their plane: it becomes their cross product.
        AreNear(Vector3.forward, binormal, 1e-6);
        Vector3 n2 = Vector3.zero, t2 = new Vector3(0f, 0f, 3f);
        Vector3.OrthoNormalize(ref n2, ref t2);
        AreNear(Vector3.right, n2, 0);
        AreNear(Vector3.forward, t2, 1e-6);
    }
}
