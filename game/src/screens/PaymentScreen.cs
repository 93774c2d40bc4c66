// The ways of topping up the account that the server lists (command -23):
// a web link, a code form, a text request, a store purchase or a plain code
// request. A second tab shows the account. On the amount map it offers two
// amount choices and asks for a number instead.
using System;

public class PaymentScreen : ViewBase
{
    public const int AmountMap = 25;
    public const string LinkMarker = "#link#", FormMarker = "#form#", RequestMarker = "#request#";
    public const string NamePlaceholder = "#name#";
    public const string StoreTag = "store";
    public const string ProductPrefix = "net.kavra.game.";
    public const string IconName = "paymenticon";
    public const string LinkQuestion = "Open this page in the browser?";
    public const string BackCaption = "Back", SubmitCaption = "Send";
    public const string AmountPrompt = "Amount";
    public static readonly string[] TabTitles = { "Top up", "Amounts", "Account" };
    public static readonly string[] AmountChoices = { "Buy the first amount", "Buy the second amount" };
    public static readonly string[] FormLabels = { "Code", "Password" };
    public static readonly string[] FormErrors = { "Please enter the code.", "Please enter the password." };
    public const string AccountLabel = "Account: ";
    public const string RefusedAmount = "PaymentScreen: an amount of 0 or less is refused.";

    public readonly string[] productKeys = { "coins1", "coins2", "coins3", "coins4", "coins5", "coins6" };
    public ListWrapper entries;
    public ViewBase returnView;
    public Command backCommand = new Command(BackCaption, (sbyte)1);
    public GameImage icon;
    public int amountMode;
    public int entryCount;
    public int currentTab;
    public int listX, listY, listWidth, listHeight, listRowHeight;
    public int marqueeOffset, marqueeStep = -1;

    static PaymentScreen instance;
    public static PaymentScreen GetInstance() { return instance ?? (instance = new PaymentScreen()); }
    public static PaymentScreen Existing() { return instance; }
    public static void ResetStatics() { instance = null; }

    static bool TouchLayout { get { return GameSelectScreen.LandscapeMode; } }
    static bool OnAmountMap { get { return WorldController.CurrentMapId == AmountMap; } }

    // Only the entries that carry a link, form or request marker are listed.
    public void LoadEntries(System.Collections.ArrayList list)
    {
        entries = new ListWrapper();
        foreach (object each in list ?? new System.Collections.ArrayList())
        {
            var entry = each as InfoEntry;
            string text = entry == null ? null : entry.text ?? "";
            if (text != null && (text.Contains(LinkMarker) || text.Contains(FormMarker) || text.Contains(RequestMarker)))
                entries.AddElement(entry);
        }
        LayoutList();
        marqueeOffset = 0;
    }

    public void Open(ViewBase previous)
    {
        Refresh();
        currentTab = 0;
        selectedIndex = 0;
        returnView = previous;
        dragging = true;
        leftCommand = middleCommand = rightCommand = null;
        if (TouchLayout)
            rightCommand = backCommand;
        GameCanvas.currentScreen = this;
    }

    public void Relayout()
    {
        Layout();
        Refresh();
    }

    public override void Refresh()
    {
        if (icon == null)
            icon = GameImage.CreateFromBytesResource(TextTables.ImageFolder(GameCanvas.uiScale) + IconName);
        string title;
        string[] tabs;
        if (OnAmountMap)
        {
            amountMode = 1;
            entryCount = 2;
            title = TabTitles[1];
            tabs = new[] { TabTitles[1], TabTitles[2] };
            FeatureServiceC.Request75(0, 0);
            GameCanvas.ShowWaitingDefault();
        }
        else
        {
            amountMode = 0;
            title = TabTitles[0];
            tabs = new[] { TabTitles[0], TabTitles[2] };
        }
        // The panel gets the size of the previous layout, as it always has.
        WidgetPanel.GetInstance().Open(title, listWidth, listHeight, 2, WidgetPanel.NoClose, tabs, null);
        listY = TouchLayout ? ViewBase.LineHeight + 26 : WidgetPanel.GetInstance().y;
        Layout();
        LayoutList();
    }

