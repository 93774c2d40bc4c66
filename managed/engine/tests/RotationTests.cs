using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Quaternions and 4x4 matrices: the managed products in double, the two
// equalities and hashes, and the engine's rotation and matrix calls.
[TestFixture]
public class RotationTests
{
    static int Bits(float f) { return BitConverter.SingleToInt32Bits(f); }

    static void AreNear(Vector3 expected, Vector3 actual, double tolerance)
    {
        Assert.AreEqual(expected.x, actual.x, tolerance, "x of " + actual.ToString("R"));
        Assert.AreEqual(expected.y, actual.y, tolerance, "y of " + actual.ToString("R"));
        Assert.AreEqual(expected.z, actual.z, tolerance, "z of " + actual.ToString("R"));
    }

    static void AreNear(Quaternion expected, Quaternion actual, double tolerance)
    {
        for (int i = 0; i < 4; i++)
            Assert.AreEqual(expected[i], actual[i], tolerance, i + " of " + actual.ToString("R"));
    }

    // Unit length, as the engine normalises before decomposing.
    static Quaternion Normalized(Quaternion q)
    {
        float length = Mathf.Sqrt(Quaternion.Dot(q, q));
        return new Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
    }

    static Matrix4x4 FromRows(float[] e)
    {
        Matrix4x4 m = new Matrix4x4();
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m[r, c] = e[r * 4 + c];
        return m;
    }

    // ---- Quaternion, managed

    [Test]
    public void ProductIsEvaluatedInDouble()
    {
        // x = w1 x2 + x1 w2: 4096 * 4098 - 4097 * 4097 is -1; float products give 0.
        Quaternion q = new Quaternion(4097f, 0f, 0f, 4096f) * new Quaternion(4098f, 0f, 0f, -4097f);
        Assert.AreEqual(-1f, q.x);
    }

    [Test]
    public void IdentityLeavesPointsAndRotationsExactly()
    {
        Vector3 p = new Vector3(1.1f, -2.3e7f, 3.3e-9f);
        Assert.IsTrue(p.Equals(Quaternion.identity * p));
        Quaternion q = new Quaternion(0.1f, -0.2f, 0.3f, 0.9f);
        Assert.IsTrue(q.Equals(Quaternion.identity * q));
        Assert.IsTrue(q.Equals(q * Quaternion.identity));
    }

    [Test]
    public void RotatingAPoint()
    {
        AreNear(Vector3.right, new Quaternion(0f, 0.70710677f, 0f, 0.70710677f) * Vector3.forward, 1e-6);
        // Not normalised first: (0, 0, 1, 1) is a quarter turn about z of length
        // sqrt(2), and it also scales and shears.
        Assert.IsTrue(new Vector3(-1f, 2f, 0f).Equals(new Quaternion(0f, 0f, 1f, 1f) * Vector3.right));
    }

    [Test]
    public void EqualityIsOnTheDotProduct()
    {
        Quaternion q = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
        Quaternion negated = new Quaternion(-0.5f, -0.5f, -0.5f, -0.5f);
        Assert.IsFalse(q == negated);
        Assert.IsTrue(q != negated);
        Assert.AreEqual(0f, Quaternion.Angle(q, negated));
        // A tenth of a degree: the dot product is about 0.9999996.
        float half = 0.1f * Mathf.Deg2Rad / 2f;
        Quaternion small = new Quaternion(Mathf.Sin(half), 0f, 0f, Mathf.Cos(half));
        Assert.IsTrue(Quaternion.identity == small);
        Assert.IsFalse(small.Equals(Quaternion.identity));
        Quaternion nan = new Quaternion(float.NaN, 0f, 0f, 1f), nan2 = nan;
        Assert.IsFalse(nan == nan2);
        Assert.IsFalse(nan != nan2);
        Assert.IsTrue(nan.Equals(new Quaternion(float.NaN, 0f, 0f, 1f)));
    }

    [Test]
    public void AngleBetweenRotations()
    {
        Quaternion quarter = new Quaternion(0f, 0.70710677f, 0f, 0.70710677f);
        Assert.AreEqual(90f, Quaternion.Angle(Quaternion.identity, quarter), 1e-4);
        // Its dot product with itself is one step below 1: acos magnifies that.
        Assert.AreEqual(0f, Quaternion.Angle(quarter, quarter), 0.1);
        Assert.AreEqual(0f, Quaternion.Angle(new Quaternion(0f, 0.6f, 0f, 0.8f), new Quaternion(0f, 0.6f, 0f, 0.8f)));
    }

