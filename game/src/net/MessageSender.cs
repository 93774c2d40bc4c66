// The outgoing list and the send loop of one connection attempt. The list
// lives for the whole process; each attempt runs its own loop over it.
using System;
using System.Collections.Generic;
using System.Threading;

public class MessageSender
{
    readonly List<Message> queue = new List<Message>();
    readonly object queueLock = new object();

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
                        head = queue[0];
                    }
                    if (!ServerConnection.WriteFrame(attempt, head))
                        return;
                    lock (queueLock)
                    {
                        if (queue.Count > 0 && ReferenceEquals(queue[0], head))
                            queue.RemoveAt(0);
                    }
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
