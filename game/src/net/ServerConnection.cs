// The game's one link to its server: framed messages over TCP, a key
// exchange at the start of each connection, then every byte XORed with the
// chained key. A connect thread per attempt opens the socket; a send loop
// writes the outgoing list once keyed; a receive loop reads frames and hands
// them to the main thread, which drains them once a frame.
//
// Frame: [command i8][payload length u16 big-endian][payload].
// Key request (raw): E5 00 00. Key reply (raw): E5, length, k, k key bytes.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Threading;
using KavraEngine;

public class ServerConnection : GameConnection
{
    public const sbyte KeyCommand = -27;
    public const int MaxKeyLength = 127;
    public const int FrameHeaderBytes = 3;
    // Each frame counts its payload plus 5 in the traffic totals.
    public const int CountedFrameOverhead = 5;
    // A connection that ends within this time of being made failed to connect.
    public const int EstablishedAfterMillis = 500;
    public const int LoopPauseMillis = 5;

    // Time-outs (settings): opening the socket, waiting for the key reply,
    // and a write the peer does not take. Opening and the key reply wait
    // longer than the canvas's own 20-second connect time-out, so that its
    // "timed out" popup is what the player sees of a silent server.
    public const int DefaultConnectTimeoutMillis = 30000;
    public static int connectTimeoutMillis = DefaultConnectTimeoutMillis;
    public static int keyReplyTimeoutMillis = DefaultConnectTimeoutMillis;
    public static int writeTimeoutMillis = 10000;

    public const string TrafficSeparator = ".";
    public const string TrafficSuffix = " KB";

    static ServerConnection instance;
    static readonly object attemptLock = new object();
    static volatile ConnectionAttempt current;
    static int lastGeneration;

    public string host;
    public int port;

    public static volatile ConnectionListener listener;
    public static readonly MessageSender sender = new MessageSender();
    public static readonly List<Message> receivedList = new List<Message>();
    static readonly object receivedLock = new object();

    public static int sentBytes;
    public static int receivedBytes;
    public static volatile string trafficText = "";
    public static volatile string writeTrace = "";

    public static ServerConnection GetInstance()
    {
        if (instance == null)
            instance = new ServerConnection();
        return instance;
    }

    public static ConnectionAttempt Current
    {
        get { return current; }
    }

    // The state flags are views of the current attempt.
    public static bool connected
    {
        get { ConnectionAttempt a = current; return a != null && a.connected; }
    }

    public static bool connecting
    {
        get { ConnectionAttempt a = current; return a != null && a.connecting; }
    }

    public static bool socketOpening
    {
        get { ConnectionAttempt a = current; return a != null && a.socketOpening; }
    }

    public static bool keyed
    {
        get { ConnectionAttempt a = current; return a != null && a.keyed; }
    }

    public static long connectStartMillis
    {
        get { ConnectionAttempt a = current; return a != null ? a.connectStartMillis : 0; }
    }

    public bool GetState()
    {
        return connected;
    }

    public void SetListener(ConnectionListener newListener)
    {
        listener = newListener;
    }

    // Starts an attempt on its own thread and returns at once; refused while
    // an attempt is open (a failed one too, until Close).
    public void Connect(string serverHost, int serverPort)
    {
        ConnectionAttempt attempt;
        lock (attemptLock)
        {
            Debug.Log("ServerConnection: connect requested; connected " + connected + ", connecting " + connecting);
            if (connected || connecting)
                return;
            host = serverHost;
            port = serverPort;
            attempt = new ConnectionAttempt(++lastGeneration, serverHost, serverPort);
            // Set here, not on the new thread, so a second Connect right away
            // is refused.
            attempt.connecting = true;
            attempt.connected = true;
            current = attempt;
        }
        Debug.Log("ServerConnection: starting attempt " + attempt.generation);
        Debug.Log("ServerConnection: host " + serverHost);
        Debug.Log("ServerConnection: port " + serverPort.ToString(CultureInfo.InvariantCulture));
        var thread = new Thread(() => ConnectThread(attempt));
        thread.IsBackground = true;
        thread.Name = "ServerConnection connect " + attempt.generation;
        thread.Start();
    }

