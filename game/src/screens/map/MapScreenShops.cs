// The shops of the map: the server's shop lists with their tabs, the priced
// list of the shop tiles, the offer lists, the purchase result and the
// preview figure that wears the selected entry.
using System.Collections;

public partial class MapScreen
{
    // Buying for the selected player: the list is split into six tabs by kind.
    public const int TargetShopCategory = 26;
    public const int EntryScreenCategory = 100;
    public const int OtherTab = 5;
    public const string ShopBuyCaption = "Buy", ShopGiftCaption = "Give", ShopViewCaption = "View",
                        ShopAmountCaption = "Use";
    public static readonly string[] ShopTabTitles = { "Tops", "Trousers", "Hair", "Hats", "Shoes", "Other" };
    // The tab bar's icon of each of the six tabs.
    public static readonly sbyte[] ShopTabCodes = { 0, 1, 2, 3, 4, 5 };
    public static readonly string[] PricedTitlesA = { "Trousers", "Tops" }, PricedTitlesB = { "Faces", "Bodies" };
    public const string PricedTitleC = "Goods";
    public const string PricedCaption = "Buy";
    public const string OfferCaption = "Join";

    // The tab of a catalogue kind in the shop for another player.
    public static int ShopTabOf(int kind)
    {
        switch (kind)
        {
        case 20: return 0;
        case 10: return 1;
        case 52:
        case 53:
        case 5: return 2;
        case 60: return 3;
        case 70: return 4;
        default: return OtherTab;
        }
    }

    // The records a shop lists: those of the ids in order, or without ids
    // every priced record of the category.
    public static ArrayList ShopRecords(sbyte category, short[] itemIds)
    {
        var records = new ArrayList();
        if (itemIds != null && itemIds.Length > 0)
        {
            foreach (short id in itemIds)
                records.Add(ObjectTemplate.Find(id));
            return records;
        }
        ObjectTemplate[] table = CatalogueManagerA.templates;
        if (table == null)
            return records;
        foreach (ObjectTemplate t in table)
            if (t != null && (t.values[0] >= 1 || t.values[1] >= 1) && t.Category == category)
                records.Add(t);
        return records;
    }

    // Replies -49 and -78 with a list.
    public void ShowShop(sbyte closed, sbyte category, string title, short[] itemIds, int count, string[] prices)
    {
        ListScreen list = ListScreen.GetInstance();
        if (GameCanvas.currentScreen == list)
            return;
        TextField.ReleaseKeyboardIfVisible();
        RuntimeUtil.Log("MapScreen: shop of category " + category);
        BuildPreview(GameSetup.player);
        if (category == TargetShopCategory)
        {
            var target = selectedPlayer as PlayerCharacter;
            if (target == null)
                return;
            BuildPreview(target);
        }
        if (closed != 0)
            return;
        ArrayList records = ShopRecords(category, itemIds);
        bool withIds = itemIds != null && itemIds.Length > 0;
        if (category == TargetShopCategory)
            ShowTargetShop(list, records, withIds ? itemIds : null, count, prices);
        else
            ShowPlainShop(list, category, title, records, withIds ? itemIds : null, count, prices);
        GameCanvas.EndWaiting();
    }

    static void ShopEntryOf(ArrayList records, short[] itemIds, string[] prices, int j, out ObjectTemplate record,
                            out short id, out string price)
    {
        record = (ObjectTemplate)records[j];
        id = itemIds != null ? itemIds[j] : (short)-1;
        price = prices != null && j < prices.Length ? prices[j] ?? "" : "";
    }

