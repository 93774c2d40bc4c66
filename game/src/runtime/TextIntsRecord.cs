// A text and two ints, filled from a payload by a message handler.
public class TextIntsRecord
{
    public string text;
    public int first;
    public int second;

    public void Read(ByteReader reader)
    {
        text = reader.ReadUTF();
        first = reader.ReadInt();
        second = reader.ReadInt();
    }
}
