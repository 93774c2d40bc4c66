using System;
using System.Collections.Generic;
using System.Reflection;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The managed layout arithmetic of rect transforms and the rect-transform
// utility, over the engine's stored values.
[TestFixture]
public class RectTransformLayoutTests : SceneFixture
{
    static Vector2 V2(float x, float y) { return new Vector2(x, y); }

    // Flips compute 1 - v in single precision: equal up to rounding.
    static void Near(Vector2 expected, Vector2 actual, string message = "")
    {
        Assert.AreEqual(expected.x, actual.x, 1e-6f, message);
        Assert.AreEqual(expected.y, actual.y, 1e-6f, message);
    }

    RectTransform MakeRect(string name, GameObject parent = null)
    {
        GameObject go = MakeObject(name, parent);
        return go.AddComponent<RectTransform>();
    }

    RectTransform Centred(string name, GameObject parent = null)
    {
        RectTransform rect = MakeRect(name, parent);
        rect.anchorMin = V2(0.5f, 0.5f);
        rect.anchorMax = V2(0.5f, 0.5f);
        rect.pivot = V2(0.5f, 0.5f);
        rect.anchoredPosition = V2(10, 20);
        rect.sizeDelta = V2(100, 50);
        return rect;
    }

    [Test]
    public void CornerOffsetsFollowPivotAndSize()
    {
        RectTransform rect = Centred("r");
        Assert.AreEqual(V2(-40, -5), rect.lowerCornerOffset);
        Assert.AreEqual(V2(60, 45), rect.upperCornerOffset);

        rect.lowerCornerOffset = rect.lowerCornerOffset;
        Assert.AreEqual(V2(100, 50), rect.sizeDelta, "setting the current value changes nothing");
        Assert.AreEqual(V2(10, 20), rect.anchoredPosition);

        // Moving the lower corner keeps the upper one, and the other way round.
        rect.lowerCornerOffset = V2(-50, -15);
        Assert.AreEqual(V2(110, 60), rect.sizeDelta);
        Assert.AreEqual(V2(60, 45), rect.upperCornerOffset);
        rect.upperCornerOffset = V2(70, 55);
        Assert.AreEqual(V2(-50, -15), rect.lowerCornerOffset);
        Assert.AreEqual(V2(120, 70), rect.sizeDelta);

        rect.anchoredPositionWithDepth = new Vector3(1, 2, 3);
        Assert.AreEqual(V2(1, 2), rect.anchoredPosition);
        Assert.AreEqual(3f, rect.localPosition.z);
        Assert.AreEqual(new Vector3(1, 2, 3), rect.anchoredPositionWithDepth);
    }

    [Test]
    public void CornersInLocalAndWorldSpace()
    {
        RectTransform rect = Centred("r");
        rect.position = new Vector3(100, 200, 0);
        Vector3[] corners = new Vector3[4];
        rect.FillLocalCorners(corners);
        Assert.AreEqual(new Vector3(-50, -25, 0), corners[0]);
        Assert.AreEqual(new Vector3(-50, 25, 0), corners[1]);
        Assert.AreEqual(new Vector3(50, 25, 0), corners[2]);
        Assert.AreEqual(new Vector3(50, -25, 0), corners[3]);
        rect.FillWorldCorners(corners);
        Assert.AreEqual(new Vector3(50, 175, 0), corners[0]);
        Assert.AreEqual(new Vector3(150, 225, 0), corners[2]);

        Vector3[] shortArray = { Vector3.one, Vector3.one, Vector3.one };
        TestLog.Begin();
        rect.FillLocalCorners(shortArray);
        rect.FillWorldCorners(null);
        string[] messages = TestLog.Messages();
        TestLog.End();
        Assert.AreEqual(2, messages.Length);
        Assert.AreEqual(Vector3.one, shortArray[0], "unchanged");
    }

