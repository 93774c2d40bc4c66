using System;
using System.Runtime.CompilerServices;
using KavraEngine;

// Internal calls of the call-table tests and the managed code that calls
// them as scripts do.
public static class CallTable
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Vector3 MakeVector3(float x, float y, float z);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Rect MakeRect(float x, float y, float width, float height);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Matrix4x4 MakeMatrix(float first);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void Record(string text);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void RaiseNullReference();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void ReadRecord(RecordHolder holder);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void RaiseLong(int length);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern void RaiseLongUmlauts(int count);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int InstanceIDOf(KavraEngine.Object target);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int Answer();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern Pair[] CopyPairs(Pair[] pairs);

    public static Vector3 Vector3Result() { return MakeVector3(1.5f, -2.0f, 3.25f); }
    public static Rect RectResult() { return MakeRect(10.0f, 20.0f, 30.0f, 40.0f); }
    public static Matrix4x4 MatrixResult() { return MakeMatrix(0.5f); }
    public static void RecordText(string text) { Record(text); }
    public static int AnswerResult() { return Answer(); }

    // "<exception type>|<message>", or "none".
    static string Outcome(Action action)
    {
        try
        {
            action();
            return "none";
        }
        catch (Exception e)
        {
            return e.GetType().FullName + "|" + e.Message;
        }
    }
    public static string NullReferenceOutcome() { return Outcome(() => RaiseNullReference()); }
    public static string EmptyRecordOutcome() { return Outcome(() => ReadRecord(new RecordHolder())); }
    public static string NullRecordOutcome() { return Outcome(() => ReadRecord(null)); }
    public static string LongMessageOutcome(int length) { return Outcome(() => RaiseLong(length)); }
    public static string LongUmlautOutcome(int count) { return Outcome(() => RaiseLongUmlauts(count)); }
    public static string UnboundOutcome() { return Outcome(() => InstanceIDOf(new Unbound())); }
    public static int InstanceIDOfObject(KavraEngine.Object target) { return InstanceIDOf(target); }
    public static string TextOf(TextAsset asset) { return asset.text; }

    public static string PairsOutcome(bool withNull)
    {
        Pair[] pairs = { new Pair("a", "b"), withNull ? null : new Pair(null, "d"), new Pair("e", null) };
        string result = "";
        string outcome = Outcome(() => {
            foreach (Pair p in CopyPairs(pairs))
                result += (p.first ?? "-") + (p.second ?? "-") + ";";
        });
        return outcome == "none" ? result : outcome;
    }
}

public class RecordHolder { IntPtr m_Ptr; }
public class Unbound : KavraEngine.Object {}
public class Pair
{
    public string first;
    public string second;
    public Pair(string a, string b) { first = a; second = b; }
}
