// The map screen's menu and list actions on the real engine: the requests
// they send with the values they were made with, and the purchase choices.
using System;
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
}
