// The receive side of the game protocol. Every received message reaches
// OnMessage on the main thread; the base protocol's commands are decoded here
// and turned into calls on the game model and the screens, and whatever is
// not consumed goes to the one installed feature handler.
//
// A case reads its whole payload before it changes anything: a payload that
// is short, or holds a length or count larger than what remains, is dropped
// with one log line and leaves the game as it was.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

public interface FeatureHandler
{
    void Handle(Message message);
}

public class MessageDispatcher : ConnectionListener
{
    public const string LogPrefix = "MessageDispatcher: ";
    // Fixed texts of the rows that log or compose a text.
    public const string PasswordSetLine = "the server set the account's password.";
    public const string AccountSetLine = "the server set the account.";
    public const string TransferLine = "transfer to another map.";
    public const string UnusedValuesLine = "a message with values the game does not use.";
    public const string BonusSuffix = " bonus";
    public const string ProfilePrefix = "[", ProfileSeparator = ". ", ProfileSuffix = "]";
    public const string LineSeparator = "\n", ColonText = ": ";
    public const string LevelOpening = " (", LevelSeparator = "/", LevelClosing = ")";
    // The map scene number whose entry installs the market.
    public const int MarketScene = 21;
    public const int WorldMapState = 9;

    static MessageDispatcher singleton;

    public readonly ConnectionEventHandler eventHandler = new ConnectionEventHandler();
    public FeatureHandler featureHandler;

    // Connection events handed over by the connection's threads, run by the
    // main thread at the start of its next frame.
    readonly List<ActionCallback> pendingSteps = new List<ActionCallback>();
    readonly object pendingLock = new object();

    public static MessageDispatcher GetInstance()
    {
        if (singleton == null)
            singleton = new MessageDispatcher();
        return singleton;
    }

    public static void ResetStatics()
    {
        singleton = null;
    }

    // ---- connection events

    public void OnConnectFailed()
    {
        Post(new EventStep(eventHandler, false));
    }

    public void OnConnectionClosed()
    {
        Post(new EventStep(eventHandler, true));
    }

    public void OnConnected()
    {
    }

    void Post(ActionCallback step)
    {
        lock (pendingLock)
            pendingSteps.Add(step);
    }

    public int PendingStepCount
    {
        get
        {
            lock (pendingLock)
                return pendingSteps.Count;
        }
    }

    // Main thread, at the start of the frame before its messages: the
    // handed-over steps, oldest first.
    public void RunPendingSteps()
    {
        while (true)
        {
            ActionCallback step;
            lock (pendingLock)
            {
                if (pendingSteps.Count == 0)
                    return;
                step = pendingSteps[0];
                pendingSteps.RemoveAt(0);
            }
            try
            {
                step.Run();
            }
            catch (Exception e)
            {
                RuntimeUtil.LogException(e);
            }
        }
    }

    sealed class EventStep : ActionCallback
    {
        readonly ConnectionEventHandler handler;
        readonly bool closed;

        public EventStep(ConnectionEventHandler handler, bool closed)
        {
            this.handler = handler;
            this.closed = closed;
        }

        public void Run()
        {
            if (closed)
                ConnectionEventHandler.ReturnToStart();
            else
                handler.OnConnectFailed();
        }
    }

    // ---- messages

    // What a case does once its payload is read, and whether it consumes the
    // message.
    sealed class Step
    {
        public Action apply;
        public bool stops;
    }

    static Step Stop(Action apply)
    {
        return new Step { apply = apply, stops = true };
    }

    static Step PassOn(Action apply)
    {
        return new Step { apply = apply, stops = false };
    }

    public void OnMessage(Message message)
    {
        if (message == null)
            return;
        if (message.reader == null)
            message.reader = new ByteReader(new sbyte[0]);
        if (RunStage(message, true))
            return;
        if (featureHandler != null)
        {
            featureHandler.Handle(message);
            return;
        }
        RunStage(message, false);
    }

    // True when the message was consumed.
    bool RunStage(Message message, bool first)
    {
        Step step;
        var payload = new PayloadReader(message.reader);
        try
        {
            step = first ? StageOne(message.command, payload) : StageTwo(message.command, payload);
        }
        catch (BadPayloadException e)
        {
            LogDropped(message.command, e.Message);
            return false;
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
            return false;
        }
        if (step == null)
            return false;
        try
        {
            if (step.apply != null)
                step.apply();
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
            return false;
        }
        return step.stops;
    }

    static void LogDropped(sbyte command, string reason)
    {
        RuntimeUtil.Log(LogPrefix + "dropped command " + command.ToString(CultureInfo.InvariantCulture) + ": " +
                        reason);
    }

    static void LogLine(string text)
    {
        RuntimeUtil.Log(LogPrefix + text);
    }

    static WorldController World()
    {
        return GameCanvas.world;
    }

    static bool IsMapFeature(FeatureHandler handler)
    {
        return handler is HubHandler || handler is WorldHandler || handler is MarketHandler;
    }

