// The world's integer geometry: the square root and distance the movers use.
public static partial class GameMath
{
    // Newton steps until two guesses are within 1; the result may be one
    // below the true root (1 gives 0, 3 gives 1, 100 gives 10).
    public static int ISqrt(int n)
    {
        if (n <= 0)
            return 0;
        int x = (n + 1) / 2;
        while (true)
        {
            int y = x / 2 + n / (2 * x);
            if (GameHost.AbsInt(x - y) > 1)
                x = y;
            else
                return y;
        }
    }

    public static int Distance(int x1, int y1, int x2, int y2)
    {
        int dx = x1 - x2;
        int dy = y1 - y2;
        return ISqrt(dx * dx + dy * dy);
    }
}
