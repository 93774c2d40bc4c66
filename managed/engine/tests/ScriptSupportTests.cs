using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[RequiredComponents(typeof(Transform))]
public class NeedsTransform : MonoBehaviour {}
[RequiredComponents(typeof(Camera))]
public class NeedsCameraToo : NeedsTransform {}
[RequiredComponents(typeof(Light), typeof(Camera))]
[RequiredComponents(typeof(Transform))]
public class TwoLists : MonoBehaviour {}
public class NoRequirements : MonoBehaviour {}

[DisallowMultipleInclusion]
public class OnlyOnce : MonoBehaviour {}
[DisallowMultipleInclusion]
public class OnlyOnceDerived : OnlyOnce {}
public class OnlyOnceGrandchild : OnlyOnceDerived {}
[EditorScript]
public class RunsInTools : MonoBehaviour {}
public class RunsInToolsDerived : RunsInTools {}

public class Invokee
{
    public string last;
    void NoArguments() { last = "none"; }
    string WithArgument(object value) { last = "one " + value; return last; }
    static int Twice(object value) { return 2 * (int)value; }
}

namespace Deep.Space
{
    public static class Tracer
    {
        public static string Trace(int depth) { return StackTraceUtility.ExtractStackTrace(); }
    }
}

public static class NoNamespaceTracer
{
    public static string Trace() { return StackTraceUtility.ExtractStackTrace(); }
}

[TestFixture]
public class ScriptSupportTests
{
    static object CallHelper(Type helper, string name, params object[] args)
    {
        try
        {
            return helper.GetMethod(name, BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public).Invoke(null, args);
        }
        catch (TargetInvocationException e)
        {
            throw e.InnerException;
        }
    }

    static readonly Type Helper = typeof(MonoBehaviour).Assembly.GetType("KavraEngine.AttributeHelperEngine");
    static readonly Type Coroutines = typeof(MonoBehaviour).Assembly.GetType("KavraEngine.SetupCoroutine");

    [Test]
    public void RequiredComponents()
    {
        // A class straight below the engine's behaviour chain still walks up
        // to Object, so only the attribute lists are collected.
        Type[] direct = (Type[])CallHelper(Helper, "GetRequiredComponents", typeof(NeedsTransform));
        CollectionAssert.AreEqual(new[] { typeof(Transform) }, direct);
        Type[] inherited = (Type[])CallHelper(Helper, "GetRequiredComponents", typeof(NeedsCameraToo));
        CollectionAssert.AreEquivalent(new[] { typeof(Camera), typeof(Transform) }, inherited);
        Type[] two = (Type[])CallHelper(Helper, "GetRequiredComponents", typeof(TwoLists));
        CollectionAssert.AreEquivalent(new[] { typeof(Light), typeof(Camera), typeof(Transform) }, two);
        Assert.IsNull(CallHelper(Helper, "GetRequiredComponents", typeof(NoRequirements)));
    }

    [RequiredComponents(typeof(Transform))]
    class DirectlyOnObject : KavraEngine.Object {}

    [Test]
    public void ASingleListDirectlyBelowObjectKeepsItsThreeEntries()
    {
        Type[] three = (Type[])CallHelper(Helper, "GetRequiredComponents", typeof(DirectlyOnObject));
        Assert.AreEqual(3, three.Length);
        CollectionAssert.AreEqual(new[] { typeof(Transform), null, null }, three);
    }

    [Test]
    public void MultipleInclusionAndEditorScripts()
    {
        Assert.AreEqual(typeof(OnlyOnce), CallHelper(Helper, "GetParentTypeDisallowingMultipleInclusion", typeof(OnlyOnceGrandchild)));
        Assert.AreEqual(typeof(OnlyOnce), CallHelper(Helper, "GetParentTypeDisallowingMultipleInclusion", typeof(OnlyOnceDerived)));
        Assert.IsNull(CallHelper(Helper, "GetParentTypeDisallowingMultipleInclusion", typeof(NoRequirements)));
        Assert.AreEqual(true, CallHelper(Helper, "CheckIsEditorScript", typeof(RunsInToolsDerived)));
        Assert.AreEqual(false, CallHelper(Helper, "CheckIsEditorScript", typeof(NoRequirements)));
    }

