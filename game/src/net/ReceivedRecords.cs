// Plain records the dispatcher fills from received payloads and hands to the
// screens and the world. Fields in declaration order, with their widths.

public class ItemEntry
{
    public string name;
    public short id;
    public sbyte count;

    public ItemEntry()
    {
    }

    public ItemEntry(short id)
    {
        this.id = id;
    }

    public ItemEntry(short id, sbyte count, string name)
    {
        this.id = id;
        this.count = count;
        this.name = name;
    }
}

// Filled from the wire texts t1, t2, t3, t4 as t1, t4, t2, t3.
public class InfoEntry
{
    public string caption, code, text, tag;

    public InfoEntry(string t1, string t2, string t3, string t4)
    {
        caption = t1;
        code = t4;
        text = t2;
        tag = t3;
    }
}

public class PlaceEntry
{
    public string t1, t2, t3, t4, t5;
    public ListWrapper points = new ListWrapper();
    public int id;
    public int level;
}

public class ProfileLine
{
    public string text;
    public short value;
    public sbyte kind;
    public int firstAmount;
    public int extraA, extraB;
    public int secondAmount;
    public int thirdAmount;
}

public class ExtraEntry
{
    public string text;
    public short id;
    public short a;
    public int b;
    public sbyte c;
}

public partial class EffectDefinition
{
    public sbyte[] sequence;
    public ImageFrame[] frames;
    public GameImage image;
    public EffectTrack[] tracks;
    public short id;
}

public class EffectTrack
{
    public sbyte[] frameNumbers;
    public short[] dx;
    public short[] dy;
}

public partial class EffectUse
{
    public short[] dx, dy;
    public short id;
    public short duration;
    public short currentFrame;
    public short radius;
    public short x, y;
    public short startFrame;
    public int extra;
    public int target;
    public sbyte style;
    public sbyte shape;
}

public class EffectStatus
{
    public sbyte kind;
    public short a;
    public short b;

    public EffectStatus(sbyte kind, short a, short b)
    {
        this.kind = kind;
        this.a = a;
        this.b = b;
    }
}
