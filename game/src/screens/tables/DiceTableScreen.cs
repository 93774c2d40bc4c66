// One table of the dice betting game: six symbol cells in three columns and
// two rows, three dice, up to five seats with a host who takes no bets.
// In a timed betting turn each other player puts up to six units on the
// cells; in a later turn each player may move one stake; the server rolls
// and pays. Players can throw items at each other. The server drives it all
// through the table games' handler; the pieces and painting are in
// DicePieces.cs.
using System.Globalization;

public class DiceTableScreen : ExtendedViewBase
{
    public const sbyte FinishId = 7, CancelId = 8, ConfirmId = 9;
    public const int CellCount = 6, MaxSeats = 5, MaxUnits = 6, DiceCount = 3;

    public static DiceTableScreen Instance;
    public static int CellWidth = 48, CellHeight = 48, ChipFrameWidth = 23, ChipFrameHeight = 23;
    public static MapPoint[] DiceSeatPoints = new MapPoint[MaxSeats];
    public static GameImage CursorImage;

    public ListWrapper BetMarkers = new ListWrapper();
    public ListWrapper StakeChips = new ListWrapper();
    public ListWrapper SeatOrder = new ListWrapper();
    public ListWrapper Dice = new ListWrapper();
    public ListWrapper Cells = new ListWrapper();
    public Command FinishCommand, CancelCommand, ConfirmCommand;
    public bool[] SeatSubmitted = new bool[CellCount];
    public sbyte[][] SeatStakes = new sbyte[MaxSeats][];
    public sbyte[] DiceValues = new sbyte[DiceCount];
    public int[] Payouts;
    public ListWrapper FlyingItems = new ListWrapper();
    public int GridX, GridY;
    public sbyte MoveFrom = -1, MoveTo = -1, SelectedCell;
    public sbyte MovedFromCell, MovedToCell, ActingSeat;
    public sbyte BetCount, TurnLength, BannerFrames, Phase;
    public bool MovePhase, MovePending, ShowBanner, DiceRevealed, InputLocked, MoveSent;

    public static DiceTableScreen GetInstance() { return Instance ?? (Instance = new DiceTableScreen()); }
    public static DiceTableScreen Existing() { return Instance; }
    // The screen's own singleton; the table statics are the base's.
    public static new void ResetStatics() { Instance = null; }

    public DiceTableScreen()
    {
        for (int i = 0; i < MaxSeats; i++)
            SeatStakes[i] = new sbyte[CellCount];
        ClearTableArrays();
        Payouts = null;
        LayoutTable();
        FinishCommand = new Command(TextTables.Role(TextTables.DiceConfirmCaption), FinishId);
        CancelCommand = new Command(TextTables.Role(TextTables.DiceAgainCaption), CancelId);
        ConfirmCommand = new Command(TextTables.Role(TextTables.DiceConfirmCaption), ConfirmId);
        if (GameCanvas.canvasWidth > 200)
        {
            int s = ViewRoot.Scale == 2 ? 2 : 1;
            CellWidth = CellHeight = 48 * s;
            ChipFrameWidth = ChipFrameHeight = 23;
        }
        LayoutCells();
    }

    static int S { get { return ViewRoot.Scale; } }
    static int MyId { get { return GameSetup.player.id; } }
    static long NowSeconds { get { return GameCanvas.CurrentTimeSeconds(); } }

    // The own player's seat as the list stands now (the base's OwnSeat is
    // the seat found on entering the table).
    public int OwnSeatNow { get { return IndexOfPlayer(MyId); } }
    public bool IsHost { get { return MyId == HostId; } }

    public static bool IsSeat(int seat) { return seat >= 0 && seat < MaxSeats; }
    public static bool IsCell(int cell) { return cell >= 0 && cell < CellCount; }

    public void ClearTableArrays()
    {
        for (int i = 0; i < DiceCount; i++)
            DiceValues[i] = -1;
        for (int i = 0; i < SeatSubmitted.Length; i++)
            SeatSubmitted[i] = false;
        foreach (sbyte[] stakes in SeatStakes)
            System.Array.Clear(stakes, 0, stakes.Length);
    }

