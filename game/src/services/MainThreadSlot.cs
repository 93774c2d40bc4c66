// The one-request hand-off through which another thread asks the main thread
// to touch the engine. The state is 0 idle, 1 busy on the main thread, 2 and
// above a requested operation. A requester claims the idle slot atomically
// before it writes the request's fields, so two requesters never share it;
// the state written last publishes the fields to the main thread.
using System.Threading;

public sealed class MainThreadSlot
{
    public const int Idle = 0;
    public const int Busy = 1;
    // Held by a requester that is still writing its fields.
    public const int Claimed = -1;
    public const int StepMillis = 5;

    int state;

    public int State
    {
        get { return Volatile.Read(ref state); }
    }

    // Idle to claimed, or false when another request holds the slot.
    public bool TryClaim()
    {
        return Interlocked.CompareExchange(ref state, Claimed, Idle) == Idle;
    }

    // Claims the slot, trying up to `steps` times StepMillis apart.
    public bool Claim(int steps)
    {
        for (int i = 0; ; i++)
        {
            if (TryClaim())
                return true;
            if (i >= steps)
                return false;
            Thread.Sleep(StepMillis);
        }
    }

    // The request's fields are written: hand it to the main thread.
    public void Post(int request)
    {
        Volatile.Write(ref state, request);
    }

    // Waits until the main thread has served the request; the number of
    // sleeps taken, or -1 when `steps` ran out.
    public int WaitIdle(int steps)
    {
        for (int i = 0; i < steps; i++)
        {
            Thread.Sleep(StepMillis);
            if (State == Idle)
                return i + 1;
        }
        return -1;
    }

    // The main thread takes a posted request: its code, or 0 for none.
    public int Take()
    {
        int request = State;
        if (request < 2)
            return 0;
        return Interlocked.CompareExchange(ref state, Busy, request) == request ? request : 0;
    }

    // The main thread has served the request; its results are written.
    public void Finish()
    {
        Volatile.Write(ref state, Idle);
    }

    // Takes back a request the main thread has not started: true when it was
    // still pending and the slot is idle again.
    public bool Withdraw(int request)
    {
        return Interlocked.CompareExchange(ref state, Idle, request) == request;
    }

    public void Reset()
    {
        Volatile.Write(ref state, Idle);
    }
}
