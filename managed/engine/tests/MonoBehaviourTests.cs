using System;
using System.Collections;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

public class Worker : MonoBehaviour
{
    public int ticks;
    public int steps;
    void Tick() { ++ticks; }
    public IEnumerator Steps()
    {
        ++steps;
        yield return null;
        ++steps;
    }
    public IEnumerator Once()
    {
        ++steps;
        yield break;
    }
}

// Delayed calls, coroutines and the enabled switch of script components.
[TestFixture]
public class MonoBehaviourTests
{
    GameObject host;
    Worker worker;

    [SetUp]
    public void MakeWorker()
    {
        TestHost.PinInvariantCulture();
        host = new GameObject("Host");
        worker = host.AddComponent<Worker>();
    }

    [TearDown]
    public void DestroyWorker()
    {
        TestLog.End();
        Object.DestroyImmediate(host);
    }

    [Test]
    public void RepeatRates()
    {
        foreach (float bad in new[] { 0.00001f, 0.000005f, -1.0f, float.NaN })
        {
            KavraException raised = Assert.Throws<KavraException>(() => worker.InvokeRepeating("Tick", 0.0f, bad), "rate " + bad);
            Assert.AreEqual("Invoke repeat rate has to be larger than 0.00001F)", raised.Message);
        }
        Assert.IsFalse(worker.IsInvoking(), "a refused rate schedules nothing");

        worker.InvokeRepeating("Tick", 0.0f, 0.0f);
        Assert.IsTrue(worker.IsInvoking("Tick"));
        TestHost.RunFrames(3);
        Assert.AreEqual(1, worker.ticks, "rate 0 calls once");
        Assert.IsFalse(worker.IsInvoking());

        worker.InvokeRepeating("Tick", 0.0f, 0.00002f);
        TestHost.RunFrames(3);
        Assert.GreaterOrEqual(worker.ticks, 3, "a rate above the limit repeats");
        worker.CancelInvoke("Tick");
        Assert.IsFalse(worker.IsInvoking("Tick"));
    }

    [Test]
    public void CoroutinesRunTheirFirstStepAtOnce()
    {
        Coroutine running = worker.StartCoroutine(worker.Steps());
        Assert.IsNotNull(running);
        Assert.AreEqual(1, worker.steps);
        TestHost.RunFrames(1);
        Assert.AreEqual(2, worker.steps);

        Assert.IsNull(worker.StartCoroutine(worker.Once()), "a routine that ends at once gives no handle");
        Assert.AreEqual(3, worker.steps);
        Assert.IsNotNull(worker.StartCoroutine("Steps"));
        worker.StopCoroutine("Steps");
        TestHost.RunFrames(1);
        Assert.AreEqual(4, worker.steps, "stopped before its second step");
    }

    [Test]
    public void StartingOnAnInactiveObjectLogsAndGivesNull()
    {
        host.SetActive(false);
        TestLog.Begin();
        Assert.IsNull(worker.StartCoroutine(worker.Steps()));
        Assert.IsNull(worker.StartCoroutine("Steps"));
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Coroutine couldn't be started because the the game object 'Host' is inactive!",
                                          "Coroutine 'Steps' couldn't be started because the the game object 'Host' is inactive!" },
                                  TestLog.Messages());
        CollectionAssert.AreEqual(new[] { 1, 1 }, TestLog.Modes());
        CollectionAssert.AreEqual(new[] { worker.GetInstanceID(), worker.GetInstanceID() }, TestLog.Contexts());
        Assert.AreEqual(0, worker.steps);

        // Disabled but active: starts.
        host.SetActive(true);
        worker.enabled = false;
        Assert.IsNotNull(worker.StartCoroutine(worker.Steps()));
    }

    [Test]
    public void NullArgumentsRaiseBeforeTheReceiverIsChecked()
    {
        Object.DestroyImmediate(worker);
        foreach (TestDelegate call in new TestDelegate[] {
                     () => worker.StartCoroutine((IEnumerator)null),
                     () => worker.StartCoroutine((string)null),
                     () => worker.StopCoroutine((IEnumerator)null),
                     () => worker.StopCoroutine((Coroutine)null) })
        {
            NullReferenceException raised = Assert.Throws<NullReferenceException>(call);
            Assert.AreEqual("(null)", raised.Message);
        }
        NullReferenceException dead = Assert.Throws<NullReferenceException>(() => worker.StartCoroutine(worker.Steps()));
        Assert.AreEqual("", dead.Message, "a destroyed receiver raises with no message");
    }

    [Test]
    public void EnabledAndActive()
    {
        Assert.IsTrue(worker.enabled);
        Assert.IsTrue(worker.isActiveAndEnabled);
        worker.enabled = false;
        Assert.IsFalse(worker.isActiveAndEnabled);
        worker.enabled = true;
        host.SetActive(false);
        Assert.IsTrue(worker.enabled);
        Assert.IsFalse(worker.isActiveAndEnabled);
    }
}
