using System;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Textures made, filled, read back and encoded by scripts.
[TestFixture]
public class TextureTests : SceneFixture
{
    T Keep<T>(T texture) where T : Object
    {
        made.Add(texture);
        return texture;
    }

    Texture2D Filled(int width, int height, bool mipmap)
    {
        Texture2D t = Keep(new Texture2D(width, height, TextureFormat.RGBA32, mipmap));
        Color32[] pixels = new Color32[width * height];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = new Color32((byte)i, (byte)(i * 3), 200, 255);
        t.SetPixels32(pixels);
        t.Apply(false);
        return t;
    }

    [TestCase(10000, true)]
    [TestCase(10001, false)]
    [TestCase(-1, false)]
    public void CreationChecksTheSize(int width, bool accepted)
    {
        TestLog.Begin();
        if (accepted)
        {
            Texture2D t = Keep(new Texture2D(width, 1, TextureFormat.Alpha8, false));
            Assert.AreEqual(width, t.width);
            Assert.IsEmpty(TestLog.Messages());
            return;
        }
        KavraException e = Assert.Throws<KavraException>(() => new Texture2D(width, 1));
        Assert.AreEqual("Failed to create texture because of invalid parameters.", e.Message);
        CollectionAssert.Contains(TestLog.Messages(), "Texture has out of range width / height");
    }

    [Test]
    public void NewTexturesHaveTheDefaultFormatAndMips()
    {
        Texture2D t = Keep(new Texture2D(64, 64));
        Assert.AreEqual(TextureFormat.ARGB32, t.format);
        Assert.AreEqual(7, t.mipmapCount);
        Texture2D plain = Keep(new Texture2D(64, 64, TextureFormat.RGB24, false));
        Assert.AreEqual(1, plain.mipmapCount);
        Assert.Throws<Exception>(() => plain.width = 3);
    }

    [Test]
    public void PixelsRoundTrip()
    {
        Texture2D t = Filled(4, 4, false);
        Color32[] back = t.GetPixels32();
        Assert.AreEqual(16, back.Length);
        Assert.AreEqual(9, back[3].g);
        t.SetPixel(1, 2, new Color(1f, 0f, 0.5f, 1f));
        Color c = t.GetPixel(1, 2);
        Assert.AreEqual(1f, c.r);
        Assert.AreEqual(128f / 255f, c.b, 1e-6f);
        Color[] block = t.GetPixels(1, 1, 2, 2);
        Assert.AreEqual(4, block.Length);
        Assert.AreEqual(c, block[2]);
    }

    // Outside the texture, x and y wrap with wrap mode 0 and clamp otherwise.
    [TestCase(TextureWrapMode.Repeat, 63, 6)]
    [TestCase(TextureWrapMode.Clamp, 0, 63)]
    public void SetPixelOutsideWrapsOrClamps(TextureWrapMode wrap, int expectedX, int expectedY)
    {
        Texture2D t = Keep(new Texture2D(64, 64, TextureFormat.RGBA32, false));
        t.SetPixels32(new Color32[64 * 64]);
        t.wrapMode = wrap;
        t.SetPixel(-1, 70, Color.red);
        Color32[] pixels = t.GetPixels32();
        int[] written = Enumerable.Range(0, pixels.Length).Where(i => pixels[i].r != 0).ToArray();
        CollectionAssert.AreEqual(new[] { expectedY * 64 + expectedX }, written);
    }

    [Test]
    public void WholeLevelOverloadsHalveTheSizePerLevel()
    {
        Texture2D t = Keep(new Texture2D(300, 200));
        Assert.AreEqual(75 * 50, t.GetPixels(2).Length);
        Assert.AreEqual(300 * 200, t.GetPixels().Length);
        t.SetPixels(Enumerable.Repeat(Color.green, 75 * 50).ToArray(), 2);
        Assert.AreEqual(Color.green, t.GetPixels(2)[75 * 50 - 1]);
        Assert.Throws<Exception>(() => t.height = 3);
        Assert.AreEqual(200, t.height);
    }

    [Test]
    public void GetPixels32OfASmallMipHoldsOnePixel()
    {
        Texture2D t = Keep(new Texture2D(5, 3, TextureFormat.RGBA32, true));
        Assert.AreEqual(1, t.GetPixels32(2).Length);
    }

