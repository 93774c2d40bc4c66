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
        int code = world == null ? -2 : world.TileCodeAt(x, y);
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
        return GameCanvas.world != null && GameCanvas.world.CurrentMapId == 24;
    }

    protected override ActionCallback SelectAction(Actor actor) { return new SelectActorActionB(actor); }

    // Drops the soft-key buttons too: until the next load no key is hit.
    public override void ReleaseTopBarImages()
    {
        images.buttonImages = null;
    }

    // This profile leaves the black fill out.
    public override void FillBlack(Graphics2D g, int x, int y, int width, int height) {}
}
