// The game hall in landscape layout: a title banner over the scene's
// background and, along the bottom of the visible area, a row of game icons
// in four columns. Touching an icon selects it; a quick tap, or a still
// press held a little longer, runs it: the first four choose a game, the
// fifth opens the selection dialog. Also the home of the statics that the
// rest of the game reads while the hall is in use (LandscapeMode, LeaveState,
// HallFont, the banner painter).
using System.Globalization;

public class GameSelectScreen : TouchBarView
{
    public const sbyte ChooseId = 0, LeaveId = 1, MoreId = 2;
    public const int EntryCount = 5;
    public const int TapTicks = 4, ActivateDelay = 5, SelectTicks = 20, FlingTicks = 20;
    public const int HallFontStyle = 13, HallFontColour = 0xC4F3EA;

    public Command ChooseCommand;
    public int Selected;
    public int FirstX, RowY, CellWidth, CellHeight;
    public int Columns = 4;
    public int IconSize;
    public float ActivateCountdown;
    public float Ticks;
    public float PressFrame;
    public bool Touching;
    public int LastX;

    public static GameSelectScreen Instance;
    public static SpriteSheet[] GameIcons;
    // The horizontal scroll: offset, target, carry, step and range.
    public static readonly FlingScroller Scroller = new FlingScroller();
    public static bool LandscapeMode;
    public static bool SelectionHidden;
    public static GameFont HallFont;
    public static GameImage[] BannerImages = new GameImage[3];
    public static int LeaveState;

    public static int Scroll { get { return (int)Scroller.Offset; } }
    public static int ScrollTarget { get { return (int)Scroller.Target; } }
    public static int MaxScroll { get { return Scroller.Max; } }

    public static GameSelectScreen GetInstance() { return Instance ?? (Instance = new GameSelectScreen()); }
    public static GameSelectScreen Existing() { return Instance; }

    public static void ResetStatics()
    {
        Instance = null;
        GameIcons = null;
        Scroller.Reset();
        Scroller.Max = 0;
        LandscapeMode = SelectionHidden = false;
        HallFont = null;
        BannerImages = new GameImage[3];
        LeaveState = 0;
    }

    public GameSelectScreen()
    {
        ChooseCommand = new Command(TextTables.Role(TextTables.HallChooseCaption), ChooseId);
        rightCommand = new Command(TextTables.Role(TextTables.HallMoreCaption), MoreId);
        AddButton(LeaveId, 1);
    }

    static int S { get { return ViewRoot.Scale; } }

    public static int Count
    {
        get
        {
            string[] names = TextTables.HallGameNames();
            return names.Length < EntryCount ? names.Length : EntryCount;
        }
    }

    public static void LoadArt()
    {
        HallImages.Load();
        if (GameIcons != null)
            return;
        GameIcons = new SpriteSheet[EntryCount];
        for (int i = 0; i < EntryCount; i++)
            GameIcons[i] = new SpriteSheet(HallImages.GameIconImage(i), 71 * S, 76 * S);
        for (int i = 0; i < 3; i++)
            BannerImages[i] = HallImages.BannerImage(i);
        HallFont = new GameFontPrimary(HallFontStyle, "GameTitle", 14 * S, HallFontColour,
                                       HallFontColour);
    }

    public static void ReleaseArt()
    {
        HallFont = null;
        GameIcons = null;
    }

    public override void Show()
    {
        selectedIndex = 2;
        GameCanvas.activeDialog = null;
        GameCanvas.EndWaiting();
        LoadArt();
        GameCanvas.currentScreen = this;
        Layout();
        if (GameCanvas.busyState == 0)
            GameCanvas.busyState = 1;
        SelectionHidden = true;
        LandscapeMode = true;
        TextInputScreen.PlaceForHeight(GameCanvas.canvasHeight);
    }

    public override void Layout()
    {
        int w = GameCanvas.canvasWidth, h = GameCanvas.visibleHeight > 0 ? GameCanvas.visibleHeight : GameCanvas.viewHeight;
        Columns = 4;
        IconSize = 70 * S;
        CellWidth = w / Columns;
        if (CellWidth > 100 * S)
            CellWidth = 100 * S;
        int frame = GameIcons != null && GameIcons[0] != null && GameIcons[0].frameHeight > 0
            ? GameIcons[0].frameHeight : 76 * S;
        CellHeight = frame + 5 * S;
        RowY = h - 2 * CellHeight + CellHeight / 2;
        FirstX = (w - Columns * CellWidth) / 2 + CellWidth / 2;
        Scroller.SetRange(Columns * CellWidth, w);
        ShrinkHeight();
    }

    // The hall's reduced visible height: the view bar stays at the bottom.
    public static void ShrinkHeight()
    {
        int bar = ViewBase.HeaderHeight;
        int full = (int)ScreenScale.designHeight;
        if (full <= 0)
            full = GameCanvas.canvasHeight;
        GameCanvas.bottomInputHeight = bar;
        GameCanvas.visibleHeight = full - bar;
        foreach (MapPoint anchor in GameCanvas.scratchPoints)
            if (anchor != null)
                anchor.y = full - bar;
    }

