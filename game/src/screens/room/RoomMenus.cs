// The room's commands and menus, the doors that lead into rooms, the
// people of a room, the owner's two item lists, the offer list and the
// three-field form, with the small actions their menus and popups carry.
using System;
using System.Collections;
using System.Collections.Generic;

public partial class RoomScreen
{
    public const string RoomFormFields = "3";

    // The form's acceptance of its three fields (the first two are sent).
    public static Func<TextField[], bool> FormCheck = fields =>
        fields != null && fields.Length == 3 && !string.IsNullOrEmpty(fields[0].GetText()) &&
        !string.IsNullOrEmpty(fields[1].GetText());

    // The menus of commands pop up as a column; the grids of icons slide up
    // from the bottom (their close hook runs when they close unchosen).
    public static void ShowMenu(ListWrapper commands)
    {
        if (commands.Size() > 0)
            CommandPopupList.GetInstance().Show(commands, GameCanvas.halfWidth, GameCanvas.canvasHeight);
    }

    public static void ShowGrid(ListWrapper commands, int cellWidth, int cellHeight, ActionCallback closeHook)
    {
        CommandMenuWindow grid = CommandMenuWindow.GetInstance();
        grid.pendingAction = closeHook;
        grid.Open(commands, GameCanvas.canvasWidth / 2, cellWidth, cellHeight);
    }

    static int OwnId { get { return GameSetup.player == null ? 0 : GameSetup.player.id; } }

    // The part of a catalogue name after the group separator.
    public static string DisplayName(MapArea e)
    {
        if (e == null || e.name == null)
            return "";
        int cut = e.name.IndexOf(TextTables.groupSeparator, StringComparison.Ordinal);
        return cut < 0 ? e.name : e.name.Substring(cut + TextTables.groupSeparator.Length);
    }

    static string GroupOf(MapArea e)
    {
        int cut = e.name.IndexOf(TextTables.groupSeparator, StringComparison.Ordinal);
        return cut < 0 ? e.name : e.name.Substring(0, cut);
    }