    [Test]
    public void Pixels32RefuseAMipOutsideTheChain()
    {
        Texture2D t = Filled(8, 8, true);
        Color32[] before = t.GetPixels32();
        TestLog.Begin();
        t.SetPixels32(new Color32[64], 4);
        Assert.IsNull(t.GetPixels32(-1));
        CollectionAssert.AreEqual(new[] {
            "SetPixels32 failed: invalid miplevel, must be between 0 and 4",
            "GetPixels32 failed: invalid miplevel, must be between 0 and 4" }, TestLog.Messages());
        // One element short: quietly nothing.
        t.SetPixels32(new Color32[63]);
        CollectionAssert.AreEqual(before, t.GetPixels32());
        Assert.AreEqual(2, TestLog.Messages().Length);
    }

    // A bad block raises before anything is written.
    [TestCase(-1, 0, 2, 2, 0, 4, "Texture rectangle is out of bounds")]
    [TestCase(0, 0, -2, 2, 0, 4, "Width and height must be positive")]
    [TestCase(3, 0, 2, 2, 0, 4, "Texture rectangle is out of bounds (3 + 2 > 4)")]
    [TestCase(0, 1, 1, int.MaxValue, 0, 4, "Texture rectangle is out of bounds (1 + 2147483647 > 4)")]
    [TestCase(int.MaxValue, 0, 2, 1, 0, 4, "Texture rectangle is out of bounds (2147483647 + 2 > 4)")]
    [TestCase(0, 0, 2, 2, 3, 4, "Invalid mip level")]
    [TestCase(0, 0, 2, 2, 0, 3, "Array size must be at least width*height")]
    public void BadBlocksRaiseAndWriteNothing(int x, int y, int w, int h, int mip, int arrayLength, string message)
    {
        Texture2D t = Filled(4, 4, true);
        Color32[] before = t.GetPixels32();
        ArgumentException e = Assert.Throws<ArgumentException>(() => t.SetPixels(x, y, w, h, new Color[arrayLength], mip));
        Assert.AreEqual(message, e.Message);
        CollectionAssert.AreEqual(before, t.GetPixels32());
        if (arrayLength >= 4)
            Assert.Throws<ArgumentException>(() => t.GetPixels(x, y, w, h, mip));
        Assert.AreEqual(0, t.GetPixels(0, 0, 0, 5).Length);
    }

    [Test]
    public void UnreadableTexturesRefusePixelCalls()
    {
        Texture2D t = Filled(4, 4, false);
        t.Apply(false, true);
        KavraException e = Assert.Throws<KavraException>(() => t.GetPixels32());
        StringAssert.StartsWith("Texture '' is not readable", e.Message);
        Assert.Throws<KavraException>(() => t.SetPixel(0, 0, Color.red));
        Assert.Throws<KavraException>(() => t.EncodeToPNG());
    }

    [Test]
    public void GarbageLoadsAsThePlaceholder()
    {
        Texture2D t = Keep(new Texture2D(2, 2));
        Assert.IsTrue(t.LoadImage(new byte[] { 1, 2, 3, 4, 5 }));
        Assert.AreEqual(8, t.width);
        Assert.AreEqual(8, t.height);
        Assert.AreEqual(TextureFormat.RGB24, t.format);
        Assert.IsTrue(t.LoadImage(null));
    }

    [Test]
    public void EncodedPngLoadsBack()
    {
        Texture2D t = Filled(4, 4, false);
        byte[] png = t.EncodeToPNG();
        Texture2D back = Keep(new Texture2D(1, 1));
        Assert.IsTrue(back.LoadImage(png));
        Assert.AreEqual(4, back.width);
        CollectionAssert.AreEqual(t.GetPixels32(), back.GetPixels32());
    }

    [TestCase(150, 100)]
    [TestCase(-5, 0)]
    public void JpgQualityIsClamped(int asked, int used)
    {
        Texture2D t = Filled(16, 16, false);
        CollectionAssert.AreEqual(t.EncodeToJPG(used), t.EncodeToJPG(asked));
    }

    [Test]
    public void RawDataMustCoverTheImage()
    {
        Texture2D t = Keep(new Texture2D(2, 2, TextureFormat.RGBA32, false));
        byte[] raw = Enumerable.Range(1, 16).Select(i => (byte)i).ToArray();
        t.LoadRawTextureData(raw);
        Assert.AreEqual(5, t.GetPixels32()[1].r);
        KavraException e = Assert.Throws<KavraException>(() => t.LoadRawTextureData(new byte[15]));
        Assert.AreEqual("LoadRawTextureData: not enough data provided (will result in overread).", e.Message);
        Assert.AreEqual(5, t.GetPixels32()[1].r);
    }

    [Test]
    public void ReadingTheScreenBackNeedsPermission()
    {
        Texture2D t = Filled(4, 4, false);
        TestHost.SetScreenReadPermitted(false);
        try
        {
            System.Security.SecurityException e =
                Assert.Throws<System.Security.SecurityException>(() => t.ReadPixels(new Rect(0, 0, 4, 4), 0, 0));
            StringAssert.StartsWith("Reading from the screen is not allowed", e.Message);
        }
        finally
        {
            TestHost.SetScreenReadPermitted(true);
        }
        t.ReadPixels(new Rect(0, 0, 4, 4), 0, 0, false);
    }

