// The chat screen: the public lines said on the map (mode 0), the private
// conversations (mode 1) and one open conversation (mode 2), with touch
// scrolling and flinging, two or three tabs, a sideways swipe that shows a
// row's remove button, and a text field with a send command. Messages keep
// arriving while another screen is shown; the lists are bounded.
using KavraEngine;

public class ChatLogView : ViewBase
{
    public const int MaxPublicLines = 100;
    public const int MaxConversations = 100;
    public const int MaxMessages = 200;
    // The most of a conversation a marked text quotes (the newest lines).
    public const int MaxQuotedBytes = 8 * 1024;
    public const int ShortTapTicks = 4;
    public const int OpenDelay = 5;
    public const int TitleLength = 10;
    public const int UnreadLimit = 99;

    // Game data: captions and literals.
    public const string PublicCaption = "Chat", ConversationsCaption = "Messages";
    public const string SystemConversation = "System";
    public const string Marker = "#log";
    public const string QuoteSeparator = "\n--\n";
    public const string SpeakerSeparator = ": ";
    public const string TailNames = "chattail", UnreadName = "chatunread", ButtonName = "chatbuttons",
                        BlinkName = "chatblink";

    static ChatLogView instance;
    public static GameImage[] bubbleTails = new GameImage[2];

    public string[] tabCaptions = { PublicCaption, ConversationsCaption, "" };
    public ListWrapper publicLines = new ListWrapper();
    public ListWrapper entries = new ListWrapper();
    public ChatThread currentEntry;
    public ViewBase previousView;
    public TextField textField;
    public Command sendCommand;
    public SpriteSheet blinkSheet, buttonSheet;
    public GameImage unreadImage;
    public int left, top, width, height, tabWidth, mode, headerHeight, listHeight;
    public new int rowHeight = 30;
    public int selectedRow, rowCount;
    public readonly FlingScroller scroll = new FlingScroller();
    public bool newMessage;
    public int deleteRow = -1;
    public bool pressing, deletePressed, tracking, flingWasActive, swipeCandidate;
    public sbyte pressedTab = -1;
    public int openDelay, lastY, flingStartY;
    public long pressTick, tick, flingStartTick = -1;
    public sbyte pressTarget;
    public sbyte tabCount = 2;
    public int lineHeight;

    public static ChatLogView GetInstance() { return instance ?? (instance = new ChatLogView()); }
    public static ChatLogView Existing() { return instance; }
    public static void ResetStatics() { instance = null; }

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static string Folder { get { return TextTables.ImageFolder(GameCanvas.uiScale == 2 ? 2 : 1); } }
    static bool Portrait { get { return (int)Screen.orientation == 1; } }

    public int scrollPos { get { return (int)scroll.Offset; } }
    public int scrollTarget { get { return (int)scroll.Target; } }
    public int maxScroll { get { return scroll.Max; } }

    public ChatLogView()
    {
        int s = S;
        height = GameCanvas.canvasHeight;
        headerHeight = 35 * s;
        textField = new TextField(5 * s, this, new ChatSendAction());
        textField.SetFocus(true);
        textField.SetInputType(KeyboardInput.mode);
        Layout(GameCanvas.canvasHeight);
        textField.Left = 5 * s;
        textField.MaxLength = 40;
        bubbleTails = new[] { GameImage.CreateFromBytesResource(Folder + TailNames + "0"),
                              GameImage.CreateFromBytesResource(Folder + TailNames + "1") };
        unreadImage = GameImage.CreateFromBytesResource(Folder + UnreadName);
        buttonSheet = new SpriteSheet(GameImage.CreateFromBytesResource(Folder + ButtonName), 37 * s, 23 * s);
        Layout(height);
    }

    // ---- the lists

    public void AddPublicLine(string name, string text)
    {
        ChatThread line = ChatThread.Notice(name ?? "", text ?? "");
        line.PeerId = ChatThread.NoPeer;
        publicLines.AddElement(line);
        while (publicLines.Size() > MaxPublicLines)
            publicLines.RemoveElementAt(0);
        if (mode == 0)
        {
            rowCount = publicLines.Size();
            UpdateScrollRange();
        }
    }

