// The way in on the real engine: the device hash, the server list's parse
// table and addresses, the row search, the login record's protected
// passwords (and an older plain record), and the login view's start menu
// and registration checks.
using System;
using System.IO;
using System.Linq;
using KavraEngine;
using NUnit.Framework;

[TestFixture]
public class GameLoginTests : GameFixture
{
    string[][][] names, hosts;
    int[][][] ports;
    string[][] addresses;

    [SetUp]
    public void KeepTables()
    {
        names = GameSetup.serverNames;
        hosts = GameSetup.serverHosts;
        ports = GameSetup.serverPorts;
        addresses = GameSetup.serverListAddresses;
        RecordStore.DeleteAll();
        ServerConnection.sender.Clear();
    }

    [TearDown]
    public void RestoreTables()
    {
        GameSetup.serverNames = names;
        GameSetup.serverHosts = hosts;
        GameSetup.serverPorts = ports;
        GameSetup.serverListAddresses = addresses;
        RecordStore.DeleteAll();
    }

    static string Hex(sbyte[] bytes) { return string.Concat(bytes.Select(b => ((byte)b).ToString("X2")).ToArray()); }

    [Test]
    public void TheDeviceHashGoesFirstThenTheLoginWithTheNameLowerCased()
    {
        Assert.AreEqual(96354, GameMath.TextHash("abc"));
        Assert.AreEqual(0, GameMath.TextHash(""));
        MakeCanvas(480, 320);
        LoginView login = LoginView.GetInstance();
        login.deviceTag = "abc";
        login.nameField.SetText("Ann");
        login.passwordField.SetText("PassWord");
        LoginView.listMode = false;
        login.SendLogin();
        // After the connection's own hello messages.
        Message[] sent = ServerConnection.sender.Snapshot().Where(m => m.command == -52 || m.command == -2).ToArray();
        Assert.AreEqual(new sbyte[] { -52, -2 }, sent.Select(m => m.command).ToArray());
        Assert.AreEqual("00017862", Hex(sent[0].GetPayload()));
        Assert.AreEqual("0003616E6E" + "000850617373576F7264", Hex(sent[1].GetPayload()).Substring(0, 30),
                        "name lower-cased, password as typed");
    }

    // text -> port of the first server, or -1 for a refused list
    [TestCase("x*G\r\nS1:127.0.0.1:4000\r\n", 4000)]
    [TestCase("x*G\nS1:127.0.0.1:4000\n", 4000)]
    [TestCase("anything at all*G\nS1:game.example.net:1\n", 1)]
    [TestCase("no star at all\nS1:127.0.0.1:4000\n", -1)]
    [TestCase("x*G without a line end", -1)]
    [TestCase("x*G\nS1:127.0.0.1\n", -1)]
    [TestCase("x*G\nS1:127.0.0.1:0\n", -1)]
    [TestCase("x*G\nS1:127.0.0.1:65536\n", -1)]
    [TestCase("x*G\nS1:127.0.0.1:+80\n", -1)]
    [TestCase("x*G\nS1:bad host!:80\n", -1)]
    [TestCase("x*G\nS1::80\n", -1)]
    public void TheServerListParseTable(string text, int port)
    {
        ServerList list;
        string error;
        bool good = ServerList.TryParse(text, out list, out error);
        Assert.AreEqual(port > 0, good, error);
        if (good)
        {
            Assert.AreEqual(port, list.ports[0][0]);
            Assert.AreEqual(new[] { "G", "S1" }, list.names[0]);
        }
    }

    [Test]
    public void AGroupOfATitleAloneHasNoServersAndTheRowSearchSkipsTitles()
    {
        ServerList list;
        string error;
        Assert.IsTrue(ServerList.TryParse("x*Empty\n*G2\nA:h.net:1\n", out list, out error), error);
        Assert.AreEqual(new[] { "Empty" }, list.names[0]);
        Assert.AreEqual(0, list.hosts[0].Length);

        GameSetup.serverNames = new[] {
            new[] { new[] { "G0", "a", "b", "c", "d", "e", "f", "g" }, new[] { "G1", "h", "i", "j" } }, null };
        OptionsDialog.Options[4] = 0;
        // row -> group, server (-1: no server chosen)
        int[][] table = { new[] { 1, 0, 0 }, new[] { 7, 0, 6 }, new[] { 8, 0, -1 }, new[] { 9, 1, 0 },
                          new[] { 11, 1, 2 }, new[] { 0, 0, -1 } };
        foreach (int[] row in table)
        {
            ServerChoiceScreen.chosenServer = -1;
            bool server = ServerChoiceScreen.FindRow(row[0]);
            Assert.AreEqual(row[2] >= 0, server, "row " + row[0]);
            Assert.AreEqual(row[1], ServerChoiceScreen.chosenGroup, "row " + row[0]);
            if (server)
                Assert.AreEqual(row[2], ServerChoiceScreen.chosenServer, "row " + row[0]);
        }
    }

