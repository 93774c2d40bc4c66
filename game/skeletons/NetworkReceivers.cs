// Stand-ins for the world's records, the screens and the services that the
// network dispatcher fills and calls, until each is built: plain fields, and
// every operation records its call.
using System.Collections;

public static partial class GameMath
{
    public static GameImage CreateImage(sbyte[] bytes)
    {
        CallJournal.Record("GameMath.CreateImage", bytes);
        return new GameImage();
    }
}

public class PlayerRecord
{
    public short level;
}

public class MapProp
{
    public sbyte kind;
    public short look;
    public int id;
    public short x, y;
}

public class NoticeEntry
{
    public short id;
    public string text;
    public short value;
    public sbyte tag;
    public sbyte listFlag = 1;
    public short marker = -1;
    public sbyte visible = 1;

    public NoticeEntry(short id, string text, short value)
    {
        this.id = id;
        this.text = text;
        this.value = value;
    }
}

public partial class RoomScreen
{
    // The player figure chosen on the map.
    public static Actor selectedPlayer;
    // The figure the list screen shows beside an entry's description.
    public static Actor PreviewFigure;
    // The marker over the player's own race runner.
    public static GameImage OwnMarkerImage;
    public void ResetCommands() { CallJournal.Record("RoomScreen.ResetCommands"); }
    // Where a seated player stands again when it leaves the seat.
    public static int standX, standY;
    public static void ReportPosition(int x, int y, sbyte facing)
    {
        CallJournal.Record("RoomScreen.ReportPosition", x, y, facing);
    }
    public static void ReportState(sbyte state) { CallJournal.Record("RoomScreen.ReportState", state); }
}