    ChatThread Find(int partnerId)
    {
        for (int i = 0; i < entries.Size(); i++)
        {
            var e = (ChatThread)entries.ElementAt(i);
            if (e.PeerId == partnerId)
                return e;
        }
        return null;
    }

    public void AddPrivateMessage(int partnerId, string name, string text, int own, ActionCallback action)
    {
        text = text ?? "";
        ChatThread entry = Find(partnerId);
        if (entry != null)
        {
            entry.AddMessage(text, (byte)own);
            TrimMessages(entry);
            if (mode == 2 && entry == currentEntry)
            {
                rowCount = MessageRows(entry);
                UpdateScrollRange();
            }
        }
        else
        {
            entry = new ChatThread(partnerId, name ?? "", text);
            entry.Action = action;
            entries.AddElement(entry);
            TrimConversations();
        }
        if (mode == 1)
        {
            rowCount = entries.Size();
            UpdateScrollRange();
        }
        if (!(mode == 1 && GameCanvas.currentScreen == this))
            newMessage = true;
    }

    static void TrimMessages(ChatThread entry)
    {
        if (entry.Messages == null)
            return;
        while (entry.Messages.Size() > MaxMessages)
            entry.Messages.RemoveElementAt(0);
    }

    // The oldest conversation goes first; the open one stays.
    void TrimConversations()
    {
        while (entries.Size() > MaxConversations)
        {
            int drop = entries.ElementAt(0) == currentEntry ? 1 : 0;
            entries.RemoveElementAt(drop);
            if (deleteRow >= 0)
                deleteRow = -1;
        }
    }

    static int MessageRows(ChatThread entry)
    {
        int n = 0;
        if (entry == null || entry.Messages == null)
            return 0;
        for (int i = 0; i < entry.Messages.Size(); i++)
            n += ((WrappedTextBlock)entry.Messages.ElementAt(i)).lines.Size() + 2;
        return n;
    }

    public void OpenConversation(PlayerCharacter player)
    {
        AddPrivateMessage(player.id, player.name, "", 0, null);
        currentEntry = Find(player.id) ?? (ChatThread)entries.ElementAt(entries.Size() - 1);
        Show();
        SetMode(2);
    }

    // ---- layout and modes

    public void Layout(int h)
    {
        int s = S;
        height = h;
        width = GameCanvas.canvasWidth;
        tabWidth = Portrait ? 80 * s : 100 * s;
        listHeight = height - headerHeight;
        textField.Top = height - textField.Height - 3 * s;
        sendCommand = new Command(TextTables.sendCaption, new ChatSendAction());
        sendCommand.x = GameCanvas.canvasWidth - WidgetPanel.ButtonWidth / 2 - 2 * s;
        sendCommand.y = textField.Top + textField.Height / 2 - WidgetPanel.ButtonHeight / 2;
        textField.Width = sendCommand.x - WidgetPanel.ButtonWidth / 2 - 10 * s;
        SetMode(mode);
    }

    public override void SetHeight(int h) { Layout(h); }

    static int TabHeight { get { return 40 * S; } }

    bool IsSystemConversation { get { return currentEntry != null && currentEntry.Name == SystemConversation; } }

