// One table of the four-seat meld card game: ten cards in the own hand, a
// turn of take-the-discard-or-draw then discard, at most four discards a
// seat per round, and melds (runs and sets) laid down at the end. The server
// decides every move; the screen shows the table, lets the player arrange,
// select and play the hand, sends the requests and applies the card game
// handler's replies. A card's state byte is its group number, flagA marks
// it selected and flagB while it is still flying in from the deal.
using System.Globalization;

public class MeldTableScreen : ExtendedViewBase
{
    public const sbyte TakeId = 7, DrawId = 8, LayDownId = 9;
    public const int HandSlots = 10, Seats = 4, DiscardSlots = 4, TakenSlots = 3, MeldEntries = 12, RevealEntries = 11;
    public const int SelectLimit = 5, LastCardId = 51;

    // The wording of the table's keys, messages and result labels.
    public const string TakeCaption = "Take", DrawCaption = "Draw", LayDownCaption = "Lay down";
    public const string SelectOneText = "Select only one card to discard.", SelectCardText = "Select a card to discard.",
                        BreaksTakenText = "That card holds a taken card's meld together.",
                        TooManyText = "Select at most five cards.", SelectTwoText = "Select at least two cards.",
                        TakeRefusedText = "Those cards do not make a meld with the discard.",
                        NotYourTurnText = "It is not your turn.", DiscardRejectedText = "That discard was refused.",
                        LayDownRefusedText = "The melds could not be laid down.";
    public const string WinnerLabel = "Winner", LoserLabel = "Lost", SpecialLabel = "Out", InstantWinLabel = "Instant win!",
                        LosingLabel = "Gave it away", BalanceJoin = " ";

    static MeldTableScreen singleton;
    public static MapPoint handAnchor = new MapPoint();
    public static MapPoint[] discardAnchors = NewAnchors(), rowAnchors = NewAnchors(), labelAnchors = NewAnchors();
    public static int handSpacing = 12, revealSpacing = 12;

    public PlayingCard[][] discards;
    public PlayingCard scratchCard = new PlayingCard(PlayingCard.Hidden);
    public PlayingCard[] hand;
    public PlayingCard[] takenCards;
    public int[][] laidMelds;
    public PlayingCard[][] takenRows;
    public int[][] revealedHands;
    public sbyte[] discardSlot;
    public int[] seatResults;
    public Command takeCommand, drawCommand, layDownCommand;
    public PlayingCard paintCard = new PlayingCard(PlayingCard.Hidden);
    public int[] selectedIds;
    public int takenGroupCount, nextGroupNumber = MeldHand.FirstGroupBase;
    public int previousPlayer = -1, lastDiscardId = -1, shiftPlayer = -1;
    public bool roundOver, ownMeldsDown;
    public int winnerSeat = -1;
    public readonly int colourA = 0x073AF8, colourB = 0x07E4F8, colourC = 0x07F81E;
    public int meldSpacing;
    public int handLeft;
    // The base view's dragging flag marks a hand card being dragged.
    public int grabX, grabY, dragIndex = -1;

    readonly MeldHand rules = new MeldHand();

    public static MeldTableScreen GetInstance() { return singleton ?? (singleton = new MeldTableScreen()); }
    public static MeldTableScreen Existing() { return singleton; }
    public static new void ResetStatics()
    {
        singleton = null;
        handSpacing = revealSpacing = 12;
    }

    public MeldTableScreen()
    {
        // Empty cards, not nulls, until the deal: a restored table runs
        // without one.
        hand = new PlayingCard[HandSlots];
        for (int i = 0; i < HandSlots; i++)
            hand[i] = Empty();
        takenCards = new PlayingCard[TakenSlots];
        discardSlot = new sbyte[Seats];
        seatResults = new int[Seats];
        selectedIds = new int[SelectLimit];
        // The base constructor has laid the table (and the anchors) out.
        discards = Rows(Seats, DiscardSlots);
        laidMelds = CardGameHandler.Filled(Seats, MeldEntries);
        takenRows = Rows(Seats, TakenSlots);
        revealedHands = CardGameHandler.Filled(Seats, RevealEntries);
        ResetTable();
        takeCommand = new Command(TakeCaption, TakeId);
        drawCommand = new Command(DrawCaption, DrawId);
        layDownCommand = new Command(LayDownCaption, LayDownId);
        meldSpacing = 35 * S;
    }

    static MapPoint[] NewAnchors() { return new[] { new MapPoint(), new MapPoint(), new MapPoint(), new MapPoint() }; }

    static PlayingCard[][] Rows(int rows, int columns)
    {
        var array = new PlayingCard[rows][];
        for (int i = 0; i < rows; i++)
            array[i] = new PlayingCard[columns];
        return array;
    }

