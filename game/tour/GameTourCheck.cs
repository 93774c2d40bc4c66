// The tour: the game in the player against the server double, one stop per
// screen. The way in is the game's own (the start image, the login view, the
// double's tour account typed into the login form, the server list, the
// player's data and the catalogue, the new account's character created, the
// world entered from the world map; GameTourLogin.cs); on the map, the map
// menu's server entries lead to a notice, a question, a choice window and a
// player list (GameTourMenus.cs); the screens nothing in the game leads to yet are
// opened with the check folders' fixed data while the session stays up, and
// the tour ends by leaving the server. At each stop the frame is saved
// (KAVRA_GAME_CAPTURE names the frames: <prefix>-<stop>.png in the documents
// folder) once the screen has settled. A screen added to the game is one
// line in Stops.
using System;
using System.IO;
using KavraEngine;

public partial class GameTourCheck : MonoBehaviour
{
    // Frames a screen runs before its capture, and after it before the next.
    public const int SettleFrames = 20;
    // Real seconds a stop may wait for its screen (the double's answers
    // included).
    public const int StopTimeoutSeconds = 30;

    // A stop, built in one way: Stop.At(name), then what it does when it
    // opens, the steps it plays (each acts once, then waits until its
    // condition holds), whether those waits are for the server, whether its
    // frame is saved, and what runs after it.
    public sealed class Stop
    {
        public readonly string name;
        readonly System.Collections.Generic.List<Action> acts = new System.Collections.Generic.List<Action>();
        readonly System.Collections.Generic.List<Func<bool>> untils = new System.Collections.Generic.List<Func<bool>>();
        Action opening;
        int quietPolls = 1, at, held;
        bool holdScreens;
        // How the frame-time benchmark opens it without a server (null: it
        // is not measured).
        public Action offline { get; private set; }
        // Reached once the server has answered: the game's clock stands
        // while it waits.
        public bool fromServer { get; private set; }
        // Its frame is saved and compared; a step on the way is only reached.
        public bool capture { get; private set; }
        public Action after { get; private set; }

        Stop(string name)
        {
            this.name = name;
            capture = true;
        }

        public static Stop At(string name) { return new Stop(name); }

        // Runs when the stop opens, before its first step acts.
        public Stop Opening(Action prepare)
        {
            opening += prepare;
            return this;
        }

        // A step: it acts once (when the step before has stood) and waits
        // for nothing until Until says what.
        public Stop Do(Action act)
        {
            acts.Add(act);
            untils.Add(null);
            return this;
        }

        // What the last step waits for (a step with nothing to do when there
        // is none yet).
        public Stop Until(Func<bool> condition)
        {
            if (acts.Count == 0 || untils[untils.Count - 1] != null)
                Do(null);
            untils[untils.Count - 1] = condition;
            return this;
        }

        // A step's condition must hold this many polls in a row: a reply
        // still on its way lands before the step stands.
        public Stop Quiet(int polls)
        {
            quietPolls = polls;
            return this;
        }

        // The steps wait for the server: the tour holds its clock and lets
        // each request out and its answer in. Held screens also stand still
        // until the stop stands, so that the frame does not depend on how
        // many frames the answer took.
        public Stop Server(bool holdScreens = false)
        {
            fromServer = true;
            this.holdScreens = holdScreens;
            return this;
        }

        // Reached on the way to the next frame, not captured.
        public Stop Passed()
        {
            capture = false;
            return this;
        }

        public Stop Offline(Action open)
        {
            offline = open;
            return this;
        }

        public Stop Then(Action next)
        {
            after = next;
            return this;
        }

        public void Open()
        {
            at = held = 0;
            if (holdScreens)
                GameHost.stepsHeld = true;
            if (opening != null)
                opening();
            Act();
        }

        // Polled every frame once open until it says the stop stands.
        public bool Reached()
        {
            while (at < acts.Count)
            {
                Func<bool> until = untils[at];
                held = until == null || until() ? held + 1 : 0;
                if (held < quietPolls)
                    return false;
                held = 0;
                at++;
                // The next step acts now and is first asked on the next poll.
                if (at < acts.Count)
                {
                    Act();
                    return false;
                }
            }
            if (holdScreens)
                GameHost.stepsHeld = false;
            return true;
        }

        void Act()
        {
            if (at < acts.Count && acts[at] != null)
                acts[at]();
        }
    }

    // A screen opened with fixed data, over nothing that the stop before left.
    static Stop Opened(string name, Action open)
    {
        Action clearThenOpen = () => {
            ClearOverlays();
            open();
        };
        return Stop.At(name).Do(clearThenOpen).Offline(clearThenOpen);
    }

