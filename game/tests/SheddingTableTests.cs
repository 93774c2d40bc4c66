// The shedding table on the real engine: the first play's lowest card, the
// beat check, reordering the hand, the automatic pass and the tick's deal.
using System.Linq;
using NUnit.Framework;

[TestFixture]
public class SheddingTableTests : HallFixture
{
    const int Other = 40;
    SheddingTableScreen table;

    [SetUp]
    public void SeatTwo()
    {
        GameMath.BuildTables();
        SheddingTableScreen.ResetStatics();
        ExtendedViewBase.SeatCount = 4;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.Players = new ListWrapper();
        ExtendedViewBase.Players.AddElement(GameSetup.player);
        ExtendedViewBase.Players.AddElement(new PlayerCharacter { id = Other });
        ExtendedViewBase.OwnSeat = 0;
        table = SheddingTableScreen.GetInstance();
        table.Show();
    }

    static ListWrapper Hand(params int[] ids)
    {
        var hand = new ListWrapper();
        foreach (int id in ids)
            hand.AddElement(new PlayingCard((sbyte)id));
        return hand;
    }

    void Select(params int[] ids)
    {
        for (int i = 0; i < table.Hand.Size(); i++)
        {
            var card = (PlayingCard)table.Hand.ElementAt(i);
            if (ids.Contains(card.code))
            {
                table.Reserved2 = i;
                table.SetCursorSelected(true);
            }
        }
    }

    [Test]
    public void TheFirstPlayOfTheFirstGameMustHoldTheLowestCard()
    {
        table.StartGame(Own, 30, Hand(9, 0, 5, 20, 21));
        Assert.IsTrue(table.MustPlayLowest);
        Assert.AreEqual(new sbyte[] { 0, 5, 9, 20, 21 }, table.Hand.ToArray().Cast<PlayingCard>().Select(c => c.code).ToArray(),
                        "the hand is sorted");
        Select(5);
        table.PlaySelection();
        Assert.AreEqual("nothing", LastSent(), "without card 0: refused");
        Select(0);
        Assert.AreEqual(HandRules.Invalid, table.SelectionType, "0 and 5 make no combination");
        table.Reserved2 = 1;
        table.SetCursorSelected(false);
        table.PlaySelection();
        Assert.AreEqual("21[02 05 01 00]", LastSent());
        Assert.IsFalse(table.MustPlayLowest);
    }

    [Test]
    public void APlayThatDoesNotBeatTheTableIsRefused()
    {
        table.FirstGame = false;
        table.StartGame(Own, 30, Hand(4, 8, 40));
        table.OnCardsPlayed(Other, new sbyte[] { 20 }, Own);
        Assert.AreEqual(HandRules.Single, table.TrickType);
        Select(8);
        table.PlaySelection();
        Assert.AreEqual("nothing", LastSent(), "8 does not beat 20");
        table.Reserved2 = 1;
        table.SetCursorSelected(false);
        Select(40);
        table.PlaySelection();
        Assert.AreEqual("21[02 05 01 28]", LastSent());
        table.OnPass(Other, Own, true);
        Assert.AreEqual(0, table.TrickCards.Size(), "a new trick clears the table");
        Assert.AreEqual(HandRules.Invalid, table.TrickType);
    }

    [Test]
    public void MovingACardShiftsTheOnesBetween()
    {
        table.StartGame(Other, 30, Hand(1, 2, 3, 4, 5));
        table.LayoutHand(true);
        int[] targets = table.Hand.ToArray().Cast<PlayingCard>().Select(c => c.targetX).ToArray();
        table.MoveCard(0, 3);
        Assert.AreEqual(new sbyte[] { 2, 3, 4, 1, 5 }, table.Hand.ToArray().Cast<PlayingCard>().Select(c => c.code).ToArray());
        CollectionAssert.AreEqual(targets, table.Hand.ToArray().Cast<PlayingCard>().Select(c => c.targetX).ToArray(),
                                  "the slots keep their targets");
        table.MoveCard(4, 1);
        Assert.AreEqual(new sbyte[] { 2, 5, 3, 4, 1 }, table.Hand.ToArray().Cast<PlayingCard>().Select(c => c.code).ToArray());
    }