    public static void RestoreHeight()
    {
        int full = (int)ScreenScale.designHeight;
        if (full <= 0)
            return;
        GameCanvas.visibleHeight = full;
        GameCanvas.canvasHeight = full;
        if (GameCanvas.scene != null)
            GameCanvas.scene.ComputeViewLayout();
    }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case ChooseId:
            if (Selected >= 0 && Selected <= 3)
                ChooseGame(Selected);
            else if (Selected == 4)
                SelectionDialog.GetInstance().Open();
            break;
        case LeaveId:
            LeaveState = 1;
            if (GameCanvas.worldAgent != null)
                GameCanvas.worldAgent.Active = false;
            RequestService.GetInstance().RequestMinus96();
            GameCanvas.ShowWaitingDefault();
            break;
        case MoreId:
            RequestService.GetInstance().RequestMinus61(1);
            GameCanvas.ShowWaitingDefault();
            break;
        }
    }

    public override void OnBack() { OnCommandId(LeaveId); }

    public void ChooseGame(int index)
    {
        RequestService.GetInstance().RequestMinus1(3);
        MapScreen.pendingGameChoice = (sbyte)index;
        GameCanvas.busyState = 0;
    }

    public void RunChoice()
    {
        SelectionHidden = true;
        ChooseCommand.Execute();
    }

    // Entry i's touch box; the scroll offset is not applied.
    bool PointerOnEntry(int i, int titleHeight)
    {
        int x = FirstX + (i % Columns) * CellWidth - IconSize / 2;
        int y = RowY + (i / Columns) * CellHeight - IconSize / 2;
        return GameCanvas.IsPointerInRectActive(x, y, IconSize, IconSize + titleHeight + 10);
    }

    public override void Update()
    {
        Ticks += 1;
        base.Update();
        int n = Count;
        if (GameCanvas.pointerPressedNow)
        {
            int titleHeight = HallImages.Height(GameCanvas.fontLarge);
            for (int i = 0; i < n; i++)
            {
                if (!PointerOnEntry(i, titleHeight))
                    continue;
                LastX = GameCanvas.pressX;
                PressFrame = Ticks;
                Scroller.BeginDrag(Scroller.Offset);
                GameCanvas.pointerPressedNow = false;
                Touching = true;
                break;
            }
        }
        if (!Touching)
            return;
        int held = (int)(Ticks - PressFrame);
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        int dx = LastX - px;
        LastX = px;
        if (GameCanvas.pointerDown)
        {
            if ((int)Ticks % 2 == 0)
                Scroller.TakeSample(px, (long)Ticks);
            Scroller.Velocity = 0f;
            if (Scroller.TargetInside)
            {
                Scroller.Target = (int)(Scroller.Anchor + dx);
                Scroller.Anchor = Scroller.Target;
            }
            else
            {
                Scroller.Target = (int)(Scroller.Anchor + (GameCanvas.pressX - px) / 2);
            }
            Scroller.Offset = Scroller.Target;
            if (held < SelectTicks && CellWidth > 0 && CellHeight > 0)
            {
                int column = (ScrollTarget + px - (FirstX - CellWidth / 2)) / CellWidth;
                int row = (py - (RowY - CellHeight / 2)) / CellHeight;
                int chosen = row * Columns + column;
                Selected = chosen < 0 ? 0 : chosen > n - 1 ? n - 1 : chosen;
            }
            if (!FlingScroller.IsTap(GameCanvas.pressX - px, GameCanvas.pressY - py, S))
                SelectionHidden = true;
            else if (held > 3 && held < 8)
                SelectionHidden = false;
        }
        if (GameCanvas.pointerReleasedNow)
        {
            Scroller.Release(px, (long)Ticks, FlingTicks);
            if (FlingScroller.IsTap(GameCanvas.pressX - px, GameCanvas.pressY - py, S))
            {
                if (held <= TapTicks)
                {
                    ActivateCountdown = ActivateDelay;
                    SelectionHidden = false;
                }
                else if (!SelectionHidden)
                {
                    RunChoice();
                }
            }
            Touching = false;
        }
    }

    public override void Tick()
    {
        if (ActivateCountdown > 0)
        {
            ActivateCountdown -= 1;
            if (ActivateCountdown == 0 && GameCanvas.currentScreen != ListScreen.Existing())
                RunChoice();
        }
        Scroller.Settle();
        Scroller.Ease();
    }

    public override void Paint(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        PaintContent(g);
        base.Paint(g);
    }

    public override void PaintContent(Graphics2D g)
    {
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.viewHeight);
        if (GameIcons == null || GameCanvas.busyState != -1)
            return;
        if (GameCanvas.layoutMode != 2)
            PaintBanner(g, TextTables.Role(TextTables.HallTitle), GameCanvas.canvasWidth / 2,
                        (RowY - CellHeight / 2) / 2);
        g.Translate(FirstX, RowY);
        g.Translate(-Scroll, 0);
        int n = Count;
        for (int i = 0; i < n; i++)
        {
            int frame = i == Selected && !SelectionHidden ? 1 : 0;
            if (GameIcons[i] != null)
                GameIcons[i].DrawFrame(frame, (i % Columns) * CellWidth, (i / Columns) * CellHeight, 0, 3, g);
        }
        g.Translate(Scroll, 0);
        g.Translate(-FirstX, -RowY);
    }

    // A title on the banner: as many middle pieces as the text needs, a cap
    // at each end; a missing piece is left out.
    public static void PaintBanner(Graphics2D g, string text, int cx, int cy)
    {
        GameFont f = GameCanvas.fontC10;
        GameImage middle = BannerImages[1];
        if (middle != null && middle.width > 0)
        {
            int n = (HallImages.Width(f, text) + 20) / middle.width;
            int left = cx - middle.width * n / 2;
            int top = cy - middle.height / 2;
            for (int k = 0; k < n; k++)
                g.DrawImage(middle, left + k * middle.width, top, 0);
            if (BannerImages[0] != null)
                g.DrawImage(BannerImages[0], left - BannerImages[0].width, top, 0);
            if (BannerImages[2] != null)
                g.DrawImage(BannerImages[2], left + middle.width * n, top, 0);
        }
        if (f != null)
            f.DrawString(g, text, cx, cy - HallImages.Height(f), 2);
    }
}
