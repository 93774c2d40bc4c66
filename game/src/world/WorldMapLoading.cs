// Entering a map: the lists emptied, the backdrop, decoration and ground
// images of the map loaded (again only when their style or the night flag
// changed), the map file read into the ground graphics and tile codes, map
// content made from special graphics, clouds and stars spawned and the local
// player put back. Map numbers count from 1; a map id is the number - 1.
using System;
using KavraEngine;

public partial class WorldController
{
    // The race map's number: its tiles are 12 pixels.
    public const int RaceMapNumber = 108;
    public const int HubMap = 24, ArenaMap = 19, CrowdMap = 107, OtherHubEntry = 53;
    public const string MapResource = "maps/map";
    public const string ExitLabel = "Exit", DoorLabel = "Enter", PlaceLabel = "Place", HostName = "Host";

    // Map height by map id (the width follows from the file's length).
    public static int MapHeightFor(int mapId)
    {
        switch (mapId)
        {
        case 9: case 11: case 13: return 8;
        case 10: return 9;
        case 17: return 6;
        case 18: return 10;
        case 19: return 13;
        case 20: case 57: case 58: case 59: case 62: case 63: case 64: case 100: case 101: case 103: case 104:
        case 108: case 109: return 11;
        case 21: case 25: return 7;
        case 60: case 61: case 65: return 5;
        case 107: return 16;
        default: return 8;
        }
    }

    // The map's backdrop colour pair: 1 sand, 2 grey, 0 the default colour.
    static int BackdropColourPairFor(int mapId)
    {
        switch (mapId)
        {
        case 17: case 25: return 1;
        case 9: case 11: case 13: case 21: return 2;
        default: return 0;
        }
    }

    public static bool IsNight(DateTime time) { return time.Hour >= 18 || time.Hour < 6; }

    public void EnterMap(int mapNumber)
    {
        int id = mapNumber - 1;
        if (mapNumber >= 15 && mapNumber <= 17)
            ViewRoot.Zoom = 1f;
        if (ServerConnection.connected)
        {
            GameCanvas.busyState = 0;
            GameCanvas.EndWaiting();
        }
        KeyboardInput.hideInputLine = true;
        PathStep = 0;
        SpecialMode = -1;
        ColumnLabelsFlag = false;
        TileSize = 24;
        NextTargetCommand.caption = NextTargetCaption;
        GameCanvas.canvasEffects.Clear();
        PlayerCharacter me = GameSetup.player;
        me.placedFlag = 0;
        ArrivalSequence.Active = false;
        MapCamera.LockHorizontal = false;
        me.State = Actor.StateIdle;
        ClearWorldLists();
        CurrentTarget = null;
        RoomScreen.selectedPlayer = null;
        NightMode = IsNight(LocalTime());
        LoadBackdrop(id);
        LoadDecorImages(mapNumber);
        if (DecorImages == null || id == CrowdMap)
            LoadGroundSheet(mapNumber);
        else
            GroundSheet = null;
        DataInput data = OpenMapData(mapNumber);
        ViewBase.mapBackgroundColour = ViewBase.defaultMapBackgroundColour;
        int width;
        if (data != null && !MapFits(data, MapHeightFor(id), out width))
        {
            RuntimeUtil.Log("WorldController: the file of map " + mapNumber + " does not make rows of " +
                            MapHeightFor(id) + "; it is ignored");
            data = null;
        }
        if (data != null)
        {
            MapHeight = (short)MapHeightFor(id);
            int pair = BackdropColourPairFor(id);
            int night = NightMode ? 1 : 0;
            if (pair == 1)
                ViewBase.mapBackgroundColour = ViewBase.sandBackgroundColours[night];
            else if (pair == 2)
                ViewBase.mapBackgroundColour = ViewBase.greyBackgroundColours[night];
        }
        LoadMapData(data, mapNumber, true);
        CurrentMapId = id;
        if (WeatherKind != -1 && id >= 0 && id < BackdropStyleByMap.Length && BackdropStyleByMap[id] != -1)
            GameCanvas.canvasEffects.Add(new MapEffect(WeatherKind, 0, 0));
        SpawnClouds();
        if (ServerConnection.connected && GameSetup.playerRecord != null)
            AddObject(me);
        if (GameCanvas.busyState == 0)
            GameCanvas.busyState = 1;
    }

