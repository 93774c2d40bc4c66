// The hub feature's handler (commands 51 to 94): the second catalogue's
// replies, the hub's data and events, offers answered in a popup, and the
// local player's counters. Every message is read whole before anything
// changes; one that does not fit its layout is logged and changes nothing.
using System;
using System.Globalization;

public class HubHandler : FeatureHandler
{
    static HubHandler singleton;
    // Set once a command-94 result was taken; later 94s are ignored.
    public int resultTaken;

    public static HubHandler GetInstance() { return singleton ?? (singleton = new HubHandler()); }

    public static void Install()
    {
        MessageDispatcher.GetInstance().featureHandler = GetInstance();
    }

    static PlayerCharacter Player { get { return GameSetup.player; } }
    static HubScreen Hub { get { return HubScreen.GetInstance(); } }

    // The world's current scene, -1 without a world.
    static int Scene()
    {
        return GameCanvas.world != null ? WorldController.CurrentMapId : -1;
    }

    static bool InHubScene()
    {
        int scene = Scene();
        return scene == 24 || scene == 53;
    }

    public void Handle(Message message)
    {
        try
        {
            var r = new PayloadReader(message.reader);
            switch (message.command)
            {
            case 51: Catalogue(r); break;
            case 54:
            {
                short id = r.Short(), version = r.Short();
                CatalogueManagerB.OnImage(id, version, r.Blob((ushort)r.Short()));
                break;
            }
            case 55: CatalogueManagerB.OnImageFrames(r.Rest()); break;
            case 56: CatalogueManagerB.OnTables(r.Rest()); break;
            case 60: HubData(r); break;
            case 61: ReadHub(r); break;
            case 62:
            {
                short id = r.Short();
                sbyte value = r.Byte();
                EntryEvent(r, id, value);
                break;
            }
            case 71:
            {
                sbyte id = r.Byte();
                int value = r.Int();
                EntryEvent(r, id, value);
                break;
            }
            case 63:
            {
                int a = r.Int(), b = r.Int();
                Hub.OnStockSold(a, b, r.Short());
                break;
            }
            case 64:
            {
                int a = r.Int();
                sbyte b = r.Byte();
                Hub.OnPlotPlanted(a, b, r.Byte());
                break;
            }
            case 65: EntryUsed(r); break;
            case 66:
            {
                sbyte a = r.Byte();
                Hub.OnPlotHarvested(a, r.Short());
                break;
            }
            case 67: Hub.ShowVisitNotice(r.Int()); break;
            case 69: Hub.ShowNewPlotChoice(r.Text()); break;
            case 70:
            {
                int a = r.Int(), b = r.Int();
                sbyte c = r.Byte();
                string text = r.Text();
                int d = r.Int(), e = r.Int(), f = r.Int();
                Hub.OnOwnerNotice(a, b, c, text, d, e, f);
                break;
            }
            case 72:
            {
                sbyte a = r.Byte();
                Hub.ShowServerConfirm(a, r.Text());
                break;
            }
            case 73:
            {
                int a = r.Int();
                sbyte b = r.Byte();
                Hub.OnCreatureRemoved(a, b, r.Int());
                break;
            }
            case 74:
            {
                sbyte a = r.Byte();
                Hub.OnCreatureProduce(a, r.Short());
                break;
            }
            case 75:
            {
                int money = r.Int(), value = r.Int();
                string text = r.Text();
                Player.SetMainAmount(money);
                if (Player.Kind == 1)
                    Player.hubValue = value;
                GameCanvas.ShowMessage(text);
                break;
            }
            case 76: MessageDispatcher.ReadObjectMove(message); break;
            case 77: MessageDispatcher.ReadObjectSpeech(message); break;
            case 78: CommandChanged(r); break;
            case 79: FigureChanged(r); break;
            case 80:
            case 81: Offer(r, message.command); break;
            case 84:
            case 86:
            case 93: Purchase(r, message.command); break;
            case 90: Choice(r, 90); break;
            case 94:
                if (resultTaken == 0)
                    Choice(r, 94);
                break;
            case 82: CachedImageReply(r); break;
            case 83:
                if (r.Bool())
                {
                    HubScreen.listPanelValue = r.Short();
                    if (HubScreen.currentRecord != null)
                        HubScreen.currentRecord.firstValue += 1;
                }
                break;
            case 85:
            {
                short a = r.Short();
                Hub.OnPetFind(a, r.Short());
                break;
            }
            case 91: Pending(r); break;
            case 92: Collected(); break;
            }
        }
        catch (BadPayloadException e)
        {
            RuntimeUtil.LogDroppedMessage("HubHandler", message.command, e.Message);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    static void Catalogue(PayloadReader r)
    {
        sbyte n = r.Byte();
        int count = r.Count(n, 4);
        var ids = new short[count];
        var versions = new short[count];
        for (int i = 0; i < count; i++)
        {
            ids[i] = r.Short();
            versions[i] = r.Short();
        }
        int frames = r.Int(), tables = r.Int();
        CatalogueManagerB.Synchronise((sbyte)count, ids, versions, frames, tables);
    }

    // A run of hub entries: a byte count, then per entry an id and a value
    // of the given widths.
    static ListWrapper Run(PayloadReader r, bool shortId, bool intValue)
    {
        int n = r.Count(r.Byte(), (shortId ? 2 : 1) + (intValue ? 4 : 2));
        var list = new ListWrapper();
        for (int i = 0; i < n; i++)
        {
            short id = shortId ? r.Short() : r.Byte();
            int value = intValue ? r.Int() : r.Short();
            list.AddElement(new TextEntry(id, value));
        }
        return list;
    }

    static void HubData(PayloadReader r)
    {
        ListWrapper list1 = Run(r, false, false);
        ListWrapper list3 = Run(r, false, false);
        int money = r.Int();
        sbyte level = r.Byte(), rank = r.Byte();
        ListWrapper list4 = Run(r, true, false);
        ListWrapper list5 = Run(r, true, false);
        sbyte b = r.Byte();
        int i = r.Int();
        bool f = r.Bool();
        short secondLevel = r.Short();
        sbyte secondRank = r.Byte();
        ListWrapper runE = Run(r, true, true);
        ListWrapper runF = Run(r, true, true);

        var list2 = new ListWrapper();
        for (int k = 0; k < list1.Size(); k++)
            if (((TextEntry)list1.ElementAt(k)).id > 100)
                list2.AddElement(list1.ElementAt(k));
        Player.Amounts[1] = money;
        Player.hubLevel = level;
        Player.hubRank = rank;
        // The wider second level and the runs E and F replace the first forms.
        Player.hubLevel = secondLevel;
        Player.hubRank = secondRank;
        list3 = runE;
        list5 = runF;
        Hub.SetStockLists(list1, list3, list2, list4, list5, b, i, f);
        int scene = Scene();
        if (CatalogueManagerB.pendingValue == 0 && scene != 24 && scene != 53 && scene != 25)
        {
            CatalogueManagerB.SaveVersions();
            FeatureServiceD.Request50(25, 0);
            HubScreen.ClearVisitFlags();
            Hub.RequestHub(Player.id, false);
        }
    }

    static void EntryEvent(PayloadReader r, short id, int value)
    {
        int a = r.Int();
        sbyte b = r.Byte();
        int c = r.Int(), d = r.Int(), e = r.Int();
        Hub.AddToStock(new TextEntry(id, value), c, d, e);
    }

    static void EntryUsed(PayloadReader r)
    {
        r.Byte();
        short id = r.Short();
        if (HubScreen.FindSupplyKind(id) == null)
            return;
        TextEntry entry = TextEntry.FindById(HubScreen.firstEntries, id);
        if (entry == null)
            return;
        HubStock.Take(HubScreen.firstEntries, entry, 1);
    }

    // ---- command records and figures ----

    public struct CommandBlock
    {
        public short amount;
        public sbyte level, secondLevel;
        public bool flagA, flagB, flagC;
    }

    // A creature's state on the wire: seconds in its stage, care gauge,
    // products waiting, one byte not used here, whether it waits for a
    // supply, and its two care needs.
    public struct FigureBlock
    {
        public int stageSeconds;
        public sbyte careGauge, productsWaiting, unused;
        public bool needsCare, firstNeed, secondNeed;
    }

    public static CommandBlock ReadCommand(PayloadReader r)
    {
        var block = new CommandBlock();
        block.amount = r.Short();
        block.level = r.Byte();
        block.secondLevel = r.Byte();
        block.flagA = r.Bool();
        block.flagB = r.Bool();
        block.flagC = r.Bool();
        return block;
    }

    // A plot's growth time, growth bar, mark and three flags (tending, the
    // two care needs).
    public static void ApplyCommand(CommandList record, CommandBlock block)
    {
        HubScreen.ShowAmountChange(record.elapsed, block.amount, record, null);
        HubScreen.ShowAmountChange(record.growthPercent, block.level, record, null);
        StoreCommand(record, block);
    }

    // A plot read with its whole hub is new: it has no earlier value to
    // differ from and no place on the map yet, so nothing floats up.
    public static void StoreCommand(CommandList record, CommandBlock block)
    {
        record.elapsed = block.amount;
        record.elapsedTicks = block.amount * 60L;
        record.growthPercent = block.level;
        record.mark = block.secondLevel;
        record.drawFlag = block.flagA;
        record.careFlagA = block.flagB;
        record.careFlagB = block.flagC;
    }

    public static FigureBlock ReadFigure(PayloadReader r)
    {
        var block = new FigureBlock();
        block.stageSeconds = r.Int();
        block.careGauge = r.Byte();
        block.productsWaiting = r.Byte();
        block.unused = r.Byte();
        block.needsCare = r.Bool();
        block.firstNeed = r.Bool();
        block.secondNeed = r.Bool();
        return block;
    }

    public static void ApplyFigure(AnimatedActor creature, FigureBlock block)
    {
        HubScreen.ShowAmountChange(creature.CareGauge, block.careGauge, null, creature);
        StoreFigure(creature, block);
    }

    // A creature made from its hub's message is new, as a new plot is.
    public static void StoreFigure(AnimatedActor creature, FigureBlock block)
    {
        creature.StageSeconds = block.stageSeconds;
        creature.CareGauge = block.careGauge;
        creature.ProductsWaiting = block.productsWaiting;
        creature.NeedsCare = block.needsCare;
        creature.Indicators[0] = block.firstNeed;
        creature.Indicators[1] = block.secondNeed;
    }

    static void CommandChanged(PayloadReader r)
    {
        if (!InHubScene())
            return;
        sbyte index = r.Byte(), id = r.Byte();
        CommandBlock block = ReadCommand(r);
        if (index < 0 || index >= HubScreen.Plots.Size())
            throw new BadPayloadException("hub command " + index + " is not in the command list.");
        var record = (CommandList)HubScreen.Plots.ElementAt(index);
        record.kindKey = id;
        ApplyCommand(record, block);
        Hub.RefreshPlot(index);
    }

    static void FigureChanged(PayloadReader r)
    {
        if (!InHubScene())
            return;
        sbyte a = r.Byte(), b = r.Byte();
        FigureBlock block = ReadFigure(r);
        AnimatedActor creature = HubScreen.FindCreature(a);
        if (creature == null)
            return;
        creature.KindId = b;
        ApplyFigure(creature, block);
        HubScreen.PrepareCreatures();
    }

    // The hub layout of command 61, read whole, then applied.
    static void ReadHub(PayloadReader r)
    {
        int owner = r.Int();
        var ids = new sbyte[0];
        var commands = new CommandBlock[0];
        var kinds = new sbyte[0];
        var figures = new FigureBlock[0];
        if (owner != -1)
        {
            int count = r.Count(r.Byte(), 1);
            ids = new sbyte[count];
            commands = new CommandBlock[count];
            for (int i = 0; i < count; i++)
            {
                ids[i] = r.Byte();
                if (ids[i] != -1)
                    commands[i] = ReadCommand(r);
            }
            int n = r.Count(r.Byte(), 1);
            kinds = new sbyte[n];
            figures = new FigureBlock[n];
            for (int i = 0; i < n; i++)
            {
                kinds[i] = r.Byte();
                // A figure block follows every kind but -1, whether or not
                // the figure can be made here.
                if (kinds[i] != -1)
                    figures[i] = ReadFigure(r);
            }
        }
        sbyte h = r.Byte(), g = r.Byte();
        var shorts = new short[7];
        for (int i = 0; i < shorts.Length; i++)
            shorts[i] = r.Short();
        sbyte[] lastBytes = r.Blob(ids.Length);
        short pending = 0, duration = 0;
        if (r.More)
        {
            pending = r.Short();
            duration = r.Short();
        }

        var commandList = new ListWrapper();
        for (int i = 0; i < ids.Length; i++)
        {
            var record = new CommandList();
            record.kindKey = ids[i];
            if (ids[i] != -1)
                StoreCommand(record, commands[i]);
            record.number = lastBytes[i];
            commandList.AddElement(record);
        }
        var figureList = new ListWrapper();
        if (owner != -1)
        {
            int scene = Scene();
            int n = kinds.Length;
            if (scene != 24 || owner != Player.id)
            {
                HubScreen.visitA = HubScreen.visitB = 0;
                HubScreen.visitValue = 0;
                HubScreen.Creatures.RemoveAllElements();
            }
            bool reuse = scene == 24 && n > 0 && HubScreen.Creatures.Size() == n;
            for (int i = 0; i < n; i++)
            {
                AnimatedActor creature = null;
                if (reuse)
                    creature = HubScreen.FindCreature(i);
                else if (kinds[i] != -1)
                    creature = MakeCreature(i, kinds[i]);
                if (kinds[i] == -1 || creature == null)
                    continue;
                creature.KindId = kinds[i];
                if (reuse)
                    ApplyFigure(creature, figures[i]);
                else
                    StoreFigure(creature, figures[i]);
                figureList.AddElement(creature);
            }
        }
        var current = new CommandList { kindByte = 8 };
        current.firstValue = shorts[0];
        HubScreen.layoutValue = shorts[1];
        current.secondValue = shorts[2];
        current.thirdValue = shorts[3];
        current.fourthValue = shorts[5];
        current.duration = shorts[6] * 60;
        current.startTime = GameCanvas.CurrentTimeMillis();
        HubScreen.currentRecord = current;
        Hub.Open(owner, commandList, figureList, h, g, pending, duration * 60);
    }

    // The creature kind's pen class picks the creature's class; a kind of
    // another pen class makes no creature.
    public static AnimatedActor MakeCreature(int index, sbyte kind)
    {
        FigureDef definition = CatalogueManagerB.FindById(kind);
        switch (definition == null ? 0 : HubCatalogue.PenClass(definition))
        {
        case 1: return new HubVisitor(index, kind, 0);
        case 2: return new HubWanderer(index, kind);
        case 3: return new HubPet(index, kind);
        case 4: return new HubSpecialFigure(index, kind, 0);
        default: return null;
        }
    }

    // ---- offers, purchases and choices ----

    static void Offer(PayloadReader r, int command)
    {
        sbyte status = r.Byte();
        string question = null;
        if (status == 0)
        {
            question = r.Text();
        }
        else
        {
            r.Byte();
            r.Int();
        }
        int a = r.Int(), c = r.Int(), d = r.Int();
        if (status == 0)
        {
            ActionCallback first = command == 80 ? (ActionCallback)new OfferChoiceActionA(0) : new OfferChoiceActionB(0);
            ActionCallback second = command == 80 ? (ActionCallback)new OfferChoiceActionA(1) : new OfferChoiceActionB(1);
            GameCanvas.popup.ShowThree(question, new Command(TextTables.offerAcceptCaption, first),
                                       new Command(TextTables.offerDeclineCaption, second), GameCanvas.cancelCommand);
        }
        else
        {
            GameCanvas.busyState = 1;
            Hub.RequestHub(Player.id, true);
            HubScreen.offerDone = 1;
        }
        Player.RefreshAmounts(a, c, d);
    }

    static void Purchase(PayloadReader r, int command)
    {
        sbyte status = r.Byte();
        if (status == 0)
        {
            string question = r.Text();
            GameCanvas.ShowConfirmWithIdListener(question, (sbyte)(command == 84 ? 7 : command == 86 ? 8 : 11), Hub);
            return;
        }
        CommandList record = HubScreen.currentRecord;
        if (command == 84)
        {
            int cost = r.Int();
            short minutes = r.Short();
            Player.Amounts[1] -= cost;
            if (record != null)
            {
                record.duration = minutes * 60;
                record.startTime = GameCanvas.CurrentTimeMillis();
            }
            GameCanvas.AddOverlayEntry(-cost, Player.x, Player.y, -1, -1);
            return;
        }
        r.Int();
        short v = command == 86 ? r.Short() : (short)0;
        int a = r.Int(), b = r.Int();
        if (command == 86)
        {
            HubScreen.listPanelValue = v;
            if (record != null)
            {
                record.duration = 0;
                record.firstValue += 1;
            }
        }
        else
        {
            HubScreen.MachineSeconds = 0;
        }
        Player.RefreshAmounts(Player.Amounts[0], a, b);
    }

    void Choice(PayloadReader r, int command)
    {
        sbyte status = r.Byte();
        if (status == 0)
        {
            string question = r.Text();
            sbyte first = (sbyte)(command == 90 ? 9 : 13);
            GameCanvas.popup.ShowThree(question, new Command(TextTables.offerAcceptCaption, first, Hub),
                                       new Command(TextTables.offerDeclineCaption, (sbyte)(first + 1), Hub),
                                       GameCanvas.cancelCommand);
            return;
        }
        if (command == 90)
        {
            r.Byte();
            r.Int();
            sbyte index = r.Byte();
            string text = r.Text();
            int a = r.Int(), b = r.Int();
            if (index < 0 || index >= HubScreen.Plots.Size())
                throw new BadPayloadException("hub command " + index + " is not in the command list.");
            GameCanvas.ShowMessage(text);
            ((CommandList)HubScreen.Plots.ElementAt(index)).number += 1;
            Player.RefreshAmounts(Player.Amounts[0], a, b);
        }
        else
        {
            sbyte kind = r.Byte();
            int cost = r.Int();
            int value = r.Int();
            string text = r.Text();
            Player.Amounts[kind == 1 ? 1 : 2] -= cost;
            HubScreen.resultValue = value;
            GameCanvas.ShowMessage(text);
        }
        Hub.Open(HubScreen.OwnerId, HubScreen.Plots, HubScreen.Creatures, HubScreen.PenCount1, HubScreen.PenCount2,
                    HubScreen.MachineJob, HubScreen.MachineSeconds);
        if (command == 94)
            resultTaken = 1;
    }

    // ---- images and the pending item ----

    // Server images are untrusted: one that does not decode is not stored.
    static void CachedImageReply(PayloadReader r)
    {
        short id = r.Short();
        sbyte[] bytes = r.Blob(r.Short());
        GameImage image = GameImage.CreateFromEncoded(ArrayUtil.CopyBytes(bytes));
        if (image == null)
        {
            RuntimeUtil.Log("HubHandler: hub image " + id + " is not a valid PNG or JPEG and is not kept.");
            return;
        }
        CatalogueManagerB.imageCache.Put(id.ToString(CultureInfo.InvariantCulture), new CachedImage(image));
    }

    static void Pending(PayloadReader r)
    {
        short a = r.Short();
        if (a == -1)
        {
            HubScreen.MachineJob = 0;
        }
        else
        {
            short b = r.Short();
            HubScreen.MachineJob = a;
            HubScreen.MachineSeconds = b * 60;
            HubScreen.MachineStamp = (int)(GameCanvas.CurrentTimeMillis() / 1000);
        }
        GameCanvas.EndWaiting();
    }

    static void Collected()
    {
        SeriesEntry series = CatalogueManagerB.FindInListById(HubScreen.MachineJob);
        if (series == null)
            throw new InvalidOperationException("the hub's pending item " + HubScreen.MachineJob +
                                                " is not in the catalogue.");
        short item = series.firstNumber;
        NoteEntry note = HubScreen.FindSupplyKind(item);
        TextEntry entry = HubScreen.FindProduce(item);
        if (entry != null)
            entry.values[0] += 1;
        else
            HubScreen.secondEntries.AddElement(new TextEntry(item, 1));
        GameCanvas.AddOverlayEntryWithExtras(1, HubScreen.dropX, HubScreen.dropY, -1, -1,
                                             note != null ? note.secondNumber : -1, -1);
        HubScreen.MachineJob = 0;
    }
}

// The two commands of an offer popup: answer with the choice.
public class OfferChoiceActionA : ActionCallback
{
    public int choice;
    public OfferChoiceActionA(int choice) { this.choice = choice; }
    public void Run() { FeatureServiceC.RequestOfferAnswerA(1, choice); }
}

public class OfferChoiceActionB : ActionCallback
{
    public int choice;
    public OfferChoiceActionB(int choice) { this.choice = choice; }
    public void Run() { FeatureServiceC.RequestOfferAnswerB(1, choice); }
}
