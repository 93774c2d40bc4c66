// The hub's one-operation actions and its menu entries with icons, and the
// food particles thrown into a pen.

public class HubSupplyUseAction : ActionCallback
{
    readonly HubScreen hub;
    readonly TextEntry item;
    public HubSupplyUseAction(HubScreen hub, TextEntry item) { this.hub = hub; this.item = item; }
    public void Run() { hub.SpawnParticles(item, 1); }
}

public class HubPlaceItemAction : ActionCallback
{
    readonly HubScreen hub;
    public readonly int index, plot;
    public HubPlaceItemAction(HubScreen hub, int index, int plot) { this.hub = hub; this.index = index; this.plot = plot; }
    public void Run() { hub.UseInventoryItem(index, plot); }
}

public class HubBeginActionOne : ActionCallback
{
    public void Run() { HubScreen.GetInstance().BeginAction(1, HubScreen.ActionArg); }
}

public class HubConfirmPlotAction : ActionCallback
{
    readonly HubScreen hub;
    readonly CommandList plot;
    public HubConfirmPlotAction(HubScreen hub, CommandList plot) { this.hub = hub; this.plot = plot; }
    public void Run() { hub.ConfirmPlotAction(plot); }
}

public class HubCreatureSupplyAction : ActionCallback
{
    readonly FigureDef kind;
    readonly TextEntry item;
    public HubCreatureSupplyAction(FigureDef kind, TextEntry item) { this.kind = kind; this.item = item; }
    public void Run()
    {
        if (GameCanvas.world == null || GameCanvas.world.Selected == null)
            return;
        HubScreen.GetInstance().SpawnParticles(item, HubCatalogue.PenClass(kind) == 1 ? 0 : 1);
    }
}

// Feeding a creature: supplies of sub-kind 4 start the feeding action and
// pause the creature; every supply is reported to the server.
public class HubFeedCreatureAction : ActionCallback
{
    public const int FeedingSubKind = 4;
    readonly NoteEntry kind;
    readonly AnimatedActor creature;
    readonly short item;

    public HubFeedCreatureAction(NoteEntry kind, AnimatedActor creature, short item)
    {
        this.kind = kind;
        this.creature = creature;
        this.item = item;
    }

    public static void Feed(NoteEntry kind, AnimatedActor creature, short item)
    {
        if (creature == null)
            return;
        HubScreen hub = HubScreen.GetInstance();
        if (kind != null && HubCatalogue.SubKind(kind) == FeedingSubKind)
        {
            hub.BeginAction(4, item);
            hub.actionCreature = creature;
            creature.Paused = true;
            creature.PausedSince = (int)GameCanvas.CurrentTimeSeconds();
        }
        FeatureServiceC.Request65(HubScreen.OwnerId, (sbyte)creature.Id, item);
    }

    public virtual void Run() { Feed(kind, creature, item); }
}

public class HubFeedSelectedAction : ActionCallback
{
    readonly NoteEntry kind;
    readonly TextEntry item;
    public HubFeedSelectedAction(NoteEntry kind, TextEntry item) { this.kind = kind; this.item = item; }
    public void Run()
    {
        var selected = GameCanvas.world == null ? null : GameCanvas.world.Selected as AnimatedActor;
        if (selected != null)
            HubFeedCreatureAction.Feed(kind, selected, item.id);
    }
}

public class HubEndActionAction : ActionCallback
{
    readonly HubScreen hub;
    public HubEndActionAction(HubScreen hub) { this.hub = hub; }
    public void Run()
    {
        hub.BeginAction(0, -1);
        GameCanvas.EndWaiting();
    }
}

public class HubQueuedItemAction : ActionCallback
{
    public readonly short id;
    public readonly int target;
    public HubQueuedItemAction(short id, int target) { this.id = id; this.target = target; }
    public void Run()
    {
        HubScreen.GetInstance().BeginAction(3, id);
        FeatureServiceC.Request65(HubScreen.OwnerId, (sbyte)target, id);
    }
}