    Step StageOne(sbyte command, PayloadReader r)
    {
        switch (command)
        {
        case -107: return ListingMessage(r);
        case -105: return IconChoices(r);
        case -103:
        {
            int id = r.Int();
            sbyte which = r.Byte();
            short value = r.Short();
            return PassOn(() => {
                var found = WorldController.FindObjectById(id) as PlayerCharacter;
                if (found == null)
                    return;
                if (which == 0)
                    found.displayValueA = value;
                else
                    found.displayValueB = value;
            });
        }
        case -102:
        {
            int id = r.Int();
            int value = r.Int();
            return PassOn(() => {
                PlayerCharacter found = GameSelectScreen.LandscapeMode ? ExtendedViewBase.FindPlayer(id)
                                                                       : WorldController.FindObjectById(id) as PlayerCharacter;
                if (found != null)
                    found.Amounts[3] = value;
            });
        }
        case -101: return NoticeChange(r);
        case -99: return AreaEntry(r);
        case -98:
        case -80:
        {
            short id = r.Short();
            sbyte[] bytes = r.Blob(r.Short());
            bool main = command == -98;
            return Stop(() => {
                // Image bytes from the server are checked; refused ones leave
                // the image held before.
                GameImage image = GameImage.CreateFromEncoded(ArrayUtil.CopyBytes(bytes));
                if (image == null)
                {
                    LogLine("image " + DecimalText(id) + " is not a valid PNG or JPEG; the image held before is kept.");
                    return;
                }
                (main ? CatalogueManagerA.imagesMain : CatalogueManagerA.images).Put(DecimalText(id),
                                                                                      new CachedImage(image));
            });
        }
        case -97:
        {
            sbyte[] rest = r.Rest();
            ObjectTemplate template;
            try
            {
                template = (ObjectTemplate)CatalogueManagerA.ParseTemplates(rest, true).ElementAt(0);
            }
            catch (IndexOutOfRangeException)
            {
                throw new BadPayloadException("the template ends early.");
            }
            return Stop(() => CatalogueManagerA.remoteTemplates.Put(DecimalText(template.id), template));
        }
        case -96:
            return Stop(() => {
                GameCanvas.EndWaiting();
                MapScreen.GetInstance().RecenterOnPlayer();
                WorldMapView view = WorldMapView.GetInstance();
                view.Show();
                WorldMapView.pendingAction = null;
            });
        case -94:
        {
            sbyte id = r.Byte();
            sbyte[] rest = r.Rest();
            return Stop(() => World().UseCustomTileSheet(id, rest));
        }
        case -93: return MapLoad(r);
        case -92: return RegionMap(r);
        case -90:
        {
            sbyte result = r.Byte();
            string text = r.Text();
            return Stop(() => eventHandler.ShowResultB(1, result, text));
        }
        case -89:
        {
            bool ok = r.Bool();
            string text = r.Text();
            return Stop(() => RoomScreen.GetInstance().OnItemListMove(ok, text));
        }
        case -88: return Stop(() => RoomScreen.GetInstance().OnKeyboardPrompt());
        case -87:
        {
            ArrayList first = ReadItemLines(r, r.Short());
            int money = r.Int();
            sbyte flag = r.Byte();
            ArrayList second = ReadItemLines(r, r.Short());
            return Stop(() => RoomScreen.GetInstance().OnItemLists(first, second, money, flag));
        }
        case -85:
        {
            int id = r.Int();
            int n = r.Count(r.Byte(), 5);
            var statuses = new ArrayList(n);
            for (int i = 0; i < n; i++)
            {
                sbyte kind = r.Byte();
                short a = r.Short();
                statuses.Add(new EffectStatus(kind, a, r.Short()));
            }
            return Stop(() => MapScreen.GetInstance().SetObjectEffects(id, statuses));
        }
        case -84: return Effect(r);
        case -83:
        {
            int n = r.Count(r.Byte(), 6);
            var list = new ArrayList(n);
            for (int i = 0; i < n; i++)
            {
                short id = r.Short();
                string text = r.Text();
                list.Add(new NoticeEntry(id, text, r.Short()));
            }
            return Stop(() => MapScreen.GetInstance().ShowIconList(list));
        }
        case -82:
        {
            int id = r.Int();
            short value = r.Short();
            return Stop(() => MapScreen.GetInstance().SetObjectValue(id, value));
        }
        case -81:
        {
            string key = r.Text();
            sbyte[] rest = r.Rest();
            return Stop(() => PlayerListView.GetInstance().OnListReply(key, rest));
        }
        case -78:
        {
            sbyte form = r.Byte();
            int id = r.Int();
            sbyte b = r.Byte();
            string title = r.Text();
            int n = r.Count(r.Short(), form == 1 ? 6 : 4);
            if (n <= 0)
                return Stop(null);
            var shorts = new short[n];
            var texts = new string[n];
            for (int i = 0; i < n; i++)
            {
                shorts[i] = r.Short();
                texts[i] = r.Text();
                // Form 1 rows carry a second text the shop does not show.
                if (form == 1)
                    r.Text();
            }
            return Stop(() => MapScreen.GetInstance().ShowShop(form, b, title, shorts, id, texts));
        }
        case -77:
        {
            int id = r.Int();
            sbyte b = r.Byte();
            string text = r.Text();
            string[] texts = ReadTexts(r, r.Byte());
            return Stop(() => {
                if (!IsCurrent(ListScreen.Existing()))
                    MapScreen.GetInstance().ShowChoice(id, b, text, texts);
            });
        }
        case -74:
        {
            short area = r.Short();
            sbyte column = r.Byte();
            sbyte row = r.Byte();
            return Stop(() => {
                var marker = new MapDecoration();
                marker.KindId = area;
                marker.x = marker.targetX = column * 24;
                marker.y = marker.targetY = row * 24;
                marker.marker = -1;
                marker.visible = true;
                RoomScreen.GetInstance().OnItemAdded(marker);
            });
        }
        case -70:
        {
            int id = r.Int();
            sbyte damage = r.Byte();
            return Stop(() => MapScreen.GetInstance().SetObjectCondition(id, 100 - damage));
        }
        case -64: return Profile(r);
        case -63:
        {
            sbyte kind = r.Byte();
            return Stop(() => {
                LogLine("map effect " + kind.ToString(CultureInfo.InvariantCulture) + ".");
                WorldController.SetWeather(kind);
            });
        }
        case -62:
        {
            string password = r.Text();
            return PassOn(() => {
                LogLine(PasswordSetLine);
                LoginView view = LoginView.GetInstance();
                view.SetPasswordText(password);
                view.SaveSettings();
            });
        }
        case -60:
        {
            int id = r.Int();
            sbyte kind = r.Byte();
            string text = r.Text();
            sbyte flag = r.Byte();
            sbyte[] image = null;
            if (r.More)
            {
                r.Short();
                image = r.Rest();
            }
            return Stop(() => {
                eventHandler.ShowInputPanel(id, kind, text, flag);
                if (image != null && GameCanvas.sideView != null)
                    GameCanvas.sideView.SetImage(GameMath.CreateImage(image));
            });
        }
        case -59: return ChoiceMenu(r);
        case -58: return PictureMessage(r);
        case -54:
        {
            string question = r.Text();
            string a = r.Text();
            string b = r.Text();
            return PassOn(() => eventHandler.AskConfirmRequest(question, a, b));
        }
        case -53:
        {
            sbyte result = r.Byte();
            string text = r.Text();
            return Stop(() => eventHandler.ShowResultA(result, text));
        }
        case -52:
        {
            string text = r.Text();
            r.Int();
            return Stop(() => LoginView.GetInstance().SetServerNumber(text));
        }
        case -51:
        {
            r.Byte();
            r.Rest();
            return Stop(() => LogLine(UnusedValuesLine));
        }
        case -50:
        {
            r.Text();
            r.Byte();
            return Stop(() => LogLine(UnusedValuesLine));
        }
        case -49:
        {
            sbyte b = r.Byte();
            string title = r.Text();
            int n = r.Count(r.Short(), 2);
            short[] shorts = n > 0 ? ReadShorts(r, n) : null;
            return Stop(() => MapScreen.GetInstance().ShowShop(0, b, title, shorts, -1, null));
        }
        case -48:
        case -36:
        {
            int id = r.Int();
            short item = r.Short();
            if (command == -48)
                return Stop(() => MapScreen.GetInstance().ApplyObjectItem(id, item));
            return Stop(() => MapScreen.GetInstance().RemoveObjectItem(id, item));
        }
        case -47:
        {
            ArrayList items = ReadItemLines(r, r.Short());
            return Stop(() => MapScreen.GetInstance().SetSharedItems(items));
        }
        case -42: return Places(r);
        case -38:
        {
            short id = r.Short();
            int value = id != -1 ? r.Int() : 0;
            int a = r.Int(), b = r.Int(), c = r.Int();
            return Stop(() => {
                GameSetup.player.RefreshAmounts(a, b, c);
                MapScreen.GetInstance().OnItemBought(id, value);
            });
        }
        case -35:
        {
            bool ok = r.Bool();
            return Stop(() => CharacterCreateScreen.GetInstance().OnCheckResult(ok));
        }
        case -33:
        {
            int amount = r.Int();
            sbyte kind = r.Byte();
            int a = r.Int(), b = r.Int(), c = r.Int();
            return Stop(() => {
                PlayerCharacter player = GameSetup.player;
                if (kind == 5)
                {
                    player.SetShownAmount(player.Amounts[3] + amount);
                    GameCanvas.AddOverlayEntryTimed(amount.ToString(CultureInfo.InvariantCulture) + BonusSuffix,
                                                    player.x, player.y, -1, 0, -1);
                }
                player.RefreshAmounts(a, b, c);
            });
        }
        case -30:
        {
            string name = r.Text();
            string password = r.Text();
            return Stop(() => {
                featureHandler = null;
                CharacterCreateScreen.GetInstance().OnRegistered(name, password);
            });
        }
        case -25:
        {
            sbyte mode = r.Byte();
            string s = null, a = null, b = null;
            if (mode == 2)
            {
                a = r.Text();
                b = r.Text();
            }
            else
            {
                s = r.Text();
            }
            return PassOn(() => WorldMapView.GetInstance().SetAccountOffer(mode, s, a, b));
        }
        case -24:
        {
            short item = r.Short();
            int value = 0;
            sbyte flag = 0;
            if (item != -1)
            {
                value = r.Int();
                flag = r.Byte();
            }
            string text = r.Text();
            int a = r.Int(), b = r.Int(), c = r.Int();
            return Stop(() => MapScreen.GetInstance().ApplyPurchaseResult(item, value, flag, text, a, b, c));
        }
        case -23:
        {
            var list = new ArrayList();
            while (r.More)
            {
                string t1 = r.Text(), t2 = r.Text(), t3 = r.Text(), t4 = r.Text();
                list.Add(new InfoEntry(t1, t2, t3, t4));
            }
            return Stop(() => eventHandler.ShowInfoList(list));
        }
        case -22: return PlayerInformation(r);
        case -21:
        {
            int id = r.Int();
            string name = r.Text();
            string text = r.Text();
            return Stop(() => MapScreen.GetInstance().AddChatInvitation(PlayerRecord(id, name), text));
        }
        case -19:
        {
            int id = r.Int();
            string name = r.Text();
            bool accepted = r.Bool();
            string text = r.Text();
            return Stop(() => MapScreen.GetInstance().ShowPlayerReply(PlayerRecord(id, name), accepted, text));
        }
        case -12:
        {
            string name = r.Text();
            string password = r.Text();
            return PassOn(() => {
                LogLine(AccountSetLine);
                LoginView.GetInstance().SetAccount(name, password);
            });
        }
        case -10:
        {
            string text = r.Text();
            bool flag = r.More && r.Bool();
            return Stop(() => eventHandler.ShowTextOrNotice(text, flag));
        }
        case -9:
        {
            string text = r.Text();
            return Stop(() => eventHandler.ShowText(text));
        }
        case -8:
        {
            string text = r.Text();
            return Stop(() => eventHandler.ShowBanner(text));
        }
        case -7:
        {
            string question = r.Text();
            string link = r.Text();
            return Stop(() => eventHandler.AskOpenLink(question, link));
        }
        case -6:
        {
            int id = r.Int();
            string title = r.Text();
            string body = r.Text();
            return Stop(() => eventHandler.ShowTitledText(id, title, body));
        }
        case -1:
        {
            sbyte feature = r.Byte();
            return Stop(() => eventHandler.SwitchFeature(feature));
        }
        case 34: return ProfileCard(r);
        case 50: return IsMapFeature(featureHandler) ? EnterMap(r) : null;
        case 89:
        {
            sbyte form = r.Byte();
            if (form == 0)
            {
                sbyte kind = r.Byte();
                short a = r.Short();
                int b = r.Int(), c = r.Int();
                short d = r.Short(), e = r.Short();
                return Stop(() => MapScreen.GetInstance().AddFixedCharacter(kind, c, a, b, d, e));
            }
            int propId = r.Int();
            int value = r.Int();
            return Stop(() => MapScreen.GetInstance().SetFixedCharacterState(propId, value));
        }
        case 122:
        {
            r.Byte();
            sbyte map = r.Byte();
            sbyte entry = r.Byte();
            short x = r.Short(), y = r.Short();
            return Stop(() => {
                LogLine(TransferLine);
                WorldController.SetPendingTravel(map, entry, x, y);
            });
        }
        default:
            return null;
        }
    }

