// The tables of one room as a scrolling grid of square tiles: number, bet,
// players, whether a game runs and whether it is locked. A touch selects a
// tile, a second touch (or the join key) joins it; a table can also be
// joined by its number. Also the home of the game-kind statics: the kind of
// the current room decides the table size and the tables' soft keys.
using System.Collections.Generic;
using System.Globalization;

public class TableListScreen : HallListView
{
    public const sbyte JoinId = 1, BackId = 2, RefreshId = 3, NumberId = 4, QuickId = 5;
    public const sbyte MenuRefresh = 1, MenuInfo = 3, MenuBack = 4;
    public const int GameKind0 = 0, GameKind1 = 1, GameKind2 = 2;
    // Table numbers travel as one signed byte.
    public const int LargestTableNumber = 127;

    public static GameImage NumberPlate, FreeSeatImage, PlayingImage, SelectionImage, LockImage;
    public static SpriteSheet TableIcons;
    public static int CurrentGameKind = GameKind1;
    public static TableListScreen Instance;

    public List<TableEntry> Tables = new List<TableEntry>();
    public Command JoinCommand;
    public int Columns;
    public int RevealCount;
    public int FirstColumnX, FirstRowY;
    public sbyte Room;
    public short TileSize;
    public int TableNumber;

    public static TableListScreen GetInstance() { return Instance ?? (Instance = new TableListScreen()); }
    public static TableListScreen Existing() { return Instance; }

    public static void ResetStatics()
    {
        Instance = null;
        NumberPlate = FreeSeatImage = PlayingImage = SelectionImage = LockImage = null;
        TableIcons = null;
        CurrentGameKind = GameKind1;
    }

    public TableListScreen()
    {
        JoinCommand = new Command(TextTables.Role(TextTables.TableJoinCaption), JoinId);
        middleCommand = new Command(TextTables.Role(TextTables.TableQuickCaption), QuickId);
        rightCommand = new Command(TextTables.Role(TextTables.TableNumberCaption), NumberId);
        AddButton(BackId, 1);
        Layout();
    }

    public override void Layout()
    {
        int w = GameCanvas.canvasWidth;
        TileSize = (short)(110 * S);
        Columns = w / TileSize + 1;
        if (Columns * TileSize > w - TileSize / 2)
            Columns -= 1;
        if (Columns < 1)
            Columns = 1;
        FirstColumnX = w > Columns * TileSize ? (w - Columns * TileSize) / 2 + TileSize / 2 : TileSize / 2;
        FirstRowY = TileSize / 2 + 20 * S + 10;
    }

    public void SetTables(List<TableEntry> list)
    {
        Tables = list ?? new List<TableEntry>();
        int full = (int)ScreenScale.designHeight > 0 ? (int)ScreenScale.designHeight : GameCanvas.canvasHeight;
        ListHeight = full - WidgetPanel.ButtonHeight;
        int rows = (Tables.Count + Columns - 1) / Columns;
        Scroller.SetRange(rows * TileSize, ListHeight);
    }

    public void ResetRowOffset() { FirstRowY = 110 * S; }

    public override void Show()
    {
        HallImages.Load();
        selectedIndex = 0;
        dragging = true;
        RoomListScreen.GetInstance().Entries = new ListWrapper();
        RevealCount = 0;
        GameCanvas.currentScreen = this;
    }