    [Test]
    public void IndexerAndHash()
    {
        Quaternion q = new Quaternion(1f, 2f, 3f, 4f);
        Assert.AreEqual(4f, q[3]);
        Assert.Throws<IndexOutOfRangeException>(() => { float f = q[4]; });
        Assert.Throws<IndexOutOfRangeException>(() => { q[-1] = 0f; });
        Assert.AreEqual(0x1FC00000, Quaternion.identity.GetHashCode());
        Assert.AreEqual("(1.0, 2.0, 3.0, 4.0)", q.ToString());
        Assert.AreEqual("(1, 2, 3, 4)", q.ToString("G"));
    }

    // ---- Quaternion, engine

    [Test]
    public void EulerOfAQuarterTurnAboutX()
    {
        Vector3 euler = Quaternion.AngleAxis(90f, Vector3.right).ToEulerRad();
        Assert.AreEqual(Bits(1.5707964f), Bits(euler.x));
        Assert.AreEqual(0f, euler.y);
        Assert.AreEqual(0f, euler.z);
        Assert.AreEqual(Bits(4.712389f), Bits(Quaternion.AngleAxis(-90f, Vector3.right).ToEulerRad().x));
    }

    [Test]
    public void NegativeAnglesWrapIntoOneTurn()
    {
        Vector3 euler = Quaternion.AngleAxis(-10f, Vector3.forward).ToEulerRad();
        Assert.AreEqual(2.0 * Math.PI - 10.0 * Math.PI / 180.0, euler.z, 1e-5);
        Assert.AreEqual(350f, Quaternion.Euler(0f, 0f, -10f).eulerAngles.z, 1e-3);
    }

    [Test]
    public void EulerRoundTripStaysInOneTurn()
    {
        System.Random random = new System.Random(1234);
        for (int i = 0; i < 200; i++)
        {
            Quaternion q = new Quaternion((float)(random.NextDouble() * 2 - 1), (float)(random.NextDouble() * 2 - 1),
                                          (float)(random.NextDouble() * 2 - 1), (float)(random.NextDouble() * 2 - 1));
            Vector3 euler = q.ToEulerRad();
            for (int axis = 0; axis < 3; axis++)
                Assert.That(euler[axis], Is.InRange(-0.0001f, 6.2830853f), "axis " + axis + " of " + q.ToString("R"));
            // Near the poles x is taken as a quarter turn: up to 2.6 degrees off.
            bool gimbal = Math.Abs(Math.Cos(euler.x)) < 0.05;
            if (!gimbal)
                Assert.AreEqual(0f, Quaternion.Angle(Normalized(q), Quaternion.EulerRad(euler)), 0.1);
        }
    }

    // The engine's Euler angles (radians) stand for Ry(y) * Rx(x) * Rz(z):
    // the managed product of the three axis rotations, and back.
    [Test]
    public void EngineEulerConventionMatchesTheManagedProduct()
    {
        System.Random random = new System.Random(42);
        for (int i = 0; i < 100; i++)
        {
            // Away from the two gimbal poles, so that the angles come back.
            float x = (float)(random.NextDouble() * 2.8 - 1.4);
            float y = (float)(random.NextDouble() * 2 * Math.PI);
            float z = (float)(random.NextDouble() * 2 * Math.PI);
            Quaternion qx = new Quaternion(Mathf.Sin(x / 2f), 0f, 0f, Mathf.Cos(x / 2f));
            Quaternion qy = new Quaternion(0f, Mathf.Sin(y / 2f), 0f, Mathf.Cos(y / 2f));
            Quaternion qz = new Quaternion(0f, 0f, Mathf.Sin(z / 2f), Mathf.Cos(z / 2f));
            Quaternion managed = qy * qx * qz;
            Quaternion native = Quaternion.EulerRad(x, y, z);
            AreNear(managed, native, 2e-6);
            // Applied to a vector: z first, then x, then y.
            Vector3 v = new Vector3(0.3f, -0.5f, 0.8f);
            AreNear(qy * (qx * (qz * v)), native * v, 2e-6);
            Vector3 back = managed.ToEulerRad();
            Assert.AreEqual(0.0, Mathf.DeltaAngle(Mathf.Rad2Deg * x, Mathf.Rad2Deg * back.x), 1e-3, "x");
            Assert.AreEqual(0.0, Mathf.DeltaAngle(Mathf.Rad2Deg * y, Mathf.Rad2Deg * back.y), 1e-3, "y");
            Assert.AreEqual(0.0, Mathf.DeltaAngle(Mathf.Rad2Deg * z, Mathf.Rad2Deg * back.z), 1e-3, "z");
        }
    }

