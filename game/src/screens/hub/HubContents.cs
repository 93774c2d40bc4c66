// The hub's contents from the server (the hub itself, the stock lists,
// bought items) and its updates: harvests, sales, creature products and
// removals, notices, the pet's finds, collecting from creatures and visits.
using System;
using System.Globalization;

public partial class HubScreen
{
    // What a visit costs, taken from the second amount when a visit opens.
    // Nothing sets it yet, so no visit charges anything.
    public static int VisitCharge;

    public static ListWrapper firstEntries { get { return PlaceableStock; } }
    public static ListWrapper secondEntries { get { return ProduceStock ?? (ProduceStock = new ListWrapper()); } }

    public void Open(int ownerId, ListWrapper plots, ListWrapper creatures, sbyte pens1, sbyte pens2, short machineJob,
                     int machineSeconds)
    {
        MachineJob = machineJob;
        MachineSeconds = machineSeconds;
        PenCount1 = pens1;
        PenCount2 = pens2;
        OwnerId = ownerId;
        HubPet.CaughtShown = false;
        PlayerCharacter me = Me;
        if (OwnHub)
        {
            ownerName = me.ShortName;
        }
        else
        {
            if (Visiting)
            {
                WorldController.CurrentMapId = VisitMapKind;
                ownerName = EmptyName;
            }
            else
            {
                // A contact visited from the hub's contact list is not on the
                // hub's map; a player in the room may be.
                PlayerCharacter p = PlayerListView.FindContact(ownerId) ?? WorldController.FindPlayerById(ownerId);
                if (p == null)
                {
                    GameCanvas.ShowMessage(HubTexts.NotInRoom);
                    return;
                }
                if (string.IsNullOrEmpty(p.ShortName))
                    p.SetName(p.Name);
                ownerName = p.ShortName;
            }
            FoodItems[0].RemoveAllElements();
            FoodItems[1].RemoveAllElements();
        }
        Plots = plots ?? new ListWrapper();
        if (!InHubMap && Creatures.Size() == 0 && creatures != null)
            Creatures = creatures;
        PrepareCreatures();
        if (needsLayout && (Visiting || ReloadFlag || !InHubMap))
            LayOut(pens1, pens2);
        if (needsLayout)
        {
            ListWrapper markers = WorldController.MarkerList;
            for (int i = markers.Size() - 1; i >= 0; i--)
            {
                var marker = markers.ElementAt(i) as MapMarker;
                if (marker is CommandList || (marker != null && (marker.graphic == NewPlotMarker ||
                                                                  (marker.graphic >= 100 && marker.graphic <= 799))))
                    markers.RemoveElementAt(i);
            }
            if (me != null)
            {
                me.TargetX = me.X;
                me.TargetY = me.Y;
            }
            PlacePlotsOnMap();
            // A hub asked for on the hub's own map (a contact's, from the
            // contact list) has no full layout to end the waiting.
            GameCanvas.EndWaiting();
            lastRefreshTime = GameCanvas.CurrentTimeMillis();
            if (GameCanvas.currentScreen != this)
                MakeCurrent();
            if (GameCanvas.overlayMode)
                StartGuide();
        }
        needsLayout = true;
        if (SpawnX != -1 && me != null)
        {
            me.X = me.TargetX = SpawnX;
            me.Y = me.TargetY = SpawnY;
            SpawnX = SpawnY = -1;
        }
        if (Visiting)
        {
            leftCommand = visitLeftCommand;
            rightCommand = visitRightCommand;
            middleCommand = visitMiddleCommand;
            if (VisitCharge != 0 && me != null)
            {
                me.Amounts[1] -= VisitCharge;
                GameCanvas.AddOverlayEntry(-VisitCharge, me.X, me.Y, -1, -1);
                VisitCharge = 0;
            }
        }
        else
        {
            leftCommand = rightCommand = middleCommand = null;
        }
        OnCommandId(5);
        MapCamera.TrackTarget();
    }

