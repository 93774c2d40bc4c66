// The game's test rig: game code runs on the real engine in the managed test
// host, its log lines reach the engine log, preferences survive a round trip
// through the engine, and calls into stand-in classes are journaled.
using System.Collections;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class GameRigTests
{
    [SetUp]
    public void Begin()
    {
        TestLog.Begin();
        CallJournal.Clear();
    }

    [TearDown]
    public void End()
    {
        TestLog.End();
        PlayerPrefs.DeleteAll();
    }

    [Test]
    public void TheHostStartsOnceAndLogsOnTheEngineLog()
    {
        TestObjects.AddScript(typeof(GameHost));
        TestObjects.AddScript(typeof(GameHost));
        TestHost.RunFrames(2);

        string[] started = TestLog.Messages().Where(m => m.StartsWith("GameHost: started")).ToArray();
        Assert.AreEqual(1, started.Length, string.Join("\n", TestLog.Messages()));
        Assert.IsTrue(GameHost.started);
        Assert.IsNotNull(GameHost.instance);
        StringAssert.EndsWith(GameHost.mainThreadName, started[0]);
    }

    [Test]
    public void PreferencesRoundTripThroughTheEngine()
    {
        // A game record is kept as upper-case hexadecimal text.
        PlayerPrefs.SetString("rigRecord", "00FF7F80");
        PlayerPrefs.SetInt("rigVolume", 70);
        PlayerPrefs.Save();

        Assert.AreEqual("00FF7F80", PlayerPrefs.GetString("rigRecord"));
        Assert.AreEqual(70, TestHost.PreferenceInt("rigVolume", -1));
        PlayerPrefs.DeleteKey("rigRecord");
        Assert.IsFalse(PlayerPrefs.HasKey("rigRecord"));
    }

    [Test]
    public void CallsIntoStandInsAreJournaledInOrder()
    {
        MapScreen screen = MapScreen.GetInstance();
        Assert.AreSame(screen, MapScreen.GetInstance());

        screen.EnterMap(12, -2, 0, 0, new ArrayList(), null, null);
        screen.EnterMap(-93, 3, 240, -16, new ArrayList { "a", "b" }, new ArrayList(), null);

        CollectionAssert.AreEqual(
            new[] {
                "MapScreen.EnterMap(12, -2, 0, 0, [0], none, none)",
                "MapScreen.EnterMap(-93, 3, 240, -16, [2], [0], none)",
            },
            CallJournal.Entries());
        CallJournal.Clear();
        Assert.IsEmpty(CallJournal.Entries());
    }
}
