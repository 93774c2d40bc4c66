// The player's two item lists on the list screen (the received list and the
// worn items), their rows, and the actions that put an item on, take it off
// or give it back.
using System.Collections;

public partial class MapScreen
{
    public const string ItemListTitle = "Items";
    public const string WornListTitle = "Wearing";
    public const string UseItemCaption = "Use";
    public const string RemoveItemCaption = "Remove";
    public const string RemoveItemQuestion = "Give this item back?";
    public const string ConditionLabel = "Condition: ";
    public const string ConditionSuffix = "%";
    public static readonly string[] ItemModeQuestions = { "Take this item off?", "Put this item on?",
                                                          "Move this item to the shelf?", "Take this item from the shelf?" };

    // The item rows of one owner: only the local player's own items carry a
    // caption and an action, and round-value kinds only outside mode 0.
    public static ListWrapper BuildItemCommands(IEnumerable items, int ownerId, int mode, string caption,
                                                bool withActions)
    {
        var rows = new ListWrapper();
        if (items == null)
            return rows;
        bool own = withActions && ownerId == GameSetup.player.id;
        foreach (object o in items)
        {
            var item = o as ItemEntry;
            if (item == null)
                continue;
            int row = rows.Size();
            var cell = new InventoryListItem(item, row, mode);
            ObjectTemplate entry = ObjectTemplate.Find(item.id);
            if (own && (mode != 0 || entry == null || !CatalogueManagerA.IsRoundValue(entry.Layer)))
            {
                cell.caption = caption;
                cell.action = new ItemModeAction(item, mode, ownerId, row);
            }
            rows.AddElement(cell);
        }
        return rows;
    }

    // The items a player wears, without kinds 30 and 40, then its companion
    // (unless left out) worn as much as its mood is low.
    public static ListWrapper WornItemCommands(PlayerCharacter player, bool noCompanion, bool withActions)
    {
        var worn = new ArrayList();
        foreach (object o in player.items)
        {
            var item = o as ItemEntry;
            ObjectTemplate entry = item == null ? null : ObjectTemplate.Find(item.id);
            if (item != null && (entry == null || (entry.Layer != 30 && entry.Layer != 40)))
                worn.Add(item);
        }
        if (!noCompanion && player.SpecialItemId != -1)
            worn.Add(new ItemEntry(player.SpecialItemId) { count = (sbyte)(100 - player.CompanionVigour) });
        return BuildItemCommands(worn, player.id, 0, UseItemCaption, withActions);
    }

    public static Command PlayerItemCommand(IEnumerable items, int mode, ViewBase owner)
    {
        return new Command(RemoveItemCaption, new RemoveItemAction(items, mode, owner));
    }

    // Reply -47: the server's list of the player's items.
    public void SetSharedItems(ArrayList items)
    {
        GameSetup.sharedItems = items;
        if (ActionMenuView.itemScreenPending)
        {
            ActionMenuView.itemScreenPending = false;
            ActionMenuView.ShowItemScreen();
            return;
        }
        ShowItemLists();
    }

    public static void ShowItemLists()
    {
        if (GameCanvas.currentScreen is ActionMenuView)
            return;
        PlayerCharacter player = GameSetup.player;
        ListScreen list = ListScreen.GetInstance();
        bool current = GameCanvas.currentScreen == list;
        if (!current)
            list.Show();
        int tab = current ? ListScreen.CurrentTab : 0;
        list.Open(new[] { ItemListTitle, WornListTitle },
                  new[] { BuildItemCommands(GameSetup.sharedItems, player.id, 1, UseItemCaption, true),
                          WornItemCommands(player, false, true) },
                  null, null);
        if (tab >= 0 && tab < 2)
            ListScreen.CurrentTab = tab;
        list.SetTabLeftCommand(PlayerItemCommand(GameSetup.sharedItems, 1, null), 0);
        list.SetTabLeftCommand(PlayerItemCommand(player.items, 0, null), 1);
        ListScreen.DetailDirty = true;
    }
}

// One item in a list screen cell: its catalogue picture, and its name,
// condition and note in the detail lines while selected.
public class InventoryListItem : Command
{
    public readonly ItemEntry item;
    public readonly int rowIndex, mode;

    public InventoryListItem(ItemEntry item, int rowIndex, int mode) : base(null, (ActionCallback)null)
    {
        this.item = item;
        this.rowIndex = rowIndex;
        this.mode = mode;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        ObjectTemplate entry = ObjectTemplate.Find(item.id);
        if (entry == null || entry.id == -1)
            return;
        int half = ListScreen.CellSize / 2;
        entry.DrawIconAt(g, x + half, y + half, 3);
        DrawWear(g, x, y);
    }

    // The condition bar under the picture: the track, and over it the two
    // caps with the stretched middle as long as the condition left; a bar
    // shorter than both caps shows the track alone.
    void DrawWear(Graphics2D g, int x, int y)
    {
        GameImage track = ListScreen.WearImage(0), middle = ListScreen.WearImage(1);
        SpriteSheet caps = ListScreen.WearCaps;
        if (track == null)
            return;
        int s = ViewRoot.Scale;
        int c = caps == null ? 0 : caps.frameWidth;
        // The count is the server's wear: the bar never runs past its track.
        int fill = GameMath.PercentOf(track.width, 100 - item.count);
        int bx = x + 6 * s, by = y + ListScreen.CellSize - 10 * s;
        g.DrawImage(track, bx, by, 0);
        if (caps == null || fill < 2 * c)
            return;
        caps.DrawFrameUnchecked(0, bx, by, 0, g);
        caps.DrawFrameUnchecked(1, bx + fill - c, by, 0, g);
        if (middle != null)
            g.DrawImageScaled(middle, bx + c, by, fill - 2 * c, middle.height, 0);
    }