    bool Offered(MapArea e)
    {
        int k = KindOf(e);
        return e != null && e.name != null && k != 0 && (roomNumber == 4 || k == 1 || k == 2);
    }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case 0: FloorAtAnchor(); break;
        case 1: FinishFloor(); break;
        case 3: ShowEditMenu(); break;
        case 4:
            ResetEditing();
            moveMode = false;
            MapCamera.FreeScroll = false;
            break;
        case 5: ShowFloorOffers(); break;
        case 8: CloseForm(); break;
        case 9: CancelMoving(); break;
        case 50:
            SendFloor(1);
            break;
        case 51:
            if (savedTiles != null && WorldController.GroundTiles != null &&
                savedTiles.Length == WorldController.GroundTiles.Length)
                WorldController.GroundTiles = savedTiles;
            savedTiles = null;
            WorldHandler.Install();
            break;
        case 53:
            RequestService.GetInstance().RequestMinus90(0);
            GameCanvas.ShowWaitingDefault();
            break;
        case 100:
            FeatureServiceA.RequestMinus75(GameCanvas.textA ?? "", 0, 0);
            GameCanvas.EndWaiting();
            break;
        case 101: RequestService.GetInstance().RequestMinus88(GameCanvas.textA ?? "", 0); break;
        }
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case 0: FeatureServiceA.RequestMinus65(OwnId); break;
        case 1: ShowRoomPeople(); break;
        case 2:
        {
            PlayerCharacter chosen = ChosenPerson();
            if (chosen != null)
                FeatureServiceA.RequestMinus65(chosen.id);
            break;
        }
        case 4:
            ShowMenu(Commands(new Command(TextTables.roomClearCaption, (sbyte)14, this),
                              new Command(TextTables.roomFormCaption, (sbyte)15, this)));
            break;
        case 6: RequestService.GetInstance().RequestMinus87(); break;
        case 7: ShowFloorMenu(); break;
        case 8: ShowVisitMenu(); break;
        case 9:
            KeyboardInput.Open(TextTables.roomNotePrompt + TextTables.groupSeparator, KeyboardInput.mode, "",
                               new RoomNoteAction(), false);
            break;
        case 10: ShowCatalogueFilter(); break;
        case 11:
            if (floorOffers != null)
                ShowFloorOffers();
            else
                RequestFloorOffers();
            break;
        case 12:
            moveMode = true;
            BeginEdit();
            break;
        case 13: MapScreen.GetInstance().Show(); break;
        case 14:
            CloseList();
            GameCanvas.ShowConfirm(TextTables.roomClearText, new ClearRoomAction());
            break;
        case 15: OpenForm(); break;
        case 16:
            if (SelectedItem != null)
                Flip(SelectedItem);
            break;
        case 17:
        {
            MapDecoration item = SelectedItem;
            if (item == null || item.KindId == fixedItemId)
                break;
            GameCanvas.ShowConfirm(TextTables.roomTakeBackText, new ItemTakeAction(this, item));
            button2Hit = 0;
            selectedItemIndex = -1;
            selectionShown = false;
            break;
        }
        }
    }

    // The item menu's choices act on the first item on the anchor tile.
    public override void OnSecondaryCommandId(sbyte id)
    {
        if (id == 5)
        {
            MapScreen.GetInstance().Show();
            return;
        }
        if (id != 11 && id != 12 && id != 13)
            return;
        int index = -1;
        for (int i = 0; items != null && i < items.Size(); i++)
        {
            var candidate = (MapDecoration)items.ElementAt(i);
            if (candidate.x / Tile == anchorX / Tile && candidate.y / Tile == anchorY / Tile)
            {
                index = i;
                break;
            }
        }
        if (index < 0)
        {
            GameCanvas.ShowMessage(TextTables.roomNoItemText);
            return;
        }
        var item = (MapDecoration)items.ElementAt(index);
        if (id == 11)
        {
            takenIndex = index;
            takenEntryIndex = LastCatalogueIndexOf(item.KindId);
            leftCommand = middleCommand = rightCommand = null;
            FreeFootprint(item);
            moveOrigin = new MapPoint(anchorX / Tile, anchorY / Tile, item.KindId);
        }
        else if (id == 12)
        {
            Flip(item);
        }
        else
        {
            GameCanvas.ShowConfirm(TextTables.roomTakeBackText, new ItemTakeAction(this, item));
        }
    }

    static int LastCatalogueIndexOf(int id)
    {
        ListWrapper list = Catalogue;
        for (int i = (list == null ? 0 : list.Size()) - 1; i >= 0; i--)
        {
            var e = list.ElementAt(i) as MapArea;
            if (e != null && e.id == id)
                return i;
        }
        return -1;
    }

    static ListWrapper Commands(params Command[] commands)
    {
        var list = new ListWrapper();
        foreach (Command c in commands)
            list.AddElement(c);
        return list;
    }

    static readonly Dictionary<int, string> MenuCaptions = new Dictionary<int, string> {
        { 6, TextTables.roomShelfCaption },   { 7, TextTables.roomFurnishCaption }, { 8, TextTables.roomVisitCaption },
        { 9, TextTables.roomNoteCaption },    { 13, TextTables.roomLeaveCaption },
    };

    // The others in the room: figures with the item flag clear, not the
    // player.
    static List<Actor> Visitors()
    {
        var list = new List<Actor>();
        for (int i = 0; i < WorldController.ObjectList.Size(); i++)
        {
            var actor = WorldController.ObjectList.ElementAt(i) as Actor;
            if (actor != null && actor.Id != OwnId)
                list.Add(actor);
        }
        return list;
    }

    // The room menu (left soft key).
    public void OpenMenu()
    {
        var list = new ListWrapper();
        foreach (int id in MenuIds(OwnId, Visitors().Count))
            list.AddElement(new Command(MenuCaptions[id], (sbyte)id, this));
        ShowMenu(list);
    }

    public void ShowFloorMenu()
    {
        var list = Commands(new Command(TextTables.roomCatalogueCaption, (sbyte)10, this),
                            new Command(TextTables.roomFloorsCaption, (sbyte)11, this));
        if (items != null && items.Size() > 0)
            list.AddElement(new Command(TextTables.roomMoveCaption, (sbyte)12, this));
        ShowMenu(list);
    }

    // Its entries carry no listener: the menu hands them to the open view.
    public void ShowEditMenu()
    {
        ShowMenu(Commands(new Command(TextTables.roomTakeUpCaption, (sbyte)11),
                          new Command(flipCommand.caption, (sbyte)12),
                          new Command(TextTables.roomTakeBackCaption, (sbyte)13)));
    }

    public void ShowVisitMenu()
    {
        var list = new ListWrapper();
        foreach (Actor actor in Visitors())
            list.AddElement(new Command(actor.Name, new VisitRoomAction(actor)));
        ShowMenu(list);
    }

    // ---- floor painting

    public void ShowFloorOffers()
    {
        floorMode = false;
        floorValue = -1;
        var list = new ListWrapper();
        for (int i = 0; floorOffers != null && i < floorOffers.Length; i++)
        {
            TextIntsRecord offer = floorOffers[i];
            if (offer == null || (offer.first == -1 && offer.second == -1))
                continue;
            string caption = (offer.text ?? "") + TextTables.roomDurationOpening +
                             GameCanvas.FormatPrice(offer.second, 1, false) + TextTables.roomDurationClosing;
            list.AddElement(new FloorChoiceCommand(caption, new FloorChoiceAction(this, i), i));
        }
        if (list.Size() > 0)
        {
            int cell = 70 * RoomScale;
            ShowGrid(list, cell, cell, null);
        }
    }

    // Starts painting with a chosen floor value.
    public void ChooseFloor(int value)
    {
        floorMode = false;
        floorValue = -1;
        BeginPlacement();
        BeginFloor(value);
        rightCommand = finishFloorCommand;
        leftCommand = new Command(TextTables.roomFloorsCaption, (sbyte)5);
        middleCommand = null;
    }

    // Finish: the changed floor goes to the server to be priced.
    public void FinishFloor()
    {
        if (savedTiles != null && WorldController.GroundTiles != null)
            SendFloor(0);
        RestorePlayer();
        floorMode = false;
        floorValue = -1;
        editActive = false;
        leftCommand = middleCommand = rightCommand = null;
    }

    // ---- catalogue placement

    public List<string> ShowCatalogueFilter()
    {
        var entries = new List<MapArea>();
        for (int i = 0; Catalogue != null && i < Catalogue.Size(); i++)
            entries.Add(Catalogue.ElementAt(i) as MapArea);
        List<string> groups = CatalogueGroups(entries);
        var list = new ListWrapper();
        foreach (string group in groups)
            list.AddElement(new Command(group, new CatalogueFilterAction(this, group)));
        ShowMenu(list);
        return groups;
    }

    public ListWrapper ShowCatalogueGrid(string group)
    {
        ResetEditing();
        catalogueGroup = group ?? "";
        int s = RoomScale;
        var list = new ListWrapper();
        for (int i = 0; Catalogue != null && i < Catalogue.Size(); i++)
        {
            var e = Catalogue.ElementAt(i) as MapArea;
            if (!Offered(e) || e.name.IndexOf(catalogueGroup, StringComparison.Ordinal) < 0)
                continue;
            string name = DisplayName(e), price = "";
            int first = FirstPriceOf(e), second = SecondPriceOf(e);
            if (first > 0)
                price = GameCanvas.FormatNumber(first) + TextTables.unitWordA;
            if (second > 0)
                price += (first > 0 ? TextTables.roomPriceSeparator : "") + GameCanvas.FormatNumber(second) +
                         TextTables.roomSecondCurrencyWord;
            list.AddElement(new CatalogueOfferCommand(new CatalogueOfferAction(this, i, name), e, name, price, 90 * s));
        }
        ShowGrid(list, 120 * s, 90 * s, new CatalogueGridCloseAction(this));
        return list;
    }

    public void StartPlacement(int index)
    {
        BeginPlacement();
        placeX = anchorX;
        placeY = anchorY;
        placeMode = true;
        placeIndex = index;
    }

    // ---- edits

    public void BeginPlacement()
    {
        MarketHandler.Install();
        PlayerCharacter me = GameSetup.player;
        if (me == null)
            return;
        anchorX = me.X;
        anchorY = me.Y;
        WorldController.RemoveObjectWithLinked(me);
    }

    public void BeginEdit()
    {
        rightCommand = new Command(TextTables.roomDoneCaption, (sbyte)9);
        leftCommand = new Command(TextTables.roomTakeBackCaption, (sbyte)17, this);
        editActive = true;
        PlayerCharacter me = GameSetup.player;
        if (me == null)
            return;
        anchorX = me.X;
        anchorY = me.Y;
        WorldController.RemoveObjectWithLinked(me);
    }

    public void ResetEditing()
    {
        takenIndex = takenEntryIndex = -1;
        editActive = false;
        leftCommand = middleCommand = rightCommand = null;
        PlayerCharacter me = GameSetup.player;
        if (me != null && WorldController.FindObjectById(me.id) == null)
            RestorePlayer();
    }

    public void RestorePlayer()
    {
        PlayerCharacter me = GameSetup.player;
        if (me == null || entrance == null)
            return;
        if (WorldController.FindObjectById(me.id) == null)
            WorldController.AddObject(me);
        me.SetPosition(entrance.x, entrance.y);
        if (me.State == Actor.StateWalking)
            me.State = Actor.StateIdle;
        MapCamera.ScrollTo(entrance.x * RoomScale, entrance.y * RoomScale);
    }

    public void CancelMoving()
    {
        ResetEditing();
        button2Hit = 0;
        CancelMove();
        moveMode = false;
    }

    // ---- doors and people

    // A room door of the world: the people there when the player is in
    // another room, else the choice of the own room or its people.
    public void OnRoomEntryQuery(int room)
    {
        roomNumber = (sbyte)room;
        PlayerCharacter me = GameSetup.player;
        int mine = me == null ? -1 : me.SeatValue;
        if (mine != room && mine != -1)
        {
            ShowRoomPeople();
            return;
        }
        ShowMenu(Commands(new Command(TextTables.roomOwnRoomCaption, (sbyte)0, this),
                          new Command(TextTables.roomPeopleCaption, (sbyte)1, this)));
    }

    // The players in this room, fetched or refreshed first when needed.
    public List<PlayerCharacter> ShowRoomPeople()
    {
        if (PlayerListView.contacts == null)
        {
            GameCanvas.ShowWaitingDefault();
            FeatureServiceB.RequestMinus18();
            PlayerListView.pendingContactAction = 2;
            return null;
        }
        if (PlayerListView.contactsReloaded)
        {
            PlayerListView.contactsReloaded = false;
            GameCanvas.ShowWaitingDefault();
            FeatureServiceA.RequestMinus67(1);
            return null;
        }
        var here = new List<PlayerCharacter>();
        var rows = new ListWrapper();
        for (int i = 0; i < PlayerListView.contacts.Size(); i++)
        {
            var p = PlayerListView.contacts.ElementAt(i) as PlayerCharacter;
            if (p != null && p.SeatValue == roomNumber)
            {
                here.Add(p);
                rows.AddElement(p);
            }
        }
        PlayerListView people = PlayerListView.GetInstance();
        if (here.Count > 0)
        {
            people.mode = PlayerListView.PlaceMode;
            people.SetList(rows, GameCanvas.currentScreen);
            people.Show();
            people.extraCommand = new Command(TextTables.roomGoCaption, (sbyte)2, this);
            return here;
        }
        if (GameCanvas.currentScreen == people && people.previousView != null)
            people.previousView.Show();
        GameCanvas.ShowMessage(TextTables.roomNobodyText);
        return here;
    }

    PlayerCharacter ChosenPerson()
    {
        ListWrapper rows = PlayerListView.entries;
        int row = PlayerListView.GetInstance().focus;
        return rows != null && row >= 0 && row < rows.Size() ? rows.ElementAt(row) as PlayerCharacter : null;
    }

    // The room door of a room: back to the world map.
    public void RequestLeave()
    {
        firstList = secondList = null;
        FeatureServiceD.Request50(21, 0);
        PendingDoor = -1;
    }

    // ---- item lists

    void CloseList()
    {
        if (GameCanvas.currentScreen == ListScreen.Existing() && ListScreen.Existing() != null)
            ListScreen.Existing().Close();
    }

    // Reply -87: the owner's shelf and the room's items.
    public void OnItemLists(ArrayList first, ArrayList second, int value, sbyte flag)
    {
        CallJournal.Record("RoomScreen.OnItemLists", first.Count, second.Count, value, flag);
        firstList = MapScreen.Wrap(first);
        secondList = MapScreen.Wrap(second);
        listArgA = value;
        listArgB = flag;
        ShowItemLists();
    }

    static ArrayList ToArray(ListWrapper list)
    {
        var items = new ArrayList();
        for (int i = 0; list != null && i < list.Size(); i++)
            items.Add(list.ElementAt(i));
        return items;
    }

    void ShowItemLists()
    {
        ListWrapper firstRows = MapScreen.BuildItemCommands(ToArray(firstList), OwnId, 3,
                                                            TextTables.roomShelfRowTitle, true);
        ListWrapper secondRows = MapScreen.BuildItemCommands(ToArray(secondList), OwnId, 2,
                                                             TextTables.roomShelfRowTitle, true);
        ListScreen list = ListScreen.GetInstance();
        bool shown = GameCanvas.currentScreen == list;
        if (!shown)
            list.Show();
        list.Open(TextTables.roomShelfTitles, new[] { firstRows, secondRows }, null, null);
        list.SetTabLeftCommand(MapScreen.PlayerItemCommand(ToArray(firstList), 1, null), 0);
        list.SetTabRightCommand(new Command(TextTables.roomClearCaption, (sbyte)4, this), 0);
        list.SetTabRightCommand(new Command(TextTables.roomClearCaption, (sbyte)4, this), 1);
        ListScreen.DetailDirty = true;
    }

    // Reply -89: the chosen row moved to the other list.
    public void OnItemListMove(bool ok, string text)
    {
        CallJournal.Record("RoomScreen.OnItemListMove", ok, text);
        if (!ok)
        {
            GameCanvas.ShowMessage(text);
            return;
        }
        bool firstTab = ListScreen.CurrentTab == 0;
        ListWrapper from = firstTab ? firstList : secondList, to = firstTab ? secondList : firstList;
        int row = ListScreen.SelectedIndex;
        if (from == null || to == null || row < 0 || row >= from.Size())
        {
            GameCanvas.EndWaiting();
            return;
        }
        object entry = from.ElementAt(row);
        to.AddElement(entry);
        from.RemoveElementAt(row);
        RefreshItemLists();
        GameCanvas.EndWaiting();
    }

    public void RefreshItemLists()
    {
        int tab = ListScreen.CurrentTab, row = ListScreen.SelectedIndex;
        ListScreen.ClearDetailLines();
        ShowItemLists();
        ListScreen.CurrentTab = tab == 1 ? 1 : 0;
        ListWrapper rows = ListScreen.GetInstance().TabEntries[ListScreen.CurrentTab];
        ListScreen.SelectedIndex = row >= 0 && row < rows.Size() ? row : 0;
        ListScreen.DetailDirty = true;
    }

    // Reply -88: the server asks for a text.
    public void OnKeyboardPrompt()
    {
        CallJournal.Record("RoomScreen.OnKeyboardPrompt");
        KeyboardInput.Open(TextTables.roomListPrompt, KeyboardInput.mode, "", new ListTextAction(), false);
    }

    // ---- offer list

    // Reply -107: one row per offer; kind 0 carries no prices.
    public ListWrapper OnOfferList(sbyte kind, string title, string[] firstTexts, short[] firstIds,
                                   short[] secondIds, string[] secondTexts, string[] confirmTexts, int[] prices,
                                   short[] thirdIds)
    {
        CallJournal.Record("RoomScreen.OnOfferList", kind, title, firstTexts == null ? 0 : firstTexts.Length);
        var rows = new ListWrapper();
        int n = firstTexts == null ? 0 : firstTexts.Length;
        for (int i = 0; i < n; i++)
            rows.AddElement(new OfferListCommand(i, firstTexts[i], secondTexts[i], confirmTexts[i], firstIds[i],
                                                 secondIds[i], thirdIds[i], prices == null ? -1 : prices[i],
                                                 new OfferChoiceAction(confirmTexts[i], secondIds[i], kind)));
        if (rows.Size() > 0)
        {
            ListScreen list = ListScreen.GetInstance();
            list.Show();
            list.Open(new[] { title ?? "" }, new[] { rows }, null, null);
            ListScreen.DetailDirty = true;
        }
        return rows;
    }

    // ---- the three-field form

    public FormOverlay OpenForm()
    {
        var send = new FormSendAction();
        var fields = new TextField[3];
        for (int i = 0; i < 3; i++)
        {
            fields[i] = new TextField(0, this, send);
            fields[i].SetInputType(KeyboardInput.mode);
        }
        send.fields = fields;
        CloseList();
        FormOverlay form = FormOverlay.GetInstance();
        form.Show(fields, new[] { new[] { TextTables.roomFormTitles[0] }, new[] { TextTables.roomFormTitles[1] } },
                  new Command(TextTables.roomSendCaption, send), GameCanvas.viewHeight);
        if (fields[0] != null)
            fields[0].SetFocus(true);
        GameCanvas.fullScreenView = form;
        form.rightCommand = new Command(TextTables.roomCloseCaption, (sbyte)8);
        return form;
    }

    public static void CloseForm() { GameCanvas.fullScreenView = null; }
}

