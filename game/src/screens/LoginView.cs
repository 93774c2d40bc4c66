// The first screen after the start image: a start menu (continue with the
// remembered account, quick play, another account), a login form and a
// registration form over the live map. It keeps the account in a record
// whose two password items are stored protected, opens the server choice
// screen, and sends the login (-52 then -2), quick play (-12) and
// registration (-25) requests. Passwords leave only in those frames and are
// never logged; registration lower-cases the password, login does not (the
// server relies on both).
using System;
using System.Globalization;
using KavraEngine;

public class LoginView : ViewBase
{
    public const string RecordName = "LoginRecord";
    public const string RecordVersion = "kavra-login-2";
    public const string DefaultDeviceTag = "device";
    public const string ContinueText = "Continue", ContinueSeparator = ": ";
    public const string ReservedName = "guest";
    public const string ExtraHint = "optional";
    public const string PreferenceKey = "GameKeepPreference";
    public const string HelpAddress = "https://help.kavra.net/?channel=", NewsAddress = "https://news.kavra.net/?channel=";
    public const string TermsAddress = "https://www.kavra.net/terms";
    public const int NameLength = 20;
    public const int BackdropMapId = 25;
    public const sbyte BackToMenuId = 105;

    // Set while the login view hides the map's second button.
    public static bool hidesButtonB;
    // The hub menu's checksum, kept with the saved settings.
    public static int menuChecksum;
    static LoginView instance;
    public static int linkedTotal;
    public static bool keepPreference, listMode, serverAccountKnown, pendingReturn;
    public static long shownAt;

    public TextField nameField, passwordField, confirmField, extraField;
    public Command rememberCommand, loginCommand, submitRegistrationCommand, openRegistrationCommand, backCommand,
        confirmEntryCommand, idleCommand;
    public string deviceTag = DefaultDeviceTag;
    public string lastRegisteredPassword = "";
    public string[] entries = new string[0];
    public string serverName = "", serverPassword = "";
    public int checkBoxState, logoY, logoTargetY;
    public bool remember = true, registering;
    public int panelX, panelY, panelHeight, checkBoxX, checkBoxY;
    // The login panel's own width; the buttons are placed by the shared
    // side-panel width, ViewBase.panelWidth, as well.
    public new int panelWidth;
    public new int rowHeight;
    public int listTop, layoutHeight;
    public sbyte selection = -1;
    public bool pressArmed;

    public static LoginView GetInstance() { return instance ?? (instance = new LoginView()); }
    public static LoginView Existing() { return instance; }

    public static void ResetStatics()
    {
        instance = null;
        linkedTotal = 0;
        keepPreference = listMode = serverAccountKnown = pendingReturn = false;
        shownAt = 0;
    }

    static int S { get { return ViewRoot.Scale < 1 ? 1 : ViewRoot.Scale; } }

    public LoginView()
    {
        nameField = MakeField(NameLength, KeyboardInput.ModeText);
        passwordField = MakeField(40, KeyboardInput.ModePassword);
        confirmField = MakeField(40, KeyboardInput.ModePassword);
        extraField = MakeField(NameLength, KeyboardInput.ModeText);
        nameField.SetFocus(true);
        BuildCommands();
    }

    TextField MakeField(int length, int type)
    {
        var field = new TextField(0, this, new NoOpAction());
        field.AlphanumericOnly = true;
        field.MaxLength = length;
        field.keyboardAvoid = true;
        field.SetInputType(type);
        return field;
    }

    // The name the player typed (what the player data reply names the player by).
    public string NameText() { return nameField.GetText(); }

    // ---- the record

