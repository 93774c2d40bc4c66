// The rows of the hub's shop and storage lists: an icon and, while the row
// is the selected one and the list asks for them, its detail lines.
using System.Globalization;

public abstract class HubListEntry : Command
{
    public const string PriceLabel = "Price: ", QuantityLabel = "Owned: ", NumberOpen = " (", NumberWord = " no.",
                        NumberClose = ")";
    // The row's index in its own list, and how many rows of another list
    // come before it in the same tab.
    public readonly int index, offset;

    protected HubListEntry(string caption, ActionCallback action, int index, int offset) : base(caption, action)
    {
        this.index = index;
        this.offset = offset;
    }

    protected abstract string[] Details();

    public override void Hook()
    {
        if (!ListScreen.DetailDirty || ListScreen.SelectedIndex - offset != index)
            return;
        ListScreen.ClearDetailLines();
        foreach (string line in Details())
            ListScreen.AddDetailLine(line);
    }

    protected static string Price(int first, int second) { return PriceLabel + GameCanvas.FormatPrice(first, second, false); }
    protected static string Number(int value) { return value.ToString(CultureInfo.InvariantCulture); }
}

// A crop of the shop: bought by the quantity typed.
public class ShopRecordEntry : HubListEntry
{
    public readonly KeyedItem record;
    public ShopRecordEntry(string caption, KeyedItem record, int index)
        : base(caption, new AskRecordQuantityAction(record.key), index, 0)
    {
        this.record = record;
    }
    public override void DrawIcon(Graphics2D g, int x, int y) { HubCatalogue.DrawCropFrame(g, record, 7, x, y, 3); }
    protected override string[] Details()
    {
        return new[] { record.name + NumberOpen + Number(record.thirdNumber) + NumberWord + NumberClose,
                       Price(record.pair[0], record.pair[1]) };
    }
}

// A supply of the shop: bought by the quantity typed.
public class ShopItemEntry : HubListEntry
{
    public readonly NoteEntry item;
    public ShopItemEntry(string caption, NoteEntry item, int index)
        : base(caption, new AskEntryQuantityAction(HubCatalogue.Id(item)), index, 0)
    {
        this.item = item;
    }
    public override void DrawIcon(Graphics2D g, int x, int y) { CatalogueManagerB.DrawIcon(g, item.secondNumber, x, y, 3); }
    protected override string[] Details() { return new[] { item.text ?? "", Price(item.firstAmount, item.secondAmount) }; }
}

// A held stock item: its name and count (sold or only shown, by its action).
public class OwnedItemEntry : HubListEntry
{
    public readonly TextEntry item;
    public OwnedItemEntry(string caption, ActionCallback action, TextEntry item, int index, int offset)
        : base(caption, action, index, offset)
    {
        this.item = item;
    }
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        KeyedItem crop = CatalogueManagerB.FindByKey(item.id);
        if (crop != null)
            HubCatalogue.DrawCropFrame(g, crop, 7, x, y, 3);
        else
        {
            NoteEntry supply = HubScreen.FindSupplyKind(item.id);
            if (supply != null)
                CatalogueManagerB.DrawIcon(g, supply.secondNumber, x, y, 3);
        }
    }
    protected override string[] Details() { return new[] { item.firstText ?? "", QuantityLabel + Number(HubStock.Count(item)) }; }
}
