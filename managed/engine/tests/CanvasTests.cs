using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The canvas UI classes through their internal calls on the real engine:
// rect transforms, canvas groups.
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
}
