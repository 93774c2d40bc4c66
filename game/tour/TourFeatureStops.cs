// The tour's wheel, race and fishing stops, played against the double as a
// player plays them: the wheel is charged by holding its middle key and
// spun, the race is entered, a racer asked about, a bet placed through the
// bet button and the amount picker, the race run to its result and left;
// then the player goes to the pond, fishes from its spot, casts, answers
// the bite's keys on the direction pad, reels the catch in and stops, and
// the day's record is shown. Taps go where the screen draws its buttons at
// the current size. The double's answers come only when asked.
using System;
using KavraEngine;
using Stop = GameTourCheck.Stop;

public static class TourFeatureStops
{
    // The double's world map and its pond (one below the map files' numbers).
    public const int WorldMap = 2, PondMap = 40;
    public const short WheelId = 7;
    // Updates the wheel's key is held: the needle rises 3 degrees a time.
    public const int WheelHoldUpdates = 20;
    // The bet: the second racer's button, the picker's fifth amount.
    public const int BetRacer = 1, BetAmount = 4;

    // A stop that waits for the server holds the screens' steps (and the
    // tour its clock) until the answer is in, so that the frame does not
    // depend on how many frames the answer took.
    static Stop Asked(string name) { return Stop.At(name).Server(holdScreens: true); }

    static bool NoDialog { get { return GameCanvas.activeDialog == null; } }

    // The wheel over the world's map (walked back into first): its middle
    // key pressed and held (the needle rises while it is down), then
    // released, which spins it; closed, it pays its prize.
    public static readonly Stop Wheel =
        Asked("wheel").Do(BackToWorld).Until(WheelOverMap).Offline(() => ViewsCheckScreens.Show("wheel"));
    public static readonly Stop WheelSpin =
        Asked("wheelspin")
            .Do(() => PressSoftKey(WheelScreen.GetInstance(), ViewRoot.MiddleKey, 0))
            .Until(() => WheelScreen.GetInstance().launched || WheelScreen.GetInstance().resultShown);
    public static readonly Stop WheelPrize =
        Stop.At("wheelprize")
            .Until(() => WheelScreen.GetInstance().resultShown && WheelScreen.GetInstance().AllRevealed())
            .Then(() => PressSoftKey(WheelScreen.GetInstance(), ViewRoot.MiddleKey, 0));
    public static readonly Stop WheelPaid =
        Stop.At("wheelpaid").Until(() => GameCanvas.currentScreen == MapScreen.Existing() && NoDialog);

    // The race: the feature entered, the first racer described. The wheel's
    // paid prizes, floating over the map, are gone by the time a player
    // has walked there (they would float over the race's panel).
    public static readonly Stop RaceBet =
        Asked("racebet")
            .Do(() => {
                GameCanvas.overlayEntries.Clear();
                RequestService.GetInstance().RequestMinus1(12);
            })
            .Until(() => Race != null && GameCanvas.currentScreen == Race && Race.betting && Race.infoShown && NoDialog &&
                         RacePicturesLoaded())
            .Offline(() => ViewsCheckScreens.Show("racebet"));
    public static readonly Stop RacePicker =
        Stop.At("racepicker")
            .Do(() => TapRace(BetButton(BetRacer), 0))
            .Until(() => Race.pickerOpen)
            .Offline(() => ViewsCheckScreens.Show("racepicker"));
    // The amount taken: the double confirms the bet and starts the race with
    // its result.
    public static readonly Stop RaceRun =
        Asked("racerun")
            .Do(() => TapRace(AmountButton(BetAmount), 5))
            .Until(() => !Race.betting && RaceScreen.Runners != null && NoDialog);
    public static readonly Stop RaceResult =
        Stop.At("raceresult")
            .Until(() => GameCanvas.fullScreenView is RaceResultOverlay)
            .Offline(() => ViewsCheckScreens.Show("race"))
            .Then(() => ((RaceResultOverlay)GameCanvas.fullScreenView).OnListenerCommand(RaceResultOverlay.EndId, 0));
    public static readonly Stop RaceLeave =
        Stop.At("raceleave")
            .Do(() => Race.OnListenerCommand(RaceScreen.MenuLeaveId, 0))
            .Until(() => GameCanvas.activeDialog == GameCanvas.popup)
            .Then(() => PressSoftKey(GameCanvas.popup, ViewRoot.LeftKey, 0));
    // Back in the world, where the race was left from.
    public static readonly Stop World = Asked("world").Until(() => OnMap(WorldMap));

