// The line a fishing figure casts: a chain of 7 to 10 points hanging from the
// rod tip, thrown out under gravity, relaxed toward its segment length each
// frame, settling with a drifting float and ripples, shortened while a catch
// is reeled in and jerking once it hangs straight out of the water.
public class FishingLine : MapObject
{
    public const int DefaultSegmentLength = 10, ForwardBias = 0, FlightStep = 10;
    public static readonly int[] WaterColours = { 0xBFE9F2, 0x9DCCD7 };
    public const int LineColour = 0x848788;
    // Where the rod's tip stands from the figure's anchor, pose 0 and 1, when
    // the figure's rod item gives no frame offsets. Low enough that the
    // shortest chain (7 points) reaches the water from the raised rod at
    // scale 2 too: a line that cannot reach it never comes to rest.
    public static readonly int[][] RodTipOffsets = { new[] { 14, -18 }, new[] { 18, -22 } };

    public Actor owner;
    public MapPoint[] points, drawn;
    public MapPoint[] rodTips = { new MapPoint(0, 0), new MapPoint(0, 0) };
    public MapPoint[] ripples = { new MapPoint(-10, 0, 0), new MapPoint(-10, 0, 15) };
    public MapPoint floatHome = new MapPoint(0, 0, -1), floatTarget = new MapPoint(0, 0, -1), floatPos = new MapPoint(0, 0);
    public int direction = 1;
    public sbyte segmentCount = 9;
    public int throwCount, segmentLength = DefaultSegmentLength, fallSpeed = -8, settled, castCounter = -1;
    public int rippleMaxRadius = 25, caughtItem, driftTimer;
    public bool reeling, landed, reattachPending, tugging;
    public int tugCounter, tugWait, frameCounter;

    public FishingLine()
    {
        kind = KindUntargetable;
        segmentCount = (sbyte)(7 + GameMath.Random(4));
        points = new MapPoint[segmentCount];
        drawn = new MapPoint[segmentCount];
        for (int i = 0; i < segmentCount; i++)
        {
            points[i] = new MapPoint(0, 0);
            drawn[i] = new MapPoint(0, 0);
        }
    }

