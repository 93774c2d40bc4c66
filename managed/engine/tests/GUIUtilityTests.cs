using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Runs a test's checks inside OnGUI on Repaint, or raises there.
public class PassProbe : MonoBehaviour
{
    public static Action work;
    public static Exception raise;
    public static Exception failure;
    public static int passes;

    void OnGUI()
    {
        if (Event.current.type != EventType.Repaint)
            return;
        passes++;
        if (raise != null)
            throw raise;
        try
        {
            if (work != null)
                work();
        }
        catch (Exception e)
        {
            failure = e;
        }
    }
}

// The GUI pass bookkeeping: abandoning a pass, state objects, the pivot
// transforms of the GUI matrix, point conversions and contents.
[TestFixture]
public class GUIUtilityTests
{
    MonoBehaviour m_Probe;

    // Runs the checks in one frame's Repaint pass and rethrows what they raised.
    void InPass(Action work)
    {
        PassProbe.work = work;
        PassProbe.failure = null;
        PassProbe.passes = 0;
        TestHost.RunFrames(1);
        PassProbe.work = null;
        Assert.AreEqual(1, PassProbe.passes, "one Repaint pass");
        if (PassProbe.failure != null)
            throw PassProbe.failure;
    }

    [TestFixtureSetUp]
    public void AddProbe() { m_Probe = TestObjects.AddScript(typeof(PassProbe)); }

    [TestFixtureTearDown]
    public void RemoveProbe() { KavraEngine.Object.DestroyImmediate(m_Probe.gameObject); }

    const BindingFlags kStatics = BindingFlags.Static | BindingFlags.NonPublic | BindingFlags.Public;

    static object CallStatic(Type type, string name, params object[] arguments)
    {
        return type.GetMethod(name, kStatics).Invoke(null, arguments);
    }

    static Matrix4x4 GuiMatrix() { return (Matrix4x4)CallStatic(typeof(GUIClip), "GetMatrix"); }
    static void SetGuiMatrix(Matrix4x4 m) { CallStatic(typeof(GUIClip), "INTERNAL_CALL_SetMatrix", m); }

    [SetUp]
    public void Reset() { TestHost.PinInvariantCulture(); PassProbe.raise = null; }

    [TearDown]
    public void Restore() { PassProbe.raise = null; TestLog.End(); }

    static void AssertMatrix(Matrix4x4 expected, Matrix4x4 actual)
    {
        for (int i = 0; i < 16; i++)
            Assert.AreEqual(expected[i], actual[i], 1e-4, "element " + i);
    }

    [Test]
    public void OnlyAnAbortEndsAPassQuietly()
    {
        Func<Exception, bool> end = e => (bool)CallStatic(typeof(GUIUtility), "EndGUIFromException", e);
        Assert.IsFalse(end(null));
        Assert.IsTrue(end(new GuiPassAbort()));
        Assert.IsTrue(end(new TargetInvocationException(new GuiPassAbort())), "an abort as the inner error");
        Assert.IsFalse(end(new InvalidOperationException()));
        Assert.IsFalse(end(new Exception("outer", new Exception("inner", new GuiPassAbort()))), "one level only");
        Assert.Throws<GuiPassAbort>(() => GUIUtility.AbortGuiPass());
        Assert.Throws<ArgumentException>(() => GUIUtility.RequireGuiPass());
        InPass(() => GUIUtility.RequireGuiPass());
    }

    // Through the engine: an abort, directly or inside another error, ends
    // OnGUI without a report; any other error is reported.
    [TestCase(0, 0)]
    [TestCase(1, 0)]
    [TestCase(2, 1)]
    public void AbortedPassesAreNotReported(int kind, int reports)
    {
        PassProbe.raise = kind == 0 ? new GuiPassAbort()
                        : kind == 1 ? (Exception)new TargetInvocationException(new GuiPassAbort())
                        : new InvalidOperationException("not an abort");
        TestLog.Begin();
        TestHost.RunFrames(1);
        TestLog.End();
        Assert.AreEqual(reports, TestLog.Messages().Length, string.Join("\n", TestLog.Messages()));
    }

    [Test]
    public void StateObjectsAreKeptPerControlAndType()
    {
        object first = GUIUtility.StateObjectFor(typeof(System.Text.StringBuilder), 9001);
        Assert.AreSame(first, GUIUtility.StateObjectFor(typeof(System.Text.StringBuilder), 9001));
        Assert.AreSame(first, GUIUtility.FindStateObject(typeof(object), 9001), "found as any base type");
        object replaced = GUIUtility.StateObjectFor(typeof(System.Collections.ArrayList), 9001);
        Assert.IsInstanceOf<System.Collections.ArrayList>(replaced);
        Assert.IsNull(GUIUtility.FindStateObject(typeof(System.Text.StringBuilder), 9001));
        Assert.IsNull(GUIUtility.FindStateObject(typeof(object), 9002));
    }

