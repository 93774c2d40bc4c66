// The game's server connection on the real engine against the loopback
// server double (tools/game-server-double), one test per scenario: the double
// starts this host with its address in the game's server setting and checks
// the wire; these tests check what the game hears.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using KavraTest;
using NUnit.Framework;

// What every fixture played against the double starts from: the game's
// connection with short time-outs and the first text set, and a wait that
// drains the received messages as the host does once a frame.
public abstract class DoubleScenarioFixture
{
    protected const int WaitMillis = 10000;
    protected const int ShortTimeoutMillis = 5000;

    protected ServerConnection connection;

    [SetUp]
    public void Begin()
    {
        if (Environment.GetEnvironmentVariable("KAVRA_GAME_SCENARIO") == null)
            Assert.Ignore("Runs under the game server double.");
        connection = ServerConnection.GetInstance();
        connection.Close();
        // The first text set, as the canvas applies it at start-up.
        new TextTables();
        // Short time-outs: no scenario waits on the 30-second defaults.
        ServerConnection.connectTimeoutMillis = ShortTimeoutMillis;
        ServerConnection.keyReplyTimeoutMillis = ShortTimeoutMillis;
    }

    [TearDown]
    public void End()
    {
        if (connection != null)
            connection.Close();
        ServerConnection.connectTimeoutMillis = ServerConnection.DefaultConnectTimeoutMillis;
        ServerConnection.keyReplyTimeoutMillis = ServerConnection.DefaultConnectTimeoutMillis;
    }

    // Waits on the main thread, draining the received messages as the host
    // does once a frame.
    protected static void WaitFor(Func<bool> condition, string what)
    {
        var deadline = DateTime.UtcNow.AddMilliseconds(WaitMillis);
        while (!condition())
        {
            Assert.Less(DateTime.UtcNow, deadline, "timed out waiting for " + what);
            Thread.Sleep(5);
            ServerConnection.DrainReceived();
        }
    }
}

[TestFixture]
public partial class ServerScenarioTests : DoubleScenarioFixture
{
    class Recorder : ConnectionListener
    {
        readonly List<string> events = new List<string>();
        public readonly List<Message> messages = new List<Message>();

        void Add(string name)
        {
            lock (events)
                events.Add(name);
        }

        public void OnMessage(Message message)
        {
            messages.Add(message);
        }

        public void OnConnectFailed() { Add("failed"); }
        public void OnConnectionClosed() { Add("closed"); }
        public void OnConnected() { Add("connected"); }

        public string[] Events
        {
            get { lock (events) return events.ToArray(); }
        }

        public bool Heard(string name)
        {
            return Events.Contains(name);
        }
    }

    Recorder ConnectToTheSetting()
    {
        var recorder = new Recorder();
        connection.SetListener(recorder);
        // The address comes from the game's server setting, which the double
        // filled through the environment.
        Assert.AreNotEqual(GameSetup.DefaultPortSetting, GameSetup.defaultPort);
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        Assert.IsTrue(connection.GetState(), "connected from the start of the attempt");
        return recorder;
    }

    static Message Feature(int feature)
    {
        var message = new Message((sbyte)-1);
        message.GetWriter().WriteByte((sbyte)feature);
        return message;
    }

    void SendAndWaitUntilWritten(Message message)
    {
        connection.SendMessage(message);
        WaitFor(() => ServerConnection.sender.Count == 0, "the message to be written");
    }

    [Test]
    public void Hello()
    {
        Recorder recorder = ConnectToTheSetting();
        connection.SendMessage(Feature(8));
        WaitFor(() => recorder.messages.Count == 2, "two messages");
        Assert.IsTrue(ServerConnection.keyed);
        Assert.AreEqual(-9, recorder.messages[0].command);
        Assert.AreEqual("hello {0} %s ../../etc/passwd \u00e9", recorder.messages[0].GetReader().ReadUTF());
        Assert.AreEqual("second", recorder.messages[1].GetReader().ReadUTF());
        SendAndWaitUntilWritten(Feature(9));
        CollectionAssert.AreEqual(new[] { "connected" }, recorder.Events);
    }

    // A drop within 500 ms of connecting is a failed connect, a later one a
    // closed connection.
    [Test]
    public void Drop400()
    {
        ExpectTheDropToReport("failed");
    }

    [Test]
    public void Drop600()
    {
        ExpectTheDropToReport("closed");
    }

    void ExpectTheDropToReport(string expected)
    {
        Recorder recorder = ConnectToTheSetting();
        WaitFor(() => recorder.Heard("failed") || recorder.Heard("closed"), "the drop");
        CollectionAssert.AreEqual(new[] { "connected", expected }, recorder.Events);
        Assert.IsFalse(connection.GetState());
    }

    [Test]
    public void Queued()
    {
        Recorder recorder = ConnectToTheSetting();
        var early = new Message((sbyte)-55);
        early.GetWriter().WriteByte(4);
        early.GetWriter().WriteUTF("queued before the key");
        connection.SendMessage(early);
        connection.SendMessage(Feature(8));
        Assert.IsFalse(ServerConnection.keyed);
        WaitFor(() => ServerConnection.keyed && ServerConnection.sender.Count == 0, "the queued messages to go");
        Assert.IsTrue(recorder.Heard("connected"));
    }

    [Test]
    public void Traffic()
    {
        Interlocked.Exchange(ref ServerConnection.sentBytes, 0);
        Interlocked.Exchange(ref ServerConnection.receivedBytes, 0);
        Recorder recorder = ConnectToTheSetting();
        WaitFor(() => recorder.messages.Count == 1, "the large frame");
        Assert.AreEqual(2026, recorder.messages[0].GetReader().ReadUTF().Length);
        Assert.AreEqual(2047, ServerConnection.sentBytes + ServerConnection.receivedBytes);
        Assert.AreEqual("1" + ServerConnection.TrafficSeparator + "10" + ServerConnection.TrafficSuffix,
                        ServerConnection.trafficText);
        Assert.AreEqual("1" + ServerConnection.TrafficSeparator + "1" + ServerConnection.TrafficSuffix,
                        ServerConnection.TrafficText(1126));
    }

