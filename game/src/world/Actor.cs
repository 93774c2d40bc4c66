// The base of every figure standing on a map: a name, a server id, a walk
// toward a target, an action state, a facing, a small hop and the speech
// bubbles shown one at a time above it.
public class Actor : MapObject
{
    public static sbyte FacingRight = 0;
    public static sbyte FacingLeft = 2;

    // Action states.
    public const sbyte StateBlocked = -1, StateIdle = 0, StateWalking = 1, StateSeated = 2, StateSeatedC = 4,
                       StateHopping = 10, StateSeatedB = 13, StateHolding = 14;
    // How far above the feet a bubble's tail points.
    public const int BubbleRise = 45;

    // The figure's own names for the map object's anchor and kind.
    public int X { get { return x; } set { x = value; } }
    public int Y { get { return y; } set { y = value; } }
    public sbyte Kind { get { return kind; } set { kind = value; } }
    public short Height;
    public string Name = "";
    public SpeechBubble CurrentBubble;
    public ListWrapper BubbleQueue = new ListWrapper();
    public int Id;
    public int Frame;
    public sbyte MaxJumpSpeed = 7;
    public sbyte JumpVelocity;
    public sbyte JumpOffset;
    public int TargetX, TargetY;
    public int StepX, StepY;
    public int Speed = 4;
    public sbyte State;
    public sbyte Facing = FacingLeft;
    public bool Hidden;
    // Set once the world has taken the figure out of its list; a pass over
    // the list that began before skips it.
    public bool Removed;

    public void SetPosition(int x, int y)
    {
        X = TargetX = x;
        Y = TargetY = y;
    }

    public override void Paint(Graphics2D g)
    {
        if (CurrentBubble != null)
            CurrentBubble.Paint(g);
    }

    public override void Update() { UpdateBubbles(); }

    public virtual void PaintAt(Graphics2D g, int x, int y, bool withLabel) {}

    public virtual bool TryStep(int dx, int dy)
    {
        if (State == StateBlocked || State == StateHolding)
        {
            StepX = StepY = 0;
            return true;
        }
        if (State != StateSeated && State != StateSeatedC && State != StateHopping)
            State = StateIdle;
        if (State != StateIdle)
        {
            StepX = StepY = 0;
            return true;
        }
        State = StateWalking;
        int baseX = Kind == 2 ? TargetX : X;
        int baseY = Kind == 2 ? TargetY : Y;
        if (WorldController.IsPassableAt(baseX + dx, baseY + dy))
        {
            if (dx != 0)
                StepX = dx > 0 ? Speed : -Speed;
            if (dy != 0)
                StepY = dy > 0 ? Speed : -Speed;
            return false;
        }
        StepX = StepY = 0;
        return true;
    }

    // A way around an obstacle at right angles: up or down past a
    // horizontal block, left or right past a vertical one, where both probe
    // cells are floor.
    public bool SlideAround(int dx, int dy)
    {
        if (State != StateIdle && State != StateWalking)
            return false;
        int px = X;
        if (Kind == 0)
            px += dx < 0 ? -7 : 7;
        if (dx != 0)
        {
            if (Floor(px + dx, Y - 24) && Floor(px, Y - 24))
                StepY = -Speed;
            else if (Floor(px + dx, Y + 24) && Floor(px, Y + 24))
                StepY = Speed;
            else
                return false;
            TargetX = px;
        }
        else if (dy != 0)
        {
            if (Floor(px - 24, Y + dy) && Floor(px - 24, Y))
                StepX = -Speed;
            else if (Floor(px + 24, Y + dy) && Floor(px + 24, Y))
                StepX = Speed;
            else
                return false;
            TargetY = Y;
        }
        else
            return false;
        if (this == GameSetup.player)
            RoomScreen.ReportPosition(X, Y, Facing);
        return true;
    }

    static bool Floor(int x, int y)
    {
        WorldController world = GameCanvas.world;
        return world != null && WorldController.TileCodeAtPixel(x, y) == 'P';
    }

    public void Say(int tag, string text, sbyte style)
    {
        BubbleQueue.AddElement(new SpeechBubble(tag, text, style));
        ShowNextBubble();
    }

    public void ShowNextBubble()
    {
        if (CurrentBubble != null || BubbleQueue.Size() == 0)
            return;
        CurrentBubble = (SpeechBubble)BubbleQueue.ElementAt(0);
        CurrentBubble.SetAnchor(X, Y - BubbleRise);
        BubbleQueue.RemoveElementAt(0);
    }

    protected void UpdateBubbles()
    {
        if (CurrentBubble == null)
            return;
        CurrentBubble.SetAnchor(X, Y - BubbleRise);
        if (CurrentBubble.Update())
        {
            CurrentBubble = null;
            ShowNextBubble();
        }
    }
}
