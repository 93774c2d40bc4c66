// The step-by-step guide for new players: a white box at the top of the
// screen it guides, paging its message with the next key, ended with the
// skip key after a confirmation, and pointing at map places (the camera
// goes there and a bobbing pointer stands on the spot). Each sequence (one
// per map kind, one for the first screen) has a step counter, its messages
// and its targets. Other screens advance a sequence once the player has
// done what the message asked; the box pages only within a message.
//
// The step counters are class statics shared by every overlay: a sequence
// often hands on to a new overlay, and a new overlay never restarts a
// sequence (only ResetStatics, a new run, does).
public class GuideOverlay : ViewRoot
{
    public const int PointerCode = -9;
    public const int PointerHeight = 20;
    public const string NextCaption = "Next", SkipQuestion = "Skip the guide?";
    public const int MapKindEnd = 100, MapKindHub = 24, MapKindRoom = 25, MapKindArrival = 13, MapKindNine = 9,
                     MapKindCity = 23, MapKindServer = 57;

    // The screen the overlay belongs to: it paints and takes keys only while
    // this is the current view.
    public static ViewRoot GuidedView;
    // The box is in front: soft keys shown and handled, direction keys held back.
    public static bool Active;
    // The final pointer of a sequence is shown.
    public static bool Waiting;
    public static int TextWidth;
    public static short[] TargetX, TargetY;
    public static byte[] ScreenGuideValues = GuideTexts.ScreenGuideValues;
    public static int ScreenGuideStep, Scene9Step, Scene13Step, Scene23Step, Scene24Step, Scene25Step, Scene57Step,
                      TextGuideStep;

    public string[][] Pages;
    public int BoxMargin = 10;
    public int BoxY, BoxHeight;
    public int Page;
    public byte FrameCounter;

    public static void ResetStatics()
    {
        GuidedView = null;
        Active = Waiting = false;
        TextWidth = 0;
        TargetX = TargetY = null;
        ScreenGuideValues = GuideTexts.ScreenGuideValues;
        ScreenGuideStep = Scene9Step = Scene13Step = Scene23Step = Scene24Step = Scene25Step = Scene57Step =
            TextGuideStep = 0;
    }

    public GuideOverlay()
    {
        Waiting = false;
        Active = true;
        BoxMargin = 10;
        Page = 0;
        middleCommand = new Command(NextCaption, new GuideNextAction());
        leftCommand = new Command(TextTables.cancelCaption, new GuideSkipAction());
        TextWidth = (int)ScreenScale.designWidth - 2 * BoxMargin - 100 * ViewRoot.Scale;
    }

    static int MapKind
    {
        get { return GameCanvas.world != null ? WorldController.CurrentMapId : -1; }
    }

    // A new message, from its first page.
    public void SetPages(string[] texts)
    {
        texts = texts ?? new string[0];
        GameFont font = GameCanvas.font3;
        Pages = new string[texts.Length][];
        for (int i = 0; i < texts.Length; i++)
            Pages[i] = font == null ? new[] { texts[i] ?? "" } : font.WrapToArray(texts[i] ?? "", System.Math.Max(1, TextWidth));
        Page = 0;
        LayOutBox();
        Active = true;
    }

    void LayOutBox()
    {
        int lines = Pages != null && Page < Pages.Length ? Pages[Page].Length : 0;
        int least = 2 * ViewRoot.FontHeightA + 2 * ViewRoot.Margin;
        BoxHeight = System.Math.Max(lines * ViewRoot.FontHeightA + 2 * ViewRoot.Margin, least);
        BoxY = 5;
    }

    int LastPage { get { return Pages == null ? 0 : Pages.Length - 1; } }

