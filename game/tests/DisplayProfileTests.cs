// The two display profiles on the game data folder's own images: the layout
// values, the painters' draw journals against kept goldens, the place names
// by cell code and the soft keys' press and drag order of each profile.
using System;
using System.Collections.Generic;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class DisplayProfileTests : GameFixture
{
    Graphics2D g;

    [SetUp]
    public void MakeJournal()
    {
        g = new Graphics2D { journal = new List<string>() };
        // Fonts of fixed metrics: 12 pixels high, 10 per character.
        GameCanvas.fontLarge = GameCanvas.font2 = GameCanvas.font3 = new FixedFont();
    }

    // Draws into this test's journal inside the next repaint pass.
    void Paint(Action<Graphics2D> paint)
    {
        g.journal.AddRange(DrawJournal(paint));
    }

    // The statics ComputeLayout reads, without a canvas.
    static void Screen(int width, int height, int view)
    {
        GameCanvas.instance = null;
        GameCanvas.canvasWidth = width;
        GameCanvas.canvasHeight = height;
        GameCanvas.halfWidth = width / 2;
        GameCanvas.viewHeight = view;
    }

    static int[] Anchors()
    {
        return GameCanvas.scratchPoints.SelectMany(p => new[] { p.x, p.y }).ToArray();
    }

    [Test]
    public void LargeLayoutValues()
    {
        var scene = new MapSceneA();
        Screen(1024, 1024, 1024);
        scene.ComputeLayout();
        Assert.AreEqual(85, ViewBase.HeaderHeight);
        Assert.AreEqual(85, GameCanvas.HeaderHeight);
        CollectionAssert.AreEqual(new[] { 2, 1019, 426, 1019, 850, 1019 }, Anchors());
        Screen(1024, 900, 900);
        scene.ComputeLayout();
        Assert.AreEqual(80, ViewBase.HeaderHeight, "the minimum");
        scene.InitMargin();
        Assert.AreEqual(18, ViewRoot.Margin);
        Assert.AreEqual(120, scene.ListRowHeight());

        var dialog = new DialogLayout();
        scene.LayoutDialog(dialog, 700);
        Assert.AreEqual(new[] { 510, 310, 512 - 255, 350 - 155 }, new[] { dialog.width, dialog.height, dialog.x, dialog.y });
        // Parts stacked from top + gap + 4, the second one gap lower still.
        CollectionAssert.AreEqual(new[] { 229, 329, 399, 469 }, dialog.partY);
        Assert.AreEqual(new[] { 90, 389, 387 }, new[] { dialog.rowStep, dialog.closingY, dialog.rightEdge });
    }

    [Test]
    public void SmallLayoutValues()
    {
        var scene = new MapSceneB();
        Screen(480, 320, 480);
        scene.ComputeLayout();
        Assert.AreEqual(50, ViewBase.HeaderHeight, "the minimum");
        CollectionAssert.AreEqual(new[] { 2, 284, 197, 284, 392, 284 }, Anchors(), "all at H - 36");
        Screen(480, 960, 960);
        scene.ComputeLayout();
        Assert.AreEqual(70, ViewBase.HeaderHeight, "the maximum (the large profile gives 80)");
        var dialog = new DialogLayout();
        scene.LayoutDialog(dialog, 300);
        Assert.AreEqual(new[] { 255, 155, 240 - 127, 150 - 77 }, new[] { dialog.width, dialog.height, dialog.x, dialog.y });
        Assert.AreEqual(dialog.x + 255 - 145, dialog.partX[0]);
    }

    [Test]
    public void TheProfileFollowsTheScreenSize()
    {
        foreach (var size in new[] { new[] { 480, 320, 1 }, new[] { 640, 480, 1 }, new[] { 960, 640, 2 } })
        {
            GameCanvas.ResetStatics();
            MakeCanvas(size[0], size[1]);
            Assert.AreEqual(size[2] == 1 ? typeof(MapSceneB) : typeof(MapSceneA), GameCanvas.scene.GetType(),
                            size[0] + " x " + size[1]);
            Assert.AreEqual(size[2], ViewRoot.Scale, "view scale at " + size[0] + " x " + size[1]);
            Assert.AreEqual(size[2], GameCanvas.uiScale, "image scale at " + size[0] + " x " + size[1]);
        }
    }

    [Test]
    public void FillsAndFigureImages()
    {
        Paint(g => new MapSceneA().FillSelection(g, 10, 20, 100, 30));
        CollectionAssert.AreEqual(new[] { "SetColor(0x6CEDDC)", "FillRect(7, 20, 106, 30)" }, g.journal);
        Assert.AreEqual(29, DisplayProfile.FigureImageIndex(new[] { 2, 7 }, 5));
        Assert.AreEqual(-1, DisplayProfile.FigureImageIndex(new[] { 2, 7 }, 8), "past the table");
        Assert.AreEqual(-1, DisplayProfile.FigureImageIndex(new[] { 2, 7 }, -1), "the default image");
    }

    static readonly string[] FramedWindow = {
        "DrawTextureRect(\"images2/widebutton\", 10, 110, 206, 100, False)",
        "DrawRegion(\"images2/window\", 0, 0, 40, 40, 0, 10, 20, 0)",
        "DrawRegion(\"images2/window\", 0, 40, 40, 40, 0, 170, 20, 0)",
        "DrawTextureRect(\"images2/windowedge0\", 50, 20, 120, 40, False)",
        "DrawTextureRect(\"images2/windowedge1\", 50, 140, 120, 40, False)",
        "DrawTextureRect(\"images2/windowedge2\", 10, 60, 40, 80, False)",
        "DrawTextureRect(\"images2/windowedge3\", 170, 60, 40, 80, False)",
        "SetColor(0xCDEBFF)",
        "FillRect(50, 60, 120, 80)",
        "DrawRegion(\"images2/window\", 0, 120, 40, 40, 0, 10, 140, 0)",
        "DrawRegion(\"images2/window\", 0, 80, 40, 40, 0, 170, 140, 0)",
        "DrawImage(\"images2/closea1\", 207, 20, 3)",
    };

    static readonly string[] FlatWindow = {
        "DrawTextureRect(\"images2/widebutton\", 10, 110, 206, 100, False)",
        "DrawTextureRect(\"images2/windowedge0\", 10, 20, 200, 40, False)",
        "SetColor(0xCDEBFF)",
        "FillRect(10, 60, 200, 120)",
    };

    // A box laid out for a thin frame (its contents 4 pixels a scale inside
    // it): the large skin's 40-pixel edges go outside, so the fill is the
    // box less that inset, and the close button keeps the box's corner.
    [Test]
    public void AWindowAroundABoxKeepsTheBoxOnTheFill()
    {
        ViewRoot.Scale = 2;
        Paint(g => new MapSceneA().DrawWindowAround(g, 100, 100, 200, 160, 1));
        CollectionAssert.Contains(g.journal, "FillRect(108, 108, 184, 144)", string.Join("\n", g.journal));
        Assert.AreEqual("DrawImage(\"images2/closea1\", 297, 100, 3)", g.journal[g.journal.Count - 1]);
    }

    [Test]
    public void WindowsFramedAndFlat()
    {
        var scene = new MapSceneA();
        Paint(g => scene.DrawWindow(g, 10, 20, 200, 160, 1, false));
        CollectionAssert.AreEqual(FramedWindow, g.journal, string.Join("\n", g.journal));
        g.journal.Clear();
        Paint(g => scene.DrawWindow(g, 10, 20, 200, 160, -1, true));
        CollectionAssert.AreEqual(FlatWindow, g.journal, "no corners, no close button:\n" + string.Join("\n", g.journal));
    }

    [Test]
    public void TabBarOfThreeWithTheSecondSelected()
    {
        GameCanvas.canvasWidth = 1024;
        GameCanvas.canvasHeight = 768;
        ViewRoot.Scale = 2;
        var bar = new TabBarState { x = 0, y = 100, height = 400, width = 600, selected = 1, tabWidth = 100,
                                    rowHeight = 80, tabCount = 3, closeFrame = 0, labels = new[] { "A", "B", "C" } };
        var scene = new MapSceneA();
        Paint(g => scene.DrawTabBar(g, bar));
        string[] journal = g.journal.ToArray();
        // p = 120, base = 180, tab centres 85, 205, 325.
        AssertInOrder(journal, new[] {
            "DrawRegion(\"images2/tabends\", 0, 0, 24, 61, 0, 35, 119, 0)",
            "DrawRegion(\"images2/tabends\", 0, 61, 24, 61, 0, 111, 119, 0)",
            "DrawTextureRect(\"images2/tabstrip\", 59, 119, 52, 61, False)",
            "DrawText(\"A\", 85, 144, 2)",
            "DrawRegion(\"images2/tabends\", 0, 0, 24, 61, 0, 275, 119, 0)",
            "DrawText(\"C\", 325, 144, 2)",
            "DrawTextureRect(\"images2/widebutton\", 0, 430, 606, 100, False)",
            "FillRect(40, 220, 520, 240)",
            "DrawRegion(\"images2/selectedtabends\", 0, 0, 24, 75, 0, 155, 111, 0)",
            "DrawRegion(\"images2/selectedtabends\", 0, 75, 24, 75, 0, 231, 111, 0)",
            "DrawTextureRect(\"images2/selectedtabstrip\", 179, 111, 52, 80, False)",
            "DrawText(\"B\", 205, 139, 2)",
            "SetClip(0, 0, 630, 400)",
            "DrawImage(\"images2/closea0\", 595, 182, 3)",
        });
        Assert.IsFalse(journal.Any(e => e.Contains("\"B\", 205, 144")), "the selected tab is drawn once, raised");
    }

    [Test]
    public void TextFieldEmptyAndFocused()
    {
        var field = new TextFieldState { focused = true, hint = "Name" };
        GameCanvas.canvasWidth = 1024;
        GameCanvas.canvasHeight = 768;
        var scene = new MapSceneA();
        Paint(g => scene.DrawTextField(g, 100, 50, 300, 56, field, 0, 2));
        string[] journal = g.journal.ToArray();
        CollectionAssert.AreEqual(new[] {
            "SetClip(0, 0, 1024, 768)",
            "DrawRegion(\"images2/fieldframe\", 0, 0, 50, 56, 0, 100, 50, 0)",
            "DrawRegion(\"images2/fieldframe\", 0, 56, 50, 56, 0, 350, 50, 0)",
            "SetColor(0x2981C0)", "FillRect(150, 50, 200, 2)",
            "SetColor(0x2981C0)", "FillRect(150, 104, 200, 2)",
            "SetColor(0xFFFFFF)", "FillRect(150, 52, 200, 52)",
            "DrawRegion(\"images2/fieldicons\", 0, 52, 26, 26, 0, 380, 78, 3)",
            "SetClip(103, 51, 292, 52)", "SetColor(0x000000)",
        }, journal.Take(12).ToArray(), string.Join("\n", journal));
        // The hint at padding + x + 6, its line centred 4 above the middle, in the black font.
        Assert.Contains("DrawText(\"Name\", 114, " + (74 - GameCanvas.font3.Height() / 2) + ", 0)", journal);
        // The caret at padding + x - the measure's width + 5, from y + 12, h - 24 high.
        Assert.Contains("FillRect(" + (108 - GameCanvas.font3.StringWidth("|") + 5) + ", 62, 1, 32)", journal);
    }

    [Test]
    public void NinePartFrameAndTheMissingEighthPiece()
    {
        // Pieces 20 x 20 at scale 2: a 100 x 70 frame has one middle piece
        // per row plus the one before the right piece, and one side row.
        var large = new MapSceneA();
        Paint(g => large.DrawNinePart(g, 0, 0, 100, 70, true));
        CollectionAssert.AreEqual(new[] {
            "DrawImage(\"images2/frame0\", 0, 0, 0)", "DrawImage(\"images2/frame1\", 20, 0, 0)",
            "DrawImage(\"images2/frame1\", 40, 0, 0)", "DrawImage(\"images2/frame1\", 60, 0, 0)",
            "DrawImage(\"images2/frame1\", 60, 0, 0)", "DrawImage(\"images2/frame2\", 80, 0, 0)",
            "DrawImage(\"images2/frame3\", 0, 20, 0)", "DrawImage(\"images2/frame4\", 80, 20, 0)",
            "DrawImage(\"images2/frame3\", 0, 40, 0)", "DrawImage(\"images2/frame4\", 80, 40, 0)",
            "DrawImage(\"images2/frame3\", 0, 30, 0)", "DrawImage(\"images2/frame4\", 80, 30, 0)",
            "DrawImage(\"images2/frame5\", 0, 50, 0)", "DrawImage(\"images2/frame6\", 20, 50, 0)",
            "DrawImage(\"images2/frame6\", 40, 50, 0)", "DrawImage(\"images2/frame6\", 60, 50, 0)",
            "DrawImage(\"images2/frame6\", 60, 50, 0)",
            "DrawImage(\"images2/frame7\", 80, 50, 0)",
            "SetColor(0x005A5F)", "FillRect(20, 20, 60, 30)",
        }, g.journal, string.Join("\n", g.journal));
        g.journal.Clear();
        var small = new MapSceneB();
        Paint(g => small.DrawNinePart(g, 0, 0, 40, 30, false));
        Assert.IsFalse(g.journal.Any(e => e.Contains("frame7")), "seven pieces: the eighth draws nothing");
        Assert.Contains("DrawImage(\"images1/frame6\", 20, 20, 0)", g.journal);
    }

    [Test]
    public void SmallStripCoversTheLastFortyRows()
    {
        GameCanvas.canvasWidth = 480;
        GameCanvas.canvasHeight = 320;
        var scene = new MapSceneB();
        Paint(g => scene.DrawStrip(g));
        CollectionAssert.AreEqual(new[] { "DrawTextureRect(\"images1/mapstrip\", 0, 280, 480, 40, False)" }, g.journal);
    }

    // One row of cells whose codes are the row's entries.
    static void Cells(params int[] codes)
    {
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = (short)codes.Length;
        WorldController.MapHeight = 1;
        WorldController.TileCodes = codes.Select(c => (sbyte)c).ToArray();
        WorldController.TileSize = 24;
    }

    [Test]
    public void PlaceTexts()
    {
        var large = new MapSceneA();
        large.LoadTexts(1);
        var small = new MapSceneB();
        string[] list = TextTables.placeList;
        var rows = new[] {
            new object[] { -5, MapSceneA.UnknownPlace, MapSceneA.UnknownPlace },
            new object[] { -1, TextTables.placeTextA, TextTables.placeTextA },
            new object[] { 4, MapSceneA.texts[3], MapSceneB.texts[3] },
            new object[] { 15, MapSceneA.texts[5], MapSceneB.texts[5] },
            new object[] { 56, TextTables.placeTextB, TextTables.placeTextB },
            new object[] { 72, list[0], list[0] },
            new object[] { 74, null, list[2] },
            new object[] { 75, null, list[3] },
            new object[] { 76, list[2], null },
            new object[] { 77, list[2], null },
            new object[] { 86, MapSceneA.texts[20], MapSceneB.texts[20] },
            new object[] { 107, MapSceneA.texts[27], null },
            new object[] { 120, null, null },
        };
        Cells(rows.Select(r => (int)r[0]).ToArray());
        for (int i = 0; i < rows.Length; i++)
        {
            Assert.AreEqual(rows[i][1], large.PlaceText(i * 24 + 5, 3), "large, code " + rows[i][0]);
            Assert.AreEqual(rows[i][2], small.PlaceText(i * 24 + 5, 3), "small, code " + rows[i][0]);
        }
        Assert.IsNotNull(MapSceneA.texts[27]);
        Assert.AreEqual(MapSceneA.UnknownPlace, large.PlaceText(-1, 0), "outside the map");
        GameCanvas.languageFlag = 1;
        Assert.AreEqual(list[0], large.PlaceText(9 * 24, 0), "77 in the second language");
        // Three entries once the server's list replaces it: 75 is past its end.
        TextTables.placeList = new[] { "a", "b", "c" };
        Assert.IsNull(small.PlaceText(7 * 24, 0));
        TextTables.placeList = list;
    }

    // Soft keys in their standard slots on a 480 x 320 or 1024 x 768 screen.
    DisplayProfile Keys(DisplayProfile scene, int width, int height)
    {
        Screen(width, height, height);
        GameCanvas.scene = scene;
        scene.ComputeLayout();
        scene.LoadTopBarImages();
        return scene;
    }

    static void Pointer(bool pressed, bool down, int x, int y)
    {
        GameCanvas.pointerPressedNow = pressed;
        GameCanvas.pointerDown = down;
        GameCanvas.pointerX = x;
        GameCanvas.pointerY = y;
    }

    [Test]
    public void ArmedKeyDraggedOntoEmptyScreen()
    {
        var left = new Command("Left", null);
        var middle = new Command("Middle", null);
        foreach (bool small in new[] { true, false })
        {
            DisplayProfile scene = small ? (DisplayProfile)new MapSceneB() : new MapSceneA();
            Keys(scene, small ? 480 : 1024, small ? 320 : 768);
            int keyY = GameCanvas.canvasHeight - WidgetPanel.ButtonHeight - 3 + 2;
            ViewRoot.SoftKeyPressed[0] = ViewRoot.SoftKeyPressed[1] = 0;
            Pointer(true, true, 10, keyY);
            scene.TrackSoftKeyPress(left, middle, null);
            Assert.AreEqual(ViewRoot.Armed, ViewRoot.SoftKeyPressed[0]);
            Assert.IsFalse(GameCanvas.pointerPressedNow, "the press is consumed");
            Pointer(false, true, GameCanvas.halfWidth, 10);
            scene.TrackSoftKeyPress(left, middle, null);
            Assert.AreEqual(small ? ViewRoot.Armed : 0, ViewRoot.SoftKeyPressed[0],
                            scene.GetType().Name + ": dragged onto empty screen");
            ViewRoot.SoftKeyPressed[0] = ViewRoot.Armed;
            Pointer(false, true, GameCanvas.halfWidth, keyY);
            scene.TrackSoftKeyPress(left, middle, null);
            Assert.AreEqual(0, ViewRoot.SoftKeyPressed[0], scene.GetType().Name + ": held on the middle key");
        }
    }

    [Test]
    public void SmallProfileWithoutButtonsHitsNothing()
    {
        var scene = (MapSceneB)Keys(new MapSceneB(), 480, 320);
        Pointer(true, true, 10, 320 - WidgetPanel.ButtonHeight);
        Assert.AreEqual(0, scene.HitSoftKey(new Command("Left", null), null, null));
        scene.ReleaseTopBarImages();
        Assert.AreEqual(-1, scene.HitSoftKey(new Command("Left", null), null, null));
    }

    // Figures standing 20 pixels below the tap, the own figure 10 above it,
    // on a map whose every cell has the given code.
    List<Actor> MapWith(int figures, int code, params string[] names)
    {
        GameSetup.player = new PlayerCharacter { id = 1, x = 100, y = 100 };
        Cells(Enumerable.Repeat(code, 10).ToArray());
        WorldController.TileCodes = Enumerable.Repeat((sbyte)code, 100).ToArray();
        WorldController.MapWidth = WorldController.MapHeight = 10;
        GameCanvas.world.TapPoint = new MapPoint(100, 110);
        var actors = new List<Actor>();
        WorldController.ObjectList.AddElement(new MapMarker(100, 130));
        for (int i = 0; i < figures; i++)
        {
            var actor = new Actor { Id = 10 + i, X = 100, Y = 130, Name = i < names.Length ? names[i] : "F" + i };
            actors.Add(actor);
            WorldController.ObjectList.AddElement(actor);
        }
        return actors;
    }

    [Test]
    public void MapTapOffersSixFiguresAndThePlace()
    {
        var scene = new MapSceneA();
        scene.LoadTexts(0);
        List<Actor> actors = MapWith(7, 55, "Bartholomew");
        Assert.IsTrue(scene.HandleMapTap(100, 110));
        Assert.Contains("FullScreenViewA.ShowChoices([7], [6])", CallJournal.Entries(), "six figures and the place");
        Assert.IsTrue(GameCanvas.world.menuOpen);
        Assert.AreEqual(6, actors.Count(a => a.Hidden), "the seventh stops the scan");
        Assert.IsInstanceOf<PlaceCommand>(FullScreenViewA.shown[6]);
        Assert.AreEqual(MapSceneA.texts[0], FullScreenViewA.shown[6].caption);

        // The second figure chosen: the figures show again, the tap's marker
        // goes and the figure's action menu opens.
        object marker = FullScreenViewA.tapMarker;
        Assert.Contains(marker, WorldController.MarkerList.ToArray());
        Assert.IsTrue(FullScreenViewA.Choose(1));
        Assert.AreSame(actors[1], RoomScreen.selectedPlayer);
        Assert.AreEqual(0, actors.Count(a => a.Hidden));
        Assert.IsFalse(WorldController.MarkerList.ToArray().Contains(marker) || GameCanvas.world.menuOpen);
        Assert.IsTrue(GameCanvas.currentScreen is ActionMenuView && ((ActionMenuView)GameCanvas.currentScreen).targetMenuShown);
        Assert.IsFalse(FullScreenViewA.Choose(0), "the list is gone once chosen from");
        ActionMenuView.GetInstance().Close();
    }

    [Test]
    public void MapTapOnOneFigureChoosesItAtOnce()
    {
        var scene = new MapSceneA();
        List<Actor> actors = MapWith(1, 120);
        Assert.IsTrue(scene.HandleMapTap(100, 110));
        Assert.AreSame(actors[0], GameCanvas.world.Selected);
        Assert.AreSame(actors[0], RoomScreen.selectedPlayer);
        Assert.IsFalse(actors[0].Hidden);
        Assert.Contains("FullScreenViewA.OpenPlayerPanel()", CallJournal.Entries());
        Assert.IsFalse(CallJournal.Entries().Any(e => e.StartsWith("FullScreenViewA.ShowChoices")));
        // The player panel is the figure's action menu.
        ActionMenuView menu = ActionMenuView.Existing();
        Assert.IsTrue(menu != null && GameCanvas.currentScreen == menu && menu.targetMenuShown);
        menu.Close();
    }

    [Test]
    public void MapTapReach()
    {
        var large = new MapSceneA();
        MapWith(0, 120);
        Assert.IsFalse(large.HandleMapTap(171, 100), "71 pixels away");
        Assert.IsFalse(CallJournal.Entries().Any(e => e.StartsWith("WorldController")));
        Assert.IsTrue(large.HandleMapTap(170, 100), "70 pixels: an empty tap for the world");
        Assert.AreEqual(-5, GameSetup.player.InteractionKind);
        var small = new MapSceneB();
        Assert.IsFalse(small.HandleMapTap(136, 100), "36 pixels on the small profile");
        WorldController.CurrentMapId = 24;
        Assert.IsTrue(small.HandleMapTap(136, 100), "the hub map reaches 300");
        Assert.IsFalse(large.HandleMapTap(-1, 100));
    }

    [Test]
    public void MapTapCutsLongNames()
    {
        var scene = new MapSceneA();
        MapWith(2, 120, "Bartholomew", "Ann");
        FullScreenViewA.markerAnchor = null;
        Assert.IsTrue(scene.HandleMapTap(100, 110));
        Assert.Contains("FullScreenViewA.ShowChoices([2], [2])", CallJournal.Entries());
        CollectionAssert.AreEqual(new[] { "Bartholo" + DisplayProfile.Ellipsis, "Ann" },
                                  FullScreenViewA.shown.Select(c => c.caption));
    }

    [Test]
    public void SoftKeysDrawnArmedAndSkippedWithoutButtons()
    {
        var scene = (MapSceneB)Keys(new MapSceneB(), 480, 320);
        ViewRoot.SoftKeyPressed[0] = ViewRoot.Armed;
        ViewRoot.SoftKeyPressed[2] = 0;
        var left = new Command("Back", null);
        var right = new Command("Go", null);
        Paint(g => scene.PaintSoftKeys(g, left, new Command("", null), right));
        // Slots at 2 and 392, 86 wide; buttons 29 high at H - 29 - 3.
        CollectionAssert.AreEqual(new[] {
            "DrawImage(\"images1/button1\", 2, 288, 0)", "DrawText(\"Back\", 45, 297, 2)",
            "DrawImage(\"images1/button0\", 392, 288, 0)", "DrawText(\"Go\", 435, 297, 2)",
        }, g.journal, string.Join("\n", g.journal));
        g.journal.Clear();
        scene.ReleaseTopBarImages();
        Paint(g => scene.PaintSoftKeys(g, left, null, right));
        CollectionAssert.IsEmpty(g.journal, "no button images after the release");
    }

    // ---- the top bar, the direction pad, the map keys, the figures and
    // the extended views' layout

    class Counting : ActionCallback
    {
        public int runs;
        public void Run() { runs++; }
    }

    static void Release(int x, int y)
    {
        Pointer(false, false, x, y);
        GameCanvas.pointerReleasedNow = true;
    }

    [Test]
    public void TopBarPressDragAndRelease()
    {
        foreach (bool small in new[] { false, true })
        {
            DisplayProfile scene = small ? (DisplayProfile)new MapSceneB() : new MapSceneA();
            Screen(small ? 480 : 1136, small ? 320 : 640, small ? 320 : 640);
            GameCanvas.currentScreen = null;
            TopBarConditions.BackShown = TopBarConditions.MenuShown = TopBarConditions.ChatShown = () => true;
            scene.LoadTopBarImages();
            // The menu button: (o - 10, 0, 80, y + 80) with o = 100 in the large
            // profile, (45, 0, 40, y + 35) in the small one.
            int x = small ? 60 : 120, y = small ? 20 : 30, shown = Shows();
            Pointer(true, true, x, y);
            scene.UpdateTopBar();
            Assert.AreEqual(1, scene.topBarPressed[DisplayProfile.MenuButton]);
            Assert.IsFalse(GameCanvas.pointerPressedNow, "the press is consumed");
            Pointer(false, true, x, small ? 100 : 200);
            scene.UpdateTopBar();
            Assert.AreEqual(0, scene.topBarPressed[DisplayProfile.MenuButton], "dragged off, it lets go");
            Release(x, small ? 100 : 200);
            scene.UpdateTopBar();
            Assert.AreEqual(shown, Shows(), "a release after dragging off does nothing");
            Pointer(true, true, x, y);
            scene.UpdateTopBar();
            Release(x, y);
            scene.UpdateTopBar();
            Assert.AreEqual(shown + 1, Shows(), "released on it, the menu opens");
            Assert.IsFalse(GameCanvas.pointerReleasedNow);
            Pointer(true, true, 300, 200);
            scene.UpdateTopBar();
            Assert.IsTrue(GameCanvas.pointerPressedNow, "a press beside the buttons goes on");
            Assert.IsFalse(scene.topBarTouched);
            GameCanvas.pointerReleasedNow = false;
        }
    }

    // With the canvas's own tests: the back button stands where the view has
    // a menu and opens it (the world map's list here); the log-in shows no
    // chat-log button, and a dialog hides the back button.
    [Test]
    public void TheBackButtonOpensTheCurrentViewsMenu()
    {
        var scene = new MapSceneA();
        Screen(1136, 640, 640);
        scene.LoadTopBarImages();
        GameCanvas.currentScreen = LoginView.GetInstance();
        Assert.IsTrue(TopBarConditions.BackShown());
        Assert.IsFalse(TopBarConditions.MenuShown());
        Assert.IsFalse(TopBarConditions.ChatShown());

        WorldMapView view = WorldMapView.GetInstance();
        GameCanvas.currentScreen = view;
        Assert.IsTrue(TopBarConditions.BackShown());
        Assert.IsFalse(TopBarConditions.ChatShown());
        ListWindow window = ListWindow.GetInstance();
        window.entries = new ListWrapper();
        int y = GameCanvas.tickerHeight + 30;
        Pointer(true, true, 40, y);
        scene.UpdateTopBar();
        Release(40, y);
        scene.UpdateTopBar();
        Assert.Greater(window.entries.Size(), 0, "the world map's menu is listed");
        Assert.AreSame(view, ((Command)window.entries.ElementAt(0)).listener);

        GameCanvas.activeDialog = new PopupView();
        Assert.IsFalse(TopBarConditions.BackShown());
        GameCanvas.activeDialog = null;
    }

    // The first room button opens the room's first popup list at the button;
    // a list without commands opens nothing.
    [Test]
    public void ARoomButtonOpensTheRoomsPopupList()
    {
        var scene = new MapSceneA();
        Screen(1136, 640, 640);
        GameCanvas.currentScreen = null;
        TopBarConditions.ChatShown = () => true;
        scene.LoadTopBarImages();
        ListWrapper commands = RoomScreen.GetInstance().popupLists[RoomScreen.FirstPopupList];
        commands.RemoveAllElements();
        int y = GameCanvas.tickerHeight + 30;
        for (int round = 0; round < 2; round++)
        {
            Pointer(true, true, 1100, y);
            scene.UpdateTopBar();
            Release(1100, y);
            scene.UpdateTopBar();
            if (round == 0)
            {
                Assert.IsNull(GameCanvas.secondaryView, "an empty list opens nothing");
                commands.AddElement(new Command("Wave", (sbyte)0));
                commands.AddElement(new Command("Sit", (sbyte)1));
            }
        }
        var list = GameCanvas.secondaryView as CommandPopupList;
        Assert.IsNotNull(list, "the popup list is open");
        Assert.AreEqual(new[] { 2, 1136 - 40, GameCanvas.tickerHeight + 40 },
                        new[] { list.rows.Length, list.startX, list.startY });
        GameCanvas.secondaryView = null;
    }

    // 1 once the chat log is the current screen.
    static int Shows() { return GameCanvas.currentScreen != null && GameCanvas.currentScreen == ChatLogView.Existing() ? 1 : 0; }

    [Test]
    public void DirectionPadPressDragAndRelease()
    {
        foreach (bool small in new[] { false, true })
        {
            DisplayProfile scene = small ? (DisplayProfile)new MapSceneB() : new MapSceneA();
            int d = small ? 40 : 80, cx = 300, cy = 300;
            // Right, left, down and up, by the centres of their squares.
            int[][] arrows = { new[] { cx + d, cy, 3 }, new[] { cx - d, cy, 1 }, new[] { cx, cy + d, 4 },
                               new[] { cx, cy - d, 2 } };
            foreach (int[] a in arrows)
            {
                Pointer(true, true, a[0], a[1]);
                Assert.AreEqual(-1, scene.HitDirectionPad(cx, cy), "held");
                Assert.IsTrue(scene.padTouched);
                Release(a[0], a[1]);
                Assert.AreEqual(a[2], scene.HitDirectionPad(cx, cy), "released at " + a[0] + ", " + a[1]);
                Assert.IsFalse(GameCanvas.pointerReleasedNow);
            }
            Pointer(true, true, cx + d, cy);
            scene.HitDirectionPad(cx, cy);
            Pointer(false, true, cx, cy);
            scene.HitDirectionPad(cx, cy);
            Assert.AreEqual(0, scene.padRight, "dragged off the arrow");
            Release(cx, cy);
            Assert.AreEqual(-1, scene.HitDirectionPad(cx, cy));
            Pointer(true, true, cx, cy);
            Assert.AreEqual(-1, scene.HitDirectionPad(cx, cy), "the centre is no arrow");
            Assert.IsTrue(GameCanvas.pointerPressedNow);
        }
    }

    [Test]
    public void MapKeysRunOnAReleaseOverTheKeyPressed()
    {
        var scene = new MapSceneA();
        Screen(1136, 640, 640);
        scene.LoadMapImages();
        Assert.AreEqual(new[] { 168, 40 }, new[] { WidgetPanel.ButtonWidth, WidgetPanel.ButtonHeight },
                        "the map keys' width and the strip's height");
        var left = new Counting();
        var middle = new Counting();
        Command l = new Command("L", left), m = new Command("M", middle);
        // The middle slot is 484..652 wide, 600..640 high; the left one 4..172.
        Pointer(true, true, 568, 620);
        scene.HandleCommandInput(l, m, null);
        Assert.AreEqual(1, scene.softKeyFrames[1]);
        Release(568, 620);
        scene.HandleCommandInput(l, m, null);
        Assert.AreEqual(new[] { 0, 1 }, new[] { left.runs, middle.runs });
        Pointer(true, true, 568, 620);
        scene.HandleCommandInput(l, m, null);
        Pointer(false, true, 50, 620);
        scene.HandleCommandInput(l, m, null);
        Assert.AreEqual(0, scene.softKeyFrames[1], "dragged onto the left key");
        Release(50, 620);
        scene.HandleCommandInput(l, m, null);
        Assert.AreEqual(new[] { 0, 1 }, new[] { left.runs, middle.runs }, "neither key runs");
        Paint(g => scene.DrawSoftKeysPressed(g, l, new Command("", 2), null));
        Assert.AreEqual(1, g.journal.Count(e => e.StartsWith("DrawRegion(\"images2/mapbutton\"")), "captionless keys are skipped");
        scene.ReleaseMapImages();
        g.journal.Clear();
        Paint(g => scene.DrawSoftKeysPressed(g, l, m, null));
        CollectionAssert.IsEmpty(g.journal, "nothing without the sheet");
    }

    [Test]
    public void FiguresDrawThroughTheirImageTable()
    {
        var scene = new MapSceneA();
        scene.LoadFigureImages();
        GameImage[] loaded = MapSceneA.images.figureImages;
        scene.LoadFigureImages();
        Assert.AreSame(loaded, MapSceneA.images.figureImages, "loaded once");
        Paint(g => {
            scene.DrawFigure(g, new ProfileFigure { imageSets = new[] { 2, 7 }, frame = 5, x = 100, y = 200 });
            scene.DrawFigureD(g, new ProfileFigure { x = 72, y = 97 }, 3);
            scene.DrawFigureB(g, new ProfileFigure { imageSets = new[] { 2, 7 }, frame = 8 });
            scene.DrawFigureC(g, "not a figure");
        });
        CollectionAssert.AreEqual(new[] { "DrawImage(\"images2/figure29\", 28, 103, 0)",
                                          "DrawImage(\"images2/figuredefault\", 0, 0, 0)" }, g.journal,
                                  "frame 8 lies past the table: nothing");
        scene.ReleaseFigureImages();
        scene.LoadFigureImages();
        Assert.AreNotSame(loaded, MapSceneA.images.figureImages, "loaded again after a release");
    }

    static int[] Flat(MapPoint[] table) { return table.SelectMany(p => new[] { p.x, p.y, p.z }).ToArray(); }

    [Test]
    public void ExtendedViewLayoutOfBothProfiles()
    {
        Screen(1024, 768, 700);
        ViewRoot.Scale = 2;
        ViewRoot.SoftKeyBarOffset = 0;
        ViewBase.TopMargin = 64;
        ExtendedViewAnchors.Centre = new MapPoint(0, 500);
        new MapSceneA().ComputeViewLayout();
        CollectionAssert.AreEqual(new[] { 517, 5, 0, 5, 350, 0, 517, 650, 0, 1019, 350, 1 }, Flat(ExtendedViewAnchors.TableA));
        CollectionAssert.AreEqual(new[] { 512, 2, 3, 10, 350, 20, 502, 561, 3, 964, 350, 3 }, Flat(ExtendedViewAnchors.TableB));
        // V2 is V - 24 while the soft-key bar offset is 0; m1 144, m2 194.
        CollectionAssert.AreEqual(new[] { 512, 97, 0, 144, 338, 0, 512, 372, 0, 880, 338, 0 }, Flat(ExtendedViewAnchors.TableC));
        CollectionAssert.AreEqual(new[] { 512, 0, 0, 72, 338, 0, 512, 436, 0, 952, 338, 0 }, Flat(ExtendedViewAnchors.TableD));
        CollectionAssert.AreEqual(new[] { 512, 196, 2, 221, 328, 0, 512, 262, 2, 803, 328, 1 }, Flat(ExtendedViewAnchors.TableE));

        Screen(480, 320, 280);
        ViewRoot.Scale = 1;
        ViewRoot.SoftKeyBarOffset = 8;
        ViewBase.TopMargin = 40;
        new MapSceneB().ComputeViewLayout();
        // Measured up from V less the offset, whatever the centre point.
        CollectionAssert.AreEqual(new[] { 240, 48, 0, 36, 136, 0, 240, 175, 0, 444, 136, 0 }, Flat(ExtendedViewAnchors.TableC));
        CollectionAssert.AreEqual(new[] { 240, 0, 0, 18, 136, 0, 240, 224, 0, 462, 136, 0 }, Flat(ExtendedViewAnchors.TableD));
        CollectionAssert.AreEqual(new[] { 240, 99, 2, 59, 126, 0, 240, 114, 2, 403, 126, 1 }, Flat(ExtendedViewAnchors.TableE));
    }

    [Test]
    public void BackgroundColourFromTheLowerLeftGroundTile()
    {
        var sheet = new SpriteSheet(GameImage.CreateFromBytesResource("images2/tiles"), 48, 48);
        GameCanvas.world = new WorldController();
        WorldController.MapWidth = 3;
        WorldController.MapHeight = 2;
        WorldController.GroundSheet = sheet;
        WorldController.GroundTiles = new short[] { 0, 0, 0, 0, -1, 0 };
        new MapSceneA().SampleBackgroundColour();
        Assert.AreEqual(-1, ExtendedViewAnchors.BackgroundColour, "tile -1 leaves it");
        // Tile 5 of a sheet of 4 rows: column 1, row 1, the cell at (48, 48).
        WorldController.GroundTiles[4] = 5;
        new MapSceneA().SampleBackgroundColour();
        Color expected = sheet.image.texture.GetPixel(48, sheet.image.height - 1 - 48);
        int rgb = ((int)Math.Round(expected.r * 255) << 16) | ((int)Math.Round(expected.g * 255) << 8) |
                  (int)Math.Round(expected.b * 255);
        Assert.AreEqual(rgb, ExtendedViewAnchors.BackgroundColour);
        Assert.AreEqual(-1, ExtendedViewAnchors.ColourIndex);
        WorldController.GroundTiles[4] = 100;
        new MapSceneA().SampleBackgroundColour();
        Assert.AreEqual(rgb, ExtendedViewAnchors.BackgroundColour, "a tile past the sheet is skipped");
    }

    class PanelOwner : IWidgetPanelOwner
    {
        public readonly List<string> calls = new List<string>();
        public void SelectTab(int tab) { calls.Add("tab " + tab); }
        public void StepPage(int delta) { calls.Add("page " + delta); }
        public int LeftHighlight { get { return 0; } }
        public int RightHighlight { get { return 0; } }
    }

    [Test]
    public void WidgetPanelTabsAndPagesByTouch()
    {
        WidgetPanel panel = WidgetPanel.GetInstance();
        panel.x = 0;
        panel.y = 0;
        panel.width = 400;
        WidgetPanel.TabRowHeight = 40;
        var owner = new PanelOwner();
        WidgetPanelFrame.Owner = owner;
        // Centre 200, top 40: the large profile's boxes, then the small one's.
        var touches = new[] {
            new { scene = (DisplayProfile)new MapSceneA(), x = 150, y = 80 }, new { scene = (DisplayProfile)new MapSceneA(), x = 280, y = 160 },
            new { scene = (DisplayProfile)new MapSceneB(), x = 210, y = 50 }, new { scene = (DisplayProfile)new MapSceneB(), x = 300, y = 300 },
        };
        foreach (var touch in touches)
        {
            Pointer(true, true, touch.x, touch.y);
            Assert.AreEqual(0, touch.scene.HitWidgetPanel());
        }
        CollectionAssert.AreEqual(new[] { "tab 1", "page 1", "tab 2" }, owner.calls, "a touch beside every box does nothing");
        Assert.IsTrue(GameCanvas.pointerPressedNow, "and keeps its press");
    }
}
