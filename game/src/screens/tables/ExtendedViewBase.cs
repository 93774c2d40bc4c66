// The base of every card and dice table screen: one table of a room with up
// to five seats around the screen, a host who owns the table, a ready mark
// per player, the bet, chat bubbles and the table menu. Only one table is
// open at a time, so the table's state is static; the room handler drives it
// with the server's replies and the concrete games add the game itself.
using System;
using System.Collections.Generic;
using System.Globalization;

public abstract class ExtendedViewBase : TouchBarView
{
    public const int SideTop = 0, SideLeft = 1, SideBottom = 2, SideRight = 3;
    public const int ReadyCooldownTicks = 100;
    public const int ChatBubbleKind = 50, LeftBubbleKind = 30;
    // Command ids of the table, its bar and its input boxes.
    public const sbyte MenuId = 0, EndWaitingId = 1, StartId = 2, EndGameId = 3, TurnId = 4, ReadyId = 5, WaitingId = 6,
                       LeaveId = 10, ChatId = 11, AuxId = 12, BetBoxId = 100, PasswordBoxId = 101;
    // Menu entries (listener ids).
    public const sbyte MenuSettings = 1, MenuKick = 2, MenuView = 3, MenuAux = 4, MenuLeave = 5, MenuInfo = 6,
                       MenuSetBet = 10, MenuMaxPlayers = 11, MenuSetPassword = 12;

    public int Reserved1, Reserved2;
    public int CardSpacing = 10;
    public int TurnPlayerId = -1;

    public static ExtendedViewBase CurrentTable;
    public static bool GameRunning, GameOver, GameFlag;
    public static ListWrapper Players = new ListWrapper();
    public static sbyte Room, Table;
    public static int HostId, Bet;
    public static sbyte OwnSeat;
    public static long DeadlineTime, NowTime;
    public static int TurnLimit;
    public static int ReadyCooldown;
    public static int[] SeatSide = new int[4];
    public static int CardWidth = 72, CardHeight = 97;
    public static GameImage BackdropImage;
    public static int BackdropX, BackdropY, BackdropWidth, BackdropHeight;
    public static GameImage SharedImage;
    public static Command MenuCommand, LeaveGameCommand, StartCommand, GameCommand3, TurnCommand, ReadyCommand,
                          WaitingCommand;
    public static GameImage[] MarkImages = new GameImage[2];
    public static MapPoint[] SeatPoints = new MapPoint[4];
    public static int SeatCount = 4;
    public static SpeechBubble RoomBubble;
    // Set while the seat list is being rebuilt, and while the table waits
    // for its first game (the room handler's flags).
    public static bool seatListFlag, tableFlag;
    // The shedding game's marks: cards were played, a hand was shown.
    public static bool playedFlag, shownFlag;

    public static void ResetStatics()
    {
        CurrentTable = null;
        GameRunning = GameOver = GameFlag = false;
        Players = new ListWrapper();
        Room = Table = 0;
        HostId = Bet = 0;
        OwnSeat = 0;
        DeadlineTime = NowTime = 0;
        TurnLimit = ReadyCooldown = 0;
        SeatSide = new int[4];
        SeatCount = 4;
        RoomBubble = null;
        seatListFlag = tableFlag = playedFlag = shownFlag = false;
    }

    protected ExtendedViewBase()
    {
        LayoutTable();
        MenuCommand = new Command(TextTables.Role(TextTables.TableMenuCaption), MenuId);
        LeaveGameCommand = new Command(TextTables.Role(TextTables.LeaveTableCaption), EndWaitingId);
        StartCommand = new Command(TextTables.Role(TextTables.StartCaption), StartId);
        GameCommand3 = new Command(TextTables.Role(TextTables.CloseCaption), EndGameId);
        TurnCommand = new Command(TextTables.Role(TextTables.OkCaption), TurnId);
        ReadyCommand = new Command(TextTables.Role(TextTables.ReadyCaption), ReadyId);
        WaitingCommand = new Command(TextTables.Role(TextTables.WaitCaption), WaitingId);
        AddButton(LeaveId, 1);
        AddButton(MenuId, 5);
        AddButton(ChatId, 2);
        AddButton(AuxId, 4);
    }

