// The map features' handlers (the market map and the ordinary world maps),
// the thirteen-card table game's handler, and the small command and action
// classes the dispatcher and the handlers make. Every message is read whole
// before anything changes; one that does not fit is logged and dropped.
using System;
using System.Collections;

public class MarketHandler : FeatureHandler
{
    // Markers of an entered area arrive in cells of this many pixels.
    public const int MarkerCell = 24;
    static readonly MarketHandler singleton = new MarketHandler();

    public static MarketHandler GetInstance() { return singleton; }

    public static void Install()
    {
        MessageDispatcher.GetInstance().featureHandler = singleton;
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            RoomScreen screen = RoomScreen.GetInstance();
            switch (message.command)
            {
            case 51: WorldHandler.ReadPlayerEntry(message); break;
            case 54:
            case 76: MessageDispatcher.ReadObjectMove(message); break;
            case 55:
            case 77: MessageDispatcher.ReadObjectSpeech(message); break;
            case -43:
            {
                int n = r.Count(r.Short(), 10);
                var prices = new TextIntsRecord[n];
                for (int i = 0; i < n; i++)
                    prices[i] = new TextIntsRecord { text = r.Text(), first = r.Int(), second = r.Int() };
                screen.OnFloorOffers(prices);
                break;
            }
            case -46:
            {
                short id = r.Short();
                screen.OnFloorReply(id, r.Text());
                break;
            }
            case -65: EnterArea(r, screen); break;
            case -66:
            {
                var marker = new MapDecoration();
                marker.KindId = r.Short();
                marker.x = r.Byte();
                marker.y = r.Byte();
                screen.OnItemRemoved(marker);
                break;
            }
            case -67:
            {
                sbyte kind = r.Byte();
                if (kind == 0)
                {
                    short a = r.Short();
                    sbyte b = r.Byte();
                    screen.OnRoomState(kind, b, a, null);
                    break;
                }
                int n = r.Count(r.Short(), 5);
                var seats = new ArrayList(n);
                for (int i = 0; i < n; i++)
                {
                    var player = new PlayerCharacter();
                    player.id = r.Int();
                    player.SeatValue = r.Byte();
                    seats.Add(player);
                }
                screen.OnRoomState(kind, 0, 0, seats);
                break;
            }
            case -73:
            {
                short id = r.Short();
                screen.OnTileSet(r.Blob(r.Int()), id);
                break;
            }
            case -75:
                KeyboardInput.Open(TextTables.amountPrompt, KeyboardInput.mode, "", new AmountAction(r.Int()), false);
                break;
            }
        }
        catch (BadPayloadException e)
        {
            RuntimeUtil.LogDroppedMessage("MarketHandler", message.command, e.Message);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    static void EnterArea(PayloadReader r, RoomScreen screen)
    {
        sbyte area = r.Byte();
        int value = r.Int();
        int n = r.Count(r.Short(), 1);
        var shorts = new short[n];
        for (int i = 0; i < n; i++)
            shorts[i] = r.Byte();
        sbyte mode = r.Byte();
        int m = r.Count(r.Short(), 5);
        var markers = new ArrayList(m);
        for (int i = 0; i < m; i++)
        {
            var marker = new MapDecoration();
            marker.KindId = r.Short();
            marker.x = marker.targetX = r.Byte() * MarkerCell;
            marker.y = marker.targetY = r.Byte() * MarkerCell;
            marker.state = r.Byte();
            markers.Add(marker);
        }
        Action applyPoints;
        ArrayList objects = MessageDispatcher.ReadMapObjects(r, out applyPoints);
        // Checked whole before anything of it applies.
        RoomScreen.CheckLayout(shorts, mode);
        applyPoints();
        screen.LoadRoom(area, value, shorts, mode, markers, objects);
        WorldHandler.Install();
    }
}

public class WorldHandler : FeatureHandler
{
    static WorldHandler singleton;

    public static WorldHandler GetInstance() { return singleton ?? (singleton = new WorldHandler()); }

    public static void Install()
    {
        MessageDispatcher.GetInstance().featureHandler = GetInstance();
    }

