// Turns connection events and the dispatcher's general commands into what
// the player sees: the connection-problem popup, the return to the start
// screen, the popups and panels the server asks for, and the switch between
// the online features. Connection events reach it on the main thread, at the
// start of the frame after they happened (the dispatcher queues them).
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KavraEngine;

public class ConnectionEventHandler
{
    public const string LogPrefix = "ConnectionEventHandler: ";
    public const int ToastFrames = 100;
    public const float ResetScroll = 100f;

    // Set after the first connection-problem popup: later failures offer no retry.
    public bool failureShown;
    // Set while a link question is up; screens keep the waiting popup then.
    public static bool keepWaiting;

    static void Log(string text)
    {
        RuntimeUtil.Log(LogPrefix + text);
    }

    static bool IsCurrent(ViewBase screen)
    {
        return screen != null && GameCanvas.currentScreen == screen;
    }

    // ---- connection events

    public void OnConnectFailed()
    {
        Log("the connection failed.");
        if (!IsCurrent(LoginView.Existing()))
        {
            if (!failureShown)
                GameCanvas.popup.ShowTwo(TextTables.connectFailedText,
                                         new Command(TextTables.retryCaption, new RetryConnectAction()),
                                         new Command(TextTables.backCaption, new BackToStartAction()));
            else
                GameCanvas.ShowMessageWithAction(TextTables.connectFailedAgainText, new BackToStartAction());
        }
        failureShown = true;
    }

    public static void ReturnToStart()
    {
        Log("the connection closed; back to the start.");
        try
        {
            GameSetup.gameState = 8;
            GameCanvas.secondaryView = null;
            ExtendedViewBase.CurrentTable = null;
            RoomScreen.current = null;
            GameCanvas.fullScreenView = null;
            GameCanvas.connectionObjects.Clear();
            WorldController.TileSize = 24;
            WorldController.PendingId = -1;
            TextInputScreen.state = 0;
            GameCanvas.EndWaiting();
            CatalogueManagerB.pendingValue = -1;
            TouchScreenKeyboard keyboard = KeyboardInput.keyboard;
            if (keyboard != null && keyboard.active)
            {
                keyboard.active = false;
                KeyboardInput.keyboard = null;
            }
        }
        catch (System.Exception e)
        {
            RuntimeUtil.LogException(e);
        }
        if (IsCurrent(LoginView.Existing()) || IsCurrent(ServerChoiceScreen.Existing()))
            return;
        GameCanvas.toastText = TextTables.sessionEndedText;
        GameCanvas.toastCountdown = ToastFrames;
        if (!IsCurrent(CharacterCreateScreen.Existing()))
            GameCanvas.deferredActions.Add(new ResetToEntryAction());
    }

    // ---- the dispatcher's general commands

    public void ShowServerText(string text)
    {
        GameCanvas.ShowMessage(text);
        GameCanvas.ShowMessageWithAction(text, new ShowEntryAction());
    }

    public void OnPlayerDataLoaded()
    {
        CatalogueManagerA.images = new KeyedTable();
        CatalogueHandler.Install();
        if (CatalogueManagerA.pendingCount == -1)
            FeatureServiceA.RequestMinus11();
        else
            MapScreen.GetInstance().ContinueStart();
        FeatureServiceA.RequestMinus70(GameSetup.player.id);
    }

    public void ShowTitledText(int id, string title, string body)
    {
        ChatLogView.GetInstance().AddPrivateMessage(id, title, body, 0, null);
    }

    public void ShowBanner(string text)
    {
        GameCanvas.AddTickerText(text);
    }

    public void ShowText(string text)
    {
        GameCanvas.ShowMessage(text);
    }

    public void AskOpenLink(string question, string link)
    {
        var open = new OpenLinkAction(link);
        GameCanvas.popup.SetWaiting(false);
        GameCanvas.popup.ShowTwo(question, new Command(TextTables.openLinkCaption, open),
                                 new Command(TextTables.laterCaption, -1, MapScreen.GetInstance()));
        keepWaiting = true;
    }

    public void ShowTextOrNotice(string text, bool notice)
    {
        Log("text, notice " + notice + ".");
        if (notice)
            GameCanvas.ShowMessageWithAction(text, new BackToStartAction());
        else
            GameCanvas.ShowMessage(text);
    }

    public void ShowInfoList(ArrayList list)
    {
        PaymentScreen screen = PaymentScreen.GetInstance();
        screen.LoadEntries(list);
        screen.Open(GameCanvas.currentScreen);
        GameCanvas.EndWaiting();
    }

    public void ShowResultA(sbyte result, string text)
    {
        if (result == 0)
            GameCanvas.ShowConfirm(text, new ConfirmResultAAction());
        else
            GameCanvas.ShowMessage(text);
    }

    public void ShowResultB(int kind, sbyte result, string text)
    {
        if (result == 0)
            GameCanvas.ShowConfirm(text, new ConfirmResultBAction());
        else
            GameCanvas.ShowMessage(text);
    }

