// Editing the player's room: floor painting with its refusals, where an
// item may stand, dragging, confirming or cancelling a move, flipping and
// taking items back, and the room's menus.
using System;
using System.Collections;
using System.Collections.Generic;

public partial class RoomScreen
{
    // A press that moved more than this many pixels is a drag.
    public const int DragSlop = 10;
    public const int RefusedNone = 0, RefusedFloor = 1, RefusedTaken = 2, RefusedWall = 3;

    public int floorValue = -1;
    public int selectedItemIndex = -1, selectX, selectY;
    public bool selectionShown;
    public int anchorX, anchorY;
    public sbyte placeCurrency;

    bool SameClass(int a, int b) { return (a < wallThreshold) == (b < wallThreshold); }

    // Whether value may be painted over tile index t: never onto no tile,
    // only within the tile's class (floor or wall), and only with an offer
    // that is shown for t.
    public bool FloorAllows(int t, int value)
    {
        if (t < 0 || value < 0 || !SameClass(t, value))
            return false;
        if (floorOffers == null || t >= floorOffers.Length)
            return false;
        TextIntsRecord offer = floorOffers[t];
        return offer != null && !(offer.first == -1 && offer.second == -1);
    }

    // Paints the chosen floor value at a tile; false when refused or off the map.
    public bool PaintFloor(int tx, int ty)
    {
        int index;
        if (!TileAt(tx, ty, out index) || !FloorAllows(WorldController.GroundTiles[index], floorValue))
            return false;
        WorldController.GroundTiles[index] = (short)floorValue;
        return true;
    }

    // The tile under a screen point, or false when it lies off the map.
    public static bool TileUnder(int px, int py, out int tx, out int ty)
    {
        float zoom = ViewZoom;
        int mx = (int)(px / zoom + MapCamera.X) / RoomScale, my = (int)(py / zoom + MapCamera.Y) / RoomScale;
        tx = mx / Tile;
        ty = my / Tile;
        int ignored;
        return mx >= 0 && my >= 0 && TileAt(tx, ty, out ignored);
    }

    // A tap in floor mode: a press that stayed within the slop paints.
    public bool FloorTap(int pressX, int pressY, int x, int y)
    {
        if (Math.Abs(x - pressX) >= DragSlop || Math.Abs(y - pressY) >= DragSlop)
            return false;
        int tx, ty;
        return TileUnder(x, y, out tx, out ty) && PaintFloor(tx, ty);
    }

    // The floor offers: shown when held, else asked for through the room
    // reply handler.
    public void RequestFloorOffers()
    {
        if (floorOffers != null)
            return;
        MessageDispatcher.GetInstance().featureHandler = MarketHandler.GetInstance();
        FeatureServiceA.RequestMinus43();
        GameCanvas.ShowWaitingDefault();
    }

    // Starts floor painting with a chosen value: the room reply handler
    // takes the replies and the tiles are kept for a refused change.
    public void BeginFloor(int value)
    {
        MessageDispatcher.GetInstance().featureHandler = MarketHandler.GetInstance();
        if (savedTiles == null && WorldController.GroundTiles != null)
            savedTiles = (short[])WorldController.GroundTiles.Clone();
        floorValue = value;
        floorMode = true;
    }

    // The position of a dragged item: the pointer's travel in room pixels.
    public static int DragTo(int from, int press, int pointer)
    {
        return (int)(from - (press - pointer) / (RoomScale * ViewZoom));
    }

    static sbyte FlagAt(int tx, int ty)
    {
        int index;
        return TileAt(tx, ty, out index) && WorldController.TileCodes != null ? WorldController.TileCodes[index]
                                                                               : (sbyte)-1;
    }

    // Which rule refuses an item of the entry at (x, y) (its nearest tile);
    // RefusedNone when it may stand there. Tiles off the map refuse.
    public int PlaceRefusal(MapArea entry, int id, int x, int y)
    {
        int tx = (x + Tile / 2) / Tile, ty = (y + Tile / 2) / Tile;
        int k = KindOf(entry);
        bool wallItem = k == 2 || k == 4;
        if (!wallItem)
        {
            if (FlagAt(tx, ty) != FreeFloor)
                return RefusedFloor;
            for (int i = 0; entry != null && i < entry.points.Size(); i++)
            {
                var p = (MapPoint)entry.points.ElementAt(i);
                if (FlagAt(tx + p.x, ty + p.y) != FreeFloor)
                    return RefusedFloor;
            }
        }
        for (int i = 0; items != null && i < items.Size(); i++)
        {
            var other = (MapDecoration)items.ElementAt(i);
            if (i != selectedItemIndex && other.KindId == id && other.x / Tile == tx && other.y / Tile == ty)
                return RefusedTaken;
        }
        if (wallItem && (FlagAt(tx, ty) != FreeFloor || FlagAt(tx, ty - 1) != Covered))
            return RefusedWall;
        return RefusedNone;
    }

    public bool CanPlaceAt(MapArea entry, int id, int x, int y)
    {
        int refusal = PlaceRefusal(entry, id, x, y);
        if (refusal == RefusedNone)
            return true;
        GameCanvas.ShowMessage(TextTables.roomRefusals[refusal - 1]);
        return false;
    }

