// The game's map world: the tile map of the current map, the y-ordered lists
// of what stands on it (players and other actors, markers, movers), the
// destination and target markers, the backdrop images and the frame update
// that moves all of it. One instance exists (the canvas makes it); nearly all
// of its state is class-wide, so screens, the dispatcher and the figures
// reach it without the instance. The tiles and path walking, the map entry
// and population and the custom tile sheets are in the other WorldController
// files.
using System;
using KavraEngine;

public partial class WorldController
{
    // Backdrop: cloud points (x in hundredths of a pixel, the third value the
    // cloud kind, the tag the speed), the two cloud images and the far layer.
    public MapPoint[] CloudPoints;
    public GameImage[] CloudImages = new GameImage[2];
    public GameImage FarLayerImage;
    // Path search buffers, sized by the map loader.
    public sbyte[][] BlockedGrid;
    public short[] SearchQueue, SearchParents, PathTiles;
    public int PathLength;
    // End markers of the y-ordered draw, forced far below every object.
    public Actor SentinelActor;
    public MapMarker SentinelMarker;
    public GameImage[] ForegroundImages = new GameImage[3];

    public static int CurrentMapId = -1;
    public static GameImage NearLayerImage;
    public static SpriteSheet GroundSheet;
    public static short[] GroundTiles;
    public static short MapWidth, MapHeight;
    public static sbyte[] TileCodes;
    // Backdrop style by map id, -1 none.
    public static sbyte[] BackdropStyleByMap = DefaultBackdropStyles();
    public static int TileSize = 24;
    public static bool NightMode;
    public static sbyte WeatherKind = -1;
    public static ListWrapper MarkerList = new ListWrapper();
    public static ListWrapper ObjectList = new ListWrapper();
    public static ListWrapper MoverList = new ListWrapper();
    public static ListWrapper ReplyList;
    public static int StarChance;
    public static ListWrapper StarList = new ListWrapper();
    public static int[] StarColours = { 0xFFFFFF, 0xFFF4C0, 0xC0D8FF, 0xFFD0D0 };
    public static MapObject CurrentTarget;
    public static Command NextTargetCommand;
    public static SpriteSheet DestinationSheet;
    public static int[] SkyColours = { 0x5DBEF7, 0x000015 };
    public static Color SkyColourOverride = new Color(0.36f, 0.75f, 0.97f, 1f);
    public static int LoadedSheetVariant = -1;
    public static int LoadedBackdropStyle = -1;
    public static MapPoint DestinationPoint = new MapPoint();
    public static ListWrapper DecorationListA, DecorationListB, TimedDecorationList;
    public static int SpecialMode = -1;
    // The vehicle scene at the exit of a map with a backdrop.
    public static ArrivalSequence Arrival = new ArrivalSequence();
    public static int FarLayerOffset, NearLayerBase;
    public static bool TapPending;
    public static int DestinationFacing = -1;
    public static int PathStep;
    public static int TargetRange = 3;
    public static int TravelSavedX, TravelSavedY;
    public static int AnimationTick;
    public static GameImage[] DecorImages;
    public static int SpecialEntryCode;
    public static int LastTileAction = -1;
    public static bool ColumnLabelsFlag;
    public static ListWrapper MapCatalogueList, MapPlacementList;
    public static int PendingTravelA = -1, PendingTravelB = -1;
    // The table points a map's graphic 102 gives the table views, and their
    // reference point.
    public static ListWrapper TablePoints = new ListWrapper();
    public static MapPoint TableReferencePoint;
    // The local time the night rule reads; tests put a fixed one in place.
    public static Func<DateTime> LocalTime = () => DateTime.Now;

    // Every static back to its first value (tests make many worlds).
    public static void ResetStatics()
    {
        CurrentMapId = -1;
        NearLayerImage = null;
        GroundSheet = null;
        GroundTiles = null;
        MapWidth = MapHeight = 0;
        TileCodes = null;
        BackdropStyleByMap = DefaultBackdropStyles();
        TileSize = 24;
        NightMode = false;
        WeatherKind = -1;
        MarkerList = new ListWrapper();
        ObjectList = new ListWrapper();
        MoverList = new ListWrapper();
        ReplyList = null;
        StarChance = 0;
        StarList = new ListWrapper();
        CurrentTarget = null;
        NextTargetCommand = null;
        DestinationSheet = null;
        LoadedSheetVariant = LoadedBackdropStyle = -1;
        DestinationPoint = new MapPoint();
        DecorationListA = DecorationListB = TimedDecorationList = null;
        SpecialMode = -1;
        Arrival = new ArrivalSequence();
        FarLayerOffset = NearLayerBase = 0;
        TapPending = false;
        DestinationFacing = -1;
        PathStep = 0;
        TargetRange = 3;
        TravelSavedX = TravelSavedY = 0;
        AnimationTick = 0;
        DecorImages = null;
        SpecialEntryCode = 0;
        LastTileAction = -1;
        ColumnLabelsFlag = false;
        MapCatalogueList = MapPlacementList = null;
        PendingTravelA = PendingTravelB = -1;
        TablePoints = new ListWrapper();
        TableReferencePoint = null;
        PendingId = -1;
        LocalTime = () => DateTime.Now;
    }