    // The next key: the next page, or the end of the message.
    public void Next()
    {
        int s = Scale;
        if (Page < LastPage)
        {
            Page += 1;
            Active = true;
            LayOutBox();
            bool last = Page == LastPage;
            if (MapKind == MapKindCity && Scene23Step == 1 && last && TargetX != null && TargetX.Length > 0)
            {
                CameraTo(TargetX[0] * s, 20 * s);
                AddPointer(TargetX[0], 50);
            }
            else if (MapKind == MapKindNine && Scene9Step == 1 && last)
            {
                StepScene9();
            }
            return;
        }
        MapCamera.FreeScroll = false;
        int kind = MapKind;
        if (kind == MapKindEnd)
        {
            GameCanvas.overlayView = null;
            return;
        }
        if (WorldMapView.Existing() != null && GameCanvas.currentScreen == WorldMapView.Existing() &&
            ScreenGuideStep == GuideTexts.ScreenGuide.Length)
        {
            StepScreenGuide();
            return;
        }
        if (kind == MapKindHub)
        {
            if (Scene24Step >= 3 && Scene24Step <= 6)
            {
                RemovePointers();
                var next = new GuideOverlay();
                GameCanvas.overlayView = next;
                next.StepScene24();
                Active = true;
                return;
            }
            if (Scene24Step == 7 && Active && !Waiting)
            {
                PointAt(HubScreen.OwnerNameTile.x + 77, 178);
                return;
            }
        }
        else if (kind == MapKindRoom)
        {
            if (Scene25Step == GuideTexts.Scene25.Length - 1)
                GameCanvas.overlayView = null;
        }
        else if (kind == MapKindArrival)
        {
            Page = 0;
            if (!Waiting)
            {
                StepScene13();
                return;
            }
        }
        BoxY = GameCanvas.viewTop + 5;
        Active = false;
    }

    // The final pointer of a sequence.
    public void PointAt(int x, int y)
    {
        int s = Scale;
        Waiting = true;
        RemovePointers();
        AddPointer(x, y);
        CameraTo(x * s, y * s);
        SetPages(new[] { GuideTexts.PointerText });
    }

    static void CameraTo(int x, int y)
    {
        MapCamera.ScrollTo(x, y);
        MapCamera.FreeScroll = true;
    }

    // ---- the pointers on the map

    static void AddPointer(int x, int y)
    {
        WorldController world = GameCanvas.world;
        if (world == null)
            return;
        WorldController.AddObject(new GuidePointer(x, y, PointerHeight));
        WorldController.SortObjects(WorldController.ObjectList);
    }

    // Every pointer leaves the map (two in a row included).
    public static void RemovePointers()
    {
        WorldController world = GameCanvas.world;
        if (world == null)
            return;
        for (int i = 0; i < WorldController.ObjectList.Size();)
        {
            var pointer = WorldController.ObjectList.ElementAt(i) as GuidePointer;
            if (pointer != null && pointer.Kind == 1 && pointer.Code == PointerCode)
                WorldController.RemoveObject(pointer);
            else
                i++;
        }
    }

    // ---- the sequences

    // One step of a sequence: its guided view and the message of the step.
    void Show(ViewRoot view, string[][] texts, int step)
    {
        GuidedView = view;
        if (step >= 0 && step < texts.Length)
            SetPages(texts[step]);
    }

    public void StepScreenGuide()
    {
        int k = ScreenGuideStep;
        if (k >= GuideTexts.ScreenGuide.Length)
        {
            GameCanvas.overlayView = null;
            GameCanvas.overlayMode = false;
            return;
        }
        Active = true;
        WorldMapView first = WorldMapView.Existing();
        if (k < 5 && k < ScreenGuideValues.Length && first != null)
            first.selectedPlace = ScreenGuideValues[k];
        Show(first, GuideTexts.ScreenGuide, k);
        ScreenGuideStep += 1;
    }

    public void StepScene9()
    {
        StepAlongRow(ref Scene9Step, GuideTexts.Scene9, new short[] { 180, 312, 720 }, 288);
    }

    public void StepScene23()
    {
        StepAlongRow(ref Scene23Step, GuideTexts.Scene23, new short[] { 865, 445, 95 }, 640);
    }

    // The room sequences of maps 9 and 23: a message, two pointers along the
    // row, then the final pointer.
    void StepAlongRow(ref int step, string[][] texts, short[] targets, int finalX)
    {
        int s = Scale, k = step;
        TargetX = targets;
        if (k == 3)
        {
            GuidedView = RoomScreen.GetInstance();
            PointAt(finalX, 150);
            step += 1;
            return;
        }
        if (k == 1 || k == 2)
        {
            CameraTo(TargetX[k] * s, 20 * s);
            AddPointer(TargetX[k], 50);
        }
        Show(RoomScreen.GetInstance(), texts, k);
        step += 1;
    }

    public void StepScene13()
    {
        int s = Scale, k = Scene13Step;
        string[][] texts = GuideTexts.Scene13;
        if (k == texts.Length)
        {
            GuidedView = RoomScreen.GetInstance();
            PointAt(170, 170);
            Scene13Step += 1;
            return;
        }
        if (k >= 1 && k <= 3)
        {
            TargetX = new short[] { 12, 480, 230 };
            TargetY = new short[] { 110, 110, 12 };
            CameraTo(TargetX[k - 1] * s, TargetY[k - 1] * s);
            AddPointer(TargetX[k - 1], TargetY[k - 1]);
        }
        else if (k >= 4)
        {
            MapCamera.FreeScroll = false;
        }
        Show(RoomScreen.GetInstance(), texts, k);
        Scene13Step += 1;
    }