    [Test]
    public void ListsComeOverHttpsOrFromThisMachineAndABadListTriesTheNextAddress()
    {
        foreach (string ok in new[] { "https://list.kavra.net/a.txt", "http://127.0.0.1:8080/l", "http://localhost/l" })
            Assert.IsTrue(ServerChoiceScreen.IsAllowedAddress(ok), ok);
        foreach (string no in new[] { "http://list.kavra.net/a.txt", "ftp://127.0.0.1/l", "", null, "not a url" })
            Assert.IsFalse(ServerChoiceScreen.IsAllowedAddress(no), no ?? "null");

        MakeCanvas(480, 320);
        GameSetup.serverListAddresses = new[] { new[] { "http://127.0.0.1:9/a", "http://127.0.0.1:9/b" }, new string[0] };
        OptionsDialog.Options[4] = 0;
        ServerChoiceScreen screen = ServerChoiceScreen.GetInstance();
        string[][][] before = GameSetup.serverNames;
        screen.OnTextResult("a list without a star");
        Assert.AreEqual(1, screen.addressIndex, "the next address");
        Assert.AreSame(before, GameSetup.serverNames, "the tables stay");
        screen.OnTextResult("");
        Assert.AreEqual(0, screen.addressIndex, "none left: the message, and from the start next time");
        screen.OnTextResult("x*G\r\nS1:127.0.0.1:4000\r\n");
        Assert.AreEqual(4000, GameSetup.serverPorts[0][0][0]);
        Assert.AreEqual("127.0.0.1", GameSetup.serverHosts[0][0][0]);
        Assert.IsNull(GameSetup.serverNames[1], "only the language's entry is filled");
        Assert.AreSame(screen, GameCanvas.currentScreen);
    }

    // ---- the login record

    const string Secret = "s3cr3t-pw";

    static bool HoldsSecret(sbyte[] bytes)
    {
        string hex = Hex(bytes);
        string text = new string(bytes.Select(b => (char)(byte)b).ToArray());
        string secretHex = Hex(GameText.Utf8.GetBytes(Secret).Select(b => (sbyte)b).ToArray());
        return text.Contains(Secret) || hex.Contains(secretHex);
    }

    [Test]
    public void PasswordsAreStoredProtectedAndNeverReachThePreferencesFile()
    {
        MakeCanvas(480, 320);
        LoginView login = LoginView.GetInstance();
        login.nameField.SetText("ann");
        login.passwordField.SetText(Secret);
        login.serverPassword = Secret + "2";
        login.SaveSettings();
        PlayerPrefs.Save();
        sbyte[] stored = RecordStore.LoadRecord(LoginView.RecordName);
        Assert.IsFalse(HoldsSecret(stored), "the record");
        string library = Path.Combine(Directory.GetParent(Application.persistentDataPath).FullName, "Library");
        foreach (string file in Directory.GetFiles(library, "*", SearchOption.AllDirectories))
        {
            byte[] content = File.ReadAllBytes(file);
            Assert.IsFalse(HoldsSecret(content.Select(b => (sbyte)b).ToArray()), file);
            Assert.IsFalse(GameText.Utf8.GetString(content).ToUpperInvariant().Contains(
                               Hex(GameText.Utf8.GetBytes(Secret).Select(b => (sbyte)b).ToArray())), file);
        }

        LoginView.ResetStatics();
        LoginView again = LoginView.GetInstance();
        again.LoadRecord();
        Assert.AreEqual("ann", again.nameField.GetText());
        Assert.AreEqual(Secret, again.passwordField.GetText());
        Assert.AreEqual(Secret + "2", again.serverPassword);
    }

