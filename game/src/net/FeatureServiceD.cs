// Requests of the world and the rooms (entering a map, the player's
// position, chat, player-to-player requests, table and item requests), the
// four-seat card game's handler and the runner game's handler.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;

public static class FeatureServiceD
{
    // After each byte of request 84 in the canvas's first text.
    public const string CountSeparator = ",";

    public static void Send(Message message)
    {
        ServerConnection.GetInstance().SendMessage(message);
    }

    static void Request(int command, Action<ByteWriter> fields)
    {
        FeatureRequest.Send(command, fields);
    }

    // The player's position saved when the world left the last map.
    public static void Request50(sbyte map, sbyte entry)
    {
        GameCanvas.ShowWaitingDefault();
        Request(50, w => {
            w.WriteByte(map);
            w.WriteByte(entry);
            w.WriteShort((short)WorldController.TravelSavedX);
            w.WriteShort((short)WorldController.TravelSavedY);
        });
    }

    public static void Request54(short x, short y, sbyte facing)
    {
        Request(54, w => {
            w.WriteShort(x);
            w.WriteShort(y);
            w.WriteByte(facing);
        });
    }

    // Chat is 77 in the hub and 55 elsewhere.
    public static void RequestText(string text)
    {
        Request(GameSetup.gameState == 10 ? 77 : 55, w => w.WriteUTF(text));
    }

    public static void RequestMinus21(int id) { Request(-21, w => w.WriteInt(id)); }

    public static void RequestMinus19(int id, bool accepted)
    {
        Request(-19, w => {
            w.WriteInt(id);
            w.WriteBoolean(accepted);
        });
    }

    public static void Request58(int a, short b, sbyte c)
    {
        Request(58, w => {
            w.WriteInt(a);
            w.WriteShort(b);
            w.WriteByte(c);
        });
    }

    public static void Request59(int a, short b)
    {
        RuntimeUtil.Log("FeatureServiceD: request 59 with " + b.ToString(CultureInfo.InvariantCulture));
        Request(59, w => {
            w.WriteInt(a);
            w.WriteShort(b);
        });
    }

    public static void RequestMinus22(int id) { Request(-22, w => w.WriteInt(id)); }
    public static void Request60(sbyte value) { Request(60, w => w.WriteByte(value)); }
    public static void RequestMinus38(short item) { Request(-38, w => w.WriteShort(item)); }
    public static void Request82() { FeatureRequest.Empty(82); }

    public static void Request84(bool flag, sbyte[] values)
    {
        Request(84, w => {
            w.WriteBoolean(flag);
            w.WriteByte((sbyte)values.Length);
            foreach (sbyte v in values)
            {
                w.WriteByte(v);
                GameCanvas.textA += v.ToString(CultureInfo.InvariantCulture) + CountSeparator;
            }
        });
    }

    public static void Request85() { FeatureRequest.Empty(85); }
    public static void Request86() { FeatureRequest.Empty(86); }

    public static void RequestMinus68(sbyte a, int b)
    {
        Request(-68, w => {
            w.WriteByte(a);
            w.WriteInt(b);
        });
    }

    public static void RequestMinus77(int id, sbyte a, sbyte b)
    {
        Request(-77, w => {
            w.WriteInt(id);
            w.WriteByte(a);
            w.WriteByte(b);
        });
    }

    public static void RequestMinus78(int id, sbyte a, short b)
    {
        Request(-78, w => {
            w.WriteInt(id);
            w.WriteByte(a);
            w.WriteShort(b);
        });
    }

    public static void Request89(int value)
    {
        Request(89, w => {
            w.WriteByte(0);
            w.WriteInt(value);
        });
    }

    public static void Request93(int a, int b)
    {
        Request(93, w => {
            w.WriteByte((sbyte)a);
            w.WriteByte((sbyte)b);
        });
    }
}