    [Test]
    public void PlacingAgainstAParentEdge()
    {
        RectTransform parent = MakeRect("parent");
        parent.sizeDelta = V2(200, 100);
        RectTransform rect = MakeRect("child", parent.gameObject);
        rect.pivot = V2(0, 0.5f);
        rect.PlaceAgainstParentEdge(RectTransform.ParentEdge.Left, 5, 100);
        Assert.AreEqual(0f, rect.anchorMin.x);
        Assert.AreEqual(0f, rect.anchorMax.x);
        Assert.AreEqual(100f, rect.sizeDelta.x);
        Assert.AreEqual(5f, rect.anchoredPosition.x);

        rect.pivot = V2(1, 0.5f);
        rect.PlaceAgainstParentEdge(RectTransform.ParentEdge.Right, 5, 100);
        Assert.AreEqual(1f, rect.anchorMin.x);
        Assert.AreEqual(1f, rect.anchorMax.x);
        Assert.AreEqual(-5f, rect.anchoredPosition.x);

        rect.pivot = V2(0.5f, 0.5f);
        rect.PlaceAgainstParentEdge(RectTransform.ParentEdge.Top, 10, 20);
        Assert.AreEqual(V2(1, 1), V2(rect.anchorMin.y, rect.anchorMax.y));
        Assert.AreEqual(20f, rect.sizeDelta.y);
        Assert.AreEqual(-20f, rect.anchoredPosition.y);
        Assert.AreEqual(new Rect(145, 70, 100, 20), rect.RectInParent());

        // Resizing keeps the anchors: a stretched element gives back the
        // anchor span.
        rect.anchorMin = V2(0, 0);
        rect.anchorMax = V2(0.5f, 1);
        rect.ResizeKeepingAnchors(RectTransform.LayoutAxis.Horizontal, 60);
        Assert.AreEqual(-40f, rect.sizeDelta.x);
        Assert.AreEqual(60f, rect.rect.width);

        RectTransform loose = MakeRect("loose", MakeObject("plain"));
        loose.anchorMin = V2(0, 0);
        loose.anchorMax = V2(1, 1);
        loose.ResizeKeepingAnchors(RectTransform.LayoutAxis.Vertical, 33);
        Assert.AreEqual(33f, loose.sizeDelta.y, "an ordinary parent has no size");
    }

    [Test]
    public void ScreenPointsOnAnOverlayElement()
    {
        RectTransform rect = Centred("r");
        rect.position = Vector3.zero;
        Ray ray = RectTransformUtility.RayFromScreenPoint(null, V2(10, 20));
        Assert.AreEqual(new Vector3(10, 20, -100), ray.origin);
        Assert.AreEqual(Vector3.forward, ray.direction);
        Vector3 world;
        Assert.IsTrue(RectTransformUtility.ScreenPointOnElementPlane(rect, V2(10, 20), null, out world));
        Assert.AreEqual(new Vector3(10, 20, 0), world);
        rect.position = new Vector3(4, 0, 0);
        Vector2 local;
        Assert.IsTrue(RectTransformUtility.ScreenPointInElementSpace(rect, V2(10, 20), null, out local));
        Assert.AreEqual(V2(6, 20), local);

        // Edge-on to the ray: nothing is hit. A third of a turn about the
        // diagonal takes z to x exactly.
        rect.rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
        Assert.IsFalse(RectTransformUtility.ScreenPointOnElementPlane(rect, V2(10, 20), null, out world));
        Assert.AreEqual(Vector3.zero, world);
        Assert.IsFalse(RectTransformUtility.ScreenPointInElementSpace(rect, V2(10, 20), null, out local));
        Assert.AreEqual(Vector2.zero, local);

        Assert.AreEqual(V2(3, 4), RectTransformUtility.ProjectToScreen(null, new Vector3(3, 4, 5)));
    }

    [Test]
    public void HierarchyBoundsCoverActiveElements()
    {
        GameObject plain = MakeObject("plain");
        Bounds none = RectTransformUtility.HierarchyBoundsIn(plain.transform);
        Assert.AreEqual(Vector3.zero, none.center);
        Assert.AreEqual(Vector3.zero, none.size);

        RectTransform root = Centred("root");
        root.position = new Vector3(100, 0, 0);
        RectTransform child = Centred("child", root.gameObject);
        child.anchoredPosition = V2(200, 0);
        RectTransform hidden = Centred("hidden", root.gameObject);
        hidden.anchoredPosition = V2(-500, 0);
        hidden.gameObject.SetActive(false);
        Bounds b = RectTransformUtility.HierarchyBoundsIn(root);
        Assert.AreEqual(new Vector3(-50, -25, 0), b.min);
        Assert.AreEqual(new Vector3(250, 25, 0), b.max);
    }

