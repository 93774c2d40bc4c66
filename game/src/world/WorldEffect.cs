// Weather over the map: rain streaks, swaying sprites, falling clips that
// thin out after a while, and small sprites in three sizes. Particles keep
// their positions in tenths of a map pixel; all running effects share one
// gust of wind.
using System;

public class MapEffect : CanvasEffect
{
    public const int Rain = 0, Sprites = 1, Clips = 2, SmallSprites = 3;
    // No more particles than this, whatever count the server asks for.
    public const int MaxParticles = 2000;
    public const string SheetAName = "weathera", SheetBName = "weatherb";

    public static SpriteSheet SheetA, SheetB;
    public static int Wind = 5, WindTimer, WindDirection = GameMath.RandomPick(1, -1);

    // kind: the type 0..3; extra: the seconds after which clips thin out;
    // effectId: the clip of type 2 (-1 none).
    public int kind, mode, a, extra, effectId = -1;
    public bool finished;
    public ListWrapper particles = new ListWrapper();
    public int count, startSeconds;

    public MapEffect(int kind, int mode, int a)
    {
        this.kind = kind;
        this.mode = mode;
        this.a = a;
        long asked = (long)a * (ViewRoot.Scale == 1 ? 5 : 10);
        count = (int)Math.Max(0, Math.Min(MaxParticles, asked));
        startSeconds = (int)(GameCanvas.CurrentTimeMillis() / 1000);
        int w = GameCanvas.canvasWidth, h = GameCanvas.viewHeight, s = Scale;
        string folder = TextTables.ImageFolder(GameCanvas.uiScale);
        switch (kind)
        {
        case Rain:
            count = Math.Min(MaxParticles, Math.Max(0, w * h / 1000 + 50));
            break;
        case Sprites:
            count = 30;
            if (SheetA == null)
                SheetA = new SpriteSheet(GameImage.CreateFromBytesResource(folder + SheetAName), 16 * s, 10 * s);
            break;
        case SmallSprites:
            count = Math.Min(MaxParticles, Math.Max(0, w * h / 1000));
            SheetB = new SpriteSheet(GameImage.CreateFromBytesResource(folder + SheetBName), 5 * s, 5 * s);
            break;
        }
        for (int i = 0; i < count; i++)
            particles.AddElement(NewParticle(w, h));
        if (kind == Clips)
            SortByLayer();
    }