    // A player who came onto the map.
    public static void ReadPlayerEntry(Message message)
    {
        var r = new PayloadReader(message.reader);
        var record = new PlayerCharacter();
        record.id = r.Int();
        string name = r.Text();
        int k = r.Count(r.Byte(), 2);
        var items = new short[k];
        for (int i = 0; i < k; i++)
            items[i] = r.Short();
        record.x = r.Short();
        record.y = r.Short();
        record.mode = r.Byte();
        record.condition = (short)(100 - r.Byte());
        record.displayValueA = r.Short();
        record.displayValueB = r.Short();
        record.SetName(name);
        foreach (short item in items)
            record.AddToInnerList(item);
        MapScreen.GetInstance().AddPlayer(record);
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            MapScreen map = MapScreen.GetInstance();
            switch (message.command)
            {
            case 51: ReadPlayerEntry(message); break;
            case 53: map.RemovePlayer(r.Int()); break;
            case 54: MessageDispatcher.ReadObjectMove(message); break;
            case 55: MessageDispatcher.ReadObjectSpeech(message); break;
            case 57:
            {
                int id = r.Int();
                map.OnCommand57(id, r.Byte());
                break;
            }
            case 58:
            {
                int a = r.Int(), b = r.Int();
                short c = r.Short();
                string d = c == -1 ? r.Text() : null;
                int e = r.Int();
                sbyte f = r.Byte();
                int g = r.Int(), h = r.Int(), i = r.Int();
                map.StartItemEncounter(a, b, c, d, e, f, g, h, i);
                break;
            }
            case 59:
            {
                int a = r.Int(), b = r.Int();
                short c = r.Short();
                string d = c == -1 ? r.Text() : null;
                short e = c == -1 ? (short)0 : r.Short();
                map.StartSocialEncounter(a, b, c, d, e);
                break;
            }
            case 60:
            {
                int n = r.Count(r.Byte(), 1);
                var values = new int[n];
                for (int i = 0; i < n; i++)
                    values[i] = r.Byte();
                map.OnCommand60(values);
                GameCanvas.EndWaiting();
                break;
            }
            case 82: FishingView.GetInstance().OnActorCast(r.Int()); break;
            case 84:
            {
                int a = r.Int();
                FishingView.GetInstance().OnCatchResult(a, r.Short());
                break;
            }
            case 85: FishingView.GetInstance().OnFishingEnded(r.Int()); break;
            case 86:
            {
                bool ok = r.Bool();
                FishingView.GetInstance().OnStartReply(ok, ok ? null : r.Text());
                break;
            }
            case 87:
            {
                int a = r.Int();
                FishingView.GetInstance().OnLineInProgress(a, r.Byte());
                break;
            }
            case 88:
            {
                int a = r.Int();
                sbyte b = r.Byte(), c = r.Byte();
                int d = r.Int();
                FishingView.GetInstance().ShowCatchRecord(a, b, c, d, r.Short());
                break;
            }
            case 91:
            {
                int a = r.Int();
                short b = r.Short(), c = r.Short();
                int n = r.Count(r.Byte(), 2);
                var arrays = new sbyte[n][];
                for (int i = 0; i < n; i++)
                    arrays[i] = r.Blob(r.Short());
                FishingView.GetInstance().OnBite(a, b, c, arrays);
                break;
            }
            case 92:
                if (r.Bool())
                    r.Short();
                break;
            case 93:
            {
                int a = r.Int();
                map.StartSequence(a, r.Int());
                break;
            }
            case -68:
            {
                sbyte a = r.Byte();
                map.OfferFollowUp(a, r.Int());
                break;
            }
            case -69: GameCanvas.ShowMessageWithAction(TextTables.marketOpenText, new EnterMarketAction()); break;
            }
        }
        catch (BadPayloadException e)
        {
            RuntimeUtil.LogDroppedMessage("WorldHandler", message.command, e.Message);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }
}

// The thirteen-card table game (game 3 of the room handler).
public class ThirteenCardHandler : FeatureHandler
{
    public const int HandCards = 13;
    static readonly ThirteenCardHandler singleton = new ThirteenCardHandler();

    public static ThirteenCardHandler GetInstance() { return singleton; }

    public static void Start()
    {
        ExtendedViewBase.SeatCount = 4;
        TableListScreen.CurrentGameKind = TableListScreen.GameKind1;
        RoomListScreen.GameTitle = TextTables.cardGameTitles[0];
        RoomHandler.sceneView = SheddingTableScreen.GetInstance();
        RoomHandler.GetInstance().gameHandler = singleton;
    }