    // Never blocks: a message sent without a connection, or before the key
    // reply, goes out after the next key reply.
    public void SendMessage(Message message)
    {
        if (message == null)
            throw new ArgumentNullException("message");
        sender.Enqueue(message);
    }

    // Main thread. Drops what was received and not yet drained and what
    // waits to be sent (it was meant for this server), shuts the socket and
    // forgets the listener; no listener operation follows.
    public void Close()
    {
        ConnectionAttempt attempt;
        lock (attemptLock)
        {
            attempt = current;
            current = null;
            listener = null;
        }
        if (attempt != null)
            attempt.closed = true;
        lock (receivedLock)
            receivedList.Clear();
        sender.Clear();
        if (attempt != null)
            attempt.CloseSocket();
    }

    static void ConnectThread(ConnectionAttempt attempt)
    {
        try
        {
            RuntimeUtil.Log("ServerConnection: connect thread of attempt " + attempt.generation);
            ConnectWorker(attempt);
            ConnectionListener target = listener;
            if (attempt.IsCurrent && target != null)
                target.OnConnected();
        }
        catch (Exception exception)
        {
            RuntimeUtil.LogException(exception);
            ConnectionListener target = listener;
            if (attempt.IsCurrent && target != null)
            {
                GetInstance().Close();
                target.OnConnectFailed();
            }
        }
    }

    static void ConnectWorker(ConnectionAttempt attempt)
    {
        try
        {
            attempt.socketOpening = true;
            attempt.connectStartMillis = GameCanvas.CurrentTimeMillis();
            var client = new TcpClient();
            lock (attempt.socketLock)
            {
                if (attempt.closed)
                {
                    client.Close();
                    return;
                }
                attempt.client = client;
            }
            ConnectWithin(client.Client, attempt.host, attempt.port, connectTimeoutMillis);
            client.NoDelay = true;
            client.SendTimeout = writeTimeoutMillis;
            // Until the key reply arrives a silent server ends the attempt.
            client.ReceiveTimeout = keyReplyTimeoutMillis;
            lock (attempt.socketLock)
            {
                if (attempt.closed)
                    return;
                attempt.stream = client.GetStream();
                attempt.socketOpening = false;
            }
            StartLoop("send", attempt, () => sender.Run(attempt));
            RuntimeUtil.Log("ServerConnection: starting the receive loop of attempt " + attempt.generation);
            attempt.receiveThread = StartLoop("receive", attempt, () => MessageReceiver.Run(attempt));
            attempt.connectedTick = TickCount();
            attempt.connecting = false;
            WriteFrame(attempt, new Message(KeyCommand));
        }
        catch (Exception exception)
        {
            if (!attempt.IsCurrent)
                return;
            Debug.Log("ServerConnection: the connection could not be made: " + exception.Message);
            attempt.AbortSocket();
            sender.Clear();
            ConnectionListener target = listener;
            if (target != null)
                target.OnConnectFailed();
        }
    }

    // Connects by polling on this worker thread. The runtime's asynchronous
    // connect registers the socket with its I/O thread pool, and that pool
    // aborts the whole process when a socket closed mid-connect has its
    // descriptor reused by the next attempt.
    static void ConnectWithin(Socket socket, string host, int port, int timeoutMillis)
    {
        int deadline = TickCount() + timeoutMillis;
        IPAddress address = null;
        foreach (IPAddress candidate in Dns.GetHostAddresses(host))
        {
            if (candidate.AddressFamily == socket.AddressFamily)
            {
                address = candidate;
                break;
            }
        }
        if (address == null)
            throw new SocketException((int)SocketError.HostNotFound);
        socket.Blocking = false;
        try
        {
            socket.Connect(new IPEndPoint(address, port));
        }
        catch (SocketException e) when (e.SocketErrorCode == SocketError.WouldBlock || e.SocketErrorCode == SocketError.InProgress)
        {
            int left = deadline - TickCount();
            if (left <= 0 || !socket.Poll(left * 1000, SelectMode.SelectWrite))
                throw new TimeoutException("The server did not answer within " + timeoutMillis + " ms.");
            int error = (int)socket.GetSocketOption(SocketOptionLevel.Socket, SocketOptionName.Error);
            if (error != 0)
                throw new SocketException(error);
        }
        socket.Blocking = true;
    }

