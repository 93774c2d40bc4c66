// A short list of command captions placed where the caller chooses, four
// rows high and scrollable; the map behind it keeps running. A quick tap
// runs its option 5 ticks later, a longer still press on release; a release
// outside after a press outside closes it and empties the list.
public class OptionListWindow : WindowBase
{
    public const int ShortTapFrames = 4;
    public const int TapDelay = 5;
    // Subtracted from the content height for the scroll range (unscaled).
    public const int RangeAllowance = 90;

    static OptionListWindow instance;
    // The scroll state is the class's.
    public static readonly FlingScroller scroll = new FlingScroller();

    public ListWrapper entries = new ListWrapper();
    public int x, y, width, height, rowHeight;
    public int selected;
    public long frameCount, moveFrame = -1, pressFrame;
    public int moveY, lastY, executeDelay;
    public bool armed, flingAtPress;
    // A press inside is being followed (the inherited dragging flag is the
    // moved mark: no highlight while set).
    public bool following;

    public static OptionListWindow GetInstance() { return instance ?? (instance = new OptionListWindow()); }

    public OptionListWindow()
    {
        int s = S;
        width = 200 * s;
        rowHeight = 35 * s;
        height = 4 * rowHeight;
    }

    bool moved { get { return dragging; } set { dragging = value; } }

    public void Open(ListWrapper list, int atX, int atY)
    {
        CallJournal.Record("OptionListWindow.Open", list.Size(), atX, atY);
        entries = list;
        x = atX;
        y = atY;
        scroll.Reset();
        scroll.Max = System.Math.Max(0, entries.Size() * rowHeight - height / 2 - RangeAllowance);
        moved = true;
        following = false;
        executeDelay = 0;
        Open();
    }

    public void RunSelected()
    {
        if (selected < 0 || selected >= entries.Size())
            return;
        ((Command)entries.ElementAt(selected)).Execute();
        moved = true;
        entries.RemoveAllElements();
        CloseWindow();
    }

    public override void StepA()
    {
        int s = S;
        frameCount++;
        WidgetPanel.GetInstance().PollTouch();
        if (GameCanvas.pointerPressedNow && GameCanvas.IsPointerInRect(x, y, width, height))
        {
            flingAtPress = scroll.Velocity != 0f;
            lastY = GameCanvas.pressY;
            GameCanvas.pointerPressedNow = false;
            scroll.Anchor = scroll.Offset;
            following = true;
            pressFrame = frameCount;
            armed = true;
        }
        if (following)
        {
            long held = frameCount - pressFrame;
            int d = lastY - GameCanvas.pointerY;
            lastY = GameCanvas.pointerY;
            if (GameCanvas.pointerDown)
            {
                if (frameCount % 2 == 0)
                {
                    moveY = GameCanvas.pointerY;
                    moveFrame = frameCount;
                }
                scroll.Velocity = 0f;
                selected = ((int)scroll.Target + GameCanvas.pointerY - y) / rowHeight;
                if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) >= 10 * s)
                    moved = true;
                else if (held > 3 && held < 8 && armed && !flingAtPress)
                    moved = false;
                WindowScroll.FollowHalfBeyondEnds(scroll, d);
            }
            else if (GameCanvas.pointerReleasedNow && GameCanvas.IsPointerInRect(x, y, width, height))
            {
                flingAtPress = false;
                WindowScroll.StartFling(scroll, moveY, moveFrame, GameCanvas.pointerY, frameCount);
                moveFrame = -1;
                if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) < 10 * s && armed)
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
                    armed = false;
                }
            }
        }
        else if (GameCanvas.pointerReleasedNow && !GameCanvas.IsPointerInRect(x, y, width, height))
        {
            entries.RemoveAllElements();
            CloseWindow();
        }
        if (GameCanvas.pointerReleasedNow)
            following = false;
        base.StepA();
    }

    public override void StepB()
    {
        if (executeDelay > 0 && --executeDelay == 0)
            RunSelected();
        WindowScroll.OptionStep(scroll);
        if (GameCanvas.world != null)
            GameCanvas.world.Update();
    }

    public override void PaintSecondary(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, x, y - 8 * s, width, height + 16 * s, -1, false);
        g.Translate(x, y);
        g.SetClip(0, 0, width, height);
        g.Translate(0, -WindowScroll.Pos(scroll));
        GameFont font = GameCanvas.fontLarge;
        for (int i = 0; i < entries.Size(); i++)
        {
            int top = i * rowHeight;
            if (i == selected && !moved)
            {
                g.SetColor(0xFFFFFF);
                g.FillRect(10 * s, top, width - 20 * s, rowHeight);
            }
            if (font != null)
                font.DrawString(g, ((Command)entries.ElementAt(i)).caption ?? "", 20,
                                top + rowHeight / 2 - font.Height() / 2, 0);
        }
        GameCanvas.ResetClipToView(g);
    }
}
