// The two-player gem-swap duel: an 8 x 8 board at the right, the two players
// facing each other at its left with their life and energy bars, and a turn
// timer. The server deals, decides every removal and refill, changes turns
// and ends the duel; this screen animates it, refuses a swap that makes no
// line before sending it, reports the lines it sees after a move and passes
// the turn when the time runs out.
//
// A gem cell is a StepMover kept for the whole duel: x, y drawn position on
// the board; targetX/targetY its home; tag its kind (0..5, -1 removed, -2 not
// sent yet); smallA 1 while it swaps; flag while it falls; paramA/paramB the
// fall velocities; paramC the y where the fall ends; matched while in a line.
using System.Globalization;

public class GemDuelScreen : ExtendedViewBase
{
    public const int Size = 8, Cells = 64;
    public const sbyte SelectId = 20, PassId = 21;
    public const int SmallestCell = 16, LargestCell = 127;
    public const short CursorLargeId = 1028, GemLargeId = 1027, GemsId = 875, GemsSmallId = 876, BurstId = 877,
                       CursorId = 878, CursorSmallId = 879, ShieldId = 880, AttackId = 881, HeavyAttackId = 882;
    public const string ComboText = "Combo x";
    public const string SparkImageName = "sparks";

    static GemDuelScreen instance;

    public StepMover[][] Gems = new StepMover[Size][];
    public ListWrapper Effects = new ListWrapper();
    public Command SelectCommand, PassCommand;
    public Command ActionCommand;
    public SpriteSheet SparkSheet;
    public int[][] HintColumns, HintRows, LineColumns, LineRows;
    public sbyte[][] Board = new sbyte[Size][];
    public CachedImage LargeCursorImage, LargeGemImage;
    public ListWrapper Counters = new ListWrapper();
    public int BoardX, BoardY;
    public int CellSize = 24;
    public int SelectedCell = -1;
    public int OwnPanelX, OtherPanelX;
    public sbyte AttackPhase = -1;
    public bool Swapping, BoardSettling;
    public int GemImageSize = 24;
    public int CursorCell;
    public int WinnerId = -1;
    public bool DuelOver, HeavyHit, TurnStartPending, LargeImagesReady, Dragging;
    public int PanelWidth = 40;
    public int CursorBlink;
    public bool PassWhenSettled, OwnMoveResolving;
    // The opponents this screen added to the world's object list.
    readonly ListWrapper placedInWorld = new ListWrapper();

    public static GemDuelScreen GetInstance() { return instance ?? (instance = new GemDuelScreen()); }
    public static GemDuelScreen Existing() { return instance; }
    // The screen's own singleton; the table statics are the base's.
    public static new void ResetStatics() { instance = null; }

    public GemDuelScreen()
    {
        LineRows = Pairs(0, 0, -1, -2, 0, 0, 1, 2, 0, 0, -1, 1);
        LineColumns = Pairs(-1, -2, 0, 0, 1, 2, 0, 0, -1, 1, 0, 0);
        HintRows = Pairs(0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 0, 1, 1, 3, 1, 2, 1, 2, 1, -2, 1, -1, 1, -1, -1, -1, 1, 1, -1, 1,
                         -1, 1);
        HintColumns = Pairs(1, -2, 1, -1, 1, -1, 1, 3, 1, 2, 1, 2, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 0, 1, -1, 1, -1, 1,
                            -1, -1, 1, 1);
        for (int r = 0; r < Size; r++)
        {
            Gems[r] = new StepMover[Size];
            Board[r] = new sbyte[Size];
        }
        SelectCommand = new Command(TextTables.Role(TextTables.GemSelectCaption), SelectId);
        PassCommand = new Command(TextTables.Role(TextTables.GemPassCaption), PassId);
        int s = S;
        SparkSheet = new SpriteSheet(GameImage.CreateFromBytesResource(TextTables.ImageFolder(s == 2 ? 2 : 1) +
                                                                       SparkImageName), 11 * s, 11 * s);
    }

