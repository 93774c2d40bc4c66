// The meld table on the real engine: its layout at 480 x 320, replies fed
// through the card game's handler (whole, and bad ones dropped before any
// change), the requests' bytes, the take's shift move and the turn timer.
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class MeldTableTests : HallFixture
{
    const int Right = 40, Top = 41, Left = 42;
    MeldTableScreen table;
    long clock;

    [SetUp]
    public void SeatFour()
    {
        clock = 0;
        GameClock.SetSource(() => clock);
        MeldTableScreen.ResetStatics();
        ExtendedViewBase.ResetStatics();
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.Players = new ListWrapper();
        ExtendedViewBase.Players.AddElement(GameSetup.player);
        foreach (int id in new[] { Right, Top, Left })
            ExtendedViewBase.Players.AddElement(new PlayerCharacter { id = id });
        ExtendedViewBase.OwnSeat = 0;
        table = MeldTableScreen.GetInstance();
        table.Show();
    }

    [TearDown]
    public void ClockBack() { GameClock.SetSource(null); }

    static void Reply(int command, Wire payload)
    {
        CardGameHandler.GetInstance().Handle(new Message((sbyte)command, P().B(2).B(5).Raw(payload.Array().Select(b => (byte)b)).Array()));
    }

    static Wire P() { return Wire.P(); }

    void Deal(int first, params int[] ids)
    {
        Wire w = P().B(30);
        for (int i = 0; i < 9; i++)
            w.B(i < ids.Length ? ids[i] : -1);
        Reply(20, w.I(first).I(Right));
    }

    int[] HandIds() { return table.hand.Select(c => (int)c.code).ToArray(); }

    void Select(int id)
    {
        foreach (PlayingCard c in table.hand)
            if (c.code == id)
                c.flagA = true;
    }

    [Test]
    public void TheTableIsLaidOutOnA480By320Canvas()
    {
        ViewRoot.SoftKeyBarOffset = 0;
        table.LayoutTable();
        CollectionAssert.AreEqual(new[] { 72, 148 }, new[] { MeldTableScreen.discardAnchors[1].x, MeldTableScreen.discardAnchors[1].y });
        CollectionAssert.AreEqual(new[] { 444, 148 }, new[] { MeldTableScreen.rowAnchors[3].x, MeldTableScreen.rowAnchors[3].y });
        Assert.AreEqual(22, table.MeldStep(ExtendedViewBase.SideLeft, 7), "160 / 7");
        Assert.AreEqual(35, table.MeldStep(ExtendedViewBase.SideLeft, 3), "53 lowered to the spacing");
        Assert.AreEqual(17, table.MeldStep(ExtendedViewBase.SideTop, 30), "at least half the spacing");

        Deal(Own, 0, 5, 9, 14, 18, 23, 27, 32, 36);
        Reply(63, P().B(40));
        Assert.AreEqual(-1, System.Array.IndexOf(HandIds(), -1), "ten cards");
        Assert.AreEqual(44, MeldTableScreen.handSpacing);
        Assert.AreEqual(42, table.handLeft);
        Assert.AreEqual(42 + 9 * 44, table.hand[9].targetX);

        Deal(Own, 20);
        Assert.AreEqual(48, MeldTableScreen.handSpacing, "one card: capped at two thirds of a card");
        Assert.AreEqual(240, table.handLeft, "and centred");
    }

    [Test]
    public void TheDealSortsAndGroupsTheHand()
    {
        Deal(Own, 40, 8, 4, 0, 51, 13, 17, 21, 30);
        CollectionAssert.AreEqual(new[] { 0, 4, 8, 13, 17, 21, 30, 40, 51, -1 }, HandIds());
        CollectionAssert.AreEqual(new[] { 4, 4, 4, 5, 5, 5, 0, 0, 0, 0 }, table.hand.Select(c => (int)c.state).ToArray());
        Assert.IsTrue(ExtendedViewBase.GameRunning);
        Assert.AreEqual(Own, table.turnPlayer);
        Assert.AreEqual(Right, table.shiftPlayer);
        Assert.IsTrue(table.hand[0].flagB, "still flying in from the centre");
        Assert.AreEqual(30, ExtendedViewBase.TurnLimit);
    }

    [Test]
    public void ADiscardLeavesTheHandForTheRow()
    {
        Deal(Own, 0, 5, 9, 14, 18, 23, 27, 32, 36);
        Select(36);
        table.OnTurnCommand();
        Assert.AreEqual("21[02 05 24]", LastSent());
        Assert.AreSame(ExtendedViewBase.WaitingCommand, table.middleCommand);
        Reply(21, P().I(Right).I(Own).B(36).B(0));
        Assert.AreEqual(36, table.discards[0][0].code);
        Assert.AreEqual(-1, System.Array.IndexOf(HandIds(), 36));
        Assert.AreEqual(Right, table.turnPlayer);
        Assert.IsNull(table.middleCommand);

        Reply(21, P().I(Own).I(Right).B(-1));
        Assert.AreSame(ExtendedViewBase.TurnCommand, table.middleCommand, "a refused discard gives the key back");
        Assert.AreEqual(Right, table.turnPlayer, "and the turn stays");
    }

    [Test]
    public void RefusedActionsSendNothing()
    {
        Deal(Own, 0, 4, 8, 13, 17, 21, 30, 40, 51);
        table.OnTurnCommand();
        Select(30);
        Select(40);
        table.OnTurnCommand();
        foreach (int id in new[] { 0, 4, 8, 13, 17, 21 })
            Select(id);
        table.TakeDiscard();
        table.turnPlayer = Right;
        table.LayDownMelds();
        Assert.AreEqual("nothing", LastSent());
    }

    [Test]
    public void RequestsCarryTheHand()
    {
        Deal(Own, 20, 24, 32, 33, 34);
        ExtendedViewBase.TurnLimit = 99;
        int[] groups = { 4, 4, 5, 0, 0, 0, 0, 0, 0, 0 };
        int[] ids = { 5, 6, 8, 9, -1, -1, -1, -1, -1, -1 };
        for (int i = 0; i < 10; i++)
            table.hand[i] = new PlayingCard((sbyte)ids[i]) { state = (sbyte)groups[i] };
        table.LayDownMelds();
        Assert.AreEqual("65[02 05 05 06 FF 08 FF]", LastSent());
        for (int i = 0; i < 10; i++)
            table.hand[i] = new PlayingCard(PlayingCard.Hidden);
        table.LayDownMelds();
        Assert.AreEqual("65[02 05]", LastSent(), "no groups: only the room and table");

        Deal(Own, 20, 24, 32, 33);
        table.lastDiscardId = 28;
        Select(20);
        Select(24);
        table.TakeDiscard();
        Assert.AreEqual("64[02 05 14 18 FF FF FF 01]", LastSent(), "a run with the discard");
        table.DrawFromDeck();
        Assert.AreEqual("63[02 05]", LastSent());
    }

    [Test]
    public void ATakeMovesTheShiftPlayersDiscardIntoTheTakenPlace()
    {
        Deal(Left, 20, 24, 32, 33, 45);
        Reply(49, P().I(Left).I(Top));
        Reply(21, P().I(Top).I(Top).B(7).B(2));
        Reply(21, P().I(Own).I(Left).B(28).B(1));
        PlayingCard taken = table.discards[3][1], shifted = table.discards[2][2];
        Assert.AreEqual(28, taken.code);
        taken.x = taken.targetX;
        taken.y = taken.targetY;
        Select(20);
        Select(24);
        table.TakeDiscard();
        Reply(64, P().I(Right).B(1).B(2).B(3));
        Assert.AreSame(shifted, table.discards[3][1], "the shift player's discard fills the taken place");
        Assert.AreEqual(taken.x, shifted.targetX);
        Assert.IsNull(table.discards[2][2]);
        Assert.AreEqual(3, table.discardSlot[2]);
        Assert.AreEqual(Right, table.shiftPlayer);
        Assert.AreEqual(28, table.takenRows[0][0].code);
        CollectionAssert.AreEqual(new[] { 32, 33, 45, 24, 20, 28 }, HandIds().Take(6).ToArray(),
                                  "the selected cards move to the end, last first, and the taken card joins them");
        CollectionAssert.AreEqual(new[] { 1, 1, 1 }, table.hand.Skip(3).Take(3).Select(c => (int)c.state).ToArray());
        Assert.AreSame(table.hand[5], table.takenCards[0]);
        Assert.AreSame(ExtendedViewBase.TurnCommand, table.middleCommand);
    }

    [Test]
    public void ATakeFromTheShiftPlayerOnlyEmptiesTheSlot()
    {
        Deal(Left, 20, 24);
        Reply(49, P().I(Left).I(Left));
        Reply(21, P().I(Own).I(Left).B(28).B(0));
        Reply(64, P().I(Top).B(1).B(0).B(1));
        Assert.IsNull(table.discards[3][0]);
        Assert.AreEqual(1, table.discardSlot[3]);
    }

    // Bad replies are dropped whole: nothing of the table changes.
    [TestCase(21, new[] { 0, 0, 0, 40, 0, 0, 0, 77, 5, 4 }, TestName = "a discard slot of 4")]
    [TestCase(21, new[] { 0, 0, 0, 40, 0, 0, 0, 77, 5, 64 }, TestName = "a discard slot of 64")]
    [TestCase(21, new[] { 0, 0, 0, 40, 0, 0, 0, 77, 60, 0 }, TestName = "a discard of card 60")]
    [TestCase(64, new[] { 0, 0, 0, 40, 1, 6, 0 }, TestName = "a take of six cards")]
    [TestCase(64, new[] { 0, 0, 0, 40, 1, 2, 21 }, TestName = "a shift slot of 21")]
    [TestCase(63, new[] { -5 }, TestName = "a drawn card of -5")]
    [TestCase(20, new[] { 30, 1, 2, 3, 4, 5, 6, 7, 8, 99, 0, 0, 0, 77, 0, 0, 0, 40 }, TestName = "a dealt card of 99")]
    [TestCase(51, new[] { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70 },
              TestName = "a revealed card of 70")]
    public void ABadReplyIsDroppedBeforeAnyChange(int command, int[] payload)
    {
        Deal(Own, 0, 5, 9);
        Reply(21, P().I(Own).I(Right).B(44).B(0));
        string before = string.Join(",", HandIds()) + "|" + table.turnPlayer + "|" + table.discards[1][0].code + "|" +
                        table.roundOver;
        TestLog.Begin();
        Wire w = P();
        foreach (int b in payload)
            w.B(b);
        Reply(command, w);
        Assert.IsTrue(TestLog.Messages().Any(m => m.Contains("out of range")), string.Join("\n", TestLog.Messages()));
        Assert.AreEqual(before, string.Join(",", HandIds()) + "|" + table.turnPlayer + "|" + table.discards[1][0].code +
                                    "|" + table.roundOver);
    }

    [Test]
    public void RepliesEndTheRound()
    {
        Deal(Own, 0, 1, 2);
        Reply(65, P().I(Top).B(1).B(0).I(0).I(0).I(0).I(0).B(4).B(5).B(6).B(-1).B(8).B(12).B(16));
        Reply(65, P().I(Top).B(1).B(0).I(0).I(0).I(0).I(0).B(20).B(24).B(28));
        CollectionAssert.AreEqual(new[] { 4, 5, 6, -1, 8, 12, 16, -1, 20, 24, 28, -1 }, table.laidMelds[2],
                                  "appended after one separator");
        Reply(67, P().B(1).B(32));
        Assert.AreEqual(Own, table.turnPlayer);
        Reply(65, P().I(Own).B(1).B(1).I(0).I(0).I(0).I(0).B(0).B(1).B(2));
        Assert.IsTrue(table.ownMeldsDown);
        Assert.AreEqual(-1, table.hand[0].code, "the laid cards leave the hand");
        Assert.IsTrue(table.roundOver);
        Assert.AreSame(ExtendedViewBase.GameCommand3, table.middleCommand);

        Reply(51, P().I(0).I(0).I(0).I(0).I(-1).I(-1).I(-1).I(-1).B(3).B(-1));
        Assert.AreEqual(-1, table.winnerSeat, "all points negative");
        Reply(51, P().I(0).I(0).I(0).I(0).I(12).I(5).I(-2).I(9).B(3).B(-1).B(7));
        Assert.AreEqual(1, table.winnerSeat);
        Assert.AreEqual(3, table.revealedHands[0][0]);
        Assert.AreEqual(7, table.revealedHands[1][0]);
    }

    [Test]
    public void ARestoredTableRunsWithoutADeal()
    {
        Reply(62, P().B(2).I(Own).I(Right).I(Top).B(9).B(-1).B(10).B(11).B(-1).B(-1).B(12).B(-1).B(13).B(-1).B(14));
        Assert.IsTrue(ExtendedViewBase.GameRunning);
        Assert.IsNull(table.discards[0][0], "the own rows stay empty");
        Assert.IsNull(table.takenRows[0][0]);
        Assert.AreEqual(14, table.discards[1][0].code);
        CollectionAssert.AreEqual(new[] { 10, 11 }, table.takenRows[1].Take(2).Select(c => (int)c.code).ToArray());
        Assert.AreEqual(12, table.takenRows[3][0].code);
        table.middleCommand = ExtendedViewBase.TurnCommand;
        clock = 5000;
        table.Tick();
        Assert.AreEqual("nothing", LastSent(), "no card to discard");
    }

    [Test]
    public void ACardAddedToALaidMeldJoinsTheFirstItFits()
    {
        Deal(Own, 0, 1, 2, 33);
        Reply(65, P().I(Own).B(1).B(0).I(0).I(0).I(0).I(0).B(0).B(1).B(2).B(-1).B(20).B(24).B(28));
        Reply(67, P().B(1).B(32));
        CollectionAssert.AreEqual(new[] { 0, 1, 2, -1, 20, 24, 28, 32, -1, -1, -1, -1 }, table.laidMelds[0]);
        table.laidMelds[0] = new[] { 4, 8, 12, 16, 20, 24, -1, -1, -1, -1, -1, -1 };
        table.AddToOwnMeld(28);
        Assert.AreNotEqual("67", LastSent().Substring(0, 2), "a six-card meld is skipped");
        table.laidMelds[0] = new[] { 4, 8, 12, -1, 9, 10, 11, -1, -1, -1, -1, -1 };
        table.AddToOwnMeld(16);
        Assert.AreEqual("67[02 05 04 08 0C 10]", LastSent());
    }

    [Test]
    public void TheTurnTimerActsOnceTheLimitIsPassed()
    {
        Deal(Right, 0, 4, 8, 13, 30, 51);
        Reply(49, P().I(Own).I(Right));
        Assert.AreSame(table.takeCommand, table.middleCommand);
        Assert.AreSame(table.drawCommand, table.rightCommand);
        ExtendedViewBase.TurnLimit = 3;
        clock = 3000;
        table.Tick();
        Assert.AreEqual("nothing", LastSent(), "3 seconds of 3: not yet");
        clock = 4000;
        table.Tick();
        Assert.AreEqual("63[02 05]", LastSent(), "at 4 seconds the deck is drawn");
        table.Tick();
        Assert.AreEqual(1, Sent().Length, "once");
        Reply(63, P().B(22));
        Assert.AreSame(ExtendedViewBase.TurnCommand, table.middleCommand);
        table.Tick();
        Assert.AreEqual("21[02 05 33]", LastSent(), "0 4 8 is a group: the highest free card, 51, goes");
    }

    [Test]
    public void DraggingACardOntoAnotherMovesIt()
    {
        Deal(Own, 0, 13, 30, 51);
        table.LayoutHand(true);
        foreach (PlayingCard c in table.hand)
            c.flagB = false;
        int y = MeldTableScreen.handAnchor.y;
        Press(table.hand[0].x, y);
        table.Update();
        MoveTo(table.hand[3].x + 2, y + 30);
        table.Update();
        Release();
        table.Update();
        EndFrame();
        CollectionAssert.AreEqual(new[] { 13, 30, 51, 0 }, HandIds().Take(4).ToArray());

        table.LayoutHand(true);
        Press(table.hand[1].x + 20, y);
        table.Update();
        Release();
        table.Update();
        EndFrame();
        Assert.IsTrue(table.hand[2].flagA, "a tap selects the top-most card under the finger");
        Assert.AreEqual(y - 15, table.hand[2].targetY);
    }

    // The other seats' revealed cards lie over where their names stand: the
    // names are drawn again over them.
    [Test]
    public void TheSeatsNamesAreDrawnOverTheTablesCards()
    {
        foreach (PlayerCharacter p in Enumerable.Range(0, 4).Select(i => (PlayerCharacter)ExtendedViewBase.Players.ElementAt(i)))
            p.SetName("p" + p.id);
        Deal(Own, 0, 5, 9, 14, 18, 23, 27, 32, 36);
        Assert.IsTrue(ExtendedViewBase.GameRunning);
        table.revealedHands[3] = new[] { 1, 2, 3, -1 };
        table.revealedHands[1] = new[] { 4, 6, -1 };
        var journal = DrawJournal(g => MeldPainter.Paint(table, g));
        int lastCard = journal.FindLastIndex(l => l.StartsWith("FillRect(") && l.EndsWith(", 72, 97)"));
        Assert.Greater(lastCard, 0, "the revealed cards are drawn");
        int namesAfter = journal.Skip(lastCard).Count(l => l.StartsWith("SeatLabel("));
        Assert.AreEqual(3, namesAfter, "the other seats' names, not the own under the hand\n" + string.Join("\n", journal));
    }

    // The meld cards keep the table's own size whatever a shedding table
    // left in the shared card statics (a large one leaves 144 x 194).
    [Test]
    public void CardsAreDrawnAtTheTablesOwnSize()
    {
        SheddingTableScreen.HandCardWidth = 144;
        SheddingTableScreen.HandCardHeight = 194;
        try
        {
            table.hand = new PlayingCard[MeldTableScreen.HandSlots];
            table.hand[0] = new PlayingCard(8) { x = 100, y = 100 };
            var journal = DrawJournal(g => MeldPainter.PaintHand(table, g));
            CollectionAssert.Contains(journal, "FillRect(64, 52, 72, 97)", string.Join("\n", journal));
        }
        finally
        {
            SheddingTableScreen.HandCardWidth = 72;
            SheddingTableScreen.HandCardHeight = 97;
        }
    }
}