    public void SaveSettings()
    {
        var w = new ByteWriter();
        w.WriteUTF(RecordVersion);
        w.WriteByte((sbyte)selectedIndex);
        w.WriteUTF(deviceTag ?? "");
        w.WriteBoolean(remember);
        w.WriteUTF(serverName ?? "");
        w.WriteUTF(ProtectedText.Protect(serverPassword));
        if (remember)
        {
            w.WriteUTF(nameField.GetText());
            w.WriteUTF(ProtectedText.Protect(passwordField.GetText()));
        }
        w.WriteInt(linkedTotal);
        w.WriteBoolean(keepPreference);
        w.WriteByte((sbyte)ServerChoiceScreen.selectedRow);
        w.WriteBoolean(serverAccountKnown);
        RecordStore.SaveRecord(RecordName, w.ToByteArray());
    }

    // A missing record keeps the defaults; a record cut short or unreadable
    // is reported and changes nothing. Plain passwords of an older record
    // are read and written protected at the next save.
    public void LoadRecord()
    {
        sbyte[] bytes = RecordStore.LoadRecord(RecordName);
        if (bytes == null)
        {
            keepPreference = true;
            return;
        }
        string version, tag, name = null, password = null, storedName, storedPassword;
        int index, total, row;
        bool storedRemember, keep, known;
        try
        {
            var r = new PayloadReader(new ByteReader(bytes));
            version = r.Text();
            index = r.Byte();
            tag = r.Text();
            storedRemember = r.Bool();
            storedName = r.Text();
            storedPassword = ProtectedText.Unprotect(r.Text());
            if (storedRemember)
            {
                name = r.Text();
                password = ProtectedText.Unprotect(r.Text());
            }
            total = r.Int();
            keep = r.Bool();
            row = r.Byte();
            known = r.Bool();
        }
        catch (BadPayloadException e)
        {
            Debug.LogWarning("LoginView: the stored account could not be read: " + e.Message);
            return;
        }
        selectedIndex = index;
        deviceTag = tag;
        remember = storedRemember;
        serverName = storedName;
        serverPassword = storedPassword ?? "";
        if (storedRemember)
        {
            nameField.SetText(name);
            passwordField.SetText(password ?? "");
        }
        linkedTotal = total;
        keepPreference = keep;
        ServerChoiceScreen.selectedRow = row;
        serverAccountKnown = known;
        if (!keepPreference)
            PlayerPrefs.DeleteKey(PreferenceKey);
        if (version != RecordVersion)
            CatalogueManagerA.ResetCatalogueRecords();
    }

    // ---- showing and layout

    public void ResetLoginState()
    {
        GameSelectScreen.LeaveState = 0;
        GameSelectScreen.LandscapeMode = false;
        WorldController.PendingId = -1;
        shownAt = GameCanvas.CurrentTimeMillis();
        logoY = -50;
        LoadRecord();
        // The login's backdrop map (map number 26).
        if (WorldController.CurrentMapId != BackdropMapId && GameCanvas.world != null)
            GameCanvas.world.EnterMap(BackdropMapId + 1, 1);
        MapCamera.X = MapCamera.TargetX = 100f;
        checkBoxState = 0;
    }

    public override void Show()
    {
        ResetLoginState();
        BuildCommands();
        pendingReturn = false;
        GameSetup.player = new PlayerCharacter();
        GameCanvas.currentScreen = this;
        SetHeight(GameCanvas.canvasHeight);
        selection = -1;
        listMode = true;
        BuildEntries(false);
        StartImageScreen.startImage = null;
    }

    void BuildEntries(bool three)
    {
        string name = nameField.GetText();
        if (!three && string.IsNullOrEmpty(serverName) && string.IsNullOrEmpty(name))
            entries = new[] { TextTables.quickPlayText, TextTables.otherAccountText };
        else
            entries = new[] { ContinueText + (string.IsNullOrEmpty(name) ? "" : ContinueSeparator + name),
                              TextTables.quickPlayText, TextTables.otherAccountText };
    }

