// A player's figure on a room map: an outfit of catalogue items drawn as
// layers in ascending layer order, the amounts, experience and level, an
// expression with blinking, and the hop.
public partial class PlayerCharacter : Actor
{
    // Where the five received stats go in the stats array.
    public static int[] StatPositions = { 0, 1, 2, 3, 4 };
    public const int FaceLayer = 40;
    public const short ClosedEyes = 606;
    public const short NeutralExpression = 4;
    // The hop ends once it has risen this far.
    public const int MaxHopRise = 28;

    public ListWrapper items = new ListWrapper();
    public sbyte mode, Gender;
    public short condition = 100, displayValueA, displayValueB;
    public sbyte[] stats;
    public string[] texts;
    public int[] Amounts = new int[4];
    public int ThirdAmount;
    // What the figure does next with a tapped object; -5 after a tap on empty ground.
    public sbyte InteractionKind;
    // Set on the last step of a walked path; set once the player is placed on
    // the entered map.
    public sbyte PathFlag;
    public sbyte placedFlag;

    public int Experience;
    public short Level;
    public sbyte LevelProgress;
    public bool NeedsSort;
    public short Expression = NeutralExpression;
    public short SavedExpression;
    public short ExpressionBlinkTick;
    public short BlinkTimer;
    public sbyte BlinkLength;
    public int IdleTicks = -1;
    public int SeatOffset;
    // A seated spectator's idling: when it last changed its pose (whole
    // seconds) and how long it keeps the next one.
    public long LastIdleSecond;
    public short IdleWait;
    // At a table: the ready flag and the seat value the server gives.
    public sbyte ReadyFlag;
    public short SeatValue;
    // A small effect shown at the figure, stepped and painted with it.
    public ParticleBurst AttachedEffect;
    public static SpriteSheet BurstImage;
    // The display profile's sheets: the body, the small figure and the marks.
    public static SpriteSheet BodySheet, SmallSheet, MarkerSheet, SelectionSheet;
    // The main amount grouped in thousands with the currency unit.
    public string AmountText = "";

    // The names the network records use for the actor's own fields.
    public int id { get { return Id; } set { Id = value; } }
    public string name { get { return Name; } set { Name = value; } }
    // A facing from the server outside 0..2 counts as left; the figure
    // keeps it when it comes to rest.
    public sbyte facing
    {
        get { return Facing; }
        set { Facing = FinalFacing = value >= 0 && value <= 2 ? value : FacingLeft; }
    }
    public short level { get { return Level; } set { Level = value; } }
    public short levelProgress { get { return LevelProgress; } set { LevelProgress = (sbyte)value; } }

    public PlayerCharacter()
    {
        Kind = 0;
        Height = 42;
    }

    public void SetMainAmount(int value)
    {
        Amounts[0] = value;
        AmountText = GameCanvas.FormatNumber(value) + TextTables.CurrencyUnit;
    }
    public void SetSecondAmount(int value) { Amounts[2] = value; }
    public void SetShownAmount(int value)
    {
        CallJournal.Record("PlayerCharacter.SetShownAmount", value);
        Amounts[MapScreen.AltAmountMode ? 3 : 0] = value;
    }
    public void AddToInnerList(short id) { items.AddElement(new ItemEntry { id = id }); }
    public int GetShownAmount() { return Amounts[MapScreen.AltAmountMode ? 3 : 0]; }
    public void SetStep(int step) { CallJournal.Record("PlayerCharacter.SetStep", step); }

    // Level n needs 100 n more points than level n - 1; the progress is the
    // per cent of the way to the next level. A negative total is level 1 at
    // 0 %.
    public void SetLevelFromExperience(int experience)
    {
        Experience = experience;
        long e = experience < 0 ? 0 : experience;
        long n = 1;
        while (e - 100 * n >= 0)
        {
            e -= 100 * n;
            n += 1;
        }
        Level = (short)n;
        LevelProgress = (sbyte)(100 * e / (100 * n));
    }

