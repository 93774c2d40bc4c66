using System.Globalization;

// The machine's running job as the list screen's page: the result's icon,
// the job's name and the time left, and the page's two buttons laid out
// side by side under the panel.
public class CraftingProgressEntry : Command
{
    public const string TimeSeparator = ":";
    public const string DoneText = "Ready";

    public CraftingProgressEntry(string caption, sbyte id, ViewRoot listener) : base(caption, id, listener) {}

    // Hours and minutes only when they matter, no leading zeros: 3605 s is
    // "1:0:5", 59 s is "59".
    public static string TimeText(long seconds)
    {
        if (seconds < 0)
            seconds = 0;
        long hours = seconds / 3600, minutes = (seconds - 3600 * hours) / 60, rest = seconds - 3600 * hours - 60 * minutes;
        var text = new System.Text.StringBuilder();
        if (hours > 0)
            text.Append(hours.ToString(CultureInfo.InvariantCulture)).Append(TimeSeparator);
        if (minutes > 0 || hours > 0)
            text.Append(minutes.ToString(CultureInfo.InvariantCulture)).Append(TimeSeparator);
        return text.Append(rest.ToString(CultureInfo.InvariantCulture)).ToString();
    }

    // The crafting panel; the cell position is not used.
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale;
        int w = ListScreen.PanelWidth, h3 = ListScreen.PanelHeight / 3;
        SeriesEntry job = CatalogueManagerB.FindInListById(HubScreen.MachineJob);
        int iconHeight = 0;
        if (job != null)
        {
            CachedImage icon = CatalogueManagerB.GetImage(job.firstNumber);
            if (icon != null && icon.image != null)
                iconHeight = icon.image.height;
            CatalogueManagerB.DrawIcon(g, job.firstNumber, w / 2, h3 - 25 * s,
                                       Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
            if (GameCanvas.font1 != null)
                GameCanvas.font1.DrawString(g, job.text ?? "", w / 2,
                                            h3 - 15 * s + 5 + iconHeight / 2 + ViewRoot.FontHeightB + 2, 2);
        }
        int timeY = h3 - 20 * s + 5 + iconHeight / 2;
        if (HubScreen.MachineSeconds == 0)
        {
            if (GameCanvas.font1 != null)
                GameCanvas.font1.DrawString(g, DoneText, w / 2, timeY, 2);
        }
        else if (GameCanvas.fontGold != null)
            GameCanvas.fontGold.DrawString(g, TimeText(HubScreen.MachineSeconds), w / 2, timeY, 2);
    }

    // The page's buttons side by side at the bottom of the list: the second
    // right of the centre, the first left of it, the second alone centred.
    public override void Hook()
    {
        ListScreen list = ListScreen.Existing();
        if (list == null)
            return;
        int c = GameCanvas.canvasWidth / 2, b = ButtonOffset;
        int y = ListScreen.PanelY + ListScreen.PanelHeight - WidgetPanel.ButtonHeight;
        Command first = list.leftCommand, second = list.rightCommand;
        if (first != null)
        {
            first.x = c - b;
            first.y = y;
        }
        if (second != null)
        {
            second.x = first != null ? c + b : c;
            second.y = y;
        }
    }

    // Half a button and a small gap from the centre.
    public static int ButtonOffset { get { return WidgetPanel.ButtonWidth / 2 + 4 * ViewRoot.Scale; } }
}
