using System.Globalization;

// The machine's running job as the list screen's page: the result's icon,
// the job's name and the time left, and the page's two buttons laid out
// side by side under the panel.
public class CraftingProgressEntry : Command
{
    public const string TimeSeparator = HubTexts.TimeSeparator, DoneText = HubTexts.Ready;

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

// A job of the production machine: the result's icon in its cell and,
// while it is the selected row, what it takes under the list.
public class RecipeEntry : Command
{
    public readonly SeriesEntry recipe;
    public readonly int index;

    public RecipeEntry(SeriesEntry recipe, int index) : base(recipe.text ?? "", new CraftRecipeAction(recipe))
    {
        this.recipe = recipe;
        this.index = index;
    }


    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int s = ViewRoot.Scale, c = ListScreen.CellSize, w = ListScreen.PanelWidth;
        ItemIcon.Draw(HubScreen.FindSupplyKind(recipe.firstNumber), g, x + c / 2, y + c / 2,
                      Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
        ListScreen list = ListScreen.Existing();
        if (ListScreen.SelectedIndex != index || (list != null && list.Dragging))
            return;
        // The ingredients stand still under the cells, whatever the scroll.
        int sx = ListScreen.ScrollShiftX, sy = ListScreen.ScrollShiftY;
        g.Translate(sx, sy);
        g.SetClip(0, 0, 6 * c, ListScreen.PanelHeight);
        int n = CraftRecipeAction.IngredientCount(recipe), pad = s == 1 ? 15 : 0;
        for (int i = 0; i < n; i++)
        {
            short id = recipe.firstSeries[i];
            int needed = recipe.secondSeries[i];
            int ix = w / 2 - (n * 50 * s) / 2 + i * 50 * s + (s - 1) * 25 + pad;
            int iy = 2 * c + 10 * s + 4 * ViewRoot.FontHeightB + pad;
            ItemIcon.DrawHeld(g, id, ix, iy);
            GameFont font = CraftRecipeAction.OwnedCount(id) >= needed ? GameCanvas.font1 : GameCanvas.statusFont;
            if (font != null)
                font.DrawString(g, HubRowTexts.Number(needed), ix - 1, iy + 8 * s, 2);
            if (i < n - 1 && GameCanvas.font1 != null)
                GameCanvas.font1.DrawString(g, HubRowTexts.IngredientSeparator, ix + 25 * s, iy, 2);
        }
        g.SetClip(0, 0, 6 * c, ListScreen.VisibleRows * c);
        g.Translate(-sx, -sy);
    }

    // Rebuilt on every call while selected: the counts owned change.
    public override void Hook()
    {
        if (ListScreen.SelectedIndex != index)
            return;
        ListScreen.ClearDetailLines();
        ListScreen.AddDetailLine(recipe.text ?? "");
        ListScreen.AddDetailLine(HubRowTexts.RecipeWord + HubRowTexts.Number(recipe.secondNumber) + HubRowTexts.RecipeTail);
        NoteEntry result = HubScreen.FindSupplyKind(recipe.firstNumber);
        if (result != null && result.firstAmount > 0)
            ListScreen.AddDetailLine(HubRowTexts.ResultLabel + GameCanvas.FormatNumber(result.firstAmount) + TextTables.unitWordA);
        if (result != null && result.secondAmount > 0)
            ListScreen.AddDetailLine(HubRowTexts.ResultLabel + GameCanvas.FormatNumber(result.secondAmount) + TextTables.unitWordA);
        ListScreen.AddDetailLine(HubRowTexts.RecipeFooter);
    }
}

// Starts a machine job once every ingredient is held in the number asked;
// otherwise names the first one missing and sends nothing.
public class CraftRecipeAction : ActionCallback
{
    public readonly SeriesEntry recipe;
    public CraftRecipeAction(SeriesEntry recipe) { this.recipe = recipe; }

    // The ids and the counts needed run side by side.
    public static int IngredientCount(SeriesEntry recipe)
    {
        if (recipe.firstSeries == null || recipe.secondSeries == null)
            return 0;
        return System.Math.Min(recipe.firstSeries.Length, recipe.secondSeries.Length);
    }

    // Ids below 100 are harvests and products, the rest materials.
    public static int OwnedCount(short id)
    {
        TextEntry held = id < 100 ? HubScreen.FindProduce(id) : HubScreen.FindGoods(id);
        return held == null ? 0 : HubStock.Count(held);
    }

    public static string IngredientName(short id)
    {
        if (id < 50)
        {
            KeyedItem crop = CatalogueManagerB.FindByKey(id);
            return crop == null ? "" : crop.name ?? "";
        }
        if (id < 100)
        {
            FigureDef offer = CatalogueManagerB.FindById(id);
            return offer == null ? "" : HubScreen.ProductName(offer) ?? "";
        }
        NoteEntry material = HubScreen.FindSupplyKind(id);
        return material == null ? "" : material.text ?? "";
    }

    public void Run()
    {
        int n = IngredientCount(recipe);
        for (int i = 0; i < n; i++)
        {
            short id = recipe.firstSeries[i];
            if (OwnedCount(id) < recipe.secondSeries[i])
            {
                GameCanvas.ShowMessage(HubRowTexts.MissingIngredient + IngredientName(id));
                return;
            }
        }
        FeatureServiceC.Request91(recipe.id);
        ListScreen list = ListScreen.Existing();
        if (list != null)
            list.Refresh();
    }
}
