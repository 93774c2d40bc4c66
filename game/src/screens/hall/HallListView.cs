// The touch list of the hall's room and table lists: the list follows the
// finger at half speed, a quick release flings it, a fling past either end
// stops half a list height beyond it and springs back, and a quick tap runs
// the touched entry a few ticks later (a longer still press runs it on
// release). The offsets, the sample and the spring are the shared fling
// model's; the lists' own fling braking is below.
public abstract class HallListView : TouchBarView
{
    public const int TapTicks = 4, ActivateDelay = 5, FlingTicks = 10;

    public readonly FlingScroller Scroller = new FlingScroller();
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
            Fling(py);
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

    // More than 40 pixels within 10 ticks, from inside the range: (distance
    // / ticks) x 10 in whole numbers. A release in the sample's own tick
    // flings nothing.
    void Fling(int pointerY)
    {
        long frames = Ticks - Scroller.SampleTick;
        int distance = (int)Scroller.SamplePos - pointerY;
        if (Scroller.SampleTick >= 0 && frames > 0 && frames < FlingTicks &&
            System.Math.Abs(distance) > FlingScroller.FlingMinDistance && Scroller.TargetInside)
            Scroller.Velocity = (distance / (int)frames) * 10;
        Scroller.SampleTick = -1;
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
        SettleList();
        Scroller.Ease();
    }

    void SettleList()
    {
        FlingScroller f = Scroller;
        int scroll = (int)f.Offset, speed = (int)f.Velocity, max = f.Max, half = ListHeight / 2;
        if (speed == 0)
        {
            if (scroll < 0)
                f.Target = 0;
            else if (scroll > max)
                f.Target = max;
            return;
        }
        if (scroll < 0 || scroll > max)
        {
            speed -= speed / 4;
            scroll += speed / 20;
            if (System.Math.Abs(speed / 10) <= 1)
                speed = 0;
        }
        if (scroll >= 0 && scroll <= max)
            scroll += speed / 10;
        // Checked after the step too, so no frame shows the list further out.
        if (scroll < -half)
        {
            scroll = -half;
            speed = 0;
        }
        else if (scroll > max + half)
        {
            scroll = max + half;
            speed = 0;
        }
        f.Offset = f.Target = scroll;
        speed -= speed / 10;
        if (speed / 10 == 0)
            speed = 0;
        f.Velocity = speed;
    }
}
