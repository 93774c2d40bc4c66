// One table of the four-seat shedding card game: thirteen cards each, plays
// that must beat the table's combination or a pass, a new trick when all
// others passed, the first to empty the hand wins. The own hand lies along
// the bottom, sorted, reordered by dragging, cards selected by tapping. The
// server deals, checks and settles; the card game's handler calls the
// reply operations. A card's flagA marks it selected, flagB while it is
// still being dealt.
using System.Globalization;

public class SheddingTableScreen : ExtendedViewBase
{
    public const sbyte PassId = 7, PassConfirmId = 0;
    public const int HandSize = 13, RaisedBy = 15;
    // The gap kept between the hand and the screen's sides.
    public static int HandMargin { get { return 4 * ViewRoot.Scale; } }

    public static SheddingTableScreen Instance;
    public static int HandCardWidth = 72, HandCardHeight = 97;

    public ListWrapper TrickCards = new ListWrapper();
    public sbyte[] TrickIds = new sbyte[0];
    public ListWrapper RevealedCards = new ListWrapper();
    public sbyte[] SelectedIds = new sbyte[0];
    public ListWrapper Hand = new ListWrapper();
    public Command PassCommand;
    public sbyte TrickType = HandRules.Invalid, SelectionType = HandRules.Invalid;
    public bool TrickMoving;
    public int HandLeft, HandY;
    public bool Touched;
    public int DragOffsetX, DragOffsetY, DragIndex = -1;
    public bool MustPlayLowest;
    public bool FirstGame = true;

    public static SheddingTableScreen GetInstance() { return Instance ?? (Instance = new SheddingTableScreen()); }
    public static SheddingTableScreen Existing() { return Instance; }
    // The screen's own singleton; the table statics are the base's.
    public static new void ResetStatics() { Instance = null; }

    public SheddingTableScreen()
    {
        PassCommand = new Command(TextTables.Role(TextTables.SheddingPassCaption), PassId);
        HandY = HandLine();
        SetCardSize();
    }

    static int S { get { return ViewRoot.Scale; } }
    static int MyId { get { return GameSetup.player.id; } }
    static long Now { get { return GameCanvas.CurrentTimeMillis(); } }

    static int HandLine() { return GameCanvas.canvasHeight - ViewBase.HeaderHeight - S * 17; }

    static void SetCardSize()
    {
        if (S == 2)
        {
            HandCardWidth = 144;
            HandCardHeight = 194;
        }
        else if (GameCanvas.canvasWidth >= 200)
        {
            HandCardWidth = 72;
            HandCardHeight = 97;
        }
        else
        {
            HandCardWidth = 26;
            HandCardHeight = 32;
        }
    }

    PlayingCard HandCard(int i) { return (PlayingCard)Hand.ElementAt(i); }

    public override void LayoutTable()
    {
        base.LayoutTable();
        HandY = HandLine();
        if (GameRunning)
            LayoutHand(false);
        TrickCards = new ListWrapper();
    }

    public override void ResetGame()
    {
        TrickCards = new ListWrapper();
        TrickType = HandRules.Invalid;
        TrickIds = new sbyte[0];
        Reserved2 = -1;
        SelectedIds = new sbyte[0];
        SelectionType = HandRules.Invalid;
        Reserved1 = -1;
        RevealedCards = new ListWrapper();
        base.ResetGame();
    }

    public override void EndGame() { ResetGame(); }

    // ---- the hand

    public void LayoutHand(bool snap)
    {
        int w = GameCanvas.canvasWidth, n = Hand.Size();
        if (!snap && n > 0)
        {
            CardSpacing = (w - HandCardWidth / 2) / n;
            if (CardSpacing > 2 * (HandCardWidth / 3))
                CardSpacing = 2 * (HandCardWidth / 3);
            // That step lays a full hand edge to edge on a small screen: it
            // is narrowed so that the last card ends inside the margin.
            int fits = n > 1 ? (w - 2 * HandMargin - HandCardWidth) / (n - 1) : CardSpacing;
            if (CardSpacing > fits)
                CardSpacing = System.Math.Max(fits, 1);
            HandLeft = ((w - (CardSpacing * n + HandCardWidth - CardSpacing)) >> 1) + HandCardWidth / 2;
            if (HandLeft < HandCardWidth / 2)
                HandLeft = HandCardWidth / 2;
        }
        for (int i = 0; i < n; i++)
        {
            PlayingCard card = HandCard(i);
            card.SetTarget(HandLeft + i * CardSpacing, HandY - (card.flagA ? S * RaisedBy : 0));
            if (snap)
            {
                card.x = card.targetX;
                card.y = card.targetY;
            }
        }
    }

