// A received payload read to its layout: every value must be there in full.
// A short payload, a negative length or a count larger than what remains
// throws BadPayloadException before anything is allocated or looped over, so
// a message is either read completely or dropped.
using System;

public sealed class BadPayloadException : Exception
{
    public BadPayloadException(string message) : base(message)
    {
    }
}

public sealed class PayloadReader
{
    readonly ByteReader reader;

    public PayloadReader(ByteReader reader)
    {
        this.reader = reader ?? new ByteReader(new sbyte[0]);
    }

    public int Remaining
    {
        get { return reader.Remaining; }
    }

    public int Position
    {
        get { return reader.position; }
    }

    // For the "if more" fields: read only when unread bytes remain.
    public bool More
    {
        get { return reader.Remaining > 0; }
    }

    void Need(int bytes, string what)
    {
        if (reader.Remaining < bytes)
            throw new BadPayloadException("the payload ends where " + what + " is due (" + bytes + " bytes needed, " +
                                          reader.Remaining + " left).");
    }

    public sbyte Byte()
    {
        Need(1, "a byte");
        return reader.ReadByte();
    }

    public bool Bool()
    {
        Need(1, "a flag");
        return reader.ReadBoolean();
    }

    public short Short()
    {
        Need(2, "a short");
        return reader.ReadShort();
    }

    public int Int()
    {
        Need(4, "an int");
        return reader.ReadInt();
    }

    public string Text()
    {
        Need(2, "a text's length");
        int count = (short)(((reader.data[reader.position] & 0xFF) << 8) | (reader.data[reader.position + 1] & 0xFF));
        if (count < 0)
            throw new BadPayloadException("a text's length is negative (" + count + ").");
        Need(2 + count, "a text of " + count + " bytes");
        return reader.ReadUTF();
    }

    public sbyte[] Blob(int length)
    {
        if (length < 0)
            throw new BadPayloadException("a block's length is negative (" + length + ").");
        Need(length, "a block of " + length + " bytes");
        var bytes = new sbyte[length];
        Buffer.BlockCopy(reader.data, reader.position, bytes, 0, length);
        reader.position += length;
        return bytes;
    }

    public sbyte[] Rest()
    {
        return Blob(reader.Remaining);
    }

    // A count from the data, checked against the bytes each element needs at
    // least; a count of zero or below is no elements.
    public int Count(int count, int leastBytesEach)
    {
        if (count <= 0)
            return 0;
        if ((long)count * leastBytesEach > reader.Remaining)
            throw new BadPayloadException("a count of " + count + " needs at least " +
                                          (long)count * leastBytesEach + " bytes, " + reader.Remaining + " left.");
        return count;
    }
}
