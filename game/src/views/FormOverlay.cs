// A window of labelled text fields over the current screen, for the screens
// that ask the player to type values: the caller lays it out with Show, sets
// the action run when it closes and opens it as the covering overlay. It
// closes through its close button or command 0.
public class FormOverlay : OverlayScreen
{
    public const sbyte DoneId = 0;

    static FormOverlay instance;

    public TextField[] fields = new TextField[0];
    public ActionCallback action;
    public string[][] labels = new string[0][];
    public int x, y, width, height;
    public readonly CloseButton close = new CloseButton();

    public static FormOverlay GetInstance()
    {
        return instance ?? (instance = new FormOverlay());
    }

    public static FormOverlay Existing()
    {
        return instance;
    }

    public static void ResetStatics()
    {
        instance = null;
    }

    public FormOverlay()
    {
        width = 190 * ViewRoot.Scale;
    }

    static GameFont LabelFont { get { return GameCanvas.fontLarge; } }

    static int Width(string text)
    {
        return LabelFont == null || text == null ? 0 : LabelFont.StringWidth(text);
    }

    // Lays the form out, centred in the given height; it does not open it.
    public void Show(TextField[] fields, string[][] labels, Command middle, int centreIn)
    {
        int s = ViewRoot.Scale;
        this.fields = fields ?? new TextField[0];
        this.labels = labels ?? new string[0][];
        middleCommand = middle;
        int n = this.fields.Length;
        int h = n > 0 && this.fields[0] != null ? this.fields[0].Height : 0;
        x = (GameCanvas.canvasWidth - width) / 2;
        height = n * h + (n + 1) * 20 * s + 6 * s;
        int top = KavraEngine.TouchScreenKeyboard.visible ? 0 : GameCanvas.viewTop;
        int bottom = ViewRoot.SoftKeyBarOffset != 0 ? ViewRoot.SoftKeyBarOffset : GameCanvas.HeaderHeight;
        y = (centreIn - top - bottom - height) / 2;
        int widest = 0;
        foreach (string[] pair in this.labels)
            for (int j = 0; pair != null && j < pair.Length; j++)
                widest = System.Math.Max(widest, Width(pair[j]));
        int fieldY = y + 3 * s;
        foreach (TextField field in this.fields)
        {
            if (field == null)
                continue;
            field.Width = width - 30 * s - widest;
            field.Left = x + width - field.Width - 10 * s;
            fieldY += 20 * s;
            field.Top = fieldY;
            fieldY += field.Height;
        }
        FocusFirst();
    }

    public void FocusFirst()
    {
        foreach (TextField field in fields)
            if (field != null)
                field.SetFocus(false);
        if (fields.Length > 0 && fields[0] != null)
            fields[0].SetFocus(true);
        rightCommand = null;
    }

    bool InCloseSquare()
    {
        int s = ViewRoot.Scale;
        return GameCanvas.IsPointerInRect(x + width - 24 * s, y - 19 * s, 40 * s, 40 * s);
    }

    void CloseForm()
    {
        if (action != null)
            action.Run();
        if (GameCanvas.fullScreenView == this)
            GameCanvas.fullScreenView = null;
    }

    public override void Update()
    {
        base.Update();
        if (close.Step(InCloseSquare()))
        {
            CloseForm();
            return;
        }
        foreach (TextField field in fields)
            if (field != null)
                field.SyncWithKeyboard();
        if (GameCanvas.pointerPressedNow && KeyboardInput.keyboard != null)
        {
            KeyboardInput.Close();
            GameCanvas.pointerPressedNow = false;
        }
    }

    public override void KeyPressed(int key)
    {
        foreach (TextField field in fields)
            if (field != null && field.HasFocus())
                field.HandleKey(key);
        base.KeyPressed(key);
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == DoneId)
            CloseForm();
        else if (GameCanvas.currentScreen != null)
            GameCanvas.currentScreen.OnCommandId(id);
    }

    public override void Paint(Graphics2D g)
    {
        int s = ViewRoot.Scale, h = ViewRoot.FontHeightC;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, x, y, width, height, close.State / 3, false);
        for (int i = 0; i < fields.Length; i++)
        {
            TextField field = fields[i];
            if (field == null)
                continue;
            g.SetClip(x + 4 * s, y, width - 8 * s, height);
            string[] pair = i < labels.Length && labels[i] != null ? labels[i] : new string[0];
            string first = pair.Length > 0 ? pair[0] ?? "" : "";
            int lx = System.Math.Min(field.Left - Width(first) - 5, x + 10 * s);
            int n = pair.Length > 1 && !string.IsNullOrEmpty(pair[1]) ? 2 : 1;
            for (int j = 0; j < n && LabelFont != null; j++)
                LabelFont.DrawString(g, j < pair.Length ? pair[j] ?? "" : "", lx,
                                     field.Top + field.Height / 2 - n * h / 2 + j * h, 0);
            field.Paint(g);
        }
        base.Paint(g);
    }
}
