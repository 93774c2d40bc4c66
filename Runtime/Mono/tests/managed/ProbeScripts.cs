using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using KavraEngine;

// Script components whose calls the script component tests record.
public static class ProbeLog
{
    [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Record(string what);
}

public class Probe : MonoBehaviour
{
    void Awake() { ProbeLog.Record("Awake"); }
    void OnEnable() { ProbeLog.Record("OnEnable"); }
    void Start() { ProbeLog.Record("Start"); }
    void FixedUpdate() { ProbeLog.Record("FixedUpdate"); }
    void Update() { ProbeLog.Record("Update"); }
    void LateUpdate() { ProbeLog.Record("LateUpdate"); }
    void OnDisable() { ProbeLog.Record("OnDisable"); }
    void OnDestroy() { ProbeLog.Record("OnDestroy"); }

    public Component FindByType(Type type) { return GetComponent(type); }

    public bool DestroySelfAndCompare()
    {
        KavraEngine.Object.DestroyImmediate(this);
        return this == null && (object)this != null;
    }
}

public class ThrowingAwake : MonoBehaviour
{
    void Awake() { ProbeLog.Record("Awake"); throw new InvalidOperationException("awake fails"); }
    void OnEnable() { ProbeLog.Record("OnEnable"); }
    void Start() { ProbeLog.Record("Start"); }
    void Update() { ProbeLog.Record("Update"); }
    void OnDisable() { ProbeLog.Record("OnDisable"); }
}

public class CoroutineProbe : MonoBehaviour
{
    void Update() { ProbeLog.Record("Update"); }
    void FixedUpdate() { ProbeLog.Record("FixedUpdate"); }

    IEnumerator Start()
    {
        ProbeLog.Record("co start");
        yield return null;
        ProbeLog.Record("after null");
        yield return new WaitForEndOfFrame();
        ProbeLog.Record("after end of frame");
        yield return new WaitForFixedUpdate();
        ProbeLog.Record("after fixed");
        yield return new WaitForSeconds(0.05f);
        ProbeLog.Record("after seconds");
        yield return StartCoroutine(Inner());
        ProbeLog.Record("after inner");
    }

    IEnumerator Inner()
    {
        ProbeLog.Record("inner");
        yield return null;
        ProbeLog.Record("inner done");
    }
}

public class Ticker : MonoBehaviour
{
    IEnumerator Forever(string tag)
    {
        while (true)
        {
            ProbeLog.Record(tag);
            yield return null;
        }
    }

    public void StartTicking() { StartCoroutine(Forever("a")); StartCoroutine("Forever", "b"); }
    public void StopByName() { StopCoroutine("Forever"); }
    public void StopAll() { StopAllCoroutines(); }

    void Tick() { ProbeLog.Record("Tick"); }

    public string TryInvokeRepeating(float rate)
    {
        try { InvokeRepeating("Tick", 0.0f, rate); return "scheduled"; }
        catch (KavraException e) { return e.Message; }
    }
    public void InvokeOnce() { Invoke("Tick", 0.0f); }
    public bool Invoking() { return IsInvoking("Tick"); }
    public void CancelTick() { CancelInvoke("Tick"); }

    public string StartNull()
    {
        try { StartCoroutine((IEnumerator)null); return "started"; }
        catch (NullReferenceException) { return "null reference"; }
    }
}

public class Receiver : MonoBehaviour
{
    void Ping() { ProbeLog.Record("Ping " + gameObject.GetInstanceID()); }
    void Value(int v) { ProbeLog.Record("Value " + v); }
    void OnTestObject(Receiver other) { ProbeLog.Record("object " + (other == this)); }

    // Into a list longer than the result: the array is kept, the rest cleared.
    public string CollectIntoList()
    {
        var list = new List<Receiver>(8);
        for (int i = 0; i < 5; ++i)
            list.Add(this);
        var before = list.Count;
        gameObject.GetComponentsInChildren<Receiver>(true, list);
        return before + " " + list.Count + " " + list.Capacity + " " + (list[0] == this);
    }
}

public class ListHolder : MonoBehaviour
{
    public List<int> values = new List<int>(8) { 1, 2, 3 };
    public List<int> empty;
    public int[] numbers = new int[] { 4, 5 };
}

public static class WrapperChecks
{
    public static void Destroy(KavraEngine.Object o) { KavraEngine.Object.Destroy(o); }
    public static void DestroyLater(KavraEngine.Object o, float t) { KavraEngine.Object.Destroy(o, t); }
    public static bool EqualsNull(KavraEngine.Object o) { return o == null; }
    public static bool ReferenceAlive(KavraEngine.Object o) { return (object)o != null && o.GetInstanceID() != 0; }
}

public class ScriptableProbe : ScriptableObject
{
    void Awake() { ProbeLog.Record("Awake"); }
    void OnEnable() { ProbeLog.Record("OnEnable"); }
    void OnDisable() { ProbeLog.Record("OnDisable"); }
    void OnDestroy() { ProbeLog.Record("OnDestroy"); }

    public static ScriptableProbe MakeByType() { return ScriptableObject.CreateInstance<ScriptableProbe>(); }
    public static int MakeWithNew() { return new ScriptableProbe().GetInstanceID(); }
    public static object MakeByName(string name) { return ScriptableObject.CreateInstance(name); }
}

public class MessageProbe : MonoBehaviour
{
    void OnApplicationPause(bool paused) { ProbeLog.Record("pause " + paused); }
    void OnLevelWasLoaded(int level) { ProbeLog.Record("level " + level); }
    IEnumerator OnApplicationQuit() { ProbeLog.Record("quit"); yield return null; ProbeLog.Record("quit resumed"); }
    void OnGUI() { ProbeLog.Record("OnGUI"); }

    // Coroutine objects nobody keeps: their release comes from the finalizer.
    public static void Churn(MessageProbe probe)
    {
        for (int i = 0; i < 200; ++i)
            probe.StartCoroutine(probe.Wait());
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
    IEnumerator Wait() { yield return null; }
}

public class Waiters : MonoBehaviour
{
    Coroutine shared;
    IEnumerator Slow() { yield return null; yield return null; ProbeLog.Record("slow done"); }
    IEnumerator Wait(string tag) { yield return shared; ProbeLog.Record(tag + " resumed"); }
    IEnumerator Count(int n) { ProbeLog.Record("count " + n); yield break; }

    public void TwoWaiters()
    {
        shared = StartCoroutine(Slow());
        StartCoroutine(Wait("first"));
        StartCoroutine(Wait("second"));
    }
    public void StopShared() { StopCoroutine(shared); }
    public void ByNameWithFloat() { StartCoroutine("Count", 2.75f); }
}

public class GuiThrower : MonoBehaviour
{
    void OnGUI() { throw new InvalidOperationException("gui fails"); }
}
