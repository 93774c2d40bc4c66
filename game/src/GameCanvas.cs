// The game's application controller: the display state every screen shares
// (class-level fields), its construction, the canvas size, the connection
// start, the key entry points and the exact order of the frame's update and
// paint steps. The popups, ticker, toast, busy screen, overlays, formatting,
// pointer and key-latch services are in GameCanvasServices.cs.
using System;
using System.Collections.Generic;
using KavraEngine;

public partial class GameCanvas
{
    public const int KeySlotCount = 14;
    // A socket still opening after this many seconds is abandoned.
    public const long ConnectTimeoutSeconds = 20;

    // Wall-clock time of the last key press, in 100-nanosecond ticks.
    public long lastKeyTicks;
    public int busyProgress;
    public int spinnerFrame;

    public static GameCanvas instance;
    public static bool[] keyPressed = new bool[KeySlotCount];
    public static bool[] keyReleased = new bool[KeySlotCount];
    public static bool[] keyHeld = new bool[KeySlotCount];
    public static bool pointerDown;
    public static bool pointerReleasedNow;
    public static bool pointerPressedNow;
    public static int pointerX, pointerY;
    public static int pressX, pressY;
    public static int frameCounter;
    public static int canvasWidth;
    public static int viewHeight;
    // The header height of the main screens, set by the display profile's layout.
    public static int HeaderHeight;
    // 0 for the first language.
    public static int languageFlag;
    public static int halfWidth;
    public static int halfViewHeight;
    public static int layoutWidth;
    public static int visibleHeight;
    public static int canvasHeight;
    public static ViewBase currentScreen;
    public static PopupView popup;
    public static WindowBase secondaryView;
    public static TextPromptDialog sideView;
    public static ViewRoot activeDialog;
    public static List<object> connectionObjects = new List<object>();
    public static CatalogueManagerA catalogue;
    // The two account texts the server sent with command -30 and the setting
    // byte of the screen shown after it; the password is never logged.
    public static string accountName, accountPassword;
    public static sbyte accountSetting;
    public static WorldController world;
    public static GridScroller worldAgent;
    public static ViewRoot fullScreenView;
    public static List<CanvasEffect> canvasEffects = new List<CanvasEffect>();
    public static List<TickerEntry> tickerEntries = new List<TickerEntry>();
    public static bool overlayMode;
    public static bool viewShrunk;
    public static int busyState = -1;
    // While set the map camera stands still; while held it keeps following.
    public static bool mapScrollPaused, mapScrollHeld;
    // The height the on-screen keyboard or the hall's bottom bar takes.
    public static int bottomInputHeight;
    // The canvas's variant value: 0 picks the wide titles of the table games.
    public static int variant;
    // The server's layout style (0, 1 or 2), from the player data.
    public static int layoutMode;
    public static GameFont fontLarge, font1, font2, font3, fontHighlight, fontWarning, fontGold, fontTicker, fontC10,
        fontWhite, fontE15, fontE16, fontE17, fontC18;
    // The connection notice's font, drawn at scratchPoint.
    public static GameFont statusFont;
    public static SceneContract scene;
    public static int clipExtraHeight;
    public static int viewTop;
    public static int viewLeft;
    public static int keyboardTop;
    public static ViewRoot overlayView;
    public static List<ActionCallback> deferredActions = new List<ActionCallback>();
    public static TextTables texts;
    public static int toastCountdown = -1;
    public static string toastText = "";
    public static int uiScale = 1;
    // The vertical offset of the command strip's slide.
    public static int stripOffset;
    // The next map entry counts as the first one (a new character).
    public static bool firstEntry;
    public static float pinchDistance;
    public static float pinchStartDistance;
    public static float zoomFocusX, zoomFocusY;
    public static bool pinching;
    public static sbyte zoomSnapDirection = 1;
    public static int orientationRequest;
    public static GameImage tickerBackground;
    public static sbyte tickerHeight;
    public static List<FloatingText> overlayEntries = new List<FloatingText>();
    public static string textA = "", textB = "";
    public static Command cancelCommand;
    public static MapPoint[] scratchPoints = new MapPoint[3];
    public static MapPoint scratchPoint;