    static int S { get { return ViewRoot.Scale; } }
    static int MyId { get { return GameSetup.player.id; } }

    static PlayerCharacter Seat(int i) { return (PlayerCharacter)Players.ElementAt(i); }

    static bool Occupied(int i) { return Seat(i) != null && Seat(i).id != -1; }

    // ---- layout and seats

    public override void Layout() { LayoutTable(); }

    public virtual void LayoutTable()
    {
        if (S == 2)
        {
            CardWidth = 144;
            CardHeight = 194;
        }
        else
        {
            CardWidth = 72;
            CardHeight = 97;
        }
        int w = GameCanvas.canvasWidth, h = GameCanvas.canvasHeight;
        int cx = GameCanvas.halfWidth, cy = GameCanvas.halfViewHeight;
        SeatPoints = new[] {
            new MapPoint(cx, S * 55, 2), new MapPoint(S * 13, cy - 20, 0), new MapPoint(cx, h - S * 5, 2),
            new MapPoint(w - S * 13, cy - 20, 1),
        };
        if (GameRunning || GameOver)
            PlaceSeatedPlayers();
    }

    // The screen side of every seat: the own seat at the bottom and the
    // following seats, in list order, right, top and left; two players face
    // each other.
    public static void ComputeSeatSides()
    {
        int n = Players.Size();
        int occupied = 0, other = -1;
        for (int i = 0; i < n; i++)
        {
            PlayerCharacter p = Seat(i);
            if (p != null)
                p.State = Actor.StateIdle;
            if (!Occupied(i))
                continue;
            occupied++;
            if (i != OwnSeat)
                other = i;
        }
        int count = SeatCount > 0 ? SeatCount : 1;
        var sides = new int[Math.Max(count, n)];
        if (occupied == 2 && other >= 0)
        {
            if (OwnSeat >= 0 && OwnSeat < sides.Length)
                sides[OwnSeat] = SideBottom;
            sides[other] = SideTop;
        }
        else
        {
            int side = SideBottom;
            for (int k = 0; k < count; k++)
            {
                int seat = (OwnSeat + k) % count;
                if (seat < 0)
                    seat += count;
                sides[seat] = side;
                side = side + 1 == count ? 0 : side + 1;
            }
        }
        SeatSide = sides;
    }

    static MapPoint PointOfSide(int side)
    {
        return side >= 0 && side < SeatPoints.Length && SeatPoints[side] != null ? SeatPoints[side] : new MapPoint();
    }

    // A seat's side of the table; the bottom for a seat out of range.
    public static int SideOf(int seat) { return seat >= 0 && seat < SeatSide.Length ? SeatSide[seat] : SideBottom; }

    public virtual void PlaceSeatedPlayers()
    {
        for (int i = 0; i < Players.Size(); i++)
        {
            if (!Occupied(i))
                continue;
            PlayerCharacter p = Seat(i);
            int side = SideOf(i);
            MapPoint at = PointOfSide(side);
            p.SeatOffset = 0;
            p.State = Actor.StateIdle;
            p.X = p.TargetX = at.x;
            p.Y = p.TargetY = at.y;
            p.Facing = side == SideBottom || side == SideRight ? Actor.FacingLeft : Actor.FacingRight;
        }
    }

    // Moves a seat's label of w x h, drawn at (x, y) with a font alignment
    // (0 left, 1 right, 2 centred), the least distance that keeps all of it
    // on the screen and above the button bar; a label already inside stays.
    // A seat near an edge would otherwise lose the start of a name or of a
    // balance at the small screens.
    public static void FitSeatLabel(Graphics2D g, int w, int h, int alignment, ref int x, ref int y)
    {
        FitOnScreen(g, w, h, alignment, ref x, ref y, "SeatLabel");
    }

    static void FitOnScreen(Graphics2D g, int w, int h, int alignment, ref int x, ref int y, string note)
    {
        int ox = g == null ? 0 : (int)g.translateX, oy = g == null ? 0 : (int)g.translateY;
        int left = x + ox - (alignment == 1 ? w : alignment == 2 ? w / 2 : 0), top = y + oy;
        int dx = 0, dy = 0;
        if (left + w > GameCanvas.canvasWidth)
            dx = GameCanvas.canvasWidth - (left + w);
        if (left + dx < 0)
            dx = -left;
        int bottom = BarTop();
        if (top + h > bottom)
            dy = bottom - (top + h);
        if (top + dy < 0)
            dy = -top;
        x += dx;
        y += dy;
        if (g != null && note != null)
            g.Note(note, left + dx, top + dy, w, h);
    }

