// Reading a map file (one ground graphic per tile, row by row) and turning
// its graphics into tile codes and map content: doors and portals with
// travel codes, entrances with labels, sign and decoration markers, anchor
// points of the hub's objects, and the entry position of the local player.
using System;

public partial class WorldController
{
    // Per-graphic counters of one pass: 0 on the first tile of a graphic.
    readonly int[] counters = new int[256];
    // The map's exit was met on the first entry: the arrival starts.
    bool arrivalAtExit;

    public void LoadMapData(DataInput data, int mapNumber, bool loadObjects)
    {
        int m = mapNumber - 1;
        // Only the arena has seats; a later map never offers the arena's.
        if (loadObjects)
            MapScreen.seatPoints = null;
        if (data != null)
        {
            int width;
            if (!MapFits(data, MapHeight, out width))
            {
                RuntimeUtil.Log("WorldController: map " + mapNumber + " has an unusable size (" +
                                data.reader.Remaining + " bytes over " + MapHeight + " rows); the map stays");
                return;
            }
            MapWidth = (short)width;
            GroundTiles = new short[width * MapHeight];
        }
        if (loadObjects && GroundTiles != null)
            TileCodes = new sbyte[GroundTiles.Length];
        if (data != null)
            for (int j = 0; j < GroundTiles.Length; j++)
            {
                int value = data.ReadUnsignedByte();
                GroundTiles[j] = (short)(value == 255 ? NoGround : value);
            }
        if (GroundTiles != null && TileCodes != null && TileCodes.Length == GroundTiles.Length)
        {
            // Only the arena has seats; a scene elsewhere seats nobody.
            if (m != ArenaMap)
                MapScreen.seatPoints = null;
            try
            {
                if (m == ArenaMap)
                    PopulateArena();
                else if (m == CrowdMap)
                    PopulateCrowd();
                else
                    PopulateTiles(m, data != null, loadObjects);
            }
            catch (Exception e)
            {
                RuntimeUtil.LogException(e);
            }
        }
        SpawnStars();
        MapCamera.Target = GameSetup.player;
        SortObjects(MarkerList);
        PlaceAtEntry();
        if (LastTileAction != -1)
            SpecialEntryCode = LastTileAction;
        MapCamera.CenterOnTarget(mapNumber);
        AllocatePathGrids();
        // The vehicle scene starts once the player stands at the exit: the
        // scene lifts the player into the vehicle and places the camera,
        // which the placement above would undo.
        if (arrivalAtExit)
        {
            arrivalAtExit = false;
            Arrival.Start(ArrivalSequence.Arriving);
        }
    }

    // A map file makes 1 to 255 rows of 1 to 255 tiles (bytes past the last
    // whole row are not read).
    public static bool MapFits(DataInput data, int height, out int width)
    {
        width = height >= 1 && height <= 255 ? data.reader.Remaining / height : 0;
        return width >= 1 && width <= 255;
    }

    // A player arriving from map k stands by the first block of tiles whose
    // code is k (the other player's hub counts as its own entry).
    static void PlaceAtEntry()
    {
        if (CurrentMapId == HubMap && HubScreen.OwnerId != GameSetup.player.Id)
            CurrentMapId = OtherHubEntry;
        int code = SpecialMode != -1 && CurrentMapId != -1 ? SpecialEntryCode : CurrentMapId;
        if (TileCodes == null || MapWidth <= 0)
            return;
        for (int i = 0; i < TileCodes.Length; i++)
        {
            if (TileCodes[i] != code)
                continue;
            MapPoint centre = BlockCentre(i);
            if (centre == null)
                continue;
            GameSetup.player.SetPosition(centre.x, centre.y);
            return;
        }
    }