    // Close and an immediate Connect: nothing of the first attempt reaches the
    // second, neither its events nor the login queued for it.
    [Test]
    public void Reconnect()
    {
        Recorder first = ConnectToTheSetting();
        ConnectionAttempt firstAttempt = ServerConnection.Current;
        var login = new Message((sbyte)-2);
        login.GetWriter().WriteUTF("player");
        login.GetWriter().WriteUTF("secret");
        connection.SendMessage(login);
        WaitFor(() => firstAttempt.stream != null, "the first socket");
        connection.Close();
        Assert.IsFalse(connection.GetState());
        Assert.AreEqual(0, ServerConnection.sender.Count, "Close drops what waited to be sent");

        Recorder second = ConnectToTheSetting();
        Assert.AreNotSame(firstAttempt, ServerConnection.Current);
        Assert.Greater(ServerConnection.Current.generation, firstAttempt.generation);
        connection.SendMessage(Feature(8));
        WaitFor(() => ServerConnection.keyed && ServerConnection.sender.Count == 0, "the second hello");
        Assert.IsNull(firstAttempt.stream, "the first attempt's socket is gone");
        Assert.IsFalse(first.Heard("failed") || first.Heard("closed"), string.Join(",", first.Events));
        Assert.IsTrue(second.Heard("connected"));
        Assert.IsFalse(second.Heard("failed") || second.Heard("closed"), string.Join(",", second.Events));
    }

    // Bad key replies and a frame cut short each end the attempt as a failed
    // connect; the client closes and tries again.
    [Test]
    public void Garbage()
    {
        for (int attempt = 0; attempt < 4; attempt++)
        {
            Recorder recorder = ConnectToTheSetting();
            WaitFor(() => recorder.Heard("failed") || recorder.Heard("closed"), "the end of attempt " + attempt);
            Assert.IsTrue(recorder.Heard("failed"), "attempt " + attempt + ": " + string.Join(",", recorder.Events));
            Assert.IsEmpty(recorder.messages);
            connection.Close();
        }
    }

    [Test]
    public void Stall()
    {
        ServerConnection.keyReplyTimeoutMillis = 1000;
        Recorder recorder = ConnectToTheSetting();
        WaitFor(() => recorder.Heard("failed") || recorder.Heard("closed"), "the key reply time-out");
        CollectionAssert.AreEqual(new[] { "connected", "failed" }, recorder.Events);
        Assert.IsFalse(ServerConnection.keyed);
    }

    // Two failed connects in a row: the first offers a retry, the second
    // only the way back. Nothing shows until the main thread's next step.
    [Test]
    public void Failtwice()
    {
        GameCanvas.popup = new PopupView();
        GameCanvas.currentScreen = null;
        MessageDispatcher.ResetStatics();
        MessageDispatcher dispatcher = MessageDispatcher.GetInstance();
        CallJournal.Clear();
        for (int attempt = 1; attempt <= 2; attempt++)
        {
            connection.SetListener(dispatcher);
            connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
            WaitFor(() => dispatcher.PendingStepCount == 1, "failure " + attempt);
            Assert.AreEqual(attempt - 1, CallJournal.Entries().Length, "shown only on the main thread's step");
            dispatcher.RunPendingSteps();
            connection.Close();
        }
        CollectionAssert.AreEqual(
            new[] {
                "PopupView.ShowTwo(\"" + TextTables.connectFailedText + "\", \"" + TextTables.retryCaption + "\", \"" +
                    TextTables.backCaption + "\")",
                "PopupView.ShowOne(\"" + TextTables.connectFailedAgainText + "\", \"" + TextTables.okCaption + "\")",
            },
            CallJournal.Entries());
    }

    const string LoginPassword = "s3cr3t-pw";

    // The double checks the login frame's bytes; here neither a log line nor
    // the traffic text holds the password.
    [Test]
    public void Login()
    {
        TestLog.Begin();
        long now = 0;
        GameClock.SetSource(() => now);
        try
        {
            GameHost.MarkMainThread();
            LoginView.ResetStatics();
            StartImageScreen.ResetStatics();
            ServerChoiceScreen.ResetStatics();
            RecordStore.DeleteAll();
            OptionsDialog.Options[4] = 0;
            GameCanvas.popup = new PopupView();
            // The start image, then the login after about 4.1 s (30 ticks a second).
            StartImageScreen.GetInstance().Show();
            Assert.AreSame(StartImageScreen.Existing(), GameCanvas.currentScreen, "the start image shows");
            for (int ticks = 0; ticks < 1000 && GameCanvas.currentScreen == StartImageScreen.Existing(); ticks++)
            {
                now += 33;
                StartImageScreen.Existing().Tick();
            }
            Assert.AreSame(LoginView.Existing(), GameCanvas.currentScreen);
            Assert.That(now, Is.InRange(4000L, 4300L), "the login after about 4.1 s");
            LoginView login = LoginView.GetInstance();
            login.nameField.SetText("Ann");
            login.passwordField.SetText(LoginPassword);
            LoginView.listMode = false;
            // The list from the list server, then row 1.
            ServerChoiceScreen choice = ServerChoiceScreen.GetInstance();
            choice.DownloadList();
            WaitFor(() => {
                TestHost.RunFrames(1);
                WebTextFetch.Poll();
                return GameCanvas.currentScreen == choice;
            }, "the server list");
            Assert.AreEqual(GameSetup.defaultPort, GameSetup.serverPorts[0][0][0], "the double's port from the list");
            ServerChoiceScreen.selectedRow = 1;
            choice.ConnectToChosenServer();
            WaitFor(() => ServerConnection.keyed && ServerConnection.sender.Count == 0, "the login to be written");
            connection.Close();
            string[] lines = TestLog.Messages();
            Assert.IsTrue(lines.Any(l => l.Contains("login of ann")), string.Join("\n", lines));
            Assert.IsFalse(lines.Any(l => l.Contains(LoginPassword)), string.Join("\n", lines));
            Assert.IsFalse(ServerConnection.trafficText.Contains(LoginPassword));
        }
        finally
        {
            GameClock.SetSource(null);
            TestLog.End();
        }
    }

    // ---- the player lists and the chat log against the double ----

