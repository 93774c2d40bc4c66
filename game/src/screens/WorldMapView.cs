// The world map: a picture larger than the screen with a bobbing pin and a
// name for every place the player can travel to. Dragging scrolls it,
// a quick release flings it, a press on a pin selects its place and a tap on
// the selected pin runs the place command. Clouds drift over it. Built from
// the local layout resource by the map screen, or from the server's world
// map reply.
using System;

// One place of the world map, at a column and a row in cells.
public class WorldMapPlace
{
    public string name;
    public int column;
    public int row;
    // The place's code on a server map; 0 on the local map.
    public sbyte code;
    public short imageId;
    // Pin animation, 0 to 17; places start out of step.
    public int counter;

    public WorldMapPlace(string name, int column, int row, sbyte code, short imageId)
    {
        this.name = name;
        this.column = column;
        this.row = row;
        this.code = code;
        this.imageId = imageId;
        counter = GameMath.Random(9);
    }
}

public class WorldMapView : ViewBase
{
    public const int LocalColumns = 50, LocalRows = 26;
    public const sbyte PlaceMark = 69; // 'E'
    public const short FirstPlaceImage = 819;
    public const short PreloadedImage = 839;
    public const int PinWidth = 48, PinHeight = 56;
    public const int TapDistance = 20;
    public const int FlingFrames = 10;
    public const int PinPeriod = 18;
    public const int CloudCount = 7;
    public const int OpenSound = 85;
    public const int BannerFrames = 100;
    public const string LogPrefix = "WorldMapView: account offer for ";
    public const string OfferCaption = "Account offer";
    public const string SavedMessage = "Your account has been saved.";
    public static readonly string[] MenuCaptions = { "Account", "Password", "", "Requests", "Settings", "Log out" };

    public sbyte[] layout = new sbyte[0];
    public ListWrapper places = new ListWrapper();
    public ActionCallback frameAction;
    public GameImage[] cloudImages = new GameImage[2];
    public Command placeCommand;
    public sbyte columns = 1;
    public sbyte rows;
    public sbyte cellSize = 16;
    public int originX, originY;
    public int selectedPlace;
    public bool dragStarted;
    public bool selectionHidden;
    public int velocityY, velocityX;
    public float dragStartX, dragStartY;
    public bool pressed;
    public int sampleY, sampleX;
    public long sampleFrame = -1;
    public long frameCount;

    static WorldMapView instance;
    public static SpriteSheet tileSheet;
    public static SpriteSheet labelPointerSheet;
    public static GameImage markerImage, selectedMarkerImage;
    public static float targetX, targetY, scrollX, scrollY, accumX, accumY, maxScrollX, maxScrollY;
    public static bool localMap;
    public static bool notBuilt = true;
    public static ListWrapper clouds = new ListWrapper();
    public static SpriteSheet placePictures;
    // The banner plate the canvas draws while its banner countdown runs.
    public static SpriteSheet bannerSheet;
    public static string serverLabel = "";
    public static GameImage mapImage;
    public static ActionCallback pendingAction;
    public static bool pendingActionRun;

    public static WorldMapView GetInstance() { return instance ?? (instance = new WorldMapView()); }
    public static WorldMapView Existing() { return instance; }

    // Statics back to their first values (tests run many games in one process).
    public static void ResetStatics()
    {
        instance = null;
        tileSheet = labelPointerSheet = placePictures = bannerSheet = null;
        markerImage = selectedMarkerImage = mapImage = null;
        targetX = targetY = scrollX = scrollY = accumX = accumY = maxScrollX = maxScrollY = 0f;
        localMap = false;
        notBuilt = true;
        clouds = new ListWrapper();
        serverLabel = "";
        pendingAction = null;
        pendingActionRun = false;
    }

    static string Prefix { get { return TextTables.ImageFolder(GameCanvas.uiScale); } }
    static int S { get { return ViewRoot.Scale; } }

    public WorldMapView()
    {
        cellSize = 16;
        int s = S;
        labelPointerSheet = new SpriteSheet(GameImage.CreateFromBytesResource(Prefix + "labelpointer"), 13 * s, 11 * s);
        markerImage = GameImage.CreateFromBytesResource(Prefix + "worldpin");
        selectedMarkerImage = GameImage.CreateFromBytesResource(Prefix + "worldpinselected");
        bannerSheet = new SpriteSheet(GameImage.CreateFromBytesResource(Prefix + "banner"), 85 * s, 35 * s);
        for (int k = 0; k < 2; k++)
            cloudImages[k] = GameImage.CreateFromBytesResource(Prefix + "cloud" + k);
    }

