// A centred, scrollable list of commands from which the user picks one:
// the list follows the finger at half speed, a quick release flings it, it
// may run half a window past either end and eases back. A quick tap runs
// its line 5 ticks later, a longer still press on release; a tap that runs
// nothing, or a release after a press outside, closes the window.
using KavraEngine;

public class ListWindow : WindowBase
{
    public const int ShortTapFrames = 4;
    public const int TapDelay = 5;

    static ListWindow instance;

    public ListWrapper entries = new ListWrapper();
    public int x, y, width, height, rowHeight, visibleHeight;
    public readonly FlingScroller scroll = new FlingScroller();
    public int selected;
    public bool moved, flingAtPress, pressTracked;
    public new bool dragging;
    public int lastY, moveY;
    public long pressFrame, moveFrame = -1, frameCount;
    public int executeDelay;

    public static ListWindow GetInstance() { return instance ?? (instance = new ListWindow()); }

    public ListWindow()
    {
        int s = S;
        width = 175 * s;
        height = 200 * s;
        rowHeight = 35 * s;
        visibleHeight = height - 15 * s;
    }

    public void ShowList(System.Collections.Generic.List<Command> commands)
    {
        var list = new ListWrapper();
        foreach (Command c in commands)
            list.AddElement(c);
        ShowList(list);
    }

    public void ShowList(ListWrapper list)
    {
        CallJournal.Record("ListWindow.ShowList", list.Size());
        x = (GameCanvas.canvasWidth - width) / 2;
        y = (GameCanvas.canvasHeight - height) / 2;
        entries = list;
        scroll.Reset();
        scroll.SetRange(entries.Size() * rowHeight, visibleHeight);
        moved = true;
        dragging = false;
        executeDelay = 0;
        Open();
    }

    bool Exists(int line) { return line >= 0 && line < entries.Size(); }

    int LineUnderPointer() { return ((int)scroll.Target + GameCanvas.pointerY - (y + 10)) / rowHeight; }

    public override void StepA()
    {
        int s = S;
        frameCount++;
        if (GameCanvas.pointerPressedNow)
        {
            GameCanvas.pointerPressedNow = false;
            pressTracked = true;
            if (GameCanvas.IsPointerInRect(x, y, width, height))
            {
                dragging = true;
                lastY = GameCanvas.pressY;
                flingAtPress = scroll.Velocity != 0f;
                scroll.Anchor = scroll.Target;
                pressFrame = frameCount;
            }
        }
        if (dragging)
        {
            int d = lastY - GameCanvas.pointerY;
            lastY = GameCanvas.pointerY;
            long held = frameCount - pressFrame;
            if (GameCanvas.pointerDown)
            {
                moveY = GameCanvas.pointerY;
                moveFrame = frameCount;
                scroll.Velocity = 0f;
                int line = LineUnderPointer();
                if (System.Math.Abs(d) < 10 * s && Exists(line))
                    selected = line;
                if (System.Math.Abs(GameCanvas.pointerY - GameCanvas.pressY) >= 10 * s)
                    moved = true;
                else if (held > 3 && held < 8 && Exists(line) && !flingAtPress)
                    moved = false;
                scroll.FollowHalf(d);
            }
            else if (GameCanvas.pointerReleasedNow)
            {
                dragging = false;
                flingAtPress = false;
                GameCanvas.pointerReleasedNow = false;
                pressTracked = false;
                WindowScroll.StartFling(scroll, moveY, moveFrame, GameCanvas.pointerY, frameCount);
                moveFrame = -1;
                bool acted = false;
                if (System.Math.Abs(d) < 10 * s)
                {
                    if (held <= ShortTapFrames)
                    {
                        moved = false;
                        executeDelay = TapDelay;
                        acted = true;
                    }
                    else if (!moved)
                    {
                        Execute();
                        acted = true;
                    }
                }
                if (!acted && System.Math.Abs(GameCanvas.pointerY - GameCanvas.pressY) < 10 * s)
                    CloseWindow();
            }
        }
        if (GameCanvas.pointerReleasedNow && pressTracked)
        {
            pressTracked = false;
            GameCanvas.pointerReleasedNow = false;
            CloseWindow();
        }
    }

    public override void StepB()
    {
        if (executeDelay > 0 && --executeDelay == 0)
            Execute();
        WindowScroll.ListStep(scroll, height / 2, visibleHeight / 2, dragging, false);
    }

    public void Execute()
    {
        Debug.Log("ListWindow: line " + selected + " chosen");
        dragging = false;
        CloseWindow();
        if (Exists(selected))
            ((Command)entries.ElementAt(selected)).Execute();
    }

    public override void PaintSecondary(Graphics2D g)
    {
        int s = S;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, x, y, width, height, -1, false);
        g.Translate(x, y + 5 * s);
        g.SetClip(0, 0, width, visibleHeight);
        g.Translate(0, -WindowScroll.Pos(scroll));
        GameFont font = GameCanvas.fontLarge;
        for (int i = 0; i < entries.Size(); i++)
        {
            if (i == selected && !moved)
            {
                g.SetColor(0xFFFFFF);
                g.FillRect(10 * s, i * rowHeight, width - s, rowHeight);
            }
            if (font != null)
                font.DrawString(g, ((Command)entries.ElementAt(i)).caption ?? "", width / 2,
                                rowHeight / 2 + i * rowHeight - font.Height() / 2, 2);
        }
        GameCanvas.ResetClipToView(g);
    }
}
