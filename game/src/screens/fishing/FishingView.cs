// The screen of the local player's fishing: it asks the server to start and
// to cast, keeps one line per fishing figure in the map screen's list, runs
// the timed key challenge when a fish bites and sends its answers, and
// follows every figure's fishing events. The map stays painted underneath.
public class FishingView : ViewBase
{
    public const int FishingPose = 2, CastPose = 13;
    public const string CastCaption = "Cast", LeaveCaption = "Leave", StopCaption = "Stop", BiteText = "A bite!",
                        MissText = "It got away", RecordTitle = "Catch";
    public static GameImage FloatImage;
    public static SpriteSheet SplashSheet;
    static FishingView instance;

    public Command castCommand, leaveCommand, stopCommand;
    public FishingLine line = new FishingLine();
    public GameImage[] keyImages;
    public sbyte[] enteredKeys;
    public int promptX, promptY, keyCount;
    public long keyStartTime;
    public short timeLimit;
    public int jerkTimer;
    public int padX, padY;

    public static FishingView GetInstance() { return instance ?? (instance = new FishingView()); }
    public static void ResetStatics() { instance = null; }

    public FishingView()
    {
        castCommand = new Command(CastCaption, 0, this);
        leaveCommand = new Command(LeaveCaption, 2, this);
        stopCommand = new Command(StopCaption, 1, this);
        middleCommand = castCommand;
    }

    static PlayerCharacter Me { get { return GameSetup.player; } }
    static ListWrapper Lines { get { return MapScreen.fishingLines; } }

    bool Challenging { get { return line != null && line.reeling && !line.landed && keyImages != null; } }

    public bool StartFishing(int x, int y)
    {
        int s = ViewRoot.Scale;
        padY = System.Math.Min(GameCanvas.canvasHeight / 2, GameCanvas.canvasHeight - 70 * s);
        padX = 60;
        int m = (GameCanvas.canvasWidth - 24 * WorldController.MapWidth) / 2;
        if (60 < m + 50 * s)
            padX = m + 50 * s;
        keyCount = 0;
        int tile = WorldController.TileAt(x, y);
        int right = tile < 0 ? -1 : tile + 1;
        int ground = right >= 0 && WorldController.GroundTiles != null && right < WorldController.GroundTiles.Length
                         ? WorldController.GroundTiles[right]
                         : -1;
        PlayerCharacter me = Me;
        if (ground == 100 || ground == 16 || ground == 13)
        {
            me.Facing = Actor.FacingRight;
            padX = GameCanvas.canvasWidth - padX;
        }
        else
            me.Facing = Actor.FacingLeft;
        me.StartTileActivity(x, y);
        FeatureServiceD.Request86();
        GameCanvas.ShowWaitingDefault();
        rightCommand = leaveCommand;
        GameCanvas.ClearPressedKeys();
        GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = false;
        return true;
    }

