using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The game's paint path: tint and matrix, a clip group, textures fitted into
// rectangles and labels, as the engine receives them.
[TestFixture]
public class GUIPaintTests : SceneFixture
{
    [SetUp]
    public void Begin()
    {
        TestGUI.ClearEvents();
        TestGUI.RecordTextureDraws(true);
    }

    [TearDown]
    public void End()
    {
        TestGUI.RecordTextureDraws(false);
        TestGUI.ClearEvents();
    }

    GuiProbe OnGUI(Action<Event> action) { return GuiProbe.Add(made, action); }

    Texture2D Texture(int width, int height)
    {
        Texture2D t = new Texture2D(width, height);
        made.Add(t);
        return t;
    }

    static float[] Draw(float[] draws, int index) { return draws.Skip(index * 15).Take(15).ToArray(); }

    static float[] R(Rect r) { return new float[] { r.x, r.y, r.width, r.height }; }

    [Test]
    public void PaintOneScreen()
    {
        Texture2D wide = Texture(200, 100);
        GUIStyle label = new GUIStyle();
        var depths = new List<int>();
        var afterLayout = new float[0];
        bool layoutSeen = false;
        OnGUI(e => {
            if (e.type != EventType.Layout && e.type != EventType.Repaint)
                return;
            GUI.color = new Color(1, 1, 1, 0.5f);
            depths.Add(TestGUI.ClipDepth());
            GUI.BeginGroup(new Rect(50, 20, 300, 200));
            depths.Add(TestGUI.ClipDepth());
            GUI.DrawTexture(new Rect(0, 0, 100, 100), wide, TextureFit.Contain);
            if (e.type == EventType.Layout)
                GUI.DrawTexture(new Rect(0, 0, 100, 100), null);
            GUI.Label(new Rect(0, 100, 200, 30), "Score 12", label);
            GUI.EndGroup();
            depths.Add(TestGUI.ClipDepth());
            if (e.type == EventType.Layout)
            {
                layoutSeen = true;
                afterLayout = TestGUI.TextureDraws();
            }
        });
        TestLog.Begin();
        TestHost.RunFrames(1);
        TestLog.End();

        Assert.IsTrue(layoutSeen);
        Assert.AreEqual(0, afterLayout.Length, "layout draws nothing");
        CollectionAssert.IsEmpty(TestLog.Messages().Where(m => m.Contains("texture") || m.Contains("Texture")));
        CollectionAssert.AreEqual(new[] { 1, 2, 1, 1, 2, 1 }, depths, "one push and one pop per event");

        float[] draws = TestGUI.TextureDraws();
        Assert.AreEqual(15, draws.Length, "one draw, in Repaint");
        float[] d = Draw(draws, 0);
        CollectionAssert.AreEqual(new float[] { 0, 25, 100, 50 }, d.Take(4), "contain narrows to the texture's aspect");
        CollectionAssert.AreEqual(new float[] { 0, 0, 1, 1 }, d.Skip(4).Take(4));
        CollectionAssert.AreEqual(new float[] { 255, 255, 255, 127 }, d.Skip(8).Take(4));
        Assert.AreEqual(wide.GetInstanceID(), (int)d[12]);
        Assert.AreEqual(GUI.blendMaterial.GetInstanceID(), (int)d[13]);
        Assert.AreEqual(2, (int)d[14], "drawn inside the group");
    }

