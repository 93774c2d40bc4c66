// The game's one message box: a wrapped text in a centred box with up to
// three commands, or a waiting box with a spinner and no commands. The
// canvas keeps one in GameCanvas.popup and, while it is open, also in the
// popup slot (GameCanvas.activeDialog), where it takes the frame's input.
// Every show is also written to the call journal (a trace of what the
// player was asked).
using KavraEngine;

public class PopupView : DialogViewBase
{
    // Shows shorter than this (tenths of a second) never draw a waiting box.
    public const int WaitingDrawDelayTenths = 4;
    public const int WaitingTimeoutSeconds = 30;
    public const int SpinnerFrames = 16;
    // The widest box of a message without commands (unscaled).
    public const int NoCommandMaxWidth = 500;

    // True after every layout; callers showing over a live screen clear it.
    public static bool dimBackground = true;
    // The waiting spinner's frames (the map scenes' image set-up makes it).
    public static SpriteSheet Spinner;
    // The touch layout's box picture.
    public static GameImage panelImage;
    // The middle button's tap target.
    public static int buttonSize;

    public ListWrapper lines = new ListWrapper();
    public string text = "";
    public int width, height, x, y;
    public bool waiting;
    public int spinnerFrame;
    // Tenths of a second at the last layout without commands.
    public long openStamp;
    // Seconds at the last change of the waiting state.
    public long waitStamp;

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static bool TouchLayout { get { return GameSelectScreen.LandscapeMode; } }

    // A message with one middle command.
    public void ShowOne(string text, Command command)
    {
        CallJournal.Record("PopupView.ShowOne", text, command == null ? null : command.caption);
        Open(text, null, command, null, false);
    }

    // A message with no command (the waiting box).
    public void ShowNone(string text)
    {
        CallJournal.Record("PopupView.ShowNone", text);
        Open(text, null, null, null, false);
    }

    // A question with a left and a right command.
    public void ShowTwo(string text, Command left, Command right)
    {
        CallJournal.Record("PopupView.ShowTwo", text, left == null ? null : left.caption,
                           right == null ? null : right.caption);
        Open(text, left, null, right, false);
    }

    public void ShowThree(string text, Command left, Command middle, Command right)
    {
        CallJournal.Record("PopupView.ShowThree", text, left == null ? null : left.caption,
                           middle == null ? null : middle.caption, right == null ? null : right.caption);
        Open(text, left, middle, right, true);
    }

    void Open(string shown, Command left, Command middle, Command right, bool three)
    {
        GameCanvas.activeDialog = null;
        waiting = false;
        int s = S;
        width = three ? System.Math.Min(GameCanvas.canvasWidth - 60 * s, 350 * s)
                      : System.Math.Min(GameCanvas.canvasWidth - 100 * s, 300 * s);
        if (!three && left == null && right == null && middle == null)
            width = System.Math.Min(width, NoCommandMaxWidth);
        text = shown ?? "";
        leftCommand = left;
        middleCommand = middle;
        rightCommand = right;
        Layout();
        GameCanvas.activeDialog = this;
    }

    public void SetWaiting(bool on)
    {
        waiting = on;
        waitStamp = GameCanvas.CurrentTimeSeconds();
    }

    static GameFont TextFont { get { return GameCanvas.fontC10; } }

    static int LineHeightOf(GameFont font) { return font == null ? 0 : font.Height(); }

    public override void Layout()
    {
        int s = S;
        if (GameCanvas.activeDialog == null && leftCommand == null && middleCommand == null && rightCommand == null)
            openStamp = GameCanvas.CurrentTimeMillis() / 100;
        if (GameCanvas.busyState == 0 && TouchLayout)
            GameCanvas.busyState = -1;
        dimBackground = true;
        if (text == TextTables.waitingText)
            width = GameCanvas.halfWidth;
        GameFont font = TextFont;
        if (font != null)
        {
            lines = font.WrapToList(text, width - width / 3);
        }
        else
        {
            lines = new ListWrapper();
            lines.AddElement(text);
        }
        int buttonHeight = ViewRoot.SoftKeyHeight;
        height = (buttonHeight / 2 + 10) + lines.Size() * LineHeightOf(font) + 30 * s;
        x = GameCanvas.halfWidth - width / 2;
        y = GameCanvas.canvasHeight / 2 - height / 2;
        int buttonY = y + height - buttonHeight / 2;
        if (TouchLayout)
        {
            foreach (Command c in new[] { leftCommand, middleCommand, rightCommand })
                if (c != null)
                    c.x = -1;
        }
        else if (leftCommand != null && rightCommand != null && middleCommand == null)
        {
            Place(leftCommand, x + width / 2 - ViewBase.panelWidth / 2 - 10 * s, buttonY);
            Place(rightCommand, x + width / 2 + ViewBase.panelWidth / 2 + 10 * s, buttonY);
        }
        else if (leftCommand != null && rightCommand != null)
        {
            Place(leftCommand, x + width / 2 - ViewBase.panelWidth - 20, buttonY);
            Place(rightCommand, x + width / 2 + ViewBase.panelWidth + 20, buttonY);
            Place(middleCommand, GameCanvas.halfWidth, buttonY);
        }
        else if (middleCommand != null && leftCommand == null && rightCommand == null)
        {
            Place(middleCommand, GameCanvas.halfWidth, buttonY);
        }
        if (TouchLayout)
            y = GameCanvas.canvasHeight - 36 * s - height - 10;
    }