    [Test]
    public void MirroringAndSwappingLayouts()
    {
        RectTransform rect = MakeRect("r");
        rect.anchorMin = V2(0.1f, 0.2f);
        rect.anchorMax = V2(0.3f, 0.6f);
        rect.pivot = V2(0.25f, 0.75f);
        rect.anchoredPosition = V2(7, -3);
        rect.sizeDelta = V2(40, 30);
        RectTransform child = MakeRect("c", rect.gameObject);
        child.pivot = V2(0.2f, 0.5f);
        child.anchoredPosition = V2(3, 0);

        RectTransformUtility.MirrorLayoutOnAxis(rect, 0, true, true);
        Assert.AreEqual(V2(0.75f, 0.75f), rect.pivot);
        Assert.AreEqual(V2(7, -3), rect.anchoredPosition, "keepPositioning turns only the pivot");
        Assert.AreEqual(V2(0.8f, 0.5f), child.pivot, "children flip fully");
        Assert.AreEqual(V2(-3, 0), child.anchoredPosition);

        RectTransformUtility.MirrorLayoutOnAxis(rect, 1, false, false);
        Near(V2(0.75f, 0.25f), rect.pivot);
        Near(V2(7, 3), rect.anchoredPosition);
        Near(V2(0.1f, 0.4f), rect.anchorMin);
        Near(V2(0.3f, 0.8f), rect.anchorMax);
        RectTransformUtility.MirrorLayoutOnAxis(rect, 1, false, false);
        Near(V2(0.1f, 0.2f), rect.anchorMin, "twice restores");
        Near(V2(0.3f, 0.6f), rect.anchorMax);
        Near(V2(0.75f, 0.75f), rect.pivot);

        RectTransformUtility.SwapLayoutAxes(rect, false, false);
        Near(V2(0.75f, 0.75f), rect.pivot);
        Near(V2(30, 40), rect.sizeDelta);
        Near(V2(-3, 7), rect.anchoredPosition);
        Near(V2(0.2f, 0.1f), rect.anchorMin);
        Near(V2(0.6f, 0.3f), rect.anchorMax);
        RectTransformUtility.MirrorLayoutOnAxis(null, 0, false, true);
        RectTransformUtility.SwapLayoutAxes(null, false, true);
    }
}

// The managed side of canvases, groups and renderers: the vertex limit, the
// raycast filter and the engine's callbacks.
[TestFixture]
public class CanvasScriptSideTests : SceneFixture
{
    static List<UIVertex> Vertices(int count)
    {
        List<UIVertex> list = new List<UIVertex>(count);
        for (int i = 0; i < count; i++)
            list.Add(UIVertex.defaultVertex);
        return list;
    }

    CanvasRenderer MakeRenderer()
    {
        GameObject go = MakeObject("element");
        go.AddComponent<RectTransform>();
        return go.AddComponent<CanvasRenderer>();
    }

    [Test]
    public void RenderersTakeAtMost65535Vertices()
    {
        CanvasRenderer renderer = MakeRenderer();
        TestLog.Begin();
        List<UIVertex> most = Vertices(65535);
        renderer.SetVertices(most);
        Assert.AreEqual(65535, most.Count);
        Assert.AreEqual(0, TestLog.Messages().Length);

        List<UIVertex> tooMany = Vertices(65536);
        renderer.SetVertices(tooMany);
        Assert.AreEqual(0, tooMany.Count, "emptied");
        string[] messages = TestLog.Messages();
        Assert.AreEqual(1, messages.Length);
        StringAssert.Contains("65535", messages[0]);
        Assert.AreEqual(renderer.GetInstanceID(), TestLog.Contexts()[0], "the renderer is the context");

        UIVertex[] array = Vertices(10).ToArray();
        array[3].position = new Vector3(1, 2, 3);
        renderer.SetVertices(array, 70000);
        Assert.AreEqual(2, TestLog.Messages().Length);
        Assert.AreEqual(10, array.Length);
        Assert.AreEqual(new Vector3(1, 2, 3), array[3].position, "the array is not touched");
        TestLog.End();
    }

    [Test]
    public void GroupsAcceptRaycastsWhileTheyBlockThem()
    {
        CanvasGroup group = MakeObject("g").AddComponent<CanvasGroup>();
        ICanvasRaycastFilter filter = group;
        Assert.IsTrue(filter.AcceptsRaycastAt(new Vector2(1, 2), null));
        group.blocksRaycasts = false;
        foreach (Vector2 p in new[] { Vector2.zero, new Vector2(-5, 7), new Vector2(1e6f, 1e6f) })
            Assert.IsFalse(group.AcceptsRaycastAt(p, null));
    }

    [Test]
    public void EngineCallbacksReachTheirHandlers()
    {
        Canvas.RunPreRenderHandlers(); // no handler: nothing happens
        int renders = 0;
        Canvas.PreRenderHandler onRender = () => ++renders;
        Canvas.preRenderHandlers += onRender;
        Canvas.RunPreRenderHandlers();
        Canvas.preRenderHandlers -= onRender;
        Canvas.RunPreRenderHandlers();
        Assert.AreEqual(1, renders);

        GameObject go = MakeObject("driven");
        RectTransform rect = go.AddComponent<RectTransform>();
        RectTransform seen = null;
        RectTransform.DrivenValuesHandler onDriven = driven => seen = driven;
        MethodInfo send = typeof(RectTransform).GetMethod("SendReapplyDrivenProperties",
            BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic);
        send.Invoke(null, new object[] { rect });
        RectTransform.drivenValuesHandlers += onDriven;
        send.Invoke(null, new object[] { rect });
        RectTransform.drivenValuesHandlers -= onDriven;
        Assert.AreSame(rect, seen);
    }
}