    [Test]
    public void Lists()
    {
        GameHost.MarkMainThread();
        MessageDispatcher.ResetStatics();
        PlayerListView.ResetStatics();
        ChatLogView.ResetStatics();
        GameCanvas.popup = new PopupView();
        ConnectToTheSetting();
        connection.SetListener(MessageDispatcher.GetInstance());
        // Not kept yet: asked for (-59 7 2 1).
        new ChoiceMenuAction(7, 2, 1).Run();
        PlayerListView view = PlayerListView.GetInstance();
        WaitFor(() => PlayerListView.entries != null && PlayerListView.entries.Size() == 2, "the player list");
        Assert.IsNotNull(PlayerListView.listCache.Get("7-2-1"), "two hyphens: kept");
        Assert.AreEqual(PlayerListView.PlayerMode, view.mode);
        Assert.AreEqual("Near you", view.title);
        Assert.IsNotNull(view.leftCommand, "the list has options");
        var ann = (ListedPlayer)PlayerListView.entries.ElementAt(0);
        Assert.AreEqual(new object[] { 501, "Ann", "at the well", -1, 2 },
                        new object[] { ann.id, ann.name, ann.status, (int)ann.badge, ann.items.Size() });
        // Asked again: answered from the cache, so the next frame the double
        // sees is the second row's default choice.
        new ChoiceMenuAction(7, 2, 1).Run();
        view.SelectItem(1, false);
        view.extraCommand.Execute();
        WaitFor(() => ServerConnection.sender.Count == 0, "the choice to be written");
        // One and three hyphens: shown, not kept.
        WaitFor(() => view.mode == PlayerListView.PlaceMode && view.title == "Places", "the place list");
        WaitFor(() => {
            var chat = ChatLogView.Existing();
            return chat != null && chat.entries.Size() == 1 &&
                   ((ChatThread)chat.entries.ElementAt(0)).Messages.Size() == 100;
        }, "100 private lines");
        Assert.IsNull(PlayerListView.listCache.Get("7-2"));
        Assert.IsNull(PlayerListView.listCache.Get("7-2-1-0"));
        var thread = (ChatThread)ChatLogView.Existing().entries.ElementAt(0);
        Assert.AreEqual(ChatThread.MaxUnread, thread.UnreadCount, "the unread count stops at 99");
        Assert.AreEqual(100, thread.Messages.Size());
        connection.Close();
    }

    // ---- the catalogue's synchronisation against the double ----

    static readonly string[] CatalogueRecords = {
        CatalogueManagerA.imageEntriesRecord, CatalogueManagerA.versionsRecord, CatalogueManagerA.imageFramesRecord,
        CatalogueManagerA.templatesRecord, CatalogueManagerA.textEntriesRecord, CatalogueManagerA.objectDefsRecord,
        CatalogueManagerA.placementsRecord,
    };

    static int Completions()
    {
        return CallJournal.Entries().Count(e => e == "MapScreen.ContinueStart()");
    }

    // A fresh start of the catalogue: nothing in memory, the records as stored.
    void StartCatalogue()
    {
        GameHost.MarkMainThread();
        CatalogueManagerA.ResetStatics();
        MessageDispatcher.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameCanvas.catalogue = new CatalogueManagerA();
        connection.SetListener(MessageDispatcher.GetInstance());
        CatalogueHandler.Install();
    }

    void Synchronise(int completionsBefore)
    {
        FeatureServiceA.RequestMinus11();
        WaitFor(() => Completions() > completionsBefore, "the catalogue to complete");
        // No late second completion.
        WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
        Thread.Sleep(200);
        ServerConnection.DrainReceived();
        Assert.AreEqual(completionsBefore + 1, Completions(), "the completion runs once");
    }

    void FirstSync()
    {
        foreach (string name in CatalogueRecords)
            KavraEngine.PlayerPrefs.DeleteKey(name);
        CallJournal.Clear();
        StartCatalogue();
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        Synchronise(0);
        foreach (string name in CatalogueRecords)
            Assert.IsNotNull(RecordStore.LoadRecord(name), "record " + name);
        AssertCatalogueContent();
    }

    static void AssertCatalogueContent()
    {
        Assert.IsNull(CatalogueManagerA.pendingImages);
        Assert.AreEqual(0, CatalogueManagerA.pendingCount);
        ImageEntry image = CatalogueManagerA.GetRecord(1);
        Assert.IsNotNull(image.image, "image 1 is decoded");
        Assert.AreEqual(4, image.image.width);
        Assert.IsNull(image.data, "the encoded bytes are released");
        ImageFrame frame = CatalogueManagerA.imageFrames[3];
        Assert.AreEqual(new[] { 200, -56 }, new int[] { frame.x, frame.width });
        Assert.AreEqual(6, CatalogueManagerA.templates.Length);
        Assert.IsNull(CatalogueManagerA.templates[2]);
        Assert.AreEqual("walker", CatalogueManagerA.NameOf(CatalogueManagerA.GetEntry(0)));
        Assert.AreEqual(9, CatalogueManagerA.FigureAttributeOf(CatalogueManagerA.GetEntry(0)));
        var variant = (VariantTemplate)CatalogueManagerA.GetEntry(5);
        Assert.AreEqual("crate", variant.name, "the variant takes its base's name");
        Assert.AreEqual(44, variant.attribute);
        Assert.AreEqual(77, variant.ownValue);
        Assert.AreEqual("a way out", ((TextEntry)CatalogueManagerA.textEntries.ElementAt(0)).secondText);
        MapArea area = CatalogueManagerA.FindInList(9);
        Assert.AreEqual(7000, area.duration);
        Assert.AreEqual(2, area.points.Size());
        Assert.AreEqual(2, CatalogueManagerA.placements.Size());
        Assert.AreEqual(9, ((MapDecoration)CatalogueManagerA.placements.ElementAt(1)).KindId);
    }

    [Test]
    public void Catalogue_first_sync()
    {
        FirstSync();
    }

    [Test]
    public void Catalogue_rerun()
    {
        FirstSync();
        StartCatalogue();
        Synchronise(1);
        // Everything came from the records: the double checks nothing was asked.
        AssertCatalogueContent();
    }

    [Test]
    public void Catalogue_bad_image()
    {
        FirstSync();
        GameImage before = CatalogueManagerA.GetRecord(1).image;
        TestLog.Begin();
        try
        {
            Synchronise(1);
            string[] lines = TestLog.Messages();
            Assert.AreEqual(2, lines.Count(l => l.Contains("is not a valid PNG or JPEG")), string.Join("\n", lines));
        }
        finally
        {
            TestLog.End();
        }
        Assert.AreSame(before, CatalogueManagerA.GetRecord(1).image, "the old image stays");
        Assert.IsNull(CatalogueManagerA.GetRecord(2).image, "a new bad image has no image");
        AssertCatalogueContent();
        // The refused image is stored with its old bytes and version, so the
        // next start asks for it again instead of taking the bad bytes as current.
        CatalogueManagerA.ResetStatics();
        Assert.IsTrue(CatalogueManagerA.LoadImageEntries());
        ImageEntry stored = CatalogueManagerA.FindPendingImage(1);
        Assert.AreEqual(3, stored.version);
        Assert.IsNotNull(GameImage.CreateFromEncoded(ArrayUtil.CopyBytes(stored.data)));
    }
    // ---- the hub catalogue and the hub data against the double ----

