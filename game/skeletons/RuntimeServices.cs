// Stand-ins for the runtime services the host and the canvas call, until
// each is built: every member records its call.

// What the world does not build yet (map touch, targets, tile actions,
// pending travel): each member records its call.
public partial class WorldController
{
    // The map tap's state: the selected figure, the tapped map point, the
    // choice menu's flag, index and selection.
    public object Selected;
    public MapPoint TapPoint = new MapPoint();
    public bool menuOpen;
    public int menuIndex, menuSelection = -1;
    public static int PendingId = -1;
    public ListWrapper PointList;
    public bool selectedObject;

    public bool ObjectAt(int x, int y)
    {
        CallJournal.Record("WorldController.ObjectAt", x, y);
        return false;
    }
    public bool HasSelectedObject() { return selectedObject; }
}

public class ConnectionTimeoutAction : ActionCallback
{
    public void Run() { CallJournal.Record("ConnectionTimeoutAction.Run"); }
}