public class HubUseQueuedItemAction : ActionCallback
{
    readonly MapPoint entry;
    public HubUseQueuedItemAction(MapPoint entry) { this.entry = entry; }
    public void Run()
    {
        HubScreen hub = HubScreen.GetInstance();
        hub.UseInventoryItem(HubScreen.QueuedPlot, entry.z);
        hub.WalkToQueuedPlot();
    }
}

public class HubTapPlotAction : ActionCallback
{
    readonly CommandList plot;
    public HubTapPlotAction(CommandList plot) { this.plot = plot; }
    public void Run()
    {
        if (GameSetup.player != null)
            GameSetup.player.State = Actor.StateIdle;
        int cell = WorldController.TileSize;
        HubScreen.TapTile = new MapPoint(plot.x / cell, plot.y / cell);
        HubScreen.GetInstance().ConfirmPlotAction(plot);
    }
}

// The care tour's offers for a creature, one per need: the first supply of
// the stock that serves it is used on the creature.
public static class HubTargetSupply
{
    public const short ItemFor120 = 120, ItemFor121 = 121;
    public const int FoodSubKind = 5, TonicSubKind = 6;

    // The first held supply whose kind passes the test, and that kind.
    public static TextEntry First(System.Func<NoteEntry, bool> test, out NoteEntry kind)
    {
        for (int i = 0; i < HubScreen.SupplyStock.Size(); i++)
        {
            var item = (TextEntry)HubScreen.SupplyStock.ElementAt(i);
            kind = HubScreen.FindSupplyKind(item.id);
            if (kind != null && test(kind))
                return item;
        }
        kind = null;
        return null;
    }

    // The care action for need 0 (second mark), 1 (first mark), 2 (waits
    // for a supply) or 3 (low gauge).
    public static ActionCallback ForNeed(int need, AnimatedActor creature)
    {
        switch (need)
        {
        case 0: return new UseItem120Action(creature);
        case 1: return new UseItem121Action(creature);
        case 2: return new FeedTargetAction(creature);
        default: return new UseKind6OnTargetAction(creature);
        }
    }

    // Supply 120 or 121 queued for the creature.
    public static void QueueItem(AnimatedActor target, short itemKind)
    {
        NoteEntry kind;
        TextEntry item = First(k => HubCatalogue.Id(k) == itemKind, out kind);
        if (item == null)
        {
            GameCanvas.ShowMessage(HubTexts.NoSupply);
            return;
        }
        HubScreen.GetInstance().QueueTriple(HubCatalogue.Id(kind), target.Id, item.id);
    }
}

public class UseItem120Action : ActionCallback
{
    public readonly AnimatedActor target;
    public UseItem120Action(AnimatedActor target) { this.target = target; }
    public void Run() { HubTargetSupply.QueueItem(target, HubTargetSupply.ItemFor120); }
}

public class UseItem121Action : ActionCallback
{
    public readonly AnimatedActor target;
    public UseItem121Action(AnimatedActor target) { this.target = target; }
    public void Run() { HubTargetSupply.QueueItem(target, HubTargetSupply.ItemFor121); }
}

// Food for a creature of pen class 1 or 4: every held food of its class
// (with some left) is used on it, then the tour goes on.
public class FeedTargetAction : ActionCallback
{
    public readonly AnimatedActor target;
    public FeedTargetAction(AnimatedActor target) { this.target = target; }
    public void Run()
    {
        HubScreen hub = HubScreen.GetInstance();
        FigureDef own = CatalogueManagerB.FindById(target.KindId);
        int pen = own == null ? 0 : HubCatalogue.PenClass(own);
        bool fed = false;
        for (int i = 0; (pen == 1 || pen == 4) && i < HubScreen.SupplyStock.Size(); i++)
        {
            var item = (TextEntry)HubScreen.SupplyStock.ElementAt(i);
            NoteEntry kind = HubScreen.FindSupplyKind(item.id);
            if (kind == null || HubCatalogue.Kind(kind) != pen || HubCatalogue.SubKind(kind) != HubTargetSupply.FoodSubKind ||
                HubStock.Count(item) <= 0)
                continue;
            target.NeedsCare = false;
            HubScreen.RequestUseSupply(HubCatalogue.Id(kind), target.Id);
            fed = true;
        }
        if (fed)
            hub.OnSecondaryCommandId(10);
        else
            GameCanvas.ShowMessage(HubTexts.NoSupply);
    }
}

