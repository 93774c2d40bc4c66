// The one targeted map object near the local player: what the map screen's
// interaction commands act on, marked by a bobbing image. The frame update
// refreshes it; the next-target key moves it along the object list.
public partial class WorldController
{
    static int TileDistance(int a, int b) { return System.Math.Abs(a - b) / TileSize; }

    static bool InRange(MapObject item)
    {
        PlayerCharacter me = GameSetup.player;
        return TileDistance(item.x, me.X) < TargetRange && TileDistance(item.y, me.Y) < TargetRange;
    }

    // True for every entry that passes the kind, identity and distance tests,
    // also for a player that is not taken because it is being placed.
    public static bool TryTargetAt(int index)
    {
        if (index < 0 || index >= ObjectList.Size())
            return false;
        var item = (MapObject)ObjectList.ElementAt(index);
        if (item.kind == MapObject.KindCompanion || item.kind == MapObject.KindUntargetable ||
            item == GameSetup.player || !InRange(item))
            return false;
        if (item.kind != MapObject.KindPlayer)
        {
            CurrentTarget = item;
            return true;
        }
        var player = item as PlayerCharacter;
        if (player == null || player.placedFlag == 0)
        {
            CurrentTarget = item;
            MapScreen.selectedPlayer = item as Actor;
        }
        return true;
    }

    public static void RefreshTarget()
    {
        if (CurrentMapId == -1 || TapPending || GameCanvas.currentScreen is ActionMenuView ||
            GameCanvas.activeDialog != null)
            return;
        if (CurrentTarget == null)
        {
            for (int i = 0; i < ObjectList.Size(); i++)
                if (TryTargetAt(i))
                    return;
            return;
        }
        if (!InRange(CurrentTarget))
        {
            CurrentTarget = null;
            MapScreen.selectedPlayer = null;
        }
    }

    public static void NextTarget()
    {
        if (CurrentTarget == null)
            return;
        TapPending = false;
        int p = 0;
        for (int i = 0; i < ObjectList.Size(); i++)
        {
            var item = (MapObject)ObjectList.ElementAt(i);
            if (item.kind != MapObject.KindCompanion && item == CurrentTarget)
            {
                p = i;
                break;
            }
        }
        CurrentTarget = null;
        for (int i = p + 1; i < ObjectList.Size(); i++)
            if (TryTargetAt(i))
                return;
        for (int i = 0; i <= p && CurrentTarget == null; i++)
            if (TryTargetAt(i))
                return;
    }

    public static void DrawTargetMarker(Graphics2D g)
    {
        MapObject target = CurrentTarget;
        if (GameCanvas.layoutMode != 0 || target == null || MapScreen.targetMarkerImage == null)
            return;
        var actor = target as Actor;
        int lift = target.kind == MapObject.KindLiftedMarker ? 10 : actor != null ? actor.Height : target.height;
        int s = Scale;
        g.DrawImage(MapScreen.targetMarkerImage, target.x * s, (target.y - lift) * s - AnimationTick / 2,
                    Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
    }
}
