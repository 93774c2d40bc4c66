using System;
using KavraEngine;
using KavraEngine.Sprites;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Sprites made by scripts, what they answer, the sprite renderer's sprite and
// colour, and the UI's sprite data queries.
[TestFixture]
public class SpriteTests : SceneFixture
{
    Texture2D MakeTexture(int width, int height)
    {
        Texture2D texture = new Texture2D(width, height);
        Color32[] pixels = new Color32[width * height];
        for (int i = 0; i < pixels.Length; i++)
            pixels[i] = new Color32(255, 255, 255, 255);
        texture.SetPixels32(pixels);
        texture.Apply();
        made.Add(texture);
        return texture;
    }

    Sprite MakeSprite(Texture2D texture, Rect rect, Vector4 border)
    {
        Sprite sprite = Sprite.Create(texture, rect, new Vector2(0.5f, 0.5f), 100f, 0, SpriteMeshType.FullRect, border);
        made.Add(sprite);
        return sprite;
    }

    [Test]
    public void ARectangleEndingOnTheEdgeIsTaken()
    {
        Texture2D texture = MakeTexture(64, 64);
        Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 64, 64), new Vector2(0.5f, 0.5f));
        made.Add(sprite);
        Assert.IsNotNull(sprite);
        Assert.AreSame(texture, sprite.texture);
        Assert.AreEqual(new Rect(0, 0, 64, 64), sprite.rect);
        Assert.AreEqual(new Rect(0, 0, 64, 64), sprite.textureRect);
        Assert.AreEqual(100f, sprite.pixelsPerUnit);
        Assert.IsFalse(sprite.packed);
        Bounds bounds = sprite.bounds;
        Assert.AreEqual(0.32f, bounds.extents.x, 1e-6);
        Assert.AreEqual(0f, bounds.center.x, 1e-6);
    }

    // Each would make the sprite reach outside the texture.
    [TestCase(0f, 0f, 65f, 64f, "Could not create sprite (0.000000, 0.000000, 65.000000, 64.000000) from a 64x64 texture.")]
    [TestCase(0f, 1f, 64f, 64f, null)]
    [TestCase(-1f, 0f, 16f, 16f, null)]
    [TestCase(0f, -0.5f, 16f, 16f, null)]
    [TestCase(8f, 0f, -4f, 16f, null)]
    [TestCase(0f, 8f, 16f, -4f, null)]
    [TestCase(float.NaN, 0f, 16f, 16f, null)]
    [TestCase(0f, 0f, 16f, float.NaN, null)]
    public void RectanglesOutsideTheTextureRaise(float x, float y, float width, float height, string message)
    {
        Texture2D texture = MakeTexture(64, 64);
        ArgumentException raised = Assert.Throws<ArgumentException>(
            () => Sprite.Create(texture, new Rect(x, y, width, height), new Vector2(0.5f, 0.5f)));
        StringAssert.Contains(message ?? "from a 64x64 texture.", raised.Message);
    }

    [Test]
    public void NoTextureGivesNoSprite()
    {
        Assert.IsNull(Sprite.Create(null, new Rect(0, 0, 4, 4), new Vector2(0.5f, 0.5f)));
        Texture2D gone = MakeTexture(4, 4);
        Object.DestroyImmediate(gone);
        Assert.Throws<NullReferenceException>(() => Sprite.Create(gone, new Rect(0, 0, 4, 4), new Vector2(0.5f, 0.5f)));
        Assert.Throws<ArgumentException>(() => Sprite.Create(MakeTexture(4, 4), new Rect(0, 0, 4, 4), new Vector2(0.5f, 0.5f), 0f));
    }

    [Test]
    public void PackingQueriesOfAnUnpackedSpriteRaise()
    {
        Sprite sprite = MakeSprite(MakeTexture(8, 8), new Rect(0, 0, 8, 8), new Vector4());
        KavraException raised = Assert.Throws<KavraException>(() => { SpritePackingMode m = sprite.packingMode; });
        Assert.AreEqual("Sprite is not packed.", raised.Message);
        Assert.Throws<KavraException>(() => { SpritePackingRotation r = sprite.packingRotation; });
        Assert.AreEqual(new Vector2(0, 0), sprite.textureRectOffset);
    }

    [Test]
    public void DataUtilityMeasuresTheSprite()
    {
        Texture2D texture = MakeTexture(128, 64);
        Sprite right = MakeSprite(texture, new Rect(64, 0, 64, 64), new Vector4(4, 6, 8, 10));
        Assert.AreEqual(new Vector4(0.5f, 0f, 1f, 1f), DataUtility.GetOuterUV(right));
        Assert.AreEqual(new Vector4(68f / 128f, 6f / 64f, 120f / 128f, 54f / 64f), DataUtility.GetInnerUV(right));
        Assert.AreEqual(new Vector4(0, 0, 0, 0), DataUtility.GetPadding(right));
        Assert.AreEqual(new Vector2(12f, 16f), DataUtility.GetMinSize(right));
        Assert.AreEqual(new Vector4(4, 6, 8, 10), right.border);
        Assert.Throws<NullReferenceException>(() => DataUtility.GetOuterUV(null));
    }

    [Test]
    public void TheRendererKeepsItsSpriteAndColour()
    {
        Sprite sprite = MakeSprite(MakeTexture(16, 16), new Rect(0, 0, 16, 16), new Vector4());
        SpriteRenderer renderer = MakeObject("sprite").AddComponent<SpriteRenderer>();
        Assert.IsNull(renderer.sprite);
        Assert.AreEqual(new Color(1, 1, 1, 1), renderer.color);
        renderer.sprite = sprite;
        Assert.AreSame(sprite, renderer.sprite);
        Assert.AreSame(renderer, renderer.gameObject.GetComponent<Renderer>());
        renderer.color = new Color(2f, 0.5f, -1f, 1f);
        Assert.AreEqual(new Color(2f, 0.5f, -1f, 1f), renderer.color, "kept as given");
        renderer.sprite = null;
        Assert.IsNull(renderer.sprite);
        renderer.sprite = sprite;
        Object.DestroyImmediate(sprite);
        Assert.IsNull(renderer.sprite, "a destroyed sprite reads as null");
    }
}
