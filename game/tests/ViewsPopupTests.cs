// The overlays and popups on the real engine: the notice markup (fixtures
// and a table of hostile markup), the command popup list, the item list
// popup, the number picker and the chat thread.
using System;
using System.Linq;
using NUnit.Framework;

class CountingCommand : Command
{
    public int runs;
    public CountingCommand(string caption) : base(caption, (ActionCallback)null) { action = new CountOnRun(this); }
}

class CountOnRun : ActionCallback
{
    readonly CountingCommand owner;
    public CountOnRun(CountingCommand owner) { this.owner = owner; }
    public void Run() { owner.runs++; }
}

[TestFixture]
public class ViewsPopupTests : GameFixture
{
    [SetUp]
    public void Canvas()
    {
        GameCanvas.fontLarge = GameCanvas.font1 = GameCanvas.font2 = GameCanvas.font3 = new FixedFont();
        GameCanvas.canvasWidth = 800;
        GameCanvas.canvasHeight = GameCanvas.viewHeight = 600;
        GameCanvas.halfWidth = 400;
        ViewRoot.FontHeightB = 12;
        GameCanvas.popup = new PopupView();
    }

    static string Hex(sbyte[] bytes)
    {
        return string.Join("", bytes.Select(b => ((byte)b).ToString("X2")).ToArray());
    }

    static GameImage Image(int w, int h)
    {
        return new GameImage { width = w, height = h };
    }

    // ---- notices

    static string[] LineTexts(RichMessageOverlay notice)
    {
        var texts = new string[notice.lines.Size()];
        for (int i = 0; i < texts.Length; i++)
            texts[i] = ((MarqueeText)notice.lines.ElementAt(i)).Text;
        return texts;
    }

    [Test]
    public void NoticeMarkupLaysOutAsTheServerMeantIt()
    {
        const char P = RichMessageOverlay.PictureMarker, R = RichMessageOverlay.RuleMarker;
        var images = new KeyedTable();
        images.Put("7", Image(40, 20));
        images.Put("8", Image(30, 50));
        RichMessageOverlay notice = RichMessageOverlay.GetInstance();

        // Without a picture marker the rule marker is plain text.
        notice.Setup(images, "T", "one" + R + "two", RichMessageOverlay.NoCode);
        CollectionAssert.AreEqual(new[] { "one" + R + "two" }, LineTexts(notice));
        Assert.IsNull(notice.middleCommand, "no code, no middle key");

        // Before a picture: rule parts become rule lines, the last part loses its last character.
        notice.Setup(images, "T", "ff0000" + R + "Hello!" + P + "7,17,0" + P + "after", RichMessageOverlay.NoCode);
        CollectionAssert.AreEqual(new[] { R + "ff0000", "Hello", "after" }, LineTexts(notice));
        var picture = (MessagePicture)notice.pictures.ElementAt(0);
        Assert.AreEqual(new[] { 1, 40, 20 }, new[] { picture.alignment, picture.width, picture.height });

        // A floating picture shares the previous band: the bottoms line up, cursorY ends 10 above them.
        notice.Setup(images, "T", "x" + P + "7,0,0" + P + P + "8,24,1", RichMessageOverlay.NoCode);
        var first = (MessagePicture)notice.pictures.ElementAt(0);
        var second = (MessagePicture)notice.pictures.ElementAt(1);
        Assert.AreEqual(first.top + first.height, second.top + second.height);
        Assert.AreEqual(second.top + second.height - 10, notice.cursorY);
        Assert.AreEqual(2, second.alignment);

        // Bold and aligned runs.
        const char B = RichMessageOverlay.BoldMarker, E = RichMessageOverlay.RunEndMarker,
                   A = RichMessageOverlay.AlignmentMarker;
        notice.Setup(images, "T", "a" + B + "bold" + E + "c" + A + "2mid" + E + "d", RichMessageOverlay.NoCode);
        CollectionAssert.AreEqual(new[] { "a", B + "bold", "c", "mid", "d" }, LineTexts(notice));
        Assert.AreEqual(2, ((MarqueeText)notice.lines.ElementAt(3)).Alignment);
    }

    [Test]
    public void ANoticeCodeIsSentByTheMiddleKey()
    {
        RichMessageOverlay notice = RichMessageOverlay.GetInstance();
        notice.Setup(new KeyedTable(), "T", "text", 5);
        Assert.IsNotNull(notice.middleCommand);
        notice.middleCommand.action.Run();
        Message sent = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(new object[] { (sbyte)-58, "05" }, new object[] { sent.command, Hex(sent.GetPayload()) });
    }

