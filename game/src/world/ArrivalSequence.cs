// The vehicle scene at a street map's exit: the vehicle drives in from the
// right, slows down and stops at the exit point, lets the player out
// (arrival, mode 1) or takes the player in (departure, mode -1, which sends
// the leave request), and drives off to the left with rising speed. While
// it runs the player cannot act. The world runs it once per game tick.
public class ArrivalSequence
{
    public const sbyte Arriving = 1, Departing = -1;
    // The speed changes by one each time the travel count reaches this.
    public const int TravelStep = 20;
    public const int StartOffset = 300;
    public const string VehicleImageName = "vehicle";

    public static GameImage VehicleImage;
    public static sbyte Direction;
    public static sbyte Mode;
    public static MapPoint Anchor = new MapPoint();
    public static bool Active;
    public static bool LeaveSent;

    public int X, Y;
    public int Speed = 15;
    public int Pace = 15;
    public int Travel;

    public static void ResetStatics()
    {
        VehicleImage = null;
        Direction = Mode = 0;
        Anchor = new MapPoint();
        Active = LeaveSent = false;
    }

    // From the canvas's image loading, at the display class's scale.
    public static void LoadImage()
    {
        VehicleImage = GameImage.CreateFromBytesResource(TextTables.ImageFolder(GameCanvas.uiScale) + VehicleImageName);
    }

    static PlayerCharacter Player { get { return GameSetup.player; } }

    public void Start(sbyte mode)
    {
        PlayerCharacter p = Player;
        if (Active || p == null || p.State == -1)
            return;
        int s = ViewRoot.Scale;
        int cell = WorldController.TileSize;
        Mode = mode;
        int mapHeight = GameCanvas.world != null ? WorldController.MapHeight : 0;
        int imageHeight = VehicleImage == null ? 0 : VehicleImage.height;
        Y = mapHeight * cell - imageHeight / s + 10 + 20 * s;
        X = Anchor.x + StartOffset;
        if (mode == Arriving)
        {
            MapCamera.ScrollTo(Anchor.x, MapCamera.Y + GameCanvas.canvasHeight / 2);
            MapCamera.X = MapCamera.TargetX;
            p.TargetY -= cell;
            p.Y = p.TargetY;
        }
        Pace = 15;
        Speed = 15;
        Travel = 0;
        Direction = 1;
        Active = true;
        p.SetActionState(-1);
        MapCamera.LockHorizontal = true;
        LeaveSent = false;
        if (mode == Arriving)
            p.Hidden = true;
    }

    public void Update()
    {
        PlayerCharacter p = Player;
        if (Direction == -1 && Mode == Departing && !LeaveSent)
        {
            RequestService.GetInstance().RequestMinus1(8);
            LeaveSent = true;
            if (p != null)
                p.Hidden = true;
        }
        X -= Speed;
        Travel += GameMath.Abs(Pace - Speed / 2);
        if (Travel >= TravelStep)
        {
            Travel = 0;
            Speed -= Direction;
            if (Speed == 0)
                Stop(p);
            else if (Mode == Arriving && Direction == 1)
                MapCamera.Update();
        }
        if ((X + 58) * ViewRoot.Scale < MapCamera.X)
        {
            Active = false;
            if (Mode == Departing)
                GameCanvas.ShowWaitingDefault();
        }
    }

    // The vehicle stands at the exit: the player is free, and the guide
    // (when it runs and the server is there) takes its next step.
    void Stop(PlayerCharacter p)
    {
        Direction = -1;
        Pace = 8;
        if (p != null)
        {
            p.SetActionState(0);
            p.Hidden = false;
        }
        MapCamera.LockHorizontal = false;
        MapCamera.TrackTarget();
        if (!GameCanvas.overlayMode || !ServerConnection.connected || GameCanvas.world == null)
            return;
        int kind = WorldController.CurrentMapId;
        if (kind == GuideOverlay.MapKindNine)
            NewGuide().StepScene9();
        else if (kind == GuideOverlay.MapKindRoom && Mode == Arriving)
            NewGuide().StepScene25(RoomScreen.GetInstance());
        else if (kind == GuideOverlay.MapKindArrival && GuideOverlay.Scene13Step < 8)
            NewGuide().StepScene13();
        else if (kind == GuideOverlay.MapKindCity && Mode == Arriving)
            NewGuide().StepScene23();
    }

    static GuideOverlay NewGuide()
    {
        var guide = new GuideOverlay();
        GameCanvas.overlayView = guide;
        return guide;
    }

    public void Paint(Graphics2D g)
    {
        if (VehicleImage == null)
            return;
        int s = ViewRoot.Scale;
        int bob = Speed > 1 && GameCanvas.frameCounter % 6 < 3 ? 1 : 0;
        g.DrawImage(VehicleImage, X * s, (Y + bob) * s, 17);
    }
}
