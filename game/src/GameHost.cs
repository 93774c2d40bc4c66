// The game's only engine behaviour: the start-up scene's "GameHost" object
// carries it, and everything the game does on the main thread starts in one
// of its entries: start-up, the per-frame pumps and pointer polling, the
// canvas's frame step, keys and painting in the GUI pass, pause and quit.
using System;
using System.Threading;
using KavraEngine;

public class GameHost : MonoBehaviour
{
    // The main thread's name; services compare the current thread with it.
    public const string MainThreadNameSetting = "main";
    // The named record whose second flag selects the default server.
    public const string StartupFlagsRecord = "startflags";
    // The design size above which the large font set and images are used.
    public const double SmallDisplayPixels = 307200;
    // A pause longer than this many seconds ends the session.
    public const long LongPauseSeconds = 60;

    public static GameHost instance;
    public static GameCanvas canvas;
    public static Graphics2D graphics;
    public static string mainThreadName;
    // The main thread itself: a name can be copied, the thread cannot.
    static Thread mainThread;
    public static bool started;
    // 1 for a design screen of at most 640 x 480 pixels, 2 above; 0 until set.
    public static int displayClass;
    public static bool fullFeatureDevice = true;
    // The on-screen keyboard is used only when the running platform is this one.
    public static RuntimePlatform keyboardPlatform = RuntimePlatform.IPhonePlayer;

    // Where the pointer polling reads the primary button; tests replace it.
    public static PointerSource pointer = new EnginePointer();

    // Game time in milliseconds when the application was paused.
    public long pauseTime;

    // Back to the values before the first start-up (tests run many hosts in
    // one process).
    public static void ResetStatics()
    {
        instance = null;
        canvas = null;
        graphics = null;
        mainThreadName = null;
        mainThread = null;
        started = false;
        stepsHeld = false;
        displayClass = 0;
        fullFeatureDevice = true;
        keyboardPlatform = RuntimePlatform.IPhonePlayer;
        pointer = new EnginePointer();
        RecordStore.ResetSlot();
        SmsSender.ResetStatics();
        KeyboardInput.ResetStatics();
        SoundBank.ResetStatics();
        AudioChannels.ResetStatics();
        iOSPlugins.entries = new NativePluginEntries();
    }

    void Start()
    {
        StartUp();
    }

    public void StartUp()
    {
        if (started)
            return;
        if (Application.platform == RuntimePlatform.IPhonePlayer && Screen.height > 768)
            Screen.SetResolution(1024, 768, true, 0);
        Screen.orientation = ScreenOrientation.LandscapeLeft;
        Application.runInBackground = true;
        Application.targetFrameRate = 30;
        useGUILayout = false;
        fullFeatureDevice = IsFullFeatureDevice();
        if (instance == null)
            instance = this;
        started = true;
        ScreenScale.Setup();

        Thread current = Thread.CurrentThread;
        // A thread's name can be given once; a main thread named by the
        // runtime keeps its own name, which the services then compare with.
        if (current.Name != MainThreadNameSetting && current.Name == null)
            current.Name = MainThreadNameSetting;
        mainThreadName = current.Name;
        mainThread = current;
        Debug.Log("GameHost: started on the main thread " + mainThreadName);

        SoundBank.Init();
        RuntimeUtil.Log("design size " + ScreenScale.designWidth + " x " + ScreenScale.designHeight);
        displayClass = DisplayClassFor(ScreenScale.designWidth, ScreenScale.designHeight);
        graphics = new Graphics2D();
        new GameSetup();
        LoadStartupFlags();
        canvas = new GameCanvas();
        GameCanvas.ResetConnection();
        OptionsDialog.GetInstance().LoadOptions();
        canvas.ResizeUnlessEditing((int)ScreenScale.designWidth, (int)ScreenScale.designHeight);
        StartImageScreen.GetInstance().Show();
        CatalogueManagerA.LoadAccount();
    }

    // The calling thread is the one the host started on (or that a test
    // marked); services that touch the engine act at once only there.
    public static bool IsMainThread()
    {
        return mainThread == Thread.CurrentThread;
    }

    public static void MarkMainThread()
    {
        mainThread = Thread.CurrentThread;
    }

    // 2 above 640 x 480 pixels of design size, else 1.
    public static int DisplayClassFor(double width, double height)
    {
        return width * height > SmallDisplayPixels ? 2 : 1;
    }

    // The second flag of the start-up flags record selects the default server.
    public static void LoadStartupFlags()
    {
        sbyte[] record = RecordStore.LoadRecord(StartupFlagsRecord);
        if (record == null)
            return;
        try
        {
            var input = new DataInput(record);
            input.ReadBoolean();
            GameSetup.useDefaultServer = input.ReadBoolean();
        }
        catch (Exception e)
        {
            RuntimeUtil.LogException(e);
        }
    }