    // Maps 0-25: the open-air maps have a backdrop (styles 0-3), the inside
    // ones none.
    static sbyte[] DefaultBackdropStyles()
    {
        return new sbyte[] { 0, 0, 1, -1, -1, 2, -1, 0, 1, 3, -1, -1, 3, -1, -1, -1, -1, 2, -1, -1, -1, 1, -1, -1, -1, 2 };
    }

    public WorldController()
    {
        SentinelActor = new Actor();
        SentinelMarker = new MapMarker(0, 10000, 10000, 0, 0);
        NextTargetCommand = new Command(NextTargetCaption, new NextTargetAction());
        StarChance = GameMath.Random(3);
        TileSize = 24;
        int s = Scale;
        GameImage marker = GameImage.CreateFromBytesResource(ImagePrefix() + "destination");
        DestinationSheet = new SpriteSheet(marker, 32 * s, 11 * s);
        DestinationPoint = new MapPoint(0, 0);
    }

    public const string NextTargetCaption = "Next";

    // The map's view scale: map pixels times this are view pixels.
    public static int Scale { get { return ViewRoot.Scale == 2 ? 2 : 1; } }

    // The image folder of the view scale: the map's images are drawn at it.
    public static string ImagePrefix()
    {
        return TextTables.ImageFolder(Scale);
    }

    static PlayerCharacter LocalPlayer { get { return GameSetup.player; } }

    // One frame of the world, from the map screens.
    public void Update()
    {
        if (!GameCanvas.pinching && !(GameCanvas.currentScreen is RoomScreen))
            MapCamera.Update();
        if (GameCanvas.secondaryView == null && LocalPlayer.InteractionKind == -5 && Input.touchCount <= 1 &&
            !GameCanvas.pinching)
            StepAlongPath();
        if (!(GameCanvas.uiScale != 0 && GameCanvas.currentScreen is ActionMenuView) && ObjectList.Size() > 0)
        {
            // A figure may leave the world (or bring another) during its own
            // step: the pass goes over the list as it began and skips those gone.
            object[] listed = Snapshot(ObjectList);
            foreach (object each in listed)
            {
                var item = (MapObject)each;
                var actor = item as Actor;
                if (actor == null || !actor.Removed)
                    item.Update();
            }
            SortObjects(ObjectList);
        }
        if (MoverList.Size() > 0)
        {
            SortObjects(MoverList);
            foreach (object each in Snapshot(MoverList))
            {
                var item = each as MapObject;
                if (item != null)
                    item.Update();
                else
                    ((StepMover)each).Tick();
            }
        }
        foreach (object each in Snapshot(MarkerList))
            ((MapObject)each).Update();
        DriftClouds();
        if (GameCanvas.frameCounter % 4 == 2 && !HubScreen.blockedA && !HubScreen.blockedB &&
            !(GameCanvas.currentScreen is RaceScreen))
            RefreshTarget();
        if (ArrivalSequence.Active)
            Arrival.Update();
        UpdateEach(TimedDecorationList);
        UpdateEach(DecorationListA);
        UpdateEach(DecorationListB);
        MapEffects.Update();
        if (DestinationSheet != null && DestinationFacing != -1 && PathStep > 0)
            DestinationPoint.z = (DestinationPoint.z + 1) % 10;
        AnimationTick = (AnimationTick + 1) % 6;
    }

    static object[] Snapshot(ListWrapper list) { return list.ToArray(); }

    static void UpdateEach(ListWrapper list)
    {
        if (list == null)
            return;
        foreach (object each in Snapshot(list))
        {
            var item = each as MapObject;
            if (item != null)
                item.Update();
        }
    }

