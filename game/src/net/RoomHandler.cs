// The room feature: the room list, the tables of a room, the players of the
// current table, and the table game started there. Every message is read
// whole and checked before anything changes; a message that does not fit its
// layout changes nothing.
using System;
using System.Collections.Generic;

// One room of the room list: four values in wire order (room id,
// fullness frame, group, reserved); a room id of -1 is a group's header.
public class ByteQuad
{
    public sbyte a, b, c, d;

    public ByteQuad() {}

    public ByteQuad(sbyte a, sbyte b, sbyte c)
    {
        this.a = a;
        this.b = b;
        this.c = c;
    }

    public sbyte RoomId { get { return a; } }
    public sbyte Fullness { get { return b; } }
    public sbyte Group { get { return c; } }
}

// One table of a room's table list.
public class TableEntry
{
    public string amountText;
    public sbyte table;
    public int low, high;
    public bool flag1, flag2;
    public int amount;
}

public class RoomHandler : FeatureHandler
{
    public const int RoomBytes = 4, TableBytes = 7;
    static readonly RoomHandler singleton = new RoomHandler();
    public static ExtendedViewBase sceneView;
    public FeatureHandler gameHandler;

    public static RoomHandler GetInstance() { return singleton; }

    public static void Install()
    {
        CallJournal.Record("RoomHandler.Install");
        MessageDispatcher.GetInstance().featureHandler = singleton;
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            switch (message.command)
            {
            case 6: Rooms(r); break;
            case 7: Tables(r); break;
            case 16: Ready(r); break;
            case 19: BetChanged(r); break;
            case 9: Said(r); break;
            case 11: Leaving(r); break;
            case 61: StartGame(r.Byte()); break;
            case 8: EnterTable(r); break;
            case 12: SeatTaken(r); break;
            case 14: SeatFreed(r); break;
            case 52: AmountChanged(r); break;
            default:
                if (gameHandler != null)
                    gameHandler.Handle(message);
                break;
            }
        }
        catch (Exception)
        {
            // A payload that does not fit is dropped.
        }
    }

    // A list of records, each of a fixed size: the bytes left must hold a
    // whole number of them.
    static int WholeCount(PayloadReader r, int bytesEach)
    {
        if (r.Remaining % bytesEach != 0)
            throw new BadPayloadException("a list of " + bytesEach + "-byte records ends inside a record.");
        return r.Remaining / bytesEach;
    }

    static void Rooms(PayloadReader r)
    {
        int n = WholeCount(r, RoomBytes);
        var rooms = new List<ByteQuad>(n);
        for (int i = 0; i < n; i++)
            rooms.Add(new ByteQuad { a = r.Byte(), b = r.Byte(), c = r.Byte(), d = r.Byte() });
        RoomListScreen screen = RoomListScreen.GetInstance();
        screen.SetRooms(rooms);
        screen.Show();
        GameCanvas.busyState = -1;
        if (!GameSelectScreen.LandscapeMode)
        {
            GameSelectScreen.LandscapeMode = true;
            GameSelectScreen.ShrinkHeight();
            GameSelectScreen.LoadArt();
        }
        GameCanvas.EndWaiting();
    }

    static void Tables(PayloadReader r)
    {
        sbyte room = r.Byte();
        int n = WholeCount(r, TableBytes);
        var tables = new List<TableEntry>(n);
        for (int i = 0; i < n; i++)
            tables.Add(ReadTable(r));
        TableListScreen screen = TableListScreen.GetInstance();
        screen.Room = room;
        screen.SetTables(tables);
        screen.ResetRowOffset();
        GameCanvas.busyState = -1;
        screen.Show();
        GameCanvas.EndWaiting();
    }

    // One table record: table, status (low and high four bits), flags, amount.
    public static TableEntry ReadTable(PayloadReader r)
    {
        var t = new TableEntry();
        t.table = r.Byte();
        int status = (byte)r.Byte();
        int flags = (byte)r.Byte();
        t.amount = r.Int();
        t.low = status % 16;
        t.high = status / 16;
        t.flag1 = (flags & 1) != 0;
        t.flag2 = (flags & 2) != 0;
        t.amountText = GameCanvas.FormatNumber(t.amount);
        return t;
    }

    // A player block; in an entered table (withReady) an id of -1 is an
    // empty seat, and the local player is refreshed in place of a new record.
    static PlayerCharacter ReadPlayer(PayloadReader r, bool withReady, out bool local)
    {
        int id = r.Int();
        local = false;
        var p = new PlayerCharacter();
        p.id = id;
        if (withReady && id == -1)
        {
            p.SetName("");
            return p;
        }
        string name = r.Text();
        int value = r.Int();
        int k = r.Count(r.Byte(), 2);
        var shorts = new short[k];
        for (int i = 0; i < k; i++)
            shorts[i] = r.Short();
        int experience = r.Int();
        sbyte ready = withReady ? (sbyte)(r.Bool() ? 1 : 0) : (sbyte)0;
        short seat = r.Short();
        local = withReady && id == GameSetup.player.id;
        if (local)
            p = GameSetup.player;
        else
            foreach (short s in shorts)
                p.AddToInnerList(s);
        p.SetName(name);
        p.SetShownAmount(value);
        p.SetLevelFromExperience(experience);
        p.ReadyFlag = ready;
        p.SeatValue = seat;
        return p;
    }

    // Reads every block before any record is filled: a cut message leaves
    // the local player as it was.
    static void EnterTable(PayloadReader r)
    {
        sbyte room = r.Byte(), table = r.Byte();
        int first = r.Int(), second = r.Int();
        sbyte[] rest = r.Rest();
        var probe = new PayloadReader(new ByteReader(rest));
        while (probe.More)
        {
            int id = probe.Int();
            if (id == -1)
                continue;
            probe.Text();
            probe.Int();
            int k = probe.Count(probe.Byte(), 2);
            probe.Blob(2 * k);
            probe.Int();
            probe.Bool();
            probe.Short();
        }
        GameCanvas.busyState = 0;
        var players = new List<PlayerCharacter>();
        var blocks = new PayloadReader(new ByteReader(rest));
        bool local;
        while (blocks.More)
            players.Add(ReadPlayer(blocks, true, out local));
        if (sceneView != null)
            sceneView.EnterTable(room, table, first, second, players);
        SheddingTableScreen.GetInstance().FirstGame = true;
        ExtendedViewBase.seatListFlag = false;
        foreach (PlayerCharacter p in players)
        {
            if (p.id == first)
                p.ReadyFlag = 1;
            if (p == GameSetup.player)
                GameSetup.player.SetShownAmount(p.GetShownAmount());
        }
        int code = TableListScreen.CurrentGameKind == TableListScreen.GameKind0 ? 60
                 : TableListScreen.CurrentGameKind == TableListScreen.GameKind1 ? 61 : 65;
        if (sceneView != null)
        {
            sceneView.ClearLists(code);
            sceneView.Show();
            sceneView.UpdateSoftKeys();
        }
        ExtendedViewBase.tableFlag = false;
        GameCanvas.EndWaiting();
        GameCanvas.busyState = 1;
    }

    static void SeatTaken(PayloadReader r)
    {
        sbyte seat = r.Byte();
        bool local;
        PlayerCharacter p = ReadPlayer(r, false, out local);
        p.Facing = Actor.FacingLeft;
        p.ReadyFlag = 0;
        SheddingTableScreen.GetInstance().FirstGame = true;
        if (sceneView != null)
            sceneView.SetSeatPlayer(seat, p);
    }

    static void SeatFreed(PayloadReader r)
    {
        int a = r.Int(), b = r.Int();
        if (ExtendedViewBase.seatListFlag)
            return;
        if (ExtendedViewBase.SeatCount == 2)
        {
            if (sceneView != null)
                sceneView.ShowMessage(TextTables.tableClosedText);
            return;
        }
        SheddingTableScreen.GetInstance().FirstGame = true;
        ExtendedViewBase.VacateSeat(a);
        ExtendedViewBase.OnTableReady(b);
    }

    static void AmountChanged(PayloadReader r)
    {
        r.Byte();
        r.Byte();
        int id = r.Int(), amount = r.Int();
        string text = r.Text();
        PlayerCharacter p = ExtendedViewBase.FindPlayer(id);
        if (amount != 0 && p != null)
        {
            int value = p.GetShownAmount() + amount;
            p.SetShownAmount(value);
            if (id == GameSetup.player.id && p != GameSetup.player)
                GameSetup.player.SetShownAmount(value);
        }
        ExtendedViewBase.ShowPlayerText(id, text);
        ExtendedViewBase.ShowAmountChange(id, amount);
    }

    static void Ready(PayloadReader r)
    {
        int id = r.Int();
        bool ready = r.Bool();
        if (id == GameSetup.player.id)
            GameCanvas.EndWaiting();
        if (sceneView != null)
        {
            sceneView.SetPlayerReady(id, ready);
            sceneView.UpdateSoftKeys();
        }
    }

    // The table's new bet (it clears every ready mark).
    static void BetChanged(PayloadReader r)
    {
        sbyte room = r.Byte(), table = r.Byte();
        int bet = r.Int();
        if (ExtendedViewBase.IsCurrentTable(room, table))
            ExtendedViewBase.SetBet(bet);
    }

    static void Said(PayloadReader r)
    {
        sbyte room = r.Byte(), table = r.Byte();
        int id = r.Int();
        string text = r.Text();
        if (ExtendedViewBase.IsCurrentTable(room, table))
            ExtendedViewBase.ShowPlayerText(id, text);
    }

    static void Leaving(PayloadReader r)
    {
        sbyte room = r.Byte(), table = r.Byte();
        int id = r.Int();
        GameCanvas.activeDialog = null;
        if (!ExtendedViewBase.IsCurrentTable(room, table))
            return;
        if (id == GameSetup.player.id)
            GameCanvas.ShowMessageWithAction(TextTables.leftTableText, new KickedFromTableAction());
        else
            ExtendedViewBase.VacateSeat(id);
    }

    static void StartGame(sbyte game)
    {
        switch (game)
        {
        case 3: ThirteenCardHandler.Start(); break;
        case 7: CardGameHandler.Start(); break;
        case 21: BoardGameHandler.Start(); break;
        case 22: FeatureServiceA.StartTableGame(); break;
        default: return;
        }
        FeatureServiceB.RequestEnterGame();
    }
}

