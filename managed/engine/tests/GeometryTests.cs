using System;
using KavraEngine;
using NUnit.Framework;

// Boxes, rays and planes.
[TestFixture]
public class GeometryTests
{
    static void AreSame(Vector3 expected, Vector3 actual)
    {
        Assert.IsTrue(expected.Equals(actual), "expected " + expected.ToString("R") + ", got " + actual.ToString("R"));
    }

    static Bounds UnitBox(float x)
    {
        return new Bounds(new Vector3(x, 0f, 0f), new Vector3(2f, 2f, 2f));
    }

    [Test]
    public void SizeMinAndMaxAreDerived()
    {
        Bounds b = new Bounds(Vector3.zero, new Vector3(2f, 4f, 6f));
        AreSame(new Vector3(1f, 2f, 3f), b.extents);
        AreSame(new Vector3(-1f, -2f, -3f), b.min);
        AreSame(new Vector3(1f, 2f, 3f), b.max);
        AreSame(new Vector3(2f, 4f, 6f), b.size);
        b.size = new Vector3(4f, 4f, 4f);
        AreSame(new Vector3(2f, 2f, 2f), b.extents);
    }

    [Test]
    public void SettingCornersKeepsTheOtherCorner()
    {
        Bounds b = new Bounds();
        b.SetMinMax(Vector3.zero, new Vector3(2f, 2f, 2f));
        AreSame(Vector3.one, b.center);
        AreSame(Vector3.one, b.extents);
        b.max = new Vector3(4f, 2f, 2f);
        AreSame(new Vector3(2f, 1f, 1f), b.center);
        AreSame(new Vector3(2f, 1f, 1f), b.extents);
        b.min = new Vector3(-4f, 0f, 0f);
        AreSame(new Vector3(0f, 1f, 1f), b.center);
        AreSame(new Vector3(4f, 1f, 1f), b.extents);
    }

    [Test]
    public void Growth()
    {
        Bounds b = UnitBox(0f);
        b.Encapsulate(new Vector3(5f, 0f, 0f));
        AreSame(new Vector3(2f, 0f, 0f), b.center);
        AreSame(new Vector3(3f, 1f, 1f), b.extents);
        b = UnitBox(0f);
        b.Expand(2f);
        AreSame(new Vector3(2f, 2f, 2f), b.extents);
        b = UnitBox(0f);
        b.Expand(new Vector3(2f, 0f, 0f));
        AreSame(new Vector3(2f, 1f, 1f), b.extents);
        b = UnitBox(0f);
        b.Encapsulate(new Bounds(new Vector3(0f, 10f, 0f), new Vector3(2f, 2f, 2f)));
        AreSame(new Vector3(0f, 5f, 0f), b.center);
        AreSame(new Vector3(1f, 6f, 1f), b.extents);
        // An inverted box contributes its two corners as points.
        b = UnitBox(0f);
        Bounds inverted = new Bounds();
        inverted.center = new Vector3(3f, 0f, 0f);
        inverted.extents = new Vector3(-1f, -1f, -1f);
        b.Encapsulate(inverted);
        AreSame(new Vector3(1.5f, 0f, 0f), b.center);
        AreSame(new Vector3(2.5f, 1f, 1f), b.extents);
    }

    [TestCase(2f, true)]
    [TestCase(2.001f, false)]
    [TestCase(-1.5f, true)]
    [TestCase(float.NaN, false)]
    public void IntersectsIncludesTouchingFaces(float otherX, bool expected)
    {
        Assert.AreEqual(expected, UnitBox(0f).Intersects(UnitBox(otherX)));
        Assert.AreEqual(expected, UnitBox(otherX).Intersects(UnitBox(0f)));
    }

    [Test]
    public void EqualityOperatorIsApproximate()
    {
        Bounds a = UnitBox(0f), b = UnitBox(1e-6f);
        Assert.IsTrue(a == b);
        Assert.IsFalse(a != b);
        Assert.IsFalse(a.Equals(b));
        Assert.IsTrue(a.Equals(UnitBox(0f)));
        Assert.AreEqual(Vector3.zero.GetHashCode() ^ (Vector3.one.GetHashCode() << 2), a.GetHashCode());
        Assert.AreEqual("Center: (0.0, 0.0, 0.0), Extents: (1.0, 1.0, 1.0)", a.ToString());
        Assert.AreEqual("Center: (0, 0, 0), Extents: (1, 1, 1)", a.ToString("G"));
    }

    [TestCase(1f, 0f, 0f, true)]
    [TestCase(1f, 1f, 1f, true)]
    [TestCase(1.0001f, 0f, 0f, false)]
    [TestCase(0f, -1.5f, 0f, false)]
    public void ContainsIncludesTheFaces(float x, float y, float z, bool expected)
    {
        Assert.AreEqual(expected, UnitBox(0f).Contains(new Vector3(x, y, z)));
    }

    [Test]
    public void InvertedBoxesContainNothing()
    {
        Bounds inverted = new Bounds(Vector3.zero, new Vector3(-2f, -2f, -2f));
        Assert.IsFalse(inverted.Contains(Vector3.zero));
    }

    [TestCase(3f, 0f, 0f, 4f)]
    [TestCase(0f, -3f, 3f, 8f)]
    [TestCase(0.5f, 0f, 0f, 0f)]
    public void SqrDistance(float x, float y, float z, float expected)
    {
        Assert.AreEqual(expected, UnitBox(0f).SqrDistance(new Vector3(x, y, z)));
    }

