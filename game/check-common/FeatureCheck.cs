// The common course of the checks that run a feature against the server
// double in the player: connect to the game's server setting, wait until the
// key exchange is done and the hello has gone, start the feature, and once it
// reports done, log what it holds, close the connection and quit.
using System.Threading;
using KavraEngine;

public abstract class FeatureCheck : MonoBehaviour
{
    int step;

    protected abstract void StartFeature();
    protected abstract bool Done();
    protected abstract string Report();

    void Update()
    {
        if (GameHost.canvas == null)
            return;
        // Headless frames are quick: leave the connection's threads time.
        Thread.Sleep(5);
        if (step == 0)
        {
            step = 1;
            GameSetup.useDefaultServer = true;
            GameCanvas.ConnectToServer();
            return;
        }
        if (step == 1)
        {
            if (!ServerConnection.keyed || ServerConnection.sender.Count != 0)
                return;
            step = 2;
            StartFeature();
            return;
        }
        if (!Done())
            return;
        Debug.Log(Report());
        ServerConnection.GetInstance().Close();
        Application.Quit();
    }
}
