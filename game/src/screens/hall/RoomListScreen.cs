// The rooms of the current game as a grouped vertical list: rooms sorted by
// group, each group under a header row; a room row shows its number and a
// fullness icon. A touch selects, a second touch (or the centre key) opens
// the room's tables with request 7.
using System.Collections.Generic;
using System.Globalization;

public class RoomListScreen : HallListView
{
    public const sbyte BackId = 0, OpenId = 1, MoreId = 2;
    public const sbyte MenuTables = 1, MenuLeave = 2, MenuInfo = 3;

    public static GameImage HeaderImage;
    public static SpriteSheet FullnessIcons;
    public static string GameTitle = "";
    public static RoomListScreen Instance;

    public ListWrapper Entries = new ListWrapper();
    public Command BackCommand, OpenCommand, ThirdCommand;
    public int RowHeight;
    public int ListTop;
    public int SideMargin;

    public static RoomListScreen GetInstance() { return Instance ?? (Instance = new RoomListScreen()); }
    public static RoomListScreen Existing() { return Instance; }

    public static void ResetStatics()
    {
        Instance = null;
        HeaderImage = null;
        FullnessIcons = null;
        GameTitle = "";
    }

    public RoomListScreen()
    {
        BackCommand = new Command(TextTables.Role(TextTables.RoomBackCaption), BackId);
        OpenCommand = new Command(TextTables.Role(TextTables.RoomOpenCaption), OpenId);
        ThirdCommand = new Command(TextTables.Role(TextTables.RoomMoreCaption), MoreId);
        ThirdCommand.toggle = 1;
        Layout();
        SideMargin = 20 * S;
        rightCommand = new Command(TextTables.Role(TextTables.RoomBackCaption), BackId);
        middleCommand = new Command(TextTables.Role(TextTables.RoomOpenCaption), OpenId);
        AddButton(MoreId, 1);
    }

    public int Selected { get { return selectedIndex; } set { selectedIndex = value; } }

    // The row height of the views; a profile that has not set one yet gets
    // a line of the default height (the row arithmetic divides by it).
    static int ViewRowHeight()
    {
        return ViewBase.rowHeight > 0 ? ViewBase.rowHeight : 30 * S;
    }

    public override void Layout()
    {
        RowHeight = ViewRowHeight();
        int full = (int)ScreenScale.designHeight > 0 ? (int)ScreenScale.designHeight : GameCanvas.canvasHeight;
        ListHeight = full - 2 * (GameCanvas.bottomInputHeight / 3);
        if (Entries != null && RowHeight != 0)
            Scroller.SetRange((Entries.Size() + 50 * S / RowHeight + 1) * RowHeight, ListHeight);
        ListTop = 50 * S;
    }

    public override void OnBannerChanged() { Layout(); }

    // Sorted by group with a header (room id -1) before each group's first
    // room; the first room is selected.
    public void SetRooms(List<ByteQuad> rooms)
    {
        var sorted = new List<ByteQuad>(rooms);
        for (int i = 0; i < sorted.Count; i++)
            for (int j = i + 1; j < sorted.Count; j++)
                if (sorted[j].Group < sorted[i].Group)
                {
                    ByteQuad t = sorted[i];
                    sorted[i] = sorted[j];
                    sorted[j] = t;
                }
        var entries = new ListWrapper();
        for (int i = 0; i < sorted.Count; i++)
        {
            if (i == 0 || sorted[i].Group != sorted[i - 1].Group)
                entries.AddElement(new ByteQuad(-1, 0, sorted[i].Group));
            entries.AddElement(sorted[i]);
        }
        Entries = entries;
        Selected = 1;
        Layout();
    }

    public static void SetGameTitle(int index, ExtendedViewBase view)
    {
        GameTitle = TextTables.TitleAt(GameSelectScreen.LandscapeMode ? TextTables.HallGameNames()
                                                                      : TextTables.GameNames(), index);
        RoomHandler.sceneView = view;
    }

    public override void Show()
    {
        HallImages.Load();
        GameCanvas.currentScreen = this;
        Selected = 1;
        TableListScreen.GetInstance().Tables = new List<TableEntry>();
        if (S > 0)
            dragging = true;
        Layout();
    }

    ByteQuad Entry(int i) { return i >= 0 && i < Entries.Size() ? (ByteQuad)Entries.ElementAt(i) : null; }

