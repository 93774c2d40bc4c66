// A popup column of commands over the current screen: the rows slide in
// from where the menu was opened, the column scrolls by dragging (the
// popups' elastic fling), a tapped row runs its command and a tap outside
// closes the popup. The canvas keeps it in its popup-list slot.
public class CommandPopupList : WindowBase
{
    public const string RowImageName = "popuprow";

    static CommandPopupList instance;

    public ListWrapper commands = new ListWrapper();
    public SmoothPoint[] rows = new SmoothPoint[0];
    public GameImage[] rowImages;
    public int startX, startY, columnHalfWidth, rowPitch;
    public int viewHeight;
    public int selected;
    public bool executed;
    public bool pressWhileMoving;
    public bool pressedInside;
    public bool tracking;
    public int lastPointerY;
    public long frame, pressFrame;
    public int runCountdown;
    public readonly FlingScroller scroll = new FlingScroller { WholePixels = true };

    public static CommandPopupList GetInstance()
    {
        return instance ?? (instance = new CommandPopupList());
    }

    public static void ResetStatics()
    {
        instance = null;
    }

    static int Banner { get { return GameCanvas.tickerHeight; } }

    public void Show(ListWrapper commands, int x, int y)
    {
        int s = ViewRoot.Scale;
        if (rowImages == null)
        {
            rowImages = new GameImage[2];
            string folder = TextTables.ImageFolder(GameCanvas.uiScale);
            for (int i = 0; i < 2; i++)
                rowImages[i] = GameImage.CreateFromBytesResource(folder + RowImageName + i);
        }
        this.commands = commands ?? new ListWrapper();
        rowPitch = 45 * s;
        columnHalfWidth = 30 * s;
        startX = x;
        startY = y;
        int n = this.commands.Size();
        rows = new SmoothPoint[n];
        for (int i = 0; i < n; i++)
            rows[i] = new SmoothPoint(x, y) { TargetX = x, TargetY = 25 * s + Banner + i * rowPitch };
        viewHeight = GameCanvas.canvasHeight;
        scroll.Reset();
        scroll.Max = System.Math.Max(0, n * rowPitch - (viewHeight - 2 * Banner));
        selected = 0;
        runCountdown = 0;
        tracking = pressedInside = false;
        dragging = true;
        GameCanvas.secondaryView = this;
    }

    void Close()
    {
        if (GameCanvas.secondaryView == this)
            GameCanvas.secondaryView = null;
    }

    bool InColumn()
    {
        int left = startX - columnHalfWidth - columnHalfWidth / 2;
        return GameCanvas.IsPointerInRect(left, Banner, 3 * columnHalfWidth, viewHeight);
    }

    int RowUnderPointer()
    {
        int index = ((int)scroll.Offset + GameCanvas.pointerY - Banner) / rowPitch;
        return index >= 0 && index < commands.Size() ? index : -1;
    }

    // Touch handling, once per frame.
    public override void StepA()
    {
        int s = ViewRoot.Scale;
        frame += 1;
        if (GameCanvas.pointerPressedNow)
        {
            pressedInside = true;
            GameCanvas.pointerPressedNow = false;
            if (InColumn())
            {
                tracking = true;
                lastPointerY = GameCanvas.pressY;
                pressWhileMoving = scroll.BeginDrag(scroll.Target);
                pressFrame = frame;
            }
        }
        if (tracking)
        {
            int moved = lastPointerY - GameCanvas.pointerY;
            if (GameCanvas.pointerDown)
            {
                if (frame % 2 == 0)
                    scroll.TakeSample(GameCanvas.pointerY, frame);
                int row = RowUnderPointer();
                if (System.Math.Abs(moved) < 10 * s && row >= 0)
                    selected = row;
                long held = frame - pressFrame;
                if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) >= 10 * s)
                    dragging = true;
                else if (held >= 4 && held <= 7 && row >= 0 && !pressWhileMoving)
                    dragging = false;
                scroll.FollowHalf(moved);
            }
            lastPointerY = GameCanvas.pointerY;
            if (GameCanvas.pointerReleasedNow)
            {
                tracking = false;
                pressedInside = false;
                GameCanvas.pointerReleasedNow = false;
                scroll.Release(GameCanvas.pointerY, frame, 10);
                bool ran = false;
                // Only a touch that stayed within 10 x s of its press runs a row: a
                // quick drag lifted on a still frame is still a drag.
                bool tap = System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) < 10 * s;
                if (tap && System.Math.Abs(moved) < 10 * s)
                {
                    if (frame - pressFrame <= FlingScroller.ShortTapFrames)
                    {
                        dragging = false;
                        runCountdown = FlingScroller.TapDelay;
                        ran = true;
                    }
                    else if (!dragging)
                    {
                        RunSelected();
                        ran = true;
                    }
                }
                // A drag leaves the popup open; any other release closes it.
                if (!ran && System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) <= 10 * s)
                {
                    Close();
                    return;
                }
            }
        }
        else if (pressedInside && GameCanvas.pointerReleasedNow)
        {
            pressedInside = false;
            Close();
        }
        base.Update();
    }

    // Timers, the rows' slide and the scroll, once per frame.
    public override void StepB()
    {
        if (runCountdown > 0)
        {
            runCountdown -= 1;
            if (runCountdown == 0)
                RunSelected();
        }
        for (int i = 0; i < rows.Length; i++)
            rows[i].Step();
        scroll.SettleElastic(viewHeight / 2, viewHeight / 2, tracking);
        scroll.Ease();
    }

    public void RunSelected()
    {
        executed = false;
        Close();
        if (selected >= 0 && selected < commands.Size())
        {
            var command = commands.ElementAt(selected) as Command;
            if (command != null)
                command.Execute();
        }
    }

    // The menu opens under the top bar's right-hand buttons, so a row centred
    // there would run off the screen's right edge: a row is drawn whole and a
    // caption wider than its row stays on the screen. The column still
    // answers touches where it was laid out (it is wider than a row).
    public int ColumnX(int x)
    {
        return System.Math.Max(columnHalfWidth, System.Math.Min(x, GameCanvas.canvasWidth - columnHalfWidth));
    }

    public static int CaptionX(int x, int captionWidth)
    {
        int half = captionWidth / 2 + 2 * ViewRoot.Scale;
        if (2 * half >= GameCanvas.canvasWidth)
            return GameCanvas.canvasWidth / 2;
        return System.Math.Max(half, System.Math.Min(x, GameCanvas.canvasWidth - half));
    }

    public override void PaintSecondary(Graphics2D g)
    {
        int s = ViewRoot.Scale;
        GameCanvas.ResetClipToScreen(g);
        int scrolled = (int)scroll.Offset;
        g.Translate(0, -scrolled);
        GameFont font = GameCanvas.font2;
        for (int i = 0; i < rows.Length && i < commands.Size(); i++)
        {
            SmoothPoint row = rows[i];
            int x = ColumnX(row.X);
            GameImage image = rowImages == null ? null : rowImages[!dragging && i == selected ? 1 : 0];
            if (image != null)
                g.DrawImage(image, x, row.Y, 3);
            var command = commands.ElementAt(i) as Command;
            if (command == null)
                continue;
            if (font != null && command.caption != null)
                font.DrawString(g, command.caption, CaptionX(x, font.StringWidth(command.caption)),
                                row.Y - 20 * s - ViewRoot.FontHeightD / 2, 2);
            command.DrawIcon(g, x, row.Y);
        }
        g.Translate(0, scrolled);
        if (GameCanvas.scene != null)
            GameCanvas.scene.PaintSoftKeys(g, leftCommand, middleCommand, rightCommand);
    }
}
