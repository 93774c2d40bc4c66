using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// Every game test starts from the statics of a fresh process: the host's,
// the canvas's, the colour cache, the clock and the stand-ins' journal. The
// behaviours a test adds are destroyed after it.
public abstract class GameFixture
{
    protected readonly List<Object> made = new List<Object>();
    protected long now;
    System.Net.Sockets.TcpListener server;

    // A connection to a local socket that accepts and stays silent: the
    // connection counts as connected from the request on.
    protected void ConnectToSilentServer()
    {
        server = new System.Net.Sockets.TcpListener(System.Net.IPAddress.Loopback, 0);
        server.Start();
        int port = ((System.Net.IPEndPoint)server.LocalEndpoint).Port;
        ServerConnection.GetInstance().Connect("127.0.0.1", port);
    }

    [SetUp]
    public void ResetGame()
    {
        TestHost.PinInvariantCulture();
        GameHost.ResetStatics();
        GameHost.MarkMainThread();
        // The first text set, as the canvas applies it at start-up.
        new TextTables();
        GameCanvas.ResetStatics();
        Graphics2D.ResetCache();
        now = 0;
        GameClock.SetSource(() => now);
        ViewRoot.Zoom = 1f;
        ViewRoot.Scale = 1;
        ServerConnection.GetInstance().Close();
        GameSelectScreen.LandscapeMode = false;
        GameSetup.gameState = 0;
        LoginView.hidesButtonB = false;
        FlagScreen.modeA = FlagScreen.modeB = FlagScreen.modeC = FlagScreen.subModeA = FlagScreen.subModeB = false;
        MapCamera.X = MapCamera.Y = MapCamera.TargetX = MapCamera.TargetY = 0f;
        CallJournal.Clear();
    }

    [TearDown]
    public void DestroyMade()
    {
        TestLog.End();
        TestGUI.RecordTextureDraws(false);
        GameClock.SetSource(null);
        ServerConnection.GetInstance().Close();
        if (server != null)
            server.Stop();
        server = null;
        foreach (Object o in made)
            if (o != null)
                Object.DestroyImmediate(o is Component ? ((Component)o).gameObject : o);
        made.Clear();
    }

    protected T AddScript<T>() where T : MonoBehaviour
    {
        var script = (T)TestObjects.AddScript(typeof(T));
        made.Add(script);
        return script;
    }

    // The calls appear in the journal in this order (others may come between).
    protected static void AssertInOrder(string[] journal, string[] calls)
    {
        int at = -1;
        foreach (string call in calls)
        {
            int next = Array.IndexOf(journal, call, at + 1);
            Assert.Greater(next, at, call + " in order in\n" + string.Join("\n", journal));
            at = next;
        }
    }

    // A canvas as the host makes it, on a design screen of the given size.
    protected GameCanvas MakeCanvas(int width, int height)
    {
        ScreenScale.designWidth = width;
        ScreenScale.designHeight = height;
        GameHost.displayClass = GameHost.DisplayClassFor(width, height);
        var canvas = new GameCanvas();
        GameHost.canvas = canvas;
        GameHost.graphics = new Graphics2D();
        CallJournal.Clear();
        return canvas;
    }
}

// Runs one action in each OnGUI event.
public class GamePaintProbe : MonoBehaviour
{
    public Action<Event> action;

    void OnGUI()
    {
        if (action != null)
            action(Event.current);
    }
}

// A screen the tests make current.
public class PlayerListViewStandIn : JournaledScreen
{
    public static readonly PlayerListViewStandIn Instance = new PlayerListViewStandIn();
}

// A font of fixed metrics for layout tests: 12 pixels high, 10 per
// character, a line per line feed; it writes each text to the journal.
public class FixedFont : GameFont
{
    public const int CharWidth = 10;
    public override int EstimateWidth(string text) { return StringWidth(text); }
    public override int Height() { return 12; }
    public override string ReplaceAll(string text, string search, string replacement)
    {
        return string.IsNullOrEmpty(text) || string.IsNullOrEmpty(search) ? text : text.Replace(search, replacement);
    }
    public override ListWrapper WrapToList(string text, int width)
    {
        var lines = new ListWrapper();
        foreach (string line in WrapToArray(text, width))
            lines.AddElement(line);
        return lines;
    }
    public override string[] WrapToArray(string text, int width) { return (text ?? "").Split('\n'); }
    public override int StringWidth(string text) { return text == null ? 0 : text.Length * CharWidth; }
    public override void DrawString(Graphics2D g, string text, int x, int y, int anchor)
    {
        if (g != null)
            g.Note("DrawText", text, x, y, anchor);
    }
}
