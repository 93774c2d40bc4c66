using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using NUnit.Framework;

// A screen of the base's own behaviour: nothing overridden but the step.
class PlainScreen : ViewBase
{
    public int ticks;
    public override void Tick() { ticks++; }
}

[TestFixture]
public class GameScreensTests : GameFixture
{
    // ---- fonts

    [TestCase("aaa", "aa", "b", "ba")]
    [TestCase("a.b.c", ".", "::", "a::b::c")]
    [TestCase("abc", "", "x", "abc")]
    [TestCase("", "a", "x", "")]
    [TestCase("abc", "d", "x", "abc")]
    [TestCase("abab", "ab", "", "")]
    public void ReplaceAllReplacesEveryOccurrenceWithoutOverlap(string text, string search, string with, string result)
    {
        GameDisplay(1);
        Assert.AreEqual(result, new GameFontPrimary(2).ReplaceAll(text, search, with));
    }

    [Test]
    public void StyleSizesFollowTheScreenModeButTheEmphasisStylesTakeOneAndAHalf()
    {
        GameDisplay(2);
        int b5 = GameFontPrimary.baseSizes[5], b2 = GameFontPrimary.baseSizes[2];
        Assert.AreEqual(b2 * 2, new GameFontPrimary(2).style.fontSize);
        Assert.AreEqual(b5 * 3 / 2, new GameFontPrimary(5).style.fontSize, "index alone");
        Assert.AreEqual(b5 * 3 / 2, new GameFontPrimary(5, GameFontPrimary.FaceSmall).style.fontSize, "suffix, mode 2");
        Assert.AreEqual(b5 * 2, new GameFontPrimary(5, GameFontPrimary.FaceSmall, 0, 0).style.fontSize,
                        "suffix and colours");
        Assert.AreEqual(17, new GameFontPrimary(5, GameFontPrimary.FaceSans, 17, 0, 0).style.fontSize, "size given");
        GameDisplay(1);
        Assert.AreEqual(b5 * 3 / 2, new GameFontPrimary(5).style.fontSize);
        Assert.AreEqual(b5, new GameFontPrimary(5, GameFontPrimary.FaceSmall).style.fontSize, "suffix, mode 1");
    }

    [Test]
    public void FontsTakeTheirColoursFromTheTablesOrTheGivenRgb()
    {
        GameDisplay(1);
        var yellow = new GameFontPrimary(4).style;
        Assert.AreEqual(new Color(1f, 0.9215686f, 0.0078431f, 1f), yellow.textColor);
        Assert.AreEqual(Color.black, yellow.effectColor);
        Assert.AreEqual(GameFontPrimary.effectCodes[4], yellow.effect);
        Assert.AreEqual(4, yellow.fontKind);
        var given = new GameFontPrimary(3, GameFontPrimary.FaceSmall, 0xFFFFFF, 0x800000).style;
        Assert.AreEqual(255f / 256f, given.textColor.r, "white is 255/256, not 1");
        Assert.AreEqual(new Color(0.5f, 0f, 0f, 1f), given.effectColor);
        Assert.AreEqual(new Color(18 / 256f, 52 / 256f, 86 / 256f, 1f), GameFontPrimary.RgbToColor(0x123456));
    }

    [Test]
    public void MeasuresOfEmptyAndMissingTextsAreZeroAndAWrongStyleFallsBack()
    {
        GameDisplay(1);
        var font = new GameFontPrimary(1);
        Assert.AreEqual(0, font.EstimateWidth(""));
        Assert.AreEqual(0, font.EstimateWidth(null));
        Assert.AreEqual(0, font.StringWidth(""));
        Assert.Greater(font.Height(), 2);
        Assert.AreEqual(3 * font.EstimateWidth("m"), font.EstimateWidth("abc"));
        Assert.AreEqual(new[] { "one", "two" }, font.WrapToArray("one\ntwo", 1000));
        Assert.AreEqual(2, font.WrapToList("one\ntwo", 1000).Size());
        KavraTest.TestLog.Begin();
        Assert.AreEqual(0, new GameFontPrimary(19).style.fontKind);
        string[] lines = KavraTest.TestLog.Messages();
        KavraTest.TestLog.End();
        Assert.IsTrue(lines.Any(l => l.Contains("no font style 19")));
    }

