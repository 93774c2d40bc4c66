// The screen on which the player picks the game server: the list of the
// player's language is downloaded (over HTTPS; plain HTTP only from this
// machine), shown as server groups in a scrolling box over the map, and a
// tapped server starts the login. The downloaded list decides which host
// receives the password, so it is read whole and checked before it replaces
// the tables: every host must be a host name or an address and every port
// 1..65535.
using System;
using System.Globalization;
using KavraEngine;

public class ServerChoiceScreen : ViewBase, TextResultListener
{
    public const string ServerMarkerName = "servermarker", GroupMarkerName = "groupmarker";
    public const int ShortTapTicks = 4, CommitDelay = 5;

    static ServerChoiceScreen instance;
    public static int chosenGroup, chosenServer, selectedRow;
    public static readonly FlingScroller scroll = new FlingScroller();
    public static int listWidth, listHeight, listViewHeight, listX, listY;

    public GameImage serverMarker, groupMarker;
    public sbyte closeButtonState;
    public int addressIndex;
    public long pressTick, tick, flingStartTick = -1;
    public bool tracking, rowHit, flingWasActive, closePressed;
    public int flingStartY, commitDelay, lastY;

    public static ServerChoiceScreen GetInstance() { return instance ?? (instance = new ServerChoiceScreen()); }
    public static ServerChoiceScreen Existing() { return instance; }

    // Whether the list the setting names has been asked for in this run.
    static bool settingListFetched;

    public static void ResetStatics()
    {
        instance = null;
        settingListFetched = false;
        chosenGroup = chosenServer = selectedRow = 0;
        scroll.Reset();
    }

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static int Language { get { return OptionsDialog.Options[4] == 1 ? 1 : 0; } }
    static string Folder { get { return TextTables.ImageFolder(GameCanvas.uiScale == 2 ? 2 : 1); } }

    public ServerChoiceScreen()
    {
        groupMarker = GameImage.CreateFromTextureResource(Folder + GroupMarkerName);
        serverMarker = GameImage.CreateFromBytesResource(Folder + ServerMarkerName);
        int s = S;
        listWidth = 200 * s;
        listHeight = 250 * s;
        listViewHeight = listHeight - 20;
    }

    static string[][] Groups()
    {
        string[][][] names = GameSetup.serverNames;
        return names != null && Language < names.Length && names[Language] != null ? names[Language] : new string[0][];
    }

    static int RowCount()
    {
        int n = 0;
        foreach (string[] group in Groups())
            n += group.Length;
        return n;
    }

    public static int RowHeight { get { return System.Math.Max(1, ViewBase.rowHeight > 0 ? ViewBase.rowHeight : 30 * S); } }

    public override void Layout()
    {
        listX = (GameCanvas.canvasWidth - listWidth) / 2;
        listY = (GameCanvas.canvasHeight - listHeight) / 2;
        dragging = true;
        scroll.Max = System.Math.Max(0, RowHeight * RowCount() - listViewHeight);
        scroll.Jump(0);
    }

    public override void Show()
    {
        GameCanvas.currentScreen = this;
        Layout();
        addressIndex = 0;
        scroll.Target = scroll.Clamp(0);
        // A list named by the setting (a local server) replaces the built-in
        // table: it is fetched the first time the screen opens.
        if (!settingListFetched && !string.IsNullOrEmpty(Environment.GetEnvironmentVariable(GameSetup.ServerListVariable)))
        {
            settingListFetched = true;
            DownloadList();
        }
    }

