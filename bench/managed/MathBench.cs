using KavraEngine;

// Loops of Vector3 and Quaternion operations, timed by bench_managed_math
// against the same formulas in C++. Each returns a sum so that nothing is
// optimised away.
public static class MathBench
{
    // Seven operations per round: +, -, *, Cross, Dot, normalized, Lerp.
    public static float Vector3Loop(int rounds)
    {
        Vector3 a = new Vector3(0.3f, -1.2f, 2.5f), b = new Vector3(1.5f, 0.25f, -0.75f);
        Vector3 c = new Vector3(-0.5f, 2f, 0.125f);
        float sink = 0f;
        for (int i = 0; i < rounds; i++)
        {
            Vector3 s = a + b;
            Vector3 d = s - c;
            Vector3 m = d * 0.5f;
            Vector3 x = Vector3.Cross(m, b);
            sink += Vector3.Dot(x, a);
            Vector3 n = x.normalized;
            a = Vector3.Lerp(a, n, 0.25f);
        }
        return sink + a.x;
    }

    // Three operations per round: the product, rotating a point, Dot.
    public static float QuaternionLoop(int rounds)
    {
        Quaternion q = new Quaternion(0f, 0f, 0f, 1f);
        Quaternion r = new Quaternion(0.0998334f, 0.0499792f, 0.0249948f, 0.9935132f);
        Vector3 v = new Vector3(1f, 2f, 3f);
        float sink = 0f;
        for (int i = 0; i < rounds; i++)
        {
            q = q * r;
            sink += (q * v).x + Quaternion.Dot(q, r);
        }
        return sink + q.w;
    }
}
