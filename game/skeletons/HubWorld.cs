// What the hub's creatures read of the hub screen until it is built: the
// pen areas, the dropped food, the supply stock, the creatures and the
// hub's marker sheets, plain statics the hub screen will fill.
using System.Collections.Generic;

public partial class HubScreen
{
    // Widths in cells of the two pen areas (their top-left points are
    // PenAnchor1 and PenAnchor2).
    public static int PenColumns1 = 5, PenColumns2 = 5;
    // Dropped food per food list (StepMover: x, y, the supply id in tag).
    public static ListWrapper[] FoodItems = { new ListWrapper(), new ListWrapper() };
    // The ids of the supplies in stock.
    public static List<short> SupplyStock = new List<short>();
    public static ListWrapper Creatures = new ListWrapper();
    public static SpriteSheet IndicatorSheet, Sheet13x13, Sheet27x17, Sheet24x24;
    public static GameImage MarkerImage;
    public static ListWrapper PenSpots1 = new ListWrapper(), PenSpots2 = new ListWrapper();
    public static int ActionMode = -1, ActionFrame;
    public static PetSite Pet;

    // Uses a supply of the stock on a creature: true when the request went
    // out, so the caller lets go of its supply and no other creature sends
    // the same one.
    public static bool RequestUseSupply(short itemId, int target)
    {
        if (!SupplyStock.Contains(itemId))
            return false;
        FeatureServiceC.Request65(ownerId, (sbyte)target, itemId);
        return true;
    }

    public static void DropPendingAndLeave() { CallJournal.Record("HubScreen.DropPendingAndLeave"); }

    public static void ResetWorld()
    {
        PenAnchor1 = new MapPoint();
        PenAnchor2 = new MapPoint();
        PenColumns1 = PenColumns2 = 5;
        FoodItems = new[] { new ListWrapper(), new ListWrapper() };
        SupplyStock = new List<short>();
        Creatures = new ListWrapper();
        IndicatorSheet = Sheet13x13 = Sheet27x17 = Sheet24x24 = null;
        MarkerImage = null;
        PenSpots1 = new ListWrapper();
        PenSpots2 = new ListWrapper();
        ActionMode = -1;
        ActionFrame = 0;
        Pet = null;
    }
}