    public override void OnPanelClosed()
    {
        chosenGroup = 0;
        selectedRow = 0;
        LoginView.GetInstance().Show();
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == 0)
            ConnectToChosenServer();
        else if (id == 1)
            DownloadList();
    }

    public override void OnSecondaryCommandId(sbyte id)
    {
        switch (id)
        {
        case 2: GameCanvas.ShowConfirmWithId(TextTables.saveQuestion, 54); break;
        case 3: GameCanvas.ShowMessageWithId(TextTables.resetQuestion, 55); break;
        case 4: KeyboardInput.Open(TextTables.codePrompt, KeyboardInput.ModeText, "", new ServerCodeEntryCallback(), false); break;
        case 5: OptionsDialog.GetInstance().Show(); break;
        case 6: GameSetup.OpenUrl(LoginView.HelpAddress + GameSetup.channelCode.ToString(CultureInfo.InvariantCulture)); break;
        case 7: GameSetup.OpenUrl(LoginView.NewsAddress + GameSetup.channelCode.ToString(CultureInfo.InvariantCulture)); break;
        case 9:
            GameCanvas.ShowMessage(TextTables.storeClearedText + " " + TextTables.restartText);
            CatalogueManagerA.DeleteAllRecords();
            break;
        case 10: OnPanelClosed(); break;
        }
    }

    public override void OnHudButton() { LoginView.GetInstance().OnHudButton(); }

    public override void SelectItem(int index, bool settled)
    {
        selectedRow = index;
        string[][] groups = Groups();
        if (index > 0 && chosenGroup < groups.Length && index < groups[chosenGroup].Length)
            return;
        selectedRow = 0;
        if (settled)
            Layout();
    }

    // ---- the list

    // The addresses of the language's list; one that is neither HTTPS nor
    // plain HTTP to this machine is skipped.
    public void DownloadList()
    {
        GameCanvas.ShowWaitingDefault();
        PopupView.dimBackground = false;
        string[] addresses = GameSetup.ServerListAddresses(Language);
        while (addressIndex < addresses.Length && !IsAllowedAddress(addresses[addressIndex]))
        {
            Debug.LogWarning("ServerChoiceScreen: the list address " + addressIndex + " is neither HTTPS nor local; skipped.");
            addressIndex++;
        }
        if (addressIndex < addresses.Length)
        {
            WebTextFetch.Start(addresses[addressIndex], this);
            return;
        }
        GameCanvas.ShowMessage(TextTables.noServerListText);
        addressIndex = 0;
    }

    public static bool IsAllowedAddress(string address)
    {
        Uri uri;
        if (!Uri.TryCreate(address ?? "", UriKind.Absolute, out uri))
            return false;
        if (uri.Scheme == Uri.UriSchemeHttps)
            return true;
        return uri.Scheme == Uri.UriSchemeHttp && uri.IsLoopback;
    }

    public void OnTextResult(string text)
    {
        if (string.IsNullOrEmpty(text))
        {
            addressIndex++;
            DownloadList();
            return;
        }
        ServerList list;
        string error;
        if (!ServerList.TryParse(text, out list, out error))
        {
            Debug.LogWarning("ServerChoiceScreen: the server list was refused: " + error);
            addressIndex++;
            DownloadList();
            return;
        }
        int language = Language;
        var names = new string[2][][];
        var hosts = new string[2][][];
        var ports = new int[2][][];
        names[language] = list.names;
        hosts[language] = list.hosts;
        ports[language] = list.ports;
        GameSetup.serverNames = names;
        GameSetup.serverHosts = hosts;
        GameSetup.serverPorts = ports;
        GameCanvas.EndWaiting();
        Layout();
        Show();
    }

    // The group and server of a row; a title row or a row past the end
    // chooses no server.
    public static bool FindRow(int row)
    {
        string[][] groups = Groups();
        int sum = 0;
        for (int g = 0; g < groups.Length; g++)
        {
            int n = groups[g].Length;
            sum += n;
            if (sum >= row)
            {
                chosenGroup = g;
                int k = row - (sum - n) - 1;
                if (k >= 0 && k < n - 1)
                {
                    chosenServer = k;
                    return true;
                }
                return false;
            }
        }
        return false;
    }

    public void ConnectToChosenServer()
    {
        GameSetup.player = new PlayerCharacter();
        RuntimeUtil.Log("ServerChoiceScreen: connecting to the chosen server");
        LoginView.shownAt = GameCanvas.CurrentTimeMillis();
        FindRow(selectedRow);
        GameCanvas.ShowNotice(TextTables.connectingText);
        ServerConnection.GetInstance().Close();
        LoginView.GetInstance().SendLogin();
    }

    void CommitTap()
    {
        string[][] groups = Groups();
        if (chosenGroup < groups.Length && chosenServer < groups[chosenGroup].Length)
            OnCommandId(0);
        dragging = true;
    }

    // ---- touches

    bool InCloseButton()
    {
        int s = S;
        return GameCanvas.IsPointerInRect(listX + listWidth - 23 * s, listY - 19 * s, 40 * s, 40 * s);
    }

    bool InBox() { return GameCanvas.IsPointerInRect(listX, listY, listWidth, listHeight); }

    public override void Update()
    {
        int s = S;
        tick++;
        if (GameCanvas.pointerPressedNow)
        {
            if (InCloseButton())
            {
                closePressed = true;
                GameCanvas.pointerPressedNow = false;
                closeButtonState = 5;
            }
            else if (InBox())
            {
                flingWasActive = scroll.Velocity != 0f;
                lastY = GameCanvas.pressY;
                GameCanvas.pointerPressedNow = false;
                scroll.Anchor = scroll.Offset;
                tracking = true;
                pressTick = tick;
                selectedRow = ((int)scroll.Target + GameCanvas.pointerY - (listY + 10)) / RowHeight;
                rowHit = FindRow(selectedRow);
            }
        }
        if (closePressed)
        {
            if (GameCanvas.pointerDown && !InCloseButton())
                closeButtonState = 0;
            if (GameCanvas.pointerReleasedNow)
            {
                GameCanvas.pointerReleasedNow = false;
                closePressed = false;
                if (closeButtonState > 0)
                    LoginView.GetInstance().Show();
                closeButtonState = 0;
            }
        }
        if (tracking)
        {
            long held = tick - pressTick;
            int dy = lastY - GameCanvas.pointerY;
            lastY = GameCanvas.pointerY;
            if (GameCanvas.pointerDown)
            {
                if (tick % 2 == 0)
                {
                    flingStartY = GameCanvas.pointerY;
                    flingStartTick = tick;
                }
                scroll.Velocity = 0f;
                if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) >= 10 * s)
                    dragging = true;
                else if (held > 3 && held < 8 && rowHit && !flingWasActive)
                    dragging = false;
                WindowScroll.FollowHalfBeyondEnds(scroll, dy);
            }
            else if (GameCanvas.pointerReleasedNow && InBox())
            {
                flingWasActive = false;
                WindowScroll.StartFling(scroll, flingStartY, flingStartTick, GameCanvas.pointerY, tick);
                flingStartTick = -1;
                if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) < 10 * s && rowHit)
                {
                    if (held <= ShortTapTicks)
                    {
                        dragging = false;
                        commitDelay = CommitDelay;
                    }
                    else if (!dragging)
                    {
                        CommitTap();
                    }
                }
                rowHit = false;
            }
            if (GameCanvas.pointerReleasedNow)
                tracking = false;
        }
        base.Update();
    }

    public override void Tick()
    {
        if (commitDelay > 0 && --commitDelay == 0)
            CommitTap();
        WindowScroll.OptionStep(scroll);
        if (GameCanvas.world != null)
            GameCanvas.world.Update();
    }

    public override void Paint(Graphics2D g)
    {
        int s = S;
        PaintScene(g);
        GameCanvas.ResetClipToView(g);
        if (GameCanvas.activeDialog != null || GameCanvas.secondaryView != null)
        {
            LoginView.GetInstance().PaintLogo(g);
            return;
        }
        if (GameCanvas.scene != null)
            GameCanvas.scene.DrawWindow(g, listX, listY, listWidth, listHeight, closeButtonState / 3, false);
        g.Translate(listX, listY + 10);
        g.SetClip(0, 0, listWidth, listViewHeight);
        g.Translate(0, -WindowScroll.Pos(scroll));
        int rh = RowHeight;
        if (!dragging)
        {
            g.SetColor(0xFFFFFF);
            g.FillRect(12 * s, selectedRow * rh, listWidth - 24 * s, rh);
        }
        GameFont font = GameCanvas.fontLarge;
        int fh = ViewRoot.FontHeightC;
        int y = (rh - fh) / 2;
        foreach (string[] group in Groups())
        {
            for (int i = 0; i < group.Length; i++)
            {
                bool title = i == 0;
                if (font != null)
                    font.DrawString(g, group[i] ?? "", title ? 24 * s : 36 * s, y, 0);
                GameImage marker = title ? groupMarker : serverMarker;
                if (marker != null)
                    g.DrawImage(marker, title ? 14 * s : 24 * s, y + fh / 2,
                                Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
                y += rh;
            }
        }
        GameCanvas.ResetClipToView(g);
        base.Paint(g);
    }

    public override void PaintScene(Graphics2D g) { LoginView.GetInstance().PaintScene(g); }
}

