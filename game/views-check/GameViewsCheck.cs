// The game's screens drawn by the real player for the captured-frame tests:
// the screen named by KAVRA_VIEWS_CHECK is opened over a plain backdrop and
// kept current, and the canvas paints it as it paints any screen.
using KavraEngine;

public class GameViewsCheck : MonoBehaviour
{
    string which;

    void Update()
    {
        if (GameHost.canvas == null)
            return;
        if (which == null)
            which = System.Environment.GetEnvironmentVariable("KAVRA_VIEWS_CHECK") ?? "list";
        if (ViewsCheckScreens.IsShown(which))
            return;
        ViewsCheckScreens.Show(which);
        Debug.Log("GameViewsCheck: " + which + " is shown");
    }
}

// The screen under the one checked: a flat colour.
public class ViewsCheckBackdrop : ViewBase
{
    public override void Tick() {}
    public override void Update() {}
    public override void PaintUnder(Graphics2D g) { Paint(g); }
    public override void Paint(Graphics2D g)
    {
        g.SetColor(0x203040);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
    }
}

// A cast line after 80 seeded frames, from the angler's rod to the water,
// at the display's scale: the angler, the water line and the rod's tip
// follow the scale, the chain's own lengths do not.
public class ViewsCheckFishing : ViewBase
{
    readonly PlayerCharacter angler = new PlayerCharacter { id = 5 };
    readonly FishingLine line;

    public ViewsCheckFishing()
    {
        GameMath.BuildTables();
        GameMath.Generator = new ScriptedRandom(2, 1, 3, 0);
        MapCamera.X = 0;
        angler.SetPosition(200, 200);
        angler.Facing = Actor.FacingRight;
        line = new FishingLine();
        line.Attach(angler);
        for (int f = 0; f < 80; f++)
        {
            GameCanvas.frameCounter = f;
            line.Update();
        }
    }

    public override void Tick() {}
    public override void Update() {}
    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale, x = angler.X * s, y = angler.Y * s;
        g.SetColor(0x87B8D0);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        g.SetColor(0x3A7CA5);
        g.FillRect(0, y, GameCanvas.canvasWidth, GameCanvas.canvasHeight - y);
        g.SetColor(0x604020);
        g.FillRect(x - 10 * s, y - 40 * s, 20 * s, 40 * s);
        // The line is drawn lowered by the angler's y above scale one.
        int tipY = line.drawn[0].y + (s > 1 ? angler.Y : 0);
        g.DrawLine(x + 5 * s, y - 15 * s, line.drawn[0].x, tipY);
        line.Paint(g);
    }
}

// A list entry: a coloured square with a darker frame.
public class ViewsCheckEntry : Command
{
    readonly int colour, index;

    public ViewsCheckEntry(int i) : base("entry " + i, (sbyte)0)
    {
        index = i;
        colour = 0x40 + i * 0x1C << 16 | 0x90 << 8 | 0xF0 - i * 0x10;
    }

    // The selected entry describes itself in two detail lines.
    public override void Hook()
    {
        if (!ListScreen.DetailDirty || ListScreen.SelectedIndex != index)
            return;
        ListScreen.ClearDetailLines();
        ListScreen.AddDetailLine("Entry " + index);
        ListScreen.AddDetailLine("Grows in " + (index + 2) + " days");
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale, u = ListScreen.CellSize;
        g.SetColor(colour);
        g.FillRect(x + 8 * s, y + 8 * s, u - 16 * s, u - 16 * s);
        g.SetColor(0x102030);
        g.DrawRect(x + 8 * s, y + 8 * s, u - 16 * s, u - 16 * s);
    }
}

