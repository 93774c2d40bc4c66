// The player's hub: a farm-like map of plots in blocks, pens with creatures
// and the owner's stock. One screen for the whole run; the server fills it
// and the player works it by tapping plots and walking to them. This file
// holds its state, its construction, its images and its life cycle.
public partial class HubScreen : ViewBase
{
    public const int HubMapKind = 24, OtherHubMapKind = 53, VisitMapKind = 25, HubMapNumber = 25;
    // Cell codes the hub writes.
    public const int PlotCell = 51, EmptyBlockOrigin = 4, PenSpot1 = 87, PenSpot2 = 86;
    public const int NewPlotMarker = -3, ToolMarker = -2, PenMarker1 = -8, PenMarker2 = -7, PenDecoration = 849;

    public static HubScreen Instance;
    public static int OwnerId;
    public static ListWrapper Plots = new ListWrapper();
    public static ListWrapper PlaceableStock = new ListWrapper(), SupplyStock = new ListWrapper(),
                              GoodsStock = new ListWrapper(), ProduceStock;
    public static ListWrapper PenSpots1, PenSpots2;
    public static ListWrapper Creatures = new ListWrapper();
    public static ListWrapper[] FoodItems = { new ListWrapper(), new ListWrapper() };
    public static GameImage[] PlotMarkerImages = new GameImage[2];
    public static GameImage MarkerImage, PlotHighlightImage, HubImageB;
    public static SpriteSheet PlotCareSheet, Sheet27x17, Sheet13x13, Sheet24x24, Sheet9x13;
    // The creatures' two care indicators, one row each.
    public static SpriteSheet IndicatorSheet;
    public static PetSite Pet;
    public static int PenColumns1, PenColumns2;
    public static MapPoint TapTile = new MapPoint(-1, -1);
    public static MapPoint OwnerNameTile = new MapPoint(), PenAnchor1 = new MapPoint(), PenAnchor2 = new MapPoint();
    public static sbyte ActionMode = -1;
    public static sbyte ActionFrame;
    public const int PlotsPerBlock = 12, BlockColumns = 3, BlockRows = 4;
    public static int ActionArg = -1;
    public static int AmbientCounter;
    public static sbyte[][] ActionFrameTables = DefaultFrameTables();
    public static bool SuppressContext;
    public static string EmptyName = "";
    public static bool Visiting, VisitActionsAllowed;
    public static GameImage[] TileImages = new GameImage[8];
    // The map's background strip along its bottom edge, left to right.
    public static GameImage[] BackgroundStrip;
    public static Command ModeCommand0, ModeCommand1, ModeCommand2, ModeCommand3, CommandId29, CommandId28;
    public static bool InputLock;
    public static int QueuedPlot = -1, HighlightPlot = -1;
    public static bool ReloadFlag;
    public static sbyte PenCount1, PenCount2;
    public static int SpawnX = -1, SpawnY = -1;
    public static int MachineSeconds, MachineStamp;
    public static short MachineJob;
    public static int SpecialSpotX, SpecialSpotY;
    // The base pen widths (in cells) of the two pen classes before widening.
    public static int BasePenWidth1 = 3, BasePenWidth2 = 3;

    public string ownerName;
    public MapPoint[] blockOrigins = new MapPoint[4];
    public ListWrapper deferredCollects;
    public sbyte[] tileCodesKind1 = { 0, 1, 2, 3, 4 };
    public byte[] tileCodesKind2 = { 0, 5, 6, 7, 4 };
    public MapPoint targetCell;
    public ListWrapper pendingActions = new ListWrapper();
    public Command contextCommand;
    public Command visitLeftCommand, visitRightCommand, visitMiddleCommand;
    public ListWrapper menuCommands = new ListWrapper();
    public AnimatedActor actionCreature;
    public ListWrapper tapQueue = new ListWrapper();

    public int frameCounter10, actionTicks;
    public long lastRefreshTime;
    public long actionStartTime = -1;
    public int ambientTimer, ambientInterval = 350;
    public bool placementMode, placementExtra, walkingToTap, pressArmed;
    public int frameCounter8;
    public bool needsLayout = true;
    public int careCursor;

    // Image names (after the display class's folder).
    public const string MarkerName = "hubmarker", ToolSheetName = "hubtool", CareMarkerName = "hubcare",
                        CareSheetName = "hubcaresheet", Sheet27Name = "hubsheet27", Sheet13Name = "hubsheet13",
                        HighlightName = "hubhighlight", Sheet9Name = "hubsheet9", ImageBName = "hubimageb",
                        TileName = "hubtile", StripName = "hubstrip";
    public const int StripPieces = 6;

    // Animation frame per action mode (row) and tenth of the cycle (column).
    static sbyte[][] DefaultFrameTables()
    {
        return new[] {
            new sbyte[] { 0, 0, 1, 1, 2, 2, 1, 1, 0, 0 }, new sbyte[] { 3, 3, 4, 4, 3, 3, 4, 4, 3, 3 },
            new sbyte[] { 5, 5, 6, 6, 7, 7, 6, 6, 5, 5 }, new sbyte[] { 8, 8, 9, 9, 8, 8, 9, 9, 8, 8 },
            new sbyte[] { 10, 10, 11, 11, 10, 10, 11, 11, 10, 10 }
        };
    }

    public static HubScreen GetInstance() { return Instance ?? (Instance = new HubScreen()); }
    public static HubScreen Existing() { return Instance; }

