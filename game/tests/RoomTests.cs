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
        var entry = new MapArea { id = 5, firstNumber = 1 };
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
}
