using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

[TestFixture]
public class GUITests : SceneFixture
{
    [SetUp]
    public void Begin()
    {
        TestGUI.ClearEvents();
    }

    [TearDown]
    public void End()
    {
        TestGUI.ClearEvents();
    }

    GuiProbe OnGUI(Action<Event> action) { return GuiProbe.Add(made, action); }

    static void AssertRect(Rect r, float x, float y, float width, float height)
    {
        Assert.AreEqual(new float[] { x, y, width, height }, new float[] { r.x, r.y, r.width, r.height });
    }

    [Test]
    public void RectOffsetsAddAndRemove()
    {
        RectOffset offset = new RectOffset();
        Assert.AreEqual(new int[] { 0, 0, 0, 0 }, new int[] { offset.left, offset.right, offset.top, offset.bottom });
        offset = new RectOffset(2, 3, 4, 5);
        Assert.AreEqual(5, offset.horizontal);
        Assert.AreEqual(9, offset.vertical);
        AssertRect(offset.Add(new Rect(10, 10, 100, 50)), 8, 6, 105, 59);
        AssertRect(offset.Remove(new Rect(10, 10, 100, 50)), 12, 14, 95, 41);
    }

    [Test]
    public void StyleStatesAndOffsetsAreWindowsIntoTheStyle()
    {
        GUIStyle style = new GUIStyle();
        Assert.IsTrue(style.richText);
        Assert.IsFalse(style.wordWrap);
        Assert.IsTrue(style.stretchWidth);
        Assert.AreEqual(new Color(0, 0, 0, 1), style.normal.textColor);
        style.name = "b\u00e9ta";
        style.padding.left = 7;
        style.onHover.textColor = new Color(1, 0, 0, 1);
        style.margin = new RectOffset(1, 2, 3, 4);
        Assert.AreEqual("b\u00e9ta", style.name);
        Assert.AreEqual(7, style.padding.left);
        Assert.AreEqual(new Color(1, 0, 0, 1), style.onHover.textColor);
        Assert.AreEqual(4, style.margin.bottom);
        GUIStyle copy = new GUIStyle(style);
        style.padding.left = 0;
        Assert.AreEqual("b\u00e9ta", copy.name);
        Assert.AreEqual(7, copy.padding.left, "a copy owns its record");
    }

    [Test]
    public void DisposedStylesRaiseGetRef()
    {
        GUIStyle style = new GUIStyle();
        typeof(GUIStyle).GetMethod("Cleanup", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(style, null);
        Assert.AreEqual(IntPtr.Zero, style.m_Ptr);
        GUIContent content = new GUIContent("text");
        Vector2 size;
        float min, max;
        Rect rect = new Rect(0, 0, 10, 10);
        Action[] calls = {
            () => GUIStyle.Internal_CalcHeight(style.m_Ptr, content, 100),
            () => GUIStyle.Internal_CalcSize(style.m_Ptr, content, out size),
            () => GUIStyle.Internal_CalcMinMaxWidth(style.m_Ptr, content, out min, out max),
            () => GUIStyle.Internal_GetLineHeight(style.m_Ptr),
            () => GUIStyle.INTERNAL_CALL_Internal_Draw2(style.m_Ptr, ref rect, content, 1, false),
            () => { float w = style.fixedWidth; },
            () => new GUIStyle(style),
        };
        foreach (Action call in calls)
        {
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => call());
            Assert.AreEqual("GetRef", e.Message);
        }
    }

    [Test]
    public void TooltipsAndTheCopyBuffer()
    {
        GUI.Internal_SetTooltip("tip");
        Assert.AreEqual("tip", GUI.Internal_GetTooltip());
        Assert.AreEqual("tip", GUI.Internal_GetMouseTooltip());
        GUI.Internal_SetTooltip("");
        Assert.IsNull(GUI.Internal_GetTooltip(), "an empty tooltip is none");
        Assert.IsNull(GUI.Internal_GetMouseTooltip());
        foreach (string text in new string[] { "copi\u00e9 \u2603", "" })
        {
            GUIUtility.systemCopyBuffer = text;
            Assert.AreEqual(text, GUIUtility.systemCopyBuffer);
        }
        int first = GUIUtility.GetPermanentControlID();
        Assert.AreEqual(first + 1, GUIUtility.GetPermanentControlID());
    }