public class RoomMenuAction : ActionCallback
{
    readonly RoomScreen screen;
    public RoomMenuAction(RoomScreen screen) { this.screen = screen; }
    public void Run() { screen.OpenMenu(); }
}

public class VisitRoomAction : ActionCallback
{
    public readonly Actor actor;
    public VisitRoomAction(Actor actor) { this.actor = actor; }
    public void Run() { FeatureServiceA.RequestMinus69(actor.Id); }
}

// A floor offer in the grid: its tile drawn in the cell.
public class FloorChoiceCommand : Command
{
    public readonly int frame;

    public FloorChoiceCommand(string caption, ActionCallback action, int frame) : base(caption, action)
    {
        this.frame = frame;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        if (WorldController.GroundSheet != null)
            WorldController.GroundSheet.DrawFrame(frame, x + 1, y + 1, 0, 3, g);
    }
}

public class FloorChoiceAction : ActionCallback
{
    readonly RoomScreen screen;
    public readonly int value;
    public FloorChoiceAction(RoomScreen screen, int value)
    {
        this.screen = screen;
        this.value = value;
    }
    public void Run() { screen.ChooseFloor(value); }
}

public class CatalogueFilterAction : ActionCallback
{
    readonly RoomScreen screen;
    public readonly string group;
    public CatalogueFilterAction(RoomScreen screen, string group)
    {
        this.screen = screen;
        this.group = group;
    }
    public void Run() { screen.ShowCatalogueGrid(group); }
}

