// A screen drawn by the game's real paint path for the captured-frame test:
// the host paints the canvas in the player's Repaint pass, the canvas hands
// its graphics context to this screen, which draws images from the game's
// resources (whole, clipped and a mirrored region), rectangles, a line and
// text in the game's outline and shadow looks, and sprite sheet frames by
// row, column and index.
using KavraEngine;

public class GamePaintCheck : MonoBehaviour
{
    void Update()
    {
        if (GameHost.canvas != null && !(GameCanvas.currentScreen is PaintCheckScreen))
        {
            // The check places its figures in screen pixels at scale one.
            ViewRoot.Scale = 1;
            GameCanvas.currentScreen = new PaintCheckScreen();
            Debug.Log("GamePaintCheck: the check screen is current on a " + GameCanvas.canvasWidth + " x " +
                      GameCanvas.canvasHeight + " canvas");
        }
    }
}

public class PaintCheckScreen : ViewBase
{
    readonly GameImage actors = GameImage.CreateFromBytesResource("images2/actors");
    readonly GameImage coins = GameImage.CreateFromBytesResource("images2/coins");
    readonly GameImage ticker = GameImage.CreateFromBytesResource("images1/ticker");
    // Sprite sheets: a strip of one row (drawn by index) and a grid of 3 rows
    // of 64-pixel cells; a sheet on a missing image draws nothing.
    readonly SpriteSheet coinStrip = new SpriteSheet(GameImage.CreateFromBytesResource("images2/coins"), 26, 26);
    readonly SpriteSheet actorCells = new SpriteSheet(GameImage.CreateFromBytesResource("images2/actors"), 64, 64);
    readonly SpriteSheet none = new SpriteSheet(null, 26, 26);
    readonly GuiTextStyle outline = new GuiTextStyle("fonts/GameTitle", 20, GuiTextStyle.EffectOutline, 0,
                                                     new Color(1f, 0.85f, 0.2f, 1f), new Color(0.1f, 0.1f, 0.3f, 1f));
    readonly GuiTextStyle shadow = new GuiTextStyle("fonts/GameSans", 14, GuiTextStyle.EffectShadowUpperLeft, 0,
                                                    Color.white, Color.black);

    // Two figures on a world: outfits of three layers worn out of order (a
    // body, a coat, a face), one facing right mid-hop, one speaking; a
    // creature and a decoration beside them.
    readonly WorldController world = new WorldController();

    public PaintCheckScreen()
    {
        OutfitLayers.RegisterPainter(501, 40, (g, part, x, y, facing) => Block(g, 0xF0C8A0, x, y - 40, facing, 12));
        OutfitLayers.RegisterPainter(502, 10, (g, part, x, y, facing) => Block(g, 0x3060C0, x, y - 42, facing, 30));
        OutfitLayers.RegisterPainter(503, 30, (g, part, x, y, facing) => Block(g, 0x40A040, x, y - 24, facing, 20));
        for (int i = 0; i < 2; i++)
        {
            var figure = new PlayerCharacter();
            foreach (short id in new short[] { 501, 502, 503 })
                figure.items.AddElement(new ItemEntry(id));
            figure.SortInnerList();
            figure.SetPosition(620 + 120 * i, 470 - 30 * i);
            figure.facing = i == 0 ? Actor.FacingRight : Actor.FacingLeft;
            figure.Expression = 4;
            figure.BlinkTimer = 10;
            WorldController.AddObject(figure);
        }
        var hopper = (PlayerCharacter)WorldController.ObjectList.ElementAt(0);
        hopper.StartHop();
        for (int i = 0; i < 4; i++)
            hopper.Update();
        var speaker = (Actor)WorldController.ObjectList.ElementAt(1);
        speaker.Say(100, "hi there", 1);
        // Past the pop-in: the bubble at its full size.
        for (int i = 0; i < 6; i++)
            speaker.Update();
        WorldController.SortObjects(WorldController.ObjectList);

        // Effects: a clip sprite above the figures, a resting item, a
        // labelled marker, and rain from a scripted random source.
        MapEffects.Reset();
        var clip = new EffectDefinition {
            id = 9, image = coins, sequence = new sbyte[] { 0, 1 },
            frames = new[] { new ImageFrame { id = 1, x = 0, y = 0, width = 13, height = 13 },
                             new ImageFrame { id = 2, x = 13, y = 0, width = 13, height = 13 } },
            tracks = new[] {
                new EffectTrack { frameNumbers = new sbyte[] { 1, 2 }, dx = new short[] { 0, 16 }, dy = new short[] { 0, 4 } },
                new EffectTrack { frameNumbers = new sbyte[] { 2 }, dx = new short[] { 0 }, dy = new short[] { 0 } },
            },
        };
        CatalogueManagerA.effects.AddElement(clip);
        var sprite = new EffectSprite { AnimationId = 9, Layer = 2 };
        sprite.SetPosition(520, 400);
        MapEffects.Add(sprite, 2);
        var item = new FlyingItem(1, 5, 0);
        item.Place(-2, 560, 520);
        WorldController.AddObject(item);
        var marker = new TapMarker("Well", 480, 540);
        marker.MarkerFrame = 0;
        WorldController.MarkerList.AddElement(marker);
        // A hen of the second catalogue with its care gauge and countdown,
        // and a decoration drawn from a region of a catalogue image.
        var hen = new FigureDef { id = 50, firstText = "Hen", firstByte = 6, secondByte = 2, amount = 2,
                                  numbers = new short[] { 77, 77, 77 } };
        foreach (sbyte[] row in hen.grid)
            for (int i = 0; i < row.Length; i++)
                row[i] = 1;
        CatalogueManagerB.figureDefs.AddElement(hen);
        CatalogueManagerA.images.Put("77", new CachedImage(actors));
        var creature = new AnimatedActor(300, 560, 1, 50) { CareGauge = 50, StageSeconds = 30, Facing = Actor.FacingLeft };
        WorldController.AddObject(creature);
        CatalogueManagerA.imageTable.Put("5", new ImageEntry(5, 1) { image = coins });
        CatalogueManagerA.imageFrames = new[] { new ImageFrame { imageId = 5, x = 0, y = 0, width = 26, height = 13 } };
        CatalogueManagerA.objectDefs.AddElement(new MapArea { id = 3, firstNumber = 0, xOffset = -13, yOffset = -13 });
        decoration = new MapDecoration { x = 400, y = 560, KindId = 3 };
        GameRandom kept = GameMath.Generator;
        var values = new int[997];
        for (int i = 0; i < values.Length; i++)
            values[i] = (i * 7919 + 13) * 31 % 100003;
        GameMath.Generator = new ScriptedRandom(values);
        // The rain starts over a 40 x 30 map; the frames after it run with
        // no map loaded.
        WorldController.MapWidth = 40;
        WorldController.MapHeight = 30;
        rain = new MapEffect(0, 0, 1);
        // Drops start above the view: let them fall into it.
        for (int i = 0; i < 160; i++)
            rain.Step();
        WorldController.MapWidth = WorldController.MapHeight = 0;
        GameMath.Generator = kept;
    }