    // The pond, and fishing from its spot.
    public static readonly Stop Pond =
        Asked("pond").Do(() => FeatureServiceD.Request50((sbyte)PondMap, 0)).Until(() => OnMap(PondMap));
    public static readonly Stop Fish =
        Asked("fishing").Do(StepOnSpot).Until(() => GameCanvas.currentScreen == Fishing && NoDialog);
    public static readonly Stop Cast =
        Asked("cast").Do(() => PressSoftKey(Fishing, ViewRoot.MiddleKey, 0)).Until(() => Fishing.line.owner != null && NoDialog);
    public static readonly Stop Line =
        Stop.At("line").Until(() => Fishing.line.settled == 1 && Fishing.line.castCounter == -1);
    // The fish bites when the player, standing by the settled line, reports
    // its place.
    public static readonly Stop Bite =
        Asked("bite").Do(MapScreen.SendOwnPosition).Until(() => Fishing.line.reeling && Fishing.keyImages != null);
    public static readonly Stop Catch =
        Asked("catch")
            .Do(AnswerKeys)
            .Until(() => Fishing.line.landed && Fishing.rightCommand == Fishing.stopCommand && NoDialog &&
                         Loaded((short)Fishing.line.caughtItem));
    public static readonly Stop Record =
        Asked("record")
            .Do(() => PressSoftKey(Fishing, ViewRoot.RightKey, 0))
            .Until(() => GameCanvas.currentScreen is ListScreen && NoDialog)
            .Offline(() => ViewsCheckScreens.Show("catch"))
            .Then(LeavePond);
    // Back to the world from the pond, as the screens after expect it.
    public static readonly Stop Back =
        Asked("back").Do(() => FeatureServiceD.Request50((sbyte)WorldMap, 0)).Until(() => OnMap(WorldMap));

    static RaceScreen Race { get { return RaceScreen.Existing(); } }
    static FishingView Fishing { get { return FishingView.GetInstance(); } }

    // The server's pictures of what the stop shows have arrived (asking for
    // them as drawing does): the frame does not depend on when they came.
    static bool Loaded(short id)
    {
        return id <= 0 || CatalogueManagerA.GetImage(id).image != null;
    }

    static bool RacePicturesLoaded()
    {
        bool all = true;
        foreach (RaceRunner runner in RaceScreen.Runners ?? new RaceRunner[0])
            all &= Loaded(runner.ImageId) & Loaded(runner.ListedIcon);
        return all && Loaded(Race.infoIcon);
    }

    static bool OnMap(int map)
    {
        return WorldController.CurrentMapId == map && MapScreen.Existing() != null &&
               GameCanvas.currentScreen == MapScreen.Existing() && NoDialog;
    }

    static void BackToWorld()
    {
        GameTourCheck.ClearOverlays();
        FeatureServiceD.Request50((sbyte)WorldMap, 0);
    }

    // Once on the map, the wheel opens over it (as the map's wheel offer
    // opens it) and its key is pressed; it stands when the wheel is current.
    static bool WheelOverMap()
    {
        WheelScreen wheel = WheelScreen.GetInstance();
        if (GameCanvas.currentScreen == wheel)
            return true;
        if (!OnMap(WorldMap))
            return false;
        wheel.Open(MapScreen.GetInstance(), WheelId);
        PressSoftKey(wheel, ViewRoot.MiddleKey, WheelHoldUpdates);
        return false;
    }

    // A key of a soft-key bar held for some updates: on release the key's
    // command runs unless holding is all the press is for (the wheel's
    // charge is released by the next stop).
    static int heldKey = -1;
    static int heldX, heldY;

    internal static void PressSoftKey(ViewRoot view, int key, int holdUpdates)
    {
        int x, y;
        if (heldKey == key)
        {
            x = heldX;
            y = heldY;
        }
        else if (!FindSoftKey(view, key, out x, out y))
        {
            Debug.LogError("TourFeatureStops: no soft key " + key + " on " + view.GetType().Name);
            return;
        }
        GameCanvas.pointerX = x;
        GameCanvas.pointerY = y;
        if (heldKey != key)
        {
            GameCanvas.pointerPressedNow = true;
            view.Update();
            GameCanvas.pointerPressedNow = false;
        }
        GameCanvas.pointerDown = true;
        for (int i = 0; i < holdUpdates; i++)
        {
            ViewRoot.SoftKeyPressed[key] = ViewRoot.Armed;
            view.Update();
        }
        if (holdUpdates > 0)
        {
            // Still held: the next press of this key releases it.
            heldKey = key;
            heldX = x;
            heldY = y;
            return;
        }
        heldKey = -1;
        GameCanvas.pointerDown = false;
        GameCanvas.pointerReleasedNow = true;
        view.Update();
        GameCanvas.pointerReleasedNow = false;
    }

    // Where the display profile puts a soft key at this size.
    internal static bool FindSoftKey(ViewRoot view, int key, out int x, out int y)
    {
        SceneContract scene = GameCanvas.scene;
        for (y = GameCanvas.canvasHeight - 1; scene != null && y >= 0; y -= 2)
            for (x = 1; x < GameCanvas.canvasWidth; x += 4)
            {
                GameCanvas.pointerX = x;
                GameCanvas.pointerY = y;
                if (scene.HitSoftKey(view.leftCommand, view.middleCommand, view.rightCommand) == key)
                    return true;
            }
        x = y = 0;
        return false;
    }

    // The race panel's buttons, a few pixels inside their corners.
    static int[] BetButton(int racer)
    {
        RaceScreen r = Race;
        int s = ViewRoot.Scale;
        return new[] { r.panelX + r.listBoxX + r.listBoxWidth - 6 * s - 70 * s + 5,
                       r.panelY + r.listBoxY + 3 * s + 35 * s * racer + 5 };
    }

