using System;
using System.Collections;
using System.Runtime.CompilerServices;
using KavraEngine;

// Script classes whose message methods the script cache checks.
public class UpdateWithInt : MonoBehaviour { void Update(int x) {} }
public class CoroutineStart : MonoBehaviour { IEnumerator Start() { yield break; } }
public class CoroutineAwake : MonoBehaviour { IEnumerator Awake() { yield break; } }
public abstract class AbstractScript : MonoBehaviour { void Update() {} }
public class GenericScript<T> : MonoBehaviour { void Update() {} }
public class BaseScript : MonoBehaviour { protected virtual void Update() {} void LateUpdate() {} }
public class DerivedScript : BaseScript { protected override void Update() {} }
public class HidingScript : BaseScript { new void Update() {} }
public class CollisionString : MonoBehaviour { void OnCollisionEnter(string other) {} }
public class MessageForms : MonoBehaviour
{
    void OnIntMessage(int value) {}
    void OnIntArrayMessage(int[] values) {}
    void OnFloatArrayMessage(float[] values) {}
    void OnBoolMessage(bool value) {}
    void OnNothing(int value) {}
    void OnTwo(int a, int b) {}
    void OnAnyObject(string text) {}
}
public class RenderImageOne : MonoBehaviour { void OnRenderImage(RenderTexture source) {} }
public class RenderImageBase : MonoBehaviour { void OnRenderImage(Texture source, RenderTexture destination) {} }
public class NotAScript { void Update() {} }
public class ScriptableThing : ScriptableObject { void Awake() {} }
public interface IScriptThing {}

namespace Game.Scripts
{
    public class Namespaced : MonoBehaviour { void Update() {} }
}

public class Thrower
{
    public static void Throw() { throw new InvalidOperationException("boom"); }
    public int calls;
    public void Step() { ++calls; }
    public void ThrowFromInstance() { throw new InvalidOperationException("boom"); }
    public bool NextStep() { return ++calls < 2; }
    public bool ThrowFromNextStep() { throw new InvalidOperationException("boom"); }
    public static int Add(int a, int b) { return a + b; }
    public static bool ReturnTrue() { return true; }
    public static bool ThrowBool() { throw new InvalidOperationException("no bool"); }
    public int Instance() { return 7; }
    public static string Describe(object o) { return o == null ? "null" : o.GetType().Name; }
    public static string TakeBase(BaseScript s) { return "ok"; }
    public static string TakeInterface(IScriptThing t) { return "ok"; }
    public static long TakeLong(long v) { return v * 2; }
    public static float TakeFloat(float v) { return v * 2; }
    public static string Concat(string a, bool b, int c) { return a + b + c; }

    // Replacements for the exception formatter in tests.
    static void ExtractMessageOnly(object exception, out string message, out string stackTrace)
    {
        message = ((Exception)exception).Message;
        stackTrace = "Thrower:Throw() (at Assets\\Scripts\\Foo.cs:42)\n";
    }
    static void ExtractThrows(object exception, out string message, out string stackTrace)
    {
        throw new NullReferenceException();
    }
}

public class Implementer : IScriptThing {}

// Internal calls that raise managed exceptions from native code.
public static class NativeRaise
{
    [MethodImpl(MethodImplOptions.InternalCall)] extern static void RaiseWithLocal();
    [MethodImpl(MethodImplOptions.InternalCall)] extern static int RaiseArgument(int value);
    [MethodImpl(MethodImplOptions.InternalCall)] extern static void RaiseKavra();
    [MethodImpl(MethodImplOptions.InternalCall)] extern static int NoRaise(int value);

    public static string CatchNullReference()
    {
        try { RaiseWithLocal(); return "no exception"; }
        catch (NullReferenceException e) { return "caught NullReferenceException:" + e.Message; }
    }
    public static string CatchArgument()
    {
        try { RaiseArgument(5); return "no exception"; }
        catch (ArgumentException e) { return e.Message; }
    }
    public static string CatchKavra()
    {
        try { RaiseKavra(); return "no exception"; }
        catch (KavraException e) { return e.GetType().FullName + ":" + e.Message; }
    }
    public static int CallNoRaise() { return NoRaise(20); }
}

// A message call that the benchmark times.
public class BenchBehaviour : MonoBehaviour
{
    int count;
    void Update() { count++; }
    // A coroutine that never ends, for timing its steps.
    public IEnumerator Steps() { while (true) { count++; yield return null; } }
}

public class Ctors
{
    public int value;
    public Ctors() { value = 1; }
    public Ctors(int v) { value = v; }
}

public class NoDefaultCtor
{
    public int value;
    public NoDefaultCtor(int v) { value = v; }
}

public static class TextReader
{
    public static string Text(TextAsset asset) { return asset.text; }
    public static int ByteCount(TextAsset asset) { return asset.bytes.Length; }
    public static string TextOfDestroyed(TextAsset asset)
    {
        try { return asset.text; }
        catch (NullReferenceException) { return "null reference"; }
    }
}

public static class ThreadScripts
{
    public static bool ThrowOnThread()
    {
        var thread = new System.Threading.Thread(() => { throw new InvalidOperationException("thread boom"); });
        thread.Start();
        return thread.Join(10000);
    }

    // A foreground thread that never ends by itself must not hold shut-down.
    public static bool StartForegroundSleeper()
    {
        var running = new System.Threading.ManualResetEvent(false);
        var thread = new System.Threading.Thread(() => { running.Set(); System.Threading.Thread.Sleep(System.Threading.Timeout.Infinite); });
        thread.IsBackground = false;
        thread.Start();
        return running.WaitOne(10000);
    }
}

public class LivenessNode
{
    public object value;
    public LivenessNode next;
    public object[] items;
    public System.Collections.Generic.List<object> list = new System.Collections.Generic.List<object>();
    public static TextAsset s_Held;

    // A graph with a cycle and three assets, one of them reachable twice;
    // a fourth asset sits in a static field.
    public static LivenessNode Build()
    {
        var shared = new TextAsset();
        var a = new LivenessNode { value = shared };
        var b = new LivenessNode { value = new TextAsset(), next = a, items = new object[] { shared, null, "text" } };
        a.next = b;
        a.list.Add(new TextAsset());
        s_Held = new TextAsset();
        return a;
    }
}

public class Outer
{
    public class Inner : MonoBehaviour {}
}

namespace KavraEditor
{
    public class StackTraceUtility { static void ExtractStackTrace() {} }
    public class EditorOnly { static void Run() {} }
}