    [Test]
    public void PackingSkipsUnreadableTextures()
    {
        Texture2D hidden = Filled(4, 4, false);
        hidden.Apply(false, true);
        Texture2D atlas = Keep(new Texture2D(1, 1));
        TestLog.Begin();
        Rect[] rects = atlas.PackTextures(new[] { Filled(4, 4, false), hidden, Filled(8, 2, false) }, 0);
        Assert.AreEqual(3, rects.Length);
        CollectionAssert.AreEqual(new[] { "Texture atlas needs textures to have Readable flag set!" }, TestLog.Messages());
        Assert.AreEqual(0f, rects[1].width);
        Assert.Greater(rects[2].width, 0f);
    }

    [Test]
    public void SamplerSettingsRoundTrip()
    {
        Texture2D t = Keep(new Texture2D(4, 4));
        t.filterMode = FilterMode.Point;
        t.wrapMode = TextureWrapMode.Clamp;
        t.anisoLevel = 3;
        t.mipMapBias = 0.5f;
        Assert.AreEqual(FilterMode.Point, t.filterMode);
        Assert.AreEqual(TextureWrapMode.Clamp, t.wrapMode);
        Assert.AreEqual(3, t.anisoLevel);
        Assert.AreEqual(0.5f, t.mipMapBias);
        Assert.AreEqual(0.25f, t.texelSize.x);
        Assert.IsNotNull(Texture2D.whiteTexture);
    }

    [Test]
    public void CubemapsNeedAPowerOfTwoSize()
    {
        TestLog.Begin();
        KavraException e = Assert.Throws<KavraException>(() => new Cubemap(100, TextureFormat.RGBA32, false));
        Assert.AreEqual("Failed to create texture because of invalid parameters.", e.Message);
        CollectionAssert.Contains(TestLog.Messages(), "Texture has non-power of two size");
        Cubemap cube = Keep(new Cubemap(256, TextureFormat.RGBA32, true));
        Assert.AreEqual(1, cube.GetPixels(CubemapFace.NegativeY, 9).Length);
        cube.SetPixel(CubemapFace.PositiveZ, 3, 4, Color.red);
        Assert.AreEqual(Color.red, cube.GetPixel(CubemapFace.PositiveZ, 3, 4));
        Assert.AreNotEqual(Color.red, cube.GetPixel(CubemapFace.PositiveX, 3, 4));
    }

    [TestCase(24, 24)]
    [TestCase(8, 16)]
    [TestCase(0, 0)]
    [TestCase(-3, 0)]
    public void RenderTextureDepthIsOneOfThreeCodes(int asked, int stored)
    {
        RenderTexture rt = Keep(new RenderTexture(256, 100, 0));
        rt.depth = asked;
        Assert.AreEqual(stored, rt.depth);
    }

    [Test]
    public void RenderTextureSizeAndBuffers()
    {
        RenderTexture rt = Keep(new RenderTexture(256, 100, 16));
        Assert.IsFalse(rt.isPowerOfTwo);
        rt.width = 512;
        rt.height = 512;
        Assert.IsTrue(rt.isPowerOfTwo);
        Assert.IsFalse(rt.IsCreated());
        RenderBuffer color = rt.colorBuffer;
        Assert.IsTrue(rt.IsCreated());
        TestLog.Begin();
        rt.width = 64;
        Assert.AreEqual(512, rt.width);
        CollectionAssert.AreEqual(new[] { "Resizing of render texture that is loaded not supported!" }, TestLog.Messages());
        rt.Release();
        Assert.IsFalse(rt.IsCreated());
        Assert.AreEqual(Vector2.zero, rt.GetTexelOffset());
    }

    [Test]
    public void TemporariesComeFromThePool()
    {
        RenderTexture temp = RenderTexture.GetTemporary(256, 256);
        Assert.AreEqual(256, temp.width);
        Assert.AreEqual(0, temp.depth);
        Assert.AreEqual(1, temp.antiAliasing);
        RenderTexture.ReleaseTemporary(temp);
        RenderTexture.active = null;
        Assert.IsNull(RenderTexture.active);
        TestLog.Begin();
        RenderTexture.ReleaseTemporary(Keep(new RenderTexture(4, 4, 0)));
        CollectionAssert.AreEqual(new[] { "Attempting to release RenderTexture that were not gotten as a temp buffer" },
                                  TestLog.Messages());
    }
}