    public void StepScene25(ViewBase view)
    {
        int s = Scale, k = Scene25Step;
        string[][] texts = GuideTexts.Scene25;
        if (k == 0)
        {
            TargetX = (short[])GuideTexts.Scene25TargetX.Clone();
            TargetY = (short[])GuideTexts.Scene25TargetY.Clone();
        }
        if (k == texts.Length)
        {
            GuidedView = view;
            PointAt(170, 150);
            Scene25Step += 1;
            return;
        }
        if (k == 1)
            RemovePointers();
        if (TargetX != null && TargetY != null && k < TargetX.Length && k < TargetY.Length)
        {
            AddPointer(TargetX[k], TargetY[k]);
            CameraTo(TargetX[k] * s, 20 * s);
        }
        Show(view, texts, k);
        Scene25Step += 1;
    }

    public void StepScene57(ViewBase view)
    {
        int s = Scale, k = Scene57Step;
        string[][] texts = GuideTexts.Scene57;
        if (k == texts.Length)
        {
            GuidedView = view;
            PointAt(180, 240);
            Scene57Step += 1;
            return;
        }
        if (k == 0)
        {
            TargetX = new short[] { 192 };
            AddPointer(TargetX[0] + 12, 135);
            MapCamera.ScrollTo(TargetX[0] + 12, 130 * s);
        }
        MapCamera.FreeScroll = true;
        Show(view, texts, k);
        Scene57Step += 1;
    }

    // What the server feature handler calls when the player arrives on map 57.
    public void Open(ViewBase view)
    {
        StepScene57(view);
    }

    public void StepScene24()
    {
        int s = Scale, k = Scene24Step;
        if (k == 0)
        {
            MapPoint pet = HubScreen.PetPosition();
            TargetX = new short[] { (short)(HubScreen.FirstBlockOriginX * WorldController.TileSize + 12),
                                    (short)(HubScreen.PenAnchor1.x + 12), (short)HubScreen.SpecialSpotX,
                                    (short)(pet == null ? 0 : pet.x), (short)(HubScreen.PenAnchor2.x + 12) };
            TargetY = (short[])GuideTexts.Scene24TargetY.Clone();
            TargetY[2] = (short)(HubScreen.SpecialSpotY + 15);
        }
        int i = k < 3 ? 0 : k <= 6 ? k - 2 : k;
        if (TargetX != null && TargetY != null && i < TargetX.Length && i < TargetY.Length)
        {
            if (k < 3 || k == 4 || k == 5)
                AddPointer(TargetX[i], TargetY[i]);
            CameraTo(TargetX[i] * s, 36 * s);
        }
        Show(HubScreen.GetInstance(), GuideTexts.Scene24, k);
        HubScreen.GetInstance().leftCommand = null;
        Scene24Step += 1;
    }

    public void StepTextGuide()
    {
        int k = TextGuideStep;
        if (k >= 0 && k < GuideTexts.TextGuide.Length)
            SetPages(GuideTexts.TextGuide[k]);
        TextGuideStep += 1;
    }

    // Reopens the hub sequence where it stood.
    public static void ResumeScene24()
    {
        int i = Scene24Step < 3 ? 0 : Scene24Step == 3 ? 1 : Scene24Step == 4 ? 2 : Scene24Step;
        if (TargetX == null || i >= TargetX.Length)
            return;
        var guide = new GuideOverlay();
        GameCanvas.overlayView = guide;
        guide.StepScene24();
    }

    // ---- the frame

    bool GuidesTheCurrentView
    {
        get { return GuidedView != null && GuidedView == GameCanvas.currentScreen; }
    }

    // Where the box ends on the screen while it is drawn over the current
    // view; 0 while it is not.
    public int BoxBottom
    {
        get
        {
            return GuidesTheCurrentView && GameCanvas.activeDialog == null && GameCanvas.secondaryView == null
                       ? GameCanvas.tickerHeight + BoxY + BoxHeight
                       : 0;
        }
    }

