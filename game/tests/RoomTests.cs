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
}
