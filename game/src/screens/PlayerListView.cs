// The screen of a list the server sends: players (figure, name, status,
// icons), places (icon, name, scrolling description) or the user's own
// contacts. The user picks a row and an option; the choice goes back with
// the list's id. Replies whose key has exactly two hyphens (and the contact
// list) are cached for the whole run, so such a list is fetched once.
using System.Collections.Generic;
using KavraEngine;

public class PlayerListView : ViewBase
{
    public const int ContactMode = 0, PlaceMode = 5, PlayerMode = 6;
    public const int MarqueeStart = -20;
    public const int ClosePressedFrame = 5;
    // Rows and options a reply may carry; more is a bad reply.
    public const int MaxRows = 1000, MaxOptions = 50;

    static PlayerListView instance;
    public static ListWrapper entries = new ListWrapper();
    public static ListWrapper contacts;
    public static sbyte pendingContactAction;
    public static bool contactsReloaded;
    public static sbyte closeButtonFrame;
    // The key the contact list is cached under.
    public const string contactsKey = "players";
    public static KeyedTable listCache = new KeyedTable();
    public static GameImage[] closeButtonImages, sceneImagePair;

    public ViewBase previousView;
    public Command extraCommand;
    public Command backCommand;
    public string title;
    public int mode;
    public int listRowHeight;
    public int focus;
    public bool openedFromHub, editMode, pickMode, listDragging;
    public int marqueeOffset = MarqueeStart;
    public bool editStripPressed, closePressed;

    public static PlayerListView GetInstance() { return instance ?? (instance = new PlayerListView()); }
    public static PlayerListView Existing() { return instance; }