    // An exchange sort by y: equal y never swaps (it is not a stable sort).
    public static ListWrapper SortObjects(ListWrapper list)
    {
        try
        {
            int count = list.Size();
            for (int i = 0; i < count - 1; i++)
            {
                object p = list.ElementAt(i);
                for (int j = i + 1; j < count; j++)
                {
                    object q = list.ElementAt(j);
                    if (YOf(p) > YOf(q))
                    {
                        list.SetElementAt(p, j);
                        list.SetElementAt(q, i);
                        p = q;
                    }
                }
            }
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        return list;
    }

    public void ReleaseMapImages()
    {
        FarLayerImage = null;
        LoadedBackdropStyle = LoadedSheetVariant = -1;
        if (SpecialMode == -1)
            GroundSheet = null;
        DecorImages = null;
        CatalogueManagerA.images = new KeyedTable();
        CatalogueManagerA.imagesMain = new KeyedTable();
        Resources.UnloadUnusedAssets();
    }

    public static void ClearWorldLists()
    {
        GameCanvas.canvasEffects.Clear();
        MarkerList.RemoveAllElements();
        foreach (object each in Snapshot(ObjectList))
        {
            var actor = each as Actor;
            if (actor != null)
                actor.Removed = true;
        }
        ObjectList.RemoveAllElements();
        MoverList.RemoveAllElements();
        DecorationListA = DecorationListB = TimedDecorationList = null;
    }

    // Appends a figure; a player's companion items leave its outfit, and the
    // last one's companion follows it.
    public static void AddObject(MapObject item)
    {
        var actor = item as Actor;
        if (actor != null)
            actor.Removed = false;
        ObjectList.AddElement(item);
        var player = item as PlayerCharacter;
        if (player == null)
            return;
        player.TakeOutSpecialItem();
        AddCompanionOf(player);
    }

    public static void RemoveObject(MapObject item)
    {
        if (CurrentTarget == item)
            CurrentTarget = null;
        var actor = item as Actor;
        if (actor != null)
            actor.Removed = true;
        ObjectList.RemoveElement(item);
    }

    public static void RemoveObjectWithLinked(Actor actor)
    {
        RemoveObject(actor);
        CompanionActor companion = FindCompanionByOwnerId(actor.Id);
        if (companion != null)
            RemoveObject(companion);
    }

    // The player and the companion made for that very player: another
    // entry with the same id (the player on the map) keeps its own.
    public static void RemoveObjectWithOwnCompanion(PlayerCharacter player)
    {
        RemoveObject(player);
        for (int i = ObjectList.Size() - 1; i >= 0; i--)
        {
            var companion = ObjectList.ElementAt(i) as CompanionActor;
            if (companion != null && companion.Owner == player)
                RemoveObject(companion);
        }
    }

    public static PlayerCharacter FindPlayerById(int id)
    {
        for (int i = 0; i < ObjectList.Size(); i++)
        {
            var item = (MapObject)ObjectList.ElementAt(i);
            if (item.kind == MapObject.KindPlayer && ((Actor)item).Id == id)
                return (PlayerCharacter)item;
        }
        return null;
    }

    // Any figure by its server id, whatever its kind (object displays and counters).
    public static Actor FindObjectById(int id)
    {
        for (int i = 0; i < ObjectList.Size(); i++)
        {
            var actor = ObjectList.ElementAt(i) as Actor;
            if (actor != null && actor.Id == id)
                return actor;
        }
        return null;
    }

    public static CompanionActor FindCompanionByOwnerId(int id)
    {
        for (int i = 0; i < ObjectList.Size(); i++)
        {
            var item = (MapObject)ObjectList.ElementAt(i);
            if (item.kind != MapObject.KindCompanion)
                continue;
            var companion = item as CompanionActor;
            if (companion != null && companion.Owner != null && companion.Owner.Id == id)
                return companion;
        }
        return null;
    }

    // No companion for a special item the catalogue does not draw in parts.
    public static void AddCompanionOf(PlayerCharacter player)
    {
        CompanionActor companion = CompanionActor.For(player);
        if (companion != null)
            ObjectList.AddElement(companion);
    }

    public static void SetWeather(sbyte kind)
    {
        foreach (CanvasEffect effect in GameCanvas.canvasEffects)
        {
            var running = effect as MapEffect;
            if (running != null)
                running.finished = true;
        }
        if (kind != -1)
            GameCanvas.canvasEffects.Add(new MapEffect(kind, 1, 0));
        WeatherKind = kind;
    }
}
