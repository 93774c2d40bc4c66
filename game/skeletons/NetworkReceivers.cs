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

public partial class RoomScreen : JournaledScreen, TextReceiver
{
    // The player figure chosen on the map.
    public static Actor selectedPlayer;
    // The figure the list screen shows beside an entry's description.
    public static Actor PreviewFigure;
    // The marker over the player's own race runner.
    public static GameImage OwnMarkerImage;
    public void ResetCommands() { CallJournal.Record("RoomScreen.ResetCommands"); }
    public static RoomScreen current;
    // Where a seated player stands again when it leaves the seat.
    public static int standX, standY;
    static RoomScreen singleton;
    public static RoomScreen GetInstance() { return singleton ?? (singleton = new RoomScreen()); }
    public static RoomScreen Existing() { return singleton; }
    public static void ReportPosition(int x, int y, sbyte facing)
    {
        CallJournal.Record("RoomScreen.ReportPosition", x, y, facing);
    }
    public static void ReportState(sbyte state) { CallJournal.Record("RoomScreen.ReportState", state); }

    public void ShowListing(sbyte kind, string title, string[] t1, short[] s2, short[] s1, string[] t2, string[] t3,
                            int[] v, short[] s3)
    {
        CallJournal.Record("RoomScreen.ShowListing", kind, title, t1, s2, s1, t2, t3, v, s3);
    }
    public void OnMoveResult(bool ok, string text) { CallJournal.Record("RoomScreen.OnMoveResult", ok, text); }
    public void AskAmount() { CallJournal.Record("RoomScreen.AskAmount"); }
    public void ShowOffer(ArrayList first, ArrayList second, int money, sbyte flag)
    {
        CallJournal.Record("RoomScreen.ShowOffer", first, second, money, flag);
    }
}

public class ActionMenuView : JournaledScreen
{
    // Where the command strip opens (none: above the player).
    public static MapPoint anchorPoint;
    static ActionMenuView singleton;
    public static ActionMenuView GetInstance() { return singleton ?? (singleton = new ActionMenuView()); }
    public void Rebuild() { CallJournal.Record("ActionMenuView.Rebuild"); }
}

