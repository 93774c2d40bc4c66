// The display profile of screens of at most 640 x 480 pixels: the large
// profile's algorithms at about half size, over its own images and value
// table, with its own press and drag order, hit boxes, text field and tab
// positions.
public class MapSceneB : DisplayProfile
{
    public static readonly ProfileValues Table = new ProfileValues {
        folderScale = 1, margin = 5, listRowHeight = 60, originX = 36, originY = 49,
        headerMin = 50, headerMax = 70, topMargin = 40, softKeyWidth = 86, softKeyHeight = 29,
        anchorsAboveBottom = 36,
        dialogWidth = 255, dialogGapList = 5, dialogGapPlain = 15, dialogListBase = 25, dialogPlainHeight = 155,
        dialogRowInset = 20, dialogMetric = 10, dialogPartWidth = 115, dialogPartInset = 145, dialogRightEdge = 65,
        tabGap = 10, tabEndWidth = 12, tabHeight = 35, selectedTabTop = 40, tabContentLift = 17,
        selectedContentLift = 19, singleTabLift = 17, titleClipInset = 2, titleClipTop = 36,
        stripHeight = 40,
        fieldFrameWidth = 25, fieldFrameHeight = 28, iconFrame = 13, windowCorner = 20,
        tabEndsHeight = 35, selectedTabEndsHeight = 42,
        tapReach = 35, hubReach = 300, hubReachScaled = false, tapSide = 20, tapAbove = 30,
        padDistance = 40, checkBoxFrame = 22, checkCaptionX = 25, arrowPairGap = 5,
        statusIconGap = 19, statusSecondX = 50, statusSecondIcon = 70,
        sampleCell = 24, panelFrameWidth = 32, panelFrameHeight = 20, mapButtonWidth = 84, mapButtonHeight = 28,
        portraitWidth = 81, portraitHeight = 64, panelWidthMargin = 100, panelWidthMax = 600,
        panelHeightMargin = 50, panelHeightMax = 400,
        bodyFrameWidth = 50, bodyFrameHeight = 48, smallFrameWidth = 11, smallFrameHeight = 10, markFrame = 9,
    };

    public static ProfileImages images;
    public static string[] texts = new string[27];

    protected override ProfileValues Values { get { return Table; } }
    protected override ProfileImages Images { get { return images; } }

    public MapSceneB()
    {
        SetUp();
    }

    public static void SetUp()
    {
        if (images != null)
            return;
        images = new ProfileImages();
        ViewRoot.SoftKeyHeight = Table.softKeyHeight;
        LoadImages(images, Table, TextTables.ImageFolder(1));
        // Seven pieces: the eighth (the bottom-right corner) is missing and
        // its place stays empty.
        LoadFrameStyle(images, TextTables.ImageFolder(1), 7);
        LoadPlaceTexts(0);
    }

    public override void LoadTexts(int language)
    {
        RuntimeUtil.Log("MapSceneB: place texts of language " + language);
        LoadPlaceTexts(language);
    }

    // Both languages set all 27 texts; language 0 has its own first text.
    static void LoadPlaceTexts(int language)
    {
        MapSceneA.LoadTexts(texts, 1);
        if (language == 0)
        {
            MapSceneA.LoadTexts(texts, 0);
            texts[0] = "Plaza";
        }
    }

    public static void ResetStatics()
    {
        images = null;
        texts = new string[27];
    }

    public override string PlaceText(int x, int y)
    {
        WorldController world = GameCanvas.world;
        int code = world == null ? -2 : WorldController.TileCodeAtPixel(x, y);
        return MapSceneA.PlaceTextFor(code, texts, true);
    }

    // Every key, in its slot or at its own position, is the standard key's size.
    protected override bool SoftKeyContainsPointer(int k, Command key)
    {
        if (key.x == -1)
            return StandardSlotContains(k);
        return PointerIn(key.x - ViewBase.ButtonWidth / 2, key.y, ViewBase.ButtonWidth, ViewRoot.SoftKeyHeight);
    }