    static Thread StartLoop(string role, ConnectionAttempt attempt, ThreadStart body)
    {
        var thread = new Thread(body);
        thread.IsBackground = true;
        thread.Name = "ServerConnection " + role + " " + attempt.generation;
        thread.Start();
        return thread;
    }

    // One frame in one write, transformed when keyed. A failed or partial
    // write ends the connection: the receive loop then reports it.
    public static bool WriteFrame(ConnectionAttempt attempt, Message message)
    {
        sbyte[] payload = message.GetPayload();
        int n = payload != null ? payload.Length : 0;
        if (n > Message.MaxPayloadBytes)
            throw new InvalidOperationException("A payload of " + n + " bytes does not fit a frame.");
        string command = message.command.ToString(CultureInfo.InvariantCulture);
        try
        {
            writeTrace = "1" + TraceSeparator + command;
            var frame = new byte[FrameHeaderBytes + n];
            bool transform = attempt.keyed;
            frame[0] = Out(attempt, transform, message.command);
            frame[1] = Out(attempt, transform, (sbyte)(n >> 8));
            frame[2] = Out(attempt, transform, (sbyte)n);
            for (int i = 0; i < n; i++)
                frame[FrameHeaderBytes + i] = Out(attempt, transform, payload[i]);
            writeTrace = "2" + TraceSeparator + command;
            NetworkStream stream = attempt.stream;
            if (stream == null)
                throw new IOException("The connection is closed.");
            stream.Write(frame, 0, frame.Length);
            stream.Flush();
            Interlocked.Add(ref sentBytes, n + CountedFrameOverhead);
            writeTrace = "3" + TraceSeparator + command;
            return true;
        }
        catch (Exception exception)
        {
            // A closed attempt's last write fails quietly.
            if (attempt.IsCurrent)
            {
                RuntimeUtil.Log("ServerConnection: writing the frame of command " + command + " failed");
                Debug.Log(exception.Message);
            }
            attempt.AbortSocket();
            return false;
        }
    }

    public const string TraceSeparator = " / ";

    static byte Out(ConnectionAttempt attempt, bool transform, sbyte b)
    {
        return (byte)(transform ? attempt.TransformOut(b) : b);
    }

    // Receive thread. The next whole frame, or null at the end of the stream
    // or on a failed read. The length is at most 65535 by its field.
    public static Message ReadFrame(ConnectionAttempt attempt)
    {
        try
        {
            NetworkStream stream = attempt.stream;
            if (stream == null)
                return null;
            var header = new byte[FrameHeaderBytes];
            ReadExactly(stream, header);
            bool transform = attempt.keyed;
            sbyte command = In(attempt, transform, header[0]);
            sbyte high = In(attempt, transform, header[1]);
            sbyte low = In(attempt, transform, header[2]);
            int n = ((high & 0xFF) << 8) | (low & 0xFF);
            var bytes = new byte[n];
            ReadExactly(stream, bytes);
            int total = Interlocked.Add(ref receivedBytes, n + CountedFrameOverhead);
            trafficText = TrafficText(total + Thread.VolatileRead(ref sentBytes));
            var payload = new sbyte[n];
            for (int i = 0; i < n; i++)
                payload[i] = transform ? attempt.TransformIn((sbyte)bytes[i]) : (sbyte)bytes[i];
            return new Message(command, payload);
        }
        catch (Exception exception)
        {
            if (!attempt.keyed && IsTimeOut(exception))
                attempt.keyTimedOut = true;
            if (attempt.IsCurrent)
                Debug.Log("ServerConnection: reading a frame ended: " + exception.Message);
            return null;
        }
    }

    static sbyte In(ConnectionAttempt attempt, bool transform, byte b)
    {
        return transform ? attempt.TransformIn((sbyte)b) : (sbyte)b;
    }

    static void ReadExactly(Stream stream, byte[] buffer)
    {
        int done = 0;
        while (done < buffer.Length)
        {
            int read = stream.Read(buffer, done, buffer.Length - done);
            if (read <= 0)
                throw new EndOfStreamException("The server ended the connection inside a frame.");
            done += read;
        }
    }