    // The full layout: the hub map widened for the pens, the pens built and
    // the creatures placed.
    void LayOut(sbyte pens1, sbyte pens2)
    {
        ReloadFlag = false;
        ResetSelection();
        blockOrigins = new MapPoint[4];
        if (GameCanvas.world != null)
            GameCanvas.world.EnterMap(HubMapNumber);
        WidenMap(pens1, pens2);
        PenSpots1 = new ListWrapper();
        PenSpots2 = new ListWrapper();
        BuildPens(1, PenAnchor1, PenSpot1, PenMarker1, PenSpots1);
        BuildPens(2, PenAnchor2, PenSpot2, PenMarker2, PenSpots2);
        for (int i = 0; i < Creatures.Size(); i++)
        {
            var creature = (AnimatedActor)Creatures.ElementAt(i);
            creature.PlaceInHub();
            WorldController.AddObject(creature);
        }
        GameCanvas.EndWaiting();
    }

    public void SetStockLists(ListWrapper placeables, ListWrapper produce, ListWrapper unused, ListWrapper supplies,
                              ListWrapper goods, sbyte b, int i, bool f)
    {
        PlaceableStock = placeables ?? new ListWrapper();
        for (int k = 0; k < PlaceableStock.Size(); k++)
        {
            var item = (TextEntry)PlaceableStock.ElementAt(k);
            KeyedItem crop = CatalogueManagerB.FindByKey(item.id);
            if (crop != null)
                item.firstText = crop.name;
        }
        ProduceStock = produce ?? new ListWrapper();
        for (int k = 0; k < ProduceStock.Size(); k++)
            ResolveStockName((TextEntry)ProduceStock.ElementAt(k));
        SupplyStock = supplies ?? new ListWrapper();
        GoodsStock = goods ?? new ListWrapper();
        LoadImages();
    }

    // The price is the item's second value (the first is its count).
    public static void ResolveStockName(TextEntry item)
    {
        if (item.id >= 100)
            return;
        if (item.id >= 50)
        {
            FigureDef k = CatalogueManagerB.FindById(item.id);
            if (k == null)
                return;
            item.values[1] = HubCatalogue.ProductValue(k);
            int pen = HubCatalogue.PenClass(k);
            if (item.id == 55 && pen == 2)
                item.firstText = HubTexts.SpecialProduce + k.Name;
            else
                item.firstText = ProductName(k) ?? item.firstText;
            return;
        }
        KeyedItem crop = CatalogueManagerB.FindByKey(item.id);
        if (crop == null)
            return;
        item.values[1] = HubCatalogue.Value(crop);
        item.firstText = crop.name;
    }

    // A creature's product named by its pen class's word; none for the
    // other pen classes.
    public static string ProductName(FigureDef kind)
    {
        int pen = HubCatalogue.PenClass(kind);
        if (pen != 1 && pen != 2)
            return null;
        return (pen == 1 ? HubTexts.ProducePrefix1 : HubTexts.ProducePrefix2) + HubTexts.ProduceSeparator + kind.Name;
    }

    public static int CreaturesOfPenClass(int penClass)
    {
        int n = 0;
        for (int i = 0; i < Creatures.Size(); i++)
        {
            FigureDef kind = KindOf((AnimatedActor)Creatures.ElementAt(i));
            if (kind != null && HubCatalogue.PenClass(kind) == penClass)
                n++;
        }
        return n;
    }

    public void AddToStock(TextEntry item, int a, int b, int c)
    {
        if (Me != null)
            Me.RefreshAmounts(a, b, c);
        ListScreen.DetailDirty = true;
        SoundBank.Play(2);
        if (HubStock.Count(item) < 1)
            return;
        ListWrapper list;
        if (item.id > 110)
        {
            list = SupplyStock;
            NoteEntry kind = FindSupplyKind(item.id);
            item.firstText = kind == null ? item.firstText : kind.text;
        }
        else if (item.id < 50)
        {
            list = PlaceableStock;
            KeyedItem crop = CatalogueManagerB.FindByKey(item.id);
            item.firstText = crop == null ? item.firstText : crop.name;
        }
        else
            return;
        Grow(list, item.id, HubStock.Count(item), () => item);
    }

    static void Grow(ListWrapper list, short id, int amount, Func<TextEntry> make)
    {
        TextEntry item = TextEntry.FindById(list, id);
        if (item != null)
            item.values[0] += amount;
        else
            list.AddElement(make());
    }

    public static TextEntry FindGoods(short id) { return TextEntry.FindById(GoodsStock, id); }
    public static TextEntry FindProduce(short id) { return TextEntry.FindById(ProduceStock, id); }