    // Every static back to its value before the first canvas (tests run
    // many canvases in one process).
    public static void ResetStatics()
    {
        HeaderHeight = languageFlag = 0;
        MapSceneA.ResetStatics();
        MapSceneB.ResetStatics();
        WorldController.ResetStatics();
        instance = null;
        accountName = accountPassword = null;
        accountSetting = 0;
        keyPressed = new bool[KeySlotCount];
        keyReleased = new bool[KeySlotCount];
        keyHeld = new bool[KeySlotCount];
        pointerDown = pointerReleasedNow = pointerPressedNow = false;
        mapScrollPaused = mapScrollHeld = false;
        bottomInputHeight = 0;
        MapCamera.ResetStatics();
        TextField.ResetStatics();
        ExtendedViewBase.ResetStatics();
        // The table screens' own singletons: their reset hides the shared one.
        DiceTableScreen.ResetStatics();
        GemDuelScreen.ResetStatics();
        SheddingTableScreen.ResetStatics();
        MeldTableScreen.ResetStatics();
        GameSelectScreen.ResetStatics();
        RoomListScreen.ResetStatics();
        TableListScreen.ResetStatics();
        HallImages.ResetStatics();
        OptionsDialog.ResetStatics();
        IconPickerPopup.ResetStatics();
        WorldMapView.ResetStatics();
        PaymentScreen.ResetStatics();
        StatIcons.ResetStatics();
        TouchEntryScreen.ResetStatics();
        pointerX = pointerY = pressX = pressY = 0;
        frameCounter = 0;
        canvasWidth = viewHeight = halfWidth = halfViewHeight = layoutWidth = visibleHeight = canvasHeight = 0;
        currentScreen = null;
        popup = null;
        secondaryView = null;
        sideView = null;
        activeDialog = null;
        connectionObjects = new List<object>();
        catalogue = null;
        world = null;
        worldAgent = null;
        GridScroller.ResetStatics();
        WidgetPanel.ResetStatics();
        ListScreen.ResetStatics();
        NumberPickerPopup.ResetStatics();
        CommandPopupList.ResetStatics();
        RoomScreen.ResetStatics();
        ActionMenuView.ResetStatics();
        RichMessageOverlay.Clear();
        WheelScreen.ResetStatics();
        GuideOverlay.ResetStatics();
        ArrivalSequence.ResetStatics();
        TextInputScreen.ResetStatics();
        FormOverlay.ResetStatics();
        fullScreenView = null;
        canvasEffects = new List<CanvasEffect>();
        tickerEntries = new List<TickerEntry>();
        overlayMode = viewShrunk = false;
        busyState = -1;
        chatMarker = null;
        variant = 0;
        layoutMode = 0;
        fontLarge = font1 = font2 = font3 = fontHighlight = fontWarning = fontGold = fontTicker = fontC10 = null;
        fontWhite = fontE15 = fontE16 = fontE17 = fontC18 = statusFont = null;
        ViewBase.ResetSharedStatics();
        scene = null;
        clipExtraHeight = viewTop = viewLeft = keyboardTop = 0;
        overlayView = null;
        deferredActions = new List<ActionCallback>();
        texts = null;
        toastCountdown = -1;
        toastText = "";
        uiScale = 1;
        ViewRoot.Scale = 1;
        stripOffset = 0;
        firstEntry = false;
        pinchDistance = pinchStartDistance = zoomFocusX = zoomFocusY = 0f;
        pinching = false;
        zoomSnapDirection = 1;
        orientationRequest = 0;
        tickerBackground = null;
        tickerHeight = 0;
        overlayEntries = new List<FloatingText>();
        overlayScratch = new FloatingText[8];
        textA = textB = "";
        cancelCommand = null;
        scratchPoints = new MapPoint[3];
        scratchPoint = null;
    }

