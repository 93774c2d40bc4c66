// Stand-ins for the runtime services the host and the canvas call, until
// each is built: every member records its call.

public partial class WorldController
{
    public int CurrentTarget;
    public int MapWidth, MapHeight;
    // The map tap's state: the selected figure, the tapped map point, the
    // choice menu's flag, index and selection.
    public object Selected;
    public MapPoint TapPoint = new MapPoint();
    public bool menuOpen;
    public int menuIndex, menuSelection = -1;
    public void HandlePlainTap() { CallJournal.Record("WorldController.HandlePlainTap"); }
    public bool ObjectAt(int x, int y)
    {
        CallJournal.Record("WorldController.ObjectAt", x, y);
        return false;
    }
    public Actor FindActorById(int id)
    {
        foreach (object each in ObjectList)
        {
            var actor = each as Actor;
            if (actor != null && actor.Id == id)
                return actor;
        }
        return null;
    }
    // One cell code per cell, row by row.
    public sbyte[] TileCodes;

    // The cell code at a map position; -2 outside the map.
    public int TileCodeAt(int x, int y)
    {
        int cell = CellIndexAt(x, y);
        return cell < 0 ? -2 : TileCodes[cell];
    }
    // The codes as the map was loaded: what a released seat goes back to.
    public sbyte[] LoadedTiles;
    public SpriteSheet GroundSheet;

    // Index of the cell under a map position; -1 outside the map.
    public int CellIndexAt(int x, int y)
    {
        int size = TileSize > 0 ? TileSize : 24;
        if (x < 0 || y < 0 || TileCodes == null)
            return -1;
        int column = x / size, row = y / size;
        if (column >= MapWidth || row >= MapHeight || row * MapWidth + column >= TileCodes.Length)
            return -1;
        return row * MapWidth + column;
    }

    public int LoadedCodeAt(int x, int y)
    {
        int cell = CellIndexAt(x, y);
        return cell < 0 || LoadedTiles == null || cell >= LoadedTiles.Length ? -2 : LoadedTiles[cell];
    }

    public void SetTileCodeAt(int x, int y, int code)
    {
        int cell = CellIndexAt(x, y);
        if (cell >= 0)
            TileCodes[cell] = (sbyte)code;
    }
    public int CurrentMapId;
    public static int SpecialMode, PendingTravelA = -1, PendingId = -1;
    public static int TileSize = 24;
    public void EnterMap(int mapNumber, int flag)
    {
        CallJournal.Record("WorldController.EnterMap", mapNumber, flag);
        CurrentMapId = mapNumber;
    }
    public ListWrapper PointList;
    // Players and props of the map, searched by id.
    public System.Collections.ArrayList ObjectList = new System.Collections.ArrayList();
    public bool selectedObject;

    public PlayerCharacter FindObjectById(int id)
    {
        CallJournal.Record("WorldController.FindObjectById", id);
        foreach (object each in ObjectList)
        {
            var player = each as PlayerCharacter;
            if (player != null && player.id == id)
                return player;
        }
        return null;
    }

    public bool HasSelectedObject() { return selectedObject; }

    // Floor ('P') and '3' cells of the shown map are walkable.
    public static bool IsWalkable(int x, int y)
    {
        WorldController world = GameCanvas.world;
        int code = world != null ? world.TileCodeAt(x, y) : -2;
        return code == 'P' || code == '3';
    }

    public void AddObject(object figure)
    {
        var actor = figure as Actor;
        if (actor != null)
            actor.Removed = false;
        ObjectList.Add(figure);
    }

    public void RemoveObject(object figure)
    {
        var actor = figure as Actor;
        if (actor != null)
            actor.Removed = true;
        ObjectList.Remove(figure);
    }

    // One tick of every figure, then the list ordered by feet. A figure may
    // leave the world (or bring another) during its own tick: the pass goes
    // over the figures listed when it began and skips those gone since.
    public void Update()
    {
        object[] listed = ObjectList.ToArray();
        foreach (object each in listed)
        {
            var actor = each as Actor;
            if (actor != null && !actor.Removed)
                actor.Update();
        }
        MapEffects.Update();
        SortObjects();
    }

    public void SortObjects()
    {
        // A stable insertion sort: figures on one row keep their order.
        for (int i = 1; i < ObjectList.Count; i++)
        {
            object item = ObjectList[i];
            int y = FeetOf(item);
            int j = i - 1;
            while (j >= 0 && FeetOf(ObjectList[j]) > y)
            {
                ObjectList[j + 1] = ObjectList[j];
                j--;
            }
            ObjectList[j + 1] = item;
        }
    }

    static int FeetOf(object item)
    {
        var actor = item as Actor;
        return actor != null ? actor.Y : int.MinValue;
    }

    // The ground effects, the figures by their feet, then the effects above.
    public void PaintObjects(Graphics2D g)
    {
        MapEffects.Paint(g, 1);
        PaintFigures(g);
        MapEffects.Paint(g, 2);
        MapEffects.Paint(g, 3);
    }

    void PaintFigures(Graphics2D g)
    {
        object[] listed = ObjectList.ToArray();
        foreach (object each in listed)
        {
            var actor = each as Actor;
            if (actor != null && !actor.Removed && !actor.Hidden)
                actor.Paint(g);
        }
    }
    public void UseCustomTileSheet(sbyte id, sbyte[] bytes)
    {
        CallJournal.Record("WorldController.UseCustomTileSheet", id, bytes);
    }
    public void SetWeather(sbyte kind) { CallJournal.Record("WorldController.SetWeather", kind); }
    public void SetPendingTravel(sbyte map, sbyte entry, short x, short y)
    {
        CallJournal.Record("WorldController.SetPendingTravel", map, entry, x, y);
    }
}

public class ConnectionTimeoutAction : ActionCallback
{
    public void Run() { CallJournal.Record("ConnectionTimeoutAction.Run"); }
}

