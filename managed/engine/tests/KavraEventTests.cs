using System;
using System.Collections.Generic;
using System.Reflection;
using KavraEngine;
using KavraEngine.Events;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// A listener component: every method notes what it was given.
public class EventListener : MonoBehaviour
{
    public readonly List<string> heard = new List<string>();

    public void Ping() { heard.Add("ping"); }
    public void Count(int n) { heard.Add("int " + n); }
    public void Scale(float f) { heard.Add("float " + f.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    public void Say(string s) { heard.Add("string " + (s ?? "null")); }
    public void Flag(bool b) { heard.Add("bool " + b); }
    public void Take(Texture t) { heard.Add(t == null ? "texture null" : "texture " + t.name); }
    public void Both(float f, int n) { heard.Add("both " + f + " " + n); }
    public static void Shared(int n) { s_Shared.Add(n); }
    public int tally;
    public void Tally(int n) { tally += n; }
    public void Note(string s) { tally += 0; }
    public static readonly List<int> s_Shared = new List<int>();
}

public class DerivedListener : EventListener
{
    public void Own() { heard.Add("own"); }
}

[TestFixture]
public class InvokableCallTests
{
    static readonly List<string> s_Heard = new List<string>();
    static void Static(int n) { s_Heard.Add("static " + n); }

    class Target
    {
        public readonly List<string> heard = new List<string>();
        public void Float(float f) { heard.Add("float " + f); }
        public void Other(float f) { heard.Add("other " + f); }
        public void None() { heard.Add("none"); }
    }

    [SetUp]
    public void Clear() { s_Heard.Clear(); }

    [Test]
    public void ArgumentsAreCheckedBeforeTheListenerRuns()
    {
        Target target = new Target();
        var call = new InvokableCall<float>(target, typeof(Target).GetMethod("Float"));
        var e = Assert.Throws<ArgumentException>(() => call.Invoke(new object[] { 5 }));
        StringAssert.Contains("System.Int32", e.Message);
        StringAssert.Contains("System.Single", e.Message);
        Assert.Throws<ArgumentException>(() => call.Invoke(new object[] { 1f, 2f }), "count");
        Assert.Throws<ArgumentException>(() => call.Invoke(new object[0]), "count");
        Assert.Throws<NullReferenceException>(() => call.Invoke(new object[] { null }), "unboxing null");
        Assert.IsEmpty(target.heard);
        call.Invoke(new object[] { 1.5f });
        CollectionAssert.AreEqual(new[] { "float 1.5" }, target.heard);

        var two = new InvokableCall<float, int>((f, n) => target.heard.Add("two"));
        Assert.Throws<ArgumentException>(() => two.Invoke(new object[] { 1f, "x" }));
        two.Invoke(new object[] { 1f, 2 });
        Assert.AreEqual("two", target.heard[1]);
    }

    [Test]
    public void ACallWithoutArgumentsIgnoresWhatItIsGiven()
    {
        Target target = new Target();
        var call = new InvokableCall(target, typeof(Target).GetMethod("None"));
        call.Invoke(new object[] { 1, "two", null });
        call.Invoke(null);
        Assert.AreEqual(2, target.heard.Count);
    }

    [Test]
    public void StaticListenersRunWithoutATarget()
    {
        var call = new InvokableCall<int>(Static);
        call.Invoke(new object[] { 3 });
        CollectionAssert.AreEqual(new[] { "static 3" }, s_Heard);
    }

    [Test]
    public void ConstructionNeedsATargetAndAMethod()
    {
        MethodInfo method = typeof(Target).GetMethod("Float");
        var e = Assert.Throws<ArgumentNullException>(() => new InvokableCall<float>(null, method));
        Assert.AreEqual("target", e.ParamName);
        Assert.Throws<ArgumentNullException>(() => new InvokableCall<float>(new Target(), null));
    }

    [Test]
    public void FindMatchesTargetAndMethod()
    {
        Target target = new Target();
        MethodInfo method = typeof(Target).GetMethod("Float");
        var call = new InvokableCall<float>(target, method);
        Assert.IsTrue(call.Find(target, method));
        Assert.IsFalse(call.Find(target, typeof(Target).GetMethod("Other")));
        Assert.IsFalse(call.Find(new Target(), method));
        Assert.IsFalse(new InvokableCall<float>((EventAction<float>)null).Find(target, method), "no delegate");
    }

    [Test]
    public void EventsRunListenersInOrderOverASnapshot()
    {
        var e = new KavraEvent<int>();
        var heard = new List<string>();
        EventAction<int> late = n => heard.Add("late " + n);
        EventAction<int> second = n => heard.Add("second " + n);
        e.AddListener(n =>
        {
            heard.Add("first " + n);
            e.RemoveListener(second); // still runs in this pass
            e.AddListener(late);      // runs from the next pass
        });
        e.AddListener(second);
        e.Invoke(1);
        CollectionAssert.AreEqual(new[] { "first 1", "second 1" }, heard);
        heard.Clear();
        e.Invoke(2);
        CollectionAssert.AreEqual(new[] { "first 2", "late 2" }, heard);
    }

    [Test]
    public void AListenerErrorLeavesNoStaleSnapshot()
    {
        var e = new KavraEvent();
        var heard = new List<string>();
        bool fail = true;
        e.AddListener(() =>
        {
            heard.Add("a");
            if (fail)
                throw new InvalidOperationException("listener failed");
        });
        e.AddListener(() => heard.Add("b"));
        Assert.Throws<InvalidOperationException>(() => e.Invoke());
        CollectionAssert.AreEqual(new[] { "a" }, heard, "the listeners after the error do not run");
        heard.Clear();
        fail = false;
        e.Invoke();
        CollectionAssert.AreEqual(new[] { "a", "b" }, heard, "each once, nothing left from the failed pass");
    }

    [Test]
    public void NestedInvocationsKeepTheirOwnArguments()
    {
        var e = new KavraEvent<int>();
        var heard = new List<int>();
        e.AddListener(n =>
        {
            if (n == 1)
                e.Invoke(2);
        });
        e.AddListener(n => heard.Add(n));
        e.Invoke(1);
        CollectionAssert.AreEqual(new[] { 2, 1 }, heard);
    }

    [Test]
    public void RemovingAListenerAddedTwiceRemovesBoth()
    {
        var e = new KavraEvent();
        int calls = 0;
        EventAction action = () => ++calls;
        e.AddListener(action);
        e.AddListener(action);
        e.Invoke();
        Assert.AreEqual(2, calls);
        e.RemoveListener(action);
        e.Invoke();
        Assert.AreEqual(2, calls);
        StringAssert.EndsWith(" KavraEngine.Events.KavraEvent", e.ToString());
    }
}

[TestFixture]
public class PersistentCallTests : SceneFixture
{
    EventListener MakeListener()
    {
        return MakeObject("listener").AddComponent<EventListener>();
    }

    [Test]
    public void PersistentListenersRunBeforeRuntimeOnes()
    {
        EventListener listener = MakeListener();
        var e = new KavraEvent<float>();
        PersistentCallList calls = PersistentCallsOf(e);
        calls.AddListener();
        calls.RegisterIntPersistentListener(0, listener, 5, "Count");
        calls.AddListener();
        calls.RegisterEventPersistentListener(1, listener, "Scale");
        e.AddListener(f => listener.heard.Add("runtime " + f.ToString(System.Globalization.CultureInfo.InvariantCulture)));
        e.Invoke(1.5f);
        CollectionAssert.AreEqual(new[] { "int 5", "float 1.5", "runtime 1.5" }, listener.heard);

        // Removing every runtime listener keeps the persistent ones.
        listener.heard.Clear();
        e.RemoveAllListeners();
        e.Invoke(2f);
        CollectionAssert.AreEqual(new[] { "int 5", "float 2" }, listener.heard);
    }

    [Test]
    public void ModesBindTheStoredArgument()
    {
        EventListener listener = MakeListener();
        Texture2D texture = new Texture2D(2, 2);
        texture.name = "swatch";
        var e = new KavraEvent<int>();
        PersistentCallList calls = PersistentCallsOf(e);
        for (int i = 0; i < 7; i++)
            calls.AddListener();
        calls.RegisterVoidPersistentListener(0, listener, "Ping");
        calls.RegisterIntPersistentListener(1, listener, 5, "Count");
        calls.RegisterFloatPersistentListener(2, listener, 0.25f, "Scale");
        calls.RegisterStringPersistentListener(3, listener, "x", "Say");
        calls.RegisterBoolPersistentListener(4, listener, true, "Flag");
        calls.RegisterObjectPersistentListener(5, listener, texture, "Take");
        calls.RegisterEventPersistentListener(6, listener, "Count");
        StringAssert.StartsWith("KavraEngine.Texture2D, KavraEngine", calls.GetListener(5).arguments.objectArgumentAssemblyTypeName);
        e.Invoke(9);
        CollectionAssert.AreEqual(
            new[] { "ping", "int 5", "float 0.25", "string x", "bool True", "texture swatch", "int 9" }, listener.heard);
        Object.DestroyImmediate(texture);
    }

    [Test]
    public void CallsThatCannotBeResolvedContributeNothing()
    {
        EventListener listener = MakeListener();
        var e = new KavraEvent();
        PersistentCallList calls = PersistentCallsOf(e);
        for (int i = 0; i < 6; i++)
            calls.AddListener();
        calls.RegisterIntPersistentListener(0, listener, 1, "Count");
        calls.GetListener(0).mode = (PersistentCallMode)7;
        calls.RegisterIntPersistentListener(1, listener, 2, "Scale");           // takes a float
        calls.RegisterVoidPersistentListener(2, listener, "Missing");
        calls.RegisterVoidPersistentListener(3, listener, "");
        calls.RegisterIntPersistentListener(4, listener, 4, "Count");
        calls.GetListener(4).callState = PersistentCallState.Off;
        calls.RegisterVoidPersistentListener(5, listener, "Ping");
        e.Invoke();
        CollectionAssert.AreEqual(new[] { "ping" }, listener.heard);

        // Switching a call on again rebuilds the persistent listeners.
        listener.heard.Clear();
        e.SetPersistentListenerState(4, PersistentCallState.On);
        e.Invoke();
        CollectionAssert.AreEqual(new[] { "int 4", "ping" }, listener.heard);
        Assert.Throws<ArgumentOutOfRangeException>(() => e.GetPersistentTarget(6));
        Assert.Throws<ArgumentOutOfRangeException>(() => calls.RegisterVoidPersistentListener(6, listener, "Ping"));
    }

    [Test]
    public void ADestroyedTargetOrArgumentIsDropped()
    {
        EventListener listener = MakeListener();
        EventListener gone = MakeListener();
        Texture2D texture = new Texture2D(2, 2);
        var e = new KavraEvent();
        PersistentCallList calls = PersistentCallsOf(e);
        calls.AddListener();
        calls.AddListener();
        calls.RegisterObjectPersistentListener(0, listener, texture, "Take");
        calls.RegisterVoidPersistentListener(1, gone, "Ping");
        Object.DestroyImmediate(texture);
        Object.DestroyImmediate(gone);
        e.Invoke();
        CollectionAssert.AreEqual(new[] { "texture null" }, listener.heard);
        Assert.IsEmpty(gone.heard);
    }

    [Test]
    public void StoredTypeNamesResolveOnlyAmongLoadedAssemblies()
    {
        EventListener listener = MakeListener();
        Texture2D texture = new Texture2D(2, 2);
        texture.name = "kept";
        var cases = new[]
        {
            // name, what Take hears
            new[] { typeof(Texture).AssemblyQualifiedName, "texture kept" },
            new[] { "KavraEngine.Texture, KavraEngine", "texture kept" },
            // Falls back to the engine object class, which Take(Texture) does not accept.
            new[] { "Evil.Type, AssemblyThatIsNotLoaded", "" },
            new[] { "KavraEngine.Texture, AssemblyThatIsNotLoaded", "" },
            new[] { "System.Collections.Generic.List`1[[Evil.Type, AssemblyThatIsNotLoaded]], mscorlib", "" },
            new[] { ", ,", "" },
        };
        foreach (string[] c in cases)
        {
            listener.heard.Clear();
            var e = new KavraEvent();
            PersistentCallList calls = PersistentCallsOf(e);
            calls.AddListener();
            calls.RegisterObjectPersistentListener(0, listener, texture, "Take");
            calls.GetListener(0).arguments.objectArgumentAssemblyTypeName = c[0];
            e.Invoke();
            Assert.AreEqual(c[1], string.Join("|", listener.heard.ToArray()), c[0]);
        }
        foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            Assert.AreNotEqual("AssemblyThatIsNotLoaded", assembly.GetName().Name);
        Object.DestroyImmediate(texture);
    }

    [Test]
    public void MethodsAreFoundOnBaseClassesButNeverStatic()
    {
        DerivedListener listener = MakeObject("derived").AddComponent<DerivedListener>();
        Type[] one = { typeof(int) };
        Assert.IsNotNull(KavraEventBase.GetValidMethodInfo(listener, "Count", one), "declared on the base class");
        Assert.IsNotNull(KavraEventBase.GetValidMethodInfo(listener, "Own", new Type[0]));
        Assert.IsNull(KavraEventBase.GetValidMethodInfo(listener, "Shared", one), "static");
        Assert.IsNull(KavraEventBase.GetValidMethodInfo(listener, "Scale", one), "an int does not bind to a float");
        Assert.IsNotNull(KavraEventBase.GetValidMethodInfo(listener, "Scale", new[] { typeof(float) }));
        Assert.IsNull(KavraEventBase.GetValidMethodInfo(listener, "Say", one));
    }

    [Test]
    public void RemovingByTargetAndNameKeepsTheOthersInOrder()
    {
        EventListener a = MakeListener();
        EventListener b = MakeListener();
        PersistentCallList calls = new PersistentCallList();
        string[] names = { "Ping", "Count", "Ping", "Ping" };
        EventListener[] targets = { a, a, b, a };
        for (int i = 0; i < names.Length; i++)
        {
            calls.AddListener();
            calls.RegisterVoidPersistentListener(i, targets[i], names[i]);
        }
        calls.RemoveListeners(a, "Ping");
        Assert.AreEqual(2, calls.Count);
        Assert.AreEqual("Count", calls.GetListener(0).methodName);
        Assert.AreEqual(b, calls.GetListener(1).target);
        calls.UnregisterPersistentListener(1);
        Assert.IsFalse(calls.GetListener(1).IsValid());
        Assert.AreEqual("", calls.GetListener(1).methodName);
    }

    [Test]
    public void DeserializingRebuildsThePersistentCalls()
    {
        EventListener listener = MakeListener();
        var e = new KavraEvent();
        PersistentCallList calls = PersistentCallsOf(e);
        calls.AddListener();
        calls.RegisterVoidPersistentListener(0, listener, "Ping");
        e.Invoke();
        calls.RegisterIntPersistentListener(0, listener, 3, "Count");
        e.Invoke();
        CollectionAssert.AreEqual(new[] { "ping", "ping" }, listener.heard, "kept until something dirties the calls");
        ((ISerializationCallbackReceiver)e).OnAfterDeserialize();
        e.Invoke();
        Assert.AreEqual("int 3", listener.heard[2]);
        Assert.AreEqual(1, e.GetPersistentEventCount());
        Assert.AreEqual("Count", e.GetPersistentMethodName(0));
        Assert.AreEqual(listener, e.GetPersistentTarget(0));
    }

    [Test]
    public void InvokingAllocatesNothingOnceBuilt()
    {
        EventListener listener = MakeListener();
        var e = new KavraEvent<string>();
        PersistentCallList calls = PersistentCallsOf(e);
        calls.AddListener();
        calls.RegisterIntPersistentListener(0, listener, 5, "Tally");
        calls.AddListener();
        calls.RegisterEventPersistentListener(1, listener, "Note");
        int heard = 0;
        e.AddListener(text => heard += text.Length);
        e.Invoke("warm");
        long before = GC.GetAllocatedBytesForCurrentThread();
        for (int i = 0; i < 1000; i++)
            e.Invoke("abc");
        long after = GC.GetAllocatedBytesForCurrentThread();
        Assert.AreEqual(0, after - before, "bytes allocated");
        Assert.AreEqual(4 + 3000, heard);
        Assert.AreEqual(5 * 1001, listener.tally);
    }

    // The list the serializer fills, reached the way the data reaches it.
    static PersistentCallList PersistentCallsOf(KavraEventBase e)
    {
        FieldInfo field = typeof(KavraEventBase).GetField("m_PersistentCalls", BindingFlags.Instance | BindingFlags.NonPublic);
        return (PersistentCallList)field.GetValue(e);
    }
}
