// A figure of the race mini-game: it plays a script the server decided in
// advance (one duration and one horizontal speed per segment), shows a
// short effect when a segment of speed 2 or 5 begins and a dust cloud when
// it stops, and takes the race's next finishing place when its script ends.
public class RaceRunner : Actor
{
    public const sbyte NotFinished = 10;
    public const short BoostSpeed = 2, DashSpeed = 5;
    public const sbyte EffectTicks = 20;

    public short[] Durations;
    public short[] Speeds;
    public sbyte ListedValue;
    public sbyte Segment;
    public sbyte FinishPlace = NotFinished;
    public sbyte BoostTimer = -1;
    public sbyte DashTimer = -1;
    public sbyte DashFrame;
    public sbyte DustFrame = 6;
    public short ImageId;
    public short ListedIcon;
    public int Number;
    public int MarkerBob;

    // The right end of the race map, past which the runner stops changing.
    public static int MapEnd()
    {
        WorldController world = GameCanvas.world;
        return world == null ? int.MaxValue : (WorldController.MapWidth + 1) * WorldController.TileSize;
    }

    public override void Update()
    {
        DashFrame = (sbyte)((DashFrame + 1) % 10);
        if (DustFrame < 9)
            DustFrame += 1;
        MarkerBob = (MarkerBob + 1) % 6;
        Frame = (Frame + 1) % 24;
        if (X >= MapEnd())
            return;
        bool started = RaceScreen.StartSignal <= 0;
        if (Durations != null && Speeds != null && Segment < Durations.Length && Segment < Speeds.Length && started)
        {
            short speed = Speeds[Segment];
            X += speed;
            State = speed == 0 ? (sbyte)2 : (sbyte)1;
            Durations[Segment] -= 1;
            if (Durations[Segment] <= 0)
            {
                Segment += 1;
                if (Segment < Speeds.Length)
                {
                    short next = Speeds[Segment];
                    if (DustFrame == 9 && next == 0)
                        DustFrame = 0;
                    else if (BoostTimer == -1 && next == BoostSpeed)
                        BoostTimer = EffectTicks;
                    else if (DashTimer == -1 && next == DashSpeed)
                        DashTimer = EffectTicks;
                }
            }
        }
        else
        {
            State = 0;
            if (Speeds != null && Speeds.Length > 0 && started)
                X += Speeds[Speeds.Length - 1];
            if (FinishPlace == NotFinished && Durations != null && Segment >= Durations.Length)
            {
                FinishPlace = RaceScreen.NextPlace;
                RaceScreen.NextPlace += 1;
            }
        }
        if (BoostTimer >= 0)
            BoostTimer -= 1;
        if (DashTimer >= 0)
            DashTimer -= 1;
    }

    public override void Paint(Graphics2D g)
    {
        CachedImage cached = CatalogueManagerA.GetImage(ImageId);
        if (cached == null || cached.lastUse == -1 || cached.image == null)
            return;
        GameImage img = cached.image;
        int s = ViewRoot.Scale;
        int w = img.width, h = img.height / 5;
        int x = X * s, y = Y * s;
        g.DrawRegion(img, 0, FrameRow() * h, w, h, 0, x, y, 1 | 32);
        if (RaceScreen.ShowNumbers && Number > 0 && GameCanvas.fontC10 != null)
            GameCanvas.fontC10.DrawString(g, Number.ToString(System.Globalization.CultureInfo.InvariantCulture),
                                          x - w / 2 - 12 * s, y - ViewRoot.FontHeightA / 2 - s, 1);
        if (BoostTimer >= 0 && RaceScreen.BoostImage != null)
            g.DrawImage(RaceScreen.BoostImage, x + w / 2, y - h, 32 | 1);
        if (DustFrame < 9)
            DrawAt(g, At(RaceScreen.DustImages, DustFrame / 3), x, y, 3);
        if (DashTimer >= 0)
        {
            DrawAt(g, RaceScreen.DashImage, x + w / 2, y - h, 32 | 1);
            DrawAt(g, At(RaceScreen.DashTrailImages, DashFrame / 2), x - w / 2, y, 3);
        }
        if (Id == RaceScreen.FollowedId)
            DrawAt(g, RoomScreen.OwnMarkerImage, x, y - h - MarkerBob / 2 - 10 * s, 3);
    }

    // The strip row of the state and frame; 0 where the table has none.
    public int FrameRow()
    {
        sbyte[][] rows = RaceScreen.FrameRows;
        if (rows == null || State < 0 || State >= rows.Length || rows[State] == null)
            return 0;
        int i = Frame / 2;
        int row = i < rows[State].Length ? rows[State][i] : 0;
        return row < 0 || row > 4 ? 0 : row;
    }

    static GameImage At(GameImage[] images, int i)
    {
        return images != null && i >= 0 && i < images.Length ? images[i] : null;
    }

    static void DrawAt(Graphics2D g, GameImage image, int x, int y, int anchor)
    {
        if (image != null)
            g.DrawImage(image, x, y, anchor);
    }
}
