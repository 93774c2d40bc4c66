// A screen drawn by the display profile the player chose for its screen
// size, for the captured-frame tests of both profiles: framed and flat
// windows, a tab bar of three tabs with the second selected, an empty
// focused text field, a nine-part frame, a selection and the bottom strip;
// the top bar with every button, the direction pad with its right arrow
// held, a ticked check box, an arrow pair, a figure, the status line and
// the map-style soft keys with the middle one pressed.
using KavraEngine;

public class GameProfileCheck : MonoBehaviour
{
    void Update()
    {
        if (GameHost.canvas != null && !(GameCanvas.currentScreen is ProfileCheckScreen))
        {
            GameCanvas.currentScreen = new ProfileCheckScreen();
            TopBarConditions.BackShown = TopBarConditions.MenuShown = TopBarConditions.ChatShown = () => true;
            TopBarConditions.MenuNotice = true;
            GameSetup.player.SetMainAmount(1250);
            SceneContract scene = GameCanvas.scene;
            scene.LoadFigureImages();
            scene.LoadTopBarImages();
            scene.LoadMapImages();
            ((DisplayProfile)scene).padRight = 1;
            ((DisplayProfile)scene).softKeyFrames[1] = 1;
            Debug.Log("GameProfileCheck: " + GameCanvas.scene.GetType().Name + " draws on a " +
                      GameCanvas.canvasWidth + " x " + GameCanvas.canvasHeight + " canvas");
        }
    }
}

public class ProfileCheckScreen : ViewBase
{
    readonly TextFieldState field = new TextFieldState { focused = true, hint = "Name" };

    public override void Tick() {}
    public override void Update() {}

    public override void Paint(Graphics2D g)
    {
        SceneContract scene = GameCanvas.scene;
        int s = GameCanvas.uiScale;
        g.SetColor(0x203040);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        scene.DrawWindow(g, 10 * s, 10 * s, 120 * s, 80 * s, 0, false);
        scene.DrawWindow(g, 140 * s, 10 * s, 120 * s, 80 * s, 1, true);
        var bar = new TabBarState { x = 10 * s, y = 100 * s, height = 100 * s, width = 250 * s, selected = 1,
                                    tabWidth = 60 * s, rowHeight = 40 * s, tabCount = 3, closeFrame = 0,
                                    labels = new[] { "One", "Two", "Three" } };
        scene.DrawTabBar(g, bar);
        GameCanvas.ResetClipToView(g);
        scene.DrawTextField(g, 270 * s, 10 * s, 150 * s, 28 * s, field, 0, 1);
        GameCanvas.ResetClipToView(g);
        scene.DrawFrame(g, 270 * s, 50 * s, 100 * s, 70 * s);
        scene.FillSelection(g, 270 * s, 130 * s, 100 * s, 15 * s);
        scene.DrawStrip(g);
        scene.DrawCheckBox(g, 280 * s, 150 * s, 0, true);
        scene.DrawDirectionPad(g, 420 * s, 200 * s);
        scene.DrawArrowPair(g, 0, 300 * s, 250 * s, 40 * s, false, true);
        var profile = (DisplayProfile)scene;
        scene.DrawFigure(g, new ProfileFigure { imageSets = new[] { 2, 7 }, frame = 5, x = profile.originX + 20 * s,
                                                y = profile.originY + 220 * s });
        scene.DrawStatusLine(g, 150 * s, 250 * s);
        scene.DrawSoftKeysPressed(g, keys[0], keys[1], keys[2]);
        scene.DrawTopBar(g);
    }

    readonly Command[] keys = { new Command("Go", 1), new Command("Map", 2), new Command("Bag", 3) };
}
