// The options panel: a square dialog that slides up over the screen that was
// current, two rows that switch an option on or off and a volume row in
// steps of 10. It keeps five option values and the volume (one dialog for
// the whole run, so they are class-wide), loads them from a six-byte record
// at start-up and saves them when it closes. Option 4 is the language, which
// also picks the server tables.
public class OptionsDialog : ViewBase
{
    public const string RecordName = "GameOptions";
    public const int OptionCount = 5, RowCount = 3, VolumeRow = 2, VolumeStep = 10, MaxVolume = 100;
    public const sbyte CloseId = 0;

    static OptionsDialog instance;
    public static int[] Options = new int[OptionCount];
    public static int Volume = 10;

    public ViewBase PreviousView;
    public bool[] RowShown = new bool[OptionCount];
    public int SlideOffset;
    public int PanelX, PanelY, PanelWidth, PanelHeight, RowHeight;
    public bool TouchActive;
    public int MinusRow = -1, PlusRow = -1;

    public static OptionsDialog GetInstance() { return instance ?? (instance = new OptionsDialog()); }
    public static OptionsDialog Existing() { return instance; }

    public static void ResetStatics()
    {
        instance = null;
        Options = new int[OptionCount];
        Volume = 10;
    }

    static int S { get { return ViewRoot.Scale; } }

    // The music volume the canvas's fades run up to, in per cent.
    public static int MusicVolumePercent() { return Volume; }

    public static bool AudioReady { get { return !(SoundBank.mixer is SilentMixer); } }

    // A value of 0..100 whatever the record held.
    public static int ClampVolume(int value)
    {
        return value < 0 ? 0 : value > MaxVolume ? MaxVolume : value;
    }

    public override void Layout()
    {
        int full = (int)ScreenScale.designHeight > 0 ? (int)ScreenScale.designHeight : GameCanvas.canvasHeight;
        PanelWidth = PanelHeight = 200 * S;
        PanelX = (GameCanvas.canvasWidth - PanelWidth) / 2;
        PanelY = (full - PanelHeight) / 2;
        RowHeight = PanelHeight / 4;
    }

    public void PrepareLayout()
    {
        middleCommand = new Command(TextTables.Role(TextTables.OptionsCloseCaption), CloseId, this);
        SlideOffset = GameCanvas.canvasHeight;
        Layout();
        for (int i = 0; i < 4 && i < RowShown.Length; i++)
            RowShown[i] = true;
        Options = new int[OptionCount];
    }