    Step StageTwo(sbyte command, PayloadReader r)
    {
        if (command == -5)
        {
            string text = r.Text();
            return Stop(() => eventHandler.ShowServerText(text));
        }
        if (command == -4)
            return PlayerData(r);
        return null;
    }

    // ---- rows with longer layouts

    static Step ListingMessage(PayloadReader r)
    {
        sbyte kind = r.Byte();
        // Kind 0 carries no prices; every other kind does.
        string title = r.Text();
        int n = r.Count(r.Short(), kind == 0 ? 12 : 16);
        var t1 = new string[n];
        var t2 = new string[n];
        var t3 = new string[n];
        var s1 = new short[n];
        var s2 = new short[n];
        var s3 = new short[n];
        int[] v = kind == 0 ? null : new int[n];
        for (int i = 0; i < n; i++)
        {
            if (kind == 0)
            {
                s1[i] = r.Short();
                s2[i] = r.Short();
                s3[i] = r.Short();
                t1[i] = r.Text();
                t2[i] = r.Text();
                t3[i] = r.Text();
            }
            else
            {
                s1[i] = r.Short();
                t1[i] = r.Text();
                t2[i] = r.Text();
                s2[i] = r.Short();
                s3[i] = r.Short();
                v[i] = r.Int();
                t3[i] = r.Text();
            }
        }
        return Stop(() => RoomScreen.GetInstance().OnOfferList(kind, title, t1, s2, s1, t2, t3, v, s3));
    }