    // The drag step first, then the press; no touched flag, so a key dragged
    // off onto empty screen stays armed.
    public override void TrackSoftKeyPress(Command left, Command middle, Command right)
    {
        SceneContract scene = GameCanvas.scene ?? this;
        if (GameCanvas.pointerDown)
        {
            int k = scene.HitSoftKey(left, middle, right);
            if (k >= 0)
                for (int i = 0; i < 3; i++)
                    if (i != k)
                        ViewRoot.SoftKeyPressed[i] = 0;
        }
        if (GameCanvas.pointerPressedNow)
        {
            int k = scene.HitSoftKey(left, middle, right);
            Command[] keys = { left, middle, right };
            if (k >= 0 && keys[k] != null)
            {
                GameCanvas.pointerPressedNow = false;
                ViewRoot.SoftKeyPressed[k] = ViewRoot.Armed;
            }
        }
    }

    // ---- painters that differ

    protected override void DrawFieldBody(Graphics2D g, int x, int y, int w, int h, int fw)
    {
        Fill(g, 0xFFFFFF, x + fw, y + 1, w - 2 * fw, h - 2);
        Fill(g, FieldLineColour, x + fw, y, w - 2 * fw, 1);
        Fill(g, FieldLineColour, x + fw, y + h - 1, w - 2 * fw, 1);
    }

    protected override int FieldIconX(int x, int w) { return x + w - 10; }
    protected override void FieldClip(Graphics2D g, int x, int y, int w, int h) { g.SetClip(x + 2, y + 1, w - 4, h - 2); }
    protected override int HintInset() { return 3; }
    protected override int HintLift() { return 2; }
    protected override int TextInset() { return 0; }
    protected override int CaretInset() { return 0; }
    protected override int CaretTop() { return 6; }

    protected override int TabCentre(TabBarState t, int i, int p) { return t.x + 12 + i * p + p / 2; }

    protected override void DrawTabClose(Graphics2D g, TabBarState t, int bottom)
    {
        if (!t.flat)
            g.DrawImage(At(images.closePairA, t.closeFrame), t.x + t.width, bottom - 3, 3);
        else
            g.DrawImage(At(images.closePairB, t.closeFrame), t.x + t.width - 30, bottom - 18, 3);
    }

    protected override void DrawFramedClose(Graphics2D g, GameImage close, int x, int y, int w)
    {
        g.DrawImage(close, x + w, y - 3, 3);
    }

    protected override bool ReloadsTopBar() { return true; }

    // The hub is the map of kind 24, whatever view is current.
    protected override bool OnHub()
    {
        return GameCanvas.world != null && WorldController.CurrentMapId == 24;
    }

    protected override ActionCallback SelectAction(Actor actor) { return new SelectActorActionB(actor); }

    // Drops both room pairs and the soft-key buttons too: until the next
    // load no key is hit.
    public override void ReleaseTopBarImages()
    {
        base.ReleaseTopBarImages();
        images.topBarButtons[6] = images.topBarButtons[7] = null;
        images.buttonImages = null;
    }

    static readonly TopBarPlaces TopBar = new TopBarPlaces {
        backRoomX = 33, backRoomY = 18, backX = 23, backY = 18, offsetRoom = 70, offset = 50, menuY = 18,
        extraInset = 3, chatGap = 23, chatY = 18, rotateFromRight = 70, rotateY = 20, roomFromRight = 20,
        roomFirstY = 20, roomSecondY = 60,
    };

    protected override TopBarPlaces Places { get { return TopBar; } }

    protected override int[] TopBarRect(int button, bool drag)
    {
        int y = GameCanvas.tickerHeight, w = GameCanvas.canvasWidth;
        switch (button)
        {
        case BackButton: return new[] { 0, 0, TopBarConditions.OnRoomScreen ? 65 : 45, y + 35 };
        case MenuButton: return new[] { 45, 0, 40, y + 35 };
        case ChatButton: return new[] { 50 + (images.topBarIcons[0] == null ? 0 : images.topBarIcons[0].width) + 3, 0, 39, y + 35 };
        case RoomButtonA: return new[] { w - 40, y, 40, 40 };
        case RoomButtonB: return new[] { w - 40, y + 40, 40, 40 };
        default: return new[] { w - 95, y - 5, 50, 50 };
        }
    }

    protected override bool LogsBackButton() { return false; }
    protected override bool LogsMiddleKey() { return false; }
    protected override int CentredIconLift() { return 0; }

