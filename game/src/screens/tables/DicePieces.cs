// The dice table's pieces: the bet cells, the own bet markers, the stake
// chips that slide when a stake moves, the rolling dice and the thrown items,
// with their steps and the table's painting.
using System.Globalization;

public class BetCell
{
    public int Index, Units, X, Y;

    public BetCell(int index, int x, int y)
    {
        Index = index;
        X = x;
        Y = y;
    }
}

public class BetMarker
{
    public int X, Y, Count, Frame;

    public BetMarker(int x, int y, int count, int frame)
    {
        X = x;
        Y = y;
        Count = count;
        Frame = frame;
    }
}

public class StakeChip
{
    public int X, Y, Amount, Frame, Cell, SecondCell, TargetX, TargetY, Spread;
    public bool Arrived, Moving;

    public StakeChip(int x, int y, int targetX, int targetY, int amount, int frame, int cell, int secondCell, bool moving)
    {
        X = x;
        Y = y;
        TargetX = targetX;
        TargetY = targetY;
        Amount = amount;
        Frame = frame;
        Cell = cell;
        SecondCell = secondCell;
        Moving = moving;
        Spread = DiceTableScreen.CellWidth - DiceTableScreen.ChipFrameWidth;
    }

    // Half the remaining distance per axis (arithmetic shift); a half of 0
    // snaps onto the target.
    public static int Approach(int position, int target)
    {
        if (position == target)
            return position;
        int d = (target - position) >> 1;
        return d == 0 ? target : position + d;
    }

    public void Step()
    {
        X = Approach(X, TargetX);
        Y = Approach(Y, TargetY);
        if (Moving && X == TargetX && Y == TargetY)
            Arrived = true;
    }
}

public class RollingDie
{
    public static readonly int[][] FaceSequences = {
        new[] { 0, 3, 1, 4, 2, 5, 1, 3 }, new[] { 2, 5, 0, 4, 3, 1, 5, 2 }, new[] { 4, 1, 5, 2, 0, 3, 4, 0 },
    };
    public static int DieWidth = 54, DieHeight = 50;

    public int X, Y, Step_, Face, Sequence, Value;
    public bool Revealed;

    public RollingDie(int x, int y, int sequence, int value, bool revealed)
    {
        X = x;
        Y = y;
        Sequence = sequence;
        Value = value;
        Revealed = revealed;
        bool large = ViewRoot.Scale == 2;
        DieWidth = large ? 108 : 54;
        DieHeight = large ? 108 : 50;
    }

    public void Step()
    {
        if (Revealed)
        {
            Face = Value;
            return;
        }
        if (GameCanvas.frameCounter % 2 != 0)
            return;
        int[] faces = FaceSequences[Sequence % FaceSequences.Length];
        Step_ = Step_ + 1 >= faces.Length ? 0 : Step_ + 1;
        Face = faces[Step_];
    }
}

public static class DicePieces
{
    public const short ChipIcons = 870, SeatIcons = 871, CellSymbols = 872, DieFaces = 874;
    public const string ItemText = "~";
    public const string LabelJoin = " ";

    static int S { get { return ViewRoot.Scale; } }
    static int TextHeight { get { return ViewRoot.FontHeightA > 0 ? ViewRoot.FontHeightA : 12; } }

    static CachedImage Loaded(short id)
    {
        CachedImage record = CatalogueManagerA.GetImage(id);
        return record.image != null && record.lastUse != -1 ? record : null;
    }

    // The icon of a seat by its place among the players who bet.
    public static int SeatIconFrame(int position)
    {
        switch (position)
        {
        case 0: return 3;
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        default: return -1;
        }
    }

    static int FrameOfSeat(DiceTableScreen screen, int seat)
    {
        return SeatIconFrame(DiceTableScreen.FindSeatPosition(screen.SeatOrder, seat));
    }