    public void OnStartReply(bool ok, string message)
    {
        if (!ok)
        {
            GameCanvas.popup.ShowOne(message ?? "", new Command(TextTables.okCaption, 4, this));
            return;
        }
        line.Reset();
        middleCommand = castCommand;
        Show();
        MapCamera.LookAhead = GameCanvas.canvasWidth / 3;
        GameCanvas.EndWaiting();
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case 0:
            if (Me.State != FishingPose && Me.State != CastPose)
                MapScreen.GetInstance().Show();
            FeatureServiceD.Request82();
            GameCanvas.ShowWaitingDefault();
            middleCommand = null;
            break;
        case 1:
            FeatureServiceD.Request85();
            GameCanvas.ShowWaitingDefault();
            break;
        case 2:
            LeaveFishing();
            FeatureServiceD.Request85();
            break;
        case 4: LeaveFishing(); break;
        }
    }

    public void LeaveFishing()
    {
        PlayerCharacter me = Me;
        me.X += me.Facing == Actor.FacingRight ? -18 : 18;
        me.Y -= 10;
        me.EndTileActivity();
        MapCamera.LookAhead = GameCanvas.canvasWidth / 10;
        Lines.RemoveElement(line);
        MapScreen.GetInstance().Show();
    }

    public static FishingLine FindLine(int actorId)
    {
        foreach (object each in Lines.ToArray())
        {
            var l = (FishingLine)each;
            if (l.owner != null && l.owner.Id == actorId)
                return l;
        }
        return null;
    }

    public void OnActorCast(int actorId)
    {
        PlayerCharacter actor = WorldController.FindPlayerById(actorId) ?? ListedPlayerById(actorId);
        if (actor == null)
            return;
        FishingLine old = FindLine(actorId);
        if (old != null)
            Lines.RemoveElement(old);
        var made = new FishingLine();
        if (actor == Me)
        {
            GameCanvas.EndWaiting();
            line = made;
        }
        Lines.AddElement(made);
        if (actor.State == FishingPose)
            made.Attach(actor);
        else if (actor != Me)
        {
            made.owner = actor;
            made.reattachPending = true;
        }
    }

    public void OnLineInProgress(int actorId, sbyte state)
    {
        PlayerCharacter actor = WorldController.FindPlayerById(actorId);
        if (actor == null || (actor.State != FishingPose && actor.State != CastPose))
            return;
        var made = new FishingLine();
        Lines.AddElement(made);
        made.Attach(actor);
        made.Throw();
        MapPoint end = made.points[made.segmentCount - 1];
        end.x = actor.X + 70 + 35 * (ViewRoot.Scale - 1) + GameMath.Random(25);
        end.y = actor.Y;
        made.settled = 1;
        made.castCounter = -1;
        made.SetPose(1);
        if (state == 2 || state == 3)
            made.reeling = true;
        if (state == 3)
        {
            made.landed = true;
            made.segmentLength = 2;
        }
    }

    // A bite on a line that has settled and is not reeling yet.
    public void OnBite(int actorId, short itemId, short limit, sbyte[][] images)
    {
        FishingLine l = FindLine(actorId);
        if (l == null || l.settled != 1 || !l.IsOwnerPosed || l.reeling)
            return;
        l.reeling = true;
        l.SetPose(0);
        l.owner.State = FishingPose;
        l.caughtItem = itemId;
        GameCanvas.AddOverlayEntryTimed(BiteText, l.owner.X, l.owner.Y - 60, -1, 1, -1);
        SoundBank.Play(0);
        if (l.owner != Me)
            return;
        keyStartTime = GameCanvas.CurrentTimeMillis();
        keyCount = 0;
        jerkTimer = 2;
        int n = images == null ? 0 : images.Length;
        keyImages = new GameImage[n];
        for (int i = 0; i < n; i++)
            keyImages[i] = GameImage.CreateFromData(ArrayUtil.CopyBytes(images[i]));
        enteredKeys = new sbyte[n];
        timeLimit = limit;
        MapPoint bob = l.drawn[l.segmentCount - 2];
        promptX = bob.x;
        promptY = bob.y - 30;
    }

    public override void Tick()
    {
        MapScreen.GetInstance().Tick();
        if (!Challenging)
            return;
        while (keyCount < keyImages.Length && GameCanvas.CurrentTimeMillis() - keyStartTime > timeLimit)
            RecordKey(0);
        if (Me.State == FishingPose && --jerkTimer < 0)
        {
            jerkTimer = 0;
            line.SetPose(1);
        }
    }

    public override void Update()
    {
        if (Challenging && GameCanvas.scene != null)
        {
            int code = GameCanvas.scene.HitDirectionPad(padX, padY);
            if (code != -1)
            {
                GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = false;
                RecordKey(code);
            }
        }
        base.Update();
    }

    public override void KeyPressed(int key)
    {
        if (!Challenging)
        {
            MapScreen.GetInstance().KeyPressed(key);
            return;
        }
        if (key == 50 || key == 52 || key == 54 || key == 56)
            GameCanvas.keyPressed[key - 48] = true;
    }

    public void RecordKey(int code)
    {
        keyStartTime = GameCanvas.CurrentTimeMillis();
        if (keyCount < enteredKeys.Length)
            enteredKeys[keyCount] = (sbyte)code;
        keyCount++;
        if (Me.State != FishingPose)
        {
            line.SetPose(0);
            jerkTimer = 2;
        }
        if (keyCount == enteredKeys.Length)
        {
            line.SetPose(0);
            line.landed = true;
            FeatureServiceD.Request84(true, enteredKeys);
            GameCanvas.ShowWaitingDefault();
        }
    }

    public void OnCatchResult(int actorId, short result)
    {
        FishingLine l = FindLine(actorId);
        if (l == null)
            return;
        if (!l.IsOwnerPosed)
        {
            Lines.RemoveElement(l);
            return;
        }
        if (result < 0)
            GameCanvas.AddOverlayEntryTimed(MissText, l.owner.X, l.owner.Y - 60, -1, 1, -1);
        else
            SoundBank.Play(1);
        l.caughtItem = result;
        l.landed = true;
        l.SetPose(0);
        if (l.owner == Me)
        {
            rightCommand = stopCommand;
            GameCanvas.EndWaiting();
        }
    }

    public void OnFishingEnded(int actorId)
    {
        if (Me != null && actorId == Me.Id)
        {
            middleCommand = castCommand;
            rightCommand = leaveCommand;
            GameCanvas.EndWaiting();
        }
        FishingLine l = FindLine(actorId);
        if (l == null)
            return;
        if (l.caughtItem > 0)
        {
            CachedImage image = CatalogueManagerA.GetImage((short)l.caughtItem);
            if (image != null && image.image != null)
                GameCanvas.AddOverlayEntryEx(1, l.owner.X, l.owner.Y - 50, -1, image.image, -1);
        }
        Lines.RemoveElement(l);
    }

    // A figure of the player list's rows, for a record asked from the list.
    static PlayerCharacter ListedPlayerById(int id)
    {
        ListWrapper rows = PlayerListView.entries;
        for (int i = 0; rows != null && i < rows.Size(); i++)
        {
            var row = rows.ElementAt(i) as PlayerCharacter;
            if (row != null && row.Id == id)
                return row;
        }
        return null;
    }

    public void ShowCatchRecord(int actorId, sbyte count, sbyte total, int score, short itemId)
    {
        GameCanvas.EndWaiting();
        PlayerCharacter actor = WorldController.FindPlayerById(actorId) ?? ListedPlayerById(actorId);
        if (actor == null)
            return;
        // One record: a page of the list screen, drawn whole.
        var page = new ListWrapper();
        page.AddElement(new CatchRecordEntry(actor, total, itemId, score, count));
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        list.Open(new[] { RecordTitle }, new ListWrapper[] { null }, page, null);
    }

    public override void Paint(Graphics2D g)
    {
        MapScreen.GetInstance().PaintScene(g);
        if (Challenging && keyCount < keyImages.Length && keyImages[keyCount] != null)
        {
            GameCanvas.ResetClipToView(g);
            g.Translate(-MapCamera.X, -MapCamera.Y);
            g.DrawImage(keyImages[keyCount], promptX, promptY * ViewRoot.Scale, 0);
            // The prompt stands on the map; the pad is tapped where it is on
            // the screen, so it is drawn there.
            g.Translate(MapCamera.X, MapCamera.Y);
        }
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawDirectionPad(g, padX, padY);
        base.Paint(g);
    }
}