public class CatalogueGridCloseAction : ActionCallback
{
    readonly RoomScreen screen;
    public CatalogueGridCloseAction(RoomScreen screen) { this.screen = screen; }
    public void Run() { screen.ShowCatalogueFilter(); }
}

// A catalogue entry in the grid: its icon, name and price.
public class CatalogueOfferCommand : Command
{
    public readonly MapArea entry;
    public readonly string name, price;
    public readonly int cellHeight;

    public CatalogueOfferCommand(ActionCallback action, MapArea entry, string name, string price, int cellHeight)
        : base("", action)
    {
        this.entry = entry;
        this.name = name;
        this.price = price;
        this.cellHeight = cellHeight;
    }

    // The grid hands the cell's centre; the layout runs from its top: the
    // icon standing on the price, the name under it, all above the middle.
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int h = cellHeight / 2, top = y - h, f1 = ViewRoot.FontHeightA, f2 = ViewRoot.FontHeightB;
        CatalogueManagerA.DrawIcon(g, RoomScreen.ImageIdOf(entry), x, top + h - f1 - f2 - 5, 33);
        if (GameCanvas.font1 != null)
            GameCanvas.font1.DrawString(g, name, x, top + h - f1, 2);
        if (GameCanvas.font2 != null)
            GameCanvas.font2.DrawString(g, price, x, top + h - f1 - f2, 2);
    }
}

