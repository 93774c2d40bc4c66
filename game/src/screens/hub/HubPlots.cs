// The hub's plot and decoration map objects, and the hub's names for the
// second catalogue's records: a crop kind is a keyed item, a creature kind a
// figure definition and a supply kind a note entry (their fields in the
// catalogue's order).
using System.Globalization;

// One cultivated plot of the hub map: a cell holding a crop that grows with
// time. The network client fills the fields; the hub places the plot.
public partial class CommandList : MapMarker
{
    public int cellX, cellY;
    // The crop kind's key; -1 for an empty plot.
    public int kindKey = -1;
    public short elapsed;
    public long elapsedTicks;
    public bool drawFlag, careFlagA, careFlagB, highlighted;
    // 100: spoiled.
    public sbyte mark;
    public sbyte growthPercent;
    public sbyte tile;
    // The plot's class (1 or 2), shown above it while selected.
    public sbyte number;
    // 0-4 growing, 5 ready, 6 and more spoiled.
    public int stage;

    public const sbyte Spoiled = 100;

    public CommandList() : base(0, 0) {}

    public bool IsEmpty { get { return kindKey == -1; } }

    public override void Paint(Graphics2D g)
    {
        int s = MapObject.scale;
        int x = this.x, y = this.y;
        int camX = (int)MapCamera.X;
        if (x * s < camX - 10 || x * s > camX + GameCanvas.canvasWidth + 10)
            return;
        if (highlighted && HubScreen.PlotHighlightImage != null)
        {
            if (s == 2)
                g.DrawImage(HubScreen.PlotHighlightImage, (x - 13) * s, (y - 18) * s, 0);
            else
                g.DrawImage(HubScreen.PlotHighlightImage, x - 11, y - 15, 0);
        }
        bool selected = HubScreen.TapTile != null && cellX == HubScreen.TapTile.x && cellY == HubScreen.TapTile.y;
        if (selected && GameCanvas.font2 != null)
            GameCanvas.font2.DrawString(g, string.Format(CultureInfo.InvariantCulture, HubTexts.PlotNumber, number),
                                        x * s, (y - 44) * s, 2);
        if (kindKey == -1)
            return;
        KeyedItem kind = CatalogueManagerB.FindByKey((short)kindKey);
        if (kind == null)
            return;
        HubCatalogue.DrawCropFrame(g, kind, stage, x * s, y * s, 33);
        int grow = HubCatalogue.DurationMinutes(kind), spoil = HubCatalogue.SpoilMinutes(kind);
        if ((spoil > 0 && elapsed > (grow + spoil) * 60) || mark == Spoiled || elapsed < 0)
            return;
        if (careFlagB && HubScreen.PlotMarkerImages[1] != null)
            g.DrawImage(HubScreen.PlotMarkerImages[1], (x + 5) * s, (y - 2) * s, 3);
        if (careFlagA && HubScreen.PlotMarkerImages[0] != null)
            g.DrawImage(HubScreen.PlotMarkerImages[0], (x - 7) * s, y * s, 3);
        if (!selected)
            return;
        PaintPanel(g, kind, grow, s);
    }

