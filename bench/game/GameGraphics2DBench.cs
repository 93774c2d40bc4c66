// A game screen for the Graphics2D frame benchmark: once the game's canvas
// exists it becomes the current screen, and every repaint draws a fixed frame
// through the game's graphics context (a background, 200 tile regions, 100
// coloured rectangles in four colours and 50 whole images). The native
// benchmark's raw GL ES loop draws the same quads; keep the two layouts equal.
// The canvas's own clip and translation stand, as on any game screen.
using KavraEngine;

public class GameGraphics2DBench : MonoBehaviour
{
    void Update()
    {
        if (GameHost.canvas != null && !(GameCanvas.currentScreen is Graphics2DBenchScreen))
        {
            ViewRoot.Scale = 1;
            GameCanvas.currentScreen = new Graphics2DBenchScreen();
            Debug.Log("GameGraphics2DBench: the bench screen is current on a " + GameCanvas.canvasWidth + " x " +
                      GameCanvas.canvasHeight + " canvas");
        }
    }
}

public class Graphics2DBenchScreen : ViewBase
{
    public const int Tiles = 200, Rects = 100, Images = 50;
    static readonly int[] Colours = { 0xE04040, 0x40A040, 0x4060E0, 0xF0C020 };

    readonly GameImage tiles = GameImage.CreateFromBytesResource("images2/tiles");
    readonly GameImage actors = GameImage.CreateFromBytesResource("images2/actors");

    public override void Tick() {}
    public override void Update() {}

    public override void Paint(Graphics2D g)
    {
        g.SetColor(0x203040);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        for (int i = 0; i < Tiles; i++)
            g.DrawRegion(tiles, (i % 3) * 32, (i / 3 % 3) * 32, 32, 32, 0, 8 + (i % 20) * 34, 40 + (i / 20) * 34, 0);
        for (int i = 0; i < Rects; i++)
        {
            if (i % 25 == 0)
                g.SetColor(Colours[i / 25]);
            g.FillRect(700 + (i % 10) * 20, 40 + (i / 10) * 20, 16, 16);
        }
        for (int i = 0; i < Images; i++)
            g.DrawImage(actors, 8 + (i % 25) * 44, 400 + (i / 25) * 100, 0);
    }
}
