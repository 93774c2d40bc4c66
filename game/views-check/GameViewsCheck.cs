// The game's screens drawn by the real player for the captured-frame tests:
// the screen named by KAVRA_VIEWS_CHECK is opened over a plain backdrop and
// kept current, and the canvas paints it as it paints any screen.
using KavraEngine;

public class GameViewsCheck : MonoBehaviour
{
    string which;

    void Update()
    {
        if (GameHost.canvas == null)
            return;
        if (which == null)
            which = System.Environment.GetEnvironmentVariable("KAVRA_VIEWS_CHECK") ?? "list";
        if (ViewsCheckScreens.IsShown(which))
            return;
        ViewsCheckScreens.Show(which);
        Debug.Log("GameViewsCheck: " + which + " is shown");
    }
}

// The screen under the one checked: a flat colour.
public class ViewsCheckBackdrop : ViewBase
{
    public override void Tick() {}
    public override void Update() {}
    public override void PaintUnder(Graphics2D g) { Paint(g); }
    public override void Paint(Graphics2D g)
    {
        g.SetColor(0x203040);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
    }
}

// A list entry: a coloured square with a darker frame.
public class ViewsCheckEntry : Command
{
    readonly int colour, index;

    public ViewsCheckEntry(int i) : base("entry " + i, (sbyte)0)
    {
        index = i;
        colour = 0x40 + i * 0x1C << 16 | 0x90 << 8 | 0xF0 - i * 0x10;
    }

    // The selected entry describes itself in two detail lines.
    public override void Hook()
    {
        if (!ListScreen.DetailDirty || ListScreen.SelectedIndex != index)
            return;
        ListScreen.ClearDetailLines();
        ListScreen.AddDetailLine("Entry " + index);
        ListScreen.AddDetailLine("Grows in " + (index + 2) + " days");
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale, u = ListScreen.CellSize;
        g.SetColor(colour);
        g.FillRect(x + 8 * s, y + 8 * s, u - 16 * s, u - 16 * s);
        g.SetColor(0x102030);
        g.DrawRect(x + 8 * s, y + 8 * s, u - 16 * s, u - 16 * s);
    }
}

public static class ViewsCheckScreens
{
    public static bool IsShown(string which)
    {
        switch (which)
        {
        case "list":
            return GameCanvas.currentScreen is ListScreen;
        default:
            return true;
        }
    }

    public static void Show(string which)
    {
        var backdrop = new ViewsCheckBackdrop();
        GameCanvas.currentScreen = backdrop;
        switch (which)
        {
        case "list":
            ShowList();
            break;
        }
    }

    static void ShowList()
    {
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        var first = new ListWrapper();
        for (int i = 0; i < 9; i++)
            first.AddElement(new ViewsCheckEntry(i));
        var second = new ListWrapper();
        second.AddElement(new ViewsCheckEntry(3));
        list.Open(new[] { "Seeds", "Tools", "Pets" }, new[] { first, second, second }, null, null);
        list.SelectItem(4, false);
    }
}