    // The server chooses the number: one that is not a plain phone number is
    // refused before the question, and the question shows the number.
    public void AskConfirmRequest(string question, string number, string text)
    {
        if (!SmsSender.IsValidNumber(number))
        {
            Debug.LogWarning("Refused a text message to an invalid number.");
            return;
        }
        GameCanvas.ShowConfirm(SmsSender.ConfirmationText(question, number), new SendRequestTextAction(number, text));
    }

    public void ShowChoiceMenu(int id, sbyte kind, string[] texts, short[] shorts, string a, string b, bool[] flags)
    {
        if (GameCanvas.secondaryView != null)
            GameCanvas.secondaryView = null;
        GameCanvas.EndWaiting();
        var commands = new List<Command>(texts.Length);
        for (int i = 0; i < texts.Length; i++)
            commands.Add(new Command(texts[i], new ChoiceMenuAction(id, kind, (sbyte)i)));
        // A caption opens the choice window (player, text and choices);
        // opening the plain list after it would hide it at once.
        if (a != null)
            ChoiceWindow.GetInstance().Open(commands, id, a, b, flags);
        else
            ListWindow.GetInstance().ShowList(commands);
    }

    public void ShowInputPanel(int id, sbyte kind, string text, sbyte flag)
    {
        GameCanvas.sideView.ShowInput(text, new InputPanelAction(id, kind), flag, GameCanvas.currentScreen);
    }

    // ---- feature switch

    public void SwitchFeature(sbyte feature)
    {
        if (GameSetup.gameState == 9)
            keepWaiting = false;
        if (MessageDispatcher.GetInstance().featureHandler != null)
            StartFeature(feature);
        GameSetup.gameState = feature;
    }

    static void StartFeature(int feature)
    {
        MapScreen map = MapScreen.GetInstance();
        switch (feature)
        {
        case 3:
            RoomHandler.Install();
            map.RequestTableGame();
            break;
        case 8:
            CatalogueHandler.Install();
            if (MapScreen.pendingRequest != -1)
            {
                RequestService.GetInstance().RequestMinus99(MapScreen.pendingRequest);
                MapScreen.pendingRequest = -1;
            }
            if (MapScreen.pendingScene != -1)
            {
                GameCanvas.world.EnterMap(MapScreen.pendingScene + 57, 1);
                if (GameCanvas.overlayMode && WorldController.CurrentMapId + 1 == 57)
                {
                    var guide = new GuideOverlay();
                    GameCanvas.overlayView = guide;
                    guide.Open(map);
                }
                GameSetup.player.SetStep(4);
                GameCanvas.EndWaiting();
            }
            map.ContinueStart();
            GameCanvas.EndWaiting();
            break;
        case 9:
            WorldHandler.Install();
            StartWorld(map);
            break;
        case 10:
            HubHandler.Install();
            if (CatalogueManagerB.pendingValue == -1)
                FeatureServiceC.RequestHubCatalogue();
            if (HubScreen.data == null)
                FeatureServiceC.RequestHub();
            FeatureServiceD.Request50(25, 0);
            HubScreen.ClearVisitFlags();
            HubScreen.GetInstance().RequestHub(GameSetup.player.id, false);
            break;
        case 11:
            MarketHandler.Install();
            WorldController.CurrentMapId = -1;
            FeatureServiceD.Request50(21, 0);
            if (MapScreen.pendingMarketRequest != -1)
            {
                GameCanvas.ShowWaitingDefault();
                FeatureServiceA.RequestMinus67(0);
            }
            break;
        case 12:
            RunnerHandler.Install();
            RequestService.GetInstance().Request1();
            break;
        }
    }

    // The first case that applies.
    static void StartWorld(MapScreen map)
    {
        if (WorldController.PendingTravelA != -1)
        {
            WorldController.SpecialMode = -1;
        }
        else if (GameSelectScreen.LandscapeMode)
        {
            GameSelectScreen.GetInstance().Show();
            GameCanvas.EndWaiting();
        }
        else if (GameSetup.gameState == 12)
        {
            WorldController.TileSize = 24;
            GameCanvas.busyState = 0;
            WorldController.PendingId = -1;
            FeatureServiceD.Request50((sbyte)MapScreen.runnerReturnMap, -1);
        }
        else if (GameSetup.gameState == 3)
        {
            FeatureServiceD.Request50(MapScreen.returnMap, -1);
        }
        else if (MapScreen.pendingScene != -1)
        {
            map.ReturnToScene();
        }
        else if (MapScreen.pendingMap != -1)
        {
            GameCanvas.ShowWaitingDefault();
            FeatureServiceD.Request50((sbyte)MapScreen.pendingMap, -1);
            MapScreen.pendingMap = -1;
        }
        else
        {
            map.ReturnToWorld();
        }
    }
}

// ---- the actions of its popups

