// Stand-in for the map screen until the screen itself is built: the members
// the runtime and the network client call, each recording its call.
using System.Collections;

public class MapScreen : ViewBase
{
    static MapScreen singleton;
    public static MapScreen Existing() { return singleton; }

    public static MapScreen GetInstance()
    {
        if (singleton == null)
            singleton = new MapScreen();
        return singleton;
    }

    // Enters a map: the map id, the entry point, the player's position, the
    // objects on the map, and its areas and markers (none when absent).
    public void EnterMap(sbyte map, sbyte entry, short x, short y, ArrayList objects, ArrayList areas,
                         ArrayList markers)
    {
        CallJournal.Record("MapScreen.EnterMap", map, entry, x, y, objects, areas, markers);
    }

    public void ResetSession()
    {
        CallJournal.Record("MapScreen.ResetSession");
    }
}