    public void SetCursorSelected(bool selected)
    {
        if (Reserved2 >= 0 && Reserved2 < Hand.Size())
            HandCard(Reserved2).flagA = selected;
        int count = 0;
        for (int i = 0; i < Hand.Size(); i++)
            if (HandCard(i).flagA)
                count++;
        var ids = new sbyte[count];
        for (int i = 0, k = 0; i < Hand.Size(); i++)
            if (HandCard(i).flagA)
                ids[k++] = HandCard(i).code;
        HandRules.SortCodes(ids);
        SelectedIds = ids;
        SelectionType = HandRules.Classify(ids);
        LayoutHand(false);
    }

    // The contents move, the slots keep their targets: the cards between
    // slide over by one and the moved card lands where it was dropped.
    public void MoveCard(int from, int to)
    {
        if (from == to || from < 0 || to < 0 || from >= Hand.Size() || to >= Hand.Size())
            return;
        var saved = new PlayingCard(0);
        PlayingCard moved = HandCard(from);
        saved.CopyFrom(moved);
        int droppedX = moved.x, droppedY = moved.y;
        int step = from < to ? 1 : -1;
        for (int i = from; i != to; i += step)
        {
            PlayingCard slot = HandCard(i), next = HandCard(i + step);
            slot.CopyFrom(next);
            slot.x = next.x;
            slot.y = next.y;
        }
        PlayingCard landing = HandCard(to);
        landing.CopyFrom(saved);
        landing.x = droppedX;
        landing.y = droppedY;
    }

    public override void Update()
    {
        base.Update();
        int s = S;
        if (GameCanvas.pointerPressedNow)
        {
            DragIndex = -1;
            if (GameRunning)
            {
                for (int i = Hand.Size() - 1; i >= 0; i--)
                {
                    if (!HandCard(i).HitTest())
                        continue;
                    DragIndex = i;
                    Touched = true;
                    DragOffsetX = GameCanvas.pointerX - HandCard(i).x;
                    DragOffsetY = GameCanvas.pointerY - HandCard(i).y;
                    break;
                }
            }
            GameCanvas.pointerPressedNow = false;
        }
        int dx = GameCanvas.pointerX - GameCanvas.pressX, dy = GameCanvas.pointerY - GameCanvas.pressY;
        if (Touched && GameCanvas.pointerDown && DragIndex >= 0 && System.Math.Abs(dx) > s * 5 &&
            System.Math.Abs(dy) > s * 5)
        {
            HandCard(DragIndex).x = GameCanvas.pointerX - DragOffsetX;
            HandCard(DragIndex).y = GameCanvas.pointerY - DragOffsetY;
        }
        if (!Touched || !GameCanvas.pointerReleasedNow)
            return;
        if (DragIndex >= 0 && DragIndex < Hand.Size())
        {
            if (System.Math.Abs(dx) < s * 10 && System.Math.Abs(dy) < s * 10)
            {
                Reserved2 = DragIndex;
                SetCursorSelected(!HandCard(DragIndex).flagA);
            }
            else
            {
                for (int i = Hand.Size() - 1; i >= 0; i--)
                {
                    if (i == DragIndex || !HandCard(i).HitTest())
                        continue;
                    HandCard(DragIndex).x = GameCanvas.pointerX - DragOffsetX;
                    HandCard(DragIndex).y = GameCanvas.pointerY - DragOffsetY;
                    MoveCard(DragIndex, i);
                    break;
                }
            }
        }
        DragIndex = -1;
        Touched = false;
        GameCanvas.pointerReleasedNow = false;
    }

    // ---- playing and passing

    public override void OnTurnCommand() { PlaySelection(); }