// The popup action after the server took the player off the table: wait and
// ask for the room's tables.
public class KickedFromTableAction : ActionCallback
{
    public void Run()
    {
        GameCanvas.ShowWaitingDefault();
        FeatureServiceB.RequestLeaveTable(ExtendedViewBase.Room);
    }
}

// The dice table game: messages for the current table only, each read whole
// and checked (seats, cells and die faces in range) before the screen changes.
public class TableGameHandler : FeatureHandler
{
    static TableGameHandler singleton;

    public static TableGameHandler GetInstance() { return singleton ?? (singleton = new TableGameHandler()); }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            sbyte room = r.Byte(), table = r.Byte();
            if (!ExtendedViewBase.IsCurrentTable(room, table))
                return;
            DiceTableScreen screen = DiceTableScreen.GetInstance();
            switch (message.command)
            {
            case 20:
            {
                int seconds = (byte)r.Byte();
                screen.TurnLength = (sbyte)seconds;
                screen.OnGameStart(seconds);
                break;
            }
            case 21:
            {
                sbyte seat = r.Byte();
                if (seat == -1)
                {
                    screen.OnBettingOpen();
                    break;
                }
                Seat(seat);
                screen.OnSeatStakes(seat, r.Blob(DiceTableScreen.CellCount));
                break;
            }
            case 37:
            {
                sbyte[] values = r.Blob(DiceTableScreen.DiceCount);
                foreach (sbyte v in values)
                    Cell(v);
                screen.OnAutoBet(values);
                ExtendedViewBase.RefreshView(screen);
                break;
            }
            case 51:
            {
                int n = r.Count(ExtendedViewBase.Players.Size(), 4);
                if (n != ExtendedViewBase.Players.Size())
                    throw new BadPayloadException("fewer values than seated players.");
                var values = new int[n];
                for (int i = 0; i < n; i++)
                    values[i] = r.Int();
                screen.OnResults(values);
                break;
            }
            case 60:
            {
                sbyte from = r.Byte(), to = r.Byte();
                int item = r.Int();
                Seat(from);
                Seat(to);
                screen.ThrowItem(from, to, item);
                break;
            }
            case 62:
            {
                int seconds = (byte)r.Byte();
                int n = ExtendedViewBase.Players.Size();
                if (n > DiceTableScreen.MaxSeats)
                    throw new BadPayloadException("more seated players than seats.");
                var all = new sbyte[n][];
                for (int i = 0; i < n; i++)
                    all[i] = r.Blob(DiceTableScreen.CellCount);
                screen.OnBettingClosed(seconds, all);
                break;
            }
            case 65:
            {
                sbyte seat = r.Byte(), from = r.Byte(), to = r.Byte(), amount = r.Byte();
                if (from == to || amount <= 0)
                    break;
                Seat(seat);
                Cell(from);
                Cell(to);
                screen.OnStakeMoved(seat, from, to, amount);
                break;
            }
            case 100:
                screen.OnTurnStart(Seat(r.Byte()));
                break;
            }
        }
        catch (BadPayloadException e)
        {
            RuntimeUtil.LogDroppedMessage("TableGameHandler", message.command, e.Message);
        }
        catch (Exception e)
        {
            // A payload that does not fit is dropped; anything else is reported.
            if (!(e is System.IO.EndOfStreamException))
                RuntimeUtil.LogException(e);
        }
    }

    static int Seat(sbyte seat)
    {
        if (!DiceTableScreen.IsSeat(seat))
            throw new BadPayloadException("a seat out of range.");
        return seat;
    }

    static int Cell(sbyte cell)
    {
        if (!DiceTableScreen.IsCell(cell))
            throw new BadPayloadException("a cell or die face out of range.");
        return cell;
    }
}