    void ShowTargetShop(ListScreen list, ArrayList records, short[] itemIds, int count, string[] prices)
    {
        var tabs = new ListWrapper[ShopTabTitles.Length];
        for (int t = 0; t < tabs.Length; t++)
            tabs[t] = new ListWrapper();
        for (int j = 0; j < records.Count; j++)
        {
            ObjectTemplate record;
            short id;
            string price;
            ShopEntryOf(records, itemIds, prices, j, out record, out id, out price);
            // An id the catalogue does not hold yet is placed by kind once
            // it arrives; until then it counts as the other kinds.
            int tab = ShopTabOf(record == null ? int.MinValue : record.Layer);
            int row = tabs[tab].Size();
            var action = new EntryChoiceAction(record, price, id, count, TargetShopCategory, row);
            tabs[tab].AddElement(new EntryListItem(ShopGiftCaption, action, record, id, row, count,
                                                   TargetShopCategory));
        }
        ListWrapper extras = shopTabEntries;
        for (int k = 0; extras != null && k < extras.Size(); k++)
        {
            var entry = extras.ElementAt(k) as ExtraEntry;
            if (entry != null)
                tabs[OtherTab].AddElement(new AmountListItem(ShopAmountCaption, new InteractionAction(k, entry.id), entry,
                                                             tabs[OtherTab].Size(), 0));
        }
        var titles = new ArrayList();
        var lists = new ArrayList();
        var codes = new ArrayList();
        for (int t = 0; t < tabs.Length; t++)
        {
            if (tabs[t].Size() == 0 && t != OtherTab)
                continue;
            titles.Add(ShopTabTitles[t]);
            lists.Add(tabs[t]);
            codes.Add(ShopTabCodes[t]);
        }
        list.Show();
        list.Open((string[])titles.ToArray(typeof(string)), (ListWrapper[])lists.ToArray(typeof(ListWrapper)), null,
                  (sbyte[])codes.ToArray(typeof(sbyte)));
        shownShopTabs = (sbyte[])codes.ToArray(typeof(sbyte));
    }

    // The tab codes of the last shop for another player (for the checks).
    public static sbyte[] shownShopTabs;

    void ShowPlainShop(ListScreen list, sbyte category, string title, ArrayList records, short[] itemIds, int count,
                       string[] prices)
    {
        var rows = new ListWrapper();
        string caption = category == EntryScreenCategory ? ShopViewCaption : ShopBuyCaption;
        for (int j = 0; j < records.Count; j++)
        {
            ObjectTemplate record;
            short id;
            string price;
            ShopEntryOf(records, itemIds, prices, j, out record, out id, out price);
            var action = new EntryChoiceAction(record, price, id, count, category, j);
            rows.AddElement(new EntryListItem(caption, action, record, id, j, count, category));
        }
        if (rows.Size() == 0)
            return;
        list.Show();
        list.Open(new[] { title ?? "" }, new[] { rows }, null, null);
    }

    // A priced shop by kind: its tab titles, the record kind of each tab
    // (null: one tab takes every kind) and the two categories it sells.
    static void PricedShop(int kind, out string[] titles, out int[] kinds, out int[] categories)
    {
        if (kind == 1 || kind == 6)
        {
            titles = PricedTitlesA;
            kinds = new[] { 10, 20 };
            categories = new[] { 1, 6 };
        }
        else if (kind == 2 || kind == 7)
        {
            titles = PricedTitlesB;
            kinds = new[] { 40, 50 };
            categories = new[] { 2, 7 };
        }
        else
        {
            titles = new[] { PricedTitleC };
            kinds = null;
            categories = new[] { 3, 8 };
        }
    }

    // The shop tiles' priced list, by the shop kind the tile asked for.
    public void ShowPricedList(PlayerCharacter player, int value)
    {
        BuildPreview(player);
        RuntimeUtil.Log("MapScreen: priced list of kind " + pendingShopKind);
        string[] titles;
        int[] kinds, categories;
        PricedShop(pendingShopKind, out titles, out kinds, out categories);
        var tabs = new ListWrapper[titles.Length];
        for (int t = 0; t < tabs.Length; t++)
            tabs[t] = new ListWrapper();
        ObjectTemplate[] table = CatalogueManagerA.templates ?? new ObjectTemplate[0];
        foreach (ObjectTemplate record in table)
        {
            if (record == null || record.kind <= -2 || (record.values[0] < 1 && record.values[1] < 1))
                continue;
            int gender = record.Gender;
            if (gender != 0 && gender != player.Gender)
                continue;
            if (System.Array.IndexOf(categories, (int)record.Category) < 0)
                continue;
            int tab = kinds == null ? 0 : System.Array.IndexOf(kinds, (int)record.Layer);
            if (tab < 0)
                continue;
            tabs[tab].AddElement(new PricedListItem(PricedCaption, new PriceChoiceAction(record.id), record,
                                                    tabs[tab].Size()));
        }
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        list.Open(titles, tabs, null, null);
        pricedListValue = value;
        GameCanvas.EndWaiting();
        if (WorldController.CurrentMapId == 57 && GameCanvas.firstEntry)
        {
            var guide = new GuideOverlay();
            GameCanvas.overlayView = guide;
            guide.Open(list);
        }
    }

