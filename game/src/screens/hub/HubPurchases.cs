// Buying in the hub's shop: a quantity typed on the numeric keyboard, the
// totals at the item's two prices offered, the chosen one sent; and the small
// requests of the hub's pages.
using System.Globalization;

public static class HubQuantity
{
    // A quantity goes to the server in one signed byte.
    public const int Largest = 127;
    public const string Prompt = "How many?";

    // A whole decimal number 0..127; anything else is refused (logged).
    public static bool Parse(string text, out int quantity)
    {
        if (!int.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out quantity) || quantity > Largest)
        {
            RuntimeUtil.Log("HubQuantity: \"" + text + "\" is not a quantity of 0 to " + Largest + "; nothing is bought.");
            quantity = 0;
            return false;
        }
        return true;
    }

    // quantity × price in 64 bits; a total beyond 32 bits is refused.
    public static bool Total(int quantity, int price, out int total)
    {
        long t = (long)quantity * price;
        total = t > int.MaxValue || t < int.MinValue ? 0 : (int)t;
        return total == t;
    }

    // Offers the totals at both prices; refused totals offer nothing.
    public static void Offer(int quantity, int priceA, int priceB, ActionCallback first, ActionCallback second,
                             ActionCallback extra)
    {
        int a, b;
        if (!Total(quantity, priceA, out a) || !Total(quantity, priceB, out b))
        {
            RuntimeUtil.Log("HubQuantity: " + quantity + " at " + priceA + " or " + priceB + " is more than can be paid.");
            return;
        }
        GameCanvas.ShowCostChoice(a, b, first, second, extra);
    }
}

public class EmptyAction : ActionCallback
{
    public void Run() {}
}

// A shop record (crop) bought by the quantity typed.
public class AskRecordQuantityAction : ActionCallback
{
    public readonly int key;
    public AskRecordQuantityAction(int key) { this.key = key; }
    public void Run()
    {
        KeyboardInput.Open(HubQuantity.Prompt, KeyboardInput.ModeNumeric, "", new QuantityEnteredCallback(key), false);
    }
}

public class QuantityEnteredCallback : TextReceiver
{
    public readonly int key;
    public QuantityEnteredCallback(int key) { this.key = key; }
    public void OnTextEntered(string text)
    {
        int quantity;
        if (!HubQuantity.Parse(text, out quantity))
            return;
        KeyedItem record = CatalogueManagerB.LookupByKey((short)key);
        int p1 = record == null ? 0 : record.pair[0], p2 = record == null ? 0 : record.pair[1];
        HubQuantity.Offer(quantity, p1, p2, new BuyRecordQuantityAction(key, quantity, 1),
                          new BuyRecordQuantityAction(key, quantity, 2), new EmptyAction());
    }
}

public class BuyRecordQuantityAction : ActionCallback
{
    public readonly int key, quantity, kind;
    public BuyRecordQuantityAction(int key, int quantity, int kind)
    {
        this.key = key;
        this.quantity = quantity;
        this.kind = kind;
    }
    public void Run() { FeatureServiceC.Request62((short)key, (sbyte)quantity, (sbyte)kind); }
}

// A catalogue item (supply) bought by the quantity typed.
public class AskEntryQuantityAction : ActionCallback
{
    public readonly short id;
    public AskEntryQuantityAction(short id) { this.id = id; }
    public void Run()
    {
        KeyboardInput.Open(HubQuantity.Prompt, KeyboardInput.ModeNumeric, "", new EntryQuantityEnteredCallback(4, id), false);
    }
}

public class EntryQuantityEnteredCallback : TextReceiver
{
    public readonly int mode;
    public readonly short id;
    public EntryQuantityEnteredCallback(int mode, short id)
    {
        this.mode = mode;
        this.id = id;
    }
    public void OnTextEntered(string text)
    {
        int quantity;
        if (!HubQuantity.Parse(text, out quantity))
            return;
        NoteEntry item = HubScreen.FindSupplyKind(id);
        HubQuantity.Offer(quantity, item == null ? 0 : item.firstAmount, item == null ? 0 : item.secondAmount,
                          new BuyEntryAtPriceAction(id, quantity, 1), new BuyEntryAtPriceAction(id, quantity, 2), null);
    }
}