    // Orders the outfit by ascending layer, lower layers drawn first; an item
    // whose entry has not arrived yet asks for another sort later.
    public void SortInnerList()
    {
        NeedsSort = false;
        if (items == null)
            return;
        int n = items.Size();
        for (int i = 0; i < n - 1; i++)
        {
            var a = items.ElementAt(i) as ItemEntry;
            if (a == null || !OutfitLayers.Has(a.id))
                continue;
            for (int j = i + 1; j < n; j++)
            {
                var b = items.ElementAt(j) as ItemEntry;
                if (b == null || !OutfitLayers.Has(b.id))
                    continue;
                if (!OutfitLayers.Loaded(b.id))
                    NeedsSort = true;
                if (OutfitLayers.LayerOf(a.id) > OutfitLayers.LayerOf(b.id))
                {
                    items.SetElementAt(b, i);
                    items.SetElementAt(a, j);
                    a = b;
                }
            }
        }
    }

    public void ResetAction()
    {
        JumpVelocity = JumpOffset = 0;
        State = StateIdle;
    }

    public void StartHop()
    {
        if (State != StateIdle && State != StateWalking)
            return;
        State = StateHopping;
        if (IdleTicks == -1)
            IdleTicks = 0;
        JumpVelocity = (sbyte)-MaxJumpSpeed;
    }

    // Whether something stands in the way of a step to the point; nothing
    // blocks a player until the figures' obstacles exist.
    public virtual bool IsBlockedAt(int x, int y) { return false; }

    // Seats: the local player's walk toward a tapped seat cell.
    public bool TrySitAt(int px, int py)
    {
        WorldController world = GameCanvas.world;
        if (world == null || (State != StateIdle && State != StateWalking) ||
            (InteractionKind != 0 && InteractionKind != -5))
            return false;
        int code = WorldController.TileCodeAtPixel(px, py);
        int size = WorldController.TileSize > 0 ? WorldController.TileSize : 24;
        int cellX = px / size * size + size / 2, bottom = py / size * size + size - 1;
        bool chair = code == 'O' || code == 'Q' || code == '6';
        if (chair || code == '\\')
        {
            // A chair reports the new feet, a floor seat the tapped row.
            State = StateSeated;
            SeatOffset = chair ? -6 : -10;
            X = TargetX = cellX;
            Y = TargetY = bottom;
            RoomScreen.ReportPosition(X, chair ? Y : py, Facing);
        }
        else if (code == 'C')
        {
            State = StateSeatedC;
            SeatOffset = -10;
            X = TargetX = cellX;
            RoomScreen.ReportPosition(X, py, Facing);
        }
        else
            return false;
        RoomScreen.ReportState(State);
        return true;
    }

    public void OccupySeat()
    {
        WorldController world = GameCanvas.world;
        if (world == null || (State != StateSeated && State != StateSeatedB && State != StateSeatedC))
            return;
        int size = WorldController.TileSize > 0 ? WorldController.TileSize : 24;
        if (WorldController.TileAt(X, Y - size) < 0)
            return;
        if (State == StateSeatedC && WorldController.TileCodeAtPixel(X, Y - size) == 'C')
            SeatOffset = -10;
        TargetY = Y;
        int code = WorldController.TileCodeAtPixel(X, Y - 10);
        if (code == -2)
            return;
        if (code == '\\')
            SeatOffset = -10;
        if (code == 'O' || code == '\\' || code == 'Z' || code == '6')
            WorldController.SetTileCodeAtPixel(X, Y - 10, 'Z');
    }

    public void ReleaseSeat()
    {
        WorldController world = GameCanvas.world;
        if (world == null || (State != StateSeated && State != StateSeatedB))
            return;
        int code = WorldController.TileCodeAtPixel(X, Y - 18);
        if (code == -2)
            return;
        State = StateIdle;
        SeatOffset = 0;
        if (code != 'Z')
            return;
        int loaded = WorldController.GroundAtPixel(X, Y - 18);
        WorldController.SetTileCodeAtPixel(X, Y - 18, loaded == 'P' ? '\\' : loaded == 'a' ? '6' : 'O');
    }
}