// The four-seat card game (game 7 of the room handler): messages for the
// current table only, each read whole before the screen is told.
public class CardGameHandler : FeatureHandler
{
    public const int HandCards = 9;
    public const int ResultRows = 4, ResultColumns = 11;
    public const int GroupRows = 4, GroupColumns = 3, PlayRows = 4, PlayColumns = 4;
    public const int PickValues = 12;
    static readonly CardGameHandler singleton = new CardGameHandler();

    public static CardGameHandler GetInstance() { return singleton; }

    public static void Start()
    {
        ExtendedViewBase.SeatCount = 4;
        TableListScreen.CurrentGameKind = TableListScreen.GameKind1;
        RoomListScreen.GameTitle = TextTables.cardGameTitles[1];
        RoomHandler.sceneView = MeldTableScreen.GetInstance();
        RoomHandler.GetInstance().gameHandler = singleton;
    }

    public static int[][] Filled(int rows, int columns)
    {
        var array = new int[rows][];
        for (int i = 0; i < rows; i++)
        {
            array[i] = new int[columns];
            for (int j = 0; j < columns; j++)
                array[i][j] = -1;
        }
        return array;
    }

    static int[] Ints(PayloadReader r, int n)
    {
        var values = new int[n];
        for (int i = 0; i < n; i++)
            values[i] = r.Int();
        return values;
    }