    // The value the priced list was opened with.
    public static int pricedListValue;

    // Tile actions 78 and 93: the offers of one group.
    public void ShowOffers(string title, int group)
    {
        var rows = new ListWrapper();
        ListWrapper offers = CatalogueManagerA.offers;
        for (int i = 0; offers != null && i < offers.Size(); i++)
        {
            var offer = offers.ElementAt(i) as OfferRecord;
            if (offer != null && offer.group == group)
                rows.AddElement(new OfferListItem(OfferCaption, new LeavePromptAction(offer), offer, rows.Size()));
        }
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        list.Open(new[] { title ?? "" }, new[] { rows }, null, null);
    }

    // Reply -24: the purchase went through (or not: the text says).
    public void ApplyPurchaseResult(short item, int a, sbyte flag, string text, int money, int moneyB, int value)
    {
        GameCanvas.ShowMessage(text);
        PlayerCharacter me = GameSetup.player;
        if (flag == 1)
            me.SetMainAmount(money);
        me.SetSecondAmount(moneyB);
        me.ThirdAmount = value;
        ObjectTemplate record = ObjectTemplate.Find(item);
        if (record != null && record.kind != -2)
        {
            ItemEntry worn = FindWornOfKind(me, record.Layer);
            bool companionItem = record.Layer == -1;
            bool hasCompanion = me.SpecialItemId != -1;
            if (worn != null)
                worn.id = item;
            else if (!companionItem || !hasCompanion)
            {
                me.items.AddElement(new ItemEntry(item));
                me.SortInnerList();
            }
            else
            {
                me.SpecialItemId = item;
                FeatureServiceA.RequestMinus70(me.Id);
            }
            me.SetFrameFromRow(PurchasePose);
            if (companionItem && !hasCompanion)
            {
                me.ReplaceSpecialItem(item);
                FeatureServiceA.RequestMinus70(me.Id);
            }
        }
        GameSetup.sharedItems = null;
    }

    public const int PurchasePose = 11;

    static ItemEntry FindWornOfKind(PlayerCharacter player, int kind)
    {
        foreach (object o in player.items)
        {
            var item = o as ItemEntry;
            ObjectTemplate t = item == null ? null : ObjectTemplate.Find(item.id);
            if (t != null && t.Layer == kind)
                return item;
        }
        return null;
    }

    // A copy of the player's look for the list screen's figure.
    public static void BuildPreview(PlayerCharacter player)
    {
        var preview = new PlayerCharacter();
        preview.items = new ListWrapper();
        preview.Facing = Actor.FacingRight;
        preview.Gender = player.Gender;
        preview.mode = player.mode;
        foreach (object o in player.items)
        {
            var item = o as ItemEntry;
            if (item != null)
                preview.items.AddElement(new ItemEntry(item.id));
        }
        previewCharacter = preview;
        RoomScreen.PreviewFigure = preview;
    }

    // The preview wears the entry in place of the item of its kind.
    public static void PreviewEntry(ObjectTemplate entry)
    {
        if (entry == null)
            return;
        var preview = new PlayerCharacter();
        preview.items = new ListWrapper();
        preview.Facing = Actor.FacingRight;
        preview.Gender = GameSetup.player.Gender;
        bool replaced = false;
        foreach (object o in GameSetup.player.items)
        {
            var item = o as ItemEntry;
            if (item == null)
                continue;
            ObjectTemplate t = ObjectTemplate.Find(item.id);
            bool same = t != null && t.Layer == entry.Layer;
            replaced |= same;
            preview.items.AddElement(new ItemEntry(same ? entry.id : item.id));
        }
        if (!replaced)
            preview.items.AddElement(new ItemEntry(entry.id));
        previewCharacter = preview;
        RoomScreen.PreviewFigure = preview;
    }
}

// What the shops and the character creator read of a catalogue record beyond
// its picture. The kind (body part) is `Layer`: the byte the outfit is
// sorted and replaced by, so a part chosen anywhere is the layer worn.
public partial class ObjectTemplate
{
    // The shop category the record is sold in.
    public sbyte Category { get { return group; } }