    public static void ResetStatics()
    {
        instance = null;
        entries = new ListWrapper();
        contacts = null;
        pendingContactAction = 0;
        contactsReloaded = false;
        closeButtonFrame = 0;
        listCache = new KeyedTable();
    }

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }
    static bool TouchLayout { get { return GameSelectScreen.LandscapeMode; } }
    static GridScroller Pane { get { return GameCanvas.worldAgent ?? (GameCanvas.worldAgent = new GridScroller()); } }

    public PlayerListView()
    {
        marqueeOffset = MarqueeStart;
        mode = ContactMode;
        listRowHeight = 60 * S;
        backCommand = new Command(TextTables.backCaption, (sbyte)1);
    }

    bool IsCurrent { get { return GameCanvas.currentScreen == this; } }

    public override void Show()
    {
        focus = 0;
        if (!IsCurrent)
            previousView = GameCanvas.currentScreen;
        SetupPanel();
        GameCanvas.currentScreen = this;
        listDragging = true;
        if (TouchLayout)
            rightCommand = backCommand;
        pickMode = false;
    }

    public void SetupPanel()
    {
        if (title == null)
            return;
        WidgetPanel panel = WidgetPanel.GetInstance();
        panel.Open(title, GameCanvas.canvasWidth, GameCanvas.canvasHeight, 1, WidgetPanel.NoClose, null, null);
        panel.y = 0;
        panel.styleFlagB = true;
        panel.closeState = WidgetPanel.NoClose;
        if (entries != null)
            RebuildScroll();
    }

    public override void OnBannerChanged()
    {
        if (!TouchLayout)
            SetupPanel();
    }

    public void RebuildScroll()
    {
        int s = S;
        int n = entries == null ? 0 : entries.Size();
        WidgetPanel panel = WidgetPanel.GetInstance();
        if (TouchLayout)
            Pane.Setup(0, 50 * s, GameCanvas.canvasWidth, listRowHeight, GameCanvas.canvasWidth, n * listRowHeight,
                       GameCanvas.canvasWidth, GameCanvas.viewHeight - 50 * s - 4, n);
        else
            Pane.Setup(4 * s, panel.y + 40 * s, GameCanvas.canvasWidth - 8 * s, listRowHeight,
                       GameCanvas.canvasWidth - 8 * s, n * listRowHeight, GameCanvas.canvasWidth - 8 * s,
                       panel.height - 40 * s - 15, n);
    }

    public void SetList(ListWrapper list, ViewBase view)
    {
        if (!IsCurrent)
            previousView = view;
        if (mode == ContactMode)
        {
            contactsReloaded = true;
            contacts = list;
            if (pendingContactAction == 2)
            {
                contactsReloaded = false;
                GameCanvas.ShowWaitingDefault();
                FeatureServiceA.RequestMinus67(1);
            }
            else if (!IsCurrent)
            {
                Show();
            }
            pendingContactAction = 0;
        }
        entries = list;
        if (mode != PlaceMode)
            for (int i = 0; i < list.Size(); i++)
            {
                var player = list.ElementAt(i) as PlayerCharacter;
                if (player != null)
                    player.SortInnerList();
            }
        focus = 0;
        RebuildScroll();
    }

    // The whole reply is read before anything changes: a short or bad
    // reply is reported and shows nothing.
    public bool ParseList(sbyte[] bytes, string key)
    {
        var list = new ListWrapper();
        string listTitle;
        int listId;
        sbyte kind, listKind;
        string[] labels;
        sbyte[] codes;
        bool contactList = key == contactsKey;
        try
        {
            var r = new PayloadReader(new ByteReader(bytes ?? new sbyte[0]));
            listTitle = r.Text();
            listId = r.Int();
            kind = r.Byte();
            listKind = r.Byte();
            int count = r.Short();
            if (count < 0 || count > MaxRows)
                throw new BadPayloadException("a list of " + count + " rows");
            for (int i = 0; i < count; i++)
            {
                if (kind == 0)
                {
                    short icon = r.Short();
                    string name = r.Text();
                    string description = r.Text();
                    list.AddElement(new ListedPlace(icon, name, description));
                }
                else
                {
                    var player = new ListedPlayer();
                    int items = r.Count(r.Byte(), 2);
                    for (int k = 0; k < items; k++)
                        player.AddToInnerList(r.Short());
                    player.id = r.Int();
                    player.badge = r.Short();
                    if (contactList)
                    {
                        player.iconA = r.Short();
                        player.iconB = r.Short();
                    }
                    player.name = r.Text();
                    player.status = r.Text();
                    player.Facing = 0;
                    list.AddElement(player);
                }
            }
            int options = r.Byte();
            if (options > MaxOptions)
                throw new BadPayloadException("a list of " + options + " options");
            options = System.Math.Max(0, options);
            labels = new string[options];
            codes = new sbyte[options];
            for (int i = 0; i < options; i++)
            {
                codes[i] = r.Byte();
                labels[i] = r.Text();
            }
        }
        catch (BadPayloadException e)
        {
            Debug.LogWarning("PlayerListView: the list \"" + key + "\" was refused: " + e.Message);
            return false;
        }
        mode = kind == 0 ? PlaceMode : PlayerMode;
        if (contactList)
            mode = ContactMode;
        SetList(list, GameCanvas.currentScreen);
        title = listTitle;
        Show();
        leftCommand = null;
        if (labels.Length > 0)
            leftCommand = openedFromHub ? extraCommand
                                        : new Command(TextTables.optionsCaption,
                                                      new EntryOptionsAction(labels, key, codes, listId, listKind,
                                                                             contactList));
        if (!openedFromHub)
            extraCommand = contactList ? new Command(TextTables.chatCaption, (sbyte)2)
                                       : new Command(TextTables.okCaption, new EntryDefaultAction(listId, listKind));
        openedFromHub = false;
        return true;
    }

    // Shows a cached reply; false when none is cached.
    public bool ShowCached(string key)
    {
        var bytes = listCache.Get(key) as sbyte[];
        GameCanvas.EndWaiting();
        if (bytes == null)
            return false;
        ParseList(bytes, key);
        return true;
    }

    // A reply's key with exactly two hyphens, or the contact list's, is kept.
    public static bool IsCachedKey(string key)
    {
        if (key == null)
            return false;
        int hyphens = 0;
        foreach (char c in key)
            if (c == '-')
                hyphens++;
        return hyphens == 2 || key == contactsKey;
    }

    // A list reply: the key, then the body.
    public void OnListReply(string key, sbyte[] body)
    {
        if (IsCachedKey(key))
        {
            listCache.Put(key, body);
            ShowCached(key);
        }
        else
        {
            ParseList(body, key);
            GameCanvas.EndWaiting();
        }
    }

    public void OpenContacts(bool fromHub)
    {
        mode = ContactMode;
        if (contacts != null)
        {
            previousView = GameCanvas.currentScreen;
            ShowCached(contactsKey);
            Show();
        }
        else
        {
            GameCanvas.ShowWaitingDefault();
            FeatureServiceB.RequestMinus18();
        }
        if (fromHub)
        {
            openedFromHub = true;
            Debug.Log("PlayerListView: the contacts are opened from the hub");
            extraCommand = new Command(TextTables.visitCaption, (sbyte)1, this);
        }
    }

    public static PlayerCharacter FindContact(int id)
    {
        if (contacts == null)
            return null;
        for (int i = 0; i < contacts.Size(); i++)
        {
            var p = contacts.ElementAt(i) as PlayerCharacter;
            if (p != null && p.id == id)
                return p;
        }
        return null;
    }

    public static void InvalidateContacts()
    {
        listCache.Remove(contactsKey);
        contacts = null;
    }

    bool ValidFocus { get { return entries != null && focus >= 0 && focus < entries.Size(); } }

    public void OpenConversation()
    {
        if (!ValidFocus)
            return;
        var player = entries.ElementAt(focus) as PlayerCharacter;
        if (player != null)
            ChatLogView.GetInstance().OpenConversation(player);
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == 1)
            OnPanelClosed();
        else if (id == 2)
            OpenConversation();
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case 0:
            editMode = false;
            break;
        case 1:
            if (contacts != null && focus >= 0 && focus < contacts.Size())
            {
                GameCanvas.ShowWaitingDefault();
                HubScreen.GetInstance().RequestHub(((PlayerCharacter)contacts.ElementAt(focus)).id, true);
            }
            break;
        case 2:
            editMode = true;
            break;
        case 3:
            FeatureServiceB.RequestMinus18();
            break;
        }
    }

    public override void OnPanelClosed()
    {
        leftCommand = middleCommand = rightCommand = null;
        entries = null;
        if (TouchLayout)
        {
            GameSelectScreen.GetInstance().Show();
        }
        else
        {
            Pane.Active = false;
            MapScreen.GetInstance().Show();
        }
    }

    public override void SelectItem(int index, bool settled)
    {
        if (settled && index == focus)
        {
            Command run = leftCommand ?? extraCommand;
            if (run != null)
                run.Execute();
        }
        marqueeOffset = MarqueeStart;
        if (entries != null && index >= 0 && index < entries.Size())
            focus = index;
    }

    public override void SetDragging(bool on) { listDragging = on; }

    public override void Tick()
    {
        WidgetPanel.GetInstance().AnimateTitle();
        if (previousView != null && previousView != this)
            previousView.Tick();
        if (mode == PlaceMode && ValidFocus && !listDragging)
        {
            var place = entries.ElementAt(focus) as ListedPlace;
            int panelWidth = WidgetPanel.GetInstance().width;
            if (place != null && place.width > panelWidth - 10 * S)
            {
                marqueeOffset += 2;
                if (marqueeOffset > panelWidth)
                    marqueeOffset = MarqueeStart;
            }
        }
    }

    public override void Update()
    {
        int s = S;
        SceneContract scene = GameCanvas.scene;
        if (TouchLayout)
        {
            if (scene != null)
                scene.HandleCommandInput(leftCommand, middleCommand, rightCommand);
        }
        else
        {
            base.Update();
            int cx = GameCanvas.canvasWidth - 45 * s, cy = 15 * s, cw = 40 * s;
            if (GameCanvas.pointerPressedNow && GameCanvas.IsPointerInRect(cx, cy, cw, cw))
            {
                closePressed = true;
                closeButtonFrame = ClosePressedFrame;
                GameCanvas.pointerPressedNow = false;
            }
            if (closePressed)
            {
                if (GameCanvas.pointerDown && !GameCanvas.IsPointerInRect(cx, cy, cw, cw))
                    closeButtonFrame = 0;
                if (GameCanvas.pointerReleasedNow)
                {
                    closePressed = false;
                    GameCanvas.pointerReleasedNow = false;
                    if (closeButtonFrame != 0)
                    {
                        closeButtonFrame = 0;
                        OnPanelClosed();
                    }
                }
            }
        }
        WidgetPanel.GetInstance().PollTouch();
        if (editMode)
            UpdateRemovalStrip();
    }

    void UpdateRemovalStrip()
    {
        GridScroller pane = Pane;
        int x = pane.OriginX + pane.ViewWidth - 70, y = pane.OriginY;
        bool inStrip = GameCanvas.IsPointerInRect(x, y, 70, pane.ViewHeight);
        if (GameCanvas.pointerPressedNow && inStrip)
        {
            editStripPressed = true;
            GameCanvas.pointerPressedNow = false;
        }
        if (GameCanvas.pointerReleasedNow && editStripPressed)
        {
            editStripPressed = false;
            if (System.Math.Abs(GameCanvas.pressY - GameCanvas.pointerY) < 5 * S && inStrip)
            {
                int row = ((int)GridScroller.TargetScrollY + GameCanvas.pointerY - y) / listRowHeight;
                if (entries != null && row >= 0 && row < entries.Size())
                {
                    GameCanvas.popup.ShowTwo(TextTables.removeContactQuestion,
                                             new Command(TextTables.confirmCaption, new RemoveContactAction(row)),
                                             new Command(TextTables.cancelCaption, (sbyte)0, this));
                    GameCanvas.pointerReleasedNow = false;
                }
            }
        }
    }

    public void RemoveRow(int row)
    {
        editMode = false;
        if (entries == null || row < 0 || row >= entries.Size())
            return;
        var player = entries.ElementAt(row) as PlayerCharacter;
        if (player != null)
            RequestService.GetInstance().RequestMinus20(player.id);
        entries.RemoveElementAt(row);
        RebuildScroll();
    }

    // ---- painting

    public override void Paint(Graphics2D g)
    {
        int s = S;
        SceneContract scene = GameCanvas.scene;
        WidgetPanel panel = WidgetPanel.GetInstance();
        GameCanvas.ResetClipToView(g);
        if (TouchLayout)
        {
            if (scene != null)
                scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
            if (GameCanvas.fontLarge != null && title != null)
                GameCanvas.fontLarge.DrawString(g, title, GameCanvas.canvasWidth / 2,
                                                30 * s - (int)GridScroller.ScrollY, 2);
        }
        else
        {
            g.Translate(-(int)MapCamera.X, -(int)MapCamera.Y);
            MapScreen.GetInstance().PaintScene(g);
            GameCanvas.ResetClipToView(g);
            if (scene != null)
                scene.DrawDimOverlay(g);
            panel.Paint(g);
            GameCanvas.ResetClipToView(g);
        }
        GridScroller pane = Pane;
        int n = entries == null ? 0 : entries.Size();
        int first = (int)GridScroller.ScrollY / listRowHeight - (TouchLayout ? 1 : 0);
        first = System.Math.Max(0, first);
        int end = System.Math.Min(n, first + (GameCanvas.viewHeight - 40) / listRowHeight + 2 + (TouchLayout ? 1 : 0));
        for (int i = first; i < end; i++)
        {
            GameCanvas.ResetClipToView(g);
            if (!TouchLayout)
                g.SetClip(5 * s, pane.OriginY, GameCanvas.canvasWidth - 10 * s, panel.height - 40 * s - 15);
            g.Translate(0, pane.OriginY - (int)GridScroller.ScrollY);
            int top = i * listRowHeight;
            if (!listDragging && i == focus)
            {
                if (TouchLayout && scene != null)
                    scene.FillSelection(g, 4 * s, top + 2, GameCanvas.canvasWidth - 8 * s, listRowHeight - 4);
                else
                {
                    g.SetColor(0xFFFFFF);
                    g.FillRect(4 * s, top + 2, GameCanvas.canvasWidth - 8 * s, listRowHeight);
                }
            }
            int m = i == focus ? System.Math.Max(0, marqueeOffset) : 0;
            object row = entries.ElementAt(i);
            if (mode == PlaceMode && row is ListedPlace)
                PaintPlace(g, (ListedPlace)row, top, m);
            else if ((mode == ContactMode || mode == PlayerMode) && row is ListedPlayer)
                PaintPlayer(g, (ListedPlayer)row, top, m, i == focus, panel.width);
        }
        if (TouchLayout && scene != null)
        {
            GameCanvas.ResetClipToScreen(g);
            scene.DrawTouchBarBackground(g);
            scene.DrawTouchButtons(g, leftCommand, middleCommand, rightCommand);
        }
        GameCanvas.ResetClipToView(g);
        if (!TouchLayout && closeButtonImages != null)
        {
            GameImage close = closeButtonImages[closeButtonFrame / 3 < closeButtonImages.Length ? closeButtonFrame / 3 : 0];
            if (close != null)
                g.DrawImage(close, GameCanvas.canvasWidth - 25 * s, 35 * s,
                            Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
        }
    }

    void PaintPlayer(Graphics2D g, ListedPlayer p, int top, int m, bool focused, int panelWidth)
    {
        int s = S;
        int mid = top + listRowHeight / 2;
        GameFont statusFont = TouchLayout ? GameCanvas.fontE16 : GameCanvas.fontE15;
        if (focused && statusFont != null)
        {
            int w = statusFont.StringWidth(p.status);
            int limit = panelWidth - 30 * s - 27;
            if (w > limit)
            {
                marqueeOffset += 2;
                if (marqueeOffset > w - limit)
                    marqueeOffset = MarqueeStart;
            }
        }
        p.PaintAt(g, 20 * s + 25, mid + 35 * s / 2, false);
        int fh = ViewRoot.FontHeightC;
        int t = string.IsNullOrEmpty(p.status) ? mid - fh / 2 : mid - listRowHeight / 5 - fh / 2;
        int shift = 0;
        if (p.badge != -1)
        {
            shift = 6 * s;
            CatalogueManagerA.DrawIcon(g, p.badge, 36 * s + 30, t + fh / 2, 3);
        }
        GameFont main = GameCanvas.fontLarge;
        if (TouchLayout)
        {
            GameFont nameFont = GameCanvas.fontWhite;
            if (nameFont != null)
                nameFont.DrawString(g, p.name ?? "", 40 * s + 30 + 2 * shift, t + 5 * s, 0);
            if (statusFont != null && nameFont != null)
                statusFont.DrawString(g, p.status, 40 * s + 30 - m, mid + listRowHeight / 5 - nameFont.Height() / 2 - 2 * s,
                                      0);
            return;
        }
        int statusShift = 0;
        if (p.iconA != -1 && main != null)
            CatalogueManagerA.DrawIcon(g, p.iconA, 36 * s + 30 + 2 * shift + main.StringWidth(p.name), mid - 12 * s, 3);
        if (p.iconB != -1)
        {
            CatalogueManagerA.DrawIcon(g, p.iconB, 36 * s + 30 - m, mid + 3 * s + ViewRoot.FontHeightA / 2, 3);
            statusShift = 12 * s;
        }
        if (main != null)
            main.DrawString(g, p.name ?? "", 30 * s + 30 + 2 * shift, t, 0);
        if (statusFont != null)
            statusFont.DrawString(g, p.status, 30 * s + 32 + statusShift - m,
                                  mid + listRowHeight / 5 - statusFont.Height() / 2, 0);
    }

    void PaintPlace(Graphics2D g, ListedPlace place, int top, int m)
    {
        int s = S;
        int mid = top + listRowHeight / 2;
        CachedImage icon = CatalogueManagerA.GetImage(place.icon);
        int h = (icon != null ? icon.height : 0) + 4;
        GameFont small = GameCanvas.fontWhite;
        int smallHeight = small != null ? small.Height() : 0;
        CatalogueManagerA.DrawIcon(g, place.icon, 30 + h / 2, mid - 12 * s + smallHeight / 2, 3);
        if (TouchLayout)
        {
            if (small != null)
                small.DrawString(g, place.name, h + 30, mid - 5 * s, 0);
            if (GameCanvas.fontE16 != null)
                GameCanvas.fontE16.DrawString(g, place.description, 30 - m, mid, 0);
            return;
        }
        if (GameCanvas.fontLarge != null)
            GameCanvas.fontLarge.DrawString(g, place.name, h + 30, mid - 12 * s, 0);
        if (GameCanvas.fontE15 != null)
            GameCanvas.fontE15.DrawString(g, place.description, 30 - m, mid + 3 * s, 0);
    }
}