    public static List<PlayingCard> Cards(sbyte[] codes)
    {
        var cards = new List<PlayingCard>(codes.Length);
        foreach (sbyte code in codes)
            cards.Add(new PlayingCard(code));
        return cards;
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            sbyte room = r.Byte(), table = r.Byte();
            if (!ExtendedViewBase.IsCurrentTable(room, table))
                return;
            MeldTableScreen screen = MeldTableScreen.GetInstance();
            switch (message.command)
            {
            case 20:
            {
                sbyte a = r.Byte();
                sbyte[] codes = r.Blob(HandCards);
                int b = r.Int(), c = r.Int();
                foreach (sbyte code in codes)
                    CheckCard(code);
                GameCanvas.EndWaiting();
                ExtendedViewBase.ClearPlayerMarks();
                screen.OnDeal(a, codes, b, c);
                break;
            }
            case 21:
            {
                int a = r.Int(), b = r.Int();
                sbyte c = r.Byte();
                sbyte d = c != -1 ? r.Byte() : (sbyte)0;
                CheckCard(c);
                CheckSlot(d, MeldTableScreen.DiscardSlots, "discard slot");
                GameCanvas.EndWaiting();
                screen.OnDiscard(a, b, c, d);
                break;
            }
            case 49:
            {
                int a = r.Int();
                screen.OnTurn(a, r.Int());
                break;
            }
            case 51:
            {
                Ints(r, 4);
                int[] points = Ints(r, 4);
                int[][] results = ResultRowsFrom(r);
                CheckCards(results);
                GameCanvas.EndWaiting();
                screen.OnResults(points, results);
                break;
            }
            case 62:
            {
                sbyte limit = r.Byte();
                int a = r.Int(), b = r.Int(), c = r.Int();
                int[][] groups = GroupRowsFrom(r);
                int[][] plays = PlayRowsFrom(r);
                CheckCards(groups);
                CheckCards(plays);
                screen.RestoreTable(limit, a, b, plays, groups, c);
                break;
            }
            case 63:
            {
                sbyte a = r.Byte();
                CheckCard(a);
                if (a == -1)
                    throw new BadPayloadException("a drawn card without an id.");
                GameCanvas.EndWaiting();
                screen.OnCardDrawn(a);
                break;
            }
            case 64:
            {
                int a = r.Int();
                bool b = r.Bool();
                sbyte c = 0, d = 0;
                if (b)
                {
                    c = r.Byte();
                    d = r.Byte();
                    CheckSlot(c, MeldTableScreen.SelectLimit + 1, "taken card count");
                    CheckSlot(d, MeldTableScreen.DiscardSlots, "shift slot");
                }
                GameCanvas.EndWaiting();
                screen.OnTakeDiscard(b, c, a, d);
                break;
            }
            case 65:
            {
                int a = r.Int();
                bool b = r.Bool(), c = r.Bool();
                int[] u = b ? Ints(r, 4) : new int[4];
                int[] v = PicksFrom(r);
                CheckCards(new[] { v });
                GameCanvas.EndWaiting();
                screen.OnMeldsLaidDown(b, v, c, u, a);
                break;
            }
            case 67:
            {
                bool a = r.Bool();
                sbyte b = a ? r.Byte() : (sbyte)-1;
                CheckCard(b);
                GameCanvas.EndWaiting();
                screen.OnCardAddedToMeld(a, b);
                break;
            }
            case 68:
            {
                sbyte a = r.Byte();
                GameCanvas.EndWaiting();
                screen.OnAddToMeldResult(a);
                break;
            }
            case 69:
            {
                int a = r.Int();
                Ints(r, 4);
                screen.OnInstantWin(a);
                break;
            }
            case 70:
                r.Int();
                screen.OnPlayerWins();
                break;
            }
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    // A card id is 0 to 51, or -1 for none; anything else drops the reply.
    static void CheckCard(int id)
    {
        if (id < -1 || id > MeldTableScreen.LastCardId)
            throw new BadPayloadException("a card id out of range (" + id + ").");
    }

    static void CheckCards(int[][] rows)
    {
        foreach (int[] row in rows)
            foreach (int id in row)
                CheckCard(id);
    }

    static void CheckSlot(int value, int limit, string what)
    {
        if (value < 0 || value >= limit)
            throw new BadPayloadException("a " + what + " out of range (" + value + ").");
    }

    // The rest as four rows of up to eleven values: -1 moves to the next row
    // (row 3 at most), and a row's extra values all land in its last column.
    public static int[][] ResultRowsFrom(PayloadReader r)
    {
        int[][] rows = Filled(ResultRows, ResultColumns);
        int row = 0, column = 0;
        while (r.More)
        {
            sbyte x = r.Byte();
            if (x == -1)
            {
                row = Math.Min(row + 1, ResultRows - 1);
                column = 0;
                continue;
            }
            rows[row][column] = x;
            if (column < ResultColumns - 1)
                column++;
        }
        return rows;
    }

    // Four rows of up to three values; -1 or -2 ends a row early.
    public static int[][] GroupRowsFrom(PayloadReader r)
    {
        int[][] rows = Filled(GroupRows, GroupColumns);
        for (int row = 0; row < GroupRows; row++)
            for (int column = 0; column < GroupColumns; column++)
            {
                sbyte x = r.Byte();
                if (x == -1 || x == -2)
                    break;
                rows[row][column] = x;
            }
        return rows;
    }

    // The rest as four rows of up to four values: below row 3 a -1 moves to
    // the next row; on row 3 it is a value like any other.
    public static int[][] PlayRowsFrom(PayloadReader r)
    {
        int[][] rows = Filled(PlayRows, PlayColumns);
        int row = 0, column = 0;
        while (r.More)
        {
            sbyte x = r.Byte();
            if (row < PlayRows - 1 && x == -1)
            {
                row++;
                column = 0;
                continue;
            }
            rows[row][column] = x;
            if (column < PlayColumns - 1)
                column++;
        }
        return rows;
    }

    // The rest as up to twelve values; more is a payload that does not fit.
    public static int[] PicksFrom(PayloadReader r)
    {
        if (r.Remaining > PickValues)
            throw new BadPayloadException("more than " + PickValues + " picked values.");
        var values = new int[PickValues];
        for (int i = 0; i < PickValues; i++)
            values[i] = r.More ? r.Byte() : -1;
        return values;
    }
}

// The six-runner game of the race screen.
public class RunnerHandler : FeatureHandler
{
    public const int RunnerCount = 6;
    static RunnerHandler singleton;

    public static void Install()
    {
        if (singleton == null)
            singleton = new RunnerHandler();
        MessageDispatcher.GetInstance().featureHandler = singleton;
    }