    [Test]
    public void NullImagesWarnOnlyInRepaintAndRegionsSkipTheFit()
    {
        Texture2D tall = Texture(100, 200);
        OnGUI(e => {
            GUI.color = Color.white;
            GUI.DrawTexture(new Rect(0, 0, 10, 10), null);
            GUI.DrawTexture(new Rect(0, 0, 10, 10), tall, (TextureFit)3);
            GUI.DrawTextureRegion(new Rect(5, 6, 7, 8), tall, new Rect(0.5f, 0, 0.5f, 0.25f), false);
        });
        TestLog.Begin();
        TestHost.RunFrames(1);
        TestLog.End();
        Assert.AreEqual(1, TestLog.Messages().Count(m => m.Contains("GUI.DrawTexture")), "one warning, in Repaint");
        float[] draws = TestGUI.TextureDraws();
        Assert.AreEqual(15, draws.Length, "an unknown fit draws nothing");
        CollectionAssert.AreEqual(new float[] { 5, 6, 7, 8, 0.5f, 0, 0.5f, 0.25f, 255, 255, 255, 255 }, Draw(draws, 0).Take(12));
        Assert.AreEqual(GUI.blitMaterial.GetInstanceID(), (int)Draw(draws, 0)[13], "no blending: the blit material");
    }

    // image aspect, fit -> screen rect, source rect, for the square (0, 0, 100, 100)
    [TestCase(2f, TextureFit.Contain, new float[] { 0, 25, 100, 50 }, new float[] { 0, 0, 1, 1 })]
    [TestCase(0.5f, TextureFit.Contain, new float[] { 25, 0, 50, 100 }, new float[] { 0, 0, 1, 1 })]
    [TestCase(2f, TextureFit.Cover, new float[] { 0, 0, 100, 100 }, new float[] { 0.25f, 0, 0.5f, 1 })]
    [TestCase(0.5f, TextureFit.Cover, new float[] { 0, 0, 100, 100 }, new float[] { 0, 0.25f, 1, 0.5f })]
    [TestCase(1f, TextureFit.Contain, new float[] { 0, 0, 100, 100 }, new float[] { 0, 0, 1, 1 })]
    [TestCase(1f, TextureFit.Cover, new float[] { 0, 0, 100, 100 }, new float[] { 0, 0, 1, 1 })]
    [TestCase(3f, TextureFit.Stretch, new float[] { 0, 0, 100, 100 }, new float[] { 0, 0, 1, 1 })]
    [TestCase(float.PositiveInfinity, TextureFit.Contain, new float[] { 0, 50, 100, 0 }, new float[] { 0, 0, 1, 1 })]
    public void FitsPlaceTheTexture(float aspect, TextureFit fit, float[] screen, float[] source)
    {
        Rect s, t;
        Assert.IsTrue(GUI.ScaledTextureRects(new Rect(0, 0, 100, 100), fit, aspect, out s, out t));
        CollectionAssert.AreEqual(screen, R(s));
        CollectionAssert.AreEqual(source, R(t));
    }

    [Test]
    public void UnknownFitsAndNaNAspects()
    {
        Rect s, t;
        Assert.IsFalse(GUI.ScaledTextureRects(new Rect(0, 0, 10, 10), (TextureFit)7, 1f, out s, out t));
        // NaN compares false: the second branch, whose scale is NaN too.
        Assert.IsTrue(GUI.ScaledTextureRects(new Rect(0, 0, 10, 10), TextureFit.Cover, float.NaN, out s, out t));
        Assert.IsTrue(float.IsNaN(t.width));
        Assert.AreEqual(1f, t.height);
    }

    [Test]
    public void GraphicsDrawTextureFillsItsDefaults()
    {
        Texture2D t = Texture(8, 8);
        Graphics.DrawTexture(new Rect(1, 2, 3, 4), t);
        Graphics.DrawTexture(new Rect(1, 2, 3, 4), t, new Rect(0.5f, 0.5f, 0.5f, 0.5f), 1, 2, 3, 4, Color.white);
        float[] draws = TestGUI.TextureDraws();
        Assert.AreEqual(30, draws.Length);
        CollectionAssert.AreEqual(new float[] { 1, 2, 3, 4, 0, 0, 1, 1, 128, 128, 128, 128, t.GetInstanceID(), 0 }, Draw(draws, 0).Take(14));
        CollectionAssert.AreEqual(new float[] { 0.5f, 0.5f, 0.5f, 0.5f, 255, 255, 255, 255 }, Draw(draws, 1).Skip(4).Take(8));
    }