    public GameCanvas()
    {
        canvasWidth = (int)ScreenScale.designWidth;
        viewHeight = (int)ScreenScale.designHeight;
        canvasHeight = viewHeight;
        CreateFonts();
        LoadSharedImages();
        SetCanvasSize(canvasWidth, viewHeight);
        halfWidth = canvasWidth / 2;
        halfViewHeight = viewHeight / 2;
        instance = this;
        connectionObjects = new List<object>();
        popup = new PopupView();
        catalogue = new CatalogueManagerA();
        sideView = new TextPromptDialog();
        world = new WorldController();
        worldAgent = new GridScroller();
        if (Current(OptionsDialog.Existing()))
            OptionsDialog.Existing().Layout();
        if (scene != null)
        {
            scene.InitMargin();
            scene.ComputeLayout();
            WorldMapView.GetInstance();
            scene.LoadTexts(0);
            // Every screen draws soft keys, so their images load with the canvas.
            scene.LoadTopBarImages();
        }
    }

    // The font set of the display class, the map scene and the line heights
    // the views lay out with.
    public void CreateFonts()
    {
        texts = new TextTables();
        // The angle tables, before any screen or actor exists.
        GameMath.BuildTables();
        int c = GameHost.displayClass;
        if (c != 1 && c != 2)
            return;
        bool large = c == 2;
        // The font mode (the scale) picks the folder of the named faces.
        uiScale = large ? 2 : 1;
        // Every pixel measure of the views follows the same scale as the images.
        ViewRoot.Scale = uiScale;
        fontLarge = new GameFontPrimary(0, GameFontPrimary.FaceSans, large ? 24 : 14, 0x2981C0, 0x2981C0);
        font1 = new GameFontPrimary(1);
        font2 = new GameFontPrimary(2);
        font3 = new GameFontPrimary(3);
        fontHighlight = large ? new GameFontPrimary(4, GameFontPrimary.FaceSansBold, 0xE6E257, 0) : new GameFontPrimary(4);
        fontWarning = new GameFontPrimary(5, GameFontPrimary.FaceSans, large ? 16 : 12, 0xFF8686, 0);
        fontGold = new GameFontPrimary(6, GameFontPrimary.FaceSans, large ? 16 : 12, 0xF1D620, 0x7F5400);
        fontTicker = new GameFontPrimary(9);
        fontC10 = new GameFontPrimary(10, GameFontPrimary.FaceSmall);
        fontWhite = new GameFontPrimary(11, GameFontPrimary.FaceSmallBold, 0xFFFFFF, 0x5A5C5C);
        fontE15 = new GameFontPrimary(15, GameFontPrimary.FaceTitle, 0x2981C0, 0x2981C0);
        fontE16 = new GameFontPrimary(16, GameFontPrimary.FaceTitle, 0, 0);
        fontE17 = new GameFontPrimary(17, GameFontPrimary.FaceTitle, large ? 22 : 14, 0x718C, 0x718C);
        fontC18 = new GameFontPrimary(18, GameFontPrimary.FaceSmall);
        statusFont = fontWhite;
        if (large)
        {
            scene = new MapSceneA();
        }
        else
        {
            scene = new MapSceneB();
            Debug.Log("GameCanvas: the small display set is in use.");
        }
        ViewBase.LineHeight = fontLarge.Height() + 6;
        ViewRoot.FontHeightA = (sbyte)font3.Height();
        ViewRoot.FontHeightB = (sbyte)font1.Height();
        ViewRoot.FontHeightC = (sbyte)fontLarge.Height();
        ViewRoot.FontHeightD = (sbyte)fontWarning.Height();
    }

    // The images every screen shares, from the folder of the current scale.
    public static void LoadSharedImages()
    {
        SharedImages.Load(TextTables.ImageFolder(uiScale));
        ArrivalSequence.LoadImage();
    }

    public void ResizeUnlessEditing(int width, int height)
    {
        if (!TextField.suppressResize)
            SetCanvasSize(width, height);
    }

    public void SetCanvasSize(int width, int height)
    {
        RuntimeUtil.Log("canvas size " + width + " x " + height);
        canvasWidth = width;
        layoutWidth = width;
        viewHeight = height - viewTop;
        visibleHeight = height;
        canvasHeight = height;
        ViewRoot.Margin = 20;
        halfWidth = canvasWidth / 2;
        halfViewHeight = viewHeight / 2;
        if (scene != null)
        {
            scene.InitMargin();
            scene.ComputeLayout();
            scene.ComputeViewLayout();
        }
        secondaryView = null;
        TellLayoutScreens(height);
        cancelCommand = new Command(TextTables.cancelCaption, -1);
    }