    public static RunnerHandler GetInstance() { return singleton ?? (singleton = new RunnerHandler()); }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            RaceScreen screen = RaceScreen.GetInstance();
            switch (message.command)
            {
            case 1: Runners(r, screen); break;
            case 2:
            {
                short icon = r.Short();
                string name = r.Text();
                short stat = r.Short();
                sbyte number = r.Byte(), gradeA = r.Byte(), gradeB = r.Byte();
                screen.ShowRacerInfo(icon, name, stat, number, gradeA, gradeB);
                break;
            }
            case 5:
            {
                sbyte id = r.Byte();
                int amount = r.Int();
                screen.ConfirmBet(id, amount);
                break;
            }
            case 8:
            {
                int n = r.Count(r.Byte(), 4);
                var ids = new short[n];
                var labels = new string[n];
                for (int i = 0; i < n; i++)
                {
                    ids[i] = r.Short();
                    labels[i] = r.Text();
                }
                // The waiting popup goes first: ending it afterwards would
                // drop the list with it.
                GameCanvas.EndWaiting();
                if (n > 0)
                    GameCanvas.activeDialog = new ItemListPopup(ids, labels);
                break;
            }
            case 9: screen.SpectatorShout(r.Text()); break;
            case 10:
            {
                // The runner the result is about, the line under the
                // heading, then a byte the panel does not use.
                var panel = new RaceResultOverlay();
                panel.runnerId = r.Byte();
                panel.title = r.Text();
                r.Byte();
                panel.resultA = r.Int();
                panel.resultB = r.Int();
                panel.resultC = r.Int();
                panel.coinsWon = r.Int();
                GameCanvas.activeDialog = null;
                RaceScreen.Result = panel;
                break;
            }
            }
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    static void Path(PayloadReader r, out short[] xs, out short[] ys)
    {
        int k = r.Count(r.Byte(), 4);
        xs = new short[k];
        ys = new short[k];
        for (int i = 0; i < k; i++)
        {
            xs[i] = r.Short();
            ys[i] = r.Short();
        }
    }

    static void Runners(PayloadReader r, RaceScreen screen)
    {
        sbyte mode = r.Byte();
        if (mode == 0)
        {
            var runners = new RaceRunner[RunnerCount];
            for (int i = 0; i < RunnerCount; i++)
            {
                runners[i] = new RaceRunner();
                runners[i].Id = r.Byte();
                runners[i].ListedValue = r.Byte();
                runners[i].ImageId = r.Short();
                runners[i].ListedIcon = r.Short();
            }
            short value = r.Short();
            screen.Open(runners, value, false, true);
            return;
        }
        bool update = r.Bool();
        if (!update)
        {
            var runners = new RaceRunner[RunnerCount];
            for (int i = 0; i < RunnerCount; i++)
            {
                runners[i] = new RaceRunner();
                runners[i].Id = r.Byte();
                runners[i].ImageId = r.Short();
                Path(r, out runners[i].Durations, out runners[i].Speeds);
            }
            short value = r.Short();
            short target = r.Short();
            RaceScreen.SecondsLeft = target;
            screen.clearClockStamp = GameClock.Millis();
            screen.Open(runners, value, false, false);
            return;
        }
        RaceRunner[] current = RaceScreen.Runners;
        if (current == null || current.Length < RunnerCount || current.Any(x => x == null))
            throw new BadPayloadException("a path update for " + RunnerCount + " runners while the race has " +
                                          (current == null ? 0 : current.Length) + ".");
        var xs = new short[RunnerCount][];
        var ys = new short[RunnerCount][];
        for (int i = 0; i < RunnerCount; i++)
            Path(r, out xs[i], out ys[i]);
        short updateValue = r.Short();
        short updateTarget = r.Short();
        for (int i = 0; i < RunnerCount; i++)
        {
            current[i].Durations = xs[i];
            current[i].Speeds = ys[i];
        }
        RaceScreen.SecondsLeft = updateTarget;
        screen.clearClockStamp = GameClock.Millis();
        screen.Open(null, updateValue, true, false);
    }
}