public class CatalogueOfferAction : ActionCallback
{
    readonly RoomScreen screen;
    public readonly int index;
    public readonly string name;
    public CatalogueOfferAction(RoomScreen screen, int index, string name)
    {
        this.screen = screen;
        this.index = index;
        this.name = name;
    }
    public void Run() { screen.StartPlacement(index); }
}

public class PlacementCancelAction : ActionCallback
{
    readonly RoomScreen screen;
    public PlacementCancelAction(RoomScreen screen) { this.screen = screen; }
    public void Run() { screen.CancelPlacement(false); }
}

// Buys the placed entry where it stands, in one currency.
public class PlacementBuyAction : ActionCallback
{
    readonly RoomScreen screen;
    public readonly MapArea entry;
    public readonly sbyte currency;
    public readonly string name;

    public PlacementBuyAction(RoomScreen screen, MapArea entry, sbyte currency, string name)
    {
        this.screen = screen;
        this.entry = entry;
        this.currency = currency;
        this.name = name;
    }

    public void Run()
    {
        FeatureServiceA.RequestMinus74(
            new MapDecoration { kind = entry.id, x = screen.placeX, y = screen.placeY, number = currency });
        screen.CancelPlacement(false);
        screen.ShowCatalogueGrid(name);
    }
}

public class ClearRoomAction : ActionCallback
{
    public void Run()
    {
        RequestService.GetInstance().RequestMinus90(0);
        GameCanvas.ShowWaitingDefault();
    }
}