// A tonic (supply of sub-kind 6) for a creature whose gauge is low.
public class UseKind6OnTargetAction : ActionCallback
{
    public readonly AnimatedActor target;
    public UseKind6OnTargetAction(AnimatedActor target) { this.target = target; }
    public void Run()
    {
        NoteEntry kind;
        TextEntry item = HubTargetSupply.First(k => HubCatalogue.SubKind(k) == HubTargetSupply.TonicSubKind, out kind);
        if (item == null)
        {
            GameCanvas.ShowMessage(HubTexts.NoSupply);
            return;
        }
        FeatureServiceC.Request65(HubScreen.OwnerId, (sbyte)target.Id, item.id);
        HubScreen.GetInstance().OnSecondaryCommandId(10);
    }
}

public class HubSupplyCommand : Command
{
    public readonly NoteEntry kind;
    public HubSupplyCommand(string caption, ActionCallback action, NoteEntry kind) : base(caption, action) { this.kind = kind; }
    public HubSupplyCommand(string caption, sbyte id, sbyte subId, ViewRoot listener, NoteEntry kind)
        : base(caption, id, subId, listener)
    {
        this.kind = kind;
    }
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        if (kind != null)
            CatalogueManagerB.DrawIcon(g, kind.secondNumber, x, y, 3);
    }
}

public class HubCoinCommand : Command
{
    public const short CoinIcon = 65;
    public HubCoinCommand(string caption, sbyte id) : base(caption, id) {}
    public override void DrawIcon(Graphics2D g, int x, int y) { CatalogueManagerB.DrawIcon(g, CoinIcon, x, y, 3); }
}

public class HubStockKindCommand : Command
{
    public readonly TextEntry item;
    public HubStockKindCommand(string caption, ActionCallback action, TextEntry item) : base(caption, action) { this.item = item; }
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        KeyedItem crop = CatalogueManagerB.FindByKey(item.id);
        if (crop != null)
            HubCatalogue.DrawCropFrame(g, crop, 7, x, y, 3);
    }
}

public class HubFrameCommand : Command
{
    public readonly int frame;
    public HubFrameCommand(string caption, ActionCallback action, int frame) : base(caption, action) { this.frame = frame; }
    public HubFrameCommand(string caption, sbyte id, int frame) : base(caption, id) { this.frame = frame; }
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        if (HubScreen.Sheet24x24 != null)
            HubScreen.Sheet24x24.DrawFrame(frame, x, y, 0, 3, g);
    }
}

public class HubImageCommand : Command
{
    public HubImageCommand(string caption, sbyte id, ViewRoot listener) : base(caption, id, listener) {}
    public override void DrawIcon(Graphics2D g, int x, int y)
    {
        if (HubScreen.HubImageB != null)
            g.DrawImage(HubScreen.HubImageB, x, y, 3);
    }
}

// A food particle: flies until it reaches its floor, then rests.
public class HubParticleBehaviour : EffectBehaviour
{
    public const int Colour = 0x5A5B06;
    public readonly StepMover mover;
    public HubParticleBehaviour(StepMover mover) { this.mover = mover; }

    public void Paint(object graphics, int x, int y)
    {
        var g = (Graphics2D)graphics;
        int s = ViewRoot.Scale;
        g.SetColor(Colour);
        g.FillRect(mover.x * s, mover.y * s, mover.paramC * s, mover.paramD * s);
    }

    public void Tick()
    {
        if (mover.y < mover.targetY)
        {
            mover.x += mover.paramA;
            mover.y += mover.paramB;
            mover.paramB += 1;
        }
        else
        {
            mover.paramA = 0;
            mover.paramB = 0;
        }
    }
}

// A food particle on the map: the world steps and draws it with the others.
public class HubParticle : MapObject
{
    public readonly StepMover mover;
    public HubParticle(StepMover mover)
    {
        this.mover = mover;
        kind = KindUntargetable;
    }
    public override void Update()
    {
        mover.behaviour.Tick();
        x = mover.x;
        y = mover.y;
    }
    public override void Paint(Graphics2D g) { mover.behaviour.Paint(g, 0, 0); }
}