    static int S { get { return ViewRoot.Scale; } }
    static int MyId { get { return GameSetup.player != null ? GameSetup.player.id : -1; } }
    static long NowSeconds { get { return GameCanvas.CurrentTimeSeconds(); } }

    public int turnPlayer { get { return Reserved1; } set { Reserved1 = value; } }
    public int cursor { get { return Reserved2; } set { Reserved2 = value; } }

    static PlayingCard Empty() { return new PlayingCard(PlayingCard.Hidden); }
    static bool HasId(PlayingCard c) { return c != null && c.code != -1; }

    protected override bool WaitsForStart { get { return true; } }

    public void ResetTable()
    {
        for (int i = 0; i < TakenSlots; i++)
            takenCards[i] = Empty();
        discards = Rows(Seats, DiscardSlots);
        cursor = 0;
        previousPlayer = -1;
        for (int s = 0; s < Seats; s++)
        {
            for (int k = 0; k < TakenSlots; k++)
                takenRows[s][k] = null;
            for (int k = 0; k < MeldEntries; k++)
                laidMelds[s][k] = -1;
            for (int k = 0; k < RevealEntries; k++)
                revealedHands[s][k] = -1;
            seatResults[s] = -1;
            discardSlot[s] = 0;
        }
        takenGroupCount = 0;
        nextGroupNumber = MeldHand.FirstGroupBase;
        roundOver = false;
        winnerSeat = -1;
        ownMeldsDown = false;
        shiftPlayer = -1;
    }

    // ---- layout

    public override void LayoutTable()
    {
        base.LayoutTable();
        LayoutAnchors();
        if (GameRunning && hand != null)
            LayoutHand(false);
    }

    public void LayoutAnchors()
    {
        int h = GameCanvas.canvasHeight, w = GameCanvas.canvasWidth, cx = GameCanvas.halfWidth;
        handAnchor = new MapPoint(cx - 27, h - ViewBase.HeaderHeight - S * 17 - ViewRoot.SoftKeyBarOffset);
        ExtendedViewAnchors.Centre = handAnchor;
        int cw = CardWidth, ch = CardHeight, hy = handAnchor.y;
        int v = ViewRoot.SoftKeyBarOffset == 0 ? h - 24 : h - ViewRoot.SoftKeyBarOffset;
        int fh = GameCanvas.fontC10 != null ? GameCanvas.fontC10.Height() : 12;
        discardAnchors = new[] { new MapPoint(cx, ch / 2, 0), new MapPoint(cw, v / 2, 0),
                                 new MapPoint(cx, hy - 2 * (ch / 3), 0), new MapPoint(w - cw, v / 2, 0) };
        rowAnchors = new[] { new MapPoint(cx, 0, 0), new MapPoint(cw / 2, v / 2, 0), new MapPoint(cx, hy - ch / 3, 0),
                             new MapPoint(w - cw / 2, v / 2, 0) };
        labelAnchors = new[] { new MapPoint(cx, ch + 2, 2), new MapPoint(cw + cw / 2 + 5, v / 2 - 10, 0),
                               new MapPoint(cx, hy - 2 * (ch / 3) - ch / 2 - fh - 1, 2),
                               new MapPoint(w - cw / 2 - cw - 5, v / 2 - 10, 1) };
    }

    public int FirstFreeHandSlot()
    {
        for (int i = 0; i < HandSlots; i++)
            if (!HasId(hand[i]))
                return i;
        return -1;
    }

    public void LayoutHand(bool snap)
    {
        if (GameOver)
            return;
        int w = GameCanvas.canvasWidth, cw = CardWidth, s = S;
        int n = FirstFreeHandSlot();
        if (n < 0)
            n = HandSlots;
        if (GameRunning && n != 0)
            handSpacing = System.Math.Min((w - cw / 2) / n, 2 * (cw / 3));
        revealSpacing = System.Math.Min(handSpacing, cw / 4);
        if (!snap)
            handLeft = System.Math.Max((w - (handSpacing * n + cw - handSpacing)) / 2 + cw / 2, cw / 2);
        for (int i = 0; i < HandSlots; i++)
        {
            PlayingCard card = hand[i];
            if (card == null)
                continue;
            card.SetTarget(handLeft + i * handSpacing, handAnchor.y - (card.flagA ? s * 15 : 0));
            if (snap)
            {
                card.x = card.targetX;
                card.y = card.targetY;
            }
        }
    }

    // Card k of a row of n with step d on a seat's side, around the anchor.
    public static MapPoint RowPlace(MapPoint a, int side, int n, int k, int d)
    {
        int spread = ((n - 1) * d) / 2;
        switch (side)
        {
        case SideTop: return new MapPoint(a.x + spread - k * d, a.y);
        case SideBottom: return new MapPoint(a.x - spread + k * d, a.y);
        default: return new MapPoint(a.x, a.y - spread + k * d);
        }
    }

