// What the map screen does for its commands and menus: the map menu, the
// extra menu, the quick actions and gestures, the world map entry, the
// password change, the log-out, and the small requests other screens and
// actions send through it.
public partial class MapScreen
{
    // The game chosen in the hall (its entry, 0 to 3), sent as the request
    // for that game's rooms once the server has switched to the hall
    // (-1: none).
    public static sbyte pendingGameChoice = -1;
    // The table game numbers of the hall's entries, in the hall's order:
    // meld cards, shedding cards, gem duel, dice table.
    public static readonly sbyte[] HallGameNumbers = { 7, 3, 21, 22 };

    public void RequestTableGame()
    {
        CallJournal.Record("MapScreen.RequestTableGame");
        if (pendingGameChoice < 0 || pendingGameChoice >= HallGameNumbers.Length)
            return;
        RequestService.GetInstance().Request61(HallGameNumbers[pendingGameChoice]);
    }

    public const sbyte TalkCommandId = 2, ExtraMenuId = 4, CardCommandId = 5, ItemsCommandId = 6,
                       ContactsCommandId = 7, WorldMapCommandId = 0, ChatCommandId = 1, LogOutCommandId = 2;
    public const string ExtraMenuCaption = "More", CardCaption = "My card", ItemsCaption = "My items",
                        ContactsCaption = "Friends", WorldCaption = "World map";
    public const string CardShownText = "Loading the card...";
    public const string InvitationText = "You invited", InvitationSeparator = " ", InvitationSuffix = ". ",
                        InvitationWait = "Wait for the answer.";
    public const string FollowUpText = "Go along with ", FollowUpSuffix = "?", FollowUpQuestion = "";
    public const string LeaveQuestion = "Leave this place?";
    public const string LogOutCaption = "Log out";
    public const string MoneyLabel = "Money", MoneySeparator = ": ", MoneyUnit = " coins";
    public const string PasswordTitle = "Change password", PasswordCaption = "Change";
    public static readonly string[][] PasswordLabels = {
        new[] { "Old", "" }, new[] { "New", "" }, new[] { "Again", "the new password once more" },
    };
    // 0-2: an empty field; 3: the confirmation differs; 4: the new one is the old one.
    public static readonly string[] PasswordErrors = {
        "Enter your password.", "Enter a new password.", "Enter the new password once more.",
        "The two new passwords differ.", "The new password is the old one.",
    };
    public static readonly string[] QuickActionCaptions = { "Wave", "Sit", "Dance", "Cheer" };
    // The gestures the gesture menu offers, by catalogue entry.
    public static readonly sbyte[] GestureCodes = { 4, 5, 6, 7, 8, 9, 10, 11 };
    // The travel codes of the server world map's places.
    public static readonly sbyte[] WorldPlaceCodes = { 0, 1, 2, 3, 4, 5, 6 };
    public const int HomeMap = 10;
    public const int InteractionGreeting = 100, InteractionAccept = 101;
    public const int PoseCodeBase = 100;
    // The two bytes the service request of a service target carries.
    public static int serviceByteA, serviceByteB;

    // The fallback for commands without action or listener.
    public override void OnCommandId(sbyte id)
    {
        if (id == TalkCommandId)
        {
            Actor target = selectedPlayer;
            if (target != null)
                RequestService.GetInstance().RequestMinus61(target.Id);
        }
        else if (id == RetryCommandId && WorldController.CurrentMapId == -1)
        {
            GameCanvas.ShowWaitingDefault();
            RequestService.GetInstance().RequestMinus1(8);
        }
    }