    public override void Layout()
    {
        int pad = ViewRoot.Margin;
        if (TouchLayout)
        {
            listWidth = GameCanvas.canvasWidth + 8;
            listHeight = GameCanvas.viewHeight - 25 - ViewBase.LineHeight + 2 * pad;
        }
        else
        {
            // The login panel's width: the side panel's (the soft keys'
            // width) would leave the captions a few letters wide.
            LoginView login = LoginView.Existing();
            listWidth = login != null && login.panelWidth > 0 ? login.panelWidth : GameCanvas.canvasWidth - 20;
            listHeight = Math.Min(8 * RowHeight, GameCanvas.viewHeight - RowHeight);
        }
        listRowHeight = RowHeight;
        listX = GameCanvas.halfWidth - listWidth / 2;
        LayoutList();
    }

    static int RowHeight { get { return ViewBase.rowHeight > 0 ? ViewBase.rowHeight : 20 * ViewRoot.Scale; } }
    int TabBand { get { return TouchLayout ? 0 : WidgetPanel.TabRowHeight + ViewRoot.Margin; } }

    public void LayoutList()
    {
        if (entries == null)
            return;
        int rows = OnAmountMap ? 2 : entries.Size();
        int pad = ViewRoot.Margin;
        if (GameCanvas.worldAgent != null)
            GameCanvas.worldAgent.Setup(listX, listY + TabBand, listWidth, listRowHeight, listWidth,
                                        rows * listRowHeight, listWidth,
                                        listHeight - (WidgetPanel.TabRowHeight + 2 * pad) - pad, rows);
        entryCount = entries.Size();
    }

    // A first tap selects a row, a second tap on it runs it.
    public override void SelectItem(int index, bool tapped)
    {
        if (tapped && index == selectedIndex && currentTab == 0)
            Activate();
        selectedIndex = index;
    }

    public void Activate()
    {
        if (amountMode == 0)
            ActivateEntry();
        else
            OpenAmountKeyboard();
    }

    InfoEntry Selected()
    {
        return entries != null && selectedIndex >= 0 && selectedIndex < entries.Size()
            ? (InfoEntry)entries.ElementAt(selectedIndex) : null;
    }

    // The text after the marker's first place, with every copy of that prefix taken out.
    static string DataAfter(string text, string marker)
    {
        string prefix = text.Substring(0, text.IndexOf(marker, StringComparison.Ordinal) + marker.Length);
        return text.Replace(prefix, "");
    }

    public void ActivateEntry()
    {
        InfoEntry entry = Selected();
        if (entry == null)
            return;
        string text = entry.text ?? "";
        if (text.Contains(LinkMarker))
        {
            // The player's name goes into the address percent-encoded; the
            // link action opens only absolute http and https addresses.
            string name = GameSetup.player != null ? GameSetup.player.name ?? "" : "";
            string address = text.Replace(NamePlaceholder, Uri.EscapeDataString(name));
            GameCanvas.ShowConfirm(LinkQuestion, new OpenLinkAction(address));
        }
        else if (text.Contains(FormMarker))
            OpenCodeForm(DataAfter(text, FormMarker), entry.caption);
        else if (text.Contains(RequestMarker))
        {
            FeatureServiceA.RequestMinus76(DataAfter(text, RequestMarker));
            GameCanvas.ShowWaitingDefault();
        }
        else if (entry.tag == StoreTag)
        {
            string name = GameSetup.player != null ? GameSetup.player.name ?? "" : "";
            for (int k = 0; k < productKeys.Length; k++)
                if (text == productKeys[k])
                    iOSPlugins.PurchaseItem(ProductPrefix + productKeys[k], name, GameSetup.gameId);
        }
        else
        {
            GameCanvas.ShowWaitingDefault();
            RequestService.GetInstance().RequestMinus91(entry.code ?? "");
            HandleCommand(backCommand);
        }
    }

