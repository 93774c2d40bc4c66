// The tab panel on the real engine: tab taps and drags, the close button,
// label cutting, badges, the title marquee and the tab row's scroll range.
using System.Collections.Generic;
using NUnit.Framework;

class PanelOwnerView : JournaledScreen
{
    public int closed;
    public override void OnPanelClosed() { closed++; }
}

[TestFixture]
public class TabPanelTests : GameFixture
{
    WidgetPanel panel;
    PanelOwnerView owner;

    [SetUp]
    public void OpenPanel()
    {
        GameCanvas.fontLarge = new FixedFont();
        GameCanvas.halfWidth = 400;
        GameCanvas.canvasHeight = 600;
        owner = new PanelOwnerView();
        GameCanvas.currentScreen = owner;
        panel = WidgetPanel.GetInstance();
        // Five tabs of 72 pixels ("Fourth" is 60 wide with the stand-in font, plus 12).
        panel.Open("ignored", 400, 300, 5, WidgetPanel.CloseShown, new[] { "One", "Two", "Three", "Fourth", "Five" },
                   null);
    }

    // One frame of the pointer: pressed (first frame), held, or released.
    int Frame(bool press, bool down, bool release, int x, int y)
    {
        SetPointer(press, down, release, x, y);
        return panel.PollTouch();
    }

    int TabCentreX(int i) { return panel.x + WidgetPanel.FirstTabOffset + i * WidgetPanel.TabPitch + WidgetPanel.TabPitch / 2; }

    [Test]
    public void OpeningLaysOutTheTabsAndCentresThePanel()
    {
        Assert.AreEqual(new[] { 200, 150, 72, 82, 70 }, new[] { panel.x, panel.y, panel.tabWidth, WidgetPanel.TabPitch,
                                                                panel.tabStep });
        Assert.AreEqual("One", panel.title);
        // 5 x 70 - (400 - 30) + 70 = 50.
        Assert.AreEqual(50f, WidgetPanel.ScrollLimit);
        Assert.AreEqual(new[] { 5, 5 }, new[] { panel.badgeValues.Length, panel.badgePhases.Length });
        // A label of exactly 10 characters stays whole, one of 11 is cut.
        panel.Open("x", 400, 300, 2, WidgetPanel.NoClose, new[] { "0123456789", "0123456789A" }, null);
        CollectionAssert.AreEqual(new[] { "0123456789", "0123456789" + WidgetPanel.Ellipsis }, panel.labels);
        Assert.AreEqual(100, panel.tabWidth, "at most 100 x scale");
        // Without labels the title sets the width, at least 65 x scale; no scrolling.
        panel.Open("Hi", 400, 300, 1, WidgetPanel.NoClose, null, null);
        Assert.AreEqual(new object[] { "Hi", 65, 0f, 0f }, new object[] { panel.title, panel.tabWidth,
                                                                           WidgetPanel.ScrollLimit,
                                                                           WidgetPanel.ScrollPosition });
    }

    [Test]
    public void TappingAnotherTabReturnsTheStepAndLeavesTheRelease()
    {
        panel.SelectTab("Two", 1);
        int y = panel.y + 20;
        Assert.AreEqual(0, Frame(true, true, false, TabCentreX(3), y));
        Assert.IsFalse(GameCanvas.pointerPressedNow, "the press is consumed");
        Assert.AreEqual(2, Frame(false, false, true, TabCentreX(3), y));
        Assert.IsTrue(GameCanvas.pointerReleasedNow, "the release stays for the rest of the frame");
        Assert.AreEqual(3, panel.selected);

        // The selected tab: 0, and the release is consumed.
        Frame(true, true, false, TabCentreX(3), y);
        Assert.AreEqual(0, Frame(false, false, true, TabCentreX(3), y));
        Assert.IsFalse(GameCanvas.pointerReleasedNow);

        // A drag of 10 pixels or more selects nothing; the row follows half of it, unclamped.
        Frame(true, true, false, TabCentreX(1), y);
        Assert.AreEqual(0, Frame(false, true, false, TabCentreX(1) - 30, y));
        Assert.AreEqual(15f, WidgetPanel.ScrollPosition);
        Assert.AreEqual(0, Frame(false, false, true, TabCentreX(1) - 30, y));
        Assert.AreEqual(3, panel.selected);
        Assert.AreEqual(-1, panel.pressedTab);

        // Below the tab row nothing is tracked.
        Assert.AreEqual(0, Frame(true, true, false, TabCentreX(0), panel.y + 60));
        Assert.IsTrue(GameCanvas.pointerPressedNow);
    }

