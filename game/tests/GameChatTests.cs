// The chat log and the player list view on the real engine: the bounded
// lists, unread counts, swipes and taps of the chat log, the marked text's
// quote, and the player list's replies, choices and close button.
using System.Linq;
using KavraEngine;
using NUnit.Framework;

class CountedAction : ActionCallback
{
    public int runs;
    public void Run() { runs++; }
}

[TestFixture]
public class GameChatTests : GameFixture
{
    ChatLogView chat;

    [SetUp]
    public void MakeChat()
    {
        MakeCanvas(480, 320);
        ChatLogView.ResetStatics();
        PlayerListView.ResetStatics();
        ServerConnection.sender.Clear();
        chat = ChatLogView.GetInstance();
    }

    void Frame()
    {
        chat.HandleListTouch();
        chat.Tick();
        GameCanvas.pointerPressedNow = GameCanvas.pointerReleasedNow = false;
    }

    static string Hex(sbyte[] bytes) { return string.Concat(bytes.Select(b => ((byte)b).ToString("X2")).ToArray()); }

    [Test]
    public void ListsAreBoundedAndUnreadCountsStopAt99()
    {
        for (int i = 0; i <= 100; i++)
            chat.AddPublicLine("Ann", "line " + i);
        Assert.AreEqual(100, chat.publicLines.Size());
        Assert.AreEqual("line 1", ((ChatThread)chat.publicLines.ElementAt(0)).Preview, "the 101st drops the oldest");

        for (int i = 0; i < 250; i++)
            chat.AddPrivateMessage(7, "Bo", "hi " + i, i % 2, null);
        var bo = (ChatThread)chat.entries.ElementAt(0);
        Assert.AreEqual(ChatThread.MaxUnread, bo.UnreadCount, "own messages count too, up to 99");
        Assert.AreEqual(ChatLogView.MaxMessages, bo.Messages.Size());
        for (int partner = 100; partner < 250; partner++)
            chat.AddPrivateMessage(partner, "p" + partner, "x", 0, null);
        Assert.AreEqual(ChatLogView.MaxConversations, chat.entries.Size());
        Assert.AreEqual(249, ((ChatThread)chat.entries.ElementAt(99)).PeerId, "the newest kept");
        Assert.IsTrue(chat.newMessage);
    }

    [Test]
    public void SwipesOfTenUnitsShowAndHideTheRemoveButtonAndTapsOpenLater()
    {
        var invite = new CountedAction();
        int rowY = 0;
        foreach (int s in new[] { 2, 1 })
        {
            ViewRoot.Scale = s;
            ChatLogView.ResetStatics();
            chat = ChatLogView.GetInstance();
            chat.AddPrivateMessage(1, "Averyveryverylongname", "hello", 0, null);
            chat.AddPrivateMessage(2, "Cy", "come along?", 0, invite);
            chat.Show();
            chat.SetMode(1);
            Assert.AreEqual(2, chat.rowCount);
            rowY = chat.top + chat.headerHeight + 10 * s + chat.rowHeight / 2;
            Press(300, rowY);
            Frame();
            GameCanvas.pointerX = 300 - 10 * s + 1;
            Frame();
            Assert.AreEqual(-1, chat.deleteRow, "short of 10 x s");
            GameCanvas.pointerX = 300 - 10 * s;
            Frame();
            Assert.AreEqual(0, chat.deleteRow, "10 x s to the left shows it");
            Release();
            Frame();
            Press(200, rowY);
            Frame();
            GameCanvas.pointerX = 200 + 10 * s + 1;
            Release();
            Frame();
            Assert.AreEqual(-1, chat.deleteRow, "more than 10 x s to the right hides it");
        }
        ViewRoot.Scale = 1;
        while (chat.openDelay > 0)
            Frame();

        // A quick tap opens the row 5 ticks later; the name is cut to 10.
        Press(100, rowY);
        Frame();
        Release();
        Frame();
        Assert.AreEqual(1, chat.mode);
        for (int i = 0; i < 3; i++)
            Frame();
        Assert.AreEqual(1, chat.mode, "not yet");
        Frame();
        Assert.AreEqual(2, chat.mode, "the release tick and 4 more: 5 ticks");
        Assert.AreEqual("Averyveryv", chat.tabCaptions[2]);
        Assert.AreEqual(0, chat.currentEntry.UnreadCount, "opening resets the count");

        // An invitation runs its action and leaves the list.
        chat.SetMode(1);
        chat.selectedRow = 1;
        chat.OpenSelectedEntry();
        Assert.AreEqual(1, invite.runs);
        Assert.AreEqual(1, chat.entries.Size());
    }

    [Test]
    public void SendingAddsOwnLinesAndAMarkedTextQuotesAtMost8KBOfTheNewest()
    {
        var bo = new PlayerCharacter { id = 9, name = "Bo" };
        chat.OpenConversation(bo);
        Assert.AreEqual(2, chat.mode);
        Assert.AreSame(chat, GameCanvas.currentScreen);
        chat.textField.SetText("");
        chat.SendText();
        Assert.AreEqual(0, ServerConnection.sender.Count, "an empty text is not sent");
        chat.textField.SetText("hello");
        chat.SendText();
        Message plain = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(-6, plain.command);
        Assert.AreEqual("00000009" + "0005" + Hex(System.Text.Encoding.UTF8.GetBytes("hello").Select(b => (sbyte)b).ToArray()),
                        Hex(plain.GetPayload()));
        Assert.AreEqual(1, chat.currentEntry.Messages.Size());
        Assert.IsTrue(((WrappedTextBlock)chat.currentEntry.Messages.ElementAt(0)).flag, "own");
        Assert.AreEqual("", chat.textField.GetText());

        string longLine = new string('x', 150);
        for (int i = 0; i < 180; i++)
            chat.AddPrivateMessage(9, "Bo", longLine + i, 0, null);
        ServerConnection.sender.Clear();
        chat.textField.SetText("see " + ChatLogView.Marker);
        chat.SendText();
        Message marked = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(-72, marked.command);
        Assert.LessOrEqual(marked.GetPayload().Length, 4 + 2 + 10 + ChatLogView.MaxQuotedBytes + 16);
        string sent = System.Text.Encoding.UTF8.GetString(marked.GetPayload().Skip(6).Select(b => (byte)b).ToArray());
        StringAssert.EndsWith("179", sent, "the newest line is quoted");
        Assert.AreEqual(181, chat.currentEntry.Messages.Size(), "a marked text is not added");
    }