    [Test]
    public void AnOlderPlainRecordIsReadAndWrittenProtectedAndRememberOffKeepsNoName()
    {
        var w = new ByteWriter();
        w.WriteUTF(LoginView.RecordVersion);
        w.WriteByte(0);
        w.WriteUTF("tag");
        w.WriteBoolean(true);
        w.WriteUTF("");
        w.WriteUTF("");
        w.WriteUTF("bo");
        w.WriteUTF(Secret);
        w.WriteInt(0);
        w.WriteBoolean(true);
        w.WriteByte(3);
        w.WriteBoolean(false);
        RecordStore.SaveRecord(LoginView.RecordName, w.ToByteArray());
        LoginView login = LoginView.GetInstance();
        login.LoadRecord();
        Assert.AreEqual(Secret, login.passwordField.GetText());
        Assert.AreEqual(3, ServerChoiceScreen.selectedRow);
        login.SaveSettings();
        Assert.IsFalse(HoldsSecret(RecordStore.LoadRecord(LoginView.RecordName)), "migrated");

        login.ToggleRemember();
        login.SaveSettings();
        LoginView.ResetStatics();
        LoginView fresh = LoginView.GetInstance();
        fresh.nameField.SetText("kept");
        fresh.LoadRecord();
        Assert.AreEqual("kept", fresh.nameField.GetText(), "no name stored: the field stays");

        // A record cut short changes nothing.
        sbyte[] bytes = RecordStore.LoadRecord(LoginView.RecordName);
        RecordStore.SaveRecord(LoginView.RecordName, bytes.Take(5).ToArray());
        fresh.deviceTag = "mine";
        fresh.LoadRecord();
        Assert.AreEqual("mine", fresh.deviceTag);
    }

    [Test]
    public void AVersionChangeResetsOnlyTheCatalogueRecords()
    {
        RecordStore.SaveRecord(CatalogueManagerA.versionsRecord, new sbyte[] { 1 });
        RecordStore.SaveRecord(CatalogueManagerA.accountRecord, new sbyte[] { 2 });
        LoginView login = LoginView.GetInstance();
        login.deviceTag = "dev";
        login.SaveSettings();
        var stored = RecordStore.LoadRecord(LoginView.RecordName).ToList();
        // An older version text of the same length.
        stored[2 + LoginView.RecordVersion.Length - 1] = (sbyte)'1';
        RecordStore.SaveRecord(LoginView.RecordName, stored.ToArray());
        LoginView.ResetStatics();
        login = LoginView.GetInstance();
        login.LoadRecord();
        Assert.IsNull(RecordStore.LoadRecord(CatalogueManagerA.versionsRecord), "the catalogue is reset");
        Assert.IsNotNull(RecordStore.LoadRecord(CatalogueManagerA.accountRecord), "the account stays");
        Assert.AreEqual("dev", login.deviceTag, "the device tag stays");
    }

    // ---- the start menu and the registration form

    [Test]
    public void TheStartMenuWrapsAndRegistrationChecksItsFields()
    {
        MakeCanvas(480, 320);
        LoginView login = LoginView.GetInstance();
        login.Show();
        Assert.AreEqual(2, login.entries.Length, "no account: quick play and another account");
        GameCanvas.keyPressed[2] = true;
        login.Update();
        Assert.AreEqual(1, login.selection, "up from none wraps to the last");
        GameCanvas.keyPressed[8] = true;
        login.Update();
        Assert.AreEqual(0, login.selection, "down from the last wraps to the first");

        login.nameField.SetText("Ann");
        login.passwordField.SetText("Pw");
        login.confirmField.SetText("pw");
        login.registering = true;
        CallJournal.Clear();
        login.SubmitRegistration();
        Assert.Contains("PopupView.ShowOne(\"" + TextTables.passwordsDifferText + "\", \"OK\")", CallJournal.Entries());
        Assert.AreEqual(0, ServerConnection.sender.Count);
        login.confirmField.SetText("Pw");
        login.SubmitRegistration();
        Assert.Contains("PopupView.ShowTwo(\"" + TextTables.noExtraQuestion + "\", \"" + TextTables.confirmCaption + "\", \"" +
                        TextTables.cancelCaption + "\")", CallJournal.Entries(), "no extra text: a question first");
        login.SendRegistration();
        Message sent = ServerConnection.sender.Snapshot().Last();
        Assert.AreEqual(-25, sent.command);
        StringAssert.StartsWith("0003616E6E" + "00027077", Hex(sent.GetPayload()), "name and password lower-cased");
        Assert.AreEqual("Pw", login.lastRegisteredPassword);
    }

    // ---- the login form

    [Test]
    public void TheFormsKeysStayOnItsPanelWhenTheKeyboardShrinksTheView()
    {
        MakeCanvas(480, 320);
        LoginView login = LoginView.GetInstance();
        login.Show();
        new OpenLoginFormAction().Run();
        foreach (int height in new[] { 320, 150, 320 })
        {
            login.SetHeight(height);
            int bottom = login.panelY + login.panelHeight;
            Assert.AreSame(login.loginCommand, login.middleCommand, "height " + height);
            Assert.AreEqual(bottom - ViewRoot.SoftKeyHeight / 2, login.middleCommand.y, "Log in, height " + height);
            Assert.AreEqual(LoginView.BackToMenuId, login.rightCommand.id);
            Assert.AreEqual(bottom - WidgetPanel.ButtonHeight / 2, login.rightCommand.y, "Back, height " + height);
        }
        login.OnCommandId(LoginView.BackToMenuId);
        login.SetHeight(150);
        Assert.IsNull(login.middleCommand, "the menu shows no form keys");
        Assert.IsNull(login.rightCommand);
    }

