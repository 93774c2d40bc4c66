// The game end to end in the player: once the login view is up, its fields
// get the server double's test account (the name from KAVRA_GAME_LOGIN, the
// password from the file KAVRA_GAME_PASSWORD_FILE names; never from the log
// or the environment itself) and the login is sent as its login command
// sends it. From then on the game runs alone against the double. With
// KAVRA_GAME_CAPTURE set, a screenshot (in the documents folder) is saved of
// the login view, and a fixed number of frames after the catalogue is
// complete, after a map is entered and after the return to the start; the
// double holds still for longer than that, so each frame shows a settled
// screen.
using System;
using System.IO;
using System.Linq;
using KavraEngine;

public class GameE2ECheck : MonoBehaviour
{
    public const int CaptureDelayFrames = 20;
    bool loggedIn, catalogueSeen, mapSeen, closedSeen;
    string pendingCapture;
    int captureCountdown;

    // The start screen's backdrop map follows the hour: the same hour of the
    // night on every run, set before the canvas enters that map.
    void Awake()
    {
        WorldController.LocalTime = () => new DateTime(2026, 12, 18, 1, 0, 0);
    }

    void Update()
    {
        if (GameHost.canvas == null)
            return;
        StepCapture();
        LoginView login = LoginView.Existing();
        if (!loggedIn && login != null && GameCanvas.currentScreen == login)
        {
            loggedIn = true;
            Capture("login", 0);
            TestAccount.LogIn(login, "GameE2ECheck");
            return;
        }
        if (!loggedIn)
            return;
        string[] journal = CallJournal.Entries();
        if (!catalogueSeen && journal.Contains("MapScreen.ContinueStart()"))
        {
            catalogueSeen = true;
            Capture("catalogue", CaptureDelayFrames);
        }
        if (!mapSeen && catalogueSeen && MapScreen.Existing() != null && GameCanvas.currentScreen == MapScreen.Existing())
        {
            mapSeen = true;
            Capture("feature", CaptureDelayFrames);
        }
        if (mapSeen && !closedSeen && GameCanvas.toastCountdown > 0)
        {
            closedSeen = true;
            Capture("closed", CaptureDelayFrames);
        }
    }

    void Capture(string name, int delayFrames)
    {
        if (string.IsNullOrEmpty(Environment.GetEnvironmentVariable("KAVRA_GAME_CAPTURE")))
            return;
        Debug.Log("GameE2ECheck: capture " + name);
        pendingCapture = name;
        captureCountdown = delayFrames;
        if (delayFrames == 0)
        {
            captureCountdown = 1;
            StepCapture();
        }
    }

    void StepCapture()
    {
        if (pendingCapture == null || --captureCountdown > 0)
            return;
        Application.CaptureScreenshot(Environment.GetEnvironmentVariable("KAVRA_GAME_CAPTURE") + "-" + pendingCapture +
                                      ".png");
        pendingCapture = null;
    }
}
