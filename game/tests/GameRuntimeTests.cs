// The game's byte streams, its network message and the runtime helpers, on the
// real engine: the wire vectors, growth, reading past the end, refused
// lengths, the mover's steps and the design scale.
using System;
using System.Linq;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

[TestFixture]
public class GameRuntimeTests
{
    [SetUp]
    public void Begin()
    {
        TestLog.Begin();
    }

    [TearDown]
    public void End()
    {
        TestLog.End();
    }

    static string Hex(sbyte[] bytes)
    {
        if (bytes == null)
            return "none";
        return string.Join(" ", bytes.Select(b => ((byte)b).ToString("X2")).ToArray());
    }

    static sbyte[] Bytes(params int[] values)
    {
        return values.Select(v => (sbyte)v).ToArray();
    }

    static string Written(Action<ByteWriter> write)
    {
        var writer = new ByteWriter();
        write(writer);
        return Hex(writer.ToByteArray());
    }

    [Test]
    public void ValuesHaveTheirWireBytes()
    {
        var cases = new[] {
            Tuple.Create("int 1", (Action<ByteWriter>)(w => w.WriteInt(1)), "00 00 00 01"),
            Tuple.Create("short -2", (Action<ByteWriter>)(w => w.WriteShort(-2)), "FF FE"),
            Tuple.Create("short from int 65534", (Action<ByteWriter>)(w => w.WriteShortInt(65534)), "FF FE"),
            Tuple.Create("text abc", (Action<ByteWriter>)(w => w.WriteUTF("abc")), "00 03 61 62 63"),
            Tuple.Create("empty text", (Action<ByteWriter>)(w => w.WriteUTF("")), "00 00"),
            Tuple.Create("two-byte character", (Action<ByteWriter>)(w => w.WriteUTF("\u00e9")), "00 02 C3 A9"),
            Tuple.Create("bool true", (Action<ByteWriter>)(w => w.WriteBoolean(true)), "01"),
            Tuple.Create("low 8 bits", (Action<ByteWriter>)(w => w.Write(0x1FF)), "FF"),
            Tuple.Create("nothing", (Action<ByteWriter>)(w => { }), "none"),
        };
        foreach (var c in cases)
            Assert.AreEqual(c.Item3, Written(c.Item2), c.Item1);

        var reader = new ByteReader(Bytes(0xFF, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x03, 0x61, 0x62, 0x63));
        Assert.AreEqual(-2, reader.ReadShort());
        Assert.AreEqual(65534, (int)reader.ReadChar());
        reader.Mark();
        Assert.IsFalse(reader.ReadBoolean(), "0xFF is not true");
        reader.Reset();
        Assert.AreEqual(255, reader.ReadUnsignedByte());
        Assert.AreEqual(-1, reader.ReadByte());
        Assert.AreEqual("abc", reader.ReadUTF());
        Assert.AreEqual(0, reader.Remaining);
    }

    [Test]
    public void TheWriterGrowsAndKeepsEveryByte()
    {
        var writer = new ByteWriter();
        for (int i = 0; i < 2048; i++)
            writer.WriteByte((sbyte)i);
        Assert.AreEqual(2048, writer.capacity);
        writer.WriteByte(77);
        Assert.AreEqual(2048 + 1024 + 1, writer.capacity);
        sbyte[] all = writer.ToByteArray();
        Assert.AreEqual(2049, all.Length);
        for (int i = 0; i < 2048; i++)
            Assert.AreEqual((sbyte)i, all[i], "byte " + i);
        Assert.AreEqual(77, all[2048]);

        var nearlyFull = new ByteWriter();
        nearlyFull.WriteBytes(new sbyte[2046]);
        nearlyFull.WriteInt(-1);
        Assert.AreEqual(3076, nearlyFull.capacity);
    }

    [Test]
    public void ReadingPastTheEnd()
    {
        var empty = new ByteReader(new sbyte[0]);
        Assert.AreEqual(0, empty.ReadByte());
        Assert.AreEqual(0, empty.position);
        Assert.IsFalse(empty.ReadBoolean());
        Assert.Throws<IndexOutOfRangeException>(() => empty.ReadShort());

        var three = new ByteReader(Bytes(1, 2, 3));
        var five = Bytes(9, 9, 9, 9, 9);
        Assert.AreEqual(5, three.ReadFully(five));
        Assert.AreEqual("01 02 03 00 00", Hex(five));
        Assert.AreEqual(3, three.position);
        Assert.AreEqual(0, three.ReadFully(null));

        Assert.Throws<IndexOutOfRangeException>(() => new ByteReader(Bytes(0, 0, 1)).ReadInt());
    }