    public override void OnListenerCommand(sbyte id, sbyte subId)
    {
        switch (id)
        {
        case WorldMapCommandId:
            OpenWorldMap();
            break;
        case ChatCommandId:
            ChatLogView.GetInstance().Show();
            break;
        case LogOutCommandId:
            LogOut();
            break;
        case PlaceCommandId:
            RequestWorldMapPlace();
            break;
        case ExtraMenuId:
            ListWindow.GetInstance().ShowList(OfferedExtraCommands());
            break;
        case CardCommandId:
            cardRequestPending = true;
            FeatureServiceD.RequestMinus22(GameSetup.player.Id);
            break;
        case ItemsCommandId:
            ActionMenuView.itemScreenPending = true;
            RequestService.GetInstance().RequestMinus47(GameSetup.player.Id);
            break;
        case ContactsCommandId:
            PlayerListView.GetInstance().OpenContacts(false);
            break;
        }
    }

    static bool Offered(object entry)
    {
        var extra = entry as ExtraEntry;
        return extra != null && extra.b == 0;
    }

    // The extra entries with hidden value 0, as commands; none before the
    // server sent them.
    public static ListWrapper OfferedExtraCommands()
    {
        var list = new ListWrapper();
        if (extraEntries == null)
            return list;
        foreach (object each in extraEntries.ToArray())
            if (Offered(each))
            {
                var extra = (ExtraEntry)each;
                list.AddElement(new Command(extra.text, new ExtraEntryAction(extra.id)));
            }
        return list;
    }

    static string CaptionOf(object entry)
    {
        var extra = entry as ExtraEntry;
        return extra != null ? extra.text : entry as string;
    }

    // The map menu: the server's menu entries, the extra menu when it offers
    // anything, then the card, the items, the friends and the world map.
    public ListWrapper BuildHudMenu()
    {
        var list = new ListWrapper();
        if (menuEntries != null)
            for (int i = 0; i < menuEntries.Size(); i++)
            {
                object entry = menuEntries.ElementAt(i);
                list.AddElement(new Command(CaptionOf(entry), new MenuEntryAction(entry, i, false)));
            }
        bool anyExtra = false;
        if (extraEntries != null)
            foreach (object each in extraEntries.ToArray())
                anyExtra |= Offered(each);
        if (anyExtra)
            list.AddElement(Positioned(new Command(ExtraMenuCaption, ExtraMenuId, this), 1));
        list.AddElement(Positioned(new Command(CardCaption, CardCommandId, this), 2));
        list.AddElement(Positioned(new Command(ItemsCaption, ItemsCommandId, this), 3));
        list.AddElement(Positioned(new Command(ContactsCaption, ContactsCommandId, this), 4));
        list.AddElement(Positioned(new Command(WorldCaption, WorldMapCommandId, this), 5));
        return list;
    }

    static Command Positioned(Command command, int position)
    {
        command.position = (sbyte)position;
        return command;
    }

    public override void OnHudButton()
    {
        ImageListWindow.GetInstance().Open(BuildHudMenu());
    }

    public void ShowQuickActions(int x, int y)
    {
        var list = new ListWrapper();
        for (int i = 0; i < 4; i++)
        {
            sbyte code = quickActionCodes != null && i < quickActionCodes.Length ? quickActionCodes[i] : (sbyte)0;
            list.AddElement(new QuickActionListItem(QuickActionCaptions[i], new QuickAction(code), i + 7));
        }
        CommandPopupList.GetInstance().Show(list, x, y);
    }

    public void ShowGestures(int x, int y)
    {
        var list = new ListWrapper();
        for (int i = 0; i < GestureCodes.Length; i++)
            list.AddElement(new GestureListItem("", new GestureAction(i, GestureCodes[i]), GestureCodes[i]));
        CommandPopupList.GetInstance().Show(list, x, y);
    }

    // Also the view family's refresh: the world map, local or from the server.
    public void OpenWorldMap()
    {
        GameCanvas.ShowWaitingDefault();
        pendingShopKind = -1;
        pendingListKind = -1;
        if (GameSetup.gameState == 8)
            ShowWorldMap();
        else
            RequestService.GetInstance().RequestMinus1(8);
    }

    public override void Refresh() { OpenWorldMap(); }

