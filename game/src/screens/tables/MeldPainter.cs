// The meld table's drawing: the seated players, the turn countdown in the
// middle, the balance labels, every seat's taken cards, laid melds,
// discards and revealed hand, the own hand with its group marks, the shift
// marker and the chat bubbles. Cards are drawn like the other card table's.
using System.Globalization;

public static class MeldPainter
{
    static int S { get { return ViewRoot.Scale; } }

    public static void Paint(MeldTableScreen screen, Graphics2D g)
    {
        screen.PaintSeatedPlayers(g);
        PaintTurnCountdown(g);
        if (ExtendedViewBase.GameRunning)
        {
            PaintSeatBalances(screen, g);
            PaintTableCards(screen, g);
            // The side seats' cards reach over their names.
            ExtendedViewBase.PaintSeatNames(g);
            if (!screen.roundOver)
                PaintShiftMarker(screen, g);
        }
        ExtendedViewBase.PaintPlayerBubbles(g);
        GameCanvas.ResetClipToView(g);
    }

    static bool Seated(int seat)
    {
        if (seat < 0 || seat >= ExtendedViewBase.Players.Size())
            return false;
        var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(seat);
        return p != null && p.id != -1;
    }

    static void Full(Graphics2D g, PlayingCard card) { Draw(g, card, ExtendedViewBase.CardWidth); }

    // At the table's own card size, whatever the shedding table last set.
    static void Draw(Graphics2D g, PlayingCard card, int width)
    {
        SheddingPainter.DrawCard(g, card, width, ExtendedViewBase.CardWidth, ExtendedViewBase.CardHeight);
    }

    public static void PaintTableCards(MeldTableScreen screen, Graphics2D g)
    {
        PaintSides(screen, g, ExtendedViewBase.SideLeft);
        PaintDiscards(screen, g);
        for (int seat = 0; seat < MeldTableScreen.Seats; seat++)
            if (Seated(seat) && (ExtendedViewBase.SideOf(seat) == ExtendedViewBase.SideLeft ||
                                 ExtendedViewBase.SideOf(seat) == ExtendedViewBase.SideRight))
                PaintRevealed(screen, g, seat);
        for (int seat = 0; seat < MeldTableScreen.Seats; seat++)
            if (Seated(seat) && ExtendedViewBase.SideOf(seat) == ExtendedViewBase.SideTop)
                PaintRevealed(screen, g, seat);
        PaintSides(screen, g, ExtendedViewBase.SideTop);
        PaintSides(screen, g, ExtendedViewBase.SideRight);
        for (int seat = 0; seat < MeldTableScreen.Seats; seat++)
            if (Seated(seat) && ExtendedViewBase.SideOf(seat) == ExtendedViewBase.SideBottom)
                PaintMelds(screen, g, seat);
        PaintHand(screen, g);
    }

    // The taken rows, then the laid melds, of the seats on one side.
    static void PaintSides(MeldTableScreen screen, Graphics2D g, int side)
    {
        for (int seat = 0; seat < MeldTableScreen.Seats; seat++)
        {
            if (!Seated(seat) || ExtendedViewBase.SideOf(seat) != side)
                continue;
            foreach (PlayingCard card in screen.takenRows[seat])
            {
                if (card == null)
                    continue;
                card.state = 1;
                Full(g, card);
                PaintGroupMark(screen, g, card.state, card.x, card.y);
            }
            PaintMelds(screen, g, seat);
        }
    }

    static int ListLength(int[] list)
    {
        int n = 0;
        while (n < list.Length && !(list[n] == -1 && (n + 1 >= list.Length || list[n + 1] == -1)))
            n++;
        return n;
    }

    static void PaintMelds(MeldTableScreen screen, Graphics2D g, int seat)
    {
        int[] list = screen.laidMelds[seat];
        int n = ListLength(list), side = ExtendedViewBase.SideOf(seat);
        if (n == 0)
            return;
        int d = screen.MeldStep(side, n);
        MapPoint a = MeldTableScreen.rowAnchors[side];
        for (int k = 0; k < n; k++)
        {
            if (list[k] == -1)
                continue;
            MapPoint at = MeldTableScreen.RowPlace(a, side, n, k, d);
            Full(g, new PlayingCard((sbyte)list[k]) { x = at.x, y = at.y });
        }
    }

    public static void PaintDiscards(MeldTableScreen screen, Graphics2D g)
    {
        if (screen.roundOver)
            return;
        for (int seat = 0; seat < MeldTableScreen.Seats; seat++)
        {
            if (!Seated(seat))
                continue;
            foreach (PlayingCard card in screen.discards[seat])
            {
                if (card == null)
                    break;
                Full(g, card);
            }
        }
    }

    static void PaintRevealed(MeldTableScreen screen, Graphics2D g, int seat)
    {
        int[] list = screen.revealedHands[seat];
        int n = 0;
        while (n < list.Length && list[n] != -1)
            n++;
        if (n == 0)
            return;
        int side = ExtendedViewBase.SideOf(seat);
        int d = MeldTableScreen.revealSpacing;
        if (side != ExtendedViewBase.SideTop && d <= 12 && GameCanvas.canvasWidth > 200)
            d = 20;
        MapPoint a = MeldTableScreen.discardAnchors[side];
        for (int k = 0; k < n; k++)
        {
            MapPoint at = MeldTableScreen.RowPlace(a, side, n, k, d);
            Full(g, new PlayingCard((sbyte)list[k]) { x = at.x, y = at.y });
        }
    }