public class RoomNoteAction : TextReceiver
{
    public void OnTextEntered(string text)
    {
        FeatureServiceA.RequestMinus75(text ?? "", 0, 0);
        GameCanvas.EndWaiting();
    }
}

public class FormSendAction : ActionCallback
{
    public TextField[] fields;

    public void Run()
    {
        if (!RoomScreen.FormCheck(fields))
            return;
        RequestService.GetInstance().RequestMinus88Pair(fields[0].GetText(), fields[1].GetText());
        GameCanvas.ShowWaitingDefault();
        RoomScreen.CloseForm();
    }
}

// Takes a placed item back to the shelf; the fixed item never goes.
public class ItemTakeAction : ActionCallback
{
    readonly RoomScreen screen;
    public readonly MapDecoration item;

    public ItemTakeAction(RoomScreen screen, MapDecoration item)
    {
        this.screen = screen;
        this.item = item;
    }

    public void Run() { screen.TakeBack(item); }
}

public class ListTextAction : TextReceiver
{
    public void OnTextEntered(string text) { RequestService.GetInstance().RequestMinus88(text ?? "", 0); }
}

// A row of the offer list: the first id's icon, and its texts and price in
// the detail lines while it is selected.
public class OfferListCommand : Command
{
    public readonly int index, price;
    public readonly string firstText, secondText, confirmText;
    public readonly short firstId, secondId, thirdId;