    // Draws a seat's name or balance kept inside the screen.
    public static void DrawSeatLabel(Graphics2D g, GameFont font, string text, int x, int y, int alignment)
    {
        if (font == null)
            return;
        FitSeatLabel(g, font.StringWidth(text), font.Height(), alignment, ref x, ref y);
        font.DrawString(g, text, x, y, alignment);
    }

    public virtual void OnSeatEvent(int a, bool flag1, bool flag2, int b) {}

    public virtual void ResetSeatStates() { ComputeSeatSides(); }

    // ---- what the room handler calls

    public virtual void EnterTable(sbyte room, sbyte table, int hostId, int bet, List<PlayerCharacter> players)
    {
        Room = room;
        Table = table;
        Bet = bet;
        Players = new ListWrapper();
        foreach (PlayerCharacter p in players)
            Players.AddElement(p);
        OnTableReady(hostId);
        OwnSeat = 0;
        for (int i = 0; i < Players.Size(); i++)
        {
            PlayerCharacter p = Seat(i);
            if (p == null)
                continue;
            p.Facing = Actor.FacingRight;
            p.State = Actor.StateSeated;
            if (p.id == MyId)
            {
                OwnSeat = (sbyte)i;
                break;
            }
        }
        ComputeSeatSides();
        GameCanvas.busyState = -1;
    }

    // The room handler's reset on entering: the game state cleared and the
    // players placed; the code tells the games which kind of table opened.
    public virtual void ClearLists(int code)
    {
        ResetGame();
        PlaceSeatedPlayers();
    }

    public void SetSeatPlayer(sbyte index, PlayerCharacter player)
    {
        if (index < 0 || index >= SeatCount)
            return;
        while (Players.Size() <= index)
        {
            var empty = new PlayerCharacter();
            empty.id = -1;
            Players.AddElement(empty);
        }
        Players.SetElementAt(player, index);
        ComputeSeatSides();
        PlaceSeatedPlayers();
    }

    public void RefreshSeats() { PlaceSeatedPlayers(); }

    public static PlayerCharacter FindPlayer(int id)
    {
        for (int i = 0; i < Players.Size(); i++)
        {
            PlayerCharacter p = Seat(i);
            if (p != null && p.id == id && id != -1)
                return p;
        }
        return null;
    }

    public static int IndexOfPlayer(int id)
    {
        for (int i = 0; i < Players.Size(); i++)
            if (Seat(i) != null && Seat(i).id == id)
                return i;
        return -1;
    }

    public static bool IsCurrentTable(sbyte room, sbyte table) { return room == Room && table == Table; }

    public static void VacateSeat(int id)
    {
        PlayerCharacter p = FindPlayer(id);
        if (p != null)
        {
            ShowBubble(p.name + TextTables.Role(TextTables.LeftTheTableText), LeftBubbleKind, id);
            p.id = -1;
            p.SetName("");
            p.SetLevelFromExperience(0);
            p.ReadyFlag = 0;
        }
        ComputeSeatSides();
        if ((GameRunning || GameOver) && CurrentTable != null)
            CurrentTable.PlaceSeatedPlayers();
    }

    // A new host is marked ready.
    public static void OnTableReady(int id)
    {
        HostId = id;
        PlayerCharacter host = FindPlayer(id);
        if (host != null)
            host.ReadyFlag = 1;
    }

    public void SetPlayerReady(int id, bool ready)
    {
        PlayerCharacter p = FindPlayer(id);
        if (p == null)
            return;
        p.ReadyFlag = (sbyte)(ready ? 1 : 0);
        if (GameSelectScreen.LandscapeMode)
            return;
        p.SeatOffset = ready ? -8 : 0;
        p.State = ready ? Actor.StateSeated : Actor.StateIdle;
    }