    // The selected plot's panel: icon, growth bar, time left, care bar and icons.
    void PaintPanel(Graphics2D g, KeyedItem kind, int grow, int s)
    {
        int cx = 24 * HubScreen.TapTile.x, cy = 24 * HubScreen.TapTile.y;
        HubCatalogue.DrawCropFrame(g, kind, 7, cx * s - 3, (cy - 40) * s, 33);
        g.SetColor(0x000001);
        g.FillRect((cx - 4) * s, (cy - 38) * s, 31 * s, 4 * s);
        g.SetColor(0x00FF00);
        g.FillRect((cx - 3) * s, (cy - 37) * s, GameMath.PercentOf(30, growthPercent) * s, 3 * s);
        g.SetColor(0x26582A);
        g.DrawRect((cx - 4) * s, (cy - 38) * s, 31 * s, 4 * s);
        long left = System.Math.Max(0L, grow * 3600L - elapsedTicks);
        string text = elapsed >= grow * 60 ? HubTexts.Ready
                                           : (left / 3600).ToString(CultureInfo.InvariantCulture) + HubTexts.TimeSeparator +
                                                 (left / 60 % 60).ToString(CultureInfo.InvariantCulture);
        if (GameCanvas.font2 != null)
            GameCanvas.font2.DrawString(g, text, (cx + 5) * s, (cy - 40) * s - ViewRoot.FontHeightD, 0);
        g.SetColor(0x000001);
        g.FillRect((cx - 4) * s, (cy - 32) * s, 31 * s, 4 * s);
        g.SetColor(0xFFFF00);
        g.FillRect((cx - 3) * s, (cy - 31) * s, CareBarWidth(grow) * s, 3 * s);
        g.SetColor(0x26582A);
        g.DrawRect((cx - 4) * s, (cy - 32) * s, 31 * s, 4 * s);
        SpriteSheet care = HubScreen.PlotCareSheet;
        if (care == null)
            return;
        if (careFlagB)
            care.DrawFrameUnchecked(1, (cx + 5 + (careFlagA ? 6 : 0)) * s, (cy - 22) * s, 0, g);
        if (careFlagA)
            care.DrawFrameUnchecked(0, (cx + 4 - (careFlagB ? 6 : 0)) * s, (cy - 22) * s, 0, g);
    }

    // The second bar's length: 1..29 while growing, 30 once past the growth
    // time; a growth time of 0 counts as grown.
    public int CareBarWidth(int growMinutes)
    {
        int whole = growMinutes * 60;
        if (whole <= 0 || elapsed > whole)
            return 30;
        int w = elapsed * 100 / whole * 30 / 100;
        return w == 0 ? 1 : w >= 30 ? 29 : w;
    }
}

// A placed item of the hub: its own picture, or the first catalogue's image.
public class HubDecoration : MapMarker
{
    public const int CounterItem = 846, MachineItem = 1029;
    public const string PictureName = "hubitem";

    public GameImage picture;
    public short secondSize;

    public HubDecoration(int imageId, int x, int y, short height, short secondSize) : base(x, y)
    {
        graphic = imageId;
        this.height = height;
        this.secondSize = secondSize;
        if (imageId >= 0)
            picture = HubScreen.LoadImage(PictureName + imageId);
        if (picture != null)
        {
            this.height = (short)picture.width;
            this.secondSize = (short)picture.height;
        }
        else
        {
            this.height = 0;
            this.secondSize = 0;
        }
    }

    public override void Paint(Graphics2D g)
    {
        int s = MapObject.scale;
        if (picture != null)
        {
            g.DrawImage(picture, x * s, y * s, 33);
        }
        else
        {
            if (height == 0)
            {
                CachedImage image = CatalogueManagerA.GetImage((short)graphic);
                if (image != null && image.image != null)
                {
                    height = (short)image.image.width;
                    secondSize = (short)image.image.height;
                }
            }
            CatalogueManagerA.DrawIcon(g, (short)graphic, x * s, y * s, 33);
        }
        if (graphic == CounterItem && GameCanvas.font3 != null)
            GameCanvas.font3.DrawString(g, RoomScreen.EntryValue.ToString(CultureInfo.InvariantCulture), x * s,
                                        (y - 30) * s, 2);
        if (graphic == MachineItem && HubScreen.MachineJob != 0)
            PaintMachineJob(g, s);
    }

