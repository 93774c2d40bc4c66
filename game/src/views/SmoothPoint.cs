// A point that eases toward its target a quarter of the gap per step, in
// sixteenths of a pixel (the popup list's sliding rows).
public class SmoothPoint
{
    public int X, Y, TargetX, TargetY, CarryX, StepX, CarryY, StepY;

    public SmoothPoint(int x, int y)
    {
        X = x;
        Y = y;
    }

    public void Step()
    {
        if (X != TargetX)
            X += FlingScroller.EaseMove(TargetX - X, ref CarryX, out StepX);
        if (Y != TargetY)
            Y += FlingScroller.EaseMove(TargetY - Y, ref CarryY, out StepY);
    }
}