    static int Count(PlayingCard[] row)
    {
        int n = 0;
        foreach (PlayingCard c in row)
            if (c != null)
                n++;
        return n;
    }

    public void LayoutDiscardRow(int seat) { LayoutRow(discards[seat], discardAnchors, SideOf(seat)); }

    // A taken row uses the top formula on the top side and the vertical one
    // everywhere else.
    public void LayoutTakenRow(int seat)
    {
        int side = SideOf(seat);
        LayoutRow(takenRows[seat], rowAnchors, side == SideTop ? SideTop : SideLeft, side);
    }

    void LayoutRow(PlayingCard[] row, MapPoint[] anchors, int side) { LayoutRow(row, anchors, side, side); }

    void LayoutRow(PlayingCard[] row, MapPoint[] anchors, int formula, int side)
    {
        int n = Count(row);
        for (int k = 0; k < row.Length; k++)
            if (row[k] != null)
            {
                MapPoint p = RowPlace(anchors[side], formula, n, k, meldSpacing);
                row[k].SetTarget(p.x, p.y);
            }
    }

    // The step between the entries of a laid meld list of n entries.
    public int MeldStep(int side, int n)
    {
        if (n <= 0)
            return meldSpacing;
        int d = (side == SideLeft || side == SideRight ? GameCanvas.halfViewHeight : GameCanvas.halfWidth) / n;
        return System.Math.Max(System.Math.Min(d, meldSpacing), meldSpacing / 2);
    }

    // ---- hand operations

    public void MoveHandCard(int from, int to)
    {
        if (from == to || from < 0 || to < 0 || from >= HandSlots || to >= HandSlots || hand[from] == null ||
            hand[to] == null)
            return;
        PlayingCard m = hand[from];
        int px = m.x, py = m.y, qx = hand[to].x, qy = hand[to].y;
        m.x = m.targetX;
        m.y = m.targetY;
        int step = from < to ? 1 : -1;
        for (int k = from; k != to; k += step)
        {
            int rx = hand[k].x, ry = hand[k].y;
            hand[k] = hand[k + step];
            hand[k].SetTarget(rx, ry);
        }
        hand[to] = m;
        m.x = px;
        m.y = py;
        m.SetTarget(qx, qy);
    }

    public void LowerCard(int slot)
    {
        PlayingCard card = hand[slot];
        if (card == null)
            return;
        if (HasId(card))
            card.SetTarget(card.targetX, handAnchor.y);
        card.flagA = false;
    }

    public void LowerSelectedCards()
    {
        if (GameOver)
            return;
        for (int i = 0; i < HandSlots; i++)
            if (HasId(hand[i]) && hand[i].flagA)
                LowerCard(i);
    }

    public void RemoveAndClose(int slot)
    {
        for (int k = slot; k < HandSlots - 1; k++)
            hand[k] = hand[k + 1];
        hand[HandSlots - 1] = Empty();
        LowerCard(slot);
    }

    public void RemoveHandCard(int slot) { hand[slot] = Empty(); }

    public void SortHand()
    {
        for (int i = 0; i < HandSlots - 1; i++)
            for (int j = i + 1; j < HandSlots; j++)
                if (HasId(hand[j]) && (!HasId(hand[i]) || hand[j].code < hand[i].code))
                {
                    PlayingCard t = hand[i];
                    hand[i] = hand[j];
                    hand[j] = t;
                }
    }

    // ---- the rules over the hand's cards

    void ToRules()
    {
        for (int i = 0; i < HandSlots; i++)
        {
            PlayingCard c = hand[i];
            rules.Ids[i] = c == null ? -1 : c.code;
            rules.Groups[i] = c == null || c.code == -1 ? 0 : c.state;
            rules.Selected[i] = c != null && c.flagA;
        }
        for (int j = 0; j < TakenSlots; j++)
        {
            rules.TakenGroups[j] = takenCards[j].state;
            rules.TakenIds[j] = takenCards[j].code;
        }
        rules.NextGroupNumber = nextGroupNumber;
        rules.TakenGroupCount = takenGroupCount;
        rules.LayDownOffered = false;
    }

    void FromRules()
    {
        for (int i = 0; i < HandSlots; i++)
            if (hand[i] != null)
                hand[i].state = (sbyte)rules.Groups[i];
        nextGroupNumber = rules.NextGroupNumber;
    }

    public void ClearGroups()
    {
        ToRules();
        rules.ClearGroups();
        FromRules();
    }