    void PaintMachineJob(Graphics2D g, int s)
    {
        SeriesEntry job = CatalogueManagerB.FindInListById(HubScreen.MachineJob);
        NoteEntry supply = job == null ? null : HubScreen.FindSupplyKind(job.firstNumber);
        string text = MachineText(HubScreen.MachineSeconds);
        GameFont font = GameCanvas.font2;
        int w = font == null ? 0 : font.StringWidth(text);
        HubScreen.SpecialSpotX = x - (w / 2) / s;
        HubScreen.SpecialSpotY = y - 70;
        if (supply != null)
            CatalogueManagerB.DrawIcon(g, supply.secondNumber, x * s - w / 2, y * s - 60 * s - 10 * s, 3);
        if (font != null)
            font.DrawString(g, text, x * s - w / 2 + 10 * s, y * s - 60 * s - 10 * s - ViewRoot.FontHeightD / 2 + 2, 0);
    }

    // The time left; the ready text at 0.
    public static string MachineText(int seconds)
    {
        return seconds == 0 ? HubTexts.Ready : CraftingProgressEntry.TimeText(seconds);
    }
}

// The hub's fixed words.
public static class HubTexts
{
    public const string PlotNumber = "#{0}", TimeSeparator = ":", PositiveSign = "+", Ready = "Ready";
    public const string PlacementEmptyOnly = "Only empty or ready plots can take this.",
                        PlacementNotGrowing = "This plot is still growing.", NoGrowthSupply = "You have nothing to help it grow.",
                        NoPlaceable = "You have nothing to plant.", NoFood = "There is no food left to throw.",
                        NoCareNeeded = "No creature needs care now.", NotInRoom = "That player is not here.",
                        ClearQuestion = "Clear this plot?", NoneLeft = "You have no more ",
                        UpgradeQuestion = "Upgrade this plot?", CollectQuestion = "Collect the finished job?",
                        NewPlotWait = "Asking for a new plot...", LastOne = "That was the last one.",
                        NoSupply = "You have no supply for that.", UpgradeCaption = "Upgrade", ClearCaption = "Clear",
                        TendCaption = "Tend", SellCaption = "Sell", SpecialProduce = "Silk of ",
                        ProducePrefix1 = "Eggs", ProducePrefix2 = "Wool", ProduceSeparator = " of ", SoldFor = "Sold for ",
                        Currency = "coins", VisitNotice = "Someone visited your hub.", VisitorCollect = "Collected!";
    public static readonly string[] CareCaptions = { "Feed", "Water", "Care", "Cheer up" };
    public static readonly string[] CreatureNeeds = { "I am hungry", "I am thirsty", "Look after me", "I feel weak" };
    public const string NeedSeparator = ", ";
}

// Reading the second catalogue's records as the hub's kinds.
public static class HubCatalogue
{
    // Crop kinds (keyed items): stage frames are the eight values.
    public static int DurationMinutes(KeyedItem crop) { return crop.firstNumber; }
    public static int SpoilMinutes(KeyedItem crop) { return crop.secondNumber; }
    public static int Value(KeyedItem crop) { return crop.thirdNumber; }
    public static short YieldId(KeyedItem crop) { return crop.fifthNumber; }
    public static bool FlaggedYield(KeyedItem crop) { return crop.secondGroup; }

    // Creature kinds (figure definitions).
    public static int PenClass(FigureDef kind) { return kind.secondByte; }
    public static int StageMinutes(FigureDef kind) { return kind.amount; }
    public static short ProductValue(FigureDef kind) { return kind.firstNumber; }
    public static short ProductImage(FigureDef kind) { return kind.thirdNumber; }

    // Supply kinds (note entries): id, pen class it is for, what it does, icon.
    public static short Id(NoteEntry supply) { return supply.firstNumber; }
    public static int Kind(NoteEntry supply) { return supply.firstByte; }
    public static int SubKind(NoteEntry supply) { return supply.secondByte; }

    // One stage frame of a crop: the frame id names a catalogue-B image.
    public static void DrawCropFrame(Graphics2D g, KeyedItem crop, int stage, int x, int y, int anchor)
    {
        if (crop.values == null || stage < 0 || stage >= crop.values.Length)
            return;
        CatalogueManagerB.DrawIcon(g, crop.values[stage], x, y, anchor);
    }
}
