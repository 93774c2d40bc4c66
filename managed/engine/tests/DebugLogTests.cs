using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

[TestFixture]
public class DebugLogTests
{
    [SetUp]
    public void StartCapture() { TestLog.Begin(); }

    [TearDown]
    public void StopCapture()
    {
        TestLog.SetListener(null);
        TestLog.End();
    }

    static void LogAtLevel(int level, string message)
    {
        typeof(Debug).GetMethod("Internal_Log", BindingFlags.Static | BindingFlags.NonPublic)
            .Invoke(null, new object[] { level, message, null });
    }

    [TestCase(0, 0x4400)]
    [TestCase(1, 0x4200)]
    [TestCase(2, 0x4100)]
    [TestCase(3, 0x4100)]
    [TestCase(-1, 0x4100)]
    public void LevelsMapToScriptLogModes(int level, int mode)
    {
        LogAtLevel(level, "level line");
        CollectionAssert.AreEqual(new[] { "level line" }, TestLog.Messages());
        CollectionAssert.AreEqual(new[] { mode }, TestLog.Modes());
    }

    [Test]
    public void EachFormLogsOnceWithItsLevelAndContext()
    {
        Texture2D context = new Texture2D(2, 2);
        Debug.Log("plain");
        Debug.Log(42, context);
        Debug.LogWarning("careful", context);
        Debug.LogError("broken");
        Debug.LogError(1.5f, context);
        CollectionAssert.AreEqual(new[] { "plain", "42", "careful", "broken", "1.5" }, TestLog.Messages());
        CollectionAssert.AreEqual(new[] { 0x4400, 0x4400, 0x4200, 0x4100, 0x4100 }, TestLog.Modes());
        int id = context.GetInstanceID();
        CollectionAssert.AreEqual(new[] { 0, id, id, 0, id }, TestLog.Contexts());

        // A destroyed context is no context.
        Object.DestroyImmediate(context);
        Debug.Log("after", context);
        Assert.AreEqual(0, TestLog.Contexts()[5]);
    }

    [Test]
    public void NullMessages()
    {
        Debug.Log(null);
        Debug.LogError(null);
        Assert.Throws<NullReferenceException>(() => Debug.LogWarning(null));
        Assert.Throws<NullReferenceException>(() => Debug.LogError(null, null));
        CollectionAssert.AreEqual(new[] { "Null", "Null" }, TestLog.Messages());
    }

    [Test]
    public void ALineLoggedWhileTheReporterRunsIsDropped()
    {
        int calls = 0;
        TestLog.SetListener(text => {
            ++calls;
            Debug.Log("inner " + text);
        });
        Debug.Log("outer");
        TestLog.SetListener(null);
        Assert.AreEqual(1, calls);
        CollectionAssert.AreEqual(new[] { "outer" }, TestLog.Messages());
    }

    [Test]
    public void ExceptionsAreReportedWithTheirContext()
    {
        Texture2D context = new Texture2D(2, 2);
        try
        {
            throw new InvalidOperationException("it went wrong");
        }
        catch (Exception e)
        {
            Debug.LogException(e, context);
        }
        Assert.AreEqual(1, TestLog.Messages().Length);
        StringAssert.Contains("it went wrong", TestLog.Messages()[0]);
        Assert.AreEqual(context.GetInstanceID(), TestLog.Contexts()[0]);
        Assert.AreEqual(0x20000, TestLog.Modes()[0] & 0x20000, "the exception mode");
        Object.DestroyImmediate(context);
    }

    [Test]
    public void ConsoleWriterPrintsPiecesAsTheyCome()
    {
        KavraLogWriter writer = new KavraLogWriter();
        writer.Write("");
        writer.Write((string)null);
        writer.Write("a");
        writer.Write('b');
        writer.Write("\u00e4");
        Assert.AreEqual("ab\u00e4", TestLog.ConsoleText());
        Assert.AreEqual(0, TestLog.Messages().Length, "not through the log reporter");
    }

    // A game's connection threads log while a test reads the captured lines
    // on the main thread: every line is kept and reading never writes past
    // the arrays it makes (the collector checks the heap after each round).
    [Test]
    public void LinesLoggedOnAnotherThreadWhileTheyAreRead()
    {
        const int lines = 3000;
        var writer = new System.Threading.Thread(() => {
            for (int i = 0; i < lines; i++)
                Debug.Log("line " + i);
        });
        writer.Start();
        int seen = 0;
        while (writer.IsAlive)
        {
            string[] messages = TestLog.Messages();
            Assert.GreaterOrEqual(messages.Length, seen);
            seen = messages.Length;
            CollectionAssert.AllItemsAreNotNull(messages);
            TestLog.Modes();
            TestLog.Contexts();
            GC.Collect(0);
        }
        writer.Join();
        GC.Collect();
        string[] all = TestLog.Messages();
        Assert.AreEqual(lines, all.Length);
        Assert.AreEqual("line " + (lines - 1), all[lines - 1]);
    }

    [Test]
    public void NoDeveloperConsoleInThisPlayer()
    {
        Debug.developerConsoleVisible = true;
        Assert.IsFalse(Debug.developerConsoleVisible);
        Debug.Break();
        Debug.DebugBreak();
        Debug.ClearDeveloperConsole();
        Debug.DrawRay(new Vector3(), new Vector3());
        Assert.AreEqual(0, TestLog.Messages().Length);
    }
}
