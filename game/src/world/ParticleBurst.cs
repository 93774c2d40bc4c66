// Three little sprites rising from a point, swaying in a band that narrows
// as they rise, and starting again from the point after 60 ticks.
public class ParticleBurst
{
    public const int Count = 3;
    public const int Top = -60;

    public int[] offsetX = new int[Count];
    public int[] rise = new int[Count];
    public sbyte[] frame = new sbyte[Count];
    public sbyte[] direction = new sbyte[Count];
    public int originX, originY;

    public ParticleBurst(int x, int y)
    {
        originX = x;
        originY = y;
        for (int i = 0; i < Count; i++)
        {
            frame[i] = (sbyte)GameMath.Random(8);
            rise[i] = -20 * i;
            direction[i] = (sbyte)GameMath.RandomPick(-1, 1);
        }
    }

    public void Step()
    {
        for (int i = 0; i < Count; i++)
        {
            rise[i] -= 1;
            if (rise[i] < Top)
                rise[i] = 0;
            frame[i] += 1;
            if (frame[i] >= 6)
                frame[i] = 0;
            offsetX[i] += 2 * direction[i];
            int band = 10 - System.Math.Abs(rise[i] / 10);
            if (direction[i] > 0 && offsetX[i] > band)
                direction[i] = -1;
            else if (direction[i] < 0 && offsetX[i] < -band)
                direction[i] = 1;
        }
    }

    public void Paint(Graphics2D g)
    {
        SpriteSheet sheet = PlayerCharacter.BurstImage;
        if (sheet == null)
            return;
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        for (int i = 0; i < Count; i++)
        {
            int row = frame[i] / 3;
            if (row < 0 || row >= sheet.rows)
                continue;
            sheet.DrawFrame(row, (originX + offsetX[i]) * s, (originY + rise[i]) * s, 0,
                            Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
        }
    }
}