    static TextEntry NewItem(short id, int count, int value, string name)
    {
        var item = new TextEntry(id, count);
        item.values[1] = value;
        item.firstText = name ?? "";
        return item;
    }

    public static void AddHarvestToStock(KeyedItem crop, int amount)
    {
        if (crop == null)
            return;
        if (HubCatalogue.FlaggedYield(crop))
            Grow(GoodsStock, HubCatalogue.YieldId(crop), amount,
                 () => NewItem(HubCatalogue.YieldId(crop), amount, HubCatalogue.Value(crop), crop.name));
        else
            Grow(secondEntries, crop.key, amount, () => NewItem(crop.key, amount, HubCatalogue.Value(crop), crop.name));
    }

    public static void AddCreatureProductToStock(FigureDef kind, int amount)
    {
        if (kind == null)
            return;
        Grow(secondEntries, kind.id, amount, () => {
            TextEntry item = NewItem(kind.id, amount, HubCatalogue.ProductValue(kind), kind.Name);
            ResolveStockName(item);
            return item;
        });
    }

    public void OnPlotHarvested(int index, int amount)
    {
        CommandList plot = PlotAt(index);
        if (plot == null)
            throw new ArgumentOutOfRangeException("index", "plot " + index + " is not on the hub.");
        if (OwnHub)
        {
            plot.stage = 6;
            plot.mark = CommandList.Spoiled;
            plot.careFlagA = plot.careFlagB = false;
        }
        KeyedItem crop = CatalogueManagerB.FindByKey((short)plot.kindKey);
        if (amount > 0 && crop != null)
        {
            int x = plot.cellX * Cell + 11, y = plot.cellY * Cell;
            int stage = Math.Max(0, Math.Min(crop.values.Length - 1, plot.stage));
            if (HubCatalogue.FlaggedYield(crop))
                GameCanvas.AddOverlayEntryWithExtras(amount, x, y, -1, -1, crop.values[stage], -1);
            else
                GameCanvas.AddOverlayEntry(amount, x, y, -1, -1);
        }
        AddHarvestToStock(crop, amount);
    }

    public void OnCreatureProduce(int creatureId, int amount)
    {
        AnimatedActor creature = FindCreature(creatureId);
        if (amount <= 0 || creature == null)
            return;
        FigureDef kind = KindOf(creature);
        if (kind == null)
            return;
        AddCreatureProductToStock(kind, amount);
        CachedImage image = CatalogueManagerA.GetImage(HubCatalogue.ProductImage(kind));
        if (image == null || image.image == null)
            return;
        int pen = HubCatalogue.PenClass(kind);
        MapPoint spot = pen == 1 ? FindSpot(PenSpots1, kind.id) : pen == 2 ? FindSpot(PenSpots2, kind.id) : null;
        if (spot != null)
            GameCanvas.AddOverlayEntryEx(amount, spot.x, spot.y - 25, -1, image.image, -1);
    }

    public void OnOwnerNotice(int ownerId, int unusedA, sbyte unusedB, string text, int amountA, int amountB, int experience)
    {
        if (ownerId != OwnerId)
            return;
        if (Me != null)
            Me.RefreshAmounts(amountA, amountB, experience);
        GameCanvas.ShowMessage(text);
    }

    public void OnStockSold(int price, int coins, short id)
    {
        if (Me != null)
            Me.Amounts[0] = coins;
        ListScreen.DetailDirty = true;
        GameCanvas.ShowMessage(HubTexts.SoldFor + price.ToString(CultureInfo.InvariantCulture) + " " + HubTexts.Currency);
        TextEntry produce = FindProduce(id);
        if (produce != null)
            ProduceStock.RemoveElement(produce);
        else
        {
            TextEntry goods = FindGoods(id);
            if (goods != null)
                GoodsStock.RemoveElement(goods);
        }
        GameCanvas.EndWaiting();
        SoundBank.Play(3);
    }

    public void OnCreatureRemoved(int unused, int creatureId, int experience)
    {
        AnimatedActor creature = FindCreature(creatureId);
        if (creature != null)
        {
            if (Me != null)
                GameCanvas.AddOverlayEntry(experience - Me.Amounts[1], creature.X, creature.Y - 30, -1, -1);
            if (GameCanvas.world != null)
                GameCanvas.world.Selected = null;
            Creatures.RemoveElement(creature);
            WorldController.RemoveObject(creature);
            SoundBank.Play(3);
        }
        if (Me != null)
            Me.Amounts[1] = experience;
    }

