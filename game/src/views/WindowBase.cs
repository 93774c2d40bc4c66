// The small modal panels the canvas keeps in GameCanvas.secondaryView above
// the current screen: while one is open the canvas gives it the frame's
// input (StepA), then its tick (StepB, when it is still open), and paints it
// after the screen (PaintSecondary).
public class WindowBase : ViewRoot
{
    // Paints the window; by default the soft-key bar of its commands.
    public virtual void PaintSecondary(Graphics2D g) { base.Paint(g); }
    // The frame's input; by default the soft keys.
    public virtual void StepA() { base.Update(); }
    // The tick after the input, while the window is still open.
    public virtual void StepB() {}

    public void Open() { GameCanvas.secondaryView = this; }

    public void CloseWindow()
    {
        if (GameCanvas.secondaryView == this)
            GameCanvas.secondaryView = null;
    }

    public bool IsOpen { get { return GameCanvas.secondaryView == this; } }

    protected static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
}

// The windows' scroll rules over the shared fling model: whole pixels and
// whole velocities (divisions truncate), each window with its own
// constants. Offset and Target are the shown and settling offsets, Max the
// largest offset, Velocity the fling speed, Accum and Step the easing's
// carried sixteenths and last step (FlingScroller.Ease).
public static class WindowScroll
{
    // A release further than this from the last sampled movement flings.
    public const int FlingMinDistance = 40;
    // ... when the movement came fewer than this many frames before it.
    public const int FlingMaxFrames = 10;

    public static int Pos(FlingScroller f) { return (int)f.Offset; }

    // Velocity from the last sampled movement to the release: none when the
    // sample is missing, too old, too close, or from the release frame
    // itself (no division by zero), or when the list rests at an end.
    public static void StartFling(FlingScroller f, int moveY, long moveFrame, int releaseY, long frame)
    {
        long frames = frame - moveFrame;
        if (moveFrame < 0 || frames < 1 || frames >= FlingMaxFrames)
            return;
        int d = moveY - releaseY;
        if (System.Math.Abs(d) > FlingMinDistance && 0 < (int)f.Target && (int)f.Target < f.Max)
            f.Velocity = d / (int)frames * 10;
    }

    // The list windows' tick: a fling moves a tenth of its speed a tick and
    // decays by a tenth; beyond an end it is braked by a quarter and stops
    // hard at `before` pixels before the start or `after` pixels after the
    // end; at rest (while not held, unless settleWhileHeld) the list eases
    // back into range.
    public static void ListStep(FlingScroller f, int before, int after, bool held, bool settleWhileHeld)
    {
        int pos = (int)f.Offset, target = (int)f.Target, v = (int)f.Velocity, max = f.Max;
        if (v != 0)
        {
            if (pos < 0 || pos > max)
            {
                v -= v / 4;
                pos += v / 20;
                if (v / 10 <= 1)
                    v = 0;
            }
            if (pos < -before)
            {
                pos = -before;
                v = 0;
            }
            else if (pos > max + after)
            {
                pos = max + after;
                v = 0;
            }
            else if (0 <= pos && pos <= max)
            {
                // The hard stop holds for this move too: a fast fling never
                // shows a frame past it.
                pos += v / 10;
                if (pos < -before || pos > max + after)
                {
                    pos = pos < 0 ? -before : max + after;
                    v = 0;
                }
            }
            target = pos;
            v -= v / 10;
            if (v / 10 == 0)
                v = 0;
        }
        if (v == 0 && (!held || settleWhileHeld))
        {
            if (pos < 0)
                target = 0;
            else if (pos > max)
                target = max;
        }
        f.Offset = pos;
        f.Target = target;
        f.Velocity = v;
        f.Ease();
    }

    // The option list's tick: a fifteenth of the speed a tick, decaying by a
    // twentieth (from 15 to 19 it creeps a pixel a tick, below 15 it stands);
    // beyond an end limited to 500 and braked by a fifth, stopping at 100.
    public static void OptionStep(FlingScroller f)
    {
        int pos = (int)f.Offset, target = (int)f.Target, v = (int)f.Velocity, max = f.Max;
        if (v != 0)
        {
            if (pos < 0 || pos > max)
            {
                v = System.Math.Max(-500, System.Math.Min(500, v));
                v -= v / 5;
                if (System.Math.Abs(v / 10) <= 10)
                    v = 0;
            }
            pos += v / 15;
            target = pos;
            v -= v / 20;
        }
        if (v == 0)
        {
            if (pos < 0)
                target = 0;
            else if (pos > max)
                target = max;
        }
        f.Offset = pos;
        f.Target = target;
        f.Velocity = v;
        f.Ease();
    }
}
