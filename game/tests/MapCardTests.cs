// The map screen's shops, the player card, the chat lines, the encounters
// and the two-participant scene on the real engine.
using System;
using System.Linq;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class MapCardTests : GameFixture
{
    [SetUp]
    public void MakeWorld()
    {
        GameCanvas.popup = new PopupView();
        MapScreen.ResetStatics();
        ListScreen.ResetStatics();
        WorldController.ObjectList = new ListWrapper();
        WorldController.CurrentMapId = 3;
        GameSetup.player = Player(5, "me");
        GameCanvas.currentScreen = MapScreen.GetInstance();
        ServerConnection.sender.Clear();
    }

    [TearDown]
    public void DropCatalogue()
    {
        CatalogueManagerA.templates = null;
        MapScreen.selectedPlayer = null;
    }

    static PlayerCharacter Player(int id, string name) { return MapPlayers.Place(id, name); }

    static ObjectTemplate Item(short id, sbyte kind, sbyte category, int price)
    {
        var t = new SimpleTemplate { id = id, firstAttribute = kind, group = category, name = "item " + id };
        t.values[0] = price;
        return t;
    }

    [Test]
    public void ShopsShowTheirListsOnlyWhereThereIsSomethingToShow()
    {
        CatalogueManagerA.templates = new[] { Item(0, 20, 4, 0), Item(1, 10, 4, 5), Item(2, 5, 9, 5), Item(3, 20, 4, 8) };
        MapScreen map = MapScreen.GetInstance();

        // Buying for another player needs one selected.
        map.ShowShop(0, 26, "Gifts", new short[] { 1 }, 3, null);
        Assert.AreSame(map, GameCanvas.currentScreen);

        // Without ids: the priced records of the category, in order.
        GameCanvas.ShowWaitingDefault();
        map.ShowShop(0, 4, "Shop", null, -1, null);
        Assert.IsFalse(GameCanvas.popup.waiting);
        ListScreen list = ListScreen.Existing();
        Assert.AreSame(list, GameCanvas.currentScreen);
        CollectionAssert.AreEqual(new short[] { 1, 3 },
                                  list.TabEntries[0].ToArray().Select(e => ((EntryListItem)e).Entry.id));

        // A second shop while the list is up is ignored.
        map.ShowShop(0, 9, "Other", null, -1, null);
        Assert.AreEqual(2, list.TabEntries[0].Size());

        // A category with nothing priced shows no list, and the waiting still ends.
        GameCanvas.currentScreen = map;
        GameCanvas.ShowWaitingDefault();
        map.ShowShop(0, 7, "Empty", null, -1, null);
        Assert.AreSame(map, GameCanvas.currentScreen);
        Assert.IsFalse(GameCanvas.popup.waiting);

        // For another player without any record: only the other tab, with
        // the extra entries after the shop's own.
        MapScreen.selectedPlayer = Player(9, "bo");
        MapScreen.shopTabEntries = new ListWrapper();
        MapScreen.shopTabEntries.AddElement(new ExtraEntry { text = "Wave", id = 31, a = 2, b = 40, c = 1 });
        map.ShowShop(0, 26, "Gifts", new short[] { 2 }, 3, null);
        CollectionAssert.AreEqual(new sbyte[] { 2, 5 }, MapScreen.shownShopTabs);
        var amount = (AmountListItem)list.TabEntries[1].ElementAt(0);
        Assert.AreEqual(31, ((InteractionAction)amount.action).code);
        ListScreen.CurrentTab = 1;
        ListScreen.SelectedIndex = 0;
        ListScreen.DetailDirty = true;
        amount.Hook();
        CollectionAssert.AreEqual(new[] { "Wave", "Amount: 40 gems" },
                                  ListScreen.DetailLines.ToArray().Select(l => ((MarqueeText)l).Text));
    }

    [Test]
    public void ShopEntriesBuyForTheTargetOrAskTheServersQuestion()
    {
        CatalogueManagerA.templates = new[] { Item(0, 20, 4, 0), Item(1, 10, 4, 5) };
        ObjectTemplate entry = CatalogueManagerA.templates[1];
        MapScreen.selectedPlayer = Player(9, "bo");
        var rows = new[] {
            Tuple.Create(new EntryChoiceAction(entry, "Sure?", 1, 3, 26, 0), "58:00000009000101"),
            Tuple.Create(new EntryChoiceAction(entry, "Sure?", 1, 7, 12, 4), "-78:000000070C0004"),
            // Kinds 17 and 18 always go to the purchase choice.
            Tuple.Create(new EntryChoiceAction(entry, "Sure?", 1, 7, 17, 4), "-24:000101"),
        };
        foreach (var row in rows)
        {
            ServerConnection.sender.Clear();
            row.Item1.Run();
            GameCanvas.popup.leftCommand.action.Run();
            CollectionAssert.AreEqual(new[] { row.Item2 }, Wire.Sent(), row.Item2);
        }
    }

    [Test]
    public void ThePricedListFiltersByLinkPriceGenderAndCategory()
    {
        var figureForBoth = new FigureTemplate { id = 1, firstAttribute = 10, group = 1, figureAttribute = 0 };
        figureForBoth.values[0] = 5;
        var figureForOthers = new FigureTemplate { id = 2, firstAttribute = 20, group = 6, figureAttribute = 2 };
        figureForOthers.values[1] = 5;
        var variantOfOthers = new VariantTemplate { id = 3, kind = 2, firstAttribute = 20, group = 6 };
        variantOfOthers.values[0] = 5;
        var variantOfBoth = new VariantTemplate { id = 4, kind = 1, firstAttribute = 20, group = 1 };
        variantOfBoth.values[0] = 5;
        var unpriced = new FigureTemplate { id = 5, firstAttribute = 10, group = 1 };
        var simple = Item(6, 10, 1, 5);
        var wrongCategory = new FigureTemplate { id = 7, firstAttribute = 10, group = 3 };
        wrongCategory.values[0] = 5;
        var otherKind = new FigureTemplate { id = 8, firstAttribute = 60, group = 1 };
        otherKind.values[0] = 5;
        CatalogueManagerA.templates = new ObjectTemplate[] { null, figureForBoth, figureForOthers, variantOfOthers,
                                                             variantOfBoth, unpriced, simple, wrongCategory, otherKind };
        GameSetup.player.Gender = 1;
        MapScreen.pendingShopKind = 6;
        MapScreen.GetInstance().ShowPricedList(GameSetup.player, 0);
        ListScreen list = ListScreen.Existing();
        CollectionAssert.AreEqual(new short[] { 1 }, list.TabEntries[0].ToArray().Select(e => ((PricedListItem)e).entry.id));
        CollectionAssert.AreEqual(new short[] { 4 }, list.TabEntries[1].ToArray().Select(e => ((PricedListItem)e).entry.id));

        GameSetup.player.Gender = 2;
        MapScreen.GetInstance().ShowPricedList(GameSetup.player, 0);
        CollectionAssert.AreEqual(new short[] { 2, 3, 4 },
                                  ListScreen.Existing().TabEntries[1].ToArray().Select(e => ((PricedListItem)e).entry.id));
    }

    [Test]
    public void APurchaseReplacesTheWornItemOfItsKindOrAddsIt()
    {
        // Figures: records that are put on after a purchase.
        CatalogueManagerA.templates = new ObjectTemplate[] {
            null, new FigureTemplate { id = 1, firstAttribute = 10 }, new FigureTemplate { id = 2, firstAttribute = 10 },
            new FigureTemplate { id = 3, firstAttribute = 30 } };
        PlayerCharacter me = GameSetup.player;
        me.items.AddElement(new ItemEntry(1));
        GameSetup.sharedItems = new System.Collections.ArrayList();
        MapScreen map = MapScreen.GetInstance();
        map.ApplyPurchaseResult(2, 0, 1, "Bought", 70, 8, 9);
        map.ApplyPurchaseResult(3, 0, 0, "Bought", 1, 8, 9);
        CollectionAssert.AreEqual(new short[] { 2, 3 }, me.items.ToArray().Select(i => ((ItemEntry)i).id).OrderBy(i => i));
        Assert.AreEqual(new[] { 70, 8, 9 }, new[] { me.Amounts[0], me.Amounts[2], me.ThirdAmount }, "money only with flag 1");
        Assert.IsNull(GameSetup.sharedItems);
    }

    [Test]
    public void TheWornListLeavesOutKinds30And40AndAddsTheCompanion()
    {
        CatalogueManagerA.templates = new ObjectTemplate[] {
            null, new FigureTemplate { id = 1, firstAttribute = 10 }, new FigureTemplate { id = 2, firstAttribute = 30 },
            new FigureTemplate { id = 3, firstAttribute = 40 }, new FigureTemplate { id = 4, firstAttribute = -1 } };
        PlayerCharacter bo = Player(9, "bo");
        foreach (short id in new short[] { 1, 2, 3 })
            bo.items.AddElement(new ItemEntry(id));
        bo.SpecialItemId = 4;
        bo.CompanionVigour = 70;
        ListWrapper rows = MapScreen.WornItemCommands(bo, false, false);
        CollectionAssert.AreEqual(new[] { "1:0", "4:30" },
                                  rows.ToArray().Select(r => ((InventoryListItem)r).item.id + ":" + ((InventoryListItem)r).item.count));
        Assert.AreEqual(1, MapScreen.WornItemCommands(bo, true, false).Size(), "no companion when left out");
    }

    static GameImage Image(string name, int width, int height)
    {
        return new GameImage { name = name, width = width, height = height };
    }

    [Test]
    public void TheConditionBarShowsCapsOnlyWhenTheyFit()
    {
        CatalogueManagerA.templates = new ObjectTemplate[] { null, new FigureTemplate { id = 1, firstAttribute = 10 } };
        ListScreen.GetInstance();
        ListScreen.SetWear(Image("track", 33, 4), Image("middle", 4, 4), new SpriteSheet(Image("caps", 3, 8), 3, 4));
        int by = ListScreen.CellSize - 10;
        foreach (var row in new[] {
                     // Worn out: the track alone.
                     Tuple.Create(100, new string[0]),
                     // 6 pixels: both caps and a middle of nothing.
                     Tuple.Create(81, new[] { "DrawRegion(\"caps\", 0, 0, 3, 4, 0, 6, " + by + ", 0)",
                                              "DrawRegion(\"caps\", 0, 4, 3, 4, 0, 9, " + by + ", 0)" }),
                     Tuple.Create(0, new[] { "DrawRegion(\"caps\", 0, 0, 3, 4, 0, 6, " + by + ", 0)",
                                             "DrawRegion(\"caps\", 0, 4, 3, 4, 0, 36, " + by + ", 0)",
                                             "DrawImageScaled(\"middle\", 9, " + by + ", 27, 4, 0)" }) })
        {
            var g = new Graphics2D { journal = new System.Collections.Generic.List<string>() };
            new InventoryListItem(new ItemEntry(1) { count = (sbyte)row.Item1 }, 0, 1).DrawIcon(g, 0, 0);
            var bar = g.journal.Where(l => l.Contains("track") || l.Contains("caps") || l.Contains("middle")).ToArray();
            CollectionAssert.AreEqual(new[] { "DrawImage(\"track\", 6, " + by + ", 0)" }.Concat(row.Item2), bar,
                                      "wear " + row.Item1);
        }
    }

    [Test]
    public void ChatGoesPrivatePublicOrQuoted()
    {
        MapScreen map = MapScreen.GetInstance();
        PlayerCharacter bo = Player(9, "bo");
        map.SubmitChat("   ");
        map.SubmitChat("hi /w there");
        CollectionAssert.IsEmpty(Wire.Sent(), "blank, and private without a selection");

        MapScreen.selectedPlayer = bo;
        map.SubmitChat(">> yes");
        map.SubmitChat("hi /w there");
        map.ShowSpeech(9, "ho");
        map.SubmitChat(">> yes");
        string hex = BitConverter.ToString(System.Text.Encoding.UTF8.GetBytes(">> yes [|ho] ")).Replace("-", "");
        CollectionAssert.AreEqual(new[] { "55:0006" + "3E3E20796573", "-72:00000009000B" + "6869202F77207468657265",
                                          "-72:00000009000D" + hex },
                                  Wire.Sent(), "no bubble yet: public");
        Assert.IsNotNull(GameSetup.player.CurrentBubble, "the sender's own line shows");

        GameSetup.player.CurrentBubble = null;
        ServerConnection.sender.Clear();
        map.OnTextEntered("typed");
        Assert.IsNull(GameSetup.player.CurrentBubble, "typed lines show no echo");
        CollectionAssert.AreEqual(new[] { "55:0005" + "7479706564" }, Wire.Sent());

        // Characters get a bubble of their own style and no chat log line;
        // two maps show no lines at all.
        PlayerCharacter npc = Player(MapScreen.FirstCharacterId, "guard");
        map.ShowSpeech(npc.Id, "halt");
        Assert.AreEqual(1, npc.CurrentBubble.Style);
        WorldController.CurrentMapId = 53;
        map.ShowSpeech(9, "later");
        CollectionAssert.AreEqual(new[] { ">> yes", "ho" }, ChatLogView.GetInstance().publicLines.ToArray()
                                                     .Select(l => ((ChatThread)l).Preview));
    }

    [Test]
    public void EncountersNeedTwoIdlePlayers()
    {
        MapScreen map = MapScreen.GetInstance();
        PlayerCharacter me = GameSetup.player, bo = Player(9, "bo");
        me.X = 100;
        bo.X = 40;
        bo.Y = 60;
        map.StartSocialEncounter(5, 9, -1, "busy now", 0);
        Assert.AreEqual("busy now", GameCanvas.popup.text);

        bo.InteractionKind = 4;
        map.StartSocialEncounter(5, 9, 102, null, 7);
        Assert.AreEqual(0, me.InteractionKind, "a busy player takes part in nothing");
        CollectionAssert.IsEmpty(Wire.Sent());

        bo.InteractionKind = 0;
        map.StartSocialEncounter(5, 9, 102, null, 7);
        Assert.AreEqual(new[] { 12, 12, 7, 7 }, new[] { me.InteractionKind, bo.InteractionKind, me.InteractionDelay,
                                                      bo.InteractionDelay });
        Assert.AreEqual(new[] { 5, 9, 5, 9 }, new[] { me.InteractionFromId, me.InteractionToId, bo.InteractionFromId,
                                                    bo.InteractionToId });
        // The initiator steps beside the target, on its right.
        CollectionAssert.AreEqual(new[] { "54:0037003C" + BitConverter.ToString(new[] { (byte)me.Facing }) }, Wire.Sent());

        me.InteractionKind = bo.InteractionKind = 0;
        map.StartItemEncounter(9, 5, 1, null, 0, 0, 1, 2, 3);
        Assert.AreEqual(new[] { 9, 8, 1 }, new[] { (int)bo.InteractionKind, me.InteractionKind, me.EncounterItem });
    }

    [Test]
    public void ASpectatorCountsToTheEffectAndSendsNothing()
    {
        PlayerCharacter me = GameSetup.player, a = Player(7, "an"), b = Player(9, "bo");
        PlayerCharacter host = Player(MapScreen.HostId, "host");
        // Too few seats: the third spectator stays where it stands.
        MapScreen.seatPoints = new ListWrapper();
        me.SetPosition(3, 4);
        MapScreen map = MapScreen.GetInstance();
        map.StartSequence(7, 9);
        Assert.AreEqual(new[] { 3, 4 }, new[] { me.X, me.Y });
        GameCanvas.busyState = -1;
        for (int frame = 0; frame < 100 && MapScreen.sequenceActive; frame++)
        {
            GameCanvas.frameCounter = frame;
            host.CurrentBubble = null;
            host.BubbleQueue.RemoveAllElements();
            a.InteractionKind = b.InteractionKind = 0;
            map.StepSequence();
        }
        Assert.IsFalse(MapScreen.sequenceActive);
        Assert.AreEqual(-1, map.sequenceCounter);
        Assert.AreEqual("watched", MapScreen.sequenceTrace.Last());
        CollectionAssert.IsEmpty(Wire.Sent().Where(m => m.StartsWith("59:")));
    }

    [Test]
    public void TheCardShowsTheRankOrTheLevel()
    {
        ListScreen.GetInstance();
        PlayerCharacter bo = Player(9, "bo");
        bo.Level = 12;
        var card = new PlayerCardItem("", new EmptyCardAction(), bo, null, null, 0, 0, 0);
        bo.RankValue = 3;
        var ranked = new PlayerCardItem("", new EmptyCardAction(), bo, null, null, 0, 0, 0);
        Assert.AreEqual(new[] { PlayerCardItem.CardLabels[0] + "12", PlayerCardItem.RankPrefix + "3" },
                        new[] { card.LeftLabel(0), ranked.LeftLabel(0) });
        Assert.AreEqual(new[] { 0, 45, 90 }, new[] { PlayerCardItem.FillWidth(90, -4), PlayerCardItem.FillWidth(90, 50),
                                                     PlayerCardItem.FillWidth(90, 100) });

        ServerConnection.sender.Clear();
        new CardEntryAction(0x0102).Run();
        CollectionAssert.AreEqual(new[] { "-83:0102FFFFFFFF" }, Wire.Sent());
    }

    // The card's action button and bar rows keep clear of each other: the
    // button under the portrait is raised off the bar rows when a button's
    // height and 20 pixels below the portrait would reach them, and on a
    // narrow card the right column moves right to clear the left values.
    [Test]
    public void TheCardsButtonAndBarRowsLeaveEachOtherLegible()
    {
        ListScreen.GetInstance();
        GameCanvas.fontE17 = new FixedFont();
        PlayerCharacter bo = Player(9, "bo");
        bo.Level = 12;
        bo.LevelProgress = 50;
        bo.stats = new sbyte[] { 100, 0, 50, 100, 0 };
        var card = new PlayerCardItem("", new EmptyCardAction(), bo, null, null, 0, 0, 0);
        WidgetPanel.ButtonHeight = 29;
        foreach (var row in new[] { Tuple.Create(1, 137, 116), Tuple.Create(2, 400, 288) })
        {
            int s = row.Item1;
            card.portraitTop = 25 * s;
            card.portraitFrame = Image("portrait", 70 * s, 80 * s);
            card.barsTop = row.Item2;
            WidgetPanel.ButtonHeight = 29 * s;
            int top = card.ActionButtonTop(s);
            Assert.AreEqual(row.Item3, top, "scale " + s);
            Assert.LessOrEqual(top + WidgetPanel.ButtonHeight, card.BarSectionTop(s), "scale " + s);
            Assert.GreaterOrEqual(top, card.portraitTop + 3 * s + 80 * s, "scale " + s);
        }

        // 10 pixels a character: "Friends" is 70 wide, the left value "100" 30.
        card.width = 340;
        card.barImages[2] = Image("track", 50, 10);
        card.labelWidth = 76;
        card.valueWidth = 30;
        var drawn = DrawJournal(g => card.DrawIcon(g, 0, 0));
        GameCanvas.fontE17 = null;
        int friendsRight = TextX(drawn, "Friends"), leftValue = TextX(drawn, "100");
        Assert.GreaterOrEqual(friendsRight - 70, leftValue + 30 + 4, "the right label clears the left value");
        Assert.LessOrEqual(TextX(drawn, "50", 1) + 20, card.width - 2, "the right values stay on the card");
    }

    // The x of the n-th text drawn with that content.
    static int TextX(System.Collections.Generic.List<string> drawn, string text, int n = 0)
    {
        string prefix = "DrawText(\"" + text + "\", ";
        string line = drawn.Where(l => l.StartsWith(prefix)).ElementAt(n);
        return int.Parse(line.Substring(prefix.Length).Split(',')[0]);
    }
}
