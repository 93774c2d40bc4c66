// The rows of the hub's shop, storage and choice lists: an icon and, while
// the row is the selected one and the list asks for them, its detail lines.
using System.Globalization;

// A catalogue item's (supply's) picture, once its image is loaded.
public static class ItemIcon
{
    public static void Draw(NoteEntry item, Graphics2D g, int x, int y, int anchor)
    {
        if (item != null)
            CatalogueManagerB.DrawIcon(g, item.secondNumber, x, y, anchor);
    }

    // Anything the hub holds, centred, by its id: a material (100 and more),
    // a creature's product (50 to 99) or a crop.
    public static void DrawHeld(Graphics2D g, short id, int x, int y)
    {
        const int anchor = Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY;
        if (id >= 100)
            Draw(HubScreen.FindSupplyKind(id), g, x, y, anchor);
        else if (id >= 50)
        {
            FigureDef offer = CatalogueManagerB.FindById(id);
            if (offer != null)
                CatalogueManagerA.DrawIcon(g, offer.ListIcon, x, y, anchor);
        }
        else
        {
            KeyedItem crop = CatalogueManagerB.FindByKey(id);
            if (crop != null)
                HubCatalogue.DrawCropFrame(g, crop, 7, x, y, anchor);
        }
    }
}

public static class HubRowTexts
{
    public const string PriceLabel = "Price: ", QuantityLabel = "Owned: ", ValueLabel = "Worth: ", NumberOpen = " (",
                        NumberWord = " min", NumberClose = ")", YieldLabel = "Yield", Separator = ": ",
                        SellsLabel = "Sells for: ", SellsSeparator = " as ", SecondPriceNote = " (special)",
                        ResultLabel = "Makes: ", RecipeWord = "Takes ", RecipeTail = " min",
                        RecipeFooter = "Tap again to start.", IngredientSeparator = "+",
                        MissingIngredient = "You are missing: ", MoneyLabel = "You have", MoneySeparator = ": ";

    // The player's money, grouped in thousands.
    public static string MoneyLine()
    {
        PlayerCharacter me = GameSetup.player;
        int money = me == null ? 0 : me.Amounts[0];
        return MoneyLabel + MoneySeparator + GameCanvas.FormatNumber(money) + TextTables.unitWordA;
    }

    // count × price, worked out in 64 bits.
    public static string Worth(int count, int price) { return GameCanvas.FormatNumber((long)count * price); }

    public static string Number(long value) { return value.ToString(CultureInfo.InvariantCulture); }
}

public abstract class HubListEntry : Command
{
    // The row's index in its own list, and how many rows of another list
    // come before it in the same tab.
    public readonly int index, offset;

    protected HubListEntry(string caption, ActionCallback action, int index, int offset) : base(caption, action)
    {
        this.index = index;
        this.offset = offset;
    }

    protected abstract string[] Details();

    // The icon, centred in the row's cell.
    protected abstract void DrawCentred(Graphics2D g, int x, int y);

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int half = ListScreen.CellSize / 2;
        DrawCentred(g, x + half, y + half);
    }

    public override void Hook()
    {
        if (!ListScreen.DetailDirty || ListScreen.SelectedIndex - offset != index)
            return;
        ListScreen.ClearDetailLines();
        foreach (string line in Details())
            if (line != null)
                ListScreen.AddDetailLine(line);
    }

    protected static string Price(int first, int second)
    {
        return HubRowTexts.PriceLabel + GameCanvas.FormatPrice(first, second, false);
    }

    protected static string Numbered(string name, long number)
    {
        return (name ?? "") + HubRowTexts.NumberOpen + HubRowTexts.Number(number) + HubRowTexts.NumberWord +
               HubRowTexts.NumberClose;
    }

    protected static string Quantity(long count) { return HubRowTexts.QuantityLabel + HubRowTexts.Number(count); }

    internal const int Anchor = Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY;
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
    protected override void DrawCentred(Graphics2D g, int x, int y) { HubCatalogue.DrawCropFrame(g, record, 7, x, y, Anchor); }
    protected override string[] Details()
    {
        int value = HubCatalogue.Value(record);
        NoteEntry linked = HubCatalogue.FlaggedYield(record) ? HubScreen.FindSupplyKind(HubCatalogue.YieldId(record)) : null;
        string sells = HubRowTexts.SellsLabel + GameCanvas.FormatNumber(value);
        if (linked != null)
            sells += HubRowTexts.SellsSeparator + (linked.text ?? "");
        return new[] { Numbered(record.name, HubCatalogue.DurationMinutes(record)), Price(record.pair[0], record.pair[1]),
                       HubRowTexts.YieldLabel + HubRowTexts.Separator + HubRowTexts.Number(record.itemByte), sells };
    }
}