    // The world map reply: travel to the chosen place (place 2 asks for the
    // server's map instead).
    public void ConfirmWorldMapPlace()
    {
        if (!localWorldMap)
            return;
        int place = WorldMapView.GetInstance().selectedPlace;
        if (place == 2)
        {
            RequestService.GetInstance().RequestMinus92(-1);
            return;
        }
        if (place < 0 || place >= WorldPlaceCodes.Length)
            return;
        FeatureServiceD.Request50(WorldPlaceCodes[place], -1);
        GameCanvas.ShowWaitingDefault();
    }

    public void RequestList(int kind)
    {
        SendOwnPosition();
        GameCanvas.ShowWaitingDefault();
        RequestService.GetInstance().RequestMinus1(3);
        pendingListKind = (sbyte)kind;
    }

    // A second shop request while one is pending is ignored.
    public void RequestShop(int kind)
    {
        if (pendingShopKind != -1)
            return;
        SendOwnPosition();
        GameCanvas.ShowWaitingDefault();
        pendingShopKind = (sbyte)kind;
        RequestService.GetInstance().RequestMinus1(8);
    }

    public static sbyte ListKindCode(int kind)
    {
        bool wide = !GameSelectScreen.LandscapeMode && GameCanvas.layoutMode != 0;
        switch (kind)
        {
        case 0: return wide ? (sbyte)21 : (sbyte)3;
        case 1: return wide ? (sbyte)22 : (sbyte)7;
        case 2: return 21;
        case 3: return 22;
        default: return 0;
        }
    }

    public void SendListKind() { RequestService.GetInstance().Request61(ListKindCode(pendingListKind)); }

    public void RequestReenterMap()
    {
        FeatureServiceD.Request50((sbyte)currentMap, -1);
        pendingShopKind = -1;
    }

    public void RequestHome() { FeatureServiceD.Request50(HomeMap, -1); }

    public void RequestReturn(int value)
    {
        returnValue = value;
        returnMap = (sbyte)WorldController.CurrentMapId;
        SendOwnPosition();
        RequestService.GetInstance().RequestMinus1(8);
        GameCanvas.ShowWaitingDefault();
    }

    public static void SendInteraction(int code)
    {
        Actor target = selectedPlayer;
        if (target != null)
            FeatureServiceD.Request59(target.Id, (short)code);
    }

    public void SendGreeting() { SendInteraction(InteractionGreeting); }

    public void SendAccept()
    {
        var target = selectedPlayer as PlayerCharacter;
        if (target != null && target.InteractionKind == 0)
            FeatureServiceD.Request59(target.Id, InteractionAccept);
    }

    public void RequestPlayerInfo()
    {
        Actor target = selectedPlayer;
        if (target != null)
            RequestService.GetInstance().RequestMinus68(0, target.Id);
    }

    public void RequestPlayerCard()
    {
        Actor target = selectedPlayer;
        if (target == null)
            return;
        GameCanvas.ShowMessage(CardShownText);
        FeatureServiceD.RequestMinus22(target.Id);
    }

    public void SendInvitation(Actor player)
    {
        if (player == null)
            return;
        FeatureServiceD.RequestMinus21(player.Id);
        GameCanvas.ShowMessage(InvitationText + InvitationSeparator + player.Name + InvitationSuffix + InvitationWait);
    }

    public static void PerformAction(int code)
    {
        GameSetup.player.RequestState((sbyte)code);
        FeatureServiceA.Request57(code);
    }

    public static void SetPose(int pose)
    {
        PlayerCharacter me = GameSetup.player;
        me.Pose = me.ShownPose = (short)pose;
        me.PoseTimer = 0;
        FeatureServiceA.Request57(pose + PoseCodeBase);
    }

    public void ConfirmLogOut()
    {
        GameCanvas.popup.ShowTwo(TextTables.logOutQuestion, new Command(LogOutCaption, LogOutCommandId, this),
                                 GameCanvas.cancelCommand);
    }

