// The one scroll camera of the tile map: it follows an actor, eases toward
// its target an eighth of the way per frame (sub-pixels carried in
// sixteenths), coasts after a flick with friction and a bounce at the map's
// edges, and keeps the view inside the map or centres a map smaller than
// the screen. One camera serves the whole run, so its state is static; the
// canvas, the map screens and the world read X and Y to translate drawing.
public static class MapCamera
{
    // The maps whose short layout is centred vertically instead of sitting
    // at the bottom of the view.
    static readonly int[] CentredMaps = {58, 59, 60, 109};

    public static Actor Target;
    public static float X, Y, TargetX, TargetY, MaxX, MaxY;
    // The clock (divided by 100) when the last flick ended; 0 after a scroll.
    public static long IdleTime;
    public static float StepX, FractionX, StepY, FractionY;
    public static float Zoom = 1f;
    public static float FlingY, FlingX;

    public static int LookAhead = 20;
    public static int TilePixels = 24;
    public static bool LockHorizontal;
    public static bool FreeScroll;
    public static bool Flicking;
    // Set by CenterOnTarget for the maps drawn centred when short.
    public static bool CentreShortMap;

    public static void ResetStatics()
    {
        Target = null;
        X = Y = TargetX = TargetY = MaxX = MaxY = 0f;
        IdleTime = 0;
        StepX = FractionX = StepY = FractionY = 0f;
        Zoom = 1f;
        FlingX = FlingY = 0f;
        LookAhead = 20;
        TilePixels = 24;
        LockHorizontal = FreeScroll = Flicking = CentreShortMap = false;
    }

    static int Scale { get { return ViewRoot.Scale; } }
    // The height of the map area.
    static int Bottom { get { return GameCanvas.viewHeight; } }
    // No map is loaded yet: nothing to follow or keep inside.
    static bool NoMap
    {
        get { return GameCanvas.world == null || WorldController.MapWidth <= 0 || WorldController.MapHeight <= 0; }
    }

    static int MapPixelWidth { get { return GameCanvas.world != null ? WorldController.MapWidth * TilePixels : 0; } }
    static int MapPixelHeight { get { return GameCanvas.world != null ? WorldController.MapHeight * TilePixels : 0; } }

    public static void SetLookAhead(int pixels) { LookAhead = pixels; }

    public static bool IsCentredMap(int mapId)
    {
        return System.Array.IndexOf(CentredMaps, mapId) >= 0;
    }

    // New bounds for the map just entered, then a jump onto the followed
    // actor; nothing until there is one.
    public static void CenterOnTarget(int mapId)
    {
        CentreShortMap = IsCentredMap(mapId);
        if (Target == null)
            return;
        FreeScroll = false;
        Zoom = ViewRoot.Zoom;
        TilePixels = (int)(WorldController.TileSize * Scale * Zoom);
        LookAhead = GameCanvas.canvasWidth / 20;
        if (LookAhead < 20)
            LookAhead = 20;
        int w = GameCanvas.canvasWidth, centre = GameCanvas.halfWidth;
        int mapW = MapPixelWidth, mapH = MapPixelHeight, b = Bottom;
        float px = Target.X * Scale * Zoom;
        if (mapW < w)
            TargetX = -((w - mapW) / 2);
        else if (centre >= px)
            TargetX = 0;
        else if (px >= mapW - centre - TilePixels)
            TargetX = mapW - w > 0 ? mapW - w : 0;
        else
            TargetX = (int)(px - centre);
        if (mapH < b && CentreShortMap)
            TargetY = -((b - mapH) / 2);
        else
            TargetY = mapH - b;
        MaxX = (int)((mapW - w) / Zoom);
        MaxY = (int)((mapH - b) / Zoom);
        if (TargetY > MaxY)
            TargetY = MaxY;
        TrackTarget();
        X = Clamp(TargetX, 0, MaxX);
        Y = TargetY > MaxY ? MaxY : TargetY;
    }

    public static void SnapToTarget()
    {
        X = TargetX;
        Y = TargetY;
    }

    public static void SetPosition(int x, int y)
    {
        X = TargetX = x;
        Y = TargetY = y;
    }

    // The followed actor a little behind the centre, looking ahead in the
    // direction it faces.
    public static void TrackTarget()
    {
        if (Target == null)
            return;
        float z = Zoom > 0f ? Zoom : 1f;
        int s = Scale, b = Bottom;
        float tx = Target.Facing == Actor.FacingRight ? Target.X * s + LookAhead : Target.X * s - LookAhead;
        TargetX = (int)(tx - GameCanvas.halfWidth / z);
        TargetY = (int)(Target.Y * s - b / z + (b / 2) / z - TilePixels / 3);
        if (Target.Facing == Actor.FacingLeft)
        {
            if (Target.X < GameCanvas.halfWidth / (s * z))
                TargetX = 0;
        }
        else if (TargetX > MaxX)
        {
            TargetX = MaxX;
        }
    }