    public static void PaintHand(MeldTableScreen screen, Graphics2D g)
    {
        PlayingCard[] hand = screen.hand;
        int cw = ExtendedViewBase.CardWidth, spacing = MeldTableScreen.handSpacing;
        for (int i = 0; i < hand.Length; i++)
        {
            PlayingCard card = hand[i];
            if (card == null || card.code == -1)
                continue;
            PlayingCard next = i + 1 < hand.Length ? hand[i + 1] : null;
            int width;
            if (i == hand.Length - 1 || next == null || next.code == -1 || i == screen.cursor)
                width = cw;
            else if (spacing > 14 || next.x != next.targetX)
                width = System.Math.Min(spacing, cw);
            else
                width = System.Math.Max(spacing / 2, 2);
            Draw(g, card, width);
            if (card.state != 0)
                PaintGroupMark(screen, g, card.state, card.x, card.y);
        }
    }

    public static int MarkColour(MeldTableScreen screen, int group)
    {
        switch (group)
        {
        case 1:
        case 4: return screen.colourA;
        case 2:
        case 5: return screen.colourB;
        case 3:
        case 6: return screen.colourC;
        default: return 0;
        }
    }

    public static void PaintGroupMark(MeldTableScreen screen, Graphics2D g, int group, int x, int y)
    {
        g.SetColor(MarkColour(screen, group));
        g.FillRect(x - ExtendedViewBase.CardWidth / 2 + 2, y - ExtendedViewBase.CardHeight / 2 + 22, 7, 2);
    }

    // The turn player's label blinks: hidden 6 frames of every 20 unless
    // the round is over.
    public static bool LabelShown(bool turnSeat, bool roundOver, int frame)
    {
        return roundOver || !turnSeat || frame % 20 > 5;
    }

    static void PaintSeatBalances(MeldTableScreen screen, Graphics2D g)
    {
        GameFont small = GameCanvas.fontC10;
        if (small == null)
            return;
        for (int seat = 0; seat < MeldTableScreen.Seats; seat++)
        {
            if (!Seated(seat))
                continue;
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(seat);
            bool turn = p.id == screen.turnPlayer;
            if (GameCanvas.canvasWidth < 160 && !turn)
                continue;
            if (!LabelShown(turn, screen.roundOver, GameCanvas.frameCounter))
                continue;
            MapPoint at = MeldTableScreen.labelAnchors[ExtendedViewBase.SideOf(seat)];
            ExtendedViewBase.DrawSeatLabel(g, small, MeldTableScreen.Balance(p), at.x, at.y, at.z);
        }
    }

    public static void PaintTurnCountdown(Graphics2D g)
    {
        if (!ExtendedViewBase.GameRunning || ExtendedViewBase.GameFlag)
            return;
        long remaining = ExtendedViewBase.TurnLimit - ExtendedViewBase.DeadlineTime;
        GameFont font = GameCanvas.fontLarge;
        if (remaining <= 0 || font == null || MeldTableScreen.Existing() == null)
            return;
        int y = MeldTableScreen.Existing().CountdownY();
        string text = remaining.ToString(CultureInfo.InvariantCulture);
        MapPoint top = MeldTableScreen.labelAnchors[ExtendedViewBase.SideTop];
        MapPoint bottom = MeldTableScreen.labelAnchors[ExtendedViewBase.SideBottom];
        int fh = GameCanvas.fontC10 != null ? GameCanvas.fontC10.Height() : 0;
        if (top != null && bottom != null && (y < top.y + fh || y + font.Height() > bottom.y))
        {
            // On a short screen the middle holds no room between the top and
            // the bottom seat's balances: the count stands beside them.
            font.DrawString(g, text, GameCanvas.halfWidth + WidestMiddleLabel() / 2 + 6 * S, y, 0);
            return;
        }
        font.DrawString(g, text, GameCanvas.halfWidth, y, 2);
    }

    // The widest balance label of the top and the bottom seat.
    static int WidestMiddleLabel()
    {
        int widest = 0;
        for (int seat = 0; seat < MeldTableScreen.Seats && GameCanvas.fontC10 != null; seat++)
        {
            int side = ExtendedViewBase.SideOf(seat);
            if (!Seated(seat) || (side != ExtendedViewBase.SideTop && side != ExtendedViewBase.SideBottom))
                continue;
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(seat);
            widest = System.Math.Max(widest, GameCanvas.fontC10.StringWidth(MeldTableScreen.Balance(p)));
        }
        return widest;
    }

    static void PaintShiftMarker(MeldTableScreen screen, Graphics2D g)
    {
        int seat = ExtendedViewBase.IndexOfPlayer(screen.shiftPlayer);
        GameImage marker = ExtendedViewBase.SharedImage;
        if (seat < 0 || seat >= MeldTableScreen.Seats || marker == null)
            return;
        MapPoint p = MeldTableScreen.labelAnchors[ExtendedViewBase.SideOf(seat)];
        int s = S, bar = ViewRoot.SoftKeyBarOffset;
        switch (ExtendedViewBase.SideOf(seat))
        {
        case ExtendedViewBase.SideTop: g.DrawImage(marker, p.x, p.y + s * 13 + bar, 3); break;
        case ExtendedViewBase.SideLeft: g.DrawImage(marker, p.x, p.y + bar, 0); break;
        case ExtendedViewBase.SideBottom: g.DrawImage(marker, p.x, p.y - s * 13, 3); break;
        default: g.DrawImage(marker, p.x - s * 13, p.y + s * 13 + bar, 3); break;
        }
    }
}