    static void PopulateArena()
    {
        int T = TileSize;
        MapScreen.seatPoints = new ListWrapper();
        int doors = 0;
        PlayerCharacter me = GameSetup.player;
        for (int i = 0; i < GroundTiles.Length; i++)
        {
            int g = GroundTiles[i], c = i % MapWidth, r = i / MapWidth;
            TileCodes[i] = (sbyte)(g < 32 ? OpenGround : VoidCode);
            if (g == 65)
            {
                TileCodes[i] = 10;
                GroundTiles[i] = 1;
                if (++doors == 2)
                {
                    GroundTiles[i] = 16;
                    me.SetPosition(c * T + T, r * T + 12);
                    AddLabel(DoorLabel, c * T + T / 2, r * T + 12);
                }
            }
            else if (g == 27)
            {
                int s = MapScreen.seatPoints.Size();
                var seat = new MapPoint(c * T, r * T);
                seat.tag = (short)(5 - s % 6 + s / 6);
                MapScreen.seatPoints.AddElement(seat);
            }
        }
        var host = new PlayerCharacter();
        host.SetPosition(26 * T + T / 2, 8 * T + T / 2);
        host.SetName(HostName);
        host.Id = -100;
        host.AddToInnerList(2480);
        ObjectList.AddElement(host);
    }

    // Seated figures on about half of the crowd's seats.
    static void PopulateCrowd()
    {
        for (int i = 0; i < GroundTiles.Length; i++)
        {
            int g = GroundTiles[i];
            TileCodes[i] = (sbyte)(g < 32 ? OpenGround : VoidCode);
            if (g != 61 || GameMath.Random(2) != 1)
                continue;
            var figure = new PlayerCharacter();
            figure.SetPosition(i % MapWidth * TileSize + 12, i / MapWidth * TileSize + 12);
            figure.State = Actor.StateSeated;
            figure.Kind = 11;
            // Dressed like one of the race's outfit models, when there are any.
            PlayerCharacter model = RaceScreen.SpectatorModel();
            if (model != null)
            {
                foreach (object item in model.items)
                    figure.AddToInnerList(((ItemEntry)item).id);
                figure.SortInnerList();
            }
            ObjectList.AddElement(figure);
        }
    }

    static int BaseCode(int g, int m)
    {
        int code;
        if (g == -4 || (g >= 114 && g <= 123) || (g >= 0 && g < 7) || (g < 0 && g != -5))
            code = OpenGround;
        else if (g == 67 || g == 85)
            code = 92;
        else if (g >= 20 && g <= 23)
            code = 79;
        else
            code = VoidCode;
        if ((g >= 44 && g <= 55) || g == 111 || g == 112)
            code = OpenGround;
        if (g == 62 && m != 62 && m != 100 && m != 101 && m != 103 && m != 104)
            code = 56;
        return code;
    }

    static bool OwnHub() { return HubScreen.OwnerId == GameSetup.player.Id; }

    void PopulateTiles(int m, bool fromFile, bool loadObjects)
    {
        Array.Clear(counters, 0, counters.Length);
        int T = TileSize;
        bool specials = fromFile || GameSetup.gameState != 11;
        for (int j = 0; j < GroundTiles.Length; j++)
        {
            int g = GroundTiles[j];
            if (g == -3 || g == -6)
                continue;
            TileCodes[j] = (sbyte)BaseCode(g, m);
            if (!specials)
                continue;
            int c = j % MapWidth, r = j / MapWidth;
            int x = c * T, y = r * T, cx = x + T / 2, cy = y + T / 2;
            int n = g >= 0 && g < counters.Length ? counters[g] : 0;
            bool first = n == 0;
            if (!PopulateSpecial(j, g, m, n, first, loadObjects, x, y, cx, cy))
            {
                counters[139] = counters[185] = 0;
                if (g == NoGround)
                    TileCodes[j] = VoidCode;
                continue;
            }
            if (g >= 0 && g < counters.Length)
                counters[g] = n + 1;
        }
    }

