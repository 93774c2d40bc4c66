// The game's tabbed grid screen (shops, stores, outfit and pet lists and
// other pickers): it opens over the current screen inside the tab panel,
// one tab per list. A tab is a grid of entries (Commands that draw their own
// icons, six cells wide, two rows visible, scrolled by the canvas's grid
// scroller) or one page that a command draws itself. The selected entry is
// the middle soft key and writes its own description into the detail lines.
public partial class ListScreen : ViewBase
{
    // The middle key's id: runs the selected entry.
    public const sbyte ActivateId = 1;
    public const string CellImageName = "listcell";

    public static ListScreen Instance;
    public static string[] TabTitles;
    public static int TabCount;
    public static int PanelX, PanelY, PanelWidth, PanelHeight;
    public static int CellSize;
    public static int Columns = 6, Rows, VisibleRows = 5;
    public static int CurrentTab, SelectedIndex;
    public static ListWrapper DetailLines = new ListWrapper();
    public static ViewBase PreviousView;
    public static bool DetailDirty, CompactMode, PagedScroll;
    public static int HeaderOffset;
    public static GameImage[] CellImages = new GameImage[2];

    public ListWrapper[] TabEntries = new ListWrapper[0];
    public ListWrapper TabPages;
    public Command[] TabLeftCommands = new Command[0];
    public Command[] TabRightCommands = new Command[0];
    public bool[] TabHeaderShown = new bool[0];
    public string[] TabHeaderTexts = new string[0];
    public int SelectTime;
    public bool Dragging;
    public int HeaderScroll;

    public static ListScreen GetInstance()
    {
        return Instance ?? (Instance = new ListScreen());
    }

    public static ListScreen Existing()
    {
        return Instance;
    }

    public static void ResetStatics()
    {
        Instance = null;
        TabTitles = null;
        TabCount = 0;
        PanelX = PanelY = PanelWidth = PanelHeight = CellSize = 0;
        Columns = 6;
        Rows = 0;
        VisibleRows = 5;
        CurrentTab = SelectedIndex = 0;
        DetailLines = new ListWrapper();
        PreviousView = null;
        ActionButton = null;
        ResetWear();
        DetailDirty = CompactMode = PagedScroll = false;
        HeaderOffset = 0;
        CellImages = new GameImage[2];
    }

    public ListScreen()
    {
        CellSize = 45 * ViewRoot.Scale;
        ComputeMetrics();
        middleCommand = new Command(TextTables.okCaption, ActivateId);
        LayoutSoftKeys();
        string folder = TextTables.ImageFolder(GameCanvas.uiScale);
        for (int i = 0; i < 2; i++)
        {
            try
            {
                CellImages[i] = GameImage.CreateFromBytesResource(folder + CellImageName + i);
            }
            catch (System.Exception e)
            {
                RuntimeUtil.LogException(e);
            }
        }
    }

    public static void ComputeMetrics()
    {
        PanelWidth = 6 * CellSize + 11 + ViewRoot.Margin + 2;
        PanelHeight = 5 * CellSize + 40 + ViewRoot.Margin * ViewRoot.Scale;
        PanelX = GameCanvas.halfWidth - (6 * CellSize) / 2;
    }

    // How far the cells are scrolled: across in the compact layout, else down.
    public static int ScrollShiftX { get { return CompactMode ? (int)GridScroller.ScrollX : 0; } }
    public static int ScrollShiftY { get { return CompactMode ? 0 : (int)GridScroller.ScrollY; } }

    static GridScroller Scroller { get { return GameCanvas.worldAgent ?? (GameCanvas.worldAgent = new GridScroller()); } }

    // The current tab's entries, or null for a page tab.
    ListWrapper Entries()
    {
        return CurrentTab >= 0 && CurrentTab < TabEntries.Length ? TabEntries[CurrentTab] : null;
    }

    int EntryCount()
    {
        ListWrapper entries = Entries();
        return entries == null ? 0 : entries.Size();
    }

    Command Entry(int index)
    {
        ListWrapper entries = Entries();
        if (entries == null || index < 0 || index >= entries.Size())
            return null;
        return entries.ElementAt(index) as Command;
    }