public class ServerCodeEntryCallback : TextReceiver
{
    public void OnTextEntered(string text)
    {
        if (!string.IsNullOrEmpty(text))
            LoginView.GetInstance().SendCode(text);
    }
}

// A downloaded server list: sections split by "*" (the first ignored), each a
// group title line and server lines "name:host:port". A line's carriage
// return (of a CR LF end) is dropped; an LF-only list reads the same.
public class ServerList
{
    public string[][] names;
    public string[][] hosts;
    public int[][] ports;

    public static bool TryParse(string text, out ServerList list, out string error)
    {
        list = null;
        error = null;
        try
        {
            string[] sections = (text ?? "").Split('*');
            if (sections.Length < 2)
            {
                error = "the list has no group";
                return false;
            }
            var parsed = new ServerList { names = new string[sections.Length - 1][],
                                          hosts = new string[sections.Length - 1][],
                                          ports = new int[sections.Length - 1][] };
            for (int i = 1; i < sections.Length; i++)
            {
                if (sections[i].IndexOf('\n') < 0)
                {
                    error = "group " + i + " has no line end";
                    return false;
                }
                string[] lines = sections[i].Split('\n');
                int servers = lines.Length - 2;
                var names = new string[servers + 1];
                var groupHosts = new string[servers];
                var groupPorts = new int[servers];
                names[0] = WithoutReturn(lines[0]);
                for (int k = 0; k < servers; k++)
                {
                    string[] fields = WithoutReturn(lines[k + 1]).Split(':');
                    if (fields.Length < 3)
                    {
                        error = "a server line of group " + i + " has fewer than three fields";
                        return false;
                    }
                    int port;
                    if (!int.TryParse(fields[2], NumberStyles.None, CultureInfo.InvariantCulture, out port) || port < 1 ||
                        port > 65535)
                    {
                        error = "a server of group " + i + " has no port number";
                        return false;
                    }
                    if (!IsHost(fields[1]))
                    {
                        error = "a server of group " + i + " has no valid host";
                        return false;
                    }
                    names[k + 1] = fields[0];
                    groupHosts[k] = fields[1];
                    groupPorts[k] = port;
                }
                parsed.names[i - 1] = names;
                parsed.hosts[i - 1] = groupHosts;
                parsed.ports[i - 1] = groupPorts;
            }
            list = parsed;
            return true;
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
            error = "the list could not be read";
            return false;
        }
    }

    static string WithoutReturn(string line)
    {
        return line.EndsWith("\r", StringComparison.Ordinal) ? line.Substring(0, line.Length - 1) : line;
    }

    public static bool IsHost(string host)
    {
        if (string.IsNullOrEmpty(host))
            return false;
        UriHostNameType kind = Uri.CheckHostName(host);
        return kind == UriHostNameType.Dns || kind == UriHostNameType.IPv4 || kind == UriHostNameType.IPv6;
    }
}