    // The places of a local layout: every 'E' byte, in reading order, is a
    // place with its column and row; none when the layout has no whole row.
    public static ListWrapper PlacesFromLayout(sbyte[] layout, int columns, string[] names)
    {
        var list = new ListWrapper();
        if (layout == null || columns < 1)
            return list;
        int cells = layout.Length / columns * columns;
        for (int i = 0; i < cells; i++)
        {
            if (layout[i] != PlaceMark)
                continue;
            int n = list.Size();
            string name = names != null && n < names.Length ? names[n] : "";
            list.AddElement(new WorldMapPlace(name, i % columns, i / columns, 0, (short)(FirstPlaceImage + n)));
        }
        return list;
    }

    WorldMapPlace PlaceAt(int index)
    {
        return index >= 0 && index < places.Size() ? (WorldMapPlace)places.ElementAt(index) : null;
    }

    // Refused: a layout that is not a whole number of rows of at least one
    // column; the view keeps its content and the caller is told.
    public bool Init(SpriteSheet sheet, sbyte[] layout, ListWrapper places, int columns, int cellSize, Command placeCommand)
    {
        if (layout == null || places == null || columns < 1 || columns > sbyte.MaxValue || cellSize < 1 ||
            cellSize > sbyte.MaxValue || layout.Length / columns > sbyte.MaxValue)
        {
            RuntimeUtil.Log("WorldMapView: a world map layout of " + (layout == null ? 0 : layout.Length) +
                            " cells in " + columns + " columns is refused.");
            return false;
        }
        CatalogueManagerA.GetImage(PreloadedImage);
        if (GameSetup.player != null)
            GameSetup.player.placedFlag = 0;
        this.cellSize = (sbyte)cellSize;
        this.layout = layout;
        this.places = places;
        this.columns = (sbyte)columns;
        this.placeCommand = placeCommand;
        if (GameCanvas.uiScale == 0)
            middleCommand = placeCommand;
        rightCommand = null;
        rows = (sbyte)(layout.Length / columns);
        ComputeLayout();
        frameAction = null;
        clouds.RemoveAllElements();
        for (int i = 0; i < CloudCount; i++)
        {
            int x = columns * cellSize * i / 10 + 50;
            int y = GameMath.Random(10) * (rows * cellSize / 10) + 20;
            clouds.AddElement(new MapPoint(x, y, GameMath.Random(2)));
        }
        selectedPlace = 0;
        targetX = scrollX = scrollY = targetY = 0f;
        CentreOnSelected();
        if (localMap)
            placePictures = new SpriteSheet(GameImage.CreateFromBytesResource(Prefix + "worldplaces"), 40 * S, 40 * S);
        tileSheet = sheet;
        return true;
    }

    public void ComputeLayout()
    {
        int w = GameCanvas.canvasWidth, h = GameCanvas.canvasHeight;
        int mapW = columns * cellSize, mapH = rows * cellSize;
        originX = (w - mapW) / 2;
        int reserve = ViewRoot.SoftKeyBarOffset != 0 ? ViewRoot.SoftKeyBarOffset : GameCanvas.clipExtraHeight;
        originY = (h - reserve - mapH) / 2;
        if (originX < 0)
            originX = 0;
        if (originY < 0)
            originY = 0;
        maxScrollX = mapW - w;
        maxScrollY = mapH - h;
        if (maxScrollX < 0)
        {
            scrollX = 0f;
            maxScrollX = 0f;
        }
        if (maxScrollY < 0)
        {
            scrollY = 0f;
            maxScrollY = 0f;
        }
    }

    public static void ClampTarget()
    {
        targetY = Math.Max(0f, Math.Min(targetY, maxScrollY));
        targetX = Math.Max(0f, Math.Min(targetX, maxScrollX));
    }

    public void CentreOnSelected()
    {
        WorldMapPlace p = PlaceAt(selectedPlace);
        if (p == null)
            return;
        targetX = p.column * cellSize - GameCanvas.canvasWidth / 2;
        targetY = p.row * cellSize - GameCanvas.canvasHeight / 2;
        ClampTarget();
        if (GameCanvas.pinching)
        {
            scrollX = targetX;
            scrollY = targetY;
        }
    }