    static Step IconChoices(PayloadReader r)
    {
        int n = r.Count(r.Byte(), 4);
        var icons = new short[n];
        var captions = new string[n];
        for (int i = 0; i < n; i++)
        {
            icons[i] = r.Short();
            captions[i] = r.Text();
        }
        return PassOn(() => {
            var list = new ListWrapper();
            for (int i = 0; i < n; i++)
                list.AddElement(new IconCommand(captions[i], icons[i], new PickIndexAction((sbyte)i)));
            GameCanvas.EndWaiting();
            HubScreen.GetInstance().ShowPopupList(list);
        });
    }

    static Step NoticeChange(PayloadReader r)
    {
        sbyte op = r.Byte();
        short id = r.Short();
        if (op != 1)
            return PassOn(() => {
                ListWrapper list = MapScreen.secondNotices;
                for (int i = 0; i < list.Size(); i++)
                {
                    if (((NoticeEntry)list.ElementAt(i)).id == id)
                    {
                        list.RemoveElementAt(i);
                        return;
                    }
                }
            });
        string text = r.Text();
        short value = r.Short();
        sbyte tag = r.Byte();
        return PassOn(() => {
            var entry = new NoticeEntry(id, text, value);
            entry.tag = tag;
            MapScreen.secondNotices.AddElement(entry);
            if (IsCurrent(ListScreen.Existing()))
                GameCanvas.currentScreen.OnPanelClosed();
            if (GameCanvas.world != null && GameCanvas.world.HasSelectedObject())
                ActionMenuView.GetInstance().OpenTargetMenu();
        });
    }

    static Step AreaEntry(PayloadReader r)
    {
        sbyte area = r.Byte();
        int n = r.Count(r.Byte(), 16);
        var players = new ArrayList(n);
        for (int i = 0; i < n; i++)
        {
            PlayerCharacter p = ReadPlayerHead(r);
            p.condition = (short)(100 - r.Byte());
            p.displayValueA = r.Short();
            p.texts = ReadTexts(r, r.Byte());
            players.Add(p);
        }
        ArrayList areas = null, markers = null;
        if (r.Short() > 0)
        {
            areas = ReadAreasFrom(r);
            markers = ReadMarkersFrom(r);
        }
        return PassOn(() => MapScreen.GetInstance().EnterArea(area, players, areas, markers));
    }

    static Step MapLoad(PayloadReader r)
    {
        sbyte map = r.Byte();
        sbyte part = r.Byte();
        r.Short();
        sbyte mode = r.Byte();
        sbyte[] tiles = r.Blob(r.Short());
        int k = r.Count(r.Byte(), 2);
        short[] shorts = k > 0 ? ReadShorts(r, k) : null;
        short length = r.Short();
        sbyte[] imageBytes = length > 0 ? r.Blob(length) : null;
        ArrayList areas = null, markers = null;
        if (r.Short() > 0)
        {
            areas = ReadAreasFrom(r);
            markers = ReadMarkersFrom(r);
        }
        return Stop(() => {
            GameImage image = imageBytes != null ? GameMath.CreateImage(imageBytes) : null;
            MapScreen.GetInstance().LoadMap(tiles, map, part, mode, image, shorts, areas, markers);
        });
    }