    public void RegroupHand()
    {
        ToRules();
        rules.RegroupHand();
        FromRules();
        if (rules.LayDownOffered)
            middleCommand = layDownCommand;
    }

    public bool KeepsTakenMelds(int slot)
    {
        ToRules();
        bool keeps = rules.KeepsTakenMelds(slot);
        FromRules();
        return keeps;
    }

    // My discard row holds three cards when its first free slot is 3.
    bool OwnRowHoldsThree() { return FirstEmptyCardSlot(discards[OwnSeatIndex]) == 3; }

    static int OwnSeatIndex { get { return OwnSeat >= 0 && OwnSeat < Seats ? OwnSeat : 0; } }

    public static int FirstEmptyCardSlot(PlayingCard[] row) { return MeldHand.FirstNullSlot(row); }

    // ---- touch

    public override void Update()
    {
        base.Update();
        int s = S;
        if (GameCanvas.pointerPressedNow)
        {
            dragIndex = -1;
            if (GameRunning && hand != null)
                for (int i = HandSlots - 1; i >= 0; i--)
                {
                    if (!HasId(hand[i]) || !hand[i].HitTest())
                        continue;
                    dragging = true;
                    dragIndex = i;
                    grabX = GameCanvas.pointerX - hand[i].x;
                    grabY = GameCanvas.pointerY - hand[i].y;
                    break;
                }
            GameCanvas.pointerPressedNow = false;
        }
        if (!dragging)
            return;
        int dx = System.Math.Abs(GameCanvas.pressX - GameCanvas.pointerX);
        int dy = System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY);
        if (GameCanvas.pointerDown && dx > s * 5 && dy > s * 5 && dragIndex != -1)
        {
            hand[dragIndex].x = GameCanvas.pointerX - grabX;
            hand[dragIndex].y = GameCanvas.pointerY - grabY;
        }
        if (!GameCanvas.pointerReleasedNow)
            return;
        if (dragIndex != -1)
        {
            PlayingCard card = hand[dragIndex];
            if (dx < s * 10 && dy < s * 10)
            {
                card.flagA = !card.flagA;
                card.SetTarget(card.targetX, handAnchor.y - (card.flagA ? s * 15 : 0));
            }
            else
            {
                for (int i = HandSlots - 1; i >= 0; i--)
                {
                    if (i == dragIndex || !HasId(hand[i]) || !hand[i].HitTest())
                        continue;
                    MoveHandCard(dragIndex, i);
                    ClearGroups();
                    RegroupHand();
                    break;
                }
            }
        }
        dragIndex = -1;
        dragging = false;
        GameCanvas.pointerReleasedNow = false;
    }

    // ---- commands and requests

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case TakeId: TakeDiscard(); break;
        case DrawId: DrawFromDeck(); break;
        case LayDownId: LayDownMelds(); break;
        default: base.OnCommandId(id); break;
        }
    }

    void EnterWaiting()
    {
        middleCommand = WaitingCommand;
        rightCommand = null;
    }

    static void Refuse(string text) { GameCanvas.ShowMessage(text); }

    public override void OnTurnCommand()
    {
        int count = 0, slot = -1;
        for (int i = 0; i < HandSlots; i++)
            if (HasId(hand[i]) && hand[i].flagA)
            {
                count++;
                slot = i;
            }
        if (count >= 2)
        {
            Refuse(SelectOneText);
            return;
        }
        if (count == 0)
        {
            Refuse(SelectCardText);
            return;
        }
        if (!CanDiscard(slot))
        {
            Refuse(BreaksTakenText);
            return;
        }
        Discard(hand[slot].code);
    }

    void Discard(sbyte id)
    {
        EnterWaiting();
        FeatureServiceB.RequestMoveOne(id);
    }

    public bool CanDiscard(int slot) { return hand[slot].state == 0 || KeepsTakenMelds(slot); }

    public void TakeDiscard()
    {
        for (int i = 0; i < SelectLimit; i++)
            selectedIds[i] = -1;
        int n = 0;
        for (int i = 0; i < HandSlots; i++)
        {
            if (!HasId(hand[i]) || !hand[i].flagA)
                continue;
            if (n == SelectLimit)
            {
                Refuse(TooManyText);
                return;
            }
            selectedIds[n++] = hand[i].code;
        }
        if (n < 2)
        {
            Refuse(SelectTwoText);
            return;
        }
        var candidate = new int[SelectLimit + 1];
        System.Array.Copy(selectedIds, candidate, SelectLimit);
        candidate[SelectLimit] = lastDiscardId;
        int kind = -1;
        if (MeldHand.IsRun((int[])candidate.Clone()))
            kind = 1;
        if (MeldHand.IsSet((int[])candidate.Clone()))
            kind = 0;
        if (kind == -1)
        {
            Refuse(TakeRefusedText);
            return;
        }
        foreach (int id in candidate)
        {
            if (id == -1)
                continue;
            int slot = SlotOf(id);
            if (slot >= 0 && !KeepsTakenMelds(slot))
            {
                Refuse(TakeRefusedText);
                return;
            }
        }
        EnterWaiting();
        FeatureServiceB.RequestTake(selectedIds, (sbyte)kind);
    }

    int SlotOf(int id)
    {
        for (int i = 0; i < HandSlots; i++)
            if (HasId(hand[i]) && hand[i].code == id)
                return i;
        return -1;
    }

    public void DrawFromDeck()
    {
        EnterWaiting();
        FeatureServiceB.RequestTableCommand63();
    }

    public void LayDownMelds()
    {
        if (turnPlayer != MyId)
        {
            Refuse(NotYourTurnText);
            return;
        }
        EnterWaiting();
        var slots = new GroupSlot[HandSlots];
        for (int i = 0; i < HandSlots; i++)
        {
            PlayingCard c = hand[i];
            slots[i] = HasId(c) ? new GroupSlot(c.state, c.code) : new GroupSlot(0, -1);
        }
        FeatureServiceB.RequestGroups(slots);
    }

    // The drawn card joins the first own laid meld it fits; a meld of more
    // than five cards does not fit the search and is skipped.
    public void AddToOwnMeld(int cardId)
    {
        int[] q = FitMeld(laidMelds[OwnSeatIndex], cardId);
        if (q == null)
            return;
        var bytes = new sbyte[q.Length];
        for (int i = 0; i < q.Length; i++)
            bytes[i] = (sbyte)q[i];
        FeatureServiceB.RequestPicks(bytes);
    }

    // The six-entry candidate (a meld's ids and the card, ascending) of the
    // first meld of a list that the card completes, or null; the index of
    // the meld's closing -1 is returned in end.
    static int[] FitMeld(int[] melds, int cardId) { int end; return FitMeld(melds, cardId, out end); }

    static int[] FitMeld(int[] melds, int cardId, out int end)
    {
        var q = new int[SelectLimit + 1];
        int j = 0;
        bool tooLong = false;
        Clear(q);
        for (int i = 0; i < melds.Length; i++)
        {
            if (melds[i] != -1)
            {
                if (j < SelectLimit)
                    q[j++] = melds[i];
                else
                    tooLong = true;
                continue;
            }
            if (j > 0 && !tooLong)
            {
                q[SelectLimit] = cardId;
                if (MeldHand.IsMeld(MeldHand.SortIds(q)))
                {
                    end = i;
                    return q;
                }
            }
            Clear(q);
            j = 0;
            tooLong = false;
        }
        end = -1;
        return null;
    }

    static void Clear(int[] q)
    {
        for (int i = 0; i < q.Length; i++)
            q[i] = -1;
    }

    // ---- replies

    public void StartTurnTimer() { NowTime = NowSeconds; }

    void ShowTakeOrDraw()
    {
        middleCommand = takeCommand;
        rightCommand = drawCommand;
    }

    void ShowLayDown()
    {
        middleCommand = layDownCommand;
        rightCommand = null;
    }

    void ShowPlay()
    {
        middleCommand = TurnCommand;
        rightCommand = null;
    }

    void ShowRoundOver()
    {
        roundOver = true;
        middleCommand = GameCommand3;
        rightCommand = null;
    }

    void ClearCommands() { middleCommand = rightCommand = null; }

    public void OnDeal(int timeLimit, sbyte[] cards, int firstPlayer, int shift)
    {
        ResetSeatStates();
        ResetTable();
        StartTurnTimer();
        turnPlayer = previousPlayer = firstPlayer;
        TurnLimit = timeLimit;
        shiftPlayer = shift;
        GameRunning = true;
        int cx = GameCanvas.halfWidth, cy = GameCanvas.halfViewHeight;
        for (int i = 0; i < HandSlots; i++)
        {
            sbyte id = i < cards.Length ? cards[i] : PlayingCard.Hidden;
            hand[i] = new PlayingCard(id) { x = cx, y = cy, flagB = true };
        }
        SortHand();
        RegroupHand();
        if (firstPlayer != MyId)
            ClearCommands();
        PlaceSeatedPlayers();
        LayoutHand(false);
    }

    public void OnDiscard(int newTurnPlayer, int discarder, int cardId, int slot)
    {
        if (cardId == -1)
        {
            ShowPlay();
            Refuse(DiscardRejectedText);
            return;
        }
        ClearCommands();
        StartTurnTimer();
        int s = IndexOfPlayer(discarder);
        if (s < 0 || s >= Seats)
            return;
        if (newTurnPlayer == MyId)
        {
            int free = FirstEmptyCardSlot(discards[OwnSeatIndex]);
            if (free >= 0 && free < DiscardSlots)
                ShowTakeOrDraw();
            ClearGroups();
            RegroupHand();
        }
        lastDiscardId = cardId;
        turnPlayer = newTurnPlayer;
        previousPlayer = discarder;
        discardSlot[s] = (sbyte)slot;
        var card = new PlayingCard((sbyte)cardId);
        int side = SideOf(s), w = GameCanvas.canvasWidth;
        MapPoint a = discardAnchors[side];
        switch (side)
        {
        case SideTop: card.x = a.x; card.y = -CardHeight / 2; break;
        case SideLeft: card.x = -CardWidth / 2; card.y = a.y; break;
        case SideRight: card.x = w + CardWidth / 2; card.y = a.y; break;
        default: card.x = a.x; card.y = a.y; break;
        }
        if (discarder == MyId)
        {
            int from = SlotOf(cardId);
            if (from >= 0)
            {
                card.x = hand[from].x;
                card.y = hand[from].y;
                RemoveAndClose(from);
            }
            if (cursor >= 0 && cursor < HandSlots && !HasId(hand[cursor]))
                cursor = System.Math.Max(FreeOrFull() - 1, 0);
        }
        discards[s][slot] = card;
        LayoutDiscardRow(s);
        LowerSelectedCards();
        LayoutHand(false);
    }

    int FreeOrFull()
    {
        int n = FirstFreeHandSlot();
        return n < 0 ? HandSlots : n;
    }

    public void OnTurn(int newTurnPlayer, int shift)
    {
        if (IndexOfPlayer(newTurnPlayer) < 0)
            return;
        shiftPlayer = shift;
        if (newTurnPlayer == MyId && turnPlayer != MyId)
        {
            ShowTakeOrDraw();
            LayoutHand(false);
        }
        turnPlayer = newTurnPlayer;
        StartTurnTimer();
    }

    public void OnCardDrawn(int cardId)
    {
        ToRules();
        int slot = rules.InsertDrawnCard();
        if (slot < 0)
            return;
        if (HasId(hand[slot]))
        {
            for (int k = HandSlots - 1; k > slot; k--)
                hand[k] = hand[k - 1];
        }
        hand[slot] = new PlayingCard((sbyte)cardId);
        LayoutHand(false);
        hand[slot].x = GameCanvas.halfWidth;
        hand[slot].y = CountdownY();
        hand[slot].SetTarget(hand[slot].targetX, hand[slot].targetY);
        if (OwnRowHoldsThree())
        {
            if (turnPlayer == MyId)
                ShowLayDown();
        }
        else if (turnPlayer == MyId)
        {
            ShowPlay();
        }
        if (ownMeldsDown)
        {
            AddToOwnMeld(cardId);
            return;
        }
        ClearGroups();
        RegroupHand();
    }

    public void OnTakeDiscard(bool success, int count, int newShiftPlayer, int shiftSlot)
    {
        int t = IndexOfPlayer(turnPlayer);
        if (t < 0 || t >= Seats)
            return;
        int tx = GameCanvas.halfWidth, ty = GameCanvas.halfViewHeight;
        if (success)
        {
            int p = IndexOfPlayer(previousPlayer);
            if (p >= 0 && p < Seats)
            {
                int ps = discardSlot[p];
                PlayingCard taken = discards[p][ps];
                if (taken != null)
                {
                    tx = taken.x;
                    ty = taken.y;
                }
                int r = IndexOfPlayer(shiftPlayer);
                if (r >= 0 && r < Seats)
                {
                    int rs = discardSlot[r];
                    if (p != r)
                    {
                        PlayingCard shifted = discards[r][rs];
                        discards[p][ps] = shifted;
                        if (shifted != null)
                            shifted.SetTarget(tx, ty);
                    }
                    discards[r][rs] = null;
                    discardSlot[r] = (sbyte)shiftSlot;
                }
                else
                {
                    discards[p][ps] = null;
                }
                shiftPlayer = newShiftPlayer;
            }
            if (turnPlayer == MyId)
                TakeIntoHand(count, tx, ty);
            int free = FirstEmptyCardSlot(takenRows[t]);
            if (free >= 0)
            {
                takenRows[t][free] = new PlayingCard((sbyte)lastDiscardId) { x = tx, y = ty };
                LayoutTakenRow(t);
            }
            LowerSelectedCards();
        }
        else if (turnPlayer == MyId)
        {
            Refuse(TakeRefusedText);
            ShowTakeOrDraw();
        }
        if (turnPlayer == MyId || previousPlayer == MyId)
            LayoutHand(false);
        for (int s = 0; s < Seats; s++)
            LayoutDiscardRow(s);
    }

    // The selected cards and the taken one move to the end of the hand as a
    // group of their own.
    void TakeIntoHand(int count, int x, int y)
    {
        takenGroupCount++;
        if (OwnRowHoldsThree())
            ShowLayDown();
        else
            ShowPlay();
        for (int b = count - 1; b >= 0; b--)
        {
            int slot = SlotOf(selectedIds[b]);
            if (slot < 0)
                continue;
            PlayingCard card = hand[slot];
            card.state = (sbyte)takenGroupCount;
            for (int k = slot; k < HandSlots - 1; k++)
                hand[k] = hand[k + 1];
            hand[HandSlots - 1] = Empty();
            int free = FirstFreeHandSlot();
            hand[free] = card;
        }
        int at = FirstFreeHandSlot();
        if (at >= 0)
        {
            var takenCard = new PlayingCard((sbyte)lastDiscardId) { x = x, y = y, state = (sbyte)takenGroupCount };
            hand[at] = takenCard;
            for (int j = 0; j < TakenSlots; j++)
                if (takenCards[j].code == -1)
                {
                    takenCards[j] = takenCard;
                    break;
                }
        }
        ClearGroups();
        RegroupHand();
    }

    public void OnMeldsLaidDown(bool success, int[] ids, bool isRoundOver, int[] values, int player)
    {
        if (!success)
        {
            Refuse(LayDownRefusedText);
            return;
        }
        int s = IndexOfPlayer(player);
        if (s < 0 || s >= Seats)
            return;
        LowerSelectedCards();
        int[] list = laidMelds[s];
        int i = -1;
        for (int k = 0; k < MeldEntries; k++)
            if (list[k] == -1 && (k == 0 || list[k - 1] == -1))
            {
                i = k;
                break;
            }
        if (i < 0)
            i = list[MeldEntries - 1] == -1 ? 1 : 0;
        for (int k = 0; k + i < MeldEntries && k < ids.Length; k++)
            if (ids[k] != -1)
                list[k + i] = ids[k];
        if (player == MyId)
        {
            ownMeldsDown = true;
            for (int k = 0; k < HandSlots; k++)
                if (HasId(hand[k]) && System.Array.IndexOf(ids, (int)hand[k].code) >= 0)
                    RemoveHandCard(k);
            ShowPlay();
            SortHand();
            if (cursor >= 0 && cursor < HandSlots && !HasId(hand[cursor]))
                cursor = System.Math.Max(FreeOrFull() - 1, 0);
            LayoutHand(false);
        }
        if (isRoundOver)
            ShowRoundOver();
    }

    public void OnCardAddedToMeld(bool success, int cardId)
    {
        int t = IndexOfPlayer(turnPlayer);
        if (t < 0 || t >= Seats || !success)
            return;
        if (turnPlayer == MyId)
        {
            for (int i = 0; i < HandSlots && HasId(hand[i]); i++)
                if (hand[i].code == cardId)
                {
                    RemoveHandCard(i);
                    break;
                }
            LayoutHand(false);
        }
        int end;
        if (FitMeld(laidMelds[t], cardId, out end) == null)
            return;
        int[] list = laidMelds[t];
        for (int k = MeldEntries - 1; k > end; k--)
            list[k] = list[k - 1];
        list[end] = cardId;
    }

    public void OnAddToMeldResult(int result) { LayoutHand(false); }

    public void OnResults(int[] points, int[][] revealed)
    {
        int best = 1000;
        for (int s = 0; s < Seats; s++)
        {
            if (points[s] >= 0 && points[s] < best)
            {
                best = points[s];
                winnerSeat = s;
            }
            seatResults[s] = points[s];
        }
        revealedHands = revealed;
        ShowRoundOver();
        for (int s = 0; s < Seats && s < Players.Size(); s++)
        {
            var p = (PlayerCharacter)Players.ElementAt(s);
            if (p == null || p.id == -1 || seatResults[s] == -1)
                continue;
            string label = seatResults[s] == -2 ? SpecialLabel : s == winnerSeat ? WinnerLabel : LoserLabel;
            ShowPlayerText(p.id, label);
            p.ReadyFlag = 0;
        }
        if (GameSetup.player != null)
            GameSetup.player.ReadyFlag = 0;
        LayoutHand(false);
    }

    public void OnInstantWin(int winner)
    {
        ShowRoundOver();
        ShowPlayerText(winner, InstantWinLabel);
        ShowPlayerText(previousPlayer, LosingLabel);
    }

    public void OnPlayerWins()
    {
        ShowRoundOver();
        if (!GameOver && OwnSeat >= 0 && OwnSeat < Players.Size())
        {
            var p = (PlayerCharacter)Players.ElementAt(OwnSeat);
            if (p != null)
                ShowPlayerText(p.id, WinnerLabel);
        }
        GameRunning = true;
    }

    public void RestoreTable(int timeLimit, int newTurnPlayer, int newPreviousPlayer, int[][] discardIds,
                             int[][] takenIds, int shift)
    {
        ResetTable();
        GameOver = true;
        StartTurnTimer();
        for (int s = 0; s < Seats; s++)
        {
            int side = SideOf(s);
            for (int k = 0; k < DiscardSlots; k++)
                if (discardIds[s][k] != -1)
                    discards[s][k] = Placed(discardIds[s][k], RowPlace(discardAnchors[side], side, DiscardSlots, k, meldSpacing));
            int formula = side == SideTop ? SideTop : SideLeft;
            for (int k = 0; k < TakenSlots; k++)
                if (takenIds[s][k] != -1)
                    takenRows[s][k] = Placed(takenIds[s][k], RowPlace(rowAnchors[side], formula, TakenSlots, k, meldSpacing));
        }
        TurnLimit = timeLimit;
        turnPlayer = newTurnPlayer;
        previousPlayer = newPreviousPlayer;
        shiftPlayer = shift;
        GameRunning = true;
        int own = OwnSeatIndex;
        discards[own] = new PlayingCard[DiscardSlots];
        takenRows[own] = new PlayingCard[TakenSlots];
        for (int k = 0; k < MeldEntries; k++)
            laidMelds[own][k] = -1;
        for (int k = 0; k < RevealEntries; k++)
            revealedHands[own][k] = -1;
        handSpacing = System.Math.Min((GameCanvas.canvasWidth - CardWidth / 2) / HandSlots, 2 * (CardWidth / 3));
    }

    static PlayingCard Placed(int id, MapPoint at)
    {
        var card = new PlayingCard((sbyte)id) { x = at.x, y = at.y };
        card.SetTarget(at.x, at.y);
        return card;
    }

    // ---- lifecycle

    public override void EnterTable(sbyte room, sbyte table, int hostId, int bet,
                                    System.Collections.Generic.List<PlayerCharacter> players)
    {
        base.EnterTable(room, table, hostId, bet, players);
        if (GameSetup.player != null)
            SetPlayerReady(GameSetup.player.id, false);
        ReadyCooldown = 0;
    }

    public override void EndGame()
    {
        roundOver = false;
        ResetGame();
    }

    public override void ResetGame()
    {
        ResetTable();
        base.ResetGame();
    }

    public override void Tick()
    {
        base.Tick();
        if (!GameRunning && !GameOver)
        {
            UpdateSoftKeys();
            return;
        }
        if (!dragging)
            for (int i = HandSlots - 1; i >= 0; i--)
                if (hand[i] != null && hand[i].Step() == -1)
                    hand[i].flagB = false;
        for (int s = 0; s < Seats; s++)
        {
            foreach (PlayingCard c in discards[s])
                if (c != null)
                    c.Step();
            foreach (PlayingCard c in takenRows[s])
                if (c != null)
                    c.Step();
        }
        CheckTurnTimer();
    }

    public void CheckTurnTimer()
    {
        DeadlineTime = NowSeconds - NowTime;
        if (TurnLimit - DeadlineTime >= 0)
            return;
        if (middleCommand == takeCommand && rightCommand == drawCommand)
        {
            DrawFromDeck();
            ClearCommands();
        }
        else if (middleCommand == TurnCommand)
        {
            int choice = 0;
            for (int i = 1; i < HandSlots; i++)
                if (HasId(hand[i]) && hand[i].state == 0 && hand[i].code > hand[choice].code)
                    choice = i;
            ClearCommands();
            if (HasId(hand[choice]))
                Discard(hand[choice].code);
        }
        else if (middleCommand == layDownCommand)
        {
            middleCommand = null;
            LayDownMelds();
        }
    }

    // ---- painting

    public override void Paint(Graphics2D g)
    {
        PaintContent(g);
        base.Paint(g);
    }

    public override void PaintContent(Graphics2D g)
    {
        base.PaintContent(g);
        MeldPainter.Paint(this, g);
    }

    public int CountdownY()
    {
        GameFont font = GameCanvas.fontLarge;
        int fh = font != null ? font.Height() : 0;
        return discardAnchors[0].y + (discardAnchors[2].y - discardAnchors[0].y) / 2 - fh / 2;
    }

    public static string Balance(PlayerCharacter p)
    {
        return p.GetShownAmount().ToString(CultureInfo.InvariantCulture) + BalanceJoin +
               TextTables.Role(MapScreen.AltAmountMode ? TextTables.UnitWordB : TextTables.UnitWordA);
    }
}
