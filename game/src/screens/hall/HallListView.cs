// The touch list of the hall's room and table lists: the list follows the
// finger at half speed, a quick release flings it, a fling past either end
// stops half a list height beyond it and springs back, and a quick tap runs
// the touched entry a few ticks later (a longer still press runs it on
// release). The offsets, the sample, the elastic fling and the spring are
// the shared fling model's.
public abstract class HallListView : TouchBarView
{
    public const int TapTicks = 4, ActivateDelay = 5, FlingTicks = 10;

    // Whole pixels: a fling's speed is (distance / ticks) x 10 in integers.
    public readonly FlingScroller Scroller = new FlingScroller { WholePixels = true };
    public int ListHeight;
    public int Ticks;
    public int PressFrame;
    public int ActivateCountdown;
    public int LastY;
    public bool Touching;
    public bool PressStoppedFling;
    // The last pointer movement while touching.
    int lastDy;

    public int Scroll { get { return (int)Scroller.Offset; } }
    public int ScrollTarget { get { return (int)Scroller.Target; } }
    public int MaxScroll { get { return Scroller.Max; } }
    public int FlingSpeed { get { return (int)Scroller.Velocity; } }

    protected static int S { get { return ViewRoot.Scale; } }

    // Less than this many pixels of movement is a still pointer.
    protected abstract int StillDistance { get; }
    // The entry under the pointer, -1 when there is none.
    protected abstract int EntryAt(int x, int y);
    // The pointer has moved far enough from the press to be a drag.
    protected abstract bool IsDrag(int dx, int dy);
    // A tap or a still release on the selected entry.
    protected abstract void Activate();

    protected static bool InArea(int x, int y, int w, int h)
    {
        return x >= 0 && x <= w && y >= 0 && y <= h;
    }

    // The list's touch handling, after the bar's.
    protected void UpdateList()
    {
        Ticks += 1;
        int w = GameCanvas.canvasWidth;
        if (GameCanvas.pointerPressedNow)
        {
            LastY = GameCanvas.pressY;
            PressStoppedFling = false;
            if (InArea(GameCanvas.pressX, GameCanvas.pressY, w, ListHeight))
            {
                PressStoppedFling = Scroller.Velocity != 0f;
                Scroller.Anchor = Scroller.Target;
                PressFrame = Ticks;
                Touching = true;
                lastDy = 0;
            }
            GameCanvas.pointerPressedNow = false;
        }
        if (!Touching)
            return;
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        int dy = LastY - py;
        LastY = py;
        lastDy = dy;
        int held = Ticks - PressFrame;
        if (GameCanvas.pointerDown)
        {
            if (Ticks % 2 == 0)
                Scroller.TakeSample(py, Ticks);
            Scroller.Velocity = 0f;
            int entry = EntryAt(px, py);
            if (System.Math.Abs(dy) < StillDistance && entry >= 0)
                selectedIndex = entry;
            if (IsDrag(px - GameCanvas.pressX, py - GameCanvas.pressY))
                dragging = true;
            else if (held > 3 && held < 8 && entry >= 0 && !PressStoppedFling)
                dragging = false;
            Scroller.FollowHalf(dy);
        }
        if (GameCanvas.pointerReleasedNow && InArea(px, py, w, ListHeight))
        {
            PressStoppedFling = false;
            Scroller.Release(py, Ticks, FlingTicks);
            if (System.Math.Abs(lastDy) < StillDistance)
            {
                if (held <= TapTicks)
                {
                    dragging = false;
                    ActivateCountdown = ActivateDelay;
                }
                else if (!dragging)
                {
                    Activate();
                }
            }
            Touching = false;
            GameCanvas.pointerReleasedNow = false;
        }
    }

    // The activation countdown, the fling and the spring, once a tick.
    protected void TickList()
    {
        if (ActivateCountdown > 0)
        {
            ActivateCountdown -= 1;
            if (ActivateCountdown == 0)
                Activate();
        }
        Scroller.SettleElastic(ListHeight / 2, ListHeight / 2, false);
        Scroller.Ease();
    }
}