    public static void ClearPlayerMarks()
    {
        for (int i = 0; i < Players.Size(); i++)
            if (Seat(i) != null)
                Seat(i).ReadyFlag = 0;
    }

    // A new bet cancels every ready mark, the host's too.
    public static void SetBet(int bet)
    {
        Bet = bet;
        ClearPlayerMarks();
    }

    public static void ShowPlayerText(int id, string text)
    {
        if (FindPlayer(id) != null)
            ShowBubble(text, ChatBubbleKind, id);
    }

    // Id -1 is the room's own bubble.
    public static void ShowBubble(string text, int kind, int id)
    {
        text = text ?? "";
        if (id == -1)
        {
            RoomBubble = new SpeechBubble(kind, text, 0);
            RoomBubble.SetAnchor(GameCanvas.halfWidth, GameCanvas.halfViewHeight - 20);
            return;
        }
        for (int i = 0; i < Players.Size(); i++)
        {
            PlayerCharacter p = Seat(i);
            if (p == null || p.id != id)
                continue;
            p.CurrentBubble = new SpeechBubble(kind, text, 0);
            p.CurrentBubble.SetAnchor(p.X, p.Y - S * 65);
        }
    }

    // The change as a signed number over the player, or over the seat
    // outside a game.
    public static void ShowAmountChange(int id, int amount)
    {
        PlayerCharacter p = FindPlayer(id);
        if (p == null || amount == 0)
            return;
        MapPoint at = GameRunning ? new MapPoint(p.X, p.Y) : PointOfSide(SideOf(IndexOfPlayer(id)));
        GameCanvas.AddOverlayEntry(amount, at.x, at.y, -1, -1);
    }

    public void ShowMessage(string text)
    {
        leftCommand = null;
        middleCommand = null;
        GameCanvas.ShowMessageWithAction(text, new LeaveGameAction());
    }

    public static void RefreshView(ViewBase screen)
    {
        var table = screen as ExtendedViewBase;
        if (table == null)
            return;
        table.middleCommand = WaitingCommand;
        table.rightCommand = null;
    }

    // ---- view operations

    public override void Show()
    {
        GameCanvas.ClearPressedKeys();
        GameCanvas.ClearHeldKeys();
        GameCanvas.currentScreen = this;
        CurrentTable = this;
    }

    public override void OnBack() { ConfirmLeaveTable(); }

    public override void KeyPressed(int key) { TextInputScreen.GetInstance().ApplyKeyboardText(key, null); }

    public override void Tick()
    {
        if (ReadyCooldown > 0)
            ReadyCooldown--;
        for (int i = 0; i < Players.Size(); i++)
            if (Occupied(i))
                Seat(i).Update();
        if (RoomBubble != null && GameCanvas.CurrentTimeSeconds() - RoomBubble.CreatedAt >= SpeechBubble.LifeSeconds)
            RoomBubble = null;
    }

    // The soft keys follow the table: the host's start key blinks once every
    // seat is taken and every other player is ready; a player's ready key
    // blinks until ready and hides for a while after.
    public virtual void UpdateSoftKeys()
    {
        bool blink = GameCanvas.frameCounter % 10 >= 8;
        if (HostId == MyId)
        {
            if (middleCommand == WaitingCommand)
                return;
            middleCommand = StartCommand;
            StartCommand.caption = AllSeatsReady() && blink ? "" : TextTables.Role(TextTables.StartCaption);
            return;
        }
        if (GameOver)
            return;
        middleCommand = ReadyCommand;
        ReadyCommand.caption = TextTables.Role(TextTables.ReadyCaption);
        if (OwnSeat < 0 || OwnSeat >= Players.Size() || Seat(OwnSeat) == null)
            return;
        if (Seat(OwnSeat).ReadyFlag != 0)
        {
            ReadyCommand.caption = TextTables.Role(TextTables.CancelReadyCaption);
            if (ReadyCooldown > 0)
                middleCommand = null;
        }
        else if (blink)
        {
            ReadyCommand.caption = "!";
        }
    }

    // Every seat taken and every player but the host ready.
    public static bool AllSeatsReady()
    {
        if (Players.Size() < SeatCount)
            return false;
        for (int i = 0; i < SeatCount; i++)
        {
            if (!Occupied(i))
                return false;
            if (Seat(i).id != HostId && Seat(i).ReadyFlag == 0)
                return false;
        }
        return true;
    }