    static bool IsTimeOut(Exception exception)
    {
        for (Exception e = exception; e != null; e = e.InnerException)
        {
            var socket = e as SocketException;
            // A receive time-out shows as EAGAIN on some runtimes.
            if (socket != null &&
                (socket.SocketErrorCode == SocketError.TimedOut || socket.SocketErrorCode == SocketError.WouldBlock))
                return true;
        }
        return false;
    }

    // The key reply: k, then k bytes, 1 <= k <= 127 and k no more than what
    // the frame holds. Each key byte becomes the XOR of all bytes up to it.
    // False refuses the reply; the connection is then ended.
    public static bool SetKey(ConnectionAttempt attempt, Message message)
    {
        ByteReader reader = message.GetReader();
        int k = reader.ReadByte();
        if (k < 1 || k > MaxKeyLength || k > reader.Remaining)
        {
            Debug.Log("ServerConnection: refused a key of length " + k.ToString(CultureInfo.InvariantCulture) +
                      " with " + reader.Remaining.ToString(CultureInfo.InvariantCulture) + " bytes left.");
            return false;
        }
        var chained = new sbyte[k];
        for (int i = 0; i < k; i++)
            chained[i] = reader.ReadByte();
        for (int i = 0; i + 1 < k; i++)
            chained[i + 1] = (sbyte)(chained[i + 1] ^ chained[i]);
        attempt.key = chained;
        attempt.keyed = true;
        // Once keyed, an established connection may stay silent for long.
        TcpClient client = attempt.client;
        if (client != null)
            client.ReceiveTimeout = 0;
        return true;
    }

    // Receive thread: a message for the main thread, unless this attempt was
    // closed meanwhile (then it is dropped).
    public static void Deliver(ConnectionAttempt attempt, Message message)
    {
        if (GameHost.IsMainThread())
        {
            ConnectionListener target = listener;
            if (target != null && attempt.IsCurrent)
                target.OnMessage(message);
            return;
        }
        lock (receivedLock)
        {
            if (attempt.IsCurrent)
                receivedList.Add(message);
        }
    }

    // Main thread, once a frame: every waiting message to the listener,
    // oldest first. A handler may call Close meanwhile: the handled message
    // is removed only if it is still the head.
    public static void DrainReceived()
    {
        while (true)
        {
            Message head;
            lock (receivedLock)
            {
                if (receivedList.Count == 0)
                    return;
                head = receivedList[0];
                if (head == null)
                {
                    receivedList.RemoveAt(0);
                    return;
                }
            }
            ConnectionListener target = listener;
            if (target != null)
                target.OnMessage(head);
            lock (receivedLock)
            {
                if (receivedList.Count > 0 && ReferenceEquals(receivedList[0], head))
                    receivedList.RemoveAt(0);
            }
            if (target == null)
                return;
        }
    }

    // Receive thread, after its loop: the peer or the network ended the
    // connection (not the game's Close).
    public static void ReportEnd(ConnectionAttempt attempt)
    {
        if (!attempt.IsCurrent || !attempt.connected)
            return;
        sender.Clear();
        ConnectionListener target = listener;
        if (target != null)
        {
            bool failed = attempt.keyRefused || attempt.keyTimedOut ||
                          ElapsedSince(attempt.connectedTick) <= EstablishedAfterMillis;
            if (failed)
                target.OnConnectFailed();
            else
                target.OnConnectionClosed();
        }
        if (attempt.IsCurrent)
            attempt.CloseSocket();
    }

    // "<kilobytes><separator><tenths>": the tenths run 0..10 (1020..1023
    // bytes over a kilobyte give 10).
    public static string TrafficText(int total)
    {
        return (total / 1024).ToString(CultureInfo.InvariantCulture) + TrafficSeparator +
               (total % 1024 / 102).ToString(CultureInfo.InvariantCulture) + TrafficSuffix;
    }

    public static int TickCount()
    {
        return Environment.TickCount & int.MaxValue;
    }

    // The tick count wraps at 2^31; differences are taken modulo that.
    public static int ElapsedSince(int tick)
    {
        return (TickCount() - tick) & int.MaxValue;
    }
}