public class BuyEntryAtPriceAction : ActionCallback
{
    public readonly short id;
    public readonly int quantity, kind;
    public BuyEntryAtPriceAction(short id, int quantity, int kind)
    {
        this.id = id;
        this.quantity = quantity;
        this.kind = kind;
    }
    public void Run() { FeatureServiceC.Request62(id, (sbyte)quantity, (sbyte)kind); }
}

// A creature bought at one of its two prices.
public class BuyAtPriceAction : ActionCallback
{
    public readonly sbyte kind, priceKind;
    public BuyAtPriceAction(sbyte kind, sbyte priceKind)
    {
        this.kind = kind;
        this.priceKind = priceKind;
    }
    public void Run() { FeatureServiceC.Request71(new TextEntry(kind, 0), priceKind); }
}

public class Request63Action : ActionCallback
{
    public readonly short id;
    public Request63Action(short id) { this.id = id; }
    public void Run()
    {
        FeatureServiceC.Request63(id);
        GameCanvas.ShowWaitingDefault();
    }
}

public class Request74Action : ActionCallback
{
    public readonly int target;
    public Request74Action(int target) { this.target = target; }
    public void Run() { FeatureServiceC.Request74(HubScreen.OwnerId, (sbyte)target); }
}

public class Request73Action : ActionCallback
{
    public readonly sbyte value;
    public Request73Action(sbyte value) { this.value = value; }
    public void Run() { FeatureServiceC.Request73(HubScreen.OwnerId, value); }
}

// A creature kind of the shop: its two prices offered.
public class ChoosePriceAction : ActionCallback
{
    public readonly HubScreen hub;
    public readonly FigureDef offer;
    public ChoosePriceAction(HubScreen hub, FigureDef offer)
    {
        this.hub = hub;
        this.offer = offer;
    }
    public void Run() { hub.ShowCreaturePriceChoice(offer); }
}

// Selling a held harvest or product, after a question.
public class ConfirmOwnedItemAction : ActionCallback
{
    public readonly HubScreen hub;
    public readonly TextEntry item;
    public ConfirmOwnedItemAction(HubScreen hub, TextEntry item)
    {
        this.hub = hub;
        this.item = item;
    }
    public void Run() { hub.ConfirmSellStock(item.id); }
}

// Selling a held material, after a question.
public class ConfirmOwnedMaterialAction : ActionCallback
{
    public readonly HubScreen hub;
    public readonly NoteEntry material;
    public readonly TextEntry item;
    public ConfirmOwnedMaterialAction(HubScreen hub, NoteEntry material, TextEntry item)
    {
        this.hub = hub;
        this.material = material;
        this.item = item;
    }
    public void Run() { hub.ConfirmSellStock(material != null ? HubCatalogue.Id(material) : item.id); }
}

// The storage rows only show what is held.
public class EmptyEntryAction : ActionCallback
{
    public void Run() {}
}

// A crop picked for planting: the hub waits for the plots to put it on.
public class PlaceStoredObjectAction : ActionCallback
{
    public readonly int index;
    public PlaceStoredObjectAction(int index) { this.index = index; }
    public void Run() { HubScreen.GetInstance().BeginPlacement(index); }
}

// A pen's supply chosen: the next creature of the pen that needs care is
// called to it (kind 2: the wanderers, else the pet).
public class SetPendingCreatureItemAction : ActionCallback
{
    public readonly TextEntry item;
    public readonly sbyte kind;
    public SetPendingCreatureItemAction(TextEntry item, sbyte kind)
    {
        this.item = item;
        this.kind = kind;
    }
    public void Run()
    {
        if (kind == 2)
            HubWanderer.SelectedPen = item.id;
        else
            HubPet.SelectedPen = item.id;
    }
}