    Command PageCommand()
    {
        if (TabPages == null || CurrentTab < 0 || CurrentTab >= TabPages.Size())
            return null;
        return TabPages.ElementAt(CurrentTab) as Command;
    }

    static T At<T>(T[] array, int index) where T : class
    {
        return array != null && index >= 0 && index < array.Length ? array[index] : null;
    }

    // Shows the list screen over the current view.
    public override void Show()
    {
        PreviousView = GameCanvas.currentScreen;
        SelectTime = (int)GameCanvas.CurrentTimeSeconds();
        DetailDirty = true;
        CompactMode = false;
        PagedScroll = false;
        GameCanvas.currentScreen = this;
    }

    public void Open(string[] tabTitles, ListWrapper[] tabEntries, ListWrapper tabPages, sbyte[] tabIconIds)
    {
        CurrentTab = 0;
        TabEntries = tabEntries ?? new ListWrapper[0];
        leftCommand = middleCommand = rightCommand = null;
        int n = TabEntries.Length;
        TabLeftCommands = new Command[n];
        TabRightCommands = new Command[n];
        TabHeaderShown = new bool[n];
        TabHeaderTexts = new string[n];
        TabPages = tabPages;
        TabTitles = tabTitles;
        TabCount = n;
        WidgetPanel panel = WidgetPanel.GetInstance();
        string first = tabTitles != null && tabTitles.Length > 0 ? tabTitles[0] : "";
        panel.Open(first, PanelWidth, PanelHeight, n, WidgetPanel.CloseShown, tabTitles, tabIconIds);
        PanelX = panel.x;
        PanelY = panel.y;
        Layout();
    }

    public void SetCompactMode(bool on)
    {
        CompactMode = on;
    }

    public void SetTabHeader(bool shown, int tab, string text)
    {
        if (tab < 0 || tab >= TabHeaderShown.Length)
            return;
        TabHeaderShown[tab] = shown;
        TabHeaderTexts[tab] = text;
        Layout();
    }

    public void SetTabLeftCommand(Command command, int tab)
    {
        if (tab >= 0 && tab < TabLeftCommands.Length)
            TabLeftCommands[tab] = command;
    }

    public void SetTabRightCommand(Command command, int tab)
    {
        if (tab >= 0 && tab < TabRightCommands.Length)
            TabRightCommands[tab] = command;
    }

    public static void AddDetailLine(string text)
    {
        if (text == null)
            return;
        GameFont font = GameCanvas.font1;
        DetailLines.AddElement(new MarqueeText(text, font == null ? 0 : font.StringWidth(text)));
    }

    public static void ClearDetailLines()
    {
        DetailDirty = false;
        DetailLines.RemoveAllElements();
    }

    bool HeaderShown()
    {
        return CurrentTab >= 0 && CurrentTab < TabHeaderShown.Length && TabHeaderShown[CurrentTab];
    }