    [Test]
    public void Hub_sync()
    {
        foreach (string name in new[] { CatalogueManagerB.versionsRecord, CatalogueManagerB.imageListRecord,
                                        CatalogueManagerB.imageFramesRecord, CatalogueManagerB.tablesRecord,
                                        CatalogueManagerB.ImageRecord(0), CatalogueManagerB.ImageRecord(1) })
            KavraEngine.PlayerPrefs.DeleteKey(name);
        GameHost.MarkMainThread();
        CatalogueManagerB.ResetStatics();
        MessageDispatcher.ResetStatics();
        HubScreen.ResetHub();
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = 77 };
        CallJournal.Clear();
        connection.SetListener(MessageDispatcher.GetInstance());
        HubHandler.Install();
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        FeatureServiceC.RequestHubCatalogue();
        WaitFor(() => HubScreen.PlaceableStock.Size() == 2, "the hub data");
        WaitFor(() => ServerConnection.sender.Count == 0, "the hub's map to be asked for");

        Assert.AreEqual(0, CatalogueManagerB.pendingValue);
        Assert.AreEqual(new[] { 4, 5 }, CatalogueManagerB.images.Select(i => i.width).ToArray());
        Assert.AreEqual(-10, CatalogueManagerB.imageFrames[2].x);
        Assert.AreEqual("Big Lamp", CatalogueManagerB.FindByKey(300).name);
        Assert.AreEqual(2, CatalogueManagerB.noteEntries.Size());
        Assert.AreEqual(new short[] { 2, 4 }, CatalogueManagerB.FindInListById(20).secondSeries);
        Assert.AreEqual(new[] { 2, 1, 0, 1 }, new[] { HubScreen.PlaceableStock.Size(), HubScreen.ProduceStock.Size(),
                                                       HubScreen.SupplyStock.Size(), HubScreen.GoodsStock.Size() });
        Assert.AreEqual(5000, GameSetup.player.Amounts[1]);
        Assert.AreEqual(300, GameSetup.player.hubLevel);
        // The versions are stored once the hub data came with nothing pending.
        Assert.AreEqual("0000000600000005", KavraEngine.PlayerPrefs.GetString(CatalogueManagerB.versionsRecord));
        CollectionAssert.AreEqual(new short[] { 3, 4 }, CatalogueManagerB.imageVersions);
    }

    // The own hub asked for, laid out on a blank map, an empty plot tapped
    // (cleared first, then planted from the menu) and the plant echoed.
    [Test]
    public void Hub_plant()
    {
        GameHost.MarkMainThread();
        CatalogueManagerB.ResetStatics();
        MessageDispatcher.ResetStatics();
        HubScreen.ResetHub();
        GameCanvas.popup = new PopupView();
        GameCanvas.world = new WorldController();
        GameSetup.player = new PlayerCharacter { id = 77 };
        WorldController.CurrentMapId = HubScreen.HubMapKind;
        WorldController.MapWidth = 20;
        WorldController.MapHeight = 8;
        WorldController.TileCodes = new sbyte[160];
        WorldController.GroundTiles = System.Linq.Enumerable.Repeat((short)1, 160).ToArray();
        WorldController.MarkerList.RemoveAllElements();
        var crop = new KeyedItem { key = 7, name = "Corn", firstNumber = 10, secondNumber = -1 };
        CatalogueManagerB.keyedItems = new[] { crop };
        HubScreen hub = HubScreen.GetInstance();
        var placeables = new ListWrapper();
        placeables.AddElement(new TextEntry(7, 2));
        hub.SetStockLists(placeables, null, null, null, null, 0, 0, false);
        hub.blockOrigins = new[] { new MapPoint(3, 1), null, null, null };
        connection.SetListener(MessageDispatcher.GetInstance());
        HubHandler.Install();
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        hub.RequestHub(77, true);
        WaitFor(() => HubScreen.Plots.Size() == 3 && GameCanvas.currentScreen == hub, "the hub laid out");
        var plot = (CommandList)HubScreen.Plots.ElementAt(0);
        Assert.AreEqual(new[] { 3, 1, 51 }, new int[] { plot.cellX, plot.cellY, WorldController.TileCodes[20 + 3] });

        // A press and a release on the plot's cell select it; the player
        // arrives beside it.
        GameCanvas.pressX = GameCanvas.pointerX = 3 * 24 + 12;
        GameCanvas.pressY = GameCanvas.pointerY = 24 + 12;
        GameCanvas.pointerPressedNow = true;
        hub.HandleMapInput();
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerReleasedNow = true;
        hub.HandleMapInput();
        GameCanvas.pointerReleasedNow = false;
        Assert.IsTrue(hub.walkingToTap);
        Assert.AreEqual(new[] { 3, 1 }, new[] { HubScreen.TapTile.x, HubScreen.TapTile.y });
        hub.OnPlotTapped();
        // The first plot of class 1 offers the clearing and the upgrade.
        var menu = CommandMenuWindow.GetInstance();
        Assert.AreEqual(new[] { "Clear", "Upgrade" },
                        menu.entries.ToArray().Cast<Command>().Select(c => c.caption).ToArray());
        ((Command)menu.entries.ElementAt(0)).Execute();
        Assert.AreEqual(0, HubScreen.ActionMode, "an empty plot is cleared first");
        for (int i = 0; i < HubScreen.ActionSteps; i++)
            hub.Tick();
        Assert.AreEqual(hub.tileCodesKind1[1], plot.tile);
        HubScreen.TapTile = new MapPoint(3, 1);
        hub.OnPlotTapped();
        Assert.AreEqual("Corn (2)", ((Command)menu.entries.ElementAt(0)).caption);
        ((Command)menu.entries.ElementAt(0)).Execute();
        WaitFor(() => plot.kindKey == 7, "the plant echoed");
        Assert.AreEqual(1, HubStock.Count((TextEntry)HubScreen.PlaceableStock.ElementAt(0)), "the stock drops by one");
        Assert.AreEqual(hub.tileCodesKind1[4], plot.tile);
    }

    // ---- the reward wheel against the double ----

    // One spin: charge, request, answer, stop on a sector boundary, reveal
    // half a second apart, close and credit.
    static void Spin(WheelScreen wheel, int needle, ref long now, int rewards)
    {
        wheel.needleAngle = needle;
        wheel.OnListenerCommand(WheelScreen.SpinId, 0);
        WaitFor(() => wheel.launched, "the wheel's answer");
        for (int i = 0; i < 2000 && !wheel.resultShown; i++)
            wheel.Tick();
        Assert.IsTrue(wheel.resultShown, "the wheel stops");
        Assert.AreEqual(0, wheel.wheelAngle / 20 % 30, "on a sector boundary");
        long start = wheel.revealStart * 100;
        for (int k = 0; k < rewards; k++)
        {
            now = start + (k + 1) * 500;
            wheel.Tick();
            Assert.AreEqual(k, wheel.revealed.Count(r => r), "not yet at " + (k + 1) * 0.5 + " s");
            Assert.AreSame(wheel.waitCommand, wheel.middleCommand);
            now += 100;
            wheel.Tick();
            Assert.AreEqual(k + 1, wheel.revealed.Count(r => r), "revealed after " + (k + 1) * 0.5 + " s");
        }
        wheel.Tick();
        Assert.AreSame(wheel.closeCommand, wheel.middleCommand, "every reward shown: the wheel can close");
        wheel.OnListenerCommand(WheelScreen.CloseId, 0);
    }

    [Test]
    public void Wheel()
    {
        long now = 100000;
        GameClock.SetSource(() => now);
        try
        {
            GameHost.MarkMainThread();
            MessageDispatcher.ResetStatics();
            WheelScreen.ResetStatics();
            GameCanvas.popup = new PopupView();
            GameCanvas.currentScreen = null;
            GameSetup.player = new PlayerCharacter { id = 77 };
            connection.SetListener(MessageDispatcher.GetInstance());
            connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
            WheelScreen wheel = WheelScreen.GetInstance();
            var under = new WheelUnderScreen();
            wheel.Open(under, 7);
            Assert.AreSame(wheel, GameCanvas.currentScreen);

            Spin(wheel, 150, ref now, 3);
            Assert.AreSame(under, GameCanvas.currentScreen);
            Assert.AreEqual(new[] { 100, 5 }, new[] { GameSetup.player.Amounts[0], GameSetup.player.Amounts[2] });
            Assert.AreEqual(50, GameSetup.player.Experience);

            // One reward: the wheel still closes, and credits it once.
            wheel.Open(under, 7);
            Spin(wheel, 120, ref now, 1);
            Assert.AreEqual(110, GameSetup.player.Amounts[0]);
            wheel.OnListenerCommand(WheelScreen.CloseId, 0);
            Assert.AreEqual(110, GameSetup.player.Amounts[0], "a second close credits nothing");
            WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
        }
        finally
        {
            GameClock.SetSource(null);
        }
    }

    // A tap at a point of the race screen: a press, then a release on the
    // next frame.
    static void TapRace(RaceScreen race, int x, int y)
    {
        GameCanvas.pointerX = x;
        GameCanvas.pointerY = y;
        GameCanvas.pointerPressedNow = true;
        race.Update();
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerReleasedNow = true;
        race.Update();
        GameCanvas.pointerReleasedNow = false;
    }

    [Test]
    public void Race()
    {
        long now = 100000;
        GameClock.SetSource(() => now);
        try
        {
            GameHost.MarkMainThread();
            MessageDispatcher.ResetStatics();
            RaceScreen.ResetStatics();
            GameCanvas.popup = new PopupView();
            GameCanvas.currentScreen = null;
            GameCanvas.activeDialog = null;
            GameCanvas.fullScreenView = null;
            GameCanvas.world = new WorldController();
            WorldController.ObjectList.RemoveAllElements();
            GameSetup.player = new PlayerCharacter { id = 77 };
            GameSetup.player.Amounts[0] = 1000;
            connection.SetListener(MessageDispatcher.GetInstance());
            RunnerHandler.Install();
            connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
            RaceScreen race = RaceScreen.GetInstance();
            int s = ViewRoot.Scale;

            // The betting phase: the racers stand on the race map and the
            // first one is asked about (the double checks request 2 [11]).
            WaitFor(() => race.infoShown, "the first racer's information");
            Assert.AreSame(race, GameCanvas.currentScreen);
            Assert.AreEqual(RaceScreen.RaceMap - 1, WorldController.CurrentMapId);
            for (int i = 0; i < 6; i++)
                Assert.AreEqual(new[] { 20, 80 + 12 * i }, new[] { RaceScreen.Runners[i].X, RaceScreen.Runners[i].Y });
            Assert.AreEqual("Ace", race.infoName);
            Assert.AreEqual(20, race.spectators.Size(), "ten outfit models of each gender");

            // A tap on racer 3's slot shows it pressed for five ticks, then
            // asks for racer 13.
            int slotX = race.panelX + race.listBoxX + 6 * s + 5, slotY = race.panelY + race.listBoxY + 3 * s + 35 * s * 2 + 5;
            race.infoShown = false;
            TapRace(race, slotX, slotY);
            for (int k = 0; k < 4; k++)
                race.Tick();
            Assert.AreEqual(2, race.pressedRacer, "still pressed after four ticks");
            race.Tick();
            Assert.AreEqual(-1, race.pressedRacer);
            WaitFor(() => race.infoShown, "racer 13's information");
            Assert.AreEqual("Bolt", race.infoName);

            // A press that leaves its button sends nothing.
            int betX = race.panelX + race.listBoxX + race.listBoxWidth - 6 * s - 70 * s + 5;
            int betY = race.panelY + race.listBoxY + 3 * s + 35 * s + 5;
            GameCanvas.pointerX = betX;
            GameCanvas.pointerY = betY;
            GameCanvas.pointerPressedNow = true;
            race.Update();
            GameCanvas.pointerPressedNow = false;
            GameCanvas.pointerDown = true;
            GameCanvas.pointerX = 0;
            race.Update();
            GameCanvas.pointerDown = false;
            GameCanvas.pointerReleasedNow = true;
            race.Update();
            GameCanvas.pointerReleasedNow = false;
            for (int k = 0; k < 6; k++)
                race.Tick();
            Assert.IsFalse(race.pickerOpen, "a dropped press opens nothing");

            // The bet button of racer 12 opens the picker; amount 4 bets on it
            // and closes the picker before the answer.
            TapRace(race, betX, betY);
            for (int k = 0; k < 5; k++)
                race.Tick();
            Assert.IsTrue(race.pickerOpen);
            int amountX = race.pickerX + 7 * s + (5 * s + 70 * s) + 5;
            int amountY = race.pickerY + race.pickerHeight - 87 * s + 29 * s + 5;
            TapRace(race, amountX, amountY);
            for (int k = 0; k < 5; k++)
                race.Tick();
            Assert.IsFalse(race.pickerOpen, "closed before the confirmation");
            WaitFor(() => RaceScreen.Runners[1].Number == race.betAmounts[4], "the bet confirmed");
            Assert.AreEqual(1, race.followIndex);
            Assert.IsNull(GameCanvas.activeDialog, "the confirmation ends the waiting");

            // The menu's list: the popup stays after the waiting ends.
            race.OnListenerCommand(RaceScreen.MenuRequestId, 0);
            WaitFor(() => GameCanvas.activeDialog is ItemListPopup, "the race list");
            CollectionAssert.AreEqual(new[] { "first", "second" }, ((ItemListPopup)GameCanvas.activeDialog).names);
            GameCanvas.activeDialog = null;

            // The race starts 44 s in: every racer has covered 800 ticks of
            // its script (two segments of 500 ticks at speed 1 and 2).
            race.OnListenerCommand(RaceScreen.MenuRequestId, 0);
            WaitFor(() => !race.betting, "the race");
            foreach (RaceRunner runner in RaceScreen.Runners)
                Assert.AreEqual(new[] { 20 + 500 + 1000, 2 }, new[] { runner.X, (int)runner.Segment });
            Assert.AreSame(race.nextRacerCommand, race.rightCommand);

            // All finish before the result: the racers leave the map, and the
            // result shows on the first tick after it arrives.
            foreach (RaceRunner runner in RaceScreen.Runners)
                runner.Segment = (sbyte)runner.Speeds.Length;
            race.Tick();
            Assert.IsTrue(race.raceFinished);
            Assert.IsFalse(System.Linq.Enumerable.Contains(System.Linq.Enumerable.Cast<object>(WorldController.ObjectList), RaceScreen.Runners[0]));
            race.OnListenerCommand(RaceScreen.MenuRequestId, 0);
            WaitFor(() => RaceScreen.Result != null, "the result");
            Assert.IsNull(GameCanvas.fullScreenView);
            race.Tick();
            Assert.IsInstanceOf<RaceResultOverlay>(GameCanvas.fullScreenView);
            Assert.AreEqual(1000 + 400, GameSetup.player.Amounts[0]);
            Assert.IsNull(RaceScreen.Result);
            WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
        }
        finally
        {
            GameClock.SetSource(null);
        }
    }

    // The hall's way to a table through the room feature's handler, as the
    // dispatcher runs it.
    void ConnectTheRoomFeature()
    {
        GameCanvas.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = 77 };
        MessageDispatcher dispatcher = MessageDispatcher.GetInstance();
        dispatcher.featureHandler = RoomHandler.GetInstance();
        connection.SetListener(dispatcher);
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
    }

    [Test]
    public void Hall_rooms()
    {
        ConnectTheRoomFeature();
        GameSelectScreen.GetInstance().ChooseGame(0);
        WaitFor(() => GameCanvas.currentScreen != null && GameCanvas.currentScreen == RoomListScreen.Existing(), "the room list");
        Assert.AreEqual(5, RoomListScreen.GetInstance().Entries.Size(), "three rooms in two groups, each under its header");
        Assert.IsTrue(GameSelectScreen.LandscapeMode);
        Assert.AreEqual(-1, GameCanvas.busyState);
        RoomListScreen.GetInstance().OnCommandId(RoomListScreen.OpenId);
        WaitFor(() => GameCanvas.currentScreen != null && GameCanvas.currentScreen == TableListScreen.Existing(), "the table list");
        TableListScreen tables = TableListScreen.GetInstance();
        Assert.AreEqual(10, tables.Room);
        Assert.AreEqual(2, tables.Tables.Count);
        Assert.AreEqual(3, tables.Tables[0].low);
        Assert.AreEqual(2, tables.Tables[0].high);
        Assert.IsTrue(tables.Tables[1].flag1, "the second table is locked");
        tables.JoinSelected();
        WaitFor(() => ServerConnection.sender.Count == 0, "the last request to be written");
    }

    [Test]
    public void Table_join_ready()
    {
        ConnectTheRoomFeature();
        DiceTableScreen table = DiceTableScreen.GetInstance();
        RoomHandler.sceneView = table;
        FeatureServiceB.RequestJoinTable(10, 4, "");
        WaitFor(() => GameCanvas.currentScreen == table, "the table");
        Assert.IsTrue(ExtendedViewBase.IsCurrentTable(10, 4));
        Assert.AreEqual(1, ExtendedViewBase.OwnSeat);
        Assert.AreEqual(40, ExtendedViewBase.HostId);
        Assert.AreEqual(250, ExtendedViewBase.Bet);
        Assert.AreSame(ExtendedViewBase.ReadyCommand, table.middleCommand);
        table.OnCommandId(ExtendedViewBase.ReadyId);
        WaitFor(() => ExtendedViewBase.FindPlayer(77).ReadyFlag == 1, "the ready mark");
        Assert.IsNull(table.middleCommand, "the ready key hides a while");
        table.OnChatText("ready!");
        WaitFor(() => ServerConnection.sender.Count == 0, "the last request to be written");
    }
    [Test]
    public void Gem_duel()
    {
        long clock = 0;
        GameClock.SetSource(() => clock);
        try
        {
            SitAtTheHallTable(BoardGameHandler.GetInstance(), 2);
            GemDuelScreen duel = GemDuelScreen.GetInstance();
            duel.Show();
            WaitFor(() => ExtendedViewBase.GameRunning, "the deal");
            TickWhile(duel, () => duel.BoardSettling);
            Assert.AreSame(duel.SelectCommand, duel.ActionCommand, "my turn");
            clock += 1500;
            int c = duel.CellSize, x = duel.BoardX + 2 * c + c / 2, y = duel.BoardY + c + c / 2;
            GameCanvas.pressX = GameCanvas.pointerX = x;
            GameCanvas.pressY = GameCanvas.pointerY = y;
            GameCanvas.pointerPressedNow = GameCanvas.pointerDown = true;
            duel.Update();
            GameCanvas.pointerY = y - c / 2 - 1;
            duel.Update();
            GameCanvas.pointerDown = false;
            TickWhile(duel, () => duel.Swapping);
            WaitFor(() => duel.OwnMoveResolving, "the server's echo of my swap");
            WaitFor(() => GemDuelScreen.LifeChange(ExtendedViewBase.FindPlayer(40)) != 0, "the move's result");
            TickWhile(duel, () => duel.BoardSettling);
            Assert.AreEqual(-1, duel.TurnPlayerId, "no more lines: the turn is passed");
            WaitFor(() => duel.DuelOver, "the end of the duel");
            Assert.AreEqual(77, duel.WinnerId);
            WaitFor(() => ServerConnection.sender.Count == 0, "the last request to be written");
        }
        finally
        {
            GameClock.SetSource(null);
        }
    }

    [Test]
    public void Dice_round()
    {
        ConnectTheRoomFeature();
        GameMath.BuildTables();
        RoomHandler.GetInstance().gameHandler = TableGameHandler.GetInstance();
        ExtendedViewBase.Room = 10;
        ExtendedViewBase.Table = 4;
        ExtendedViewBase.SeatCount = 5;
        ExtendedViewBase.HostId = 40;
        ExtendedViewBase.Players = new ListWrapper();
        ExtendedViewBase.Players.AddElement(new PlayerCharacter { id = 40 });
        ExtendedViewBase.Players.AddElement(GameSetup.player);
        DiceTableScreen dice = DiceTableScreen.GetInstance();
        dice.Show();
        WaitFor(() => ExtendedViewBase.GameRunning, "the betting turn");
        dice.SelectedCell = 2;
        for (int i = 0; i < 3; i++)
            dice.OnCommandId(ExtendedViewBase.TurnId);
        dice.OnCommandId(DiceTableScreen.ConfirmId);
        WaitFor(() => dice.MovePhase, "my move turn");
        Assert.IsTrue(ExtendedViewBase.GameOver, "the bets are closed");
        dice.SelectedCell = 2;
        dice.OnTurnCommand();
        Assert.AreEqual(2, dice.MoveFrom);
        dice.SelectedCell = 5;
        dice.OnTurnCommand();
        WaitFor(() => dice.Payouts != null, "the results");
        Assert.AreEqual(120, GameSetup.player.GetShownAmount());
        WaitFor(() => ServerConnection.sender.Count == 0, "the last request to be written");
    }

    [Test]
    public void Shedding_round()
    {
        GameMath.BuildTables();
        SitAtTheHallTable(ThirteenCardHandler.GetInstance(), 4);
        SheddingTableScreen table = SheddingTableScreen.GetInstance();
        table.Show();
        WaitFor(() => table.Hand.Size() == 13, "the deal");
        Assert.IsTrue(table.MustPlayLowest);
        table.Reserved2 = 0;
        table.SetCursorSelected(true);
        table.PlaySelection();
        WaitFor(() => table.Hand.Size() == 12 && table.Reserved1 == 77, "my play and the other's pass");
        Assert.AreEqual(0, table.TrickCards.Size(), "a new trick");
        table.OnListenerCommand(SheddingTableScreen.PassConfirmId, 0);
        WaitFor(() => table.RevealedCards.Size() == 2 && GameSetup.player.GetShownAmount() == 200, "the end");
        Assert.IsTrue(ExtendedViewBase.GameOver);
        WaitFor(() => ServerConnection.sender.Count == 0, "the last request to be written");
    }

    [Test]
    public void Meld_round()
    {
        MeldTableScreen.ResetStatics();
        SitAtTheHallTable(CardGameHandler.GetInstance(), 4);
        MeldTableScreen table = MeldTableScreen.GetInstance();
        table.Show();
        WaitFor(() => ExtendedViewBase.GameRunning, "the deal");
        Assert.AreEqual(4, table.hand[0].state, "0 4 8 are grouped");
        table.DrawFromDeck();
        WaitFor(() => table.middleCommand == ExtendedViewBase.TurnCommand, "the drawn card");
        Assert.AreEqual(22, table.hand[9].code);
        for (int i = 0; i < MeldTableScreen.HandSlots; i++)
            table.hand[i].flagA = table.hand[i].code == 51;
        table.OnTurnCommand();
        WaitFor(() => table.roundOver && table.seatResults[1] == 0, "the lay-down and the results");
        Assert.AreEqual(51, table.discards[0][0].code);
        Assert.IsFalse(table.hand.Any(c => c.code == 51), "the discard left the hand");
        CollectionAssert.AreEqual(new[] { 5, 9, 1, -1, 24, 28, 32, -1 }, table.laidMelds[1].Take(8).ToArray());
        Assert.AreEqual(1, table.winnerSeat);
        CollectionAssert.AreEqual(new[] { 0, 4, 8, -1 }, table.revealedHands[0].Take(4).ToArray());
        WaitFor(() => ServerConnection.sender.Count == 0, "the last request to be written");
    }

    // The room feature connected, the game's handler installed and the own
    // player seated with player 40 at table 4 of room 10.
    void SitAtTheHallTable(FeatureHandler handler, int seats)
    {
        ConnectTheRoomFeature();
        RoomHandler.GetInstance().gameHandler = handler;
        ExtendedViewBase.Room = 10;
        ExtendedViewBase.Table = 4;
        ExtendedViewBase.SeatCount = seats;
        ExtendedViewBase.Players = new ListWrapper();
        ExtendedViewBase.Players.AddElement(GameSetup.player);
        ExtendedViewBase.Players.AddElement(new PlayerCharacter { id = 40 });
    }

    static void TickWhile(GemDuelScreen duel, Func<bool> condition)
    {
        for (int i = 0; i < 200 && condition(); i++)
            duel.Tick();
        Assert.IsFalse(condition(), "the board settles");
    }

    // A notice from the double, its confirm key, the picker's number and the
    // departure's leave request, each answered as the double expects.
    [Test]
    public void Views()
    {
        GameHost.MarkMainThread();
        MessageDispatcher.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameCanvas.fullScreenView = null;
        GameSetup.player = new PlayerCharacter { id = 5 };
        connection.SetListener(MessageDispatcher.GetInstance());
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        WaitFor(() => GameCanvas.fullScreenView is RichMessageOverlay, "the notice");
        var notice = (RichMessageOverlay)GameCanvas.fullScreenView;
        Assert.AreEqual("News", notice.title);
        Assert.AreEqual(0, notice.pictures.Size(), "a picture the notice did not send is left out");
        notice.middleCommand.action.Run();

        NumberPickerPopup picker = NumberPickerPopup.GetInstance();
        picker.ButtonSheet = new SpriteSheet(new GameImage { width = 65, height = 36 }, 65, 18);
        picker.Step();
        picker.Selected = 4;
        new NumberPickerConfirm().Run();

        ArrivalSequence.ResetStatics();
        ArrivalSequence.Anchor = new MapPoint(100, 0);
        var departure = new ArrivalSequence();
        departure.Start(ArrivalSequence.Departing);
        for (int i = 0; i < 300 && ArrivalSequence.Active; i++)
            departure.Update();
        Assert.IsFalse(ArrivalSequence.Active);
        WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
    }
}

