// The game's popup, windows and entry screens drawn by the real player for
// the captured-frame tests: the case named by KAVRA_WINDOWS_CHECK is opened
// over a plain screen and the canvas paints it as it paints any screen.
using KavraEngine;

public class GameWindowsCheck : MonoBehaviour
{
    string which;
    bool shown;

    void Update()
    {
        if (GameHost.canvas == null || shown)
            return;
        which = System.Environment.GetEnvironmentVariable("KAVRA_WINDOWS_CHECK") ?? "popup";
        shown = WindowsCheckCases.Show(which);
        Debug.Log("GameWindowsCheck: " + which + (shown ? " is shown" : " is not a check"));
    }
}

// The screen under the checked one: a flat colour, then the base's paint
// (soft keys and the connection notice).
public class WindowsCheckScreen : ViewBase
{
    public WindowBase extra;

    public override void Tick() {}
    public override void Update() {}

    public override void Paint(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        g.SetColor(0x306050);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
        if (extra != null)
            extra.PaintSecondary(g);
        base.Paint(g);
    }
}

// A map-coloured scene for the screens that show the map behind them.
public class SceneCheckScreen : WindowsCheckScreen
{
    public override void PaintScene(Graphics2D g)
    {
        GameCanvas.ResetClipToView(g);
        g.SetColor(0x306050);
        g.FillRect(0, 0, GameCanvas.canvasWidth, GameCanvas.canvasHeight);
    }
}

public static class WindowsCheckCases
{
    static ListWrapper Captions(params string[] captions)
    {
        var list = new ListWrapper();
        foreach (string c in captions)
            list.AddElement(new Command(c, (sbyte)0));
        return list;
    }

    public static bool Show(string which)
    {
        // Chance in the map backdrop (clouds) the same on every run, at the
        // same hour of the night, without stars.
        GameMath.Generator = new ScriptedRandom(7, 3, 11, 5, 2, 13, 17, 19, 23, 29);
        WorldController.LocalTime = () => new System.DateTime(2026, 12, 18, 1, 0, 0);
        WorldController.StarChance = 0;
        var screen = new WindowsCheckScreen();
        screen.leftCommand = new Command("Menu", (sbyte)1);
        screen.rightCommand = new Command("Back", (sbyte)2);
        screen.Show();
        switch (which)
        {
        case "popup":
            // A list window painted by the screen, the question over both.
            ListWindow list = ListWindow.GetInstance();
            list.ShowList(Captions("North gate", "Market", "Harbour", "Old mill", "Tower", "Well"));
            GameCanvas.secondaryView = null;
            list.x = 40;
            list.selected = 1;
            list.moved = false;
            screen.extra = list;
            GameCanvas.popup.ShowTwo("Leave the game and return to the start screen?", new Command("Yes", (sbyte)1),
                                     new Command("No", (sbyte)2));
            return true;
        case "windows":
            OptionListWindow options = OptionListWindow.GetInstance();
            options.Open(Captions("Chat", "Visit", "Trade", "Remove"), 60, 120);
            GameCanvas.secondaryView = null;
            options.selected = 2;
            screen.extra = options;
            ChoiceWindow choice = ChoiceWindow.GetInstance();
            choice.Open(Captions("Yes, please", "Not now", "Tell me more"), 0, "Keeper",
                        "The bridge is closed until the river falls.", new[] { false, false, true });
            choice.selected = 0;
            return true;
        case "chat":
            ChatLogView chat = ChatLogView.GetInstance();
            chat.AddPublicLine("Ann", "Hello from the well!");
            for (int i = 0; i < 3; i++)
                chat.AddPrivateMessage(7, "Bo", i % 2 == 0 ? "Are you coming to the market?" : "Soon", i % 2, null);
            chat.OpenConversation(new PlayerCharacter { id = 7, name = "Bo" });
            return true;
        case "players":
            var w = new ByteWriter();
            w.WriteUTF("Near you");
            w.WriteInt(7);
            w.WriteByte(1);
            w.WriteByte(2);
            w.WriteShort(3);
            string[] names = { "Ann", "Bo", "Cy" };
            for (int i = 0; i < 3; i++)
            {
                w.WriteByte(0);
                w.WriteInt(500 + i);
                w.WriteShort(-1);
                w.WriteUTF(names[i]);
                w.WriteUTF(i == 0 ? "at the well" : "");
            }
            w.WriteByte(1);
            w.WriteByte(4);
            w.WriteUTF("Wave");
            PlayerListView players = PlayerListView.GetInstance();
            players.OnListReply("7-2-1", w.ToByteArray());
            players.SetDragging(false);
            return true;
        case "login":
            LoginView.GetInstance().Show();
            return true;
        case "form":
            LoginView login = LoginView.GetInstance();
            login.Show();
            new OpenLoginFormAction().Run();
            login.nameField.SetText("ann");
            login.passwordField.SetText("secret");
            return true;
        case "create":
            CharacterCreateScreen.GetInstance().Show();
            return true;
        case "actionmenu":
        {
            // The chosen player's actions fanned out around the local
            // player, the third button pressed.
            int s = ViewRoot.Scale;
            new SceneCheckScreen().Show();
            GameSetup.player.SetName("Ann");
            GameSetup.player.SetPosition(GameCanvas.canvasWidth / (2 * s), GameCanvas.canvasHeight / (2 * s) + 20);
            MapCamera.X = MapCamera.Y = 0f;
            var other = new PlayerCharacter { Id = 7 };
            other.SetName("Bo");
            MapScreen.selectedPlayer = other;
            ActionMenuView menu = ActionMenuView.GetInstance();
            menu.OpenTargetMenu();
            for (int i = 0; i < 8; i++)
                menu.Tick();
            menu.chosenIndex = 2;
            menu.moved = false;
            return true;
        }
        }
        return false;
    }
}
