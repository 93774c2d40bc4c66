using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// One internal-call round trip against a [DllImport] of the same C function
// and against a plain managed call, each as a loop the benchmark runs.
public struct BenchVector { public float x, y, z; }

public static class IcallBench
{
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int Empty();
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int AsciiText(string text);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int NonAsciiText(string text);
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern float VectorByRef(ref BenchVector v);

    [DllImport("__Internal")]
    static extern int kavra_bench_empty();
    [DllImport("__Internal")]
    static extern int kavra_bench_text(string text);
    [DllImport("__Internal")]
    static extern float kavra_bench_vector(ref BenchVector v);

    [MethodImpl(MethodImplOptions.NoInlining)]
    static int ManagedEmpty() { return 1; }
    [MethodImpl(MethodImplOptions.NoInlining)]
    static int ManagedText(string text) { return text.Length; }
    [MethodImpl(MethodImplOptions.NoInlining)]
    static float ManagedVector(ref BenchVector v) { return v.x + v.y + v.z; }

    static readonly string s_Ascii = "KavraEngine.Transform::INTERNAL_get_position";
    static readonly string s_NonAscii = "\u00dcberschrift mit Umlauten: \u00e4\u00f6\u00fc \u00df";
    static BenchVector s_Vector = new BenchVector { x = 1, y = 2, z = 3 };

    // One loop per payload and path, so each measures nothing but its call.
    public static long IcallEmpty(int count)
    {
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += Empty();
        return sum;
    }
    public static long DllImportEmpty(int count)
    {
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += kavra_bench_empty();
        return sum;
    }
    public static long ManagedEmptyLoop(int count)
    {
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += ManagedEmpty();
        return sum;
    }
    public static long IcallAscii(int count)
    {
        string text = s_Ascii;
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += AsciiText(text);
        return sum;
    }
    public static long DllImportAscii(int count)
    {
        string text = s_Ascii;
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += kavra_bench_text(text);
        return sum;
    }
    public static long ManagedAscii(int count)
    {
        string text = s_Ascii;
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += ManagedText(text);
        return sum;
    }
    public static long IcallNonAscii(int count)
    {
        string text = s_NonAscii;
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += NonAsciiText(text);
        return sum;
    }
    public static long DllImportNonAscii(int count)
    {
        string text = s_NonAscii;
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += kavra_bench_text(text);
        return sum;
    }
    public static long ManagedNonAscii(int count)
    {
        string text = s_NonAscii;
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += ManagedText(text);
        return sum;
    }
    public static long IcallVector(int count)
    {
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (long)VectorByRef(ref s_Vector);
        return sum;
    }
    public static long DllImportVector(int count)
    {
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (long)kavra_bench_vector(ref s_Vector);
        return sum;
    }
    public static long ManagedVectorLoop(int count)
    {
        long sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (long)ManagedVector(ref s_Vector);
        return sum;
    }
}