    // Lengths from outside are checked against what remains before anything
    // is allocated; the writer refuses what would not read back.
    [Test]
    public void BadLengthsAreRefused()
    {
        var badTexts = new[] {
            Tuple.Create("truncated text", Bytes(0x00, 0x05, 0x61, 0x62)),
            Tuple.Create("negative count", Bytes(0xFF, 0xFF, 0x61)),
            Tuple.Create("huge count", Bytes(0x7F, 0xFF, 0x61, 0x62, 0x63)),
        };
        foreach (var bad in badTexts)
        {
            var reader = new ByteReader(bad.Item2);
            Assert.Throws<FormatException>(() => reader.ReadUTF(), bad.Item1);
            Assert.AreEqual(2, reader.position, bad.Item1 + ": nothing read past the count");
        }
        Assert.Throws<IndexOutOfRangeException>(() => new ByteReader(Bytes(0x00)).ReadUTF(), "half a count");

        var writer = new ByteWriter();
        writer.WriteUTF(new string('a', GameText.MaxTextBytes));
        int written = writer.count;
        Assert.Throws<ArgumentException>(() => writer.WriteUTF(new string('a', GameText.MaxTextBytes + 1)));
        Assert.Throws<ArgumentException>(() => writer.WriteUTF(new string('\u00e9', 16384)), "32768 UTF-8 bytes");
        Assert.Throws<ArgumentOutOfRangeException>(() => writer.WriteShortInt(65536));
        Assert.Throws<ArgumentOutOfRangeException>(() => writer.WriteShortInt(-32769));
        Assert.AreEqual(written, writer.count, "a refused value writes nothing");

        // A message's payload must fit a frame's 16-bit length.
        var message = new Message((sbyte)5);
        message.GetWriter().WriteBytes(new sbyte[Message.MaxPayloadBytes - 2]);
        Assert.Throws<InvalidOperationException>(() => message.GetWriter().WriteInt(1));
        Assert.Throws<InvalidOperationException>(() => message.GetWriter().WriteUTF("abc"));
        message.GetWriter().WriteShort(7);
        Assert.AreEqual(Message.MaxPayloadBytes, message.GetPayload().Length);
        Assert.Throws<InvalidOperationException>(() => message.GetWriter().WriteByte(1));
    }

    [Test]
    public void MessagesCarryTheirCommandAndPayload()
    {
        Assert.AreEqual(-27, new Message(229).command);
        Assert.AreEqual(-27, new Message((sbyte)-27).command);
        Assert.AreEqual(0, new Message().command);
        Assert.IsNull(new Message((sbyte)3).GetPayload());

        var outgoing = new Message((sbyte)-1);
        outgoing.GetWriter().WriteShort(0x0102);
        outgoing.GetWriter().WriteInt(0x03040506);
        sbyte[] payload = outgoing.GetPayload();
        outgoing.GetWriter().WriteInt(-1);
        Assert.AreEqual("01 02 03 04 05 06", Hex(payload));
        Assert.IsNull(outgoing.GetReader());

        var received = new Message((sbyte)-4, new sbyte[0]);
        Assert.IsNull(received.GetWriter());
        Assert.AreEqual(0, received.GetReader().ReadByte());
        Assert.AreEqual(0, received.GetReader().ReadUnsignedByte());
    }