    static Step RegionMap(PayloadReader r)
    {
        sbyte choice = r.Byte();
        sbyte[] imageBytes = r.Blob(r.Int());
        int tileCount = r.Int();
        sbyte width = r.Byte();
        if (width < 1)
            throw new BadPayloadException("the world map has no columns.");
        sbyte[] tiles = r.Blob(tileCount);
        int s = r.Count(r.Byte(), 7);
        var kinds = new sbyte[s];
        var ids = new short[s];
        var labels = new string[s];
        var columns = new sbyte[s];
        var rows = new sbyte[s];
        for (int i = 0; i < s; i++)
        {
            kinds[i] = r.Byte();
            ids[i] = r.Short();
            labels[i] = r.Text();
            columns[i] = r.Byte();
            rows[i] = r.Byte();
        }
        return Stop(() => {
            // Places stand at columns and rows in cells; the view applies the cell size.
            int cell = 16 * ViewRoot.Scale;
            var places = new ListWrapper();
            for (int i = 0; i < s; i++)
                places.AddElement(new WorldMapPlace(labels[i], columns[i], rows[i], kinds[i], ids[i]));
            WorldMapView.localMap = false;
            WorldMapView.notBuilt = true;
            var sheet = new SpriteSheet();
            sheet.image = GameMath.CreateImage(imageBytes);
            sheet.frameSize = cell;
            var command = new Command(TextTables.regionPickCaption, new RegionPickAction(choice));
            WorldMapView view = WorldMapView.GetInstance();
            if (!view.Init(sheet, tiles, places, width, cell, command))
                return;
            view.Open();
            WorldController.CurrentMapId = -1;
            WorldController.SpecialMode = -108;
            WorldController.PendingTravelA = -1;
        });
    }

    static Step Effect(PayloadReader r)
    {
        sbyte form = r.Byte();
        sbyte id = r.Byte();
        if (id == 2 || id == 5)
            return Stop(() => LogEffect(id));
        if (form == 0)
        {
            var use = new EffectUse();
            use.id = id;
            use.style = r.Byte();
            use.startFrame = use.currentFrame = r.Byte();
            if (use.style == 4)
            {
                short a = r.Short();
                sbyte extra = r.Byte();
                return Stop(() => {
                    LogEffect(id);
                    RequestMissingEffect(id);
                    foreach (CanvasEffect running in GameCanvas.canvasEffects)
                    {
                        var effect = running as MapEffect;
                        if (effect != null && effect.effectId == id)
                            return;
                    }
                    var added = new MapEffect(2, 1, a);
                    added.extra = extra;
                    added.effectId = id;
                    GameCanvas.canvasEffects.Add(added);
                });
            }
            use.duration = r.Short();
            use.shape = r.Byte();
            if (use.shape == 1)
            {
                use.radius = r.Short();
            }
            else if (use.shape == 2)
            {
                int k = r.Count(r.Byte(), 4);
                use.dx = new short[k];
                use.dy = new short[k];
                for (int i = 0; i < k; i++)
                {
                    use.dx[i] = r.Short();
                    use.dy[i] = r.Short();
                }
            }
            if (use.style == 0)
            {
                use.target = r.Int();
            }
            else
            {
                use.x = r.Short();
                use.y = r.Short();
            }
            return Stop(() => {
                LogEffect(id);
                RequestMissingEffect(id);
                MapScreen.GetInstance().AddEffectUse(use);
            });
        }
        var definition = new EffectDefinition();
        definition.id = id;
        sbyte[] imageBytes = r.Blob(r.Short());
        int f = r.Count(r.Byte(), 5);
        definition.frames = new ImageFrame[f];
        for (int i = 0; i < f; i++)
        {
            var frame = new ImageFrame();
            frame.id = r.Byte();
            frame.x = r.Byte();
            frame.y = r.Byte();
            frame.width = r.Byte();
            frame.height = r.Byte();
            definition.frames[i] = frame;
        }
        int t = r.Count(r.Byte(), 1);
        definition.tracks = new EffectTrack[t];
        for (int i = 0; i < t; i++)
        {
            int k = r.Count(r.Byte(), 3);
            var track = new EffectTrack { dx = new short[k], dy = new short[k], frameNumbers = new sbyte[k] };
            for (int j = 0; j < k; j++)
            {
                track.dx[j] = r.Byte();
                track.dy[j] = r.Byte();
                track.frameNumbers[j] = r.Byte();
            }
            definition.tracks[i] = track;
        }
        int s = r.Count(r.Byte(), 1);
        definition.sequence = r.Blob(s);
        return Stop(() => {
            LogEffect(id);
            string reason;
            if (!definition.IsValid(out reason))
            {
                LogLine("effect clip " + id.ToString(CultureInfo.InvariantCulture) + " refused: " + reason + ".");
                return;
            }
            definition.image = GameMath.CreateImage(imageBytes);
            CatalogueManagerA.effects.AddElement(definition);
        });
    }

    static void LogEffect(sbyte id)
    {
        LogLine("effect " + id.ToString(CultureInfo.InvariantCulture) + ".");
    }

    static void RequestMissingEffect(sbyte id)
    {
        if (CatalogueManagerA.FindEffect(id) == null)
            FeatureServiceA.RequestMinus84(id);
    }

    static Step Profile(PayloadReader r)
    {
        int id = r.Int();
        short baseValue = r.Short();
        int n = r.Count(r.Byte(), 1);
        var lines = new ArrayList(n);
        for (int i = 0; i < n; i++)
        {
            var line = new ProfileLine();
            line.kind = r.Byte();
            switch (line.kind)
            {
            case 1:
                line.value = r.Short();
                sbyte rank = r.Byte();
                line.text = rank == -1
                                ? ProfilePrefix + TextTables.profileLabelA + ProfileSuffix
                                : ProfilePrefix + rank.ToString(CultureInfo.InvariantCulture) + ProfileSeparator +
                                      TextTables.profileLabelB + ProfileSuffix;
                break;
            case 2: line.firstAmount = r.Int(); break;
            case 3: line.secondAmount = r.Int(); break;
            case 4: line.thirdAmount = r.Int(); break;
            }
            lines.Add(line);
        }
        return Stop(() => WheelScreen.GetInstance().Show(id, baseValue, lines));
    }