// A player row of a list: the figure with its status text, badge and (in
// the contact list) two icons; -1 for none.
public class ListedPlayer : PlayerCharacter
{
    public string status = "";
    public short badge = -1, iconA = -1, iconB = -1;
}

// A place row of a list: icon, name and a description that scrolls when
// wider than the panel.
public class ListedPlace
{
    public const sbyte Kind = 1;
    public const sbyte TapAction = -1;
    public short icon;
    public string name, description;
    public int width;

    public ListedPlace(short icon, string name, string description)
    {
        this.icon = icon;
        this.name = name ?? "";
        this.description = description ?? "";
        GameFont font = GameCanvas.fontE16;
        width = font == null ? 0 : System.Math.Min(font.StringWidth(this.description), GameCanvas.canvasWidth);
    }
}

public class RemoveContactAction : ActionCallback
{
    readonly int row;
    public RemoveContactAction(int row) { this.row = row; }
    public void Run() { PlayerListView.GetInstance().RemoveRow(row); }
}

// The list's default choice: no option (-1) for the focused row.
public class EntryDefaultAction : ActionCallback
{
    readonly int listId;
    readonly sbyte listKind;
    public EntryDefaultAction(int listId, sbyte listKind)
    {
        this.listId = listId;
        this.listKind = listKind;
    }
    public void Run()
    {
        RequestService.GetInstance().RequestMinus81(listId, listKind, (short)PlayerListView.GetInstance().focus, -1);
    }
}

