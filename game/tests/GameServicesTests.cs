// The game's platform services on the real engine: records in the player
// preferences and their hand-off from other threads, the SMS sheet's frames
// through scripted plugin entries (and the player's own entries), the
// on-screen keyboard, the sound bank's timing, the text sets and the setup.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Plugin entries that record their calls and answer as scripted.
class ScriptedPlugins : PluginEntries
{
    public readonly List<string> calls = new List<string>();
    public int rotation;
    public int finished;

    public void SMSsend(string number, string text, int mode) { calls.Add("_SMSsend(" + number + ", " + text + ", " + mode + ")"); }
    public int Unpause() { return finished; }
    public int CheckRotation() { return rotation; }
    public void Back() { calls.Add("_back()"); }
    public void Send() { calls.Add("_Send()"); }
    public void PurchaseItem(string product, string user, string game) { calls.Add("_purchaseItem"); }
    public int GetProvider() { calls.Add("_getProvider()"); return 7; }
    public string GetAgent() { calls.Add("_getAgent()"); return "agent-x"; }
}

// A mixer that records what it is asked to play.
class RecordingMixer : GameMixer
{
    public readonly List<string> played = new List<string>();
    public int stops;
    public float Volume { get; set; }
    public void PlayOneShot(SoundClip clip, float volume) { played.Add(clip.name); }
    public void Stop() { stops++; }
}

class ReceivedText : TextReceiver
{
    public readonly List<string> texts = new List<string>();
    public void OnTextEntered(string text) { texts.Add(text); }
}

[TestFixture]
public class GameServicesTests : GameFixture
{
    static sbyte[] Bytes(params int[] values)
    {
        return values.Select(v => (sbyte)v).ToArray();
    }

    static T OnWorker<T>(Func<T> work)
    {
        T result = default(T);
        var worker = new Thread(() => { result = work(); });
        worker.Start();
        worker.Join();
        return result;
    }

    const int ScriptErrorMode = 0x4100;

    static int ErrorLines(string prefix)
    {
        string[] messages = TestLog.Messages();
        int[] modes = TestLog.Modes();
        int count = 0;
        for (int i = 0; i < messages.Length; i++)
            if (messages[i].StartsWith(prefix) && modes[i] == ScriptErrorMode)
                count++;
        return count;
    }

    [Test]
    public void RecordsAreUpperCaseHexPreferencesAndComeBackSigned()
    {
        RecordStore.SaveRecord("rec", Bytes(-1, 0, 127, -128));
        Assert.AreEqual("FF007F80", PlayerPrefs.GetString("rec"));
        CollectionAssert.AreEqual(Bytes(-1, 0, 127, -128), RecordStore.LoadRecord("rec"));

        Assert.IsNull(RecordStore.LoadRecord("never-saved"));
        RecordStore.SaveRecord("empty", new sbyte[0]);
        Assert.IsNull(RecordStore.LoadRecord("empty"), "an empty record is no record");
        PlayerPrefs.SetString("lower", "0a0b");
        CollectionAssert.AreEqual(Bytes(10, 11), RecordStore.LoadRecord("lower"));

        RecordStore.DeleteAll();
        Assert.IsNull(RecordStore.LoadRecord("rec"));
    }

    [TestCase("ABC")]
    [TestCase("0G")]
    [TestCase("12 4")]
    public void AnUndecodableRecordLoadsAsNullWithOneErrorLine(string stored)
    {
        PlayerPrefs.SetString("bad", stored);
        TestLog.Begin();
        Assert.IsNull(RecordStore.LoadRecord("bad"));
        TestLog.End();
        Assert.AreEqual(1, ErrorLines("RecordStore:"), string.Join("\n", TestLog.Messages()));
    }

    [Test]
    public void OtherThreadsHandTheirRecordsToTheMainThread()
    {
        PlayerPrefs.SetString("shared", "0102");
        sbyte[] loaded = null;
        var worker = new Thread(() => {
            RecordStore.SaveRecord("fromworker", Bytes(5, -5));
            loaded = RecordStore.LoadRecord("shared");
        });
        worker.Start();
        while (worker.IsAlive)
        {
            RecordStore.Pump();
            Thread.Sleep(1);
        }
        Assert.AreEqual("05FB", PlayerPrefs.GetString("fromworker"));
        CollectionAssert.AreEqual(Bytes(1, 2), loaded);
        Assert.AreEqual(0, RecordStore.State);
    }

