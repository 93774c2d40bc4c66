// Requests of the table games, most of them naming the table they concern
// (the current room and table first), and the board game's handler.
using System;
using System.Collections.Generic;

// One slot of a grouped hand: its group (0 for none) and its value.
public class GroupSlot
{
    public sbyte group;
    public sbyte value;

    public GroupSlot() {}

    public GroupSlot(int group, int value)
    {
        this.group = (sbyte)group;
        this.value = (sbyte)value;
    }
}

public static class FeatureServiceB
{
    public const int BoardSize = 8;
    public const int GroupSlots = 10;

    public static void Send(Message message)
    {
        ServerConnection.GetInstance().SendMessage(message);
    }

    static void Request(int command, Action<ByteWriter> fields)
    {
        FeatureRequest.Send(command, fields);
    }

    // The current room and table, then the fields.
    static void TableRequest(int command, Action<ByteWriter> fields)
    {
        FeatureRequest.Send(command, w => {
            w.WriteByte(ExtendedViewBase.Room);
            w.WriteByte(ExtendedViewBase.Table);
            fields(w);
        });
    }

    public static void RequestEnterGame() { FeatureRequest.Empty(6); }
    public static void RequestLeaveTable(sbyte room) { Request(7, w => w.WriteByte(room)); }

    public static void RequestJoinTable(sbyte a, sbyte b, string text)
    {
        Request(8, w => {
            w.WriteByte(a);
            w.WriteByte(b);
            w.WriteUTF(text);
        });
    }

    public static void RequestTableText(string text) { TableRequest(9, w => w.WriteUTF(text)); }
    public static void RequestTableValue(int value) { TableRequest(11, w => w.WriteInt(value)); }
    public static void RequestTableCommand15() { TableRequest(15, w => {}); }
    public static void RequestReady(bool ready) { TableRequest(16, w => w.WriteBoolean(ready)); }

    public static void RequestMove(sbyte a, sbyte b, sbyte[] values)
    {
        Request(21, w => {
            w.WriteByte(a);
            w.WriteByte(b);
            w.WriteByte((sbyte)values.Length);
            foreach (sbyte v in values)
                w.WriteByte(v);
        });
    }

    public static void RequestMoveOne(sbyte v) { TableRequest(21, w => w.WriteByte(v)); }

    public static void RequestMoveTwo(sbyte first, sbyte second)
    {
        TableRequest(21, w => {
            w.WriteByte(first);
            w.WriteByte(second);
        });
    }

    // One byte per count; every count is reset once written.
    public static void RequestMoveCounts(int[] counts)
    {
        TableRequest(21, w => {
            for (int i = 0; i < counts.Length; i++)
            {
                w.WriteByte((sbyte)counts[i]);
                counts[i] = 0;
            }
        });
    }

    public static void RequestTableCommand24() { TableRequest(24, w => {}); }
    public static void RequestTableCommand28() { FeatureRequest.Empty(28); }
    public static void RequestMinus18() { FeatureRequest.Empty(-18); }
    public static void RequestTableCommand49() { TableRequest(49, w => {}); }
    public static void RequestCommand49() { FeatureRequest.Empty(49); }
    public static void RequestTableCommand53() { TableRequest(53, w => {}); }
    public static void RequestTableCommand56(sbyte v) { TableRequest(56, w => w.WriteByte(v)); }
    public static void RequestTableCommand63() { TableRequest(63, w => {}); }

    public static void RequestCells(int[] values, sbyte last)
    {
        TableRequest(64, w => {
            foreach (int v in values)
                w.WriteByte((sbyte)v);
            w.WriteByte(last);
        });
    }

    // The selected cells of the 8 x 8 board, rows first, as row * 8 +
    // column; each selection is cleared once written.
    public static void RequestBoardCells(bool[][] selected)
    {
        TableRequest(64, w => {
            for (int row = 0; row < BoardSize; row++)
                for (int column = 0; column < BoardSize; column++)
                    if (selected[row][column])
                    {
                        w.WriteByte((sbyte)(row * BoardSize + column));
                        selected[row][column] = false;
                    }
        });
    }

    // The values of the first ten slots, a 0xFF byte closing each group.
    public static void RequestGroups(GroupSlot[] slots)
    {
        TableRequest(65, w => {
            int previous = -1;
            for (int i = 0; i < GroupSlots && i < slots.Length; i++)
            {
                int g = slots[i].group;
                if (g != 0)
                {
                    if (previous != -1 && previous != g)
                        w.WriteByte(-1);
                    previous = g;
                    w.WriteByte(slots[i].value);
                }
                else if (previous != -1)
                {
                    w.WriteByte(-1);
                    previous = -1;
                }
            }
        });
    }