    void Update()
    {
        PollPointer();
        KeyboardInput.Poll();
        RecordStore.Pump();
        AudioChannels.Pump();
        SmsSender.Pump();
        // Connection events of the last frame go before this frame's messages.
        MessageDispatcher.GetInstance().RunPendingSteps();
        ServerConnection.DrainReceived();
        WebTextFetch.Poll();
    }

    // The canvas's frame step runs after every Update of the frame and
    // before its Repaint pass, so the pointer and keys of the frame are in.
    void LateUpdate()
    {
        CanvasStep();
    }

    // Set while a scripted run waits for the server: the screens stand
    // still, however many frames the answer takes, while messages are
    // still read and handled.
    public static bool stepsHeld;

    public void CanvasStep()
    {
        if (canvas != null && !stepsHeld)
            canvas.Update();
    }

    // The primary button's press, hold and release, each tested on its own:
    // a press and a release seen in one frame give both calls, in that order.
    public void PollPointer()
    {
        if (canvas == null)
            return;
        PointerSource source = pointer;
        if (source.WentDown())
        {
            Vector3 p = source.Position();
            canvas.PointerPressed(CanvasX(p.x), CanvasY(p.y));
        }
        if (source.IsHeld())
        {
            Vector3 p = source.Position();
            GameCanvas.pointerX = CanvasX(p.x);
            GameCanvas.pointerY = CanvasY(p.y);
        }
        if (source.WentUp())
        {
            Vector3 p = source.Position();
            canvas.PointerReleased(CanvasX(p.x), CanvasY(p.y));
        }
    }

    // Engine pixels (origin bottom left) to canvas design units (top left).
    static int CanvasX(float x)
    {
        return (int)ScreenScale.ToDesignX(x);
    }

    static int CanvasY(float y)
    {
        return (int)ScreenScale.ToDesignY(Screen.height - y);
    }

    void OnGUI()
    {
        HandleKeys();
        if (Event.current.type == EventType.Repaint && canvas != null && graphics != null)
        {
            canvas.Paint(graphics);
            graphics.ResetState();
        }
    }

    public void HandleKeys()
    {
        if (canvas == null)
            return;
        Event e = Event.current;
        if (Input.anyKeyDown)
        {
            int key = KeyMap.Lookup((int)e.keyCode);
            if (key != 0)
                canvas.OnKeyPressed(key);
        }
        if (e.type == EventType.KeyUp)
        {
            int key = KeyMap.Lookup((int)e.keyCode);
            if (key != 0)
                canvas.OnKeyReleased(key);
        }
    }

    public void OnApplicationPause(bool paused)
    {
        if (GameCanvas.currentScreen == null)
            return;
        if (paused)
        {
            pauseTime = GameCanvas.CurrentTimeMillis();
            if (GameCanvas.popup != null && GameCanvas.popup.waiting)
                MapScreen.GetInstance().ResetSession();
            return;
        }
        ServerConnection.GetInstance();
        if (ServerConnection.connected)
        {
            // 64-bit milliseconds: a long pause is seen whatever the clock's
            // value; a clock that went back counts as a short pause.
            long seconds = (GameCanvas.CurrentTimeMillis() - pauseTime) / 1000;
            if (seconds <= LongPauseSeconds)
                return;
            GameCanvas.toastText = TextTables.Get(TextTables.SessionExpired);
            GameCanvas.toastCountdown = 100;
        }
        ResetSession();
    }

    static void ResetSession()
    {
        MapCamera.X = 100f;
        MapCamera.TargetX = 100f;
        MapScreen.GetInstance().ResetSession();
        LoginView.GetInstance().Show();
    }

    public void OnApplicationQuit()
    {
        Debug.LogWarning("GameHost: the application quits; closing the server connection.");
        ServerConnection.GetInstance().Close();
    }

    // False on the oldest device generations only.
    public static bool IsFullFeatureDevice()
    {
        int generation = (int)iPhoneSettings.generation;
        return generation != 1 && generation != 2 && generation != 4 && generation != 5;
    }

    // The absolute value of a 32-bit value; the most negative value stays negative.
    public static int AbsInt(int value)
    {
        return value > 0 ? value : -value;
    }
}

// The primary button as the pointer polling reads it.
public interface PointerSource
{
    bool WentDown();
    bool IsHeld();
    bool WentUp();
    // Pixels, origin at the bottom left.
    Vector3 Position();
}

// The engine's mouse, which the touches drive on the device.
public class EnginePointer : PointerSource
{
    public bool WentDown() { return Input.GetMouseButtonDown(0); }
    public bool IsHeld() { return Input.GetMouseButton(0); }
    public bool WentUp() { return Input.GetMouseButtonUp(0); }
    public Vector3 Position() { return Input.mousePosition; }
}
