// The dice table on the real engine: the betting turn, its timer, the stake
// chips and the thrown items; requests read back from the connection's queue.
using System.Linq;
using NUnit.Framework;

[TestFixture]
public class DiceTableTests : HallFixture
{
    const int Host = 40;
    DiceTableScreen dice;

    [SetUp]
    public void SeatThree()
    {
        GameMath.BuildTables();
        DiceTableScreen.ResetStatics();
        ExtendedViewBase.SeatCount = 5;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.HostId = Host;
        ExtendedViewBase.Players = new ListWrapper();
        foreach (int id in new[] { Host, Own, 41 })
            ExtendedViewBase.Players.AddElement(id == Own ? GameSetup.player : new PlayerCharacter { id = id });
        dice = DiceTableScreen.GetInstance();
        dice.Show();
        dice.OnGameStart(10);
    }

    // A game over at another table leaves its flags up: the first dice
    // table made after it still opens, its players seated when it is shown.
    [Test]
    public void TheFirstDiceTableAfterAnotherGameOpens()
    {
        DiceTableScreen.ResetStatics();
        DiceTableScreen.DiceSeatPoints = new MapPoint[DiceTableScreen.DiceSeatPoints.Length];
        ExtendedViewBase.GameOver = true;
        DiceTableScreen made = DiceTableScreen.GetInstance();
        made.Show();
        var host = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(0);
        Assert.AreEqual(DiceTableScreen.DiceSeatPoints[ExtendedViewBase.SeatSide[0]].x, host.X);
    }

    [Test]
    public void TheSeventhUnitOfATurnIsNotAdded()
    {
        dice.SelectedCell = 2;
        for (int i = 0; i < 8; i++)
            dice.OnCommandId(ExtendedViewBase.TurnId);
        Assert.AreEqual(6, dice.CellAt(2).Units);
        Assert.AreEqual(8, dice.BetCount, "the actions keep counting");
        dice.OnCommandId(DiceTableScreen.ConfirmId);
        Assert.AreEqual("21[02 05 00 00 06 00 00 00]", LastSent());
        Assert.AreEqual(0, dice.CellAt(2).Units, "sending resets the cells");
    }

    [Test]
    public void ATenSecondTurnSendsTheBetsAtElevenSeconds()
    {
        dice.SelectedCell = 0;
        dice.OnCommandId(ExtendedViewBase.TurnId);
        now += 10999;
        dice.Tick();
        Assert.AreEqual("nothing", LastSent(), "10 whole seconds: still betting");
        now += 1;
        dice.Tick();
        Assert.AreEqual("21[02 05 01 00 00 00 00 00]", LastSent());
        Assert.AreEqual(1, dice.Phase);
        Assert.IsTrue(dice.InputLocked);
    }

    [Test]
    public void AHostNeverBets()
    {
        ExtendedViewBase.HostId = Own;
        dice.OnGameStart(10);
        Assert.IsNull(dice.middleCommand);
        Assert.IsNull(dice.rightCommand);
        now += 20000;
        dice.Tick();
        Assert.AreEqual("nothing", LastSent());
    }

    [Test]
    public void ChipsMoveHalfTheWayAndSnapWhenHalfIsNothing()
    {
        var rows = new[] { new { from = 0, to = 1, next = 1 }, new { from = 0, to = 2, next = 1 },
                           new { from = 0, to = -3, next = -2 }, new { from = 0, to = -1, next = -1 },
                           new { from = 5, to = 5, next = 5 } };
        foreach (var row in rows)
            Assert.AreEqual(row.next, StakeChip.Approach(row.from, row.to), row.from + " toward " + row.to);
    }

    [Test]
    public void AMovedStakeSlidesToItsNewCell()
    {
        dice.OnSeatStakes(1, new sbyte[] { 3, 0, 0, 0, 0, 0 });
        Assert.AreEqual(6, dice.StakeChips.Size());
        dice.OnStakeMoved(1, 0, 4, 3);
        for (int i = 0; i < 20 && dice.MovePending; i++)
            dice.Tick();
        Assert.IsFalse(dice.MovePending);
        Assert.IsTrue(dice.StakeChips.Size() > 0);
        var moved = (StakeChip)dice.StakeChips.ElementAt(dice.StakeChips.Size() - 1);
        Assert.AreEqual(new[] { 4, 3 }, new[] { moved.Cell, moved.Amount });
    }

    [Test]
    public void AnItemThrownAtAPlayerWithinItsSpeedIsGoneAtOnce()
    {
        var a = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(0);
        var b = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(2);
        a.X = 100;
        b.X = 300;
        dice.ThrowItem(0, 2, 7);
        Assert.AreEqual(1, dice.FlyingItems.Size());
        for (int i = 0; i < 200 && dice.FlyingItems.Size() > 0; i++)
            dice.Tick();
        Assert.AreEqual(0, dice.FlyingItems.Size(), "it arrives");
        dice.ThrowItem(0, 2, 0);
        Assert.AreEqual(0, dice.FlyingItems.Size(), "item 0 is nothing");
    }

    [Test]
    public void TheResultShowsTheDiceAndPays()
    {
        dice.OnAutoBet(new sbyte[] { 4, 1, 2 });
        Assert.AreEqual("21[02 05 00 00 00 00 06 00]", LastSent());
        Assert.AreEqual(3, dice.Dice.Size());
        dice.OnResults(new[] { 0, 50, -20 });
        dice.Tick();
        Assert.AreEqual(new[] { 4, 1, 2 }, Enumerable.Range(0, 3).Select(i => ((RollingDie)dice.Dice.ElementAt(i)).Face).ToArray());
        Assert.AreEqual(50, GameSetup.player.GetShownAmount());
        Assert.AreSame(dice.CancelCommand, dice.middleCommand);
    }
}
