// The gem duel on the real engine: its turn start, the swap gesture and its
// outcome, the line report, the bars, the effects and the layouts; requests
// are read back from the connection's queue.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class GemDuelTests : HallFixture
{
    const int Other = 40;
    GemDuelScreen duel;

    [SetUp]
    public void SeatTwo()
    {
        GemDuelScreen.ResetStatics();
        ExtendedViewBase.SeatCount = 2;
        ExtendedViewBase.Room = 2;
        ExtendedViewBase.Table = 5;
        ExtendedViewBase.Players = new ListWrapper();
        foreach (int id in new[] { Other, Own })
        {
            PlayerCharacter p = id == Own ? GameSetup.player : new PlayerCharacter { id = id };
            p.SetBoardValue(1, 100);
            p.SetBoardValue(5, 300);
            p.SetBoardValue(2, 20);
            p.SetBoardValue(6, 50);
            ExtendedViewBase.Players.AddElement(p);
        }
        ExtendedViewBase.OwnSeat = 1;
        duel = GemDuelScreen.GetInstance();
        duel.Show();
    }

    // Kinds with no line and no swap that makes one: every kind's cells lie
    // too far apart (a diagonal stripe of period six).
    static sbyte[][] NoMoveBoard()
    {
        var board = new sbyte[8][];
        for (int r = 0; r < 8; r++)
        {
            board[r] = new sbyte[8];
            for (int c = 0; c < 8; c++)
                board[r][c] = (sbyte)((c + 2 * r) % 6);
        }
        return board;
    }

    // The no-move board with the cells given by (row, column, kind) changed.
    static sbyte[][] With(params int[] cells)
    {
        sbyte[][] board = NoMoveBoard();
        for (int i = 0; i < cells.Length; i += 3)
            board[cells[i]][cells[i + 1]] = (sbyte)cells[i + 2];
        return board;
    }

    void Settle()
    {
        for (int i = 0; i < 60 && (duel.BoardSettling || duel.Swapping); i++)
            duel.Tick();
    }

    void Start(int first, sbyte[][] board)
    {
        duel.StartDuel(first, 30, board);
        Settle();
        now += 1500;
    }

    [Test]
    public void AnOwnTurnWithoutAPossibleSwapAsksForANewBoard()
    {
        Start(Own, NoMoveBoard());
        Assert.IsFalse(duel.AnyMovePossible());
        Assert.AreEqual("24[02 05]", LastSent());
        Assert.AreNotSame(duel.SelectCommand, duel.ActionCommand);

        ServerConnection.sender.Clear();
        GemDuelScreen.ResetStatics();
        duel = GemDuelScreen.GetInstance();
        Start(Own, With(0, 0, 5, 0, 1, 5, 1, 2, 5));
        Assert.IsTrue(duel.AnyMovePossible());
        Assert.AreEqual("nothing", LastSent());
        Assert.AreSame(duel.SelectCommand, duel.ActionCommand);
        Assert.AreSame(duel.PassCommand, duel.rightCommand);
    }

    [Test]
    public void ADuelStartedByTheOtherPlayerLeavesTheSelectionOff()
    {
        Start(Other, With(0, 0, 5, 0, 1, 5, 1, 2, 5));
        Assert.IsNull(duel.ActionCommand);
        duel.OnTurnChanged(Own);
        Assert.AreSame(duel.SelectCommand, duel.ActionCommand);
    }

    // Presses the centre of a cell and drags it by (dx, dy).
    void Drag(int row, int column, int dx, int dy)
    {
        int c = duel.CellSize;
        int x = duel.BoardX + column * c + c / 2, y = duel.BoardY + row * c + c / 2;
        Press(x, y);
        duel.Update();
        EndFrame();
        MoveTo(x + dx, y + dy);
        duel.Update();
    }

    [Test]
    public void HalfACellDoesNotSwapAndOnePixelMoreDoes()
    {
        // (1, 2) joins the two 5s of row 0 when it moves up.
        Start(Own, With(0, 0, 5, 0, 1, 5, 1, 2, 5));
        Assert.AreEqual(24, duel.CellSize);
        Drag(1, 2, 0, -12);
        Assert.IsFalse(duel.Swapping, "12 pixels is half a cell");
        Drag(1, 2, 0, -13);
        Assert.IsTrue(duel.Swapping);
        Settle();
        Assert.AreEqual("21[02 05 0A 02]", LastSent(), "the swap makes a line: sent");
    }

    [Test]
    public void ASwapWithoutALineGoesBackAndSendsNothing()
    {
        Start(Own, With(0, 0, 5, 0, 1, 5, 1, 2, 5));
        sbyte before = (sbyte)duel.Cell(10).tag;
        Drag(1, 2, 13, 0);
        Assert.IsTrue(duel.Swapping);
        Settle();
        Assert.AreEqual("nothing", LastSent());
        Assert.AreEqual(before, duel.Cell(10).tag, "the gems are back");
        Assert.AreSame(duel.SelectCommand, duel.ActionCommand);
    }

    [Test]
    public void ARunOfFourIsReportedAsFourCells()
    {
        Start(Other, With(2, 1, 5, 2, 2, 5, 2, 3, 5, 2, 4, 5));
        duel.ScanAndReportLines();
        Assert.AreEqual("64[02 05 11 12 13 14]", LastSent());
        Assert.IsFalse(duel.Gems.SelectMany(row => row).Any(cell => cell.matched), "writing clears the marks");
    }

    [Test]
    public void TheBarsRunByAHundredthOfTheLifeMaximum()
    {
        var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(0);
        p.SetBoardValue(3, -7);
        p.SetBoardValue(4, 5);
        var seen = new List<int>();
        while (GemDuelScreen.LifeChange(p) != 0)
        {
            GemDuelEffects.StepBars(p);
            seen.Add(GemDuelScreen.Life(p));
        }
        CollectionAssert.AreEqual(new[] { 96, 93 }, seen, "steps of 4 then 3");
        Assert.AreEqual(25, GemDuelScreen.Energy(p), "energy by the life maximum's step");
        Assert.AreEqual(0, GemDuelEffects.Fill(50, 0, 40), "a maximum of 0 fills nothing");
    }

    [Test]
    public void EachGemKindHasItsEffects()
    {
        Start(Own, NoMoveBoard());
        var counts = new Dictionary<int, int> { { 0, 4 }, { 1, 2 }, { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 0 }, { -1, 0 } };
        foreach (var pair in counts)
        {
            duel.Effects.RemoveAllElements();
            GemDuelEffects.SpawnGemSparks(duel, 12, 12, pair.Key);
            Assert.AreEqual(pair.Value, duel.Effects.Size(), "kind " + pair.Key);
        }
        // A spark on course locks on and speeds up.
        var spark = new StepMover(0, 0) { targetX = 100, targetY = 0, paramB = 5, smallB = 4, shortA = 10, smallA = 1 };
        GemDuelEffects.StepSpark(spark);
        Assert.AreEqual(new[] { 0, 6 }, new[] { spark.paramB, (int)spark.smallB });
        // With no life maximum the bar sparks still fly, to the bar's start.
        var p = (PlayerCharacter)ExtendedViewBase.Players.ElementAt(1);
        p.SetBoardValue(5, 0);
        duel.Effects.RemoveAllElements();
        GemDuelEffects.SpawnGemSparks(duel, 12, 12, 2);
        Assert.AreEqual(4, duel.Effects.Size());
    }

    [Test]
    public void CellSizesAreClampedAndA480ScreenTakesTheSmallLayout()
    {
        var sizes = new Dictionary<int, int> { { -5, 16 }, { 0, 16 }, { 16, 16 }, { 72, 72 }, { 127, 127 }, { 130, 127 }, { 300, 127 } };
        foreach (var pair in sizes)
            Assert.AreEqual(pair.Value, GemDuelScreen.ClampCell(pair.Key), "size " + pair.Key);
        ViewRoot.Scale = 2;
        Assert.AreEqual(KavraEngine.Screen.height > 480, GemDuelScreen.LargeLayout);
    }

    [Test]
    public void AfterTheDuelEndsMovesAndTurnsChangeNothing()
    {
        Start(Other, NoMoveBoard());
        duel.EndDuel();
        Assert.AreSame(ExtendedViewBase.GameCommand3, duel.rightCommand);
        duel.OnTurnChanged(Own);
        duel.OnMoveAnnounced(Other, 1, 2);
        Assert.AreEqual(-1, duel.TurnPlayerId);
        Assert.IsFalse(duel.Swapping);
        duel.EndGame();
        var me = GameSetup.player;
        Assert.AreEqual(new[] { GameCanvas.halfWidth, GameCanvas.viewHeight - 5 }, new[] { me.X, me.Y });
    }

    // The duel puts the opponent into the world's object list; leaving the
    // table takes it and its companion out again, while the same player on
    // the map (another entry with the same id) and its companion stay.
    [Test]
    public void LeavingTheTableTakesTheOpponentOutOfTheWorld()
    {
        WorldController.ObjectList.RemoveAllElements();
        var onMap = new PlayerCharacter { id = Other };
        var mapCompanion = new CompanionActor(onMap);
        WorldController.ObjectList.AddElement(onMap);
        WorldController.ObjectList.AddElement(mapCompanion);
        Start(Other, NoMoveBoard());
        PlayerCharacter opponent = ExtendedViewBase.FindPlayer(Other);
        CollectionAssert.Contains(WorldController.ObjectList.ToArray(), opponent, "placed for the duel");
        WorldController.ObjectList.AddElement(new CompanionActor(opponent));
        duel.EndDuel();
        duel.EndGame();
        new LeaveTableAction(duel).Run();
        CollectionAssert.AreEqual(new object[] { onMap, mapCompanion }, WorldController.ObjectList.ToArray());
        Assert.IsTrue(opponent.Removed);
        // A second leave (or the next table's entry) finds nothing more to take.
        duel.ResetGame();
        Assert.AreEqual(2, WorldController.ObjectList.Size());
    }
}