    public static readonly Stop[] Stops = Join(new[] {
        Stop.At("start")
            .Until(() => GameCanvas.currentScreen is StartImageScreen)
            .Offline(() => StartImageScreen.GetInstance().Show()),
        Stop.At("login")
            .Until(() => LoginView.Existing() != null && GameCanvas.currentScreen == LoginView.Existing())
            .Offline(() => StartImageScreen.GetInstance().ProceedToLogin()),
        LoginForm(),
        Creation(),
        IntoTheWorld(),
        News(), LotteryAsked(), CrierAsked(), PlayersNear(),
        MapChat(),
        MapCard(),
        MapShop(),
        Opened("popuplist", () => ViewsCheckScreens.Show("popuplist")),
        Opened("list", () => ViewsCheckScreens.Show("list")),
        Opened("worldmap", () => WorldMapCheckCases.Show("worldmap")),
        HubHome(),
        HubPlanted(),
        HubTended(),
        HubCollected(),
        HubVisit(),
        HubLeft(),
        Opened("hubshop", () => GameHubFrameCheck.Show("shop")),
        Opened("machine", () => GameHubFrameCheck.Show("machine")),
        TourFeatureStops.Wheel, TourFeatureStops.WheelSpin, TourFeatureStops.WheelPrize, TourFeatureStops.WheelPaid,
        TourFeatureStops.RaceBet, TourFeatureStops.RacePicker, TourFeatureStops.RaceRun, TourFeatureStops.RaceResult,
        TourFeatureStops.RaceLeave, TourFeatureStops.World,
        TourFeatureStops.Pond, TourFeatureStops.Fish, TourFeatureStops.Cast, TourFeatureStops.Line, TourFeatureStops.Bite,
        TourFeatureStops.Catch, TourFeatureStops.Record, TourFeatureStops.Back,
    }, HallStops(), new[] {
        Opened("room", () => WorldMapCheckCases.Show("room")),
        Opened("roomedit", () => WorldMapCheckCases.Show("roomedit")),
        Opened("textinput", () => ViewsCheckScreens.Show("textinput")),
        Opened("picker", () => ViewsCheckScreens.Show("picker")),
        Opened("guide", () => ViewsCheckScreens.Show("guide")),
        Opened("options", () => GameHallCheck.ShowCase("options")),
        Opened("payment", () => WorldMapCheckCases.Show("payment")),
        Opened("logout", AskToLogOut).Then(LogOut),
        Stop.At("loggedout").Until(() => !ServerConnection.connected),
    });

    static Stop[] Join(params Stop[][] parts)
    {
        var all = new System.Collections.Generic.List<Stop>();
        foreach (Stop[] part in parts)
            all.AddRange(part);
        return all.ToArray();
    }

    int stop, frames, scale;
    // The hall's screens turn the landscape layout on; the others open as
    // the game started.
    static bool landscape;
    readonly System.Diagnostics.Stopwatch waiting = new System.Diagnostics.Stopwatch();
    bool opened, captured;
    string capturePrefix;

    // The maps' look follows the hour and chance: the same night hour on
    // every run, without stars.
    void Awake()
    {
        WorldController.LocalTime = () => new DateTime(2026, 12, 18, 1, 0, 0);
        WorldController.StarChance = 0;
        GameMath.Generator = new ScriptedRandom(Chance);
        GameClock.SetSource(TourMillis);
        capturePrefix = Environment.GetEnvironmentVariable("KAVRA_GAME_CAPTURE");
        TestAccount.Read("GameTourCheck", out AccountName, out AccountPassword);
    }

    void Update()
    {
        if (GameHost.canvas == null || stop >= Stops.Length)
            return;
        if (scale == 0)
        {
            scale = ViewRoot.Scale;
            landscape = GameSelectScreen.LandscapeMode;
        }
        string benchList = Environment.GetEnvironmentVariable("KAVRA_TOUR_BENCH");
        if (!string.IsNullOrEmpty(benchList))
        {
            StepBench(benchList);
            return;
        }
        Stop current = Stops[stop];
        if (!opened)
        {
            opened = true;
            frames = 0;
            waiting.Reset();
            waiting.Start();
            if (current.fromServer)
            {
                HoldClock();
                TourWire.Begin();
            }
            try
            {
                current.Open();
            }
            catch (Exception e)
            {
                Debug.LogError("GameTourCheck: opening " + current.name + " failed: " + e);
            }
        }
        frames++;
        if (!captured)
        {
            if (current.fromServer)
                TourWire.Settle();
            if (!current.Reached())
            {
                if (waiting.Elapsed.TotalSeconds > StopTimeoutSeconds)
                {
                    Debug.LogError("GameTourCheck: " + current.name + " was not reached; the screen is " +
                                   Describe(GameCanvas.currentScreen) + ", the dialog " +
                                   Describe(GameCanvas.activeDialog));
                    Application.Quit();
                    stop = Stops.Length;
                }
                return;
            }
            captured = true;
            frames = 0;
            if (current.fromServer)
                ReleaseClock();
            Debug.Log("GameTourCheck: " + current.name + " is current");
            return;
        }
        if (frames == SettleFrames && current.capture)
            Capture(current.name);
        if (frames < (current.capture ? 2 * SettleFrames : 1))
            return;
        if (current.after != null)
            current.after();
        ViewRoot.Scale = scale;
        opened = captured = false;
        if (++stop == Stops.Length)
        {
            Debug.Log("GameTourCheck: the tour is over");
            Application.Quit();
        }
    }