// A creature kind of the shop, after the crops: bought at a price chosen.
public class ShopOfferEntry : HubListEntry
{
    public readonly FigureDef offer;
    public ShopOfferEntry(string caption, HubScreen hub, FigureDef offer, int index, int records)
        : base(caption, new ChoosePriceAction(hub, offer), index, records)
    {
        this.offer = offer;
    }
    protected override void DrawCentred(Graphics2D g, int x, int y) { CatalogueManagerA.DrawIcon(g, offer.ListIcon, x, y, Anchor); }
    protected override string[] Details()
    {
        return new[] { Numbered(offer.Name, HubCatalogue.StageMinutes(offer)), Price(offer.values[0], offer.values[1]),
                       offer.secondText ?? "" };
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
    protected override void DrawCentred(Graphics2D g, int x, int y) { ItemIcon.Draw(item, g, x, y, Anchor); }
    protected override string[] Details() { return new[] { item.text ?? "", Price(item.firstAmount, item.secondAmount) }; }
}

// A harvest or creature product held: its worth, sold after a question.
public class OwnedItemEntry : HubListEntry
{
    public readonly TextEntry item;
    public OwnedItemEntry(string caption, HubScreen hub, TextEntry item, int index)
        : base(caption, new ConfirmOwnedItemAction(hub, item), index, 0)
    {
        this.item = item;
    }
    protected override void DrawCentred(Graphics2D g, int x, int y) { ItemIcon.DrawHeld(g, item.id, x, y); }
    protected override string[] Details()
    {
        string name = item.firstText;
        if (item.id >= 50)
        {
            FigureDef offer = CatalogueManagerB.FindById(item.id);
            name = offer == null ? name : offer.Name;
        }
        int count = HubStock.Count(item);
        return new[] { name ?? "", Quantity(count),
                       HubRowTexts.ValueLabel + HubRowTexts.Worth(count, item.values[1]) + TextTables.unitWordA,
                       HubRowTexts.MoneyLine() };
    }
}

// A material held (a catalogue item): its worth at each price, sold after
// a question.
public class OwnedMaterialEntry : HubListEntry
{
    public readonly NoteEntry material;
    public readonly TextEntry item;
    public OwnedMaterialEntry(string caption, HubScreen hub, NoteEntry material, TextEntry item, int index, int ownedItems)
        : base(caption, new ConfirmOwnedMaterialAction(hub, material, item), index, ownedItems)
    {
        this.material = material;
        this.item = item;
    }
    protected override void DrawCentred(Graphics2D g, int x, int y) { ItemIcon.Draw(material, g, x, y, Anchor); }
    protected override string[] Details()
    {
        int count = HubStock.Count(item);
        string name = material != null ? material.text : item.firstText;
        int first = material == null ? 0 : material.firstAmount, second = material == null ? 0 : material.secondAmount;
        return new[] {
            name ?? "",
            second > 0 ? HubRowTexts.ValueLabel + HubRowTexts.Worth(count, second) + TextTables.unitWordA + HubRowTexts.SecondPriceNote
                       : null,
            first > 0 ? HubRowTexts.ValueLabel + HubRowTexts.Worth(count, first) + TextTables.unitWordA : null,
            Quantity(count), HubRowTexts.MoneyLine()
        };
    }
}

// A crop held for planting, shown in the storage list.
public class PlaceableObjectEntry : HubListEntry
{
    public readonly TextEntry item;
    public PlaceableObjectEntry(string caption, TextEntry item, int index)
        : base(caption, new EmptyEntryAction(), index, 0)
    {
        this.item = item;
    }
    protected override void DrawCentred(Graphics2D g, int x, int y) { ItemIcon.DrawHeld(g, item.id, x, y); }
    protected override string[] Details() { return new[] { item.firstText ?? "", Quantity(HubStock.Count(item)) }; }
}

// A supply held, shown in the storage list after the crops: what is left
// once the pen's creatures have theirs.
public class UsableItemEntry : HubListEntry
{
    public readonly TextEntry item;
    public UsableItemEntry(string caption, TextEntry item, int index, int placeables)
        : base(caption, new EmptyEntryAction(), index, placeables)
    {
        this.item = item;
    }
    protected override void DrawCentred(Graphics2D g, int x, int y) { ItemIcon.Draw(HubScreen.FindSupplyKind(item.id), g, x, y, Anchor); }

    // Supplies for pen class 1 or 4 are shared out one per creature of that class.
    public static int Available(TextEntry item, NoteEntry supply)
    {
        int count = HubStock.Count(item);
        int category = supply == null ? 0 : HubCatalogue.Kind(supply);
        return category == 1 || category == 4 ? count - HubScreen.CreaturesOfPenClass(category) : count;
    }

    protected override string[] Details()
    {
        NoteEntry supply = HubScreen.FindSupplyKind(item.id);
        return new[] { supply != null ? supply.text ?? "" : item.firstText ?? "", Quantity(Available(item, supply)) };
    }
}

// A crop of the planting choice: its name and count; picking it starts placement.
public class PlaceableObjectChoice : Command
{
    public readonly TextEntry item;
    public PlaceableObjectChoice(TextEntry item, int index)
        : base(HubScreen.CountedCaption(item), new PlaceStoredObjectAction(index))
    {
        this.item = item;
    }
    public override void DrawIcon(Graphics2D g, int x, int y) { ItemIcon.DrawHeld(g, item.id, x, y); }
}

// A supply of a pen's choice: its name and count; picking it makes it the
// pen's next supply.
public class UsableItemChoice : Command
{
    public readonly NoteEntry item;
    public UsableItemChoice(string caption, NoteEntry item, TextEntry held, sbyte creatureKind)
        : base(caption, new SetPendingCreatureItemAction(held, creatureKind))
    {
        this.item = item;
    }
    public override void DrawIcon(Graphics2D g, int x, int y) { ItemIcon.Draw(item, g, x, y, HubListEntry.Anchor); }
}

// An entry of the pet's menu: a catalogue-B icon, its id handed to the
// hub's secondary commands.
public class HubPetMenuCommand : Command
{
    public readonly short icon;
    public HubPetMenuCommand(string caption, sbyte id, short icon) : base(caption, id) { this.icon = icon; }
    public override void DrawIcon(Graphics2D g, int x, int y) { CatalogueManagerB.DrawIcon(g, icon, x, y, HubListEntry.Anchor); }
}