    public void LayoutCells()
    {
        Cells.RemoveAllElements();
        GridX = GameCanvas.canvasWidth / 2 - CellWidth - CellWidth / 2 - 10;
        GridY = GameCanvas.canvasHeight / 2 - CellHeight - 12;
        for (int i = 0; i < CellCount; i++)
            Cells.AddElement(new BetCell(i, GridX + (i % 3) * (CellWidth + 10), GridY + (i / 3) * (CellHeight + 8)));
    }

    public BetCell CellAt(int i) { return (BetCell)Cells.ElementAt(i); }

    // The seat points first: the base's layout seats the players on them
    // while a game runs (or a game over at another table left its flags
    // up), even from the base constructor.
    public override void LayoutTable()
    {
        int s = S, w = GameCanvas.canvasWidth, hw = GameCanvas.halfWidth, hh = GameCanvas.halfViewHeight;
        int full = (int)ScreenScale.designHeight > 0 ? (int)ScreenScale.designHeight : GameCanvas.canvasHeight;
        DiceSeatPoints = new[] {
            new MapPoint(20 * s, 30 * s + 50, 4 | 2), new MapPoint(20 * s, hh + 60, 4 | 2),
            new MapPoint(hw, full - GameCanvas.bottomInputHeight - 10, 32 | 1), new MapPoint(w - 14 * s, hh + 60, 8 | 2),
            new MapPoint(w - 14 * s, 30 * s + 50, 8 | 2),
        };
        base.LayoutTable();
    }

    public override void PlaceSeatedPlayers()
    {
        for (int i = 0; i < SeatCount && i < Players.Size(); i++)
        {
            var p = (PlayerCharacter)Players.ElementAt(i);
            if (p == null || p.id == -1)
                continue;
            int side = i < SeatSide.Length ? SeatSide[i] : 0;
            MapPoint at = side >= 0 && side < DiceSeatPoints.Length ? DiceSeatPoints[side] : new MapPoint();
            p.SeatOffset = 0;
            p.SetActionState(Actor.StateIdle);
            p.X = p.TargetX = at.x;
            p.Y = p.TargetY = at.y;
            p.Facing = side >= 2 ? Actor.FacingLeft : Actor.FacingRight;
        }
    }

    public override void Show()
    {
        LayoutTable();
        base.Show();
    }

    // ---- cell actions

    public override void OnTurnCommand() { CellAction(); }

    void CellAction()
    {
        if (!MovePhase)
        {
            int own = OwnSeatNow;
            if (own >= 0 && own < SeatSubmitted.Length && !SeatSubmitted[own])
            {
                if (BetCount < MaxUnits)
                    AddBet();
                BetCount += 1;
            }
            return;
        }
        if (MoveTo != -1)
            return;
        if (MoveFrom == -1)
        {
            if (SelectedCell < StakeChips.Size() && ((StakeChip)StakeChips.ElementAt(SelectedCell)).Amount > 0)
            {
                MoveFrom = SelectedCell;
                if (middleCommand != null)
                    middleCommand.caption = TextTables.Role(TextTables.DicePickTargetCaption);
                rightCommand = ConfirmCommand;
                ConfirmCommand.caption = TextTables.Role(TextTables.DiceUndoCaption);
            }
            return;
        }
        MoveTo = SelectedCell;
        SendMove();
    }

    void AddBet()
    {
        if (!IsCell(SelectedCell))
            return;
        CellAt(SelectedCell).Units += 1;
        DicePieces.BuildBetMarkers(this);
    }

    int[] CellUnits()
    {
        var units = new int[CellCount];
        for (int i = 0; i < CellCount; i++)
            units[i] = CellAt(i).Units;
        return units;
    }

    void SubmitBets()
    {
        RefreshView(this);
        InputLocked = true;
        int[] units = CellUnits();
        FeatureServiceB.RequestMoveCounts(units);
        for (int i = 0; i < CellCount; i++)
            CellAt(i).Units = 0;
        BetMarkers.RemoveAllElements();
    }

    void SendMove()
    {
        if (MovePending)
            return;
        InputLocked = true;
        FeatureServiceB.RequestFour(Room, Table, MoveFrom, MoveTo);
        GameOver = true;
        Reserved1 = -1;
        MoveSent = true;
    }

    void FinishMoves()
    {
        RefreshView(this);
        GameOver = true;
        FeatureServiceB.RequestCommand49();
    }