    [Test]
    public void IntersectRay()
    {
        Bounds box = UnitBox(0f);
        float distance;
        Assert.IsTrue(box.IntersectRay(new Ray(new Vector3(0f, 0f, -5f), Vector3.forward), out distance));
        Assert.AreEqual(4f, distance);
        Assert.IsFalse(box.IntersectRay(new Ray(new Vector3(0f, 0f, 5f), Vector3.forward), out distance));
        Assert.IsTrue(box.IntersectRay(new Ray(Vector3.zero, Vector3.forward), out distance));
        Assert.AreEqual(-1f, distance);
        Assert.IsTrue(box.IntersectRay(new Ray(new Vector3(0.5f, 0.5f, -5f), new Vector3(0f, 0f, 10f))));
        Assert.IsFalse(box.IntersectRay(new Ray(new Vector3(3f, 0f, -5f), Vector3.forward)));
    }

    [Test]
    public void RaysNormaliseTheirDirection()
    {
        Ray ray = new Ray(new Vector3(1f, 2f, 3f), new Vector3(0f, 0f, 5f));
        AreSame(Vector3.forward, ray.direction);
        AreSame(new Vector3(1f, 2f, 5f), ray.GetPoint(2f));
        ray.direction = new Vector3(3f, 4f, 0f);
        AreSame(new Vector3(0.6f, 0.8f, 0f), ray.direction);
        ray.origin = Vector3.one;
        AreSame(Vector3.one, ray.origin);
        Ray still = new Ray(new Vector3(1f, 2f, 3f), Vector3.zero);
        AreSame(Vector3.zero, still.direction);
        AreSame(new Vector3(1f, 2f, 3f), still.GetPoint(10f));
        Ray2D ray2 = new Ray2D(Vector2.zero, new Vector2(0f, -2f));
        Assert.IsTrue(new Vector2(0f, -1f).Equals(ray2.direction));
        Assert.IsTrue(new Vector2(0f, 1f).Equals(ray2.GetPoint(-1f)));
        Assert.AreEqual("Origin: (1.0, 2.0, 3.0), Dir: (0.0, 0.0, 1.0)",
                        new Ray(new Vector3(1f, 2f, 3f), Vector3.forward).ToString());
    }

    [Test]
    public void PlaneConstruction()
    {
        Plane p = new Plane(new Vector3(0f, 2f, 0f), new Vector3(0f, 3f, 0f));
        AreSame(Vector3.up, p.normal);
        Assert.AreEqual(-3f, p.distance);
        Assert.AreEqual(0f, p.GetDistanceToPoint(new Vector3(5f, 3f, 5f)));
        Assert.AreEqual(1f, p.GetDistanceToPoint(new Vector3(0f, 4f, 0f)));
        Plane q = new Plane(new Vector3(0f, 2f, 0f), 5f);
        AreSame(Vector3.up, q.normal);
        Assert.AreEqual(5f, q.distance);
        Plane r = new Plane();
        r.Set3Points(Vector3.zero, Vector3.right, Vector3.forward);
        AreSame(Vector3.down, r.normal);
        Assert.AreEqual(0f, r.distance);
        Plane s = new Plane(Vector3.zero, Vector3.right, Vector3.forward);
        AreSame(Vector3.down, s.normal);
        Plane collinear = new Plane(Vector3.zero, Vector3.right, new Vector3(2f, 0f, 0f));
        AreSame(Vector3.zero, collinear.normal);
        r.SetNormalAndPosition(new Vector3(0f, 0f, 4f), new Vector3(0f, 0f, 2f));
        AreSame(Vector3.forward, r.normal);
        Assert.AreEqual(-2f, r.distance);
    }

    [Test]
    public void Sides()
    {
        Plane p = new Plane(Vector3.up, 0f);
        Assert.IsFalse(p.GetSide(new Vector3(3f, 0f, 3f)));
        Assert.IsTrue(p.GetSide(Vector3.up));
        Assert.IsTrue(p.SameSide(Vector3.zero, Vector3.right));
        Assert.IsTrue(p.SameSide(Vector3.down, Vector3.zero));
        Assert.IsFalse(p.SameSide(Vector3.up, Vector3.down));
        Assert.IsFalse(p.SameSide(new Vector3(0f, float.NaN, 0f), new Vector3(0f, float.NaN, 0f)));
        p.normal = new Vector3(0f, 2f, 0f);
        AreSame(new Vector3(0f, 2f, 0f), p.normal);
        Assert.AreEqual(2f, p.GetDistanceToPoint(Vector3.up));
    }

    [TestCase(5f, 0f, -1f, 0f, true, 5f)]
    [TestCase(5f, 1f, 0f, 0f, false, 0f)]
    [TestCase(-5f, 0f, -1f, 0f, false, -5f)]
    [TestCase(0f, 0f, -1f, 0f, false, 0f)]
    public void Raycast(float originY, float dx, float dy, float dz, bool hit, float enter)
    {
        Plane p = new Plane(Vector3.up, 0f);
        float actual;
        Assert.AreEqual(hit, p.Raycast(new Ray(new Vector3(0f, originY, 0f), new Vector3(dx, dy, dz)), out actual));
        Assert.AreEqual(enter, actual);
    }
}