    public void OpenCodeForm(string data, string title)
    {
        var fields = new TextField[2];
        var submit = new CodeFormSubmitAction(data, fields, this);
        for (int i = 0; i < 2; i++)
            fields[i] = new TextField(0, GameCanvas.currentScreen, submit);
        FormOverlay form = FormOverlay.GetInstance();
        form.Show(fields, new[] { new[] { FormLabels[0] }, new[] { FormLabels[1] } },
                  new Command(SubmitCaption, new CodeFormSubmitAction(data, fields, this)), GameCanvas.canvasHeight);
        form.action = new CodeFormCancelAction(this);
        form.Open();
    }

    public void SubmitCodeForm(string data, string first, string second)
    {
        if (string.IsNullOrEmpty(first))
            GameCanvas.ShowMessage(FormErrors[0]);
        else if (string.IsNullOrEmpty(second))
            GameCanvas.ShowMessage(FormErrors[1]);
        else
        {
            RequestService.GetInstance().RequestMinus56(data, first, second);
            Activate();
            GameCanvas.ShowWaitingDefault();
        }
    }

    public void OpenAmountKeyboard()
    {
        KeyboardInput.Open(AmountPrompt, KeyboardInput.ModeNumeric, "", new AmountEntryAction(this), false);
    }

    // A typed amount: an empty text does nothing, a text that is no number
    // or an amount of 0 or less is logged and nothing is sent.
    public void SendAmount(string text)
    {
        if (string.IsNullOrEmpty(text))
            return;
        GameCanvas.EndWaiting();
        int amount;
        if (!int.TryParse(text, System.Globalization.NumberStyles.Integer,
                          System.Globalization.CultureInfo.InvariantCulture, out amount))
        {
            RuntimeUtil.Log("PaymentScreen: the amount is not a number.");
            return;
        }
        if (amount <= 0)
        {
            RuntimeUtil.Log(RefusedAmount);
            return;
        }
        FeatureServiceC.Request75(amount, (sbyte)(selectedIndex == 0 ? 1 : 0));
        GameCanvas.ShowWaitingDefault();
    }

    public override void OnCommandId(sbyte id)
    {
        if (id == 0)
            Activate();
        else if (id == 1)
            Close();
    }

    public override void Close()
    {
        if (returnView != null)
            returnView.Show();
        icon = null;
    }

    public override void KeyPressed(int key) {}

    public override void Tick()
    {
        if (returnView != null)
            returnView.Tick();
        StepMarquee();
        if (currentTab == 0)
        {
            if (OnAmountMap)
                leftCommand = null;
            else
                middleCommand = null;
        }
        else
            leftCommand = middleCommand = null;
    }

    void StepMarquee()
    {
        GameFont font = GameCanvas.fontLarge;
        string text = null;
        if (amountMode == 0)
        {
            InfoEntry entry = Selected();
            text = entry == null ? null : entry.caption;
        }
        else if (selectedIndex >= 0 && selectedIndex < AmountChoices.Length)
            text = AmountChoices[selectedIndex];
        int width = font == null || text == null ? 0 : font.StringWidth(text);
        if (width <= listWidth - 20)
        {
            marqueeOffset = 0;
            return;
        }
        marqueeOffset += marqueeStep;
        if (marqueeOffset <= -(width - (listWidth - 30)))
            marqueeStep = 1;
        if (marqueeOffset > 0)
            marqueeStep = -1;
    }