    // ---- the player list

    static sbyte[] Body(params object[] fields)
    {
        var w = new ByteWriter();
        foreach (object f in fields)
        {
            if (f is string)
                w.WriteUTF((string)f);
            else if (f is int)
                w.WriteInt((int)f);
            else if (f is short)
                w.WriteShort((short)f);
            else
                w.WriteByte((sbyte)f);
        }
        return w.ToByteArray();
    }

    [Test]
    public void APlaceListWithoutOptionsChoosesTheRowWithOptionFF()
    {
        PlayerListView view = PlayerListView.GetInstance();
        sbyte[] body = Body("Places", 77, (sbyte)0, (sbyte)3, (short)2, (short)5, "Mill", "old", (short)6, "Well", "deep",
                            (sbyte)0);
        view.OnListReply("k", body);
        Assert.AreEqual(PlayerListView.PlaceMode, view.mode);
        Assert.AreEqual(2, PlayerListView.entries.Size());
        Assert.IsNull(view.leftCommand, "no options");
        Assert.IsNull(PlayerListView.listCache.Get("k"));
        view.SelectItem(1, false);
        view.SelectItem(1, true);
        Message sent = ServerConnection.sender.Snapshot().Single();
        Assert.AreEqual(-81, sent.command);
        Assert.AreEqual("0000004D" + "03" + "0001" + "FF", Hex(sent.GetPayload()), "[id kind row FF]");

        // Cut short or with a count past what remains: refused whole.
        foreach (int cut in new[] { 3, body.Length - 1 })
        {
            view.OnListReply("k-1", body.Take(cut).ToArray());
            Assert.AreEqual("Places", view.title);
            Assert.AreEqual(2, PlayerListView.entries.Size());
        }
        view.OnListReply("a-b", Body("T", 1, (sbyte)1, (sbyte)0, (short)-3, (sbyte)0));
        Assert.AreEqual("Places", view.title, "a negative count is refused");
    }

    [Test]
    public void ASecondTapOnTheFocusedRowRunsTheOptionsAndTheCloseButtonNeedsARelease()
    {
        PlayerListView view = PlayerListView.GetInstance();
        sbyte[] body = Body("Near", 5, (sbyte)1, (sbyte)2, (short)1, (sbyte)1, (short)40, 501, (short)-1, "Ann", "hi",
                            (sbyte)1, (sbyte)4, "Wave");
        view.OnListReply("5-2-0", body);
        Assert.IsNotNull(PlayerListView.listCache.Get("5-2-0"), "two hyphens: kept");
        Assert.IsNotNull(view.leftCommand);
        view.SelectItem(0, true);
        Assert.AreSame(OptionListWindow.GetInstance(), GameCanvas.secondaryView, "the option menu");
        Assert.AreEqual(1, OptionListWindow.GetInstance().entries.Size());
        GameCanvas.secondaryView = null;

        // The close button: dragged off it, the release does not close.
        Press(GameCanvas.canvasWidth - 30, 30);
        view.Update();
        Assert.AreEqual(PlayerListView.ClosePressedFrame, PlayerListView.closeButtonFrame);
        GameCanvas.pointerX = 10;
        GameCanvas.pointerY = 200;
        view.Update();
        Release();
        view.Update();
        Assert.AreSame(view, GameCanvas.currentScreen);
        Assert.IsNotNull(PlayerListView.entries);
        Press(GameCanvas.canvasWidth - 30, 30);
        view.Update();
        Release();
        view.Update();
        Assert.IsNull(PlayerListView.entries, "closed");
    }

    // ---- the text prompt

    [Test]
    public void ThePromptBoxIsAtLeastHalfTheCanvasAndAPictureGrowsItUpwards()
    {
        TextPromptDialog prompt = GameCanvas.sideView;
        var confirm = new CountedAction();
        prompt.ShowInput("Name?", confirm, 0, GameCanvas.currentScreen);
        Assert.AreSame(prompt, GameCanvas.activeDialog);
        Assert.AreEqual(240, prompt.width, "a short message gets half the canvas");
        string longText = string.Join(" ", Enumerable.Repeat("a long message", 40).ToArray());
        prompt.ShowInput(longText, confirm, 0, GameCanvas.currentScreen);
        Assert.AreEqual(480 - 40, prompt.width);
        Assert.Greater(prompt.lines.Length, 1);
        foreach (string line in prompt.lines)
            Assert.LessOrEqual(GameCanvas.fontLarge.StringWidth(line.TrimEnd()), 480 - 60 + 20, line);
        int height = prompt.height, y = prompt.y;
        prompt.SetImage(new GameImage { width = 30, height = 44 });
        Assert.AreEqual(height + 44, prompt.height);
        Assert.AreEqual(y - 44, prompt.y);
        new TextPromptSubmit(prompt).Run();
        Assert.AreEqual(1, confirm.runs, "submitting runs the confirm command");
    }
}
