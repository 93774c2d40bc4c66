// The entry types of the downloaded content: images, the frames cut from
// them, object templates, text entries, map areas and the markers placed on
// them, and the entries of the on-demand image caches.

public class ImageEntry
{
    // The encoded file; released once the image is decoded.
    public sbyte[] data;
    public GameImage image;
    public short id;
    public short version;
    // -1 for a whole image; else the id of the image whose data this patches.
    public short baseId = -1;
    // What a download replaced, restored when the downloaded image is refused.
    public sbyte[] keptData;
    public short keptVersion;

    public ImageEntry() {}

    public ImageEntry(short id, short version)
    {
        this.id = id;
        this.version = version;
    }
}

public partial class ImageFrame
{
    public short id, imageId, x, y, width, height;
}

public partial class ObjectTemplate
{
    public const short SimpleKind = -2;
    public const short FigureKind = -1;

    public int[] values = new int[2];
    public string name;
    // -2 simple, -1 figure, 0 and more: a variant of the template of that id.
    public short kind;
    // -1 while a placeholder is being fetched.
    public short id;
    public short attribute;
    public sbyte group;
    public sbyte firstAttribute;
}

public class SimpleTemplate : ObjectTemplate
{
    public SimpleTemplate() { kind = SimpleKind; }
}

public partial class VariantTemplate : ObjectTemplate
{
    public short ownValue;
}

public partial class FigureTemplate : ObjectTemplate
{
    public const int FrameCount = 15;

    public short[] frameIds = new short[FrameCount];
    public sbyte[] frameXOffsets = new sbyte[FrameCount];
    public sbyte[] frameYOffsets = new sbyte[FrameCount];
    public sbyte figureAttribute;
    public sbyte figureStyle;

    public FigureTemplate() { kind = FigureKind; }
}

public class TextEntry
{
    public int[] values = new int[2];
    public string firstText = "";
    public string secondText;
    public short id;
    public short number;
    public sbyte flag;

    public TextEntry() {}

    // A hub entry: its id and its value (the first value).
    public TextEntry(short id, int value)
    {
        this.id = id;
        values[0] = value;
    }

    public static TextEntry FindById(ListWrapper list, int id)
    {
        return list == null ? null : list.First<TextEntry>(e => e.id == id);
    }
}

public class MapArea
{
    public string name;
    public string description;
    public ListWrapper points = new ListWrapper();
    public short id;
    public short firstNumber;
    public short secondNumber;
    public short thirdNumber;
    public short xOffset;
    public short yOffset;
    // Milliseconds; -1 for none.
    public int duration;
    public sbyte state;
}

// An object placed on the map: the placement table's entry, and the markers
// the world receives with a map.
public partial class MapDecoration
{
    public int x, y;
    // Where the network client moves the marker to.
    public int targetX, targetY;
    public bool visible = true;
    public int marker = -1;
    public int kind;
    public short number;
    // The id of the area the marker belongs to.
    public int KindId;
    // False: the area is the catalogue's; true: one the world received with the map.
    public bool FromSecondList;
    public sbyte state;
}

public class CachedImage
{
    public GameImage image;
    public short width, height;
    // Whole seconds of game time; -1 while the image is pending.
    public int lastUse = -1;

    public CachedImage() {}

    public CachedImage(GameImage image)
    {
        this.image = image;
        if (image == null)
            return;
        lastUse = 0;
        width = (short)image.width;
        height = (short)image.height;
    }
}