public class EntryOptionAction : ActionCallback
{
    readonly sbyte[] codes;
    readonly int listId, index;
    readonly sbyte listKind;
    public EntryOptionAction(sbyte[] codes, int listId, sbyte listKind, int index)
    {
        this.codes = codes;
        this.listId = listId;
        this.listKind = listKind;
        this.index = index;
    }
    public void Run()
    {
        RequestService.GetInstance().RequestMinus81(listId, listKind, (short)PlayerListView.GetInstance().focus,
                                                    codes[index]);
    }
}

// The option menu of the focused row, in the option list window at that row.
public class EntryOptionsAction : ActionCallback
{
    readonly string[] labels;
    readonly string key;
    readonly sbyte[] codes;
    readonly int listId;
    readonly sbyte listKind;
    readonly bool contactList;

    public EntryOptionsAction(string[] labels, string key, sbyte[] codes, int listId, sbyte listKind, bool contactList)
    {
        this.labels = labels;
        this.key = key;
        this.codes = codes;
        this.listId = listId;
        this.listKind = listKind;
        this.contactList = contactList;
    }

    public void Run()
    {
        PlayerListView view = PlayerListView.GetInstance();
        if (view.pickMode)
        {
            if (view.extraCommand != null)
                view.extraCommand.Execute();
            return;
        }
        var commands = new ListWrapper();
        if (contactList && view.extraCommand != null)
            commands.AddElement(view.extraCommand);
        for (int i = 0; i < labels.Length; i++)
            commands.AddElement(new Command(labels[i], new EntryOptionAction(codes, listId, listKind, i)));
        if (!view.openedFromHub && key == PlayerListView.contactsKey)
            commands.AddElement(new Command(TextTables.reloadCaption, (sbyte)3, view));
        OptionListWindow window = OptionListWindow.GetInstance();
        int y = (int)(view.focus * view.listRowHeight - MapCamera.Y + view.listRowHeight / 2);
        if (y + window.height > GameCanvas.viewHeight)
            y = GameCanvas.viewHeight - window.height;
        window.Open(commands, GameCanvas.canvasWidth / 2 - window.width / 2, y);
    }
}
