using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The layout tree measured and placed by hand, the pass driver on a given
// screen, and scripts laying controls out through the front in real passes.
[TestFixture]
public class GUILayoutTests : SceneFixture
{
    [TearDown]
    public void RestoreWindows()
    {
        GUILayoutUtility.windowRectSource = GUILayoutUtility.Internal_GetWindowRect;
        GUILayoutUtility.windowMover = GUILayoutUtility.Internal_MoveWindow;
    }

    static GUIStyle Style(int padding, bool stretch)
    {
        GUIStyle style = new GUIStyle();
        style.padding = new RectOffset(padding, padding, padding, padding);
        style.margin = new RectOffset(0, 0, 0, 0);
        style.stretchWidth = stretch;
        style.stretchHeight = stretch;
        return style;
    }

    static LayoutItem Item(float least, float most, int weight)
    {
        LayoutItem item = new LayoutItem(least, most, 10, 10, Style(0, false));
        item.widthWeight = weight;
        return item;
    }

    static LayoutBox Row(GUIStyle style, params LayoutItem[] items)
    {
        LayoutBox box = new LayoutBox(style, null);
        box.vertical = false;
        foreach (LayoutItem item in items)
            box.AddItem(item);
        return box;
    }

    static float[] Spans(LayoutBox box)
    {
        List<float> spans = new List<float>();
        foreach (LayoutItem item in box.items)
        {
            spans.Add(item.frame.x);
            spans.Add(item.frame.width);
        }
        return spans.ToArray();
    }

    [TestCase(53f, 0, new float[] { 4, 15, 19, 30 })]
    [TestCase(73f, 1, new float[] { 4, 35, 39, 30 })]
    public void APaddedRowSharesItsWidthBetweenTheLimitsAndByWeight(float width, int firstWeight, float[] expected)
    {
        LayoutBox row = Row(Style(4, false), Item(10, 20, firstWeight), Item(30, 30, 0));
        row.MeasureWidth();
        row.PlaceHorizontally(0, width);
        Assert.AreEqual(expected, Spans(row));
    }

    [Test]
    public void PlacesAlongARowRoundHalvesToEven()
    {
        LayoutBox row = Row(GUIStyle.emptyStyle, Item(10.5f, 10.5f, 0), Item(1, 1, 0), Item(1, 1, 0));
        row.MeasureWidth();
        row.PlaceHorizontally(0, 12.5f);
        Assert.AreEqual(new float[] { 0, 10, 10, 1, 12, 1 }, Spans(row));
    }

    [Test]
    public void SpareWidthGoesByWeight()
    {
        LayoutBox row = Row(GUIStyle.emptyStyle, Item(0, 0, 1), Item(0, 0, 2));
        row.MeasureWidth();
        row.PlaceHorizontally(0, 90);
        Assert.AreEqual(new float[] { 0, 30, 30, 60 }, Spans(row));
    }

    [Test]
    public void AScrollBoxAsksLittleAndLaysItsContentOutAtFullSize()
    {
        ScrollLayoutBox box = new ScrollLayoutBox();
        box.resetOrigin = true;
        box.AddItem(Item(300, 300, 0));
        box.MeasureWidth();
        Assert.AreEqual(32f, box.leastWidth);
        box.PlaceHorizontally(0, 200);
        Assert.AreEqual(new object[] { 200f, 300f, true }, new object[] { box.frame.width, box.viewWidth, box.showsHBar });
        box.MeasureWidth();
        box.PlaceHorizontally(0, 400);
        Assert.AreEqual(new object[] { 400f, 400f, false }, new object[] { box.frame.width, box.viewWidth, box.showsHBar });
        // Height hints stay its own limits while the content is measured free.
        box.ApplyHints(new[] { GUIAutoLayout.FixedHeight(50) });
        box.MeasureHeight();
        Assert.AreEqual(new object[] { 50f, 50f, 0, 10f }, new object[] { box.leastHeight, box.mostHeight, box.heightWeight, box.fullLeastHeight });
    }

