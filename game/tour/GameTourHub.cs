// The tour's hub, played through the server double: the world map's hub
// place switches to the hub feature (its catalogue, data and map come from
// the double) and the own hub is asked for as the world's hub door asks; an
// empty plot is cleared and planted from the hub's menu, a plot is tended and
// a ripe one harvested with the hub's work command; the neighbour's hub is
// visited from the hub's contact list, and the hub's menu leaves for the
// world. Each step waits for the double's answer.
using System;
using KavraEngine;

public partial class GameTourCheck
{
    // The double's neighbour in the yard, and the plots of the own hub the
    // steps work (its empty, needs-tending and ripe plots).
    public const int NeighbourId = 78;
    const int PlantPlot = 0, TendPlot = 1, RipePlot = 5;
    const short CropKey = 7;
    const int HubPlace = 7;
    // Polls a step's condition must hold in a row: a reply still on its way
    // lands before the stop stands.
    const int QuietPolls = 5;

    // A hub stop: every step waits for the double's answer and its
    // condition must hold QuietPolls times in a row.
    static Stop Played(string name)
    {
        return Stop.At(name).Opening(() => {
            ClearOverlays();
            // The hub is laid out while the stop waits, after as many frames
            // as the double's answers take: chance gives one value
            // throughout, so the layout's draws are the same in every run.
            GameMath.Generator = new ScriptedRandom(Chance[0]);
        }).Quiet(QuietPolls).Server();
    }

    // The hub's stops, in the tour's order. The way in: the world map's hub
    // place, then the own hub asked for from the yard as its hub door asks.
    static Stop HubHome()
    {
        return Played("hub")
            .Do(TravelToHub).Until(InTheYard)
            .Do(AskForOwnHub).Until(() => HubShown(GameSetup.player.Id))
            .Offline(() => GameHubFrameCheck.Show("hub"));
    }

    // The hub's contact list, then its visit command on the neighbour's row.
    static Stop HubVisit()
    {
        return Played("hub-visit").Do(OpenContacts).Until(ContactsShown).Do(VisitNeighbour).Until(() => HubShown(NeighbourId));
    }

    // An empty plot is cleared by the work command, then the crop is
    // chosen from the hub's planting menu.
    static Stop HubPlanted()
    {
        return Played("hub-planted")
            .Do(() => WorkPlot(PlantPlot)).Until(() => Idle() && OwnPlot(PlantPlot).tile == ClearedTile(OwnPlot(PlantPlot)))
            .Do(() => WorkPlot(PlantPlot)).Until(MenuOpen)
            .Do(TapFirstMenuEntry).Until(() => Idle() && OwnPlot(PlantPlot).kindKey == CropKey);
    }

    static Stop HubTended()
    {
        return Played("hub-tended")
            .Do(() => WorkPlot(TendPlot))
            .Until(() => Idle() && !OwnPlot(TendPlot).drawFlag && OwnPlot(TendPlot).growthPercent > 60);
    }

    static Stop HubCollected()
    {
        return Played("hub-collected")
            .Do(() => WorkPlot(RipePlot))
            .Until(() => Idle() && OwnPlot(RipePlot).stage == 6 && HubScreen.ProduceStock != null &&
                         HubScreen.ProduceStock.Size() > 0);
    }

    static Stop HubLeft() { return Played("hub-left").Do(LeaveHub).Until(BackInTheWorld); }

    // Nothing waits: no popup, nothing unsent, no hub action running.
    static bool Quiet()
    {
        return GameCanvas.activeDialog == null && ServerConnection.sender.Waiting == 0;
    }

    static bool Idle() { return Quiet() && HubScreen.ActionMode == -1 && HubImagesIn(); }

    // Every hub image asked of the server has come (a pending one is an
    // entry without its image).
    static bool HubImagesIn()
    {
        foreach (object each in CatalogueManagerB.imageCache.table.Values)
        {
            var entry = each as CachedImage;
            if (entry != null && entry.image == null)
                return false;
        }
        return true;
    }

    // The world map's hub place, as its travel command asks for it.
    static void TravelToHub()
    {
        WorldMapView.GetInstance().selectedPlace = HubPlace;
        MapScreen.GetInstance().RequestWorldMapPlace();
    }

    // The hub feature is up, its catalogue whole, and the yard (the map the
    // hub's map request was answered with) is shown.
    static bool InTheYard()
    {
        return MessageDispatcher.GetInstance().featureHandler is HubHandler && CatalogueManagerB.pendingValue == 0 &&
               GameCanvas.currentScreen == MapScreen.Existing() && Quiet();
    }

    // The world's hub door: the own hub, laid out.
    static void AskForOwnHub()
    {
        GameCanvas.ShowWaitingDefault();
        HubScreen.GetInstance().RequestHub(GameSetup.player.Id, true);
    }

    // The hub menu's board: the contact list.
    static void OpenContacts() { HubScreen.GetInstance().OnListenerCommand(16, 0); }

    static bool ContactsShown()
    {
        PlayerListView list = PlayerListView.GetInstance();
        return GameCanvas.currentScreen == list && PlayerListView.FindContact(NeighbourId) != null &&
               list.leftCommand != null && Quiet();
    }

    // The list's soft key on its first row (the neighbour): the visit.
    static void VisitNeighbour() { PlayerListView.GetInstance().leftCommand.Execute(); }

    static bool HubShown(int owner)
    {
        return GameCanvas.currentScreen == HubScreen.Existing() && HubScreen.OwnerId == owner &&
               HubScreen.Plots.Size() > 0 && Idle();
    }

    static CommandList OwnPlot(int index) { return HubScreen.PlotAt(index) ?? new CommandList(); }

    static int ClearedTile(CommandList plot)
    {
        HubScreen hub = HubScreen.GetInstance();
        return plot.number == 2 ? (int)hub.tileCodesKind2[1] : hub.tileCodesKind1[1];
    }

    // The player stands left of the plot facing it, as a tap on the plot
    // walks it there, and runs the hub's work command.
    static void WorkPlot(int index)
    {
        CommandList plot = OwnPlot(index);
        PlayerCharacter me = GameSetup.player;
        int cell = WorldController.TileSize;
        me.X = me.TargetX = (plot.cellX - 1) * cell + cell / 2;
        me.Y = me.TargetY = plot.cellY * cell + cell / 2;
        me.Facing = me.FinalFacing = Actor.FacingRight;
        HubScreen.TapTile = new MapPoint(plot.cellX, plot.cellY);
        HubScreen.GetInstance().OnCommandId(0);
    }

    static bool MenuOpen()
    {
        CommandMenuWindow menu = CommandMenuWindow.GetInstance();
        return menu.expanded && menu.entries.Size() > 0 && Quiet();
    }

    // A tap on the middle of the menu's first button.
    static void TapFirstMenuEntry()
    {
        CommandMenuWindow menu = CommandMenuWindow.GetInstance();
        GameCanvas.pointerX = menu.stripX + ViewRoot.Margin + 1 + menu.buttonWidth / 2;
        GameCanvas.pointerY = menu.stripY + menu.buttonHeight / 2;
        menu.TapAt();
    }

    // The hub menu's exit.
    static void LeaveHub() { HubScreen.GetInstance().OnListenerCommand(0, 0); }

    static bool BackInTheWorld()
    {
        return MessageDispatcher.GetInstance().featureHandler is WorldHandler &&
               GameCanvas.currentScreen == MapScreen.Existing() && Quiet();
    }
}