    // The old entry point of the dispatcher and the connection events; the
    // flag asked for a first entry, which the canvas keeps itself.
    public void EnterMap(int mapNumber, int flag) { EnterMap(mapNumber); }

    static int Night() { return NightMode ? 1 : 0; }

    // A map image by its resource name; none when the data has no such image.
    static GameImage LoadMapImage(string name)
    {
        if (!(Resources.Load(name) is TextAsset))
            return null;
        return GameImage.CreateFromBytesResource(name);
    }

    public void LoadBackdrop(int mapId)
    {
        bool styled = mapId >= 0 && mapId < BackdropStyleByMap.Length && BackdropStyleByMap[mapId] != -1;
        if (mapId != CrowdMap && !styled)
        {
            LoadedBackdropStyle = -1;
            NearLayerImage = FarLayerImage = null;
            CloudImages = null;
            return;
        }
        if (NearLayerImage == null)
            LoadedBackdropStyle = -1;
        if (mapId != CrowdMap && LoadedBackdropStyle == BackdropStyleByMap[mapId] && LoadedSheetVariant == Night())
            return;
        int style = mapId == CrowdMap ? 0 : BackdropStyleByMap[mapId];
        LoadedBackdropStyle = style;
        string prefix = ImagePrefix();
        FarLayerImage = LoadMapImage(prefix + "backfar" + style + Night());
        NearLayerImage = LoadMapImage(prefix + "backnear" + style + Night());
        CloudImages = new GameImage[2];
        for (int i = 0; i < 2; i++)
            CloudImages[i] = LoadMapImage(prefix + "cloud" + i + Night());
        int s = Scale;
        switch (style)
        {
        case 0: FarLayerOffset = 20 * s; NearLayerBase = 2 * s; break;
        case 1: FarLayerOffset = 25 * s; NearLayerBase = 20 * s; break;
        case 2: FarLayerOffset = 10 * s; NearLayerBase = 15 * s; break;
        case 3:
            FarLayerOffset = NightMode ? 21 * s : 33 * s;
            NearLayerBase = NightMode ? 12 * s : 0;
            break;
        default: FarLayerOffset = NearLayerBase = 0; break;
        }
    }

    public void LoadDecorImages(int mapNumber)
    {
        DecorImages = null;
        string prefix = ImagePrefix() + "map" + mapNumber;
        var found = new GameImage[10];
        int count = 0;
        while (count < 10)
        {
            GameImage image = LoadMapImage(prefix + "deco" + count);
            if (image == null)
                break;
            found[count++] = image;
        }
        if (count > 0)
        {
            DecorImages = new GameImage[count];
            Array.Copy(found, DecorImages, count);
        }
        string[] parts = { "forea", "foreb", "forec" };
        for (int i = 0; i < 3; i++)
            ForegroundImages[i] = LoadMapImage(prefix + parts[i]);
    }

    public static void LoadGroundSheet(int mapNumber)
    {
        RuntimeUtil.Log("WorldController: ground sheet of map " + mapNumber);
        int s = Scale;
        // The race map keeps the sheet it finds but always has its small tiles,
        // whichever sheet was loaded before.
        if (mapNumber == RaceMapNumber)
        {
            TileSize = 12;
            LoadedSheetVariant = -1;
            NearLayerBase = 30 * s;
            FarLayerOffset = -30 * s;
            return;
        }
        if (LoadedSheetVariant == Night() && GroundSheet != null)
            return;
        LoadedSheetVariant = Night();
        string prefix = ImagePrefix();
        GameImage image;
        if (mapNumber == 20)
        {
            LoadedSheetVariant = -1;
            image = LoadMapImage(prefix + "groundhub");
        }
        else
        {
            sbyte[] head = ReadResource(prefix + "groundhead" + Night());
            sbyte[] tail = ReadResource(prefix + "groundtail");
            image = head == null || tail == null ? null : GameMath.ImageFromParts(head, tail);
        }
        GroundSheet = new SpriteSheet(image, TileSize * s, TileSize * s);
    }