    [Test]
    public void GridsSizeTheirGapsFromTheMargins()
    {
        GUIStyle style = new GUIStyle();
        style.margin = new RectOffset(2, 4, 1, 3);
        style.fixedWidth = 20;
        style.fixedHeight = 10;
        GUIContent[] five = { new GUIContent("a"), new GUIContent("b"), new GUIContent("c"), new GUIContent("d"), new GUIContent("e") };
        GridItem grid = new GridItem(five, 2, style, null);
        Assert.AreEqual(new int[] { 3, 4, 6 }, new int[] { grid.RowCount, grid.hGap, grid.vGap });
        Assert.AreEqual(new float[] { 44, 44, 36, 36 }, new float[] { grid.leastWidth, grid.mostWidth, grid.leastHeight, grid.mostHeight });
        Assert.AreEqual(0f, new GridItem(five, 0, style, null).leastWidth, "no columns: no sizing");
    }

    [TestCase(2f, 50f)]
    [TestCase(0f, 0f)]
    [TestCase(-1f, 0f)]
    public void AspectItemsTakeTheirHeightFromTheirWidth(float ratio, float height)
    {
        AspectItem item = new AspectItem(ratio, null);
        item.PlaceHorizontally(0, 100);
        item.MeasureHeight();
        Assert.AreEqual(new float[] { height, height }, new float[] { item.leastHeight, item.mostHeight });
    }

    [Test]
    public void HintsOfTheWrongTypeAreRefused()
    {
        LayoutItem item = Item(0, 0, 0);
        Assert.Throws<InvalidCastException>(() => item.ApplyHints(new[] { new LayoutHint(LayoutHintKind.ExactWidth, 3) }));
        Assert.Throws<InvalidCastException>(() => item.ApplyHints(new[] { new LayoutHint(LayoutHintKind.GrowWidth, 3f) }));
    }

    [TestCase(false, 0, 3, 0)]  // unstyled: the shared margin becomes the box's own, outside it
    [TestCase(true, 2, 0, 3)]   // styled: the margin is inner padding when larger
    [TestCase(true, 5, 0, 5)]
    public void SharedMarginsOfAColumnGoToItsEdges(bool styled, int padding, int ownLeft, int innerLeft)
    {
        GUIStyle child = Style(0, false);
        child.margin = new RectOffset(3, 3, 0, 0);
        LayoutBox column = new LayoutBox(styled ? Style(padding, false) : GUIStyle.emptyStyle, null);
        column.AddItem(new LayoutItem(10, 10, 10, 10, child));
        column.AddItem(new LayoutItem(20, 20, 10, 10, child));
        column.MeasureWidth();
        Assert.AreEqual(20f, column.childLeastWidth, "measured without the shared margins");
        Assert.AreEqual(ownLeft, column.ownMargin.left);
        column.PlaceHorizontally(0, 100);
        Assert.AreEqual((float)innerLeft, column.items[0].frame.x);
    }

    [Test]
    public void ARowIsAsHighAsItsTallestItemWithoutTheirMargins()
    {
        GUIStyle child = Style(0, false);
        child.margin = new RectOffset(0, 0, 7, 7);
        LayoutBox row = Row(GUIStyle.emptyStyle, new LayoutItem(1, 1, 10, 10, child), new LayoutItem(1, 1, 30, 30, child));
        row.MeasureWidth();
        row.MeasureHeight();
        Assert.AreEqual(new float[] { 30, 30 }, new float[] { row.leastHeight, row.mostHeight });
    }

    [Test]
    public void AnEmptyBoxMeasuresToItsPaddingAlone()
    {
        GUIStyle style = Style(6, true);
        style.fixedWidth = 50;
        LayoutBox box = new LayoutBox(style, null);
        box.MeasureWidth();
        box.MeasureHeight();
        Assert.AreEqual(new float[] { 12, 12, 12, 12 }, new float[] { box.leastWidth, box.mostWidth, box.leastHeight, box.mostHeight });
    }