    // The canvas's set of fonts resolves against the game's resources, at
    // both scales (the check folder's frames draw with them).
    [Test]
    public void TheCanvasFontSetNamesTheFolderOfItsScale()
    {
        MakeCanvas(1280, 960);
        Assert.AreEqual(2, GameCanvas.uiScale);
        Assert.AreSame(GameCanvas.fontWhite, GameCanvas.statusFont);
        Assert.AreEqual(GameCanvas.fontLarge.Height() + 6, ViewBase.LineHeight);
    }

    static void GameDisplay(int mode)
    {
        GameHost.displayClass = mode;
        GameCanvas.uiScale = mode;
        ViewRoot.Scale = mode;
    }

    // ---- the view base

    // Painted in the next repaint pass, as the canvas paints.
    List<string> PaintJournal(ViewBase view)
    {
        var g = new Graphics2D { journal = new List<string>() };
        CallJournal.Clear();
        var probe = AddScript<GamePaintProbe>();
        probe.action = e => {
            if (e.type == EventType.Repaint)
                view.Paint(g);
        };
        KavraTest.TestHost.RunFrames(1);
        probe.action = null;
        return g.journal.Concat(CallJournal.Entries()).ToList();
    }

    PlainScreen Screen()
    {
        GameDisplay(1);
        GameCanvas.scene = new JournaledScene();
        GameCanvas.statusFont = new GameFontPrimary(11, GameFontPrimary.FaceSmallBold);
        GameCanvas.scratchPoint = new MapPoint(478, 1, 1);
        var screen = new PlainScreen();
        screen.Show();
        return screen;
    }

    [Test]
    public void PaintDrawsTheSoftKeysAndTheOfflineNoticeAndNothingUnderAWindow()
    {
        PlainScreen screen = Screen();
        Assert.AreSame(screen, GameCanvas.currentScreen);
        string notice = "DrawText(\"" + TextTables.offlineNotice + "\", 478, 1, 1)";
        List<string> calls = PaintJournal(screen);
        Assert.Contains("JournaledScene.PaintSoftKeys()", calls);
        Assert.Contains(notice, calls);

        GameCanvas.activeDialog = new PopupView();
        calls = PaintJournal(screen);
        Assert.IsFalse(calls.Contains("JournaledScene.PaintSoftKeys()"), "no soft keys under a popup");
        Assert.Contains(notice, calls, "the notice still is");
        GameCanvas.activeDialog = null;
        TextInputScreen.active = true;
        Assert.IsFalse(PaintJournal(screen).Contains("JournaledScene.PaintSoftKeys()"), "nor under the text input");
        TextInputScreen.active = false;

        GameCanvas.secondaryView = new SecondaryPanel();
        CollectionAssert.IsEmpty(PaintJournal(screen), "silent under a window");
    }

    [Test]
    public void TheTrafficTextShowsOnlyOnTheServerChoiceScreenWhileConnected()
    {
        PlainScreen screen = Screen();
        ConnectToSilentServer();
        Assert.IsTrue(ServerConnection.connected);
        ServerConnection.trafficText = "12 kB";
        Assert.IsFalse(PaintJournal(screen).Any(c => c.StartsWith("DrawText")), "nothing on other screens");
        ServerChoiceScreen.GetInstance().Show();
        Assert.Contains("DrawText(\"12 kB\", 478, 1, 1)", PaintJournal(screen), "the base's paint reads the current view");
        ServerConnection.trafficText = null;
        Assert.Contains("DrawText(\"\", 478, 1, 1)", PaintJournal(screen));
    }

    [Test]
    public void SelectionDraggingAndContentHeight()
    {
        PlainScreen screen = Screen();
        Assert.AreEqual(0, screen.selectedIndex);
        screen.SelectItem(-7, false);
        Assert.AreEqual(-7, screen.selectedIndex, "no range check");
        screen.SelectItem(1000, true);
        Assert.AreEqual(1000, screen.selectedIndex);
        screen.SetDragging(true);
        Assert.IsTrue(screen.dragging);
        GameCanvas.canvasHeight = 640;
        ViewBase.HeaderHeight = 64;
        ViewRoot.Scale = 2;
        Assert.AreEqual(640 - 64 - 34, ViewBase.ContentHeight());
        // The soft-key bar of a view without commands runs nothing.
        GameCanvas.pointerReleasedNow = true;
        screen.Update();
        Assert.IsFalse(CallJournal.Entries().Any(e => e.Contains("RunCommand")));
    }
}