    static int Scale { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static int Tick { get { return GameCanvas.frameCounter; } }
    int WaterLine { get { return owner.Y; } }
    MapPoint Last { get { return points[segmentCount - 1]; } }

    public void Attach(Actor actor)
    {
        owner = actor;
        direction = actor.Facing == Actor.FacingRight ? 1 : -1;
        Reset();
        ComputeRodTips();
        if (GameSetup.player != null && actor == GameSetup.player)
            GameSetup.player.SetActionState(13);
    }

    public void Reset()
    {
        throwCount = settled = 0;
        fallSpeed = -(10 + GameMath.Random(4));
        castCounter = -1;
        reeling = landed = tugging = false;
    }

    public void ComputeRodTips()
    {
        castCounter = 0;
        caughtItem = 0;
        int s = Scale;
        for (int k = 0; k < 2; k++)
        {
            rodTips[k].x = owner.X + RodTipOffsets[k][0] * s;
            rodTips[k].y = owner.Y + RodTipOffsets[k][1] * s - 5 * (s - 1);
        }
        floatHome.z = -1;
    }

    public void Throw()
    {
        throwCount++;
        segmentLength = DefaultSegmentLength;
        foreach (MapPoint p in points)
        {
            p.x = rodTips[1].x;
            p.y = rodTips[1].y;
        }
    }

    public void SetPose(int k)
    {
        points[0].x = rodTips[k].x;
        points[0].y = rodTips[k].y;
        owner.State = (sbyte)(k == 1 ? 13 : 2);
    }

    public bool IsOwnerPosed { get { return owner != null && (owner.State == 2 || owner.State == 13); } }

    public override void Update()
    {
        if (owner == null)
            return;
        frameCounter = (frameCounter + 1) % 6;
        Relax();
        if (castCounter != -1)
        {
            castCounter++;
            if (Tick % 4 == 2)
            {
                if (owner.State == 2)
                {
                    owner.State = 13;
                    if (castCounter > 16)
                    {
                        Throw();
                        castCounter = -1;
                    }
                }
                else
                    owner.State = 2;
            }
        }
        if (reeling)
            Reel();
        if (reattachPending && IsOwnerPosed)
        {
            Attach(owner);
            reattachPending = false;
        }
        if (settled == 1)
            MoveRipples();
        if (!landed)
            Drift();
        direction = owner.Facing == Actor.FacingRight ? 1 : -1;
        int s = Scale;
        for (int i = 0; i < segmentCount; i++)
        {
            int dx = points[i].x - owner.X;
            int x = owner.X * s + dx * direction;
            if (!(i == segmentCount - 2 && GameMath.Abs(drawn[i].x - (owner.X + dx * direction)) <= 1))
                drawn[i].x = x;
            drawn[i].y = points[i].y;
        }
    }

    void Reel()
    {
        if (segmentLength > 4 && Tick % 6 == 3)
            segmentLength--;
        if (!landed)
        {
            if (Tick % 6 == 3 && owner != GameSetup.player)
                SetPose(owner.State == 2 ? 1 : 0);
            return;
        }
        if (segmentLength > 4)
            return;
        segmentLength = 2;
        if (tugging)
            return;
        for (int i = 1; i < segmentCount; i++)
            if (GameMath.Abs(points[i].x - points[i - 1].x) > 1)
                return;
        floatHome.z = -2;
        tugging = true;
    }

    // One correction of points[i] toward its neighbour n when the segment is
    // longer than the segment length + 1; true when it moved.
    bool Pull(int i, MapPoint n, int dy)
    {
        MapPoint p = points[i];
        int d = GameMath.Distance(p.x, p.y, n.x, n.y);
        if (d <= segmentLength + 1)
            return false;
        int excess = d - segmentLength;
        int a = GameMath.AngleOf(n.x - p.x, dy);
        p.x += (excess * GameMath.AngleTableB(a)) >> 10;
        p.y += (-(excess * GameMath.AngleTableA(a))) >> 10;
        return true;
    }

    void Relax()
    {
        if (throwCount <= 0)
            return;
        if (settled == 1)
        {
            for (int i = 1; i <= segmentCount - 3; i++)
                points[i].y += 6;
            Tug();
            if (segmentLength == DefaultSegmentLength)
                segmentLength = 7;
        }
        bool moved = false;
        int end = segmentCount - settled * (landed ? 0 : 1);
        for (int i = 1; i < end; i++)
            moved |= Pull(i, points[i - 1], points[i].y - (points[i - 1].y - ForwardBias));
        if (Last.y < WaterLine + 5)
        {
            Last.x += FlightStep;
            Last.y += fallSpeed;
            fallSpeed++;
        }
        if (!landed)
            for (int i = segmentCount - 2; i >= 1; i--)
                moved |= Pull(i, points[i + 1], points[i].y - points[i + 1].y);
        if (!moved)
            settled = 1;
    }

    void Tug()
    {
        if (!tugging || caughtItem <= 0)
        {
            tugWait = GameMath.Random(20);
            return;
        }
        tugCounter++;
        int shift = tugCounter == 1 ? -6 : tugCounter >= 5 && tugCounter <= 7 ? 6 : 0;
        if (shift != 0)
            for (int i = 1; i < segmentCount; i++)
                points[i].x += shift;
        if (tugCounter > 14 && --tugWait < 0)
        {
            tugCounter = 0;
            tugWait = GameMath.Random(20);
        }
    }

    void Drift()
    {
        if (settled != 1)
            return;
        if (floatHome.z == -1)
        {
            floatHome.x = floatTarget.x = floatPos.x = Last.x;
            floatHome.y = floatTarget.y = floatPos.y = Last.y;
            floatHome.z = 0;
            driftTimer = -1;
        }
        if (driftTimer > 0)
            driftTimer--;
        if ((driftTimer <= 0 || reeling) && Tick % 2 == 1)
        {
            floatPos.x += System.Math.Sign(floatTarget.x - floatPos.x);
            floatPos.y += System.Math.Sign(floatTarget.y - floatPos.y);
            Last.x = floatPos.x;
            Last.y = floatPos.y;
        }
        if (floatPos.x == floatTarget.x && floatPos.y == floatTarget.y)
        {
            driftTimer = 50 + GameMath.Random(100);
            floatTarget.x = floatHome.x + 10 - GameMath.Random(20);
            floatTarget.y = floatHome.y + GameMath.Random(6);
        }
    }

    void MoveRipples()
    {
        foreach (MapPoint r in ripples)
        {
            if (r.z == 0 || r.x == -10)
            {
                r.x = drawn[segmentCount - 2].x;
                r.y = drawn[segmentCount - 2].y;
            }
            r.z += reeling ? 2 : 1;
            if (r.z > rippleMaxRadius + (reeling ? 10 : 0))
                r.z = 0;
        }
    }

    public override void Paint(Graphics2D g)
    {
        if (owner == null || reattachPending || castCounter != -1)
            return;
        int s = Scale;
        bool moved = s > 1;
        if (moved)
            g.Translate(0, owner.Y);
        try
        {
            PaintLine(g, s);
        }
        finally
        {
            if (moved)
                g.Translate(0, -owner.Y);
        }
    }

    void PaintLine(Graphics2D g, int s)
    {
        int camX = (int)MapCamera.X;
        MapPoint first = drawn[0], last = drawn[segmentCount - 1];
        bool visible = (first.x > camX && first.x < camX + GameCanvas.canvasWidth) ||
                       (last.x > camX && last.x < camX + GameCanvas.canvasWidth);
        if (settled == 1 && !landed && ripples[0].x > camX && ripples[0].x < camX + GameCanvas.canvasWidth)
            g.SetColor(WaterColours[WorldController.NightMode ? 1 : 0]);
        g.SetColor(LineColour);
        if (visible)
            for (int i = 0; i < segmentCount - 1 - settled; i++)
                if (drawn[i + 1].y < WaterLine + 20)
                    g.DrawLine(drawn[i].x, drawn[i].y, drawn[i + 1].x, drawn[i + 1].y);
        if (settled == 0 && last.y < WaterLine + 10)
        {
            g.SetColor(0);
            g.FillRect(last.x, last.y, 2, 2);
        }
        MapPoint bob = drawn[segmentCount - 2];
        if (FishingView.FloatImage != null)
            g.DrawImage(FishingView.FloatImage, bob.x, bob.y, 3);
        if (landed && caughtItem > 0)
        {
            if (FishingView.SplashSheet != null)
                FishingView.SplashSheet.DrawFrame(frameCounter / 3, bob.x + 2, bob.y + 4, 0, 8 | 16, g);
            if (Tick % 10 > 5)
                CatalogueManagerA.DrawIcon(g, (short)caughtItem, owner.X * s, owner.Y - 55 * s, 3);
        }
    }
}