// The top-up list and a server world map over the wire: the second tap on
// the selected request entry sends it; a tap on the map's only pin asks for the place.
public partial class ServerScenarioTests
{
    [Test]
    public void Payment()
    {
        GameHost.MarkMainThread();
        MessageDispatcher.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = 5 };
        connection.SetListener(MessageDispatcher.GetInstance());
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        WaitFor(() => GameCanvas.currentScreen is PaymentScreen, "the payment screen");
        PaymentScreen payment = PaymentScreen.GetInstance();
        Assert.AreEqual(1, payment.entries.Size(), "the unmarked entry is left out");
        // Row 0 is selected on opening: a tap on it runs it.
        payment.SelectItem(0, true);

        WaitFor(() => GameCanvas.currentScreen is WorldMapView, "the world map");
        WorldMapView map = WorldMapView.GetInstance();
        var place = (WorldMapPlace)map.places.ElementAt(0);
        Assert.AreEqual(new[] { 4, 2 }, new[] { place.column, place.row });
        // A screen to tap on: the map of 8 x 6 cells sits in its middle.
        GameCanvas.canvasWidth = 320;
        GameCanvas.canvasHeight = GameCanvas.viewHeight = 240;
        map.OnZoomChanged();
        WorldMapView.scrollX = WorldMapView.scrollY = 0;
        int x = map.originX + 4 * map.cellSize + map.cellSize / 2, y = map.originY + 2 * map.cellSize;
        foreach (bool press in new[] { true, false })
        {
            if (press)
            {
                GameCanvas.pressX = x;
                GameCanvas.pressY = y;
            }
            GameCanvas.pointerPressedNow = press;
            GameCanvas.pointerDown = press;
            GameCanvas.pointerReleasedNow = !press;
            GameCanvas.pointerX = x;
            GameCanvas.pointerY = y;
            map.Update();
        }
        WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written");
    }
}

