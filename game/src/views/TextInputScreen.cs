// The one-line text entry laid over the bottom of the screen whenever the
// player types a message or a name: a text field bound to the on-screen
// keyboard, an OK command beside it, and the client view that receives the
// finished text. While active the canvas updates and paints it over the
// current screen and gives it every key.
public class TextInputScreen : ViewRoot
{
    public const int MaxLength = 40;
    public const string FieldLabel = "Text";
    // A line of this word (in any case) also closes the keyboard.
    public const string CloseWord = "bye";

    static TextInputScreen instance;
    public static bool active;
    // What the return to the start clears.
    public static int state;

    public TextField field;
    public TextReceiver client;

    public static TextInputScreen GetInstance()
    {
        return instance ?? (instance = new TextInputScreen());
    }

    public static TextInputScreen Existing()
    {
        return instance;
    }

    public static void ResetStatics()
    {
        instance = null;
        active = false;
        state = 0;
    }

    public TextInputScreen()
    {
        middleCommand = new Command(TextTables.okCaption, new TextInputDoneAction(this));
        field = new TextField(0, RoomScreen.Existing(), new TextInputDoneAction(this));
        field.SetInputType(KeyboardInput.mode);
        Layout(GameCanvas.canvasHeight);
        field.Left = 5 * ViewRoot.Scale;
        field.SetMaxLength(MaxLength);
    }

    // The canvas's resize.
    public override void SetHeight(int height)
    {
        Layout(height);
    }

    public void Layout(int height)
    {
        int s = ViewRoot.Scale;
        field.Top = height - field.Height - 7 * s;
        middleCommand = new Command(TextTables.okCaption, new TextInputDoneAction(this));
        if (DockedInputScreen.Shown)
        {
            middleCommand.y = -200;
            field.Top = height - field.Height - 7 * s - WidgetPanel.ButtonHeight;
            field.Width = GameCanvas.canvasWidth - 10 * s;
        }
        else
        {
            middleCommand.x = GameCanvas.canvasWidth - ViewBase.ButtonWidth / 2 - 2 * s;
            middleCommand.y = field.Top + field.Height / 2 - WidgetPanel.ButtonHeight / 2;
            field.Width = middleCommand.x - ViewBase.ButtonWidth / 2 - 10 * s;
        }
    }

    // Editing for the current view (the room screen when the current view takes no text).
    public void Open()
    {
        OpenWithText(null);
    }

    // The keyboard's text starts an edit: the field preset to it.
    public void StartEditing(string text)
    {
        OpenWithText(text);
    }

    // The tables' chat key: editing for the current view.
    public void OpenChatLine()
    {
        Open();
    }

    // The docked input screen places the line for its height.
    public static void PlaceForHeight(int height)
    {
        GetInstance().Layout(height);
    }

    void OpenWithText(string text)
    {
        if (!active)
        {
            var current = GameCanvas.currentScreen as TextReceiver;
            client = current ?? (TextReceiver)RoomScreen.GetInstance();
            active = true;
            field.OwnerView = GameCanvas.currentScreen;
            if (text != null)
                field.SetText(text);
            field.SetFocus(true);
            GameCanvas.pointerPressedNow = false;
            GameCanvas.pointerReleasedNow = false;
        }
        RuntimeUtil.Log("text input active " + active);
    }

    // One key from the on-screen keyboard on behalf of a client; nothing
    // under an overlay or with an empty keyboard line.
    public void ApplyKeyboardText(int key, TextReceiver from)
    {
        if (GameCanvas.fullScreenView != null)
            return;
        if (KeyboardInput.keyboard == null || string.IsNullOrEmpty(KeyboardInput.keyboard.text))
            return;
        field.HandleKey(key);
        // Without a client named, the current one stays (or the current view, else the room screen).
        client = from ?? client ?? (GameCanvas.currentScreen as TextReceiver) ?? (TextReceiver)RoomScreen.GetInstance();
        active = true;
        field.SetFocus(true);
    }

    // Every key while editing; a line left empty ends the edit.
    public override void KeyPressed(int key)
    {
        if (active)
            field.HandleKey(key);
        if (field.GetText().Length == 0)
            active = false;
    }

    public override void Update()
    {
        TextField.Focus = field;
        if (DockedInputScreen.Shown)
        {
            if (GameCanvas.scene != null)
                GameCanvas.scene.HandleCommandInput(leftCommand, middleCommand, rightCommand);
        }
        else
        {
            base.Update();
        }
        field.SyncWithKeyboard();
    }

    public override void Paint(Graphics2D g)
    {
        if (DockedInputScreen.Shown)
        {
            GameCanvas.ResetClipToView(g);
            if (GameCanvas.scene != null)
                GameCanvas.scene.DrawSoftKeysPressed(g, leftCommand, middleCommand, rightCommand);
        }
        else
        {
            base.Paint(g);
        }
        field.Paint(g);
        g.SetClip(0, 0, GameCanvas.canvasWidth, GameCanvas.viewHeight);
        GameCanvas.ResetClipToView(g);
    }

    // The finished line to the client; a screen without a client keeps its text.
    public void Finish()
    {
        if (client == null)
            return;
        string text = field.GetText();
        client.OnTextEntered(text);
        field.SetText("");
        if (KeyboardInput.keyboard != null)
            KeyboardInput.keyboard.text = "";
        active = false;
        if (text.ToLowerInvariant() == CloseWord && KavraEngine.TouchScreenKeyboard.visible)
        {
            KeyboardInput.Close();
            KeyboardInput.keyboard = null;
        }
    }
}

// The OK command and the field's completion.
public class TextInputDoneAction : ActionCallback
{
    readonly TextInputScreen screen;

    public TextInputDoneAction(TextInputScreen screen)
    {
        this.screen = screen;
    }

    public void Run()
    {
        if (screen != null)
            screen.Finish();
    }
}