    public static void BuildBetMarkers(DiceTableScreen screen)
    {
        int frame = FrameOfSeat(screen, screen.OwnSeatNow);
        for (int i = 0; i < screen.Cells.Size(); i++)
        {
            BetCell cell = screen.CellAt(i);
            screen.BetMarkers.AddElement(new BetMarker(cell.X + DiceTableScreen.CellWidth / 2,
                                                       cell.Y + DiceTableScreen.CellHeight / 2, cell.Units, frame));
        }
    }

    public static void BuildStakeChips(DiceTableScreen screen)
    {
        int seat = screen.ActingSeat;
        if (!DiceTableScreen.IsSeat(seat))
            return;
        int frame = FrameOfSeat(screen, seat);
        for (int i = 0; i < screen.Cells.Size(); i++)
        {
            BetCell cell = screen.CellAt(i);
            screen.StakeChips.AddElement(new StakeChip(cell.X, cell.Y, cell.X, cell.Y, screen.SeatStakes[seat][i], frame,
                                                       i, i, false));
        }
    }

    public static void StepChips(DiceTableScreen screen)
    {
        if (screen.StakeChips.Size() == 0 || screen.Cells.Size() == 0)
            return;
        for (int i = 0; i < screen.StakeChips.Size(); i++)
        {
            var chip = (StakeChip)screen.StakeChips.ElementAt(i);
            chip.Step();
            if (!chip.Arrived)
                continue;
            screen.StakeChips.RemoveElementAt(i--);
            if (screen.MovePending && DiceTableScreen.IsCell(screen.MovedToCell))
            {
                BetCell to = screen.CellAt(screen.MovedToCell);
                int seat = screen.ActingSeat;
                screen.StakeChips.AddElement(new StakeChip(to.X, to.Y, to.X, to.Y, screen.SeatStakes[seat][to.Index],
                                                           FrameOfSeat(screen, seat), to.Index, to.Index, false));
                screen.MovePending = false;
            }
        }
        if (!screen.MovePending || !DiceTableScreen.IsCell(screen.MovedToCell))
            return;
        BetCell target = screen.CellAt(screen.MovedToCell);
        for (int i = 0; i < screen.StakeChips.Size(); i++)
        {
            var chip = (StakeChip)screen.StakeChips.ElementAt(i);
            if (chip.Cell != screen.MovedFromCell)
                continue;
            chip.TargetX = target.X;
            chip.TargetY = target.Y;
            chip.Moving = true;
        }
    }

    public static void CreateDice(DiceTableScreen screen)
    {
        if (screen.Dice.Size() != 0)
            return;
        int w = GameCanvas.canvasWidth, s = S;
        for (int i = 0; i < DiceTableScreen.DiceCount; i++)
        {
            bool wide = w > 200;
            screen.Dice.AddElement(new RollingDie(wide ? w / 2 - 64 * s + 64 * s * i : w / 2 - 49 + 49 * i,
                                                  wide ? 10 : 0, i, i, false));
        }
    }

    // An item from the player of one seat to the player of another (a
    // flying StepMover: smallA turn sign, shortA turn rate, paramA launch
    // angle, paramB heading, paramC frame, smallB speed, tag item code).
    public static void LaunchItem(DiceTableScreen screen, int from, int to, int item)
    {
        if (item == 0 || from >= ExtendedViewBase.Players.Size() || to >= ExtendedViewBase.Players.Size())
            return;
        var a = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(from);
        var b = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(to);
        if (a == null || b == null)
            return;
        var flying = new StepMover(a.X, a.Y) { tag = (short)item };
        flying.paramA = GameMath.AngleOf(b.X - a.X, -(b.Y - a.Y));
        flying.smallA = (sbyte)GameMath.RandomPick(-1, 1);
        flying.paramB = GameMath.NormalizeAngle(flying.paramA + 90 * flying.smallA);
        flying.x += (10 * GameMath.AngleTableB(flying.paramB)) >> 10;
        flying.y += (-(10 * GameMath.AngleTableA(flying.paramB))) >> 10;
        flying.targetX = (short)b.X;
        flying.targetY = (short)b.Y;
        flying.paramC = 0;
        flying.smallB = (sbyte)(2 + GameMath.Random(4));
        flying.shortA = (short)(8 + GameMath.Random(5));
        screen.FlyingItems.AddElement(flying);
    }

