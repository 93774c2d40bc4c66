// The root of everything that stands on the map: the anchor (the middle of
// the bottom edge, in unscaled map pixels), a kind, the tap area (screen
// pixels, measured up from the anchor) and the action a tap starts (-1: the
// object cannot be tapped). Drawing and the per-frame step come from the
// subclasses.
public class MapObject
{
    // Kinds the world looks for by value.
    public const sbyte KindPlayer = 0, KindMarker = 1, KindCompanion = 4, KindUntargetable = 6, KindLiftedMarker = 7;

    // The display class now, not when the class was first used.
    public static int scale { get { return ViewRoot.Scale; } }

    public int x;
    public int y;
    public sbyte kind;
    public short width;
    public short height;
    public short actionId = -1;

    public virtual void Paint(Graphics2D g) {}

    public virtual void Update() {}

    // A tap at (tx, ty) in scaled map pixels: strictly inside the tap area.
    public bool IsHitBy(int tx, int ty)
    {
        if (actionId == -1)
            return false;
        int s = ViewRoot.Scale;
        int left = x * s - width / 2;
        return tx > left && tx < left + width && ty > y * s - height && ty < y * s;
    }
}