    [Test]
    public void TheNoticeWindowFitsItsTextWithinLimits()
    {
        RichMessageOverlay notice = RichMessageOverlay.GetInstance();
        // Widest line 30 + 100, but never below twice the title's minimum (80 + title).
        notice.Setup(new KeyedTable(), "Title", "abc", RichMessageOverlay.NoCode);
        Assert.AreEqual(2 * (50 + 80), notice.width);
        Assert.AreEqual((800 - notice.width) / 2, notice.x);
        // A line wider than the canvas less 100 fills the canvas (sized afresh, as a new notice is).
        notice.SizeToScreen();
        notice.Setup(new KeyedTable(), "T", new string('w', 75), RichMessageOverlay.NoCode);
        Assert.AreEqual(new[] { 800, 600 }, new[] { notice.width, notice.height });
        // The canvas's resize lays the open notice out again for the new size.
        notice.Setup(new KeyedTable(), "Title", "abc", RichMessageOverlay.NoCode);
        GameCanvas.canvasWidth = 400;
        GameCanvas.canvasHeight = 300;
        notice.SetHeight(300);
        Assert.AreEqual(new[] { 260, (400 - 260) / 2 }, new[] { notice.width, notice.x });
    }

    [Test]
    public void HostileMarkupNeverThrows()
    {
        const char P = RichMessageOverlay.PictureMarker, R = RichMessageOverlay.RuleMarker,
                   B = RichMessageOverlay.BoldMarker, E = RichMessageOverlay.RunEndMarker,
                   A = RichMessageOverlay.AlignmentMarker, F = RichMessageOverlay.FieldSeparator;
        var images = new KeyedTable();
        images.Put("1", Image(10, 10));
        string[] table = {
            "", "" + P, "" + P + P, "" + P + P + P, P + "1" + F + "2", P + "x,y,z" + P, P + "99,0,0" + P,
            P + "1,0,1" + P, P + "-1,-5,-9" + P, P + "99999999999,0,0" + P, "" + R, "" + R + R + P, R + "zz" + P,
            "" + B, "" + B + E, "" + A, "a" + A, A + "9text", A + "" + E, "" + B + A + "1" + E + E, "" + P + R + B + A + E,
            new string(P, 100), new string(R, 50) + P, "\n\n\n" + P + "1,17,1" + P + "\n",
            "a" + P + "1" + F + "17" + F + "1" + F + "4" + P, "\u0000" + P + "\u0000",
        };
        foreach (string markup in table)
        {
            RichMessageOverlay notice = RichMessageOverlay.GetInstance();
            Assert.DoesNotThrow(() => notice.Setup(images, "t", markup, 1), "markup " + Escape(markup));
            Assert.DoesNotThrow(() => notice.Setup(images, null, null, RichMessageOverlay.NoCode));
        }
    }

    static string Escape(string s)
    {
        return string.Join(" ", s.Select(c => ((int)c).ToString("X")).ToArray());
    }

    [Test]
    public void TheNoticeCloseButtonClosesOnlyWhenReleasedOnIt()
    {
        RichMessageOverlay notice = RichMessageOverlay.GetInstance();
        notice.Setup(new KeyedTable(), "T", "abc", RichMessageOverlay.NoCode);
        GameCanvas.fullScreenView = notice;
        int cx = notice.x + notice.width - 20 + 20, cy = notice.y + 20 + 20;
        SetPointer(true, true, false, cx, cy);
        notice.Update();
        SetPointer(false, true, false, cx - 300, cy + 300);
        notice.Update();
        SetPointer(false, false, true, cx - 300, cy + 300);
        notice.Update();
        Assert.IsFalse(GameCanvas.pointerReleasedNow, "the release is consumed");
        Assert.AreSame(notice, GameCanvas.fullScreenView);
        SetPointer(true, true, false, cx, cy);
        notice.Update();
        SetPointer(false, false, true, cx, cy);
        notice.Update();
        Assert.IsNull(GameCanvas.fullScreenView);
        Assert.AreNotSame(notice, RichMessageOverlay.GetInstance(), "a closed notice is forgotten");
    }

    // ---- the command popup list