    // Under the alternate currency a bet above the own balance there opens
    // the low-balance confirmation and stops.
    static bool BetAffordable(int bet)
    {
        if (!MapScreen.AltAmountMode || bet <= GameSetup.player.Amounts[3])
            return true;
        TableListScreen.ShowLowBalance();
        return false;
    }

    public virtual void OnReady()
    {
        if (OwnSeat < 0 || OwnSeat >= Players.Size() || Seat(OwnSeat) == null)
            return;
        PlayerCharacter own = Seat(OwnSeat);
        if (own.State == Actor.StateWalking)
            return;
        if (!BetAffordable(Bet))
            return;
        bool ready = own.ReadyFlag == 0;
        if (ready)
            ReadyCooldown = ReadyCooldownTicks;
        RefreshView(this);
        GameCanvas.ShowWaitingDefault();
        FeatureServiceB.RequestReady(ready);
    }

    void RequestStart()
    {
        if (GameRunning || !BetAffordable(Bet))
            return;
        int ready = 0, unready = 0;
        for (int i = 0; i < Players.Size(); i++)
        {
            if (!Occupied(i) || i == OwnSeat)
                continue;
            if (Seat(i).ReadyFlag != 0)
                ready++;
            else
                unready++;
        }
        if (ready == 0 || unready > 0)
        {
            GameCanvas.ShowMessage(TextTables.Role(TextTables.NotAllReadyText));
            return;
        }
        if (CurrentTable != null && CurrentTable.WaitsForStart)
            RefreshView(CurrentTable);
        GameCanvas.ShowWaitingDefault();
        RequestService.GetInstance().Request20(Room, Table);
    }