    public void SetMode(int m)
    {
        int s = S;
        int tabH = TabHeight;
        int max = scroll.Max;
        if (m == 0)
        {
            rowHeight = s == 1 ? 40 : 60;
            listHeight = height - tabH - textField.Height - 10 * s;
            rowCount = publicLines.Size();
            UpdateScrollRange();
            max = scroll.Max;
            middleCommand = sendCommand;
        }
        else if (m == 1)
        {
            rowHeight = s == 1 ? 50 : 70;
            listHeight = height - tabH - 12 * s;
            max = entries.Size() * rowHeight - (listHeight - 10 * s);
            rowCount = entries.Size();
            middleCommand = null;
            if (!Portrait && KeyboardInput.keyboard != null)
            {
                KeyboardInput.keyboard.active = false;
                KeyboardInput.keyboard = null;
            }
            newMessage = false;
        }
        else if (m == 2)
        {
            if (currentEntry == null)
                return;
            tabCount = 3;
            GameFont font = GameCanvas.fontE15;
            rowHeight = System.Math.Max(1, font != null ? font.Height() : 12);
            listHeight = height - tabH - 5 * s;
            middleCommand = null;
            if (!IsSystemConversation)
            {
                listHeight = height - tabH - textField.Height;
                middleCommand = sendCommand;
            }
            int n = MessageRows(currentEntry);
            max = rowHeight * n - listHeight;
            rowCount = n;
            string name = currentEntry.Name ?? "";
            tabCaptions[2] = name.Length > TitleLength ? name.Substring(0, TitleLength) : name;
            lineHeight = rowHeight;
        }
        else
        {
            return;
        }
        scroll.Max = System.Math.Max(max, 0);
        scroll.Jump(scroll.Max);
        scroll.Velocity = 0f;
        mode = m;
    }

    // A list at its end stays at its end.
    public void UpdateScrollRange()
    {
        int r = rowHeight * rowCount - (listHeight - 14 * S);
        if ((int)scroll.Target == scroll.Max)
            scroll.Target = r;
        scroll.Max = r;
        if (r < 0)
        {
            scroll.Max = 0;
            scroll.Jump(0);
        }
    }

    public override void Show()
    {
        int s = S;
        if (blinkSheet == null)
            blinkSheet = new SpriteSheet(GameImage.CreateFromBytesResource(Folder + BlinkName), 6 * s, 6 * s);
        if (GameCanvas.currentScreen != this)
            previousView = GameCanvas.currentScreen;
        Layout(GameCanvas.canvasHeight);
        GameCanvas.currentScreen = this;
        SetMode(0);
        dragging = true;
    }

    // ---- input

    bool TabRect(int i)
    {
        int s = S;
        return GameCanvas.IsPointerInRect(left + 12 * s + (tabWidth + 20) * i, top, tabWidth + 20, TabHeight);
    }

    public bool CloseRect()
    {
        int s = S;
        return GameCanvas.IsPointerInRect(GameCanvas.canvasWidth - 45 * s, top + headerHeight - 20 * s, 40 * s, 40 * s);
    }

    public override void Update()
    {
        int s = S;
        base.Update();
        if (GameCanvas.pointerPressedNow)
        {
            if (CloseRect())
            {
                pressing = true;
                GameCanvas.pointerPressedNow = false;
                pressTarget = 5;
            }
            else
            {
                for (int i = 0; i < tabCount; i++)
                    if (TabRect(i))
                    {
                        pressing = true;
                        GameCanvas.pointerPressedNow = false;
                        pressedTab = (sbyte)i;
                        break;
                    }
            }
            if (deleteRow != -1 && GameCanvas.pointerPressedNow)
            {
                int fw = buttonSheet != null ? buttonSheet.frameWidth : 37 * s;
                if (GameCanvas.IsPointerInRect(width - fw - 20 * s, top + TabHeight + 10 * s + rowHeight * deleteRow -
                                                                        scrollPos, fw + 20 * s, rowHeight))
                {
                    GameCanvas.pointerPressedNow = false;
                    pressing = true;
                    deletePressed = true;
                }
            }
        }
        if (pressing)
        {
            if (GameCanvas.pointerDown)
            {
                if (pressTarget == 5 && !CloseRect())
                    pressTarget = 0;
                if (pressedTab != -1 && !TabRect(pressedTab))
                    pressedTab = -1;
            }
            else if (GameCanvas.pointerReleasedNow)
            {
                GameCanvas.pointerReleasedNow = false;
                pressing = false;
                if (deletePressed)
                {
                    deletePressed = false;
                    if (deleteRow >= 0 && deleteRow < entries.Size())
                        entries.RemoveElementAt(deleteRow);
                    SetMode(1);
                    deleteRow = -1;
                }
                else if (pressedTab != -1)
                {
                    SetMode(pressedTab);
                    pressedTab = -1;
                }
                else if (pressTarget == 5)
                {
                    if (previousView != null)
                        previousView.Show();
                    if (!Portrait && KeyboardInput.keyboard != null)
                    {
                        KeyboardInput.keyboard.active = false;
                        KeyboardInput.keyboard = null;
                    }
                    pressTarget = 0;
                }
            }
        }
        HandleListTouch();
        base.Update();
    }