    // The frame-time benchmark's run: the stops it can open are written to
    // the file KAVRA_TOUR_BENCH names, then the stop KAVRA_TOUR_SCREEN names
    // is opened whenever that variable changes.
    string benchShown;

    void StepBench(string listFile)
    {
        if (GameCanvas.world == null || GameCanvas.scene == null)
            return;
        if (benchShown == null)
        {
            var names = new System.Text.StringBuilder();
            foreach (Stop s in Stops)
                if (s.offline != null)
                    names.Append(s.name).Append('\n');
            File.WriteAllText(listFile, names.ToString());
            benchShown = "";
        }
        string wanted = Environment.GetEnvironmentVariable("KAVRA_TOUR_SCREEN") ?? "";
        if (wanted == benchShown)
            return;
        benchShown = wanted;
        Stop chosen = Array.Find(Stops, s => s.name == wanted && s.offline != null);
        if (chosen == null)
            return;
        ClearOverlays();
        ViewRoot.Scale = scale;
        chosen.offline();
        Debug.Log("GameTourCheck: bench " + wanted + " is open");
    }

    static string Describe(object view)
    {
        return view == null ? "none" : view.GetType().Name;
    }

    // The game's clock is the player's (virtual) clock, except while a stop
    // waits for the server: that wait takes a different number of frames in
    // each run, so the clock and the frame count stand through it and every
    // later screen is drawn at the same game time in every run.
    // After a wait the clock counts on from the frame it ended in, rounded to
    // whole milliseconds, so that the same number of frames always moves it
    // by the same amount, whatever frame the wait ended in.
    static long releasedMillis, heldAt = -1;
    static double releasedAt;
    static readonly int[] Chance = { 7, 3, 11, 5, 2, 13, 17, 19, 23, 29 };
    int heldFrame;

    static long TourMillis()
    {
        return heldAt >= 0 ? heldAt
                           : releasedMillis + (long)Math.Round((Time.realtimeSinceStartup - releasedAt) * 1000.0);
    }

    void HoldClock()
    {
        heldAt = TourMillis();
        heldFrame = GameCanvas.frameCounter;
    }

    void ReleaseClock()
    {
        releasedMillis = heldAt;
        releasedAt = Time.realtimeSinceStartup;
        heldAt = -1;
        GameCanvas.frameCounter = heldFrame;
        // The clouds drifted through the wait, and chance was drawn from as
        // often as it took: both start again.
        GameMath.Generator = new ScriptedRandom(Chance);
        if (GameCanvas.world != null)
            GameCanvas.world.SpawnClouds();
    }

    // What a stop left open over its screen goes before the next opens.
    internal static void ClearOverlays()
    {
        GameCanvas.fullScreenView = null;
        GameCanvas.overlayView = null;
        GameCanvas.overlayMode = false;
        GameCanvas.activeDialog = null;
        GameCanvas.secondaryView = null;
        GameCanvas.toastCountdown = 0;
        TextInputScreen.ResetStatics();
        GameSelectScreen.LandscapeMode = landscape;
    }

    // The way out, as the map screen's menu takes it: its log-out question,
    // then its log-out command.
    static void AskToLogOut()
    {
        MapScreen map = MapScreen.GetInstance();
        map.Show();
        map.ConfirmLogOut();
    }

    static void LogOut()
    {
        Debug.Log("GameTourCheck: logging out");
        GameCanvas.activeDialog = null;
        MapScreen.GetInstance().OnListenerCommand(MapScreen.LogOutCommandId, 0);
    }

    void Capture(string name)
    {
        if (string.IsNullOrEmpty(capturePrefix))
            return;
        Debug.Log("GameTourCheck: capture " + name);
        Application.CaptureScreenshot(capturePrefix + "-" + name + ".png");
    }

}