    [Test]
    public void TheTurnPassesByItselfOnlyOnTheOwnTurn()
    {
        table.StartGame(Other, 10, Hand(1, 2, 3));
        now += 10000;
        table.Tick();
        Assert.AreEqual("nothing", LastSent(), "not my turn");
        table.OnPass(Other, Own, false);
        now += 10000;
        table.Tick();
        Assert.AreEqual("49[02 05]", LastSent());
        Assert.AreEqual(-1, table.Reserved1);
    }

    [Test]
    public void TheDealArrivesOneCardAfterAnother()
    {
        table.StartGame(Other, 30, Hand(1, 2, 3, 4));
        var cards = table.Hand.ToArray().Cast<PlayingCard>().ToArray();
        for (int i = 0; i < 200 && cards[3].flagB; i++)
            table.Tick();
        Assert.IsFalse(cards[3].flagB, "the last card arrives first");
        Assert.IsTrue(cards[0].flagB, "the first is still on its way");
        for (int i = 0; i < 200 && table.Hand.ToArray().Cast<PlayingCard>().Any(c => c.flagB); i++)
            table.Tick();
        Assert.IsFalse(table.Hand.ToArray().Cast<PlayingCard>().Any(c => c.flagB));
    }

    // At a game's end another player's revealed hand leaves the own hand
    // drawn until the table is reset; the own hand revealed leaves the row.
    [Test]
    public void AnotherPlayersRevealKeepsTheOwnHandUntilTheReset()
    {
        table.StartGame(Other, 30, Hand(1, 2, 3));
        ExtendedViewBase.GameOver = true;
        table.RevealHand(Other, new sbyte[] { 6, 5 });
        Assert.AreEqual(3, table.Hand.Size());
        Assert.IsTrue(ExtendedViewBase.GameRunning, "the hand is drawn while the game runs");
        Assert.AreEqual(new sbyte[] { 5, 6 }, table.RevealedCards.ToArray().Cast<PlayingCard>().Select(c => c.code).ToArray());
        table.EndGame();
        Assert.IsFalse(ExtendedViewBase.GameRunning || ExtendedViewBase.GameOver, "closed: nothing of the game drawn");

        table.StartGame(Other, 30, Hand(1, 2, 3));
        table.RevealHand(Own, new sbyte[] { 1, 2, 3 });
        Assert.AreEqual(0, table.Hand.Size());
        Assert.AreEqual(3, table.RevealedCards.Size());
    }

    [Test]
    public void AnEmptyPlayOrRevealIsSafe()
    {
        table.StartGame(Other, 30, Hand(1, 2));
        table.OnCardsPlayed(Other, new sbyte[0], Own);
        table.RevealHand(Other, new sbyte[0]);
        Assert.AreEqual(0, table.TrickCards.Size());
        Assert.AreEqual(0, table.RevealedCards.Size());
    }

    // A full hand, two cards raised, on the small and the large screen: every
    // card lies inside the screen with a margin at both sides.
    // (The view bar heights are those the two display profiles give.)
    [TestCase(480, 320, 1, 50)]
    [TestCase(1136, 640, 2, 80)]
    public void AFullHandFitsTheScreen(int width, int height, int scale, int bar)
    {
        ViewRoot.Scale = scale;
        ViewBase.HeaderHeight = bar;
        GameCanvas.canvasWidth = width;
        GameCanvas.halfWidth = width / 2;
        GameCanvas.canvasHeight = height;
        SheddingTableScreen.ResetStatics();
        table = SheddingTableScreen.GetInstance();
        table.Show();
        table.StartGame(Own, 30, Hand(2, 6, 9, 13, 14, 22, 27, 31, 35, 40, 44, 47, 50));
        Select(13, 14);
        table.LayoutHand(true);
        int w = SheddingTableScreen.HandCardWidth, h = SheddingTableScreen.HandCardHeight;
        foreach (PlayingCard card in table.Hand.ToArray().Cast<PlayingCard>())
        {
            string at = "card " + card.code + " at " + card.x + "," + card.y;
            Assert.GreaterOrEqual(card.x - w / 2, SheddingTableScreen.HandMargin, at);
            Assert.LessOrEqual(card.x + w / 2, width - SheddingTableScreen.HandMargin, at);
            Assert.GreaterOrEqual(card.y - h / 2, 0, at);
            Assert.LessOrEqual(card.y + h / 2, height, at);
        }
    }
}
