// The hub's pages: the shop (crops and creatures, supplies, the stock to
// sell), the storage page, the supply choice of a pen, the pet's menu, the
// production machine's jobs, and the sale and purchase confirmations.
using System.Globalization;

public partial class HubScreen
{
    public static readonly string[] ShopTitles = { "Buy", "Supplies", "Sell" }, StorageTitles = { "Sell", "Stored" },
                                    MachineTitles = { "Jobs", "Running" };
    public const string BuyCaption = "Buy", SellCaption = "Sell", NotYourHub = "This is not your hub.",
                        SellQuestion = "Sell this?", FindCaption = "Finds", PetBusy = "Call back", PetIdle = "Send out",
                        PetThird = "Play", JobReady = "Collect", JobRunning = "Hurry";
    public const short FindIcon = 62, PetBusyIcon = 64, PetIdleIcon = 63, PetThirdIcon = 61;

    public void OpenShop()
    {
        var crops = new ListWrapper();
        for (int i = 0; i < CatalogueManagerB.keyedItems.Length; i++)
            crops.AddElement(new ShopRecordEntry(BuyCaption, CatalogueManagerB.keyedItems[i], i));
        int records = CatalogueManagerB.keyedItems.Length;
        for (int i = 0; i < CatalogueManagerB.figureDefs.Size(); i++)
            crops.AddElement(new ShopOfferEntry(BuyCaption, this, (FigureDef)CatalogueManagerB.figureDefs.ElementAt(i), i,
                                                records));
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        ListScreen.CompactMode = true;
        list.Open(ShopTitles, new[] { crops, BuildSupplyShopEntries(), BuildStockEntries() }, null, null);
    }

    public ListWrapper BuildSupplyShopEntries()
    {
        var entries = new ListWrapper();
        for (int i = 0; i < CatalogueManagerB.noteEntries.Size(); i++)
        {
            var supply = (NoteEntry)CatalogueManagerB.noteEntries.ElementAt(i);
            if (supply.flag && (supply.secondAmount > 0 || supply.firstAmount > 0))
                entries.AddElement(new ShopItemEntry(BuyCaption, supply, entries.Size()));
        }
        return entries;
    }

    public ListWrapper BuildStockEntries()
    {
        var entries = new ListWrapper();
        int owned = ProduceStock == null ? 0 : ProduceStock.Size();
        for (int i = 0; i < owned; i++)
            entries.AddElement(new OwnedItemEntry(SellCaption, this, (TextEntry)ProduceStock.ElementAt(i), i));
        for (int i = 0; i < GoodsStock.Size(); i++)
        {
            var item = (TextEntry)GoodsStock.ElementAt(i);
            entries.AddElement(new OwnedMaterialEntry(SellCaption, this, FindSupplyKind(item.id), item, i, owned));
        }
        return entries;
    }

    public void OpenStorage()
    {
        if (Visiting)
        {
            if (VisitActionsAllowed)
            {
                FeatureServiceC.Request97();
                GameCanvas.ShowWaitingDefault();
            }
            return;
        }
        if (!OwnHub)
        {
            GameCanvas.ShowMessage(NotYourHub);
            return;
        }
        var stored = new ListWrapper();
        for (int i = 0; i < PlaceableStock.Size(); i++)
            stored.AddElement(new PlaceableObjectEntry("", (TextEntry)PlaceableStock.ElementAt(i), i));
        for (int i = 0; i < SupplyStock.Size(); i++)
            stored.AddElement(new UsableItemEntry("", (TextEntry)SupplyStock.ElementAt(i), i, PlaceableStock.Size()));
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        list.Open(StorageTitles, new[] { BuildStockEntries(), stored }, null, null);
        ListScreen.CompactMode = true;
        list.Layout();
    }

    public void ConfirmSellStock(short id) { GameCanvas.ShowConfirm(SellQuestion, new Request63Action(id)); }

    public void ShowCreaturePriceChoice(FigureDef kind)
    {
        GameCanvas.ShowCostChoice(kind.values[0], kind.values[1], new BuyAtPriceAction(kind.id, 1), new BuyAtPriceAction(kind.id, 2), null);
    }

    public void ShowSupplyChoice(sbyte kind, sbyte subKind)
    {
        var entries = new ListWrapper();
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry supply = FindSupplyKind(item.id);
            if (supply == null || (HubCatalogue.Kind(supply) != kind && HubCatalogue.Kind(supply) != 101) ||
                HubCatalogue.SubKind(supply) != subKind)
                continue;
            entries.AddElement(new UsableItemChoice(CountedCaption(item), supply, item, kind));
        }
        int cell = ViewBase.HeaderHeight + 10;
        CommandMenuWindow.GetInstance().Open(entries, GameCanvas.halfWidth, cell, cell);
    }

    public void OpenPetMenu()
    {
        PetSite pet = Pet;
        if (Visiting)
        {
            if (VisitActionsAllowed && pet != null && pet.PendingFinds > 0)
            {
                FeatureServiceC.Request85();
                GameCanvas.ShowWaitingDefault();
                RemoveMapMarker(-2);
            }
            return;
        }
        if (!OwnHub)
            return;
        var entries = new ListWrapper();
        if (pet != null && pet.PendingFinds > 0)
            entries.AddElement(new HubPetMenuCommand(FindCaption + CountOpen + pet.PendingFinds.ToString(CultureInfo.InvariantCulture) +
                                                      CountClose, 12, FindIcon));
        bool busy = pet != null && pet.Countdown > 0;
        entries.AddElement(new HubPetMenuCommand(busy ? PetBusy : PetIdle, 13, busy ? PetBusyIcon : PetIdleIcon));
        entries.AddElement(new HubPetMenuCommand(PetThird, 14, PetThirdIcon));
        ShowPopupList(entries);
    }

    public void OpenMachine()
    {
        var jobs = new ListWrapper();
        for (int i = 0; i < CatalogueManagerB.seriesEntries.Size(); i++)
        {
            var job = (SeriesEntry)CatalogueManagerB.seriesEntries.ElementAt(i);
            jobs.AddElement(new RecipeEntry(job, i));
        }
        ListScreen list = ListScreen.GetInstance();
        list.Show();
        ListScreen.CompactMode = true;
        if (MachineJob > 0)
        {
            var running = new ListWrapper();
            running.AddElement(null);
            running.AddElement(new CraftingProgressEntry(MachineSeconds == 0 ? JobReady : JobRunning, 22, this));
            list.Open(MachineTitles, new[] { jobs }, running, null);
            list.SetTabLeftCommand(new Command(JobReady, 23, this), 1);
            ListScreen.CurrentTab = 1;
            list.Layout();
            list.SyncSelection();
        }
        else
            list.Open(new[] { MachineTitles[0] }, new[] { jobs }, null, null);
    }

    // The contact list opened from the hub: its rows offer a visit.
    public void OpenBoardView() { PlayerListView.GetInstance().OpenContacts(true); }
}