    public void Open()
    {
        GameCanvas.currentScreen = this;
        GameCanvas.EndWaiting();
        // A new player's first visit: the guide starts here and picks the place
        // it talks about.
        if (ServerConnection.connected && GameCanvas.firstEntry)
        {
            var guide = new GuideOverlay();
            GameCanvas.overlayView = guide;
            guide.StepScreenGuide();
        }
        if (GameCanvas.busyState == 0)
            GameCanvas.busyState = 1;
        OnZoomChanged();
        WorldController.CurrentMapId = -1;
        GameCanvas.canvasEffects.Clear();
        SoundBank.Play(OpenSound);
        GameCanvas.toastText = serverLabel;
        GameCanvas.toastCountdown = BannerFrames;
        MapScreen.returnMap = -1;
    }

    public override void Show()
    {
        GameCanvas.currentScreen = this;
        selectionHidden = true;
    }

    public override void OnZoomChanged()
    {
        ComputeLayout();
        CentreOnSelected();
    }

    // The pin box of a place in screen pixels: it stands on the cell's centre
    // and rises above it.
    public bool InPinBox(WorldMapPlace p, int x, int y)
    {
        int s = S;
        int left = (int)(originX + p.column * cellSize + cellSize / 2 - scrollX - (PinWidth * s) / 2f);
        int top = (int)(originY + p.row * cellSize + cellSize / 2 - scrollY - PinHeight * s);
        return x >= left && x < left + PinWidth * s && y >= top && y < top + PinHeight * s;
    }

    public override void Update()
    {
        frameCount += 1;
        base.Update();
        if (GameCanvas.IsPointerInRectActive(0, 0, GameCanvas.canvasWidth, GameCanvas.viewHeight))
        {
            int px = GameCanvas.pointerX, py = GameCanvas.pointerY;
            int dx = GameCanvas.pressX - px, dy = GameCanvas.pressY - py;
            if (GameCanvas.pointerPressedNow)
            {
                pressed = true;
                GameCanvas.pointerPressedNow = false;
                for (int i = 0; i < places.Size(); i++)
                {
                    if (!InPinBox(PlaceAt(i), px, py))
                        continue;
                    selectedPlace = i;
                    selectionHidden = false;
                    break;
                }
                return;
            }
            if (pressed && GameCanvas.pointerDown)
                Drag(px, py, dx, dy);
            else if (pressed && GameCanvas.pointerReleasedNow && Release(px, py, dx, dy))
                return;
        }
        if (frameAction != null)
            frameAction.Run();
    }

    void Drag(int px, int py, int dx, int dy)
    {
        if (Math.Abs(dx) >= TapDistance && Math.Abs(dy) >= TapDistance)
            selectionHidden = true;
        if (GameCanvas.frameCounter % 3 == 0)
        {
            sampleY = py;
            sampleX = px;
            sampleFrame = frameCount;
        }
        velocityY = velocityX = 0;
        if (!dragStarted)
        {
            dragStarted = true;
            dragStartX = scrollX;
            dragStartY = scrollY;
        }
        targetY = dragStartY + dy;
        targetX = dragStartX + dx;
        ClampTarget();
        scrollY = targetY;
        scrollX = targetX;
    }

    // True when the release was a tap on the selected pin (the place command ran).
    bool Release(int px, int py, int dx, int dy)
    {
        long elapsed = frameCount - sampleFrame;
        // A release in the sample's own frame has no speed to measure.
        if (sampleFrame >= 0 && elapsed > 0 && elapsed < FlingFrames)
        {
            if (targetY >= 0 && targetY < maxScrollY)
                velocityY = (int)((sampleY - py) / elapsed) * 10;
            if (targetX >= 0 && targetX < maxScrollX)
                velocityX = (int)((sampleX - px) / elapsed) * 10;
        }
        sampleFrame = -1;
        dragStarted = false;
        pressed = false;
        if (Math.Abs(dx) >= TapDistance || Math.Abs(dy) >= TapDistance)
            return false;
        WorldMapPlace p = PlaceAt(selectedPlace);
        if (p == null || !InPinBox(p, px, py) || placeCommand == null)
            return false;
        placeCommand.Execute();
        return true;
    }

