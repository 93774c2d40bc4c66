using System.Globalization;

// The race screen's frame step, its touches and its painting.
public partial class RaceScreen
{
    public const int PanelFill = 0x9ED6FF;
    // A press held longer than this commits on release; a shorter tap
    // commits CommitTicks later, so that its pressed look is seen.
    public const int TapFrames = 4;
    public const sbyte CommitTicks = 5;

    static string Decimal(long value) { return value.ToString(CultureInfo.InvariantCulture); }

    bool RacePhase { get { return resuming || !betting; } }

    static bool GuideBlocks()
    {
        return GameCanvas.overlayView is GuideOverlay && GuideOverlay.Active && !GuideOverlay.Waiting;
    }

    public override void Tick()
    {
        if (commitDelay >= 0)
        {
            commitDelay -= 1;
            if (commitDelay == 0)
                CommitPress();
        }
        long now = Now;
        if (RacePhase && now - clearClockStamp >= 1000)
        {
            clearClockStamp = now;
            if (SecondsLeft > 0)
                SecondsLeft -= 1;
        }
        PlayerCharacter player = GameSetup.player;
        if (player != null)
            player.SetPosition((int)(MapCamera.X + GameCanvas.halfWidth),
                               (int)(MapCamera.Y + GameCanvas.viewHeight - 40 * Scale));
        if (now - lastSecondStamp >= 1000)
        {
            lastSecondStamp = now;
            if (countdown > 0)
                countdown -= 1;
        }
        if (Runners != null)
            StepFinish(player);
        if (GameCanvas.world != null)
            GameCanvas.world.Update();
        if (resuming && StartSignal > 0)
            StartSignal -= 1;
        if (!resuming && betting)
            return;
        IdleSpectators(now / 1000);
    }

    // Once all six have run their scripts they leave the map; the result is
    // shown on the first tick that has both the finish and the result.
    void StepFinish(PlayerCharacter player)
    {
        int done = 0;
        if (RacePhase)
            foreach (RaceRunner runner in Runners)
                if (runner != null && (runner.Speeds == null || runner.Segment >= runner.Speeds.Length))
                    done++;
        if (!raceFinished && done == RunnerCount)
        {
            raceFinished = true;
            foreach (RaceRunner runner in Runners)
                if (runner != null)
                    WorldController.RemoveObject(runner);
        }
        if (raceFinished && Result != null)
        {
            raceFinished = false;
            GameCanvas.fullScreenView = Result;
            if (player != null)
                player.Amounts[0] += Result.coinsWon;
            GameCanvas.AddOverlayEntry(Result.coinsWon, GameCanvas.halfWidth, GameCanvas.viewHeight - 30 * Scale,
                                       -1, -1);
            Result = null;
        }
    }

    static void IdleSpectators(long seconds)
    {
        ListWrapper list = WorldController.ObjectList;
        for (int i = 0; i < list.Size(); i++)
        {
            var figure = list.ElementAt(i) as PlayerCharacter;
            if (figure == null || figure.Kind != SpectatorKind)
                continue;
            if (seconds - figure.LastIdleSecond <= figure.IdleWait)
                continue;
            figure.LastIdleSecond = seconds;
            figure.IdleWait = (short)(GameMath.Random(10) + 6);
            switch (GameMath.Random(6))
            {
            case 1: figure.SetActionState(0); break;
            case 3:
                figure.SetActionState(0);
                figure.StartHop();
                break;
            case 2: figure.SetActionState(7); break;
            default: figure.SetActionState(2); break;
            }
        }
    }

    public override void Update()
    {
        frameCount += 1;
        if (!GuideBlocks())
            base.Update();
        if (GameCanvas.pointerPressedNow && Runners != null && !resuming && betting)
        {
            if (pickerOpen)
            {
                if (Hit(CloseRect()))
                    Press(() => pickerClosePressed = CommitTicks);
                else
                    for (int j = 0; j < betAmounts.Length; j++)
                        if (Hit(AmountRect(j)))
                        {
                            int k = j;
                            Press(() => pressedAmount = k);
                            break;
                        }
            }
            else
            {
                for (int i = 0; i < RunnerCount && GameCanvas.pointerPressedNow; i++)
                {
                    int k = i;
                    if (Hit(SlotRect(i)))
                        Press(() => pressedRacer = k);
                    else if (Hit(BetRect(i)))
                        Press(() => pressedBetButton = k);
                }
            }
        }
        if (pressActive)
        {
            if (GameCanvas.pointerDown)
                DropIfLeft();
            if (GameCanvas.pointerReleasedNow)
            {
                if (frameCount - pressFrame > TapFrames)
                    CommitPress();
                else
                    commitDelay = CommitTicks;
                pressActive = false;
                GameCanvas.pointerReleasedNow = false;
            }
        }
        if (GameCanvas.world != null)
            GameCanvas.world.HandleMapTap();
    }

    void Press(System.Action mark)
    {
        mark();
        GameCanvas.pointerPressedNow = false;
        pressActive = true;
        pressFrame = frameCount;
    }