    // One frame: the flick, else the easing, the following and the clamp.
    public static void Update()
    {
        if (GameCanvas.mapScrollPaused || NoMap)
            return;
        if (GameCanvas.currentScreen == null || GameCanvas.currentScreen != MapScreen.Existing())
        {
            if (!GameCanvas.mapScrollHeld)
                FreeScroll = true;
        }
        if (Target != null && MapScreen.followFlag)
            FreeScroll = false;
        if (Flicking && System.Math.Abs((int)FlingX) <= 1 && System.Math.Abs((int)FlingY) <= 1)
        {
            Flicking = false;
            IdleTime = GameCanvas.CurrentTimeMillis() / 100;
            FlingX = FlingY = 0f;
        }
        if (GameCanvas.activeDialog == null && GameCanvas.fullScreenView == null)
        {
            StepFlick();
            if (FlingX != 0f || FlingY != 0f)
                return;
        }
        StepSmooth();
        if (!FreeScroll)
            TrackTarget();
        ClampToMap();
    }

    // Both axes coast (vertical first): a fifteenth of the speed per frame,
    // braked by a twentieth, braked again near an edge, and sent back at a
    // sixth of the speed from the edge the next step would cross.
    static void StepFlick()
    {
        if (FlingY != 0f)
            FlingY = Coast(ref Y, ref TargetY, FlingY, -Bottom, -Bottom + 100, MaxY);
        if (FlingX != 0f)
            FlingX = Coast(ref X, ref TargetX, FlingX, 0, Scale * 100, MaxX);
    }

    static float Coast(ref float p, ref float target, float v, float low, float nearLow, float high)
    {
        float next = p + v / 15f;
        if (next < nearLow)
        {
            if (next < low)
                return Bounce(ref p, ref target, v, low);
            v -= v / 20f;
        }
        if (next > high - Scale * 100)
        {
            if (next >= high)
                return Bounce(ref p, ref target, v, high);
            v -= v / 20f;
        }
        p += v / 15f;
        target = p;
        return v - v / 20f;
    }

    static float Bounce(ref float p, ref float target, float v, float edge)
    {
        p = target = edge;
        return -(v / 6f);
    }

    // An eighth of the remaining distance per frame, sub-pixels in sixteenths.
    static void StepSmooth()
    {
        if (!LockHorizontal)
        {
            if (X != TargetX)
            {
                StepX = (int)(TargetX - X) * 2;
                FractionX += StepX;
                X += (int)FractionX >> 4;
                FractionX = (int)FractionX & 15;
            }
            X = Clamp(X, 0, MaxX);
        }
        else
        {
            X = Clamp(X, 0, MapPixelWidth - GameCanvas.canvasWidth);
        }
        if (Y != TargetY)
        {
            StepY = (int)(TargetY - Y) * 2;
            FractionY += StepY;
            Y += (int)FractionY >> 4;
            FractionY = (int)FractionY & 15;
        }
        if (Y > MaxY)
            Y = MaxY;
    }

    // Keeps the view inside the map, or centres a map smaller than it.
    public static void ClampToMap()
    {
        if (NoMap)
            return;
        int w = GameCanvas.canvasWidth, b = Bottom;
        int mapW = MapPixelWidth, mapH = MapPixelHeight;
        if (CentreShortMap && mapH < b)
        {
            Y = TargetY = -((b - mapH) / 2);
        }
        else
        {
            if (Y > MaxY)
                Y = MaxY;
            if (TargetY > MaxY)
                TargetY = MaxY;
        }
        if (mapW < w)
        {
            X = TargetX = -((w - mapW) / 2);
        }
        else if (X < 0)
        {
            X = TargetX = 0;
        }
    }

    // Aims the view's centre at a point, the bottom kept inset pixels up.
    public static void ScrollToPoint(float x, float y, int inset)
    {
        IdleTime = 0;
        TargetX = Clamp(x - GameCanvas.halfWidth, 0, MapPixelWidth - GameCanvas.canvasWidth);
        float most = MapPixelHeight + ViewBase.HeaderHeight + Scale * 17 - inset;
        TargetY = Clamp(y - Bottom / 2, 0, most);
        ClampToMap();
    }

    public static void ScrollTo(float x, float y)
    {
        IdleTime = 0;
        TargetX = Clamp(x - GameCanvas.halfWidth, 0, MapPixelWidth - GameCanvas.canvasWidth);
        int v = KavraEngine.TouchScreenKeyboard.visible
            ? GameCanvas.canvasHeight - ViewBase.HeaderHeight - Scale * 17 : Bottom;
        TargetY = Clamp(y - Bottom / 2, 0, MapPixelHeight - v);
        ClampToMap();
    }

    // At least low, then at most high (low wins when they cross).
    static float Clamp(float value, float low, float high)
    {
        if (value > high)
            value = high;
        if (value < low)
            value = low;
        return value;
    }
}
