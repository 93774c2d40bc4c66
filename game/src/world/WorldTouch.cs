// A finger on the map drags the view, flings it or taps. A tap selects a map
// marker (a sign, a shop, a portal) or sends the local player walking to the
// tapped point. Pointer state comes from the canvas: a pressed, a held and a
// released flag, the press position and the current position.
using KavraEngine;

public partial class WorldController
{
    static readonly int[] TappableMarkerCodes = { 18, 24, 25, 29, 52, 55, 58, 59, 63, 64, 68, 69, 70, 89, 93, 94,
                                                  97, 98, 100, 103, 104, 107, 108, 109, 110, 111, 112 };
    // Fewer sample frames than this make a fling.
    public const int FlingFrames = 20;
    public const int TapSound = 7;

    // The touch state: the last drag position, the camera position the drag
    // adds to, the fling sample, the frame counts.
    public int LastPointerX, LastPointerY;
    public float CameraStartX, CameraStartY, SampleX, SampleY;
    public bool Dragging;
    public long TouchFrame, PressFrame, SampleFrameX = -1, SampleFrameY = -1;
    // The tile code under the last tapped point.
    public int TappedCode = VoidCode;

    public static bool IsTappableMarkerCode(int code)
    {
        return System.Array.IndexOf(TappableMarkerCodes, code) >= 0;
    }

    // Every frame from the map screens' update.
    public void HandleMapTap()
    {
        if (GameCanvas.currentScreen != null && GameCanvas.currentScreen == ListScreen.Existing())
            return;
        if (Input.touchCount > 1 || GameCanvas.pinching)
            return;
        HandleMapTouch();
    }

    static bool GuideOpen() { return GameCanvas.overlayView is GuideOverlay && GuideOverlay.Active; }

    public void HandleMapTouch()
    {
        if (GameSetup.player.placedFlag != 0 || GameCanvas.pinching || GameCanvas.secondaryView != null ||
            GameCanvas.activeDialog != null || GameCanvas.fullScreenView != null || GuideOpen())
            return;
        TouchFrame++;
        int s = Scale;
        float z = ViewRoot.Zoom > 0f ? ViewRoot.Zoom : 1f;
        int threshold = 20 * s;
        if (GameCanvas.pointerPressedNow &&
            GameCanvas.IsPointerInRectActive(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight))
        {
            LastPointerX = GameCanvas.pressX;
            LastPointerY = GameCanvas.pressY;
            GameCanvas.pointerPressedNow = false;
            PressFrame = TouchFrame;
            CameraStartX = MapCamera.X;
            CameraStartY = MapCamera.Y;
            Dragging = true;
            MapCamera.FlingX = MapCamera.FlingY = 0f;
        }
        if (!Dragging)
            return;
        int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
        if (GameCanvas.pointerDown)
            Drag(px, py, s, z, threshold);
        else
            Dragging = false;
        if (GameCanvas.pointerReleasedNow)
        {
            Dragging = false;
            if (!MapScreen.sequenceActive)
                Release(px, py, s, z, threshold);
            SampleFrameX = SampleFrameY = -1;
        }
    }

    bool MapFits(int s)
    {
        int T = TileSize;
        return !(GameCanvas.canvasWidth < MapWidth * T * s + 2 * T * s ||
                 GameCanvas.canvasHeight < 2 * MapHeight * T * s + 2 * T * s);
    }

    void Drag(int px, int py, int s, float z, int threshold)
    {
        int T = TileSize;
        if (TouchFrame % 2 == 0)
        {
            SampleX = px;
            SampleY = py;
            SampleFrameX = SampleFrameY = TouchFrame;
        }
        MapCamera.FlingX = MapCamera.FlingY = 0f;
        int dx = (int)((LastPointerX - px) / z), dy = (int)((LastPointerY - py) / z);
        LastPointerX = px;
        LastPointerY = py;
        bool second = GameCanvas.currentScreen is RoomScreen;
        bool fits = MapFits(s);
        float targetX = MapCamera.TargetX;
        float mapWide = MapWidth * T * s * z;
        if (!second && !fits)
        {
            if (GameCanvas.canvasWidth >= mapWide)
                targetX = (GameCanvas.canvasWidth - mapWide) * -0.5f;
            else
            {
                targetX = (int)(CameraStartX + dx);
                if (targetX <= 0f)
                    targetX = 0f;
                else if (targetX > MapCamera.MaxX)
                    targetX = MapCamera.MaxX;
            }
        }
        if (NearLayerImage != null || CurrentMapId == 68 || CurrentMapId == 69 || CurrentMapId == 70 ||
            CurrentMapId == 110 || SpecialMode != -1 || !fits)
        {
            float targetY = (int)(CameraStartY + dy);
            int h = GameCanvas.canvasHeight;
            if (second)
            {
                if (targetY < -(h / 3))
                    targetY = -(h / 3);
                if (targetY > MapCamera.MaxY + T * s)
                    targetY = MapCamera.MaxY + T * s;
                if (GameCanvas.canvasWidth >= mapWide)
                    targetX = (GameCanvas.canvasWidth - mapWide) * -0.5f;
                else
                    targetX = System.Math.Max(-T * s, System.Math.Min(MapCamera.MaxX + T * s, (int)(CameraStartX + dx)));
            }
            else if (targetY < -h)
                targetY = -h;
            else if (NearLayerImage != null && targetY > MapCamera.MaxY)
                targetY = MapCamera.MaxY;
            MapCamera.TargetY = targetY;
            CameraStartY = MapCamera.Y = targetY;
        }
        MapCamera.TargetX = targetX;
        CameraStartX = MapCamera.X = targetX;
        if (Moved(px, py, threshold))
            MapCamera.IdleTime = GameCanvas.CurrentTimeMillis() / 100;
    }