    [Test]
    public void AWorkerLoadGivesUpWhileTheMainThreadIsPausedAndABusySlotRefuses()
    {
        PlayerPrefs.SetString("late", "01");
        TestLog.Begin();
        Assert.IsNull(OnWorker(() => RecordStore.LoadRecord("late")), "2.5 s without a pump");
        Assert.AreEqual(RecordStore.LoadRequest, RecordStore.State, "the request stays pending");
        Assert.IsNull(OnWorker(() => RecordStore.LoadRecord("other")), "refused at once");
        TestLog.End();
        Assert.AreEqual(2, ErrorLines("RecordStore:"), string.Join("\n", TestLog.Messages()));
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("\"other\"") && m.Contains("\"late\"")));

        RecordStore.Pump();
        Assert.AreEqual(0, RecordStore.State, "the main thread still serves it");
    }

    [Test]
    public void TwoWorkersNeverShareTheSlot()
    {
        // Whatever the interleaving, each request is served once or refused:
        // no save is lost into another's name.
        var workers = new Thread[4];
        for (int i = 0; i < workers.Length; i++)
        {
            int n = i;
            workers[i] = new Thread(() => RecordStore.SaveRecord("race" + n, Bytes(n + 1)));
            workers[i].Start();
        }
        while (workers.Any(w => w.IsAlive))
        {
            RecordStore.Pump();
            Thread.Sleep(1);
        }
        for (int i = 0; i < workers.Length; i++)
        {
            string stored = PlayerPrefs.GetString("race" + i, "");
            Assert.IsTrue(stored == "" || stored == (i + 1).ToString("X2"), "race" + i + " = " + stored);
        }
        Assert.AreEqual(0, RecordStore.State);
    }

    [TestCase("iPhone4", "iPhone OS 5.0", 1024, 768, 0)]
    [TestCase("iPhone3GS", "iPhone OS 3.1", 1024, 768, 1)]
    [TestCase("iPhone3G", "iPhone OS 2.2", 480, 320, 1)]
    [TestCase("iPhone4", "iOS 5", 480, 320, -1)]
    [TestCase("iPhone", "iPhone OS 3.1", 480, 320, -1)]
    [TestCase("iPad2Gen", "iPhone OS 5.0", 480, 320, -1)]
    [TestCase("Unknown", "Linux", 480, 320, 0)]
    [TestCase("Unknown", "Linux", 1024, 768, -1)]
    [TestCase("iP", null, 480, 320, -1)]
    public void SmsCapabilityOfDevices(string generation, string system, int width, int height, int code)
    {
        Assert.AreEqual(code, iOSPlugins.SmsCapabilityOf(generation, system, width, height));
    }

    [TestCase("+4412345678", true)]
    [TestCase("0123", true)]
    [TestCase("12345678901234567890", true)]
    [TestCase("123456789012345678901", false)]
    [TestCase("+", false)]
    [TestCase("", false)]
    [TestCase(null, false)]
    [TestCase("12&body=x", false)]
    [TestCase("1+2", false)]
    [TestCase("12 34", false)]
    public void SmsNumbersAreAPlusAndUpToTwentyDigits(string number, bool valid)
    {
        Assert.AreEqual(valid, SmsSender.IsValidNumber(number));
    }

    [Test]
    public void SmsAddressesAndConfirmationsShowTheNumber()
    {
        Assert.AreEqual("sms:%2B4412", SmsSender.SmsAddress("+4412"));
        StringAssert.Contains("+4412", SmsSender.ConfirmationText("Send a text?", "+4412"));
    }

    // A small design screen: the Unknown generation of this platform gets the sheet.
    ScriptedPlugins SheetDevice()
    {
        var plugins = new ScriptedPlugins();
        iOSPlugins.entries = plugins;
        ScreenScale.designWidth = 480;
        ScreenScale.designHeight = 320;
        Screen.orientation = ScreenOrientation.LandscapeLeft;
        return plugins;
    }

    [Test]
    public void TheSheetIsPresentedOnTheSixthTickAndRemovedSixTicksAfterItFinishes()
    {
        ScriptedPlugins plugins = SheetDevice();
        Assert.AreEqual(0, SmsSender.Send("hello", "+123"));
        CollectionAssert.AreEqual(new[] { "_SMSsend(+123, hello, 0)" }, plugins.calls);
        Assert.AreEqual(ScreenOrientation.AutoRotation, SmsSender.lastOrientation);

        for (int tick = 1; tick <= 5; tick++)
        {
            if (tick == 3)
                plugins.rotation = 2;
            SmsSender.Pump();
            if (tick == 3)
                Assert.AreEqual(ScreenOrientation.LandscapeRight, SmsSender.lastOrientation, "followed on the next frame");
        }
        Assert.IsFalse(plugins.calls.Contains("_Send()"), "not before the sixth tick");
        SmsSender.Pump();
        Assert.AreEqual(1, plugins.calls.Count(c => c == "_Send()"), "on the sixth tick");
        for (int tick = 0; tick < 10; tick++)
            SmsSender.Pump();
        Assert.AreEqual(1, plugins.calls.Count(c => c == "_Send()"), "exactly once");

        plugins.finished = 1;
        for (int tick = 1; tick <= 5; tick++)
            SmsSender.Pump();
        Assert.IsTrue(SmsSender.sheetActive);
        Assert.AreEqual(ScreenOrientation.LandscapeLeft, SmsSender.lastOrientation);
        SmsSender.Pump();
        Assert.IsFalse(SmsSender.sheetActive);
        Assert.AreEqual("_back()", plugins.calls.Last());
    }

    [Test]
    public void NoSheetStartsOnADeviceWithoutSmsOrForABadNumber()
    {
        ScriptedPlugins plugins = SheetDevice();
        ScreenScale.designWidth = 1024;
        ScreenScale.designHeight = 768;
        Assert.AreEqual(-1, SmsSender.Send("hello", "+123"));
        ScreenScale.designWidth = 480;
        Assert.AreEqual(-1, SmsSender.Send("hello", "123&body=other"));
        Assert.IsFalse(SmsSender.sheetActive);
        Assert.AreEqual(ScreenOrientation.Unknown, SmsSender.lastOrientation, "no orientation asked");
        CollectionAssert.IsEmpty(plugins.calls);
    }

    [Test]
    public void AWorkerSendIsServedByThePumpOrWithdrawnOnTimeOut()
    {
        ScriptedPlugins plugins = SheetDevice();
        int result = -2;
        var worker = new Thread(() => { result = SmsSender.Send("hi", "55"); });
        worker.Start();
        while (worker.IsAlive)
        {
            SmsSender.Pump();
            Thread.Sleep(1);
        }
        Assert.AreEqual(0, result);
        Assert.AreEqual(1, plugins.calls.Count(c => c.StartsWith("_SMSsend")));

        TestLog.Begin();
        Assert.AreEqual(-1, OnWorker(() => SmsSender.Send("late", "66")), "2.5 s without a pump");
        TestLog.End();
        Assert.AreEqual(0, SmsSender.State, "withdrawn");
        SmsSender.Pump();
        Assert.IsFalse(plugins.calls.Any(c => c.Contains("late")), "a withdrawn send is never made");
    }

    [Test]
    public void ThePlayersPluginEntriesRecordTheirCalls()
    {
        TestHost.TakePluginJournal();
        var native = new NativePluginEntries();
        native.SMSsend("+1", null, 0);
        native.Send();
        Assert.AreEqual(0, native.Unpause(), "this platform cannot send: no sheet finishes");
        Assert.AreEqual(0, native.CheckRotation());
        native.PurchaseItem("gold", "user", "game");
        Assert.AreEqual(0, native.GetProvider());
        Assert.AreEqual("0", native.GetAgent());
        native.Back();
        Assert.AreEqual("_SMSsend(\"+1\", \"nil\", 0)\n_Send()\n_purchaseItem(\"gold\", \"user\", \"game\")\n" +
                        "_getProvider()\n_getAgent()\n_back()\n", TestHost.TakePluginJournal());
    }

    [Test]
    public void TheKeyboardOpensByModeAndDeliversItsTextOnce()
    {
        var received = new ReceivedText();
        Screen.orientation = ScreenOrientation.LandscapeLeft;
        KeyboardInput.Open("Amount", KeyboardInput.ModeNumeric, "12", received, false);
        Assert.AreEqual(4, TestHost.KeyboardType(), "the number pad");
        Assert.AreEqual(0, TestHost.KeyboardFlags() & 2, "not secure");
        Assert.IsTrue(KeyboardInput.tracking);
        Assert.IsFalse(TouchScreenKeyboard.hideInput);

        TestHost.FinishKeyboard("3");
        KeyboardInput.Poll();
        KeyboardInput.Poll();
        CollectionAssert.AreEqual(new[] { "123" }, received.texts);
        Assert.IsNull(KeyboardInput.keyboard, "dropped in landscape");

        KeyboardInput.Open("Password", KeyboardInput.ModePassword, "", null, false);
        Assert.AreEqual(1, TestHost.KeyboardType(), "ASCII-capable");
        Assert.AreEqual(2, TestHost.KeyboardFlags() & 2, "secure");
        Assert.IsTrue(TouchScreenKeyboard.hideInput, "no receiver: the input line is hidden");
        Assert.AreEqual(KeyboardInput.ModeNumeric, KeyboardInput.mode, "a password's mode is not passed on");
        Assert.IsFalse(new TextInputScreen().field.IsPassword, "so the text line made next is no password field");
        KeyboardInput.Close();
        Assert.IsFalse(KeyboardInput.tracking);
        KeyboardInput.ResetStatics();
        KeyboardInput.Close();
    }

    [Test]
    public void InPortraitTheKeyboardStaysUp()
    {
        Screen.orientation = ScreenOrientation.Portrait;
        TestHost.RunFrames(1);
        Assume.That(Screen.orientation, Is.EqualTo(ScreenOrientation.Portrait));
        var received = new ReceivedText();
        try
        {
            KeyboardInput.Open("Name", KeyboardInput.ModeText, "", received, false);
            TestHost.FinishKeyboard("ann");
            KeyboardInput.Poll();
            CollectionAssert.AreEqual(new[] { "ann" }, received.texts);
            Assert.IsNotNull(KeyboardInput.keyboard, "kept in portrait");
            Assert.IsTrue(KeyboardInput.keyboard.active, "and active again");
            Assert.AreEqual("", KeyboardInput.keyboard.text);
            KeyboardInput.Poll();
            Assert.AreEqual(1, received.texts.Count, "delivered once");
        }
        finally
        {
            Screen.orientation = ScreenOrientation.LandscapeLeft;
            TestHost.RunFrames(1);
        }
    }

    RecordingMixer StartSounds()
    {
        var mixer = new RecordingMixer();
        SoundBank.Init();
        SoundBank.mixer = mixer;
        return mixer;
    }

    [Test]
    public void ASoundDoesNotRestartWithinItsOwnLength()
    {
        RecordingMixer mixer = StartSounds();
        now = 1000;
        TestLog.Begin();
        SoundBank.Play(1); // 1.1 s
        now = 2099;
        SoundBank.Play(1);
        TestLog.End();
        Assert.AreEqual(1, mixer.played.Count);
        Assert.AreEqual(1, TestLog.Messages().Count(m => m.Contains("sounds/effect01 is still playing")));
        now = 2100;
        SoundBank.Play(1);
        Assert.AreEqual(2, mixer.played.Count, "once its length has passed");

        now = 0;
        SoundBank.Play(2);
        SoundBank.Play(2);
        Assert.AreEqual(3, mixer.played.Count, "a play at clock 0 counts too");
        Assert.Throws<KeyNotFoundException>(() => SoundBank.Play(55));
    }

    [Test]
    public void MusicRestartsOnlyWhenItChanges()
    {
        RecordingMixer mixer = StartSounds();
        now = 500;
        SoundBank.PlayMusic(80);
        mixer.Volume = 0.3f;
        SoundBank.PlayMusic(80);
        Assert.AreEqual(1f, mixer.Volume, "the same music only resets the volume");
        CollectionAssert.AreEqual(new[] { "sounds/music80" }, mixer.played);
        int stops = mixer.stops;
        SoundBank.PlayMusic(81);
        Assert.AreEqual(stops + 1, mixer.stops, "another music stops the source first");
        CollectionAssert.AreEqual(new[] { "sounds/music80", "sounds/music81" }, mixer.played);
        SoundBank.StopMusic();
        SoundBank.PlayMusic(81);
        Assert.AreEqual(3, mixer.played.Count, "a stopped music counts as not playing");
    }

    [Test]
    public void NothingPlaysAtVolumeZeroOrWithoutTheBank()
    {
        RecordingMixer mixer = StartSounds();
        OptionsDialog.GetInstance();
        OptionsDialog.Volume = 0;
        try
        {
            SoundBank.Play(3);
            SoundBank.PlayMusic(82);
            Assert.IsFalse(SoundBank.fadeInActive);
            CollectionAssert.IsEmpty(mixer.played);
        }
        finally
        {
            OptionsDialog.Volume = 100;
        }
        SoundBank.ResetStatics();
        GameHost.fullFeatureDevice = false;
        SoundBank.Init();
        SoundBank.Play(3);
        Assert.IsNull(SoundBank.table);
    }

    [Test]
    public void AudioChannelsServeWorkersAndCheckTheirSlots()
    {
        RecordingMixer mixer = StartSounds();
        var worker = new Thread(() => {
            AudioChannels.Load("sounds/effect05", 19);
            AudioChannels.PlayOneShot(0.5f, 19);
        });
        worker.Start();
        while (worker.IsAlive)
        {
            AudioChannels.Pump();
            Thread.Sleep(1);
        }
        CollectionAssert.AreEqual(new[] { "sounds/effect05" }, mixer.played);
        Assert.Throws<ArgumentOutOfRangeException>(() => AudioChannels.Stop(20));
        Assert.Throws<InvalidCastException>(() => AudioChannels.Load("images1/tiles", 0));
    }

    [Test]
    public void TheSecondTextSetKeepsSomeOfTheFirst()
    {
        new TextTables();
        string text53 = TextTables.texts[53];
        string[] initial = { TextTables.texts[76], TextTables.texts[86], TextTables.texts[97] };
        Assert.AreEqual(TextTables.texts[76], "Note 76", "set A leaves the first values");
        Assert.AreEqual("", TextTables.texts[274]);
        Assert.IsNull(TextTables.texts[159]);

        new TextTablesSetB();
        Assert.AreEqual(text53, TextTables.texts[53]);
        Assert.AreEqual("", TextTables.texts[249]);
        Assert.AreEqual("", TextTables.texts[287]);
        Assert.AreEqual(3, TextTables.lists[328].Length);
        Assert.AreNotEqual(initial[0], TextTables.texts[76]);
        string setB76 = TextTables.texts[76];
        string setB159 = TextTables.texts[159];

        new TextTables();
        Assert.AreEqual("Message 249", TextTables.texts[249], "set A restores what it assigns");
        Assert.AreEqual(4, TextTables.lists[328].Length);
        Assert.AreEqual(setB76, TextTables.texts[76], "and leaves what only set B assigns");
        Assert.AreEqual(setB159, TextTables.texts[159]);
        Assert.AreEqual("Note 80", TextTables.texts[80]);

        var lengths = new[] { 3, 4, 3, 2, 4, 2, 2, 4, 3, 8, 5, 4, 3, 2, 6, 3, 2, 4, 4, 8, 5, 2 };
        for (int n = 311; n <= 332; n++)
            Assert.AreEqual(lengths[n - 311], TextTables.lists[n].Length, "list " + n);
        Assert.AreEqual(7, TextTables.lists[334].Length);
        Assert.AreEqual(new[] { 3, 5, 2 }, new[] { 335, 336, 337 }.Select(n => TextTables.groups[n].Length).ToArray());
        GameCanvas.uiScale = 2;
        Assert.AreEqual(TextTables.lists[345][1], TextTables.PickByIndex());
        Assert.AreEqual(new[] { 6, 2, 2, 3, 1, 2, 3 }, TextTables.BuildPages(6).Select(p => p.Length).ToArray());
        Assert.AreEqual(new[] { 8, 4 }, TextTables.BuildServerNames()[0].Select(p => p.Length).ToArray());
        Assert.AreEqual(TextTables.texts[TextTables.AltAmountTitle], TextTables.FlagTextA());
        MapScreen.AltAmountMode = true;
        Assert.AreEqual(TextTables.AltAmountText, TextTables.FlagTextA());
        MapScreen.AltAmountMode = false;
    }

    [Test]
    public void SetupAsksThePlatformAndReportsSmsOutcomes()
    {
        ScriptedPlugins plugins = SheetDevice();
        sbyte channel = GameSetup.channelCode;
        new GameSetup();
        Assert.AreEqual(7, GameSetup.providerCode);
        Assert.AreEqual(0, GameSetup.channelCode, "a provider code clears the channel");
        Assert.AreEqual("agent-x", GameSetup.agentText);
        GameSetup.channelCode = channel;

        Assert.AreEqual("as2.game.kavra.net", GameSetup.serverHosts[0][1][2]);
        Assert.AreEqual(18128, GameSetup.serverPorts[0][1][2]);

        var outcomes = new List<string>();
        GameSetup.SendSms("+1", "abcdef#SHORT tail", new RecordedAction(outcomes, "sent"), new RecordedAction(outcomes, "failed"));
        Assert.AreEqual("_SMSsend(+1, abcdef, 0)", plugins.calls.Last(c => c.StartsWith("_SMSsend")));
        GameSetup.SendSms("bad number", "whole text", new RecordedAction(outcomes, "sent"), new RecordedAction(outcomes, "failed"));
        CollectionAssert.AreEqual(new[] { "sent", "failed" }, outcomes);
        GameSetup.providerCode = 0;
        GameSetup.agentText = GameSetup.DefaultAgentText;
    }

    class RecordedAction : ActionCallback
    {
        readonly List<string> outcomes;
        readonly string name;
        public RecordedAction(List<string> outcomes, string name)
        {
            this.outcomes = outcomes;
            this.name = name;
        }
        public void Run() { outcomes.Add(name); }
    }
}
