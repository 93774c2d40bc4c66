// The hall's screens drawn by the game's real paint path for the captured
// frame tests: KAVRA_HALL_CHECK names the screen ("hall", "rooms", "tables"
// or "table"); once the host's canvas exists the screen is filled with fixed
// data and made current, and the canvas paints it in the Repaint pass.
using System.Collections.Generic;
using KavraEngine;

public class GameHallCheck : MonoBehaviour
{
    bool shown;

    void Update()
    {
        if (shown || GameHost.canvas == null || GameCanvas.scene == null)
            return;
        shown = true;
        string which = System.Environment.GetEnvironmentVariable("KAVRA_HALL_CHECK") ?? "hall";
        ShowCase(which);
        Debug.Log("GameHallCheck: " + which + " is current on a " + GameCanvas.canvasWidth + " x " +
                  GameCanvas.canvasHeight + " canvas");
    }

    // The named screen filled with fixed data and made current (the tour
    // shows them too).
    public static void ShowCase(string which)
    {
        GameCanvas.busyState = -1;
        GameSetup.player = new PlayerCharacter { id = 77 };
        GameSetup.player.SetName("me");
        RoomListScreen.SetGameTitle(2, null);
        switch (which)
        {
        case "rooms": ShowRooms(); break;
        case "tables": ShowTables(); break;
        case "table": ShowTable(); break;
        case "duel": ShowDuel(); break;
        case "dice": ShowDice(); break;
        case "shedding": ShowShedding(); break;
        case "meld": ShowMeld(); break;
        case "options": ShowOptions(); break;
        case "picker": ShowPicker(); break;
        default: GameSelectScreen.GetInstance().Show(); break;
        }
        GameSelectScreen.LandscapeMode = true;
        GameSelectScreen.LoadArt();
    }

    static void Block(Graphics2D g, int colour, int x, int y, int size)
    {
        g.SetColor(colour);
        g.FillRect(x - size / 2, y, size, size);
    }

    // Catalogue images the duel draws, from the hall's gem strip and cursor.
    static void Seed(short id, string name)
    {
        GameImage image = GameImage.CreateFromBytesResource(TextTables.ImageFolder(ViewRoot.Scale == 2 ? 2 : 1) + name);
        var record = new CachedImage(image);
        if (image != null)
            record.width = (short)image.width;
        CatalogueManagerA.images.Put(CatalogueManagerA.Key(id), record);
    }

    // The catalogue images the duel and the dice table draw, from the hall's
    // placeholder art (the tour seeds them too).
    public static void SeedTableArt()
    {
        foreach (short id in new short[] { GemDuelScreen.GemsId, GemDuelScreen.GemsSmallId, GemDuelScreen.GemLargeId })
            Seed(id, "gemstrip");
        foreach (short id in new short[] { GemDuelScreen.CursorId, GemDuelScreen.CursorSmallId, GemDuelScreen.CursorLargeId })
            Seed(id, "gemcursor");
        Seed(DicePieces.CellSymbols, "dicecells");
        Seed(DicePieces.DieFaces, "dicefaces");
        Seed(DicePieces.ChipIcons, "dicechips");
        Seed(DicePieces.SeatIcons, "diceseats");
    }

    // A duel in the other player's turn with the bars running.
    static void ShowDuel()
    {
        // The duel board does not lay out at the large scale yet (it runs off
        // the right edge): the check keeps the board at scale one.
        ViewRoot.Scale = 1;
        SeedTableArt();
        ExtendedViewBase.SeatCount = 2;
        ExtendedViewBase.Room = 1;
        ExtendedViewBase.Table = 2;
        ExtendedViewBase.Players = new ListWrapper();
        var other = new PlayerCharacter { id = 40 };
        other.SetName("p40");
        foreach (PlayerCharacter p in new[] { other, GameSetup.player })
        {
            p.SetBoardValue(1, p == other ? 180 : 240);
            p.SetBoardValue(5, 300);
            p.SetBoardValue(2, p == other ? 10 : 35);
            p.SetBoardValue(6, 50);
            p.SetBoardValue(7, p == other ? 3 : 0);
            ExtendedViewBase.Players.AddElement(p);
        }
        ExtendedViewBase.OwnSeat = 1;
        var board = new sbyte[8][];
        for (int r = 0; r < 8; r++)
        {
            board[r] = new sbyte[8];
            for (int c = 0; c < 8; c++)
                board[r][c] = (sbyte)((c + 2 * r) % 6);
        }
        // A still clock: the countdown reads the same in every run.
        GameClock.SetSource(() => 100000);
        GemDuelScreen duel = GemDuelScreen.GetInstance();
        duel.Show();
        duel.StartDuel(40, 20, board);
        for (int i = 0; i < 40 && duel.BoardSettling; i++)
            duel.Tick();
        duel.CursorCell = 27;
        other.SetBoardValue(3, -40);
        GameSetup.player.SetBoardValue(4, 10);
    }

