using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

public class Listener
{
    public List<string> calls = new List<string>();
    public void First(int value) { calls.Add("first " + value); throw new InvalidOperationException("first failed"); }
    public void Second(int value) { calls.Add("second " + value); }
}

// The player as scripts see it: levels, platform facts, host calls, the log
// callback, asynchronous operations and displays. The test data has one level.
[TestFixture]
public class ApplicationTests
{
    [SetUp]
    public void PinCulture() { TestHost.PinInvariantCulture(); }

    [TearDown]
    public void StopCapture()
    {
        TestLog.End();
        Application.RegisterLogCallback(null);
    }

    [Test]
    public void LevelsOfTheBuild()
    {
        Assert.AreEqual(1, Application.levelCount);
        Assert.AreEqual(1.0f, Application.GetStreamProgressForLevel(0));
        Assert.AreEqual(0.0f, Application.GetStreamProgressForLevel(-1));
        Assert.AreEqual(0.0f, Application.GetStreamProgressForLevel(1));
        Assert.AreEqual(1.0f, Application.GetStreamProgressForLevel("anything"));
        Assert.IsTrue(Application.CanStreamedLevelBeLoaded(0));
        Assert.IsFalse(Application.CanStreamedLevelBeLoaded(1));
        Assert.IsFalse(Application.CanStreamedLevelBeLoaded("NoSuchLevel"));
        Assert.AreEqual(0, Application.streamedBytes);

        TestLog.Begin();
        Assert.IsNull(Application.LoadLevelAsync(7));
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Level '' (7) couldn't be loaded because it has not been added to the build settings.\n" +
                                          "To add a level to the build settings use the menu File->Build Settings..." },
                                  TestLog.Messages());
    }

    [Test]
    public void PlatformFacts()
    {
        Assert.AreEqual(RuntimePlatform.IPhonePlayer, Application.platform);
        Assert.IsTrue(Application.isPlatformGroupA);
        Assert.IsFalse(Application.isPlatformGroupB);
        Assert.IsFalse(Application.isEditor);
        Assert.IsFalse(Application.isWebPlayer);
        Assert.IsTrue(Application.isPlaying);
        Assert.AreEqual("9.1.7q4", Application.kavraVersion);
        Assert.IsFalse(Application.webSecurityEnabled);
        Assert.AreEqual("", Application.webSecurityHostUrl);
        Assert.AreEqual(Application.absoluteURL, Application.absoluteURLAlias);
        StringAssert.EndsWith("/Raw", Application.streamingAssetsPath);
        StringAssert.StartsWith(Application.dataPath, Application.streamingAssetsPath);
        Assert.IsNotEmpty(Application.persistentDataPath);
        Assert.IsTrue(Enum.IsDefined(typeof(SystemLanguage), Application.systemLanguage));

        int rate = Application.targetFrameRate;
        Application.targetFrameRate = 30;
        Assert.AreEqual(30, Application.targetFrameRate);
        Application.targetFrameRate = rate;
        ThreadPriority priority = Application.backgroundLoadingPriority;
        Application.backgroundLoadingPriority = ThreadPriority.High;
        Assert.AreEqual(ThreadPriority.High, Application.backgroundLoadingPriority);
        Application.backgroundLoadingPriority = priority;
    }

    [Test]
    public void HostCallsAreOnlyLogged()
    {
        TestLog.Begin();
        Application.ExternalEval("a");
        Application.ExternalEval("a;");
        Application.ExternalEval("");
        Application.ExternalCall("f", 5, 'x', '"', new[] { 1, 2 }, "say \"hi\"\n", null, 1.5f);
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "External Call: a;", "External Call: a;", "External Call: ",
                                          "External Call: f(5,\"x\",\"\\\"\",[1,2],\"say \\\"hi\\\"\\n\",null,1.5);" },
                                  TestLog.Messages());
        CollectionAssert.AreEqual(new[] { 4, 4, 4, 4 }, TestLog.Modes());
    }

    [Test]
    public void LogCallbackSeesEveryLineUntilRemoved()
    {
        List<string> seen = new List<string>();
        Application.RegisterLogCallback((text, stack, type) => seen.Add(type + ":" + text));
        Debug.Log("one");
        Debug.LogWarning("two");
        Debug.LogError("three");
        Application.RegisterLogCallback(null);
        Debug.Log("four");
        CollectionAssert.AreEqual(new[] { "Log:one", "Warning:two", "Error:three" }, seen);
    }

    // Lines of native threads the runtime has never seen reach a threaded
    // callback on that thread; a plain one skips them.
    [Test]
    public void ThreadedLogCallbackRunsOnNativeWorkers()
    {
        var seen = new List<string>();
        int mainThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        Application.LogCallback record = (text, stack, type) => {
            lock (seen)
                seen.Add(text + (System.Threading.Thread.CurrentThread.ManagedThreadId == mainThread ? " main" : " worker"));
        };
        try
        {
            Application.RegisterLogCallback(record);
            TestHost.LogOnNativeThread("skipped");
            Application.RegisterLogCallbackThreaded(record);
            for (int i = 0; i < 3; ++i)
                TestHost.LogOnNativeThread("from a worker " + i);
            Debug.Log("from main");
        }
        finally
        {
            Application.RegisterLogCallback(null);
        }
        CollectionAssert.AreEqual(new[] { "from a worker 0 worker", "from a worker 1 worker", "from a worker 2 worker", "from main main" },
                                  seen);
        GC.Collect();
        TestHost.RunFrames(1);
    }

    [Test]
    public void OperationsRefuseNegativePriorities()
    {
        ResourceRequest request = Resources.LoadAsync("data/levels");
        TestLog.Begin();
        request.priority = -3;
        TestLog.End();
        CollectionAssert.AreEqual(new[] { "Priority can't be set to negative value" }, TestLog.Messages());
        Assert.AreEqual(0, request.priority);
        request.priority = 2;
        Assert.AreEqual(2, request.priority);
        Assert.IsTrue(request.allowSceneActivation);

        AsyncOperation unload = Resources.UnloadUnusedAssets();
        // The loading thread may be slow to get its turn on a busy machine.
        System.Diagnostics.Stopwatch waited = System.Diagnostics.Stopwatch.StartNew();
        while (!unload.isDone && waited.Elapsed.TotalSeconds < 30)
            TestHost.RunFrames(1);
        Assert.IsTrue(unload.isDone);
    }

    [Test]
    public void DisplaysReportTheRenderedSize()
    {
        Display main = Display.main;
        Assert.AreSame(Display.displays[0], main);
        Assert.Greater(main.renderingWidth, 0);
        Assert.AreEqual(main.renderingWidth, main.systemWidth);
        Assert.AreEqual(main.renderingHeight, main.systemHeight);
        main.Activate();
    }

    [Test]
    public void PersistentListenersAreCalledInOrderPastAFailingOne()
    {
        Listener target = new Listener();
        RuntimeMethodHandle[] methods = { typeof(Listener).GetMethod("First").MethodHandle,
                                          typeof(Listener).GetMethod("Second").MethodHandle };
        GCHandle handle = GCHandle.Alloc(methods);
        MethodInfo invoke = typeof(Application).Assembly.GetType("KavraEngine.WeakListenerBindings").GetMethod("InvokeCallbacks");
        try
        {
            TestLog.Begin();
            invoke.Invoke(null, new object[] { target, handle, new object[] { 7 } });
            invoke.Invoke(null, new object[] { null, handle, new object[] { 8 } });
            TestLog.End();
        }
        finally
        {
            handle.Free();
        }
        CollectionAssert.AreEqual(new[] { "first 7", "second 7" }, target.calls, "a null target calls nothing");
        Assert.AreEqual(1, TestLog.Messages().Length);
        StringAssert.StartsWith("Error Invoking KavraEvent", TestLog.Messages()[0]);
        StringAssert.Contains("first failed", TestLog.Messages()[0]);
    }
}
