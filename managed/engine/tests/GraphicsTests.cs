using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Screen, GL, Graphics and MaterialPropertyBlock on the host's device.
[TestFixture]
public class GraphicsTests : SceneFixture
{
    static Matrix4x4 Translation(float x, float y, float z)
    {
        Matrix4x4 m = Matrix4x4.identity;
        m.m03 = x;
        m.m13 = y;
        m.m23 = z;
        return m;
    }

    [TestCase(0)]
    [TestCase(2)]
    [TestCase(3)]
    [TestCase(6)]
    [TestCase(8)]
    [TestCase(-1)]
    public void BeginRefusesUnknownModes(int mode)
    {
        KavraException e = Assert.Throws<KavraException>(() => GL.Begin(mode));
        Assert.AreEqual("Invalid mode for GL.Begin", e.Message);
    }

    [Test]
    public void ImmediateBatchesDrawWithoutErrors()
    {
        TestLog.Begin();
        GL.PushMatrix();
        GL.LoadOrtho();
        foreach (int mode in new[] { GL.LINES, GL.TRIANGLES, GL.TRIANGLE_STRIP, GL.QUADS })
        {
            GL.Begin(mode);
            GL.Color(Color.red);
            GL.TexCoord2(0.5f, 0.25f);
            GL.MultiTexCoord(1, new Vector3(1, 2, 3));
            GL.Vertex3(0, 0, 0);
            GL.Vertex(new Vector3(1, 0, 0));
            GL.Vertex3(1, 1, 0);
            GL.Vertex3(0, 1, 0);
            GL.End();
        }
        GL.PopMatrix();
        Assert.IsEmpty(TestLog.Messages());
    }

    [Test]
    public void TheMatrixStacksHoldFifteenLevels()
    {
        TestLog.Begin();
        for (int i = 0; i < 16; ++i)
            GL.PushMatrix();
        CollectionAssert.AreEqual(new[] { "Matrix stack full depth reached", "Matrix stack full depth reached",
                                          "Matrix stack full depth reached" }, TestLog.Messages());
        for (int i = 0; i < 15; ++i)
            GL.PopMatrix();
        Assert.AreEqual(3, TestLog.Messages().Length);
        GL.PopMatrix();
        string[] all = TestLog.Messages();
        Assert.AreEqual(6, all.Length);
        Assert.AreEqual("Matrix stack empty", all[3]);
        Assert.AreEqual("Matrix stack empty", all[5]);
    }

    [Test]
    public void PushAndPopRestoreTheMatrices()
    {
        GL.LoadIdentity();
        Matrix4x4 a = Translation(1, 2, 3);
        GL.MultMatrix(a);
        Assert.AreEqual(a, GL.modelview);
        GL.PushMatrix();
        // MultMatrix replaces the world matrix.
        GL.MultMatrix(Translation(5, 0, 0));
        Assert.AreEqual(Translation(5, 0, 0), GL.modelview);
        // A new view starts with an identity world matrix; a state reset keeps both.
        GL.modelview = Translation(0, 7, 0);
        GL.MultMatrix(Translation(5, 0, 0));
        GL.InvalidateState();
        Assert.AreEqual(Translation(5, 7, 0), GL.modelview);
        GL.PopMatrix();
        Assert.AreEqual(a, GL.modelview);
        GL.MultMatrix(Matrix4x4.identity);
    }

    [Test]
    public void TheGPUProjectionOfAnOpenGLDeviceIsUnchanged()
    {
        Matrix4x4 p = Matrix4x4.identity;
        p.m00 = 1.15f;
        p.m11 = 1.73f;
        p.m22 = -1.0006f;
        p.m23 = -0.60018f;
        p.m32 = -1;
        p.m33 = 0;
        Assert.AreEqual(p, GL.GetGPUProjectionMatrix(p, false));
        Assert.AreEqual(p, GL.GetGPUProjectionMatrix(p, true));
    }

    [Test]
    public void ScreenSettings()
    {
        Assert.Greater(Screen.width, 0);
        Assert.Greater(Screen.height, 0);
        Assert.IsNotNull(Screen.resolutions);
        CollectionAssert.AreEqual(Screen.resolutions, Screen.resolutionsAlias);
        bool right = Screen.autorotateToLandscapeRight;
        Screen.autorotateToLandscapeRight = !right;
        Assert.AreEqual(!right, Screen.autorotateToLandscapeRight);
        Screen.autorotateToLandscapeRight = right;
        Assert.AreEqual(right, Screen.autorotateToLandscapeRight);
        bool full = Screen.fullScreen;
        Screen.fullScreen = full;
        Assert.AreEqual(full, Screen.fullScreen);
    }

