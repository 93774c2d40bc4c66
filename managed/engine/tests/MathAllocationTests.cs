using System;
using KavraEngine;
using NUnit.Framework;

// Scripts call the math operators many times a frame: they allocate nothing.
[TestFixture]
public class MathAllocationTests
{
    static float Work(int rounds)
    {
        float sink = 0f;
        Vector3 a = new Vector3(1f, 2f, 3f), b = new Vector3(-4f, 5f, 0.5f);
        Vector2 c = new Vector2(1f, 2f);
        Vector4 d = new Vector4(1f, 2f, 3f, 4f);
        Rect r = new Rect(0f, 0f, 10f, 10f);
        Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
        Matrix4x4 m = Matrix4x4.identity;
        Color col = new Color(0.2f, 0.4f, 0.6f, 1f);
        Bounds box = new Bounds(a, b);
        Plane plane = new Plane(Vector3.up, 1f);
        for (int i = 0; i < rounds; i++)
        {
            Vector3 v = (a + b) * 0.5f - b / 3f;
            v = Vector3.Cross(v, -a).normalized;
            v = Vector3.Lerp(v, Vector3.Project(a, b), 0.25f);
            v = Vector3.ClampMagnitude(Vector3.MoveTowards(v, b, 0.1f), 2f);
            sink += Vector3.Dot(v, a) + v.magnitude + v[1] + Vector3.Angle(a, b) + (v == a ? 1f : 0f);
            Vector2 w = (c + c) * 2f - c / 2f;
            sink += Vector2.Dot(w, c) + w.normalized.x + (w != c ? 1f : 0f);
            Vector4 e = (d + d) * 2f - d / 3f;
            sink += Vector4.Dot(e, d) + e.normalized.w + (e == d ? 1f : 0f);
            sink += r.Contains(w) ? 1f : 0f;
            sink += r.Overlaps(new Rect(5f, 5f, -10f, 10f), true) ? 1f : 0f;
            sink += Mathf.SmoothStep(0f, 1f, Mathf.Repeat(sink, 1f)) + Mathf.RoundToInt(sink) + Mathf.Round(2.5f);
            float velocity = 0f;
            sink += Mathf.SmoothDamp(0f, 1f, ref velocity, 0.3f, 10f, 0.02f);
            sink += a.GetHashCode() + r.GetHashCode() + q.GetHashCode() + m.GetHashCode();
            Quaternion p = q * q;
            sink += (p * a).x + Quaternion.Dot(p, q) + Quaternion.Angle(p, q) + (p == q ? 1f : 0f);
            p = Quaternion.RotateTowards(q, Quaternion.Euler(10f, 20f, 30f), 5f) * Quaternion.Inverse(q);
            sink += p.eulerAngles.y + Quaternion.Slerp(q, p, 0.5f).w;
            Matrix4x4 n = m * Matrix4x4.TRS(a, q, b);
            sink += n.MultiplyPoint(a).x + n.MultiplyPoint3x4(b).y + n.MultiplyVector(a).z + (n * d).w + n[1, 2];
            sink += (n == m ? 1f : 0f) + n.inverse.m00 + (n.isIdentity ? 1f : 0f);
            Color32 c32 = col * 0.5f + Color.Lerp(col, Color.white, 0.3f);
            Color back = c32;
            sink += back.grayscale + Color32.Lerp(c32, c32, 0.5f).r + (col == back ? 1f : 0f);
            box.Encapsulate(v);
            box.Expand(0.01f);
            sink += (box.Intersects(box) ? 1f : 0f) + (box.Contains(a) ? 1f : 0f) + box.SqrDistance(b);
            float enter;
            Ray ray = new Ray(a, b);
            sink += (box.IntersectRay(ray) ? 1f : 0f) + (plane.Raycast(ray, out enter) ? enter : 0f);
        }
        return sink;
    }

    [Test]
    public void OperatorsAllocateNothing()
    {
        Work(10);
        long before = GC.GetAllocatedBytesForCurrentThread();
        float sink = Work(1000);
        long after = GC.GetAllocatedBytesForCurrentThread();
        Assert.AreEqual(0, after - before, "bytes allocated (sink " + sink + ")");
    }
}