    public override void Paint(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        if (TouchLayout)
        {
            if (GameCanvas.scene != null)
                GameCanvas.scene.DrawBackground(g, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        }
        else if (returnView != null)
            returnView.PaintScene(g);
        if (GameCanvas.fullScreenView != null && GameCanvas.fullScreenView == FormOverlay.Existing())
            return;
        if (!TouchLayout)
            WidgetPanel.GetInstance().Paint(g);
        int top = listY + TabBand;
        g.Translate(0, top);
        g.SetClip(listX + 5, 0, listWidth - 10, listHeight - TabBand);
        if (currentTab == 0)
        {
            int scroll = GameCanvas.worldAgent != null ? (int)GridScroller.ScrollY : 0;
            g.Translate(0, -scroll);
            if (amountMode == 0)
                PaintEntryList(g);
            else
                PaintAmountPage(g);
            g.Translate(0, scroll);
        }
        else
            PaintAccount(g);
        g.Translate(0, -top);
        GameCanvas.ResetClipToView(g);
        base.Paint(g);
    }

    void PaintEntryList(Graphics2D g)
    {
        int s = GameCanvas.uiScale;
        int iconWidth = (icon != null ? icon.width : 0) + 14;
        GameFont font = GameCanvas.fontLarge;
        for (int i = 0; entries != null && i < entries.Size(); i++)
        {
            var entry = (InfoEntry)entries.ElementAt(i);
            int rowTop = i * listRowHeight;
            if (i == selectedIndex && !dragging)
            {
                g.SetColor(TouchLayout ? 0xDAA417 : 0xFFFFFF);
                if (TouchLayout)
                    g.FillRect(listX, rowTop, listWidth - 3 * s, listRowHeight);
                else
                    g.FillRect(listX + 6, rowTop, listWidth - 6 * s, listRowHeight);
            }
            if (icon != null && icon.width > 0)
                g.DrawImage(icon, listX + iconWidth / 2 + 4 * s, rowTop + listRowHeight / 2,
                            Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
            if (font != null)
                font.DrawString(g, entry.caption ?? "", listX + iconWidth + 4 * s,
                                rowTop + listRowHeight / 2 - font.Height() / 2, 0);
        }
    }

    void PaintAmountPage(Graphics2D g)
    {
        int s = GameCanvas.uiScale;
        GameFont font = GameCanvas.fontLarge;
        for (int i = 0; i < 2; i++)
        {
            int rowTop = i * listRowHeight + 10;
            if (!dragging && i == selectedIndex && GameCanvas.scene != null)
                GameCanvas.scene.FillSelection(g, listX + 3 * s, rowTop, listWidth - 6 * s, listRowHeight);
            if (font != null)
                font.DrawString(g, AmountChoices[i], listX + 10 * s + (i == selectedIndex ? marqueeOffset : 0),
                                rowTop + listRowHeight / 2 - font.Height() / 2, 0);
        }
    }

    void PaintAccount(Graphics2D g)
    {
        GameFont font = GameCanvas.fontC10 ?? GameCanvas.fontLarge;
        if (font == null)
            return;
        int unit = (listHeight - WidgetPanel.TabRowHeight + 2 * ViewRoot.Margin) / 6;
        int cx = listX + listWidth / 2;
        string name = GameSetup.player != null ? GameSetup.player.name ?? "" : "";
        font.DrawString(g, AccountLabel + name, cx, unit / 2, 2);
        if (GameSetup.player != null)
            font.DrawString(g, GameSetup.player.Amounts[0] + TextTables.CurrencyUnit, cx, unit / 2 + unit, 2);
    }
}

public class AmountEntryAction : TextReceiver
{
    public PaymentScreen screen;
    public AmountEntryAction(PaymentScreen screen) { this.screen = screen; }
    public void OnTextEntered(string text) { screen.SendAmount(text); }
}

public class CodeFormCancelAction : ActionCallback
{
    public PaymentScreen screen;
    public CodeFormCancelAction(PaymentScreen screen) { this.screen = screen; }

    public void Run()
    {
        screen.Refresh();
        FormOverlay.GetInstance();
        GameCanvas.fullScreenView = null;
        TextField.ReleaseKeyboardIfVisible();
    }
}

public class CodeFormSubmitAction : ActionCallback
{
    public string data;
    public TextField[] fields;
    public PaymentScreen screen;

    public CodeFormSubmitAction(string data, TextField[] fields, PaymentScreen screen)
    {
        this.data = data;
        this.fields = fields;
        this.screen = screen;
    }

    public void Run()
    {
        screen.Refresh();
        string first = fields[0] != null ? fields[0].GetText() : "";
        string second = fields[1] != null ? fields[1].GetText() : "";
        screen.SubmitCodeForm(data, first, second);
    }
}