    [Test]
    public void TheCloseButtonClosesOnlyWhenPressedAndReleasedOnIt()
    {
        int cx = panel.x + panel.width + 5 - 25 + 20, cy = panel.y + WidgetPanel.TabRowHeight - 6 - 17 + 20;
        Frame(true, true, false, cx, cy);
        Assert.AreEqual(WidgetPanel.ClosePressed, panel.closeState);
        Frame(false, false, true, cx, cy);
        Assert.AreEqual(1, owner.closed);
        Assert.AreEqual(WidgetPanel.CloseShown, panel.closeState);
        Assert.IsFalse(GameCanvas.pointerReleasedNow);

        // Dragged off and released elsewhere: no close.
        Frame(true, true, false, cx, cy);
        Frame(false, true, false, cx - 200, cy + 200);
        Assert.AreEqual(WidgetPanel.CloseShown, panel.closeState);
        Frame(false, false, true, cx - 200, cy + 200);
        Assert.AreEqual(1, owner.closed);

        // A panel without a close button ignores its square.
        panel.Open("x", 400, 300, 5, WidgetPanel.NoClose, new[] { "a", "b", "c", "d", "e" }, null);
        Frame(true, true, false, cx, cy);
        Frame(false, false, true, cx, cy);
        Assert.AreEqual(new object[] { 1, WidgetPanel.NoClose }, new object[] { owner.closed, panel.closeState });
    }

    [Test]
    public void BadgesSkipTheSelectedTabAndSelectingClearsThem()
    {
        GameMath.Generator = new ScriptedRandom(new[] { 7 });
        panel.SetBadge(3, 0);
        Assert.AreEqual(0, panel.badgeValues[0], "the selected tab takes no badge");
        panel.SetBadge(3, 2);
        panel.SetBadge(3, 9);
        Assert.AreEqual(new[] { 3, 7 }, new[] { panel.badgeValues[2], panel.badgePhases[2] });
        panel.SelectTab("Three", 2);
        Assert.AreEqual(new object[] { 0, "Three", 2 }, new object[] { panel.badgeValues[2], panel.title, panel.selected });
        GameMath.Generator = new GameRandom();
    }

    [Test]
    public void TheTitleMarqueeScrollsPausesAndJumpsBack()
    {
        // Fits (72 - 15 = 57 or less): never moves.
        panel.SetTitle("Five");
        for (int i = 0; i < 100; i++)
            panel.AnimateTitle();
        Assert.AreEqual(0, panel.titleOffset);

        // 100 wide: moves one pixel a frame while offset + 50 > 28.
        panel.SetTitle("0123456789");
        var offsets = new List<int>();
        for (int i = 0; i < 120; i++)
        {
            panel.AnimateTitle();
            offsets.Add(panel.titleOffset);
        }
        Assert.AreEqual(-1, offsets[0]);
        Assert.AreEqual(-22, offsets[21], "one pixel a frame until the end reaches the middle");
        int jump = offsets.IndexOf(22);
        Assert.Greater(jump, 21);
        Assert.AreEqual(-22, offsets[jump - 1], "paused at the end before jumping back");
        Assert.GreaterOrEqual(jump - 21, 20);
    }
}