    [Test]
    public void MoversHalveTheDistanceAndSnap()
    {
        var mover = new StepMover(0, 0);
        mover.SetTarget(10, 0);
        Assert.AreEqual(10, mover.startDistance);
        var steps = new[] { mover.Step(), mover.x, mover.Step(), mover.x, mover.Step(), mover.x, mover.Step() };
        CollectionAssert.AreEqual(new[] { 1, 5, 1, 7, 0, 10, -1 }, steps);

        var near = new StepMover(0, 0);
        near.SetTarget(-3, 0);
        Assert.AreEqual(0, near.Step());
        Assert.AreEqual(-3, near.x);

        Assert.AreEqual(-1, new StepMover(40, -7, 3).Step());
        Assert.AreEqual(-1, new StepMover().stepState);

        var roots = new[] { 0, 0, 1, 0, 3, 1, 4, 2, 99, 9, 100, 10, -5, 0 };
        for (int i = 0; i < roots.Length; i += 2)
            Assert.AreEqual(roots[i + 1], GameMath.ISqrt(roots[i]), "ISqrt(" + roots[i] + ")");
        Assert.AreEqual(5, GameMath.Distance(0, 0, 3, 4));
    }

    [Test]
    public void GameMathAnglesAndTables()
    {
        GameMath.BuildTables();
        var sines = new[] { 0, 0, 90, 1024, 270, -1024, -90, -1024, 30, 512, 719, -18 };
        for (int i = 0; i < sines.Length; i += 2)
            Assert.AreEqual(sines[i + 1], GameMath.AngleTableA(sines[i]), "sin " + sines[i]);
        Assert.AreEqual(-1024, GameMath.AngleTableB(180));
        Assert.AreEqual(1024, GameMath.AngleTableB(360));
        Assert.AreEqual(-32767, GameMath.AngleTableC(90));
        Assert.AreEqual(1024, GameMath.AngleTableC(45));
        Assert.AreEqual(0, GameMath.AtanIndex(0));
        Assert.AreEqual(90, GameMath.AtanIndex(60000), "above every entry");

        // dx, dy, angle
        var angles = new[] {
            0, 0, 270, 0, 5, 90, -10, 0, 180, 10, -10, 315, 1, 1000, 90, 2000, -1, 360, -10, -10, 225, 10, 10, 45,
        };
        for (int i = 0; i < angles.Length; i += 3)
            Assert.AreEqual(angles[i + 2], GameMath.AngleOf(angles[i], angles[i + 1]),
                            "AngleOf(" + angles[i] + ", " + angles[i + 1] + ")");
        Assert.AreEqual(45, GameMath.FoldedAngleOf(10, -10));
        Assert.AreEqual(20, GameMath.AngleDelta(350, 10));
        Assert.AreEqual(-20, GameMath.AngleDelta(10, 350));
        Assert.AreEqual(180, GameMath.AngleDelta(0, 180));
    }

    [Test]
    public void GameMathBytesChanceAndChecksum()
    {
        Assert.IsTrue(GameMath.RectsOverlap(0, 0, 10, 10, 10, 0, 5, 5), "a shared edge overlaps");
        Assert.IsFalse(GameMath.RectsOverlap(0, 0, 10, 10, 11, 0, 5, 5));
        Assert.AreEqual(65534, GameMath.ReadUInt16BE(0, Bytes(0xFF, 0xFE)));
        Assert.AreEqual(-2, GameMath.ReadInt16LE(Bytes(0xFE, 0xFF)));
        Assert.AreEqual("FF 80", Hex(GameMath.InvertBytes(Bytes(0x00, 0x7F))));
        Assert.IsNull(GameMath.InvertBytes(null));
        Assert.AreEqual(200, GameMath.UnsignedByte(-56));

        GameRandom saved = GameMath.Generator;
        try
        {
            GameMath.Generator = new ScriptedRandom(7, 4, 1);
            Assert.AreEqual(2, GameMath.Random(5));
            Assert.AreEqual(0, GameMath.Random(0), "n <= 0 gives 0");
            Assert.AreEqual(0, GameMath.Random(-3));
            Assert.AreEqual(4, GameMath.RandomMod(10));
            Assert.AreEqual(20, GameMath.RandomPick(10, 20), "1 of 2 picks the second");
        }
        finally
        {
            GameMath.Generator = saved;
        }

        HubScreen.commands.RemoveAllElements();
        GameMath.MenuChecksum();
        Assert.AreEqual(1, LoginView.menuChecksum);
        HubScreen.commands.AddElement(new Command("abc", 1));
        GameMath.MenuChecksum();
        Assert.AreEqual(96355, LoginView.menuChecksum);
        HubScreen.commands.AddElement(new Command("a longer caption that wraps the sum", 2));
        GameMath.MenuChecksum();
        Assert.AreEqual(unchecked(96355 + GameMath.TextHash("a longer caption that wraps the sum")), LoginView.menuChecksum);
        HubScreen.commands.RemoveAllElements();
    }