    Step ChoiceMenu(PayloadReader r)
    {
        int id = r.Int();
        sbyte kind = r.Byte();
        int n = r.Count(r.Byte(), 2);
        string[] texts = ReadTexts(r, n);
        short[] shorts = r.More ? ReadShorts(r, r.Count(n, 2)) : new short[n];
        string a = null, b = null;
        bool[] flags = null;
        if (r.More)
        {
            a = r.Text();
            b = r.Text();
            flags = new bool[r.Count(n, 1)];
            for (int i = 0; i < flags.Length; i++)
                flags[i] = r.Bool();
        }
        return Stop(() => {
            if (GameCanvas.activeDialog != null && GameCanvas.activeDialog == GameCanvas.popup)
                GameCanvas.activeDialog = null;
            if (GameCanvas.activeDialog != null)
                return;
            eventHandler.ShowChoiceMenu(id, kind, texts, shorts, a, b, flags);
        });
    }

    static Step PictureMessage(PayloadReader r)
    {
        int n = r.Count(r.Byte(), 4);
        var ids = new short[n];
        var images = new sbyte[n][];
        for (int i = 0; i < n; i++)
        {
            ids[i] = r.Short();
            images[i] = r.Blob(r.Short());
        }
        string a = r.Text();
        string b = r.Text();
        sbyte c = r.More ? r.Byte() : (sbyte)0;
        return Stop(() => {
            var table = new KeyedTable();
            for (int i = 0; i < n; i++)
                table.Put(DecimalText(ids[i]), GameMath.CreateImage(images[i]));
            RichMessageOverlay.Clear();
            RichMessageOverlay dialog = RichMessageOverlay.GetInstance();
            dialog.Setup(table, a, b, c);
            GameCanvas.fullScreenView = dialog;
        });
    }

    static Step Places(PayloadReader r)
    {
        int n = r.Count(r.Byte(), 14);
        var list = new ListWrapper();
        var entries = new PlaceEntry[n];
        for (int i = 0; i < n; i++)
        {
            var entry = new PlaceEntry();
            entry.id = r.Short();
            entry.t1 = r.Text();
            entry.t2 = r.Text();
            entry.t3 = r.Text();
            entry.t4 = r.Text();
            entry.t5 = r.Text();
            int k = r.Count(r.Byte(), 3);
            for (int j = 0; j < k; j++)
            {
                sbyte z = r.Byte(), x = r.Byte(), y = r.Byte();
                entry.points.AddElement(new MapPoint(x, y, z));
            }
            entries[i] = entry;
        }
        r.Count(n, 1);
        for (int i = 0; i < n; i++)
        {
            entries[i].level = r.Byte();
            list.AddElement(entries[i]);
        }
        return Stop(() => CatalogueManagerA.places = list);
    }

    static Step PlayerInformation(PayloadReader r)
    {
        int id = r.Int();
        PlayerCharacter found = WorldController.FindPlayerById(id);
        if (found == null)
            return Stop(() => GameCanvas.EndWaiting());
        sbyte level = r.Byte();
        sbyte progress = r.Byte();
        sbyte[] stats = r.Blob(5);
        int partnerId = r.Int();
        PlayerCharacter partner = null;
        string s1 = null, s2 = null, s3 = null;
        short a = 0, d = 0;
        sbyte b = 0, c = 0;
        if (partnerId != -1)
        {
            partner = new PlayerCharacter();
            partner.id = partnerId;
            partner.SetName(r.Text());
            partner.items = ReadItemIds(r, r.Byte());
            s1 = r.Text();
            a = r.Short();
            b = r.Byte();
            c = r.Byte();
            s2 = r.Text();
            d = r.Short();
            if (d != -1)
                s3 = r.Text();
        }
        bool ownLevelRead = r.More;
        short ownLevel = ownLevelRead ? r.Short() : (short)0;
        return Stop(() => {
            // Built first: a bad stat position fails before anything is set.
            sbyte[] placed = PlaceStats(stats);
            found.level = level;
            found.levelProgress = progress;
            found.stats = placed;
            if (ownLevelRead)
                GameSetup.player.level = ownLevel;
            if (MapScreen.cardRequestPending)
            {
                MapScreen.cardRequestPending = false;
                MapScreen.GetInstance().ShowPlayerCard(found, partner, s1, a, b, c, s2, d);
            }
        });
    }

    static sbyte[] PlaceStats(sbyte[] values)
    {
        var stats = new sbyte[5];
        for (int i = 0; i < 5; i++)
            stats[PlayerCharacter.StatPositions[i]] = values[i];
        return stats;
    }

    static Step ProfileCard(PayloadReader r)
    {
        int id = r.Int();
        if (id == -1)
            return Stop(null);
        string name = r.Text();
        int a = r.Int();
        r.Short();
        int experience = r.Int();
        int b = r.Int(), c = r.Int(), d = r.Int(), e = r.Int();
        return Stop(() => {
            var record = new PlayerCharacter();
            record.SetLevelFromExperience(experience);
            var text = new StringBuilder();
            text.Append(TextTables.cardLabels[0]).Append(name).Append(LineSeparator);
            text.Append(TextTables.cardLabels[1]).Append(a).Append(LevelOpening).Append(record.level);
            text.Append(LevelSeparator).Append(record.levelProgress).Append(LevelClosing).Append(LineSeparator);
            text.Append(TextTables.cardLabels[2]).Append(ColonText).Append(b).Append(LineSeparator);
            text.Append(TextTables.cardLabels[3]).Append(ColonText).Append(c).Append(LineSeparator);
            text.Append(TextTables.cardLabels[4]).Append(ColonText).Append(d).Append(LineSeparator);
            text.Append(TextTables.cardLabels[5]).Append(ColonText).Append(e);
            GameCanvas.ShowMessage(text.ToString());
        });
    }