    [Test]
    public void APopupListRowRunsOnATapOrAHoldButNotOnADrag()
    {
        var commands = new ListWrapper();
        var rows = new CountingCommand[3];
        for (int i = 0; i < 3; i++)
            commands.AddElement(rows[i] = new CountingCommand("row " + i));
        CommandPopupList list = CommandPopupList.GetInstance();

        // A quick tap on row 1: highlighted, run 5 ticks later, then closed.
        list.Show(commands, 300, 100);
        Assert.AreSame(list, GameCanvas.secondaryView);
        Assert.AreEqual(0, list.scroll.Max, "three rows fit: no scroll");
        int rowY = 25 + 45 + 10;
        SetPointer(true, true, false, 300, rowY);
        list.StepA();
        list.StepB();
        SetPointer(false, false, true, 300, rowY);
        list.StepA();
        Assert.AreEqual(new[] { 1, 5 }, new[] { list.selected, list.runCountdown });
        Assert.IsFalse(list.dragging, "highlighted");
        for (int i = 0; i < 4; i++)
            list.StepB();
        Assert.AreEqual(0, rows[1].runs);
        list.StepB();
        Assert.AreEqual(1, rows[1].runs);
        Assert.IsNull(GameCanvas.secondaryView);

        // Held 6 frames without moving: runs at once.
        list.Show(commands, 300, 100);
        SetPointer(true, true, false, 300, rowY + 45);
        list.StepA();
        for (int i = 0; i < 5; i++)
        {
            SetPointer(false, true, false, 300, rowY + 45);
            list.StepA();
        }
        SetPointer(false, false, true, 300, rowY + 45);
        list.StepA();
        Assert.AreEqual(1, rows[2].runs);
        Assert.IsNull(GameCanvas.secondaryView);

        // Dragged 30 pixels: nothing runs, the popup stays and springs back.
        list.Show(commands, 300, 100);
        SetPointer(true, true, false, 300, rowY);
        list.StepA();
        SetPointer(false, true, false, 300, rowY - 30);
        list.StepA();
        SetPointer(false, false, true, 300, rowY - 30);
        list.StepA();
        for (int i = 0; i < 40; i++)
            list.StepB();
        Assert.AreEqual(new[] { 0, 1, 1 }, rows.Select(r => r.runs).ToArray());
        Assert.AreSame(list, GameCanvas.secondaryView);
        Assert.AreEqual(0f, list.scroll.Offset, 1f);

        // A tap outside the column closes it without running anything.
        SetPointer(true, true, false, 700, 300);
        list.StepA();
        SetPointer(false, false, true, 700, 300);
        list.StepA();
        Assert.IsNull(GameCanvas.secondaryView);
        Assert.AreEqual(new[] { 0, 1, 1 }, rows.Select(r => r.runs).ToArray());
    }

    // The room buttons open the list at the right edge: its rows and their
    // captions stay on the screen, and the buttons are hidden while it shows.
    [Test]
    public void APopupListAtTheRightEdgeStaysOnTheScreen()
    {
        var commands = new ListWrapper();
        commands.AddElement(new CountingCommand("Sit down"));
        CommandPopupList list = CommandPopupList.GetInstance();
        list.Show(commands, 790, 100);
        Assert.IsTrue(TopBarConditions.BlockingListOpen());
        // (row x, caption width) -> (drawn row x, drawn caption centre); rows are 60 wide.
        int[][] cases = { new[] { 790, 80, 770, 758 }, new[] { 400, 80, 400, 400 }, new[] { 5, 100, 30, 52 },
                          new[] { 400, 900, 400, 400 } };
        foreach (int[] c in cases)
        {
            int x = list.ColumnX(c[0]);
            Assert.AreEqual(new[] { c[2], c[3] }, new[] { x, CommandPopupList.CaptionX(x, c[1]) }, "row at " + c[0]);
        }
        // The column still answers where it was laid out.
        SetPointer(true, true, false, 790, 25 + 10);
        list.StepA();
        Assert.IsTrue(list.tracking);
        GameCanvas.secondaryView = null;
        Assert.IsFalse(TopBarConditions.BlockingListOpen());
    }

    // ---- the item list popup

    [Test]
    public void TheItemListScrollsWithinItsRangeAndClosesByItsButton()
    {
        // Widths 30 + 40 = 70 -> 80; then 80 + 40 = 120 -> 130.
        var popup = new ItemListPopup(new short[] { 1, 2 }, new[] { "abc", "abcdefgh" });
        Assert.AreEqual(130, popup.width);
        Assert.AreEqual(0, popup.scrollLimit, "two rows fit");
        var ids = new short[20];
        var texts = Enumerable.Range(0, 20).Select(i => "item " + i).ToArray();
        popup = new ItemListPopup(ids, texts);
        GameCanvas.activeDialog = popup;
        // 20 x 17 - 130 = 210.
        Assert.AreEqual(210, popup.scrollLimit);
        GameCanvas.keyPressed[8] = true;
        popup.Update();
        Assert.AreEqual(12, popup.scrollTarget);
        GameCanvas.keyPressed[8] = false;
        GameCanvas.keyPressed[2] = true;
        popup.Update();
        popup.Update();
        Assert.AreEqual(0, popup.scrollTarget, "never past 0");
        Assert.IsTrue(GameCanvas.keyPressed[2], "the flags are left as they are");
        GameCanvas.keyPressed[2] = false;

        // The close button: slide off and release keeps it open and consumes the release.
        int lx = popup.ListX, ly = popup.ListY;
        SetPointer(true, true, false, lx + popup.width + 10, ly - 10);
        popup.Update();
        SetPointer(false, true, false, lx, ly + 100);
        popup.Update();
        SetPointer(false, false, true, lx, ly + 100);
        popup.Update();
        Assert.IsFalse(GameCanvas.pointerReleasedNow);
        Assert.AreSame(popup, GameCanvas.activeDialog);
        SetPointer(true, true, false, lx + popup.width + 10, ly - 10);
        popup.Update();
        SetPointer(false, false, true, lx + popup.width + 10, ly - 10);
        popup.Update();
        Assert.IsNull(GameCanvas.activeDialog);
        // Mismatched arrays are cut to the shorter one.
        Assert.AreEqual(1, new ItemListPopup(new short[] { 1, 2 }, new[] { "a" }).names.Length);
        Assert.AreEqual(0, new ItemListPopup(null, null).names.Length);
    }