    public OfferListCommand(int index, string firstText, string secondText, string confirmText, short firstId,
                            short secondId, short thirdId, int price, ActionCallback action)
        : base(TextTables.roomOfferCaption, action)
    {
        this.index = index;
        this.firstText = firstText;
        this.secondText = secondText;
        this.confirmText = confirmText;
        this.firstId = firstId;
        this.secondId = secondId;
        this.thirdId = thirdId;
        this.price = price;
    }

    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        int c = ListScreen.CellSize;
        MapArea entry = CatalogueManagerA.FindInList(firstId);
        if (entry != null)
            CatalogueManagerA.DrawIcon(g, RoomScreen.ImageIdOf(entry), x + c / 2, y + c / 2, 3);
    }

    public override void Hook()
    {
        if (!ListScreen.DetailDirty || ListScreen.SelectedIndex != index)
            return;
        ListScreen.ClearDetailLines();
        foreach (string line in DetailLines())
            ListScreen.AddDetailLine(line);
    }

    public List<string> DetailLines()
    {
        var lines = new List<string> { firstText ?? "" };
        if (!string.IsNullOrEmpty(secondText))
            lines.Add(secondText);
        if (price >= 0)
            lines.Add(TextTables.roomPricePrefix + GameCanvas.FormatNumber(price) + TextTables.roomPriceSuffix);
        return lines;
    }
}

public class OfferChoiceAction : ActionCallback
{
    public readonly string confirmText;
    public readonly short id;
    public readonly sbyte kind;

    public OfferChoiceAction(string confirmText, short id, sbyte kind)
    {
        this.confirmText = confirmText;
        this.id = id;
        this.kind = kind;
    }

    public void Run() { GameCanvas.ShowConfirm(confirmText ?? "", new OfferConfirmAction(kind, id)); }
}

public class OfferConfirmAction : ActionCallback
{
    public readonly sbyte kind;
    public readonly short id;

    public OfferConfirmAction(sbyte kind, short id)
    {
        this.kind = kind;
        this.id = id;
    }

    public void Run() { RequestService.GetInstance().RequestMinus107(kind, id); }
}
