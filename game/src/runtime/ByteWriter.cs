// Writes the game's big-endian values into a growing game byte array. A
// writer may carry a size limit (a message's frame); going past it, like a
// text or a count that does not fit its field, throws and writes nothing:
// nothing is ever written truncated.
using System;

public class ByteWriter
{
    public const int InitialCapacity = 2048;
    public const int GrowthStep = 1024;
    public const int Unlimited = int.MaxValue;

    public sbyte[] buffer;
    public int count;
    public int capacity;
    public readonly int limit;

    public ByteWriter() : this(Unlimited)
    {
    }

    public ByteWriter(int limit)
    {
        this.limit = limit;
        buffer = new sbyte[InitialCapacity];
        capacity = InitialCapacity;
    }

    // Makes room for n more bytes: a new buffer of capacity + 1024 + n, so a
    // run of small appends reallocates at most once every 1024 bytes.
    public void EnsureCapacity(int n)
    {
        if (n < 0 || n > limit - count)
            throw new InvalidOperationException("Writing " + n + " more bytes after " + count +
                                                " would pass the limit of " + limit + " bytes.");
        if (count + n <= capacity)
            return;
        long grown = (long)capacity + GrowthStep + n;
        int newCapacity = grown > int.MaxValue ? int.MaxValue : (int)grown;
        var larger = new sbyte[newCapacity];
        Buffer.BlockCopy(buffer, 0, larger, 0, capacity);
        buffer = larger;
        capacity = newCapacity;
    }

    public void Append(sbyte b)
    {
        EnsureCapacity(1);
        buffer[count++] = b;
    }

    // Stores without making room: only after EnsureCapacity for the whole value.
    public void Put(sbyte b)
    {
        buffer[count++] = b;
    }

    public void WriteByte(sbyte b)
    {
        Append(b);
    }

    // The low 8 bits of the value.
    public void Write(int value)
    {
        Append((sbyte)value);
    }

    public void WriteBoolean(bool value)
    {
        Append(value ? (sbyte)1 : (sbyte)0);
    }

    public void WriteShort(short value)
    {
        WriteBigEndian(value, 2);
    }

    // A 16-bit field from an int: any value a short or an unsigned short holds;
    // a count that does not fit is refused, not cut to its low bits.
    public void WriteShortInt(int value)
    {
        if (value < short.MinValue || value > ushort.MaxValue)
            throw new ArgumentOutOfRangeException("value", value, "The value does not fit a 16-bit field.");
        WriteBigEndian(value, 2);
    }

    public void WriteInt(int value)
    {
        WriteBigEndian(value, 4);
    }

    void WriteBigEndian(int value, int size)
    {
        EnsureCapacity(size);
        for (int i = size - 1; i >= 0; i--)
            Put((sbyte)(value >> (8 * i)));
    }

    // The byte count as a short, then the UTF-8 bytes. A text over 32767 bytes
    // would not read back and is refused.
    public void WriteUTF(string text)
    {
        if (text == null)
            throw new ArgumentNullException("text");
        byte[] bytes = GameText.Utf8.GetBytes(text);
        if (bytes.Length > GameText.MaxTextBytes)
            throw new ArgumentException("A text of " + bytes.Length + " UTF-8 bytes is longer than " +
                                        GameText.MaxTextBytes + " bytes.", "text");
        EnsureCapacity(2 + bytes.Length);
        Put((sbyte)(bytes.Length >> 8));
        Put((sbyte)bytes.Length);
        Buffer.BlockCopy(bytes, 0, buffer, count, bytes.Length);
        count += bytes.Length;
    }

    public void WriteBytes(sbyte[] bytes)
    {
        if (bytes == null)
            throw new ArgumentNullException("bytes");
        EnsureCapacity(bytes.Length);
        Buffer.BlockCopy(bytes, 0, buffer, count, bytes.Length);
        count += bytes.Length;
    }

    // A copy of the bytes written so far, or null when nothing was written.
    public sbyte[] ToByteArray()
    {
        if (count <= 0)
            return null;
        var result = new sbyte[count];
        Buffer.BlockCopy(buffer, 0, result, 0, count);
        return result;
    }
}
