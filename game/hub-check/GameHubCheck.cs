// The hub in the player: once the canvas has connected to the game's server
// setting (the server double) and said hello, the hub handler is installed
// and the hub catalogue asked for, as when the hub feature starts. When the
// hub data has arrived, what the catalogue holds is logged and the player
// quits.
using System.Linq;

public class GameHubCheck : FeatureCheck
{
    protected override void StartFeature()
    {
        HubHandler.Install();
        FeatureServiceC.RequestHubCatalogue();
    }

    protected override bool Done()
    {
        return HubScreen.PlaceableStock.Size() != 0 && ServerConnection.sender.Count == 0;
    }

    protected override string Report()
    {
        return "GameHubCheck: hub data; images " + string.Join(",", CatalogueManagerB.images.Select(
                      i => i == null ? "missing" : i.width + "x" + i.height).ToArray()) +
                  "; items " + CatalogueManagerB.keyedItems.Length + "; notes " + CatalogueManagerB.noteEntries.Size() +
                  "; money " + GameSetup.player.Amounts[1] + "; stored " +
                  (RecordStore.LoadRecord(CatalogueManagerB.versionsRecord) != null);
    }
}
