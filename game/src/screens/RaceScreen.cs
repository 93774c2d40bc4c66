using System.Globalization;

// The race: six runners cross the race map in front of seated spectators.
// Before the start the player looks at the runners and bets one of nine
// amounts on one of them; during the race the camera follows one runner;
// once all six have run their scripts the result the server sent is shown
// and the winnings are paid. The race feature's handler opens the screen
// and feeds it; the screen object stays for the next race.
public partial class RaceScreen : ViewBase
{
    public const int RunnerCount = 6;
    public const int RaceMap = 108;
    public const sbyte MenuRequestId = 0, MenuLeaveId = 2, NextRunnerId = 3;
    public const int TicksPerSecond = 20;
    // The race starts this long after the message that opens it.
    public const int StartDelaySeconds = 4;
    public const sbyte SignalTicks = 48;
    public const short StartSignalImage = 1065;
    public const sbyte SpectatorKind = 11, RunnerKind = 10;
    public const int ShoutTag = 50;

    public const string ImageFrame = "race_frame.png", ImageSlot = "race_slot.png", ImageButton = "race_button.png",
                        ImageIcons = "race_icons.png", ImageSharedA = "race_boost.png",
                        ImageSharedB = "race_dash.png", ImageDust = "race_dust", ImageTrail = "race_trail";

    public const string MenuText = "Race list", LeaveQuestion = "Leave the race?",
                        LeaveRunningQuestion = "The race is running. Leave it?", PickerTitle = "Choose your bet",
                        NumberPrefix = "No.", PercentSuffix = "%", NextCaption = "Next", LeaveCaption = "Leave",
                        TitleCaption = "Bet";
    public static readonly string[] InfoLabels = { "Form", "Number", "Pace", "Stamina" };

    static RaceScreen instance;

    // What the runners and the result read of the race.
    public static RaceRunner[] Runners;
    public static RaceResultOverlay Result;
    // Ticks left of the start signal; the runners wait while it runs.
    public static sbyte StartSignal;
    public static sbyte NextPlace = 1;
    public static bool ShowNumbers;
    // Seconds shown at the top after the finish while the result is awaited.
    public static short SecondsLeft;
    public static GameImage BoostImage, DashImage;
    public static GameImage[] DustImages = new GameImage[5], DashTrailImages = new GameImage[3];
    public static sbyte[][] FrameRows = { new sbyte[12], new sbyte[12], new sbyte[12] };
    // The runner the camera follows.
    public static int FollowedId = -1;

    public Command nextRacerCommand;
    public ListWrapper spectators = new ListWrapper();
    public SpriteSheet frameSheet, slotSheet, buttonSheet, iconSheet;
    public readonly int[] betAmounts = { 10, 20, 50, 100, 200, 500, 1000, 2000, 5000 };
    public readonly string[] gradeTextsA = { "Low", "Fair", "High" };
    public readonly string[] gradeTextsB = { "Low", "Fair", "High" };

    public short countdown;
    public bool betting, resuming;
    public long lastSecondStamp;
    public bool raceFinished;
    public long clearClockStamp;
    public sbyte followIndex;

    public int panelX, panelY, panelHeight;
    public new int panelWidth;
    public int infoBoxX, infoBoxY, infoBoxWidth, infoBoxHeight;
    public int listBoxX, listBoxY, listBoxWidth, listBoxHeight;
    public int pickerX, pickerY, pickerWidth, pickerHeight;
    public bool pickerOpen;
    public sbyte pickerClosePressed;
    public int pressedRacer = -1, pressedBetButton = -1, pressedAmount = -1;
    public bool pressActive;
    public sbyte commitDelay;
    public long frameCount, pressFrame;

    public bool infoShown;
    public short infoIcon, infoStat;
    public string infoName;
    public sbyte infoNumber, infoGradeA, infoGradeB;

    public static RaceScreen Existing() { return instance; }
    public static RaceScreen GetInstance() { return instance ?? (instance = new RaceScreen()); }

