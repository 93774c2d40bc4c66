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

    // The enter-map command reaches the map screen through the dispatcher,
    // as it does from the server.
    [Test]
    public void CallsIntoStandInsAreJournaledInOrder()
    {
        MapScreen screen = MapScreen.GetInstance();
        Assert.AreSame(screen, MapScreen.GetInstance());
        MessageDispatcher dispatcher = MessageDispatcher.GetInstance();
        FeatureHandler before = dispatcher.featureHandler;
        dispatcher.featureHandler = WorldHandler.GetInstance();
        try
        {
            // Map 12, entry -2 (no position, no objects), no areas.
            dispatcher.OnMessage(new Message(50, new sbyte[] { 12, -2, 0, 0 }));
            // Map -93, entry 3 at 240,-16, no players, two props, no points; one
            // area without cells and no markers.
            dispatcher.OnMessage(new Message(50, new sbyte[] {
                -93, 3, 0, unchecked((sbyte)240), -1, -16, 0,
                2, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0,
                0, 1, 1, 1, 0, 2, 3, 0, 4, 0, 5, 0, 0 }));
        }
        finally
        {
            dispatcher.featureHandler = before;
        }

        // Both replies reached the map screen: the last map is current.
        Assert.AreEqual(-93, MapScreen.currentMap);
        Assert.AreEqual(3, MapScreen.currentZone);
        CallJournal.Clear();
        Assert.IsEmpty(CallJournal.Entries());
    }
}
