// The tour's game hall, played against the double: the hall, then for each
// table game (gem duel, dice, meld cards, shedding cards) the game is chosen,
// a room opened, a table joined, the player gets ready, the deal comes, one
// move is played and answered, and the player leaves the table, goes back to
// the rooms and back to the hall. Every step is the screens' own action; the
// moves are made by the calls a touch on them ends in (their positions
// differ per display). Passed steps are checked but not captured.
using System;
using KavraEngine;

public partial class GameTourCheck
{
    // The double's hall: the room and table the tour joins.
    const sbyte TourRoom = 10, TourTable = 4;

    // A step reached through the server and not captured, on the way to
    // the next frame.
    static Stop Passed(string name, Action act, Func<bool> reached)
    {
        return Stop.At(name).Do(act).Until(() => reached() && GameCanvas.overlayEntries.Count == 0).Server().Passed();
    }

    // A captured stop reached through the server; the frame-time benchmark
    // opens its screen with the hall check's fixed data. A step may take
    // several of the server's answers, each after a wait of its own: the
    // screen keeps running through those waits, so the stop stands only once
    // the floating texts of every answer have gone and the ready key is
    // back (the frame is the same however long each answer took).
    static Stop Sent(string name, Action act, Func<bool> reached)
    {
        return Stop.At(name)
            .Do(act)
            .Until(() => reached() && GameCanvas.overlayEntries.Count == 0 && ExtendedViewBase.ReadyCooldown == 0)
            .Server()
            .Offline(() => {
                ClearOverlays();
                GameHallCheck.ShowCase(name.EndsWith("move") ? name.Substring(0, name.Length - 4) : name);
            });
    }

    static bool Showing(object screen) { return screen != null && GameCanvas.currentScreen == screen; }

    static bool TableShown(ExtendedViewBase table)
    {
        return Showing(table) && ExtendedViewBase.IsCurrentTable(TourRoom, TourTable) && GameCanvas.busyState != 0;
    }

    // The hall's entries, in the order the tour plays them.
    const int DuelEntry = 2, DiceEntry = 3, MeldEntry = 0, SheddingEntry = 1;

    static Stop[] HallStops()
    {
        var stops = new System.Collections.Generic.List<Stop>();
        stops.Add(Stop.At("hall")
                      .Do(() => {
                          ClearOverlays();
                          GameHallCheck.SeedTableArt();
                          GameSelectScreen.GetInstance().Show();
                      })
                      .Until(() => Showing(GameSelectScreen.Existing()))
                      .Offline(() => {
                          ClearOverlays();
                          GameHallCheck.ShowCase("hall");
                      }));
        AddGame(stops, "duel", DuelEntry, () => GemDuelScreen.GetInstance(), true);
        stops.Add(Sent("duel", Ready, () => TableShown(GemDuelScreen.GetInstance()) && ExtendedViewBase.GameRunning &&
                                            !GemDuelScreen.GetInstance().BoardSettling));
        stops.Add(Sent("duelmove", SwapGems, () => GemDuelScreen.GetInstance().DuelOver && DuelQuiet()));
        LeaveGame(stops, "duel");
        AddGame(stops, "dice", DiceEntry, () => DiceTableScreen.GetInstance(), false);
        stops.Add(Sent("dice", Ready, () => TableShown(DiceTableScreen.GetInstance()) && ExtendedViewBase.GameRunning));
        stops.Add(Passed("dicebet", BetDice, () => DiceTableScreen.GetInstance().MovePhase));
        stops.Add(Sent("dicemove", MoveStake, () => DiceTableScreen.GetInstance().Payouts != null));
        LeaveGame(stops, "dice");
        AddGame(stops, "meld", MeldEntry, () => MeldTableScreen.GetInstance(), false);
        stops.Add(Sent("meld", Ready, () => TableShown(MeldTableScreen.GetInstance()) && ExtendedViewBase.GameRunning));
        stops.Add(Passed("melddraw", () => MeldTableScreen.GetInstance().DrawFromDeck(),
                         () => MeldTableScreen.GetInstance().middleCommand == ExtendedViewBase.TurnCommand));
        stops.Add(Sent("meldmove", DiscardHighest, () => MeldTableScreen.GetInstance().roundOver));
        LeaveGame(stops, "meld");
        AddGame(stops, "shedding", SheddingEntry, () => SheddingTableScreen.GetInstance(), false);
        stops.Add(Sent("shedding", Ready, () => TableShown(SheddingTableScreen.GetInstance()) && HandDealt()));
        stops.Add(Passed("sheddingplay", PlayLowest, () => SheddingTableScreen.GetInstance().Reserved1 == GameSetup.player.id));
        stops.Add(Sent("sheddingmove", PassTrick, () => ExtendedViewBase.GameOver &&
                                                       SheddingTableScreen.GetInstance().RevealedCards.Size() > 0));
        LeaveGame(stops, "shedding");
        return stops.ToArray();
    }

