// The shedding table's drawing: the trick in the middle, the seated players
// and their balances, the turn countdown box, the own hand (dealt cards face
// down until they arrive), the revealed hand and the selection's
// combination name. A card is drawn as a framed face with its rank and suit;
// a narrow edge and the overlapped and small forms are clips of it.
using System.Globalization;

public static class SheddingPainter
{
    const string Ranks = "3456789TJQKA2";
    const string Suits = "SCDH";

    static int S { get { return ViewRoot.Scale; } }

    public static void Paint(SheddingTableScreen screen, Graphics2D g)
    {
        bool running = ExtendedViewBase.GameRunning, over = ExtendedViewBase.GameOver;
        GameCanvas.ResetClipToView(g);
        int w = GameCanvas.canvasWidth;
        int n = screen.TrickCards.Size();
        for (int i = 0; i < n; i++)
        {
            var card = (PlayingCard)screen.TrickCards.ElementAt(i);
            DrawCard(g, card, w >= 150 && i == n - 1 ? SheddingTableScreen.HandCardWidth : 16);
        }
        screen.PaintSeatedPlayers(g);
        if (running || over)
            PaintSeatInfo(screen, g);
        if (running)
            PaintHand(screen, g);
        if (running || over)
            PaintRevealed(screen, g);
        ExtendedViewBase.PaintPlayerBubbles(g);
        GameCanvas.ResetClipToView(g);
    }

    // A card centred on its position, only width pixels of its face shown
    // (a full card, or the edge of one lying under the next).
    public static void DrawCard(Graphics2D g, PlayingCard card, int width)
    {
        DrawCard(g, card, width, SheddingTableScreen.HandCardWidth, SheddingTableScreen.HandCardHeight);
    }

    // A card of cw x ch (each table draws at its own card size).
    public static void DrawCard(Graphics2D g, PlayingCard card, int width, int cw, int ch)
    {
        int left = card.x - cw / 2, top = card.y - ch / 2;
        g.SetColor(0x202020);
        g.FillRect(left, top, width, ch);
        bool faceDown = card.code < 0 || card.flagB;
        g.SetColor(faceDown ? 0x3050A0 : 0xF8F8F0);
        g.FillRect(left + 1, top + 1, width - 2, ch - 2);
        if (faceDown || GameCanvas.fontC10 == null)
            return;
        string text = Ranks[card.code / 4 % Ranks.Length].ToString() + Suits[card.code % 4];
        g.SetColor(card.red != 0 ? 0xC01010 : 0x101010);
        GameCanvas.fontC10.DrawString(g, text, left + 3, top + 2, 0);
        // A whole face carries its index in the opposite corner too, so a
        // card half off the screen's top still reads.
        if (width >= cw)
            GameCanvas.fontC10.DrawString(g, text, left + cw - 3, top + ch - GameCanvas.fontC10.Height() - 2, 1);
    }

    static void PaintHand(SheddingTableScreen screen, Graphics2D g)
    {
        int n = screen.Hand.Size();
        for (int i = 0; i < n; i++)
        {
            var card = (PlayingCard)screen.Hand.ElementAt(i);
            bool full = i == n - 1 || card.flagA;
            int width = full ? SheddingTableScreen.HandCardWidth
                             : System.Math.Max(screen.CardSpacing, 4);
            DrawCard(g, card, System.Math.Min(width, SheddingTableScreen.HandCardWidth));
        }
        if (screen.SelectionType != HandRules.Invalid && screen.SelectedIds.Length > 0 && GameCanvas.fontC10 != null)
        {
            string name = TextTables.TitleAt(TextTables.Role(TextTables.CombinationNames).Split('|'),
                                             screen.SelectionType);
            // Above the own countdown box, which sits on the hand's top edge.
            int fh = GameCanvas.fontC10.Height();
            GameCanvas.fontC10.DrawString(g, name, GameCanvas.halfWidth, CountdownTop(screen, fh) - fh - 2 * S, 2);
        }
    }

    static void PaintRevealed(SheddingTableScreen screen, Graphics2D g)
    {
        int count = screen.RevealedCards.Size();
        if (count == 0)
            return;
        int w = GameCanvas.canvasWidth, s = S;
        int d = (w - 60) / count + 1;
        if (d > 12)
            d = 12;
        int x = GameCanvas.halfWidth - ((count * d) >> 1) + 6;
        int y = (GameCanvas.canvasHeight + GameCanvas.viewTop) / 2;
        for (int i = 0; i < count; i++, x += d * s)
        {
            var card = (PlayingCard)screen.RevealedCards.ElementAt(i);
            card.x = x;
            card.y = y;
            DrawCard(g, card, i == count - 1 ? SheddingTableScreen.HandCardWidth : d * s);
        }
    }

    // The own turn's countdown box stands on the hand's top edge.
    static int CountdownTop(SheddingTableScreen screen, int fontHeight)
    {
        return screen.HandY - SheddingTableScreen.HandCardHeight / 2 - fontHeight - 4;
    }

    static void PaintSeatInfo(SheddingTableScreen screen, Graphics2D g)
    {
        GameFont small = GameCanvas.fontC10;
        if (small == null)
            return;
        int s = S, fh = small.Height();
        for (int i = 0; i < ExtendedViewBase.Players.Size(); i++)
        {
            var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i);
            if (p == null || p.id == -1)
                continue;
            int side = i < ExtendedViewBase.SeatSide.Length ? ExtendedViewBase.SeatSide[i] : 0;
            MapPoint at = side < ExtendedViewBase.SeatPoints.Length ? ExtendedViewBase.SeatPoints[side] : null;
            if (at == null)
                continue;
            if (GameCanvas.canvasWidth > 160)
            {
                int dx = side == ExtendedViewBase.SideLeft ? -10 : side == ExtendedViewBase.SideRight ? 10 : 0;
                string balance = GameCanvas.FormatNumber(p.GetShownAmount()) + " " +
                                 TextTables.Role(MapScreen.AltAmountMode ? TextTables.UnitWordB : TextTables.UnitWordA);
                if (side == ExtendedViewBase.SideBottom)
                {
                    // The own seat lies under the hand: its balance goes over
                    // the hand's left end, clear of a raised card.
                    int left = screen.HandLeft - SheddingTableScreen.HandCardWidth / 2;
                    int top = screen.HandY - SheddingTableScreen.HandCardHeight / 2 - s * SheddingTableScreen.RaisedBy;
                    ExtendedViewBase.DrawSeatLabel(g, small, balance, left, top - fh - 2, 0);
                }
                else
                {
                    ExtendedViewBase.DrawSeatLabel(g, small, balance, at.x + dx, at.y + 5, at.z);
                }
            }
            if (p.id != screen.Reserved1 || screen.middleCommand == ExtendedViewBase.GameCommand3)
                continue;
            int y = side == ExtendedViewBase.SideBottom ? CountdownTop(screen, fh) : at.y + ViewRoot.SoftKeyBarOffset;
            int x = at.x - s * 10;
            g.SetColor(0xFFFCAD);
            g.FillRect(x, y, s * 22, fh + 2);
            g.SetColor(0x051300);
            g.DrawRect(x, y, s * 22, fh + 2);
            if (ExtendedViewBase.DeadlineTime != 0)
            {
                long left = (ExtendedViewBase.DeadlineTime - ExtendedViewBase.NowTime) / 1000;
                small.DrawString(g, left.ToString(CultureInfo.InvariantCulture), at.x, y + 1, 2);
            }
        }
    }
}
