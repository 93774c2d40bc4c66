using System;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Styles' frames and wrappers, the cursor's blink, and styles by name in a skin.
[TestFixture]
public class GUIStyleSkinTests
{
    const BindingFlags kAny = BindingFlags.Static | BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;
    GUISkin m_Skin;

    [SetUp]
    public void MakeSkin()
    {
        TestHost.PinInvariantCulture();
        m_Skin = (GUISkin)ScriptableObject.CreateInstance(typeof(GUISkin));
    }

    [TearDown]
    public void DropSkin()
    {
        TestLog.End();
        typeof(GUISkin).GetField("s_ActiveSkin", kAny).SetValue(null, null);
        Object.DestroyImmediate(m_Skin);
    }

    [TestCase(0f, 0f, 13f, 6f)]
    [TestCase(100f, 0f, 100f, 6f)]
    [TestCase(0f, 32f, 13f, 32f)]
    public void FrameSizeIsTheFixedSizeOrThePaddedContentRoundedUp(float fixedWidth, float fixedHeight, float width, float height)
    {
        GUIStyle style = new GUIStyle();
        style.padding = new RectOffset(1, 1, 1, 1);
        style.fixedWidth = fixedWidth;
        style.fixedHeight = fixedHeight;
        Assert.AreEqual(new Vector2(width, height), style.FrameSizeFor(new Vector2(10.2f, 4f)));
    }

    [Test]
    public void OffsetsGrowAndShrinkRectangles()
    {
        RectOffset offset = new RectOffset(2, 3, 5, 7);
        Assert.AreEqual(5, offset.horizontal);
        Assert.AreEqual(12, offset.vertical);
        Rect grown = offset.Add(new Rect(10f, 10f, 100f, 50f));
        Assert.AreEqual(new Rect(8f, 5f, 105f, 62f), grown);
        Assert.AreEqual(new Rect(10f, 10f, 100f, 50f), offset.Remove(grown));
        Assert.AreEqual("RectOffset (l:2 r:3 t:5 b:7)", offset.Describe());
    }

    [Test]
    public void HeightFollowsWidthOnlyForWrappedTextWithoutFixedHeight()
    {
        GUIStyle style = new GUIStyle();
        style.wordWrap = true;
        Assert.IsTrue(style.HeightFollowsWidth());
        style.imagePosition = ImagePosition.ImageOnly;
        Assert.IsFalse(style.HeightFollowsWidth());
        style.imagePosition = ImagePosition.ImageLeft;
        style.fixedHeight = 20f;
        Assert.IsFalse(style.HeightFollowsWidth());
    }

    [Test]
    public void StateAndOffsetWrappersAreHandedOutOnce()
    {
        GUIStyle a = new GUIStyle(), b = new GUIStyle();
        Assert.AreSame(a.hover, a.hover);
        Assert.AreSame(a.padding, a.padding);
        a.hover.textColor = new Color(0f, 1f, 0f, 1f);
        b.hover = a.hover;
        a.hover.textColor = new Color(0f, 0f, 1f, 1f);
        Assert.AreEqual(new Color(0f, 1f, 0f, 1f), b.hover.textColor, "assigned by value");
    }

    // Period 2 s: shown for the first second of each period from the offset.
    [TestCase(10.0, 10.0, 2f, true)]
    [TestCase(10.9, 10.0, 2f, true)]
    [TestCase(11.5, 10.0, 2f, false)]
    [TestCase(12.2, 10.0, 2f, true)]
    [TestCase(11.5, 10.0, 0f, true)]
    [TestCase(double.NaN, 10.0, 2f, false)]
    public void TheCursorBlinks(double now, double offset, float period, bool shown)
    {
        Color tint = new Color(1f, 0.5f, 0f, 1f);
        MethodInfo at = typeof(GUIStyle).GetMethod("CursorColorAt", kAny);
        Color color = (Color)at.Invoke(null, new object[] { now, offset, period, tint });
        Assert.AreEqual(shown ? tint : new Color(0f, 0f, 0f, 0f), color);
    }

    [Test]
    public void StylesByNameAndShadowing()
    {
        GUIStyle custom = new GUIStyle(), later = new GUIStyle(), shadow = new GUIStyle();
        custom.name = "Fancy";
        later.name = "fancy";
        shadow.name = "Button";
        m_Skin.customStyles = new GUIStyle[] { custom, null, later, shadow };
        Assert.AreSame(later, m_Skin.LookupStyle("FANCY"), "the later custom style wins");
        Assert.AreSame(shadow, m_Skin.LookupStyle("button"), "a custom style shadows the built-in key");
        Assert.AreNotSame(shadow, m_Skin.button);
        Assert.AreEqual("button", m_Skin.button.name);
        Assert.AreSame(m_Skin.label, m_Skin.LookupStyle("LaBeL"));
        Assert.AreEqual("textfield", m_Skin.textField.name, "empty slots get a plain style named by their key");
        Assert.IsNull(m_Skin.LookupStyle("missing"));

        TestLog.Begin();
        GUIStyle fallback = m_Skin.StyleOrFallback("missing");
        TestLog.End();
        Assert.AreEqual(1, TestLog.Messages().Length);
        StringAssert.Contains("missing", TestLog.Messages()[0]);
        Assert.AreEqual(new Color(1f, 0f, 0f, 1f), fallback.normal.textColor);
        Assert.IsTrue(fallback.stretchHeight);
    }

    [Test]
    public void NamesResolveThroughTheCurrentSkin()
    {
        TestLog.Begin();
        GUIStyle none = "label";
        TestLog.End();
        Assert.AreEqual(1, TestLog.Messages().Length, "no current skin");
        Assert.IsNotNull(none);
        typeof(GUISkin).GetMethod("Activate", kAny).Invoke(m_Skin, null);
        GUIStyle label = "label";
        Assert.AreSame(m_Skin.label, label);
    }
}