    [Test]
    public void DegreeFormsConvertOnce()
    {
        Quaternion q = Quaternion.Euler(30f, 60f, 90f);
        AreNear(new Vector3(30f, 60f, 90f), q.eulerAngles, 2e-3);
        Quaternion set = Quaternion.identity;
        set.eulerAngles = new Vector3(30f, 60f, 90f);
        Assert.IsTrue(q.Equals(set));
        Assert.IsTrue(q.Equals(Quaternion.Euler(new Vector3(30f, 60f, 90f))));
        AreNear(Vector3.right, Quaternion.Euler(0f, 90f, 0f) * Vector3.forward, 1e-6);
    }

    [Test]
    public void AngleAndAxis()
    {
        float angle;
        Vector3 axis;
        Quaternion.identity.ToAngleAxis(out angle, out axis);
        Assert.AreEqual(0f, angle);
        Assert.IsTrue(Vector3.right.Equals(axis));
        Quaternion.AngleAxis(60f, new Vector3(0f, 0f, 5f)).ToAngleAxis(out angle, out axis);
        Assert.AreEqual(60f, angle, 1e-4);
        AreNear(Vector3.forward, axis, 1e-6);
        // A full turn (w = -1) has no axis to divide out.
        new Quaternion(0f, 0f, 0f, -1f).ToAxisAngleRad(out axis, out angle);
        Assert.IsTrue(Vector3.right.Equals(axis));
        AreNear(new Quaternion(0f, 0f, 0.5f, 0.8660254f), Quaternion.AxisAngle(Vector3.forward, Mathf.PI / 3f), 1e-6);
        Assert.IsTrue(Quaternion.identity.Equals(Quaternion.AngleAxis(45f, Vector3.zero)));
    }

    [Test]
    public void InverseIsTheConjugate()
    {
        Assert.IsTrue(new Quaternion(0f, 0f, 0f, 2f).Equals(Quaternion.Inverse(new Quaternion(0f, 0f, 0f, 2f))));
        Assert.IsTrue(new Quaternion(-1f, 2f, -3f, 4f).Equals(Quaternion.Inverse(new Quaternion(1f, -2f, 3f, 4f))));
    }

    [Test]
    public void DirectionsAndLookRotation()
    {
        AreNear(Vector3.up, Quaternion.FromToRotation(Vector3.right, Vector3.up) * Vector3.right, 1e-6);
        Assert.IsTrue(Quaternion.identity.Equals(Quaternion.FromToRotation(Vector3.zero, Vector3.up)));
        AreNear(Vector3.right, Quaternion.LookRotation(Vector3.right) * Vector3.forward, 1e-6);
        // Forward along up: the plain turn of (0, 0, 1) onto forward.
        Quaternion up = Quaternion.LookRotation(Vector3.up, Vector3.up);
        AreNear(Vector3.up, up * Vector3.forward, 1e-6);
        Assert.IsTrue(up == Quaternion.FromToRotation(Vector3.forward, Vector3.up));
        Quaternion set = new Quaternion();
        set.SetLookRotation(Vector3.right);
        Assert.IsTrue(set.Equals(Quaternion.LookRotation(Vector3.right)));
    }

    [Test]
    public void LookRotationOfZeroLogsAndGivesTheIdentity()
    {
        TestLog.Begin();
        Quaternion q = Quaternion.LookRotation(Vector3.zero);
        TestLog.End();
        Assert.IsTrue(Quaternion.identity.Equals(q));
        CollectionAssert.AreEqual(new[] { "Look rotation viewing vector is zero" }, TestLog.Messages());
        Assert.AreEqual(0, TestLog.Modes()[0] & 1, "not an error");
    }

    [Test]
    public void Interpolation()
    {
        Quaternion a = Quaternion.identity, b = Quaternion.AngleAxis(90f, Vector3.up);
        Assert.AreEqual(45f, Quaternion.Angle(a, Quaternion.Slerp(a, b, 0.5f)), 1e-3);
        Assert.IsTrue(b == Quaternion.Slerp(a, b, 2f));
        Assert.AreEqual(180f, Quaternion.Angle(a, Quaternion.UnclampedSlerp(a, b, 2f)), 0.05);
        Quaternion lerp = Quaternion.Lerp(a, b, 0.5f);
        Assert.AreEqual(1f, Quaternion.Dot(lerp, lerp), 1e-6);
        // The shorter arc: -b is the same rotation.
        Quaternion negated = new Quaternion(-b.x, -b.y, -b.z, -b.w);
        Assert.AreEqual(45f, Quaternion.Angle(a, Quaternion.Lerp(a, negated, 0.5f)), 1e-3);
        Assert.IsTrue(a == Quaternion.Lerp(a, b, -1f));
    }

