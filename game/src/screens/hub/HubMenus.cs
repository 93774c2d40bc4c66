// The hub's listener commands, its plot and creature menus, placement mode,
// the care tour and the small requests the menus and actions send.
using System;
using System.Globalization;

public partial class HubScreen
{
    public const string CountOpen = " (", CountClose = ")";

    public static string CountedCaption(TextEntry item)
    {
        return (item.firstText ?? "") + CountOpen + HubStock.Count(item).ToString(CultureInfo.InvariantCulture) + CountClose;
    }

    public static NoteEntry FindSupplyKind(int id)
    {
        for (int i = 0; i < CatalogueManagerB.noteEntries.Size(); i++)
        {
            var note = (NoteEntry)CatalogueManagerB.noteEntries.ElementAt(i);
            if (HubCatalogue.Id(note) == id)
                return note;
        }
        return null;
    }

    public static AnimatedActor FindCreature(int id)
    {
        for (int i = 0; i < Creatures.Size(); i++)
            if (((AnimatedActor)Creatures.ElementAt(i)).Id == id)
                return (AnimatedActor)Creatures.ElementAt(i);
        return null;
    }

    static AnimatedActor SelectedCreature()
    {
        return GameCanvas.world == null ? null : GameCanvas.world.Selected as AnimatedActor;
    }

    // Stores whether the coming hub reply lays the hub out again, and asks for it.
    public void RequestHub(int owner, bool flag)
    {
        needsLayout = flag;
        FeatureServiceC.Request61(owner);
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        AnimatedActor selected = SelectedCreature();
        switch (id)
        {
        case 0: RequestExit(); break;
        case 1:
        case 2:
            FeatureServiceC.Request70(OwnerId, id);
            lastRefreshTime = GameCanvas.CurrentTimeMillis();
            RequestHub(OwnerId, true);
            break;
        case 3:
            if (selected != null)
            {
                GameCanvas.EndWaiting();
                FeatureServiceC.Request72(OwnerId, (sbyte)selected.Id);
            }
            break;
        case 5:
            if (selected != null && subId >= 0 && subId < SupplyStock.Size())
            {
                FigureDef k = KindOf(selected);
                SpawnParticles((TextEntry)SupplyStock.ElementAt(subId), k != null && HubCatalogue.PenClass(k) == 1 ? 0 : 1);
            }
            break;
        case 6:
            if (subId >= 0 && subId < SupplyStock.Size())
            {
                var item = (TextEntry)SupplyStock.ElementAt(subId);
                if (HubStock.Count(item) > 0)
                    UseSupplyOnPlot(item);
                else
                    GameCanvas.ShowMessage(HubTexts.NoneLeft + (item.firstText ?? ""));
            }
            break;
        case 7: FeatureServiceC.Request84(1); break;
        case 8: FeatureServiceC.Request86(1); break;
        case 9: FeatureServiceC.Request90(1, 1); break;
        case 10: FeatureServiceC.Request90(1, 2); break;
        case 11: FeatureServiceC.Request93(1); break;
        case 12:
            GameCanvas.popup.ShowTwo(HubTexts.UpgradeQuestion, new Command(TextTables.confirmCaption, 15, this),
                                     GameCanvas.cancelCommand);
            break;
        case 13: FeatureServiceC.Request94(1, 1); break;
        case 14: FeatureServiceC.Request94(1, 2); break;
        case 15: FeatureServiceC.Request94(0, -1); break;
        case 16: OpenBoardView(); break;
        case 17: FeatureServiceC.Request95(); break;
        case 18: LeaveVisit(); break;
        case 19: FeatureServiceC.Request98(); break;
        case 20:
            VisitActionsAllowed = true;
            leftCommand = null;
            middleCommand = null;
            break;
        case 21:
            FeatureServiceC.Request96(0);
            GameCanvas.fullScreenView = null;
            GameCanvas.ShowWaitingDefault();
            break;
        case 22:
            ListScreen.GetInstance().Close();
            if (MachineSeconds == 0)
                FeatureServiceC.Request92();
            else
                FeatureServiceC.Request93(0);
            break;
        case 23: GameCanvas.ShowConfirmWithIdListener(HubTexts.CollectQuestion, 24, this); break;
        case 24:
            FeatureServiceC.Request91(-1);
            ListScreen.GetInstance().Close();
            break;
        case 25:
            OnCommandId(5);
            ShowPlaceablePicker();
            break;
        case 26:
            placementExtra = true;
            BeginPlacement(0);
            break;
        case 27: CareTour(true); break;
        case 28:
            careCursor = Creatures.Size() == 0 ? 0 : (careCursor + 1) % Creatures.Size();
            OnListenerCommand(27, -1);
            break;
        case 29:
            SuppressContext = false;
            rightCommand = middleCommand = leftCommand = null;
            careCursor = 0;
            MapCamera.FreeScroll = false;
            break;
        }
    }

