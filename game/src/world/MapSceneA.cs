// The display profile of screens above 640 x 480 pixels: the values and
// images at full size, the place names by cell code, and the soft keys'
// press tracking with its touched flag.
public class MapSceneA : DisplayProfile
{
    public static readonly ProfileValues Table = new ProfileValues {
        folderScale = 2, margin = 18, listRowHeight = 120, originX = 72, originY = 97,
        headerMin = 80, headerMax = int.MaxValue, topMargin = 64, softKeyWidth = 172, softKeyHeight = 58,
        anchorsAboveBottom = 0,
        dialogWidth = 510, dialogGapList = 10, dialogGapPlain = 30, dialogListBase = 50, dialogPlainHeight = 310,
        dialogRowInset = 40, dialogMetric = 20, dialogPartWidth = 230, dialogPartInset = 290, dialogRightEdge = 130,
        tabGap = 20, tabEndWidth = 24, tabHeight = 61, selectedTabTop = 69, tabContentLift = 30,
        selectedContentLift = 35, singleTabLift = 30, titleClipInset = 4, titleClipTop = 69,
        stripHeight = 0,
        fieldFrameWidth = 50, fieldFrameHeight = 56, iconFrame = 26, windowCorner = 40,
        tabEndsHeight = 61, selectedTabEndsHeight = 75,
        tapReach = 70, hubReach = 300, hubReachScaled = true, tapSide = 40, tapAbove = 60,
        padDistance = 80, checkBoxFrame = 43, checkCaptionX = 50, arrowPairGap = 0,
        statusIconGap = 38, statusSecondX = 100, statusSecondIcon = 140,
        sampleCell = 48, panelFrameWidth = 67, panelFrameHeight = 40, mapButtonWidth = 168, mapButtonHeight = 56,
        portraitWidth = 162, portraitHeight = 128, panelWidthMargin = 200, panelWidthMax = 900,
        panelHeightMargin = 100, panelHeightMax = int.MaxValue,
        bodyFrameWidth = 100, bodyFrameHeight = 96, smallFrameWidth = 22, smallFrameHeight = 20, markFrame = 18,
    };

    static readonly TopBarPlaces TopBar = new TopBarPlaces {
        backRoomX = 65, backRoomY = 35, backX = 45, backY = 41, offsetRoom = 140, offset = 100, menuY = 40,
        extraInset = 6, chatGap = 45, chatY = 40, rotateFromRight = 140, rotateY = 40, roomFromRight = 40,
        roomFirstY = 40, roomSecondY = 120,
    };

    public static ProfileImages images;
    public static string[] texts = new string[28];
    // Set by the first press on a soft key and never cleared: from then on
    // every frame with the pointer held runs the drag step.
    public bool softKeyTouched;

    protected override ProfileValues Values { get { return Table; } }
    protected override ProfileImages Images { get { return images; } }
    protected override TopBarPlaces Places { get { return TopBar; } }

    public MapSceneA()
    {
        SetUp();
    }

    // Loads the profile's images once for the process.
    public static void SetUp()
    {
        if (images != null)
            return;
        images = new ProfileImages();
        ViewRoot.SoftKeyHeight = Table.softKeyHeight;
        LoadImages(images, Table, TextTables.ImageFolder(2));
        LoadFrameStyle(images, TextTables.ImageFolder(2), 8);
        LoadTexts(texts, 0);
    }

    public static void ResetStatics()
    {
        images = null;
        texts = new string[28];
        DisplayProfile.ResetServices();
    }

    // ---- soft keys

    public override void TrackSoftKeyPress(Command left, Command middle, Command right)
    {
        SceneContract scene = GameCanvas.scene ?? this;
        if (GameCanvas.pointerPressedNow)
        {
            int k = scene.HitSoftKey(left, middle, right);
            if (k >= 0)
            {
                GameCanvas.pointerPressedNow = false;
                ViewRoot.SoftKeyPressed[k] = ViewRoot.Armed;
                softKeyTouched = true;
            }
        }
        if (softKeyTouched && GameCanvas.pointerDown)
        {
            int k = scene.HitSoftKey(left, middle, right);
            for (int i = 0; i < 3; i++)
                if (i != k && ViewRoot.SoftKeyPressed[i] != 0)
                    ViewRoot.SoftKeyPressed[i] = 0;
        }
    }

    // ---- texts

    public override void LoadTexts(int language) { LoadTexts(texts, language); }

    // The place names; language 0 keeps text 27 as it was.
    static readonly string[] PlaceNames = {
        "Square", "Harbour", "Market", "Road", "Mill", "Bakery", "Forge", "Well", "Tower", "Garden",
        "Bridge", "Chapel", "Stable", "Meadow", "Orchard", "Pond", "Library", "Gate", "Farm", "Barn",
        "Pen", "Coop", "Inn", "Hall", "Shore", "Field", "Workshop", "Lighthouse",
    };

    public static void LoadTexts(string[] into, int language)
    {
        int count = language == 0 ? System.Math.Min(27, into.Length) : into.Length;
        for (int i = 0; i < count && i < PlaceNames.Length; i++)
            into[i] = language == 0 ? PlaceNames[i] : PlaceNames[i] + "*";
    }

    public const string UnknownPlace = "Somewhere";

    public override string PlaceText(int x, int y)
    {
        WorldController world = GameCanvas.world;
        int code = world == null ? -2 : WorldController.TileCodeAtPixel(x, y);
        return PlaceTextFor(code, texts, false);
    }

    // The place name of a cell code; null for codes outside every range and
    // for texts and list entries the tables do not have.
    public static string PlaceTextFor(int code, string[] table, bool small)
    {
        if (code >= -125 && code <= -2)
            return UnknownPlace;
        string[] list = TextTables.placeList;
        switch (code)
        {
        case -1: return TextTables.placeTextA;
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 12: return Text(table, 3);
        case 9: return Text(table, 13);
        case 13: return Text(table, 7);
        case 14: case 15: case 16: return Text(table, code - 10);
        case 17: return Text(table, 9);
        case 18: return Text(table, 8);
        case 21: return Text(table, 24);
        case 24: return Text(table, 11);
        case 25: return Text(table, 10);
        case 27: case 29: case 56: case 83: return TextTables.placeTextB;
        case 28: return Text(table, 15);
        case 52: case 57: case 59: case 62: case 64: return Text(table, 2);
        case 53: return Text(table, 12);
        case 54: return Text(table, 23);
        case 55: return Text(table, 0);
        case 58: case 63: return Text(table, 14);
        case 68: case 69: case 70: return Text(table, 25);
        case 71: return Text(table, 26);
        case 72: return Text(list, 0);
        case 73: return Text(list, 1);
        case 74: return small ? Text(list, 2) : null;
        case 75: return small && list != null && list.Length == 4 ? Text(list, 3) : null;
        // The small profile points these past the list's end: no text.
        case 76: return small ? null : Text(list, 2);
        case 77: return small ? null : GameCanvas.languageFlag == 0 ? Text(list, 2) : Text(list, 0);
        case 78: return Text(table, 17);
        case 84: case 85: case 86: case 87: return Text(table, code - 66);
        case 89: return Text(table, 22);
        case 93: return Text(table, 16);
        case 107: return small ? null : Text(table, 27);
        case 108: case 109: return Text(table, 1);
        default: return null;
        }
    }

    static string Text(string[] list, int index)
    {
        return list != null && index >= 0 && index < list.Length ? list[index] : null;
    }
}
