// The hub in the player: once the canvas has connected to the game's server
// setting (the server double) and said hello, the hub handler is installed
// and the hub catalogue asked for, as when the hub feature starts. When the
// hub data has arrived, what the catalogue holds is logged and the player
// quits.
using System.Linq;

//
// With KAVRA_HUB_CHECK_BUY set, the hub's shop is opened on the catalogue
// that came, its first crop row is chosen, 3 is typed on the keyboard and the
// first price is taken; the player quits once the double has answered the
// purchase.
public class GameHubCheck : FeatureCheck
{
    const short BoughtKey = 7;
    bool buying = System.Environment.GetEnvironmentVariable("KAVRA_HUB_CHECK_BUY") != null;
    int purchaseStep, heldBefore;

    protected override void StartFeature()
    {
        HubHandler.Install();
        FeatureServiceC.RequestHubCatalogue();
    }

    protected override bool Done()
    {
        if (HubScreen.PlaceableStock.Size() == 0 || ServerConnection.sender.Count != 0)
            return false;
        return !buying || Buy();
    }

    // One step a frame, as a player's taps would come.
    bool Buy()
    {
        switch (purchaseStep)
        {
        case 0:
            heldBefore = Bought();
            HubScreen.GetInstance().OpenShop();
            var row = (Command)ListScreen.GetInstance().TabEntries[0].ElementAt(0);
            KavraEngine.Debug.Log("GameHubCheck: the shop's first row is a " + row.GetType().Name);
            row.Execute();
            break;
        case 1:
            KeyboardInput.receiver.OnTextEntered("3");
            break;
        case 2:
            GameCanvas.popup.leftCommand.Execute();
            break;
        default:
            return Bought() >= heldBefore + 3;
        }
        purchaseStep++;
        return false;
    }

    static int Bought()
    {
        TextEntry held = TextEntry.FindById(HubScreen.PlaceableStock, BoughtKey);
        return held == null ? 0 : HubStock.Count(held);
    }

    protected override string Report()
    {
        return "GameHubCheck: hub data; images " + string.Join(",", CatalogueManagerB.images.Select(
                      i => i == null ? "missing" : i.width + "x" + i.height).ToArray()) +
                  "; items " + CatalogueManagerB.keyedItems.Length + "; notes " + CatalogueManagerB.noteEntries.Size() +
                  "; money " + GameSetup.player.Amounts[1] + "; stored " +
                  (RecordStore.LoadRecord(CatalogueManagerB.versionsRecord) != null) +
                  (buying ? "; bought " + heldBefore + " + 3 = " + Bought() : "");
    }
}
