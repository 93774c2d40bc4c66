// The request service's frames, the connection events and the feature
// switch on the real engine, and the account's secret file.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class RequestEventTests : GameFixture
{
    const string Password = "s3cr3t-pw";

    [SetUp]
    public void Prepare()
    {
        ServerConnection.sender.Clear();
        MessageDispatcher.ResetStatics();
        MapScreen.ResetStatics();
        GameCanvas.popup = new PopupView();
        GameCanvas.world = new WorldController();
        GameSetup.player = new PlayerCharacter();
        ConnectionEventHandler.keepWaiting = false;
        WorldController.PendingTravelA = -1;
        CatalogueManagerB.pendingValue = -1;
        HubScreen.data = null;
    }

    [TearDown]
    public void Forget()
    {
        ServerConnection.sender.Clear();
    }

    static string Hex(sbyte[] bytes)
    {
        return string.Concat((bytes ?? new sbyte[0]).Select(b => ((byte)b).ToString("X2")));
    }

    static string Utf(string text)
    {
        byte[] bytes = System.Text.Encoding.UTF8.GetBytes(text);
        return bytes.Length.ToString("X4") + string.Concat(bytes.Select(b => b.ToString("X2")));
    }

    public class Vector
    {
        public string name;
        public Action<RequestService> request;
        public int command;
        public string payload;
        public override string ToString() { return name; }
    }

    static Vector V(string name, Action<RequestService> request, int command, string payload)
    {
        return new Vector { name = name, request = request, command = command, payload = payload };
    }

    static IEnumerable<Vector> Vectors()
    {
        yield return V("-92(-1) is empty", s => s.RequestMinus92(-1), -92, "");
        yield return V("-92(4)", s => s.RequestMinus92(4), -92, "04");
        yield return V("-88 writes the byte first", s => s.RequestMinus88("ab", 3), -88, "03" + Utf("ab"));
        yield return V("-88 pair", s => s.RequestMinus88Pair("a", "b"), -88, "01" + Utf("a") + Utf("b"));
        yield return V("low byte of 300", s => s.RequestMinus106(300), -106, "2C");
        yield return V("-55 without text", s => s.RequestMinus55(1, null), -55, "01" + "0000");
        yield return V("-35 without items", s => { GameSetup.player.Gender = 2; s.RequestMinus35(); }, -35, "0200");
        yield return V("-35 with items", s => {
            GameSetup.player.items.AddElement(new ItemEntry(258));
            s.RequestMinus35();
        }, -35, "00010102");
        yield return V("-107", s => s.RequestMinus107(1, 258), -107, "010102");
        yield return V("-95 from the region pick", s => {
            MapScreen.regionChoice = 3;
            MapScreen.regionSpotKind = 4;
            s.RequestMinus95(5);
        }, -95, "03040005");
        yield return V("-81", s => s.RequestMinus81(1, 2, 3, 4), -81, "00000001" + "02" + "0003" + "04");
        yield return V("-59", s => s.RequestMinus59(7, 1, 2), -59, "00000007" + "01" + "02");
        yield return V("-52", s => s.RequestMinus52(9), -52, "00000009");
        yield return V("-25", s => s.RequestMinus25("a", "b", "c"), -25, Utf("a") + Utf("b") + Utf("c") + "00");
        yield return V("-12 is empty", s => s.RequestMinus12(), -12, "");
        yield return V("-2 login", s => s.RequestMinus2("ann", Password), -2,
                       Utf("ann") + Utf(Password) + Utf(RequestService.ClientIdentifier));
        yield return V("-1", s => s.RequestMinus1(265), -1, "09");
        yield return V("5", s => s.Request5(2, 3), 5, "02" + "00000003");
        yield return V("19", s => s.Request19(1, 2, 3), 19, "0102" + "00000003");
        yield return V("34", s => s.Request34(-1), 34, "FFFFFFFF");
    }

    [TestCaseSource("Vectors")]
    public void RequestBytes(Vector vector)
    {
        vector.request(RequestService.GetInstance());
        Message sent = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(vector.command, sent.command);
        Assert.AreEqual(vector.payload, Hex(sent.GetPayload()));
    }

    [Test]
    public void ATextThatCannotBeWrittenDropsTheRequest()
    {
        TestLog.Begin();
        RequestService.GetInstance().RequestMinus91(new string('x', 40000));
        Assert.AreEqual(0, ServerConnection.sender.Count);
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("32767")), string.Join("\n", TestLog.Messages()));
    }

    [Test]
    public void TheHelloDescribesTheClient()
    {
        GameSetup.gameState = 8;
        GameCanvas.canvasWidth = 640;
        GameCanvas.viewHeight = 400;
        ViewRoot.Scale = 2;
        RequestService.GetInstance().SendClientHello();
        Message[] sent = ServerConnection.sender.Snapshot();
        CollectionAssert.AreEqual(new sbyte[] { -1, -17, -79, -86 }, sent.Select(m => m.command).ToArray());
        Assert.AreEqual("08", Hex(sent[0].GetPayload()));
        Assert.AreEqual(((byte)GameSetup.providerCode).ToString("X2") + "00002710" + Utf(RequestService.ClientText) + "00002710" + "00000280" + "00000190" + "01" +
                            "01" + Utf(RequestService.ClientIdentifier),
                        Hex(sent[1].GetPayload()));
        Assert.AreEqual(Utf(GameSetup.agentText), Hex(sent[2].GetPayload()));
        StringAssert.StartsWith("02" + ((byte)GameSetup.channelCode).ToString("X2"), Hex(sent[3].GetPayload()));
    }

    // ---- connection events

    [Test]
    public void TwoFailuresOfferARetryOnlyOnce()
    {
        var handler = new ConnectionEventHandler();
        handler.OnConnectFailed();
        handler.OnConnectFailed();
        CollectionAssert.AreEqual(
            new[] {
                "PopupView.ShowTwo(\"" + TextTables.connectFailedText + "\", \"Retry\", \"Back\")",
                "PopupView.ShowOne(\"" + TextTables.connectFailedAgainText + "\", \"OK\")",
            },
            CallJournal.Entries());
    }

    [Test]
    public void AFailureOnTheEntryScreenShowsNothingButCounts()
    {
        var handler = new ConnectionEventHandler();
        LoginView.GetInstance().Show();
        CallJournal.Clear();
        handler.OnConnectFailed();
        Assert.IsEmpty(CallJournal.Entries());
        Assert.IsTrue(handler.failureShown);
    }

    // A text message to a server-chosen number asks first, showing the
    // number; a number that is not digits (with an optional '+') asks nothing.
    [Test]
    public void ServerChosenTextMessagesShowTheirNumberOrAreRefused()
    {
        var handler = new ConnectionEventHandler();
        var cases = new[] {
            new { number = "+4412345", shown = true },
            new { number = "12345678901234567890", shown = true },
            new { number = "123456789012345678901", shown = false },
            new { number = "12;rm", shown = false },
            new { number = "", shown = false },
            new { number = (string)null, shown = false },
        };
        foreach (var c in cases)
        {
            CallJournal.Clear();
            handler.AskConfirmRequest("Send?", c.number, "body");
            string[] popups = CallJournal.Entries().Where(e => e.StartsWith("PopupView.Show")).ToArray();
            if (c.shown)
            {
                Assert.AreEqual(1, popups.Length, c.number);
                StringAssert.StartsWith("PopupView.ShowTwo(\"Send? (" + c.number + ")\"", popups[0]);
            }
            else
                Assert.IsEmpty(popups, c.number ?? "null");
        }
    }

    // A failure reported on a connection thread waits for the main thread;
    // the host's frame runs it before the frame's messages.
    [Test]
    public void ConnectionEventsRunBeforeTheFramesMessages()
    {
        AddScript<GameHost>();
        TestHost.RunFrames(1);
        GameCanvas.popup = new PopupView();
        GameCanvas.currentScreen = null;
        MessageDispatcher dispatcher = MessageDispatcher.GetInstance();
        ServerConnection.listener = dispatcher;
        var thread = new Thread(dispatcher.OnConnectFailed);
        thread.Start();
        thread.Join();
        Assert.AreEqual(1, dispatcher.PendingStepCount);
        lock (ServerConnection.receivedList)
            ServerConnection.receivedList.Add(new Message(-9, new sbyte[] { 0, 1, 0x41 }));
        CallJournal.Clear();
        Assert.IsEmpty(CallJournal.Entries().Where(e => e.StartsWith("PopupView")));

        TestHost.RunFrames(1);
        string[] popups = CallJournal.Entries().Where(e => e.StartsWith("PopupView.Show")).ToArray();
        Assert.AreEqual(2, popups.Length, string.Join("\n", CallJournal.Entries()));
        StringAssert.StartsWith("PopupView.ShowTwo(\"" + TextTables.connectFailedText, popups[0]);
        Assert.AreEqual("PopupView.ShowOne(\"A\", \"OK\")", popups[1]);
        ServerConnection.listener = null;
    }

    [Test]
    public void ReturnToStartLeavesForTheEntryScreen()
    {
        GameSetup.gameState = 9;
        GameCanvas.currentScreen = MapScreen.GetInstance();
        GameCanvas.fullScreenView = new RichMessageOverlay();
        GameCanvas.connectionObjects.Add(new object());
        WorldController.TileSize = 16;
        ConnectionEventHandler.ReturnToStart();
        Assert.AreEqual(8, GameSetup.gameState);
        Assert.IsNull(GameCanvas.fullScreenView);
        Assert.IsEmpty(GameCanvas.connectionObjects);
        Assert.AreEqual(24, WorldController.TileSize);
        Assert.AreEqual(TextTables.sessionEndedText, GameCanvas.toastText);
        Assert.AreEqual(100, GameCanvas.toastCountdown);
        Assert.IsInstanceOf<ResetToEntryAction>(GameCanvas.deferredActions.Single());

        GameCanvas.deferredActions.Clear();
        LoginView.GetInstance().Show();
        ConnectionEventHandler.ReturnToStart();
        Assert.IsEmpty(GameCanvas.deferredActions, "already on the entry screen");
    }

    [Test]
    public void LogOutEndsTheSessionUnlessTheAccountScreenIsCurrent()
    {
        GameSetup.player.Id = 77;
        GameCanvas.currentScreen = MapScreen.GetInstance();
        MapCamera.Y = MapCamera.TargetY = 40;
        new LogOutAction().Run();
        Assert.AreSame(LoginView.Existing(), GameCanvas.currentScreen);
        Assert.AreNotEqual(77, GameSetup.player.Id, "the session's player is dropped");

        CharacterCreateScreen.GetInstance().Show();
        GameSetup.player.Id = 78;
        MapCamera.Y = 40;
        new LogOutAction().Run();
        Assert.AreSame(CharacterCreateScreen.Existing(), GameCanvas.currentScreen);
        Assert.AreEqual(78, GameSetup.player.Id);
        Assert.AreEqual(40f, MapCamera.Y);
    }

    // ---- feature switch

    public class Switch
    {
        public string name;
        public sbyte feature;
        public FeatureHandler installed;
        public int stateBefore;
        public Action setup;
        public string[] journal;
        public Type handlerAfter;
        public Func<string> sent = () => "";
        public override string ToString() { return name; }
    }

    static Switch S(string name, int feature, Type handlerAfter, params string[] journal)
    {
        return new Switch {
            name = name, feature = (sbyte)feature, installed = WorldHandler.GetInstance(), journal = journal,
            handlerAfter = handlerAfter
        };
    }

    const string Waiting = "PopupView.ShowNone(\"Please wait\")";

    static IEnumerable<Switch> Switches()
    {
        var s = S("10 without a handler", 10, null);
        s.installed = null;
        yield return s;
        yield return S("5 does nothing", 5, typeof(WorldHandler));
        s = S("3 rooms with no game chosen", 3, typeof(RoomHandler), "RoomHandler.Install()",
              "MapScreen.RequestTableGame()");
        s.setup = () => MapScreen.pendingGameChoice = -1;
        yield return s;
        // The hall's third entry is the gem duel: its rooms are asked for.
        s = S("3 rooms of the chosen game", 3, typeof(RoomHandler), "RoomHandler.Install()",
              "MapScreen.RequestTableGame()");
        s.setup = () => MapScreen.pendingGameChoice = 2;
        s.sent = () => "61:15";
        yield return s;
        s = S("8 catalogue with a pending scene", 8, typeof(CatalogueHandler),
              "PopupView.ShowNone(\"Please wait\")", "PlayerCharacter.SetStep(4)",
              "MapScreen.ContinueStart()");
        s.setup = () => {
            MapScreen.pendingRequest = 4;
            MapScreen.pendingScene = 0;
        };
        s.sent = () => "-99:04";
        yield return s;
        s = S("9 back to the world", 9, typeof(WorldHandler), "MapScreen.ReturnToWorld()", Waiting);
        s.setup = () => WorldController.CurrentMapId = 4;
        s.sent = () => "50:04FF00000000";
        yield return s;
        s = S("9 from the tables", 9, typeof(WorldHandler), Waiting);
        s.stateBefore = 3;
        s.sent = () => "50:FFFF00000000";
        yield return s;
        s = S("9 to a pending map", 9, typeof(WorldHandler), Waiting, Waiting);
        s.setup = () => MapScreen.pendingMap = 7;
        s.sent = () => "50:07FF00000000";
        yield return s;
        s = S("9 during a transfer", 9, typeof(WorldHandler));
        s.setup = () => WorldController.PendingTravelA = 3;
        yield return s;
        s = S("10 hub", 10, typeof(HubHandler), Waiting);
        s.sent = () => "51: 60: 50:190000000000 61:00000000";
        yield return s;
        s = S("11 market", 11, typeof(MarketHandler), Waiting);
        s.sent = () => "50:150000000000";
        yield return s;
        s = S("12 runner", 12, typeof(RunnerHandler), Waiting);
        s.sent = () => "1:";
        yield return s;
    }

    [TestCaseSource("Switches")]
    public void SwitchFeature(Switch row)
    {
        MessageDispatcher dispatcher = MessageDispatcher.GetInstance();
        dispatcher.featureHandler = row.installed;
        GameSetup.gameState = row.stateBefore;
        ConnectionEventHandler.keepWaiting = true;
        if (row.setup != null)
            row.setup();
        CallJournal.Clear();

        dispatcher.eventHandler.SwitchFeature(row.feature);

        CollectionAssert.AreEqual(row.journal, CallJournal.Entries(), string.Join("\n", CallJournal.Entries()));
        Assert.AreEqual(row.feature, GameSetup.gameState);
        if (row.handlerAfter == null)
            Assert.IsNull(dispatcher.featureHandler);
        else
            Assert.IsInstanceOf(row.handlerAfter, dispatcher.featureHandler);
        Assert.AreEqual(row.stateBefore == 9, !ConnectionEventHandler.keepWaiting);
        string sent = string.Join(" ", ServerConnection.sender.Snapshot().Select(m => m.command + ":" + Hex(m.GetPayload())));
        Assert.AreEqual(row.sent(), sent);
    }

    [Test]
    public void ResultsAskOrTell()
    {
        var handler = new ConnectionEventHandler();
        handler.ShowResultA(0, "sure?");
        handler.ShowResultA(3, "done");
        CollectionAssert.AreEqual(
            new[] { "PopupView.ShowTwo(\"sure?\", \"Yes\", none)", "PopupView.ShowOne(\"done\", \"OK\")" },
            CallJournal.Entries());
    }

    // ---- the password

    [Test]
    public void ThePasswordIsNeverLogged()
    {
        TestLog.Begin();
        GameCanvas.world = new WorldController();
        RequestService.GetInstance().RequestMinus2("ann", Password);
        MessageDispatcher dispatcher = MessageDispatcher.GetInstance();
        var text = new List<sbyte>();
        foreach (string t in new[] { "ann", Password })
        {
            byte[] b = System.Text.Encoding.UTF8.GetBytes(t);
            text.Add(0);
            text.Add((sbyte)b.Length);
            text.AddRange(b.Select(x => (sbyte)x));
        }
        dispatcher.OnMessage(new Message(-12, text.ToArray()));
        dispatcher.OnMessage(new Message(-30, text.ToArray()));
        dispatcher.OnMessage(new Message(-62, text.Skip(5).ToArray()));
        string[] lines = TestLog.Messages();
        Assert.IsTrue(lines.Any(l => l.Contains("login of ann")), string.Join("\n", lines));
        Assert.IsFalse(lines.Any(l => l.Contains(Password)), string.Join("\n", lines));
        Assert.IsFalse(CallJournal.Entries().Any(l => l.Contains(Password)));
        Assert.IsFalse(ServerConnection.trafficText.Contains(Password));
    }

    [Test]
    public void ThePasswordIsKeptInAFileOnlyTheUserReads()
    {
        string reference = AccountSecret.Save(Password);
        Assert.AreEqual(AccountSecret.FileName, reference);
        string path = System.IO.Path.Combine(Application.persistentDataPath, reference);
        var stat = System.Diagnostics.Process.Start(new System.Diagnostics.ProcessStartInfo("stat", "-c %a \"" + path + "\"") {
            RedirectStandardOutput = true, UseShellExecute = false
        });
        string mode = stat.StandardOutput.ReadToEnd().Trim();
        stat.WaitForExit();
        Assert.AreEqual("600", mode);
        Assert.AreEqual(Password, AccountSecret.Load(reference));
        Assert.IsNull(AccountSecret.Load("../" + reference), "a reference is a file name, never a path");
        AccountSecret.Delete();
        Assert.IsNull(AccountSecret.Load(reference));
    }

    [Test]
    public void TheAccountRecordNamesTheSecretInsteadOfHoldingIt()
    {
        sbyte[] record = AccountRecord.Encode("ann", Password, 2);
        string bytes = System.Text.Encoding.UTF8.GetString(record.Select(b => (byte)b).ToArray());
        StringAssert.DoesNotContain(Password, bytes);
        StringAssert.Contains(AccountSecret.FileName, bytes);
        string name = null, password = null;
        sbyte setting = 0;
        Assert.IsTrue(AccountRecord.Decode(record, ref name, ref password, ref setting));
        Assert.AreEqual("ann", name);
        Assert.AreEqual(Password, password);
        Assert.AreEqual(2, setting);

        TestLog.Begin();
        name = "kept";
        Assert.IsFalse(AccountRecord.Decode(record.Take(record.Length - 1).ToArray(), ref name, ref password, ref setting));
        Assert.AreEqual("kept", name);
        AccountSecret.Delete();
    }

    [Test]
    public void TheConnectionsOwnTimeOutsOutlastTheCanvas()
    {
        long canvasMillis = (GameCanvas.ConnectTimeoutSeconds + 1) * 1000;
        Assert.Greater(ServerConnection.connectTimeoutMillis, canvasMillis);
        Assert.Greater(ServerConnection.keyReplyTimeoutMillis, canvasMillis);
    }
}
