// Stand-in for the map's sprite markers until their pictures are built: it
// carries what the world places and looks up.
public class MapSpriteMarker : MapMarker
{
    public MapSpriteMarker(int graphic, int x, int y, int valueA, int valueB) : base(graphic, x, y, valueA, valueB) {}

    // Until the sprite images exist: a small post in a colour of its graphic,
    // standing on the anchor.
    public override void Paint(Graphics2D g)
    {
        int s = Scale;
        g.SetColor(0x404040);
        g.FillRect(x * s - s, y * s - 10 * s, 2 * s, 10 * s);
        g.SetColor(0x800000 | ((graphic * 97) & 0x7FFF) << 1);
        g.FillRect(x * s - 4 * s, y * s - 14 * s, 8 * s, 6 * s);
    }
}

// What the tile actions call of screens not built yet: each records its call.
public partial class MapScreen
{
    public const string OffersTitle = "Offers";
}

public partial class HubScreen
{
    // The owner whose hub waits to be entered (0 none).
    public static int pendingOwner;
    public static void TileAction25() { CallJournal.Record("HubScreen.TileAction25"); }
    public static void Enter() { CallJournal.Record("HubScreen.Enter"); }
}

