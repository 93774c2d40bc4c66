// Stand-ins for what the feature handlers fill and call on the hub screen,
// its records and figures, and the board game's screen, until each is
// built: plain fields, and every operation records its call.

// The hub's current record (kind byte 8 and four values) the network client
// keeps in a plot object, until the hub's pet and machine records are built.
public partial class CommandList
{
    public short id16 = -1;
    public int duration;
    public sbyte kindByte;
    public int firstValue, secondValue, thirdValue, fourthValue;
    public long startTime;
}

public partial class HubScreen
{
    public static CommandList currentRecord;
    public static sbyte offerDone;
    public static short layoutValue;
    public static int resultValue;
    public static sbyte visitA, visitB;
    public static int visitValue;
    public static int dropX, dropY;
    // The list panel's shared value.
    public static int listPanelValue;
    // The current command list, cleared before an entry request.
    public static ListWrapper currentCommands;

    static void ResetStandInState()
    {
        resultValue = visitValue = dropX = dropY = listPanelValue = 0;
        currentCommands = null;
        offerDone = visitA = visitB = 0;
        currentRecord = null;
        layoutValue = 0;
    }
}

// The board game's screen.
public static partial class GameMath
{
    // The world's count of the hub's content, after the hub catalogue synchronises.
    public static void HubRecount() { CallJournal.Record("GameMath.HubRecount"); }
}

// The exchange screen of the market.
public partial class RoomScreen
{
    // The count the counter item of the hub shows.
    public static int EntryValue;
}

public partial class MapScreen
{
    public void RemovePlayer(int id) { CallJournal.Record("MapScreen.RemovePlayer", id); }
    public void OnCommand57(int id, sbyte b) { CallJournal.Record("MapScreen.OnCommand57", id, b); }
    public void OnCommand60(int[] values) { CallJournal.Record("MapScreen.OnCommand60", values); }
}

