// The player's room: a small tile map of 24-pixel tiles, the items placed on
// it and its visitors. Every room reply is checked whole before the room
// changes; a reply that does not fit is logged and the room stays as it was.
using System;
using System.Collections;
using KavraEngine;

public partial class RoomScreen : ViewBase, TextReceiver
{
    public const int Tile = 24;
    public const string ButtonImageName = "roombuttons";
    public const int ShowSound = 83;
    public const sbyte FreeFloor = 80, Covered = 88, DoorTile = 21, TypeOne = 79, TypeTwo = 67, FixedMark = 111,
                       MarkedMark = 112;
    public const string TileSetRecordName = "roomtiles";

    public static short wallThreshold;
    public static bool editActive, moveMode, placeMode, floorMode;

    public ListWrapper items;
    public TextIntsRecord[] floorOffers;
    public MapPoint entrance;
    public short tileSetVersion = -1;
    public GameImage tileSetImage;
    public short[] savedTiles;
    public sbyte roomNumber = -1;
    public int ownerId;
    public short fixedItemId = 69, markedItemId = 68;
    public int takenIndex = -1, takenEntryIndex = -1;
    public Command applyFloorCommand, finishFloorCommand, idleCommand, flipCommand, menuCommand;
    public SpriteSheet buttonSheet;
    public MapPoint moveOrigin;
    public string catalogueGroup = "";
    public ListWrapper secondList, firstList;
    public int listArgA;
    public sbyte listArgB;
    // The player's world-map position before a room; the world keeps it here.
    public int worldReturnX, worldReturnY;

    public static RoomScreen current;
    static RoomScreen singleton;

    public static RoomScreen GetInstance() { return singleton ?? (singleton = new RoomScreen()); }
    public static RoomScreen Existing() { return singleton; }

    // A new game starts without a room: no screen, no modes, no tile set.
    public static void ResetStatics()
    {
        singleton = current = null;
        wallThreshold = 0;
        editActive = moveMode = placeMode = floorMode = deferredRoom = false;
        PendingDoor = -1;
        EntryOf = id => CatalogueManagerA.FindInList((short)id);
        ItemImage = DefaultItemImage;
    }