    static int Scale { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static int MapPixelsWide
    {
        get
        {
            WorldController world = GameCanvas.world;
            return world == null ? 0 : WorldController.MapWidth * WorldController.TileSize;
        }
    }
    static int MapPixelsHigh
    {
        get
        {
            WorldController world = GameCanvas.world;
            return world == null ? 0 : WorldController.MapHeight * WorldController.TileSize;
        }
    }

    // Particle fields: x, y in tenths; paramA the layer, paramB the
    // direction, paramC the phase, paramD the period, paramE the frame.
    StepMover NewParticle(int w, int h)
    {
        int cx = (int)MapCamera.X, cy = (int)MapCamera.Y;
        var p = new StepMover();
        p.y = (int)(((cy - 2.0 * h) + GameMath.Random(2 * h)) * 10);
        p.x = (-w / 2 + GameMath.Random(MapPixelsWide + w)) * 10;
        p.paramA = GameMath.Random(kind == Clips || kind == SmallSprites ? 3 : 4);
        p.paramD = GameMath.Random(3) * 4 + 16;
        p.paramB = GameMath.RandomPick(-1, 1);
        p.paramC = GameMath.Random(p.paramD);
        return p;
    }

    void SortByLayer()
    {
        int n = particles.Size();
        for (int i = 0; i < n - 1; i++)
            for (int j = i + 1; j < n; j++)
            {
                var a = (StepMover)particles.ElementAt(i);
                var b = (StepMover)particles.ElementAt(j);
                if (b.paramA < a.paramA)
                {
                    particles.SetElementAt(b, i);
                    particles.SetElementAt(a, j);
                }
            }
    }

    public void Start()
    {
        if (!GameCanvas.canvasEffects.Contains(this))
            GameCanvas.canvasEffects.Add(this);
    }

    public void Stop() { GameCanvas.canvasEffects.Remove(this); }

    public void MarkFinished() { finished = true; }

    public void Step()
    {
        StepWind();
        int w = GameCanvas.canvasWidth, h = GameCanvas.viewHeight;
        int cx = (int)MapCamera.X, cy = (int)MapCamera.Y, d = Wind * WindDirection;
        int ground = MapPixelsHigh;
        if (kind == Clips && (int)(GameCanvas.CurrentTimeMillis() / 1000) - startSeconds > extra)
        {
            extra += 1;
            for (int i = 0; i < 5 && particles.Size() > 0; i++)
                particles.RemoveElementAt(0);
            count = particles.Size();
            if (count == 0)
            {
                Stop();
                return;
            }
        }
        object[] all = new object[particles.Size()];
        for (int i = 0; i < all.Length; i++)
            all[i] = particles.ElementAt(i);
        foreach (StepMover p in all)
        {
            int l = p.paramA;
            bool fallen;
            switch (kind)
            {
            case Rain:
                p.y += (l + 1) * 15 + (3 - l) * 3;
                p.x += (l + 1) * 4;
                if (p.y / 10 > cy + h - (4 - l) * 50 && !Respawn(p, w, h))
                    return;
                int shift = (int)(cx * ((2 - l) * 20) / 120.0);
                if (p.x / 10 + shift < cx - 10)
                    p.x += (w + 20) * 10;
                if (p.x / 10 + shift > cx + w + 10)
                    p.x -= (w + 20) * 10;
                continue;
            case Sprites:
                p.y += 10;
                p.x += p.paramB * 10 + d;
                p.paramC += 1;
                if (p.paramC >= p.paramD)
                    p.paramC = 0;
                break;
            case Clips:
                p.y += (l + 2) * 5;
                p.x += (l + 1) * 2 + d;
                break;
            case SmallSprites:
                p.y += (l + 4) * 3;
                p.x += (l + 1) * 2 + d;
                break;
            default:
                return;
            }
            fallen = p.y / 10 > ground - (4 - l) * 20;
            if (fallen && !Respawn(p, w, h))
                return;
        }
    }

    // False once a finished effect has lost its last particle.
    bool Respawn(StepMover p, int w, int h)
    {
        if (finished)
        {
            particles.RemoveElement(p);
            count = particles.Size();
            if (count == 0)
            {
                Stop();
                return false;
            }
            return true;
        }
        int cy = (int)MapCamera.Y;
        p.y = (int)(((cy - h / 2.0) + GameMath.Random(2 * h)) * 10);
        p.x = (-w / 2 + GameMath.Random(MapPixelsWide + w)) * 10;
        return true;
    }

    static void StepWind()
    {
        int r = GameCanvas.frameCounter % 6 == 3 ? GameMath.Random(15) : 1;
        if (r == 0 && Wind == 5)
        {
            Wind = GameMath.Random(20) + 5;
            WindTimer = GameMath.Random(100) + 50;
        }
        if (WindTimer > 0)
            WindTimer -= 1;
        if (WindTimer == 0 && Wind > 5 && GameCanvas.frameCounter % 4 == 2)
            Wind -= 1;
    }

    public void Paint(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        int cx = (int)MapCamera.X, cy = (int)MapCamera.Y, w = GameCanvas.canvasWidth, h = GameCanvas.viewHeight;
        int s = Scale;
        g.Translate(-cx, -cy);
        EffectDefinition clip = kind == Clips && effectId != -1 ? EffectDefinition.Get(effectId) : null;
        bool coloured = false;
        for (int i = 0; i < particles.Size(); i++)
        {
            var p = (StepMover)particles.ElementAt(i);
            int x = p.x * s / 10, y = p.y * s / 10;
            bool visible = cx < x && x < cx + w && cy < y && y < cy + h;
            if (kind == Clips && effectId != -1)
            {
                p.paramE += 1;
                if (visible && clip != null)
                {
                    if (p.paramE >= clip.StepCount)
                        p.paramE = 0;
                    clip.DrawFrame(g, p.x / 10, p.y / 10, p.paramE);
                }
                continue;
            }
            if (!visible)
                continue;
            switch (kind)
            {
            case Rain:
                if (!coloured)
                {
                    g.SetColor(0xDDDDDD);
                    coloured = true;
                }
                g.FillRect(x, y, 1, p.paramA + 1);
                break;
            case Sprites:
                if (SheetA != null)
                    SheetA.DrawFrame(p.paramC / Math.Max(1, p.paramD / 4), x, y, 0, 3, g);
                break;
            case SmallSprites:
                if (SheetB != null)
                    SheetB.DrawFrameUnchecked(2 - p.paramA, x, y, 0, g);
                break;
            }
        }
        g.Translate(cx, cy);
    }
}