    // The panel: centred, with the rows and fields laid out inside it.
    public override void SetHeight(int height)
    {
        int s = S;
        layoutHeight = height;
        logoTargetY = height / 2 - 80;
        logoY = -50;
        panelWidth = System.Math.Min(GameCanvas.canvasWidth - 20 * s, 280 * s);
        panelHeight = registering ? 230 * s : 170 * s;
        panelX = (GameCanvas.canvasWidth - panelWidth) / 2;
        panelY = System.Math.Max(10 * s, (height - panelHeight) / 2 + 20 * s);
        rowHeight = (panelHeight - 40 * s) / 3;
        listTop = 10 * s;
        int fieldX = panelX + panelWidth / 3, fieldWidth = panelWidth - panelWidth / 3 - 15 * s;
        int y = panelY + 15 * s;
        foreach (TextField field in registering ? new[] { nameField, passwordField, confirmField, extraField }
                                                : new[] { nameField, passwordField })
        {
            field.Left = fieldX;
            field.Top = y;
            field.Width = fieldWidth;
            y += field.Height + 8 * s;
        }
        checkBoxX = panelX + 15 * s;
        checkBoxY = y;
        // The form's soft keys are placed by the panel: shown ones move with
        // it (the keyboard shrinks the view while a field has the focus).
        bool loginShown = middleCommand != null && middleCommand == loginCommand;
        bool backShown = rightCommand != null && rightCommand.id == BackToMenuId;
        BuildCommands();
        if (loginShown)
            middleCommand = loginCommand;
        if (backShown)
            rightCommand = BackToMenuCommand();
        logoTargetY = logoY = panelY / 2;
        if (TouchScreenKeyboard.visible)
            logoTargetY = panelY - 100;
    }

    // The form's key back to the start menu, at the panel's right button.
    public Command BackToMenuCommand()
    {
        int s = S;
        return new Command(TextTables.backCaption, BackToMenuId, panelX + panelWidth - ViewBase.panelWidth / 2 - 30 * s,
                           panelY + panelHeight - WidgetPanel.ButtonHeight / 2);
    }

    public void BuildCommands()
    {
        int s = S;
        int leftX = panelX + ViewBase.panelWidth / 2 + 30 * s;
        int rightX = panelX + panelWidth - ViewBase.panelWidth / 2 - 30 * s;
        int y = panelY + panelHeight - ViewRoot.SoftKeyHeight / 2;
        idleCommand = new Command(TextTables.okCaption, (sbyte)0);
        openRegistrationCommand = new Command(TextTables.registerCaption, (sbyte)4, rightX, y);
        submitRegistrationCommand = new Command(TextTables.registerCaption, (sbyte)3, leftX, y);
        loginCommand = new Command(TextTables.loginCaption, (sbyte)1, leftX, y);
        rememberCommand = new Command(remember ? TextTables.rememberOnCaption : TextTables.rememberOffCaption, (sbyte)2);
        backCommand = new Command(TextTables.backCaption, (sbyte)5, rightX, y);
        confirmEntryCommand = new Command(TextTables.loginCaption, (sbyte)104);
    }

    // ---- input

    TextField[] Fields
    {
        get { return registering ? new[] { nameField, passwordField, confirmField, extraField } : new[] { nameField, passwordField }; }
    }

    public override void Update()
    {
        if (listMode)
            UpdateMenu();
        else
            UpdateForm();
        base.Update();
    }

    void UpdateMenu()
    {
        int n = entries.Length;
        if (n == 0)
            return;
        if (GameCanvas.ConsumeFlag(2))
            selection = (sbyte)(selection <= 0 ? n - 1 : selection - 1);
        if (GameCanvas.ConsumeFlag(8))
            selection = (sbyte)(selection >= n - 1 ? 0 : selection + 1);
        if (GameCanvas.pointerPressedNow)
        {
            for (int i = 0; i < n; i++)
                if (GameCanvas.IsPointerInRect(panelX, panelY + listTop + i * rowHeight, panelWidth, rowHeight))
                {
                    selection = (sbyte)i;
                    GameCanvas.pointerPressedNow = false;
                    pressArmed = true;
                    RuntimeUtil.Log("LoginView: start menu row pressed");
                    break;
                }
        }
        if (!pressArmed)
            return;
        if (GameCanvas.pointerDown && selection >= 0 &&
            !GameCanvas.IsPointerInRect(panelX, panelY + listTop + selection * rowHeight, panelWidth, rowHeight))
            selection = -1;
        if (GameCanvas.pointerReleasedNow)
        {
            GameCanvas.pointerReleasedNow = false;
            pressArmed = false;
            if (selection >= 0)
                CommitEntry();
        }
    }