    Step EnterMap(PayloadReader r)
    {
        sbyte map = r.Byte();
        sbyte entry = r.Byte();
        if (entry == -1)
        {
            string text = r.Text();
            return Stop(() => GameCanvas.ShowMessage(text));
        }
        var objects = new MapObjects();
        short x = 0, y = 0;
        if (entry != MapScreen.NoPositionZone)
        {
            x = r.Short();
            y = r.Short();
            objects = ReadMapObjectsFrom(r);
        }
        ArrayList areas = null, markers = null;
        if (r.Short() > 0)
        {
            areas = ReadAreasFrom(r);
            markers = ReadMarkersFrom(r);
        }
        short[] secondValues = null;
        if (GameSetup.gameState == WorldMapState)
        {
            secondValues = new short[r.Count(objects.list.Count, 2)];
            for (int i = 0; i < secondValues.Length; i++)
            {
                if (!(objects.list[i] is PlayerCharacter))
                    throw new BadPayloadException("a map prop stands where a player's value is due.");
                secondValues[i] = r.Short();
            }
        }
        return PassOn(() => {
            for (int i = 0; secondValues != null && i < secondValues.Length; i++)
                ((PlayerCharacter)objects.list[i]).displayValueB = secondValues[i];
            objects.ApplyPoints();
            MapScreen.GetInstance().EnterMap(map, entry, x, y, objects.list, areas, markers);
            if (WorldController.CurrentMapId == MarketScene)
            {
                GameCanvas.busyState = 0;
                featureHandler = MarketHandler.GetInstance();
                FeatureServiceA.RequestMinus67(0);
                GameCanvas.ShowWaitingDefault();
            }
        });
    }

    Step PlayerData(PayloadReader r)
    {
        CharacterCreateScreen account = CharacterCreateScreen.Existing();
        bool keep = account != null && IsCurrent(account) && account.registering;
        PlayerCharacter kept = GameSetup.player;
        int id = r.Int();
        ListWrapper items = ReadItemIds(r, r.Byte());
        sbyte gender = r.Byte();
        sbyte level = r.Byte();
        sbyte progress = r.Byte();
        int mainAmount = r.Int();
        sbyte[] stats = r.Blob(5);
        int secondAmount = r.Int();
        sbyte mode = r.Byte();
        ListWrapper namedItems = keep && kept.items != null ? kept.items : items;
        int itemCount = r.Count(namedItems.Size(), 3);
        var counts = new sbyte[itemCount];
        var names = new string[itemCount];
        for (int i = 0; i < itemCount; i++)
        {
            counts[i] = r.Byte();
            names[i] = r.Text();
        }
        short displayA = r.Short();
        int k = r.Count(r.Byte(), 4);
        var first = new ListWrapper();
        for (int i = 0; i < k; i++)
        {
            string text = r.Text();
            first.AddElement(new NoticeEntry(-1, text, r.Short()));
        }
        int k2 = r.Count(r.Byte(), 6);
        var second = new ListWrapper();
        for (int i = 0; i < k2; i++)
        {
            short noticeId = r.Short();
            string text = r.Text();
            second.AddElement(new NoticeEntry(noticeId, text, r.Short()));
        }
        bool auto = r.Bool();
        if (r.More)
        {
            r.Count(k2, 1);
            for (int i = 0; i < k2; i++)
                ((NoticeEntry)second.ElementAt(i)).tag = r.Byte();
        }
        bool styleRead = r.More;
        int style = styleRead ? r.Byte() : GameCanvas.layoutMode;
        short recordLevel = r.Short();
        short displayB = r.Short();
        bool bonus = r.More ? r.Bool() : MapScreen.AltAmountMode;
        bool bonusRead = bonus;
        int thirdCounter = bonus ? r.Int() : 0;
        int m = r.Count(r.Byte(), 11);
        var extras = new ListWrapper();
        for (int i = 0; i < m; i++)
        {
            var extra = new ExtraEntry();
            extra.id = r.Short();
            extra.text = r.Text();
            extra.a = r.Short();
            extra.b = r.Int();
            extra.c = r.Byte();
            extras.AddElement(extra);
        }
        int secondAgain = r.Int();
        int third = r.Int();
        r.Byte();
        string name = r.Text();
        return Stop(() => {
            sbyte[] placed = PlaceStats(stats);
            LoginView login = LoginView.GetInstance();
            login.SaveSettings();
            PlayerCharacter player = keep ? kept : new PlayerCharacter();
            GameSetup.player = player;
            player.id = id;
            player.SetName(login.NameText().ToLowerInvariant());
            if (!keep)
            {
                player.items = items;
                player.Gender = gender;
            }
            player.level = level;
            player.levelProgress = progress;
            player.SetMainAmount(mainAmount);
            player.stats = placed;
            player.Amounts[2] = secondAmount;
            player.mode = mode;
            for (int i = 0; i < itemCount; i++)
            {
                var item = (ItemEntry)player.items.ElementAt(i);
                item.count = counts[i];
                item.name = names[i];
            }
            player.displayValueA = displayA;
            MapScreen.firstNotices = first;
            MapScreen.secondNotices = second;
            MapScreen.GetInstance().autoFlag = auto;
            if (styleRead)
                GameCanvas.layoutMode = style;
            GameSetup.playerRecord.level = recordLevel;
            player.level = recordLevel;
            if (GameCanvas.layoutMode == 1 || GameCanvas.layoutMode == 2)
                TextTables.ApplyServerStyle();
            player.displayValueB = displayB;
            MapScreen.AltAmountMode = bonus;
            if (bonusRead)
                player.Amounts[3] = thirdCounter;
            MapScreen.extraEntries = extras;
            player.SetSecondAmount(secondAgain);
            player.ThirdAmount = third;
            player.SetName(name);
            LogLine("player data: second amount " + secondAgain.ToString(CultureInfo.InvariantCulture) +
                    ", third amount " + third.ToString(CultureInfo.InvariantCulture) + ".");
            eventHandler.OnPlayerDataLoaded();
        });
    }

    // ---- shared readers

    // The players and props of an enter-map message, and the world's point
    // list that follows them; applied only once the whole message is read.
    sealed class MapObjects
    {
        public ArrayList list = new ArrayList();
        public bool pointsRead;
        public ListWrapper points;

        public void ApplyPoints()
        {
            if (!pointsRead || GameCanvas.world == null)
                return;
            GameCanvas.world.PointList = points;
        }
    }

