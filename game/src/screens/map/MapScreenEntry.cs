// The server's map data reply: the map is loaded anew when it changes (or
// on a first entry, or on maps 14-16), otherwise only its actors are
// rebuilt; the local player is listed first, then the reply's actors.
using System.Collections;

public partial class MapScreen
{
    public const sbyte RetryCommandId = 52;
    public const sbyte NoPositionZone = -2;
    public const string MapFailedText = "The map could not be loaded.";
    // The first entry (after a character's creation) has been made: the
    // map visit it began is the first one, the next entry is ordinary.
    public static bool firstEntryMade;
    // map is a map id; zone -1 means the server has no map for the player.
    public void EnterMap(sbyte map, sbyte zone, short x, short y, ArrayList actors, ArrayList catalogueList,
                         ArrayList placementList)
    {
        if (zone == -1)
        {
            GameCanvas.ShowMessageWithId(MapFailedText, RetryCommandId);
            return;
        }
        if (WorldController.SpecialMode == -1)
        {
            WorldController.MapCatalogueList = Wrap(catalogueList);
            WorldController.MapPlacementList = Wrap(placementList);
        }
        if (GameCanvas.firstEntry && firstEntryMade)
            GameCanvas.firstEntry = firstEntryMade = false;
        GameCanvas.pointerDown = false;
        GameCanvas.ClearPressedKeys();
        LeaveTouchLayout();
        currentMap = map;
        currentZone = zone;
        selectedPlayer = null;
        WorldController.CurrentTarget = null;
        PlayerCharacter me = GameSetup.player;
        me.InteractionKind = 0;
        // The reply's position is where the server puts the player (zone -2
        // carries none); a map exit's arrival and the one-shot travel
        // positions below still take precedence.
        if (zone != NoPositionZone)
            me.SetPosition(x, y);
        WorldController world = GameCanvas.world;
        int current = WorldController.CurrentMapId;
        bool reload = WorldController.GroundSheet == null || GameCanvas.firstEntry || map != current ||
                      (WorldController.SpecialMode == -1 && current >= 14 && current <= 16);
        if (reload)
        {
            me.placedFlag = 0;
            me.Speed = 4;
            if (world != null)
                world.EnterMap(map + 1);
        }
        else
        {
            fishingLines.RemoveAllElements();
            WorldController.ObjectList.RemoveAllElements();
            WorldController.MoverList.RemoveAllElements();
            WorldController.AddObject(me);
            if (GameCanvas.busyState == 0)
                GameCanvas.busyState = 1;
        }
        MapCamera.TrackTarget();
        if (catalogueList != null)
            WorldController.RebuildCatalogueMarkers();
        if (GameCanvas.currentScreen != this)
            Show();
        if (WorldController.PendingTravelA != -1)
        {
            me.X = WorldController.PendingTravelA;
            me.Y = WorldController.PendingTravelB;
            WorldController.PendingTravelA = WorldController.PendingTravelB = -1;
            SendPosition(me.X, me.Y, me.Facing);
        }
        PlaceActors(actors);
        me.Y += 1;
        SendOwnPosition();
        SetPose(me.Pose);
        if (GameCanvas.layoutMode == 0)
            leftCommand = menuCommand;
        selectedPlayer = null;
        GameCanvas.fullScreenView = null;
        if (GameCanvas.firstEntry)
        {
            leftCommand = middleCommand = null;
            firstEntryMade = true;
        }
        else
        {
            MapCamera.TrackTarget();
            MapCamera.X = MapCamera.TargetX;
            if (MapCamera.MaxX < MapCamera.X)
                MapCamera.X = MapCamera.TargetX = MapCamera.MaxX;
        }
        if (GameCanvas.popup != null)
            GameCanvas.EndWaiting();
    }

    // The reply's players (the local player is listed already) and the
    // map's fixed characters at their homes; other kinds are not shown.
    static void PlaceActors(ArrayList actors)
    {
        if (actors == null)
            return;
        PlayerCharacter me = GameSetup.player;
        foreach (object each in actors)
        {
            var prop = each as MapProp;
            if (prop != null)
            {
                var character = new FixedCharacter(prop.look, prop.kind, prop.id);
                character.Place(FixedCharacter.NoOwner, null, prop.x, prop.y);
                WorldController.ObjectList.AddElement(character);
                continue;
            }
            var fixedOne = each as FixedCharacter;
            if (fixedOne != null)
            {
                fixedOne.homeX = fixedOne.X;
                fixedOne.homeY = fixedOne.Y;
                WorldController.ObjectList.AddElement(fixedOne);
                continue;
            }
            var player = each as PlayerCharacter;
            if (player == null || player.Kind != MapObject.KindPlayer)
                continue;
            player.TargetX = player.X;
            player.TargetY = player.Y;
            player.FinalFacing = player.Facing;
            player.SortInnerList();
            if (player.Id != me.Id)
                WorldController.AddObject(player);
        }
    }

    // The maps a server area reply names by index.
    public static readonly int[] IndexedMapCodes = { 101, 102, 103, 104, 105, 106, 107 };
    public const string BadAreaLine = "MapScreen: the server named area ";
    public const string BadAreaSuffix = ", which the game does not have; the map stays.";

    // The server's area reply: the map of the code at index (the code itself
    // is the map number); an index outside the table changes nothing.
    public void EnterArea(sbyte index, ArrayList actors, ArrayList catalogueList, ArrayList placementList)
    {
        if (index < 0 || index >= IndexedMapCodes.Length)
        {
            RuntimeUtil.Log(BadAreaLine + index + BadAreaSuffix);
            GameCanvas.EndWaiting();
            return;
        }
        int code = IndexedMapCodes[index];
        WorldController.MapCatalogueList = Wrap(catalogueList);
        WorldController.MapPlacementList = Wrap(placementList);
        if (GameCanvas.world != null)
            GameCanvas.world.EnterMap(code, 1);
        if (catalogueList != null)
            WorldController.RebuildCatalogueMarkers();
        PlaceActors(actors);
        PlayerCharacter me = GameSetup.player;
        me.Y += 1;
        SendOwnPosition();
        SetPose(me.Pose);
    }
}
