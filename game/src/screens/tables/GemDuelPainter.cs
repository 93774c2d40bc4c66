// The gem duel's drawing: the checkered board background and frame, the gem
// counters, the cursor, the gems, the two player panels with their life and
// energy bars, the turn countdown and the effects.
using System.Globalization;

public static class GemDuelPainter
{
    static int S { get { return ViewRoot.Scale; } }
    static int Line { get { return ViewRoot.FontHeightA > 0 ? ViewRoot.FontHeightA : 12; } }

    static CachedImage Loaded(CachedImage record)
    {
        return record != null && record.image != null && record.lastUse != -1 ? record : null;
    }

    static CachedImage GemImage(GemDuelScreen screen)
    {
        if (GemDuelScreen.LargeLayout)
            return Loaded(screen.LargeGemImage);
        return Loaded(CatalogueManagerA.GetImage(GameCanvas.canvasHeight > 250 ? GemDuelScreen.GemsId
                                                                                : GemDuelScreen.GemsSmallId));
    }

    static CachedImage CursorImage(GemDuelScreen screen)
    {
        if (GemDuelScreen.LargeLayout)
            return Loaded(screen.LargeCursorImage);
        return Loaded(CatalogueManagerA.GetImage(GameCanvas.canvasHeight > 250 ? GemDuelScreen.CursorId
                                                                                : GemDuelScreen.CursorSmallId));
    }

    public static void PaintBody(GemDuelScreen screen, Graphics2D g)
    {
        GameCanvas.ResetClipToScreen(g);
        PaintBoard(screen, g);
        GameCanvas.ResetClipToScreen(g);
        screen.PaintSeatedPlayers(g);
        PaintPlayerPanels(screen, g);
        GameCanvas.ResetClipToScreen(g);
        if (ExtendedViewBase.DeadlineTime != 0 && GameCanvas.fontTicker != null)
        {
            long left = -((ExtendedViewBase.NowTime - ExtendedViewBase.DeadlineTime) / 1000);
            int cell = screen.CellSize;
            GameCanvas.fontTicker.DrawString(g, left.ToString(CultureInfo.InvariantCulture),
                                             screen.BoardX - cell / 2 - 5,
                                             screen.BoardY + 8 * cell / 2 - GameCanvas.fontTicker.Height() / 2, 1);
        }
        PaintEffects(screen, g);
    }

    public static void PaintBoardBackground(GemDuelScreen screen, Graphics2D g)
    {
        int c = screen.CellSize, x = screen.BoardX, y = screen.BoardY;
        GameCanvas.ResetClipToScreen(g);
        g.SetClip(x - c / 2, y - c / 2, 9 * c + 1, 9 * c + 1);
        for (int i = 0; i < 10; i++)
            for (int j = 0; j < 10; j++)
            {
                g.SetColor(i % 2 == j % 2 ? 0x4F4F4F : 0x292929);
                g.FillRect(x - c + i * c, y - c + j * c, c, c);
            }
        g.SetColor(0);
        g.DrawRect(x - c / 2, y - c / 2, 9 * c, 9 * c);
        g.DrawRect(x - c / 2 + 1, y - c / 2 + 1, 9 * c - 2, 9 * c - 2);
    }

    static void PaintBoard(GemDuelScreen screen, Graphics2D g)
    {
        int c = screen.CellSize;
        GameCanvas.ResetClipToScreen(g);
        g.Translate(screen.BoardX, screen.BoardY);
        CachedImage counterImage = Loaded(CatalogueManagerA.GetImage(GemDuelScreen.GemsSmallId));
        if (counterImage != null)
        {
            for (int i = 0; i < screen.Counters.Size(); i++)
            {
                var counter = (StepMover)screen.Counters.ElementAt(i);
                int x = counter.paramC == GameSetup.player.id ? i * 17 - c / 2 + 8 : 8 * c - i * 17 + c / 2 - 8;
                g.DrawRegion(counterImage.image, 0, counter.tag * 16, 16, 16, 0, x, 9 * c, 3);
                if (GameCanvas.fontC10 != null)
                    GameCanvas.fontC10.DrawString(g, counter.smallB.ToString(CultureInfo.InvariantCulture), x,
                                                  9 * c - Line / 2, 2);
            }
        }
        g.SetClip(-c / 2, -c / 2, 9 * c, 9 * c);
        CachedImage cursor = CursorImage(screen);
        if (cursor != null && GemDuelScreen.IsCell(screen.CursorCell) && screen.Cell(screen.CursorCell) != null)
        {
            StepMover at = screen.Cell(screen.CursorCell);
            g.DrawRegion(cursor.image, 0, (screen.CursorBlink / 10) * c, c, c, 0, at.x, at.y, 0);
        }
        CachedImage gems = GemImage(screen);
        if (gems != null)
        {
            int size = screen.GemImageSize;
            for (int r = 0; r < GemDuelScreen.Size; r++)
                for (int col = 0; col < GemDuelScreen.Size; col++)
                {
                    StepMover cell = screen.Gems[r][col];
                    if (cell != null && cell.tag >= 0)
                        g.DrawRegion(gems.image, 0, cell.tag * size, size, size, 0, cell.x, cell.y, 0);
                }
        }
        g.Translate(-screen.BoardX, -screen.BoardY);
    }

