// Everything one connection attempt owns: its socket, streams, key and key
// positions, flags and times, under a generation number. The attempt's
// threads use only their own attempt and end quietly once it is no longer
// the current one, so a late thread of an old attempt can never touch the
// socket, the key or the received list of the next.
using System.IO;
using System.Net.Sockets;
using System.Threading;

public class ConnectionAttempt
{
    public readonly int generation;
    public readonly string host;
    public readonly int port;

    public volatile bool connected;
    public volatile bool connecting;
    public volatile bool socketOpening;
    public volatile bool keyed;
    public volatile bool closed;
    // Why the receive loop ended early, so it can report a failed connect.
    public volatile bool keyRefused;
    public volatile bool keyTimedOut;
    public long connectStartMillis;
    public int connectedTick;

    public volatile sbyte[] key;
    public int sendIndex;
    public int receiveIndex;

    public TcpClient client;
    public NetworkStream stream;
    public Thread receiveThread;

    // Held while the socket and streams are made or shut, so a close from the
    // main thread and an open on the connect thread never interleave.
    public readonly object socketLock = new object();

    public ConnectionAttempt(int generation, string host, int port)
    {
        this.generation = generation;
        this.host = host;
        this.port = port;
    }

    public bool IsCurrent
    {
        get { return !closed && ServerConnection.Current == this; }
    }

    // XOR with the chained key at the direction's own position, which wraps
    // at the key's length.
    public sbyte TransformOut(sbyte b)
    {
        return Transform(b, ref sendIndex);
    }

    public sbyte TransformIn(sbyte b)
    {
        return Transform(b, ref receiveIndex);
    }

    sbyte Transform(sbyte b, ref int index)
    {
        sbyte[] chained = key;
        sbyte result = (sbyte)(chained[index] ^ b);
        index++;
        if (index >= chained.Length)
            index %= chained.Length;
        return result;
    }

    // Shuts the socket and forgets the key; a failure in any step is
    // swallowed, since the socket may already be gone.
    public void CloseSocket()
    {
        lock (socketLock)
        {
            key = null;
            sendIndex = 0;
            receiveIndex = 0;
            connected = false;
            connecting = false;
            closed = true;
            try
            {
                if (client != null)
                    client.Close();
                if (stream != null)
                    stream.Close();
            }
            catch (System.Exception)
            {
            }
            client = null;
            stream = null;
            receiveThread = null;
        }
    }

    // Ends the socket after a failed write but leaves the attempt open, so
    // the receive loop sees its read fail and reports the end.
    public void AbortSocket()
    {
        lock (socketLock)
        {
            try
            {
                if (client != null)
                    client.Close();
            }
            catch (System.Exception)
            {
            }
        }
    }
}