    // From the hall to a seat at a table of the game: the game chosen (the
    // server switches to the hall's messages and is asked for the game's
    // rooms), the first room opened and the first table joined. The first
    // game's room list, table list and waiting table are captured.
    static void AddGame(System.Collections.Generic.List<Stop> stops, string game, int entry,
                        Func<ExtendedViewBase> table, bool captured)
    {
        Func<string, Action, Func<bool>, Stop> step = captured ? (Func<string, Action, Func<bool>, Stop>)Sent : Passed;
        stops.Add(step(captured ? "rooms" : game + "rooms", () => {
            GameSelectScreen hall = GameSelectScreen.GetInstance();
            hall.Selected = entry;
            hall.OnCommandId(GameSelectScreen.ChooseId);
        }, () => Showing(RoomListScreen.Existing()) && RoomHandler.sceneView == table() && GameCanvas.busyState == -1));
        stops.Add(step(captured ? "tables" : game + "tables",
                       () => RoomListScreen.GetInstance().OnCommandId(RoomListScreen.OpenId),
                       () => Showing(TableListScreen.Existing()) && TableListScreen.GetInstance().Room == TourRoom));
        stops.Add(step(captured ? "table" : game + "table", () => {
            TableListScreen tables = TableListScreen.GetInstance();
            tables.selectedIndex = 0;
            tables.OnCommandId(TableListScreen.JoinId);
        }, () => TableShown(table())));
    }

    // Off the table (back at the room's tables), back to the rooms, and out
    // of the hall's messages back to the hall.
    static void LeaveGame(System.Collections.Generic.List<Stop> stops, string game)
    {
        stops.Add(Passed(game + "leave", LeaveTable,
                         () => Showing(TableListScreen.Existing()) && GameCanvas.busyState == -1));
        stops.Add(Passed(game + "back", () => TableListScreen.GetInstance().OnCommandId(TableListScreen.BackId),
                         () => Showing(RoomListScreen.Existing()) && GameCanvas.busyState == -1));
        stops.Add(Passed(game + "hall", () => RoomListScreen.GetInstance().OnCommandId(RoomListScreen.MoreId),
                         () => Showing(GameSelectScreen.Existing()) && GameCanvas.activeDialog == null));
    }

    // The leave key; while a game still runs it asks first, and the answer
    // is yes.
    static void LeaveTable()
    {
        ExtendedViewBase table = ExtendedViewBase.CurrentTable;
        table.OnCommandId(ExtendedViewBase.LeaveId);
        if (GameCanvas.activeDialog != null)
            new LeaveTableAction(table).Run();
    }

    // The board settled and the sparks, bursts and gem counters of the
    // move gone.
    static bool DuelQuiet()
    {
        GemDuelScreen duel = GemDuelScreen.GetInstance();
        return !duel.BoardSettling && duel.Effects.Size() == 0 && duel.Counters.Size() == 0;
    }

    // The thirteen cards dealt and every one turned face up.
    static bool HandDealt()
    {
        ListWrapper hand = SheddingTableScreen.GetInstance().Hand;
        if (hand.Size() != 13)
            return false;
        for (int i = 0; i < hand.Size(); i++)
            if (((PlayingCard)hand.ElementAt(i)).flagB)
                return false;
        return true;
    }

    static void Ready() { ExtendedViewBase.CurrentTable.OnCommandId(ExtendedViewBase.ReadyId); }

    // The gem under the cursor dragged one row up: (1, 2) to (0, 2), which
    // joins the double's row of three.
    static void SwapGems()
    {
        GemDuelScreen duel = GemDuelScreen.GetInstance();
        duel.SelectedCell = 10;
        duel.CursorCell = 2;
        duel.StartSwap();
    }

    // Three units on cell 2, then confirmed.
    static void BetDice()
    {
        DiceTableScreen dice = DiceTableScreen.GetInstance();
        dice.SelectedCell = 2;
        for (int i = 0; i < 3; i++)
            dice.OnCommandId(ExtendedViewBase.TurnId);
        dice.OnCommandId(DiceTableScreen.ConfirmId);
    }

    // The stake on cell 2 moved to cell 5.
    static void MoveStake()
    {
        DiceTableScreen dice = DiceTableScreen.GetInstance();
        dice.SelectedCell = 2;
        dice.OnTurnCommand();
        dice.SelectedCell = 5;
        dice.OnTurnCommand();
    }

    // The highest card raised and discarded.
    static void DiscardHighest()
    {
        MeldTableScreen table = MeldTableScreen.GetInstance();
        int highest = 0;
        for (int i = 1; i < MeldTableScreen.HandSlots; i++)
            if (table.hand[i] != null && table.hand[i].code > table.hand[highest].code)
                highest = i;
        for (int i = 0; i < MeldTableScreen.HandSlots; i++)
            if (table.hand[i] != null)
                table.hand[i].flagA = i == highest;
        table.OnTurnCommand();
    }

    // The first (lowest) card of the hand played.
    static void PlayLowest()
    {
        SheddingTableScreen table = SheddingTableScreen.GetInstance();
        table.Reserved2 = 0;
        table.SetCursorSelected(true);
        table.PlaySelection();
    }

    static void PassTrick()
    {
        SheddingTableScreen.GetInstance().OnListenerCommand(SheddingTableScreen.PassConfirmId, 0);
    }
}
