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
        f.WholePixels = true;
        f.TakeSample(moveY, moveFrame);
        f.Release(releaseY, frame, FlingMaxFrames);
    }

    // The finger moved by d pixels: the list follows it, at half speed where
    // the new offset would lie beyond an end (the option list's and the
    // server list's rule).
    public static void FollowHalfBeyondEnds(FlingScroller f, int d)
    {
        int target = (int)f.Anchor + d;
        if (target < 0 || target > f.Max)
            target = (int)f.Anchor + d / 2;
        f.Target = f.Anchor = f.Offset = target;
    }

    // The list windows' tick: a fling moves a tenth of its speed a tick and
    // decays by a tenth; beyond an end it is braked by a quarter and stops
    // hard at `before` pixels before the start or `after` pixels after the
    // end; at rest (while not held, unless settleWhileHeld) the list eases
    // back into range.
    public static void ListStep(FlingScroller f, int before, int after, bool held, bool settleWhileHeld)
    {
        f.SettleElastic(before, after, held && !settleWhileHeld);
        f.Ease();
    }

    // The option list's tick: a fifteenth of the speed a tick, decaying by a
    // twentieth (from 15 to 19 it creeps a pixel a tick, below 15 it stands);
    // beyond an end limited to 500 and braked by a fifth, stopping at 100.
    public static void OptionStep(FlingScroller f)
    {
        f.WholePixels = true;
        f.Settle();
        f.Ease();
    }
}