    int CheckBoxLabelWidth()
    {
        GameFont font = GameCanvas.fontC10;
        return font != null ? font.StringWidth(rememberCommand.caption) : 0;
    }

    bool InCheckBox(bool active)
    {
        int x = checkBoxX - 10, w = CheckBoxLabelWidth() + 70, h = 35 * S;
        return active ? GameCanvas.IsPointerInRectActive(x, checkBoxY, w, h) : GameCanvas.IsPointerInRect(x, checkBoxY, w, h);
    }

    void UpdateForm()
    {
        if (GameCanvas.pointerPressedNow && InCheckBox(true))
        {
            pressArmed = true;
            GameCanvas.pointerPressedNow = false;
        }
        if (pressArmed && GameCanvas.pointerReleasedNow && InCheckBox(false))
        {
            GameCanvas.pointerReleasedNow = false;
            pressArmed = false;
            ToggleRemember();
        }
        if (GameCanvas.pointerPressedNow && (int)Screen.orientation != 1)
            KeyboardInput.Close();
    }

    public void ToggleRemember()
    {
        remember = !remember;
        rememberCommand.caption = remember ? TextTables.rememberOnCaption : TextTables.rememberOffCaption;
        RuntimeUtil.Log("LoginView: remember " + remember);
    }

    public void CommitEntry()
    {
        RuntimeUtil.Log("LoginView: entry " + selection + ", server account known " + serverAccountKnown);
        bool three = entries.Length == 3;
        switch (selection)
        {
        case 0:
            if (!three)
                new OpenServerChoiceAction().Run();
            else if (serverAccountKnown)
                ServerChoiceScreen.GetInstance().Show();
            else
                ContinueWithTypedAccount();
            break;
        case 1:
            if (!three)
                OpenLoginForm();
            else if (string.IsNullOrEmpty(serverName) && nameField.GetText().Length > 0)
                GameCanvas.ShowConfirm(TextTables.switchAccountQuestion, new OpenServerChoiceAction());
            else
                new OpenServerChoiceAction().Run();
            break;
        case 2:
            OpenLoginForm();
            break;
        }
    }

    void OpenLoginForm()
    {
        if (string.IsNullOrEmpty(serverName) && nameField.GetText().Length > 0)
            GameCanvas.ShowConfirm(TextTables.switchAccountQuestion, new OpenLoginFormAction());
        else
            new OpenLoginFormAction().Run();
    }

    void ContinueWithTypedAccount()
    {
        string name = nameField.GetText().ToLower(CultureInfo.InvariantCulture).Trim();
        if (name == ReservedName)
        {
            GameCanvas.ShowMessage(TextTables.reservedNameText);
            return;
        }
        if (name.Length > 0 && passwordField.GetText().Length > 0)
            ServerChoiceScreen.GetInstance().Show();
    }

    public override void KeyPressed(int key)
    {
        foreach (TextField field in Fields)
            if (field.HasFocus())
            {
                field.HandleKey(key);
                return;
            }
    }

