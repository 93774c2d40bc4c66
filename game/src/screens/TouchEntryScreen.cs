// The short screen through which the game enters its touch layout: it turns
// the device to landscape when needed, fits the canvas to the device screen,
// shows the layout's picture over the backdrop and, after ten frames, hands
// over to the touch layout's home screen.
using KavraEngine;

public class TouchEntryScreen : ViewBase
{
    public const string LogLine = "TouchEntryScreen: entering the touch layout";
    public const string CentreImageName = "touchcentre";
    public const string BackdropResource = "images1/touchbackdrop";
    public const int OrientationFollowing = 2;
    public const int HandOverTick = 10;

    public int tickCount;

    static TouchEntryScreen instance;
    public static GameImage centreImage;
    public static GameImage backdropImage;

    public static TouchEntryScreen GetInstance() { return instance ?? (instance = new TouchEntryScreen()); }

    public static void ResetStatics()
    {
        instance = null;
        centreImage = backdropImage = null;
    }

    public override void Show()
    {
        RuntimeUtil.Log(LogLine);
        if (Screen.orientation == ScreenOrientation.Portrait)
        {
            Screen.orientation = ScreenOrientation.LandscapeLeft;
            GameCanvas.orientationRequest = OrientationFollowing;
        }
        GameCanvas.tickerEntries.Clear();
        GameCanvas.stripOffset = 0;
        if (GameCanvas.instance != null)
            GameCanvas.instance.SetCanvasSize((int)ScreenScale.designWidth, (int)ScreenScale.designHeight);
        GameSelectScreen.LandscapeMode = true;
        centreImage = GameImage.CreateFromBytesResource(TextTables.ImageFolder(GameCanvas.uiScale) + CentreImageName);
        if (backdropImage == null)
            backdropImage = GameImage.CreateFromBytesResource(BackdropResource);
        GameCanvas.currentScreen = this;
    }

    public override void Tick()
    {
        if (tickCount > HandOverTick)
            GameSelectScreen.GetInstance().Show();
        else if (tickCount == 1)
        {
            // The canvas keeps the bar's height free and the touch images load.
            GameSelectScreen.ShrinkHeight();
            GameSelectScreen.LoadArt();
        }
        tickCount += 1;
    }

    public override void Paint(Graphics2D g)
    {
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        if (centreImage != null && centreImage.width > 0)
            g.DrawImage(centreImage, GameCanvas.halfWidth, GameCanvas.halfViewHeight,
                        Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
    }
}