    public static void ResetStatics()
    {
        instance = null;
        Runners = null;
        Result = null;
        StartSignal = 0;
        NextPlace = 1;
        ShowNumbers = false;
        SecondsLeft = 0;
        BoostImage = DashImage = null;
        DustImages = new GameImage[5];
        DashTrailImages = new GameImage[3];
        FollowedId = -1;
    }

    public RaceScreen()
    {
        FrameRows = new[] {
            new sbyte[] { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
            new sbyte[] { 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 2, 2 },
            new sbyte[] { 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1 },
        };
        int s = ViewRoot.Scale;
        nextRacerCommand = new Command(NextCaption, NextRunnerId, this);
        panelWidth = 280 * s;
        panelHeight = 240 * s;
        infoBoxX = 9 * s;
        infoBoxY = 23 * s;
        infoBoxWidth = 138 * s;
        infoBoxHeight = 211 * s;
        listBoxX = 150 * s;
        listBoxY = 23 * s;
        listBoxWidth = 120 * s;
        listBoxHeight = 211 * s;
        pickerWidth = 210 * s + 10 * s + 14 * s;
        pickerHeight = 130 * s;
        pickerX = (GameCanvas.canvasWidth - pickerWidth) / 2;
        pickerY = (GameCanvas.viewHeight - pickerHeight) / 2;
        Layout();
    }

    // Centres the panel; the canvas calls it again after a resize.
    public override void Layout()
    {
        panelX = (GameCanvas.canvasWidth - panelWidth) / 2;
        panelY = (GameCanvas.canvasHeight - panelHeight) / 2;
    }

    static long Now { get { return GameCanvas.CurrentTimeMillis(); } }
    int BetButtonWidth { get { return buttonSheet != null ? buttonSheet.frameWidth : 70 * Scale; } }

    public static RaceRunner RunnerAt(int index)
    {
        RaceRunner[] set = Runners;
        return set != null && index >= 0 && index < set.Length ? set[index] : null;
    }

    void Follow(RaceRunner runner)
    {
        if (runner == null)
            return;
        MapCamera.Target = runner;
        FollowedId = runner.Id;
    }

    // Shows a race: a new betting phase, a race that starts, or new scripts
    // for a race already running (resuming).
    public void Open(RaceRunner[] racers, short seconds, bool resuming, bool betting)
    {
        raceFinished = false;
        NextPlace = 1;
        GameCanvas.activeDialog = null;
        GameCanvas.fullScreenView = null;
        LoadImages();
        PlayerCharacter player = GameSetup.player;
        if (!resuming)
        {
            if (betting)
                RemoveObjectsOfKind(RunnerKind);
            if (GameCanvas.currentScreen != this)
            {
                WorldController.SortObjects(WorldController.ObjectList);
                Show();
                WorldController.LoadedSheetVariant = -1;
                // New models on every entry, not ten more of each gender.
                spectators.RemoveAllElements();
                CreateSpectators(1);
                CreateSpectators(2);
                if (GameCanvas.world != null)
                    GameCanvas.world.EnterMap(RaceMap, 1);
                if (player != null)
                    WorldController.RemoveObjectWithLinked(player);
                CentreCamera();
                MapCamera.FreeScroll = false;
            }
            Runners = racers;
            if (racers != null)
            {
                for (int i = 0; i < racers.Length; i++)
                {
                    racers[i].Kind = RunnerKind;
                    racers[i].SetPosition(20, 80 + 12 * i);
                    WorldController.ObjectList.AddElement(racers[i]);
                }
                Follow(RunnerAt(2));
                followIndex = 3;
            }
            if (player != null)
                player.X = player.TargetX = 0;
        }
        if (player != null)
            player.Y = player.TargetY = 96 * Scale;
        this.resuming = resuming;
        this.betting = betting;
        countdown = seconds;
        if (!(racers != null && !resuming && betting))
            middleCommand = null;
        lastSecondStamp = Now;
        if (resuming)
        {
            StartSignal = SignalTicks;
            middleCommand = null;
            rightCommand = nextRacerCommand;
            return;
        }
        StartSignal = 0;
        rightCommand = null;
        if (!betting)
        {
            rightCommand = nextRacerCommand;
            RunAhead(seconds);
        }
        else
        {
            RaceRunner first = RunnerAt(0);
            if (first != null)
                RequestService.GetInstance().Request2(first.Id);
        }
    }

    // Moves every runner to where it stands after the time already run: the
    // race started StartDelaySeconds after the message, at TicksPerSecond.
    static void RunAhead(short seconds)
    {
        if (Runners == null)
            return;
        long covered = (long)(seconds - StartDelaySeconds) * TicksPerSecond;
        foreach (RaceRunner runner in Runners)
        {
            if (runner == null || runner.Durations == null || runner.Speeds == null)
                continue;
            long elapsed = 0;
            int n = System.Math.Min(runner.Durations.Length, runner.Speeds.Length);
            for (int j = 0; j < n; j++)
            {
                elapsed += runner.Durations[j];
                runner.X += runner.Speeds[j] * runner.Durations[j];
                runner.Segment += 1;
                if (elapsed >= covered)
                    break;
            }
        }
    }

    static void RemoveObjectsOfKind(sbyte kind)
    {
        ListWrapper list = WorldController.ObjectList;
        for (int i = list.Size() - 1; i >= 0; i--)
        {
            var item = list.ElementAt(i) as MapObject;
            if (item != null && item.kind == kind)
                WorldController.RemoveObject(item);
        }
    }

    void LoadImages()
    {
        if (BoostImage != null)
            return;
        int s = Scale;
        string folder = TextTables.ImageFolder(GameCanvas.uiScale);
        frameSheet = Sheet(folder + ImageFrame, 20 * s, 20 * s);
        slotSheet = Sheet(folder + ImageSlot, 31 * s, 31 * s);
        buttonSheet = Sheet(folder + ImageButton, 70 * s, 25 * s);
        iconSheet = Sheet(folder + ImageIcons, 14 * s, 14 * s);
        BoostImage = GameImage.CreateFromBytesResource(folder + ImageSharedA) ?? new GameImage();
        DashImage = GameImage.CreateFromBytesResource(folder + ImageSharedB);
        for (int i = 0; i < DustImages.Length; i++)
            DustImages[i] = GameImage.CreateFromBytesResource(folder + ImageDust + i + ".png");
        for (int i = 0; i < DashTrailImages.Length; i++)
            DashTrailImages[i] = GameImage.CreateFromBytesResource(folder + ImageTrail + i + ".png");
    }

    static SpriteSheet Sheet(string name, int w, int h)
    {
        GameImage image = GameImage.CreateFromTextureResource(name);
        return image == null ? null : new SpriteSheet(image, w, h);
    }

    // Ten outfit models of one gender (1 or 2); the seated figures of the
    // race map wear copies of them. Candidates are the catalogue's own
    // figures (no variants, no remote ids) that are sold in some category,
    // fit the gender and are worn on one of the five body parts 10..50.
    public void CreateSpectators(int gender)
    {
        var parts = new ListWrapper[5];
        for (int p = 0; p < parts.Length; p++)
            parts[p] = new ListWrapper();
        foreach (ObjectTemplate record in CatalogueManagerA.templates ?? new ObjectTemplate[0])
        {
            if (!IsSpectatorWear(record, gender))
                continue;
            parts[record.Layer / 10 - 1].AddElement(record);
        }
        for (int n = 0; n < 10; n++)
        {
            var model = new PlayerCharacter();
            model.Gender = (sbyte)gender;
            foreach (ListWrapper list in parts)
            {
                // The catalogue always has items of every part; an empty
                // part is skipped rather than picked from.
                if (list.Size() == 0)
                    continue;
                var record = (ObjectTemplate)list.ElementAt(GameMath.Random(list.Size()));
                model.AddToInnerList(record.id);
            }
            model.SortInnerList();
            spectators.AddElement(model);
        }
    }

    public static bool IsSpectatorWear(ObjectTemplate record, int gender)
    {
        if (record == null || record.kind != ObjectTemplate.FigureKind ||
            record.id >= CatalogueManagerA.RemoteTemplateStart || record.Category <= 0)
            return false;
        sbyte g = record.Gender;
        int part = record.Layer;
        return (g == gender || g == 0) && part % 10 == 0 && part >= 10 && part <= 50;
    }

    // A random model's outfit for a seated figure, or nothing when there is none.
    public static PlayerCharacter SpectatorModel()
    {
        RaceScreen screen = instance;
        if (screen == null || screen.spectators.Size() == 0)
            return null;
        return (PlayerCharacter)screen.spectators.ElementAt(GameMath.Random(screen.spectators.Size()));
    }

    public static void CentreCamera() { MapCamera.CenterOnTarget(WorldController.CurrentMapId); }

    public void ShowRacerInfo(short icon, string name, short stat, sbyte number, sbyte gradeA, sbyte gradeB)
    {
        infoIcon = icon;
        infoName = name;
        infoStat = stat;
        infoNumber = number;
        infoGradeA = gradeA;
        infoGradeB = gradeB;
        infoShown = true;
    }

    // A bet the server confirmed: the runner with that id carries it and the
    // camera will follow it.
    public void ConfirmBet(sbyte id, int amount)
    {
        RaceRunner[] set = Runners;
        if (set != null)
            for (int i = 0; i < set.Length; i++)
                if (set[i] != null && set[i].Id == id)
                {
                    set[i].Number = amount;
                    followIndex = (sbyte)i;
                    break;
                }
        GameCanvas.EndWaiting();
    }

    // A visible spectator says the text; dropped when none is in view.
    public void SpectatorShout(string text)
    {
        int left = (int)MapCamera.X;
        if (resuming || !betting)
            left += GameCanvas.canvasWidth / 3;
        var inView = new ListWrapper();
        ListWrapper list = WorldController.ObjectList;
        for (int i = 0; i < list.Size(); i++)
        {
            var figure = list.ElementAt(i) as Actor;
            if (figure == null || figure.kind != SpectatorKind)
                continue;
            int x = figure.X * Scale;
            if (x > left && x < left + GameCanvas.canvasWidth)
                inView.AddElement(figure);
        }
        if (inView.Size() == 0)
            return;
        var chosen = (Actor)inView.ElementAt(GameMath.Random(inView.Size()));
        chosen.Say(ShoutTag, text, 0);
    }

    public override void Show() { GameCanvas.currentScreen = this; }

    public override void KeyPressed(int key) {}

    public override void OnHudButton()
    {
        var commands = new System.Collections.Generic.List<Command> {
            new Command(MenuText, MenuRequestId, this),
            new Command(LeaveCaption, MenuLeaveId, this),
        };
        ListWindow.GetInstance().ShowList(commands);
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case MenuRequestId:
            RequestService.GetInstance().Request8();
            GameCanvas.ShowWaitingDefault();
            break;
        case MenuLeaveId:
            GameCanvas.ShowConfirm(resuming ? LeaveRunningQuestion : LeaveQuestion, new RaceLeaveAction());
            break;
        case NextRunnerId:
            Follow(RunnerAt(followIndex));
            followIndex += 1;
            if (followIndex >= RunnerCount)
                followIndex = 0;
            break;
        }
    }
}

// Leaves the race feature once the question was confirmed.
public class RaceLeaveAction : ActionCallback
{
    public const int RaceFeature = 9;

    public void Run()
    {
        GameCanvas.ShowWaitingDefault();
        RequestService.GetInstance().RequestMinus1(RaceFeature);
    }
}