    public override void OnCommandId(sbyte id)
    {
        switch (id)
        {
        case 1:
            if (listMode)
                return;
            LeaveForm();
            listMode = true;
            rightCommand = middleCommand = null;
            selection = 0;
            BuildEntries(true);
            break;
        case 2: ToggleRemember(); break;
        case 3: SubmitRegistration(); break;
        case 4:
            registering = true;
            SetHeight(layoutHeight);
            break;
        case 5:
            registering = false;
            middleCommand = loginCommand;
            SetHeight(layoutHeight);
            break;
        case 50: GameCanvas.ShowMessage(TextTables.helpText); break;
        case 51: SendRegistration(); break;
        case 53: GameSetup.OpenUrl(TermsAddress); break;
        case 54: SaveSettings(); break;
        case 55:
            keepPreference = false;
            SaveSettings();
            PlayerPrefs.DeleteKey(PreferenceKey);
            Application.Quit();
            break;
        case 102: ShowTerms(); break;
        case 104: CommitEntry(); break;
        case BackToMenuId:
            LeaveForm();
            listMode = true;
            rightCommand = middleCommand = null;
            break;
        }
    }

    // Leaving the form: no field keeps the focus and the open keyboard drops
    // what was typed, so a password never waits in the keyboard for the
    // next screen's text line.
    void LeaveForm()
    {
        foreach (TextField field in Fields)
            if (field.HasFocus())
                field.SetFocus(false);
        KeyboardInput.receiver = null;
        if (KeyboardInput.keyboard != null)
            KeyboardInput.keyboard.text = "";
    }

    public void SubmitRegistration()
    {
        string[] messages = TextTables.registrationMessages;
        if (nameField.GetText().Length == 0)
        {
            GameCanvas.ShowMessage(messages[0]);
            nameField.SetFocus(true);
            return;
        }
        if (passwordField.GetText().Length == 0)
        {
            GameCanvas.ShowMessage(messages[1]);
            passwordField.SetFocus(true);
            return;
        }
        if (confirmField.GetText().Length == 0)
        {
            GameCanvas.ShowMessage(messages[2]);
            confirmField.SetFocus(true);
            return;
        }
        if (passwordField.GetText() != confirmField.GetText())
        {
            GameCanvas.ShowMessage(messages[3]);
            return;
        }
        GameCanvas.EndWaiting();
        shownAt = GameCanvas.CurrentTimeMillis();
        if (extraField.GetText().Length == 0)
            GameCanvas.ShowConfirmWithIdListener(TextTables.noExtraQuestion, 102, this);
        else
            ShowTerms();
    }