    // Who may wear it: 0 everybody. Only figures carry the byte, and variants
    // do not get it copied, so a variant reads its base figure's.
    public sbyte Gender
    {
        get
        {
            ObjectTemplate[] table = CatalogueManagerA.templates;
            ObjectTemplate source = kind < 0 ? this : table != null && kind < table.Length ? table[kind] : null;
            var figure = source as FigureTemplate;
            return figure == null ? (sbyte)0 : figure.figureAttribute;
        }
    }
}

// An offer the player can join: its prices, name, id, icon and group.
public class OfferRecord
{
    public int[] prices = new int[2];
    public string name = "";
    public short id;
    public short iconIndex;
    public sbyte group;
}

public partial class CatalogueManagerA
{
    // The offers of the offer lists (OfferRecord).
    public static ListWrapper offers = new ListWrapper();
}

// The detail lines every shop row rebuilds while it is the selected one.
public abstract class ShopListItem : Command
{
    public readonly int rowIndex;

    protected ShopListItem(string caption, ActionCallback action, int rowIndex) : base(caption, action)
    {
        this.rowIndex = rowIndex;
    }

    protected virtual int SelectedRow { get { return ListScreen.SelectedIndex; } }
    protected virtual bool AlwaysRefresh { get { return false; } }

    public override void Hook()
    {
        if ((!AlwaysRefresh && !ListScreen.DetailDirty) || SelectedRow != rowIndex)
            return;
        if (!Describable())
            return;
        ListScreen.ClearDetailLines();
        Describe();
    }

    protected virtual bool Describable() { return true; }
    protected abstract void Describe();

    protected static void DrawEntry(Graphics2D g, ObjectTemplate entry, int x, int y)
    {
        if (entry == null || entry.id == -1)
            return;
        int half = ListScreen.CellSize / 2;
        entry.DrawIconAt(g, x + half, y + half, 3);
    }
}

// A catalogue entry of a shop; a placeholder is looked up again by its id.
public class EntryListItem : ShopListItem
{
    public const string GradeLabel = "Grade: ";

    public readonly ObjectTemplate entry;
    public readonly short entryId;
    public readonly int value, priceMode;

    public EntryListItem(string caption, ActionCallback action, ObjectTemplate entry, short entryId, int rowIndex,
                         int value, int priceMode) : base(caption, action, rowIndex)
    {
        this.entry = entry;
        this.entryId = entryId;
        this.value = value;
        this.priceMode = priceMode;
    }

    public ObjectTemplate Entry
    {
        get { return entry == null || entry.id == -1 ? ObjectTemplate.Find(entryId) : entry; }
    }

    public override void DrawIcon(Graphics2D g, int x, int y) { DrawEntry(g, Entry, x, y); }

    protected override bool Describable()
    {
        ObjectTemplate e = Entry;
        return e != null && e.id != -1;
    }

    protected override void Describe()
    {
        ObjectTemplate e = Entry;
        MapScreen.PreviewEntry(e);
        ListScreen.AddDetailLine(e.name);
        if (priceMode == -1)
            ListScreen.AddDetailLine(GameCanvas.FormatPrice(e.values[0], e.values[1], false));
    }
}

// One of the shop's extra entries: its icon, name and amount.
public class AmountListItem : ShopListItem
{
    public const string NameLabel = "", AmountLabel = "Amount: ";
    public const string FirstUnit = " coins", SecondUnit = " gems";

    public readonly ExtraEntry record;
    public readonly int rowOffset;

    public AmountListItem(string caption, ActionCallback action, ExtraEntry record, int rowIndex, int rowOffset)
        : base(caption, action, rowIndex)
    {
        this.record = record;
        this.rowOffset = rowOffset;
    }

    protected override int SelectedRow { get { return ListScreen.SelectedIndex - rowOffset; } }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int half = ListScreen.CellSize / 2;
        CatalogueManagerA.DrawIcon(g, record.a, x + half, y + half, 3);
    }

    protected override void Describe()
    {
        ListScreen.AddDetailLine(NameLabel + record.text);
        ListScreen.AddDetailLine(AmountLabel + record.b + (record.c != 0 ? SecondUnit : FirstUnit));
    }
}