    static int[][] Pairs(params int[] values)
    {
        var pairs = new int[values.Length / 2][];
        for (int i = 0; i < pairs.Length; i++)
            pairs[i] = new[] { values[2 * i], values[2 * i + 1] };
        return pairs;
    }

    static int S { get { return ViewRoot.Scale; } }
    static int MyId { get { return GameSetup.player.id; } }
    static long Now { get { return GameCanvas.CurrentTimeMillis(); } }

    // The large layout: display scale 2 on a screen taller than 480 pixels;
    // anything else (480 included) is the small layout.
    public static bool LargeLayout { get { return S == 2 && KavraEngine.Screen.height > 480; } }

    static int BarHeight { get { return WidgetPanel.ButtonHeight; } }

    public StepMover Cell(int index) { return Gems[index / Size][index % Size]; }

    public static bool IsCell(int index) { return index >= 0 && index < Cells; }

    // ---- layout and players

    // A cell side from the screen, kept to 16..127 pixels.
    public static int ClampCell(int size)
    {
        return size < SmallestCell ? SmallestCell : size > LargestCell ? LargestCell : size;
    }

    public override void LayoutTable()
    {
        base.LayoutTable();
        if (!LargeImagesReady)
        {
            CellSize = GemImageSize = GameCanvas.canvasHeight > 250 ? 24 * S : 16;
            if (LargeLayout)
                CellSize = GemImageSize = 72;
        }
        PanelWidth = 40 * S;
        PlaceBoard(GameCanvas.canvasHeight);
    }

    void PlaceBoard(int height)
    {
        BoardY = (height - BarHeight - 8 * CellSize) / 2;
        if (AttackPhase == -1 || !GameRunning)
            BoardX = GameCanvas.canvasWidth - 8 * CellSize - (BoardY < 0 ? CellSize / 2 : BoardY);
    }

    public override void PlaceSeatedPlayers()
    {
        MapCamera.SetPosition(0, 0);
        int s = S, e = s == 1 ? 30 : 0;
        if (GameRunning)
        {
            for (int i = 0; i < SeatCount && i < Players.Size(); i++)
            {
                var p = (PlayerCharacter)Players.ElementAt(i);
                if (p == null || p.id == -1)
                    continue;
                if (p.id != MyId && !Listed(p))
                {
                    WorldController.AddObject(p);
                    placedInWorld.AddElement(p);
                }
                int font = HallImages.Height(GameCanvas.fontC10);
                int y = GameCanvas.canvasHeight - ViewRoot.SoftKeyHeight - ViewRoot.SoftKeyBarOffset - font / 2 - 50;
                p.Y = p.TargetY = y;
                if (p.id == MyId)
                {
                    OwnPanelX = CellSize / 2 + 16 * s + PanelWidth + e;
                    p.X = p.TargetX = OwnPanelX - PanelWidth / 2;
                    p.Facing = Actor.FacingRight;
                }
                else
                {
                    OtherPanelX = BoardX - CellSize - 16 * s - PanelWidth - e;
                    p.X = p.TargetX = OtherPanelX + PanelWidth / 2;
                    p.Facing = Actor.FacingLeft;
                }
                p.SeatOffset = 0;
                p.SetActionState(Actor.StateIdle);
            }
            return;
        }
        int h = GameCanvas.viewHeight;
        for (int i = 0; i < Players.Size(); i++)
        {
            var p = (PlayerCharacter)Players.ElementAt(i);
            if (p == null)
                continue;
            p.X = p.TargetX = GameCanvas.halfWidth;
            p.Y = p.TargetY = p.id == MyId ? h - 5 * s : 55 * s;
        }
    }

    // Leaving the table (or entering the next) takes the opponents the duel
    // put into the world's object list out again, with their companions:
    // the map the player goes back to would keep them otherwise.
    public override void ResetGame()
    {
        base.ResetGame();
        foreach (object each in placedInWorld.ToArray())
            WorldController.RemoveObjectWithOwnCompanion((PlayerCharacter)each);
        placedInWorld.RemoveAllElements();
    }