    [Test]
    public void UnclipChangesTheCallersValuesInPlace()
    {
        Vector2 point = Vector2.zero;
        Rect rect = new Rect();
        OnGUI(e => {
            if (e.type != EventType.Repaint)
                return;
            Rect group = new Rect(10, 20, 100, 100);
            Vector2 zero = Vector2.zero;
            GUIClip.INTERNAL_CALL_Push(ref group, ref zero, ref zero, false);
            point = new Vector2(1, 2);
            GUIClip.INTERNAL_CALL_Unclip_Vector2(ref point);
            rect = new Rect(1, 2, 3, 4);
            GUIClip.INTERNAL_CALL_Unclip_Rect(ref rect);
            GUIClip.Pop();
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(11f, point.x);
        Assert.AreEqual(22f, point.y);
        AssertRect(rect, 11, 22, 3, 4);
    }

    [Test]
    public void WindowHandlesAreReleasedAfterEachEvent()
    {
        int before = TestGUI.LiveWindowHandles();
        int during = -1, calls = 0;
        GUISkin skin = GUIUtility.Internal_GetDefaultSkin(0);
        GUIStyle style = new GUIStyle();
        GUI.WindowCallback function = id => {
            ++calls;
            during = TestGUI.LiveWindowHandles();
        };
        OnGUI(e => {
            Rect r = new Rect(10, 10, 100, 100);
            GUI.INTERNAL_CALL_DoWindow(5, ref r, function, new GUIContent("window"), style, skin, false);
        });
        TestGUI.QueueEvent((int)EventType.MouseDown, 20, 20, 0, null);
        TestHost.RunFrames(2);
        Assert.Greater(calls, 0);
        Assert.AreEqual(before + (skin != null ? 3 : 2), during, "delegate, skin and style held while in use");
        Assert.AreEqual(before, TestGUI.LiveWindowHandles(), "and released after");
    }

    [Test]
    public void LegacyTextKeepsItsSettings()
    {
        GameObject go = MakeObject("text");
        GUIText text = go.AddComponent<GUIText>();
        text.color = new Color(1, 0.5f, 0, 2);
        Color c = text.color;
        Assert.AreEqual(new float[] { 1, 128f / 255f, 0, 1 }, new float[] { c.r, c.g, c.b, c.a }, "clamped bytes");
        text.text = "h\u00e9llo";
        text.anchor = TextAnchor.LowerRight;
        text.alignment = TextAlignment.Center;
        Assert.AreEqual("h\u00e9llo", text.text);
        Assert.AreEqual(TextAnchor.LowerRight, text.anchor);
        Assert.AreEqual(TextAlignment.Center, text.alignment);
        Material first = text.material;
        if (first != null)
        {
            StringAssert.EndsWith(" (Instance)", first.name);
            Assert.AreSame(first, text.material, "one instance per element");
        }
    }

    [Test]
    public void LegacyTextureBordersAreCopiesAndHitTestsUseTheScreen()
    {
        GameObject go = MakeObject("texture");
        go.transform.localScale = Vector3.zero;
        GUITexture texture = go.AddComponent<GUITexture>();
        RectOffset border = texture.border;
        border.left = 5;
        Assert.AreNotSame(border, texture.border);
        Assert.AreEqual(0, texture.border.left, "a copy until set back");
        texture.border = border;
        Assert.AreEqual(5, texture.border.left);
        NullReferenceException e = Assert.Throws<NullReferenceException>(() => texture.border = null);
        Assert.AreEqual("GetRef", e.Message);

        texture.pixelInset = new Rect(10, 10, 20, 20);
        Assert.IsTrue(texture.HitTest(new Vector3(15, 15, 0)), "no camera: the whole screen");
        Assert.IsTrue(texture.HitTest(new Vector3(10, 10, 0)));
        Assert.IsFalse(texture.HitTest(new Vector3(30, 15, 0)), "right edge excluded");
    }
}
