// Still things on the map: placed decorations, the fixed markers of the
// guide and the hub, and the hub pet's site.
using System;

public partial class MapDecoration
{
    public short Extra;
    public short DrawWidth, DrawHeight;
    public sbyte DrawTransform;
    // The kinds of the decorations the server sends, searched by key.
    public static ListWrapper SecondKinds = new ListWrapper();

    // The kind by its key; null when neither list has it.
    public MapArea Kind
    {
        get
        {
            if (!FromSecondList)
                return CatalogueManagerA.FindInList((short)KindId);
            for (int i = 0; i < SecondKinds.Size(); i++)
            {
                var kind = SecondKinds.ElementAt(i) as MapArea;
                if (kind != null && kind.id == KindId)
                    return kind;
            }
            return null;
        }
    }

    // A decoration without a kind anchors at its own position.
    public int AnchorX { get { MapArea k = Kind; return x + (k == null ? 0 : k.xOffset); } }
    public int AnchorY { get { MapArea k = Kind; return y + (k == null ? 0 : k.yOffset); } }

    public void Update() {}

    public void Paint(Graphics2D g)
    {
        MapArea k = Kind;
        if (k == null)
            return;
        int s = ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale;
        int map = WorldController.CurrentMapId;
        if (FromSecondList || map == 68 || map == 69 || map == 70 || map == 110)
        {
            DrawWholeImage(g, k.firstNumber, (x + k.xOffset) * s, (y + k.yOffset) * s, 0);
            return;
        }
        ImageFrame r = ObjectTemplate.Region(k.firstNumber);
        if (r == null)
            return;
        if (DrawWidth == 0)
        {
            DrawWidth = r.width;
            DrawHeight = r.height;
        }
        float sx = MapCamera.X, sy = MapCamera.Y;
        if ((float)(x + k.xOffset + r.width) * s < sx || sx + GameCanvas.canvasWidth < (float)(x + k.xOffset - r.width) * s ||
            (float)(y + r.height) * s < sy || sy + GameCanvas.viewHeight < (float)(y + k.yOffset - r.height) * s)
            return;
        r.DrawCatalogueTransformed(g, (x + k.xOffset) * s, (y + k.yOffset) * s, DrawTransform, 0);
    }

    // One whole catalogue image; nothing until it has arrived.
    public void DrawWholeImage(Graphics2D g, short id, int dx, int dy, int anchor)
    {
        CachedImage i = CatalogueManagerA.GetImage(id);
        float sx = MapCamera.X, sy = MapCamera.Y;
        if (i == null || dx + i.width < sx || sx + GameCanvas.canvasWidth < dx || dy + i.height < sy ||
            sy + GameCanvas.viewHeight < dy || i.lastUse == -1 || i.image == null)
            return;
        if (DrawWidth == 0)
        {
            DrawWidth = i.width;
            DrawHeight = i.height;
        }
        g.DrawRegion(i.image, 0, 0, i.width, i.height, DrawTransform, dx, dy, anchor);
    }
}

// A fixed marker: the guide's pointer, the pens' marks and the hub's action
// indicator; codes outside -10..0 draw nothing here (the sprite markers and
// labels of the world draw their own).
public class MapMarker : MapObject
{
    // What to draw (the world's graphic number), the tile action it starts,
    // two values the world gives it and the count its label shows.
    public int graphic;
    public int actionCode = -1;
    public int valueA, valueB;
    public int count;

    public int Code { get { return graphic; } set { graphic = value; } }
    public int X { get { return x; } set { x = value; } }
    public int Y { get { return y; } set { y = value; } }
    public short Height { get { return height; } set { height = value; } }

    public MapMarker() { kind = KindMarker; }

    public MapMarker(int x, int y)
    {
        this.x = x;
        this.y = y;
        kind = KindMarker;
    }

    public MapMarker(int code, int x, int y, int height) : this(x, y)
    {
        graphic = code;
        this.height = (short)height;
    }