    [Test]
    public void LeavingTheFormLeavesNoPasswordInTheKeyboard()
    {
        MakeCanvas(480, 320);
        LoginView login = LoginView.GetInstance();
        login.Show();
        new OpenLoginFormAction().Run();
        GameHost.keyboardPlatform = Application.platform;
        try
        {
            foreach (sbyte leave in new[] { (sbyte)1, LoginView.BackToMenuId })
            {
                new OpenLoginFormAction().Run();
                login.passwordField.SetFocus(true);
                Assert.IsNotNull(KeyboardInput.keyboard);
                KeyboardInput.keyboard.active = true;
                KeyboardInput.keyboard.text = "hunter2";
                login.passwordField.SyncWithKeyboard();
                Assert.AreEqual("hunter2", login.passwordField.GetText());
                login.OnCommandId(leave);
                Assert.IsTrue(LoginView.listMode, "left by " + leave);
                Assert.AreEqual("", KeyboardInput.keyboard.text, "left by " + leave);
                Assert.IsNull(TextField.Focus);
                Assert.IsNull(KeyboardInput.receiver);
                Assert.AreEqual("hunter2", login.passwordField.GetText(), "the form keeps what was typed");
            }
        }
        finally
        {
            KeyboardInput.Close();
            KeyboardInput.ResetStatics();
        }
    }
}

[TestFixture]
public class GameCreatorTests : GameFixture
{
    // The part is the kind byte and the gender a figure's own byte, as the
    // shops read them; the category byte (1 here) must not count.
    static ObjectTemplate Item(short id, sbyte part, sbyte gender)
    {
        return new FigureTemplate { id = id, firstAttribute = part, group = 1, figureAttribute = gender, name = "i" + id };
    }

    [SetUp]
    public void MakeCatalogue()
    {
        MakeCanvas(480, 320);
        CatalogueManagerA.templates = new[] {
            Item(0, 0, 0), Item(1, 10, 1), Item(2, 10, 1), Item(3, 20, 0), Item(4, 0, 0), Item(5, 50, 1),
            Item(6, 50, 1), Item(7, 50, 2), Item(8, 20, 2), Item(9, 99, 1),
            // A part-20 variant of figure 8: women's only, by its base.
            new VariantTemplate { id = 10, kind = 8, firstAttribute = 20, group = 1 },
        };
        GameSetup.player = new PlayerCharacter();
        ServerConnection.sender.Clear();
    }

    [TearDown]
    public void DropCatalogue() { CatalogueManagerA.templates = null; }

    [Test]
    public void ANewAccountIsShownTheCreationAndOnlyItsFirstMapVisitIsTheFirst()
    {
        MapScreen map = MapScreen.GetInstance();
        map.ContinueStart();
        Assert.IsFalse(GameCanvas.currentScreen is CharacterCreateScreen, "not connected: nothing");
        ConnectToSilentServer();
        map.ContinueStart();
        Assert.IsNotNull(CharacterCreateScreen.Existing());
        Assert.AreSame(CharacterCreateScreen.Existing(), GameCanvas.currentScreen, "no character yet: the creation");

        CharacterCreateScreen.GetInstance().Submit();
        Assert.IsTrue(GameCanvas.firstEntry);
        var none = new System.Collections.ArrayList();
        map.EnterMap(2, 0, 100, 100, none, null, null);
        Assert.IsNull(map.leftCommand, "the first entry offers no menu");
        Assert.IsTrue(GameCanvas.firstEntry, "the first map's visit is still the first");
        map.EnterMap(3, 0, 100, 100, none, null, null);
        Assert.IsFalse(GameCanvas.firstEntry, "the next entry is an ordinary one");
        Assert.AreSame(map.menuCommand, map.leftCommand);

        GameCanvas.currentScreen = map;
        map.ContinueStart();
        Assert.AreSame(map, GameCanvas.currentScreen, "a player with a character waits for the world");
    }

    static short[] Worn()
    {
        var items = GameSetup.player.items;
        return Enumerable.Range(0, items.Size()).Select(i => ((ItemEntry)items.ElementAt(i)).id).OrderBy(i => i).ToArray();
    }