    MapDecoration SelectedItem
    {
        get
        {
            return items != null && selectedItemIndex >= 0 && selectedItemIndex < items.Size()
                       ? (MapDecoration)items.ElementAt(selectedItemIndex)
                       : null;
        }
    }

    // Selects a placed item for moving and frees its tiles.
    public void SelectForMove(int index)
    {
        if (items == null || index < 0 || index >= items.Size())
            return;
        var item = (MapDecoration)items.ElementAt(index);
        selectedItemIndex = index;
        selectX = item.x + Tile / 2;
        selectY = item.y + Tile / 2;
        FreeFootprint(item);
    }

    // Confirms the selected item's move: it snaps to its nearest tile and the
    // server is told; false when the item may not stand there.
    public bool ConfirmMove()
    {
        MapDecoration item = SelectedItem;
        if (item == null || !CanPlaceAt(EntryOf(item.KindId), item.KindId, item.x, item.y))
            return false;
        int tx = (item.x + Tile / 2) / Tile, ty = (item.y + Tile / 2) / Tile;
        FeatureServiceA.RequestMinus71((short)item.KindId, (sbyte)(selectX / Tile), (sbyte)(selectY / Tile),
                                       (sbyte)tx, (sbyte)ty, item.state);
        takenIndex = takenEntryIndex = -1;
        item.x = item.targetX = tx * Tile;
        item.y = item.targetY = ty * Tile;
        int from;
        if (TileAt(selectX / Tile, selectY / Tile, out from))
            WorldController.TileCodes[from] = FreeFloor;
        MarkFootprint(item);
        selectionShown = false;
        selectedItemIndex = -1;
        return true;
    }

    // Cancels the selected item's move: it glides back to its tile.
    public void CancelMove()
    {
        MapDecoration item = SelectedItem;
        if (item != null)
        {
            item.targetX = selectX / Tile * Tile;
            item.targetY = selectY / Tile * Tile;
            int x = item.x, y = item.y;
            item.x = item.targetX;
            item.y = item.targetY;
            MarkFootprint(item);
            item.x = x;
            item.y = y;
        }
        selectedItemIndex = -1;
        selectionShown = false;
    }

    // Flips an item in place: variant 0 becomes 2, any other 0.
    public void Flip(MapDecoration item)
    {
        if (item == null)
            return;
        item.state = (sbyte)(item.state == 0 ? 2 : 0);
        sbyte tx = (sbyte)(anchorX / Tile), ty = (sbyte)(anchorY / Tile);
        FeatureServiceA.RequestMinus71((short)item.KindId, tx, ty, tx, ty, item.state);
    }

    // Takes an item back into the owner's stock; the fixed item never goes.
    public bool TakeBack(MapDecoration item)
    {
        if (item == null || item.KindId == fixedItemId)
            return false;
        MessageDispatcher.GetInstance().featureHandler = MarketHandler.GetInstance();
        FeatureServiceA.RequestMinus66(new MapDecoration {
            kind = item.KindId, x = item.x, y = item.y, number = item.state });
        GameCanvas.ShowWaitingDefault();
        return true;
    }

    // Sends the floor painted so far for the server to price (flag 0) or
    // to keep (flag 1); nothing when no tile changed.
    public bool SendFloor(short flag)
    {
        short[] tiles = WorldController.GroundTiles;
        if (tiles == null || (flag == 0 && savedTiles != null && ((IStructuralEquatable)savedTiles).Equals(
                                  tiles, System.Collections.StructuralComparisons.StructuralEqualityComparer)))
            return false;
        var values = new int[tiles.Length];
        for (int i = 0; i < tiles.Length; i++)
            values[i] = tiles[i];
        FeatureServiceA.RequestMinus46(flag, values);
        GameCanvas.ShowWaitingDefault();
        return true;
    }

    // The room menu's listener ids: the owner furnishes, anyone may leave
    // for the social screen.
    public int[] MenuIds(int playerId, int otherPeople)
    {
        var ids = new List<int>();
        if (ownerId == playerId)
        {
            ids.Add(6);
            ids.Add(7);
            if (otherPeople > 0)
                ids.Add(8);
            ids.Add(9);
        }
        ids.Add(13);
        return ids.ToArray();
    }

    // The catalogue groups offered in this room, each once, in catalogue
    // order: every kind in room 4, else kinds 1 and 2.
    public List<string> CatalogueGroups(IList<MapArea> entries)
    {
        var groups = new List<string>();
        foreach (MapArea e in entries)
        {
            int k = KindOf(e);
            if (e == null || e.name == null || k == 0 || !(roomNumber == 4 || k == 1 || k == 2))
                continue;
            int cut = e.name.IndexOf(TextTables.groupSeparator, StringComparison.Ordinal);
            string group = cut < 0 ? e.name : e.name.Substring(0, cut);
            if (!groups.Contains(group))
                groups.Add(group);
        }
        return groups;
    }

    // A row of a list the server sent, or null when it is out of range.
    public static T RowOf<T>(IList<T> rows, int row) where T : class
    {
        return rows == null || row < 0 || row >= rows.Count ? null : rows[row];
    }
}