    public override void Hook()
    {
        if (!ListScreen.DetailDirty || ListScreen.SelectedIndex != rowIndex)
            return;
        ObjectTemplate entry = ObjectTemplate.Find(item.id);
        if (entry == null || entry.id == -1)
            return;
        ListScreen.ClearDetailLines();
        ListScreen.AddDetailLine(entry.kind >= 0 ? CatalogueManagerA.NameOf(entry) : entry.name);
        ListScreen.AddDetailLine(MapScreen.ConditionLabel + (100 - item.count) + MapScreen.ConditionSuffix);
        if (!string.IsNullOrEmpty(item.name))
            ListScreen.AddDetailLine(item.name);
    }
}

// Asks before an item changes its place (mode: 0 off, 1 on, 2 and 3 the shelf).
public class ItemModeAction : ActionCallback
{
    public readonly ItemEntry item;
    public readonly int mode, ownerId, rowIndex;

    public ItemModeAction(ItemEntry item, int mode, int ownerId, int rowIndex)
    {
        this.item = item;
        this.mode = mode;
        this.ownerId = ownerId;
        this.rowIndex = rowIndex;
    }

    public void Run()
    {
        string question = mode >= 0 && mode < MapScreen.ItemModeQuestions.Length ? MapScreen.ItemModeQuestions[mode]
                                                                                  : MapScreen.ItemModeQuestions[0];
        GameCanvas.ShowConfirm(question, new ItemModeConfirmAction(item, mode, ownerId, rowIndex));
    }
}

public class ItemModeConfirmAction : ActionCallback
{
    // The player's room: items go to and from its shelf.
    public const int RoomState = 11;

    public readonly ItemEntry item;
    public readonly int mode, ownerId, rowIndex;

    public ItemModeConfirmAction(ItemEntry item, int mode, int ownerId, int rowIndex)
    {
        this.item = item;
        this.mode = mode;
        this.ownerId = ownerId;
        this.rowIndex = rowIndex;
    }

    public void Run()
    {
        RequestService requests = RequestService.GetInstance();
        if (GameSetup.gameState == RoomState)
        {
            // Another player's list is only looked at.
            if (ownerId != GameSetup.player.id)
                return;
            ObjectTemplate entry = ObjectTemplate.Find(item.id);
            if (mode == 0 && entry != null && CatalogueManagerA.IsRoundValue(entry.Layer))
                return;
            if (mode == 2 || mode == 3)
                requests.RequestMinus89((sbyte)(mode == 2 ? 1 : 0), (short)rowIndex, item.id);
            else
                requests.RequestMinus48(item.id, (sbyte)mode);
        }
        else
        {
            requests.RequestMinus48(item.id, (sbyte)mode);
        }
        GameCanvas.ShowWaitingDefault();
    }
}

// Gives the selected item of a list back (kinds 30 and 40 never listed;
// round-value kinds only from the received list, mode 1).
public class RemoveItemAction : ActionCallback
{
    public readonly IEnumerable items;
    public readonly int mode;
    public readonly ViewBase owner;

    public RemoveItemAction(IEnumerable items, int mode, ViewBase owner)
    {
        this.items = items;
        this.mode = mode;
        this.owner = owner;
    }

    public void Run()
    {
        if (items == null)
            return;
        var filtered = new ArrayList();
        foreach (object o in items)
        {
            var item = o as ItemEntry;
            ObjectTemplate entry = item == null ? null : ObjectTemplate.Find(item.id);
            if (entry != null && entry.id != -1 && entry.Layer != 30 && entry.Layer != 40)
                filtered.Add(item);
        }
        int row = ListScreen.SelectedIndex;
        if (row < 0 || row >= filtered.Count)
            return;
        var chosen = (ItemEntry)filtered[row];
        ObjectTemplate e = ObjectTemplate.Find(chosen.id);
        if (CatalogueManagerA.IsRoundValue(e.Layer) && mode != 1)
            return;
        GameCanvas.ShowConfirm(MapScreen.RemoveItemQuestion,
                               new RemoveItemConfirmAction(e, items, filtered, chosen, mode, owner));
    }
}

public class RemoveItemConfirmAction : ActionCallback
{
    public readonly ObjectTemplate entry;
    public readonly IEnumerable items;
    public readonly IList filtered;
    public readonly ItemEntry item;
    public readonly int mode;
    public readonly ViewBase owner;

    public RemoveItemConfirmAction(ObjectTemplate entry, IEnumerable items, IList filtered, ItemEntry item, int mode,
                                   ViewBase owner)
    {
        this.entry = entry;
        this.items = items;
        this.filtered = filtered;
        this.item = item;
        this.mode = mode;
        this.owner = owner;
    }

    public void Run()
    {
        RequestService.GetInstance().RequestMinus36(entry.id, (sbyte)mode);
        filtered.Remove(item);
        var wrapper = items as ListWrapper;
        if (wrapper != null)
            wrapper.RemoveElement(item);
        else if (items is IList)
            ((IList)items).Remove(item);
        if (owner == null)
            MapScreen.ShowItemLists();
    }
}
