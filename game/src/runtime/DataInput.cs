// A typed reader over a named resource or a byte array.
public class DataInput
{
    public ByteReader reader;

    public DataInput(sbyte[] data)
    {
        reader = new ByteReader(data);
    }

    DataInput(ByteReader reader)
    {
        this.reader = reader;
    }

    public static DataInput Open(string resourceName)
    {
        return new DataInput(new ByteReader(resourceName));
    }

    public int Read() { return reader.Read(); }
    public int ReadUnsignedByte() { return reader.ReadUnsignedByte(); }
    public bool ReadBoolean() { return reader.ReadBoolean(); }
    public short ReadShort() { return reader.ReadShort(); }
    public char ReadChar() { return reader.ReadChar(); }
    public int ReadInt() { return reader.ReadInt(); }
    public string ReadUTF() { return reader.ReadUTF(); }
    public int ReadFully(sbyte[] array) { return reader.ReadFully(array); }
    public int ReadArray(sbyte[] array) { return reader.ReadFully(array); }
}
