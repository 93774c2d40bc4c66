// The maps of the game data folder, entered as the map screen enters them:
// the tile codes, ground graphics and markers their special graphics give
// (against a kept golden dump), the entry block, and the images each map
// loads.
using System;
using System.IO;
using System.Linq;
using System.Text;
using NUnit.Framework;

[TestFixture]
public class WorldMapTests : GameFixture
{
    WorldController world;

    [SetUp]
    public void MakeWorld()
    {
        world = new WorldController();
        GameCanvas.world = world;
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { Id = 5 };
        WorldController.LocalTime = () => new DateTime(2026, 12, 18, 12, 0, 0);
    }

    static string Dump(int mapNumber)
    {
        var text = new StringBuilder();
        int w = WorldController.MapWidth, h = WorldController.MapHeight;
        text.Append("map ").Append(mapNumber).Append(": ").Append(w).Append(" x ").Append(h).Append('\n');
        for (int r = 0; r < h; r++)
        {
            text.Append("codes ");
            for (int c = 0; c < w; c++)
                text.Append(WorldController.TileCodes[r * w + c].ToString().PadLeft(4));
            text.Append('\n');
        }
        for (int r = 0; r < h; r++)
        {
            text.Append("ground");
            for (int c = 0; c < w; c++)
                text.Append(WorldController.GroundTiles[r * w + c].ToString().PadLeft(4));
            text.Append('\n');
        }
        foreach (object each in WorldController.MarkerList)
        {
            var marker = (MapMarker)each;
            var label = marker as MapLabel;
            text.Append(label != null ? "label \"" + label.text + "\"" : marker.GetType().Name + " " + marker.graphic)
                .Append(" at ").Append(marker.x).Append(',').Append(marker.y).Append(" code ")
                .Append(marker.actionCode).Append('\n');
        }
        text.Append("player at ").Append(GameSetup.player.X).Append(',').Append(GameSetup.player.Y).Append('\n');
        return text.ToString();
    }

    // Map 3 holds graphics 255, 129, 145, 159, 163-167 and 185 and is
    // entered from map 9 (id 8); map 10 (id 9) holds graphic 24 above and
    // below half its width in rows. Labels show while connected.
    [Test]
    public void GeneratedMapsAgainstTheGoldenDump()
    {
        ConnectToSilentServer();
        var dump = new StringBuilder();
        WorldController.CurrentMapId = 8;
        world.EnterMap(3);
        dump.Append(Dump(3));
        world.EnterMap(10);
        dump.Append(Dump(10));
        AssertGoldenText("KAVRA_WORLD_MAPS_GOLDEN", dump.ToString());
    }

    [Test]
    public void ABlockOfThePreviousMapsCodeIsTheEntry()
    {
        // Coming from map id 9: map 3's door (graphic 145) gives code 9 and
        // the player stands one tile left of its two-tile column.
        WorldController.CurrentMapId = 9;
        world.EnterMap(3);
        Assert.AreEqual(9, WorldController.TileCodeAtPixel(6 * 24, 3 * 24));
        Assert.AreEqual(6 * 24 + 12 - 24, GameSetup.player.X);
        Assert.AreEqual(3 * 24 + 2 * 24 / 2, GameSetup.player.Y);
        // From a map with no block on this one the player keeps its place.
        GameSetup.player.SetPosition(1, 2);
        WorldController.CurrentMapId = 60;
        world.EnterMap(3);
        Assert.AreEqual(1, GameSetup.player.X);
    }

    [Test]
    public void EnteringLoadsTheMapsImagesOncePerNightFlag()
    {
        world.EnterMap(3);
        Assert.AreEqual(16, WorldController.MapWidth);
        Assert.IsNotNull(WorldController.GroundSheet.image, "the ground sheet from its two parts");
        Assert.AreEqual(16, WorldController.GroundSheet.rows);
        Assert.IsNotNull(WorldController.NearLayerImage);
        Assert.IsNotNull(world.FarLayerImage);
        Assert.AreEqual(6, world.CloudPoints.Length);
        SpriteSheet sheet = WorldController.GroundSheet;
        GameImage near = WorldController.NearLayerImage;
        world.EnterMap(3);
        Assert.AreSame(sheet, WorldController.GroundSheet, "the same night flag keeps the sheet");
        Assert.AreSame(near, WorldController.NearLayerImage);
        WorldController.LocalTime = () => new DateTime(2026, 12, 18, 18, 0, 0);
        world.EnterMap(3);
        Assert.AreNotSame(sheet, WorldController.GroundSheet, "night loads the night sheet");
        Assert.AreEqual(1, WorldController.LoadedSheetVariant);

        world.EnterMap(WorldController.RaceMapNumber);
        Assert.AreEqual(12, WorldController.TileSize);
        Assert.AreEqual(16, WorldController.MapHeight);
        Assert.AreEqual(10, WorldController.MapWidth);
        world.EnterMap(3);
        Assert.AreEqual(24, WorldController.TileSize);
    }
}
