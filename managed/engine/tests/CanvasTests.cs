using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The canvas UI classes through their internal calls on the real engine:
// rect transforms, canvas groups, canvases, canvas renderers and the
// rect transform utility.
[TestFixture]
public class CanvasTests : SceneFixture
{
    static Vector2 V2(float x, float y) { Vector2 v; v.x = x; v.y = y; return v; }

    RectTransform MakeRect(string name, GameObject parent = null)
    {
        GameObject go = MakeObject(name, parent);
        RectTransform rect = go.AddComponent<RectTransform>();
        Assert.IsNotNull(rect, "a rect transform replaces the transform");
        Assert.AreSame(rect, go.transform);
        return rect;
    }

    [Test]
    public void RectFollowsAnchorsAndSizeUnderItsParent()
    {
        RectTransform parent = MakeRect("parent");
        parent.sizeDelta = V2(200, 100);
        RectTransform child = MakeRect("child", parent.gameObject);
        Rect r = child.rect;
        Assert.AreEqual(-50f, r.x);
        Assert.AreEqual(100f, r.width);
        child.anchorMin = V2(0, 0);
        child.anchorMax = V2(1, 1);
        child.sizeDelta = V2(0, 0);
        Assert.AreEqual(200f, child.rect.width);
        Assert.AreEqual(100f, child.rect.height);
        child.pivot = V2(0, 0);
        Assert.AreEqual(-100f, child.localPosition.x);
        child.anchoredPosition = V2(5, 6);
        Assert.AreEqual(V2(5, 6), child.anchoredPosition);
        Assert.AreEqual(-95f, child.localPosition.x);
    }

    [Test]
    public void DrivenPropertiesHaveNoNativeState()
    {
        RectTransform rect = MakeRect("r");
        rect.drivenByObject = rect;
        rect.drivenProperties = 7;
        Assert.IsNull(rect.drivenByObject);
        Assert.AreEqual(0, rect.drivenProperties);
    }

    [Test]
    public void CanvasGroupStoresItsValuesWithoutClamping()
    {
        CanvasGroup group = MakeObject("g").AddComponent<CanvasGroup>();
        Assert.AreEqual(1f, group.alpha);
        Assert.IsTrue(group.interactable);
        Assert.IsTrue(group.blocksRaycasts);
        Assert.IsFalse(group.ignoreParentGroups);
        group.alpha = 2f;
        group.interactable = false;
        group.blocksRaycasts = false;
        group.ignoreParentGroups = true;
        Assert.AreEqual(2f, group.alpha);
        Assert.IsFalse(group.interactable);
        Assert.IsFalse(group.blocksRaycasts);
        Assert.IsTrue(group.ignoreParentGroups);
    }

    [Test]
    public void DestroyedObjectsRaiseNullReference()
    {
        CanvasGroup group = MakeObject("g").AddComponent<CanvasGroup>();
        RectTransform rect = MakeRect("r");
        Object.DestroyImmediate(group);
        Assert.Throws<NullReferenceException>(() => { float a = group.alpha; });
        Object.DestroyImmediate(rect.gameObject);
        Assert.Throws<NullReferenceException>(() => { Rect r = rect.rect; });
    }

    Canvas MakeCanvas(string name, GameObject parent = null)
    {
        RectTransform rect = MakeRect(name, parent);
        return rect.gameObject.AddComponent<Canvas>();
    }

    [TestCase(5, 5)]
    [TestCase(70000, 4464)]
    [TestCase(40000, -25536)]
    [TestCase(-3, -3)]
    public void SortingOrderKeepsItsLow16Bits(int value, int stored)
    {
        Canvas canvas = MakeCanvas("c");
        canvas.sortingOrder = value;
        Assert.AreEqual(stored, canvas.sortingOrder);
    }