    static bool Hit(int[] r) { return GameCanvas.IsPointerInRect(r[0], r[1], r[2], r[3]); }

    int AmountX(int j, int bw) { return 7 * Scale + j % 3 * (5 * Scale + bw); }
    int AmountY(int j) { return pickerHeight - 87 * Scale + j / 3 * 29 * Scale; }

    // The touch rectangles (x, y, width, height) in canvas pixels.
    int[] CloseRect() { return new[] { pickerX + pickerWidth - 23 * Scale, pickerY - 18 * Scale, 40 * Scale, 40 * Scale }; }
    int[] AmountRect(int j)
    {
        return new[] { pickerX + AmountX(j, BetButtonWidth), pickerY + AmountY(j) - Scale, 70 * Scale, 26 * Scale };
    }
    int[] SlotRect(int i)
    {
        return new[] { panelX + listBoxX + 6 * Scale, panelY + listBoxY + 3 * Scale + 35 * Scale * i, 31 * Scale, 31 * Scale };
    }
    int[] BetRect(int i)
    {
        return new[] { panelX + listBoxX + listBoxWidth - 6 * Scale - BetButtonWidth,
                       panelY + listBoxY + 3 * Scale + 35 * Scale * i, 70 * Scale, 31 * Scale };
    }

    // A finger still down drops its press once it leaves the press's rectangle.
    void DropIfLeft()
    {
        if (pressedAmount != -1)
        {
            if (!Hit(AmountRect(pressedAmount)))
                pressedAmount = -1;
        }
        else if (pickerClosePressed != 0)
        {
            if (!Hit(CloseRect()))
                pickerClosePressed = 0;
        }
        else if (pressedRacer != -1)
        {
            if (!Hit(SlotRect(pressedRacer)))
                pressedRacer = -1;
        }
        else if (pressedBetButton != -1 && !pickerOpen)
        {
            if (!Hit(BetRect(pressedBetButton)))
                pressedBetButton = -1;
        }
    }

    public void CommitPress()
    {
        if (pressedAmount != -1)
        {
            RaceRunner runner = RunnerAt(pressedBetButton);
            if (runner != null)
                RequestService.GetInstance().Request5(runner.Id, betAmounts[pressedAmount]);
            pressedAmount = -1;
            pressedBetButton = -1;
            pickerOpen = false;
        }
        else if (pickerClosePressed == CommitTicks)
        {
            pickerClosePressed = 0;
            pickerOpen = false;
            pressedBetButton = -1;
        }
        else if (pressedRacer != -1)
        {
            RaceRunner runner = RunnerAt(pressedRacer);
            if (runner != null)
                RequestService.GetInstance().Request2(runner.Id);
            pressedRacer = -1;
        }
        else if (pressedBetButton != -1)
            pickerOpen = true;
    }

