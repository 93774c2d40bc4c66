// Nine numbers in a 3 x 3 grid of buttons over the docked input screen: the
// direction keys or a tap choose one, the middle key asks for confirmation
// and sends it to the server (request -102), the right key closes.
public class NumberPickerPopup : DialogViewBase
{
    public const sbyte ConfirmId = 0, CloseId = 1;
    public const string ButtonImageName = "numberbuttons";
    public const string ConfirmQuestion = "Send this number?";
    // The numbers of the nine buttons, row by row (game data).
    public static readonly int[] NumberTable = { 1, 2, 3, 5, 10, 20, 50, 100, 200 };

    public static NumberPickerPopup Instance;

    public SpriteSheet ButtonSheet;
    public int[] Values = new int[9];
    public int BoxX, BoxY, BoxWidth, BoxHeight;
    public int CellHeight, CellWidth;
    public int Selected;

    public static NumberPickerPopup GetInstance()
    {
        return Instance ?? (Instance = new NumberPickerPopup());
    }

    public static void ResetStatics()
    {
        Instance = null;
    }

    bool built;

    // Builds the popup once (again on the next step while its picture is
    // missing), then opens it.
    public override void Step()
    {
        if (!built)
        {
            if (ButtonSheet == null)
                ButtonSheet = LoadSheet();
            if (ButtonSheet != null)
            {
                LayOut();
                built = true;
            }
        }
        GameCanvas.activeDialog = this;
    }

    static SpriteSheet LoadSheet()
    {
        int s = ViewRoot.Scale;
        try
        {
            GameImage image = GameImage.CreateFromBytesResource(TextTables.ImageFolder(s) + ButtonImageName);
            return image == null ? null : new SpriteSheet(image, 65 * s, s == 2 ? 37 : 18);
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
            return null;
        }
    }

    void LayOut()
    {
        int s = ViewRoot.Scale;
        BoxWidth = 3 * ButtonSheet.frameWidth + 30 * s;
        BoxHeight = 3 * ButtonSheet.frameHeight + 60 * s;
        BoxX = (GameCanvas.canvasWidth - BoxWidth) / 2;
        BoxY = (GameCanvas.viewHeight - BoxHeight) / 2;
        CellHeight = BoxHeight / 3;
        CellWidth = BoxWidth / 3;
        Values = (int[])NumberTable.Clone();
        middleCommand = new Command(TextTables.okCaption, ConfirmId, this);
        rightCommand = new Command(TextTables.closeCaption, CloseId, this);
    }

    public override void Update()
    {
        if (GameCanvas.scene != null)
            GameCanvas.scene.HandleCommandInput(leftCommand, middleCommand, rightCommand);
        // The first pending direction key only; one that would leave the grid does nothing.
        if (GameCanvas.ConsumeFlag(2))
        {
            if (Selected / 3 > 0)
                Selected -= 3;
        }
        else if (GameCanvas.ConsumeFlag(4))
        {
            if (Selected % 3 > 0)
                Selected -= 1;
        }
        else if (GameCanvas.ConsumeFlag(6))
        {
            if (Selected % 3 < 2)
                Selected += 1;
        }
        else if (GameCanvas.ConsumeFlag(8))
        {
            if (Selected / 3 < 2)
                Selected += 3;
        }
        if (GameCanvas.pointerPressedNow)
        {
            for (int i = 0; i < 9; i++)
            {
                if (!GameCanvas.IsPointerInRect(BoxX + i % 3 * CellWidth, BoxY + i / 3 * CellHeight, CellWidth,
                                                CellHeight))
                    continue;
                Selected = i;
                GameCanvas.pointerPressedNow = false;
                break;
            }
        }
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        if (id == ConfirmId)
            GameCanvas.ShowConfirm(ConfirmQuestion, new NumberPickerConfirm());
        else if (id == CloseId && GameCanvas.activeDialog == this)
            GameCanvas.activeDialog = null;
    }

    public override void Paint(Graphics2D g)
    {
        ViewBase docked = DockedInputScreen.View;
        if (docked != null)
            docked.PaintUnder(g);
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawCentredIcon(g, BoxX, BoxY, BoxWidth, BoxHeight);
        g.Translate(BoxX, BoxY);
        GameFont font = GameCanvas.font2;
        for (int i = 0; i < 9 && ButtonSheet != null; i++)
        {
            int cx = CellWidth / 2 + i % 3 * CellWidth, cy = CellHeight / 2 + i / 3 * CellHeight;
            ButtonSheet.DrawFrame(i == Selected ? 1 : 0, cx, cy, 0, 3, g);
            if (font != null)
                font.DrawString(g, Values[i].ToString(System.Globalization.CultureInfo.InvariantCulture), cx,
                                cy - ViewRoot.FontHeightD / 2, 2);
        }
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.PaintSoftKeys(g, leftCommand, middleCommand, rightCommand);
    }
}

// The confirmed choice: the selected number goes to the server.
public class NumberPickerConfirm : ActionCallback
{
    public void Run()
    {
        NumberPickerPopup picker = NumberPickerPopup.GetInstance();
        int index = picker.Selected;
        if (index < 0 || index >= picker.Values.Length)
            return;
        RequestService.GetInstance().RequestMinus102(picker.Values[index]);
        GameCanvas.ShowWaitingDefault();
    }
}