    static int[] AmountButton(int j)
    {
        RaceScreen r = Race;
        int s = ViewRoot.Scale;
        return new[] { r.pickerX + 7 * s + j % 3 * (5 * s + 70 * s) + 5,
                       r.pickerY + r.pickerHeight - 87 * s + j / 3 * 29 * s + 5 };
    }

    // A tap on the race panel: a short one the screen commits five ticks
    // later, one held over more than four updates at once on release.
    static void TapRace(int[] at, int heldUpdates)
    {
        RaceScreen race = Race;
        GameCanvas.pointerX = at[0];
        GameCanvas.pointerY = at[1];
        GameCanvas.pointerPressedNow = true;
        race.Update();
        GameCanvas.pointerPressedNow = false;
        GameCanvas.pointerDown = true;
        for (int i = 0; i < heldUpdates; i++)
            race.Update();
        GameCanvas.pointerDown = false;
        GameCanvas.pointerReleasedNow = true;
        race.Update();
        GameCanvas.pointerReleasedNow = false;
    }

    // The player steps onto the pond's fishing spot (where the double put it).
    static void StepOnSpot()
    {
        PlayerCharacter me = GameSetup.player;
        if (GameCanvas.world != null && me != null)
            GameCanvas.world.ActivateTileAt(me.X, me.Y);
    }

    // The bite's keys, each tapped on the direction pad in turn: right, up,
    // left, down.
    static void AnswerKeys()
    {
        FishingView view = Fishing;
        SceneContract scene = GameCanvas.scene;
        int[][] taps = FindPad(view.padX, view.padY);
        if (scene == null || taps == null)
        {
            Debug.LogError("TourFeatureStops: no direction pad to answer the bite with");
            return;
        }
        foreach (int code in new[] { 3, 2, 1, 4 })
        {
            int[] at = taps[code];
            if (at == null)
                continue;
            GameCanvas.pointerX = at[0];
            GameCanvas.pointerY = at[1];
            GameCanvas.pointerPressedNow = true;
            view.Update();
            GameCanvas.pointerPressedNow = false;
            GameCanvas.pointerReleasedNow = true;
            view.Update();
            GameCanvas.pointerReleasedNow = false;
        }
    }

    // A point in each of the pad's four squares, by the code its tap gives
    // (1 left, 2 up, 3 right, 4 down); found as a tap finds them, without
    // answering anything.
    static int[][] FindPad(int padX, int padY)
    {
        SceneContract scene = GameCanvas.scene;
        if (scene == null)
            return null;
        var found = new int[5][];
        int reach = 80 * ViewRoot.Scale;
        for (int dy = -reach; dy <= reach; dy += 3)
            for (int dx = -reach; dx <= reach; dx += 3)
            {
                GameCanvas.pointerX = padX + dx;
                GameCanvas.pointerY = padY + dy;
                GameCanvas.pointerPressedNow = true;
                scene.HitDirectionPad(padX, padY);
                GameCanvas.pointerPressedNow = false;
                GameCanvas.pointerReleasedNow = true;
                int code = scene.HitDirectionPad(padX, padY);
                GameCanvas.pointerReleasedNow = false;
                if (code >= 1 && code <= 4 && found[code] == null)
                    found[code] = new[] { padX + dx, padY + dy };
            }
        return found;
    }

    // Off the record and away from the water, back on the pond's map.
    static void LeavePond()
    {
        GameCanvas.activeDialog = null;
        Fishing.OnListenerCommand(2, 0);
    }
}

// While a tour stop waits for the server, each frame first lets what the
// client asked go out and its whole answer come in, so that the answers are
// read in the same frame of every run, however long the wire took (the
// double answers at once, in one burst).
public static class TourWire
{
    public const int AnswerWaitMillis = 1500, QuietMillis = 30;
    static int lastWritten;

    // Where the wait begins: what was written before is not waited for.
    public static void Begin() { lastWritten = ServerConnection.sender.Written; }

    public static void Settle()
    {
        var clock = System.Diagnostics.Stopwatch.StartNew();
        while (ServerConnection.sender.Count > 0 && clock.ElapsedMilliseconds < AnswerWaitMillis)
            System.Threading.Thread.Sleep(1);
        int written = ServerConnection.sender.Written;
        bool asked = written != lastWritten;
        lastWritten = written;
        int bytes = Received;
        while (asked && Received == bytes && clock.ElapsedMilliseconds < AnswerWaitMillis)
            System.Threading.Thread.Sleep(1);
        long quietSince = clock.ElapsedMilliseconds;
        bytes = Received;
        while (clock.ElapsedMilliseconds - quietSince < QuietMillis && clock.ElapsedMilliseconds < 2 * AnswerWaitMillis)
        {
            System.Threading.Thread.Sleep(2);
            if (Received != bytes)
            {
                bytes = Received;
                quietSince = clock.ElapsedMilliseconds;
            }
        }
    }

    static int Received { get { return System.Threading.Volatile.Read(ref ServerConnection.receivedBytes); } }

}