    // The layout of the current tab; a failure is logged and the screen
    // keeps its previous state.
    public override void Layout()
    {
        try
        {
            LayoutTab();
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    void LayoutTab()
    {
        int s = ViewRoot.Scale;
        WidgetPanel panel = WidgetPanel.GetInstance();
        SelectedIndex = 0;
        bool header = CompactMode || HeaderShown();
        HeaderOffset = header ? 25 * s : 0;
        ListWrapper entries = Entries();
        int m = entries == null ? 0 : entries.Size();
        if (entries != null)
        {
            Rows = m / 5 + (m % 5 != 0 ? 1 : 0);
            VisibleRows = 2;
            if (Rows < 2 || CompactMode)
                Rows = 2;
        }
        int count;
        if (entries == null)
        {
            Columns = 1;
            count = 1;
        }
        else
        {
            Columns = 6;
            count = m;
            if (CompactMode)
                Columns = System.Math.Max(6, m / 2 + 1);
        }
        int viewHeight = VisibleRows == 5 ? PanelHeight - WidgetPanel.TabRowHeight - 2 * ViewRoot.Margin
                                          : VisibleRows * CellSize;
        Scroller.Setup(panel.x + (PanelWidth - 6 * CellSize) / 2,
                       panel.y + WidgetPanel.TabRowHeight + (header ? HeaderOffset : 0) + ViewRoot.Margin, CellSize,
                       CellSize, CellSize * Columns, CellSize * Rows, 6 * CellSize, viewHeight, count);
        Scroller.PageSnap = PagedScroll;
        SyncSelection();
        panel.SelectTab(At(TabTitles, CurrentTab) ?? "", CurrentTab);
        SelectItem(SelectedIndex, false);
        LayoutSoftKeys();
    }

    // The middle soft key and the detail lines follow the selection.
    public void SyncSelection()
    {
        Command entry = Entry(SelectedIndex);
        if (Entries() != null && entry != null)
        {
            middleCommand = entry;
            LayoutSoftKeys();
        }
        else if (TabPages != null && CurrentTab >= 0 && CurrentTab < TabPages.Size())
        {
            Command page = PageCommand();
            if (page != null)
            {
                middleCommand = page;
                LayoutSoftKeys();
            }
        }
        else
        {
            middleCommand = null;
        }
        DetailDirty = true;
        SelectTime = (int)GameCanvas.CurrentTimeSeconds();
    }

    // The cell under the finger (tapped: a finished tap), or the layout's
    // own call with false.
    public override void SelectItem(int index, bool tapped)
    {
        if (Entries() == null)
            return;
        if (tapped && index == SelectedIndex && middleCommand != null)
            middleCommand.Execute();
        Command tabLeft = At(TabLeftCommands, CurrentTab);
        if (middleCommand != null && tabLeft != null)
        {
            leftCommand = tabLeft;
            rightCommand = At(TabRightCommands, CurrentTab);
            Command entry = Entry(SelectedIndex);
            if (entry != null)
                middleCommand = entry;
            LayoutSoftKeys();
        }
        else
        {
            leftCommand = null;
        }
        SelectedIndex = index;
        SyncSelection();
    }

    public void SwitchTab(int step)
    {
        if (TabCount <= 0)
            return;
        CurrentTab += step;
        if (CurrentTab >= TabCount)
            CurrentTab = 0;
        else if (CurrentTab < 0)
            CurrentTab = TabCount - 1;
        leftCommand = middleCommand = rightCommand = null;
        Layout();
        Command tabLeft = At(TabLeftCommands, CurrentTab);
        if (tabLeft != null)
        {
            leftCommand = tabLeft;
            rightCommand = At(TabRightCommands, CurrentTab);
            LayoutSoftKeys();
        }
        GameCanvas.pointerPressedNow = false;
    }

    public override void OnCommandId(sbyte id)
    {
        if (id != ActivateId)
            return;
        Command entry = Entry(SelectedIndex);
        if (entry == null)
            return;
        if (entry.action != null)
            entry.action.Run();
        SyncSelection();
    }

    // The soft keys stand in a column of buttons inside the panel, right of the grid.
    void LayoutSoftKeys()
    {
        int s = ViewRoot.Scale;
        if (middleCommand != null && string.IsNullOrEmpty(middleCommand.caption))
            middleCommand = null;
        if (leftCommand != null && string.IsNullOrEmpty(leftCommand.caption))
            leftCommand = null;
        int k = (leftCommand != null ? 1 : 0) + (middleCommand != null ? 1 : 0) + (rightCommand != null ? 1 : 0);
        GridScroller scroller = Scroller;
        int originY = scroller != null ? scroller.OriginY : 0;
        int panelHeight = WidgetPanel.Existing() != null ? WidgetPanel.Existing().height : 0;
        int top = originY + 2 * CellSize + 2 * s;
        int free = panelHeight - (originY - PanelY) - 2 * CellSize;
        int step = WidgetPanel.ButtonHeight - 5 * s + (k == 2 ? 10 * s : 0);
        int y = top + free / 2 - step * k / 2;
        int x = PanelX + PanelWidth - WidgetPanel.ButtonWidth / 2 - 10 * s;
        foreach (Command c in new[] { middleCommand, leftCommand, rightCommand })
        {
            if (c == null)
                continue;
            c.x = x;
            c.y = y;
            y += step;
        }
    }

    public override void OnPanelClosed()
    {
        Close();
    }

    // Back to the screen under the list, handing the guide on where it runs.
    public override void Close()
    {
        if (Scroller != null)
            Scroller.Active = false;
        ViewBase previous = PreviousView;
        if (previous != null && previous != this)
            previous.Show();
        RoomScreen.PreviewFigure = null;
        CompactMode = false;
        middleCommand = null;
        if (!GameCanvas.overlayMode || GameCanvas.world == null)
            return;
        int map = WorldController.CurrentMapId;
        if (map == 25 && GuideOverlay.Scene25Step != 0)
        {
            var guide = new GuideOverlay();
            GameCanvas.overlayView = guide;
            if (GuideOverlay.Scene25Step == 2)
                GuideOverlay.Scene25Step = 3;
            guide.StepScene25(RoomScreen.GetInstance());
            GameSetup.player.Facing = Actor.FacingLeft;
        }
        else if (map == 57)
        {
            var guide = new GuideOverlay();
            GameCanvas.overlayView = guide;
            guide.StepScene57(RoomScreen.GetInstance());
        }
    }

    public override void OnSecondaryCommandId(sbyte id)
    {
        if (PreviousView != null && PreviousView != this)
            PreviousView.OnSecondaryCommandId(id);
    }

    public override void Tick()
    {
        WidgetPanel.GetInstance().AnimateTitle();
        if (PreviousView != null && PreviousView != this)
            PreviousView.Tick();
        ListWrapper entries = Entries();
        if (entries != null)
        {
            for (int i = 0; DetailDirty && i < entries.Size(); i++)
            {
                var entry = entries.ElementAt(i) as Command;
                if (entry != null)
                    entry.Hook();
            }
        }
        else
        {
            Command page = PageCommand();
            if (page != null)
                page.Hook();
        }
    }

    public override void Update()
    {
        int step = WidgetPanel.GetInstance().PollTouch();
        if (step != 0)
            SwitchTab(step);
        if (!Dragging)
            base.Update();
    }

    public override void SetDragging(bool flag)
    {
        Dragging = flag;
    }

    // ---- painting

    static GameFont ListFont { get { return GameCanvas.font1; } }

    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale;
        int u = CellSize;
        if (PreviousView != null && PreviousView != this)
            PreviousView.PaintUnder(g);
        GameCanvas.ResetClipToView(g);
        WidgetPanel panel = WidgetPanel.GetInstance();
        panel.Paint(g);
        g.SetColor(0x000000);
        GridScroller scroller = Scroller;
        g.Translate(scroller.OriginX, scroller.OriginY);
        ListWrapper entries = Entries();
        if (CompactMode && entries != null)
            PaintAmountHeader(g, s);
        if (entries != null)
        {
            if (HeaderShown() && GameCanvas.fontLarge != null)
                GameCanvas.fontLarge.DrawString(g, TabHeaderTexts[CurrentTab] ?? "", 0,
                                                -FontHeight(GameCanvas.font3) - 10, 0);
            g.SetClip(0, 0, 6 * u, scroller.ViewHeight);
            int sx = ScrollShiftX, sy = ScrollShiftY;
            g.Translate(-sx, -sy);
            PaintCells(g, entries, u);
            g.Translate(sx, sy);
            g.SetClip(0, 0, PanelWidth - 9, PanelHeight);
            if (CompactMode && DetailLines.Size() > 0 && SelectedIndex < entries.Size() && !Dragging &&
                RoomScreen.PreviewFigure != null)
            {
                RoomScreen.PreviewFigure.PaintAt(g, 25 * s - (s == 1 ? 10 : 0),
                                                 2 * u + HeaderOffset + WidgetPanel.TabRowHeight, false);
                g.Translate(50 * s - (s == 1 ? 20 : 0), 0);
            }
            if (!Dragging)
                PaintDetail(g, entries, s, u);
        }
        else
        {
            g.SetClip(-5, 0, PanelWidth - 10 * s, PanelHeight);
            Command page = PageCommand();
            if (page != null)
                page.DrawIcon(g, 0, 0);
        }
        if (!Dragging && !GuideCovers())
            base.Paint(g);
        GameCanvas.ResetClipToView(g);
    }

    static int FontHeight(GameFont font)
    {
        return font == null ? 0 : font.Height();
    }

    // The guide overlay is on, not waiting at its last pointer, and active.
    static bool GuideCovers()
    {
        var guide = GameCanvas.overlayView as GuideOverlay;
        return guide != null && !GuideOverlay.Waiting && GuideOverlay.Active;
    }

    // Every cell's background, then the entries of the rows that can be seen.
    void PaintCells(Graphics2D g, ListWrapper entries, int u)
    {
        int cells = Rows * Columns;
        for (int i = 0; i < cells; i++)
        {
            GameImage image = CellImages[i == SelectedIndex && !Dragging ? 1 : 0];
            if (image != null)
                g.DrawImage(image, u * (i % Columns) + 2 + u / 2, u * (i / Columns) + u / 2, 3);
        }
        int first, end;
        VisibleEntries(entries.Size(), out first, out end);
        for (int i = first; i < end; i++)
        {
            var entry = entries.ElementAt(i) as Command;
            if (entry != null)
                entry.DrawIcon(g, u * (i % Columns), u * (i / Columns));
        }
    }

    // The entries that can be visible: (VisibleRows + 1) rows from the row
    // under the scroll offset.
    public static void VisibleEntries(int count, out int first, out int end)
    {
        int u = CellSize > 0 ? CellSize : 1;
        first = System.Math.Max(0, (int)GridScroller.ScrollY / u * Columns);
        end = System.Math.Min(count, first + (VisibleRows + 1) * Columns);
    }

    void PaintAmountHeader(Graphics2D g, int s)
    {
        int o = System.Math.Abs(HeaderScroll) > 200 ? 0 : HeaderScroll;
        int y0 = -2 - HeaderOffset;
        g.SetClip(-5 * s, y0 + 13 * s - 20 * s, PanelWidth - 5 * s, 100);
        GameImage[] icons = StatIcons.GetInstance().icons;
        PlayerCharacter player = GameSetup.player;
        int[] iconIndex = { 0, 1, 4, 2 };
        int[] iconX = { 15, 115, 200, 280 };
        int[] amounts = { player.Amounts[0], player.Amounts[2], player.ThirdAmount, player.Amounts[3] };
        GameFont font = ListFont;
        for (int i = 0; i < 4; i++)
        {
            GameImage icon = At(icons, iconIndex[i]);
            int ix = o + iconX[i] * s;
            if (icon != null)
                g.DrawImage(icon, ix, y0 + 13 * s, 3);
            if (font != null)
                font.DrawString(g, GameCanvas.FormatNumber(amounts[i]),
                                ix + (icon == null ? 0 : icon.width / 2) + 5 * s, y0 + 10 * s - FontHeight(font) / 2,
                                0);
        }
        if (System.Math.Abs(HeaderScroll) > 250)
            HeaderScroll = 0;
        HeaderScroll -= 1;
    }

    void PaintDetail(Graphics2D g, ListWrapper entries, int s, int u)
    {
        int a = middleCommand != null || leftCommand != null ? PanelWidth / 2 : PanelWidth;
        g.SetClip(0, 2 * u, PanelWidth - 95 * s, 100 * s);
        if (SelectedIndex >= entries.Size())
            return;
        GameFont font = ListFont;
        int h = FontHeight(font);
        int n = DetailLines.Size();
        WidgetPanel panel = WidgetPanel.GetInstance();
        int free = panel.height - (Scroller.OriginY - PanelY) - 2 * u;
        int y0 = 2 * u + free / 2 - n * h / 2 - 5 * s;
        for (int i = 0; i < n; i++)
        {
            var line = DetailLines.ElementAt(i) as MarqueeText;
            if (line == null)
                continue;
            int k = 0;
            if (line.Width > a - 25 * s + 5)
            {
                line.Step(a - 25 * s - 10 * s);
                if (line.Offset >= 0)
                    k = line.Offset;
            }
            if (font != null)
                font.DrawString(g, line.Text ?? "", 2 - k, y0 + i * h, 0);
        }
    }
}