    RoomScreen()
    {
        applyFloorCommand = new Command(TextTables.roomApplyFloorCaption, (sbyte)0);
        finishFloorCommand = new Command(TextTables.roomFinishFloorCaption, (sbyte)1);
        idleCommand = new Command(TextTables.roomIdleCaption, (sbyte)2);
        menuCommand = new Command(TextTables.roomMenuCaption, new RoomMenuAction(this));
        int side = 25 * RoomScale;
        GameImage buttons = null;
        try
        {
            buttons = GameImage.CreateFromBytesResource(TextTables.ImageFolder(GameCanvas.uiScale == 2 ? 2 : 1) +
                                                        ButtonImageName);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        if (buttons != null)
            buttonSheet = new SpriteSheet(buttons, side, side);
        flipCommand = new Command(TextTables.roomFlipCaption, (sbyte)16, this);
    }

    static int RoomScale { get { return Math.Max(1, ViewRoot.Scale); } }

    // Catalogue entry fields of a room item, in the order the map catalogue
    // carries them: image id, type, second price, draw offsets, first price
    // (kept as milliseconds by the catalogue, so whole units here), kind.
    public static short ImageIdOf(MapArea e) { return e == null ? (short)-1 : e.firstNumber; }
    public static int FirstPriceOf(MapArea e) { return e == null || e.duration < 0 ? 0 : e.duration / 1000; }
    public static int SecondPriceOf(MapArea e) { return e == null ? 0 : e.thirdNumber; }

    // The catalogue entry of a placed item, by its id; null when the
    // catalogue has none (the item then covers only its own tile; an entry
    // covers its footprint's tiles only).
    public static Func<int, MapArea> EntryOf = id => CatalogueManagerA.FindInList((short)id);

    // The entry's type is its second number, its kind (0 not offered, 1, 2,
    // 4) its state byte.
    static int TypeOf(MapArea e) { return e == null ? 0 : e.secondNumber; }
    static int KindOf(MapArea e) { return e == null ? 0 : e.state; }

    // Frames of the tile-set image: tiles stacked vertically.
    public int TileFrames
    {
        get
        {
            int side = Tile * RoomScale;
            return tileSetImage == null ? 0 : tileSetImage.height / side;
        }
    }

    // Throws when the room's tiles are no layout: width at least 1 and a
    // whole number of rows.
    public static void CheckLayout(short[] tiles, int width)
    {
        if (tiles == null || width < 1 || tiles.Length == 0 || tiles.Length % width != 0 || tiles.Length / width > short.MaxValue)
            throw new BadPayloadException("a room of " + (tiles == null ? 0 : tiles.Length) + " tiles is not " +
                                          width + " tiles wide.");
    }

    // The room reply. Throws (and changes nothing) when the layout does not fit.
    public void LoadRoom(sbyte room, int owner, short[] tiles, int width, ArrayList newItems, ArrayList visitors)
    {
        CheckLayout(tiles, width);
        CallJournal.Record("RoomScreen.LoadRoom", room, owner, tiles.Length, width, newItems.Count,
                           visitors == null ? 0 : visitors.Count);
        roomNumber = room;
        ownerId = owner;
        items = new ListWrapper();
        foreach (object o in newItems)
            items.AddElement(o);
        int height = tiles.Length / width;
        // The room is a map of its own tiles: the tile size and the camera's
        // target a map before left (the race map's small tiles, a racer)
        // would place it off the view.
        WorldController.TileSize = Tile;
        WorldController.MapWidth = (short)width;
        WorldController.MapHeight = (short)height;
        WorldController.GroundTiles = tiles;
        var flags = new sbyte[tiles.Length];
        WorldController.TileCodes = flags;
        int frames = TileFrames, doors = 0, firstDoor = -1;
        for (int x = 0; x < width; x++)
        {
            for (int y = 0; y < height; y++)
                flags[y * width + x] = tiles[y * width + x] < wallThreshold ? FreeFloor : Covered;
            int bottom = (height - 1) * width + x;
            if (frames > 0 && tiles[bottom] == frames - 1)
            {
                tiles[bottom] = height > 1 ? tiles[bottom - width] : (short)-1;
                flags[bottom] = DoorTile;
                if (doors++ == 0)
                    firstDoor = Tile * x;
            }
        }
        entrance = new MapPoint { x = firstDoor + doors * Tile / 2, y = height * Tile - 30 };
        PendingDoor = -1;
        PlayerCharacter player = GameSetup.player;
        if (player != null)
        {
            player.SetPosition(entrance.x, entrance.y);
            Actor shown = WorldController.FindObjectById(player.Id);
            if (shown != null && shown != player)
                shown.SetPosition(entrance.x, entrance.y);
        }
        if (player != null)
            MapCamera.Target = player;
        MapCamera.CenterOnTarget(roomNumber + 70);
        if (tileSetImage != null)
        {
            int side = Tile * RoomScale;
            WorldController.GroundSheet = new SpriteSheet(tileSetImage, side, side);
        }
        for (int i = 0; visitors != null && i < visitors.Count; i++)
        {
            var visitor = visitors[i] as Actor;
            if (visitor == null)
                continue;
            visitor.TargetX = visitor.X;
            visitor.TargetY = visitor.Y;
            if (player == null || visitor.Id != player.Id)
                WorldController.AddObject(visitor);
        }
        PlaceUnplaced();
        for (int i = 0; i < items.Size(); i++)
        {
            var item = (MapDecoration)items.ElementAt(i);
            if (IsBelowWall(item))
                item.y++;
            MarkFootprint(item);
        }
        Show();
        GameCanvas.EndWaiting();
        float zoom = ViewZoom;
        int mapPixels = width * Tile * RoomScale;
        if (GameCanvas.canvasWidth >= mapPixels * zoom)
            MapCamera.X = MapCamera.TargetX = (GameCanvas.canvasWidth - mapPixels * zoom) * -0.5f;
    }

    // The world's door that waits to be entered (-1 none).
    public static int PendingDoor = -1;

    // The room becomes the current view; its menu is the left soft key.
    public override void Show()
    {
        GameCanvas.currentScreen = this;
        current = this;
        if (leftCommand == null && !editActive)
            leftCommand = menuCommand;
        if (SoundBank.table != null && SoundBank.table.ContainsKey(ShowSound))
            SoundBank.PlayMusic(ShowSound);
    }

    public void ResetCamera() { MapCamera.CenterOnTarget(roomNumber + 70); }

    // Back goes to the map screen.
    public void OnBack() { MapScreen.GetInstance().Show(); }

    // The chat entry's text goes to the map screen's chat.
    public override void OnTextEntered(string text) { MapScreen.GetInstance().SubmitChat(text); }

    public override void KeyPressed(int key) { TextInputScreen.GetInstance().ApplyKeyboardText(key, this); }

    // Items that came without a position go to the first free floor tile;
    // with none free, to where the previous one went. The server is told
    // either way.
    void PlaceUnplaced()
    {
        int lastX = 0, lastY = 0;
        sbyte[] flags = WorldController.TileCodes;
        int width = WorldController.MapWidth;
        for (int i = 0; i < items.Size(); i++)
        {
            var item = (MapDecoration)items.ElementAt(i);
            if (item.x != 0 || item.y != 0)
                continue;
            int free = Array.IndexOf(flags, FreeFloor);
            if (free >= 0)
            {
                lastX = free % width * Tile;
                lastY = free / width * Tile;
            }
            item.x = item.targetX = lastX;
            item.y = item.targetY = lastY;
            MarkFootprint(item);
            FeatureServiceA.RequestMinus71((short)item.KindId, 0, 0, (sbyte)(lastX / Tile), (sbyte)(lastY / Tile),
                                           item.state);
        }
    }

    static bool TileAt(int tx, int ty, out int index)
    {
        index = ty * WorldController.MapWidth + tx;
        return tx >= 0 && ty >= 0 && tx < WorldController.MapWidth && ty < WorldController.MapHeight &&
               WorldController.GroundTiles != null && index < WorldController.GroundTiles.Length;
    }

    public bool IsBelowWall(MapDecoration item)
    {
        int k = KindOf(EntryOf(item.KindId));
        if (k == 2 || k == 4)
            return false;
        int above, own;
        if (!TileAt(item.x / Tile, item.y / Tile - 1, out above) || !TileAt(item.x / Tile, item.y / Tile, out own))
            return false;
        short[] t = WorldController.GroundTiles;
        return t[above] >= wallThreshold && t[own] < wallThreshold;
    }

    sbyte LetterOf(MapArea e, int id)
    {
        if (id == markedItemId)
            return MarkedMark;
        if (id == fixedItemId)
            return FixedMark;
        int type = TypeOf(e);
        return type == 1 ? TypeOne : type == 2 ? TypeTwo : Covered;
    }

    // Footprint cells outside the map are skipped.
    void WriteFootprint(MapDecoration item, sbyte letter)
    {
        MapArea e = EntryOf(item.KindId);
        if (WorldController.TileCodes == null)
            return;
        int tx = item.x / Tile, ty = item.y / Tile, index;
        if (e == null)
        {
            if (TileAt(tx, ty, out index))
                WorldController.TileCodes[index] = letter;
            return;
        }
        for (int i = 0; i < e.points.Size(); i++)
        {
            var p = (MapPoint)e.points.ElementAt(i);
            if (TileAt(tx + p.x, ty + p.y, out index))
                WorldController.TileCodes[index] = letter;
        }
    }

    public void MarkFootprint(MapDecoration item) { WriteFootprint(item, LetterOf(EntryOf(item.KindId), item.KindId)); }

    // Frees the item's tiles unless another item stands on its tile; returns
    // how many items stand there, the item included.
    public int FreeFootprint(MapDecoration item)
    {
        int count = 0;
        for (int i = 0; i < items.Size(); i++)
        {
            var other = (MapDecoration)items.ElementAt(i);
            if (other.x / Tile == item.x / Tile && other.y / Tile == item.y / Tile)
                count++;
        }
        if (count == 1)
            WriteFootprint(item, FreeFloor);
        return count;
    }

    // One step of the items' glide toward their targets: half the gap, then
    // a snap once within a pixel.
    public void GlideItems()
    {
        if (items == null || takenIndex != -1)
            return;
        for (int i = 0; i < items.Size(); i++)
        {
            var item = (MapDecoration)items.ElementAt(i);
            if (Math.Abs(item.x - item.targetX) > 1 || Math.Abs(item.y - item.targetY) > 1)
            {
                item.x += (item.targetX - item.x) / 2;
                item.y += (item.targetY - item.y) / 2;
            }
            else
            {
                item.x = item.targetX;
                item.y = item.targetY;
            }
        }
    }

    public void OnItemAdded(MapDecoration item)
    {
        CallJournal.Record("RoomScreen.OnItemAdded", item.KindId, item.x, item.y);
        if (items == null)
            items = new ListWrapper();
        if (IsBelowWall(item))
            item.y++;
        items.AddElement(item);
        MarkFootprint(item);
    }

    public MapDecoration FindItemAt(int id, int tx, int ty)
    {
        for (int i = 0; items != null && i < items.Size(); i++)
        {
            var item = (MapDecoration)items.ElementAt(i);
            if (item.KindId == id && item.x / Tile == tx && item.y / Tile == ty)
                return item;
        }
        return null;
    }

    public void OnItemRemoved(MapDecoration probe)
    {
        CallJournal.Record("RoomScreen.OnItemRemoved", probe.KindId, probe.x, probe.y);
        MapDecoration item = FindItemAt(probe.KindId, probe.x, probe.y);
        if (item != null)
        {
            FreeFootprint(item);
            items.RemoveElement(item);
        }
        WorldHandler.Install();
        GameCanvas.EndWaiting();
    }

    public void OnFloorReply(short status, string text)
    {
        CallJournal.Record("RoomScreen.OnFloorReply", status, text);
        GameCanvas.EndWaiting();
        if (status == 0)
        {
            GameCanvas.popup.ShowTwo(text, new Command(TextTables.roomFloorConfirmCaption, (sbyte)50),
                                     new Command(TextTables.roomFloorCancelCaption, (sbyte)51));
            return;
        }
        GameCanvas.ShowMessage(text);
        if (status == 2 && savedTiles != null && WorldController.GroundTiles != null &&
            savedTiles.Length == WorldController.GroundTiles.Length)
            WorldController.GroundTiles = savedTiles;
        savedTiles = null;
        WorldHandler.Install();
        PlayerCharacter me = GameSetup.player;
        if (me != null && entrance != null)
            me.SetPosition(entrance.x, entrance.y);
        MapCamera.CenterOnTarget(roomNumber + 70);
    }

    public void OnFloorOffers(TextIntsRecord[] offers)
    {
        CallJournal.Record("RoomScreen.OnFloorOffers", (object)offers);
        floorOffers = offers;
        ShowFloorOffers();
        GameCanvas.EndWaiting();
    }

    // The tile-set record: version (16-bit), threshold (16-bit), image bytes.
    public static sbyte[] EncodeTileSet(short version, short threshold, sbyte[] image)
    {
        var bytes = new sbyte[4 + image.Length];
        bytes[0] = (sbyte)(version >> 8);
        bytes[1] = (sbyte)version;
        bytes[2] = (sbyte)(threshold >> 8);
        bytes[3] = (sbyte)threshold;
        Array.Copy(image, 0, bytes, 4, image.Length);
        return bytes;
    }

    // False (nothing read) for a record shorter than its header.
    public static bool DecodeTileSet(sbyte[] record, out short version, out short threshold, out sbyte[] image)
    {
        version = threshold = 0;
        image = null;
        if (record == null || record.Length < 4)
            return false;
        version = (short)(((byte)record[0] << 8) | (byte)record[1]);
        threshold = (short)(((byte)record[2] << 8) | (byte)record[3]);
        image = new sbyte[record.Length - 4];
        Array.Copy(record, 4, image, 0, image.Length);
        return true;
    }

    static GameImage ImageOf(sbyte[] bytes)
    {
        var data = new byte[bytes.Length];
        Buffer.BlockCopy(bytes, 0, data, 0, bytes.Length);
        return GameImage.CreateFromEncoded(data);
    }

    // A tile set that does not decode keeps the old one and is not saved.
    public void OnTileSet(sbyte[] bytes, short threshold)
    {
        CallJournal.Record("RoomScreen.OnTileSet", bytes, threshold);
        GameImage image = null;
        try
        {
            image = bytes.Length == 0 ? null : ImageOf(bytes);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        if (image == null || image.height <= 0)
        {
            Debug.LogError("RoomScreen: the room's tile set does not decode; the old one is kept.");
            GameCanvas.EndWaiting();
            return;
        }
        wallThreshold = threshold;
        tileSetImage = image;
        try
        {
            RecordStore.SaveRecord(TileSetRecordName, EncodeTileSet(tileSetVersion, threshold, bytes));
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        if (MapScreen.pendingRoomOwner != -1)
        {
            FeatureServiceA.RequestMinus65(MapScreen.pendingRoomOwner);
            MapScreen.pendingRoomOwner = -1;
        }
        else
        {
            GameCanvas.EndWaiting();
        }
    }

    // True when the tile set of this version is held or was read from the
    // record; else the server is asked for it.
    public bool EnsureTileSet(short version)
    {
        if (tileSetImage != null)
            return true;
        if (LoadTileSetRecord(version) && tileSetVersion == version)
            return true;
        tileSetVersion = version;
        FeatureServiceA.RequestMinus73();
        return false;
    }

    // Reads the stored tile set; false when there is none or it does not
    // decode (the old set stays).
    public bool LoadTileSetRecord(short version)
    {
        try
        {
            sbyte[] record = RecordStore.LoadRecord(TileSetRecordName);
            short storedVersion, threshold;
            sbyte[] image;
            if (record == null || !DecodeTileSet(record, out storedVersion, out threshold, out image))
                return false;
            GameImage decoded = image.Length == 0 ? null : ImageOf(image);
            if (decoded == null || decoded.height <= 0)
                return false;
            tileSetVersion = storedVersion;
            wallThreshold = threshold;
            tileSetImage = decoded;
            return true;
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
            return false;
        }
    }

    // Reply -67: flag 0 enters a room (the tile set first); else the room
    // numbers of players, then the people of the room.
    public void OnRoomState(sbyte flag, sbyte room, short version, ArrayList players)
    {
        CallJournal.Record("RoomScreen.OnRoomState", flag, room, version, players == null ? 0 : players.Count);
        PlayerCharacter me = GameSetup.player;
        if (flag != 0)
        {
            for (int i = 0; players != null && i < players.Count; i++)
            {
                var pair = (PlayerCharacter)players[i];
                PlayerCharacter shown = WorldController.FindPlayerById(pair.id);
                if (shown != null)
                    shown.SeatValue = pair.SeatValue;
                PlayerCharacter contact = PlayerListView.FindContact(pair.id);
                if (contact != null)
                    contact.SeatValue = pair.SeatValue;
            }
            GameCanvas.EndWaiting();
            ShowRoomPeople();
            return;
        }
        if (me != null)
            me.SeatValue = room;
        MapScreen.GetInstance().Show();
        if (!EnsureTileSet(version))
        {
            deferredRoom = true;
            return;
        }
        if (MapScreen.pendingRoomOwner == -1)
        {
            deferredRoom = true;
            GameCanvas.EndWaiting();
            return;
        }
        FeatureServiceA.RequestMinus65(MapScreen.pendingRoomOwner);
        MapScreen.pendingRoomOwner = -1;
    }

    // Set when a room request must wait for the tile set or an owner.
    public static bool deferredRoom;
}
