// Painting the player's room: its tiles under the camera, and while
// editing the marks of the tiles the floor value or the item may take and
// the blinking mark of the item being moved.
using System;

public partial class RoomScreen
{
    public int[] markColours = { 0x19C407, 0xE0FA01 };

    public override void Paint(Graphics2D g)
    {
        PaintContent(g);
        base.Paint(g);
    }

    public void PaintContent(Graphics2D g)
    {
        short[] tiles = WorldController.GroundTiles;
        int width = WorldController.MapWidth, height = WorldController.MapHeight;
        g.SetColor(0);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        if (tiles == null || width <= 0 || tiles.Length < width * height)
            return;
        float zoom = ViewZoom;
        PaintZoomed(zoom, () => PaintRoom(g, tiles, width, height));
    }

    // The room drawn at the view's zoom around the top-left corner.
    static void PaintZoomed(float zoom, Action paint)
    {
        if (zoom == 1f)
        {
            paint();
            return;
        }
        KavraEngine.Matrix4x4 before = KavraEngine.GUI.matrix;
        KavraEngine.GUI.matrix = before * KavraEngine.Matrix4x4.Scale(new KavraEngine.Vector3(zoom, zoom, 1f));
        try
        {
            paint();
        }
        finally
        {
            KavraEngine.GUI.matrix = before;
        }
    }

    void PaintRoom(Graphics2D g, short[] tiles, int width, int height)
    {
        int s = RoomScale, side = Tile * s, cx = (int)MapCamera.X, cy = (int)MapCamera.Y;
        g.Translate(-cx, -cy);
        if (WorldController.GroundSheet != null)
            for (int i = 0; i < width * height; i++)
                if (tiles[i] >= 0)
                    WorldController.GroundSheet.DrawFrame(tiles[i], i % width * side, i / width * side, 0, 0, g);
        MapDecoration item = selectionShown ? SelectedItem : null;
        MapArea placing = item == null && placeMode ? CatalogueAt(placeIndex) : null;
        MapArea marking = item != null ? EntryOf(item.KindId) : placing;
        for (int i = 0; i < width * height; i++)
        {
            if (tiles[i] < 0)
                continue;
            if ((floorMode && floorValue >= 0 && FloorAllows(tiles[i], floorValue)) ||
                ((item != null || placing != null) && MayStandMark(marking, i)))
                PaintTileMark(g, Tile * (i % width) + 2, Tile * (i / width) + 2, 0, 20);
        }
        for (int i = 0; items != null && i < items.Size(); i++)
            PaintItem(g, (MapDecoration)items.ElementAt(i));
        // The player and the visitors stand over the items.
        if (GameCanvas.world != null)
            GameCanvas.world.DrawObjects(g);
        int rx = 0, ry = 0;
        if (item != null)
        {
            MapArea e = EntryOf(item.KindId);
            PaintButtons(g, item.x + DrawXOf(e), item.y + DrawYOf(e), ItemImage(e), 3);
            rx = item.x;
            ry = item.y;
        }
        else if (placing != null)
        {
            GameImage image = ItemImage(placing);
            if (image != null)
                g.DrawImage(image, (placeX + DrawXOf(placing)) * s, (placeY + DrawYOf(placing)) * s, 0);
            PaintButtons(g, placeX + DrawXOf(placing), placeY + DrawYOf(placing), image, 2);
            rx = placeX;
            ry = placeY;
        }
        if (item != null || placing != null)
            PaintPositionMark(g, rx, ry);
        g.Translate(cx, cy);
    }

    // A placed item at its drawing position; mirrored for variant 2.
    void PaintItem(Graphics2D g, MapDecoration item)
    {
        MapArea e = EntryOf(item.KindId);
        GameImage image = ItemImage(e);
        if (image == null)
            return;
        int s = RoomScale, x = (item.x + DrawXOf(e)) * s, y = (item.y + DrawYOf(e)) * s;
        if (item.state == 2)
            g.DrawRegion(image, 0, 0, image.width, image.height, 2, x, y, 0);
        else
            g.DrawImage(image, x, y, 0);
    }

    // The confirm, cancel (and flip) buttons around an image drawn at room
    // point (rx, ry).
    void PaintButtons(Graphics2D g, int rx, int ry, GameImage image, int count)
    {
        if (buttonSheet == null || image == null)
            return;
        for (int b = 1; b <= count; b++)
        {
            MapPoint c = ButtonCentre(b, rx, ry, image.width);
            buttonSheet.DrawFrame(b - 1, c.x, c.y, 0, 3, g);
        }
    }

    // A tile where an item of the entry may stand.
    bool MayStandMark(MapArea entry, int index)
    {
        if (WorldController.TileCodes == null || WorldController.TileCodes[index] != FreeFloor)
            return false;
        int k = KindOf(entry);
        if (k != 2 && k != 4)
            return true;
        int width = WorldController.MapWidth;
        return index >= width && WorldController.GroundTiles[index] < wallThreshold &&
               WorldController.GroundTiles[index - width] >= wallThreshold;
    }

    public void PaintTileMark(Graphics2D g, int x, int y, int colourIndex, int size)
    {
        int s = RoomScale;
        g.SetColor(markColours[colourIndex]);
        g.DrawRect(x * s, y * s, (size - 1) * s, (size - 1) * s);
    }

    // Blinks every 10 frames of the canvas counter.
    public void PaintPositionMark(Graphics2D g, int rx, int ry)
    {
        int s = RoomScale;
        bool first = GameCanvas.frameCounter % 20 < 10;
        g.SetColor(first ? 0x28A025 : 0x06FF00);
        g.FillRect((rx + 12) * s - 2, (ry + 12) * s - 2, 5, 5);
        g.SetColor(first ? 0x67D264 : 0x8CFD89);
        g.FillRect((rx + 12) * s - 1, (ry + 12) * s - 1, 3, 3);
    }
}
