// The base of the game's full screens: the selected item, the operations the
// canvas and the screens call with their do-nothing defaults, the standard
// paint of the soft-key bar and the connection notice, and the layout
// values, shared images and map colours every screen reads.
public abstract class ViewBase : ViewRoot
{
    // One text line of the main font plus 6; the canvas's font set-up sets it.
    public static int LineHeight = 20;
    // The top bar's height; the display profile's layout sets it.
    public static int HeaderHeight = 20;
    public static int TopMargin;
    // The soft keys' width.
    public static int ButtonWidth;
    public static GameImage sharedImage;
    public static GameImage[] sharedImagePair;
    public static int panelWidth;
    public static int rowHeight;
    public static int mapBackgroundColour;
    public static int defaultMapBackgroundColour;
    // By the world's map-variant byte (0 or 1).
    public static int[] greyBackgroundColours = { 0x494949, 0x2f2f2f };
    public static int[] sandBackgroundColours = { 0xdbba90, 0xc1a076 };

    public int selectedIndex;

    public static void ResetSharedStatics()
    {
        LineHeight = 20;
        HeaderHeight = 20;
        TopMargin = ButtonWidth = 0;
        sharedImage = null;
        sharedImagePair = null;
        panelWidth = rowHeight = 0;
        mapBackgroundColour = defaultMapBackgroundColour = 0;
        greyBackgroundColours = new[] { 0x494949, 0x2f2f2f };
        sandBackgroundColours = new[] { 0xdbba90, 0xc1a076 };
    }

    // The height between the top bar and the soft-key bar.
    public static int ContentHeight()
    {
        return GameCanvas.canvasHeight - HeaderHeight - 17 * ViewRoot.Scale;
    }

    public override void OnCommandId(sbyte id) {}
    public override void OnSecondaryCommandId(sbyte id) {}
    public override void KeyPressed(int key) {}
    public virtual void OnTextEntered(string text) {}
    public abstract void Tick();
    // The map screen paints the map world here; others call it on the map
    // screen to show the map beneath them.
    public virtual void PaintScene(Graphics2D g) {}
    public virtual void OnZoomChanged() {}
    // The paint of a view that another view covers (the list screen's
    // covered screen paints itself through it).
    public virtual void PaintUnder(Graphics2D g) {}

    public virtual void Show()
    {
        GameCanvas.currentScreen = this;
    }

    // Leaves the screen (screens that can be closed override it).
    public virtual void Close() {}

    public virtual void SetDragging(bool on)
    {
        dragging = on;
    }

    // After a reply that concerns this screen.
    public virtual void Refresh() {}
    public virtual void OnHudButton() {}

    // No range check: a screen reads the index in its own code.
    public virtual void SelectItem(int index, bool settled)
    {
        selectedIndex = index;
    }

    // Screens paint their content and call this after: the soft-key bar and
    // the connection notice lie on top. Under an open window nothing is drawn.
    public override void Paint(Graphics2D g)
    {
        if (GameCanvas.secondaryView != null)
            return;
        if (GameCanvas.activeDialog == null && GameCanvas.fullScreenView == null && !TextInputScreen.active)
            base.Paint(g);
        else
            GameCanvas.ResetClipToScreen(g);
        PaintConnectionNotice(g);
    }

    static void PaintConnectionNotice(Graphics2D g)
    {
        ServerConnection.GetInstance();
        GameFont font = GameCanvas.statusFont;
        MapPoint at = GameCanvas.scratchPoint;
        if (font == null || at == null)
            return;
        if (!ServerConnection.connected)
            font.DrawString(g, TextTables.offlineNotice, at.x, at.y, at.z);
        else if (GameCanvas.currentScreen != null && GameCanvas.currentScreen == ServerChoiceScreen.Existing())
            font.DrawString(g, ServerConnection.trafficText ?? "", at.x, at.y, at.z);
    }
}
