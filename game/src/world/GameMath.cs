// The game's shared helpers: whole-degree trigonometry in fixed point (1024
// is 1.0) by table lookup, direction angles, the one random source, integer
// square root and distance, and small byte, record and image helpers.
using System;
using KavraEngine;

public static partial class GameMath
{
    public const int One = 1024;
    public const int TanLimit = 32767;

    // The shared generator; tests put a scripted one in place.
    public static GameRandom Generator = new GameRandom();
    // sin(i degrees) x 1024, rounded, for i = 0..90.
    public static short[] SinTable = MakeSinTable();
    public static short[] CosTable;
    public static int[] TanTable;

    static short[] MakeSinTable()
    {
        var table = new short[91];
        for (int i = 0; i <= 90; i++)
            table[i] = (short)Math.Round(Math.Sin(i * Math.PI / 180.0) * One);
        return table;
    }

    // The part of a bar's length a percentage fills: below 0 none, above 100
    // the whole bar, so a value from the server never draws past its bar.
    public static int PercentOf(int length, int percent)
    {
        return length * Math.Max(0, Math.Min(100, percent)) / 100;
    }

    // The canvas start-up builds them once, before any screen or actor.
    public static void BuildTables()
    {
        var cos = new short[91];
        var tan = new int[91];
        for (int i = 0; i <= 90; i++)
        {
            cos[i] = SinTable[90 - i];
            tan[i] = cos[i] == 0 ? TanLimit : (SinTable[i] << 10) / cos[i];
        }
        CosTable = cos;
        TanTable = tan;
    }

    // One fold each way: -360..719 comes out in 0..359.
    public static int NormalizeAngle(int deg)
    {
        if (deg >= 360)
            deg -= 360;
        if (deg < 0)
            deg += 360;
        return deg;
    }

    public static int AngleTableA(int deg)
    {
        int n = NormalizeAngle(deg);
        if (n < 90)
            return SinTable[n];
        if (n < 180)
            return SinTable[180 - n];
        if (n < 270)
            return -SinTable[n - 180];
        return -SinTable[360 - n];
    }

    public static int AngleTableB(int deg)
    {
        int n = NormalizeAngle(deg);
        if (n < 90)
            return CosTable[n];
        if (n < 180)
            return -CosTable[180 - n];
        if (n < 270)
            return -CosTable[n - 180];
        return CosTable[360 - n];
    }

    public static int AngleTableC(int deg)
    {
        int n = NormalizeAngle(deg);
        if (n < 90)
            return TanTable[n];
        if (n < 180)
            return -TanTable[180 - n];
        if (n < 270)
            return TanTable[n - 180];
        return -TanTable[360 - n];
    }

    // The first whole degree whose tangent reaches the ratio; 90 when none does.
    public static int AtanIndex(int ratio)
    {
        for (int i = 0; i <= 90; i++)
            if (TanTable[i] >= ratio)
                return i;
        return 90;
    }

    // Counter-clockwise from +x with y up, 0..360; a zero vector gives 270.
    // Screen callers pass the negated vertical difference.
    public static int AngleOf(int dx, int dy)
    {
        if (dx == 0)
            return dy > 0 ? 90 : 270;
        int e = AtanIndex(Abs((dy << 10) / dx));
        if (dy >= 0 && dx < 0)
            e = 180 - e;
        else if (dy < 0 && dx < 0)
            e = 180 + e;
        else if (dy < 0 && dx > 0)
            e = 360 - e;
        return e;
    }

    public static int FoldedAngleOf(int dx, int dy)
    {
        int a = AngleOf(dx, dy);
        return a >= 315 ? 360 - a : a;
    }

    // The signed shortest turn, -180..180.
    public static int AngleDelta(int from, int to)
    {
        int d = to - from;
        if (d < -180)
            return d + 360;
        if (d > 180)
            return d - 360;
        return d;
    }

    // In [0, n); 0 for n <= 0.
    public static int Random(int n)
    {
        return n <= 0 ? 0 : Generator.NextBelow(n);
    }

    // 0 for n <= 0.
    public static int RandomMod(int n)
    {
        return n <= 0 ? 0 : Generator.Next() % n;
    }