    [Test]
    public void DesignScaleFollowsTheScreenWidth()
    {
        var cases = new[] {
            // width, height, design width, height, large, pixel scale, layout mode
            new[] { 1136, 640, 1136, 640, 0, 2, 1 },
            new[] { 2048, 1536, 1024, 768, 1, 2, 2 },
            new[] { 480, 320, 480, 320, 0, 1, 1 },
        };
        foreach (int[] c in cases)
        {
            ScreenScale.pixelScale = 1;
            ScreenScale.layoutMode = 1;
            ScreenScale.SetupFor(c[0], c[1]);
            string label = c[0] + " x " + c[1];
            Assert.AreEqual(c[2], ScreenScale.designWidth, label);
            Assert.AreEqual(c[3], ScreenScale.designHeight, label);
            Assert.AreEqual(c[4] == 1, ScreenScale.large, label);
            Assert.AreEqual(c[5], ScreenScale.pixelScale, label);
            Assert.AreEqual(c[6], ScreenScale.layoutMode, label);
        }
        ScreenScale.Setup();
        Assert.AreEqual(Screen.width, (int)ScreenScale.designWidth);
    }

    [Test]
    public void SmallHelpers()
    {
        Assert.AreEqual("\uFFFF\u0041", new string(ArrayUtil.ToChars(Bytes(-1, 0x41))));
        Assert.AreEqual(new byte[] { 0xFF, 0x80, 0x01 }, ArrayUtil.CopyBytes(ArrayUtil.ToSigned(new byte[] { 0xFF, 0x80, 0x01 })));
        Assert.IsNull(new DataOutput().ToByteArray());
        var input = new DataInput(Bytes(0x00, 0x02, 0x68, 0x69, 0x80));
        Assert.AreEqual("hi", input.ReadUTF());
        Assert.AreEqual(128, input.ReadUnsignedByte());

        var table = new KeyedTable();
        table.Put("k", 1);
        table.Put("k", 2);
        Assert.AreEqual(1, table.Count);
        Assert.AreEqual(2, table.Get("k"));
        Assert.IsNull(table.Get("absent"));
        table.Remove("absent");

        var list = new ListWrapper();
        list.AddElement("a");
        list.AddElement("b");
        list.AddElement("c");
        list.RemoveElement("z");
        list.SetElementAt("x", 2);
        Assert.AreEqual(3, list.Size());
        Assert.AreEqual("x", list.ElementAt(2));
        Assert.Throws<ArgumentOutOfRangeException>(() => list.ElementAt(3));

        var random = new GameRandom();
        Assert.AreEqual(0, random.NextBelow(0));
        Assert.Throws<ArgumentOutOfRangeException>(() => random.NextBelow(-1));
    }

    // The box is the widest line plus ten units; a narrow one gets forty.
    [Test]
    public void WrappedTextBlocksMeasureTheirWidestLine()
    {
        GameCanvas.fontE15 = new GameFontPrimary(15, GameFontPrimary.FaceTitle);
        GameCanvas.halfWidth = 160;
        try
        {
            ViewRoot.Scale = 1;
            var block = new WrappedTextBlock("abcdefgh\nab", true);
            Assert.AreEqual(2, block.lines.Size());
            Assert.AreEqual(GameCanvas.fontE15.StringWidth("abcdefgh") + 10, block.width);
            Assert.IsTrue(block.flag);
            Assert.AreEqual(40, new WrappedTextBlock("a", false).width);
            ViewRoot.Scale = 2;
            Assert.AreEqual(80, new WrappedTextBlock("a", false).width);
        }
        finally
        {
            ViewRoot.Scale = 1;
            GameCanvas.fontE15 = null;
            GameCanvas.halfWidth = 0;
        }
    }

    // A text from outside reaches the log as it is, never as a format.
    [Test]
    public void LogLinesCarryTheFrameAndTheTextAsItIs()
    {
        GameCanvas.frameCounter = 42;
        RuntimeUtil.Log("from the server {0} %s");
        RuntimeUtil.LogExceptionWithText(new FormatException("bad {1}"), "while reading");
        GameCanvas.frameCounter = 0;
        string[] lines = TestLog.Messages();
        CollectionAssert.Contains(lines, "42: from the server {0} %s");
        CollectionAssert.Contains(lines, "while reading");
        Assert.IsTrue(lines.Any(l => l.StartsWith("bad {1}\n")), string.Join("|", lines));
    }