    static MapObjects ReadMapObjectsFrom(PayloadReader r)
    {
        var result = new MapObjects();
        int n = r.Count(r.Byte(), 16);
        var players = new PlayerCharacter[n];
        for (int i = 0; i < n; i++)
        {
            PlayerCharacter p = ReadPlayerHead(r);
            players[i] = p;
        }
        r.Count(n, 4);
        for (int i = 0; i < n; i++)
            players[i].facing = r.Byte();
        for (int i = 0; i < n; i++)
            players[i].condition = (short)(100 - r.Byte());
        for (int i = 0; i < n; i++)
            players[i].displayValueA = r.Short();
        result.list.AddRange(players);
        int p2 = r.Count(r.Byte(), 11);
        for (int i = 0; i < p2; i++)
        {
            var prop = new MapProp();
            prop.kind = r.Byte();
            prop.look = r.Short();
            prop.id = r.Int();
            prop.x = r.Short();
            prop.y = r.Short();
            result.list.Add(prop);
        }
        result.pointsRead = true;
        if (r.More)
        {
            int q = r.Count(r.Byte(), 7);
            if (q > 0)
            {
                result.points = new ListWrapper();
                for (int i = 0; i < q; i++)
                {
                    short z = r.Short(), x = r.Short(), y = r.Short();
                    var point = new MapPoint(x, y, z);
                    point.tag = r.Byte();
                    result.points.AddElement(point);
                }
            }
        }
        return result;
    }

    // The start of a player record in the area and map entries: id, name,
    // item ids, position and mode.
    static PlayerCharacter ReadPlayerHead(PayloadReader r)
    {
        var p = new PlayerCharacter();
        p.id = r.Int();
        p.SetName(r.Text());
        p.items = ReadItemIds(r, r.Byte());
        p.x = r.Short();
        p.y = r.Short();
        p.mode = r.Byte();
        return p;
    }

    static ArrayList ReadAreasFrom(PayloadReader r)
    {
        int n = r.Count(r.Byte(), 9);
        var areas = new ArrayList(n);
        for (int i = 0; i < n; i++)
        {
            var area = new MapArea();
            area.id = r.Byte();
            area.firstNumber = r.Short();
            area.secondNumber = r.Byte();
            area.xOffset = r.Short();
            area.yOffset = r.Short();
            int k = r.Count(r.Byte(), 2);
            area.points = new ListWrapper();
            for (int j = 0; j < k; j++)
            {
                sbyte x = r.Byte();
                area.points.AddElement(new MapPoint(x, r.Byte(), 0));
            }
            areas.Add(area);
        }
        return areas;
    }

    static ArrayList ReadMarkersFrom(PayloadReader r)
    {
        int n = r.Count(r.Byte(), 4);
        var markers = new ArrayList(n);
        for (int i = 0; i < n; i++)
        {
            var marker = new MapDecoration();
            marker.kind = r.Byte();
            marker.KindId = r.Byte();
            marker.x = r.Byte();
            marker.y = r.Byte();
            marker.marker = -1;
            marker.visible = true;
            marker.FromSecondList = true;
            markers.Add(marker);
        }
        return markers;
    }

    // The reading operations the feature handlers use on their own messages.
    // The map objects are read whole (a list that does not fit throws
    // BadPayloadException, so the handler drops the message); the world's
    // point list they carry is set only when the handler runs applyPoints.
    public static ArrayList ReadMapObjects(PayloadReader r, out Action applyPoints)
    {
        MapObjects objects = ReadMapObjectsFrom(r);
        applyPoints = objects.ApplyPoints;
        return objects.list;
    }

    // Areas and markers: a list that does not fit its message is logged and read as none.

    public static ArrayList ReadAreas(Message message)
    {
        return ReadOrNone(message, ReadAreasFrom);
    }

    public static ArrayList ReadMarkers(Message message)
    {
        return ReadOrNone(message, ReadMarkersFrom);
    }

    static ArrayList ReadOrNone(Message message, Func<PayloadReader, ArrayList> read)
    {
        try
        {
            return read(new PayloadReader(message.reader));
        }
        catch (BadPayloadException e)
        {
            LogDropped(message.command, e.Message);
            return null;
        }
    }

    public static void ReadObjectMove(Message message)
    {
        var r = new PayloadReader(message.reader);
        int id = r.Int();
        short x = r.Short(), y = r.Short();
        sbyte direction = r.Byte();
        MapScreen.GetInstance().MoveObject(id, x, y, direction);
    }

    public static void ReadObjectSpeech(Message message)
    {
        var r = new PayloadReader(message.reader);
        int id = r.Int();
        string text = r.Text();
        if (id != GameSetup.player.id)
            MapScreen.GetInstance().ShowSpeech(id, text);
    }

    static ArrayList ReadItemLines(PayloadReader r, int count)
    {
        int n = r.Count(count, 5);
        var list = new ArrayList(n);
        for (int i = 0; i < n; i++)
        {
            short id = r.Short();
            sbyte itemCount = r.Byte();
            list.Add(new ItemEntry(id, itemCount, r.Text()));
        }
        return list;
    }

    static ListWrapper ReadItemIds(PayloadReader r, int count)
    {
        int n = r.Count(count, 2);
        var list = new ListWrapper();
        for (int i = 0; i < n; i++)
            list.AddElement(new ItemEntry(r.Short()));
        return list;
    }

    static string[] ReadTexts(PayloadReader r, int count)
    {
        int n = r.Count(count, 2);
        var texts = new string[n];
        for (int i = 0; i < n; i++)
            texts[i] = r.Text();
        return texts;
    }

    static short[] ReadShorts(PayloadReader r, int count)
    {
        int n = r.Count(count, 2);
        var values = new short[n];
        for (int i = 0; i < n; i++)
            values[i] = r.Short();
        return values;
    }

    static PlayerCharacter PlayerRecord(int id, string name)
    {
        var record = new PlayerCharacter();
        record.id = id;
        record.name = name;
        return record;
    }

    static bool IsCurrent(ViewBase screen)
    {
        return screen != null && GameCanvas.currentScreen == screen;
    }

    static string DecimalText(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }
}
