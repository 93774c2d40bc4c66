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

    static int Scale { get { return Math.Max(1, ViewRoot.Scale); } }

    public void PaintContent(Graphics2D g)
    {
        short[] tiles = WorldController.GroundTiles;
        int width = WorldController.MapWidth, height = WorldController.MapHeight;
        g.SetColor(0);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        if (tiles == null || width <= 0 || tiles.Length < width * height)
            return;
        int s = Scale, side = Tile * s, cx = (int)MapCamera.X, cy = (int)MapCamera.Y;
        g.Translate(-cx, -cy);
        if (WorldController.GroundSheet != null)
            for (int i = 0; i < width * height; i++)
                if (tiles[i] >= 0)
                    WorldController.GroundSheet.DrawFrame(tiles[i], i % width * side, i / width * side, 0, 0, g);
        for (int i = 0; i < width * height; i++)
        {
            if (tiles[i] < 0)
                continue;
            if ((floorMode && floorValue >= 0 && FloorAllows(tiles[i], floorValue)) || MayStandMark(i))
                PaintTileMark(g, Tile * (i % width) + 2, Tile * (i / width) + 2, 0, 20);
        }
        MapDecoration item = selectionShown ? Selected : null;
        if (item != null)
            PaintPositionMark(g, item.x, item.y);
        g.Translate(cx, cy);
    }

    // A tile where the selected item may stand.
    bool MayStandMark(int index)
    {
        MapDecoration item = selectionShown ? Selected : null;
        if (item == null || WorldController.TileCodes == null || WorldController.TileCodes[index] != FreeFloor)
            return false;
        int k = KindOf(EntryOf(item.KindId));
        if (k != 2 && k != 4)
            return true;
        int width = WorldController.MapWidth;
        return index >= width && WorldController.GroundTiles[index] < wallThreshold &&
               WorldController.GroundTiles[index - width] >= wallThreshold;
    }

    public void PaintTileMark(Graphics2D g, int x, int y, int colourIndex, int size)
    {
        int s = Scale;
        g.SetColor(markColours[colourIndex]);
        g.DrawRect(x * s, y * s, (size - 1) * s, (size - 1) * s);
    }

    // Blinks every 10 frames of the canvas counter.
    public void PaintPositionMark(Graphics2D g, int rx, int ry)
    {
        int s = Scale;
        bool first = GameCanvas.frameCounter % 20 < 10;
        g.SetColor(first ? 0x28A025 : 0x06FF00);
        g.FillRect((rx + 12) * s - 2, (ry + 12) * s - 2, 5, 5);
        g.SetColor(first ? 0x67D264 : 0x8CFD89);
        g.FillRect((rx + 12) * s - 1, (ry + 12) * s - 1, 3, 3);
    }
}