    public override void Tick()
    {
        for (int i = 0; i < places.Size(); i++)
        {
            if (i == selectedPlace)
                continue;
            WorldMapPlace p = PlaceAt(i);
            p.counter = (p.counter + 1) % PinPeriod;
        }
        FlingAxis(ref velocityY, ref scrollY, ref targetY, maxScrollY);
        FlingAxis(ref velocityX, ref scrollX, ref targetX, maxScrollX);
        if (!GameCanvas.pinching)
        {
            Ease(ref scrollY, targetY, ref accumY);
            Ease(ref scrollX, targetX, ref accumX);
        }
        FinalClamp(ref scrollY, ref targetY, maxScrollY);
        FinalClamp(ref scrollX, ref targetX, maxScrollX);
        MoveClouds();
    }

    static void FlingAxis(ref int velocity, ref float scroll, ref float target, float max)
    {
        if (velocity != 0)
        {
            if (scroll < 0 || scroll > max)
            {
                velocity -= velocity / 4;
                scroll += velocity / 20;
                if (velocity / 10 <= 1)
                    velocity = 0;
            }
            scroll += velocity / 20;
            target = scroll;
            velocity -= velocity / 20;
            if (velocity / 10 == 0)
                velocity = 0;
        }
        if (scroll < 0)
        {
            target = 0;
            velocity = 0;
        }
        else if (scroll > max)
        {
            target = max;
            velocity = 0;
        }
    }

    // A quarter of the gap per frame, the fraction kept in sixteenths.
    static void Ease(ref float scroll, float target, ref float accum)
    {
        if (scroll == target)
            return;
        int carry = (int)accum, step;
        scroll += FlingScroller.EaseMove((int)(target - scroll), ref carry, out step);
        accum = carry;
    }

    static void FinalClamp(ref float scroll, ref float target, float max)
    {
        if (target < 0 || scroll < 0)
            target = scroll = 0;
        if (target > max || scroll > max)
            target = scroll = max;
    }

    void MoveClouds()
    {
        int extra = GameCanvas.frameCounter % 5 == 1 ? 1 : 0;
        for (int i = 0; i < clouds.Size(); i++)
        {
            var cloud = (MapPoint)clouds.ElementAt(i);
            cloud.x -= cloud.z + extra;
            if (cloud.x >= -originX - 50)
                continue;
            cloud.x = originX + GameMath.Random(4) * 50 + columns * cellSize;
            cloud.y = GameMath.Random(10) * (rows * cellSize / 10) + 10;
            cloud.z = GameMath.Random(2);
        }
    }

    public override void Paint(Graphics2D g)
    {
        PaintScene(g);
        GameCanvas.ResetClipToView(g);
        if (!(GuideOverlay.Active && GameCanvas.overlayView != null))
            base.Paint(g);
    }

    public override void PaintScene(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        int ox = originX - (int)scrollX, oy = originY - (int)scrollY;
        g.Translate(ox, oy);
        try
        {
            PaintMap(g);
        }
        finally
        {
            g.Translate(-ox, -oy);
        }
    }

    void PaintMap(Graphics2D g)
    {
        int s = S;
        // The picture is the local map's: a server map that came after it is
        // drawn from its own tiles, not hidden under the picture.
        if (localMap && mapImage != null && mapImage.width > 0)
            g.DrawImage(mapImage, 0, 0, Graphics2D.AnchorLeft | Graphics2D.AnchorTop);
        else if (tileSheet != null)
        {
            for (int i = 0; i < layout.Length; i++)
            {
                if (layout[i] >= 0)
                    tileSheet.DrawIndexed(layout[i], i % columns * cellSize, i / columns * cellSize,
                                          Graphics2D.AnchorLeft | Graphics2D.AnchorTop, g);
            }
        }
        const int bottomCentre = Graphics2D.AnchorCenterX | Graphics2D.AnchorBottom;
        for (int i = 0; i < places.Size(); i++)
        {
            WorldMapPlace p = PlaceAt(i);
            int cx = p.column * cellSize + cellSize / 2, top = p.row * cellSize;
            if (i != selectedPlace || selectionHidden)
            {
                DrawImage(g, markerImage, cx, top - p.counter / 3, bottomCentre);
                continue;
            }
            DrawImage(g, selectedMarkerImage, cx, top, bottomCentre);
            if (localMap)
            {
                if (placePictures != null)
                    placePictures.DrawFrame(i, cx, top - 12 * s, 0, bottomCentre, g);
            }
            else
                CatalogueManagerA.DrawIcon(g, p.imageId, cx, top - 12 * s, bottomCentre);
        }
        PaintPlaceNames(g);
        PaintClouds(g);
    }