    static bool Moved(int px, int py, int threshold)
    {
        return System.Math.Abs(px - GameCanvas.pressX) > threshold || System.Math.Abs(py - GameCanvas.pressY) > threshold;
    }

    void Release(int px, int py, int s, float z, int threshold)
    {
        long frames = TouchFrame - SampleFrameY;
        float ddy = SampleY - py, ddx = SampleX - px;
        if (!Moved(px, py, threshold))
        {
            Tap(px, py, s, z);
            return;
        }
        MapCamera.IdleTime = GameCanvas.CurrentTimeMillis() / 100;
        if (SampleFrameY < 0 || frames <= 0 || frames >= FlingFrames)
            return;
        if (System.Math.Abs(ddy) > threshold)
        {
            MapCamera.FlingY = ddy / frames * 5;
            MapCamera.Flicking = true;
            if (2 * (GameCanvas.canvasHeight / 3) / z >= MapHeight * TileSize * s)
                MapCamera.FlingY = 0f;
        }
        if (System.Math.Abs(ddx) > threshold && MapCamera.TargetX > 0f && MapCamera.TargetX < MapCamera.MaxX)
        {
            MapCamera.FlingX = ddx / frames * 5;
            MapCamera.Flicking = true;
        }
    }

    void Tap(int px, int py, int s, float z)
    {
        int mx = (int)(px + MapCamera.X), my = (int)(py + MapCamera.Y);
        int tx = (int)(px / z + MapCamera.X), ty = (int)(py / z + MapCamera.Y - GameCanvas.viewTop);
        bool hit = false;
        foreach (object each in MarkerList.ToArray())
        {
            var marker = (MapObject)each;
            var withCode = marker as MapMarker;
            int code = withCode != null ? withCode.actionCode : marker.actionId;
            int left = marker.x * s - marker.width / 2;
            if (code == -1 || !(left < mx && mx < left + marker.width) ||
                !(marker.y * s - marker.height < my && my < marker.y * s) || !IsTappableMarkerCode(code))
                continue;
            GameCanvas.pointerReleasedNow = false;
            DestinationPoint.x = marker.x * s;
            DestinationPoint.y = (marker.y - 4) * s;
            hit = true;
            break;
        }
        if (!hit)
        {
            DestinationPoint.x = tx;
            DestinationPoint.y = ty;
            SoundBank.Play(TapSound);
        }
        int S = TileSize * s;
        if (DestinationPoint.y < 0)
            DestinationPoint.y = S + S / 2;
        int index = DestinationPoint.y / S * MapWidth + DestinationPoint.x / S;
        TappedCode = TileCodes != null && index >= 0 && index < TileCodes.Length ? TileCodes[index] : VoidCode;
        DestinationPoint.z = 0;
        PlayerCharacter me = GameSetup.player;
        if (me.InteractionKind != 0 && me.InteractionKind != -5)
            return;
        me.InteractionKind = -5;
        me.InteractionFromId = -1;
        me.TargetX = me.X;
        me.TargetY = me.Y;
        RecordTap();
        if (GameCanvas.scene == null || !GameCanvas.scene.HandleMapTap(tx, ty))
            WalkIfOpen();
    }

    // The walk to the tapped point starts on open ground, on the hub map and
    // on any walkable or enterable code.
    void WalkIfOpen()
    {
        int code = TappedCode;
        if (code == OpenGround || CurrentMapId == HubMap || IsWalkableCode(code) || IsEnterableCode(code))
            WalkToDestination();
    }

    // A tap the scene found empty: the world's own walk.
    public void HandlePlainTap() { WalkIfOpen(); }

    // The tap record the steps follow, from the player's position and the
    // destination point.
    void RecordTap()
    {
        PlayerCharacter me = GameSetup.player;
        int s = Scale;
        int size = TileSize * s;
        int dx = DestinationPoint.x, dy = DestinationPoint.y;
        TapStartX = me.X;
        TapStartY = me.Y;
        StartOffsetX = me.X % TileSize;
        StartOffsetY = me.Y % TileSize;
        GoalOffsetX = dx % size / 2;
        GoalOffsetY = dy % size / 2 + 3;
        StepDirectionY = (sbyte)(me.Y > dy / s ? -1 : 1);
        StepDirectionX = (sbyte)(me.X > dx / s ? 1 : -1);
        DestinationFacing = me.X > dx / s ? Actor.FacingLeft : Actor.FacingRight;
    }
}
