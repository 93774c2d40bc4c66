// The fixture of the hall's and the tables' tests: a 480 x 320 canvas, the
// own player and the log captured; touches go through the canvas's pointer
// statics and requests are read back from the connection's queue.
using System.Linq;
using KavraTest;
using NUnit.Framework;

public abstract class HallFixture : GameFixture
{
    protected const int Own = 77;

    [SetUp]
    public void PrepareHall()
    {
        MakeCanvas(480, 320);
        GameCanvas.popup = new PopupView();
        GameSetup.player = new PlayerCharacter { id = Own };
        GameSetup.player.SetName("me");
        MapScreen.AltAmountMode = false;
        RoomHandler.sceneView = null;
        TestLog.Begin();
    }

    protected static Message[] Sent() { return ServerConnection.sender.Snapshot(); }

    protected static string Bytes(Message m)
    {
        sbyte[] payload = m.GetPayload() ?? new sbyte[0];
        return m.command + "[" + string.Join(" ", payload.Select(b => ((byte)b).ToString("X2")).ToArray()) + "]";
    }

    protected static string LastSent()
    {
        Message[] sent = Sent();
        return sent.Length == 0 ? "nothing" : Bytes(sent[sent.Length - 1]);
    }

    protected static void EndFrame()
    {
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerReleasedNow = false;
    }

    protected static TableEntry Table(int number, int players, bool locked, int bet)
    {
        return new TableEntry { table = (sbyte)number, high = players, flag1 = locked, amount = bet,
                                amountText = bet.ToString() };
    }
}