    // The meld table's take: the five selected ids (-1 unused), then the
    // meld kind (0 set, 1 run).
    public static void RequestTake(int[] ids, sbyte kind)
    {
        TableRequest(64, w => {
            for (int i = 0; i < 5; i++)
                w.WriteByte(ids != null && i < ids.Length ? (sbyte)ids[i] : (sbyte)-1);
            w.WriteByte(kind);
        });
    }

    public const string FourFailedText = "FeatureServiceB: the four-value request could not be built.";

    public static void RequestFour(sbyte a, sbyte b, sbyte c, sbyte d)
    {
        FeatureRequest.Send(65, w => {
            w.WriteByte(ExtendedViewBase.Room);
            w.WriteByte(ExtendedViewBase.Table);
            w.WriteByte(a);
            w.WriteByte(b);
            w.WriteByte(c);
            w.WriteByte(d);
        }, FourFailedText);
    }

    public static void RequestPicks(sbyte[] values)
    {
        TableRequest(67, w => {
            foreach (sbyte v in values)
                if (v != -1)
                    w.WriteByte(v);
        });
    }

    // At most five values, up to the first -1.
    public static void RequestPickRow(sbyte[] values, sbyte a)
    {
        TableRequest(68, w => {
            w.WriteByte(a);
            for (int i = 0; i < values.Length && i < 5 && values[i] != -1; i++)
                w.WriteByte(values[i]);
        });
    }
}

// The board game (game 21 of the room handler): messages for the current
// table only, each read whole before anything changes. A player block that
// names a player who is not seated stops the message there.
public class BoardGameHandler : FeatureHandler
{
    public const int BoardBytes = 64;
    static readonly BoardGameHandler singleton = new BoardGameHandler();

    public static BoardGameHandler GetInstance() { return singleton; }

    public static void Start()
    {
        ExtendedViewBase.SeatCount = 2;
        TableListScreen.CurrentGameKind = TableListScreen.GameKind0;
        RoomListScreen.SetGameTitle(GameSelectScreen.LandscapeMode || GameCanvas.variant == 0 ? 2 : 0,
                                       GemDuelScreen.GetInstance());
        RoomHandler.GetInstance().gameHandler = singleton;
    }