    [Test]
    public void InvokeByName()
    {
        var target = new Invokee();
        Assert.IsNull(CallHelper(Coroutines, "InvokeMember", target, "NoArguments", null));
        Assert.AreEqual("none", target.last);
        Assert.AreEqual("one 5", CallHelper(Coroutines, "InvokeMember", target, "WithArgument", 5));
        Assert.AreEqual(14, CallHelper(Coroutines, "InvokeStatic", typeof(Invokee), "Twice", 7));
        Assert.Throws<MissingMethodException>(() => CallHelper(Coroutines, "InvokeMember", target, "Absent", null));
    }

    [Test]
    public void EngineExceptions()
    {
        foreach (Exception e in new Exception[] {
                     new KavraException(), new MissingComponentException("m"), new MissingReferenceException("m", new Exception()),
                     new UnassignedReferenceException() })
            Assert.AreEqual(unchecked((int)0x80004003), e.HResult, e.GetType().Name);
        Assert.AreEqual(new KavraException().Message, new UnassignedReferenceException().Message);
    }

    [Test]
    public void StackTraceLines()
    {
        string namespaced = Deep.Space.Tracer.Trace(1);
        StringAssert.StartsWith("Deep.Space.Tracer:Trace(Int32)", namespaced);
        StringAssert.StartsWith("NoNamespaceTracer:Trace()", NoNamespaceTracer.Trace());
        StringAssert.Contains("\nScriptSupportTests:StackTraceLines()", namespaced);
    }

    [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
    static void Throw(string message) { throw new InvalidOperationException(message); }

    [Test]
    public void ExceptionChainsPutTheInnermostFirst()
    {
        Exception caught = null;
        try
        {
            try { Throw("inner text"); }
            catch (Exception first) { throw new KavraException("outer text", first); }
        }
        catch (Exception e) { caught = e; }

        MethodInfo extract = typeof(StackTraceUtility).GetMethod("ExtractStringFromExceptionInternal", BindingFlags.Static | BindingFlags.NonPublic);
        object[] args = { caught, null, null };
        extract.Invoke(null, args);
        Assert.AreEqual("InvalidOperationException: inner text", args[1]);
        string trace = (string)args[2];
        int inner = trace.IndexOf("ScriptSupportTests:Throw(String)");
        int rethrow = trace.IndexOf("Rethrow as KavraException: outer text\n");
        Assert.That(inner, Is.GreaterThanOrEqualTo(0), trace);
        Assert.That(rethrow, Is.GreaterThan(inner), trace);

        Assert.Throws<ArgumentException>(() => CallHelper(typeof(StackTraceUtility), "ExtractStringFromExceptionInternal", null, null, null));
        Assert.Throws<ArgumentException>(() => CallHelper(typeof(StackTraceUtility), "ExtractStringFromExceptionInternal", "text", null, null));
    }

    [Test]
    public void PostprocessingTraces()
    {
        var cases = new[] {
            new { input = (string)null, strip = false, output = "" },
            new { input = "\n  \n\r\n", strip = false, output = "" },
            new { input = "  at Game.Player.Jump (Int32 height) [0x00012] in C:\\Work\\Player.cs:42 \n", strip = false,
                  output = "Game.Player.Jump (Int32 height) (at C:/Work/Player.cs:42)\n" },
            new { input = "  at Game.Player.Jump () [0x00000] in <filename unknown>:0 \n", strip = false,
                  output = "Game.Player.Jump () (at :0)\n" },
            new { input = "KavraEngine.Debug:Log(Object)\nGame:Run() (at Game.cs:3)\n", strip = true,
                  output = "Game:Run() (at Game.cs:3)\n" },
        };
        foreach (var c in cases)
            Assert.AreEqual(c.output, CallHelper(typeof(StackTraceUtility), "PostprocessStacktrace", c.input, c.strip), c.input ?? "null");
    }
}