    public void ShowServerConfirm(sbyte code, string text)
    {
        GameCanvas.ShowConfirm(text, new Request73Action(code));
    }

    public void ShowVisitNotice(int unused)
    {
        if (!InHubMap)
            return;
        GameCanvas.secondaryView = null;
        GameCanvas.popup.ShowOne(HubTexts.VisitNotice, new Command(TextTables.confirmCaption, 8, this));
    }

    public void OnPetFind(short id, short amount)
    {
        PetSite pet = Pet;
        if (pet != null && pet.SparkleX != null && pet.SparkleY != null)
            for (int i = 0; i < pet.SparkleX.Length && i < pet.SparkleY.Length; i++)
                GameCanvas.AddOverlayEntryWithExtras(0, pet.x + pet.SparkleX[i], pet.y - 45 + pet.SparkleY[i], -1, -1,
                                                     pet.IconId, -1);
        if (Me != null)
            GameCanvas.AddOverlayEntry(amount, Me.X, Me.Y - Me.Height, -1, 10);
        if (pet != null)
            pet.PendingFinds = 0;
        Grow(GoodsStock, id, amount, () => new TextEntry(id, amount));
        GameCanvas.EndWaiting();
    }

    public static void RemoveMapMarker(int id)
    {
        ListWrapper markers = WorldController.MarkerList;
        for (int i = 0; i < markers.Size(); i++)
        {
            var marker = markers.ElementAt(i) as MapMarker;
            if (marker != null && marker.kind == 9 && marker.actionCode == id)
            {
                markers.RemoveElementAt(i);
                return;
            }
        }
    }

    public void CollectAtSpot(int penClass, int spotIndex, ListWrapper spots)
    {
        if (Visiting && !VisitActionsAllowed)
            return;
        if (!Visiting && !OwnHub)
            return;
        if (spots == null || spotIndex < 0 || spotIndex >= spots.Size())
            return;
        if (!OwnHub)
            HubPet.Visiting = true;
        if (HubPet.Visiting && deferredCollects == null)
            deferredCollects = new ListWrapper();
        var spot = (MapPoint)spots.ElementAt(spotIndex);
        for (int i = 0; i < Creatures.Size(); i++)
        {
            var creature = (AnimatedActor)Creatures.ElementAt(i);
            if (creature.ProductsWaiting <= 0 || creature.KindId != spot.z)
                continue;
            creature.ProductsWaiting = 0;
            FigureDef kind = KindOf(creature);
            int pen = kind == null ? 0 : HubCatalogue.PenClass(kind);
            if (penClass == 1 && pen == 1)
            {
                CollectFromCreature(creature, HubVisitor.CollectPoint);
                RemoveMapMarker(-50);
            }
            else if (penClass == 2 && pen == 2)
            {
                CollectFromCreature(creature, HubWanderer.CollectPoint);
                RemoveMapMarker(-51);
            }
        }
    }

    // A pen spot's cell stepped on (world commands 86 and 87).
    public void CollectAtTile(int penClass, int tile)
    {
        ListWrapper spots = penClass == 1 ? PenSpots1 : PenSpots2;
        for (int i = 0; spots != null && i < spots.Size(); i++)
        {
            var spot = (MapPoint)spots.ElementAt(i);
            if (WorldController.TileAt(spot.x, spot.y) == tile)
            {
                CollectAtSpot(penClass, i, spots);
                return;
            }
        }
    }

    // On a visited hub while the pet holds collects back, the request waits
    // for the end of the visit; otherwise it goes at once.
    public void CollectFromCreature(AnimatedActor creature, MapPoint point)
    {
        if (HubPet.Visiting && !OwnHub)
        {
            if (point != null)
                GameCanvas.AddOverlayEntryTimed(HubTexts.VisitorCollect, point.x, point.y - 25, -1, 0, -1);
            if (HubPet.DeferCount > 0)
            {
                if (deferredCollects == null)
                    deferredCollects = new ListWrapper();
                deferredCollects.AddElement(new Request74Action(creature.Id));
                return;
            }
        }
        FeatureServiceC.Request74(OwnerId, (sbyte)creature.Id);
    }
}