    // The homing step the duel's sparks share.
    public static void StepItems(DiceTableScreen screen)
    {
        for (int i = 0; i < screen.FlyingItems.Size(); i++)
            if (GemDuelEffects.StepSpark((StepMover)screen.FlyingItems.ElementAt(i)))
                screen.FlyingItems.RemoveElementAt(i--);
    }

    // ---- painting

    public static void PaintTable(DiceTableScreen screen, Graphics2D g)
    {
        bool running = ExtendedViewBase.GameRunning || ExtendedViewBase.GameOver;
        if (running)
        {
            GameCanvas.ResetClipToView(g);
            PaintCells(screen, g);
        }
        screen.PaintSeatedPlayers(g);
        if (!running)
            return;
        GameCanvas.ResetClipToView(g);
        PaintSeatLabels(screen, g);
        int w = GameCanvas.canvasWidth;
        GameFont small = GameCanvas.fontC10, label = GameCanvas.font3;
        int remaining = (int)(ExtendedViewBase.TurnLimit - ExtendedViewBase.DeadlineTime);
        if (remaining > 0 && !ExtendedViewBase.GameFlag && screen.Dice.Size() == 0 && small != null)
            small.DrawString(g, remaining.ToString(CultureInfo.InvariantCulture), w / 2, 10, 2);
        if (screen.ShowBanner)
        {
            if (screen.BannerFrames < 100)
                screen.BannerFrames += 1;
            if (screen.BannerFrames < 50 && GameCanvas.fontLarge != null)
                GameCanvas.fontLarge.DrawString(g, TextTables.Role(TextTables.DiceTurnBanner), w / 2, screen.GridY - 40, 2);
        }
        CachedImage chips = Loaded(w > 200 ? ChipIcons : SeatIcons);
        for (int i = 0; i < screen.BetMarkers.Size(); i++)
        {
            var m = (BetMarker)screen.BetMarkers.ElementAt(i);
            if (m.Count <= 0)
                continue;
            if (chips != null)
                g.DrawRegion(chips.image, 0, m.Frame * DiceTableScreen.ChipFrameHeight, DiceTableScreen.ChipFrameWidth,
                             DiceTableScreen.ChipFrameHeight, 0, m.X, m.Y, 3);
            if (label != null)
                label.DrawString(g, m.Count.ToString(CultureInfo.InvariantCulture), m.X, m.Y - TextHeight / 2, 2);
        }
        CachedImage chipIcons = Loaded(ChipIcons);
        for (int i = 0; i < screen.StakeChips.Size(); i++)
        {
            var c = (StakeChip)screen.StakeChips.ElementAt(i);
            if (c.Amount <= 0 || c.Arrived)
                continue;
            int px = c.X + DiceTableScreen.CellWidth / 4 + ((c.Frame & 1) * DiceTableScreen.CellWidth) / 2;
            int py = c.Y + DiceTableScreen.CellHeight / 4 + ((c.Frame / 2) * DiceTableScreen.CellHeight) / 2;
            if (chipIcons != null)
                g.DrawRegion(chipIcons.image, 0, c.Frame * DiceTableScreen.ChipFrameHeight,
                             DiceTableScreen.ChipFrameWidth, DiceTableScreen.ChipFrameHeight, 0, px, py, 3);
            if (label != null)
                label.DrawString(g, c.Amount.ToString(CultureInfo.InvariantCulture), px, py - TextHeight / 2, 2);
        }
        if (!screen.IsHost && ExtendedViewBase.GameRunning && screen.Dice.Size() == 0 &&
            DiceTableScreen.CursorImage != null)
        {
            int sel = screen.SelectedCell;
            g.DrawImage(DiceTableScreen.CursorImage,
                        screen.GridX + DiceTableScreen.CellWidth / 2 + (sel % 3) * (DiceTableScreen.CellWidth + 10),
                        screen.GridY + DiceTableScreen.CellHeight / 2 + (sel / 3) * (DiceTableScreen.CellHeight + 8) +
                            GameCanvas.frameCounter % 4 + 5, 3);
        }
        CachedImage faces = Loaded(DieFaces);
        for (int i = 0; i < screen.Dice.Size(); i++)
        {
            var die = (RollingDie)screen.Dice.ElementAt(i);
            if (faces != null)
                g.DrawRegion(faces.image, 0, die.Face * RollingDie.DieHeight, RollingDie.DieWidth, RollingDie.DieHeight, 0,
                             die.X, die.Y, 16 | 1);
        }
    }

