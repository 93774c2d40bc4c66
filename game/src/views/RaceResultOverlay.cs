// How a race ended: the race screen's counter, a heading, the server's
// line, the sprite of the runner the result is about and four labelled
// values. Command 0 ends the race view. It only paints; nothing while a
// popup is open.
public class RaceResultOverlay : OverlayScreen
{
    public const sbyte EndId = 0;
    public const string Heading = "Race result";
    public static readonly string[] RowLabels = { "Place", "Time", "Bet", "Won" };

    public string title;
    public sbyte runnerId;
    public int width, height;
    public int resultA, resultB, resultC, coinsWon;

    public RaceResultOverlay()
    {
        width = (short)(200 * ViewRoot.Scale);
        height = (short)(11 * ViewRoot.FontHeightC);
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        if (id != EndId)
            return;
        RaceScreen.GetInstance().leftCommand = null;
        RaceScreen.Runners = null;
        if (GameCanvas.fullScreenView == this)
            GameCanvas.fullScreenView = null;
    }

    static string Decimal(int value)
    {
        return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    public override void Paint(Graphics2D g)
    {
        if (GameCanvas.activeDialog != null)
            return;
        int s = ViewRoot.Scale, h = ViewRoot.FontHeightC;
        int x0 = (GameCanvas.canvasWidth - width) / 2, y0 = (GameCanvas.viewHeight - height) / 2;
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindowAround(g, x0, y0, width, height, -1);
        g.Translate(x0, y0);
        GameFont fontC = GameCanvas.fontLarge, fontB = GameCanvas.font1;
        if (fontC != null)
        {
            fontC.DrawString(g, Decimal(RaceScreen.SecondsLeft), width / 2, h - h / 2 - s, 2);
            fontC.DrawString(g, Heading, width / 2, 2 * h - h / 2, 2);
        }
        if (fontB != null && title != null)
            fontB.DrawString(g, title, width / 2, 3 * h - 3 * s, 2);
        int y1 = 5 * h - 3 * s;
        RaceRunner[] runners = RaceScreen.Runners;
        for (int i = 0; runners != null && i < runners.Length && i < 6; i++)
        {
            RaceRunner runner = runners[i];
            if (runner == null || runner.Id != runnerId)
                continue;
            CachedImage cached = CatalogueManagerA.GetImage(runner.ImageId);
            if (cached == null || cached.lastUse == -1 || cached.image == null)
                continue;
            GameImage img = cached.image;
            int rh = img.height / 5;
            int row = RaceScreen.FrameRows != null && RaceScreen.FrameRows.Length > 0 &&
                              RaceScreen.FrameRows[0] != null && RaceScreen.FrameRows[0].Length > 0
                          ? RaceScreen.FrameRows[0][0]
                          : 0;
            g.DrawRegion(img, 0, row * rh, img.width, rh, 0, width / 2, y1 + h / 2, 3);
        }
        int y2 = y1 + h / 2;
        int[] values = { resultA, resultB, resultC, coinsWon };
        for (int k = 1; k <= 4 && fontC != null; k++)
        {
            fontC.DrawString(g, RowLabels[k - 1], 10 * s, y2 + k * h, 0);
            fontC.DrawString(g, Decimal(values[k - 1]), width - 20 * s, y2 + k * h, 1);
        }
        base.Paint(g);
    }
}