    void ConfirmOrUndo()
    {
        int own = OwnSeatNow;
        if (!MovePhase && own >= 0 && own < SeatSubmitted.Length && !SeatSubmitted[own])
        {
            Phase = 1;
            SubmitBets();
        }
        else if (MovePhase && MoveFrom != -1)
        {
            MoveFrom = -1;
            if (middleCommand != null)
                middleCommand.caption = TextTables.Role(TextTables.DiceMoveCaption);
            rightCommand = FinishCommand;
        }
    }

    void CancelGame()
    {
        EndGame();
        FlyingItems.RemoveAllElements();
        GameFlag = GameRunning = GameOver = false;
        Reserved1 = -1;
        Payouts = null;
        BetMarkers.RemoveAllElements();
        StakeChips.RemoveAllElements();
        MoveFrom = MoveTo = -1;
    }

    public override void ResetGame()
    {
        MoveFrom = MoveTo = -1;
        MovedFromCell = MovedToCell = ActingSeat = 0;
        MovePhase = MovePending = ShowBanner = InputLocked = DiceRevealed = MoveSent = false;
        BannerFrames = BetCount = 0;
        BetMarkers.RemoveAllElements();
        StakeChips.RemoveAllElements();
        Dice.RemoveAllElements();
        GameRunning = GameOver = false;
        Reserved1 = -1;
        Phase = 0;
        ClearTableArrays();
        for (int i = 0; i < Cells.Size(); i++)
            CellAt(i).Units = 0;
    }