    [Test]
    public void RotateTowards()
    {
        Quaternion a = Quaternion.identity, b = Quaternion.AngleAxis(90f, Vector3.up);
        // Its dot product with itself is exactly 1: the angle is 0.
        Quaternion exact = new Quaternion(0f, 0.6f, 0f, 0.8f);
        Assert.IsTrue(exact.Equals(Quaternion.RotateTowards(exact, exact, 10f)));
        Assert.AreEqual(10f, Quaternion.Angle(a, Quaternion.RotateTowards(a, b, 10f)), 1e-3);
        Assert.IsTrue(Quaternion.UnclampedSlerp(a, b, 1f).Equals(Quaternion.RotateTowards(a, b, 500f)));
        Assert.AreEqual(10f, Quaternion.Angle(a, Quaternion.RotateTowards(a, b, -10f)), 1e-3);
    }

    // ---- Matrix4x4, managed

    [Test]
    public void ElementAccessIsColumnMajor()
    {
        Matrix4x4 m = new Matrix4x4();
        for (int i = 0; i < 16; i++)
            m[i] = i;
        Assert.AreEqual(9f, m[1, 2]);
        Assert.AreEqual(9f, m.m12);
        Assert.AreEqual(4f, m[4, 0]);
        Assert.AreEqual(4f, m.m01);
        Assert.Throws<IndexOutOfRangeException>(() => { float f = m[16]; });
        Assert.Throws<IndexOutOfRangeException>(() => { float f = m[-1]; });
        Assert.Throws<IndexOutOfRangeException>(() => { m[0, 4] = 1f; });
        Assert.AreEqual(15f, m.m33);
        Assert.IsTrue(new Vector4(1f, 5f, 9f, 13f).Equals(m.GetRow(1)));
        Assert.IsTrue(new Vector4(4f, 5f, 6f, 7f).Equals(m.GetColumn(1)));
        m.SetRow(0, new Vector4(-1f, -2f, -3f, -4f));
        m.SetColumn(3, new Vector4(7f, 7f, 7f, 7f));
        Assert.IsTrue(new Vector4(-1f, -2f, -3f, 7f).Equals(m.GetRow(0)));
    }

    [Test]
    public void Hash()
    {
        Assert.AreEqual(0, Matrix4x4.zero.GetHashCode());
        Matrix4x4 m = Matrix4x4.zero;
        m.m00 = 1f;
        Assert.AreEqual(0x3F800000, m.GetHashCode());
    }

    [Test]
    public void EqualityOperatorIsApproximate()
    {
        Matrix4x4 a = Matrix4x4.identity, b = Matrix4x4.identity;
        b.m23 = 1e-6f;
        Assert.IsTrue(a == b);
        Assert.IsFalse(a != b);
        Assert.IsFalse(a.Equals(b));
        a.m12 = float.NaN;
        b = a;
        Assert.IsTrue(a.Equals(b));
        Assert.IsFalse(a == b);
    }

    [Test]
    public void PointTransforms()
    {
        Matrix4x4 m = FromRows(new float[] { 1, 0, 0, 5, 0, 2, 0, 6, 0, 0, 3, 7, 0, 0, 0, 2 });
        Vector3 p = new Vector3(1f, 1f, 1f);
        Assert.IsTrue(new Vector3(3f, 4f, 5f).Equals(m.MultiplyPoint(p)));
        Assert.IsTrue(new Vector3(6f, 8f, 10f).Equals(m.MultiplyPoint3x4(p)));
        Assert.IsTrue(new Vector3(1f, 2f, 3f).Equals(m.MultiplyVector(p)));
        Assert.IsTrue(new Vector4(6f, 8f, 10f, 2f).Equals(m * new Vector4(1f, 1f, 1f, 1f)));
        Vector3 atInfinity = FromRows(new float[] { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0 }).MultiplyPoint(p);
        Assert.IsTrue(float.IsPositiveInfinity(atInfinity.x));
    }

    [Test]
    public void ProductAppliesTheRightHandSideFirst()
    {
        Vector3 t = new Vector3(10f, 20f, 30f);
        Matrix4x4 m = Matrix4x4.TRS(t, Quaternion.identity, Vector3.one) * Matrix4x4.Scale(new Vector3(2f, 2f, 2f));
        Assert.IsTrue(new Vector3(12f, 20f, 30f).Equals(m.MultiplyPoint3x4(new Vector3(1f, 0f, 0f))));
        Matrix4x4 product = FromRows(new float[] { 4097, 4096, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }) *
                            FromRows(new float[] { 4097, 0, 0, 0, -4098, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 });
        // 4097 * 4097 - 4096 * 4098, evaluated in double.
        Assert.AreEqual(1f, product.m00);
    }