    static void PaintPlayerPanels(GemDuelScreen screen, Graphics2D g)
    {
        GameCanvas.ResetClipToScreen(g);
        int s = S, w = screen.PanelWidth, l = Line, fc = GameCanvas.frameCounter;
        GameFont small = GameCanvas.fontC10;
        for (int i = 0; i < ExtendedViewBase.Players.Size(); i++)
        {
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i);
            if (p == null || p.id == -1)
                continue;
            int t = p.Y + 50;
            if (screen.AttackPhase != -1 && p.attackMarker == -1 && p.State == Actor.StateIdle)
            {
                CachedImage icon = Loaded(CatalogueManagerA.GetImage(screen.HeavyHit ? GemDuelScreen.HeavyAttackId
                                                                                     : GemDuelScreen.AttackId));
                if (icon != null)
                    g.DrawRegion(icon.image, fc % 6 >= 3 ? 48 * s : 0, 0, 48 * s, 48 * s, 0, p.X, p.Y - p.Height / 2, 3);
            }
            bool mine = p.id == GameSetup.player.id;
            int life = GemDuelScreen.Life(p), energy = GemDuelScreen.Energy(p);
            int lifeChange = GemDuelScreen.LifeChange(p), energyChange = GemDuelScreen.EnergyChange(p);
            int lifeMax = GemDuelScreen.LifeMax(p), energyMax = GemDuelScreen.EnergyMax(p);
            int lifeFill = GemDuelEffects.Fill(life, lifeMax, w), energyFill = GemDuelEffects.Fill(energy, energyMax, w);
            int lifeGain = GemDuelEffects.Fill(life + lifeChange, lifeMax, w);
            int energyGain = GemDuelEffects.Fill(energy + energyChange, energyMax, w);
            int a, c, d, b, side, lifeOffset = 0, energyOffset = 0, lifeGainOffset = 0, energyGainOffset = 0;
            if (mine)
            {
                a = screen.OwnPanelX + w / 2 - (10 * s + 10 + w);
                c = -2;
                d = w - 7;
                b = w - 16 * s;
                side = 1;
            }
            else
            {
                a = screen.OtherPanelX + 10 * s - w / 2 + 10;
                c = w + 2;
                d = 8;
                b = 16 * s;
                side = 0;
                lifeOffset = w - lifeFill;
                energyOffset = w - energyFill;
                lifeGainOffset = w - lifeGain;
                energyGainOffset = w - energyGain;
            }
            if (small != null)
            {
                string balance = GameCanvas.FormatNumber(p.GetShownAmount()) +
                                 TextTables.Role(MapScreen.AltAmountMode ? TextTables.UnitWordB : TextTables.UnitWordA);
                ExtendedViewBase.DrawSeatLabel(g, small, balance, mine ? a + w : a, t, side);
                small.DrawString(g, life.ToString(CultureInfo.InvariantCulture), a + c, t - 2 * l + 3 * s - l / 2, side);
                small.DrawString(g, energy.ToString(CultureInfo.InvariantCulture), a + c, t - l + 3 * s - l / 2, side);
            }
            int shield = GemDuelScreen.Shield(p);
            if ((shield > 0 && p.shieldBlink <= 0) || (p.shieldBlink > 0 && fc % 6 < 3))
            {
                CatalogueManagerA.DrawIcon(g, GemDuelScreen.ShieldId, a + d, t - 3 * l, 3);
                if (small != null)
                    small.DrawString(g, shield.ToString(CultureInfo.InvariantCulture), a + b, t - 3 * l - l / 2, side);
                if (p.shieldBlink > 0)
                    p.shieldBlink -= 1;
            }
            bool blink = fc % 6 > 2;
            g.SetColor(lifeChange != 0 && blink ? 0x1D1E1E : 0);
            g.FillRect(a, t - 2 * l, w, 6 * s);
            g.FillRect(a, t - l, w, 6 * s);
            if (lifeChange > 0)
            {
                g.SetColor(0xFD0A0A);
                g.FillRect(a + lifeGainOffset, t - 4 - 10 * s, lifeGain, 6 * s);
            }
            g.SetColor(lifeChange != 0 && blink ? 0xFF5959 : 0xFF0000);
            g.FillRect(a + lifeOffset, t - 2 * l, lifeFill, 6 * s);
            g.SetColor(0xD7B7B9);
            g.DrawRect(a, t - 2 * l, w, 6 * s);
            g.DrawRect(a, t - l, w, 6 * s);
            if (energyChange > 0)
            {
                g.SetColor(0x398DFF);
                g.FillRect(a + energyGainOffset, t - l + 1, energyGain, 6 * s - 1);
            }
            g.SetColor((energyChange != 0 || p.boardByteB != 0) && blink ? 0x67C1FF : 0x0490EF);
            g.FillRect(a + energyOffset, t - l + 1, energyFill, 6 * s - 1);
        }
    }

    static void PaintEffects(GemDuelScreen screen, Graphics2D g)
    {
        for (int i = 0; i < screen.Effects.Size(); i++)
        {
            var e = (StepMover)screen.Effects.ElementAt(i);
            if (e.paramD >= 1)
                CatalogueManagerA.DrawIcon(g, GemDuelScreen.BurstId, e.x, e.y, 3);
            else if (e.flag)
                screen.SparkSheet.DrawFrame(e.paramC / 5, e.x, e.y, 0, 3, g);
            else if (e.smallB >= 0)
                screen.SparkSheet.DrawFrame(e.paramC / 2 + 1, e.x, e.y, 0, 3, g);
        }
    }
}