public static class ViewsCheckScreens
{
    public static bool IsShown(string which)
    {
        switch (which)
        {
        case "list":
        case "card":
        case "shop":
            return GameCanvas.currentScreen is ListScreen;
        case "notice":
            return GameCanvas.fullScreenView is RichMessageOverlay;
        case "race":
            return GameCanvas.fullScreenView is RaceResultOverlay;
        case "wheel":
            return GameCanvas.currentScreen is WheelScreen;
        case "racebet":
        case "racepicker":
            return GameCanvas.currentScreen is RaceScreen;
        case "fishing":
            return GameCanvas.currentScreen is ViewsCheckFishing;
        case "catch":
            return GameCanvas.currentScreen is ListScreen;
        case "picker":
            return GameCanvas.activeDialog is NumberPickerPopup;
        case "textinput":
            return TextInputScreen.active;
        case "form":
            return GameCanvas.fullScreenView is FormOverlay;
        case "guide":
            return GameCanvas.overlayView is GuideOverlay && GuideOverlay.GuidedView == GameCanvas.currentScreen;
        case "popuplist":
            return GameCanvas.secondaryView is CommandPopupList;
        default:
            return true;
        }
    }

    public static void Show(string which)
    {
        // The race track is a map: the same hour of the night on every run,
        // without stars.
        WorldController.LocalTime = () => new System.DateTime(2026, 12, 18, 1, 0, 0);
        WorldController.StarChance = 0;
        var backdrop = new ViewsCheckBackdrop();
        GameCanvas.currentScreen = backdrop;
        switch (which)
        {
        case "list":
            ShowList();
            break;
        case "card":
            ShowCard();
            break;
        case "shop":
            ShowShop();
            break;
        case "notice":
            ShowNotice();
            break;
        case "race":
            GameCanvas.fullScreenView = new RaceResultOverlay { title = "Sunny track", resultA = 2, resultB = 31,
                                                                resultC = 50, coinsWon = 120 };
            break;
        case "racebet":
        case "racepicker":
            ShowRaceBetting(which == "racepicker");
            break;
        case "fishing":
            GameCanvas.currentScreen = new ViewsCheckFishing();
            break;
        case "catch":
            ShowCatchRecord();
            break;
        case "wheel":
            WheelScreen wheel = WheelScreen.GetInstance();
            wheel.Open(backdrop, 1);
            wheel.needleAngle = 200;
            wheel.wheelAngle = 300;
            break;
        case "textinput":
            TextInputScreen input = TextInputScreen.GetInstance();
            input.Open();
            foreach (char c in "Hello there")
                input.KeyPressed(c);
            break;
        case "form":
            FormOverlay form = FormOverlay.GetInstance();
            var fields = new[] { new TextField(0, backdrop, null), new TextField(0, backdrop, null) };
            fields[0].SetText("Ann");
            form.Show(fields, new[] { new[] { "Name", "" }, new[] { "Age", "years" } }, new Command("OK", (sbyte)0),
                      GameCanvas.canvasHeight);
            GameCanvas.fullScreenView = form;
            break;
        case "guide":
            GameCanvas.overlayMode = true;
            var guide = new GuideOverlay();
            GameCanvas.overlayView = guide;
            guide.StepScene57(backdrop);
            break;
        case "popuplist":
            // The room's first list, opened where its top-bar button is.
            RoomScreen room = RoomScreen.GetInstance();
            ListWrapper rows = room.popupLists[RoomScreen.FirstPopupList];
            rows.RemoveAllElements();
            foreach (string caption in new[] { "Wave", "Sit down", "Dance", "Trade" })
                rows.AddElement(new Command(caption, (sbyte)rows.Size()));
            room.OpenPopupList(RoomScreen.FirstPopupList, GameCanvas.canvasWidth - 40, GameCanvas.tickerHeight + 40);
            // The rows slide in from the button: the frame shows them in place.
            for (int i = 0; i < 40; i++)
                CommandPopupList.GetInstance().StepB();
            break;
        case "picker":
            NumberPickerPopup picker = NumberPickerPopup.GetInstance();
            picker.Selected = 4;
            picker.Step();
            break;
        }
    }

