// A small movable object of the world, the screens and the views: an integer
// position stepped toward a target by halving the distance, general-purpose
// values for the code that owns it, and an attached behaviour that paints and
// ticks it.
public class StepMover
{
    public int x;
    public int y;
    public sbyte smallA;
    public short shortA;
    public EffectBehaviour behaviour;
    public int paramA;
    public int paramB;
    public int paramC;
    public int paramD;
    public int paramE;
    public int paramF;
    public int paramG;
    public sbyte smallB;
    public short tag;
    public bool flag;
    public short targetY;
    public short targetX;
    public short startDistance;
    public short stepState = -1;
    public bool matched;

    public StepMover()
    {
    }

    public StepMover(int x, int y)
    {
        this.x = x;
        this.y = y;
    }

    public StepMover(int x, int y, int tag)
    {
        this.x = x;
        this.y = y;
        targetX = (short)x;
        targetY = (short)y;
        this.tag = (short)tag;
    }

    public void SetTarget(int tx, int ty)
    {
        targetX = (short)tx;
        targetY = (short)ty;
        startDistance = (short)GameMath.Distance(x, y, targetX, targetY);
    }

    // -1 already there; 0 arrived (snapped); 1 still far; 2 close (within a
    // fifth of the starting distance).
    public int Step()
    {
        if (x == targetX && y == targetY)
            return -1;
        int halfX = (targetX - x) / 2;
        int halfY = (targetY - y) / 2;
        if (GameHost.AbsInt(halfX) <= 1 && GameHost.AbsInt(halfY) <= 1)
        {
            x = targetX;
            y = targetY;
            return 0;
        }
        if (x != targetX)
            x += halfX;
        if (y != targetY)
            y += halfY;
        int distance = GameMath.Distance(x, y, targetX, targetY);
        return distance > startDistance / 5 ? 1 : 2;
    }

    public virtual void Paint(object graphics)
    {
        if (behaviour != null)
            behaviour.Paint(graphics, x, y);
    }

    public virtual void Tick()
    {
        if (behaviour != null)
            behaviour.Tick();
    }
}

// What a mover's owner attaches to paint the mover (graphics, x, y) and to
// count its lifetime down.
public interface EffectBehaviour
{
    void Paint(object graphics, int x, int y);
    void Tick();
}