    [Test]
    public void StylesWrapAndASingleElementListKeepsItsPart()
    {
        CharacterCreateScreen screen = CharacterCreateScreen.GetInstance();
        screen.Show();
        Assert.AreSame(screen, GameCanvas.currentScreen);
        Assert.AreEqual(5, GameSetup.player.items.Size(), "five entries after showing");
        Assert.AreEqual(new short[] { 0, 1, 3, 4, 5 }, Worn().Select(i => i == 2 ? (short)1 : i == 6 ? (short)5 : i).ToArray());
        screen.ChangeStyle(1);
        Assert.AreEqual(1, screen.styleIndex);
        Assert.AreEqual(new short[] { 0, 2, 3, 4, 6 }, Worn(), "style 1: the second of parts 10 and 50; part 20 has one");
        screen.ChangeStyle(1);
        Assert.AreEqual(0, screen.styleIndex, "twice right: back to style 0");
        screen.ChangeStyle(-1);
        Assert.AreEqual(1, screen.styleIndex, "left from style 0: style 1");

        screen.Press(1);
        Assert.AreEqual(2, GameSetup.player.Gender);
        Assert.AreEqual(0, screen.styleIndex);
        CollectionAssert.AreEqual(new short[] { 3, 8, 10 }, screen.partList20.ToArray().Select(t => ((ObjectTemplate)t).id));
        Assert.AreEqual(new short[] { 0, 2, 3, 4, 7 }, Worn(), "re-dressed at style 0; no part 10 for gender 2 keeps its item; the fixed entries stay");

        screen.OnCommandId(0);
        Message sent = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(-35, sent.command);
        Assert.AreEqual(2, sent.GetPayload()[0], "the gender byte");
        Assert.AreEqual(5, sent.GetPayload()[1], "five entries");
        Assert.IsTrue(GameCanvas.firstEntry);
        screen.OnCheckResult(false);
        Assert.Contains("PopupView.ShowOne(\"" + TextTables.createRefusedText + "\", \"OK\")", CallJournal.Entries());
    }

    static short[] Ids(ListWrapper list)
    {
        return list.ToArray().Select(o => o is PricedListItem ? ((PricedListItem)o).entry.id : ((ObjectTemplate)o).id).ToArray();
    }

    // One record, both screens: what the creator offers a woman for parts 10
    // and 20 is what the priced list of those kinds sells her.
    [Test]
    public void TheCreatorOffersWhatThePricedListSellsByTheSameBytes()
    {
        CharacterCreateScreen screen = CharacterCreateScreen.GetInstance();
        screen.gender = 2;
        screen.RebuildLists();
        foreach (ObjectTemplate t in CatalogueManagerA.templates)
            t.values[0] = 5;
        MapScreen.ResetStatics();
        ListScreen.ResetStatics();
        MapScreen.pendingShopKind = 1;
        MapScreen.GetInstance().ShowPricedList(GameSetup.player, 0);
        ListWrapper[] tabs = ListScreen.Existing().TabEntries;
        CollectionAssert.AreEqual(Ids(screen.partList10), Ids(tabs[0]));
        CollectionAssert.AreEqual(new short[] { 3, 8, 10 }, Ids(tabs[1]));
        CollectionAssert.AreEqual(Ids(screen.partList20), Ids(tabs[1]));
    }

    [Test]
    public void TheAccountFormChecksInOrderAndSendsWithAnEmptyFourthText()
    {
        new OpenAccountFormAction().Run();
        FormOverlay form = FormOverlay.GetInstance();
        Assert.AreSame(form, GameCanvas.fullScreenView);
        TextField[] f = form.fields;
        var submit = new SubmitAccountFormAction(f);
        // (name, password, again) -> message, or null when sent
        string[][] table = {
            new[] { "", "", "", TextTables.accountNameMissingText },
            new[] { "ann", "pw", "", TextTables.accountPasswordMissingText },
            new[] { "ann", "Pw", "pw", TextTables.accountPasswordsDifferText },
            new[] { "ann", "pw", "pw", null },
        };
        foreach (string[] row in table)
        {
            CallJournal.Clear();
            for (int i = 0; i < 3; i++)
                f[i].SetText(row[i]);
            submit.Run();
            if (row[3] != null)
            {
                Assert.Contains("PopupView.ShowOne(\"" + row[3] + "\", \"OK\")", CallJournal.Entries());
                Assert.AreEqual(0, ServerConnection.sender.Count);
            }
        }
        Assert.IsNull(GameCanvas.fullScreenView, "the form closes");
        Message sent = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(-25, sent.command);
        Assert.AreEqual(3 + 2 + 4 + 2 + 1, sent.GetPayload().Length, "ann, pw, an empty text and the zero byte");
    }
}