    static bool Listed(PlayerCharacter p)
    {
        for (int i = 0; i < WorldController.ObjectList.Size(); i++)
            if (WorldController.ObjectList.ElementAt(i) == p)
                return true;
        return false;
    }

    // ---- duel values kept on the players (written by the handler)

    public static short Life(PlayerCharacter p) { return p.BoardValue(1); }
    public static short Energy(PlayerCharacter p) { return p.BoardValue(2); }
    public static short LifeChange(PlayerCharacter p) { return p.BoardValue(3); }
    public static short EnergyChange(PlayerCharacter p) { return p.BoardValue(4); }
    public static short LifeMax(PlayerCharacter p) { return p.BoardValue(5); }
    public static short EnergyMax(PlayerCharacter p) { return p.BoardValue(6); }
    public static short Shield(PlayerCharacter p) { return p.BoardValue(7); }

    // ---- the server's messages

    public void StartDuel(int firstPlayer, int seconds, sbyte[][] board)
    {
        ComputeSeatSides();
        DuelOver = false;
        Board = board;
        TurnPlayerId = firstPlayer;
        TurnLimit = seconds;
        middleCommand = ActionCommand = rightCommand = null;
        WinnerId = -1;
        DeadlineTime = Now + seconds * 1000L;
        if (firstPlayer == MyId)
            TurnStartPending = true;
        LayoutTable();
        GameRunning = true;
        PlaceSeatedPlayers();
        SelectedCell = -1;
        DropInBoard(board);
        GameCanvas.EndWaiting();
    }

    public void OnTurnChanged(int playerId)
    {
        if (DuelOver)
            return;
        SelectedCell = -1;
        DeadlineTime = Now + TurnLimit * 1000L;
        TurnPlayerId = playerId;
        OwnMoveResolving = false;
        if (playerId != MyId)
        {
            PassWhenSettled = false;
            ActionCommand = rightCommand = null;
            return;
        }
        BeginOwnTurn();
    }

    void BeginOwnTurn()
    {
        if (AnyMovePossible())
        {
            ActionCommand = SelectCommand;
            rightCommand = PassCommand;
        }
        else
        {
            FeatureServiceB.RequestTableCommand24();
        }
    }

    public void OnNewBoard(int playerId, sbyte[][] board)
    {
        TurnPlayerId = playerId;
        if (playerId == MyId)
            TurnStartPending = true;
        Board = board;
        DropInBoard(board);
    }

    public void OnMoveAnnounced(int playerId, int first, int second)
    {
        if (DuelOver)
            return;
        PlayerCharacter p = FindPlayer(playerId);
        if (p != null && p.State == Actor.StateSeatedC)
            p.SetActionState(Actor.StateIdle);
        if (playerId == MyId)
        {
            PassWhenSettled = true;
            ScanAndReportLines();
            OwnMoveResolving = true;
            return;
        }
        ActionCommand = WaitingCommand;
        rightCommand = null;
        SelectedCell = first;
        CursorCell = second;
        StartSwap();
        if (playerId == -1)
        {
            Swapping = false;
            SelectedCell = -1;
        }
    }

    public void EndDuel()
    {
        rightCommand = GameCommand3;
        TurnPlayerId = -1;
        ClearPlayerMarks();
        leftCommand = null;
        DuelOver = true;
    }