    // One special graphic; false for a graphic without an action.
    bool PopulateSpecial(int j, int g, int m, int n, bool first, bool loadObjects, int x, int y, int cx, int cy)
    {
        int T = TileSize;
        bool notShopMaps = m != 100 && m != 101 && m != 103 && m != 104;
        switch (g)
        {
        case 24: case 25: case 26:
            if (loadObjects && (m != 9 || j / MapWidth < MapWidth / 2))
                AddMarker(845, cx, y + T, -1);
            return true;
        case 27:
            if (loadObjects)
                AddMarker(844, x + 11, y + 1, -1);
            return true;
        case 28:
            if (loadObjects && !ServerConnection.connected)
                GroundTiles[j] = 4;
            return true;
        case 63: case 65:
            if (!notShopMaps)
                return true;
            TileCodes[j] = 27;
            AddRunLabel(j, false, 0);
            if (m == 58 || m == 63)
                AddLabel(PlaceLabel, x + 12, y + 36);
            else
                AddLabel(PlaceLabel, x - 12, y + 12);
            return true;
        case 68: case 69:
            if (m != 108 && m != 109 && ColumnLabelsFlag)
                TileCodes[j] = (sbyte)(72 + n);
            return true;
        case 97:
            TileCodes[j] = 54;
            return true;
        case 98:
            TileCodes[j] = 29;
            AddTileMarker(846, j, 29);
            if (m == 108 || m == 109)
                GroundTiles[j] = 56;
            return true;
        case 102:
            TileCodes[j] = 92;
            var point = new MapPoint(cx, cy);
            TablePoints.AddElement(point);
            bool reference = m == 65 ? n == 1 || n == 3 : m == 61 ? n == 0 || n == 2 : n == 0;
            if (reference)
                TableReferencePoint = point;
            return true;
        case 110:
            HubScreen.anchor = new MapPoint(x + 8, y - 2);
            AddMarker(847, cx, y + T, -1);
            return true;
        case 127:
            if (first && m != 9)
            {
                AddMarker(830, x + 36, y - 2, 108);
                AddRunLabel(j, false, 2);
            }
            TileCodes[j] = 108;
            GroundTiles[j] = 96;
            return true;
        case 128:
            if (m != 25)
                AddRunLabel(j, !first, 2);
            TileCodes[j] = 55;
            CopyGroundBelow(j);
            return true;
        case 129: case 160:
        {
            int code = g == 129 ? 57 : 62;
            TileCodes[j] = (sbyte)code;
            if (first)
            {
                if (m == 17)
                    AddTileMarker(836, j, code);
                else if (m != 23)
                    AddTileMarker(829, j, code);
                AddRunLabel(j, false, 2);
            }
            GroundTiles[j] = 96;
            return true;
        }
        case 130: case 131: case 132: case 133: case 134: case 135: case 136: case 137: case 138:
            AddRunLabel(j, !first, 0);
            SetTileEdge(j, g - 130);
            return true;
        case 139:
            TileCodes[j] = -1;
            AddRunLabel(j, !first, 0);
            if (CurrentMapId == -1 && m != 20 && NearLayerImage != null && !arrivalAtExit)
            {
                ArrivalSequence.Anchor = new MapPoint(cx, y - T / 2);
                arrivalAtExit = true;
            }
            CopyNeighbourGround(j, GroundTiles);
            return true;
        case 140:
            AddRunLabel(j, !first, 0);
            TileCodes[j] = 25;
            GroundTiles[j] = 55;
            return true;
        case 141:
            if (first)
                AddRunLabel(j, false, 0);
            TileCodes[j] = 24;
            CopyGroundBelow(j);
            return true;
        case 142:
            TileCodes[j] = OpenGround;
            GroundTiles[j] = 4;
            HubScreen.points.AddElement(new MapPoint(cx, cy, 0));
            return true;
        case 143:
            if (first)
                AddRunLabel(j, false, 2);
            TileCodes[j] = 52;
            CopyGroundBelow(j);
            return true;
        case 144:
            if (first)
                AddRunLabel(j, false, 2);
            TileCodes[j] = 53;
            GroundTiles[j] = 5;
            return true;
        case 145:
            AddRunLabel(j, !first, 0);
            if ((m == 57 || m == 109) && CurrentMapId == 17)
                TileCodes[j] = 17;
            else if (CurrentMapId == 23)
                TileCodes[j] = 23;
            else
                TileCodes[j] = 9;
            GroundTiles[j] = (short)(m == 100 ? 47 : NoGround);
            return true;
        case 147: case 161:
        {
            int code = g == 147 ? 58 : 63;
            TileCodes[j] = (sbyte)code;
            if (first && m != 23)
                AddTileMarker(832, j, code);
            AddRunLabel(j, !first, 2);
            GroundTiles[j] = 96;
            return true;
        }
        case 148: case 162:
        {
            int code = g == 148 ? 59 : 64;
            TileCodes[j] = (sbyte)code;
            if (first && m != 23)
                AddMarker(code, x + 48, y - 2, 833);
            AddRunLabel(j, !first, 2);
            GroundTiles[j] = 96;
            return true;
        }
        case 149:
            if (OwnHub())
            {
                AddRunLabel(j, !first, 2);
                TileCodes[j] = 28;
                GroundTiles[j] = 4;
            }
            return true;
        case 150:
            if (first)
                AddTileMarker(842, j, 93);
            TileCodes[j] = 93;
            GroundTiles[j] = (short)(m == 25 ? 4 : 0);
            return true;
        case 151:
            if (first)
                AddTileMarker(843, j, 78);
            TileCodes[j] = 78;
            GroundTiles[j] = 0;
            return true;
        case 152:
            if (first)
                AddTileMarker(835, j, 81);
            TileCodes[j] = 81;
            GroundTiles[j] = (short)(m == 25 ? 55 : 0);
            return true;
        case 155:
            TileCodes[j] = OpenGround;
            GroundTiles[j] = 55;
            if (HubScreen.creatureCounts[0] > 0)
            {
                TileCodes[j] = 84;
                GroundTiles[j] = 112;
                AddMarker(-5, cx, cy, 84);
                HubScreen.creatureAnchors[0] = new MapPoint(cx, cy);
            }
            return true;
        case 156:
            TileCodes[j] = OpenGround;
            GroundTiles[j] = 5;
            if (HubScreen.creatureCounts[2] > 0)
            {
                TileCodes[j] = 85;
                AddMarker(-6, cx, cy, 85);
                HubScreen.creatureAnchors[2] = new MapPoint(cx, cy);
            }
            return true;
        case 157:
            TileCodes[j] = OpenGround;
            GroundTiles[j] = 111;
            HubScreen.creatureAnchors[3] = new MapPoint(cx, cy);
            return true;
        case 158:
            TileCodes[j] = OpenGround;
            GroundTiles[j] = 5;
            if (HubScreen.creatureCounts[1] > 0)
                HubScreen.creatureAnchors[1] = new MapPoint(cx, cy);
            return true;
        case 159:
            TileCodes[j] = 89;
            if (m == 25)
                GroundTiles[j] = 4;
            else if (m == 108 || m == 109)
                GroundTiles[j] = 47;
            else if (m == 13)
                GroundTiles[j] = 0;
            if (first)
                AddMarker(848, x + 12, y + 20, 89);
            return true;
        case 163:
            AddRunLabel(j, !first, 0);
            TileCodes[j] = 12;
            GroundTiles[j] = NoGround;
            return true;
        case 164: case 165: case 166: case 167:
            AddRunLabel(j, !first, 0);
            TileCodes[j] = (sbyte)(13 + g - 164);
            GroundTiles[j] = (short)(g == 164 ? 6 : g == 167 ? 43 : 0);
            return true;
        case 172: case 173: case 174:
            TileCodes[j] = VoidCode;
            GroundTiles[j] = 96;
            return true;
        case 175: case 176: case 177:
            AddRunLabel(j, !first, 0);
            TileCodes[j] = (sbyte)(68 + g - 175);
            GroundTiles[j] = 96;
            return true;
        case 178:
            if (first)
            {
                AddMarker(830, cx, y + T, 109);
                AddRunLabel(j, false, 2);
            }
            TileCodes[j] = 109;
            GroundTiles[j] = 96;
            return true;
        case 179:
            if (first)
            {
                AddRunLabel(j, false, 2);
                AddTileMarker(837, j, 18);
            }
            TileCodes[j] = 18;
            GroundTiles[j] = 96;
            return true;
        case 180:
            AddRunLabel(j, !first, 0);
            TileCodes[j] = 17;
            GroundTiles[j] = (short)(m == 101 ? 0 : 77);
            return true;
        case 181:
            if (notShopMaps)
            {
                if (first)
                    AddLabel(PlaceLabel, cx, cy);
                TileCodes[j] = 56;
                GroundTiles[j] = 46;
            }
            return true;
        case 182:
            HubScreen.anchor = new MapPoint(cx, cy);
            TileCodes[j] = OpenGround;
            GroundTiles[j] = 39;
            return true;
        case 183:
            HubScreen.secondAnchor = new MapPoint(x + 24, y + 24);
            TileCodes[j] = VoidCode;
            GroundTiles[j] = 13;
            return true;
        case 184:
            TileCodes[j] = (sbyte)(72 + CurrentMapId);
            return true;
        case 185:
            if (m == 17)
            {
                if (n == 1)
                    AddMarker(975, x + 24, y + 24, 71);
                else if (n == 2)
                    AddLabel(PlaceLabel, cx, cy);
                TileCodes[j] = 71;
                GroundTiles[j] = 43;
            }
            else
            {
                AddRunLabel(j, !first, 0);
                TileCodes[j] = 71;
                GroundTiles[j] = 47;
            }
            return true;
        case 186:
            if (n == 3)
                AddLabel(PlaceLabel, cx, cy);
            TileCodes[j] = 94;
            GroundTiles[j] = 17;
            return true;
        case 187: case 188:
            if (OwnHub())
            {
                if (g == 188 || first)
                {
                    var marker = new MapMarker(-10, x + 20, y + 20, HubScreen.valueA, HubScreen.valueB);
                    MarkerList.AddElement(marker);
                }
                TileCodes[j] = (sbyte)(g == 187 ? 95 : 96);
            }
            else
                TileCodes[j] = OpenGround;
            GroundTiles[j] = 4;
            return true;
        case 189:
        {
            MapMarker hub = HubScreen.hubObject;
            TileCodes[j] = 97;
            if (hub != null)
            {
                hub.x = x + 12;
                hub.y = y + 12;
                if (OwnHub())
                    hub.actionCode = 97;
                MarkerList.AddElement(hub);
                if (!OwnHub() && HubScreen.Visiting && hub.count > 0)
                    AddLabelWithCode(PlaceLabel, cx, cy, -2);
            }
            if (OwnHub())
                GroundTiles[j] = 4;
            return true;
        }
        case 190:
            TileCodes[j] = 98;
            GroundTiles[j] = 4;
            if (first)
            {
                AddMarker(1029, HubScreen.positionX, HubScreen.positionY, 98);
                if (OwnHub())
                    AddLabel(PlaceLabel, cx, cy);
            }
            if (!OwnHub())
                TileCodes[j] = VoidCode;
            return true;
        case 191:
            TileCodes[j] = 23;
            if (m == 104)
                GroundTiles[j] = 0;
            else
                GroundTiles[j] = (short)(j / MapWidth == 0 ? 46 : 44);
            if (n == 1)
                AddLabel(PlaceLabel, cx, cy);
            return true;
        case 192: TileCodes[j] = 99; GroundTiles[j] = 4; return true;
        case 193: case 196: case 197:
            TileCodes[j] = (sbyte)(g == 193 ? 100 : g == 196 ? 103 : 104);
            GroundTiles[j] = 4;
            if (n == 1)
                AddLabel(PlaceLabel, x + 24, y + 30);
            return true;
        case 194: TileCodes[j] = 106; GroundTiles[j] = 4; return true;
        case 195: TileCodes[j] = 102; GroundTiles[j] = 4; return true;
        case 198:
            TileCodes[j] = 105;
            GroundTiles[j] = 4;
            AddMarker(849, cx, y + T, 105);
            return true;
        case 199:
            TileCodes[j] = 101;
            GroundTiles[j] = 4;
            if (n == 1)
            {
                AddMarker(1031, x + 24, y + 24, 101);
                AddLabel(PlaceLabel, x + 24, y + 30);
            }
            return true;
        case 200:
            TileCodes[j] = 107;
            if (n == 1)
            {
                AddMarker(850, cx, y + T, 107);
                AddLabel(PlaceLabel, cx, cy);
            }
            GroundTiles[j] = 5;
            return true;
        case 201:
            TileCodes[j] = 19;
            GroundTiles[j] = 5;
            if (n == 1)
                AddLabel(PlaceLabel, x + 24, y + 30);
            return true;
        case 202:
            TileCodes[j] = VoidCode;
            GroundTiles[j] = 96;
            if (n % 4 == 0)
                AddMarker(851, cx, y + T, VoidCode);
            return true;
        case 203:
            AddRunLabel(j, !first, 0);
            TileCodes[j] = 110;
            GroundTiles[j] = 96;
            return true;
        case 204:
            GroundTiles[j] = 43;
            TileCodes[j] = 10;
            if (n == 1)
                AddLabel(PlaceLabel, x + 24, y + 30);
            return true;
        default:
            return false;
        }
    }

    static void CopyGroundBelow(int index)
    {
        if (index + MapWidth < GroundTiles.Length)
            GroundTiles[index] = GroundTiles[index + MapWidth];
    }
}
