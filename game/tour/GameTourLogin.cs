// The tour's way in, through the game's own screens against the double: the
// login menu's "Another account" opens the form, the tour's account is typed
// on the on-screen keyboard into its fields, the form's Log in and the
// menu's Continue open the server list (downloaded from the double's list
// server), and the double's server is tapped; the account has no character
// yet, so the game shows the character creation, where the second gender is
// chosen and confirmed; the double takes it and a tap on the world map's
// place leads to the map. Every tap goes through the canvas as the player's
// own do; the keys come from the tour's event script (tour-events.txt).
using System;
using KavraEngine;

public partial class GameTourCheck
{
    // The gender button the tour picks in the creation (the second).
    const int CreatedGender = 2;
    // The double's tour account, as the player types it.
    static string AccountName = "", AccountPassword = "";

    // A way-in stop, played as the hub's are: on the held clock (each step
    // waits for the double where it asks something), over nothing the stop
    // before left.
    static Stop WayIn(string name, Action offline) { return Played(name).Offline(offline); }

    // A tap: pressed now, released once the press is seen.
    static Stop Tap(Stop stop, Action press)
    {
        return stop.Do(press).Until(PointerDown).Do(Release);
    }

    static Stop LoginForm()
    {
        Stop stop = WayIn("form", () => WindowsCheckCases.Show("form"));
        Tap(stop, () => TapMenuRow(TextTables.otherAccountText)).Until(() => !LoginView.listMode && LoginShown());
        Tap(stop, () => TapField(LoginView.GetInstance().nameField))
            .Until(() => LoginView.GetInstance().nameField.HasFocus());
        stop.Do(() => Type("name")).Until(() => LoginView.GetInstance().nameField.GetText() == AccountName);
        Tap(stop, () => TapField(LoginView.GetInstance().passwordField))
            .Until(() => LoginView.GetInstance().passwordField.HasFocus());
        return stop.Do(() => Type("password"))
            .Until(() => LoginView.GetInstance().passwordField.GetText() == AccountPassword && KeyboardEmpty());
    }

    // The form's Log in leads back to the menu, whose Continue line opens the
    // server list (from the double's list server); the double's server (the
    // list's row 1, under its group's title) is tapped: the login goes out,
    // the player's data and the catalogue come back, and a player without a
    // character is shown the creation, where the second gender is chosen.
    // One stop, so that the game's clock stands through all of it.
    static Stop Creation()
    {
        Stop stop = WayIn("create", () => WindowsCheckCases.Show("create"));
        Tap(stop, () => TapSoftKey(LoginView.GetInstance(), ViewRoot.MiddleKey))
            .Until(() => LoginView.listMode && LoginShown() && LoginView.GetInstance().entries.Length == 3);
        Tap(stop, () => TapMenuRow(LoginView.ContinueText)).Until(ServersListed);
        Tap(stop, TapServer).Until(CreationShown);
        return Tap(stop, () => TapCreator(CreatedGender - 1))
            .Until(() => CreationShown() && CharacterCreateScreen.GetInstance().gender == CreatedGender);
    }

    // The creation's Done: the double takes the look and the world map
    // opens; a tap on its selected place's pin travels there, and the
    // world's map is entered (the map stands once the world map's server
    // banner is gone).
    static Stop IntoTheWorld()
    {
        Stop stop = WayIn("map", () => GameWorldCheck.Setup(GameCanvas.world));
        Tap(stop, () => TapSoftKey(CharacterCreateScreen.GetInstance(), ViewRoot.MiddleKey)).Until(WorldMapShown);
        return Tap(stop, TapSelectedPlace)
            .Until(() => MapScreen.Existing() != null && GameCanvas.currentScreen == MapScreen.Existing() &&
                         GameCanvas.activeDialog == null && Quiet() && GameCanvas.toastCountdown <= 0);
    }

    static bool LoginShown()
    {
        return LoginView.Existing() != null && GameCanvas.currentScreen == LoginView.Existing() &&
               GameCanvas.activeDialog == null;
    }

    static bool ServersListed()
    {
        ServerChoiceScreen screen = ServerChoiceScreen.Existing();
        return screen != null && GameCanvas.currentScreen == screen && GameCanvas.activeDialog == null &&
               GameSetup.HasServer(0, 0, 0) && GameSetup.serverPorts[0][0][0] == GameSetup.defaultPort;
    }

    static bool CreationShown()
    {
        return GameCanvas.currentScreen == CharacterCreateScreen.Existing() && Quiet() &&
               CatalogueManagerA.pendingCount != -1;
    }

    static bool WorldMapShown()
    {
        return GameCanvas.currentScreen == WorldMapView.Existing() && Quiet();
    }

    // ---- the player's hands: taps and keys through the canvas

    static bool PointerDown() { return GameCanvas.pointerDown; }

    static int tapX, tapY;

    static void Press(int x, int y)
    {
        tapX = x;
        tapY = y;
        GameHost.canvas.PointerPressed(x, y);
    }

    static void Release() { GameHost.canvas.PointerReleased(tapX, tapY); }

    static void TapMenuRow(string startsWith)
    {
        LoginView login = LoginView.GetInstance();
        int row = Array.FindIndex(login.entries, e => e.StartsWith(startsWith, StringComparison.Ordinal));
        if (row < 0)
        {
            Debug.LogError("GameTourCheck: the login menu has no line " + startsWith);
            return;
        }
        Press(login.panelX + login.panelWidth / 2, login.panelY + login.listTop + row * login.rowHeight + login.rowHeight / 2);
    }

    // A field is tapped left of its clear button.
    static void TapField(TextField field) { Press(field.Left + field.Width / 3, field.Top + field.Height / 2); }

    static void TapSoftKey(ViewRoot view, int key)
    {
        int x, y;
        if (!TourFeatureStops.FindSoftKey(view, key, out x, out y))
        {
            Debug.LogError("GameTourCheck: no soft key " + key + " on " + view.GetType().Name);
            return;
        }
        Press(x, y);
    }

    static void TapServer()
    {
        int rowHeight = ServerChoiceScreen.RowHeight;
        Press(ServerChoiceScreen.listX + ServerChoiceScreen.listWidth / 2,
              ServerChoiceScreen.listY + 10 + rowHeight + rowHeight / 2);
    }

    static void TapSelectedPlace()
    {
        WorldMapView view = WorldMapView.GetInstance();
        var place = (WorldMapPlace)view.places.ElementAt(view.selectedPlace);
        for (int y = 0; y < GameCanvas.viewHeight; y++)
            for (int x = 0; x < GameCanvas.canvasWidth; x++)
                if (view.InPinBox(place, x, y))
                {
                    Press(x + 2, y + 2);
                    return;
                }
        Debug.LogError("GameTourCheck: the world map's selected place is not on the screen");
    }

    static void TapCreator(int which)
    {
        WidgetPanel panel = WidgetPanel.GetInstance();
        int[] box = CharacterCreateScreen.ButtonBox(which);
        Press(panel.x + box[0] + box[2] / 2, panel.y + box[1] + box[3] / 2);
    }

    // The on-screen keyboard is typed on by the tour's event script (as the
    // device's keyboard is), once this line is in the log; the password's
    // keyboard is closed with its done key.
    static void Type(string field)
    {
        Debug.Log("GameTourCheck: typing the " + field);
    }

    static bool KeyboardEmpty()
    {
        return KeyboardInput.keyboard == null || string.IsNullOrEmpty(KeyboardInput.keyboard.text);
    }
}
