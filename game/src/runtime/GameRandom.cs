// The game's random numbers, seeded from the millisecond tick count.
using System;

public class GameRandom
{
    readonly Random random = new Random(Environment.TickCount);

    public virtual int Next()
    {
        return random.Next();
    }

    // In [0, n); 0 for n = 0; a negative n is an argument-out-of-range error.
    public virtual int NextBelow(int n)
    {
        return random.Next(n);
    }
}

// A random source that gives its values in order, again from the first after
// the last: tests script chance with it. NextBelow(n) gives a value modulo n.
public class ScriptedRandom : GameRandom
{
    readonly int[] values;
    int next;

    public ScriptedRandom(params int[] values)
    {
        this.values = values.Length > 0 ? values : new[] { 0 };
    }

    public override int Next()
    {
        int value = values[next];
        next = (next + 1) % values.Length;
        return value & int.MaxValue;
    }

    public override int NextBelow(int n)
    {
        return n <= 0 ? 0 : Next() % n;
    }
}
