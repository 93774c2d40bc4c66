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
    // The resource it was loaded from (none for decoded or cut images).
    public string name;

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

    // Bytes from outside: null unless they are a PNG or JPEG that decodes.
    public static GameImage CreateFromEncoded(byte[] data)
    {
        if (!IsPngOrJpeg(data))
            return null;
        var image = new GameImage();
        if (!image.texture.LoadImage(data))
        {
            Object.Destroy(image.texture);
            return null;
        }
        image.width = image.texture.width;
        image.height = image.texture.height;
        ApplyPixelSettings(image.texture);
        return image;
    }

    static readonly byte[] PngSignature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
    static uint[] crcTable;

    // The engine's decoder shows a placeholder for bytes it cannot read and
    // still reports success, so outside bytes are checked first: a PNG whose
    // chunks all hold their checksums from the header to the end chunk, or a
    // JPEG with a frame header, a scan and its end marker.
    public static bool IsPngOrJpeg(byte[] data)
    {
        if (data == null)
            return false;
        if (data.Length >= 4 && data[0] == 0xFF && data[1] == 0xD8)
            return IsWellFormedJpeg(data);
        return IsWellFormedPng(data);
    }

    static bool IsWellFormedPng(byte[] data)
    {
        if (data.Length < PngSignature.Length)
            return false;
        for (int i = 0; i < PngSignature.Length; i++)
            if (data[i] != PngSignature[i])
                return false;
        int at = PngSignature.Length;
        bool first = true, sawData = false;
        while (at + 12 <= data.Length)
        {
            long length = BigEndian(data, at);
            if (length > data.Length - at - 12)
                return false;
            string kind = System.Text.Encoding.ASCII.GetString(data, at + 4, 4);
            if (BigEndian(data, at + 8 + (int)length) != Crc(data, at + 4, (int)length + 4))
                return false;
            if (first && (kind != "IHDR" || length != 13 || BigEndian(data, at + 8) == 0 ||
                          BigEndian(data, at + 12) == 0))
                return false;
            first = false;
            sawData |= kind == "IDAT";
            if (kind == "IEND")
                return sawData;
            at += 12 + (int)length;
        }
        return false;
    }

    static bool IsWellFormedJpeg(byte[] data)
    {
        if (data[data.Length - 2] != 0xFF || data[data.Length - 1] != 0xD9)
            return false;
        int at = 2;
        bool sawFrame = false;
        while (at + 4 <= data.Length && data[at] == 0xFF)
        {
            int marker = data[at + 1];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                sawFrame = true;
            if (marker == 0xDA)
                return sawFrame;
            at += 2 + ((data[at + 2] << 8) | data[at + 3]);
        }
        return false;
    }

    static long BigEndian(byte[] data, int at)
    {
        return ((long)data[at] << 24) | ((long)data[at + 1] << 16) | ((long)data[at + 2] << 8) | data[at + 3];
    }

    static long Crc(byte[] data, int at, int count)
    {
        if (crcTable == null)
        {
            var table = new uint[256];
            for (uint n = 0; n < 256; n++)
            {
                uint c = n;
                for (int k = 0; k < 8; k++)
                    c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                table[n] = c;
            }
            crcTable = table;
        }
        uint crc = 0xFFFFFFFFu;
        for (int i = at; i < at + count; i++)
            crc = crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
        return crc ^ 0xFFFFFFFFu;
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
        this.name = name;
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
        this.name = name;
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