    // The screens that keep a layout of the canvas size, in this order.
    void TellLayoutScreens(int height)
    {
        if (Current(LoginView.Existing()))
            LoginView.Existing().SetHeight(height);
        MapCamera.CenterOnTarget(WorldController.CurrentMapId + 1);
        if (ListScreen.Existing() != null)
            ListScreen.Existing().Layout();
        if (WidgetPanel.Existing() != null)
            WidgetPanel.Existing().Layout();
        if (ExtendedViewBase.CurrentTable != null)
            ExtendedViewBase.CurrentTable.Layout();
        if (popup != null)
            popup.Layout();
        if (Current(PanelDialog.Existing()))
            PanelDialog.Existing().Layout();
        if (sideView != null)
            sideView.SetHeight(canvasHeight);
        if (Current(PaymentScreen.Existing()))
            PaymentScreen.Existing().Refresh();
        if (TextInputScreen.Existing() != null)
            TextInputScreen.Existing().SetHeight(canvasHeight);
        if (fullScreenView != null && fullScreenView == FormOverlay.Existing())
            fullScreenView.Layout();
        if (currentScreen != null)
        {
            ViewBase[] screens = { RaceScreen.Existing(), LayoutScreenC.Existing(), LayoutScreenD.Existing(),
                                   OptionsDialog.Existing(), ServerChoiceScreen.Existing(),
                                   PlayerListView.GetInstance(), PaymentScreen.GetInstance() };
            foreach (ViewBase screen in screens)
                if (Current(screen))
                    screen.Layout();
        }
        if (fullScreenView != null)
            fullScreenView.SetHeight(canvasHeight);
    }

    static bool Current(ViewRoot screen)
    {
        return screen != null && currentScreen == screen;
    }

    // The keyboard's cover: screens may use only the height above it.
    public void SetVisibleHeight(int height, bool full)
    {
        RuntimeUtil.Log("visible height " + height + " on " + currentScreen);
        if (TextInputScreen.active || full || Screen.orientation == ScreenOrientation.Portrait)
        {
            SetCanvasSize(canvasWidth, height);
        }
        else
        {
            if (currentScreen != null && currentScreen == LoginView.Existing())
                LoginView.Existing().SetHeight(height);
            if (fullScreenView != null)
                fullScreenView.SetHeight(height);
            if (activeDialog != null)
                activeDialog.SetHeight(height);
        }
        if (currentScreen != null && currentScreen == ChatLogView.Existing())
            ChatLogView.Existing().SetHeight(height);
    }

    public static void ConnectToServer()
    {
        if (ServerConnection.connected)
            return;
        string host;
        int port;
        if (GameSetup.useDefaultServer)
        {
            host = GameSetup.defaultHost;
            port = GameSetup.defaultPort;
            GameSetup.serverLabel = GameSetup.LabelA;
        }
        else
        {
            int group = OptionsDialog.Options[4];
            int region = ServerChoiceScreen.chosenGroup;
            int server = ServerChoiceScreen.chosenServer;
            // The tables may come from a downloaded list: a choice outside them connects nowhere.
            if (!GameSetup.HasServer(group, region, server))
            {
                Debug.LogWarning("GameCanvas: the chosen server " + region + "/" + server + " is not in the server table.");
                return;
            }
            host = GameSetup.serverHosts[group][region][server];
            port = GameSetup.serverPorts[group][region][server];
            WorldMapView.serverLabel = GameSetup.serverNames[group][region][server + 1];
            GameSetup.serverLabel = region > 0 ? GameSetup.LabelB : GameSetup.LabelC;
        }
        ServerConnection connection = ServerConnection.GetInstance();
        connection.SetListener(MessageDispatcher.GetInstance());
        RuntimeUtil.Log("connecting to " + host + ":" + port);
        connection.Connect(host, port);
        RequestService.GetInstance().SendClientHello();
    }

    public static void ResetConnection()
    {
        ServerConnection.GetInstance().Close();
    }

    // ---- the frame step

