// Maps whose tiles and tile sheet come from the server. Their sheet's frames
// are numbered down each column: the first column is plain walkable ground,
// the second plain blocking ground, and the further columns special numbers
// that become the ground graphics, codes and markers the ordinary population
// understands. The sheet's own graphics are drawn again afterwards.
public partial class WorldController
{
    // Special numbers with counters (0-124); higher ones are plain blocking ground.
    public const int SpecialNumbers = 125;
    public const int ColumnLabelNumber = 14, ColumnLabelGround = 33;

    // The sheet's image has arrived: decode it, then rebuild the map over it.
    // Bytes that are no image keep the map as it is and end the loading.
    public void UseCustomTileSheet(sbyte mode, sbyte[] bytes)
    {
        GameImage image = bytes == null ? null : GameImage.CreateFromEncoded(ArrayUtil.CopyBytes(bytes));
        if (image == null)
        {
            RuntimeUtil.Log("WorldController: the tile sheet of mode " + mode + " is not an image; the map stays");
            EndLoading();
            return;
        }
        int s = Scale;
        RebuildCustomMap(new SpriteSheet(image, TileSize * s, TileSize * s), mode);
        EndLoading();
    }

    static void EndLoading()
    {
        if (GameCanvas.busyState == 0)
            GameCanvas.busyState = 1;
        GameCanvas.EndWaiting();
    }

    // The current sheet again (the custom map reply repeated the current code).
    public void RebuildCustomMap() { RebuildCustomMap(GroundSheet, SpecialMode); }

    // False, with nothing changed, when the stored map does not fit the sheet.
    public bool RebuildCustomMap(SpriteSheet sheet, int mode)
    {
        int rows = sheet == null ? 0 : sheet.rows;
        if (rows <= 0 || GroundTiles == null || MapWidth < 1 || MapWidth > 255 || MapHeight < 1 || MapHeight > 255 ||
            GroundTiles.Length != MapWidth * MapHeight)
        {
            RuntimeUtil.Log("WorldController: no custom map to rebuild (sheet rows " + rows + ", map " + MapWidth +
                            " x " + MapHeight + ")");
            return false;
        }
        SpecialMode = mode;
        GroundSheet = sheet;
        int m = MapScreen.currentMap, n = m + 1;
        int T = TileSize;
        ArrivalSequence.Active = false;
        ClearWorldLists();
        AddObject(GameSetup.player);
        var copy = (short[])GroundTiles.Clone();
        TileCodes = new sbyte[GroundTiles.Length];
        var seen = new int[SpecialNumbers];
        int columnLabels = 0;
        ColumnLabelsFlag = false;
        short[] markers = MapScreen.markerGraphics;
        for (int i = 0; i < GroundTiles.Length; i++)
        {
            int g = GroundTiles[i];
            if (g < rows)
            {
                GroundTiles[i] = PlainWalkableGround;
                continue;
            }
            int u = g - 2 * rows;
            if (g < 2 * rows || u >= SpecialNumbers)
            {
                GroundTiles[i] = PlainBlockingGround;
                continue;
            }
            int c = i % MapWidth, r = i / MapWidth;
            // The run is found on the sheet's own graphics, before the tile is rewritten.
            if (u == ColumnLabelNumber)
                AddRunLabel(i, columnLabels++ != 0, 0);
            else if (!IsTranslated(u))
                AddRunLabel(i, seen[u] != 0, 0);
            switch (u)
            {
            case 0:
                GroundTiles[i] = 98;
                MarkerList.AddElement(new MapSpriteMarker(846, c * T + T / 2, r * T + T / 2, 0, 0));
                break;
            case 2: GroundTiles[i] = 139; break;
            case 3: GroundTiles[i] = 152; break;
            case 12: GroundTiles[i] = 150; break;
            case 13: GroundTiles[i] = 151; break;
            case ColumnLabelNumber:
                GroundTiles[i] = 184;
                ColumnLabelsFlag = true;
                break;
            case 15: GroundTiles[i] = 185; break;
            default:
                GroundTiles[i] = -3;
                TileCodes[i] = (sbyte)(u - SpecialNumbers);
                break;
            }
            if (u >= 1 && seen[u] == 0 && markers != null && u - 1 < markers.Length && markers[u - 1] != -1)
                MarkerList.AddElement(new MapSpriteMarker(markers[u - 1], c * T + RunHalfLength(i, copy),
                                                          r * T + T - 4, 0, 0));
            if (u == ColumnLabelNumber)
                copy[i] = ColumnLabelGround;
            else
                CopyNeighbourGround(i, copy);
            seen[u]++;
        }
        MapCamera.LockHorizontal = false;
        GameSetup.player.State = Actor.StateIdle;
        FarLayerImage = null;
        DecorImages = null;
        LoadMapData(null, n, false);
        NearLayerBase = 26;
        CurrentMapId = m;
        GroundTiles = copy;
        MapCamera.CenterOnTarget(n);
        GameCanvas.EndWaiting();
        LoadedBackdropStyle = LoadedSheetVariant = -1;
        RebuildCatalogueMarkers();
        FeatureServiceD.Request50((sbyte)m, -1);
        if (GameCanvas.scene != null)
            GameCanvas.scene.SampleBackgroundColour();
        return true;
    }

    // Special numbers that become a ground graphic of the ordinary rules;
    // the others are portals.
    static bool IsTranslated(int u)
    {
        return u == 0 || u == 2 || u == 3 || u == 12 || u == 13 || u == ColumnLabelNumber || u == 15;
    }

    // The map's own catalogue markers, once the map screen has set both lists.
    public static void RebuildCatalogueMarkers()
    {
        if (MapCatalogueList == null || MapPlacementList == null)
            return;
        SortObjects(MarkerList);
    }
}