    // ---- Matrix4x4, engine

    [Test]
    public void Inversion()
    {
        Assert.IsTrue(Matrix4x4.zero.Equals(Matrix4x4.Inverse(Matrix4x4.zero)));
        Assert.IsTrue(Matrix4x4.zero.Equals(Matrix4x4.zero.inverse));
        Matrix4x4 dest;
        Assert.IsFalse(Matrix4x4.Invert(Matrix4x4.zero, out dest));
        Assert.IsTrue(Matrix4x4.zero.Equals(dest));
        Matrix4x4 zeroColumn = Matrix4x4.identity;
        zeroColumn.SetColumn(2, Vector4.zero);
        Assert.IsFalse(Matrix4x4.Invert(zeroColumn, out dest));
        Assert.IsTrue(Matrix4x4.zero.Equals(dest));
        Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.Euler(10f, 20f, 30f), new Vector3(2f, 3f, 4f));
        Assert.IsTrue(Matrix4x4.Invert(trs, out dest));
        Assert.IsTrue(Matrix4x4.identity == trs * dest);
        Assert.IsTrue(Matrix4x4.identity == trs.inverse * trs);
    }

    [Test]
    public void TransposeSwapsRowsAndColumns()
    {
        Matrix4x4 m = new Matrix4x4();
        for (int i = 0; i < 16; i++)
            m[i] = i;
        Matrix4x4 t = m.transpose;
        Assert.IsTrue(m.GetRow(2).Equals(t.GetColumn(2)));
        Assert.IsTrue(m.Equals(Matrix4x4.Transpose(t)));
    }

    [TestCase(0.000009f, true)]
    [TestCase(0.00001f, false)]
    [TestCase(float.NaN, false)]
    public void IsIdentityWithinTheTolerance(float offDiagonal, bool expected)
    {
        Matrix4x4 m = Matrix4x4.identity;
        m.m21 = offDiagonal;
        Assert.AreEqual(expected, m.isIdentity);
    }

    [Test]
    public void TRS()
    {
        Matrix4x4 m = Matrix4x4.TRS(new Vector3(1f, 2f, 3f), Quaternion.AngleAxis(90f, Vector3.up), new Vector3(2f, 3f, 4f));
        // Scale, then rotate (x to -z), then translate.
        AreNear(new Vector3(1f, 2f, 1f), m.MultiplyPoint3x4(Vector3.right), 1e-6);
        AreNear(new Vector3(5f, 2f, 3f), m.MultiplyPoint3x4(Vector3.forward), 1e-6);
        Assert.IsTrue(new Vector4(0f, 0f, 0f, 1f).Equals(m.GetRow(3)));
        Matrix4x4 set = new Matrix4x4();
        set.SetTRS(new Vector3(1f, 2f, 3f), Quaternion.AngleAxis(90f, Vector3.up), new Vector3(2f, 3f, 4f));
        Assert.IsTrue(m.Equals(set));
    }

    [Test]
    public void Projections()
    {
        Matrix4x4 o = Matrix4x4.Ortho(-2f, 2f, -1f, 1f, 0.5f, 10.5f);
        Assert.AreEqual(0.5f, o.m00);
        Assert.AreEqual(1f, o.m11);
        Assert.AreEqual(-0.2f, o.m22, 1e-7);
        Assert.AreEqual(-1.1f, o.m23, 1e-6);
        Assert.AreEqual(0f, o.m03);
        Assert.AreEqual(1f, o.m33);
        Matrix4x4 p = Matrix4x4.Perspective(90f, 2f, 1f, 3f);
        Assert.AreEqual(0.5f, p.m00, 1e-6);
        Assert.AreEqual(1f, p.m11, 1e-6);
        Assert.AreEqual(-2f, p.m22, 1e-6);
        Assert.AreEqual(-3f, p.m23, 1e-6);
        Assert.AreEqual(-1f, p.m32);
        Assert.AreEqual(0f, p.m33);
    }

    [Test]
    public void TextForms()
    {
        Assert.AreEqual("1.00000\t0.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\t0.00000\n" +
                        "0.00000\t0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t0.00000\t1.00000\n",
                        Matrix4x4.identity.ToString());
        Matrix4x4 m = Matrix4x4.zero;
        m.m01 = 2f;
        Assert.AreEqual("0\t2\t0\t0\n0\t0\t0\t0\n0\t0\t0\t0\n0\t0\t0\t0\n", m.ToString("G"));
    }
}