    // ---- the number picker

    [Test]
    public void TheNumberPickerMovesWithinItsGridAndSendsTheChoice()
    {
        NumberPickerPopup picker = NumberPickerPopup.GetInstance();
        // The test data has no button picture: the popup opens unbuilt and builds once it has one.
        picker.Step();
        Assert.AreSame(picker, GameCanvas.activeDialog);
        Assert.IsNull(picker.middleCommand);
        picker.ButtonSheet = new SpriteSheet(Image(65, 36), 65, 18);
        picker.Step();
        Assert.AreEqual(new[] { 225, 114 }, new[] { picker.BoxWidth, picker.BoxHeight });
        // (from, key slot, to)
        int[][] moves = { new[] { 0, 4, 0 }, new[] { 0, 2, 0 }, new[] { 8, 6, 8 }, new[] { 8, 8, 8 },
                          new[] { 2, 6, 2 }, new[] { 2, 8, 5 }, new[] { 4, 4, 3 }, new[] { 4, 2, 1 } };
        foreach (int[] move in moves)
        {
            picker.Selected = move[0];
            GameCanvas.keyPressed[move[1]] = true;
            picker.Update();
            Assert.AreEqual(move[2], picker.Selected, "from " + move[0] + " by " + move[1]);
            Assert.IsFalse(GameCanvas.keyPressed[move[1]], "consumed");
        }
        // Two keys pending: the first of up, left, right, down only.
        picker.Selected = 4;
        GameCanvas.keyPressed[6] = GameCanvas.keyPressed[2] = true;
        picker.Update();
        Assert.AreEqual(1, picker.Selected);
        Assert.IsTrue(GameCanvas.keyPressed[6], "the other stays pending");
        GameCanvas.keyPressed[6] = false;

        // A tap on the middle button gives index 4; confirming sends -102 with its number.
        SetPointer(true, true, false, picker.BoxX + picker.CellWidth * 3 / 2, picker.BoxY + picker.CellHeight * 3 / 2);
        picker.Update();
        Assert.AreEqual(4, picker.Selected);
        Assert.IsFalse(GameCanvas.pointerPressedNow);
        new NumberPickerConfirm().Run();
        Message sent = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual((sbyte)-102, sent.command);
        Assert.AreEqual(picker.Values[4].ToString("X8"), Hex(sent.GetPayload()));

        // The right key closes; the selection stays for the next opening.
        GameCanvas.activeDialog = picker;
        picker.OnListenerCommand(NumberPickerPopup.CloseId, 0);
        Assert.IsNull(GameCanvas.activeDialog);
        picker.Step();
        Assert.AreEqual(4, picker.Selected);
    }

    // ---- chat threads

    [Test]
    public void ChatThreadsCountUnreadTextsUpTo99()
    {
        var thread = new ChatThread(7, "ann", "hi");
        Assert.AreEqual(new object[] { 1, (short)1, "hi" },
                        new object[] { thread.Messages.Size(), thread.UnreadCount, thread.Preview });
        ChatThread notice = ChatThread.Notice("news", "text");
        Assert.AreEqual(new object[] { -1, (short)0, null }, new object[] { notice.PeerId, notice.UnreadCount, notice.Messages });

        thread.AddMessage("", 0);
        Assert.AreEqual(new object[] { "", (short)2, 1 },
                        new object[] { thread.Preview, thread.UnreadCount, thread.Messages.Size() },
                        "an empty text counts but adds no message");
        for (int i = 0; i < 120; i++)
            thread.AddMessage("m", 1);
        Assert.AreEqual(99, thread.UnreadCount);

        // 2 x (800 / 3) = 532: 53 characters (530) stay whole, 54 (540) are cut to the first wrapped line.
        string fits = new string('a', 53), cut = new string('b', 27) + "\n" + new string('c', 27);
        thread.AddMessage(fits, 0);
        Assert.AreEqual(fits, thread.Preview);
        thread.AddMessage(cut, 0);
        Assert.AreEqual(new string('b', 27), thread.Preview);
    }
}