    public override void OnReady()
    {
        base.OnReady();
        if (!GameRunning && !GameOver)
            ResetGame();
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == FinishId)
            FinishMoves();
        else if (id == CancelId)
            CancelGame();
        else if (id == ConfirmId)
            ConfirmOrUndo();
        base.OnCommandId(id);
    }

    void SetBettingCommands()
    {
        middleCommand = TurnCommand;
        TurnCommand.caption = TextTables.Role(TextTables.DiceBetCaption);
        rightCommand = ConfirmCommand;
        ConfirmCommand.caption = TextTables.Role(TextTables.DiceConfirmCaption);
    }

    void SetMoveCommands()
    {
        middleCommand = TurnCommand;
        TurnCommand.caption = TextTables.Role(TextTables.DiceMoveCaption);
        rightCommand = FinishCommand;
    }

    // ---- the server's replies (the handler checks seats, cells and faces)

    public void OnGameStart(int seconds)
    {
        ResetSeatStates();
        GameCanvas.EndWaiting();
        ResetGame();
        ClearPlayerMarks();
        RebuildSeatOrder();
        PlaceSeatedPlayers();
        if (!IsHost)
        {
            SetBettingCommands();
        }
        else
        {
            middleCommand = null;
            rightCommand = null;
        }
        GameFlag = false;
        GameRunning = true;
        TurnLimit = seconds;
        NowTime = NowSeconds;
    }

    public void OnBettingOpen()
    {
        SetBettingCommands();
        InputLocked = false;
    }

    public void OnSeatStakes(int seat, sbyte[] stakes)
    {
        System.Array.Copy(stakes, SeatStakes[seat], CellCount);
        ActingSeat = (sbyte)seat;
        SeatSubmitted[seat] = true;
        DicePieces.BuildStakeChips(this);
    }

    public void OnBettingClosed(int seconds, sbyte[][] stakes)
    {
        TurnLength = (sbyte)seconds;
        for (int i = 0; i < stakes.Length && i < MaxSeats; i++)
            System.Array.Copy(stakes[i], SeatStakes[i], CellCount);
        GameRunning = false;
        GameOver = true;
        RebuildSeatOrder();
        PlaceSeatedPlayers();
        DicePieces.BuildStakeChips(this);
        middleCommand = WaitingCommand;
    }

    public void OnTurnStart(int seat)
    {
        int own = OwnSeatNow;
        if (seat == own)
        {
            SeatSubmitted[own] = false;
            MovePhase = true;
            rightCommand = null;
            Phase = 2;
            InputLocked = false;
        }
        var p = seat < Players.Size() ? (PlayerCharacter)Players.ElementAt(seat) : null;
        Reserved1 = p != null ? p.id : -1;
        TurnLimit = TurnLength;
        NowTime = NowSeconds;
        ShowBanner = true;
        if (!IsHost && seat == own)
            SetMoveCommands();
    }

    public void OnStakeMoved(int seat, int from, int to, int amount)
    {
        if (from == to || amount <= 0)
            return;
        SeatStakes[seat][to] = (sbyte)amount;
        ActingSeat = (sbyte)seat;
        MovedFromCell = (sbyte)from;
        MovedToCell = (sbyte)to;
        MovePending = true;
        Phase = 3;
    }

    public void OnAutoBet(sbyte[] values)
    {
        System.Array.Copy(values, DiceValues, DiceCount);
        var units = new int[CellCount];
        units[values[0]] = MaxUnits;
        FeatureServiceB.RequestMoveCounts(units);
        DicePieces.CreateDice(this);
    }

    public void OnResults(int[] payouts)
    {
        Payouts = payouts;
        DiceRevealed = true;
        MoveSent = false;
        GameFlag = true;
        rightCommand = null;
        ShowBanner = false;
        BannerFrames = 0;
        middleCommand = CancelCommand;
        for (int i = 0; i < MaxSeats && i < Players.Size() && i < payouts.Length; i++)
        {
            var p = (PlayerCharacter)Players.ElementAt(i);
            if (p == null || p.id == -1)
                continue;
            ShowPlayerText(p.id, payouts[i].ToString(CultureInfo.InvariantCulture));
            p.SetShownAmount(p.GetShownAmount() + payouts[i]);
        }
    }

    public void ThrowItem(int from, int to, int item) { DicePieces.LaunchItem(this, from, to, item); }

    // The seat indices (decimal) of every seat but the host's.
    public void RebuildSeatOrder()
    {
        SeatOrder.RemoveAllElements();
        for (int i = 0; i < Players.Size(); i++)
        {
            var p = (PlayerCharacter)Players.ElementAt(i);
            if (p == null || p.id != HostId)
                SeatOrder.AddElement(i.ToString(CultureInfo.InvariantCulture));
        }
    }

    public static int FindSeatPosition(ListWrapper list, int seat)
    {
        string text = seat.ToString(CultureInfo.InvariantCulture);
        for (int i = 0; i < list.Size(); i++)
            if ((string)list.ElementAt(i) == text)
                return i;
        return -1;
    }

    // ---- the step and touch

    void CheckTurnTimer()
    {
        DeadlineTime = NowSeconds - NowTime;
        if (!GameRunning || GameFlag || GameOver)
            return;
        long remaining = TurnLimit - DeadlineTime;
        if (remaining >= 0)
            return;
        InputLocked = true;
        if (IsHost)
            return;
        if (Phase == 0)
        {
            Phase = 1;
            SubmitBets();
        }
        else if (Phase == 2)
        {
            Phase = 3;
            FinishMoves();
        }
    }

    public override void Tick()
    {
        base.Tick();
        if (!GameRunning && !GameOver)
        {
            UpdateSoftKeys();
            return;
        }
        CheckTurnTimer();
        DicePieces.StepChips(this);
        for (int i = 0; i < Dice.Size(); i++)
        {
            var die = (RollingDie)Dice.ElementAt(i);
            if (DiceRevealed && i < DiceCount && DiceValues[i] >= 0)
            {
                die.Value = DiceValues[i];
                die.Revealed = true;
            }
            die.Step();
        }
        DicePieces.StepItems(this);
    }

    public override void Update()
    {
        base.Update();
        int own = OwnSeatNow;
        if (own < 0 || own >= SeatSubmitted.Length || SeatSubmitted[own] || IsHost)
            return;
        if (InputLocked || !GameRunning || GameFlag || Cells.Size() == 0 || !GameCanvas.pointerPressedNow)
            return;
        GameCanvas.pointerPressedNow = false;
        int px = GameCanvas.pressX, py = GameCanvas.pressY;
        for (int i = 0; i < Cells.Size(); i++)
        {
            BetCell cell = CellAt(i);
            if (px >= cell.X && px <= cell.X + CellWidth && py >= cell.Y && py <= cell.Y + CellHeight)
            {
                SelectedCell = (sbyte)i;
                CellAction();
                return;
            }
        }
    }

    public override void Paint(Graphics2D g)
    {
        PaintContent(g);
        GameCanvas.ResetClipToView(g);
        DicePieces.PaintFlyingItems(this, g);
        base.Paint(g);
    }

    public override void PaintContent(Graphics2D g)
    {
        base.PaintContent(g);
        DicePieces.PaintTable(this, g);
    }

    // After a game the cells stay up over the title.
    protected override bool BoardOverTitle { get { return GameOver; } }
}
