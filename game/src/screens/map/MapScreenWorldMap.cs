// The map screen's way to the world map: the local map is built once from
// the layout resource, a server map is asked for; a tapped place sends its
// travel request.
public partial class MapScreen
{
    public const string WorldLayoutResource = "worldlayout";
    public const string WorldImageName = "worldmap";
    public const string PlaceCaption = "Travel";
    public const string TravelText = "Travelling to ", TravelSuffix = "...";
    public const sbyte PlaceCommandId = 3;
    public static readonly string[] WorldPlaceNames = { "Harbour", "Old Town", "Market", "Meadow", "Forest", "Hills", "Lake", "Castle" };

    // The game goes on once the player's data and the catalogue are in. A
    // new account (connected, no character yet) is taken to the character
    // creation through the world map's entry; a player with a character is
    // taken into the world by the server's feature switch.
    public void ContinueStart()
    {
        CallJournal.Record("MapScreen.ContinueStart");
        PlayerCharacter player = GameSetup.player;
        if (ServerConnection.connected && player != null && player.Gender == 0)
            ShowWorldMap();
    }

    public void ShowWorldMap()
    {
        PlayerCharacter player = GameSetup.player;
        if (ServerConnection.connected && player != null && player.Gender == 0)
        {
            CharacterCreateScreen.GetInstance().Show();
            GameCanvas.EndWaiting();
            return;
        }
        GameCanvas.busyState = 0;
        if (!localWorldMap)
        {
            RequestService.GetInstance().RequestMinus1(9);
            RequestService.GetInstance().RequestMinus92(0);
            return;
        }
        WorldMapView view = WorldMapView.GetInstance();
        if (WorldMapView.notBuilt && BuildLocalWorldMap(view))
            WorldMapView.notBuilt = false;
        view.selectedPlace = 3;
        view.Open();
        GameCanvas.EndWaiting();
        if (WorldMapView.pendingAction != null && !WorldMapView.pendingActionRun && !GameCanvas.firstEntry)
        {
            WorldMapView.pendingAction.Run();
            WorldMapView.pendingActionRun = true;
        }
    }

    bool BuildLocalWorldMap(WorldMapView view)
    {
        WorldController.SpecialMode = -1;
        WorldMapView.mapImage =
            GameImage.CreateFromBytesResource(TextTables.ImageFolder(GameCanvas.uiScale) + WorldImageName);
        sbyte[] layout = WorldController.ReadResource(WorldLayoutResource) ?? new sbyte[0];
        int columns = WorldMapView.LocalColumns;
        ListWrapper places = WorldMapView.PlacesFromLayout(layout, columns, WorldPlaceNames);
        WorldController.CurrentMapId = -1;
        WorldMapView.localMap = true;
        return view.Init(null, layout, places, columns, 16 * ViewRoot.Scale,
                         new Command(PlaceCaption, PlaceCommandId, this));
    }

    // The tapped place's travel request behind the waiting popup.
    public void RequestWorldMapPlace()
    {
        int m = WorldMapView.GetInstance().selectedPlace;
        RequestService requests = RequestService.GetInstance();
        if (m == 0)
            requests.RequestMinus1(11);
        else if (m >= 1 && m <= 6)
            requests.RequestMinus1(9);
        else if (m == 7)
            requests.RequestMinus1(10);
        string name = m >= 0 && m < WorldPlaceNames.Length ? WorldPlaceNames[m] : "";
        GameCanvas.ShowWaiting(TravelText + name + TravelSuffix);
    }
}