    public override void EndGame()
    {
        GameRunning = false;
        PlaceSeatedPlayers();
        DuelOver = false;
        WinnerId = -1;
        for (int i = 0; i < Players.Size(); i++)
        {
            var p = (PlayerCharacter)Players.ElementAt(i);
            if (p == null)
                continue;
            p.SetActionState(Actor.StateIdle);
            p.SetStep(4);
        }
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == SelectId)
            SelectCursorCell();
        else if (id == PassId)
            PassTurn();
        else
            base.OnCommandId(id);
    }

    void SelectCursorCell()
    {
        if (Swapping)
            return;
        if (SelectedCell == -1 && ActionCommand == SelectCommand && TurnPlayerId == MyId && !BoardSettling)
            SelectedCell = CursorCell;
        else
            SelectedCell = -1;
    }

    public void PassTurn()
    {
        FeatureServiceB.RequestTableCommand49();
        TurnPlayerId = -1;
        ActionCommand = WaitingCommand;
        rightCommand = null;
    }

    // ---- the board

    public void DropInBoard(sbyte[][] board)
    {
        BoardSettling = true;
        for (int r = Size - 1; r >= 0; r--)
        {
            int k = 20;
            for (int c = Size - 1; c >= 0; c--, k--)
            {
                var cell = new StepMover(c * CellSize, r * CellSize, board[r][c]);
                cell.paramC = cell.y;
                cell.paramB = -k;
                cell.flag = true;
                cell.y = -(c * CellSize + 24);
                Gems[r][c] = cell;
            }
        }
    }

    public void SetBoardKinds(sbyte[][] board)
    {
        RuntimeUtil.Log("GemDuelScreen: new gem kinds");
        for (int r = Size - 1; r >= 0; r--)
            for (int c = Size - 1; c >= 0; c--)
                if (Gems[r][c] != null)
                    Gems[r][c].tag = board[r][c];
    }

    int KindAt(int r, int c) { return Gems[r][c] != null ? Gems[r][c].tag : -1; }

    static bool OnBoard(int v) { return v >= 0 && v < Size; }

    public bool FormsLineAt(int cell)
    {
        if (SelectedCell == -1 || BoardSettling || !IsCell(cell))
            return false;
        int r = cell / Size, c = cell % Size, kind = KindAt(r, c);
        for (int i = 0; i < LineRows.Length; i++)
        {
            int r1 = r + LineRows[i][0], r2 = r + LineRows[i][1], c1 = c + LineColumns[i][0], c2 = c + LineColumns[i][1];
            if (OnBoard(r1) && OnBoard(r2) && OnBoard(c1) && OnBoard(c2) && kind == KindAt(r1, c1) &&
                kind == KindAt(r2, c2))
                return true;
        }
        return false;
    }

    public bool AnyMovePossible()
    {
        for (int i = 0; i < Size; i++)
            for (int j = 0; j < Size; j++)
                for (int k = 0; k < HintRows.Length; k++)
                {
                    int r1 = i + HintRows[k][0], r2 = i + HintRows[k][1];
                    int c1 = j + HintColumns[k][0], c2 = j + HintColumns[k][1];
                    if (OnBoard(r1) && OnBoard(r2) && OnBoard(c1) && OnBoard(c2) && KindAt(i, j) == KindAt(r1, c1) &&
                        KindAt(i, j) == KindAt(r2, c2))
                        return true;
                }
        return false;
    }

    public void StartSwap()
    {
        if (SelectedCell == -1 || BoardSettling || !IsCell(SelectedCell) || !IsCell(CursorCell))
            return;
        ActionCommand = WaitingCommand;
        rightCommand = null;
        Swapping = true;
        Dragging = false;
        StepMover a = Cell(SelectedCell), b = Cell(CursorCell);
        if (a == null || b == null)
            return;
        int x = a.x, y = a.y;
        short kind = a.tag;
        a.x = b.x;
        a.y = b.y;
        a.tag = b.tag;
        b.x = x;
        b.y = y;
        b.tag = kind;
        a.smallA = b.smallA = 1;
    }

    // Every run of three or more, counted from every cell; the marked cells
    // go to the server in ascending order (writing them clears the marks).
    public void ScanAndReportLines()
    {
        bool any = false;
        for (int n = 0; n < Cells; n++)
        {
            StepMover cell = Cell(n);
            if (cell == null || cell.tag == -2)
                continue;
            int run = 0;
            while ((n % Size) + run + 1 < Size && Cell(n + run + 1) != null && Cell(n + run + 1).tag == cell.tag)
                run++;
            if (run >= 2)
            {
                for (int k = 0; k <= run; k++)
                    Cell(n + k).matched = true;
                any = true;
            }
            run = 0;
            while (n + (run + 1) * Size < Cells && Cell(n + (run + 1) * Size) != null &&
                   Cell(n + (run + 1) * Size).tag == cell.tag)
                run++;
            if (run >= 2)
            {
                for (int k = 0; k <= run; k++)
                    Cell(n + k * Size).matched = true;
                any = true;
            }
        }
        if (any)
        {
            var marked = new bool[Size][];
            for (int r = 0; r < Size; r++)
            {
                marked[r] = new bool[Size];
                for (int c = 0; c < Size; c++)
                {
                    marked[r][c] = Gems[r][c] != null && Gems[r][c].matched;
                    if (Gems[r][c] != null)
                        Gems[r][c].matched = false;
                }
            }
            FeatureServiceB.RequestBoardCells(marked);
        }
        else if (PassWhenSettled)
        {
            PassWhenSettled = false;
            PassTurn();
        }
    }

    // The removed cells, then the refills' kinds (each a MapPoint: z the
    // cell, tag the kind), the combo and the texts; the handler has checked
    // every cell and kind.
    public void ApplyMoveResult(sbyte[] removed, MapPoint[] refills, sbyte combo, ListWrapper texts)
    {
        foreach (sbyte index in removed)
        {
            StepMover cell = Cell(index);
            if (cell == null)
                continue;
            cell.matched = true;
            if (GameCanvas.viewHeight > 300)
                CountGem(cell.tag);
        }
        RemoveMatchedGems();
        foreach (MapPoint refill in refills)
            if (Cell(refill.z) != null)
                Cell(refill.z).tag = refill.tag;
        int cx = GameCanvas.halfWidth, cy = GameCanvas.halfViewHeight;
        if (combo > 1)
            GameCanvas.AddOverlayEntryTimed(ComboText + combo.ToString(CultureInfo.InvariantCulture), cx, cy, -1, 1, 20);
        for (int i = 0; i < texts.Size(); i++)
            GameCanvas.AddOverlayEntryTimed((string)texts.ElementAt(i), cx, cy + 40, -1, 1, i * 30);
        PlayerCharacter attacker = FindPlayer(TurnPlayerId);
        for (int i = 0; i < Players.Size(); i++)
        {
            var p = (PlayerCharacter)Players.ElementAt(i);
            if (p == null || p.id == -1)
                continue;
            p.SetStep(4);
            if (p.id != TurnPlayerId && p.boardByteA > 0 && attacker != null)
            {
                if (attacker.attackMarker != -1)
                    attacker.MoveTo(p.X, p.Y);
                attacker.attackMarker = -1;
            }
            if (Shield(p) > 0)
                p.shieldBlink = 20;
        }
        GameCanvas.EndWaiting();
    }

    void CountGem(short kind)
    {
        for (int i = 0; i < Counters.Size(); i++)
        {
            var counter = (StepMover)Counters.ElementAt(i);
            if (counter.tag != kind)
                continue;
            counter.paramD += 20;
            counter.smallB += 1;
            return;
        }
        var added = new StepMover { tag = kind, paramD = 40, smallB = 1, paramC = TurnPlayerId };
        Counters.AddElement(added);
    }

    public void RemoveMatchedGems()
    {
        for (int i = 0; i < Size; i++)
            for (int j = 0; j < Size; j++)
            {
                StepMover cell = Gems[i][j];
                if (cell == null || !cell.matched)
                    continue;
                cell.matched = false;
                GemDuelEffects.SpawnGemSparks(this, cell.x + 12, cell.y + 12, cell.tag);
                cell.tag = -1;
            }
        CollapseColumns();
    }

    public void CollapseColumns()
    {
        for (int c = 0; c < Size; c++)
            for (int r = Size - 1; r >= 0; r--)
                for (int guard = 0; guard <= r && Gems[r][c] != null && Gems[r][c].tag == -1; guard++)
                    ShiftColumnDown(r * Size + c, 4, -2);
    }

    public int ShiftColumnDown(int cell, int speed, int kind)
    {
        for (int q = cell; q >= 0; q -= Size)
            if (Cell(q) == null)
                return speed;
        BoardSettling = true;
        int p = cell;
        for (; p >= Size; p -= Size)
        {
            StepMover to = Cell(p), from = Cell(p - Size);
            to.tag = from.tag;
            to.paramC = (p / Size) * CellSize;
            if (!to.flag)
            {
                to.paramB = -speed;
                speed++;
                to.flag = true;
            }
            to.y = from.y;
        }
        StepMover top = Cell(p);
        top.tag = (short)kind;
        top.paramC = 0;
        if (!top.flag)
        {
            top.paramB = -speed;
            speed++;
            top.flag = true;
            top.y = 0;
        }
        top.y -= 24;
        return speed;
    }

    // ---- touch

    public override void Update()
    {
        base.Update();
        int size = 8 * CellSize;
        if (GameCanvas.pointerPressedNow && SelectedCell == -1 && CellSize > 0 &&
            GameCanvas.IsPointerInRectActive(BoardX, BoardY + GameCanvas.viewTop, size, size))
        {
            GameCanvas.pointerPressedNow = false;
            Dragging = true;
            CursorCell = (GameCanvas.pressX - BoardX) / CellSize +
                         ((GameCanvas.pressY - BoardY - GameCanvas.viewTop) / CellSize) * Size;
        }
        if (Now <= DeadlineTime - (TurnLimit - 1) * 1000L)
            return;
        if (Swapping || BoardSettling || ActionCommand != SelectCommand || !Dragging)
            return;
        if (GameCanvas.pointerDown)
        {
            int dx = GameCanvas.pressX - GameCanvas.pointerX, dy = GameCanvas.pressY - GameCanvas.pointerY;
            int half = CellSize / 2, column = CursorCell % Size;
            int other = -1;
            if (dx < -half)
                other = column < 7 ? CursorCell + 1 : -1;
            else if (dx > half)
                other = column > 0 ? CursorCell - 1 : -1;
            else if (dy < -half)
                other = CursorCell / Size < 7 ? CursorCell + 8 : -1;
            else if (dy > half)
                other = CursorCell > 7 ? CursorCell - 8 : -1;
            if (other >= 0)
            {
                SelectedCell = CursorCell;
                CursorCell = other;
                Dragging = false;
                StartSwap();
            }
        }
        if (GameCanvas.pointerReleasedNow)
        {
            GameCanvas.pointerReleasedNow = false;
            Dragging = false;
        }
    }

    // ---- the tick

    public override void Tick()
    {
        base.Tick();
        if (!GameRunning && !GameOver)
        {
            rightCommand = null;
            UpdateSoftKeys();
            return;
        }
        PrepareLargeLayout();
        StepTimer();
        bool moving = StepSwaps();
        if (!moving)
            StepFalls();
        GemDuelEffects.Step(this);
    }

    void PrepareLargeLayout()
    {
        if (!LargeLayout)
            return;
        int cell = (int)(ScreenScale.designHeight - BarHeight - 60f) / 8;
        if (cell <= 0)
            return;
        CellSize = ClampCell(cell);
        CachedImage cursor = CatalogueManagerA.GetImage(CursorLargeId), gems = CatalogueManagerA.GetImage(GemLargeId);
        if (LargeImagesReady || cursor.image == null || gems.image == null || cursor.lastUse == -1 ||
            gems.lastUse == -1)
            return;
        LargeImagesReady = true;
        GemImageSize = CellSize;
        PanelWidth = 40 * S;
        Rescale(cursor);
        Rescale(gems);
        PlaceBoard((int)ScreenScale.designHeight);
        LargeCursorImage = cursor;
        LargeGemImage = gems;
        DropInBoard(Board);
        PlaceSeatedPlayers();
    }

    // A vertical strip of square frames scaled to frames of CellSize.
    void Rescale(CachedImage record)
    {
        int frame = record.width > 0 ? record.width : record.image.width;
        int frames = frame > 0 ? record.image.height / frame : 1;
        if (frames < 1)
            frames = 1;
        KavraEngine.Texture2D scaled = GameMath.ScaleTexture(record.image.texture, CellSize, frames * CellSize);
        record.image = new GameImage { texture = scaled, width = CellSize, height = frames * CellSize };
        record.width = record.height = (short)CellSize;
    }

    void StepTimer()
    {
        if (DeadlineTime != 0)
        {
            NowTime = Now;
            if (NowTime > DeadlineTime)
            {
                DeadlineTime = 0;
                if (TurnPlayerId == MyId && ActionCommand == SelectCommand)
                    PassTurn();
            }
        }
        CursorBlink = TurnPlayerId == MyId ? (CursorBlink + 1 == 20 ? 0 : CursorBlink + 1) : 0;
    }

    // The swap steps and their outcome; true while a gem still moves.
    bool StepSwaps()
    {
        bool arrived = false, moving = false;
        for (int n = Cells - 1; n >= 0; n--)
        {
            StepMover cell = Cell(n);
            if (cell == null || cell.smallA != 1)
                continue;
            if (cell.Step() == -1)
            {
                cell.smallA = 0;
                arrived = true;
            }
            else
            {
                moving = true;
            }
        }
        if (arrived && Swapping)
        {
            RuntimeUtil.Log("GemDuelScreen: swap of " + SelectedCell + " and " + CursorCell + " arrived");
            if (FormsLineAt(CursorCell) || FormsLineAt(SelectedCell))
            {
                if (TurnPlayerId == MyId)
                    FeatureServiceB.RequestMoveTwo((sbyte)SelectedCell, (sbyte)CursorCell);
            }
            else
            {
                int a = SelectedCell;
                SelectedCell = CursorCell;
                CursorCell = a;
                StartSwap();
                ActionCommand = SelectCommand;
                rightCommand = PassCommand;
            }
            Swapping = false;
            SelectedCell = -1;
        }
        return moving;
    }

    void StepFalls()
    {
        bool falling = false;
        for (int n = Cells - 1; n >= 0; n--)
        {
            StepMover cell = Cell(n);
            if (cell == null || !cell.flag)
                continue;
            cell.x += cell.paramA;
            if (System.Math.Abs(cell.paramA) > 1)
                cell.paramA -= cell.paramA > 0 ? 1 : -1;
            cell.y += cell.paramB;
            cell.paramB += 2;
            if (cell.y < cell.paramC)
            {
                falling = true;
                continue;
            }
            cell.y = cell.paramC;
            cell.flag = false;
        }
        if (falling || !BoardSettling)
            return;
        if (TurnPlayerId == MyId)
        {
            if (TurnStartPending)
                BeginOwnTurn();
            else if (OwnMoveResolving)
                ScanAndReportLines();
            TurnStartPending = false;
        }
        BoardSettling = false;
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
        if (!GameRunning)
        {
            PaintPlayersInGame(g);
            return;
        }
        GemDuelPainter.PaintBody(this, g);
    }

    protected override bool DrawsOwnBoard { get { return true; } }

    public override void PaintWaitingRoom(Graphics2D g)
    {
        base.PaintWaitingRoom(g);
        if (GameRunning && GameCanvas.busyState == -1)
            GemDuelPainter.PaintBoardBackground(this, g);
    }
}

// What the duel keeps on each player beside the handler's values: the
// attack marker (-1 while an attack is pending or running) and the shield's
// blink ticks.
public partial class PlayerCharacter
{
    public int attackMarker;
    public sbyte shieldBlink;
}
