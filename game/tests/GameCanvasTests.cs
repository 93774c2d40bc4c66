using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// The canvas's frame step and services: the zoom snap and the pinch, the
// ticker, the floating texts, the formatting and the pointer tests.
[TestFixture]
public class GameCanvasTests : GameFixture
{
    List<float> SnapFrom(float zoom, int frames)
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        ViewRoot.Zoom = zoom;
        GameCanvas.pinching = true;
        var seen = new List<float>();
        for (int i = 0; i < frames && GameCanvas.pinching; i++)
        {
            canvas.Update();
            seen.Add(ViewRoot.Zoom);
        }
        return seen;
    }

    [Test]
    public void ANewRunForgetsEveryTableScreen()
    {
        DiceTableScreen.GetInstance();
        GemDuelScreen.GetInstance();
        SheddingTableScreen.GetInstance();
        MeldTableScreen.GetInstance();
        GameCanvas.ResetStatics();
        Assert.IsNull(DiceTableScreen.Existing());
        Assert.IsNull(GemDuelScreen.Existing());
        Assert.IsNull(SheddingTableScreen.Existing());
        Assert.IsNull(MeldTableScreen.Existing());
    }

    [Test]
    public void AZoomOf1Point3SnapsUpToExactly1Point5()
    {
        List<float> seen = SnapFrom(1.3f, 100);
        Assert.AreEqual(1.34f, seen[0], 1e-5f);
        Assert.AreEqual(1.5f, seen.Last(), "exactly");
        Assert.IsFalse(GameCanvas.pinching);
        for (int i = 1; i < seen.Count - 1; i++)
        {
            float left = 1.5f - seen[i - 1];
            Assert.AreEqual(seen[i - 1] + left / 5f, seen[i], 2e-3f, "a fifth of what is left, frame " + i);
        }
        Assert.Less(1.5f - seen[seen.Count - 2], 0.05f + 2e-3f, "snaps once less than 0.05 is left");
        Assert.Contains("PlayerListViewStandIn.OnZoomChanged()", CallJournal.Entries());
    }

    // start -> end of the snap
    [TestCase(2.2f, 2.0f)]
    [TestCase(1.1f, 1.0f)]
    [TestCase(1.8f, 1.5f)]
    [TestCase(1.25f, 1.5f)]
    public void ZoomSnapsToTheNextHalfInItsDirection(float start, float end)
    {
        Assert.AreEqual(end, SnapFrom(start, 100).Last());
    }

    [Test]
    public void AZoomOnAHalfStepDoesNotMoveAndTheScreenUpdatesAtOnce()
    {
        List<float> seen = SnapFrom(2.0f, 5);
        CollectionAssert.AreEqual(new[] { 2.0f }, seen);
        Assert.Contains("PlayerListViewStandIn.Update()", CallJournal.Entries(), "no longer pinching");
    }

    [Test]
    public void TwoTouchesPinchTheZoomWithinItsLimits()
    {
        AddScript<GameHost>();
        TestHost.RunFrames(1);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        ViewRoot.Zoom = 1.5f;
        TestHost.Touch(0, 0, 100, 100);
        TestHost.Touch(1, 0, 200, 100);
        TestHost.RunFrames(1);
        TestHost.Touch(1, 1, 300, 100);
        TestHost.RunFrames(1);
        Assert.IsTrue(GameCanvas.pinching);
        float start = GameCanvas.pinchDistance;
        Assert.Greater(start, 0f);
        Assert.AreEqual(1.5f, ViewRoot.Zoom, "the first moving frame only measures");
        TestHost.Touch(1, 1, 380, 100);
        TestHost.RunFrames(1);
        float moved = GameCanvas.pinchDistance;
        Assert.AreEqual(1.5f + (moved - start) / 800f, ViewRoot.Zoom, 1e-4f);
        for (int x = 500; x <= 3000; x += 500)
        {
            TestHost.Touch(1, 1, x, 100);
            TestHost.RunFrames(1);
        }
        Assert.AreEqual(2.2f, ViewRoot.Zoom, "clamped");

        // A dialog freezes the pinch.
        GameCanvas.activeDialog = GameCanvas.popup;
        float distance = GameCanvas.pinchDistance;
        TestHost.Touch(1, 1, 100, 300);
        TestHost.RunFrames(1);
        Assert.AreEqual(distance, GameCanvas.pinchDistance);
        TestHost.Touch(0, 3, 100, 100);
        TestHost.Touch(1, 3, 100, 300);
        TestHost.RunFrames(2);
    }

    [Test]
    public void ATickerTextLeavesOnceTwoPixelStepsTakeItPastItsWidth()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        string text = new string('x', 20);
        int width = GameCanvas.font2.StringWidth(text);
        Assert.Greater(width, 0);
        GameCanvas.AddTickerText(text);
        GameCanvas.AddTickerText("");
        Assert.AreEqual(1, GameCanvas.tickerEntries.Count, "an empty text is ignored");
        Assert.AreEqual(490, GameCanvas.tickerEntries[0].x);
        int steps = 0;
        while (GameCanvas.tickerEntries.Count > 0 && steps < 1000)
        {
            canvas.StepTicker();
            steps++;
        }
        Assert.AreEqual((490 + width) / 2 + 1, steps);
        Assert.AreEqual(GameCanvas.fontTicker.Height() + 2, GameCanvas.tickerHeight, "the band opened to the ticker font's height + 2");
        for (int i = 0; i < 20; i++)
            canvas.StepTicker();
        Assert.AreEqual(0, GameCanvas.tickerHeight, "and closes one pixel a frame");
    }

    [Test]
    public void FloatingTextsLiveTheirDelayPlus41FramesAndStepTogether()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.AddOverlayEntry(5, 10, 100, -1, 10);
        GameCanvas.AddOverlayEntry(-3, 10, 100, -1, 10);
        GameCanvas.AddOverlayEntryTimed("hi", 0, 0, 1, 4, 0);
        FloatingText first = GameCanvas.overlayEntries[0];
        Assert.AreEqual(new[] { "+5", "-3", "hi" }, GameCanvas.overlayEntries.Select(e => e.text).ToArray());
        Assert.AreEqual("", GameCanvas.OverlayAmountText(0));
        var ys = new List<int>();
        int frames = 0;
        while (GameCanvas.overlayEntries.Contains(first))
        {
            canvas.StepOverlayEntries();
            ys.Add(first.y);
            frames++;
        }
        Assert.AreEqual(51, frames);
        CollectionAssert.AreEqual(Enumerable.Repeat(100, 10), ys.Take(10), "still during the delay");
        CollectionAssert.AreEqual(new[] { 102, 104, 103, 102 }, ys.Skip(10).Take(4));
        Assert.IsEmpty(GameCanvas.overlayEntries, "the second entry left in the same step");
    }

    [Test]
    public void FormatNumberGroupsThousands()
    {
        var table = new Dictionary<int, string> {
            { 0, "0" }, { 999, "999" }, { 1000, "1,000" }, { 1050, "1,050" }, { 1234567, "1,234,567" },
            { 1000005, "1,000,005" }, { 1000000, "1,000,000" }, { -5000, "-5000" }, { int.MaxValue, "2,147,483,647" },
        };
        foreach (var row in table)
            Assert.AreEqual(row.Value, GameCanvas.FormatNumber(row.Key), row.Key.ToString());
    }

    [Test]
    public void FormatPriceLeavesOutAmountsOfZero()
    {
        Assert.AreEqual("", GameCanvas.FormatPrice(0, 0, false));
        Assert.AreEqual("2" + TextTables.unitWordA, GameCanvas.FormatPrice(2, 0, false));
        Assert.AreEqual("3" + TextTables.unitWordB, GameCanvas.FormatPrice(0, 3, true));
        Assert.AreEqual("1,200" + TextTables.unitWordA + GameCanvas.PriceSeparator + "4" + TextTables.unitWordB,
                        GameCanvas.FormatPrice(1200, 4, false));
    }

    [Test]
    public void PointerRectanglesIncludeTheirEdgesAndActiveOnesNeedThePointer()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        canvas.PointerPressed(15, 15);
        Assert.IsTrue(GameCanvas.IsPointerInRect(10, 10, 5, 5));
        Assert.IsTrue(GameCanvas.IsPointerInRectActive(10, 10, 5, 5));
        GameCanvas.pointerX = 16;
        Assert.IsFalse(GameCanvas.IsPointerInRect(10, 10, 5, 5));
        canvas.PointerReleased(12, 12);
        Assert.IsTrue(GameCanvas.IsPointerInRectActive(10, 10, 5, 5), "released this frame");
        GameCanvas.pointerReleasedNow = false;
        Assert.IsFalse(GameCanvas.IsPointerInRectActive(10, 10, 5, 5), "up");
    }

    [Test]
    public void ACostChoiceWithOnlyTheSecondAmountOffersConfirmThenCancel()
    {
        MakeCanvas(480, 320);
        GameCanvas.ShowCostChoice(0, 7, null, new CloseWaitingAction(), null);
        string text = TextTables.paymentQuestion + GameCanvas.ChoiceSeparator + "7" + TextTables.unitWordB +
                      GameCanvas.ChoiceSeparator + TextTables.cancelCaption + GameCanvas.ChoiceClosing;
        CollectionAssert.AreEqual(new[] { "PopupView.ShowTwo(\"" + text + "\", \"" + TextTables.confirmCaption + "\", \"" +
                                          TextTables.cancelCaption + "\")" },
                                  CallJournal.Entries());
    }

    [Test]
    public void WhileBusyNoScreenRunsAndThePointerFlagsStay()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        GameCanvas.busyState = 0;
        canvas.PointerPressed(1, 1);
        canvas.Update();
        Assert.IsTrue(GameCanvas.pointerPressedNow);
        Assert.IsFalse(CallJournal.Entries().Any(e => e.StartsWith("PlayerListViewStandIn")));
        GameCanvas.busyState = 1;
        canvas.Update();
        Assert.AreEqual(-1, GameCanvas.busyState, "closing lasts one step");
        Assert.IsFalse(GameCanvas.pointerPressedNow);
    }

    [Test]
    public void FrameCounterWrapsAfter10000AndTheToastCountsDown()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.frameCounter = 9999;
        GameCanvas.ShowToast("t");
        canvas.Update();
        Assert.AreEqual(10000, GameCanvas.frameCounter);
        canvas.Update();
        Assert.AreEqual(0, GameCanvas.frameCounter);
        Assert.AreEqual(98, GameCanvas.toastCountdown);
        for (int i = 0; i < 200; i++)
            canvas.Update();
        Assert.AreEqual(-1, GameCanvas.toastCountdown);
    }

    [Test]
    public void TheMapButtonsHideBehindCoveringScreensAndStates()
    {
        MakeCanvas(480, 320);
        MapScreen map = MapScreen.GetInstance();
        // screen, dialog, scene mode, game state -> buttons A, B, C
        var table = new[] {
            new object[] { map, false, false, 0, "A B C" },
            new object[] { map, true, false, 0, "" },
            new object[] { LoginView.GetInstance(), false, false, 0, "B" },
            new object[] { WorldMapView.GetInstance(), false, false, 0, "A B" },
            new object[] { PlayerListViewStandIn.Instance, false, true, 0, "" },
            new object[] { PlayerListViewStandIn.Instance, false, false, 0, "A B C" },
            new object[] { map, false, false, 8, "A B" },
            new object[] { CoverScreen.C, false, false, 0, "" },
        };
        foreach (object[] row in table)
        {
            GameCanvas.currentScreen = (ViewBase)row[0];
            GameCanvas.activeDialog = (bool)row[1] ? GameCanvas.popup : null;
            GameSelectScreen.LandscapeMode = (bool)row[2];
            GameSetup.gameState = (int)row[3];
            string shown = string.Join(" ", new[] { GameCanvas.HudButtonAVisible() ? "A" : null,
                                                    GameCanvas.HudButtonBVisible() ? "B" : null,
                                                    GameCanvas.HudButtonCVisible() ? "C" : null }
                                                .Where(b => b != null).ToArray());
            Assert.AreEqual(row[4], shown, row[0].GetType().Name + " " + row[1] + " " + row[2] + " " + row[3]);
        }
        Assert.IsNotNull(ListScreen.Existing(), "asking makes the list screen");
    }

    [Test]
    public void AResizeSetsTheSizesAndTellsTheLayoutScreensInOrder()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = OptionsDialog.GetInstance();
        GameCanvas.viewTop = 20;
        canvas.SetCanvasSize(640, 480);
        // The small profile's layout takes 5 x 8 rows (its soft-key bar
        // offset, a sixth of the header height 50) off the view height.
        Assert.AreEqual(new[] { 640, 640, 420, 480, 480, 320, 230 },
                        new[] { GameCanvas.canvasWidth, GameCanvas.layoutWidth, GameCanvas.viewHeight,
                                GameCanvas.visibleHeight, GameCanvas.canvasHeight, GameCanvas.halfWidth,
                                GameCanvas.halfViewHeight });
        string[] journal = CallJournal.Entries();
        Assert.AreEqual(5, ViewRoot.Margin, "the small profile's margin");
        Assert.AreEqual(50, GameCanvas.HeaderHeight);
        Assert.AreEqual((640 - 200) / 2, OptionsDialog.GetInstance().PanelX, "the options dialog laid out");
        Assert.AreEqual(480 - GameCanvas.sideView.height - 50, GameCanvas.sideView.y, "the text prompt laid out");
        Assert.AreEqual(640 - 5, ExtendedViewAnchors.TableA[3].x, "the extended views laid out for the new width");
        Assert.AreEqual(TextTables.cancelCaption, GameCanvas.cancelCommand.caption);
        Assert.AreEqual(-1, GameCanvas.cancelCommand.id);
    }

    // The server list is one of the screens a resize lays out again: its
    // list is centred on the new size.
    [Test]
    public void AResizeCentresTheServerListAgain()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        ServerChoiceScreen.GetInstance().Show();
        canvas.SetCanvasSize(640, 480);
        Assert.AreEqual(new[] { (640 - ServerChoiceScreen.listWidth) / 2, (480 - ServerChoiceScreen.listHeight) / 2 },
                        new[] { ServerChoiceScreen.listX, ServerChoiceScreen.listY });
    }

    [Test]
    public void ALandscapeRequestCompletesOnTheNextStep()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        Screen.orientation = ScreenOrientation.LandscapeRight;
        GameCanvas.orientationRequest = 2;
        TextInputScreen.active = true;
        KeyboardInput.tracking = true;
        canvas.Update();
        Assert.AreEqual(0, GameCanvas.orientationRequest);
        Assert.IsFalse(TextInputScreen.active);
        Assert.IsFalse(KeyboardInput.tracking, "the keyboard is closed");
        Assert.AreEqual((int)ScreenScale.designWidth, GameCanvas.canvasWidth, "resized to the design size");

        // A portrait request waits until the engine reports portrait.
        GameCanvas.orientationRequest = 1;
        canvas.Update();
        Assert.AreEqual(1, GameCanvas.orientationRequest);
        GameCanvas.orientationRequest = 0;
        Screen.orientation = ScreenOrientation.LandscapeLeft;
    }

    [Test]
    public void TheOnScreenKeyboardShrinksTheVisibleHeightUntilItCloses()
    {
        GameCanvas canvas = MakeCanvas(480, 320);
        GameCanvas.currentScreen = PlayerListViewStandIn.Instance;
        Screen.orientation = ScreenOrientation.LandscapeLeft;
        KeyboardInput.tracking = true;
        TextField.Focus = new TextField(0, null, null) { keyboardAvoid = true };
        try
        {
            TouchScreenKeyboard.Open("name");
            TestHost.RunFrames(1);
            Assert.IsTrue(TouchScreenKeyboard.visible);
            int covered = (int)(ScreenScale.designHeight - TouchScreenKeyboard.area.height);
            Assert.Less(covered, 320);
            canvas.Update();
            Assert.AreEqual(new[] { covered, covered }, new[] { GameCanvas.visibleHeight, GameCanvas.keyboardTop });
            Assert.IsTrue(GameCanvas.viewShrunk);
            Assert.AreEqual(320, GameCanvas.canvasHeight, "in landscape only the screens are told");

            TestHost.FinishKeyboard("");
            TestHost.RunFrames(1);
            Assert.IsFalse(TouchScreenKeyboard.visible);
            canvas.Update();
            Assert.IsFalse(GameCanvas.viewShrunk);
            Assert.AreEqual(new[] { 320, 320 }, new[] { GameCanvas.visibleHeight, GameCanvas.canvasHeight });
        }
        finally
        {
            KeyboardInput.tracking = false;
            TextField.Focus = null;
        }
    }
}