    // The meld table shows the waiting key while its start is asked for.
    protected virtual bool WaitsForStart { get { return false; } }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case MenuId: OpenMenu(); break;
        case EndWaitingId: GameCanvas.EndWaiting(); break;
        case StartId: RequestStart(); break;
        case EndGameId: if (CurrentTable != null) CurrentTable.EndGame(); break;
        case TurnId: if (CurrentTable != null) CurrentTable.OnTurnCommand(); break;
        case ReadyId: if (CurrentTable != null) CurrentTable.OnReady(); break;
        case LeaveId: ConfirmLeaveTable(); break;
        case ChatId: TextInputScreen.GetInstance().OpenChatLine(); break;
        case AuxId: MapScreen.GetInstance().ShowAuxiliary(); break;
        case BetBoxId: new BetEnteredAction().OnTextEntered(InputBoxText()); break;
        case PasswordBoxId: new PasswordEnteredAction().OnTextEntered(InputBoxText()); break;
        }
    }

    static string InputBoxText() { return GameCanvas.sideView != null ? GameCanvas.sideView.text : ""; }

    public override void OnListenerCommand(sbyte id, sbyte subId) { MenuAction(id); }
    public override void OnSecondaryCommandId(sbyte id) { MenuAction(id); }

    public override void OpenMenu()
    {
        var entries = new List<Command>();
        bool host = HostId == MyId && !GameRunning;
        int seated = SeatedCount();
        if (host)
            entries.Add(new Command(TextTables.Role(TextTables.MenuSettings), MenuSettings, this));
        if (host && seated > 1)
            entries.Add(new Command(TextTables.Role(TextTables.MenuKick), MenuKick, this));
        if (seated > 1)
            entries.Add(new Command(TextTables.Role(TextTables.MenuView), MenuView, this));
        entries.Add(new Command(TextTables.Role(TextTables.MenuInfo), MenuInfo, this));
        entries.Add(new Command(TextTables.Role(TextTables.MenuAux), MenuAux, this));
        entries.Add(new Command(TextTables.Role(TextTables.MenuLeave), MenuLeave, this));
        OpenMenuWindow(entries);
    }

    static int SeatedCount()
    {
        int n = 0;
        for (int i = 0; i < Players.Size(); i++)
            if (Occupied(i))
                n++;
        return n;
    }

    void MenuAction(sbyte id)
    {
        switch (id)
        {
        case MenuSettings:
        {
            var entries = new List<Command>();
            entries.Add(new Command(TextTables.Role(TextTables.MenuSetBet), MenuSetBet, this));
            if (TableListScreen.CurrentGameKind != TableListScreen.GameKind0)
                entries.Add(new Command(TextTables.Role(TextTables.MenuMaxPlayers), MenuMaxPlayers, this));
            entries.Add(new Command(TextTables.Role(TextTables.MenuSetPassword), MenuSetPassword, this));
            OpenMenuWindow(entries);
            break;
        }
        case MenuKick:
        case MenuView:
        {
            var entries = new List<Command>();
            for (int i = 0; i < Players.Size(); i++)
            {
                if (!Occupied(i) || Seat(i).id == MyId)
                    continue;
                PlayerCharacter p = Seat(i);
                ActionCallback action = id == MenuKick ? (ActionCallback)new KickPlayerAction(p.id)
                                                       : new ViewPlayerAction(p);
                entries.Add(new Command(p.name, action));
            }
            OpenMenuWindow(entries);
            break;
        }
        case MenuAux: MapScreen.GetInstance().ShowAuxiliary(); break;
        case MenuLeave: ConfirmLeaveTable(); break;
        case MenuInfo:
            GameCanvas.ShowWaitingDefault();
            RequestService.GetInstance().Request34(MyId);
            break;
        case MenuSetBet:
            KeyboardInput.Open(TextTables.Role(TextTables.BetPrompt), KeyboardInput.ModeNumeric, "",
                               new BetEnteredAction(), true);
            break;
        case MenuMaxPlayers:
        {
            var entries = new List<Command>();
            for (int value = 2; value <= 4; value++)
                entries.Add(new Command(value.ToString(CultureInfo.InvariantCulture),
                                        new MaxPlayersAction(value)));
            OpenMenuWindow(entries);
            break;
        }
        case MenuSetPassword:
            KeyboardInput.Open(TextTables.Role(TextTables.MenuSetPassword), KeyboardInput.ModePassword, "",
                               new PasswordEnteredAction(), true);
            break;
        }
    }

    public void ConfirmLeaveTable()
    {
        var leave = new LeaveTableAction(this);
        if (GameRunning && !GameOver)
            GameCanvas.ShowConfirm(TextTables.Role(TextTables.LeaveWarningText), leave);
        else
            leave.Run();
    }

    public virtual void EndGame() {}
    public virtual void OnTurnCommand() {}

    public virtual void ResetGame()
    {
        GameRunning = GameOver = GameFlag = false;
        DeadlineTime = NowTime = 0;
    }

    // A bet text as a whole number of 0 or more, in invariant digits; -1
    // for anything else (nothing is sent then).
    public static int ParseBet(string text)
    {
        int value;
        if (text == null || !int.TryParse(text.Trim(), NumberStyles.Integer, CultureInfo.InvariantCulture, out value))
            return -1;
        return value < 0 ? -1 : value;
    }

    // ---- painting

    public override void Paint(Graphics2D g)
    {
        if (RoomBubble != null)
            RoomBubble.Paint(g);
        base.Paint(g);
    }

    public override void PaintContent(Graphics2D g)
    {
        GameCanvas.ResetClipToScreen(g);
        g.SetClip(0, 0, GameCanvas.canvasWidth, GameCanvas.viewHeight);
        if (!GameRunning && !GameOver)
        {
            GameCanvas.ResetClipToView(g);
            if (GameSelectScreen.LandscapeMode)
                PaintWaitingRoom(g);
        }
        else
        {
            PaintWaitingRoom(g);
        }
    }

    protected virtual bool DrawsOwnBoard { get { return false; } }

    public virtual void PaintWaitingRoom(Graphics2D g)
    {
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.viewHeight);
        if (GameCanvas.busyState != -1)
            return;
        if (!DrawsOwnBoard && BackdropImage != null)
            g.DrawTextureRect(BackdropImage, BackdropX - BackdropWidth / 2, BackdropY - BackdropHeight / 2,
                              BackdropWidth, BackdropHeight, false);
        if (GameRunning || BoardOverTitle)
            return;
        PaintTitleLines(g);
    }

    // A table whose board stays up after its game, over where the title
    // stands: the title would show only between its cells.
    protected virtual bool BoardOverTitle { get { return false; } }

    public virtual void PaintTableTitle(Graphics2D g)
    {
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.viewHeight);
        PaintTitleLines(g);
    }

    static void PaintTitleLines(Graphics2D g)
    {
        int cx = GameCanvas.halfWidth, cy = GameCanvas.halfViewHeight;
        string title = TextTables.Role(TextTables.RoomWord) + Room.ToString(CultureInfo.InvariantCulture) +
                       TextTables.Role(TextTables.TableWord) + Table.ToString(CultureInfo.InvariantCulture);
        GameFont titleFont = GameCanvas.fontLarge, small = GameCanvas.fontC10;
        if (titleFont == null || small == null)
            return;
        titleFont.DrawString(g, title, cx, cy - S * 10, 2);
        small.DrawString(g, GameCanvas.FormatNumber(Bet) + (MapScreen.AltAmountMode ? TextTables.Role(TextTables.UnitWordB) : TextTables.Role(TextTables.UnitWordA)), cx, cy + S * 10, 2);
    }

    public virtual void PaintSeatedPlayers(Graphics2D g)
    {
        int f = GameRunning || GameOver || GameSelectScreen.LandscapeMode ? 1 : S;
        int d = f == 1 ? S : 1;
        for (int i = 0; i < Players.Size(); i++)
        {
            if (!Occupied(i))
                continue;
            PlayerCharacter p = Seat(i);
            p.PaintAtSeat(g, f * p.X, f * p.Y);
            PaintSeatMark(g, f * p.X, f * (p.Y - d * 50 - 10) + 10, 3, p);
        }
    }

    // The other seats' names again, where PaintSeatedPlayers drew them: for
    // a table whose cards lie over its seats' names. The own seat stays under
    // the own hand.
    public static void PaintSeatNames(Graphics2D g)
    {
        int f = GameRunning || GameOver || GameSelectScreen.LandscapeMode ? 1 : S;
        for (int i = 0; i < Players.Size(); i++)
            if (Occupied(i) && SideOf(i) != SideBottom)
                Seat(i).PaintSeatLabel(g, f * Seat(i).X, f * Seat(i).Y);
    }

    public virtual void PaintPlayersInGame(Graphics2D g)
    {
        for (int i = 0; i < Players.Size(); i++)
        {
            PlayerCharacter p = Seat(i);
            if (p == null || string.IsNullOrEmpty(p.name))
                continue;
            p.PaintAtSeat(g, p.X, p.Y);
            PaintSeatMark(g, p.X, p.Y - S * 50, 3, p);
        }
    }

    public static void PaintSeatMark(Graphics2D g, int x, int y, int anchor, PlayerCharacter p)
    {
        if (GameRunning)
            return;
        GameImage mark = p.id == HostId ? MarkImages[1] : p.ReadyFlag != 0 ? MarkImages[0] : null;
        if (mark == null)
            return;
        if (anchor == 3)
            FitSeatMark(g, mark.width, mark.height, p, ref x, ref y);
        g.DrawImage(mark, x, y, anchor);
    }

    // A centred mark of w x h at (x, y): where it would cover the seat's
    // name (its anchor lies where the name stands at most seats), it stands
    // beside the name instead, right of it or left where the screen ends;
    // either way on the screen and above the button bar.
    public static void FitSeatMark(Graphics2D g, int w, int h, PlayerCharacter p, ref int x, ref int y)
    {
        int left = x - w / 2, top = y - h / 2;
        FitOnScreen(g, w, h, 0, ref left, ref top, null);
        if (p.seatLabelRight > p.seatLabelLeft && left < p.seatLabelRight && left + w > p.seatLabelLeft &&
            top < p.seatLabelBottom && top + h > p.seatLabelTop)
        {
            int gap = 2 * S, ox = g == null ? 0 : (int)g.translateX;
            left = p.seatLabelRight + gap;
            if (left + w + ox > GameCanvas.canvasWidth)
                left = p.seatLabelLeft - gap - w;
            top = (p.seatLabelTop + p.seatLabelBottom - h) / 2;
        }
        FitOnScreen(g, w, h, 0, ref left, ref top, "SeatMark");
        x = left + w / 2;
        y = top + h / 2;
    }

    public static void PaintPlayerBubbles(Graphics2D g)
    {
        for (int i = 0; i < Players.Size(); i++)
            if (Occupied(i))
                PaintSeatBubble(g, Seat(i).CurrentBubble);
    }

    // A seat's bubble, drawn at the seat's own coordinates (screen pixels
    // in a game, where the display scale would put it at twice the seat's
    // place) and kept on the screen: over the top seat or beside a side
    // seat it would leave it. The figure's own step sets its anchor again
    // every frame, so it is fitted where it is painted.
    public static void PaintSeatBubble(Graphics2D g, SpeechBubble bubble)
    {
        if (bubble == null)
            return;
        // Only while painted here: the same bubble may still show on the map
        // the table is left for.
        bubble.AnchorInScreenPixels = GameRunning || GameOver || GameSelectScreen.LandscapeMode;
        bubble.KeepInside(GameCanvas.canvasWidth, GameCanvas.viewHeight);
        bubble.Paint(g);
        bubble.AnchorInScreenPixels = false;
    }

    // ---- the chat line's text

    public virtual void OnChatText(string text)
    {
        if (text == null || text.Trim().Length == 0)
            return;
        FeatureServiceB.RequestTableText(text);
        ShowPlayerText(MyId, text);
    }
}