    [Test]
    public void RootOnlySettingsAndPerCanvasSettings()
    {
        Canvas root = MakeCanvas("root");
        Canvas nested = MakeCanvas("nested", root.gameObject);
        Assert.IsTrue(root.isRootCanvas);
        Assert.IsFalse(nested.isRootCanvas);
        nested.scaleFactor = 2f;
        Assert.AreEqual(2f, root.scaleFactor);
        nested.renderMode = RenderMode.ScreenSpaceCamera;
        // No camera: read as an overlay.
        Assert.AreEqual(RenderMode.ScreenSpaceOverlay, root.renderMode);
        nested.planeDistance = 7f;
        Assert.AreEqual(100f, root.planeDistance);
        root.overrideSorting = true;
        Assert.IsFalse(root.overrideSorting);
        nested.overrideSorting = true;
        Assert.IsTrue(nested.overrideSorting);
        Assert.AreEqual("Default", root.sortingLayerName);
        Assert.AreSame(Canvas.GetDefaultCanvasMaterial(), Canvas.GetDefaultCanvasMaterial());
        Assert.AreEqual("Default UI Material", Canvas.GetDefaultCanvasMaterial().name);
    }

    [Test]
    public void CanvasRendererTakesColourVerticesAndMaterial()
    {
        Canvas canvas = MakeCanvas("canvas");
        RectTransform image = MakeRect("image", canvas.gameObject);
        CanvasRenderer renderer = image.gameObject.AddComponent<CanvasRenderer>();
        Assert.AreEqual(-1, renderer.relativeDepth);
        renderer.SetColor(new Color(1f, 0.5f, 0.25f, 1f));
        renderer.SetAlpha(0.5f);
        Assert.AreEqual(0.5f, renderer.GetColor().a);
        Assert.AreEqual(0.25f, renderer.GetColor().b);
        Material material = Canvas.GetDefaultCanvasMaterial();
        renderer.SetMaterial(material, null);
        Assert.AreSame(material, renderer.GetMaterial());
        renderer.SetVertices(new UIVertex[4], -1);
        renderer.SetVertices(new UIVertex[4], 9);
        renderer.SetVertices((System.Collections.Generic.List<UIVertex>)null);
        renderer.isMask = true;
        Assert.IsTrue(renderer.isMask);
        renderer.Clear();
        Assert.AreEqual(1f, renderer.GetColor().a);
        Assert.IsNull(renderer.GetMaterial());
        // The canvas collects it when it next draws.
        TestHost.RunFrames(1);
        Assert.AreEqual(0, renderer.relativeDepth);
        Assert.AreEqual(0, renderer.absoluteDepth);
    }

    [Test]
    public void UtilityTakesNullObjects()
    {
        Assert.IsTrue(RectTransformUtility.RectangleContainsScreenPoint(null, V2(5, 5), null));
        Rect zero = RectTransformUtility.PixelAdjustRect(null, null);
        Assert.AreEqual(0f, zero.width);
        Assert.AreEqual(V2(1.5f, 2.5f), RectTransformUtility.PixelAdjustPoint(V2(1.5f, 2.5f), null, null));
        RectTransform rect = MakeRect("r");
        Assert.IsTrue(RectTransformUtility.RectangleContainsScreenPoint(rect, V2(50, 0), null));
        Assert.IsFalse(RectTransformUtility.RectangleContainsScreenPoint(rect, V2(50.01f, 0), null));
    }

    [Test]
    public void WillRenderCanvasesRunsEachFrame()
    {
        int calls = 0;
        Canvas.PreRenderHandler count = () => calls++;
        Canvas.preRenderHandlers += count;
        try
        {
            TestHost.RunFrames(2);
        }
        finally
        {
            Canvas.preRenderHandlers -= count;
        }
        Assert.AreEqual(2, calls);
    }

    [Test]
    public void RenderingACameraByHandLetsTheUIRebuildFirst()
    {
        Camera cam = MakeObject("cam").AddComponent<Camera>();
        int calls = 0;
        Canvas.PreRenderHandler count = () => calls++;
        Canvas.preRenderHandlers += count;
        try
        {
            cam.Render();
        }
        finally
        {
            Canvas.preRenderHandlers -= count;
        }
        Assert.AreEqual(1, calls);
    }
}
