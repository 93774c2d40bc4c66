// The unit the game and its server exchange: a signed command byte and a
// payload of big-endian values. An outgoing message carries a writer, a
// received one a reader over its payload.
public class Message
{
    // A frame's payload length is an unsigned 16-bit field.
    public const int MaxPayloadBytes = 65535;

    public ByteReader reader;
    public ByteWriter writer;
    public sbyte command;

    public Message()
    {
        writer = NewPayloadWriter();
    }

    public Message(sbyte command)
    {
        this.command = command;
        writer = NewPayloadWriter();
    }

    // The low 8 bits of the int as a signed command: 229 is -27.
    public Message(int command) : this((sbyte)command)
    {
    }

    // A received message; the payload is shared with its reader, not copied.
    public Message(sbyte command, sbyte[] payload)
    {
        this.command = command;
        reader = new ByteReader(payload ?? new sbyte[0]);
    }

    // A payload that would not fit a frame throws in the builder that writes
    // it, so the message is never sent cut short.
    static ByteWriter NewPayloadWriter()
    {
        return new ByteWriter(MaxPayloadBytes);
    }

    public ByteReader GetReader()
    {
        return reader;
    }

    public ByteWriter GetWriter()
    {
        return writer;
    }

    // A copy of the bytes written so far; null when nothing was written.
    public sbyte[] GetPayload()
    {
        return writer != null ? writer.ToByteArray() : null;
    }
}