    public void Handle(Message message)
    {
        try
        {
            RuntimeUtil.Log("BoardGameHandler: command " + message.command);
            var r = new PayloadReader(message.reader);
            sbyte room = r.Byte(), table = r.Byte();
            if (!ExtendedViewBase.IsCurrentTable(room, table))
                return;
            GemDuelScreen screen = GemDuelScreen.GetInstance();
            switch (message.command)
            {
            case 20: Command20(r, screen); break;
            case 21:
            {
                int id = r.Int();
                int from = Cell(r.Byte()), to = Cell(r.Byte());
                screen.OnMoveAnnounced(id, from, to);
                break;
            }
            case 24:
            {
                int id = r.Int();
                screen.OnNewBoard(id, ReadBoard(r));
                break;
            }
            case 49: screen.OnTurnChanged(r.Int()); break;
            case 51: Command51(r, screen); break;
            case 64: Command64(r, screen); break;
            case 71: screen.SetBoardKinds(ReadBoard(r)); break;
            }
        }
        catch (BadPayloadException e)
        {
            RuntimeUtil.LogDroppedMessage("BoardGameHandler", message.command, e.Message);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    // A cell of the 8 x 8 board, 0 to 63; anything else drops the message.
    static int Cell(sbyte value)
    {
        if (value < 0 || value >= BoardBytes)
            throw new BadPayloadException("a cell off the board.");
        return value;
    }

    // A gem kind: 0 to 5, -1 removed, -2 not yet known.
    static sbyte Kind(sbyte value)
    {
        if (value < -2 || value > 5)
            throw new BadPayloadException("a gem kind out of range.");
        return value;
    }

    // 8 rows of 8 kinds, row 0 first, every kind checked.
    static sbyte[][] ReadBoard(PayloadReader r)
    {
        sbyte[] bytes = r.Blob(BoardBytes);
        var board = new sbyte[BoardSize][];
        for (int row = 0; row < BoardSize; row++)
        {
            board[row] = new sbyte[BoardSize];
            for (int column = 0; column < BoardSize; column++)
                board[row][column] = Kind(bytes[row * BoardSize + column]);
        }
        return board;
    }

    const int BoardSize = 8;

    // The seated players of two blocks, or null when one is not seated.
    static PlayerCharacter[] Seated(int[] ids)
    {
        var players = new PlayerCharacter[ids.Length];
        for (int i = 0; i < ids.Length; i++)
            players[i] = ExtendedViewBase.FindPlayer(ids[i]);
        return players;
    }

    // The turn seconds, the first player, the board, then each player's
    // shield, life maximum (also the life), energy and energy maximum.
    static void Command20(PayloadReader r, GemDuelScreen screen)
    {
        int seconds = (byte)r.Byte();
        int first = r.Int();
        sbyte[][] board = ReadBoard(r);
        var ids = new int[2];
        var s = new short[2, 4];
        for (int i = 0; i < 2; i++)
        {
            ids[i] = r.Int();
            for (int k = 0; k < 4; k++)
                s[i, k] = r.Short();
        }
        PlayerCharacter[] players = Seated(ids);
        if (players[0] == null || players[1] == null)
            return;
        for (int i = 0; i < 2; i++)
        {
            PlayerCharacter p = players[i];
            p.SetBoardValue(7, s[i, 0]);
            p.SetBoardValue(4, 0);
            p.SetBoardValue(3, 0);
            p.SetBoardValue(5, s[i, 1]);
            p.SetBoardValue(1, s[i, 1]);
            p.SetBoardValue(2, s[i, 2]);
            p.SetBoardValue(6, s[i, 3]);
            p.boardAmount *= 2;
            p.SetStep(4);
        }
        screen.StartDuel(first, seconds, board);
    }

    // Each player's balance change, shown over the player; a gain names the
    // winner; then the duel ends.
    static void Command51(PayloadReader r, GemDuelScreen screen)
    {
        var ids = new int[2];
        var amounts = new int[2];
        for (int i = 0; i < 2; i++)
        {
            ids[i] = r.Int();
            amounts[i] = r.Int();
        }
        PlayerCharacter[] players = Seated(ids);
        if (players[0] == null || players[1] == null)
            return;
        for (int i = 0; i < 2; i++)
        {
            PlayerCharacter p = players[i];
            int amount = amounts[i];
            p.boardAmount /= 2;
            p.boardFlag = 0;
            p.SetActionState(Actor.StateIdle);
            p.SetShownAmount(p.GetShownAmount() + amount);
            if (amount == 0)
                continue;
            GameCanvas.AddOverlayEntry(amount, p.x, p.y, -1, -1);
            if (amount > 0)
                screen.WinnerId = p.id;
        }
        screen.EndDuel();
    }

    // The removed cells with the refills' cells and kinds, the combo, the
    // texts, then each player's hit flag, shield, new life, new energy and
    // heavy flag; every cell and kind is checked before anything changes.
    static void Command64(PayloadReader r, GemDuelScreen screen)
    {
        int n = r.Count(r.Byte(), 3);
        var removed = new sbyte[n];
        var refills = new MapPoint[n];
        for (int i = 0; i < n; i++)
        {
            removed[i] = (sbyte)Cell(r.Byte());
            refills[i] = new MapPoint();
            refills[i].z = Cell(r.Byte());
            refills[i].tag = Kind(r.Byte());
        }
        sbyte combo = r.Byte();
        int m = r.Count(r.Byte(), 2);
        var texts = new ListWrapper();
        for (int i = 0; i < m; i++)
            texts.AddElement(r.Text());
        var ids = new int[2];
        var hit = new sbyte[2];
        var s = new short[2, 3];
        var heavy = new bool[2];
        for (int i = 0; i < 2; i++)
        {
            ids[i] = r.Int();
            hit[i] = r.Byte();
            for (int k = 0; k < 3; k++)
                s[i, k] = r.Short();
            heavy[i] = r.Bool();
        }
        PlayerCharacter[] players = Seated(ids);
        if (players[0] == null || players[1] == null)
            return;
        for (int i = 0; i < 2; i++)
        {
            PlayerCharacter p = players[i];
            p.boardByteA = hit[i];
            p.SetBoardValue(7, s[i, 0]);
            p.SetBoardValue(3, s[i, 1] - p.BoardValue(1));
            p.SetBoardValue(4, s[i, 2] - p.BoardValue(2));
            p.boardByteB = (sbyte)(heavy[i] ? 1 : 0);
            if (heavy[i])
                screen.HeavyHit = true;
        }
        screen.ApplyMoveResult(removed, refills, combo, texts);
    }
}
