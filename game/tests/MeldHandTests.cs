// The meld table's rules and hand grouping: the run and set tests, the
// automatic groups and what a taken card's group allows.
using NUnit.Framework;

[TestFixture]
public class MeldHandTests
{
    // A card of a rank (0..12) and suit (0..3).
    static int C(int rank, int suit) { return rank * 4 + suit; }

    static MeldHand HandOf(params int[] ids)
    {
        var hand = new MeldHand();
        for (int i = 0; i < ids.Length; i++)
            hand.Ids[i] = ids[i];
        return hand;
    }

    [Test]
    public void RunsAndSets()
    {
        var rows = new[] {
            new { ids = new[] { C(3, 1), C(4, 1), C(5, 1) }, run = true, set = false },
            new { ids = new[] { C(5, 1), C(3, 1), C(4, 1), -1 }, run = true, set = false },
            new { ids = new[] { C(11, 2), C(12, 2), C(0, 2) }, run = false, set = false },
            new { ids = new[] { C(3, 1), C(4, 2), C(5, 1) }, run = false, set = false },
            new { ids = new[] { C(3, 1), C(4, 1) }, run = false, set = false },
            new { ids = new[] { C(7, 0), C(7, 2), C(7, 3) }, run = false, set = true },
            new { ids = new[] { C(7, 0), C(7, 0), C(7, 3) }, run = false, set = false },
            new { ids = new[] { C(3, 1), C(3, 1), C(4, 1), C(5, 1) }, run = false, set = false },
            new { ids = new[] { -1, -1, -1 }, run = false, set = false },
        };
        foreach (var row in rows)
        {
            string name = string.Join(",", System.Array.ConvertAll(row.ids, i => i.ToString()));
            Assert.AreEqual(row.run, MeldHand.IsRun((int[])row.ids.Clone()), "run " + name);
            Assert.AreEqual(row.set, MeldHand.IsSet((int[])row.ids.Clone()), "set " + name);
        }
        CollectionAssert.AreEqual(new[] { 2, 5, 9, -1, -1 }, MeldHand.SortIds(new[] { -1, 9, 2, -1, 5 }));
    }

    [Test]
    public void TheFirstAutomaticGroupIs4AndThreeGroupsOfferTheLayDown()
    {
        MeldHand hand = HandOf(C(2, 0), C(3, 0), C(4, 0), C(9, 1), C(9, 2), C(9, 3), C(11, 0), C(6, 3), C(6, 1), C(6, 2));
        hand.RegroupHand();
        CollectionAssert.AreEqual(new[] { 4, 4, 4, 5, 5, 5, 0, 6, 6, 6 }, hand.Groups);
        Assert.IsTrue(hand.LayDownOffered);
        hand.ClearGroups();
        CollectionAssert.AreEqual(new int[10], hand.Groups);
        Assert.AreEqual(MeldHand.FirstGroupBase, hand.NextGroupNumber);
        Assert.IsFalse(hand.IsTakenGroup(0), "no taken cards: group 0 is not taken");
    }

    [Test]
    public void AFreeCardJoinsTheHeavierFittingNeighbour()
    {
        MeldHand hand = HandOf(C(2, 0), C(3, 0), C(4, 0), C(5, 0), C(8, 1));
        hand.RegroupHand();
        CollectionAssert.AreEqual(new[] { 4, 4, 4, 4, 0, 0, 0, 0, 0, 0 }, hand.Groups, "the 5 extends the run");
        MeldHand between = HandOf(C(4, 0), C(4, 1), C(4, 2), C(9, 3));
        between.Groups[0] = between.Groups[1] = between.Groups[2] = 4;
        between.Ids[3] = C(4, 3);
        between.ExtendGroupAt(3);
        Assert.AreEqual(4, between.Groups[3]);
    }

    [Test]
    public void ATakenCardsGroupDecidesWhatMayLeave()
    {
        // A taken 7 of suit 1 in a run 5-6-7-8 of suit 1 (group 1).
        MeldHand hand = HandOf(C(12, 3), C(5, 1), C(6, 1), C(7, 1), C(8, 1));
        hand.TakenGroups[0] = 1;
        hand.TakenIds[0] = C(7, 1);
        hand.TakenGroupCount = 1;
        for (int i = 1; i <= 4; i++)
            hand.Groups[i] = 1;
        Assert.IsTrue(hand.KeepsTakenMelds(0), "a card without a group may always leave");
        Assert.IsTrue(hand.KeepsTakenMelds(4), "the 8 leaves; 5-6-7 still hold the taken card");
        Assert.AreEqual(1, hand.Groups[3]);
        Assert.IsFalse(hand.KeepsTakenMelds(2), "without the 6 the taken 7 is cut off");

        // Without a taken card, a group that breaks is dissolved.
        MeldHand free = HandOf(C(5, 1), C(6, 1), C(7, 1));
        free.Groups[0] = free.Groups[1] = free.Groups[2] = 4;
        Assert.IsTrue(free.KeepsTakenMelds(1));
        CollectionAssert.AreEqual(new[] { 0, 0, 0 }, new[] { free.Groups[0], free.Groups[1], free.Groups[2] });
    }

    [Test]
    public void ADrawnCardGoesBeforeTheTakenGroups()
    {
        MeldHand hand = HandOf(C(1, 0), C(2, 1), C(7, 1), C(7, 2), C(7, 3), C(3, 0), C(4, 0), C(5, 0), C(9, 0), C(10, 0));
        hand.TakenGroups[0] = 1;
        hand.Groups[2] = hand.Groups[3] = hand.Groups[4] = 1;
        Assert.AreEqual(2, hand.InsertDrawnCard());
        Assert.AreEqual(C(7, 1), hand.Ids[3], "the taken group moved one slot right");
        Assert.AreEqual(5, HandOf(1, 2, 3, 4, 5).FirstFreeHandSlot());
        Assert.AreEqual(-1, MeldHand.FirstUnusedId(new[] { 1, 2 }));
    }
}
