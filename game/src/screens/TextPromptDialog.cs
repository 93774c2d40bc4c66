// The dialog that asks the player to type a text: a framed box with the
// wrapped message, an optional picture, one text field and one confirm
// command, shown in the popup slot above the current screen. The server's
// text requests open it; the confirm action sends the typed text back.
public class TextPromptDialog : DialogViewBase
{
    public string[] lines = new string[0];
    public TextField field;
    public ActionCallback confirmAction;
    public GameImage picture;
    public int x, y, width, height;

    public TextPromptDialog()
    {
        field = new TextField(0, this, new TextPromptSubmit(this));
    }

    // The typed text (what the confirm action sends).
    public string text { get { return field.GetText(); } }

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }

    // Shows the message with the confirm command over the owner view; the
    // flag of the request is not used by the dialog.
    public void ShowInput(string message, ActionCallback action, sbyte flag, ViewBase owner)
    {
        Prepare(message ?? "");
        confirmAction = action;
        field.OwnerView = owner;
        middleCommand = new Command(TextTables.okCaption, confirmAction);
        PlaceCommand();
        Show();
    }

    void Prepare(string message)
    {
        picture = null;
        GameFont font = GameCanvas.fontLarge;
        width = GameCanvas.canvasWidth - 40;
        int needed = (font != null ? font.StringWidth(message) : 0) + 20;
        if (needed < width)
            width = needed;
        if (width < GameCanvas.canvasWidth / 2)
            width = GameCanvas.canvasWidth / 2;
        lines = font != null ? font.WrapToArray(message, width - 20) : new[] { message };
        height = ViewRoot.SoftKeyHeight / 2 + 10 + field.Height + lines.Length * ViewRoot.FontHeightC + 60;
        x = (GameCanvas.canvasWidth - width) / 2;
        y = GameCanvas.canvasHeight - height - 50;
        PlaceCommand();
        field.Width = width - 20 * S;
        Layout(GameCanvas.canvasHeight);
        field.SetText("");
        field.SetInputType(KeyboardInput.mode);
    }

    void PlaceCommand()
    {
        if (middleCommand == null)
            return;
        middleCommand.x = GameCanvas.halfWidth;
        middleCommand.y = y + height - WidgetPanel.ButtonHeight / 2;
    }

    // The picture's height is added to the box, which moves up by as much.
    public void SetImage(GameImage image)
    {
        picture = image;
        if (image != null)
            height += image.height;
        Layout(GameCanvas.canvasHeight);
    }

    public override void Layout(int available)
    {
        y = available - height - 50;
        field.Left = GameCanvas.halfWidth - field.Width / 2;
        field.Top = y + height - field.Height - ViewRoot.SoftKeyHeight / 2 - 10;
        PlaceCommand();
    }

    public override void SetHeight(int h) { Layout(h); }

    public void Show() { GameCanvas.activeDialog = this; }

    public override void OnCommandId(sbyte id)
    {
        if (GameCanvas.currentScreen != null)
            GameCanvas.currentScreen.OnCommandId(id);
    }

    public override void KeyPressed(int key) { field.HandleKey(key); }

    public override void Update()
    {
        field.SyncWithKeyboard();
        if (field.HasFocus())
            rightCommand = null;
        base.Update();
    }

    public override void Step() {}

    public override void Paint(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, x, y, width, height, -1, false);
        int lh = ViewRoot.FontHeightC;
        int t = y + (field.Top - y) / 2 - lines.Length * lh / 2 + 4 * s;
        if (picture != null)
        {
            g.DrawImage(picture, x + width / 2, field.Top - picture.height / 2 - 5 * s,
                        Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
            t -= picture.height / 2;
        }
        GameFont font = GameCanvas.fontLarge;
        if (font != null)
            for (int i = 0; i < lines.Length; i++)
                font.DrawString(g, lines[i], GameCanvas.halfWidth, t + i * lh, 2);
        field.Paint(g);
        base.Paint(g);
    }
}

// Submitting from the keyboard runs the dialog's confirm command.
public class TextPromptSubmit : ActionCallback
{
    readonly TextPromptDialog dialog;
    public TextPromptSubmit(TextPromptDialog dialog) { this.dialog = dialog; }
    public void Run()
    {
        if (dialog.middleCommand != null)
            dialog.middleCommand.Execute();
    }
}