    public void ShowLeaveConfirm(short offerId) { GameCanvas.ShowConfirm(LeaveQuestion, new LeaveConfirmAction(offerId)); }

    // The server's answer to a follow-up: 0 asks the user, 1 goes along.
    public void OfferFollowUp(sbyte answer, int id)
    {
        GameCanvas.EndWaiting();
        PlayerCharacter player = WorldController.FindPlayerById(id);
        if (player == null)
            return;
        if (answer == 0)
        {
            GameCanvas.ShowConfirm(FollowUpText + player.Name + FollowUpSuffix + FollowUpQuestion,
                                   new FollowUpAcceptAction(id));
        }
        else if (answer == 1)
        {
            pendingObjectId = id;
            RequestService.GetInstance().RequestMinus1(11);
            GameCanvas.ShowWaitingDefault();
        }
    }

    public static string MoneyText()
    {
        return MoneyLabel + MoneySeparator + GameCanvas.FormatNumber(GameSetup.player.Amounts[0]) + MoneyUnit;
    }

    public void OpenPasswordDialog()
    {
        var fields = new TextField[3];
        for (int i = 0; i < fields.Length; i++)
        {
            fields[i] = new TextField(0, GameCanvas.currentScreen, new PasswordChangeAction(fields));
            fields[i].SetInputType(TextField.TypePassword);
        }
        fields[0].SetFocus(true);
        FormOverlay form = FormOverlay.GetInstance();
        form.Show(fields, PasswordLabels, new Command(PasswordCaption, new PasswordChangeAction(fields)),
                  GameCanvas.viewHeight);
        GameCanvas.fullScreenView = form;
    }

    // The number of the password error (-1 none). The later checks compare
    // only texts that were given.
    public static int PasswordError(string[] texts)
    {
        int error = -1;
        for (int i = 0; i < 3; i++)
            if (string.IsNullOrEmpty(texts[i]))
                error = i;
        if (error == -1 && texts[2] != texts[1])
            error = 3;
        if (error == -1 && texts[1] == texts[0])
            error = 4;
        return error;
    }

    public static bool ValidatePasswordFields(TextField[] fields)
    {
        var texts = new string[3];
        for (int i = 0; i < 3; i++)
            texts[i] = fields != null && i < fields.Length && fields[i] != null ? fields[i].GetText() : "";
        int error = PasswordError(texts);
        if (error == -1)
            return true;
        GameCanvas.ShowMessage(PasswordErrors[error]);
        return false;
    }

    // Back to the log-in: the connection closes and the session's state is dropped.
    public void LogOut()
    {
        PlayerCharacter me = GameSetup.player;
        if (me != null && me.items != null)
            me.items.RemoveAllElements();
        ServerConnection.GetInstance().Close();
        if (GameSelectScreen.LandscapeMode)
        {
            GameSelectScreen.LandscapeMode = false;
            LeaveTouchLayoutScene();
            KavraEngine.Resources.UnloadUnusedAssets();
        }
        MessageDispatcher.GetInstance().featureHandler = null;
        LoginView.GetInstance().ResetLoginState();
        PlayerListView.contacts = null;
        WorldController.ObjectList.RemoveAllElements();
        GameSetup.player = new PlayerCharacter();
        GameSetup.playerRecord = new PlayerRecord();
        GameCanvas.overlayEntries.Clear();
        GameCanvas.secondaryView = null;
        KavraEngine.TouchScreenKeyboard keyboard = KeyboardInput.keyboard;
        if (keyboard != null && keyboard.active)
        {
            keyboard.active = false;
            KeyboardInput.keyboard = null;
        }
    }

    // The touch layout's art goes and the screen gets its height back.
    static void LeaveTouchLayoutScene()
    {
        GameSelectScreen.ReleaseArt();
        GameSelectScreen.RestoreHeight();
    }

    public static void LeaveTouchLayout()
    {
        if (GameSelectScreen.LandscapeMode)
            LeaveTouchLayoutScene();
    }
}
