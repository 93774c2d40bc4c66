// The map screen against the loopback server double: the tile actions'
// requests, and the map entry's rows (who is placed, reload against
// refresh, the companion item), each checked by the double on the wire.
using System;
using System.Linq;
using System.Threading;
using KavraTest;
using NUnit.Framework;

// One frame per tile action, in the order the double expects them.
public partial class ServerScenarioTests
{
    [Test]
    public void Tile_actions()
    {
        GameHost.MarkMainThread();
        MessageDispatcher.ResetStatics();
        MapScreen.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameSetup.gameState = 0;
        var world = new WorldController();
        GameCanvas.world = world;
        WorldController.TileSize = 24;
        WorldController.MapWidth = WorldController.MapHeight = 2;
        WorldController.TileCodes = new sbyte[] { 80, 80, 80, 80 };
        WorldController.GroundTiles = new short[4];
        world.AllocatePathGrids();
        PlayerCharacter me = GameSetup.player = new PlayerCharacter { Id = 5 };
        me.SetPosition(0x0102, 0x0304);
        me.Facing = Actor.FacingLeft;
        connection.SetListener(MessageDispatcher.GetInstance());
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        Func<int, bool> stepOnto = code => {
            WorldController.TileCodes[3] = (sbyte)code;
            return world.ActivateTileAt(30, 30);
        };

        Assert.IsTrue(stepOnto(-3), "the portal");
        WorldController.TravelSavedX = 7;
        WorldController.TravelSavedY = 8;
        Assert.IsTrue(stepOnto(5), "travel");
        WorldController.CurrentMapId = 108;
        Assert.IsTrue(stepOnto(89));
        GameSetup.gameState = 9;
        Assert.IsTrue(stepOnto(112), "the seat");
        Assert.IsTrue(stepOnto(112), "seated already: true, and nothing sent");

        GameSetup.gameState = 8;
        MapScreen.SendOwnPosition();
        GameSetup.gameState = 9;
        MapScreen.sequenceActive = true;
        MapScreen.SendOwnPosition();
        MapScreen.sequenceActive = false;
        MapScreen.SendOwnPosition();

        var fields = new TextField[3];
        for (int i = 0; i < 3; i++)
            fields[i] = new TextField(0, null, null);
        fields[1].Text = "new";
        Assert.AreEqual(2, MapScreen.PasswordError(fields.Select(f => f.Text).ToArray()), "the last empty field");
        new PasswordChangeAction(fields).Run();
        WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
        GameSetup.gameState = 0;
    }
}

// The map entry's placing, reload and companion rows: one part of the
// double's map_entry scenario on its own connection.
namespace MapEntryScenario
{
    [TestFixture]
    public class ActorRows : DoubleScenarioFixture
    {
        const int Self = 5, Other = 6, Character = 40;

        static int[] ObjectIds()
        {
            return WorldController.ObjectList.ToArray().Select(o => o is Actor ? ((Actor)o).Id : -1).ToArray();
        }
        const short CompanionItem = 3, UnknownItem = 999;

        [Test]
        public void PlacesReloadsAndTheCompanion()
        {
            var world = new WorldController();
            GameCanvas.world = world;
            WorldController.CurrentMapId = -1;
            WorldController.GroundSheet = null;
            WorldController.TravelSavedX = WorldController.TravelSavedY = 0;
            WorldController.PendingTravelA = WorldController.PendingTravelB = -1;
            CatalogueManagerA.templates = new ObjectTemplate[] {
                new SimpleTemplate { id = 0 }, new SimpleTemplate { id = 1 }, new SimpleTemplate { id = 2 },
                new FigureTemplate { id = CompanionItem },
            };
            GameHost.MarkMainThread();
            MessageDispatcher.ResetStatics();
            MapScreen.ResetStatics();
            GameCanvas.popup = new PopupView();
            GameSetup.gameState = 0;
            PlayerCharacter me = GameSetup.player = new PlayerCharacter { Id = Self, Name = "Me" };
            MessageDispatcher.GetInstance().featureHandler = WorldHandler.GetInstance();
            connection.SetListener(MessageDispatcher.GetInstance());
            connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);

            // Loaded anew: self once and first, then the others.
            WaitFor(() => WorldController.CurrentMapId == 3, "map 3");
            CollectionAssert.AreEqual(new[] { Self, Other, Character }, ObjectIds(), "self once and first");
            var character = (FixedCharacter)WorldController.ObjectList.ElementAt(2);
            Assert.AreEqual(new[] { 90, 60, 90, 60 }, new[] { character.X, character.Y, character.homeX, character.homeY });
            Assert.AreEqual(FixedCharacter.FixedKind, character.Kind);

            // The same map again: refreshed in place.
            WorldController.GroundSheet = new SpriteSheet(new GameImage { width = 24, height = 24 }, 24, 24);
            WorldController.StarList.AddElement(new MapPoint());
            MapScreen.GetInstance().RequestReenterMap();
            WaitFor(() => WorldController.FindPlayerById(Other) != null && WorldController.FindPlayerById(Other).X == 61,
                    "the refresh");
            CollectionAssert.AreEqual(new[] { Self, Other, Character }, ObjectIds());
            Assert.AreEqual(1, WorldController.StarList.Size(), "a refresh keeps the map");

            // Map 14: loaded anew, and again when asked for once more.
            FeatureServiceD.Request50(14, -1);
            WaitFor(() => WorldController.CurrentMapId == 14, "map 14");
            WorldController.GroundSheet = new SpriteSheet(new GameImage { width = 24, height = 24 }, 24, 24);
            WorldController.StarList.AddElement(new MapPoint());
            MapScreen.GetInstance().RequestReenterMap();
            WaitFor(() => WorldController.FindPlayerById(Other) != null && WorldController.FindPlayerById(Other).X == 64,
                    "map 14 again");
            Assert.AreEqual(0, WorldController.StarList.Size(), "map 14 is loaded anew");

            // The companion item calls the companion, the same item sends it away.
            WaitFor(() => WorldController.FindCompanionByOwnerId(Self) != null, "the companion");
            Assert.AreEqual(CompanionItem, me.SpecialItemId);
            WaitFor(() => WorldController.FindCompanionByOwnerId(Self) == null, "the companion sent away");
            Assert.AreEqual(-1, me.SpecialItemId);

            // An item the catalogue does not know is a plain item; the waiting ends.
            GameCanvas.ShowWaitingDefault();
            MapScreen.SendOwnPosition();
            WaitFor(() => me.items.ToArray().Any(o => ((ItemEntry)o).id == UnknownItem), "the unknown item");
            Assert.IsFalse(GameCanvas.popup.waiting, "the waiting ends");
            WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
            CatalogueManagerA.templates = null;
        }
    }
}