    public MapMarker(int graphic, int x, int y, int valueA, int valueB) : this(x, y)
    {
        this.graphic = graphic;
        this.valueA = valueA;
        this.valueB = valueB;
    }

    protected static int Scale { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }

    protected bool Culled()
    {
        if (Code >= 0)
            return false;
        int sx = X * Scale, cx = (int)MapCamera.X;
        return sx + Height / 2 < cx || sx - Height / 2 > cx + GameCanvas.canvasWidth;
    }

    public override void Update() {}

    public override void Paint(Graphics2D g)
    {
        if (Culled())
            return;
        int sx = X * Scale, sy = Y * Scale;
        switch (Code)
        {
        case -10:
        case -3:
            g.DrawImage(HubScreen.MarkerImage, sx, sy, 40);
            break;
        case -9:
            var guide = GameCanvas.overlayView as GuideOverlay;
            if (guide == null)
                break;
            g.DrawImage(MapEffects.Shadow, sx, sy, 3);
            CatalogueManagerA.DrawIcon(g, 900, sx, sy + guide.FrameCounter - 10, 33);
            break;
        case -8:
            PaintPenSpots(g, HubScreen.PenSpots1, sx, sy);
            break;
        case -7:
            PaintPenSpots(g, HubScreen.PenSpots2, sx, sy);
            break;
        case -6:
            DrawFrames(g, HubScreen.Sheet13x13, sx, sy, HubPet.SelectedPen != -1 ? 1 : -1);
            break;
        case -5:
            DrawFrames(g, HubScreen.Sheet27x17, sx, sy, HubWanderer.SelectedPen != -1 ? 2 : -1);
            break;
        case -2:
            if (HubScreen.ActionMode != -1 && HubScreen.Sheet24x24 != null)
            {
                PlayerCharacter local = GameSetup.player;
                int transform = local != null && local.Facing == Actor.FacingLeft ? 2 : 0;
                HubScreen.Sheet24x24.DrawFrame(HubScreen.ActionFrame, sx, sy, transform, 3, g);
            }
            break;
        case 0:
            CatalogueManagerA.DrawIcon(g, 243, sx, sy, 33);
            break;
        }
    }

    static void DrawFrames(Graphics2D g, SpriteSheet sheet, int x, int y, int over)
    {
        if (sheet == null)
            return;
        sheet.DrawFrame(0, x, y, 0, 3, g);
        if (over >= 0)
            sheet.DrawFrame(over, x, y, 0, 3, g);
    }

    // The creature kind's icon on each spot at this point, and the product
    // of the first creature of that kind with products waiting.
    void PaintPenSpots(Graphics2D g, ListWrapper spots, int sx, int sy)
    {
        for (int i = 0; spots != null && i < spots.Size(); i++)
        {
            var p = spots.ElementAt(i) as MapPoint;
            if (p == null || p.x * Scale != sx || p.y * Scale != sy)
                continue;
            FigureDef kind = CatalogueManagerB.FindById(p.z);
            if (kind == null)
                continue;
            if (kind.ListIcon != -1)
                CatalogueManagerA.DrawIcon(g, kind.ListIcon, sx, sy, 3);
            for (int c = 0; c < HubScreen.Creatures.Size(); c++)
            {
                var creature = HubScreen.Creatures.ElementAt(c) as AnimatedActor;
                if (creature != null && creature.KindId == p.z && creature.ProductsWaiting > 0)
                {
                    CatalogueManagerA.DrawIcon(g, kind.ProductImage, sx, sy, 3);
                    return;
                }
            }
        }
    }
}

// The hub pet's site: its picture, sparkles while finds wait, its level and
// the countdown of its timed activity.
public class PetSite : MapMarker
{
    public static int SiteImageId;
    public static string LevelLabel = "Lv ", Separator = ":";
    public sbyte[] SparkleX, SparkleY;
    public short Level, IconId, PendingFinds;
    public int Countdown, SparkleWidth, SparkleHeight, SecondSize;
    public long LastTick;

