// Stepping onto certain tiles does something: opens a building, a shop or a
// travel list, sends the player to another map, seats the player, starts
// fishing or asks the server for a service. The code under a map pixel
// picks the action; a true result stops the walk.
public partial class WorldController
{
    public const int SeatedState = 14;
    public const string ReturnQuestion = "Go back?", LinkOpenCaption = "Open", LinkDeclineCaption = "Later";

    // The links of the catalogue, each with the map places that offer it.
    public static ListWrapper LinkList;

    static void Waiting() { GameCanvas.ShowWaitingDefault(); }

    static void ReportPosition() { MapScreen.SendOwnPosition(); }

    static void SaveTravelPosition()
    {
        TravelSavedX = GameSetup.player.X;
        TravelSavedY = GameSetup.player.Y;
    }

    static RequestService Requests { get { return RequestService.GetInstance(); } }

    public bool ActivateTileAt(int x, int y)
    {
        TapPending = false;
        int code = TileCodeAtPixel(x, y);
        if (code <= -2 && code >= -125)
        {
            if (code == -2)
                return false;
            Waiting();
            LastTileAction = code;
            Requests.RequestMinus95((short)(code + 125));
            return true;
        }
        PlayerCharacter me = GameSetup.player;
        switch (code)
        {
        case -1:
            ReportPosition();
            if (CurrentMapId == 25)
                HubScreen.ReleaseImagesOnLeave();
            if (NearLayerImage != null)
                Arrival.Start(ArrivalSequence.Departing);
            else
                MapScreen.GetInstance().OpenWorldMap();
            return true;
        case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 11: case 13: case 14: case 15:
        case 16: case 18:
            ReportPosition();
            FeatureServiceD.Request50((sbyte)code, -1);
            return true;
        case 9: case 12: case 17:
            GameCanvas.ShowConfirm(ReturnQuestion, new ReturnRequestAction());
            return true;
        case 10: case 19:
            Waiting();
            ReportPosition();
            LoadedSheetVariant = -1;
            FeatureServiceD.Request50((sbyte)code, -1);
            return true;
        case 20:
            Requests.RequestMinus95(0);
            Waiting();
            return true;
        case 21:
            RoomScreen.GetInstance().RequestLeave();
            return true;
        case 23:
            Requests.RequestMinus1(9);
            Waiting();
            return true;
        case 24:
            if (HubScreen.pendingOwner != 0 && HubScreen.pendingOwner == me.Id)
                HubScreen.Enter();
            else
            {
                Waiting();
                HubScreen.GetInstance().RequestHub(me.Id, true);
            }
            return true;
        case 25: HubScreen.TileAction25(); return true;
        case 27: case 56:
            if (CurrentMapId != 18 && CurrentMapId != 108 && CurrentMapId != 109 && GameSetup.gameState == 8)
                MapScreen.GetInstance().ShowPricedList(me, 0);
            return true;
        case 28: HubScreen.GetInstance().OpenStorage(); return true;
        case 29:
            Waiting();
            FeatureServiceD.Request60((sbyte)MapScreen.currentMap);
            return true;
        case 52: HubScreen.GetInstance().OpenShop(); return true;
        case 53: HubScreen.GetInstance().OpenBoardView(); return true;
        case 54: return FishingView.GetInstance().StartFishing(x, y);
        case 55:
            Waiting();
            Requests.RequestMinus23();
            return true;
        case 57: ReportPosition(); MapScreen.GetInstance().RequestShop(1); return true;
        case 58: MapScreen.GetInstance().RequestShop(2); return true;
        case 59: MapScreen.GetInstance().RequestShop(3); return true;
        case 62: ReportPosition(); MapScreen.GetInstance().RequestShop(6); return true;
        case 63: MapScreen.GetInstance().RequestShop(7); return true;
        case 64: MapScreen.GetInstance().RequestShop(8); return true;
        case 68: case 69: case 70: RoomScreen.GetInstance().OnRoomEntryQuery(code - 67); return true;
        case 71:
            Waiting();
            Requests.RequestMinus92(-1);
            return true;
        case 72: case 73: case 74: case 75: case 76: case 77:
            MapScreen.entryCode = CurrentMapId;
            SaveTravelPosition();
            if (code == 74 && GameCanvas.layoutMode == 1)
            {
                Waiting();
                SetPortalFlags(0, 1);
                Requests.RequestMinus95(4);
            }
            else
                MapScreen.GetInstance().RequestList(code - 72);
            return true;
        case 78: MapScreen.GetInstance().ShowOffers(MapScreen.OffersTitle, 5); return true;
        case 83: OfferLinkAt(x / TileSize, y / TileSize); return true;
        case 84: HubScreen.GetInstance().ShowSupplyChoice(2, 5); return true;
        case 85: HubScreen.GetInstance().ShowSupplyChoice(3, 5); return true;
        case 86: HubScreen.GetInstance().CollectAtTile(1, TileAt(x, y)); return true;
        case 87: HubScreen.GetInstance().CollectAtTile(2, TileAt(x, y)); return true;
        case 89:
            Requests.RequestMinus61(CurrentMapId == 108 || CurrentMapId == 109 ? 1 : CurrentMapId == 13 ? 2 : 3);
            Waiting();
            return true;
        case 93: MapScreen.GetInstance().ShowOffers(MapScreen.OffersTitle, 4); return true;
        case 94:
            Requests.RequestMinus61(4);
            Waiting();
            return true;
        case 95: case 96:
            Waiting();
            HubScreen.positionX = me.X;
            HubScreen.positionY = me.Y;
            if (code == 95)
                FeatureServiceC.RequestOfferAnswerA(0, 0);
            else
                FeatureServiceC.RequestOfferAnswerB(0, 0);
            return true;
        case 97: HubScreen.GetInstance().OpenPetMenu(); return true;
        case 98: HubScreen.GetInstance().OpenMachine(); return true;
        case 100: MapScreen.GetInstance().RequestReturn(5); return true;
        case 101: MapScreen.GetInstance().RequestReturn(6); return true;
        case 103: MapScreen.GetInstance().RequestReturn(3); return true;
        case 104: MapScreen.GetInstance().RequestReturn(4); return true;
        case 107:
            Waiting();
            MapScreen.entryCode = CurrentMapId;
            SaveTravelPosition();
            Requests.RequestMinus1(12);
            return true;
        case 108: case 109:
            Waiting();
            SetPortalFlags(0, 1);
            SaveTravelPosition();
            Requests.RequestMinus95(4);
            return true;
        case 110:
            Waiting();
            FeatureServiceA.RequestMinus104(me.Id);
            return true;
        case 111:
            Waiting();
            Requests.RequestMinus105();
            return true;
        case 112:
            if (me.State != SeatedState)
            {
                RoomScreen.standX = me.X;
                RoomScreen.standY = me.Y;
                int index = TileAt(x, y);
                me.SetPosition(TileLeft(index) + TileSize / 2 + 2, TileTop(index) + 5);
                ReportPosition();
                me.State = SeatedState;
                FeatureServiceA.Request57(SeatedState);
            }
            return true;
        default:
            return false;
        }
    }

    // The two bytes the portal request sends before the portal index.
    static void SetPortalFlags(int a, int b)
    {
        MapScreen.regionChoice = (sbyte)a;
        MapScreen.regionSpotKind = (sbyte)b;
    }

    // The link a map place offers: its text with an open and a decline button.
    public void OfferLinkAt(int column, int row)
    {
        if (LinkList == null)
            return;
        foreach (object each in LinkList)
        {
            var entry = (LinkEntry)each;
            foreach (object place in entry.locations)
            {
                var p = (MapPoint)place;
                if (p.x != column || p.y != row || p.z != CurrentMapId + 1)
                    continue;
                GameCanvas.popup.ShowTwo(entry.name, new Command(LinkOpenCaption, new LinkEntryAction(entry)),
                                         new Command(LinkDeclineCaption, new DeclineLinkAction()));
                return;
            }
        }
    }

    public static void SetPendingTravel(sbyte a, sbyte b, short c, short d)
    {
        PendingTravelA = c;
        PendingTravelB = d;
        SpecialMode = -1;
        Waiting();
        if (GameSetup.gameState != 9)
            Requests.RequestMinus1(9);
        FeatureServiceD.Request50(a, b);
    }
}
