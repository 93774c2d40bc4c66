// The map screen's replies over the wire against the server double's
// "map_entry" scenario: each fixture of this namespace plays one part of it
// on its own connection, in the order of the fixtures' names.
using System;
using System.Linq;
using System.Threading;
using KavraTest;
using NUnit.Framework;

namespace MapEntryScenario
{
// A question of four answers, the shop for another player and the
// two-participant scene with the local player as the first participant.
[TestFixture]
public class ShopsAndSequence : DoubleScenarioFixture
{
    const int Self = 5, Partner = 9, Host = MapScreen.HostId;

    [TearDown]
    public void ForgetTheScript() { GameMath.Generator = new GameRandom(); }

    void Written() { WaitFor(() => ServerConnection.sender.Count == 0, "the requests to be written"); }

    static ObjectTemplate Item(short id, sbyte kind)
    {
        var t = new SimpleTemplate { id = id, firstAttribute = kind, name = "item " + id };
        t.values[0] = 10;
        return t;
    }

    static PlayerCharacter Player(int id, string name) { return MapPlayers.Place(id, name); }

    [Test]
    public void Run()
    {
        GameHost.MarkMainThread();
        MessageDispatcher.ResetStatics();
        MapScreen.ResetStatics();
        ListScreen.ResetStatics();
        WorldController.ObjectList = new ListWrapper();
        GameCanvas.popup = new PopupView();
        GameCanvas.currentScreen = MapScreen.GetInstance();
        // The shop's kinds: 5 goes with the hair kinds, 99 to the other tab.
        CatalogueManagerA.templates = new[] { null, Item(1, 5), Item(2, 20), Item(3, 52), Item(4, 99) };
        GameMath.Generator = new ScriptedRandom(3, 1, 4, 1, 5);
        PlayerCharacter me = Player(Self, "me");
        GameSetup.player = me;
        PlayerCharacter partner = Player(Partner, "bo");
        Player(12, "cy");
        Player(11, "di");
        PlayerCharacter host = Player(Host, "host");
        MapScreen.selectedPlayer = partner;
        MapScreen.seatPoints = new ListWrapper();
        foreach (int tag in new[] { 2, 1 })
            MapScreen.seatPoints.AddElement(new MapPoint(tag * 100, 48) { tag = (short)tag });
        MessageDispatcher.GetInstance().featureHandler = WorldHandler.GetInstance();
        CallJournal.Clear();
        connection.SetListener(MessageDispatcher.GetInstance());
        connection.Connect(GameSetup.defaultHost, GameSetup.defaultPort);

        // Four answers show nothing; the two-answer question after them does.
        WaitFor(() => GameCanvas.popup.text == "q2", "the second question");
        Assert.IsFalse(CallJournal.Entries().Any(e => e.Contains("\"q1\"")), string.Join("\n", CallJournal.Entries()));
        GameCanvas.popup.leftCommand.action.Run();
        Written();

        WaitFor(() => GameCanvas.currentScreen is ListScreen, "the shop");
        CollectionAssert.AreEqual(new sbyte[] { 0, 2, 5 }, MapScreen.shownShopTabs, "tab 5 is always there");
        ListScreen list = ListScreen.Existing();
        CollectionAssert.AreEqual(new[] { 1, 3 }, list.TabEntries[1].ToArray().Select(e => (int)((EntryListItem)e).entryId));
        CollectionAssert.AreEqual(new[] { 4 }, list.TabEntries[2].ToArray().Select(e => (int)((EntryListItem)e).entryId));
        // The kind-5 entry, bought for the selected player with the first price.
        ((EntryListItem)list.TabEntries[1].ElementAt(0)).action.Run();
        Assert.AreSame(MapScreen.GetInstance(), GameCanvas.currentScreen, "the shop closes");
        GameCanvas.popup.leftCommand.action.Run();
        Written();

        WaitFor(() => MapScreen.sequenceActive, "the scene");
        GameCanvas.busyState = -1;
        MapScreen screen = MapScreen.GetInstance();
        for (int frame = 0; frame < 200 && MapScreen.sequenceActive; frame++)
        {
            GameCanvas.frameCounter = frame;
            // The host's lines end and the participants arrive at once.
            host.CurrentBubble = null;
            host.BubbleQueue.RemoveAllElements();
            if (screen.sequenceState == 3)
                me.InteractionKind = partner.InteractionKind = 0;
            screen.StepSequence();
        }
        Written();
        CollectionAssert.AreEqual(new[] { "start 5 9", "seat 11 112 79", "seat 12 212 60", "state 1", "state 2",
                                          "state 3", "state 4", "state 5", "effect", "state 6" },
                                  MapScreen.sequenceTrace);
        Assert.AreEqual(6, screen.sequenceState);
    }
}
}