    [Test]
    public void WrappedTextKeepsTheHeightsItsHintsPinned()
    {
        GUIStyle style = new GUIStyle();
        style.wordWrap = true;
        GUIContent text = new GUIContent("many words that wrap over several lines of a narrow item");
        WrappingItem most = new WrappingItem(style, text, new[] { GUIAutoLayout.MaxHeight(40) });
        most.PlaceHorizontally(0, 30);
        most.MeasureHeight();
        Assert.AreEqual(40f, most.mostHeight);
        Assert.AreEqual(style.CalcHeight(text, 30), most.leastHeight, "the text's own height, even above 40");
        WrappingItem least = new WrappingItem(style, text, new[] { GUIAutoLayout.MinHeight(40) });
        least.PlaceHorizontally(0, 30);
        least.MeasureHeight();
        Assert.AreEqual(new float[] { 40, 40 }, new float[] { least.leastHeight, least.mostHeight });
    }

    [Test]
    public void LastFrameBeforeAnyItemLogsAndAnswersThePlaceholder()
    {
        TestLog.Begin();
        Rect r = new LayoutBox().LastFrame();
        TestLog.End();
        Assert.AreEqual(new Rect(0, 0, 1, 1), r);
        Assert.AreEqual(1, TestLog.Messages().Length);
    }

    [Test]
    public void TheFillerStyleNeverStretchesAcross()
    {
        GUILayoutUtility.FillerStyle().stretchWidth = true;
        Assert.IsFalse(GUILayoutUtility.FillerStyle().stretchWidth);
    }

    [Test]
    public void NonBoxClassesAreRefused()
    {
        Assert.Throws<ArgumentException>(() => GUILayoutUtility.MakeBoxOfType(typeof(LayoutItem)));
        Assert.IsInstanceOf<ScrollLayoutBox>(GUILayoutUtility.MakeBoxOfType(typeof(ScrollLayoutBox)));
    }

    // ---- the pass driver

    static LayoutBox Root(params LayoutHint[] hints)
    {
        GUILayoutUtility.SelectCache(-777, false);
        LayoutBox root = new LayoutBox();
        // Content that could fill any width.
        root.AddItem(new LayoutItem(10, 100000, 10, 10, Style(0, true)));
        root.ApplyHints(hints.Length > 0 ? hints : null);
        GUILayoutUtility.currentCache.activeBox = root;
        GUILayoutUtility.currentCache.areaRoot = new LayoutBox();
        return root;
    }

    [Test]
    public void TheScreenPassKeepsTheRootsMaximumAndTheFullScreenPassDoesNot()
    {
        LayoutBox root = Root(GUIAutoLayout.MaxWidth(300));
        GUILayoutUtility.LayoutScreen(480, 320);
        Assert.AreEqual(300f, root.frame.width);
        root = Root(GUIAutoLayout.MaxWidth(300));
        GUILayoutUtility.LayoutFullScreen(480, 320);
        Assert.AreEqual(480f, root.frame.width);
        root = Root();
        GUILayoutUtility.LayoutScreen(480, 320);
        Assert.AreEqual(480f, root.frame.width);
    }

    [Test]
    public void AWindowTooNarrowForItsContentIsWidenedAndMoved()
    {
        var moved = new List<Rect>();
        GUILayoutUtility.windowRectSource = id => new Rect(10, 20, 50, 40);
        GUILayoutUtility.windowMover = (id, r) => moved.Add(r);
        LayoutBox window = new LayoutBox();
        window.windowNumber = 5;
        window.AddItem(new LayoutItem(80, 80, 30, 30, Style(0, false)));
        GUILayoutUtility.LayoutOneGroup(window);
        Assert.AreEqual(1, moved.Count);
        // The height is held to what the content allows, too.
        Assert.AreEqual(new float[] { 10, 20, 80, 30 }, new float[] { moved[0].x, moved[0].y, moved[0].width, moved[0].height });
    }

    // ---- the front in real passes

