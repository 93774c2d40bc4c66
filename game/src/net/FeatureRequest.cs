// The one way the feature services build a request: a message with its
// command, the fields written by the caller, then handed to the connection.
// A failure while building is logged and nothing is sent.
using System;

public static class FeatureRequest
{
    public static void Send(int command, Action<ByteWriter> fields)
    {
        Send(command, fields, null);
    }

    // With a text, a failure is logged with that text in front.
    public static void Send(int command, Action<ByteWriter> fields, string failureText)
    {
        Message message;
        try
        {
            message = new Message((sbyte)command);
            fields(message.GetWriter());
        }
        catch (Exception e)
        {
            if (failureText != null)
                RuntimeUtil.LogExceptionWithText(e, failureText);
            else
                RuntimeUtil.LogException(e);
            return;
        }
        ServerConnection.GetInstance().SendMessage(message);
    }

    public static void Empty(int command)
    {
        Send(command, w => {});
    }
}