    // The selected table, none when the index is off the list.
    public TableEntry SelectedTable()
    {
        return selectedIndex >= 0 && selectedIndex < Tables.Count ? Tables[selectedIndex] : null;
    }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case JoinId: JoinSelected(); break;
        case BackId: BackToRooms(); break;
        case RefreshId: OnSecondaryCommandId(MenuRefresh); break;
        case NumberId: AskTableNumber(); break;
        case QuickId:
            GameCanvas.ShowWaitingDefault();
            FeatureServiceB.RequestTableCommand28();
            break;
        }
    }

    public override void OnSecondaryCommandId(sbyte id)
    {
        switch (id)
        {
        case MenuRefresh:
            GameCanvas.ShowWaiting(TextTables.Role(TextTables.TableRefreshText));
            FeatureServiceB.RequestLeaveTable(Room);
            break;
        case MenuInfo:
            GameCanvas.ShowWaitingDefault();
            RequestService.GetInstance().Request34(GameSetup.player.id);
            break;
        case MenuBack: BackToRooms(); break;
        }
    }

    // The low-balance confirmation of the alternate currency.
    public static void ShowLowBalance()
    {
        GameCanvas.ShowConfirm(TextTables.Role(TextTables.LowBalanceText), new ShowListScreenAction());
    }

    public void JoinSelected()
    {
        TableEntry t = SelectedTable();
        if (t == null)
            return;
        if (MapScreen.AltAmountMode && t.amount > GameSetup.player.Amounts[3])
        {
            ShowLowBalance();
            return;
        }
        if (t.flag1)
        {
            KeyboardInput.Open(TextTables.Role(TextTables.TablePasswordPrompt), KeyboardInput.ModePassword, "",
                               new JoinTableAction(Room, t.table, false), true);
            return;
        }
        FeatureServiceB.RequestJoinTable(Room, t.table, "");
        GameCanvas.busyState = 0;
    }

    public void AskTableNumber()
    {
        KeyboardInput.Open(TextTables.Role(TextTables.TableNumberPrompt), KeyboardInput.ModeNumeric, "",
                           new TableNumberAction(this), true);
    }

    // A typed table number: whole, invariant digits, 0 to 127; anything
    // else is refused (-1).
    public static int ParseTableNumber(string text)
    {
        int value;
        if (text == null || !int.TryParse(text.Trim(), NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            return -1;
        return value >= 0 && value <= LargestTableNumber ? value : -1;
    }

    public void BackToRooms()
    {
        if (GameCanvas.worldAgent != null)
            GameCanvas.worldAgent.Active = false;
        FeatureServiceB.RequestEnterGame();
        GameCanvas.busyState = 0;
        RoomListScreen.GetInstance().Show();
    }

    protected override int StillDistance { get { return 5; } }

    int GridLeft { get { return FirstColumnX - TileSize / 2; } }

    protected override int EntryAt(int x, int y)
    {
        if (TileSize <= 0 || Columns <= 0)
            return -1;
        int w = GameCanvas.canvasWidth;
        if (x < GridLeft || x > w - GridLeft || y < 0 || y > ListHeight)
            return -1;
        int offset = y - (FirstRowY - TileSize / 2) + ScrollTarget;
        if (offset < 0)
            return -1;
        int row = offset / TileSize, column = (x - GridLeft) / TileSize;
        if (column >= Columns)
            return -1;
        int index = row * Columns + column;
        return index < Tables.Count ? index : -1;
    }

    protected override bool IsDrag(int dx, int dy)
    {
        return System.Math.Abs(dx) >= 5 && System.Math.Abs(dy) >= 5;
    }

    protected override void Activate() { JoinCommand.Execute(); }

    public override void Update()
    {
        base.Update();
        UpdateList();
    }

    public override void Tick()
    {
        TickList();
        if (RevealCount < Tables.Count)
            RevealCount += 1;
    }

    public override void Paint(Graphics2D g)
    {
        int w = GameCanvas.canvasWidth;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawBackground(g, w, GameCanvas.viewHeight);
        GameSelectScreen.PaintBanner(g, TextTables.Role(TextTables.RoomListHeading) + RoomListScreen.GameTitle + " " +
                                         TextTables.Role(TextTables.RoomWord) + Room.ToString(CultureInfo.InvariantCulture),
                                     w / 2, 30 * S - Scroll);
        if (Tables.Count > 0 && GameCanvas.busyState == -1)
            PaintTiles(g);
        base.Paint(g);
    }

    void PaintTiles(Graphics2D g)
    {
        g.Translate(0, -Scroll);
        int first = Columns * (Scroll / TileSize) - Columns;
        if (first < 0)
            first = 0;
        int last = first + Columns * (GameCanvas.canvasHeight / TileSize) + 3 * Columns;
        if (last > Tables.Count)
            last = Tables.Count;
        if (last > RevealCount)
            last = RevealCount;
        GameFont number = GameCanvas.font3 ?? GameCanvas.fontC10;
        GameFont small = GameCanvas.fontC10;
        int seats = CurrentGameKind == GameKind2 ? 5 : 4;
        for (int j = first; j < last; j++)
        {
            TableEntry t = Tables[j];
            int cx = FirstColumnX + (j % Columns) * TileSize, cy = FirstRowY + (j / Columns) * TileSize;
            if (j == selectedIndex && !dragging && SelectionImage != null)
                g.DrawImage(SelectionImage, cx, cy + 10 * S, 3);
            int iconHeight = 0;
            if (TableIcons != null)
            {
                TableIcons.DrawFrame(t.low, cx, cy + 10 * S, 0, 3, g);
                iconHeight = TableIcons.frameHeight;
            }
            int plateY = cy - iconHeight / 2 - 5 * S;
            if (NumberPlate != null)
                g.DrawImage(NumberPlate, cx, plateY, 3);
            if (number != null)
                number.DrawString(g, t.table.ToString(CultureInfo.InvariantCulture), cx,
                                  plateY - HallImages.Height(number) / 2, 2);
            if (small != null)
                small.DrawString(g, t.amountText ?? "", cx, cy + 9 * S, 2);
            if (CurrentGameKind != GameKind0 && t.high < seats)
            {
                int x = cx + (NumberPlate != null ? NumberPlate.width / 2 : 20 * S) + 4 * S;
                if (FreeSeatImage != null)
                    g.DrawImage(FreeSeatImage, x, plateY, 3);
                if (number != null)
                    number.DrawString(g, t.high.ToString(CultureInfo.InvariantCulture), x + 12 * S,
                                      plateY - HallImages.Height(number) / 2, 0);
            }
            if (t.flag2 && PlayingImage != null)
                g.DrawImage(PlayingImage, cx, cy + 10 * S, 3);
            if (t.flag1 && LockImage != null)
                g.DrawImage(LockImage, cx + TileSize / 2 - 10 * S, cy + TileSize / 2 - 14 * S, 3);
        }
        g.Translate(0, Scroll);
    }
}

// Joins a table with the typed password (never logged or shown); for a
// number typed first, the waiting popup ends after.
public class JoinTableAction : TextReceiver
{
    readonly sbyte room, table;
    readonly bool endWaiting;

    public JoinTableAction(sbyte room, sbyte table, bool endWaiting)
    {
        this.room = room;
        this.table = table;
        this.endWaiting = endWaiting;
    }

    public void OnTextEntered(string text)
    {
        FeatureServiceB.RequestJoinTable(room, table, text ?? "");
        if (endWaiting)
            GameCanvas.EndWaiting();
        else
            GameCanvas.busyState = 0;
    }
}

// A typed table number, then the password prompt for that table.
public class TableNumberAction : TextReceiver
{
    readonly TableListScreen screen;

    public TableNumberAction(TableListScreen screen)
    {
        this.screen = screen;
    }

    public void OnTextEntered(string text)
    {
        int number = TableListScreen.ParseTableNumber(text);
        if (number < 0)
            return;
        screen.TableNumber = number;
        KeyboardInput.Open(TextTables.Role(TextTables.TablePasswordPrompt), KeyboardInput.ModePassword, "",
                           new JoinTableAction(screen.Room, (sbyte)number, true), true);
    }
}

// The screen the low-balance confirmation leads to.
public class ShowListScreenAction : ActionCallback
{
    public void Run() { ListScreen.GetInstance().Show(); }
}