// The end of a game: the result is gone and the table waits again.
public class LeaveGameAction : ActionCallback
{
    public void Run()
    {
        if (ExtendedViewBase.CurrentTable != null)
            ExtendedViewBase.CurrentTable.EndGame();
        GameCanvas.EndWaiting();
        ExtendedViewBase.GameRunning = false;
        if (ExtendedViewBase.CurrentTable != null)
            ExtendedViewBase.CurrentTable.TurnPlayerId = -1;
        ExtendedViewBase.TurnLimit = 0;
    }
}

// Leaves the table and asks for the room's tables again.
public class LeaveTableAction : ActionCallback
{
    readonly ExtendedViewBase table;

    public LeaveTableAction(ExtendedViewBase table)
    {
        this.table = table;
    }

    public void Run()
    {
        GameCanvas.busyState = 0;
        if (table != null)
            table.ResetGame();
        FeatureServiceB.RequestTableCommand15();
        FeatureServiceB.RequestLeaveTable(ExtendedViewBase.Room);
        GameCanvas.EndWaiting();
        GameCanvas.busyState = 0;
    }
}

public class BetEnteredAction : TextReceiver
{
    public void OnTextEntered(string text)
    {
        int bet = ExtendedViewBase.ParseBet(text);
        if (bet < 0)
            return;
        if (MapScreen.AltAmountMode && bet > GameSetup.player.Amounts[3])
        {
            TableListScreen.ShowLowBalance();
            return;
        }
        GameCanvas.EndWaiting();
        RequestService.GetInstance().Request19(ExtendedViewBase.Room, ExtendedViewBase.Table, bet);
    }
}

public class MaxPlayersAction : ActionCallback
{
    readonly int value;

    public MaxPlayersAction(int value)
    {
        this.value = value;
    }

    public void Run() { FeatureServiceB.RequestTableCommand56((sbyte)value); }
}

// The password goes to the server only; it is never logged or shown.
public class PasswordEnteredAction : TextReceiver
{
    public void OnTextEntered(string text)
    {
        RequestService.GetInstance().Request18(ExtendedViewBase.Room, ExtendedViewBase.Table, text ?? "");
        GameCanvas.ShowMessage(TextTables.Role(TextTables.PasswordSetText));
    }
}

public class KickPlayerAction : ActionCallback
{
    readonly int playerId;

    public KickPlayerAction(int playerId)
    {
        this.playerId = playerId;
    }

    public void Run() { FeatureServiceB.RequestTableValue(playerId); }
}

public class ViewPlayerAction : ActionCallback
{
    readonly PlayerCharacter player;

    public ViewPlayerAction(PlayerCharacter player)
    {
        this.player = player;
    }

    public void Run() { MapScreen.GetInstance().ShowProfile(player); }
}
