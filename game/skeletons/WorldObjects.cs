// Stand-ins for the map's sprite markers, labels and overlay until they are
// built: they carry what the world places and looks up.
public class MapSpriteMarker : MapMarker
{
    public MapSpriteMarker(int graphic, int x, int y, int valueA, int valueB) : base(graphic, x, y, valueA, valueB) {}
}

public class MapLabel : MapMarker
{
    public string text;

    public MapLabel(string text, int x, int y) : base(x, y) { this.text = text; }
}

public class MapOverlay
{
    public bool active;
    public MapPoint anchor;

    public void Start(int mode)
    {
        CallJournal.Record("MapOverlay.Start", mode);
        active = true;
    }

    public void Update() {}
}

public class NextTargetAction : ActionCallback
{
    public void Run() { CallJournal.Record("NextTargetAction.Run"); }
}