    [Test]
    public void GroupsMarkTheMouseOnlyWithAFrame()
    {
        GUIStyle frame = new GUIStyle();
        var used = new List<bool>();
        OnGUI(e => {
            if (e.type != EventType.MouseDown)
                return;
            GUIUtility.mouseUsed = false;
            GUI.BeginGroup(new Rect(50, 20, 100, 100));
            GUI.EndGroup();
            used.Add(GUIUtility.mouseUsed);
            GUI.BeginGroup(new Rect(50, 20, 100, 100), frame);
            GUI.EndGroup();
            used.Add(GUIUtility.mouseUsed);
        });
        foreach (var p in new[] { new Vector2(50, 20), new Vector2(150, 60), new Vector2(100, 120) })
        {
            TestGUI.QueueEvent((int)EventType.MouseDown, p.x, p.y, 0, null);
            TestHost.RunFrames(1);
        }
        CollectionAssert.AreEqual(new[] { false, true, false, false, false, false }, used,
                                  "left and top edges inside, right and bottom outside");
    }

    [Test]
    public void SkinlessDefaultsAndTheOnGuiCheck()
    {
        GUISkin saved = GUI.CurrentSkin;
        GUI.CurrentSkin = null;
        try
        {
            Assert.Throws<NullReferenceException>(() => GUI.Label(new Rect(0, 0, 1, 1), "x"), "no skin: null, not the pass check");
            Assert.Throws<NullReferenceException>(() => GUI.Label(new Rect(0, 0, 1, 1), "x", (GUIStyle)null));
        }
        finally
        {
            GUI.CurrentSkin = saved;
        }
        Assert.Throws<ArgumentException>(() => { GUISkin s = GUI.skin; });
        Assert.Throws<ArgumentException>(() => GUI.BeginGroup(new Rect(0, 0, 1, 1)));
        Assert.Throws<ArgumentException>(() => GUI.Box(new Rect(0, 0, 1, 1), GUIContent.none, GUIStyle.none));
        Color c = GUI.color;
        Assert.AreEqual("", GUI.tooltip);
        Assert.AreNotEqual(GUI.BoxHint, GUI.GroupHint);
        Assert.AreEqual(10f, GUI.ScrollStepSize);
        Assert.AreEqual(-1, GUI.TouchTextFieldId);
    }

    // A skin chosen in one OnGUI call does not leak into the next one.
    [Test]
    public void EveryPassStartsWithTheDefaultSkin()
    {
        GUISkin mine = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
        made.Add(mine);
        var seen = new List<GUISkin>();
        GUISkin kept = null;
        OnGUI(e => {
            seen.Add(GUI.skin);
            GUI.skin = mine;
            kept = GUI.skin;
        });
        TestHost.RunFrames(2);
        Assert.AreSame(mine, kept, "the chosen skin holds for the rest of its pass");
        Assert.Greater(seen.Count, 1);
        Assert.IsNotNull(GUIUtility.DefaultSkin());
        foreach (GUISkin s in seen)
            Assert.AreSame(GUIUtility.DefaultSkin(), s);
    }

    [Test]
    public void SettingANullSkinInstallsTheDefault()
    {
        GUISkin during = null;
        bool set = false;
        Matrix4x4 matrixDuring = Matrix4x4.zero;
        OnGUI(e => {
            GUI.skin = null;
            during = GUI.skin;
            set = true;
            GUI.matrix = Matrix4x4.TRS(new Vector3(5, 6, 0), Quaternion.identity, new Vector3(2, 2, 1));
            matrixDuring = GUI.matrix;
        });
        TestHost.RunFrames(1);
        Assert.IsTrue(set);
        Assert.IsNotNull(during, "the host's data folder carries the built-in skin");
        Assert.AreSame(GUIUtility.DefaultSkin(), during);
        Assert.AreEqual(2f, matrixDuring.m00);
        Assert.AreEqual(6f, matrixDuring.m13);
    }
}