    readonly MapEffect rain;
    readonly MapDecoration decoration;

    // A layer as a block whose marker edge shows the facing.
    static void Block(Graphics2D g, int colour, int x, int y, sbyte facing, int size)
    {
        g.SetColor(colour);
        g.FillRect(x - size / 2, y, size, size);
        g.SetColor(0x000000);
        g.FillRect(facing == Actor.FacingLeft ? x - size / 2 : x + size / 2 - 3, y + 2, 3, 3);
    }

    public override void Tick() {}
    public override void Update() {}

    public override void Paint(Graphics2D g)
    {
        g.SetColor(0x203040);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        // A whole image; three frames of a strip as they are, then mirrored.
        g.DrawImage(actors, 10, 10, 0);
        g.DrawRegion(coins, 0, 0, 78, 26, 0, 150, 10, 0);
        g.DrawRegion(coins, 0, 0, 78, 26, GameImage.MirrorHorizontal, 150, 44, 0);
        // Cut by a clip: only the part inside is drawn.
        g.SetClip(300, 20, 60, 40);
        g.SetColor(0x406080);
        g.FillRect(290, 10, 100, 100);
        g.DrawImage(coins, 290, 30, 0);
        GameCanvas.ResetClipToView(g);
        g.DrawTextureRect(ticker, 150, 80, 120, 16, false);
        g.DrawTextureRect(ticker, 270, 100, 120, 16, true);
        g.DrawImage(coins, 450, 40, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
        g.SetColor(0xF0F0F0);
        g.DrawRect(300, 130, 60, 30);
        g.SetColor(0xE04040);
        g.DrawLine(10, 230, 120, 170);
        g.DrawLine(130, 200, 250, 200);
        outline.DrawString(g, "Kavra 1,234", 150, 140, 0);
        shadow.DrawString(g, GameCanvas.FormatNumber(1234567), 450, 140, 1);
        for (int i = 0; i < 4; i++)
            coinStrip.DrawIndexed(3 - i, 10 + 30 * i, 260, 0, g);
        coinStrip.DrawFrame(0, 140, 260, GameImage.MirrorHorizontal, 0, g);
        coinStrip.DrawFrame(1, 180, 260, 0, 0, g);
        actorCells.DrawFrame(1, 10, 300, 0, 0, g);
        actorCells.DrawFrame(3, 80, 300, 0, 0, g);
        actorCells.DrawFrameColumn(1, 2, 150, 300, 0, g);
        actorCells.DrawIndexed(4, 220, 300, 0, g);
        actorCells.DrawFrameUnchecked(2, 290, 300, 0, g);
        none.DrawFrame(0, 360, 300, 0, 0, g);
        none.DrawIndexed(0, 360, 300, 0, g);
        decoration.Paint(g);
        world.DrawObjects(g);
        rain.Paint(g);
    }
}
