// The writer the records are built with.
public class DataOutput : ByteWriter
{
}
