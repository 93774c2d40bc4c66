// Laying the hub onto the world map: plot indexes to cells (blocks of 12
// plots, 3 columns of 4), plots and the new-plot marker, plot draw states,
// the map widened for extra pen columns, pen spots and creature stages.
using System;

public partial class HubScreen
{
    static int Cell { get { return WorldController.TileSize; } }

    // The origin cells the map loader found (block origins are loaded as
    // centre points), at most four.
    public void TakeBlockOrigins()
    {
        blockOrigins = new MapPoint[4];
        for (int i = 0; i < points.Size() && i < blockOrigins.Length; i++)
        {
            var p = (MapPoint)points.ElementAt(i);
            blockOrigins[i] = new MapPoint(p.x / Cell, p.y / Cell);
        }
    }

    static MapPoint BlockCell(MapPoint origin, int j) { return new MapPoint(origin.x + j / BlockRows, origin.y + j % BlockRows); }

    // The plot index of a cell, or -1; a block cell beyond the last plot
    // gives an index at or past the number of plots.
    public int PlotIndexAt(int cellX, int cellY)
    {
        for (int b = 0; b < blockOrigins.Length; b++)
        {
            MapPoint origin = blockOrigins[b];
            if (origin == null)
                continue;
            for (int j = 0; j < PlotsPerBlock; j++)
                if (cellX == origin.x + j / BlockRows && cellY == origin.y + j % BlockRows)
                    return b * PlotsPerBlock + j;
        }
        return -1;
    }

    public int PlotIndexAt(MapPoint cell) { return cell == null ? -1 : PlotIndexAt(cell.x, cell.y); }

    public static int PlotIndexAtTile(int cellX, int cellY)
    {
        for (int i = 0; i < Plots.Size(); i++)
        {
            var plot = (CommandList)Plots.ElementAt(i);
            if (plot.cellX == cellX && plot.cellY == cellY)
                return i;
        }
        return -1;
    }

    public static CommandList PlotAt(int index)
    {
        return index >= 0 && index < Plots.Size() ? (CommandList)Plots.ElementAt(index) : null;
    }

    public bool IsPlotIndex(int p) { return p >= 0 && p < Plots.Size(); }

    // A plot's stage from its growth time: five stages over the growth time,
    // 5 ready, 6 spoiled; then its draw state and the map cell it shows.
    public void RefreshPlot(int index)
    {
        CommandList plot = PlotAt(index);
        if (plot == null)
            throw new System.ArgumentOutOfRangeException("index", "plot " + index + " is not on the hub.");
        if (plot.IsEmpty)
        {
            SetPlotLevel(plot, 2);
        }
        else
        {
            plot.stage = StageOf(plot, CatalogueManagerB.LookupByKey((short)plot.kindKey));
            SetPlotLevel(plot, plot.drawFlag ? 3 : 4);
        }
        SetLoadedTile(plot.cellX, plot.cellY, plot.tile);
    }

    public static int StageOf(CommandList plot, KeyedItem crop)
    {
        if (crop == null)
            return plot.stage;
        int grow = HubCatalogue.DurationMinutes(crop), spoil = HubCatalogue.SpoilMinutes(crop);
        int length = grow * 60 / 5;
        // A growth time under five seconds counts as grown at once.
        int stage = length <= 0 ? 5 : Math.Min(5, plot.elapsed / length);
        if (plot.elapsed < 0 || (spoil != -1 && plot.elapsed - grow * 60 > spoil * 60) || plot.mark == CommandList.Spoiled ||
            stage < 0)
            stage = 6;
        return stage;
    }

    public void SetPlotLevel(CommandList plot, int state)
    {
        if (state < 0 || state >= tileCodesKind1.Length)
            return;
        plot.tile = plot.number == 2 ? (sbyte)tileCodesKind2[state] : tileCodesKind1[state];
    }

    // The loaded (drawn) code of a cell, when the map has one.
    static void SetLoadedTile(int cellX, int cellY, int value)
    {
        int i = cellY * WorldController.MapWidth + cellX;
        if (WorldController.GroundTiles != null && i >= 0 && i < WorldController.GroundTiles.Length)
            WorldController.GroundTiles[i] = (short)value;
    }

