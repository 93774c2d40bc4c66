// A screen with a row of icon buttons along the bottom edge, beside the
// touch soft keys: each button is a command that runs when the pointer is
// released on it after going down on it. The base of the table screens and
// of the hall's lists.
public abstract class TouchBarView : ViewBase
{
    public const int Up = 0, Held = 1;
    public const int ButtonGap = 4;
    // Button frames (row 0 up, row 1 held) and the icons, by row.
    public static SpriteSheet buttonSheet, iconSheet;

    public ListWrapper barButtons = new ListWrapper();
    public bool barPressed;

    // Appends a button: no action, no listener, so it reaches the current
    // view's OnCommandId.
    public void AddButton(sbyte id, sbyte icon)
    {
        barButtons.AddElement(new Command("", id, icon));
    }

    static int FrameWidth { get { return buttonSheet != null && buttonSheet.frameWidth > 0 ? buttonSheet.frameWidth : 40; } }
    static int FrameHeight { get { return buttonSheet != null && buttonSheet.frameHeight > 0 ? buttonSheet.frameHeight : 40; } }

    // Buttons step by the frame height plus the gap.
    public static int ButtonCentreX(int i) { return FrameWidth / 2 + ButtonGap + i * (FrameHeight + ButtonGap); }

    static int BarHeight { get { return WidgetPanel.ButtonHeight > 0 ? WidgetPanel.ButtonHeight : FrameHeight + ButtonGap; } }

    public static int ButtonCentreY() { return GameCanvas.canvasHeight - BarHeight / 2 + 1; }

    // The top edge of the button bar: what is drawn below it is covered.
    // The frames are centred on the row and may be higher than the row.
    public static int BarTop() { return System.Math.Min(GameCanvas.canvasHeight - BarHeight, ButtonCentreY() - FrameHeight / 2); }

    static bool PointerOn(int i)
    {
        int x = ButtonCentreX(i) - FrameWidth / 2, y = ButtonCentreY() - FrameHeight / 2;
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        return px >= x && px < x + FrameWidth && py >= y && py < y + FrameHeight;
    }

    Command Button(int i) { return (Command)barButtons.ElementAt(i); }

    public override void Update()
    {
        base.Update();
        if (GameCanvas.scene != null)
            GameCanvas.scene.HandleCommandInput(leftCommand, middleCommand, rightCommand);
        UpdateBar();
    }

    // The bar's own press, drag-off and release.
    protected void UpdateBar()
    {
        int n = barButtons.Size();
        if (GameCanvas.pointerPressedNow)
        {
            for (int i = 0; i < n; i++)
            {
                if (!PointerOn(i))
                    continue;
                Button(i).position = Held;
                GameCanvas.pointerPressedNow = false;
                barPressed = true;
                break;
            }
        }
        if (!barPressed)
            return;
        if (GameCanvas.pointerDown)
        {
            for (int i = 0; i < n; i++)
            {
                if (Button(i).position == Held && !PointerOn(i))
                {
                    Button(i).position = Up;
                    break;
                }
            }
        }
        if (!GameCanvas.pointerReleasedNow)
            return;
        for (int i = 0; i < n; i++)
        {
            Command button = Button(i);
            if (button.position != Held || !PointerOn(i))
                continue;
            button.position = Up;
            GameCanvas.pointerReleasedNow = false;
            barPressed = false;
            button.Execute();
            return;
        }
    }

    public override void Paint(Graphics2D g)
    {
        PaintBar(g, leftCommand, middleCommand, rightCommand, barButtons);
    }

    public override void Tick() {}

    // The touch soft keys and the buttons, each a frame with its icon over it.
    public static void PaintBar(Graphics2D g, Command key1, Command key2, Command key3, ListWrapper buttons)
    {
        GameCanvas.ResetClipToView(g);
        if (TextInputScreen.active || GameCanvas.activeDialog != null)
            return;
        if (GameCanvas.scene != null)
            GameCanvas.scene.PaintSoftKeys(g, key1, key2, key3);
        if (buttons == null)
            return;
        int y = ButtonCentreY();
        for (int i = 0; i < buttons.Size(); i++)
        {
            var button = (Command)buttons.ElementAt(i);
            int x = ButtonCentreX(i);
            if (buttonSheet != null)
                buttonSheet.DrawFrame(button.position, x, y, 0, 3, g);
            if (iconSheet != null)
                iconSheet.DrawFrame(button.subId, x, y, 0, 3, g);
        }
    }

    // A menu of commands in the shared menu window.
    protected static void OpenMenuWindow(System.Collections.Generic.List<Command> entries)
    {
        var list = new ListWrapper();
        foreach (Command entry in entries)
            list.AddElement(entry);
        ImageListWindow.GetInstance().Open(list);
    }

    // What the table screens and the lists add to the view operations.
    public virtual void PaintContent(Graphics2D g) {}
    public virtual void OnBack() {}
    public virtual void OpenMenu() {}
    public virtual void RunSelected() {}
    public virtual void ResetCamera() {}
}
