// The hub in the player: once the canvas has connected to the game's server
// setting (the server double) and said hello, the hub handler is installed
// and the hub catalogue asked for, as when the hub feature starts. When the
// hub data has arrived, what the catalogue holds is logged and the player
// quits.
using System.Linq;
using System.Threading;
using KavraEngine;

public class GameHubCheck : MonoBehaviour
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
            HubHandler.Install();
            FeatureServiceC.RequestHubCatalogue();
            return;
        }
        if (HubScreen.PlaceableStock.Size() == 0 || ServerConnection.sender.Count != 0)
            return;
        Debug.Log("GameHubCheck: hub data; images " + string.Join(",", CatalogueManagerB.images.Select(
                      i => i == null ? "missing" : i.width + "x" + i.height).ToArray()) +
                  "; items " + CatalogueManagerB.keyedItems.Length + "; notes " + CatalogueManagerB.noteEntries.Size() +
                  "; money " + GameSetup.player.Amounts[1] + "; stored " +
                  (RecordStore.LoadRecord(CatalogueManagerB.versionsRecord) != null));
        ServerConnection.GetInstance().Close();
        Application.Quit();
    }
}