    public HubScreen()
    {
        FoodItems[0] = new ListWrapper();
        FoodItems[1] = new ListWrapper();
        ModeCommand0 = new Command("Work", 0);
        ModeCommand1 = new Command("Tend", 1);
        ModeCommand2 = new Command("Work", 2);
        ModeCommand3 = new Command("Work", 3);
        CommandId29 = new Command("Stop", 29, this);
        CommandId28 = new Command("Next", 28, this);
        visitLeftCommand = new Command("Next", 21, this);
        visitRightCommand = new Command("Leave", 18, this);
        visitMiddleCommand = new Command("Help", 20, this);
        BuildMenuCommands();
    }

    public void BuildMenuCommands()
    {
        menuCommands.AddElement(new Command("Care tour", 27, this));
        menuCommands.AddElement(new Command("Plant", 25, this));
        menuCommands.AddElement(new Command("Tend all", 26, this));
        menuCommands.AddElement(new Command("Exit", 0, this));
    }

    // Every hub static back to its default and the screen forgotten (a new
    // session, and the tests).
    public static void ResetHub()
    {
        Instance = null;
        OwnerId = 0;
        Plots = new ListWrapper();
        PlaceableStock = new ListWrapper();
        SupplyStock = new ListWrapper();
        GoodsStock = new ListWrapper();
        ProduceStock = null;
        PenSpots1 = PenSpots2 = null;
        Creatures = new ListWrapper();
        FoodItems = new[] { new ListWrapper(), new ListWrapper() };
        TapTile = new MapPoint(-1, -1);
        OwnerNameTile = new MapPoint();
        PenAnchor1 = new MapPoint();
        PenAnchor2 = new MapPoint();
        ActionMode = -1;
        ActionFrame = 0;
        ActionArg = -1;
        AmbientCounter = 0;
        ActionFrameTables = DefaultFrameTables();
        SuppressContext = Visiting = VisitActionsAllowed = InputLock = ReloadFlag = false;
        QueuedPlot = HighlightPlot = -1;
        PenCount1 = PenCount2 = 0;
        PenColumns1 = PenColumns2 = 0;
        SpawnX = SpawnY = -1;
        MachineSeconds = MachineStamp = 0;
        MachineJob = 0;
        SpecialSpotX = SpecialSpotY = 0;
        PlotMarkerImages = new GameImage[2];
        MarkerImage = PlotHighlightImage = HubImageB = null;
        PlotCareSheet = Sheet27x17 = Sheet13x13 = Sheet24x24 = Sheet9x13 = IndicatorSheet = null;
        TileImages = new GameImage[8];
        BackgroundStrip = null;
        Pet = null;
        ResetStandInState();
    }

    static string Folder() { return WorldController.ImagePrefix(); }

    static GameImage Load(string name) { return LoadImage(name); }

    // A hub image of the display class's folder; none when the data has no such image.
    public static GameImage LoadImage(string name)
    {
        if (!(KavraEngine.Resources.Load(Folder() + name) is KavraEngine.TextAsset))
            return null;
        return GameImage.CreateFromBytesResource(Folder() + name);
    }

    static SpriteSheet Sheet(string name, int width, int height)
    {
        GameImage image = Load(name);
        int s = ViewRoot.Scale;
        return image == null ? null : new SpriteSheet(image, width * s, height * s);
    }

    public static void LoadImages()
    {
        MarkerImage = Load(MarkerName);
        Sheet24x24 = Sheet(ToolSheetName, 24, 24);
        PlotMarkerImages[0] = Load(CareMarkerName + "0");
        PlotMarkerImages[1] = Load(CareMarkerName + "1");
        PlotCareSheet = Sheet(CareSheetName, 13, 9);
        Sheet27x17 = Sheet(Sheet27Name, 27, 17);
        Sheet13x13 = Sheet(Sheet13Name, 13, 13);
        PlotHighlightImage = Load(HighlightName);
        Sheet9x13 = Sheet(Sheet9Name, 9, 13);
        IndicatorSheet = Sheet9x13;
        HubImageB = Load(ImageBName);
        for (int i = 0; i < TileImages.Length; i++)
            TileImages[i] = Load(TileName + i);
        BackgroundStrip = new GameImage[StripPieces];
        for (int i = 0; i < StripPieces; i++)
            BackgroundStrip[i] = Load(StripName + i);
    }

    public static void ReleaseImages()
    {
        Sheet24x24 = null;
        MarkerImage = null;
        PlotMarkerImages = new GameImage[2];
        PlotCareSheet = null;
        PlotHighlightImage = null;
    }

    public static void ClearVisitFlags()
    {
        VisitActionsAllowed = false;
        Visiting = false;
    }

    public static void RequestExit()
    {
        GameCanvas.ShowWaitingDefault();
        RequestService.GetInstance().RequestMinus1(8);
    }

    static int MapKind { get { return WorldController.CurrentMapId; } }

    static bool InHubMap { get { return MapKind == HubMapKind || MapKind == OtherHubMapKind; } }

    public static bool OwnHub { get { return GameSetup.player != null && OwnerId == GameSetup.player.Id; } }

    public override void Update()
    {
        HandleMapInput();
        base.Update();
        if (ActionMode == -1 && GameSetup.player != null)
            GameSetup.player.StopWalking();
    }

    public void Refocus() { MapCamera.CenterOnTarget(HubMapNumber); }

    public override void Show() { GameCanvas.currentScreen = this; }

    public void MakeCurrent() { Show(); }

    public override void Close() { RequestExit(); }

    public void OnBack() { OnCommandId(1); }
}