    // Keys at their own place are centred on their box; the slots sit 2
    // lower with the caption 1 lower.
    protected override void PressedKeyPlace(int k, Command key, out int x, out int y, out int textY)
    {
        int bw = WidgetPanel.ButtonWidth, bh = WidgetPanel.ButtonHeight, w = GameCanvas.canvasWidth;
        if (key.x != -1)
        {
            x = key.x + bw / 2;
            y = textY = key.y + bh / 2;
            return;
        }
        x = k == 0 ? bw / 2 + 4 : k == 1 ? w / 2 : w - bw / 2 - 4;
        y = GameCanvas.canvasHeight - bh / 2 + 2;
        textY = GameCanvas.canvasHeight - bh / 2 + 1;
    }

    // Measured up from the view height less the soft-key bar offset.
    protected override void ExtendedTables(int v, int w, int c, int v2, int m1, int m2, int fh)
    {
        int o = ViewRoot.SoftKeyBarOffset;
        ExtendedViewAnchors.TableC = Points(c, m2 / 2, 0, m1 / 2, v2 / 2, 0, c, v - o - m2, 0, w - m1 / 2, v2 / 2, 0);
        ExtendedViewAnchors.TableD = Points(c, 0, 0, m1 / 4, v2 / 2, 0, c, v - o - m2 / 2, 0, w - m1 / 4, v2 / 2, 0);
        ExtendedViewAnchors.TableE = Points(c, m2 + 2, 2, m1 / 4 + m1 / 2 + 5, v2 / 2 - 10, 0,
                                            c, v - o - m2 - m2 / 2 - fh - 1, 2, w - m1 - 5, v2 / 2 - 10, 1);
    }

    // Loads only while no portrait sheet is there.
    public override void LoadViewImages(int style)
    {
        if (ExtendedViewAnchors.PortraitSheet != null)
            return;
        base.LoadViewImages(style);
    }

    // The map buttons are 40 high whatever the strip; seven frame pieces.
    protected override int MapButtonHeight(GameImage strip) { return 40; }

    protected override void LoadMapFrames(ProfileImages im, string folder) { LoadFrameStyle(im, folder, 7); }

    public override void DrawWidgetPanel(Graphics2D g, int argument, int mode)
    {
        int c = WidgetPanelFrame.Width / 2, t = WidgetPanelFrame.TabRowHeight, f = ViewRoot.FontHeightA;
        Fill(g, PanelColour, 4, t + 20 + f / 2 + 15, WidgetPanelFrame.Width - 8, 50);
        DrawPanelTabs(g, mode, c - 21, c + 21, t + 20);
        GameFont font = GameCanvas.font3;
        DrawText(font, g, WidgetPanelFrame.Captions[0], c - 22, t + 20 - f / 2, 2);
        DrawText(font, g, WidgetPanelFrame.Captions[1], c + 21, t + 20 - f / 2, 2);
        IWidgetPanelOwner owner = WidgetPanelFrame.Owner;
        int l = owner == null ? 0 : owner.LeftHighlight, r = owner == null ? 0 : owner.RightHighlight;
        g.DrawImage(At(images.arrows[l > 0 ? 1 : 0], 2), c - 45 - l / 2, t + f / 2 + 60, 3);
        g.DrawImage(At(images.arrows[r > 0 ? 1 : 0], 3), c + 45 + r / 2, t + f / 2 + 60, 3);
        PlayerCharacter player = GameSetup.player;
        if (player != null)
        {
            player.PaintAt(g, c + 1, t + 87, false);
            DrawText(GameCanvas.fontLarge, g, TextTables.PanelNameLabel + player.Name, c, t + 100, 2);
            DrawText(GameCanvas.fontLarge, g, TextTables.PanelAmountLabel + player.AmountText, c, t + 115, 2);
        }
        GameCanvas.ResetClipToView(g);
        g.SetColor(0x000000);
    }

    protected override int[][] PanelBoxes(int centre, int top)
    {
        int y = top + 20 + ViewRoot.FontHeightA / 2 + 15;
        return new[] {
            new[] { centre - 42, top + 5, 40, 30 }, new[] { centre, top + 5, 40, 30 },
            new[] { centre - 65, y, 40, 50 }, new[] { centre + 25, y, 40, 50 },
        };
    }

    // This profile leaves the black fill out.
    public override void FillBlack(Graphics2D g, int x, int y, int width, int height) {}
}
