// The player's room: loading a room (doors, entrance, unplaced items,
// footprints), the items' glide, the tile-set record and refused layouts.
using System;
using System.Collections;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class RoomTests : GameFixture
{
    RoomScreen screen;

    [SetUp]
    public void Prepare()
    {
        GameCanvas.popup = new PopupView();
        screen = RoomScreen.GetInstance();
        RoomScreen.wallThreshold = 10;
        RoomScreen.EntryOf = id => null;
        // Four frames: frame 3 is the door.
        screen.tileSetImage = new GameImage { height = 4 * 24 * Math.Max(1, ViewRoot.Scale) };
    }

    static MapDecoration Item(int id, int x, int y)
    {
        return new MapDecoration { KindId = id, x = x, y = y, targetX = x, targetY = y };
    }

    static int[] Sent71() { return Wire.Sent().Where(s => s.StartsWith("-71:")).Select(s => 1).ToArray(); }

    [Test]
    public void TwoNeighbouringDoorsPutTheEntranceBetweenThem()
    {
        // 4 x 2: walls on top, floor below with doors in columns 1 and 2.
        short[] tiles = { 12, 12, 12, 12, 1, 3, 3, 1 };
        screen.LoadRoom(1, 9, tiles, 4, new ArrayList(), new ArrayList());
        Assert.AreEqual(24 + 24, screen.entrance.x, "first door x + 24");
        Assert.AreEqual(2 * 24 - 30, screen.entrance.y);
        Assert.AreEqual(new sbyte[] { 88, 88, 88, 88, 80, 21, 21, 80 }, WorldController.TileCodes);
        Assert.AreEqual(12, WorldController.GroundTiles[5], "a door copies the tile above it");

        screen.LoadRoom(1, 9, new short[] { 12, 12, 1, 1 }, 2, new ArrayList(), new ArrayList());
        Assert.AreEqual(-1, screen.entrance.x, "no door");
    }

    [Test]
    public void UnplacedItemsTakeFreeTilesAndTheServerIsToldEachTime()
    {
        // 3 x 1 floor, one tile already a wall: two free tiles.
        var items = new ArrayList { Item(5, 0, 0), Item(6, 0, 0), Item(7, 0, 0) };
        int before = Sent71().Length;
        screen.LoadRoom(0, 9, new short[] { 1, 1, 12 }, 3, items, new ArrayList());
        Assert.AreEqual(3, Sent71().Length - before, "three move requests");
        var third = (MapDecoration)items[2];
        Assert.AreEqual(new[] { 24, 0 }, new[] { third.x, third.y }, "the third takes the second's tile");
        Assert.AreEqual(2, screen.FreeFootprint(third), "two items share the tile");
        Assert.AreEqual(RoomScreen.Covered, WorldController.TileCodes[1], "a shared tile stays covered");
    }

    [Test]
    public void ItemsGlideByHalvesThenSnap()
    {
        screen.LoadRoom(0, 9, new short[] { 1, 1 }, 2, new ArrayList(), new ArrayList());
        MapDecoration item = Item(5, 0, 24);
        item.targetX = 9;
        screen.items.AddElement(item);
        var path = new int[6];
        for (int i = 0; i < 6; i++)
        {
            path[i] = item.x;
            screen.GlideItems();
        }
        Assert.AreEqual(new[] { 0, 4, 6, 7, 8, 9 }, path);
    }

    [Test]
    public void FootprintsOutsideTheMapAreSkipped()
    {
        var entry = new MapArea { id = 5, secondNumber = 1 };
        entry.points.AddElement(new MapPoint { x = 0, y = 0 });
        entry.points.AddElement(new MapPoint { x = 1, y = 0 });
        RoomScreen.EntryOf = id => id == 5 ? entry : null;
        screen.LoadRoom(0, 9, new short[] { 1, 1, 1, 1 }, 2, new ArrayList { Item(5, 24, 24) }, new ArrayList());
        Assert.AreEqual(new sbyte[] { 80, 80, 80, 79 }, WorldController.TileCodes);
    }

    [TestCase(0, 4)]
    [TestCase(3, 4)]
    [TestCase(-2, 4)]
    [TestCase(2, 0)]
    public void ALayoutThatDoesNotFitChangesNothing(int width, int count)
    {
        screen.LoadRoom(2, 9, new short[] { 1, 1 }, 2, new ArrayList(), new ArrayList());
        short[] kept = WorldController.GroundTiles;
        Assert.Throws<BadPayloadException>(
            () => screen.LoadRoom(3, 9, new short[count], width, new ArrayList(), new ArrayList()));
        Assert.AreSame(kept, WorldController.GroundTiles);
        Assert.AreEqual(2, screen.roomNumber);
    }

    [Test]
    public void TheTileSetRecordRoundTripsAndABadOneIsRefused()
    {
        sbyte[] record = RoomScreen.EncodeTileSet(-3, 300, new sbyte[] { 1, -2, 3 });
        short version, threshold;
        sbyte[] image;
        Assert.IsTrue(RoomScreen.DecodeTileSet(record, out version, out threshold, out image));
        Assert.AreEqual(new object[] { (short)-3, (short)300, new sbyte[] { 1, -2, 3 } },
                        new object[] { version, threshold, image });
        Assert.IsFalse(RoomScreen.DecodeTileSet(new sbyte[3], out version, out threshold, out image));

        GameImage old = screen.tileSetImage;
        screen.OnTileSet(new sbyte[] { 1, 2, 3 }, 77);
        Assert.AreSame(old, screen.tileSetImage, "a tile set that does not decode keeps the old one");
        Assert.AreEqual(10, RoomScreen.wallThreshold);
    }

    // 2 x 3: a wall row, a floor row with one tile marked covered, and a
    // row holding no tile (-1) in its first column.
    void EditRoom()
    {
        screen.LoadRoom(0, 9, new short[] { 12, 13, 1, 2, -1, 1 }, 2, new ArrayList(), new ArrayList());
        screen.floorOffers = new TextIntsRecord[14];
        for (int i = 0; i < 14; i++)
            screen.floorOffers[i] = new TextIntsRecord { first = 5, second = 5 };
        screen.floorOffers[2] = new TextIntsRecord { first = -1, second = -1 };
    }

    [TestCase(1, 0, 1, 3, true, TestName = "floor over floor")]
    [TestCase(1, 0, 0, 3, false, TestName = "a floor value never goes onto a wall")]
    [TestCase(13, 0, 1, 12, false, TestName = "a wall value never goes onto floor")]
    [TestCase(13, 1, 0, 11, true, TestName = "wall over wall")]
    [TestCase(1, 1, 1, 2, false, TestName = "a tile whose offer is hidden")]
    [TestCase(1, 0, 2, -1, false, TestName = "no tile: the floor never grows")]
    [TestCase(1, 2, 0, 0, false, TestName = "off the map")]
    [TestCase(40, 0, 1, 1, false, TestName = "a value past the offers")]
    public void FloorPainting(int value, int tx, int ty, int expected, bool painted)
    {
        EditRoom();
        screen.floorValue = value;
        short before = ty < 3 && tx < 2 ? WorldController.GroundTiles[ty * 2 + tx] : (short)0;
        Assert.AreEqual(painted, screen.PaintFloor(tx, ty));
        if (tx < 2)
            Assert.AreEqual(painted ? (short)value : before, WorldController.GroundTiles[ty * 2 + tx]);
    }

    [TestCase(1, 0, 24, RoomScreen.RefusedNone, TestName = "free floor")]
    [TestCase(1, 0, 0, RoomScreen.RefusedFloor, TestName = "onto a wall")]
    [TestCase(1, 48, 24, RoomScreen.RefusedFloor, TestName = "off the map")]
    [TestCase(1, 24, 48, RoomScreen.RefusedFloor, TestName = "the footprint leaves the map")]
    [TestCase(2, 0, 24, RoomScreen.RefusedNone, TestName = "a wall item below a wall")]
    [TestCase(2, 0, 48, RoomScreen.RefusedWall, TestName = "a wall item below covered floor")]
    [TestCase(3, 24, 24, RoomScreen.RefusedTaken, TestName = "the same item already there")]
    public void WhereAnItemMayStand(int id, int x, int y, int refusal)
    {
        var plain = new MapArea { id = 1, secondNumber = 1, state = 1 };
        plain.points.AddElement(new MapPoint { x = 0, y = 1 });
        var wall = new MapArea { id = 2, secondNumber = 2, state = 2 };
        var small = new MapArea { id = 3, secondNumber = 1, state = 1 };
        RoomScreen.EntryOf = k => k == 1 ? plain : k == 2 ? wall : k == 3 ? small : null;
        // 2 x 3 of floor under a wall row; an item 3 stands at (1, 1) and a
        // type-1 item covers (0, 1) for the wall item test below it.
        screen.LoadRoom(0, 9, new short[] { 12, 12, 1, 1, 1, 1 }, 2, new ArrayList { Item(3, 24, 24) }, new ArrayList());
        if (y == 48)
            WorldController.TileCodes[2] = RoomScreen.TypeOne;
        Assert.AreEqual(refusal, screen.PlaceRefusal(RoomScreen.EntryOf(id), id, x, y));
        screen.selectedItemIndex = 0;
        Assert.AreEqual(id == 3 ? RoomScreen.RefusedNone : refusal,
                        screen.PlaceRefusal(RoomScreen.EntryOf(id), id, x, y), "the selected item does not count");
        screen.selectedItemIndex = -1;
    }

    [Test]
    public void ADragFollowsThePointerInRoomPixels()
    {
        int scale = ViewRoot.Scale;
        float zoom = ViewRoot.Zoom;
        try
        {
            ViewRoot.Scale = 2;
            ViewRoot.Zoom = 1f;
            Assert.AreEqual(150, RoomScreen.DragTo(100, 300, 400));
            Assert.AreEqual(50, RoomScreen.DragTo(100, 300, 200));
        }
        finally
        {
            ViewRoot.Scale = scale;
            ViewRoot.Zoom = zoom;
        }
    }

    [Test]
    public void AConfirmedMoveSnapsAndTellsTheServerAndACancelGlidesBack()
    {
        screen.LoadRoom(0, 9, new short[] { 12, 12, 1, 1, 1, 1 }, 2, new ArrayList { Item(5, 0, 24) }, new ArrayList());
        var item = (MapDecoration)screen.items.ElementAt(0);
        screen.SelectForMove(0);
        Assert.AreEqual(RoomScreen.FreeFloor, WorldController.TileCodes[2], "a selected item frees its tile");
        item.x = item.targetX = 30;
        item.y = item.targetY = 46;
        int before = Wire.Sent().Length;
        Assert.IsTrue(screen.ConfirmMove());
        Assert.AreEqual(new[] { "-71:00050001010200" }, Wire.Sent().Skip(before).ToArray());
        Assert.AreEqual(new[] { 24, 48 }, new[] { item.x, item.y });
        Assert.AreEqual(RoomScreen.Covered, WorldController.TileCodes[5]);
        Assert.AreEqual(-1, screen.selectedItemIndex);

        screen.SelectForMove(0);
        item.x = 5;
        screen.CancelMove();
        Assert.AreEqual(new[] { 24, 48 }, new[] { item.targetX, item.targetY }, "back to its tile");
        Assert.AreEqual(RoomScreen.Covered, WorldController.TileCodes[5]);
    }

    [Test]
    public void TheFixedItemIsNeverTakenBack()
    {
        int before = Wire.Sent().Length;
        Assert.IsFalse(screen.TakeBack(Item(69, 24, 24)));
        Assert.IsFalse(screen.TakeBack(null));
        Assert.AreEqual(before, Wire.Sent().Length);
        Assert.IsTrue(screen.TakeBack(new MapDecoration { KindId = 7, x = 24, y = 48, state = 2 }));
        Assert.AreEqual("-66:0007010202", Wire.Sent().Last());
    }

    [Test]
    public void FloorIsSentOnlyWhenChanged()
    {
        screen.LoadRoom(0, 9, new short[] { 12, 1 }, 2, new ArrayList(), new ArrayList());
        screen.savedTiles = (short[])WorldController.GroundTiles.Clone();
        int before = Wire.Sent().Length;
        Assert.IsFalse(screen.SendFloor(0));
        WorldController.GroundTiles[1] = 3;
        Assert.IsTrue(screen.SendFloor(0));
        Assert.AreEqual(new[] { "-46:000000020C030000" }, Wire.Sent().Skip(before).ToArray());
    }

    [Test]
    public void TheRoomMenuAndTheCatalogueGroups()
    {
        screen.LoadRoom(1, 9, new short[] { 1 }, 1, new ArrayList(), new ArrayList());
        Assert.AreEqual(new[] { 13 }, screen.MenuIds(4, 2), "a visitor");
        Assert.AreEqual(new[] { 6, 7, 8, 9, 13 }, screen.MenuIds(9, 1), "the owner with others in the room");
        Assert.AreEqual(new[] { 6, 7, 9, 13 }, screen.MenuIds(9, 0), "the owner alone");

        var entries = new[] {
            new MapArea { name = "Chairs - Red", state = 1 }, new MapArea { name = "Lamps - Tall", state = 2 },
            new MapArea { name = "Chairs - Blue", state = 1 }, new MapArea { name = "Rare - Gold", state = 4 },
            new MapArea { name = "Hidden - X", state = 0 }, null,
        };
        CollectionAssert.AreEqual(new[] { "Chairs", "Lamps" }, screen.CatalogueGroups(entries), "each group once");
        screen.roomNumber = 4;
        CollectionAssert.AreEqual(new[] { "Chairs", "Lamps", "Rare" }, screen.CatalogueGroups(entries),
                                  "room 4 offers every kind");
        Assert.IsNull(RoomScreen.RowOf(new[] { "a" }, 1));
        Assert.IsNull(RoomScreen.RowOf(new[] { "a" }, -1));
        Assert.AreEqual("a", RoomScreen.RowOf(new[] { "a" }, 0));
    }

    // ---- the pointer

    [TestCase(0, true, false, TestName = "a tap paints")]
    [TestCase(10, false, false, TestName = "exactly the slop neither paints nor scrolls")]
    [TestCase(11, false, true, TestName = "a drag goes to the map")]
    public void FloorModeTaps(int moved, bool painted, bool toTheMap)
    {
        EditRoom();
        screen.floorValue = 3;
        RoomScreen.floorMode = true;
        Press(6, 30);
        screen.FloorStep();
        Assert.IsFalse(GameCanvas.pointerPressedNow, "floor mode takes the press");
        MoveTo(6 + moved, 30);
        screen.FloorStep();
        Assert.AreEqual(toTheMap, GameCanvas.pointerPressedNow, "the press given back to the map");
        Release();
        screen.FloorStep();
        Assert.AreEqual(painted ? 3 : 1, WorldController.GroundTiles[2]);
    }

    // 4 x 3: a wall row over floor, one item of a 24-pixel image at (24, 48).
    MapDecoration MoveRoom()
    {
        var entry = new MapArea { id = 5, secondNumber = 1, state = 1 };
        entry.points.AddElement(new MapPoint(0, 0));
        RoomScreen.EntryOf = id => id == 5 ? entry : null;
        RoomScreen.ItemImage = e => e == null ? null : new GameImage { width = 24, height = 24 };
        screen.LoadRoom(0, 9, new short[] { 12, 12, 12, 12, 1, 1, 1, 1, 1, 1, 1, 1 }, 4,
                        new ArrayList { Item(5, 24, 48) }, new ArrayList());
        RoomScreen.moveMode = true;
        return (MapDecoration)screen.items.ElementAt(0);
    }

    static void Tap(RoomScreen room, int x, int y)
    {
        Press(x, y);
        room.MoveStep();
        Release();
        room.MoveStep();
    }

    [Test]
    public void MovingAnItemWithThePointerAndItsButtons()
    {
        MapDecoration item = MoveRoom();
        Tap(screen, 30, 54);
        Assert.IsTrue(screen.selectionShown, "the first release shows the buttons");
        Assert.AreEqual(RoomScreen.FreeFloor, WorldController.TileCodes[9], "a selected item frees its tile");

        // Drag it one tile right: the buttons stay, nothing is sent yet.
        Press(30, 54);
        screen.MoveStep();
        MoveTo(54, 54);
        screen.MoveStep();
        Release();
        int before = Wire.Sent().Length;
        screen.MoveStep();
        Assert.AreEqual(new[] { 48, 48 }, new[] { item.x, item.y });
        Assert.IsTrue(screen.selectionShown);
        Assert.AreEqual(before, Wire.Sent().Length);

        // Confirm: centred at (48 - 25, 48 - 25), in a square of 32 around it.
        Tap(screen, 30, 10);
        Assert.AreEqual(new[] { "-71:00050102020200" }, Wire.Sent().Skip(before).ToArray());
        Assert.AreEqual(RoomScreen.TypeOne, WorldController.TileCodes[10]);
        Assert.AreEqual(RoomScreen.FreeFloor, WorldController.TileCodes[9], "the from tile is free");
        Assert.IsFalse(screen.selectionShown);
        Assert.IsTrue(RoomScreen.editActive, "the edit goes on");

        // Select again, drag, then cancel (right of the image): it glides back.
        Tap(screen, 54, 54);
        Press(54, 54);
        screen.MoveStep();
        MoveTo(78, 78);
        screen.MoveStep();
        Release();
        screen.MoveStep();
        Tap(screen, 72 + 24 + 25, 72 - 25);
        Assert.AreEqual(new[] { 72, 72, 48, 48 }, new[] { item.x, item.y, item.targetX, item.targetY });
        Assert.AreEqual(RoomScreen.TypeOne, WorldController.TileCodes[10]);
        Assert.AreEqual(-1, screen.selectedItemIndex);

        // Flip (above the middle): the variant turns, the move stays open.
        item.x = item.targetX;
        item.y = item.targetY;
        Tap(screen, 54, 54);
        screen.anchorX = 48;
        screen.anchorY = 48;
        before = Wire.Sent().Length;
        Tap(screen, 48 + 12, 48 - 50);
        Assert.AreEqual(new[] { "-71:00050202020202" }, Wire.Sent().Skip(before).ToArray());
        Assert.AreEqual(2, item.state);
        Assert.IsTrue(screen.selectionShown);
    }

    [Test]
    public void AnItemWhoseImageIsNotLoadedCannotBeTaken()
    {
        MoveRoom();
        RoomScreen.ItemImage = e => null;
        Tap(screen, 30, 54);
        Assert.AreEqual(-1, screen.selectedItemIndex);
        Assert.IsFalse(screen.selectionShown);
    }

    [Test]
    public void PlacingABoughtItem()
    {
        ViewRoot.Scale = 2;
        var entry = new MapArea { id = 4, name = "Chairs - Red", secondNumber = 1, state = 1, duration = 5000 };
        CatalogueManagerA.objectDefs = new ListWrapper();
        CatalogueManagerA.objectDefs.AddElement(entry);
        RoomScreen.EntryOf = id => id == 4 ? entry : null;
        RoomScreen.ItemImage = e => e == null ? null : new GameImage { width = 48, height = 48 };
        var floor = new short[5 * 4];
        for (int i = 0; i < floor.Length; i++)
            floor[i] = (short)(i < 5 ? 12 : 1);
        screen.LoadRoom(0, 9, floor, 5, new ArrayList(), new ArrayList());
        MapCamera.X = MapCamera.Y = 0;
        screen.StartPlacement(0);
        screen.placeX = 24;
        screen.placeY = 48;
        Assert.IsTrue(RoomScreen.placeMode);

        // 100 screen pixels at scale 2 move it by 50.
        Press(60, 110);
        screen.PlacementStep();
        MoveTo(160, 110);
        screen.PlacementStep();
        Release();
        screen.PlacementStep();
        Assert.AreEqual(new[] { 74, 48 }, new[] { screen.placeX, screen.placeY });

        // Confirm: the price popup; paying sends the buy request.
        Press(148 - 50, 96 - 50);
        screen.PlacementStep();
        Release();
        screen.PlacementStep();
        Assert.IsNotNull(GameCanvas.popup.middleCommand ?? GameCanvas.popup.leftCommand, "the price choice");
        int before = Wire.Sent().Length;
        GameCanvas.popup.leftCommand.Execute();
        Assert.AreEqual(new[] { "-74:0004030201" }, Wire.Sent().Skip(before).ToArray());
        Assert.IsFalse(RoomScreen.placeMode);
        Assert.AreEqual(-1, screen.placeIndex);
    }

    // A room opened after the race map (small tiles, the camera on a racer)
    // is laid out with its own tiles around the player: on both screens the
    // whole room lies in the view, centred across and at the view's bottom.
    [TestCase(480, 320, 295, 1)]
    [TestCase(1136, 640, 575, 2)]
    public void ARoomOpenedAfterTheRaceMapLiesInTheView(int width, int height, int view, int scale)
    {
        ViewRoot.Scale = scale;
        screen.tileSetImage = new GameImage { height = 4 * 24 * scale };
        GameCanvas.canvasWidth = width;
        GameCanvas.halfWidth = width / 2;
        GameCanvas.canvasHeight = height;
        GameCanvas.viewHeight = view;
        GameCanvas.world = new WorldController();
        GameSetup.player = new PlayerCharacter { id = 5 };
        WorldController.TileSize = 12;
        MapCamera.Target = new PlayerCharacter { id = 900, X = 3000, Y = 900 };
        var tiles = new short[8 * 6];
        tiles[8 * 5 + 3] = 3;
        screen.LoadRoom(0, 9, tiles, 8, new ArrayList(), new ArrayList());
        for (int frame = 0; frame < 30; frame++)
            MapCamera.Update();
        int side = 24 * scale;
        Assert.AreEqual(-(width - 8 * side) / 2, (int)MapCamera.X, "centred across");
        Assert.AreEqual(6 * side - view, (int)MapCamera.Y, "the room's bottom row ends at the view's bottom");
        Assert.AreSame(GameSetup.player, MapCamera.Target, "the camera follows the player");
    }

    [TestCase(-20f, -3000f, -24f + 500f / 15, 475f, TestName = "past the hard edge it bounces back at a sixth")]
    [TestCase(50f, -300f, 50f - 285f / 15, -270.75f, TestName = "inside the soft edge it brakes")]
    [TestCase(500f, 150f, 510f, 142.5f, TestName = "in the open it slows by a twentieth")]
    public void TheCameraFling(float pos, float v, float endPos, float endV)
    {
        float target = 0;
        // Edges of a map 2000 wide at scale 1: soft 76 and 1900, hard -24 and 2024.
        RoomScreen.FlingAxis(ref pos, ref target, ref v, 76, -24, 1924, 2024);
        Assert.AreEqual(endPos, pos, 0.01f);
        Assert.AreEqual(pos, target);
        Assert.AreEqual(Math.Abs(endV), Math.Abs(v), 0.01f);
        Assert.AreEqual(Math.Sign(endV), Math.Sign(v));
    }

    static int[] Ids(ListWrapper commands)
    {
        var ids = new int[commands.Size()];
        for (int i = 0; i < ids.Length; i++)
            ids[i] = ((Command)commands.ElementAt(i)).id;
        return ids;
    }

    [Test]
    public void TheMenusShowTheirCommands()
    {
        GameSetup.player = new PlayerCharacter { id = 9 };
        screen.LoadRoom(1, 9, new short[] { 1, 1 }, 2, new ArrayList(), new ArrayList());
        var guest = new PlayerCharacter { id = 4, name = "Ann" };
        WorldController.AddObject(guest);
        screen.OpenMenu();
        Assert.AreEqual(new[] { 6, 7, 8, 9, 13 }, Ids(CommandPopupList.GetInstance().commands), "the owner");
        screen.ShowVisitMenu();
        ListWrapper visit = CommandPopupList.GetInstance().commands;
        Assert.AreEqual(1, visit.Size(), "neither the player nor items");
        int before = Wire.Sent().Length;
        ((Command)visit.ElementAt(0)).Execute();
        Assert.AreEqual(new[] { "-69:00000004" }, Wire.Sent().Skip(before).ToArray());

        GameSetup.player.id = 4;
        screen.OpenMenu();
        Assert.AreEqual(new[] { 13 }, Ids(CommandPopupList.GetInstance().commands), "a visitor");

        screen.floorOffers = new[] { new TextIntsRecord { text = "oak", first = 1, second = 2 },
                                     new TextIntsRecord { text = "gone", first = -1, second = -1 } };
        screen.ShowFloorOffers();
        Assert.AreEqual(1, CommandMenuWindow.GetInstance().entries.Size(), "a hidden offer is not offered");
    }

    [Test]
    public void TheItemMenuActsOnTheAnchorTileAndKeepsTheFixedItem()
    {
        screen.LoadRoom(0, 9, new short[] { 1, 1 }, 2, new ArrayList { Item(69, 24, 0) }, new ArrayList());
        screen.anchorX = 0;
        screen.OnSecondaryCommandId(13);
        Assert.AreEqual(TextTables.roomNoItemText, GameCanvas.popup.text);
        screen.anchorX = 30;
        screen.OnSecondaryCommandId(13);
        int before = Wire.Sent().Length;
        GameCanvas.popup.leftCommand.Execute();
        Assert.AreEqual(before, Wire.Sent().Length, "the fixed item is never taken back");
        Assert.AreEqual(1, screen.items.Size());
    }

    [Test]
    public void ItemListsMoveTheSelectedRow()
    {
        GameSetup.player = new PlayerCharacter { id = 9 };
        screen.OnItemLists(new ArrayList { new ItemEntry(1, 1, "a"), new ItemEntry(2, 1, "b") },
                           new ArrayList { new ItemEntry(3, 1, "c") }, 5, 1);
        Assert.AreSame(ListScreen.GetInstance(), GameCanvas.currentScreen);
        ListScreen.CurrentTab = 0;
        ListScreen.SelectedIndex = 1;
        screen.OnItemListMove(true, "");
        Assert.AreEqual(1, screen.firstList.Size());
        Assert.AreEqual(2, ((ItemEntry)screen.secondList.ElementAt(1)).id, "the first tab's row went to the second");
        Assert.AreEqual(0, ListScreen.CurrentTab);

        screen.OnItemListMove(false, "no room");
        Assert.AreEqual("no room", GameCanvas.popup.text);
        ListScreen.SelectedIndex = 7;
        screen.OnItemListMove(true, "");
        Assert.AreEqual(new[] { 1, 2 }, new[] { screen.firstList.Size(), screen.secondList.Size() }, "a row out of range");
    }

    [Test]
    public void OfferListsOfBothForms()
    {
        ListWrapper plain = screen.OnOfferList(0, "Deals", new[] { "one" }, new short[] { 1 }, new short[] { 2 },
                                               new[] { "" }, new[] { "sure?" }, null, new short[] { 3 });
        var row = (OfferListCommand)plain.ElementAt(0);
        Assert.AreEqual(new object[] { -1, (short)2 }, new object[] { row.price, row.secondId });
        CollectionAssert.AreEqual(new[] { "one" }, row.DetailLines());

        ListWrapper priced = screen.OnOfferList(3, "Shop", new[] { "two" }, new short[] { 4 }, new short[] { 5 },
                                                new[] { "more" }, new[] { "buy?" }, new[] { 1200 }, new short[] { 6 });
        row = (OfferListCommand)priced.ElementAt(0);
        CollectionAssert.AreEqual(new[] { "two", "more", TextTables.roomPricePrefix + "1,200" + TextTables.roomPriceSuffix },
                                  row.DetailLines());
        row.action.Run();
        Assert.AreEqual("buy?", GameCanvas.popup.text);
        int before = Wire.Sent().Length;
        GameCanvas.popup.leftCommand.Execute();
        Assert.AreEqual(new[] { "-107:030005" }, Wire.Sent().Skip(before).ToArray());
    }

    [Test]
    public void TextsForTheServer()
    {
        int before = Wire.Sent().Length;
        screen.OnKeyboardPrompt();
        new ListTextAction().OnTextEntered("hi");
        FormOverlay form = screen.OpenForm();
        Assert.AreSame(form, GameCanvas.fullScreenView);
        form.fields[0].SetText("a");
        form.fields[1].SetText("b");
        form.middleCommand.Execute();
        Assert.IsNull(GameCanvas.fullScreenView, "the form closes once sent");
        Assert.AreEqual(new[] { "-88:0000026869", "-88:01000161000162" }, Wire.Sent().Skip(before).ToArray());
    }

    [Test]
    public void DoorsLeaveAndAskWhoIsThere()
    {
        GameSetup.player = new PlayerCharacter { id = 9, SeatValue = -1 };
        WorldController.TravelSavedX = 300;
        WorldController.TravelSavedY = 2;
        int before = Wire.Sent().Length;
        screen.RequestLeave();
        Assert.AreEqual(new[] { "50:1500012C0002" }, Wire.Sent().Skip(before).ToArray());

        screen.OnRoomEntryQuery(2);
        Assert.AreEqual(new[] { 0, 1 }, Ids(CommandPopupList.GetInstance().commands));
        GameSetup.player.SeatValue = 1;
        before = Wire.Sent().Length;
        screen.OnRoomEntryQuery(2);
        Assert.AreEqual(new[] { "-18:" }, Wire.Sent().Skip(before).ToArray(), "the people list is fetched first");
        Assert.AreEqual(2, PlayerListView.pendingContactAction);
    }

    [Test]
    public void ARoomWaitsForItsTileSet()
    {
        screen.tileSetImage = null;
        int before = Wire.Sent().Length;
        screen.OnRoomState(0, 2, 7, null);
        Assert.AreEqual(new[] { "-73:" }, Wire.Sent().Skip(before).ToArray());
        Assert.IsTrue(RoomScreen.deferredRoom);

        screen.tileSetImage = new GameImage { height = 96 };
        MapScreen.pendingRoomOwner = 42;
        before = Wire.Sent().Length;
        screen.OnRoomState(0, 2, 7, null);
        Assert.AreEqual(new[] { "-65:0000002A" }, Wire.Sent().Skip(before).ToArray());
        Assert.AreEqual(-1, MapScreen.pendingRoomOwner);
    }
}