    // The care tour from the cursor to the last creature; none needing care
    // ends the tour (listener) or shows the message (secondary command).
    void CareTour(bool fromListener)
    {
        SuppressContext = true;
        for (int i = careCursor; i < Creatures.Size(); i++)
        {
            if (FocusCreatureNeedingCare((AnimatedActor)Creatures.ElementAt(i)))
                return;
            careCursor++;
            if (fromListener && careCursor >= Creatures.Size())
                careCursor = 0;
        }
        if (fromListener)
            OnListenerCommand(29, -1);
        GameCanvas.ShowMessage(HubTexts.NoCareNeeded);
    }

    public bool FocusCreatureNeedingCare(AnimatedActor creature)
    {
        int need = creature.Indicators[1] ? 0 : creature.Indicators[0] ? 1 : creature.NeedsCare ? 2 : creature.CareGauge < 80 ? 3 : -1;
        if (need == -1)
            return false;
        if (GameCanvas.world != null)
            GameCanvas.world.Selected = creature;
        int scale = need == 2 ? ViewRoot.Scale : GameHost.displayClass;
        MapCamera.ScrollTo(creature.X * scale, creature.Y * scale);
        MapCamera.FreeScroll = true;
        middleCommand = new Command(HubTexts.CareCaptions[need], HubTargetSupply.ForNeed(need, creature));
        leftCommand = CommandId29;
        rightCommand = CommandId28;
        return true;
    }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case 0: OnPlotTapped(); break;
        case 1:
            if (GameCanvas.overlayView is GuideOverlay && GuideOverlay.Active)
                return;
            ShowPopupList(menuCommands);
            break;
        case 2: ShowActorItemMenu(); break;
        case 3: ShowItemUseMenu(); break;
        case 5:
            leftCommand = null;
            placementMode = placementExtra = false;
            MapCamera.FreeScroll = false;
            tapQueue.RemoveAllElements();
            for (int i = 0; i < Plots.Size(); i++)
                ((CommandList)Plots.ElementAt(i)).highlighted = false;
            HighlightPlot = QueuedPlot = -1;
            InputLock = false;
            break;
        case 51:
        case 52:
            FeatureServiceC.Request70(OwnerId, (sbyte)(id - 50));
            RequestHub(OwnerId, true);
            break;
        case 53:
            BeginAction(0, -1);
            GameCanvas.EndWaiting();
            break;
        case 54: LeaveVisit(); break;
        }
    }

    public override void OnSecondaryCommandId(sbyte id)
    {
        switch (id)
        {
        case 1: BeginAction(1, ActionArg); break;
        case 10: CareTour(false); break;
        case 11: FeatureServiceC.Request90(0, 0); break;
        case 12: FeatureServiceC.Request85(); break;
        case 13: FeatureServiceC.Request84(0); break;
        case 14: FeatureServiceC.Request87(); break;
        }
    }

    public void BeginPlacement(int index)
    {
        HighlightPlot = 0;
        leftCommand = new Command(TextTables.cancelCaption, 5);
        rightCommand = middleCommand = null;
        MapCamera.FreeScroll = true;
        placementMode = true;
        QueuedPlot = index;
    }

    public void ShowPlaceablePicker()
    {
        var entries = new ListWrapper();
        for (int i = 0; i < PlaceableStock.Size(); i++)
            entries.AddElement(new PlaceableObjectChoice((TextEntry)PlaceableStock.ElementAt(i), i));
        ShowPopupList(entries);
    }

    public void ShowPopupList(ListWrapper entries)
    {
        int cell = ViewBase.HeaderHeight + 10;
        CommandMenuWindow.GetInstance().Open(entries, GameCanvas.halfWidth, cell, cell);
    }

    public void RequestNewPlot()
    {
        GameCanvas.ShowMessage(HubTexts.NewPlotWait);
        FeatureServiceC.Request69(OwnerId);
    }

    public void ShowNewPlotChoice(string text)
    {
        GameCanvas.popup.ShowThree(text, new Command(TextTables.offerAcceptCaption, 1, this),
                                   new Command(TextTables.offerDeclineCaption, 2, this), GameCanvas.cancelCommand);
    }

    public void RequestHarvest()
    {
        if (!Visiting && !OwnHub)
            return;
        int p = PlotIndexAt(TapTile);
        SoundBank.Play(6);
        FeatureServiceC.Request66(OwnerId, (sbyte)p);
    }

    public void UseSupplyOnPlot(TextEntry item)
    {
        int p = PlotIndexAt(TapTile);
        if (p < 0 || p >= Plots.Size() || SupplyStock.Size() == 0)
            return;
        NoteEntry kind = FindSupplyKind(item.id);
        if (kind == null)
            return;
        int sub = HubCatalogue.SubKind(kind);
        BeginAction((sbyte)(sub == 7 ? 3 : sub), HubCatalogue.Id(kind));
        FeatureServiceC.Request65(OwnerId, (sbyte)p, HubCatalogue.Id(kind));
    }

    public void UseInventoryItem(int index, int target)
    {
        if (GameCanvas.overlayMode)
            GuideOverlay.ResumeScene24();
        if (index < 0 || index >= PlaceableStock.Size())
            return;
        var item = (TextEntry)PlaceableStock.ElementAt(index);
        FeatureServiceC.Request64(OwnerId, (sbyte)target, (sbyte)item.id);
        if (HubStock.Count(item) <= 1)
        {
            GameCanvas.ShowMessage(HubTexts.LastOne);
            OnCommandId(5);
        }
    }

    public void ConfirmPlotAction(CommandList plot)
    {
        var action = new HubEndActionAction(this);
        if (plot.IsEmpty || plot.stage > 5)
        {
            action.Run();
            SoundBank.Play(4);
        }
        else
            GameCanvas.ShowConfirm(HubTexts.ClearQuestion, action);
    }

    public bool QueueItemAction(CommandList plot, int index, int subKind)
    {
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry kind = FindSupplyKind(item.id);
            if (kind != null && HubCatalogue.Kind(kind) == 0 && HubCatalogue.SubKind(kind) == subKind)
            {
                QueueAction(new HubQueuedItemAction(HubCatalogue.Id(kind), index));
                return true;
            }
        }
        GameCanvas.ShowMessage(HubTexts.NoSupply);
        return false;
    }

    // The upgrade entry when the plot's class is below the one before it.
    Command UpgradeCommand(CommandList plot, int p)
    {
        CommandList prev = p >= 1 ? PlotAt(p - 1) : null;
        bool upgrade = (plot.number == 1 && p == 0) || (p > 0 && prev != null && plot.number < prev.number);
        return upgrade ? new HubCoinCommand(HubTexts.UpgradeCaption, 11) : null;
    }

    public void ShowNewContentMenu()
    {
        if (PlaceableStock.Size() == 0)
        {
            GameCanvas.ShowMessage(HubTexts.NoPlaceable);
            return;
        }
        if (ActionMode != -1)
            return;
        var list = new ListWrapper();
        try
        {
            int p = PlotIndexAt(TapTile);
            CommandList plot = PlotAt(p);
            for (int i = 0; i < PlaceableStock.Size(); i++)
            {
                var item = (TextEntry)PlaceableStock.ElementAt(i);
                if (CatalogueManagerB.FindByKey(item.id) != null)
                    list.AddElement(new HubStockKindCommand(CountedCaption(item), new HubPlaceItemAction(this, i, p), item));
            }
            Command upgrade = plot == null ? null : UpgradeCommand(plot, p);
            if (upgrade != null)
                list.AddElement(upgrade);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        ShowPopupList(list);
    }

    public void ShowPlotMenu(CommandList plot)
    {
        int p = PlotIndexAt(TapTile);
        Command upgrade = UpgradeCommand(plot, p);
        if (!plot.IsEmpty && plot.stage < 6 && plot.drawFlag)
            QueueAction(new HubBeginActionOne());
        if (plot.IsEmpty || plot.stage > 5)
        {
            var confirm = new HubConfirmPlotAction(this, plot);
            if (upgrade != null)
            {
                var pair = new ListWrapper();
                pair.AddElement(new HubFrameCommand(HubTexts.ClearCaption, confirm, 0));
                pair.AddElement(upgrade);
                ShowPopupList(pair);
                return;
            }
            QueueAction(confirm);
        }
        if (!plot.IsEmpty && plot.stage < 6 && IsPlotIndex(p) && SupplyStock.Size() > 0)
        {
            if (plot.careFlagA)
                QueueItemAction(plot, p, 7);
            if (plot.careFlagB)
                QueueItemAction(plot, p, 3);
        }
        if (ActionMode != -1)
            return;
        var list = new ListWrapper();
        list.AddElement(new HubFrameCommand(HubTexts.TendCaption, 1, 2));
        if (OwnHub)
            list.AddElement(new HubFrameCommand(HubTexts.ClearCaption, new HubConfirmPlotAction(this, plot), 1));
        if (upgrade != null)
            list.AddElement(upgrade);
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry kind = FindSupplyKind(item.id);
            if (kind == null || HubCatalogue.Kind(kind) != 0)
                continue;
            int sub = HubCatalogue.SubKind(kind);
            if ((sub != 3 && sub != 7) || (sub == 3 && plot.careFlagB) || (sub == 7 && plot.careFlagA))
                list.AddElement(new HubSupplyCommand(CountedCaption(item), 6, (sbyte)i, this, kind));
        }
        ShowPopupList(list);
    }

    public void ShowActorItemMenu()
    {
        AnimatedActor creature = SelectedCreature();
        FigureDef k = creature == null ? null : KindOf(creature);
        if (k == null || ActionMode != -1)
            return;
        int pen = HubCatalogue.PenClass(k);
        var list = new ListWrapper();
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry sk = FindSupplyKind(item.id);
            if (sk == null)
                continue;
            int t = HubCatalogue.Kind(sk);
            if (HubCatalogue.SubKind(sk) != 5 && t != 0 && (t == pen || t == 101 || (t == 100 && pen != 4)))
                list.AddElement(new HubSupplyCommand(CountedCaption(item), new HubFeedSelectedAction(sk, item), sk));
        }
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry sk = FindSupplyKind(item.id);
            if (sk == null || HubCatalogue.Kind(sk) != pen || HubCatalogue.SubKind(sk) != 5 || (pen != 4 && pen != 1))
                continue;
            int v = HubStock.Count(item) - FoodItems[pen == 4 ? 1 : 0].Size();
            list.AddElement(new HubSupplyCommand((item.firstText ?? "") + CountOpen + v.ToString(CultureInfo.InvariantCulture) +
                                                     CountClose,
                                                 new HubCreatureSupplyAction(k, item), sk));
        }
        if (OwnHub)
            list.AddElement(new HubImageCommand(HubTexts.SellCaption, 3, this));
        ShowPopupList(list);
    }

    public void ShowItemUseMenu()
    {
        var list = new ListWrapper();
        for (int i = 0; i < SupplyStock.Size(); i++)
        {
            var item = (TextEntry)SupplyStock.ElementAt(i);
            NoteEntry sk = FindSupplyKind(item.id);
            if (sk != null && HubCatalogue.SubKind(sk) == 5 && (HubCatalogue.Kind(sk) == 4 || HubCatalogue.Kind(sk) == 101))
                list.AddElement(new HubSupplyCommand(sk.text ?? "", new HubSupplyUseAction(this, item), sk));
        }
        ShowPopupList(list);
    }

    // Throws up to three food particles from the player into the pen.
    public void SpawnParticles(TextEntry item, int side)
    {
        ListWrapper list = FoodItems[side];
        int left = HubStock.Count(item) - list.Size();
        if (left < 1)
        {
            GameCanvas.ShowMessage(HubTexts.NoFood);
            return;
        }
        PlayerCharacter me = Me;
        int dir = me.Facing == Actor.FacingRight ? 1 : -1;
        NoteEntry kind = FindSupplyKind(item.id);
        int n = Math.Min(3, left);
        for (int i = 0; i < n; i++)
        {
            var mover = new StepMover();
            mover.x = me.X;
            mover.y = me.Y - 40;
            mover.tag = item.id;
            mover.paramC = mover.paramD = 2;
            mover.paramB = -(GameMath.Random(3) + 4);
            mover.paramA = dir * (GameMath.Random(3) + 2);
            mover.targetY = (short)(me.Y + 5 * GameMath.Random(4) - 20);
            int below = WorldController.TileAt(me.X, me.Y + 23);
            if (kind != null && HubCatalogue.Kind(kind) == 4 && below >= 0 && WorldController.GroundTiles != null &&
                below < WorldController.GroundTiles.Length && WorldController.GroundTiles[below] == 14)
            {
                mover.targetY = (short)(GameMath.Random(50) + 50);
                mover.paramA = dir * GameMath.Random(3);
            }
            mover.behaviour = new HubParticleBehaviour(mover);
            list.AddElement(mover);
            WorldController.MoverList.AddElement(new HubParticle(mover));
        }
    }

    public static void ShowAmountChange(int oldValue, int newValue, CommandList plot, MapObject other)
    {
        if (MapKind == VisitMapKind || oldValue == newValue)
            return;
        int diff = newValue - oldValue;
        string text = (diff > 0 ? HubTexts.PositiveSign : "") + diff.ToString(CultureInfo.InvariantCulture);
        int x, y;
        if (plot != null)
        {
            x = plot.cellX * Cell + Cell / 2;
            y = plot.cellY * Cell - Cell / 2;
        }
        else if (other != null)
        {
            x = other.x;
            y = other.y - 30;
        }
        else
            return;
        GameCanvas.AddOverlayEntryTimed(text, x, y, -1, 0, -1);
    }

    // A supply of the stock used on a target; true once sent.
    public static bool RequestUseSupply(short itemId, int target)
    {
        if (TextEntry.FindById(SupplyStock, itemId) == null)
            return false;
        FeatureServiceC.Request65(OwnerId, (sbyte)target, itemId);
        return true;
    }

    // The pet caught the visitor: the held-back collects are dropped.
    public static void DropPendingAndLeave()
    {
        HubScreen hub = GetInstance();
        hub.deferredCollects = null;
        hub.LeaveVisit();
    }

    public static void ReleaseImagesOnLeave() { ReleaseImages(); }

    public void LeaveVisit()
    {
        Visiting = VisitActionsAllowed = false;
        // Taken first: each held collect goes out once, even if leaving again.
        ListWrapper held = deferredCollects;
        deferredCollects = null;
        if (held != null)
            foreach (object each in held.ToArray())
                ((ActionCallback)each).Run();
        HubWanderer.SelectedPen = -1;
        HubPet.SelectedPen = -1;
        rightCommand = null;
        FeatureServiceD.Request50(25, 0);
    }
}
