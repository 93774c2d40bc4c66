// The game's millisecond clock: 64-bit and monotonic, counted by a
// Stopwatch from the first use, so it never wraps and never steps back when
// the wall clock is changed. Tests put their own source in place.
using System.Diagnostics;

public static class GameClock
{
    static readonly Stopwatch running = Stopwatch.StartNew();
    static System.Func<long> source;

    // Milliseconds since the clock started (or the injected source's value).
    public static long Millis()
    {
        System.Func<long> injected = source;
        return injected != null ? injected() : running.ElapsedMilliseconds;
    }

    // Replaces the clock's source; null returns to the Stopwatch.
    public static void SetSource(System.Func<long> millis)
    {
        source = millis;
    }
}