    static void PaintCells(DiceTableScreen screen, Graphics2D g)
    {
        int cw = DiceTableScreen.CellWidth, ch = DiceTableScreen.CellHeight;
        bool lit = GameCanvas.frameCounter % 20 > 10;
        if (DiceTableScreen.IsCell(screen.MoveFrom) && lit)
        {
            BetCell cell = screen.CellAt(screen.MoveFrom);
            g.SetColor(0xFFFFFF);
            g.FillRect(cell.X, cell.Y, cw, ch);
        }
        if (DiceTableScreen.IsCell(screen.MoveTo) && lit)
        {
            BetCell cell = screen.CellAt(screen.MoveTo);
            g.SetColor(0x10F9B4);
            g.FillRect(cell.X, cell.Y, cw, ch);
        }
        CachedImage symbols = Loaded(CellSymbols);
        if (symbols == null)
            return;
        for (int i = 0; i < screen.Cells.Size(); i++)
        {
            BetCell cell = screen.CellAt(i);
            g.DrawRegion(symbols.image, 0, cell.Index * ch, cw, ch, 0, screen.GridX + (i % 3) * (cw + 10),
                         screen.GridY + (i / 3) * (ch + 8), 0);
        }
    }

    static void PaintSeatLabels(DiceTableScreen screen, Graphics2D g)
    {
        GameFont label = GameCanvas.font3;
        CachedImage icons = Loaded(SeatIcons);
        for (int i = 0; i < ExtendedViewBase.Players.Size(); i++)
        {
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i);
            if (p == null || (p.id == -1 && p.id != ExtendedViewBase.HostId))
                continue;
            bool blinking = p.id == screen.Reserved1 && GameCanvas.frameCounter % 10 < 5;
            if (!blinking && label != null)
                ExtendedViewBase.DrawSeatLabel(g, label,
                                               GameCanvas.FormatNumber(p.GetShownAmount()) + LabelJoin +
                                                   TextTables.Role(MapScreen.AltAmountMode ? TextTables.UnitWordB
                                                                                           : TextTables.UnitWordA),
                                               p.X, p.Y + 5, 2);
            int position = DiceTableScreen.FindSeatPosition(screen.SeatOrder, i);
            if (position != -1 && icons != null)
                g.DrawRegion(icons.image, 0, SeatIconFrame(position) * 12, 12, 12, 0, p.X, p.Y + 5 + TextHeight, 16 | 1);
        }
    }

    public static void PaintFlyingItems(DiceTableScreen screen, Graphics2D g)
    {
        GameFont small = GameCanvas.fontC10;
        if (small == null)
            return;
        for (int i = 0; i < screen.FlyingItems.Size(); i++)
        {
            var item = (StepMover)screen.FlyingItems.ElementAt(i);
            if (item.smallB >= 0)
                small.DrawString(g, ItemText + item.tag.ToString(CultureInfo.InvariantCulture), item.x, item.y, 2);
        }
    }
}