// Another figure's catch record, a row of the list screen.
public class CatchRecordEntry : Command
{
    public PlayerCharacter actor;
    public sbyte total, count;
    public short itemId;
    public int score;

    public CatchRecordEntry(PlayerCharacter actor, sbyte total, short itemId, int score, sbyte count)
        : base("", new EmptyAction())
    {
        this.actor = actor;
        this.total = total;
        this.itemId = itemId;
        this.score = score;
        this.count = count;
    }

    public const string TitlePrefix = "Angler: ", CountPrefix = "Caught ", CountSeparator = " of ", CountClose = " today",
                        ScorePrefix = "Score: ", Footer = "Best catch:";

    // The record centred on the screen under the figure, the best catch's
    // picture last; the cell position is not used.
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale;
        GridScroller grid = GameCanvas.worldAgent;
        int cx = GameCanvas.canvasWidth / 2 - (grid == null ? 0 : grid.OriginX);
        int top = 10 * s + 30 * (s - 1);
        GameFont font = GameCanvas.fontLarge;
        int h = font == null ? 0 : font.Height();
        if (actor != null)
            actor.PaintAt(g, cx, top, false);
        if (font != null)
        {
            string name = actor == null ? "" : actor.Name ?? "";
            font.DrawString(g, TitlePrefix + name, cx, top + h, 2);
            font.DrawString(g, CountPrefix + count + CountSeparator + total + CountClose, cx, top + 2 * h, 2);
            font.DrawString(g, ScorePrefix + score.ToString(System.Globalization.CultureInfo.InvariantCulture), cx,
                            top + 3 * h, 2);
            font.DrawString(g, Footer, cx, top + 4 * h, 2);
        }
        if (itemId == -1)
            return;
        CachedImage picture = CatalogueManagerA.GetImage(itemId);
        if (picture != null && picture.image != null)
            g.DrawImage(picture.image, cx, top + 6 * h, 3);
    }
}