    [Test]
    public void PivotTransformsOfTheGuiMatrix()
    {
        InPass(() => {
            SetGuiMatrix(Matrix4x4.TRS(new Vector3(5f, 7f, 0f), Quaternion.Euler(0f, 0f, 30f), new Vector3(2f, 3f, 1f)));
            Matrix4x4 start = GuiMatrix();
            GUIUtility.ScaleGuiAbout(new Vector2(1f, 1f), new Vector2(40f, 12f));
            AssertMatrix(start, GuiMatrix());
            GUIUtility.RotateGuiAbout(0f, new Vector2(40f, 12f));
            AssertMatrix(start, GuiMatrix());

            // Under a doubled matrix the rotation's pivot is in unscaled
            // coordinates, the scale's in scaled ones.
            SetGuiMatrix(Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2f, 2f, 1f)));
            GUIUtility.RotateGuiAbout(90f, new Vector2(10f, 0f));
            Vector3 moved = GuiMatrix().MultiplyPoint3x4(new Vector3(0f, 0f, 0f));
            Assert.AreEqual(10f, moved.x, 1e-4);
            Assert.AreEqual(-10f, moved.y, 1e-4);
            SetGuiMatrix(Matrix4x4.TRS(Vector3.zero, Quaternion.identity, new Vector3(2f, 2f, 1f)));
            GUIUtility.ScaleGuiAbout(new Vector2(3f, 3f), new Vector2(5f, 0f));
            Vector3 scaled = GuiMatrix().MultiplyPoint3x4(new Vector3(0f, 0f, 0f));
            Assert.AreEqual(10f - 30f, scaled.x, 1e-4, "pivot (5, 0) lies at 10 on screen");
            SetGuiMatrix(Matrix4x4.identity);
        });
    }

    [Test]
    public void PointsRoundTripBetweenGuiAndScreen()
    {
        InPass(() => {
            Vector2 p = new Vector2(12.5f, -3f);
            Assert.AreEqual(p, GUIUtility.GuiPointToScreen(p), "no clip, identity matrix");
            Assert.AreEqual(p, GUIUtility.ScreenPointToGui(GUIUtility.GuiPointToScreen(p)));
            Rect r = GUIUtility.GuiRectToScreen(new Rect(1f, 2f, 30f, 40f));
            Assert.AreEqual(new Rect(1f, 2f, 30f, 40f), r);
        });
    }

    [Test]
    public void ClipConversionsInAPass()
    {
        InPass(() => {
            Assert.AreEqual(new Vector2(0f, 0f), GUIClip.Unclip(new Vector2(0f, 0f)));
            Rect unclipped = GUIClip.Unclip(new Rect(3f, 4f, 50f, 60f));
            Assert.AreEqual(50f, unclipped.width);
            Assert.AreEqual(60f, unclipped.height);
        });
    }

    [Test]
    public void DrawingWithoutContentIsRefused()
    {
        GUIStyle style = new GUIStyle();
        TestLog.Begin();
        style.Draw(new Rect(0f, 0f, 10f, 10f), (GUIContent)null, 5, false);
        style.DrawPrefixLabel(new Rect(0f, 0f, 10f, 10f), null, 5);
        TestLog.End();
        Assert.AreEqual(2, TestLog.Messages().Length);
    }

    [Test]
    public void ContentsHashAndScratch()
    {
        PropertyInfo hash = typeof(GUIContent).GetProperty("contentHash", BindingFlags.Instance | BindingFlags.NonPublic);
        Assert.AreEqual(0, hash.GetValue(new GUIContent((string)null), null));
        Assert.AreEqual(0, hash.GetValue(GUIContent.none, null));
        Assert.AreEqual("a".GetHashCode() * 37, hash.GetValue(new GUIContent("a"), null));
        Assert.AreEqual("b", new GUIContent(new GUIContent("b", "tip")).text);
        Assert.Throws<NullReferenceException>(() => new GUIContent((GUIContent)null));

        GUIContent a = (GUIContent)CallStatic(typeof(GUIContent), "ScratchText", "a");
        GUIContent b = (GUIContent)CallStatic(typeof(GUIContent), "ScratchText", "b");
        Assert.AreSame(a, b);
        Assert.AreEqual("b", b.text);
        GUIContent both = (GUIContent)CallStatic(typeof(GUIContent), "ScratchTextIcon", "t", null);
        Assert.AreEqual("t", both.text);
        // EndGUI empties the scratch contents after a pass, whatever its layout.
        CallStatic(typeof(GUIUtility), "EndGUI", 1);
        Assert.IsNull(both.text);
        Assert.IsNull(both.image);
        Assert.IsNull(b.text);
    }
}
