// The outgoing list and the send loop of one connection attempt. The list
// lives for the whole process; each attempt runs its own loop over it.
using System;
using System.Collections.Generic;
using System.Threading;

public class MessageSender
{
    readonly List<Message> queue = new List<Message>();
    readonly object queueLock = new object();
    // The head while the send loop writes it, so Waiting can leave it out.
    Message writing;
    int writtenCount;

    // Messages written to the wire so far (scripted runs wait for answers by it).
    public int Written { get { return Volatile.Read(ref writtenCount); } }

    public void Enqueue(Message message)
    {
        lock (queueLock)
            queue.Add(message);
    }

    public void Clear()
    {
        lock (queueLock)
            queue.Clear();
    }

    public int Count
    {
        get { lock (queueLock) return queue.Count; }
    }

    // Messages not yet handed to the socket. Unlike Count it does not wait
    // for the send loop to come back from a write that has already gone out,
    // so a reply cannot be seen while its request still counts as waiting.
    public int Waiting
    {
        get
        {
            lock (queueLock)
                return queue.Count - (queue.Count > 0 && ReferenceEquals(queue[0], writing) ? 1 : 0);
        }
    }

    // The waiting messages, oldest first.
    public Message[] Snapshot()
    {
        lock (queueLock)
            return queue.ToArray();
    }

    // Writes the list once the attempt is keyed, every 5 ms, until the
    // attempt ends or is replaced. A message is taken under the lock, written
    // without it, then removed only if it is still the head (Close may have
    // emptied the list meanwhile).
    public void Run(ConnectionAttempt attempt)
    {
        while (attempt.connected && attempt.IsCurrent)
        {
            try
            {
                while (attempt.keyed && attempt.IsCurrent)
                {
                    Message head;
                    lock (queueLock)
                    {
                        if (queue.Count == 0)
                            break;
                        head = writing = queue[0];
                    }
                    bool written = false;
                    try
                    {
                        written = ServerConnection.WriteFrame(attempt, head);
                        if (written)
                            Interlocked.Increment(ref writtenCount);
                    }
                    finally
                    {
                        lock (queueLock)
                        {
                            writing = null;
                            if (written && queue.Count > 0 && ReferenceEquals(queue[0], head))
                                queue.RemoveAt(0);
                        }
                    }
                    if (!written)
                        return;
                }
            }
            catch (Exception exception)
            {
                RuntimeUtil.Log("ServerConnection: sending failed at " + ServerConnection.writeTrace);
                RuntimeUtil.LogException(exception);
            }
            Thread.Sleep(ServerConnection.LoopPauseMillis);
        }
    }
}