    public static int RandomPick(int a, int b)
    {
        return Generator.NextBelow(2) == 0 ? a : b;
    }

    public static int Abs(int v)
    {
        return v >= 0 ? v : -v;
    }

    // Newton steps until two guesses are within 1; the result may be one
    // below the true root (1 gives 0, 3 gives 1, 100 gives 10).
    public static int ISqrt(int n)
    {
        if (n <= 0)
            return 0;
        int x = (n + 1) / 2;
        while (true)
        {
            int y = x / 2 + n / (2 * x);
            if (Abs(x - y) > 1)
                x = y;
            else
                return y;
        }
    }

    public static int Distance(int x1, int y1, int x2, int y2)
    {
        int dx = x1 - x2;
        int dy = y1 - y2;
        return ISqrt(dx * dx + dy * dy);
    }

    // Rectangles that only touch overlap.
    public static bool RectsOverlap(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2)
    {
        return x1 + w1 >= x2 && x1 <= x2 + w2 && y1 + h1 >= y2 && y1 <= y2 + h2;
    }

    public static int UnsignedByte(sbyte b)
    {
        return b & 0xFF;
    }

    public static int ReadUInt16BE(int pos, sbyte[] data)
    {
        return ((data[pos] & 0xFF) << 8) | (data[pos + 1] & 0xFF);
    }

    public static int ReadInt16LE(sbyte[] data)
    {
        return (short)((data[0] & 0xFF) | ((data[1] & 0xFF) << 8));
    }

    // Every byte complemented in place; the same array back.
    public static sbyte[] InvertBytes(sbyte[] data)
    {
        if (data == null)
            return null;
        for (int i = 0; i < data.Length; i++)
            data[i] = (sbyte)~data[i];
        return data;
    }

    public static void SaveByteRecord(string name, sbyte value)
    {
        try
        {
            RecordStore.SaveRecord(name, new[] { value });
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    // The record's first byte, or -1 when there is none.
    public static int LoadByteRecord(string name)
    {
        sbyte[] record = RecordStore.LoadRecord(name);
        return record == null || record.Length == 0 ? -1 : record[0];
    }

    public static GameImage ImageFromBytes(sbyte[] data)
    {
        return GameImage.CreateFromData(ArrayUtil.CopyBytes(data));
    }

    public static GameImage ImageFromParts(sbyte[] head, sbyte[] body)
    {
        var joined = new sbyte[head.Length + body.Length];
        Array.Copy(head, joined, head.Length);
        Array.Copy(body, 0, joined, head.Length, body.Length);
        return ImageFromBytes(joined);
    }

    public static GameImage SubImage(int x, int y, int w, int h, GameImage image)
    {
        return GameImage.CreateRegion(image, x, y, w, h, 0);
    }

    // A bilinear resample of the texture to w x h, with mipmaps.
    public static Texture2D ScaleTexture(Texture2D source, int w, int h)
    {
        var result = new Texture2D(w, h, source.format, true);
        Color[] pixels = result.GetPixels(0);
        float stepX = (1.0f / source.width) * ((float)source.width / w);
        float stepY = (1.0f / source.height) * ((float)source.height / h);
        for (int i = 0; i < pixels.Length; i++)
            pixels[i] = source.GetPixelBilinear(stepX * (i % w), stepY * (i / w));
        result.SetPixels(pixels, 0);
        result.Apply();
        return result;
    }

    // The text's hash as h x 31 + c over its UTF-16 units, wrapping: the
    // same on every runtime (never the runtime's own string hash).
    public static int TextHash(string text)
    {
        int h = 0;
        if (text != null)
            foreach (char c in text)
                h = unchecked(h * 31 + c);
        return h;
    }

    // 1 plus the hashes of the hub menu's captions, wrapping at 32 bits.
    public static void MenuChecksum()
    {
        int sum = 1;
        ListWrapper commands = HubScreen.commands;
        for (int i = 0; commands != null && i < commands.Size(); i++)
            sum = unchecked(sum + TextHash(((Command)commands.ElementAt(i)).caption));
        LoginView.menuChecksum = sum;
    }
}
