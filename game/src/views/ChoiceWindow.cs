// A centred window with a player of the map (figure and caption), a short
// text and a scrollable list of choices; a tapped choice runs its command,
// and its flag says whether the window closes or stays open under the
// waiting popup. It also draws framed boxes from a sheet of eight border
// tiles (the race screen's boxes).
public class ChoiceWindow : WindowBase
{
    public const string BoxSheetName = "choicebox", ListImageName = "choicelist", TextImageName = "choicetext";
    public const int ShortTapFrames = 4;
    public const int TapDelay = 5;

    static ChoiceWindow instance;
    static SpriteSheet boxSheetMade;

    // Eight border tiles: corners 0, 2, 5, 7; edges 1 (top), 6 (bottom), 3 (left), 4 (right).
    public static SpriteSheet boxSheet
    {
        get
        {
            if (boxSheetMade == null)
            {
                int s = S;
                boxSheetMade = new SpriteSheet(GameImage.CreateFromBytesResource(Folder + BoxSheetName), 20 * s, 20 * s);
            }
            return boxSheetMade;
        }
        set { boxSheetMade = value; }
    }

    public ListWrapper entries = new ListWrapper();
    public string title = "";
    public string[] textLines = new string[0];
    public bool[] waitFlags = new bool[0];
    public GameImage listImage, textImage;
    public int playerId;
    public int x, y, width, height, listX, listY, listWidth, listHeight, rowHeight;
    public int selected;
    public readonly FlingScroller scroll = new FlingScroller();
    public int moveY, executeDelay, lastY;
    public new bool dragging;
    public bool flingAtPress;
    public long pressFrame, frameCount, moveFrame = -1;

    public static ChoiceWindow GetInstance() { return instance ?? (instance = new ChoiceWindow()); }

    static string Folder { get { return TextTables.ImageFolder(GameCanvas.uiScale == 2 ? 2 : 1); } }

    // The inherited flag is the moved mark: no highlight while set.
    bool moved { get { return base.dragging; } set { base.dragging = value; } }

    public ChoiceWindow()
    {
        int s = S;
        width = 250 * s;
        height = 187 * s;
        x = (GameCanvas.canvasWidth - width) / 2;
        y = (GameCanvas.viewHeight - height) / 2;
        listWidth = 160 * s;
        listHeight = 100 * s;
        listX = width - listWidth - 13 * s;
        listY = 75 * s;
        rowHeight = 30 * s;
    }

    public void Open(ListWrapper list, int player, string caption, string text, bool[] flags)
    {
        CallJournal.Record("ChoiceWindow.Open", list.Size(), player, caption, text);
        if (listImage == null)
        {
            listImage = GameImage.CreateFromBytesResource(Folder + ListImageName);
            textImage = GameImage.CreateFromBytesResource(Folder + TextImageName);
        }
        entries = list;
        playerId = player;
        title = caption ?? "";
        waitFlags = flags ?? new bool[0];
        GameFont font = GameCanvas.fontE16;
        int s = S;
        textLines = font != null ? font.WrapToArray(text ?? "", width - 70 * s) : new[] { text ?? "" };
        scroll.Max = System.Math.Max(0, entries.Size() * rowHeight - (listHeight - 20 * s));
        Open();
    }

    public void Open(System.Collections.Generic.List<Command> commands, int player, string caption, string text,
                     bool[] flags)
    {
        var list = new ListWrapper();
        foreach (Command c in commands)
            list.AddElement(c);
        Open(list, player, caption, text, flags);
    }

    bool Names(int r) { return r >= 0 && r < entries.Size(); }

    // A choice whose flag is missing closes the window, as a false one does.
    public void RunSelected()
    {
        if (!Names(selected))
            return;
        bool wait = selected < waitFlags.Length && waitFlags[selected];
        if (!wait)
            CloseWindow();
        else
            GameCanvas.ShowWaitingDefault();
        ((Command)entries.ElementAt(selected)).Execute();
    }