    [Test]
    public void RenderTargetsRefuseBadBufferSets()
    {
        RenderTexture rt = new RenderTexture(16, 16, 16);
        made.Add(rt);
        RenderBuffer screen = new RenderBuffer();
        TestLog.Begin();
        Graphics.SetRenderTarget(new RenderBuffer[0], screen);
        Graphics.SetRenderTarget(new RenderBuffer[5], screen);
        Graphics.SetRenderTarget(rt.colorBuffer, screen);
        Graphics.SetRenderTarget(screen, rt.depthBuffer);
        CollectionAssert.AreEqual(new[] {
            "Invalid color buffer count for SetRenderTarget",
            "Invalid color buffer count for SetRenderTarget",
            "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth buffer from the screen.",
            "SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color buffer from the screen." },
            TestLog.Messages());
        Assert.IsNull(RenderTexture.active);
        Graphics.SetRenderTarget(rt.colorBuffer, rt.depthBuffer);
        Assert.AreEqual(rt, RenderTexture.active);
        Graphics.SetRenderTarget(screen, screen);
        Assert.IsNull(RenderTexture.active);
    }

    [Test]
    public void NullTexturesAndMaterialsAreReported()
    {
        TestLog.Begin();
        Graphics.DrawTexture(new Rect(0, 0, 10, 10), null);
        Graphics.Blit(null, null, (Material)null);
        Graphics.BlitMultiTap(null, null, null, null);
        CollectionAssert.AreEqual(new[] { "DrawGUITexture: texture is null", "Graphics.Blit: material is null",
                                          "Graphics.BlitMultiTap: material is null" }, TestLog.Messages());
        // No offsets are no taps.
        Material m = new Material(Shader.Find("Hidden/Internal-GUITexture"));
        made.Add(m);
        RenderTexture target = RenderTexture.GetTemporary(8, 8);
        Graphics.BlitMultiTap(Texture2D.whiteTexture, target, m, null);
        Graphics.BlitMultiTap(Texture2D.whiteTexture, target, m);
        RenderTexture.ReleaseTemporary(target);
        RenderTexture.active = null;
        Assert.AreEqual(3, TestLog.Messages().Length);
    }
}

[TestFixture]
public class MaterialPropertyBlockTests : SceneFixture
{
    [TearDown]
    public void BackToGamma() { TestHost.ForceLinearColorSpace(false); }

    [Test]
    public void AddAppendsAndGetReadsTheFirst()
    {
        MaterialPropertyBlock b = new MaterialPropertyBlock();
        b.AddFloat("_A", 1);
        b.AddFloat("_A", 2);
        Assert.AreEqual(1f, b.GetFloat("_A"));
        b.SetFloat(Shader.PropertyToID("_A"), 3);
        Assert.AreEqual(3f, b.GetFloat("_A"));
        Assert.AreEqual(Shader.PropertyToID("_A"), Shader.PropertyToID("_A"));
    }

    [Test]
    public void SetIntoAnotherShapeIsRefused()
    {
        MaterialPropertyBlock b = new MaterialPropertyBlock();
        b.SetFloat("_F", 7);
        TestLog.Begin();
        b.SetVector("_F", new Vector4(1, 2, 3, 4));
        b.SetMatrix("_F", Matrix4x4.identity);
        CollectionAssert.AreEqual(new[] { "The material property is different from already stored property.",
                                          "The material property is different from already stored property." },
                                  TestLog.Messages());
        Assert.AreEqual(7f, b.GetFloat("_F"));
        Assert.AreEqual(Vector4.zero, b.GetVector("_F"));
    }

    [Test]
    public void MissingValuesReadAsDefaults()
    {
        MaterialPropertyBlock b = new MaterialPropertyBlock();
        Assert.AreEqual(0f, b.GetFloat("_None"));
        Assert.AreEqual(Vector4.zero, b.GetVector("_None"));
        Assert.AreEqual(Matrix4x4.identity, b.GetMatrix("_None"));
        Assert.IsNull(b.GetTexture("_None"));
        b.SetFloat("_F", 1);
        b.SetVector("_V", new Vector4(1, 2, 3, 4));
        b.Clear();
        Assert.AreEqual(0f, b.GetFloat("_F"));
        Assert.AreEqual(Vector4.zero, b.GetVector("_V"));
    }

    [Test]
    public void TexturesAreKeptByIdentity()
    {
        MaterialPropertyBlock b = new MaterialPropertyBlock();
        Texture2D t = new Texture2D(2, 2);
        made.Add(t);
        b.SetTexture("_MainTex", t);
        Assert.AreEqual(t, b.GetTexture("_MainTex"));
        TestLog.Begin();
        b.SetTexture("_MainTex", null);
        b.AddTexture("_Other", null);
        CollectionAssert.AreEqual(new[] { "Invalid argument for SetTexture()", "Invalid argument for AddTexture()" },
                                  TestLog.Messages());
        Assert.AreEqual(t, b.GetTexture("_MainTex"));
    }

    [TestCase(false, 0.5f)]
    [TestCase(true, 0.21404f)]
    public void ColoursAreLinearisedInLinearSpace(bool linear, float stored)
    {
        TestHost.ForceLinearColorSpace(linear);
        MaterialPropertyBlock b = new MaterialPropertyBlock();
        b.SetColor("_Color", new Color(0.5f, 0.5f, 0.5f, 0.5f));
        Vector4 v = b.GetVector("_Color");
        Assert.AreEqual(stored, v.x, 1e-4f);
        Assert.AreEqual(stored, v.z, 1e-4f);
        Assert.AreEqual(0.5f, v.w);
    }
}
