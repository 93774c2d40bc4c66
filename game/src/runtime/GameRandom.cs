// The game's random numbers, seeded from the millisecond tick count.
using System;

public class GameRandom
{
    readonly Random random = new Random(Environment.TickCount);

    public int Next()
    {
        return random.Next();
    }

    // In [0, n); 0 for n = 0; a negative n is an argument-out-of-range error.
    public int NextBelow(int n)
    {
        return random.Next(n);
    }
}
