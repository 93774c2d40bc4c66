// Stand-in for the application canvas until it is built: the frame counter
// the log lines carry and the game's millisecond clock.
using System.Diagnostics;

public class GameCanvas
{
    static readonly Stopwatch clock = Stopwatch.StartNew();

    public static int frameCounter;

    // Monotonic game time in milliseconds.
    public static long CurrentTimeMillis()
    {
        return clock.ElapsedMilliseconds;
    }
}
