// The content catalogue in the player: once the canvas has connected to the
// game's server setting (the server double) and said hello, the catalogue
// handler is installed and the index asked for, as after the player data
// has loaded. When the catalogue has completed, what it holds is logged and
// the player quits.
using System.Linq;
using System.Threading;
using KavraEngine;

public class GameCatalogueCheck : MonoBehaviour
{
    int step;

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
            CatalogueHandler.Install();
            FeatureServiceA.RequestMinus11();
            return;
        }
        if (CatalogueManagerA.pendingCount != 0 || CatalogueManagerA.pendingImages != null)
            return;
        ImageEntry image = CatalogueManagerA.GetRecord(1);
        Debug.Log("GameCatalogueCheck: complete; image 1 is " + (image != null && image.image != null
                      ? image.image.width + "x" + image.image.height : "missing") +
                  "; templates " + CatalogueManagerA.templates.Count(t => t != null) + "; areas " +
                  CatalogueManagerA.objectDefs.Size() + "; markers " + CatalogueManagerA.placements.Size() +
                  "; stored " + (RecordStore.LoadRecord(CatalogueManagerA.placementsRecord) != null));
        ServerConnection.GetInstance().Close();
        Application.Quit();
    }
}