    // A notice with a bold line, a rule, a centred run and plain text.
    static void ShowNotice()
    {
        const char B = RichMessageOverlay.BoldMarker, E = RichMessageOverlay.RunEndMarker,
                   R = RichMessageOverlay.RuleMarker, A = RichMessageOverlay.AlignmentMarker,
                   P = RichMessageOverlay.PictureMarker;
        RichMessageOverlay.Clear();
        RichMessageOverlay notice = RichMessageOverlay.GetInstance();
        // A rule's colour stands before its marker; the text after the last
        // rule marker of a segment loses its last character (the '.').
        string text = "3c8a3c" + R + B + "Harvest festival" + E + "\nBring your best crops!." + P + "1,17,0" + P + A +
                      "2Prizes for everyone" + E + "\nSee you there.";
        notice.Setup(new KeyedTable(), "News", text, 5);
        GameCanvas.fullScreenView = notice;
    }

    // The betting panel: six runners, one with a bet, the second described;
    // or the amount picker opened over it.
    static void ShowRaceBetting(bool picker)
    {
        var runners = new RaceRunner[RaceScreen.RunnerCount];
        for (int i = 0; i < runners.Length; i++)
            runners[i] = new RaceRunner { Id = i + 1, ListedValue = (sbyte)(i + 1), ImageId = 1, ListedIcon = 1 };
        GameSetup.player.Amounts[0] = 1250;
        // Seats taken in a fixed pattern.
        GameMath.Generator = new ScriptedRandom(1, 0, 0);
        RaceScreen race = RaceScreen.GetInstance();
        race.Open(runners, 37, false, true);
        race.ConfirmBet(4, 200);
        race.ShowRacerInfo(1, "Blue Comet", 87, 2, 2, 0);
        if (picker)
        {
            race.pressedBetButton = 1;
            race.pickerOpen = true;
            race.pressedAmount = 4;
        }
    }

    // A listed player's catch record (the player is not on the map).
    static void ShowCatchRecord()
    {
        var angler = new PlayerCharacter { Id = 5 };
        angler.SetName("Ann");
        PlayerListView.entries = new ListWrapper();
        PlayerListView.entries.AddElement(angler);
        FishingView.GetInstance().ShowCatchRecord(5, 3, 12, 480, -1);
    }

    static void ShowList()
    {
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        var first = new ListWrapper();
        for (int i = 0; i < 9; i++)
            first.AddElement(new ViewsCheckEntry(i));
        var second = new ListWrapper();
        second.AddElement(new ViewsCheckEntry(3));
        list.Open(new[] { "Seeds", "Tools", "Pets" }, new[] { first, second, second }, null, null);
        list.SelectItem(4, false);
    }

    // A player's card: stats, the figure with a companion, and bars of
    // 0, 50 and 100 per cent on both sides.
    static void ShowCard()
    {
        var player = new PlayerCharacter { id = 9 };
        player.SetName("Bo");
        player.Amounts = new[] { 1250, 0, 75, 8 };
        player.ThirdAmount = 420;
        player.Level = 12;
        player.LevelProgress = 50;
        player.stats = new sbyte[] { 100, 0, 50, 100, 0 };
        var companion = new PlayerCharacter { id = 10 };
        MapScreen.GetInstance().ShowPlayerCard(player, companion, "Rex", 1, 80, 20, "Visit", 4);
    }

    // The shop for another player: entries in the first and the other tab.
    static void ShowShop()
    {
        var target = new PlayerCharacter { id = 9 };
        MapScreen.selectedPlayer = target;
        CatalogueManagerA.templates = new ObjectTemplate[] {
            null, new SimpleTemplate { id = 1, name = "Red shirt", firstAttribute = 20, values = new[] { 30, 0 } },
            new SimpleTemplate { id = 2, name = "Lantern", firstAttribute = 99, values = new[] { 0, 5 } } };
        MapScreen.shopTabEntries = new ListWrapper();
        MapScreen.shopTabEntries.AddElement(new ExtraEntry { text = "Wave", id = 31, a = 1, b = 40, c = 0 });
        MapScreen.GetInstance().ShowShop(0, MapScreen.TargetShopCategory, "Gifts", new short[] { 1, 2 }, 3, null);
    }
}