    int RowAtPointer()
    {
        return ((int)scroll.Target + GameCanvas.pointerY - (top + headerHeight + 10 * S)) / System.Math.Max(1, rowHeight);
    }

    public void HandleListTouch()
    {
        int s = S;
        tick++;
        if (GameCanvas.pointerPressedNow && GameCanvas.IsPointerInRect(left, top + headerHeight, width, listHeight))
        {
            GameCanvas.pointerPressedNow = false;
            lastY = GameCanvas.pressY;
            flingWasActive = scroll.Velocity != 0f;
            scroll.Anchor = scroll.Target;
            pressTick = tick;
            tracking = true;
            int row = RowAtPointer();
            if (GameCanvas.IsPointerInRect(0, top + TabHeight + 10 * s + rowHeight * row - scrollPos, width, rowHeight))
                swipeCandidate = true;
        }
        if (!tracking)
            return;
        int delta = lastY - GameCanvas.pointerY;
        lastY = GameCanvas.pointerY;
        long held = tick - pressTick;
        int at = RowAtPointer();
        bool validRow = at >= 0 && at < rowCount;
        if (GameCanvas.pointerDown)
        {
            if (tick % 2 == 0)
            {
                flingStartY = GameCanvas.pointerY;
                flingStartTick = tick;
            }
            scroll.Velocity = 0f;
            if (System.Math.Abs(delta) < 10 * s && validRow)
                selectedRow = at;
            if (swipeCandidate && GameCanvas.pressX - GameCanvas.pointerX >= 10 * s)
                deleteRow = at;
            if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) >= 10 * s)
                dragging = true;
            else if (held > 3 && held < 8 && validRow && !flingWasActive)
                dragging = false;
            scroll.FollowHalf(delta);
        }
        else if (GameCanvas.pointerReleasedNow)
        {
            tracking = false;
            flingWasActive = false;
            if (swipeCandidate && GameCanvas.pressX - GameCanvas.pointerX < -10 * s)
                deleteRow = -1;
            swipeCandidate = false;
            WindowScroll.StartFling(scroll, flingStartY, flingStartTick, GameCanvas.pointerY, tick);
            flingStartTick = -1;
            if (System.Math.Abs(delta) < 10 * s && System.Math.Abs(GameCanvas.pressX - GameCanvas.pointerX) < 10 * s)
            {
                if (held <= ShortTapTicks)
                {
                    dragging = false;
                    openDelay = OpenDelay;
                }
                else
                {
                    OpenSelectedEntry();
                }
            }
            GameCanvas.pointerReleasedNow = false;
        }
    }

    public void OpenSelectedEntry()
    {
        selectedRow = System.Math.Min(selectedRow, rowCount - 1);
        if (mode != 1 || entries.Size() == 0 || selectedRow < 0 || selectedRow >= entries.Size())
            return;
        var e = (ChatThread)entries.ElementAt(selectedRow);
        if (e.Action != null)
        {
            e.Action.Run();
            entries.RemoveElement(e);
            rowCount = entries.Size();
            UpdateScrollRange();
            return;
        }
        currentEntry = e;
        e.UnreadCount = 0;
        SetMode(2);
    }

    // The marked text quotes the newest lines of the conversation, at most
    // MaxQuotedBytes of them, so the request stays within one frame.
    public void SendText()
    {
        string text = textField.GetText();
        if (string.IsNullOrEmpty(text) || currentEntry == null)
            return;
        if (text.Contains(Marker))
        {
            RequestService.GetInstance().RequestMinus72(currentEntry.PeerId, text + QuoteSeparator + QuotedLines());
            textField.SetText("");
            return;
        }
        RequestService.GetInstance().RequestMinus6(currentEntry.PeerId, text);
        textField.SetText("");
        AddPrivateMessage(currentEntry.PeerId, currentEntry.Name, text, 1, null);
    }

    string QuotedLines()
    {
        var lines = new System.Collections.Generic.List<string>();
        for (int i = 0; i < currentEntry.Messages.Size(); i++)
        {
            ListWrapper wrapped = ((WrappedTextBlock)currentEntry.Messages.ElementAt(i)).lines;
            for (int k = 0; k < wrapped.Size(); k++)
                lines.Add((string)wrapped.ElementAt(k));
        }
        int bytes = 0, first = lines.Count;
        while (first > 0)
        {
            int size = GameText.Utf8.GetByteCount(lines[first - 1]);
            if (bytes + size > MaxQuotedBytes)
                break;
            bytes += size;
            first--;
        }
        return string.Concat(lines.GetRange(first, lines.Count - first).ToArray());
    }

    public override void Tick()
    {
        if (openDelay > 0 && --openDelay == 0)
            OpenSelectedEntry();
        if (!(mode == 1 || (mode == 2 && IsSystemConversation)))
            textField.SyncWithKeyboard();
        WindowScroll.ListStep(scroll, listHeight / 2, listHeight / 2, tracking, false);
    }

    public override void KeyPressed(int key)
    {
        if (mode != 1 && textField.HasFocus())
            textField.HandleKey(key);
    }

    // ---- painting

    public override void Paint(Graphics2D g)
    {
        int s = S;
        if (previousView != null && previousView != this)
            previousView.PaintScene(g);
        GameCanvas.ResetClipToView(g);
        SceneContract scene = GameCanvas.scene;
        int tabH = TabHeight;
        if (scene != null)
        {
            scene.DrawDimOverlay(g);
            scene.DrawTabBar(g, new TabBarState { x = left, y = top, width = width, height = height, selected = mode,
                                                  tabWidth = tabWidth, rowHeight = tabH, tabCount = tabCount,
                                                  title = tabCaptions[mode], labels = tabCaptions });
        }
        GameCanvas.ResetClipToView(g);
        if (newMessage && blinkSheet != null)
            blinkSheet.DrawFrame(GameCanvas.frameCounter % 20 <= 9 ? 1 : 0,
                                 left + 12 * s + 3 * (tabWidth + 10 * s) / 2 + tabWidth / 2 - 8 * s,
                                 top + headerHeight - 17 * s, 0, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY, g);
        g.SetClip(left, top + tabH + 4 * s, width, listHeight);
        g.Translate(left, top + tabH + 10 * s);
        int first = System.Math.Max(scrollPos / System.Math.Max(1, rowHeight) - 1, 0);
        int last = System.Math.Min(first + height / System.Math.Max(1, rowHeight), rowCount);
        g.Translate(0, -scrollPos);
        if (mode == 0)
            PaintPublic(g, first, last);
        else if (mode == 1)
            PaintConversations(g, first, last);
        else if (mode == 2)
            PaintMessages(g);
        GameCanvas.ResetClipToView(g);
        if (mode == 0 || (mode == 2 && !IsSystemConversation))
            textField.Paint(g);
        GameCanvas.ResetClipToView(g);
        base.Paint(g);
        GameImage[] close = PlayerListView.closeButtonImages;
        if (close != null && close.Length > pressTarget / 3 && close[pressTarget / 3] != null)
            g.DrawImage(close[pressTarget / 3], GameCanvas.canvasWidth - 25 * s, top + headerHeight,
                        Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
    }

    void PaintPublic(Graphics2D g, int first, int last)
    {
        int s = S;
        GameFont nameFont = GameCanvas.fontC10, textFont = GameCanvas.fontE15;
        for (int i = first; i < last && i < publicLines.Size(); i++)
        {
            var line = (ChatThread)publicLines.ElementAt(i);
            int y0 = i * rowHeight + rowHeight / 2;
            if (nameFont != null)
                nameFont.DrawString(g, line.Name + SpeakerSeparator, 5 * s, y0 - nameFont.Height() + 4 * s, 0);
            if (textFont != null)
                textFont.DrawString(g, line.Preview, 5 * s, y0, 0);
        }
    }

    void PaintConversations(Graphics2D g, int first, int last)
    {
        int s = S;
        if (entries.Size() > 0)
            g.SetColor(0xFFFFFF);
        GameFont nameFont = GameCanvas.fontC10, textFont = GameCanvas.fontE15, countFont = GameCanvas.fontTicker;
        for (int i = first; i < last && i < entries.Size(); i++)
        {
            var e = (ChatThread)entries.ElementAt(i);
            int y0 = i * rowHeight + rowHeight / 2;
            g.FillRect(5 * s, (i + 1) * rowHeight + 1, width - 10 * s, 1);
            if (i == selectedRow && !dragging)
                g.FillRect(5 * s, i * rowHeight, width - 10 * s, rowHeight);
            if (nameFont != null)
                nameFont.DrawString(g, e.Name, 8 * s, y0 - nameFont.Height() + 2 * s, 0);
            if (textFont != null)
                textFont.DrawString(g, e.Preview, 8 * s, y0 - 2 * s, 0);
            if (e.UnreadCount != 0 && deleteRow == -1)
            {
                if (unreadImage != null)
                    g.DrawImage(unreadImage, width - 15 * s, y0, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
                if (countFont != null)
                    countFont.DrawString(g, e.UnreadCount.ToString(System.Globalization.CultureInfo.InvariantCulture),
                                         width - 15 * s, y0 - countFont.Height() / 2, 2);
            }
            if (i == deleteRow && buttonSheet != null && buttonSheet.rows > 0)
                buttonSheet.DrawFrame(0, width - buttonSheet.frameWidth - 10 * s, y0 - buttonSheet.frameHeight / 2, 0, 0,
                                      g);
        }
        g.FillRect(5 * s, rowHeight * last, width - 10 * s, 1);
    }

    // Only the messages that reach into the visible rows are drawn.
    void PaintMessages(Graphics2D g)
    {
        int s = S;
        if (currentEntry == null || currentEntry.Messages == null)
            return;
        GameFont font = GameCanvas.fontE15;
        int lh = lineHeight;
        int y = 0;
        int visibleTop = scrollPos - rowHeight, visibleBottom = scrollPos + listHeight + rowHeight;
        g.SetColor(0);
        for (int i = 0; i < currentEntry.Messages.Size(); i++)
        {
            var m = (WrappedTextBlock)currentEntry.Messages.ElementAt(i);
            int n = m.lines.Size();
            int boxHeight = lh * n + 10 * s;
            if (y + boxHeight >= visibleTop && y - 3 * s <= visibleBottom)
            {
                bool own = m.flag;
                int bx = own ? GameCanvas.canvasWidth - 5 * s - m.width : 5 * s;
                SpeechBubble.DrawFrame(g, bx, y - 2 * s, m.width, boxHeight, own ? 0xFFFFFF : 0xBBFFDF,
                                       own ? 0xD7D7D7 : 0x00DBBB, (sbyte)(own ? 0 : 2));
                GameImage tail = bubbleTails[own ? 0 : 1];
                if (tail != null)
                    g.DrawImage(tail, own ? GameCanvas.canvasWidth - 23 * s : 23 * s, y - 3 * s + boxHeight,
                                Graphics2D.AnchorTop | Graphics2D.AnchorCenterX);
                int ly = y;
                for (int k = 0; k < n; k++)
                {
                    if (font != null)
                        font.DrawString(g, (string)m.lines.ElementAt(k), own ? GameCanvas.canvasWidth - 10 * s : 10 * s, ly,
                                        own ? 1 : 0);
                    ly += lh;
                }
            }
            y += lh * n + 2 * rowHeight;
        }
    }
}

// The send key's and the text field's action.
public class ChatSendAction : ActionCallback
{
    public void Run()
    {
        ChatLogView view = ChatLogView.GetInstance();
        if (view.mode == 0)
        {
            MapScreen.GetInstance().SubmitChat(view.textField.GetText());
            view.textField.SetText("");
        }
        else if (view.mode == 2)
        {
            view.SendText();
        }
    }
}
