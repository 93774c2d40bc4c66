// A scrolling grid of icons in four columns over the current screen: the
// first touch on a cell selects it, a second touch on it sends the choice
// (request 50 with the map screen's target byte and the position) and
// closes; a close button at the top-right corner closes without a choice.
// The scrolling and the cell touches are the canvas's shared grid panel's.
using System.Globalization;

public class IconPickerPopup : ViewBase
{
    public const string IconsName = "pickericons", HighlightName = "pickerselect";

    static IconPickerPopup instance;

    public int[] Items = new int[0];
    public ViewBase PreviousView;
    public SpriteSheet Icons;
    public GameImage HighlightImage;
    public int Columns = 4, CellSize, Rows = 4;
    public int PanelX, PanelY, PanelWidth, PanelHeight;
    public sbyte CloseCountdown;
    public bool CloseTouched;

    public static IconPickerPopup GetInstance() { return instance ?? (instance = new IconPickerPopup()); }
    public static IconPickerPopup Existing() { return instance; }
    public static void ResetStatics() { instance = null; }

    public IconPickerPopup()
    {
        int scale = GameCanvas.uiScale == 2 ? 2 : 1, s = ViewRoot.Scale;
        CellSize = 50 * scale;
        PanelHeight = CellSize * Rows;
        string folder = TextTables.ImageFolder(scale);
        Icons = new SpriteSheet(GameImage.CreateFromBytesResource(folder + IconsName), 34 * s, 16 * s);
        HighlightImage = GameImage.CreateFromBytesResource(folder + HighlightName);
    }

    static int S { get { return ViewRoot.Scale; } }

    static GridScroller Grid
    {
        get { return GameCanvas.worldAgent ?? (GameCanvas.worldAgent = new GridScroller()); }
    }

    // The number of grid lines the items take.
    public int Lines { get { return (Items.Length + Columns - 1) / Columns; } }

    public void SetItems(int[] items)
    {
        Items = items ?? new int[0];
        int full = (int)ScreenScale.designHeight > 0 ? (int)ScreenScale.designHeight : GameCanvas.canvasHeight;
        PanelX = GameCanvas.canvasWidth / 2 - (CellSize * Columns + 10) / 2;
        PanelY = full / 2 - CellSize * Rows / 2 + 20 * S;
        PanelWidth = CellSize * Columns + 10;
        Grid.Setup(PanelX, PanelY, CellSize, CellSize, Columns * CellSize, Lines * CellSize, Columns * CellSize,
                   PanelHeight - ViewRoot.Margin, Items.Length);
    }

    public void Open(ViewBase view)
    {
        GameCanvas.currentScreen = this;
        PreviousView = view;
        selectedIndex = 0;
        dragging = true;
    }

    public override void SelectItem(int index, bool activate)
    {
        if (activate && index == selectedIndex)
            Choose();
        selectedIndex = index;
    }

    // Leaving the popup: back to the screen it was opened over.
    public override void Close()
    {
        Grid.Deactivate();
        if (PreviousView != null)
            PreviousView.Show();
    }

    public void Choose()
    {
        Close();
        FeatureServiceD.Request50(MapScreen.targetByte, (sbyte)selectedIndex);
    }

    bool InCloseButton()
    {
        int s = S;
        return GameCanvas.IsPointerInRectActive(PanelX + PanelWidth - 10 * s - 3, PanelY - 20 * s, 40 * s, 40 * s);
    }

    public override void Update()
    {
        if (GameCanvas.pointerPressedNow && InCloseButton())
        {
            CloseTouched = true;
            CloseCountdown = 5;
            GameCanvas.pointerPressedNow = false;
        }
        if (CloseTouched)
        {
            if (GameCanvas.pointerDown && CloseCountdown == 5 && !InCloseButton())
                CloseCountdown = 0;
            if (GameCanvas.pointerReleasedNow)
            {
                GameCanvas.pointerReleasedNow = false;
                CloseTouched = false;
                if (CloseCountdown == 5)
                    Close();
            }
        }
        base.Update();
    }

    public override void Tick()
    {
        if (!CloseTouched && CloseCountdown > 0)
        {
            CloseCountdown -= 1;
            if (CloseCountdown == 0)
                return;
        }
        if (PreviousView != null)
            PreviousView.Tick();
    }

    public override void Paint(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToScreen(g);
        if (PreviousView != null)
            PreviousView.Paint(g);
        GameCanvas.ResetClipToScreen(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, PanelX - 10 * s, PanelY, PanelWidth + 20 * s, PanelHeight,
                                       CloseCountdown / 3, false);
        PaintGrid(g);
        base.Paint(g);
    }

    void PaintGrid(Graphics2D g)
    {
        int s = S, c = CellSize;
        GridScroller grid = Grid;
        int scroll = (int)GridScroller.ScrollY;
        int left = GameCanvas.canvasWidth / 2 - (c * Columns + 10) / 2 + 4, top = grid.OriginY - GameCanvas.viewTop;
        g.Translate(left, top);
        g.SetClip(0, 4 * s, c * Columns + 2, grid.ViewHeight);
        g.Translate(1, -scroll);
        int sel = selectedIndex;
        if (!dragging && HighlightImage != null)
            g.DrawImage(HighlightImage, (sel % Columns) * c + c / 2, (sel / Columns) * c + c / 2, 3);
        int first = c > 0 ? (scroll / c) * Columns - Columns : 0;
        if (first < 0)
            first = 0;
        int last = System.Math.Min(Items.Length, first + Rows * Columns + 2 * Columns);
        for (int j = first; j < last; j++)
            Icons.DrawFrame(Items[j], (j % Columns) * c + c / 2, (j / Columns) * c + c / 2, 0, 3, g);
        GameFont label = GameCanvas.font3;
        if (label != null)
        {
            int lift = label.Height() / 2 + (s == 1 ? 2 : 0);
            for (int j = first; j < last; j++)
                label.DrawString(g, j.ToString(CultureInfo.InvariantCulture), (j % Columns) * c + c / 2,
                                 (j / Columns) * c + c / 2 - lift, 2);
        }
        g.Translate(-left - 1, -top + scroll);
        GameCanvas.ResetClipToScreen(g);
    }
}