    public void PlaySelection()
    {
        if (MustPlayLowest)
        {
            if (System.Array.IndexOf(SelectedIds, (sbyte)0) < 0)
            {
                ShowBubble(TextTables.Role(TextTables.SheddingLowestText), ChatBubbleKind, MyId);
                return;
            }
            MustPlayLowest = false;
        }
        if (TrickCards.Size() > 0 && !HandRules.CanBeat(SelectedIds, SelectionType, TrickIds, TrickType))
        {
            ShowBubble(TextTables.Role(TextTables.SheddingCannotBeatText), ChatBubbleKind, MyId);
            return;
        }
        FeatureServiceB.RequestMove(Room, Table, SelectedIds);
        Reserved1 = -1;
        rightCommand = null;
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == PassId)
            GameCanvas.ShowConfirmWithIdListener(TextTables.Role(TextTables.SheddingPassQuestion), PassConfirmId, this);
        else
            base.OnCommandId(id);
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        if (id == PassConfirmId)
            Pass();
        else
            base.OnListenerCommand(id, subId);
    }

    public void Pass()
    {
        Reserved1 = -1;
        MustPlayLowest = false;
        FeatureServiceB.RequestTableCommand49();
        GameCanvas.EndWaiting();
    }

    // ---- the server's replies

    public void StartGame(int first, int seconds, ListWrapper hand)
    {
        ResetSeatStates();
        GameRunning = true;
        MustPlayLowest = false;
        var cards = new sbyte[hand.Size()];
        for (int i = 0; i < cards.Length; i++)
            cards[i] = ((PlayingCard)hand.ElementAt(i)).code;
        if (FirstGame && first == MyId && System.Array.IndexOf(cards, (sbyte)0) >= 0)
            MustPlayLowest = true;
        RevealedCards = new ListWrapper();
        TrickCards = new ListWrapper();
        TrickType = HandRules.Invalid;
        TrickIds = new sbyte[0];
        GameFlag = false;
        HandRules.SortCodes(cards);
        Hand = new ListWrapper();
        int cx = GameCanvas.halfWidth, cy = (GameCanvas.canvasHeight + GameCanvas.viewTop) / 2;
        foreach (sbyte code in cards)
        {
            var card = new PlayingCard(code) { x = cx, y = cy, flagB = true };
            Hand.AddElement(card);
        }
        TurnLimit = seconds;
        DeadlineTime = Now + seconds * 1000L;
        if (first == MyId)
            rightCommand = PassCommand;
        PlayerCharacter starter = FindPlayer(first);
        if (starter != null)
            ShowBubble(starter.name + TextTables.Role(TextTables.SheddingStartsText), 20, first);
        Reserved2 = 2;
        Reserved1 = first;
        PlaceSeatedPlayers();
        SelectedIds = new sbyte[0];
        SelectionType = HandRules.Invalid;
        LayoutHand(false);
    }

    void SetTurnKeys()
    {
        if (Reserved1 == MyId)
            rightCommand = SelectedIds.Length > 0 ? TurnCommand : PassCommand;
        else
            rightCommand = null;
    }

    public void OnCardsPlayed(int player, sbyte[] ids, int next)
    {
        MustPlayLowest = false;
        if (player != -1)
        {
            int seat = IndexOfPlayer(player);
            ShowPlayedCards(ids, seat >= 0 && seat < SeatSide.Length ? SeatSide[seat] : SideTop);
        }
        if (player == MyId)
        {
            for (int i = Hand.Size() - 1; i >= 0; i--)
                if (System.Array.IndexOf(ids, HandCard(i).code) >= 0)
                    Hand.RemoveElementAt(i);
            Reserved2 = 0;
            SelectedIds = new sbyte[0];
            SelectionType = HandRules.Invalid;
            LayoutHand(false);
        }
        Reserved1 = next;
        SetTurnKeys();
        if (TurnLimit == 0)
            TurnLimit = 30;
        DeadlineTime = Now + TurnLimit * 1000L;
    }

    public void ShowPlayedCards(sbyte[] ids, int side)
    {
        int w = GameCanvas.canvasWidth, h = GameCanvas.canvasHeight, t = GameCanvas.viewTop;
        int cx = GameCanvas.halfWidth, cy = GameCanvas.halfViewHeight, s = S;
        int sx, sy;
        switch (side)
        {
        case SideTop: sx = cx; sy = -27; break;
        case SideLeft: sx = -10; sy = (h + t) / 2 - 20; break;
        case SideRight: sx = w + 10; sy = (h + t) / 2 - 20; break;
        default:
            sx = cx;
            sy = h + t - 20;
            for (int i = 0; i < Hand.Size(); i++)
                if (System.Array.IndexOf(ids, HandCard(i).code) >= 0)
                {
                    sx = HandCard(i).x;
                    sy = HandCard(i).y;
                    break;
                }
            break;
        }
        int count = ids.Length;
        int x0 = cx + GameMath.Random(20), y0 = cy - s * 20 + GameMath.Random(25) + (w < 150 ? 20 : 0);
        int d = count > 0 ? (w - 60) / count + 1 : 1;
        if (d > 12)
            d = 12;
        int u = ((d * count) >> 1) + 6;
        TrickMoving = true;
        TrickCards = new ListWrapper();
        TrickIds = ids;
        for (int i = 0; i < count; i++)
        {
            var card = new PlayingCard(ids[i]) { x = sx + i * CardSpacing, y = sy };
            card.SetTarget(x0 - u, y0);
            TrickCards.AddElement(card);
            u -= d * s;
        }
        var sorted = (sbyte[])ids.Clone();
        HandRules.SortCodes(sorted);
        TrickType = HandRules.Classify(sorted);
    }

    public void OnPass(int player, int next, bool newTrick)
    {
        PlayerCharacter p = FindPlayer(player);
        string text = p != null && string.IsNullOrEmpty(p.name) ? TextTables.Role(TextTables.MenuLeave)
                                                                 : TextTables.Role(TextTables.SheddingPassCaption);
        ShowBubble(text, 60, player);
        Reserved1 = next;
        if (newTrick)
        {
            TrickCards = new ListWrapper();
            TrickType = HandRules.Invalid;
            TrickIds = new sbyte[0];
        }
        SetTurnKeys();
        DeadlineTime = Now + TurnLimit * 1000L;
    }

    public void RevealHand(int player, sbyte[] ids)
    {
        var sorted = (sbyte[])ids.Clone();
        HandRules.SortCodes(sorted);
        RevealedCards = new ListWrapper();
        foreach (sbyte id in sorted)
            RevealedCards.AddElement(new PlayingCard(id));
        // Only the own hand, shown in the middle now, leaves the bottom row:
        // another player's reveal keeps the own cards on the table until
        // the table is reset or dealt again.
        if (player == MyId && FindPlayer(player) != null)
            Hand.RemoveAllElements();
    }

    public void ApplyResult(int player, int place, int money, int experience)
    {
        PlayerCharacter p = FindPlayer(player);
        if (p != null)
        {
            p.ReadyFlag = 0;
            int total = p.Experience + experience;
            p.SetLevelFromExperience(total < 0 ? 0 : total);
            p.SetShownAmount(p.GetShownAmount() + money);
            if (player == MyId && p != GameSetup.player)
                GameSetup.player.SetShownAmount(p.GetShownAmount());
        }
        ShowPlayerText(player, TextTables.Role(TextTables.SheddingPlaceText) +
                                   (place + 1).ToString(CultureInfo.InvariantCulture));
    }

    public void OnTurnMessage(string text)
    {
        ShowBubble(text ?? "", 100, MyId);
        Reserved1 = MyId;
    }

    // ---- the tick

    public override void Tick()
    {
        base.Tick();
        if (GameRunning)
        {
            for (int i = Hand.Size() - 1; i >= 0; i--)
            {
                PlayingCard card = HandCard(i);
                int result = card.Step();
                if (result == 3)
                    break;
                if (result <= 0)
                    card.flagB = false;
            }
        }
        if (DeadlineTime != 0)
        {
            NowTime = Now;
            if (NowTime >= DeadlineTime)
            {
                if (Reserved1 == MyId)
                {
                    FeatureServiceB.RequestTableCommand49();
                    Reserved1 = -1;
                }
                DeadlineTime = 0;
            }
        }
        if (!GameRunning && !GameOver)
        {
            UpdateSoftKeys();
            rightCommand = null;
            return;
        }
        if (GameFlag)
        {
            leftCommand = null;
            middleCommand = GameCommand3;
            rightCommand = null;
        }
        else if (Reserved1 == MyId)
        {
            rightCommand = PassCommand;
            middleCommand = SelectedIds.Length > 0 && SelectionType != HandRules.Invalid ? TurnCommand : null;
        }
        else
        {
            middleCommand = rightCommand = null;
        }
        bool moving = false;
        for (int i = 0; i < TrickCards.Size(); i++)
            if (((PlayingCard)TrickCards.ElementAt(i)).Step() > 0)
                moving = true;
        if (!moving)
            TrickMoving = false;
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
        SheddingPainter.Paint(this, g);
    }
}