    public PetSite() { kind = 8; }

    // Once a second: the countdown, which asks for the pet's news when it
    // runs out, and the layout once the picture has arrived.
    public override void Update()
    {
        Code = SiteImageId;
        long now = GameCanvas.CurrentTimeMillis();
        if (now - LastTick < 1000)
            return;
        if (Countdown > 0)
        {
            Countdown -= 1;
            if (Countdown == 0)
                FeatureServiceC.Request83();
        }
        LastTick = now;
        CachedImage picture = CatalogueManagerB.GetImage((short)SiteImageId);
        if (picture == null || picture.width <= 0)
            return;
        if (Height == 0)
        {
            Height = picture.width;
            SecondSize = picture.height;
        }
        if (SparkleWidth == 0)
        {
            SparkleWidth = picture.width / 3 * 2;
            SparkleHeight = picture.height / 2;
            ScatterSparkles();
        }
    }

    public void ScatterSparkles()
    {
        if (PendingFinds < 1)
            return;
        int n = GameMath.Random(3) + 3;
        SparkleX = new sbyte[n];
        SparkleY = new sbyte[n];
        for (int i = 0; i < n; i++)
        {
            SparkleX[i] = (sbyte)(GameMath.Random(SparkleWidth - 10) - (SparkleWidth - 10) / 2);
            SparkleY[i] = (sbyte)(GameMath.Random(SparkleHeight - 10) - (SparkleHeight - 10) / 2);
        }
    }

    public override void Paint(Graphics2D g)
    {
        if (Culled())
            return;
        int s = Scale, sx = X * s, sy = Y * s;
        CachedImage picture = CatalogueManagerB.GetImage((short)SiteImageId);
        int ph = picture == null ? 0 : picture.height;
        CatalogueManagerB.DrawIcon(g, (short)SiteImageId, sx, sy, 33);
        if (PendingFinds > 0 && SparkleX != null && SparkleY != null)
            for (int i = 0; i < SparkleX.Length && i < SparkleY.Length; i++)
                CatalogueManagerB.DrawIcon(g, IconId, sx + SparkleX[i], sy - (ph / 2 + 5) + SparkleY[i], 3);
        int h = ph + ViewRoot.FontHeightB + (Countdown > 0 ? ViewRoot.FontHeightD : 0);
        CatalogueManagerB.DrawIcon(g, IconId, (X - 8) * s, sy - h, 3);
        GameFont labelFont = GameCanvas.font1;
        if (labelFont != null)
            labelFont.DrawString(g, LevelLabel + Level, sx, sy - h - ViewRoot.FontHeightB / 2, 0);
        if (Countdown <= 0 || GameCanvas.font2 == null)
            return;
        int hours = Countdown / 3600, minutes = (Countdown - hours * 3600) / 60, seconds = Countdown % 60;
        string text = hours + Separator + minutes + Separator + seconds;
        GameCanvas.font2.DrawString(g, text, (X + 3) * s, sy - h + (labelFont == null ? 0 : labelFont.Height()) / 2 + 2 * s, 2);
    }
}

// A place name on the map: the name centred over a small pointer that stands
// under it (the world map's label pointer, once that view has loaded it).
public class MapLabel : MapMarker
{
    public string text;

    public MapLabel(string text, int x, int y) : base(x, y) { this.text = text; }

    public override void Paint(Graphics2D g)
    {
        int sx = x * Scale, sy = y * Scale;
        GameFont font = GameCanvas.font1;
        if (font != null)
            font.DrawString(g, text, sx, sy, 2); // centred over the spot
        SpriteSheet pointer = WorldMapView.labelPointerSheet;
        if (pointer != null)
            pointer.DrawFrame(0, sx, sy + (font != null ? font.Height() : 0), 0,
                              Graphics2D.AnchorCenterX | Graphics2D.AnchorTop, g);
    }
}
