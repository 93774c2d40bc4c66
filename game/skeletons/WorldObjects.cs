// Stand-ins for the map's markers, labels, companions and overlay until the
// figures build them: they carry what the world places and looks up.
public class MapMarker : MapObject
{
    public int graphic;
    public int actionCode = -1;
    public int valueA, valueB;
    // How many of the hub's object there are (its label shows when some are).
    public int count;

    public MapMarker(int x, int y)
    {
        this.x = x;
        this.y = y;
        kind = KindMarker;
    }

    public MapMarker(int graphic, int x, int y, int valueA, int valueB) : this(x, y)
    {
        this.graphic = graphic;
        this.valueA = valueA;
        this.valueB = valueB;
    }
}

public class MapSpriteMarker : MapMarker
{
    public MapSpriteMarker(int graphic, int x, int y, int valueA, int valueB) : base(graphic, x, y, valueA, valueB) {}
}

public class MapLabel : MapMarker
{
    public string text;

    public MapLabel(string text, int x, int y) : base(x, y) { this.text = text; }
}

public class CompanionActor : Actor
{
    public Actor owner;

    public CompanionActor(Actor owner)
    {
        this.owner = owner;
        Kind = KindCompanion;
        if (owner != null)
            SetPosition(owner.X, owner.Y);
    }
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