    public override void PaintScene(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.world != null)
        {
            GameCanvas.world.PaintMap(g);
            GameCanvas.world.DrawObjects(g);
        }
        GameCanvas.ResetClipToView(g);
    }

    public override void Paint(Graphics2D g)
    {
        PaintScene(g);
        GameCanvas.ResetClipToView(g);
        if (betting)
        {
            if (pickerOpen)
                PaintPicker(g);
            else if (GameCanvas.activeDialog == null)
                PaintPanel(g);
        }
        else if (resuming && StartSignal > 0)
            PaintStartSignal(g);
        GameCanvas.ResetClipToView(g);
        if (!GuideBlocks())
            base.Paint(g);
        if (RacePhase && GameCanvas.activeDialog == null && raceFinished && GameCanvas.font1 != null)
            GameCanvas.font1.DrawString(g, Decimal(SecondsLeft), GameCanvas.halfWidth, 5, 2);
    }

    static void PaintStartSignal(Graphics2D g)
    {
        CachedImage cached = CatalogueManagerA.GetImage(StartSignalImage);
        if (cached == null || cached.lastUse == -1 || cached.image == null)
            return;
        GameImage image = cached.image;
        int h = image.height / 4;
        int frame = 3 - StartSignal / 12;
        g.DrawRegion(image, 0f, frame * h, image.width, h, 0, GameCanvas.canvasWidth / 2, GameCanvas.viewHeight / 2,
                     Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
    }

    void PaintPanel(Graphics2D g)
    {
        int s = Scale;
        int bw = BetButtonWidth;
        GameFont main = GameCanvas.fontLarge;
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindowAround(g, panelX, panelY, panelWidth, panelHeight, -1);
        g.Translate(panelX, panelY);
        if (main != null)
            main.DrawString(g, TitleCaption, panelWidth / 2, 6 * s, 2);
        ChoiceWindow.DrawBorderedBox(g, infoBoxX, infoBoxY, infoBoxWidth, infoBoxHeight, frameSheet, -1);
        ChoiceWindow.DrawBorderedBox(g, listBoxX, listBoxY, listBoxWidth, listBoxHeight, ChoiceWindow.boxSheet,
                                     PanelFill);
        int slotHeight = slotSheet != null ? slotSheet.frameHeight : 31 * s;
        for (int i = 0; i < RunnerCount; i++)
        {
            RaceRunner runner = RunnerAt(i);
            if (runner == null)
                continue;
            int t = listBoxY + 3 * s + 35 * s * i;
            if (slotSheet != null)
                slotSheet.DrawFrameUnchecked(i == pressedRacer ? 1 : 0, listBoxX + 6 * s, t, 0, g);
            // The number after the icon: at the small size the icon reaches
            // down into the number's line.
            CatalogueManagerA.DrawIcon(g, runner.ListedIcon, listBoxX + 6 * s + 31 * s / 2, t + 31 * s / 2, 3);
            if (GameCanvas.fontGold != null)
                GameCanvas.fontGold.DrawString(g, NumberPrefix + runner.ListedValue, listBoxX + 37 * s,
                                               t + slotHeight - ViewRoot.FontHeightD, 1);
            if (buttonSheet != null)
                buttonSheet.DrawFrameUnchecked(i == pressedBetButton && !pickerOpen ? 1 : 0,
                                               listBoxX + listBoxWidth - 6 * s - bw, listBoxY + 7 * s + 35 * s * i,
                                               0, g);
            int y = listBoxY + 7 * s + 24 * s / 2 + 35 * s * i - ViewRoot.FontHeightC / 2 - 2 * s - (s == 1 ? 2 : 0);
            if (main != null)
                main.DrawString(g, runner.Number > 0 ? Decimal(runner.Number) : TitleCaption,
                                listBoxX + listBoxWidth - 6 * s - bw / 2, y, 2);
        }
        if (infoShown)
            PaintInfoBox(g);
        g.Translate(-panelX, -panelY);
    }

    void PaintPicker(Graphics2D g)
    {
        int s = Scale;
        int bw = BetButtonWidth;
        GameFont main = GameCanvas.fontLarge;
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindowAround(g, pickerX, pickerY, pickerWidth, pickerHeight, pickerClosePressed / 3);
        g.Translate(pickerX, pickerY);
        if (main != null)
            main.DrawString(g, PickerTitle, pickerWidth / 2, 10 * s, 2);
        int frameHeight = buttonSheet != null ? buttonSheet.frameHeight : 25 * s;
        for (int j = 0; j < betAmounts.Length; j++)
        {
            int x = AmountX(j, bw), y = AmountY(j);
            if (buttonSheet != null)
                buttonSheet.DrawFrameUnchecked(j == pressedAmount ? 1 : 0, x, y, 0, g);
            if (main != null)
                main.DrawString(g, Decimal(betAmounts[j]), x + bw / 2,
                                y + frameHeight / 2 - ViewRoot.FontHeightC / 2 - 2 * s, 2);
        }
        g.Translate(-pickerX, -pickerY);
        GameCanvas.ResetClipToView(g);
    }

    static string At(string[] texts, int i) { return i >= 0 && i < texts.Length ? texts[i] : ""; }

    void PaintInfoBox(Graphics2D g)
    {
        int s = Scale;
        int x0 = infoBoxX, y0 = infoBoxY, w = infoBoxWidth, hgt = infoBoxHeight;
        GameFont main = GameCanvas.fontLarge;
        if (main == null)
            return;
        main.DrawString(g, infoName ?? "", x0 + w / 2, y0 + 6 * s, 2);
        CatalogueManagerA.DrawIcon(g, infoIcon, x0 + w / 2, y0 + 40 * s, 3);
        string[] values = { Decimal(infoStat) + PercentSuffix, NumberPrefix + infoNumber, At(gradeTextsA, infoGradeA),
                            At(gradeTextsB, infoGradeB) };
        int y = y0 + 70 * s;
        for (int row = 0; row < values.Length; row++)
        {
            main.DrawString(g, InfoLabels[row], x0 + 8 * s, y, 0);
            main.DrawString(g, values[row], x0 + w - 8 * s, y, 1);
            y += ViewRoot.FontHeightC + 2 * s;
        }
        int iw = iconSheet != null ? iconSheet.frameWidth : 14 * s, ih = iconSheet != null ? iconSheet.frameHeight : 14 * s;
        int b = y0 + hgt - ViewRoot.FontHeightB;
        int lift = s == 1 ? 1 : 0;
        if (iconSheet != null)
        {
            iconSheet.DrawFrame(0, x0 + iw / 2 + 8 * s, b - ih - 8 * s, 0, 3, g);
            iconSheet.DrawFrame(1, x0 + iw / 2 + 8 * s, b - s, 0, 3, g);
        }
        main.DrawString(g, Decimal(countdown), x0 + 8 * s + iw + 2 * s, b - ih - 8 * s - main.Height() / 2 - lift, 0);
        PlayerCharacter player = GameSetup.player;
        main.DrawString(g, Decimal(player != null ? player.Amounts[0] : 0), x0 + iw + 10 * s,
                        b - s - main.Height() / 2 - lift, 0);
    }
}