    // A dice table in its move turn: the own stakes as chips, a fresh bet
    // marker and the rolling dice.
    static void ShowDice()
    {
        SeedTableArt();
        GameClock.SetSource(() => 100000);
        ExtendedViewBase.SeatCount = 5;
        ExtendedViewBase.Room = 3;
        ExtendedViewBase.Table = 1;
        ExtendedViewBase.HostId = 40;
        ExtendedViewBase.Players = new ListWrapper();
        foreach (int id in new[] { 40, 77, 41, -1, 42 })
        {
            PlayerCharacter p = id == 77 ? GameSetup.player : new PlayerCharacter { id = id };
            if (id != 77)
                p.SetName(id == -1 ? "" : "p" + id);
            ExtendedViewBase.Players.AddElement(p);
        }
        ExtendedViewBase.OwnSeat = 1;
        DiceTableScreen dice = DiceTableScreen.GetInstance();
        dice.Show();
        dice.OnGameStart(15);
        dice.SelectedCell = 4;
        dice.OnTurnCommand();
        dice.OnTurnCommand();
        dice.OnSeatStakes(2, new sbyte[] { 1, 0, 2, 0, 0, 3 });
        DicePieces.CreateDice(dice);
    }

    // A shedding game in the own turn: the hand with two cards selected (a
    // pair), the other player's play on the table.
    static void ShowShedding()
    {
        GameClock.SetSource(() => 100000);
        GameMath.Generator = new ScriptedRandom(7, 12);
        ExtendedViewBase.SeatCount = 4;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 7;
        ExtendedViewBase.Players = new ListWrapper();
        var other = new PlayerCharacter { id = 40 };
        other.SetName("p40");
        ExtendedViewBase.Players.AddElement(GameSetup.player);
        ExtendedViewBase.Players.AddElement(other);
        ExtendedViewBase.OwnSeat = 0;
        SheddingTableScreen table = SheddingTableScreen.GetInstance();
        table.FirstGame = false;
        table.Show();
        var hand = new ListWrapper();
        foreach (int id in new[] { 2, 6, 9, 13, 14, 22, 27, 31, 35, 40, 44, 47, 50 })
            hand.AddElement(new PlayingCard((sbyte)id));
        table.StartGame(77, 30, hand);
        foreach (object card in table.Hand.ToArray())
            ((PlayingCard)card).flagB = false;
        table.LayoutHand(true);
        table.OnCardsPlayed(40, new sbyte[] { 8, 11 }, 77);
        for (int i = 0; i < table.TrickCards.Size(); i++)
        {
            var card = (PlayingCard)table.TrickCards.ElementAt(i);
            card.x = card.targetX;
            card.y = card.targetY;
        }
        table.Reserved2 = 3;
        table.SetCursorSelected(true);
        table.Reserved2 = 4;
        table.SetCursorSelected(true);
        table.LayoutHand(true);
    }

    // A meld round in the own discard phase: four seats, the own hand with
    // two groups and a card raised, discards on every side, a taken card
    // on the left, laid melds on top and the countdown.
    static void ShowMeld()
    {
        GameClock.SetSource(() => 100000);
        ExtendedViewBase.SeatCount = 4;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 7;
        ExtendedViewBase.Players = new ListWrapper();
        ExtendedViewBase.Players.AddElement(GameSetup.player);
        foreach (int id in new[] { 40, 41, 42 })
        {
            var p = new PlayerCharacter { id = id };
            p.SetName("p" + id);
            ExtendedViewBase.Players.AddElement(p);
        }
        ExtendedViewBase.OwnSeat = 0;
        MeldTableScreen table = MeldTableScreen.GetInstance();
        table.Show();
        table.OnDeal(30, new sbyte[] { 0, 4, 8, 13, 17, 21, 30, 40, 51 }, 42, 41);
        table.OnDiscard(40, 42, 9, 0);
        table.OnDiscard(41, 40, 33, 0);
        table.OnDiscard(77, 41, 26, 0);
        table.OnCardDrawn(45);
        table.laidMelds[2] = new[] { 44, 45, 46, -1, 1, 5, 9, -1, -1, -1, -1, -1 };
        table.takenRows[3][0] = new PlayingCard(12);
        table.LayoutTakenRow(3);
        foreach (PlayingCard c in table.hand)
            c.flagB = false;
        table.hand[7].flagA = true;
        table.LayoutHand(true);
        for (int s = 0; s < MeldTableScreen.Seats; s++)
        {
            foreach (PlayingCard c in table.discards[s])
                if (c != null)
                {
                    c.x = c.targetX;
                    c.y = c.targetY;
                }
            foreach (PlayingCard c in table.takenRows[s])
                if (c != null)
                {
                    c.x = c.targetX;
                    c.y = c.targetY;
                }
        }
    }