    // The record: the volume, then the five options; a stored value above 1
    // reads as 0 and the volume is kept to 0..100.
    public void LoadOptions()
    {
        PrepareLayout();
        try
        {
            DataInput input = CatalogueManagerA.OpenRecord(RecordName);
            if (input != null)
            {
                int volume = (sbyte)input.Read();
                var options = new int[OptionCount];
                for (int i = 0; i < OptionCount; i++)
                {
                    int value = (sbyte)input.Read();
                    options[i] = value > 1 || value < 0 ? 0 : value;
                }
                Volume = ClampVolume(volume);
                Options = options;
            }
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        if (GameCanvas.scene != null)
            GameCanvas.scene.ReloadTexts();
    }

    public void SaveOptions(int volume)
    {
        Volume = ClampVolume(volume);
        try
        {
            var output = new DataOutput();
            output.WriteByte((sbyte)Volume);
            for (int i = 0; i < OptionCount; i++)
                output.WriteByte((sbyte)(i < Options.Length ? Options[i] : 0));
            RecordStore.SaveRecord(RecordName, output.ToByteArray());
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        if (GameCanvas.scene != null)
            GameCanvas.scene.ReloadTexts();
    }

    public override void Show()
    {
        PrepareLayout();
        PreviousView = GameCanvas.currentScreen;
        GameCanvas.currentScreen = this;
        LoadOptions();
        SlideOffset = GameCanvas.canvasHeight;
        Options[2] = 1;
        if (!AudioReady)
        {
            Volume = 0;
            Options[0] = Options[1] = Options[2] = 0;
        }
        else if (Volume == 0)
        {
            Options[2] = 0;
        }
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        if (id != CloseId)
            return;
        SaveOptions(Volume);
        if (PreviousView != null)
            PreviousView.Show();
    }

    public void Adjust(int direction, int row)
    {
        if (row == VolumeRow)
        {
            Volume = ClampVolume(Volume + VolumeStep * direction);
            SoundBank.SetVolume(Volume / 100f);
            return;
        }
        if (row >= 0 && row < OptionCount)
            Options[row] = Options[row] == 0 ? 1 : 0;
    }

    int RowY(int row) { return PanelY + (row + 1) * RowHeight; }

    static bool In(int cx, int cy, int half)
    {
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        return px >= cx - half && px <= cx + half && py >= cy - half && py <= cy + half;
    }

    bool InMinus(int row) { return In(PanelX + 90 * S, RowY(row), 20 * S); }
    bool InPlus(int row) { return In(PanelX + PanelWidth - 30 * S, RowY(row), 20 * S); }

    public override void Update()
    {
        base.Update();
        if (!AudioReady)
            return;
        if (GameCanvas.pointerPressedNow)
        {
            for (int i = 0; i < RowCount; i++)
            {
                if (InMinus(i))
                {
                    TouchActive = true;
                    MinusRow = i;
                    GameCanvas.pointerPressedNow = false;
                    break;
                }
                if (InPlus(i))
                {
                    TouchActive = true;
                    PlusRow = i;
                    GameCanvas.pointerPressedNow = false;
                    break;
                }
            }
        }
        if (!TouchActive)
            return;
        if (GameCanvas.pointerDown)
        {
            if (MinusRow >= 0 && !InMinus(MinusRow))
                MinusRow = -1;
            else if (PlusRow >= 0 && !InPlus(PlusRow))
                PlusRow = -1;
        }
        if (!GameCanvas.pointerReleasedNow)
            return;
        GameCanvas.pointerReleasedNow = false;
        TouchActive = false;
        if (MinusRow >= 0)
            Adjust(-1, MinusRow);
        else if (PlusRow >= 0)
            Adjust(1, PlusRow);
        MinusRow = PlusRow = -1;
    }

    public override void Tick()
    {
        if (PreviousView != null)
            PreviousView.Tick();
        if (SlideOffset != 0)
        {
            SlideOffset += (-SlideOffset) >> 1;
            if (SlideOffset < 0)
                SlideOffset = 0;
        }
    }

    public override void Paint(Graphics2D g)
    {
        var under = PreviousView as TouchBarView;
        if (under != null)
            under.PaintContent(g);
        PaintContent(g);
        base.Paint(g);
        g.SetColor(0);
    }

    public void PaintContent(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToScreen(g);
        g.Translate(0, SlideOffset);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, PanelX, PanelY + 10 * s, PanelWidth, PanelHeight - 20 * s, -1, false);
        g.Translate(PanelX, PanelY);
        GameFont font = GameCanvas.fontLarge;
        int fh = font != null ? font.Height() : 0;
        int shown = 0, valueX = 90 * s + (PanelWidth - 30 * s - 90 * s) / 2, lastY = 0;
        for (int i = 0; i < RowCount; i++)
        {
            if (!RowShown[i])
                continue;
            int y = ++shown * RowHeight;
            lastY = y;
            DrawButton(g, MinusRow == i ? 1 : 0, 2, 90 * s, y);
            DrawButton(g, PlusRow == i ? 1 : 0, 3, PanelWidth - 30 * s, y);
            if (font == null)
                continue;
            string[] texts = TextTables.OptionRowTexts(i);
            font.DrawString(g, texts[2], 10 * s, y - fh / 2, 0);
            if (i != VolumeRow)
                font.DrawString(g, texts[Options[i] != 0 ? 1 : 0], valueX, y - fh / 2, 2);
        }
        if (font != null && shown > 0)
            font.DrawString(g, Volume.ToString(System.Globalization.CultureInfo.InvariantCulture), valueX,
                            lastY - fh / 2, 2);
        g.Translate(-PanelX, -PanelY - SlideOffset);
    }

    static void DrawButton(Graphics2D g, int pressed, int kind, int x, int y)
    {
        GameImage[][] images = WidgetPanel.ButtonImages;
        if (images != null && pressed < images.Length && images[pressed] != null && kind < images[pressed].Length &&
            images[pressed][kind] != null)
            g.DrawImage(images[pressed][kind], x, y, 3);
    }
}