    // Card ids of a play, a deal or a hand: 0 to 51 each, or the message
    // is dropped.
    static sbyte[] Cards(sbyte[] ids)
    {
        foreach (sbyte id in ids)
            if (id < 0 || id > 51)
                throw new BadPayloadException("a card id out of range.");
        return ids;
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            sbyte room = r.Byte(), table = r.Byte();
            if (!ExtendedViewBase.IsCurrentTable(room, table))
                return;
            SheddingTableScreen screen = SheddingTableScreen.GetInstance();
            switch (message.command)
            {
            case 20:
            {
                sbyte seconds = r.Byte();
                sbyte[] codes = Cards(r.Blob(HandCards));
                int first = r.Int();
                GameCanvas.EndWaiting();
                ExtendedViewBase.ClearPlayerMarks();
                var hand = new ListWrapper();
                foreach (PlayingCard card in CardGameHandler.Cards(codes))
                    hand.AddElement(card);
                screen.StartGame(first, seconds, hand);
                FeatureServiceB.RequestTableCommand53();
                break;
            }
            case 21:
            {
                int player = r.Int();
                sbyte[] ids = Cards(r.Blob(r.Byte()));
                int next = r.Int();
                ExtendedViewBase.playedFlag = true;
                screen.OnCardsPlayed(player, ids, next);
                if (ExtendedViewBase.CurrentTable != null)
                    ExtendedViewBase.CurrentTable.ResetSeatStates();
                break;
            }
            case 49:
            {
                int player = r.Int(), next = r.Int();
                screen.OnPass(player, next, r.Bool());
                break;
            }
            case 50:
            {
                int player = 0;
                sbyte[] ids = null;
                if (r.More)
                {
                    player = r.Int();
                    ids = Cards(r.Blob(r.Byte()));
                }
                screen.FirstGame = false;
                ExtendedViewBase.GameOver = true;
                ExtendedViewBase.shownFlag = true;
                if (ids != null)
                    screen.RevealHand(player, ids);
                break;
            }
            case 51:
            {
                int player = r.Int();
                sbyte place = r.Byte();
                int money = r.Int(), experience = r.Int();
                screen.ApplyResult(player, place, money, experience);
                break;
            }
            case 53:
            {
                int player = r.Int();
                sbyte[] ids = null;
                // The cards are read on their own: without them the waiting
                // still ends and the player's text still shows.
                try
                {
                    ids = Cards(r.Blob(HandCards));
                }
                catch (Exception e)
                {
                    RuntimeUtil.LogException(e);
                }
                GameCanvas.EndWaiting();
                ExtendedViewBase.shownFlag = true;
                if (ids != null)
                    screen.RevealHand(player, ids);
                ExtendedViewBase.ShowPlayerText(player, TextTables.cardsShownText);
                break;
            }
            case 54: screen.OnTurnMessage(r.Text()); break;
            }
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }
}

// A menu command with an icon of the first catalogue.
public class IconCommand : Command
{
    public const int IconAnchor = 3;
    public short icon;

    public IconCommand(string caption, short icon, ActionCallback action) : base(caption, action)
    {
        this.icon = icon;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        CatalogueManagerA.DrawIcon(g, icon, x, y, IconAnchor);
    }
}

// The choice of a listed index.
public class PickIndexAction : ActionCallback
{
    public sbyte index;
    public PickIndexAction(sbyte index) { this.index = index; }
    public void Run() { RequestService.GetInstance().RequestMinus106(index); }
}

// The start screen's chosen spot: its kind and the choice are kept for the
// later request, and the pick is sent.
public class RegionPickAction : ActionCallback
{
    public sbyte choice;
    public RegionPickAction(sbyte choice) { this.choice = choice; }

    public void Run()
    {
        WorldMapView view = WorldMapView.GetInstance();
        if (view.selectedPlace < 0 || view.selectedPlace >= view.places.Size())
            return;
        var place = (WorldMapPlace)view.places.ElementAt(view.selectedPlace);
        GameCanvas.ShowWaitingDefault();
        MapScreen.regionSpotKind = place.code;
        MapScreen.regionChoice = choice;
        RequestService.GetInstance().RequestMinus93(choice, place.code);
    }
}

// An amount typed on the on-screen keyboard for the market's request.
public class AmountAction : TextReceiver
{
    public int id;
    public AmountAction(int id) { this.id = id; }

    public void OnTextEntered(string text)
    {
        FeatureServiceA.RequestMinus75(text, id, 1);
        GameCanvas.EndWaiting();
    }
}

public class EnterMarketAction : ActionCallback
{
    public void Run() { FeatureServiceD.Request50(21, 0); }
}
