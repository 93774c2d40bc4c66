// The receive loop of one connection attempt: frames are read until the
// stream ends, the key reply sets the key, everything else goes to the main
// thread; at the end the listener hears how the connection ended.
using System;
using System.Threading;
using KavraEngine;

public static class MessageReceiver
{
    public static void Run(ConnectionAttempt attempt)
    {
        try
        {
            while (attempt.connected && attempt.IsCurrent)
            {
                Message message = ServerConnection.ReadFrame(attempt);
                if (message == null)
                    break;
                if (message.command == ServerConnection.KeyCommand)
                {
                    if (!ServerConnection.SetKey(attempt, message))
                    {
                        attempt.keyRefused = true;
                        break;
                    }
                }
                else
                {
                    ServerConnection.Deliver(attempt, message);
                }
                Thread.Sleep(ServerConnection.LoopPauseMillis);
            }
        }
        catch (Exception exception)
        {
            Debug.Log("ServerConnection: the receive loop failed: " + exception.Message);
        }
        ServerConnection.ReportEnd(attempt);
    }
}
