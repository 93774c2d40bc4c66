// The game's network path in the player: once the host has started the
// canvas, the canvas connects to the game's server setting (the server
// double) the way the game does, and the dispatcher handles what the server
// sends. When the server's closing text has been shown, the popups shown are
// logged and the player quits.
using System.Linq;
using System.Threading;
using KavraEngine;

public class GameNetCheck : MonoBehaviour
{
    public const string ClosingText = "the double says goodbye";
    bool asked;
    int toastFrames = -1;

    void Update()
    {
        if (GameHost.canvas == null)
            return;
        if (!asked)
        {
            asked = true;
            GameSetup.useDefaultServer = true;
            GameCanvas.ConnectToServer();
            Debug.Log("GameNetCheck: connecting to " + GameSetup.defaultHost + ":" + GameSetup.defaultPort);
            return;
        }
        // Headless frames are quick: leave the connection's threads time.
        Thread.Sleep(5);
        // A session that ended shows its toast: logged once, and the player
        // quits a few frames later, still drawing.
        if (toastFrames < 0 && GameCanvas.toastCountdown > 0 && GameCanvas.toastText == TextTables.sessionEndedText)
        {
            Debug.Log("GameNetCheck: toast \"" + GameCanvas.toastText + "\"");
            toastFrames = 20;
        }
        if (toastFrames > 0 && --toastFrames == 0)
            Application.Quit();
        string[] shown = CallJournal.Entries().Where(e => e.StartsWith("PopupView.Show")).ToArray();
        if (!shown.Any(e => e.Contains(ClosingText)))
            return;
        foreach (string entry in shown)
            Debug.Log("GameNetCheck: " + entry);
        ServerConnection.GetInstance().Close();
        Application.Quit();
    }
}
