// Reads the game's big-endian values back from a game byte array, in the
// order a writer wrote them. The array is shared with the caller, never copied.
using System;
using KavraEngine;

public class ByteReader
{
    public sbyte[] data;
    public int position;
    public int mark;

    public ByteReader(sbyte[] data)
    {
        this.data = data ?? new sbyte[0];
    }

    // Reads the named text asset's bytes (one copy, to turn them signed).
    public ByteReader(string resourceName)
    {
        data = SystemUtil.ToSignedBytes(LoadResourceBytes(resourceName));
    }

    // The bytes of a text asset resource; a missing resource or one of another
    // kind is refused with the resource's name in the message.
    public static byte[] LoadResourceBytes(string resourceName)
    {
        if (resourceName == null)
            throw new ArgumentNullException("resourceName");
        KavraEngine.Object loaded = Resources.Load(resourceName);
        if (loaded == null)
            throw new ArgumentException("The game resource \"" + resourceName + "\" does not exist.");
        TextAsset asset = loaded as TextAsset;
        if (asset == null)
            throw new InvalidCastException("The game resource \"" + resourceName + "\" is not a text asset.");
        return asset.bytes;
    }

    public int Remaining
    {
        get { return position < data.Length ? data.Length - position : 0; }
    }

    // The next byte; 0 at or past the end, where the position stays at the end.
    public int Read()
    {
        if (position >= data.Length)
        {
            position = data.Length;
            return 0;
        }
        return data[position++];
    }

    public sbyte ReadByte()
    {
        return (sbyte)Read();
    }

    public int ReadUnsignedByte()
    {
        return ToUnsigned(Read());
    }

    // Only 1..127 are true: the bytes 0x80..0xFF read as false.
    public bool ReadBoolean()
    {
        return Read() > 0;
    }

    public short ReadShort()
    {
        return (short)ReadBigEndian(2);
    }

    public char ReadChar()
    {
        return (char)(ushort)ReadBigEndian(2);
    }

    public int ReadInt()
    {
        return ReadBigEndian(4);
    }

    // Multi-byte values past the end fail with an index error; the position has
    // moved on by then.
    int ReadBigEndian(int count)
    {
        int value = 0;
        for (int i = 0; i < count; i++)
            value = (value << 8) | (data[position++] & 0xFF);
        return value;
    }

    // A text: its byte count as a short, then UTF-8. The count is checked
    // against what remains before anything is allocated, so a negative or an
    // overlong count from outside is refused instead of read as zero bytes.
    public string ReadUTF()
    {
        int count = ReadShort();
        if (count < 0)
            throw new FormatException("A text's byte count is negative (" + count + ").");
        if (count > Remaining)
            throw new FormatException("A text of " + count + " bytes runs past the end of the data (" + Remaining +
                                      " bytes left).");
        var bytes = new byte[count];
        Buffer.BlockCopy(data, position, bytes, 0, count);
        position += count;
        return GameText.Utf8.GetString(bytes);
    }

    // Fills the whole array, past the end with zeros; returns its length.
    public int ReadFully(sbyte[] array)
    {
        if (array == null)
            return 0;
        int available = Math.Min(array.Length, Remaining);
        Buffer.BlockCopy(data, position, array, 0, available);
        position += available;
        for (int i = available; i < array.Length; i++)
            array[i] = 0;
        if (position >= data.Length)
            position = data.Length;
        return array.Length;
    }

    public void Mark()
    {
        mark = position;
    }

    public void Reset()
    {
        position = mark;
    }

    public static int ToUnsigned(int b)
    {
        return b & 0xFF;
    }
}