    static void DrawImage(Graphics2D g, GameImage image, int x, int y, int anchor)
    {
        if (image != null)
            g.DrawImage(image, x, y, anchor);
    }

    // Names stay on screen even when their place is scrolled out of view.
    public void PaintPlaceNames(Graphics2D g)
    {
        GameFont font = GameCanvas.font1;
        if (font == null)
            return;
        for (int i = 0; i < places.Size(); i++)
        {
            WorldMapPlace p = PlaceAt(i);
            float y = p.row * cellSize;
            if (y < scrollY + 50)
                y = scrollY + 50;
            if (y > scrollY + GameCanvas.canvasHeight - 20)
                y = scrollY + GameCanvas.canvasHeight - 20;
            float x = p.column * cellSize;
            if (x < scrollX + 20)
                x = scrollX + 20;
            if (x > scrollX + GameCanvas.canvasWidth - 47)
                x = scrollX + GameCanvas.canvasWidth - 47;
            int lift = (i == selectedPlace && !selectionHidden ? 70 : 35) * S;
            font.DrawString(g, p.name, (int)x + 10, (int)y - lift - p.counter / 6, 2);
        }
    }

    public void PaintClouds(Graphics2D g)
    {
        for (int i = 0; i < clouds.Size(); i++)
        {
            var cloud = (MapPoint)clouds.ElementAt(i);
            if (cloud.x > scrollX - 30 && cloud.x < scrollX + 30 + GameCanvas.canvasWidth && cloud.y > scrollY - 20 &&
                cloud.y < scrollY + 20 + GameCanvas.viewHeight && cloud.z >= 0 && cloud.z < cloudImages.Length)
                DrawImage(g, cloudImages[cloud.z], cloud.x, cloud.y, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
        }
    }

    public override void OnCommandId(sbyte id)
    {
        if (id != 1)
            return;
        MapScreen.GetInstance().Show();
        placePictures = null;
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case 0: RequestService.GetInstance().RequestMinus55(6, ""); break;
        case 1: MapScreen.GetInstance().OpenPasswordDialog(); break;
        case 3: RequestService.GetInstance().RequestMinus55(3, ""); break;
        case 4: OptionsDialog.GetInstance().Show(); break;
        case 5:
            MapScreen.GetInstance().LogOut();
            ServerChoiceScreen.GetInstance().Show();
            break;
        }
    }

    public override void OnHudButton()
    {
        if (GuideOverlay.Active && GameCanvas.overlayView != null)
            return;
        var list = new System.Collections.Generic.List<Command>();
        if (pendingAction != null)
            list.Add(new Command(OfferCaption, pendingAction));
        list.Add(MenuCommand(0));
        if (pendingAction == null)
            list.Add(MenuCommand(1));
        list.Add(MenuCommand(3));
        list.Add(MenuCommand(4));
        list.Add(MenuCommand(5));
        if (GameCanvas.currentScreen != ListScreen.GetInstance())
            ListWindow.GetInstance().ShowList(list);
    }

    Command MenuCommand(int id) { return new Command(MenuCaptions[id], (sbyte)id, this); }

    public override void Refresh()
    {
        if (!localMap && GameCanvas.currentScreen != ServerChoiceScreen.Existing())
        {
            MapScreen.GetInstance().Show();
            placePictures = null;
        }
        else
            MapScreen.GetInstance().ConfirmLogOut();
    }

    // The server's account offer (reply -25): kept for the menu, or, for
    // kind 2, the account stored in the login record.
    public void SetAccountOffer(sbyte kind, string text, string name, string password)
    {
        RuntimeUtil.Log(LogPrefix + name);
        switch (kind)
        {
        case 0: pendingAction = new AccountOfferConfirmAction(text); break;
        case 1: pendingAction = new AccountOfferMessageAction(text); break;
        case 2:
            LoginView.GetInstance().SetAccount(name, password);
            GameCanvas.ShowMessage(SavedMessage);
            pendingAction = null;
            break;
        }
    }
}
