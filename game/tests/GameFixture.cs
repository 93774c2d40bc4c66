using System;
using System.Collections.Generic;
using System.Linq;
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
        GameSetup.sharedItems = null;
        LoginView.hidesButtonB = false;
        LoginView.ResetStatics();
        StartImageScreen.ResetStatics();
        ServerChoiceScreen.ResetStatics();
        ChatLogView.ResetStatics();
        PlayerListView.ResetStatics();
        CharacterCreateScreen.ResetStatics();
        FlagScreen.modeA = FlagScreen.modeB = FlagScreen.modeC = FlagScreen.subModeA = FlagScreen.subModeB = false;
        MapCamera.X = MapCamera.Y = MapCamera.TargetX = MapCamera.TargetY = 0f;
        CallJournal.Clear();
    }

    // Touches through the canvas's pointer statics: a press, a move of the
    // held pointer (the press already taken) and the release.
    protected static void Press(int x, int y)
    {
        GameCanvas.pressX = GameCanvas.pointerX = x;
        GameCanvas.pressY = GameCanvas.pointerY = y;
        GameCanvas.pointerPressedNow = true;
        GameCanvas.pointerDown = true;
    }

    protected static void MoveTo(int x, int y)
    {
        GameCanvas.pointerX = x;
        GameCanvas.pointerY = y;
        GameCanvas.pointerPressedNow = false;
    }

    protected static void Release()
    {
        GameCanvas.pointerDown = false;
        GameCanvas.pointerReleasedNow = true;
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

    // Draws into a journal inside the next repaint pass, as the canvas does;
    // the graphics journal.
    protected List<string> DrawJournal(Action<Graphics2D> paint)
    {
        var g = new Graphics2D { journal = new List<string>() };
        var probe = AddScript<GamePaintProbe>();
        probe.action = e => {
            if (e.type == EventType.Repaint)
                paint(g);
        };
        TestHost.RunFrames(1);
        probe.action = null;
        return g.journal;
    }

    // A text against the kept golden file the variable names; with
    // KAVRA_UPDATE_GOLDEN=1 the file is written first.
    protected static void AssertGoldenText(string variable, string text)
    {
        string golden = Environment.GetEnvironmentVariable(variable);
        Assert.IsNotNull(golden, variable + " names the golden dump");
        if (Environment.GetEnvironmentVariable("KAVRA_UPDATE_GOLDEN") == "1")
            System.IO.File.WriteAllText(golden, text);
        Assert.AreEqual(System.IO.File.ReadAllText(golden), text);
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

    // The canvas's pointer for one frame: pressed (which also sets the press
    // point), held, released, at (x, y).
    protected static void SetPointer(bool press, bool down, bool release, int x, int y)
    {
        if (press)
        {
            GameCanvas.pressX = x;
            GameCanvas.pressY = y;
        }
        GameCanvas.pointerPressedNow = press;
        GameCanvas.pointerDown = down;
        GameCanvas.pointerReleasedNow = release;
        GameCanvas.pointerX = x;
        GameCanvas.pointerY = y;
    }

    // The journal without the popup's waiting flag, which many steps set.
    protected static List<string> JournalWithoutWaiting()
    {
        return CallJournal.Entries().Where(e => !e.StartsWith("PopupView.SetWaiting")).ToList();
    }

    // The whole message makes exactly the row's calls.
    protected static void RunWhole(MessageRow row)
    {
        row.setup();
        CallJournal.Clear();
        TestLog.Begin();
        row.handler.Handle(new Message((sbyte)row.command, row.payload));
        CollectionAssert.AreEqual(row.journal, JournalWithoutWaiting(), string.Join("\n", CallJournal.Entries()));
        AssertNoFault(row.name);
        row.check();
    }

    // Cut short where it is not whole, the message calls nothing and leaves
    // the state text as it was; prepare starts each cut from the same state.
    protected static void RunCut(MessageRow row, Action prepare, Func<string> state)
    {
        TestLog.Begin();
        for (int length = 0; length < row.payload.Length; length++)
        {
            if (row.isWhole(length))
                continue;
            prepare();
            row.setup();
            string before = state();
            CallJournal.Clear();
            row.handler.Handle(new Message((sbyte)row.command, row.payload.Take(length).ToArray()));
            Assert.IsEmpty(JournalWithoutWaiting(), row.name + " cut at " + length);
            Assert.AreEqual(before, state(), row.name + " cut at " + length);
        }
        AssertNoFault(row.name + " cut");
    }

    // Texts of the runtime's own faults in the log: an index, a cast, a null,
    // a division or an allocation that a message's values drove past the
    // checks of its reader.
    static readonly string[] FaultTexts = { "Index was out", "Index was outside", "Object reference not set",
                                            "Specified cast", "Cannot cast", "divide by zero", "overflow",
                                            "out of the range", "Out of memory", "exceeded", "not present in the" };

    protected static void AssertNoFault(string what)
    {
        string[] faults = TestLog.Messages().Where(m => FaultTexts.Any(f => m.Contains(f))).ToArray();
        CollectionAssert.IsEmpty(faults, what);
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

// A display profile that records every call: the screens' tests script it.
public class JournaledScene : SceneContract
{
    protected string Name { get { return GetType().Name; } }

    public override void DrawTextField(Graphics2D g, int x, int y, int width, int height, object field, sbyte flag, sbyte iconFrame) { CallJournal.Record(Name + ".DrawTextField", x, y, width, height, flag, iconFrame); }
    public override void DrawTabBar(Graphics2D g, object panel) { CallJournal.Record(Name + ".DrawTabBar"); }
    public override void PaintSoftKeys(Graphics2D g, Command left, Command middle, Command right) { CallJournal.Record(Name + ".PaintSoftKeys"); }
    public override void InitMargin() { CallJournal.Record(Name + ".InitMargin"); }
    public override void LoadFigureImages() { CallJournal.Record(Name + ".LoadFigureImages"); }
    public override void DrawFigure(Graphics2D g, object figure) { CallJournal.Record(Name + ".DrawFigure"); }
    public override void DrawFigureB(Graphics2D g, object figure) { CallJournal.Record(Name + ".DrawFigureB"); }
    public override void DrawFigureC(Graphics2D g, object figure) { CallJournal.Record(Name + ".DrawFigureC"); }
    public override void DrawFigureD(Graphics2D g, object figure, sbyte value) { CallJournal.Record(Name + ".DrawFigureD", value); }
    public override void DrawTopBar(Graphics2D g) { CallJournal.Record(Name + ".DrawTopBar"); }
    public override void ComputeLayout() { CallJournal.Record(Name + ".ComputeLayout"); }
    public override int HitSoftKey(Command left, Command middle, Command right) { CallJournal.Record(Name + ".HitSoftKey"); return -1; }
    public override void LayoutDialog(object dialog, int availableHeight) { CallJournal.Record(Name + ".LayoutDialog", availableHeight); }
    public override void FillBlack(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillBlack", x, y, width, height); }
    public override void DrawCheckBox(Graphics2D g, int x, int y, int value, bool isChecked) { CallJournal.Record(Name + ".DrawCheckBox", x, y, value, isChecked); }
    public override void FillSelection(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillSelection", x, y, width, height); }
    public override void DrawArrowPair(Graphics2D g, int value, int x, int y, int spacing, bool leftSet, bool rightSet) { CallJournal.Record(Name + ".DrawArrowPair", value, x, y, spacing, leftSet, rightSet); }
    public override void DrawLabel(Graphics2D g, string text, int x, int y, int anchor, bool bold) { CallJournal.Record(Name + ".DrawLabel", text, x, y, anchor, bold); }
    public override int LabelWidth(string text) { CallJournal.Record(Name + ".LabelWidth", text); return 0; }
    public override void FillPanel(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillPanel", x, y, width, height); }
    public override void DrawBackground(Graphics2D g, int width, int height) { CallJournal.Record(Name + ".DrawBackground", width, height); }
    public override void DrawDirectionPad(Graphics2D g, int x, int y) { CallJournal.Record(Name + ".DrawDirectionPad", x, y); }
    public override int HitDirectionPad(int x, int y) { CallJournal.Record(Name + ".HitDirectionPad", x, y); return -1; }
    public override void ComputeViewLayout() { CallJournal.Record(Name + ".ComputeViewLayout"); }
    public override int ListRowHeight() { CallJournal.Record(Name + ".ListRowHeight"); return 0; }
    public override bool HandleMapTap(int x, int y) { CallJournal.Record(Name + ".HandleMapTap", x, y); return false; }
    public override string PlaceText(int x, int y) { CallJournal.Record(Name + ".PlaceText", x, y); return null; }
    public override void TrackSoftKeyPress(Command left, Command middle, Command right) { CallJournal.Record(Name + ".TrackSoftKeyPress"); }
    public override void UpdateTopBar() { CallJournal.Record(Name + ".UpdateTopBar"); }
    public override void ReloadTexts() { CallJournal.Record(Name + ".ReloadTexts"); }
    public override void DrawPanelBackground(Graphics2D g, int width, int height) { CallJournal.Record(Name + ".DrawPanelBackground", width, height); }
    public override void DrawMarker(Graphics2D g, int x, int y) { CallJournal.Record(Name + ".DrawMarker", x, y); }
    public override void DrawTitleBar(Graphics2D g, string title, string leftText, string rightText) { CallJournal.Record(Name + ".DrawTitleBar", title, leftText, rightText); }
    public override void LoadViewImages(int style) { CallJournal.Record(Name + ".LoadViewImages", style); }
    public override void SampleBackgroundColour() { CallJournal.Record(Name + ".SampleBackgroundColour"); }
    public override void LoadMapImages() { CallJournal.Record(Name + ".LoadMapImages"); }
    public override void ReleaseMapImages() { CallJournal.Record(Name + ".ReleaseMapImages"); }
    public override void LoadTexts(int language) { CallJournal.Record(Name + ".LoadTexts", language); }
    public override void SelectCaption(int index, int value) { CallJournal.Record(Name + ".SelectCaption", index, value); }
    public override void DrawWidgetPanel(Graphics2D g, int argument, int mode) { CallJournal.Record(Name + ".DrawWidgetPanel", argument, mode); }
    public override int HitWidgetPanel() { CallJournal.Record(Name + ".HitWidgetPanel"); return -1; }
    public override void LoadPanelSheet() { CallJournal.Record(Name + ".LoadPanelSheet"); }
    public override void DrawWindow(Graphics2D g, int x, int y, int width, int height, int closeFrame, bool flat) { CallJournal.Record(Name + ".DrawWindow", x, y, width, height, closeFrame, flat); }
    public override void DrawButton(Graphics2D g, int x, int y, int style, string caption) { CallJournal.Record(Name + ".DrawButton", x, y, style, caption); }
    public override void ReleaseFigureImages() { CallJournal.Record(Name + ".ReleaseFigureImages"); }
    public override void DrawStatusLine(Graphics2D g, int x, int y) { CallJournal.Record(Name + ".DrawStatusLine", x, y); }
    public override void DrawStrip(Graphics2D g) { CallJournal.Record(Name + ".DrawStrip"); }
    public override void DrawSoftKeysPressed(Graphics2D g, Command left, Command middle, Command right) { CallJournal.Record(Name + ".DrawSoftKeysPressed"); }
    public override void DrawFrame(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".DrawFrame", x, y, width, height); }
    public override void FillSpan(Graphics2D g, int x1, int y1, int x2, int y2) { CallJournal.Record(Name + ".FillSpan", x1, y1, x2, y2); }
    public override void FillAccent(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".FillAccent", x, y, width, height); }
    public override void HandleCommandInput(Command left, Command middle, Command right) { CallJournal.Record(Name + ".HandleCommandInput"); }
    public override void DrawFrameAlt(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".DrawFrameAlt", x, y, width, height); }
    public override void ReleaseTopBarImages() { CallJournal.Record(Name + ".ReleaseTopBarImages"); }
    public override void LoadTopBarImages() { CallJournal.Record(Name + ".LoadTopBarImages"); }
    public override void DrawCentredIcon(Graphics2D g, int x, int y, int width, int height) { CallJournal.Record(Name + ".DrawCentredIcon", x, y, width, height); }
}

// A payload written value by value, big-endian, as the server writes it.
public class Wire
{
    public readonly List<byte> bytes = new List<byte>();
    public Wire B(int v) { bytes.Add((byte)v); return this; }
    public Wire S(int v) { B(v >> 8); return B(v); }
    public Wire I(int v) { S(v >> 16); return S(v); }
    public Wire T(string text)
    {
        byte[] utf8 = System.Text.Encoding.UTF8.GetBytes(text);
        S(utf8.Length);
        bytes.AddRange(utf8);
        return this;
    }
    public Wire Raw(IEnumerable<byte> raw) { bytes.AddRange(raw); return this; }
    public Wire Repeat(int v, int n) { for (int i = 0; i < n; i++) B(v); return this; }
    public sbyte[] Array() { return bytes.Select(b => (sbyte)b).ToArray(); }

    public static Wire P() { return new Wire(); }
    public static string Hex(sbyte[] bytes)
    {
        return string.Concat((bytes ?? new sbyte[0]).Select(b => ((byte)b).ToString("X2")));
    }
    public static string[] Sent()
    {
        return ServerConnection.sender.Snapshot().Select(m => m.command + ":" + Hex(m.GetPayload())).ToArray();
    }

    // The hub catalogue's table record: every section with entries, two
    // ignored groups in the seventh.
    public static Wire TableRecord()
    {
        Wire w = P().S(1).B(7).T("Lamp").B(1).B(2).S(10).S(11).S(12).S(13).S(14);
        for (int i = 1; i <= 8; i++)
            w.S(i);
        w.S(1).B(3).S(30);
        w.S(99);
        w.S(31);
        w.S(1).B(4).T("cat").T("a cat").I(1000).S(2).S(3).S(4).S(5).S(6).S(7).B(2);
        for (int i = 0; i < 36; i++)
            w.B(i);
        // Pen class 2: the creature is a wanderer.
        w.B(2).S(10).S(11).S(12);
        w.B(1).S(5).S(6).B(1).B(2).T("hay").S(7).S(8);
        w.B(2).S(1).S(2).T("skip").S(3).S(4).S(5).S(6).T("skip").S(7).S(8);
        w.B(1).S(300).T("Big Lamp").S(1).S(2).S(3).S(4).S(5).B(6);
        for (int i = 1; i <= 8; i++)
            w.S(-i);
        w.S(1).S(20).T("run").S(21).S(22).S(2).S(1).S(2).S(3).S(4);
        return w.B(1).S(40).S(41).T("gold").I(100000).I(200000);
    }
}

// One received message for a feature handler with the calls it makes.
public class MessageRow
{
    public string name;
    public FeatureHandler handler;
    public int command;
    public sbyte[] payload;
    public string[] journal;
    // The lengths at which a cut copy is itself a whole message.
    public Func<int, bool> isWhole = length => false;
    public Action setup = () => {};
    public Action check = () => {};
    public override string ToString() { return name; }

    public MessageRow With(Action setup, Action check)
    {
        this.setup = setup;
        this.check = check;
        return this;
    }

    // Every cut from this length on is whole.
    public MessageRow Whole(int length)
    {
        isWhole = l => l >= length;
        return this;
    }

    // Only the cut this many bytes short of the message is whole.
    public MessageRow WholeWithout(int tailBytes)
    {
        isWhole = l => l == payload.Length - tailBytes;
        return this;
    }
}
