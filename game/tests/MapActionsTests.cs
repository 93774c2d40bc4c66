// The map screen's menu and list actions on the real engine: the requests
// they send with the values they were made with, and the purchase choices.
using System;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class MapActionsTests : GameFixture
{
    [SetUp]
    public void MakeScreen()
    {
        GameCanvas.popup = new PopupView();
        MapScreen.selectedPlayer = null;
        CatalogueManagerA.templates = new ObjectTemplate[] {
            new FigureTemplate { id = 0, values = new[] { 0, 0 } },
            new FigureTemplate { id = 1, name = "Hat", values = new[] { 40, 0 } },
            new FigureTemplate { id = 2, name = "Coat", values = new[] { 30, 7 } },
        };
    }

    [TearDown]
    public void DropCatalogue()
    {
        CatalogueManagerA.templates = null;
        MapScreen.selectedPlayer = null;
    }

    static PlayerCharacter Player(int id)
    {
        var p = new PlayerCharacter();
        p.id = id;
        p.name = "Ana";
        return p;
    }

    [Test]
    public void EachActionSendsItsCapturedValues()
    {
        var rows = new[] {
            Tuple.Create<ActionCallback, string>(new MenuEntryAction(null, 0x01020304, false), "-61:01020304"),
            Tuple.Create<ActionCallback, string>(new ExtraEntryAction(0x0102), "-83:0102FFFFFFFF"),
            Tuple.Create<ActionCallback, string>(new EntryTargetAction(-2), "-83:FFFEFFFFFFFF"),
            Tuple.Create<ActionCallback, string>(new FollowUpAcceptAction(0x7A), "-68:010000007A"),
            Tuple.Create<ActionCallback, string>(new PurchaseAction(0x0203, 2), "-24:020302"),
            Tuple.Create<ActionCallback, string>(new PlayerRequestDeclineAction(Player(9)), "-19:0000000900"),
            Tuple.Create<ActionCallback, string>(new LeaveConfirmAction(0x0A0B), "-38:0A0B"),
            Tuple.Create<ActionCallback, string>(new EntryChoiceConfirmAction(-1, 18, 0x0304), "-78:FFFFFFFF120304"),
            // No player selected: nothing.
            Tuple.Create<ActionCallback, string>(new TargetPurchaseAction(CatalogueManagerA.templates[1], 1), null),
        };
        foreach (var row in rows)
        {
            ServerConnection.sender.Clear();
            row.Item1.Run();
            string[] sent = Wire.Sent();
            if (row.Item2 == null)
                CollectionAssert.IsEmpty(sent, row.Item1.GetType().Name);
            else
                CollectionAssert.AreEqual(new[] { row.Item2 }, sent, row.Item1.GetType().Name);
        }
        Assert.IsTrue(GameCanvas.popup.waiting, "the follow-up and the leave wait for the answer");

        // Selected while it runs, not when it was made: the id of that moment goes out.
        var extra = new ExtraEntryAction(5);
        var target = new TargetPurchaseAction(CatalogueManagerA.templates[2], 2);
        MapScreen.selectedPlayer = Player(0x0506);
        ServerConnection.sender.Clear();
        extra.Run();
        target.Run();
        CollectionAssert.AreEqual(new[] { "-83:000500000506", "58:00000506000202" }, Wire.Sent());
    }

    [Test]
    public void PlayerRequestPromptAcceptsOrDeclines()
    {
        PlayerListView.contacts = new ListWrapper();
        new PlayerRequestPromptAction(Player(0x0102), "Be contacts with Ana?").Run();
        Command accept = GameCanvas.popup.leftCommand, decline = GameCanvas.popup.rightCommand;
        ServerConnection.sender.Clear();
        decline.Execute();
        accept.Execute();
        CollectionAssert.AreEqual(new[] { "-19:0000010200", "-19:0000010201" }, Wire.Sent());
        Assert.IsNull(PlayerListView.contacts, "the contacts are fetched again");
    }

    [Test]
    public void PriceChoicesOfferOnlyPositiveAmounts()
    {
        // One price: the confirm command buys with option 1.
        new PriceChoiceAction(1).Run();
        ServerConnection.sender.Clear();
        GameCanvas.popup.leftCommand.Execute();
        CollectionAssert.AreEqual(new[] { "-24:000101" }, Wire.Sent());

        // Two prices: one command each.
        GameCanvas.popup = new PopupView();
        MapScreen.OfferPurchaseById(2);
        ServerConnection.sender.Clear();
        GameCanvas.popup.leftCommand.Execute();
        GameCanvas.popup.middleCommand.Execute();
        CollectionAssert.AreEqual(new[] { "-24:000201", "-24:000202" }, Wire.Sent());

        // For another player: nothing without a selection, the player's id with one.
        GameCanvas.popup = new PopupView();
        MapScreen.OfferTargetPurchase(1);
        Assert.IsNull(GameCanvas.popup.leftCommand, "no player selected, no choice");
        MapScreen.selectedPlayer = Player(3);
        MapScreen.OfferTargetPurchase(1);
        ServerConnection.sender.Clear();
        GameCanvas.popup.leftCommand.Execute();
        CollectionAssert.AreEqual(new[] { "58:00000003000101" }, Wire.Sent());

        // An id the catalogue lacks offers nothing.
        GameCanvas.popup = new PopupView();
        MapScreen.OfferPurchaseById(40);
        Assert.IsNull(GameCanvas.popup.leftCommand);
    }

    // Catalogue ids 3.. with the kinds given (the drawing layer).
    static void Kinds(params int[] kinds)
    {
        var t = new ObjectTemplate[3 + kinds.Length];
        for (int i = 0; i < 3; i++)
            t[i] = CatalogueManagerA.templates[i];
        for (int i = 0; i < kinds.Length; i++)
            t[3 + i] = new FigureTemplate { id = (short)(3 + i), name = "k" + kinds[i], firstAttribute = (sbyte)kinds[i] };
        CatalogueManagerA.templates = t;
    }

    static ItemEntry Item(int id, int wear = 0) { return new ItemEntry((short)id, (sbyte)wear, null); }

    [Test]
    public void ItemListReplyShowsBothListsWithActionsOnlyWhereAllowed()
    {
        Kinds(0, 10, 30, 40);  // ids 3, 4, 5, 6
        GameSetup.player = Player(7);
        GameSetup.player.items.AddElement(Item(3));
        GameSetup.player.items.AddElement(Item(4));
        GameSetup.player.items.AddElement(Item(5));
        GameSetup.player.items.AddElement(Item(6));
        MapScreen.GetInstance().SetSharedItems(new System.Collections.ArrayList { Item(4), Item(3) });
        ListScreen list = ListScreen.Existing();
        Assert.AreSame(list, GameCanvas.currentScreen);
        Assert.AreEqual(2, list.TabEntries.Length);
        var received = list.TabEntries[0];
        var worn = list.TabEntries[1];
        Assert.AreEqual(2, received.Size());
        Assert.IsNotNull(((Command)received.ElementAt(0)).action, "round kinds are used from the received list");
        Assert.AreEqual(2, worn.Size(), "kinds 30 and 40 are never in the worn list");
        Assert.IsNotNull(((Command)worn.ElementAt(0)).action);
        Assert.IsNull(((Command)worn.ElementAt(1)).action, "a round kind is not taken off");

        // Another player's worn list is only looked at.
        var other = MapScreen.BuildItemCommands(new[] { Item(3) }, 8, 0, "x", true);
        Assert.IsNull(((Command)other.ElementAt(0)).action);

        // The details of the selected row.
        ListScreen.SelectedIndex = 1;
        ListScreen.DetailDirty = true;
        var row = new InventoryListItem(new ItemEntry(3, 25, "from Ana"), 1, 0);
        row.Hook();
        Assert.AreEqual(3, ListScreen.DetailLines.Size());
        Assert.IsFalse(ListScreen.DetailDirty);
    }

    [Test]
    public void ItemModeRequestsByStateOwnerAndMode()
    {
        Kinds(0, 10);  // ids 3, 4
        GameSetup.player = Player(7);
        var rows = new[] {
            // state, owner, mode, item, expected
            Tuple.Create(11, 7, 2, 3, "-89:0100050003"),
            Tuple.Create(11, 7, 3, 3, "-89:0000050003"),
            Tuple.Create(11, 7, 1, 3, "-48:000301"),
            Tuple.Create(11, 8, 1, 3, (string)null),
            Tuple.Create(11, 7, 0, 4, (string)null),
            Tuple.Create(11, 7, 1, 4, "-48:000401"),
            Tuple.Create(8, 8, 0, 4, "-48:000400"),
        };
        foreach (var r in rows)
        {
            GameSetup.gameState = r.Item1;
            ServerConnection.sender.Clear();
            new ItemModeConfirmAction(Item(r.Item4), r.Item3, r.Item2, 5).Run();
            string what = string.Format("state {0} owner {1} mode {2} item {3}", r.Item1, r.Item2, r.Item3, r.Item4);
            if (r.Item5 == null)
                CollectionAssert.IsEmpty(Wire.Sent(), what);
            else
                CollectionAssert.AreEqual(new[] { r.Item5 }, Wire.Sent(), what);
        }
    }

    [Test]
    public void RemovingAnItemSkipsHiddenKindsAndRoundKindsOutsideMode1()
    {
        Kinds(30, 10, 0);  // ids 3, 4, 5
        GameSetup.player = Player(7);
        var items = new System.Collections.ArrayList { Item(3), Item(4), Item(5) };
        GameSetup.sharedItems = items;

        ListScreen.SelectedIndex = 2;  // past the two listed (kind 30 left out)
        new RemoveItemAction(items, 1, null).Run();
        Assert.IsNull(GameCanvas.popup.leftCommand, "a row past the list does nothing");

        ListScreen.SelectedIndex = 0;  // id 4, a round kind
        new RemoveItemAction(items, 0, null).Run();
        Assert.IsNull(GameCanvas.popup.leftCommand, "round kinds only go back from the received list");

        new RemoveItemAction(items, 1, null).Run();
        ServerConnection.sender.Clear();
        GameCanvas.popup.leftCommand.Execute();
        CollectionAssert.AreEqual(new[] { "-36:000401" }, Wire.Sent());
        CollectionAssert.AreEqual(new short[] { 3, 5 }, items.Cast<ItemEntry>().Select(i => i.id).ToArray(),
                                  "the given-back item left the list");
        Assert.AreSame(ListScreen.Existing(), GameCanvas.currentScreen, "the lists are shown again");
    }
}