    static void Place(Command c, int px, int py)
    {
        c.x = px;
        c.y = py;
    }

    bool HasCommands { get { return leftCommand != null || middleCommand != null || rightCommand != null; } }

    public override void Paint(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        if (waiting)
        {
            // Short waits never flash a box; a clock step back draws nothing either.
            long shown = GameCanvas.CurrentTimeMillis() / 100 - openStamp;
            if (shown < WaitingDrawDelayTenths)
                return;
        }
        SceneContract scene = GameCanvas.scene;
        int s = S;
        if (dimBackground && !TouchLayout && scene != null)
            scene.DrawDimOverlay(g);
        if (TouchLayout)
            g.DrawTextureRect(panelImage, x, y, width, height, false);
        else if (scene != null)
            scene.DrawWindow(g, x, y, width, height, -1, false);
        GameFont font = TextFont;
        int lineHeight = LineHeightOf(font);
        int n = lines.Size();
        int middle = HasCommands ? (height - 4 * s - ViewRoot.SoftKeyHeight / 2) / 2 : (height - 4 * s) / 2;
        int textTop = y + 4 * s + middle - lineHeight * n / 2 - 2 * s;
        if (waiting && Spinner != null && font != null)
        {
            string first = n > 0 ? (string)lines.ElementAt(0) : "";
            Spinner.DrawFrame(spinnerFrame / 2, x + width / 2 - font.StringWidth(first) / 2 - 30 * s, y + height / 2, 0,
                              Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
        }
        if (font != null)
        {
            GameFont touchFont = GameCanvas.fontTicker ?? font;
            for (int i = 0; i < n; i++)
            {
                var line = (string)lines.ElementAt(i);
                if (TouchLayout)
                    touchFont.DrawString(g, line, GameCanvas.halfWidth,
                                         y + height / 2 - touchFont.Height() * n / 2 + i * lineHeight, 2);
                else
                    font.DrawString(g, line, GameCanvas.halfWidth, textTop + i * lineHeight - 3, 2);
            }
        }
        if (TouchLayout)
        {
            if (scene != null)
            {
                scene.DrawTouchBarBackground(g);
                scene.DrawTouchButtons(g, leftCommand, middleCommand, rightCommand);
            }
        }
        else
        {
            base.Paint(g);
        }
    }

    public override void Update()
    {
        SceneContract scene = GameCanvas.scene;
        int s = S;
        if (TouchLayout)
        {
            if (scene != null)
                scene.HandleCommandInput(leftCommand, middleCommand, rightCommand);
        }
        else
        {
            base.Update();
        }
        if (waiting)
        {
            spinnerFrame = (spinnerFrame + 1) % SpinnerFrames;
            if (GameCanvas.CurrentTimeSeconds() - waitStamp > WaitingTimeoutSeconds)
            {
                waiting = false;
                GameCanvas.ShowConfirm(TextTables.logOutQuestion, new LogOutAction());
            }
        }
        if (GameCanvas.pointerPressedNow && !waiting)
        {
            int a = s == 1 && GameCanvas.fontLarge != null ? GameCanvas.fontLarge.Height() / 2 - 7 : 0;
            int top = y + height - buttonSize - 15 * s + 5 + a;
            if (GameCanvas.IsPointerInRectActive(GameCanvas.halfWidth - buttonSize, top, 2 * buttonSize, buttonSize))
            {
                Command middle = middleCommand;
                GameCanvas.EndWaiting();
                HandleCommand(middle);
                GameCanvas.pointerReleasedNow = false;
                if (scene != null)
                    scene.OnTouchCommandRun();
            }
        }
        base.Update();
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == -2)
        {
            MapScreen.GetInstance().ConfirmLogOut();
        }
        else if (id == -1)
        {
            waiting = false;
            GameCanvas.activeDialog = null;
        }
        else if (GameCanvas.currentScreen != null)
        {
            GameCanvas.currentScreen.OnCommandId(id);
        }
    }

    public override void Step() {}
}