public class RetryConnectAction : ActionCallback
{
    public void Run()
    {
        ServerChoiceScreen.GetInstance().Refresh();
        if (GameCanvas.currentScreen != null && GameCanvas.currentScreen == WorldMapView.Existing())
            GameCanvas.deferredActions.Add(new CloseConnectionAction());
    }
}

public class ResetToEntryAction : ActionCallback
{
    public void Run()
    {
        MapCamera.Y = MapCamera.TargetY = ConnectionEventHandler.ResetScroll;
        MapScreen.GetInstance().ResetSession();
        LoginView entry = LoginView.GetInstance();
        entry.Show();
        if (Screen.orientation != ScreenOrientation.Portrait)
            entry.SetHeight(GameCanvas.canvasHeight);
    }
}

public class CloseConnectionAction : ActionCallback
{
    public void Run()
    {
        ServerConnection.GetInstance().Close();
        LoginView.GetInstance().Show();
    }
}

public class BackToStartAction : ActionCallback
{
    public void Run()
    {
        if (AccountScreenCurrent())
            return;
        MapCamera.Y = MapCamera.TargetY = ConnectionEventHandler.ResetScroll;
        MapScreen.GetInstance().ResetSession();
        LoginView.GetInstance().Show();
    }

    // The account screen finishes its own exchange: nothing leaves it.
    public static bool AccountScreenCurrent()
    {
        CharacterCreateScreen account = CharacterCreateScreen.Existing();
        return account != null && GameCanvas.currentScreen == account;
    }
}

// Confirmed log-out (a popup waiting too long asks for it): the session ends
// and the log-in screen shows.
public class LogOutAction : ActionCallback
{
    public void Run()
    {
        if (BackToStartAction.AccountScreenCurrent())
            return;
        MapCamera.Y = MapCamera.TargetY = ConnectionEventHandler.ResetScroll;
        MapScreen.GetInstance().LogOut();
        LoginView.GetInstance().Show();
    }
}

public class ShowEntryAction : ActionCallback
{
    public void Run()
    {
        LoginView.GetInstance().Show();
    }
}

public class OpenLinkAction : ActionCallback
{
    public string link;

    public OpenLinkAction(string link)
    {
        this.link = link;
    }

    // The link comes from the server: only an absolute web address is
    // opened; anything else is logged and ignored.
    public void Run()
    {
        if (!IsWebAddress(link))
        {
            RuntimeUtil.Log("OpenLinkAction: the server's link is not an http or https address and is not opened.");
            return;
        }
        GameSetup.OpenUrl(link);
    }

    public static bool IsWebAddress(string link)
    {
        System.Uri uri;
        return link != null && System.Uri.TryCreate(link, System.UriKind.Absolute, out uri) &&
               (uri.Scheme == System.Uri.UriSchemeHttp || uri.Scheme == System.Uri.UriSchemeHttps) &&
               !string.IsNullOrEmpty(uri.Host);
    }
}

public class ConfirmResultAAction : ActionCallback
{
    public void Run()
    {
        RequestService.GetInstance().RequestMinus53(1);
        GameCanvas.ShowWaitingDefault();
    }
}

public class ConfirmResultBAction : ActionCallback
{
    public void Run()
    {
        RequestService.GetInstance().RequestMinus90(1);
        GameCanvas.ShowWaitingDefault();
    }
}

public class SendRequestTextAction : ActionCallback
{
    public string number;
    public string text;

    public SendRequestTextAction(string number, string text)
    {
        this.number = number;
        this.text = text;
    }

    public void Run()
    {
        GameSetup.SendSms(number, text, new SmsSentAction(), new SmsFailedAction());
    }
}

public class SmsSentAction : ActionCallback
{
    public void Run()
    {
        GameCanvas.ShowMessage(TextTables.smsSentText);
    }
}

public class SmsFailedAction : ActionCallback
{
    public void Run()
    {
        GameCanvas.ShowMessage(TextTables.smsFailedText);
    }
}

public class ChoiceMenuAction : ActionCallback
{
    public const string KeySeparator = "-";

    public int id;
    public sbyte kind;
    public sbyte index;

    public ChoiceMenuAction(int id, sbyte kind, sbyte index)
    {
        this.id = id;
        this.kind = kind;
        this.index = index;
    }

    // A text stored under the choice's key is shown instead of asking.
    public void Run()
    {
        string key = id.ToString(CultureInfo.InvariantCulture) + KeySeparator +
                     kind.ToString(CultureInfo.InvariantCulture) + KeySeparator +
                     index.ToString(CultureInfo.InvariantCulture);
        if (PlayerListView.GetInstance().ShowCached(key))
            return;
        RequestService.GetInstance().RequestMinus59(id, kind, index);
    }
}

public class InputPanelAction : ActionCallback
{
    public int id;
    public sbyte kind;

    public InputPanelAction(int id, sbyte kind)
    {
        this.id = id;
        this.kind = kind;
    }

    public void Run()
    {
        RequestService.GetInstance().RequestMinus60(id, kind, GameCanvas.sideView.text);
        GameCanvas.EndWaiting();
    }
}
