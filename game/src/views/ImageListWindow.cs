// A column of picture buttons near the left edge: each command shows the
// normal or pressed picture of its position byte. A tap on a button closes
// the window and runs the command on the release frame; a tap outside the
// panel closes the window. Everything sits below the ticker band.
public class ImageListWindow : WindowBase
{
    public const string PanelName = "menupanel";
    public const string ButtonInfix = "menubutton";
    public const string NormalSuffix = "n", PressedSuffix = "p";

    public ListWrapper entries = new ListWrapper();
    public GameImage frameImage;
    public GameImage[][] buttonImages;
    public int x, y, width, height, rowHeight;
    public int selected = -1;
    public bool tracking, pressed;
    public int frameCount, pressFrame;

    // A new window each time: every opening loads its pictures again.
    public static ImageListWindow GetInstance() { return new ImageListWindow(); }

    static string Folder { get { return TextTables.ImageFolder(GameCanvas.uiScale == 2 ? 2 : 1); } }

    public void Open(ListWrapper list)
    {
        CallJournal.Record("ImageListWindow.Open", list.Size());
        if (list.Size() == 0)
            return;
        int s = S;
        if (frameImage == null)
        {
            frameImage = GameImage.CreateFromBytesResource(Folder + PanelName);
            width = frameImage != null ? frameImage.width : 0;
            height = frameImage != null ? frameImage.height - 11 * s : 0;
            x = 32 * s - width / 2;
            y = 28 * s;
        }
        rowHeight = height / list.Size();
        buttonImages = new GameImage[list.Size()][];
        for (int i = 0; i < list.Size(); i++)
        {
            string name = Folder + ButtonInfix + ((Command)list.ElementAt(i)).position.ToString(
                                                     System.Globalization.CultureInfo.InvariantCulture);
            buttonImages[i] = new[] { GameImage.CreateFromBytesResource(name + NormalSuffix),
                                      GameImage.CreateFromBytesResource(name + PressedSuffix) };
        }
        entries = list;
        selected = -1;
        frameCount = 0;
        Open();
    }

    // The window closes first, so a window the command opens stays open.
    public void RunSelected()
    {
        CloseWindow();
        frameImage = null;
        buttonImages = null;
        if (selected >= 0 && selected < entries.Size())
            ((Command)entries.ElementAt(selected)).Execute();
        selected = -1;
    }

    static int T { get { return GameCanvas.tickerHeight; } }

    bool NearPress()
    {
        int s = S;
        return System.Math.Abs(GameCanvas.pressX - GameCanvas.pointerX) < 10 * s &&
               System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) < 10 * s;
    }

    int RowUnderPointer() { return rowHeight <= 0 ? -1 : (GameCanvas.pointerY - (y + T)) / rowHeight; }

    bool Exists(int row) { return row >= 0 && row < entries.Size(); }

    public override void StepA()
    {
        frameCount++;
        if (GameCanvas.pointerPressedNow)
        {
            pressed = true;
            GameCanvas.pointerPressedNow = false;
            if (GameCanvas.IsPointerInRect(x, y + T, width, height))
                tracking = true;
            pressFrame = frameCount;
        }
        if (tracking)
        {
            int r = RowUnderPointer();
            if (GameCanvas.pointerDown)
            {
                if (NearPress())
                {
                    if (frameCount - pressFrame > 3 && Exists(r))
                        selected = r;
                }
                else if (selected != -1 && r != selected)
                {
                    selected = -1;
                }
            }
            else if (GameCanvas.pointerReleasedNow)
            {
                tracking = false;
                pressed = false;
                if (NearPress() && Exists(r))
                    selected = r;
                if (selected != -1)
                    RunSelected();
                GameCanvas.pointerReleasedNow = false;
            }
        }
        if (GameCanvas.pointerReleasedNow && pressed)
        {
            pressed = false;
            GameCanvas.pointerReleasedNow = false;
            CloseWindow();
        }
    }

    public override void PaintSecondary(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToView(g);
        if (frameImage != null)
            g.DrawImage(frameImage, x, 19 * s + T, 0);
        g.Translate(x, y + T);
        if (buttonImages != null)
            for (int i = 0; i < entries.Size() && i < buttonImages.Length; i++)
            {
                GameImage picture = buttonImages[i][i == selected ? 1 : 0];
                if (picture != null)
                    g.DrawImage(picture, width / 2, rowHeight / 2 + i * rowHeight,
                                Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
            }
        GameCanvas.ResetClipToView(g);
    }
}