    public override void Update()
    {
        if (Active)
        {
            SceneContract scene = GameCanvas.scene;
            if (scene != null)
            {
                scene.TrackSoftKeyPress(leftCommand, middleCommand, rightCommand);
                scene.UpdateTopBar();
            }
            base.Update();
        }
        if (Active && GuidesTheCurrentView && GameCanvas.secondaryView == null && GameCanvas.activeDialog == null &&
            Pages != null)
        {
            GameCanvas.keyPressed[8] = GameCanvas.keyPressed[6] = GameCanvas.keyPressed[4] =
                GameCanvas.keyPressed[2] = false;
        }
    }

    public override void Paint(Graphics2D g)
    {
        if (!GuidesTheCurrentView || GameCanvas.activeDialog != null || GameCanvas.secondaryView != null)
            return;
        GameCanvas.ResetClipToView(g);
        g.Translate(0, GameCanvas.tickerHeight);
        int w = GameCanvas.canvasWidth - 2 * BoxMargin;
        if (Active || GameCanvas.frameCounter % 20 > 2)
        {
            SpeechBubble.DrawFrame(g, BoxMargin, BoxY, w, BoxHeight, 0xFFFFFF, 0xD4B886, 0);
            string[] lines = Pages != null && Page >= 0 && Page < Pages.Length ? Pages[Page] : null;
            GameFont font = GameCanvas.font3;
            if (lines != null && font != null)
            {
                int n = lines.Length, h = ViewRoot.FontHeightA;
                for (int i = 0; i < n; i++)
                    font.DrawString(g, lines[i], BoxMargin + w / 2,
                                    BoxY + BoxHeight / 2 - n * h / 2 + i * h - (n == 1 ? 2 : 0), 2);
            }
        }
        FrameCounter = (byte)((FrameCounter + 1) % 8);
        if (Active)
            base.Paint(g);
    }
}

// The guide's pointer on the map: it bobs over the spot it marks.
public class GuidePointer : Actor
{
    public int Code = GuideOverlay.PointerCode;

    public GuidePointer(int x, int y, int height)
    {
        X = x;
        Y = y;
        Kind = 1;
        Height = (short)height;
    }

    public override void Update() {}

    public override void Paint(Graphics2D g)
    {
        var guide = GameCanvas.overlayView as GuideOverlay;
        int bob = guide == null ? 0 : guide.FrameCounter / 2;
        int s = ViewRoot.Scale;
        g.SetColor(0xFF3030);
        g.FillRect(X * s - 3 * s, (Y - Height - bob) * s, 6 * s, 10 * s);
    }
}

public class GuideNextAction : ActionCallback
{
    public void Run()
    {
        var guide = GameCanvas.overlayView as GuideOverlay;
        if (guide != null)
            guide.Next();
    }
}

public class GuideSkipAction : ActionCallback
{
    public void Run()
    {
        GameCanvas.ShowConfirm(GuideOverlay.SkipQuestion, new GuideSkipConfirm());
    }
}

public class GuideSkipConfirm : ActionCallback
{
    public void Run()
    {
        GameCanvas.overlayMode = false;
        GameCanvas.overlayView = null;
        MapCamera.FreeScroll = false;
        RoomScreen.GetInstance().ResetCommands();
        GameCanvas.EndWaiting();
    }
}

// The guide's messages (one element per step, each a list of pages), its
// targets and the first screen's values: data of the game.
public static class GuideTexts
{
    public const string PointerText = "Tap here to go on.";
    public static readonly byte[] ScreenGuideValues = { 1, 2, 3, 4, 5 };
    public static readonly short[] Scene25TargetX = { 120, 260, 400, 540 };
    public static readonly short[] Scene25TargetY = { 140, 140, 120, 150 };
    public static readonly short[] Scene24TargetY = { 60, 90, 0, 120, 90 };

    static string[][] Steps(int count, string topic)
    {
        var steps = new string[count][];
        for (int i = 0; i < count; i++)
            steps[i] = new[] { topic + ": step " + (i + 1) + ".", "Tap next to go on." };
        return steps;
    }

    public static readonly string[][] ScreenGuide = Steps(6, "Welcome");
    public static readonly string[][] Scene9 = Steps(3, "The square");
    public static readonly string[][] Scene23 = Steps(3, "The city");
    public static readonly string[][] Scene13 = Steps(8, "The station");
    public static readonly string[][] Scene25 = Steps(4, "Your room");
    public static readonly string[][] Scene24 = Steps(8, "Your farm");
    public static readonly string[][] Scene57 = Steps(3, "The market");
    public static readonly string[][] TextGuide = Steps(3, "Chat");
}
