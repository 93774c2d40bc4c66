// Drawing the map world once per paint: the sky with its parallax backdrop
// (far layer, stars, two cloud layers, near layer), the screen effects, the
// map's picture strips or its ground tiles, the destination marker, black
// margins beside a narrow map, then every object, marker and mover merged in
// y order. Coordinates are view pixels of the map; the graphics is moved by
// the camera scroll.
using System;

public partial class WorldController
{
    // Parallax divisors: a layer shifts by camX * 30 / d.
    public const int FarDivisor = 30, BackCloudDivisor = 35, FrontCloudDivisor = 40, NearDivisor = 50;
    public const int NearBlack = 1;

    // The number of ground tiles and strips the last paint skipped as out of view.
    public int CulledCount;

    // The draw cursors and indices of the y-ordered merge.
    object objectCursor, markerCursor, moverCursor;
    int objectIndex, markerIndex, moverIndex;

    static int ViewWidth { get { return GameCanvas.canvasWidth; } }
    static int ViewHeight { get { return GameCanvas.viewHeight; } }

    public void PaintMap(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.scene != null)
            GameCanvas.scene.FillBlack(g, 0, ViewHeight, ViewWidth, GameCanvas.clipExtraHeight);
        GameCanvas.ResetClipToView(g);
        g.Translate(-MapCamera.X, -MapCamera.Y);
        DrawLayers(g);
    }

    public void DrawLayers(Graphics2D g)
    {
        CulledCount = 0;
        DrawBackdrop(g);
        if (DecorImages != null)
        {
            DrawDecorStrips(g, 0);
            int T = TileSize, s = Scale;
            int baseline = T + (s == 2 ? T : 0) + T / 2;
            GameImage a = ForegroundImages[0], b = ForegroundImages[1], c = ForegroundImages[2];
            if (a != null)
            {
                g.DrawImage(a, 0, baseline - a.height, 0);
                if (b != null)
                {
                    g.DrawImage(b, a.width, baseline - a.height, 0);
                    if (c != null)
                        g.DrawImage(c, a.width + b.width, baseline - a.height, 0);
                }
            }
        }
        else
            DrawGround(g);
        DrawDestinationMarker(g);
        int camX = (int)MapCamera.X, camY = (int)MapCamera.Y;
        g.SetColor(0);
        g.FillRect(camX, camY, -camX, GameCanvas.canvasHeight);
        g.FillRect(MapWidth * TileSize * Scale * ViewRoot.Zoom, camY, -camX, GameCanvas.canvasHeight);
    }

    // The strips stand side by side, each overlapping its neighbour by 2
    // pixels, bottoms on the map's bottom edge; strips out of view are skipped.
    public void DrawDecorStrips(Graphics2D g, int x0)
    {
        if (DecorImages == null)
            return;
        float camX = MapCamera.X;
        int overlap = DecorImages.Length > 1 ? 1 : 0;
        int sum = 0;
        int bottom = MapHeight * TileSize * Scale;
        foreach (GameImage image in DecorImages)
        {
            int width = image == null ? 0 : image.width;
            int left = x0 - overlap + sum;
            if (image != null && left < camX + ViewWidth && camX < left + width - 2 * overlap)
                g.DrawImage(image, left, bottom - image.height, 0);
            else
                CulledCount++;
            sum += width - 2 * overlap;
        }
    }

    // Tiles from the first visible column; the end column and row are found
    // dividing by the tile size without the scale, as the game does, so a
    // doubled view draws some columns past the right edge.
    public void DrawGround(Graphics2D g)
    {
        SpriteSheet sheet = GroundSheet;
        if (sheet == null || GroundTiles == null || sheet.rows <= 0)
            return;
        int T = TileSize, s = Scale;
        float camX = MapCamera.X, camY = MapCamera.Y;
        int endColumn = (int)Math.Min(MapWidth, (camX + ViewWidth) / T + 1);
        int endRow = (int)Math.Min(MapHeight, (camY + ViewHeight) / T + 1);
        int startColumn = Math.Max(0, (int)(camX / (T * s)));
        CulledCount += MapWidth * MapHeight - Math.Max(0, endRow) * Math.Max(0, endColumn - startColumn);
        int R = sheet.rows;
        for (int r = 0; r < endRow; r++)
            for (int c = startColumn; c < endColumn; c++)
            {
                int index = r * MapWidth + c;
                if (index >= GroundTiles.Length)
                    continue;
                int graphic = GroundTiles[index];
                if (graphic != NoGround && graphic >= 0)
                    sheet.DrawFrameColumn(graphic / R, graphic % R, c * T * s, r * T * s, 0, g);
            }
    }

    public void DrawDestinationMarker(Graphics2D g)
    {
        if (DestinationSheet == null || DestinationFacing == -1 || PathStep <= 0)
            return;
        DestinationSheet.DrawFrame(DestinationPoint.z / 2, DestinationPoint.x, DestinationPoint.y, DestinationFacing,
                                   Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
    }

    public void DrawBackdrop(Graphics2D g)
    {
        float camX = MapCamera.X, camY = MapCamera.Y;
        int W = ViewWidth, H = ViewHeight;
        if (NearLayerImage == null)
        {
            g.SetColor(NearBlack);
            g.FillRect((int)camX, (int)camY, W, GameCanvas.canvasHeight);
            return;
        }
        if (SpecialMode != -1)
            g.SetColorValue(SkyColourOverride.r, SkyColourOverride.g, SkyColourOverride.b, 1f);
        else
            g.SetColor(SkyColours[NightMode ? 1 : 0]);
        g.FillRect((int)camX, (int)camY, W, H);
        int xo = (int)(camX * 30 / FarDivisor);
        if (FarLayerImage != null)
        {
            int farWidth = FarLayerImage.width;
            for (int j = 0; j <= W / farWidth + 1; j++)
                g.DrawImage(FarLayerImage, xo + j * (farWidth - 2) - 1, -FarLayerImage.height - FarLayerOffset, 0);
        }
        foreach (object each in StarList)
        {
            var star = (MapPoint)each;
            int sx = star.x + xo;
            if (camX < sx && sx < camX + W)
            {
                g.SetColor(StarColours[star.z & 3]);
                g.FillRect(sx, star.y, 1, 1);
            }
        }
        if (CloudPoints != null && CloudImages != null)
        {
            DrawClouds(g, 1, (int)(camX * 30 / BackCloudDivisor));
            DrawClouds(g, 0, (int)(camX * 30 / FrontCloudDivisor));
        }
        int n = (int)(camX * 30 / NearDivisor);
        int nearWidth = NearLayerImage.width;
        int j0 = (int)((camX - n) / nearWidth);
        for (int j = j0; j <= j0 + W / nearWidth + 1; j++)
            g.DrawImage(NearLayerImage, n + j * (nearWidth - 2) - 1, NearLayerBase - NearLayerImage.height, 0);
        foreach (CanvasEffect effect in GameCanvas.canvasEffects.ToArray())
            effect.Paint(g);
        PaintEach(DecorationListA, g);
    }

    void DrawClouds(Graphics2D g, int kind, int offset)
    {
        GameImage image = CloudImages[kind];
        if (image == null)
            return;
        float camX = MapCamera.X;
        foreach (MapPoint cloud in CloudPoints)
        {
            if (cloud.z != kind)
                continue;
            int cx = offset + cloud.x / 100;
            if (camX < cx + image.width && cx < camX + ViewWidth)
                g.DrawImage(image, cx, cloud.y, 0);
        }
    }

    static void PaintEach(ListWrapper list, Graphics2D g)
    {
        if (list == null)
            return;
        foreach (object each in list.ToArray())
        {
            var item = each as MapObject;
            if (item != null)
                item.Paint(g);
        }
    }

    // The y an entry of the three lists sorts by: a map object's or a mover's.
    static int YOf(object item)
    {
        var mapObject = item as MapObject;
        return mapObject != null ? mapObject.y : ((StepMover)item).y;
    }

    static void PaintEntry(object item, Graphics2D g)
    {
        var mapObject = item as MapObject;
        if (mapObject != null)
            mapObject.Paint(g);
        else
            ((StepMover)item).Paint(g);
    }

    // A three-way merge of the lists, each already in y order: ties go to the
    // mover, then the marker, then the object. A list that is done compares
    // past every y, so an object at or below the sentinels' 10000 is still
    // drawn once and the merge ends.
    public void DrawObjects(Graphics2D g)
    {
        try
        {
            objectIndex = markerIndex = moverIndex = 0;
            SentinelActor.X = SentinelActor.Y = 10000;
            int objects = ObjectList.Size(), markers = MarkerList.Size(), movers = MoverList.Size();
            while (objectIndex < objects || markerIndex < markers || moverIndex < movers)
            {
                objectCursor = objectIndex < objects ? (MapObject)ObjectList.ElementAt(objectIndex) : SentinelActor;
                markerCursor = markerIndex < markers ? (MapObject)MarkerList.ElementAt(markerIndex) : SentinelMarker;
                moverCursor = moverIndex < movers ? MoverList.ElementAt(moverIndex) : SentinelActor;
                long yo = objectIndex < objects ? YOf(objectCursor) : long.MaxValue;
                long ym = markerIndex < markers ? YOf(markerCursor) : long.MaxValue;
                long yv = moverIndex < movers ? YOf(moverCursor) : long.MaxValue;
                if (yo < ym && yo < yv)
                {
                    PaintEntry(objectCursor, g);
                    objectIndex++;
                }
                else if (ym < yv)
                {
                    PaintEntry(markerCursor, g);
                    markerIndex++;
                }
                else
                {
                    PaintEntry(moverCursor, g);
                    moverIndex++;
                }
            }
            MapEffects.Paint(g, 2);
            MapEffects.Paint(g, 3);
            DrawTargetMarker(g);
            if (ArrivalSequence.Active)
                Arrival.Paint(g);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }
}