    static int LoadedTile(int cellX, int cellY)
    {
        int i = cellY * WorldController.MapWidth + cellX;
        return WorldController.GroundTiles != null && i >= 0 && i < WorldController.GroundTiles.Length
                   ? WorldController.GroundTiles[i]
                   : int.MinValue;
    }

    static void SetCellCode(int cellX, int cellY, int code)
    {
        int i = cellY * WorldController.MapWidth + cellX;
        if (WorldController.TileCodes != null && i >= 0 && i < WorldController.TileCodes.Length)
            WorldController.TileCodes[i] = (sbyte)code;
    }

    public void PlacePlotsOnMap()
    {
        int n = Plots.Size();
        ListWrapper markers = WorldController.MarkerList;
        for (int b = 0; b < blockOrigins.Length; b++)
        {
            MapPoint origin = blockOrigins[b];
            if (origin == null)
                continue;
            for (int j = 0; j < PlotsPerBlock; j++)
            {
                int i = b * PlotsPerBlock + j;
                MapPoint c = BlockCell(origin, j);
                if (i < n)
                {
                    SetCellCode(c.x, c.y, PlotCell);
                    var plot = (CommandList)Plots.ElementAt(i);
                    plot.cellX = c.x;
                    plot.cellY = c.y;
                    plot.x = c.x * Cell + Cell / 2;
                    plot.y = c.y * Cell + 18;
                    RefreshPlot(i);
                    markers.AddElement(plot);
                    continue;
                }
                if (i == n)
                {
                    var marker = new MapMarker(NewPlotMarker, c.x * Cell + 20, c.y * Cell + 20, 0, 0);
                    marker.width = (short)(MarkerImage == null ? 0 : MarkerImage.width);
                    markers.AddElement(marker);
                    SetCellCode(c.x, c.y, PlotCell);
                    WorldController.SortObjects(markers);
                }
                if (LoadedTile(c.x, c.y) == (tileCodesKind1[0] & 0xFF))
                {
                    WorldController.SortObjects(markers);
                    return;
                }
                if (j == 0)
                    SetLoadedTile(c.x, c.y, EmptyBlockOrigin);
            }
        }
        WorldController.SortObjects(markers);
    }