    public override void StepA()
    {
        int s = S;
        frameCount++;
        int top = y + listY + 10 * s;
        if (GameCanvas.pointerPressedNow)
        {
            lastY = GameCanvas.pressY;
            flingAtPress = false;
            if (GameCanvas.IsPointerInRect(x + listX, y + listY, listWidth, listHeight))
            {
                flingAtPress = scroll.Velocity != 0f;
                GameCanvas.pointerPressedNow = false;
                scroll.Anchor = scroll.Target;
                pressFrame = frameCount;
                dragging = true;
            }
        }
        bool inWindow = GameCanvas.IsPointerInRect(x, y, width, height);
        if (dragging)
        {
            int d = lastY - GameCanvas.pointerY;
            lastY = GameCanvas.pointerY;
            long held = frameCount - pressFrame;
            int r = ((int)scroll.Target + GameCanvas.pointerY - top) / rowHeight;
            if (GameCanvas.pointerDown)
            {
                if (frameCount % 2 == 0)
                {
                    moveY = GameCanvas.pointerY;
                    moveFrame = frameCount;
                }
                scroll.Velocity = 0f;
                if (System.Math.Abs(d) < 10 * s && Names(r))
                    selected = r;
                if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) >= 10 * s)
                    moved = true;
                else if (held > 3 && held < 8 && Names(r) && !flingAtPress)
                    moved = false;
                scroll.FollowHalf(d);
            }
            else if (GameCanvas.pointerReleasedNow && inWindow)
            {
                flingAtPress = false;
                WindowScroll.StartFling(scroll, moveY, moveFrame, GameCanvas.pointerY, frameCount);
                moveFrame = -1;
                if (System.Math.Abs(d) < 10 * s)
                {
                    if (held <= ShortTapFrames)
                    {
                        moved = false;
                        executeDelay = TapDelay;
                    }
                    else if (!moved)
                    {
                        RunSelected();
                    }
                }
                dragging = false;
                GameCanvas.pointerReleasedNow = false;
            }
        }
        else if (GameCanvas.pointerReleasedNow && !inWindow)
        {
            GameCanvas.pointerReleasedNow = false;
            CloseWindow();
        }
    }

    public override void StepB()
    {
        if (executeDelay > 0 && --executeDelay == 0)
            RunSelected();
        WindowScroll.ListStep(scroll, listHeight / 2, listHeight / 2, dragging, true);
    }

    public override void PaintSecondary(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, x, y, width, height, -1, false);
        g.Translate(x, y);
        if (textImage != null)
            g.DrawImage(textImage, 12 * s, 12 * s, 0);
        GameFont textFont = GameCanvas.fontE16;
        int n = textLines.Length;
        if (textFont != null)
            for (int i = 0; i < n; i++)
                textFont.DrawString(g, textLines[i], 20 * s,
                                    37 * s - n * textFont.Height() / 2 + i * ViewRoot.FontHeightA + (s == 1 ? 10 : 0), 0);
        GameFont main = GameCanvas.fontLarge;
        if (main != null)
            main.DrawString(g, title, listX / 2, listY + listHeight / 2 - ViewRoot.FontHeightC - 20 * s, 2);
        Actor speaker = GameCanvas.world != null ? WorldController.FindObjectById(playerId) : null;
        if (speaker != null)
            speaker.PaintAt(g, listX / 2, listY + listHeight / 2 + speaker.Height, false);
        g.Translate(listX, listY);
        if (listImage != null)
            g.DrawImage(listImage, 0, 0, 0);
        g.SetClip(0, 0, width, listHeight);
        g.Translate(0, -WindowScroll.Pos(scroll));
        for (int i = 0; i < entries.Size(); i++)
        {
            int top = 10 * s + i * rowHeight;
            if (i == selected && !moved)
            {
                g.SetColor(0xFFFFFF);
                g.FillRect(4 * s, top, listWidth - 6 * s, rowHeight);
            }
            if (main != null)
                main.DrawString(g, ((Command)entries.ElementAt(i)).caption ?? "", 10 * s,
                                top + rowHeight / 2 - ViewRoot.FontHeightC / 2, 0);
        }
        base.PaintSecondary(g);
    }

    // A framed box from the sheet's eight tiles, filled with the colour
    // unless it is -1. A missing sheet draws only the fill.
    public static void DrawBorderedBox(Graphics2D g, int x, int y, int w, int h, SpriteSheet sheet, int colour)
    {
        if (sheet != null && sheet.rows >= 8 && sheet.frameWidth > 0 && sheet.frameHeight > 0)
        {
            int fw = sheet.frameWidth, fh = sheet.frameHeight;
            sheet.DrawFrameUnchecked(0, x, y, 0, g);
            sheet.DrawFrameUnchecked(2, x + w - fw, y, 0, g);
            sheet.DrawFrameUnchecked(5, x, y + h - fh, 0, g);
            sheet.DrawFrameUnchecked(7, x + w - fw, y + h - fh, 0, g);
            for (int k = 1; k <= (w - 2 * fw) / fw; k++)
            {
                sheet.DrawFrameUnchecked(1, x + k * fw, y, 0, g);
                sheet.DrawFrameUnchecked(6, x + k * fw, y + h - fh, 0, g);
            }
            sheet.DrawFrameUnchecked(1, x + w - 2 * fw, y, 0, g);
            sheet.DrawFrameUnchecked(6, x + w - 2 * fw, y + h - fh, 0, g);
            for (int k = 1; k <= (h - 2 * fh) / fh; k++)
            {
                sheet.DrawFrameUnchecked(3, x, y + k * fh, 0, g);
                sheet.DrawFrameUnchecked(4, x + w - fw, y + k * fh, 0, g);
            }
            sheet.DrawFrameUnchecked(3, x, y + h - 2 * fh, 0, g);
            sheet.DrawFrameUnchecked(4, x + w - fw, y + h - 2 * fh, 0, g);
            if (colour != -1)
            {
                g.SetColor(colour);
                g.FillRect(x + fw, y + fh, w - 2 * fw, h - 2 * fh);
            }
            return;
        }
        if (colour != -1)
        {
            g.SetColor(colour);
            g.FillRect(x, y, w, h);
        }
    }
}