// The screen under the wheel in the wheel scenario.
public class WheelUnderScreen : JournaledScreen
{
}

// The player's room over the wire: the tile set, the room with its doors
// and an unplaced item, a refused floor change, a move and a take-back.
public partial class ServerScenarioTests
{
    [Test]
    public void Room_edit()
    {
        GameHost.MarkMainThread();
        MessageDispatcher.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = 5 };
        MessageDispatcher.GetInstance().featureHandler = MarketHandler.GetInstance();
        RoomScreen screen = RoomScreen.GetInstance();
        RoomScreen.EntryOf = id => null;
        // The double's tile set is drawn for scale 1.
        ViewRoot.Scale = 1;
        connection.SetListener(MessageDispatcher.GetInstance());
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);
        WaitFor(() => screen.roomNumber == 1, "the room");
        Assert.AreEqual(10, RoomScreen.wallThreshold);
        Assert.AreEqual(new[] { 48, 3 * 24 - 30 }, new[] { screen.entrance.x, screen.entrance.y }, "between the doors");
        var item = (MapDecoration)screen.items.ElementAt(0);
        Assert.AreEqual(new[] { 0, 25 }, new[] { item.x, item.y }, "on the first free tile, a pixel lower below the wall");
        screen.RequestFloorOffers();
        WaitFor(() => screen.floorOffers != null, "the floor offers");

        screen.BeginFloor(2);
        Assert.IsTrue(screen.PaintFloor(1, 1));
        Assert.IsFalse(screen.PaintFloor(1, 0), "a floor value never goes onto a wall");
        Assert.IsTrue(screen.SendFloor(0));
        WaitFor(() => screen.savedTiles == null, "the refusal");
        Assert.AreEqual(1, WorldController.GroundTiles[5], "the refused change is put back");

        screen.SelectForMove(0);
        item.x += 24;
        Assert.IsTrue(screen.ConfirmMove());
        Assert.IsTrue(screen.TakeBack(item));
        WaitFor(() => screen.items.Size() == 0, "the item taken back");
        Assert.AreEqual(RoomScreen.FreeFloor, WorldController.TileCodes[5]);

        screen.OnListenerCommand(6, 0);
        WaitFor(() => screen.secondList != null && screen.secondList.Size() == 1, "the shelf row moved");
        Assert.AreEqual(new[] { 5, 4 }, new[] { ((ItemEntry)screen.firstList.ElementAt(0)).id,
                                                ((ItemEntry)screen.secondList.ElementAt(0)).id });
        Assert.AreEqual(new object[] { 7, (sbyte)1 }, new object[] { screen.listArgA, screen.listArgB });

        WaitFor(() => ListScreen.TabTitles != null && ListScreen.TabTitles[0] == "Shop", "the priced offers");
        var offer = (OfferListCommand)ListScreen.GetInstance().TabEntries[0].ElementAt(0);
        Assert.AreEqual(new object[] { 1200, "a vase", (short)4, (short)6, (short)8 },
                        new object[] { offer.price, offer.firstText, offer.firstId, offer.secondId, offer.thirdId });
        offer.action.Run();
        GameCanvas.popup.leftCommand.Execute();

        WaitFor(() => CallJournal.Entries().Contains("RoomScreen.OnKeyboardPrompt()"), "the text prompt");
        new ListTextAction().OnTextEntered("hi");
        FormOverlay form = screen.OpenForm();
        form.fields[0].SetText("a");
        form.fields[1].SetText("b");
        form.middleCommand.Execute();
        WorldController.TravelSavedX = WorldController.TravelSavedY = 0;
        screen.RequestLeave();
        WaitFor(() => ServerConnection.sender.Count == 0, "the requests sent");
    }
}