    GuiProbe OnGUI(Action<Event> action) { return GuiProbe.Add(made, action); }

    [Test]
    public void ASpaceInAColumnAndAStretchingSpaceInARow()
    {
        Rect afterSpace = new Rect(), beforeStretch = new Rect(), afterStretch = new Rect();
        LayoutItem space = null, stretch = null;
        OnGUI(e => {
            GUIAutoLayout.BeginColumn();
            GUILayoutUtility.ReserveRect(20, 20);
            GUIAutoLayout.Space(10);
            if (e.type == EventType.Layout)
                space = GUILayoutUtility.ActiveBox().items[1];
            Rect r = GUILayoutUtility.ReserveRect(20, 20);
            GUIAutoLayout.BeginRow(GUIAutoLayout.FixedWidth(200));
            Rect a = GUILayoutUtility.ReserveRect(20, 20);
            GUIAutoLayout.StretchSpace();
            if (e.type == EventType.Layout)
                stretch = GUILayoutUtility.ActiveBox().items[1];
            Rect b = GUILayoutUtility.ReserveRect(20, 20);
            GUIAutoLayout.EndRow();
            GUIAutoLayout.EndColumn();
            if (e.type == EventType.Repaint)
            {
                afterSpace = r;
                beforeStretch = a;
                afterStretch = b;
            }
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(new float[] { 0, 10, 10 }, new float[] { space.mostWidth, space.leastHeight, space.mostHeight });
        Assert.AreEqual(30f, afterSpace.y, "20 high, then the space of 10");
        Assert.AreEqual(10000, stretch.widthWeight);
        Assert.AreEqual(0f, beforeStretch.x);
        Assert.AreEqual(180f, afterStretch.x, "the space takes the row's spare width");
    }

    [Test]
    public void EachOwnerKeepsItsOwnTree()
    {
        GUILayoutUtility.LayoutCache first = GUILayoutUtility.SelectCache(-501, false);
        GUILayoutUtility.LayoutCache second = GUILayoutUtility.SelectCache(-502, false);
        Assert.AreNotSame(first, second);
        Assert.AreSame(second.activeBox, GUILayoutUtility.currentCache.activeBox);
        Assert.AreSame(first, GUILayoutUtility.SelectCache(-501, false));
        Assert.AreNotSame(first, GUILayoutUtility.SelectCache(-501, true), "windows have caches of their own");
    }

    [Test]
    public void LayingOutToAWidthAnswersTheHeightNeeded()
    {
        LayoutBox root = Root();
        root.AddItem(new LayoutItem(10, 10, 25, 25, Style(0, false)));
        Assert.AreEqual(35f, GUILayoutUtility.LayoutToWidth(200));
        Assert.AreEqual(200f, root.frame.width);
    }

    // ---- windows

    [Test]
    public void AWindowCallbackLeaksNeitherTheSkinNorTheMatrix()
    {
        GUISkin outer = ScriptableObject.CreateInstance<GUISkin>();
        GUISkin inner = ScriptableObject.CreateInstance<GUISkin>();
        GUISkin during = null, after = null;
        Matrix4x4 moved = Matrix4x4.TRS(new Vector3(30, 40, 0), Quaternion.identity, Vector3.one);
        Matrix4x4 afterWindows = Matrix4x4.identity;
        OnGUI(e => {
            GUI.skin = outer;
            GUI.RunWindowCallback(id => {
                during = GUI.skin;
                GUI.skin = null;
            }, 9, inner, 0, 0, 0, GUIStyle.none);
            after = GUI.skin;
            GUI.matrix = moved;
            GUI.BeginWindows(0, 0);
            GUI.EndWindows();
            afterWindows = GUI.matrix;
            GUI.matrix = Matrix4x4.identity;
        });
        TestHost.RunFrames(1);
        Assert.AreSame(inner, during, "the window's own skin inside");
        Assert.AreSame(outer, after, "the skin before it after");
        Assert.IsTrue(moved.Equals(afterWindows));
        Object.DestroyImmediate(outer);
        Object.DestroyImmediate(inner);
    }

    [Test]
    public void AWindowTooNarrowForItsLaidOutContentIsWidenedByTheEngine()
    {
        Rect window = new Rect(10, 10, 50, 40);
        GUIStyle style = new GUIStyle();
        OnGUI(e => {
            window = GUIAutoLayout.Window(3, window, id => GUILayoutUtility.ReserveRect(80, 20), new GUIContent("w"), style);
        });
        TestHost.RunFrames(3);
        Assert.AreEqual(new float[] { 10, 10, 80 }, new float[] { window.x, window.y, window.width });
    }

    // The window lays nothing out, so the layout leaves its size alone.
    [Test]
    public void AWholeWindowDragHandleMovesTheWindow()
    {
        Rect window = new Rect(100, 100, 200, 100);
        OnGUI(e => { window = GUI.Window(4, window, id => GUI.DragWindow(), "drag", GUIStyle.none); });
        TestHost.RunFrames(1);
        TestGUI.QueueEvent((int)EventType.MouseDown, 150, 150, 0, null);
        TestGUI.QueueMoveEvent((int)EventType.MouseDrag, 180, 190, 30, 40);
        TestGUI.QueueEvent((int)EventType.MouseUp, 180, 190, 0, null);
        TestHost.RunFrames(2);
        Assert.AreEqual(new float[] { 130, 140, 200, 100 }, new float[] { window.x, window.y, window.width, window.height });
    }

    [Test]
    public void AnAreaPlacesItsContentsFromItsCorner()
    {
        Rect inside = new Rect();
        Rect area = new Rect();
        OnGUI(e => {
            GUIAutoLayout.BeginArea(new Rect(100, 50, 200, 100));
            Rect r = GUILayoutUtility.ReserveRect(20, 20, GUIStyle.none, GUIAutoLayout.StretchWidth(false));
            GUIAutoLayout.EndArea();
            if (e.type == EventType.Repaint)
            {
                inside = r;
                area = GUILayoutUtility.currentCache.areaRoot.items[0].frame;
            }
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(new float[] { 0, 0, 20, 20 }, new float[] { inside.x, inside.y, inside.width, inside.height });
        Assert.AreEqual(new float[] { 100, 50, 200, 100 }, new float[] { area.x, area.y, area.width, area.height });
    }

    [Test]
    public void ALaidOutScrollRegionScrollsContentWiderThanItself()
    {
        ScrollLayoutBox box = null;
        OnGUI(e => {
            GUIAutoLayout.BeginScrollRegion(Vector2.zero, GUIAutoLayout.FixedWidth(200), GUIAutoLayout.FixedHeight(100));
            if (e.type == EventType.Layout)
                box = (ScrollLayoutBox)GUILayoutUtility.ActiveBox();
            GUILayoutUtility.ReserveRect(300, 50);
            GUIAutoLayout.EndScrollRegion();
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(new object[] { 200f, 300f, true }, new object[] { box.frame.width, box.viewWidth, box.showsHBar });
    }

    [Test]
    public void LayoutAnswersPlaceholdersAndAReplayThatOpensABoxOverAnItemIsRefused()
    {
        var answers = new List<Rect>();
        string refusal = null;
        OnGUI(e => {
            if (e.type == EventType.Layout)
            {
                answers.Add(GUILayoutUtility.ReserveRect(10, 10));
                answers.Add(GridItem.ReserveGridRect(new[] { new GUIContent("a") }, 1, GUI.skin.button, null));
                return;
            }
            try
            {
                GUIAutoLayout.BeginColumn();
            }
            catch (ArgumentException x)
            {
                refusal = x.Message;
            }
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(new Rect(0, 0, 1, 1), answers[0]);
        Assert.AreEqual(new Rect(0, 0, 0, 0), answers[1]);
        StringAssert.Contains("Repaint", refusal);
    }

    [Test]
    public void ALaidOutToolbarIsAsWideAsItsWidestCellInEveryPlace()
    {
        LayoutItem recorded = null;
        float expected = 0;
        OnGUI(e => {
            GUIStyle style = new GUIStyle(GUI.skin.button);
            style.margin = new RectOffset(3, 5, 0, 0);
            GUIContent[] cells = { new GUIContent("a"), new GUIContent("a much wider cell") };
            GUIAutoLayout.Toolbar(0, cells, style);
            if (e.type == EventType.Layout)
            {
                recorded = GUILayoutUtility.ActiveBox().items[0];
                expected = style.CalcSize(cells[1]).x * 2 + 3 + Math.Max(5, 3) + 5;
            }
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(expected, recorded.leastWidth);
    }

    [Test]
    public void AScrollRegionsHintsOverrideItsStretch()
    {
        ScrollLayoutBox box = null;
        OnGUI(e => {
            GUIAutoLayout.BeginScrollRegion(Vector2.zero, GUIAutoLayout.StretchWidth(false));
            if (e.type == EventType.Layout)
                box = (ScrollLayoutBox)GUILayoutUtility.ActiveBox();
            GUIAutoLayout.EndScrollRegion();
        });
        TestHost.RunFrames(1);
        Assert.AreEqual(new int[] { 0, 1 }, new int[] { box.widthWeight, box.heightWeight });
    }

    [Test]
    public void LaidOutTextEntryKeepsItsTextAndPasswordsAreSizedByTheSkin()
    {
        string text = null, password = null;
        float passwordWidth = 0, skinWidth = 0;
        OnGUI(e => {
            GUIStyle large = new GUIStyle(GUI.skin.textField);
            large.fontSize = 60;
            text = GUIAutoLayout.TextField("hello");
            password = GUIAutoLayout.PasswordField("secret", '*', large);
            if (e.type == EventType.Layout)
            {
                passwordWidth = GUILayoutUtility.ActiveBox().items[1].leastWidth;
                skinWidth = GUI.skin.textField.CalcSize(new GUIContent("secret")).x;
            }
        });
        TestHost.RunFrames(1);
        Assert.AreEqual("hello", text);
        Assert.AreEqual("secret", password);
        Assert.AreEqual(skinWidth, passwordWidth);
    }

    // ---- the user authorization dialog

    [Test]
    public void TheDialogDeniesWhenTheScreenCannotHoldIt()
    {
        try
        {
            TestHost.SetUserAuthorization(0);
            AsyncOperation request = Application.RequestUserAuthorization(UserAuthorization.WebCam);
            Assert.IsFalse(UserAuthorizationDialog.DenyOnSmallScreen(385, 155));
            Assert.IsFalse(request.isDone);
            TestLog.Begin();
            Assert.IsTrue(UserAuthorizationDialog.DenyOnSmallScreen(384, 155));
            TestLog.End();
            Assert.IsTrue(request.isDone);
            Assert.IsFalse(Application.HasUserAuthorization(UserAuthorization.WebCam));
            StringAssert.Contains("too small", string.Join("\n", TestLog.Messages()));
        }
        finally
        {
            TestHost.SetUserAuthorization(3);
        }
    }

    [Test]
    public void APendingRequestShowsTheDialogWithoutErrors()
    {
        try
        {
            TestHost.SetUserAuthorization(0);
            AsyncOperation request = Application.RequestUserAuthorization(UserAuthorization.WebCam | UserAuthorization.Microphone);
            TestLog.Begin();
            TestHost.RunFrames(3);
            TestLog.End();
            string log = string.Join("\n", TestLog.Messages());
            Assert.AreEqual(1, Object.FindObjectsOfType(typeof(UserAuthorizationDialog)).Length, log);
            if (Screen.width >= 385 && Screen.height >= 155)
            {
                Assert.IsFalse(request.isDone, log);
                Assert.AreEqual("", log);
            }
        }
        finally
        {
            TestHost.SetUserAuthorization(3);
        }
    }
}