    // Inserts pens2 columns after the class-2 pen's column and pens1 after
    // the class-1 pen's, rebuilds the world on the wider map and moves the
    // player along. Bad counts change nothing.
    public void WidenMap(sbyte pens1, sbyte pens2)
    {
        try
        {
            WorldController world = GameCanvas.world;
            if (pens1 < 0 || pens2 < 0)
            {
                RuntimeUtil.Log("HubScreen: pen counts " + pens1 + " and " + pens2 + " are not usable; the map stays.");
                return;
            }
            if (world == null)
            {
                RuntimeUtil.Log("HubScreen: there is no world to widen; the map stays.");
                return;
            }
            DataInput data = WorldController.OpenMapData(HubMapNumber);
            if (data == null)
                return;
            int height = WorldController.MapHeight > 0 ? WorldController.MapHeight : WorldController.MapHeightFor(HubMapNumber - 1);
            int length = data.reader.Remaining;
            int width = length / height;
            if (width <= 0 || width + pens1 + pens2 > short.MaxValue)
            {
                RuntimeUtil.Log("HubScreen: a hub map " + width + " cells wide cannot take " + (pens1 + pens2) +
                                " more columns; the map stays.");
                return;
            }
            var loaded = new short[width * height];
            for (int i = 0; i < loaded.Length; i++)
                loaded[i] = (short)data.ReadUnsignedByte();
            int colA = PenAnchor2.x / 24, colB = PenAnchor1.x / 24 + 2;
            var wide = new short[loaded.Length + height * (pens1 + pens2)];
            int k = 0;
            for (int i = 0; i < loaded.Length; i++)
            {
                wide[k++] = loaded[i];
                int column = i % width;
                if (column == colA)
                    for (int e = 0; e < pens2; e++)
                        wide[k++] = loaded[i];
                if (column == colB)
                    for (int e = 0; e < pens1; e++)
                        wide[k++] = loaded[i];
            }
            PenColumns2 = BasePenWidth2 + pens2;
            PenColumns1 = BasePenWidth1 + pens1;
            WorldController.MapHeight = (short)height;
            WorldController.MapWidth = (short)(width + pens1 + pens2);
            WorldController.GroundTiles = wide;
            WorldController.MarkerList.RemoveAllElements();
            points.RemoveAllElements();
            world.LoadMapData(null, HubMapNumber, true);
            TakeBlockOrigins();
            if (GameSetup.player != null)
                GameSetup.player.X += 24 * pens1;
            WorldController.AddMarker(PenDecoration, PenAnchor2.x + 12 + 24 * GameMath.Random(PenColumns2 - 2),
                                      PenAnchor2.y + 12 + 24 * GameMath.Random(3), -1);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    public static FigureDef KindOf(AnimatedActor creature) { return CatalogueManagerB.FindById(creature.KindId); }

    public static MapPoint FindSpot(ListWrapper spots, int kind)
    {
        for (int i = 0; spots != null && i < spots.Size(); i++)
            if (((MapPoint)spots.ElementAt(i)).z == kind)
                return (MapPoint)spots.ElementAt(i);
        return null;
    }

    // One spot per creature kind of the pen class, side by side from the origin.
    public void BuildPens(int penClass, MapPoint origin, sbyte tileCode, int markerCode, ListWrapper spots)
    {
        int k = 0;
        for (int i = 0; i < Creatures.Size(); i++)
        {
            var creature = (AnimatedActor)Creatures.ElementAt(i);
            FigureDef kind = KindOf(creature);
            if (kind == null || HubCatalogue.PenClass(kind) != penClass || HubCatalogue.ProductImage(kind) == -1 ||
                FindSpot(spots, kind.id) != null)
                continue;
            var spot = new MapPoint(origin.x + 24 * k, origin.y, kind.id);
            spots.AddElement(spot);
            int cell = WorldController.TileAt(spot.x, spot.y);
            if (cell >= 0)
                WorldController.TileCodes[cell] = tileCode;
            WorldController.AddMarker(markerCode, spot.x, spot.y, -1);
            if (!OwnHub && Visiting && creature.ProductsWaiting > 0)
                WorldController.AddLabelWithCode(WorldController.PlaceLabel, spot.x, spot.y + 12,
                                                 tileCode == PenSpot1 ? -50 : -51);
            k++;
        }
    }

    public static void PrepareCreatures()
    {
        for (int i = 0; i < Creatures.Size(); i++)
        {
            var c = (AnimatedActor)Creatures.ElementAt(i);
            FigureDef k = KindOf(c);
            if (k == null)
                continue;
            int period = HubCatalogue.StageMinutes(k) * 60 / 3;
            if (period > 0)
                c.Stage = Math.Max(0, Math.Min(2, c.StageSeconds / period));
            if (c.StageSeconds == -1 || HubCatalogue.PenClass(k) == 3)
                c.Stage = 0;
        }
    }

    // The server's report of a planted plot.
    public void OnPlotPlanted(int first, int plotIndex, int itemId)
    {
        if (!InHubMap)
            return;
        TextEntry item = TextEntry.FindById(PlaceableStock, itemId);
        CommandList plot = PlotAt(plotIndex);
        if (item == null || plot == null)
            return;
        plot.kindKey = itemId;
        SetPlotLevel(plot, 4);
        SetLoadedTile(plot.cellX, plot.cellY, plot.tile);
        plot.stage = 0;
        plot.careFlagA = plot.careFlagB = false;
        plot.elapsed = 0;
        plot.elapsedTicks = 0;
        plot.growthPercent = 100;
        plot.mark = 0;
        HubStock.Take(PlaceableStock, item, 1);
    }
}

// A stock item's count is its first value, as the server sends it.
public static class HubStock
{
    public static int Count(TextEntry item) { return item.values[0]; }

    public static void Take(ListWrapper list, TextEntry item, int amount)
    {
        item.values[0] -= amount;
        if (item.values[0] <= 0)
            list.RemoveElement(item);
    }
}