    // The bytes of a data resource; none when it is missing.
    internal static sbyte[] ReadResource(string name)
    {
        if (!(Resources.Load(name) is TextAsset))
        {
            RuntimeUtil.Log("WorldController: the resource " + name + " is missing");
            return null;
        }
        DataInput input = DataInput.Open(name);
        var bytes = new sbyte[input.reader.Remaining];
        input.ReadFully(bytes);
        return bytes;
    }

    public static DataInput OpenMapData(int mapNumber)
    {
        string name = MapResource + mapNumber;
        if (!(Resources.Load(name) is TextAsset))
        {
            RuntimeUtil.Log("WorldController: no map file " + name);
            return null;
        }
        return DataInput.Open(name);
    }

    public static void SpawnStars()
    {
        StarList.RemoveAllElements();
        if (!NightMode || StarChance == 0 || WeatherKind != -1)
            return;
        int count = GameMath.Random(GameCanvas.canvasWidth / 10);
        int lift = CurrentMapId == 9 || CurrentMapId == 12 ? 98 : 38;
        for (int i = 0; i < count; i++)
        {
            int x = GameMath.Random(MapWidth * TileSize);
            int y = -(GameMath.Random(GameCanvas.viewHeight / 2) + lift);
            StarList.AddElement(new MapPoint(x, y, GameMath.Random(4)));
        }
    }

    int CloudLift()
    {
        int s = Scale;
        switch (LoadedBackdropStyle)
        {
        case 0: return -10 * s;
        case 2: return 5 * s;
        case 3: return 25 * s;
        default: return 0;
        }
    }

    static int CloudSpeed(int kind) { return kind == 1 ? 10 + GameMath.Random(30) : 30 + GameMath.Random(30); }

    static int ImageWidth(GameImage image) { return image == null ? 0 : image.width; }
    static int ImageHeight(GameImage image) { return image == null ? 0 : image.height; }

    public void SpawnClouds()
    {
        CloudPoints = null;
        if (FarLayerImage == null || NearLayerImage == null || CloudImages == null)
            return;
        CloudPoints = new MapPoint[6];
        int b = CloudLift();
        int nearWidth = NearLayerImage.width, nearHeight = NearLayerImage.height;
        for (int i = 0; i < CloudPoints.Length; i++)
        {
            int kind = GameMath.Random(2);
            int x = GameMath.Random(MapWidth * TileSize + nearWidth) * 100;
            int y = -(nearHeight / 2 + ImageHeight(CloudImages[kind]) + b + GameMath.Random(nearHeight / 2));
            var cloud = new MapPoint(x, y, kind);
            cloud.tag = (short)CloudSpeed(kind);
            CloudPoints[i] = cloud;
        }
    }

    public void DriftClouds()
    {
        if (CloudPoints == null || NearLayerImage == null || CloudImages == null)
            return;
        int nearWidth = NearLayerImage.width, nearHeight = NearLayerImage.height;
        foreach (MapPoint cloud in CloudPoints)
        {
            cloud.x -= cloud.tag;
            if (cloud.x / 100 >= -ImageWidth(CloudImages[cloud.z & 1]))
                continue;
            int b = CloudLift();
            int kind = GameMath.Random(2);
            cloud.z = kind;
            cloud.y = -(nearHeight / 2 + ImageHeight(CloudImages[kind]) + b + GameMath.Random(nearHeight / 2));
            cloud.tag = (short)CloudSpeed(kind);
            cloud.x = (MapWidth * TileSize + ImageWidth(CloudImages[kind]) + GameMath.Random(nearWidth)) * 100;
        }
    }

