// The hub drawn by the player for the captured frame tests: once the canvas
// stands, the folder's hub map is entered and widened for one pen column of
// each class, fourteen plots in every state are laid on it (one selected
// with both care needs), and the hub screen is made current; the canvas then
// steps and paints it. KAVRA_HUB_CHECK names the case: "hub" (the map), "shop"
// (the shop's first tab over it, a crop described) or "machine" (the
// machine's jobs, one with three ingredients selected).
using KavraEngine;

public class GameHubFrameCheck : MonoBehaviour
{
    bool shown;

    void Update()
    {
        if (shown || GameHost.canvas == null || GameCanvas.world == null || GameCanvas.scene == null)
            return;
        shown = true;
        Show(System.Environment.GetEnvironmentVariable("KAVRA_HUB_CHECK") ?? "hub");
    }

    // The hub with its plots made current, and the named case over it (the
    // tour shows them too).
    public static void Show(string which)
    {
        // Chance places the pen's decoration: the same place every run.
        GameMath.Generator = new ScriptedRandom(1);
        // The map's look follows the hour: the same hour of the night on every
        // run, without stars.
        WorldController.LocalTime = () => new System.DateTime(2026, 12, 18, 1, 0, 0);
        WorldController.StarChance = 0;
        GameCanvas.busyState = -1;
        // Nothing of a hub shown before (the tour's, from the server) stays.
        HubScreen.Plots = new ListWrapper();
        HubScreen.Creatures = new ListWrapper();
        CatalogueManagerB.figureDefs = new ListWrapper();
        CatalogueManagerB.noteEntries = new ListWrapper();
        CatalogueManagerB.seriesEntries = new ListWrapper();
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
        AddCreatures(picture);
        hub.Show();
        Debug.Log("GameHubFrameCheck: the hub is current on a map " + WorldController.MapWidth + " x " +
                  WorldController.MapHeight + " with " + HubScreen.Plots.Size() + " plots");
        if (which == "shop")
            OpenShop(hub, crop);
        else if (which == "machine")
            OpenMachine(hub, crop);
    }

    // A wanderer of the first pen and a visitor right of the pens, made by
    // their kinds' pen classes as the hub's data makes them (the wanderer
    // needs care and its gauge is half full), and a collection spot in each
    // pen.
    static void AddCreatures(GameImage picture)
    {
        for (int pen = 1; pen <= 2; pen++)
        {
            var kind = new FigureDef { id = (sbyte)(59 + pen), firstText = "kind" + pen, firstByte = 1, amount = 30 };
            kind.secondByte = (sbyte)pen;
            kind.numbers = new short[] { 41, 41, 41 };
            kind.thirdNumber = 41;
            kind.fourthNumber = 41;
            CatalogueManagerB.figureDefs.AddElement(kind);
        }
        CatalogueManagerA.images.Put("41", new CachedImage(picture));
        for (int i = 0; i < 2; i++)
        {
            AnimatedActor creature = HubHandler.MakeCreature(i, (sbyte)(61 - i));
            creature.CareGauge = 50 * i;
            creature.NeedsCare = i == 1;
            creature.StageSeconds = 300;
            HubScreen.Creatures.AddElement(creature);
            creature.PlaceInHub();
            WorldController.AddObject(creature);
        }
        HubScreen.PrepareCreatures();
        // The pens' collection spots, one per kind of each class.
        HubScreen hub = HubScreen.GetInstance();
        HubScreen.PenSpots1 = new ListWrapper();
        HubScreen.PenSpots2 = new ListWrapper();
        hub.BuildPens(1, HubScreen.PenAnchor1, HubScreen.PenSpot1, HubScreen.PenMarker1, HubScreen.PenSpots1);
        hub.BuildPens(2, HubScreen.PenAnchor2, HubScreen.PenSpot2, HubScreen.PenMarker2, HubScreen.PenSpots2);
    }

    // Two supplies and a creature kind beside the crop; the crop described.
    static void Stock(KeyedItem crop)
    {
        crop.name = "Corn";
        crop.pair[0] = 40;
        crop.pair[1] = 2;
        crop.thirdNumber = 12;
        crop.itemByte = 3;
        GameSetup.player.Amounts[0] = 1500;
        CatalogueManagerB.noteEntries.AddElement(new NoteEntry { text = "Ore", firstNumber = 130, secondNumber = 3,
                                                                 flag = true, firstAmount = 25 });
        CatalogueManagerB.noteEntries.AddElement(new NoteEntry { text = "Feed", firstNumber = 131, secondNumber = 5,
                                                                 flag = true, firstAmount = 8 });
        var cow = new FigureDef { id = 52, firstText = "Cow", secondText = "Gives milk.", amount = 90, fourthNumber = 40 };
        cow.values[0] = 500;
        CatalogueManagerA.images.Put("40", new CachedImage(HubScreen.LoadImage("hubcrop")));
        CatalogueManagerB.figureDefs.AddElement(cow);
    }

    static void OpenShop(HubScreen hub, KeyedItem crop)
    {
        Stock(crop);
        hub.OpenShop();
        Debug.Log("GameHubFrameCheck: the shop lists " + ListScreen.GetInstance().TabEntries[0].Size() + " rows");
    }

    static void OpenMachine(HubScreen hub, KeyedItem crop)
    {
        Stock(crop);
        HubScreen.ProduceStock = new ListWrapper();
        HubScreen.ProduceStock.AddElement(new TextEntry(7, 5));
        HubScreen.GoodsStock.AddElement(new TextEntry(130, 1));
        CatalogueManagerB.seriesEntries.AddElement(new SeriesEntry { text = "Bread", id = 1, firstNumber = 131,
                                                                     secondNumber = 30,
                                                                     firstSeries = new short[] { 7, 130, 131 },
                                                                     secondSeries = new short[] { 3, 2, 1 } });
        CatalogueManagerB.seriesEntries.AddElement(new SeriesEntry { text = "Tools", id = 2, firstNumber = 130,
                                                                     secondNumber = 60, firstSeries = new short[] { 7 },
                                                                     secondSeries = new short[] { 1 } });
        hub.OpenMachine();
        Debug.Log("GameHubFrameCheck: the machine lists " + CatalogueManagerB.seriesEntries.Size() + " jobs");
    }
}
