// The hub drawn by the player for the captured frame test: once the canvas
// stands, the folder's hub map is entered and widened for one pen column of
// each class, fourteen plots in every state are laid on it (one selected
// with both care needs), and the hub screen is made current; the canvas then
// steps and paints it.
using KavraEngine;

public class GameHubFrameCheck : MonoBehaviour
{
    bool shown;

    void Update()
    {
        if (shown || GameHost.canvas == null || GameCanvas.world == null || GameCanvas.scene == null)
            return;
        shown = true;
        // The hub's plots do not all follow the large scale yet (the pen's
        // pieces overlap): the check keeps the hub at scale one.
        ViewRoot.Scale = 1;
        // Chance places the pen's decoration: the same place every run.
        GameMath.Generator = new ScriptedRandom(1);
        // The map's look follows the hour: the same hour of the night on every
        // run, without stars.
        WorldController.LocalTime = () => new System.DateTime(2026, 12, 18, 1, 0, 0);
        WorldController.StarChance = 0;
        GameCanvas.busyState = -1;
        GameSetup.player = new PlayerCharacter { Id = 77 };
        GameSetup.player.SetName("me");
        WorldController world = GameCanvas.world;
        world.EnterMap(HubScreen.HubMapNumber);
        HubScreen hub = HubScreen.GetInstance();
        HubScreen.OwnerId = 77;
        HubScreen.LoadImages();
        HubScreen.PenAnchor2 = new MapPoint(10 * 24, 5 * 24);
        HubScreen.PenAnchor1 = new MapPoint(13 * 24, 5 * 24);
        HubScreen.PenCount1 = 1;
        HubScreen.PenCount2 = 1;
        hub.WidenMap(1, 1);

        // One crop kind: ten minutes to grow, five more until it spoils; its
        // eight stage frames are catalogue images.
        var crop = new KeyedItem { key = 7, firstNumber = 10, secondNumber = 5 };
        for (int i = 0; i < 8; i++)
            crop.values[i] = (short)(i + 1);
        CatalogueManagerB.keyedItems = new[] { crop };
        GameImage picture = HubScreen.LoadImage("hubcrop");
        for (int frame = 1; frame <= 8; frame++)
            CatalogueManagerB.imageCache.Put(frame.ToString(), new CachedImage(picture));

        int[] elapsed = { -1, 0, 130, 250, 370, 480, 700, 1000 };
        for (int i = 0; i < 14; i++)
        {
            var plot = new CommandList { number = (sbyte)(i < 6 ? 2 : 1) };
            int e = elapsed[i % elapsed.Length];
            if (e >= 0)
            {
                plot.kindKey = 7;
                plot.elapsed = (short)e;
                plot.elapsedTicks = e * 60L;
                plot.growthPercent = (sbyte)(30 + 5 * i);
                plot.drawFlag = i % 3 == 0;
            }
            plot.careFlagA = i == 5;
            plot.careFlagB = i == 5 || i == 9;
            plot.highlighted = i == 10;
            HubScreen.Plots.AddElement(plot);
        }
        hub.PlacePlotsOnMap();
        var selected = (CommandList)HubScreen.Plots.ElementAt(5);
        HubScreen.TapTile = new MapPoint(selected.cellX, selected.cellY);
        HubScreen.OwnerNameTile = new MapPoint(8 * 24, 6 * 24);
        hub.ownerName = "me";
        hub.lastRefreshTime = GameCanvas.CurrentTimeMillis();
        hub.Show();
        Debug.Log("GameHubFrameCheck: the hub is current on a map " + WorldController.MapWidth + " x " +
                  WorldController.MapHeight + " with " + HubScreen.Plots.Size() + " plots");
    }
}