    void ShowTerms()
    {
        GameCanvas.popup.ShowThree(TextTables.termsText, new Command(TextTables.okCaption, (sbyte)51, this),
                                   new Command(TextTables.cancelCaption, (sbyte)52, this),
                                   new Command(TextTables.readTermsCaption, (sbyte)53, this));
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case 51:
        case 53:
        case 54:
        case 55:
        case 102:
            OnCommandId(id);
            break;
        case 2: GameCanvas.ShowConfirmWithIdListener(TextTables.saveQuestion, 54, this); break;
        case 3: GameCanvas.ShowMessageWithId(TextTables.resetQuestion, 55); break;
        case 4: KeyboardInput.Open(TextTables.codePrompt, KeyboardInput.ModeText, "", new CodeEntryCallback(this), false); break;
        case 5: OptionsDialog.GetInstance().Show(); break;
        case 6: GameSetup.OpenUrl(HelpAddress + GameSetup.channelCode.ToString(CultureInfo.InvariantCulture)); break;
        case 7: GameSetup.OpenUrl(NewsAddress + GameSetup.channelCode.ToString(CultureInfo.InvariantCulture)); break;
        case 9:
            GameCanvas.ShowMessage(TextTables.storeClearedText + " " + TextTables.restartText);
            CatalogueManagerA.DeleteAllRecords();
            break;
        }
    }

    public override void OnHudButton()
    {
        if (TouchScreenKeyboard.visible)
        {
            GameCanvas.pointerReleasedNow = false;
            KeyboardInput.Close();
        }
        var list = new ListWrapper();
        foreach (sbyte id in new sbyte[] { 8, 4, 5, 6, 7, 9 })
            list.AddElement(new Command(TextTables.Get(TextTables.OptionsCaption), id, this));
        ListWindow.GetInstance().ShowList(list);
    }

    public override void Refresh() { GameCanvas.ShowConfirmWithIdListener(TextTables.saveQuestion, 54, this); }

    public void SendCode(string text) { new SendCodeAction(text).Run(); }

    // ---- requests

    // Registration lower-cases name and password; the raw password is kept
    // for the network handlers.
    public void SendRegistration()
    {
        GameCanvas.ShowWaitingDefault();
        GameCanvas.ConnectToServer();
        string password = passwordField.GetText();
        RequestService.GetInstance().RequestMinus25(nameField.GetText().ToLower(CultureInfo.InvariantCulture),
                                                    password.ToLower(CultureInfo.InvariantCulture), extraField.GetText());
        lastRegisteredPassword = password;
        registering = false;
        middleCommand = loginCommand;
        SetHeight(layoutHeight);
    }

    // The device's hash, then quick play or the login: the name is
    // lower-cased, the password goes as typed.
    public void SendLogin()
    {
        GameCanvas.ConnectToServer();
        RequestService.GetInstance().RequestMinus52(GameMath.TextHash(deviceTag));
        RuntimeUtil.Log("LoginView: login, list mode " + listMode + ", row " + selection);
        bool quickPlay = listMode && ((entries.Length == 2 && selection == 0) || (entries.Length == 3 && selection == 1));
        if (quickPlay)
            RequestService.GetInstance().RequestMinus12();
        else if (nameField.GetText().Length == 0)
            RequestService.GetInstance().RequestMinus2(serverName, serverPassword);
        else
            RequestService.GetInstance().RequestMinus2(nameField.GetText().ToLower(CultureInfo.InvariantCulture),
                                                       passwordField.GetText());
    }

    // The server's device tag (command -39).
    public void SetServerNumber(string text)
    {
        deviceTag = text ?? "";
        SaveSettings();
    }

    // The server's account; the password is never logged.
    public void SetAccount(string name, string password)
    {
        RuntimeUtil.Log("LoginView: the server gave the account " + name);
        serverName = name ?? "";
        serverPassword = password ?? "";
        nameField.SetText("");
        passwordField.SetText("");
        serverAccountKnown = true;
        listMode = false;
        SendLogin();
    }

    // The server's new password for the account (command -62).
    public void SetPasswordText(string text) { passwordField.SetText(text ?? ""); }

    // ---- frame and paint

    public override void Tick()
    {
        if (!listMode && GameCanvas.currentScreen == this && GameCanvas.secondaryView == null)
            foreach (TextField field in Fields)
                field.SyncWithKeyboard();
        if (logoY != logoTargetY)
            logoY += (logoTargetY - logoY) >> 1;
        if (GameCanvas.world != null)
            GameCanvas.world.Update();
    }

    // The map behind the panel, as the map screen paints it.
    public override void PaintScene(Graphics2D g)
    {
        MapScreen.GetInstance().PaintScene(g);
    }

    public void PaintLogo(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        if (!TouchScreenKeyboard.visible && ViewBase.sharedImage != null)
            g.DrawImage(ViewBase.sharedImage, GameCanvas.halfWidth, logoY, Graphics2D.AnchorCenterX | Graphics2D.AnchorCenterY);
    }

    public override void Paint(Graphics2D g)
    {
        int s = S;
        PaintScene(g);
        GameCanvas.ResetClipToView(g);
        SceneContract scene = GameCanvas.scene;
        GameFont main = GameCanvas.fontLarge, small = GameCanvas.fontC10;
        if (listMode)
        {
            if (scene != null)
                scene.DrawWindow(g, panelX, panelY, panelWidth, panelHeight, -1, false);
            g.Translate(panelX, panelY + listTop);
            if (selection >= 0)
            {
                g.SetColor(0xFFFFFF);
                g.FillRect(5 * s, selection * rowHeight, panelWidth - 10 * s, rowHeight);
            }
            if (main != null)
                for (int i = 0; i < entries.Length; i++)
                    main.DrawString(g, entries[i], panelWidth / 2, i * rowHeight + rowHeight / 2 - main.Height() / 2, 2);
        }
        else if (GameCanvas.currentScreen == this && GameCanvas.activeDialog == null && GameCanvas.secondaryView == null)
        {
            if (scene != null)
                scene.DrawWindow(g, panelX, panelY, panelWidth, panelHeight, -1, false);
            string[] labels = registering
                ? new[] { TextTables.nameLabel, TextTables.passwordLabel, TextTables.passwordAgainLabel, ExtraHint }
                : new[] { TextTables.nameLabel, TextTables.passwordLabel };
            TextField[] fields = Fields;
            for (int i = 0; i < fields.Length; i++)
            {
                g.SetClip(panelX + 4, panelY + 4, panelWidth - 8, panelHeight - 8);
                fields[i].Paint(g);
                GameCanvas.ResetClipToView(g);
                if (small != null)
                {
                    int labelX = panelX + 10 * s;
                    small.DrawString(g, labels[i], labelX, fields[i].Top + fields[i].Height / 2 - small.Height() / 2 - 2 * s, 0);
                }
            }
            if (!registering && scene != null)
                scene.DrawCheckBox(g, checkBoxX, checkBoxY, checkBoxState, remember);
        }
        PaintLogo(g);
        base.Paint(g);
    }
}