    public void Update()
    {
        try
        {
            Step();
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    void Step()
    {
        StepOrientation();
        StepConnectTimeout();
        StepDeferredActions();
        if (!Current(WorldMapView.Existing()))
            StepTouches();
        StepOrientationFollow();
        StepKeyboard();

        frameCounter += 1;
        if (frameCounter > 10000)
            frameCounter = 0;
        if (toastCountdown >= 0)
            toastCountdown -= 1;
        if (busyState != -1)
            StepTransition();
        if (busyState == 0 && !GameSelectScreen.LandscapeMode)
            return;
        if (busyState != 0 && overlayView != null && activeDialog == null)
            overlayView.Update();
        for (int i = 0; i < canvasEffects.Count; i++)
            canvasEffects[i].Step();
        if (currentScreen != null)
            StepScreens();
        MapCamera.Update();
        pointerPressedNow = false;
        pointerReleasedNow = false;
        StepOverlayEntries();
        StepMusicFades();
    }

    void StepOrientation()
    {
        if (orientationRequest == 1 && Screen.orientation == ScreenOrientation.Portrait)
        {
            orientationRequest = 0;
            TouchScreenKeyboard.hideInput = true;
            Screen.orientation = ScreenOrientation.Portrait;
            ScreenScale.Setup();
            SetCanvasSize((int)ScreenScale.designWidth, (int)ScreenScale.designHeight);
            RuntimeUtil.Log("portrait");
            TextInputScreen.active = false;
        }
        else if (orientationRequest == 2 && Screen.orientation != ScreenOrientation.Portrait)
        {
            RuntimeUtil.Log("landscape");
            orientationRequest = 0;
            Screen.orientation = ScreenOrientation.LandscapeLeft;
            TextInputScreen.active = false;
            KeyboardInput.Close();
            ScreenScale.Setup();
            SetCanvasSize((int)ScreenScale.designWidth, (int)ScreenScale.designHeight);
        }
    }

    // A socket still opening after 20 seconds of game time is abandoned; a
    // clock that went back (a negative time) does nothing.
    void StepConnectTimeout()
    {
        if (!ServerConnection.socketOpening)
            return;
        if (ConnectTimedOut(CurrentTimeMillis(), ServerConnection.connectStartMillis) &&
            ServerConnection.listener != null)
        {
            ShowMessageWithAction(TextTables.connectionTimeoutText, new ConnectionTimeoutAction());
            ServerConnection.GetInstance().Close();
        }
    }

    // More than 20 whole seconds of 64-bit game time; a start in the future
    // (negative time) is not a time-out.
    public static bool ConnectTimedOut(long nowMillis, long startMillis)
    {
        return (nowMillis - startMillis) / 1000 > ConnectTimeoutSeconds;
    }

    void StepDeferredActions()
    {
        if (deferredActions.Count == 0)
            return;
        if (activeDialog != null && !(popup != null && popup.waiting))
            return;
        ActionCallback action = deferredActions[0];
        deferredActions.RemoveAt(0);
        action.Run();
    }

    void StepTouches()
    {
        int touches = Input.touchCount;
        if (touches == 0)
            StepZoomSnap();
        else if (touches == 1)
            pinching = false;
        else if (activeDialog == null && secondaryView == null && currentScreen != PlayerListView.Existing() &&
                 currentScreen != ListScreen.Existing())
            StepPinch(Input.GetTouch(0), Input.GetTouch(1));
        if (touches < 2)
            pinchDistance = 0f;
    }

    // Each frame without touches moves the zoom a fifth of the way to the
    // next multiple of 0.5 in the chosen direction, then snaps onto it.
    public void StepZoomSnap()
    {
        float z = ViewRoot.Zoom;
        if (pinching)
        {
            pointerReleasedNow = false;
            bool down = z > 2.0f || (z > 1.0f && z < 1.25f) || (z > 1.5f && z < 2.0f);
            zoomSnapDirection = (sbyte)(down ? -1 : 1);
        }
        int m = (int)(z * 1000f);
        if (m % 500 == 0)
        {
            pinching = false;
            return;
        }
        int r = m % 500;
        if (zoomSnapDirection == 1)
            r = 500 - r;
        float d = r / 1000f;
        if (d < 0.05f)
        {
            ViewRoot.Zoom = (m - m % 500 + (zoomSnapDirection == 1 ? 500 : 0)) / 1000f;
            pinching = false;
        }
        else
        {
            ViewRoot.Zoom = z + d / 5f * zoomSnapDirection;
        }
        ApplyZoomFocus();
    }

    void StepPinch(Touch t0, Touch t1)
    {
        float z = ViewRoot.Zoom;
        if (!pinching)
        {
            zoomFocusX = MapCamera.X + (canvasWidth / 2) / z;
            zoomFocusY = MapCamera.Y + (canvasHeight / 2) / z;
            MapCamera.FlingX = 0f;
            MapCamera.FlingY = 0f;
        }
        if (t0.phase == TouchPhase.Moved || t1.phase == TouchPhase.Moved)
        {
            float d = Vector2.Distance(t0.position, t1.position);
            if (pinching && pinchDistance != 0f)
            {
                z += (d - pinchDistance) / 800f;
                if (z < 1.0f)
                    z = 1.0f;
                else if (z > 2.2f)
                    z = 2.2f;
                ViewRoot.Zoom = z;
                ApplyZoomFocus();
            }
            else
            {
                pinchStartDistance = d;
            }
            pinchDistance = d;
            pinching = true;
        }
    }

    // Keeps the zoom focus at the centre of the view.
    public void ApplyZoomFocus()
    {
        float z = ViewRoot.Zoom;
        if (currentScreen != null)
            currentScreen.OnZoomChanged();
        MapCamera.FractionX = 0f;
        MapCamera.FractionY = 0f;
        MapCamera.FlingX = 0f;
        MapCamera.FlingY = 0f;
        MapCamera.TargetX = zoomFocusX - (canvasWidth / 2) / z;
        MapCamera.TargetY = zoomFocusY - (canvasHeight / 2) / z;
        MapCamera.Update();
        if (MapCamera.TargetY > MapCamera.MaxY)
        {
            MapCamera.Y = MapCamera.MaxY;
            MapCamera.TargetY = MapCamera.MaxY;
        }
        if (world != null && canvasWidth < WorldController.MapWidth * MapCamera.TilePixels)
        {
            if (MapCamera.TargetX < 0f)
                MapCamera.TargetX = 0f;
            else if (MapCamera.TargetX > MapCamera.MaxX)
                MapCamera.TargetX = MapCamera.MaxX;
        }
        MapCamera.X = MapCamera.TargetX;
        MapCamera.Y = MapCamera.TargetY;
    }

    void StepOrientationFollow()
    {
        if (Screen.orientation == ScreenOrientation.Portrait)
            return;
        DeviceOrientation device = Input.deviceOrientation;
        if (device == DeviceOrientation.LandscapeLeft && Screen.orientation != ScreenOrientation.LandscapeLeft)
            Screen.orientation = ScreenOrientation.LandscapeLeft;
        else if (device == DeviceOrientation.LandscapeRight && Screen.orientation != ScreenOrientation.LandscapeRight)
            Screen.orientation = ScreenOrientation.LandscapeRight;
    }

    void StepKeyboard()
    {
        if (!KeyboardInput.tracking)
            return;
        if (TouchScreenKeyboard.visible && TextField.Focus != null && TextField.Focus.keyboardAvoid)
        {
            int h = (int)(ScreenScale.designHeight - TouchScreenKeyboard.area.height);
            keyboardTop = h;
            if (h != visibleHeight)
            {
                viewShrunk = true;
                SetVisibleHeight(h, false);
                visibleHeight = h;
            }
        }
        else if (!TouchScreenKeyboard.visible)
        {
            if (layoutWidth == ScreenScale.designWidth && visibleHeight == ScreenScale.designHeight &&
                canvasHeight == ScreenScale.designHeight)
                return;
            if (viewShrunk)
            {
                viewShrunk = false;
                SetVisibleHeight((int)ScreenScale.designHeight, true);
            }
            if (TextInputScreen.active)
                TextInputScreen.active = false;
        }
    }

    void StepScreens()
    {
        if (busyState != 0 && activeDialog != null)
            activeDialog.Update();
        else if (busyState != 0 && TextInputScreen.active)
            TextInputScreen.GetInstance().Update();
        StepTicker();
        currentScreen.Tick();
        if (worldAgent != null && worldAgent.Active)
            worldAgent.Settle();
        if (busyState != 0 && fullScreenView != null)
            fullScreenView.Update();
        if (busyState != 0 && activeDialog != null)
        {
            activeDialog.Update();
        }
        else if (secondaryView != null)
        {
            secondaryView.StepA();
            if (secondaryView != null)
                secondaryView.StepB();
        }
        else
        {
            if (busyState != 0 && fullScreenView == null && !pinching && !TextInputScreen.active)
                currentScreen.Update();
            if (worldAgent != null && worldAgent.Active && fullScreenView == null)
                worldAgent.Update();
        }
        if (frameCounter % 20 == 10 && catalogue != null)
            catalogue.PeriodicStep();
    }

    void StepMusicFades()
    {
        if (GameHost.instance == null)
            return;
        if (SoundBank.fadeOutRequested)
        {
            float volume = SoundBank.MusicVolume - 0.02f;
            SoundBank.MusicVolume = volume;
            if (SoundBank.MusicVolume == 0.0f)
            {
                SoundBank.fadeOutRequested = false;
                SoundBank.StopMusic();
            }
        }
        if (SoundBank.fadeInActive)
        {
            SoundBank.MusicVolume = SoundBank.MusicVolume + 0.02f;
            if (SoundBank.MusicVolume * 100f >= OptionsDialog.MusicVolumePercent())
                SoundBank.fadeInActive = false;
        }
    }

    // ---- the paint step

    public void Paint(Graphics2D g)
    {
        try
        {
            PaintLayers(g);
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    void PaintLayers(Graphics2D g)
    {
        ResetClipToView(g);
        g.Translate(0, viewTop);
        if (busyState != 0 || GameSelectScreen.LandscapeMode)
        {
            if (currentScreen != null)
                currentScreen.Paint(g);
            for (int i = 0; i < canvasEffects.Count; i++)
                canvasEffects[i].Paint(g);
            if (TextInputScreen.active)
                TextInputScreen.GetInstance().Paint(g);
            if (fullScreenView != null)
                fullScreenView.Paint(g);
            if (activeDialog != null)
                activeDialog.Paint(g);
            else if (secondaryView != null)
                secondaryView.PaintSecondary(g);
            if (currentScreen == null || currentScreen != ChatLogView.Existing())
            {
                if (scene != null)
                    scene.DrawTopBar(g);
            }
            if (overlayView != null)
                overlayView.Paint(g);
            PaintOverlayEntries(g);
        }
        if (tickerEntries.Count > 0)
            PaintTicker(g);
        if (busyState != -1)
            PaintTransition(g);
        // A toast without text (its table not loaded yet) would be bare plates.
        if (toastCountdown > 0 && !string.IsNullOrEmpty(toastText))
            PaintToast(g);
        ResetClipToScreen(g);
    }

    // ---- keys

    public void OnKeyPressed(int key)
    {
        lastKeyTicks = DateTime.Now.Ticks;
        KeyPressed(key);
    }

    public void OnKeyReleased(int key)
    {
        KeyReleased(key);
    }

    public static void KeyPressed(int key)
    {
        if (fullScreenView != null)
            fullScreenView.KeyPressed(key);
        else if (activeDialog != null)
            activeDialog.KeyPressed(key);
        else if (secondaryView != null)
        {
        }
        else if (TextInputScreen.active)
            TextInputScreen.GetInstance().KeyPressed(key);
        else if (currentScreen != null)
            currentScreen.KeyPressed(key);
        int slot = KeySlot(key);
        if (slot >= 0)
        {
            keyHeld[slot] = true;
            keyPressed[slot] = true;
        }
    }

    public static void KeyReleased(int key)
    {
        int slot = KeySlot(key);
        if (slot >= 0)
        {
            keyHeld[slot] = false;
            keyReleased[slot] = true;
        }
    }

    // The keypad slot of a game key, or -1 (digits have none).
    public static int KeySlot(int key)
    {
        switch (key)
        {
        case -1: case -38: return 2;
        case -3: return 4;
        case -5: case 10: return 5;
        case -4: return 6;
        case -2: case -39: return 8;
        case 42: return 10;
        case 35: return 11;
        case -21: case -6: return 12;
        case -22: case -7: return 13;
        default: return -1;
        }
    }
}