// A record of the shop tiles' priced list; it dresses the preview whenever
// it is the selected one.
public class PricedListItem : ShopListItem
{
    public readonly ObjectTemplate entry;

    public PricedListItem(string caption, ActionCallback action, ObjectTemplate entry, int rowIndex)
        : base(caption, action, rowIndex)
    {
        this.entry = entry;
    }

    protected override bool AlwaysRefresh { get { return true; } }

    public override void DrawIcon(Graphics2D g, int x, int y) { DrawEntry(g, entry, x, y); }

    protected override void Describe()
    {
        MapScreen.PreviewEntry(entry);
        ListScreen.AddDetailLine(entry.kind >= 0 ? CatalogueManagerA.NameOf(entry) : entry.name);
        ListScreen.AddDetailLine(GameCanvas.FormatPrice(entry.values[0], entry.values[1], false));
    }
}

// An offer of a group: its icon region, name, price and the player's info.
public class OfferListItem : ShopListItem
{
    public const string PriceLabel = "Price: ", PriceUnit = " coins", InfoLabel = "You: ";

    public readonly OfferRecord offer;

    public OfferListItem(string caption, ActionCallback action, OfferRecord offer, int rowIndex)
        : base(caption, action, rowIndex)
    {
        this.offer = offer;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        ImageFrame region = ObjectTemplate.Region(offer.iconIndex);
        int half = ListScreen.CellSize / 2;
        if (region != null)
            region.DrawCatalogue(g, x + half, y + half, 3);
    }

    protected override void Describe()
    {
        ListScreen.AddDetailLine(offer.name);
        int price = offer.prices != null && offer.prices.Length > 0 ? offer.prices[0] : 0;
        ListScreen.AddDetailLine(PriceLabel + GameCanvas.FormatNumber(price) + PriceUnit);
        ListScreen.AddDetailLine(InfoLabel + GameSetup.player.Name);
    }
}

// A shop entry chosen: the entry screen, the gift for the selected player,
// the purchase choice, or the server's own question.
public class EntryChoiceAction : ActionCallback
{
    public const string EntryScreenQuestion = "Look at this entry?";

    public readonly ObjectTemplate entry;
    public readonly string question;
    public readonly short entryId;
    public readonly int value, kind, extra;

    public EntryChoiceAction(ObjectTemplate entry, string question, short entryId, int value, int kind, int extra)
    {
        this.entry = entry;
        this.question = question;
        this.entryId = entryId;
        this.value = value;
        this.kind = kind;
        this.extra = extra;
    }

    public void Run()
    {
        if (kind == MapScreen.EntryScreenCategory)
        {
            GameCanvas.ShowConfirm(EntryScreenQuestion, new EntryScreenAction(entryId));
            return;
        }
        if (kind == MapScreen.TargetShopCategory)
        {
            GameCanvas.EndWaiting();
            MapScreen.OfferTargetPurchase(entryId);
            ListScreen.GetInstance().Close();
            return;
        }
        ObjectTemplate e = entry == null || entry.id == -1 ? ObjectTemplate.Find(entryId) : entry;
        if (value == -1 || kind == 17 || kind == 18)
            MapScreen.OfferPurchase(e);
        else
            GameCanvas.ShowConfirm(question, new EntryChoiceConfirmAction(value, kind, extra));
    }
}

public partial class MapScreen
{
    // Reply -83: the entries the server offers for the selected player, as
    // the action menu's fan.
    public void ShowIconList(System.Collections.IList entries)
    {
        if (entries == null || entries.Count == 0)
            return;
        var rows = new ListWrapper();
        foreach (object o in entries)
        {
            var entry = o as NoticeEntry;
            if (entry != null)
                rows.AddElement(new IconListItem(entry.text, new EntryTargetAction(entry.value), entry.id));
        }
        ActionMenuView.GetInstance().OpenFan(rows);
    }
}

// An entry of the fan: the catalogue icon of its id, centred where the fan
// places it.
public class IconListItem : Command
{
    public readonly int iconId;

    public IconListItem(string caption, ActionCallback action, int iconId) : base(caption, action)
    {
        this.iconId = iconId;
    }

    public override void DrawIcon(Graphics2D g, int x, int y) { CatalogueManagerA.DrawIcon(g, (short)iconId, x, y, 3); }
}