// Passwords of a stored record: protected for this user (the platform's
// data protection in place of a keychain). A stored text without the mark
// is a plain password of an older record; it is read as it is and written
// protected at the next save. A text that cannot be unprotected reads as
// none.
public static class ProtectedText
{
    public const string Mark = "protected:";
    static readonly byte[] Entropy = GameText.Utf8.GetBytes("kavra-login-record");

    public static string Protect(string password)
    {
        if (string.IsNullOrEmpty(password))
            return "";
        byte[] sealedBytes = System.Security.Cryptography.ProtectedData.Protect(
            GameText.Utf8.GetBytes(password), Entropy, System.Security.Cryptography.DataProtectionScope.CurrentUser);
        return Mark + Convert.ToBase64String(sealedBytes);
    }

    public static string Unprotect(string stored)
    {
        if (string.IsNullOrEmpty(stored) || !stored.StartsWith(Mark, StringComparison.Ordinal))
            return stored ?? "";
        try
        {
            byte[] plain = System.Security.Cryptography.ProtectedData.Unprotect(
                Convert.FromBase64String(stored.Substring(Mark.Length)), Entropy,
                System.Security.Cryptography.DataProtectionScope.CurrentUser);
            return GameText.Utf8.GetString(plain);
        }
        catch (Exception e)
        {
            Debug.LogWarning("ProtectedText: a stored password could not be read (" + e.GetType().Name + ").");
            return null;
        }
    }
}

public class NoOpAction : ActionCallback
{
    public void Run() {}
}

public class CodeEntryCallback : TextReceiver
{
    readonly LoginView view;
    public CodeEntryCallback(LoginView view) { this.view = view; }
    public void OnTextEntered(string text)
    {
        if (!string.IsNullOrEmpty(text))
            view.SendCode(text);
    }
}

public class SendCodeAction : ActionCallback
{
    readonly string text;
    public SendCodeAction(string text) { this.text = text; }
    public void Run()
    {
        if (ServerConnection.connected)
        {
            GameCanvas.ShowWaitingDefault();
        }
        else
        {
            GameCanvas.ShowWaiting(TextTables.connectingText);
            GameCanvas.ConnectToServer();
        }
        RequestService.GetInstance().RequestMinus55(4, text);
    }
}

public class OpenServerChoiceAction : ActionCallback
{
    public void Run() { ServerChoiceScreen.GetInstance().Show(); }
}

public class OpenLoginFormAction : ActionCallback
{
    public void Run()
    {
        LoginView view = LoginView.GetInstance();
        LoginView.listMode = false;
        view.rightCommand = view.BackToMenuCommand();
        view.middleCommand = view.loginCommand;
    }
}
