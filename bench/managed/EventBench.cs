// Loops the event benchmark times: an event with three runtime listeners
// against a plain multicast delegate of the same three.
using System;
using KavraEngine.Events;

public static class EventBench
{
    static int s_Sum;
    static void A(string s) { s_Sum += s.Length; }
    static void B(string s) { s_Sum ^= s.Length; }
    static void C(string s) { s_Sum -= 1; }

    public static int EventLoop(int rounds)
    {
        var e = new KavraEvent<string>();
        e.AddListener(A);
        e.AddListener(B);
        e.AddListener(C);
        s_Sum = 0;
        for (int i = 0; i < rounds; i++)
            e.Invoke("kavra");
        return s_Sum;
    }

    public static int DelegateLoop(int rounds)
    {
        Action<string> d = A;
        d += B;
        d += C;
        s_Sum = 0;
        for (int i = 0; i < rounds; i++)
            d("kavra");
        return s_Sum;
    }
}