    // The options dialog slid in over the hall, with sound: music on,
    // sounds off, volume 60.
    static void ShowOptions()
    {
        SoundBank.mixer = new CheckMixer();
        GameSelectScreen.GetInstance().Show();
        OptionsDialog dialog = OptionsDialog.GetInstance();
        dialog.Show();
        OptionsDialog.Options[0] = 1;
        OptionsDialog.Options[1] = 0;
        OptionsDialog.Volume = 60;
        dialog.SlideOffset = 0;
    }

    // The icon picker over the hall with ten icons, the fourth selected.
    static void ShowPicker()
    {
        GameSelectScreen.GetInstance().Show();
        IconPickerPopup picker = IconPickerPopup.GetInstance();
        picker.SetItems(new[] { 0, 1, 2, 3, 4, 5, 0, 1, 2, 3 });
        picker.Open(GameSelectScreen.GetInstance());
        picker.SelectItem(3, false);
        picker.dragging = false;
    }

    static void ShowRooms()
    {
        var rooms = new List<ByteQuad>();
        int[][] all = { new[] { 3, 0, 2 }, new[] { 1, 1, 1 }, new[] { 2, 3, 1 }, new[] { 4, 2, 2 }, new[] { 7, 0, 9 } };
        foreach (int[] r in all)
            rooms.Add(new ByteQuad((sbyte)r[0], (sbyte)r[1], (sbyte)r[2]));
        RoomListScreen screen = RoomListScreen.GetInstance();
        screen.SetRooms(rooms);
        screen.Show();
        screen.Selected = 2;
        screen.dragging = false;
    }

    static void ShowTables()
    {
        var tables = new List<TableEntry>();
        for (int i = 0; i < 7; i++)
            tables.Add(new TableEntry { table = (sbyte)(i + 1), low = i % 4, high = i % 5, flag1 = i == 2,
                                        flag2 = i == 4, amount = 100 * (i + 1),
                                        amountText = GameCanvas.FormatNumber(100 * (i + 1)) });
        TableListScreen.CurrentGameKind = TableListScreen.GameKind1;
        TableListScreen screen = TableListScreen.GetInstance();
        screen.Room = 3;
        screen.SetTables(tables);
        screen.Show();
        screen.RevealCount = tables.Count;
        screen.selectedIndex = 1;
        screen.dragging = false;
    }

    static void ShowTable()
    {
        // Each player a body and a face, so the seats show who sits where.
        OutfitLayers.RegisterPainter(601, 10, (g, part, x, y, facing) => Block(g, 0x3060C0, x, y - 42, 30));
        OutfitLayers.RegisterPainter(602, 40, (g, part, x, y, facing) => Block(g, 0xF0C8A0, x, y - 56, 14));
        var table = new CheckTable();
        var players = new List<PlayerCharacter>();
        int[] ids = { 40, 77, -1, 42 };
        foreach (int id in ids)
        {
            PlayerCharacter p = id == 77 ? GameSetup.player : new PlayerCharacter { id = id };
            if (id != 77)
                p.SetName(id == -1 ? "" : "p" + id);
            if (id != -1)
            {
                p.items.AddElement(new ItemEntry(601));
                p.items.AddElement(new ItemEntry(602));
            }
            players.Add(p);
        }
        ExtendedViewBase.SeatCount = 4;
        table.EnterTable(3, 5, 40, 1500, players);
        table.ClearLists(61);
        table.SetPlayerReady(42, true);
        table.Show();
        table.UpdateSoftKeys();
    }
}

// A table in its waiting room: the backdrop, the title and bet, the seated
// players with their marks, then the bar.
public class CheckTable : ExtendedViewBase
{
    public override void Paint(Graphics2D g)
    {
        PaintContent(g);
        PaintSeatedPlayers(g);
        base.Paint(g);
    }
}

// A mixer that plays nothing: the options dialog sees sound as ready.
public class CheckMixer : GameMixer
{
    public float Volume { get; set; }
    public void PlayOneShot(SoundClip clip, float volume) {}
    public void Stop() {}
}