    class Collector : TextResultListener
    {
        public string text;
        public int calls;
        public void OnTextResult(string result)
        {
            text = result;
            calls++;
        }
    }

    [Test]
    public void AWebFetchHandsItsTextToTheLastListener()
    {
        var first = new Collector();
        var second = new Collector();
        WebTextFetch.Start("file:///nonexistent/kavra-game-fetch.txt", first);
        WebTextFetch.Start("file:///nonexistent/kavra-game-fetch-2.txt", second);
        for (int frame = 0; frame < 500 && WebTextFetch.Pending; frame++)
        {
            TestHost.RunFrames(1);
            WebTextFetch.Poll();
        }
        Assert.IsFalse(WebTextFetch.Pending, "the download ended");
        Assert.AreEqual(0, first.calls);
        Assert.AreEqual(1, second.calls);
        Assert.AreEqual("", second.text, "a failed download gives the empty text");
        Assert.AreEqual(1, TestLog.Messages().Count(m => m.StartsWith("WebTextFetch: a download is still pending")));
    }

    class ClosingListener : ConnectionListener
    {
        public readonly System.Collections.Generic.List<string> heard = new System.Collections.Generic.List<string>();
        public bool closeOnMessage;

        public void OnMessage(Message message)
        {
            lock (heard)
                heard.Add("message " + message.command);
            if (closeOnMessage)
                ServerConnection.GetInstance().Close();
        }
        public void OnConnectFailed() { lock (heard) heard.Add("failed"); }
        public void OnConnectionClosed() { lock (heard) heard.Add("closed"); }
        public void OnConnected() { lock (heard) heard.Add("connected"); }
        public string[] Heard() { lock (heard) return heard.ToArray(); }
    }

    // A handler that closes the connection while the received list is being
    // drained ends the drain; nothing of the old list is handled afterwards.
    [Test]
    public void DrainingToleratesCloseFromAHandler()
    {
        ServerConnection connection = ServerConnection.GetInstance();
        connection.Close();
        var listener = new ClosingListener { closeOnMessage = true };
        connection.SetListener(listener);
        lock (ServerConnection.receivedList)
            for (int i = 1; i <= 3; i++)
                ServerConnection.receivedList.Add(new Message((sbyte)i, new sbyte[0]));
        ServerConnection.DrainReceived();
        CollectionAssert.AreEqual(new[] { "message 1" }, listener.Heard());
        Assert.AreEqual(0, ServerConnection.receivedList.Count);
        ServerConnection.DrainReceived();
    }

    // A refused TCP connect reports a failed connect, then the end of the
    // connect thread's work; the failed attempt refuses a new Connect until
    // Close.
    [Test]
    public void ARefusedConnectReportsAFailedConnect()
    {
        var probe = new System.Net.Sockets.TcpListener(System.Net.IPAddress.Loopback, 0);
        probe.Start();
        int port = ((System.Net.IPEndPoint)probe.LocalEndpoint).Port;
        probe.Stop();

        ServerConnection connection = ServerConnection.GetInstance();
        connection.Close();
        var listener = new ClosingListener();
        connection.SetListener(listener);
        connection.SendMessage(new Message((sbyte)-2));
        connection.Connect("127.0.0.1", port);
        ConnectionAttempt attempt = ServerConnection.Current;
        var deadline = DateTime.UtcNow.AddSeconds(10);
        while (listener.Heard().Length < 2 && DateTime.UtcNow < deadline)
            System.Threading.Thread.Sleep(5);
        CollectionAssert.AreEqual(new[] { "failed", "connected" }, listener.Heard());
        Assert.IsTrue(connection.GetState(), "a failed attempt stays until Close");
        Assert.AreEqual(0, ServerConnection.sender.Count, "requests for the failed server are dropped");
        connection.Connect("127.0.0.1", port);
        Assert.AreSame(attempt, ServerConnection.Current, "refused while the failed attempt stands");
        connection.Close();
        Assert.IsFalse(connection.GetState());
    }
}
