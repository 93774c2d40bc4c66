// The entry types of the second catalogue's table record: keyed items (two
// groups), figure definitions, note entries and series entries.

public class KeyedItem
{
    public string name;
    public short[] values = new short[8];
    // The first group only; null in the second.
    public sbyte[] bytes;
    public short[] pair = new short[2];
    public string lowerName;
    public short key;
    public short firstNumber;
    public short secondNumber = -1;
    public short thirdNumber;
    public short fourthNumber;
    public short fifthNumber;
    public bool secondGroup;
    public sbyte itemByte = 1;
}

public partial class FigureDef
{
    public const int GridRows = 3, GridColumns = 12;

    public int[] values = new int[2];
    public short[] numbers = new short[3];
    public sbyte[][] grid = { new sbyte[GridColumns], new sbyte[GridColumns], new sbyte[GridColumns] };
    public string firstText;
    public string secondText;
    public sbyte id;
    // The frame count of the creature kind's animation.
    public sbyte firstByte;
    public sbyte secondByte;
    public int amount;
    public short firstNumber;
    public short secondNumber;
    public short thirdNumber = -1;
    public short fourthNumber = -1;
}

public class NoteEntry
{
    public string text;
    public short firstNumber;
    public short secondNumber;
    public bool flag;
    public sbyte firstByte;
    public sbyte secondByte;
    public int firstAmount;
    public int secondAmount;
}

public class SeriesEntry
{
    public string text;
    public short[] firstSeries;
    public short[] secondSeries;
    public short id;
    public short firstNumber;
    public short secondNumber;
}
