using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Gradients on the 16-bit time axis with byte channels, and the gizmos the
// player never draws.
[TestFixture]
public class GradientTests
{
    static GradientColorKey[] Colors(params object[] pairs)
    {
        GradientColorKey[] keys = new GradientColorKey[pairs.Length / 2];
        for (int i = 0; i < keys.Length; i++)
            keys[i] = new GradientColorKey((Color)pairs[2 * i], (float)pairs[2 * i + 1]);
        return keys;
    }

    static GradientAlphaKey[] OpaqueAlpha()
    {
        return new[] { new GradientAlphaKey(1f, 0f), new GradientAlphaKey(1f, 1f) };
    }

    [TestCase(-1f)]
    [TestCase(0f)]
    [TestCase(0.5f)]
    [TestCase(2f)]
    public void ANewGradientIsOpaqueWhite(float time)
    {
        Assert.IsTrue(Color.white.Equals(new Gradient().Evaluate(time)));
    }

    [Test]
    public void BlackToWhiteAtTheMiddle()
    {
        Gradient g = new Gradient();
        g.SetKeys(Colors(Color.black, 0f, Color.white, 1f), OpaqueAlpha());
        // h = 32768, weight 128: 255 * 128 >> 8 = 127.
        Color mid = g.Evaluate(0.5f);
        Assert.AreEqual(127f / 255f, mid.r);
        Assert.AreEqual(127f / 255f, mid.b);
        Assert.AreEqual(1f, mid.a);
        Assert.IsTrue(g.Evaluate(-3f).Equals(g.Evaluate(0f)));
        Assert.IsTrue(Color.white.Equals(g.Evaluate(7f)));
    }

    [Test]
    public void OutsideTheKeysTheEndKeysHold()
    {
        Gradient g = new Gradient();
        g.colorKeys = Colors(Color.red, 0.25f, Color.blue, 0.75f);
        Assert.IsTrue(Color.red.Equals(g.Evaluate(0.1f)));
        Assert.IsTrue(Color.blue.Equals(g.Evaluate(0.9f)));
    }

    [Test]
    public void OneKeyIsUniformAndReadsBackAsTwo()
    {
        Gradient g = new Gradient();
        g.colorKeys = Colors(Color.red, 0.3f);
        Assert.IsTrue(Color.red.Equals(g.Evaluate(0f)));
        Assert.IsTrue(Color.red.Equals(g.Evaluate(1f)));
        GradientColorKey[] keys = g.colorKeys;
        Assert.AreEqual(2, keys.Length);
        Assert.AreEqual(0f, keys[0].time);
        Assert.AreEqual(1f, keys[1].time);
        Assert.IsTrue(Color.red.Equals(keys[0].color));
        Assert.IsTrue(Color.red.Equals(keys[1].color), "opaque: alpha lives in the alpha keys");
    }

    [Test]
    public void KeysAreKeptInTimeOrder()
    {
        Gradient g = new Gradient();
        g.colorKeys = Colors(Color.white, 1f, Color.black, 0f);
        GradientColorKey[] keys = g.colorKeys;
        Assert.AreEqual(0f, keys[0].time);
        Assert.IsTrue(Color.black.Equals(keys[0].color));
        Assert.AreEqual(1f, keys[1].time);
        Assert.AreEqual(127f / 255f, g.Evaluate(0.5f).g);
    }

    [Test]
    public void AlphaKeysReplaceTheAlpha()
    {
        Gradient g = new Gradient();
        g.alphaKeys = new[] { new GradientAlphaKey(0f, 0f), new GradientAlphaKey(1f, 0.5f), new GradientAlphaKey(0.2f, 1f) };
        GradientAlphaKey[] alphas = g.alphaKeys;
        Assert.AreEqual(3, alphas.Length);
        Assert.AreEqual(51f / 255f, alphas[2].alpha);
        Assert.AreEqual(1f, g.Evaluate(0.5f).a);
        Assert.AreEqual(0f, g.Evaluate(0f).a);
        Assert.AreEqual(1f, g.Evaluate(0.5f).r);
    }

    [Test]
    public void RefusedArraysOnlyLog()
    {
        Gradient g = new Gradient();
        g.colorKeys = Colors(Color.black, 0f, Color.white, 1f);
        TestLog.Begin();
        g.colorKeys = new GradientColorKey[9];
        g.colorKeys = null;
        g.alphaKeys = null;
        g.SetKeys(Colors(Color.red, 0f), new GradientAlphaKey[10]);
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Max number of color keys is 8 (given 9)", "SetKeys: Invalid input ColorKey array",
                                          "SetKeys: Invalid input AlphaKey array", "Max number of alpha keys is 8 (given 10)" },
                                  TestLog.Messages());
        Assert.IsTrue(Color.black.Equals(g.Evaluate(0f)), "the keys stay");
        Assert.AreEqual(2, g.colorKeys.Length);
    }

    [Test]
    public void GizmosDrawNothingAndKeepNothing()
    {
        Gizmos.color = Color.red;
        Assert.IsTrue(Color.white.Equals(Gizmos.color));
        Matrix4x4 scale = Matrix4x4.Scale(new Vector3(2f, 2f, 2f));
        Gizmos.matrix = scale;
        Assert.IsTrue(Matrix4x4.identity.Equals(Gizmos.matrix));
        Gizmos.DrawLine(Vector3.zero, Vector3.one);
        Gizmos.LineAlong(new Ray(Vector3.zero, Vector3.up));
        Gizmos.DrawWireSphere(Vector3.zero, 1f);
        Gizmos.DrawSphere(Vector3.zero, 1f);
        Gizmos.DrawWireCube(Vector3.zero, Vector3.one);
        Gizmos.DrawCube(Vector3.zero, Vector3.one);
        Gizmos.DrawIcon(Vector3.zero, null);
        Gizmos.DrawGUITexture(new Rect(0f, 0f, 1f, 1f), null);
        Gizmos.DrawFrustum(Vector3.zero, 60f, 10f, 1f, 1.5f);
    }
}
