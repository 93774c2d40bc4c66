// An engine texture with its width and height: loaded from the game's
// resources (a named texture, or named PNG or JPEG bytes), decoded from
// bytes received from the server, or cut out of another image.
using KavraEngine;

public class GameImage
{
    public const int MirrorHorizontal = 2;

    public Texture2D texture;
    public int width;
    public int height;

    public GameImage()
    {
        texture = new Texture2D(1, 1);
    }

    public static GameImage CreateFromTextureResource(string name)
    {
        return new GameImage().LoadTextureResource(name);
    }

    public static GameImage CreateFromBytesResource(string name)
    {
        return new GameImage().LoadBytesResource(name);
    }

    public static GameImage CreateFromData(byte[] data)
    {
        return new GameImage().LoadData(data);
    }

    // Point filtering, clamped, no mipmap bias or anisotropy: pixel art.
    public static void ApplyPixelSettings(Texture texture)
    {
        texture.anisoLevel = 0;
        texture.filterMode = FilterMode.Point;
        texture.mipMapBias = 0f;
        texture.wrapMode = TextureWrapMode.Clamp;
    }

    // The image takes the named texture itself.
    public GameImage LoadTextureResource(string name)
    {
        var loaded = (Texture2D)Resources.Load(name);
        if (loaded == null)
        {
            RuntimeUtil.Log("image resource " + name + " is missing");
            return null;
        }
        DropPlaceholder();
        texture = loaded;
        width = loaded.width;
        height = loaded.height;
        ApplyPixelSettings(texture);
        return this;
    }

    public GameImage LoadBytesResource(string name)
    {
        var asset = (TextAsset)Resources.Load(name);
        byte[] bytes = asset == null ? null : asset.bytes;
        if (bytes == null || bytes.Length == 0)
        {
            RuntimeUtil.Log("image bytes resource " + name + " is missing");
            return null;
        }
        Decode(bytes);
        return this;
    }

    public GameImage LoadData(byte[] data)
    {
        if (data == null || data.Length == 0)
        {
            Debug.LogError("GameImage: no image data to decode.");
            return null;
        }
        Decode(data);
        return this;
    }

    // Undecodable bytes leave what the decoder made; the size is read back.
    void Decode(byte[] bytes)
    {
        texture.LoadImage(bytes);
        width = texture.width;
        height = texture.height;
        ApplyPixelSettings(texture);
    }

    // The placeholder is replaced by a loaded texture; it is the image's own.
    void DropPlaceholder()
    {
        if (texture != null)
            Object.Destroy(texture);
        texture = null;
    }

    // A w x h part of the source from (x, y), rows counted from the top;
    // transform 2 mirrors the columns.
    public static GameImage CreateRegion(GameImage source, int x, int y, int w, int h, int transform)
    {
        var image = new GameImage();
        Object.Destroy(image.texture);
        image.texture = new Texture2D(w, h);
        Texture2D from = source.texture;
        int bottom = from.height - y - h;
        for (int i = 0; i < w; i++)
        {
            int column = transform == MirrorHorizontal ? w - 1 - i : i;
            for (int j = 0; j < h; j++)
                image.texture.SetPixel(i, j, from.GetPixel(x + column, bottom + j));
        }
        image.texture.Apply();
        image.width = image.texture.width;
        image.height = image.texture.height;
        ApplyPixelSettings(image.texture);
        return image;
    }
}