    // Markers and labels of the population pass.
    public static void AddMarker(int graphic, int x, int y, int code)
    {
        if (SpecialMode != -1)
            return;
        MapMarker marker = graphic < 0 ? new MapMarker(graphic, x, y, 0, 0) : new MapSpriteMarker(graphic, x, y, 0, 0);
        marker.actionCode = code;
        MarkerList.AddElement(marker);
    }

    public static void AddTileMarker(int graphic, int index, int code)
    {
        if (SpecialMode != -1)
            return;
        var marker = new MapSpriteMarker(graphic, TileLeft(index) + RunHalfLength(index, GroundTiles),
                                         TileTop(index) + TileSize - 4, 0, 0);
        marker.actionCode = code;
        MarkerList.AddElement(marker);
    }

    // Half the length in pixels of the run of equal values that starts at the
    // index, within its row.
    public static int RunHalfLength(int index, short[] grid)
    {
        return (RunEnd(index, grid) - index + 1) * TileSize / 2;
    }

    // The last tile of the run of equal values rightwards from the index, in its row.
    static int RunEnd(int index, short[] grid)
    {
        int end = index;
        int rowEnd = index - index % MapWidth + MapWidth - 1;
        while (end < rowEnd && end + 1 < grid.Length && grid[end + 1] == grid[index])
            end++;
        return end;
    }

    // The last tile of the run of equal values downwards from the index.
    static int RunEndDown(int index, short[] grid)
    {
        int end = index;
        while (end + MapWidth < grid.Length && grid[end + MapWidth] == grid[index])
            end += MapWidth;
        return end;
    }

    static short[] CodesAsGrid()
    {
        var grid = new short[TileCodes.Length];
        for (int i = 0; i < grid.Length; i++)
            grid[i] = TileCodes[i];
        return grid;
    }

    public static void AddLabel(string text, int x, int y) { AddLabelWithCode(text, x, y, -1); }

    public static void AddLabelWithCode(string text, int x, int y, int code)
    {
        if (!ServerConnection.connected)
            return;
        var label = new MapLabel(text, x, y);
        label.actionCode = code;
        MarkerList.AddElement(label);
    }

    public static void AddRunLabel(int index, bool skip, int kind)
    {
        if (skip)
            return;
        int T = TileSize, c = index % MapWidth, r = index / MapWidth;
        string text = kind == 1 ? ExitLabel : DoorLabel;
        int end = RunEnd(index, GroundTiles);
        if (end > index)
        {
            int y = r * T + (SpecialMode == -1 ? T / 2 : T) + (kind == 2 ? T / 2 : 0);
            AddLabel(text, c * T + (end - index + 1) * T / 2, y);
            return;
        }
        end = RunEndDown(index, GroundTiles);
        if (end > index)
            AddLabel(text, c * T + 3, r * T + ((end - index) / MapWidth + 1) * T / 2);
    }

    // The centre of a block of at least two equal tile codes starting at the
    // index, one tile off it; none when no such block starts there.
    public static MapPoint BlockCentre(int index)
    {
        int T = TileSize, c = index % MapWidth, r = index / MapWidth;
        short[] codes = CodesAsGrid();
        int end = RunEnd(index, codes);
        if (end > index)
        {
            int d = r >= MapHeight - 2 ? -T : T;
            return new MapPoint(c * T + (end - index + 1) * T / 2, r * T + T / 2 + d);
        }
        end = RunEndDown(index, codes);
        if (end > index)
        {
            int d = c == 0 ? T : -T;
            return new MapPoint(c * T + T / 2 + d, r * T + ((end - index) / MapWidth + 1) * T / 2);
        }
        return null;
    }

    public static void CopyNeighbourGround(int index, short[] grid)
    {
        if (index % MapWidth == 0)
        {
            if (index + 1 < grid.Length)
                grid[index] = grid[index + 1];
        }
        else
            grid[index] = grid[index - 1];
    }
}