    public void OpenSelectedRoom()
    {
        ByteQuad entry = Entry(Selected);
        if (entry == null || entry.RoomId == -1)
            return;
        FeatureServiceB.RequestLeaveTable(entry.RoomId);
        GameCanvas.busyState = 0;
    }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case BackId:
            var menu = new List<Command>();
            menu.Add(new Command(TextTables.Role(TextTables.RoomMenuTables), MenuTables, this));
            menu.Add(new Command(TextTables.Role(TextTables.RoomMenuLeave), MenuLeave, this));
            menu.Add(new Command(TextTables.Role(TextTables.RoomMenuInfo), MenuInfo, this));
            OpenMenuWindow(menu);
            break;
        case OpenId: OpenSelectedRoom(); break;
        case MoreId:
            GameCanvas.ShowWaitingDefault();
            RequestService.GetInstance().RequestMinus1(9);
            break;
        }
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case MenuTables:
            GameCanvas.ShowWaitingDefault();
            FeatureServiceB.RequestTableCommand28();
            break;
        case MenuLeave:
            GameCanvas.ShowWaitingDefault();
            FeatureServiceB.RequestEnterGame();
            break;
        case MenuInfo:
            GameCanvas.ShowWaitingDefault();
            RequestService.GetInstance().Request34(GameSetup.player.id);
            break;
        }
    }

    public override void OnPanelClosed() { OnCommandId(MoreId); }

    public override void RunSelected()
    {
        if (leftCommand != null)
            HandleCommand(leftCommand);
    }

    protected override int StillDistance { get { return 10 * S; } }

    protected override int EntryAt(int x, int y)
    {
        if (RowHeight <= 0)
            return -1;
        int offset = y - 50 * S + ScrollTarget;
        if (offset < 0)
            return -1;
        int row = offset / RowHeight;
        return row < Entries.Size() ? row : -1;
    }

    protected override bool IsDrag(int dx, int dy) { return System.Math.Abs(dy) >= 10 * S; }

    protected override void Activate() { OpenSelectedRoom(); }

    public override void Update()
    {
        base.Update();
        UpdateList();
    }

    public override void Tick() { TickList(); }

    public override void Paint(Graphics2D g)
    {
        PaintContent(g);
        base.Paint(g);
    }

    public override void PaintContent(Graphics2D g)
    {
        int w = GameCanvas.canvasWidth;
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawBackground(g, w, GameCanvas.viewHeight);
        GameSelectScreen.PaintBanner(g, TextTables.Role(TextTables.RoomListHeading) + GameTitle, w / 2,
                                     30 * S - Scroll);
        PaintRows(g);
    }

    void PaintRows(Graphics2D g)
    {
        int n = Entries.Size();
        if (n == 0 || GameCanvas.busyState != -1 || RowHeight <= 0)
            return;
        int w = GameCanvas.canvasWidth;
        string[] groupTitles = TextTables.RoomGroupTitleList();
        g.Translate(0, ListTop - Scroll);
        int first = Scroll / RowHeight - 1;
        if (first < 0)
            first = 0;
        int last = first + GameCanvas.canvasHeight / RowHeight + 2;
        if (last > n)
            last = n;
        GameFont number = GameCanvas.font3 ?? GameCanvas.fontC10;
        for (int i = first; i < last; i++)
        {
            ByteQuad entry = Entry(i);
            int y = i * RowHeight + 4;
            int middle = y + RowHeight / 2;
            if (entry.RoomId == -1)
            {
                if (HeaderImage != null)
                    g.DrawImage(HeaderImage, SideMargin, y + RowHeight / 2 - 12 * S, 0);
                if (GameCanvas.fontLarge != null)
                    GameCanvas.fontLarge.DrawString(g, TextTables.TitleAt(groupTitles, entry.Group),
                                                    SideMargin + 30 * S, middle - HallImages.Height(GameCanvas.fontLarge) / 2, 0);
                continue;
            }
            if (i == Selected && !dragging && GameCanvas.scene != null)
                GameCanvas.scene.FillSelection(g, SideMargin + 50 * S + 1, y + 1, w - 2 * SideMargin - 50 * S, RowHeight - 2);
            g.SetColor(0xE7E254);
            g.DrawRect(SideMargin, y, w - 2 * SideMargin, RowHeight);
            g.FillRect(SideMargin + 50 * S + 1, y, 1, RowHeight);
            g.SetColor(0x741533);
            g.FillRect(SideMargin + 1, y + 1, 50 * S, RowHeight - 1);
            if (number != null)
                number.DrawString(g, entry.RoomId.ToString(CultureInfo.InvariantCulture), SideMargin + 25 * S,
                                  middle - HallImages.Height(number) / 2, 2);
            if (FullnessIcons != null)
                FullnessIcons.DrawFrame(entry.Fullness, w - SideMargin - FullnessIcons.frameWidth / 2, middle, 0, 3, g);
        }
        g.Translate(0, -(ListTop - Scroll));
    }
}
